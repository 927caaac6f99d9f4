// A blurred rectangle, as a blurred layer holding one filled rectangle would show it,
// without blurring an image the size of the rectangle.
//
// The blur of an axis-aligned rectangle is flat more than three sigmas inside its
// edges, so a small rectangle with the same fractional edges, blurred once, holds
// every distinct row and column: its corners and edges are copied and its flat
// middle repeated, pixel for pixel in device space. The small blurred image is kept
// for the next paint with the same sigma, colour and fractional position.
#pragma once

#include <QImage>
#include <QRectF>

#include <cstdint>

class QPainter;

namespace pellavo::render {

class RectShadow {
public:
    // Draws rect (in the painter's user space) filled with argb and blurred by sigma
    // user units, the edges fading into transparency. False, having drawn nothing,
    // when the painter's transform is not a scale and a move, or the rectangle is too
    // small (or the blur too wide) for a flat middle; the caller then blurs a layer.
    // middle false leaves that flat middle, more than three sigmas inside the edges,
    // to a caller that paints over it anyway.
    bool paint(QPainter& painter, const QRectF& rect, double sigma, uint32_t argb, bool middle = true);

    // Small images blurred so far; a paint that reuses the last one makes none.
    [[nodiscard]] int templatesMade() const { return m_made; }

private:
    struct Key {
        double sigma = 0; // device pixels
        uint32_t argb = 0;
        double left = 0, top = 0, right = 0, bottom = 0; // fractional parts of the device edges
        bool operator==(const Key&) const = default;
    };
    Key m_key{};
    QImage m_template;
    int m_made = 0;
};

} // namespace pellavo::render
