#include "model/document/master_structure.h"

#include "model/document/document_root.h"
#include "model/document/presentation_diff.h"

namespace pellavo::model {

namespace {

QStringList masterIdsOf(const EntityRef& entity)
{
    const auto root = entityCast<DocumentRoot>(entity);
    return root ? root->masterIds() : QStringList{};
}

} // namespace

bool changesMasterStructure(const PresentationDiff& diff)
{
    for (const EntityDiff& entry : diff.entries()) {
        const EntityRef& some = entry.after ? entry.after : entry.before;
        if (!some)
            continue;
        const EntityKind kind = some->kind();
        if (!entry.before || !entry.after) {
            if (kind == EntityKind::deckTheme || kind == EntityKind::master || kind == EntityKind::layout)
                return true;
        }
        if (kind != EntityKind::documentRoot)
            continue;
        if (!entry.facets.contains(Facet::children) && !entry.facets.contains(Facet::existence))
            continue;
        if (masterIdsOf(entry.before) != masterIdsOf(entry.after))
            return true;
    }
    return false;
}

} // namespace pellavo::model
