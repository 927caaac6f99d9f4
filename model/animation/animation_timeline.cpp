/*
 * Answers questions about a slide's effects and derives new timelines when objects disappear or
 * paragraphs change. Both rewrites first search for something to change and start copying only
 * when they find it, which is how an unaffected timeline keeps its pointer. Equality and hash both
 * depend on the effects alone, so equal timelines hash alike whatever their extras hold.
 */
#include "model/animation/animation_timeline.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"

#include <algorithm>

namespace pellavo::model {

const Ref<AnimationTimeline>& AnimationTimeline::empty()
{
    // A function-local static is built on the first call, and the language makes that
    // initialisation thread-safe.
    static const Ref<AnimationTimeline> shared = makeRef<AnimationTimeline>();
    return shared;
}

QStringList AnimationTimeline::targetObjectIds() const
{
    QStringList ids;
    // The set only answers whether an id was seen; the list carries the order. Targets s2, s1, s2
    // give s2, s1.
    QSet<QString> seen;
    for (const auto& effect : effects) {
        const QString& id = effect.target.objectId;
        if (!seen.contains(id)) {
            seen.insert(id);
            ids.append(id);
        }
    }
    return ids;
}

Ref<AnimationTimeline> AnimationTimeline::withoutTargets(const Ref<AnimationTimeline>& timeline,
                                                         const QSet<QString>& objectIds)
{
    if (!timeline || objectIds.isEmpty())
        return timeline;
    const auto& effects = timeline->effects;
    auto targeted = [&](const Effect& e) { return objectIds.contains(e.target.objectId); };
    // Everything before the first hit is known to stay, so it is copied in bulk without a second
    // test. With targets a, b, c, b and the set {b}, the hit is at index 1 and the result is a, c.
    auto firstDropped = std::find_if(effects.begin(), effects.end(), targeted);
    if (firstDropped == effects.end())
        return timeline;
    AnimationTimeline result;
    result.effects.reserve(effects.size());
    result.effects.assign(effects.begin(), firstDropped);
    std::copy_if(firstDropped, effects.end(), std::back_inserter(result.effects),
                 [&](const Effect& e) { return !targeted(e); });
    return makeRef<AnimationTimeline>(std::move(result));
}

Ref<AnimationTimeline> AnimationTimeline::followParagraphs(const Ref<AnimationTimeline>& timeline,
                                                           const QString& objectId,
                                                           const std::vector<int>& oldKeys,
                                                           const QSet<int>& newKeys)
{
    if (!timeline)
        return timeline;
    // Stays empty until the first change; until then the loop only reads.
    std::vector<Effect> kept;
    bool changed = false;
    for (size_t i = 0; i < timeline->effects.size(); ++i) {
        const Effect& effect = timeline->effects[i];
        const EffectTarget& target = effect.target;
        // Before the first change there is nothing to store, because the untouched prefix is
        // copied in one go later. After it, each effect that stays must be appended here or it
        // would vanish from the result.
        auto keepAsIs = [&] {
            if (changed)
                kept.push_back(effect);
        };
        if (target.objectId != objectId || !target.firstParagraphKey) {
            keepAsIs();
            continue;
        }
        // The test above guarantees a first key, which the dereferences here rely on.
        const int first = *target.firstParagraphKey;
        const int last = *target.lastKeyOrFirst();
        // Only the ends matter, as the range is stored as two keys: losing a paragraph in the
        // middle leaves it valid.
        if (newKeys.contains(first) && newKeys.contains(last)) {
            keepAsIs();
            continue;
        }
        auto firstAt = std::find(oldKeys.begin(), oldKeys.end(), first);
        auto lastAt = std::find(oldKeys.begin(), oldKeys.end(), last);
        if (firstAt == oldKeys.end() || lastAt == oldKeys.end()) {
            // An earlier edit already lost this range's anchor; nothing to follow.
            keepAsIs();
            continue;
        }
        if (!changed) {
            // First change: everything before this effect was kept as it is.
            changed = true;
            kept.reserve(timeline->effects.size());
            kept.assign(timeline->effects.begin(), timeline->effects.begin() + ptrdiff_t(i));
        }
        // The range in document order, whichever way round its ends were stored.
        auto from = std::min(firstAt, lastAt);
        // Points at the last key of the range, not past it, hence the <= in the loop.
        auto to = std::max(firstAt, lastAt);
        std::optional<int> firstSurvivor;
        std::optional<int> lastSurvivor;
        // With old keys 1, 2, 3, 4, a range 2..4 and new keys {1, 3, 4}, the survivors are 3 and
        // 4, so the range becomes 3..4. With new keys {1, 3} both ends become 3.
        for (auto it = from; it <= to; ++it) {
            if (newKeys.contains(*it)) {
                if (!firstSurvivor)
                    firstSurvivor = *it;
                lastSurvivor = *it;
            }
        }
        // changed is already true here, so skipping the push is enough to drop the effect.
        if (!firstSurvivor)
            continue; // every paragraph it animated is gone
        EffectTarget moved = target;
        moved.firstParagraphKey = firstSurvivor;
        moved.lastParagraphKey = lastSurvivor;
        kept.push_back(effect.copyWith({.target = moved}));
    }
    if (!changed)
        return timeline;
    return makeRef<AnimationTimeline>(AnimationTimeline{std::move(kept), Extras()});
}

bool AnimationTimeline::operator==(const AnimationTimeline& other) const
{
    return this == &other || effects == other.effects;
}

size_t AnimationTimeline::hash() const
{
    // extras take part with their constant (empty) value, as equality ignores them
    return hashAll(effects, Extras::none());
}

QString AnimationTimeline::toString() const
{
    return QStringLiteral("AnimationTimeline(") + intText(int64_t(effects.size()))
        + QStringLiteral(" efeitos)");
}

} // namespace pellavo::model
