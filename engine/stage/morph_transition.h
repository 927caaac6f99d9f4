// The morph transition: the objects two slides have in common travel from their
// outgoing look to their incoming look, the others fade out or in, and what lies
// under them (background, master and layout) cross-fades.
//
// Unlike the other painters it works on the document, not on two slide images. A
// plan (pairs, both sides of every object, the two slides' bases) is built once per
// pair of slides and kept for the last four pairs; a frame only interpolates the
// couples and replays the two recorded bases. A pair whose plan or paint fails is
// cross-faded by the stage instead and not tried again while it stays among the
// last four failures. Interface thread only, but for planAhead and drawAhead: a
// stage with a worker has the run planned and drawn there, with the worker's own
// renderer and pictures, and adopts it (draw ops are plain values; only the
// shaping of their texts belongs to the thread that paints them).
#pragma once

#include "engine/stage/stage_transitions.h"
#include "model/document/presentation.h"
#include "model/playback/morph_interpolation.h"
#include "model/playback/stage_object_state.h"
#include "render/slide/morph_transition.h"

#include <QImage>
#include <QRectF>
#include <QSet>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace pellavo::model {
struct ResolvedObject;
}

namespace pellavo::render {
class Canvas;
class DrawList;
class SlidePainter;
class ShadowCache;
class ShapedTextCache;
class SlidePictures;
class SlideTextLayouter;
} // namespace pellavo::render

namespace pellavo::engine {

using MorphStates = std::map<QString, model::StageObjectState>;

// One frame of a running morph as the stage painter hands it over.
struct StageScene {
    model::Presentation presentation{};
    render::SlidePainter* renderer = nullptr;
    render::SlidePictures* pictures = nullptr;
    QString fromSlideId{};
    QString toSlideId{};
    MorphStates fromStates{}; // the outgoing slide's, frozen when the transition began
    MorphStates toStates{};   // the incoming slide's at the start of its step
    QRectF stageRect{};       // where the slide lies on the canvas
    double pixelScale = 1;    // device pixels per slide point
    double progress = 0;      // linear, 0..1
};

using MorphSide = render::MorphSide;

// An object only one slide has: it fades out (outgoing) or in.
struct MorphLone {
    MorphSide side{};
    bool outgoing = false;
};

// A paired object.
struct MorphCouple {
    MorphSide from{};
    MorphSide to{};
    model::MorphMode mode = model::MorphMode::fuse;
    bool sameText = false;
    // A morph that only moves the object (both sides alike but for their position):
    // the object as it ends and its ops, built once and moved onto every frame.
    model::Ref<model::ResolvedObject> end{};
    std::vector<render::DrawOpRef> endOps{};
};

using MorphLayer = std::variant<MorphLone, MorphCouple>;

class MorphPlan {
public:
    // Pairs, sides and bases of the scene's two slides. Throws when a slide is
    // missing, an object cannot be resolved or drawn, or the renderer lays out no
    // text of its own.
    [[nodiscard]] static std::shared_ptr<const MorphPlan> build(const StageScene& scene);

    // The draw operations of every layer at eased progress e, the objects built
    // between their two sides with layouter (the painting thread's).
    [[nodiscard]] std::vector<render::DrawOpRef> opsAt(double e, render::SlideTextLayouter& layouter) const;

    // How a pair travels: fuse across kinds or flips; shapes, pictures and connectors
    // morph when they interpolate; other kinds are carried when size and look agree.
    [[nodiscard]] static model::MorphMode modeOf(const model::Presentation& presentation,
                                                 const model::ResolvedObject& a, const model::ResolvedObject& b);
    // Whether the text can stay as it is while the object moves.
    [[nodiscard]] static bool sameText(const model::ResolvedObject& a, const model::ResolvedObject& b);
    // The text operations among a shape's: texts, and groups of nothing but texts.
    [[nodiscard]] static std::vector<render::DrawOpRef> textOpsOf(const std::vector<render::DrawOpRef>& ops);

    model::Presentation presentation{};
    std::shared_ptr<const render::DrawList> fromBase{};
    std::shared_ptr<const render::DrawList> toBase{};
    std::vector<MorphLayer> layers{}; // in paint order
    render::TextLayoutContext textContext{};
};

class MorphTransition final : public StageTransition {
public:
    static constexpr size_t kRunsKept = 4;
    static constexpr size_t kFailuresKept = 4;

    // Identifies one pair of slides of one revision, painted by one renderer into one
    // picture cache. The revision and the identities of renderer and pictures are
    // held, so they compare as the very same objects for as long as the key lives.
    struct _RunKey {
        model::Presentation presentation{};
        std::shared_ptr<const int> renderer{};
        std::shared_ptr<const int> pictures{};
        QString fromSlideId{};
        QString toSlideId{};
        // Objects hidden on either side: they take no part in the pairing.
        QSet<QString> fromHidden{};
        QSet<QString> toHidden{};

        [[nodiscard]] static _RunKey of(const StageScene& scene);
        [[nodiscard]] bool operator==(const _RunKey& other) const;
        [[nodiscard]] size_t hash() const;
    };

    [[nodiscard]] QString kind() const override { return QStringLiteral("morph"); }
    // The cross-fade the stage paints when paintScene declines.
    [[nodiscard]] StageTransitionFrame frameAt(const std::optional<QString>& direction, double t) const override;

    // Paints the frame of the scene; false when the caller must paint the
    // cross-fade instead. A paint is a cache step, so the painter is const to the
    // registry that shares it.
    bool paintScene(render::Canvas& canvas, const StageScene& scene) const;
    // Plans the scene's run and draws its bases ahead of its first frame, so that
    // frame only paints; false when the scene cannot morph (its frames cross-fade).
    bool prepare(const StageScene& scene) const;
    // Whether painting the scene covers every pixel inside its stage rectangle with
    // opaque pixels (the outgoing base is opaque), so what lies under it there need not
    // be drawn first. Plans the run when needed; false when the scene cannot morph.
    bool coversStage(const StageScene& scene) const;

    // A run made ahead on another thread, for adopt.
    class Ahead;
    // On a thread whose scene's renderer and pictures are its own: the scene's plan,
    // every picture its bases and first frame draw asked of the scene's pictures
    // (recorded, not drawn). Throws when the scene cannot morph.
    [[nodiscard]] static std::shared_ptr<const MorphPlan> planAhead(const StageScene& scene);
    // On the same thread, once the pictures asked have come: the run of plan with
    // its two bases drawn and the shadows of its first frame kept, as prepare makes
    // them; null when the slide has no size.
    [[nodiscard]] static std::shared_ptr<Ahead> drawAhead(const StageScene& scene,
                                                          std::shared_ptr<const MorphPlan> plan);
    // Takes a run made ahead as the run of scene (whose renderer and pictures paint
    // its frames), its shadows kept as drawn while scene's pictures are still at
    // picturesGeneration; false, keeping nothing, when the scene has a run already
    // or its pair failed. No run (the pair failed ahead) counts as the pair's
    // failure: its frames cross-fade.
    bool adopt(const StageScene& scene, std::shared_ptr<Ahead> ahead, int picturesGeneration) const;

    // Plans built so far (adopted runs not counted), runs adopted, and paints declined.
    [[nodiscard]] int64_t prepared() const { return m_prepared; }
    [[nodiscard]] int64_t adopted() const { return m_adopted; }
    [[nodiscard]] int64_t fallbacks() const { return m_fallbacks; }
    // Whether a plan of the key is cached.
    [[nodiscard]] bool holdsRun(const _RunKey& key) const;

private:
    struct MorphRun {
        std::shared_ptr<const MorphPlan> plan;
        // The two bases at the stage's pixels, drawn at the run's first frame: every
        // frame then composites two images instead of replaying both bases through a
        // slide-sized layer. Only the run painted last keeps them.
        mutable QImage fromImage;
        mutable QImage toImage;
        mutable double imageScale = 0;
        mutable bool basesAlike = false; // the two images hold the same pixels
        // The shadows of the frames painted so far, for the pictures' generation and
        // the scale they were drawn at; dropped with the images.
        mutable std::shared_ptr<render::ShadowCache> shadows;
        mutable int shadowGeneration = 0;
        mutable double shadowScale = 0;
        // The shaped texts of the ops drawn so far, and whether the first frame has
        // been painted ahead (see warm); both go with the shadows.
        mutable std::shared_ptr<render::ShapedTextCache> texts;
        mutable bool warmed = false;
        void paint(render::Canvas& canvas, const StageScene& scene, double e) const;
        // False when the slide has no size.
        bool drawImages(const StageScene& scene) const;
        void dropImages() const;
        // Fresh caches when the pictures or the scale changed since they were made.
        void keepCaches(const StageScene& scene) const;
        // The layers at e drawn on canvas in the stage's place (the bases left out).
        void paintLayers(render::Canvas& canvas, const StageScene& scene, double e) const;
        // Paints the layers of the first frame twice offscreen, so the shadows of the
        // ops every frame draws again are kept, then moves each kept shadow into every
        // quarter pixel: the frames then only composite kept shadows. Once per caches.
        void warm(const StageScene& scene) const;
    };

    const MorphRun& runFor(const StageScene& scene, const _RunKey& key) const;
    const MorphRun& keepRun(_RunKey key, MorphRun run) const;
    void failed(_RunKey key) const;

    // Least recently used first.
    mutable std::vector<std::pair<_RunKey, MorphRun>> m_runs;
    mutable std::vector<_RunKey> m_failed; // oldest first
    mutable int64_t m_prepared = 0;
    mutable int64_t m_adopted = 0;
    mutable int64_t m_fallbacks = 0;
};

} // namespace pellavo::engine
