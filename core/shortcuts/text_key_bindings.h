// The in-place text editor's keyboard map for one platform.
//
// The formatting and clipboard keys come from the shortcut table, so the text editor
// reacts to the keys the menus show; only line break, list level and leaving the
// text are fixed here (and on Apple platforms the last three come from the system's
// text input commands instead). Keys are plain: a combination, or a character typed
// with the primary modifier, so that ">" works whichever key types it.
#pragma once

#include "core/shortcuts/shortcut_table.h"
#include "model/text/text_enums.h"

#include <QString>
#include <qnamespace.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace pellavo::core {

// The 17 text commands that take their keys from the table, each paired with the
// shortcut action of its name.
enum class TextEditKey : uint8_t {
    bold, italic, underline, growFont, shrinkFont, alignLeft, alignCenter, alignRight, justify,
    link, pasteWithoutFormatting, undo, redo, cut, copy, paste, selectAll,
};
inline constexpr int kTextEditKeyCount = 17;

[[nodiscard]] ShortcutAction shortcutActionOf(TextEditKey key);

// A key combination, or a character (non-empty) typed with the flags of `combo`
// (only its primary modifier; key 0).
struct TextKeyTrigger {
    ShortcutCombo combo;
    QString character;

    [[nodiscard]] static TextKeyTrigger of(const ShortcutCombo& combo) { return {combo, {}}; }
    [[nodiscard]] static TextKeyTrigger typed(const QString& character, bool apple);

    bool operator==(const TextKeyTrigger&) const = default;
    [[nodiscard]] size_t hash() const;
};

struct TextKeyTriggerHash {
    size_t operator()(const TextKeyTrigger& trigger) const { return trigger.hash(); }
};

// What a key asks of the text editor: one of its intents (line break, list level,
// leave, formatting, link, plain paste) or one of the text field's own commands,
// which the keyboard causes.
enum class TextKeyCommand : uint8_t {
    lineBreak,       // TextLineBreakIntent
    changeLevel,     // TextLevelIntent(step)
    exitText,        // TextExitIntent
    toggleBold,      // TextFormatIntent(ToggleRun bold)
    toggleItalic,    // TextFormatIntent(ToggleRun italic)
    toggleUnderline, // TextFormatIntent(ToggleRun underline)
    stepFontSize,    // TextFormatIntent(StepFontSize step)
    alignParagraphs, // TextFormatIntent(FormatParagraphs with the alignment)
    link,            // TextLinkIntent
    pastePlain,      // TextPastePlainIntent
    undo, redo, cut, copy, paste, selectAll,
};

struct TextKeyIntent {
    TextKeyCommand command{};
    int step = 0; // changeLevel and stepFontSize: +1 or -1
    model::ParagraphAlign alignment = model::ParagraphAlign::left; // alignParagraphs

    bool operator==(const TextKeyIntent&) const = default;
};

// What the key of a text command asks (the intent its keys raise).
[[nodiscard]] TextKeyIntent textKeyIntentOf(TextEditKey key);

using TextKeyMap = std::unordered_map<TextKeyTrigger, TextKeyIntent, TextKeyTriggerHash>;

class TextKeyBindings {
public:
    TextKeyBindings() = delete;

    // The platform's map, built on first request and kept (the same object every
    // time). Interface thread only.
    [[nodiscard]] static const TextKeyMap& forPlatform(ox::OxTargetPlatform platform);

    // What a key press asks of the text: the entry of its combination, else, with the
    // platform's primary modifier alone (Shift as the layout needs it), the entry of
    // the character it typed. Apple platforms read Command as `meta`.
    [[nodiscard]] static std::optional<TextKeyIntent> intentFor(const TextKeyMap& map, ox::OxTargetPlatform platform,
                                                                const ShortcutCombo& pressed, const QString& typed);
};

// A pressed Qt key as the table writes it: a character key as its lower-case code
// point, Backtab as Shift+Tab.
[[nodiscard]] ShortcutCombo shortcutComboOf(int qtKey, Qt::KeyboardModifiers modifiers);

} // namespace pellavo::core
