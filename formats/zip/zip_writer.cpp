#include "formats/zip/zip_writer.h"

#include "formats/zip/byte_source.h"
#include "formats/zip/package_problem.h"
#include "formats/zip/zip_format.h"
#include "formats/zip/byte_sink.h"

#include "model/base/sha256.h"

#include <QSet>

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace pellavo::formats {

using namespace zipformat;

namespace {

constexpr int64_t kMaxEntries = 65535;
constexpr int64_t kMax32 = 0xFFFFFFFF;
constexpr int64_t kMaxLocalOffset = kMax32 - kLocalHeaderSize; // 0xFFFFFFE1

// Values shared by an entry's local and central headers.
struct Header {
    QByteArray name;
    uint16_t versionMadeBy = 20;
    uint16_t versionNeeded = 20;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    uint32_t crc32 = 0;
    int64_t compressedSize = 0;
    int64_t uncompressedSize = 0;
    uint16_t internalAttributes = 0;
    uint32_t externalAttributes = 0;
};

uint32_t crcUpdate(uint32_t crc, QByteArrayView bytes)
{
    return libdeflate_crc32(crc, bytes.data(), size_t(bytes.size()));
}

// Level of the whole-buffer compressor for new entries: on the XML parts of a
// large deck it is several times faster than zlib's level 6, for output a few
// per cent larger.
constexpr int kZipDeflateLevel = 3;

// One compressor per thread: setting one up allocates a few hundred KiB,
// which costs more than deflating a typical small XML part.
QByteArray deflateRaw(const QByteArray& bytes)
{
    thread_local std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor{
        nullptr, libdeflate_free_compressor};
    if (!compressor) {
        compressor.reset(libdeflate_alloc_compressor(kZipDeflateLevel));
        if (!compressor)
            throw std::bad_alloc();
    }
    const size_t bound = libdeflate_deflate_compress_bound(compressor.get(), size_t(bytes.size()));
    QByteArray out(qsizetype(bound), Qt::Uninitialized);
    const size_t packed =
        libdeflate_deflate_compress(compressor.get(), bytes.constData(), size_t(bytes.size()), out.data(), bound);
    if (packed == 0)
        throw std::bad_alloc(); // the bound leaves room: only memory can fail
    out.truncate(qsizetype(packed));
    return out;
}

void putDosTime(Header& h, const std::optional<QDateTime>& time)
{
    if (!time) {
        h.date = 0x0021;
        h.time = 0;
        return;
    }
    const QDateTime local = time->toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    const int year = std::clamp(d.year() - 1980, 0, 127);
    h.time = uint16_t(t.hour() * 2048 + t.minute() * 32 + t.second() / 2);
    h.date = uint16_t(year * 512 + d.month() * 32 + d.day());
}

// Little-endian fields stored straight into a header being built: an archive
// of a few hundred parts has tens of thousands of them.
void store16(char* at, uint16_t v)
{
    at[0] = char(v & 0xFF);
    at[1] = char(v >> 8);
}

void store32(char* at, uint32_t v)
{
    store16(at, uint16_t(v & 0xFFFF));
    store16(at + 2, uint16_t(v >> 16));
}

// The entry's local header and name, into `out` (its room kept from one entry
// to the next).
void buildLocalHeader(QByteArray& out, const Header& h)
{
    out.resize(qsizetype(kLocalHeaderSize) + h.name.size());
    char* p = out.data();
    store32(p, kLocalSignature);
    store16(p + 4, h.versionNeeded);
    store16(p + 6, h.flags);
    store16(p + 8, h.method);
    store16(p + 10, h.time);
    store16(p + 12, h.date);
    store32(p + 14, h.crc32);
    store32(p + 18, uint32_t(h.compressedSize));
    store32(p + 22, uint32_t(h.uncompressedSize));
    store16(p + 26, uint16_t(h.name.size()));
    store16(p + 28, 0);
    std::memcpy(p + kLocalHeaderSize, h.name.constData(), size_t(h.name.size()));
}

void appendCentralHeader(QByteArray& out, const Header& h, int64_t localOffset)
{
    const qsizetype at = out.size();
    out.resize(at + kCentralHeaderSize + h.name.size()); // grows geometrically
    char* p = out.data() + at;
    store32(p, kCentralSignature);
    store16(p + 4, h.versionMadeBy);
    store16(p + 6, h.versionNeeded);
    store16(p + 8, h.flags);
    store16(p + 10, h.method);
    store16(p + 12, h.time);
    store16(p + 14, h.date);
    store32(p + 16, h.crc32);
    store32(p + 20, uint32_t(h.compressedSize));
    store32(p + 24, uint32_t(h.uncompressedSize));
    store16(p + 28, uint16_t(h.name.size()));
    store16(p + 30, 0); // extra
    store16(p + 32, 0); // comment
    store16(p + 34, 0); // disk
    store16(p + 36, h.internalAttributes);
    store32(p + 38, h.externalAttributes);
    store32(p + 42, uint32_t(localOffset));
    std::memcpy(p + kCentralHeaderSize, h.name.constData(), size_t(h.name.size()));
}

void checkSizes(const Header& h, int64_t offset, const QString& name)
{
    if (offset > kMaxLocalOffset || h.compressedSize >= kMax32 || h.uncompressedSize >= kMax32
        || offset + kLocalHeaderSize + h.name.size() + h.compressedSize > kMax32)
        throw PackageRejected(PackageProblem::tooLarge, name);
}

bool isStored(const NewEntry& e)
{
    return e.store || e.bytes.isEmpty() || isDirectoryName(e.name);
}

PackedEntry packNew(const NewEntry& e)
{
    const bool stored = isStored(e);
    PackedEntry packed;
    packed.data = stored ? e.bytes : deflateRaw(e.bytes);
    packed.crc32 = crcUpdate(0, e.bytes);
    packed.storedCrc32 = stored ? packed.crc32 : crcUpdate(0, packed.data);
    packed.sha256 = model::sha256Hex(e.bytes);
    return packed;
}

WrittenEntry writeNew(const NewEntry& e, ByteSink& sink, Header& h, QByteArray& header, const PackedEntry* ahead)
{
    h.name = e.name.toUtf8();
    h.flags = std::any_of(h.name.begin(), h.name.end(), [](char c) { return uint8_t(c) >= 0x80; })
        ? kFlagUtf8 : 0;
    const bool folder = isDirectoryName(e.name);
    const bool stored = isStored(e);
    h.uncompressedSize = e.bytes.size();
    if (h.uncompressedSize >= kMax32) // refused before deflating gigabytes for nothing
        throw PackageRejected(PackageProblem::tooLarge, e.name);
    const PackedEntry packed = ahead ? *ahead : packNew(e);
    const QByteArray& data = packed.data;
    h.versionMadeBy = 20;
    h.versionNeeded = stored ? 10 : 20;
    h.method = stored ? kMethodStored : kMethodDeflated;
    h.internalAttributes = 0;
    h.externalAttributes = folder ? 0x10 : 0;
    h.crc32 = packed.crc32;
    h.compressedSize = data.size();
    putDosTime(h, e.time);

    const int64_t offset = sink.position();
    checkSizes(h, offset, e.name);
    buildLocalHeader(header, h);
    sink.addView(header);
    sink.add(data);
    return WrittenEntry{e.name, h.method, h.crc32, h.compressedSize, h.uncompressedSize, packed.storedCrc32,
                        packed.sha256};
}

// The headers a copied entry is given: its source's central record, with
// only the flags and version this writer's plain archives use.
Header copiedHeader(const ZipEntry& s)
{
    Header h;
    h.name = s.rawName;
    h.versionMadeBy = s.versionMadeBy;
    h.versionNeeded = std::min<uint16_t>(s.versionNeeded, 20);
    h.flags = s.flags & 0x0806;
    h.method = s.method;
    h.time = s.modTime;
    h.date = s.modDate;
    h.crc32 = s.crc32;
    h.compressedSize = s.compressedSize;
    h.uncompressedSize = s.uncompressedSize;
    h.internalAttributes = s.internalAttributes;
    h.externalAttributes = s.externalAttributes;
    return h;
}

// The central record of an entry written with the headers `h` at `offset`,
// as the zip index reads it back (its dataLimit aside).
ZipEntry entryOf(const Header& h, const QString& name, int64_t index, int64_t offset)
{
    ZipEntry e;
    e.index = index;
    e.name = name;
    e.rawName = h.name;
    e.versionMadeBy = h.versionMadeBy;
    e.versionNeeded = h.versionNeeded;
    e.flags = h.flags;
    e.method = h.method;
    e.modTime = h.time;
    e.modDate = h.date;
    e.crc32 = h.crc32;
    e.compressedSize = h.compressedSize;
    e.uncompressedSize = h.uncompressedSize;
    e.localHeaderOffset = offset;
    e.internalAttributes = h.internalAttributes;
    e.externalAttributes = h.externalAttributes;
    return e;
}

// Writes a copied entry whose stored bytes `stored` hands to the function it
// is called with: streamed from the source, or already read with the entries
// beside it.
template <class StoredBytes>
WrittenEntry writeCopied(const CopiedEntry& c, ByteSink& sink, Header& h, QByteArray& header,
                         const StoredBytes& stored)
{
    const ZipEntry& s = c.entry;
    h = copiedHeader(s);

    const int64_t offset = sink.position();
    checkSizes(h, offset, s.name);
    buildLocalHeader(header, h);
    sink.addView(header);
    int64_t copied = 0;
    uint32_t crc = 0;
    stored([&](QByteArrayView chunk) {
        sink.addView(chunk);
        copied += chunk.size();
        crc = crcUpdate(crc, chunk);
    });
    if (copied != s.compressedSize)
        throw PackageRejected(PackageProblem::sizeMismatch, s.name);
    return WrittenEntry{s.name, s.method, s.crc32, s.compressedSize, s.uncompressedSize, crc, std::nullopt};
}

// The copied entries from `first` on that lie one after another in the same
// file, as many as one read of at most ZipIndex::kAdjacentBytes takes; fewer
// than two are not worth gathering and give none.
std::vector<const ZipEntry*> adjacentFrom(const std::vector<PlannedEntry>& entries, size_t first)
{
    std::vector<const ZipEntry*> run;
    const CopiedEntry* start = entries[first].asCopied();
    if (!start || start->source.source()->isInMemory())
        return run;
    int64_t end = start->entry.localHeaderOffset;
    for (size_t i = first; i < entries.size(); ++i) {
        const CopiedEntry* c = entries[i].asCopied();
        if (!c || c->source.source() != start->source.source() || c->entry.localHeaderOffset != end)
            break;
        const int64_t next = end + kLocalHeaderSize + c->entry.rawName.size() + c->entry.compressedSize;
        if (next - start->entry.localHeaderOffset > ZipIndex::kAdjacentBytes)
            break;
        run.push_back(&c->entry);
        end = next;
    }
    if (run.size() < 2)
        run.clear();
    return run;
}

} // namespace

const QString& PlannedEntry::name() const
{
    if (const NewEntry* e = asNew())
        return e->name;
    return std::get<CopiedEntry>(m_entry).entry.name;
}

std::optional<PackedEntry> ZipWriter::pack(const NewEntry& entry)
{
    if (entry.bytes.size() >= kMax32)
        return std::nullopt; // refused by the write, before anything is made of it
    return packNew(entry);
}

std::vector<WrittenEntry> ZipWriter::write(const std::vector<PlannedEntry>& entries, ByteSink& sink,
                                           const std::function<void(int)>& afterEntry, WrittenDirectory* directory,
                                           const std::vector<std::optional<PackedEntry>>* packed)
{
    if (int64_t(entries.size()) > kMaxEntries)
        throw PackageRejected(PackageProblem::tooManyEntries);

    QSet<QString> names;
    names.reserve(qsizetype(entries.size()));
    QByteArray central;
    central.reserve(qsizetype(entries.size()) * (kCentralHeaderSize + 48));
    QByteArray header; // each entry's local header in turn
    std::vector<WrittenEntry> written;
    written.reserve(entries.size());
    std::vector<ZipEntry> records;
    if (directory)
        records.reserve(entries.size());
    const auto writeOne = [&](const PlannedEntry& planned, const auto& stored) {
        if (names.contains(planned.name()))
            throw PackageRejected(PackageProblem::duplicateName, planned.name());
        names.insert(planned.name());
        const int64_t offset = sink.position();
        Header h;
        const size_t at = size_t(&planned - entries.data());
        const PackedEntry* ahead = packed && at < packed->size() && (*packed)[at] ? &*(*packed)[at] : nullptr;
        written.push_back(planned.asNew() ? writeNew(*planned.asNew(), sink, h, header, ahead)
                                          : writeCopied(*planned.asCopied(), sink, h, header, stored));
        appendCentralHeader(central, h, offset);
        if (directory)
            records.push_back(entryOf(h, planned.name(), int64_t(records.size()), offset));
        if (afterEntry)
            afterEntry(int(written.size()));
    };
    // Copied entries that lie together in their file are read together: a
    // package copied whole holds thousands of small ones.
    for (size_t i = 0; i < entries.size();) {
        const std::vector<const ZipEntry*> run = adjacentFrom(entries, i);
        if (!run.empty()
            && entries[i].asCopied()->source.streamRawAdjacent(run, [&](size_t k, QByteArrayView bytes) {
                   writeOne(entries[i + k], [bytes](const auto& chunk) {
                       if (!bytes.isEmpty())
                           chunk(bytes);
                   });
               })) {
            i += run.size();
            continue;
        }
        const CopiedEntry* copied = entries[i].asCopied();
        writeOne(entries[i], [copied](const std::function<void(QByteArrayView)>& chunk) {
            if (copied)
                copied->source.streamRaw(copied->entry, chunk);
        });
        ++i;
    }

    const int64_t centralOffset = sink.position();
    if (centralOffset + central.size() + 22 > kMax32)
        throw PackageRejected(PackageProblem::tooLarge);
    QByteArray end;
    appendEndRecord(end, entries.size(), central.size(), centralOffset);
    sink.add(central);
    sink.add(end);
    sink.flush();
    if (directory)
        *directory = WrittenDirectory{centralOffset, central + end, std::move(records)};
    return written;
}

void ZipWriter::appendCopiedCentralRecord(QByteArray& out, const ZipEntry& entry, int64_t localOffset)
{
    appendCentralHeader(out, copiedHeader(entry), localOffset);
}

void ZipWriter::appendEndRecord(QByteArray& out, size_t entries, int64_t directorySize, int64_t directoryAt)
{
    put32(out, kEndSignature);
    put16(out, 0);
    put16(out, 0);
    put16(out, uint16_t(entries));
    put16(out, uint16_t(entries));
    put32(out, uint32_t(directorySize));
    put32(out, uint32_t(directoryAt));
    put16(out, 0);
}

namespace {

// The file's identity, read from its end records and central directory; none when
// it cannot be read, or when `size` is given and the file is of another size.
std::optional<FileIdentity> identityOfFile(const QString& path, const FormatLimits& limits,
                                           std::optional<int64_t> size)
{
    std::shared_ptr<FileByteSource> source;
    try {
        source = FileByteSource::open(path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    std::optional<FileIdentity> identity;
    if (!size || source->length() == *size) {
        try {
            identity = FileIdentity{source->length(), ZipIndex::centralDigestOf(*source, limits)};
        } catch (const std::exception&) {
            identity.reset();
        }
    }
    source->close();
    return identity;
}

} // namespace

std::optional<FileIdentity> FileIdentity::ofFile(const QString& path, const FormatLimits& limits)
{
    return identityOfFile(path, limits, std::nullopt);
}

bool FileIdentity::matchesFile(const QString& path, const FileIdentity& identity, const FormatLimits& limits)
{
    const std::optional<FileIdentity> found = identityOfFile(path, limits, identity.size);
    return found && *found == identity;
}

} // namespace pellavo::formats
