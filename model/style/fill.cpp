/*
 * Rewrites, compares, hashes and prints fills. The static rewriting functions take the shared
 * pointer rather than the object, so they can accept null and hand back the same pointer when
 * there is nothing to change. Fill::operator== and withFixedColors choose by kind() and then leave
 * the work to the concrete class. The hashes use only fields that the matching operator==
 * compares.
 */
#include "model/style/fill.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"
#include "model/style/color_map.h"
#include "model/style/color_math.h"
#include "model/base/enum_names.h"
#include "model/style/theme_colors.h"

namespace pellavo::model {

namespace {

// Both tables follow the order of their enumerators, so a new enumerator needs its name at the
// same place.
constexpr std::array<const char*, 2> kGradientKindNames = {"linear", "radial"};
constexpr std::array<const char*, 2> kPictureFillModeNames = {"stretch", "tile"};

// A fixed value no other fill's hash is formed from.
constexpr size_t kNoFillHash = 0x6e6f66696c6cull;

} // namespace

QString gradientKindName(GradientKind kind)
{
    return detail::enumName(kGradientKindNames, kind);
}

QString pictureFillModeName(PictureFillMode mode)
{
    return detail::enumName(kPictureFillModeNames, mode);
}

std::optional<GradientKind> gradientKindFromName(QStringView name)
{
    return detail::enumFromName<GradientKind>(kGradientKindNames, name);
}

std::optional<PictureFillMode> pictureFillModeFromName(QStringView name)
{
    return detail::enumFromName<PictureFillMode>(kPictureFillModeNames, name);
}

QString toString(GradientKind kind)
{
    return detail::enumText("GradientKind", kGradientKindNames, kind);
}

QString toString(PictureFillMode mode)
{
    return detail::enumText("PictureFillMode", kPictureFillModeNames, mode);
}

// ---- Fill ----

Ref<Fill> Fill::withMediaId(const Ref<Fill>& fill, const MediaIdMap& mapId)
{
    // Null must be tested first, as is() reads the object. mapId is called only past this point,
    // so an empty function throws only for picture fills.
    if (!fill || !fill->is<PictureFill>())
        return fill;
    const auto& picture = fill->as<PictureFill>();
    QString id = mapId(picture.mediaId);
    if (id == picture.mediaId)
        return fill;
    return PictureFill::make(std::move(id), picture.mode, picture.crop, picture.alpha);
}

Ref<Fill> Fill::withFixedColors(const Ref<Fill>& fill, const ThemeColors& colors, const ColorMap& map)
{
    if (!fill)
        return fill;
    switch (fill->kind()) {
    case Kind::color: {
        const auto& color = fill->as<ColorFill>().color;
        // A colour fill may hold a null colour; it is returned unchanged, before as<ThemeColor>()
        // could be called on it.
        if (!color || color->isFixed())
            return fill;
        return ColorFill::make(color->as<ThemeColor>().toFixed(colors, map));
    }
    case Kind::gradient:
        return fill->as<GradientFill>().withFixedColors(colors, map);
    case Kind::noFill:
    case Kind::picture:
        break;
    }
    return fill;
}

bool Fill::operator==(const Fill& other) const
{
    if (this == &other)
        return true;
    // The as() casts below throw on a kind mismatch, so differing kinds must leave here.
    if (kind() != other.kind())
        return false;
    switch (kind()) {
    case Kind::noFill: return true;
    // Each concrete class declares its own operator==, which hides this one; the call therefore
    // compares fields and does not come back here.
    case Kind::color: return as<ColorFill>() == other.as<ColorFill>();
    case Kind::gradient: return as<GradientFill>() == other.as<GradientFill>();
    case Kind::picture: return as<PictureFill>() == other.as<PictureFill>();
    }
    return false;
}

// ---- NoFill ----

const Ref<NoFill>& NoFill::instance()
{
    // Created on the first call and kept, so later calls return the same pointer.
    static const Ref<NoFill> none = makeRef<NoFill>();
    return none;
}

size_t NoFill::hash() const
{
    return kNoFillHash;
}

// ---- ColorFill ----

size_t ColorFill::hash() const
{
    return hashOf(color);
}

QString ColorFill::toString() const
{
    return QStringLiteral("ColorFill(") + (color ? color->toString() : QStringLiteral("null")) + u')';
}

// ---- ColorStop ----

size_t ColorStop::hash() const
{
    return hashAll(position, color);
}

QString ColorStop::toString() const
{
    return QStringLiteral("ColorStop(") + doubleText(position) + QStringLiteral(", ")
        + (color ? color->toString() : QStringLiteral("null")) + u')';
}

// ---- GradientFill ----

Ref<GradientFill> GradientFill::withFixedColors(const ThemeColors& colors, const ColorMap& map) const
{
    std::vector<ColorStop> fixed;
    fixed.reserve(stops.size());
    for (const ColorStop& stop : stops) {
        // Stops with a fixed colour or none are copied as they stand, so the number and order of
        // stops stay the same.
        if (stop.color && stop.color->isTheme())
            fixed.push_back({stop.position, stop.color->as<ThemeColor>().toFixed(colors, map)});
        else
            fixed.push_back(stop);
    }
    return GradientFill::make(gradientKind, std::move(fixed), angle, centerX, centerY, elliptical);
}

size_t GradientFill::hash() const
{
    const size_t h = hashAll(gradientKind, stops, angle, centerX, centerY);
    // The flag enters the hash only when set, so other gradients hash from the five fields above
    // alone. Equal gradients have equal flags and take the same branch.
    return elliptical ? hashAll(h, elliptical) : h;
}

// Gives only the kind and the number of stops, so gradients with different colours or angles can
// print alike.
QString GradientFill::toString() const
{
    return QStringLiteral("GradientFill(") + gradientKindName(gradientKind) + QStringLiteral(", ")
        + intText(int64_t(stops.size())) + QStringLiteral(" pontos)");
}

// ---- PictureFill ----

size_t PictureFill::hash() const
{
    return hashAll(mediaId, mode, crop, alpha);
}

// Shows the media id alone; fills that differ in mode, crop or alpha print the same, so the text
// cannot stand in for equality.
QString PictureFill::toString() const
{
    return QStringLiteral("PictureFill(") + mediaId + u')';
}

} // namespace pellavo::model
