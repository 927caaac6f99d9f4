/*
 * Shows a running show in one window or across two displays and keeps both ways behind the same
 * calls. The two-display surface starts by choosing a placement, subscribes to the port, asks for
 * a launch, opens the audience window and waits for its ready event. From then on each update goes
 * out as a numbered message. Failures on that path meet in one function, which undoes the second
 * window and reopens the show through the base class. Flags for what is open, placed, subscribed
 * or closed decide what has to be undone, and are cleared before the matching call so that a call
 * coming back in finds nothing left to do.
 */
#include "engine/stage/presentation_surface.h"

#include "engine/stage/audience_state.h"
#include "engine/stage/stage_clock.h"
#include "engine/stage/stage_guard.h"
#include "model/base/invariant.h"

#include <QTimer>

#include <map>

namespace pellavo::engine {

namespace {

// The map owns each pending timer under its id. Ids start at 1, which leaves 0 free to mean "no
// timer" in the surface below.
class QtShowTimers final : public ShowTimers {
public:
    int start(std::chrono::milliseconds after, std::function<void()> callback) override
    {
        const int id = m_next++;
        auto timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        // The entry leaves the map before the callback runs, so a callback that cancels its own id
        // finds nothing to erase. Deleting the timer at once would also destroy this lambda, and
        // the callback it holds, while it is still running.
        QObject::connect(timer.get(), &QTimer::timeout, [this, id, callback = std::move(callback)] {
            if (auto it = m_timers.find(id); it != m_timers.end()) {
                it->second.release()->deleteLater(); // not deleted inside its own signal
                m_timers.erase(it);
            }
            callback();
        });
        timer->start(int(after.count()));
        m_timers.emplace(id, std::move(timer));
        return id;
    }
    // Erasing the entry deletes the QTimer, so it can no longer fire. An id that has fired or was
    // never given out erases nothing.
    void cancel(int id) override { m_timers.erase(id); }

private:
    std::map<int, std::unique_ptr<QTimer>> m_timers;
    int m_next = 1;
};

} // namespace

QString statusName(DualStatus status)
{
    switch (status) {
    case DualStatus::single: return QStringLiteral("single");
    case DualStatus::preparing: return QStringLiteral("preparing");
    case DualStatus::dual: return QStringLiteral("dual");
    case DualStatus::fellBack: return QStringLiteral("fellBack");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new status lacks its name.
    return QStringLiteral("single");
}

QString lossName(DualLoss loss)
{
    switch (loss) {
    case DualLoss::timeout: return QStringLiteral("timeout");
    case DualLoss::audienceClosed: return QStringLiteral("audienceClosed");
    case DualLoss::audienceFailed: return QStringLiteral("audienceFailed");
    case DualLoss::displayGone: return QStringLiteral("displayGone");
    case DualLoss::copyFailed: return QStringLiteral("copyFailed");
    case DualLoss::openFailed: return QStringLiteral("openFailed");
    }
    return QStringLiteral("timeout");
}

QString toString(DualStatus status)
{
    return QStringLiteral("DualStatus.") + statusName(status);
}

QString toString(DualLoss loss)
{
    return QStringLiteral("DualLoss.") + lossName(loss);
}

QString toString(PresentationArrangement arrangement)
{
    return arrangement == PresentationArrangement::audience ? QStringLiteral("PresentationArrangement.audience")
                                                            : QStringLiteral("PresentationArrangement.presenter");
}

ShowTimers& ShowTimers::qt()
{
    // Built on the first call and shared by the surfaces that were given no timers of their own,
    // so ids do not repeat between them.
    static QtShowTimers timers;
    return timers;
}

void SingleWindowSurface::open(const std::optional<PresentationDisplay>& presenter)
{
    m_arrangement.set(presenter ? PresentationArrangement::presenter : PresentationArrangement::audience);
    m_opened = true;
    // A failed query counts as not full screen, so entering is still tried. When the window is
    // full screen already, the flag is left alone and close() will not take it out.
    if (!stageGuard([&] { return m_window.isFullScreen(); }, false))
        m_enteredFullScreen = stageGuard([&] { return m_window.enterFullScreen(); }, false);
}

void SingleWindowSurface::close()
{
    if (!m_opened)
        return;
    m_opened = false;
    if (m_enteredFullScreen) {
        m_enteredFullScreen = false; // a window full screen before the show stays so
        stageGuard([&] { m_window.exitFullScreen(); });
    }
}

void SingleWindowSurface::swap()
{
    // Changes only what the main window shows; no window moves.
    m_arrangement.set(m_arrangement.value() == PresentationArrangement::audience ? PresentationArrangement::presenter
                                                                                 : PresentationArrangement::audience);
}

void SingleWindowSurface::update(const PresentationState& state)
{
    m_published.set(state);
}

std::vector<PresentationDisplay> SingleWindowSurface::displays()
{
    return {stageGuard([&] { return m_window.currentDisplay(); }, PresentationDisplay::fallback())};
}

void SingleWindowSurface::dispose()
{
    m_arrangement.dispose();
    m_published.dispose();
}

DualWindowSurface::DualWindowSurface(PresentationWindowsPort& port, AudienceLaunchFactory launch, StageClock& clock,
                                     AudienceDisplayPreference preference, DisplaySetup setup,
                                     PresentationWindowPort& window, ShowTimers* timers)
    : SingleWindowSurface(window), m_port(port), m_launchFactory(std::move(launch)), m_clock(clock),
      m_preference(std::move(preference)), m_timers(timers ? *timers : ShowTimers::qt()), m_setup(std::move(setup))
{
}

// Stops whatever could still call back into this object: a late launch answer, the ready timer,
// the clock and the port. Windows and the launch's copy are released by close() or by a loss, not
// here.
DualWindowSurface::~DualWindowSurface()
{
    *m_alive = false;
    cancelReadyTimer();
    stopListening();
}

void DualWindowSurface::open(const std::optional<PresentationDisplay>& presenter)
{
    try {
        m_setup = m_port.displays();
    } catch (...) {
        // keep the set-up already held
    }
    const std::optional<DualPlacement> placement = choosePlacement(m_setup, m_preference);
    // Without a usable placement the show runs in one window, and nothing is subscribed or
    // launched.
    if (!placement || m_closed) {
        moveTo(DualStatus::single);
        SingleWindowSurface::open(presenter);
        return;
    }
    m_placement = placement;
    // The status must be preparing before the launch is asked for, because both the launch answer
    // and the ready event are dropped in any other status.
    moveTo(DualStatus::preparing);
    showPresenter();
    stageGuard([&] {
        m_port.subscribe([this](const DisplaySetup& setup) { displaysChanged(setup); },
                         [this](const AudienceEvent& event) { this->event(event); });
    });
    m_subscribed = true;
    if (dynamic_cast<ManualStageClock*>(&m_clock))
        m_clockListener = m_clock.addListener([this] { clockMoved(); });
    // Comes last because the factory may answer before it returns, and that answer can already
    // open the audience window.
    launch(*placement);
}

void DualWindowSurface::launch(DualPlacement placement)
{
    // Remembers whether the main window was really moved, so that only a moved window is restored
    // later.
    m_presenterPlaced = stageGuard([&] { return m_port.placePresenter(placement.presenter); }, false);
    std::weak_ptr<bool> alive = m_alive;
    auto answer = [this, alive, placement](std::optional<AudienceLaunch> launch) {
        // The weak pointer is tested before this is touched. An answer that outlives the surface
        // still has its copy cleaned up, since nobody else would own it.
        if (alive.expired() || !*alive.lock()) {
            if (launch && launch->cleanUp)
                stageGuard([&] { launch->cleanUp(); });
            return;
        }
        launched(std::move(launch), placement);
    };
    try {
        m_launchFactory(answer);
    } catch (...) {
        // A launch factory that fails (no window, no memory) answers no launch, as a refused one does.
        answer(std::nullopt);
    }
}

void DualWindowSurface::launched(std::optional<AudienceLaunch> launch, const DualPlacement& placement)
{
    // The show may have closed or fallen back while the launch was being prepared; the launch is
    // then cleaned up without being kept.
    if (m_closed || m_status.value() != DualStatus::preparing) {
        if (launch && launch->cleanUp)
            stageGuard([&] { launch->cleanUp(); });
        return;
    }
    if (!launch) {
        lose(DualLoss::copyFailed);
        return;
    }
    m_launch = std::move(launch);
    // A swap or a display change during preparation updates m_placement, so it takes precedence
    // over the placement the launch was asked for with.
    const PresentationDisplay audience = m_placement ? m_placement->audience : placement.audience;
    const bool opened = stageGuard([&] { return m_port.openAudience(audience, m_launch->arguments); }, false);
    // Checked again because a loss or a close can come in during the port call. m_audienceOpen was
    // still false then, so the clean-up skipped this window and it has to be closed here.
    if (m_closed || m_status.value() != DualStatus::preparing) {
        if (opened)
            stageGuard([&] { m_port.closeAudience(); }); // opened after the show let it go
        return;
    }
    if (!opened) {
        lose(DualLoss::openFailed);
        return;
    }
    m_audienceOpen = true;
    // The 20 s run from the opening of the window, so time spent preparing the launch does not
    // count.
    m_readyTimer = m_timers.start(kReadyTimeout, [this] {
        // The timer is spent, so its id is forgotten before lose() would try to cancel it.
        m_readyTimer = 0;
        if (!m_ready && m_status.value() == DualStatus::preparing)
            lose(DualLoss::timeout);
    });
}

void DualWindowSurface::event(const AudienceEvent& event)
{
    if (m_closed || m_disposed)
        return;
    switch (event.kind) {
    case AudienceEvent::Kind::ready:
        if (m_status.value() != DualStatus::preparing)
            return;
        // Both sides must hold the same number of slides, as positions would otherwise not match:
        // a launch with 10 slides and a ready event with 9 ends in a fall back.
        if (m_launch && m_launch->slides != event.slides) {
            lose(DualLoss::audienceFailed);
            return;
        }
        cancelReadyTimer();
        m_ready = true;
        moveTo(DualStatus::dual);
        // Updates made during preparation were only kept. After five of them the audience gets one
        // message, with the latest state.
        if (m_last)
            send(*m_last);
        return;
    case AudienceEvent::Kind::failed:
        lose(DualLoss::audienceFailed);
        return;
    case AudienceEvent::Kind::closed:
        // Cleared first so that lose() does not ask the port to close a window that is already
        // gone. A closed event that follows our own closing finds the flag false and is ignored.
        if (m_audienceOpen) {
            m_audienceOpen = false;
            lose(DualLoss::audienceClosed);
        }
        return;
    default:
        if (m_eventsListener)
            m_eventsListener(event);
        return;
    }
}

void DualWindowSurface::displaysChanged(const DisplaySetup& setup)
{
    // Stored before the checks, so displays() answers the new set-up even when no second window is
    // in use.
    m_setup = setup;
    const DualStatus status = m_status.value();
    if (m_closed || !m_placement || (status != DualStatus::dual && status != DualStatus::preparing))
        return;
    const DualPlacement old = *m_placement;
    const std::optional<DualPlacement> kept = keepPlacement(old, setup);
    if (!kept) {
        lose(DualLoss::displayGone);
        return;
    }
    m_placement = kept;
    // Only a window whose display differs is moved. An audience window not yet open needs no move,
    // because launched() reads the new placement.
    if (!(kept->audience == old.audience) && m_audienceOpen)
        stageGuard([&] { return m_port.moveAudience(kept->audience); }, false);
    if (!(kept->presenter == old.presenter))
        stageGuard([&] { return m_port.placePresenter(kept->presenter); }, false);
}

void DualWindowSurface::swap()
{
    const DualStatus status = m_status.value();
    if (!m_placement || (status != DualStatus::dual && status != DualStatus::preparing)) {
        SingleWindowSurface::swap();
        return;
    }
    // The main window keeps the presenter view; it is the windows that change displays. Before the
    // audience window opens, only the placement changes for it.
    m_placement = m_placement->swapped();
    if (m_audienceOpen)
        stageGuard([&] { return m_port.moveAudience(m_placement->audience); }, false);
    // Not a stageGuard with a false fallback: an exception would then clear the flag, and a window
    // placed earlier would never be restored.
    try {
        m_presenterPlaced = m_port.placePresenter(m_placement->presenter);
    } catch (...) {
        // no answer: the flag stays
    }
}

void DualWindowSurface::update(const PresentationState& state)
{
    SingleWindowSurface::update(state);
    m_last = state;
    if (m_ready)
        send(state);
}

void DualWindowSurface::clockMoved()
{
    // The audience's manual clock follows each manual step.
    if (m_ready && m_last)
        send(*m_last);
}

StageClockSync DualWindowSurface::clockSync() const
{
    return StageClockSync::of(m_clock);
}

void DualWindowSurface::send(const PresentationState& state)
{
    // Counted before sending, so the first message is number 1 and a failed one uses up its
    // number: if 3 is lost, the next is 4.
    ++m_sent;
    const nlohmann::ordered_json message = state.wireState(clockSync(), m_sent);
    stageGuard([&] { return m_port.sendToAudience(message); }, false); // a lost message costs nothing lasting
}

// Ends the two-display show for one reason and carries on in one window. Setting the status before
// the clean-up makes a second loss raised by closing the window return at the check, so the first
// reason stays. The reason is stored before the status changes, so whoever reacts to the status
// can read it.
void DualWindowSurface::lose(DualLoss loss)
{
    const DualStatus status = m_status.value();
    if (m_closed || status == DualStatus::single || status == DualStatus::fellBack)
        return; // the first loss wins
    m_loss = loss;
    moveTo(DualStatus::fellBack);
    m_placement.reset();
    m_ready = false;
    cancelReadyTimer();
    closeAudienceWindow();
    restorePresenterWindow();
    // The show may have been closed during the steps above, and must not go full screen again.
    if (!m_closed)
        SingleWindowSurface::open(std::nullopt);
}

void DualWindowSurface::moveTo(DualStatus next)
{
    const DualStatus now = m_status.value();
    bool forward = false;
    switch (next) {
    case DualStatus::single:
    // Single to single is allowed, because open() without a placement sets the starting status
    // again. Dual to preparing, or anything after a fall back, fails the assertion.
    case DualStatus::preparing: forward = now == DualStatus::single; break;
    case DualStatus::dual: forward = now == DualStatus::preparing; break;
    case DualStatus::fellBack: forward = now == DualStatus::preparing || now == DualStatus::dual; break;
    }
    PELLAVO_ASSERT(forward, "the show's screens move from single to preparing to dual, and fall back once");
    m_status.set(next);
}

void DualWindowSurface::closeAudienceWindow()
{
    if (m_audienceOpen) {
        m_audienceOpen = false;
        stageGuard([&] { m_port.closeAudience(); });
    }
    // The copy is cleaned up only after the window opened with its arguments was asked to close.
    // Moving the launch out first means its cleanUp runs once, even if this function is entered
    // again.
    if (m_launch) {
        const AudienceLaunch launch = std::move(*m_launch);
        m_launch.reset();
        if (launch.cleanUp)
            stageGuard([&] { launch.cleanUp(); });
    }
}

void DualWindowSurface::restorePresenterWindow()
{
    if (m_presenterPlaced) {
        m_presenterPlaced = false;
        stageGuard([&] { m_port.restorePresenter(); });
    }
}

void DualWindowSurface::cancelReadyTimer()
{
    if (m_readyTimer != 0)
        m_timers.cancel(m_readyTimer);
    m_readyTimer = 0;
}

// Called from close(), dispose() and the destructor; the cleared id and flag turn repeated calls
// into no-ops.
void DualWindowSurface::stopListening()
{
    if (m_clockListener != 0)
        m_clock.removeListener(m_clockListener);
    m_clockListener = 0;
    if (m_subscribed)
        stageGuard([&] { m_port.subscribe({}, {}); });
    m_subscribed = false;
}

void DualWindowSurface::close()
{
    if (m_closed)
        return;
    // Set before anything is undone, so events, losses and launch answers arriving meanwhile
    // return early.
    m_closed = true;
    cancelReadyTimer();
    m_ready = false;
    stopListening();
    closeAudienceWindow();
    restorePresenterWindow();
    // Has an effect only if the show ran in one window from the start or fell back to it. A show
    // still on two displays never opened the base surface, so this returns at once.
    SingleWindowSurface::close();
}

std::vector<PresentationDisplay> DualWindowSurface::displays()
{
    // An empty set-up falls back to the main window's own display, so callers get at least one
    // entry.
    if (m_setup.displays.empty())
        return SingleWindowSurface::displays();
    return m_setup.displays;
}

// Ends notifications and callbacks but closes no window, which is the work of close().
void DualWindowSurface::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    cancelReadyTimer();
    stopListening();
    m_eventsListener = nullptr;
    m_status.dispose();
    SingleWindowSurface::dispose();
}

} // namespace pellavo::engine
