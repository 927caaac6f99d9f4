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
// allocated, as QImage's own constructor. Pixels of 1 MiB and more are kept, when
// let go, by the thread that lets them go (one buffer a thread, freed at its end)
// for that thread's next image of about their size.
[[nodiscard]] QImage newPixelImage(int width, int height, QImage::Format format);

} // namespace pellavo::render
