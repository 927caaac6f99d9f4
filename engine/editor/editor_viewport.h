// The mapping between slide coordinates (EMU) and the editor view (view points).
//
// The camera looks at a centre point on the slide, given in points (12700 EMU each),
// at a zoom in view points per slide point, over a view area of a given size. The two
// directions are exact inverses of each other.
#pragma once

#include "model/geometry/vec2.h"

namespace pellavo::engine {

struct EditorViewport {
    double zoom = 1;          // view points per slide point
    double scrollX = 0;       // the slide point (in points) at the view centre
    double scrollY = 0;
    double viewWidth = 960;   // view points
    double viewHeight = 540;

    static constexpr double kEmuPerPoint = 12700;

    // ((x/12700 − scrollX)·zoom + viewWidth/2, (y/12700 − scrollY)·zoom + viewHeight/2)
    [[nodiscard]] model::Vec2 toView(model::Vec2 slide) const;
    // (((x − viewWidth/2)/zoom + scrollX)·12700, ((y − viewHeight/2)/zoom + scrollY)·12700)
    [[nodiscard]] model::Vec2 toSlide(model::Vec2 view) const;
    [[nodiscard]] model::Vec2 toSlide(double x, double y) const { return toSlide(model::Vec2{x, y}); }
    // EMU covered by one view point at this zoom.
    [[nodiscard]] double pixelEmu() const { return kEmuPerPoint / zoom; }

    bool operator==(const EditorViewport&) const = default;
};

} // namespace pellavo::engine
