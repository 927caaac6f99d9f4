/*
 * Checks that the size and resolution of a picture are read from its leading bytes, for PNG, JPEG,
 * GIF, BMP, SVG, placeable WMF and EMF. The helpers write just enough of each format, big-endian
 * for PNG and JPEG and little-endian for the other binary ones. ImageProbe::probe gives no value
 * when it cannot tell a usable size, and 96 dots per inch stand in where no usable resolution is
 * given. Further tests cut pictures at each length and make probes directly from numbers.
 */
#include "model/media/image_probe.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <optional>

namespace image_probe_test {

using pellavo::model::ImageProbe;

namespace {

void be32(QByteArray& b, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        b.append(char((v >> shift) & 0xFF));
}

void be16(QByteArray& b, uint32_t v)
{
    b.append(char((v >> 8) & 0xFF));
    b.append(char(v & 0xFF));
}

void le16(QByteArray& b, uint32_t v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

void le32(QByteArray& b, uint32_t v)
{
    le16(b, v & 0xFFFF);
    le16(b, v >> 16);
}

// type must have four characters, since exactly that many are copied. The length written first
// counts the data alone, without the type or the CRC.
void pngChunk(QByteArray& b, const char* type, const QByteArray& data)
{
    be32(b, uint32_t(data.size()));
    b.append(type, 4);
    b.append(data);
    be32(b, 0); // CRC, not checked
}

// Unit 1 means dots per metre: 3780 * 0.0254 = 96.012 dots per inch. With unit 0 the two numbers
// only give the shape of a pixel, so the resolution stays at 96.
QByteArray physData(uint32_t perUnitX, uint32_t perUnitY, int unit)
{
    QByteArray d;
    be32(d, perUnitX);
    be32(d, perUnitY);
    d.append(char(unit));
    return d;
}

// A PNG header with its IHDR, then the chunks given.
QByteArray png(uint32_t width, uint32_t height, const std::vector<std::pair<const char*, QByteArray>>& chunks = {})
{
    QByteArray b("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr;
    be32(ihdr, width);
    be32(ihdr, height);
    // The length is passed because the bytes contain zeros, where a plain C string would end.
    ihdr.append(QByteArray("\x08\x06\x00\x00\x00", 5));
    pngChunk(b, "IHDR", ihdr);
    for (const auto& [type, data] : chunks)
        pngChunk(b, type, data);
    pngChunk(b, "IEND", {});
    return b;
}

// A JPEG made of the given segments after SOI: each (marker, payload).
QByteArray jpeg(const std::vector<std::pair<uint8_t, QByteArray>>& segments)
{
    QByteArray b("\xFF\xD8", 2);
    for (const auto& [marker, payload] : segments) {
        b.append(char(0xFF));
        b.append(char(marker));
        // A JPEG segment's length includes its own two bytes but not the marker.
        be16(b, uint32_t(payload.size() + 2));
        b.append(payload);
    }
    return b;
}

// Unit 1 counts dots per inch and unit 2 dots per centimetre: 118 * 2.54 = 299.72. Unit 0 gives
// only a ratio.
QByteArray jfif(int unit, uint32_t x, uint32_t y)
{
    QByteArray d("JFIF\0\x01\x02", 7);
    d.append(char(unit));
    be16(d, x);
    be16(d, y);
    d.append(QByteArray("\0\0", 2));
    return d;
}

// The height comes before the width in a JPEG frame header, the reverse of the parameters.
QByteArray frame(uint32_t width, uint32_t height)
{
    QByteArray d(1, char(8));
    be16(d, height);
    be16(d, width);
    d.append(QByteArray("\x03\x01\x22\x00", 4));
    return d;
}

QByteArray bmp(uint32_t headerSize, int32_t width, int32_t height, bool core = false)
{
    QByteArray b("BM");
    le32(b, 0);
    le32(b, 0);
    le32(b, 54);
    le32(b, headerSize);
    // A core header stores its sides in 16 bits, the later headers in 32. A negative height, which
    // marks rows stored from the top down, keeps its bits through the cast and reads back as -300.
    if (core) {
        le16(b, uint32_t(width));
        le16(b, uint32_t(height));
    } else {
        le32(b, uint32_t(width));
        le32(b, uint32_t(height));
    }
    // The zeros fill the rest of the header, so the BMP cases carry no resolution.
    b.append(QByteArray(32, '\0'));
    return b;
}

QByteArray gif(uint32_t width, uint32_t height)
{
    QByteArray b("GIF89a");
    le16(b, width);
    le16(b, height);
    b.append(QByteArray(8, '\0'));
    return b;
}

struct Expected {
    int64_t width;
    int64_t height;
    double dpiX;
    double dpiY;
};

// Bounds divided by units per inch give inches: 1440 / 1440 * 96 = 96 pixels wide and 720 / 1440 *
// 96 = 48 high. Bounds in reverse order give the same size, while units of 0 give none.
QByteArray placeableWmf(int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t unitsPerInch)
{
    QByteArray b(22, '\0');
    const auto put16 = [&](int at, uint16_t v) { b[at] = char(v & 0xFF), b[at + 1] = char(v >> 8); };
    put16(0, 0xCDD7), put16(2, 0x9AC6);
    put16(6, uint16_t(left)), put16(8, uint16_t(top)), put16(10, uint16_t(right)), put16(12, uint16_t(bottom));
    put16(14, unitsPerInch);
    return b;
}

// The frame is in hundredths of a millimetre: 5080 are 50.8 mm or 2 inches, which is 192 pixels at
// 96 an inch.
QByteArray emf(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    QByteArray b(88, '\0');
    const auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    put32(0, 1);
    put32(24, uint32_t(left)), put32(28, uint32_t(top)), put32(32, uint32_t(right)), put32(36, uint32_t(bottom));
    b.replace(40, 4, " EMF");
    return b;
}

} // namespace

TEST(ImageProbeTest, SizesAndResolutionsOfEachFormat)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<Expected> want;
    };
    // Sizes in an SVG may have fractions, and 120.5 is rounded up to 121.
    const QByteArray tinySvg("<svg xmlns='http://www.w3.org/2000/svg' width='120.5px' height='40'/>");
    // The cases around the limits come in pairs. A PNG needs 24 bytes before its width and height
    // are complete, so 23 give nothing. An area of 10000 x 10000 is accepted and 20000 x 10000 is
    // not. A side of 1048577, one more than 2^20, is refused even at a height of 1. Order matters
    // too: a pHYs chunk counts only before the image data, the last of several wins, and a JPEG
    // whose scan comes before its frame has no size.
    const std::vector<Case> cases{
        {"png plain", png(640, 480), Expected{640, 480, 96, 96}},
        {"png pHYs metre", png(10, 20, {{"pHYs", physData(3780, 7560, 1)}}), Expected{10, 20, 96.012, 192.024}},
        {"png pHYs unit 0", png(10, 20, {{"pHYs", physData(3780, 3780, 0)}}), Expected{10, 20, 96, 96}},
        {"png pHYs after IDAT", png(10, 20, {{"IDAT", QByteArray(4, 'x')}, {"pHYs", physData(3780, 3780, 1)}}),
         Expected{10, 20, 96, 96}},
        {"png later pHYs wins",
         png(10, 20, {{"pHYs", physData(100, 100, 1)}, {"pHYs", physData(3780, 3780, 1)}}),
         Expected{10, 20, 96.012, 96.012}},
        {"png 23 bytes", png(10, 20).left(23), std::nullopt},
        {"png width 0", png(0, 10), std::nullopt},
        {"png side too long", png(1048577, 1), std::nullopt},
        {"png too many pixels", png(20000, 10000), std::nullopt},
        {"png largest area", png(10000, 10000), Expected{10000, 10000, 96, 96}},
        {"jpeg jfif per cm", jpeg({{0xE0, jfif(2, 118, 118)}, {0xC0, frame(300, 200)}}),
         Expected{300, 200, 299.72, 299.72}},
        {"jpeg jfif per inch", jpeg({{0xE0, jfif(1, 72, 144)}, {0xC0, frame(300, 200)}}),
         Expected{300, 200, 72, 144}},
        {"jpeg jfif unit 0", jpeg({{0xE0, jfif(0, 118, 118)}, {0xC0, frame(300, 200)}}), Expected{300, 200, 96, 96}},
        {"jpeg progressive after a table", jpeg({{0xC4, QByteArray(20, '\1')}, {0xC2, frame(64, 48)}}),
         Expected{64, 48, 96, 96}},
        {"jpeg scan before frame", jpeg({{0xDA, QByteArray(10, '\0')}, {0xC0, frame(64, 48)}}), std::nullopt},
        {"jpeg garbage between segments", QByteArray("\xFF\xD8\x00\x00\x00\x00", 6), std::nullopt},
        {"jpeg truncated", jpeg({{0xE0, jfif(1, 72, 72)}}), std::nullopt},
        {"gif", gif(33, 44), Expected{33, 44, 96, 96}},
        {"gif 9 bytes", gif(33, 44).left(9), std::nullopt},
        {"bmp info header, top-down", bmp(40, 500, -300), Expected{500, 300, 96, 96}},
        {"bmp core header", bmp(12, 70, 80, true), Expected{70, 80, 96, 96}},
        {"bmp unknown header", bmp(20, 70, 80), std::nullopt},
        {"svg", tinySvg, Expected{121, 40, 96, 96}},
        // A metafile's picture frame at 96 pixels an inch: a placeable WMF's bounds in
        // its own units an inch, an EMF's frame in hundredths of a millimetre.
        {"wmf placeable, 1440 units an inch", placeableWmf(0, 0, 1440, 720, 1440), Expected{96, 48, 96, 96}},
        {"wmf placeable, bounds reversed", placeableWmf(720, 360, 0, 0, 720), Expected{96, 48, 96, 96}},
        {"wmf placeable, no units", placeableWmf(0, 0, 1440, 720, 0), std::nullopt},
        {"emf frame", emf(0, 0, 5080, 2540), Expected{192, 96, 96, 96}},
        {"emf empty frame", emf(0, 0, 0, 2540), std::nullopt},
        {"webp", QByteArray("RIFF\x10\0\0\0WEBPVP8 \0\0\0\0\0\0\0\0", 24), std::nullopt},
        {"empty", QByteArray(), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto probe = ImageProbe::probe(c.bytes);
        // Stops at the first case that differs, because the checks below read the probe.
        ASSERT_EQ(probe.has_value(), c.want.has_value()) << c.name;
        if (!probe)
            continue;
        EXPECT_EQ(probe->width(), c.want->width) << c.name;
        EXPECT_EQ(probe->height(), c.want->height) << c.name;
        EXPECT_NEAR(probe->dpiX(), c.want->dpiX, 1e-9) << c.name;
        EXPECT_NEAR(probe->dpiY(), c.want->dpiY, 1e-9) << c.name;
    }
}

TEST(ImageProbeTest, EveryTruncationOfAPictureIsSafe)
{
    // Cutting a picture anywhere must give a size or none, never a read past the end.
    for (const QByteArray& whole : {png(10, 20, {{"pHYs", physData(3780, 3780, 1)}}),
                                    jpeg({{0xE0, jfif(1, 72, 72)}, {0xC0, frame(30, 20)}}), bmp(40, 5, 6),
                                    gif(1, 2)})
        for (qsizetype n = 0; n <= whole.size(); ++n) {
            const auto probe = ImageProbe::probe(QByteArrayView(whole).first(n));
            // Only the full picture has to give a size. A shorter piece may give one as well, as a
            // PNG can once its first 24 bytes are there.
            if (n == whole.size()) {
                EXPECT_TRUE(probe.has_value());
            }
        }
}

TEST(ImageProbeTest, MadeValuesAndNaturalSize)
{
    // A resolution that is zero, negative, NaN or infinite is replaced by 96, so later divisions
    // by it stay finite.
    EXPECT_EQ(ImageProbe::make(10, 10, 0.0, -3.0)->dpiX(), 96.0);
    EXPECT_EQ(ImageProbe::make(10, 10, std::nan(""), HUGE_VAL)->dpiY(), 96.0);
    // A side of 0 gives no probe at all.
    EXPECT_FALSE(ImageProbe::make(1, 0));
    const auto probe = ImageProbe::make(300, 150, 300.0, 150.0);
    // 300 pixels at 300 dots per inch are one inch, which is 914400 EMU. 150 at 150 give the same
    // height, so each direction uses its own resolution.
    EXPECT_EQ(probe->widthEmu(), 914400);
    EXPECT_EQ(probe->heightEmu(), 914400);
}

} // namespace image_probe_test
