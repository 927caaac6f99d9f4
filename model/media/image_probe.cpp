/*
 * Reads a picture's pixel size and resolution by walking its headers, without decoding pixels.
 * probe picks a reader by signature, and the readers fetch their fields through bounds-checked
 * helpers. SVG and metafile sizes arrive as fractional pixels and go through probeAt96. Every
 * successful path ends in ImageProbe::make, which alone enforces the size limits and fills in a
 * default resolution, so the EMU methods can divide without checking.
 */
#include "model/media/image_probe.h"

#include "model/media/image_format.h"
#include "model/svg/svg_size.h"

#include <QByteArray>

#include <cmath>
#include <cstdlib>

namespace pellavo::model {

namespace {

// Readers at byte offsets; each answers none past the end of the data.
std::optional<uint32_t> probeU16be(QByteArrayView b, qsizetype at)
{
    if (at < 0 || at + 2 > b.size())
        return std::nullopt;
    // The casts to uint8_t matter because char may be signed: a byte of 0xFF would otherwise widen
    // to -1 and set all the higher bits.
    return uint32_t(uint8_t(b[at])) << 8 | uint8_t(b[at + 1]);
}

std::optional<uint32_t> probeU32be(QByteArrayView b, qsizetype at)
{
    if (at < 0 || at + 4 > b.size())
        return std::nullopt;
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8
           | uint8_t(b[at + 3]);
}

std::optional<uint32_t> probeU16le(QByteArrayView b, qsizetype at)
{
    if (at < 0 || at + 2 > b.size())
        return std::nullopt;
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8;
}

std::optional<uint32_t> probeU32le(QByteArrayView b, qsizetype at)
{
    if (at < 0 || at + 4 > b.size())
        return std::nullopt;
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16
           | uint32_t(uint8_t(b[at + 3])) << 24;
}

// A size in CSS pixels at 96 dpi, rounded halves away from zero.
std::optional<ImageProbe> probeAt96(double width, double height)
{
    // The bound keeps the conversion to int64_t defined; make then applies its much lower limits.
    // A side below 0.5 rounds to 0, which make refuses.
    if (!std::isfinite(width) || !std::isfinite(height) || std::abs(width) > 1e12 || std::abs(height) > 1e12)
        return std::nullopt;
    return ImageProbe::make(int64_t(std::round(width)), int64_t(std::round(height)));
}

std::optional<ImageProbe> probeBmp(QByteArrayView bytes)
{
    const auto header = probeU32le(bytes, 14);
    if (!header)
        return std::nullopt;
    switch (*header) {
    case 12: {
        const auto w = probeU16le(bytes, 18);
        const auto h = probeU16le(bytes, 20);
        if (!w || !h)
            return std::nullopt;
        return ImageProbe::make(*w, *h);
    }
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124: {
        const auto w = probeU32le(bytes, 18);
        const auto h = probeU32le(bytes, 22);
        if (!w || !h)
            return std::nullopt;
        // The height is negative when rows are stored top down, so its sign is dropped, after
        // widening because the lowest 32-bit value has no positive counterpart. A negative width
        // is refused by make.
        return ImageProbe::make(int64_t(int32_t(*w)), std::abs(int64_t(int32_t(*h))));
    }
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<ImageProbe> ImageProbe::make(int64_t width, int64_t height, std::optional<double> dpiX,
                                           std::optional<double> dpiY)
{
    // The side limits are tested first: with both sides at most 2^20 the product is at most 2^40
    // and cannot overflow.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
        return std::nullopt;
    const auto usable = [](std::optional<double> dpi) {
        return dpi && std::isfinite(*dpi) && *dpi > 0 ? *dpi : kDefaultDpi;
    };
    return ImageProbe(width, height, usable(dpiX), usable(dpiY));
}

std::optional<ImageProbe> ImageProbe::probe(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    const auto at = [&](qsizetype i) { return uint8_t(bytes[i]); };
    if (n >= 24 && at(0) == 0x89 && at(1) == 'P')
        return probePng(bytes);
    if (ImageFormats::detect(bytes) == ImageFormat::svg) {
        const auto size = SvgSize::of(bytes.toByteArray());
        if (!size)
            return std::nullopt;
        return probeAt96(size->first, size->second);
    }
    if (ImageFormats::detectMetafile(bytes)) {
        const auto size = ImageFormats::metafileSize(bytes);
        if (!size)
            return std::nullopt;
        return probeAt96(size->first, size->second);
    }
    if (n >= 4 && at(0) == 0xFF && at(1) == 0xD8)
        return probeJpeg(bytes);
    // Ten bytes cover both size fields, so neither reader can answer none here and the
    // dereferences are valid.
    if (n >= 10 && at(0) == 'G' && at(1) == 'I')
        return make(*probeU16le(bytes, 6), *probeU16le(bytes, 8));
    if (n >= 26 && at(0) == 'B' && at(1) == 'M')
        return probeBmp(bytes);
    return std::nullopt;
}

std::optional<ImageProbe> ImageProbe::probePng(QByteArrayView bytes)
{
    const auto width = probeU32be(bytes, 16);
    const auto height = probeU32be(bytes, 20);
    if (!width || !height)
        return std::nullopt;
    std::optional<double> dpiX;
    std::optional<double> dpiY;
    const qsizetype n = bytes.size();
    qsizetype p = 8;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, hence the 12. The
    // cap of 64 chunks bounds the work when no image data turns up.
    for (int chunks = 0; chunks < 64 && p + 12 <= n; ++chunks) {
        const uint32_t length = *probeU32be(bytes, p);
        const QByteArrayView type = bytes.sliced(p + 4, 4);
        if (type == "IDAT" || type == "IEND")
            break;
        if (type == "pHYs" && length >= 9 && p + 17 <= n && uint8_t(bytes[p + 16]) == 1) {
            // Unit 1 means dots per metre: 3780 * 0.0254 gives 96.012 dpi. With any other unit
            // both values stay empty and make uses 96.
            dpiX = *probeU32be(bytes, p + 8) * 0.0254;
            dpiY = *probeU32be(bytes, p + 12) * 0.0254;
        }
        p += qsizetype(length) + 12;
    }
    return make(*width, *height, dpiX, dpiY);
}

std::optional<ImageProbe> ImageProbe::probeJpeg(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    qsizetype p = 2;
    std::optional<double> dpiX;
    std::optional<double> dpiY;
    for (int step = 0; step < 4096 && p + 4 <= n; ++step) {
        if (uint8_t(bytes[p]) != 0xFF)
            return std::nullopt;
        const uint8_t m = uint8_t(bytes[p + 1]);
        if (m == 0xFF) {
            p += 1;
            continue;
        }
        // These markers have no length field; reading one would throw the walk off the segment
        // boundaries.
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD8)) {
            p += 2;
            continue;
        }
        const uint32_t s = *probeU16be(bytes, p + 2);
        if (m == 0xE0 && s >= 14 && p + 16 <= n && bytes[p + 4] == 'J' && bytes[p + 5] == 'F') {
            const uint8_t unit = uint8_t(bytes[p + 11]);
            const double x = *probeU16be(bytes, p + 12);
            const double y = *probeU16be(bytes, p + 14);
            // Unit 1 is dots per inch and 2 is dots per centimetre, so 118 becomes 299.72 dpi.
            // Unit 0 gives only an aspect ratio, and the default resolution stays in force.
            if (unit == 1) {
                dpiX = x;
                dpiY = y;
            } else if (unit == 2) {
                dpiX = x * 2.54;
                dpiY = y * 2.54;
            }
        } else if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC && p + 9 <= n) {
            // The frame header stores the height at p + 5 before the width at p + 7. The markers
            // C4, C8 and CC fall inside the range but are no frame headers.
            return make(*probeU16be(bytes, p + 7), *probeU16be(bytes, p + 5), dpiX, dpiY);
        }
        // Compressed data follows DA, so there are no more segments to step through. The length
        // counts its own two bytes, so a value below 2 is invalid.
        if (m == 0xDA || s < 2)
            return std::nullopt;
        p += qsizetype(s) + 2;
    }
    return std::nullopt;
}

int64_t ImageProbe::widthEmu() const
{
    // 1920 pixels at 96 dpi give 1920 * 914400 / 96 = 18288000 EMU.
    return int64_t(std::round(double(m_width) * 914400.0 / m_dpiX));
}

int64_t ImageProbe::heightEmu() const
{
    return int64_t(std::round(double(m_height) * 914400.0 / m_dpiY));
}

} // namespace pellavo::model
