// How far apart two drawings of one slide are, as a person comparing them side by
// side would judge: both laid on white, scaled to 400 x 225 (each pixel the mean
// of those it covers) and compared by the root mean square of their channel
// differences (0 the same, 1 opposite), the figure ImageMagick's `compare -metric
// RMSE` prints in parentheses; over the whole slide and over each tile of a 10 x 5
// grid, where one object drawn wrong stands out while the slide's figure hardly
// moves.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>

#include <cmath>
#include <ostream>

namespace pellavo::bench {

inline constexpr int kDistanceWidth = 400;
inline constexpr int kDistanceHeight = 225;
inline constexpr int kDistanceColumns = 10;
inline constexpr int kDistanceRows = 5;

// The picture laid on white and scaled to the compared size, each pixel the
// mean of those it covers, as 8-bit RGB.
inline QImage flattened(const QImage& picture)
{
    QImage laid(picture.size(), QImage::Format_RGB32);
    laid.fill(Qt::white);
    QPainter painter(&laid);
    painter.drawImage(0, 0, picture);
    painter.end();
    return laid.scaled(kDistanceWidth, kDistanceHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

// The squared channel differences summed over a rectangle of two flattened pictures.
inline double squares(const QImage& x, const QImage& y, const QRect& area)
{
    double sum = 0;
    for (int row = area.top(); row <= area.bottom(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int column = area.left(); column <= area.right(); ++column) {
            const QRgb u = p[column];
            const QRgb v = q[column];
            for (const int d : {qRed(u) - qRed(v), qGreen(u) - qGreen(v), qBlue(u) - qBlue(v)})
                sum += (d / 255.0) * (d / 255.0);
        }
    }
    return sum;
}

struct Distance {
    double slide = 0;
    double tile = 0; // the tile that differs most
    QPoint at;       // its column and row
};

inline Distance distance(const QImage& a, const QImage& b)
{
    const QImage x = flattened(a);
    const QImage y = flattened(b);
    Distance out;
    out.slide = std::sqrt(squares(x, y, x.rect()) / (3.0 * kDistanceWidth * kDistanceHeight));
    constexpr int w = kDistanceWidth / kDistanceColumns;
    constexpr int h = kDistanceHeight / kDistanceRows;
    for (int row = 0; row < kDistanceRows; ++row)
        for (int column = 0; column < kDistanceColumns; ++column) {
            const double tile = std::sqrt(squares(x, y, QRect(column * w, row * h, w, h)) / (3.0 * w * h));
            if (tile > out.tile) {
                out.tile = tile;
                out.at = QPoint(column, row);
            }
        }
    return out;
}

inline std::ostream& operator<<(std::ostream& out, const Distance& d)
{
    return out << "slide " << d.slide << ", tile " << d.tile << " at column " << d.at.x() << " row " << d.at.y();
}

} // namespace pellavo::bench
