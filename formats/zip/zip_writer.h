// Writes ordered lists of entries into one classic zip archive.
//
// Every archive the program writes is the plain format: no zip64 records, no
// extra fields, no data descriptors, no comments, at most 65535 entries and
// 4 GiB - 1 bytes in all. New entries are deflated (raw deflate, a fast level) or
// stored here; copied entries are streamed from an opened package exactly as
// they lie there, never inflated or recompressed, with headers rebuilt from
// the source's central record. The archive is written front to back into a
// ByteSink and the central directory is built in memory and written last.
// Failures are raised as they happen; nothing already written is undone.
#pragma once

#include "formats/zip/zip_index.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace pellavo::formats {

class ByteSink;

// New bytes to write.
struct NewEntry {
    QString name;       // written as UTF-8
    QByteArray bytes;   // uncompressed content
    bool store = false; // stored instead of deflated
    // Local date and time; absent stands for 1980-01-01 00:00:00 (MS-DOS date
    // 0x0021, time 0), so generated packages do not depend on when they were written.
    std::optional<QDateTime> time;
};

// An entry of an opened package, copied with its compressed bytes as they lie.
struct CopiedEntry {
    ZipIndex source;
    ZipEntry entry;
};

// One entry to write: new bytes or a copied entry.
class PlannedEntry {
public:
    PlannedEntry(NewEntry entry) : m_entry(std::move(entry)) {}
    PlannedEntry(CopiedEntry entry) : m_entry(std::move(entry)) {}

    // The entry's name (a copied entry's is its source entry's name).
    [[nodiscard]] const QString& name() const;
    [[nodiscard]] const NewEntry* asNew() const { return std::get_if<NewEntry>(&m_entry); }
    [[nodiscard]] const CopiedEntry* asCopied() const { return std::get_if<CopiedEntry>(&m_entry); }

private:
    std::variant<NewEntry, CopiedEntry> m_entry;
};

// The record of one written entry, in write order.
struct WrittenEntry {
    QString name;
    uint16_t method = 0;          // 0 stored, 8 deflated; a copied entry keeps its source's
    uint32_t crc32 = 0;           // written into the headers: of the uncompressed bytes
    int64_t compressedSize = 0;
    int64_t uncompressedSize = 0;
    uint32_t storedCrc32 = 0;     // of the data bytes exactly as written into the archive
    std::optional<QString> sha256; // of a new entry's uncompressed bytes; absent when copied

    bool operator==(const WrittenEntry&) const = default;
};

// A new entry's bytes as an archive holds them, made ahead of the write
// that takes them (ZipWriter::pack).
struct PackedEntry {
    QByteArray data;          // stored or deflated
    uint32_t crc32 = 0;       // of the uncompressed bytes
    uint32_t storedCrc32 = 0; // of `data`
    QString sha256;           // of the uncompressed bytes

    bool operator==(const PackedEntry&) const = default;
};

class ZipWriter {
public:
    // Writes `entries` in order into `sink` (at position 0) and returns one
    // record per entry. `afterEntry` gets the number of entries written so far
    // after each one. Throws PackageRejected: tooManyEntries (more than 65535,
    // before anything is written), duplicateName, tooLarge (sizes or offsets
    // beyond the plain format), sizeMismatch (a copied entry whose source
    // delivered another number of bytes than recorded); and whatever reading a
    // copied entry's source or the sink raises.
    // With `directory`, what it wrote from the central directory on goes
    // there too, for a read of the archive to be checked against. `packed`,
    // by position in `entries`, holds new entries packed ahead; the others
    // are packed as they are written.
    static std::vector<WrittenEntry> write(const std::vector<PlannedEntry>& entries, ByteSink& sink,
                                           const std::function<void(int)>& afterEntry = {},
                                           WrittenDirectory* directory = nullptr,
                                           const std::vector<std::optional<PackedEntry>>* packed = nullptr);
    // What write makes of the new entry `entry` on its way (its stored or
    // deflated bytes, CRCs and digest), to be made ahead; none for one too
    // large for the archive, which write refuses before packing it.
    [[nodiscard]] static std::optional<PackedEntry> pack(const NewEntry& entry);

    // Appends to `out` the central record `write` gives an entry copied from
    // `entry` whose local header lies at `localOffset`.
    static void appendCopiedCentralRecord(QByteArray& out, const ZipEntry& entry, int64_t localOffset);
    // Appends to `out` the end record of a central directory of `entries`
    // records, `directorySize` bytes long from `directoryAt`.
    static void appendEndRecord(QByteArray& out, size_t entries, int64_t directorySize, int64_t directoryAt);
};

// What the program remembers of a package file to notice that someone else
// changed it: its length and the digest of its central directory onwards.
struct FileIdentity {
    int64_t size = 0;
    QString centralDigest;

    bool operator==(const FileIdentity&) const = default;

    // Whether the file at `path` still has `identity`, read from its end
    // records and central directory only (the entries are not checked). Any
    // failure to open it or read those gives false; the file is closed on
    // every path.
    [[nodiscard]] static bool matchesFile(const QString& path, const FileIdentity& identity,
                                          const FormatLimits& limits = FormatLimits::defaults);
    // The identity of the file at `path`, read the same way; none when it cannot
    // be opened or read.
    [[nodiscard]] static std::optional<FileIdentity> ofFile(const QString& path,
                                                            const FormatLimits& limits = FormatLimits::defaults);
};

} // namespace pellavo::formats
