/*
 * Converts table looks to their names and back through one name table.
 */
#include "model/table/table_look.h"

namespace pellavo::model {

namespace {
// Indexed by the enum's value, so the entries must stay in the order of TableLook; a swap would
// change names in both directions.
const char* const kLookNames[kTableLookCount] = {"medium", "light", "grid", "plain"};
}

QString tableLookName(TableLook look)
{
    return QString::fromLatin1(kLookNames[static_cast<int>(look)]);
}

QString toString(TableLook look)
{
    return QStringLiteral("TableLook.") + tableLookName(look);
}

std::optional<TableLook> tableLookFromName(QStringView name)
{
    for (int i = 0; i < kTableLookCount; ++i)
        if (name == QLatin1String(kLookNames[i]))
            return static_cast<TableLook>(i);
    return std::nullopt;
}

} // namespace pellavo::model
