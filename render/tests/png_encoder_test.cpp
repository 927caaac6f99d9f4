/*
 * Checks the PNG and JPEG encoders byte by byte and against Qt's own codecs. Seeded noise or short
 * hex strings supply the pixels. PNG output is split into chunks, its IDAT data is inflated to
 * show the filter bytes and stored rows, and the result is decoded again and compared with the
 * input. JPEG output is lossy, so it is mostly compared with the bytes another path produces from
 * the same pixels. One test restarts this executable, because the first JPEG of a process can't be
 * repeated within that process.
 */
#include "render/raster/png_encoder.h"
#include "render/tests/gui_app.h"
#include "model/tests/other_thread.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <zlib.h>

#include <mutex>
#include <thread>

namespace png_encoder_test {

using namespace pellavo::render;

namespace {

// One PNG chunk with its payload copied out. crcOk records whether the stored checksum matched;
// chunksOf itself doesn't fail on a mismatch, so a test that cares has to look at it.
struct Chunk {
    QByteArray type;
    QByteArray data;
    bool crcOk = false;
};

// Reads four bytes, highest first: 00 00 20 01 gives 0x2001 = 8193. The caller must make sure that
// four bytes exist at that offset. Widening to uint32_t before the shift keeps a byte of 0x80 or
// more out of the sign bit of an int.
uint32_t be32(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const uint8_t*>(b.constData() + at);
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The chunks after the signature; fails the test on a malformed frame.
std::vector<Chunk> chunksOf(const QByteArray& png)
{
    std::vector<Chunk> out;
    EXPECT_EQ(png.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    qsizetype at = 8;
    while (at < png.size()) {
        // Twelve bytes is the smallest chunk: four each for length, type and CRC, with no data.
        // Stopping here keeps be32 from reading past the end when fewer are left.
        if (at + 12 > png.size()) {
            ADD_FAILURE() << "truncated chunk at " << at;
            break;
        }
        const qsizetype length = be32(png, at);
        Chunk c{png.mid(at + 4, 4), png.mid(at + 8, length)};
        // The CRC covers the type and the data but not the length field, so it starts 4 bytes into
        // the chunk and runs over length + 4 bytes.
        const uLong crc = crc32_z(0, reinterpret_cast<const Bytef*>(png.constData() + at + 4), z_size_t(length + 4));
        c.crcOk = uint32_t(crc) == be32(png, at + 8 + length);
        out.push_back(c);
        at += length + 12;
    }
    return out;
}

// Inflates a complete zlib stream through a 64 KiB buffer. All the input is handed over once, so a
// stream cut short ends in an error code when inflate can make no more progress; that leaves the
// loop and fails the Z_STREAM_END check.
QByteArray inflateAll(const QByteArray& zlibStream)
{
    z_stream s{};
    EXPECT_EQ(inflateInit(&s), Z_OK);
    QByteArray out;
    std::vector<Bytef> buf(1 << 16);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zlibStream.constData()));
    s.avail_in = uInt(zlibStream.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        s.next_out = buf.data();
        s.avail_out = uInt(buf.size());
        rc = inflate(&s, Z_NO_FLUSH);
        // Appended before the loop tests rc, because the call that returns Z_STREAM_END can
        // deliver the last bytes too.
        out.append(reinterpret_cast<const char*>(buf.data()), qsizetype(buf.size() - s.avail_out));
    }
    EXPECT_EQ(rc, Z_STREAM_END);
    inflateEnd(&s);
    return out;
}

// Pixels that defeat compression, so that large images need several IDAT chunks.
QByteArray noisyRgba(int width, int height, uint32_t seed)
{
    // The product is computed as qsizetype so that large sizes don't overflow int. The bytes are
    // the low bytes of an xorshift sequence: the same seed gives the same pixels, and the seed
    // must not be 0, since xorshift would then yield zeros for ever.
    QByteArray out(qsizetype(width) * height * 4, Qt::Uninitialized);
    uint32_t x = seed;
    for (auto& c : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    return out;
}

QImage decode(const QByteArray& png)
{
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // A limit of 0 turns off the reader's cap on image memory, so size alone can't make a read
    // fail.
    reader.setAllocationLimit(0);
    const QImage image = reader.read();
    EXPECT_FALSE(image.isNull()) << reader.errorString().toStdString();
    // RGBA8888 has a fixed byte order in memory on any platform, which lets the result be compared
    // directly with raw RGBA bytes.
    return image.convertToFormat(QImage::Format_RGBA8888);
}

// Joins the rows without any padding at the end of a scan line. The image must have 4 bytes per
// pixel, as decode returns it.
QByteArray pixelsOf(const QImage& image)
{
    QByteArray out;
    for (int y = 0; y < image.height(); ++y)
        out.append(reinterpret_cast<const char*>(image.constScanLine(y)), qsizetype(image.width()) * 4);
    return out;
}

// Feeds the pixels to the encoder in bands and returns the finished file. bandBytes must be
// positive or the loop never advances, and should be a multiple of width × 4, because the encoder
// drops part rows. The last band may be shorter: 100 rows in bands of 7 make 14 full bands and one
// of 2 rows.
QByteArray writePng(const QByteArray& rgba, int width, int height, qsizetype bandBytes)
{
    PngBytes bytes;
    PngEncoder encoder(bytes.sink(), width, height);
    for (qsizetype at = 0; at < rgba.size(); at += bandBytes)
        encoder.addRows(rgba.mid(at, bandBytes));
    encoder.finish();
    return bytes.takeBytes();
}

} // namespace

TEST(PngChunk, FramesTypeAndDataWithBigEndianLengthAndCrc)
{
    // With no data the length is 0 and the CRC is taken over the four type letters alone.
    EXPECT_EQ(pngChunk("IEND", {}), QByteArray::fromHex("0000000049454E44AE426082"));
    // The explicit size of 3 keeps the zero byte and the b after it; without it the string would
    // end at a.
    const auto chunk = pngChunk("tEXt", QByteArray("a\0b", 3));
    EXPECT_EQ(chunk.left(8), QByteArray::fromHex("0000000374455874"));
    EXPECT_EQ(chunk.mid(8, 3), QByteArray("a\0b", 3));
    // chunksOf skips 8 bytes before its first chunk, so a lone chunk needs the signature put in
    // front.
    EXPECT_TRUE(chunksOf(QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk).front().crcOk);
}

TEST(PngEncoder, WideImageRoundTripsInMiBChunks)
{
    // 8193 × 100 pixels are 3,277,200 bytes, a little over 3.1 MiB. As noise hardly shrinks, they
    // fill three IDAT chunks of 1 MiB and part of a fourth.
    constexpr int width = 8193;
    constexpr int height = 100;
    const QByteArray rgba = noisyRgba(width, height, 2463534242u);
    // Bands of 7 rows: several slices into one zlib stream.
    const QByteArray png = writePng(rgba, width, height, qsizetype(width) * 4 * 7);

    EXPECT_EQ(pixelsOf(decode(png)), rgba);

    const auto chunks = chunksOf(png);
    ASSERT_GE(chunks.size(), 5u);
    EXPECT_EQ(chunks.front().type, "IHDR");
    // Width 0x2001 = 8193 and height 0x64 = 100, then bit depth 8, colour type 6 (RGBA) and zeros
    // for compression, filter and interlace methods. The size 5 is needed because the literal
    // contains zero bytes.
    EXPECT_EQ(chunks.front().data, QByteArray::fromHex("0000200100000064") + QByteArray("\x08\x06\x00\x00\x00", 5));
    EXPECT_EQ(chunks.back().type, "IEND");
    EXPECT_TRUE(chunks.back().data.isEmpty());
    QByteArray stream;
    // Visits what lies between IHDR and IEND. With six chunks i runs from 1 to 4; 1 to 3 must be
    // exactly 1 MiB, and 4, the last IDAT, may be smaller.
    for (size_t i = 1; i + 1 < chunks.size(); ++i) {
        EXPECT_EQ(chunks[i].type, "IDAT");
        EXPECT_TRUE(chunks[i].crcOk) << i;
        if (i + 2 < chunks.size())
            EXPECT_EQ(chunks[i].data.size(), 1048576) << "IDAT " << i << " is not the last";
        else
            EXPECT_LE(chunks[i].data.size(), 1048576);
        // The zlib stream runs on across chunk borders, so it can be inflated only after the
        // pieces are joined in order.
        stream += chunks[i].data;
    }
    // One zlib stream, level 6 header, every row filtered with Sub.
    EXPECT_EQ(stream.left(2), QByteArray::fromHex("789C"));
    const QByteArray raw = inflateAll(stream);
    // Each row is one filter byte and width × 4 pixel bytes, here 32,773. The size is asserted
    // because the loop below indexes by it.
    ASSERT_EQ(raw.size(), qsizetype(height) * (width * 4 + 1));
    for (int y = 0; y < height; ++y)
        ASSERT_EQ(raw[qsizetype(y) * (width * 4 + 1)], 1) << "row " << y;
}

TEST(PngEncoder, SmallImageHasOneIdatAndOnePixelRowsOfFiveBytes)
{
    const QByteArray rgba = QByteArray::fromHex("10203040" "FF0000FF" "00000000");
    const QByteArray png = writePng(rgba, 1, 3, 4);
    const auto chunks = chunksOf(png);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(png.right(12), QByteArray::fromHex("0000000049454E44AE426082"));
    // Each row is filter byte 01 and its one pixel unchanged, since Sub takes the bytes to the
    // left of the first pixel as zero.
    EXPECT_EQ(inflateAll(chunks[1].data), QByteArray::fromHex("0110203040" "01FF0000FF" "0100000000"));
    EXPECT_EQ(pixelsOf(decode(png)), rgba);
}

TEST(PngEncoder, SubFilterStoresDifferencesModulo256)
{
    // Two pixels: the second is stored as its difference from the first.
    const QByteArray rgba = QByteArray::fromHex("F0010203" "10FF0203");
    const auto chunks = chunksOf(writePng(rgba, 2, 1, 8));
    // Differences are taken per channel from the pixel before: 10 − F0 wraps to 20, FF − 01 is FE,
    // and the two equal channels give 00.
    EXPECT_EQ(inflateAll(chunks[1].data), QByteArray::fromHex("01" "F0010203" "20FE0000"));
}

TEST(PngEncoder, PartRowsAreDroppedAndWrongRowCountsFail)
{
    const int width = 3;
    const QByteArray row = noisyRgba(width, 1, 7);
    {
        PngBytes bytes;
        PngEncoder encoder(bytes.sink(), width, 2);
        // A row is 12 bytes, so this band holds 17: the 5 left over are not counted as a row.
        encoder.addRows(row + row.left(5)); // one whole row and a piece
        EXPECT_EQ(encoder.rowsReceived(), 1);
        try {
            encoder.finish();
            ADD_FAILURE() << "finish took 1 row of 2";
        } catch (const PngStateError& e) {
            EXPECT_STREQ(e.what(), "o PNG recebeu 1 linhas de 2");
        }
        // The failed finish must not have closed the file by sending IEND to the sink.
        EXPECT_FALSE(bytes.takeBytes().contains("IEND"));
        // A later band makes up the count.
        encoder.addRows(row);
        // The encoder stays usable after the failed finish: 1 + 1 rows make the 2 expected, so
        // this call must not throw.
        encoder.finish();
    }
    {
        PngBytes bytes;
        PngEncoder encoder(bytes.sink(), width, 2);
        // The surplus row is taken without complaint here, outside the try block; finish is what
        // reports the count.
        encoder.addRows(row + row + row);
        try {
            encoder.finish();
            ADD_FAILURE() << "finish took 3 rows of 2";
        } catch (const PngStateError& e) {
            EXPECT_STREQ(e.what(), "o PNG recebeu 3 linhas de 2");
        }
    }
    // A width of 0 is refused by the constructor, before any rows arrive.
    EXPECT_THROW(PngEncoder([](const QByteArray&) {}, 0, 5), std::invalid_argument);
}

// Pixels of a premultiplied picture as the image codecs read them back.
QImage straightCopy(const QImage& image)
{
    // Undoing premultiplication rounds the colours, and a pixel with alpha 0 loses them. The
    // expected picture therefore has to go through this conversion too, instead of being built
    // from the original noise.
    return image.convertToFormat(QImage::Format_ARGB32);
}

TEST(WholePng, DecodesToThePixelsOfEveryFormatInOneIdat)
{
    // colourType is the expected IHDR value: 2 is RGB, 6 is RGBA. The first case has an alpha
    // channel but opaque pixels, and must still be written as 2.
    struct Case {
        const char* name;
        QImage::Format format;
        bool translucent;
        char colourType;
    } cases[] = {
        {"opaque premultiplied", QImage::Format_ARGB32_Premultiplied, false, 2},
        {"translucent premultiplied", QImage::Format_ARGB32_Premultiplied, true, 6},
        {"translucent straight", QImage::Format_ARGB32, true, 6},
        {"no alpha channel", QImage::Format_RGB32, false, 2},
        {"another layout, converted", QImage::Format_RGBA8888, true, 6},
    };
    for (const auto& c : cases) {
        // In each size the pixel at (0, 0) gets alpha 0 in the translucent cases, so even the
        // single column and the single row hold a pixel that calls for colour type 6.
        for (const QSize size : {QSize(37, 23), QSize(1, 5), QSize(6, 1)}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(size.width()) + "x"
                         + std::to_string(size.height()));
            QImage image(size, c.format);
            const QByteArray noise = noisyRgba(size.width(), size.height(), 88172645u + uint32_t(size.width()));
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x) {
                    const auto* p = reinterpret_cast<const uint8_t*>(noise.constData()) + (y * size.width() + x) * 4;
                    // Every other pixel translucent, some fully transparent.
                    const int alpha = !c.translucent || (x + y) % 2 ? 255 : (x % 3 == 0 ? 0 : p[3]);
                    image.setPixelColor(x, y, QColor(p[0], p[1], p[2], alpha));
                }
            const QByteArray png = encodeWholePng(image);
            const auto chunks = chunksOf(png);
            ASSERT_EQ(chunks.size(), 3u);
            EXPECT_EQ(chunks[0].type, "IHDR");
            // Byte 9 of the IHDR data is the colour type, after 4 bytes of width, 4 of height and
            // 1 of bit depth.
            EXPECT_EQ(chunks[0].data[9], c.colourType);
            EXPECT_EQ(chunks[1].type, "IDAT");
            EXPECT_EQ(chunks[2].type, "IEND");
            for (const Chunk& chunk : chunks)
                EXPECT_TRUE(chunk.crcOk) << chunk.type.constData();
            EXPECT_EQ(decode(png), straightCopy(image).convertToFormat(QImage::Format_RGBA8888));
        }
    }
}

TEST(WholePng, RowsAreStoredAsDifferencesFromTheRowAbove)
{
    // Two opaque rows of two pixels: the first against zeros, the second against it.
    QImage image(2, 2, QImage::Format_RGB32);
    // The leading FF is not stored: an RGB32 picture is written with three bytes per pixel.
    image.setPixel(0, 0, 0xFF102030);
    image.setPixel(1, 0, 0xFFF00102);
    image.setPixel(0, 1, 0xFF112233);
    image.setPixel(1, 1, 0xFF000000);
    const auto chunks = chunksOf(encodeWholePng(image));
    ASSERT_EQ(chunks.size(), 3u);
    // Both rows carry filter 2 (Up). In the second, 11 − 10, 22 − 20 and 33 − 30 give 01 02 03,
    // and 00 minus F0, 01 and 02 wraps to 10 FF FE.
    EXPECT_EQ(inflateAll(chunks[1].data), QByteArray::fromHex("02" "102030" "F00102" "02" "010203" "10FFFE"));
    EXPECT_THROW((void)encodeWholePng(QImage()), std::invalid_argument);
}

TEST(JpegOutput, FlattensOverWhite)
{
    struct Case {
        const char* rgba;
        const char* rgb;
    } cases[] = {
        {"11223300", "FFFFFF"},   // transparent: white
        {"00000080", "7F7F7F"},   // alpha 128 over white: 127
        {"112233FF", "112233"},   // opaque: unchanged
        {"FF0000FF" "0000", "FF0000"}, // a part pixel at the end is ignored
    };
    for (const auto& c : cases)
        EXPECT_EQ(flattenOverWhite(QByteArray::fromHex(c.rgba)).toHex(), QByteArray(c.rgb).toLower()) << c.rgba;
    // Every alpha with channels across the range, in one row: colour × alpha plus
    // white × (255 − alpha), over 255, truncated.
    QByteArray row;
    QByteArray expected;
    for (int a = 0; a < 256; ++a) {
        for (const int v : {0, 1, 37, 128, 200, 254, 255}) {
            // Three mostly different channels, so that mixed-up channels would show: v = 37 gives
            // 37, 218 and 3.
            const int channels[3] = {v, 255 - v, (v * 7) % 256};
            for (const int c : channels) {
                row.append(char(c));
                // Alpha 128 on a channel of 55 gives (7040 + 32385) / 255 = 154.6, stored as 154;
                // rounding to nearest would give 155 and fail.
                expected.append(char((c * a + 255 * (255 - a)) / 255));
            }
            row.append(char(a));
        }
    }
    EXPECT_EQ(flattenOverWhite(row).toHex(), expected.toHex());
}

TEST(JpegOutput, QualityIsClampedToOneToHundred)
{
    EXPECT_EQ(clampJpegQuality(0), 1);
    EXPECT_EQ(clampJpegQuality(150), 100);
    EXPECT_EQ(clampJpegQuality(88), 88);
    const QByteArray rgba = noisyRgba(32, 16, 99);
    const QByteArray q1 = encodeJpegOverWhite(rgba, 32, 16, 1);
    const QByteArray q100 = encodeJpegOverWhite(rgba, 32, 16, 100);
    // Without this check, the comparison with q1 below could pass on two empty results.
    ASSERT_FALSE(q1.isEmpty());
    EXPECT_NE(q1, q100);
    EXPECT_EQ(encodeJpegOverWhite(rgba, 32, 16, 0), q1);
    EXPECT_EQ(encodeJpegOverWhite(rgba, 32, 16, 150), q100);
    QImage decoded = QImage::fromData(q100, "jpeg");
    EXPECT_EQ(decoded.size(), QSize(32, 16));
    // Ten bytes are far short of the 32 × 16 × 4 = 2048 needed; the answer is an empty array, not
    // an exception.
    EXPECT_TRUE(encodeJpegOverWhite(rgba.left(10), 32, 16, 80).isEmpty());
}

// The JPEG plugin's handler, asked directly, writes what QImageWriter writes: the
// options the writer passes on (quality above all) are the same, for the formats
// the exports hand it (RGB slides and pictures, the grey coverage of a PDF shadow)
// and those a caller may.
TEST(JpegOutput, EncodeJpegWritesTheBytesOfQtsWriter)
{
    // The reference path: Qt's writer into memory, with an empty array standing for a failed
    // write.
    const auto writerBytes = [](const QImage& image, int quality) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(quality);
        return writer.write(image) ? bytes : QByteArray();
    };
    // The first QImage only borrows the local rgba buffer. Converting to another format copies the
    // pixels out before the buffer goes away, so format must not be RGBA8888, which would hand
    // back an image still pointing at it.
    const auto imageOf = [](int width, int height, QImage::Format format, int seed) {
        QByteArray rgba = noisyRgba(width, height, seed);
        return QImage(reinterpret_cast<const uchar*>(rgba.constData()), width, height, width * 4,
                      QImage::Format_RGBA8888)
            .convertToFormat(format);
    };
    // 33 × 17 is one pixel more than whole 8 × 8 JPEG blocks both ways, and its rows of 99 bytes
    // are padded to 100, so edge blocks and row strides are both exercised.
    const struct {
        QImage image;
        const char* what;
    } cases[] = {
        {imageOf(33, 17, QImage::Format_RGB888, 1), "odd RGB888"},
        {imageOf(40, 24, QImage::Format_Grayscale8, 2), "grey coverage"},
        {imageOf(16, 16, QImage::Format_ARGB32, 3), "ARGB32 with alpha"},
        {imageOf(301, 203, QImage::Format_RGB32, 4), "larger RGB32"},
        {imageOf(1, 1, QImage::Format_RGB888, 5), "one pixel"},
    };
    for (const auto& c : cases) {
        for (const int quality : {1, 50, 90, 100}) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(quality));
            const QByteArray expected = writerBytes(c.image, quality);
            ASSERT_FALSE(expected.isEmpty());
            EXPECT_EQ(encodeJpeg(c.image, quality).toHex(), expected.toHex());
        }
    }
    // encodeJpeg raises quality 0 to 1 itself, so it must match the writer given 1. The equal
    // seeds make the two images identical.
    EXPECT_EQ(encodeJpeg(imageOf(8, 8, QImage::Format_RGB888, 6), 0), writerBytes(imageOf(8, 8, QImage::Format_RGB888, 6), 1));
    EXPECT_TRUE(encodeJpeg(QImage(), 90).isEmpty());
}

// Run alone in a process of its own (the test below starts it): the process's
// first JPEG is written on a worker thread that then ends, and Qt's own readers
// and writers on other threads, handed the same plugin, say nothing about it.
TEST(JpegFirstUse, InAProcessOfItsOwn)
{
    // In an ordinary run of the suite, earlier tests may already have written a JPEG in this
    // process, so the test runs only when its parent sets the variable.
    if (qEnvironmentVariableIsEmpty("PELLAVO_JPEG_FIRST_USE"))
        GTEST_SKIP() << "run by JpegOutput.TheFirstJpegOfAProcessWrittenOnAWorkerLeavesQtsOwnQuiet";
    gui_app::ensureGuiApp();
    // Static because Qt takes the handler as a plain function pointer, and a lambda with captures
    // can't become one. The mutex is needed since messages can come from any thread.
    static std::mutex mutex;
    static QStringList messages;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        const std::lock_guard lock(mutex);
        messages << text;
    });
    QByteArray rgba = noisyRgba(24, 12, 7);
    const QImage image = QImage(reinterpret_cast<const uchar*>(rgba.constData()), 24, 12, 24 * 4,
                                QImage::Format_RGBA8888)
                             .convertToFormat(QImage::Format_RGB888);
    QByteArray first;
    // Nothing before this line may use the JPEG plugin, or this would no longer be the first use.
    pellavo::test::onAnotherThread([&] { first = encodeJpeg(image, 90); });
    const auto qtsOwn = [&image] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(90);
        EXPECT_TRUE(writer.write(image));
        EXPECT_EQ(QImage::fromData(bytes, "jpeg").size(), image.size());
        return bytes;
    };
    QByteArray elsewhere;
    pellavo::test::onAnotherThread([&] { elsewhere = qtsOwn(); });
    const QByteArray here = qtsOwn();
    // Put back before the assertions, because a failing ASSERT returns at once and would leave the
    // handler installed.
    qInstallMessageHandler(previous);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first, elsewhere);
    EXPECT_EQ(first, here);
    const std::lock_guard lock(mutex);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

TEST(JpegOutput, TheFirstJpegOfAProcessWrittenOnAWorkerLeavesQtsOwnQuiet)
{
    // On Linux this link leads to the running executable, so the child is the same test program.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PELLAVO_JPEG_FIRST_USE"), QStringLiteral("1"));
    // Inherited shard settings could assign the one filtered test to another shard, and the child
    // would then run nothing.
    env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(exe, {QStringLiteral("--gtest_filter=JpegFirstUse.InAProcessOfItsOwn")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray out = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    // The exit code is also 0 when the test is skipped or the filter matches nothing; this line
    // shows that one test really passed.
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

// An opaque picture read in place encodes to the bytes its straight RGBA gives
// through the flattening path, in each 32-bit format; an odd width leaves pixels
// past the last group of four.
TEST(JpegOutput, OpaquePictureInPlaceMatchesTheFlattenedBytes)
{
    // 37 is nine groups of four and one pixel over.
    const int width = 37;
    const int height = 19;
    const QByteArray noise = noisyRgba(width, height, 88172645u);
    QImage opaque(width, height, QImage::Format_ARGB32_Premultiplied);
    QByteArray rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto* n = reinterpret_cast<const uint8_t*>(noise.constData()) + (y * width + x) * 4;
            // The same noise goes into the picture and into the RGBA bytes. With alpha 255,
            // premultiplied and straight colours are equal, so neither changes in the conversions
            // below.
            opaque.setPixel(x, y, qRgba(n[0], n[1], n[2], 255));
            rgba.append(char(n[0])).append(char(n[1])).append(char(n[2])).append(char(255));
        }
    }
    for (const QImage::Format format :
         {QImage::Format_ARGB32_Premultiplied, QImage::Format_ARGB32, QImage::Format_RGB32}) {
        const QImage picture = opaque.convertToFormat(format);
        ASSERT_TRUE(everyPixelOpaque(picture)) << format;
        for (const int quality : {1, 90, 100}) {
            const QByteArray expected = encodeJpegOverWhite(rgba, width, height, quality);
            ASSERT_FALSE(expected.isEmpty());
            EXPECT_EQ(encodeOpaqueJpeg(picture, quality), expected) << format << " quality " << quality;
        }
    }
    // One pixel short of full alpha, inside a group of four or past the last one,
    // and the picture is not opaque: nothing is encoded in place.
    for (const QPoint at : {QPoint(5, 0), QPoint(36, 18), QPoint(0, 10)}) {
        // The copy shares its pixels until setPixel detaches it, so opaque stays unchanged for the
        // next point.
        QImage picture = opaque;
        picture.setPixel(at, qRgba(10, 10, 10, 254));
        EXPECT_FALSE(everyPixelOpaque(picture)) << at.x() << "," << at.y();
        EXPECT_TRUE(encodeOpaqueJpeg(picture, 90).isEmpty());
    }
    EXPECT_FALSE(everyPixelOpaque(QImage()));
    // RGB888 has no alpha at all, yet the answer is false: its pixels are 3 bytes, not the 32 bits
    // of the formats accepted above.
    EXPECT_FALSE(everyPixelOpaque(opaque.convertToFormat(QImage::Format_RGB888)));
}

} // namespace png_encoder_test
