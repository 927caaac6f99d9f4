/*
 * Turns a key press into a text-editing intent for one platform. A map is built from a few fixed
 * entries and the keys of the shortcut table, then cached by platform. A pressed Qt key is brought
 * into the table's form by shortcutComboOf; intentFor looks it up as a combination and, failing
 * that, as a typed character held with the primary modifier. Both kinds of trigger live in one
 * hash map, so building and looking up must form them in the same way or a key stops matching.
 */
#include "core/shortcuts/text_key_bindings.h"

#include "model/base/hash.h"
#include "ox_kit/base/modifier_keys.h"

#include <qnamespace.h>

#include <map>
#include <memory>

namespace pellavo::core {

namespace {

using C = TextKeyCommand;

// Indexed by the numeric value of TextEditKey, so the order must follow that enum: entry 3 is
// growFont on both sides. A missing entry would not fail to compile; it would leave the tail
// value-initialised.
constexpr ShortcutAction kActions[kTextEditKeyCount] = {
    ShortcutAction::bold,      ShortcutAction::italic,      ShortcutAction::underline,
    ShortcutAction::growFont,  ShortcutAction::shrinkFont,  ShortcutAction::alignLeft,
    ShortcutAction::alignCenter, ShortcutAction::alignRight, ShortcutAction::justify,
    ShortcutAction::link,      ShortcutAction::pasteWithoutFormatting, ShortcutAction::undo,
    ShortcutAction::redo,      ShortcutAction::cut,         ShortcutAction::copy,
    ShortcutAction::paste,     ShortcutAction::selectAll,
};

TextKeyMap build(ox::OxTargetPlatform platform)
{
    const bool apple = ox::isApplePlatform(platform);
    TextKeyMap map;
    // Assigning through map[] lets a later entry replace an earlier one with the same trigger, so
    // a table key wins over a fixed one.
    const auto put = [&map](const TextKeyTrigger& trigger, TextKeyIntent intent) { map[trigger] = intent; };
    // Shift with Return or with the keypad's Enter, which Qt reports as two different keys.
    put(TextKeyTrigger::of({Qt::Key_Return, false, true}), {C::lineBreak});
    put(TextKeyTrigger::of({Qt::Key_Enter, false, true}), {C::lineBreak});
    if (!apple) {
        // Apple platforms send these through the system's text input commands.
        const auto fixed = [&](ShortcutAction action, TextKeyIntent intent) {
            for (const ShortcutCombo& combo : ShortcutTable::forAction(action).keysFor(platform))
                put(TextKeyTrigger::of(combo), intent);
        };
        fixed(ShortcutAction::listDemote, {C::changeLevel, 1});
        fixed(ShortcutAction::listPromote, {C::changeLevel, -1});
        fixed(ShortcutAction::exitText, {C::exitText});
    }
    for (int i = 0; i < kTextEditKeyCount; ++i) {
        const auto key = TextEditKey(i);
        const ShortcutBinding& binding = ShortcutTable::forAction(shortcutActionOf(key));
        const std::vector<ShortcutCombo>& keys = binding.keysFor(platform);
        // The character replaces the binding's combinations here: one typed entry is made however
        // many keys are listed. The keys still decide whether the action exists on this platform,
        // as an empty list adds nothing.
        if (binding.character && !keys.empty()) {
            put(TextKeyTrigger::typed(*binding.character, apple), textKeyIntentOf(key));
            continue;
        }
        for (const ShortcutCombo& combo : keys)
            put(TextKeyTrigger::of(combo), textKeyIntentOf(key));
    }
    return map;
}

} // namespace

TextKeyIntent textKeyIntentOf(TextEditKey key)
{
    using K = TextEditKey;
    using C = TextKeyCommand;
    using model::ParagraphAlign;
    switch (key) {
    case K::bold:
        return {C::toggleBold};
    case K::italic:
        return {C::toggleItalic};
    case K::underline:
        return {C::toggleUnderline};
    case K::growFont:
        return {C::stepFontSize, 1};
    case K::shrinkFont:
        return {C::stepFontSize, -1};
    case K::alignLeft:
        return {C::alignParagraphs, 0, ParagraphAlign::left};
    case K::alignCenter:
        return {C::alignParagraphs, 0, ParagraphAlign::center};
    case K::alignRight:
        return {C::alignParagraphs, 0, ParagraphAlign::right};
    case K::justify:
        return {C::alignParagraphs, 0, ParagraphAlign::justify};
    case K::link:
        return {C::link};
    case K::pasteWithoutFormatting:
        return {C::pastePlain};
    case K::undo:
        return {C::undo};
    case K::redo:
        return {C::redo};
    case K::cut:
        return {C::cut};
    case K::copy:
        return {C::copy};
    case K::paste:
        return {C::paste};
    case K::selectAll:
        return {C::selectAll};
    }
    // Reached only by a value outside the enum, such as TextEditKey(17).
    return {C::toggleBold};
}

ShortcutAction shortcutActionOf(TextEditKey key)
{
    // There is no range check, so key must be one of the enumerators.
    return kActions[size_t(key)];
}

TextKeyTrigger TextKeyTrigger::typed(const QString& character, bool apple)
{
    // Shift stays unset even for a character that needs it. intentFor builds its second lookup
    // through this same function, so the two agree.
    TextKeyTrigger trigger;
    trigger.character = character;
    trigger.combo.control = !apple;
    trigger.combo.meta = apple;
    return trigger;
}

size_t TextKeyTrigger::hash() const
{
    // Covers the same two fields as the defaulted equality, so equal triggers hash equally.
    return model::hashAll(combo.hash(), character);
}

std::optional<TextKeyIntent> TextKeyBindings::intentFor(const TextKeyMap& map, ox::OxTargetPlatform platform,
                                                      const ShortcutCombo& pressed, const QString& typed)
{
    if (const auto it = map.find(TextKeyTrigger::of(pressed)); it != map.end())
        return it->second;
    const bool apple = ox::isApplePlatform(platform);
    const ox::OxModifierKeys held{pressed.control, pressed.shift, pressed.alt, pressed.meta};
    // Shift is left out of the test on purpose. With Ctrl+Shift held and ">" typed off Apple
    // platforms, the exact lookup includes Shift, while this path asks for Control with ">" and
    // finds an entry made by typed().
    const bool primaryAlone = !held.alt && held.primary(platform) && !held.secondary(platform);
    if (typed.isEmpty() || !primaryAlone)
        return std::nullopt;
    if (const auto it = map.find(TextKeyTrigger::typed(typed, apple)); it != map.end())
        return it->second;
    return std::nullopt;
}

ShortcutCombo shortcutComboOf(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const ox::OxModifierKeys keys = ox::OxModifierKeys::of(modifiers);
    ShortcutCombo combo{qtKey, keys.control, keys.shift, keys.alt, keys.meta};
    // Qt reports Shift+Tab as a key of its own, which would otherwise miss entries written as Tab
    // with Shift.
    if (qtKey == Qt::Key_Backtab) {
        combo.key = Qt::Key_Tab;
        combo.shift = true;
    } else if (qtKey > ' ' && qtKey <= 0xff) {
        // Qt numbers letter keys by their upper-case code, so 0x41 (A) becomes 0x61 (a). Space and
        // the named keys above 0xff, such as Return, pass unchanged.
        combo.key = QChar(qtKey).toLower().unicode();
    }
    return combo;
}

const TextKeyMap& TextKeyBindings::forPlatform(ox::OxTargetPlatform platform)
{
    // The map is held through a pointer and never replaced, so a returned reference stays good
    // when another platform is added.
    static std::map<ox::OxTargetPlatform, std::unique_ptr<const TextKeyMap>> cache;
    auto& slot = cache[platform];
    if (!slot)
        slot = std::make_unique<const TextKeyMap>(build(platform));
    return *slot;
}

} // namespace pellavo::core
