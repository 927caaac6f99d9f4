// Connectors (lines between shapes: never filled, never with text) and the marker
// builders for objects without a picture of their own: a media object's poster, a
// preserved object's fallback picture, or a grey placeholder box with a dashed cross
// that keeps the object visible and selectable.
#pragma once

#include "model/geometry/path_data.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace pellavo::render {

struct ObjectBuild;

class ConnectorBuilder {
public:
    // The preset is the model's connector geometry: "straightConnector1", or
    // "bentConnector"/"curvedConnector" 3..5 with "adj1", "adj2", ... in order.
    static void build(ObjectBuild& build);
};

class MarkerBuilder {
public:
    static constexpr uint32_t kBoxFill = 0x14808080;
    static constexpr uint32_t kMarkColor = 0xFF9AA0A6;

    static void box(ObjectBuild& build);
    static void media(ObjectBuild& build);
    static void preserved(ObjectBuild& build);

    // The object's rectangle as a closed path under its transform.
    [[nodiscard]] static model::PathData rect(const ObjectBuild& build);
};

} // namespace pellavo::render
