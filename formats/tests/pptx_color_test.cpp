#include "formats/pptx/pptx_color.h"
#include "formats/pptx/pptx_values.h"

#include "model/style/color_math.h"

#include "xml_test_support.h"

#include <QSet>

#include <optional>

namespace pptx_color_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using pellavo::model::ColorAdjustment;
using pellavo::model::ColorAdjustmentKind;
using pellavo::model::ColorValue;
using pellavo::model::FixedColor;
using pellavo::model::Ref;
using pellavo::model::ThemeColor;
using pellavo::model::ThemeColorRole;

namespace {

const QString kA = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");

// A colour element written with the a: prefix; the part stays alive with it.
struct Colour {
    XmlPart part;
    explicit Colour(const QString& markup)
        : part(parseText(QStringLiteral("<a:wrap xmlns:a=\"%1\" xmlns:x=\"urn:x\">%2</a:wrap>").arg(kA, markup)))
    {
    }
    const XElement* wrapper() const { return part.root(); }
    const XElement& element() const { return *part.root()->firstElement(); }
    Ref<ColorValue> read(const Ref<ColorValue>& placeholder = nullptr) const
    {
        return readColor(element(), placeholder);
    }
};

std::optional<int32_t> rgbOf(const Ref<ColorValue>& c)
{
    if (!c || !c->isFixed())
        return std::nullopt;
    return c->as<FixedColor>().rgb;
}

} // namespace

TEST(PptxColor, FixedColoursSettleTheirTransformsAtOnce)
{
    const auto half = Colour(QStringLiteral("<a:srgbClr val=\"FF0000\"><a:alpha val=\"50000\"/></a:srgbClr>")).read();
    ASSERT_TRUE(half && half->isFixed());
    EXPECT_EQ(half->as<FixedColor>().rgb, 0xFF0000);
    EXPECT_DOUBLE_EQ(half->as<FixedColor>().alpha, 0.5);

    const auto darker = Colour(QStringLiteral("<a:srgbClr val=\"FF0000\"><a:lumMod val=\"75000\"/></a:srgbClr>")).read();
    EXPECT_EQ(rgbOf(darker), 0xBF0000);
    EXPECT_DOUBLE_EQ(darker->as<FixedColor>().alpha, 1.0);

    const auto plain = Colour(QStringLiteral("<a:srgbClr val=\" 4472c4 \"/>")).read();
    ASSERT_TRUE(plain && plain->isFixed());
    EXPECT_EQ(*plain, FixedColor(0x4472C4, 1.0));
}

TEST(PptxColor, MalformedRgbGivesNoColour)
{
    for (const char* val : {"F00", "GG0000", "FF00000", "", "-FFFFF"}) {
        const Colour c(QStringLiteral("<a:srgbClr val=\"%1\"/>").arg(QString::fromLatin1(val)));
        EXPECT_EQ(c.read(), nullptr) << val;
    }
    EXPECT_EQ(Colour(QStringLiteral("<a:srgbClr/>")).read(), nullptr);
}

TEST(PptxColor, SchemeColoursKeepTheirTransformsUnevaluated)
{
    const auto c = Colour(QStringLiteral(
                              "<a:schemeClr val=\"accent1\"><a:lumMod val=\"75000\"/><a:lumOff val=\"25%\"/>"
                              "</a:schemeClr>"))
                       .read();
    ASSERT_TRUE(c && c->isTheme());
    const auto& theme = c->as<ThemeColor>();
    EXPECT_EQ(theme.role, ThemeColorRole::accent1);
    EXPECT_EQ(theme.adjustments, (std::vector<ColorAdjustment>{{ColorAdjustmentKind::lumMod, 75000},
                                                               {ColorAdjustmentKind::lumOff, 25000}}));

    EXPECT_EQ(Colour(QStringLiteral("<a:schemeClr val=\"accent7\"/>")).read(), nullptr);
    EXPECT_EQ(Colour(QStringLiteral("<a:schemeClr/>")).read(), nullptr);
    const auto bg = Colour(QStringLiteral("<a:schemeClr val=\"bg1\"/>")).read();
    ASSERT_TRUE(bg);
    EXPECT_EQ(*bg, ThemeColor(ThemeColorRole::background1));
}

TEST(PptxColor, UnknownTransformsAreKeptWithTheirRawText)
{
    const auto c = Colour(QStringLiteral(
                              "<a:schemeClr val=\"tx1\"><a:lumMod val=\"lots\"/><a:glow val=\" 7 \"/>"
                              "<x:alpha val=\"10\"/><a:comp val=\"ignored\"/><a:hue val=\"2.5\"/></a:schemeClr>"))
                       .read();
    ASSERT_TRUE(c && c->isTheme());
    EXPECT_EQ(c->as<ThemeColor>().adjustments,
              (std::vector<ColorAdjustment>{ColorAdjustment::unknownElement("lumMod", "lots"),
                                            ColorAdjustment::unknownElement("glow", " 7 "),
                                            {ColorAdjustmentKind::comp, 0},
                                            {ColorAdjustmentKind::hue, 3}}));
}

TEST(PptxColor, AdjustmentValuesBeyondTheModelRangeStayAsWritten)
{
    const auto c = Colour(QStringLiteral("<a:schemeClr val=\"tx2\"><a:lumMod val=\"5000000000\"/></a:schemeClr>"))
                       .read();
    ASSERT_TRUE(c && c->isTheme());
    EXPECT_EQ(c->as<ThemeColor>().adjustments,
              (std::vector<ColorAdjustment>{ColorAdjustment::unknownElement("lumMod", "5000000000")}));
}

TEST(PptxColor, PlaceholderColourFollowsWhatTheCallerGives)
{
    const Colour ph(QStringLiteral("<a:schemeClr val=\"phClr\"><a:alpha val=\"40000\"/></a:schemeClr>"));
    const Ref<ColorValue> accent2 = ThemeColor::make(ThemeColorRole::accent2, {{ColorAdjustmentKind::shade, 50000}});
    const auto joined = ph.read(accent2);
    ASSERT_TRUE(joined && joined->isTheme());
    EXPECT_EQ(*joined, ThemeColor(ThemeColorRole::accent2, {{ColorAdjustmentKind::shade, 50000},
                                                            {ColorAdjustmentKind::alpha, 40000}}));
    EXPECT_EQ(ph.read(), nullptr);

    const Ref<ColorValue> red = FixedColor::make(0xFF0000);
    const auto settled = ph.read(red);
    ASSERT_TRUE(settled && settled->isFixed());
    EXPECT_EQ(settled->as<FixedColor>().rgb, 0xFF0000);
    EXPECT_DOUBLE_EQ(settled->as<FixedColor>().alpha, 0.4);

    // Without transforms the placeholder itself stands in.
    const Colour bare(QStringLiteral("<a:schemeClr val=\"phClr\"/>"));
    EXPECT_EQ(bare.read(accent2).get(), accent2.get());
}

TEST(PptxColor, SystemAndPresetColoursByName)
{
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:sysClr val=\"window\"/>")).read()), 0xFFFFFF);
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:sysClr val=\"window\" lastClr=\"123456\"/>")).read()), 0x123456);
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:sysClr val=\"highlight\" lastClr=\"bad\"/>")).read()), 0x0078D7);
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:sysClr val=\"nope\"/>")).read()), 0x000000);

    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:prstClr val=\"dkGray\"/>")).read()), 0xA9A9A9);
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:prstClr val=\"gray\"/>")).read()), 0x808080);
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:prstClr val=\"green\"/>")).read()), 0x008000);
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:prstClr val=\"lime\"/>")).read()), 0x00FF00);
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:prstClr val=\"dkOrange\"/>")).read()), 0xFF8C00);
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:prstClr val=\"ltYellow\"/>")).read()), 0xFFFFE0);
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:prstClr val=\"Red\"/>")).read()), 0x000000);
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:prstClr/>")).read()), 0x000000);

    const auto faded = Colour(QStringLiteral("<a:prstClr val=\"red\"><a:alpha val=\"25%\"/></a:prstClr>")).read();
    ASSERT_TRUE(faded && faded->isFixed());
    EXPECT_DOUBLE_EQ(faded->as<FixedColor>().alpha, 0.25);
}

TEST(PptxColor, PresetTableHasEightyDistinctNamesWithDarkAndLightTwins)
{
    const auto presets = PptxColorNames::presets();
    EXPECT_EQ(presets.size(), 80u);
    QSet<QString> names;
    for (const auto& p : presets)
        names.insert(p.name.toString());
    EXPECT_EQ(names.size(), 80);
    for (const auto& p : presets) {
        const QString name = p.name.toString();
        if (name.startsWith("dk")) {
            EXPECT_EQ(PptxColorNames::preset(QStringLiteral("dark") + name.mid(2)), p.rgb) << name.toStdString();
        }
        if (name.startsWith("lt")) {
            EXPECT_EQ(PptxColorNames::preset(QStringLiteral("light") + name.mid(2)), p.rgb) << name.toStdString();
        }
    }
}

TEST(PptxColor, SchemeNamesReadBothWays)
{
    for (int i = 0; i < pellavo::model::kThemeColorRoleCount; ++i) {
        const auto role = ThemeColorRole(i);
        const QString name = PptxColorNames::names(role);
        EXPECT_FALSE(name.isEmpty());
        EXPECT_EQ(PptxColorNames::role(name), role) << name.toStdString();
    }
    EXPECT_EQ(PptxColorNames::names(ThemeColorRole::followedHyperlink), QStringLiteral("folHlink"));
    EXPECT_EQ(PptxColorNames::role(u"phClr"), std::nullopt);
}

TEST(PptxColor, LinearLightColoursAreEncodedToSrgb)
{
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:scrgbClr r=\"100000\" g=\"0\" b=\"0\"/>")).read()), 0xFF0000);
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:scrgbClr r=\"50000\" g=\"0\" b=\"0\"/>")).read()), 0xBC0000);
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:scrgbClr r=\"50%\"/>")).read()), 0xBC0000);
    // Out of range is clamped, missing counts as 0.
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:scrgbClr r=\"-5\" g=\"250000\"/>")).read()), 0x00FF00);
}

TEST(PptxColor, HslColoursAreBuiltFromMidGrey)
{
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:hslClr hue=\"0\" sat=\"100000\" lum=\"50000\"/>")).read()),
              0xFF0000);
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:hslClr hue=\"7200000\" sat=\"100%\" lum=\"50%\"/>")).read()),
              0x00FF00);
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:hslClr/>")).read()), 0x000000);
}

TEST(PptxColor, ColorOfTakesTheFirstColourChildOnly)
{
    const Colour fill(QStringLiteral("<a:solidFill><a:ext/><x:srgbClr val=\"00FF00\"/>"
                                     "<a:schemeClr val=\"accent9\"/><a:srgbClr val=\"0000FF\"/></a:solidFill>"));
    // The unreadable scheme colour decides: no colour at all.
    EXPECT_EQ(colorOf(&fill.element()), nullptr);

    const Colour good(QStringLiteral("<a:solidFill><a:srgbClr val=\"0000FF\"/></a:solidFill>"));
    EXPECT_EQ(rgbOf(colorOf(&good.element())), 0x0000FF);
    EXPECT_EQ(colorOf(nullptr), nullptr);
    EXPECT_EQ(colorOf(&Colour(QStringLiteral("<a:solidFill/>")).element()), nullptr);
}

TEST(PptxColor, OnlyDrawingMlElementsAreColours)
{
    const Colour foreign(QStringLiteral("<x:srgbClr val=\"FF0000\"/>"));
    EXPECT_EQ(foreign.read(), nullptr);
    EXPECT_EQ(Colour(QStringLiteral("<a:fooClr val=\"FF0000\"/>")).read(), nullptr);
}

TEST(PptxValues, PercentagesFractionsAndAngles)
{
    EXPECT_EQ(parsePercent(u"50%"), 50000);
    EXPECT_EQ(parsePercent(u" 12.5% "), 12500);
    EXPECT_EQ(parsePercent(u"1e3"), 1000);
    EXPECT_EQ(parsePercent(u"75000"), 75000);
    EXPECT_EQ(parsePercent(u"1000000000000"), int64_t(1000000000000));
    EXPECT_EQ(parsePercent(u"1000000000001"), std::nullopt);
    EXPECT_EQ(parsePercent(u"1000000000%"), int64_t(1000000000000));
    EXPECT_EQ(parsePercent(u"1000000001%"), std::nullopt);
    EXPECT_EQ(parsePercent(u"NaN%"), std::nullopt);
    EXPECT_EQ(parsePercent(u"1e-400%"), 0);
    EXPECT_EQ(parsePercent(u"1e400%"), std::nullopt);
    EXPECT_EQ(parsePercent(u"%"), std::nullopt);
    EXPECT_EQ(parsePercent(u"abc"), std::nullopt);
    EXPECT_EQ(parsePercent(std::nullopt), std::nullopt);

    EXPECT_EQ(parseFraction(u"50000"), 0.5);
    EXPECT_EQ(parseFraction(u"150%"), 1.0);
    EXPECT_EQ(parseFraction(u"-3"), 0.0);
    EXPECT_EQ(parseFraction(u"x"), std::nullopt);

    EXPECT_EQ(parseAngle(u"-5400000"), 270.0);
    EXPECT_EQ(parseAngle(u"21600000"), 0.0);
    EXPECT_EQ(parseAngle(u"5400000"), 90.0);
    EXPECT_EQ(parseAngle(u"deg"), std::nullopt);
}

TEST(PptxValues, OnOffAndHexColour)
{
    EXPECT_EQ(onOffValue(u" true "), true);
    EXPECT_EQ(onOffValue(u"on"), true);
    EXPECT_EQ(onOffValue(u"1"), true);
    EXPECT_EQ(onOffValue(u"off"), false);
    EXPECT_EQ(onOffValue(u"0"), false);
    EXPECT_EQ(onOffValue(u"TRUE"), std::nullopt);
    EXPECT_EQ(onOffValue(u"yes"), std::nullopt);
    EXPECT_EQ(onOffValue(std::nullopt), std::nullopt);

    EXPECT_EQ(parseHexColor(u"a1B2c3"), 0xA1B2C3);
    EXPECT_EQ(parseHexColor(u" 000000 "), 0);
    EXPECT_EQ(parseHexColor(u"FFF"), std::nullopt);
    EXPECT_EQ(parseHexColor(u"0x1234"), std::nullopt);
}

TEST(PptxValues, CoordinatesWithUnits)
{
    struct Case {
        const char16_t* text;
        std::optional<int64_t> emu;
    };
    const Case cases[] = {
        {u"2.5cm", 900000},
        {u" 12pt ", 152400},
        {u"1pc", 152400},
        {u"1pi", 152400},
        {u"914400", 914400},
        {u"-0.5in", -457200},
        {u"10 mm", 360000},
        {u".5in", 457200},
        {u"0.5", 1},
        {u"-0.5", -1},
        {u"99999999in", PptxUnits::kMaxCoordinate},
        {u"-99999999in", -PptxUnits::kMaxCoordinate},
        {u"12px", std::nullopt},
        {u"", std::nullopt},
        {u"1e5", std::nullopt},
        {u"+5", std::nullopt},
        {u"5CM", std::nullopt},
        {u"cm", std::nullopt},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(PptxUnits::coordinate(text), c.emu) << text.toStdString();
    }
    EXPECT_EQ(PptxUnits::coordinate(std::nullopt), std::nullopt);
    EXPECT_EQ(PptxUnits::positiveCoordinate(u"-0.5in"), 0);
    EXPECT_EQ(PptxUnits::positiveCoordinate(u"1pt"), 12700);
    EXPECT_EQ(PptxUnits::positiveCoordinate(u"px"), std::nullopt);
}

} // namespace pptx_color_test
