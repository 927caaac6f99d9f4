/*
 * Turns a gallery shape's preset into outline paths at the tile size and draws them in order, each
 * filled before it is stroked, so its stroke stays on top.
 */
#include "render/backends/shape_preview_painter.h"

#include "model/shapes/shape_geometry.h"
#include "render/backends/draw_list_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace pellavo::render {

void ShapePreviewPainter::paint(QPainter& canvas, QSizeF size) const
{
    const bool straightLine = m_shape.preset == u"line" || m_shape.preset == u"straightConnector1";
    const auto geometry = model::PresetGeometry::make(straightLine ? QStringLiteral("straightConnector1")
                                                                   : m_shape.preset);
    const model::ShapeOutline outline = geometry->outline(size.width(), size.height());

    QColor fillColor = m_color;
    // Scales the colour's own alpha, so a half-transparent colour fills at 0.5 * 0.18 = 0.09.
    fillColor.setAlphaF(float(m_color.alphaF() * 0.18));
    QPen pen(m_color, 1.2);

    canvas.save();
    for (const model::OutlinePath& path : outline.paths) {
        const QPainterPath& uiPath = *DrawListPainter::uiPathOf(path.path);
        // Filling closes an open path, so a bent line would show a tinted area without this test.
        if (m_shape.category != model::ShapeCategory::lines && path.fillMode != model::PathFillMode::none)
            canvas.fillPath(uiPath, fillColor);
        if (path.stroke)
            canvas.strokePath(uiPath, pen);
    }
    canvas.restore();
}

} // namespace pellavo::render
