// What an open text session shows over the drawn text: the selection fill, a mark
// for each selected paragraph break, the composition underline and the caret
// (or debug carets). The text itself is drawn elsewhere.
//
// Marks keep their size on screen: the caret and underline are 1.5 view pixels
// and a break mark 5 pixels wide at any zoom.
#pragma once

#include "model/geometry/affine.h"

#include <QColor>
#include <QRect>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace pellavo::engine {

class SlideTextEditSession;
struct TextBoxGeometry;

struct TextEditOverlayPainter {
    std::function<std::shared_ptr<const TextBoxGeometry>()> geometry;
    // Text-box points to the painter's canvas.
    std::function<std::optional<model::Affine>()> transform;
    SlideTextEditSession* session = nullptr;
    bool caretVisible = true;
    bool focused = true;
    std::optional<QColor> selectionColor{}; // none: the text's colour
    std::optional<std::vector<int>> debugCarets{};

    void paint(QPainter& painter, const QSizeF& size) const;
    // The view pixels the marks cover, anti-aliasing included; empty when nothing shows.
    [[nodiscard]] QRect bounds() const;

private:
    // Each mark, a rectangle in text-box points with its colour, in painting order;
    // false when nothing shows. `transform` gets the text box's points to the canvas.
    bool forEachMark(const std::function<void(const QRectF& rect, const QColor& colour)>& mark,
                     model::Affine& transform) const;
};

} // namespace pellavo::engine
