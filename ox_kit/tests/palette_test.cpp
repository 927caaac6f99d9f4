/*
 * Checks the palette code against values written out by hand: slot tables, the two building
 * recipes, HSL conversion, blending, contrast helpers, text parsing and the lookup at a widget.
 * Fixed numbers guard the data; expressions repeated on the same inputs guard the recipes, which
 * is why many comparisons of doubles are exact. Whole tables are compared in their 8-bit form
 * instead. The one state that outlives a test is the active palette pair, which the last test
 * replaces and then puts back.
 */
#include "ox_kit/base/context_values.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"

#include <QWidget>

#include <cmath>
#include <limits>

namespace palette_test {

using namespace pellavo::ox;

// Rows stand in the order of colorSlots() and columns in the order of palettes[], so a slot added
// to the class needs a row at the same index here and a new count in the array and in the loop. An
// alpha of 0.75 shows as BF, since 0.75 × 255 = 191.25 rounds to 191.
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
    // The flag is no colour slot, so the loop above cannot see it, yet hoverOverlay() and the
    // other helpers choose by it.
    EXPECT_FALSE(OxThemePalette::standardLight().highContrast);
    EXPECT_FALSE(OxThemePalette::standardDark().highContrast);
    EXPECT_TRUE(OxThemePalette::highContrastPalette().highContrast);
}

// At hue 30 the chroma is 1 and the second channel 1 × (1 - |0.5 - 1|) = 0.5, and 0.5 × 255 =
// 127.5 rounds up to 128, hence the 80 in FF8000. Hue 360 must wrap round to the red of hue 0.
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
        // A grey has no hue to read back, and 360 comes back as 0, so both are left out of the
        // return trip.
        if (c.hsl.saturation > 0 && c.hsl.hue < 360) {
            // The hue is taken from the real channels. From the 8-bit form, hue 30 would come back
            // as 60 × 128 / 255 = 30.12, far outside this tolerance.
            EXPECT_NEAR(toHsl(rgb).hue, c.hsl.hue, 1e-9);
        }
    }
}

TEST(OxThemePalette, DerivedColoursKeepRealChannels)
{
    const auto& light = OxThemePalette::standardLight();
    const auto& dark = OxThemePalette::standardDark();
    // The light border 245 and text 34 mixed at 0.07 give 245 × 0.93 + 34 × 0.07 = 230.23, which
    // is 0.9029 of 255. Rounded to 230 it would be 0.9020, so a tolerance of half a unit in the
    // fourth decimal tells the two apart.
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

// Checks the steps of light() and dark() that fill what a variant leaves unset. The expected mixes
// use the same lerp() on the same inputs, so they must agree to the last bit.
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
    // Addresses are compared, not colours: resolve() hands out the stored palettes themselves, so
    // a copy would fail here even with equal values.
    EXPECT_EQ(&OxThemeVariantPalettes::resolve(OxBrightness::dark, OxThemeVariant::standard),
              &OxThemePalette::standardDark());
    EXPECT_EQ(&OxThemeVariantPalettes::resolve(OxBrightness::light, OxThemeVariant::standard),
              &OxThemePalette::standardLight());
}

// The published base colours of every variant: one wrong digit paints every window
// of that theme in a colour nobody chose.
TEST(OxThemePalette, EveryVariantIsBuiltFromItsPublishedBaseColours)
{
    // The dark flag is written out here rather than asked of isDarkVariant(), so a variant sorted
    // to the wrong side shows up: built by light() instead of dark(), midnight would get white on
    // its accent and not its background colour. Standard has no row, as its two palettes are
    // checked slot by slot above.
    const struct {
        OxThemeVariant variant;
        bool dark;
        uint32_t accent, background, icon, surfaceMuted, border, text;
    } rows[] = {
        {OxThemeVariant::ocean, false, 0xFF1D6FB8, 0xFFF6FAFD, 0xFF2C4A63, 0xFFEEF5FA, 0xFFE2EDF5, 0xFF13293D},
        {OxThemeVariant::sage, false, 0xFF4F7942, 0xFFF7FAF6, 0xFF3A4D36, 0xFFEFF5EC, 0xFFE4EDDF, 0xFF1E2B1C},
        {OxThemeVariant::lavender, false, 0xFF6A4FB8, 0xFFFAF8FD, 0xFF453563, 0xFFF3F0FA, 0xFFEAE4F5, 0xFF241B38},
        {OxThemeVariant::peach, false, 0xFFA85B1D, 0xFFFDF9F5, 0xFF5C4326, 0xFFFAF1E9, 0xFFF4E5D7, 0xFF33220F},
        {OxThemeVariant::rose, false, 0xFFB84A6E, 0xFFFDF8F9, 0xFF5F3242, 0xFFF9EFF2, 0xFFF3E2E8, 0xFF351721},
        {OxThemeVariant::mint, false, 0xFF177863, 0xFFF5FBF9, 0xFF2A5348, 0xFFEBF6F2, 0xFFDEEEE8, 0xFF10322A},
        {OxThemeVariant::sand, false, 0xFF866B3A, 0xFFFBF8F2, 0xFF55492E, 0xFFF6F1E6, 0xFFEEE6D4, 0xFF2E2718},
        {OxThemeVariant::sky, false, 0xFF1D74B3, 0xFFF4FAFE, 0xFF2A4E6E, 0xFFE9F4FC, 0xFFDBEBF8, 0xFF0F2A40},
        {OxThemeVariant::terracotta, false, 0xFFB25438, 0xFFFCF8F6, 0xFF5E3B2C, 0xFFF8EFEA, 0xFFF1E1D9, 0xFF351F16},
        {OxThemeVariant::mist, false, 0xFF3B4754, 0xFFF8F9FA, 0xFF343A42, 0xFFF1F3F5, 0xFFE7EAEE, 0xFF1B1F24},
        {OxThemeVariant::midnight, true, 0xFF6FA8E8, 0xFF0A1220, 0xFFB7C7DD, 0xFF101A2B, 0xFF16233A, 0xFFD6E1F0},
        {OxThemeVariant::abyss, true, 0xFF4FC3D9, 0xFF071417, 0xFFAECDD2, 0xFF0C1B1F, 0xFF122529, 0xFFD2E6E9},
        {OxThemeVariant::forest, true, 0xFF6FBF73, 0xFF0B140D, 0xFFB4CBB7, 0xFF101B12, 0xFF162419, 0xFFD8E5D9},
        {OxThemeVariant::wine, true, 0xFFD96A8B, 0xFF170B10, 0xFFD4B6C0, 0xFF1F1016, 0xFF2A161E, 0xFFEBD9DF},
        {OxThemeVariant::amethyst, true, 0xFFA17FE0, 0xFF120D1C, 0xFFC5B8DA, 0xFF191226, 0xFF221933, 0xFFE2DAEE},
        {OxThemeVariant::amber, true, 0xFFE0A458, 0xFF121110, 0xFFC8C2B8, 0xFF181715, 0xFF201E1B, 0xFFE0DCD5},
        {OxThemeVariant::petrol, true, 0xFF3FB8AF, 0xFF0A1416, 0xFFAFC9CC, 0xFF101D20, 0xFF15272B, 0xFFD4E4E6},
        {OxThemeVariant::chocolate, true, 0xFFC88A5E, 0xFF150F0B, 0xFFD0BFB1, 0xFF1D1510, 0xFF271C15, 0xFFE8DDD4},
        {OxThemeVariant::slate, true, 0xFF8FA6C2, 0xFF10141A, 0xFFB9C1CC, 0xFF161B23, 0xFF1E252F, 0xFFD9DEE6},
        {OxThemeVariant::moss, true, 0xFF9CB868, 0xFF10130C, 0xFFBEC7AD, 0xFF161A11, 0xFF1D2317, 0xFFDCE2D2},
    };
    for (const auto& row : rows) {
        const auto c = [](uint32_t argb) { return OxColor::fromArgb(argb); };
        // The expected palette goes through the same recipes as the real one, so this finds wrong
        // base colours and not a wrong recipe, which would change both sides alike. The optional
        // inputs stay unset, as they do in variantPalettes().
        OxThemePalette built;
        if (row.dark) {
            OxThemePalette::DarkInputs in;
            in.accent = c(row.accent);
            in.background = c(row.background);
            in.icon = c(row.icon);
            in.onAccent = c(row.background);
            in.surfaceMuted = c(row.surfaceMuted);
            in.border = c(row.border);
            in.text = c(row.text);
            built = OxThemePalette::dark(in);
        } else {
            OxThemePalette::LightInputs in;
            in.accent = c(row.accent);
            in.background = c(row.background);
            in.icon = c(row.icon);
            in.emphasis = c(row.accent);
            in.surfaceMuted = c(row.surfaceMuted);
            in.border = c(row.border);
            in.text = c(row.text);
            built = OxThemePalette::light(in);
        }
        const auto& resolved = OxThemeVariantPalettes::resolve(row.dark ? OxBrightness::dark : OxBrightness::light,
                                                               row.variant);
        for (const auto& slot : OxThemePalette::colorSlots())
            EXPECT_EQ((resolved.*slot.member).toArgb(), (built.*slot.member).toArgb())
                << nameOf(row.variant).toStdString() << " " << slot.name;
    }
}

TEST(OxThemePalette, InterpolationSwitchesTheFlagAtHalfway)
{
    const auto& a = OxThemePalette::standardLight();
    const auto& b = OxThemePalette::highContrastPalette();
    EXPECT_FALSE(OxThemePalette::interpolate(a, b, 0.49).highContrast);
    EXPECT_TRUE(OxThemePalette::interpolate(a, b, 0.5).highContrast);
    // NaN fails the test t >= 0.5, which by itself would keep the start's flag; interpolate() asks
    // for NaN separately.
    EXPECT_TRUE(OxThemePalette::interpolate(a, b, std::numeric_limits<double>::quiet_NaN()).highContrast);
    const auto mid = OxThemePalette::interpolate(a, OxThemePalette::standardDark(), 0.5);
    EXPECT_DOUBLE_EQ(mid.surface.r, (1.0 + 0x0D / 255.0) / 2);
    // The ends are compared exactly. This holds because lerp() weights both sides: at t = 1 the
    // start is multiplied by 0 and the end by 1.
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
    // High contrast keeps its one shadow entry with the usual offset and blur and makes it
    // transparent, so the list does not come back empty.
    EXPECT_EQ(shadows[0].color.a, 0.0);
    EXPECT_EQ(shadows[0].dy, 4);
    EXPECT_EQ(shadows[0].blurRadius, 16);
}

TEST(OxThemePalette, ChoicesParseFromTheirTextForms)
{
    // What counts is the text after the last dot, so both the prefixed and the bare form work. An
    // unknown name and an empty text give standard instead of an error.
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
    // Both edges of the day: hour 17 is still light, so the change comes at 18:00, and 7 is still
    // dark, so the other comes at 8:00.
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
    // Stops the test if rounding moves the value off the limit, for then the lines below would no
    // longer show which side the limit falls on.
    ASSERT_EQ(toHsl(coloured.accent).saturation, 0.15);
    const auto turned = editorAreaColorsOf(coloured);
    EXPECT_NEAR(toHsl(turned.colors[6]).hue, 150, 1e-9);
    EXPECT_NEAR(toHsl(turned.colors[7]).hue, 210, 1e-9);
    EXPECT_NEAR(toHsl(turned.colors[6]).saturation, 0.15, 1e-12);
    EXPECT_NEAR(toHsl(turned.colors[6]).lightness, 0.2, 1e-12);

    // Both standard accents are greys, with a saturation of 0, so the two contrast colours stay
    // the palette's own.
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
    // Declared after root, so it is destroyed first and leaves its parent before root deletes its
    // remaining children.
    QWidget child(&root);
    EXPECT_EQ(OxThemePalette::of(&child), OxThemePalette::activeLight());
    // The theme is set on the root and read through the child. It names no palette, so the active
    // dark one applies, which at this point must still be the standard one.
    setContextValue(&root, OxThemeData{OxBrightness::dark, std::nullopt});
    EXPECT_EQ(OxThemePalette::of(&child), OxThemePalette::standardDark());
    const auto& wine = OxThemeVariantPalettes::resolve(OxBrightness::dark, OxThemeVariant::wine);
    OxThemePalette::setActive(OxThemePalette::standardLight(), wine);
    EXPECT_EQ(OxThemePalette::of(&child), wine);
    // The active pair is shared by the whole process, so it is put back before other tests read
    // it.
    OxThemePalette::setActive(OxThemePalette::standardLight(), OxThemePalette::standardDark());
    setContextValue(&root, OxThemeData{OxBrightness::dark, OxThemePalette::highContrastPalette()});
    EXPECT_EQ(OxThemePalette::of(&child), OxThemePalette::highContrastPalette());
}

} // namespace palette_test
