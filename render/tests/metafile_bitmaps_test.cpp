/*
 * Builds Windows metafile records and device-independent bitmaps byte by byte and checks what is
 * drawn from them. Some tests hand a header and bits straight to metafile::decodeBitmap and read
 * back the PNG it returns; the others wrap them in EMF or WMF records, run MetafileSvg::toSvg and
 * look for image elements, their matrices and their embedded pixels. The record fields hold byte
 * offsets and sizes that must agree with the data appended after them, so a changed field list
 * needs its offsets changed too. Colours differ between stored rows, which makes a wrong crop or a
 * flipped picture visible.
 */
#include "render/tests/metafile_builder.h"
#include "render/vector/metafile_bitmaps.h"
#include "render/vector/metafile_svg.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace metafile_bitmaps_test {

using namespace pellavo::render;
using namespace pellavo::render::testing;

namespace {

// A 24-bit DIB whose first two stored rows are `first` and the rest `second`.
QPair<QByteArray, QByteArray> dib24(int width, int height, QRgb first, QRgb second)
{
    // The 40-byte info header: size, width and height, then one plane and 24 bits per pixel, then
    // six zero fields, which mean uncompressed and no colour table.
    const QByteArray header = words32({40, width, height}) + words16({1, 24}) + words32({0, 0, 0, 0, 0, 0});
    QByteArray bits;
    // Each stored row is padded to a multiple of four bytes: a width of 2 needs 6 bytes and takes
    // 8.
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    // A negative height marks a top-down bitmap, so its absolute value is the number of rows. With
    // a positive height the first stored row is the bottom one of the picture.
    for (int row = 0; row < std::abs(height); ++row) {
        const QRgb colour = row < 2 ? first : second;
        QByteArray line;
        for (int x = 0; x < width; ++x)
            {
                // DIB pixels are stored blue first.
                line += char(qBlue(colour));
                line += char(qGreen(colour));
                line += char(qRed(colour));
            }
        line.resize(rowBytes, 0);
        bits += line;
    }
    return {header, bits};
}

QImage pngOf(const QByteArray& base64)
{
    // Data that is not a PNG gives a null image, which the size checks in the tests then report.
    return QImage::fromData(QByteArray::fromBase64(base64), "PNG");
}

// EMR_STRETCHDIBITS with source copy.
QByteArray stretchDiBits(std::initializer_list<int64_t> dst, std::initializer_list<int64_t> src, const QByteArray& header,
                         const QByteArray& bits)
{
    // Both lists are x, y, width, height. The record splits the destination: its corner comes
    // before the source rectangle, its size at the very end.
    const auto d = dst.begin();
    const auto s = src.begin();
    // Offsets count from the start of the record, including its type and size words: 8 bytes and
    // 18 fields of 4 make 80, where the header begins. The bits follow it directly.
    return words32({0, 0, 0, 0, d[0], d[1], s[0], s[1], s[2], s[3], 80, header.size(), 80 + header.size(), bits.size(), 0,
                    0x00CC0020, d[2], d[3]})
           + header + bits;
}

int imageCount(const QString& svg)
{
    return int(svg.count(QLatin1String("<image ")));
}

} // namespace

TEST(MetafileBitmaps, CropsByStoredRowOrder)
{
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    // The first two stored rows are red, the other two blue. Bottom-up, the whole picture
    // therefore has blue on top, and source row 0 means the bottom row; top-down, it means the top
    // row. The clamped case keeps one column, from 1 to the right edge, but all four rows, and a
    // source size of zero stands for the whole bitmap.
    const struct {
        const char* name;
        int height; // negative: top-down
        int srcX, srcY, srcWidth, srcHeight;
        QSize size;
        QRgb top, bottom;
    } cases[] = {
        {"whole", 4, 0, 0, 2, 4, {2, 4}, blue, red},
        {"bottom-up half", 4, 0, 0, 2, 2, {2, 2}, red, red},
        {"top-down half", -4, 0, 0, 2, 2, {2, 2}, red, red},
        {"top-down other half", -4, 0, 2, 2, 2, {2, 2}, blue, blue},
        {"clamped", 4, 1, 3, 9, 9, {1, 4}, blue, red},
        {"no source", 4, 0, 0, 0, 0, {2, 4}, blue, red},
    };
    for (const auto& c : cases) {
        const auto [header, bits] = dib24(2, c.height, red, blue);
        // The source height goes in before the width, and both before the source corner.
        const auto decoded = metafile::decodeBitmap(header, bits, 1000, c.srcHeight, c.srcWidth, c.srcX, c.srcY);
        ASSERT_TRUE(decoded) << c.name;
        // The count is that of the stored bitmap, 2 x 4, even when the crop keeps fewer pixels.
        EXPECT_EQ(decoded->pixels, 8) << c.name;
        const QImage image = pngOf(decoded->pngBase64);
        // The size is asserted before any pixel is read, since a read outside the image is not
        // valid.
        ASSERT_EQ(image.size(), c.size) << c.name;
        EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, c.top & 0xFFFFFF) << c.name;
        EXPECT_EQ(image.pixel(0, image.height() - 1) & 0xFFFFFF, c.bottom & 0xFFFFFF) << c.name;
    }
}

TEST(MetafileBitmaps, HeadersSizesAndBudgets)
{
    // A core header with a three-byte colour table.
    QByteArray core = words32({12}) + words16({2, 1, 1, 8});
    QByteArray table(256 * 3, 0);
    // Entries are three bytes, blue, green, red, so entry 1 starts at byte 3 and its red is byte
    // 5.
    table[3 + 2] = char(255); // entry 1: red
    core += table;
    // The one row is two pixels, indices 1 and 0, padded to four bytes.
    const auto fromCore = metafile::decodeBitmap(core, QByteArray("\x01\x00\x00\x00", 4), 100, 0, 0, 0, 0);
    ASSERT_TRUE(fromCore);
    EXPECT_EQ(pngOf(fromCore->pngBase64).pixel(0, 0), qRgb(255, 0, 0));

    // 20 million pixels, with no bits behind them, are refused although the budget passed would
    // cover them.
    const QByteArray huge = words32({40, 5000, 4000}) + words16({1, 24}) + words32({0, 0, 0, 0, 0, 0});
    EXPECT_FALSE(metafile::decodeBitmap(huge, QByteArray(), 1000000000, 0, 0, 0, 0));
    const auto [header, bits] = dib24(2, 4, 0, 0);
    EXPECT_FALSE(metafile::decodeBitmap(header, bits, 7, 0, 0, 0, 0)); // budget below the pixel count
    // The header is cut to 30 of its 40 bytes.
    EXPECT_FALSE(metafile::decodeBitmap(header.left(30), bits, 100, 0, 0, 0, 0));
    const QByteArray zeroWidth = words32({40, 0, 4}) + words16({1, 24}) + words32({0, 0, 0, 0, 0, 0});
    EXPECT_FALSE(metafile::decodeBitmap(zeroWidth, bits, 100, 0, 0, 0, 0));
    // Compression 4 announces a JPEG in place of the bits. Bytes that do not decode must give no
    // bitmap.
    const QByteArray jpeg = words32({40, 2, 2}) + words16({1, 0}) + words32({4, 0, 0, 0, 0, 0});
    EXPECT_FALSE(metafile::decodeBitmap(jpeg, QByteArray("not a JPEG file at all"), 100, 0, 0, 0, 0));
}

TEST(MetafileBitmaps, EmbeddedPngInPlaceOfTheBits)
{
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(qRgb(0, 128, 0));
    QByteArray png;
    {
        // The buffer is closed at the end of this block, before png is used as the bits.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    // Compression 5 announces a PNG; the bit count is 0 because the PNG carries its own format.
    const QByteArray header = words32({40, 3, 2}) + words16({1, 0}) + words32({5, 0, 0, 0, 0, 0});
    const auto decoded = metafile::decodeBitmap(header, png, 100, 2, 3, 0, 0);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixels, 6);
    // The last pixel, so that the full width and height are known to have been decoded.
    EXPECT_EQ(pngOf(decoded->pngBase64).pixel(2, 1), qRgb(0, 128, 0));
}

TEST(MetafileBitmaps, ImageElementPlacedByItsMatrix)
{
    const auto [header, bits] = dib24(2, 4, qRgb(1, 2, 3), qRgb(4, 5, 6));
    EmfBuilder builder;
    // A destination height of -10 starting at y = 10 draws upwards. The unit image is scaled by
    // (4, -10) and moved to (0, 10), so it covers y from 10 to 0, mirrored.
    builder.record(81, stretchDiBits({0, 10, 4, -10}, {0, 0, 2, 4}, header, bits))
        .record(81, stretchDiBits({0, 0, 0, 5}, {0, 0, 2, 4}, header, bits)) // empty destination
        .record(76, words32({0, 0, 0, 0, 1, 2, 3, 4, 0x00F00021, 0, 0}) + QByteArray(52, 0)); // no bitmap: brush fill
    const QString svg = MetafileSvg::toSvg(builder.bytes());
    EXPECT_EQ(imageCount(svg), 1);
    EXPECT_TRUE(svg.contains(QLatin1String(
        R"~(<image x="0" y="0" width="1" height="1" preserveAspectRatio="none" transform="matrix(4.000000 0.000000 0.000000 -10.000000 0 10)" xlink:href="data:image/png;base64,iVBOR)~")))
        << qPrintable(svg.left(600));
    // The block transfer without a bitmap becomes a path: corner (1, 2) and size 3 x 4 give the
    // corners (4, 2), (4, 6) and (1, 6). No brush was selected, so the default white one fills it.
    EXPECT_TRUE(svg.contains(QLatin1String(R"~(<path d="M1 2L4 2L4 6L1 6Z" fill="#ffffff" stroke="none"/>)~")));
}

// Each EMF bitmap record reads its destination, its source rectangle and its bitmap
// from its own fields: a block transfer at the source's size, a stretched one with
// a source size of its own, and bits set to the device at their own size. Source
// rows count in the bitmap's stored order, as every bitmap record crops.
TEST(MetafileBitmaps, EveryEmfBitmapRecordPlacesItsSourceRectangleAtItsDestination)
{
    const auto [header, bits] = dib24(2, 4, qRgb(255, 0, 0), qRgb(0, 0, 255));
    const int64_t headerSize = header.size(), bitsSize = bits.size();
    // Fields of a block transfer: bounds, destination, raster operation, source corner, then a
    // source transform whose two 0x3F800000 are 1.0 as floats, making it the identity. 23 fields
    // and the 8 bytes in front put the header at 100.
    const auto blt = [&](int64_t x, int64_t y, int64_t cx, int64_t cy, int64_t srcX, int64_t srcY) {
        return words32({0, 0, 0, 0, x, y, cx, cy, 0x00CC0020, srcX, srcY, 0x3F800000, 0, 0, 0x3F800000, 0, 0, 0, 0, 100,
                        headerSize, 100 + headerSize, bitsSize});
    };
    // The stretched record keeps the first 19 fields of blt(), up to the offsets, and appends its
    // source size of 2 x 3, which moves the header to 108. Its three stored rows are red, red,
    // blue, so blue ends on top. The device record has no raster operation and starts its header
    // at 76; its size in pixels is also its size on the page.
    const struct {
        const char* what;
        int type;
        QByteArray fields;
        const char* matrix;
        QSize size;
        QRgb top;
    } cases[] = {
        {"a block transfer of the last two stored rows", 76, blt(1, 2, 2, 2, 0, 2) + header + bits,
         "matrix(2.000000 0.000000 0.000000 2.000000 1 2)", {2, 2}, qRgb(0, 0, 255)},
        {"a stretched transfer of the first three stored rows", 77,
         blt(3, 4, 6, 8, 0, 0).mid(0, 4 * 19) + words32({108, headerSize, 108 + headerSize, bitsSize, 2, 3}) + header + bits,
         "matrix(6.000000 0.000000 0.000000 8.000000 3 4)", {2, 3}, qRgb(0, 0, 255)},
        {"bits set to the device", 80,
         words32({0, 0, 0, 0, 5, 6, 0, 0, 2, 4, 76, headerSize, 76 + headerSize, bitsSize, 0, 0, 4}) + header + bits,
         "matrix(2.000000 0.000000 0.000000 4.000000 5 6)", {2, 4}, qRgb(0, 0, 255)},
    };
    for (const auto& c : cases) {
        EmfBuilder builder;
        builder.record(c.type, c.fields);
        const QString svg = MetafileSvg::toSvg(builder.bytes());
        ASSERT_EQ(imageCount(svg), 1) << c.what;
        EXPECT_TRUE(svg.contains(QLatin1String(c.matrix))) << c.what << ": " << qPrintable(svg.left(400));
        // Takes the data between the base64 mark and the closing quote, so the pixels are checked
        // as they are embedded.
        const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("base64,([^\"]+)\"")).match(svg);
        ASSERT_TRUE(match.hasMatch()) << c.what;
        const QImage image = pngOf(match.captured(1).toLatin1());
        EXPECT_EQ(image.size(), c.size) << c.what;
        EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, c.top & 0xFFFFFF) << c.what;
    }
}

TEST(MetafileBitmaps, WmfDibRecordsAndRasterOperations)
{
    const auto [header, bits] = dib24(2, 2, qRgb(9, 9, 9), qRgb(9, 9, 9));
    // Copying the source and combining it by OR both place an image; the XOR operation places
    // none.
    const struct {
        uint32_t rop;
        int images;
    } cases[] = {{0x00CC0020, 1}, {0x00EE0086, 1}, {0x00660046, 0}};
    for (const auto& c : cases) {
        WmfBuilder builder;
        // WMF fields run in reverse, height before width and y before x: 20, 30, 5, 6 is a 30 x 20
        // destination at (6, 5). The closing polyline adds no image to the count.
        builder.window(0, 0, 100, 100)
            .record(0x0B41, words16({int(c.rop & 0xFFFF), int(c.rop >> 16), 2, 2, 0, 0, 20, 30, 5, 6}) + header + bits)
            .record(0x0940, words16({int(c.rop & 0xFFFF), int(c.rop >> 16), 0, 0, 2, 2, 7, 8}) + header) // bits missing
            // META_STRETCHDIB: its colour usage word before the same fields.
            .record(0x0F43, words16({int(c.rop & 0xFFFF), int(c.rop >> 16), 0, 2, 2, 0, 0, 40, 50, 9, 3}) + header + bits)
            .record(0x0325, {2, 0, 0, 1, 1});
        const QString svg = MetafileSvg::toSvg(builder.bytes());
        // Two images and not three per drawn operation, since the record whose bits are missing
        // gives none.
        EXPECT_EQ(imageCount(svg), 2 * c.images) << std::hex << c.rop;
        if (c.images) {
            EXPECT_TRUE(svg.contains(QLatin1String("matrix(30.000000 0.000000 0.000000 20.000000 6 5)"))) << qPrintable(svg);
            EXPECT_TRUE(svg.contains(QLatin1String("matrix(50.000000 0.000000 0.000000 40.000000 3 9)")))
                << "the stretched DIB: " << qPrintable(svg);
        }
    }
}

// An 8-bit bitmap whose palette holds only the two colours it uses, as most
// writers store it: the bits start right after those two entries.
TEST(MetafileBitmaps, WmfPaletteBitmapWithAShortPaletteDrawsItsColours)
{
    // The field before the last says that two colours are used. Were 256 entries assumed for 8
    // bits, the bits would be looked for far past the end of the record.
    const QByteArray header = words32({40, 4, 2}) + words16({1, 8}) + words32({0, 8, 0, 0, 2, 0});
    const QByteArray palette = QByteArray::fromHex("0000ff00" "ff000000"); // red, blue as BGR0
    // Stored bottom row first; a row is four indices, already a whole word.
    const QByteArray bits = QByteArray::fromHex("01010000" "00010001");
    WmfBuilder builder;
    builder.window(0, 0, 100, 100)
        .record(0x0B41, words16({0x0020, 0x00CC, 2, 4, 0, 0, 20, 40, 0, 0}) + header + palette + bits);
    const QString svg = MetafileSvg::toSvg(builder.bytes());
    ASSERT_EQ(imageCount(svg), 1) << qPrintable(svg);
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("base64,([^\"]+)\"")).match(svg);
    ASSERT_TRUE(match.hasMatch());
    const QImage image = pngOf(match.captured(1).toLatin1());
    ASSERT_EQ(image.size(), QSize(4, 2));
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    // Rows from the top: the second stored row, 00 01 00 01, comes first as red, blue, red, blue.
    const QRgb expected[2][4] = {{red, blue, red, blue}, {blue, blue, red, red}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(image.pixel(x, y) & 0xFFFFFF, expected[y][x] & 0xFFFFFF) << x << "," << y;
}

TEST(MetafileBitmaps, PixelBudgetCountsEveryDecodedBitmap)
{
    // Three 4000 x 4000 one-bit bitmaps: two fit the budget, the third does not.
    const QByteArray header = words32({40, 4000, 4000}) + words16({1, 1}) + words32({0, 0, 0, 0, 0, 0}) + words32({0, 0xFFFFFF});
    // A row of 4000 one-bit pixels is 500 bytes, already a multiple of four, so no padding is
    // needed.
    const QByteArray bits(500 * 4000, 0);
    EmfBuilder builder;
    for (int i = 0; i < 3; ++i)
        builder.record(81, stretchDiBits({i * 10, 0, 10, 10}, {0, 0, 4000, 4000}, header, bits));
    // Each bitmap counts 16 million pixels against one budget for the whole metafile: 32 million
    // are within it, 48 million are not. The bitmap that goes over is left out while the earlier
    // two stay.
    EXPECT_EQ(imageCount(MetafileSvg::toSvg(builder.bytes())), 2);
}

} // namespace metafile_bitmaps_test
