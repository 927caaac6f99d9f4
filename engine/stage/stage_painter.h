// One frame of the show on a canvas: the background, the current slide's prepared
// layers with every actor in its animated state (or, while a transition runs, the
// two slides as whole images posed by the transition), the curtain and the laser
// pointer.
//
// A painter works only with prepared slides: a frame draws one image per layer,
// and a transition composes each side once per (side, step, frozen time) and then
// draws two images per frame. Any error while painting the slide leaves the
// placeholder colour over the stage rectangle; background, curtain and pointer are
// still painted. A new painter is made for every stage paint; it keeps nothing.
#pragma once

#include "engine/stage/morph_transition.h"
#include "engine/stage/stage_frame.h"
#include "engine/stage/stage_slide_images.h"

#include <QRectF>
#include <QSizeF>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::model {
class Presentation;
class StageAnimationSource;
struct StageObjectState;
struct StagePart;
} // namespace pellavo::model

namespace pellavo::render {
class Canvas;
class SlidePainter;
class SlidePictures;
} // namespace pellavo::render

namespace pellavo::engine {

class StageClock;
class StageTransitions;

// Told after every paint of a stage that has one (the developer's paint log).
class StagePaintObserver {
public:
    virtual ~StagePaintObserver() = default;
    virtual void painted(const StageFrame& frame, int64_t frameNumber, bool transition) = 0;
};

using StageStates = std::map<QString, model::StageObjectState>;

class StagePainter {
public:
    static constexpr uint32_t kPlaceholderArgb = 0xFF2A2A2A;
    static constexpr uint32_t kHaloArgb = 0x40000000;
    static constexpr uint32_t kRingArgb = 0xFFFFFFFF;
    static constexpr uint32_t kDotArgb = 0xFFFF2D2D;

    const model::Presentation* presentation = nullptr;
    StageFrame frame{};
    StagePreparedRef current{};
    StagePreparedRef outgoing{};
    const StageClock* clock = nullptr;
    model::StageAnimationSource* animations = nullptr;
    const StageTransitions* transitions = nullptr;
    uint32_t background = 0xFF000000;
    QRectF stageRect{}; // logical pixels
    bool failed = false;
    StagePaintObserver* observer = nullptr;
    render::SlidePainter* renderer = nullptr; // handed on to scene-painting transitions
    render::SlidePictures* pictures = nullptr;
    int64_t frameNumber = 0; // the frame clock's count, for the observer

    void paint(render::Canvas& canvas, QSizeF size) const;
    // Whether a painter replacing previous must repaint even without a tick.
    [[nodiscard]] bool shouldRepaint(const StagePainter& previous) const;

    // The states of a step: at its end without elapsed, at elapsed (clamped to 0).
    [[nodiscard]] StageStates statesFor(const QString& slideId, int step,
                                        std::optional<std::chrono::microseconds> elapsed) const;

    // The prepared pixel space stretched over target, each actor in its state.
    static void paintPrepared(render::Canvas& canvas, const QRectF& target, const StagePreparedSlide& prepared,
                              const StageStates& states);
    static void paintActor(render::Canvas& canvas, const StagePreparedSlide& prepared, const StageLayer& actor,
                           const model::StageObjectState& state, const model::StagePart* part);
    // The slide in those states as one image, kept in the prepared slide per key.
    // Throws when the image cannot be allocated.
    [[nodiscard]] static QImage compositeOf(StagePreparedSlide& prepared, const StageStates& states,
                                            const StageCompositeKey& key);
    // The slide in those states as one image, composed anew: safe on any thread
    // whose prepared slide is its own. Throws when the image cannot be allocated.
    [[nodiscard]] static QImage composed(const StagePreparedSlide& prepared, const StageStates& states);
    // How long into its step the outgoing slide was frozen: a step whose animations
    // had all ended (and do not loop) counts as frozen at its end, so its composite
    // can be made before the transition begins.
    [[nodiscard]] std::chrono::microseconds frozenOf(const StageTransitionRun& run) const;
    // A side's composite a transition will draw and has not got yet.
    struct WantedComposite {
        StagePreparedRef prepared;
        StageStates states;
        StageCompositeKey key;
    };
    // The composites a transition from outgoing, settled at the end of step, into
    // incoming will draw and neither has yet.
    [[nodiscard]] std::vector<WantedComposite> compositesWanted(const StagePreparedRef& outgoing, int step,
                                                                const StagePreparedRef& incoming) const;
    // Those composites, made now (after a frame, ahead of the click).
    void prepareComposites(const StagePreparedRef& outgoing, int step, const StagePreparedRef& incoming) const;
    // Drawn not at all: every part invisible, or hidden, transparent or flattened.
    [[nodiscard]] static bool isInvisible(const model::StageObjectState& state);
    // max(3, 0.012 × the shorter side).
    [[nodiscard]] static double pointerRadius(const QRectF& stageRect);
    // The laser dot at a position in fractions of the stage rectangle; nothing on an
    // empty rectangle.
    static void paintPointerAt(render::Canvas& canvas, const QRectF& stageRect, QPointF pointer);

    // Fills everything of size but the device pixels lying wholly inside inner, with
    // argb; the whole of size when the canvas is not drawn on by scale and move alone.
    static void fillAround(render::Canvas& canvas, QSizeF size, const QRectF& inner, uint32_t argb);

private:
    using MorphFrame = std::pair<const MorphTransition*, StageScene>;
    // The morph's frame scene at now, when the transition running is a morph the
    // painter can hand a scene to.
    [[nodiscard]] std::optional<MorphFrame> morphScene(std::chrono::microseconds now) const;
    // known: the morph scene made already (null: made here); stageFilled: the
    // background lies under the stage rectangle already.
    void paintTransition(render::Canvas& canvas, std::chrono::microseconds now, const std::optional<MorphFrame>* known,
                         bool stageFilled) const;
    void paintCurtain(render::Canvas& canvas, QSizeF size) const;
    void paintPointer(render::Canvas& canvas) const;
};

} // namespace pellavo::engine
