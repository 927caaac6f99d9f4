/*
 * Shows a running show in one widget and passes the user's input to the session. Keys, clicks and
 * laser moves go to the session; its controller then notifies this view, and stateChanged hands
 * the new state to the stage, the overlays, the controls bar and the presenter view. Settings and
 * the arrangement arrive through listeners of their own and decide which of those children exist:
 * the presenter view and the controls bar are never there together. Pointer movement drives a
 * separate idle timer, which fades the bar and can hide the cursor.
 */
#include "desktop/features/presenter/presentation_view.h"

#include "desktop/features/presenter/desktop_presenter.h"
#include "desktop/features/presenter/presentation_media.h"
#include "desktop/features/presenter/presentation_overlays.h"
#include "desktop/features/presenter/presenter_view.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "engine/stage/media_stage.h"
#include "model/document/document_root.h"
#include "model/document/slide.h"
#include "model/objects/slide_object.h"
#include "engine/stage/slide_stage.h"
#include "ox_kit/base/banded_paint.h"
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/modifier_keys.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/slide/slide_renderer.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <QWindow>

namespace pellavo::desktop {

ox::OxThemeData presentationDarkTheme()
{
    return ox::OxThemeData{ox::OxBrightness::dark, ox::OxThemePalette::activeDark()};
}

// The second argument is ignored, so the audience reads just a general sentence. The stretches
// above and below keep the icon and the words in the vertical middle.
QWidget* presentationSlideError(QWidget* parent, const QString&)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setSpacing(8);
    column->addStretch();
    column->addWidget(new ox::OxIcon(ox::OxIcons::warning, 32, std::nullopt, box), 0, Qt::AlignHCenter);
    auto* words = new ox::KitText(box);
    words->setProps(ux::uxTextProps(ux::UxTextStyles::body(box), appTextsOf(box)->slideCouldNotBeDrawn()));
    column->addWidget(words, 0, Qt::AlignHCenter);
    column->addStretch();
    return box;
}

namespace {

// A shape speaks its own text; other objects, and shapes whose text is blank, speak their
// alternative text. Line feeds in a shape's text become blanks because slideSpokenText gives an
// object one line.
QString spokenLine(const model::SlideObject& object)
{
    QString text;
    if (object.type() == model::ObjectType::shape && object.text())
        text = object.text()->plainText().replace(u'\n', u' ').trimmed();
    return text.isEmpty() ? object.base().altText.trimmed() : text;
}

// Looks at the slide's direct children in order and takes the first title with some text, passing
// over title placeholders left empty.
QString titleOf(const model::Presentation& presentation, const model::Slide& slide)
{
    for (const QString& id : slide.children()) {
        const auto object = presentation.find<model::SlideObject>(id);
        if (object && object->base().placeholder &&
            object->base().placeholder->family() == model::PlaceholderFamily::title && object->text()) {
            const QString text = object->text()->plainText().replace(u'\n', u' ').trimmed();
            if (!text.isEmpty())
                return text;
        }
    }
    return {};
}

} // namespace

QString slideSpokenText(const model::Presentation& presentation, const QString& slideId)
{
    const auto slide = presentation.find<model::Slide>(slideId);
    if (!slide)
        return {};
    QStringList lines;
    const QString title = titleOf(presentation, *slide);
    if (!title.isEmpty())
        lines << title;
    // The title is already the first line, so an object that speaks the same words is left out
    // here. A title "Results" with shapes "Results" and "Up 5%" gives two lines: "Results" and "Up
    // 5%".
    for (const auto& object : presentation.objectsUnder(*slide)) {
        if (!object || object->base().decorative || object->base().hidden)
            continue;
        const QString line = spokenLine(*object);
        if (!line.isEmpty() && line != title)
            lines << line;
    }
    return lines.join(u'\n');
}

// Without a document root the result is a default QSizeF, which is invalid (-1 by -1), not zero.
QSizeF slideSizeEmu(const model::Presentation& document)
{
    const auto root = document.find<model::DocumentRoot>(model::Presentation::rootId());
    if (!root)
        return {};
    return QSizeF(double(root->slideSize().width), double(root->slideSize().height));
}

// In a rectangle at (100, 50) of 800 × 450, the position (500, 275) gives (0.5, 0.5). The empty
// check also keeps the divisions away from zero, and positions on the right or bottom edge still
// count, giving 1.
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
    // It paints every pixel it covers: the window under it is not painted with each
    // frame of the show.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    ox::setContextValue(this, presentationDarkTheme());
    m_platform = ox::targetPlatformOf(this, false);
    engine::PresentationSession& session = run.session();

    m_audience = new QWidget(this);
    m_audience->setObjectName(QStringLiteral("presentation-audience"));
    m_audience->setMouseTracking(true);
    m_stage = new engine::SlideStage(run.document(), run.renderer(), run.pictures(), session.state().stageFrame(),
                                     run.clock(), m_audience);
    m_stage->setObjectName(QStringLiteral("presentation-stage"));
    m_stage->setPreparesAhead(true);
    m_stage->setAnimations(run.assembly().steps());
    m_stage->setTransitions(&run.assembly().transitions());
    m_stage->setObserver(run.observer());
    m_stage->setErrorBuilder(&presentationSlideError);
    // Input is the view's: the stage only paints.
    m_stage->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_stage->setMouseTracking(true);
    // May be null, and then the stage stands alone. Otherwise this widget holds the stage, takes
    // its place in the layout below and deletes it along with itself.
    m_media = PresentationMedia::wrapStage(run, session.state().stageFrame(), m_stage, m_audience, true);
    // Left out of the layout on purpose: place() stretches it over the stage and raises it.
    m_endScreen = new PresentationEndScreen(m_audience);
    auto* layout = new QVBoxLayout(m_audience);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_media ? static_cast<QWidget*>(m_media) : m_stage);

    // The grid reports its column count through this callback, and handleKey uses it to move the
    // selection up or down one row.
    m_overlays = new PresentationOverlayLayer(run, m_platform, [this](int columns) { m_gridColumns = columns; }, this);

    m_idle.setSingleShot(true);
    m_idle.setInterval(kIdleMs);
    connect(&m_idle, &QTimer::timeout, this, [this] {
        m_pointerIdle = true;
        fadeControls(false);
        updateCursor();
    });
    // The returned ids are kept because the destructor needs them to remove the listeners; the
    // notifiers belong to others and may live longer than the view.
    m_stateListener = session.controller().addListener([this] { stateChanged(); });
    m_settingsListener = m_settings.values().addListener([this] { settingsChanged(); });
    m_arrangementListener = run.surface().arrangement().addListener([this] { arrange(); });
    // Every move over the window counts, whichever child is under the pointer: a
    // child without mouse tracking would swallow it.
    qApp->installEventFilter(this);
    // arrange comes first because whether a presenter view exists decides whether there is a
    // controls bar. stateChanged comes last, so the children made by then receive the state.
    arrange();
    settingsChanged();
    stateChanged();
}

PresentationView::~PresentationView()
{
    // The filter, the timer and the listeners all call back into the children, so they are
    // disconnected before any child is deleted.
    qApp->removeEventFilter(this);
    m_idle.stop();
    m_settings.values().removeListener(m_settingsListener);
    m_run.surface().arrangement().removeListener(m_arrangementListener);
    m_run.session().controller().removeListener(m_stateListener);
    // They listen to the run's clock.
    delete m_presenter;
    if (m_media)
        delete m_media; // the stage goes with it
    else
        delete m_stage;
}

void PresentationView::arrange()
{
    const bool presenter = m_run.surface().arrangement().value() == engine::PresentationArrangement::presenter;
    // Acts just when the arrangement differs from what is shown, so a repeated notification keeps
    // the existing presenter view and what it holds.
    if (presenter && !m_presenter) {
        m_presenter = new PresenterView(
            m_run, m_settings.values().value(),
            [this](NotesTextSize size) {
                // Starts from the current settings so that the save changes nothing but the notes
                // size. Once saved, the new values return through the settings listener and reach
                // the presenter view in settingsChanged.
                PresentationSettingsValues values = m_settings.values().value();
                values.notesSize = size;
                (void)m_settings.save(values);
            },
            &presentationSlideError,
            [this](std::optional<QPointF> at) {
                if (m_run.session().state().laser)
                    m_run.session().movePointer(at);
            },
            this);
        m_presenter->show();
    } else if (!presenter && m_presenter) {
        delete m_presenter;
        m_presenter = nullptr;
    }
    // The audience side is hidden, not deleted: its stage keeps receiving frames and is up to date
    // when it is shown again.
    m_audience->setVisible(!presenter);
    // Has to follow the change of m_presenter, which settingsChanged reads to decide on the
    // controls bar.
    settingsChanged();
    place();
    m_overlays->raise();
}

void PresentationView::settingsChanged()
{
    const PresentationSettingsValues values = m_settings.values().value();
    const bool wantsControls = values.showControls && !m_presenter;
    if (wantsControls && !m_controls) {
        m_controls = new PresentationControlsBar(m_run, false, this);
        m_controlsOpacity = new ox::BandedOpacityEffect(m_controls);
        // A new bar takes over the visibility already recorded, in opacity as well as in mouse
        // handling. fadeControls would not correct it later, since it returns early when the
        // wanted visibility is the recorded one.
        m_controlsOpacity->setOpacity(m_controlsVisible ? 1.0 : 0.0);
        m_controls->setGraphicsEffect(m_controlsOpacity);
        m_controls->setAttribute(Qt::WA_TransparentForMouseEvents, !m_controlsVisible);
        m_controls->show();
        m_fade = new QVariantAnimation(m_controls);
        m_fade->setDuration(kFadeMs);
        connect(m_fade, &QVariantAnimation::valueChanged, m_controls,
                [this](const QVariant& v) { m_controlsOpacity->setOpacity(v.toDouble()); });
    } else if (!wantsControls && m_controls) {
        delete m_controls; // its effect and fade go with it
        // The effect and the animation were children of the bar, so these pointers would dangle.
        // The other methods test m_controls alone before using any of the three.
        m_controls = nullptr;
        m_controlsOpacity = nullptr;
        m_fade = nullptr;
    }
    if (m_presenter)
        m_presenter->setValues(values);
    place();
    updateCursor();
}

void PresentationView::stateChanged()
{
    const engine::PresentationState& state = m_run.session().state();
    m_stage->setFrame(state.stageFrame());
    if (m_media)
        m_media->setFrame(state.stageFrame());
    m_endScreen->setVisible(state.atEnd);
    m_overlays->setState(state);
    if (m_controls)
        m_controls->setState(state);
    if (m_presenter)
        m_presenter->setState(state);
    const auto texts = appTextsOf(this);
    const int count = state.slideCount();
    // The index counts from 0, so index 2 of 10 slides is spoken as slide 3 of 10. A show without
    // slides says 0 of 0.
    m_audience->setAccessibleName(state.atEnd ? texts->endOfSlideshow()
                                              : texts->slideshowSlideOf(count == 0 ? 0 : state.index + 1, count));
    const std::optional<QString> slide = state.currentSlideId();
    const QString spoken = slide ? slideSpokenText(m_run.document(), *slide) : QString();
    // This method also runs for changes that leave the slide as it is, such as opening the grid.
    // Without the comparison a screen reader would be told the same text again.
    if (spoken != m_audience->accessibleDescription()) {
        m_audience->setAccessibleDescription(spoken);
        ox::announceLiveValue(m_audience, spoken);
    }
    updateCursor();
}

// The stacking depends on the order of the raise calls: the end screen lies over the stage, the
// controls bar over both, and the overlays come last so that the grid and the help card cover the
// bar.
void PresentationView::place()
{
    m_audience->setGeometry(rect());
    m_endScreen->setGeometry(m_audience->rect());
    m_endScreen->raise();
    if (m_presenter)
        m_presenter->setGeometry(rect());
    m_overlays->setGeometry(rect());
    if (m_controls) {
        const QSize size = m_controls->sizeHint();
        // Bottom left with a margin of 16: in a view 720 high, a bar 48 high starts at 656.
        m_controls->setGeometry(16, height() - 16 - size.height(), size.width(), size.height());
        m_controls->raise();
    }
    m_overlays->raise();
}

// The slide's rectangle in this view's own coordinates. The translation by the stage's origin is
// needed because mouse positions arrive relative to the view, while the fitted rectangle starts
// from the stage.
QRectF PresentationView::stageRect() const
{
    const QSizeF slide = slideSizeEmu(m_run.document());
    return engine::fitSlideRect(QSizeF(m_stage->size()), slide.width(), slide.height())
        .translated(m_stage->mapTo(this, QPoint()));
}

void PresentationView::resizeEvent(QResizeEvent*)
{
    place();
}

void PresentationView::fadeControls(bool visible)
{
    // pointerActivity calls this for each move, so without the early return a running fade would
    // start over again and again.
    if (visible == m_controlsVisible)
        return;
    // Recorded even when there is no bar, because settingsChanged reads it when it creates one.
    m_controlsVisible = visible;
    if (!m_controls)
        return;
    // Switched at once, not at the end of the fade, so a bar that is fading out already lets
    // clicks through to the show.
    m_controls->setAttribute(Qt::WA_TransparentForMouseEvents, !visible);
    m_fade->stop();
    const double to = visible ? 1.0 : 0.0;
    if (ux::reduceMotionOf(this, false)) {
        m_controlsOpacity->setOpacity(to);
        return;
    }
    // Starts from the opacity reached so far, so turning round halfway does not flicker: a
    // fade-out stopped at 0.4 goes from 0.4 back to 1.
    m_fade->setStartValue(m_controlsOpacity->opacity());
    m_fade->setEndValue(to);
    m_fade->start();
}

void PresentationView::updateCursor()
{
    const engine::PresentationState& state = m_run.session().state();
    // The arrow gives way in two cases: the laser is on and has a position, or the pointer is idle
    // and the setting asks to hide it. Code that changes one of these has to call this method
    // afterwards.
    const bool hide = (state.laser && state.pointer) || (m_pointerIdle && m_settings.values().value().hidePointer);
    setCursor(hide ? Qt::BlankCursor : Qt::ArrowCursor);
}

void PresentationView::pointerActivity()
{
    fadeControls(true);
    m_pointerIdle = false;
    // Starting a running timer sets it back to the full interval, so the idle time counts from the
    // latest move. The idle flag is cleared before updateCursor reads it.
    m_idle.start();
    updateCursor();
}

// Offers a key first to the open grid and then to the session. The result tells the callers
// whether to accept the event; an ignored one travels on to the parent widget.
bool PresentationView::handleKey(int key, Qt::KeyboardModifiers modifiers, const QString& text, bool repeat,
                                 bool release)
{
    const ox::OxModifierKeys keys = ox::OxModifierKeys::of(modifiers);
    const bool primary = keys.primary(ox::targetPlatformOf(this, false));
    engine::PresentationSession& session = m_run.session();
    const engine::PresentationState& state = session.state();
    // Takes presses and repeats, not releases, and leaves combinations with the platform's primary
    // modifier to the code below. With four columns and tile 7 selected, Up asks for 3 and Down
    // for 11.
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
                    keys.alt, primary, keys.shift))
        return true;
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || primary)
        return false; // focus traversal and the application's shortcuts
    // Other keys count as handled although nothing used them, so that they do not reach the
    // widgets around the show.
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
    // A held key can produce automatic releases between its repeats. They are accepted here
    // without being passed on, so the session gets an up phase just for the real release.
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

bool PresentationView::eventFilter(QObject* watched, QEvent* event)
{
    // Installed on the application, the filter sees the events of all objects, so it picks out the
    // moves sent to this view's native window. That handle is null until the native window exists.
    // The event itself goes on as usual.
    if (event->type() == QEvent::MouseMove && isVisible() && window()->windowHandle() &&
        watched == window()->windowHandle())
        pointerActivity();
    return QWidget::eventFilter(watched, event);
}

void PresentationView::mouseMoveEvent(QMouseEvent* event)
{
    pointerActivity();
    // With the presenter view open, the laser is moved by the callback given to it in arrange, not
    // from here.
    if (m_presenter || !m_run.session().state().laser)
        return;
    // Off the slide the fraction is empty, which tells the session that the laser has no position.
    m_run.session().movePointer(stageFraction(event->position(), stageRect()));
}

// No further move arrives once the pointer has left, so without this the laser would keep its last
// position.
void PresentationView::leaveEvent(QEvent*)
{
    if (!m_presenter && m_run.session().state().laser)
        m_run.session().movePointer(std::nullopt);
}

void PresentationView::paintEvent(QPaintEvent*)
{
    // WA_OpaquePaintEvent makes Qt skip clearing the background, so the whole rectangle has to be
    // filled here, or old pixels could remain around the children.
    QPainter(this).fillRect(rect(), Qt::black);
}

} // namespace pellavo::desktop
