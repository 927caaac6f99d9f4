// Pictures, media, diagrams and charts: their content, click actions and
// the package entries of new media.
#include "formats/odp/patch/odp_patcher.h"

#include "model/media/media_item.h"
#include "model/objects/chart_object.h"
#include "model/objects/diagram_object.h"
#include "model/objects/media_object.h"
#include "model/objects/slide_object.h"

namespace pellavo::formats {

void OdpPatcher::patchContent(const model::SlideObject& /*before*/, const model::SlideObject& after,
                              XElement& /*element*/, OdpPartWriter& /*writer*/)
{
    unsupported(after.id(), model::facetName(model::Facet::content));
}

void OdpPatcher::patchAction(const model::SlideObject& after, XElement& /*element*/, OdpPartWriter& /*writer*/)
{
    unsupported(after.id(), model::facetName(model::Facet::behavior));
}

void OdpPatcher::patchMedia(const model::MediaObject& /*before*/, const model::MediaObject& after,
                            XElement& /*frame*/, OdpPartWriter& /*writer*/)
{
    unsupported(after.id(), model::facetName(model::Facet::content));
}

void OdpPatcher::patchChart(const model::ChartObject& /*before*/, const model::ChartObject& after,
                            XElement& /*frame*/)
{
    unsupported(after.id(), model::facetName(model::Facet::content));
}

void OdpPatcher::patchDiagramFrame(XElement& /*element*/, const model::DiagramObject& diagram,
                                   const model::EmuFrame& /*frame*/, OdfNames& /*names*/)
{
    unsupported(diagram.id(), model::facetName(model::Facet::geometry));
}

std::optional<QString> OdpPatcher::addMediaItem(const model::MediaItem& item)
{
    if (const QString* path = m_anchors->mediaEntries.find(item.id()))
        return *path;
    unsupported(m_current.isEmpty() ? item.id() : m_current, model::facetName(model::Facet::content));
}

QString OdpPatcher::addMediaEntry(const model::MediaItem& item, const QByteArray& /*bytes*/)
{
    unsupported(item.id(), model::facetName(model::Facet::content));
}

} // namespace pellavo::formats
