/*
 * Edits a gradient without touching the one passed in: each edit takes a sorted copy of the stops,
 * changes one thing and makes a new gradient from it. Indexes therefore refer to the sorted order,
 * not to the order in which the stops are stored. An edit of the stops that cannot be done returns
 * null, while withKind and withAngle always build a result.
 */
#include "desktop/features/properties/gradient_stops.h"

#include "desktop/features/properties/property_units.h"

#include <algorithm>
#include <cmath>

namespace pellavo::desktop::GradientStops {

using model::ColorStop;
using model::GradientFill;
using model::Ref;

namespace {

// Carries kind, angle and centre over, so an edit of the stops cannot lose them.
Ref<GradientFill> withStops(const GradientFill& gradient, std::vector<ColorStop> stops)
{
    return GradientFill::make(gradient.gradientKind, std::move(stops), gradient.angle, gradient.centerX,
                              gradient.centerY);
}

} // namespace

Ref<GradientFill> newGradientFill(const Ref<model::ColorValue>& first)
{
    const Ref<model::ColorValue> start = first ? first : Ref<model::ColorValue>(model::FixedColor::make(0x4472C4));
    return GradientFill::make(model::GradientKind::linear,
                              {ColorStop{0.0, start}, ColorStop{1.0, model::FixedColor::make(0xFFFFFF)}}, 90, 0.5,
                              0.5);
}

std::vector<ColorStop> sorted(const GradientFill& gradient)
{
    std::vector<ColorStop> stops = gradient.stops;
    // Stable, so stops at equal positions keep their order: a hard edge made of two stops at 0.5
    // does not flip, and an index means the same stop in every call.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const ColorStop& a, const ColorStop& b) { return a.position < b.position; });
    return stops;
}

QColor displayColorOf(const ColorStop& stop)
{
    // The qualified name is needed: inside this namespace the function for stops hides the outer
    // one of the same name.
    if (stop.color && stop.color->isFixed())
        return desktop::displayColorOf(stop.color->as<model::FixedColor>());
    return QColor(0x80, 0x80, 0x80);
}

bool canAdd(const GradientFill& gradient)
{
    return int(gradient.stops.size()) < kMaxStops;
}

bool canRemove(const GradientFill& gradient)
{
    return int(gradient.stops.size()) > kMinStops;
}

Ref<GradientFill> withKind(const GradientFill& gradient, model::GradientKind kind)
{
    return GradientFill::make(kind, sorted(gradient), gradient.angle, gradient.centerX, gradient.centerY);
}

Ref<GradientFill> withAngle(const GradientFill& gradient, double degrees)
{
    // clamp would let NaN through, so NaN keeps the old angle. 360 becomes 359, not 0; the modulo
    // matters just for a stored angle kept on the NaN path, where 450 becomes 90.
    const double clamped = std::isnan(degrees) ? gradient.angle : std::clamp(degrees, 0.0, 359.0);
    return GradientFill::make(gradient.gradientKind, sorted(gradient), std::fmod(clamped, 360.0), gradient.centerX,
                              gradient.centerY);
}

Ref<GradientFill> withStopAdded(const GradientFill& gradient)
{
    std::vector<ColorStop> stops = sorted(gradient);
    // The loop and the lines after it read stops[widest + 1], which needs two stops at least.
    if (stops.size() < 2 || !canAdd(gradient))
        return nullptr;
    size_t widest = 0;
    // Stops at 0, 0.25, 0.625 and 1 have gaps of 0.25, 0.375 and 0.375; the strict comparison
    // keeps widest at 1, and the new stop goes to 0.4375.
    for (size_t i = 1; i + 1 < stops.size(); ++i)
        if (stops[i + 1].position - stops[i].position > stops[widest + 1].position - stops[widest].position)
            widest = i;
    const QColor a = displayColorOf(stops[widest]);
    const QColor b = displayColorOf(stops[widest + 1]);
    const QColor mixed = QColor::fromRgbF((a.redF() + b.redF()) / 2, (a.greenF() + b.greenF()) / 2,
                                          (a.blueF() + b.blueF()) / 2, (a.alphaF() + b.alphaF()) / 2);
    const double middle = (stops[widest].position + stops[widest + 1].position) / 2;
    // Inserting right after the left neighbour keeps the list sorted.
    stops.insert(stops.begin() + long(widest) + 1, ColorStop{middle, colorValueOf(mixed, {})});
    return withStops(gradient, std::move(stops));
}

Ref<GradientFill> withStopRemoved(const GradientFill& gradient, int index)
{
    std::vector<ColorStop> stops = sorted(gradient);
    if (!canRemove(gradient) || index < 0 || size_t(index) >= stops.size())
        return nullptr;
    stops.erase(stops.begin() + index);
    return withStops(gradient, std::move(stops));
}

Ref<GradientFill> withStopPosition(const GradientFill& gradient, int index, double percent)
{
    std::vector<ColorStop> stops = sorted(gradient);
    // NaN has to be refused here, as the clamp below would store it and break the sort's ordering.
    if (index < 0 || size_t(index) >= stops.size() || std::isnan(percent))
        return nullptr;
    stops[size_t(index)].position = std::clamp(percent / 100.0, 0.0, 1.0);
    return withStops(gradient, std::move(stops));
}

Ref<GradientFill> withStopColor(const GradientFill& gradient, int index, const Ref<model::ColorValue>& color)
{
    std::vector<ColorStop> stops = sorted(gradient);
    if (index < 0 || size_t(index) >= stops.size() || !color)
        return nullptr;
    stops[size_t(index)].color = color;
    return withStops(gradient, std::move(stops));
}

} // namespace pellavo::desktop::GradientStops
