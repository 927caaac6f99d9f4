/*
 * Supplies the allowed colour settings as a static list built on first use, and the options of a
 * new diagram, whose "accent1" is in that list.
 */
#include "model/diagram/diagram_options.h"

namespace pellavo::model {

const std::vector<QString>& diagramColorSettings()
{
    static const std::vector<QString> settings{
        QStringLiteral("accent1"), QStringLiteral("accent2"), QStringLiteral("accent3"),
        QStringLiteral("accent4"), QStringLiteral("accent5"), QStringLiteral("accent6"),
        QStringLiteral("colorful"),
    };
    return settings;
}

DiagramOptions newDiagramOptions()
{
    return DiagramOptions{{DiagramOptionNames::colors(), QStringLiteral("accent1")}};
}

} // namespace pellavo::model
