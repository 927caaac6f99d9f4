/*
 * Builds the colour palettes and finds the one in force at a widget. The standard and variant
 * palettes go through two recipes, light() and dark(), which derive the full set of slots from a
 * few inputs; high contrast is written out slot by slot. These are made once, on first use, and
 * handed out by reference. The active pair is separate and can be replaced: of() falls back on it
 * when a widget's theme carries no palette.
 */
#include "ox_kit/theme/ox_theme_palette.h"

#include "ox_kit/base/context_values.h"
#include "ox_kit/theme/ox_theme.h"

#include <QWidget>

#include <cmath>
#include <map>

namespace pellavo::ox {

namespace {

constexpr OxColor argb(uint32_t v)
{
    return OxColor::fromArgb(v);
}

// Both start as copies of the standard palettes, so setActive() can overwrite them and leave
// standardLight() and standardDark() as they were. The references given out refer to these two
// objects and so show later changes.
OxThemePalette& mutableActive(bool dark)
{
    static OxThemePalette light = OxThemePalette::standardLight();
    static OxThemePalette darkPalette = OxThemePalette::standardDark();
    return dark ? darkPalette : light;
}

// A name's position is its enum value: nameOf() indexes by it and parsing casts the index back. A
// variant added to the enum needs its name at the same place here, or both directions go wrong.
const QString kVariantNames[kOxThemeVariantCount] = {
    QStringLiteral("standard"), QStringLiteral("ocean"), QStringLiteral("sage"), QStringLiteral("lavender"),
    QStringLiteral("peach"), QStringLiteral("rose"), QStringLiteral("mint"), QStringLiteral("sand"),
    QStringLiteral("sky"), QStringLiteral("terracotta"), QStringLiteral("mist"), QStringLiteral("midnight"),
    QStringLiteral("abyss"), QStringLiteral("forest"), QStringLiteral("wine"), QStringLiteral("amethyst"),
    QStringLiteral("amber"), QStringLiteral("petrol"), QStringLiteral("chocolate"), QStringLiteral("slate"),
    QStringLiteral("moss"),
};

// Held to the enum's order in the same way; the loop in oxThemeModeFromString() has its bound of 4
// written out and must grow with this list.
const QString kModeNames[] = {QStringLiteral("light"), QStringLiteral("dark"), QStringLiteral("system"),
                              QStringLiteral("scheduled")};

QString lastPart(const QString& text)
{
    const int dot = text.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? text : text.mid(dot + 1);
}

// accent, background, icon, surfaceMuted, border, text of each variant.
struct VariantBase {
    OxThemeVariant variant;
    uint32_t accent, background, icon, surfaceMuted, border, text;
};
// Row order is free, as the palettes are looked up by key. Whether a row is built as light or dark
// is decided by isDarkVariant() and not noted here, and standard is missing because resolve()
// answers it before looking.
const VariantBase kVariants[] = {
    {OxThemeVariant::ocean, 0xFF1D6FB8, 0xFFF6FAFD, 0xFF2C4A63, 0xFFEEF5FA, 0xFFE2EDF5, 0xFF13293D},
    {OxThemeVariant::sage, 0xFF4F7942, 0xFFF7FAF6, 0xFF3A4D36, 0xFFEFF5EC, 0xFFE4EDDF, 0xFF1E2B1C},
    {OxThemeVariant::lavender, 0xFF6A4FB8, 0xFFFAF8FD, 0xFF453563, 0xFFF3F0FA, 0xFFEAE4F5, 0xFF241B38},
    {OxThemeVariant::peach, 0xFFA85B1D, 0xFFFDF9F5, 0xFF5C4326, 0xFFFAF1E9, 0xFFF4E5D7, 0xFF33220F},
    {OxThemeVariant::rose, 0xFFB84A6E, 0xFFFDF8F9, 0xFF5F3242, 0xFFF9EFF2, 0xFFF3E2E8, 0xFF351721},
    {OxThemeVariant::mint, 0xFF177863, 0xFFF5FBF9, 0xFF2A5348, 0xFFEBF6F2, 0xFFDEEEE8, 0xFF10322A},
    {OxThemeVariant::sand, 0xFF866B3A, 0xFFFBF8F2, 0xFF55492E, 0xFFF6F1E6, 0xFFEEE6D4, 0xFF2E2718},
    {OxThemeVariant::sky, 0xFF1D74B3, 0xFFF4FAFE, 0xFF2A4E6E, 0xFFE9F4FC, 0xFFDBEBF8, 0xFF0F2A40},
    {OxThemeVariant::terracotta, 0xFFB25438, 0xFFFCF8F6, 0xFF5E3B2C, 0xFFF8EFEA, 0xFFF1E1D9, 0xFF351F16},
    {OxThemeVariant::mist, 0xFF3B4754, 0xFFF8F9FA, 0xFF343A42, 0xFFF1F3F5, 0xFFE7EAEE, 0xFF1B1F24},
    {OxThemeVariant::midnight, 0xFF6FA8E8, 0xFF0A1220, 0xFFB7C7DD, 0xFF101A2B, 0xFF16233A, 0xFFD6E1F0},
    {OxThemeVariant::abyss, 0xFF4FC3D9, 0xFF071417, 0xFFAECDD2, 0xFF0C1B1F, 0xFF122529, 0xFFD2E6E9},
    {OxThemeVariant::forest, 0xFF6FBF73, 0xFF0B140D, 0xFFB4CBB7, 0xFF101B12, 0xFF162419, 0xFFD8E5D9},
    {OxThemeVariant::wine, 0xFFD96A8B, 0xFF170B10, 0xFFD4B6C0, 0xFF1F1016, 0xFF2A161E, 0xFFEBD9DF},
    {OxThemeVariant::amethyst, 0xFFA17FE0, 0xFF120D1C, 0xFFC5B8DA, 0xFF191226, 0xFF221933, 0xFFE2DAEE},
    {OxThemeVariant::amber, 0xFFE0A458, 0xFF121110, 0xFFC8C2B8, 0xFF181715, 0xFF201E1B, 0xFFE0DCD5},
    {OxThemeVariant::petrol, 0xFF3FB8AF, 0xFF0A1416, 0xFFAFC9CC, 0xFF101D20, 0xFF15272B, 0xFFD4E4E6},
    {OxThemeVariant::chocolate, 0xFFC88A5E, 0xFF150F0B, 0xFFD0BFB1, 0xFF1D1510, 0xFF271C15, 0xFFE8DDD4},
    {OxThemeVariant::slate, 0xFF8FA6C2, 0xFF10141A, 0xFFB9C1CC, 0xFF161B23, 0xFF1E252F, 0xFFD9DEE6},
    {OxThemeVariant::moss, 0xFF9CB868, 0xFF10130C, 0xFFBEC7AD, 0xFF161A11, 0xFF1D2317, 0xFFDCE2D2},
};

// Builds the variants together on the first call and leaves them unchanged afterwards, so the
// references resolve() returns stay good for the rest of the program.
const std::map<OxThemeVariant, OxThemePalette>& variantPalettes()
{
    static const std::map<OxThemeVariant, OxThemePalette> palettes = [] {
        std::map<OxThemeVariant, OxThemePalette> m;
        for (const auto& v : kVariants) {
            if (isDarkVariant(v.variant)) {
                OxThemePalette::DarkInputs in;
                in.accent = argb(v.accent);
                in.background = argb(v.background);
                in.icon = argb(v.icon);
                in.onAccent = argb(v.background);
                in.surfaceMuted = argb(v.surfaceMuted);
                in.border = argb(v.border);
                in.text = argb(v.text);
                m.emplace(v.variant, OxThemePalette::dark(in));
            } else {
                OxThemePalette::LightInputs in;
                in.accent = argb(v.accent);
                in.background = argb(v.background);
                in.icon = argb(v.icon);
                in.emphasis = argb(v.accent);
                in.surfaceMuted = argb(v.surfaceMuted);
                in.border = argb(v.border);
                in.text = argb(v.text);
                m.emplace(v.variant, OxThemePalette::light(in));
            }
        }
        return m;
    }();
    return palettes;
}

} // namespace

const std::array<OxThemePalette::Slot, 23>& OxThemePalette::colorSlots()
{
    // interpolate() reaches the colours through this table alone, so a colour field without a row
    // here would be left at its default in a blend. The highContrast flag is no colour and is
    // handled there by itself.
    static const std::array<Slot, 23> table = {{
        {"surface", &OxThemePalette::surface},
        {"surfaceTint", &OxThemePalette::surfaceTint},
        {"foreground", &OxThemePalette::foreground},
        {"textMuted", &OxThemePalette::textMuted},
        {"cursor", &OxThemePalette::cursor},
        {"hint", &OxThemePalette::hint},
        {"surfaceMuted", &OxThemePalette::surfaceMuted},
        {"icon", &OxThemePalette::icon},
        {"controlFill", &OxThemePalette::controlFill},
        {"disabledFill", &OxThemePalette::disabledFill},
        {"accent", &OxThemePalette::accent},
        {"onAccent", &OxThemePalette::onAccent},
        {"divider", &OxThemePalette::divider},
        {"progress", &OxThemePalette::progress},
        {"toastBackground", &OxThemePalette::toastBackground},
        {"toastBorder", &OxThemePalette::toastBorder},
        {"border", &OxThemePalette::border},
        {"chipBackground", &OxThemePalette::chipBackground},
        {"chipBorder", &OxThemePalette::chipBorder},
        {"configTileDivider", &OxThemePalette::configTileDivider},
        {"dayPillDot", &OxThemePalette::dayPillDot},
        {"skeletonBase", &OxThemePalette::skeletonBase},
        {"skeletonHighlight", &OxThemePalette::skeletonHighlight},
    }};
    return table;
}

// Optional colours that are not given are derived. For ocean, text 13293D mixed a quarter of the
// way to F6FAFD gives 4C5D6D as muted text: red is 19 × 0.75 + 246 × 0.25 = 75.75, rounded to 76.
// The muted text is worked out first because the hint and the day pill dot fall back on it.
OxThemePalette OxThemePalette::light(const LightInputs& in)
{
    OxThemePalette p;
    p.textMuted = in.textMuted.value_or(lerp(in.text, in.background, 0.25));
    p.surface = in.background;
    p.surfaceTint = in.accent;
    p.foreground = in.text;
    p.cursor = in.text;
    p.hint = in.hint.value_or(p.textMuted);
    p.surfaceMuted = in.surfaceMuted;
    p.icon = in.icon;
    p.controlFill = in.border;
    p.disabledFill = in.border.withAlpha(0.75);
    p.accent = in.accent;
    p.onAccent = argb(0xFFFFFFFF);
    p.divider = in.border;
    p.progress = in.emphasis;
    p.toastBackground = in.surfaceMuted;
    p.toastBorder = in.border;
    p.border = in.border;
    p.chipBackground = in.surfaceMuted;
    p.chipBorder = in.surfaceMuted;
    p.configTileDivider = in.configTileDivider.value_or(in.border);
    p.dayPillDot = in.dayPillDot.value_or(p.textMuted);
    p.skeletonBase = lerp(in.border, in.text, 0.07);
    // Built on the base above, so the order matters. For standard light the base is 230.23 of 255
    // and the highlight 230.23 × 0.35 + 255 × 0.65 = 246.33, shown as F6.
    p.skeletonHighlight = lerp(p.skeletonBase, in.background, 0.65);
    p.highContrast = false;
    return p;
}

// Differs from light() in more than its weights: surface tint and toast take the background, the
// colour on the accent is an input, and progress is the accent itself.
OxThemePalette OxThemePalette::dark(const DarkInputs& in)
{
    OxThemePalette p;
    p.textMuted = in.textMuted.value_or(lerp(in.text, in.background, 0.3));
    // Serves as the fallback for the tile divider alone. For midnight its red is 22 × 0.75 + 214 ×
    // 0.25 = 70.
    const OxColor outline = in.outline.value_or(lerp(in.border, in.text, 0.25));
    p.surface = in.background;
    p.surfaceTint = in.background;
    p.foreground = in.text;
    p.cursor = in.text;
    p.hint = in.hint.value_or(p.textMuted);
    p.surfaceMuted = in.surfaceMuted;
    p.icon = in.icon;
    p.controlFill = in.border;
    p.disabledFill = in.border.withAlpha(0.75);
    p.accent = in.accent;
    p.onAccent = in.onAccent;
    p.divider = in.border;
    p.progress = in.accent;
    p.toastBackground = in.background;
    p.toastBorder = in.border;
    p.border = in.border;
    p.chipBackground = in.surfaceMuted;
    p.chipBorder = in.surfaceMuted;
    p.configTileDivider = in.configTileDivider.value_or(outline);
    p.dayPillDot = in.dayPillDot.value_or(p.textMuted);
    p.skeletonBase = lerp(in.border, in.text, 0.10);
    p.skeletonHighlight = lerp(p.skeletonBase, in.text, 0.12);
    p.highContrast = false;
    return p;
}

const OxThemePalette& OxThemePalette::standardLight()
{
    // The values are matched to the fields of LightInputs by position: the last four are the muted
    // text, hint, tile divider and day pill dot, so none of them is derived. The skeleton colours
    // and the disabled fill still are.
    static const OxThemePalette p = light({argb(0xFF0D0D0D), argb(0xFFFFFFFF), argb(0xFF323232), argb(0xFF222222),
                                           argb(0xFFFAFAFA), argb(0xFFF5F5F5), argb(0xFF222222), argb(0xFF454545),
                                           argb(0xFF607D8B), argb(0xFFF5F5F5), argb(0xFF888888)});
    return p;
}

const OxThemePalette& OxThemePalette::standardDark()
{
    static const OxThemePalette p = dark({argb(0xFFFFFFFF), argb(0xFF0D0D0D), argb(0xFFCDCDCD), argb(0xFF0D0D0D),
                                          argb(0xFF121212), argb(0xFF171717), argb(0xFFDDDDDD), argb(0xFFDDDDDD),
                                          argb(0xFF454545), argb(0xFFD9D9D9), argb(0xFF323232), argb(0x8AFFFFFF)});
    return p;
}

const OxThemePalette& OxThemePalette::highContrastPalette()
{
    // Bypasses both recipes, which would give a translucent disabled fill and set the flag to
    // false. A new slot therefore has to be filled here as well.
    static const OxThemePalette p = [] {
        OxThemePalette h;
        h.surface = argb(0xFFFFFFFF);
        h.surfaceTint = argb(0xFF000000);
        h.foreground = argb(0xFF000000);
        h.textMuted = argb(0xFF444444);
        h.cursor = argb(0xFF000000);
        h.hint = argb(0xFF444444);
        h.surfaceMuted = argb(0xFFFFFFFF);
        h.icon = argb(0xFF000000);
        h.controlFill = argb(0xFF000000);
        h.disabledFill = argb(0xFFEFEFEF);
        h.accent = argb(0xFF000000);
        h.onAccent = argb(0xFFFFFFFF);
        h.divider = argb(0xFF000000);
        h.progress = argb(0xFF000000);
        h.toastBackground = argb(0xFFFFFFFF);
        h.toastBorder = argb(0xFF000000);
        h.border = argb(0xFF000000);
        h.chipBackground = argb(0xFFFFFFFF);
        h.chipBorder = argb(0xFF000000);
        h.configTileDivider = argb(0xFF767676);
        h.dayPillDot = argb(0xFF444444);
        h.skeletonBase = argb(0xFFB0B0B0);
        h.skeletonHighlight = argb(0xFFE0E0E0);
        h.highContrast = true;
        return h;
    }();
    return p;
}

const OxThemePalette& OxThemePalette::activeLight()
{
    return mutableActive(false);
}

const OxThemePalette& OxThemePalette::activeDark()
{
    return mutableActive(true);
}

// Copies both palettes into the shared pair. of() returns copies too, so a caller that kept one
// has to ask again to get the new colours.
void OxThemePalette::setActive(const OxThemePalette& light, const OxThemePalette& dark)
{
    mutableActive(false) = light;
    mutableActive(true) = dark;
}

// A palette in the theme wins; without one the theme's brightness picks from the active pair. No
// widget or no theme means the active light palette.
OxThemePalette OxThemePalette::of(const QWidget* widget, bool listen)
{
    const OxThemeData* theme = widget ? findContextValue<OxThemeData>(widget, listen) : nullptr;
    if (theme && theme->palette) {
        return *theme->palette;
    }
    return theme && theme->brightness == OxBrightness::dark ? activeDark() : activeLight();
}

OxColor OxThemePalette::hoverOverlay(const OxThemePalette& p)
{
    return p.foreground.withAlpha(p.highContrast ? 0.12 : 0.06);
}

OxColor OxThemePalette::pressedOverlay(const OxThemePalette& p)
{
    return p.foreground.withAlpha(p.highContrast ? 0.20 : 0.10);
}

OxColor OxThemePalette::selectionFill(const OxThemePalette& p)
{
    return p.highContrast ? p.foreground.withAlpha(0.16) : p.accent.withAlpha(0.12);
}

std::vector<OxShadow> OxThemePalette::raisedShadows(const OxThemePalette& p)
{
    // With high contrast the shadow turns transparent but stays in the list, so the result has one
    // entry either way.
    return {OxShadow{p.foreground.withAlpha(p.highContrast ? 0.0 : 0.16), 0, 4, 16, 0}};
}

OxThemePalette OxThemePalette::interpolate(const OxThemePalette& from, const OxThemePalette& to, double t)
{
    OxThemePalette out;
    for (const auto& slot : colorSlots()) {
        // The channels are clamped but t is not, so t = 2 goes past the end: 0.4 to 0.5 gives 0.6.
        out.*slot.member = lerp(from.*slot.member, to.*slot.member, t);
    }
    out.highContrast = (std::isnan(t) || t >= 0.5) ? to.highContrast : from.highContrast;
    return out;
}

QString nameOf(OxThemeVariant v)
{
    return kVariantNames[static_cast<int>(v)];
}

OxThemeVariant oxThemeVariantFromString(const QString& text)
{
    const QString name = lastPart(text);
    for (int i = 0; i < kOxThemeVariantCount; ++i) {
        if (kVariantNames[i] == name) {
            return static_cast<OxThemeVariant>(i);
        }
    }
    return OxThemeVariant::standard;
}

// Relies on the enum's order: from midnight on the variants are dark, so a new light one must go
// before it and a new dark one after it. Standard counts as not dark here, though it has a palette
// for each brightness.
bool isDarkVariant(OxThemeVariant v)
{
    return static_cast<int>(v) >= static_cast<int>(OxThemeVariant::midnight);
}

QString nameOf(OxThemeMode m)
{
    return kModeNames[static_cast<int>(m)];
}

OxThemeMode oxThemeModeFromString(const QString& text)
{
    const QString name = lastPart(text);
    for (int i = 0; i < 4; ++i) {
        if (kModeNames[i] == name) {
            return static_cast<OxThemeMode>(i);
        }
    }
    return OxThemeMode::system;
}

// Hour 17 lasts until 17:59, so light runs from 8:00 to 18:00. Anything outside 8..17 is dark,
// values beyond 0..23 included.
OxBrightness scheduledBrightness(int localHour)
{
    return localHour >= 8 && localHour <= 17 ? OxBrightness::light : OxBrightness::dark;
}

const OxThemePalette& OxThemeVariantPalettes::resolve(OxBrightness brightness, OxThemeVariant variant)
{
    // Serves both the standard variant and one missing from the map; for a variant that is found
    // the brightness plays no part.
    const auto& standard =
        brightness == OxBrightness::dark ? OxThemePalette::standardDark() : OxThemePalette::standardLight();
    if (variant == OxThemeVariant::standard) {
        return standard;
    }
    const auto& map = variantPalettes();
    auto it = map.find(variant);
    return it == map.end() ? standard : it->second;
}

// Gives the accent two contrast colours. 150 and 210 degrees lie 30 either side of the opposite
// hue: from 240 they lead to 390 and 450, which wrap to 30 and 90. For an accent with a saturation
// below 0.15, close to grey, the foreground and the day pill dot stand in.
OxEditorAreaColors editorAreaColorsOf(const OxThemePalette& p)
{
    OxColor first = p.foreground;
    OxColor second = p.dayPillDot;
    const OxHsl hsl = toHsl(p.accent);
    if (!(hsl.saturation < 0.15)) {
        // A copy, so alpha, saturation and lightness carry over; the second turn starts again from
        // the accent's hue and not from the first result.
        OxHsl a = hsl;
        a.hue = std::fmod(hsl.hue + 150, 360.0);
        first = fromHsl(a);
        a.hue = std::fmod(hsl.hue + 210, 360.0);
        second = fromHsl(a);
    }
    return {{p.surface, p.foreground.withAlpha(0.22), p.accent, p.surfaceMuted, p.surfaceMuted.withAlpha(0.7),
             p.accent.withAlpha(0.6), first, second, p.accent.withAlpha(0.12), p.foreground.withAlpha(0.2),
             p.surfaceMuted, p.textMuted, p.textMuted, p.textMuted, p.textMuted}};
}

} // namespace pellavo::ox
