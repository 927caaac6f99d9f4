/*
 * Builds the frame around a selection and works out where its handles stand and which one a
 * pointer hits. SelectionFrame::of makes the value from the scene; the other methods read it and
 * take the viewport as an argument, so a zoom needs no new frame. Positions run from frame offsets
 * (-1 to 1 across the box) through toSlide to the view, and handleAt goes back the other way
 * through toLocal. handleAt tests just what handles returns, so a handle that is not shown cannot
 * be hit.
 */
#include "engine/editor/selection_frame.h"

#include "engine/editor/editor_values.h"
#include "engine/editor/scene/editor_scene.h"
#include "model/objects/connector_object.h"

#include <cmath>

namespace pellavo::engine {

using model::Affine;
using model::ObjectFrame;
using model::Vec2;

namespace {

// A tie counts as vertical, so a direction at exactly 45 degrees, or a zero vector, gives true.
bool runsVertically(Vec2 v)
{
    return std::abs(v.y) >= std::abs(v.x);
}

// The view handles beyond this size show the side handles.
constexpr double kSideHandleMinimum = 40;
// How far the rotate handle stands beyond the top edge, in view points.
constexpr double kRotateHandleDistance = 24;

} // namespace

// For a frame 400 wide and an adjust of 25000 the point lies at x = 100 of the unrotated box,
// halfway down. The direction goes through applyVector, so the frame's position does not affect
// it; a quarter turn makes the segment horizontal.
ElbowHandle elbowHandleAt(const ObjectFrame& frame, int64_t adjust)
{
    const Affine f = Affine::fromFrame(frame);
    const Vec2 point = f.apply({frame.width * double(adjust) / 100000, frame.height / 2});
    return {point, runsVertically(f.applyVector({0, 1}))};
}

Vec2 SelectionFrame::toSlide(double u, double v) const
{
    return transform.apply(frame.pointAt(u, v));
}

std::optional<Vec2> SelectionFrame::toLocal(Vec2 slide) const
{
    // A transform that flattens the plane, such as a scale of 0 along one axis, cannot be undone,
    // so callers must handle the empty result.
    const auto inverse = transform.invert();
    if (!inverse)
        return std::nullopt;
    return inverse->apply(slide);
}

std::pair<Vec2, Vec2> SelectionFrame::lineEnds() const
{
    const auto [start, end] = frame.lineEnds();
    return {transform.apply(start), transform.apply(end)};
}

std::optional<ElbowHandle> SelectionFrame::elbowHandle() const
{
    if (!elbow)
        return std::nullopt;
    const ElbowHandle local = elbowHandleAt(frame, *elbow);
    // The flag from elbowHandleAt holds in the parent space. The transform may turn the frame
    // again, so the direction is sent through it and judged anew: a group turned by 90 degrees
    // swaps vertical and horizontal.
    const Vec2 along = transform.applyVector(local.vertical ? Vec2{0, 1} : Vec2{1, 0});
    return ElbowHandle{transform.apply(local.point), runsVertically(along)};
}

Vec2 SelectionFrame::rotateDirection(const EditorViewport& viewport) const
{
    const Vec2 c = viewport.toView(toSlide(0, 0));
    const Vec2 t = viewport.toView(toSlide(0, -1)) - c;
    // The squared length is tested before dividing, so a frame without height, whose top and
    // centre coincide, does not divide by zero.
    if (t.x * t.x + t.y * t.y > 1e-12)
        return t * (1 / t.length());
    // With no usable height, the direction to the right side is turned a quarter turn instead:
    // right (1, 0) gives up (0, -1) in a view whose y runs down.
    const Vec2 r = viewport.toView(toSlide(1, 0)) - c;
    if (r.x * r.x + r.y * r.y > 1e-12)
        return Vec2{r.y, -r.x} * (1 / r.length());
    // A frame that shrinks to a point in the view leaves just its own rotation to go by; the
    // transform is not considered here.
    return Vec2{0, -1}.rotate(model::geometry_detail::toRadians(frame.rotation));
}

Vec2 SelectionFrame::handlePosition(FrameHandle handle, const EditorViewport& viewport) const
{
    switch (handle) {
    case FrameHandle::lineStart: return viewport.toView(lineEnds().first);
    case FrameHandle::lineEnd: return viewport.toView(lineEnds().second);
    case FrameHandle::lineMiddle: {
        const auto middle = elbowHandle();
        return viewport.toView(middle ? middle->point : center());
    }
    default: break;
    }
    const auto [dx, dy] = handleOffsets(handle);
    const Vec2 p = viewport.toView(toSlide(dx, dy));
    // The distance is added after the mapping to the view, so it stays 24 view points at every
    // zoom.
    if (handle == FrameHandle::rotate)
        return p + rotateDirection(viewport) * kRotateHandleDistance;
    return p;
}

double SelectionFrame::viewWidth(const EditorViewport& viewport) const
{
    // Measuring between mapped points takes in rotation, group scaling and zoom together, which
    // frame.width alone would miss.
    return viewport.toView(toSlide(-1, 0)).distanceTo(viewport.toView(toSlide(1, 0)));
}

double SelectionFrame::viewHeight(const EditorViewport& viewport) const
{
    return viewport.toView(toSlide(0, -1)).distanceTo(viewport.toView(toSlide(0, 1)));
}

std::vector<FrameHandle> SelectionFrame::handles(const EditorViewport& viewport) const
{
    std::vector<FrameHandle> result;
    if (locked)
        return result;
    if (kind == SelectionFrameKind::line) {
        if (canResize) {
            result = {FrameHandle::lineStart, FrameHandle::lineEnd};
            if (elbow)
                result.push_back(FrameHandle::lineMiddle);
        }
        return result;
    }
    if (canResize) {
        result = {FrameHandle::topLeft, FrameHandle::topRight, FrameHandle::bottomRight, FrameHandle::bottomLeft};
        if (!cornersOnly) {
            // Top and bottom stand midway between two corners, so it is the width that must leave
            // room for them. A frame 100 wide and 30 high in the view shows top and bottom but not
            // left and right.
            if (viewWidth(viewport) >= kSideHandleMinimum) {
                result.push_back(FrameHandle::top);
                result.push_back(FrameHandle::bottom);
            }
            if (viewHeight(viewport) >= kSideHandleMinimum) {
                result.push_back(FrameHandle::left);
                result.push_back(FrameHandle::right);
            }
        }
    }
    if (canRotate)
        result.push_back(FrameHandle::rotate);
    return result;
}

std::optional<SelectionFrame> SelectionFrame::of(const EditorScene& scene, const EditorSelection& selection)
{
    std::vector<model::Ref<SceneObject>> objects;
    for (const QString& id : selection.ids) {
        // Ids without a scene object are dropped before the kind is chosen, so three selected ids
        // of which one is found give a single or line frame, not a multiple one.
        if (auto object = scene.objectFor(id))
            objects.push_back(std::move(object));
    }
    if (objects.empty())
        return std::nullopt;
    SelectionFrame result;
    result.transform = scene.objectTransform(selection.scopeId);
    if (objects.size() == 1) {
        const SceneObject& object = *objects.front();
        const bool locked = object.locked();
        result.locked = locked;
        result.frame = object.frame();
        if (object.object()->type() == model::ObjectType::connector) {
            result.kind = SelectionFrameKind::line;
            result.canResize = !locked;
            result.canRotate = false;
            const auto& connector = static_cast<const model::ConnectorObject&>(*object.object());
            // With no stored adjust the middle segment sits at 50000, half the width. Two or more
            // adjusts leave elbow empty, and the frame then has no middle handle.
            if (connector.connectorKind() == model::ConnectorKind::elbow && connector.adjusts().size() < 2)
                result.elbow = connector.adjusts().empty() ? 50000 : connector.adjusts().front();
            return result;
        }
        result.kind = SelectionFrameKind::single;
        result.frame.flipH = false;
        result.frame.flipV = false;
        result.canResize = !locked;
        result.canRotate = !locked;
        const model::ObjectType type = object.object()->type();
        result.keepsAspect = type == model::ObjectType::image || type == model::ObjectType::media;
        return result;
    }
    result.kind = SelectionFrameKind::multiple;
    std::optional<model::Box> box;
    for (const auto& object : objects) {
        const model::Box bounds = object->frame().bounds();
        box = box ? box->unionWith(bounds) : bounds;
        // Counts quarter turns: 270 degrees gives 3 and keeps the edge handles, 45 gives 0.5 and
        // sets cornersOnly. The tolerance below absorbs floating-point error in the division.
        const double quarters = std::fmod(object->frame().rotation, 360.0) / 90.0;
        if (std::abs(quarters - std::round(quarters)) >= 1e-9)
            result.cornersOnly = true;
        if (object->locked())
            result.locked = true;
    }
    result.frame = ObjectFrame{};
    result.frame.x = box->x;
    result.frame.y = box->y;
    result.frame.width = box->width;
    result.frame.height = box->height;
    // One side may be zero, as with several horizontal lines at one height, but a union that is a
    // single point has nothing to scale.
    result.canResize = !result.locked && (box->width > 0 || box->height > 0);
    result.canRotate = !result.locked;
    return result;
}

std::optional<FrameHandle> SelectionFrame::handleAt(const EditorViewport& viewport, PointerKind kind, double x,
                                                    double y, double mouseSize) const
{
    const double hitSize = kind == PointerKind::touch ? 48 : kind == PointerKind::stylus ? 24 : mouseSize;
    const double outer = hitSize / 2;
    const std::vector<FrameHandle> shown = handles(viewport);
    if (shown.empty())
        return std::nullopt;
    // A line has no inside: its end handles always keep their full reach.
    bool inside = false;
    if (this->kind != SelectionFrameKind::line) {
        // Without an inverse transform the pointer counts as outside, and the handles keep their
        // full reach.
        if (const auto local = toLocal(viewport.toSlide(x, y))) {
            const Vec2 centre{frame.x + frame.width / 2, frame.y + frame.height / 2};
            // Turning the offset back by the frame's rotation lets the test compare it with plain
            // half sizes.
            const Vec2 offset = (*local - centre).rotate(-model::geometry_detail::toRadians(frame.rotation));
            inside = std::abs(offset.x) <= frame.width / 2 && std::abs(offset.y) <= frame.height / 2;
        }
    }
    // A frame of 20 by 100 view points under a touch has an outer reach of 24 but an inner one of
    // 5, which leaves the middle free for grabbing the object.
    const double inner = std::min(outer, std::min(viewWidth(viewport), viewHeight(viewport)) / 4);
    const Vec2 pointer{x, y};
    std::optional<FrameHandle> best;
    double bestDistance = 0;
    for (const FrameHandle handle : shown) {
        const double radius = isBoxHandle(handle) && inside ? inner : outer;
        const double distance = handlePosition(handle, viewport).distanceTo(pointer);
        // The strict comparison keeps the first handle on a tie, so the order built in handles
        // matters: corners come before sides.
        if (distance <= radius && (!best || distance < bestDistance)) {
            best = handle;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace pellavo::engine
