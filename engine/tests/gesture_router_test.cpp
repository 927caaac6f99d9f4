/*
 * Feeds a GestureRouter made-up pointer, wheel and trackpad samples and checks which calls it
 * makes on its target. Rig joins the router to a Recorder and a hand-driven clock; a pointer
 * sample first moves the clock to its own time, so timers that fall due earlier fire before it is
 * routed. The Recorder keeps the calls as text in the order made, and tests pick out kinds by
 * prefix. Zoom factors, pan targets and velocities are kept as numbers beside the text, since
 * rounding would lose them. Table cases build a fresh Rig each, so no click count or held pointer
 * carries over.
 */
#include "engine/base/editor_clock.h"
#include "engine/input/gesture_router.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace gesture_router_test {

using namespace pellavo::engine;

// Records every call the router makes, as short text.
struct Recorder final : GestureTarget {
    std::vector<std::string> calls;
    // Filled together with targets, one entry each per navigate, so the same index in both means
    // the same call.
    std::vector<double> factors;          // of navigate
    std::vector<std::pair<double, double>> targets; // of navigate: where the anchor is to go
    std::vector<std::pair<double, double>> velocities; // of releaseCamera
    // What the router is told when it asks about a point. A test sets it before the press it
    // should apply to and may change it between pointers.
    PointerIntent intent = PointerIntent::interact;
    DragOutcome outcome = DragOutcome::tool;

    // Rounds to whole pixels, so that expected calls can be written as plain text and compared
    // exactly.
    static std::string at(double x, double y) { return std::to_string(int(std::lround(x))) + "," + std::to_string(int(std::lround(y))); }

    PointerIntent pointerIntentAt(double, double) override { return intent; }
    void tap(const GesturePoint& p) override { calls.push_back("tap " + at(p.x, p.y)); }
    void doubleTap(const GesturePoint& p) override { calls.push_back("doubleTap " + at(p.x, p.y)); }
    void longPress(const GesturePoint& p) override { calls.push_back("longPress " + at(p.x, p.y)); }
    DragOutcome dragStart(const DragStart& s) override
    {
        // Records where the press was, not where the pointer had got to when the drag was
        // recognised: a press at 100 that starts dragging at 120 reads "dragStart 100,100".
        calls.push_back("dragStart " + at(s.downX, s.downY));
        return outcome;
    }
    void dragUpdate(double x, double y) override { calls.push_back("dragUpdate " + at(x, y)); }
    void dragEnd(double x, double y) override { calls.push_back("dragEnd " + at(x, y)); }
    void dragCancel() override { calls.push_back("dragCancel"); }
    void holdCamera() override { calls.push_back("hold"); }
    void navigate(double, double, double tx, double ty, double factor) override
    {
        // The text holds no numbers, so lists of calls can be compared without them; the anchor,
        // the first two arguments, is not kept.
        calls.push_back("navigate");
        factors.push_back(factor);
        targets.emplace_back(tx, ty);
    }
    void releaseCamera(double vx, double vy) override
    {
        calls.push_back("release");
        velocities.emplace_back(vx, vy);
    }
    void restoreCamera() override { calls.push_back("restore"); }
    void multiTap(int fingers) override { calls.push_back("multiTap " + std::to_string(fingers)); }
    void hover(const HoverSample&) override { calls.push_back("hover"); }
    void contextClick(const GesturePoint&) override { calls.push_back("context"); }
    void pointerExit() override { calls.push_back("exit"); }

    // The calls whose text starts with one of the prefixes.
    [[nodiscard]] std::vector<std::string> only(std::initializer_list<std::string> prefixes) const
    {
        std::vector<std::string> kept;
        for (const std::string& call : calls) {
            for (const std::string& prefix : prefixes) {
                // Matches only at the start of the text: "drag" gathers dragStart, dragUpdate,
                // dragEnd and dragCancel, while "tap" takes neither doubleTap nor multiTap.
                if (call.rfind(prefix, 0) == 0) {
                    kept.push_back(call);
                    // Stops at the first match, so a call that fits two prefixes is kept once.
                    break;
                }
            }
        }
        return kept;
    }
};

using Calls = std::vector<std::string>;

// One router with its target and clock. Tests write times in milliseconds and positions in pixels;
// the helpers turn the times into the microseconds that samples and clock use.
struct Rig {
    explicit Rig(const InputProfile& profile = InputProfile::linuxDesktop()) : router(target, clock)
    {
        router.setProfile(profile);
    }

    // Time in ms on both the samples and the clock, so timers fall due as on screen.
    void at(int64_t ms)
    {
        // Moves forward only: a time already reached leaves the clock alone. Going from 399 to 400
        // ms advances it by 1000 microseconds, which is how a test stops just short of a timer and
        // then lets it fire.
        if (ms * 1000 > clock.nowMicros())
            clock.advance(ms * 1000 - clock.nowMicros());
    }
    void send(int id, PointerKind kind, PointerPhase phase, double x, double y, int64_t ms, int buttons = kPrimaryButton,
              InputModifiers modifiers = {})
    {
        // The clock goes first, so a long press due before this sample is reported before the
        // sample is seen.
        at(ms);
        router.route(PointerSample{id, kind, phase, x, y, ms * 1000, buttons, modifiers});
    }
    void down(int id, PointerKind kind, double x, double y, int64_t ms) { send(id, kind, PointerPhase::down, x, y, ms); }
    void move(int id, PointerKind kind, double x, double y, int64_t ms) { send(id, kind, PointerPhase::move, x, y, ms); }
    void up(int id, PointerKind kind, double x, double y, int64_t ms) { send(id, kind, PointerPhase::up, x, y, ms); }

    // The target and the clock come before the router, which is constructed from both.
    Recorder target;
    ManualEditorClock clock;
    GestureRouter router;
};

constexpr auto kMouse = PointerKind::mouse;
constexpr auto kTouch = PointerKind::touch;
constexpr auto kStylus = PointerKind::stylus;

TEST(GestureRouter, CountsMouseClicksIntoTapsAndDoubleTaps)
{
    struct Click {
        int64_t ms;
        double x;
    };
    struct Case {
        const char* name;
        std::vector<Click> clicks;
        Calls expected;
    };
    // Each click is released 40 ms after its press. A second press at 560 ms is 560 ms after the
    // first press and 520 ms after its release, so it is too late by either measure. At x 104 it
    // is 4 px away and still counts; at 105 it does not. After a double tap the count starts
    // again, so a third click is a plain tap however soon it comes.
    const std::vector<Case> cases = {
        {"one click", {{0, 100}}, {"tap 100,100"}},
        {"second within 500 ms and 4 px", {{0, 100}, {450, 104}}, {"tap 100,100", "doubleTap 104,100"}},
        {"a third starts afresh", {{0, 100}, {200, 100}, {400, 100}}, {"tap 100,100", "doubleTap 100,100", "tap 100,100"}},
        {"too late", {{0, 100}, {560, 100}}, {"tap 100,100", "tap 100,100"}},
        {"too far", {{0, 100}, {100, 105}}, {"tap 100,100", "tap 105,100"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        for (const Click& click : c.clicks) {
            rig.down(1, kMouse, click.x, 100, click.ms);
            rig.up(1, kMouse, click.x, 100, click.ms + 40);
        }
        // Long presses and drags are in the filter too, so a click that was also taken for one of
        // those fails the case.
        EXPECT_EQ(rig.target.only({"tap", "doubleTap", "longPress", "drag"}), c.expected);
    }
}

TEST(GestureRouter, HoverAndContextClicksWaitWhileAPointerIsDownOrATrackpadGestureRuns)
{
    // A right click in the middle of a drag or a pinch must not open a menu under the
    // pointer, nor a hover move the highlight while the camera or a tool moves.
    struct Case {
        const char* name;
        bool mouseDown;
        bool panZoom;
        Calls expected;
    };
    const std::vector<Case> cases = {
        {"idle", false, false, {"hover", "context"}},
        {"a mouse button held", true, false, {}},
        {"a trackpad gesture", false, true, {}},
        {"both", true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        if (c.mouseDown)
            rig.down(1, kMouse, 100, 100, 0);
        if (c.panZoom)
            rig.router.panZoom(PanZoomSample{7, PanZoomPhase::start, 200, 200, 0, 0, 1, 0});
        // Drops what the set-up itself caused. The button and the trackpad gesture are never
        // ended, so both are still under way when the hover and the right click arrive.
        rig.target.calls.clear();
        rig.router.hover(HoverSample{150, 150});
        rig.router.secondaryPress({}, 150, 150);
        EXPECT_EQ(rig.target.only({"hover", "context"}), c.expected);
    }
}

TEST(GestureRouter, LongPressesOnlyTouchAndStylusHeldStill)
{
    {
        Rig touch;
        touch.down(5, kTouch, 100, 100, 0);
        touch.move(5, kTouch, 106, 100, 100); // within the 8 px slop
        touch.at(399);
        EXPECT_TRUE(touch.target.only({"longPress"}).empty());
        // The 400 ms count from the press at 0, not from the small move at 100, and the report
        // carries the latest position, 106, not the pressed one.
        touch.at(400);
        EXPECT_EQ(touch.target.only({"longPress"}), Calls{"longPress 106,100"});
        // A finger that stays down gets one long press, not a repeating one.
        touch.at(2000);
        EXPECT_EQ(touch.target.only({"longPress"}).size(), 1u);
        // Moving on past the slop drags; the release makes no tap.
        touch.move(5, kTouch, 120, 100, 2100);
        touch.up(5, kTouch, 120, 100, 2200);
        // The drag is still measured from the press at 100. The move that crosses the slop only
        // starts it, so no dragUpdate stands between start and end.
        EXPECT_EQ(touch.target.only({"tap", "drag"}), (Calls{"dragStart 100,100", "dragEnd 120,100"}));
    }
    {
        Rig still;
        still.down(5, kTouch, 100, 100, 0);
        // The long press fires at 400 while the clock runs to 500, and that uses up the press: the
        // release at 600 makes no tap.
        still.at(500);
        still.up(5, kTouch, 100, 100, 600);
        EXPECT_TRUE(still.target.only({"tap"}).empty());
    }
    {
        Rig mouse;
        mouse.down(1, kMouse, 100, 100, 0);
        mouse.at(3000);
        mouse.up(1, kMouse, 100, 100, 3000);
        // A mouse press has no long press, so even after three seconds its release is a click.
        EXPECT_EQ(mouse.target.only({"tap", "longPress"}), Calls{"tap 100,100"});
        // No timer may stay behind after the release, or it could fire into a later gesture.
        EXPECT_EQ(mouse.clock.pendingTimers(), 0);
    }
}

TEST(GestureRouter, ASecondFingerCancelsOrFinishesTheDragThenBothNavigate)
{
    // How old the first finger's press is when the second lands. At 100 ms the drag is taken for
    // the beginning of a two-finger gesture and undone; at 200 ms it is taken as meant and
    // finished where the finger is.
    struct Case {
        int64_t secondAt;
        std::string ending;
    };
    for (const Case& c : {Case{100, "dragCancel"}, Case{200, "dragEnd 130,100"}}) {
        SCOPED_TRACE(c.secondAt);
        Rig rig;
        rig.down(1, kTouch, 100, 100, 0);
        // This move passes the slop and starts the drag; the next one, to 130, is the first to be
        // sent as an update.
        rig.move(1, kTouch, 120, 100, 50);
        rig.move(1, kTouch, 130, 100, 60);
        rig.down(2, kTouch, 300, 100, c.secondAt);
        EXPECT_EQ(rig.target.only({"drag"}), (Calls{"dragStart 100,100", "dragUpdate 130,100", c.ending}));
        EXPECT_EQ(rig.router.roleOf(1), GestureRouter::Role::nav);
        EXPECT_EQ(rig.router.roleOf(2), GestureRouter::Role::nav);
        // Spreading the fingers zooms about their centre.
        rig.move(2, kTouch, 360, 100, c.secondAt + 50);
        rig.move(2, kTouch, 400, 100, c.secondAt + 60);
        ASSERT_FALSE(rig.target.factors.empty());
        // The fingers go from 170 px apart to 270.
        EXPECT_GT(rig.target.factors.back(), 1.0);
        EXPECT_EQ(rig.target.targets.back(), (std::pair<double, double>{265, 100})) << "between 130 and 400";
    }
}

TEST(GestureRouter, QuickStillMultiFingerTapsUndoAndRedo)
{
    struct Case {
        const char* name;
        int fingers;
        double slide; // how far the first finger moves
        int64_t liftAt;
        Calls expected;
    };
    // Fingers land 10 ms apart and lift 1 ms apart. Three things spoil the tap: a fourth finger, a
    // move past the 8 px slop, and holding on until 350 ms. Spoiled taps give no call of the kinds
    // checked, rather than falling back to a single tap or a drag.
    const std::vector<Case> cases = {
        {"two fingers", 2, 0, 200, {"multiTap 2"}},
        {"three fingers", 3, 0, 200, {"multiTap 3"}},
        {"four fingers", 4, 0, 200, {}},
        {"a finger moved 9 px", 2, 9, 200, {}},
        {"held too long", 2, 0, 350, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        for (int f = 0; f < c.fingers; ++f)
            rig.down(10 + f, kTouch, 100 + 50 * f, 100, 10 * f);
        if (c.slide > 0)
            rig.move(10, kTouch, 100 + c.slide, 100, 60);
        for (int f = 0; f < c.fingers; ++f)
            rig.up(10 + f, kTouch, f == 0 ? 100 + c.slide : 100 + 50 * f, 100, c.liftAt + f);
        EXPECT_EQ(rig.target.only({"multiTap", "tap", "drag"}), c.expected);
        // Fingers that were down together must not leave the router navigating once all have
        // lifted, whether or not a tap was counted.
        EXPECT_FALSE(rig.router.navigating());
    }
}

TEST(GestureRouter, TouchNextToAStylusIsAPalm)
{
    // The stylus lifts at 100 ms, and the touches that follow are judged by the time since then:
    // 50 and 399 ms are too soon, 500 ms is long enough.
    Rig rig;
    rig.down(2, kStylus, 50, 50, 0);
    rig.up(2, kStylus, 50, 50, 100);
    rig.down(7, kTouch, 300, 300, 150); // while the stylus was just lifted
    EXPECT_EQ(rig.router.roleOf(7), GestureRouter::Role::ignored);
    rig.up(7, kTouch, 300, 300, 180);
    rig.down(8, kTouch, 300, 300, 499); // 399 ms after the lift
    EXPECT_EQ(rig.router.roleOf(8), GestureRouter::Role::ignored);
    rig.up(8, kTouch, 300, 300, 520);
    rig.down(9, kTouch, 300, 300, 600); // 500 ms after the lift
    EXPECT_EQ(rig.router.roleOf(9), GestureRouter::Role::primary);
    rig.up(9, kTouch, 300, 300, 650);
    // The two ignored touches leave no trace; the second tap is the last finger's.
    EXPECT_EQ(rig.target.only({"tap"}), (Calls{"tap 50,50", "tap 300,300"}));
}

TEST(GestureRouter, AStylusLandingOnAYoungPanPutsTheCameraBack)
{
    // One age on each side of the 300 ms limit. A young pan was probably the hand coming down
    // before the pen, so the camera goes back; an older one stays where it is.
    for (const int64_t age : {100, 400}) {
        SCOPED_TRACE(age);
        Rig rig;
        rig.target.intent = PointerIntent::navigate;
        rig.down(10, kTouch, 100, 100, 0);
        rig.down(11, kTouch, 200, 100, 10);
        rig.move(10, kTouch, 150, 100, 50);
        rig.move(11, kTouch, 250, 100, 60);
        // Changed before the pen lands, so that the pen is told to interact while the fingers were
        // told to navigate.
        rig.target.intent = PointerIntent::interact;
        rig.down(2, kStylus, 500, 500, age);
        const bool restored = !rig.target.only({"restore"}).empty();
        EXPECT_EQ(restored, age < 300);
        // The finger is still down but no longer steers the camera; otherwise the hand would move
        // the slide under the pen.
        EXPECT_EQ(rig.router.roleOf(10), GestureRouter::Role::ignored);
        EXPECT_EQ(rig.router.roleOf(2), GestureRouter::Role::primary);
        EXPECT_FALSE(rig.router.navigating());
    }
    // On an older pan still under way, the pen stops the camera where it is: it neither
    // glides on under the pen as it would after a lift, nor goes back.
    for (const bool pen : {false, true}) {
        SCOPED_TRACE(pen ? "the pen lands" : "the finger lifts");
        Rig rig;
        rig.target.intent = PointerIntent::navigate;
        // The finger presses at x 100 and reports every 16 ms, reaching 484 at 384 ms. That is a
        // steady 1000 px a second, fast enough to fling.
        rig.down(10, kTouch, 100, 100, 0);
        for (int64_t t = 16; t <= 384; t += 16)
            rig.move(10, kTouch, 100 + t, 100, t); // 1 px a millisecond
        rig.target.intent = PointerIntent::interact;
        if (pen)
            rig.down(2, kStylus, 500, 500, 392);
        else
            rig.up(10, kTouch, 484, 100, 392);
        // Both endings release the camera once and never restore it; only the velocity tells them
        // apart.
        EXPECT_EQ(rig.target.only({"release", "restore"}), (Calls{"release"}));
        ASSERT_EQ(rig.target.velocities.size(), 1U);
        const auto [vx, vy] = rig.target.velocities.front();
        // Zero velocity is what stops the glide: the release still has to be made, or the camera
        // would stay held.
        if (pen) {
            EXPECT_EQ(std::hypot(vx, vy), 0) << "the pan flings on under the pen";
        } else {
            EXPECT_GT(vx, 0) << "a lifted finger flings the pan on";
        }
        EXPECT_FALSE(rig.router.navigating());
    }
}

TEST(GestureRouter, DoublePressAndDragZoomsWithOneHandWhereTheProfileSaysSo)
{
    // Touch: the second tap's drag zooms, e per 120 px down.
    Rig touch;
    // A full tap first, then a second press 100 ms after its release and 5 px away: near enough to
    // count as the second of a pair.
    touch.down(5, kTouch, 200, 200, 0);
    touch.up(5, kTouch, 200, 200, 50);
    touch.down(5, kTouch, 205, 200, 150);
    touch.move(5, kTouch, 205, 215, 180);
    touch.move(5, kTouch, 205, 335, 200);
    ASSERT_FALSE(touch.target.factors.empty());
    // The distance counts from y 215, where the slop was passed, not from the press at 200: (335 -
    // 215) / 120 is 1, so the factor is e. From the press it would be 135 / 120, a factor of about
    // 3.08.
    EXPECT_NEAR(touch.target.factors.back(), std::exp(1.0), 1e-12);
    touch.up(5, kTouch, 205, 335, 220);
    // A press that became a zoom must not also end as a double tap or move an object.
    EXPECT_TRUE(touch.target.only({"drag", "doubleTap"}).empty());

    // The desktop mouse drags instead; the standard profile zooms.
    for (const bool desktop : {true, false}) {
        Rig mouse(desktop ? InputProfile::linuxDesktop() : InputProfile::standard());
        mouse.down(1, kMouse, 200, 200, 0);
        mouse.up(1, kMouse, 200, 200, 50);
        mouse.down(1, kMouse, 201, 200, 150);
        mouse.move(1, kMouse, 201, 260, 180);
        mouse.move(1, kMouse, 201, 300, 200);
        // The same movements give exactly one of the two: a drag and no zoom on the desktop
        // profile, a zoom and no drag on the standard one.
        EXPECT_EQ(mouse.target.only({"dragStart"}).size(), desktop ? 1u : 0u);
        EXPECT_EQ(mouse.target.factors.empty(), desktop);
    }
}

TEST(GestureRouter, WheelZoomsInWholeDetentsAboutThePointer)
{
    struct Wheel {
        int64_t ms;
        double dy;
    };
    struct Case {
        const char* name;
        std::vector<Wheel> events;
        std::vector<int> powers; // of 1.1, one per zoom
    };
    // Negative dy zooms in, and 53 is one detent. The first step of a run counts as a whole detent
    // however small, so a light touch answers at once; later small steps have to add up. In the
    // pause case the second step comes 200 ms later and is a first step again, where one 20 ms
    // later would only be gathered.
    const std::vector<Case> cases = {
        {"one detent in", {{0, -53}}, {1}},
        {"one detent out", {{0, 53}}, {-1}},
        {"a burst counts each detent", {{0, -53}, {50, -53}, {100, -53}}, {1, 1, 1}},
        // The first counts a whole detent and leaves 0.9 of one gathered.
        {"small steps gather into detents", {{0, -10}, {20, -10}, {40, -10}, {60, -10}}, {1, 1}},
        {"reversal restarts", {{0, -53}, {50, 53}}, {1, -1}},
        {"a pause restarts", {{0, -10}, {200, -10}}, {1, 1}},
    };
    const InputModifiers control{false, false, true};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        for (const Wheel& w : c.events)
            rig.router.scroll(ScrollSample{300, 200, 0, w.dy, w.ms * 1000, true, control, false, false});
        // A zoom is made for each detent: three quick detents give three calls of 1.1, not one of
        // 1.331.
        ASSERT_EQ(rig.target.factors.size(), c.powers.size());
        for (size_t i = 0; i < c.powers.size(); ++i)
            EXPECT_NEAR(rig.target.factors[i], std::pow(1.1, c.powers[i]), 1e-12) << i;
    }
}

TEST(GestureRouter, PinchScaleZoomsExactlyAndShiftWheelPansSideways)
{
    Rig rig;
    const double scale = 1.25;
    // Here the scale is coded as exp(-0.002 * dy), so 1.25 becomes a dy of about -111.6. That is
    // over two detents of 53, yet the zoom must be exactly 1.25 and not 1.1 squared, 1.21: the
    // flag after the modifiers keeps the sample out of the detent counting.
    rig.router.scroll(ScrollSample{300, 200, 0, -std::log(scale) / 0.002, 0, true, {}, true, false});
    ASSERT_EQ(rig.target.factors.size(), 1u);
    EXPECT_NEAR(rig.target.factors[0], 1.25, 1e-12);

    // Shift on the Linux profile turns a vertical wheel into a horizontal pan.
    struct PanRecorder final : GestureTarget {
        // Keeps only the last navigate. A factor still at 0 would show that none was made, since a
        // pan passes 1.
        double tx = 0, ty = 0, factor = 0;
        PointerIntent pointerIntentAt(double, double) override { return PointerIntent::interact; }
        void tap(const GesturePoint&) override {}
        void doubleTap(const GesturePoint&) override {}
        void longPress(const GesturePoint&) override {}
        DragOutcome dragStart(const DragStart&) override { return DragOutcome::tool; }
        void dragUpdate(double, double) override {}
        void dragEnd(double, double) override {}
        void dragCancel() override {}
        void holdCamera() override {}
        void navigate(double, double, double x, double y, double f) override
        {
            tx = x;
            ty = y;
            factor = f;
        }
        void releaseCamera(double, double) override {}
        void restoreCamera() override {}
        void multiTap(int) override {}
        void hover(const HoverSample&) override {}
        void contextClick(const GesturePoint&) override {}
        void pointerExit() override {}
    } pan;
    ManualEditorClock clock;
    // Built by hand because Rig ties its router to a Recorder.
    GestureRouter router(pan, clock);
    router.setProfile(InputProfile::linuxDesktop());
    router.scroll(ScrollSample{300, 200, 0, 53, 0, false, InputModifiers{true, false, false}, false, false});
    // The 53 of vertical scroll comes off x instead: 300 - 53 is 247, while y stays at 200.
    EXPECT_EQ(pan.tx, 247);
    EXPECT_EQ(pan.ty, 200);
    EXPECT_EQ(pan.factor, 1);
}

// The smallest scroll still pans, by what it says; a scroll of nothing does
// nothing at all (not a zoom by one detent, not a pan).
TEST(GestureRouter, AScrollOfAnyAmountPansAndOneOfNothingIsIgnored)
{
    struct Row {
        const char* name;
        ScrollSample sample;
        Calls calls;
        std::pair<double, double> target; // where the point under the pointer goes
    };
    // The point under the pointer moves against the scroll: 1 to the right takes it from 300 to
    // 299, and 1 up takes it from 200 to 201. Each scroll is a whole gesture of its own, so the
    // camera is held, moved and released.
    const Row rows[] = {
        {"trackpad right", ScrollSample{300, 200, 1, 0, 0, false, {}, false, true}, {"hold", "navigate", "release"},
         {299, 200}},
        {"trackpad up", ScrollSample{300, 200, 0, -1, 0, false, {}, false, true}, {"hold", "navigate", "release"},
         {300, 201}},
        {"wheel down", ScrollSample{300, 200, 0, 1, 0, false, {}, false, false}, {"hold", "navigate", "release"},
         {300, 199}},
        {"trackpad still", ScrollSample{300, 200, 0, 0, 0, false, {}, false, true}, {}, {}},
        {"wheel still", ScrollSample{300, 200, 0, 0, 0, false, {}, false, false}, {}, {}},
        {"zooming wheel still", ScrollSample{300, 200, 0, 0, 0, true, {}, false, false}, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig;
        rig.router.scroll(row.sample);
        // Compares all the calls without a filter, so for the still rows even a hold or a release
        // with nothing between them fails.
        EXPECT_EQ(rig.target.calls, row.calls);
        if (!row.calls.empty()) {
            ASSERT_EQ(rig.target.targets.size(), 1u);
            EXPECT_EQ(rig.target.targets[0], row.target);
            EXPECT_EQ(rig.target.factors[0], 1);
        }
    }
}

TEST(GestureRouter, TrackpadFlingsOnlyFastPansLongAfterTheLastScaleChange)
{
    struct Case {
        const char* name;
        double pxPerSecond;
        bool pinchAtEnd;
        bool flings;
    };
    const std::vector<Case> cases = {
        {"fast pan", 1000, false, true},
        {"slow pan", 300, false, false},
        {"pinch just before the end", 1000, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputProfile profile = InputProfile::macOS();
        // Switched on here so that the test does not hang on the profile's own setting.
        profile.trackpadInertia = true;
        Rig rig(profile);
        rig.router.panZoom(PanZoomSample{3, PanZoomPhase::start, 400, 300, 0, 0, 1, 0});
        int64_t t = 0;
        for (int i = 1; i <= 20; ++i) {
            t = i * 10000;
            // Only the last update changes the scale, 5 ms before the end. The pan is as fast as
            // in the first case, so the recent pinch alone must stop the fling.
            const double scale = c.pinchAtEnd && i == 20 ? 1.1 : 1.0;
            // The pan is the total since the start, not a step: at 1000 px a second it reaches 200
            // px after 0.2 s. The Rig's clock is not advanced here, so the speed has to come from
            // the times on the samples.
            rig.router.panZoom(PanZoomSample{3, PanZoomPhase::update, 400, 300, c.pxPerSecond * t / 1e6, 0, scale, t});
        }
        // The end carries a pan of 0, which must not be read as a jump back from 200.
        rig.router.panZoom(PanZoomSample{3, PanZoomPhase::end, 400, 300, 0, 0, 1, t + 5000});
        // The camera is released in the slow and pinched cases too, with a velocity of exactly 0.
        ASSERT_FALSE(rig.target.velocities.empty());
        const double vx = rig.target.velocities.back().first;
        if (c.flings)
            EXPECT_NEAR(vx, c.pxPerSecond, 1);
        else
            EXPECT_EQ(vx, 0);
    }
}

TEST(GestureRouter, ResetAndEscapeEndWhatRuns)
{
    Rig rig;
    rig.down(1, kMouse, 100, 100, 0);
    EXPECT_FALSE(rig.router.cancelDrag()); // a press is no drag yet
    // 40 px passes the slop and starts the drag; the move to 145 is the one dragUpdate counted
    // further down.
    rig.move(1, kMouse, 140, 100, 20);
    rig.move(1, kMouse, 145, 100, 25);
    EXPECT_TRUE(rig.router.cancelDrag());
    EXPECT_EQ(rig.target.only({"drag"}).back(), "dragCancel");
    // The pointer's later moves and release go nowhere.
    rig.move(1, kMouse, 150, 100, 30);
    rig.up(1, kMouse, 150, 100, 40);
    EXPECT_EQ(rig.target.only({"dragUpdate"}).size(), 1u);
    EXPECT_TRUE(rig.target.only({"tap"}).empty());

    rig.down(1, kMouse, 100, 100, 100);
    rig.move(1, kMouse, 140, 100, 120);
    // Unlike cancelDrag, a reset forgets the pointer as well as cancelling its drag, so the router
    // no longer counts it as down.
    rig.router.reset();
    EXPECT_FALSE(rig.router.anyPointerDown());
    EXPECT_EQ(rig.target.only({"drag"}).back(), "dragCancel");
    // The release of a forgotten pointer is dropped.
    rig.up(1, kMouse, 140, 100, 130);
    // Looks at the whole record, so it covers the release after cancelDrag as well.
    EXPECT_EQ(rig.target.only({"tap", "dragEnd"}).size(), 0u);

    // A click after a reset (another slide, tool or an undo in between) starts a new
    // count, however soon and near it comes.
    rig.down(1, kMouse, 300, 100, 1000);
    rig.up(1, kMouse, 300, 100, 1040);
    // The second press comes 160 ms after the release and on the same spot, which without the
    // reset would be a double tap.
    rig.router.reset();
    rig.down(1, kMouse, 300, 100, 1200);
    rig.up(1, kMouse, 300, 100, 1240);
    EXPECT_EQ(rig.target.only({"tap", "doubleTap"}), (Calls{"tap 300,100", "tap 300,100"}))
        << "the click after a reset counts as the second of a double click";
}

} // namespace gesture_router_test
