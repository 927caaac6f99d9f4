/*
 * Builds the image op of a picture object, then adds its outline stroke and shadow where the
 * appearance has them. The stroke is made by ShapeBuilder from a second, line-only object build,
 * and is laid over the image. A lone image op is appended as it is; as soon as there is a stroke
 * or a shadow, a group holds everything.
 */
#include "render/build/image_builder.h"

#include "model/objects/image_object.h"
#include "model/resolve/resolved_object.h"
#include "model/style/fill.h"
#include "model/style/outer_shadow.h"
#include "render/build/object_build.h"
#include "render/build/shape_builder.h"
#include "render/drawlist/draw_image.h"
#include "render/drawlist/paints.h"

#include <algorithm>

namespace pellavo::render {

void ImageBuilder::build(ObjectBuild& build)
{
    const model::ResolvedObject& resolved = *build.resolved;
    const auto& image = resolved.object->as<model::ImageObject>();
    std::optional<model::ShapeOutline> outline;
    std::optional<model::PathData> mask;
    // Only a picture with geometry of its own is masked. The outline is kept because the stroke
    // below follows the same shape; without geometry it is worked out there, when needed.
    if (resolved.geometry) {
        outline = Placement::outlineOf(build.placement, build.resolved);
        mask = outline->fillPath();
    }
    DrawImageSpec spec;
    // The SVG is preferred when there is one, with the ordinary picture as its fallback.
    if (image.svgMediaId()) {
        spec.assetId = *image.svgMediaId();
        spec.fallback = image.mediaId();
    } else {
        spec.assetId = image.mediaId();
    }
    spec.crop = image.crop();
    spec.width = build.placement.width;
    spec.height = build.placement.height;
    spec.transform = build.placement.transform;
    spec.opacity = resolved.appearance.opacity;
    spec.mask = std::move(mask);
    spec.colorMatrix = colorMatrixOf(image.grayscale(), image.brightness(), image.contrast());
    std::vector<DrawOpRef> ops{DrawImage::make(image.id(), std::move(spec))};

    if (Paints::strokeOf(resolved.appearance)) {
        if (!outline)
            outline = Placement::outlineOf(build.placement, build.resolved);
        // The copy keeps the line and opacity but loses the fill, which would cover the picture,
        // and the line ends. The shadow goes too, since the final group carries it for image and
        // stroke together.
        model::ResolvedAppearance strokeOnly = resolved.appearance;
        strokeOnly.fill = model::NoFill::instance();
        strokeOnly.headEnd = {};
        strokeOnly.tailEnd = {};
        strokeOnly.shadow = model::OuterShadow::none();
        model::ResolvedObject lineObject;
        lineObject.object = resolved.object;
        lineObject.frame = resolved.frame;
        lineObject.appearance = strokeOnly;
        ObjectBuild lineBuild{build.presentation,
                              model::makeRef<model::ResolvedObject>(std::move(lineObject)),
                              build.placement,
                              build.layouter,
                              build.fieldText,
                              build.ops,
                              build.context};
        const std::vector<DrawOpRef> strokes = ShapeBuilder::outlineOps(lineBuild, *outline);
        ops.insert(ops.end(), strokes.begin(), strokes.end());
    }

    const std::optional<DrawShadow> shadow = shadowOf(resolved.appearance);
    if (!shadow && ops.size() == 1) {
        build.ops.push_back(ops.front());
        return;
    }
    // Group opacity stays 1.0 because the image op already has the object's opacity.
    build.ops.push_back(DrawGroup::make(image.id(), std::move(ops), std::nullopt, 1.0, std::nullopt, shadow));
}

std::optional<std::vector<double>> ImageBuilder::colorMatrixOf(bool grayscale, double brightness, double contrast)
{
    if (brightness == 0 && contrast == 0 && !grayscale)
        return std::nullopt;
    // Contrast scales each channel around 128, and brightness then shifts it. Contrast 0.5 gives k
    // = 2 and offset -128, so 128 stays 128 while 192 becomes 256. The 0.01 floor caps k at 100
    // and avoids dividing by zero at contrast 1.
    const double k = contrast >= 0 ? 1 / std::max(1 - contrast, 0.01) : 1 + contrast;
    const double offset = (1 - k) * 128 + std::clamp(brightness, -1.0, 1.0) * 255;
    if (grayscale) {
        // The three weights add up to 1 before scaling, so a grey pixel keeps its level when k is
        // 1.
        const double r = 0.2126 * k, g = 0.7152 * k, b = 0.0722 * k;
        return std::vector<double>{r, g, b, 0, offset, r, g, b, 0, offset, r, g, b, 0, offset, 0, 0, 0, 1, 0};
    }
    return std::vector<double>{k, 0, 0, 0, offset, 0, k, 0, 0, offset, 0, 0, k, 0, offset, 0, 0, 0, 1, 0};
}

} // namespace pellavo::render
