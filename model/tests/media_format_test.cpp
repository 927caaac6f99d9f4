/*
 * Checks recognition of image and media formats from raw bytes, the pixel size of metafiles, the
 * mapping to MIME types and extensions, and the trimming of media names. Small builders assemble
 * headers byte by byte, and each test pairs accepted input with input that is cut short or
 * slightly wrong. Filler matters as much as signatures: several formats are refused when text
 * follows the header, so the builders produce bytes that do not read as text. The limits of the
 * 4096-byte reading window are tested from both sides.
 */
#include "model/base/safe_file_name.h"
#include "model/media/image_format.h"
#include "model/media/media_format.h"

#include <gtest/gtest.h>

namespace media_format_test {

using namespace pellavo::model;

namespace {

// Takes ints so that values above 0x7F and characters can be mixed without narrowing errors. Zero
// bytes are kept, because each byte is appended by itself.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(uint8_t(v)));
    return out;
}

QByteArray le32(uint32_t v)
{
    // Lowest byte first; 1440, or 0x05A0, becomes A0 05 00 00. The shift binds tighter than the &,
    // so no inner brackets are needed.
    return bytes({int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF), int(v >> 24 & 0xFF)});
}

// Writes the low 16 bits and drops anything above them.
QByteArray le16(uint32_t v)
{
    return bytes({int(v & 0xFF), int(v >> 8 & 0xFF)});
}

// Filler of one repeated byte. The default 0x01 is a control character, so it does not pass for
// text.
QByteArray binary(int n, int value = 0x01)
{
    return QByteArray(n, char(value));
}

// An EMF header of the given length whose frame is left, top, right, bottom (0.01 mm).
QByteArray emf(int length, int32_t left = 0, int32_t top = 0, int32_t right = 2540, int32_t bottom = 5080)
{
    // The fields before the signature take 4 + 4 + 16 + 16 = 40 bytes, which places " EMF" at
    // offset 40. Zeros then pad the header to the requested length, the same number that is
    // written in its second field.
    QByteArray d = le32(1) + le32(uint32_t(length)) + binary(16, 0) + le32(uint32_t(left)) + le32(uint32_t(top))
        + le32(uint32_t(right)) + le32(uint32_t(bottom)) + " EMF";
    d += binary(length - int(d.size()), 0);
    return d;
}

// An MPEG-1 Layer III header at 128 kbit/s, 44100 Hz: frames of 417 bytes.
QByteArray mp3Frame()
{
    // Four header bytes plus 413 zeros, so that a second frame appended to this one starts exactly
    // where the first says it ends.
    QByteArray f = bytes({0xFF, 0xFB, 0x90, 0x00});
    f += binary(417 - 4, 0x00);
    return f;
}

std::optional<MediaContainer> media(const QByteArray& data)
{
    return MediaFormat::detect(data);
}

} // namespace

TEST(ImageFormat, RecognisesSignaturesOnlyWhenWhole)
{
    EXPECT_EQ(ImageFormats::detect(bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})), ImageFormat::png);
    EXPECT_EQ(ImageFormats::detect(bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A})), ImageFormat::other);
    EXPECT_EQ(ImageFormats::detect(bytes({0xFF, 0xD8, 0xFF})), ImageFormat::jpeg);
    EXPECT_EQ(ImageFormats::detect("BM"), ImageFormat::other);
    EXPECT_EQ(ImageFormats::detect("RIFF" + le32(10) + "WEBP"), ImageFormat::webp);
    EXPECT_EQ(ImageFormats::detect("GIF89a"), ImageFormat::gif);
    // The size of the inner BMP header stands at offset 14, after "BM" and twelve bytes. It has to
    // be a known size: 12, 40 and 124 pass, while 16 and 20 do not.
    for (uint32_t header : {12u, 40u, 124u})
        EXPECT_EQ(ImageFormats::detect("BM" + binary(12, 0) + le32(header)), ImageFormat::bmp) << header;
    for (uint32_t header : {16u, 20u})
        EXPECT_EQ(ImageFormats::detect("BM" + binary(12, 0) + le32(header)), ImageFormat::other) << header;
    // Both are ISO boxes of brand type, but heic is recognised and avif is not.
    EXPECT_EQ(ImageFormats::detect(le32(0) + "ftypheic"), ImageFormat::heif);
    EXPECT_EQ(ImageFormats::detect(le32(0) + "ftypavif"), ImageFormat::other);
}

TEST(ImageFormat, MetafilesNeedTheirWholeHeader)
{
    EXPECT_EQ(ImageFormats::detectMetafile(emf(88)), ImageFormat::emf);
    // The header still claims 88 bytes, but the last one is missing. One byte short is enough for
    // a refusal.
    EXPECT_EQ(ImageFormats::detectMetafile(emf(88).left(87)), std::nullopt);
    EXPECT_EQ(ImageFormats::detect(emf(88).left(87)), ImageFormat::other);
    // A placeable header of 4 + 6 * 2 + 6 = 22 bytes. After the key and a zero handle come left,
    // top, right and bottom, then the units per inch.
    const QByteArray placeable = le32(0x9AC6CDD7) + le16(0) + le16(0) + le16(0) + le16(1440) + le16(720) + le16(1440)
        + binary(6, 0);
    EXPECT_EQ(placeable.size(), 22);
    EXPECT_EQ(ImageFormats::detectMetafile(placeable), ImageFormat::wmf);
    EXPECT_EQ(ImageFormats::detectMetafile(placeable.left(21)), std::nullopt);
    // A metafile without the placeable part: type 1, a header of 9 words (18 bytes) and version
    // 0x0300. The next check changes nothing but the version and is refused.
    const QByteArray plain = le16(1) + le16(9) + le16(0x0300) + binary(12, 0);
    EXPECT_EQ(ImageFormats::detect(plain), ImageFormat::wmf);
    EXPECT_EQ(ImageFormats::detect(le16(1) + le16(9) + le16(0x0200) + binary(12, 0)), ImageFormat::other);
}

TEST(ImageFormat, MetafileSizesAt96Dpi)
{
    // 1 inch by 2 inches.
    const auto size = ImageFormats::metafileSize(emf(88, 0, 0, 2540, 5080));
    ASSERT_TRUE(size);
    EXPECT_DOUBLE_EQ(size->first, 96);
    EXPECT_DOUBLE_EQ(size->second, 192);
    // Extreme frames must not wrap around in 32-bit products.
    const auto huge = ImageFormats::metafileSize(emf(88, -2000000000, 0, 2000000000, 2540));
    ASSERT_TRUE(huge);
    EXPECT_NEAR(huge->first, 4000000000.0 * 96 / 2540, 1);
    EXPECT_FALSE(ImageFormats::metafileSize(emf(88, 100, 0, 100, 2540))); // zero width
    const QByteArray placeable = le32(0x9AC6CDD7) + le16(0) + le16(0) + le16(0) + le16(1440) + le16(720) + le16(1440)
        + binary(6, 0);
    // The bounds are 1440 by 720 at 1440 units per inch, that is 1 by 0.5 inch, or 96 by 48
    // pixels.
    const auto wmf = ImageFormats::metafilePixelSize(placeable);
    ASSERT_TRUE(wmf);
    EXPECT_EQ(wmf->first, 96);
    EXPECT_EQ(wmf->second, 48);
    // One unit is 96 / 2540, about 0.04 pixels. Whole-pixel sizes are raised to at least 1 so that
    // a tiny drawing does not vanish.
    const auto tiny = ImageFormats::metafilePixelSize(emf(88, 0, 0, 1, 1));
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->first, 1);
    EXPECT_EQ(tiny->second, 1);
}

TEST(ImageFormat, SvgText)
{
    // A byte order mark, XML declaration, comment and doctype may all stand before the root tag.
    // Other text before it, as in "hello <svg>", rules SVG out.
    EXPECT_TRUE(ImageFormats::isSvgText("\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- c -->\n<!DOCTYPE svg>\n<svg xmlns=\"x\">"));
    EXPECT_TRUE(ImageFormats::isSvgText("<svg/>"));
    EXPECT_FALSE(ImageFormats::isSvgText("<svgx>"));
    EXPECT_FALSE(ImageFormats::isSvgText("hello <svg>"));
    EXPECT_FALSE(ImageFormats::isSvgText("<!-- never closed"));
    EXPECT_FALSE(ImageFormats::isSvgText(" <"));
    // A tag opening at the very end of the window counts; one cut by it does not.
    EXPECT_TRUE(ImageFormats::isSvgText(QByteArray(4092, ' ') + "<svg" + "junk"));
    // 4093 spaces leave room for "<sv" in the 4096-byte window, so the g falls outside. With 4092
    // spaces the tag name ends right at the edge, and the "junk" behind it is not seen.
    EXPECT_FALSE(ImageFormats::isSvgText(QByteArray(4093, ' ') + "<svg"));
    EXPECT_EQ(ImageFormats::detect("<svg>"), ImageFormat::svg);
}

TEST(ImageFormat, MimeTypesAndExtensions)
{
    EXPECT_EQ(ImageFormats::mimeType(ImageFormat::other), u"application/octet-stream");
    EXPECT_EQ(ImageFormats::extension(ImageFormat::other), u"bin");
    EXPECT_EQ(ImageFormats::extension(ImageFormat::jpeg), u"jpg");
    EXPECT_EQ(toString(ImageFormat::heif), u"ImageFormat.heif");
    EXPECT_EQ(MediaFormat::extensionOf(MediaContainer::mpeg), u"mpg");
    EXPECT_EQ(MediaFormat::extensionOf(MediaContainer::mpegTs), u"ts");
    EXPECT_EQ(MediaFormat::extensionOf(MediaContainer::aiff), u"aif");
    EXPECT_EQ(MediaFormat::of(MediaContainer::threeGp), (MediaFormat{MediaKind::video, "video/3gpp"}));
    EXPECT_EQ(MediaFormat::of(MediaContainer::wma).kind, MediaKind::audio);
    EXPECT_EQ(MediaFormat::of(ImageFormat::png).extension(), u"png");
    // The extension is found from the MIME type here; a type that is not known gives "bin".
    EXPECT_EQ((MediaFormat{MediaKind::audio, "audio/aiff"}).extension(), u"aif");
    EXPECT_EQ((MediaFormat{MediaKind::audio, "audio/x-unknown"}).extension(), u"bin");
    EXPECT_EQ(toString(MediaContainer::threeGp), u"MediaFormat.threeGp");
}

TEST(MediaFormat, IsoBoxes)
{
    EXPECT_EQ(media(le32(0) + "ftypisom"), MediaContainer::mp4);
    EXPECT_EQ(media(le32(0) + "ftypM4A "), MediaContainer::m4a);
    // Brands are four characters long, so shorter ones are padded with spaces.
    EXPECT_EQ(media(le32(0) + "ftypqt  "), MediaContainer::mov);
    EXPECT_EQ(media(le32(0) + "ftyp3gp5"), MediaContainer::threeGp);
    EXPECT_EQ(media(le32(0) + "ftypheic"), std::nullopt);
    EXPECT_EQ(media(le32(0) + "ftypavif"), std::nullopt);
    // A QuickTime atom needs a plausible size, and binary data rather than text behind it.
    const QByteArray moovHeader = bytes({0, 0, 0, 8}) + "moov";
    EXPECT_EQ(media(moovHeader + binary(20, 0)), MediaContainer::mov);
    EXPECT_EQ(media(moovHeader + "just some words"), std::nullopt);
    EXPECT_EQ(media(bytes({0, 0, 0, 5}) + "moov" + binary(20, 0)), std::nullopt);
}

TEST(MediaFormat, RiffAndOtherContainers)
{
    EXPECT_EQ(media("RIFF" + le32(100) + "AVI " + binary(8)), MediaContainer::avi);
    EXPECT_EQ(media("RIFF" + le32(100) + "WAVE" + binary(8)), MediaContainer::wav);
    EXPECT_EQ(media("RIFF" + le32(100) + "CDXA" + binary(8)), std::nullopt);
    EXPECT_EQ(media(bytes({0x1A, 0x45, 0xDF, 0xA3}) + binary(8) + "webm"), MediaContainer::webm);
    EXPECT_EQ(media(bytes({0x1A, 0x45, 0xDF, 0xA3}) + "matroska"), MediaContainer::mkv);
    const QByteArray asf = bytes({0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62,
                                  0xCE, 0x6C});
    const QByteArray video = bytes({0xC0, 0xEF, 0x19, 0xBC, 0x4D, 0x5B, 0xCF, 0x11, 0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C,
                                    0x44, 0x2B});
    // The second byte sequence, found somewhere after the first, makes the file video. Without it
    // the same container counts as audio.
    EXPECT_EQ(media(asf + binary(30) + video), MediaContainer::wmv);
    EXPECT_EQ(media(asf + binary(30)), MediaContainer::wma);
    EXPECT_EQ(media(bytes({0, 0, 1, 0xBA}) + binary(10)), MediaContainer::mpeg);
    // The Ogg signature is shared; finding "theora" after it is what makes the file video.
    EXPECT_EQ(media("OggS" + binary(20) + "theora"), MediaContainer::ogv);
    EXPECT_EQ(media("OggS" + binary(20) + "vorbis"), MediaContainer::ogg);
    EXPECT_EQ(media("fLaC" + binary(4)), MediaContainer::flac);
    EXPECT_EQ(media("FORM" + le32(4) + "AIFC"), MediaContainer::aiff);
    EXPECT_EQ(media("FORM" + le32(4) + "ILBM"), std::nullopt);
}

TEST(MediaFormat, TransportStreamNeedsSyncEvery188Bytes)
{
    QByteArray ts(188 * 4, char(0x01));
    for (int p = 0; p < ts.size(); p += 188)
        ts[p] = 0x47;
    EXPECT_EQ(media(ts), MediaContainer::mpegTs);
    QByteArray broken = ts;
    // The data is 752 bytes long, so the fourth packet at 564 is still inside it and has to match.
    broken[564] = 0x00; // not at 564: nothing else is tried
    EXPECT_EQ(media(broken), std::nullopt);
    // The sync bytes are all in place, but the packets are filled with letters, so the data is
    // taken for text.
    QByteArray text(188 * 3, 'a');
    for (int p = 0; p < text.size(); p += 188)
        text[p] = 0x47;
    EXPECT_EQ(media(text), std::nullopt);
}

TEST(MediaFormat, MpegAudioNeedsAConsistentNextFrame)
{
    EXPECT_EQ(media(mp3Frame() + mp3Frame()), MediaContainer::mp3);
    // The next frame header is missing where the first frame's length says it stands.
    QByteArray wrongNext = mp3Frame() + binary(417, 0x00);
    EXPECT_EQ(media(wrongNext), std::nullopt);
    // A lone frame header with nothing after to check still counts.
    EXPECT_EQ(media(bytes({0xFF, 0xFB, 0x90, 0x00}) + binary(10, 0)), MediaContainer::mp3);
    // Bad layer bits or a reserved sample rate are no MPEG audio.
    EXPECT_EQ(media(bytes({0xFF, 0xE1, 0x90, 0x00}) + binary(10, 0)), std::nullopt);
    // 0x9C differs from the valid 0x90 in the two sample rate bits, both set here, which is the
    // reserved value.
    EXPECT_EQ(media(bytes({0xFF, 0xFB, 0x9C, 0x00}) + binary(10, 0)), std::nullopt);
    // A header followed by text is a text file that happens to start with FF.
    EXPECT_EQ(media(bytes({0xFF, 0xFB, 0x90, 0x00}) + "plain text after"), std::nullopt);
}

TEST(MediaFormat, AdtsFramesAreChecked)
{
    // ADTS frame of 100 bytes: length bits 100 = 0b0001100100 over bytes 3..5.
    const auto frame = [](int length) {
        // The 13-bit length is spread over three bytes. For 100 that gives 0x80 with no high bits,
        // 100 >> 3 = 0x0C, and (100 & 7) << 5 = 0x80. The length includes the seven header bytes,
        // so 93 bytes of filler follow.
        QByteArray f = bytes({0xFF, 0xF1, 0x50, 0x80 | (length >> 11 & 3), (length >> 3) & 0xFF, (length & 7) << 5, 0xFC});
        f += binary(length - 7, 0);
        return f;
    };
    EXPECT_EQ(media(frame(100) + frame(100)), MediaContainer::aac);
    // The first frame is valid, but zeros stand at offset 100, where the next header should begin.
    EXPECT_EQ(media(frame(100) + binary(100, 0)), std::nullopt);
}

TEST(MediaFormat, Id3TagsAreSkippedToTheAudio)
{
    // A 20-byte tag (syncsafe size 10) followed by two MPEG frames.
    const QByteArray tag = "ID3" + bytes({3, 0, 0, 0, 0, 0, 10}) + binary(10, 0);
    EXPECT_EQ(media(tag + mp3Frame() + mp3Frame()), MediaContainer::mp3);
    // A footer flag adds ten bytes more.
    const QByteArray footed = "ID3" + bytes({4, 0, 0x10, 0, 0, 0, 10}) + binary(20, 0);
    EXPECT_EQ(media(footed + mp3Frame() + mp3Frame()), MediaContainer::mp3);
    // Padding zeros after the tag are skipped.
    EXPECT_EQ(media(tag + binary(30, 0) + mp3Frame() + mp3Frame()), MediaContainer::mp3);
    // Garbage after the tag is not audio.
    EXPECT_EQ(media(tag + binary(40, 0x33)), std::nullopt);
    // A tag longer than the data: audio unless what follows its header is text.
    const QByteArray runsPast = "ID3" + bytes({3, 0, 0, 0, 0, 0x7F, 0x7F});
    EXPECT_EQ(media(runsPast + binary(20, 0x00)), MediaContainer::mp3);
    EXPECT_EQ(media(runsPast + "words words words"), std::nullopt);
}

TEST(MediaFormat, OnlyTheFirst4096BytesAreRead)
{
    // The theora marker beyond the window is not seen.
    QByteArray ogg = "OggS" + binary(5000, 0) + "theora";
    // The signature at the start is still seen, so the file is Ogg, but it falls back to the audio
    // form.
    EXPECT_EQ(media(ogg), MediaContainer::ogg);
    EXPECT_EQ(media(QByteArray()), std::nullopt);
}

TEST(MediaNames, CutToTheNameLimitWithoutSplittingPairs)
{
    const QString long300(300, u'a');
    EXPECT_EQ(mediaNameOf(QStringLiteral("dir/") + long300).size(), 255);
    // The 255th unit would be the high half of a pair: cut before it.
    const QString pairAt255 = QString(254, u'a') + QString::fromUcs4(U"\U0001F600", 1) + QString(45, u'b');
    const QString cut = mediaNameOf(pairAt255);
    EXPECT_EQ(cut.size(), 254);
    EXPECT_FALSE(cut.back().isHighSurrogate());
    // Backslashes separate directories too, and a last part of ".." is no usable name, so the
    // result is empty.
    EXPECT_EQ(mediaNameOf(u"a\\b\\.."), QString());
    EXPECT_EQ(cutText(u"abc", 5), u"abc");
}

} // namespace media_format_test
