/*
 * Exercises the edits that act on one slide's effect list: adding, removing, reordering,
 * replacing, changing the recipe, and keeping paragraph targets valid when text changes. The usual
 * path is to build a presentation with deck(), ask AnimationOps for a Change, apply it, and read
 * the effects of s1 back. Neither step alters the starting presentation, so one p serves as the
 * base for several independent changes in a test. The last test goes through DocumentState
 * instead, where paragraph following has to be installed before the edit is applied.
 */
#include "model/edits/animation_ops.h"

#include "model/animation/animation_catalog.h"
#include "model/document/document_state.h"
#include "model/entity/ids.h"
#include "model/entity/model_limits.h"
#include "model/tests/anim_deck.h"

#include <gtest/gtest.h>

namespace animation_ops_test {

using namespace pellavo::model;
using namespace pellavo::model::testing;

namespace {

// Relies on the standard catalog holding an entrance recipe named fade: the lookup result is
// dereferenced at once and handed out by reference, not copied.
const EffectRecipe& fade()
{
    return *AnimationCatalog::standard().byKind(EffectClass::entrance, "fade");
}

// Lets a test choose both the key and the words of each paragraph. That matters where blank text
// decides the outcome, or where the words change while the keys stay.
Ref<TextBody> textOf(const std::vector<std::pair<int, QString>>& paragraphs)
{
    TextContent::ParagraphList list;
    for (const auto& [key, text] : paragraphs)
        list.push_back(Paragraph::make(ParagraphAttrs::defaults()->copyWith({.key = key}),
                                       {TextRun::make(text, RunProps::empty())}));
    return TextBody::empty()->copyWith({.content = TextContent::make(std::move(list))});
}

// s1 holds shape a (text keys 1, 2, 3), picture-like shape b (no text) and group
// g with shape c; s2 holds d. The effects are s1's.
Presentation deck(std::vector<Effect> effects = {}, Ref<TextBody> text = real::textWithKeys({1, 2, 3}))
{
    // The ids are chosen for target checks: d exists in the same presentation but on another
    // slide, while c has g as its parent and so reaches s1 only through the group.
    return Presentation::fromEntities({real::root({"s1", "s2"}, {"m1"}), real::theme("t1"),
                                       real::master("m1", "t1", {"l1"}), real::layout("l1", "m1"),
                                       real::slide("s1", "l1", {"a", "b", "g"}, std::move(effects)),
                                       real::slide("s2", "l1", {"d"}), real::shape("a", "s1", std::move(text)),
                                       real::shape("b", "s1"), real::group("g", "s1", {"c"}), real::shape("c", "g"),
                                       real::shape("d", "s2")});
}

// Returns a copy because the applied presentation is a temporary that ends with this statement; a
// reference into its timeline could dangle.
std::vector<Effect> effectsAfter(const Presentation& p, const Change& change)
{
    return p.apply(change).slide("s1")->timeline()->effects;
}

// Keeps the timeline order, so comparing with a list of ids checks the order as well as which
// effects are left.
QStringList idsOf(const std::vector<Effect>& effects)
{
    QStringList ids;
    for (const auto& e : effects)
        ids << e.id;
    return ids;
}

// With both keys left out the effect targets the whole object; with keys it targets a run of
// paragraphs.
Effect effect(const QString& id, const QString& objectId, std::optional<int> first = std::nullopt,
              std::optional<int> last = std::nullopt)
{
    return real::effect(id, objectId, first, last);
}

} // namespace

TEST(AnimationOps, AddsOneEffectAtAClampedIndex)
{
    const Presentation p = deck({effect("e1", "a"), effect("e2", "b")});
    // A fixed seed makes the drawn ids repeatable from run to run.
    auto ids = RandomIdSource::seeded(7);
    // Index -5 is clamped to 0, so the new effect lands before e1. The target c sits inside group
    // g and is still accepted.
    auto [front, added] = AnimationOps::add(p, "s1", fade(), EffectTarget{"c"}, *ids, -5, EffectTrigger::withPrevious);
    EXPECT_EQ(front.name(), ChangeName(EditName::editAnimation, 1));
    const auto effects = effectsAfter(p, front);
    ASSERT_EQ(effects.size(), 3u);
    EXPECT_EQ(effects[0], added);
    EXPECT_EQ(added.trigger, EffectTrigger::withPrevious);
    EXPECT_EQ(added.preset, "fade");
    EXPECT_TRUE(added.id.startsWith("e_"));

    // Index 99 is clamped to the end of the list. This call starts again from p, which holds e1
    // and e2 but not the effect added above.
    auto [back, appended] = AnimationOps::add(p, "s1", fade(), EffectTarget{"a", 2, 2}, *ids, 99, EffectTrigger::onClick);
    EXPECT_EQ(effectsAfter(p, back).back(), appended);
    // As p does not contain the first new effect, a check against the slide's ids could not tell
    // the two apart; they differ because both calls draw from the same advancing source.
    EXPECT_NE(appended.id, added.id);
}

TEST(AnimationOps, RefusesTargetsOutsideTheSlide)
{
    const Presentation p = deck();
    auto ids = RandomIdSource::seeded(7);
    // Existing somewhere is not enough to be a target: d is on s2, s1 is the slide itself and m1
    // is its master. Only the id "missing" is unknown altogether.
    for (const char* target : {"d", "missing", "s1", "m1"}) {
        try {
            (void)AnimationOps::add(p, "s1", fade(), EffectTarget{target}, *ids, 0, EffectTrigger::onClick);
            // Reached only when add does not throw. It records the failure without leaving the
            // loop, so the remaining targets are still tried.
            ADD_FAILURE() << target;
        } catch (const AnimationArgumentError& e) {
            EXPECT_EQ(e.name(), "target");
            EXPECT_EQ(e.invalidValue(), target);
            EXPECT_EQ(e.message(), "o alvo não é um objeto do slide s1");
        }
    }
    // Objects inside groups belong to the slide.
    EXPECT_NO_THROW(AnimationOps::checkTarget(p, *p.slide("s1"), EffectTarget{"c"}));
    // The target is valid here, so the exception can only come from the unknown slide id.
    EXPECT_THROW((void)AnimationOps::add(p, "nope", fade(), EffectTarget{"a"}, *ids, 0, EffectTrigger::onClick),
                 std::logic_error);
}

TEST(AnimationOps, AddsOneEffectPerNonBlankParagraph)
{
    // Paragraph 2 holds only a space, a tab and a space, which counts as blank, so keys 1 and 3
    // are the ones that receive an effect.
    const Presentation p = deck({}, textOf({{1, "One"}, {2, " \t "}, {3, "Three"}}));
    auto ids = RandomIdSource::seeded(3);
    auto [change, added] = AnimationOps::addEffects(p, "s1", fade(), "a", *ids, 0, EffectTrigger::withPrevious);
    EXPECT_EQ(change.name(), ChangeName(EditName::editAnimation, 2));
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].target, (EffectTarget{"a", 1, 1}));
    EXPECT_EQ(added[1].target, (EffectTarget{"a", 3, 3}));
    // The requested trigger goes to the first effect only; the next paragraph waits for a click
    // even though withPrevious was asked for.
    EXPECT_EQ(added[0].trigger, EffectTrigger::withPrevious);
    EXPECT_EQ(added[1].trigger, EffectTrigger::onClick);
    EXPECT_NE(added[0].id, added[1].id);
    // The returned list equals what lands on the slide, in the same order, so a caller can use it
    // without reading the timeline again.
    EXPECT_EQ(effectsAfter(p, change), added);

    // All blank, or no text at all: one whole-object effect.
    const Presentation blank = deck({}, textOf({{1, " "}, {2, ""}}));
    EXPECT_EQ(AnimationOps::addEffects(blank, "s1", fade(), "a", *ids, 0, EffectTrigger::onClick).second.at(0).target,
              EffectTarget{"a"});
    // Shape b has no text, so there are no paragraphs to split over and the target carries no
    // keys.
    auto [_, plain] = AnimationOps::addEffects(p, "s1", fade(), "b", *ids, 0, EffectTrigger::onClick);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].target, EffectTarget{"b"});
}

TEST(AnimationOps, DrawsIdsThatNoEffectOfTheSlideHas)
{
    // Two sources with the same seed give the same ids: the second call must skip
    // the ids the first one put on the slide.
    const Presentation p = deck();
    auto first = RandomIdSource::seeded(11);
    auto [change, added] = AnimationOps::addEffects(p, "s1", fade(), "a", *first, 0, EffectTrigger::onClick);
    // The second call must see the slide with the first effects on it; run against p, it would
    // have no taken ids to avoid.
    const Presentation next = p.apply(change);
    auto second = RandomIdSource::seeded(11);
    auto [change2, again] = AnimationOps::addEffects(next, "s1", fade(), "a", *second, 0, EffectTrigger::onClick);
    for (const auto& e : again)
        EXPECT_FALSE(idsOf(added).contains(e.id)) << e.id.toStdString();
}

TEST(AnimationOps, KeepsTheEffectLimit)
{
    std::vector<Effect> many;
    // 1999 effects leave room for exactly one more under the limit of 2000.
    for (int i = 0; i < 1999; ++i)
        many.push_back(effect(QStringLiteral("e") + intText(i), "b"));
    const Presentation p = deck(many);
    auto ids = RandomIdSource::seeded(5);
    // Reaching 2000 is allowed. The change is discarded, so p still has 1999 effects for the next
    // call.
    EXPECT_NO_THROW((void)AnimationOps::add(p, "s1", fade(), EffectTarget{"b"}, *ids, 0, EffectTrigger::onClick));
    try {
        (void)AnimationOps::addEffects(p, "s1", fade(), "a", *ids, 0, EffectTrigger::onClick);
        ADD_FAILURE();
    } catch (const ModelLimitException& e) {
        EXPECT_EQ(e.key(), "effects");
        // The exception reports the total the call would have produced: 1999 plus one effect for
        // each of the three paragraphs of a.
        EXPECT_EQ(e.value(), 2002);
        EXPECT_EQ(e.max(), 2000);
    }
}

TEST(AnimationOps, ParagraphEffectsCountAgainstTheLimitTogether)
{
    std::vector<Effect> many;
    for (int i = 0; i < 1999; ++i)
        many.push_back(effect(QStringLiteral("e") + intText(i), "b"));
    // Two paragraphs: 1999 + 2 would pass the limit, so nothing is added.
    const Presentation p = deck(many, real::textWithKeys({1, 2}));
    auto ids = RandomIdSource::seeded(9);
    try {
        (void)AnimationOps::addEffects(p, "s1", fade(), "a", *ids, 0, EffectTrigger::onClick);
        ADD_FAILURE() << "the limit was not enforced";
    } catch (const ModelLimitException& e) {
        EXPECT_EQ(e.key(), "effects");
        // The first of the two effects would have fitted as number 2000. Reporting 2001 shows that
        // the batch is counted as a whole and not cut off at the limit.
        EXPECT_EQ(e.value(), 2001);
        EXPECT_EQ(e.max(), 2000);
    }
    EXPECT_EQ(p.slide("s1")->timeline()->effects.size(), 1999u);
}

TEST(AnimationOps, RemovesReordersAndReplaces)
{
    const Presentation p = deck({effect("e1", "a"), effect("e2", "b"), effect("e3", "c"), effect("e4", "a")});

    // The unknown id zz is skipped without an error, and the change's count is 2, the effects
    // really removed, not the 3 ids passed.
    const Change removed = AnimationOps::remove(p, "s1", {"e2", "e4", "zz"});
    EXPECT_EQ(removed.name(), ChangeName(EditName::editAnimation, 2));
    EXPECT_EQ(idsOf(effectsAfter(p, removed)), (QStringList{"e1", "e3"}));
    // When no id matches, the result is an empty change with count 0 rather than an exception.
    const Change nothing = AnimationOps::remove(p, "s1", {"zz"});
    EXPECT_TRUE(nothing.isEmpty());
    EXPECT_EQ(nothing.name().count, 0);

    // The index refers to the list before the move. Index 3 means in front of e4; taking out e1
    // and e3 leaves e2, e4 and shifts the insertion point to 3 - 2 = 1. The moved effects keep
    // their timeline order, e1 before e3, whatever order the ids were passed in.
    const Change moved = AnimationOps::reorder(p, "s1", {"e3", "e1"}, 3);
    EXPECT_EQ(moved.name(), ChangeName(EditName::reorderAnimations, 2));
    EXPECT_EQ(idsOf(effectsAfter(p, moved)), (QStringList{"e2", "e1", "e3", "e4"}));
    EXPECT_EQ(idsOf(effectsAfter(p, AnimationOps::reorder(p, "s1", {"e4"}, -3))),
              (QStringList{"e4", "e1", "e2", "e3"}));
    EXPECT_EQ(idsOf(effectsAfter(p, AnimationOps::reorder(p, "s1", {"e1", "e2"}, 99))),
              (QStringList{"e3", "e4", "e1", "e2"}));
    // Index 1 lies just behind e1. Once e1 is taken out the insertion point becomes 0, its old
    // place, so there is nothing to change.
    EXPECT_TRUE(AnimationOps::reorder(p, "s1", {"e1"}, 1).isEmpty());

    Effect slower = effect("e2", "b").copyWith({.durationMs = 900});
    // The effect is matched by its id and keeps its position, which is why index 1 is read back.
    const Change replaced = AnimationOps::replaceEffect(p, "s1", slower);
    EXPECT_EQ(effectsAfter(p, replaced)[1].durationMs, 900);
    // A replacement is held to the slide's objects just as an addition is: d belongs to s2 and is
    // refused.
    EXPECT_THROW((void)AnimationOps::replaceEffect(p, "s1", slower.copyWith({.target = EffectTarget{"d"}})),
                 AnimationArgumentError);
}

TEST(AnimationOps, ChangingTheRecipeKeepsTimingButNotParameters)
{
    Effect fly = anim::recipeEffect("e1", EffectClass::entrance, "fly", "a", EffectTrigger::afterPrevious, 700);
    fly.params = {{"direction", "left"}};
    fly.delayMs = 250;
    fly.repeat = EffectRepeat{3.0, false, false};
    fly.autoReverse = true;
    fly.accelerate = 0.2;
    fly.decelerate = 0.3;
    const Presentation p = deck({fly});
    const auto& spin = *AnimationCatalog::standard().byKind(EffectClass::emphasis, "spin");
    const Effect e = effectsAfter(p, AnimationOps::changeRecipe(p, "s1", "e1", spin))[0];
    EXPECT_EQ(e.id, "e1");
    EXPECT_EQ(e.effectClass, EffectClass::emphasis);
    EXPECT_EQ(e.preset, "spin");
    // The duration does not survive: the 700 ms set on fly becomes 2000 with spin. Trigger, delay,
    // repeat, reversal and easing stay as they were.
    EXPECT_EQ(e.durationMs, 2000);
    // The direction parameter was set for fly, so it must not linger on an effect that now uses
    // spin.
    EXPECT_TRUE(e.params.empty());
    EXPECT_EQ(e.trigger, EffectTrigger::afterPrevious);
    EXPECT_EQ(e.delayMs, 250);
    EXPECT_EQ(e.repeat, (EffectRepeat{3.0, false, false}));
    EXPECT_TRUE(e.autoReverse);
    EXPECT_EQ(e.accelerate, 0.2);
    EXPECT_EQ(e.decelerate, 0.3);
    // An unknown effect id gives an empty change, as in remove.
    EXPECT_TRUE(AnimationOps::changeRecipe(p, "s1", "zz", spin).isEmpty());
}

TEST(AnimationOps, FollowParagraphsRewritesTheSlideInTheSameChange)
{
    const Presentation p = deck({effect("e1", "a", 2, 3), effect("e2", "a")});
    auto a = p.find<ShapeObject>("a");
    // The edit drops paragraph 2 and touches only the shape. Without following, e1 would go on
    // pointing at the lost key.
    const Change edit({EntityOp{"a", a, a->withText(real::textWithKeys({1, 3}))}}, ChangeName(EditName::deleteText));
    const Change followed = AnimationOps::followParagraphs(p, edit);
    // The name of the text edit is kept, so the added slide operation does not show up as an edit
    // of its own.
    EXPECT_EQ(followed.name(), edit.name());
    ASSERT_EQ(followed.ops().size(), 2u);
    // The slide rewrite is appended behind the operations the change already had.
    EXPECT_EQ(followed.ops()[1].id, "s1");
    const auto effects = effectsAfter(p, followed);
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[0].target, (EffectTarget{"a", 3, 3}));
    EXPECT_EQ(effects[1].target, EffectTarget{"a"});

    // With no paragraph left, e1 has nothing to target and is dropped, while e2 targets the whole
    // object and stays.
    const Change wipe({EntityOp{"a", a, a->withText(real::textWithKeys({}))}}, ChangeName(EditName::deleteText));
    EXPECT_EQ(idsOf(effectsAfter(p, AnimationOps::followParagraphs(p, wipe))), QStringList{"e2"});
}

TEST(AnimationOps, FollowParagraphsLeavesOtherChangesAlone)
{
    const Presentation p = deck({effect("e1", "a", 2, 3)});
    auto a = p.find<ShapeObject>("a");
    // sameAs checks that the change comes back without an extra slide operation.
    auto check = [&](const Change& change) { EXPECT_TRUE(AnimationOps::followParagraphs(p, change).sameAs(change)); };
    // Only adding paragraphs, or editing text without losing keys.
    check(Change({EntityOp{"a", a, a->withText(real::textWithKeys({1, 2, 3, 4}))}}, ChangeName(EditName::typing)));
    // The keys stay 1 to 3 and only the words differ; following looks at keys, not at text.
    check(Change({EntityOp{"a", a, a->withText(textOf({{1, "x"}, {2, "y"}, {3, "z"}}))}}, ChangeName(EditName::typing)));
    // Moving an object, deleting it, and an edit of an object without effects.
    check(Change({EntityOp{"a", a, a->withFrame(EmuFrame(1, 2, 3, 4))}}, ChangeName(EditName::moveObjects)));
    // Following reacts to lost paragraphs of an object that still exists. It does not remove the
    // effects of a deleted object.
    check(Change({EntityOp{"a", a, nullptr}}, ChangeName(EditName::delete_)));
    auto d = p.find<ShapeObject>("d");
    check(Change({EntityOp{"d", d, d->withText(real::textWithKeys({9}))}}, ChangeName(EditName::typing)));
}

TEST(AnimationOps, FollowParagraphsEditsTheSlideTheChangeAlreadyCarries)
{
    const Presentation p = deck({effect("e1", "a", 2, 3)});
    auto a = p.find<ShapeObject>("a");
    auto s1 = p.slide("s1");
    auto renamed = s1->copyWith({.name = QStringLiteral("Fim")});
    const Change edit({EntityOp{"s1", s1, renamed}, EntityOp{"a", a, a->withText(real::textWithKeys({1}))}},
                      ChangeName(EditName::deleteText));
    const Change followed = AnimationOps::followParagraphs(p, edit);
    // Still two operations: the one for s1 is rewritten in place, as a second operation for the
    // same id would compete with the rename.
    ASSERT_EQ(followed.ops().size(), 2u);
    const auto slide = std::static_pointer_cast<const Slide>(followed.ops()[0].after);
    EXPECT_EQ(slide->name(), "Fim");
    EXPECT_TRUE(slide->timeline()->effects.empty());
    // The before side must remain the slide as it is in p; only the after side takes the new
    // timeline.
    EXPECT_EQ(followed.ops()[0].before, s1);

    // A change that deletes the slide leaves nothing to rewrite.
    const Change gone({EntityOp{"s1", s1, nullptr}, EntityOp{"a", a, a->withText(real::textWithKeys({1}))}},
                      ChangeName(EditName::deleteSlides));
    EXPECT_TRUE(AnimationOps::followParagraphs(p, gone).sameAs(gone));
}

TEST(AnimationOps, DocumentStateRemapsTimelinesOfTextEditsAndUndoesThemTogether)
{
    DocumentState state(deck({effect("e1", "a", 2, 3)}));
    // Has to come before the edit: from here on the state itself adds the timeline rewrite to the
    // change it applies.
    AnimationOps::installParagraphFollowing(state);
    auto a = state.current().find<ShapeObject>("a");
    state.apply(Change({EntityOp{"a", a, a->withText(real::textWithKeys({1, 3}))}}, ChangeName(EditName::deleteText)));
    EXPECT_EQ(state.current().slide("s1")->timeline()->effects.at(0).target, (EffectTarget{"a", 3, 3}));
    EXPECT_EQ(state.lastUndoRecord(), ChangeName(EditName::deleteText));

    // A single undo restores both the range 2..3 and the three paragraphs, because the text and
    // the timeline went in as one change.
    ASSERT_TRUE(state.undo());
    EXPECT_EQ(state.current().slide("s1")->timeline()->effects.at(0).target, (EffectTarget{"a", 2, 3}));
    EXPECT_EQ(state.current().find<ShapeObject>("a")->text()->paragraphs().size(), 3u);
}

} // namespace animation_ops_test
