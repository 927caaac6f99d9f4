// The areas a click is tested against: one resolved object's outline as platform
// paths, in the object's box coordinates.
//
// Building converts every sub-path of the outline once; the editor scene keeps one
// HitPaths per resolved object (held weakly beside the resolve cache), so a pointer
// move over a shape costs only the point tests. Areas use the non-zero winding rule.
#pragma once

#include "model/base/ref.h"
#include "model/geometry/path_data.h"
#include "model/geometry/vec2.h"

#include <memory>

class QPainterPath;

namespace pellavo::model {
struct ResolvedObject;
struct ShapeOutline;
} // namespace pellavo::model

namespace pellavo::engine {

class HitPaths {
public:
    // The paths of the resolved object's outline at its frame's size.
    [[nodiscard]] static model::Ref<HitPaths> build(const model::ResolvedObject& resolved);
    [[nodiscard]] static model::Ref<HitPaths> build(const model::ShapeOutline& outline);

    // The sub-paths whose fill mode is not none; null when there are none.
    [[nodiscard]] const QPainterPath* fill() const { return m_fill.get(); }
    // Every sub-path; null when the outline has none.
    [[nodiscard]] const QPainterPath* outline() const { return m_outline.get(); }
    // Whether p lies in the area; false when the path is absent.
    [[nodiscard]] bool fillContains(model::Vec2 p) const;
    [[nodiscard]] bool outlineContains(model::Vec2 p) const;

    HitPaths(std::shared_ptr<const QPainterPath> fill, std::shared_ptr<const QPainterPath> outline);

private:
    std::shared_ptr<const QPainterPath> m_fill;
    std::shared_ptr<const QPainterPath> m_outline;
};

// The platform path of a PathData: moves, lines, cubics and closes as they are.
[[nodiscard]] QPainterPath toPainterPath(const model::PathData& path);

} // namespace pellavo::engine
