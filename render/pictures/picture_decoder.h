// Picture bytes turned into a decoded image no longer on its long side than asked.
//
// The format comes from the leading bytes. Raster formats are decoded by the raster
// decoder (render/decode/raster_decoder.h), the one every reader uses, under its pixel
// limit; SVG is sanitised and drawn by librsvg to fill the side (at most 4096 pixels);
// WMF and EMF become SVG first.
//
// The synchronous calls run on any thread. The asynchronous ones never decode on the
// calling thread: the work runs on the picture workers and the answer comes back as a
// queued call on the context object's thread, and never once that object is gone.
// Metafile text is matched to fonts on the context's thread, because the font
// registry belongs to the interface thread.
#pragma once

#include "render/decode/raster_decoder.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>

class QObject;

namespace pellavo::render {

// The outcome of an asynchronous decode: an image, or the error it raised, and the
// picture's own pixel size (sourceSize; empty when it cannot be told).
struct PictureResult {
    QImage image;
    std::exception_ptr error;
    QSize source{};
};

class PictureDecoder {
public:
    static constexpr int kMaxVectorSide = 4096;
    static constexpr int kCappedSide = 4096;

    // Answers the face for (family, bold, italic) in metafile text.
    using FontMapping = std::function<QString(const QString& family, bool bold, bool italic)>;

    // Sanitises and draws an SVG picture at min(side, 4096) on its longer side,
    // enlarging a smaller one. Throws SvgRefused or PictureCodecError.
    [[nodiscard]] static QImage rasterizeSvg(const QByteArray& bytes, int side);
    // The SVG text of a WMF or EMF picture with its fonts mapped. Throws MetafileRefused.
    [[nodiscard]] static QByteArray metafileToSvgBytes(const QByteArray& bytes, const FontMapping& fonts);
    // The pixel size of the picture itself, from its header: a raster picture's own
    // pixels, a vector picture's size at 96 per inch; none when it cannot be told.
    // Never throws.
    [[nodiscard]] static std::optional<QSize> sourceSize(const QByteArray& bytes);
    // Any accepted picture, synchronously (metafile fonts through `fonts`).
    [[nodiscard]] static QImage decode(const QByteArray& bytes, int side, const FontMapping& fonts);

    // The mapping of the shared font registry: the engine family of the matched face,
    // followed by the matched family's own name for renderers that do not see the
    // engine's faces. Interface thread only.
    [[nodiscard]] static FontMapping registryFonts();

    // The short type name of an error, as debug messages print it ("SvgRefused").
    [[nodiscard]] static QString errorTypeName(const std::exception_ptr& error);
};

// Decodes on the picture workers and answers on `context`'s thread, with the
// picture's own size even when the decode fails. `side` >= 1.
void decodePicture(QByteArray bytes, int side, QObject* context, std::function<void(PictureResult)> done);

// decodePicture at min(maxSide, 4096), answering no image on any failure after
// printing why ("imagens: não decodificou (...)").
void decodePictureCapped(QByteArray bytes, int maxSide, QObject* context,
                         std::function<void(std::optional<QImage>)> done);

} // namespace pellavo::render
