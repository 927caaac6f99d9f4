// The editable source of a diagram: a small tree of text items.
//
// A diagram stores its items, a kind and a few string options; the shapes and
// connectors that are drawn are generated from that source and can always be
// regenerated. Items are plain values: copying one copies its subtree, which is
// cheap because a diagram holds at most a hundred items (see DiagramLimits).
#pragma once

#include <QString>

#include <vector>

namespace pellavo::model {

struct DiagramItem {
    QString text;                      // the item's own text
    std::vector<DiagramItem> children; // sub-items in order; empty for a leaf

    // Same text and element-wise equal child lists.
    bool operator==(const DiagramItem&) const = default;
    [[nodiscard]] size_t hash() const;
    // "DiagramItem(text, [DiagramItem(...), ...])"
    [[nodiscard]] QString toString() const;
};

using DiagramItems = std::vector<DiagramItem>;

} // namespace pellavo::model
