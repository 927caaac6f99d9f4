#include "engine/editor/selection_frame.h"

#include <cmath>

namespace pellavo::engine {

using model::Affine;
using model::ObjectFrame;
using model::Vec2;

namespace {

bool runsVertically(Vec2 v)
{
    return std::abs(v.y) >= std::abs(v.x);
}

// The view handles beyond this size show the side handles.
constexpr double kSideHandleMinimum = 40;
// How far the rotate handle stands beyond the top edge, in view points.
constexpr double kRotateHandleDistance = 24;

} // namespace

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
    const Vec2 along = transform.applyVector(local.vertical ? Vec2{0, 1} : Vec2{1, 0});
    return ElbowHandle{transform.apply(local.point), runsVertically(along)};
}

Vec2 SelectionFrame::rotateDirection(const EditorViewport& viewport) const
{
    const Vec2 c = viewport.toView(toSlide(0, 0));
    const Vec2 t = viewport.toView(toSlide(0, -1)) - c;
    if (t.x * t.x + t.y * t.y > 1e-12)
        return t * (1 / t.length());
    const Vec2 r = viewport.toView(toSlide(1, 0)) - c;
    if (r.x * r.x + r.y * r.y > 1e-12)
        return Vec2{r.y, -r.x} * (1 / r.length());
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
    if (handle == FrameHandle::rotate)
        return p + rotateDirection(viewport) * kRotateHandleDistance;
    return p;
}

double SelectionFrame::viewWidth(const EditorViewport& viewport) const
{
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

} // namespace pellavo::engine
