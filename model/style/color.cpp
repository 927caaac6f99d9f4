#include "model/style/color.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pellavo::model {

namespace {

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

constexpr std::array<ThemeSlot, kThemeColorRoleCount> kRoleSlots = {
    ThemeSlot::dark1,   ThemeSlot::light1,    ThemeSlot::dark2,   ThemeSlot::light2,
    ThemeSlot::dark1,   ThemeSlot::light1,    ThemeSlot::dark2,   ThemeSlot::light2,
    ThemeSlot::accent1, ThemeSlot::accent2,   ThemeSlot::accent3, ThemeSlot::accent4,
    ThemeSlot::accent5, ThemeSlot::accent6,   ThemeSlot::hyperlink, ThemeSlot::followedHyperlink,
};

template <class E, size_t N>
std::optional<E> fromName(const std::array<const char*, N>& names, QStringView name)
{
    for (size_t i = 0; i < N; ++i)
        if (name == QLatin1StringView(names[i]))
            return E(i);
    return std::nullopt;
}

} // namespace

ThemeSlot defaultSlot(ThemeColorRole role)
{
    return kRoleSlots[size_t(role)];
}

bool isMappable(ThemeColorRole role)
{
    return role >= ThemeColorRole::text1;
}

QString colorAdjustmentKindName(ColorAdjustmentKind kind)
{
    return QString::fromLatin1(kAdjustmentNames[size_t(kind)]);
}

QString themeSlotName(ThemeSlot slot)
{
    return QString::fromLatin1(kSlotNames[size_t(slot)]);
}

QString themeColorRoleName(ThemeColorRole role)
{
    return QString::fromLatin1(kRoleNames[size_t(role)]);
}

std::optional<ColorAdjustmentKind> colorAdjustmentKindFromName(QStringView name)
{
    return fromName<ColorAdjustmentKind>(kAdjustmentNames, name);
}

std::optional<ThemeSlot> themeSlotFromName(QStringView name)
{
    return fromName<ThemeSlot>(kSlotNames, name);
}

std::optional<ThemeColorRole> themeColorRoleFromName(QStringView name)
{
    return fromName<ThemeColorRole>(kRoleNames, name);
}

QString toString(ColorAdjustmentKind kind)
{
    return QStringLiteral("ColorAdjustmentKind.") + colorAdjustmentKindName(kind);
}

QString toString(ThemeSlot slot)
{
    return QStringLiteral("ThemeSlot.") + themeSlotName(slot);
}

QString toString(ThemeColorRole role)
{
    return QStringLiteral("ThemeColorRole.") + themeColorRoleName(role);
}

// ---- ColorAdjustment ----

size_t ColorAdjustment::hash() const
{
    return hashAll(kind, value, name, rawValue);
}

QString ColorAdjustment::toString() const
{
    if (kind == ColorAdjustmentKind::unknown)
        return QStringLiteral("unknown(") + name + u'=' + rawValue + u')';
    return colorAdjustmentKindName(kind) + u'(' + intText(value) + u')';
}

// ---- ColorValue ----

bool ColorValue::operator==(const ColorValue& other) const
{
    if (this == &other)
        return true;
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
    const auto alphaByte = uint32_t(std::round(a * 255.0));
    return (alphaByte << 24) | (uint32_t(rgb) & 0xFFFFFFu);
}

size_t FixedColor::hash() const
{
    return hashAll(kind(), rgb, alpha);
}

QString FixedColor::toString() const
{
    QString text = QStringLiteral("FixedColor(#")
        + QString::number(rgb & 0xFFFFFF, 16).rightJustified(6, u'0');
    if (alpha != 1.0)
        text += QStringLiteral(", ") + doubleText(alpha);
    return text + u')';
}

// ---- ThemeColor ----

size_t ThemeColor::hash() const
{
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
