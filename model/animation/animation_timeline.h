// The animation timeline of a slide: its effects in playing order.
//
// The one idea to keep in mind: a timeline is shared as Ref<AnimationTimeline> by
// the slide revisions that hold it, and the rewrites below hand back the very same
// pointer when they change nothing. Callers compare pointers to decide whether the
// slide needs replacing, so never rebuild a timeline "just in case".
//
// Everything here is immutable and needs no locking; nothing here throws.
#pragma once

#include "model/animation/effect.h"
#include "model/base/ref.h"
#include "model/entity/extras.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace pellavo::model {

struct AnimationTimeline {
    std::vector<Effect> effects{};
    // Empty, but for the marker a file reader may leave on the empty timeline
    // of a slide whose file timing it did not read; not compared.
    Extras extras{};

    // The shared timeline without effects (one object for the whole process).
    [[nodiscard]] static const Ref<AnimationTimeline>& empty();

    // The target object ids of all effects, each once, in order of first appearance.
    // A slide reports each as an object reference.
    [[nodiscard]] QStringList targetObjectIds() const;

    // The timeline without the effects whose target object is in objectIds, order
    // kept, extras empty. Returns timeline itself (the same pointer) when no effect
    // targets any of the ids, and a null timeline as it is. One pass; allocates only
    // when something is dropped.
    [[nodiscard]] static Ref<AnimationTimeline> withoutTargets(const Ref<AnimationTimeline>& timeline,
                                                               const QSet<QString>& objectIds);

    // Keeps the paragraph ranges of objectId's effects on the paragraphs that survive
    // a text edit. oldKeys are the object's paragraph keys before the edit in document
    // order; newKeys the keys after it. A range whose ends both survive, or one that
    // oldKeys does not know, is left alone; otherwise it shrinks to the surviving
    // keys between its old ends (same effect id, extras empty), or the effect is
    // dropped when none survives. Returns timeline itself when nothing changed.
    [[nodiscard]] static Ref<AnimationTimeline> followParagraphs(
        const Ref<AnimationTimeline>& timeline, const QString& objectId,
        const std::vector<int>& oldKeys, const QSet<int>& newKeys);

    // The same object, or the effects equal element by element.
    [[nodiscard]] bool operator==(const AnimationTimeline& other) const;
    // The effects in order, then extras with their constant empty value.
    [[nodiscard]] size_t hash() const;
    // "AnimationTimeline(3 efeitos)"
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
