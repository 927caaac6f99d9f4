/*
 * Names the table style parts by indexing a list with the enum's ordinal.
 */
#include "model/table/table_style_part.h"

namespace pellavo::model {

QString tableStylePartName(TableStylePart part)
{
    // Must follow the enum's order exactly, since nothing but the position ties a name to its
    // part.
    static const char* const names[kTableStylePartCount] = {
        "wholeTable", "bandColumn1", "bandColumn2",   "bandRow1",      "bandRow2",
        "lastColumn", "firstColumn", "lastRow",       "firstRow",      "southEastCell",
        "southWestCell", "northEastCell", "northWestCell",
    };
    return QString::fromLatin1(names[static_cast<int>(part)]);
}

QString toString(TableStylePart part)
{
    return QStringLiteral("TableStylePart.") + tableStylePartName(part);
}

} // namespace pellavo::model
