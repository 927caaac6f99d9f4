// How far apart two drawings of one slide are, as a person comparing them
// side by side would judge at a glance: both scaled to 400 x 225, laid on
// white, and compared by the root mean square of their channel differences
// (0 the same, 1 opposite), the figure ImageMagick's `compare -metric RMSE`
// prints in parentheses.
#pragma once

#include <QImage>
#include <QPainter>

#include <cmath>

namespace pellavo::bench {

constexpr int kDistanceWidth = 400;
constexpr int kDistanceHeight = 225;

// The picture scaled to the compared size and laid on white, as 8-bit RGB.
inline QImage flattenedForDistance(const QImage& picture)
{
    QImage out(kDistanceWidth, kDistanceHeight, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, kDistanceWidth, kDistanceHeight), picture);
    painter.end();
    return out;
}

inline double pictureDistance(const QImage& a, const QImage& b)
{
    const QImage x = flattenedForDistance(a);
    const QImage y = flattenedForDistance(b);
    double sum = 0;
    for (int row = 0; row < kDistanceHeight; ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int column = 0; column < kDistanceWidth; ++column) {
            const QRgb u = p[column];
            const QRgb v = q[column];
            for (const int d : {qRed(u) - qRed(v), qGreen(u) - qGreen(v), qBlue(u) - qBlue(v)})
                sum += (d / 255.0) * (d / 255.0);
        }
    }
    return std::sqrt(sum / (3.0 * kDistanceWidth * kDistanceHeight));
}

} // namespace pellavo::bench
