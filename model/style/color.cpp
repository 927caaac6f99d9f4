/*
 * Names, compares, hashes and prints colour values, and turns them into drawable RGB. A theme
 * colour passes from role to slot through a colour map, from slot to RGB through the theme's
 * colours, and then through its adjustments, ending as a FixedColor that toArgb can pack. In the
 * other direction, fromPicked turns a picked RGB back into a theme role where a swatch allows it.
 * The enum tables at the top are tied to the enumerator order in the header.
 */
#include "model/style/color.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"
#include "model/style/color_map.h"
#include "model/style/color_math.h"
#include "model/base/enum_names.h"
#include "model/style/theme_colors.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pellavo::model {

namespace {

// One name per enumerator, in enum order: lumMod has the value 16 and its name sits at index 16.
// The array accepts too few names without an error and leaves null pointers at the end, so a new
// kind needs both the count and a name here.
constexpr std::array<const char*, kColorAdjustmentKindCount> kAdjustmentNames = {
    "tint",     "shade",    "comp",    "inv",      "gray",     "alpha",    "alphaOff", "alphaMod",
    "hue",      "hueOff",   "hueMod",  "sat",      "satOff",   "satMod",   "lum",      "lumOff",
    "lumMod",   "red",      "redOff",  "redMod",   "green",    "greenOff", "greenMod", "blue",
    "blueOff",  "blueMod",  "gamma",   "invGamma", "unknown",
};

constexpr std::array<const char*, kThemeSlotCount> kSlotNames = {
    "dark1",   "light1",  "dark2",   "light2",    "accent1", "accent2",
    "accent3", "accent4", "accent5", "accent6", "hyperlink", "followedHyperlink",
};

constexpr std::array<const char*, kThemeColorRoleCount> kRoleNames = {
    "dark1",   "light1",  "dark2",   "light2",  "text1",   "background1", "text2",     "background2",
    "accent1", "accent2", "accent3", "accent4", "accent5", "accent6",     "hyperlink", "followedHyperlink",
};

// Indexed by role. The second row repeats the first because text1, background1, text2 and
// background2 default to dark1, light1, dark2 and light2.
constexpr std::array<ThemeSlot, kThemeColorRoleCount> kRoleSlots = {
    ThemeSlot::dark1,   ThemeSlot::light1,    ThemeSlot::dark2,   ThemeSlot::light2,
    ThemeSlot::dark1,   ThemeSlot::light1,    ThemeSlot::dark2,   ThemeSlot::light2,
    ThemeSlot::accent1, ThemeSlot::accent2,   ThemeSlot::accent3, ThemeSlot::accent4,
    ThemeSlot::accent5, ThemeSlot::accent6,   ThemeSlot::hyperlink, ThemeSlot::followedHyperlink,
};

} // namespace

ThemeSlot defaultSlot(ThemeColorRole role)
{
    return kRoleSlots[size_t(role)];
}

bool isMappable(ThemeColorRole role)
{
    // Relies on the enum order: the four roles before text1 are the fixed ones, so a role inserted
    // ahead of it becomes unmappable.
    return role >= ThemeColorRole::text1;
}

QString colorAdjustmentKindName(ColorAdjustmentKind kind)
{
    return detail::enumName(kAdjustmentNames, kind);
}

QString themeSlotName(ThemeSlot slot)
{
    return detail::enumName(kSlotNames, slot);
}

QString themeColorRoleName(ThemeColorRole role)
{
    return detail::enumName(kRoleNames, role);
}

std::optional<ColorAdjustmentKind> colorAdjustmentKindFromName(QStringView name)
{
    return detail::enumFromName<ColorAdjustmentKind>(kAdjustmentNames, name);
}

std::optional<ThemeSlot> themeSlotFromName(QStringView name)
{
    return detail::enumFromName<ThemeSlot>(kSlotNames, name);
}

std::optional<ThemeColorRole> themeColorRoleFromName(QStringView name)
{
    return detail::enumFromName<ThemeColorRole>(kRoleNames, name);
}

QString toString(ColorAdjustmentKind kind)
{
    return detail::enumText("ColorAdjustmentKind", kAdjustmentNames, kind);
}

QString toString(ThemeSlot slot)
{
    return detail::enumText("ThemeSlot", kSlotNames, slot);
}

QString toString(ThemeColorRole role)
{
    return detail::enumText("ThemeColorRole", kRoleNames, role);
}

namespace {

QString rgbHex(int64_t rgb)
{
    // Masking drops bits above the 24-bit colour, and the padding keeps leading zeros: 0xFF gives
    // "0000ff".
    return QString::number(rgb & 0xFFFFFF, 16).rightJustified(6, u'0');
}

} // namespace

// ---- ThemeSwatch ----

size_t ThemeSwatch::hash() const
{
    return hashAll(color, role);
}

QString ThemeSwatch::toString() const
{
    return QStringLiteral("ThemeSwatch(#") + rgbHex(color) + QStringLiteral(", ")
        + (role ? themeColorRoleName(*role) : QStringLiteral("null")) + u')';
}

// ---- ColorAdjustment ----

size_t ColorAdjustment::hash() const
{
    return hashAll(kind, value, name, rawValue);
}

QString ColorAdjustment::toString() const
{
    // An unknown adjustment has no usable number, so its stored name and raw text are printed
    // instead.
    if (kind == ColorAdjustmentKind::unknown)
        return QStringLiteral("unknown(") + name + u'=' + rawValue + u')';
    return colorAdjustmentKindName(kind) + u'(' + intText(value) + u')';
}

// ---- ColorValue ----

Ref<ColorValue> ColorValue::fromPicked(const std::vector<ThemeSwatch>& swatches, int64_t rgb, double alpha)
{
    // Drops an alpha byte in the picked value, so 0xFF4472C4 is matched as 0x4472C4. Swatch
    // colours are compared as they stand and must be plain 24-bit values to match.
    const int32_t c = int32_t(rgb & 0xFFFFFF);
    // A theme colour made here carries no adjustments and so could not hold the transparency. NaN
    // fails this test too and stays with the fixed colour.
    if (alpha >= 1.0) {
        for (const ThemeSwatch& swatch : swatches)
            if (swatch.role && swatch.color == c)
                return ThemeColor::make(*swatch.role);
    }
    return FixedColor::make(c, alpha);
}

bool ColorValue::operator==(const ColorValue& other) const
{
    if (this == &other)
        return true;
    // Must come before the casts below: as() throws when the kind differs.
    if (kind() != other.kind())
        return false;
    switch (kind()) {
    case Kind::fixed:
        return as<FixedColor>() == other.as<FixedColor>();
    case Kind::theme:
        return as<ThemeColor>() == other.as<ThemeColor>();
    }
    return false;
}

// ---- FixedColor ----

uint32_t FixedColor::toArgb(double opacity) const
{
    double a = alpha * opacity;
    // NaN fails both tests and would reach the cast; treat it as transparent.
    if (!(a >= 0.0))
        a = 0.0;
    else if (a > 1.0)
        a = 1.0;
    // With alpha 0.5 and opacity 1.0 this rounds 127.5 to 128, so 0x4472C4 becomes 0x804472C4.
    const auto alphaByte = uint32_t(std::round(a * 255.0));
    return (alphaByte << 24) | (uint32_t(rgb) & 0xFFFFFFu);
}

size_t FixedColor::hash() const
{
    return hashAll(kind(), rgb, alpha);
}

QString FixedColor::toString() const
{
    QString text = QStringLiteral("FixedColor(#") + rgbHex(rgb);
    if (alpha != 1.0)
        text += QStringLiteral(", ") + doubleText(alpha);
    return text + u')';
}

// ---- ThemeColor ----

Ref<FixedColor> ThemeColor::toFixed(const ThemeColors& colors) const
{
    return toFixed(colors, ColorMap::standard());
}

Ref<FixedColor> ThemeColor::toFixed(const ThemeColors& colors, const ColorMap& map) const
{
    // The map picks the slot first, so the same role can give different RGBs under different maps.
    // The base starts opaque; any transparency comes from the adjustments.
    const auto base = FixedColor::make(colors.rgbOf(map.slotOf(role)), 1.0);
    return ColorMath::apply(base, adjustments);
}

size_t ThemeColor::hash() const
{
    // The adjustments are hashed as a list, in line with operator==, where the same adjustments in
    // another order make a different colour.
    return hashAll(kind(), role, adjustments);
}

QString ThemeColor::toString() const
{
    QString text = QStringLiteral("ThemeColor(") + themeColorRoleName(role);
    if (!adjustments.empty()) {
        text += QStringLiteral(", [");
        for (size_t i = 0; i < adjustments.size(); ++i) {
            if (i > 0)
                text += QStringLiteral(", ");
            text += adjustments[i].toString();
        }
        text += u']';
    }
    return text + u')';
}

} // namespace pellavo::model
