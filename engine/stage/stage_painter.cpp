/*
 * Paints a frame from back to front: background, slide or transition, curtain, pointer. paint
 * picks between the prepared slide at its step's elapsed time and a running transition, which
 * first tries a morph scene and otherwise poses one composed image per side. Direct painting and
 * composing share paintPrepared and paintActor, so a composite shows the same actors as the live
 * slide. Composites are kept in the prepared slides under a key of side, step and time; the code
 * that makes them ahead and the code that draws them must build equal keys.
 */
#include "engine/stage/stage_painter.h"

#include "engine/stage/morph_transition.h"
#include "engine/stage/stage_clock.h"
#include "engine/stage/stage_transitions.h"
#include "model/geometry/affine.h"
#include "model/playback/stage_animation_source.h"
#include "model/playback/stage_object_state.h"
#include "render/canvas/canvas.h"
#include "render/canvas/pixel_images.h"

#include <QBrush>
#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace pellavo::engine {

namespace {

using std::chrono::microseconds;

// Stands in for an actor that has no entry in the states; being static, it outlives the reference
// handed out.
const model::StageObjectState& neutralState()
{
    static const model::StageObjectState state{};
    return state;
}

// A rectangle in fractions of box, mapped onto it.
QRectF fraction(const QRectF& box, const model::StageRect& r)
{
    // A box starting at 100 and 200 wide, with r from 0.25 to 0.75, gives 150 to 250.
    return QRectF(QPointF(box.left() + r.left * box.width(), box.top() + r.top * box.height()),
                  QPointF(box.left() + r.right * box.width(), box.top() + r.bottom * box.height()));
}

void fillCircle(render::Canvas& canvas, QPointF centre, double radius, uint32_t argb)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    // fromRgba keeps the alpha byte, which the translucent halo needs; QColor's plain constructor
    // from a QRgb would make it opaque.
    canvas.fillPath(path, QBrush(QColor::fromRgba(argb)));
}

// Where an image of pixels device pixels, meant to cover target (canvas units), lands
// one image pixel on one device pixel: target moved to the nearest whole device pixel
// and given the image's size, when the two sizes differ by less than a pixel each way
// and the canvas only moves and scales. A slide fitted to the stage often falls on a
// fraction of a pixel (1079.99 rows for its 1080): drawn so, its prepared pixels are
// copied instead of resampled by that fraction on every frame.
QRectF pixelAligned(render::Canvas& canvas, const QRectF& target, QSize pixels)
{
    const std::optional<QTransform> toDevice = canvas.deviceTransform();
    // A turned, sheared, mirrored or collapsed canvas has no plain pixel grid to snap to, so
    // target stays as it is. Written as negations, the tests refuse NaN too.
    if (!toDevice || toDevice->type() > QTransform::TxScale || !(toDevice->m11() > 0) || !(toDevice->m22() > 0))
        return target;
    const QRectF device = toDevice->mapRect(target);
    // An image 1920 wide on a target 1919.6 device pixels wide from 10.4 is placed at 10 with
    // width 1920; at 1921.2 wide the gap is over a pixel and it is stretched as usual.
    if (!(std::abs(device.width() - pixels.width()) < 1) || !(std::abs(device.height() - pixels.height()) < 1))
        return target;
    // Mapped back to canvas units, because the caller draws through the same transform.
    return toDevice->inverted().mapRect(
        QRectF(std::round(device.left()), std::round(device.top()), pixels.width(), pixels.height()));
}

// One transition layer over the stage rectangle in its pose.
void drawPosed(render::Canvas& canvas, const QImage& image, const StageLayerPose& pose, const QRectF& stage)
{
    if (pose.isHidden())
        return;
    canvas.save();
    // The clip is set before the pose moves the canvas, so it stays fixed to the stage while the
    // image slides beneath it. Without a clip of its own, a layer is still held inside the stage.
    if (pose.clip)
        canvas.clipRect(QRectF(stage.left() + pose.clip->left() * stage.width(),
                               stage.top() + pose.clip->top() * stage.height(), pose.clip->width() * stage.width(),
                               pose.clip->height() * stage.height()));
    else
        canvas.clipRect(stage);
    // Scaling happens about the stage's centre and the shift is a fraction of its size. On a stage
    // 1000 wide from 0, a scale of 0.5 brings the left edge to 250, and a dx of 0.1 then moves it
    // to 350.
    const QPointF centre = stage.center();
    canvas.translate(centre.x() + pose.dx * stage.width(), centre.y() + pose.dy * stage.height());
    canvas.scale(pose.scale, pose.scale);
    canvas.translate(-centre.x(), -centre.y());
    // Alignment reads the transform with the pose already applied, so an unscaled slide is copied
    // pixel for pixel while a zooming one is resampled.
    canvas.drawImage(image, QRectF(image.rect()), pixelAligned(canvas, stage, image.size()),
                     std::clamp(pose.opacity, 0.0, 1.0));
    canvas.restore();
}

} // namespace

bool StagePainter::isInvisible(const model::StageObjectState& state)
{
    // Parts can only add a reason to be invisible: with one visible part left, the state's own
    // flags below still decide.
    if (state.parts && !state.parts->empty()
        && std::all_of(state.parts->begin(), state.parts->end(),
                       [](const model::StagePart& part) { return isInvisible(part.state); }))
        return true;
    return !state.visible || !(state.opacity > 0) || state.scaleX == 0 || state.scaleY == 0;
}

StageStates StagePainter::statesFor(const QString& slideId, int step, std::optional<microseconds> elapsed) const
{
    // With no states, paintPrepared draws each actor in the neutral state.
    if (!animations || !presentation)
        return {};
    const microseconds at = elapsed ? std::max(*elapsed, microseconds(0))
                                    : animations->stepDuration(*presentation, slideId, step);
    return animations->statesAt(*presentation, slideId, step, at);
}

void StagePainter::paint(render::Canvas& canvas, QSizeF size) const
{
    const microseconds now = clock ? clock->now() : microseconds(0);
    // Both slides must still be usable; if the outgoing one is gone, the current slide is painted
    // directly, as if no transition ran.
    const bool transitionPath = current && !current->isDisposed() && frame.transition
        && frame.transition->runningAt(now) && outgoing && !outgoing->isDisposed();
    // A morph whose outgoing base is opaque overwrites every pixel inside the stage:
    // only the pixels around it take the background.
    std::optional<MorphFrame> morph;
    // Tells "asked, and there is no morph" from "asking threw". After a throw, paintTransition
    // gets null and asks again inside the guarded block.
    bool morphKnown = false;
    bool stageCovered = false;
    if (transitionPath) {
        try {
            // Made ahead of the background, since its answer decides which pixels that fill may
            // leave out; paintTransition then reuses the scene.
            morph = morphScene(now);
            morphKnown = true;
            stageCovered = morph && morph->first->coversStage(morph->second);
        } catch (const std::exception&) {
            // Thrown again below, where a failed frame is covered.
            morph.reset();
            morphKnown = false;
            stageCovered = false;
        }
    }
    if (stageCovered)
        fillAround(canvas, size, stageRect, background);
    else
        canvas.fillRect(QRectF(QPointF(0, 0), size), background);
    // Taken before the slide is painted, so that saves left open by an exception can be unwound
    // and the cover lands in the untouched coordinates.
    const int depth = canvas.saveCount();
    try {
        if (current && !current->isDisposed()) {
            if (transitionPath) {
                paintTransition(canvas, now, morphKnown ? &morph : nullptr, !stageCovered);
            } else {
                // Left empty for a settled frame, which makes statesFor take the end of the step
                // whatever the clock says.
                std::optional<microseconds> elapsed;
                if (!frame.settled)
                    elapsed = now - frame.stepStart;
                paintPrepared(canvas, stageRect, *current, statesFor(current->slideId(), frame.step, elapsed));
            }
        } else if (frame.slideId) {
            // A slide is named but its prepared images are missing or disposed. With no slide id,
            // only the background shows.
            canvas.fillRect(stageRect, kPlaceholderArgb);
        }
    } catch (const std::exception&) {
        // A half-drawn slide would mislead: cover it.
        while (canvas.saveCount() > depth)
            canvas.restore();
        // The first fill left out the inside of the stage, so the background is put there now, as
        // on the other path.
        if (stageCovered)
            canvas.fillRect(stageRect, background);
        canvas.fillRect(stageRect, kPlaceholderArgb);
    }
    paintCurtain(canvas, size);
    paintPointer(canvas);
    // The flag tells which path was chosen, even when painting it threw and the placeholder was
    // drawn.
    if (observer)
        observer->painted(frame, frameNumber, transitionPath);
}

// The raw pointers are compared by address, so a change inside the object they point to is not
// noticed here. The clock, observer, frame number and presentation take no part.
bool StagePainter::shouldRepaint(const StagePainter& previous) const
{
    return !(frame == previous.frame) || current != previous.current || outgoing != previous.outgoing
        || stageRect != previous.stageRect || background != previous.background || failed != previous.failed
        || animations != previous.animations || transitions != previous.transitions
        || renderer != previous.renderer || pictures != previous.pictures;
}

void StagePainter::paintPrepared(render::Canvas& canvas, const QRectF& target, const StagePreparedSlide& prepared,
                                 const StageStates& states)
{
    const QRectF placed = pixelAligned(canvas, target, QSize(prepared.pixelWidth(), prepared.pixelHeight()));
    canvas.save();
    canvas.translate(placed.left(), placed.top());
    // From here on one unit is one prepared pixel: a slide prepared 1920 wide and placed on 960
    // units is drawn at 0.5.
    canvas.scale(placed.width() / prepared.pixelWidth(), placed.height() / prepared.pixelHeight());
    // Layers are painted in their stored order, so later ones lie over earlier ones.
    for (const StageLayer& layer : prepared.layers()) {
        if (!layer.isActor()) {
            canvas.drawImage(layer.image, QRectF(layer.image.rect()), QRectF(layer.rect));
            continue;
        }
        const auto it = states.find(layer.objectId);
        const model::StageObjectState& state = it == states.end() ? neutralState() : it->second;
        if (!state.parts || state.parts->empty()) {
            paintActor(canvas, prepared, layer, state, nullptr);
            continue;
        }
        // The whole state only decides whether the parts are drawn at all. Its offset, scale and
        // opacity are not passed on; each part is painted from its own state.
        if (isInvisible(state))
            continue;
        for (const model::StagePart& part : *state.parts)
            paintActor(canvas, prepared, layer, part.state, &part);
    }
    canvas.restore();
}

void StagePainter::paintActor(render::Canvas& canvas, const StagePreparedSlide& prepared, const StageLayer& actor,
                              const model::StageObjectState& state, const model::StagePart* part)
{
    if (isInvisible(state))
        return;
    const QRectF& box = actor.box;
    // Turning and scaling happen about the box's centre, unless a part names its own pivot in
    // fractions of the box.
    QPointF pivot = box.center();
    if (part && part->pivot)
        pivot = QPointF(box.left() + part->pivot->x * box.width(), box.top() + part->pivot->y * box.height());
    canvas.save();
    // Points pass through these calls from last to first: pivot to the origin, scale, rotate, then
    // back with the offset. Offsets are multiplied by the prepared scale: a dx of 10 at scale 2
    // takes a pivot at 300 to 320.
    canvas.translate(state.dx * prepared.scale() + pivot.x(), state.dy * prepared.scale() + pivot.y());
    if (state.rotation != 0)
        canvas.concat(model::Affine::rotation(state.rotation * std::numbers::pi / 180));
    canvas.scale(state.scaleX, state.scaleY);
    canvas.translate(-pivot.x(), -pivot.y());
    // The region is the part's rectangle less its holes. It is set after the transform, so it
    // travels and turns with the part.
    if (part) {
        QPainterPath region;
        region.addRect(fraction(box, part->rect));
        for (const model::StageRect& hole : part->holes) {
            QPainterPath cut;
            cut.addRect(fraction(box, hole));
            region = region.subtracted(cut);
        }
        canvas.clipPath(region);
    }
    if (state.clip) {
        const QRectF r = fraction(box, state.clip->rect);
        if (state.clip->ellipse) {
            QPainterPath oval;
            oval.addEllipse(r);
            canvas.clipPath(oval);
        } else {
            canvas.clipRect(r);
        }
    }
    // Pivot and clips are measured on box, but the image is drawn at rect, the area its pixels
    // belong to.
    canvas.drawImage(actor.image, QRectF(actor.image.rect()), QRectF(actor.rect),
                     std::clamp(state.opacity, 0.0, 1.0));
    canvas.restore();
}

QImage StagePainter::compositeOf(StagePreparedSlide& prepared, const StageStates& states,
                                 const StageCompositeKey& key)
{
    // A single band is already the whole picture, so states and key are ignored and nothing is
    // stored.
    if (prepared.isSingleBand())
        return prepared.layers().front().image;
    // A hit returns without looking at states, so the key must change whenever the states would.
    if (const QImage* kept = prepared.compositeFor(key))
        return *kept;
    QImage image = composed(prepared, states);
    prepared.setComposite(image, key);
    return image;
}

QImage StagePainter::composed(const StagePreparedSlide& prepared, const StageStates& states)
{
    QImage image = render::newPixelImage(prepared.pixelWidth(), prepared.pixelHeight(),
                                         QImage::Format_ARGB32_Premultiplied);
    // Thrown during a paint, this reaches the handler in paint, which covers the stage with the
    // placeholder.
    if (image.isNull())
        throw std::runtime_error("no memory for a transition image");
    // Layers are blended onto what is there, so the image must start empty.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is handed on. The target has the
        // image's own size, so the layers are drawn at scale 1.
        QPainter painter(&image);
        render::Canvas canvas(painter);
        paintPrepared(canvas, QRectF(0, 0, prepared.pixelWidth(), prepared.pixelHeight()), prepared, states);
    }
    return image;
}

microseconds StagePainter::frozenOf(const StageTransitionRun& run) const
{
    const microseconds frozen = run.frozen();
    if (!animations || !presentation)
        return frozen;
    try {
        const microseconds end = animations->stepDuration(*presentation, run.fromSlideId, run.fromStep);
        auto* looping = dynamic_cast<model::StageLoopingSource*>(animations);
        // With animations ending at 2 s, a click at 7 s counts as 2 s, while a click at 1.2 s
        // stays 1.2 s. A looping step keeps its real time, as its picture still changes after the
        // end.
        if (frozen > end && !(looping && looping->loopsAt(*presentation, run.fromSlideId, run.fromStep)))
            return end;
    } catch (const std::exception&) {
    }
    return frozen;
}

std::vector<StagePainter::WantedComposite> StagePainter::compositesWanted(const StagePreparedRef& outgoing, int step,
                                                                          const StagePreparedRef& incoming) const
{
    std::vector<WantedComposite> wanted;
    if (!animations || !presentation)
        return wanted;
    const microseconds end = animations->stepDuration(*presentation, outgoing->slideId(), step);
    // Matches the key in paintTransition only if frozenOf answers the step's end. A click during
    // the animations, or on a looping step, gives another time and the composite is made while
    // painting.
    const StageCompositeKey out{QStringLiteral("out"), step, end};
    if (!outgoing->isSingleBand() && !outgoing->compositeFor(out))
        wanted.push_back({outgoing, statesFor(outgoing->slideId(), step, end), out});
    // The incoming side is expected at step 0 and has no time in its key, because it is held at
    // the start of its step throughout the transition.
    const StageCompositeKey in{QStringLiteral("in"), 0, std::nullopt};
    if (!incoming->isSingleBand() && !incoming->compositeFor(in))
        wanted.push_back({incoming, statesFor(incoming->slideId(), 0, microseconds(0)), in});
    return wanted;
}

void StagePainter::prepareComposites(const StagePreparedRef& outgoing, int step,
                                     const StagePreparedRef& incoming) const
{
    // The returned images can be dropped, since compositeOf has stored them in the prepared
    // slides.
    for (const WantedComposite& side : compositesWanted(outgoing, step, incoming))
        (void)compositeOf(*side.prepared, side.states, side.key);
}

// Reads the transition and the current slide unchecked; paint calls it only after testing both.
std::optional<StagePainter::MorphFrame> StagePainter::morphScene(microseconds now) const
{
    const StageTransitionRun& run = *frame.transition;
    const StageTransitions fallback;
    const StageTransitions& registry = transitions ? *transitions : fallback;
    const auto* morph = dynamic_cast<const MorphTransition*>(registry.lookup(run.spec.type).get());
    if (!morph || !presentation || !renderer || !pictures)
        return std::nullopt;
    StageScene scene;
    scene.presentation = *presentation;
    scene.renderer = renderer;
    scene.pictures = pictures;
    scene.fromSlideId = run.fromSlideId;
    scene.toSlideId = current->slideId();
    // Both sides stand still for the whole transition, the old at its frozen time and the new at
    // its step's start; only progress moves from frame to frame.
    scene.fromStates = statesFor(run.fromSlideId, run.fromStep, frozenOf(run));
    scene.toStates = statesFor(current->slideId(), frame.step, microseconds(0));
    scene.stageRect = stageRect;
    scene.pixelScale = current->scale();
    scene.progress = run.progressAt(now);
    return std::make_pair(morph, std::move(scene));
}

void StagePainter::fillAround(render::Canvas& canvas, QSizeF size, const QRectF& inner, uint32_t argb)
{
    const QRectF all(QPointF(0, 0), size);
    const std::optional<QTransform> toDevice = canvas.deviceTransform();
    if (!toDevice || toDevice->type() > QTransform::TxScale || !(toDevice->m11() > 0) || !(toDevice->m22() > 0)) {
        canvas.fillRect(all, argb);
        return;
    }
    // The pixels wholly inside, back in canvas units: their edges fall on pixel edges,
    // so the four bands around them cover every other pixel once and fully.
    const QRectF device = toDevice->mapRect(inner);
    // Rounded inwards: device edges 10.4 and 1929.7 give 11 and 1929, so the partly covered pixels
    // on both sides belong to the bands and get filled.
    const QRectF whole(QPointF(std::ceil(device.left()), std::ceil(device.top())),
                       QPointF(std::floor(device.right()), std::floor(device.bottom())));
    // An inner rectangle that holds no whole pixel leaves nothing to spare.
    if (!(whole.width() > 0) || !(whole.height() > 0)) {
        canvas.fillRect(all, argb);
        return;
    }
    // Cut to the canvas, so that a stage reaching past its edge does not give bands outside it.
    const QRectF kept = toDevice->inverted().mapRect(whole).intersected(all);
    if (kept.isEmpty()) {
        canvas.fillRect(all, argb);
        return;
    }
    const auto band = [&](const QRectF& r) {
        if (r.width() > 0 && r.height() > 0)
            canvas.fillRect(r, argb);
    };
    // Top and bottom run the full width, left and right only between them. No pixel is filled
    // twice, which would show with a translucent colour.
    band(QRectF(QPointF(0, 0), QPointF(size.width(), kept.top())));
    band(QRectF(QPointF(0, kept.bottom()), QPointF(size.width(), size.height())));
    band(QRectF(QPointF(0, kept.top()), QPointF(kept.left(), kept.bottom())));
    band(QRectF(QPointF(kept.right(), kept.top()), QPointF(size.width(), kept.bottom())));
}

void StagePainter::paintTransition(render::Canvas& canvas, microseconds now, const std::optional<MorphFrame>* known,
                                   bool stageFilled) const
{
    const StageTransitionRun& run = *frame.transition;
    const microseconds frozen = frozenOf(run);
    const StageTransitions fallback;
    const StageTransitions& registry = transitions ? *transitions : fallback;
    const auto& transition = registry.lookup(run.spec.type);
    // The morph paints whole scenes itself, before any layer image is composed; when
    // it declines, its frame is a cross-fade of the two images.
    const std::optional<MorphFrame> made = known ? std::nullopt : morphScene(now);
    // A non-null known is final, even when it holds no morph; otherwise the scene is made here and
    // its exceptions go to the handler in paint.
    if (const std::optional<MorphFrame>& morph = known ? *known : made) {
        if (morph->first->paintScene(canvas, morph->second))
            return;
        // The background was left out because the morph was to cover the stage. The posed images
        // may not, so it is filled in before them.
        if (!stageFilled)
            canvas.fillRect(stageRect, background);
    }
    const QImage out = compositeOf(*outgoing, statesFor(run.fromSlideId, run.fromStep, frozen),
                                   StageCompositeKey{QStringLiteral("out"), run.fromStep, frozen});
    const QImage in = compositeOf(*current, statesFor(current->slideId(), frame.step, microseconds(0)),
                                  StageCompositeKey{QStringLiteral("in"), frame.step, std::nullopt});
    const StageTransitionFrame poses = transition->frameAt(run.spec.direction, run.progressAt(now));
    // The side drawn second lies on top.
    if (poses.incomingOnTop) {
        drawPosed(canvas, out, poses.outgoing, stageRect);
        drawPosed(canvas, in, poses.incoming, stageRect);
    } else {
        drawPosed(canvas, in, poses.incoming, stageRect);
        drawPosed(canvas, out, poses.outgoing, stageRect);
    }
}

void StagePainter::paintCurtain(render::Canvas& canvas, QSizeF size) const
{
    // Fills the whole canvas, beyond the stage rectangle too, with an opaque colour.
    if (frame.curtain == StageCurtain::black)
        canvas.fillRect(QRectF(QPointF(0, 0), size), 0xFF000000);
    else if (frame.curtain == StageCurtain::white)
        canvas.fillRect(QRectF(QPointF(0, 0), size), 0xFFFFFFFF);
}

double StagePainter::pointerRadius(const QRectF& stageRect)
{
    // A shorter side of 1080 gives 12.96; below 250 the minimum of 3 takes over.
    return std::max(3.0, 0.012 * std::min(stageRect.width(), stageRect.height()));
}

void StagePainter::paintPointer(render::Canvas& canvas) const
{
    if (frame.pointer && frame.curtain == StageCurtain::none)
        paintPointerAt(canvas, stageRect, *frame.pointer);
}

void StagePainter::paintPointerAt(render::Canvas& canvas, const QRectF& stageRect, QPointF pointer)
{
    if (!(stageRect.width() > 0) || !(stageRect.height() > 0))
        return;
    // The position is not clamped: fractions outside 0 to 1 put the dot beside the stage.
    const QPointF centre(stageRect.left() + pointer.x() * stageRect.width(),
                         stageRect.top() + pointer.y() * stageRect.height());
    const double g = pointerRadius(stageRect);
    // Largest first, so each smaller disc leaves a rim of the one before. For g = 12.96 the radii
    // are about 28.5, 16.2 and 12.96; for g = 3 the rim keeps its minimum of 1.5.
    fillCircle(canvas, centre, 2.2 * g, kHaloArgb);
    fillCircle(canvas, centre, g + std::max(1.5, 0.25 * g), kRingArgb);
    fillCircle(canvas, centre, g, kDotArgb);
}

} // namespace pellavo::engine
