/*
 * Checks how transitions are brought into a valid form and how copies with changed fields are
 * made. TransitionCatalog::normalized corrects a direction its kind does not have and limits the
 * times; it takes either a value or a shared reference. With a reference, an already normal object
 * comes back itself, and isNormal tells beforehand whether that is the case. The copyWith test
 * needs no catalog and works on DeckTransition alone.
 */
#include "model/transition/transition_catalog.h"
#include "model/transition/transition_kind.h"

#include <gtest/gtest.h>

namespace transition_catalog_test {

using namespace pellavo::model;

namespace {

// The default duration is inside the limits and no advance time is set, so a test that passes only
// type and direction sees the direction rules by themselves.
DeckTransition transition(const QString& type, std::optional<QString> direction, int durationMs = 750,
                          std::optional<int> advanceAfterMs = std::nullopt)
{
    return DeckTransition{type, std::move(direction), durationMs, true, advanceAfterMs, Extras()};
}

} // namespace

TEST(TransitionCatalog, DirectionsOutsideTheKindFallBackToItsDefault)
{
    // For each type, the direction given and the one expected after normalizing; nullopt means no
    // direction at all, which is a valid result for some kinds.
    struct Row {
        const char* type;
        std::optional<QString> in;
        std::optional<QString> out;
    };
    const Row rows[] = {
        {"push", u"leftUp"_qs, u"left"_qs},          // push has only the four sides
        {"push", std::nullopt, u"left"_qs},          // a push always has a direction
        {"push", u"down"_qs, u"down"_qs},
        {"reveal", u"leftUp"_qs, u"leftUp"_qs},
        {"split", u"left"_qs, u"horizontalOut"_qs},
        {"fade", u"black"_qs, u"black"_qs},
        {"fade", std::nullopt, std::nullopt},
        {"fade", u"left"_qs, std::nullopt},          // becomes a plain fade
        {"none", u"left"_qs, std::nullopt},
        {"morph", u"up"_qs, std::nullopt},
        {"vortex", u"sideways"_qs, u"sideways"_qs},  // not ours: kept as read
        {"Push", u"leftUp"_qs, u"leftUp"_qs},        // kinds are case-sensitive
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        const DeckTransition out = TransitionCatalog::normalized(transition(QString::fromLatin1(row.type), row.in));
        EXPECT_EQ(out.direction, row.out);
        // Only the direction may be corrected: the type stays as given, even one the catalog does
        // not know.
        EXPECT_EQ(out.type, QString::fromLatin1(row.type));
    }
}

TEST(TransitionCatalog, ClampsDurationAndAdvanceTimes)
{
    // Both ends are inclusive: 60000 stays, while 0 and -4 rise to 10 and 120000 drops to 60000.
    // An advance time, unlike a duration, may be 0.
    EXPECT_EQ(clampDurationMs(0), 10);
    EXPECT_EQ(clampDurationMs(-4), 10);
    EXPECT_EQ(clampDurationMs(120000), 60000);
    EXPECT_EQ(clampDurationMs(60000), 60000);
    EXPECT_EQ(clampAdvanceMs(-5), 0);
    EXPECT_EQ(clampAdvanceMs(100000000), 86400000);

    // A kind the catalog does not know escapes the direction rules but not the time limits: 0
    // becomes 10 and 100000000 becomes 86400000. Its direction, click flag and extras must pass
    // through unchanged, or what was read with it would be lost.
    DeckTransition in = transition(u"vortex"_qs, u"odd"_qs, 0, 100000000);
    in.advanceOnClick = false;
    in.extras = Extras(SourceFormat::pptx, {ExtraItem{u"transition"_qs, u"p14:vortex"_qs, u"<p14:vortex/>"_qs}});
    const DeckTransition out = TransitionCatalog::normalized(in);
    EXPECT_EQ(out.durationMs, 10);
    EXPECT_EQ(out.advanceAfterMs, 86400000);
    EXPECT_EQ(out.type, u"vortex"_qs);
    EXPECT_EQ(out.direction, u"odd"_qs);
    EXPECT_FALSE(out.advanceOnClick);
    EXPECT_EQ(out.extras, in.extras);

    EXPECT_EQ(TransitionCatalog::normalized(transition(u"wipe"_qs, u"up"_qs, 120000, -5)).durationMs, 60000);
    EXPECT_EQ(TransitionCatalog::normalized(transition(u"wipe"_qs, u"up"_qs, 120000, -5)).advanceAfterMs, 0);
    // No advance time stays none.
    EXPECT_EQ(TransitionCatalog::normalized(transition(u"wipe"_qs, u"up"_qs)).advanceAfterMs, std::nullopt);
}

TEST(TransitionCatalog, NormalTransitionsComeBackAsTheSameObject)
{
    const auto normal = makeRef<DeckTransition>(transition(u"cover"_qs, u"rightDown"_qs, 1000, 3000));
    EXPECT_TRUE(TransitionCatalog::isNormal(*normal));
    EXPECT_EQ(TransitionCatalog::normalized(normal), normal);
    // A null reference is accepted and gives null back, so an absent transition needs no check
    // before the call.
    EXPECT_EQ(TransitionCatalog::normalized(Ref<DeckTransition>()), nullptr);

    const auto odd = makeRef<DeckTransition>(transition(u"push"_qs, u"leftUp"_qs));
    EXPECT_FALSE(TransitionCatalog::isNormal(*odd));
    const auto fixed = TransitionCatalog::normalized(odd);
    ASSERT_NE(fixed, odd);
    EXPECT_EQ(fixed->direction, u"left"_qs);
    // Normalizing is idempotent: the corrected object counts as normal, so a second pass returns
    // it and makes no further copy.
    EXPECT_EQ(TransitionCatalog::normalized(fixed), fixed);
    EXPECT_EQ(odd->direction, u"leftUp"_qs); // the input is never touched
}

TEST(DeckTransition, CopyWithReplacesOnlyGivenFieldsAndProducersMayClear)
{
    const DeckTransition base{u"push"_qs, u"up"_qs, 500, true, 2000, Extras()};
    EXPECT_EQ(base.copyWith({}), base);

    // Fields that are themselves optional take a producer, because a plain nullopt could not tell
    // "leave alone" from "clear". No producer keeps the old value; one that returns nullopt clears
    // it. C++20 wants the designated names in declaration order, so reordering the fields of the
    // argument struct breaks these calls.
    const DeckTransition cleared = base.copyWith({.advanceAfterMs = [] { return std::optional<int>(); },
                                                  .direction = [] { return std::optional<QString>(); }});
    EXPECT_EQ(cleared.direction, std::nullopt);
    EXPECT_EQ(cleared.advanceAfterMs, std::nullopt);
    EXPECT_EQ(cleared.durationMs, 500);

    const DeckTransition changed =
        base.copyWith({.advanceOnClick = false, .durationMs = 1000, .type = u"wipe"_qs});
    EXPECT_EQ(changed.type, u"wipe"_qs);
    EXPECT_EQ(changed.direction, u"up"_qs);
    EXPECT_EQ(changed.durationMs, 1000);
    EXPECT_FALSE(changed.advanceOnClick);
    EXPECT_EQ(changed.advanceAfterMs, 2000);
    EXPECT_EQ(base.copyWith({.direction = [] { return std::optional<QString>(u"down"_qs); }}).direction,
              u"down"_qs);
}

} // namespace transition_catalog_test
