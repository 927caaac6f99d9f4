// Slides prepared for the stage on a thread of their own (a model::WorkerPool of
// one), so that neither the show's first frame nor the frame after a slide
// change has to draw a slide.
//
// The thread draws with a text layouter and slide renderer of its own (shaped text
// holds the font engines of the thread that shaped it), over the same field texts
// and font registry as the interface thread's renderer, through a reading of the
// registry while it draws (a change made meanwhile waits for nothing: the drawing
// goes on with the registry it began with). Pictures come from the interface
// thread's resolver, which only that thread may call: the thread asks it once per
// slide for every picture the slide draws, and waits for the answers between two
// readings.
// Results are handed to `done` on the interface thread; jobs of a generation
// before the one given to dropBefore are not drawn, and a slide in hand stops (at
// the drawing's next cancel point, its result dropped) once it is dropped or the
// same slide is queued at another scale. The thread also plans and draws the morph
// into the next slide (asking for its pictures the same way) and paints what else
// a frame would otherwise paint ahead of the click (a transition's composites), in
// the order they are queued among the slides. The destructor stops and joins the
// thread.
#pragma once

#include "engine/stage/morph_transition.h"
#include "engine/stage/stage_slide_images.h"
#include "model/document/presentation.h"
#include "render/backends/resolved_picture.h"
#include "render/build/slide_fields.h"

#include <QImage>
#include <QRectF>
#include <QSet>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace pellavo::render {
class FontRegistry;
}

namespace pellavo::engine {

class StageSlideWorker {
public:
    struct Job {
        model::Presentation presentation;
        QString slideId;
        double scale = 0;
        QSet<QString> animatedIds; // as the stage's animation source names them
        uint64_t generation = 0;
    };
    struct Done {
        QString slideId;
        double scale = 0;
        uint64_t generation = 0;
        StagePreparedRef prepared;    // null on failure
        std::optional<QString> error; // set on failure
        std::chrono::microseconds took{0};
    };

    // The morph of a pair of slides as the stage will paint it (see StageScene).
    struct MorphJob {
        model::Presentation presentation;
        QString fromSlideId;
        QString toSlideId;
        MorphStates fromStates;
        MorphStates toStates;
        QRectF stageRect;
        double scale = 0;
        uint64_t generation = 0;
    };
    struct MorphDone {
        std::shared_ptr<MorphTransition::Ahead> ahead; // null when the pair cannot morph
        std::optional<QString> error;                   // set when planning or drawing failed
        std::chrono::microseconds took{0};
    };

    // Interface thread; registry outlives the worker.
    StageSlideWorker(render::FieldValues fieldValues, const render::FontRegistry& registry,
                     render::PictureResolver pictures, std::function<void(Done)> done);
    ~StageSlideWorker();
    StageSlideWorker(const StageSlideWorker&) = delete;
    StageSlideWorker& operator=(const StageSlideWorker&) = delete;

    void queue(Job job);
    // done is called on the interface thread, unless the job is dropped first.
    void queueMorph(MorphJob job, std::function<void(MorphDone)> done);
    // paint runs on the worker with nothing of its drawing (it must touch only what
    // it holds); painted gets its image on the interface thread (null when it threw).
    void queuePaint(uint64_t generation, std::function<QImage()> paint, std::function<void(QImage)> painted);
    void dropBefore(uint64_t generation);

private:
    struct PaintJob {
        uint64_t generation = 0;
        std::function<QImage()> paint;
        std::function<void(QImage)> painted;
    };
    struct MorphTask;
    struct State;
    std::shared_ptr<State> m_state;
    std::unique_ptr<QObject> m_context; // answers on the interface thread; they die with it
};

} // namespace pellavo::engine
