/*
 * Checks slide transitions as plain arithmetic: a painter turns a direction and a progress into
 * one pose for each of the two slides, and the tests compare those poses with fractions worked out
 * by hand. Registry lookups compare shared pointers, so a match means the very same painter
 * instance. SlideTransitions::specOf stands between the document and the registry: it yields a
 * type, a normalised direction and a duration, and the type is then the lookup key. Runs, which
 * add a start time to such a spec, and the stage frame that carries one are checked last.
 */
#include "engine/stage/auto_advance.h"
#include "engine/stage/stage_frame.h"
#include "engine/stage/stage_transitions.h"
#include "model/document/presentation.h"
#include "model/tests/real_deck.h"
#include "model/transition/deck_transition.h"

#include <gtest/gtest.h>

#include <optional>

namespace stage_transitions_test {

using namespace pellavo::engine;
using namespace std::chrono_literals;

// Returns an optional although it always holds a value, so that a named direction and std::nullopt
// fit the same fields, arguments and initialiser lists.
std::optional<QString> dir(const char* name)
{
    return QString::fromLatin1(name);
}

TEST(StageTransition, EveryPainterEndsAtOneAndStartsAtZeroForNegativeProgress)
{
    const StageTransitions registry = StageTransitions::builtIn();
    for (const QString& kind : registry.kinds()) {
        SCOPED_TRACE(kind.toStdString());
        const auto& painter = registry.lookup(kind);
        EXPECT_EQ(painter->frameAt(std::nullopt, 1.0), StageTransitionFrame::end());
        EXPECT_EQ(painter->frameAt(std::nullopt, 3.5), StageTransitionFrame::end());
        // The start is compared with the painter's own frame at 0 because there is no common start
        // frame: a push starts with the incoming slide out of view, an inward split with it
        // already full below the outgoing one.
        EXPECT_EQ(painter->frameAt(dir("black"), -0.5), painter->frameAt(dir("black"), 0.0));
    }
    // The cut is already over at the start.
    EXPECT_EQ(registry.lookup("none")->frameAt(std::nullopt, 0), StageTransitionFrame::end());
    EXPECT_EQ(registry.lookup("none"), NoStageTransition::instance());
}

TEST(StageTransition, PosesAtGivenProgress)
{
    struct Case {
        std::shared_ptr<const StageTransition> painter;
        std::optional<QString> direction;
        // Raw progress; any easing is the painter's own. The push up at 0.25 expects 0.0625, which
        // is easeInOutCubic(0.25), while the wipes at 0.3 uncover exactly 0.3.
        double t;
        StageLayerPose outgoing;
        StageLayerPose incoming;
        // False where the outgoing slide is the one that moves or is clipped away and so must be
        // drawn over the incoming one, as in a reveal and an inward split.
        bool incomingOnTop;
    };
    const StageLayerPose full = StageLayerPose::full();
    const StageLayerPose gone = StageLayerPose::gone();
    const auto moved = [](double dx, double dy) { return StageLayerPose{1, dx, dy, 1, std::nullopt}; };
    const auto faded = [](double opacity) { return StageLayerPose{opacity, 0, 0, 1, std::nullopt}; };
    // Takes edges while QRectF takes a size: clipped(0.25, 0, 0.75, 1) is a rectangle 0.5 wide
    // starting at 0.25.
    const auto clipped = [](double l, double t, double r, double b) {
        return StageLayerPose{1, 0, 0, 1, QRectF(l, t, r - l, b - t)};
    };
    // A fade through black spends half its time on each slide, so the outgoing opacity at 0.25 is
    // 1 - 2 * 0.25 = 0.5 and the incoming one at 0.75 is 2 * 0.75 - 1 = 0.5. Split edges each
    // travel half the progress: at 0.5 they stand at 0.25 and 0.75. A direction that a painter
    // lacks must fall back and not fail: push takes "diagonal" as left, wipe takes "rightDown" as
    // right and split takes "left" as horizontalOut.
    const Case cases[] = {
        {FadeThroughTransition::instance(), dir("black"), 0.25, faded(0.5), gone, true},
        {FadeThroughTransition::instance(), dir("black"), 0.5, gone, faded(0), true},
        {FadeThroughTransition::instance(), dir("black"), 0.75, gone, faded(0.5), true},
        {FadeThroughTransition::instance(), std::nullopt, 0.25, full, faded(0.25), true},
        {FadeStageTransition::instance(), dir("black"), 0.25, full, faded(0.25), true},
        {PushTransition::instance(), dir("left"), 0.5, moved(-0.5, 0), moved(0.5, 0), true},
        {PushTransition::instance(), std::nullopt, 0.5, moved(-0.5, 0), moved(0.5, 0), true},
        {PushTransition::instance(), dir("diagonal"), 0.5, moved(-0.5, 0), moved(0.5, 0), true},
        {PushTransition::instance(), dir("up"), 0.25, moved(0, -0.0625), moved(0, 0.9375), true},
        {CoverTransition::instance(), dir("right"), 0.5, full, moved(-0.5, 0), true},
        // Diagonals move as far across as down.
        {CoverTransition::instance(), dir("leftUp"), 0.5, full, moved(0.5, 0.5), true},
        {CoverTransition::instance(), dir("rightUp"), 0.5, full, moved(-0.5, 0.5), true},
        {RevealTransition::instance(), dir("leftDown"), 0.5, moved(-0.5, 0.5), full, false},
        {RevealTransition::instance(), dir("rightDown"), 0.5, moved(0.5, 0.5), full, false},
        {RevealTransition::instance(), dir("down"), 0.5, moved(0, 0.5), full, false},
        {WipeTransition::instance(), dir("up"), 0.3, full, clipped(0, 0.7, 1, 1), true},
        {WipeTransition::instance(), dir("down"), 0.3, full, clipped(0, 0, 1, 0.3), true},
        {WipeTransition::instance(), dir("left"), 0.3, full, clipped(0.7, 0, 1, 1), true},
        {WipeTransition::instance(), dir("rightDown"), 0.3, full, clipped(0, 0, 0.3, 1), true},
        {SplitTransition::instance(), dir("verticalIn"), 0, clipped(0, 0, 1, 1), full, false},
        {SplitTransition::instance(), dir("verticalIn"), 0.5, clipped(0.25, 0, 0.75, 1), full, false},
        {SplitTransition::instance(), dir("horizontalOut"), 0.5, full, clipped(0, 0.25, 1, 0.75), true},
        {SplitTransition::instance(), dir("left"), 0.5, full, clipped(0, 0.25, 1, 0.75), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.painter->kind() + u' ' + c.direction.value_or("-") + u' ' + QString::number(c.t)).toStdString());
        const StageTransitionFrame frame = c.painter->frameAt(c.direction, c.t);
        EXPECT_EQ(frame.outgoing, c.outgoing);
        EXPECT_EQ(frame.incoming, c.incoming);
        EXPECT_EQ(frame.incomingOnTop, c.incomingOnTop);
    }
    // At the middle of a fade through black nothing of either slide shows.
    const auto middle = FadeThroughTransition::instance()->frameAt(dir("black"), 0.5);
    // The table above writes the outgoing pose as gone and the incoming one as opacity 0; isHidden
    // has to hold for both.
    EXPECT_TRUE(middle.outgoing.isHidden());
    EXPECT_TRUE(middle.incoming.isHidden());
}

TEST(StageTransition, EaseMeetsInTheMiddleAndClamps)
{
    EXPECT_DOUBLE_EQ(easeInOutCubic(0.5), 0.5);
    // Below the middle the curve is 4t³, so 4 * 0.015625 = 0.0625; the upper half mirrors it, 1 -
    // 0.0625 = 0.9375.
    EXPECT_DOUBLE_EQ(easeInOutCubic(0.25), 0.0625);
    EXPECT_DOUBLE_EQ(easeInOutCubic(0.75), 0.9375);
    EXPECT_DOUBLE_EQ(easeInOutCubic(-1), 0);
    EXPECT_DOUBLE_EQ(easeInOutCubic(2), 1);
}

TEST(StageTransitions, TheConstructorCutsAndFadesEverythingElse)
{
    const StageTransitions plain;
    EXPECT_EQ(plain.kinds(), (std::vector<QString>{"none", "fade"}));
    // With nothing else filed, a known type such as "push" and an unknown one such as "zoom" both
    // end at the plain cross-fade, the same instance that is filed under "fade".
    for (const char* type : {"push", "morph", "zoom", "fade"})
        EXPECT_EQ(plain.lookup(type), FadeStageTransition::instance()) << type;
    EXPECT_EQ(plain.lookup("none"), NoStageTransition::instance());
}

TEST(StageTransitions, BuiltInFilesEveryKindAndSharesTheConstants)
{
    const StageTransitions a = StageTransitions::builtIn();
    const StageTransitions b = StageTransitions::builtIn();
    // builtIn files the fade through a colour under the key "fade", in place of the cross-fade
    // that the plain constructor puts there.
    EXPECT_EQ(a.lookup("fade"), FadeThroughTransition::instance());
    EXPECT_EQ(a.lookup("push"), PushTransition::instance());
    EXPECT_EQ(a.lookup("wipe"), WipeTransition::instance());
    EXPECT_EQ(a.lookup("split"), SplitTransition::instance());
    EXPECT_EQ(a.lookup("reveal"), RevealTransition::instance());
    EXPECT_EQ(a.lookup("cover"), CoverTransition::instance());
    // Kinds are case-sensitive: an unknown one plays the registry's fade.
    EXPECT_EQ(a.lookup("Fade"), FadeThroughTransition::instance());
    EXPECT_EQ(a.lookup("zoom"), FadeThroughTransition::instance());
    for (const QString& kind : a.kinds()) {
        if (kind != u"morph") {
            EXPECT_EQ(a.lookup(kind), b.lookup(kind)) << kind.toStdString();
        }
    }
    // Each registry has a morph painter of its own, filed last; its frame is the
    // plain cross-fade.
    ASSERT_NE(a.find("morph"), nullptr);
    ASSERT_NE(b.find("morph"), nullptr);
    EXPECT_NE(a.lookup("morph"), b.lookup("morph"));
    EXPECT_EQ(a.kinds().back(), "morph");
    const auto morph = a.lookup("morph")->frameAt(std::nullopt, 0.4);
    EXPECT_EQ(morph, FadeStageTransition::instance()->frameAt(std::nullopt, 0.4));

    StageTransitions replaced;
    // Adding a kind that is already filed replaces it, so two pushes on top of "none" and "fade"
    // make three kinds, not four.
    replaced.add(PushTransition::instance());
    replaced.add(PushTransition::instance());
    EXPECT_EQ(replaced.kinds().size(), 3u);
}

TEST(StageTransitions, SlideTransitionTypesAreTheKeysWithNoTableBetween)
{
    const StageTransitions registry = StageTransitions::builtIn();
    EXPECT_EQ(registry.kinds(),
              (std::vector<QString>{"none", "fade", "push", "wipe", "split", "reveal", "cover", "morph"}));
    for (const QString& kind : registry.kinds())
        EXPECT_EQ(registry.lookup(kind)->kind(), kind);
    // Exact texts: no case folding, no trimming.
    for (const char* unknown : {"Fade", " push", "push ", "PUSH"})
        EXPECT_EQ(registry.lookup(unknown), FadeThroughTransition::instance()) << unknown;

    struct Row {
        const char* type;
        std::optional<QString> direction;
        QString kind;
        std::optional<QString> played; // the direction the pick hands the painter
    };
    // specOf mends a direction but leaves the type as written: "zoom" stays in the spec with its
    // direction "in", and only the registry lookup turns it into the fade.
    for (const Row& row : {Row{"push", dir("diagonal"), "push", dir("left")},
                           Row{"split", dir("left"), "split", dir("horizontalOut")},
                           Row{"reveal", std::nullopt, "reveal", dir("left")},
                           Row{"zoom", dir("in"), "fade", dir("in")}}) {
        const pellavo::model::DeckTransition transition{row.type, row.direction, 900, true, std::nullopt, {}};
        const StageTransitionSpec spec = SlideTransitions::specOf(&transition);
        EXPECT_EQ(spec.type, row.type);
        EXPECT_EQ(spec.direction, row.played) << row.type;
        EXPECT_EQ(spec.duration, 900ms);
        const auto& painter = registry.lookup(spec.type);
        EXPECT_EQ(painter->kind(), row.kind);
        // The poses are those of the normalised direction.
        EXPECT_EQ(painter->frameAt(spec.direction, 0.5), registry.lookup(row.kind)->frameAt(row.played, 0.5));
    }
    // Pushed left: the incoming slide comes from the right.
    const pellavo::model::DeckTransition diagonal{"push", dir("diagonal"), 900, true, std::nullopt, {}};
    const auto frame = registry.lookup("push")->frameAt(SlideTransitions::specOf(&diagonal).direction, 0.5);
    EXPECT_LT(frame.outgoing.dx, 0);
    EXPECT_GT(frame.incoming.dx, 0);

    const pellavo::model::DeckTransition none{"none", std::nullopt, 900, true, std::nullopt, {}};
    // A transition of type "none" loses its 900 ms on the way and equals the spec given for no
    // transition at all.
    EXPECT_EQ(SlideTransitions::specOf(&none), StageTransitionSpec::none());
    EXPECT_EQ(SlideTransitions::specOf(nullptr), StageTransitionSpec::none());
}

TEST(StageTransitionSpec, TextFormAndInstantRuns)
{
    // 999 microseconds past the millisecond, to show that the text cuts the fraction off and does
    // not round it up to 1501.
    const StageTransitionSpec push{"push", std::nullopt, 1500999us};
    EXPECT_EQ(push.toString(), "StageTransitionSpec(push, 1500 ms)");
    EXPECT_FALSE(push.isInstant());
    EXPECT_TRUE((StageTransitionSpec{"push", std::nullopt, 0us}).isInstant());
    EXPECT_TRUE((StageTransitionSpec{"none", std::nullopt, 1s}).isInstant());
    EXPECT_EQ(StageTransitions::dry(pellavo::model::testing::real::unchecked({}), "a", "b"),
              StageTransitionSpec::none());

    // Started at 1000 us and lasting 1500999 us, the run ends at 1501999 us. The end is exclusive,
    // and progress outside the run is held to 0 and 1.
    const StageTransitionRun run{"s1", 0, 0us, push, 1000us};
    EXPECT_TRUE(run.runningAt(1000us));
    EXPECT_TRUE(run.runningAt(1501998us));
    EXPECT_FALSE(run.runningAt(1501999us));
    EXPECT_DOUBLE_EQ(run.progressAt(0us), 0);
    EXPECT_DOUBLE_EQ(run.progressAt(10s), 1);
    // A run without length is never running, not even at its own start, and its progress is 1 at
    // once, so the end state shows without a division by zero.
    const StageTransitionRun cut{"s1", 0, 0us, StageTransitionSpec{"fade", std::nullopt, 0us}, 0us};
    EXPECT_FALSE(cut.runningAt(0us));
    EXPECT_DOUBLE_EQ(cut.progressAt(0us), 1);
}

TEST(StageFrame, EqualityTextAndPrefetchOrder)
{
    StageFrame a;
    a.slideId = "s1";
    a.step = 2;
    a.prefetch = {"s2", "s0"};
    StageFrame b = a;
    EXPECT_EQ(a, b);
    // The same ids in another order make a different frame, as the order of prefetching is part of
    // its value.
    b.prefetch = {"s0", "s2"};
    EXPECT_FALSE(a == b);
    StageFrame nan = a;
    // NaN equals nothing, itself included, so a frame holding one must differ even from itself; an
    // equality that first compared addresses would fail here.
    nan.pointer = QPointF(std::nan(""), 0);
    EXPECT_FALSE(nan == nan);
    EXPECT_EQ(a.toString(), "StageFrame(s1, passo 2)");
    // The text gains the transition's type and the curtain only when they are set, as the shorter
    // form above shows.
    a.transition = StageTransitionRun{"s0", 1, 0us, StageTransitionSpec{"push", std::nullopt, 1s}, 5us};
    a.curtain = StageCurtain::black;
    EXPECT_EQ(a.toString(), "StageFrame(s1, passo 2, push, StageCurtain.black)");
}

} // namespace stage_transitions_test
