/*
 * Keeps a pose and view size, announcing pose changes at once and again when a timer ends. Panning
 * goes through setPose, which restarts the timer if called for and then notifies; setViewport only
 * stores sizes. The timer callback captures this, so the destructor cancels a pending one.
 */
#include "engine/viewport/slide_camera.h"

#include <cmath>

namespace pellavo::engine {

SlideCamera::SlideCamera(EditorClock& clock) : m_clock(clock)
{
    m_viewport.zoom = 1;
    m_viewport.scrollX = 0;
    m_viewport.scrollY = 0;
    m_viewport.viewWidth = 960;
    m_viewport.viewHeight = 540;
}

SlideCamera::~SlideCamera()
{
    if (m_settleTimer != 0)
        m_clock.cancelTimer(m_settleTimer);
}

void SlideCamera::setPose(double x, double y, double zoom)
{
    // Clamped before the comparison below, so a request beyond a limit already reached is no
    // change.
    zoom = clampZoom(zoom);
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    if (x == m_viewport.scrollX && y == m_viewport.scrollY && zoom == m_viewport.zoom)
        return;
    const bool zoomChanged = zoom != m_viewport.zoom;
    m_viewport.scrollX = x;
    m_viewport.scrollY = y;
    m_viewport.zoom = zoom;
    m_lastMove = m_clock.nowMicros();
    if (zoomChanged || m_settleOnMove)
        restartSettleTimer();
    notifyListeners();
}

void SlideCamera::panBy(double dx, double dy)
{
    const double z = zoom();
    // View distances are divided by the zoom: at zoom 2, a dx of 10 lowers x by 5.
    setPose(x() - dx / z, y() - dy / z, z);
}

void SlideCamera::setViewport(double width, double height)
{
    // NaN fails both comparisons and is ignored with the rest.
    if (!(width > 0) || !(height > 0))
        return;
    m_viewportKnown = true;
    m_viewport.viewWidth = width;
    m_viewport.viewHeight = height;
}

CameraPose SlideCamera::fitPose(const model::Box& box, const CameraInsets& insets) const
{
    return camera::fitPose(viewportWidth(), viewportHeight(), box, insets);
}

void SlideCamera::dispose()
{
    if (m_settleTimer != 0) {
        m_clock.cancelTimer(m_settleTimer);
        m_settleTimer = 0;
    }
    ChangeListeners::dispose();
}

void SlideCamera::restartSettleTimer()
{
    if (m_settleTimer != 0)
        m_clock.cancelTimer(m_settleTimer);
    m_settleTimer = m_clock.startTimer(kSettleMicros, [this] {
        // Cleared first, so listeners see settling() false and a setPose from one of them does not
        // cancel a timer that has already fired.
        m_settleTimer = 0;
        notifyListeners(); // nobody hears it once disposed
    });
}

} // namespace pellavo::engine
