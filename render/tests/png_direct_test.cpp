/*
 * Builds PNG files byte by byte and checks that PngDirect, RasterDecoder and planPicture give the
 * answers Qt's own PNG reader gives for the same bytes. A Spec goes through samples() for its
 * pixel bytes and png() for filtering, compression and chunks; readerImage() or readerSize() then
 * tells what is expected, and difference() names the first mismatch. Several tests cut or splice
 * the finished files at fixed offsets, so they depend on the layout png() writes: 8 signature
 * bytes, a 25-byte header chunk, and 12 bytes around the data of each chunk. The last test takes
 * its pictures from deck files instead. The reader's allocation limit is shared by the process, so
 * the test that changes it puts it back.
 */
#include "render/decode/png_direct.h"
#include "render/pictures/picture_decoder.h"
#include "render/pdf/pdf_prepass.h"

#include "formats/package/package.h"
#include "formats/tests/corpus_files.h"
#include "formats/zip/byte_source.h"
#include "model/tests/qstring_print.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace png_direct_test {

using namespace pellavo::render;
using namespace Qt::StringLiterals;

namespace {

// Appends the value in PNG's byte order, highest byte first, whatever the machine's own order: 13
// becomes 00 00 00 0d.
void put32(QByteArray& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xFF);
}

// Frames data as a PNG chunk of length, type, data and CRC, so it adds 12 bytes; empty data is
// allowed and gives a chunk of just those 12. The type must have at least four characters, since
// four are read from it.
QByteArray chunk(const char* type, const QByteArray& data)
{
    QByteArray out;
    // The length counts the data alone, without the type or the CRC.
    put32(out, uint32_t(data.size()));
    // PNG's CRC covers the type as well as the data but not the length, so the two are joined
    // before it is taken.
    const QByteArray typed = QByteArray(type, 4) + data;
    out += typed;
    put32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))));
    return out;
}

// Samples per pixel by PNG colour type: 3 for RGB, 2 for grey with alpha, 4 for RGBA, and 1 for
// both grey (0) and palette indices (3).
int channelsOf(int colour)
{
    return colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
}

// The Paeth predictor: whichever of left (a), above (b) and upper left (c) lies nearest to a + b -
// c. Ties go to a, then b, then c, and a decoder must break them in the same order. With a = 12, b
// = 6, c = 10 the estimate is 8, the distances are 4, 2 and 2, and b wins the tie with 6.
int paethOf(int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// What one picture file is made of.
struct Spec {
    int colour = 6;
    int width = 13;
    int height = 9;
    // Bits per sample, not per pixel; below 8, several pixels share a byte.
    int depth = 8;
    int filter = -1; // each row's filter; -1 cycles through the five
    // Roughly how many IDAT chunks to cut the stream into. A number larger than the stream's
    // length gives chunks of one byte.
    int idatParts = 1;
    // Sets the header's interlace byte and nothing else; png() still writes the rows from top to
    // bottom in a single pass.
    bool interlaced = false;
    QByteArray beforeData; // chunks between the header (and palette) and the data
    QByteArray afterData;  // chunks between the data and the end
    // Left null, no tRNS chunk is written.
    QByteArray trns;
    // Matters for colour type 3 alone: the number of PLTE entries, and the bound samples() keeps
    // its bytes under.
    int paletteSize = 256;
};

// Samples with flat runs, ramps and noise, so that every filter meets ties
// (Paeth's above all) as well as arbitrary neighbours.
std::vector<uint8_t> samples(const Spec& s)
{
    const int channels = channelsOf(s.colour);
    // Rows are padded to whole bytes, so a started byte counts as one. 13 palette pixels of two
    // bits are 26 bits: 3 full bytes and 1 more for the rest.
    const size_t rowBytes = size_t(s.width) * channels * s.depth / 8 + ((s.width * channels * s.depth) % 8 ? 1 : 0);
    std::vector<uint8_t> out(rowBytes * size_t(s.height));
    // The seed comes from the Spec's size and colour, so the same Spec gives the same bytes in
    // each run and a failure can be repeated.
    uint32_t seed = uint32_t(s.width * 7919 + s.height * 31 + s.colour);
    for (int y = 0; y < s.height; ++y)
        for (size_t i = 0; i < rowBytes; ++i) {
            // Steps for each byte, used or not; the unsigned arithmetic wraps by definition.
            seed = seed * 1103515245u + 12345u;
            uint8_t v;
            // The pattern changes every 16 bytes along a row and every two rows down. In row 0,
            // bytes 0 to 15 are flat, 16 to 31 a ramp and 32 to 47 noise; row 2 starts with the
            // ramp instead.
            switch ((y / 2 + int(i) / 16) % 3) {
            case 0: v = uint8_t(40 + (i % 4) * 10); break;           // flat per channel
            case 1: v = uint8_t(int(i) * 3 + y * 5); break;          // ramps
            default: v = uint8_t(seed >> 16); break;                 // noise
            }
            // Keeps 8-bit indices inside the palette. With two-bit pixels and 4 entries the byte
            // is 0 to 3, which packs into four indices that are in range too.
            if (s.colour == 3)
                v = uint8_t(v % s.paletteSize);
            out[size_t(y) * rowBytes + i] = v;
        }
    return out;
}

// Writes the whole file: filters the rows, compresses them as one zlib stream, then lays out
// header, palette, transparency, extra chunks, image data and end. Readers depend on this order,
// as PLTE must precede tRNS and both must precede IDAT.
QByteArray png(const Spec& s)
{
    const int channels = channelsOf(s.colour);
    // Filters look back by whole pixels, but by at least one byte: four-bit grey would come to 4 /
    // 8 = 0 and is raised to 1.
    const int bpp = std::max(1, channels * s.depth / 8);
    const std::vector<uint8_t> pixels = samples(s);
    const size_t rowBytes = pixels.size() / size_t(s.height);
    QByteArray filtered;
    for (int y = 0; y < s.height; ++y) {
        const uint8_t* row = pixels.data() + size_t(y) * rowBytes;
        const uint8_t* up = y > 0 ? row - rowBytes : nullptr;
        // With -1, row 0 has filter 0, row 4 has filter 4 and row 5 starts again at 0, so a
        // picture of nine rows meets all five.
        const int filter = s.filter >= 0 ? s.filter : y % 5;
        filtered += char(filter);
        for (size_t i = 0; i < rowBytes; ++i) {
            // Neighbours come from the unfiltered pixels, which are what a decoder has restored by
            // the time it needs them. Those left of the row or above the picture count as 0.
            const int a = i >= size_t(bpp) ? row[i - bpp] : 0, b = up ? up[i] : 0,
                      c = up && i >= size_t(bpp) ? up[i - bpp] : 0;
            const int predicted = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : filter == 4 ? paethOf(a, b, c) : 0;
            // The difference is kept modulo 256: a byte of 5 predicted as 250 is stored as 11, and
            // a decoder gets back 250 + 11 = 261, which is 5 again.
            filtered += char(uint8_t(row[i] - predicted));
        }
    }
    // Goes into compress2 as the room available and comes out as the length written, which is why
    // the buffer is cut to it afterwards.
    uLongf size = compressBound(uLong(filtered.size()));
    QByteArray z(int(size), '\0');
    compress2(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(filtered.constData()),
              uLong(filtered.size()), 9);
    z.resize(int(size));

    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    // The 13 header bytes hold width at 0, height at 4, depth at 8, colour type at 9, compression
    // at 10, filtering at 11 and interlace at 12. The calls of reheaded() name their fields by
    // these offsets.
    QByteArray ihdr;
    put32(ihdr, uint32_t(s.width));
    put32(ihdr, uint32_t(s.height));
    ihdr += char(s.depth);
    ihdr += char(s.colour);
    ihdr += char(0);
    ihdr += char(0);
    ihdr += char(s.interlaced ? 1 : 0);
    out += chunk("IHDR", ihdr);
    if (s.colour == 3) {
        QByteArray plte;
        // The values wrap at 256 so that neighbouring entries differ in all three channels: entry
        // 7 is 3, 248, 80.
        for (int i = 0; i < s.paletteSize; ++i) {
            plte += char(i * 37);
            plte += char(255 - i);
            plte += char(i * 11 + 3);
        }
        out += chunk("PLTE", plte);
    }
    if (!s.trns.isNull())
        out += chunk("tRNS", s.trns);
    out += s.beforeData;
    // Adding 1 rounds the size up and keeps it above zero, without which the loop below would not
    // advance. A stream of 700 bytes in 7 parts is cut at 101, giving six full chunks and one of
    // 94.
    const int part = std::max(1, int(z.size() / s.idatParts + 1));
    for (int at = 0; at < z.size(); at += part)
        out += chunk("IDAT", z.mid(at, part));
    out += s.afterData;
    out += chunk("IEND", {});
    return out;
}

// The change runs last, so it can also override the colour and size given here.
Spec make(int colour, int width, int height, const std::function<void(Spec&)>& change = {})
{
    Spec s;
    s.colour = colour;
    s.width = width;
    s.height = height;
    if (change)
        change(s);
    return s;
}

// A pHYs chunk of pixels per unit across and down; unit 1 is the metre, 0 leaves the unit unknown
// and gives just a ratio.
QByteArray phys(uint32_t x, uint32_t y, int unit)
{
    QByteArray data;
    put32(data, x);
    put32(data, y);
    data += char(unit);
    return chunk("pHYs", data);
}

// The expected answer: Qt's reader on the same bytes. An invalid target means the picture's own
// size with no scaling asked for; a null image means the reader failed, and error then holds its
// words.
QImage readerImage(const QByteArray& bytes, QSize target, QString* error = nullptr)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // Holds the reader to its PNG handler even when a damaged file no longer looks like a PNG.
    reader.setDecideFormatFromContent(false);
    if (target.isValid())
        reader.setScaledSize(target);
    QImage image = reader.read();
    if (error)
        *error = reader.errorString();
    return image;
}

// Everything a caller may see of the two images, told apart at the first difference.
std::string difference(const QImage& a, const QImage& b)
{
    // Format and size are compared first because the byte loop at the end reads both images by the
    // width, height and depth of the first.
    if (a.format() != b.format())
        return "format " + std::to_string(a.format()) + " against " + std::to_string(b.format());
    if (a.size() != b.size())
        return "size " + std::to_string(a.width()) + "x" + std::to_string(a.height()) + " against "
               + std::to_string(b.width()) + "x" + std::to_string(b.height());
    if (a.bytesPerLine() != b.bytesPerLine())
        return "bytes per line";
    if (a.colorTable() != b.colorTable())
        return "colour table";
    if (a.colorSpace() != b.colorSpace())
        return "colour space";
    if (a.dotsPerMeterX() != b.dotsPerMeterX() || a.dotsPerMeterY() != b.dotsPerMeterY())
        return "dots per metre " + std::to_string(a.dotsPerMeterX()) + "," + std::to_string(a.dotsPerMeterY())
               + " against " + std::to_string(b.dotsPerMeterX()) + "," + std::to_string(b.dotsPerMeterY());
    if (a.offset() != b.offset())
        return "offset";
    if (a.textKeys() != b.textKeys())
        return "text keys " + a.textKeys().join(u',').toStdString() + " against " + b.textKeys().join(u',').toStdString();
    for (const QString& key : a.textKeys())
        if (a.text(key) != b.text(key))
            return "text of " + key.toStdString();
    // Stops at the last pixel's byte. QImage pads its lines to four bytes, so 13 pixels of 8 bits
    // take 16, and the three left over carry no picture.
    const qsizetype used = qsizetype(a.width()) * a.depth() / 8;
    for (int y = 0; y < a.height(); ++y)
        for (qsizetype i = 0; i < used; ++i)
            if (a.constScanLine(y)[i] != b.constScanLine(y)[i])
                return "byte " + std::to_string(i) + " of row " + std::to_string(y) + ": "
                       + std::to_string(a.constScanLine(y)[i]) + " against " + std::to_string(b.constScanLine(y)[i]);
    // An empty string means the images are alike; the tests compare with "" so that a failure
    // prints the difference itself.
    return {};
}

struct Case {
    const char* name;
    Spec spec;
    std::vector<QSize> targets; // besides the picture's own size
};

std::vector<Case> decodedCases()
{
    // For pictures of 13 x 9: both sides shrunk unevenly, down to a single pixel, the width less
    // by one, the height alone and the width alone.
    const std::vector<QSize> shrinks = {{7, 5}, {1, 1}, {12, 9}, {13, 2}, {6, 9}};
    std::vector<Case> cases;
    for (int colour : {0, 2, 3, 4, 6})
        for (int filter = 0; filter <= 4; ++filter)
            cases.push_back({"each filter alone", make(colour, 13, 9, [&](Spec& s) { s.filter = filter; }), shrinks});
    // Widths down to one pixel, where a row has no left neighbour at all or just a few, and widths
    // that are not a multiple of four.
    for (int colour : {2, 6})
        for (int width : {1, 2, 3, 4, 5, 31})
            cases.push_back({"narrow and odd widths", make(colour, width, 6),
                             {{1, 1}, {1, 3}}});
    cases.push_back({"one row", make(6, 17, 1), {{5, 1}}});
    // For RGB, tRNS names one colour as three 16-bit samples, here 40 in each channel.
    cases.push_back({"a transparent colour",
                     make(2, 13, 9, [](Spec& s) { s.trns = QByteArray::fromHex("002800280028"); }), shrinks});
    cases.push_back({"palette alpha shorter than the palette", make(3, 13, 9, [](Spec& s) {
                         // Alpha for the first three of 40 entries: 0, 255 and 128. PNG takes the
                         // entries past the end of tRNS as opaque.
                         s.trns = QByteArray::fromHex("00ff80");
                         s.paletteSize = 40;
                     }),
                     shrinks});
    cases.push_back({"a short palette", make(3, 13, 9, [](Spec& s) { s.paletteSize = 5; }), {{7, 5}}});
    cases.push_back({"data in many chunks", make(6, 40, 30, [&](Spec& s) { s.idatParts = 7; }), {{20, 15}}});
    // The stream's header and check sum cut across chunks too.
    cases.push_back({"data in chunks of a byte", make(6, 40, 30, [&](Spec& s) { s.idatParts = 1 << 20; }), {{20, 15}}});
    // afterData follows straight on the last IDAT, so the empty chunk still belongs to the
    // unbroken run of image data that PNG demands.
    cases.push_back({"an empty data chunk among them",
                     make(6, 40, 30, [&](Spec& s) { s.afterData = chunk("IDAT", {}); }), {}});
    // The two densities differ so that swapping across and down would show.
    cases.push_back({"dots per metre", make(6, 13, 9, [](Spec& s) { s.beforeData = phys(11811, 2835, 1); }), shrinks});
    cases.push_back({"dots per metre of grey", make(0, 13, 9, [](Spec& s) { s.beforeData = phys(11811, 2835, 1); }),
                     shrinks});
    cases.push_back({"a pHYs of no unit", make(2, 13, 9, [](Spec& s) { s.beforeData = phys(5000, 3000, 0); }), shrinks});
    cases.push_back({"texts before and after the data", make(6, 13, 9, [](Spec& s) {
                         // The _ba literal keeps the zero byte between key and text, where a plain
                         // character pointer would end the string. The last byte of the first text
                         // is Latin-1, the encoding of tEXt, and not valid UTF-8.
                         s.beforeData = chunk("tEXt", "Title\0Caf\xe9"_ba) + chunk("tEXt", "Software\0x"_ba);
                         s.afterData = chunk("tEXt", "Comment\0late"_ba);
                     }),
                     {{7, 5}}});
    cases.push_back({"a repeated text key", make(2, 13, 9, [](Spec& s) {
                         s.beforeData = chunk("tEXt", "Title\0one"_ba) + chunk("tEXt", "Title\0two"_ba);
                     }),
                     {}});
    cases.push_back({"primaries, significant bits and time, which change nothing", make(6, 13, 9, [](Spec& s) {
                         s.beforeData = chunk("cHRM", QByteArray::fromHex("00007a25000080830000f9ff000080e9"
                                                                          "000075300000ea6000003a980000176f"))
                                        + chunk("sBIT", QByteArray::fromHex("05060507"))
                                        + chunk("tIME", QByteArray::fromHex("07e60102030405"));
                     }),
                     {{7, 5}}});
    cases.push_back({"an unknown ancillary chunk", make(6, 13, 9, [](Spec& s) {
                         // A lower-case first letter marks a chunk as ancillary, so a reader that
                         // does not know it may skip it; compare CRIT in the next test, which may
                         // not be skipped.
                         s.beforeData = chunk("prVW", "abc");
                         s.afterData = chunk("iDOT", "x");
                     }),
                     {}});
    cases.push_back({"a larger picture", make(6, 839, 1024),
                     {{419, 512}, {300, 366}, {100, 122}, {1, 1}}});
    cases.push_back({"a larger RGB picture", make(2, 640, 481), {{320, 241}, {333, 250}}});
    return cases;
}

} // namespace

// Every plain kind of picture, each filter, odd widths, transparency, texts and
// shrunk sizes: the direct decode is the reader's image, to the byte.
TEST(PngDirect, DecodesThePlainKindsAsTheReaderDoesAtEverySize)
{
    for (const Case& c : decodedCases()) {
        const QByteArray bytes = png(c.spec);
        std::vector<QSize> targets = c.targets;
        // The invalid size asks for the picture as it is, with no target. The same size named
        // outright is added below, since the two are different requests to the reader.
        targets.insert(targets.begin(), QSize());
        targets.push_back(QSize(c.spec.width, c.spec.height)); // asked for at its own size
        for (const QSize& target : targets) {
            const std::string where = std::string(c.name) + ", colour " + std::to_string(c.spec.colour) + ", "
                                      + std::to_string(c.spec.width) + "x" + std::to_string(c.spec.height)
                                      + ", filter " + std::to_string(c.spec.filter) + ", at "
                                      + std::to_string(target.width()) + "x" + std::to_string(target.height());
            const QImage expected = readerImage(bytes, target);
            ASSERT_FALSE(expected.isNull()) << where;
            const std::optional<QImage> direct = PngDirect::decode(bytes, target);
            // Has to be an ASSERT, as the next line dereferences the result.
            ASSERT_TRUE(direct.has_value()) << where << ": left to the reader";
            EXPECT_EQ(difference(*direct, expected), "") << where;
        }
    }
}

// What the reader may answer otherwise is left to it: none here, and through the
// picture decoder the reader's own answer, the part of a broken picture included.
TEST(PngDirect, LeavesToTheReaderWhatItMayAnswerOtherwise)
{
    const QByteArray plain = png(make(6, 13, 9));
    const auto withChunk = [](const QByteArray& extra) {
        return png(make(6, 13, 9, [&](Spec& s) { s.beforeData = extra; }));
    };
    // Flips one bit and leaves the chunk's stored CRC as it was, so the two no longer agree.
    const auto flipped = [](QByteArray bytes, qsizetype at) {
        bytes[at] = char(bytes[at] ^ 0x40);
        return bytes;
    };
    // The type takes four of these eight bytes, so this is the fifth byte of the image data and
    // dataAt + 5 the tenth.
    const qsizetype dataAt = plain.indexOf("IDAT") + 8;
    // The plain picture's header over other image data, its chunks' CRCs right.
    const auto withData = [&plain](const QByteArray& raw, const std::function<void(QByteArray&)>& spoil = {}) {
        uLongf size = compressBound(uLong(raw.size()));
        QByteArray z(int(size), '\0');
        compress2(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()),
                  uLong(raw.size()), 9);
        z.resize(int(size));
        // Spoiling comes before chunk() takes its CRC, so the chunk itself is sound and the fault
        // can be found in the zlib stream alone.
        if (spoil)
            spoil(z);
        // The cut lies four bytes before the type, where the length field of the old IDAT begins.
        return plain.left(plain.indexOf("IDAT") - 4) + chunk("IDAT", z) + chunk("IEND", {});
    };
    // The zlib header's two bytes, its check bits made right.
    const auto streamHeader = [](QByteArray& z, int cmf, int flags) {
        // zlib wants the two bytes, read as one big-endian number, to be a multiple of 31. For
        // 0x79 and 0 that is 30976, which leaves 7, so 24 is put in the low five bits and makes
        // 31000. For 0x78 and 0x20 it is 30752, already a multiple, and the outer remainder turns
        // the 31 into 0.
        z[0] = char(cmf);
        z[1] = char(flags | (31 - (cmf * 256 + flags) % 31) % 31);
    };
    // Raw RGBA rows 13 pixels wide: a filter byte, then 52 bytes of samples. The given filter goes
    // on the first row, the others have 0.
    const auto rows = [](int count, char firstFilter = 0) {
        QByteArray raw;
        for (int y = 0; y < count; ++y)
            raw += char(y == 0 ? firstFilter : 0) + QByteArray(13 * 4, '\x20');
        return raw;
    };
    // Damage at byte 17 hits the width, as the header's data starts at byte 16. The three changed
    // stream headers have valid check bits, so what is wrong is the meaning: 0x79 names method 9
    // instead of deflate's 8, 0x88 a window of 64 KiB, and 0x20 sets the dictionary flag.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"sixteen bits", png(make(6, 13, 9, [&](Spec& s) { s.depth = 16; }))},
        {"four bits of grey", png(make(0, 13, 9, [&](Spec& s) { s.depth = 4; }))},
        {"a palette of two bits", png(make(3, 13, 9, [&](Spec& s) { s.depth = 2; s.paletteSize = 4; }))},
        {"grey with a transparent level",
         png(make(0, 13, 9, [&](Spec& s) { s.trns = QByteArray::fromHex("0010"); }))},
        {"interlaced", png(make(6, 13, 9, [&](Spec& s) { s.interlaced = true; }))},
        {"a gamma", withChunk(chunk("gAMA", QByteArray::fromHex("0000b18f")))},
        {"the sRGB space", withChunk(chunk("sRGB", QByteArray(1, '\0')))},
        {"an offset", withChunk(chunk("oFFs", QByteArray::fromHex("000000050000000700")))},
        {"a compressed text", withChunk(chunk("zTXt", "Title\0\0x\x9c\x03\0\0\0\0\x01"_ba))},
        {"an unknown critical chunk", withChunk(chunk("CRIT", "x"))},
        {"a damaged data byte (CRC)", flipped(plain, dataAt + 5)},
        {"a damaged header (CRC)", flipped(plain, 17)},
        {"cut short in the data", plain.left(dataAt + 40)},
        {"cut before the end chunk", plain.left(plain.size() - 12)},
        {"a filter type past the five", withData(rows(9, 7))},
        {"data for fewer rows", withData(rows(8))},
        {"data for more rows", withData(rows(9) + QByteArray(5, '\0'))},
        {"a wrong check sum", withData(rows(9), [](QByteArray& z) { z[z.size() - 1] = char(z[z.size() - 1] ^ 1); })},
        {"bytes after the stream", withData(rows(9), [](QByteArray& z) { z += "xy"; })},
        {"a stream header's check bits wrong", withData(rows(9), [](QByteArray& z) { z[1] = char(z[1] ^ 1); })},
        {"a stream of another method", withData(rows(9), [&](QByteArray& z) { streamHeader(z, 0x79, 0); })},
        {"a stream window past 32 KiB", withData(rows(9), [&](QByteArray& z) { streamHeader(z, 0x88, 0); })},
        {"a preset dictionary", withData(rows(9), [&](QByteArray& z) { streamHeader(z, 0x78, 0x20); })},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(PngDirect::decode(c.bytes).has_value()) << c.name;
        EXPECT_FALSE(PngDirect::decode(c.bytes, QSize(7, 5)).has_value()) << c.name;
        // The picture decoder answers as the reader alone did.
        QString readerError;
        const QImage expected = readerImage(c.bytes, {}, &readerError);
        try {
            const QImage decoded = RasterDecoder::decode(c.bytes, 4096);
            // Images are compared when the reader gave one. An exception from the picture decoder
            // is accepted just where the reader failed as well.
            if (!expected.isNull()) {
                EXPECT_EQ(difference(decoded, expected), "") << c.name;
            }
        } catch (const PictureCodecError& e) {
            EXPECT_TRUE(expected.isNull()) << c.name << ": " << e.what();
        }
    }
    // A palette shorter than the indices the data holds.
    QByteArray wide = png(make(3, 13, 9, [](Spec& s) { s.filter = 0; }));
    const qsizetype plteAt = wide.indexOf("PLTE") - 4;
    // Swaps the PLTE chunk for one with its first 16 entries. The data starts 8 bytes into the
    // chunk, and the old chunk spans 12 + 256 * 3 = 780 bytes. The pixels keep their indices, the
    // first of which is 40.
    wide = wide.left(plteAt) + chunk("PLTE", wide.mid(plteAt + 8, 3 * 16)) + wide.mid(plteAt + 12 + 768);
    EXPECT_FALSE(PngDirect::decode(wide).has_value()) << "indices past a palette of 16";
    // Larger than asked is the reader's too.
    EXPECT_FALSE(PngDirect::decode(plain, QSize(14, 9)).has_value());
}

// The size Qt's PNG reader tells, as the picture decoder's reader is set up.
std::optional<QSize> readerSize(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setDecideFormatFromContent(false);
    // Asks for the size without decoding pixels, so files whose image data is damaged can still
    // have an answer.
    const QSize size = reader.size();
    // Turns the reader's invalid or empty size into no value, so that it can be compared directly
    // with the optional sizes under test.
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    return size;
}

// The picture's header with `field` (bytes from its start) in place of its own, the
// header's CRC made right again.
QByteArray reheaded(const QByteArray& bytes, int at, const QByteArray& field)
{
    // The header's 13 data bytes start after the signature (8), length (4) and type (4). Replacing
    // a field by one of equal length keeps them 13, and the rest of the file resumes at 33, past
    // the old CRC.
    QByteArray ihdr = bytes.mid(16, 13);
    ihdr.replace(at, field.size(), field);
    return bytes.left(8) + chunk("IHDR", ihdr) + bytes.mid(33);
}

// A picture's size read from its header is the reader's: where it answers at all,
// the very size the reader tells, and where the reader may refuse or stop before the
// image data (damage, fields out of range, chunks it may act on) it leaves the
// answer to the reader, so the picture decoder's natural size is the reader's
// always.
TEST(PngDirect, TheSizeReadFromTheHeaderIsTheReaders)
{
    const QByteArray plain = png(make(6, 13, 9));
    const auto before = [](const QByteArray& extra, int colour = 6) {
        return png(make(colour, 13, 9, [&](Spec& s) { s.beforeData = extra; }));
    };
    const auto flipped = [](QByteArray bytes, qsizetype at) {
        bytes[at] = char(bytes[at] ^ 0x40);
        return bytes;
    };
    const QByteArray gamma = chunk("gAMA", QByteArray::fromHex("0000b18f"));
    const QByteArray withGamma = before(gamma);
    QByteArray noPalette = png(make(3, 13, 9));
    {
        const qsizetype plteAt = noPalette.indexOf("PLTE") - 4;
        // Takes out the entire chunk, its 12 bytes of framing and 256 entries of three bytes.
        noPalette.remove(plteAt, 12 + 768);
    }
    QByteArray widePalette = png(make(3, 13, 9, [](Spec& s) { s.depth = 2; s.paletteSize = 4; }));
    {
        const qsizetype plteAt = widePalette.indexOf("PLTE") - 4;
        // Five entries where two-bit indices can reach four. The old chunk had 4 * 3 = 12 bytes of
        // data, hence the 24 to skip.
        widePalette = widePalette.left(plteAt) + chunk("PLTE", QByteArray(15, '\x40')) + widePalette.mid(plteAt + 24);
    }
    QByteArray bigText(int(2 << 20), 'x');
    // Overwrites the first six bytes instead of inserting, so the chunk stays at 2 MiB with a
    // proper key and its zero byte.
    bigText.replace(0, 6, QByteArray("Title\0", 6));
    // Damage inside the image data still counts as answerable, since the size is settled before
    // it. The limits are met from both sides: 1000000 is accepted as a width, and 000f4241 is
    // 1000001. The second header is the 25 bytes after the signature, a complete IHDR chunk.
    const struct {
        const char* name;
        QByteArray bytes;
        bool direct; // told without the reader
    } cases[] = {
        {"grey", png(make(0, 13, 9)), true},
        {"RGB", png(make(2, 40, 3)), true},
        {"a palette", png(make(3, 13, 9)), true},
        {"grey with alpha", png(make(4, 1, 17)), true},
        {"RGBA in parts", png(make(6, 13, 9, [](Spec& s) { s.idatParts = 3; })), true},
        {"sixteen bits", png(make(6, 13, 9, [](Spec& s) { s.depth = 16; })), true},
        {"four bits of grey", png(make(0, 13, 9, [](Spec& s) { s.depth = 4; })), true},
        {"a palette of two bits", png(make(3, 13, 9, [](Spec& s) { s.depth = 2; s.paletteSize = 4; })), true},
        {"interlaced", png(make(6, 13, 9, [](Spec& s) { s.interlaced = true; })), true},
        {"grey with a transparent level", png(make(0, 13, 9, [](Spec& s) { s.trns = QByteArray::fromHex("0010"); })),
         true},
        {"a gamma, primaries, dots and a text",
         before(gamma + chunk("cHRM", QByteArray(32, '\x01')) + phys(3780, 3780, 1) + chunk("tEXt", "Title\0x"_ba)),
         true},
        {"the sRGB space", before(chunk("sRGB", QByteArray(1, '\0'))), true},
        {"a broken colour profile", before(chunk("iCCP", "icc\0\0x\x9c\x03\0\0\0\0\x01"_ba)), true},
        {"a compressed text", before(chunk("zTXt", "Title\0\0x\x9c\x03\0\0\0\0\x01"_ba)), true},
        {"the widest side libpng reads", png(make(0, 1000000, 1)), true},
        {"a damaged data byte (CRC)", flipped(plain, plain.indexOf("IDAT") + 9), true},
        {"cut short in the data", plain.left(plain.indexOf("IDAT") + 10), true},

        {"a damaged header (CRC)", flipped(plain, 17), false},
        {"a damaged gamma (CRC)", flipped(withGamma, withGamma.indexOf("gAMA") + 5), false},
        {"cut before the data", withGamma.left(withGamma.indexOf("gAMA") + 6), false},
        {"cut in the header", plain.left(30), false},
        {"a side past libpng's", reheaded(plain, 0, QByteArray::fromHex("000f4241")), false},
        {"a side of nothing", reheaded(plain, 4, QByteArray::fromHex("00000000")), false},
        {"a side past 31 bits", reheaded(plain, 0, QByteArray::fromHex("80000001")), false},
        {"three bits", reheaded(plain, 8, QByteArray::fromHex("03")), false},
        {"a colour type of five", reheaded(plain, 9, QByteArray::fromHex("05")), false},
        {"a palette of sixteen bits", reheaded(png(make(3, 13, 9)), 8, QByteArray::fromHex("10")), false},
        {"four bits of RGB", reheaded(png(make(2, 13, 9)), 8, QByteArray::fromHex("04")), false},
        {"another compression", reheaded(plain, 10, QByteArray::fromHex("01")), false},
        {"another filtering", reheaded(plain, 11, QByteArray::fromHex("01")), false},
        {"another interlace", reheaded(plain, 12, QByteArray::fromHex("02")), false},
        {"a palette picture without its palette", noPalette, false},
        {"a palette longer than its depth holds", widePalette, false},
        {"a palette in a grey picture", before(chunk("PLTE", QByteArray(6, '\x10')), 0), false},
        {"an unknown critical chunk", before(chunk("CRIT", "x")), false},
        {"an unknown ancillary chunk", before(chunk("prVt", "x")), false},
        {"a large text", before(chunk("tEXt", bigText)), false},
        {"a second header", before(plain.mid(8, 25)), false},
    };
    for (const auto& c : cases) {
        const std::optional<QSize> reader = readerSize(c.bytes);
        const std::optional<QSize> direct = PngDirect::readerSize(c.bytes);
        // Checks both ways: a case must be answered when marked so, and must be left alone when
        // not. Answering too much is as much a failure as answering too little.
        EXPECT_EQ(direct.has_value(), c.direct) << c.name;
        if (direct) {
            EXPECT_EQ(direct, reader) << c.name;
        }
        // Holds for both halves of the table: where the direct reading gives nothing, the picture
        // decoder must still end at the reader's answer, even when that is none.
        EXPECT_EQ(RasterDecoder::naturalSize(c.bytes), reader) << c.name;
    }
}

// The decoder's raster road takes the direct decode: its answer for a picture at
// a side it shrinks to is the reader's at that scaled size.
TEST(PngDirect, ThePictureDecoderGivesTheReadersImageAtItsTargetSize)
{
    const QByteArray bytes
        = png(make(6, 300, 200, [&](Spec& s) { s.idatParts = 3; s.beforeData = phys(3780, 3780, 1); }));
    // The longer side is 300, so the first two limits leave the picture as it is and the others
    // shrink it, from one pixel less down to a side of 1.
    for (int side : {4096, 300, 299, 150, 7, 1}) {
        const QSize target = RasterDecoder::targetSize(300, 200, side);
        // A picture that keeps its size is expected as the reader gives it with no scaled size
        // set.
        const QImage expected = readerImage(bytes, target == QSize(300, 200) ? QSize() : target);
        EXPECT_EQ(difference(RasterDecoder::decode(bytes, side), expected), "") << side;
    }
}

// A PDF plan holds the reader's picture as straight RGBA bytes, at its own size and
// shrunk, whatever the picture's kind.
TEST(PngDirect, APdfPlanHoldsTheReadersPixelsAsRgba)
{
    for (const int colour : {0, 2, 3, 4, 6}) {
        const QByteArray bytes = png(make(colour, 61, 40, [](Spec& s) { s.trns = {}; }));
        for (const int limit : {61, 30}) {
            const auto plan = planPicture(bytes, std::nullopt, limit, PdfImageQuality::original, false);
            ASSERT_TRUE(plan.has_value()) << colour;
            // At a limit of 61 the width just fits and nothing is shrunk. At 30 the height is 40 *
            // 30 / 61 = 19.67, rounded to 20.
            const QSize target = limit == 61 ? QSize() : QSize(30, 20);
            const QImage expected = readerImage(bytes, target).convertToFormat(QImage::Format_RGBA8888);
            ASSERT_EQ(plan->pixelWidth, expected.width()) << colour;
            // RGBA8888 has four bytes a pixel, so its lines need no padding and the image's memory
            // can be compared as one run of bytes.
            EXPECT_EQ(plan->bytes, QByteArray(reinterpret_cast<const char*>(expected.constBits()),
                                              expected.sizeInBytes()))
                << "colour " << colour << " at " << limit;
        }
    }
}

// The PDF decodes what the editor decodes: a picture within the pixel limit that
// Qt's reader, at the process's allocation limit, would refuse at its own size is
// planned at its own size all the same, and one shrunk is read.
TEST(PngDirect, ThePdfPlansAtItsOwnSizeWhatTheReaderAloneWouldRefuse)
{
    // 4096 rows of 8192 * 4 bytes are 128 MiB exactly; the one row more puts the picture 32768
    // bytes over.
    const int width = 8192, height = 4097; // four bytes a pixel: just over 128 MiB
    QByteArray raw;
    // Filter byte 0 and then one colour repeated, 32769 bytes a row.
    const QByteArray row = QByteArray(1, '\0') + QByteArray("\x10\x20\x30\xff").repeated(width);
    raw.reserve(row.size() * height);
    for (int y = 0; y < height; ++y)
        raw += row;
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray z(qsizetype(size), '\0');
    // The fastest level, as the input is over 128 MiB and its equal rows shrink well at any
    // setting.
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()),
                        uLong(raw.size()), 1),
              Z_OK);
    z.resize(qsizetype(size));
    // Frees the uncompressed rows before the decoding below needs buffers of the same size.
    raw = QByteArray();
    QByteArray ihdr;
    put32(ihdr, width);
    put32(ihdr, height);
    // Eight bits, colour type 6, and zeros for compression, filtering and interlace.
    ihdr += QByteArray::fromHex("0806000000");
    const QByteArray bytes = QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", z) + chunk("IEND", {});

    // The limit is the process's: the picture decoder raises it.
    const int kept = QImageReader::allocationLimit();
    for (const int limit : {128, 512}) {
        QImageReader::setAllocationLimit(limit);
        // Shows that the picture tests what it should: the reader alone refuses it at a limit of
        // 128 MiB and reads it at 512, while the plans below must succeed at both.
        EXPECT_EQ(readerImage(bytes, {}).isNull(), limit == 128) << limit;
        const auto whole = planPicture(bytes, std::nullopt, width, PdfImageQuality::original, false);
        ASSERT_TRUE(whole.has_value()) << limit;
        EXPECT_EQ(std::make_pair(whole->pixelWidth, whole->pixelHeight), std::make_pair(width, height)) << limit;
        const auto shrunk = planPicture(bytes, std::nullopt, 4096, PdfImageQuality::original, false);
        ASSERT_TRUE(shrunk.has_value()) << limit;
        EXPECT_EQ(shrunk->pixelWidth, 4096);
    }
    // Tests that run later in the same process would otherwise read under the limit of 512.
    QImageReader::setAllocationLimit(kept);
}

// The pictures of the shared decks, at their own size and shrunk: each plain one
// decodes directly, to the reader's image.
TEST(PngDirect, CorpusPicturesDecodeAsTheReaderDoes)
{
    QStringList decks = pellavo::formats::testing::pptxCorpusFiles() + pellavo::formats::testing::odpCorpusFiles();
    if (decks.isEmpty())
        GTEST_SKIP() << "no corpus under " PELLAVO_SHARED_DATA;
    // Counts the direct decodes, so that the test cannot pass by leaving each picture to the
    // reader.
    int direct = 0;
    for (const QString& path : decks) {
        std::optional<pellavo::formats::Package> package;
        try {
            package.emplace(pellavo::formats::Package::open(pellavo::formats::FileByteSource::open(path)));
        } catch (const std::exception&) {
            // Decks that cannot be opened as packages are passed over, as this test is about their
            // pictures.
            continue;
        }
        for (const auto& entry : package->index().entries()) {
            const auto bytes = package->tryReadBytes(entry.name);
            // Goes by the first bytes of an entry, not by its name.
            if (!bytes || !bytes->startsWith("\x89PNG"))
                continue;
            const QSize natural = PngDirect::declaredSize(*bytes).value_or(QSize());
            if (const auto told = PngDirect::readerSize(*bytes)) {
                EXPECT_EQ(told, readerSize(*bytes)) << path.toStdString() << " " << entry.name.toStdString();
            }
            for (const QSize target : {QSize(), RasterDecoder::targetSize(natural.width(), natural.height(), 333),
                                       RasterDecoder::targetSize(natural.width(), natural.height(), 64)}) {
                // An unchanged size is turned into no target, so both decoders are asked for the
                // plain picture and not for a scaling to its own size.
                const std::optional<QImage> decoded = PngDirect::decode(*bytes, target == natural ? QSize() : target);
                // Being left to the reader is a valid answer here; a picture that was decoded must
                // match.
                if (!decoded)
                    continue;
                ++direct;
                EXPECT_EQ(difference(*decoded, readerImage(*bytes, target == natural ? QSize() : target)), "")
                    << path.toStdString() << " " << entry.name.toStdString() << " at " << target.width() << "x"
                    << target.height();
            }
        }
    }
    EXPECT_GT(direct, 0) << "no corpus picture was decoded directly";
}

} // namespace png_direct_test
