// The pictures a slide collection paints, prepared once: each thumbnail scaled to
// the device pixels of its frame with the frame's rounded corners already cut, and
// the grey tile of a slide without one, so that a paint only copies pixels.
// Scaling or clipping while painting hands every row of pixels to Qt's drawing
// threads, and a scroll on a busy machine then waits for them each frame.
#pragma once

#include <QColor>
#include <QImage>
#include <QSet>
#include <QSize>
#include <QString>

#include <cstdint>
#include <unordered_map>

namespace pellavo::desktop {

// Cuts rounded corners of `radius` device pixels into a premultiplied image,
// anti-aliased: a corner pixel keeps the share of it inside the rounded rectangle.
void cutRoundedCorners(QImage& image, double radius);

class SlideTileCache {
public:
    // `thumbnail` as painted into a frame of `size` device pixels, marked with the
    // screen's pixel ratio; the same prepared image while the thumbnail and the
    // size stay.
    [[nodiscard]] QImage tile(const QString& slideId, const QImage& thumbnail, QSize size, double radius,
                              double pixelRatio = 1);
    // A tile of one colour, for slides without a thumbnail yet.
    [[nodiscard]] QImage blank(QSize size, double radius, const QColor& color, double pixelRatio = 1);
    // Forgets the tiles of every slide not named (those out of view).
    void keepOnly(const QSet<QString>& slideIds);
    [[nodiscard]] qsizetype size() const { return qsizetype(m_tiles.size()); }
    // Tiles prepared since the cache was made.
    [[nodiscard]] int64_t prepared() const { return m_prepared; }

private:
    struct Tile {
        qint64 source = 0;
        QSize size;
        double radius = 0;
        double pixelRatio = 1;
        QImage image;
    };
    std::unordered_map<QString, Tile> m_tiles;
    Tile m_blank;
    QColor m_blankColor;
    int64_t m_prepared = 0;
};

} // namespace pellavo::desktop
