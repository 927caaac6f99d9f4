/*
 * Spells a TableSide as text by using its ordinal as the index into a name list, so both orders
 * must agree.
 */
#include "model/table/table_side.h"

namespace pellavo::model {

QString tableSideName(TableSide side)
{
    static const char* const names[] = {"left", "top", "right", "bottom"};
    return QString::fromLatin1(names[static_cast<int>(side)]);
}

QString toString(TableSide side)
{
    return QStringLiteral("TableSide.") + tableSideName(side);
}

} // namespace pellavo::model
