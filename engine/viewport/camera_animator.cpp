/*
 * Moves the camera over time. The animator holds one motion at most and steps it with the total
 * time since it started; the ticker turns frame callbacks into those steps. A start from idle
 * notifies the ticker, which books a frame, and each frame books the next while a motion is left.
 * Replacing a running motion notifies nobody, as frames are already being booked.
 */
#include "engine/viewport/camera_animator.h"

#include "engine/base/editor_clock.h"
#include "engine/viewport/slide_camera.h"
#include "render/frames/frame_clock.h"

#include <algorithm>
#include <cmath>

namespace pellavo::engine {

InertiaMotion::InertiaMotion(double vx, double vy)
{
    const double length = std::hypot(vx, vy);
    // A zero or non-finite velocity leaves direction and speed at 0, so the first step pans by
    // nothing and ends the motion.
    if (length > 0 && std::isfinite(length)) {
        m_dirX = vx / length;
        m_dirY = vy / length;
        m_speed = std::min(length, kMaxSpeed);
    }
}

double InertiaMotion::distanceAt(double t) const
{
    // The log is about −2.0025, so the result is positive: a release at 2000 has slowed to 20
    // after (2000 − 20) / 2.0025, about 989 pixels.
    return m_speed * (std::pow(kDrag, t) - 1) / std::log(kDrag);
}

double InertiaMotion::speedAt(double t) const
{
    return m_speed * std::pow(kDrag, t);
}

bool InertiaMotion::step(SlideCamera& camera, double elapsed)
{
    const double p = distanceAt(elapsed);
    // Only the gain since the last step is panned, so the glide's length does not depend on the
    // frame rate.
    const double gained = p - m_last;
    m_last = p;
    camera.panBy(m_dirX * gained, m_dirY * gained);
    return std::abs(speedAt(elapsed)) > kStopSpeed;
}

bool EdgeScrollMotion::step(SlideCamera& camera, double elapsed)
{
    const double dt = elapsed - m_lastStep;
    m_lastStep = elapsed;
    // The speeds point towards the edge, so the pan is negated: the view moves that way and the
    // slide the other.
    if (dt > 0)
        camera.panBy(-m_vx * dt, -m_vy * dt);
    return m_vx != 0 || m_vy != 0;
}

CameraAnimator::CameraAnimator(SlideCamera& camera) : m_camera(camera) {}

void CameraAnimator::start(std::unique_ptr<CameraMotion> motion)
{
    if (!motion)
        return;
    // Read before the move below, which makes the motion non-null.
    const bool wasIdle = m_motion == nullptr;
    m_motion = std::move(motion);
    m_elapsed = 0;
    if (wasIdle)
        notifyListeners();
}

void CameraAnimator::stop()
{
    if (!m_motion)
        return;
    m_motion.reset();
    notifyListeners();
}

void CameraAnimator::jumpTo(const CameraPose& pose)
{
    stop();
    m_camera.setPose(pose);
}

// The speed is compared squared, 40000 being 200²: (120, 160) just starts a glide. A slower
// release leaves a running motion alone.
void CameraAnimator::startInertia(double vx, double vy)
{
    if (m_reduceMotion)
        return;
    // NaN fails the comparison and starts nothing.
    if (!(vx * vx + vy * vy >= 40000))
        return;
    start(std::make_unique<InertiaMotion>(vx, vy));
}

void CameraAnimator::edgeScroll(double vx, double vy)
{
    auto* edge = dynamic_cast<EdgeScrollMotion*>(m_motion.get());
    if (vx != 0 || vy != 0) {
        // New speeds go into the running scroll, which keeps its elapsed time and last step.
        if (edge)
            edge->setSpeeds(vx, vy);
        else
            start(std::make_unique<EdgeScrollMotion>(vx, vy));
        return;
    }
    if (edge)
        stop();
}

void CameraAnimator::tick(double frameSeconds)
{
    if (!m_motion)
        return;
    m_elapsed += frameSeconds;
    CameraMotion* stepping = m_motion.get();
    const bool goesOn = stepping->step(m_camera, m_elapsed);
    // A camera listener may have stopped or replaced the motion meanwhile.
    if (!goesOn && m_motion.get() == stepping) {
        m_motion.reset();
        notifyListeners();
    }
}

CameraTicker::CameraTicker(CameraAnimator& animator, render::FrameClock& frames, EditorClock& clock)
    : m_animator(animator), m_frames(frames), m_clock(clock)
{
    m_listener = m_animator.addListener([this] { onAnimator(); });
    // A motion already running will not announce its start again, so it is picked up here.
    onAnimator();
}

CameraTicker::~CameraTicker()
{
    m_animator.removeListener(m_listener);
    // The booked callback captures this and must not outlive the ticker.
    if (m_frameCallback != 0)
        m_frames.cancelFrameStart(m_frameCallback);
}

void CameraTicker::onAnimator()
{
    if (m_animator.running()) {
        if (m_frameCallback == 0) {
            m_lastMicros = m_clock.nowMicros();
            schedule();
        }
    } else if (m_frameCallback != 0) {
        m_frames.cancelFrameStart(m_frameCallback);
        m_frameCallback = 0;
    }
}

void CameraTicker::schedule()
{
    m_frameCallback = m_frames.addFrameStartCallback([this] { onFrame(); });
    m_frames.requestFrame();
}

void CameraTicker::onFrame()
{
    // Cleared before the tick, so that a motion started by a listener during it can book a frame;
    // the check at the end then avoids a second booking.
    m_frameCallback = 0;
    const int64_t now = m_clock.nowMicros();
    const double seconds = static_cast<double>(now - m_lastMicros) / 1e6;
    m_lastMicros = now;
    m_animator.tick(seconds);
    if (m_animator.running() && m_frameCallback == 0)
        schedule();
}

} // namespace pellavo::engine
