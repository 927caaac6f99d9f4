// The timeline compiler: one slide's AnimationTimeline turned into click steps,
// start times and prepared behaviours, ready to be sampled every frame.
//
// Time model: the slide opens in step 0, which plays the effects standing before
// the first onClick effect; every onClick effect opens the next step. All times of
// a compiled effect count from the start of its own step. afterPrevious starts at
// the step's chain end (the latest end of any earlier effect of the step), not at
// the end of the effect just before it.
//
// The one idea to keep in mind: compilation does every document lookup (targets,
// paragraph keys, boxes, colours, paths, formulas) once, so that frameAt never
// touches the document. A CompiledTimeline is immutable and describes one document
// revision; the stage's player caches it per revision and slide.
#pragma once

#include "model/animation/anim_formula.h"
#include "model/animation/animation_enums.h"
#include "model/animation/effect.h"
#include "model/animation/motion_path.h"
#include "model/base/ref.h"
#include "model/geometry/emu_frame.h"
#include "model/playback/animation_frame.h"
#include "model/style/color.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::model {

class AnimationCatalog;
class Fill;
class Presentation;
class SlideObject;

// What an effect animates: an object, or its paragraphs first..last (zero-based
// indices in text order, first <= last).
struct AnimTarget {
    QString objectId{};
    std::optional<int> first{};
    std::optional<int> last{};

    [[nodiscard]] bool isWholeObject() const { return !first.has_value(); }

    bool operator==(const AnimTarget&) const = default;
    [[nodiscard]] size_t hash() const;
    // "AnimTarget(s1)" or "AnimTarget(s1 ¶0..2)"
    [[nodiscard]] QString toString() const;
};

// Centre and size of an object as fractions of the slide. The default is the
// centre of the slide with no size.
struct AnimBox {
    double x = 0.5;
    double y = 0.5;
    double width = 0;
    double height = 0;

    bool operator==(const AnimBox&) const = default;
    [[nodiscard]] size_t hash() const;
    // "AnimBox(0.5, 0.5, 0.0, 0.0)"
    [[nodiscard]] QString toString() const;
};

// One side of a motion (start or end, horizontal or vertical): with a formula, the
// absolute position of the object's centre in slide fractions; without, an offset
// from the object's own position.
struct MoveSide {
    std::optional<AnimFormula> formula{};
    double value = 0;

    // (the formula, 0) when the text is present and parses; else (none, the number
    // or 0).
    [[nodiscard]] static MoveSide of(const std::optional<QString>& text, std::optional<double> number);
};

// A behaviour prepared for sampling: times fitted to the effect, path walker,
// parsed position formulas and colours settled. Internal to the compiler and the
// sampler.
struct CompiledBehavior {
    Behavior behavior;
    double start = 0;    // ms from the start of the iteration
    double duration = 0; // ms
    std::optional<PathWalker> walker{};
    std::optional<FixedColor> fromColor{};
    std::optional<FixedColor> toColor{};
    MoveSide fromX{};
    MoveSide fromY{};
    MoveSide toX{};
    MoveSide toY{};
};

struct CompiledEffect {
    Effect effect;
    AnimTarget target;
    int step = 0;
    int64_t startMs = 0;  // from the start of the step
    int durationMs = 1;   // one iteration, at least 1
    int activeMs = 1;     // all iterations; EffectTiming::kUnboundedMs for no end
    std::vector<CompiledBehavior> behaviors{}; // by start time, stable

    [[nodiscard]] bool isUnbounded() const { return activeMs >= EffectTiming::kUnboundedMs; }
    // The time within one iteration at local time t: repetition, reversal and the
    // effect's easing applied.
    [[nodiscard]] double iterationTime(double t) const;
    // "CompiledEffect(e1, passo 1, 0+500 ms)"
    [[nodiscard]] QString toString() const;
};

// Constant acceleration over the first a and deceleration over the last d of the
// run (both clamped to 0..1 and scaled down together when their sum exceeds 1).
[[nodiscard]] double animationEase(double u, double accelerate, double decelerate);

// What the compiler needs to know of objects beyond the document's own fields:
// where an object stands and the colours it shows. The resolver supplies the
// settled values (inherited frames, theme colours: ResolvedObjectLookup);
// ownProps() reads the objects' own fields only.
class AnimObjectLookup {
public:
    virtual ~AnimObjectLookup() = default;
    // The object's frame in its parent's coordinates; none when it has none.
    [[nodiscard]] virtual std::optional<EmuFrame> frameOf(const Presentation& presentation,
                                                          const SlideObject& object) const = 0;
    // The object's fill (ColorTarget::fill) or line fill (stroke); null for none
    // and for text.
    [[nodiscard]] virtual Ref<Fill> fillOf(const Presentation& presentation, const SlideObject& object,
                                           ColorTarget target) const = 0;

    // Reads the object's own frame and its own appearance's fill and line fill.
    [[nodiscard]] static const AnimObjectLookup& ownProps();
};

class CompiledTimeline {
public:
    // The empty compiled timeline of a slide: no effects, no clicks, stepEnds [0].
    explicit CompiledTimeline(QString slideId = {});

    // The compiled timeline of a slide. Never fails: a missing slide or one without
    // effects gives the empty compiled timeline; effects whose object is missing, or
    // whose paragraph keys all miss, are left out; boxes and colours that cannot be
    // found fall back to the default box and to none. lookup null: a
    // ResolvedObjectLookup of presentation (settled frames and colours).
    [[nodiscard]] static CompiledTimeline compile(const Presentation& presentation, const QString& slideId,
                                                  const AnimationCatalog& catalog,
                                                  const AnimObjectLookup* lookup = nullptr);

    // The animated state at a click step (0..clicks) after elapsedMs in that step.
    // Pure: the same arguments always give the same frame.
    [[nodiscard]] AnimationFrame frameAt(int step, int64_t elapsedMs) const;

    [[nodiscard]] const QString& slideId() const { return m_slideId; }
    [[nodiscard]] const std::vector<CompiledEffect>& effects() const { return m_effects; }
    [[nodiscard]] int clicks() const { return m_clicks; }
    // clicks + 1 entries: the latest end of an effect of each step, from its start.
    [[nodiscard]] const std::vector<int64_t>& stepEnds() const { return m_stepEnds; }
    // One flag per step; a step beyond the list is not indefinite.
    [[nodiscard]] const std::vector<bool>& indefinite() const { return m_indefinite; }
    [[nodiscard]] bool isIndefinite(int step) const;
    [[nodiscard]] const std::map<QString, AnimBox>& boxes() const { return m_boxes; }
    // The box of an object; the default box when it has none.
    [[nodiscard]] AnimBox boxOf(const QString& objectId) const;
    // Objects hidden until their first effect, in the order first met.
    [[nodiscard]] const QStringList& hiddenObjects() const { return m_hiddenObjects; }
    // Per object with a paragraph target (in the order first met), the paragraph
    // indices hidden until their first effect, in the order first met.
    [[nodiscard]] const std::vector<std::pair<QString, std::vector<int>>>& hiddenParagraphs() const
    {
        return m_hiddenParagraphs;
    }

    // "CompiledTimeline(s1, 3 efeitos, 2 cliques)"
    [[nodiscard]] QString toString() const;

private:
    friend class TimelineCompiler;

    QString m_slideId;
    std::vector<CompiledEffect> m_effects;
    int m_clicks = 0;
    std::vector<int64_t> m_stepEnds{0};
    std::vector<bool> m_indefinite;
    std::map<QString, AnimBox> m_boxes;
    QStringList m_hiddenObjects;
    std::vector<std::pair<QString, std::vector<int>>> m_hiddenParagraphs;
};

} // namespace pellavo::model
