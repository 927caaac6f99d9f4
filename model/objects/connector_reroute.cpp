/*
 * Recomputes an elbow route from two end points and the exits of the glued objects, then applies
 * only what differs from the connector passed in. The frame is settled first and the adjust value
 * second.
 */
#include "model/objects/connector_reroute.h"

#include "model/geometry/elbow_placement.h"
#include "model/geometry/emu_frame.h"

#include <vector>

namespace pellavo::model {

Ref<ConnectorObject> rerouteConnector(const Ref<ConnectorObject>& connector, Vec2 start, Vec2 end,
                                      const ConnectorExitFn& exit)
{
    // The callback is also called for an end that is not glued, so it must accept an absent value.
    const std::optional<ConnectorExit> from = exit(connector->start());
    const std::optional<ConnectorExit> to = exit(connector->end());
    const auto direction = [](const std::optional<ConnectorExit>& e) -> std::optional<Vec2> {
        return e ? std::optional<Vec2>(e->direction) : std::nullopt;
    };
    const auto bounds = [](const std::optional<ConnectorExit>& e) -> std::optional<Box> {
        return e ? std::optional<Box>(e->bounds) : std::nullopt;
    };
    const ElbowPlacement placement =
        elbowPlacement(start, end, bounds(from), bounds(to), direction(from), direction(to));
    const EmuFrame frame = placement.frame.toEmu();
    std::vector<int64_t> adjusts;
    // A halfway middle segment is stored as an empty list, which lets it compare equal to a
    // connector without adjust values.
    if (placement.adjust != 50000)
        adjusts.push_back(placement.adjust);

    Ref<ConnectorObject> result = connector;
    if (connector->base().frame != frame)
        result = connector->withFrame(frame);
    // Only adjust values are compared, so when they match the connector keeps its kind.
    if (adjusts == result->adjusts())
        return result;
    // Builds on result, not on connector, so that a new frame is kept.
    return result->withKind(ConnectorKind::elbow, std::move(adjusts));
}

} // namespace pellavo::model
