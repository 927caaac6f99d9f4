/*
 * Keeps the kinds in one static list, built on the first call; isKnown scans that same list, so a
 * kind added there is accepted at once.
 */
#include "model/diagram/diagram_kinds.h"

#include <algorithm>

namespace pellavo::model {

const std::vector<QString>& DiagramKinds::known()
{
    static const std::vector<QString> kinds{
        QStringLiteral("list"),      QStringLiteral("process"), QStringLiteral("cycle"),
        QStringLiteral("hierarchy"), QStringLiteral("matrix"),  QStringLiteral("timeline"),
    };
    return kinds;
}

bool DiagramKinds::isKnown(QStringView kind)
{
    const auto& kinds = known();
    return std::any_of(kinds.begin(), kinds.end(), [&](const QString& k) { return k == kind; });
}

} // namespace pellavo::model
