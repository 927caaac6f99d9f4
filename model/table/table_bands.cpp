/*
 * Hashes a set of table band flags and writes it as text that names only the flags that are on.
 */
#include "model/table/table_bands.h"

#include "model/base/hash.h"

#include <QStringList>

namespace pellavo::model {

size_t TableBands::hash() const
{
    return hashAll(firstRow, lastRow, firstColumn, lastColumn, bandRows, bandColumns);
}

// Names appear in declaration order whatever order the flags were set in; with none set the result
// is TableBands().
QString TableBands::toString() const
{
    QStringList on;
    if (firstRow)
        on << QStringLiteral("firstRow");
    if (lastRow)
        on << QStringLiteral("lastRow");
    if (firstColumn)
        on << QStringLiteral("firstColumn");
    if (lastColumn)
        on << QStringLiteral("lastColumn");
    if (bandRows)
        on << QStringLiteral("bandRows");
    if (bandColumns)
        on << QStringLiteral("bandColumns");
    return QStringLiteral("TableBands(") + on.join(QStringLiteral(", ")) + u')';
}

} // namespace pellavo::model
