/*
 * Rewrites the media ids and theme colours a slide object refers to, and lists its media ids for
 * the package. Both rewrites treat the appearance first and then the content particular to some
 * kinds, building on the result of the first step so that neither rewrite loses the other.
 */
#include "model/objects/object_media.h"

#include "model/objects/image_object.h"
#include "model/objects/media_object.h"
#include "model/objects/preserved_object.h"
#include "model/objects/shape_object.h"
#include "model/objects/slide_object.h"
#include "model/objects/table_object.h"
#include "model/style/appearance_props.h"
#include "model/table/table_model.h"
#include "model/text/text_body.h"

namespace pellavo::model {

Ref<SlideObject> SlideObjectMedia::remapMedia(const Ref<SlideObject>& object, const MediaIdMap& map)
{
    Ref<SlideObject> out = object;
    const auto appearance = AppearanceProps::withMediaIds(object->base().appearance, map);
    if (appearance != object->base().appearance)
        out = out->withAppearance(appearance);
    // Taken from out and not from object, so the objects rebuilt below carry the appearance that
    // was just remapped. The reference stays valid because out is not assigned again in this
    // function.
    const ObjectBase& base = out->base();
    // An absent id stays absent, and map is not called for it.
    const auto mapped = [&](const std::optional<QString>& id) -> std::optional<QString> {
        return id ? std::optional(map(*id)) : std::nullopt;
    };
    if (auto image = entityCast<ImageObject>(out)) {
        const QString mediaId = map(image->mediaId());
        const auto svg = mapped(image->svgMediaId());
        if (mediaId == image->mediaId() && svg == image->svgMediaId())
            return out;
        // The object is rebuilt from its separate values, so a property that is not passed here
        // does not reach the new object.
        return makeRef<ImageObject>(image->id(), base, mediaId, image->crop(), image->geometry(), image->brightness(),
                                    image->contrast(), image->grayscale(), svg);
    }
    if (auto media = entityCast<MediaObject>(out)) {
        const QString mediaId = map(media->mediaId());
        const auto poster = mapped(media->posterId());
        if (mediaId == media->mediaId() && poster == media->posterId())
            return out;
        return makeRef<MediaObject>(media->id(), base, mediaId, poster, media->start(), media->loop(), media->volume());
    }
    if (auto preserved = entityCast<PreservedObject>(out)) {
        const auto fallback = mapped(preserved->fallback());
        if (fallback == preserved->fallback())
            return out;
        return makeRef<PreservedObject>(preserved->id(), base, preserved->preservedKind(), fallback);
    }
    if (auto table = entityCast<TableObject>(out)) {
        const TableModel& model = *table->model();
        if (model.mediaIds().isEmpty())
            return out;
        // Copies the rows but not the cells they refer to. Only a cell whose picture id changes is
        // replaced, so the original table keeps its cells and the others are shared.
        auto rows = model.rows;
        bool changed = false;
        for (auto& row : rows) {
            for (auto& cell : row) {
                if (!cell->fill || !cell->fill->is<PictureFill>())
                    continue;
                const auto& picture = cell->fill->as<PictureFill>();
                const QString id = map(picture.mediaId);
                if (id == picture.mediaId)
                    continue;
                TableCellData copy = *cell;
                copy.fill = PictureFill::make(id, picture.mode, picture.crop, picture.alpha);
                // picture refers into the old cell, so the cell may be replaced only after the new
                // fill has been made from it.
                cell = makeRef<TableCellData>(std::move(copy));
                changed = true;
            }
        }
        if (!changed)
            return out;
        return table->withModel(model.copyWith({.rows = std::move(rows)}));
    }
    return out;
}

Ref<SlideObject> SlideObjectMedia::withFixedColors(const Ref<SlideObject>& object, const ThemeColors& colors,
                                                   const ColorMap& map)
{
    Ref<SlideObject> out = object;
    const auto appearance = AppearanceProps::withFixedColors(object->base().appearance, colors, map);
    if (appearance != object->base().appearance)
        out = out->withAppearance(appearance);
    // The cast starts from out, so withText adds the new text to the object that already has the
    // fixed appearance.
    if (auto shape = entityCast<ShapeObject>(out); shape && shape->text()) {
        const auto text = TextBody::withFixedColors(shape->text(), colors, map);
        if (text != shape->text())
            out = shape->withText(text);
    }
    return out;
}

QStringList SlideObjectMedia::packageMediaIds(const SlideObject& object)
{
    // The type test is what makes the static_cast below valid. A media object returns here, so a
    // picture fill in its appearance is not listed; media m with poster p gives m, p.
    if (object.type() == ObjectType::media) {
        const auto& media = static_cast<const MediaObject&>(object);
        QStringList ids{media.mediaId()};
        if (media.posterId())
            ids.push_back(*media.posterId());
        return ids;
    }
    if (object.type() == ObjectType::image)
        return {static_cast<const ImageObject&>(object).mediaId()};
    // Reached only by objects that are neither media nor images.
    const Ref<Fill>& fill = object.base().appearance->fill;
    if (fill && fill->is<PictureFill>())
        return {fill->as<PictureFill>().mediaId};
    return {};
}

} // namespace pellavo::model
