// Connectors: their kinds, their glued ends and the glue points they follow.
#include "formats/odp/patch/odp_patcher.h"

#include "model/document/presentation.h"
#include "model/objects/connector_object.h"

namespace pellavo::formats {

void OdpPatcher::patchConnectorKind(const model::ConnectorObject& /*before*/, const model::ConnectorObject& after,
                                    XElement& /*element*/, OdpPartWriter& /*writer*/)
{
    unsupported(after.id(), QStringLiteral("shape"));
}

void OdpPatcher::patchConnectorEnds(const model::ConnectorObject& /*before*/, const model::ConnectorObject& after,
                                    XElement& /*element*/, OdpPartWriter& /*writer*/)
{
    unsupported(after.id(), QStringLiteral("content"));
}

void OdpPatcher::syncGluePoints()
{
    // Until glue points are re-synchronised, a connector glued to an object
    // whose frame or shape changed cannot be saved in place.
    for (const model::EntityRef& entity : m_edited.whereType(model::EntityKind::connectorObject)) {
        const auto& connector = entity->as<model::ConnectorObject>();
        for (const auto& end : {connector.start(), connector.end()}) {
            if (!end)
                continue;
            const model::EntityDiff* target = m_diff.find(end->objectId);
            if (target && (target->touches(model::Facet::geometry) || target->touches(model::Facet::shape)))
                unsupported(connector.id(), QStringLiteral("connectorEnd"));
        }
    }
}

} // namespace pellavo::formats
