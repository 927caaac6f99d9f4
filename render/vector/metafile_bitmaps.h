// Raster pictures inside metafiles (device-independent bitmaps, or JPEG and PNG
// data in their place), decoded by the raster decoder and written back as embedded PNG.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace pellavo::render::metafile {

struct DecodedBitmap {
    QByteArray pngBase64;
    int64_t pixels = 0; // decoded, counted against the conversion's budget
};

// The source rectangle is in bitmap pixels, y from the first stored row. Nothing
// for a bitmap that cannot be read, is too large or does not fit the budget.
[[nodiscard]] std::optional<DecodedBitmap> decodeBitmap(QByteArrayView header, QByteArrayView bits, int64_t pixelBudget,
                                                        int srcHeight, int srcWidth, int srcX, int srcY);

} // namespace pellavo::render::metafile
