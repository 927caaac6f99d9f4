#include "ox_kit/base/context_values.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"

#include <QWidget>

#include <cmath>
#include <limits>

namespace palette_test {

using namespace pellavo::ox;

TEST(OxThemePalette, StandardPalettesMatchTheirTablesSlotBySlot)
{
    // ARGB per slot: standard light, standard dark, high contrast (the derived
    // skeleton colours and disabled fill at their nearest 8-bit form).
    const uint32_t expected[23][3] = {
        {0xFFFFFFFF, 0xFF0D0D0D, 0xFFFFFFFF}, {0xFF0D0D0D, 0xFF0D0D0D, 0xFF000000},
        {0xFF222222, 0xFFDDDDDD, 0xFF000000}, {0xFF454545, 0xFFDDDDDD, 0xFF444444},
        {0xFF222222, 0xFFDDDDDD, 0xFF000000}, {0xFF607D8B, 0xFF454545, 0xFF444444},
        {0xFFFAFAFA, 0xFF121212, 0xFFFFFFFF}, {0xFF323232, 0xFFCDCDCD, 0xFF000000},
        {0xFFF5F5F5, 0xFF171717, 0xFF000000}, {0xBFF5F5F5, 0xBF171717, 0xFFEFEFEF},
        {0xFF0D0D0D, 0xFFFFFFFF, 0xFF000000}, {0xFFFFFFFF, 0xFF0D0D0D, 0xFFFFFFFF},
        {0xFFF5F5F5, 0xFF171717, 0xFF000000}, {0xFF222222, 0xFFFFFFFF, 0xFF000000},
        {0xFFFAFAFA, 0xFF0D0D0D, 0xFFFFFFFF}, {0xFFF5F5F5, 0xFF171717, 0xFF000000},
        {0xFFF5F5F5, 0xFF171717, 0xFF000000}, {0xFFFAFAFA, 0xFF121212, 0xFFFFFFFF},
        {0xFFFAFAFA, 0xFF121212, 0xFF000000}, {0xFFF5F5F5, 0xFF323232, 0xFF767676},
        {0xFF888888, 0x8AFFFFFF, 0xFF444444}, {0xFFE6E6E6, 0xFF2B2B2B, 0xFFB0B0B0},
        {0xFFF6F6F6, 0xFF404040, 0xFFE0E0E0},
    };
    const OxThemePalette* palettes[3] = {&OxThemePalette::standardLight(), &OxThemePalette::standardDark(),
                                         &OxThemePalette::highContrastPalette()};
    for (int column = 0; column < 3; ++column) {
        for (int i = 0; i < 23; ++i) {
            const auto& slot = OxThemePalette::colorSlots()[i];
            EXPECT_EQ((palettes[column]->*slot.member).toArgb(), expected[i][column])
                << slot.name << " in column " << column;
        }
    }
    EXPECT_FALSE(OxThemePalette::standardLight().highContrast);
    EXPECT_FALSE(OxThemePalette::standardDark().highContrast);
    EXPECT_TRUE(OxThemePalette::highContrastPalette().highContrast);
}

TEST(OxColor, HslAroundTheWheelGivesTheStandardRgb)
{
    // One hue in each sixth of the wheel, and a grey; the alpha rides along.
    const struct {
        OxHsl hsl;
        uint32_t argb;
    } cases[] = {
        {{1, 0, 1, 0.5}, 0xFFFF0000u},     {{1, 30, 1, 0.5}, 0xFFFF8000u},    {{1, 90, 1, 0.5}, 0xFF80FF00u},
        {{1, 150, 1, 0.5}, 0xFF00FF80u},   {{1, 210, 1, 0.5}, 0xFF0080FFu},   {{1, 270, 1, 0.5}, 0xFF8000FFu},
        {{1, 300, 1, 0.5}, 0xFFFF00FFu},   {{1, 330, 1, 0.5}, 0xFFFF0080u},   {{0.5, 240, 0.5, 0.25}, 0x80202060u},
        {{1, 0, 0, 0.5}, 0xFF808080u},     {{1, 360, 1, 0.5}, 0xFFFF0000u},
    };
    for (const auto& c : cases) {
        const OxColor rgb = fromHsl(c.hsl);
        EXPECT_EQ(rgb.toArgb(), c.argb) << "hue " << c.hsl.hue << " saturation " << c.hsl.saturation;
        if (c.hsl.saturation > 0 && c.hsl.hue < 360) {
            EXPECT_NEAR(toHsl(rgb).hue, c.hsl.hue, 1e-9);
        }
    }
}

TEST(OxThemePalette, DerivedColoursKeepRealChannels)
{
    const auto& light = OxThemePalette::standardLight();
    const auto& dark = OxThemePalette::standardDark();
    EXPECT_NEAR(light.skeletonBase.r, 0.9029, 5e-5);
    EXPECT_NEAR(light.skeletonHighlight.r, 0.9660, 5e-5);
    EXPECT_NEAR(dark.skeletonBase.g, 0.1678, 5e-5);
    EXPECT_NEAR(dark.skeletonHighlight.b, 0.2517, 5e-5);
    EXPECT_EQ(light.disabledFill.a, 0.75);
    EXPECT_EQ(dark.disabledFill.a, 0.75);
    EXPECT_EQ(light.disabledFill.withAlpha(1), light.border);
    // The 8-bit form of a derived channel is not the channel.
    EXPECT_NE(light.skeletonBase.r, 0xE6 / 255.0);
}

TEST(OxThemePalette, VariantsFollowTheirRecipes)
{
    const auto& ocean = OxThemeVariantPalettes::resolve(OxBrightness::light, OxThemeVariant::ocean);
    const auto text = OxColor::fromArgb(0xFF13293D);
    const auto background = OxColor::fromArgb(0xFFF6FAFD);
    EXPECT_EQ(ocean.textMuted, lerp(text, background, 0.25));
    EXPECT_EQ(ocean.hint, ocean.textMuted);
    EXPECT_EQ(ocean.dayPillDot, ocean.textMuted);
    EXPECT_EQ(ocean.configTileDivider, OxColor::fromArgb(0xFFE2EDF5));
    EXPECT_EQ(ocean.progress, ocean.accent);  // the accent passed again as emphasis
    EXPECT_EQ(ocean.onAccent, OxColor::fromArgb(0xFFFFFFFF));

    const auto& midnight = OxThemeVariantPalettes::resolve(OxBrightness::dark, OxThemeVariant::midnight);
    EXPECT_EQ(midnight.configTileDivider,
              lerp(OxColor::fromArgb(0xFF16233A), OxColor::fromArgb(0xFFD6E1F0), 0.25));
    EXPECT_EQ(midnight.onAccent, OxColor::fromArgb(0xFF0A1220));  // the background passed again
    EXPECT_EQ(midnight.textMuted, lerp(OxColor::fromArgb(0xFFD6E1F0), OxColor::fromArgb(0xFF0A1220), 0.3));

    // A dark variant asked for light comes back dark; standard follows the brightness.
    EXPECT_EQ(&OxThemeVariantPalettes::resolve(OxBrightness::light, OxThemeVariant::midnight), &midnight);
    EXPECT_EQ(&OxThemeVariantPalettes::resolve(OxBrightness::dark, OxThemeVariant::standard),
              &OxThemePalette::standardDark());
    EXPECT_EQ(&OxThemeVariantPalettes::resolve(OxBrightness::light, OxThemeVariant::standard),
              &OxThemePalette::standardLight());
}

TEST(OxThemePalette, InterpolationSwitchesTheFlagAtHalfway)
{
    const auto& a = OxThemePalette::standardLight();
    const auto& b = OxThemePalette::highContrastPalette();
    EXPECT_FALSE(OxThemePalette::interpolate(a, b, 0.49).highContrast);
    EXPECT_TRUE(OxThemePalette::interpolate(a, b, 0.5).highContrast);
    EXPECT_TRUE(OxThemePalette::interpolate(a, b, std::numeric_limits<double>::quiet_NaN()).highContrast);
    const auto mid = OxThemePalette::interpolate(a, OxThemePalette::standardDark(), 0.5);
    EXPECT_DOUBLE_EQ(mid.surface.r, (1.0 + 0x0D / 255.0) / 2);
    EXPECT_EQ(OxThemePalette::interpolate(a, b, 0), a);
    EXPECT_EQ(OxThemePalette::interpolate(a, b, 1), b);
}

TEST(OxThemePalette, HelpersFollowContrast)
{
    const auto hover = OxThemePalette::hoverOverlay(OxThemePalette::standardDark());
    EXPECT_EQ(hover, OxColor::fromArgb(0xFFDDDDDD).withAlpha(0.06));
    EXPECT_EQ(OxThemePalette::hoverOverlay(OxThemePalette::highContrastPalette()),
              OxColor::fromArgb(0xFF000000).withAlpha(0.12));
    EXPECT_EQ(OxThemePalette::pressedOverlay(OxThemePalette::highContrastPalette()).a, 0.20);
    EXPECT_EQ(OxThemePalette::selectionFill(OxThemePalette::standardLight()),
              OxColor::fromArgb(0xFF0D0D0D).withAlpha(0.12));
    EXPECT_EQ(OxThemePalette::selectionFill(OxThemePalette::highContrastPalette()).a, 0.16);
    const auto shadows = OxThemePalette::raisedShadows(OxThemePalette::highContrastPalette());
    ASSERT_EQ(shadows.size(), 1u);
    EXPECT_EQ(shadows[0].color.a, 0.0);
    EXPECT_EQ(shadows[0].dy, 4);
    EXPECT_EQ(shadows[0].blurRadius, 16);
}

TEST(OxThemePalette, ChoicesParseFromTheirTextForms)
{
    const std::pair<const char*, OxThemeVariant> variants[] = {
        {"OxThemeVariant.rose", OxThemeVariant::rose}, {"rose", OxThemeVariant::rose},
        {"pink", OxThemeVariant::standard},           {"", OxThemeVariant::standard},
        {"OxThemeVariant.moss", OxThemeVariant::moss}, {"a.b.midnight", OxThemeVariant::midnight},
    };
    for (const auto& [text, variant] : variants) {
        EXPECT_EQ(oxThemeVariantFromString(QString::fromUtf8(text)), variant) << text;
    }
    EXPECT_EQ(oxThemeModeFromString(QStringLiteral("OxThemeMode.dark")), OxThemeMode::dark);
    EXPECT_EQ(oxThemeModeFromString(QStringLiteral("scheduled")), OxThemeMode::scheduled);
    EXPECT_EQ(oxThemeModeFromString(QStringLiteral("OxThemeMode.dusk")), OxThemeMode::system);
    EXPECT_EQ(scheduledBrightness(8), OxBrightness::light);
    EXPECT_EQ(scheduledBrightness(17), OxBrightness::light);
    EXPECT_EQ(scheduledBrightness(18), OxBrightness::dark);
    EXPECT_EQ(scheduledBrightness(7), OxBrightness::dark);
}

TEST(OxThemePalette, EditorAreaContrastColoursTurnOnlyForColouredAccents)
{
    // Saturation exactly 0.15 (lightness 0.2, chroma 0.06): the grey test is strict.
    OxThemePalette coloured = OxThemePalette::standardLight();
    coloured.accent = {1, 0.23, 0.17, 0.17};
    ASSERT_EQ(toHsl(coloured.accent).saturation, 0.15);
    const auto turned = editorAreaColorsOf(coloured);
    EXPECT_NEAR(toHsl(turned.colors[6]).hue, 150, 1e-9);
    EXPECT_NEAR(toHsl(turned.colors[7]).hue, 210, 1e-9);
    EXPECT_NEAR(toHsl(turned.colors[6]).saturation, 0.15, 1e-12);
    EXPECT_NEAR(toHsl(turned.colors[6]).lightness, 0.2, 1e-12);

    for (const auto* p : {&OxThemePalette::standardLight(), &OxThemePalette::standardDark()}) {
        const auto colors = editorAreaColorsOf(*p);
        EXPECT_EQ(colors.colors[6], p->foreground);
        EXPECT_EQ(colors.colors[7], p->dayPillDot);
        EXPECT_EQ(colors.colors[1], p->foreground.withAlpha(0.22));
    }
}

TEST(OxThemePalette, OfFallsBackOnTheActivePaletteOfTheBrightness)
{
    pellavo::ox::testing::kitTestApp();
    QWidget root;
    QWidget child(&root);
    EXPECT_EQ(OxThemePalette::of(&child), OxThemePalette::activeLight());
    setContextValue(&root, OxThemeData{OxBrightness::dark, std::nullopt});
    EXPECT_EQ(OxThemePalette::of(&child), OxThemePalette::standardDark());
    const auto& wine = OxThemeVariantPalettes::resolve(OxBrightness::dark, OxThemeVariant::wine);
    OxThemePalette::setActive(OxThemePalette::standardLight(), wine);
    EXPECT_EQ(OxThemePalette::of(&child), wine);
    OxThemePalette::setActive(OxThemePalette::standardLight(), OxThemePalette::standardDark());
    setContextValue(&root, OxThemeData{OxBrightness::dark, OxThemePalette::highContrastPalette()});
    EXPECT_EQ(OxThemePalette::of(&child), OxThemePalette::highContrastPalette());
}

} // namespace palette_test
