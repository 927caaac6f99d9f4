/*
 * Gives fills value equality and matching hashes, and sizes the tiles of an image fill. Comparison
 * enters through the base operator, which settles the kind and then hands over to the subclass's
 * field comparison. Each subclass hash starts from its kind, so a field added to a fill belongs in
 * both its hash and its comparison.
 */
#include "render/drawlist/draw_fill.h"

#include "model/base/hash.h"

#include <algorithm>
#include <cmath>

namespace pellavo::render {

using model::hashAll;

size_t GradientStop::hash() const
{
    return hashAll(position, argb);
}

size_t FillSpace::hash() const
{
    return hashAll(box, transform);
}

bool DrawFill::operator==(const DrawFill& other) const
{
    // The kind test must come first: it short-circuits, and the unchecked static_casts in
    // equalsSameKind rely on it.
    return kind() == other.kind() && equalsSameKind(other);
}

size_t SolidFill::hash() const
{
    return hashAll(int(kKind), argb);
}

bool SolidFill::equalsSameKind(const DrawFill& other) const
{
    return argb == static_cast<const SolidFill&>(other).argb;
}

size_t LinearGradientFill::hash() const
{
    return hashAll(int(kKind), stops, angle, space);
}

bool LinearGradientFill::equalsSameKind(const DrawFill& other) const
{
    const auto& o = static_cast<const LinearGradientFill&>(other);
    return stops == o.stops && angle == o.angle && space == o.space;
}

size_t RadialGradientFill::hash() const
{
    const size_t h = hashAll(int(kKind), stops, centerX, centerY, space);
    // Mixed in only when true, so a circular fill hashes by the other fields alone.
    return elliptical ? hashAll(h, elliptical) : h;
}

bool RadialGradientFill::equalsSameKind(const DrawFill& other) const
{
    const auto& o = static_cast<const RadialGradientFill&>(other);
    return stops == o.stops && centerX == o.centerX && centerY == o.centerY && space == o.space
        && elliptical == o.elliptical;
}

std::pair<double, double> ImageFill::tileSize(double sourceWidth, double sourceHeight) const
{
    // Zero, negative, NaN and infinite scales all take 0.75, so 200 source pixels cover 150
    // points.
    const double perPixel = tileScale > 0 && std::isfinite(tileScale) ? tileScale : 0.75;
    return {std::max(sourceWidth * perPixel, 0.001), std::max(sourceHeight * perPixel, 0.001)};
}

size_t ImageFill::hash() const
{
    return hashAll(int(kKind), assetId, crop.left, crop.top, crop.width, crop.height, tile, tileScale, opacity, space);
}

bool ImageFill::equalsSameKind(const DrawFill& other) const
{
    const auto& o = static_cast<const ImageFill&>(other);
    // Compares tileScale as stored: 0 and 0.75 tile alike yet are unequal.
    return assetId == o.assetId && crop == o.crop && tile == o.tile && tileScale == o.tileScale
        && opacity == o.opacity && space == o.space;
}

} // namespace pellavo::render
