// The editor's keyboard: which key combination asks for which editing intent.
//
// The bindings are a plain map from EditorKeyCombo to EditorIntent; the controller
// builds an EditorKeyboard from its current bindings for each key event and applies
// the decision. Only nudges and rotations repeat while a key is held, and a key
// release never decides anything.
#pragma once

#include <QString>

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

namespace pellavo::engine {

enum class EditorKeyPhase : uint8_t { down, repeat, up };

// Order fixed: the shortcut actions of the same names.
enum class EditorIntent : uint8_t {
    nudgeLeft,
    nudgeRight,
    nudgeUp,
    nudgeDown,
    nudgeLeftLarge,
    nudgeRightLarge,
    nudgeUpLarge,
    nudgeDownLarge,
    rotateLeft,
    rotateRight,
    bringForward,
    sendBackward,
    bringToFront,
    sendToBack,
    nextObject,
    previousObject,
    enterText,
    exitText,
    deleteObjects, // "delete"
    previousSlide,
    nextSlide,
};
inline constexpr int kEditorIntentCount = 21;

[[nodiscard]] QString editorIntentName(EditorIntent intent); // "nudgeLeft", "delete"

// A logical key (a Qt::Key value) with the modifier flags held.
struct EditorKeyCombo {
    int key = 0;
    bool primary = false;
    bool shift = false;
    bool alt = false;

    bool operator==(const EditorKeyCombo&) const = default;
    auto operator<=>(const EditorKeyCombo&) const = default;
    // "EditorKeyCombo(primary+shift+Up)".
    [[nodiscard]] QString toString() const;
};

struct EditorKeyDecision {
    EditorIntent intent = EditorIntent::nudgeLeft;
    double step = 0; // points
    int dx = 0;      // -1, 0 or 1
    int dy = 0;
    double degrees = 0;

    bool operator==(const EditorKeyDecision&) const = default;
};

// Which platform family's activators the bindings follow: the primary flag stands for
// Command on Apple platforms and for Control elsewhere.
enum class KeyFamily : uint8_t { apple, other };
// The family of the platform built for.
[[nodiscard]] KeyFamily keyFamilyOfThisPlatform();

class EditorKeyboard {
public:
    using Bindings = std::map<EditorKeyCombo, EditorIntent>;

    EditorKeyboard() = default;
    explicit EditorKeyboard(Bindings bindings) : m_bindings(std::move(bindings)) {}

    // The editor's keys from the application's shortcut table for a platform family.
    [[nodiscard]] static const Bindings& defaultBindings(KeyFamily family);

    [[nodiscard]] const Bindings& bindings() const { return m_bindings; }
    // None for a release, an unbound combo, or a repeat of anything but a nudge or a
    // rotation.
    [[nodiscard]] std::optional<EditorKeyDecision> decide(const EditorKeyCombo& combo, EditorKeyPhase phase) const;
    // The decision a bound intent makes: the step, direction and rotation it carries.
    [[nodiscard]] static EditorKeyDecision decisionFor(EditorIntent intent);

private:
    Bindings m_bindings;
};

} // namespace pellavo::engine
