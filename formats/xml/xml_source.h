// The decoded text of an XML part and the encoding it came in.
//
// Decoding is strict (malformed UTF-8, broken surrogates, unknown 8-bit
// encodings are refused), so that an untouched stretch of text re-encodes to
// exactly the bytes it was read from: a changed part differs from its source
// bytes only where it was edited. All offsets of the XML tree count UTF-16 code
// units of XmlSourceText::text.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace pellavo::formats {

enum class XmlEncoding : uint8_t { utf8, utf16le, utf16be, ascii, latin1 };

[[nodiscard]] QString valueName(XmlEncoding v); // "utf16le"
[[nodiscard]] QString enumText(XmlEncoding v);  // "XmlEncoding.utf16le"

struct XmlSourceText {
    QString text; // without the byte-order mark
    XmlEncoding encoding = XmlEncoding::utf8;
    bool hasBom = false; // always for UTF-16; possible for UTF-8
    int64_t openings = -1; // "<" in text, when decoding counted them (UTF-8)

    bool operator==(const XmlSourceText&) const = default;

    // Byte-order mark first, else the encoding the XML declaration names, else
    // UTF-8. Throws PackageRejected(xmlEncoding, entryName) for UTF-16 without a
    // mark, odd-length or broken UTF-16, malformed UTF-8, and bytes above 127
    // under a declared encoding that is neither UTF nor of the Latin-1 family.
    [[nodiscard]] static XmlSourceText decode(const QByteArray& bytes, const QString& entryName);

    // The encoding named in an XML declaration within the first 200 bytes,
    // trimmed and lower-cased; nullopt when there is none.
    [[nodiscard]] static std::optional<QString> declaredEncoding(const QByteArray& bytes);

    // UTF-16 code units (the mark already skipped) in the given byte order;
    // throws PackageRejected(xmlEncoding) for an odd count or a broken pair.
    [[nodiscard]] static QString decodeUtf16(const char* data, int64_t size, bool littleEndian,
                                             const QString& entryName);

    // Bytes of text in this encoding: the same mark as the source for UTF-8,
    // always a mark for UTF-16, and character references for what a
    // single-byte encoding cannot hold. Never fails.
    [[nodiscard]] QByteArray encode(const QString& text) const;

    // One byte per code point up to maxCodePoint (0x7F or 0xFF), "&#N;" above.
    [[nodiscard]] static QByteArray encodeSingleByte(const QString& text, char32_t maxCodePoint);
};

} // namespace pellavo::formats
