/*
 * Checks the Effect value type on its own, with no deck or compiler: how long it is active,
 * whether its target starts hidden, which behaviours it falls back to, and how it is copied,
 * compared, hashed and printed. Most tests start from sampleEffect, a well-filled effect, or from
 * fileEffect, whose class can only be learned from its parameters or behaviours. Rules with many
 * cases are written as tables whose row text shows up when a check fails. Equality underlies many
 * of the other checks, so what it ignores, such as extras, has to be checked separately.
 */
#include "model/animation/effect.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>

namespace animation_effect_test {

using namespace pellavo::model;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The content is not examined; it only has to make extras non-empty.
Extras someExtras()
{
    return Extras(SourceFormat::pptx, {ExtraItem{"cTn", "extLst", "<p:extLst/>"}});
}

// The stored class is fixed to file, so the outcome depends on the fileClass parameter or, without
// one, on the behaviours.
Effect fileEffect(std::map<QString, QString> params, std::vector<Behavior> behaviors = {})
{
    Effect e;
    e.id = "e9";
    e.target = {.objectId = "s1"};
    e.effectClass = EffectClass::file;
    e.params = std::move(params);
    e.behaviors = std::move(behaviors);
    return e;
}

// Fields get distinctive values so that one lost in a copy or skipped in a comparison shows up.
// The mutation table further down relies on them: a duration of 501 here, for example, would turn
// its duration row into no change at all.
Effect sampleEffect()
{
    Effect e;
    e.id = "e1";
    e.target = {.objectId = "s1", .firstParagraphKey = 2, .lastParagraphKey = 4};
    e.effectClass = EffectClass::entrance;
    e.preset = "fly";
    e.params = {{"direction", "left"}, {"speed", "fast"}};
    e.trigger = EffectTrigger::afterPrevious;
    e.delayMs = 250;
    e.durationMs = 500;
    e.repeat = {.count = 2.0};
    e.autoReverse = true;
    e.accelerate = 0.25;
    e.decelerate = 0.5;
    e.behaviors = {Behavior::visibility(true), Behavior{.kind = BehaviorKind::opacity,
                                                        .durationMs = 500, .from = 0.0, .to = 1.0}};
    return e;
}

} // namespace

// The active time is run × count, doubled by auto-reverse, rounded and held between 1 ms and one
// day, 86400000 ms. The length of a run is passed in, so the effect's own durationMs plays no
// part.
TEST(AnimationEffect, ActiveTimeCoversRepeatsReversalAndLimits)
{
    struct Row {
        const char* what;
        int runMs;
        EffectRepeat repeat;
        bool autoReverse;
        int expected;
    };
    // Counts that are zero, negative or not finite are treated as 1. Examples: 333 × 1.5 = 499.5
    // rounds to 500, and 1000 × 2.5 × 2 = 5000. INT_MIN × 1e300 is too large even for a double,
    // and converting such a value to int is undefined, so the limit must apply before the
    // conversion. Both until flags give the full day without looking at the run, even when it is
    // 0.
    const Row rows[] = {
        {"one run", 1000, {}, false, 1000},
        {"zero count plays once", 1000, {.count = 0.0}, false, 1000},
        {"negative count plays once", 1000, {.count = -2.0}, false, 1000},
        {"NaN count plays once", 1000, {.count = kNaN}, false, 1000},
        {"infinite count plays once", 1000, {.count = kInf}, false, 1000},
        {"zero run lasts 1 ms", 0, {}, false, 1},
        {"negative run lasts 1 ms", -400, {}, false, 1},
        {"tiny product lasts 1 ms", 1, {.count = 0.3}, false, 1},
        {"huge negative product stays defined", INT_MIN, {.count = 1e300}, false, 1},
        {"fractional count rounds halves away from zero", 333, {.count = 1.5}, false, 500},
        {"auto-reverse doubles", 1000, {.count = 2.5}, true, 5000},
        {"just below a day", 43199999, {.count = 2.0}, false, 86399998},
        {"exactly a day is the limit", 43200000, {.count = 2.0}, false, 86400000},
        {"beyond a day is capped", 50000000, {.count = 2.0}, false, 86400000},
        {"until next click", 10, {.untilNextClick = true}, false, 86400000},
        {"until end of slide ignores run", 0, {.untilEndOfSlide = true}, true, 86400000},
    };
    for (const auto& r : rows) {
        Effect e;
        e.repeat = r.repeat;
        e.autoReverse = r.autoReverse;
        EXPECT_EQ(e.activeMs(r.runMs), r.expected) << r.what;
    }
}

TEST(AnimationEffect, SpanIsLatestBehaviourEndNeverNegative)
{
    // Builds behaviours from offset and duration pairs, since nothing else affects the span.
    auto span = [](std::vector<std::pair<int, int>> spans) {
        std::vector<Behavior> list;
        for (auto [offset, duration] : spans)
            list.push_back(Behavior{.kind = BehaviorKind::opacity, .offsetMs = offset,
                                    .durationMs = duration});
        return EffectTiming::spanMs(list);
    };
    EXPECT_EQ(span({}), 0);
    // The latest end wins, not the last entry: 200 + 100 = 300 stays below 500.
    EXPECT_EQ(span({{0, 500}, {200, 100}}), 500);
    EXPECT_EQ(span({{0, 100}, {400, 250}, {100, 50}}), 650);
    // The only behaviour ends at -50 + 20 = -30, before the effect starts, so the span is held at
    // 0.
    EXPECT_EQ(span({{-50, 20}}), 0);
    // The sum does not fit in an int, where overflow is undefined. The result has to stop at
    // INT_MAX instead of wrapping to a negative span.
    EXPECT_EQ(span({{INT_MAX, INT_MAX}}), INT_MAX);
}

TEST(AnimationEffect, EffectiveClassOfFileEffectsComesFromFileClassParameter)
{
    struct Row {
        EffectClass stored;
        std::map<QString, QString> params;
        EffectClass expected;
    };
    // The parameter counts only when the stored class is file, so a stored exit ignores it. Names
    // must match exactly, including case: Exit is not recognised and the class stays file. Other
    // parameters, such as a preset id with entrance in its name, are not used as hints.
    const Row rows[] = {
        {EffectClass::emphasis, {}, EffectClass::emphasis},
        {EffectClass::exit, {{"fileClass", "entrance"}}, EffectClass::exit},
        {EffectClass::file, {}, EffectClass::file},
        {EffectClass::file, {{"fileClass", "exit"}}, EffectClass::exit},
        {EffectClass::file, {{"fileClass", "motionPath"}}, EffectClass::motionPath},
        {EffectClass::file, {{"fileClass", "Exit"}}, EffectClass::file},
        {EffectClass::file, {{"fileClass", "file"}}, EffectClass::file},
        {EffectClass::file, {{"odpPresetId", "ooo-entrance-appear"}}, EffectClass::file},
    };
    for (const auto& r : rows) {
        Effect e;
        e.effectClass = r.stored;
        e.params = r.params;
        EXPECT_EQ(e.effectiveClass(), r.expected) << toString(r.stored).toStdString();
    }
}

// Outside file effects the class alone decides. For file effects a fileClass parameter, if
// present, decides; only without one are the behaviours examined, and then the first visibility
// behaviour must show the object at offset 0.
TEST(AnimationEffect, StartsHiddenForEntrancesAndFileEffectsThatShowAtZero)
{
    const Behavior showAt0 = Behavior::visibility(true);
    const Behavior hideAt0 = Behavior::visibility(false);
    const Behavior showLater = Behavior::visibility(true, 100);
    const Behavior fade{.kind = BehaviorKind::opacity, .durationMs = 500, .from = 0.0, .to = 1.0};
    struct Row {
        const char* what;
        Effect effect;
        bool expected;
    };
    Effect entrance;
    entrance.effectClass = EffectClass::entrance;
    Effect exitEffect;
    exitEffect.effectClass = EffectClass::exit;
    exitEffect.behaviors = {showAt0};
    Effect emphasis;
    emphasis.effectClass = EffectClass::emphasis;
    // The row with the class odd shows that presence matters, not validity: the effective class
    // would be file, as with no parameter, yet the showing behaviour is not consulted. In the row
    // with hideAt0 before showAt0 both are at offset 0, so list order settles it.
    const Row rows[] = {
        {"entrance", entrance, true},
        {"exit, whatever its behaviours", exitEffect, false},
        {"emphasis", emphasis, false},
        {"file entrance by parameter", fileEffect({{"fileClass", "entrance"}}, {hideAt0}), true},
        {"file exit by parameter", fileEffect({{"fileClass", "exit"}}, {showAt0}), false},
        {"unknown file class decides alone", fileEffect({{"fileClass", "odd"}}, {showAt0}), false},
        {"no parameter, shown at 0", fileEffect({}, {fade, showAt0}), true},
        {"no parameter, shown later", fileEffect({}, {showLater}), false},
        {"no parameter, first visibility hides", fileEffect({}, {hideAt0, showAt0}), false},
        {"no parameter, no visibility", fileEffect({}, {fade}), false},
        {"no parameter, no behaviours", fileEffect({}), false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.effect.startsHidden(), r.expected) << r.what;
}

// The order of preference is the effect's own behaviours, then the catalogue recipe, then a
// default that follows from the effective class.
TEST(AnimationEffect, ResolvedBehavioursPreferOwnThenRecipeThenVisibilityDefault)
{
    const std::vector<Behavior> recipe = {
        Behavior::visibility(true),
        Behavior{.kind = BehaviorKind::scale, .durationMs = 500, .from = 0.0, .to = 1.0,
                 .fromY = 0.0, .toY = 1.0},
    };
    // The default for an entrance or exit is a single visibility switch at the start, so an effect
    // without a known recipe still shows or hides its object.
    const std::vector<Behavior> show = {Behavior::visibility(true, 0, 1)};
    const std::vector<Behavior> hide = {Behavior::visibility(false, 0, 1)};

    const Effect own = sampleEffect();
    // A recipe is offered here and must be ignored, because the effect brings its own behaviours.
    EXPECT_EQ(own.resolvedBehaviors(recipe), own.behaviors);

    Effect catalogue = sampleEffect();
    catalogue.behaviors.clear();
    EXPECT_EQ(catalogue.resolvedBehaviors(recipe), recipe);
    // No recipe is given, so the entrance falls through to the default.
    EXPECT_EQ(catalogue.resolvedBehaviors(std::nullopt), show);

    // The stored class is file, so this works only if the default is chosen by the effective
    // class.
    EXPECT_EQ(fileEffect({{"fileClass", "exit"}}).resolvedBehaviors(std::nullopt), hide);
    EXPECT_TRUE(fileEffect({{"fileClass", "emphasis"}}).resolvedBehaviors(std::nullopt).empty());
    EXPECT_EQ(fileEffect({{"fileClass", "entrance"}}).resolvedBehaviors(std::nullopt), show);
    // Without any class there is no telling whether to show or hide, so nothing is done.
    EXPECT_TRUE(fileEffect({}).resolvedBehaviors(std::nullopt).empty());

    Effect exitEffect;
    exitEffect.effectClass = EffectClass::exit;
    EXPECT_EQ(exitEffect.defaultBehaviors(), hide);
    Effect path;
    path.effectClass = EffectClass::motionPath;
    EXPECT_TRUE(path.defaultBehaviors().empty());
}

TEST(AnimationEffect, CopyWithReplacesNamedFieldsKeepsTheRestAndClearsExtras)
{
    Effect original = sampleEffect();
    original.extras = someExtras();

    const Effect same = original.copyWith({});
    // Equality ignores extras, so it cannot tell whether they were kept. The next check is needed
    // for that.
    EXPECT_EQ(same, original);
    EXPECT_TRUE(same.extras.isEmpty());

    // Has no paragraph keys, while the original has 2 and 4. The target must be replaced as a
    // whole; merging it would leave the old range on the new object.
    const EffectTarget wholeObject{.objectId = "s2"};
    // Designated initialisers must follow the declaration order of the fields, so these cannot be
    // rearranged freely. A delay of 0 and a false autoReverse count as given values and must not
    // be mistaken for fields left out.
    const Effect changed = original.copyWith({
        .accelerate = 0.1,
        .autoReverse = false,
        .decelerate = 0.2,
        .delayMs = 0,
        .durationMs = 750,
        .id = QString("e7"),
        .params = std::map<QString, QString>{{"direction", "right"}},
        .repeat = EffectRepeat{.untilNextClick = true},
        .target = wholeObject,
        .trigger = EffectTrigger::withPrevious,
    });
    Effect expected = original;
    expected.accelerate = 0.1;
    expected.autoReverse = false;
    expected.decelerate = 0.2;
    expected.delayMs = 0;
    expected.durationMs = 750;
    expected.id = "e7";
    expected.params = {{"direction", "right"}};
    expected.repeat = {.untilNextClick = true};
    expected.target = wholeObject;
    expected.trigger = EffectTrigger::withPrevious;
    EXPECT_EQ(changed, expected);
    // Class, preset and behaviours are not named in the call, so they must come through unchanged.
    EXPECT_EQ(changed.effectClass, original.effectClass);
    EXPECT_EQ(changed.preset, original.preset);
    EXPECT_EQ(changed.behaviors, original.behaviors);
    EXPECT_TRUE(changed.extras.isEmpty());

    const Effect oneField = original.copyWith({.delayMs = 900});
    Effect expectedOne = original;
    expectedOne.delayMs = 900;
    // Guards against a copy that resets unnamed fields to their defaults.
    EXPECT_EQ(oneField, expectedOne);
}

TEST(AnimationEffect, EveryComparedFieldMakesEffectsUnequal)
{
    // Each row changes one thing, so a failure points to the field that the comparison misses. The
    // param key row adds a key with an empty value, which must still differ from having no such
    // key. The flag and extras that equality ignores are covered in the next test.
    const std::vector<std::pair<const char*, std::function<void(Effect&)>>> mutations = {
        {"id", [](Effect& e) { e.id = "e2"; }},
        {"target object", [](Effect& e) { e.target.objectId = "s2"; }},
        {"first key", [](Effect& e) { e.target.firstParagraphKey = 3; }},
        {"last key", [](Effect& e) { e.target.lastParagraphKey.reset(); }},
        {"class", [](Effect& e) { e.effectClass = EffectClass::exit; }},
        {"preset", [](Effect& e) { e.preset = "fade"; }},
        {"param value", [](Effect& e) { e.params["speed"] = "slow"; }},
        {"param key", [](Effect& e) { e.params["extra"] = ""; }},
        {"trigger", [](Effect& e) { e.trigger = EffectTrigger::onClick; }},
        {"delay", [](Effect& e) { e.delayMs = 251; }},
        {"duration", [](Effect& e) { e.durationMs = 501; }},
        {"repeat count", [](Effect& e) { e.repeat.count = 3.0; }},
        {"repeat flag", [](Effect& e) { e.repeat.untilEndOfSlide = true; }},
        {"auto-reverse", [](Effect& e) { e.autoReverse = false; }},
        {"accelerate", [](Effect& e) { e.accelerate = 0.3; }},
        {"decelerate", [](Effect& e) { e.decelerate = 0.4; }},
        {"behaviour content", [](Effect& e) { e.behaviors[1].to = 0.5; }},
        {"behaviour count", [](Effect& e) { e.behaviors.pop_back(); }},
    };
    const Effect base = sampleEffect();
    for (const auto& [what, mutate] : mutations) {
        // A fresh copy per row keeps changes from piling up; otherwise one detected difference
        // would hide later fields that are not compared.
        Effect other = base;
        mutate(other);
        EXPECT_NE(base, other) << what;
        // Checked both ways round, since equality has to be symmetric.
        EXPECT_NE(other, base) << what;
    }
}

TEST(AnimationEffect, ExtrasAndTheTargetFlagTakeNoPartInEqualityOrHash)
{
    const Effect a = sampleEffect();
    Effect b = sampleEffect();
    b.extras = someExtras();
    // Extras nested in a behaviour are ignored as well, not just those on the effect itself.
    b.behaviors[0].extras = someExtras();
    b.target.reservedFlag = true;
    EXPECT_EQ(a, b);
    // Equal objects must have equal hashes for hashed containers to work, so whatever equality
    // skips, the hash must skip too.
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_EQ(a.target.hash(), b.target.hash());
}

TEST(AnimationEffect, EqualEffectsHashAlikeAndDifferentOnesUsuallyDoNot)
{
    Effect a = sampleEffect();
    Effect b = sampleEffect();
    a.accelerate = 0.0;
    // 0.0 and -0.0 compare equal but have different bits, so a hash over the raw bits would break
    // the rule that equal effects hash alike.
    b.accelerate = -0.0;
    // The map keeps its keys sorted, so the order in which they are written makes no difference.
    b.params = {{"speed", "fast"}, {"direction", "left"}};
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());

    Effect c = sampleEffect();
    c.delayMs = 251;
    // Different effects are allowed to collide; this pair only shows that the delay does feed into
    // the hash.
    EXPECT_NE(a.hash(), c.hash());
}

TEST(AnimationEffect, NaNFieldsEqualOnlyTheSameObject)
{
    Effect a = sampleEffect();
    a.decelerate = kNaN;
    const Effect& alias = a;
    // NaN is not equal to itself, so comparing field by field would say false. An object still
    // equals itself because identity is settled first.
    EXPECT_TRUE(a == alias);
    const Effect copy = a;
    // The copy has the same NaN but is another object, so the fields are compared and differ.
    EXPECT_FALSE(a == copy);

    EffectRepeat r{.count = kNaN};
    const EffectRepeat& sameRepeat = r;
    EXPECT_TRUE(r == sameRepeat);
    EXPECT_FALSE(r == EffectRepeat{.count = kNaN});
}

TEST(AnimationEffect, EffectTargetComparesObjectAndRange)
{
    const EffectTarget whole{.objectId = "s1"};
    const EffectTarget single{.objectId = "s1", .firstParagraphKey = 3};
    const EffectTarget explicitSingle{.objectId = "s1", .firstParagraphKey = 3, .lastParagraphKey = 3};
    EXPECT_EQ(whole, EffectTarget{.objectId = "s1"});
    EXPECT_NE(whole, single);
    // Stored differently, so unequal, though both name paragraph 3 alone.
    EXPECT_NE(single, explicitSingle);
    // A missing last key means a range of one paragraph, so the first key stands in. With no keys
    // at all the result is empty, which means the whole object.
    EXPECT_EQ(single.lastKeyOrFirst(), 3);
    EXPECT_EQ(whole.lastKeyOrFirst(), std::nullopt);
    // The extra parentheses shield the commas of the initialiser, which the macro would otherwise
    // take as argument separators.
    EXPECT_EQ(EffectTarget({.objectId = "s1", .firstParagraphKey = 1, .lastParagraphKey = 5})
                  .lastKeyOrFirst(),
              5);
}

TEST(AnimationEffect, TextForms)
{
    const Effect file = fileEffect({{"fileClass", "exit"}});
    // A file effect prints its stored class, not exit, and its empty preset leaves two spaces
    // before the arrow. A missing last key prints as a dash, and an until flag replaces the count.
    const std::pair<QString, const char*> rows[] = {
        {sampleEffect().toString(), "Effect(e1, entrance fly → s1)"},
        {file.toString(), "Effect(e9, file  → s1)"},
        {EffectTarget{.objectId = "s1"}.toString(), "EffectTarget(s1)"},
        {EffectTarget{.objectId = "s1", .firstParagraphKey = 3}.toString(), "EffectTarget(s1, 3..-)"},
        {EffectTarget{.objectId = "s1", .firstParagraphKey = 3, .lastParagraphKey = 5}.toString(),
         "EffectTarget(s1, 3..5)"},
        {EffectRepeat{}.toString(), "EffectRepeat(1.0)"},
        {EffectRepeat{.count = 2.5}.toString(), "EffectRepeat(2.5)"},
        {EffectRepeat{.untilNextClick = true}.toString(), "EffectRepeat(untilNextClick)"},
        {EffectRepeat{.untilEndOfSlide = true}.toString(), "EffectRepeat(untilEndOfSlide)"},
    };
    for (const auto& [actual, expected] : rows)
        EXPECT_EQ(actual, QString::fromUtf8(expected));
}

} // namespace animation_effect_test
