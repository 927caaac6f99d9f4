// Master objects repeated on layout pages, kept in step with their master.
#include "formats/odp/patch/odp_patcher.h"

#include "model/document/presentation.h"
#include "model/objects/master.h"

namespace pellavo::formats {

void OdpPatcher::syncMasterCopies(const ObjectDiffs& objectDiffs, const ObjectDiffs& otherDiffs)
{
    for (const model::EntityDiff* entry : objectDiffs) {
        // A deleted object is no longer in the edited document, so its owner is looked up in the
        // baseline; an added one is known only to the edited document.
        const model::EntityRef owner =
            entry->after ? m_edited.ownerOf(entry->id) : m_baseline.ownerOf(entry->id);
        if (owner && owner->is<model::Master>())
            unsupported(entry->id, model::facetName(model::Facet::children));
    }
    // Catches changes to a master's own list of children. A deleted master has no after state and
    // passes here.
    for (const model::EntityDiff* entry : otherDiffs)
        if (entry->after && entry->after->is<model::Master>() && entry->touches(model::Facet::children))
            unsupported(entry->id, model::facetName(model::Facet::children));
}

} // namespace pellavo::formats
