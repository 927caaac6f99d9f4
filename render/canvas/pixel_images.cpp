#include "render/canvas/pixel_images.h"

#include <cstdlib>
#include <limits>

#include <sys/mman.h>

namespace pellavo::render {

namespace {

constexpr qsizetype kLargePage = qsizetype(2) << 20;
constexpr qsizetype kAdvisedFrom = qsizetype(4) << 20;

void freePixels(void* pixels)
{
    std::free(pixels);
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
    if (bytes < kAdvisedFrom)
        return QImage(width, height, format);
    const qsizetype rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    void* pixels = std::aligned_alloc(size_t(kLargePage), size_t(rounded));
    if (!pixels)
        return QImage(width, height, format);
    (void)madvise(pixels, size_t(rounded), MADV_HUGEPAGE); // advice only: ordinary pages where refused
    QImage image(static_cast<uchar*>(pixels), width, height, stride, format, freePixels, pixels);
    if (image.isNull())
        std::free(pixels);
    return image;
}

} // namespace pellavo::render
