// Camera poses and the arithmetic that picks them.
//
// A pose is the slide point (in points) shown at the centre of the view and the zoom
// in view pixels per point. Every pose the editor aims at comes from here: fitting a
// box, zooming about a view point, the fixed zoom steps, and the clamp that keeps at
// least 48 view pixels of the slide inside the view so the slide can never be lost.
// All of it is pure arithmetic on the view size; SlideCamera stores the result.
#pragma once

#include "model/geometry/box.h"

#include <QString>

#include <array>

namespace pellavo::engine {

class SlideCamera;

// The parts of the view covered by editor chrome, in view pixels.
struct CameraInsets {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    // The rulers' band along the left and top edges.
    [[nodiscard]] static CameraInsets rulers() { return {20, 20, 0, 0}; }
    bool operator==(const CameraInsets&) const = default;
};

struct CameraPose {
    double x = 0;
    double y = 0;
    double zoom = 1;

    // Exact on all three numbers.
    bool operator==(const CameraPose&) const = default;
    // "CameraPose(480, 270, 100.0%)".
    [[nodiscard]] QString toString() const;

    [[nodiscard]] static CameraPose of(const SlideCamera& camera);
    // pose zoomed to zoom (clamped) about the view point, in camera's view.
    [[nodiscard]] static CameraPose zoomedAt(const SlideCamera& camera, const CameraPose& pose,
                                             double viewX, double viewY, double zoom);
    // The pose showing the whole box (points) in camera's view.
    [[nodiscard]] static CameraPose fit(const SlideCamera& camera, const model::Box& box,
                                        const CameraInsets& insets);
};

namespace camera {

inline constexpr double kMinZoom = 0.1;
inline constexpr double kMaxZoom = 8;
// View pixels of margin when fitting, and of slide kept visible when clamping.
inline constexpr double kMargin = 48;
inline constexpr std::array<double, 14> kZoomSteps = {0.1, 0.25, 0.33, 0.5, 0.67, 0.75, 1.0,
                                                      1.25, 1.5, 2.0, 3.0, 4.0, 6.0, 8.0};

// 0.1 .. 8; NaN or infinite gives 1.
[[nodiscard]] double clampZoom(double zoom);
// The first step above zoom (with a relative margin, so a zoom that is a step give or
// take rounding moves on), or 8.
[[nodiscard]] double zoomStepAbove(double zoom);
// The last step below zoom, likewise, or 0.1.
[[nodiscard]] double zoomStepBelow(double zoom);

// The pose showing box (points) in a view of viewWidth × viewHeight with insets;
// (0, 0, 1) for a box with a non-finite value.
[[nodiscard]] CameraPose fitPose(double viewWidth, double viewHeight, const model::Box& box,
                                 const CameraInsets& insets);
// The pose at the clamped zoom whose slide point under (viewX, viewY) is the one under
// it in pose.
[[nodiscard]] CameraPose zoomedAt(double viewWidth, double viewHeight, const CameraPose& pose,
                                  double viewX, double viewY, double zoom);
// The pose moved so that at least 48 view pixels of slideBox (points) stay inside the
// view on every side; the zoom is kept.
[[nodiscard]] CameraPose clampPose(const CameraPose& pose, const model::Box& slideBox,
                                   double viewWidth, double viewHeight);
// From a held pose: the pose whose zoom is held.zoom × factor (clamped) and which shows
// under the view point (toX, toY) the slide point that was under (fromX, fromY).
[[nodiscard]] CameraPose anchoredPose(const CameraPose& held, double viewWidth, double viewHeight,
                                      double fromX, double fromY, double toX, double toY,
                                      double factor);
// Edge-scroll speed (view pixels per second) of a pointer at position along a view
// extent: up to 900 towards an edge within 24 pixels of it, 0 elsewhere.
[[nodiscard]] double edgePush(double position, double extent);

} // namespace camera

} // namespace pellavo::engine
