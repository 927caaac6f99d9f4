/*
 * Recognises a picture format from its leading bytes and turns the result into a name, MIME type
 * or file extension. detect tries short binary signatures first, then detectMetafile and
 * isSvgText, and HEIF brands last; the first match decides. metafileSize runs detectMetafile again
 * before it reads an extent, and metafilePixelSize rounds what that returns.
 */
#include "model/media/image_format.h"

#include "model/media/sniff_bytes.h"

#include <cmath>

namespace pellavo::model {

using sniff::Bytes;

QString imageFormatName(ImageFormat format)
{
    // Indexed by the enumerator's value without a range check, so the entries must stay in the
    // order of ImageFormat; a new format needs an entry here and in the two tables below.
    static const char* const names[] = {"jpeg", "png", "webp", "gif", "heif", "bmp", "svg", "emf", "wmf", "other"};
    return QString::fromLatin1(names[int(format)]);
}

QString toString(ImageFormat format)
{
    return QStringLiteral("ImageFormat.") + imageFormatName(format);
}

QString ImageFormats::mimeType(ImageFormat format)
{
    static const char* const types[] = {"image/jpeg", "image/png",   "image/webp",    "image/gif",
                                        "image/heic", "image/bmp",   "image/svg+xml", "image/x-emf",
                                        "image/x-wmf", "application/octet-stream"};
    return QString::fromLatin1(types[int(format)]);
}

QString ImageFormats::extension(ImageFormat format)
{
    static const char* const extensions[] = {"jpg", "png", "webp", "gif", "heic", "bmp", "svg", "emf", "wmf", "bin"};
    return QString::fromLatin1(extensions[int(format)]);
}

std::optional<ImageFormat> ImageFormats::detectMetafile(QByteArrayView bytes)
{
    const Bytes b(bytes);
    // The length test covers the 88-byte header, so metafileSize can read the rectangle at bytes
    // 24 to 39 without testing again.
    if (b.size() >= 88 && b.le32(0) == 1 && b.at(40, " EMF"))
        return ImageFormat::emf;
    if (b.size() >= 22 && b.le32(0) == 0x9AC6CDD7u)
        return ImageFormat::wmf;
    if (b.size() >= 18) {
        const uint32_t type = b.le16(0);
        const uint32_t version = b.le16(4);
        // A plain WMF has no magic number, so three fields must agree: the type, a header size of
        // 9 words and one of two versions.
        if ((type == 1 || type == 2) && b.le16(2) == 9 && (version == 0x0300 || version == 0x0100))
            return ImageFormat::wmf;
    }
    return std::nullopt;
}

bool ImageFormats::isSvgText(QByteArrayView bytes)
{
    const Bytes b(bytes.first(std::min<qsizetype>(bytes.size(), 4096)));
    const int64_t n = b.size();
    int64_t i = 0;
    if (n > 2 && b.u8(0) == 0xEF && b.u8(1) == 0xBB && b.u8(2) == 0xBF)
        i = 3;
    for (;;) {
        while (i < n && (b.u8(i) == '\t' || b.u8(i) == '\n' || b.u8(i) == '\r' || b.u8(i) == ' '))
            ++i;
        if (i >= n || b.u8(i) != '<' || i + 1 >= n)
            return false;
        const uint8_t next = b.u8(i + 1);
        if (next != '?' && next != '!')
            break;
        // A declaration or comment is skipped to the next '>'; if none comes within the window,
        // the data is not taken for SVG.
        int64_t close = i + 2;
        while (close < n && b.u8(close) != '>')
            ++close;
        if (close >= n)
            return false;
        i = close + 1;
    }
    if (!b.at(i, "<svg"))
        return false;
    // The name must end here: a following '>' or space passes, svgfoo does not, and data that
    // stops right after the name still counts.
    if (i + 4 == n)
        return true;
    const uint8_t after = b.u8(i + 4);
    return after == '\t' || after == '\n' || after == '\r' || after == ' ' || after == '/' || after == '>';
}

ImageFormat ImageFormats::detect(QByteArrayView bytes)
{
    const Bytes b(bytes);
    if (b.size() >= 3 && b.u8(0) == 0xFF && b.u8(1) == 0xD8 && b.u8(2) == 0xFF)
        return ImageFormat::jpeg;
    if (b.at(0, "\x89PNG\r\n\x1A\n"))
        return ImageFormat::png;
    if (b.at(0, "RIFF") && b.at(8, "WEBP"))
        return ImageFormat::webp;
    if (b.at(0, "GIF8"))
        return ImageFormat::gif;
    // Two letters are weak evidence, so the info header size at byte 14 must also be a known one;
    // other data starting with BM goes on to the later tests.
    if (b.at(0, "BM") && b.size() >= 18) {
        switch (b.le32(14)) {
        case 12: case 40: case 52: case 56: case 64: case 108: case 124:
            return ImageFormat::bmp;
        default:
            break;
        }
    }
    if (auto metafile = detectMetafile(bytes))
        return *metafile;
    if (isSvgText(bytes))
        return ImageFormat::svg;
    if (b.at(4, "ftyp") && b.size() >= 12) {
        for (const char* brand : {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1", "heif"})
            if (b.at(8, brand, 4))
                return ImageFormat::heif;
    }
    return ImageFormat::other;
}

std::optional<std::pair<double, double>> ImageFormats::metafileSize(QByteArrayView bytes)
{
    const Bytes b(bytes);
    const auto kind = detectMetafile(bytes);
    if (!kind)
        return std::nullopt;
    double width = 0;
    double height = 0;
    if (b.size() >= 88 && b.le32(0) == 1 && b.at(40, " EMF")) {
        // 0.01 mm; 64-bit products, so extreme rectangles cannot wrap.
        const int64_t left = b.sle32(24);
        const int64_t top = b.sle32(28);
        const int64_t right = b.sle32(32);
        const int64_t bottom = b.sle32(36);
        // A frame 2540 units wide is 25.4 mm, so 2540 * 96 / 2540 gives 96 pixels. Swapped edges
        // give a negative size, which is refused below.
        width = double(right * 96 - left * 96) / 2540.0;
        height = double(bottom * 96 - top * 96) / 2540.0;
    } else if (b.le32(0) == 0x9AC6CDD7u) {
        const int64_t left = b.sle16(6);
        const int64_t top = b.sle16(8);
        const int64_t right = b.sle16(10);
        const int64_t bottom = b.sle16(12);
        const int64_t units = b.le16(14);
        if (units == 0)
            return std::nullopt;
        // The box is in units per inch: 2880 units at 1440 per inch give 2880 * 96 / 1440 = 192
        // pixels. Unlike in the EMF branch, swapped edges are accepted.
        width = double(std::abs(right - left) * 96) / double(units);
        height = double(std::abs(bottom - top) * 96) / double(units);
    } else {
        return std::nullopt;
    }
    if (!(width > 0) || !(height > 0))
        return std::nullopt;
    return std::pair{width, height};
}

std::optional<std::pair<int64_t, int64_t>> ImageFormats::metafilePixelSize(QByteArrayView bytes)
{
    const auto size = metafileSize(bytes);
    if (!size)
        return std::nullopt;
    // A width of 0.3 pixels rounds to 0 and is raised to 1.
    return std::pair{std::max<int64_t>(1, int64_t(std::round(size->first))),
                     std::max<int64_t>(1, int64_t(std::round(size->second)))};
}

} // namespace pellavo::model
