// The decoded text of an XML part and the encoding it came in.
//
// Decoding is strict (malformed UTF-8, broken surrogates, unknown 8-bit
// encodings are refused), so that an untouched stretch of text re-encodes to
// exactly the bytes it was read from: a changed part differs from its source
// bytes only where it was edited. All offsets of the XML tree count UTF-16 code
// units of XmlSourceText::text (or of the same text kept narrow, see XSource).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "formats/xml/xml_tree.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace pellavo::formats {

enum class XmlEncoding : uint8_t { utf8, utf16le, utf16be, ascii, latin1 };

[[nodiscard]] QString valueName(XmlEncoding v); // "utf16le"
[[nodiscard]] QString enumText(XmlEncoding v);  // "XmlEncoding.utf16le"

struct XmlSourceText {
    QString text; // without the byte-order mark; empty when narrow
    XmlEncoding encoding = XmlEncoding::utf8;
    bool hasBom = false; // always for UTF-16; possible for UTF-8
    int64_t openings = -1; // "<" in text, when decoding counted them (UTF-8)
    // The text one byte per character instead (see XSource), as a large part
    // whose characters mostly lie below U+0100 is decoded, with the wider ones.
    QByteArray latin1 = {};
    std::shared_ptr<const XWideUnits> wider = {};
    QString latin1Memory = {}; // what latin1 may point into
    bool narrow = false;

    // The text as the tree keeps it (shared, not copied).
    [[nodiscard]] XSource units() const
    {
        return narrow ? XSource(latin1, wider, latin1Memory) : XSource(text);
    }
    bool operator==(const XmlSourceText& other) const
    {
        return units() == other.units() && encoding == other.encoding && hasBom == other.hasBom
            && openings == other.openings;
    }

    // Byte-order mark first, else the encoding the XML declaration names, else
    // UTF-8. Throws PackageRejected(xmlEncoding, entryName) for UTF-16 without a
    // mark, odd-length or broken UTF-16, malformed UTF-8, and bytes above 127
    // under a declared encoding that is neither UTF nor of the Latin-1 family.
    [[nodiscard]] static XmlSourceText decode(const QByteArray& bytes, const QString& entryName);

    // Whether decode() reads bytes starting with head (their first 200 or
    // all, when fewer) as UTF-8.
    [[nodiscard]] static bool decodesAsUtf8(const QByteArray& head);

    // The encoding named in an XML declaration within the first 200 bytes,
    // trimmed and lower-cased; nullopt when there is none.
    [[nodiscard]] static std::optional<QString> declaredEncoding(const QByteArray& bytes);

    // UTF-16 code units (the mark already skipped) in the given byte order;
    // throws PackageRejected(xmlEncoding) for an odd count or a broken pair.
    [[nodiscard]] static QString decodeUtf16(const char* data, int64_t size, bool littleEndian,
                                             const QString& entryName);

    // The XML declaration `markup` with the encoding it names made true of
    // the bytes this text is written in ("UTF-8" or "UTF-16"), when it names
    // another: a declaration of UTF-16 over bytes read as UTF-8, or of UTF-8
    // behind a UTF-16 byte-order mark. Nothing when it is true, or names none.
    [[nodiscard]] std::optional<QString> trueDeclaration(const QString& markup) const;

    // Bytes of text in this encoding: the same mark as the source for UTF-8,
    // always a mark for UTF-16, and character references for what a
    // single-byte encoding cannot hold. Never fails.
    [[nodiscard]] QByteArray encode(const QString& text) const;

    // One byte per code point up to maxCodePoint (0x7F or 0xFF), "&#N;" above.
    [[nodiscard]] static QByteArray encodeSingleByte(const QString& text, char32_t maxCodePoint);
};

// decode() of UTF-8 bytes handed in as they are inflated, so that a large
// part is never held as bytes and text at once. The same text, mark, count of
// "<" and refusals; a fault shows at finish(), so that whatever else is
// wrong with the bytes (a broken stream, a wrong CRC-32) is found first.
// Bytes announced at narrowFrom or more are decoded narrow (one byte per
// character, those at or above U+0100 kept aside), and widened to UTF-16 once
// what is kept aside takes more than kAsideShare / kWideShare of the text.
class Utf8TextDecoder {
public:
    // Where the tree's reader also starts leaving elements unbuilt: a part
    // that large is worth the values it then copies out of its text.
    static constexpr int64_t kNarrowFrom = int64_t(8) << 20;
    // A unit kept narrow costs a byte, in UTF-16 two; one kept aside two and
    // a share of its run. Up to as many bytes aside as the text has units, the
    // narrow form costs no more than UTF-16.
    static constexpr int64_t kAsideShare = 1;
    static constexpr int64_t kWideShare = 1;

    // For bytes that decodesAsUtf8(), at most `size` of them.
    Utf8TextDecoder(int64_t size, QString entryName, int64_t narrowFrom = kNarrowFrom);
    void feed(QByteArrayView piece);
    // Throws PackageRejected(xmlEncoding, entryName) for malformed UTF-8, a
    // sequence cut off at the end included, or more bytes than announced.
    [[nodiscard]] XmlSourceText finish();

private:
    void decode(const unsigned char* p, size_t n);
    void widen();

    QString m_entryName;
    size_t m_capacity;
    bool m_narrow;
    QString m_text;
    std::shared_ptr<XWideUnits> m_wider;
    size_t m_units = 0;
    int64_t m_fed = 0;
    int64_t m_openings = 0;
    unsigned char m_carry[4] = {}; // the start of a sequence the last piece cut
    size_t m_carried = 0;
    bool m_started = false; // the first three bytes, which may be a mark, were seen
    bool m_hasBom = false;
    bool m_failed = false;
};

} // namespace pellavo::formats
