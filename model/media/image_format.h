// Picture formats, recognised from the leading bytes only.
//
// File names and declared content types are never trusted; the MIME type and the
// extension written into packages come from the recognised format. Every test
// reads only bytes that are there: a buffer too short for a test fails that test.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

namespace pellavo::model {

// Order fixed.
enum class ImageFormat : uint8_t { jpeg, png, webp, gif, heif, bmp, svg, emf, wmf, other };

[[nodiscard]] QString imageFormatName(ImageFormat format); // "jpeg"
[[nodiscard]] QString toString(ImageFormat format);        // "ImageFormat.jpeg"

struct ImageFormats {
    // "image/jpeg", ..., "application/octet-stream" for other.
    [[nodiscard]] static QString mimeType(ImageFormat format);
    // Without the point: "jpg", "png", ..., "bin" for other.
    [[nodiscard]] static QString extension(ImageFormat format);

    // The picture format of the data; other when nothing matches. Never fails.
    [[nodiscard]] static ImageFormat detect(QByteArrayView bytes);
    // emf or wmf (placeable or plain), else none.
    [[nodiscard]] static std::optional<ImageFormat> detectMetafile(QByteArrayView bytes);
    // SVG markup: after an optional BOM, white space, declarations and comments, an
    // <svg tag within the first 4096 bytes.
    [[nodiscard]] static bool isSvgText(QByteArrayView bytes);
    // The natural size of an EMF or placeable WMF in pixels at 96 dpi; none for
    // plain WMF, other data, or a size that is not positive.
    [[nodiscard]] static std::optional<std::pair<double, double>> metafileSize(QByteArrayView bytes);
    // metafileSize rounded to whole pixels, each at least 1.
    [[nodiscard]] static std::optional<std::pair<int64_t, int64_t>> metafilePixelSize(QByteArrayView bytes);
};

} // namespace pellavo::model
