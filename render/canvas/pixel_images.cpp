#include "render/canvas/pixel_images.h"

#include <cstdlib>
#include <utility>
#include <limits>

#include <sys/mman.h>

namespace pellavo::render {

namespace {

constexpr qsizetype kLargePage = qsizetype(2) << 20;
constexpr qsizetype kAdvisedFrom = qsizetype(4) << 20;
// Pixels of an image this large or larger are kept by the thread that lets them
// go, one buffer a thread, for its next image of about that size: a thread that
// paints picture after picture (an export) would otherwise have the system fault
// in and zero fresh pages for each, which costs more than painting them.
constexpr qsizetype kSparedFrom = qsizetype(1) << 20;
constexpr size_t kSparedUpTo = size_t(64) << 20;

struct PixelBlock {
    void* pixels;
    size_t bytes;
};

// The thread's spare buffer; plain values, so that they are still readable while
// the thread's objects are destroyed at its end.
thread_local void* t_sparePixels = nullptr;
thread_local size_t t_spareBytes = 0;
thread_local bool t_spareClosed = false;

struct SpareRelease {
    ~SpareRelease()
    {
        std::free(t_sparePixels);
        t_sparePixels = nullptr;
        t_spareClosed = true;
    }
};
thread_local SpareRelease t_spareRelease;

// The spare buffer and its size when it holds `bytes` and not twice as many.
PixelBlock takeSpare(size_t bytes)
{
    if (!t_sparePixels || t_spareBytes < bytes || t_spareBytes / 2 > bytes)
        return {nullptr, 0};
    return {std::exchange(t_sparePixels, nullptr), std::exchange(t_spareBytes, 0)};
}

void freePixels(void* info)
{
    auto* block = static_cast<PixelBlock*>(info);
    if (!t_spareClosed && block->bytes <= kSparedUpTo) {
        (void)&t_spareRelease; // frees the spare when the thread ends
        std::free(t_sparePixels);
        t_sparePixels = block->pixels;
        t_spareBytes = block->bytes;
    } else {
        std::free(block->pixels);
    }
    delete block;
}

} // namespace

QImage newPixelImage(int width, int height, QImage::Format format)
{
    if (width <= 0 || height <= 0 || format == QImage::Format_Invalid)
        return QImage(width, height, format);
    // Rows are padded to 32 bits, as QImage's own.
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    const qsizetype stride = ((qsizetype(width) * depth + 31) >> 5) << 2;
    if (stride > std::numeric_limits<int>::max() || stride > std::numeric_limits<qsizetype>::max() / height)
        return QImage(width, height, format);
    const qsizetype bytes = stride * height;
    if (bytes < kSparedFrom)
        return QImage(width, height, format);
    const bool advised = bytes >= kAdvisedFrom;
    const qsizetype rounded = advised ? (bytes + kLargePage - 1) / kLargePage * kLargePage : bytes;
    auto [pixels, held] = takeSpare(size_t(rounded));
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

} // namespace pellavo::render
