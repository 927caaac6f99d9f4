/*
 * Checks a catalogue of animation recipes in both directions: from an effect to the behaviours and
 * file preset ids it is written as, and from facts read out of a file back to a recipe and its
 * parameters. Small builders make single behaviours, and recognizePptx packs them into file facts,
 * so most recognition cases fit on one line. Two tables pin every recipe's ids, behaviour kinds
 * and parameters, and the later tests take the edge cases: rounding, defaults, missing values and
 * unknown ids. Recognised parameters that equal the recipe's default are left out of the result,
 * so an empty map means "recognised, all defaults" and an empty optional means "not recognised".
 */
#include "model/animation/animation_catalog.h"
#include "model/animation/effect_recipes.h"
#include "model/animation/motion_path.h"
#include "model/geometry/path_command.h"

#include <gtest/gtest.h>

namespace animation_catalog_test {

using namespace pellavo::model;

namespace {

// The tests share this const reference, so none of them can change the catalogue for another
// through it.
const AnimationCatalog& catalog()
{
    return AnimationCatalog::standard();
}

// Looks a recipe up by class and kind. The expectation does not stop the test, so an unknown kind
// comes back as a null Ref; the table tests therefore add their own ASSERT_TRUE with the row's
// name before they use it.
Ref<EffectRecipe> recipe(EffectClass cls, const char* kind)
{
    auto r = catalog().byKind(cls, QString::fromLatin1(kind));
    EXPECT_TRUE(r) << kind;
    return r;
}

// Makes an effect with exactly the given parameters. The map replaces whatever createEffect set,
// so a parameter that is not passed must come from the recipe's default. The duration is replaced
// too, by 1000 ms unless a test gives one, so tests of a recipe's own duration call createEffect
// directly.
Effect effectOf(const EffectRecipe& r, EffectParamMap params = {}, int durationMs = 1000)
{
    Effect e = r.createEffect(EffectTarget{QStringLiteral("s1")}, QStringLiteral("e1"));
    e.params = std::move(params);
    e.durationMs = durationMs;
    return e;
}

// A scale from full size to the given factors, one per axis: 1.5 means 150 percent. Both start
// values are set because growShrink is not recognised without them.
Behavior scaleTo(double x, double y)
{
    Behavior b;
    b.kind = BehaviorKind::scale;
    b.durationMs = 500;
    b.from = 1.0;
    b.fromY = 1.0;
    b.to = x;
    b.toY = y;
    return b;
}

// A turn by a signed angle, negative for counter-clockwise. No start angle is set here, which
// recognition accepts.
Behavior rotateBy(double degrees)
{
    Behavior b;
    b.kind = BehaviorKind::rotate;
    b.durationMs = 500;
    b.to = degrees;
    return b;
}

// A straight move by (x, y) from the origin, in fractions rather than percent: 0.3 is read back as
// distance 30. Positive y points down.
Behavior lineTo(double x, double y)
{
    Behavior b;
    b.kind = BehaviorKind::move;
    b.durationMs = 500;
    b.path = PathData{MoveTo::make({0, 0}), LineTo::make({x, y})};
    return b;
}

// The word names the way the wipe travels, not the edge it starts from, so "down" is read back as
// direction "top". The flag has to agree with the effect class: true for an entrance, false for an
// exit.
Behavior wipe(const char* word, bool in)
{
    Behavior b;
    b.kind = BehaviorKind::reveal;
    b.durationMs = 500;
    b.reveal = QStringLiteral("wipe");
    b.revealDirection = QString::fromLatin1(word);
    b.revealIn = in;
    return b;
}

// Runs recognition with PPTX facts alone. The ODP id is left unset on purpose, since a given ODP
// id decides the lookup and the PPTX id is then not tried.
std::optional<RecognizedEffect> recognizePptx(EffectClass cls, int presetId, std::vector<Behavior> behaviors,
                                              std::optional<int> subtype = std::nullopt)
{
    EffectFileFacts facts;
    facts.effectClass = cls;
    facts.pptxPresetId = presetId;
    facts.pptxSubtype = subtype;
    facts.behaviors = std::move(behaviors);
    return catalog().recognize(facts);
}

} // namespace

TEST(AnimationCatalog, RegistersTheSeventeenRecipesInOrder)
{
    // Within a class the order is the catalogue's own; the order of the classes comes from the
    // loop below.
    const char* expected[][2] = {
        {"entrance", "appear"}, {"entrance", "fade"},   {"entrance", "fly"},          {"entrance", "zoom"},
        {"entrance", "wipe"},   {"exit", "disappear"},  {"exit", "fade"},             {"exit", "fly"},
        {"exit", "zoom"},       {"exit", "wipe"},       {"emphasis", "growShrink"},   {"emphasis", "spin"},
        {"emphasis", "pulse"},  {"emphasis", "transparency"}, {"emphasis", "fillColor"},
        {"motionPath", "line"}, {"motionPath", "path"},
    };
    std::vector<Ref<EffectRecipe>> all;
    for (EffectClass cls : {EffectClass::entrance, EffectClass::exit, EffectClass::emphasis, EffectClass::motionPath})
        for (const auto& r : catalog().recipesOf(cls))
            all.push_back(r);
    // This must stop the test on a mismatch, because the loop below indexes the 17 expected rows
    // by the catalogue's count.
    ASSERT_EQ(all.size(), 17u);
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(effectClassName(all[i]->effectClass()), expected[i][0]);
        EXPECT_EQ(all[i]->kind(), expected[i][1]);
    }
    // Effects kept as they stood in a file have a class of their own, and that class has no
    // recipes.
    EXPECT_TRUE(catalog().recipesOf(EffectClass::file).empty());
    EXPECT_EQ(all[1]->toString(), "EffectRecipe(entrance fade)");
}

// What each recipe writes into a file and gives a new effect, and the file ids
// it is read back from, as the two formats' preset lists have them.
TEST(AnimationCatalog, EachRecipeWritesItsFilePresetsAndReadsItsAliasesBack)
{
    using K = BehaviorKind;
    // One recipe's file identity. "kinds" lists what the recipe animates and "required" what a
    // file effect must hold to be read as it; zoom writes scale and opacity but needs only the
    // scale. The visibility step that accompanies an effect is not listed: an exit fly also hides
    // the shape at its end, yet its kinds name just the move.
    struct Row {
        EffectClass cls;
        const char* kind;
        const char* odp;
        int pptx;
        int newDurationMs;
        std::vector<K> kinds;
        std::vector<K> required;
        // These lists must match the recipe's aliases in number as well as content. The line
        // recipe counts its main ids among its aliases, so "ooo-motionpath-down" and 42 appear
        // twice in its row, while zoom lists just the additional ids.
        std::vector<const char*> odpAliases;
        std::vector<int> pptxAliases;
    };
    const Row rows[] = {
        {EffectClass::entrance, "appear", "ooo-entrance-appear", 1, 1, {K::visibility}, {K::visibility}, {}, {}},
        {EffectClass::entrance, "fade", "ooo-entrance-fade-in", 10, 500, {K::opacity}, {K::opacity}, {}, {}},
        {EffectClass::entrance, "fly", "ooo-entrance-fly-in", 2, 500, {K::move}, {K::move}, {}, {}},
        {EffectClass::entrance, "zoom", "ooo-entrance-fade-in-and-zoom", 53, 500, {K::scale, K::opacity}, {K::scale},
         {"ooo-entrance-zoom"}, {23}},
        {EffectClass::entrance, "wipe", "ooo-entrance-wipe", 22, 500, {K::reveal}, {K::reveal}, {}, {}},
        {EffectClass::exit, "disappear", "ooo-exit-disappear", 1, 1, {K::visibility}, {K::visibility}, {}, {}},
        {EffectClass::exit, "fade", "ooo-exit-fade-out", 10, 500, {K::opacity}, {K::opacity}, {}, {}},
        {EffectClass::exit, "fly", "ooo-exit-fly-out", 2, 500, {K::move}, {K::move}, {}, {}},
        {EffectClass::exit, "zoom", "ooo-exit-fade-out-and-zoom", 53, 500, {K::scale, K::opacity}, {K::scale},
         {"ooo-exit-zoom"}, {23}},
        {EffectClass::exit, "wipe", "ooo-exit-wipe", 22, 500, {K::reveal}, {K::reveal}, {}, {}},
        {EffectClass::emphasis, "growShrink", "ooo-emphasis-grow-and-shrink", 6, 2000, {K::scale}, {K::scale}, {}, {}},
        {EffectClass::emphasis, "spin", "ooo-emphasis-spin", 8, 2000, {K::rotate}, {K::rotate}, {}, {}},
        {EffectClass::emphasis, "pulse", "ooo-emphasis-flash-bulb", 26, 500, {K::scale, K::opacity}, {K::scale}, {}, {}},
        {EffectClass::emphasis, "transparency", "ooo-emphasis-transparency", 9, 2000, {K::opacity}, {K::opacity}, {},
         {}},
        {EffectClass::emphasis, "fillColor", "ooo-emphasis-fill-color", 1, 2000, {K::color}, {K::color}, {}, {}},
        {EffectClass::motionPath, "line", "ooo-motionpath-down", 42, 2000, {K::move}, {K::move},
         {"ooo-motionpath-down", "ooo-motionpath-up", "ooo-motionpath-left", "ooo-motionpath-right", "ooo-motionpath-diagonal-down-right",
          "ooo-motionpath-diagonal-up-right"},
         {42, 64, 35, 63, 49, 56}},
        {EffectClass::motionPath, "path", "libo-motionpath-curve", 0, 2000, {K::move}, {K::move},
         {"libo-motionpath-polygon", "libo-motionpath-freeform-line", ""}, {}},
    };
    for (const Row& row : rows) {
        const std::string name = effectClassName(row.cls).toStdString() + " " + row.kind;
        const auto r = recipe(row.cls, row.kind);
        ASSERT_TRUE(r) << name;
        // Made with the defaults, which matters for the line recipe: its preset ids depend on the
        // direction, and the default "down" gives 42.
        const Effect made = r->createEffect(EffectTarget{QStringLiteral("s1")}, QStringLiteral("e1"));
        EXPECT_EQ(made.durationMs, row.newDurationMs) << name << ": a new effect's duration";
        EXPECT_EQ(r->odpPresetIdFor(made), QString::fromLatin1(row.odp)) << name << ": the ODP preset written";
        EXPECT_EQ(r->pptxPresetIdFor(made), row.pptx) << name << ": the PPTX preset written";
        EXPECT_EQ(r->behaviorKinds(), row.kinds) << name << ": the kinds of its behaviours";
        EXPECT_EQ(r->requiredKinds(), row.required) << name << ": the kinds a file effect must hold";
        EXPECT_EQ(catalog().byOdpId(row.cls, QString::fromLatin1(row.odp)), r) << name << ": read by its ODP preset";
        EXPECT_EQ(catalog().byPptxId(row.cls, row.pptx), r) << name << ": read by its PPTX preset";
        for (const char* alias : row.odpAliases)
            EXPECT_EQ(catalog().byOdpId(row.cls, QString::fromLatin1(alias)), r) << name << ": ODP alias " << alias;
        for (int alias : row.pptxAliases)
            EXPECT_EQ(catalog().byPptxId(row.cls, alias), r) << name << ": PPTX alias " << alias;
        // The loops above prove that each listed alias is found; comparing the sizes also catches
        // an alias the recipe has but the row lacks.
        EXPECT_EQ(r->odpAliases().size(), row.odpAliases.size()) << name << ": ODP aliases";
        EXPECT_EQ(r->pptxAliases().size(), row.pptxAliases.size()) << name << ": PPTX aliases";
    }
}

// The parameters each recipe offers in the animation pane, their defaults and
// what they accept.
TEST(EffectRecipe, EachRecipeDeclaresItsParametersWithTheirDefaultsAndRanges)
{
    using P = EffectParamKind;
    // Fly may come from corners as well as edges, while wipe takes the four edges only. A corner
    // is therefore a valid value for one and refused by the other, though both parameters are
    // called "direction".
    const std::vector<QString> eight{"top", "topRight", "right", "bottomRight", "bottom", "bottomLeft", "left", "topLeft"};
    const std::vector<QString> four{"top", "right", "bottom", "left"};
    // The values are name, kind, default, choices, minimum and maximum. The range counts for
    // numbers; the other kinds carry 0 and 0.
    const EffectParamSpec fly{"direction", P::choice, "bottom", eight, 0, 0};
    const EffectParamSpec wipe{"direction", P::choice, "bottom", four, 0, 0};
    struct Row {
        EffectClass cls;
        const char* kind;
        std::vector<EffectParamSpec> params;
    };
    const Row rows[] = {
        {EffectClass::entrance, "appear", {}},
        {EffectClass::entrance, "fade", {}},
        {EffectClass::entrance, "fly", {fly}},
        {EffectClass::entrance, "zoom", {}},
        {EffectClass::entrance, "wipe", {wipe}},
        {EffectClass::exit, "disappear", {}},
        {EffectClass::exit, "fade", {}},
        {EffectClass::exit, "fly", {fly}},
        {EffectClass::exit, "zoom", {}},
        {EffectClass::exit, "wipe", {wipe}},
        {EffectClass::emphasis,
         "growShrink",
         {{"amount", P::number, "150", {}, 10, 400}, {"axis", P::choice, "both", {"both", "horizontal", "vertical"}, 0, 0}}},
        {EffectClass::emphasis,
         "spin",
         {{"amount", P::number, "360", {}, 1, 3600}, {"clockwise", P::flag, "true", {}, 0, 0}}},
        {EffectClass::emphasis, "pulse", {}},
        {EffectClass::emphasis, "transparency", {{"amount", P::number, "50", {}, 0, 100}}},
        {EffectClass::emphasis, "fillColor", {{"color", P::color, "#e53935", {}, 0, 0}}},
        {EffectClass::motionPath,
         "line",
         {{"direction", P::choice, "down", {"down", "up", "left", "right", "downRight", "upRight"}, 0, 0},
          {"distance", P::number, "25", {}, 1, 200}}},
        {EffectClass::motionPath, "path", {{"path", P::path, "M 0 0 C 0.1 -0.15 0.2 0.15 0.3 0", {}, 0, 0}}},
    };
    for (const Row& row : rows) {
        const auto r = recipe(row.cls, row.kind);
        ASSERT_TRUE(r) << row.kind;
        // Stops on a different count, since the loop below indexes both lists with the same i.
        ASSERT_EQ(r->params().size(), row.params.size()) << effectClassName(row.cls).toStdString() << " " << row.kind;
        for (size_t i = 0; i < row.params.size(); ++i)
            EXPECT_EQ(r->params()[i], row.params[i]) << effectClassName(row.cls).toStdString() << " " << row.kind
                                                     << ": " << r->params()[i].toString().toStdString();
    }
}

TEST(AnimationCatalog, FileIdsAreKeyedByClass)
{
    // The same number means different things in different classes: 1 is appear, disappear or
    // fillColor. A lookup by id alone would be ambiguous.
    EXPECT_EQ(catalog().byPptxId(EffectClass::entrance, 1)->kind(), "appear");
    EXPECT_EQ(catalog().byPptxId(EffectClass::exit, 1)->kind(), "disappear");
    EXPECT_EQ(catalog().byPptxId(EffectClass::emphasis, 1)->kind(), "fillColor");
    EXPECT_EQ(catalog().byPptxId(EffectClass::motionPath, 42)->kind(), "line");
    EXPECT_EQ(catalog().byPptxId(EffectClass::motionPath, 64)->kind(), "line");
    EXPECT_EQ(catalog().byPptxId(EffectClass::motionPath, 0)->kind(), "path");
    EXPECT_EQ(catalog().byOdpId(EffectClass::motionPath, QString())->kind(), "path");
    EXPECT_EQ(catalog().byOdpId(EffectClass::motionPath, "ooo-motionpath-up")->kind(), "line");
    EXPECT_EQ(catalog().byOdpId(EffectClass::entrance, "ooo-entrance-zoom")->kind(), "zoom");
    EXPECT_EQ(catalog().byPptxId(EffectClass::exit, 23)->kind(), "zoom");
    // 42 is known, but as a motion path. An id from another class gives a null Ref and is not
    // looked for elsewhere.
    EXPECT_FALSE(catalog().byPptxId(EffectClass::entrance, 42));
    EXPECT_FALSE(catalog().byOdpId(EffectClass::exit, "ooo-entrance-appear"));
}

TEST(AnimationCatalog, RecipeForNeedsClassAndKind)
{
    Effect e;
    e.effectClass = EffectClass::exit;
    e.preset = "fade";
    EXPECT_EQ(catalog().recipeFor(e), catalog().byKind(EffectClass::exit, "fade"));
    // "spin" exists as an emphasis, but this effect is an exit, so the pair matches nothing.
    e.preset = "spin";
    EXPECT_FALSE(catalog().recipeFor(e));
    e.effectClass = EffectClass::file;
    e.preset = "fade";
    EXPECT_FALSE(catalog().recipeFor(e));
}

TEST(EffectRecipe, CreatesEffectsWithTheRecipeDefaults)
{
    // The target has more than a shape id here, so the comparison below shows that createEffect
    // carries all of it over.
    const EffectTarget target{QStringLiteral("s1"), 3, 4};
    const Effect appear = recipe(EffectClass::entrance, "appear")->createEffect(target, "e7", EffectTrigger::withPrevious);
    EXPECT_EQ(appear.id, "e7");
    EXPECT_EQ(appear.target, target);
    EXPECT_EQ(appear.effectClass, EffectClass::entrance);
    EXPECT_EQ(appear.preset, "appear");
    EXPECT_EQ(appear.trigger, EffectTrigger::withPrevious);
    EXPECT_EQ(appear.durationMs, 1); // instant
    // A new effect stores neither parameters nor behaviours. Parameter values come from the
    // recipe's defaults and behaviours are built when asked for.
    EXPECT_TRUE(appear.params.empty());
    EXPECT_TRUE(appear.behaviors.empty());
    EXPECT_EQ(appear.repeat, EffectRepeat::once());
    EXPECT_EQ(appear.delayMs, 0);
    EXPECT_EQ(recipe(EffectClass::emphasis, "spin")->createEffect(target, "e8").durationMs, 2000);
    EXPECT_EQ(recipe(EffectClass::exit, "fade")->createEffect(target, "e9").durationMs, 500);
}

TEST(EffectRecipe, ParamValuesFallBackToDefaults)
{
    auto fly = recipe(EffectClass::entrance, "fly");
    EXPECT_EQ(fly->paramValue(effectOf(*fly, {{"direction", "left"}}), u"direction"), "left");
    // A value that is not among the choices is treated like a missing one and gives the default.
    EXPECT_EQ(fly->paramValue(effectOf(*fly, {{"direction", "north"}}), u"direction"), "bottom");
    // A name the recipe does not declare is a programming error, not bad data, so it throws
    // instead of falling back.
    EXPECT_THROW((void)fly->paramValue(effectOf(*fly), u"amount"), std::logic_error);

    // Sets just the kind and the range, so the checks below show that accepts needs neither a name
    // nor a default for these kinds.
    auto spec = [](EffectParamKind kind, int min = 0, int max = 0) {
        EffectParamSpec s;
        s.kind = kind;
        s.min = min;
        s.max = max;
        return s;
    };
    // The range includes its ends: 400 passes and 401 does not. Numbers must be whole, so 15.5 is
    // refused although it lies between 10 and 400.
    EXPECT_TRUE(EffectRecipe::accepts(spec(EffectParamKind::number, 10, 400), u"400"));
    EXPECT_FALSE(EffectRecipe::accepts(spec(EffectParamKind::number, 10, 400), u"401"));
    EXPECT_FALSE(EffectRecipe::accepts(spec(EffectParamKind::number, 10, 400), u"15.5"));
    EXPECT_FALSE(EffectRecipe::accepts(spec(EffectParamKind::number, 10, 400), u""));
    EXPECT_TRUE(EffectRecipe::accepts(spec(EffectParamKind::flag), u"false"));
    // Flags are compared with their case, while hex digits of a colour may be in either case.
    EXPECT_FALSE(EffectRecipe::accepts(spec(EffectParamKind::flag), u"True"));
    EXPECT_TRUE(EffectRecipe::accepts(spec(EffectParamKind::color), u"#A0b1C2"));
    // A colour parameter needs the leading "#", unlike parseFixedColorHex, which also takes the
    // bare six digits.
    EXPECT_FALSE(EffectRecipe::accepts(spec(EffectParamKind::color), u"a0b1c2"));
    EXPECT_FALSE(EffectRecipe::accepts(spec(EffectParamKind::color), u"#a0b1cg"));
    // Being accepted does not mean that a path can be drawn: "M" passes here. Text that cannot be
    // parsed is dealt with later, when the behaviours are built.
    EXPECT_TRUE(EffectRecipe::accepts(spec(EffectParamKind::path), u"M"));
    EXPECT_FALSE(EffectRecipe::accepts(spec(EffectParamKind::path), u""));
    EXPECT_FALSE(EffectRecipe::accepts(spec(EffectParamKind::path), QString(65537, u' ')));

    // Given just a recipe, toMap spells out every default, whereas recognition leaves defaults
    // out.
    const EffectParamMap defaults = EffectParams::toMap(*recipe(EffectClass::emphasis, "growShrink"));
    EXPECT_EQ(defaults, (EffectParamMap{{"amount", "150"}, {"axis", "both"}}));
}

// Positions are formulas for the shape's centre, with the slide running from 0 to 1. At
// "1+width/2" the centre lies half a width past the right edge, so the shape is just out of sight;
// plain "x" and "y" are its own place.
TEST(EffectRecipe, FlyPositionsStartJustBeyondTheNamedEdge)
{
    auto fly = recipe(EffectClass::entrance, "fly");
    auto fromOf = [&](const char* direction) {
        const auto behaviors = fly->behaviors(effectOf(*fly, {{"direction", direction}}));
        EXPECT_EQ(behaviors.size(), 2u);
        EXPECT_EQ(behaviors[1].toPosition, (AnimPosition{"x", "y"}));
        // Returns a copy, as the list of behaviours ends with this lambda.
        return *behaviors[1].fromPosition;
    };
    EXPECT_EQ(fromOf("topLeft"), (AnimPosition{"0-width/2", "0-height/2"}));
    // "north" is no known direction, so the default "bottom" applies and the shape starts below
    // the slide.
    EXPECT_EQ(fromOf("north"), (AnimPosition{"x", "1+height/2"}));
    EXPECT_EQ(fromOf("right"), (AnimPosition{"1+width/2", "y"}));

    auto flyOut = recipe(EffectClass::exit, "fly");
    const auto out = flyOut->behaviors(effectOf(*flyOut, {{"direction", "bottomRight"}}, 800));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].fromPosition, (AnimPosition{"x", "y"}));
    EXPECT_EQ(out[0].toPosition, (AnimPosition{"1+width/2", "1+height/2"}));
    // The shape is hidden in the last millisecond, 800 - 1 = 799, so the move is seen almost to
    // its end before the shape goes.
    EXPECT_EQ(out[1], Behavior::visibility(false, 799, 1));
}

TEST(EffectRecipe, BuildsTheBehavioursOfEachRecipe)
{
    auto fadeOut = recipe(EffectClass::exit, "fade");
    const auto fade = fadeOut->behaviors(effectOf(*fadeOut, {}, 1));
    ASSERT_EQ(fade.size(), 2u);
    // With a duration of 1 the hiding step starts at 0 and cannot become negative.
    EXPECT_EQ(fade[1], Behavior::visibility(false, 0, 1)); // d below 2 hides at 0

    auto grow = recipe(EffectClass::emphasis, "growShrink");
    const auto vertical = grow->behaviors(effectOf(*grow, {{"amount", "200"}, {"axis", "vertical"}}));
    ASSERT_EQ(vertical.size(), 1u);
    // With the axis "vertical" the width stays at factor 1, and 200 percent becomes 2.0 for the
    // height alone.
    EXPECT_EQ(vertical[0].to, 1.0);
    EXPECT_EQ(vertical[0].toY, 2.0);

    auto spin = recipe(EffectClass::emphasis, "spin");
    // The amount is stored without a sign; "clockwise" set to false makes the 90 negative.
    EXPECT_EQ(spin->behaviors(effectOf(*spin, {{"amount", "90"}, {"clockwise", "false"}}))[0].to, -90.0);
    EXPECT_FALSE(spin->behaviors(effectOf(*spin))[0].from.has_value());

    auto pulse = recipe(EffectClass::emphasis, "pulse");
    const auto tiny = pulse->behaviors(effectOf(*pulse, {}, 1));
    ASSERT_EQ(tiny.size(), 4u);
    // Halving 1 ms in whole numbers gives 0, but a part must last at least 1 ms, so each of the
    // four behaviours does.
    for (const auto& b : tiny)
        EXPECT_EQ(b.durationMs, 1);
    EXPECT_EQ(tiny[1].offsetMs, 0);
    const auto normal = pulse->behaviors(effectOf(*pulse, {}, 501));
    // Of 501 ms the second half starts at 250 and lasts 501 - 250 = 251, so the odd millisecond
    // goes to the second half and the total is kept.
    EXPECT_EQ(normal[1].offsetMs, 250);
    EXPECT_EQ(normal[1].durationMs, 251);

    auto transparency = recipe(EffectClass::emphasis, "transparency");
    // The parameter is transparency but the behaviour animates opacity, so 25 percent becomes 1 -
    // 0.25 = 0.75.
    EXPECT_DOUBLE_EQ(*transparency->behaviors(effectOf(*transparency, {{"amount", "25"}}))[0].to, 0.75);

    auto fill = recipe(EffectClass::emphasis, "fillColor");
    const auto color = fill->behaviors(effectOf(*fill));
    EXPECT_EQ(color[0].colorTarget, ColorTarget::fill);
    EXPECT_EQ(color[0].toColor, FixedColor(0xe53935));
    EXPECT_FALSE(color[0].fromColor.has_value());

    auto line = recipe(EffectClass::motionPath, "line");
    const auto upRight = line->behaviors(effectOf(*line, {{"direction", "upRight"}, {"distance", "40"}}));
    // 40 percent becomes 0.4 along each axis, not along the diagonal. Up is negative because y
    // grows downwards.
    EXPECT_EQ(MotionPath::toPathString(*upRight[0].path), "M 0 0 L 0.4 -0.4");

    auto path = recipe(EffectClass::motionPath, "path");
    // "A 1 2" is not empty, so it passes as a parameter, but it does not parse as a motion path.
    // The default path takes its place, so the effect still moves.
    EXPECT_EQ(*path->behaviors(effectOf(*path, {{"path", "A 1 2"}}))[0].path, *MotionPath::parse(defaultMotionPath));
    EXPECT_EQ(MotionPath::toPathString(*path->behaviors(effectOf(*path, {{"path", "M 0 0 L 0.5 0"}}))[0].path),
              "M 0 0 L 0.5 0");

    auto wipeIn = recipe(EffectClass::entrance, "wipe");
    const auto w = wipeIn->behaviors(effectOf(*wipeIn, {{"direction", "top"}}));
    // The direction names the edge where the wipe starts, so one from the top travels "down".
    // Recognition has to turn this mapping round.
    EXPECT_EQ(w[1].revealDirection, "down");
    EXPECT_EQ(w[1].revealIn, true);
}

TEST(AnimationCatalog, RecognisesGrowShrinkParameters)
{
    // Keeps "not recognised" (no value) apart from "recognised with defaults" (an empty map).
    auto params = [](double x, double y) -> std::optional<EffectParamMap> {
        auto r = recognizePptx(EffectClass::emphasis, 6, {scaleTo(x, y)});
        if (!r)
            return std::nullopt;
        EXPECT_EQ(r->recipe->kind(), "growShrink");
        return r->params;
    };
    EXPECT_EQ(params(1.5, 1.5), EffectParamMap{});
    // Both axes change but by different factors, which one amount and an axis cannot express, so
    // the effect is refused rather than approximated.
    EXPECT_FALSE(params(1.5, 1.2));
    EXPECT_EQ(params(1.0, 2.0), (EffectParamMap{{"amount", "200"}, {"axis", "vertical"}}));
    // A factor of 5.0 would be 500 percent, above the maximum of 400. The amount is left out and
    // the axis alone is kept.
    EXPECT_EQ(params(5.0, 1.0), (EffectParamMap{{"axis", "horizontal"}}));
    // Each scale fits the recipe by itself, but two of them are more than it can stand for.
    EXPECT_FALSE(recognizePptx(EffectClass::emphasis, 6, {scaleTo(1.5, 1.5), scaleTo(1.5, 1.5)}));
}

TEST(AnimationCatalog, RecognisesSpinWipeAndLineParameters)
{
    // 0.4 degrees rounds to 0, below the smallest amount of 1, so this is not taken for a spin.
    EXPECT_FALSE(recognizePptx(EffectClass::emphasis, 8, {rotateBy(0.4)}));
    EXPECT_EQ(recognizePptx(EffectClass::emphasis, 8, {rotateBy(-90)})->params,
              (EffectParamMap{{"amount", "90"}, {"clockwise", "false"}}));

    EXPECT_EQ(recognizePptx(EffectClass::exit, 22, {wipe("down", false)})->params,
              (EffectParamMap{{"direction", "top"}}));
    // A wipe that reveals the shape contradicts an exit, so the flag is checked against the class.
    EXPECT_FALSE(recognizePptx(EffectClass::exit, 22, {wipe("down", true)}));
    EXPECT_FALSE(recognizePptx(EffectClass::exit, 22, {wipe("in", false)}));

    // The file id is 42 each time, whose direction is down, so any other direction in the results
    // was read from the path itself.
    auto line = [](double x, double y) -> std::optional<EffectParamMap> {
        auto r = recognizePptx(EffectClass::motionPath, 42, {lineTo(x, y)});
        return r ? std::optional(r->params) : std::nullopt;
    };
    // "down" (the direction of the file id 42) is the default and is dropped.
    EXPECT_EQ(line(0.3, 0.0), (EffectParamMap{{"direction", "right"}, {"distance", "30"}}));
    // The distance is the longer of the two sides, 0.3 giving 30, and not the diagonal length of
    // about 0.36.
    EXPECT_EQ(line(0.2, 0.3), (EffectParamMap{{"direction", "downRight"}, {"distance", "30"}}));
    EXPECT_FALSE(line(0.0, 0.0));
    // Even a tiny second component makes the line diagonal; it is not snapped to the nearest axis.
    EXPECT_EQ(line(0.1, 0.0001), (EffectParamMap{{"direction", "downRight"}, {"distance", "10"}}));
    EXPECT_EQ(line(-0.2, 0.0), (EffectParamMap{{"direction", "left"}, {"distance", "20"}}));
    // Down-left is not among the six directions the line recipe offers, so there is nothing to map
    // it to.
    EXPECT_FALSE(line(-0.2, 0.2));
    // Down by 25 percent equals both defaults, so nothing is left to store.
    EXPECT_EQ(line(0.0, 0.25), EffectParamMap{});
}

TEST(AnimationCatalog, RecognitionChecksBehaviourKinds)
{
    Behavior fade;
    fade.kind = BehaviorKind::opacity;
    fade.from = 0.0;
    fade.to = 1.0;
    // The id alone would match appear, but a fade holds no visibility change, so the required kind
    // is missing.
    EXPECT_FALSE(recognizePptx(EffectClass::entrance, 1, {fade}));
    EXPECT_EQ(recognizePptx(EffectClass::entrance, 1, {Behavior::visibility(true)})->recipe->kind(), "appear");
    EXPECT_FALSE(recognizePptx(EffectClass::exit, 1, {}));
    EXPECT_EQ(recognizePptx(EffectClass::exit, 1, {Behavior::visibility(false)})->recipe->kind(), "disappear");
    // Zoom needs a scale; its opacity is optional.
    EXPECT_EQ(recognizePptx(EffectClass::entrance, 53, {scaleTo(1, 1)})->recipe->kind(), "zoom");
    EXPECT_FALSE(recognizePptx(EffectClass::entrance, 53, {fade}));
    // An unknown preset id finds nothing, and an unknown ODP id is not retried as PPTX.
    EXPECT_FALSE(recognizePptx(EffectClass::entrance, 999, {Behavior::visibility(true)}));
    EffectFileFacts facts;
    facts.effectClass = EffectClass::entrance;
    facts.odpPresetId = QStringLiteral("ooo-entrance-unknown");
    // With a visibility change this id would give appear by itself. The result stays empty because
    // the ODP id was given and is unknown.
    facts.pptxPresetId = 1;
    facts.behaviors = {Behavior::visibility(true)};
    EXPECT_FALSE(catalog().recognize(facts));
}

TEST(AnimationCatalog, ReadsDirectionsFromFileSubtypes)
{
    EffectFileFacts facts;
    facts.effectClass = EffectClass::entrance;
    facts.odpPresetId = QStringLiteral("ooo-entrance-fly-in");
    facts.odpSubtype = QStringLiteral("from-top-right");
    // The move has no positions, so the direction can come only from the subtype above.
    Behavior move;
    move.kind = BehaviorKind::move;
    facts.behaviors = {Behavior::visibility(true), move};
    EXPECT_EQ(catalog().recognize(facts)->params, (EffectParamMap{{"direction", "topRight"}}));

    // Subtype 12 is bottomLeft, which a wipe refuses: the default direction stays.
    auto r = recognizePptx(EffectClass::entrance, 22, {wipe("up", true)}, 12);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->params, EffectParamMap{});

    // Clears the subtype and the behaviours of the fly case, which would otherwise carry over into
    // the line case.
    facts = {};
    facts.effectClass = EffectClass::motionPath;
    facts.odpPresetId = QStringLiteral("ooo-motionpath-left");
    // The id says left, but a line of no length has neither direction nor distance, and the id
    // does not fill them in.
    facts.behaviors = {lineTo(0, 0.0)};
    EXPECT_FALSE(catalog().recognize(facts)); // the line itself must say something
    facts.behaviors = {lineTo(-0.5, 0.0)};
    EXPECT_EQ(catalog().recognize(facts)->params, (EffectParamMap{{"direction", "left"}, {"distance", "50"}}));
}

TEST(EffectRecipe, WritesPresetIdsAndSubtypes)
{
    auto flyOut = recipe(EffectClass::exit, "fly");
    const Effect e = effectOf(*flyOut, {{"direction", "bottomLeft"}});
    // The same direction is written with "to-" for an exit and "from-" for an entrance.
    EXPECT_EQ(flyOut->odpSubtypeFor(e), "to-bottom-left");
    EXPECT_EQ(flyOut->pptxSubtypeFor(e), 12);
    EXPECT_EQ(flyOut->pptxPresetIdFor(e), 2);

    auto wipeIn = recipe(EffectClass::entrance, "wipe");
    EXPECT_EQ(wipeIn->odpSubtypeFor(effectOf(*wipeIn)), "from-bottom");
    EXPECT_EQ(wipeIn->pptxSubtypeFor(effectOf(*wipeIn, {{"direction", "left"}})), 8);

    auto line = recipe(EffectClass::motionPath, "line");
    const Effect up = effectOf(*line, {{"direction", "up"}});
    // A line has its direction in the preset id itself, 64 for up against 42 for down, so it needs
    // no ODP subtype and its PPTX subtype is 0.
    EXPECT_EQ(line->odpPresetIdFor(up), "ooo-motionpath-up");
    EXPECT_EQ(line->pptxPresetIdFor(up), 64);
    EXPECT_FALSE(line->odpSubtypeFor(up).has_value());
    EXPECT_EQ(line->pptxSubtypeFor(up), 0);

    auto fade = recipe(EffectClass::entrance, "fade");
    EXPECT_EQ(fade->odpPresetIdFor(effectOf(*fade)), "ooo-entrance-fade-in");
    EXPECT_FALSE(fade->odpSubtypeFor(effectOf(*fade)).has_value());
}

TEST(AnimationCatalog, ResolvesBehavioursThroughTheRecipe)
{
    auto appear = recipe(EffectClass::entrance, "appear");
    const Effect e = effectOf(*appear);
    EXPECT_EQ(catalog().resolvedBehaviors(e), (std::vector<Behavior>{Behavior::visibility(true)}));
    Effect unknown = e;
    unknown.preset = "nothing";
    // Without a recipe an entrance still resolves to showing the shape, so an unknown preset does
    // not leave it hidden. An emphasis has no such need and resolves to nothing.
    EXPECT_EQ(catalog().resolvedBehaviors(unknown), (std::vector<Behavior>{Behavior::visibility(true)}));
    unknown.effectClass = EffectClass::emphasis;
    EXPECT_TRUE(catalog().resolvedBehaviors(unknown).empty());
}

TEST(FixedColorHex, WritesAndParsesSixDigits)
{
    // Leading zeros are kept, so the text is six digits long even for black.
    EXPECT_EQ(fixedColorHex(FixedColor(0x00a0ff)), "00a0ff");
    EXPECT_EQ(fixedColorHex(FixedColor(0)), "000000");
    EXPECT_EQ(parseFixedColorHex(u"#E53935"), FixedColor(0xe53935));
    EXPECT_EQ(parseFixedColorHex(u"e53935"), FixedColor(0xe53935));
    // One "#" may be left out or given, but a second one counts as a wrong character.
    EXPECT_FALSE(parseFixedColorHex(u"##e53935"));
    EXPECT_FALSE(parseFixedColorHex(u"#e5393"));
    EXPECT_FALSE(parseFixedColorHex(u"#e5393z"));
}

TEST(AnimationCatalog, BehavioursWithoutTheirValuesAreNotRecognised)
{
    // Files may leave out any of the optional values; an effect missing one that
    // its recipe reads is kept as a file effect rather than read through.
    Behavior scaleNoTo = scaleTo(1.5, 1.5);
    scaleNoTo.to.reset();
    Behavior scaleNoToY = scaleTo(1.5, 1.5);
    scaleNoToY.toY.reset();
    Behavior scaleNoFrom = scaleTo(1.5, 1.5);
    scaleNoFrom.from.reset();
    EXPECT_FALSE(recognizePptx(EffectClass::emphasis, 6, {scaleNoTo}));
    EXPECT_FALSE(recognizePptx(EffectClass::emphasis, 6, {scaleNoToY}));
    // The start matters as well as the end: without it the factors have nothing to be measured
    // against.
    EXPECT_FALSE(recognizePptx(EffectClass::emphasis, 6, {scaleNoFrom}));

    Behavior turn = rotateBy(90);
    turn.to.reset();
    EXPECT_FALSE(recognizePptx(EffectClass::emphasis, 8, {turn}));
    // Without a start angle the turn counts from 0.
    Behavior fromless = rotateBy(90);
    fromless.from.reset();
    EXPECT_TRUE(recognizePptx(EffectClass::emphasis, 8, {fromless}));

    Behavior fade;
    fade.kind = BehaviorKind::opacity;
    fade.durationMs = 500;
    // An opacity with a start but no end does not say how transparent the shape becomes, so no
    // amount can be derived.
    fade.from = 1.0;
    EXPECT_FALSE(recognizePptx(EffectClass::emphasis, 9, {fade}));

    Behavior paint;
    paint.kind = BehaviorKind::color;
    paint.durationMs = 500;
    paint.colorTarget = ColorTarget::fill;
    // The target is set but the colour is missing. Adding just the colour below makes the same
    // behaviour a fillColor, which shows what the refusal rested on.
    EXPECT_FALSE(recognizePptx(EffectClass::emphasis, 1, {paint}));
    paint.toColor = FixedColor(0x336699);
    ASSERT_TRUE(recognizePptx(EffectClass::emphasis, 1, {paint}));
    EXPECT_EQ(recognizePptx(EffectClass::emphasis, 1, {paint})->recipe->kind(), "fillColor");

    Behavior wipeWithoutWord = wipe("down", false);
    wipeWithoutWord.revealDirection.reset();
    EXPECT_FALSE(recognizePptx(EffectClass::exit, 22, {wipeWithoutWord}));
    Behavior pathless = lineTo(0.1, 0);
    // The id 42 names a direction, but without a path there is no distance to read, so the id does
    // not suffice.
    pathless.path.reset();
    EXPECT_FALSE(recognizePptx(EffectClass::motionPath, 42, {pathless}));
}

} // namespace animation_catalog_test
