// File kinds told from leading bytes rather than names.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace pellavo::formats {

enum class ByteKind {
    zip,
    cfb, // Compound File Binary (old binary documents, encrypted packages)
    png,
    jpeg,
    gif,
    bmp,
    tiff,
    webp,
    svm,
    emf,
    wmf,
    pdf,
    svgOrXml,
    fontTrueType,
    fontOpenTypeCff,
    fontWoff,
    mp4,
    wav,
    avi,
    mp3,
    ogg,
    matroska,
    unknown,
};

[[nodiscard]] QString valueName(ByteKind v);
[[nodiscard]] QString enumText(ByteKind v); // "ByteKind.zip"

// The kind of a byte prefix (package opening passes the first 64 bytes). A
// signature matches only when the prefix is long enough to hold all of it; the
// first matching signature wins.
[[nodiscard]] ByteKind sniffByteKind(QByteArrayView prefix);

} // namespace pellavo::formats
