// Slides prepared for the stage on a thread of their own, so that neither the
// show's first frame nor the frame after a slide change has to draw a slide.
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
// same slide is queued at another scale. The destructor stops and joins the thread.
#pragma once

#include "engine/stage/stage_slide_images.h"
#include "model/document/presentation.h"
#include "render/backends/resolved_picture.h"
#include "render/build/slide_fields.h"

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

    // Interface thread; registry outlives the worker.
    StageSlideWorker(render::FieldValues fieldValues, const render::FontRegistry& registry,
                     render::PictureResolver pictures, std::function<void(Done)> done);
    ~StageSlideWorker();
    StageSlideWorker(const StageSlideWorker&) = delete;
    StageSlideWorker& operator=(const StageSlideWorker&) = delete;

    void queue(Job job);
    void dropBefore(uint64_t generation);

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::unique_ptr<QObject> m_context; // answers on the interface thread; they die with it
};

} // namespace pellavo::engine
