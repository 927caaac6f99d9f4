/*
 * Pins down how PptxWrite turns model colours into DrawingML by comparing serialized elements with
 * literal strings. The static conversions for percentages and hex colours come first, then fixed
 * colours, theme colours and their adjustments, where a value that cannot be written yields no
 * element. Most tests go through a Writer, which pairs the writer with a default name table and
 * refs that give no id. One test takes the names from a parsed part instead, so the prefixes
 * follow that part's declarations. The last test ties the table of scheme names to what the writer
 * puts into the markup.
 */
#include "formats/pptx/pptx_color.h"
#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_write_refs.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/write/pptx_write.h"

#include "model/style/color.h"

#include "pptx_no_refs.h"

#include "xml_test_support.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace pptx_write_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using pellavo::model::ColorAdjustment;
using pellavo::model::ColorAdjustmentKind;
using pellavo::model::FixedColor;
using pellavo::model::ThemeColor;
using pellavo::model::ThemeColorRole;

namespace {

// Refs that give no id, as for text inside chart parts.
using NoIds = pellavo::formats::testing::NoWriteRefs;

// The order of the members matters: they are constructed in declaration order and write is
// initialised from names and refs, so both must stand above it. The two helpers turn a missing
// element into "(nothing)", so a refused value shows up as a readable mismatch instead of a null
// dereference.
struct Writer {
    PptxNames names;
    NoIds refs;
    PptxWrite write{names, refs};

    QString color(const pellavo::model::ColorValue& value)
    {
        const auto element = write.color(value);
        return element ? element->toXmlString() : QStringLiteral("(nothing)");
    }
    QString adjustment(const ColorAdjustment& value)
    {
        const auto element = write.colorAdjustment(value);
        return element ? element->toXmlString() : QStringLiteral("(nothing)");
    }
};

} // namespace

TEST(PptxWrite, PercentRoundsHalvesAwayFromZero)
{
    // One whole is 100000 units. 0.123456 becomes 12345.6 and rounds to 12346; 0.000005 is exactly
    // half a unit and moves away from zero, to 1 or -1 by its sign. 1e9 would need 1e14 units, so
    // it stops at the integer limit, as infinity does. NaN has no nearest integer and gives 0.
    const struct {
        double fraction;
        const char* text;
    } cases[] = {
        {1.0, "100000"},     {0.35, "35000"},    {0.123456, "12346"}, {0.5, "50000"},
        {0.000005, "1"},     {-0.000005, "-1"},  {0.000004, "0"},     {-0.25, "-25000"},
        {0.0, "0"},          {2.5, "250000"},
        // Every DrawingML percentage is a 32-bit integer.
        {1e9, "2147483647"}, {-1e9, "-2147483648"},
        {std::numeric_limits<double>::infinity(), "2147483647"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PptxWrite::percent(c.fraction), c.text) << c.fraction;
}

TEST(PptxWrite, HexColorIsSixUpperCaseDigitsOfTheLow24Bits)
{
    // Short values are padded on the left: 65408 is 0xFF80 and gives 00FF80. Bits above the low 24
    // are dropped, so 0xFF123456 gives 123456, and -1, with every bit set, gives FFFFFF.
    const struct {
        int64_t rgb;
        const char* text;
    } cases[] = {
        {65408, "00FF80"},      {0, "000000"},         {0xFFFFFF, "FFFFFF"}, {0x4472C4, "4472C4"},
        {0xFF123456, "123456"}, {0x7F000001, "000001"}, {-1, "FFFFFF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PptxWrite::hexColor(c.rgb), c.text) << c.rgb;
}

TEST(PptxWrite, FixedColoursWriteTheirAlphaOnlyWhenNotOpaque)
{
    // From 1.0 upwards the alpha child is left out, not capped at 100000, and NaN counts as opaque
    // too. Zero must be written, because a missing child means opaque. Negative values pass
    // through unclamped: -0.2 gives -20000.
    const struct {
        double alpha;
        const char* xml;
    } cases[] = {
        {0.5, "<a:srgbClr val=\"ABCDEF\"><a:alpha val=\"50000\"/></a:srgbClr>"},
        {1.0, "<a:srgbClr val=\"ABCDEF\"/>"},
        {1.5, "<a:srgbClr val=\"ABCDEF\"/>"},
        {0.0, "<a:srgbClr val=\"ABCDEF\"><a:alpha val=\"0\"/></a:srgbClr>"},
        {-0.2, "<a:srgbClr val=\"ABCDEF\"><a:alpha val=\"-20000\"/></a:srgbClr>"},
        {std::numeric_limits<double>::quiet_NaN(), "<a:srgbClr val=\"ABCDEF\"/>"},
    };
    for (const auto& c : cases) {
        Writer w;
        EXPECT_EQ(w.color(FixedColor(0xabcdef, c.alpha)), c.xml) << c.alpha;
    }
}

TEST(PptxWrite, ThemeColoursKeepTheirAdjustmentsInOrder)
{
    Writer w;
    // The order carries meaning, since scaling and then shifting differs from shifting and then
    // scaling: a luminance of 0.4 gives 0.4 * 0.75 + 0.25 = 0.55, but (0.4 + 0.25) * 0.75 = 0.4875
    // the other way round.
    const ThemeColor accent(ThemeColorRole::accent2, {{ColorAdjustmentKind::lumMod, 75000},
                                                      {ColorAdjustmentKind::lumOff, 25000}});
    EXPECT_EQ(w.color(accent),
              "<a:schemeClr val=\"accent2\"><a:lumMod val=\"75000\"/><a:lumOff val=\"25000\"/></a:schemeClr>");

    // Adjustments that cannot be written are skipped, the others keep their order.
    const ThemeColor mixed(ThemeColorRole::followedHyperlink,
                           {{ColorAdjustmentKind::shade, 50000},
                            ColorAdjustment::unknownElement("9bad", "1"),
                            {ColorAdjustmentKind::gray, 0},
                            ColorAdjustment::unknownElement("futureMod", "3")});
    EXPECT_EQ(w.color(mixed), "<a:schemeClr val=\"folHlink\"><a:shade val=\"50000\"/><a:gray/>"
                              "<a:futureMod val=\"3\"/></a:schemeClr>");

    EXPECT_EQ(w.color(ThemeColor(ThemeColorRole::text1)), "<a:schemeClr val=\"tx1\"/>");
}

TEST(PptxWrite, ColorAdjustmentsAreNamedAfterTheirKind)
{
    Writer w;
    QStringList written;
    // Walks the kinds by number, so a kind added to the enum and its count turns up in the
    // collected names and fails the list below until it is entered there.
    for (int i = 0; i < pellavo::model::kColorAdjustmentKindCount; ++i) {
        const auto kind = ColorAdjustmentKind(i);
        // This kind has no element name of its own; it takes the name stored with the adjustment,
        // which the next test covers.
        if (kind == ColorAdjustmentKind::unknown)
            continue;
        const auto element = w.write.colorAdjustment({kind, -21600});
        ASSERT_TRUE(element);
        const QString name = element->localName().toString();
        // These five transforms take no val attribute, so the number held by the model is dropped
        // for them.
        const bool bare = name == "comp" || name == "inv" || name == "gray" || name == "gamma" || name == "invGamma";
        const QString expected = bare ? "<a:" + name + "/>" : "<a:" + name + " val=\"-21600\"/>";
        EXPECT_EQ(element->toXmlString(), expected);
        written << name;
    }
    // Sorting frees the list from the order of the enum. Two kinds written under one name would
    // still fail, as that name would appear twice.
    written.sort();
    EXPECT_EQ(written, (QStringList{"alpha", "alphaMod", "alphaOff", "blue", "blueMod", "blueOff", "comp",
                                    "gamma", "gray", "green", "greenMod", "greenOff", "hue", "hueMod", "hueOff",
                                    "inv", "invGamma", "lum", "lumMod", "lumOff", "red", "redMod", "redOff", "sat",
                                    "satMod", "satOff", "shade", "tint"}));
    // Values are written as the model holds them: already in file units.
    EXPECT_EQ(w.adjustment({ColorAdjustmentKind::hue, 14400000}), "<a:hue val=\"14400000\"/>");
    EXPECT_EQ(w.adjustment({ColorAdjustmentKind::gray, 12345}), "<a:gray/>");
}

TEST(PptxWrite, AdjustmentsKeptFromAFileNeedAPlainName)
{
    // A name must be an ASCII letter followed by letters or digits; anything else drops the whole
    // adjustment. The case with a trailing newline matters because a pattern ending in $ would let
    // it through. The value is free text copied as it stands, and an empty one leaves out the
    // attribute.
    const struct {
        const char* name;
        const char* value;
        const char* xml;
    } cases[] = {
        {"futureMod", "12", "<a:futureMod val=\"12\"/>"},
        {"futureMod", "", "<a:futureMod/>"},
        {"x9", "not a number", "<a:x9 val=\"not a number\"/>"},
        {"lumMod", "7.5%", "<a:lumMod val=\"7.5%\"/>"},
        {"", "12", "(nothing)"},
        {"9lives", "12", "(nothing)"},
        {"p:alpha", "12", "(nothing)"},
        {"alpha\n", "12", "(nothing)"},
        {"al pha", "12", "(nothing)"},
        {"_alpha", "12", "(nothing)"},
        {"alph\u00e4", "12", "(nothing)"},
    };
    for (const auto& c : cases) {
        Writer w;
        EXPECT_EQ(w.adjustment(ColorAdjustment::unknownElement(QString::fromUtf8(c.name), QString::fromUtf8(c.value))),
                  c.xml)
            << c.name;
    }
    // The rebuilt element is in DrawingML like every other transform.
    Writer w;
    EXPECT_EQ(w.write.colorAdjustment(ColorAdjustment::unknownElement("futureMod", ""))->namespaceUri(),
              PptxNamespaces::a);
}

TEST(PptxWrite, ColoursAreNamedThroughThePartsPrefixes)
{
    // Binds DrawingML to d: instead of the usual a:, so a prefix hard-coded in the writer would
    // show.
    auto part = parseText(QStringLiteral("<p:sld xmlns:p=\"%1\" xmlns:d=\"%2\"/>").arg(PptxNamespaces::p, PptxNamespaces::a));
    PptxNames names(part.root());
    NoIds refs;
    PptxWrite write(names, refs);
    EXPECT_EQ(write.color(FixedColor(0x102030, 0.25))->toXmlString(),
              "<d:srgbClr val=\"102030\"><d:alpha val=\"25000\"/></d:srgbClr>");
    // Looking up prefixes must not touch the part, for instance by adding a declaration to its
    // root.
    EXPECT_FALSE(part.changed());
}

TEST(PptxColorNames, EveryRoleHasItsSchemeName)
{
    const struct {
        ThemeColorRole role;
        const char* name;
    } cases[] = {
        {ThemeColorRole::background1, "bg1"},
        {ThemeColorRole::text1, "tx1"},
        {ThemeColorRole::background2, "bg2"},
        {ThemeColorRole::text2, "tx2"},
        {ThemeColorRole::accent1, "accent1"},
        {ThemeColorRole::accent2, "accent2"},
        {ThemeColorRole::accent3, "accent3"},
        {ThemeColorRole::accent4, "accent4"},
        {ThemeColorRole::accent5, "accent5"},
        {ThemeColorRole::accent6, "accent6"},
        {ThemeColorRole::hyperlink, "hlink"},
        {ThemeColorRole::followedHyperlink, "folHlink"},
        {ThemeColorRole::dark1, "dk1"},
        {ThemeColorRole::light1, "lt1"},
        {ThemeColorRole::dark2, "dk2"},
        {ThemeColorRole::light2, "lt2"},
    };
    // Stops the build when a role is added without a row here.
    static_assert(std::size(cases) == pellavo::model::kThemeColorRoleCount);
    for (const auto& c : cases) {
        Writer w;
        EXPECT_EQ(PptxColorNames::names(c.role), c.name);
        EXPECT_EQ(w.color(ThemeColor(c.role)), QStringLiteral("<a:schemeClr val=\"%1\"/>").arg(c.name));
    }
}

} // namespace pptx_write_test
