// Tables patched cell by cell, or rewritten whole when their grid changed.
#include "formats/odp/patch/odp_patcher.h"

#include "model/objects/table_object.h"

namespace pellavo::formats {

void OdpPatcher::patchTable(const model::TableObject& /*before*/, const model::TableObject& after,
                            XElement& /*frame*/, OdpPartWriter& /*writer*/)
{
    unsupported(after.id(), model::facetName(model::Facet::content));
}

void OdpPatcher::rewriteTable(const model::TableObject& after, XElement& /*frame*/, const OdpTableAnchor& /*anchor*/,
                              OdpPartWriter& /*writer*/)
{
    unsupported(after.id(), model::facetName(model::Facet::content));
}

void OdpPatcher::anchorTable(const QString& tableId, XElement& /*frame*/)
{
    unsupported(tableId, QStringLiteral("table"));
}

void OdpPatcher::dropCellAnchors(const QString& tableId)
{
    unsupported(tableId, model::facetName(model::Facet::content));
}

void OdpPatcher::dropFallbackImages(XElement& /*frame*/, AutoStylePool& /*pool*/)
{
    unsupported(m_current, model::facetName(model::Facet::content));
}

} // namespace pellavo::formats
