#include "engine/editor/hit_test.h"

#include "model/objects/connector_object.h"
#include "model/objects/shape_object.h"
#include "model/style/fill.h"
#include "model/text/text_body.h"

namespace pellavo::engine {

using namespace pellavo::model;

namespace {

bool isNoFill(const Ref<Fill>& fill)
{
    return !fill || fill->is<NoFill>();
}

} // namespace

bool hitTestObject(const SceneObject& object, Vec2 point, double tolerance, const HitPathsLookup& hitPathsOf)
{
    const ResolvedAppearance& look = object.resolved()->appearance;
    const double h = isNoFill(look.lineFill) || look.lineWidth < 1 ? 0.0 : double(look.lineWidth) / 2;
    const ObjectFrame& frame = object.frame();
    const Affine& boxToSlide = object.boxToSlide();

    // A straight line is caught along its segment only, whatever its box.
    const SlideObject& slideObject = *object.object();
    if (slideObject.type() == ObjectType::connector
        && static_cast<const ConnectorObject&>(slideObject).connectorKind() == ConnectorKind::straight) {
        const Vec2 a = boxToSlide.apply({0, 0});
        const Vec2 b = boxToSlide.apply({frame.width, frame.height});
        return distanceToSegment(point, a, b) <= tolerance + h;
    }

    const auto inverse = boxToSlide.invert();
    if (!inverse) {
        // A box flattened to a line (a group member of zero width or height).
        const auto& corners = object.corners();
        return distanceToSegment(point, corners[0], corners[2]) <= tolerance;
    }

    const Vec2 q = inverse->apply(point);
    const auto [sx, sy] = boxToSlide.axisScales();
    const double tx = sx == 0 ? tolerance : tolerance / sx;
    const double ty = sy == 0 ? tolerance : tolerance / sy;
    if (!(q.x >= -(tx + h) && q.x <= frame.width + tx + h && q.y >= -(ty + h) && q.y <= frame.height + ty + h))
        return false;

    if (slideObject.type() != ObjectType::shape || slideObject.base().placeholder)
        return true;
    const auto& shape = static_cast<const ShapeObject&>(slideObject);
    const bool noFill = isNoFill(look.fill);
    if (const Ref<TextBody> text = shape.text()) {
        if (!text->plainText().trimmed().isEmpty())
            return true;
        // An empty text box is caught by its box.
        if (noFill && h == 0)
            return true;
    }

    const Ref<HitPaths> paths = hitPathsOf ? hitPathsOf(object.resolved()) : HitPaths::build(*object.resolved());
    if (!paths)
        return true;
    const bool filled = !noFill && paths->fill();
    if (!(filled ? paths->fill() : paths->outline()))
        return true;
    const auto inside = [&](Vec2 p) { return filled ? paths->fillContains(p) : paths->outlineContains(p); };

    const double rx = tx + (sx == 0 ? 0 : h / sx);
    const double ry = ty + (sy == 0 ? 0 : h / sy);
    int n = 0;
    for (const Vec2 probe : {q, q + Vec2{rx, 0}, q - Vec2{rx, 0}, q + Vec2{0, ry}, q - Vec2{0, ry}})
        n += inside(probe) ? 1 : 0;
    // Unfilled: some probes in and some out means the point is near the outline; all
    // five in means it is deep in the hollow interior.
    return filled ? n >= 1 : n >= 1 && n <= 4;
}

} // namespace pellavo::engine
