/*
 * Paints one moment of a presentation and, between frames, readies what the next click will need.
 * A paint fits the slide to the widget, gets the prepared slides from the image store, hands them
 * with the frame to a StagePainter, then tells the clock whether more ticks are wanted. It also
 * schedules one post-frame pass, which prepares upcoming slides, prunes the rest and starts the
 * morph or composites of the next transition. Setters mostly change state and ask for a repaint.
 * Worker results come back through callbacks that repaint or schedule another pass, so each step
 * there checks what is already held or on its way.
 */
#include "engine/stage/slide_stage.h"

#include "engine/stage/media_click_steps.h"
#include "engine/stage/morph_transition.h"
#include "engine/stage/presentation_state.h"

#include "engine/stage/stage_clock.h"
#include "engine/stage/stage_painter.h"
#include "engine/stage/stage_slide_images.h"
#include "engine/stage/stage_slide_worker.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/playback/stage_animation_source.h"
#include "render/backends/slide_pictures.h"
#include "render/canvas/canvas.h"
#include "render/frames/frame_clock.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"

#include <QPaintEvent>
#include <QPainter>

namespace pellavo::engine {

namespace {

// Slide sizes are stored in EMU, 914400 to the inch, and a point is 1/72 inch: a slide 12192000
// EMU wide is 960 points.
constexpr double kEmuPerPoint = 12700.0;

} // namespace

QRectF fitSlideRect(QSizeF available, double slideWidth, double slideHeight)
{
    // Written as negated comparisons so that a NaN size is rejected along with zero and negative
    // ones.
    if (!(available.width() > 0) || !(available.height() > 0) || !(slideWidth > 0) || !(slideHeight > 0))
        return {};
    // The smaller ratio wins so that both sides fit. A 960 by 540 slide in 1920 by 1200 has ratios
    // 2 and 2.22, so k is 2 and the result is 1920 by 1080, placed 60 down.
    const double k = std::min(available.width() / slideWidth, available.height() / slideHeight);
    const double w = slideWidth * k;
    const double h = slideHeight * k;
    return QRectF((available.width() - w) / 2, (available.height() - h) / 2, w, h);
}

std::optional<StageFrame> nextStageFrame(const PresentationState& state, MediaClickSteps& steps,
                                         const model::Presentation& presentation)
{
    const std::optional<QString> current = state.currentSlideId();
    if (!current)
        return std::nullopt;
    int count = 0;
    try {
        count = steps.stepCount(presentation, *current);
    } catch (...) {
        // A throwing count sends the preview on to the next visible slide instead of failing it.
        count = 0;
    }
    StageFrame frame;
    // A settled frame makes wantsTicks answer no without reading any step duration, so a preview
    // stays still.
    frame.settled = true;
    // With 3 steps, step 2 leads to step 3 of the same slide; at step 3 nothing is left here and
    // the search moves on to the next slide.
    if (state.step < count) {
        frame.slideId = current;
        frame.step = state.step + 1;
        return frame;
    }
    const int next = state.nextVisibleAfter(state.index);
    if (next < 0)
        return std::nullopt;
    frame.slideId = state.slideIds->at(next);
    return frame;
}

// Keeps its own copy of the presentation, so later edits reach the stage through setPresentation
// alone.
SlideStage::SlideStage(const model::Presentation& presentation, render::SlidePainter& renderer,
                       render::SlidePictures& pictures, StageFrame frame, StageClock& clock, QWidget* parent,
                       render::FrameClock* frames)
    : QWidget(parent), m_presentation(std::make_unique<model::Presentation>(presentation)), m_renderer(&renderer),
      m_pictures(&pictures), m_frame(std::move(frame)), m_clock(&clock),
      m_frames(frames ? *frames : render::FrameClock::shared()),
      m_animations(&model::StillAnimationSource::shared()), m_alive(std::make_shared<bool>(true))
{
    // Qt no longer clears the widget before a paint event, so each paint has to cover its whole
    // area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    listenTo(clock);
    tick();
}

// The flag goes false first, so a post-frame callback still queued leaves the stage alone. The
// clock must then forget both the listener, which captures this, and the owner pointer.
SlideStage::~SlideStage()
{
    *m_alive = false;
    m_clock->removeListener(m_clockListener);
    m_clock->setActive(this, false);
    if (m_images)
        m_images->clear();
}

void SlideStage::listenTo(StageClock& clock)
{
    m_clock = &clock;
    // Each clock tick repaints and also asks again whether ticks are needed. FrameDrivenStageClock
    // requests its next frame after its listeners return, so a stage that goes inactive here can
    // stop the requests at once.
    m_clockListener = clock.addListener([this] {
        update();
        tick();
    });
}

StageSlideImages& SlideStage::images()
{
    // Built on first use and bound to the renderer, pictures and animation source of that moment.
    // Changing one of them therefore needs resetImages, or the store goes on with the old one.
    if (!m_images) {
        m_images = std::make_unique<StageSlideImages>(*m_renderer, *m_pictures, *m_animations);
        // The worker needs the field values and font registry of a SlideRenderer; with another
        // painter the store gets no worker, even when preparing ahead is on.
        if (const auto* renderer = dynamic_cast<const render::SlideRenderer*>(m_renderer); m_ahead && renderer) {
            m_images->useWorker(renderer->fieldValues(), renderer->layouter().registry());
            m_images->setArrivalListener([this](const QString& slideId) { slideArrived(slideId); });
        }
    }
    return *m_images;
}

void SlideStage::setPreparesAhead(bool ahead)
{
    if (ahead == m_ahead)
        return;
    m_ahead = ahead;
    // The worker is chosen when the store is created, so the store has to be rebuilt for the new
    // setting to count.
    resetImages();
    update();
}

void SlideStage::slideArrived(const QString& slideId)
{
    // Only the shown slide or the outgoing one changes what is on screen; a prefetched slide needs
    // no repaint.
    if ((m_frame.slideId && *m_frame.slideId == slideId)
        || (m_frame.transition && m_frame.transition->fromSlideId == slideId))
        update();
    // The transition into the next slide is composed once both its sides are here.
    schedulePrefetch();
}

void SlideStage::resetImages()
{
    if (m_images)
        m_images->clear();
    m_images.reset();
    // These records describe work asked of the dropped store. Left behind, they could make a
    // request to the new store look already under way.
    m_morphComing.reset();
    m_compositesComing.clear();
}

void SlideStage::setFrame(StageFrame frame)
{
    m_frame = std::move(frame);
    update();
    tick(); // a click or a new transition wakes the clock at once
}

void SlideStage::setPresentation(const model::Presentation& presentation)
{
    *m_presentation = presentation; // the store notices the new revision itself
    update();
    tick();
}

void SlideStage::setClock(StageClock& clock)
{
    if (&clock == m_clock)
        return;
    // The old clock is released before listenTo overwrites both the clock pointer and the listener
    // id, which are needed to unregister.
    m_clock->removeListener(m_clockListener);
    m_clock->setActive(this, false);
    listenTo(clock);
    update();
    tick();
}

void SlideStage::setAnimations(model::StageAnimationSource& animations)
{
    if (&animations == m_animations)
        return;
    m_animations = &animations;
    resetImages();
    update();
    // Step durations and loops come from the source, so the need for ticks may have changed with
    // it.
    tick();
}

void SlideStage::setRenderer(render::SlidePainter& renderer, render::SlidePictures& pictures)
{
    // A change of either one is enough to rebuild, since the store holds both.
    if (&renderer == m_renderer && &pictures == m_pictures)
        return;
    m_renderer = &renderer;
    m_pictures = &pictures;
    resetImages();
    update();
}

void SlideStage::setTransitions(const StageTransitions* transitions)
{
    // The registry is not copied: it must stay alive while set, as paints and prefetch passes look
    // transitions up in it.
    m_transitions = transitions;
    update();
}

void SlideStage::setBackground(uint32_t argb)
{
    m_background = argb;
    update();
}

void SlideStage::setObserver(StagePaintObserver* observer)
{
    m_observer = observer;
}

void SlideStage::setErrorBuilder(ErrorBuilder builder)
{
    m_errorBuilder = std::move(builder);
    // Drops the element made by the old builder; the next paint that meets a failure asks the new
    // one.
    showError(std::nullopt);
    update();
}

// Runs at the end of each paint. The same error keeps its element and only moves it to the current
// stage rectangle; a different error replaces it.
void SlideStage::showError(const std::optional<QString>& error)
{
    if (!error || !m_errorBuilder) {
        delete m_errorWidget;
        m_errorWidget = nullptr;
        m_shownError.reset();
        return;
    }
    if (!m_errorWidget || m_shownError != error) {
        delete m_errorWidget;
        m_errorWidget = m_errorBuilder(this, *error);
        m_shownError = error;
        // A builder that answers null is asked again at the next failing paint, because there is
        // still no element.
        if (!m_errorWidget)
            return;
        m_errorWidget->setParent(this);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        m_errorWidget->show();
    }
    if (m_errorWidget)
        m_errorWidget->setGeometry(m_stageRect.toAlignedRect());
}

void SlideStage::imagesChanged()
{
    m_pictures->imagesChanged();
    // Emptied, not replaced: its worker goes on with the next slides, not waited for.
    if (m_images)
        m_images->clear();
    update();
}

QSizeF SlideStage::slideSizePoints() const
{
    const auto root = m_presentation->find<model::DocumentRoot>(model::Presentation::rootId());
    // The default QSizeF is -1 by -1, which fitSlideRect rejects; the pixel scale then becomes 0
    // and no slide is prepared.
    if (!root)
        return {};
    return QSizeF(double(root->slideSize().width) / kEmuPerPoint, double(root->slideSize().height) / kEmuPerPoint);
}

bool SlideStage::preparingAhead() const
{
    if (!m_images)
        return false;
    // Entries can outlast their slide, so one whose slide is gone or disposed does not count as
    // work in progress.
    const bool composing = std::any_of(m_compositesComing.begin(), m_compositesComing.end(), [](const auto& c) {
        const auto prepared = c.prepared.lock();
        return prepared && !prepared->isDisposed();
    });
    return composing || (m_morphComing && m_morphComing->generation == m_images->generation());
}

bool SlideStage::wantsTicks(std::chrono::microseconds now) const
{
    if (!m_frame.slideId)
        return false;
    // Tested before settled, so a settled frame still gets ticks while its transition runs.
    if (m_frame.transition && m_frame.transition->runningAt(now))
        return true;
    if (m_frame.settled)
        return false;
    try {
        // The end is exclusive: a step started at 2000000 with a duration of 500000 microseconds
        // wants ticks at 2499999 but not at 2500000, unless it loops.
        if (now - m_frame.stepStart < m_animations->stepDuration(*m_presentation, *m_frame.slideId, m_frame.step))
            return true;
        if (auto* looping = dynamic_cast<model::StageLoopingSource*>(m_animations))
            return looping->loopsAt(*m_presentation, *m_frame.slideId, m_frame.step);
    } catch (const std::exception&) {
        return false;
    }
    return false;
}

void SlideStage::tick()
{
    // Owners form a set, so reporting the same answer repeatedly is harmless and this may be
    // called after any change.
    m_clock->setActive(this, wantsTicks(m_clock->now()));
}

void SlideStage::paintStage(QPainter& painter, QSizeF size, double devicePixelRatio)
{
    const QSizeF slide = slideSizePoints();
    m_stageRect = fitSlideRect(size, slide.width(), slide.height());
    // Device pixels per slide point: a 960 point slide shown 1920 wide at ratio 1.5 gives 3.
    // Prepared slides are requested at this scale, so a resize or a move to another screen asks
    // for new ones.
    m_pixelScale = slide.width() > 0 ? m_stageRect.width() * devicePixelRatio / slide.width() : 0;

    StagePreparedRef current;
    StagePreparedRef outgoing;
    bool waiting = false;
    // The frame and the presentation are set separately, so the frame may name a slide the
    // presentation does not hold.
    const auto contains = [&](const QString& id) { return bool(m_presentation->find<model::Slide>(id)); };
    if (m_pixelScale > 0) {
        if (m_frame.slideId && contains(*m_frame.slideId)) {
            // Nothing shown at this scale yet (the show's first frame, a new size):
            // the worker prepares the slide while the stage stays dark.
            if (m_shownScale != m_pixelScale && images().prepareAhead(*m_presentation, *m_frame.slideId, m_pixelScale))
                waiting = images().isComing(*m_frame.slideId, m_pixelScale);
            // Without a wait the slide is needed in this very frame, so it is fetched or prepared
            // here.
            if (!waiting)
                current = images().preparedFor(*m_presentation, *m_frame.slideId, m_pixelScale);
        }
        if (!waiting && m_frame.transition && contains(m_frame.transition->fromSlideId))
            outgoing = images().preparedFor(*m_presentation, m_frame.transition->fromSlideId, m_pixelScale);
    }
    // A waiting stage leaves the prefetch to slideArrived, which schedules it once the shown slide
    // has come.
    if (!waiting)
        schedulePrefetch();

    StagePainter stagePainter;
    stagePainter.presentation = m_presentation.get();
    // A copy, so that clearing the slide id below while waiting leaves the stage's own frame
    // intact.
    stagePainter.frame = m_frame;
    stagePainter.current = current;
    stagePainter.outgoing = outgoing;
    stagePainter.clock = m_clock;
    stagePainter.animations = m_animations;
    stagePainter.transitions = m_transitions ? m_transitions : &m_ownTransitions;
    stagePainter.background = m_background;
    stagePainter.stageRect = m_stageRect;
    std::optional<QString> failure;
    if (m_frame.slideId && m_images && !waiting)
        failure = m_images->failureOf(*m_frame.slideId);
    stagePainter.failed = failure.has_value();
    if (waiting)
        stagePainter.frame.slideId.reset(); // the background alone, and no paint of the frame to observe
    stagePainter.observer = waiting ? nullptr : m_observer;
    // A failure counts as shown too; otherwise each later paint at this scale would ask the worker
    // again and could wait again.
    if (current || failure)
        m_shownScale = m_pixelScale;
    stagePainter.renderer = m_renderer;
    stagePainter.pictures = m_pictures;
    // The frame being produced: its timing is recorded under the number its
    // post-frame phase will have.
    stagePainter.frameNumber = m_frames.framesRun() + 1;
    {
        render::Canvas canvas(painter);
        // A frame that waited for the raster engine's workers on a busy machine
        // would miss its turn: stretched pictures and the morph's shapes are drawn
        // on this thread, and the morph's large texts from kept outlines.
        canvas.setStretchedBands(true);
        canvas.setLayeredFills(true);
        canvas.setKeptGlyphOutlines(true);
        stagePainter.paint(canvas, size);
    }
    showError(failure);
    tick();
}

void SlideStage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintStage(painter, QSizeF(size()), devicePixelRatioF());
}

void SlideStage::schedulePrefetch()
{
    // Several paints before the next post-frame phase share one pass; prefetch clears the flag.
    if (m_prefetchScheduled)
        return;
    m_prefetchScheduled = true;
    // The frame clock may run the callback after the stage is destroyed. The weak pointer then
    // locks to nothing and this is not touched.
    std::weak_ptr<bool> alive = m_alive;
    m_frames.addPostFrameCallback([this, alive] {
        if (const auto flag = alive.lock(); flag && *flag)
            prefetch();
    });
    // Without a request the callback could wait until something else causes a frame, as a settled
    // stage asks for none.
    m_frames.requestFrame();
}

void SlideStage::prefetch()
{
    // Cleared before the early return, so a pass that finds no scale yet does not block later
    // ones.
    m_prefetchScheduled = false;
    if (!(m_pixelScale > 0))
        return;
    QSet<QString> keep;
    for (const QString& id : m_frame.prefetch) {
        keep.insert(id);
        // When prepareAhead declines, the slide is prepared here on this thread, after the frame
        // rather than in it.
        if (m_presentation->find<model::Slide>(id) && !images().prepareAhead(*m_presentation, id, m_pixelScale))
            (void)images().preparedFor(*m_presentation, id, m_pixelScale);
    }
    // The shown and outgoing slides are kept even when the prefetch list leaves them out, as the
    // next paint needs them.
    if (m_frame.slideId)
        keep.insert(*m_frame.slideId);
    if (m_frame.transition)
        keep.insert(m_frame.transition->fromSlideId);
    if (m_images)
        m_images->prune(keep);
    // Both work from the slides that remain after pruning, and are tried again in each pass, so an
    // incomplete pair is picked up later.
    prepareNextMorph();
    prepareNextComposites();
}

void SlideStage::prepareNextComposites()
{
    // Once the step has played out, as the click that leaves it may come any time.
    if (!m_frame.slideId || m_frame.prefetch.isEmpty() || !m_images
        || (m_frame.transition && m_frame.transition->runningAt(m_clock->now())) || wantsTicks(m_clock->now()))
        return;
    const QString& next = m_frame.prefetch.front();
    if (next == *m_frame.slideId)
        return;
    const auto slide = m_presentation->find<model::Slide>(next);
    if (!slide || !slide->transition())
        return;
    const StageTransitions& registry = m_transitions ? *m_transitions : m_ownTransitions;
    const auto& transition = registry.lookup(slide->transition()->type);
    // A morph has its own preparation in prepareNextMorph.
    if (!transition || dynamic_cast<const MorphTransition*>(transition.get()))
        return;
    // Looks up without preparing. If one side has not arrived yet, its arrival schedules another
    // pass.
    const StagePreparedRef outgoing = m_images->find(*m_frame.slideId);
    const StagePreparedRef incoming = m_images->find(next);
    if (!outgoing || !incoming || outgoing->isDisposed() || incoming->isDisposed())
        return;
    StagePainter painter;
    painter.presentation = m_presentation.get();
    painter.animations = m_animations;
    StageSlideWorker* worker = m_images->worker();
    try {
        if (!worker) {
            painter.prepareComposites(outgoing, m_frame.step, incoming);
            return;
        }
        // Forgets entries whose slide is gone, so the list does not grow with slides that were
        // dropped.
        std::erase_if(m_compositesComing, [](const CompositeComing& coming) {
            const auto prepared = coming.prepared.lock();
            return !prepared || prepared->isDisposed();
        });
        for (StagePainter::WantedComposite& wanted : painter.compositesWanted(outgoing, m_frame.step, incoming)) {
            const bool coming = std::any_of(m_compositesComing.begin(), m_compositesComing.end(), [&](const auto& c) {
                return c.prepared.lock() == wanted.prepared && c.key == wanted.key;
            });
            if (coming)
                continue;
            // Recorded before queueing, so the next pass skips this composite instead of asking
            // for it twice.
            m_compositesComing.push_back({wanted.prepared, wanted.key});
            // The worker composes a copy of the layers: the slide's own may go meanwhile.
            const StagePreparedSlide& shown = *wanted.prepared;
            auto copy = std::make_shared<const StagePreparedSlide>(shown.slideId(), shown.scale(), shown.pixelWidth(),
                                                                   shown.pixelHeight(), shown.layers());
            worker->queuePaint(
                m_images->generation(),
                [copy, states = std::move(wanted.states)] { return StagePainter::composed(*copy, states); },
                [this, target = std::weak_ptr<StagePreparedSlide>(wanted.prepared), key = wanted.key](QImage image) {
                    const auto prepared = target.lock();
                    // The entry goes whatever the outcome, even for a null image or a vanished
                    // slide, so a later pass may ask again.
                    std::erase_if(m_compositesComing, [&](const CompositeComing& c) {
                        return c.prepared.lock() == prepared && c.key == key;
                    });
                    // A null image (no memory): the transition's first frame tries again.
                    if (prepared && !prepared->isDisposed() && !image.isNull() && !prepared->compositeFor(key))
                        prepared->setComposite(std::move(image), key);
                });
        }
    } catch (const std::exception&) {
        // The transition's first frame tries again.
    }
}

// Unlike the composites, this does not wait for the step to play out: the states at its end can be
// computed while it still runs.
void SlideStage::prepareNextMorph()
{
    // Not while a transition runs: its frames come first.
    if (!m_frame.slideId || m_frame.prefetch.isEmpty() || !m_renderer || !m_pictures
        || (m_frame.transition && m_frame.transition->runningAt(m_clock->now())))
        return;
    const QString& next = m_frame.prefetch.front();
    const auto slide = m_presentation->find<model::Slide>(next);
    if (!slide || !slide->transition() || !m_presentation->find<model::Slide>(*m_frame.slideId))
        return;
    const StageTransitions& registry = m_transitions ? *m_transitions : m_ownTransitions;
    const auto* morph = dynamic_cast<const MorphTransition*>(registry.lookup(slide->transition()->type).get());
    if (!morph)
        return;
    StageScene scene;
    scene.presentation = *m_presentation;
    scene.renderer = m_renderer;
    scene.pictures = m_pictures;
    scene.fromSlideId = *m_frame.slideId;
    scene.toSlideId = next;
    // As the show leaves this step once it has run, and enters the next slide's first.
    if (m_animations) {
        // For a step of 800 ms the outgoing states are read at 800000 microseconds, and the
        // incoming ones at step 0 with nothing elapsed.
        const auto end = m_animations->stepDuration(*m_presentation, scene.fromSlideId, m_frame.step);
        scene.fromStates = m_animations->statesAt(*m_presentation, scene.fromSlideId, m_frame.step, end);
        scene.toStates = m_animations->statesAt(*m_presentation, next, 0, std::chrono::microseconds(0));
    }
    scene.stageRect = m_stageRect;
    scene.pixelScale = m_pixelScale;
    StageSlideWorker* worker = m_images ? m_images->worker() : nullptr;
    if (!worker) {
        (void)morph->prepare(scene);
        return;
    }
    MorphTransition::_RunKey key = MorphTransition::_RunKey::of(scene);
    // Skips a run the transition already holds, or one on its way. A request from an older
    // generation of the images does not count and is made again.
    if (morph->holdsRun(key)
        || (m_morphComing && m_morphComing->generation == m_images->generation() && m_morphComing->key == key))
        return;
    m_morphComing = MorphComing{key, m_images->generation()};
    // The job takes its own copies, because the scene itself moves into the answer's callback
    // below.
    StageSlideWorker::MorphJob job{scene.presentation, scene.fromSlideId, scene.toSlideId, scene.fromStates,
                                   scene.toStates, scene.stageRect, scene.pixelScale, m_images->generation()};
    // Read at the time of asking, so that adopt learns which pictures the plan was made for even
    // if they change before the answer.
    const int picturesGeneration = m_pictures->generation();
    // Answered only while the worker lives, which the stage's images own.
    worker->queueMorph(std::move(job), [this, scene = std::move(scene), key = std::move(key), picturesGeneration,
                                        type = slide->transition()->type](StageSlideWorker::MorphDone done) {
        // A newer request may have replaced this one; its record must stay.
        if (m_morphComing && m_morphComing->key == key)
            m_morphComing.reset();
        // Looked up again by type, since setTransitions may have swapped the registry while the
        // worker was planning.
        const StageTransitions& transitions = m_transitions ? *m_transitions : m_ownTransitions;
        const auto* current = dynamic_cast<const MorphTransition*>(transitions.lookup(type).get());
        // Planned for this stage's renderer and pictures, or for none it still has.
        if (current && scene.renderer == m_renderer && scene.pictures == m_pictures)
            (void)current->adopt(scene, std::move(done.ahead), picturesGeneration);
    });
}

} // namespace pellavo::engine
