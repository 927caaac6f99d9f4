/*
 * Builds the key set of a running show by joining the shortcut table to the stage engine's
 * intents. For each pair of action and intent it looks up the binding, converts the platform's
 * combinations to the engine's form and passes the finished list to the engine's keyboard.
 */
#include "core/shortcuts/presentation_keys.h"

#include "core/shortcuts/shortcut_table.h"
#include "ox_kit/base/modifier_keys.h"

#include <iterator>

namespace pellavo::core {

namespace {

using engine::PresentationIntent;

struct Pair {
    ShortcutAction action;
    PresentationIntent intent;
};

// One action may bring several keys: the typed-slide action holds the ten digits, so its single
// row gives the digit intent ten combinations.
constexpr Pair kPairs[] = {
    {ShortcutAction::stageNext, PresentationIntent::next},
    {ShortcutAction::stagePrevious, PresentationIntent::previous},
    {ShortcutAction::stageFirst, PresentationIntent::first},
    {ShortcutAction::stageLast, PresentationIntent::last},
    {ShortcutAction::stageGoToTypedSlide, PresentationIntent::digit},
    {ShortcutAction::stageBlack, PresentationIntent::black},
    {ShortcutAction::stageWhite, PresentationIntent::white},
    {ShortcutAction::stageAllSlides, PresentationIntent::grid},
    {ShortcutAction::stageNotes, PresentationIntent::notes},
    {ShortcutAction::stageSwapDisplays, PresentationIntent::swap},
    {ShortcutAction::stageLaser, PresentationIntent::laser},
    {ShortcutAction::stagePauseTimer, PresentationIntent::pauseTimer},
    {ShortcutAction::stageResetTimer, PresentationIntent::resetTimer},
    {ShortcutAction::stageHelp, PresentationIntent::help},
    {ShortcutAction::stageEnd, PresentationIntent::end},
};
// Guards the number of rows only; a new show action still has to be paired with its intent by
// hand.
static_assert(std::size(kPairs) == 15);

} // namespace

engine::PresentationKeyboard presentationKeyboard(ox::OxTargetPlatform platform)
{
    std::vector<engine::PresentationKeyboard::Binding> bindings;
    for (const Pair& pair : kPairs) {
        const ShortcutBinding& binding = ShortcutTable::forAction(pair.action);
        // The character goes along beside the combinations; among these actions only the help
        // action has one, "?".
        engine::PresentationKeyboard::Binding keys{pair.intent, {}, binding.character};
        for (const ShortcutCombo& combo : binding.keysFor(platform)) {
            const ox::OxModifierKeys held{combo.control, combo.shift, combo.alt, combo.meta};
            // Control and meta reach the engine only as the one primary flag worked out for the
            // platform, while Shift and Alt pass through unchanged. The timer reset thus arrives
            // as 't' with Shift.
            keys.combos.push_back(engine::EditorKeyCombo{combo.key, held.primary(platform), combo.shift, combo.alt});
        }
        bindings.push_back(std::move(keys));
    }
    return engine::PresentationKeyboard::fromBindings(bindings);
}

} // namespace pellavo::core
