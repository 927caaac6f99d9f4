#include "model/media/media_sniffing.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace pellavo::model {

namespace {

MediaFormat video(const char* mime)
{
    return MediaFormat{MediaKind::video, QString::fromLatin1(mime)};
}

MediaFormat audio(const char* mime)
{
    return MediaFormat{MediaKind::audio, QString::fromLatin1(mime)};
}

class Window {
public:
    Window(QByteArrayView all) : m_length(all.size()), m_data(all.first(std::min(all.size(), kMediaSniffWindow))) {}

    // The whole length of the data (tests on it use L in the format rules).
    [[nodiscard]] qsizetype length() const { return m_length; }
    [[nodiscard]] qsizetype size() const { return m_data.size(); }
    [[nodiscard]] uint8_t at(qsizetype i) const { return uint8_t(m_data[i]); }

    [[nodiscard]] bool has(qsizetype offset, QByteArrayView pattern) const
    {
        return offset >= 0 && offset + pattern.size() <= m_data.size() && m_data.sliced(offset, pattern.size()) == pattern;
    }
    [[nodiscard]] bool contains(QByteArrayView pattern) const { return m_data.indexOf(pattern) >= 0; }

    // Every byte from n on is tab, line feed, carriage return, printable ASCII or
    // 80..FF; never when n is at or past the end.
    [[nodiscard]] bool looksLikeText(qsizetype n) const
    {
        if (n >= m_data.size())
            return false;
        for (qsizetype i = n; i < m_data.size(); ++i) {
            const uint8_t b = at(i);
            if (!(b == 0x09 || b == 0x0A || b == 0x0D || (b >= 0x20 && b <= 0x7E) || b >= 0x80))
                return false;
        }
        return true;
    }

private:
    qsizetype m_length;
    QByteArrayView m_data;
};

bool isAdts(uint8_t first, uint8_t second)
{
    return first == 0xFF && (second & 0xF6) == 0xF0;
}

bool mpegHeaderValid(const Window& w, qsizetype p)
{
    if (p < 0 || p + 4 > w.size())
        return false;
    const uint8_t b1 = w.at(p + 1);
    const uint8_t b2 = w.at(p + 2);
    return w.at(p) == 0xFF && b1 >= 0xE0 && ((b1 >> 3) & 3) != 1 && ((b1 >> 1) & 3) != 0 && b2 < 0xF0
        && ((b2 >> 2) & 3) != 3;
}

// The frame length of a valid MPEG audio header at p; 0 when unknown.
int64_t mpegFrameLength(const Window& w, qsizetype p)
{
    static constexpr std::array<std::array<int, 15>, 5> kBitrates{{
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
    }};
    const uint8_t b1 = w.at(p + 1);
    const uint8_t b2 = w.at(p + 2);
    const int version = (b1 >> 3) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int layer = (b1 >> 1) & 3;   // 3: I, 2: II, 1: III
    const int index = b2 >> 4;
    if (index == 0 || index > 14)
        return 0;
    const bool mpeg1 = version == 3;
    int table = 0;
    if (mpeg1)
        table = layer == 3 ? 0 : layer == 2 ? 1 : 2;
    else
        table = layer == 3 ? 3 : 4;
    const int64_t bitrate = kBitrates[size_t(table)][size_t(index)];
    static constexpr std::array<int64_t, 3> kRates{44100, 48000, 32000};
    int64_t rate = kRates[size_t((b2 >> 2) & 3)];
    if (version == 2)
        rate /= 2;
    else if (version == 0)
        rate /= 4;
    const int64_t padding = (b2 >> 1) & 1;
    if (layer == 3)
        return (12000 * bitrate / rate + padding) * 4;
    if (layer == 2 || mpeg1)
        return 144000 * bitrate / rate + padding;
    return 72000 * bitrate / rate + padding;
}

bool nextFrameValid(const Window& w, qsizetype p)
{
    const int64_t length = mpegFrameLength(w, p);
    if (length > 0 && p + length + 4 <= w.size())
        return mpegHeaderValid(w, qsizetype(p + length));
    return true;
}

bool adtsFrameValid(const Window& w, qsizetype p)
{
    if (w.size() < p + 7)
        return true;
    const int64_t length = (int64_t(w.at(p + 3) & 3) * 2048) + int64_t(w.at(p + 4)) * 8 + w.at(p + 5) / 32;
    if (length > 6 && p + length + 2 <= w.size())
        return isAdts(w.at(qsizetype(p + length)), w.at(qsizetype(p + length + 1)));
    return true;
}

bool audioAfterId3(const Window& w)
{
    qsizetype p = 0;
    for (int tags = 0; tags < 8 && w.size() - p >= 10 && w.has(p, "ID3"); ++tags) {
        qsizetype length = (qsizetype(w.at(p + 6) & 0x7F) << 21) | (qsizetype(w.at(p + 7) & 0x7F) << 14)
            | (qsizetype(w.at(p + 8) & 0x7F) << 7) | qsizetype(w.at(p + 9) & 0x7F);
        length += 10;
        if (w.at(p + 5) & 0x10)
            length += 10;
        if (p + length >= w.size())
            return !w.looksLikeText(p + 10);
        p += length;
    }
    while (p < w.size() && w.at(p) == 0)
        ++p;
    if (w.size() - p < 4)
        return true;
    if (isAdts(w.at(p), w.at(p + 1)))
        return adtsFrameValid(w, p);
    return mpegHeaderValid(w, p) && nextFrameValid(w, p);
}

uint32_t bigEndian32(const Window& w, qsizetype p)
{
    return (uint32_t(w.at(p)) << 24) | (uint32_t(w.at(p + 1)) << 16) | (uint32_t(w.at(p + 2)) << 8) | w.at(p + 3);
}

} // namespace

std::optional<MediaFormat> detectMediaFormat(QByteArrayView bytes)
{
    const Window w(bytes);
    const qsizetype L = w.length();

    if (L >= 12 && w.has(4, "ftyp")) {
        const QByteArrayView brand = bytes.sliced(8, 4);
        for (const char* b : {"M4A ", "M4B ", "M4P ", "F4A ", "F4B "})
            if (brand == QByteArrayView(b))
                return audio("audio/mp4");
        if (brand == QByteArrayView("qt  "))
            return video("video/quicktime");
        if (brand.startsWith("3g"))
            return video("video/3gpp");
        for (const char* b : {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1", "avif", "avis"})
            if (brand == QByteArrayView(b))
                return std::nullopt;
        return video("video/mp4");
    }
    if (L >= 8) {
        bool atom = false;
        for (const char* name : {"moov", "mdat", "wide", "free", "skip", "pnot"})
            atom |= w.has(4, name);
        const uint32_t size = bigEndian32(w, 0);
        if (atom && (size == 1 || size >= 8))
            return w.looksLikeText(8) ? std::nullopt : std::optional(video("video/quicktime"));
    }
    if (L >= 4 && w.has(0, "\x1A\x45\xDF\xA3"))
        return w.contains("webm") ? video("video/webm") : video("video/x-matroska");
    if (L >= 12 && w.has(0, "RIFF")) {
        if (w.has(8, "AVI "))
            return video("video/x-msvideo");
        if (w.has(8, "WAVE"))
            return audio("audio/wav");
        return std::nullopt;
    }
    static constexpr uint8_t kAsfHeader[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                               0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    static constexpr uint8_t kAsfVideo[16] = {0xC0, 0xEF, 0x19, 0xBC, 0x4D, 0x5B, 0xCF, 0x11,
                                              0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};
    if (L >= 16 && w.has(0, QByteArrayView(kAsfHeader, 16)))
        return w.contains(QByteArrayView(kAsfVideo, 16)) ? video("video/x-ms-wmv") : audio("audio/x-ms-wma");
    if (L >= 4 && w.has(0, QByteArrayView("\x00\x00\x01\xBA", 4)))
        return video("video/mpeg");
    if (L >= 377 && w.at(0) == 0x47 && w.at(188) == 0x47 && w.at(376) == 0x47) {
        for (qsizetype p = 0; p < w.size(); p += 188)
            if (w.at(p) != 0x47)
                return std::nullopt;
        return w.looksLikeText(0) ? std::nullopt : std::optional(video("video/mp2t"));
    }
    if (L >= 4 && w.has(0, "OggS"))
        return w.contains("theora") ? video("video/ogg") : audio("audio/ogg");
    if (L >= 4 && w.has(0, "fLaC"))
        return audio("audio/flac");
    if (L >= 12 && w.has(0, "FORM") && (w.has(8, "AIFF") || w.has(8, "AIFC")))
        return audio("audio/aiff");
    if (L >= 3 && w.has(0, "ID3"))
        return audioAfterId3(w) ? std::optional(audio("audio/mpeg")) : std::nullopt;
    if (L >= 4 && w.at(0) == 0xFF) {
        if ((w.at(1) & 0xF6) == 0xF0) {
            if (adtsFrameValid(w, 0) && !w.looksLikeText(2))
                return audio("audio/aac");
        } else if (mpegHeaderValid(w, 0) && nextFrameValid(w, 0) && !w.looksLikeText(4)) {
            return audio("audio/mpeg");
        }
    }
    return std::nullopt;
}

} // namespace pellavo::model
