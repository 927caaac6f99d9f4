// Every keyboard shortcut of the program is one UxActivator: a key combination for
// Apple platforms and one for the others, or a character typed with the primary
// modifier (Command on Apple platforms, Control elsewhere). Menus, shortcut scopes,
// tooltips and the shortcuts help all take this one type.
//
// Key ids are logical, not Qt's: a character key is the code point of its
// lower-case character ('a', '=', 0xE9 for "é"), so that a combination made from a
// character and one read from a key event compare alike; other keys keep their
// Qt::Key value (all at or above 0x01000000), and the keypad's + and − have ids of
// their own. Values only; nothing here touches a widget.
#pragma once

#include "ox_kit/theme/ox_theme.h"

#include <QString>

#include <cstddef>
#include <optional>

class QKeyEvent;
class QWidget;

namespace pellavo::ux {

// Logical key ids beyond Qt's: the keypad's add and subtract.
inline constexpr int kUxKeyNumpadAdd = 0x02000001;
inline constexpr int kUxKeyNumpadSubtract = 0x02000002;

// The logical key id of a key event (see above).
[[nodiscard]] int uxLogicalKeyOf(const QKeyEvent& event);

// A key combination: the trigger key and four modifier flags; `meta` is Command on
// Apple platforms and the Windows key elsewhere. Lock keys play no part and key
// repeats trigger it.
struct UxKeyCombo {
    int key = 0;
    bool control = false;
    bool shift = false;
    bool alt = false;
    bool meta = false;

    bool operator==(const UxKeyCombo&) const = default;
    [[nodiscard]] size_t hash() const;

    // A key press or repeat of this key with exactly these modifiers.
    [[nodiscard]] bool accepts(const QKeyEvent& event) const;
};

class UxActivator {
public:
    // One combination for Apple platforms and one for the others.
    UxActivator(UxKeyCombo mac, UxKeyCombo other) : m_mac(mac), m_other(other) {}
    // The same combination everywhere.
    explicit UxActivator(UxKeyCombo both) : m_mac(both), m_other(both) {}

    // The character typed with Command on Apple platforms, Control elsewhere.
    [[nodiscard]] static UxActivator character(const QString& character);
    // The character typed alone, without the primary modifier ("?" in the show).
    [[nodiscard]] static UxActivator plainCharacter(const QString& character);
    // The combination that types `character` on a US keyboard, with the given flags.
    [[nodiscard]] static UxKeyCombo comboForCharacter(const QString& character, bool control, bool meta);

    [[nodiscard]] const std::optional<QString>& character() const { return m_character; }
    [[nodiscard]] const UxKeyCombo& mac() const { return m_mac; }
    [[nodiscard]] const UxKeyCombo& other() const { return m_other; }
    // `mac` for macOS and iOS, `other` for every other platform.
    [[nodiscard]] const UxKeyCombo& resolve(ox::OxTargetPlatform platform) const;

    // Whether a key event triggers the activator on the platform.
    [[nodiscard]] bool accepts(const QKeyEvent& event, ox::OxTargetPlatform platform) const;

    bool operator==(const UxActivator&) const = default;
    [[nodiscard]] size_t hash() const;

private:
    UxActivator() = default;
    std::optional<QString> m_character;
    UxKeyCombo m_mac;
    UxKeyCombo m_other;
};

// Matches by the character a key produces, not the physical key, so that Ctrl+=
// or Ctrl+? work on layouts that put those characters elsewhere.
struct UxCharacterActivator {
    QString character;
    bool meta = false;
    bool control = false;
    // When false, Alt must be up. True on Apple platforms and for native menus,
    // where Option may be needed to type the character.
    bool allowAlt = false;
    UxKeyCombo fallback;

    // The matcher of a character activator on the platform.
    [[nodiscard]] static UxCharacterActivator of(const UxActivator& activator, ox::OxTargetPlatform platform,
                                                 bool nativeMenu = false);

    [[nodiscard]] bool accepts(const QKeyEvent& event) const;

    bool operator==(const UxCharacterActivator&) const = default;
    // The character, meta, control, allowAlt and the fallback's key and Shift flag.
    [[nodiscard]] size_t hash() const;
};

// Which shortcuts a focused text field needs for itself (arrows, Backspace,
// Ctrl+C and the like), so that menus and shortcut scopes leave them alone.
class UxTextFocus {
public:
    // True when the widget is an editable text (QLineEdit, QPlainTextEdit, QTextEdit
    // or editable QComboBox not read-only, or a kit control marked editable) or lies
    // inside one.
    [[nodiscard]] static bool hasTextFocus(const QWidget* focused);
    // Whether that text is one line long (a QLineEdit, an editable QComboBox, or a kit
    // control marked so).
    [[nodiscard]] static bool isSingleLine(const QWidget* focused);
    // Kit text controls mark themselves: editable, and one line or several.
    static void markEditable(QWidget* control, bool editable, bool singleLine);

    [[nodiscard]] static bool conflicts(const UxActivator& activator, ox::OxTargetPlatform platform);
};

} // namespace pellavo::ux
