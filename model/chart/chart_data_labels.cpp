/*
 * Makes changed copies, hashes and debug texts of the data label settings, each from the same four
 * fields.
 */
#include "model/chart/chart_data_labels.h"

#include "model/base/hash.h"
#include "model/chart/chart_text_form.h"

namespace pellavo::model {

ChartDataLabels ChartDataLabels::copyWith(const Changes& c) const
{
    // Starting from a full copy means a field absent from the changes needs no branch of its own.
    ChartDataLabels out = *this;
    if (c.showValue)
        out.showValue = *c.showValue;
    if (c.showPercent)
        out.showPercent = *c.showPercent;
    if (c.showCategory)
        out.showCategory = *c.showCategory;
    if (c.position)
        out.position = *c.position;
    return out;
}

size_t ChartDataLabels::hash() const
{
    return hashAll(showValue, showPercent, showCategory, position);
}

QString ChartDataLabels::toString() const
{
    // The enum's toString is called by its qualified name because the member toString hides the
    // free overloads in here.
    return QStringLiteral("ChartDataLabels(") + chart_text::boolText(showValue) + QStringLiteral(", ")
        + chart_text::boolText(showPercent) + QStringLiteral(", ") + chart_text::boolText(showCategory)
        + QStringLiteral(", ") + pellavo::model::toString(position) + u')';
}

} // namespace pellavo::model
