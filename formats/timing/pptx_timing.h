// What the PPTX timing reader and writer share: the lookups over a slide's
// p:timing tree (main sequence, effect nodes, media nodes and media-only
// interactive sequences), the mapping of shape ids and paragraph positions
// to model objects and paragraph keys and back, and the click layout of a
// slide's effects (also used by the ODP writer and the animations panel).
#pragma once

#include "model/animation/effect.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::model {
class AnimationCatalog;
class Presentation;
class Slide;
} // namespace pellavo::model

namespace pellavo::formats {

class PptxAnchors;
class PptxNames;
class PptxTargetIndex;
class XElement;
template <class T>
class XPtr;
using XElementPtr = XPtr<XElement>;
struct PptxTimingRead;

// Writing side: model objects and paragraph keys to one slide part.
struct PptxModelTargets {
    const model::Presentation* presentation = nullptr;
    // The spid text of the object's shape in the part, or none.
    std::function<std::optional<QString>(const QString& objectId)> spidOf;

    // The position (from 0) of the paragraph with that key in the object's
    // text body; none when the id names no slide object with a body or no
    // paragraph has the key.
    [[nodiscard]] std::optional<int> paragraphIndex(const QString& objectId, int key) const;
};

// The place of one effect in a slide's click layout.
struct EffectSlot {
    model::Effect effect;
    // 0: starts with the slide; 1: on the first click, ...
    int group = 0;
    // Effects of one group with equal steps start together.
    int step = 0;
    // Start of the step from the start of its group.
    int startMs = 0;
};

// One slot per effect, in timeline order.
[[nodiscard]] std::vector<EffectSlot> effectSlots(const std::vector<model::Effect>& effects,
                                                  const model::AnimationCatalog& catalog);

struct PptxTiming {
    // The first p:cTn below p:timing whose nodeType is "mainSeq".
    [[nodiscard]] static const XElement* mainSequence(const XElement& slideRoot);
    // The p:childTnLst of the timing root (p:tnLst/p:par/p:cTn of nodeType
    // "tmRoot"), or none.
    [[nodiscard]] static const XElement* rootChildren(const XElement& timing);
    // A p:par whose p:cTn has an effect nodeType or a presetClass, and that
    // is no media call.
    [[nodiscard]] static bool isEffectNode(const XElement& element);
    // The effect nodes below node in document order; nodes nested in an
    // effect node are not collected, media calls are looked into.
    [[nodiscard]] static std::vector<const XElement*> effectNodes(const XElement& node);
    // The effect nodes of a main sequence with their targets, and those
    // whose target does not resolve; both in document order.
    struct NodesByTarget {
        std::vector<std::pair<const XElement*, model::EffectTarget>> resolved;
        std::vector<const XElement*> unresolved;
    };
    [[nodiscard]] static NodesByTarget effectNodesByTarget(const PptxTargetIndex& index,
                                                           const XElement& mainSequence);
    // Elements of the click groups of a main sequence (its p:cTn) that are
    // neither the group and step nodes with their conditions nor effect
    // nodes or media calls: nothing reads them, and a rewrite of the groups
    // would drop them.
    [[nodiscard]] static std::vector<const XElement*> strayClickNodes(const XElement& mainSequence);
    // A p:video or p:audio whose p:cMediaNode/p:tgtEl/p:spTgt names a shape.
    [[nodiscard]] static bool isMediaNode(const XElement& element);
    // An interactive sequence (p:seq, or its p:cTn) whose only effects are
    // media calls, holding at least one.
    [[nodiscard]] static bool isMediaSequence(const XElement& element);
    // Some interactive sequence of the slide's p:timing is not media-only.
    [[nodiscard]] static bool hasForeignInteractive(const XElement& slideRoot);
    // A media node or media call, or an element inside one or inside a
    // media-only sequence.
    [[nodiscard]] static bool isMediaRelated(const XElement& element);
    // p:set, p:anim, p:animEffect, p:animMotion, p:animScale, p:animRot,
    // p:animClr, p:cmd, p:audio or p:video.
    [[nodiscard]] static bool isBehaviorElement(const XElement& element);
    // The p:animEffect filter of a reveal ("wipe(left)", "barn(inVertical)",
    // or a kept "pptx:" filter), or none when PPTX has no filter for it.
    [[nodiscard]] static std::optional<QString> revealFilter(const std::optional<QString>& reveal,
                                                             const std::optional<QString>& direction);
};

// Where the PPTX reader and generator call in, once per slide.
struct PptxTimingHooks {
    // Reading: the paragraphs of objects come from the anchors, objectOf
    // gives the object of a spid in the part; newEffectId draws a fresh id.
    [[nodiscard]] static PptxTimingRead read(const XElement& slideRoot, const PptxAnchors& anchors,
                                             const std::function<QString()>& newEffectId,
                                             const std::function<std::optional<QString>(QStringView spid)>& objectOf);
    // Generation: the slide's p:timing, or null when it has no effect that
    // could be written; lost hears of each effect left out. shapeId is the
    // part writer's number of an object's shape.
    [[nodiscard]] static XElementPtr write(const model::Slide& slide, PptxNames& names,
                                           const model::Presentation& presentation,
                                           const std::function<int(const QString& objectId)>& shapeId,
                                           const std::function<void(const model::Effect&)>& lost);
};

} // namespace pellavo::formats
