/*
 * Covers the editor's canvas with a stage that plays a slide's animations or shows them frozen at
 * one moment. The controller's preview request drives it: changed() starts or stops playback to
 * match the request, and rebuild() brings the cover and the stage in line. Playing uses a copy of
 * the presentation and a running clock, whose ticks move from step to step; a still uses the live
 * document and a clock that stands. Escape, a click, an edit during playback or the end of the
 * last step clears the request, and the resulting notification takes the cover away.
 */
#include "desktop/features/animations_panel/animation_preview_layer.h"

#include "desktop/features/animations_panel/animations_controller.h"
#include "desktop/features/properties/property_units.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "engine/editor/editor_controller.h"
#include "engine/stage/laid_out_bands.h"
#include "engine/stage/slide_stage.h"
#include "engine/stage/stage_clock.h"
#include "model/animation/animation_catalog.h"
#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/playback/click_step_timing.h"
#include "model/playback/stage_object_state.h"
#include "render/slide/slide_renderer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>

namespace pellavo::desktop {

using model::Presentation;
using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {

// The still clock stands here for its whole life; a still frame's step starts
// atMs before it.
constexpr microseconds kStillTime = std::chrono::seconds(3600);

} // namespace

// Can be replaced to run previews on another clock; start() calls it once for each playback.
AnimationPreviewLayer::ClockFactory AnimationPreviewLayer::clockFactory = [] {
    return std::unique_ptr<engine::StageClock>(std::make_unique<engine::FrameStageClock>());
};

AnimationPreviewLayer::AnimationPreviewLayer(engine::EditorController& editor, render::SlideRenderer& renderer,
                                             render::SlidePictures& pictures, QWidget* child, QWidget* canvas,
                                             QWidget* parent)
    : QWidget(parent), m_editor(editor), m_renderer(renderer), m_pictures(pictures), m_child(child),
      m_canvas(canvas ? canvas : child), m_controller(AnimationsController::forEditor(editor)),
      m_stillClock(std::make_unique<engine::ManualStageClock>(kStillTime))
{
    setObjectName(QStringLiteral("animacao-previa-camada"));
    if (m_child)
        m_child->setParent(this);
    m_cover = new QWidget(this);
    m_cover->setObjectName(QStringLiteral("animacao-previa"));
    m_cover->setAutoFillBackground(true);
    // The cover takes the focus so that Escape reaches the event filter installed on it.
    m_cover->setFocusPolicy(Qt::StrongFocus);
    m_cover->installEventFilter(this);
    m_cover->hide();

    m_previewListener = m_controller->preview.addListener([this] { changed(); });
    m_slideListener = m_editor.slideId().addListener([this] { edited(); });
    m_revisionListener = m_editor.revision().addListener([this] { edited(); });
    // Panning or zooming moves the slide in the view, so the stage has to be placed again.
    m_cameraListener = m_editor.camera().addListener([this] {
        if (m_controller->preview.value())
            rebuild();
    });
    // A request may already stand when the layer is created, and no notification would come for
    // it.
    changed();
}

AnimationPreviewLayer::~AnimationPreviewLayer()
{
    m_controller->preview.removeListener(m_previewListener);
    m_editor.slideId().removeListener(m_slideListener);
    m_editor.revision().removeListener(m_revisionListener);
    m_editor.camera().removeListener(m_cameraListener);
    // Runs before the stage is deleted, because it moves the stage from the playing clock to the
    // still one.
    stop();
    delete m_stage; // before the still clock it listens to
    m_stage = nullptr;
}

// Created at first use and then shared by the step timing here and the stage.
model::SlideAnimationPlayer& AnimationPreviewLayer::player()
{
    if (!m_player)
        m_player = std::make_unique<model::SlideAnimationPlayer>(model::AnimationCatalog::standard(),
                                                                 engine::laidOutBands(m_renderer.layouter()));
    return *m_player;
}

microseconds AnimationPreviewLayer::cappedDuration(model::SlideAnimationPlayer& player,
                                                   const Presentation& presentation, const QString& slideId, int step)
{
    // A step that repeats without end would never let the playback go on, so it counts as
    // kLongestStep. Other steps are cut to the same limit.
    if (player.timelineOf(presentation, slideId)->isIndefinite(step))
        return kLongestStep;
    return std::min<microseconds>(model::ClickStepTiming::animationStep(player, presentation, slideId, step),
                                  kLongestStep);
}

void AnimationPreviewLayer::changed()
{
    const auto& request = m_controller->preview.value();
    // A still request ends a running playback but keeps the cover, which rebuild() then fills with
    // the still frame.
    if (!request || !request->playing) {
        if (m_clock)
            stop();
    } else {
        // A repeated request for the slide already playing goes on where it is; only another slide
        // starts afresh.
        if (!m_clock || m_slideId != request->slideId)
            start(request->slideId);
        // Waits for the event loop, when rebuild() below has shown the cover. The request is read
        // again because it may have ended meanwhile.
        QTimer::singleShot(0, this, [this] {
            const auto& now = m_controller->preview.value();
            if (now && now->playing && isVisible())
                m_cover->setFocus(Qt::OtherFocusReason);
        });
    }
    rebuild();
}

void AnimationPreviewLayer::edited()
{
    const auto& request = m_controller->preview.value();
    if (!request)
        return;
    // A change of slide ends either kind of preview. An edit ends only a playback, which shows a
    // copy from before it; a still is drawn again from the edited document.
    if (m_editor.slideId().value() != request->slideId
        || (request->playing && m_editor.revision().value() != m_revision)) {
        m_controller->stopPreview();
        return;
    }
    rebuild();
}

void AnimationPreviewLayer::start(const QString& slideId)
{
    // Comes first because it clears the saved focus and the playback state that the next lines
    // set.
    stop();
    m_savedFocus = QApplication::focusWidget();
    m_presentation = std::make_unique<Presentation>(m_editor.document().current());
    m_revision = m_editor.revision().value();
    m_slideId = slideId;
    m_clock = clockFactory();
    m_step = 0;
    m_stepStart = m_clock->now();
    // When nothing plays before the first click, step 0 is skipped; otherwise the preview would
    // open with an idle pause.
    if (cappedDuration(player(), *m_presentation, slideId, 0) == microseconds(0)
        && player().stepCount(*m_presentation, slideId) >= 1)
        m_step = 1;
    m_tickListener = m_clock->addListener([this] { tick(); });
    m_clock->setActive(this, true);
}

// Advances the playback. Steps run from 0 to the step count: with 3 click steps, m_step goes 0, 1,
// 2, 3. Each step before the last stays for its capped duration plus kStepPause, and the last for
// its duration plus kEndPause.
void AnimationPreviewLayer::tick()
{
    if (!m_clock || !m_presentation || !m_slideId)
        return;
    const microseconds elapsed = m_clock->now() - m_stepStart;
    const int steps = player().stepCount(*m_presentation, *m_slideId);
    const microseconds shown = cappedDuration(player(), *m_presentation, *m_slideId, m_step);
    if (m_step < steps) {
        if (elapsed >= shown + kStepPause) {
            ++m_step;
            // Counted from now and not from the planned moment, so a late tick delays the next
            // step without shortening it.
            m_stepStart = m_clock->now();
            rebuild();
        }
    } else if (elapsed >= shown + kEndPause && !m_endPosted) {
        // Not inside the clock's notification: clearing the request stops the clock.
        m_endPosted = true;
        QMetaObject::invokeMethod(
            this, [this] { m_controller->stopPreview(); }, Qt::QueuedConnection);
    }
}

void AnimationPreviewLayer::stop()
{
    QPointer<QWidget> saved = m_savedFocus;
    m_savedFocus = nullptr;
    // The focus goes back only if the cover still has it, so a widget focused since then keeps it.
    // The saved widget must still exist and be able to take the focus.
    if (m_cover->hasFocus() && saved && saved->isVisible() && saved->isEnabled()
        && saved->focusPolicy() != Qt::NoFocus)
        saved->setFocus(Qt::OtherFocusReason);

    // Moving the clock out leaves m_clock null, which marks the playback as over. Shared ownership
    // lets the queued function below hold the clock until it has run.
    std::shared_ptr<engine::StageClock> clock(std::move(m_clock));
    m_presentation.reset();
    m_slideId.reset();
    m_endPosted = false;
    if (!clock)
        return;
    clock->removeListener(m_tickListener);
    clock->setActive(this, false);
    // The stage may live on for a still, so it must let go of this clock before the clock is
    // released.
    if (m_stage)
        m_stage->setClock(*m_stillClock);
    // The clock may be notifying right now: it goes once the loop is back.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [clock] {
            if (auto* frames = dynamic_cast<engine::FrameStageClock*>(clock.get()))
                frames->dispose();
        },
        Qt::QueuedConnection);
}

// The slide's place in this layer's coordinates. Empty when the document root is missing, and
// rebuild() then hides the stage.
QRectF AnimationPreviewLayer::slideRect() const
{
    const auto& request = m_controller->preview.value();
    const Presentation& shown = m_presentation && request && request->playing ? *m_presentation
                                                                              : m_editor.document().current();
    const auto root = shown.find<model::DocumentRoot>(Presentation::rootId());
    if (!root)
        return {};
    const auto& viewport = m_editor.viewport();
    const model::Vec2 a = viewport.toView({0, 0});
    const model::Vec2 b = viewport.toView({double(root->slideSize().width), double(root->slideSize().height)});
    // Sorting the coordinates gives a proper rectangle whichever way the view maps the two
    // corners.
    QPointF topLeft(std::min(a.x, b.x), std::min(a.y, b.y));
    QPointF bottomRight(std::max(a.x, b.x), std::max(a.y, b.y));
    // The viewport answers in canvas coordinates. For a canvas at (0, 40) in this layer, the point
    // (10, 20) becomes (10, 60). mapTo needs this layer to be an ancestor of the canvas.
    if (m_canvas && m_canvas != this) {
        topLeft = m_canvas->mapTo(this, topLeft);
        bottomRight = m_canvas->mapTo(this, bottomRight);
    }
    return QRectF(topLeft, bottomRight);
}

void AnimationPreviewLayer::rebuild()
{
    const auto& request = m_controller->preview.value();
    const bool playing = request && request->playing && m_clock && m_presentation;
    const Presentation& shown = playing ? *m_presentation : m_editor.document().current();
    // Without a request, or when its slide is gone, the stage is deleted and not just hidden; the
    // next preview builds a new one.
    if (!request || !shown.contains(request->slideId)) {
        m_cover->hide();
        delete m_stage;
        m_stage = nullptr;
        return;
    }

    engine::StageFrame frame;
    frame.slideId = request->slideId;
    frame.step = playing ? m_step : request->step;
    // The still clock stands at 3600 s, so for atMs 1500 the step starts at 3598.5 s and the stage
    // sees 1.5 s elapsed.
    frame.stepStart = playing ? m_stepStart : kStillTime - milliseconds(request->atMs);
    engine::StageClock& clock = playing ? *m_clock : static_cast<engine::StageClock&>(*m_stillClock);

    if (const auto texts = appTextsOf(this)) {
        m_cover->setAccessibleName(playing ? texts->animPreviewHint()
                                           : texts->slideAtSeconds(formatDecimal(this, request->atMs / 1000.0)));
    }
    // Spans the whole layer and not just the slide, so a press beside the slide also ends the
    // preview.
    m_cover->setGeometry(rect());
    m_cover->show();
    m_cover->raise();

    const QRectF area = slideRect();
    // Stated as a negation so that a NaN edge counts as empty too.
    if (!(area.left() < area.right() && area.top() < area.bottom())) {
        if (m_stage)
            m_stage->hide();
        return;
    }
    if (!m_stage) {
        m_stage = new engine::SlideStage(shown, m_renderer, m_pictures, frame, clock, m_cover);
        m_stage->setObjectName(QStringLiteral("animacao-previa-palco"));
        m_stage->setAnimations(player());
        m_stage->setBackground(0x00000000);
        // Presses fall through to the cover, whose event filter ends the preview.
        m_stage->setAttribute(Qt::WA_TransparentForMouseEvents);
    } else {
        m_stage->setPresentation(shown);
        m_stage->setClock(clock);
        m_stage->setFrame(frame);
    }
    m_stage->setGeometry(area.toAlignedRect());
    m_stage->show();
}

// The size hints are the child's, so a surrounding layout treats the layer like the widget it
// wraps.
QSize AnimationPreviewLayer::sizeHint() const
{
    return m_child ? m_child->sizeHint() : QWidget::sizeHint();
}

QSize AnimationPreviewLayer::minimumSizeHint() const
{
    return m_child ? m_child->minimumSizeHint() : QWidget::minimumSizeHint();
}

void AnimationPreviewLayer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The child is in no layout here, so its size is set by hand.
    if (m_child)
        m_child->setGeometry(rect());
    if (m_controller->preview.value())
        rebuild();
}

// Escape and mouse presses on the cover end the preview and are consumed, so the same press does
// not also act on the canvas.
bool AnimationPreviewLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_cover) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            m_controller->stopPreview();
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            m_controller->stopPreview();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace pellavo::desktop
