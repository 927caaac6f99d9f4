// Picture bytes brought into a document: what is refused and why, and the media
// item of an accepted picture. The bytes are made here, header by header.
#include "core/format/media_intake.h"

#include "model/base/sha256.h"
#include "model/document/presentation.h"
#include "model/entity/ids.h"
#include "model/media/media_source.h"
#include "model/tests/real_deck.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace media_intake_test {

using namespace pellavo::core;
using namespace pellavo::model;
namespace real = pellavo::model::testing::real;

namespace {

// Works bit by bit from the low end. The subtraction turns the lowest bit into a mask: 1 gives all
// ones and applies the polynomial, 0 gives zero and leaves a plain shift. Empty data returns 0,
// since the starting value is just inverted.
uint32_t crc32(const QByteArray& data)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        // The cast keeps a byte such as 0x89 from being sign-extended where char is signed, which
        // would disturb the upper 24 bits.
        crc ^= uint8_t(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void bigEndian(QByteArray& out, uint32_t value)
{
    // The shift is a signed int so that it can fall below zero and end the loop. A value of 13 is
    // written as 00 00 00 0D.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xFF));
}

void littleEndian16(QByteArray& out, uint16_t value)
{
    // Low byte first, as GIF stores its sizes: 10001 is 0x2711 and becomes 11 27.
    out.append(char(value & 0xFF));
    out.append(char(value >> 8));
}

void chunk(QByteArray& out, const char* type, const QByteArray& data)
{
    bigEndian(out, uint32_t(data.size()));
    // Takes exactly four bytes of type, without the terminator. The checksum covers type and data
    // but not the length, so the length is written before the body is put together.
    const QByteArray body = QByteArray(type, 4) + data;
    out.append(body);
    bigEndian(out, crc32(body));
}

// A PNG whose header declares width x height, with correct checksums and no pixels.
QByteArray pngHeader(uint32_t width, uint32_t height)
{
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr;
    bigEndian(ihdr, width);
    bigEndian(ihdr, height);
    // The length is given because the zero bytes would end a plain C string early. With the two
    // sizes these five bytes bring IHDR to 13.
    ihdr.append("\x08\x02\x00\x00\x00", 5);
    chunk(out, "IHDR", ihdr);
    chunk(out, "IDAT", {});
    chunk(out, "IEND", {});
    return out;
}

QByteArray realPng()
{
    QImage image(3, 2, QImage::Format_RGB32);
    // A new QImage holds undefined pixels; filling it makes the encoded picture predictable.
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A one-frame GIF of width x height whose pixels are never needed.
QByteArray gif(uint16_t width, uint16_t height)
{
    QByteArray out("GIF89a");
    littleEndian16(out, width);
    littleEndian16(out, height);
    out.append("\x80\x00\x00", 3);
    out.append("\x00\x00\x00\xff\xff\xff", 6);
    out.append(',');
    littleEndian16(out, 0);
    littleEndian16(out, 0);
    // The size is written twice, for the whole screen and for the one frame at 0, 0. Both must
    // agree for the frame to fill the picture.
    littleEndian16(out, width);
    littleEndian16(out, height);
    out.append('\x00');
    out.append("\x02\x02\x44\x01\x00;", 6);
    return out;
}

// The fixed seed makes every new Intake draw the same series of ids, while calls on one Intake go
// on along that series. The last test needs both.
struct Intake {
    Presentation presentation = real::unchecked({real::root({}, {})});
    std::unique_ptr<RandomIdSource> ids = RandomIdSource::seeded(63);

    MediaIntakeResult operator()(const QByteArray& bytes, std::optional<QString> name = std::nullopt)
    {
        return MediaIntake::intakeImage(bytes, *ids, presentation, std::move(name));
    }
};

} // namespace

TEST(MediaIntake, RefusesWhatMayNotEnter)
{
    Intake intake;
    QByteArray big = realPng();
    // The zeros come after a complete PNG, so the size alone decides: one byte over the limit is
    // refused, the limit itself passes.
    big.resize(MediaIntake::kMaxBytes + 1, '\0');
    EXPECT_EQ(intake(big).problem, MediaIntakeProblem::tooLarge);
    big.resize(MediaIntake::kMaxBytes);
    EXPECT_FALSE(intake(big).problem) << "exactly 100 MiB passes";
    // Frees the 100 MiB before the other cases run.
    big = {};

    const QByteArray svg("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"20\"/>");
    // Zeros except for the marks of an EMF: the first byte and the signature at byte 40.
    QByteArray emf(88, '\0');
    emf[0] = 1;
    emf.replace(40, 4, QByteArray(" EMF", 4));
    struct Row {
        const char* what;
        QByteArray bytes;
        MediaIntakeProblem problem;
    };
    // The rows with unreadable start like a known format but have no width or stop inside the
    // header. The GIF has 100010000 pixels, 10000 more than the largest picture accepted in the
    // next test.
    const Row rows[] = {
        {"svg", svg, MediaIntakeProblem::unsupported},
        {"emf", emf, MediaIntakeProblem::unsupported},
        {"text", QByteArray("not a picture"), MediaIntakeProblem::unsupported},
        {"png 0 x 10", pngHeader(0, 10), MediaIntakeProblem::unreadable},
        {"truncated jpeg", QByteArray("\xff\xd8\xff\xe0\x00\x10JF", 8), MediaIntakeProblem::unreadable},
        {"gif 10001 x 10000", gif(10001, 10000), MediaIntakeProblem::tooManyPixels},
    };
    for (const Row& row : rows) {
        const MediaIntakeResult result = intake(row.bytes);
        EXPECT_EQ(result.problem, row.problem) << row.what;
        EXPECT_FALSE(result.item) << row.what;
        EXPECT_FALSE(result.bytes) << row.what;
    }
    // Probing is separate from acceptance: it gives the size of an SVG that intake refuses, and of
    // a PNG without pixels.
    EXPECT_EQ(MediaIntake::probeImageSize(svg), (std::pair<int64_t, int64_t>(10, 20)));
    EXPECT_EQ(MediaIntake::probeImageSize(pngHeader(7, 5)), (std::pair<int64_t, int64_t>(7, 5)));
    EXPECT_EQ(toString(MediaIntakeProblem::tooManyPixels), QStringLiteral("MediaIntakeProblem.tooManyPixels"));
}

TEST(MediaIntake, AcceptedPictureGetsAFreshIdItsDigestAndASafeName)
{
    Intake intake;
    const MediaIntakeResult square = intake(gif(10000, 10000));
    ASSERT_TRUE(square.item) << "exactly 100000000 pixels pass";
    EXPECT_EQ(square.item->pixelWidth(), 10000);

    const QByteArray png = realPng();
    // Backslashes count as separators, so just the last part of the path is kept as the name.
    const MediaIntakeResult first = intake(png, QStringLiteral("C:\\Users\\ana\\Imagens\\foto.png"));
    const MediaIntakeResult second = intake(png);
    ASSERT_TRUE(first.item);
    ASSERT_TRUE(second.item);
    EXPECT_EQ(first.bytes, png);
    EXPECT_EQ(first.item->name(), QStringLiteral("foto.png"));
    EXPECT_FALSE(second.item->name());
    EXPECT_NE(first.item->id(), second.item->id());
    EXPECT_EQ(first.item->digest(), sha256Hex(png));
    // The ids differ but the source is equal, because its path is built from the digest of the
    // same bytes.
    EXPECT_EQ(first.item->source(), second.item->source());
    EXPECT_EQ(first.item->source().kind, MediaSourceKind::cache);
    EXPECT_EQ(first.item->source().path, QStringLiteral("inserida:") + sha256Hex(png));
    EXPECT_EQ(first.item->mimeType(), QStringLiteral("image/png"));
    EXPECT_EQ(first.item->byteSize(), png.size());
    EXPECT_EQ(first.item->pixelWidth(), 3);
    EXPECT_EQ(first.item->pixelHeight(), 2);
    EXPECT_EQ(first.item->mediaKind(), MediaKind::image);
}

TEST(MediaIntake, IdTakenByTheDocumentIsDrawnAgain)
{
    // Finds out which id the seed yields first. The second Intake would draw the same one, but its
    // document already holds it, so it has to go on to another.
    Intake probe;
    const QString firstId = probe(realPng()).item->id();
    Intake intake;
    intake.presentation = real::unchecked({real::root({}, {}), real::media(firstId)});
    const MediaIntakeResult result = intake(realPng());
    ASSERT_TRUE(result.item);
    EXPECT_NE(result.item->id(), firstId);
}

} // namespace media_intake_test
