/*
 * Turns parsed JSON theme values into model objects and back, keeping no state between calls. The
 * readers check type and range before taking a value out of the JSON, and answer a bad one with an
 * empty optional, a null reference or a default. Backgrounds go through fill(), which hands its
 * colours and gradient stops to color(); the two encoders nest the same way. Keys and omitted
 * defaults have to agree in both directions, or a fill would read back differently from how it was
 * written.
 */
#include "formats/odp/odp_theme_annotation.h"

#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/theme/theme_font_spec.h"
#include "model/theme/type_scale.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace pellavo::formats {

namespace {

using ThemeJson = OdpThemeAnnotation::Json;

// The value must already be known to be a string: get<std::string>() throws for other types, so
// each caller tests is_string() first.
QString themeJsonString(const ThemeJson& value)
{
    return QString::fromStdString(value.get<std::string>());
}

// A font face entry after the first: a string, or null for none. False for
// anything else.
bool themeOptionalFace(const ThemeJson& value, std::optional<QString>& face)
{
    if (value.is_null()) {
        face.reset();
        return true;
    }
    if (!value.is_string())
        return false;
    face = themeJsonString(value);
    return true;
}

// Integers only, as JSON tells them from reals.
std::optional<int64_t> themeInteger(const ThemeJson& value)
{
    // is_number_integer() is true for unsigned values too, so these are handled first:
    // 9223372036854775808 does not fit int64_t and gives none instead of turning negative in the
    // cast. 3.0 is stored as a real and gives none as well.
    if (value.is_number_unsigned()) {
        const auto n = value.get<uint64_t>();
        if (n > uint64_t(std::numeric_limits<int64_t>::max()))
            return std::nullopt;
        return int64_t(n);
    }
    if (value.is_number_integer())
        return value.get<int64_t>();
    return std::nullopt;
}

std::optional<double> themeNumber(const ThemeJson& value)
{
    if (!value.is_number())
        return std::nullopt;
    const double n = value.get<double>();
    return std::isfinite(n) ? std::optional<double>(n) : std::nullopt;
}

// A missing key and an unusable value both end in the fallback, so a bad optional number does not
// cost the caller the whole fill.
double themeNumberOr(const ThemeJson& object, const char* key, double fallback)
{
    const auto found = object.find(key);
    if (found == object.end())
        return fallback;
    return themeNumber(*found).value_or(fallback);
}

std::optional<model::ColorAdjustment> themeAdjustment(const ThemeJson& value)
{
    if (!value.is_array() || value.size() != 2 || !value[0].is_string())
        return std::nullopt;
    const auto kind = model::colorAdjustmentKindFromName(themeJsonString(value[0]));
    const auto amount = themeInteger(value[1]);
    // The range test keeps the cast below exact: 2147483648 is refused instead of wrapping.
    if (!kind || *kind == model::ColorAdjustmentKind::unknown || !amount
        || *amount < std::numeric_limits<int32_t>::min() || *amount > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return model::ColorAdjustment(*kind, int32_t(*amount));
}

} // namespace

std::optional<model::ThemeFontSpec> OdpThemeAnnotation::fontSpec(const Json& value)
{
    if (!value.is_array() || value.empty() || !value[0].is_string())
        return std::nullopt;
    model::ThemeFontSpec spec{themeJsonString(value[0])};
    // One unreadable face refuses the whole spec, while a missing one leaves the member at the
    // spec's own default. Entries after the third are ignored.
    if (value.size() >= 2 && !themeOptionalFace(value[1], spec.eastAsian))
        return std::nullopt;
    if (value.size() >= 3 && !themeOptionalFace(value[2], spec.complexScript))
        return std::nullopt;
    return spec;
}

std::optional<model::TypeScale> OdpThemeAnnotation::typeScale(const Json& value)
{
    if (!value.is_array() || value.size() != size_t(model::TypeScale::kSizeCount))
        return std::nullopt;
    std::vector<int32_t> sizes;
    // One bad size refuses the scale: 0 and 400001 fail, 1 and 400000 pass. The upper bound also
    // makes the cast to int32_t lossless.
    for (const Json& entry : value) {
        const auto size = themeInteger(entry);
        if (!size || *size <= 0 || *size > kMaxTypeSize)
            return std::nullopt;
        sizes.push_back(int32_t(*size));
    }
    return model::TypeScale::fromList(sizes);
}

model::Ref<model::ColorValue> OdpThemeAnnotation::color(const Json& value)
{
    if (!value.is_object())
        return nullptr;
    // A usable "rgb" wins over a role. One that is no integer or is out of range, such as 16777216
    // (0x1000000), does not end the reading: control falls through to "t".
    if (const auto rgb = value.find("rgb"); rgb != value.end()) {
        const auto n = themeInteger(*rgb);
        if (n && *n >= 0 && *n <= 0xFFFFFF) {
            // An opacity that is missing, no number or outside 0..1 leaves the colour opaque; it
            // does not refuse it.
            double opacity = 1.0;
            if (const auto o = value.find("o"); o != value.end())
                if (const auto number = themeNumber(*o); number && *number >= 0.0 && *number <= 1.0)
                    opacity = *number;
            return model::FixedColor::make(*n, opacity);
        }
    }
    const auto role = value.find("t");
    if (role == value.end() || !role->is_string())
        return nullptr;
    const auto themeRole = model::themeColorRoleFromName(themeJsonString(*role));
    if (!themeRole)
        return nullptr;
    std::vector<model::ColorAdjustment> adjustments;
    // An "a" that is missing or no array means no adjustments, but one bad entry inside the list
    // refuses the colour, so a colour never comes back with only part of its adjustments.
    if (const auto list = value.find("a"); list != value.end() && list->is_array()) {
        for (const Json& entry : *list) {
            const auto adjustment = themeAdjustment(entry);
            if (!adjustment)
                return nullptr;
            adjustments.push_back(*adjustment);
        }
    }
    return model::makeRef<model::ThemeColor>(*themeRole, std::move(adjustments));
}

model::Ref<model::Fill> OdpThemeAnnotation::fill(const Json& value)
{
    if (!value.is_object())
        return nullptr;
    if (const auto none = value.find("nada"); none != value.end() && none->is_boolean() && none->get<bool>())
        return model::NoFill::instance();
    // Once "cor" is present it decides the result: a bad colour gives null even when gradient keys
    // are there too. A "nada" of false is passed over.
    if (const auto colour = value.find("cor"); colour != value.end()) {
        auto fixed = color(*colour);
        return fixed ? model::ColorFill::make(std::move(fixed)) : nullptr;
    }
    const auto kindValue = value.find("gradiente");
    const auto stopsValue = value.find("pontos");
    if (kindValue == value.end() || !kindValue->is_string() || stopsValue == value.end() || !stopsValue->is_array())
        return nullptr;
    const std::string kindName = kindValue->get<std::string>();
    if (kindName != "linear" && kindName != "radial")
        return nullptr;
    if (stopsValue->size() < kMinStops || stopsValue->size() > kMaxStops)
        return nullptr;
    std::vector<model::ColorStop> stops;
    for (const Json& entry : *stopsValue) {
        if (!entry.is_array() || entry.size() != 2)
            return nullptr;
        const auto position = themeNumber(entry[0]);
        auto stopColor = color(entry[1]);
        if (!position || *position < 0.0 || *position > 1.0 || !stopColor)
            return nullptr;
        stops.push_back(model::ColorStop{*position, std::move(stopColor)});
    }
    // The 0.5 defaults for "cx" and "cy" are the values encodeFill leaves out, so both places must
    // change together.
    return model::GradientFill::make(kindName == "linear" ? model::GradientKind::linear : model::GradientKind::radial,
                                     std::move(stops), themeNumberOr(value, "angulo", 0.0),
                                     themeNumberOr(value, "cx", 0.5), themeNumberOr(value, "cy", 0.5));
}

std::vector<model::Ref<model::Fill>> OdpThemeAnnotation::backgrounds(const Json& value)
{
    std::vector<model::Ref<model::Fill>> fills;
    if (!value.is_array())
        return fills;
    // The limit counts entries looked at, not fills kept: of 40 entries with two bad ones among
    // the first 32, 30 fills come back. Dropped entries close up, so an index into the result need
    // not match the list's.
    for (size_t i = 0; i < value.size() && i < kMaxBackgrounds; ++i)
        if (auto one = fill(value[i]))
            fills.push_back(std::move(one));
    return fills;
}

int64_t OdpThemeAnnotation::radius(const Json& value)
{
    return themeInteger(value).value_or(0);
}

std::optional<OdpThemeAnnotation::Json> OdpThemeAnnotation::encodeColor(const model::ColorValue& color)
{
    if (color.is<model::FixedColor>()) {
        const auto& fixed = color.as<model::FixedColor>();
        Json out = Json::object();
        // The mask drops any bits above the 24 that color() accepts, so 0xFF336699 is written as
        // 0x336699. Opacity is left out at exactly 1, which is what color() assumes without it.
        out["rgb"] = int64_t(fixed.rgb & 0xFFFFFF);
        if (fixed.alpha != 1)
            out["o"] = fixed.alpha;
        return out;
    }
    if (!color.is<model::ThemeColor>())
        return std::nullopt;
    const auto& theme = color.as<model::ThemeColor>();
    Json out = Json::object();
    out["t"] = model::themeColorRoleName(theme.role).toStdString();
    if (!theme.adjustments.empty()) {
        Json list = Json::array();
        for (const auto& adjustment : theme.adjustments) {
            // An unknown kind gives up the whole colour, as color() would refuse the list on
            // reading.
            if (adjustment.kind == model::ColorAdjustmentKind::unknown)
                return std::nullopt;
            list.push_back(Json::array({model::colorAdjustmentKindName(adjustment.kind).toStdString(),
                                        int64_t(adjustment.value)}));
        }
        out["a"] = std::move(list);
    }
    return out;
}

std::optional<OdpThemeAnnotation::Json> OdpThemeAnnotation::encodeFill(const model::Fill& fill)
{
    switch (fill.kind()) {
    case model::Fill::Kind::noFill: return Json{{"nada", true}};
    case model::Fill::Kind::color: {
        const auto& color = fill.as<model::ColorFill>().color;
        auto encoded = color ? encodeColor(*color) : std::nullopt;
        if (!encoded)
            return std::nullopt;
        Json out = Json::object();
        out["cor"] = std::move(*encoded);
        return out;
    }
    case model::Fill::Kind::gradient: {
        const auto& gradient = fill.as<model::GradientFill>();
        Json out = Json::object();
        out["gradiente"] = gradient.gradientKind == model::GradientKind::radial ? "radial" : "linear";
        out["angulo"] = gradient.angle;
        if (gradient.centerX != 0.5)
            out["cx"] = gradient.centerX;
        if (gradient.centerY != 0.5)
            out["cy"] = gradient.centerY;
        Json stops = Json::array();
        for (const auto& stop : gradient.stops) {
            // One stop that cannot be written, a null colour included, gives up the gradient
            // rather than saving it with a stop missing.
            auto encoded = stop.color ? encodeColor(*stop.color) : std::nullopt;
            if (!encoded)
                return std::nullopt;
            stops.push_back(Json::array({stop.position, std::move(*encoded)}));
        }
        out["pontos"] = std::move(stops);
        return out;
    }
    case model::Fill::Kind::picture: return std::nullopt;
    }
    return std::nullopt;
}

} // namespace pellavo::formats
