// Laying out a diagram: from (kind, items, options, width, height) to boxes and
// lines in the diagram's own child space.
//
// The layout is a pure function. Its output order matters: regenerating a diagram
// reuses existing child ids by walking the parts in order (the k-th box takes the
// k-th existing shape, the k-th line the k-th existing connector), so an edit that
// keeps the number of parts keeps every id. Never fails: an empty tree, a
// non-positive size or an unknown kind give no parts.
#pragma once

#include "model/diagram/diagram_item.h"
#include "model/diagram/diagram_options.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace pellavo::model {

// Text colour family of a box: light text on a filled box, dark text on the slide.
enum class DiagramTextTone : uint8_t { light, dark };
// Vertical text anchor of a box (order fixed).
enum class DiagramAnchor : uint8_t { top, middle, bottom };

[[nodiscard]] QString toString(DiagramTextTone tone);  // "DiagramTextTone.light"
[[nodiscard]] QString toString(DiagramAnchor anchor);  // "DiagramAnchor.middle"

// A laid-out box; becomes a shape. Coordinates and sizes in EMU of the child space.
struct DiagramBox {
    QString preset;              // "roundRect", "rect", "ellipse" or "rightArrow"
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double rotation = 0;         // degrees clockwise; 0 except cycle arrows
    std::optional<QString> title; // first paragraph; none for arrows and markers
    QStringList details;         // further paragraphs
    std::optional<QString> color; // "accent1".."accent6"; none: no fill, no outline
    DiagramTextTone tone = DiagramTextTone::light;
    int fontSize = 1800;         // title size, 1/100 pt
    DiagramAnchor anchor = DiagramAnchor::middle;

    bool operator==(const DiagramBox&) const = default;
    [[nodiscard]] QString toString() const;
};

// A laid-out straight line; becomes a connector.
struct DiagramLine {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    QString color;
    double width = 0; // EMU
    bool arrow = false; // an arrow head at (x2, y2)

    bool operator==(const DiagramLine&) const = default;
    [[nodiscard]] QString toString() const;
};

using DiagramPart = std::variant<DiagramBox, DiagramLine>;
using DiagramParts = std::vector<DiagramPart>;

struct DiagramLayout {
    // The parts of a diagram in order; see the header note. Cost is linear in the
    // number of items (hierarchy walks the tree a bounded number of times).
    [[nodiscard]] static DiagramParts layout(const QString& kind, const DiagramItems& items,
                                             const DiagramOptions& options, double width, double height);

    // The texts of every descendant of the item, depth-first pre-order.
    [[nodiscard]] static QStringList detailsOf(const DiagramItem& item);

    // Title size in 1/100 pt for `lines` text lines in a w × h EMU box: the smaller
    // of what fits the height and a sixth of the width, clamped to 8..40 pt and
    // rounded to half points. Always a multiple of 50 in 800..4000.
    [[nodiscard]] static int fontSize(int64_t lines, double width, double height);
};

// The starter tree of a new diagram; label(n) is the text of the n-th starter item
// from 0. "hierarchy": one item with two children; "matrix": four items; any other
// kind: three items.
[[nodiscard]] DiagramItems starterDiagramItems(const QString& kind, const std::function<QString(int)>& label);

} // namespace pellavo::model
