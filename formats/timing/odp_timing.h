// Reading the animation timing of ODP pages into slide timelines.
//
// Only the main sequence of a page's timing root becomes effects; its click
// and step groups are not read, an effect's place follows from the order of
// the effects and their triggers. Everything the model cannot hold (other
// sequences, effects on elements that made no object, SMIL elements the
// behaviour mapping does not know) sets one flag, and the ODP reader then
// lists the slide's animation as preserved.
#pragma once

#include "model/animation/animation_timeline.h"
#include "model/animation/behavior.h"
#include "model/animation/effect_target.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::model {
class AnimationCatalog;
}

namespace pellavo::formats {

class OdpAnchors;
class XElement;
class PendingAxes;

// Element ids of ODP timing (xml:id, draw:id, text:id) to model objects and
// paragraph keys: objects first, then paragraphs; the first owner of an id
// keeps it.
class OdpTargetIndex {
public:
    explicit OdpTargetIndex(const OdpAnchors& anchors);

    [[nodiscard]] std::optional<model::EffectTarget> targetOf(const std::optional<QString>& id) const;

private:
    QHash<QString, std::pair<QString, std::optional<int>>> m_ids;
};

struct OdpTiming {
    // The anim child of the page whose presentation:node-type is "timing-root".
    [[nodiscard]] static const XElement* timingRoot(const XElement& page);
    // The anim child of the timing root whose node-type is "main-sequence".
    [[nodiscard]] static const XElement* mainSequence(const XElement& page);
    // The effect nodes below a sequence in document order: an effect node is
    // not looked into, other anim elements are (media calls too).
    [[nodiscard]] static std::vector<const XElement*> effectNodes(const XElement& sequence);
    struct NodesByTarget {
        std::vector<std::pair<const XElement*, model::EffectTarget>> resolved;
        std::vector<const XElement*> unresolved;
    };
    [[nodiscard]] static NodesByTarget effectNodesByTarget(const OdpTargetIndex& index, const XElement& sequence);
    // smil:targetElement of the node, else of its first descendant with one.
    [[nodiscard]] static std::optional<QString> targetIdOf(const XElement& effectNode);

    [[nodiscard]] static bool isEffectNode(const XElement& element);
    [[nodiscard]] static bool isMediaCall(const XElement& element);
    [[nodiscard]] static bool isMediaOnlySequence(const XElement& element);
    // An anim element without node-type whose smil:begin ends in ".begin".
    [[nodiscard]] static bool isSyncNode(const XElement& element);
    // An empty anim:audio that names no file and no target.
    [[nodiscard]] static bool isBareAudio(const XElement& element);
    // The timing root holds an interactive sequence that is not media-only.
    [[nodiscard]] static bool hasForeignInteractive(const XElement& page);
};

struct OdpTimingRead {
    model::AnimationTimeline timeline;
    bool unsupported = false;
};

// The behaviours of one ODP effect node.
class OdpBehaviorReader {
public:
    std::vector<model::Behavior> behaviors;
    bool unsupported = false;

    // Reads the children of element as one level starting at startMs.
    void read(const XElement& element, int startMs, int depth = 0);

    [[nodiscard]] static std::optional<model::Behavior> colorBehavior(const XElement& element, int startMs,
                                                                      int durationMs);
    [[nodiscard]] static std::optional<model::Behavior> transformBehavior(const XElement& element, int startMs,
                                                                          int durationMs);
    // (filter, direction) of a SMIL transition filter; unknown ones are kept
    // as "odp:" + type + "/" + subtype (+ "/reverse").
    [[nodiscard]] static std::pair<QString, std::optional<QString>>
    revealFilter(const QString& type, const std::optional<QString>& subtype, bool reverse);

private:
    // Cuts the behaviours to the most a node keeps, marking the cut; true when it cut.
    bool cappedAtMost();
    // The pending moves and scales as behaviours, each pair of axes as one.
    void flush(PendingAxes& pending);
    // One SMIL element other than a par or iterate.
    void readAnimation(const XElement& child, int startMs, bool autoReverse, PendingAxes& pending);
    void readSet(const XElement& child, int startMs, int duration);
    void readAnimate(const XElement& child, int startMs, int duration, bool autoReverse, PendingAxes& pending);
    void readTransitionFilter(const XElement& child, int startMs, int duration);
};

class OdpTimingReader {
public:
    static constexpr int kMaxEffects = 2000;

    OdpTimingReader(const OdpAnchors& anchors, std::function<QString()> newEffectId,
                    const model::AnimationCatalog& catalog);

    [[nodiscard]] OdpTimingRead read(const XElement& page) const;
    [[nodiscard]] std::pair<model::Effect, bool> readEffect(const XElement& effectNode,
                                                            const model::EffectTarget& target) const;

private:
    const OdpAnchors& m_anchors;
    std::function<QString()> m_newEffectId;
    const model::AnimationCatalog& m_catalog;
};

} // namespace pellavo::formats
