/*
 * Every change follows one path: a public method copies the current state, alters the copy, and
 * hands it to publish, which swaps it in and tells the listeners if anything differs. A command
 * that needs the time reads the clock once and passes that instant along, so all times within one
 * change agree. How far a step has played is not stored but follows from now minus stepStartedAt,
 * so moving that instant back makes the step look finished. Changes that can affect whether the
 * timer counts pass through syncTimer before they are published.
 */
#include "engine/stage/presentation_controller.h"

#include "engine/stage/media_click_steps.h"
#include "engine/stage/stage_clock.h"
#include "engine/stage/stage_guard.h"
#include "model/document/document_root.h"
#include "model/document/slide.h"

#include <algorithm>
#include <cmath>

namespace pellavo::engine {

using std::chrono::microseconds;

namespace {

// Upper limit stepCount puts on whatever count a slide reports.
constexpr int kMaxSteps = 100000;
constexpr int kMaxTypedDigits = 5;

} // namespace

// m_state is built from the member m_presentation, since the parameter has been moved from by
// then; this relies on m_presentation being declared before m_state.
PresentationController::PresentationController(model::Presentation presentation, StageClock& clock,
                                               MediaClickSteps& steps, PresentationStart start,
                                               TransitionPicker picker)
    : m_presentation(std::move(presentation)), m_clock(clock), m_steps(steps), m_picker(std::move(picker)),
      m_state(initialState(m_presentation, clock.now(), start))
{
}

// Hidden slides stay in slideIds, so positions and slide numbers count them; hiddenIds only marks
// the ones to skip. A start slide that is itself hidden is therefore found and shown.
PresentationState PresentationController::initialState(const model::Presentation& presentation, microseconds now,
                                                       const PresentationStart& start)
{
    QStringList ids;
    if (const auto root = presentation.find<model::DocumentRoot>(model::Presentation::rootId()))
        ids = root->slideIds();
    QSet<QString> hidden;
    for (const QString& id : ids)
        if (const auto slide = presentation.find<model::Slide>(id); slide && slide->hidden())
            hidden.insert(id);
    PresentationState s;
    s.slideIds = std::make_shared<const QStringList>(std::move(ids));
    s.hiddenIds = std::make_shared<const QSet<QString>>(std::move(hidden));
    // An unknown start id gives -1, as does no id, and both fall back to the first visible slide.
    int at = start.slideId ? int(s.slideIds->indexOf(*start.slideId)) : -1;
    if (at < 0)
        at = s.firstVisible();
    // With no visible slide the show opens at its end. The index is then 0 even for an empty list,
    // so atEnd must be checked before the index is used to read a slide.
    s.atEnd = at < 0;
    s.index = s.atEnd ? 0 : at;
    s.stepStartedAt = now;
    s.timer = s.atEnd ? PresenterTimer::zero() : PresenterTimer{microseconds(0), now};
    return s;
}

int PresentationController::stepCount(const QString& slideId) const
{
    // An error counts as no further steps: the slide keeps its step 0 and the next advance leaves
    // it.
    return stageGuard([&] { return std::clamp(m_steps.stepCount(m_presentation, slideId), 0, kMaxSteps); }, 0);
}

microseconds PresentationController::stepDuration(const QString& slideId, int step) const
{
    // Negative durations become zero, so that now minus a duration never lies in the future.
    return stageGuard([&] { return std::max(m_steps.stepDuration(m_presentation, slideId, step), microseconds(0)); },
                      microseconds(0));
}

StageTransitionSpec PresentationController::pickTransition(const QString& fromSlideId, const QString& toSlideId) const
{
    if (!m_picker)
        return StageTransitionSpec::none();
    return stageGuard([&] { return m_picker(m_presentation, fromSlideId, toSlideId); }, StageTransitionSpec::none());
}

void PresentationController::apply(PresentationCommand command)
{
    if (m_state.ended)
        return;
    const microseconds now = m_clock.now();
    PresentationState s = m_state;
    s.rejectedNumber.reset();
    // Only confirm uses the typed digits; any other command drops them, so they cannot combine
    // with digits typed later.
    if (command != PresentationCommand::confirm)
        s.typed.clear();
    switch (command) {
    case PresentationCommand::next:
        s = advance(std::move(s), now);
        break;
    case PresentationCommand::previous:
        s = goBack(std::move(s), now);
        break;
    case PresentationCommand::confirm:
        s = confirm(std::move(s), now);
        break;
    // The target is read before the state moves into goTo: the order in which a
    // call's arguments are made is the compiler's choice.
    case PresentationCommand::first: {
        // The target is -1 when every slide is hidden, and goTo then leaves the position as it
        // was.
        const int target = s.firstVisible();
        s = goTo(std::move(s), target, now);
        break;
    }
    case PresentationCommand::last: {
        const int target = s.lastVisible();
        s = goTo(std::move(s), target, now);
        break;
    }
    case PresentationCommand::black:
        // Pressing black on a white curtain switches straight to black; only a second black lifts
        // it.
        s.curtain = s.curtain == StageCurtain::black ? StageCurtain::none : StageCurtain::black;
        break;
    case PresentationCommand::white:
        s.curtain = s.curtain == StageCurtain::white ? StageCurtain::none : StageCurtain::white;
        break;
    case PresentationCommand::grid:
        s.overlay = s.overlay == PresentationOverlay::grid ? PresentationOverlay::none : PresentationOverlay::grid;
        // At the end no slide is current, so the last one is marked. An empty show gives -1, which
        // goTo turns down.
        s.gridIndex = s.atEnd ? s.slideCount() - 1 : s.index;
        break;
    case PresentationCommand::notes:
        s.notesVisible = !s.notesVisible;
        break;
    case PresentationCommand::laser:
        s.laser = !s.laser;
        break;
    case PresentationCommand::pauseTimer:
        // Only the flag changes here; syncTimer below stops or restarts the count.
        s.timerHeld = !s.timerHeld;
        break;
    case PresentationCommand::resetTimer:
        // The zeroed timer starts counting again from now in syncTimer, unless something holds it.
        s.timer = PresenterTimer::zero();
        break;
    case PresentationCommand::help:
        s.overlay = s.overlay == PresentationOverlay::help ? PresentationOverlay::none : PresentationOverlay::help;
        break;
    case PresentationCommand::end:
        s.overlay = PresentationOverlay::none;
        s.ended = true;
        break;
    }
    publish(syncTimer(std::move(s), now));
}

// One press does the first thing that applies: finish a running transition, lift the curtain, end
// the show from its end screen, complete the step's animations, take the next step, or change
// slide. Closing the help does not use up the press.
PresentationState PresentationController::advance(PresentationState s, microseconds now) const
{
    if (s.overlay == PresentationOverlay::help)
        s.overlay = PresentationOverlay::none;
    if (s.transition && s.transition->runningAt(now)) {
        s.transition.reset(); // a press during a transition finishes it
        return s;
    }
    if (s.curtain != StageCurtain::none) {
        s.curtain = StageCurtain::none;
        return s;
    }
    if (s.atEnd) {
        s.ended = true;
        return s;
    }
    const QString current = s.slideIds->at(s.index);
    const microseconds d = stepDuration(current, s.step);
    if (now - s.stepStartedAt < d) {
        // With a duration of 800 ms and a press after 300 ms, the start moves back to 800 ms ago.
        // The elapsed time then equals the duration, so the next press passes the strict
        // comparison and moves on.
        s.stepStartedAt = now - d; // the step's animations jump to their end
        return s;
    }
    // Steps run from 0 up to and including the count: a count of 2 gives steps 0, 1 and 2 before
    // the slide changes.
    if (s.step < stepCount(current)) {
        ++s.step;
        s.stepStartedAt = now;
        s.transition.reset();
        return s;
    }
    const int j = s.nextVisibleAfter(s.index);
    if (j < 0) {
        s.atEnd = true;
        s.transition.reset();
        return s;
    }
    const StageTransitionSpec spec = pickTransition(current, s.slideIds->at(j));
    if (spec.isInstant())
        s.transition.reset();
    else
        s.transition = StageTransitionRun{current, s.step, s.stepStartedAt, spec, now};
    s.index = j;
    s.step = 0;
    s.stepStartedAt = now;
    return s;
}

// Unlike advance, a running transition does not use up the press: unless a curtain is lifted
// first, the step back happens at once and drops the transition.
PresentationState PresentationController::goBack(PresentationState s, microseconds now) const
{
    if (s.overlay == PresentationOverlay::help)
        s.overlay = PresentationOverlay::none;
    if (s.curtain != StageCurtain::none) {
        s.curtain = StageCurtain::none;
        return s;
    }
    if (s.atEnd) {
        const int j = s.lastVisible();
        return j < 0 ? s : enterAtEnd(std::move(s), j, now);
    }
    if (s.step > 0) {
        --s.step;
        s.stepStartedAt = now - stepDuration(s.slideIds->at(s.index), s.step); // shown complete
        s.transition.reset();
        return s;
    }
    const int j = s.previousVisibleBefore(s.index);
    if (j < 0) {
        s.transition.reset();
        return s;
    }
    return enterAtEnd(std::move(s), j, now);
}

PresentationState PresentationController::enterAtEnd(PresentationState s, int position, microseconds now) const
{
    const QString id = s.slideIds->at(position);
    const int n = stepCount(id);
    s.index = position;
    s.step = n;
    s.stepStartedAt = now - stepDuration(id, n);
    s.atEnd = false;
    s.transition.reset(); // going back never plays a transition
    return s;
}

// Typed digits take precedence over the grid's selection; with neither, confirm acts as next.
PresentationState PresentationController::confirm(PresentationState s, microseconds now) const
{
    if (!s.typed.isEmpty()) {
        const int n = s.typed.toInt(); // at most five digits: always fits
        s.typed.clear();
        // A rejected number leaves the overlay and the position alone and is kept in the state
        // until the next command or digit.
        if (n < 1 || n > s.slideCount()) {
            s.rejectedNumber = n;
            return s;
        }
        s.overlay = PresentationOverlay::none;
        return goTo(std::move(s), n - 1, now); // numbers count hidden slides too
    }
    if (s.overlay != PresentationOverlay::grid)
        return advance(std::move(s), now);
    s.overlay = PresentationOverlay::none;
    const int target = s.gridIndex;
    return goTo(std::move(s), target, now);
}

// Takes a zero-based position that may be a hidden slide. Out of range, the position stays as it
// is, and only an empty show is put at its end. The overlay and the timer are left to the callers.
PresentationState PresentationController::goTo(PresentationState s, int position, microseconds now)
{
    if (position < 0 || position >= s.slideCount()) {
        if (s.slideCount() == 0)
            s.atEnd = true;
        return s;
    }
    s.index = position;
    s.step = 0;
    s.stepStartedAt = now;
    s.atEnd = false;
    s.curtain = StageCurtain::none;
    s.transition.reset(); // a jump never plays a transition
    return s;
}

PresentationState PresentationController::syncTimer(PresentationState s, microseconds now)
{
    // The timer counts only while a slide shows, uncovered, and is not paused.
    const bool hold = s.timerHeld || s.curtain != StageCurtain::none || s.atEnd || s.ended;
    // Holding folds the elapsed time into the accumulated part, and resuming starts a new stretch
    // from now: 40 s counted, then 10 s under a curtain, resumes at 40 s. A timer already in the
    // right condition is untouched, so repeated calls do not shift it.
    if (hold && s.timer.running())
        s.timer = PresenterTimer{s.timer.elapsed(now), std::nullopt};
    else if (!hold && !s.timer.running())
        s.timer = PresenterTimer{s.timer.accumulated, now};
    return s;
}

void PresentationController::typeDigit(int digit)
{
    if (m_state.ended || digit < 0 || digit > 9)
        return;
    QString typed = m_state.typed;
    if (typed.size() < kMaxTypedDigits)
        typed += QChar(u'0' + digit);
    // Clearing a lone zero at once means the digits never start with one, while 10 is still
    // accepted.
    if (typed == QStringLiteral("0"))
        typed.clear();
    PresentationState s = m_state;
    s.typed = typed;
    s.rejectedNumber.reset();
    publish(std::move(s));
}

void PresentationController::setPointer(QPointF point)
{
    if (m_state.ended || !std::isfinite(point.x()) || !std::isfinite(point.y()))
        return;
    // An unmoved pointer returns before the state is copied. The coordinates are compared exactly,
    // whereas QPointF's own == tolerates small differences.
    if (m_state.pointer && m_state.pointer->x() == point.x() && m_state.pointer->y() == point.y())
        return;
    PresentationState s = m_state;
    s.pointer = point;
    publish(std::move(s));
}

void PresentationController::clearPointer()
{
    if (m_state.ended || !m_state.pointer)
        return;
    PresentationState s = m_state;
    s.pointer.reset();
    publish(std::move(s));
}

void PresentationController::goToNumber(int number)
{
    if (m_state.ended)
        return;
    PresentationState s = m_state;
    s.typed.clear();
    if (number < 1 || number > s.slideCount()) {
        // Nothing that syncTimer looks at has changed on this path, so the state is published
        // without it.
        s.rejectedNumber = number;
        publish(std::move(s));
        return;
    }
    const microseconds now = m_clock.now();
    s.rejectedNumber.reset();
    s.overlay = PresentationOverlay::none;
    publish(syncTimer(goTo(std::move(s), number - 1, now), now));
}

void PresentationController::setGridIndex(int index)
{
    // An empty show must return here, because std::clamp is undefined when its upper bound, -1,
    // lies below its lower bound.
    if (m_state.ended || m_state.slideCount() == 0)
        return;
    PresentationState s = m_state;
    s.gridIndex = std::clamp(index, 0, s.slideCount() - 1);
    publish(std::move(s));
}

void PresentationController::publish(PresentationState state)
{
    if (state == m_state)
        return;
    // The new state is in place before the listeners are told, so they read it through state().
    m_state = std::move(state);
    notifyListeners();
}

} // namespace pellavo::engine
