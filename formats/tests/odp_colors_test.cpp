/*
 * Checks how OdfStyleSheet turns ODF colour attributes and complex colour elements into model
 * colours that are either fixed or tied to the theme. The helpers build a small XML element
 * through OdfElementFixture, pass it to one OdfStyleSheet function and turn the result into text,
 * so most expectations are plain string comparisons. What a theme colour resolves to depends on
 * the OdfStyleContext or ColorMap that is handed in, which is why the same XML can give different
 * results here. The tests share no mutable state and can run in any order.
 */
#include "formats/odp/odf_style_sheet.h"

#include "model/style/color.h"
#include "model/style/color_map.h"
#include "model/style/theme_colors.h"

#include "odp_style_fixture.h"
#include "xml_test_support.h"

#include <gtest/gtest.h>

#include <QString>

namespace odp_colors_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using pellavo::model::ColorAdjustment;
using pellavo::model::ColorAdjustmentKind;
using pellavo::model::ColorMap;
using pellavo::model::ThemeColorRole;
using pellavo::model::ThemeColors;
using pellavo::model::ThemeSlot;

// A null reference becomes "(unset)", so a missing colour can stand in the same expectation tables
// as a real one and a mismatch prints readable text.
QString textOf(const pellavo::model::Ref<pellavo::model::ColorValue>& color)
{
    return color ? color->toString() : QStringLiteral("(unset)");
}

// Pins accent1 to #4472c4, so the distances worked out in the cases below do not depend on what
// office() holds for that slot.
OdfStyleContext themed(ColorMap map = {})
{
    OdfStyleContext context;
    context.themeColors = ThemeColors::office().withSlot(ThemeSlot::accent1, 0x4472c4);
    context.colorMap = map;
    return context;
}

TEST(OdpColors, ParseColorTakesOnlySixHexDigitsAfterTheSign)
{
    // nullopt means the text is refused, which differs from 0, a valid black. Blanks around the
    // value are dropped, but "# ff000" must fail: it has the right seven characters, and a number
    // parser that skips leading spaces would accept it.
    const struct {
        const char16_t* text;
        std::optional<int32_t> rgb;
    } cases[] = {
        {u"#FF0000", 0xff0000}, {u"#ff0000", 0xff0000}, {u"  #ff0000 ", 0xff0000}, {u"#0a0B0c", 0x0a0b0c},
        {u"#f00", std::nullopt}, {u"red", std::nullopt}, {u"#ff000080", std::nullopt}, {u"ff0000", std::nullopt},
        {u"#ff00g0", std::nullopt}, {u"", std::nullopt}, {u"# ff000", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OdfStyleSheet::parseColor(QStringView(c.text)), c.rgb) << QString::fromUtf16(c.text).toStdString();
    // An absent attribute gives no colour, just as malformed text does.
    EXPECT_EQ(OdfStyleSheet::parseColor(std::nullopt), std::nullopt);
}

// The colour of one style:text-properties element.
QString textColorOf(const QString& attributes, const QString& children, const OdfStyleContext& context)
{
    // The attributes are pasted in as raw XML, so callers supply their own quotes and escaping.
    // The colour is turned into text while the fixture is still alive.
    const OdfElementFixture fixture(QStringLiteral("<style:text-properties ") + attributes + u'>' + children
                                    + QStringLiteral("</style:text-properties>"));
    return textOf(OdfStyleSheet::textColor(fixture.element(), context));
}

TEST(OdpColors, TextColourKeepsTheThemeColourWhileTheFileAgreesWithIt)
{
    const QString accent1 = QStringLiteral("<loext:char-complex-color loext:color-type=\"theme\" "
                                           "loext:theme-type=\"accent1\"/>");
    // There is no loext:color-type here, and the element still has to count as a theme colour.
    const QString lumMod = QStringLiteral("<loext:char-complex-color loext:theme-type=\"accent1\">"
                                          "<loext:transformation loext:type=\"lummod\" loext:value=\"7500\"/>"
                                          "</loext:char-complex-color>");
    // The theme colour wins only if each channel of fo:color lies within 12 of it; otherwise the
    // written colour is kept as fixed. The comparison has to use the adjusted theme colour: in the
    // last row red is 0x2f, 21 below the 0x44 of plain accent1, yet the theme colour is kept.
    // Opacity becomes an alpha adjustment on a theme colour (40% gives 40000) but a fraction on a
    // fixed one. 150% and unreadable opacity both end up opaque.
    const struct {
        const char* attributes;
        QString children;
        bool theme;
        const char* expected;
    } cases[] = {
        {"fo:color=\"#4472c4\"", accent1, true, "ThemeColor(accent1)"},
        {"fo:color=\"#4a78ca\"", accent1, true, "ThemeColor(accent1)"},        // within 12 each
        {"fo:color=\"#507ed0\"", accent1, true, "ThemeColor(accent1)"},        // 12 away each
        {"fo:color=\"#5080d0\"", accent1, true, "FixedColor(#5080d0)"},        // green 14 away
        {"fo:color=\"#4472c4\" loext:opacity=\"40%\"", accent1, true, "ThemeColor(accent1, [alpha(40000)])"},
        {"fo:color=\"#4472c4\" loext:opacity=\"50%\"", {}, true, "FixedColor(#4472c4, 0.5)"},
        {"fo:color=\"#4472c4\" loext:opacity=\"150%\"", {}, true, "FixedColor(#4472c4)"},
        {"fo:color=\"#4472c4\" loext:opacity=\"x\"", {}, true, "FixedColor(#4472c4)"},
        {"fo:color=\"#4472c4\"", accent1, false, "FixedColor(#4472c4)"},       // no theme colours
        {"fo:color=\"#000000\" style:use-window-font-color=\"true\"", {}, true, "(unset)"},
        {"fo:color=\"#000000\" style:use-window-font-color=\"false\"", {}, true, "FixedColor(#000000)"},
        {"", accent1, true, "(unset)"},                                     // a complex colour alone
        {"fo:color=\"blue\"", {}, true, "(unset)"},
        // lumMod 75 % of #4472c4 settles near #2f5597.
        {"fo:color=\"#2f5597\" loext:opacity=\"50%\"", lumMod, true,
         "ThemeColor(accent1, [lumMod(75000), alpha(50000)])"},
    };
    for (const auto& c : cases) {
        // The empty context carries no theme colours, so even a matching complex colour falls back
        // to the fixed one.
        const OdfStyleContext context = c.theme ? themed() : OdfStyleContext{};
        EXPECT_EQ(textColorOf(QString::fromUtf8(c.attributes), c.children, context), QString::fromUtf8(c.expected))
            << c.attributes;
    }
}

// The theme colour of one complex colour element.
QString complexOf(const QString& xml, const ColorMap& map = {})
{
    const OdfElementFixture fixture(xml);
    return textOf(OdfStyleSheet::complexColor(fixture.element(), map));
}

TEST(OdpColors, ComplexColourNamesTheRoleAndItsAdjustments)
{
    // Type names match in any letter case, and adjustments keep their file order. Percentages are
    // scaled by ten, 7500 to 75000, while hue stays at 5400000. An unknown type or unusable value
    // is kept as unknown(name=value) rather than dropped; ten times 999999999 would not fit in 32
    // bits.
    EXPECT_EQ(complexOf("<loext:fill-complex-color loext:color-type=\"theme\" loext:theme-type=\"accent2\">"
                        "<loext:transformation loext:type=\"LumMod\" loext:value=\"7500\"/>"
                        "<loext:transformation loext:type=\"lumoff\" loext:value=\"2500\"/>"
                        "<loext:transformation loext:type=\"hue\" loext:value=\"5400000\"/>"
                        "<loext:transformation loext:type=\"glow\" loext:value=\"3\"/>"
                        "<loext:transformation loext:type=\"alpha\" loext:value=\"x\"/>"
                        "<loext:transformation loext:type=\"sat\" loext:value=\"999999999\"/>"
                        "</loext:fill-complex-color>"),
              "ThemeColor(accent2, [lumMod(75000), lumOff(25000), hue(5400000), unknown(glow=3), "
              "unknown(alpha=x), unknown(sat=999999999)])");
    // An explicit color-type other than theme overrules a valid theme-type.
    EXPECT_EQ(complexOf("<loext:fill-complex-color loext:color-type=\"custom\" loext:theme-type=\"accent2\"/>"),
              "(unset)");
    EXPECT_EQ(complexOf("<loext:fill-complex-color loext:theme-type=\"followed-hyperlink\"/>"),
              "ThemeColor(followedHyperlink)");
    // text1 is a role and not a name that theme-type accepts; roles come in through pellavo:role,
    // as in the next case.
    EXPECT_EQ(complexOf("<loext:fill-complex-color loext:theme-type=\"text1\"/>"), "(unset)");
    EXPECT_EQ(complexOf("<loext:fill-complex-color pellavo:role=\"background2\"/>"), "ThemeColor(background2)");
    // An unrecognised role is ignored and theme-type decides.
    EXPECT_EQ(complexOf("<loext:fill-complex-color pellavo:role=\"nothing\" loext:theme-type=\"dark2\"/>"),
              "ThemeColor(dark2)");
}

TEST(OdpColors, OwnRoleRefinesTheThemeTypeOnlyWhereTheMapAgrees)
{
    const QString xml = QStringLiteral(
        "<loext:char-complex-color loext:theme-type=\"dark1\" pellavo:role=\"text1\"/>");
    // The standard map sends text1 to dark1.
    EXPECT_EQ(complexOf(xml), "ThemeColor(text1)");
    // Now text1 leads to light1 while the element says dark1. The two disagree, so theme-type wins
    // and the role is dropped.
    const ColorMap inverted = ColorMap().withSlot(ThemeColorRole::text1, ThemeSlot::light1);
    EXPECT_EQ(complexOf(xml, inverted), "ThemeColor(dark1)");
    // With light1 in the element the same inverted map agrees again, so the role is kept.
    EXPECT_EQ(complexOf(QStringLiteral("<loext:char-complex-color loext:theme-type=\"light1\" "
                                       "pellavo:role=\"text1\"/>"),
                        inverted),
              "ThemeColor(text1)");
}

TEST(OdpColors, ColourWithThemeNeedsAComplexColourAndThemeColours)
{
    // The colour passed below equals accent1 exactly, so a fixed result can only come from the
    // missing element or the missing theme colours, not from a colour mismatch.
    const OdfElementFixture fixture(QStringLiteral("<loext:fill-complex-color loext:theme-type=\"accent1\"/>"));
    EXPECT_EQ(textOf(OdfStyleSheet::colorWithTheme(nullptr, 0x4472c4, themed(), 1.0)), "FixedColor(#4472c4)");
    EXPECT_EQ(textOf(OdfStyleSheet::colorWithTheme(fixture.element(), 0x4472c4, {}, 1.0)), "FixedColor(#4472c4)");
    // An alpha of 0.25 is recorded as 25000, on a scale where 100000 is opaque.
    EXPECT_EQ(textOf(OdfStyleSheet::colorWithTheme(fixture.element(), 0x4472c4, themed(), 0.25)),
              "ThemeColor(accent1, [alpha(25000)])");
    // Only the low 24 bits of the value count.
    EXPECT_EQ(textOf(OdfStyleSheet::colorWithTheme(nullptr, int32_t(0x7f123456), {}, 1.0)), "FixedColor(#123456)");
}

} // namespace odp_colors_test
