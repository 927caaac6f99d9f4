// The click-step source of a show: the animation player's click steps, then one
// more step for each audio or video object of the slide that starts on a click.
// The k-th such object starts at animation steps + k, so a slide entered at that
// step or later has already passed it. Media steps animate nothing: they last zero
// and show the slide as its last animation step left it.
//
// Only direct children of the slide are looked at; media inside groups and media
// whose item is missing or not audio or video take no step. Interface thread only.
#pragma once

#include "model/playback/stage_animation_source.h"

#include <QString>

#include <vector>

namespace pellavo::model {
class MediaObject;
class Presentation;
class SlideAnimationPlayer;
} // namespace pellavo::model

namespace pellavo::engine {

class MediaClickSteps final : public model::StageLoopingSource {
public:
    // player must outlive this source.
    explicit MediaClickSteps(model::SlideAnimationPlayer& player) : m_player(player) {}

    [[nodiscard]] model::SlideAnimationPlayer& player() const { return m_player; }

    // Animation steps plus click media.
    [[nodiscard]] int stepCount(const model::Presentation& presentation, const QString& slideId);
    // The animation steps alone; click media are numbered after them.
    [[nodiscard]] int animationSteps(const model::Presentation& presentation, const QString& slideId);

    // Zero for a media step.
    [[nodiscard]] std::chrono::microseconds stepDuration(const model::Presentation& presentation,
                                                         const QString& slideId, int step) override;
    // A media step holds the states the last animation step ends with.
    [[nodiscard]] std::map<QString, model::StageObjectState> statesAt(const model::Presentation& presentation,
                                                                      const QString& slideId, int step,
                                                                      std::chrono::microseconds elapsed) override;
    [[nodiscard]] QSet<QString> animatedIds(const model::Presentation& presentation, const QString& slideId) override;
    // A media step never loops.
    [[nodiscard]] bool loopsAt(const model::Presentation& presentation, const QString& slideId, int step) override;

    // The media objects among the direct children of the entity, in order; none for
    // an entity without children or an id that names nothing.
    [[nodiscard]] static std::vector<std::shared_ptr<const model::MediaObject>>
    mediaObjectsOf(const model::Presentation& presentation, const QString& id);
    // Those of a slide that start on a click and play an existing audio or video item.
    [[nodiscard]] static std::vector<std::shared_ptr<const model::MediaObject>>
    clickMedia(const model::Presentation& presentation, const QString& slideId);

private:
    model::SlideAnimationPlayer& m_player;
};

} // namespace pellavo::engine
