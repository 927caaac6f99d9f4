/*
 * Prepares the images a slide collection paints and keeps them for the next paint. tile holds one
 * entry per slide and rebuilds it when the thumbnail or a painting parameter changes, while blank
 * holds a single image for all slides. Both cut the corners in device pixels and set the pixel
 * ratio afterwards. Entries pile up until keepOnly trims them, so the owner has to call it as
 * slides leave the view.
 */
#include "desktop/features/slide_panel/slide_tile_cache.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pellavo::desktop {

namespace {

// Samples per pixel side when measuring how much of a corner pixel is inside.
constexpr int kSamples = 8;

// The share of each pixel of a top-left corner square `side` pixels wide that lies
// inside a quarter circle of `radius` centred at (radius, radius).
std::vector<double> cornerCoverage(int side, double radius)
{
    std::vector<double> coverage(size_t(side) * size_t(side), 1.0);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            int inside = 0;
            for (int j = 0; j < kSamples; ++j) {
                for (int i = 0; i < kSamples; ++i) {
                    // Samples sit at the centres of an 8 × 8 grid within the pixel: for x = 2 they
                    // run from 2.0625 to 2.9375.
                    const double sx = x + (i + 0.5) / kSamples;
                    const double sy = y + (j + 0.5) / kSamples;
                    const double dx = radius - sx;
                    const double dy = radius - sy;
                    // Beyond the centre on either axis the edge is straight, so such samples count
                    // as inside. With a radius of 2.5 this concerns the outer half of the third
                    // pixel.
                    if (sx >= radius || sy >= radius || dx * dx + dy * dy <= radius * radius)
                        ++inside;
                }
            }
            coverage[size_t(y) * size_t(side) + size_t(x)] = double(inside) / (kSamples * kSamples);
        }
    }
    return coverage;
}

// The pixel is premultiplied, so colour and alpha must shrink together; a colour channel above its
// alpha would be invalid. A share of 0.5 turns 255 into 128.
void scalePixel(QRgb& pixel, double share)
{
    if (share >= 1)
        return;
    const auto scaled = [share](int channel) { return int(std::lround(channel * share)); };
    pixel = qRgba(scaled(qRed(pixel)), scaled(qGreen(pixel)), scaled(qBlue(pixel)), scaled(qAlpha(pixel)));
}

} // namespace

void cutRoundedCorners(QImage& image, double radius)
{
    if (image.isNull() || radius <= 0)
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // At most half the image, so the four corners never overlap and no pixel is scaled twice. A
    // radius of 8 on an image 10 wide and 40 high gives a side of 5, and the radius passed on
    // drops to 5 as well.
    const int side = std::min({int(std::ceil(radius)), image.width() / 2, image.height() / 2});
    if (side <= 0)
        return;
    const std::vector<double> coverage = cornerCoverage(side, std::min(radius, double(side)));
    const int w = image.width();
    const int h = image.height();
    for (int y = 0; y < side; ++y) {
        // Only the top-left corner is measured; the other three mirror it.
        auto* top = reinterpret_cast<QRgb*>(image.scanLine(y));
        auto* bottom = reinterpret_cast<QRgb*>(image.scanLine(h - 1 - y));
        for (int x = 0; x < side; ++x) {
            const double share = coverage[size_t(y) * size_t(side) + size_t(x)];
            scalePixel(top[x], share);
            scalePixel(top[w - 1 - x], share);
            scalePixel(bottom[x], share);
            scalePixel(bottom[w - 1 - x], share);
        }
    }
}

QImage SlideTileCache::tile(const QString& slideId, const QImage& thumbnail, QSize size, double radius,
                            double pixelRatio)
{
    if (thumbnail.isNull() || size.isEmpty())
        return {};
    // A new slide gets an empty entry here, whose null image fails the test below.
    Tile& t = m_tiles[slideId];
    if (t.source == thumbnail.cacheKey() && t.size == size && t.radius == radius && t.pixelRatio == pixelRatio
        && !t.image.isNull())
        return t.image;
    QImage image = thumbnail.size() == size ? thumbnail.copy()
                                            : thumbnail.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    cutRoundedCorners(image, radius);
    image.setDevicePixelRatio(pixelRatio);
    // The key kept is the thumbnail's, not the prepared image's, since the next call compares it
    // with a thumbnail.
    t = Tile{thumbnail.cacheKey(), size, radius, pixelRatio, std::move(image)};
    ++m_prepared;
    return t.image;
}

// There is one slot: a different size, radius, colour or ratio replaces the image, so alternating
// between two sizes rebuilds it each time.
QImage SlideTileCache::blank(QSize size, double radius, const QColor& color, double pixelRatio)
{
    if (size.isEmpty())
        return {};
    if (m_blank.size == size && m_blank.radius == radius && m_blank.pixelRatio == pixelRatio && m_blankColor == color
        && !m_blank.image.isNull())
        return m_blank.image;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    cutRoundedCorners(image, radius);
    image.setDevicePixelRatio(pixelRatio);
    m_blank = Tile{0, size, radius, pixelRatio, std::move(image)};
    m_blankColor = color;
    return m_blank.image;
}

void SlideTileCache::keepOnly(const QSet<QString>& slideIds)
{
    for (auto it = m_tiles.begin(); it != m_tiles.end();) {
        if (slideIds.contains(it->first))
            ++it;
        else
            it = m_tiles.erase(it);
    }
}

} // namespace pellavo::desktop
