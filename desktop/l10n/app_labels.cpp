/*
 * Each function switches on an enum value and returns the matching message of the AppLocalizations
 * object passed in. The functions keep no state and don't call one another, so the language of a
 * result depends only on that object. The header merely forward-declares the enums; the model and
 * theme headers included here supply the enumerators that the cases name. The switches have no
 * default, which lets the compiler report an enumerator without a case, and the return after each
 * switch gives a null QString for a number outside the enumerators.
 */
#include "desktop/l10n/app_labels.h"

#include "desktop/l10n/generated/app_localizations.h"
#include "model/style/fill.h"
#include "model/text/text_enums.h"
#include "ox_kit/theme/ox_theme_palette.h"

namespace pellavo::desktop {

QString themeModeLabel(const AppLocalizations& texts, ox::OxThemeMode mode)
{
    using ox::OxThemeMode;
    switch (mode) {
    case OxThemeMode::light: return texts.themeModeLight();
    case OxThemeMode::dark: return texts.themeModeDark();
    case OxThemeMode::system: return texts.themeModeSystem();
    case OxThemeMode::scheduled: return texts.themeModeScheduled();
    }
    // Reached only when the value matches no enumerator, which a cast from an integer can produce.
    // The caller then gets a null QString, for which isEmpty() is true.
    return QString();
}

// The two times are used by the scheduled mode alone; for the other modes they are ignored, so
// their content doesn't matter there.
QString themeModeHint(const AppLocalizations& texts, ox::OxThemeMode mode, const QString& lightFrom,
                      const QString& lightUntil)
{
    using ox::OxThemeMode;
    switch (mode) {
    case OxThemeMode::light: return texts.themeModeLightHint();
    case OxThemeMode::dark: return texts.themeModeDarkHint();
    case OxThemeMode::system: return texts.themeModeSystemHint();
    // The times go into the message as they are, with no parsing or formatting here. The caller
    // must therefore write them for the locale first, and pass the start before the end.
    case OxThemeMode::scheduled: return texts.themeModeScheduledHint(lightFrom, lightUntil);
    }
    return QString();
}

// A new variant needs a case here and a message of its own, as two variants sharing a label could
// not be told apart in a list.
QString themeVariantLabel(const AppLocalizations& texts, ox::OxThemeVariant variant)
{
    using ox::OxThemeVariant;
    switch (variant) {
    case OxThemeVariant::standard: return texts.themeVariantStandard();
    case OxThemeVariant::ocean: return texts.themeVariantOcean();
    case OxThemeVariant::sage: return texts.themeVariantSage();
    case OxThemeVariant::lavender: return texts.themeVariantLavender();
    case OxThemeVariant::peach: return texts.themeVariantPeach();
    case OxThemeVariant::rose: return texts.themeVariantRose();
    case OxThemeVariant::mint: return texts.themeVariantMint();
    case OxThemeVariant::sand: return texts.themeVariantSand();
    case OxThemeVariant::sky: return texts.themeVariantSky();
    case OxThemeVariant::terracotta: return texts.themeVariantTerracotta();
    case OxThemeVariant::mist: return texts.themeVariantMist();
    case OxThemeVariant::midnight: return texts.themeVariantMidnight();
    case OxThemeVariant::abyss: return texts.themeVariantAbyss();
    case OxThemeVariant::forest: return texts.themeVariantForest();
    case OxThemeVariant::wine: return texts.themeVariantWine();
    case OxThemeVariant::amethyst: return texts.themeVariantAmethyst();
    case OxThemeVariant::amber: return texts.themeVariantAmber();
    case OxThemeVariant::petrol: return texts.themeVariantPetrol();
    case OxThemeVariant::chocolate: return texts.themeVariantChocolate();
    case OxThemeVariant::slate: return texts.themeVariantSlate();
    case OxThemeVariant::moss: return texts.themeVariantMoss();
    }
    return QString();
}

QString autofitModeLabel(const AppLocalizations& texts, model::AutofitMode mode)
{
    using model::AutofitMode;
    switch (mode) {
    case AutofitMode::none: return texts.textAutofitNone();
    case AutofitMode::shrinkText: return texts.textAutofitShrinkText();
    case AutofitMode::growShape: return texts.textAutofitGrowShape();
    }
    return QString();
}

QString textAnchorLabel(const AppLocalizations& texts, model::TextAnchor anchor)
{
    using model::TextAnchor;
    switch (anchor) {
    case TextAnchor::top: return texts.textAnchorTop();
    case TextAnchor::middle: return texts.textAnchorMiddle();
    case TextAnchor::bottom: return texts.textAnchorBottom();
    }
    return QString();
}

QString gradientKindLabel(const AppLocalizations& texts, model::GradientKind kind)
{
    using model::GradientKind;
    switch (kind) {
    case GradientKind::linear: return texts.gradientLinear();
    case GradientKind::radial: return texts.gradientRadial();
    }
    return QString();
}

} // namespace pellavo::desktop
