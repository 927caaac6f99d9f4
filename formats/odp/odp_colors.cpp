// Colours of ODF styles: "#rrggbb" texts and the loext complex colours that
// name the theme colour a value came from.
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odf_style_sheet.h"
#include "formats/odp/odf_units.h"
#include "formats/xml/xml_tree.h"

#include "model/base/text_form.h"
#include "model/style/color.h"
#include "model/style/color_map.h"
#include "model/style/theme_colors.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <unordered_map>

namespace pellavo::formats {

using model::ColorAdjustment;
using model::ColorAdjustmentKind;
using model::ThemeColorRole;

namespace {

// Lower-case adjustment names to kinds; every kind but unknown.
const std::unordered_map<QString, ColorAdjustmentKind>& odfAdjustmentKinds()
{
    // Built on the first call and shared by reference from then on, so a caller must not expect a
    // fresh copy. Keys are lower-case, which is why a lookup has to lower its text first.
    static const std::unordered_map<QString, ColorAdjustmentKind> table = [] {
        std::unordered_map<QString, ColorAdjustmentKind> built;
        // Relies on the kinds being numbered from 0 without gaps. Leaving out unknown sends a text
        // of that name down the not-found path of odfAdjustmentOf, where its raw value is kept.
        for (int i = 0; i < model::kColorAdjustmentKindCount; ++i) {
            const auto kind = ColorAdjustmentKind(i);
            if (kind != ColorAdjustmentKind::unknown)
                built.emplace(model::colorAdjustmentKindName(kind).toLower(), kind);
        }
        return built;
    }();
    return table;
}

// The match is exact and case-sensitive. No type and an unlisted type both give nothing, and
// complexColor then depends on the program's own role attribute.
std::optional<ThemeColorRole> odfThemeTypeRole(const std::optional<QString>& type)
{
    if (!type)
        return std::nullopt;
    static const std::pair<const char16_t*, ThemeColorRole> table[] = {
        {u"dark1", ThemeColorRole::dark1},         {u"light1", ThemeColorRole::light1},
        {u"dark2", ThemeColorRole::dark2},         {u"light2", ThemeColorRole::light2},
        {u"accent1", ThemeColorRole::accent1},     {u"accent2", ThemeColorRole::accent2},
        {u"accent3", ThemeColorRole::accent3},     {u"accent4", ThemeColorRole::accent4},
        {u"accent5", ThemeColorRole::accent5},     {u"accent6", ThemeColorRole::accent6},
        {u"hyperlink", ThemeColorRole::hyperlink}, {u"followed-hyperlink", ThemeColorRole::followedHyperlink},
    };
    for (const auto& [name, role] : table)
        if (*type == QStringView(name))
            return role;
    return std::nullopt;
}

// Reads one transformation. A type without a kind, or a value that is no integer, becomes an
// unknown element holding both texts, so the list keeps its length and order. For a kind other
// than hue, "7500" becomes 75000.
ColorAdjustment odfAdjustmentOf(const XElement& transformation)
{
    const QString type = transformation.odfAttr(kOdfLoextNs, u"type").value_or(QString());
    const QString valueText = transformation.odfAttr(kOdfLoextNs, u"value").value_or(QString());
    const auto& kinds = odfAdjustmentKinds();
    const auto found = kinds.find(type.toLower());
    const std::optional<int64_t> value = OdfUnits::integer(valueText);
    if (found == kinds.end() || !value)
        return ColorAdjustment::unknownElement(type, valueText);
    const ColorAdjustmentKind kind = found->second;
    // Hundredths of a percent become 1/100000; hue values are angles already.
    const bool angle = kind == ColorAdjustmentKind::hue || kind == ColorAdjustmentKind::hueOff;
    // The bound is tested before multiplying because signed overflow is undefined. The int64
    // maximum only marks the value as too large, whatever its sign; the range check below then
    // turns it into an unknown element.
    const int64_t scaled = angle ? *value : (std::abs(*value) > std::numeric_limits<int64_t>::max() / 10
                                                 ? std::numeric_limits<int64_t>::max()
                                                 : *value * 10);
    // Kept as read rather than cut to a wrong number.
    if (scaled > std::numeric_limits<int32_t>::max() || scaled < std::numeric_limits<int32_t>::min())
        return ColorAdjustment::unknownElement(type, valueText);
    return ColorAdjustment(kind, int32_t(scaled));
}

} // namespace

// Blanks around the text are allowed, short forms such as "#fff" are not. Nothing means absent or
// unreadable alike, and callers put their own default in its place.
std::optional<int32_t> OdfStyleSheet::parseColor(std::optional<QStringView> text)
{
    if (!text)
        return std::nullopt;
    const QStringView s = text->trimmed();
    int32_t value = 0;
    // The length test comes first, so an empty text is never indexed.
    if (s.size() != 7 || s[0] != u'#' || !model::parseHexRgb(s.sliced(1), value))
        return std::nullopt;
    return value;
}

// A null result means the properties settle no colour of their own. The theme reference is only
// consulted once a readable fo:color is there to compare it with.
model::Ref<model::ColorValue> OdfStyleSheet::textColor(const XElement* textProperties,
                                                       const OdfStyleContext& context)
{
    const std::optional<QString> colorText = odfAttrOf(textProperties, kOdfFoNs, u"color");
    const std::optional<int32_t> rgb = parseColor(odfView(colorText));
    if (!rgb)
        return nullptr;
    // The window font colour overrides a stated fo:color, so even a readable value is dropped
    // here.
    if (odfAttrOf(textProperties, kOdfStyleNs, u"use-window-font-color") == u"true")
        return nullptr;
    const std::optional<QString> opacityText = odfAttrOf(textProperties, kOdfLoextNs, u"opacity");
    // A missing or unreadable opacity counts as opaque. Clamping also lets anything above 100%
    // meet the exact comparison with 1.0 in colorWithTheme.
    const double opacity =
        std::clamp(OdfUnits::percent(odfView(opacityText)).value_or(1.0), 0.0, 1.0);
    return colorWithTheme(odfChildOf(textProperties, kOdfLoextNs, u"char-complex-color"), *rgb, context, opacity);
}

// The plain rgb is the authority: the theme reference is kept only if it settles to nearly the
// same colour. Without theme colours in the context this cannot be checked, and the result is a
// fixed colour.
model::Ref<model::ColorValue> OdfStyleSheet::colorWithTheme(const XElement* complexColorElement, int32_t rgb,
                                                            const OdfStyleContext& context, double opacity)
{
    const model::Ref<model::ThemeColor> theme = complexColor(complexColorElement, context.colorMap);
    if (theme && context.themeColors) {
        const int32_t settled = theme->toFixed(*context.themeColors, context.colorMap)->rgb;
        const auto near = [&](int shift) {
            // Compares one channel at a time. A settled 0x4472C4 against 0x4A78CA differs by 6 in
            // each channel and keeps the theme colour; a difference of 13 in a single channel
            // gives the fixed one.
            return std::abs(((settled >> shift) & 0xFF) - ((rgb >> shift) & 0xFF)) <= 12;
        };
        if (near(16) && near(8) && near(0)) {
            if (opacity == 1.0)
                return theme;
            // The adjustments are copied because the theme colour is a shared object. Alpha goes
            // last, after those read from the file; an opacity of 0.4 is added as 40000.
            std::vector<ColorAdjustment> adjustments = theme->adjustments;
            adjustments.emplace_back(ColorAdjustmentKind::alpha,
                                     int32_t(std::clamp<int64_t>(OdfUnits::per100k(opacity),
                                                                 std::numeric_limits<int32_t>::min(),
                                                                 std::numeric_limits<int32_t>::max())));
            return model::ThemeColor::make(theme->role, std::move(adjustments));
        }
    }
    return model::FixedColor::make(rgb & 0xFFFFFF, opacity);
}

model::Ref<model::ThemeColor> OdfStyleSheet::complexColor(const XElement* element, const model::ColorMap& map)
{
    if (!element)
        return nullptr;
    const std::optional<QString> colorType = element->odfAttr(kOdfLoextNs, u"color-type");
    // A missing color-type is taken as a theme colour; only a different stated type is refused.
    if (colorType && *colorType != u"theme")
        return nullptr;
    std::optional<ThemeColorRole> role = odfThemeTypeRole(element->odfAttr(kOdfLoextNs, u"theme-type"));
    // An own role naming no known role is ignored, leaving the role from theme-type. If the colour
    // map has since moved the own role to another slot, theme-type wins as well.
    if (const std::optional<QString> own = element->odfAttr(kOdfOwnNs, u"role")) {
        if (const std::optional<ThemeColorRole> candidate = model::themeColorRoleFromName(*own)) {
            // The finer role holds only where the map sends it to the slot the
            // file named.
            if (!role || map.slotOf(*candidate) == model::defaultSlot(*role))
                role = candidate;
        }
    }
    if (!role)
        return nullptr;
    std::vector<ColorAdjustment> adjustments;
    // Document order is kept, as adjustments may give another colour in another order.
    for (const XElement* transformation : element->elements(kOdfLoextNs, u"transformation"))
        adjustments.push_back(odfAdjustmentOf(*transformation));
    return model::ThemeColor::make(*role, std::move(adjustments));
}

} // namespace pellavo::formats
