// Slide pages: names, layouts, footers, page styles, transitions, added and
// reordered pages.
#include "formats/odp/patch/odp_patcher.h"

#include "formats/odp/auto_style_pool.h"
#include "model/document/presentation.h"
#include "model/document/document_root.h"
#include "model/document/slide.h"

namespace pellavo::formats {

void OdpPatcher::patchSlide(const model::EntityDiff& diff, std::vector<QString>& moved)
{
    for (const model::Facet facet : diff.facets.toList()) {
        if (facet != model::Facet::children)
            unsupported(diff.id, model::facetName(facet));
        addMoved(moved, diff.id);
    }
}

void OdpPatcher::insertSlide(const model::Slide& slide)
{
    unsupported(slide.id(), model::facetName(model::Facet::existence));
}

void OdpPatcher::orderPages()
{
    const model::EntityDiff* root = m_diff.find(model::Presentation::rootId());
    if (!root)
        return;
    const auto& before = root->before->as<model::DocumentRoot>();
    const auto& after = root->after->as<model::DocumentRoot>();
    if (before.slideIds() != after.slideIds())
        unsupported(root->id, model::facetName(model::Facet::children));
}

void OdpPatcher::patchTransition(XElement& /*page*/, const model::Slide& slide)
{
    unsupported(slide.id(), model::facetName(model::Facet::transition));
}

QString OdpPatcher::pageIdOf(XElement& /*page*/, const QString& slideId)
{
    unsupported(slideId, QStringLiteral("anchor"));
}

StyleSpec OdpPatcher::pageStyleSpec(const XElement& /*page*/, bool /*automatic*/)
{
    unsupported(m_current, model::facetName(model::Facet::appearance));
}

void OdpPatcher::setPageStyle(XElement& /*page*/, StyleSpec& /*spec*/, AutoStylePool& /*pool*/,
                              const std::optional<QString>& /*oldName*/)
{
    unsupported(m_current, model::facetName(model::Facet::appearance));
}

StyleSpec OdpPatcher::copySpec(const StyleSpec& /*spec*/)
{
    unsupported(m_current, model::facetName(model::Facet::appearance));
}

void OdpPatcher::useFooterDecls(XElement& /*presentation*/, XElement& /*page*/, const model::Slide& slide)
{
    unsupported(slide.id(), model::facetName(model::Facet::extras));
}

} // namespace pellavo::formats
