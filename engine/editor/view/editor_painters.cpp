/*
 * Paints the editor area in three layers: the backdrop with its grid dots, the active objects, and
 * the marks above them. The painters read the current state from the controller when they paint
 * and turn slide positions, held in EMU, into view pixels through its viewport. The middle layer
 * keeps a recording for the active objects it has painted, so a move can show a stored image or
 * picture again and a change of content makes a new draw list. For such a change changedPart can
 * run just before paint: it reports the area touched and leaves the new lists, which the next
 * paint uses if the scene is still the same. The marks are drawn afresh on each paint through one
 * small helper that knows the painter, style and viewport.
 */
#include "engine/editor/view/editor_painters.h"

#include "engine/editor/editor_controller.h"
#include "engine/editor/scene/editor_scene.h"
#include "engine/editor/shape_tools/shape_edit_marks.h"
#include "engine/editor/tools/adjust_handle_drag.h"
#include "engine/editor/view/editor_backdrop.h"
#include "model/document/presentation.h"
#include "model/objects/connector_object.h"
#include "render/backends/shadow_cache.h"
#include "render/backends/slide_pictures.h"
#include "render/canvas/canvas.h"
#include "render/drawlist/draw_group.h"
#include "render/drawlist/draw_list.h"
#include "render/drawlist/draw_list_diff.h"
#include "render/slide/slide_renderer.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace pellavo::engine {

namespace {

// The least distance between neighbouring dots, in view pixels.
constexpr double kGridMinDistance = 6;
constexpr double kMaxGridDots = 200000;
constexpr double kGridHaloAlpha = 0.35;
// The open objects' blurred shadows: a few boxes' worth at a large zoom.
constexpr size_t kShadowBytes = 32u << 20;

QColor colourOf(uint32_t argb)
{
    // fromRgba keeps the alpha byte; the QColor constructor that takes a QRgb would ignore it and
    // make the colour opaque.
    return QColor::fromRgba(argb);
}

QColor withAlpha(uint32_t argb, double alpha)
{
    QColor c = colourOf(argb);
    // The factor multiplies the colour's own alpha instead of replacing it: 0.35 on a half
    // transparent colour gives about 0.175.
    c.setAlphaF(c.alphaF() * alpha);
    return c;
}

// The view pixels the object may cover: shadows, glows and wide lines reach beyond
// its visual bounds.
QRectF coverageOf(const EditorScene& scene, const SceneObject& object, const EditorViewport& viewport)
{
    const model::Box box = scene.visualBounds(object);
    const model::Vec2 a = viewport.toView(box.topLeft());
    const model::Vec2 b = viewport.toView(box.bottomRight());
    // The margin is 48 pixels plus half a slide point at the current zoom, so at zoom 2 it is 49
    // pixels on each side.
    const double margin = 48 + 0.5 * viewport.zoom;
    return QRectF(QPointF(a.x, a.y), QPointF(b.x, b.y)).normalized().adjusted(-margin, -margin, margin, margin);
}

// View pixels as a box of slide points.
model::Box slidePoints(const QRectF& view, const EditorViewport& viewport)
{
    // Both corners go through the viewport into EMU and are then divided down to points, the unit
    // in which draw lists state their boxes.
    const model::Vec2 a = viewport.toSlide(view.left(), view.top());
    const model::Vec2 b = viewport.toSlide(view.right(), view.bottom());
    const QRectF points = QRectF(QPointF(a.x, a.y) / EditorViewport::kEmuPerPoint,
                                 QPointF(b.x, b.y) / EditorViewport::kEmuPerPoint)
                              .normalized();
    return {points.x(), points.y(), points.width(), points.height()};
}

bool hasClippedGroup(const std::vector<render::DrawOpRef>& ops)
{
    // The callback returns false at a group with a clip, which ends the walk with false; the
    // negation turns that into "found one".
    return !render::walkOps(ops, [](const render::DrawOp& op) {
        return !(op.is<render::DrawGroup>() && op.as<render::DrawGroup>().clip.has_value());
    });
}

} // namespace

// --- Background ------------------------------------------------------------------

double gridStep(double spacing, double zoom)
{
    // The spacing is doubled until the dots stand at least 6 pixels apart, so the coarser dots are
    // a subset of the finer ones. With a spacing that covers 2 pixels at this zoom, k goes 1, 2, 4
    // and stops at 8 pixels, giving four times the spacing.
    for (int k = 1; k <= 1024; k *= 2) {
        if (k * spacing * zoom / EditorViewport::kEmuPerPoint >= kGridMinDistance)
            return k * spacing;
    }
    // Beyond 1024 the step stops growing even if the dots are still closer than the minimum; the
    // limit on the number of dots in gridDots then applies.
    return 1024 * spacing;
}

std::vector<QPointF> gridDots(const EditorController& controller, QSizeF size)
{
    // The cast gives access to the accessors called through self; this function uses them to read,
    // not to change the controller.
    auto& self = const_cast<EditorController&>(controller);
    const EditorViewOptions& options = self.viewOptions().value();
    std::vector<QPointF> dots;
    if (!options.grid || !self.slideId().value())
        return dots;
    const EditorViewport& viewport = controller.viewport();
    // Clamped before use, since the step derived from it is a divisor and the increment of the
    // loops below.
    const double spacing = double(std::clamp(options.gridSpacing, EditorViewOptions::kMinGridSpacing,
                                             EditorViewOptions::kMaxGridSpacing));
    const double step = gridStep(spacing, viewport.zoom);
    const model::Box slide = self.scene()->slideBox();
    const model::Vec2 topLeft = viewport.toSlide(0, 0);
    const model::Vec2 bottomRight = viewport.toSlide(size.width(), size.height());
    // Rounding the view's edge down to a multiple of the step ties the dots to the slide, so they
    // move with it when scrolled instead of sticking to the view. With a step of 100 and the
    // view's left edge at 250, the first column is 200, just out of sight. The slide's own edge
    // takes over where it lies further in.
    const double x0 = std::max(slide.x, std::floor(topLeft.x / step) * step);
    const double x1 = std::min(slide.x + slide.width, bottomRight.x);
    const double y0 = std::max(slide.y, std::floor(topLeft.y / step) * step);
    const double y1 = std::min(slide.y + slide.height, bottomRight.y);
    // The slide lies wholly outside the view on one axis, so there is nothing to dot.
    if (x1 < x0 || y1 < y0)
        return dots;
    // All or nothing, decided before a dot is made: 500 by 400 steps is exactly 200000 and still
    // drawn, 500 by 401 leaves the grid out.
    if ((x1 - x0) / step * ((y1 - y0) / step) > kMaxGridDots)
        return dots;
    // The small tolerance keeps the last dot on the slide's far edge when repeated addition has
    // gone a hair past it.
    for (double x = x0; x <= x1 + 0.000001; x += step)
        for (double y = y0; y <= y1 + 0.000001; y += step) {
            const model::Vec2 v = viewport.toView({x, y});
            dots.emplace_back(v.x, v.y);
        }
    return dots;
}

void EditorBackgroundPainter::paint(QPainter& painter, QSizeF size) const
{
    painter.save();
    painter.setClipRect(QRectF(QPointF(0, 0), size));
    const EditorViewport& viewport = m_controller.viewport();
    const QImage& raster = m_backdrop.raster();
    // The raster is used just when it was made for this very scroll position, zoom and size; in
    // any other pose it would show the slide in the wrong place, so the backdrop's pictures are
    // painted instead.
    if (!raster.isNull() && m_backdrop.rasterPose() == CameraPose{viewport.scrollX, viewport.scrollY, viewport.zoom}
        && m_backdrop.rasterSize() == size) {
        // The raster covers the area exactly, so smoothing could only blur it.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRectF(QPointF(0, 0), size), raster);
        ++m_rasterPaints;
    } else {
        m_backdrop.paintPictures(painter, viewport, size, m_style);
    }
    const std::vector<QPointF> dots = gridDots(m_controller, size);
    if (!dots.empty()) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        // A faint ring of the handles' halo first: the dot alone, of the chrome's own
        // ink, vanishes on a slide as dark as that ink.
        painter.setPen(QPen(withAlpha(m_style.halo, kGridHaloAlpha), 3.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawPoints(dots.data(), int(dots.size()));
        // Painted after all the rings, so no ring covers a neighbour's dot. A dot of 1.5 pixels on
        // one of 3.5 leaves 1 pixel of halo around it.
        painter.setPen(QPen(colourOf(m_style.gridDot), 1.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawPoints(dots.data(), int(dots.size()));
    }
    painter.restore();
}

// --- Active objects --------------------------------------------------------------

void EditorActivePainter::paint(QPainter& painter, QSizeF size)
{
    // Cleared before the early returns, so a paint that shows nothing leaves an empty rectangle
    // and not the area of the one before.
    m_lastBounds = QRectF();
    const QSet<QString>& active = m_controller.activeIds().value();
    // Recordings of objects that are no longer active are dropped here, ahead of the return for an
    // empty set, so their pictures and sprites are freed too. changedPart relies on this when it
    // compares the two counts.
    for (auto it = m_recordings.begin(); it != m_recordings.end();) {
        if (active.contains(it->first))
            ++it;
        else
            it = m_recordings.erase(it);
    }
    if (active.isEmpty())
        return;
    const std::shared_ptr<const EditorScene> scene = m_controller.scene();
    const model::EntityRef& container = scene->container();
    if (!container)
        return;
    const model::Presentation& presentation = scene->presentation();
    const EditorViewport& viewport = m_controller.viewport();
    const double z = viewport.zoom;

    // The part of the view this paint may change, when it is painted under a clip.
    const std::optional<model::Box> clip =
        painter.hasClipping() ? std::optional(slidePoints(painter.clipBoundingRect(), viewport)) : std::nullopt;
    render::Canvas canvas(painter);
    canvas.clipRect(QRectF(QPointF(0, 0), size));
    canvas.save();
    // From here on the canvas counts in slide points, with the scroll position at the view's
    // centre. In a view 800 pixels wide with scrollX 100 and zoom 2 the shift is 400 - 200 = 200,
    // so point 100 lands at 100 * 2 + 200 = 400.
    canvas.translate(size.width() / 2 - viewport.scrollX * z, size.height() / 2 - viewport.scrollY * z);
    canvas.scale(z, z);
    // Device pixels per view pixel, 1 when there is no device or it reports nothing usable. The
    // sprites are made at this resolution to stay sharp on dense screens.
    const double ratio = painter.device() && painter.device()->devicePixelRatioF() > 0
        ? painter.device()->devicePixelRatioF()
        : 1.0;
    const model::Affine toEmu = model::Affine::scale(EditorViewport::kEmuPerPoint, EditorViewport::kEmuPerPoint);
    const model::Affine toPoints = model::Affine::scale(1 / EditorViewport::kEmuPerPoint, 1 / EditorViewport::kEmuPerPoint);

    // Goes through the container's objects and not the active set, which has no order, so
    // overlapping active objects keep the order the presentation gives them.
    for (const auto& object : presentation.objectsUnder(*container)) {
        const QString& id = object->id();
        if (!active.contains(id))
            continue;
        const model::Ref<SceneObject> sceneObject = scene->objectFor(id);
        if (!sceneObject || sceneObject->hidden())
            continue;
        const model::Affine placement = sceneObject->boxToSlide();
        const model::Ref<model::SlideObject>& current = sceneObject->object();
        m_lastBounds |= coverageOf(*scene, *sceneObject, viewport);
        auto found = m_recordings.find(id);
        bool reusable = false;
        std::optional<model::Affine> inverse;
        if (found != m_recordings.end()) {
            const Recording& r = found->second;
            // A placement that cannot be inverted, such as one squashed to zero width, gives no
            // way to carry the old picture to the new place, so the object is recorded again.
            inverse = r.placement.invert();
            if (inverse) {
                if (r.object == current) {
                    reusable = true;
                } else {
                    const model::EmuFrame a = r.object->base().frameOrZero();
                    const model::EmuFrame b = current->base().frameOrZero();
                    // A recording survives a new object state if nothing but position or rotation
                    // differs: the size and flips must match, and the old object given the new
                    // frame must equal the current one. The cheap tests come first, so the copy
                    // made by withFrame is skipped for a resize.
                    reusable = a.width() == b.width() && a.height() == b.height() && a.flipH() == b.flipH()
                        && a.flipV() == b.flipV() && *r.object->withFrame(current->base().frame) == *current;
                    // A recording with a clipped group may be moved but not turned by way of a
                    // changed frame; a new rotation makes it record again.
                    if (reusable && r.clippedGroup)
                        reusable = a.rotation() == b.rotation();
                }
            }
        }
        if (reusable) {
            ++m_reused;
            Recording& r = found->second;
            // Missing when the object was last painted straight under a clip. It is made now from
            // the list kept with the recording, because the sprite and the drawing below both need
            // it.
            if (!r.picture)
                r.picture = record(r.list, z, r.clippedGroup);
            // Read from right to left: points to EMU, back through the placement at recording
            // time, forward through the current one, and to points again. An object recorded at
            // 100 points and now at 130, otherwise alike, gives a shift of 30.
            const model::Affine delta = toPoints.multiply(placement).multiply(*inverse).multiply(toEmu);
            // The tolerance absorbs the rounding of the inverted matrix, so a plain move is still
            // recognised as one.
            const bool translation = std::abs(delta.a - 1) < 1e-9 && std::abs(delta.b) < 1e-9
                && std::abs(delta.c) < 1e-9 && std::abs(delta.d - 1) < 1e-9;
            // A plain move copies a finished image instead of replaying the picture. When no
            // sprite can be made, control goes on to the picture below.
            if (translation && ensureSprite(r, z * ratio)) {
                canvas.drawImage(r.sprite, QRectF(QPointF(0, 0), QSizeF(r.sprite.size())),
                                 r.spriteBox.translated(delta.tx, delta.ty));
                continue;
            }
            // Serves turned objects and those without a sprite: the recorded picture is replayed
            // under the difference between the two placements.
            canvas.save();
            canvas.concat(delta);
            canvas.drawPicture(r.picture);
            canvas.restore();
            continue;
        }
        // Lists left by changedPart count just for the scene they were made from; with another
        // scene the renderer makes the list anew.
        const auto next = m_nextScene == scene ? m_next.find(id) : m_next.end();
        const render::DrawListRef list = next != m_next.end() ? next->second : m_renderer.drawObject(presentation, id);
        // Painted under the clip of what changedPart found changed (a key typed), only the
        // ops that draw there are painted, straight; the picture waits for a paint that
        // moves the object.
        ++m_recorded;
        std::shared_ptr<const render::CanvasPicture> picture;
        bool clipped = false;
        if (clip && list && next != m_next.end()) {
            // Only this paint uses the filtered list. The recording further down keeps the whole
            // one, or a later move would show an object with parts missing.
            const render::DrawList shown(list->box, render::opsMeeting(list->ops, *clip), 0, list->sourceId);
            render::DrawListPainter keepingShadows = m_pictures.painter();
            // The shared shadow cache lets blurred shadows from earlier clipped paints serve again
            // while the same object is being edited.
            keepingShadows.setShadowCache(m_shadows);
            keepingShadows.paintList(canvas, shown, false, std::max(1.0, z));
            // Taken from the whole list and not the filtered one, as it decides whether a later
            // turn may reuse the recording.
            clipped = hasClippedGroup(list->ops);
        } else {
            picture = record(list, z, clipped);
        }
        const model::Box visual = scene->visualBounds(*sceneObject);
        Recording recording;
        recording.list = list;
        // May be null after a straight paint; the reuse branch fills it in when it is needed.
        recording.picture = picture;
        recording.object = current;
        recording.placement = placement;
        recording.clippedGroup = clipped;
        // In points, like the draw list, because ensureSprite sizes its image from this box.
        recording.bounds = QRectF(visual.x / EditorViewport::kEmuPerPoint, visual.y / EditorViewport::kEmuPerPoint,
                                  visual.width / EditorViewport::kEmuPerPoint,
                                  visual.height / EditorViewport::kEmuPerPoint)
                               .normalized();
        // Replaces the whole entry, so a sprite of the earlier content goes with it and cannot be
        // shown again.
        m_recordings[id] = std::move(recording);
        if (picture)
            canvas.drawPicture(picture);
    }
    canvas.restore();
    // The prepared lists serve one paint; from here on the recordings hold what they contained.
    m_next.clear();
    m_nextScene.reset();
}

// One cache is made per painter and lent to the short-lived list painters. Its budget, 32 << 20,
// is 33554432 bytes.
EditorActivePainter::EditorActivePainter(EditorController& controller, render::SlidePainter& renderer,
                                         render::SlidePictures& pictures)
    : m_controller(controller), m_renderer(renderer), m_pictures(pictures),
      m_shadows(std::make_shared<render::ShadowCache>(kShadowBytes, render::ShadowCache::Reuse::samePlacement))
{
}

EditorActivePainter::~EditorActivePainter()
{
    release();
}

// Drops all that can be made again. The painter stays usable: the next paint finds no recordings
// and makes new ones, and changedPart returns nullopt until then.
void EditorActivePainter::release()
{
    m_recordings.clear();
    m_next.clear();
    m_nextScene.reset();
    m_shadows->clear();
}

std::shared_ptr<const render::CanvasPicture> EditorActivePainter::record(const render::DrawListRef& list, double zoom,
                                                                         bool& clippedGroup) const
{
    // Made even for a null list, so the result is an empty picture and not a null pointer, which
    // paint would take as a picture still to be recorded.
    auto picture = std::make_shared<render::CanvasPicture>();
    clippedGroup = false;
    if (list) {
        render::Canvas recording(*picture);
        // A zoom below 1 is passed on as 1, the same lower bound as in the clipped paint.
        m_pictures.painter().paintList(recording, *list, false, std::max(1.0, zoom));
        clippedGroup = hasClippedGroup(list->ops);
    }
    return picture;
}

// Finds the view area touched by a change of content since the last paint. Nullopt means the
// change cannot be narrowed to an area; an empty rectangle means no drawn difference was found. It
// compares with the recordings, so it must run before paint replaces them.
std::optional<QRectF> EditorActivePainter::changedPart()
{
    // Cleared first, so that a return half way leaves no lists of an earlier call for paint to
    // pick up.
    m_next.clear();
    m_nextScene.reset();
    const QSet<QString>& active = m_controller.activeIds().value();
    // Differing counts show that an object joined or left the active set. A swap of one for
    // another keeps the count and is caught by the lookup in the loop.
    if (active.isEmpty() || size_t(active.size()) != m_recordings.size())
        return std::nullopt;
    const std::shared_ptr<const EditorScene> scene = m_controller.scene();
    if (!scene->container())
        return std::nullopt;
    const model::Presentation& presentation = scene->presentation();
    const EditorViewport& viewport = m_controller.viewport();
    QRectF part;
    std::unordered_map<QString, render::DrawListRef> next;
    for (const QString& id : active) {
        const auto found = m_recordings.find(id);
        const model::Ref<SceneObject> object = scene->objectFor(id);
        if (found == m_recordings.end() || !object || object->hidden() || !found->second.list)
            return std::nullopt;
        const Recording& r = found->second;
        // The same object state as recorded: it adds no area and needs no list, since paint will
        // reuse the recording.
        if (r.object == object->object())
            continue;
        // A moved object changes both its old and its new place, which comparing the ops does not
        // cover.
        if (!(r.placement == object->boxToSlide()))
            return std::nullopt;
        const render::DrawListRef made = m_renderer.drawObject(presentation, id);
        if (!made)
            return std::nullopt;
        const render::OpsChange change = render::changeBetween(r.list->ops, made->ops);
        if (change.whole)
            return std::nullopt;
        // The ops that did not change stay the recording's, which the shadows kept are keyed by.
        next.emplace(id, std::make_shared<const render::DrawList>(
                             made->box, render::keptWhereSame(r.list->ops, made->ops), made->background, made->sourceId));
        // The new list is kept even without a changed area, so paint need not ask the renderer for
        // it again.
        if (!change.area)
            continue;
        // Points to view pixels, with the anti-aliased pixels around.
        const model::Vec2 a = viewport.toView(
            {change.area->x * EditorViewport::kEmuPerPoint, change.area->y * EditorViewport::kEmuPerPoint});
        const model::Vec2 b = viewport.toView({(change.area->x + change.area->width) * EditorViewport::kEmuPerPoint,
                                               (change.area->y + change.area->height) * EditorViewport::kEmuPerPoint});
        // The areas of several objects are united into one rectangle. A change 10 points wide at
        // zoom 2 covers 20 pixels and becomes 24 with the two added on each side.
        part |= QRectF(QPointF(a.x, a.y), QPointF(b.x, b.y)).normalized().adjusted(-2, -2, 2, 2);
    }
    // Stored after all objects have passed, together with the scene, by which paint checks that
    // the lists still apply.
    m_next = std::move(next);
    m_nextScene = scene;
    return part;
}

// Works from the controller alone, without recordings, so it can be asked before anything was
// painted. It measures objects as paint does for its last bounds, so the two agree for the same
// state.
QRectF EditorActivePainter::coverage(EditorController& controller)
{
    QRectF bounds;
    const QSet<QString>& active = controller.activeIds().value();
    if (active.isEmpty())
        return bounds;
    const std::shared_ptr<const EditorScene> scene = controller.scene();
    if (!scene->container())
        return bounds;
    for (const QString& id : active) {
        const model::Ref<SceneObject> object = scene->objectFor(id);
        if (object && !object->hidden())
            bounds |= coverageOf(*scene, *object, controller.viewport());
    }
    return bounds;
}

bool EditorActivePainter::ensureSprite(Recording& recording, double scale)
{
    // A sprite fits one scale exactly; after a zoom or a change of screen density it is made
    // again.
    if (!recording.sprite.isNull() && recording.spriteScale == scale)
        return true;
    // The old image goes before the checks, so a failure leaves no sprite of another scale behind.
    recording.sprite = QImage();
    recording.spriteScale = 0;
    // Written as a negation so that a scale that is not a number is refused along with zero and
    // negative ones.
    if (!(scale > 0) || recording.bounds.isEmpty())
        return false;
    // Room for shadows, glows and line ends beyond the visual bounds.
    const double margin = 48 / scale;
    // The margin comes to 48 image pixels on each side whatever the scale: at scale 2 it is 24
    // points.
    const QRectF box = recording.bounds.adjusted(-margin, -margin, margin, margin);
    const QSize pixels(int(std::ceil(box.width() * scale)), int(std::ceil(box.height() * scale)));
    // Caps one sprite at 4096 by 4096 pixels, 64 MiB at four bytes each. At scale 2 an object 2000
    // points wide gives (2000 + 48) * 2 = 4096 and still fits; a wider one is drawn from its
    // picture.
    if (pixels.width() < 1 || pixels.height() < 1 || pixels.width() > 4096 || pixels.height() > 4096)
        return false;
    QImage sprite(pixels, QImage::Format_ARGB32_Premultiplied);
    // QImage is null when its memory could not be had; the caller then falls back to the picture.
    if (sprite.isNull())
        return false;
    sprite.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is moved, as an image must not change
        // hands while it is being painted on.
        QPainter painter(&sprite);
        painter.scale(scale, scale);
        // Brings the box's top left corner to pixel 0, 0; called after scale, the shift is counted
        // in points.
        painter.translate(-box.x(), -box.y());
        render::Canvas canvas(painter);
        canvas.drawPicture(recording.picture);
    }
    recording.sprite = std::move(sprite);
    // Takes its size from the rounded-up pixels and not from the box, so the sprite is shown
    // without stretching. A box 10.3 points wide at scale 2 needs 20.6, so 21 pixels, and is shown
    // 10.5 points wide.
    recording.spriteBox = QRectF(box.topLeft(), QSizeF(pixels) / scale);
    recording.spriteScale = scale;
    return true;
}

// --- Marks -------------------------------------------------------------------------

namespace {

// Holds references and no copies, so it is meant to live within a single paint. Its methods take
// view pixels, apart from those that take an EMU position or an object and convert it through the
// viewport.
struct Marks {
    QPainter& painter;
    const EditorAreaStyle& style;
    const EditorViewport& viewport;

    [[nodiscard]] QPointF view(model::Vec2 emu) const
    {
        const model::Vec2 v = viewport.toView(emu);
        return {v.x, v.y};
    }

    // Dashes in view pixels (Qt counts them in pen widths).
    void stroke(const QPainterPath& path, const QColor& colour, double width,
                const std::vector<qreal>& dashes = {}) const
    {
        QPen pen(colour, width);
        // Flat caps keep dashes at their stated length; other caps would lengthen them and eat
        // into the gaps.
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        if (!dashes.empty()) {
            QList<qreal> pattern;
            for (qreal d : dashes)
                pattern.push_back(d / width);
            pen.setDashPattern(pattern);
        }
        painter.strokePath(path, pen);
    }
    // A mark: the halo two pixels wider underneath, then the colour.
    void mark(const QPainterPath& path, const QColor& colour, double width = 1,
              const std::vector<qreal>& dashes = {}) const
    {
        // For a line of 1 pixel the halo is 3 wide and shows 1 pixel on either side, which sets
        // the mark off against any slide colour.
        stroke(path, colourOf(style.halo), width + 2, dashes);
        stroke(path, colour, width, dashes);
    }
    [[nodiscard]] QPainterPath line(QPointF a, QPointF b) const
    {
        QPainterPath path(a);
        path.lineTo(b);
        return path;
    }
    [[nodiscard]] QPainterPath polygon(const std::vector<QPointF>& points) const
    {
        QPainterPath path;
        if (points.empty())
            return path;
        path.moveTo(points.front());
        for (size_t i = 1; i < points.size(); ++i)
            path.lineTo(points[i]);
        path.closeSubpath();
        return path;
    }
    [[nodiscard]] QPainterPath corners(const SceneObject& object) const
    {
        std::vector<QPointF> points;
        for (const auto& c : object.corners())
            points.push_back(view(c));
        return polygon(points);
    }
    [[nodiscard]] QPainterPath outline(const SceneObject& object) const
    {
        // A connector is shown as the diagonal of its box, from its start corner to the opposite
        // one after placement, since a rectangle would enclose much empty slide.
        if (object.object()->type() == model::ObjectType::connector) {
            const auto& f = object.frame();
            return line(view(object.boxToSlide().apply({0, 0})), view(object.boxToSlide().apply({f.width, f.height})));
        }
        return corners(object);
    }
    void disc(QPointF centre, double radius, const QColor& fill, const QColor& border, double width) const
    {
        QPainterPath path;
        path.addEllipse(centre, radius, radius);
        painter.fillPath(path, fill);
        // The border is centred on the edge, so a disc of radius 4 with a 1 pixel border reaches
        // 4.5 pixels out.
        stroke(path, border, width);
    }
};

// Empty placeholders not selected.
void paintEmptyPlaceholders(const Marks& m, const EditorScene& scene, const EditorSelection& selection)
{
    for (const QString& id : scene.childIds(std::nullopt)) {
        const model::Ref<SceneObject> object = scene.objectFor(id);
        if (!object || object->hidden() || !object->resolved()->emptyPlaceholder || selection.ids.contains(id))
            continue;
        m.stroke(m.corners(*object), colourOf(m.style.placeholderOutline), 1, {4, 3});
    }
}

// User guides across the whole view.
void paintUserGuides(const Marks& m, const EditorGuides& guides, QSizeF size)
{
    for (int64_t x : guides.vertical) {
        // A vertical guide needs just the x of the converted point, so the 0 given for y has no
        // effect. The line runs the height of the view, not of the slide.
        const double vx = m.view({double(x), 0}).x();
        m.mark(m.line({vx, 0}, {vx, size.height()}), colourOf(m.style.guideLine));
    }
    for (int64_t y : guides.horizontal) {
        const double vy = m.view({0, double(y)}).y();
        m.mark(m.line({0, vy}, {size.width(), vy}), colourOf(m.style.guideLine));
    }
}

// The entered group and the marked object.
void paintScopeAndMarked(const Marks& m, const EditorScene& scene, const EditorSelection& selection,
                         const EditorOverlay& overlay)
{
    if (selection.scopeId) {
        // The scope and the marked object are held by id and looked up in the current scene; an id
        // with no object there is passed over.
        if (const auto group = scene.objectFor(*selection.scopeId))
            m.mark(m.corners(*group), colourOf(m.style.accent), 1, {6, 4});
    }
    if (overlay.marked()) {
        if (const auto marked = scene.objectFor(*overlay.marked()))
            m.mark(m.outline(*marked), colourOf(m.style.markOutline), 2);
    }
}

// The frame's handles, squares turned with the frame and discs.
void paintFrameHandles(const Marks& m, const SelectionFrame& frame, const QColor& frameColour)
{
    const std::vector<FrameHandle> handles = frame.handles(m.viewport);
    const QPointF left = m.view(frame.toSlide(-1, 0));
    const QPointF right = m.view(frame.toSlide(1, 0));
    // The angle is measured between the middles of the left and right edges as they appear in the
    // view. If the right one lies straight below the left, atan2 gives 90 degrees. The stored
    // rotation serves when both fall on one point, as in a frame without width.
    double angle = frame.frame.rotation;
    if (left != right)
        angle = std::atan2(right.y() - left.y(), right.x() - left.x()) * 180 / std::numbers::pi;
    const QColor fill = colourOf(m.style.handleFill);
    for (FrameHandle handle : handles) {
        const model::Vec2 p = frame.handlePosition(handle, m.viewport);
        const QPointF at(p.x, p.y);
        if (handle == FrameHandle::rotate) {
            // The stem starts at the middle of the top edge and is drawn before the disc, which
            // covers its end.
            m.mark(m.line(m.view(frame.toSlide(0, -1)), at), frameColour);
            m.disc(at, 4, fill, frameColour, 1);
        } else if (handle == FrameHandle::lineStart || handle == FrameHandle::lineEnd) {
            m.disc(at, 4, fill, frameColour, 1);
        } else {
            QPainterPath square;
            square.addRect(-4, -4, 8, 8);
            QTransform turn;
            turn.translate(at.x(), at.y());
            // QTransform applies the last call first, so the square is turned about its own centre
            // and then moved to the handle. In the other order it would swing around the view's
            // origin.
            turn.rotate(angle);
            const QPainterPath placed = turn.map(square);
            m.painter.fillPath(placed, fill);
            m.stroke(placed, frameColour, 1);
        }
    }
}

// The selection frame (each member's outline under a multiple one) and its handles.
void paintSelectionFrame(const Marks& m, const EditorScene& scene, const EditorSelection& selection,
                         const SelectionFrame& frame)
{
    const uint32_t frameArgb = frame.locked ? m.style.lockedFrame : m.style.accent;
    const QColor frameColour = colourOf(frameArgb);
    // Drawn before the common frame, fainter and without a halo, so the frame and its handles stay
    // on top.
    if (frame.kind == SelectionFrameKind::multiple) {
        for (const QString& id : selection.ids)
            if (const auto member = scene.objectFor(id))
                m.stroke(m.outline(*member), withAlpha(frameArgb, 0.6), 1);
    }
    if (frame.kind == SelectionFrameKind::line) {
        const auto [a, b] = frame.lineEnds();
        m.mark(m.line(m.view(a), m.view(b)), frameColour);
    } else {
        // The frame's own coordinates run from -1 to 1 on both axes with 0 in the middle, so these
        // are its corners in order, turned along with it.
        const std::vector<QPointF> box{m.view(frame.toSlide(-1, -1)), m.view(frame.toSlide(1, -1)),
                                       m.view(frame.toSlide(1, 1)), m.view(frame.toSlide(-1, 1))};
        m.mark(m.polygon(box), frameColour, 1, frame.locked ? std::vector<qreal>{3, 3} : std::vector<qreal>{});
    }
    paintFrameHandles(m, frame, frameColour);
}

// Snap guides, spacing marks and the snapped site.
void paintSnapping(const Marks& m, const EditorOverlay& overlay)
{
    const QColor snap = colourOf(m.style.snapAccent);
    for (const model::GuideLine& g : overlay.snap().guides) {
        // The position lies across the guide, start and end along it. A vertical one at 100 from 0
        // to 50 runs from (100, 0) to (100, 50); a horizontal one swaps the two.
        const QPointF a = g.vertical ? m.view({g.position, g.start}) : m.view({g.start, g.position});
        const QPointF b = g.vertical ? m.view({g.position, g.end}) : m.view({g.end, g.position});
        m.mark(m.line(a, b), snap);
    }
    for (const model::SpacingMark& s : overlay.snap().marks) {
        const QPointF a = s.vertical ? m.view({s.position, s.start}) : m.view({s.start, s.position});
        const QPointF b = s.vertical ? m.view({s.position, s.end}) : m.view({s.end, s.position});
        m.mark(m.line(a, b), snap);
        // The ends get cross strokes reaching 4 view pixels to both sides, 8 in all at any zoom.
        const QPointF across = s.vertical ? QPointF(4, 0) : QPointF(0, 4);
        m.stroke(m.line(a - across, a + across), snap, 1);
        m.stroke(m.line(b - across, b + across), snap, 1);
    }
    if (overlay.site())
        m.disc(m.view(*overlay.site()), 5, colourOf(m.style.handleFill), snap, 2);
}

// The crop outline, the table's cell marks and divider.
void paintCropAndTable(const Marks& m, const EditorOverlay& overlay)
{
    const QColor accent = colourOf(m.style.accent);
    if (overlay.cropMarks()) {
        std::vector<QPointF> points;
        for (const auto& p : *overlay.cropMarks())
            points.push_back(m.view(p));
        m.mark(m.polygon(points), accent, 1, {5, 4});
    }
    if (const auto& cells = overlay.cellMarks()) {
        for (const auto& polygon : *cells) {
            std::vector<QPointF> points;
            for (const auto& p : polygon)
                points.push_back(m.view(p));
            const QPainterPath path = m.polygon(points);
            // Filled before the outline, so that the fill does not tint the inner half of the
            // line.
            m.painter.fillPath(path, colourOf(m.style.markFill));
            m.mark(path, accent);
        }
    }
    if (const auto& divider = overlay.tableMark())
        m.mark(m.line(m.view(divider->first), m.view(divider->second)), accent, 2);
}

// Adjust handles as diamonds.
void paintAdjustHandles(const Marks& m, const std::vector<AdjustHandleHit>& hits)
{
    const QColor snap = colourOf(m.style.snapAccent);
    const QColor accent = colourOf(m.style.accent);
    for (const AdjustHandleHit& hit : hits) {
        // The hit's position is already in view pixels and must not go through the viewport again.
        const QPointF c(hit.screen.x, hit.screen.y);
        QPainterPath diamond;
        diamond.moveTo(c + QPointF(0, -5.5));
        diamond.lineTo(c + QPointF(5.5, 0));
        diamond.lineTo(c + QPointF(0, 5.5));
        diamond.lineTo(c + QPointF(-5.5, 0));
        diamond.closeSubpath();
        m.painter.fillPath(diamond, snap);
        m.stroke(diamond, accent, 1);
    }
}

// A shape's edited outline, its closing ring, control lines and vertices.
void paintShapeEditMarks(const Marks& m, const ShapeEditMarks& edit)
{
    const QColor accent = colourOf(m.style.accent);
    // A single point has no line to show. The path is not closed here, so a closed outline has to
    // end on its first point.
    if (edit.outline.size() >= 2) {
        QPainterPath path(m.view(edit.outline.front()));
        for (size_t i = 1; i < edit.outline.size(); ++i)
            path.lineTo(m.view(edit.outline[i]));
        m.stroke(path, colourOf(m.style.halo), 3);
        m.stroke(path, accent, 1);
    }
    // Drawn round the first vertex at radius 7, wide enough to stay visible around the 7 pixel
    // square painted over it later.
    if (edit.closing && !edit.vertices.empty()) {
        QPainterPath ring;
        ring.addEllipse(m.view(edit.vertices.front()), 7, 7);
        m.stroke(ring, accent, 2);
    }
    for (const auto& [vertex, control] : edit.handleLines) {
        m.mark(m.line(m.view(vertex), m.view(control)), accent);
        m.disc(m.view(control), 3.5, colourOf(m.style.handleFill), accent, 1);
    }
    for (size_t i = 0; i < edit.vertices.size(); ++i) {
        const QPointF c = m.view(edit.vertices[i]);
        QPainterPath square;
        square.addRect(c.x() - 3.5, c.y() - 3.5, 7, 7);
        // Both sides are compared as size_t, so a negative index turns into a huge one and matches
        // no vertex.
        const bool selected = edit.selected && size_t(*edit.selected) == i;
        m.painter.fillPath(square, selected ? accent : colourOf(m.style.handleFill));
        m.stroke(square, accent, 1);
    }
}

// The marquee and the objects it takes.
void paintMarquee(const Marks& m, const EditorScene& scene, const EditorOverlay& overlay)
{
    for (const QString& id : overlay.marqueeHits())
        if (const auto hit = scene.objectFor(id))
            m.mark(m.outline(*hit), colourOf(m.style.markOutline), 2);
    // Dereferenced without a test: call this just while the overlay holds a marquee, as paint
    // does.
    const model::Box& box = *overlay.marquee();
    const QPainterPath rect = m.polygon({m.view(box.topLeft()), m.view({box.x + box.width, box.y}),
                                         m.view(box.bottomRight()), m.view({box.x, box.y + box.height})});
    m.painter.fillPath(rect, colourOf(m.style.markFill));
    m.mark(rect, colourOf(m.style.accent));
}

} // namespace

void EditorOverlayPainter::paint(QPainter& painter, QSizeF size) const
{
    // Reset before the early return, so that a paint without a container reports no ticks left
    // from the last one.
    m_lastRulerTicks = 0;
    const std::shared_ptr<const EditorScene> scene = m_controller.scene();
    if (!scene->container())
        return;
    painter.save();
    // Within the part the layer repaints, when it repaints a part.
    painter.setClipRect(QRectF(QPointF(0, 0), size), Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const Marks m{painter, m_style, m_controller.viewport()};
    const EditorSelection& selection = m_controller.selection().value();
    const EditorOverlay& overlay = m_controller.overlay();
    const EditorViewOptions& options = m_controller.viewOptions().value();

    // The order of the calls is the stacking order: placeholder outlines lie lowest, then guides,
    // scope, selection, snapping, crop and table marks, adjust handles, edit marks and the
    // marquee. The rulers come last and cover whatever reaches into them.
    paintEmptyPlaceholders(m, *scene, selection);
    if (options.userGuides)
        paintUserGuides(m, m_controller.guides().value(), size);
    paintScopeAndMarked(m, *scene, selection, overlay);
    if (const std::optional<SelectionFrame> frame = m_controller.selectionFrame())
        paintSelectionFrame(m, *scene, selection, *frame);
    paintSnapping(m, overlay);
    paintCropAndTable(m, overlay);
    paintAdjustHandles(m, m_controller.adjustHandles());
    if (const auto& edit = overlay.editMarks())
        paintShapeEditMarks(m, *edit);
    if (overlay.marquee())
        paintMarquee(m, *scene, overlay);
    if (options.rulers)
        paintRulers(painter, size);
    painter.restore();
}

} // namespace pellavo::engine
