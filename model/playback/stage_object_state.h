// Stage object states: a sampled AnimationFrame turned into what the stage draws.
//
// The stage draws a slide as one layer per top-level object (direct child of the
// slide). Each animated layer gets a StageObjectState with offsets in points; an
// object whose paragraphs are animated is drawn as parts: the object with its
// paragraph bands cut out, then one part per band with that paragraph's state. An
// animated object inside a group moves its whole top-level group. Colours of the
// frame are not carried over.
//
// SlideAnimationPlayer keeps, for the newest document revision it was asked about,
// the compiled timeline of each slide and the paragraph bands of each object, so a
// call per displayed frame costs one sampling and a walk over the frame. It belongs
// to one thread (the interface thread); it is not shared.
#pragma once

#include "model/document/presentation.h"
#include "model/geometry/vec2.h"
#include "model/playback/animation_compiler.h"
#include "model/playback/animation_frame.h"
#include "model/playback/stage_animation_source.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::model {

class AnimationCatalog;

// A rectangle in fractions of an object's box.
struct StageRect {
    double left = 0;
    double top = 0;
    double right = 1;
    double bottom = 1;

    bool operator==(const StageRect&) const = default;
    // "StageRect(0.0, 0.0, 1.0, 1.0)"
    [[nodiscard]] QString toString() const;
};

// The part of the object's box that is drawn; ellipse: the inscribed ellipse.
struct StageClip {
    StageRect rect{};
    bool ellipse = false;

    bool operator==(const StageClip&) const = default;
};

struct StagePart;

// The neutral state (visible, opaque, in place, unscaled, unturned, unclipped, no
// parts) draws the layer as it is.
struct StageObjectState {
    bool visible = true;
    double opacity = 1;
    double dx = 0; // points
    double dy = 0; // points
    double scaleX = 1;
    double scaleY = 1;
    double rotation = 0; // degrees
    std::optional<StageClip> clip{};
    // When present the layer is drawn as these parts and the fields above stay
    // neutral.
    std::optional<std::vector<StagePart>> parts; // no initialiser: StagePart is incomplete here

    // The state of one AnimatedProps on a slide of the given size in points: opacity
    // clamped to 0..1, offsets scaled to points, a clip of no width or height
    // replaced by the zero rectangle, no parts.
    [[nodiscard]] static StageObjectState fromProps(const AnimatedProps& props, double slideWidthPt,
                                                    double slideHeightPt);

    [[nodiscard]] bool operator==(const StageObjectState& other) const;
    [[nodiscard]] QString toString() const;
};

// One part of a layer: the rectangle it draws, its own state, rectangles cut out of
// it, and the point it scales and turns about (none: the object's centre).
struct StagePart {
    StageRect rect{};
    StageObjectState state{};
    std::vector<StageRect> holes{};
    std::optional<Vec2> pivot{};

    [[nodiscard]] bool operator==(const StagePart& other) const;
};

// The vertical extent of one paragraph as fractions of the object's height.
struct ParagraphBand {
    double top = 0;
    double bottom = 0;

    bool operator==(const ParagraphBand&) const = default;
};

// Where each paragraph of an object's text lies. The text layout supplies the
// real bands; evenBands() is a deterministic stand-in.
class ParagraphBandSource {
public:
    virtual ~ParagraphBandSource() = default;
    // One band per paragraph of the object's text, in text order; empty for an
    // object without text.
    [[nodiscard]] virtual std::vector<ParagraphBand> bandsOf(const Presentation& presentation,
                                                             const QString& objectId) const = 0;

    // Splits the object's height evenly among its paragraphs.
    [[nodiscard]] static std::shared_ptr<const ParagraphBandSource> evenBands();
};

class SlideAnimationPlayer final : public StageLoopingSource {
public:
    // catalog must outlive the player; bands null: evenBands(); lookup null: the
    // objects' own properties.
    explicit SlideAnimationPlayer(const AnimationCatalog& catalog,
                                  std::shared_ptr<const ParagraphBandSource> bands = nullptr,
                                  const AnimObjectLookup* lookup = nullptr);

    // The compiled timeline of a slide, compiled once per revision and slide.
    [[nodiscard]] std::shared_ptr<const CompiledTimeline> timelineOf(const Presentation& presentation,
                                                                     const QString& slideId);
    // The paragraph bands of an object, computed once per revision and object.
    [[nodiscard]] std::vector<ParagraphBand> paragraphBands(const Presentation& presentation,
                                                         const QString& slideId, const QString& objectId);

    // The state of every animated top-level object at a click step and the time
    // elapsed in it (whole milliseconds, truncated). Objects without an entry are
    // drawn at rest; a missing slide or one without effects gives none.
    [[nodiscard]] std::map<QString, StageObjectState> statesAt(const Presentation& presentation,
                                                               const QString& slideId, int step,
                                                               std::chrono::microseconds elapsed) override;

    // The slide's click steps (0 for a slide without effects).
    [[nodiscard]] int stepCount(const Presentation& presentation, const QString& slideId);
    // The step's compiled duration (its latest effect end); zero out of range.
    [[nodiscard]] std::chrono::microseconds stepDuration(const Presentation& presentation, const QString& slideId,
                                                         int step) override;
    // Whether the step holds an effect that runs without end (or repeats to the
    // slide's end from an earlier step); false out of range.
    [[nodiscard]] bool loopsAt(const Presentation& presentation, const QString& slideId, int step) override;
    // The target ids of the slide's compiled effects.
    [[nodiscard]] QSet<QString> animatedIds(const Presentation& presentation, const QString& slideId) override;

    // The state of an object with animated paragraphs: its own part with the bands
    // cut out, then one part per band. Without bands: the object's own state.
    [[nodiscard]] StageObjectState paragraphParts(const Presentation& presentation, const QString& slideId,
                                                  const QString& objectId,
                                                  const AnimationFrame::ParagraphProps& paragraphs,
                                                  const AnimatedProps* objectProps, double slideWidthPt,
                                                  double slideHeightPt);

    // How many compilations and band computations the caches have done (for tests
    // and the developer meters).
    [[nodiscard]] int compilations() const { return m_compilations; }
    [[nodiscard]] int bandComputations() const { return m_bandComputations; }

private:
    // Drops the caches when a different revision arrives. Holding the revision keeps
    // the cached values honest: no other revision can reuse its identity.
    void useRevision(const Presentation& presentation);

    const AnimationCatalog& m_catalog;
    std::shared_ptr<const ParagraphBandSource> m_bands;
    const AnimObjectLookup* m_lookup;
    std::optional<Presentation> m_revision;
    QHash<QString, std::shared_ptr<const CompiledTimeline>> m_timelines;
    QHash<QString, std::vector<ParagraphBand>> m_paragraphBands;
    int m_compilations = 0;
    int m_bandComputations = 0;
};

} // namespace pellavo::model
