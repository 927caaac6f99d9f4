#include "render/backends/shadow_cache.h"

#include <QTransform>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace pellavo::render {

namespace {

int64_t millionths(double v)
{
    return std::isfinite(v) ? std::llround(v * 1e6) : 0;
}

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

const QImage* ShadowCache::find(const Key& key, const QTransform& toDevice, QPoint& origin)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.key == key; });
    if (found == m_entries.end()) {
        ++m_misses;
        allMisses.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    ++m_hits;
    allHits.fetch_add(1, std::memory_order_relaxed);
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
    const auto same = [&](const std::weak_ptr<const DrawOp>& seen) {
        return !seen.owner_before(group) && !group.owner_before(seen);
    };
    if (std::find_if(m_seen.begin(), m_seen.end(), same) == m_seen.end()) {
        if (m_seen.size() >= kSeenKept)
            m_seen.pop_front();
        m_seen.push_back(group);
        return;
    }
    while (!m_entries.empty() && m_bytes + size > m_maxBytes) {
        m_bytes -= bytesOf(m_entries.front().image);
        m_entries.pop_front();
    }
    m_entries.push_back(Entry{key, group, image, origin, QPointF(toDevice.dx(), toDevice.dy())});
    m_bytes += size;
}

int64_t ShadowCache::totalHits()
{
    return allHits.load(std::memory_order_relaxed);
}

int64_t ShadowCache::totalMisses()
{
    return allMisses.load(std::memory_order_relaxed);
}

void ShadowCache::clear()
{
    m_entries.clear();
    m_seen.clear();
    m_bytes = 0;
}

} // namespace pellavo::render
