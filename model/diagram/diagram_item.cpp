/*
 * Hashes and prints an item together with its subtree; hash takes the same two fields the
 * defaulted equality compares, so the two must change together.
 */
#include "model/diagram/diagram_item.h"

#include "model/base/hash.h"

namespace pellavo::model {

size_t DiagramItem::hash() const
{
    return hashAll(text, children);
}

QString DiagramItem::toString() const
{
    QString out = QStringLiteral("DiagramItem(") + text + QStringLiteral(", [");
    for (size_t i = 0; i < children.size(); ++i) {
        if (i > 0)
            out += QStringLiteral(", ");
        out += children[i].toString();
    }
    return out + QStringLiteral("])");
}

} // namespace pellavo::model
