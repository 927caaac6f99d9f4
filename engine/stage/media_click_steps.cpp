/*
 * Numbers a slide's click steps by putting the media that start on a click after the animation
 * player's own steps. Timing and states go through ClickStepTiming, with the player as its source,
 * while step counts, animated ids and looping come from the player directly. No counts are cached:
 * each call reads the presentation it is given, so an edit shows in the next answer.
 */
#include "engine/stage/media_click_steps.h"

#include "model/document/presentation.h"
#include "model/media/media_item.h"
#include "model/objects/media_object.h"
#include "model/playback/click_step_timing.h"
#include "model/playback/stage_object_state.h"

namespace pellavo::engine {

using model::MediaObject;
using model::Presentation;
using std::chrono::microseconds;

int MediaClickSteps::stepCount(const Presentation& presentation, const QString& slideId)
{
    return animationSteps(presentation, slideId) + int(clickMedia(presentation, slideId).size());
}

int MediaClickSteps::animationSteps(const Presentation& presentation, const QString& slideId)
{
    return m_player.stepCount(presentation, slideId);
}

microseconds MediaClickSteps::stepDuration(const Presentation& presentation, const QString& slideId, int step)
{
    return model::ClickStepTiming::clickStep(m_player, presentation, slideId, step);
}

std::map<QString, model::StageObjectState> MediaClickSteps::statesAt(const Presentation& presentation,
                                                                     const QString& slideId, int step,
                                                                     microseconds elapsed)
{
    return model::ClickStepTiming::statesAt(m_player, presentation, slideId, step, elapsed);
}

QSet<QString> MediaClickSteps::animatedIds(const Presentation& presentation, const QString& slideId)
{
    return m_player.animatedIds(presentation, slideId);
}

bool MediaClickSteps::loopsAt(const Presentation& presentation, const QString& slideId, int step)
{
    // Steps past the animation steps belong to media and are answered here. With 3 animation
    // steps, step 3 still goes to the player and step 4 is false at once.
    if (step > animationSteps(presentation, slideId))
        return false;
    return m_player.loopsAt(presentation, slideId, step);
}

std::vector<std::shared_ptr<const MediaObject>> MediaClickSteps::mediaObjectsOf(const Presentation& presentation,
                                                                                const QString& id)
{
    std::vector<std::shared_ptr<const MediaObject>> media;
    const model::EntityRef entity = presentation[id];
    if (!entity)
        return media;
    // A child of another type makes find return null and is left out, so the result keeps child
    // order.
    for (const QString& childId : model::childIdsOf(*entity))
        if (auto object = presentation.find<MediaObject>(childId))
            media.push_back(std::move(object));
    return media;
}

std::vector<std::shared_ptr<const MediaObject>> MediaClickSteps::clickMedia(const Presentation& presentation,
                                                                            const QString& slideId)
{
    std::vector<std::shared_ptr<const MediaObject>> media;
    // The loop takes a non-const reference because accepted objects are moved out of the temporary
    // list. The order kept here decides which click starts which object.
    for (auto& object : mediaObjectsOf(presentation, slideId)) {
        if (object->start() != model::MediaStart::onClick)
            continue;
        const auto item = presentation.find<model::MediaItem>(object->mediaId());
        if (item && (item->mediaKind() == model::MediaKind::video || item->mediaKind() == model::MediaKind::audio))
            media.push_back(std::move(object));
    }
    return media;
}

} // namespace pellavo::engine
