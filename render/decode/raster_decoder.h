// Raster pictures (JPEG, PNG, GIF, BMP, WebP) turned into pixels: the one decoder every
// reader of a picture goes through, the editor's and the show's caches, the image and
// PDF exports, the pictures inside SVG and metafiles, and the clipboard.
//
// The format comes from the leading bytes, never guessed from the content by Qt. Its
// budget is the same for every reader: a picture whose header declares more than the
// pixel limit is refused before anything is decoded, and every one within it decodes
// at four bytes a pixel. A picture is shrunk as it is decoded (a plain PNG file by
// PngDirect, the others by Qt's reader at the target size); its orientation tag is not
// applied, so every reader shows the very pixels the others show. Any thread.
#pragma once

#include "render/decode/pixel_limit.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <exception>
#include <limits>
#include <optional>
#include <string>

namespace pellavo::render {

// Bytes of a format that is not decoded (heif, other).
class PictureFormatUnsupported : public std::exception {
public:
    explicit PictureFormatUnsupported(const QString& formatName);
    // "imagem fora dos formatos lidos (heif)"
    [[nodiscard]] QString toString() const { return QString::fromStdString(m_what); }
    [[nodiscard]] const char* what() const noexcept override { return m_what.c_str(); }

private:
    std::string m_what;
};

// The image reader or the SVG renderer could not make an image of the bytes.
class PictureCodecError : public std::exception {
public:
    explicit PictureCodecError(const QString& reason);
    [[nodiscard]] const char* what() const noexcept override { return m_what.c_str(); }

private:
    std::string m_what;
};

class RasterDecoder {
public:
    // A side no picture within the pixel limit reaches: the picture at its own size.
    static constexpr int kNaturalSide = std::numeric_limits<int>::max();

    // Whether the bytes are of a format this decodes.
    [[nodiscard]] static bool handles(const QByteArray& bytes);

    // The size a picture of w × h is decoded at for `side`: unchanged when it fits,
    // else `side` on the longer side and the other in proportion (at least 1).
    [[nodiscard]] static QSize targetSize(int width, int height, int side);

    // The picture (the first frame of an animated one) at targetSize for `side`, and in
    // `natural` its own size. A picture that breaks off (cut short, or damaged part
    // way) gives the pixels decoded before the break, the rest transparent. Throws
    // ImageOverPixelLimit, PictureFormatUnsupported or PictureCodecError (nothing
    // decodes).
    [[nodiscard]] static QImage decode(const QByteArray& bytes, int side, QSize* natural = nullptr);

    // Whether decode gives the picture an image at its own size; never throws.
    [[nodiscard]] static bool decodes(const QByteArray& bytes);

    // The picture's own pixel size from its header; none for another format or a
    // header that tells none. Never throws.
    [[nodiscard]] static std::optional<QSize> naturalSize(const QByteArray& bytes);
    // The size decode gives for `side`, from the header alone.
    [[nodiscard]] static std::optional<QSize> sizeAt(const QByteArray& bytes, int side);
};

} // namespace pellavo::render
