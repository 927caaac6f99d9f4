// What the overlay draws over a shape being drawn or point-edited.
#pragma once

#include "model/geometry/vec2.h"

#include <optional>
#include <utility>
#include <vector>

namespace pellavo::engine {

struct ShapeEditMarks {
    std::vector<model::Vec2> outline; // the drawing so far, slide EMU
    bool closing = false;             // the pointer would close the drawing
    std::vector<model::Vec2> vertices;
    std::optional<int> selected; // index into vertices
    std::vector<std::pair<model::Vec2, model::Vec2>> handleLines; // vertex to control point

    bool operator==(const ShapeEditMarks&) const = default;
};

} // namespace pellavo::engine
