// Removed objects and pages, notes pages, page fills and page timing.
#include "formats/odp/patch/odp_patcher.h"

#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/media_object.h"

namespace pellavo::formats {

void OdpPatcher::removeElement(const QString& entityId)
{
    unsupported(entityId, model::facetName(model::Facet::existence));
}

void OdpPatcher::dropEffectsOn(XElement& /*page*/, const std::set<QString>& /*elementIds*/)
{
    unsupported(m_current, model::facetName(model::Facet::animation));
}

void OdpPatcher::forgetAnchorsIn(const XElement& /*element*/)
{
    unsupported(m_current, model::facetName(model::Facet::existence));
}

void OdpPatcher::rescueSurvivors(XElement& /*element*/)
{
    unsupported(m_current, model::facetName(model::Facet::children));
}

void OdpPatcher::patchNotes(const model::Slide& slide, const model::TextBody* /*oldNotes*/)
{
    unsupported(slide.id(), model::facetName(model::Facet::text));
}

void OdpPatcher::patchPageFill(XElement& /*page*/, const model::Ref<model::Fill>& /*fill*/, AutoStylePool& /*pool*/,
                               OdfNames& /*names*/, OdpPartWriter& /*writer*/)
{
    unsupported(m_current, model::facetName(model::Facet::appearance));
}

void OdpPatcher::patchPageTiming(const model::Slide& /*before*/, const model::Slide& after, XElement& /*page*/)
{
    unsupported(after.id(), model::facetName(model::Facet::animation));
}

void OdpPatcher::dropLinksTo(const std::set<QString>& pageNames)
{
    if (!pageNames.empty())
        unsupported(m_current, model::facetName(model::Facet::links));
}

void OdpPatcher::rewriteMediaTiming(const ObjectDiffs& objectDiffs)
{
    for (const model::EntityDiff* entry : objectDiffs)
        if ((entry->after ? entry->after : entry->before)->is<model::MediaObject>())
            unsupported(entry->id, model::facetName(model::Facet::animation));
}

} // namespace pellavo::formats
