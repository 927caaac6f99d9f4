/*
 * Turns pointer positions into a new crop and frame for one image. Presses, taps and hovers are
 * mapped from view to slide to local coordinates and tested against the selection handles and the
 * whole picture box. dragStart snapshots the frame, the displayed crop and the parent transform,
 * and dragUpdate derives its result from that snapshot and commits it to the open gesture. dragEnd
 * and dragCancel close the gesture and go through reset, which redraws the outline. The target is
 * looked up afresh by id for each event, since selection, lock state or the object itself may
 * change in between.
 */
#include "engine/editor/shape_tools/crop_tool.h"

#include "engine/editor/editor_controller.h"
#include "engine/editor/gesture_transaction.h"
#include "engine/editor/handle_drags.h"
#include "engine/editor/scene/editor_scene.h"

#include "model/document/document_state.h"
#include "model/objects/image_object.h"

#include <algorithm>
#include <cmath>

namespace pellavo::engine {

using namespace pellavo::model;

namespace {

// In view pixels; dragUpdate converts it to parent units, so the smallest visible part looks
// equally large at different zoom levels.
constexpr double kMinVisiblePixels = 8;

// value clamped to [low, high]; when the range is empty the edge keeps start.
double clampEdge(double value, double low, double high, double start)
{
    // The range is empty when the visible part is already below the minimum. With an uncropped
    // width of 10 and a minimum of 20, the left edge would need to lie between -5 and -15, so it
    // stays at -5. std::clamp has undefined behaviour when low exceeds high, so this test must
    // come first.
    if (low > high)
        return start;
    return std::clamp(value, low, high);
}

} // namespace

CropTool::CropTool(EditorController& controller, QString targetId)
    : PointerTool(controller), m_targetId(std::move(targetId))
{
}

CropTool::~CropTool() = default;

Box CropTool::pictureBox(const ObjectFrame& frame, const ImageCrop& crop)
{
    // A crop size of zero or less falls back to the frame size instead of dividing by it.
    const double fullWidth = crop.width > 0 ? frame.width / crop.width : frame.width;
    const double fullHeight = crop.height > 0 ? frame.height / crop.height : frame.height;
    const double left = -frame.width / 2 - crop.left * fullWidth;
    const double top = -frame.height / 2 - crop.top * fullHeight;
    return {left, top, fullWidth, fullHeight};
}

Ref<SceneObject> CropTool::target(EditorController& controller) const
{
    const auto object = controller.scene()->objectFor(m_targetId);
    // The type test is what makes the static_cast to ImageObject in the callers valid.
    if (!object || object->locked() || object->object()->type() != ObjectType::image)
        return nullptr;
    if (controller.selection().value().single() != m_targetId)
        return nullptr;
    return object;
}

// Undoes the parent transform first and the frame's own placement second, the reverse of how
// showOutline builds toSlide. Returns nullopt when either cannot be inverted, for instance after
// scaling to zero.
std::optional<Vec2> CropTool::toLocal(const Affine& parentToSlide, const ObjectFrame& frame, Vec2 slide) const
{
    const auto inverse = Affine::aroundCenter(frame).invert();
    const auto parent = parentToSlide.invert();
    if (!inverse || !parent)
        return std::nullopt;
    return inverse->apply(parent->apply(slide));
}

void CropTool::showOutline(EditorController& controller) const
{
    const auto object = target(controller);
    if (!object) {
        controller.overlay().setCropMarks(std::nullopt);
        return;
    }
    const auto& image = static_cast<const ImageObject&>(*object->object());
    const ObjectFrame& frame = object->frame();
    const Box box = pictureBox(frame, image.crop().mirrored(frame.flipH, frame.flipV));
    const Affine toSlide = object->parentToSlide().multiply(Affine::aroundCenter(frame));
    std::vector<Vec2> marks;
    // Corners are mapped one by one, so the outline follows rotation instead of becoming an
    // upright bounding box.
    for (const Vec2 corner : box.corners())
        marks.push_back(toSlide.apply(corner));
    controller.overlay().setCropMarks(marks);
}

void CropTool::leave(EditorController& controller)
{
    // The overlay is cleared before setTool, because this object may no longer exist afterwards.
    controller.overlay().setCropMarks(std::nullopt);
    controller.setTool(EditorToolSpec{});
}

void CropTool::deactivate()
{
    PointerTool::deactivate();
    m_controller.overlay().setCropMarks(std::nullopt);
}

void CropTool::tap(EditorController& controller, const ToolPoint& point)
{
    // The test covers the whole picture, so a tap on a cropped-away part keeps the tool open. A
    // tap outside it, or a missing target, ends cropping.
    if (const auto object = target(controller)) {
        const ObjectFrame& frame = object->frame();
        const auto& image = static_cast<const ImageObject&>(*object->object());
        const auto local =
            toLocal(object->parentToSlide(), frame, controller.viewport().toSlide(point.x, point.y));
        if (local && pictureBox(frame, image.crop().mirrored(frame.flipH, frame.flipV)).contains(*local))
            return;
    }
    leave(controller);
}

void CropTool::doubleTap(EditorController& controller, const ToolPoint&)
{
    leave(controller);
}

EditorCursor CropTool::hover(EditorController& controller, PointerKind kind, double x, double y)
{
    const auto object = target(controller);
    if (!object)
        return EditorCursor::basic;
    showOutline(controller);
    // Handles are tested before the picture, because they sit on the edges of the visible part and
    // would otherwise be taken for a pan.
    if (const auto frame = controller.selectionFrame()) {
        const auto handle = frame->handleAt(controller.viewport(), kind, x, y, controller.profile().handleSize);
        if (handle && isBoxHandle(*handle))
            return handleCursorFor(*frame, *handle, controller.viewport());
    }
    const ObjectFrame& frame = object->frame();
    const auto& image = static_cast<const ImageObject&>(*object->object());
    const auto local = toLocal(object->parentToSlide(), frame, controller.viewport().toSlide(x, y));
    if (local && pictureBox(frame, image.crop().mirrored(frame.flipH, frame.flipV)).contains(*local))
        return EditorCursor::grab;
    return EditorCursor::basic;
}

DragOutcome CropTool::dragStart(EditorController& controller, const ToolPoint& point, double pressX, double pressY)
{
    // A drag still open is cancelled first, so that its transaction is not replaced while running.
    if (isActive())
        dragCancel(controller);
    const auto object = target(controller);
    if (!object) {
        leave(controller);
        // After leave no member may be touched, so the outcome is returned at once.
        return DragOutcome::navigate;
    }
    // Handle and picture are looked up at the press position, not at the point the pointer has
    // reached by the time the drag is recognised.
    std::optional<FrameHandle> handle;
    std::optional<SelectionFrame> selectionFrame = controller.selectionFrame();
    if (selectionFrame)
        handle = selectionFrame->handleAt(controller.viewport(), point.kind, pressX, pressY,
                                          controller.profile().handleSize);
    const ObjectFrame& frame = object->frame();
    const auto local = toLocal(object->parentToSlide(), frame, controller.viewport().toSlide(pressX, pressY));
    if (!local)
        return DragOutcome::navigate;
    const auto& image = static_cast<const ImageObject&>(*object->object());
    const ImageCrop displayed = image.crop().mirrored(frame.flipH, frame.flipV);
    if (!handle || !isBoxHandle(*handle)) {
        if (!pictureBox(frame, displayed).contains(*local)) {
            leave(controller);
            return DragOutcome::navigate;
        }
        m_mode = CropMode::pan;
        m_handle.reset();
        m_cursor = EditorCursor::grabbing;
    } else {
        m_mode = CropMode::edge;
        m_handle = handle;
        m_cursor = handleCursorFor(*selectionFrame, *handle, controller.viewport());
    }
    // Start values stay fixed for the whole drag. Updates apply the total delta to them, so
    // rounding and clamping do not build up from move to move.
    m_startFrame = frame;
    m_startCrop = displayed;
    m_startPoint = *local;
    m_parentTransform = object->parentToSlide();
    m_transaction = controller.beginGesture({m_targetId});
    // Applies the distance already covered since the press, so the picture does not lag behind the
    // pointer.
    dragUpdate(controller, point.intents, point.x, point.y);
    return DragOutcome::tool;
}

CropTool::Result CropTool::cropForPan(Vec2 delta) const
{
    const Box whole = pictureBox(m_startFrame, m_startCrop);
    const ImageCrop& c = m_startCrop;
    ImageCrop next = c;
    // Dragging right uncovers more of the left side, so crop.left falls: 0.25 with a delta of 40
    // on a full width of 400 becomes 0.15. The upper limit keeps the crop inside the picture, and
    // the inner max keeps the range valid when crop.width exceeds 1.
    next.left = std::clamp(c.left - delta.x / whole.width, 0.0, std::max(0.0, 1 - c.width));
    next.top = std::clamp(c.top - delta.y / whole.height, 0.0, std::max(0.0, 1 - c.height));
    return {next.mirrored(m_startFrame.flipH, m_startFrame.flipV), m_startFrame};
}

// Works with the whole picture's edges a, b, c, d and the visible edges l, r, t, e. For an
// uncropped width of 200, dragging the right edge by -50 gives r = 50, a crop width of 150 / 200 =
// 0.75 and a frame width of 150.
CropTool::Result CropTool::cropForEdge(Vec2 delta, double minimum) const
{
    const Box whole = pictureBox(m_startFrame, m_startCrop);
    const double a = whole.x;
    const double b = whole.x + whole.width;
    const double c = whole.y;
    const double d = whole.y + whole.height;
    const double w = m_startFrame.width;
    const double h = m_startFrame.height;
    double l = -w / 2;
    double r = w / 2;
    double t = -h / 2;
    double e = h / 2;
    // The signs tell which edges the handle moves; a zero leaves that axis alone, and a corner
    // moves one edge on both axes.
    const auto [dx, dy] = handleOffsets(*m_handle);
    if (dx < 0)
        l = clampEdge(-w / 2 + delta.x, a, r - minimum, -w / 2);
    else if (dx > 0)
        r = clampEdge(w / 2 + delta.x, l + minimum, b, w / 2);
    if (dy < 0)
        t = clampEdge(-h / 2 + delta.y, c, e - minimum, -h / 2);
    else if (dy > 0)
        e = clampEdge(h / 2 + delta.y, t + minimum, d, h / 2);
    const ImageCrop displayed{(l - a) / (b - a), (t - c) / (d - c), (r - l) / (b - a), (e - t) / (d - c)};
    // The new centre is mapped through the start frame's transform. A rotated frame turns about
    // its centre, so adjusting x and width directly would shift the opposite edge.
    const Vec2 centre = Affine::aroundCenter(m_startFrame).apply(Vec2{(l + r) / 2, (t + e) / 2});
    ObjectFrame frame = m_startFrame;
    frame.width = r - l;
    frame.height = e - t;
    frame.x = centre.x - frame.width / 2;
    frame.y = centre.y - frame.height / 2;
    return {displayed.mirrored(m_startFrame.flipH, m_startFrame.flipV), frame};
}

void CropTool::dragUpdate(EditorController& controller, const GestureIntents&, double x, double y)
{
    if (m_mode == CropMode::none)
        return;
    const auto image = entityCast<ImageObject>(controller.document().current()[m_targetId]);
    const auto local = toLocal(m_parentTransform, m_startFrame, controller.viewport().toSlide(x, y));
    if (!image || !local)
        return;
    const Vec2 delta = *local - m_startPoint;
    const double scale = m_parentTransform.scaleFactor();
    // Converts the pixel minimum to parent units. With pixelEmu() at 9525 and a parent scale of 2
    // it is 9525 * 8 / 2 = 38100. A scale of zero is replaced by 1 to avoid the division.
    const double minimum = controller.viewport().pixelEmu() * kMinVisiblePixels / (scale > 0 ? scale : 1);
    const Result result = m_mode == CropMode::pan ? cropForPan(delta) : cropForEdge(delta, minimum);
    const auto next = image->copyWith({.crop = result.crop})->withObjectFrame(result.frame);
    m_transaction->commit({{m_targetId, next}}, ChangeName(EditName::cropImage, 1),
                          {{m_targetId}, controller.scopeId(), std::nullopt});
    showOutline(controller);
}

void CropTool::dragEnd(EditorController& controller, const GestureIntents& intents, double x, double y)
{
    if (m_mode == CropMode::none)
        return;
    // The release position is applied before the gesture ends, so the last stretch of movement is
    // part of the result.
    dragUpdate(controller, intents, x, y);
    m_transaction->end();
    reset(controller);
}

void CropTool::dragCancel(EditorController& controller)
{
    if (m_mode == CropMode::none)
        return;
    m_transaction->cancel(ChangeName(EditName::cropImage, 1));
    reset(controller);
}

void CropTool::reset(EditorController& controller)
{
    // The mode is cleared first, so isActive() is already false while the controller settles. The
    // outline is redrawn last, from the state that remains after the commit or cancel.
    m_mode = CropMode::none;
    m_transaction.reset();
    m_handle.reset();
    m_cursor = EditorCursor::basic;
    controller.settle();
    showOutline(controller);
}

} // namespace pellavo::engine
