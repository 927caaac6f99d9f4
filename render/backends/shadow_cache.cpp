/*
 * Finds blurred shadow images by group, linear part and sub-pixel phase, and makes missing phases
 * by shifting images already held. A drawing pass takes a key from keyOf and asks find; on null it
 * has to blur the shadow itself and can hand the result to store. Images enter m_entries at the
 * back and are evicted from the front, and m_bytes must equal the sum of their sizes after each
 * change. fillPhases does find's shifting in advance.
 */
#include "render/backends/shadow_cache.h"

#include <QTransform>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <vector>

namespace pellavo::render {

namespace {

// Rounding lets linear parts that differ only by floating-point noise share a key: 1.0000001 and 1
// both give 1000000. NaN and infinity become 0, as llround has no defined result for them.
int64_t millionths(double v)
{
    return std::isfinite(v) ? std::llround(v * 1e6) : 0;
}

// floor rather than truncation keeps the fraction non-negative left of zero: -0.3 gives 0.7, times
// 4 is 2.8, so phase 2. The clamp catches a tiny negative v, whose fraction rounds to 1.0 and
// would give phase 4.
int phaseOf(double v)
{
    const double fraction = v - std::floor(v);
    return std::clamp(int(fraction * ShadowCache::kPhases), 0, ShadowCache::kPhases - 1);
}

std::atomic<int64_t> allHits{0};
std::atomic<int64_t> allMisses{0};

size_t bytesOf(const QImage& image)
{
    return size_t(std::max<qsizetype>(image.sizeInBytes(), 0));
}

} // namespace

ShadowCache::Key ShadowCache::keyOf(const void* group, const QTransform& t)
{
    return Key{group,          millionths(t.m11()), millionths(t.m12()), millionths(t.m21()),
               millionths(t.m22()), phaseOf(t.dx()),   phaseOf(t.dy())};
}

QImage shiftedBySubpixel(const QImage& source, double fx, double fy)
{
    const QImage image = source.format() == QImage::Format_ARGB32_Premultiplied
        ? source
        : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    QImage out(w + 1, h + 1, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull() || image.isNull())
        return QImage();
    // Weights in 1/256: each output pixel takes from the source pixel at its place
    // and the ones left of it and above it.
    const uint32_t wx = uint32_t(std::clamp(std::lround(fx * 256), 0L, 256L));
    const uint32_t wy = uint32_t(std::clamp(std::lround(fy * 256), 0L, 256L));
    // The four weights sum to 65536. With fx 0.25 and fy 0, wx is 64, k00 49152 and k10 16384, so
    // a lone channel of 255 becomes 191 in its own place and 64 in the next.
    const uint64_t k00 = (256 - wx) * (256 - wy); // (x, y)
    const uint64_t k10 = wx * (256 - wy);         // (x - 1, y)
    const uint64_t k01 = (256 - wx) * wy;         // (x, y - 1)
    const uint64_t k11 = wx * wy;                 // (x - 1, y - 1)
    std::vector<uint32_t> zero(size_t(w), 0);
    for (int y = 0; y <= h; ++y) {
        const auto* here = y < h ? reinterpret_cast<const uint32_t*>(image.constScanLine(y)) : zero.data();
        const auto* above = y > 0 ? reinterpret_cast<const uint32_t*>(image.constScanLine(y - 1)) : zero.data();
        auto* row = reinterpret_cast<uint32_t*>(out.scanLine(y));
        // Two channels to a 64-bit word, 32 bits apart: a channel times a weight
        // stays under 2^24, so the four weighted sums never reach the next channel.
        const auto even = [](uint32_t p) { return uint64_t(p & 0xFF) | (uint64_t(p & 0xFF0000) << 16); };
        const auto odd = [](uint32_t p) { return uint64_t((p >> 8) & 0xFF) | (uint64_t((p >> 8) & 0xFF0000) << 16); };
        // Half of 65536 in both lanes, so the shift by 16 rounds to nearest instead of down.
        constexpr uint64_t kHalf = (uint64_t(32768) << 32) | 32768;
        uint32_t left = 0;      // here[x - 1]
        uint32_t leftAbove = 0; // above[x - 1]
        // Runs one step past the source, where only left and leftAbove still count, to fill the
        // extra column.
        for (int x = 0; x <= w; ++x) {
            const uint32_t p00 = x < w ? here[x] : 0;
            const uint32_t p01 = x < w ? above[x] : 0;
            const uint64_t e = (k00 * even(p00) + k10 * even(left) + k01 * even(p01) + k11 * even(leftAbove) + kHalf) >> 16;
            const uint64_t o = (k00 * odd(p00) + k10 * odd(left) + k01 * odd(p01) + k11 * odd(leftAbove) + kHalf) >> 16;
            // Weights sum to 2^16, so every channel stays within 255.
            row[x] = uint32_t(e & 0xFF) | uint32_t((e >> 16) & 0xFF0000) | (uint32_t(o & 0xFF) << 8)
                | (uint32_t((o >> 16) & 0xFF0000) << 8);
            left = p00;
            leftAbove = p01;
        }
    }
    return out;
}

// The pointer leads into m_entries, so it holds only until a later call evicts, erases or clears
// that entry. origin is written only on a hit.
const QImage* ShadowCache::find(const Key& key, const QTransform& toDevice, QPoint& origin)
{
    const QPointF now(toDevice.dx(), toDevice.dy());
    auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
        return e.key == key && (m_reuse == Reuse::nearby || e.translation == now);
    });
    if (found == m_entries.end() && m_reuse == Reuse::samePlacement) {
        ++m_misses;
        allMisses.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    if (found == m_entries.end()) {
        // The group in another quarter: moved by the fraction between the two.
        const auto sibling = std::find_if(m_entries.rbegin(), m_entries.rend(), [&](const Entry& e) {
            return e.key.group == key.group && e.key.a == key.a && e.key.b == key.b && e.key.c == key.c
                && e.key.d == key.d;
        });
        if (sibling == m_entries.rend()) {
            ++m_misses;
            allMisses.fetch_add(1, std::memory_order_relaxed);
            return nullptr;
        }
        // Splits the move into whole pixels for the origin and a fraction in [0, 1) for the shift:
        // a move of -0.3 becomes one pixel left and 0.7 right.
        const QPointF moved = now - sibling->translation;
        const double wholeX = std::floor(moved.x());
        const double wholeY = std::floor(moved.y());
        QImage image = shiftedBySubpixel(sibling->image, moved.x() - wholeX, moved.y() - wholeY);
        if (image.isNull()) {
            ++m_misses;
            allMisses.fetch_add(1, std::memory_order_relaxed);
            return nullptr;
        }
        ++m_shifts;
        Entry entry{key, sibling->group, std::move(image),
                    sibling->origin + QPoint(int(wholeX), int(wholeY)), now};
        if (!add(std::move(entry))) {
            ++m_misses;
            allMisses.fetch_add(1, std::memory_order_relaxed);
            return nullptr;
        }
        // The new entry is at the back, and push_back has invalidated the deque's iterators, so
        // found has to be taken anew.
        found = std::prev(m_entries.end());
    }
    ++m_hits;
    allHits.fetch_add(1, std::memory_order_relaxed);
    // Entry and request share a quarter here, so the difference is near a whole number: from 10.30
    // to 57.45 is 47.15, and the image moves 47 pixels. For an entry just shifted it is 0.
    const QPointF moved = QPointF(toDevice.dx(), toDevice.dy()) - found->translation;
    origin = found->origin + QPoint(int(std::lround(moved.x())), int(std::lround(moved.y())));
    return &found->image;
}

void ShadowCache::store(const Key& key, const DrawOpRef& group, const QTransform& toDevice, const QImage& image,
                        QPoint origin)
{
    const size_t size = bytesOf(image);
    if (image.isNull() || size > m_maxBytes)
        return;
    if (m_reuse == Reuse::samePlacement) {
        // What the group left under another transform shows no more where the view is.
        std::erase_if(m_entries, [&](const Entry& e) {
            if (e.key.group != key.group)
                return false;
            // The size comes off while the image is still there; erase_if asks once for each
            // entry.
            m_bytes -= bytesOf(e.image);
            return true;
        });
        add(Entry{key, group, image, origin, QPointF(toDevice.dx(), toDevice.dy())});
        return;
    }
    // Compares control blocks, not addresses, so a new op at a dead op's address isn't taken for
    // one seen before.
    const auto same = [&](const std::weak_ptr<const DrawOp>& seen) {
        return !seen.owner_before(group) && !group.owner_before(seen);
    };
    if (std::find_if(m_seen.begin(), m_seen.end(), same) == m_seen.end()) {
        if (m_seen.size() >= kSeenKept)
            m_seen.pop_front();
        m_seen.push_back(group);
        return;
    }
    add(Entry{key, group, image, origin, QPointF(toDevice.dx(), toDevice.dy())});
}

bool ShadowCache::add(Entry entry)
{
    const size_t size = bytesOf(entry.image);
    // Without this check an oversized image would empty the whole cache and still not fit.
    if (size > m_maxBytes)
        return false;
    while (!m_entries.empty() && m_bytes + size > m_maxBytes) {
        m_bytes -= bytesOf(m_entries.front().image);
        m_entries.pop_front();
    }
    m_entries.push_back(std::move(entry));
    m_bytes += size;
    return true;
}

int64_t ShadowCache::totalHits()
{
    return allHits.load(std::memory_order_relaxed);
}

int64_t ShadowCache::totalMisses()
{
    return allMisses.load(std::memory_order_relaxed);
}

int ShadowCache::fillPhases()
{
    int made = 0;
    if (m_reuse == Reuse::samePlacement)
        return made;
    // Only the entries there now are moved from; the ones made are appended.
    const size_t kept = m_entries.size();
    for (size_t i = 0; i < kept; ++i) {
        const Entry& first = m_entries[i];
        // Handles each group and linear part once, at its first entry in the deque.
        const bool oldest = std::none_of(m_entries.begin(), m_entries.begin() + std::ptrdiff_t(i), [&](const Entry& e) {
            return e.key.group == first.key.group && e.key.a == first.key.a && e.key.b == first.key.b
                && e.key.c == first.key.c && e.key.d == first.key.d;
        });
        if (!oldest)
            continue;
        for (int py = 0; py < kPhases; ++py) {
            for (int px = 0; px < kPhases; ++px) {
                Key key = first.key;
                key.phaseX = px;
                key.phaseY = py;
                if (std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.key == key; }))
                    continue;
                // The middle of the quarter, in the pixel of the first entry's translation.
                const QPointF from = m_entries[i].translation;
                // Phase 2 lands at .625, so a later translation in that quarter is at most an
                // eighth of a pixel away on each axis.
                const QPointF to(std::floor(from.x()) + (px + 0.5) / kPhases,
                                 std::floor(from.y()) + (py + 0.5) / kPhases);
                const QPointF moved = to - from;
                const double wholeX = std::floor(moved.x());
                const double wholeY = std::floor(moved.y());
                // Worked out before shifting, to save the work when the result doesn't fit: a 99
                // by 49 image needs 100 * 50 * 4 = 20000 bytes.
                const size_t size = size_t(m_entries[i].image.width() + 1) * size_t(m_entries[i].image.height() + 1) * 4;
                if (m_bytes + size > m_maxBytes)
                    return made;
                QImage image = shiftedBySubpixel(m_entries[i].image, moved.x() - wholeX, moved.y() - wholeY);
                if (image.isNull())
                    return made;
                Entry entry{key, m_entries[i].group, std::move(image),
                            m_entries[i].origin + QPoint(int(wholeX), int(wholeY)), to};
                m_bytes += bytesOf(entry.image);
                // Appended directly: the bound was checked above and nothing is evicted, so index
                // i still names the same entry.
                m_entries.push_back(std::move(entry));
                ++m_shifts;
                ++made;
            }
        }
    }
    return made;
}

// Hit, miss and shift counts stay. With m_seen emptied, a group needs two stores again before
// nearby keeps it.
void ShadowCache::clear()
{
    m_entries.clear();
    m_seen.clear();
    m_bytes = 0;
}

} // namespace pellavo::render
