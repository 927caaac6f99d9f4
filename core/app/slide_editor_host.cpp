/*
 * Turns what the running application knows (platform, localizations, palette, locale) into a
 * finished configuration for a slide editor area and creates that area. build reads the context
 * from the parent widget, completeConfig lays it over the request, and textKeysFor supplies the
 * lookup for keys pressed while text is open. Object keys and text keys take separate routes: the
 * first become a ready map from key to editor intent, the second are translated press by press
 * through textIntentOf. The key maps kept per platform are the only state shared between calls.
 */
#include "core/app/slide_editor_host.h"

#include "core/l10n/generated/pellavo_core_localizations.h"
#include "core/l10n/model_labels.h"
#include "model/objects/slide_object.h"
#include "core/shortcuts/shortcut_table.h"
#include "core/shortcuts/text_key_bindings.h"
#include "engine/editor/view/slide_editor_area.h"
#include "engine/text_edit/slide_text_edit_area.h"
#include "l10n/localizations_scope.h"
#include "ox_kit/base/kit_localizations.h"
#include "ox_kit/base/modifier_keys.h"

#include <QKeyEvent>

#include <iterator>
#include <map>
#include <memory>

namespace pellavo::core {

using ox::OxTargetPlatform;

namespace {

// One row of the table below: the action whose keys are looked up and the intent those keys raise
// in the editor.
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
// An intent added to the engine's count stops the build here until it gets a row. Only the counts
// are compared, so each row has to name a different intent.
static_assert(std::size(kPairs) == size_t(engine::kEditorIntentCount));

// Enters one binding per key combination: an action with two combinations on this platform gives
// two keys for the same intent, and an action with none gives no key.
engine::EditorKeyboard::Bindings buildBindings(OxTargetPlatform platform)
{
    engine::EditorKeyboard::Bindings bindings;
    for (const Pair& pair : kPairs) {
        for (const ShortcutCombo& combo : ShortcutTable::forAction(pair.action).keysFor(platform)) {
            // The shortcut table has separate control and meta flags, the editor's combination a
            // single primary one. The platform decides how they map, so the result fits only the
            // platform it was built for.
            const ox::OxModifierKeys held{combo.control, combo.shift, combo.alt, combo.meta};
            const engine::EditorKeyCombo key{combo.key, held.primary(platform), combo.shift, combo.alt};
            bindings.emplace(key, pair.intent);
        }
    }
    return bindings;
}

engine::TextIntent formatIntent(engine::TextFormatCommand command)
{
    engine::TextIntent intent{engine::TextIntentKind::format};
    intent.format = std::move(command);
    return intent;
}

} // namespace

CoreEditorLabels::CoreEditorLabels(std::shared_ptr<const PellavoCoreLocalizations> messages)
    : m_messages(std::move(messages))
{
}

// Without a catalogue the base class's neutral prompt answers.
QString CoreEditorLabels::placeholderPrompt(model::PlaceholderRole role) const
{
    return m_messages ? core::placeholderPrompt(*m_messages, role) : EditorLabels::placeholderPrompt(role);
}

// The placeholder role comes first; a role without a label of its own falls through to the
// object's type. The catalogue is read directly, so these labels must have been made with one, as
// completeConfig does.
QString CoreEditorLabels::kindLabel(const engine::EditorObjectInfo& info) const
{
    const PellavoCoreLocalizations& t = *m_messages;
    if (info.placeholder) {
        if (const std::optional<QString> label = placeholderObjectLabel(t, *info.placeholder))
            return *label;
    }
    switch (info.type) {
    case model::ObjectType::shape:
        return info.textBox ? t.textBoxObject() : t.objectTypeShape();
    case model::ObjectType::image:
        return t.objectTypeImage();
    case model::ObjectType::group:
        return t.objectTypeGroup();
    case model::ObjectType::connector:
        return t.objectTypeConnector();
    case model::ObjectType::table:
        return t.objectTypeTable();
    case model::ObjectType::chart:
        return t.objectTypeChart();
    case model::ObjectType::media:
        return t.objectTypeMedia();
    case model::ObjectType::diagram:
        return t.objectTypeDiagram();
    case model::ObjectType::preserved:
        return t.objectTypePreserved();
    }
    // Reached only by a type value outside the cases above, which is then called a shape.
    return t.objectTypeShape();
}

// Builds the row from kindLabel and the first non-empty candidate. With an empty name, the alt
// text "Logo" and the text "Sales", the row is named "Logo"; with all three empty it has only
// kind, position and count.
QString CoreEditorLabels::rowLabel(const engine::EditorObjectInfo& info) const
{
    const PellavoCoreLocalizations& t = *m_messages;
    const QString kind = kindLabel(info);
    QString named;
    for (const QString* candidate : {&info.name, &info.altText, &info.text}) {
        if (!candidate->isEmpty()) {
            named = *candidate;
            break;
        }
    }
    const QString label = named.isEmpty() ? t.objectLabelPosition(kind, info.position, info.count)
                                          : t.objectLabelNamedPosition(kind, named, info.position, info.count);
    // The lock wording wraps the finished label, so it applies to named and unnamed rows alike.
    return info.locked ? t.objectLabelLocked(label) : label;
}

SlideEditorHostContext SlideEditorHostContext::of(const QWidget* context)
{
    SlideEditorHostContext out;
    out.platform = ox::targetPlatformOf(context);
    // Without a scope, messages and locale stay empty; completeConfig then keeps the request's
    // labels and the ruler unit becomes centimetres.
    if (const l10n::LocalizationsScope* scope = ox::localizationsScopeOf(context)) {
        out.messages = PellavoCoreLocalizations::of(scope);
        out.locale = scope->locale();
    }
    out.palette = ox::OxThemePalette::of(context);
    return out;
}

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
    // Filled without a lock, hence the single-thread rule. Entries are never removed and each map
    // sits behind its own pointer, so a returned reference stays good while other platforms are
    // added.
    static std::map<OxTargetPlatform, std::unique_ptr<const engine::EditorKeyboard::Bindings>> cache;
    auto& slot = cache[platform];
    if (!slot)
        slot = std::make_unique<const engine::EditorKeyboard::Bindings>(buildBindings(platform));
    return *slot;
}

const engine::EditorKeyboard::Bindings& SlideEditorHost::bindingsFor(const engine::EditorKeyboard::Bindings& requested,
                                                                     OxTargetPlatform platform)
{
    // A non-empty request comes back as the caller's own object, so this reference lives only as
    // long as that map. The two maps are not merged: one requested key replaces the platform's
    // whole set.
    return requested.empty() ? bindingsFor(platform) : requested;
}

std::optional<engine::TextIntent> SlideEditorHost::textIntentOf(const TextKeyIntent& intent)
{
    using C = TextKeyCommand;
    using K = engine::TextIntentKind;
    switch (intent.command) {
    case C::lineBreak:
        return engine::TextIntent{K::lineBreak};
    case C::changeLevel:
        // The sign of the step becomes the first flag and the step itself goes along: step 1 gives
        // true and 1, step -1 gives false and -1.
        return engine::TextIntent{K::level, intent.step > 0, true, intent.step};
    case C::exitText:
        return engine::TextIntent{K::exit};
    case C::link:
        return engine::TextIntent{K::link};
    case C::pastePlain:
        return engine::TextIntent{K::pastePlain};
    case C::undo:
        return engine::TextIntent{K::undo};
    case C::redo:
        return engine::TextIntent{K::redo};
    case C::cut:
        // Cut and copy share one kind; the last flag alone tells them apart, true for cut and
        // false for copy.
        return engine::TextIntent{K::copySelection, true, true};
    case C::copy:
        return engine::TextIntent{K::copySelection, true, false};
    case C::paste:
        return engine::TextIntent{K::paste};
    case C::selectAll:
        return engine::TextIntent{K::selectAll};
    case C::toggleBold:
        return formatIntent(engine::ToggleRun{engine::RunToggle::bold});
    case C::toggleItalic:
        return formatIntent(engine::ToggleRun{engine::RunToggle::italic});
    case C::toggleUnderline:
        return formatIntent(engine::ToggleRun{engine::RunToggle::underline});
    case C::stepFontSize:
        return formatIntent(engine::StepFontSize{intent.step});
    case C::alignParagraphs: {
        // Only the alignment is filled in; the other paragraph properties stay as
        // default-constructed.
        engine::FormatParagraphs align;
        align.props.alignment = intent.alignment;
        return formatIntent(align);
    }
    }
    // A command without a case above asks nothing of the text.
    return std::nullopt;
}

engine::QtTextInput::TextKeyLookup SlideEditorHost::textKeysFor(OxTargetPlatform platform)
{
    // The lookup keeps this pointer, not a copy, so the platform's map has to outlive every text
    // input that holds the lookup.
    const TextKeyMap* map = &TextKeyBindings::forPlatform(platform);
    return [map, platform](const QKeyEvent& event) -> std::optional<engine::TextIntent> {
        // The keypad flag is dropped before the comparison, so a key on the numeric keypad matches
        // the same combination as its twin on the main block.
        const ShortcutCombo pressed = shortcutComboOf(event.key(), event.modifiers() & ~Qt::KeypadModifier);
        // Qt numbers Latin-1 keys by their character, so Key_B (0x42) gives "B". Space (0x20) and
        // special keys such as Escape (0x01000000) lie outside the range and give an empty string.
        const QString typed = event.key() > ' ' && event.key() <= 0xff ? QString(QChar(event.key())) : QString();
        const std::optional<TextKeyIntent> intent = TextKeyBindings::intentFor(*map, platform, pressed, typed);
        // Empty both when no entry matches the key and when the matched command has no text
        // intent.
        return intent ? textIntentOf(*intent) : std::nullopt;
    };
}

engine::RulerUnit SlideEditorHost::rulerUnitFor(const std::optional<l10n::Locale>& locale)
{
    if (!locale)
        return engine::RulerUnit::centimeters;
    // The comparison has to use the normalized form, as deprecated codes would not match. "en" and
    // "en-US" give inches; "en-GB" fails on the country and "es-US" on the language, so both give
    // centimetres.
    const l10n::Locale current = locale->normalized();
    const bool english = current.language == u"en";
    const bool us = current.country.isEmpty() || current.country == u"US";
    return english && us ? engine::RulerUnit::inches : engine::RulerUnit::centimeters;
}

// Works on a copy, so the request's configuration is untouched. Style and labels change only when
// the context has a palette or messages; the profile and keys of the request win over the
// platform's.
engine::EditorAreaConfig SlideEditorHost::completeConfig(const engine::EditorAreaConfig& config,
                                                        const SlideEditorHostContext& context)
{
    engine::EditorAreaConfig out = config;
    // The new style replaces the old one whole, so the requested font family is handed over to
    // survive it.
    if (context.palette)
        out.style = engine::EditorAreaStyle::fromPalette(*context.palette, config.style.fontFamily);
    if (context.messages)
        out.labels = std::make_shared<CoreEditorLabels>(context.messages);
    out.profile = profileFor(config.profile, context.platform);
    out.bindings = bindingsFor(config.bindings, context.platform);
    // Set without a condition: a ruler unit in the request is overwritten even when the context
    // has no locale.
    out.rulerUnit = rulerUnitFor(context.locale);
    return out;
}

// The context is read from parent once, at this moment, so the parent should already sit where its
// theme and localizations can be found.
engine::SlideTextEditArea* SlideEditorHost::build(const engine::EditorAreaRequest& request, QWidget* parent)
{
    return build(request, SlideEditorHostContext::of(parent), parent);
}

engine::SlideTextEditArea* SlideEditorHost::build(const engine::EditorAreaRequest& request,
                                                  const SlideEditorHostContext& context, QWidget* parent)
{
    engine::EditorAreaRequest completed = request;
    // Completed from the original request before the copy is moved into the area. The text keys
    // are no part of the configuration and go to the constructor separately.
    completed.config = completeConfig(request.config, context);
    return new engine::SlideTextEditArea(std::move(completed), parent, textKeysFor(context.platform));
}

} // namespace pellavo::core
