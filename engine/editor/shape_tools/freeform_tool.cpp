/*
 * Builds one list of vertices in slide EMU from clicks and freehand drags and hands it to
 * FreeformShape when the drawing ends. A click appends its vertex at once, while a drag gathers
 * samples in a separate stroke that is thinned and appended on release. Both lists stay in the
 * tool between gestures, and the overlay marks are rebuilt from them as the drawing changes.
 * Reaches are given in view pixels and multiplied by the viewport's pixelEmu when used, so they
 * feel the same at any zoom. Finishing empties the state before the tool change, because that
 * change may destroy the tool.
 */
#include "engine/editor/shape_tools/freeform_tool.h"

#include "engine/editor/editor_controller.h"

#include "model/document/document_state.h"
#include "model//shapes/freeform_shape.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pellavo::engine {

using namespace pellavo::model;

namespace {

constexpr double kCloseReachPixels = 8;
constexpr double kSampleSpacingPixels = 2;
constexpr double kThinningPixels = 1.5;

double pointDistance(Vec2 a, Vec2 b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Measures to the segment, not to the endless line through it: t is clamped to the ends. For p (5,
// 3), a (0, 0) and b (4, 0), t is 20 / 16 = 1.25, clamped to 1, so the distance is taken from (4,
// 0) and is about 3.16 instead of 3.
double strokeSegmentDistance(Vec2 p, Vec2 a, Vec2 b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    // A stroke that returns exactly to its start gives a span with equal ends; dividing by its
    // zero length would make t meaningless.
    if (length2 <= 0)
        return pointDistance(p, a);
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0);
    return pointDistance(p, Vec2{a.x + t * dx, a.y + t * dy});
}

} // namespace

// Splits spans from an explicit stack instead of recursing, so a long stroke can't exhaust the
// call stack. Kept points are only flagged, which makes the order of the spans irrelevant.
std::vector<Vec2> simplifyStroke(std::span<const Vec2> samples, double tolerance)
{
    const std::vector<Vec2> clean = FreeformShape::cleanPoints(samples);
    // Leaving here also protects front(), back() and size() - 1 below from an empty list.
    if (clean.size() < 3)
        return clean;
    std::vector<bool> chosen(clean.size(), false);
    chosen.front() = true;
    chosen.back() = true;
    std::vector<std::pair<size_t, size_t>> stack{{0, clean.size() - 1}};
    while (!stack.empty()) {
        const auto [a, b] = stack.back();
        stack.pop_back();
        size_t farthest = 0;
        // Starting below zero lets the first inner point win even at distance 0. A span of two
        // neighbours has no inner point, keeps -1 and is not split.
        double best = -1;
        for (size_t i = a + 1; i < b; ++i) {
            const double d = strokeSegmentDistance(clean[i], clean[a], clean[b]);
            if (d > best) {
                best = d;
                farthest = i;
            }
        }
        // With a tolerance of 1.5, the samples (0, 0), (5, 2), (10, 0) keep their middle point,
        // which is 2 away; at (5, 1) it would be dropped.
        if (best > tolerance) {
            chosen[farthest] = true;
            stack.emplace_back(a, farthest);
            stack.emplace_back(farthest, b);
        }
    }
    std::vector<Vec2> result;
    for (size_t i = 0; i < clean.size(); ++i) {
        if (chosen[i])
            result.push_back(clean[i]);
    }
    return result;
}

FreeformTool::FreeformTool(EditorController& controller, bool curve) : PointerTool(controller), m_curve(curve) {}

bool FreeformTool::closesAt(EditorController& controller, Vec2 p) const
{
    return m_points.size() > 2 && pointDistance(m_points.front(), p) <= controller.viewport().pixelEmu() * kCloseReachPixels;
}

void FreeformTool::showMarks(EditorController& controller)
{
    ShapeEditMarks marks;
    marks.outline = m_points;
    marks.outline.insert(marks.outline.end(), m_stroke.begin(), m_stroke.end());
    // During a drag the stroke already follows the pointer, so the rubber band is added only
    // between drags.
    if (m_rubberBand && !m_drawing)
        marks.outline.push_back(*m_rubberBand);
    if (marks.outline.empty()) {
        controller.overlay().setEditMarks(std::nullopt);
        return;
    }
    // closesAt looks at placed vertices only, so a lone freehand drag does not show as closing
    // before release.
    marks.closing = m_rubberBand && closesAt(controller, *m_rubberBand);
    marks.vertices = m_points;
    controller.overlay().setEditMarks(marks);
}

void FreeformTool::clear()
{
    m_points.clear();
    m_stroke.clear();
    m_drawing = false;
    m_rubberBand.reset();
    m_controller.overlay().setEditMarks(std::nullopt);
}

void FreeformTool::deactivate()
{
    PointerTool::deactivate();
    clear();
}

void FreeformTool::finish(EditorController& controller, bool closed)
{
    // The points move to a local first, since clear() would empty them.
    const std::vector<Vec2> points = std::exchange(m_points, {});
    clear();
    // dragEnd may pass closed with two points left after dropping the last of three; such a
    // drawing is inserted open.
    const bool close = closed && points.size() > 2;
    if (const auto shape = FreeformShape::fromPoints(points, close, m_curve))
        controller.drawFreeform(*shape);
    // Must stay last, with no member touched after it. It runs even when fromPoints gave no shape,
    // so the editor returns to the select tool either way.
    controller.setTool(EditorToolSpec{});
}

void FreeformTool::tap(EditorController& controller, const ToolPoint& point)
{
    const Vec2 p = controller.viewport().toSlide(point.x, point.y);
    if (closesAt(controller, p)) {
        finish(controller, true);
        return;
    }
    m_points.push_back(p);
    // Without this the outline would run on from the new vertex to the last hover position until
    // the pointer moves again.
    m_rubberBand = p;
    showMarks(controller);
}

void FreeformTool::doubleTap(EditorController& controller, const ToolPoint& point)
{
    const Vec2 p = controller.viewport().toSlide(point.x, point.y);
    if (closesAt(controller, p)) {
        finish(controller, true);
        return;
    }
    // When the first click of the pair already placed a vertex here, a second one within 8 view
    // pixels is not added.
    if (m_points.empty()
        || pointDistance(m_points.back(), p) > controller.viewport().pixelEmu() * kCloseReachPixels)
        m_points.push_back(p);
    finish(controller, false);
}

EditorCursor FreeformTool::hover(EditorController& controller, PointerKind, double x, double y)
{
    controller.overlay().mark(std::nullopt);
    m_rubberBand = controller.viewport().toSlide(x, y);
    if (!m_points.empty())
        showMarks(controller);
    return EditorCursor::precise;
}

DragOutcome FreeformTool::dragStart(EditorController& controller, const ToolPoint& point, double pressX,
                                    double pressY)
{
    if (!controller.slideId().value())
        return DragOutcome::navigate;
    m_drawing = true;
    // The stroke begins where the pointer went down, so the stretch up to the current position is
    // not lost.
    m_stroke = {controller.viewport().toSlide(pressX, pressY)};
    // Needs m_drawing set above, or dragUpdate returns at once.
    dragUpdate(controller, point.intents, point.x, point.y);
    return DragOutcome::tool;
}

void FreeformTool::dragUpdate(EditorController& controller, const GestureIntents&, double x, double y)
{
    if (!m_drawing)
        return;
    const Vec2 p = controller.viewport().toSlide(x, y);
    // Samples closer than 2 view pixels to the last one are skipped: at a pixelEmu of 10000 a move
    // must reach 20000 EMU.
    if (m_stroke.empty()
        || pointDistance(m_stroke.back(), p) >= controller.viewport().pixelEmu() * kSampleSpacingPixels)
        m_stroke.push_back(p);
    m_rubberBand = p;
    showMarks(controller);
}

void FreeformTool::dragEnd(EditorController& controller, const GestureIntents& intents, double x, double y)
{
    if (!m_drawing)
        return;
    dragUpdate(controller, intents, x, y);
    // Read before the thinned stroke is appended, after which the list would no longer tell
    // whether vertices came before the drag.
    const bool continuing = !m_points.empty();
    // Taking the stroke out of m_stroke keeps showMarks from drawing the raw samples next to the
    // thinned ones.
    const std::vector<Vec2> thinned =
        simplifyStroke(std::exchange(m_stroke, {}), controller.viewport().pixelEmu() * kThinningPixels);
    m_drawing = false;
    m_points.insert(m_points.end(), thinned.begin(), thinned.end());
    if (continuing) {
        showMarks(controller);
        return;
    }
    // A drag with no vertices before it finishes the shape on release, closed when it ends within
    // 8 view pixels of its start.
    const bool closed = m_points.size() >= 3
        && pointDistance(m_points.back(), m_points.front()) <= controller.viewport().pixelEmu() * kCloseReachPixels;
    // The closing edge already leads back to the first point, so the nearly equal last one would
    // add a tiny extra edge.
    if (closed)
        m_points.pop_back();
    finish(controller, closed);
}

// Drops the running stroke alone; vertices placed before the drag stay and can be continued.
void FreeformTool::dragCancel(EditorController& controller)
{
    if (!m_drawing)
        return;
    m_drawing = false;
    m_stroke.clear();
    showMarks(controller);
}

bool FreeformTool::onEnter(EditorController& controller)
{
    if (m_points.empty())
        return false;
    finish(controller, false);
    return true;
}

// Takes back the last vertex, including those that came from a thinned stroke, one per key press.
// With no vertices it returns false and leaves the key to the controller.
bool FreeformTool::onDelete(EditorController& controller)
{
    if (m_points.empty())
        return false;
    m_points.pop_back();
    showMarks(controller);
    return true;
}

} // namespace pellavo::engine
