/*
 * Turns DrawingML colour elements into model colours and maps colour names to roles, slots and RGB
 * values. colorOf picks the colour child and passes it to readColor, which first collects the
 * transforms and then branches on the element name. Colours with their own RGB go through fixed(),
 * which applies the transforms at once, while scheme colours go through schemeColor, which keeps
 * them in a ThemeColor unless a fixed placeholder stands in. The name tables are constant and are
 * searched from the front, so their order matters wherever a value appears twice or an index is
 * used.
 */
#include "formats/pptx/pptx_color.h"

#include "formats/pptx/pptx_values.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/xml/xml_tree.h"
#include "model/style/color_map.h"
#include "model/style/color_math.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace pellavo::formats {

using model::ColorAdjustment;
using model::ColorAdjustmentKind;
using model::ColorMath;
using model::ColorValue;
using model::FixedColor;
using model::Ref;
using model::ThemeColor;
using model::ThemeColorRole;

namespace {

// Pairs a scheme colour name with its role. The same row serves reading (name to role) and writing
// (role to name), so each role needs one row only.
struct SchemeName {
    QStringView name;
    ThemeColorRole role;
};

// The order is part of the contract: mapAttributes takes the first kMappedRoleCount rows by index,
// so a row inserted or moved among them changes which attributes a colour map writes. The last
// four rows name theme colours directly and are not colour map attributes.
constexpr std::array<SchemeName, 16> kSchemeNames{{
    {u"bg1", ThemeColorRole::background1},
    {u"tx1", ThemeColorRole::text1},
    {u"bg2", ThemeColorRole::background2},
    {u"tx2", ThemeColorRole::text2},
    {u"accent1", ThemeColorRole::accent1},
    {u"accent2", ThemeColorRole::accent2},
    {u"accent3", ThemeColorRole::accent3},
    {u"accent4", ThemeColorRole::accent4},
    {u"accent5", ThemeColorRole::accent5},
    {u"accent6", ThemeColorRole::accent6},
    {u"hlink", ThemeColorRole::hyperlink},
    {u"folHlink", ThemeColorRole::followedHyperlink},
    {u"dk1", ThemeColorRole::dark1},
    {u"lt1", ThemeColorRole::light1},
    {u"dk2", ThemeColorRole::dark2},
    {u"lt2", ThemeColorRole::light2},
}};

// Slots are a separate enum from roles, though many names are shared. "accent1" is both, but "bg1"
// is only a role: a colour map decides which slot it lands on.
struct ThemeSlotName {
    QStringView name;
    model::ThemeSlot slot;
};

// In slot order: the a:clrScheme children are read and written in it.
constexpr std::array<ThemeSlotName, 12> kThemeSlotNames{{
    {u"dk1", model::ThemeSlot::dark1},
    {u"lt1", model::ThemeSlot::light1},
    {u"dk2", model::ThemeSlot::dark2},
    {u"lt2", model::ThemeSlot::light2},
    {u"accent1", model::ThemeSlot::accent1},
    {u"accent2", model::ThemeSlot::accent2},
    {u"accent3", model::ThemeSlot::accent3},
    {u"accent4", model::ThemeSlot::accent4},
    {u"accent5", model::ThemeSlot::accent5},
    {u"accent6", model::ThemeSlot::accent6},
    {u"hlink", model::ThemeSlot::hyperlink},
    {u"folHlink", model::ThemeSlot::followedHyperlink},
}};

// The roles a colour map names, in the order of its attributes: the first
// twelve scheme names.
constexpr size_t kMappedRoleCount = 12;

constexpr std::array<PptxColorNames::NamedRgb, 12> kSystemColors{{
    {u"windowText", 0x000000},
    {u"window", 0xFFFFFF},
    {u"btnFace", 0xF0F0F0},
    {u"btnText", 0x000000},
    {u"highlight", 0x0078D7},
    {u"highlightText", 0xFFFFFF},
    {u"grayText", 0x6D6D6D},
    {u"menu", 0xF0F0F0},
    {u"menuText", 0x000000},
    {u"captionText", 0x000000},
    {u"infoBk", 0xFFFFE1},
    {u"infoText", 0x000000},
}};

// The values of the web colour keywords of the same names ("dk" reads "dark",
// "lt" reads "light", "med" reads "medium"): the most used first, then the rest of
// the file format's names, which a deck may use as well as any other.
constexpr std::array<PptxColorNames::NamedRgb, 190> kPresetColors{{
    {u"black", 0x000000},        {u"white", 0xFFFFFF},       {u"red", 0xFF0000},
    {u"green", 0x008000},        {u"blue", 0x0000FF},        {u"yellow", 0xFFFF00},
    {u"cyan", 0x00FFFF},         {u"aqua", 0x00FFFF},        {u"magenta", 0xFF00FF},
    {u"fuchsia", 0xFF00FF},      {u"gray", 0x808080},        {u"grey", 0x808080},
    {u"silver", 0xC0C0C0},       {u"maroon", 0x800000},      {u"olive", 0x808000},
    {u"navy", 0x000080},         {u"purple", 0x800080},      {u"teal", 0x008080},
    {u"lime", 0x00FF00},         {u"orange", 0xFFA500},      {u"pink", 0xFFC0CB},
    {u"brown", 0xA52A2A},        {u"gold", 0xFFD700},        {u"beige", 0xF5F5DC},
    {u"ivory", 0xFFFFF0},        {u"khaki", 0xF0E68C},       {u"lavender", 0xE6E6FA},
    {u"tan", 0xD2B48C},          {u"turquoise", 0x40E0D0},   {u"violet", 0xEE82EE},
    {u"indigo", 0x4B0082},       {u"coral", 0xFF7F50},       {u"crimson", 0xDC143C},
    {u"salmon", 0xFA8072},       {u"tomato", 0xFF6347},      {u"orchid", 0xDA70D6},
    {u"plum", 0xDDA0DD},         {u"sienna", 0xA0522D},      {u"chocolate", 0xD2691E},
    {u"firebrick", 0xB22222},    {u"darkRed", 0x8B0000},     {u"dkRed", 0x8B0000},
    {u"darkGreen", 0x006400},    {u"dkGreen", 0x006400},     {u"darkBlue", 0x00008B},
    {u"dkBlue", 0x00008B},       {u"darkGray", 0xA9A9A9},    {u"dkGray", 0xA9A9A9},
    {u"darkGrey", 0xA9A9A9},     {u"dkGrey", 0xA9A9A9},      {u"lightGray", 0xD3D3D3},
    {u"ltGray", 0xD3D3D3},       {u"lightGrey", 0xD3D3D3},   {u"ltGrey", 0xD3D3D3},
    {u"lightBlue", 0xADD8E6},    {u"ltBlue", 0xADD8E6},      {u"lightGreen", 0x90EE90},
    {u"ltGreen", 0x90EE90},      {u"lightYellow", 0xFFFFE0}, {u"ltYellow", 0xFFFFE0},
    {u"darkCyan", 0x008B8B},     {u"dkCyan", 0x008B8B},      {u"darkMagenta", 0x8B008B},
    {u"dkMagenta", 0x8B008B},    {u"darkOrange", 0xFF8C00},  {u"dkOrange", 0xFF8C00},
    {u"skyBlue", 0x87CEEB},      {u"steelBlue", 0x4682B4},   {u"royalBlue", 0x4169E1},
    {u"midnightBlue", 0x191970}, {u"forestGreen", 0x228B22}, {u"seaGreen", 0x2E8B57},
    {u"dimGray", 0x696969},      {u"dimGrey", 0x696969},     {u"slateGray", 0x708090},
    {u"slateGrey", 0x708090},    {u"gainsboro", 0xDCDCDC},   {u"whiteSmoke", 0xF5F5F5},
    {u"snow", 0xFFFAFA},         {u"linen", 0xFAF0E6},
    {u"aliceBlue", 0xF0F8FF},            {u"antiqueWhite", 0xFAEBD7},         {u"aquamarine", 0x7FFFD4},
    {u"azure", 0xF0FFFF},                {u"bisque", 0xFFE4C4},               {u"blanchedAlmond", 0xFFEBCD},
    {u"blueViolet", 0x8A2BE2},           {u"burlyWood", 0xDEB887},            {u"cadetBlue", 0x5F9EA0},
    {u"chartreuse", 0x7FFF00},           {u"cornflowerBlue", 0x6495ED},       {u"cornsilk", 0xFFF8DC},
    {u"darkGoldenrod", 0xB8860B},        {u"darkKhaki", 0xBDB76B},            {u"darkOliveGreen", 0x556B2F},
    {u"darkOrchid", 0x9932CC},           {u"darkSalmon", 0xE9967A},           {u"darkSeaGreen", 0x8FBC8F},
    {u"darkSlateBlue", 0x483D8B},        {u"darkSlateGray", 0x2F4F4F},        {u"darkSlateGrey", 0x2F4F4F},
    {u"darkTurquoise", 0x00CED1},        {u"darkViolet", 0x9400D3},           {u"deepPink", 0xFF1493},
    {u"deepSkyBlue", 0x00BFFF},          {u"dkGoldenrod", 0xB8860B},          {u"dkKhaki", 0xBDB76B},
    {u"dkOliveGreen", 0x556B2F},         {u"dkOrchid", 0x9932CC},             {u"dkSalmon", 0xE9967A},
    {u"dkSeaGreen", 0x8FBC8F},           {u"dkSlateBlue", 0x483D8B},          {u"dkSlateGray", 0x2F4F4F},
    {u"dkSlateGrey", 0x2F4F4F},          {u"dkTurquoise", 0x00CED1},          {u"dkViolet", 0x9400D3},
    {u"dodgerBlue", 0x1E90FF},           {u"floralWhite", 0xFFFAF0},          {u"ghostWhite", 0xF8F8FF},
    {u"goldenrod", 0xDAA520},            {u"greenYellow", 0xADFF2F},          {u"honeydew", 0xF0FFF0},
    {u"hotPink", 0xFF69B4},              {u"indianRed", 0xCD5C5C},            {u"lavenderBlush", 0xFFF0F5},
    {u"lawnGreen", 0x7CFC00},            {u"lemonChiffon", 0xFFFACD},         {u"lightCoral", 0xF08080},
    {u"lightCyan", 0xE0FFFF},            {u"lightGoldenrodYellow", 0xFAFAD2}, {u"lightPink", 0xFFB6C1},
    {u"lightSalmon", 0xFFA07A},          {u"lightSeaGreen", 0x20B2AA},        {u"lightSkyBlue", 0x87CEFA},
    {u"lightSlateGray", 0x778899},       {u"lightSlateGrey", 0x778899},       {u"lightSteelBlue", 0xB0C4DE},
    {u"limeGreen", 0x32CD32},            {u"ltCoral", 0xF08080},              {u"ltCyan", 0xE0FFFF},
    {u"ltGoldenrodYellow", 0xFAFAD2},    {u"ltPink", 0xFFB6C1},               {u"ltSalmon", 0xFFA07A},
    {u"ltSeaGreen", 0x20B2AA},           {u"ltSkyBlue", 0x87CEFA},            {u"ltSlateGray", 0x778899},
    {u"ltSlateGrey", 0x778899},          {u"ltSteelBlue", 0xB0C4DE},          {u"medAquamarine", 0x66CDAA},
    {u"medBlue", 0x0000CD},              {u"mediumAquamarine", 0x66CDAA},     {u"mediumBlue", 0x0000CD},
    {u"mediumOrchid", 0xBA55D3},         {u"mediumPurple", 0x9370DB},         {u"mediumSeaGreen", 0x3CB371},
    {u"mediumSlateBlue", 0x7B68EE},      {u"mediumSpringGreen", 0x00FA9A},    {u"mediumTurquoise", 0x48D1CC},
    {u"mediumVioletRed", 0xC71585},      {u"medOrchid", 0xBA55D3},            {u"medPurple", 0x9370DB},
    {u"medSeaGreen", 0x3CB371},          {u"medSlateBlue", 0x7B68EE},         {u"medSpringGreen", 0x00FA9A},
    {u"medTurquoise", 0x48D1CC},         {u"medVioletRed", 0xC71585},         {u"mintCream", 0xF5FFFA},
    {u"mistyRose", 0xFFE4E1},            {u"moccasin", 0xFFE4B5},             {u"navajoWhite", 0xFFDEAD},
    {u"oldLace", 0xFDF5E6},              {u"oliveDrab", 0x6B8E23},            {u"orangeRed", 0xFF4500},
    {u"paleGoldenrod", 0xEEE8AA},        {u"paleGreen", 0x98FB98},            {u"paleTurquoise", 0xAFEEEE},
    {u"paleVioletRed", 0xDB7093},        {u"papayaWhip", 0xFFEFD5},           {u"peachPuff", 0xFFDAB9},
    {u"peru", 0xCD853F},                 {u"powderBlue", 0xB0E0E6},           {u"rosyBrown", 0xBC8F8F},
    {u"saddleBrown", 0x8B4513},          {u"sandyBrown", 0xF4A460},           {u"seaShell", 0xFFF5EE},
    {u"slateBlue", 0x6A5ACD},            {u"springGreen", 0x00FF7F},          {u"thistle", 0xD8BFD8},
    {u"wheat", 0xF5DEB3},                {u"yellowGreen", 0x9ACD32},
}};

// A linear search that returns the first exact match, so "dkgray" does not find "dkGray". None is
// distinct from black, whose value is 0; callers choose their own fallback.
template <size_t N>
std::optional<int32_t> lookUp(const std::array<PptxColorNames::NamedRgb, N>& table, QStringView name)
{
    for (const auto& entry : table)
        if (entry.name == name)
            return entry.rgb;
    return std::nullopt;
}

// Tests the local name only, so the caller must check the namespace as well. The names must match
// the branches of readColor: one accepted here but not handled there would make colorOf stop at
// that child and return null.
bool isColorElementName(QStringView local)
{
    return local == u"srgbClr" || local == u"schemeClr" || local == u"sysClr" || local == u"prstClr"
        || local == u"scrgbClr" || local == u"hslClr";
}

// Kinds that are complete by their presence alone. readColorAdjustments stores 0 for them and
// skips parsing, so a missing val does not turn them into unknown adjustments.
bool takesNoValue(ColorAdjustmentKind kind)
{
    return kind == ColorAdjustmentKind::comp || kind == ColorAdjustmentKind::inv || kind == ColorAdjustmentKind::gray
        || kind == ColorAdjustmentKind::gamma || kind == ColorAdjustmentKind::invGamma;
}

// The parsers give 64-bit numbers while an adjustment holds 32 bits. This check must come before
// the narrowing cast: 3000000000 is above the limit of 2147483647 and would otherwise change its
// value.
bool fitsAdjustment(int64_t value)
{
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

// The counterpart of fitsAdjustment for hslClr, where the number is a colour component with no raw
// text to fall back on. Here 3000000000 becomes 2147483647.
int32_t saturate(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

// Starts from an opaque colour and settles all transforms in list order, so an alpha transform
// works on 1.0. The result no longer carries the transforms.
Ref<ColorValue> fixed(int32_t rgb, const std::vector<ColorAdjustment>& adjustments)
{
    return ColorMath::apply(FixedColor::make(rgb, 1.0), adjustments);
}

// One linear-light channel of scrgbClr to an sRGB byte.
int scrgbChannel(const XElement& element, QStringView name)
{
    // Percentages count in 1/100000, so 50000 becomes 0.5. A missing or unreadable channel counts
    // as 0, and values outside 0 to 100% are cut because the curve below expects that range.
    const double linear = std::clamp(double(parsePercent(element.attr(name)).value_or(0)) / 100000.0, 0.0, 1.0);
    // The sRGB transfer curve: a straight line near black, a power curve above it. A linear 0.5
    // encodes to about 0.7354, which times 255 rounds to 188, not 128.
    const double encoded = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    return int(std::clamp<double>(std::round(encoded * 255.0), 0.0, 255.0));
}

// Resolves a schemeClr in one of three ways: a named role becomes a ThemeColor with its transforms
// unevaluated, phClr over a theme placeholder extends that placeholder, and phClr over a fixed one
// is evaluated. A name that is neither phClr nor in the table, including a missing val, gives
// null.
Ref<ColorValue> schemeColor(const XElement& element, const Ref<ColorValue>& placeholder,
                            std::vector<ColorAdjustment> adjustments)
{
    const QString name = element.attr(u"val").value_or(QString());
    if (name != u"phClr") {
        const auto role = PptxColorNames::role(name);
        if (!role)
            return nullptr;
        return ThemeColor::make(*role, std::move(adjustments));
    }
    // phClr has a meaning only inside a style that supplies a colour, so without one there is
    // nothing to resolve.
    if (!placeholder)
        return nullptr;
    if (placeholder->isTheme()) {
        // With nothing to add, the placeholder object itself is shared instead of an equal copy
        // being built.
        if (adjustments.empty())
            return placeholder;
        const auto& theme = placeholder->as<ThemeColor>();
        // The placeholder's transforms come first because they made the colour that this element
        // then changes. If the placeholder is accent1 with lumMod 50000 and the phClr carries tint
        // 40000, the result is accent1 with lumMod, then tint; swapping them could give another
        // colour.
        std::vector<ColorAdjustment> joined = theme.adjustments;
        joined.insert(joined.end(), adjustments.begin(), adjustments.end());
        return ThemeColor::make(theme.role, std::move(joined));
    }
    // A fixed placeholder has no theme to follow: settle now. Sharing the
    // placeholder's own pointer keeps apply's "nothing to do" identity.
    const auto fixedPlaceholder = std::static_pointer_cast<const FixedColor>(placeholder);
    return ColorMath::apply(fixedPlaceholder, adjustments);
}

} // namespace

// "phClr" has no row and so gives none; schemeColor handles that name before it gets here.
std::optional<ThemeColorRole> PptxColorNames::role(QStringView name)
{
    for (const auto& entry : kSchemeNames)
        if (entry.name == name)
            return entry.role;
    return std::nullopt;
}

// The reverse search over the same table. A role without a row gives a null QString, so a caller
// that writes the name must be ready for an empty one.
QString PptxColorNames::names(ThemeColorRole role)
{
    for (const auto& entry : kSchemeNames)
        if (entry.role == role)
            return entry.name.toString();
    return QString();
}

// Gives a null QString for a slot without a row; mapAttributes would pass that on as the
// attribute's value.
QString PptxColorNames::slotNames(model::ThemeSlot slot)
{
    for (const auto& entry : kThemeSlotNames)
        if (entry.slot == slot)
            return entry.name.toString();
    return QString();
}

std::optional<model::ThemeSlot> PptxColorNames::slot(QStringView name)
{
    for (const auto& entry : kThemeSlotNames)
        if (entry.name == name)
            return entry.slot;
    return std::nullopt;
}

// The attribute name comes from the role and its value from the slot the map assigns. For a map
// that puts background1 on light1, the first pair is "bg1", "lt1".
std::vector<std::pair<QString, QString>> PptxColorNames::mapAttributes(const model::ColorMap& map)
{
    std::vector<std::pair<QString, QString>> attributes;
    attributes.reserve(kMappedRoleCount);
    for (size_t i = 0; i < kMappedRoleCount; ++i)
        attributes.emplace_back(kSchemeNames[i].name.toString(), slotNames(map.slotOf(kSchemeNames[i].role)));
    return attributes;
}

std::optional<int32_t> PptxColorNames::system(QStringView name)
{
    return lookUp(kSystemColors, name);
}

std::optional<int32_t> PptxColorNames::preset(QStringView name)
{
    return lookUp(kPresetColors, name);
}

// The span views a table with static storage, so it stays valid for the whole run and callers need
// not copy it.
std::span<const PptxColorNames::NamedRgb> PptxColorNames::presets()
{
    return kPresetColors;
}

Ref<ColorValue> colorOf(const XElement* element, const Ref<ColorValue>& placeholder)
{
    if (!element)
        return nullptr;
    for (const auto& child : element->childNodes()) {
        // Child nodes include text, such as the white space between elements; tryAs gives null for
        // those and they are passed over.
        const auto* e = child->tryAs<XElement>();
        if (e && e->namespaceUri() == PptxNamespaces::a && isColorElementName(e->localName()))
            return readColor(*e, placeholder);
    }
    return nullptr;
}

// Null means that no colour could be made: a foreign namespace, an unknown element name, an
// unreadable srgbClr or an unresolved schemeClr. The other colour kinds give a colour for any
// input, falling back to black or to zero components before their transforms.
Ref<ColorValue> readColor(const XElement& element, const Ref<ColorValue>& placeholder)
{
    if (element.namespaceUri() != PptxNamespaces::a)
        return nullptr;
    // Read once before branching, since every colour kind takes the same transform children. The
    // schemeClr branch moves the list away, which is fine only because it returns at once.
    auto adjustments = readColorAdjustments(element);
    const QStringView local = element.localName();

    if (local == u"srgbClr") {
        // Unreadable hex gives null rather than black, so the caller can tell that no colour was
        // stated.
        const auto rgb = parseHexColor(element.attrView(u"val"));
        return rgb ? fixed(*rgb, adjustments) : nullptr;
    }
    if (local == u"schemeClr")
        return schemeColor(element, placeholder, std::move(adjustments));
    if (local == u"sysClr") {
        // lastClr holds the value the system colour had when the file was saved, so it is
        // preferred to the fixed table. For val "window" without lastClr the table gives 0xFFFFFF;
        // a name the table lacks ends as black.
        auto rgb = parseHexColor(element.attrView(u"lastClr"));
        if (!rgb)
            rgb = PptxColorNames::system(element.attr(u"val").value_or(QString()));
        return fixed(rgb.value_or(0), adjustments);
    }
    // An unknown or missing preset name becomes black, and the transforms still apply to it.
    if (local == u"prstClr")
        return fixed(PptxColorNames::preset(element.attr(u"val").value_or(QString())).value_or(0), adjustments);
    if (local == u"scrgbClr") {
        // Each channel is already within 0 to 255, so the shifted bytes cannot overlap. With r
        // 100000, g 50000 and b 0 the bytes are 255, 188 and 0, which make 0xFFBC00.
        const int rgb = (scrgbChannel(element, u"r") << 16) | (scrgbChannel(element, u"g") << 8)
            | scrgbChannel(element, u"b");
        return fixed(rgb, adjustments);
    }
    if (local == u"hslClr") {
        // Built from mid grey by the HSL transforms, so it settles exactly as
        // the same transforms would anywhere else.
        std::vector<ColorAdjustment> build{
            {ColorAdjustmentKind::sat, saturate(parsePercent(element.attrView(u"sat")).value_or(0))},
            {ColorAdjustmentKind::lum, saturate(parsePercent(element.attrView(u"lum")).value_or(0))},
            {ColorAdjustmentKind::hue, saturate(parseLooseInt(element.attrView(u"hue")).value_or(0))},
        };
        // The element's own transforms must follow the three that build the colour; placed before
        // them, they would act on the grey, and the absolute sat, lum and hue would then overwrite
        // much of their effect.
        build.insert(build.end(), adjustments.begin(), adjustments.end());
        return fixed(0x808080, build);
    }
    return nullptr;
}

// Keeps one entry per DrawingML child element, in order, since transforms do not commute. Children
// that cannot be interpreted are kept as unknown adjustments instead of being dropped, so the list
// still reflects what the file contained.
std::vector<ColorAdjustment> readColorAdjustments(const XElement& element)
{
    std::vector<ColorAdjustment> out;
    for (const auto& child : element.childNodes()) {
        const auto* e = child->tryAs<XElement>();
        if (!e || e->namespaceUri() != PptxNamespaces::a)
            continue;
        const QString name = e->localName().toString();
        const QString raw = e->attr(u"val").value_or(QString());
        // No kind at all and the kind "unknown" are treated alike: in both cases the name and raw
        // text are the only record of the element.
        const auto kind = model::colorAdjustmentKindFromName(name);
        if (!kind || *kind == ColorAdjustmentKind::unknown) {
            out.push_back(ColorAdjustment::unknownElement(name, raw));
            continue;
        }
        // Tested before any parsing, so a stray val on such an element is ignored.
        if (takesNoValue(*kind)) {
            out.emplace_back(*kind, 0);
            continue;
        }
        // Hue values are angles in 60000ths of a degree, so 7200000 is 120 degrees; they are read
        // as plain integers, while all other kinds are read as percentages.
        const bool angle = *kind == ColorAdjustmentKind::hue || *kind == ColorAdjustmentKind::hueOff;
        const auto value = angle ? parseLooseInt(raw) : parsePercent(raw);
        // A value the model cannot hold is kept as written rather than cut.
        if (!value || !fitsAdjustment(*value))
            out.push_back(ColorAdjustment::unknownElement(name, raw));
        else
            out.emplace_back(*kind, int32_t(*value));
    }
    return out;
}

} // namespace pellavo::formats
