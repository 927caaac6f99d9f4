// Two small policies of a running show: the default transition picker (the
// transition stored on the slide being entered) and the driver that moves a show
// on by itself once a slide's advance time has passed, counted from the end of its
// transition, and every click step has been taken and has finished animating.
//
// The driver never polls: it re-reads its due time on every state change, checks it
// when the stage clock notifies (a manual clock in proof runs), and with timers on
// arms one one-shot timer for the due time. A curtain, an overlay or a half-typed
// slide number suspends it; lifting them restarts the count. Interface thread only.
#pragma once

#include "engine/stage/presentation_state.h"
#include "engine/stage/stage_transitions.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace pellavo::model {
struct DeckTransition;
class Presentation;
} // namespace pellavo::model

namespace pellavo::engine {

class MediaClickSteps;
class PresentationController;
class StageClock;

struct SlideTransitions {
    // The incoming slide's transition; the outgoing id is not read.
    [[nodiscard]] static StageTransitionSpec pick(const model::Presentation& presentation, const QString& fromSlideId,
                                                  const QString& toSlideId);
    // A cut for none or type "none"; otherwise the normalised transition.
    [[nodiscard]] static StageTransitionSpec specOf(const model::DeckTransition* transition);
};

class AutoAdvanceDriver {
public:
    // The longest advance time honoured: one day.
    static constexpr int64_t kMaxAdvanceMs = 86'400'000;

    // controller, clock and steps must outlive the driver. timers: also wake by a
    // one-shot timer (a frame clock stops notifying once nothing animates).
    AutoAdvanceDriver(PresentationController& controller, StageClock& clock, MediaClickSteps& steps,
                      std::function<void()> onAdvance, bool timers);
    ~AutoAdvanceDriver();
    AutoAdvanceDriver(const AutoAdvanceDriver&) = delete;
    AutoAdvanceDriver& operator=(const AutoAdvanceDriver&) = delete;

    void start();
    void stop();

    [[nodiscard]] std::optional<std::chrono::microseconds> due() const { return m_due; }
    [[nodiscard]] bool timerArmed() const { return m_timer != nullptr; }

    // When the state should move on, none for never (or on an error).
    [[nodiscard]] static std::optional<std::chrono::microseconds>
    dueAt(MediaClickSteps& steps, const model::Presentation& presentation, std::chrono::microseconds slideStart,
          const PresentationState& state);

private:
    struct Key {
        int index = 0;
        bool atEnd = false;
        bool blocked = false;
        bool operator==(const Key&) const = default;
    };
    [[nodiscard]] static Key keyOf(const PresentationState& state);

    void changed();
    void check();
    void schedule();
    void dropTimer();

    PresentationController& m_controller;
    StageClock& m_clock;
    MediaClickSteps& m_steps;
    std::function<void()> m_onAdvance;
    bool m_timers;
    std::chrono::microseconds m_slideStart{0};
    std::optional<Key> m_lastKey;
    std::optional<std::chrono::microseconds> m_due;
    std::unique_ptr<QTimer> m_timer;
    bool m_started = false;
    uint64_t m_controllerListener = 0;
    int m_clockListener = 0;
};

} // namespace pellavo::engine
