/*
 * Picks the transition for an entered slide and calls onAdvance when the current slide's time is
 * up. A controller change runs changed(), which settles where the count starts, recomputes the due
 * time with dueAt(), re-arms the timer and checks at once. The timer and the stage clock's
 * notifications lead back to check(), which compares the due time with the stage clock, so an
 * early wake-up does not advance the show.
 */
#include "engine/stage/auto_advance.h"

#include "engine/stage/media_click_steps.h"
#include "engine/stage/presentation_controller.h"
#include "engine/stage/stage_clock.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/transition/transition_catalog.h"

#include <QTimer>

#include <algorithm>

namespace pellavo::engine {

using std::chrono::microseconds;
using std::chrono::milliseconds;

StageTransitionSpec SlideTransitions::pick(const model::Presentation& presentation, const QString&,
                                           const QString& toSlideId)
{
    const auto slide = presentation.find<model::Slide>(toSlideId);
    return specOf(slide && slide->transition() ? &*slide->transition() : nullptr);
}

StageTransitionSpec SlideTransitions::specOf(const model::DeckTransition* transition)
{
    if (!transition || transition->type == QStringLiteral("none"))
        return StageTransitionSpec::none();
    const model::DeckTransition t = model::TransitionCatalog::normalized(*transition);
    return StageTransitionSpec{t.type, t.direction, milliseconds(t.durationMs)};
}

AutoAdvanceDriver::AutoAdvanceDriver(PresentationController& controller, StageClock& clock, MediaClickSteps& steps,
                                     std::function<void()> onAdvance, bool timers)
    : m_controller(controller), m_clock(clock), m_steps(steps), m_onAdvance(std::move(onAdvance)), m_timers(timers)
{
}

AutoAdvanceDriver::~AutoAdvanceDriver()
{
    // The listeners and the timer capture this, so they have to go before the members do.
    stop();
}

void AutoAdvanceDriver::start()
{
    if (m_started)
        return;
    m_started = true;
    m_controllerListener = m_controller.addListener([this] { changed(); });
    m_clockListener = m_clock.addListener([this] { check(); });
    // The state may already be due, so onAdvance can run before start() returns.
    changed();
}

void AutoAdvanceDriver::stop()
{
    if (m_started) {
        m_controller.removeListener(m_controllerListener);
        m_clock.removeListener(m_clockListener);
    }
    m_started = false;
    dropTimer();
    m_due.reset();
}

AutoAdvanceDriver::Key AutoAdvanceDriver::keyOf(const PresentationState& state)
{
    // The step is not part of the key, so taking a click recomputes the due time without
    // restarting the slide's count.
    return Key{state.index, state.atEnd,
               state.curtain != StageCurtain::none || state.overlay != PresentationOverlay::none ||
                   !state.typed.isEmpty()};
}

std::optional<microseconds> AutoAdvanceDriver::dueAt(MediaClickSteps& steps, const model::Presentation& presentation,
                                                     microseconds slideStart, const PresentationState& state)
{
    if (state.ended || state.atEnd || state.slideCount() == 0 || keyOf(state).blocked)
        return std::nullopt;
    const std::optional<QString> id = state.currentSlideId();
    const auto slide = id ? presentation.find<model::Slide>(*id) : nullptr;
    if (!slide || !slide->transition() || !slide->transition()->advanceAfterMs)
        return std::nullopt;
    microseconds animation{0};
    try {
        if (state.step < steps.stepCount(presentation, *id))
            return std::nullopt; // clicks are still to be taken
        animation = std::max(steps.stepDuration(presentation, *id, state.step), microseconds(0));
    } catch (...) {
        // Timings that do not resolve: no automatic advance, the show waits for a click.
        return std::nullopt;
    }
    const microseconds advance =
        milliseconds(std::clamp<int64_t>(*slide->transition()->advanceAfterMs, 0, kMaxAdvanceMs));
    // Both waits must be over. With the slide counted from 1 s, an advance of 3 s and a last step
    // started at 3.5 s that animates for 2 s, the result is 5.5 s, not 4 s.
    return std::max(slideStart + advance, state.stepStartedAt + animation);
}

void AutoAdvanceDriver::changed()
{
    const PresentationState& s = m_controller.state();
    const Key key = keyOf(s);
    if (!m_lastKey || !(key == *m_lastKey)) {
        // A new slide at step 0 that started at 10 s with a 0.5 s transition counts from 10.5 s.
        // Other key changes, such as a lifted curtain or a slide entered at a later step, count
        // from now.
        if (s.step == 0 && (!m_lastKey || m_lastKey->index != s.index))
            // Just entered: count from the end of the transition into it.
            m_slideStart = s.stepStartedAt + (s.transition ? s.transition->spec.duration : microseconds(0));
        else
            m_slideStart = m_clock.now();
        m_lastKey = key;
    }
    m_due = dueAt(m_steps, m_controller.presentation(), m_slideStart, s);
    schedule();
    check();
}

void AutoAdvanceDriver::check()
{
    if (!m_started || !m_due || m_clock.now() < *m_due)
        return;
    // Cleared before the callback, because onAdvance may change the state and re-enter changed(),
    // which sets the next due time. Until then a further check does nothing.
    m_due.reset();
    dropTimer();
    m_onAdvance();
}

void AutoAdvanceDriver::schedule()
{
    dropTimer();
    if (!m_timers || !m_due)
        return;
    const microseconds wait = std::max(*m_due - m_clock.now(), microseconds(0));
    m_timer = std::make_unique<QTimer>();
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] {
        // Deleting the timer inside its own signal is not safe: let it go later.
        m_timer.release()->deleteLater();
        check();
        if (m_due && !m_timer)
            schedule(); // the stage clock may lag behind the timer
    });
    // Rounded up so that the timer does not aim short of the due time: 1,500 microseconds becomes
    // 2 ms, where rounding down would give 1 ms.
    m_timer->start(int((wait.count() + 999) / 1000));
}

void AutoAdvanceDriver::dropTimer()
{
    m_timer.reset();
}

} // namespace pellavo::engine
