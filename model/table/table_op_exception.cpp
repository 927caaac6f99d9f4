#include "model/table/table_op_exception.h"

namespace pellavo::model {

TableOpException::TableOpException(QString reason)
    : m_reason(std::move(reason)), m_what(toString().toStdString())
{
}

QString TableOpException::toString() const
{
    return QStringLiteral("TableOpException(") + m_reason + u')';
}

QString toString(TableBorderTarget target)
{
    static const char* const names[kTableBorderTargetCount] = {
        "all", "outer", "inner", "innerHorizontal", "innerVertical", "top", "bottom", "left", "right"};
    return QStringLiteral("TableBorderTarget.") + QString::fromLatin1(names[int(target)]);
}

} // namespace pellavo::model
