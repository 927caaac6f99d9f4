// How far apart two drawings of one slide are, as a person comparing them side by
// side would judge: both laid on white, scaled to 400 x 225 (each pixel the mean
// of those it covers) and compared by the root mean square of their channel
// differences (0 the same, 1 opposite), the figure ImageMagick's `compare -metric
// RMSE` prints in parentheses; over the whole slide and over each tile of a 10 x 5
// grid, where one object drawn wrong stands out while the slide's figure hardly
// moves. A line of body text left out or a word drawn elsewhere moves even its
// tile's figure little (a thin light stroke over a small share of it), so each
// tile is also judged by its structure: the edges one drawing has and the other
// lacks.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <vector>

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

// Where a flattened picture has an edge: per pixel the strongest Sobel
// response of its three channels, 0 (flat) to 1 (a step from black to white).
inline std::vector<float> edgeStrengths(const QImage& x)
{
    const int w = x.width();
    const int h = x.height();
    std::vector<float> out(size_t(w) * h, 0.0f);
    const auto at = [&x, w, h](int column, int row) {
        return reinterpret_cast<const QRgb*>(x.constScanLine(std::clamp(row, 0, h - 1)))[std::clamp(column, 0, w - 1)];
    };
    for (int row = 0; row < h; ++row)
        for (int column = 0; column < w; ++column) {
            int strongest = 0;
            for (const int shift : {16, 8, 0}) {
                const auto c = [&](int dx, int dy) { return int(at(column + dx, row + dy) >> shift) & 0xff; };
                const int gx = c(1, -1) + 2 * c(1, 0) + c(1, 1) - c(-1, -1) - 2 * c(-1, 0) - c(-1, 1);
                const int gy = c(-1, 1) + 2 * c(0, 1) + c(1, 1) - c(-1, -1) - 2 * c(0, -1) - c(1, -1);
                strongest = std::max({strongest, std::abs(gx), std::abs(gy)});
            }
            out[size_t(row) * w + column] = float(strongest / (4.0 * 255.0));
        }
    return out;
}

// The share of a tile's pixels that are an edge in one picture with no edge of
// the other near them: a line of text, a word or a hatch's lines present in one
// drawing and not in the other. An edge is a response over kEdge; a weaker one
// (over half of it) in the other picture still answers for it, so text drawn a
// shade fainter is not lost. Near is within kEdgeReach pixels either way, which
// absorbs anti-aliasing, a line a pixel or two off and another face's widths.
inline constexpr float kEdge = 0.20f;
inline constexpr int kEdgeReach = 2;

inline double unmatchedEdges(const std::vector<float>& e, const std::vector<float>& f, int width, int height,
                             const QRect& area)
{
    int unmatched = 0;
    for (int row = area.top(); row <= area.bottom(); ++row)
        for (int column = area.left(); column <= area.right(); ++column) {
            if (e[size_t(row) * width + column] <= kEdge)
                continue;
            bool answered = false;
            for (int y = std::max(0, row - kEdgeReach); !answered && y <= std::min(height - 1, row + kEdgeReach); ++y)
                for (int x = std::max(0, column - kEdgeReach); x <= std::min(width - 1, column + kEdgeReach); ++x)
                    if (f[size_t(y) * width + x] > kEdge / 2) {
                        answered = true;
                        break;
                    }
            unmatched += answered ? 0 : 1;
        }
    return unmatched;
}

struct Distance {
    double slide = 0;
    double tile = 0; // the tile that differs most
    QPoint at;       // its column and row
    // The share of the tile's pixels that are an edge in one picture alone, in
    // the tile where it is largest, and that tile's column and row.
    double structure = 0;
    QPoint structureAt;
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
    const std::vector<float> e = edgeStrengths(x);
    const std::vector<float> f = edgeStrengths(y);
    for (int row = 0; row < kDistanceRows; ++row)
        for (int column = 0; column < kDistanceColumns; ++column) {
            const QRect area(column * w, row * h, w, h);
            const double share = (unmatchedEdges(e, f, kDistanceWidth, kDistanceHeight, area)
                                  + unmatchedEdges(f, e, kDistanceWidth, kDistanceHeight, area))
                / (w * h);
            if (share > out.structure) {
                out.structure = share;
                out.structureAt = QPoint(column, row);
            }
        }
    return out;
}

inline std::ostream& operator<<(std::ostream& out, const Distance& d)
{
    return out << "slide " << d.slide << ", tile " << d.tile << " at column " << d.at.x() << " row " << d.at.y()
               << ", structure " << d.structure << " at column " << d.structureAt.x() << " row "
               << d.structureAt.y();
}

} // namespace pellavo::bench
