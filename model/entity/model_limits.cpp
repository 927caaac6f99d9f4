/*
 * Turns a value beyond a limit into an exception carrying the key, the value and the bound.
 */
#include "model/entity/model_limits.h"

#include "model/base/text_form.h"

namespace pellavo::model {

// m_what must stay the last member, because toString() reads the other three. Building the text
// here lets what() return it without allocating.
ModelLimitException::ModelLimitException(QString key, int64_t value, int64_t max)
    : m_key(std::move(key)), m_value(value), m_max(max), m_what(toString().toStdString())
{
}

QString ModelLimitException::toString() const
{
    return QStringLiteral("ModelLimitException(") + m_key + QStringLiteral(": ") + intText(m_value)
        + QStringLiteral(" > ") + intText(m_max) + u')';
}

void checkModelLimit(QStringView key, int64_t value, int64_t max)
{
    // The maximum itself passes: with 5000 slides allowed, 5000 returns and 5001 throws.
    if (value > max)
        throw ModelLimitException(key.toString(), value, max);
}

void checkModelLimit(const ModelLimit& limit, int64_t value)
{
    checkModelLimit(limit.key, value, limit.max);
}

void checkSlideSide(int64_t side)
{
    if (side < ModelLimits::slideSideMin.max)
        throw ModelLimitException(ModelLimits::slideSideMin.key.toString(), side, ModelLimits::slideSideMin.max);
    checkModelLimit(ModelLimits::slideSide, side);
}

} // namespace pellavo::model
