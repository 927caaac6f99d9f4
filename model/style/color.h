// Colour values as documents store them.
//
// A colour is either fixed (24-bit RGB plus an opacity) or a theme colour: one of
// the sixteen roles followed by adjustments (lighter, darker, more transparent...).
// A theme colour has no RGB of its own; it gets one only against a theme colour set
// and a colour map (see theme_colors.h, color_map.h and color_math.h). Keep the two
// apart: settling theme colours early loses what a theme change would recolour.
//
// Colours are immutable and shared as Ref<ColorValue>.
#pragma once

#include "model/base/ref.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace pellavo::model {

// The DrawingML colour transforms, in their fixed order. Values are in 1/100000
// (100000 = 100 %) except hue and hueOff, in 1/60000 degree; comp, inv, gray, gamma
// and invGamma take no value.
enum class ColorAdjustmentKind : uint8_t {
    tint,
    shade,
    comp,
    inv,
    gray,
    alpha,
    alphaOff,
    alphaMod,
    hue,
    hueOff,
    hueMod,
    sat,
    satOff,
    satMod,
    lum,
    lumOff,
    lumMod,
    red,
    redOff,
    redMod,
    green,
    greenOff,
    greenMod,
    blue,
    blueOff,
    blueMod,
    gamma,
    invGamma,
    unknown,
};
inline constexpr int kColorAdjustmentKindCount = 29;

// The 12 slots of a theme colour set; the order is the index into ThemeColors.
enum class ThemeSlot : uint8_t {
    dark1,
    light1,
    dark2,
    light2,
    accent1,
    accent2,
    accent3,
    accent4,
    accent5,
    accent6,
    hyperlink,
    followedHyperlink,
};
inline constexpr int kThemeSlotCount = 12;

// The 16 roles a colour can name. The first four always use their own slot; the
// others may be sent elsewhere by a colour map.
enum class ThemeColorRole : uint8_t {
    dark1,
    light1,
    dark2,
    light2,
    text1,
    background1,
    text2,
    background2,
    accent1,
    accent2,
    accent3,
    accent4,
    accent5,
    accent6,
    hyperlink,
    followedHyperlink,
};
inline constexpr int kThemeColorRoleCount = 16;

// The slot a role uses when no colour map sends it elsewhere.
[[nodiscard]] ThemeSlot defaultSlot(ThemeColorRole role);
// Whether a colour map may send the role to another slot.
[[nodiscard]] bool isMappable(ThemeColorRole role);

// Value names ("lumMod", "accent1", "background2") and their inverse (exact,
// case-sensitive; nullopt for anything else).
[[nodiscard]] QString colorAdjustmentKindName(ColorAdjustmentKind kind);
[[nodiscard]] QString themeSlotName(ThemeSlot slot);
[[nodiscard]] QString themeColorRoleName(ThemeColorRole role);
[[nodiscard]] std::optional<ColorAdjustmentKind> colorAdjustmentKindFromName(QStringView name);
[[nodiscard]] std::optional<ThemeSlot> themeSlotFromName(QStringView name);
[[nodiscard]] std::optional<ThemeColorRole> themeColorRoleFromName(QStringView name);

// Debug texts: type name, a point, value name ("ThemeSlot.accent1").
[[nodiscard]] QString toString(ColorAdjustmentKind kind);
[[nodiscard]] QString toString(ThemeSlot slot);
[[nodiscard]] QString toString(ThemeColorRole role);

// One transform of a theme colour. For the kind unknown, value is 0 and name and
// rawValue hold the element's local name and value text exactly as read, so that a
// writer can put the element back; for the other kinds both are null.
struct ColorAdjustment {
    ColorAdjustmentKind kind = ColorAdjustmentKind::unknown;
    int32_t value = 0;
    QString name;
    QString rawValue;

    ColorAdjustment() = default;
    ColorAdjustment(ColorAdjustmentKind kind, int32_t value) : kind(kind), value(value) {}
    ColorAdjustment(ColorAdjustmentKind kind, int32_t value, QString name, QString rawValue)
        : kind(kind), value(value), name(std::move(name)), rawValue(std::move(rawValue))
    {
    }
    // An adjustment the program does not know.
    [[nodiscard]] static ColorAdjustment unknownElement(QString name, QString rawValue)
    {
        return ColorAdjustment(ColorAdjustmentKind::unknown, 0, std::move(name), std::move(rawValue));
    }

    bool operator==(const ColorAdjustment&) const = default;
    [[nodiscard]] size_t hash() const;
    // "lumMod(75000)"; for unknown "unknown(name=rawValue)".
    [[nodiscard]] QString toString() const;
};

class FixedColor;
class ThemeColor;
class ThemeColors;
class ColorMap;

// One colour a picker offered: the RGB it shows and the theme role it stands for
// (none for the standard colours).
struct ThemeSwatch {
    int32_t color = 0;
    std::optional<ThemeColorRole> role;

    bool operator==(const ThemeSwatch&) const = default;
    [[nodiscard]] size_t hash() const;
    // "ThemeSwatch(#4472c4, accent1)"
    [[nodiscard]] QString toString() const;
};

// Base of the two colour kinds. Equality is by value; a fixed colour never equals a
// theme colour, whatever it would settle to.
class ColorValue {
public:
    enum class Kind : uint8_t { fixed, theme };

    virtual ~ColorValue() = default;

    [[nodiscard]] virtual Kind kind() const = 0;
    [[nodiscard]] bool isFixed() const { return kind() == Kind::fixed; }
    [[nodiscard]] bool isTheme() const { return kind() == Kind::theme; }

    template <class T>
    [[nodiscard]] bool is() const { return kind() == T::kKind; }

    // Checked downcast; throws std::logic_error on a kind mismatch.
    template <class T>
    [[nodiscard]] const T& as() const
    {
        if (kind() != T::kKind)
            throw std::logic_error("colour kind mismatch");
        return static_cast<const T&>(*this);
    }

    // A colour picked by the user: an opaque colour equal to the RGB of a swatch
    // with a role becomes that role's theme colour (first such swatch wins); any
    // other pick is a fixed colour. alpha below 1 (or NaN) always gives a fixed colour.
    [[nodiscard]] static Ref<ColorValue> fromPicked(const std::vector<ThemeSwatch>& swatches, int64_t rgb,
                                                    double alpha);

    [[nodiscard]] bool operator==(const ColorValue& other) const;
    [[nodiscard]] virtual size_t hash() const = 0;
    [[nodiscard]] virtual QString toString() const = 0;

protected:
    ColorValue() = default;
    ColorValue(const ColorValue&) = default;
    ColorValue& operator=(const ColorValue&) = default;
};

// A fixed colour: rgb is 0xRRGGBB (every constructor keeps only the low 24 bits),
// alpha 1.0 opaque .. 0.0 fully transparent.
class FixedColor final : public ColorValue {
public:
    static constexpr Kind kKind = Kind::fixed;

    explicit FixedColor(int64_t rgb, double alpha = 1.0)
        : rgb(int32_t(rgb & 0xFFFFFF)), alpha(alpha)
    {
    }

    [[nodiscard]] static Ref<FixedColor> make(int64_t rgb, double alpha = 1.0)
    {
        return makeRef<FixedColor>(rgb, alpha);
    }

    [[nodiscard]] Kind kind() const override { return kKind; }

    // 32-bit ARGB for drawing: alpha × opacity clamped to 0..1, scaled to 255 and
    // rounded halves away from zero, over the 24-bit RGB.
    [[nodiscard]] uint32_t toArgb(double opacity = 1.0) const;

    bool operator==(const FixedColor& o) const { return rgb == o.rgb && alpha == o.alpha; }
    [[nodiscard]] size_t hash() const override;
    // "FixedColor(#4472c4)" or "FixedColor(#4472c4, 0.5)"
    [[nodiscard]] QString toString() const override;

    int32_t rgb;
    double alpha;
};

// A theme colour: a role, then adjustments applied in list order.
class ThemeColor final : public ColorValue {
public:
    static constexpr Kind kKind = Kind::theme;

    explicit ThemeColor(ThemeColorRole role, std::vector<ColorAdjustment> adjustments = {})
        : role(role), adjustments(std::move(adjustments))
    {
    }

    [[nodiscard]] static Ref<ThemeColor> make(ThemeColorRole role,
                                              std::vector<ColorAdjustment> adjustments = {})
    {
        return makeRef<ThemeColor>(role, std::move(adjustments));
    }

    [[nodiscard]] Kind kind() const override { return kKind; }

    // The fixed colour under a colour set and a colour map (the standard map when
    // none is given): the slot's 24-bit RGB at alpha 1 with the adjustments applied.
    [[nodiscard]] Ref<FixedColor> toFixed(const ThemeColors& colors) const;
    [[nodiscard]] Ref<FixedColor> toFixed(const ThemeColors& colors, const ColorMap& map) const;

    bool operator==(const ThemeColor& o) const
    {
        return role == o.role && adjustments == o.adjustments;
    }
    [[nodiscard]] size_t hash() const override;
    // "ThemeColor(accent1)" or "ThemeColor(accent1, [lumMod(75000), lumOff(25000)])"
    [[nodiscard]] QString toString() const override;

    ThemeColorRole role;
    std::vector<ColorAdjustment> adjustments;
};

// Equality of two possibly absent shared colours, by value.
[[nodiscard]] inline bool colorEquals(const Ref<ColorValue>& a, const Ref<ColorValue>& b)
{
    return refEquals(a, b);
}

} // namespace pellavo::model
