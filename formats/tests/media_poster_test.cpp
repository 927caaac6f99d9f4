// The built-in media posters, and recognising them in a package.
#include "formats/pptx/media_poster_placeholder.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/tests/package_builder.h"
#include <QtEndian>
#include <gtest/gtest.h>

namespace pellavo::formats {
namespace {

// Reads four bytes as the big-endian number PNG uses for sizes; at least four must remain from the
// given offset, as no length is checked.
uint32_t bigEndianAt(const QByteArray& bytes, qsizetype at)
{
    return qFromBigEndian<uint32_t>(bytes.constData() + at);
}

// The pixels of an 8-bit RGBA PNG without interlacing, read by the format's rules:
// its IDAT chunks inflated and each row unfiltered (none, sub, up, average, Paeth).
QByteArray rgbaPixels(const QByteArray& png)
{
    // Width and height are at offsets 16 and 20: after the 8-byte signature, the length and type
    // of IHDR take 8 more bytes.
    const int width = int(bigEndianAt(png, 16));
    const int height = int(bigEndianAt(png, 20));
    const qsizetype stride = qsizetype(width) * 4;
    QByteArray deflated;
    for (qsizetype at = 8; at + 8 <= png.size();) {
        const qsizetype length = bigEndianAt(png, at);
        if (png.mid(at + 4, 4) == "IDAT")
            deflated += png.mid(at + 8, length);
        // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so the next starts
        // 12 + length bytes on.
        at += 12 + length;
    }
    QByteArray sized(4, char(0));
    // qUncompress expects the unpacked size as four big-endian bytes before the zlib data. Each
    // row carries a filter byte ahead of its pixels, so a 96 by 96 picture gives (384 + 1) * 96 =
    // 36960.
    qToBigEndian<uint32_t>(uint32_t((stride + 1) * height), sized.data());
    const QByteArray rows = qUncompress(sized + deflated);
    if (rows.size() != (stride + 1) * height)
        return {};
    QByteArray out(stride * height, char(0));
    // Filters refer to bytes already restored, so rows and bytes are worked through in order;
    // neighbours outside the picture count as 0.
    const auto at = [&](int y, qsizetype i) -> int { return y < 0 || i < 0 ? 0 : uint8_t(out[y * stride + i]); };
    for (int y = 0; y < height; ++y) {
        const int filter = rows[y * (stride + 1)];
        for (qsizetype i = 0; i < stride; ++i) {
            const int a = at(y, i - 4), b = at(y - 1, i), c = at(y - 1, i - 4);
            const int p = a + b - c;
            // Paeth takes the neighbour nearest to a + b - c, with ties going to a, then b. For a
            // = 10, b = 20, c = 12 the estimate is 18 and b wins.
            const int paeth = std::abs(p - a) <= std::abs(p - b) && std::abs(p - a) <= std::abs(p - c) ? a
                              : std::abs(p - b) <= std::abs(p - c)                                     ? b
                                                                                                       : c;
            const int predictor = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : filter == 4 ? paeth : 0;
            // The cast to char keeps the low 8 bits, so the sum wraps as the filters require: 200
            // + 100 gives 44.
            out[y * stride + i] = char(uint8_t(rows[y * (stride + 1) + 1 + i]) + predictor);
        }
    }
    return out;
}

TEST(MediaPosterPlaceholder, PicturesAreFixedPngs)
{
    const QByteArray& pixel = MediaPosterPlaceholder::png();
    EXPECT_EQ(pixel.size(), 69);
    EXPECT_TRUE(pixel.startsWith("\x89PNG\r\n\x1a\n"));
    EXPECT_EQ(bigEndianAt(pixel, 16), 1U);
    EXPECT_EQ(bigEndianAt(pixel, 20), 1U);
    EXPECT_EQ(pixel.at(25), 2); // RGB

    const QByteArray& speaker = MediaPosterPlaceholder::speakerPng();
    EXPECT_EQ(bigEndianAt(speaker, 16), 96U);
    EXPECT_EQ(bigEndianAt(speaker, 20), 96U);
    EXPECT_EQ(speaker.at(25), 6); // RGBA
    // IHDR ends at offset 33 and the next chunk's length takes four bytes, so sBIT at 37 means
    // that chunk comes directly after IHDR.
    EXPECT_EQ(speaker.mid(37, 4), QByteArray("sBIT"));
    EXPECT_TRUE(speaker.contains("sRGB"));
    EXPECT_TRUE(speaker.endsWith(QByteArray("IEND\xae\x42\x60\x82", 8)));

    // What a reader draws: a mid grey speaker, its body, its cone and two waves, on nothing.
    const QByteArray pixels = rgbaPixels(speaker);
    ASSERT_EQ(pixels.size(), 96 * 96 * 4) << "the speaker's rows do not inflate";
    const auto rgbaAt = [&](int x, int y) { return QString::fromLatin1(pixels.mid((y * 96 + x) * 4, 4).toHex()); };
    // Colours are red, green, blue and alpha in hex; the transparent points keep the same grey
    // with alpha 00.
    const struct {
        const char* where;
        int x, y;
        const char* rgba;
    } points[] = {
        {"the body", 20, 48, "595959ff"},  {"the cone", 40, 40, "595959ff"}, {"the first wave", 64, 48, "595959ff"},
        {"between the waves", 70, 48, "59595900"}, {"the second wave", 76, 48, "595959ff"},
        {"a corner", 0, 0, "59595900"},    {"the last pixel", 95, 95, "59595900"},
    };
    for (const auto& point : points)
        EXPECT_EQ(rgbaAt(point.x, point.y), QString::fromLatin1(point.rgba)) << point.where;
}

TEST(MediaPosterPlaceholder, RecognisedInAPackageByteForByte)
{
    testing::FileSpecs files = testing::pictureDeck();
    files.push_back({QStringLiteral("ppt/media/poster1.png"), MediaPosterPlaceholder::png()});
    files.push_back({QStringLiteral("ppt/media/poster2.png"), MediaPosterPlaceholder::speakerPng(), false});
    QByteArray nearly = MediaPosterPlaceholder::png();
    // Writing detaches this copy, so the built-in picture keeps its bytes. The byte at index 49
    // differs while the length stays 69, which only a comparison of contents can notice.
    nearly[nearly.size() - 20] = 'x';
    files.push_back({QStringLiteral("ppt/media/poster3.png"), nearly});
    const Package package = testing::openPackage(files);
    EXPECT_TRUE(isPosterPlaceholder(package, u"ppt/media/poster1.png"));
    EXPECT_TRUE(isPosterPlaceholder(package, u"ppt/media/poster2.png"));
    EXPECT_FALSE(isPosterPlaceholder(package, u"ppt/media/poster3.png"));
    EXPECT_FALSE(isPosterPlaceholder(package, u"ppt/media/image1.png"));
    EXPECT_FALSE(isPosterPlaceholder(package, u"ppt/media/none.png"));
}

} // namespace
} // namespace pellavo::formats
