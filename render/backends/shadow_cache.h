// Blurred shadows kept between frames of a show, so that an object that only moves
// does not blur its shadow again at every frame.
//
// An entry is keyed by the shadowed group op (held, so its address is not reused),
// the linear part of the device transform and the quarter pixel the device
// translation falls in; it is drawn at the new position moved by whole pixels, so a
// reused shadow lies at most a quarter pixel from where a fresh one would. A quarter
// the group has no entry in yet is made from the group's entry in another quarter,
// moved by the fraction of a pixel between the two (bilinear), not blurred again. A
// Gaussian edge of sigma s and alpha A moved along one axis then differs from a
// fresh one by at most A / (4 s sqrt(2 pi)) for the quarter pixel and
// A / (33 s^2) for the interpolation, plus one for rounding; moved along both axes,
// by sqrt 2 times that (see the shadow cache tests). Only
// shadows blurred by at least kMinSigma device pixels are kept: a shadow that soft
// does not change visibly over a quarter pixel, and sharper ones blur quickly.
// A group's shadow is kept only from the second frame that draws the same group op
// on: ops built afresh for every frame would only push out shadows that can be
// reused. Bounded by bytes; the oldest entries go first.
//
// A view that stays where it is (the editor repainting the text typed into a shadowed
// box) keeps its shadows by samePlacement instead: an entry is drawn only under the
// very device transform it was blurred under, so it gives the pixels of a fresh blur
// whatever the sigma, and it is kept from its first draw.
#pragma once

#include "render/drawlist/draw_op.h"

#include <QImage>
#include <QPoint>
#include <QPointF>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

class QTransform;

namespace pellavo::render {

class ShadowCache {
public:
    static constexpr double kMinSigma = 2;        // device pixels
    static constexpr int kPhases = 4;              // sub-pixel buckets per axis
    static constexpr size_t kDefaultBytes = 64u << 20;

    struct Key {
        const void* group = nullptr;
        int64_t a = 0, b = 0, c = 0, d = 0; // the linear part in millionths
        int phaseX = 0, phaseY = 0;
        bool operator==(const Key&) const = default;
    };

    enum class Reuse : uint8_t { nearby, samePlacement };

    explicit ShadowCache(size_t maxBytes = kDefaultBytes, Reuse reuse = Reuse::nearby)
        : m_maxBytes(maxBytes), m_reuse(reuse)
    {
    }

    // The softest shadow, in device pixels, that is kept.
    [[nodiscard]] double minSigma() const { return m_reuse == Reuse::nearby ? kMinSigma : 0; }

    // The key of group's shadow drawn under toDevice.
    [[nodiscard]] static Key keyOf(const void* group, const QTransform& toDevice);
    // The kept shadow for key and where its top-left corner goes under toDevice, or
    // null. A group kept in another quarter pixel only gets an entry for key first
    // (see above).
    [[nodiscard]] const QImage* find(const Key& key, const QTransform& toDevice, QPoint& origin);
    // Keeps image, drawn at origin under toDevice, for group, when an earlier frame
    // drew group already (see above).
    void store(const Key& key, const DrawOpRef& group, const QTransform& toDevice, const QImage& image,
               QPoint origin);
    // Gives every kept group an entry in each quarter pixel it has none in yet, moved
    // from the group's oldest entry (nothing with samePlacement) to the middle of that quarter, while the entries
    // fit in maxBytes without pushing any out: done ahead of frames that move the
    // groups, so no frame has to move a shadow. Returns the entries made.
    int fillPhases();
    void clear();

    [[nodiscard]] size_t bytes() const { return m_bytes; }
    [[nodiscard]] int64_t hits() const { return m_hits; }
    [[nodiscard]] int64_t misses() const { return m_misses; }
    // Entries made by moving another quarter's (counted among the hits too).
    [[nodiscard]] int64_t shifts() const { return m_shifts; }
    // Finds that hit and missed in every cache of this process so far.
    [[nodiscard]] static int64_t totalHits();
    [[nodiscard]] static int64_t totalMisses();

private:
    struct Entry {
        Key key;
        DrawOpRef group;
        QImage image;
        QPoint origin;
        QPointF translation; // of toDevice when drawn
    };
    // False when the image alone exceeds the bound.
    bool add(Entry entry);

    std::deque<Entry> m_entries; // oldest first
    std::deque<std::weak_ptr<const DrawOp>> m_seen; // groups drawn once, oldest first
    static constexpr size_t kSeenKept = 4096;
    size_t m_maxBytes;
    Reuse m_reuse;
    size_t m_bytes = 0;
    int64_t m_hits = 0;
    int64_t m_misses = 0;
    int64_t m_shifts = 0;
};

// image moved right and down by fx and fy pixels (each in [0, 1)), bilinearly, into
// an image one pixel wider and taller; premultiplied ARGB32.
[[nodiscard]] QImage shiftedBySubpixel(const QImage& image, double fx, double fy);

} // namespace pellavo::render
