// The checked central directory of a zip package, and its entries read on demand.
//
// ZipIndex::scan trusts nothing: it reads the end records and the central
// directory, applies FormatLimits and the entry-name rule, and checks every
// entry's local header before it returns, so that a package is either fully
// trusted as a container or refused with one PackageRejected. Nothing is
// repaired or skipped. Entry bodies are read only when asked for (apart from
// a deflated entry that declares no bytes: scan makes sure it inflates to
// none): readEntry inflates into one array that grows as bytes arrive, up to
// the declared size, after checking the expansion rule; readHead inflates no
// more than the head of an entry; and streamRaw hands the stored bytes out
// unchanged for copying.
//
// Accepted: single-disk archives, stored or deflated entries, zip64 sizes and
// offsets, data descriptors. Refused: encryption, other methods, symbolic
// links, unsafe or duplicate names, overlapping entries.
#pragma once

#include "formats/zip/format_limits.h"
#include "formats/zip/package_problem.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::formats {

class ByteSource;

// One central-directory record.
struct ZipEntry {
    int64_t index = 0;          // position in the central directory, from 0
    QString name;               // decoded (decodeEntryName)
    QByteArray rawName;         // as stored
    uint16_t versionMadeBy = 0;
    uint16_t versionNeeded = 0;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint16_t modTime = 0;
    uint16_t modDate = 0;
    uint32_t crc32 = 0;
    int64_t compressedSize = 0;
    int64_t uncompressedSize = 0;
    int64_t localHeaderOffset = 0;
    uint16_t internalAttributes = 0;
    uint32_t externalAttributes = 0; // high 16 bits: Unix file mode
    // Where the entry's stored bytes must end: the next local header in
    // offset order, or the start of the central directory.
    int64_t dataLimit = 0;

    bool operator==(const ZipEntry&) const = default;
    // "ZipEntry(#3)"
    [[nodiscard]] QString toString() const;
};

// The central directory of an archive as its writer knows it: the bytes from
// the start of the directory to the end of the file, and the entries a scan
// of those bytes gives (their dataLimit aside).
struct WrittenDirectory {
    int64_t offset = 0; // where the directory starts
    QByteArray bytes;   // the directory and the end record
    std::vector<ZipEntry> entries;
};

class ZipIndex {
public:
    // Indexes `source` (not owned for closing: whoever opened it closes it; the
    // index keeps the object alive). Throws PackageRejected; read errors of the
    // source pass through. Reads the end records, the central directory (once,
    // and taken from the read of the end when that holds it), every local
    // header and the stream of every deflated entry that declares 0 bytes
    // (refused with sizeMismatch when it inflates to more).
    // The digest of the central directory and everything after it, as scan
    // gives it, from the end records alone: what tells that a file is still
    // the one read. Throws what scan throws for those records.
    [[nodiscard]] static QString centralDigestOf(const ByteSource& source,
                                                 const FormatLimits& limits = FormatLimits::defaults);
    [[nodiscard]] static ZipIndex scan(std::shared_ptr<const ByteSource> source,
                                       const FormatLimits& limits = FormatLimits::defaults);
    // scan, for a file expected to hold the directory `written`: when the
    // file's bytes from its directory on are exactly those, its entries are
    // taken from `written` instead of being decoded again, and checked as
    // scan checks them; the local headers are read and checked as scan does.
    // Any other file is scanned as scan does. Gives the index scan gives.
    [[nodiscard]] static ZipIndex scan(std::shared_ptr<const ByteSource> source, const FormatLimits& limits,
                                       const WrittenDirectory& written);

    [[nodiscard]] const std::shared_ptr<const ByteSource>& source() const;
    // Every entry in central-directory order.
    [[nodiscard]] const std::vector<ZipEntry>& entries() const;
    // The entry of an exact (case-sensitive) name, or null.
    [[nodiscard]] const ZipEntry* find(QStringView name) const;
    // SHA-256 of the bytes from the start of the central directory to the end
    // of the file: with the file length, the package's fingerprint.
    [[nodiscard]] const QString& centralDigest() const;
    // trailingData and nameNotUtf8, in order of discovery.
    [[nodiscard]] const std::vector<PackageIssue>& issues() const;

    // The inflated bytes of an entry, in a new array owned by the caller (never
    // a view of the source). A folder gives an empty array without reading.
    // Throws PackageRejected naming the entry: tooLarge (above maxBytes),
    // expansion, the local-header problems, sizeMismatch (inflation gives
    // another number of bytes than declared), crcMismatch, corrupted (any
    // other inflation or read failure). With `stored`, a deflated entry's
    // stored bytes go there too, read once and inflated from memory, so that
    // they are exactly what gave the bytes returned (a stored entry leaves it
    // as it is).
    [[nodiscard]] QByteArray readEntry(const ZipEntry& entry,
                                       const FormatLimits& limits = FormatLimits::defaults,
                                       std::optional<int64_t> maxBytes = std::nullopt,
                                       QByteArray* stored = nullptr) const;

    // readEntry with `stored`, handing the bytes to `piece` front to back in
    // slices (each a view valid during the call only) instead of gathering
    // them: a large part can be decoded as it is inflated. The same checks,
    // but the size and CRC-32 ones come after every slice was handed on, so
    // whoever takes the slices must drop what it made of them when this
    // throws. A stored entry is read whole and handed on in one piece.
    void readEntryInPieces(const ZipEntry& entry, const FormatLimits& limits, std::optional<int64_t> maxBytes,
                           QByteArray& stored, const std::function<void(QByteArrayView)>& piece) const;

    // The first `count` bytes of an entry's inflated bytes (all of them when
    // there are no more), to look at the header of an entry without reading
    // the rest. An entry of at most `count` bytes is read by readEntry, with
    // all its checks; of a longer one only as much of the stream as gives the
    // head, so its CRC-32 and most size lies show only when it is read whole.
    // Throws PackageRejected naming the entry: expansion, the local-header
    // problems, sizeMismatch (the stream ends before the head), corrupted.
    [[nodiscard]] QByteArray readHead(const ZipEntry& entry, int64_t count,
                                      const FormatLimits& limits = FormatLimits::defaults) const;

    // Checks the local header, then passes the entry's stored bytes (exactly
    // compressedSize of them, as they lie in the file) to `chunk`: from a file
    // in consecutive pieces of at most 1 MiB, from memory as one piece; no call
    // when there are none. A view passed to `chunk` is valid during the call only.
    void streamRaw(const ZipEntry& entry, const std::function<void(QByteArrayView)>& chunk) const;

    // streamRaw for entries of a file that lie one after another (each local
    // header right after the data of the one before, none with an extra
    // field), from one read of at most kAdjacentBytes: every header is checked
    // first, then `chunk` gets each entry's position in `entries` with its
    // stored bytes (a view valid during the call only; empty for an entry
    // without any), once per entry in order. Answers false, having
    // passed nothing on, when the entries do not lie so, for the caller to
    // stream them one by one.
    static constexpr int64_t kAdjacentBytes = int64_t(1) << 20;
    bool streamRawAdjacent(const std::vector<const ZipEntry*>& entries,
                           const std::function<void(size_t, QByteArrayView)>& chunk) const;

    // Checks the entry's local header against its central record and returns
    // the offset of its data. Throws PackageRejected naming the entry.
    [[nodiscard]] int64_t checkLocalHeader(const ZipEntry& entry) const;

    struct Data;

private:
    explicit ZipIndex(std::shared_ptr<const Data> data) : m_data(std::move(data)) {}
    [[nodiscard]] static ZipIndex scanFile(std::shared_ptr<const ByteSource> source, const FormatLimits& limits,
                                           const WrittenDirectory* written);
    // checkLocalHeader with the bytes at (offset, size) given by `read`.
    template <class ReadAt>
    [[nodiscard]] static int64_t checkLocalHeaderAt(const ZipEntry& entry, const ReadAt& read);

    std::shared_ptr<const Data> m_data;
};

// The entry-name rule. Unsafe: empty; more than 1024 stored bytes
// (`nameBytes`, 0 when only the text is known) or characters; a leading "/";
// a backslash or ":"; a control character (below 0x20, or 0x7F); a segment
// "." or ".."; an empty segment other than the last (so "a//b" is refused and
// "a/b/" is a folder).
[[nodiscard]] bool isUnsafeEntryName(QStringView name, int64_t nameBytes = 0);

// Stored name bytes as text: ASCII as it is, otherwise strict UTF-8; bytes that
// are not UTF-8 are read as Latin-1 and a nameNotUtf8 issue (with that name)
// is added to `issues`.
[[nodiscard]] QString decodeEntryName(QByteArrayView bytes, std::vector<PackageIssue>& issues);

// Whether the name ends in "/": the entry is a folder.
[[nodiscard]] bool isDirectoryName(QStringView name);

} // namespace pellavo::formats
