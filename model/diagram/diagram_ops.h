// Operations on diagram sources.
#pragma once

#include "model/diagram/diagram_options.h"

#include <QString>

namespace pellavo::model {

struct DiagramOps {
    // The colour setting of a diagram: the "colors" option when it is one of
    // diagramColorSettings(), else "accent1" (missing, empty or unknown values alike).
    [[nodiscard]] static QString colorsOption(const DiagramOptions& options);
};

} // namespace pellavo::model
