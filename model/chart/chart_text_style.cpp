/*
 * Compares and hashes a text style by size and colour, while toString also shows bold, so two
 * equal styles can print differently.
 */
#include "model/chart/chart_text_style.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"
#include "model/chart/chart_text_form.h"

namespace pellavo::model {

bool ChartTextStyle::operator==(const ChartTextStyle& o) const
{
    return this == &o || (size == o.size && color == o.color);
}

size_t ChartTextStyle::hash() const
{
    // Hashing bold itself would give equal styles different hashes.
    return hashAll(size, color, false);
}

QString ChartTextStyle::toString() const
{
    return QStringLiteral("ChartTextStyle(") + doubleText(size) + QStringLiteral(", ") + color.toString()
        + QStringLiteral(", ") + chart_text::boolText(bold) + u')';
}

} // namespace pellavo::model
