// The starter items of a new diagram, named by the core messages ("Item 1").
#pragma once

#include "model/diagram/diagram_item.h"

#include <QString>

namespace pellavo::core {

class PellavoCoreLocalizations;

class CoreDiagrams {
public:
    CoreDiagrams() = delete;

    // "hierarchy": item 1 over items 2 and 3; "matrix": items 1 to 4; every other
    // kind name: items 1 to 3.
    [[nodiscard]] static model::DiagramItems defaultItems(const PellavoCoreLocalizations& messages,
                                                          const QString& kind);
};

} // namespace pellavo::core
