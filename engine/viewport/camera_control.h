// The editor controller's camera: the camera, its animator and the view commands.
//
// The controller owns one CameraControl and forwards its zoom, fit, pan and
// navigation operations to it; this is where fit mode lives (on until a manual zoom
// or pan, while it is on every new view size or slide box refits the slide) and
// where a navigation gesture keeps the pose it started from, so that every step is
// computed from that pose and never accumulates drift. Poses that zooms and
// navigation aim at are clamped so 48 view pixels of the slide stay visible.
// Cursor refreshes and the checks on tools and pointers stay with the controller.
#pragma once

#include "engine/viewport/camera_animator.h"
#include "engine/viewport/camera_pose.h"
#include "engine/viewport/slide_camera.h"

namespace pellavo::engine {

class CameraControl {
public:
    explicit CameraControl(EditorClock& clock = EditorClock::system());
    CameraControl(const CameraControl&) = delete;
    CameraControl& operator=(const CameraControl&) = delete;

    [[nodiscard]] SlideCamera& camera() { return m_camera; }
    [[nodiscard]] const SlideCamera& camera() const { return m_camera; }
    [[nodiscard]] CameraAnimator& animator() { return m_animator; }
    [[nodiscard]] const EditorViewport& viewport() const { return m_camera.viewport(); }

    // The slide in points (the scene's slide box divided by 12700). Refits in fit mode.
    void setSlideBox(const model::Box& slideBoxPoints);
    [[nodiscard]] const model::Box& slideBox() const { return m_slideBox; }
    // Rulers cover 20 view pixels along the left and top edges. Refits in fit mode.
    void setRulers(bool shown);
    [[nodiscard]] CameraInsets insets() const;

    [[nodiscard]] bool fitMode() const { return m_fitMode; }
    // The whole slide fitted with the current insets.
    [[nodiscard]] CameraPose fitPose() const;
    [[nodiscard]] CameraPose clampPose(const CameraPose& pose) const;

    // Fit mode on, and the camera jumps to the fitted slide.
    void zoomToFit();
    // Fit mode off, and the camera jumps to box (points) fitted; a box with a
    // non-finite value gives the pose (0, 0, 1).
    void zoomToBox(const model::Box& boxPoints);
    // Fit mode off; the slide's width fills the view, the centre height is kept.
    void fitWidth();
    // Fit mode off; zooms about the view centre.
    void zoomTo(double zoom);
    void zoomIn() { zoomTo(camera::zoomStepAbove(m_camera.zoom())); }
    void zoomOut() { zoomTo(camera::zoomStepBelow(m_camera.zoom())); }
    [[nodiscard]] bool canZoomIn() const { return m_camera.zoom() < camera::kMaxZoom; }
    [[nodiscard]] bool canZoomOut() const { return m_camera.zoom() > camera::kMinZoom; }

    // The view's size on each layout; sizes not above 0 are ignored. The first size,
    // and every size in fit mode, fits the slide.
    void setViewportSize(double width, double height);

    // Stops any motion and remembers the pose a navigation gesture starts from.
    void holdCamera();
    // Back to the remembered pose.
    void restoreCamera();
    [[nodiscard]] const CameraPose& heldPose() const { return m_held; }
    // Fit mode off; from the remembered pose, zooms by factor and brings the slide
    // point that was under (ax, ay) under (tx, ty), clamped.
    void navigate(double ax, double ay, double tx, double ty, double factor);
    // A navigation released at a velocity (view pixels per second) may glide.
    void releaseCamera(double vx, double vy) { m_animator.startInertia(vx, vy); }
    // During a drag: scrolls towards the edges the pointer is within 24 pixels of,
    // or stops scrolling when it is not near one. Does nothing before the view size
    // is known.
    void edgeScrollAt(double x, double y);
    void stopEdgeScroll() { m_animator.edgeScroll(0, 0); }

private:
    void refit();

    SlideCamera m_camera;
    CameraAnimator m_animator;
    model::Box m_slideBox{0, 0, 960, 540};
    bool m_rulers = false;
    bool m_fitMode = true;
    CameraPose m_held;
};

} // namespace pellavo::engine
