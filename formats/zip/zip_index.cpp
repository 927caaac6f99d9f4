#include "formats/zip/zip_index.h"

#include "formats/digest/sha256_sink.h"
#include "formats/zip/byte_source.h"
#include "formats/zip/zip_format.h"

#include <QHash>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

namespace pellavo::formats {

using namespace zipformat;

struct ZipIndex::Data {
    std::shared_ptr<const ByteSource> source;
    std::vector<ZipEntry> entries;
    QHash<QString, qsizetype> byName;
    QString centralDigest;
    std::vector<PackageIssue> issues;
};

namespace {

constexpr int64_t kEndRecordSize = 22;
constexpr int64_t kMaxComment = 65535;
constexpr int64_t kLocatorSize = 20;
constexpr int64_t kZip64RecordSize = 56;
constexpr int64_t kChunk = 1048576;
constexpr int64_t kHeaderWindow = 64 * 1024;
// Data between two local headers read through rather than skipped with a read
// of its own, at most.
constexpr int64_t kHeaderGap = 8 * 1024;
// Room read after a local header's name for its extra field.
constexpr int64_t kHeaderExtraRoom = 64;

[[noreturn]] void reject(PackageProblem problem)
{
    throw PackageRejected(problem);
}

[[noreturn]] void reject(PackageProblem problem, const QString& entry)
{
    throw PackageRejected(problem, entry);
}

// A zip64 value, accepted only when it fits a signed 64-bit integer.
int64_t zip64Value(QByteArrayView bytes, qsizetype at)
{
    const uint64_t v = u64(bytes, at);
    if (v > uint64_t(std::numeric_limits<int64_t>::max()))
        reject(PackageProblem::corrupted);
    return int64_t(v);
}

// a + b + c > limit, for non-negative operands, without overflow
bool sumExceeds(int64_t a, int64_t b, int64_t c, int64_t limit)
{
    return __int128(a) + b + c > limit;
}

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uint8_t(c) < 0x80; });
}

// RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isStrictUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const uint8_t c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        uint8_t lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        if (n - i - 1 < extra)
            return false;
        if (p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (int k = 2; k <= extra; ++k)
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        i += 1 + extra;
    }
    return true;
}

// Finds the end record in the tail of the file. Returns its offset in `tail`
// and whether bytes follow it that its comment does not account for.
struct EndRecordHit {
    qsizetype at;
    bool trailing;
};

EndRecordHit findEndRecord(QByteArrayView tail)
{
    std::optional<qsizetype> remembered;
    for (qsizetype at = tail.size() - kEndRecordSize; at >= 0; --at) {
        if (u32(tail, at) != kEndSignature)
            continue;
        const int64_t recordEnd = at + kEndRecordSize + u16(tail, at + 20);
        if (recordEnd == tail.size())
            return {at, false};
        if (recordEnd < tail.size() && !remembered)
            remembered = at;
    }
    if (!remembered)
        reject(PackageProblem::truncated);
    return {*remembered, true};
}

// Bytes of the inflated entry land straight in their final array, which grows
// as they arrive: a declared size is a claim, not a fact, so it caps the array
// but is never allocated up front (a few megabytes of stream may claim a
// gigabyte). The array starts at the stored size, which the file really holds,
// and doubles. A stream that would write past the cap is caught before
// anything beyond it is produced. The CRC-32 runs over each slice of output
// while it is still in cache.
class CappedInflater {
public:
    CappedInflater(int64_t cap, int64_t storedSize)
        : m_cap(cap), m_firstSize(std::min(cap, std::max(storedSize, kFirstSize)))
    {
        m_stream.zalloc = Z_NULL;
        m_stream.zfree = Z_NULL;
        m_stream.opaque = Z_NULL;
        m_stream.next_in = Z_NULL;
        m_stream.avail_in = 0;
        if (inflateInit2(&m_stream, -MAX_WBITS) != Z_OK)
            throw std::bad_alloc();
    }
    ~CappedInflater() { inflateEnd(&m_stream); }
    CappedInflater(const CappedInflater&) = delete;
    CappedInflater& operator=(const CappedInflater&) = delete;

    enum class Result { more, ended, overflow, failed };

    // Feeds one chunk of compressed bytes.
    Result feed(QByteArrayView chunk)
    {
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
        qsizetype left = chunk.size();
        while (left > 0 || m_stream.avail_in > 0) {
            if (m_stream.avail_in == 0) {
                const uInt take = uInt(std::min<qsizetype>(left, 1 << 30));
                m_stream.avail_in = take;
                left -= take;
            }
            const Result r = step();
            if (r != Result::more)
                return r;
        }
        return Result::more;
    }

    // From now on each slice of output goes to sink as it comes, instead of
    // into one array (a view valid during the call only).
    void handTo(const std::function<void(QByteArrayView)>* sink) { m_sink = sink; }

    [[nodiscard]] uint32_t crc() const { return m_crc; }
    [[nodiscard]] int64_t filled() const { return m_filled; }
    // The bytes inflated so far.
    [[nodiscard]] QByteArray take()
    {
        m_out.truncate(qsizetype(m_filled));
        return std::move(m_out);
    }

private:
    // Room for more output, up to the cap: false when the cap is reached.
    bool makeRoom()
    {
        if (m_out.size() > m_filled)
            return true;
        if (m_filled >= m_cap)
            return false;
        const int64_t size = m_out.isEmpty() ? m_firstSize : std::min(m_cap, m_filled * 2);
        m_out.reserve(qsizetype(size)); // exactly this much: resize alone would round up
        m_out.resize(qsizetype(size));
        return true;
    }

    Result step()
    {
        for (;;) {
            const bool room = m_sink ? m_filled < m_cap : makeRoom();
            uint8_t probe;
            char* slice = nullptr;
            if (room && m_sink) {
                if (m_out.isEmpty())
                    m_out.resize(qsizetype(kOutputSlice));
                slice = m_out.data();
                m_stream.next_out = reinterpret_cast<Bytef*>(slice);
                m_stream.avail_out = uInt(std::min<int64_t>(m_cap - m_filled, kOutputSlice));
            } else if (room) {
                slice = m_out.data() + m_filled;
                m_stream.next_out = reinterpret_cast<Bytef*>(slice);
                m_stream.avail_out = uInt(std::min<int64_t>(m_out.size() - m_filled, kOutputSlice));
            } else {
                // The cap is reached: any further byte is one too many.
                m_stream.next_out = &probe;
                m_stream.avail_out = 1;
            }
            const uInt before = m_stream.avail_out;
            const int status = inflate(&m_stream, Z_NO_FLUSH);
            const uInt produced = before - m_stream.avail_out;
            if (room) {
                m_crc = libdeflate_crc32(m_crc, slice, produced);
                m_filled += produced;
                if (m_sink && produced > 0)
                    (*m_sink)(QByteArrayView(slice, qsizetype(produced)));
            }
            else if (produced > 0)
                return Result::overflow;
            if (status == Z_STREAM_END)
                return Result::ended;
            if (status == Z_BUF_ERROR) // no progress possible: needs more input
                return m_stream.avail_in == 0 ? Result::more : Result::failed;
            if (status != Z_OK)
                return Result::failed;
            if (m_stream.avail_in == 0 && m_stream.avail_out > 0)
                return Result::more;
        }
    }

    z_stream m_stream{};
    static constexpr int64_t kOutputSlice = 256 * 1024;
    static constexpr int64_t kFirstSize = 64 * 1024;

    int64_t m_cap;
    int64_t m_firstSize;
    QByteArray m_out; // with a sink, the one slice handed to it
    int64_t m_filled = 0;
    uint32_t m_crc = 0;
    const std::function<void(QByteArrayView)>* m_sink = nullptr;
};

// Entries that declare at most this many bytes are inflated in one call into
// an array of exactly that size (libdeflate, two to three times zlib's pace; a
// deck's parts are nearly all this small); a larger claim streams through
// CappedInflater, which allocates only what arrives.
constexpr int64_t kWholeInflateBytes = 4 * 1048576;

bool inflatesWhole(const ZipEntry& e)
{
    // An honest stream is hardly longer than the bytes it holds: a longer one
    // streams too, and is read only as far as it goes.
    return e.uncompressedSize <= kWholeInflateBytes
        && e.compressedSize <= e.uncompressedSize + e.uncompressedSize / 64 + 1024;
}

// A whole stream inflated into the entry's declared size, answered as
// CappedInflater answers it: ended with the bytes (fewer than declared when
// the stream holds fewer), overflow when it holds more, failed when it is no
// deflate stream or stops short of its end.
std::pair<CappedInflater::Result, QByteArray> inflateWhole(QByteArrayView stored, const ZipEntry& e, uint32_t* crc)
{
    // One per thread: the readers of a deck's parts run on several.
    thread_local const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
        libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    if (!inflater)
        throw std::bad_alloc();
    QByteArray out(qsizetype(e.uncompressedSize), Qt::Uninitialized);
    size_t produced = 0;
    switch (libdeflate_deflate_decompress_ex(inflater.get(), stored.data(), size_t(stored.size()), out.data(),
                                             size_t(out.size()), nullptr, &produced)) {
    case LIBDEFLATE_SUCCESS:
        break;
    case LIBDEFLATE_INSUFFICIENT_SPACE:
        return {CappedInflater::Result::overflow, QByteArray()};
    default:
        return {CappedInflater::Result::failed, QByteArray()};
    }
    out.truncate(qsizetype(produced));
    *crc = libdeflate_crc32(0, out.constData(), size_t(out.size()));
    return {CappedInflater::Result::ended, std::move(out)};
}

// Feeds an entry's stored bytes, from `dataStart` on, to the inflater in
// pieces of at most `piece` bytes until it stops asking for more.
CappedInflater::Result feedEntry(const ByteSource& src, const ZipEntry& e, int64_t dataStart, int64_t piece,
                                 CappedInflater& inflater)
{
    std::vector<char> buffer(src.isInMemory() ? 0 : size_t(std::min(piece, e.compressedSize)));
    CappedInflater::Result result = CappedInflater::Result::more;
    for (int64_t done = 0; done < e.compressedSize && result == CappedInflater::Result::more;) {
        const int64_t take = std::min(piece, e.compressedSize - done);
        result = inflater.feed(src.readInto(dataStart + done, take, buffer));
        done += take;
    }
    return result;
}

// Inflates an entry into at most `cap` bytes; read and allocation failures
// become corrupted.
std::pair<CappedInflater::Result, QByteArray> inflateEntry(const ByteSource& src, const ZipEntry& e,
                                                           int64_t dataStart, int64_t cap, int64_t piece,
                                                           uint32_t* crc = nullptr)
{
    try {
        if (cap == e.uncompressedSize && inflatesWhole(e)) {
            const QByteArray stored = src.read(dataStart, e.compressedSize);
            uint32_t whole = 0;
            auto answer = inflateWhole(stored, e, &whole);
            if (crc)
                *crc = whole;
            return answer;
        }
        CappedInflater inflater(cap, e.compressedSize);
        const CappedInflater::Result result = feedEntry(src, e, dataStart, piece, inflater);
        if (crc)
            *crc = inflater.crc();
        return {result, inflater.take()};
    } catch (const PackageRejected&) {
        throw;
    } catch (const std::exception&) {
        reject(PackageProblem::corrupted, e.name);
    }
}

// The same for stored bytes already in memory.
std::pair<CappedInflater::Result, QByteArray> inflateStored(QByteArrayView stored, const ZipEntry& e, uint32_t* crc)
{
    try {
        if (inflatesWhole(e))
            return inflateWhole(stored, e, crc);
        CappedInflater inflater(e.uncompressedSize, e.compressedSize);
        const CappedInflater::Result result = inflater.feed(stored);
        *crc = inflater.crc();
        return {result, inflater.take()};
    } catch (const PackageRejected&) {
        throw;
    } catch (const std::exception&) {
        reject(PackageProblem::corrupted, e.name);
    }
}

uint32_t crcOf(QByteArrayView bytes)
{
    return libdeflate_crc32(0, bytes.data(), size_t(bytes.size()));
}

} // namespace

QString ZipEntry::toString() const
{
    return QStringLiteral("ZipEntry(#") + QString::number(index) + u')';
}

bool isDirectoryName(QStringView name)
{
    return name.endsWith(u'/');
}

bool isUnsafeEntryName(QStringView name, int64_t nameBytes)
{
    const int64_t maxLength = FormatLimits::defaults.maxNameLength;
    if (name.isEmpty() || nameBytes > maxLength || name.size() > maxLength)
        return true;
    if (name.startsWith(u'/'))
        return true;
    qsizetype segmentStart = 0;
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i < name.size()) {
            const char16_t c = name[i].unicode();
            if (c == u'\\' || c == u':' || c < 0x20 || c == 0x7F)
                return true;
            if (c != u'/')
                continue;
        }
        const QStringView segment = name.sliced(segmentStart, i - segmentStart);
        if (segment == u"." || segment == u"..")
            return true;
        if (segment.isEmpty() && i < name.size())
            return true;
        segmentStart = i + 1;
    }
    return false;
}

QString decodeEntryName(QByteArrayView bytes, std::vector<PackageIssue>& issues)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    if (isStrictUtf8(bytes))
        return QString::fromUtf8(bytes);
    QString name = QString::fromLatin1(bytes);
    issues.push_back(PackageIssue{PackageIssueKind::nameNotUtf8, name});
    return name;
}

namespace {

// Where the central directory lies, from the end record (and the zip64
// records when there are some).
struct CentralSpan {
    int64_t count = 0;
    int64_t dirSize = 0;
    int64_t dirOffset = 0;
    int64_t endAt = 0;
    bool trailing = false; // bytes after the end record
    // The end of the file as read to find the end record: in a package of a
    // few hundred parts it holds the whole central directory.
    QByteArray tail;
    int64_t tailStart = 0;

    // The bytes at [offset, offset + size), from the tail when it holds them.
    [[nodiscard]] std::optional<QByteArrayView> inTail(int64_t offset, int64_t size) const
    {
        if (offset < tailStart || offset + size > tailStart + tail.size())
            return std::nullopt;
        return QByteArrayView(tail).sliced(qsizetype(offset - tailStart), qsizetype(size));
    }
};

CentralSpan findCentral(const ByteSource& src, const FormatLimits& limits)
{
    const int64_t length = src.length();
    if (length > limits.maxPackageBytes)
        reject(PackageProblem::tooLarge);
    if (length < kEndRecordSize)
        reject(PackageProblem::truncated);

    // End record: searched backwards over the largest possible comment.
    const int64_t tailLength = std::min(length, kEndRecordSize + kMaxComment);
    const int64_t tailStart = length - tailLength;
    CentralSpan span;
    span.tail = src.read(tailStart, tailLength);
    span.tailStart = tailStart;
    const QByteArray& tail = span.tail;
    const EndRecordHit hit = findEndRecord(tail);
    span.trailing = hit.trailing;
    const QByteArrayView end = QByteArrayView(tail).sliced(hit.at, kEndRecordSize);
    if (u16(end, 4) != 0 || u16(end, 6) != 0 || u16(end, 8) != u16(end, 10))
        reject(PackageProblem::corrupted);
    int64_t count = u16(end, 10);
    int64_t dirSize = u32(end, 12);
    int64_t dirOffset = u32(end, 16);
    int64_t endAt = tailStart + hit.at;
    // Zip64: a locator right before the end record points at the zip64 record.
    if (endAt >= kLocatorSize) {
        QByteArray locatorRead;
        const std::optional<QByteArrayView> locatorInTail = span.inTail(endAt - kLocatorSize, kLocatorSize);
        if (!locatorInTail)
            locatorRead = src.read(endAt - kLocatorSize, kLocatorSize);
        const QByteArrayView locator = locatorInTail ? *locatorInTail : QByteArrayView(locatorRead);
        if (u32(locator, 0) == kZip64LocatorSignature) {
            if (u32(locator, 4) != 0 || u32(locator, 16) > 1)
                reject(PackageProblem::corrupted);
            const int64_t recordAt = zip64Value(locator, 8);
            if (sumExceeds(recordAt, kZip64RecordSize, 0, endAt - kLocatorSize))
                reject(PackageProblem::corrupted);
            const QByteArray record = src.read(recordAt, kZip64RecordSize);
            if (u32(record, 0) != kZip64EndSignature || u32(record, 16) != 0 || u32(record, 20) != 0
                || u64(record, 24) != u64(record, 32))
                reject(PackageProblem::corrupted);
            count = zip64Value(record, 32);
            if (count > limits.maxEntries)
                reject(PackageProblem::tooManyEntries);
            dirSize = zip64Value(record, 40);
            dirOffset = zip64Value(record, 48);
            endAt = recordAt;
        }
    }

    if (count > limits.maxEntries)
        reject(PackageProblem::tooManyEntries);
    if (sumExceeds(dirOffset, dirSize, 0, endAt))
        reject(PackageProblem::truncated);
    if (dirOffset + dirSize < endAt)
        reject(PackageProblem::corrupted);

    span.count = count;
    span.dirSize = dirSize;
    span.dirOffset = dirOffset;
    span.endAt = endAt;
    return span;
}

// The digest of the central directory and everything after it, `dir` the
// directory when it was read already: what the tail holds is not read again.
QString centralDigestFrom(const ByteSource& src, const CentralSpan& span,
                          std::optional<QByteArrayView> dir = std::nullopt)
{
    auto sha = newSha256();
    int64_t at = span.dirOffset;
    if (dir) {
        sha->add(*dir);
        at += dir->size();
    }
    if (const std::optional<QByteArrayView> rest = span.inTail(at, src.length() - at)) {
        sha->add(*rest);
        return sha->hexDigest();
    }
    for (; at < src.length(); at += kChunk)
        sha->add(src.read(at, std::min(kChunk, src.length() - at)));
    return sha->hexDigest();
}


// Zip64 values replace the central ones that are saturated.
void readZip64Extra(QByteArrayView extra, ZipEntry& e)
{
    const bool wideUncompressed = e.uncompressedSize == 0xFFFFFFFF;
    const bool wideCompressed = e.compressedSize == 0xFFFFFFFF;
    const bool wideOffset = e.localHeaderOffset == 0xFFFFFFFF;
    for (qsizetype at = 0; at + 4 <= extra.size();) {
        const uint16_t id = u16(extra, at);
        const qsizetype blockSize = u16(extra, at + 2);
        if (at + 4 + blockSize > extra.size())
            break;
        if (id == 0x0001) {
            const QByteArrayView block = extra.sliced(at + 4, blockSize);
            qsizetype b = 0;
            if (wideUncompressed && b + 8 <= block.size()) {
                e.uncompressedSize = zip64Value(block, b);
                b += 8;
            }
            if (wideCompressed && b + 8 <= block.size()) {
                e.compressedSize = zip64Value(block, b);
                b += 8;
            }
            if (wideOffset && b + 8 <= block.size())
                e.localHeaderOffset = zip64Value(block, b);
        }
        at += 4 + blockSize;
    }
}

// One header of the central directory at `pos` of `d` (`dirSize` bytes): the
// entry it describes, with its name decoded, and the size of the header.
struct CentralHeader {
    ZipEntry entry;
    int64_t nameLength = 0;
    int64_t size = 0;
};

CentralHeader readCentralHeader(QByteArrayView d, int64_t pos, int64_t dirSize, int64_t index,
                                std::vector<PackageIssue>& issues)
{
    if (dirSize - pos < kCentralHeaderSize || u32(d, pos) != kCentralSignature)
        reject(PackageProblem::corrupted);
    const int64_t nameLength = u16(d, pos + 28);
    const int64_t extraLength = u16(d, pos + 30);
    const int64_t commentLength = u16(d, pos + 32);
    if (sumExceeds(kCentralHeaderSize, nameLength, extraLength + commentLength, dirSize - pos))
        reject(PackageProblem::corrupted);

    CentralHeader header;
    header.nameLength = nameLength;
    header.size = kCentralHeaderSize + nameLength + extraLength + commentLength;
    ZipEntry& e = header.entry;
    e.index = index;
    e.versionMadeBy = u16(d, pos + 4);
    e.versionNeeded = u16(d, pos + 6);
    e.flags = u16(d, pos + 8);
    e.method = u16(d, pos + 10);
    e.modTime = u16(d, pos + 12);
    e.modDate = u16(d, pos + 14);
    e.crc32 = u32(d, pos + 16);
    e.compressedSize = u32(d, pos + 20);
    e.uncompressedSize = u32(d, pos + 24);
    const uint16_t diskStart = u16(d, pos + 34);
    e.internalAttributes = u16(d, pos + 36);
    e.externalAttributes = u32(d, pos + 38);
    e.localHeaderOffset = u32(d, pos + 42);
    const QByteArrayView rawName = d.sliced(pos + kCentralHeaderSize, nameLength);
    e.rawName = rawName.toByteArray();
    readZip64Extra(d.sliced(pos + kCentralHeaderSize + nameLength, extraLength), e);
    if ((diskStart != 0 && diskStart != 0xFFFF) || e.compressedSize == 0xFFFFFFFF
        || e.uncompressedSize == 0xFFFFFFFF || e.localHeaderOffset == 0xFFFFFFFF)
        reject(PackageProblem::corrupted);
    e.name = decodeEntryName(rawName, issues);
    return header;
}

// Refuses an entry the program does not open: an unsafe or repeated name, a
// link, encryption, an unknown compression, sizes that disagree or pass the
// limits (`total` is what the entries before it inflate to, and takes its
// size), data that would run into the central directory at `dirOffset`.
void checkCentralEntry(const CentralHeader& header, const QHash<QString, qsizetype>& byName,
                       const FormatLimits& limits, int64_t dirOffset, int64_t& total)
{
    const ZipEntry& e = header.entry;
    if (isUnsafeEntryName(e.name, header.nameLength))
        reject(PackageProblem::unsafeName, e.name);
    if (byName.contains(e.name))
        reject(PackageProblem::duplicateName, e.name);
    const uint32_t mode = e.externalAttributes >> 16;
    if (mode != 0 && (mode & 0xF000) == 0xA000)
        reject(PackageProblem::symlink, e.name);
    if ((e.flags & kFlagEncrypted) || (e.flags & kFlagStrongEncryption) || e.method == kMethodAes)
        reject(PackageProblem::encrypted, e.name);
    if (isDirectoryName(e.name)) {
        if (e.uncompressedSize != 0)
            reject(PackageProblem::corrupted, e.name);
    } else if (e.method != kMethodStored && e.method != kMethodDeflated) {
        reject(PackageProblem::unknownCompression, e.name);
    }
    if (e.method == kMethodStored && e.compressedSize != e.uncompressedSize)
        reject(PackageProblem::sizeMismatch, e.name);
    if (e.uncompressedSize > limits.maxEntryBytes)
        reject(PackageProblem::tooLarge, e.name);
    total += e.uncompressedSize;
    if (total > limits.maxTotalBytes)
        reject(PackageProblem::tooLarge);
    if (sumExceeds(e.localHeaderOffset, header.nameLength + kLocalHeaderSize, e.compressedSize, dirOffset))
        reject(PackageProblem::truncated, e.name);
}

// The entries in the order of their local headers, each one's data limited to
// the next header (or the central directory): overlapping or shared local
// headers are refused here.
std::vector<ZipEntry*> limitEntriesByOffset(std::vector<ZipEntry>& entries, int64_t dirOffset)
{
    std::vector<ZipEntry*> byOffset;
    byOffset.reserve(entries.size());
    for (ZipEntry& e : entries)
        byOffset.push_back(&e);
    std::stable_sort(byOffset.begin(), byOffset.end(), [](const ZipEntry* a, const ZipEntry* b) {
        return a->localHeaderOffset < b->localHeaderOffset;
    });
    for (size_t k = 0; k < byOffset.size(); ++k) {
        ZipEntry& e = *byOffset[k];
        const int64_t limit = k + 1 < byOffset.size() ? byOffset[k + 1]->localHeaderOffset : dirOffset;
        if (sumExceeds(e.localHeaderOffset, e.rawName.size() + kLocalHeaderSize, e.compressedSize, limit))
            reject(PackageProblem::corrupted, e.name);
        e.dataLimit = limit;
    }
    return byOffset;
}

// A package of many small parts has its local headers close together: they
// are read through a window, not with one read each. The window takes the
// headers that follow while the data between them is small and the window
// within its reach, so the data of large parts is not read for nothing.
class LocalHeaderWindow {
public:
    LocalHeaderWindow(const ByteSource& src, const std::vector<ZipEntry*>& byOffset)
        : m_src(src)
        , m_length(src.length())
    {
        // Where each local header ends at the least, in the order of the file.
        m_headers.reserve(byOffset.size());
        for (const ZipEntry* e : byOffset)
            m_headers.emplace_back(e->localHeaderOffset, e->localHeaderOffset + kLocalHeaderSize + e->rawName.size());
    }

    // A view valid until the next read.
    QByteArrayView read(int64_t at, int64_t size)
    {
        if (at < m_windowStart || at + size > m_windowStart + m_window.size()) {
            int64_t end = at + size;
            auto next = std::lower_bound(m_headers.begin(), m_headers.end(), std::pair<int64_t, int64_t>{at, 0});
            if (next != m_headers.end() && next->first == at)
                end = std::max(end, (next++)->second + kHeaderExtraRoom);
            for (; next != m_headers.end() && next->first - end <= kHeaderGap
                   && next->second + kHeaderExtraRoom - at <= kHeaderWindow;
                 ++next)
                end = std::max(end, next->second + kHeaderExtraRoom);
            // Into the one buffer of the scan, not an array per window.
            const int64_t length = std::max(size, std::min(end, m_length) - at);
            if (int64_t(m_buffer.size()) < length)
                m_buffer.resize(size_t(length));
            m_window = m_src.readInto(at, length, m_buffer);
            m_windowStart = at;
        }
        return m_window.sliced(qsizetype(at - m_windowStart), qsizetype(size));
    }

private:
    const ByteSource& m_src;
    const int64_t m_length;
    std::vector<std::pair<int64_t, int64_t>> m_headers;
    std::vector<char> m_buffer;
    QByteArrayView m_window;
    int64_t m_windowStart = 0;
};

} // namespace

QString ZipIndex::centralDigestOf(const ByteSource& source, const FormatLimits& limits)
{
    return centralDigestFrom(source, findCentral(source, limits));
}

namespace {

// The entries of `written`, checked as the scan of their directory checks
// them, into `data` in directory order, when each one's name is what its
// stored bytes read as; false, with nothing added, otherwise.
bool takeWrittenEntries(const WrittenDirectory& written, const FormatLimits& limits, int64_t dirOffset,
                        ZipIndex::Data& data)
{
    std::vector<PackageIssue> issues;
    for (size_t i = 0; i < written.entries.size(); ++i) {
        const ZipEntry& e = written.entries[i];
        const bool named = isAscii(e.rawName) ? e.name == QLatin1StringView(e.rawName)
                                              : e.name == decodeEntryName(e.rawName, issues);
        if (!named || e.index != int64_t(i))
            return false;
    }
    int64_t total = 0;
    for (const ZipEntry& e : written.entries) {
        CentralHeader header{e, e.rawName.size(), 0};
        checkCentralEntry(header, data.byName, limits, dirOffset, total);
        data.byName.insert(e.name, qsizetype(data.entries.size()));
        data.entries.push_back(std::move(header.entry));
    }
    data.issues.insert(data.issues.end(), issues.begin(), issues.end());
    return true;
}

} // namespace

ZipIndex ZipIndex::scan(std::shared_ptr<const ByteSource> source, const FormatLimits& limits)
{
    return scanFile(std::move(source), limits, nullptr);
}

ZipIndex ZipIndex::scan(std::shared_ptr<const ByteSource> source, const FormatLimits& limits,
                        const WrittenDirectory& written)
{
    return scanFile(std::move(source), limits, &written);
}

ZipIndex ZipIndex::scanFile(std::shared_ptr<const ByteSource> source, const FormatLimits& limits,
                            const WrittenDirectory* written)
{
    auto data = std::make_shared<Data>();
    const ByteSource& src = *source;
    const CentralSpan span = findCentral(src, limits);
    if (span.trailing)
        data->issues.push_back(PackageIssue{PackageIssueKind::trailingData, QString()});

    // The central directory, one header after the other.
    QByteArray dirRead;
    std::optional<QByteArrayView> inTail = span.inTail(span.dirOffset, span.dirSize);
    if (!inTail)
        dirRead = src.read(span.dirOffset, span.dirSize);
    const QByteArrayView dir = inTail ? *inTail : QByteArrayView(dirRead);
    data->entries.reserve(size_t(span.count));
    data->byName.reserve(qsizetype(span.count));
    // A file holding, from its directory on, the very bytes written there:
    // decoding them again would give the entries they were written from.
    bool asWritten = written && span.dirOffset == written->offset
        && src.length() - span.dirOffset == written->bytes.size() && int64_t(written->entries.size()) == span.count
        && dir == QByteArrayView(written->bytes).first(qsizetype(span.dirSize));
    if (asWritten) {
        const int64_t restAt = span.dirOffset + span.dirSize;
        QByteArray restRead;
        std::optional<QByteArrayView> rest = span.inTail(restAt, src.length() - restAt);
        if (!rest)
            restRead = src.read(restAt, src.length() - restAt);
        const QByteArrayView restWritten = QByteArrayView(written->bytes).sliced(qsizetype(span.dirSize));
        asWritten = (rest ? *rest : QByteArrayView(restRead)) == restWritten
            && takeWrittenEntries(*written, limits, span.dirOffset, *data);
    }
    if (!asWritten) {
        int64_t pos = 0;
        int64_t total = 0;
        for (int64_t i = 0; i < span.count; ++i) {
            CentralHeader header = readCentralHeader(dir, pos, span.dirSize, i, data->issues);
            checkCentralEntry(header, data->byName, limits, span.dirOffset, total);
            data->byName.insert(header.entry.name, qsizetype(data->entries.size()));
            data->entries.push_back(std::move(header.entry));
            pos += header.size;
        }
        if (pos != span.dirSize)
            reject(PackageProblem::corrupted);
    }

    const std::vector<ZipEntry*> byOffset = limitEntriesByOffset(data->entries, span.dirOffset);
    data->centralDigest = centralDigestFrom(src, span, dir);
    data->source = std::move(source);
    LocalHeaderWindow headers(src, byOffset);
    const ZipIndex index(std::move(data));
    const auto readNear = [&headers](int64_t at, int64_t size) { return headers.read(at, size); };
    for (const ZipEntry& e : index.entries()) {
        const int64_t dataStart = checkLocalHeaderAt(e, readNear);
        // Readers take a declared size of 0 at its word and never read such
        // an entry, so a stream that inflates to more must be caught here.
        // Anything else wrong with the stream is met by whoever reads it.
        if (e.uncompressedSize == 0 && e.method == kMethodDeflated && e.compressedSize > 0) {
            CappedInflater nothing(0, 0);
            if (feedEntry(src, e, dataStart, kChunk, nothing) == CappedInflater::Result::overflow)
                reject(PackageProblem::sizeMismatch, e.name);
        }
    }
    return index;
}

const std::shared_ptr<const ByteSource>& ZipIndex::source() const
{
    return m_data->source;
}

const std::vector<ZipEntry>& ZipIndex::entries() const
{
    return m_data->entries;
}

const ZipEntry* ZipIndex::find(QStringView name) const
{
    const auto it = m_data->byName.constFind(name.toString());
    return it == m_data->byName.cend() ? nullptr : &m_data->entries[size_t(*it)];
}

const QString& ZipIndex::centralDigest() const
{
    return m_data->centralDigest;
}

const std::vector<PackageIssue>& ZipIndex::issues() const
{
    return m_data->issues;
}

namespace {

// The checks of a local header after its name: flags, method, CRC and sizes
// against the central record. Returns the offset of the data.
int64_t checkLocalFields(const ZipEntry& e, QByteArrayView header, int64_t dataStart)
{
    const uint16_t flags = u16(header, 6);
    if (flags & kFlagEncrypted)
        reject(PackageProblem::encrypted, e.name);
    if (u16(header, 8) != e.method)
        reject(PackageProblem::corrupted, e.name);
    if (flags & kFlagDataDescriptor)
        return dataStart; // sizes and CRC live in the descriptor; the central record holds them
    if (u32(header, 14) != e.crc32)
        reject(PackageProblem::crcMismatch, e.name);
    const uint32_t localCompressed = u32(header, 18);
    const uint32_t localUncompressed = u32(header, 22);
    if ((localCompressed != 0xFFFFFFFF && localCompressed != e.compressedSize)
        || (localUncompressed != 0xFFFFFFFF && localUncompressed != e.uncompressedSize))
        reject(PackageProblem::sizeMismatch, e.name);
    return dataStart;
}

} // namespace

bool ZipIndex::streamRawAdjacent(const std::vector<const ZipEntry*>& entries,
                                 const std::function<void(size_t, QByteArrayView)>& chunk) const
{
    const ByteSource& src = *m_data->source;
    if (entries.empty() || src.isInMemory())
        return false;
    const int64_t start = entries.front()->localHeaderOffset;
    int64_t end = start;
    for (const ZipEntry* e : entries) {
        const int64_t dataOffset = kLocalHeaderSize + e->rawName.size();
        if (e->localHeaderOffset != end || sumExceeds(e->localHeaderOffset, dataOffset, e->compressedSize, e->dataLimit))
            return false;
        end = e->localHeaderOffset + dataOffset + e->compressedSize;
        if (end - start > kAdjacentBytes)
            return false;
    }
    thread_local std::vector<char> buffer;
    buffer.resize(size_t(end - start));
    const QByteArrayView block = src.readInto(start, end - start, buffer);
    for (const ZipEntry* e : entries) {
        const int64_t at = e->localHeaderOffset - start;
        const int64_t nameLength = e->rawName.size();
        const QByteArrayView header = block.sliced(at, kLocalHeaderSize + nameLength);
        if (u32(header, 0) != kLocalSignature || u16(header, 26) != nameLength || u16(header, 28) != 0)
            return false;
    }
    for (const ZipEntry* e : entries) {
        const QByteArrayView header = block.sliced(e->localHeaderOffset - start, kLocalHeaderSize + e->rawName.size());
        if (header.sliced(kLocalHeaderSize) != e->rawName)
            reject(PackageProblem::nameMismatch, e->name);
        checkLocalFields(*e, header, e->localHeaderOffset + header.size());
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry& e = *entries[i];
        chunk(i, block.sliced(e.localHeaderOffset - start + kLocalHeaderSize + e.rawName.size(), e.compressedSize));
    }
    return true;
}

int64_t ZipIndex::checkLocalHeader(const ZipEntry& e) const
{
    const ByteSource& src = *m_data->source;
    return checkLocalHeaderAt(e, [&src](int64_t at, int64_t size) { return src.read(at, size); });
}

template <class ReadAt>
int64_t ZipIndex::checkLocalHeaderAt(const ZipEntry& e, const ReadAt& read)
{
    if (sumExceeds(e.localHeaderOffset, kLocalHeaderSize, 0, e.dataLimit))
        reject(PackageProblem::corrupted, e.name);
    // The header comes with the name the central record gives when that fits:
    // one read instead of two for every entry of every scan.
    const int64_t centralName = e.rawName.size();
    const bool withName = !sumExceeds(e.localHeaderOffset, kLocalHeaderSize, centralName, e.dataLimit);
    // A view of the window the scan reads through, or an array of its own.
    const auto headerRead = read(e.localHeaderOffset, kLocalHeaderSize + (withName ? centralName : 0));
    const QByteArrayView header(headerRead);
    if (u32(header, 0) != kLocalSignature)
        reject(PackageProblem::corrupted, e.name);
    const int64_t nameLength = u16(header, 26);
    const int64_t extraLength = u16(header, 28);
    const int64_t dataStart = e.localHeaderOffset + kLocalHeaderSize + nameLength + extraLength;
    if (sumExceeds(dataStart, e.compressedSize, 0, e.dataLimit))
        reject(PackageProblem::corrupted, e.name);
    if (withName && nameLength == centralName) {
        if (header.sliced(kLocalHeaderSize, nameLength) != e.rawName)
            reject(PackageProblem::nameMismatch, e.name);
        return checkLocalFields(e, header, dataStart);
    }
    // The name read on its own may move the window: the header is kept first.
    const QByteArray fields = header.first(kLocalHeaderSize).toByteArray();
    if (QByteArrayView(read(e.localHeaderOffset + kLocalHeaderSize, nameLength)) != e.rawName)
        reject(PackageProblem::nameMismatch, e.name);
    return checkLocalFields(e, fields, dataStart);
}

QByteArray ZipIndex::readEntry(const ZipEntry& e, const FormatLimits& limits, std::optional<int64_t> maxBytes,
                               QByteArray* stored) const
{
    if (isDirectoryName(e.name))
        return QByteArray();
    if (maxBytes && e.uncompressedSize > *maxBytes)
        reject(PackageProblem::tooLarge, e.name);
    const bool deflated = e.method != kMethodStored;
    if (deflated && limits.breaksExpansionRule(e.uncompressedSize, e.compressedSize))
        reject(PackageProblem::expansion, e.name);
    const int64_t dataStart = checkLocalHeader(e);
    const ByteSource& src = *m_data->source;

    QByteArray out;
    uint32_t crc = 0;
    if (deflated) {
        CappedInflater::Result result = CappedInflater::Result::failed;
        QByteArray inflated;
        if (stored) {
            // Read once, so that the stream handed back is the one inflated.
            *stored = src.read(dataStart, e.compressedSize);
            if (src.isInMemory())
                stored->detach();
            if (stored->size() != e.compressedSize)
                reject(PackageProblem::corrupted, e.name);
            std::tie(result, inflated) = inflateStored(*stored, e, &crc);
        } else {
            std::tie(result, inflated) = inflateEntry(src, e, dataStart, e.uncompressedSize, kChunk, &crc);
        }
        switch (result) {
        case CappedInflater::Result::overflow:
            reject(PackageProblem::sizeMismatch, e.name);
        case CappedInflater::Result::failed:
        case CappedInflater::Result::more: // the stream never ended
            reject(PackageProblem::corrupted, e.name);
        case CappedInflater::Result::ended:
            break;
        }
        if (inflated.size() != e.uncompressedSize)
            reject(PackageProblem::sizeMismatch, e.name);
        out = std::move(inflated);
    } else {
        out = src.read(dataStart, e.uncompressedSize);
        if (src.isInMemory())
            out.detach(); // the caller owns its bytes, never a view of the source
        crc = crcOf(out);
    }
    if (crc != e.crc32)
        reject(PackageProblem::crcMismatch, e.name);
    return out;
}

void ZipIndex::readEntryInPieces(const ZipEntry& e, const FormatLimits& limits, std::optional<int64_t> maxBytes,
                                 QByteArray& stored, const std::function<void(QByteArrayView)>& piece) const
{
    if (isDirectoryName(e.name))
        return;
    if (e.method == kMethodStored) {
        const QByteArray bytes = readEntry(e, limits, maxBytes, &stored);
        if (!bytes.isEmpty())
            piece(bytes);
        return;
    }
    if (maxBytes && e.uncompressedSize > *maxBytes)
        reject(PackageProblem::tooLarge, e.name);
    if (limits.breaksExpansionRule(e.uncompressedSize, e.compressedSize))
        reject(PackageProblem::expansion, e.name);
    const int64_t dataStart = checkLocalHeader(e);
    const ByteSource& src = *m_data->source;
    stored = src.read(dataStart, e.compressedSize);
    if (src.isInMemory())
        stored.detach();
    if (stored.size() != e.compressedSize)
        reject(PackageProblem::corrupted, e.name);
    CappedInflater::Result result = CappedInflater::Result::failed;
    int64_t filled = 0;
    uint32_t crc = 0;
    try {
        CappedInflater inflater(e.uncompressedSize, e.compressedSize);
        inflater.handTo(&piece);
        result = inflater.feed(stored);
        filled = inflater.filled();
        crc = inflater.crc();
    } catch (const PackageRejected&) {
        throw;
    } catch (const std::exception&) {
        reject(PackageProblem::corrupted, e.name);
    }
    switch (result) {
    case CappedInflater::Result::overflow:
        reject(PackageProblem::sizeMismatch, e.name);
    case CappedInflater::Result::failed:
    case CappedInflater::Result::more:
        reject(PackageProblem::corrupted, e.name);
    case CappedInflater::Result::ended:
        break;
    }
    if (filled != e.uncompressedSize)
        reject(PackageProblem::sizeMismatch, e.name);
    if (crc != e.crc32)
        reject(PackageProblem::crcMismatch, e.name);
}

QByteArray ZipIndex::readHead(const ZipEntry& e, int64_t count, const FormatLimits& limits) const
{
    if (e.uncompressedSize <= count)
        return readEntry(e, limits);
    const bool deflated = e.method != kMethodStored;
    if (deflated && limits.breaksExpansionRule(e.uncompressedSize, e.compressedSize))
        reject(PackageProblem::expansion, e.name);
    const int64_t dataStart = checkLocalHeader(e);
    const ByteSource& src = *m_data->source;
    if (!deflated) {
        QByteArray out = src.read(dataStart, count);
        if (src.isInMemory())
            out.detach();
        return out;
    }
    // Pieces about the size of the head: an honest stream gives it from one
    // or two of them.
    auto [result, head] = inflateEntry(src, e, dataStart, count, std::min(kChunk, std::max<int64_t>(count, 4096)));
    switch (result) {
    case CappedInflater::Result::overflow: // bytes follow the head, as declared
        return std::move(head);
    case CappedInflater::Result::ended: // fewer bytes than declared
        reject(PackageProblem::sizeMismatch, e.name);
    case CappedInflater::Result::failed:
    case CappedInflater::Result::more:
        break;
    }
    reject(PackageProblem::corrupted, e.name);
}

void ZipIndex::streamRaw(const ZipEntry& e, const std::function<void(QByteArrayView)>& chunk) const
{
    const ByteSource& src = *m_data->source;
    // A small entry of a file comes in one read with its header and name (a
    // package copied whole has thousands of them); a header with an extra
    // field, or one that does not fit, takes the checks below.
    const int64_t nameLength = e.rawName.size();
    const int64_t dataOffset = kLocalHeaderSize + nameLength;
    if (!src.isInMemory() && e.compressedSize <= kChunk
        && !sumExceeds(e.localHeaderOffset, dataOffset, e.compressedSize, e.dataLimit)) {
        const QByteArray block = src.read(e.localHeaderOffset, dataOffset + e.compressedSize);
        if (u32(block, 0) == kLocalSignature && u16(block, 26) == nameLength && u16(block, 28) == 0) {
            if (QByteArrayView(block).sliced(kLocalHeaderSize, nameLength) != e.rawName)
                reject(PackageProblem::nameMismatch, e.name);
            checkLocalFields(e, block, e.localHeaderOffset + dataOffset);
            if (e.compressedSize > 0)
                chunk(QByteArrayView(block).sliced(dataOffset, e.compressedSize));
            return;
        }
    }
    const int64_t dataStart = checkLocalHeader(e);
    if (e.compressedSize == 0)
        return;
    if (src.isInMemory()) {
        chunk(src.readInto(dataStart, e.compressedSize, {}));
        return;
    }
    std::vector<char> buffer(size_t(std::min(kChunk, e.compressedSize)));
    for (int64_t done = 0; done < e.compressedSize;) {
        const int64_t take = std::min(kChunk, e.compressedSize - done);
        chunk(src.readInto(dataStart + done, take, buffer));
        done += take;
    }
}

} // namespace pellavo::formats
