// Marks the snapping of the editor draws: guide lines and spacing marks.
#pragma once

#include <QString>

namespace pellavo::model {

// A guide line at a position on one axis, drawn from start to end along the other.
// Fields compare even against themselves, so a NaN position is unequal to itself.
struct GuideLine {
    bool vertical = false; // set: a line at an x position
    double position = 0;
    double start = 0;
    double end = 0;

    [[nodiscard]] bool operator==(const GuideLine& o) const
    {
        return vertical == o.vertical && position == o.position && start == o.start && end == o.end;
    }
    [[nodiscard]] size_t hash() const;
    // "GuideLine(x = 10.0, 0.0..100.0)"
    [[nodiscard]] QString toString() const;
};

// A mark showing equal spacing between objects; same fields as a guide line.
struct SpacingMark {
    bool vertical = false;
    double position = 0;
    double start = 0;
    double end = 0;

    [[nodiscard]] bool operator==(const SpacingMark& o) const
    {
        return vertical == o.vertical && position == o.position && start == o.start && end == o.end;
    }
    [[nodiscard]] size_t hash() const;
};

} // namespace pellavo::model
