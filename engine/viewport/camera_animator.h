// Time-based camera motions: the glide after a fling and scrolling at the view's edge.
//
// The animator runs at most one CameraMotion; a new one replaces the old. Something
// that paints must call tick once per frame while a motion runs: CameraTicker does
// that on a FrameClock, with the time read from an EditorClock, and asks for frames
// only while there is a motion. Listeners hear when a motion starts from idle and
// when one ends by itself or is stopped. Interface thread only.
#pragma once

#include "engine/editor/notifier.h"
#include "engine/viewport/camera_pose.h"

#include <cstdint>
#include <memory>

namespace pellavo::render {
class FrameClock;
}

namespace pellavo::engine {

class EditorClock;
class SlideCamera;

class CameraMotion {
public:
    virtual ~CameraMotion() = default;
    // Moves the camera to where the motion is elapsed seconds after it started;
    // answers whether it goes on.
    virtual bool step(SlideCamera& camera, double elapsed) = 0;
};

// A glide under friction: the speed falls to 13.5 % each second, v(t) = v0·0.135^t,
// and the distance is v0·(0.135^t − 1) / ln 0.135. It ends once the speed is 20 view
// pixels per second or less.
class InertiaMotion final : public CameraMotion {
public:
    static constexpr double kDrag = 0.135;
    static constexpr double kMaxSpeed = 8000;
    static constexpr double kStopSpeed = 20;

    // A release velocity in view pixels per second; the speed is capped at 8000.
    InertiaMotion(double vx, double vy);

    bool step(SlideCamera& camera, double elapsed) override;

    [[nodiscard]] double speed() const { return m_speed; }
    [[nodiscard]] double dirX() const { return m_dirX; }
    [[nodiscard]] double dirY() const { return m_dirY; }
    // Distance travelled and speed at t seconds, view pixels.
    [[nodiscard]] double distanceAt(double t) const;
    [[nodiscard]] double speedAt(double t) const;

private:
    double m_dirX = 0;
    double m_dirY = 0;
    double m_speed = 0;
    double m_last = 0;
};

// Scrolls at constant speeds (view pixels per second, towards the edge pushed
// against) until stopped; the speeds follow the pointer.
class EdgeScrollMotion final : public CameraMotion {
public:
    EdgeScrollMotion(double vx, double vy) : m_vx(vx), m_vy(vy) {}

    void setSpeeds(double vx, double vy)
    {
        m_vx = vx;
        m_vy = vy;
    }
    [[nodiscard]] double vx() const { return m_vx; }
    [[nodiscard]] double vy() const { return m_vy; }

    bool step(SlideCamera& camera, double elapsed) override;

private:
    double m_vx;
    double m_vy;
    double m_lastStep = 0;
};

class CameraAnimator : public ChangeListeners {
public:
    explicit CameraAnimator(SlideCamera& camera);
    CameraAnimator(const CameraAnimator&) = delete;
    CameraAnimator& operator=(const CameraAnimator&) = delete;

    [[nodiscard]] SlideCamera& camera() const { return m_camera; }
    [[nodiscard]] bool running() const { return m_motion != nullptr; }
    [[nodiscard]] const CameraMotion* motion() const { return m_motion.get(); }
    // Seconds since the running motion started.
    [[nodiscard]] double elapsed() const { return m_elapsed; }
    // The platform's reduce-motion setting: no fling glides.
    [[nodiscard]] bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool on) { m_reduceMotion = on; }

    // Replaces any running motion; the elapsed time restarts at 0.
    void start(std::unique_ptr<CameraMotion> motion);
    void stop();
    // Stops any motion and puts the camera at pose at once.
    void jumpTo(const CameraPose& pose);
    // Glides from a release velocity (view pixels per second) of at least 200.
    void startInertia(double vx, double vy);
    // Non-zero speeds update a running edge scroll or start one in place of any other
    // motion; two zeros stop an edge scroll and leave other motions alone.
    void edgeScroll(double vx, double vy);
    // One frame of frameSeconds.
    void tick(double frameSeconds);

private:
    SlideCamera& m_camera;
    std::unique_ptr<CameraMotion> m_motion;
    double m_elapsed = 0;
    bool m_reduceMotion = false;
};

// Drives an animator from a FrameClock: while a motion runs it asks for a frame, and at
// each frame's start ticks the animator by the time since the last frame (or since the
// motion started) on the EditorClock.
class CameraTicker {
public:
    CameraTicker(CameraAnimator& animator, render::FrameClock& frames, EditorClock& clock);
    ~CameraTicker();
    CameraTicker(const CameraTicker&) = delete;
    CameraTicker& operator=(const CameraTicker&) = delete;

    // A frame has been asked for and not yet run.
    [[nodiscard]] bool scheduled() const { return m_frameCallback != 0; }

private:
    void onAnimator();
    void schedule();
    void onFrame();

    CameraAnimator& m_animator;
    render::FrameClock& m_frames;
    EditorClock& m_clock;
    NotifierListenerId m_listener = 0;
    int m_frameCallback = 0;
    int64_t m_lastMicros = 0;
};

} // namespace pellavo::engine
