// Model edits the tests of saving in place share: the diff between two
// revisions, and a revision with entities replaced or dropped by id.
#pragma once

#include "model/document/presentation.h"
#include "model/document/presentation_diff.h"

#include <QString>

#include <set>
#include <vector>

namespace pellavo::formats::testing {

inline model::PresentationDiff diffOf(const model::Presentation& before, const model::Presentation& after)
{
    std::vector<model::EntityDiff> entries;
    before.forEachChangedEntity(after, [&](const QString& id, const model::EntityRef& here,
                                           const model::EntityRef& there) {
        if (auto diff = model::EntityDiff::of(id, here, there))
            entries.push_back(std::move(*diff));
    });
    return model::PresentationDiff(std::move(entries));
}

// The presentation with entities replaced (by id) and ids dropped.
inline model::Presentation edited(const model::Presentation& presentation,
                                  const std::vector<model::EntityRef>& replaced, const std::set<QString>& dropped = {})
{
    std::vector<model::EntityRef> entities;
    for (const model::EntityRef& entity : presentation.entities()) {
        if (dropped.count(entity->id()))
            continue;
        model::EntityRef kept = entity;
        for (const model::EntityRef& replacement : replaced) {
            if (replacement->id() == entity->id())
                kept = replacement;
        }
        entities.push_back(kept);
    }
    return model::Presentation::fromEntities(entities);
}

} // namespace pellavo::formats::testing
