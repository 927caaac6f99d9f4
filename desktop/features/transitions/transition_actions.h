// The commands behind the transition panel: every control becomes one undoable
// edit of the transitions of the tab's target slides, named "editTransition" with
// the number of slides it changed.
//
// What is stored is the normalised transition, and nothing at all where it would
// only say "no transition, advance on click" (so a slide never carries an empty
// transition that a file would have to write). An edit that leaves every target as
// it was stores nothing and adds no undo step. Interface thread only; keeps no
// state beyond the slide panel it works through.
#pragma once

#include "model/transition/deck_transition.h"

#include <QString>

#include <functional>
#include <optional>

namespace pellavo::desktop {

class SlidePanelController;

class TransitionActions {
public:
    using Update = std::function<model::DeckTransition(const model::DeckTransition&)>;

    explicit TransitionActions(SlidePanelController& controller) : m_controller(controller) {}

    [[nodiscard]] SlidePanelController& controller() const { return m_controller; }

    // What a slide without a transition shows: "none", 750 ms, advance on click.
    [[nodiscard]] static model::DeckTransition defaultTransition();
    // Normalised; none for a plain "none" that advances on click without a timer
    // or kept file content.
    [[nodiscard]] static std::optional<model::DeckTransition> toStored(const model::DeckTransition& transition);

    // The current slide's own transition; none without a current slide or when the
    // slide has none.
    [[nodiscard]] std::optional<model::DeckTransition> current() const;

    // Each true when a change was applied. An unknown kind is "none".
    bool setType(const QString& type);
    bool setDirection(const std::optional<QString>& direction);
    bool setDurationMs(int durationMs);
    bool setAdvanceOnClick(bool advance);
    bool setAdvanceAfterMs(std::optional<int> advanceMs);
    // The update applied to each target slide's transition (the default where it has
    // none), in one step.
    bool edit(const Update& update);
    // Copies the current slide's stored transition to every slide; the number of
    // slides changed.
    int applyToAll();

private:
    SlidePanelController& m_controller;
};

} // namespace pellavo::desktop
