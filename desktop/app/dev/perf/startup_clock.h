// How long the program takes to come up: the entry point's instant, and the
// instants the first frame and the first frame of the ready start view finished
// on screen, all wall-clock microseconds since the Unix epoch. Each is written
// once; the first value wins. Interface thread only.
#pragma once

#include "desktop/app/dev/dev_registry.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pellavo::core {
class WorkspaceBloc;
struct WorkspaceState;
} // namespace pellavo::core

namespace pellavo::render {
class FrameClock;
struct FrameTiming;
} // namespace pellavo::render

namespace pellavo::desktop {

class StartupClock {
public:
    using Setter = std::function<int64_t(int64_t)>;

    static int64_t markMain();
    // Arms the first-frame mark and, once the workspace is ready without tabs,
    // the start-view mark.
    static void watch(core::WorkspaceBloc& bloc);
    // The start-view mark is armed when the state is ready with no tab.
    static void check(const core::WorkspaceState& state);
    // Stamps the next three frames' post-frame phases for `setter`.
    static void arm(Setter setter);
    static void onTimings(const std::vector<render::FrameTiming>& batch);

    static int64_t setFirstFrame(int64_t us);
    static int64_t setStartScreen(int64_t us);

    [[nodiscard]] static std::optional<int64_t> mainUs();
    [[nodiscard]] static std::optional<int64_t> firstFrameUs();
    [[nodiscard]] static std::optional<int64_t> startScreenUs();
    [[nodiscard]] static bool listening();

    // The clock whose frames are stamped, and how a frame is asked for; tests
    // replace both. Forgetting every instant is for tests as well.
    static void useClock(render::FrameClock* clock, std::function<void()> askFrame);
    static void resetForTest();
};

// {"mainUs", "primeiroQuadroUs", "telaInicialUs"}, null where unset.
[[nodiscard]] DevJson startupValues();

} // namespace pellavo::desktop
