/*
 * Converts outline sub-paths to Qt painter paths and answers point-in-area questions on them.
 * Building joins the converted sub-paths into two areas, one from those with a fill mode and one
 * from all of them, and stores them behind const pointers. The two contains methods then test a
 * point against one area apiece, in the coordinates the outline uses.
 */
#include "engine/editor/hit_paths.h"

#include "model/resolve/resolved_object.h"
#include "model/shapes/shape_outline.h"

#include <QPainterPath>

namespace pellavo::engine {

using namespace pellavo::model;

QPainterPath toPainterPath(const PathData& path)
{
    QPainterPath result;
    // A new QPainterPath fills by the odd-even rule, under which a point inside two overlapping
    // loops wound the same way (winding 2) would count as outside.
    result.setFillRule(Qt::WindingFill);
    for (const auto& command : path.commands()) {
        switch (command->kind()) {
        case PathCommandKind::moveTo: {
            const Vec2 p = command->as<MoveTo>().point;
            result.moveTo(p.x, p.y);
            break;
        }
        case PathCommandKind::lineTo: {
            const Vec2 p = command->as<LineTo>().point;
            result.lineTo(p.x, p.y);
            break;
        }
        case PathCommandKind::cubicTo: {
            const auto& c = command->as<CubicTo>();
            result.cubicTo(c.control1.x, c.control1.y, c.control2.x, c.control2.y, c.end.x, c.end.y);
            break;
        }
        case PathCommandKind::closePath: result.closeSubpath(); break;
        }
    }
    return result;
}

HitPaths::HitPaths(std::shared_ptr<const QPainterPath> fill, std::shared_ptr<const QPainterPath> outline)
    : m_fill(std::move(fill)), m_outline(std::move(outline))
{
}

Ref<HitPaths> HitPaths::build(const ResolvedObject& resolved)
{
    return build(resolved.outline());
}

Ref<HitPaths> HitPaths::build(const ShapeOutline& outline)
{
    std::shared_ptr<QPainterPath> fill;
    std::shared_ptr<QPainterPath> all;
    for (const OutlinePath& sub : outline.paths) {
        const QPainterPath path = toPainterPath(sub.path);
        if (sub.fillMode != PathFillMode::none) {
            if (!fill) {
                fill = std::make_shared<QPainterPath>();
                // addPath copies elements, not the fill rule, so the joined path needs its own.
                fill->setFillRule(Qt::WindingFill);
            }
            fill->addPath(path);
        }
        if (!all) {
            all = std::make_shared<QPainterPath>();
            all->setFillRule(Qt::WindingFill);
        }
        all->addPath(path);
    }
    return std::make_shared<const HitPaths>(std::move(fill), std::move(all));
}

bool HitPaths::fillContains(Vec2 p) const
{
    // Qt closes open sub-paths implicitly for this test, so an open curve encloses area too.
    return m_fill && m_fill->contains(QPointF(p.x, p.y));
}

bool HitPaths::outlineContains(Vec2 p) const
{
    return m_outline && m_outline->contains(QPointF(p.x, p.y));
}

} // namespace pellavo::engine
