// What held modifiers mean for a gesture, and the live source of those meanings.
//
// Tools never look at keys: they read GestureIntents. Shift keeps proportions, Alt
// works from the centre, duplicates and takes what a marquee touches, the primary
// key suspends snapping, and Shift or primary add to the selection. Panels can latch
// intents a touch user cannot hold on a keyboard (the arrange panel's proportion
// lock); IntentSource merges the two and tells its listeners only when the result
// changes.
#pragma once

#include "engine/editor/notifier.h"
#include "engine/input/input_profile.h"

#include <QString>

namespace pellavo::engine {

struct GestureIntents {
    bool keepProportions = false;
    bool fromCenter = false;
    bool duplicate = false;
    bool noSnap = false;
    bool addToSelection = false;
    bool touching = false;

    [[nodiscard]] static GestureIntents fromModifiers(InputModifiers modifiers);
    // Flag by flag or.
    [[nodiscard]] static GestureIntents merge(const GestureIntents& a, const GestureIntents& b);

    bool operator==(const GestureIntents&) const = default;
    // "GestureIntents(manterProporção, semEncaixe)".
    [[nodiscard]] QString toString() const;
};

// Owned by the editor controller. Listeners hear of a change of the effective
// intents (those of the held modifiers merged with the latched ones), never of a
// change that leaves them as they were.
class IntentSource : public ChangeListeners {
public:
    [[nodiscard]] InputModifiers modifiers() const { return m_modifiers; }
    [[nodiscard]] GestureIntents latched() const { return m_latched; }

    void setModifiers(InputModifiers modifiers);
    void latch(GestureIntents intents);

    // The intents of modifiers merged with the latched intents.
    [[nodiscard]] GestureIntents intents(InputModifiers modifiers) const;
    // intents() of the held modifiers.
    [[nodiscard]] GestureIntents current() const { return intents(m_modifiers); }

private:
    InputModifiers m_modifiers;
    GestureIntents m_latched;
};

} // namespace pellavo::engine
