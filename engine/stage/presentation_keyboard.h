// The keys of a running show: whatever the application's shortcut table binds to
// the show's actions, turned into intents. Enter under "next" confirms instead (a
// typed number or the grid's choice); keypad digits are digits even unbound; an
// unbound key is looked up by the character it types; a held key repeats only next
// and previous; a release does nothing.
#pragma once

#include "engine/input/editor_keyboard.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace pellavo::engine {

// Order fixed.
enum class PresentationIntent {
    next, previous, confirm, first, last, digit, black, white, grid, notes, swap, laser, pauseTimer, resetTimer,
    help, end
};
// "next", "pauseTimer"
[[nodiscard]] QString intentName(PresentationIntent intent);
// "PresentationIntent.next"
[[nodiscard]] QString toString(PresentationIntent intent);

struct PresentationKeyHit {
    PresentationIntent intent = PresentationIntent::next;
    std::optional<int> digit{};

    bool operator==(const PresentationKeyHit&) const = default;
};

// A key event as the show reads it: the Qt key, whether it came from the keypad,
// the text it types and its phase.
struct PresentationKeyEvent {
    int key = 0;
    bool keypad = false;
    QString text;
    EditorKeyPhase phase = EditorKeyPhase::down;
};

class PresentationKeyboard {
public:
    // One shortcut action's keys: combos with the table's key ids (a character key
    // as its lower-case code point) and primary already chosen for the platform.
    struct Binding {
        PresentationIntent intent = PresentationIntent::next;
        std::vector<EditorKeyCombo> combos;
        std::optional<QString> character{};
    };

    PresentationKeyboard() = default;
    // A later binding of the same combination replaces an earlier one.
    [[nodiscard]] static PresentationKeyboard fromBindings(const std::vector<Binding>& bindings);

    [[nodiscard]] std::optional<PresentationKeyHit> hit(const PresentationKeyEvent& event, bool alt, bool primary,
                                                        bool shift) const;
    // The keys 0 to 9, of the main keyboard or the keypad.
    [[nodiscard]] static std::optional<int> digitOf(int key);

    [[nodiscard]] const std::map<EditorKeyCombo, PresentationIntent>& keys() const { return m_keys; }

private:
    std::map<EditorKeyCombo, PresentationIntent> m_keys;
    std::map<QString, PresentationIntent> m_characters;
};

} // namespace pellavo::engine
