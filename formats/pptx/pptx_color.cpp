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

struct SchemeName {
    QStringView name;
    ThemeColorRole role;
};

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
// "lt" reads "light").
constexpr std::array<PptxColorNames::NamedRgb, 80> kPresetColors{{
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
}};

template <size_t N>
std::optional<int32_t> lookUp(const std::array<PptxColorNames::NamedRgb, N>& table, QStringView name)
{
    for (const auto& entry : table)
        if (entry.name == name)
            return entry.rgb;
    return std::nullopt;
}

bool isColorElementName(QStringView local)
{
    return local == u"srgbClr" || local == u"schemeClr" || local == u"sysClr" || local == u"prstClr"
        || local == u"scrgbClr" || local == u"hslClr";
}

bool takesNoValue(ColorAdjustmentKind kind)
{
    return kind == ColorAdjustmentKind::comp || kind == ColorAdjustmentKind::inv || kind == ColorAdjustmentKind::gray
        || kind == ColorAdjustmentKind::gamma || kind == ColorAdjustmentKind::invGamma;
}

bool fitsAdjustment(int64_t value)
{
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

int32_t saturate(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

Ref<ColorValue> fixed(int32_t rgb, const std::vector<ColorAdjustment>& adjustments)
{
    return ColorMath::apply(FixedColor::make(rgb, 1.0), adjustments);
}

// One linear-light channel of scrgbClr to an sRGB byte.
int scrgbChannel(const XElement& element, QStringView name)
{
    const double linear = std::clamp(double(parsePercent(element.attr(name)).value_or(0)) / 100000.0, 0.0, 1.0);
    const double encoded = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    return int(std::clamp<double>(std::round(encoded * 255.0), 0.0, 255.0));
}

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
    if (!placeholder)
        return nullptr;
    if (placeholder->isTheme()) {
        if (adjustments.empty())
            return placeholder;
        const auto& theme = placeholder->as<ThemeColor>();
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

std::optional<ThemeColorRole> PptxColorNames::role(QStringView name)
{
    for (const auto& entry : kSchemeNames)
        if (entry.name == name)
            return entry.role;
    return std::nullopt;
}

QString PptxColorNames::names(ThemeColorRole role)
{
    for (const auto& entry : kSchemeNames)
        if (entry.role == role)
            return entry.name.toString();
    return QString();
}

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

std::span<const PptxColorNames::NamedRgb> PptxColorNames::presets()
{
    return kPresetColors;
}

Ref<ColorValue> colorOf(const XElement* element, const Ref<ColorValue>& placeholder)
{
    if (!element)
        return nullptr;
    for (const auto& child : element->childNodes()) {
        const auto* e = child->tryAs<XElement>();
        if (e && e->namespaceUri() == PptxNamespaces::a && isColorElementName(e->localName()))
            return readColor(*e, placeholder);
    }
    return nullptr;
}

Ref<ColorValue> readColor(const XElement& element, const Ref<ColorValue>& placeholder)
{
    if (element.namespaceUri() != PptxNamespaces::a)
        return nullptr;
    auto adjustments = readColorAdjustments(element);
    const QStringView local = element.localName();

    if (local == u"srgbClr") {
        const auto rgb = parseHexColor(element.attrView(u"val"));
        return rgb ? fixed(*rgb, adjustments) : nullptr;
    }
    if (local == u"schemeClr")
        return schemeColor(element, placeholder, std::move(adjustments));
    if (local == u"sysClr") {
        auto rgb = parseHexColor(element.attrView(u"lastClr"));
        if (!rgb)
            rgb = PptxColorNames::system(element.attr(u"val").value_or(QString()));
        return fixed(rgb.value_or(0), adjustments);
    }
    if (local == u"prstClr")
        return fixed(PptxColorNames::preset(element.attr(u"val").value_or(QString())).value_or(0), adjustments);
    if (local == u"scrgbClr") {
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
        build.insert(build.end(), adjustments.begin(), adjustments.end());
        return fixed(0x808080, build);
    }
    return nullptr;
}

std::vector<ColorAdjustment> readColorAdjustments(const XElement& element)
{
    std::vector<ColorAdjustment> out;
    for (const auto& child : element.childNodes()) {
        const auto* e = child->tryAs<XElement>();
        if (!e || e->namespaceUri() != PptxNamespaces::a)
            continue;
        const QString name = e->localName().toString();
        const QString raw = e->attr(u"val").value_or(QString());
        const auto kind = model::colorAdjustmentKindFromName(name);
        if (!kind || *kind == ColorAdjustmentKind::unknown) {
            out.push_back(ColorAdjustment::unknownElement(name, raw));
            continue;
        }
        if (takesNoValue(*kind)) {
            out.emplace_back(*kind, 0);
            continue;
        }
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
