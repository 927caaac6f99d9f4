#include "ox_kit/base/banded_paint.h"

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace pellavo::ox {

void paintInBands(QPainter& painter, const QRectF& area, const std::function<void(const QRectF& band)>& paint,
                  int deviceRows)
{
    const QTransform toDevice = painter.deviceTransform();
    // Bands of whole rows of the painter's own units, as many device rows as
    // the scale makes them; a turned painter has no rows to band.
    if (toDevice.type() > QTransform::TxScale || toDevice.m22() == 0) {
        paint(area);
        return;
    }
    const int rows = std::max(1, int(std::floor(deviceRows / std::abs(toDevice.m22()))));
    const QRect whole = area.toAlignedRect();
    for (int y = whole.top(); y <= whole.bottom(); y += rows) {
        const QRect band(whole.left(), y, whole.width(), std::min(rows, whole.bottom() + 1 - y));
        painter.save();
        painter.setClipRect(band, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        paint(band);
        painter.restore();
    }
}

void fillRectInBands(QPainter& painter, const QRectF& rect, const QBrush& brush)
{
    paintInBands(
        painter, rect, [&](const QRectF& band) { painter.fillRect(rect & band, brush); }, kPaintBandRowsOfRects);
}

void drawImageInBands(QPainter& painter, const QRectF& target, const QImage& image, const QRectF& source)
{
    paintInBands(
        painter, target, [&](const QRectF&) { painter.drawImage(target, image, source); }, kPaintBandRowsOfRects);
}

BandedOpacityEffect::BandedOpacityEffect(QObject* parent) : QGraphicsEffect(parent) {}

void BandedOpacityEffect::setOpacity(double opacity)
{
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

void BandedOpacityEffect::draw(QPainter* painter)
{
    if (m_opacity <= 0)
        return;
    if (m_opacity >= 1) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    if (pixmap.isNull())
        return;
    painter->save();
    painter->setWorldTransform(QTransform());
    painter->setOpacity(painter->opacity() * m_opacity);
    const QRectF area(offset, pixmap.deviceIndependentSize());
    paintInBands(
        *painter, area, [&](const QRectF&) { painter->drawPixmap(offset, pixmap); }, kPaintBandRowsOfRects);
    painter->restore();
}

} // namespace pellavo::ox
