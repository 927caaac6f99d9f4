/*
 * Draws connectors as outlines without fill, and stands in for objects that have no builder
 * drawing their content. ConnectorBuilder takes the preset outline at the placed size, strips its
 * fills and lets ShapeBuilder make the ops. The three marker entry points differ only in the
 * picture id they find; all end in drawMarkerOrPicture(), which appends either one image op or a
 * box and a cross.
 */
#include "render/build/connector_builder.h"

#include "model/document/presentation.h"
#include "model/objects/connector_object.h"
#include "model/objects/media_object.h"
#include "model/objects/preserved_object.h"
#include "model/resolve/resolved_object.h"
#include "render/build/object_build.h"
#include "render/build/shape_builder.h"
#include "render/drawlist/draw_image.h"
#include "render/drawlist/draw_path.h"

namespace pellavo::render {

namespace {

// False both for an id that finds no entity and for one that finds an entity of another kind;
// either way the caller falls back to the placeholder.
bool namesMediaItem(const model::Presentation& presentation, const QString& id)
{
    const model::EntityRef entity = presentation[id];
    return entity && entity->kind() == model::EntityKind::mediaItem;
}

void drawMarkerOrPicture(ObjectBuild& build, const std::optional<QString>& pictureId)
{
    const double w = build.placement.width;
    const double h = build.placement.height;
    const model::Affine& t = build.placement.transform;
    const QString& id = build.objectId();
    if (pictureId && namesMediaItem(build.presentation, *pictureId)) {
        DrawImageSpec spec;
        spec.assetId = *pictureId;
        spec.width = w;
        spec.height = h;
        spec.transform = t;
        build.ops.push_back(DrawImage::make(id, std::move(spec)));
        return;
    }
    // Made once and shared by every placeholder, as its colour is constant.
    static const model::Ref<DrawFill> boxFill = SolidFill::make(MarkerBuilder::kBoxFill);
    const DrawStroke boxStroke{0.75, MarkerBuilder::kMarkColor};
    const DrawStroke crossStroke{0.5, MarkerBuilder::kMarkColor, std::vector<double>{3, 3}};
    // The points are transformed here because the paths are built in final coordinates, as rect()
    // does for the box. For 100 by 50 the cross runs from (0, 0) to (100, 50) and from (100, 0) to
    // (0, 50) before the transform.
    const model::PathData cross{model::MoveTo::make(t.apply({0, 0})), model::LineTo::make(t.apply({w, h})),
                                model::MoveTo::make(t.apply({w, 0})), model::LineTo::make(t.apply({0, h}))};
    // The box goes first so that its fill lies under the cross.
    build.ops.push_back(DrawPath::make(id, MarkerBuilder::rect(build), boxFill, boxStroke));
    build.ops.push_back(DrawPath::make(id, cross, nullptr, crossStroke));
}

} // namespace

void ConnectorBuilder::build(ObjectBuild& build)
{
    const auto& connector = build.resolved->object->as<model::ConnectorObject>();
    const model::Ref<model::PresetGeometry> preset = model::ConnectorBuilder::geometryOf(connector);
    const std::shared_ptr<const model::ShapeOutline> full =
        Placement::presetOutline(preset, build.placement.width, build.placement.height);
    // The preset outline is shared and const, so a copy is built: each path keeps its geometry and
    // stroke flag, and only its fill mode becomes none. An open or bent line would otherwise be
    // able to take the object's fill.
    model::ShapeOutline outline;
    outline.textBox = full->textBox;
    for (const model::OutlinePath& path : full->paths)
        outline.paths.push_back({path.path, model::PathFillMode::none, path.stroke});
    std::vector<DrawOpRef> ops = ShapeBuilder::outlineOps(build, outline);
    const std::optional<DrawShadow> shadow = shadowOf(build.resolved->appearance);
    if (!shadow) {
        build.ops.insert(build.ops.end(), ops.begin(), ops.end());
        return;
    }
    // A shadow belongs to a group, so the ops are wrapped to cast one shadow together. Without ops
    // there is nothing to cast it, and no empty group is added.
    if (!ops.empty())
        build.ops.push_back(
            DrawGroup::make(build.objectId(), std::move(ops), std::nullopt, 1.0, std::nullopt, shadow));
}

void MarkerBuilder::box(ObjectBuild& build)
{
    drawMarkerOrPicture(build, std::nullopt);
}

void MarkerBuilder::media(ObjectBuild& build)
{
    const auto& object = *build.resolved->object;
    drawMarkerOrPicture(build, object.kind() == model::EntityKind::mediaObject ? object.as<model::MediaObject>().posterId()
                                                                        : std::nullopt);
}

void MarkerBuilder::preserved(ObjectBuild& build)
{
    const auto& object = *build.resolved->object;
    drawMarkerOrPicture(build, object.kind() == model::EntityKind::preservedObject
                          ? object.as<model::PreservedObject>().fallback()
                          : std::nullopt);
}

model::PathData MarkerBuilder::rect(const ObjectBuild& build)
{
    const double w = build.placement.width;
    const double h = build.placement.height;
    // The corners are transformed one by one, so a rotated object gets a rotated box, not an
    // upright one around it.
    return model::PathData::polygon({{0, 0}, {w, 0}, {w, h}, {0, h}}).transform(build.placement.transform);
}

} // namespace pellavo::render
