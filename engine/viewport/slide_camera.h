// The editor's camera: where on the slide the view looks, at what zoom, over a view
// of what size.
//
// Listeners hear of every pose change, and once more when the camera has settled:
// 161 ms after the last zoom change (after any pose change with settle on move),
// with the pose unchanged. Caching listeners render at full quality on that last
// call. The camera keeps an EditorViewport in step with its pose and view size, so
// conversions between view pixels and slide EMU always see the current pose. Timers
// run on the EditorClock given. Interface thread only.
#pragma once

#include "engine/base/editor_clock.h"
#include "engine/editor/notifier.h"
#include "engine/editor/editor_viewport.h"
#include "engine/viewport/camera_pose.h"

#include <cstdint>

namespace pellavo::engine {

class SlideCamera : public ChangeListeners {
public:
    static constexpr int64_t kSettleMicros = 161000;

    explicit SlideCamera(EditorClock& clock = EditorClock::system());
    ~SlideCamera();
    SlideCamera(const SlideCamera&) = delete;
    SlideCamera& operator=(const SlideCamera&) = delete;

    [[nodiscard]] double x() const { return m_viewport.scrollX; }
    [[nodiscard]] double y() const { return m_viewport.scrollY; }
    [[nodiscard]] double zoom() const { return m_viewport.zoom; }
    [[nodiscard]] CameraPose pose() const { return {x(), y(), zoom()}; }
    [[nodiscard]] double viewportWidth() const { return m_viewport.viewWidth; }
    [[nodiscard]] double viewportHeight() const { return m_viewport.viewHeight; }
    [[nodiscard]] bool viewportKnown() const { return m_viewportKnown; }
    // The mapping at the current pose and view size.
    [[nodiscard]] const EditorViewport& viewport() const { return m_viewport; }
    [[nodiscard]] EditorClock& clock() const { return m_clock; }

    // Every pose change, not only a zoom change, restarts the settle timer.
    [[nodiscard]] bool settleOnMove() const { return m_settleOnMove; }
    void setSettleOnMove(bool on) { m_settleOnMove = on; }
    // A settle notification is still due.
    [[nodiscard]] bool settling() const { return m_settleTimer != 0; }
    // Clock time of the last pose change; the clock's origin before any.
    [[nodiscard]] int64_t lastMoveMicros() const { return m_lastMove; }

    // The zoom is clamped; a non-finite x or y leaves the camera as it is, as does the
    // pose it already has. Notifies after a change.
    void setPose(double x, double y, double zoom);
    void setPose(const CameraPose& pose) { setPose(pose.x, pose.y, pose.zoom); }
    // Pans so the content follows a view delta.
    void panBy(double dx, double dy);
    // Records the view size (sizes not above 0 are ignored); tells nobody.
    void setViewport(double width, double height);
    // The pose that shows box (points) with insets in the current view.
    [[nodiscard]] CameraPose fitPose(const model::Box& box, const CameraInsets& insets) const;
    [[nodiscard]] static double clampZoom(double zoom) { return camera::clampZoom(zoom); }

    // Cancels the settle timer and lets go of every listener; the camera stays usable
    // but tells nobody any more.
    void dispose();
    using ChangeListeners::disposed;

private:
    void restartSettleTimer();

    EditorClock& m_clock;
    EditorViewport m_viewport;
    bool m_viewportKnown = false;
    bool m_settleOnMove = false;
    EditorClock::TimerId m_settleTimer = 0;
    int64_t m_lastMove = 0;
};

} // namespace pellavo::engine
