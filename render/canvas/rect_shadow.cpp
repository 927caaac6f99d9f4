#include "render/canvas/rect_shadow.h"

#include "render/canvas/canvas.h"

#include <QColor>
#include <QPainter>
#include <QTransform>

#include <cmath>

namespace pellavo::render {

namespace {

// Past this reach (a sigma of about 170 device pixels) the small image stops being small.
constexpr int kMaxMargin = 512;
// Device coordinates stay well inside what the raster engine handles exactly.
constexpr double kMaxCoordinate = 1 << 24;

} // namespace

bool RectShadow::paint(QPainter& painter, const QRectF& rect, double sigma, uint32_t argb, bool middle)
{
    const QPaintDevice* device = painter.device();
    if (!device || !(sigma > 0) || !std::isfinite(sigma) || !rect.isValid())
        return false;
    const QTransform& world = painter.transform();
    if (world.type() > QTransform::TxScale || world.m11() <= 0 || world.m22() <= 0)
        return false;
    const double dpr = device->devicePixelRatio();
    const QTransform toDevice = world * QTransform::fromScale(dpr, dpr);
    const QRectF d = toDevice.mapRect(rect);
    // As a layer blurs: one sigma for both directions, from the transform's area scale.
    const double s = sigma * std::sqrt(std::abs(toDevice.determinant()));
    if (!(s > 0) || !std::isfinite(s) || std::ceil(3 * s) > kMaxMargin)
        return false;
    const int k = int(std::ceil(3 * s));
    for (const double v : {d.left(), d.top(), d.right(), d.bottom()})
        if (!std::isfinite(v) || std::abs(v) > kMaxCoordinate)
            return false;
    const int left = int(std::floor(d.left()));
    const int top = int(std::floor(d.top()));
    const int right = int(std::floor(d.right()));
    const int bottom = int(std::floor(d.bottom()));
    // Columns and rows more than k pixels from both edges are all alike.
    if (right - left < 2 * k + 1 || bottom - top < 2 * k + 1)
        return false;

    const Key key{s, argb, d.left() - left, d.top() - top, d.right() - right, d.bottom() - bottom};
    if (m_template.isNull() || !(key == m_key)) {
        // The small rectangle's whole pixels between its edge pixels: enough for one
        // flat column and row between the two edges' reaches.
        const int inner = 2 * k + 2;
        const int side = inner + 2 * k + 1;
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return false;
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.fillRect(QRectF(QPointF(k + key.left, k + key.top), QPointF(k + inner + key.right, k + inner + key.bottom)),
                       QColor::fromRgba(argb));
        }
        gaussianBlur(image, s);
        m_template = std::move(image);
        m_key = key;
        ++m_made;
    }

    // Device edges of the three spans each way, and the template's: the edges'
    // reaches copied, the flat middle stretched from one column or row.
    const int xs[4] = {left - k, left + k + 1, right - k, right + k + 1};
    const int ys[4] = {top - k, top + k + 1, bottom - k, bottom + k + 1};
    const int ts[4] = {0, 2 * k + 1, 2 * k + 2, 4 * k + 3};
    painter.save();
    painter.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            const QRect target(QPoint(xs[i], ys[j]), QPoint(xs[i + 1] - 1, ys[j + 1] - 1));
            if (target.isEmpty())
                continue;
            if (i == 1 && j == 1) {
                if (middle)
                    painter.fillRect(target, QColor::fromRgba(qUnpremultiply(m_template.pixel(ts[1], ts[1]))));
                continue;
            }
            const QRect source(QPoint(ts[i], ts[j]), QPoint(ts[i + 1] - 1, ts[j + 1] - 1));
            painter.drawImage(target, m_template, source);
        }
    }
    painter.restore();
    return true;
}

} // namespace pellavo::render
