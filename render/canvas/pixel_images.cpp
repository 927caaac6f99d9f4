#include "render/canvas/pixel_images.h"

#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <sys/mman.h>

namespace pellavo::render {

namespace {

constexpr qsizetype kLargePage = qsizetype(2) << 20;
constexpr qsizetype kAdvisedFrom = qsizetype(4) << 20;
// Pixels of an image this large or larger are kept when let go, up to a total for
// the whole process, for the next image of about that size whichever thread asks:
// an export paints and decodes picture after picture on several threads, and lets
// a picture go on another thread than the one that decoded it; the system would
// otherwise fault in and zero fresh pages for each, which costs more than the work.
constexpr qsizetype kSparedFrom = qsizetype(1) << 20;
constexpr size_t kSparedTotal = kKeptPixelBytes;

struct PixelBlock {
    void* pixels;
    size_t bytes;
};

// The buffers let go, the one let go last first, under kSparedTotal.
class Spares {
public:
    // The smallest buffer that holds `bytes` and not twice as many, taken.
    PixelBlock take(size_t bytes)
    {
        const std::lock_guard lock(m_mutex);
        auto best = m_blocks.end();
        for (auto it = m_blocks.begin(); it != m_blocks.end(); ++it)
            if (it->bytes >= bytes && it->bytes / 2 <= bytes && (best == m_blocks.end() || it->bytes < best->bytes))
                best = it;
        if (best == m_blocks.end())
            return {nullptr, 0};
        const PixelBlock out = *best;
        m_blocks.erase(best);
        m_total -= out.bytes;
        return out;
    }
    // Keeps the block, letting go of those kept longest while over the total.
    void keep(PixelBlock block)
    {
        std::vector<void*> dropped;
        {
            const std::lock_guard lock(m_mutex);
            m_blocks.insert(m_blocks.begin(), block);
            m_total += block.bytes;
            while (m_total > kSparedTotal) {
                dropped.push_back(m_blocks.back().pixels);
                m_total -= m_blocks.back().bytes;
                m_blocks.pop_back();
            }
        }
        for (void* pixels : dropped)
            std::free(pixels);
    }

    void clear()
    {
        std::vector<PixelBlock> dropped;
        {
            const std::lock_guard lock(m_mutex);
            dropped.swap(m_blocks);
            m_total = 0;
        }
        for (const PixelBlock& block : dropped)
            std::free(block.pixels);
    }
    [[nodiscard]] size_t total()
    {
        const std::lock_guard lock(m_mutex);
        return m_total;
    }

private:
    std::mutex m_mutex;
    std::vector<PixelBlock> m_blocks;
    size_t m_total = 0;
};

// Never destroyed: images may be let go while the process's statics are.
Spares& spares()
{
    static auto* kept = new Spares;
    return *kept;
}

void freePixels(void* info)
{
    const std::unique_ptr<PixelBlock> block(static_cast<PixelBlock*>(info));
    if (block->bytes >= size_t(kSparedFrom) && block->bytes <= kSparedTotal)
        spares().keep(*block);
    else
        std::free(block->pixels);
}

} // namespace

QImage newPixelImage(int width, int height, QImage::Format format, qsizetype slack)
{
    if (width <= 0 || height <= 0 || format == QImage::Format_Invalid || slack < 0)
        return QImage(width, height, format);
    // Rows are padded to 32 bits, as QImage's own.
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    const qsizetype stride = ((qsizetype(width) * depth + 31) >> 5) << 2;
    if (stride > std::numeric_limits<int>::max() || stride > std::numeric_limits<qsizetype>::max() / height
        || stride * height > std::numeric_limits<qsizetype>::max() / 2 - slack)
        return QImage(width, height, format);
    const qsizetype bytes = stride * height + slack;
    if (bytes < kSparedFrom && slack == 0)
        return QImage(width, height, format);
    const bool advised = bytes >= kAdvisedFrom;
    const qsizetype rounded = advised ? (bytes + kLargePage - 1) / kLargePage * kLargePage : bytes;
    auto [pixels, held] = spares().take(size_t(rounded));
    if (!pixels) {
        held = size_t(rounded);
        pixels = advised ? std::aligned_alloc(size_t(kLargePage), size_t(rounded)) : std::malloc(size_t(rounded));
        if (!pixels)
            return QImage(width, height, format);
        if (advised)
            (void)madvise(pixels, size_t(rounded), MADV_HUGEPAGE); // advice only: ordinary pages where refused
    }
    auto* block = new PixelBlock{pixels, held};
    QImage image(static_cast<uchar*>(pixels), width, height, stride, format, freePixels, block);
    if (image.isNull()) {
        std::free(pixels);
        delete block;
    }
    return image;
}

size_t keptPixelBytes()
{
    return spares().total();
}

void releaseKeptPixels()
{
    spares().clear();
}

} // namespace pellavo::render
