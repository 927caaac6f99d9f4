// Re-routing an elbow connector after the objects it is glued to moved.
#pragma once

#include "model/base/ref.h"
#include "model/geometry/box.h"
#include "model/geometry/vec2.h"
#include "model/objects/connector_object.h"

#include <functional>
#include <optional>

namespace pellavo::model {

// Where a glued connector end leaves its object: the outward direction of the
// connection site and the axis-aligned bounds of the object, both in the connector's
// parent space.
struct ConnectorExit {
    Vec2 direction;
    Box bounds;

    bool operator==(const ConnectorExit&) const = default;
};

// The exit of one end of a connector; none for an absent end or a missing object.
// The editor supplies it, since it knows the resolved outlines.
using ConnectorExitFn = std::function<std::optional<ConnectorExit>(const std::optional<ConnectorEnd>&)>;

// The connector routed as an elbow from start to end (points in its parent's
// coordinates), avoiding the objects its ends leave: a new frame when the route's
// frame differs, and kind elbow with the route's adjust value when that differs
// (no adjust value when the middle segment lies halfway). The very same connector
// when neither changed. Throws EmuConversionError when the route's frame cannot be
// stored (non-finite or beyond the EMU range).
[[nodiscard]] Ref<ConnectorObject> rerouteConnector(const Ref<ConnectorObject>& connector, Vec2 start, Vec2 end,
                                                    const ConnectorExitFn& exit);

} // namespace pellavo::model
