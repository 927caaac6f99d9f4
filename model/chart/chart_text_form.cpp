/*
 * Spells flags and optional values for debug texts; an absent string and the string "null" come
 * out the same.
 */
#include "model/chart/chart_text_form.h"

#include "model/base/text_form.h"

namespace pellavo::model::chart_text {

QString boolText(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}

QString optionalText(const std::optional<QString>& v)
{
    return v ? *v : QStringLiteral("null");
}

QString optionalNumber(const std::optional<double>& v)
{
    return v ? doubleText(*v) : QStringLiteral("null");
}

} // namespace pellavo::model::chart_text
