/*
 * Picks placeholder roles from a fixed list by checking which families a layout or master already
 * holds, and clamps a width; both functions work from their arguments alone and keep no state.
 */
#include "desktop/app/tab_layout.h"

#include "model/document/presentation.h"
#include "model/entity/entity.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/slide_object.h"

#include <algorithm>
#include <set>

namespace pellavo::desktop {

std::vector<model::PlaceholderRole> insertablePlaceholderRoles(const model::Presentation& deck,
                                                               const QString& containerId)
{
    using model::PlaceholderRole;
    const model::EntityRef container = deck[containerId];
    if (!container || (container->kind() != model::EntityKind::layout && container->kind() != model::EntityKind::master))
        return {};
    const bool layout = container->kind() == model::EntityKind::layout;
    std::set<model::PlaceholderFamily> present;
    for (const auto& object : deck.objectsUnder(*container))
        if (object->base().placeholder)
            present.insert(object->base().placeholder->family());
    std::vector<PlaceholderRole> out;
    for (const PlaceholderRole role : {PlaceholderRole::title, PlaceholderRole::body, PlaceholderRole::picture,
                                       PlaceholderRole::footer, PlaceholderRole::date, PlaceholderRole::slideNumber}) {
        if (role == PlaceholderRole::picture && !layout)
            continue;
        // Roles are compared by family, so an object whose own role differs from the listed one
        // still blocks it when both belong to the same family.
        const bool free = !present.count(model::placeholderFamilyOf(role));
        if (free || (layout && role == PlaceholderRole::body))
            out.push_back(role);
    }
    return out;
}

double slidePanelWidthOf(double stored)
{
    // A stored 120 comes out as 200, 900 as 480, and 300 stays 300.
    return std::clamp(stored, 200.0, 480.0);
}

} // namespace pellavo::desktop
