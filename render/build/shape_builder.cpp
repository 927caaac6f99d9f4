#include "render/build/shape_builder.h"

#include "model/geometry/path_command.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolved_object.h"
#include "model/shapes/shape_geometry.h"
#include "render/build/object_build.h"
#include "render/canvas/path_raster.h"
#include "render/drawlist/draw_group.h"
#include "render/drawlist/draw_path.h"
#include "render/drawlist/line_end_ops.h"
#include "render/drawlist/paints.h"
#include "render/text/slide_text_layouter.h"

#include <cmath>

namespace pellavo::render {

namespace {

constexpr double kPointsPerEmu = 1.0 / 12700.0;

// Open as soon as a subpath is left unclosed; a path of closed subpaths only never
// gets arrow heads.
bool outlinePathIsOpen(const model::PathData& path)
{
    bool inSubpath = false;
    for (const model::PathCommandRef& command : path.commands()) {
        switch (command->kind()) {
        case model::PathCommandKind::moveTo:
            if (inSubpath)
                return true;
            inSubpath = true;
            break;
        case model::PathCommandKind::closePath: inSubpath = false; break;
        default: break;
        }
    }
    return inSubpath;
}

bool finitePoint(model::Vec2 p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// The one op of a freeform too heavy to build while the slide is drawn: its path is
// the geometry's own mapped to the slide, made when it is first drawn (a worker,
// for the window), so that building the draw list stays a look at the model. None
// when the freeform is light or would not be drawn as it is (its outline falls back
// to the rectangle, or arrow heads need its ends): the outline is built then.
std::optional<std::vector<DrawOpRef>> heavyFreeformOps(const ObjectBuild& build)
{
    const model::ResolvedObject& resolved = *build.resolved;
    if (!resolved.geometry || !resolved.geometry->is<model::PathGeometry>())
        return std::nullopt;
    const auto& geometry = resolved.geometry->as<model::PathGeometry>();
    if (geometry.path.size() < size_t(kHeavyPathElements))
        return std::nullopt;
    // What ShapeGeometry::outline looks at before it takes the path as it is, and
    // whether the stroke would get arrow heads: one pass, nothing built.
    bool open = false;
    bool inSubpath = false;
    for (const model::PathCommandRef& command : geometry.path.commands()) {
        switch (command->kind()) {
        case model::PathCommandKind::moveTo:
            open = open || inSubpath;
            inSubpath = true;
            break;
        case model::PathCommandKind::closePath: inSubpath = false; break;
        case model::PathCommandKind::cubicTo: {
            const auto& c = command->as<model::CubicTo>();
            if (!finitePoint(c.control1) || !finitePoint(c.control2))
                return std::nullopt;
            break;
        }
        default: break;
        }
        if (const std::optional<model::Vec2> end = command->endPoint(); end && !finitePoint(*end))
            return std::nullopt;
    }
    open = open || inSubpath;

    const model::ResolvedAppearance& appearance = resolved.appearance;
    const std::optional<DrawStroke> stroke = Paints::strokeOf(appearance);
    if (open && stroke && (appearance.headEnd.type != model::ArrowType::none
                           || appearance.tailEnd.type != model::ArrowType::none))
        return std::nullopt;
    // The stretch PathGeometry::rawOutline applies, at the size Placement::outlineOf
    // evaluates it: an unscaled object's in EMU, then converted to points.
    const Placement& placement = build.placement;
    const double width = placement.unscaled ? double(resolved.frame.width()) : placement.width;
    const double height = placement.unscaled ? double(resolved.frame.height()) : placement.height;
    const double sx = geometry.width >= 1 ? width / double(geometry.width) : 1;
    const double sy = geometry.height >= 1 ? height / double(geometry.height) : 1;
    model::Affine toSlide = placement.transform;
    if (placement.unscaled)
        toSlide = toSlide.multiply(model::Affine::scale(kPointsPerEmu, kPointsPerEmu));
    toSlide = toSlide.multiply(model::Affine::scale(sx, sy));
    if (!std::isfinite(sx) || !std::isfinite(sy))
        return std::nullopt;

    const FillSpace space{model::Box{0, 0, placement.width, placement.height}, placement.transform};
    const model::PathFillMode mode = geometry.filled ? model::PathFillMode::norm : model::PathFillMode::none;
    model::Ref<DrawFill> fill = solidFillFor(appearance.fill, space, mode, appearance.opacity);
    if (!fill && !stroke)
        return std::vector<DrawOpRef>{};
    return std::vector<DrawOpRef>{
        DrawPath::make(build.objectId(), model::PathData::mapped(geometry.path, toSlide), std::move(fill), stroke)};
}

model::Box heavyTextBox(const ObjectBuild& build)
{
    if (!build.placement.unscaled)
        return {0, 0, build.placement.width, build.placement.height};
    return {0, 0, double(build.resolved->frame.width()) * kPointsPerEmu,
            double(build.resolved->frame.height()) * kPointsPerEmu};
}

} // namespace

void ShapeBuilder::build(ObjectBuild& build)
{
    std::optional<std::vector<DrawOpRef>> heavy = heavyFreeformOps(build);
    // A freeform's text box is its whole box, as its outline would say.
    const model::ShapeOutline outline = heavy ? model::ShapeOutline{{}, heavyTextBox(build), {}}
                                              : Placement::outlineOf(build.placement, build.resolved);
    std::vector<DrawOpRef> shapeOps = heavy ? std::move(*heavy) : outlineOps(build, outline);
    model::Ref<DrawText> text = textOf(build, outline.textBox);
    const std::optional<DrawShadow> shadow = shadowOf(build.resolved->appearance);
    if (!shadow) {
        build.ops.insert(build.ops.end(), shapeOps.begin(), shapeOps.end());
        if (text)
            build.ops.push_back(text);
        return;
    }
    if (!shapeOps.empty()) {
        build.ops.push_back(
            DrawGroup::make(build.objectId(), std::move(shapeOps), std::nullopt, 1.0, std::nullopt, shadow));
        if (text)
            build.ops.push_back(text);
    } else if (text) {
        // A text box without fill and line casts the shadow of its letters.
        build.ops.push_back(DrawGroup::make(build.objectId(), std::vector<DrawOpRef>{text}, std::nullopt, 1.0,
                                            std::nullopt, shadow));
    }
}

std::vector<DrawOpRef> ShapeBuilder::outlineOps(const ObjectBuild& build, const model::ShapeOutline& outline)
{
    const model::ResolvedAppearance& appearance = build.resolved->appearance;
    const model::Affine& transform = build.placement.transform;
    const FillSpace space{model::Box{0, 0, build.placement.width, build.placement.height}, transform};
    const std::optional<DrawStroke> stroke = Paints::strokeOf(appearance);
    const QString& id = build.objectId();

    // The common outline of one closed path: one op that fills and strokes it.
    if (outline.paths.size() == 1) {
        const model::OutlinePath& source = outline.paths.front();
        model::Ref<DrawFill> fill = solidFillFor(appearance.fill, space, source.fillMode, appearance.opacity);
        const bool stroked = source.stroke && stroke;
        if (!fill && !stroked)
            return {};
        model::PathData path = source.path.transform(transform);
        if (!stroked)
            return {DrawPath::make(id, std::move(path), std::move(fill))};
        if (!outlinePathIsOpen(path))
            return {DrawPath::make(id, std::move(path), std::move(fill), stroke)};
    }

    std::vector<size_t> stroked;
    for (size_t i = 0; i < outline.paths.size(); ++i)
        if (outline.paths[i].stroke)
            stroked.push_back(i);

    std::vector<DrawOpRef> fills;
    std::vector<DrawOpRef> strokes;
    bool markers = false;
    for (size_t i = 0; i < outline.paths.size(); ++i) {
        const model::OutlinePath& source = outline.paths[i];
        model::Ref<DrawFill> fill = solidFillFor(appearance.fill, space, source.fillMode, appearance.opacity);
        model::PathData path = source.path.transform(transform);
        if (fill)
            fills.push_back(DrawPath::make(id, path, fill));
        if (!source.stroke || !stroke)
            continue;
        if (!outlinePathIsOpen(path)) {
            strokes.push_back(DrawPath::make(id, path, nullptr, stroke));
            continue;
        }
        const model::ArrowHead start = i == stroked.front() ? appearance.headEnd : model::ArrowHead{};
        const model::ArrowHead end = i == stroked.back() ? appearance.tailEnd : model::ArrowHead{};
        auto [heads, shortened] = addLineEnds(path, *stroke, start, end, id);
        // A filled open path keeps its full length so that fill and stroke meet.
        strokes.push_back(DrawPath::make(id, fill ? path : shortened, nullptr, stroke));
        markers = markers || !heads.empty();
        strokes.insert(strokes.end(), heads.begin(), heads.end());
    }

    if (outline.paths.size() == 1 && fills.size() == 1 && strokes.size() == 1 && !markers) {
        const DrawPath& filled = fills.front()->as<DrawPath>();
        return {DrawPath::make(id, filled.path, filled.fill, stroke)};
    }
    fills.insert(fills.end(), strokes.begin(), strokes.end());
    return fills;
}

model::Ref<DrawText> ShapeBuilder::textOf(const ObjectBuild& build, const model::Box& textBox)
{
    const model::ResolvedObject& resolved = *build.resolved;
    if (!resolved.body || resolved.emptyPlaceholder)
        return nullptr;
    const model::Ref<model::ResolvedBody> body = model::ResolvedBody::fillFields(resolved.body, fieldLookupOf(build.fieldText));
    const auto [box, t] = Placement::boxFrame(build.placement, textBox);
    const std::optional<model::Affine> v = verticalTextTransform(body->props.vertical, box.width, box.height);
    const BodyLayoutRef layout = v ? build.layouter.layoutBody(*body, box.height, box.width, build.context)
                                   : build.layouter.layoutBody(*body, box.width, box.height, build.context);
    return layout ? build.layouter.drawText(*layout, build.objectId(), v ? t.multiply(*v) : t) : nullptr;
}

std::optional<model::Affine> ShapeBuilder::verticalTextTransform(model::TextVertical vertical, double width,
                                                                 double height)
{
    switch (vertical) {
    case model::TextVertical::rotated90:
    case model::TextVertical::eastAsian:
        // (x, y) -> (width − y, x)
        return model::Affine{0, 1, -1, 0, width, 0};
    case model::TextVertical::rotated270:
        // (x, y) -> (y, height − x)
        return model::Affine{0, -1, 1, 0, 0, height};
    default: return std::nullopt;
    }
}

} // namespace pellavo::render
