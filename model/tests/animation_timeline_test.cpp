/*
 * Exercises the functions that derive facts or a new timeline from an effect list: collecting
 * targets, dropping effects by object, and fitting paragraph ranges to the keys left after a text
 * edit. They hand back the very same timeline when nothing has to change, and otherwise a new one
 * without extras. For that reason the tests compare pointers as well as contents. The input
 * timeline stays as it was, since it may be shared.
 */
#include "model/animation/animation_timeline.h"

#include <gtest/gtest.h>

namespace animation_timeline_test {

using namespace pellavo::model;

namespace {

// A first key without a last key stands for a single paragraph, and no keys at all for the whole
// object.
Effect effectOn(const QString& id, const QString& objectId, std::optional<int> first = std::nullopt,
                std::optional<int> last = std::nullopt)
{
    Effect e;
    e.id = id;
    e.target = {.objectId = objectId, .firstParagraphKey = first, .lastParagraphKey = last};
    e.preset = "fade";
    e.durationMs = 500;
    return e;
}

Ref<AnimationTimeline> timelineOf(std::vector<Effect> effects, Extras extras = {})
{
    return makeRef<AnimationTimeline>(AnimationTimeline{std::move(effects), std::move(extras)});
}

// A non-empty value, so that a test can tell kept extras from cleared ones.
Extras someExtras()
{
    return Extras(SourceFormat::pptx, {ExtraItem{"timing", "bldLst", "<p:bldLst/>"}});
}

std::vector<QString> idsOf(const AnimationTimeline& t)
{
    std::vector<QString> ids;
    for (const auto& e : t.effects)
        ids.push_back(e.id);
    return ids;
}

} // namespace

TEST(AnimationTimeline, TargetObjectIdsAreUniqueInFirstAppearanceOrder)
{
    const auto t = timelineOf({effectOn("e1", "a"), effectOn("e2", "b", 1), effectOn("e3", "a", 2),
                               effectOn("e4", "c"), effectOn("e5", "b")});
    // Object a appears once as a whole and once through paragraph 2, yet is listed once: the
    // paragraph keys play no part.
    EXPECT_EQ(t->targetObjectIds(), (QStringList{"a", "b", "c"}));
    EXPECT_TRUE(AnimationTimeline::empty()->targetObjectIds().isEmpty());
}

TEST(AnimationTimeline, WithoutTargetsReturnsSameTimelineWhenNothingIsTargeted)
{
    const auto t = timelineOf({effectOn("e1", "a"), effectOn("e2", "b")}, someExtras());
    // Pointer identity also means the extras are still there; a rebuilt timeline would have lost
    // them.
    EXPECT_EQ(AnimationTimeline::withoutTargets(t, {"x", "y"}).get(), t.get());
    EXPECT_EQ(AnimationTimeline::withoutTargets(t, {}).get(), t.get());
    const auto& empty = AnimationTimeline::empty();
    EXPECT_EQ(AnimationTimeline::withoutTargets(empty, {"a"}).get(), empty.get());
    // Null is passed through, so a caller need not test for a missing timeline first.
    EXPECT_EQ(AnimationTimeline::withoutTargets(nullptr, {"a"}), nullptr);
}

TEST(AnimationTimeline, WithoutTargetsDropsTargetedEffectsKeepsOrderAndClearsExtras)
{
    const auto t = timelineOf({effectOn("e1", "a"), effectOn("e2", "b"), effectOn("e3", "c", 4),
                               effectOn("e4", "a", 1), effectOn("e5", "d")},
                              someExtras());
    const auto result = AnimationTimeline::withoutTargets(t, {"a", "d", "unused"});
    ASSERT_NE(result.get(), t.get());
    EXPECT_EQ(idsOf(*result), (std::vector<QString>{"e2", "e3"}));
    // Surviving effects are carried over whole, here with paragraph key 4 of e3.
    EXPECT_EQ(result->effects[1], t->effects[2]);
    EXPECT_TRUE(result->extras.isEmpty());
    // The source keeps its five effects and its extras; only the result differs.
    EXPECT_EQ(t->effects.size(), 5u);
    EXPECT_FALSE(t->extras.isEmpty());

    // Removing the last effect still yields a timeline with an empty list, not null.
    const auto none = AnimationTimeline::withoutTargets(t, {"a", "b", "c", "d"});
    EXPECT_TRUE(none->effects.empty());
}

TEST(AnimationTimeline, FollowParagraphsShrinksOrDropsRangesWhoseParagraphsWentAway)
{
    // The order of this list is the paragraph order of the old text, and it decides which keys lie
    // between the two ends of a range.
    const std::vector<int> oldKeys = {1, 2, 3, 4, 5};
    struct Row {
        const char* what;
        std::optional<int> first, last;
        QSet<int> newKeys;
        bool dropped;
        std::optional<int> newFirst, newLast;
    };
    // The new range runs from the first to the last surviving paragraph of the old one. For 2..4
    // with 1, 4 and 5 left, the survivor is 4, giving 4..4. Ends stored as 4..2 are read as 2..4;
    // when 2 is lost the result is 3..4, now in forward order. A range without survivors drops its
    // effect.
    const Row rows[] = {
        {"first two of 2..4 deleted", 2, 4, {1, 4, 5}, false, 4, 4},
        {"whole range deleted", 2, 4, {1, 5}, true, {}, {}},
        {"middle survives", 2, 4, {1, 3, 5}, false, 3, 3},
        {"last deleted", 2, 4, {1, 2, 3, 5}, false, 2, 3},
        {"ends stored in reverse", 4, 2, {1, 3, 4, 5}, false, 3, 4},
        {"single paragraph deleted", 3, {}, {1, 2, 4, 5}, true, {}, {}},
        {"explicit single paragraph deleted", 3, 3, {1, 2, 4, 5}, true, {}, {}},
        {"both ends lost, middle kept", 1, 5, {4, 3, 2}, false, 2, 4},
        {"survivors skip the lost first", 1, 5, {5, 4, 2}, false, 2, 5},
    };
    for (const auto& r : rows) {
        Effect moved = effectOn("e2", "s1", r.first, r.last);
        moved.delayMs = 300;
        moved.extras = someExtras();
        // The effect under test sits between a whole-object effect and one on s2 with keys 2..4,
        // so a rewrite that ignores the object or the missing keys would show.
        const auto t = timelineOf({effectOn("e1", "s1"), moved, effectOn("e3", "s2", 2, 4)},
                                  someExtras());
        const auto result = AnimationTimeline::followParagraphs(t, "s1", oldKeys, r.newKeys);
        ASSERT_NE(result.get(), t.get()) << r.what;
        EXPECT_TRUE(result->extras.isEmpty()) << r.what;
        if (r.dropped) {
            EXPECT_EQ(idsOf(*result), (std::vector<QString>{"e1", "e3"})) << r.what;
            // With e2 gone, index 1 holds e3, so the range checks below must be skipped.
            continue;
        }
        // Stops the test if the count is wrong, because the lines below index the list directly.
        ASSERT_EQ(idsOf(*result), (std::vector<QString>{"e1", "e2", "e3"})) << r.what;
        // Object-level effects of the same object and effects of other objects stay as they were.
        EXPECT_EQ(result->effects[0], t->effects[0]) << r.what;
        EXPECT_EQ(result->effects[2], t->effects[2]) << r.what;
        const Effect& e = result->effects[1];
        EXPECT_EQ(e.target.objectId, "s1");
        EXPECT_EQ(e.target.firstParagraphKey, r.newFirst) << r.what;
        EXPECT_EQ(e.target.lastParagraphKey, r.newLast) << r.what;
        EXPECT_EQ(e.delayMs, 300) << r.what;
        EXPECT_EQ(e.preset, "fade") << r.what;
        // The rewritten effect loses its own extras too, while delay and preset are kept.
        EXPECT_TRUE(e.extras.isEmpty()) << r.what;
    }
}

TEST(AnimationTimeline, FollowParagraphsReturnsSameTimelineWhenNoRangeNeedsChanging)
{
    const std::vector<int> oldKeys = {1, 2, 3, 4, 5};
    const auto t = timelineOf({
        effectOn("e1", "s1"),           // whole object
        effectOn("e2", "s1", 2, 4),     // both ends survive
        effectOn("e3", "s1", 9, 4),     // first key unknown to the old text
        effectOn("e4", "s1", 2, 8),     // last key unknown to the old text
        effectOn("e5", "s2", 3),        // another object
    });
    // Key 3 is gone, but e2 keeps both its ends, 2 and 4, so its range stands. Ranges with an end
    // the old text never had, 9 or 8, cannot be placed in it and are left alone.
    const QSet<int> newKeys = {1, 2, 4, 5};
    EXPECT_EQ(AnimationTimeline::followParagraphs(t, "s1", oldKeys, newKeys).get(), t.get());
    // No effect targets s3, so even losing all paragraphs changes nothing.
    EXPECT_EQ(AnimationTimeline::followParagraphs(t, "s3", oldKeys, {}).get(), t.get());
    EXPECT_EQ(AnimationTimeline::followParagraphs(nullptr, "s1", oldKeys, newKeys), nullptr);
}

TEST(AnimationTimeline, FollowParagraphsRewritesEveryAffectedEffectInOnePass)
{
    const auto t = timelineOf({
        effectOn("e1", "s1", 1),
        effectOn("e2", "s1", 2, 3),
        effectOn("e3", "s1", 4),
        effectOn("e4", "s1", 3, 5),
    });
    // Keys 3 and 4 go. e1 is untouched, 2..3 shrinks to 2, e3 loses its only paragraph, and 3..5
    // becomes 5. A range reduced to one paragraph still stores both keys.
    const auto result = AnimationTimeline::followParagraphs(t, "s1", {1, 2, 3, 4, 5}, {1, 2, 5});
    ASSERT_EQ(idsOf(*result), (std::vector<QString>{"e1", "e2", "e4"}));
    EXPECT_EQ(result->effects[0], t->effects[0]);
    EXPECT_EQ(result->effects[1].target, (EffectTarget{.objectId = "s1", .firstParagraphKey = 2,
                                                       .lastParagraphKey = 2}));
    EXPECT_EQ(result->effects[2].target, (EffectTarget{.objectId = "s1", .firstParagraphKey = 5,
                                                       .lastParagraphKey = 5}));
}

TEST(AnimationTimeline, EqualityIgnoresExtrasAndHashesAlike)
{
    const auto a = timelineOf({effectOn("e1", "a"), effectOn("e2", "b")});
    const auto b = timelineOf({effectOn("e1", "a"), effectOn("e2", "b")}, someExtras());
    EXPECT_EQ(*a, *b);
    // Since extras do not count for equality, they must stay out of the hash as well; equal values
    // with different hashes would break hashed lookups.
    EXPECT_EQ(a->hash(), b->hash());
    // The same effects in another order make a different timeline.
    EXPECT_NE(*a, *timelineOf({effectOn("e2", "b"), effectOn("e1", "a")}));
    EXPECT_NE(*a, *timelineOf({effectOn("e1", "a")}));
    EXPECT_EQ(*AnimationTimeline::empty(), AnimationTimeline{});
}

TEST(AnimationTimeline, EmptyIsOneSharedValue)
{
    // Every call gives the same object, so an empty timeline can be recognised by its pointer.
    EXPECT_EQ(AnimationTimeline::empty().get(), AnimationTimeline::empty().get());
    EXPECT_TRUE(AnimationTimeline::empty()->effects.empty());
    EXPECT_TRUE(AnimationTimeline::empty()->extras.isEmpty());
}

TEST(AnimationTimeline, TextForm)
{
    EXPECT_EQ(AnimationTimeline::empty()->toString(), QStringLiteral("AnimationTimeline(0 efeitos)"));
    EXPECT_EQ(timelineOf({effectOn("e1", "a"), effectOn("e2", "b"), effectOn("e3", "c")})->toString(),
              QStringLiteral("AnimationTimeline(3 efeitos)"));
}

} // namespace animation_timeline_test
