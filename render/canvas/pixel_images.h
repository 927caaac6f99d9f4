// Images for drawing whose pixels may come from large memory pages.
//
// A slide drawn at 1920 pixels is 8 MB of pixels, and its group and shadow layers
// can be as large. Faulted in 4 KiB at a time, such a buffer costs some 2,000 page
// faults on its first use, which takes longer than drawing into it on machines
// where faults are dear. Buffers of 4 MiB and more are therefore aligned to 2 MiB
// and advised as candidates for transparent huge pages; where the system offers
// none, they are ordinary memory.
#pragma once

#include <QImage>

namespace pellavo::render {

// An uninitialised image of `width` × `height` in `format`, null when it cannot be
// allocated, as QImage's own constructor. Pixels of 1 MiB and more are kept when
// let go (64 MiB of them at most in the process) for the next image of about
// their size, on whichever thread it is made. `slack` bytes past the last
// row belong to the buffer too, for a caller that fills the image in place from
// data a little larger than its pixels (a decoder's raw rows).
[[nodiscard]] QImage newPixelImage(int width, int height, QImage::Format format, qsizetype slack = 0);

// The bytes of the buffers kept for the next images, and their most (for tests).
[[nodiscard]] size_t keptPixelBytes();
// Lets every kept buffer go.
void releaseKeptPixels();
inline constexpr size_t kKeptPixelBytes = size_t(64) << 20;

} // namespace pellavo::render
