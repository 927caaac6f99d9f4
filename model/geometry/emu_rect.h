// A rectangle in whole EMU: the child extent of groups and diagrams.
#pragma once

#include <QString>

#include <cstdint>

namespace pellavo::model {

class EmuFrame;

struct EmuRect {
    int64_t x = 0;
    int64_t y = 0;
    int64_t width = 0;
    int64_t height = 0;

    // The frame's x, y, width and height (rotation and flips dropped).
    [[nodiscard]] static EmuRect of(const EmuFrame& frame);

    bool operator==(const EmuRect&) const = default;
    [[nodiscard]] size_t hash() const;
    // "EmuRect(x, y, width × height)".
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
