#include "formats/package/media_entries.h"

#include "formats/digest/sha256_sink.h"
#include "formats/zip/byte_source.h"
#include "formats/package/package.h"
#include "formats/zip/zip_format.h"
#include "model/media/media_sniffing.h"

#include <QByteArray>

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <utility>
#include <vector>

namespace pellavo::formats {

namespace {

constexpr int64_t kMaxMediaBytes = 1073741824;       // 1 GiB
constexpr int64_t kReadChunk = 1048576;              // one read buffer for the whole probe
constexpr int64_t kInflateSlice = 64 * 1024;         // inflater output handed to the sink at once
constexpr int64_t kMaxBoxSize = int64_t(1) << 40;    // larger top-level boxes are not believed
constexpr int64_t kMaxMoovPayload = 33554432;        // 32 MiB of moov is held at most
constexpr qsizetype kSniff = model::kMediaSniffWindow;

// Ends a probe early; never leaves this file.
struct Stop {};

uint32_t readBe32(QByteArrayView b, qsizetype at)
{
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8
        | uint32_t(uint8_t(b[at + 3]));
}

// A streaming walk over the top-level boxes of an ISO base media file: boxes
// other than moov are skipped by their sizes (64-bit ones included) without
// being held, and the moov payload is collected once and searched for the
// handler types of its tracks.
class IsoTracks {
public:
    void feed(QByteArrayView chunk)
    {
        qsizetype at = 0;
        while (at < chunk.size() && !m_done) {
            const qsizetype left = chunk.size() - at;
            if (m_collecting) {
                const qsizetype take = qsizetype(std::min<int64_t>(m_moovRemaining, left));
                m_moov.append(chunk.sliced(at, take));
                at += take;
                m_position += take;
                m_moovRemaining -= take;
                if (m_moovRemaining == 0) {
                    collectHandlers();
                    m_done = true;
                }
                continue;
            }
            if (m_position < m_skipUntil) {
                const qsizetype take = qsizetype(std::min<int64_t>(m_skipUntil - m_position, left));
                at += take;
                m_position += take;
                continue;
            }
            const qsizetype want = headerLength() - m_header.size();
            const qsizetype take = std::min(want, left);
            m_header.append(chunk.sliced(at, take));
            at += take;
            m_position += take;
            if (m_header.size() == headerLength())
                boxHeaderComplete();
        }
    }

    [[nodiscard]] bool done() const { return m_done; }
    [[nodiscard]] const std::set<QByteArray>& handlerTypes() const { return m_handlerTypes; }

private:
    // 8 bytes, or 16 once the 32-bit size says 1 (a 64-bit size follows the type).
    [[nodiscard]] qsizetype headerLength() const
    {
        return m_header.size() >= 8 && readBe32(m_header, 0) == 1 ? 16 : 8;
    }

    void boxHeaderComplete()
    {
        const int64_t headerSize = m_header.size();
        const int64_t boxStart = m_position - headerSize;
        const uint32_t size32 = readBe32(m_header, 0);
        const uint64_t size = size32 == 1 ? uint64_t(readBe32(m_header, 8)) << 32 | readBe32(m_header, 12) : size32;
        const QByteArray type = m_header.sliced(4, 4);
        m_header.clear();
        // Size 0 ("to the end of the file") and nonsense sizes end the walk.
        if (size == 0 || size < uint64_t(headerSize) || size > uint64_t(kMaxBoxSize)) {
            m_done = true;
            return;
        }
        if (type != "moov") {
            m_skipUntil = boxStart + int64_t(size);
            return;
        }
        const int64_t payload = int64_t(size) - headerSize;
        if (payload == 0 || payload > kMaxMoovPayload) {
            m_done = true;
            return;
        }
        m_collecting = true;
        m_moovRemaining = payload;
    }

    // Every "hdlr" with room for a handler type: the type sits 12 bytes after
    // the box type (version and flags, then pre_defined, come first).
    void collectHandlers()
    {
        const QByteArrayView moov(m_moov);
        for (qsizetype at = moov.indexOf("hdlr"); at >= 0 && at + 16 <= moov.size(); at = moov.indexOf("hdlr", at + 1))
            m_handlerTypes.insert(moov.sliced(at + 12, 4).toByteArray());
        m_moov = QByteArray(); // the payload is not needed any longer
    }

    int64_t m_position = 0;
    int64_t m_skipUntil = 0;
    QByteArray m_header;
    QByteArray m_moov;
    int64_t m_moovRemaining = 0;
    bool m_collecting = false;
    bool m_done = false;
    std::set<QByteArray> m_handlerTypes;
};

// MPEG-4 brands lie about their content: a sound-only file branded mp4 is
// audio, and a file branded M4A with a video track is video.
model::MediaContainer refined(model::MediaContainer container, const std::set<QByteArray>& handlerTypes)
{
    const bool sound = handlerTypes.contains("soun");
    const bool video = handlerTypes.contains("vide");
    if (container == model::MediaContainer::mp4 && sound && !video)
        return model::MediaContainer::m4a;
    if (container == model::MediaContainer::m4a && video)
        return model::MediaContainer::mp4;
    return container;
}

// Receives the uncompressed bytes of one entry in order: counts them, checks
// the count against the declared size, runs the CRC-32, the digest and the box
// walk, and asks the recogniser once about exactly the first min(4096, size)
// bytes. Throws Stop when the entry cannot be the media it should be.
class ProbeSink {
public:
    ProbeSink(int64_t expected, std::function<bool(QByteArrayView)> identify)
        : m_expected(expected), m_identify(std::move(identify)), m_sha(newSha256())
    {
    }

    void add(QByteArrayView chunk)
    {
        if (chunk.isEmpty())
            return;
        if (chunk.size() > m_expected - m_received)
            throw Stop{};
        m_received += chunk.size();
        m_crc = uint32_t(crc32_z(m_crc, reinterpret_cast<const Bytef*>(chunk.data()), z_size_t(chunk.size())));
        m_sha->add(chunk);
        if (!m_tracks.done())
            m_tracks.feed(chunk);
        if (!m_identified) {
            m_sniff.append(chunk.first(std::min(chunk.size(), kSniff - m_sniff.size())));
            if (m_sniff.size() >= kSniff || m_received == m_expected)
                identify();
        }
    }

    // The end of the bytes: identifies when that has not happened yet.
    void close() { identify(); }

    [[nodiscard]] int64_t received() const { return m_received; }
    [[nodiscard]] uint32_t crc() const { return m_crc; }
    [[nodiscard]] const IsoTracks& tracks() const { return m_tracks; }
    [[nodiscard]] QString hexDigest() { return m_sha->hexDigest(); }

private:
    void identify()
    {
        if (m_identified)
            return;
        m_identified = true;
        const QByteArray head = std::exchange(m_sniff, QByteArray());
        if (!m_identify(QByteArrayView(head).first(std::min(head.size(), kSniff))))
            throw Stop{};
    }

    int64_t m_expected;
    std::function<bool(QByteArrayView)> m_identify;
    QByteArray m_sniff;
    std::unique_ptr<Sha256Sink> m_sha;
    IsoTracks m_tracks;
    uint32_t m_crc = 0;
    int64_t m_received = 0;
    bool m_identified = false;
};

// A raw deflate stream inflated piecewise into a small slice that goes
// straight to the sink; the sink stops a stream that outgrows the entry.
class StreamInflater {
public:
    explicit StreamInflater(ProbeSink& sink) : m_sink(sink), m_out(size_t(kInflateSlice))
    {
        if (inflateInit2(&m_stream, -MAX_WBITS) != Z_OK)
            throw Stop{};
    }
    ~StreamInflater() { inflateEnd(&m_stream); }
    StreamInflater(const StreamInflater&) = delete;
    StreamInflater& operator=(const StreamInflater&) = delete;

    void feed(QByteArrayView chunk)
    {
        if (m_ended)
            return; // bytes after the end of the stream are not inflated
        const char* next = chunk.data();
        qsizetype left = chunk.size();
        while (left > 0 && !m_ended) {
            const uInt take = uInt(std::min<qsizetype>(left, qsizetype(1) << 30));
            m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(next));
            m_stream.avail_in = take;
            next += take;
            left -= take;
            drain();
        }
    }

    // A stream that never reached its end is broken; the sink gets closed
    // (and identifies) either way.
    void close()
    {
        m_sink.close();
        if (!m_ended)
            throw Stop{};
    }

private:
    void drain()
    {
        for (;;) {
            m_stream.next_out = reinterpret_cast<Bytef*>(m_out.data());
            m_stream.avail_out = uInt(m_out.size());
            const int status = inflate(&m_stream, Z_NO_FLUSH);
            const size_t produced = m_out.size() - m_stream.avail_out;
            m_sink.add(QByteArrayView(m_out.data(), qsizetype(produced)));
            if (status == Z_STREAM_END) {
                m_ended = true;
                return;
            }
            if (status == Z_BUF_ERROR) { // no progress: it needs more input
                if (m_stream.avail_in == 0)
                    return;
                throw Stop{};
            }
            if (status != Z_OK)
                throw Stop{};
            if (m_stream.avail_in == 0 && m_stream.avail_out > 0)
                return;
        }
    }

    ProbeSink& m_sink;
    z_stream m_stream{};
    std::vector<char> m_out;
    bool m_ended = false;
};

std::optional<model::MediaContainer> containerOfSniff(QByteArrayView bytes)
{
    return model::MediaFormat::detect(bytes.first(std::min(bytes.size(), kSniff)));
}

std::optional<model::MediaEntryProbe> probeEntry(const Package& package, const ZipEntry& entry)
{
    const int64_t size = entry.uncompressedSize;
    if (size < 1 || size > kMaxMediaBytes || size > package.limits().maxEntryBytes)
        return std::nullopt;
    const bool deflated = entry.method != zipformat::kMethodStored;
    if (deflated && package.limits().breaksExpansionRule(size, entry.compressedSize))
        return std::nullopt;

    std::optional<model::MediaContainer> container;
    ProbeSink sink(size, [&container](QByteArrayView head) {
        container = containerOfSniff(head);
        return container.has_value();
    });

    const ZipIndex& index = package.index();
    const int64_t dataStart = index.checkLocalHeader(entry);
    const ByteSource& source = *index.source();
    // A memory source hands out views and never touches the buffer.
    std::vector<char> buffer(source.isInMemory() ? 0 : size_t(std::min(kReadChunk, entry.compressedSize)));
    const auto readChunks = [&](const std::function<void(QByteArrayView)>& to) {
        for (int64_t done = 0; done < entry.compressedSize;) {
            const int64_t take = std::min(kReadChunk, entry.compressedSize - done);
            to(source.readInto(dataStart + done, take, buffer));
            done += take;
        }
    };
    if (deflated) {
        StreamInflater inflater(sink);
        readChunks([&inflater](QByteArrayView chunk) { inflater.feed(chunk); });
        inflater.close();
    } else {
        readChunks([&sink](QByteArrayView chunk) { sink.add(chunk); });
        sink.close();
    }

    if (!container || sink.received() != size || sink.crc() != entry.crc32)
        return std::nullopt;
    const model::MediaContainer found = refined(*container, sink.tracks().handlerTypes());
    return model::MediaEntryProbe{entry.name, model::MediaFormat::of(found), size, sink.hexDigest()};
}

} // namespace

std::optional<model::MediaEntryProbe> MediaEntries::probe(const Package& package, QStringView name)
{
    try {
        const ZipEntry* entry = package.entry(name);
        if (!entry || isDirectoryName(entry->name))
            return std::nullopt;
        return probeEntry(package, *entry);
    } catch (...) {
        // A rejected header, a failed read, a broken stream or an early stop:
        // the entry is simply not media.
        return std::nullopt;
    }
}

std::optional<model::MediaContainer> MediaEntries::containerOf(QByteArrayView bytes)
{
    const auto container = containerOfSniff(bytes);
    if (container != model::MediaContainer::mp4 && container != model::MediaContainer::m4a)
        return container;
    IsoTracks tracks;
    tracks.feed(bytes);
    return refined(*container, tracks.handlerTypes());
}

std::optional<model::MediaFormat> MediaEntries::formatOf(QByteArrayView bytes)
{
    const auto container = containerOf(bytes);
    if (!container)
        return std::nullopt;
    return model::MediaFormat::of(*container);
}

} // namespace pellavo::formats
