// Placeholders: presentation classes and styles, frames they inherit.
#include "formats/odp/patch/odp_patcher.h"

#include "model/document/presentation.h"
#include "model/objects/slide_object.h"

namespace pellavo::formats {

void OdpPatcher::syncInheritedFrames()
{
    // Until inherited frames are re-synchronised, a changed frame of a layout
    // or master object cannot be saved in place.
    for (const model::EntityDiff& entry : m_diff.entries()) {
        if (!entry.before || !entry.after || !entry.after->is<model::SlideObject>()
            || !entry.touches(model::Facet::geometry))
            continue;
        if (inStyles(entry.id) && entry.after->as<model::SlideObject>().base().placeholder)
            unsupported(entry.id, model::facetName(model::Facet::geometry));
    }
}

void OdpPatcher::fixPlaceholderClasses()
{
    for (const model::EntityDiff& entry : m_diff.entries()) {
        if (!entry.after || !entry.after->is<model::SlideObject>())
            continue;
        const bool linked = entry.after->as<model::SlideObject>().base().placeholder.has_value();
        if (linked && (!entry.before || entry.touches(model::Facet::links)))
            unsupported(entry.id, model::facetName(model::Facet::links));
    }
}

std::optional<std::pair<QString, QString>> OdpPatcher::inheritedClass(const model::SlideObject& object)
{
    unsupported(object.id(), model::facetName(model::Facet::links));
}

} // namespace pellavo::formats
