/*
 * Makes pictures in memory, as raster files, hand-built PNG chunks, SVG text and metafile records,
 * and checks what the decoders give back: the size, a few telling pixels, or the error. The small
 * helpers at the top produce the bytes; decoded() runs them through the decoder on the spot, and
 * errorOf() turns the outcome into one string that a test can compare. The calls that answer later
 * are driven by running the Qt event loop inside the test until the answers are in or a time limit
 * passes.
 */
#include "render/pictures/picture_decoder.h"
#include "render/vector/metafile_svg.h"
#include "render/vector/svg_sanitizer.h"

#include "render/tests/gui_app.h"
#include "render/tests/metafile_builder.h"
#include "model/tests/qstring_print.h"

#include <QBuffer>
#include <QtEndian>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QObject>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace picture_decoder_test {

using namespace pellavo::render;
using namespace pellavo::render::testing;

namespace {

// A quality of -1 leaves the choice to Qt's writer for the format. A failed save is recorded with
// the format's name but does not stop the test, so the caller goes on with whatever bytes were
// written.
QByteArray encoded(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, quality)) << format;
    return bytes;
}

// RGB32 keeps no alpha, so a picture made here is opaque whatever the alpha of the colour.
QImage filled(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// PNG stores its integers high byte first. The width 10001 is 0x2711 and goes out as 00 00 27 11,
// one byte for each shift from 24 down to 0.
void putBigEndian(QByteArray& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xFF);
}

// A chunk is its length, its type, its data and a checksum. The length counts the data alone while
// the checksum covers type and data together, hence the joined copy. The type must have four
// characters, as four are read without looking for an end.
void pngChunk(QByteArray& out, const char* type, const QByteArray& data)
{
    putBigEndian(out, uint32_t(data.size()));
    const QByteArray typed = QByteArray(type, 4) + data;
    out += typed;
    putBigEndian(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))));
}

// Gives the signature and the IHDR chunk, to which callers append their own chunks. Lengths are
// passed with the literals because the one that ends IHDR holds zero bytes, where a plain C string
// would stop.
QByteArray pngHeader(int width, int height)
{
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr;
    putBigEndian(ihdr, uint32_t(width));
    putBigEndian(ihdr, uint32_t(height));
    ihdr += QByteArray("\x08\x00\x00\x00\x00", 5); // 8-bit grey
    pngChunk(out, "IHDR", ihdr);
    return out;
}

// A black 8-bit grey PNG, compressed row by row so that a large one stays cheap.
QByteArray greyPng(int width, int height)
{
    QByteArray out = pngHeader(width, height);
    z_stream z{};
    // Level 1 is zlib's fastest, and rows of nothing but zeros shrink well even there.
    deflateInit(&z, 1);
    // A PNG row starts with a filter byte, and 0 means unfiltered. So width + 1 zero bytes make
    // one black row, and the same buffer serves for all of them.
    const QByteArray row(width + 1, '\0');
    QByteArray compressed;
    std::vector<unsigned char> chunk(1 << 16);
    // There is one pass more than there are rows. With a height of 2, y = 0 and y = 1 feed a row
    // each, and y = 2 brings no input but tells zlib to finish; without it the stream would lack
    // its end and its checksum.
    for (int y = 0; y <= height; ++y) {
        const bool last = y == height;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
        z.avail_in = last ? 0 : uInt(row.size());
        // A chunk filled to the brim may mean that more output is waiting, so zlib is called again
        // until it leaves some of the chunk unused. Moving on earlier could drop input that was
        // not yet taken.
        do {
            z.next_out = chunk.data();
            z.avail_out = uInt(chunk.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(reinterpret_cast<const char*>(chunk.data()), qsizetype(chunk.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    pngChunk(out, "IDAT", compressed);
    pngChunk(out, "IEND", {});
    return out;
}

// The font mapping hands back the family it is asked for and ignores bold and italic, so text
// keeps the names written in the picture.
QImage decoded(const QByteArray& bytes, int side)
{
    return PictureDecoder::decode(bytes, side, [](const QString& family, bool, bool) { return family; });
}

// Reduces a decode to one string: the error's own text, with "limit " before it for the pixel
// limit, "codec" for any codec failure, or "decoded" when nothing was thrown. A refusal that does
// not come thus shows up as a plain mismatch of strings. An exception of another type passes
// through and fails the test.
QString errorOf(const QByteArray& bytes, int side)
{
    try {
        (void)decoded(bytes, side);
    } catch (const ImageOverPixelLimit& e) {
        return QStringLiteral("limit ") + e.toString();
    } catch (const PictureFormatUnsupported& e) {
        return e.toString();
    } catch (const SvgRefused& e) {
        return e.toString();
    } catch (const MetafileRefused& e) {
        return e.toString();
    } catch (const PictureCodecError&) {
        return QStringLiteral("codec");
    }
    return QStringLiteral("decoded");
}

// The attributes go into the root tag as they are, so they must already be well-formed XML. The
// default content paints the whole drawing red, which lets a test sample a pixel anywhere to see
// how far the drawing reaches.
QByteArray svg(const char* attributes, const char* content = R"(<rect width="100%" height="100%" fill="#ff0000"/>)")
{
    return QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" )") + attributes + ">" + content + "</svg>";
}

// A WMF filling its whole placeable box (1000 × 500 units at 1000 an inch) with red.
QByteArray redWmf()
{
    // At 1000 units an inch the box is one inch by half an inch, which at 96 pixels an inch is the
    // natural 96 × 48 that the metafile test scales up from.
    return WmfBuilder(PlaceableBox{0, 0, 1000, 500, 1000})
        .window(0, 0, 1000, 500)
        .record(0x02FC, words16({0, 0x00FF, 0x0000, 0}))
        .record(0x012D, {0})
        .record(0x041B, {500, 1000, 0, 0})
        .bytes();
}

// A WMF that writes "Hi" in an 8-point-high bold italic Arial.
QByteArray textWmf()
{
    // The face name sits in a field of 32 bytes, filled up with zeros. The metafile test expects
    // family and style to be read back from this record as Arial/11, one digit for bold and one
    // for italic.
    QByteArray font = words16({-40, 0, 0, 0, 700}) + QByteArray("\x01\x00\x00\x00\x00\x00\x00\x00", 8);
    font += QByteArray("Arial").leftJustified(32, '\0');
    return WmfBuilder(PlaceableBox{0, 0, 1000, 500, 1000})
        .window(0, 0, 1000, 500)
        .record(0x02FB, font)
        .record(0x012D, {0})
        .record(0x0521, words16({2}) + QByteArray("Hi") + words16({100, 100}))
        .bytes();
}

} // namespace

// The shorter side is rounded, not cut off: 2000 × 1024 / 3000 is 682.67 and gives 683. For 5000 ×
// 1 at 100 the height would come to 0.02, so the lower bound of one pixel takes over.
TEST(PictureDecoder, RasterTargetSizeKeepsTheLongerSideWithinTheSide)
{
    const struct {
        int width, height, side, targetWidth, targetHeight;
    } cases[] = {
        {3000, 2000, 1024, 1024, 683}, // landscape: the width is given
        {2000, 3000, 1024, 683, 1024}, // portrait: the height is given
        {1024, 1024, 1024, 1024, 1024},
        {800, 600, 1024, 800, 600},    // never enlarged
        {5000, 1, 100, 100, 1},        // at least one pixel
        {4000, 4000, 256, 256, 256},   // square counts as landscape
    };
    for (const auto& c : cases)
        EXPECT_EQ(RasterDecoder::targetSize(c.width, c.height, c.side), QSize(c.targetWidth, c.targetHeight))
            << c.width << "x" << c.height << " at " << c.side;
}

TEST(PictureDecoder, DecodesRasterFormatsAtTheTargetSize)
{
    gui_app::ensureGuiApp();
    const QImage landscape = decoded(encoded(filled(3000, 2000, Qt::blue), "jpeg"), 1024);
    EXPECT_EQ(landscape.size(), QSize(1024, 683));
    const QImage portrait = decoded(encoded(filled(2000, 3000, Qt::blue), "jpeg"), 1024);
    EXPECT_EQ(portrait.size(), QSize(683, 1024));
    EXPECT_EQ(decoded(encoded(filled(1024, 1024, Qt::blue), "jpeg"), 1024).size(), QSize(1024, 1024));

    const struct {
        const char* format;
    } formats[] = {{"png"}, {"bmp"}, {"webp"}};
    // The centre is held to bounds and not to an exact colour, so that small shifts from coding
    // and scaling pass. A side of 200 halves the 400 × 100 picture to 200 × 50.
    for (const auto& f : formats) {
        const QImage image = decoded(encoded(filled(400, 100, QColor(0, 200, 0)), f.format, 100), 200);
        EXPECT_EQ(image.size(), QSize(200, 50)) << f.format;
        const QColor centre = image.pixelColor(100, 25);
        EXPECT_LT(centre.red(), 20) << f.format;
        EXPECT_GT(centre.green(), 180) << f.format;
    }
    // Qt writes no GIF: one red pixel, by hand.
    const QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                         "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
                         35);
    // The length of 35 is given with the literal because the GIF holds zero bytes. A side of 100
    // leaves the picture at one pixel, as raster pictures are not enlarged.
    const QImage pixel = decoded(gif, 100);
    ASSERT_EQ(pixel.size(), QSize(1, 1));
    EXPECT_EQ(pixel.pixelColor(0, 0), QColor(255, 0, 0));
}

// A bitmap stored top row first declares a negative height: it is the same picture.
TEST(PictureDecoder, DecodesABitmapStoredTopRowFirst)
{
    gui_app::ensureGuiApp();
    QImage picture = filled(40, 20, Qt::blue);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 40; ++x)
            picture.setPixelColor(x, y, Qt::red);
    // Qt writes the bottom row first. The copy gets both a negated height and its rows in reverse,
    // so the two files describe one picture; changing only one of the two would turn it upside
    // down.
    const QByteArray bottomUp = encoded(picture, "bmp");
    QByteArray topDown = bottomUp;
    // A BMP file keeps the offset of its pixels at byte 10 and the bits per pixel at byte 28, both
    // little-endian. Reading them spares the test from assuming which header and depth Qt chose.
    const qsizetype pixelsAt = qFromLittleEndian<quint32>(bottomUp.constData() + 10);
    // Rows are padded to a multiple of four bytes. At 24 bits a pixel, 40 pixels take 120 bytes,
    // and (120 + 3) / 4 * 4 leaves 120.
    const qsizetype row = (40 * qFromLittleEndian<quint16>(bottomUp.constData() + 28) / 8 + 3) / 4 * 4;
    qToLittleEndian<qint32>(-20, topDown.data() + 22);
    for (int y = 0; y < 20; ++y)
        std::memcpy(topDown.data() + pixelsAt + y * row, bottomUp.constData() + pixelsAt + (19 - y) * row, row);
    EXPECT_EQ(RasterDecoder::naturalSize(topDown), QSize(40, 20));
    // Side 40 keeps the picture's own size and side 20 halves it, so the red half must come out on
    // top with and without scaling. The natural size reported stays 40 × 20 at both.
    for (const int side : {40, 20}) {
        QSize natural;
        const QImage image = RasterDecoder::decode(topDown, side, &natural);
        EXPECT_EQ(natural, QSize(40, 20)) << side;
        ASSERT_EQ(image.size(), QSize(side, side / 2)) << side;
        EXPECT_EQ(image.pixelColor(side / 2, 0), QColor(Qt::red)) << side;
        EXPECT_EQ(image.pixelColor(side / 2, side / 2 - 1), QColor(Qt::blue)) << side;
    }
}

// The size a picture's header promises at a side is the size its decode gives there,
// for pictures of either orientation and for sides past the picture's own; none for
// bytes that are no picture.
TEST(PictureDecoder, TheSizeAtASideIsTheSizeTheDecodeGivesThere)
{
    gui_app::ensureGuiApp();
    for (const QSize size : {QSize(300, 200), QSize(20, 90)}) {
        for (const char* format : {"png", "jpg", "bmp"}) {
            const QByteArray bytes = encoded(filled(size.width(), size.height(), Qt::darkGreen), format);
            // The sides cover no scaling, scaling and the lower bound. At 37 the 300 × 200 picture
            // has a height of 24.67, where the two calculations must round alike; at 1 the 20 × 90
            // picture has a width of 0.22, which both must raise to one pixel.
            for (const int side : {4096, 300, 90, 37, 1}) {
                const std::optional<QSize> promised = RasterDecoder::sizeAt(bytes, side);
                ASSERT_TRUE(promised.has_value()) << format << " at " << side;
                EXPECT_EQ(*promised, RasterDecoder::decode(bytes, side).size()) << format << " at " << side;
            }
            // A side of 0 is treated as a side of 1 and does not give an empty size.
            EXPECT_EQ(RasterDecoder::sizeAt(bytes, 0), RasterDecoder::sizeAt(bytes, 1)) << format << ": a side of none";
        }
    }
    EXPECT_EQ(RasterDecoder::sizeAt(QByteArray("no picture at all"), 100), std::nullopt);
}

TEST(PictureDecoder, RefusesPicturesOverOneHundredMegapixelsBeforeDecoding)
{
    // Only the header: the refusal must not need the pixels.
    QByteArray header = pngHeader(10001, 10000);
    // Sixteen zero bytes are no valid pixel data. Getting the limit error and not the codec's
    // shows that the size was checked first.
    pngChunk(header, "IDAT", QByteArray(16, '\0'));
    EXPECT_EQ(errorOf(header, 1024), QStringLiteral("limit imagem de 10001 × 10000 px, acima de 100 megapixels"));
    // The string above already shows that the error is thrown; this second run reads the width and
    // height it carries.
    try {
        (void)decoded(header, 1024);
    } catch (const ImageOverPixelLimit& e) {
        EXPECT_EQ(e.width(), 10001);
        EXPECT_EQ(e.height(), 10000);
    }
    // Exactly at the limit the picture decodes.
    const QImage atLimit = decoded(greyPng(10000, 10000), 256);
    // 10000 × 10000 is 100 megapixels to the pixel, so the limit itself is allowed, while the
    // single extra column above is refused.
    EXPECT_EQ(atLimit.size(), QSize(256, 256));
}

TEST(PictureDecoder, RefusesFormatsItDoesNotRead)
{
    const QByteArray heif = QByteArray("\x00\x00\x00\x18", 4) + "ftypheic" + QByteArray(12, '\0');
    EXPECT_EQ(errorOf(heif, 100), QStringLiteral("imagem fora dos formatos lidos (heif)"));
    EXPECT_EQ(errorOf("plain text, no picture", 100), QStringLiteral("imagem fora dos formatos lidos (other)"));
    // A recognised header over broken data is the codec's failure.
    QByteArray broken = pngHeader(20, 20);
    // pngChunk() gives even this chunk a right checksum, so the damage lies in the compressed data
    // alone.
    pngChunk(broken, "IDAT", QByteArray("not deflate"));
    EXPECT_EQ(errorOf(broken, 100), QStringLiteral("codec"));
    // Those that check bytes before taking them hear it as no image.
    for (const QByteArray& refused : {heif, QByteArray("plain text, no picture"), broken})
        EXPECT_FALSE(RasterDecoder::decodes(refused));
    EXPECT_TRUE(RasterDecoder::decodes(encoded(filled(20, 10, Qt::red), "png")));
}

TEST(PictureDecoder, APictureCutShortShowsTheRowsItHoldsAndTheRestTransparent)
{
    gui_app::ensureGuiApp();
    // Red above, blue below; stored without compression so that bytes follow rows.
    QImage source(120, 80, QImage::Format_RGB32);
    source.fill(Qt::blue);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
            source.setPixel(x, y, qRgb(255, 0, 0));
    const QByteArray png = encoded(source, "png", 100);
    // The search finds the chunk's type, and the four bytes before it are its length. Stepping
    // back over them puts end where the IEND chunk begins, so left(end) drops the whole chunk and
    // nothing else.
    const qsizetype end = png.lastIndexOf("IEND") - 4;
    ASSERT_GT(end, 0);

    // Without its end chunk every row is there.
    const QImage whole = decoded(png.left(end), 1000);
    ASSERT_EQ(whole.size(), QSize(120, 80));
    // Two QImages are equal only if their formats match too, so the result is brought to the
    // format of the source first.
    EXPECT_EQ(whole.convertToFormat(QImage::Format_RGB32), source);

    // Cut through its pixels: the first rows as they are, nothing below them.
    const QImage part = decoded(png.left(end * 6 / 10), 1000);
    ASSERT_EQ(part.size(), QSize(120, 80));
    // Counts the unbroken run of source rows from the top. If rows 0 to 46 match and row 47 does
    // not, kept stays at 47, and every row from there on must be transparent. A source row turning
    // up again lower down fails as well, since it is opaque.
    int kept = 0;
    for (int y = 0; y < 80; ++y) {
        const bool fromSource = part.pixel(60, y) == source.pixel(60, y);
        if (fromSource && kept == y)
            ++kept;
        else
            EXPECT_EQ(qAlpha(part.pixel(60, y)), 0) << "row " << y << " after the last decoded row " << kept;
    }
    // With rows stored at equal length, 60 percent of the bytes is about 48 of the 80 rows. The
    // lower bound of 40 leaves room for the header and for a last row that is incomplete.
    EXPECT_GE(kept, 40) << "the red half and some blue";
    EXPECT_LT(kept, 80);

    // At a smaller side the part is scaled like a whole picture.
    const QImage small = decoded(png.left(end * 6 / 10), 60);
    ASSERT_EQ(small.size(), QSize(60, 40));
    // At half size row 5 comes from around source row 10, within the red, and row 38 from around
    // row 76, past the cut.
    EXPECT_EQ(small.pixelColor(30, 5), QColor(255, 0, 0));
    EXPECT_EQ(small.pixelColor(30, 38).alpha(), 0);

    // Only a header and no pixel: still the codec's failure.
    EXPECT_EQ(errorOf(png.left(png.indexOf("IDAT") + 8), 100), QStringLiteral("codec"));
}

TEST(PictureDecoder, DrawsSvgToFillTheSideAtItsNaturalProportion)
{
    gui_app::ensureGuiApp();
    // Unlike a raster picture, a drawing is enlarged to the side: 24 × 12 at 256 becomes 256 ×
    // 128. In the last case the side is cut from 10000 to 4096 first, and the height follows from
    // that as 2048.
    const struct {
        const char* attributes;
        int side;
        QSize size;
    } cases[] = {
        {R"(width="24" height="12")", 256, {256, 128}},           // enlarged to the side
        {R"(width="10cm")", 100, {100, 100}},                      // a missing height copies the width
        {R"(width="10cm" viewBox="0 0 200 100")", 100, {100, 50}}, // ... or follows the view box
        {R"(viewBox="0 0 0 10")", 256, {256, 256}},                // no size at all: square
        {R"(width="24" height="12")", 10000, {4096, 2048}},       // capped at 4096
    };
    for (const auto& c : cases) {
        const QImage image = decoded(svg(c.attributes), c.side);
        EXPECT_EQ(image.size(), c.size) << c.attributes;
    }
    // The drawing is scaled, not clipped: the red rectangle fills the enlarged image.
    const QImage image = decoded(svg(R"(width="24" height="12")"), 256);
    // The two points lie near opposite corners. A drawing left at its natural 24 × 12 would still
    // cover the first but not the second.
    EXPECT_EQ(image.pixelColor(2, 2), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(253, 125), QColor(255, 0, 0));
    // Clipping, which Qt's own SVG module ignores, is honoured.
    const QImage clipped = decoded(svg(R"(width="20" height="10")",
                                       R"(<clipPath id="c"><rect width="10" height="10"/></clipPath>)"
                                       R"~(<rect width="20" height="10" fill="#0000ff" clip-path="url(#c)"/>)~"),
                                   200);
    // At a side of 200 the drawing is ten times its size, so the clip of 10 units ends at x = 100.
    // The blue rectangle reaches both points, yet only the one at 50 may show it.
    EXPECT_EQ(clipped.pixelColor(50, 50), QColor(0, 0, 255));
    EXPECT_EQ(clipped.pixelColor(150, 50).alpha(), 0);
}

// Whether the SVG drawing library is mapped into this process.
bool svgLibraryMapped()
{
    // Linux lists the files mapped into a process here. If the list cannot be opened the text
    // stays empty and the answer is false.
    std::ifstream maps("/proc/self/maps");
    const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    return text.find("librsvg-2.so") != std::string::npos;
}

// The SVG library and the twenty-odd it brings cost every program start their
// mapping and binding: a process without SVG pictures never loads them.
TEST(PictureDecoder, TheSvgLibraryComesWithTheFirstSvgDrawn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a process of its own, started afresh
    // In the test's own process an SVG drawn by an earlier test would have left the library
    // mapped, and the first check would fail for no reason. The child reports through its exit
    // code: 1 for a library loaded too early, 2 for a drawing that did not come from it, 0 for
    // success. Leaving by _Exit skips exit handlers and static destructors, so they cannot alter
    // that code.
    EXPECT_EXIT(
        {
            gui_app::ensureGuiApp();
            if (svgLibraryMapped()) {
                std::fprintf(stderr, "loaded before any SVG was drawn\n");
                std::_Exit(1);
            }
            const QImage image = decoded(svg(R"(width="8" height="8")"), 16);
            if (!svgLibraryMapped() || image.pixelColor(8, 8) != QColor(255, 0, 0)) {
                std::fprintf(stderr, "the SVG was not drawn by its library\n");
                std::_Exit(2);
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The sanitiser's error must leave decode() as its own type; wrapped as a codec error it would
// read "codec" here. One input has a DOCTYPE with an internal subset, though an empty one, and the
// other leaves its g element open.
TEST(PictureDecoder, SvgRefusalsOfTheSanitiserPropagate)
{
    EXPECT_EQ(errorOf(R"(<!DOCTYPE svg [ ]><svg xmlns="http://www.w3.org/2000/svg"/>)", 100),
              QStringLiteral("SvgRefused(internalDoctype)"));
    EXPECT_EQ(errorOf("<svg xmlns=\"http://www.w3.org/2000/svg\"><g></svg>", 100), QStringLiteral("SvgRefused(notXml)"));
}

TEST(PictureDecoder, MetafilesAreDrawnThroughSvgWithTheirFontsMapped)
{
    gui_app::ensureGuiApp();
    const QImage wmf = decoded(redWmf(), 192);
    EXPECT_EQ(wmf.size(), QSize(192, 96)); // 96 × 48 natural, enlarged to the side
    EXPECT_EQ(wmf.pixelColor(96, 48), QColor(255, 0, 0));

    // The mapping notes each question and answers with a name that the metafile does not contain,
    // so finding that name in the SVG proves that the answer was used. Comparing the whole list
    // also proves that it was asked just once for the one font.
    QStringList asked;
    const QString text = QString::fromUtf8(PictureDecoder::metafileToSvgBytes(
        textWmf(), [&asked](const QString& family, bool bold, bool italic) {
            asked << family + QLatin1Char('/') + QString::number(bold) + QString::number(italic);
            return QStringLiteral("Mapped Face");
        }));
    EXPECT_EQ(asked, QStringList{QStringLiteral("Arial/11")});
    EXPECT_TRUE(text.contains(QLatin1String(R"(font-family="Mapped Face")"))) << qPrintable(text);

    // The first four bytes are enough for the data to be taken for a metafile. The zeros after
    // them must then fail as a bad header and not as an unknown format.
    EXPECT_EQ(errorOf(QByteArray("\xD7\xCD\xC6\x9A", 4) + QByteArray(40, '\0'), 100),
              QStringLiteral("MetafileRefused(badHeader)"));
}

TEST(PictureDecoder, RegistryFontsNameTheEngineFaceThenItsFamily)
{
    gui_app::loadedRegistry();
    // registryFonts() returns the mapping, called here at once with bold set and italic not. The
    // answer is a font-family list, from which a renderer that lacks the first name takes the
    // second.
    const QString mapped = PictureDecoder::registryFonts()(QStringLiteral("Calibri"), true, false);
    EXPECT_EQ(mapped, QStringLiteral("'Pellavo Carlito bold', 'Carlito'"));
}

TEST(PictureDecoder, SvgTextInABuiltInFaceDrawsItsGlyphs)
{
    // The SVG renderer finds faces through the system font configuration: a face the
    // program registered must be one it can open, or every glyph comes out as the
    // same missing-glyph box.
    gui_app::loadedRegistry();
    const QString family = PictureDecoder::registryFonts()(QStringLiteral("Calibri"), false, false);
    // Counts the pixels that are more than half opaque. Nothing is painted behind the text, so
    // only glyphs count, and a side of 200 equals the drawing's own width, so no scaling blurs the
    // figures.
    const auto ink = [&family](const char* text) {
        // The family is escaped because it goes inside an attribute. Passing both values to one
        // arg() call fills the two places in a single pass, so a percent sign in the first is not
        // taken for a place marker.
        const QString body = QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="40">)"
                                            R"(<text x="0" y="30" font-family="%1" font-size="30">%2</text></svg>)")
                                 .arg(family.toHtmlEscaped(), QString::fromLatin1(text));
        const QImage image = PictureDecoder::decode(body.toUtf8(), 200, PictureDecoder::registryFonts());
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y).alpha() > 128;
        return count;
    };
    // Both strings have four letters, so missing-glyph boxes would give equal counts. Asking for
    // more than twice the ink in M tells real letter shapes from boxes.
    const int thin = ink("iiii");
    const int wide = ink("MMMM");
    EXPECT_GT(thin, 0);
    EXPECT_GT(wide, 2 * thin) << "i and M drew alike: the face did not load";
}

TEST(PictureDecoder, AnswersLaterOnTheContextsThreadAndNeverToAGoneContext)
{
    gui_app::ensureGuiApp();
    // Held by a pointer so that it can be destroyed in the middle of the test, while a request is
    // still open.
    auto context = std::make_unique<QObject>();
    std::vector<PictureResult> results;
    const auto collect = [&results](PictureResult r) { results.push_back(std::move(r)); };
    decodePicture(encoded(filled(300, 100, Qt::red), "png"), 150, context.get(), collect);
    decodePicture("nothing", 150, context.get(), collect);
    decodePicture(redWmf(), 100, context.get(), collect);
    EXPECT_TRUE(results.empty()); // never answered inside the call
    QElapsedTimer timer;
    timer.start();
    // Answers arrive through the event loop, so waiting without running it would never end. Each
    // turn handles events for up to 20 ms, and after ten seconds the test gives up and does not
    // hang.
    while (results.size() < 3 && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(results.size(), 3u);
    int images = 0;
    // The answers may come in any order, so each is judged by itself: one error for the text that
    // is no picture, and two images, 150 × 50 from the PNG and 100 × 50 from the metafile.
    for (const PictureResult& r : results) {
        if (r.error) {
            EXPECT_EQ(PictureDecoder::errorTypeName(r.error), QStringLiteral("PictureFormatUnsupported"));
            continue;
        }
        ++images;
        EXPECT_TRUE(r.image.size() == QSize(150, 50) || r.image.size() == QSize(100, 50)) << r.image.size().width();
    }
    EXPECT_EQ(images, 2);

    // A context gone before the answer hears nothing.
    bool called = false;
    decodePicture(encoded(filled(30, 10, Qt::red), "png"), 10, context.get(), [&called](PictureResult) { called = true; });
    // Destroyed before any events are processed, so the answer to the request above cannot have
    // been delivered yet.
    context.reset();
    timer.restart();
    // That nothing comes can only be shown by waiting, so this loop runs its full 300 ms and has
    // no early way out.
    while (timer.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(called);
}

TEST(PictureDecoder, CappedDecodingNeverExceeds4096AndAnswersNoImageOnFailure)
{
    gui_app::ensureGuiApp();
    QObject context;
    std::vector<std::optional<QImage>> results;
    decodePictureCapped(svg(R"(width="24" height="12")"), 10000, &context,
                        [&results](std::optional<QImage> image) { results.push_back(std::move(image)); });
    decodePictureCapped("nothing", 100, &context,
                        [&results](std::optional<QImage> image) { results.push_back(std::move(image)); });
    QElapsedTimer timer;
    timer.start();
    while (results.size() < 2 && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(results.size(), 2u);
    // The order of the two answers is not fixed. The slot that holds an image is taken as the good
    // one and the other must be empty; if slot 0 is empty, the next check makes sure that slot 1
    // is not.
    const int good = results[0] ? 0 : 1;
    ASSERT_TRUE(results[good]);
    EXPECT_EQ(results[good]->size(), QSize(4096, 2048));
    EXPECT_FALSE(results[1 - good]);
}

} // namespace picture_decoder_test
