// Key presses without a keyboard: named keys turned into key events, with the
// set of keys held down kept here (a held Shift puts Shift on the events that
// follow), so shortcut matching sees the chord a person would press.
#pragma once

#include <QKeyEvent>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace pellavo::desktop {

struct SynthKey {
    int logical = 0;         // the kit's logical key id (a letter's own code)
    int qtKey = 0;
    uint32_t physical = 0;   // USB HID usage, page 7
    std::optional<QString> character;
};

class SynthKeys {
public:
    // Exact, case-sensitive names: modifiers, a few named keys and "a" to "z".
    [[nodiscard]] static const std::map<QString, SynthKey>& named();
    // Throws DevError "tecla desconhecida: " + name.
    [[nodiscard]] static const SynthKey& find(const QString& name);

    // Records the key as held (down) or let go and answers the event; it is not
    // delivered. A key-up carries no character.
    static std::unique_ptr<QKeyEvent> send(const QString& name, bool down,
                                           const std::optional<QString>& character = std::nullopt);
    // The modifiers of the keys held now.
    [[nodiscard]] static Qt::KeyboardModifiers modifiers();
    [[nodiscard]] static const std::multiset<uint32_t>& pressed();

    // Presses `chord` ("shift+a"): the modifiers in order, then the key, whose
    // down event goes to `onKeyDown`; the modifiers are let go in reverse order
    // whatever throws.
    static void pressChord(const QString& chord, const std::function<void(QKeyEvent&)>& onKeyDown);
};

// Offers the event to the widget with the keyboard focus (which passes it to its
// parents as Qt does); false when nothing has the focus or nobody took it.
bool dispatchToFocus(QKeyEvent& event);

} // namespace pellavo::desktop
