// Named styles, document defaults, guides in settings.xml, the slide size and
// the document metadata.
#include "formats/odp/patch/odp_patcher.h"

#include "model/document/document_root.h"
#include "model/document/slide.h"
#include "model/theme/named_style.h"

namespace pellavo::formats {

void OdpPatcher::patchNamedStyle(const model::NamedStyle& /*before*/, const model::NamedStyle& after,
                                 const model::FacetSet& facets)
{
    unsupported(after.id(), model::facetName(facets.toList().front()));
}

void OdpPatcher::patchDefaults(const model::DocumentRoot& /*before*/, const model::DocumentRoot& /*after*/,
                               const QString& id)
{
    unsupported(id, model::facetName(model::Facet::appearance));
}

void OdpPatcher::patchSettings(const std::vector<model::SlideGuide>& /*guides*/)
{
    unsupported(QStringLiteral("doc"), model::facetName(model::Facet::behavior));
}

void OdpPatcher::patchPageSize(const model::SlideSize& /*size*/)
{
    unsupported(QStringLiteral("doc"), model::facetName(model::Facet::geometry));
}

void OdpPatcher::patchMetadata(const model::DocumentMetadata& /*before*/, const model::DocumentMetadata& /*after*/)
{
    unsupported(QStringLiteral("doc"), model::facetName(model::Facet::naming));
}

} // namespace pellavo::formats
