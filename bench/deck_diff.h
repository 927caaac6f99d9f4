// The diff the document worker is handed with a save: every entity that
// differs between the opened presentation and the one to write.
#pragma once

#include "model/document/presentation.h"
#include "model/document/presentation_diff.h"

#include <vector>

namespace pellavo::bench {

inline model::PresentationDiff diffBetween(const model::Presentation& before, const model::Presentation& after)
{
    std::vector<model::EntityDiff> entries;
    after.forEachChangedEntity(before, [&entries](const QString& id, const model::EntityRef& here,
                                                  const model::EntityRef& there) {
        if (auto entry = model::EntityDiff::of(id, there, here))
            entries.push_back(std::move(*entry));
    });
    return model::PresentationDiff(std::move(entries));
}

} // namespace pellavo::bench
