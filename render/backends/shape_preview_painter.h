// The small drawing of one gallery shape shown on its tile.
#pragma once

#include "model/shapes/gallery_shape.h"

#include <QColor>
#include <QSizeF>

class QPainter;

namespace pellavo::render {

class ShapePreviewPainter {
public:
    ShapePreviewPainter(model::GalleryShape shape, QColor color) : m_shape(std::move(shape)), m_color(color) {}

    // The shape's outline at the canvas size in pixels: each path filled with the colour
    // at 18% opacity (line shapes and unfilled paths excepted), then stroked 1.2 pixels
    // wide in the full colour where the path is stroked.
    void paint(QPainter& canvas, QSizeF size) const;

private:
    model::GalleryShape m_shape;
    QColor m_color;
};

} // namespace pellavo::render
