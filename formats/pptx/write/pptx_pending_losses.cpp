#include "formats/pptx/write/pptx_pending_losses.h"

#include "formats/pptx/pptx_timing_unread.h"

#include "model/animation/animation_timeline.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/media/media_item.h"
#include "model/objects/diagram_object.h"
#include "model/objects/image_object.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/media_object.h"
#include "model/objects/preserved_object.h"
#include "model/transition/deck_transition.h"

#include <algorithm>

namespace pellavo::formats {

std::vector<std::pair<model::Ref<model::SlideObject>, std::optional<QString>>> pptxObjectsInDeckOrder(
    const model::Presentation& presentation)
{
    std::vector<std::pair<model::Ref<model::SlideObject>, std::optional<QString>>> out;
    for (const auto& slide : presentation.slides())
        for (const auto& object : presentation.objectsUnder(*slide))
            out.emplace_back(object, slide->id());
    for (const auto& master : presentation.masters()) {
        for (const auto& object : presentation.objectsUnder(*master))
            out.emplace_back(object, std::nullopt);
        for (const auto& layout : presentation.layoutsOf(*master))
            for (const auto& object : presentation.objectsUnder(*layout))
                out.emplace_back(object, std::nullopt);
    }
    return out;
}

std::vector<CodecLoss> pptxPendingWriterLosses(const model::Presentation& presentation,
                                               const std::function<bool(const model::MediaItem&)>& hasBytes)
{
    using model::EntityKind;
    std::vector<CodecLoss> losses;
    auto note = [&losses](QString kind, std::optional<QString> slideId, std::optional<QString> entityId) {
        CodecLoss loss{std::move(kind), std::move(slideId), std::move(entityId)};
        if (std::find(losses.begin(), losses.end(), loss) == losses.end())
            losses.push_back(std::move(loss));
    };
    auto mediaWithoutBytes = [&](const QString& mediaId) {
        const auto item = presentation.find<model::MediaItem>(mediaId);
        return !item || !hasBytes(*item);
    };

    for (const auto& slide : presentation.slides()) {
        const auto& timeline = *slide->timeline();
        if (!timeline.effects.empty() || pptxSlideTimingUnread(*slide))
            note(QStringLiteral("animation"), slide->id(), std::nullopt);
        // What a transition kept from a file holds beyond what is written (a
        // morph's option is written).
        const auto& transition = slide->transition();
        if (transition
            && (transition->type == u"file" || (transition->type != u"morph" && !transition->extras.isEmpty())))
            note(QStringLiteral("transition"), slide->id(), std::nullopt);
    }

    for (const auto& [object, slideId] : pptxObjectsInDeckOrder(presentation)) {
        // Written, but without the look its named style gave it: styles are
        // folded into direct properties when documents are fitted to PPTX.
        if (object->base().styleId)
            note(QStringLiteral("namedStyle"), slideId, object->id());
        switch (object->kind()) {
        case EntityKind::diagramObject: {
            // Only the kinds the program lays out keep their annotation; any
            // other is written as the group of its objects.
            static const QStringList editable{QStringLiteral("list"),      QStringLiteral("process"),
                                              QStringLiteral("cycle"),     QStringLiteral("hierarchy"),
                                              QStringLiteral("matrix"),    QStringLiteral("timeline")};
            if (!editable.contains(static_cast<const model::DiagramObject&>(*object).diagramKind()))
                note(QStringLiteral("smartArtAsGroup"), slideId, object->id());
            break;
        }
        case EntityKind::preservedObject:
            note(static_cast<const model::PreservedObject&>(*object).preservedKind(), slideId, object->id());
            break;
        case EntityKind::imageObject:
            if (mediaWithoutBytes(static_cast<const model::ImageObject&>(*object).mediaId()))
                note(QStringLiteral("imageWithoutBytes"), slideId, object->id());
            break;
        case EntityKind::mediaObject:
            if (mediaWithoutBytes(static_cast<const model::MediaObject&>(*object).mediaId()))
                note(QStringLiteral("media"), slideId, object->id());
            break;
        default:
            break;
        }
    }
    return losses;
}

} // namespace pellavo::formats
