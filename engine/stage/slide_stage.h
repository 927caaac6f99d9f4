// The element that shows one moment of a running presentation: the slide a
// StageFrame names, at its click step and the time elapsed in it, with the running
// transition, the curtain and the laser pointer. It does not decide what to show;
// the frame says it. It keeps the slides it needs prepared (the shown one, the
// outgoing one and the frame's prefetch list, prepared after the frame is on
// screen), and repaints on every tick of its stage clock.
//
// Ticks cost nothing while nothing moves: the stage keeps itself active on the
// clock only while a transition runs or its step still animates (or loops), so a
// frame clock stops asking for frames once the slide has settled. Interface thread
// only.
#pragma once

#include "engine/stage/morph_transition.h"
#include "engine/stage/stage_frame.h"
#include "engine/stage/stage_slide_images.h"
#include "engine/stage/stage_transitions.h"

#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::model {
class Presentation;
class StageAnimationSource;
} // namespace pellavo::model

namespace pellavo::render {
class FrameClock;
class SlidePainter;
class SlidePictures;
} // namespace pellavo::render

namespace pellavo::engine {

class MediaClickSteps;
struct PresentationState;
class StageClock;
class StagePaintObserver;
class StageSlideImages;

// The slide scaled uniformly to fit available and centred; empty when a size is
// not positive.
[[nodiscard]] QRectF fitSlideRect(QSizeF available, double slideWidth, double slideHeight);

// What the next click would show, settled, for the presenter's preview: the same
// slide one step on, or the next visible slide at step 0; none at the end screen or
// after the last step of the last visible slide. A failing step count counts as 0.
[[nodiscard]] std::optional<StageFrame> nextStageFrame(const PresentationState& state, MediaClickSteps& steps,
                                                       const model::Presentation& presentation);

class SlideStage final : public QWidget {
public:
    // renderer, pictures and clock must outlive the stage (or be replaced first);
    // frames schedules the prefetch pass (the process's frame clock by default).
    SlideStage(const model::Presentation& presentation, render::SlidePainter& renderer, render::SlidePictures& pictures,
               StageFrame frame, StageClock& clock, QWidget* parent = nullptr,
               render::FrameClock* frames = nullptr);
    ~SlideStage() override;

    void setFrame(StageFrame frame);
    void setPresentation(const model::Presentation& presentation);
    // Keeps the prepared slides.
    void setClock(StageClock& clock);
    // Dispose the prepared slides: they were cut by the old source's animated ids.
    void setAnimations(model::StageAnimationSource& animations);
    void setRenderer(render::SlidePainter& renderer, render::SlidePictures& pictures);
    // Null: a registry of the cut and the plain fade, owned by the stage.
    void setTransitions(const StageTransitions* transitions);
    void setBackground(uint32_t argb);
    void setObserver(StagePaintObserver* observer);
    // Makes the element shown over the stage rectangle while the shown slide's
    // preparation has failed (the stage owns it); none: the placeholder alone.
    using ErrorBuilder = std::function<QWidget*(QWidget* parent, const QString& error)>;
    void setErrorBuilder(ErrorBuilder builder);
    // Decoded pictures changed: record pictures anew and prepare every slide again.
    void imagesChanged();
    // Slides are prepared ahead on a worker (with a SlideRenderer only): the next
    // ones after each frame, and the shown one before the first frame at a pixel
    // scale, which paints the background alone until it has come. A slide needed at
    // once that has not come yet is prepared in the frame, as without a worker.
    void setPreparesAhead(bool ahead);

    [[nodiscard]] const StageFrame& frame() const { return m_frame; }
    [[nodiscard]] double pixelScale() const { return m_pixelScale; }
    [[nodiscard]] QRectF stageRect() const { return m_stageRect; }
    [[nodiscard]] StageSlideImages& images();
    // Whether the morph or the composites of the transition into the next slide
    // are on their way from the worker (a click before they come makes them in
    // its first frame).
    [[nodiscard]] bool preparingAhead() const;
    // Whether the stage needs clock ticks at now. Errors count as no.
    [[nodiscard]] bool wantsTicks(std::chrono::microseconds now) const;

    // Prepares what the frame needs at size and ratio and paints it: what a paint
    // event does, callable on any painter (offscreen benches, previews).
    void paintStage(QPainter& painter, QSizeF size, double devicePixelRatio);
    // Prepares the frame's prefetch slides and disposes every slide not needed.
    void prefetch();
    // Tells the clock whether this stage needs ticks.
    void tick();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void listenTo(StageClock& clock);
    void resetImages();
    void schedulePrefetch();
    // Plans the morph into the next slide, when it enters with one: on the worker
    // when there is one, here otherwise.
    void prepareNextMorph();
    // Composes the two images the transition into the next slide starts from, on
    // the worker when there is one.
    void prepareNextComposites();
    [[nodiscard]] QSizeF slideSizePoints() const;
    void showError(const std::optional<QString>& error);
    void slideArrived(const QString& slideId);

    std::unique_ptr<model::Presentation> m_presentation;
    render::SlidePainter* m_renderer;
    render::SlidePictures* m_pictures;
    StageFrame m_frame;
    StageClock* m_clock;
    int m_clockListener = 0;
    render::FrameClock& m_frames;
    model::StageAnimationSource* m_animations;
    StageTransitions m_ownTransitions;
    const StageTransitions* m_transitions = nullptr;
    uint32_t m_background = 0xFF000000;
    StagePaintObserver* m_observer = nullptr;
    ErrorBuilder m_errorBuilder;
    QWidget* m_errorWidget = nullptr; // a child: Qt deletes it with the stage
    std::optional<QString> m_shownError;
    std::unique_ptr<StageSlideImages> m_images;
    double m_pixelScale = 0;
    QRectF m_stageRect;
    bool m_prefetchScheduled = false;
    bool m_ahead = false;
    double m_shownScale = 0; // of the last frame that showed a slide
    std::shared_ptr<bool> m_alive; // post-frame work checks it before touching the stage
    // On their way from the worker, under the images' generation they were asked in.
    struct MorphComing {
        MorphTransition::_RunKey key;
        uint64_t generation = 0;
    };
    std::optional<MorphComing> m_morphComing;
    struct CompositeComing {
        std::weak_ptr<StagePreparedSlide> prepared;
        StageCompositeKey key;
    };
    std::vector<CompositeComing> m_compositesComing;
};

} // namespace pellavo::engine
