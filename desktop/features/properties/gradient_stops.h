// The edits the gradient editor makes: each builds a whole new gradient from the
// current one, changing only its kind, angle or stops, with the stops in position
// order. At least 2 and at most 10 stops.
#pragma once

#include "model/base/ref.h"
#include "model/style/color.h"
#include "model/style/fill.h"

#include <QColor>

#include <vector>

namespace pellavo::desktop {

namespace GradientStops {

inline constexpr int kMinStops = 2;
inline constexpr int kMaxStops = 10;

// Linear at 90 degrees from first (blue 4472C4 without one) at 0 to white at 1.
[[nodiscard]] model::Ref<model::GradientFill> newGradientFill(const model::Ref<model::ColorValue>& first = nullptr);
[[nodiscard]] std::vector<model::ColorStop> sorted(const model::GradientFill& gradient);
// A fixed colour as it shows; a theme colour shows grey.
[[nodiscard]] QColor displayColorOf(const model::ColorStop& stop);
[[nodiscard]] bool canAdd(const model::GradientFill& gradient);
[[nodiscard]] bool canRemove(const model::GradientFill& gradient);

[[nodiscard]] model::Ref<model::GradientFill> withKind(const model::GradientFill& gradient, model::GradientKind kind);
// The angle as the field takes it: clamped to 0..359 first, then modulo 360.
[[nodiscard]] model::Ref<model::GradientFill> withAngle(const model::GradientFill& gradient, double degrees);
// In the middle of the widest gap (the first of equal ones), the neighbours' shown
// colours mixed half and half as a fixed colour.
[[nodiscard]] model::Ref<model::GradientFill> withStopAdded(const model::GradientFill& gradient);
// index counts in position order; null when only two stops are left.
[[nodiscard]] model::Ref<model::GradientFill> withStopRemoved(const model::GradientFill& gradient, int index);
// Percent, clamped to 0..100; the stops keep their order until the next sort.
[[nodiscard]] model::Ref<model::GradientFill> withStopPosition(const model::GradientFill& gradient, int index,
                                                               double percent);
[[nodiscard]] model::Ref<model::GradientFill> withStopColor(const model::GradientFill& gradient, int index,
                                                            const model::Ref<model::ColorValue>& color);

} // namespace GradientStops

} // namespace pellavo::desktop
