// Holds the current PresentationState of a running show and replaces it whole for
// every command (the reducer), telling its listeners after each change. Setting a
// state equal to the current one tells nobody. Step counts, step durations and the
// transition picker are guarded, so no command ever fails on a well-formed state.
// Interface thread only.
#pragma once

#include "engine/editor/notifier.h"
#include "engine/stage/presentation_state.h"
#include "engine/stage/stage_transitions.h"
#include "model/document/presentation.h"

#include <QString>

#include <functional>
#include <optional>

namespace pellavo::engine {

class MediaClickSteps;
class StageClock;

// Where a show begins; no slide: the first visible one.
struct PresentationStart {
    std::optional<QString> slideId{};
};

// (document, outgoing slide id, incoming slide id) -> the transition to play.
using TransitionPicker =
    std::function<StageTransitionSpec(const model::Presentation&, const QString&, const QString&)>;

class PresentationController : public ChangeListeners {
public:
    // clock and steps must outlive the controller; picker none: cut every change.
    PresentationController(model::Presentation presentation, StageClock& clock, MediaClickSteps& steps,
                           PresentationStart start = {}, TransitionPicker picker = {});
    PresentationController(const PresentationController&) = delete;
    PresentationController& operator=(const PresentationController&) = delete;

    [[nodiscard]] const PresentationState& state() const { return m_state; }
    [[nodiscard]] const model::Presentation& presentation() const { return m_presentation; }
    [[nodiscard]] StageClock& clock() const { return m_clock; }
    [[nodiscard]] MediaClickSteps& steps() const { return m_steps; }

    // The reducer; nothing once ended.
    void apply(PresentationCommand command);
    // A digit of a slide number to jump to; a leading zero and a sixth digit are
    // dropped.
    void typeDigit(int digit);
    // The laser position in slide fractions. A point with a coordinate that is not
    // finite is ignored: it would never equal itself and repaint for ever.
    void setPointer(QPointF point);
    // The pointer left the slide: no laser dot until it comes back.
    void clearPointer();
    // A 1-based number chosen in the grid.
    void goToNumber(int number);
    void setGridIndex(int index);

    // Guarded helpers of the reducer: 0, zero, a cut on any error.
    [[nodiscard]] int stepCount(const QString& slideId) const;
    [[nodiscard]] std::chrono::microseconds stepDuration(const QString& slideId, int step) const;
    [[nodiscard]] StageTransitionSpec pickTransition(const QString& fromSlideId, const QString& toSlideId) const;

    // The first state of a show at now.
    [[nodiscard]] static PresentationState initialState(const model::Presentation& presentation,
                                                        std::chrono::microseconds now,
                                                        const PresentationStart& start);

private:
    void publish(PresentationState state);
    [[nodiscard]] PresentationState advance(PresentationState s, std::chrono::microseconds now) const;
    [[nodiscard]] PresentationState goBack(PresentationState s, std::chrono::microseconds now) const;
    [[nodiscard]] PresentationState confirm(PresentationState s, std::chrono::microseconds now) const;
    [[nodiscard]] PresentationState enterAtEnd(PresentationState s, int position, std::chrono::microseconds now) const;
    [[nodiscard]] static PresentationState goTo(PresentationState s, int position, std::chrono::microseconds now);
    [[nodiscard]] static PresentationState syncTimer(PresentationState s, std::chrono::microseconds now);

    model::Presentation m_presentation;
    StageClock& m_clock;
    MediaClickSteps& m_steps;
    TransitionPicker m_picker;
    PresentationState m_state;
};

} // namespace pellavo::engine
