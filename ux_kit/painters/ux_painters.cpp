/*
 * Draws two decorations onto a caller's QPainter, taking colours from their fields and the size
 * from the call. The dashed border builds one closed path and uses it for both fill and stroke;
 * the strip gets its colours from a palette and an enabled flag through its factory. Both paint
 * methods save and restore the painter, so their pen, brush and hints do not leak to the caller.
 */
#include "ux_kit/painters/ux_painters.h"

#include "ox_kit/base/banded_paint.h"
#include "ox_kit/theme/ox_theme_palette.h"

#include <QPainter>
#include <QPainterPath>

namespace pellavo::ux {

using namespace pellavo::ox;

QPainterPath UxDashedBorderPainter::outline(QSizeF size)
{
    const QRectF r = QRectF(QPointF(0, 0), size).adjusted(kInset, kInset, -kInset, -kInset);
    // Small sizes shrink the corners so that opposite arcs cannot overlap: 20 by 12 leaves 16 by 8
    // after the inset, k becomes 4 and the side lines have no length.
    const double k = std::min({kRadius, r.width() / 2, r.height() / 2});
    QPainterPath path;
    path.moveTo(r.left() + k, r.top());
    path.lineTo(r.right() - k, r.top());
    path.arcTo(QRectF(r.right() - 2 * k, r.top(), 2 * k, 2 * k), 90, -90);
    path.lineTo(r.right(), r.bottom() - k);
    path.arcTo(QRectF(r.right() - 2 * k, r.bottom() - 2 * k, 2 * k, 2 * k), 0, -90);
    path.lineTo(r.left() + k, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * k, 2 * k, 2 * k), 270, -90);
    path.lineTo(r.left(), r.top() + k);
    path.arcTo(QRectF(r.left(), r.top(), 2 * k, 2 * k), 180, -90);
    path.closeSubpath();
    return path;
}

void UxDashedBorderPainter::paint(QPainter& painter, QSizeF size) const
{
    const QPainterPath path = outline(size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Flat caps keep the dashes at 6 px; square caps would add 1 px at both ends and cut the gaps
    // to 2 px.
    QPen pen(stroke.toQColor(), kWidth, Qt::CustomDashLine, Qt::FlatCap);
    // In pen widths: dashes of 6 px and gaps of 4 px, from the outline's start.
    pen.setDashPattern({kDash / kWidth, kGap / kWidth});
    pen.setDashOffset(0);
    // A zone as tall as a window: its fill and the two sides of its outline are
    // each a few spans a row.
    const QRectF reach = path.boundingRect().adjusted(-kWidth, -kWidth, kWidth, kWidth);
    ox::paintInBands(painter, reach, [&](const QRectF&) {
        painter.fillPath(path, fill.toQColor());
        painter.strokePath(path, pen);
    });
    painter.restore();
}

UxColorStripPainter UxColorStripPainter::forButton(const OxThemePalette& palette, std::optional<OxColor> color,
                                                   bool enabled)
{
    UxColorStripPainter strip;
    if (color) {
        strip.color = enabled ? *color : color->withAlpha(color->a * 0.4);
    }
    strip.border = palette.highContrast ? palette.foreground : palette.foreground.withAlpha(enabled ? 0.35 : 0.2);
    return strip;
}

void UxColorStripPainter::paint(QPainter& painter, QSizeF size) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QPointF(0, 0), size);
    if (color) {
        painter.fillRect(box, color->toQColor());
    }
    painter.setPen(QPen(border.toQColor(), 1));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel in, the 1 px pen fills the outermost pixels instead of straddling the edge.
    painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
    if (!color) {
        painter.drawLine(box.bottomLeft(), box.topRight());
    }
    painter.restore();
}

} // namespace pellavo::ux
