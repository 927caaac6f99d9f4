#include "engine/base/editor_clock.h"
#include "engine/viewport/camera_animator.h"
#include "engine/viewport/camera_control.h"
#include "engine/viewport/camera_pose.h"
#include "engine/viewport/slide_camera.h"
#include "render/frames/frame_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace slide_camera_test {

using namespace pellavo::engine;
using pellavo::model::Box;
using pellavo::model::Vec2;

namespace {

const Box kSlide{0, 0, 960, 540}; // points

// A control over a 960 × 540 point slide whose view has been laid out once.
struct Rig {
    ManualEditorClock clock;
    CameraControl control{clock};
    int notifications = 0;

    explicit Rig(double width = 1008, double height = 588)
    {
        control.setSlideBox(kSlide);
        control.setViewportSize(width, height);
        control.camera().addListener([this] { ++notifications; });
    }
    SlideCamera& camera() { return control.camera(); }
};

// Runs frames 16 ms apart until the animator stops (at most a minute of frames).
int runFrames(ManualEditorClock& clock, pellavo::render::FrameClock& frames, const CameraAnimator& animator)
{
    int count = 0;
    while (animator.running() && count < 3750) {
        clock.advanceMs(16);
        frames.runFrame();
        ++count;
    }
    return count;
}

} // namespace

TEST(CameraPose, FitsZoomsAndSteps)
{
    const CameraPose fitted = camera::fitPose(1008, 588, kSlide, {});
    EXPECT_EQ(fitted, (CameraPose{480, 270, 1}));

    const CameraPose withRulers = camera::fitPose(1008, 588, kSlide, CameraInsets::rulers());
    const double z = std::min((1008.0 - 20 - 48) / 960, (588.0 - 20 - 48) / 540);
    EXPECT_DOUBLE_EQ(withRulers.zoom, z);
    EXPECT_DOUBLE_EQ(withRulers.x, 480 - 10 / z);
    EXPECT_DOUBLE_EQ(withRulers.y, 270 - 10 / z);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(camera::fitPose(1008, 588, Box{0, 0, nan, 540}, {}), CameraPose{});
    // A view smaller than the margins still fits at some zoom.
    EXPECT_EQ(camera::fitPose(10, 10, kSlide, {}).zoom, 0.1);

    struct Step {
        double from;
        double in;
        double out;
    };
    const Step steps[] = {{1.0, 1.25, 0.75}, {1.1, 1.25, 1.0}, {8.0, 8.0, 6.0}, {0.1, 0.25, 0.1},
                          {0.3300001, 0.5, 0.25}};
    for (const Step& s : steps) {
        EXPECT_EQ(camera::zoomStepAbove(s.from), s.in) << s.from;
        EXPECT_EQ(camera::zoomStepBelow(s.from), s.out) << s.from;
    }
    EXPECT_EQ(camera::clampZoom(nan), 1);
    EXPECT_EQ(camera::clampZoom(std::numeric_limits<double>::infinity()), 1);
    EXPECT_EQ(camera::clampZoom(20), 8);
    EXPECT_EQ(camera::clampZoom(0), 0.1);
    EXPECT_EQ((CameraPose{480, 270.5, 1.255}).toString(), QStringLiteral("CameraPose(480.0, 270.5, 125.5%)"));
}

TEST(CameraPose, ZoomingAboutAViewPointKeepsTheSlidePointUnderIt)
{
    const CameraPose start{480, 270, 1};
    EXPECT_EQ(camera::zoomedAt(960, 540, start, 480, 270, 2), (CameraPose{480, 270, 2}));
    // The top-left corner shows slide point (0, 0) before and after.
    const CameraPose corner = camera::zoomedAt(960, 540, start, 0, 0, 2);
    const EditorViewport after{corner.zoom, corner.x, corner.y, 960, 540};
    const Vec2 slide = after.toSlide(0, 0);
    EXPECT_NEAR(slide.x, 0, 1e-6);
    EXPECT_NEAR(slide.y, 0, 1e-6);

    // A pinch that would pass zoom 8 stops at 8, the anchored point still following.
    const CameraPose pinched = camera::anchoredPose(start, 960, 540, 100, 100, 300, 200, 20);
    EXPECT_EQ(pinched.zoom, 8);
    const EditorViewport before{1, 480, 270, 960, 540};
    const EditorViewport later{pinched.zoom, pinched.x, pinched.y, 960, 540};
    const Vec2 held = before.toSlide(100, 100);
    const Vec2 now = later.toSlide(300, 200);
    EXPECT_NEAR(held.x, now.x, 1e-6);
    EXPECT_NEAR(held.y, now.y, 1e-6);
}

TEST(SlideCamera, KeepsItsViewportInStep)
{
    ManualEditorClock clock;
    SlideCamera camera(clock);
    EXPECT_EQ(camera.pose(), CameraPose{});
    EXPECT_EQ(camera.viewportWidth(), 960);
    EXPECT_EQ(camera.viewportHeight(), 540);
    EXPECT_FALSE(camera.viewportKnown());

    camera.setViewport(1000, 500);
    camera.setPose(480, 270, 8);
    const EditorViewport& v = camera.viewport();
    EXPECT_EQ(v, (EditorViewport{8, 480, 270, 1000, 500}));
    EXPECT_EQ(v.pixelEmu(), 1587.5);
    const Vec2 centre = v.toSlide(500, 250);
    EXPECT_EQ(centre.x, 480 * 12700.0);
    EXPECT_EQ(v.toView(centre).y, 250);

    camera.setPose(std::nan(""), 0, 1); // ignored
    EXPECT_EQ(camera.pose(), (CameraPose{480, 270, 8}));
    camera.setPose(0, 0, std::nan("")); // a NaN zoom is 1
    EXPECT_EQ(camera.zoom(), 1);
    EXPECT_EQ(camera.viewport().pixelEmu(), 12700);
    camera.setViewport(0, 300); // ignored
    EXPECT_EQ(camera.viewportHeight(), 500);
}

TEST(SlideCamera, TwoZoomsSettleOnce161MsAfterTheSecond)
{
    ManualEditorClock clock;
    SlideCamera camera(clock);
    int notifications = 0;
    camera.addListener([&] { ++notifications; });

    camera.setPose(0, 0, 2);
    clock.advanceMs(100);
    camera.setPose(0, 0, 3);
    EXPECT_EQ(notifications, 2);
    clock.advanceMs(160);
    EXPECT_EQ(notifications, 2);
    EXPECT_TRUE(camera.settling());
    clock.advanceMs(1);
    EXPECT_EQ(notifications, 3);
    EXPECT_EQ(camera.zoom(), 3);
    clock.advanceMs(1000);
    EXPECT_EQ(notifications, 3);

    // A pose equal to the current one tells nobody and settles nothing.
    camera.setPose(0, 0, 3);
    EXPECT_EQ(clock.pendingTimers(), 0);
    EXPECT_EQ(notifications, 3);

    // A pan settles nothing, unless settle on move is set.
    camera.panBy(10, 0);
    EXPECT_FALSE(camera.settling());
    camera.setSettleOnMove(true);
    camera.panBy(10, 0);
    EXPECT_EQ(notifications, 5);
    clock.advanceMs(161);
    EXPECT_EQ(notifications, 6);

    // Disposed: the pending settle never arrives.
    camera.setPose(0, 0, 1);
    camera.dispose();
    clock.advanceMs(500);
    EXPECT_EQ(notifications, 7);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST(CameraControl, FitsOnLayoutAndRefitsOnlyInFitMode)
{
    Rig rig;
    EXPECT_TRUE(rig.control.fitMode());
    EXPECT_EQ(rig.camera().pose(), (CameraPose{480, 270, 1}));

    rig.control.setViewportSize(1968, 1128); // fit mode: refits
    EXPECT_EQ(rig.camera().zoom(), 2);

    rig.control.zoomIn();
    EXPECT_FALSE(rig.control.fitMode());
    EXPECT_EQ(rig.camera().zoom(), 3);
    const CameraPose kept = rig.camera().pose();
    rig.control.setViewportSize(1008, 588);
    EXPECT_EQ(rig.camera().pose(), kept);

    rig.control.zoomTo(1.1);
    rig.control.zoomIn();
    EXPECT_EQ(rig.camera().zoom(), 1.25);
    rig.control.zoomTo(1.0);
    rig.control.zoomOut();
    EXPECT_EQ(rig.camera().zoom(), 0.75);

    rig.control.zoomToFit();
    EXPECT_TRUE(rig.control.fitMode());
    EXPECT_EQ(rig.camera().pose(), (CameraPose{480, 270, 1}));
    rig.control.setRulers(true);
    EXPECT_EQ(rig.camera().pose(), rig.camera().fitPose(kSlide, CameraInsets::rulers()));

    rig.control.fitWidth();
    EXPECT_DOUBLE_EQ(rig.camera().zoom(), (1008.0 - 20 - 48) / 960);
}

TEST(CameraControl, PanningStopsWith48PixelsOfSlideVisible)
{
    Rig rig;
    rig.control.holdCamera();
    // Drag the slide far to the left, then far down.
    rig.control.navigate(500, 300, -100000, 300, 1);
    const EditorViewport& v = rig.camera().viewport();
    EXPECT_DOUBLE_EQ(v.toView(Vec2{960 * 12700.0, 0}).x, 48);
    rig.control.navigate(500, 300, 500, 100000, 1);
    EXPECT_DOUBLE_EQ(rig.camera().viewport().toView(Vec2{0, 0}).y, 588 - 48);
    EXPECT_FALSE(rig.control.fitMode());

    // A pose inside the limits is kept as it is; steps start from the held pose.
    rig.control.navigate(500, 300, 450, 280, 1);
    EXPECT_EQ(rig.camera().pose(), (CameraPose{530, 290, 1}));
    rig.control.restoreCamera();
    EXPECT_EQ(rig.camera().pose(), (CameraPose{480, 270, 1}));
}

TEST(CameraAnimator, FlingsGlideByTheFrictionLaw)
{
    ManualEditorClock clock;
    pellavo::render::FrameClock frames;
    frames.setFrameRequester([] {});
    Rig rig;
    CameraAnimator& animator = rig.control.animator();
    CameraTicker ticker(animator, frames, clock);

    rig.control.releaseCamera(150, 0);
    EXPECT_FALSE(animator.running());
    EXPECT_FALSE(ticker.scheduled());

    // 250 px/s glides; after exactly one second the camera has moved
    // 250·(0.135 − 1)/ln 0.135 ≈ 108 view pixels (a linear decay would give other figures).
    rig.control.releaseCamera(250, 0);
    EXPECT_TRUE(animator.running());
    EXPECT_TRUE(ticker.scheduled());
    for (int i = 0; i < 4; ++i) {
        clock.advanceMs(250);
        frames.runFrame();
    }
    const double oneSecond = 250 * (0.135 - 1) / std::log(0.135);
    EXPECT_NEAR(rig.camera().x(), 480 - oneSecond, 1e-9);
    runFrames(clock, frames, animator);
    EXPECT_FALSE(animator.running());
    EXPECT_FALSE(ticker.scheduled());
    // It stopped at the first frame whose speed was 20 px/s or less, about 1.26 s in.
    const double stopAfter = std::log(20.0 / 250) / std::log(0.135);
    auto travelled = [](double t) { return 250 * (std::pow(0.135, t) - 1) / std::log(0.135); };
    EXPECT_GE(480 - rig.camera().x(), travelled(stopAfter) - 1e-9);
    EXPECT_LE(480 - rig.camera().x(), travelled(stopAfter + 0.016) + 1e-9);

    // 20000 px/s glides exactly as 8000 does.
    auto glide = [&](double speed) {
        rig.control.zoomToFit();
        rig.control.releaseCamera(0, speed);
        runFrames(clock, frames, animator);
        return rig.camera().y();
    };
    const double capped = glide(8000);
    EXPECT_LT(capped, 270 - 3000);
    EXPECT_EQ(glide(20000), capped);

    animator.setReduceMotion(true);
    rig.control.releaseCamera(5000, 0);
    EXPECT_FALSE(animator.running());
}

TEST(CameraAnimator, EdgeScrollRunsAtThePushedSpeedUntilStopped)
{
    Rig rig;
    CameraAnimator& animator = rig.control.animator();
    int changes = 0;
    animator.addListener([&] { ++changes; });

    rig.control.edgeScrollAt(1008 - 12, 300); // 12 px from the right edge: 450 px/s
    EXPECT_EQ(changes, 1);
    animator.tick(1);
    EXPECT_DOUBLE_EQ(rig.camera().x(), 480 + 450);
    rig.control.edgeScrollAt(1008 + 5, 300); // beyond the edge: full speed
    animator.tick(0.5);
    EXPECT_DOUBLE_EQ(rig.camera().x(), 480 + 450 + 450);
    EXPECT_EQ(changes, 1);

    // Stopping the edge scroll leaves other motions alone.
    rig.control.stopEdgeScroll();
    EXPECT_EQ(changes, 2);
    animator.startInertia(1000, 0);
    rig.control.stopEdgeScroll();
    EXPECT_TRUE(animator.running());
    // A hold stops any motion at once.
    rig.control.holdCamera();
    EXPECT_FALSE(animator.running());
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(camera::edgePush(500, 1008), 0);
    EXPECT_EQ(camera::edgePush(0, 1008), -900);
}

} // namespace slide_camera_test
