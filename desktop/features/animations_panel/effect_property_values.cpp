/*
 * Converts what the effect property controls show and accept to and from the form stored in an
 * effect, and applies edits to the selection. The conversion helpers keep no state and touch no
 * controller, so a control can call them first and pass the result to a setter. Each setter hands
 * the controller's editSelected a function from old effect to new effect and returns its answer.
 * Setters that do not suit an effect return it unchanged, so a mixed selection can be edited in
 * one go. Setters do not clamp or round: range and grid come from the helpers.
 */
#include "desktop/features/animations_panel/effect_property_values.h"

#include "core/l10n/generated/pellavo_core_localizations.h"
#include "core/l10n/model_labels.h"
#include "desktop/features/animations_panel/animations_controller.h"
#include "desktop/features/properties/property_units.h"
#include "model/animation/animation_catalog.h"
#include "model/animation/effect_recipe.h"

#include <algorithm>
#include <cmath>

namespace pellavo::desktop {

using model::Effect;
using model::EffectRepeat;

// Rounds before clamping, so 2.34 s becomes 46.8 grid steps, then 47, then 2350 ms. The minimum is
// applied last and is returned as it stands, so it should itself be a multiple of 50, and no
// greater than kMaxMs as std::clamp requires.
int EffectPropertyValues::secondsToMs(double seconds, int minimumMs)
{
    const double ms = std::round(seconds * 1000 / 50) * 50;
    return int(std::clamp(ms, double(minimumMs), double(kMaxMs)));
}

// A shown 1200 ms stepped by 0.1 s gives 1300 ms. A mixed field stepped by -0.1 s starts from 0,
// reaches -100 ms and is lifted to minimumMs.
int EffectPropertyValues::steppedMs(std::optional<int> shownMs, double stepSeconds, int minimumMs)
{
    const double base = shownMs ? *shownMs / 1000.0 : 0.0;
    return secondsToMs(base + stepSeconds, minimumMs);
}

std::vector<EffectRepeat> EffectPropertyValues::repeatEntries(const std::optional<EffectRepeat>& shown)
{
    std::vector<EffectRepeat> entries;
    for (double count : {1.0, 2.0, 3.0, 4.0, 5.0, 10.0})
        entries.push_back(EffectRepeat{count, false, false});
    // A count outside the fixed list is added so that the menu can show the current value: 7 gives
    // 1, 2, 3, 4, 5, 10, 7, unsorted. Unbounded repeats are left out here because the two entries
    // below stand for them.
    if (shown && !shown->isUnbounded()
        && std::none_of(entries.begin(), entries.end(), [&](const EffectRepeat& e) { return e == *shown; }))
        entries.push_back(*shown);
    entries.push_back(EffectRepeat{1.0, true, false});
    entries.push_back(EffectRepeat{1.0, false, true});
    return entries;
}

QString EffectPropertyValues::repeatLabel(const core::PellavoCoreLocalizations& texts, const l10n::Locale& locale,
                                          const EffectRepeat& repeat)
{
    return core::effectRepeatLabel(texts, repeat, formatDecimal(locale, repeat.count));
}

// Starts from the effect's own parameters and then drops everything equal to a default, not just
// the entry being set. Setting a value back to its default therefore removes it from the map,
// while a name the recipe does not know is kept.
std::map<QString, QString> EffectPropertyValues::withParam(const Effect& effect, const model::EffectRecipe& recipe,
                                                           const QString& name, const QString& value)
{
    std::map<QString, QString> params = effect.params;
    params[name] = value;
    const auto defaults = model::EffectParams::toMap(recipe);
    for (auto it = params.begin(); it != params.end();) {
        const auto found = defaults.find(it->first);
        // erase returns the next iterator, so the loop advances by hand only when nothing was
        // removed.
        if (found != defaults.end() && found->second == it->second)
            it = params.erase(it);
        else
            ++it;
    }
    return params;
}

// Rounding comes before the clamp: with a range of 0 to 100, 99.6 gives "100" and 140 also gives
// "100".
QString EffectPropertyValues::numberText(const model::EffectParamSpec& spec, double value)
{
    const double rounded = std::round(value);
    return QString::number(int64_t(std::clamp(rounded, double(spec.min), double(spec.max))));
}

// Each channel is padded to two digits, so red 255, green 10, blue 0 gives "#ff0a00". Alpha is not
// written.
QString EffectPropertyValues::colourText(const QColor& colour)
{
    return QStringLiteral("#%1%2%3")
        .arg(colour.red(), 2, 16, QLatin1Char('0'))
        .arg(colour.green(), 2, 16, QLatin1Char('0'))
        .arg(colour.blue(), 2, 16, QLatin1Char('0'));
}

QColor EffectPropertyValues::colourOf(const QString& text)
{
    bool ok = false;
    // The first character is skipped without being checked, and the mask below keeps the low 24
    // bits, so the result is opaque whatever the text holds.
    const uint rgb = text.mid(1).toUInt(&ok, 16);
    return QColor::fromRgb(ok ? QRgb(0xff000000u | (rgb & 0xffffffu)) : QRgb(0xff000000u));
}

const std::vector<std::pair<QString, QString>>& EffectPropertyValues::pathPresets()
{
    static const std::vector<std::pair<QString, QString>> presets{
        {QStringLiteral("curve"), QStringLiteral("M 0 0 C 0.1 -0.15 0.2 0.15 0.3 0")},
        {QStringLiteral("arc"), QStringLiteral("M 0 0 Q 0.15 -0.3 0.3 0")},
        {QStringLiteral("wave"), QStringLiteral("M 0 0 L 0.075 -0.1 L 0.15 0.1 L 0.225 -0.1 L 0.3 0")},
        {QStringLiteral("loop"), QStringLiteral("M 0 0 C 0.15 -0.2 0.3 0 0.15 0.1 C 0 0.2 -0.05 0.05 0 0")},
    };
    return presets;
}

// Compares the text character by character, so a path with the same shape but other spacing is no
// preset. Changing a preset's text also means that paths stored with the old text stop matching.
std::optional<QString> EffectPropertyValues::pathPresetOf(const QString& path)
{
    for (const auto& [name, text] : pathPresets())
        if (text == path)
            return name;
    return std::nullopt;
}

bool EffectPropertyValues::timed(const std::vector<Effect>& effects, const model::AnimationCatalog& catalog)
{
    return std::any_of(effects.begin(), effects.end(), [&catalog](const Effect& e) {
        const auto recipe = catalog.recipeFor(e);
        // An effect without a recipe counts as timed, so its timing is not ruled out merely
        // because the catalogue does not know it.
        return !recipe || !recipe->instant();
    });
}

bool EffectPropertyValues::setTrigger(AnimationsController& controller, model::EffectTrigger trigger)
{
    return controller.editSelected([trigger](const Effect& e) { return e.copyWith({.trigger = trigger}); });
}

bool EffectPropertyValues::setDurationMs(AnimationsController& controller, int durationMs)
{
    const auto& catalog = controller.catalog();
    return controller.editSelected([&catalog, durationMs](const Effect& e) {
        const auto recipe = catalog.recipeFor(e);
        // Without a recipe the effect is not known to be instant, so it takes the new duration, in
        // line with timed().
        if (recipe && recipe->instant())
            return e;
        return e.copyWith({.durationMs = durationMs});
    });
}

bool EffectPropertyValues::setDelayMs(AnimationsController& controller, int delayMs)
{
    return controller.editSelected([delayMs](const Effect& e) { return e.copyWith({.delayMs = delayMs}); });
}

bool EffectPropertyValues::setRepeat(AnimationsController& controller, const EffectRepeat& repeat)
{
    return controller.editSelected([repeat](const Effect& e) {
        return e.effectClass == model::EffectClass::file ? e : e.copyWith({.repeat = repeat});
    });
}

bool EffectPropertyValues::setAutoReverse(AnimationsController& controller, bool autoReverse)
{
    return controller.editSelected([autoReverse](const Effect& e) { return e.copyWith({.autoReverse = autoReverse}); });
}

bool EffectPropertyValues::setParam(AnimationsController& controller, const QString& name, const QString& value)
{
    const auto& catalog = controller.catalog();
    return controller.editSelected([&catalog, &name, &value](const Effect& e) {
        // Only effects whose kind has the parameter take it.
        const auto recipe = catalog.recipeFor(e);
        if (!recipe || std::none_of(recipe->params().begin(), recipe->params().end(),
                                    [&name](const model::EffectParamSpec& spec) { return spec.name == name; }))
            return e;
        return e.copyWith({.params = withParam(e, *recipe, name, value)});
    });
}

} // namespace pellavo::desktop
