// The built-in catalogue of the 187 DrawingML preset shapes.
//
// Each preset is carried as a definition text (tools/gen_preset_catalogue.py makes
// the table from the standard's preset data) and parsed on its first request; the
// parsed definition, with its compiled formulas, then lives for the rest of the
// process and every later request returns the same instance. Thread-safe: each
// preset has its own once-slot, so lookups after the first take no lock.
#pragma once

#include "model/base/ref.h"
#include "model/shapes/shape_definition.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace pellavo::model {

class PresetShapes {
public:
    PresetShapes() = delete;

    // The parsed definition of a preset, the same instance on every call; null when
    // the catalogue has no such name (nothing is parsed or stored then).
    [[nodiscard]] static Ref<ShapeDefinition> definition(QStringView name);
    [[nodiscard]] static bool isPreset(QStringView name);
    // Every preset name in the catalogue's (ASCII) order.
    [[nodiscard]] static std::vector<QString> names();
    // The definition text a preset is parsed from; none for an unknown name.
    [[nodiscard]] static std::optional<QString> definitionText(QStringView name);
};

} // namespace pellavo::model
