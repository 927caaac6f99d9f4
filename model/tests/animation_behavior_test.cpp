/*
 * Checks how Behavior values compare, hash and print, and that the animation enums keep their
 * order and names. Three builder functions give sample behaviours of the kinds move, color and
 * reveal. The comparison test pairs one of them with a lambda that changes a single field, then
 * expects the changed copy to differ and a freshly built one to be equal. The enum test walks one
 * table per enum, checking ordinals and sending each name through its lookup and back.
 */
#include "model/animation/animation_enums.h"
#include "model/animation/behavior.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace animation_behavior_test {

using namespace pellavo::model;

namespace {

// Fills the numeric ends, the path and the formula positions all at once, so that a row can change
// or clear any of them and still differ from the base in one field only.
Behavior moveBehavior()
{
    return Behavior{
        .kind = BehaviorKind::move,
        .offsetMs = 0,
        .durationMs = 500,
        .from = 0.0,
        .to = 0.25,
        .fromY = 0.0,
        .toY = -0.1,
        .path = PathData::line(0, 0, 0.25, -0.1),
        .fromPosition = AnimPosition{"x", "y"},
        .toPosition = AnimPosition{"0-width/2", "y"},
    };
}

Behavior colorBehavior()
{
    // The offset is not 0, so the text form test can see offset and duration as two separate
    // numbers.
    return Behavior{
        .kind = BehaviorKind::color,
        .offsetMs = 100,
        .durationMs = 400,
        .colorTarget = ColorTarget::fill,
        .fromColor = FixedColor(0x4472c4),
        .toColor = FixedColor(0xff0000, 0.5),
    };
}

Behavior revealBehavior()
{
    // Every reveal field has a value, and revealIn is true, so the rows below have something to
    // change.
    return Behavior{
        .kind = BehaviorKind::reveal,
        .durationMs = 500,
        .reveal = QString("wipe"),
        .revealDirection = QString("left"),
        .revealIn = true,
    };
}

} // namespace

TEST(AnimationBehavior, EveryComparedFieldMakesBehavioursUnequal)
{
    struct Row {
        const char* what;
        // A function rather than a value: each call builds a separate object, so the equality
        // checks in the loop compare content and not identity.
        std::function<Behavior()> base;
        std::function<void(Behavior&)> mutate;
    };
    // A mutation has to give the field a value the base does not have, or its row fails: duration
    // goes from 500 to 499, toY from -0.1 to 0.1. A row such as "visible set" also shows that a
    // value of false differs from an unset one. A new compared field needs a row here.
    const Row rows[] = {
        {"kind", moveBehavior, [](Behavior& b) { b.kind = BehaviorKind::scale; }},
        {"offset", moveBehavior, [](Behavior& b) { b.offsetMs = 1; }},
        {"duration", moveBehavior, [](Behavior& b) { b.durationMs = 499; }},
        {"visible set", moveBehavior, [](Behavior& b) { b.visible = false; }},
        {"from", moveBehavior, [](Behavior& b) { b.from = 0.5; }},
        {"from absent", moveBehavior, [](Behavior& b) { b.from.reset(); }},
        {"to", moveBehavior, [](Behavior& b) { b.to = 0.3; }},
        {"fromY", moveBehavior, [](Behavior& b) { b.fromY = 0.1; }},
        {"toY", moveBehavior, [](Behavior& b) { b.toY = 0.1; }},
        {"path", moveBehavior, [](Behavior& b) { b.path = PathData::line(0, 0, 0.25, -0.2); }},
        {"path absent", moveBehavior, [](Behavior& b) { b.path.reset(); }},
        {"fromPosition", moveBehavior, [](Behavior& b) { b.fromPosition = AnimPosition{"x", "0"}; }},
        {"toPosition", moveBehavior, [](Behavior& b) { b.toPosition.reset(); }},
        {"reveal", revealBehavior, [](Behavior& b) { b.reveal = QString("box"); }},
        {"revealDirection", revealBehavior, [](Behavior& b) { b.revealDirection = QString("right"); }},
        {"revealIn", revealBehavior, [](Behavior& b) { b.revealIn = false; }},
        {"colorTarget", colorBehavior, [](Behavior& b) { b.colorTarget = ColorTarget::stroke; }},
        {"fromColor rgb", colorBehavior, [](Behavior& b) { b.fromColor = FixedColor(0x4472c5); }},
        {"fromColor absent", colorBehavior, [](Behavior& b) { b.fromColor.reset(); }},
        {"toColor alpha", colorBehavior, [](Behavior& b) { b.toColor = FixedColor(0xff0000, 0.6); }},
    };
    for (const auto& r : rows) {
        const Behavior base = r.base();
        Behavior other = base;
        r.mutate(other);
        // Only equality is tested for the changed copy. Its hash is not, because unequal values
        // may share a hash.
        EXPECT_NE(base, other) << r.what;
        EXPECT_EQ(base, r.base()) << r.what;
        // Equal behaviours must hash alike even when built separately, or hashed containers could
        // not find them.
        EXPECT_EQ(base.hash(), r.base().hash()) << r.what;
    }
}

TEST(AnimationBehavior, ExtrasTakeNoPartAndNaNEqualsOnlyItself)
{
    Behavior a = colorBehavior();
    Behavior b = colorBehavior();
    // Only b gets extras, yet the two must stay equal, and the hash has to leave the extras out as
    // well.
    b.extras = Extras(SourceFormat::odp, {ExtraItem{"anim", "attr", "<x/>"}});
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());

    // NaN is unequal to itself, so a comparison by fields alone would make a differ from a. The
    // alias check passes only if the same object counts as equal up front, while the copy, with
    // the same content at another address, must differ.
    a.from = std::numeric_limits<double>::quiet_NaN();
    const Behavior& alias = a;
    EXPECT_TRUE(a == alias);
    const Behavior copy = a;
    EXPECT_FALSE(a == copy);
}

TEST(AnimationBehavior, VisibilityFactory)
{
    const Behavior show = Behavior::visibility(true);
    EXPECT_EQ(show.kind, BehaviorKind::visibility);
    EXPECT_EQ(show.offsetMs, 0);
    // A visibility change lasts 1 ms, not 0.
    EXPECT_EQ(show.durationMs, 1);
    EXPECT_EQ(show.visible, true);
    // These tests ask whether a value is present, not what it is, so even a from of 0.0 would fail
    // here.
    EXPECT_FALSE(show.from || show.to || show.path || show.reveal || show.colorTarget
                 || show.fromPosition);
}

TEST(AnimationBehavior, TextForms)
{
    EXPECT_EQ(moveBehavior().toString(), QStringLiteral("Behavior(move, 0+500 ms)"));
    // The numbers are offset and duration, not start and end: this behaviour runs from 100 to 500
    // ms.
    EXPECT_EQ(colorBehavior().toString(), QStringLiteral("Behavior(color, 100+400 ms)"));
    // The parentheses around the braces keep the macro from reading the comma between x and y as
    // one of its own.
    EXPECT_EQ((AnimPosition{"0-width/2", "y"}).toString(), QStringLiteral("AnimPosition(0-width/2; y)"));
}

TEST(AnimationEnums, OrderNamesAndTextFormsAreFixed)
{
    // The ordinals go into files and tables: a reorder must fail here.
    const std::pair<BehaviorKind, const char*> kinds[] = {
        {BehaviorKind::visibility, "visibility"}, {BehaviorKind::opacity, "opacity"},
        {BehaviorKind::move, "move"},             {BehaviorKind::scale, "scale"},
        {BehaviorKind::rotate, "rotate"},         {BehaviorKind::reveal, "reveal"},
        {BehaviorKind::color, "color"},
    };
    // The loop runs to the enum's count, so the table needs one row per kind, in ordinal order. A
    // new kind needs its row together with the raised count.
    for (int i = 0; i < kBehaviorKindCount; ++i) {
        const auto [kind, name] = kinds[i];
        EXPECT_EQ(int(kind), i);
        EXPECT_EQ(behaviorKindName(kind), QLatin1StringView(name));
        EXPECT_EQ(behaviorKindFromName(QLatin1StringView(name).toString()), kind);
        EXPECT_EQ(toString(kind), QStringLiteral("BehaviorKind.") + QLatin1StringView(name));
    }
    const std::pair<EffectClass, const char*> classes[] = {
        {EffectClass::entrance, "entrance"}, {EffectClass::exit, "exit"},
        {EffectClass::emphasis, "emphasis"}, {EffectClass::motionPath, "motionPath"},
        {EffectClass::file, "file"},
    };
    for (int i = 0; i < kEffectClassCount; ++i) {
        const auto [value, name] = classes[i];
        EXPECT_EQ(int(value), i);
        // The round trip shows that the name and its lookup agree; the spelling itself is pinned
        // by the toString check that follows.
        EXPECT_EQ(effectClassFromName(effectClassName(value)), value);
        EXPECT_EQ(toString(value), QStringLiteral("EffectClass.") + QLatin1StringView(name));
    }
    const std::pair<EffectTrigger, const char*> triggers[] = {
        {EffectTrigger::onClick, "onClick"}, {EffectTrigger::withPrevious, "withPrevious"},
        {EffectTrigger::afterPrevious, "afterPrevious"},
    };
    for (int i = 0; i < kEffectTriggerCount; ++i) {
        const auto [value, name] = triggers[i];
        EXPECT_EQ(int(value), i);
        EXPECT_EQ(effectTriggerFromName(effectTriggerName(value)), value);
        EXPECT_EQ(toString(value), QStringLiteral("EffectTrigger.") + QLatin1StringView(name));
    }
    const std::pair<ColorTarget, const char*> targets[] = {
        {ColorTarget::fill, "fill"}, {ColorTarget::stroke, "stroke"}, {ColorTarget::text, "text"},
    };
    for (int i = 0; i < kColorTargetCount; ++i) {
        const auto [value, name] = targets[i];
        EXPECT_EQ(int(value), i);
        EXPECT_EQ(colorTargetFromName(colorTargetName(value)), value);
        EXPECT_EQ(toString(value), QStringLiteral("ColorTarget.") + QLatin1StringView(name));
    }
    // Lookups are case-sensitive, and an unknown or empty name gives none instead of falling back
    // to a default value.
    EXPECT_EQ(effectClassFromName(u"Entrance"), std::nullopt);
    EXPECT_EQ(behaviorKindFromName(u""), std::nullopt);
}

} // namespace animation_behavior_test
