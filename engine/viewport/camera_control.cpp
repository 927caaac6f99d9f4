/*
 * Turns view commands into poses: each works out a target from the slide box, view size and
 * insets, and jumps there through the animator, which ends any running motion. Resizing,
 * navigating and restoring write to the camera directly instead. holdCamera has to come before
 * navigate and restoreCamera, since both start from the pose it saves.
 */
#include "engine/viewport/camera_control.h"

#include <algorithm>

namespace pellavo::engine {

// The animator keeps a reference to the camera, so m_camera must stay declared before m_animator.
CameraControl::CameraControl(EditorClock& clock) : m_camera(clock), m_animator(m_camera) {}

void CameraControl::setSlideBox(const model::Box& slideBoxPoints)
{
    if (slideBoxPoints == m_slideBox)
        return;
    m_slideBox = slideBoxPoints;
    refit();
}

void CameraControl::setRulers(bool shown)
{
    if (shown == m_rulers)
        return;
    m_rulers = shown;
    refit();
}

CameraInsets CameraControl::insets() const
{
    return m_rulers ? CameraInsets::rulers() : CameraInsets{};
}

CameraPose CameraControl::fitPose() const
{
    return m_camera.fitPose(m_slideBox, insets());
}

CameraPose CameraControl::clampPose(const CameraPose& pose) const
{
    // Measured against the whole view; the rulers' insets are not taken off.
    return camera::clampPose(pose, m_slideBox, m_camera.viewportWidth(), m_camera.viewportHeight());
}

void CameraControl::zoomToFit()
{
    m_fitMode = true;
    m_animator.jumpTo(fitPose());
}

void CameraControl::zoomToBox(const model::Box& boxPoints)
{
    m_fitMode = false;
    m_animator.jumpTo(m_camera.fitPose(boxPoints, insets()));
}

void CameraControl::fitWidth()
{
    m_fitMode = false;
    const CameraInsets in = insets();
    // A 1000-pixel view with rulers leaves 1000 − 20 − 48 = 932 pixels, which gives a 960-point
    // slide a zoom of about 0.97. The floor of 1 keeps the zoom positive in a tiny view.
    const double freeWidth = std::max(1.0, m_camera.viewportWidth() - in.left - in.right - camera::kMargin);
    const double zoom = camera::clampZoom(freeWidth / m_slideBox.width);
    const CameraPose pose{m_slideBox.center().x - (in.left - in.right) / 2 / zoom, m_camera.y(), zoom};
    m_animator.jumpTo(clampPose(pose));
}

void CameraControl::zoomTo(double zoom)
{
    m_fitMode = false;
    // At the view centre the offsets are 0, so x and y stay as they are until the clamp.
    const CameraPose zoomed = camera::zoomedAt(m_camera.viewportWidth(), m_camera.viewportHeight(),
                                               m_camera.pose(), m_camera.viewportWidth() / 2,
                                               m_camera.viewportHeight() / 2, zoom);
    m_animator.jumpTo(clampPose(zoomed));
}

void CameraControl::setViewportSize(double width, double height)
{
    // Written as negations so that NaN is turned away too.
    if (!(width > 0) || !(height > 0))
        return;
    // Must be read before setViewport makes the size known.
    const bool first = !m_camera.viewportKnown();
    m_camera.setViewport(width, height);
    if (first || m_fitMode)
        m_camera.setPose(fitPose());
}

void CameraControl::holdCamera()
{
    // Stopped first, so that no running motion moves the camera away from the held pose.
    m_animator.stop();
    m_held = m_camera.pose();
}

void CameraControl::restoreCamera()
{
    m_camera.setPose(m_held);
}

void CameraControl::navigate(double ax, double ay, double tx, double ty, double factor)
{
    m_fitMode = false;
    // m_held itself is never clamped here, so a gesture pushed past the limit comes back along the
    // same path.
    const CameraPose pose = camera::anchoredPose(m_held, m_camera.viewportWidth(), m_camera.viewportHeight(),
                                                 ax, ay, tx, ty, factor);
    m_camera.setPose(clampPose(pose));
}

void CameraControl::edgeScrollAt(double x, double y)
{
    if (!m_camera.viewportKnown())
        return;
    m_animator.edgeScroll(camera::edgePush(x, m_camera.viewportWidth()),
                          camera::edgePush(y, m_camera.viewportHeight()));
}

void CameraControl::refit()
{
    // Without a view size there is nothing to fit to; the first size then fits with the box and
    // rulers set by that time.
    if (m_fitMode && m_camera.viewportKnown())
        m_animator.jumpTo(fitPose());
}

} // namespace pellavo::engine
