/*
 * Checks the transition value stored on a slide and the fixed catalogue of kinds it can be chosen
 * from. The value tests start from one filled-in transition and change single fields to see how
 * text and equality react. The catalogue tests look kinds up by name and read their directions and
 * defaults, and the last test ties durations to named speeds.
 */
#include "model/transition/deck_transition.h"
#include "model/transition/transition_kind.h"

#include <gtest/gtest.h>

namespace deck_transition_test {

using namespace pellavo::model;

TEST(DeckTransition, TextFormShowsOnlyWhatIsSet)
{
    // Advancing on click is left out of the text while it is true; the second half shows that it
    // appears once switched off.
    DeckTransition t{u"push"_qs, u"left"_qs, 750, true, std::nullopt, Extras()};
    EXPECT_EQ(t.toString(), u"DeckTransition(push, left, 750 ms)"_qs);
    t.direction.reset();
    t.advanceAfterMs = 3000;
    t.advanceOnClick = false;
    EXPECT_EQ(t.toString(), u"DeckTransition(push, 750 ms, depois de 3000 ms, sem clique)"_qs);
}

TEST(DeckTransition, EqualityCoversAllSixFields)
{
    const DeckTransition base{u"wipe"_qs, u"up"_qs, 500, true, 2000, Extras()};
    EXPECT_EQ(base, (DeckTransition{u"wipe"_qs, u"up"_qs, 500, true, 2000, Extras()}));
    EXPECT_EQ(base.hash(), (DeckTransition{u"wipe"_qs, u"up"_qs, 500, true, 2000, Extras()}).hash());

    // Each call edits a fresh copy, so base stays as it was and every comparison below differs
    // from it in one field.
    auto changed = [&](auto edit) {
        DeckTransition t = base;
        edit(t);
        return t;
    };
    EXPECT_NE(base, changed([](DeckTransition& t) { t.type = u"push"_qs; }));
    EXPECT_NE(base, changed([](DeckTransition& t) { t.direction.reset(); }));
    EXPECT_NE(base, changed([](DeckTransition& t) { t.durationMs = 501; }));
    EXPECT_NE(base, changed([](DeckTransition& t) { t.advanceOnClick = false; }));
    EXPECT_NE(base, changed([](DeckTransition& t) { t.advanceAfterMs.reset(); }));
    const Extras kept(SourceFormat::pptx, {ExtraItem{u"transition"_qs, u"p14:prism"_qs, u"<p14:prism/>"_qs}});
    // Extras count towards equality here, so two transitions that differ just in a kept XML
    // fragment are unequal.
    EXPECT_NE(base, changed([&](DeckTransition& t) { t.extras = kept; }));
}

TEST(TransitionKind, CatalogueHoldsEightKindsInPanelOrder)
{
    const auto& kinds = TransitionKind::catalog();
    QStringList names;
    for (const auto& k : kinds)
        names << k.name;
    EXPECT_EQ(names, (QStringList{u"none"_qs, u"fade"_qs, u"push"_qs, u"wipe"_qs, u"split"_qs, u"reveal"_qs,
                                  u"cover"_qs, u"morph"_qs}));
    // Repeated calls return the same object, which matters because lookups hand out plain pointers
    // that the caller does not own.
    EXPECT_EQ(&TransitionKind::catalog(), &kinds);

    const TransitionKind* fade = TransitionKind::named(u"fade");
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->directions, QStringList{u"black"_qs});
    // A kind may offer a direction and still have no default, so code must not assume that one
    // implies the other.
    EXPECT_EQ(fade->defaultDirection, std::nullopt);

    const TransitionKind* split = TransitionKind::named(u"split");
    ASSERT_TRUE(split);
    EXPECT_EQ(split->defaultDirection, u"horizontalOut"_qs);
    EXPECT_EQ(split->directions.size(), 4);

    const TransitionKind* reveal = TransitionKind::named(u"reveal");
    ASSERT_TRUE(reveal);
    EXPECT_TRUE(reveal->directions.contains(u"leftUp"_qs));
    EXPECT_FALSE(TransitionKind::named(u"push")->directions.contains(u"leftUp"_qs));
    EXPECT_TRUE(TransitionKind::named(u"morph")->directions.isEmpty());
    EXPECT_EQ(TransitionKind::named(u"push")->toString(), u"TransitionKind(push, [left, right, up, down], left)"_qs);
    EXPECT_EQ(TransitionKind::named(u"none")->toString(), u"TransitionKind(none, [], null)"_qs);
}

TEST(TransitionKind, NamedIsCaseSensitiveAndAbsentForUnknownNames)
{
    // A failed lookup gives a null pointer, for wrong case as well as for an empty name.
    EXPECT_EQ(TransitionKind::named(u"Fade"), nullptr);
    EXPECT_EQ(TransitionKind::named(u"vortex"), nullptr);
    EXPECT_EQ(TransitionKind::named(u""), nullptr);
}

TEST(TransitionSpeed, OnlyExactDurationsAreNamedSpeeds)
{
    EXPECT_EQ(transitionSpeedOf(750), TransitionSpeed::medium);
    // There is no nearest match: 750 is medium, but 751 has no named speed.
    EXPECT_EQ(transitionSpeedOf(751), std::nullopt);
    EXPECT_EQ(transitionSpeedOf(1000), TransitionSpeed::slow);
    EXPECT_EQ(transitionSpeedOf(500), TransitionSpeed::fast);
    EXPECT_EQ(transitionSpeedMs(TransitionSpeed::slow), 1000);
    EXPECT_EQ(toString(TransitionSpeed::fast), u"TransitionSpeed.fast"_qs);
}

} // namespace deck_transition_test
