// Frame numbers for work that must tell frames apart, and the record of the last
// frame that ran background slice work.
//
// The counter grows by one in every frame from the persistent phase of the shared
// FrameClock, so a frame-start and a post-frame callback of the same frame see values
// one apart. Interface thread only.
#pragma once

#include <cstdint>

namespace pellavo::render {

struct FrameCount {
    // Installs the counting callback on FrameClock::shared(), the first time only.
    static void ensure();
    // The counter (0 before the first counted frame); installs nothing.
    [[nodiscard]] static int64_t now();
};

struct BackgroundSlices {
    // Records that slice work runs in the current frame.
    static void markBusy();
    // True when no slice work ran in the current or the previous frame.
    [[nodiscard]] static bool idle();
};

} // namespace pellavo::render
