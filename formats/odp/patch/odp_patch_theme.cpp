// Theme colours and fonts, master backgrounds and master text styles.
#include "formats/odp/patch/odp_patcher.h"

#include "model/objects/master.h"
#include "model/theme/deck_theme.h"

namespace pellavo::formats {

void OdpPatcher::patchTheme(const model::DeckTheme& /*before*/, const model::DeckTheme& after,
                            const model::FacetSet& facets)
{
    unsupported(after.id(), model::facetName(facets.toList().front()));
}

void OdpPatcher::addThemeElements(const model::DeckTheme& theme, XElement& /*stylesRoot*/)
{
    unsupported(theme.id(), model::facetName(model::Facet::appearance));
}

void OdpPatcher::patchMaster(const model::Master& /*before*/, const model::Master& after,
                             const model::FacetSet& facets)
{
    unsupported(after.id(), model::facetName(facets.toList().front()));
}

void OdpPatcher::patchMasterTextStyles(const model::Master& /*before*/, const model::Master& after)
{
    unsupported(after.id(), model::facetName(model::Facet::text));
}

void OdpPatcher::replaceStyleProperties(XElement& /*style*/, StyleSpec& /*spec*/)
{
    unsupported(m_current, model::facetName(model::Facet::appearance));
}

bool OdpPatcher::writeThemeFonts(const model::DeckTheme& /*after*/, const model::DeckTheme& /*before*/)
{
    return false;
}

} // namespace pellavo::formats
