/*
 * Paints the rulers of the overlay layer: a band along the top and one along the left edge, the
 * selection's extent as a tint on both, then ticks and labels for the visible stretch of the
 * slide. Positions go from slide EMU to view pixels through the controller's viewport, so the
 * ticks follow scrolling and zoom. The corner where the bands meet is filled last, over whatever
 * ran into it. The number of ticks drawn is left in m_lastRulerTicks.
 */
#include "engine/editor/editor_controller.h"
#include "engine/editor/view/editor_painters.h"
#include "engine/viewport/ruler_ticks.h"

#include <QPainter>

namespace pellavo::engine {

namespace {

constexpr double kBand = 20;

double tickLength(int kind)
{
    return kind == 2 ? 8 : kind == 1 ? 5 : 3;
}


} // namespace

void EditorOverlayPainter::paintRulers(QPainter& painter, QSizeF size) const
{
    const double w = size.width();
    const double h = size.height();
    const QColor background = QColor::fromRgba(m_style.rulerBackground);
    painter.fillRect(QRectF(0, 0, w, kBand), background);
    painter.fillRect(QRectF(0, 0, kBand, h), background);

    const EditorViewport& viewport = m_controller.viewport();
    const QStringList& ids = m_controller.selection().value().ids;
    if (const std::optional<model::Box> bounds = ids.isEmpty() ? std::nullopt : m_controller.boundsOf(ids)) {
        const model::Vec2 a = viewport.toView(bounds->topLeft());
        const model::Vec2 b = viewport.toView(bounds->bottomRight());
        QColor highlight = QColor::fromRgba(m_style.accent);
        highlight.setAlphaF(highlight.alphaF() * 0.18);
        // Clamped to the end of the band, so the tint stays out of the corner: a selection from 5
        // to 60 is tinted from 20 to 60, and one wholly before 20 gets no width.
        const double left = std::max(kBand, a.x);
        const double right = std::max(kBand, b.x);
        const double top = std::max(kBand, a.y);
        const double bottom = std::max(kBand, b.y);
        painter.fillRect(QRectF(left, 0, right - left, kBand), highlight);
        painter.fillRect(QRectF(0, top, kBand, bottom - top), highlight);
    }

    QPen tickPen(QColor::fromRgba(m_style.rulerLine), 1);
    tickPen.setCapStyle(Qt::FlatCap);
    const QPen textPen(QColor::fromRgba(m_style.rulerText));
    QFont font = painter.font();
    if (m_style.fontFamily)
        font.setFamily(*m_style.fontFamily);
    font.setPixelSize(9);
    painter.setFont(font);

    const RulerUnit unit = m_controller.viewOptions().value().rulerUnit;
    // View pixels per ruler unit: a unit of 914400 EMU at 12700 EMU per point and zoom 1.5 is 108
    // pixels.
    const double pixelsPerUnit = double(rulerUnitEmu(unit)) / EditorViewport::kEmuPerPoint * viewport.zoom;
    const model::Vec2 from = viewport.toSlide(kBand, kBand);
    const model::Vec2 to = viewport.toSlide(w, h);
    const QRectF labelBox(0, 0, 40, 12);
    int drawn = 0;

    for (const RulerTick& tick : rulerTicks(unit, from.x, to.x, pixelsPerUnit)) {
        const double x = viewport.toView({tick.position, 0}).x;
        if (x < kBand)
            continue;
        painter.setPen(tickPen);
        painter.drawLine(QPointF(x, kBand - tickLength(tick.kind)), QPointF(x, kBand));
        if (tick.kind == 2 && tick.label) {
            painter.setPen(textPen);
            // Labels carry no sign, so positions on both sides of zero read as distances from it.
            painter.drawText(labelBox.translated(x + 2, 1), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                             QString::number(std::abs(*tick.label)));
        }
        ++drawn;
    }
    for (const RulerTick& tick : rulerTicks(unit, from.y, to.y, pixelsPerUnit)) {
        const double y = viewport.toView({0, tick.position}).y;
        if (y < kBand)
            continue;
        painter.setPen(tickPen);
        painter.drawLine(QPointF(kBand - tickLength(tick.kind), y), QPointF(kBand, y));
        if (tick.kind == 2 && tick.label) {
            painter.save();
            // Turned by -90 degrees, the text runs upwards from 2 pixels above its tick, and the
            // label box lies across the band from x = 1 to 13.
            painter.translate(1, y - 2);
            painter.rotate(-90);
            painter.setPen(textPen);
            painter.drawText(labelBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                             QString::number(std::abs(*tick.label)));
            painter.restore();
        }
        ++drawn;
    }
    m_lastRulerTicks = drawn;

    painter.setPen(tickPen);
    // A left label just below the corner runs up into it: one whose tick is at 25 starts at 23 and
    // may pass 20.
    painter.fillRect(QRectF(0, 0, kBand, kBand), background);
    painter.drawLine(QPointF(0, kBand), QPointF(w, kBand));
    painter.drawLine(QPointF(kBand, 0), QPointF(kBand, h));
}

} // namespace pellavo::engine
