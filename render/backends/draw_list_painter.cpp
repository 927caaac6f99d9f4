#include "render/backends/draw_list_painter.h"

#include "model/geometry/affine.h"
#include "model/base/weak_memo.h"
#include "model/geometry/box.h"
#include "model/geometry/path_command.h"
#include "model/geometry/path_data.h"
#include "render/drawlist/draw_fill.h"

#include <QBrush>
#include <QColor>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace pellavo::render {

namespace {

constexpr double kMinLength = 1e-9;

// NaN would break the ordering the sort relies on; it sorts and clamps as 0.
double positionOf(const GradientStop& stop)
{
    return std::isnan(stop.position) ? 0.0 : stop.position;
}

std::vector<GradientStop> sortedStops(const std::vector<GradientStop>& stops)
{
    std::vector<GradientStop> out = stops;
    std::stable_sort(out.begin(), out.end(),
                     [](const GradientStop& a, const GradientStop& b) { return positionOf(a) < positionOf(b); });
    return out;
}

GradientRamp rampOf(const std::vector<GradientStop>& sorted, const std::optional<FillSpace>& space)
{
    GradientRamp ramp;
    ramp.colors.reserve(sorted.size());
    ramp.positions.reserve(sorted.size());
    for (const auto& stop : sorted) {
        ramp.colors.push_back(stop.argb);
        ramp.positions.push_back(std::clamp(positionOf(stop), 0.0, 1.0));
    }
    if (space && !(space->transform == model::Affine::identity))
        ramp.matrix = DrawListPainter::shaderMatrix(space->transform);
    return ramp;
}

LinearShader linearShader(const LinearGradientFill& fill, const model::Box& area, GradientRamp ramp)
{
    const double theta = fill.angle * std::numbers::pi / 180;
    const model::Vec2 u{std::cos(theta), std::sin(theta)};
    const model::Vec2 c = area.center();
    const double half = std::max((area.width * std::abs(u.x) + area.height * std::abs(u.y)) / 2, kMinLength);
    return LinearShader{c - u * half, c + u * half, std::move(ramp)};
}

RadialShader radialShader(const RadialGradientFill& fill, const model::Box& area, GradientRamp ramp)
{
    const model::Vec2 center{area.x + area.width * fill.centerX, area.y + area.height * fill.centerY};
    double radius = kMinLength;
    for (const model::Vec2& corner : area.corners())
        radius = std::max(radius, center.distanceTo(corner));
    return RadialShader{center, radius, std::move(ramp)};
}

// Qt keeps one stop per position; nudge repeats to the next distinct doubles so a
// hard edge keeps both colours. Positions stay ascending and inside 0..1.
QGradientStops qtStops(const GradientRamp& ramp)
{
    std::vector<double> at = ramp.positions;
    for (size_t i = 1; i < at.size(); ++i)
        at[i] = std::max(at[i], std::nextafter(at[i - 1], std::numeric_limits<double>::infinity()));
    if (!at.empty() && at.back() > 1) {
        at.back() = 1;
        for (size_t i = at.size() - 1; i-- > 0;)
            at[i] = std::min(at[i], std::nextafter(at[i + 1], -std::numeric_limits<double>::infinity()));
    }
    QGradientStops stops;
    stops.reserve(qsizetype(at.size()));
    for (size_t i = 0; i < at.size(); ++i)
        stops.append({at[i], QColor::fromRgba(ramp.colors[i])});
    return stops;
}

QBrush gradientBrush(QGradient& gradient, const GradientRamp& ramp)
{
    gradient.setSpread(QGradient::PadSpread);
    gradient.setStops(qtStops(ramp));
    QBrush brush(gradient);
    if (ramp.matrix) {
        const ShaderMatrix& m = *ramp.matrix;
        brush.setTransform(QTransform(m[0], m[1], m[4], m[5], m[12], m[13]));
    }
    return brush;
}

} // namespace

std::optional<GradientPaint> DrawListPainter::gradientPaint(const DrawFill& fill, const model::Box& box)
{
    const std::vector<GradientStop>* stops = nullptr;
    const std::optional<FillSpace>* space = nullptr;
    if (fill.is<LinearGradientFill>()) {
        stops = &fill.as<LinearGradientFill>().stops;
        space = &fill.as<LinearGradientFill>().space;
    } else if (fill.is<RadialGradientFill>()) {
        stops = &fill.as<RadialGradientFill>().stops;
        space = &fill.as<RadialGradientFill>().space;
    } else {
        return std::nullopt;
    }
    if (stops->empty())
        return std::nullopt;
    const std::vector<GradientStop> sorted = sortedStops(*stops);
    if (sorted.size() == 1)
        return PlainPaint{sorted.front().argb};
    const model::Box area = *space ? (*space)->box : box;
    GradientRamp ramp = rampOf(sorted, *space);
    if (fill.is<LinearGradientFill>())
        return linearShader(fill.as<LinearGradientFill>(), area, std::move(ramp));
    return radialShader(fill.as<RadialGradientFill>(), area, std::move(ramp));
}

ShaderMatrix DrawListPainter::shaderMatrix(const model::Affine& t)
{
    return {t.a, t.b, 0, 0, t.c, t.d, 0, 0, 0, 0, 1, 0, t.tx, t.ty, 0, 1};
}

QBrush DrawListPainter::brushOf(const GradientPaint& paint)
{
    if (const auto* plain = std::get_if<PlainPaint>(&paint))
        return QBrush(QColor::fromRgba(plain->argb));
    if (const auto* linear = std::get_if<LinearShader>(&paint)) {
        QLinearGradient gradient(linear->from.x, linear->from.y, linear->to.x, linear->to.y);
        return gradientBrush(gradient, linear->ramp);
    }
    const auto& radial = std::get<RadialShader>(paint);
    QRadialGradient gradient(radial.center.x, radial.center.y, radial.radius);
    return gradientBrush(gradient, radial.ramp);
}

std::shared_ptr<const QPainterPath> DrawListPainter::uiPathOf(const model::PathData& path)
{
    static model::WeakMemo<model::PathCommands, std::shared_ptr<const QPainterPath>> memo(
        QStringLiteral("DrawListPainter.uiPath"));
    return memo.get(path.sharedCommands(), [](const model::PathCommands* commands) {
        auto out = std::make_shared<QPainterPath>();
        if (!commands)
            return std::shared_ptr<const QPainterPath>(std::move(out));
        for (const model::PathCommandRef& command : *commands) {
            switch (command->kind()) {
            case model::PathCommandKind::moveTo: {
                const auto& p = command->as<model::MoveTo>().point;
                out->moveTo(p.x, p.y);
                break;
            }
            case model::PathCommandKind::lineTo: {
                const auto& p = command->as<model::LineTo>().point;
                out->lineTo(p.x, p.y);
                break;
            }
            case model::PathCommandKind::cubicTo: {
                const auto& c = command->as<model::CubicTo>();
                out->cubicTo(c.control1.x, c.control1.y, c.control2.x, c.control2.y, c.end.x, c.end.y);
                break;
            }
            case model::PathCommandKind::closePath:
                out->closeSubpath();
                break;
            }
        }
        return std::shared_ptr<const QPainterPath>(std::move(out));
    });
}

} // namespace pellavo::render
