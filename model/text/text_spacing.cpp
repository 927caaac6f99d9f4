#include "model/text/text_spacing.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"

namespace pellavo::model {

size_t TextSpacing::hash() const { return hashAll(percent, points); }

QString TextSpacing::toString() const
{
    if (percent)
        return QStringLiteral("TextSpacing(") + intText(*percent) + QStringLiteral("‰%)");
    return QStringLiteral("TextSpacing(") + doubleText(points.value_or(0) / 100.0) + QStringLiteral(" pt)");
}

} // namespace pellavo::model
