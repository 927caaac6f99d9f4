// The media layer of a show's stage: when the run plays media, the slide stage goes
// under a media stage that plays the slide's audio and video at their steps and
// paints the videos, with the objects above them, over the slide. Interface thread
// only.
#pragma once

#include "engine/stage/stage_frame.h"

class QPainter;
class QPolygonF;
class QWidget;

namespace pellavo::engine {
class MediaStage;
class SlideStage;
} // namespace pellavo::engine

namespace pellavo::desktop {

class PresenterRun;

// The notice over a medium whose player failed: "This format doesn't play on this
// computer" at the bottom centre of its box, shrunk to fit and never enlarged, on a
// rounded plate of the palette's background. The audience window uses it too.
void paintMediaStageNotice(QPainter& painter, const QPolygonF& box, const QWidget* context);

class PresentationMedia {
public:
    // The developer key of the presenter's media stage.
    static constexpr const char* stageKey = "midia";

    // The media stage around `stage` (taken as its child, under `parent`), or null
    // when the run has no media support; the stage is then left as it is.
    // interactive: taps on a medium play or pause it.
    [[nodiscard]] static engine::MediaStage* wrapStage(PresenterRun& run, const engine::StageFrame& frame,
                                                       engine::SlideStage* stage, QWidget* parent, bool interactive);
};

} // namespace pellavo::desktop
