/*
 * Tells a file's kind by testing its leading bytes against one signature after another, and turns
 * a kind into text through a table kept in enum order. Comparisons go through has, which checks
 * the length first, so short or empty input ends as unknown instead of being read past its end.
 * The loose test for markup comes last.
 */
#include "formats/package/byte_signatures.h"

#include "model/base/enum_names.h"

#include <array>

namespace pellavo::formats {

namespace {

constexpr std::array<const char*, 23> kNames{
    "zip", "cfb", "png", "jpeg", "gif", "bmp", "tiff", "webp", "svm", "emf", "wmf", "pdf",
    "svgOrXml", "fontTrueType", "fontOpenTypeCff", "fontWoff", "mp4", "wav", "avi", "mp3", "ogg",
    "matroska", "unknown",
};
// Works because unknown is the last enumerator. It checks the count, not the order: a new kind
// must take the same place in both lists, before unknown.
static_assert(kNames.size() == size_t(ByteKind::unknown) + 1);

// Whether `prefix` holds `signature` at `offset`.
bool has(QByteArrayView prefix, qsizetype offset, QByteArrayView signature)
{
    // The length test must come first, as sliced requires a range inside the view: "WEBP" at
    // offset 8 needs 12 bytes.
    return prefix.size() >= offset + signature.size()
        && prefix.sliced(offset, signature.size()) == signature;
}

bool has(QByteArrayView prefix, QByteArrayView signature)
{
    return has(prefix, 0, signature);
}

// Takes the size explicitly because some signatures contain zero bytes, where a view made from the
// bare literal would end.
QByteArrayView bytes(const char* data, qsizetype size)
{
    return QByteArrayView(data, size);
}

bool startsWithMarkup(QByteArrayView prefix)
{
    // Skips a UTF-8 byte order mark, then white space. Input with nothing after them is not
    // markup.
    qsizetype i = has(prefix, bytes("\xEF\xBB\xBF", 3)) ? 3 : 0;
    while (i < prefix.size()
           && (prefix[i] == '\t' || prefix[i] == '\n' || prefix[i] == '\r' || prefix[i] == ' '))
        ++i;
    return i < prefix.size() && prefix[i] == '<';
}

} // namespace

QString valueName(ByteKind v)
{
    return model::detail::enumName(kNames, v);
}

QString enumText(ByteKind v)
{
    return model::detail::enumText("ByteKind", kNames, v);
}

ByteKind sniffByteKind(QByteArrayView p)
{
    if (has(p, bytes("PK\x03\x04", 4)) || has(p, bytes("PK\x05\x06", 4)))
        return ByteKind::zip;
    if (has(p, bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)))
        return ByteKind::cfb;
    if (has(p, bytes("\x89PNG\r\n\x1A\n", 8)))
        return ByteKind::png;
    if (has(p, bytes("\xFF\xD8\xFF", 3)))
        return ByteKind::jpeg;
    if (has(p, "GIF87a") || has(p, "GIF89a"))
        return ByteKind::gif;
    if (has(p, "VCLMTF"))
        return ByteKind::svm;
    // The first four bytes are too common to decide alone, so the mark at offset 40 must match
    // too, which takes a prefix of at least 44 bytes.
    if (has(p, bytes("\x01\x00\x00\x00", 4)) && has(p, 40, " EMF"))
        return ByteKind::emf;
    if (has(p, bytes("\xD7\xCD\xC6\x9A", 4)) || has(p, bytes("\x01\x00\x09\x00", 4))
        || has(p, bytes("\x02\x00\x09\x00", 4)))
        return ByteKind::wmf;
    if (has(p, bytes("II\x2A\x00", 4)) || has(p, bytes("MM\x00\x2A", 4)))
        return ByteKind::tiff;
    if (has(p, "BM"))
        return ByteKind::bmp;
    if (has(p, "%PDF"))
        return ByteKind::pdf;
    // RIFF is a shared container: the form type follows the four size bytes, at offset 8. An
    // unlisted form falls through to the tests below.
    if (has(p, "RIFF")) {
        if (has(p, 8, "WEBP"))
            return ByteKind::webp;
        if (has(p, 8, "WAVE"))
            return ByteKind::wav;
        if (has(p, 8, "AVI "))
            return ByteKind::avi;
    }
    if (has(p, 4, "ftyp"))
        return ByteKind::mp4;
    if (has(p, "ID3") || has(p, bytes("\xFF\xFB", 2)) || has(p, bytes("\xFF\xF3", 2)))
        return ByteKind::mp3;
    if (has(p, "OggS"))
        return ByteKind::ogg;
    if (has(p, bytes("\x1A\x45\xDF\xA3", 4)))
        return ByteKind::matroska;
    if (has(p, bytes("\x00\x01\x00\x00", 4)) || has(p, "true"))
        return ByteKind::fontTrueType;
    if (has(p, "OTTO"))
        return ByteKind::fontOpenTypeCff;
    if (has(p, "wOFF") || has(p, "wOF2"))
        return ByteKind::fontWoff;
    if (startsWithMarkup(p))
        return ByteKind::svgOrXml;
    return ByteKind::unknown;
}

} // namespace pellavo::formats
