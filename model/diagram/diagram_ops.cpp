/*
 * Looks the option up and accepts its value only on an exact match with the settings list, so
 * "Accent1" falls back to "accent1".
 */
#include "model/diagram/diagram_ops.h"

#include <algorithm>

namespace pellavo::model {

QString DiagramOps::colorsOption(const DiagramOptions& options)
{
    const auto it = options.find(DiagramOptionNames::colors());
    if (it != options.end()) {
        const auto& settings = diagramColorSettings();
        if (std::find(settings.begin(), settings.end(), it->second) != settings.end())
            return it->second;
    }
    return QStringLiteral("accent1");
}

} // namespace pellavo::model
