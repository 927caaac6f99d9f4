/*
 * Checks how colour elements and attribute values of PPTX drawing markup turn into model colours
 * and numbers. Most colour tests wrap a short piece of markup in a root element, parse it, hand
 * the first child to the reader and compare the colour that comes back. A fixed colour arrives
 * with its transforms already worked into its RGB and alpha, while a theme colour keeps them as an
 * ordered list. The value tests call the percentage, angle, switch, hex and length parsers
 * directly, where an empty optional means that the text could not be read. The tests share
 * constant data only, so their order does not matter.
 */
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

// Bound to the a: prefix in the test markup. Elements are recognised by this namespace, so the
// same local name under x: must not count as a colour.
const QString kA = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");

// A colour element written with the a: prefix; the part stays alive with it.
struct Colour {
    // Owns the parsed tree that element() points into, so a reference taken from it is good only
    // while this object lives. A temporary lasts to the end of the full expression, which is why
    // one-line reads work.
    XmlPart part;
    // Both texts go through one arg() call, which fills the markers in a single pass, so a percent
    // sign inside the markup is never taken for a marker of the template.
    explicit Colour(const QString& markup)
        : part(parseText(QStringLiteral("<a:wrap xmlns:a=\"%1\" xmlns:x=\"urn:x\">%2</a:wrap>").arg(kA, markup)))
    {
    }
    const XElement* wrapper() const { return part.root(); }
    // Neither pointer is checked here, so the markup must hold at least one element.
    const XElement& element() const { return *part.root()->firstElement(); }
    // The default null placeholder plays a caller that has no colour to offer for phClr.
    Ref<ColorValue> read(const Ref<ColorValue>& placeholder = nullptr) const
    {
        return readColor(element(), placeholder);
    }
};

// Gives an empty optional for no colour and for a theme colour alike, so comparing the result with
// a number fails the expectation instead of dereferencing null or casting to the wrong type.
std::optional<int32_t> rgbOf(const Ref<ColorValue>& c)
{
    if (!c || !c->isFixed())
        return std::nullopt;
    return c->as<FixedColor>().rgb;
}

} // namespace

TEST(PptxColor, FixedColoursSettleTheirTransformsAtOnce)
{
    // Transform values count thousandths of a percent: 50000 / 100000 gives an alpha of 0.5, and
    // the red itself stays untouched.
    const auto half = Colour(QStringLiteral("<a:srgbClr val=\"FF0000\"><a:alpha val=\"50000\"/></a:srgbClr>")).read();
    // Asserted rather than expected, because the lines below dereference the pointer and cast it
    // to a fixed colour.
    ASSERT_TRUE(half && half->isFixed());
    EXPECT_EQ(half->as<FixedColor>().rgb, 0xFF0000);
    EXPECT_DOUBLE_EQ(half->as<FixedColor>().alpha, 0.5);

    // lumMod scales the HSL luminance. Pure red has 0.5, and 0.5 * 0.75 = 0.375 at full saturation
    // gives a red of 0.75 * 255 = 191.25, which is 0xBF.
    const auto darker = Colour(QStringLiteral("<a:srgbClr val=\"FF0000\"><a:lumMod val=\"75000\"/></a:srgbClr>")).read();
    EXPECT_EQ(rgbOf(darker), 0xBF0000);
    EXPECT_DOUBLE_EQ(darker->as<FixedColor>().alpha, 1.0);

    // Spaces around the value are trimmed and lower-case digits accepted; with no alpha transform
    // the colour is opaque.
    const auto plain = Colour(QStringLiteral("<a:srgbClr val=\" 4472c4 \"/>")).read();
    ASSERT_TRUE(plain && plain->isFixed());
    EXPECT_EQ(*plain, FixedColor(0x4472C4, 1.0));
}

TEST(PptxColor, MalformedRgbGivesNoColour)
{
    // Too short, not hex, too long, empty and signed. "-FFFFF" has the right length of six, so
    // counting characters is not enough: a general integer parser could take the sign.
    for (const char* val : {"F00", "GG0000", "FF00000", "", "-FFFFF"}) {
        const Colour c(QStringLiteral("<a:srgbClr val=\"%1\"/>").arg(QString::fromLatin1(val)));
        EXPECT_EQ(c.read(), nullptr) << val;
    }
    // A missing attribute ends like an empty one, with no colour rather than black.
    EXPECT_EQ(Colour(QStringLiteral("<a:srgbClr/>")).read(), nullptr);
}

TEST(PptxColor, SchemeColoursKeepTheirTransformsUnevaluated)
{
    // The two spellings share one unit: "25%" is stored as 25000, just as a bare 25000 would be.
    const auto c = Colour(QStringLiteral(
                              "<a:schemeClr val=\"accent1\"><a:lumMod val=\"75000\"/><a:lumOff val=\"25%\"/>"
                              "</a:schemeClr>"))
                       .read();
    ASSERT_TRUE(c && c->isTheme());
    const auto& theme = c->as<ThemeColor>();
    EXPECT_EQ(theme.role, ThemeColorRole::accent1);
    // Vector equality also compares order. The order has to survive, since scaling the luminance
    // and then adding to it differs from adding first.
    EXPECT_EQ(theme.adjustments, (std::vector<ColorAdjustment>{{ColorAdjustmentKind::lumMod, 75000},
                                                               {ColorAdjustmentKind::lumOff, 25000}}));

    // An unknown or missing scheme name gives no colour, unlike system and preset names, which
    // fall back to black.
    EXPECT_EQ(Colour(QStringLiteral("<a:schemeClr val=\"accent7\"/>")).read(), nullptr);
    EXPECT_EQ(Colour(QStringLiteral("<a:schemeClr/>")).read(), nullptr);
    const auto bg = Colour(QStringLiteral("<a:schemeClr val=\"bg1\"/>")).read();
    ASSERT_TRUE(bg);
    EXPECT_EQ(*bg, ThemeColor(ThemeColorRole::background1));
}

TEST(PptxColor, UnknownTransformsAreKeptWithTheirRawText)
{
    // Five children give four adjustments. A known transform with an unreadable number and an
    // unknown transform both keep their name and raw text, spaces included. The x: child is
    // dropped for its namespace, comp takes no value and so stores 0, and hue rounds 2.5 up to 3.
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
    // 5000000000 does not fit in 32 bits. It is kept as text under its element name, so nothing is
    // wrapped or clamped, although parsePercent itself would accept a number of this size.
    const auto c = Colour(QStringLiteral("<a:schemeClr val=\"tx2\"><a:lumMod val=\"5000000000\"/></a:schemeClr>"))
                       .read();
    ASSERT_TRUE(c && c->isTheme());
    EXPECT_EQ(c->as<ThemeColor>().adjustments,
              (std::vector<ColorAdjustment>{ColorAdjustment::unknownElement("lumMod", "5000000000")}));
}

TEST(PptxColor, PlaceholderColourFollowsWhatTheCallerGives)
{
    const Colour ph(QStringLiteral("<a:schemeClr val=\"phClr\"><a:alpha val=\"40000\"/></a:schemeClr>"));
    // Has an adjustment of its own, so that the join below shows which list comes first.
    const Ref<ColorValue> accent2 = ThemeColor::make(ThemeColorRole::accent2, {{ColorAdjustmentKind::shade, 50000}});
    const auto joined = ph.read(accent2);
    ASSERT_TRUE(joined && joined->isTheme());
    // The placeholder's adjustments come first and those written on phClr follow: shade 50000,
    // then alpha 40000. The role is the placeholder's.
    EXPECT_EQ(*joined, ThemeColor(ThemeColorRole::accent2, {{ColorAdjustmentKind::shade, 50000},
                                                            {ColorAdjustmentKind::alpha, 40000}}));
    // With nothing to stand in, phClr resolves to no colour, even though the element itself is
    // well formed.
    EXPECT_EQ(ph.read(), nullptr);

    const Ref<ColorValue> red = FixedColor::make(0xFF0000);
    // A fixed placeholder takes the transform at once instead of storing it: 40000 / 100000 = 0.4.
    const auto settled = ph.read(red);
    ASSERT_TRUE(settled && settled->isFixed());
    EXPECT_EQ(settled->as<FixedColor>().rgb, 0xFF0000);
    EXPECT_DOUBLE_EQ(settled->as<FixedColor>().alpha, 0.4);

    // Without transforms the placeholder itself stands in.
    const Colour bare(QStringLiteral("<a:schemeClr val=\"phClr\"/>"));
    // Compares addresses, not values: the very object passed in comes back, with no copy made.
    EXPECT_EQ(bare.read(accent2).get(), accent2.get());
}

TEST(PptxColor, SystemAndPresetColoursByName)
{
    // Without lastClr the name decides, here white for window.
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:sysClr val=\"window\"/>")).read()), 0xFFFFFF);
    // A readable lastClr wins over the value known for the name.
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:sysClr val=\"window\" lastClr=\"123456\"/>")).read()), 0x123456);
    // "bad" consists of hex digits but has only three of them, so it is refused and the name's own
    // value is used.
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:sysClr val=\"highlight\" lastClr=\"bad\"/>")).read()), 0x0078D7);
    // An unknown system name still yields a colour, black, where a malformed srgbClr yields none.
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:sysClr val=\"nope\"/>")).read()), 0x000000);

    // The web keywords are followed even where they surprise: dkGray is lighter than gray, and
    // green is 0x008000 while full green is lime.
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:prstClr val=\"dkGray\"/>")).read()), 0xA9A9A9);
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:prstClr val=\"gray\"/>")).read()), 0x808080);
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:prstClr val=\"green\"/>")).read()), 0x008000);
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:prstClr val=\"lime\"/>")).read()), 0x00FF00);
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:prstClr val=\"dkOrange\"/>")).read()), 0xFF8C00);
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:prstClr val=\"ltYellow\"/>")).read()), 0xFFFFE0);
    // Names are matched with their exact case, so "Red" is unknown and reads as black, as does a
    // missing name.
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:prstClr val=\"Red\"/>")).read()), 0x000000);
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:prstClr/>")).read()), 0x000000);

    // Transforms apply to preset colours too and settle at once, since the result is fixed: 25%
    // becomes an alpha of 0.25.
    const auto faded = Colour(QStringLiteral("<a:prstClr val=\"red\"><a:alpha val=\"25%\"/></a:prstClr>")).read();
    ASSERT_TRUE(faded && faded->isFixed());
    EXPECT_DOUBLE_EQ(faded->as<FixedColor>().alpha, 0.25);
}

// The preset colour names of DrawingML (ST_PresetColorVal), each with the value of
// the web colour keyword it names ("dk" reads "dark", "lt" "light", "med" "medium"),
// written from the file format's list, not from the reader's table.
struct FormatPreset {
    const char16_t* name;
    int32_t rgb;
};
// Short and long forms and both spellings of grey have rows of their own, because names are
// matched exactly. Values may repeat, as for aqua and cyan, but names may not; the test of the
// table's names relies on that.
constexpr FormatPreset kFormatPresets[] = {
    {u"aliceBlue", 0xF0F8FF},            {u"antiqueWhite", 0xFAEBD7},         {u"aqua", 0x00FFFF},
    {u"aquamarine", 0x7FFFD4},           {u"azure", 0xF0FFFF},                {u"beige", 0xF5F5DC},
    {u"bisque", 0xFFE4C4},               {u"black", 0x000000},                {u"blanchedAlmond", 0xFFEBCD},
    {u"blue", 0x0000FF},                 {u"blueViolet", 0x8A2BE2},           {u"brown", 0xA52A2A},
    {u"burlyWood", 0xDEB887},            {u"cadetBlue", 0x5F9EA0},            {u"chartreuse", 0x7FFF00},
    {u"chocolate", 0xD2691E},            {u"coral", 0xFF7F50},                {u"cornflowerBlue", 0x6495ED},
    {u"cornsilk", 0xFFF8DC},             {u"crimson", 0xDC143C},              {u"cyan", 0x00FFFF},
    {u"darkBlue", 0x00008B},             {u"darkCyan", 0x008B8B},             {u"darkGoldenrod", 0xB8860B},
    {u"darkGray", 0xA9A9A9},             {u"darkGrey", 0xA9A9A9},             {u"darkGreen", 0x006400},
    {u"darkKhaki", 0xBDB76B},            {u"darkMagenta", 0x8B008B},          {u"darkOliveGreen", 0x556B2F},
    {u"darkOrange", 0xFF8C00},           {u"darkOrchid", 0x9932CC},           {u"darkRed", 0x8B0000},
    {u"darkSalmon", 0xE9967A},           {u"darkSeaGreen", 0x8FBC8F},         {u"darkSlateBlue", 0x483D8B},
    {u"darkSlateGray", 0x2F4F4F},        {u"darkSlateGrey", 0x2F4F4F},        {u"darkTurquoise", 0x00CED1},
    {u"darkViolet", 0x9400D3},           {u"dkBlue", 0x00008B},               {u"dkCyan", 0x008B8B},
    {u"dkGoldenrod", 0xB8860B},          {u"dkGray", 0xA9A9A9},               {u"dkGrey", 0xA9A9A9},
    {u"dkGreen", 0x006400},              {u"dkKhaki", 0xBDB76B},              {u"dkMagenta", 0x8B008B},
    {u"dkOliveGreen", 0x556B2F},         {u"dkOrange", 0xFF8C00},             {u"dkOrchid", 0x9932CC},
    {u"dkRed", 0x8B0000},                {u"dkSalmon", 0xE9967A},             {u"dkSeaGreen", 0x8FBC8F},
    {u"dkSlateBlue", 0x483D8B},          {u"dkSlateGray", 0x2F4F4F},          {u"dkSlateGrey", 0x2F4F4F},
    {u"dkTurquoise", 0x00CED1},          {u"dkViolet", 0x9400D3},             {u"deepPink", 0xFF1493},
    {u"deepSkyBlue", 0x00BFFF},          {u"dimGray", 0x696969},              {u"dimGrey", 0x696969},
    {u"dodgerBlue", 0x1E90FF},           {u"firebrick", 0xB22222},            {u"floralWhite", 0xFFFAF0},
    {u"forestGreen", 0x228B22},          {u"fuchsia", 0xFF00FF},              {u"gainsboro", 0xDCDCDC},
    {u"ghostWhite", 0xF8F8FF},           {u"gold", 0xFFD700},                 {u"goldenrod", 0xDAA520},
    {u"gray", 0x808080},                 {u"grey", 0x808080},                 {u"green", 0x008000},
    {u"greenYellow", 0xADFF2F},          {u"honeydew", 0xF0FFF0},             {u"hotPink", 0xFF69B4},
    {u"indianRed", 0xCD5C5C},            {u"indigo", 0x4B0082},               {u"ivory", 0xFFFFF0},
    {u"khaki", 0xF0E68C},                {u"lavender", 0xE6E6FA},             {u"lavenderBlush", 0xFFF0F5},
    {u"lawnGreen", 0x7CFC00},            {u"lemonChiffon", 0xFFFACD},         {u"lightBlue", 0xADD8E6},
    {u"lightCoral", 0xF08080},           {u"lightCyan", 0xE0FFFF},            {u"lightGoldenrodYellow", 0xFAFAD2},
    {u"lightGray", 0xD3D3D3},            {u"lightGrey", 0xD3D3D3},            {u"lightGreen", 0x90EE90},
    {u"lightPink", 0xFFB6C1},            {u"lightSalmon", 0xFFA07A},          {u"lightSeaGreen", 0x20B2AA},
    {u"lightSkyBlue", 0x87CEFA},         {u"lightSlateGray", 0x778899},       {u"lightSlateGrey", 0x778899},
    {u"lightSteelBlue", 0xB0C4DE},       {u"lightYellow", 0xFFFFE0},          {u"ltBlue", 0xADD8E6},
    {u"ltCoral", 0xF08080},              {u"ltCyan", 0xE0FFFF},               {u"ltGoldenrodYellow", 0xFAFAD2},
    {u"ltGray", 0xD3D3D3},               {u"ltGrey", 0xD3D3D3},               {u"ltGreen", 0x90EE90},
    {u"ltPink", 0xFFB6C1},               {u"ltSalmon", 0xFFA07A},             {u"ltSeaGreen", 0x20B2AA},
    {u"ltSkyBlue", 0x87CEFA},            {u"ltSlateGray", 0x778899},          {u"ltSlateGrey", 0x778899},
    {u"ltSteelBlue", 0xB0C4DE},          {u"ltYellow", 0xFFFFE0},             {u"lime", 0x00FF00},
    {u"limeGreen", 0x32CD32},            {u"linen", 0xFAF0E6},                {u"magenta", 0xFF00FF},
    {u"maroon", 0x800000},               {u"medAquamarine", 0x66CDAA},        {u"medBlue", 0x0000CD},
    {u"medOrchid", 0xBA55D3},            {u"medPurple", 0x9370DB},            {u"medSeaGreen", 0x3CB371},
    {u"medSlateBlue", 0x7B68EE},         {u"medSpringGreen", 0x00FA9A},       {u"medTurquoise", 0x48D1CC},
    {u"medVioletRed", 0xC71585},         {u"mediumAquamarine", 0x66CDAA},     {u"mediumBlue", 0x0000CD},
    {u"mediumOrchid", 0xBA55D3},         {u"mediumPurple", 0x9370DB},         {u"mediumSeaGreen", 0x3CB371},
    {u"mediumSlateBlue", 0x7B68EE},      {u"mediumSpringGreen", 0x00FA9A},    {u"mediumTurquoise", 0x48D1CC},
    {u"mediumVioletRed", 0xC71585},      {u"midnightBlue", 0x191970},         {u"mintCream", 0xF5FFFA},
    {u"mistyRose", 0xFFE4E1},            {u"moccasin", 0xFFE4B5},             {u"navajoWhite", 0xFFDEAD},
    {u"navy", 0x000080},                 {u"oldLace", 0xFDF5E6},              {u"olive", 0x808000},
    {u"oliveDrab", 0x6B8E23},            {u"orange", 0xFFA500},               {u"orangeRed", 0xFF4500},
    {u"orchid", 0xDA70D6},               {u"paleGoldenrod", 0xEEE8AA},        {u"paleGreen", 0x98FB98},
    {u"paleTurquoise", 0xAFEEEE},        {u"paleVioletRed", 0xDB7093},        {u"papayaWhip", 0xFFEFD5},
    {u"peachPuff", 0xFFDAB9},            {u"peru", 0xCD853F},                 {u"pink", 0xFFC0CB},
    {u"plum", 0xDDA0DD},                 {u"powderBlue", 0xB0E0E6},           {u"purple", 0x800080},
    {u"red", 0xFF0000},                  {u"rosyBrown", 0xBC8F8F},            {u"royalBlue", 0x4169E1},
    {u"saddleBrown", 0x8B4513},          {u"salmon", 0xFA8072},               {u"sandyBrown", 0xF4A460},
    {u"seaGreen", 0x2E8B57},             {u"seaShell", 0xFFF5EE},             {u"sienna", 0xA0522D},
    {u"silver", 0xC0C0C0},               {u"skyBlue", 0x87CEEB},              {u"slateBlue", 0x6A5ACD},
    {u"slateGray", 0x708090},            {u"slateGrey", 0x708090},            {u"snow", 0xFFFAFA},
    {u"springGreen", 0x00FF7F},          {u"steelBlue", 0x4682B4},            {u"tan", 0xD2B48C},
    {u"teal", 0x008080},                 {u"thistle", 0xD8BFD8},              {u"tomato", 0xFF6347},
    {u"turquoise", 0x40E0D0},            {u"violet", 0xEE82EE},               {u"wheat", 0xF5DEB3},
    {u"white", 0xFFFFFF},                {u"whiteSmoke", 0xF5F5F5},           {u"yellow", 0xFFFF00},
    {u"yellowGreen", 0x9ACD32},
};

// Reads each name through the whole path from markup to colour. An unknown name reads as black, so
// a gap in the reader's table shows up here for every row but black itself; the comparison of name
// sets in the next test covers that one.
TEST(PptxColor, EveryPresetNameOfTheFileFormatReadsAsItsColour)
{
    for (const FormatPreset& preset : kFormatPresets) {
        const QString name = QString::fromUtf16(preset.name);
        EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:prstClr val=\"%1\"/>").arg(name)).read()), preset.rgb)
            << name.toStdString() << " reads as another colour";
    }
}

TEST(PptxColor, ThePresetTableHoldsTheFileFormatsNamesEachOnce)
{
    QSet<QString> format;
    for (const FormatPreset& preset : kFormatPresets)
        format.insert(QString::fromUtf16(preset.name));
    // The set drops duplicates, so equal sizes prove that the list above names each colour once.
    // Without that, the final comparison would say less than it seems to.
    ASSERT_EQ(format.size(), qsizetype(std::size(kFormatPresets)));
    QSet<QString> names;
    // The loop catches strangers and repeats in the reader's table. What it cannot see, a name the
    // table lacks, is left to the set comparison after it.
    for (const auto& p : PptxColorNames::presets()) {
        const QString name = p.name.toString();
        EXPECT_TRUE(format.contains(name)) << name.toStdString() << " is no preset colour of the file format";
        EXPECT_FALSE(names.contains(name)) << name.toStdString() << " is in the table twice";
        names.insert(name);
    }
    EXPECT_EQ(names, format);
}

// A system colour saved without its last value reads as the usual desktop's:
// the twelve a deck names most, each a system colour name of the file format;
// the format's other names, which carry no value of their own, read as black.
TEST(PptxColor, SystemColoursWithoutTheirLastValueReadAsTheUsualDesktops)
{
    const struct {
        const char* name;
        int32_t rgb;
    } known[] = {
        {"windowText", 0x000000}, {"window", 0xFFFFFF},     {"btnFace", 0xF0F0F0},       {"btnText", 0x000000},
        {"highlight", 0x0078D7},  {"highlightText", 0xFFFFFF}, {"grayText", 0x6D6D6D},   {"menu", 0xF0F0F0},
        {"menuText", 0x000000},   {"captionText", 0x000000}, {"infoBk", 0xFFFFE1},       {"infoText", 0x000000},
    };
    // No lastClr is written, so the values can come only from what the reader holds for each name.
    for (const auto& k : known)
        EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:sysClr val=\"%1\"/>").arg(QLatin1String(k.name))).read()), k.rgb)
            << k.name << " reads as another colour";
    for (const char* other : {"scrollBar", "background", "activeCaption", "inactiveCaption", "windowFrame",
                              "activeBorder", "inactiveBorder", "appWorkspace", "btnShadow", "inactiveCaptionText",
                              "btnHighlight", "3dDkShadow", "3dLight", "hotLight", "gradientActiveCaption",
                              "gradientInactiveCaption", "menuHighlight", "menuBar"})
        EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:sysClr val=\"%1\"/>").arg(QLatin1String(other))).read()), 0x000000)
            << other;
}

TEST(PptxColor, SchemeNamesReadBothWays)
{
    // Casting the index to a role relies on the roles being numbered without gaps from 0 up to the
    // count.
    for (int i = 0; i < pellavo::model::kThemeColorRoleCount; ++i) {
        const auto role = ThemeColorRole(i);
        const QString name = PptxColorNames::names(role);
        EXPECT_FALSE(name.isEmpty());
        EXPECT_EQ(PptxColorNames::role(name), role) << name.toStdString();
    }
    // The round trip would also pass with wrong names used consistently in both directions, so one
    // real spelling is pinned.
    EXPECT_EQ(PptxColorNames::names(ThemeColorRole::followedHyperlink), QStringLiteral("folHlink"));
    // phClr is not a role of the theme: its meaning depends on the placeholder passed to
    // readColor, so the lookup must not invent one.
    EXPECT_EQ(PptxColorNames::role(u"phClr"), std::nullopt);
}

TEST(PptxColor, LinearLightColoursAreEncodedToSrgb)
{
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:scrgbClr r=\"100000\" g=\"0\" b=\"0\"/>")).read()), 0xFF0000);
    // Half of linear light is not half of the sRGB byte: 1.055 * 0.5^(1/2.4) - 0.055 is about
    // 0.735, and times 255 that rounds to 188, or 0xBC.
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:scrgbClr r=\"50000\" g=\"0\" b=\"0\"/>")).read()), 0xBC0000);
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:scrgbClr r=\"50%\"/>")).read()), 0xBC0000);
    // Out of range is clamped, missing counts as 0.
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:scrgbClr r=\"-5\" g=\"250000\"/>")).read()), 0x00FF00);
}

TEST(PptxColor, HslColoursAreBuiltFromMidGrey)
{
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:hslClr hue=\"0\" sat=\"100000\" lum=\"50000\"/>")).read()),
              0xFF0000);
    // Hue counts 60000ths of a degree: 7200000 / 60000 = 120 degrees, which is green.
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:hslClr hue=\"7200000\" sat=\"100%\" lum=\"50%\"/>")).read()),
              0x00FF00);
    // Missing parts count as 0, and a luminance of 0 is black whatever the hue.
    EXPECT_EQ(rgbOf(Colour(QStringLiteral("<a:hslClr/>")).read()), 0x000000);
}

TEST(PptxColor, ColorOfTakesTheFirstColourChildOnly)
{
    // ext is no colour and x:srgbClr has the wrong namespace, so both are passed over. accent9 is
    // the first colour element, and the readable blue after it is not tried.
    const Colour fill(QStringLiteral("<a:solidFill><a:ext/><x:srgbClr val=\"00FF00\"/>"
                                     "<a:schemeClr val=\"accent9\"/><a:srgbClr val=\"0000FF\"/></a:solidFill>"));
    // The unreadable scheme colour decides: no colour at all.
    EXPECT_EQ(colorOf(&fill.element()), nullptr);

    const Colour good(QStringLiteral("<a:solidFill><a:srgbClr val=\"0000FF\"/></a:solidFill>"));
    EXPECT_EQ(rgbOf(colorOf(&good.element())), 0x0000FF);
    // Callers may pass the result of a failed child lookup: a null parent gives no colour, as an
    // empty fill does.
    EXPECT_EQ(colorOf(nullptr), nullptr);
    EXPECT_EQ(colorOf(&Colour(QStringLiteral("<a:solidFill/>")).element()), nullptr);
}

TEST(PptxColor, OnlyDrawingMlElementsAreColours)
{
    // One case has a known name in a foreign namespace, the other an unknown name in the right
    // one; both parts must match.
    const Colour foreign(QStringLiteral("<x:srgbClr val=\"FF0000\"/>"));
    EXPECT_EQ(foreign.read(), nullptr);
    EXPECT_EQ(Colour(QStringLiteral("<a:fooClr val=\"FF0000\"/>")).read(), nullptr);
}

TEST(PptxValues, PercentagesFractionsAndAngles)
{
    // Results count thousandths of a percent. A percent sign multiplies by 1000, so 12.5% is
    // 12500, while a bare number is taken as it stands.
    EXPECT_EQ(parsePercent(u"50%"), 50000);
    EXPECT_EQ(parsePercent(u" 12.5% "), 12500);
    EXPECT_EQ(parsePercent(u"1e3"), 1000);
    EXPECT_EQ(parsePercent(u"75000"), 75000);
    // The limit of 10^12 is inclusive and holds for the scaled result: 1000000000% times 1000 just
    // reaches it, and one percent more is refused rather than clamped.
    EXPECT_EQ(parsePercent(u"1000000000000"), int64_t(1000000000000));
    EXPECT_EQ(parsePercent(u"1000000000001"), std::nullopt);
    EXPECT_EQ(parsePercent(u"1000000000%"), int64_t(1000000000000));
    EXPECT_EQ(parsePercent(u"1000000001%"), std::nullopt);
    EXPECT_EQ(parsePercent(u"NaN%"), std::nullopt);
    // Too small for a double becomes 0 and is accepted; too large becomes infinite and is refused,
    // as NaN is.
    EXPECT_EQ(parsePercent(u"1e-400%"), 0);
    EXPECT_EQ(parsePercent(u"1e400%"), std::nullopt);
    EXPECT_EQ(parsePercent(u"%"), std::nullopt);
    EXPECT_EQ(parsePercent(u"abc"), std::nullopt);
    EXPECT_EQ(parsePercent(std::nullopt), std::nullopt);

    // The same units divided by 100000, then clamped to 0 through 1, so 150% gives 1.0 and -3
    // gives 0.0. Unreadable text stays empty instead of becoming 0.
    EXPECT_EQ(parseFraction(u"50000"), 0.5);
    EXPECT_EQ(parseFraction(u"150%"), 1.0);
    EXPECT_EQ(parseFraction(u"-3"), 0.0);
    EXPECT_EQ(parseFraction(u"x"), std::nullopt);

    // -5400000 / 60000 is -90 degrees, brought into the range from 0 up to but not including 360
    // as 270. A full turn therefore reads as 0.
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
    // Case matters, and an unknown word is neither on nor off, so the caller can tell it from a
    // written "off".
    EXPECT_EQ(onOffValue(u"TRUE"), std::nullopt);
    EXPECT_EQ(onOffValue(u"yes"), std::nullopt);
    EXPECT_EQ(onOffValue(std::nullopt), std::nullopt);

    EXPECT_EQ(parseHexColor(u"a1B2c3"), 0xA1B2C3);
    EXPECT_EQ(parseHexColor(u" 000000 "), 0);
    EXPECT_EQ(parseHexColor(u"FFF"), std::nullopt);
    // Six characters long, yet x is no hex digit; a base-16 integer parser would take 0x as a
    // prefix.
    EXPECT_EQ(parseHexColor(u"0x1234"), std::nullopt);
}

TEST(PptxValues, CoordinatesWithUnits)
{
    struct Case {
        const char16_t* text;
        // Empty where the text must be refused, which differs from a length of 0.
        std::optional<int64_t> emu;
    };
    // An inch is 914400 units, a centimetre 360000 and a point 12700, so 2.5cm is 900000 and 12pt
    // equals 1pc at 152400. Halves round away from zero on both sides, and huge lengths are
    // clamped to the limit. Exponents, a plus sign, upper-case units and a unit without a number
    // are refused.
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
    // A negative length is raised to 0, but unreadable text still gives an empty result rather
    // than 0.
    EXPECT_EQ(PptxUnits::positiveCoordinate(u"-0.5in"), 0);
    EXPECT_EQ(PptxUnits::positiveCoordinate(u"1pt"), 12700);
    EXPECT_EQ(PptxUnits::positiveCoordinate(u"px"), std::nullopt);
}

} // namespace pptx_color_test
