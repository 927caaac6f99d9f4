/*
 * Converts between a shadow's stored EMU offset and the polar form, and builds fresh shadow and
 * stroke objects to write. No function alters its input: shadowAt copies its base and rebuilds dx
 * and dy, the reverse of shadowDistance and shadowAngle.
 */
#include "desktop/features/properties/format_values.h"

#include "desktop/features/properties/property_units.h"
#include "model/style/color.h"
#include "model/style/fill.h"

#include <cmath>
#include <numbers>

namespace pellavo::desktop::FormatValues {

using model::OuterShadow;
using model::Ref;

Ref<OuterShadow> defaultShadow()
{
    auto shadow = std::make_shared<OuterShadow>();
    shadow->visible = true;
    shadow->color = model::FixedColor::make(0x000000, 0.4);
    shadow->dx = 38100;
    shadow->dy = 38100;
    shadow->blur = 50800;
    return shadow;
}

Ref<OuterShadow> shadowOff()
{
    auto shadow = std::make_shared<OuterShadow>();
    shadow->visible = false;
    shadow->color = model::FixedColor::make(0x000000, 0.35);
    return shadow;
}

Ref<model::StrokeProps> lineOn(std::optional<int64_t> commonWidth)
{
    auto stroke = std::make_shared<model::StrokeProps>();
    stroke->fill = model::ColorFill::make(model::ThemeColor::make(model::ThemeColorRole::text1));
    // Mixed widths arrive as no value and so get 12700 too; a common 25400 leaves width unset in
    // the result.
    if (!commonWidth || *commonWidth <= 0)
        stroke->width = 12700;
    return stroke;
}

double shadowDistance(const OuterShadow& shadow)
{
    // 38100 by 38100 gives 53881.5, rounded to 53882, shown as about 4.24 pt.
    return std::round(std::hypot(double(shadow.dx), double(shadow.dy))) / 12700.0;
}

double shadowAngle(const OuterShadow& shadow)
{
    const double degrees = std::atan2(double(shadow.dy), double(shadow.dx)) * 180.0 / std::numbers::pi;
    // atan2 can be negative, so -90 becomes 270. The outer fmod is for rounding: 359.6 rounds to
    // 360 and must read 0.
    return std::fmod(std::round(std::fmod(degrees + 360.0, 360.0)), 360.0);
}

Ref<OuterShadow> shadowAt(const OuterShadow& base, double points, double degrees)
{
    const double d = double(pointsToEmu(points));
    const double a = degrees * std::numbers::pi / 180.0;
    auto shadow = std::make_shared<OuterShadow>(base);
    shadow->visible = true;
    shadow->dx = int64_t(std::round(d * std::cos(a)));
    shadow->dy = int64_t(std::round(d * std::sin(a)));
    return shadow;
}

} // namespace pellavo::desktop::FormatValues
