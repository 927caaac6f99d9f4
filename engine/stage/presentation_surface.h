// Where a show is shown. SingleWindowSurface puts the main window full screen with
// the slides (audience arrangement) or the presenter view. DualWindowSurface adds a
// borderless audience window on a second display, run by a second process of our
// own, which it feeds one complete numbered state message per change; whenever that
// window cannot be used (no ready within 20 s, another slide count, a failure, a
// closed window, a lost display, no copy, no window) it falls back to the one-window
// show for good. Every port call is guarded: a failure is a false or absent answer.
//
// The platform side is behind two ports, faked in tests: the presentation-windows
// port (displays, the audience window, the relay) and the main window's port (full
// screen). Interface thread only.
#pragma once

#include "engine/editor/notifier.h"
#include "engine/stage/presentation_displays.h"
#include "engine/stage/presentation_state.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::engine {

class StageClock;
struct StageClockSync;

// Order fixed.
enum class PresentationArrangement { audience, presenter };
enum class DualStatus { single, preparing, dual, fellBack };
enum class DualLoss { timeout, audienceClosed, audienceFailed, displayGone, copyFailed, openFailed };

// "DualStatus.dual", "DualLoss.timeout", "PresentationArrangement.presenter"
[[nodiscard]] QString toString(DualStatus status);
[[nodiscard]] QString toString(DualLoss loss);
[[nodiscard]] QString toString(PresentationArrangement arrangement);
// "dual", "timeout"
[[nodiscard]] QString statusName(DualStatus status);
[[nodiscard]] QString lossName(DualLoss loss);

// What the audience process tells the presenter.
struct AudienceEvent {
    enum class Kind { ready, failed, closed, report, key, pointer, click };
    Kind kind = Kind::report;
    nlohmann::ordered_json data = nlohmann::ordered_json::object(); // the message as sent
    int slides = 0;                                                 // ready: the slides it loaded
};

// The main window's side.
class PresentationWindowPort {
public:
    virtual ~PresentationWindowPort() = default;
    [[nodiscard]] virtual bool isFullScreen() = 0;
    // True when it entered.
    virtual bool enterFullScreen() = 0;
    virtual void exitFullScreen() = 0;
    [[nodiscard]] virtual PresentationDisplay currentDisplay() = 0;
};

// The platform side of a two-display show; any call may throw.
class PresentationWindowsPort {
public:
    using DisplaysListener = std::function<void(const DisplaySetup&)>;
    using EventListener = std::function<void(const AudienceEvent&)>;

    virtual ~PresentationWindowsPort() = default;
    [[nodiscard]] virtual DisplaySetup displays() = 0;
    virtual bool placePresenter(const PresentationDisplay& display) = 0;
    virtual bool openAudience(const PresentationDisplay& display, const nlohmann::ordered_json& arguments) = 0;
    virtual bool moveAudience(const PresentationDisplay& display) = 0;
    virtual void closeAudience() = 0;
    virtual void restorePresenter() = 0;
    virtual bool sendToAudience(const nlohmann::ordered_json& message) = 0;
    // One subscriber at a time; an empty pair unsubscribes.
    virtual void subscribe(DisplaysListener displays, EventListener events) = 0;
};

// One-shot timers, so the ready timeout can be driven by hand in tests.
class ShowTimers {
public:
    virtual ~ShowTimers() = default;
    // Answers an id for cancel.
    virtual int start(std::chrono::milliseconds after, std::function<void()> callback) = 0;
    virtual void cancel(int id) = 0;
    // QTimer on the event loop.
    [[nodiscard]] static ShowTimers& qt();
};

// The audience's copy of the document, prepared for one show.
struct AudienceLaunch {
    nlohmann::ordered_json arguments = nlohmann::ordered_json::object();
    int slides = 0;
    std::function<void()> cleanUp{};
};
// Prepares a launch and answers it (none: no copy), now or later.
using AudienceLaunchFactory = std::function<void(std::function<void(std::optional<AudienceLaunch>)>)>;

class SingleWindowSurface {
public:
    // window must outlive the surface.
    explicit SingleWindowSurface(PresentationWindowPort& window) : m_window(window) {}
    virtual ~SingleWindowSurface() = default;
    SingleWindowSurface(const SingleWindowSurface&) = delete;
    SingleWindowSurface& operator=(const SingleWindowSurface&) = delete;

    // Full screen in the presenter arrangement when a presenter display is given.
    virtual void open(const std::optional<PresentationDisplay>& presenter);
    // Leaves full screen only when this surface entered it.
    virtual void close();
    virtual void swap();
    void showPresenter() { m_arrangement.set(PresentationArrangement::presenter); }
    virtual void update(const PresentationState& state);
    [[nodiscard]] virtual std::vector<PresentationDisplay> displays();
    virtual void dispose();

    [[nodiscard]] Notifier<PresentationArrangement>& arrangement() { return m_arrangement; }
    [[nodiscard]] Notifier<std::optional<PresentationState>>& published() { return m_published; }
    [[nodiscard]] bool isOpen() const { return m_opened; }
    [[nodiscard]] bool enteredFullScreen() const { return m_enteredFullScreen; }

protected:
    PresentationWindowPort& m_window;

private:
    Notifier<PresentationArrangement> m_arrangement{PresentationArrangement::audience};
    Notifier<std::optional<PresentationState>> m_published{std::nullopt};
    bool m_enteredFullScreen = false;
    bool m_opened = false;
};

class DualWindowSurface final : public SingleWindowSurface {
public:
    static constexpr std::chrono::seconds kReadyTimeout{20};

    // Every reference must outlive the surface; timers null: QTimer.
    DualWindowSurface(PresentationWindowsPort& port, AudienceLaunchFactory launch, StageClock& clock,
                      AudienceDisplayPreference preference, DisplaySetup setup, PresentationWindowPort& window,
                      ShowTimers* timers = nullptr);
    ~DualWindowSurface() override;

    void open(const std::optional<PresentationDisplay>& presenter) override;
    void close() override;
    void swap() override;
    // Keeps the state; sends it while the audience is ready.
    void update(const PresentationState& state) override;
    // The presenter's stage clock now, as the audience follows it.
    [[nodiscard]] StageClockSync clockSync() const;
    [[nodiscard]] std::vector<PresentationDisplay> displays() override;
    void dispose() override;

    // The audience's reports, keys, pointer moves and clicks.
    using EventsListener = std::function<void(const AudienceEvent&)>;
    void setEventsListener(EventsListener listener) { m_eventsListener = std::move(listener); }

    [[nodiscard]] Notifier<DualStatus>& status() { return m_status; }
    [[nodiscard]] const std::optional<DualLoss>& loss() const { return m_loss; }
    [[nodiscard]] const std::optional<DualPlacement>& placement() const { return m_placement; }
    [[nodiscard]] const DisplaySetup& setup() const { return m_setup; }
    [[nodiscard]] int64_t messagesSent() const { return m_sent; }
    [[nodiscard]] bool audienceOpen() const { return m_audienceOpen; }
    [[nodiscard]] bool isReady() const { return m_ready; }

private:
    void launch(DualPlacement placement);
    void launched(std::optional<AudienceLaunch> launch, const DualPlacement& placement);
    void event(const AudienceEvent& event);
    void displaysChanged(const DisplaySetup& setup);
    void clockMoved();
    void send(const PresentationState& state);
    void lose(DualLoss loss);
    // The one way the status moves: single or preparing from the start, dual once the
    // audience is ready, fallen back once from either.
    void moveTo(DualStatus next);
    void closeAudienceWindow();
    void restorePresenterWindow();
    void cancelReadyTimer();
    void stopListening();

    PresentationWindowsPort& m_port;
    AudienceLaunchFactory m_launchFactory;
    StageClock& m_clock;
    AudienceDisplayPreference m_preference;
    ShowTimers& m_timers;
    DisplaySetup m_setup;
    Notifier<DualStatus> m_status{DualStatus::single};
    EventsListener m_eventsListener;
    std::optional<DualPlacement> m_placement;
    std::optional<DualLoss> m_loss;
    std::optional<AudienceLaunch> m_launch;
    int m_readyTimer = 0;
    std::optional<PresentationState> m_last;
    int64_t m_sent = 0;
    int m_clockListener = 0;
    bool m_subscribed = false;
    bool m_audienceOpen = false;
    bool m_ready = false;
    bool m_presenterPlaced = false;
    bool m_closed = false;
    bool m_disposed = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // late launches check it
};

} // namespace pellavo::engine
