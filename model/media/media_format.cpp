/*
 * Recognises audio and video containers from leading bytes and converts formats between kind, MIME
 * type and file extension. MediaFormat::detect builds a MediaSniffer over the data, which runs its
 * signature tests in a fixed order and returns at the first that decides, sometimes with none.
 * Loose signatures are backed by checks for plain text or for a second frame. The resulting
 * MediaContainer is an index into kContainers, which of and extensionOf read; extension searches
 * the same table in the other direction, by MIME type.
 */
#include "model/media/media_format.h"

#include "model/base/hash.h"

namespace pellavo::model {

QString mediaKindName(MediaKind kind)
{
    static const char* const names[] = {"image", "video", "audio", "font"};
    return QString::fromLatin1(names[static_cast<int>(kind)]);
}

QString toString(MediaKind kind)
{
    return QStringLiteral("MediaKind.") + mediaKindName(kind);
}

size_t MediaFormat::hash() const
{
    return hashAll(kind, mimeType);
}

QString MediaFormat::toString() const
{
    return QStringLiteral("MediaFormat(") + mediaKindName(kind) + QStringLiteral(", ") + mimeType + u')';
}

} // namespace pellavo::model

#include "model/media/image_format.h"
#include "model/media/sniff_bytes.h"

namespace pellavo::model {

namespace {

struct ContainerInfo {
    const char* name;
    const char* mimeType;
    const char* extension;
    MediaKind kind;
};

// Indexed directly by MediaContainer, so the rows must follow its enumerators one for one; a row
// out of place would give a container another one's MIME type and extension.
constexpr ContainerInfo kContainers[] = {
    {"mp4", "video/mp4", "mp4", MediaKind::video},
    {"mov", "video/quicktime", "mov", MediaKind::video},
    {"threeGp", "video/3gpp", "3gp", MediaKind::video},
    {"webm", "video/webm", "webm", MediaKind::video},
    {"mkv", "video/x-matroska", "mkv", MediaKind::video},
    {"avi", "video/x-msvideo", "avi", MediaKind::video},
    {"wmv", "video/x-ms-wmv", "wmv", MediaKind::video},
    {"mpeg", "video/mpeg", "mpg", MediaKind::video},
    {"mpegTs", "video/mp2t", "ts", MediaKind::video},
    {"ogv", "video/ogg", "ogv", MediaKind::video},
    {"m4a", "audio/mp4", "m4a", MediaKind::audio},
    {"mp3", "audio/mpeg", "mp3", MediaKind::audio},
    {"aac", "audio/aac", "aac", MediaKind::audio},
    {"wav", "audio/wav", "wav", MediaKind::audio},
    {"flac", "audio/flac", "flac", MediaKind::audio},
    {"aiff", "audio/aiff", "aif", MediaKind::audio},
    {"ogg", "audio/ogg", "ogg", MediaKind::audio},
    {"wma", "audio/x-ms-wma", "wma", MediaKind::audio},
};
constexpr int kContainerCount = int(sizeof(kContainers) / sizeof(kContainers[0]));

using sniff::Bytes;

// Reads at most the first 4096 bytes: everything that searches stops there too.
class MediaSniffer {
public:
    explicit MediaSniffer(QByteArrayView bytes) : b(bytes.first(std::min<qsizetype>(bytes.size(), 4096))) {}

    std::optional<MediaContainer> detect() const
    {
        const int64_t L = b.size();
        if (L >= 12 && b.at(4, "ftyp")) {
            for (const char* brand : {"M4A ", "M4B ", "M4P ", "F4A ", "F4B "})
                if (b.at(8, brand, 4))
                    return MediaContainer::m4a;
            if (b.at(8, "qt  "))
                return MediaContainer::mov;
            // Two characters are enough to cover the whole family of brands, such as 3gp4 and
            // 3g2a.
            if (b.at(8, "3g"))
                return MediaContainer::threeGp;
            // HEIF and AVIF pictures use the same ftyp box; without this test they would fall
            // through to the mp4 default below.
            for (const char* brand : {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1", "avif", "avis"})
                if (b.at(8, brand, 4))
                    return std::nullopt; // a picture
            return MediaContainer::mp4;
        }
        if (L >= 8) {
            bool atom = false;
            for (const char* type : {"moov", "mdat", "wide", "free", "skip", "pnot"})
                atom |= b.at(4, type, 4);
            const uint32_t size = b.be32(0);
            // A size of 1 announces a 64-bit size field, and any other must at least cover the
            // 8-byte box header. Text can pass both tests: in "The free list" the word free sits
            // at byte 4 and the first four letters read as a huge size, so the rest must not look
            // like text.
            if (atom && (size == 1 || size >= 8))
                return looksLikeText(8) ? std::nullopt : std::optional(MediaContainer::mov);
        }
        // Both formats share this signature; the word webm anywhere in the first 4096 bytes tells
        // them apart.
        if (L >= 4 && b.at(0, "\x1A\x45\xDF\xA3"))
            return b.contains("webm", 4) ? MediaContainer::webm : MediaContainer::mkv;
        if (L >= 12 && b.at(0, "RIFF")) {
            if (b.at(8, "AVI "))
                return MediaContainer::avi;
            if (b.at(8, "WAVE"))
                return MediaContainer::wav;
            return std::nullopt;
        }
        static const char asfHeader[] = "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C";
        static const char asfVideo[] = "\xC0\xEF\x19\xBC\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B";
        // The length is passed explicitly because the identifiers contain zero bytes, which would
        // end a C string early. Without the video identifier in the window the file counts as
        // audio.
        if (L >= 16 && b.at(0, asfHeader, 16))
            return b.contains(asfVideo, 16) ? MediaContainer::wmv : MediaContainer::wma;
        if (L >= 4 && b.at(0, "\x00\x00\x01\xBA", 4))
            return MediaContainer::mpeg;
        if (L >= 377 && b.u8(0) == 0x47 && b.u8(188) == 0x47 && b.u8(376) == 0x47) {
            // Three sync bytes 188 apart only open the case; each further packet start in the
            // window, up to byte 3948, must match too. As 0x47 is the letter G, text could still
            // line up, hence the check after the loop.
            for (int64_t p = 0; p < L; p += 188)
                if (b.u8(p) != 0x47)
                    return std::nullopt;
            return looksLikeText(0) ? std::nullopt : std::optional(MediaContainer::mpegTs);
        }
        if (L >= 4 && b.at(0, "OggS"))
            return b.contains("theora", 6) ? MediaContainer::ogv : MediaContainer::ogg;
        if (L >= 4 && b.at(0, "fLaC"))
            return MediaContainer::flac;
        if (L >= 12 && b.at(0, "FORM") && (b.at(8, "AIFF") || b.at(8, "AIFC")))
            return MediaContainer::aiff;
        if (L >= 3 && b.at(0, "ID3"))
            return audioAfterTags() ? std::optional(MediaContainer::mp3) : std::nullopt;
        if (L >= 4 && b.u8(0) == 0xFF) {
            // An ADTS header is never a valid MPEG audio header (its layer bits are 00).
            if (isAdtsHeader(0) && adtsFrameCheck(0) && !looksLikeText(2))
                return MediaContainer::aac;
            // Reached only when the AAC test fails. A next frame beyond the window cannot be
            // checked, so the text test guards against a chance match in the first bytes.
            if (mpegHeaderValid(0) && nextFrameCheck(0) && !looksLikeText(4))
                return MediaContainer::mp3;
        }
        return std::nullopt;
    }

private:
    // Every byte from n on is a tab, a line break or printable (ASCII or 80..FF).
    bool looksLikeText(int64_t n) const
    {
        if (n >= b.size())
            return false;
        for (int64_t i = n; i < b.size(); ++i) {
            const uint8_t c = b.u8(i);
            if (!(c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= 0x7E) || c >= 0x80))
                return false;
        }
        return true;
    }

    // The mask keeps the sync bits and the two layer bits and ignores the version and checksum
    // flags: 0xF1 gives 0xF0 and passes, while 0xFB, an MPEG Layer III header, gives 0xF2 and
    // fails.
    bool isAdtsHeader(int64_t p) const { return b.u8(p) == 0xFF && (b.u8(p + 1) & 0xF6) == 0xF0; }

    bool audioAfterTags() const
    {
        const int64_t L = b.size();
        int64_t p = 0;
        for (int tags = 0; tags < 8 && L - p >= 10 && b.at(p, "ID3"); ++tags) {
            // The size uses only 7 bits of each byte: 00 00 02 01 is 2 * 128 + 1 = 257. It
            // excludes the 10-byte header and the optional 10-byte footer, so this tag spans 267
            // bytes without a footer.
            const int64_t size = int64_t(b.u8(p + 6) & 0x7F) << 21 | int64_t(b.u8(p + 7) & 0x7F) << 14
                | int64_t(b.u8(p + 8) & 0x7F) << 7 | int64_t(b.u8(p + 9) & 0x7F);
            const int64_t length = size + 10 + ((b.u8(p + 5) & 0x10) ? 10 : 0);
            // The tag fills the rest of the window, as one with cover art easily does, so the
            // audio cannot be seen; the tag is believed unless its content is all text.
            if (p + length >= L)
                return !looksLikeText(p + 10);
            p += length;
        }
        // Zero bytes after a tag are padding and would hide the first frame header.
        while (p < L && b.u8(p) == 0)
            ++p;
        if (L - p < 4)
            return true;
        if (isAdtsHeader(p))
            return adtsFrameCheck(p);
        return mpegHeaderValid(p) && nextFrameCheck(p);
    }

    bool mpegHeaderValid(int64_t p) const
    {
        if (p + 4 > b.size() || b.u8(p) != 0xFF)
            return false;
        const uint8_t b1 = b.u8(p + 1);
        const uint8_t b2 = b.u8(p + 2);
        // Rejects the reserved values: version 1, layer 0, bitrate index 15 and sample rate index
        // 3. The last two also keep the table lookups in frameLength within bounds, so this must
        // hold before that is called. FF FB 90 passes as MPEG-1 Layer III with bitrate index 9 and
        // rate index 0.
        return b1 >= 0xE0 && ((b1 >> 3) & 3) != 1 && ((b1 >> 1) & 3) != 0 && b2 < 0xF0 && ((b2 >> 2) & 3) != 3;
    }

    // Frame length in bytes of the (valid) header at p; 0 for free format.
    int64_t frameLength(int64_t p) const
    {
        static const int kBitrates[5][15] = {
            {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // MPEG-1 Layer I
            {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // MPEG-1 Layer II
            {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // MPEG-1 Layer III
            {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // MPEG-2/2.5 Layer I
            {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // MPEG-2/2.5 Layers II, III
        };
        const uint8_t b1 = b.u8(p + 1);
        const uint8_t b2 = b.u8(p + 2);
        const int version = (b1 >> 3) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
        const int layerBits = (b1 >> 1) & 3; // 3: I, 2: II, 1: III
        const int index = b2 >> 4;
        if (index == 0)
            return 0;
        const bool mpeg1 = version == 3;
        const int table = mpeg1 ? (layerBits == 3 ? 0 : layerBits == 2 ? 1 : 2) : (layerBits == 3 ? 3 : 4);
        const int64_t bitrate = kBitrates[table][index];
        static const int64_t kRates[3] = {44100, 48000, 32000};
        int64_t rate = kRates[(b2 >> 2) & 3];
        if (version == 2)
            rate /= 2;
        else if (version == 0)
            rate /= 4;
        const int64_t padding = (b2 >> 1) & 1;
        if (layerBits == 3)
            return (12000 * bitrate / rate + padding) * 4;
        // For FF FB 90 the bitrate is 128 and the rate 44100: 144000 * 128 / 44100 gives 417 bytes
        // after integer division, plus one if the padding bit is set.
        if (layerBits == 2 || mpeg1)
            return 144000 * bitrate / rate + padding;
        return 72000 * bitrate / rate + padding;
    }

    bool nextFrameCheck(int64_t p) const
    {
        const int64_t length = frameLength(p);
        // Only a next header inside the window can refute this one; a 417-byte frame at 0 needs
        // 421 bytes. A free-format frame has no known length and is accepted.
        if (length > 0 && p + length + 4 <= b.size())
            return mpegHeaderValid(p + length);
        return true;
    }

    bool adtsFrameCheck(int64_t p) const
    {
        if (b.size() < p + 7)
            return true;
        // The 13-bit length is spread over three bytes: 2 bits, 8 bits and the top 3 bits. With 0,
        // 0x20 and 0x9F it is 0 + 32 * 8 + 4 = 260, so the next header is expected 260 bytes on.
        const int64_t length = int64_t(b.u8(p + 3) & 3) * 2048 + int64_t(b.u8(p + 4)) * 8 + b.u8(p + 5) / 32;
        if (length > 6 && b.size() >= p + length + 2)
            return isAdtsHeader(p + length);
        return true;
    }

    Bytes b;
};

} // namespace

QString mediaContainerName(MediaContainer container)
{
    return QString::fromLatin1(kContainers[int(container)].name);
}

QString toString(MediaContainer container)
{
    return QStringLiteral("MediaFormat.") + mediaContainerName(container);
}

MediaFormat MediaFormat::of(MediaContainer container)
{
    const ContainerInfo& info = kContainers[int(container)];
    return MediaFormat{info.kind, QString::fromLatin1(info.mimeType)};
}

MediaFormat MediaFormat::of(ImageFormat format)
{
    return MediaFormat{MediaKind::image, ImageFormats::mimeType(format)};
}

QString MediaFormat::extensionOf(MediaContainer container)
{
    return QString::fromLatin1(kContainers[int(container)].extension);
}

QString MediaFormat::extension() const
{
    // The comparison is exact, so a variant spelling such as image/jpg matches neither table and
    // ends as bin.
    for (int i = 0; i < kContainerCount; ++i)
        if (mimeType == QLatin1String(kContainers[i].mimeType))
            return QString::fromLatin1(kContainers[i].extension);
    // Relies on other being the last enumerator; a picture format added after it would not be
    // searched.
    for (int i = 0; i <= int(ImageFormat::other); ++i)
        if (mimeType == ImageFormats::mimeType(ImageFormat(i)))
            return ImageFormats::extension(ImageFormat(i));
    return QStringLiteral("bin");
}

std::optional<MediaContainer> MediaFormat::detect(QByteArrayView bytes)
{
    return MediaSniffer(bytes).detect();
}

} // namespace pellavo::model
