#include "formats/xml/xml_source.h"

#include "formats/package/package_problem.h"
#include "model/base/enum_names.h"

#include <QStringDecoder>

#include <array>
#include <charconv>
#include <cstring>

namespace pellavo::formats {

namespace {

constexpr std::array<const char*, 5> kEncodingNames{"utf8", "utf16le", "utf16be", "ascii", "latin1"};

[[noreturn]] void refuse(const QString& entryName)
{
    throw PackageRejected(PackageProblem::xmlEncoding, entryName);
}

bool regexSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Whether bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing
// above U+10FFFF, no truncated sequence.
bool validUtf8(const unsigned char* p, size_t n)
{
    size_t i = 0;
    while (i < n) {
        // Skip ASCII 32 bytes, then eight bytes at a time.
        while (i + 32 <= n) {
            uint64_t w[4];
            std::memcpy(w, p + i, sizeof w);
            if ((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ull)
                break;
            i += 32;
        }
        while (i + 8 <= n) {
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            if (word & 0x8080808080808080ull)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        unsigned char lo = 0x80, hi = 0xBF; // bounds of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0; // overlong
            else if (c == 0xED)
                hi = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90; // overlong
            else if (c == 0xF4)
                hi = 0x8F; // above U+10FFFF
        } else {
            return false;
        }
        if (i + len > n)
            return false;
        if (p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (size_t k = 2; k < len; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return false;
        i += len;
    }
    return true;
}

bool isUtfName(const QString& name)
{
    static const std::array<const char*, 6> names{"utf-8", "utf8", "utf-16", "utf16", "utf-16le", "utf-16be"};
    for (const char* n : names)
        if (name == QLatin1StringView(n))
            return true;
    return false;
}

bool isLatin1Name(const QString& name)
{
    static const std::array<const char*, 9> names{"iso-8859-1", "iso8859-1", "latin1",  "latin-1", "l1",
                                                  "iso_8859-1", "windows-1252", "cp1252", "x-cp1252"};
    for (const char* n : names)
        if (name == QLatin1StringView(n))
            return true;
    return false;
}

void appendReference(QByteArray& out, char32_t cp)
{
    char digits[16];
    const auto r = std::to_chars(digits, digits + sizeof digits, uint32_t(cp));
    out += "&#";
    out.append(digits, r.ptr - digits);
    out += ';';
}

} // namespace

QString valueName(XmlEncoding v)
{
    return model::detail::enumName(kEncodingNames, v);
}

QString enumText(XmlEncoding v)
{
    return model::detail::enumText("XmlEncoding", kEncodingNames, v);
}

std::optional<QString> XmlSourceText::declaredEncoding(const QByteArray& bytes)
{
    // Matches ^\s*<\?xml[^>]*?\sencoding\s*=\s*["']([^"']+)["'] over the first
    // 200 bytes, with every byte above 127 standing as "?".
    std::string s(bytes.constData(), size_t(std::min<qsizetype>(bytes.size(), 200)));
    for (char& c : s)
        if (static_cast<unsigned char>(c) >= 128)
            c = '?';
    const size_t n = s.size();
    size_t i = 0;
    while (i < n && regexSpace(s[i]))
        ++i;
    if (s.compare(i, 5, "<?xml") != 0)
        return std::nullopt;
    for (size_t p = i + 5; p < n && s[p] != '>'; ++p) {
        if (!regexSpace(s[p]) || s.compare(p + 1, 8, "encoding") != 0)
            continue;
        size_t k = p + 9;
        while (k < n && regexSpace(s[k]))
            ++k;
        if (k >= n || s[k] != '=')
            continue;
        ++k;
        while (k < n && regexSpace(s[k]))
            ++k;
        if (k >= n || (s[k] != '"' && s[k] != '\''))
            continue;
        const size_t valueStart = ++k;
        while (k < n && s[k] != '"' && s[k] != '\'')
            ++k;
        if (k >= n || k == valueStart)
            continue;
        return QString::fromLatin1(s.data() + valueStart, qsizetype(k - valueStart)).trimmed().toLower();
    }
    return std::nullopt;
}

QString XmlSourceText::decodeUtf16(const char* data, int64_t size, bool littleEndian, const QString& entryName)
{
    if (size % 2 != 0)
        refuse(entryName);
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const qsizetype units = qsizetype(size / 2);
    QString out(units, Qt::Uninitialized);
    auto* dst = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < units; ++i) {
        const unsigned a = p[2 * i], b = p[2 * i + 1];
        dst[i] = char16_t(littleEndian ? (a | (b << 8)) : ((a << 8) | b));
    }
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t c = dst[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= units || dst[i + 1] < 0xDC00 || dst[i + 1] > 0xDFFF)
                refuse(entryName);
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            refuse(entryName);
        }
    }
    return out;
}

XmlSourceText XmlSourceText::decode(const QByteArray& bytes, const QString& entryName)
{
    const qsizetype n = bytes.size();
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE)
        return {decodeUtf16(bytes.constData() + 2, n - 2, true, entryName), XmlEncoding::utf16le, true};
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF)
        return {decodeUtf16(bytes.constData() + 2, n - 2, false, entryName), XmlEncoding::utf16be, true};
    if (n >= 2 && ((b[0] == '<' && b[1] == 0) || (b[0] == 0 && b[1] == '<')))
        refuse(entryName);

    const bool utf8Mark = n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF;
    if (!utf8Mark) {
        const auto declared = declaredEncoding(bytes);
        if (declared && !isUtfName(*declared)) {
            if (isLatin1Name(*declared))
                return {QString::fromLatin1(bytes), XmlEncoding::latin1, false};
            for (qsizetype i = 0; i < n; ++i)
                if (b[i] >= 128)
                    refuse(entryName);
            return {QString::fromLatin1(bytes), XmlEncoding::ascii, false};
        }
    }
    const qsizetype skip = utf8Mark ? 3 : 0;
    if (!validUtf8(b + skip, size_t(n - skip)))
        refuse(entryName);
    // QString::fromUtf8 would drop a second mark at the start, and with it a
    // character of the text: every character must survive.
    QStringDecoder toUtf16(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString text = toUtf16(QByteArrayView(bytes.constData() + skip, n - skip));
    return {std::move(text), XmlEncoding::utf8, utf8Mark};
}

QByteArray XmlSourceText::encodeSingleByte(const QString& text, char32_t maxCodePoint)
{
    QByteArray out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t cp = p[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            ++i;
        }
        if (cp <= maxCodePoint)
            out += char(cp);
        else
            appendReference(out, cp);
    }
    return out;
}

QByteArray XmlSourceText::encode(const QString& value) const
{
    switch (encoding) {
    case XmlEncoding::utf8: {
        QByteArray out = value.toUtf8();
        if (hasBom)
            out.prepend("\xEF\xBB\xBF", 3);
        return out;
    }
    case XmlEncoding::utf16le:
    case XmlEncoding::utf16be: {
        const bool le = encoding == XmlEncoding::utf16le;
        QByteArray out(2 + 2 * value.size(), Qt::Uninitialized);
        auto* d = reinterpret_cast<unsigned char*>(out.data());
        d[0] = le ? 0xFF : 0xFE;
        d[1] = le ? 0xFE : 0xFF;
        const auto* p = reinterpret_cast<const char16_t*>(value.utf16());
        for (qsizetype i = 0; i < value.size(); ++i) {
            const unsigned c = p[i];
            d[2 + 2 * i] = (le ? c : c >> 8) & 0xFF;
            d[3 + 2 * i] = (le ? c >> 8 : c) & 0xFF;
        }
        return out;
    }
    case XmlEncoding::ascii:
        return encodeSingleByte(value, 0x7F);
    case XmlEncoding::latin1:
        return encodeSingleByte(value, 0xFF);
    }
    return {};
}

} // namespace pellavo::formats
