// The animations controller: adding, editing, reordering and removing effects as
// one named undo step each, the shared selection, hover marks and preview requests.
#include "desktop/features/animations_panel/animations_controller.h"

#include "desktop/features/properties/object_actions.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/tests/desktop_support.h"
#include "engine/tests/editor_deck.h"
#include "model/animation/effect_recipe.h"
#include "model/document/slide.h"
#include "model/entity/model_limits.h"
#include "model/tests/anim_deck.h"
#include "ux_kit/toasts/ux_toast.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace animations_controller_test {

using namespace pellavo::desktop;
using namespace editor_deck;
namespace real = pellavo::model::testing::real;
namespace anim = pellavo::model::testing::anim;

namespace {

constexpr auto onClick = EffectTrigger::onClick;
constexpr auto withPrev = EffectTrigger::withPrevious;

// The object id is not checked here, so a test can also make an effect whose object does not
// exist.
Effect fadeOn(const QString& id, const QString& objectId, EffectTrigger trigger = onClick)
{
    return anim::recipeEffect(id, EffectClass::entrance, "fade", objectId, trigger, 500);
}

// The kind must be in the catalogue for that class: the result of the lookup is dereferenced
// without a check.
const EffectRecipe& recipe(EffectClass cls, const char* kind)
{
    return *AnimationCatalog::standard().byKind(cls, QString::fromLatin1(kind));
}

// The deck and its controller come from the bases, so they stand before the animations controller
// is fetched for them.
struct Tab : apptest::GuiFirst, DeckEditor {
    Tab(const std::vector<EntityRef>& objects, const QStringList& children, std::vector<Effect> effects)
        : DeckEditor(anim::deck(objects, children, std::move(effects))), animations(AnimationsController::forEditor(controller))
    {
        // Keeps the text of each refusal, so a test can tell an edit that was refused from one
        // that had nothing to change. The lambda holds this object's address, so a Tab must stay
        // where it was built.
        animations->onRejected = [this](const std::exception& error) { rejections << QString::fromUtf8(error.what()); };
    }
    // Ids in timeline order, which is what the tests on adding, moving and removing compare.
    [[nodiscard]] QStringList effectIds() const
    {
        QStringList ids;
        for (const Effect& effect : animations->effects())
            ids << effect.id;
        return ids;
    }
    // A copy of the effect as it is now, to be fetched again after an edit. An unknown id throws.
    [[nodiscard]] Effect effect(const QString& id) const
    {
        for (const Effect& effect : animations->effects())
            if (effect.id == id)
                return effect;
        throw std::logic_error("no such effect");
    }

    std::shared_ptr<AnimationsController> animations;
    QStringList rejections;
};

// Shapes a..e on s1 with a fade on each, e1..e5.
Tab fiveEffects()
{
    std::vector<EntityRef> shapes;
    std::vector<Effect> effects;
    QStringList children;
    for (int i = 0; i < 5; ++i) {
        // Letters and numbers run side by side: i = 2 gives object "c" and effect "e3".
        const QString object(QChar(u'a' + i));
        shapes.push_back(real::shape(object, "s1"));
        children << object;
        effects.push_back(fadeOn(QStringLiteral("e%1").arg(i + 1), object));
    }
    // Returned as a temporary, which C++17 builds directly in the caller's variable. A named local
    // could be moved, and the handler set in the constructor would then point at the old object.
    return Tab(shapes, children, effects);
}

} // namespace

TEST(AnimationsController, OneControllerPerEditorSharedByItsViews)
{
    Tab tab({real::shape("a", "s1")}, {"a"}, {});
    // The same pointer, not an equal one: views share the selection, the hover mark and the
    // preview only because they hold the same controller.
    EXPECT_EQ(AnimationsController::forEditor(tab.controller), tab.animations);
    EXPECT_EQ(&tab.animations->catalog(), &AnimationCatalog::standard());

    Tab other({real::shape("a", "s1")}, {"a"}, {});
    EXPECT_NE(other.animations, tab.animations);

    // "a" is a shape, so the editor is left without a current slide. The controller then answers
    // with no slide and no effects instead of throwing.
    tab.controller.setSlide(QStringLiteral("a")); // not a slide
    EXPECT_FALSE(tab.animations->slideId());
    EXPECT_TRUE(tab.animations->effects().empty());
}

TEST(AnimationsController, AddingToSelectedObjectsIsOneStepAfterTheLastSelectedEffect)
{
    Tab tab({real::shape("a", "s1"), real::shape("b", "s1"), real::shape("c", "s1"), real::shape("d", "s1")},
            {"a", "b", "c", "d"}, {fadeOn("e1", "a"), fadeOn("e2", "b"), fadeOn("e3", "c")});
    // The order c, d, a is deliberately not that of the slide, to show that the new effects follow
    // the order of selection.
    tab.controller.selectIds(ids({"c", "d", "a"}));
    ASSERT_EQ(tab.animations->targetObjectIds(), ids({"c", "d", "a"}));
    // The selected effect sets the place: the new ones go in right after e1 and not at the end.
    tab.animations->select(ids({"e1"}));
    const size_t before = tab.undoSteps();

    ASSERT_TRUE(tab.animations->addEffects(recipe(EffectClass::entrance, "fly"), false));
    // Adding replaces the selection with the new effects, which is also how the test learns their
    // ids.
    const QStringList added = tab.animations->selection.value();
    ASSERT_EQ(added.size(), 3);
    EXPECT_EQ(tab.effectIds(), (QStringList{"e1", added[0], added[1], added[2], "e2", "e3"}));
    // Only the first waits for a click; the others start with it, so one click brings in the three
    // objects together.
    const std::vector<std::pair<QString, EffectTrigger>> wanted{{"c", onClick}, {"d", withPrev}, {"a", withPrev}};
    for (int i = 0; i < 3; ++i) {
        const Effect e = tab.effect(added[i]);
        EXPECT_EQ(e.target, EffectTarget{wanted[size_t(i)].first});
        EXPECT_EQ(e.trigger, wanted[size_t(i)].second);
        EXPECT_EQ(e.preset, "fly");
    }
    EXPECT_EQ(tab.undoSteps(), before + 1);
    // The number in the name counts the effects added, not the edits made.
    EXPECT_EQ(tab.lastStep(), "ChangeName(editAnimation, 3)");
    tab.controller.undo();
    EXPECT_EQ(tab.effectIds(), ids({"e1", "e2", "e3"}));

    // Nothing selected: at the end.
    tab.animations->select({});
    tab.controller.selectIds(ids({"b"}));
    ASSERT_TRUE(tab.animations->addEffects(recipe(EffectClass::exit, "fade"), false));
    EXPECT_EQ(tab.effectIds().mid(0, 3), ids({"e1", "e2", "e3"}));
    EXPECT_EQ(tab.effectIds().size(), 4);

    // No object on the slide selected: nothing.
    tab.controller.selectIds({});
    // Returns false without an effect to add, and nothing is reported as refused.
    EXPECT_FALSE(tab.animations->addEffects(recipe(EffectClass::exit, "fade"), false));
}

TEST(AnimationsController, ByParagraphAddsOnePerParagraphWithText)
{
    // The middle paragraph is only spaces. It counts as having no text, which leaves "t" with two
    // paragraphs and not three.
    Tab tab({real::shape("t", "s1", real::textOfParagraphs({"One", "  ", "Two"})),
             real::shape("u", "s1", real::textOfParagraphs({"Only"}))},
            {"t", "u"}, {});
    EXPECT_EQ(tab.animations->textParagraphCount("t"), 2);
    EXPECT_EQ(tab.animations->textParagraphCount("u"), 1);
    tab.controller.selectIds(ids({"t", "u"}));
    ASSERT_TRUE(tab.animations->addEffects(recipe(EffectClass::entrance, "fade"), true));
    const auto effects = tab.animations->effects();
    ASSERT_EQ(effects.size(), 3u);
    // Paragraphs are numbered from 1, and a skipped one keeps its number: "Two" is the third
    // paragraph, so its range is 3 to 3 and not 2 to 2.
    EXPECT_EQ(effects[0].target, (EffectTarget{"t", 1, 1}));
    EXPECT_EQ(effects[1].target, (EffectTarget{"t", 3, 3}));
    // Each paragraph of the first object waits for its own click, unlike whole objects added
    // together, where the later ones start with the first.
    EXPECT_EQ(effects[1].trigger, onClick);
    // One paragraph: the whole object, as a later target.
    EXPECT_EQ(effects[2].target, EffectTarget{"u"});
    EXPECT_EQ(effects[2].trigger, withPrev);
    // Two paragraphs of "t" and the whole of "u" make three effects, still in one step.
    EXPECT_EQ(tab.lastStep(), "ChangeName(editAnimation, 3)");
    EXPECT_EQ(tab.animations->selection.value().size(), 3);
}

TEST(AnimationsController, AtTheLimitNothingIsAddedAndTheToastNamesIt)
{
    std::vector<Effect> effects;
    // Fills the slide to exactly 2000 effects, so that a single one more goes over.
    for (int i = 0; i < 2000; ++i)
        effects.push_back(fadeOn(QStringLiteral("e%1").arg(i), "a"));
    Tab tab({real::shape("a", "s1")}, {"a"}, effects);
    pellavo::ux::UxToastService toasts;
    QWidget window;
    window.show();
    // Only the toast service is given; the refusal shown here needs neither of the other two.
    ObjectServices services{nullptr, nullptr, &toasts};
    ObjectActions actions([](const QString&, const QByteArray&) {}, tab.controller, services);
    actions.contextOf = [&window] { return &window; };
    // Replaces the handler set by Tab, so its list of rejections stays empty in this test. The
    // lambda refers to a local declared after the tab and gone before it, so nothing may be
    // refused once the test ends.
    tab.animations->onRejected = [&actions](const std::exception& error) { actions.rejected(error); };

    tab.controller.selectIds(ids({"a"}));
    const size_t before = tab.undoSteps();
    EXPECT_FALSE(tab.animations->addEffects(recipe(EffectClass::entrance, "fade"), false));
    // A refused change leaves neither a step to undo nor a part of its effects behind.
    EXPECT_EQ(tab.undoSteps(), before);
    EXPECT_EQ(tab.animations->effects().size(), 2000u);
    ASSERT_EQ(toasts.toasts().size(), 1u);
    EXPECT_EQ(toasts.toasts()[0].message, englishAppTexts()->changeExceedsLimit(2000));
    // The number may be written with or without a thousands separator, depending on how the text
    // formats it.
    EXPECT_TRUE(toasts.toasts()[0].message.contains("2000") || toasts.toasts()[0].message.contains("2,000"));
}

TEST(AnimationsController, ReorderMovesTheSelectedBlockInTimelineOrder)
{
    struct Row {
        int index;
        QStringList order;
    };
    // The index is a gap in the list as it stands before the move. Gap 3 lies between e3 and e4:
    // of the three before it e2 moves away, so e1 and e3 stay in front, then come e2 and e4, then
    // e5. An index past the end, such as 99, means the end.
    for (const Row& row : {Row{5, ids({"e1", "e3", "e5", "e2", "e4"})}, Row{0, ids({"e2", "e4", "e1", "e3", "e5"})},
                           Row{99, ids({"e1", "e3", "e5", "e2", "e4"})}, Row{3, ids({"e1", "e3", "e2", "e4", "e5"})}}) {
        // A fresh deck for each row, so that no order builds on the one before.
        Tab tab = fiveEffects();
        // Given out of timeline order: the block keeps timeline order.
        ASSERT_TRUE(tab.animations->reorder(ids({"e4", "e2"}), row.index)) << row.index;
        EXPECT_EQ(tab.effectIds(), row.order) << row.index;
        EXPECT_EQ(tab.lastStep(), "ChangeName(reorderAnimations, 2)");
    }
    Tab tab = fiveEffects();
    const size_t before = tab.undoSteps();
    // Gap 1 lies inside the block e1, e2 itself. Putting the block there gives the same order, so
    // it returns false and leaves no empty step.
    EXPECT_FALSE(tab.animations->reorder(ids({"e1", "e2"}), 1)); // already there
    EXPECT_EQ(tab.undoSteps(), before);
}

TEST(AnimationsController, RemovingTheSelectionIsOneStepAndEmptiesIt)
{
    Tab tab = fiveEffects();
    tab.animations->select(ids({"e2", "e4"}));
    int notified = 0;
    // Counts the notices sent to views: the selection is emptied in one go and not id by id, so
    // there is one notice for two effects.
    tab.animations->selection.addListener([&notified] { ++notified; });
    ASSERT_TRUE(tab.animations->removeEffects());
    EXPECT_EQ(tab.effectIds(), ids({"e1", "e3", "e5"}));
    EXPECT_EQ(tab.lastStep(), "ChangeName(editAnimation, 2)");
    EXPECT_TRUE(tab.animations->selection.value().isEmpty());
    EXPECT_EQ(notified, 1);
    // Without an argument the selection is removed, and that is empty by now.
    EXPECT_FALSE(tab.animations->removeEffects());
    // A given set is removed whether or not it is selected.
    ASSERT_TRUE(tab.animations->removeEffects(QSet<QString>{"e5"}));
    EXPECT_EQ(tab.lastStep(), "ChangeName(editAnimation, 1)");
}

TEST(AnimationsController, ANewKindKeepsTimingButTakesItsDuration)
{
    Effect e = fadeOn("e1", "a");
    // Delay, repeat and length are all set away from what the helper gives, so that kept values
    // and replaced ones can be told apart.
    e.delayMs = 500;
    e.repeat.count = 3;
    e.durationMs = 2500;
    Tab tab({real::shape("a", "s1")}, {"a"}, {e});
    const EffectRecipe& spin = recipe(EffectClass::emphasis, "spin");
    ASSERT_TRUE(tab.animations->changeKind("e1", spin));
    const Effect changed = tab.effect("e1");
    EXPECT_EQ(changed.effectClass, EffectClass::emphasis);
    EXPECT_EQ(changed.preset, "spin");
    EXPECT_EQ(changed.delayMs, 500);
    EXPECT_EQ(changed.repeat.count, 3);
    // The length belongs to the kind, so the 2500 set by hand gives way to the default of the new
    // recipe, while delay and repeat stay.
    EXPECT_EQ(changed.durationMs, spin.defaultDurationMs());
    EXPECT_EQ(tab.lastStep(), "ChangeName(editAnimation, 1)");
    // The effect already has this kind, so there is nothing to commit. An unknown id gives false
    // as well and does not throw.
    EXPECT_FALSE(tab.animations->changeKind("e1", spin));
    EXPECT_FALSE(tab.animations->changeKind("missing", spin));
}

TEST(AnimationsController, ValuesBetweenBeginAndEndUndoAsOneStep)
{
    Tab tab = fiveEffects();
    tab.animations->select(ids({"e1", "e3"}));
    const size_t before = tab.undoSteps();
    // From here until the end, the edits gather in one transaction, as the moves of a drag do.
    tab.animations->beginEdit();
    tab.animations->beginEdit(); // no second transaction
    // Ten values for two effects. Each takes effect at once and returns true, and the last, 10 *
    // 100, is the one that stays.
    for (int i = 1; i <= 10; ++i)
        EXPECT_TRUE(tab.animations->editSelected([i](const Effect& e) { return e.copyWith({.delayMs = i * 100}); }));
    tab.animations->endEdit();
    // A second end finds no edit open and does nothing, so no further step appears below.
    tab.animations->endEdit();
    EXPECT_FALSE(tab.animations->isEditing());
    EXPECT_EQ(tab.effect("e3").delayMs, 1000);
    EXPECT_EQ(tab.undoSteps(), before + 1);
    // Counts the two effects touched, not the ten values.
    EXPECT_EQ(tab.lastStep(), "ChangeName(editAnimation, 2)");
    // Goes back past all ten values to the delay from before the edit began.
    tab.controller.undo();
    EXPECT_EQ(tab.effect("e1").delayMs, 0);
    EXPECT_EQ(tab.effect("e3").delayMs, 0);

    // An edit that changes nothing commits nothing.
    EXPECT_FALSE(tab.animations->editSelected([](const Effect& e) { return e; }));
    // A target off the slide is refused and reported.
    EXPECT_FALSE(tab.animations->editEffects(
        ids({"e2"}), [](const Effect& e) { return e.copyWith({.target = EffectTarget{"nowhere"}}); }));
    // Exactly one, so the edit above that changed nothing was not reported as a refusal.
    ASSERT_EQ(tab.rejections.size(), 1);
    // The text of the error reaches the handler unchanged, and it names the slide.
    EXPECT_TRUE(tab.rejections[0].contains("o alvo não é um objeto do slide s1"));
    EXPECT_EQ(tab.effect("e2").target, EffectTarget{"b"});
}

TEST(AnimationsController, PreviewNeedsEffectsAndTogglesOff)
{
    Tab still({real::shape("a", "s1")}, {"a"}, {});
    // False here means that there is nothing to play; no request is left behind.
    EXPECT_FALSE(still.animations->togglePreview());
    EXPECT_FALSE(still.animations->preview.value());

    Tab tab = fiveEffects();
    ASSERT_TRUE(tab.animations->togglePreview());
    EXPECT_EQ(tab.animations->preview.value(), (AnimationPreviewRequest{"s1", true, 0, 0}));
    // Stopping returns true as well: the result says that the toggle did something, not that a
    // preview is now playing.
    EXPECT_TRUE(tab.animations->togglePreview());
    EXPECT_FALSE(tab.animations->preview.value());
    // The moment is held at 0 or above, so -40 becomes 0, while the step is passed on as given.
    tab.animations->showPreviewFrame(2, -40);
    EXPECT_EQ(tab.animations->preview.value(), (AnimationPreviewRequest{"s1", false, 2, 0}));
    // A still frame is not stopped by a toggle: it plays.
    EXPECT_TRUE(tab.animations->togglePreview());
    EXPECT_TRUE(tab.animations->preview.value()->playing);
}

TEST(AnimationsController, HoverMarksTheObjectOfTheEffectEvenInsideAGroup)
{
    // "x" is a child of the group and not of the slide, so it can be found only by looking inside
    // the group.
    auto group = real::group("g", "s1", {"x"});
    Tab tab({real::shape("a", "s1"), group, real::shape("x", "g")}, {"a", "g"},
            {fadeOn("e1", "x"), fadeOn("e2", "a"), fadeOn("e3", "gone")});
    EXPECT_EQ(tab.animations->effectIdsOn(QString("x")), ids({"e1"}));
    // No object gives no effects; it does not stand for every object.
    EXPECT_TRUE(tab.animations->effectIdsOn(std::nullopt).isEmpty());

    // Sets two things that must stay in step: the hovered effect, which the views of the panel
    // share, and the mark on its object in the editor's overlay.
    tab.animations->hover(QString("e1"));
    EXPECT_EQ(tab.controller.overlay().marked(), QString("x"));
    EXPECT_EQ(tab.animations->hovered.value(), QString("e1"));
    // The next effect's object is gone: the old mark goes too.
    tab.animations->hover(QString("e3"));
    EXPECT_FALSE(tab.controller.overlay().marked());
    tab.animations->hover(QString("e2"));
    EXPECT_EQ(tab.controller.overlay().marked(), QString("a"));
    tab.animations->hover(std::nullopt);
    EXPECT_FALSE(tab.controller.overlay().marked());
    EXPECT_FALSE(tab.animations->hovered.value());

    // Leaving with nothing hovered leaves someone else's mark alone.
    tab.controller.overlay().mark(QString("a"));
    tab.animations->hover(std::nullopt);
    EXPECT_EQ(tab.controller.overlay().marked(), QString("a"));
}

} // namespace animations_controller_test
