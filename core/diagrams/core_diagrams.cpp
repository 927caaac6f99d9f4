/*
 * Builds the starter items by kind, numbering them from 1 without gaps whether they are nested or
 * flat.
 */
#include "core/diagrams/core_diagrams.h"

#include "core/l10n/generated/pellavo_core_localizations.h"

namespace pellavo::core {

model::DiagramItems CoreDiagrams::defaultItems(const PellavoCoreLocalizations& messages, const QString& kind)
{
    const auto item = [&messages](int number) { return model::DiagramItem{messages.diagramItemDefault(number), {}}; };
    // The hierarchy answers a single top-level item; items 2 and 3 are its children, so the list's
    // size is 1.
    if (kind == u"hierarchy")
        return {model::DiagramItem{messages.diagramItemDefault(1), {item(2), item(3)}}};
    const int count = kind == u"matrix" ? 4 : 3;
    model::DiagramItems items;
    for (int n = 1; n <= count; ++n)
        items.push_back(item(n));
    return items;
}

} // namespace pellavo::core
