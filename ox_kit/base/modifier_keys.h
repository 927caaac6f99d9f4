// The platform's modifier keys, in one place for every reader of a held key:
// the shortcut dispatcher, the shortcut labels, the editor's gestures, the
// show's keys, context clicks and the developer key command.
//
// Keys go by what the keyboard calls them. Qt on macOS reports Command as its
// Control flag and Control as its Meta flag; `of` and `qtFlags` undo and redo
// that, so nothing else needs to know. Which key gives commands depends on the
// target platform: Command on Apple platforms, Control everywhere else.
#pragma once

#include "ox_kit/theme/ox_theme.h"

#include <QString>
#include <QStringList>
#include <qnamespace.h>

class QWidget;

namespace pellavo::ox {

struct OxModifierKeys {
    bool control = false;
    bool shift = false;
    bool alt = false;  // Option on Apple keyboards
    bool meta = false; // Command on Apple keyboards, the Windows (Super) key elsewhere

    bool operator==(const OxModifierKeys&) const = default;

    // The keys Qt's flags report held (left and right alike).
    [[nodiscard]] static OxModifierKeys of(Qt::KeyboardModifiers flags);
    // The flags Qt reports for these keys.
    [[nodiscard]] Qt::KeyboardModifiers qtFlags() const;
    // The platform's command key: Command on Apple platforms, Control elsewhere.
    [[nodiscard]] bool primary(OxTargetPlatform platform) const;
    // The other one: Control on Apple platforms, the Windows key elsewhere.
    [[nodiscard]] bool secondary(OxTargetPlatform platform) const;
    [[nodiscard]] bool any() const { return control || shift || alt || meta; }

    // How the platform writes the keys held, in its order (Control, Alt or
    // Option, Shift, Command or Windows): the glyphs ⌃⌥⇧⌘ on Apple platforms,
    // else the words Ctrl, Alt, Shift and Win, the first three as the
    // platform's texts of `qtLocale` (a QtTexts file locale, empty for English)
    // have them ("Strg" and "Umschalt" in German).
    [[nodiscard]] QStringList labels(OxTargetPlatform platform, const QString& qtLocale = {}) const;
};

// The QtTexts file locale of the widget's localizations, empty when it has none.
[[nodiscard]] QString qtTextsLocaleOf(const QWidget* context, bool listen = true);

} // namespace pellavo::ox
