#include "desktop/features/presenter/presentation_view.h"

#include "desktop/features/presenter/desktop_presenter.h"
#include "engine/stage/slide_stage.h"
#include "render/slide/slide_renderer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace pellavo::desktop {

std::optional<QPointF> stageFraction(QPointF position, const QRectF& rect)
{
    if (rect.isEmpty() || !rect.contains(position))
        return std::nullopt;
    return QPointF((position.x() - rect.left()) / rect.width(), (position.y() - rect.top()) / rect.height());
}

PresentationView::PresentationView(PresenterRun& run, PresentationSettings& settings, QWidget* parent)
    : QWidget(parent), m_run(run), m_settings(settings)
{
    setObjectName(QStringLiteral("presentation-view"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    engine::PresentationSession& session = run.session();
    m_stage = new engine::SlideStage(run.document(), run.renderer(), run.pictures(), session.state().stageFrame(),
                                     run.clock(), this);
    m_stage->setObjectName(QStringLiteral("presentation-stage"));
    m_stage->setAnimations(run.assembly().steps());
    m_stage->setTransitions(&run.assembly().transitions());
    m_stage->setObserver(run.observer());
    // Input is the view's: the stage only paints.
    m_stage->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_stage->setMouseTracking(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stage);
    m_idle.setSingleShot(true);
    m_idle.setInterval(kIdleMs);
    connect(&m_idle, &QTimer::timeout, this, [this] {
        m_controlsVisible = false;
        m_pointerIdle = true;
        updateCursor();
    });
    m_stateListener = session.controller().addListener([this] { stateChanged(); });
    m_settingsListener = m_settings.values().addListener([this] { updateCursor(); });
    updateCursor();
}

PresentationView::~PresentationView()
{
    m_idle.stop();
    m_settings.values().removeListener(m_settingsListener);
    m_run.session().controller().removeListener(m_stateListener);
    delete m_stage; // it listens to the run's clock
}

void PresentationView::stateChanged()
{
    m_stage->setFrame(m_run.session().state().stageFrame());
    updateCursor();
}

void PresentationView::updateCursor()
{
    const engine::PresentationState& state = m_run.session().state();
    const bool hide = (state.laser && state.pointer) || (m_pointerIdle && m_settings.values().value().hidePointer);
    setCursor(hide ? Qt::BlankCursor : Qt::ArrowCursor);
}

void PresentationView::pointerActivity()
{
    m_controlsVisible = true;
    m_pointerIdle = false;
    m_idle.start();
    updateCursor();
}

bool PresentationView::handleKey(int key, Qt::KeyboardModifiers modifiers, const QString& text, bool repeat,
                                 bool release)
{
    // Control is the primary modifier here.
    const bool primary = modifiers.testFlag(Qt::ControlModifier);
    engine::PresentationSession& session = m_run.session();
    const engine::PresentationState& state = session.state();
    if (!release && !primary && state.overlay == engine::PresentationOverlay::grid) {
        std::optional<int> to;
        switch (key) {
        case Qt::Key_Left: to = state.gridIndex - 1; break;
        case Qt::Key_Right: to = state.gridIndex + 1; break;
        case Qt::Key_Up: to = state.gridIndex - m_gridColumns; break;
        case Qt::Key_Down: to = state.gridIndex + m_gridColumns; break;
        case Qt::Key_Home: to = 0; break;
        case Qt::Key_End: to = state.slideCount() - 1; break;
        default: break;
        }
        if (to) {
            session.controller().setGridIndex(*to);
            return true;
        }
    }
    const engine::EditorKeyPhase phase = release  ? engine::EditorKeyPhase::up
                                         : repeat ? engine::EditorKeyPhase::repeat
                                                  : engine::EditorKeyPhase::down;
    if (session.key(engine::PresentationKeyEvent{key, modifiers.testFlag(Qt::KeypadModifier), text, phase},
                    modifiers.testFlag(Qt::AltModifier), primary, modifiers.testFlag(Qt::ShiftModifier)))
        return true;
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || primary)
        return false; // focus traversal and the application's shortcuts
    return true;
}

bool PresentationView::event(QEvent* event)
{
    // Tab reaches keyPressEvent only when focus traversal does not take it first.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::event(event);
}

void PresentationView::keyPressEvent(QKeyEvent* event)
{
    if (handleKey(event->key(), event->modifiers(), event->text(), event->isAutoRepeat(), false))
        event->accept();
    else
        event->ignore();
}

void PresentationView::keyReleaseEvent(QKeyEvent* event)
{
    if (event->isAutoRepeat() || handleKey(event->key(), event->modifiers(), event->text(), false, true))
        event->accept();
    else
        event->ignore();
}

void PresentationView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_run.session().click();
}

void PresentationView::mouseMoveEvent(QMouseEvent* event)
{
    pointerActivity();
    if (!m_run.session().state().laser)
        return;
    if (const auto at = stageFraction(event->position() - QPointF(m_stage->pos()), m_stage->stageRect()))
        m_run.session().pointer(*at);
}

void PresentationView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Qt::black);
}

} // namespace pellavo::desktop
