#include "ox_kit/base/banded_paint.h"

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QPaintEngine>
#include <QPixmap>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace pellavo::ox {

void paintInBands(QPainter& painter, const QRectF& area, const std::function<void(const QRectF& band)>& paint,
                  int deviceRows)
{
    const QTransform toDevice = painter.deviceTransform();
    const QTransform world = painter.worldTransform();
    // A turned painter has no rows to band.
    if (toDevice.type() > QTransform::TxScale || !toDevice.isInvertible() || !world.isInvertible()) {
        paint(area);
        return;
    }
    // In device pixels: the rows of a fill clipped to several rectangles at
    // once (a window repainting where a few things changed) are a span for
    // each, so each rectangle of the repaint is banded on its own.
    QRegion reach(toDevice.mapRect(area).toAlignedRect());
    if (const QPaintEngine* engine = painter.paintEngine(); engine && !engine->systemClip().isEmpty())
        reach &= engine->systemClip();
    const QTransform fromDevice = toDevice.inverted();
    // The world transform that makes the painter's units device pixels, as
    // long as the clip is set: a clip keeps to the pixels it was set in.
    const QTransform inPixels = (world.inverted() * toDevice).inverted();
    for (const QRect& piece : reach) {
        for (int y = piece.top(); y <= piece.bottom(); y += deviceRows) {
            const QRect band(piece.left(), y, piece.width(), std::min(deviceRows, piece.bottom() + 1 - y));
            painter.save();
            painter.setWorldTransform(inPixels);
            painter.setClipRect(band, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
            painter.setWorldTransform(world);
            paint(fromDevice.mapRect(QRectF(band)));
            painter.restore();
        }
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
