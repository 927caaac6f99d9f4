/*
 * Makes changed copies, hashes and debug texts of a chart axis, each of them built from all six
 * fields.
 */
#include "model/chart/chart_axis.h"

#include "model/base/hash.h"
#include "model/chart/chart_text_form.h"

namespace pellavo::model {

ChartAxis ChartAxis::copyWith(const Changes& c) const
{
    ChartAxis out = *this;
    if (c.title)
        out.title = *c.title;
    // A present outer value with nothing inside clears the end: with minimum at 5, a change
    // holding std::optional<double>() makes it automatic again.
    if (c.minimum)
        out.minimum = *c.minimum;
    if (c.maximum)
        out.maximum = *c.maximum;
    if (c.gridLines)
        out.gridLines = *c.gridLines;
    if (c.numberFormat)
        out.numberFormat = *c.numberFormat;
    if (c.visible)
        out.visible = *c.visible;
    return out;
}

// Takes the same fields as the defaulted operator==; a field left out here would make axes that
// differ only in it collide.
size_t ChartAxis::hash() const
{
    return hashAll(title, minimum, maximum, gridLines, numberFormat, visible);
}

QString ChartAxis::toString() const
{
    return QStringLiteral("ChartAxis(") + chart_text::optionalText(title) + QStringLiteral(", ")
        + chart_text::optionalNumber(minimum) + QStringLiteral(", ") + chart_text::optionalNumber(maximum)
        + QStringLiteral(", ") + chart_text::boolText(gridLines) + QStringLiteral(", ")
        + chart_text::optionalText(numberFormat) + QStringLiteral(", ") + chart_text::boolText(visible) + u')';
}

} // namespace pellavo::model
