/*
 * Gives back bytes that are held plain or as a raw deflate stream. PackedBytes::bytes inflates a
 * stream whole with libdeflate and checks its size and CRC-32, while Reader inflates it piece by
 * piece with zlib and does not compare the stored CRC-32. Reader keeps its place between calls and
 * only moves forward, so ranges must be asked for in rising order. Broken streams end in the same
 * exception, which names no entry.
 */
#include "formats/zip/packed_bytes.h"

#include "formats/zip/package_problem.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <new>

namespace pellavo::formats {

namespace {

[[noreturn]] void broken()
{
    throw PackageRejected(PackageProblem::corrupted);
}

} // namespace

// Nothing is checked here: a wrong size or CRC-32 shows only when bytes() inflates the stream.
PackedBytes PackedBytes::deflated(QByteArray stream, int64_t size, uint32_t crc32)
{
    PackedBytes packed;
    packed.m_stream = std::move(stream);
    packed.m_size = size;
    packed.m_crc32 = crc32;
    packed.m_deflated = true;
    return packed;
}

QByteArray PackedBytes::bytes() const
{
    if (!m_deflated)
        return m_plain;
    // Allocated before the decompressor, which no destructor frees, so a failure here leaks
    // nothing.
    QByteArray out(qsizetype(m_size), Qt::Uninitialized);
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    if (!inflater)
        throw std::bad_alloc();
    // Without a count of bytes out, anything but exactly m_size fails.
    const libdeflate_result result = libdeflate_deflate_decompress(inflater, m_stream.constData(),
                                                                   size_t(m_stream.size()), out.data(),
                                                                   size_t(m_size), nullptr);
    // Freed before the result is judged, since broken() throws.
    libdeflate_free_decompressor(inflater);
    if (result != LIBDEFLATE_SUCCESS || libdeflate_crc32(0, out.constData(), size_t(m_size)) != m_crc32)
        broken();
    return out;
}

bool PackedBytes::operator==(const PackedBytes& other) const
{
    if (size() != other.size())
        return false;
    if (!m_deflated && !other.m_deflated)
        return m_plain == other.m_plain;
    // Equal streams settle it cheaply, but different streams can inflate to the same bytes, so a
    // mismatch proves nothing. The comparison below then inflates and may throw PackageRejected.
    if (m_deflated && other.m_deflated && m_crc32 == other.m_crc32 && m_stream == other.m_stream)
        return true;
    return bytes() == other.bytes();
}

struct PackedBytes::Reader::Inflater {
    z_stream stream{};
    QByteArray buffer;
    bool ended = false;
};

// Only a reference is kept, and zlib's input points into the stream: the PackedBytes must outlive
// the reader and stay unchanged.
PackedBytes::Reader::Reader(const PackedBytes& bytes) : m_bytes(bytes)
{
    if (!bytes.m_deflated)
        return;
    m_inflater = std::make_unique<Inflater>();
    z_stream& z = m_inflater->stream;
    // Negative window bits tell zlib to expect raw deflate data without a header or checksum.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        throw std::bad_alloc();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.m_stream.constData()));
    z.avail_in = uInt(bytes.m_stream.size()); // below 4 GiB: a package is at most 2 GiB
    m_inflater->buffer.resize(256 * 1024);
}

PackedBytes::Reader::~Reader()
{
    if (m_inflater)
        inflateEnd(&m_inflater->stream);
}

// Carries the CRC across pieces, so the result does not depend on how they were cut. An empty
// range gives 0.
uint32_t PackedBytes::Reader::crc32(int64_t from, int64_t to)
{
    uint32_t crc = 0;
    read(from, to, [&crc](QByteArrayView piece) {
        crc = libdeflate_crc32(crc, piece.data(), size_t(piece.size()));
    });
    return crc;
}

void PackedBytes::Reader::read(int64_t from, int64_t to, const std::function<void(QByteArrayView)>& piece)
{
    // A range that goes back, is reversed or passes the end is reported as corrupted too.
    if (from < m_position || to < from || to > m_bytes.size())
        broken();
    // Plain bytes come as one piece, which is empty when from equals to.
    if (!m_inflater) {
        m_position = to;
        piece(QByteArrayView(m_bytes.m_plain.constData() + from, to - from));
        return;
    }
    Inflater& in = *m_inflater;
    while (m_position < to) {
        if (in.ended)
            broken();
        // Never past `to`, so that the next call starts where this one ends.
        const int64_t want = std::min<int64_t>(to - m_position, in.buffer.size());
        in.stream.next_out = reinterpret_cast<Bytef*>(in.buffer.data());
        in.stream.avail_out = uInt(want);
        const int status = inflate(&in.stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END)
            broken();
        // The last bytes and the end of the stream can arrive together, so the end is an error
        // only if another round still needs bytes.
        in.ended = status == Z_STREAM_END;
        const int64_t produced = want - int64_t(in.stream.avail_out);
        // A round without output or end would otherwise repeat forever.
        if (produced == 0 && !in.ended)
            broken();
        // The part of what came out that lies at or after `from`.
        const int64_t skip = std::clamp<int64_t>(from - m_position, 0, produced);
        // At position 100, a read of [150, 400) asks for 300 bytes. If all come at once, skip is
        // 50 and piece gets 250.
        if (produced > skip)
            piece(QByteArrayView(in.buffer.constData() + skip, produced - skip));
        m_position += produced;
    }
}

} // namespace pellavo::formats
