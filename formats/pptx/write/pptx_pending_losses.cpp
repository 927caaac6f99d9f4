/*
 * Walks a presentation's slides, masters and layouts and returns flat lists in a fixed order: one
 * pairs objects with the slide they are on, the other names the slides whose file timing was not
 * read whole. Both functions only read the presentation and keep no state between calls.
 */
#include "formats/pptx/write/pptx_pending_losses.h"

#include "formats/timing/pptx_timing_reader.h"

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
    // With masters M1 (layouts L1, L2) and M2, the objects follow as M1, L1, L2, M2.
    for (const auto& master : presentation.masters()) {
        for (const auto& object : presentation.objectsUnder(*master))
            out.emplace_back(object, std::nullopt);
        for (const auto& layout : presentation.layoutsOf(*master))
            for (const auto& object : presentation.objectsUnder(*layout))
                out.emplace_back(object, std::nullopt);
    }
    return out;
}

std::vector<CodecLoss> pptxAnimationLosses(const model::Presentation& presentation)
{
    std::vector<CodecLoss> losses;
    // A slide gives at most one loss, however much of its timing is unread; without such slides
    // the list is empty.
    for (const auto& slide : presentation.slides())
        if (pptxSlideTimingUnread(*slide))
            losses.push_back(CodecLoss{QStringLiteral("animation"), slide->id(), std::nullopt});
    return losses;
}

} // namespace pellavo::formats
