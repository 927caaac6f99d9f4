// PNG pictures of the plain kinds decoded without Qt's reader, to the very image it
// gives: 8 bits a sample, not interlaced, grey, RGB (with or without a transparent
// colour), grey with alpha, RGBA and palettes, with the dots per metre of their pHYs
// and the texts of their tEXt chunks. The whole image data is inflated at once by
// libdeflate into the image's own buffer and each row unfiltered by its filter's
// own loop, where the reader streams it through zlib and libpng several times slower.
//
// Anything the reader could answer otherwise gives none, and the caller asks the
// reader: other depths, interlacing, colour spaces (gAMA, sRGB, iCCP), offsets,
// compressed texts, every chunk this does not know as harmless, a damaged or short
// file (its chunks' CRCs are checked), a palette index past the palette, more than
// the pixel limit, and a downscale of a grey or palette picture over
// kMaxScaledRawBytes (those are read whole, by the reader too, then shrunk; this
// would hold their data beside them). Colour pictures shrunk are read as the
// reader reads them, a row at a time through zlib, holding no more than the
// reader does.
#pragma once

#include "render/decode/pixel_limit.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <optional>

namespace pellavo::render {

class PngDirect {
public:
    static constexpr int64_t kMaxScaledRawBytes = int64_t(64) << 20;

    // The image Qt's PNG reader reads from the bytes, with setScaledSize(target) when
    // target is valid and differs from the picture's size; none where the reader must
    // decode. A target larger than the picture on either side gives none.
    [[nodiscard]] static std::optional<QImage> decode(const QByteArray& bytes, QSize target = {});

    // The width and height its header declares; none when the bytes are not a PNG
    // file with a header.
    [[nodiscard]] static std::optional<QSize> declaredSize(const QByteArray& bytes);

    // The size Qt's PNG reader tells of the bytes, read from their header without
    // the reader: none where the reader might tell another or none (a field out of
    // range, a chunk before the image data damaged, cut short, large or not one of
    // the common ones, a palette picture without its palette).
    [[nodiscard]] static std::optional<QSize> readerSize(const QByteArray& bytes);
};

} // namespace pellavo::render
