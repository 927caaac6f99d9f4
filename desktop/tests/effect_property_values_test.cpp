// The effect properties' values: mixed selections, the seconds grid, the repeat
// entries, parameters at their default, colours and paths.
#include "desktop/features/animations_panel/effect_property_values.h"

#include "core/l10n/generated/pellavo_core_localizations.h"
#include "desktop/features/animations_panel/animations_controller.h"
#include "desktop/tests/desktop_support.h"
#include "engine/tests/editor_deck.h"
#include "l10n/locale.h"
#include "model/animation/effect_recipe.h"
#include "model/tests/anim_deck.h"

#include <gtest/gtest.h>

namespace effect_property_values_test {

using namespace pellavo::desktop;
using namespace editor_deck;
namespace real = pellavo::model::testing::real;
namespace anim = pellavo::model::testing::anim;
using V = EffectPropertyValues;

namespace {

// Every effect made here targets shape "a", the only shape in the deck that Tab builds.
Effect effectOf(const QString& id, EffectClass cls, const char* kind, int durationMs = 500)
{
    return anim::recipeEffect(id, cls, kind, "a", EffectTrigger::onClick, durationMs);
}

// Bases are built in the order they are listed and before any member, so GuiFirst is finished
// before the editor is made, and controller exists by the time animations is created from it.
struct Tab : apptest::GuiFirst, DeckEditor {
    explicit Tab(std::vector<Effect> effects)
        : DeckEditor(anim::deck({real::shape("a", "s1")}, {"a"}, std::move(effects))),
          animations(AnimationsController::forEditor(controller))
    {
    }
    // Returns a copy read from the controller at the time of the call. A test has to call it again
    // after an edit to see the new values.
    [[nodiscard]] Effect effect(int index) const { return animations->effects()[size_t(index)]; }
    std::shared_ptr<AnimationsController> animations;
};

// Empty when the effects differ in duration, otherwise the value they share.
std::optional<int> commonDuration(const std::vector<Effect>& effects)
{
    return V::common<int>(effects, [](const Effect& e) { return e.durationMs; });
}

} // namespace

TEST(EffectPropertyValues, AMixedDurationIsEmptyAndOneEditSetsEveryEffect)
{
    Tab tab({effectOf("e1", EffectClass::entrance, "fade", 500), effectOf("e2", EffectClass::entrance, "fly", 1000)});
    tab.animations->select(ids({"e1", "e2"}));
    EXPECT_FALSE(commonDuration(tab.animations->selectedEffects()));
    // Counted before the edit, to show that changing two effects adds a single undo step. The 2 in
    // that step's name is the number of effects changed.
    const size_t before = tab.undoSteps();
    ASSERT_TRUE(V::setDurationMs(*tab.animations, V::secondsToMs(2, 50)));
    EXPECT_EQ(commonDuration(tab.animations->selectedEffects()), 2000);
    EXPECT_EQ(tab.undoSteps(), before + 1);
    EXPECT_EQ(tab.lastStep(), "ChangeName(editAnimation, 2)");

    // Up once in a mixed field starts from 0.
    EXPECT_FALSE(V::setDelayMs(*tab.animations, 0)); // already 0: nothing to commit
    // Makes the selection mixed again: e1 has 700 while e2 keeps the 2000 set above.
    tab.animations->editEffects(ids({"e1"}), [](const Effect& e) { return e.copyWith({.durationMs = 700}); });
    ASSERT_FALSE(commonDuration(tab.animations->selectedEffects()));
    // With no common value the step counts from 0, so 0.1 s gives 100 ms for both effects,
    // whatever each had before. From a known 1000 the same step gives 1100.
    ASSERT_TRUE(V::setDurationMs(*tab.animations, V::steppedMs(std::nullopt, 0.1, 50)));
    EXPECT_EQ(tab.effect(0).durationMs, 100);
    EXPECT_EQ(tab.effect(1).durationMs, 100);
    EXPECT_EQ(V::steppedMs(1000, 0.1, 50), 1100);
}

TEST(EffectPropertyValues, SecondsLandOnTheGridWithinTheirBounds)
{
    struct Row {
        double seconds;
        int minimum;
        int ms;
    };
    for (const Row& row : {Row{0.26, 50, 250}, Row{0, 50, 50}, Row{900, 50, 600000}, Row{0, 0, 0}, Row{0.025, 0, 50},
                           Row{-3, 0, 0}, Row{1.234, 50, 1250}})
        EXPECT_EQ(V::secondsToMs(row.seconds, row.minimum), row.ms) << row.seconds;
}

TEST(EffectPropertyValues, InstantEffectsKeepTheirDuration)
{
    Tab tab({effectOf("e1", EffectClass::entrance, "appear", 1), effectOf("e2", EffectClass::entrance, "fly", 500)});
    const auto& catalog = AnimationCatalog::standard();
    // One timed effect is enough for the whole list to count as timed; the instant one alone does
    // not.
    EXPECT_TRUE(V::timed(tab.animations->effects(), catalog));
    EXPECT_FALSE(V::timed({tab.effect(0)}, catalog));
    tab.animations->select(ids({"e1", "e2"}));
    // The edit succeeds because one of the two effects takes it. The instant effect keeps its 1
    // ms, and the step's name counts only the effect that changed.
    ASSERT_TRUE(V::setDurationMs(*tab.animations, 800));
    EXPECT_EQ(tab.effect(0).durationMs, 1);
    EXPECT_EQ(tab.effect(1).durationMs, 800);
    EXPECT_EQ(tab.lastStep(), "ChangeName(editAnimation, 1)");
}

TEST(EffectPropertyValues, RepeatEntriesAndTheirLabels)
{
    const auto entries = V::repeatEntries(EffectRepeat{7, false, false});
    std::vector<double> counts;
    for (const auto& e : entries)
        counts.push_back(e.count);
    // Six fixed counts come first, then the current count because 7 is not among them, then the
    // two open-ended entries, which carry a count of 1.
    EXPECT_EQ(counts, (std::vector<double>{1, 2, 3, 4, 5, 10, 7, 1, 1}));
    EXPECT_TRUE(entries[7].untilNextClick);
    EXPECT_TRUE(entries[8].untilEndOfSlide);
    // A current value that the list already offers adds no entry, which leaves 6 + 2 = 8. The same
    // holds for no common value and for repeating until the next click.
    EXPECT_EQ(V::repeatEntries(EffectRepeat{3, false, false}).size(), 8u);
    EXPECT_EQ(V::repeatEntries(std::nullopt).size(), 8u);
    EXPECT_EQ(V::repeatEntries(EffectRepeat{1, true, false}).size(), 8u);

    const auto german = pellavo::l10n::Locale::fromTag(QStringLiteral("de"));
    const auto english = pellavo::l10n::Locale::fromTag(QStringLiteral("en"));
    const auto de = pellavo::core::lookupPellavoCoreLocalizations(*german);
    const auto en = pellavo::core::lookupPellavoCoreLocalizations(*english);
    // Only the number is looked for, so the test depends on the locale's decimal sign and not on
    // the wording around it.
    EXPECT_TRUE(V::repeatLabel(*de, *german, EffectRepeat{2.5, false, false}).contains("2,5"));
    EXPECT_TRUE(V::repeatLabel(*en, *english, EffectRepeat{2.5, false, false}).contains("2.5"));
    EXPECT_EQ(V::repeatLabel(*en, *english, EffectRepeat{1, false, false}), en->effectRepeatNone());
    EXPECT_EQ(V::repeatLabel(*en, *english, EffectRepeat{1, true, false}), en->effectRepeatUntilNextClick());
}

TEST(EffectPropertyValues, ParametersAtTheirDefaultAreNotStored)
{
    Tab tab({effectOf("e1", EffectClass::emphasis, "spin")});
    tab.animations->select(ids({"e1"}));
    const auto spin = AnimationCatalog::standard().byKind(EffectClass::emphasis, "spin");
    const auto amount = std::find_if(spin->params().begin(), spin->params().end(),
                                     [](const auto& spec) { return spec.name == u"amount"; });
    // Checked before amount is used, since the end iterator must not be dereferenced.
    ASSERT_NE(amount, spin->params().end());
    // Numbers outside the parameter's range are pulled to its nearest bound: 5000 becomes 3600 and
    // 0.4 becomes 1.
    EXPECT_EQ(V::numberText(*amount, 5000), "3600");
    EXPECT_EQ(V::numberText(*amount, 0.4), "1");
    ASSERT_TRUE(V::setParam(*tab.animations, "amount", V::numberText(*amount, 5000)));
    EXPECT_EQ(tab.effect(0).params.at("amount"), "3600");
    // 360 is the default, so setting it removes the stored entry. That is still a change and
    // answers true, while repeating it changes nothing and answers false.
    ASSERT_TRUE(V::setParam(*tab.animations, "amount", "360"));
    EXPECT_FALSE(tab.effect(0).params.contains("amount"));
    EXPECT_FALSE(V::setParam(*tab.animations, "amount", "360"));
    ASSERT_TRUE(V::setParam(*tab.animations, "clockwise", "false"));
    // Comparing the whole map also shows that amount has not come back.
    EXPECT_EQ(tab.effect(0).params, (std::map<QString, QString>{{"clockwise", "false"}}));
}

TEST(EffectPropertyValues, ColoursAndPaths)
{
    EXPECT_EQ(V::colourText(QColor(255, 0, 0)), "#ff0000");
    // Each channel takes two lower-case hex digits with a leading zero where needed: 1 is 01, 10
    // is 0a and 171 is ab.
    EXPECT_EQ(V::colourText(QColor(1, 10, 171)), "#010aab");
    EXPECT_EQ(V::colourOf("#e53935"), QColor(0xe5, 0x39, 0x35));
    // Text that is not a colour gives black.
    EXPECT_EQ(V::colourOf("#zzzzzz"), QColor(0, 0, 0));

    Tab tab({effectOf("e1", EffectClass::emphasis, "fillColor")});
    tab.animations->select(ids({"e1"}));
    ASSERT_TRUE(V::setParam(*tab.animations, "color", V::colourText(Qt::red)));
    EXPECT_EQ(tab.effect(0).params.at("color"), "#ff0000");

    EXPECT_EQ(V::pathPresetOf("M 0 0 C 0.1 -0.15 0.2 0.15 0.3 0"), QString("curve"));
    // A path that matches no preset has no preset name, even when it is a plain straight line.
    EXPECT_EQ(V::pathPresetOf("M 0 0 L 0.3 0.3"), std::nullopt);
    EXPECT_EQ(V::pathPresets().size(), 4u);
}

TEST(EffectPropertyValues, KeptFromFileEffectsKeepTheirRepeat)
{
    Effect kept = anim::fileEffect("e2", "a", {anim::opacityBehavior(0, 500, 0, 1)});
    Tab tab({effectOf("e1", EffectClass::entrance, "fade"), kept});
    tab.animations->select(ids({"e1", "e2"}));
    // Answers true because the recipe effect changes, though the selected effect kept from a file
    // stays at its count of 1.
    ASSERT_TRUE(V::setRepeat(*tab.animations, EffectRepeat{3, false, false}));
    EXPECT_EQ(tab.effect(0).repeat.count, 3);
    EXPECT_EQ(tab.effect(1).repeat.count, 1);
    // A parameter goes only to effects with a recipe.
    EXPECT_FALSE(V::setParam(*tab.animations, "direction", "left"));
}

} // namespace effect_property_values_test
