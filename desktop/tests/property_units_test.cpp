// Numbers, lengths and colours as the property panels show and store them.
#include "desktop/features/properties/property_units.h"
#include "desktop/features/properties/text_scale.h"

#include "desktop/tests/desktop_support.h"
#include "engine/tests/editor_deck.h"

#include <gtest/gtest.h>

namespace property_units_test {

using namespace pellavo::desktop;
using pellavo::engine::RulerUnit;
using pellavo::l10n::Locale;
using namespace pellavo::model;

namespace {

// The parsed result is dereferenced unchecked, so pass only tags that fromTag accepts.
Locale locale(const char* tag)
{
    return *Locale::fromTag(QString::fromLatin1(tag));
}

} // namespace

TEST(PropertyUnits, DecimalsFollowTheInterfaceLanguage)
{
    struct Row {
        const char* locale;
        double value;
        const char* text;
    };
    // Values are rounded to two decimals, then trailing zeros and a bare separator go, so 2.0
    // gives "2". The double nearest 1.005 lies slightly below it and rounds to 1.00, hence "1".
    // -0.001 loses its sign along with its digits, and thousands are not grouped.
    const Row rows[] = {
        {"de", 1.5, "1,5"},   {"en", 1.5, "1.5"},   {"ja", 1.5, "1.5"},    {"de", 2.0, "2"},
        {"pt_BR", 1.15, "1,15"}, {"en", 2.54, "2.54"}, {"en", 100, "100"},  {"en", -0.001, "0"},
        {"en", 1.005, "1"},   {"fr", 1234.5678, "1234,57"}, {"en", std::nan(""), "NaN"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(formatDecimal(locale(row.locale), row.value), QString::fromLatin1(row.text))
            << row.locale << " " << row.value;
    // With no decimals there is no separator, and trimming zeros regardless would turn "100" into
    // "1".
    EXPECT_EQ(formatDecimal(locale("en"), 100, 0), QStringLiteral("100")) << "integer digits are never trimmed";
}

TEST(PropertyUnits, RulerUnitAndLengthsByLocale)
{
    struct Row {
        const char* locale;
        RulerUnit unit;
    };
    // The region decides when there is one: en_GB is metric although plain "en" means inches.
    const Row rows[] = {{"en", RulerUnit::inches},      {"en_US", RulerUnit::inches},
                        {"en_GB", RulerUnit::centimeters}, {"de", RulerUnit::centimeters},
                        {"pt_BR", RulerUnit::centimeters}, {"iw", RulerUnit::centimeters}};
    for (const Row& row : rows)
        EXPECT_EQ(rulerUnitForLocale(locale(row.locale)), row.unit) << row.locale;
    EXPECT_EQ(decimalSeparatorOf(locale("iw")), QChar(u','));

    EXPECT_EQ(914400.0 / LengthUnit::kInches.emuPerUnit, 1.0);
    EXPECT_EQ(formatDecimal(locale("en_GB"), 914400.0 / LengthUnit::kCentimeters.emuPerUnit), QStringLiteral("2.54"));
    // A null widget is allowed and gives centimetres.
    EXPECT_EQ(LengthUnit::of(static_cast<const QWidget*>(nullptr)), LengthUnit::kCentimeters);
    // One point is 12700 EMU, so 0.5 gives 6350 and 1.25 gives 15875; the sign is kept.
    EXPECT_EQ(pointsToEmu(0.5), 6350);
    EXPECT_EQ(pointsToEmu(1.25), 15875);
    EXPECT_EQ(pointsToEmu(-0.5), -6350);
}

TEST(ThemeSwatches, PaletteOfTheSlideThenTheStandardColours)
{
    using namespace editor_deck;
    DeckEditor tab(oneSlideDeck({}));
    const auto swatches = themeSwatchesOf(tab.controller);
    // The size is asserted first because the lines below index up to 19. Theme colours with a role
    // come first, and by index 10 the standard colours, which have none, have begun.
    ASSERT_EQ(swatches.size(), 20u);
    EXPECT_EQ(swatches[0].role, ThemeColorRole::background1);
    EXPECT_EQ(swatches[4].role, ThemeColorRole::accent1);
    EXPECT_FALSE(swatches[10].role);
    EXPECT_EQ(swatches[10].color, 0xC00000);
    EXPECT_EQ(swatches[19].color, 0x7030A0);

    // Without a slide there is no theme to read, so the standard colours alone remain, not an
    // empty list.
    tab.controller.setSlide(std::nullopt);
    EXPECT_EQ(themeSwatchesOf(tab.controller), standardSwatches());
}

TEST(ThemeSwatches, PickedColoursBecomeThemeReferencesOnlyWhenOpaque)
{
    // White appears under two roles to test which one is chosen, and red has no role to show that
    // a matching colour alone does not make a theme reference.
    const std::vector<ThemeSwatch> palette{{0xFFFFFF, ThemeColorRole::background1},
                                           {0xFFFFFF, ThemeColorRole::background2},
                                           {0x000000, ThemeColorRole::text1},
                                           {0xFF0000, std::nullopt}};
    const auto white = colorValueOf(QColor::fromRgbF(1, 1, 1, 1), palette);
    ASSERT_TRUE(white->isTheme());
    EXPECT_EQ(white->as<ThemeColor>().role, ThemeColorRole::background1) << "the first role wins";

    const auto half = colorValueOf(QColor::fromRgbF(1, 1, 1, 0.5), palette);
    ASSERT_TRUE(half->isFixed());
    // QColor keeps alpha in 16 bits, so 0.5 comes back as about 0.500008. The exact comparison
    // holds because alpha is rounded to thousandths.
    EXPECT_EQ(half->as<FixedColor>().alpha, 0.5);

    // The same rounding decides what counts as opaque: 0.99951 becomes 1 and keeps the theme
    // reference, while 0.9994 becomes 0.999 and gives a fixed colour.
    EXPECT_TRUE(colorValueOf(QColor::fromRgbF(1, 1, 1, 0.99951), palette)->isTheme());
    const auto nearly = colorValueOf(QColor::fromRgbF(1, 1, 1, 0.9994), palette);
    ASSERT_TRUE(nearly->isFixed());
    EXPECT_DOUBLE_EQ(nearly->as<FixedColor>().alpha, 0.999);
    EXPECT_TRUE(colorValueOf(QColor(255, 0, 0), palette)->isFixed()) << "a standard colour has no role";
    EXPECT_TRUE(colorValueOf(QColor(255, 255, 255), standardSwatches())->isFixed());

    // Half of 255 is 127.5, which rounds up to 128. An alpha above 1 is limited to full opacity.
    EXPECT_EQ(displayColorOf(FixedColor(0x336699, 0.5)), QColor(0x33, 0x66, 0x99, 128));
    EXPECT_EQ(displayColorOf(FixedColor(0x336699, 3)).alpha(), 255);
    EXPECT_EQ(swatchColors(palette)[2], QColor(0, 0, 0));
}

TEST(TextScale, LargeTextFromAHundredAndFortyFivePercentAndWidthsScaled)
{
    struct Row {
        double factor;
        bool large;
        double width;
    };
    // The limit of 1.45 is itself large. Widths grow in proportion even below it, as 44 * 1.44 =
    // 63.36, while a factor of 0 or NaN counts as 1 and leaves 44.
    const Row rows[] = {{1.0, false, 44}, {1.44, false, 63.36}, {1.45, true, 63.8}, {1.5, true, 66}, {0, false, 44},
                        {std::nan(""), false, 44}};
    for (const Row& row : rows) {
        // The source refers to the current row, so it is replaced on each pass and cleared after
        // the loop, before the rows go out of scope.
        TextScale::setSource([&] { return row.factor; });
        EXPECT_EQ(isLargeText(), row.large) << row.factor;
        EXPECT_DOUBLE_EQ(scaledWidth(44), row.width) << row.factor;
    }
    TextScale::setSource(nullptr);
}

} // namespace property_units_test
