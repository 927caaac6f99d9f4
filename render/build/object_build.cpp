/*
 * Holds what the object builders share: the choice of builder for an object type, and the
 * conversion of model fills and shadows into their drawing forms. Colours that are not fixed
 * cannot be drawn, so the conversions skip them or return nothing, and callers must expect a null
 * fill or an absent shadow. Opacity is folded into the alpha of fills and shadows here, which
 * means a caller must not apply it to them again.
 */
#include "render/build/object_build.h"

#include "model/resolve/resolved_appearance.h"
#include "model/resolve/resolved_object.h"
#include "model/shapes/path_fill_shading.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "render/build/chart_builder.h"
#include "render/build/connector_builder.h"
#include "render/build/image_builder.h"
#include "render/build/shape_builder.h"
#include "render/build/table_builder.h"

#include <algorithm>
#include <cmath>

namespace pellavo::render {

namespace {

// An EMU is 1/12700 of a point, so a shadow blur of 38100 becomes 3 points.
constexpr double kPointsPerEmuOb = 1.0 / 12700.0;

// The product is clamped before rounding, so the byte cannot wrap: alpha 0.5 at opacity 0.5 gives
// 63.75, hence 64.
uint8_t builderAlphaByte(double alpha, double opacity)
{
    const double a = std::clamp(alpha * opacity, 0.0, 1.0);
    return uint8_t(std::round(a * 255));
}

} // namespace

std::function<std::optional<QString>(model::FieldKind)>
fieldLookupOf(const std::function<QString(model::FieldKind)>& fieldText)
{
    // The lambda owns a copy of the function, so it may outlive the argument. An empty function
    // gives no value instead of being called, which would throw.
    return [fieldText](model::FieldKind kind) -> std::optional<QString> {
        if (!fieldText)
            return std::nullopt;
        return fieldText(kind);
    };
}

const QString& ObjectBuild::objectId() const
{
    return resolved->object->id();
}

ObjectBuilder ObjectBuilders::builderFor(model::ObjectType type)
{
    switch (type) {
    case model::ObjectType::shape: return &ShapeBuilder::build;
    case model::ObjectType::image: return &ImageBuilder::build;
    case model::ObjectType::connector: return &ConnectorBuilder::build;
    case model::ObjectType::preserved: return &MarkerBuilder::preserved;
    case model::ObjectType::media: return &MarkerBuilder::media;
    case model::ObjectType::table: return &TableBuilder::build;
    case model::ObjectType::chart: return &ChartBuilder::build;
    case model::ObjectType::group:
    case model::ObjectType::diagram: break;
    }
    // Groups and diagrams leave the switch and get the placeholder box, as would a type value
    // without a case, so the result is never null.
    return &MarkerBuilder::box;
}

model::Ref<DrawFill> solidFillFor(const model::Ref<model::Fill>& fill, const FillSpace& space,
                                  model::PathFillMode mode, double opacity)
{
    // Mode none wins over any fill, which is how a path can be stroked but left unfilled.
    if (mode == model::PathFillMode::none || !fill)
        return nullptr;
    if (fill->is<model::PictureFill>()) {
        const auto& picture = fill->as<model::PictureFill>();
        return ImageFill::make(picture.mediaId, picture.crop, picture.mode == model::PictureFillMode::tile, 0.75,
                               picture.alpha * opacity, space);
    }
    if (fill->is<model::GradientFill>()) {
        const auto& gradient = fill->as<model::GradientFill>();
        std::vector<GradientStop> stops;
        stops.reserve(gradient.stops.size());
        for (const model::ColorStop& stop : gradient.stops) {
            // A stop without a fixed color is left out and the others keep their positions; if
            // none remain, there is no gradient at all.
            if (!stop.color || !stop.color->isFixed())
                continue;
            const auto& color = stop.color->as<model::FixedColor>();
            const uint32_t argb = uint32_t(builderAlphaByte(color.alpha, opacity)) << 24 | uint32_t(color.rgb & 0xFFFFFF);
            // Positions are clamped to 0..1, and shading for the mode comes after opacity. Fully
            // transparent stops stay in, since a gradient may fade to nothing.
            stops.push_back({std::clamp(stop.position, 0.0, 1.0), model::shadeForFillMode(argb, mode)});
        }
        if (stops.empty())
            return nullptr;
        if (gradient.gradientKind == model::GradientKind::radial)
            return RadialGradientFill::make(std::move(stops), gradient.centerX, gradient.centerY, space,
                                            gradient.elliptical);
        return LinearGradientFill::make(std::move(stops), gradient.angle, space);
    }
    if (fill->is<model::ColorFill>()) {
        const auto& color = fill->as<model::ColorFill>().color;
        if (!color || !color->isFixed())
            return nullptr;
        const uint32_t argb = model::shadeForFillMode(color->as<model::FixedColor>().toArgb(opacity), mode);
        // A fully transparent colour paints nothing, so it is reported as no fill and callers need
        // no op for it.
        if ((argb >> 24) == 0)
            return nullptr;
        return SolidFill::make(argb);
    }
    return nullptr;
}

std::optional<DrawShadow> shadowOf(const model::ResolvedAppearance& appearance)
{
    const auto& shadow = appearance.shadow;
    if (!shadow || !shadow->visible || !shadow->color || !shadow->color->isFixed())
        return std::nullopt;
    const uint8_t alpha = builderAlphaByte(shadow->color->as<model::FixedColor>().alpha, appearance.opacity);
    // Tested after rounding: alpha 0.001 at full opacity gives 0.255, which rounds to 0 and counts
    // as no shadow.
    if (alpha == 0)
        return std::nullopt;
    const uint32_t rgb = uint32_t(shadow->color->as<model::FixedColor>().rgb & 0xFFFFFF);
    return DrawShadow{uint32_t(alpha) << 24 | rgb, double(shadow->blur) * kPointsPerEmuOb,
                      double(shadow->dx) * kPointsPerEmuOb, double(shadow->dy) * kPointsPerEmuOb};
}

} // namespace pellavo::render
