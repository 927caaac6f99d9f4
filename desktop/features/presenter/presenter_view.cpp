/*
 * Lays out the presenter arrangement: the current slide, a preview of what comes next, the notes,
 * an elapsed timer, a wall clock and the bar of buttons. State flows one way: setState copies the
 * session's state and pushes it into the child widgets, while clicks and timer buttons go back to
 * the session as intents. The notes' size leaves through a callback and returns through setValues.
 * The timer and clock refresh themselves while shown. The current slide starts as a plain stage
 * and is wrapped in a media stage once the surface's status leaves the playing of media to this
 * window.
 */
#include "desktop/features/presenter/presenter_view.h"

#include "desktop/features/presenter/desktop_presenter.h"
#include "desktop/features/presenter/presentation_media.h"
#include "desktop/features/presenter/presentation_overlays.h"
#include "desktop/features/presenter/presentation_view.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "engine/stage/media_stage.h"
#include "engine/stage/presentation_session.h"
#include "engine/stage/presentation_surface.h"
#include "engine/stage/stage_clock.h"
#include "model/document/document_root.h"
#include "model/document/slide.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/slide/slide_renderer.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/scroll/ux_scrollbar.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTime>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo::desktop {

namespace {

// The label belongs to its parent through Qt's ownership, so callers never delete it. The default
// holds the text to one line; the notes pass 0 instead.
ox::KitText* presenterText(QWidget* parent, const ux::UxTextStyle& style, const QString& words, int maxLines = 1)
{
    auto* label = new ox::KitText(parent);
    ox::KitText::Props props = ux::uxTextProps(style, words);
    props.maxLines = maxLines;
    label->setProps(props);
    return label;
}

// Starts from the label's present props and changes only the words, and the colour when one is
// given, so the style and line limit set at creation survive each update.
void presenterWords(ox::KitText* label, const QString& words, std::optional<ox::OxColor> color = std::nullopt)
{
    ox::KitText::Props props = label->props();
    props.text = words;
    if (color)
        props.color = *color;
    label->setProps(props);
}

// Pads with zeros but never cuts: 7 gives "07" and 123 stays "123".
QString twoDigits(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The preview of the next slide: its children fill it; the view gives it the
// slide's shape at the column's width.
class PreviewAspectBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Gives every child widget the whole box, so the preview stage and the end label lie on top of
    // each other; updateNext decides which is seen. children() also lists objects that are not
    // widgets, hence the cast. A child added later gets its size at the next resize.
    void resizeEvent(QResizeEvent*) override
    {
        for (QObject* child : children()) {
            if (auto* w = qobject_cast<QWidget*>(child))
                w->setGeometry(rect());
        }
    }
};

// The notes' rounded box on the palette's surface colour.
class PresenterNotesBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The palette is looked up at each paint, so a changed theme shows at the next repaint
        // without any stored colour to update.
        p.setBrush(ox::OxThemePalette::of(this).surfaceMuted.toQColor());
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

// Width over height, always above zero because resizeEvent divides by it. A size with a missing or
// negative side, as without a document root, falls back to 16:9.
double presenterSlideRatio(const model::Presentation& document)
{
    const QSizeF size = slideSizeEmu(document);
    return size.width() > 0 && size.height() > 0 ? size.width() / size.height() : 16.0 / 9.0;
}

// The key becomes the object name. Skipping traversal and refusing focus keep a click on the
// button from taking the keyboard away from the view that handles the show's keys.
ux::UxIconButton* presenterButton(QWidget* parent, const char* key, ox::OxIcons icon, const QString& tip,
                             std::function<void()> pressed)
{
    ux::UxIconButton::Props props;
    props.icon = icon;
    props.tooltip = tip;
    props.skipTraversal = true;
    props.onPressed = std::move(pressed);
    auto* button = new ux::UxIconButton(props, parent);
    button->setObjectName(QString::fromLatin1(key));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Swaps icon, tooltip and handler while keeping the button's other props. The focus policy is set
// again afterwards so that it is NoFocus whatever setting the props did. An empty function leaves
// the button without an action.
void setPresenterButton(ux::UxIconButton* button, ox::OxIcons icon, const QString& tip, std::function<void()> pressed)
{
    ux::UxIconButton::Props props = button->buttonProps();
    props.icon = icon;
    props.tooltip = tip;
    props.onPressed = std::move(pressed);
    button->setButtonProps(props);
    button->setFocusPolicy(Qt::NoFocus);
}

} // namespace

// Part seconds are dropped and negative times read as zero, so 59.9 s gives "00:59". Hours appear
// only from one hour on and are not padded: 3725 s is 1 hour, 3725 / 60 % 60 = 2 minutes and 5
// seconds, "1:02:05".
QString formatElapsed(std::chrono::microseconds elapsed)
{
    const qint64 total = std::max<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
    const qint64 hours = total / 3600;
    const qint64 minutes = total / 60 % 60;
    const qint64 seconds = total % 60;
    if (hours == 0)
        return twoDigits(minutes) + QLatin1Char(':') + twoDigits(seconds);
    return QString::number(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') + twoDigits(seconds);
}

// Empty both for an id that is no slide and for a slide without notes; updateNotes then shows its
// placeholder words.
QString slideNotesText(const model::Presentation& presentation, const QString& slideId)
{
    const auto slide = presentation.find<model::Slide>(slideId);
    if (!slide || !slide->notes())
        return {};
    return slide->notes()->plainText();
}

// Steps by the enumerators' integer values, so they must stay consecutive and in order of size,
// with small first and huge last. Stepping past either end stays there: small with -1 is still
// small.
NotesTextSize notesSizeStep(NotesTextSize size, int by)
{
    return NotesTextSize(std::clamp(int(size) + by, int(NotesTextSize::small), int(NotesTextSize::huge)));
}

// ---- the timer ----

PresenterTimerText::PresenterTimerText(PresenterRun& run, QWidget* parent) : QWidget(parent), m_run(run)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_icon = new ox::OxIcon(ox::OxIcons::stopwatch, 16, ox::OxThemePalette::of(parent).textMuted, this);
    m_time = presenterText(this, ux::UxTextStyles::strong(parent).withTabularFigures(), QString());
    m_time->setObjectName(QStringLiteral("presenter-timer"));
    m_paused = presenterText(this, ux::UxTextStyles::caption(parent), appTextsOf(parent)->paused());
    row->addWidget(m_icon);
    row->addWidget(m_time);
    row->addWidget(m_paused);
    // Only the interval is set here; showEvent starts the ticking and hideEvent stops it, so a
    // hidden timer causes no wake-ups.
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, [this] { refresh(); });
    refresh();
}

// Reads the session's live state rather than a copy, and works out the time from the run's clock
// at each call, so a late or missed tick never adds up to an error. It runs on each tick, on being
// shown and from the view's setState.
void PresenterTimerText::refresh()
{
    const engine::PresentationState& state = m_run.session().state();
    const bool paused = !state.timer.running();
    const ox::OxThemePalette palette = ox::OxThemePalette::of(this);
    const QString time = formatElapsed(state.timer.elapsed(m_run.clock().now()));
    presenterWords(m_time, time, paused ? palette.textMuted : palette.foreground);
    m_paused->setVisible(paused);
    const auto texts = appTextsOf(this);
    // The screen reader hears one phrase for the whole row, the label, the time and, when stopped,
    // the paused word in brackets, such as "label: 01:05 (paused)" in the app's language.
    QString spoken = texts->presenterElapsedTime() + QStringLiteral(": ") + time;
    if (paused)
        spoken += QStringLiteral(" (") + texts->paused() + QLatin1Char(')');
    setAccessibleName(spoken);
}

QString PresenterTimerText::timeText() const
{
    return m_time->props().text;
}

bool PresenterTimerText::paused() const
{
    // isHidden reports the label's own flag, set by refresh. isVisible would also be false
    // whenever a parent is hidden and would make a paused timer look running.
    return !m_paused->isHidden();
}

void PresenterTimerText::showEvent(QShowEvent*)
{
    // The ticks stop while hidden, so the text may be out of date; refreshing first avoids showing
    // the old time until the next tick.
    refresh();
    m_tick.start();
}

void PresenterTimerText::hideEvent(QHideEvent*)
{
    m_tick.stop();
}

// ---- the clock ----

PresenterClockText::PresenterClockText(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(new ox::OxIcon(ox::OxIcons::clock, 16, ox::OxThemePalette::of(parent).textMuted, this));
    m_time = presenterText(this, ux::UxTextStyles::strong(parent).withTabularFigures(), QString());
    m_time->setObjectName(QStringLiteral("presenter-clock"));
    row->addWidget(m_time);
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, [this] { refresh(); });
    refresh();
}

void PresenterClockText::refresh()
{
    const QTime now = QTime::currentTime();
    // Uses the app's locale, not the system's, so the time's form matches the rest of the
    // interface. If the locale yields no text, the hours and minutes are written in 24-hour form,
    // such as "09:05".
    QString time = QLocale(appLocaleNameOf(this)).toString(now, QLocale::ShortFormat);
    if (time.isEmpty())
        time = twoDigits(now.hour()) + QLatin1Char(':') + twoDigits(now.minute());
    presenterWords(m_time, time);
    setAccessibleName(appTextsOf(this)->presenterClock() + QStringLiteral(": ") + time);
}

QString PresenterClockText::timeText() const
{
    return m_time->props().text;
}

void PresenterClockText::showEvent(QShowEvent*)
{
    // As with the elapsed timer, the time shown before hiding is stale by now, so it is renewed
    // before the ticking starts.
    refresh();
    m_tick.start();
}

void PresenterClockText::hideEvent(QHideEvent*)
{
    m_tick.stop();
}

// ---- the view ----

PresenterView::PresenterView(PresenterRun& run, PresentationSettingsValues values, NotesSizeChanged onNotesSize,
                             engine::SlideStage::ErrorBuilder onSlideError, PointerMoved onPointer, QWidget* parent)
    : QWidget(parent), m_run(run), m_values(std::move(values)), m_onNotesSize(std::move(onNotesSize)),
      m_onPointer(std::move(onPointer)), m_state(run.session().state())
{
    setObjectName(QStringLiteral("presenter-view"));
    const auto texts = appTextsOf(parent);
    const double ratio = presenterSlideRatio(run.document());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);

    // The top row.
    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    m_counter = presenterText(this, ux::UxTextStyles::header(this).withTabularFigures(), QString());
    m_counter->setObjectName(QStringLiteral("presenter-counter"));
    top->addWidget(m_counter);
    top->addStretch(1);
    m_timer = new PresenterTimerText(run, this);
    top->addWidget(m_timer);
    top->addSpacing(8);
    using engine::PresentationIntent;
    m_pause = presenterButton(this, "timer-pause", ox::OxIcons::playerPause, texts->presenterPauseTimer(),
                         [this] { m_run.session().handle(PresentationIntent::pauseTimer); });
    m_reset = presenterButton(this, "timer-reset", ox::OxIcons::reset, texts->presenterResetTimer(),
                         [this] { m_run.session().handle(PresentationIntent::resetTimer); });
    top->addWidget(m_pause);
    top->addWidget(m_reset);
    top->addSpacing(16);
    top->addWidget(new PresenterClockText(this));
    column->addLayout(top);
    column->addSpacing(12);

    // The main row: the current slide on the left, the next one and the notes right.
    auto* main = new QHBoxLayout;
    main->setSpacing(16);
    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    left->addWidget(presenterText(this, ux::UxTextStyles::caption(this), texts->presenterCurrentSlide()));
    m_currentArea = new QWidget(this);
    m_currentArea->setObjectName(QStringLiteral("presenter-current-area"));
    // Without tracking, Qt sends moves only while a button is held, and the pointer's position
    // could not be followed by hovering.
    m_currentArea->setMouseTracking(true);
    m_currentArea->installEventFilter(this);
    m_current = new engine::SlideStage(run.document(), run.renderer(), run.pictures(), m_state.stageFrame(),
                                       run.clock(), m_currentArea);
    m_current->setObjectName(QStringLiteral("presenter-current"));
    m_current->setPreparesAhead(true);
    // The same surface colour that paintEvent fills the view with, so the space around a fitted
    // slide blends into the view.
    const uint32_t ground = ox::OxThemePalette::of(this).surface.toArgb();
    m_current->setBackground(ground);
    m_current->setAnimations(run.assembly().steps());
    m_current->setTransitions(&run.assembly().transitions());
    m_current->setErrorBuilder(onSlideError);
    // Lets the mouse through to the area beneath, where eventFilter turns presses and moves into
    // clicks and pointer positions.
    m_current->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_end = new PresentationEndScreen(m_currentArea);
    auto* currentLayout = new QGridLayout(m_currentArea);
    currentLayout->setContentsMargins(0, 0, 0, 0);
    currentLayout->addWidget(m_current, 0, 0);
    // Shares the stage's grid cell so that it covers the slide when shown; setState shows it only
    // at the end of the show.
    currentLayout->addWidget(m_end, 0, 0);
    left->addWidget(m_currentArea, 1);
    // The stretch of 3 here against 2 for the right column is repeated as two fifths in
    // resizeEvent; change both together.
    main->addLayout(left, 3);

    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    right->addWidget(presenterText(this, ux::UxTextStyles::caption(this), texts->presenterNextSlide()));
    // Must be set before the first resizeEvent, which divides the column's width by it.
    m_ratio = ratio;
    m_nextArea = new PreviewAspectBox(this);
    // Starts on an empty frame; setState at the end of the constructor fills it through
    // updateNext. Unlike the current stage it is given no transitions.
    m_next = new engine::SlideStage(run.document(), run.renderer(), run.pictures(), engine::StageFrame{}, run.clock(),
                                    m_nextArea);
    m_next->setObjectName(QStringLiteral("presenter-next"));
    m_next->setBackground(ground);
    m_next->setAnimations(run.assembly().steps());
    m_next->setErrorBuilder(onSlideError);
    m_next->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_nextEnd = presenterText(m_nextArea, ux::UxTextStyles::body(this), texts->endOfSlideshow());
    {
        ox::KitText::Props props = m_nextEnd->props();
        props.alignment = Qt::AlignCenter;
        m_nextEnd->setProps(props);
    }
    right->addWidget(m_nextArea);
    right->addSpacing(8); // 12 with the column's spacing

    m_notesHeader = new QWidget(this);
    auto* header = new QHBoxLayout(m_notesHeader);
    header->setContentsMargins(0, 0, 0, 0);
    ox::KitText* notesTitle = presenterText(m_notesHeader, ux::UxTextStyles::strong(this), texts->notes());
    notesTitle->setAccessibleName(texts->notes());
    header->addWidget(notesTitle, 1);
    // Both size buttons start without a handler; updateNotes installs one, or leaves it empty at
    // the end of the range.
    m_smaller = presenterButton(m_notesHeader, "notes-smaller", ox::OxIcons::zoomOut, texts->presenterSmallerNotes(), {});
    m_larger = presenterButton(m_notesHeader, "notes-larger", ox::OxIcons::zoomIn, texts->presenterLargerNotes(), {});
    header->addWidget(m_smaller);
    header->addWidget(m_larger);
    right->addWidget(m_notesHeader);

    m_notesBox = new PresenterNotesBox(this);
    auto* boxLayout = new QVBoxLayout(m_notesBox);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(m_notesBox);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // Has no parent at first; setWidget below hands it to the scroll area, which then owns it.
    auto* holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(12, 12, 12, 12);
    m_notes = presenterText(holder, ux::UxTextStyles::body(this), QString(), 0);
    m_notes->setObjectName(QStringLiteral("presenter-notes"));
    m_notes->setAccessibleName(texts->notes());
    holderLayout->addWidget(m_notes);
    holderLayout->addStretch(1);
    scroll->setWidget(holder);
    holder->setAutoFillBackground(false); // the scroll area turns it on
    ux::UxScrollbar::attach(scroll);
    boxLayout->addWidget(scroll);
    right->addWidget(m_notesBox, 1);
    main->addLayout(right, 2);
    column->addLayout(main, 1);
    column->addSpacing(12);

    m_controls = new PresentationControlsBar(run, true, this);
    column->addWidget(m_controls, 0, Qt::AlignHCenter);

    // The callback captures this view, so its id is kept for the destructor to remove it. The
    // direct call that follows handles the status the surface already has.
    m_statusListener = run.surface().status().addListener([this] { followSurface(); });
    followSurface();
    // Comes last because it touches nearly every child built above, and after followSurface so
    // that a media stage made there gets the frame too.
    setState(m_state);
    updateNotes();
}

PresenterView::~PresenterView()
{
    // Removed first, so that no status change during the teardown can call followSurface on a
    // half-destroyed view.
    m_run.surface().status().removeListener(m_statusListener);
    // Both stages listen to the run's clock, which outlives this view.
    if (m_media)
        delete m_media; // the current stage goes with it
    else
        delete m_current;
    // Deleting a child by hand takes it off its parent's list, so Qt's later cleanup does not
    // delete it again.
    delete m_next;
}

void PresenterView::followSurface()
{
    // While the audience window shows the slides it plays their media; on one
    // screen, or after falling back to it, this stage does.
    const engine::DualStatus status = m_run.surface().status().value();
    // Wraps the stage at most once: when m_media exists, later status changes return here.
    // Preparing counts like dual, so nothing is wrapped until the status is neither.
    if (m_media || status == engine::DualStatus::dual || status == engine::DualStatus::preparing)
        return;
    // May give null, in which case the plain stage stays in place and the next status change tries
    // again.
    m_media = PresentationMedia::wrapStage(m_run, m_state.stageFrame(), m_current, m_currentArea, true);
    if (!m_media)
        return;
    // The cast holds because the constructor gives this area a QGridLayout. The media stage takes
    // the same cell, with the current stage now inside it.
    static_cast<QGridLayout*>(m_currentArea->layout())->addWidget(m_media, 0, 0);
    m_media->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_media->show();
    // A newly added widget stacks above its older siblings, so the end screen has to be lifted
    // back over the media stage.
    m_end->raise();
}

// Brings the whole view in line with a new state. The copy is stored first because updateNext and
// updateNotes read m_state, not the argument.
void PresenterView::setState(const engine::PresentationState& state)
{
    m_state = state;
    const auto texts = appTextsOf(this);
    const int count = state.slideCount();
    // The index counts from zero, so index 4 of 20 slides shows as 5 of 20. An empty show reads 0
    // of 0 instead of 1 of 0.
    const QString counter = texts->slideOfTotal(count == 0 ? 0 : state.index + 1, count);
    presenterWords(m_counter, counter);
    m_counter->setAccessibleName(counter);
    m_current->setFrame(state.stageFrame());
    if (m_media)
        m_media->setFrame(state.stageFrame());
    m_end->setVisible(state.atEnd);
    using engine::PresentationIntent;
    // The same intent both pauses and resumes, so the handler does not depend on the state; only
    // the icon and the tooltip change.
    setPresenterButton(m_pause, state.timer.running() ? ox::OxIcons::playerPause : ox::OxIcons::playerPlay,
              state.timerHeld ? texts->presenterResumeTimer() : texts->presenterPauseTimer(),
              [this] { m_run.session().handle(PresentationIntent::pauseTimer); });
    m_timer->refresh();
    m_controls->setState(state);
    updateNext();
    updateNotes();
}

// Only the notes depend on these values here, so nothing else is redrawn. This is also how a size
// asked for by the buttons takes effect.
void PresenterView::setValues(const PresentationSettingsValues& values)
{
    m_values = values;
    updateNotes();
}

// There is nothing next on the end screen, in an empty show, or when nextStageFrame finds no
// frame. The preview then gets an empty frame and the end-of-show words appear over it.
void PresenterView::updateNext()
{
    std::optional<engine::StageFrame> next;
    if (!m_state.atEnd && m_state.slideCount() > 0)
        next = engine::nextStageFrame(m_state, m_run.assembly().steps(), m_run.document());
    m_next->setFrame(next.value_or(engine::StageFrame{}));
    m_nextEnd->setVisible(!next);
    m_nextEnd->raise();
}

void PresenterView::updateNotes()
{
    const bool shown = m_state.notesVisible;
    m_notesHeader->setVisible(shown);
    m_notesBox->setVisible(shown);
    // While hidden the text is left as it was; the setState that makes the notes visible again
    // runs through here and renews it.
    if (!shown)
        return;
    const NotesTextSize size = m_values.notesSize;
    // At the smallest size the handler is empty, so a press does nothing. Otherwise the press
    // reads m_values at that moment and only asks for the new size; two presses before setValues
    // answers ask for the same size twice.
    setPresenterButton(m_smaller, ox::OxIcons::zoomOut, appTextsOf(this)->presenterSmallerNotes(),
              size == NotesTextSize::small ? std::function<void()>{} : [this] {
                  if (m_onNotesSize)
                      m_onNotesSize(notesSizeStep(m_values.notesSize, -1));
              });
    setPresenterButton(m_larger, ox::OxIcons::zoomIn, appTextsOf(this)->presenterLargerNotes(),
              size == NotesTextSize::huge ? std::function<void()>{} : [this] {
                  if (m_onNotesSize)
                      m_onNotesSize(notesSizeStep(m_values.notesSize, 1));
              });
    const std::optional<QString> slide = m_state.currentSlideId();
    const QString words = slide ? slideNotesText(m_run.document(), *slide) : QString();
    const ox::OxThemePalette palette = ox::OxThemePalette::of(this);
    ox::KitText::Props props = m_notes->props();
    // Empty notes show muted placeholder words, so the presenter can tell a slide without notes
    // from a fault in the view. Both text and colour are set each time, or the muted colour would
    // stay on for the next slide.
    props.text = words.isEmpty() ? appTextsOf(this)->presenterNoNotes() : words;
    props.color = words.isEmpty() ? palette.textMuted : palette.foreground;
    props.font.setPixelSize(int(std::lround(notesFontSize(size))));
    props.lineHeight = 1.35; // notes are read at a glance, from a distance
    props.maxLines = 0;
    m_notes->setProps(props);
}

void PresenterView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), ox::OxThemePalette::of(this).surface.toQColor());
}

void PresenterView::resizeEvent(QResizeEvent* event)
{
    // The right column's two parts of five, after the margins and the gap.
    const double column = std::max(0, width() - 2 * 16 - 16) * 2.0 / 5.0;
    // Only the height is fixed; the width comes from the layout. At 1296 wide, 1296 - 48 = 1248,
    // two fifths are 499.2, and at 16:9 the height is 280.8, rounded to 281. In a very narrow view
    // the column is held at zero instead of going negative.
    m_nextArea->setFixedHeight(int(std::lround(column / m_ratio)));
    QWidget::resizeEvent(event);
}

// Where the slide itself lies, without the bars beside it, in the area's coordinates, which are
// also those of the mouse events. mapTo is needed because the stage may sit inside the media stage
// rather than directly in the area.
QRectF PresenterView::currentStageRect() const
{
    const QSizeF slide = slideSizeEmu(m_run.document());
    return engine::fitSlideRect(QSizeF(m_current->size()), slide.width(), slide.height())
        .translated(m_current->mapTo(m_currentArea, QPoint()));
}

bool PresenterView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_currentArea)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Only the left button moves the show on, but a press of any button is consumed here and
        // goes no further to the area.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m_run.session().click();
        return true;
    case QEvent::MouseMove: {
        if (!m_onPointer)
            break;
        const QRectF rect = currentStageRect();
        // A stage without size, as before the first layout, would make the divisions below divide
        // by zero; it is reported as no position.
        if (rect.isEmpty()) {
            m_onPointer(std::nullopt);
            break;
        }
        const QPointF at = static_cast<QMouseEvent*>(event)->position();
        // Fractions of the slide stay valid whatever size it is drawn at elsewhere. With the slide
        // at left 100 and 800 wide, x = 500 gives 0.5.
        m_onPointer(QPointF((at.x() - rect.left()) / rect.width(), (at.y() - rect.top()) / rect.height()));
        break;
    }
    case QEvent::Leave:
        // Reports no position once the mouse leaves, so the receiver does not keep the last one.
        if (m_onPointer)
            m_onPointer(std::nullopt);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace pellavo::desktop
