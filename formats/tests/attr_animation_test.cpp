/*
 * Checks how attribute animations, given as timed formula texts, become the model's Behavior
 * records, and how a Behavior is turned round. The first two tests cover the raw material: value
 * and time lists become AnimKeys, and a formula text becomes a number. The merge test then joins
 * an x with a y animation, or a width with a height one, segment by segment. The last test hands
 * single behaviors to reversed. Where no result is possible, the functions tested for it answer
 * nullopt.
 */
#include "formats/timing/attr_animation.h"

#include "model/animation/motion_path.h"

#include <gtest/gtest.h>

namespace attr_animation_test {

using pellavo::formats::AnimKey;
using pellavo::formats::AttrAnimation;
using pellavo::model::AnimPosition;
using pellavo::model::Behavior;
using pellavo::model::BehaviorKind;
using pellavo::model::ColorTarget;
using pellavo::model::FixedColor;

namespace {

// Sets only the kind and the timing. The other fields keep their defaults and still count in the
// comparisons, which are made on whole behaviors.
Behavior at(BehaviorKind kind, int offset, int duration)
{
    Behavior b;
    b.kind = kind;
    b.offsetMs = offset;
    b.durationMs = duration;
    return b;
}

} // namespace

TEST(AttrAnimation, BuildsKeysFromValuesAndTimes)
{
    using Times = std::optional<std::vector<double>>;
    QStringList tooMany;
    // 257 values, one more than the limit of 256 that the row below names.
    for (int i = 0; i < 257; ++i)
        tooMany.append(QStringLiteral("1"));
    const struct {
        const char* what;
        QStringList values;
        Times times;
        // An empty optional means the list is refused. Three values with two times do not match,
        // so the times are dropped and the values spread evenly at 0, 0.5 and 1. With matching
        // counts, 1.4 is clamped to 1 and -0.5 to 0, and "c" stays last although its time is now
        // the smallest.
        std::optional<std::vector<AnimKey>> keys;
    } rows[] = {
        {"no values", {}, std::nullopt, std::nullopt},
        {"more than 256 values", tooMany, std::nullopt, std::nullopt},
        {"one value held", {"x"}, std::nullopt, std::vector<AnimKey>{{0, "x"}, {1, "x"}}},
        {"times miscounted", {"a", "b", "c"}, Times({0, 1}), std::vector<AnimKey>{{0, "a"}, {0.5, "b"}, {1, "c"}}},
        {"times clamped, not sorted", {"a", "b", "c"}, Times({0, 1.4, -0.5}),
         std::vector<AnimKey>{{0, "a"}, {1, "b"}, {0, "c"}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(AttrAnimation::keysOf(row.values, row.times), row.keys);
    }
}

TEST(AttrAnimation, NumbersAreFiniteFormulasWithoutProgress)
{
    // Both results fit x and y at 0.5 and width and height at 1: 0.5 + 1 and 2 * 1 - 0.5.
    EXPECT_EQ(AttrAnimation::numberOf(u"x+width"), std::optional<double>(1.5));
    EXPECT_EQ(AttrAnimation::numberOf(u"2*height-y"), std::optional<double>(1.5));
    // A formula that uses the progress $ has no single value, so it gives no number.
    EXPECT_EQ(AttrAnimation::numberOf(u"$*2"), std::nullopt);
    EXPECT_EQ(AttrAnimation::numberOf(u"1/0"), std::nullopt);
    EXPECT_EQ(AttrAnimation::numberOf(u"max(1,"), std::nullopt);
}

TEST(AttrAnimation, MergesAxesOnlyWhenTheirTimingAgrees)
{
    const AttrAnimation x{0, 1000, {{0, "x"}, {0.5, "x+0.1"}, {1, "x+0.2"}}};
    // The middle key is 0.0000001 away from the one of x, which still counts as the same time.
    AttrAnimation y{0, 1000, {{0, "y"}, {0.5000001, "y-0.1"}, {1, "y"}}};
    const auto joined = AttrAnimation::moveBehaviors(&x, &y);
    ASSERT_EQ(joined.size(), 2u);
    // Three keys make two segments. The second starts at 0.5 * 1000 = 500 ms and lasts the
    // remaining 500 ms.
    Behavior second = at(BehaviorKind::move, 500, 500);
    second.fromPosition = AnimPosition{"x+0.1", "y-0.1"};
    second.toPosition = AnimPosition{"x+0.2", "y"};
    EXPECT_EQ(joined[1], second);

    // 0.6 against 0.5 is a real difference, so each axis keeps its own two segments: four
    // behaviors.
    y.keys[1].time = 0.6;
    EXPECT_EQ(AttrAnimation::moveBehaviors(&x, &y).size(), 4u);

    const AttrAnimation width{100, 400, {{0, "width"}, {1, "2*width"}}};
    const AttrAnimation badHeight{100, 400, {{0, "height"}, {1, "$"}}};
    Behavior widen = at(BehaviorKind::scale, 100, 400);
    widen.from = 1;
    widen.to = 2;
    // Without a height animation the vertical scale is held at 1.
    widen.fromY = 1;
    widen.toY = 1;
    EXPECT_EQ(AttrAnimation::scaleBehaviors(&width, nullptr), std::vector<Behavior>{widen});
    // A height that cannot be turned into a number voids the whole result, the good width
    // included.
    EXPECT_EQ(AttrAnimation::scaleBehaviors(&width, &badHeight), std::nullopt);
}

TEST(AttrAnimation, ReversesWhatHasAWayBack)
{
    Behavior fade = at(BehaviorKind::opacity, 100, 500);
    fade.from = 0.0;
    fade.to = 1.0;
    // The way back starts when the way out ends, 100 + 500 = 600 ms, and lasts as long.
    Behavior fadeBack = at(BehaviorKind::opacity, 600, 500);
    fadeBack.from = 1.0;
    fadeBack.to = 0.0;
    Behavior turn = at(BehaviorKind::rotate, 0, 300);
    turn.to = 90;
    Behavior turnBack = at(BehaviorKind::rotate, 300, 300);
    turnBack.from = 90;
    // The forward turn names no start, so the way back ends at 0.
    turnBack.to = 0;
    Behavior grow = at(BehaviorKind::scale, 0, 200);
    grow.from = 1;
    grow.fromY = 0.5;
    grow.to = 2;
    grow.toY = 3;
    Behavior shrink = at(BehaviorKind::scale, 200, 200);
    shrink.from = 2;
    shrink.fromY = 3;
    shrink.to = 1;
    shrink.toY = 0.5;
    Behavior move = at(BehaviorKind::move, 0, 100);
    move.fromPosition = AnimPosition{"x", "y"};
    move.toPosition = AnimPosition{"x+1", "y"};
    Behavior moveBack = at(BehaviorKind::move, 100, 100);
    moveBack.fromPosition = AnimPosition{"x+1", "y"};
    moveBack.toPosition = AnimPosition{"x", "y"};
    Behavior recolor = at(BehaviorKind::color, 0, 100);
    recolor.colorTarget = ColorTarget::text;
    recolor.fromColor = FixedColor(0x112233);
    recolor.toColor = FixedColor(0x445566);
    Behavior recolorBack = at(BehaviorKind::color, 100, 100);
    recolorBack.colorTarget = ColorTarget::text;
    recolorBack.fromColor = FixedColor(0x445566);
    recolorBack.toColor = FixedColor(0x112233);
    // Without a start colour there is no known colour to go back to.
    Behavior recolorFromNow = recolor;
    recolorFromNow.fromColor.reset();
    Behavior path = at(BehaviorKind::move, 0, 100);
    path.path = pellavo::model::MotionPath::parse(u"M 0 0 L 1 1");
    Behavior shown = Behavior::visibility(true);
    Behavior reveal = at(BehaviorKind::reveal, 0, 100);
    reveal.reveal = QStringLiteral("wipe");

    const struct {
        const char* what;
        Behavior forward;
        std::optional<Behavior> back;
    } rows[] = {
        {"opacity", fade, fadeBack},
        {"rotation without start", turn, turnBack},
        {"scale", grow, shrink},
        {"move between positions", move, moveBack},
        {"colour change", recolor, recolorBack},
        {"colour change from the current colour", recolorFromNow, std::nullopt},
        {"move along a path", path, std::nullopt},
        {"visibility", shown, std::nullopt},
        {"reveal", reveal, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(AttrAnimation::reversed(row.forward), row.back);
    }
}

} // namespace attr_animation_test
