#include "core/app/slide_editor_host.h"

#include "core/shortcuts/shortcut_table.h"
#include "l10n/locale.h"

#include <iterator>
#include <map>
#include <memory>

namespace pellavo::core {

using ox::OxTargetPlatform;

namespace {

struct Pair {
    ShortcutAction action;
    engine::EditorIntent intent;
};

// Each editor intent is the shortcut action of its name.
constexpr Pair kPairs[] = {
    {ShortcutAction::nudgeLeft, engine::EditorIntent::nudgeLeft},
    {ShortcutAction::nudgeRight, engine::EditorIntent::nudgeRight},
    {ShortcutAction::nudgeUp, engine::EditorIntent::nudgeUp},
    {ShortcutAction::nudgeDown, engine::EditorIntent::nudgeDown},
    {ShortcutAction::nudgeLeftLarge, engine::EditorIntent::nudgeLeftLarge},
    {ShortcutAction::nudgeRightLarge, engine::EditorIntent::nudgeRightLarge},
    {ShortcutAction::nudgeUpLarge, engine::EditorIntent::nudgeUpLarge},
    {ShortcutAction::nudgeDownLarge, engine::EditorIntent::nudgeDownLarge},
    {ShortcutAction::rotateLeft, engine::EditorIntent::rotateLeft},
    {ShortcutAction::rotateRight, engine::EditorIntent::rotateRight},
    {ShortcutAction::bringForward, engine::EditorIntent::bringForward},
    {ShortcutAction::sendBackward, engine::EditorIntent::sendBackward},
    {ShortcutAction::bringToFront, engine::EditorIntent::bringToFront},
    {ShortcutAction::sendToBack, engine::EditorIntent::sendToBack},
    {ShortcutAction::nextObject, engine::EditorIntent::nextObject},
    {ShortcutAction::previousObject, engine::EditorIntent::previousObject},
    {ShortcutAction::enterText, engine::EditorIntent::enterText},
    {ShortcutAction::exitText, engine::EditorIntent::exitText},
    {ShortcutAction::delete_, engine::EditorIntent::deleteObjects},
    {ShortcutAction::previousSlide, engine::EditorIntent::previousSlide},
    {ShortcutAction::nextSlide, engine::EditorIntent::nextSlide},
};
static_assert(std::size(kPairs) == size_t(engine::kEditorIntentCount));

engine::EditorKeyboard::Bindings buildBindings(OxTargetPlatform platform)
{
    const bool apple = ox::isApplePlatform(platform);
    engine::EditorKeyboard::Bindings bindings;
    for (const Pair& pair : kPairs) {
        for (const ShortcutCombo& combo : ShortcutTable::forAction(pair.action).keysFor(platform)) {
            const engine::EditorKeyCombo key{combo.key, apple ? combo.meta : combo.control, combo.shift, combo.alt};
            bindings.emplace(key, pair.intent);
        }
    }
    return bindings;
}

} // namespace

engine::InputProfile SlideEditorHost::defaultProfile(OxTargetPlatform platform)
{
    switch (platform) {
    case OxTargetPlatform::macOS:
    case OxTargetPlatform::iOS:
        return engine::InputProfile::macOS();
    case OxTargetPlatform::windows:
        return engine::InputProfile::windows();
    case OxTargetPlatform::linuxDesktop:
        return engine::InputProfile::linuxDesktop();
    default:
        return engine::InputProfile::standard();
    }
}

engine::InputProfile SlideEditorHost::profileFor(const std::optional<engine::InputProfile>& requested,
                                                 OxTargetPlatform platform)
{
    return requested ? *requested : defaultProfile(platform);
}

const engine::EditorKeyboard::Bindings& SlideEditorHost::bindingsFor(OxTargetPlatform platform)
{
    static std::map<OxTargetPlatform, std::unique_ptr<const engine::EditorKeyboard::Bindings>> cache;
    auto& slot = cache[platform];
    if (!slot)
        slot = std::make_unique<const engine::EditorKeyboard::Bindings>(buildBindings(platform));
    return *slot;
}

const engine::EditorKeyboard::Bindings& SlideEditorHost::bindingsFor(const engine::EditorKeyboard::Bindings& requested,
                                                                     OxTargetPlatform platform)
{
    return requested.empty() ? bindingsFor(platform) : requested;
}

engine::RulerUnit SlideEditorHost::rulerUnitFor(const std::optional<l10n::Locale>& locale)
{
    if (!locale)
        return engine::RulerUnit::centimeters;
    const l10n::Locale current = locale->normalized();
    const bool english = current.language == u"en";
    const bool us = current.country.isEmpty() || current.country == u"US";
    return english && us ? engine::RulerUnit::inches : engine::RulerUnit::centimeters;
}

} // namespace pellavo::core
