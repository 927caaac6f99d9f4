/*
 * Computes poses from one relation: the slide point under a view position is (position − view size
 * / 2) / zoom + pose centre. Zooming and anchoring solve it for the centre at a new zoom, while
 * fitting and clamping derive the zoom or the centre's allowed range. The functions in the camera
 * namespace use only their arguments; the static members of the pose type take what they need from
 * a camera.
 */
#include "engine/viewport/camera_pose.h"

#include "engine/viewport/slide_camera.h"
#include "model/base/text_form.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace pellavo::engine {

QString CameraPose::toString() const
{
    char percent[64];
    // to_chars writes no terminating zero, so the length below comes from result.ptr.
    const auto result = std::to_chars(percent, percent + sizeof percent, zoom * 100,
                                      std::chars_format::fixed, 1);
    return QStringLiteral("CameraPose(") + model::doubleText(x) + QStringLiteral(", ")
        + model::doubleText(y) + QStringLiteral(", ")
        + QString::fromLatin1(percent, static_cast<int>(result.ptr - percent)) + QStringLiteral("%)");
}

CameraPose CameraPose::of(const SlideCamera& camera)
{
    return camera.pose();
}

CameraPose CameraPose::zoomedAt(const SlideCamera& camera, const CameraPose& pose, double viewX,
                                double viewY, double zoom)
{
    return camera::zoomedAt(camera.viewportWidth(), camera.viewportHeight(), pose, viewX, viewY, zoom);
}

CameraPose CameraPose::fit(const SlideCamera& camera, const model::Box& box, const CameraInsets& insets)
{
    return camera.fitPose(box, insets);
}

namespace camera {

double clampZoom(double zoom)
{
    // std::clamp would let NaN through and turn infinity into 8, so both are caught first.
    if (!std::isfinite(zoom))
        return 1;
    return std::clamp(zoom, kMinZoom, kMaxZoom);
}

double zoomStepAbove(double zoom)
{
    for (const double step : kZoomSteps) {
        // With the margin, 0.9999999 counts as the step 1.0 and moves on to 1.25.
        if (step > zoom * 1.000001)
            return step;
    }
    return kMaxZoom;
}

double zoomStepBelow(double zoom)
{
    for (auto it = kZoomSteps.rbegin(); it != kZoomSteps.rend(); ++it) {
        if (*it < zoom * 0.999999)
            return *it;
    }
    return kMinZoom;
}

CameraPose fitPose(double viewWidth, double viewHeight, const model::Box& box, const CameraInsets& insets)
{
    if (!std::isfinite(box.x) || !std::isfinite(box.y) || !std::isfinite(box.width)
        || !std::isfinite(box.height))
        return {};
    const double freeWidth = std::max(1.0, viewWidth - insets.left - insets.right - kMargin);
    const double freeHeight = std::max(1.0, viewHeight - insets.top - insets.bottom - kMargin);
    // A side of zero length sets no limit, so a single point is shown at zoom 8. Without insets, a
    // 1008 × 588 view leaves 960 × 540, exactly zoom 1 for a slide of that size.
    double zoom = box.width > 0 ? std::min(freeWidth / box.width, kMaxZoom) : kMaxZoom;
    if (box.height > 0)
        zoom = std::min(zoom, freeHeight / box.height);
    // The lower limit wins over fitting: a box needing less than 0.1 is not shown whole.
    zoom = clampZoom(zoom);
    const model::Vec2 centre = box.center();
    // Uneven insets move the centre so that the box sits in the middle of the free area: 20 pixels
    // on the left at zoom 2 shift it by 20 / 2 / 2 = 5 points.
    return {centre.x - (insets.left - insets.right) / 2 / zoom,
            centre.y - (insets.top - insets.bottom) / 2 / zoom, zoom};
}

CameraPose zoomedAt(double viewWidth, double viewHeight, const CameraPose& pose, double viewX,
                    double viewY, double zoom)
{
    // Clamped before it is used for the centre, so the point stays put even at a zoom limit.
    const double z = clampZoom(zoom);
    const double ox = viewX - viewWidth / 2;
    const double oy = viewY - viewHeight / 2;
    // With x 480, zoom 1 and a pointer 100 pixels right of centre, zoom 2 gives 100 + 480 − 50 =
    // 530; slide point 580 stays under the pointer.
    return {ox / pose.zoom + pose.x - ox / z, oy / pose.zoom + pose.y - oy / z, z};
}

namespace {

// The centre coordinate clamped so that at least the margin of the slide's extent
// [low, high] stays inside a view of halfView points on each side of the centre.
double clampCentre(double centre, double low, double high, double halfView, double margin)
{
    // For a slide from 0 to 960, a half view of 500 and a margin of 48, the centre may run from
    // −452 to 1412.
    const double lowest = low - halfView + margin;
    const double highest = high + halfView - margin;
    // Happens when slide and view together are shorter than two margins. std::clamp needs ordered
    // bounds, so the middle, which is the slide's centre, is taken.
    if (lowest > highest)
        return (lowest + highest) / 2;
    return std::clamp(centre, lowest, highest);
}

} // namespace

CameraPose clampPose(const CameraPose& pose, const model::Box& slideBox, double viewWidth, double viewHeight)
{
    // The margin is in view pixels and the clamp works in points; pose.zoom must be above 0.
    const double margin = kMargin / pose.zoom;
    return {clampCentre(pose.x, slideBox.x, slideBox.x + slideBox.width, viewWidth / 2 / pose.zoom, margin),
            clampCentre(pose.y, slideBox.y, slideBox.y + slideBox.height, viewHeight / 2 / pose.zoom, margin),
            pose.zoom};
}

CameraPose anchoredPose(const CameraPose& held, double viewWidth, double viewHeight, double fromX,
                        double fromY, double toX, double toY, double factor)
{
    // With factor 1 this is a plain pan: a drag of 30 pixels right at zoom 2 lowers x by 15
    // points.
    const double z = clampZoom(held.zoom * factor);
    return {(fromX - viewWidth / 2) / held.zoom + held.x - (toX - viewWidth / 2) / z,
            (fromY - viewHeight / 2) / held.zoom + held.y - (toY - viewHeight / 2) / z, z};
}

double edgePush(double position, double extent)
{
    constexpr double band = 24;
    constexpr double fullSpeed = 900;
    // Speed grows linearly through the band: 12 pixels from the edge gives 450, and at or beyond
    // the edge it stays at 900. Where the bands overlap in a tiny view, the near edge wins.
    if (position < band)
        return -fullSpeed * std::min(1.0, (band - position) / band);
    if (position > extent - band)
        return fullSpeed * std::min(1.0, (position - (extent - band)) / band);
    return 0;
}

} // namespace camera

} // namespace pellavo::engine
