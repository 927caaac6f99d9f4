/*
 * Builds a zip that is part file, part memory: the source file's bytes come first, untouched, and
 * behind them the new entries, one central directory for all entries and an end record.
 * plannedPackage lays out that tail and has ZipIndex scan the joined bytes like those of any zip.
 * readsAsPlanned then holds a written package against the planned one, entry by entry.
 */
#include "formats/actor/planned_package.h"

#include "formats/zip/byte_sink.h"
#include "formats/zip/byte_source.h"
#include "formats/zip/zip_index.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace pellavo::formats {

namespace {

// The bytes of a file followed by bytes in memory, read as one: the copied
// entries lie in the file, the new ones and the directory of all in memory.
class SplicedByteSource final : public ByteSource {
public:
    SplicedByteSource(std::shared_ptr<const ByteSource> head, QByteArray tail)
        : m_head(std::move(head)), m_headLength(m_head->length()), m_tail(std::move(tail))
    {
    }

    [[nodiscard]] int64_t length() const override { return m_headLength + m_tail.size(); }
    [[nodiscard]] bool isOpen() const override { return !m_closed && m_head->isOpen(); }
    // The file is its package's to close.
    void close() override { m_closed = true; }
    [[nodiscard]] QByteArray read(int64_t offset, int64_t length) const override
    {
        check(offset, length);
        if (offset + length <= m_headLength)
            return m_head->read(offset, length);
        if (offset >= m_headLength)
            return m_tail.mid(qsizetype(offset - m_headLength), qsizetype(length));
        // The read crosses the boundary. With a head of 100 bytes, read(90, 30) takes 10 bytes
        // from the file and 90 + 30 - 100 = 20 from the start of the tail.
        QByteArray out = m_head->read(offset, m_headLength - offset);
        out.append(m_tail.constData(), qsizetype(offset + length - m_headLength));
        return out;
    }
    [[nodiscard]] QByteArrayView readInto(int64_t offset, int64_t length, std::span<char> buffer) const override
    {
        check(offset, length);
        if (offset + length <= m_headLength)
            return m_head->readInto(offset, length, buffer);
        // The view points into m_tail and leaves the buffer unused, so it must not outlive this
        // source.
        if (offset >= m_headLength)
            return QByteArrayView(m_tail).sliced(qsizetype(offset - m_headLength), qsizetype(length));
        if (int64_t(buffer.size()) < length)
            throw std::out_of_range("a read beyond its buffer");
        const QByteArrayView head = m_head->readInto(offset, m_headLength - offset, buffer);
        // The head may answer with a view of other memory instead of filling the buffer. Its bytes
        // must stand at the front before the tail's are added, and memmove allows for a view that
        // overlaps the buffer.
        if (head.data() != buffer.data())
            std::memmove(buffer.data(), head.data(), size_t(head.size()));
        std::memcpy(buffer.data() + head.size(), m_tail.constData(), size_t(offset + length - m_headLength));
        return QByteArrayView(buffer.data(), qsizetype(length));
    }
    [[nodiscard]] bool isInMemory() const override { return false; }

private:
    void check(int64_t offset, int64_t length) const
    {
        if (m_closed)
            throw std::runtime_error("fechado");
        if (offset < 0 || length < 0 || offset + length > this->length())
            throw std::out_of_range("a read outside the bytes");
    }

    // Must stay declared before m_headLength, whose initialiser calls length() through it once the
    // constructor's parameter has been moved from.
    std::shared_ptr<const ByteSource> m_head;
    int64_t m_headLength;
    QByteArray m_tail;
    bool m_closed = false;
};

// All ones in a 32-bit zip field says that the value stands in a ZIP64 record, so the limit itself
// no longer fits and the comparisons are strict.
constexpr int64_t kPlainLimit = 0xFFFFFFFF;

// The offset is passed apart from the entry because a new entry's offset in the joined bytes
// differs from the one it was scanned with.
bool fitsPlain(const ZipEntry& e, int64_t offset)
{
    return e.compressedSize < kPlainLimit && e.uncompressedSize < kPlainLimit && offset < kPlainLimit;
}

} // namespace

std::optional<Package> plannedPackage(const std::vector<PlannedEntry>& planned, const Package& source,
                                      const QSet<QString>& copied, const FormatLimits& limits)
{
    const std::shared_ptr<const ByteSource>& file = source.index().source();
    if (!file || planned.size() > 0xFFFF)
        return std::nullopt;
    std::vector<PlannedEntry> fresh;
    for (const PlannedEntry& entry : planned) {
        if (const CopiedEntry* from = entry.asCopied()) {
            // The very same source object is required, since a copied entry's offset is used
            // unchanged as an offset into the head.
            if (from->source.source() != file)
                return std::nullopt;
        } else {
            fresh.push_back(entry);
        }
    }
    // The new entries as the writer makes them, then their records read back.
    MemoryByteSink sink;
    (void)ZipWriter::write(fresh, sink);
    QByteArray written = sink.takeBytes();
    const auto alone = std::make_shared<MemoryByteSource>(written);
    // Scanned for the offsets, sizes and CRCs the writer gave the new entries; the caller's limits
    // are applied to the joined package at the end.
    const ZipIndex made = ZipIndex::scan(alone, FormatLimits::relaxed);
    int64_t localEnd = 0;
    for (const ZipEntry& e : made.entries())
        localEnd = std::max(localEnd, e.dataLimit);

    const int64_t headLength = file->length();
    // Cuts off the directory the writer put behind the entries, which lists the new ones alone.
    // With no new entries localEnd is 0 and the tail starts out empty.
    QByteArray tail = written.left(qsizetype(localEnd));
    const int64_t directoryAt = headLength + tail.size();
    size_t next = 0;
    for (const PlannedEntry& entry : planned) {
        if (const CopiedEntry* from = entry.asCopied()) {
            if (!fitsPlain(from->entry, from->entry.localHeaderOffset))
                return std::nullopt;
            ZipWriter::appendCopiedCentralRecord(tail, from->entry, from->entry.localHeaderOffset);
        } else {
            // Relies on the scan listing the new entries in the order they were written, which is
            // their order in the plan, so one counter pairs them.
            const ZipEntry& e = made.entries().at(next++);
            if (!fitsPlain(e, headLength + e.localHeaderOffset))
                return std::nullopt;
            // A new entry moves back by the whole file: one written at 40 behind a file of 1000
            // bytes is recorded at 1040.
            ZipWriter::appendCopiedCentralRecord(tail, e, headLength + e.localHeaderOffset);
        }
    }
    // What the tail has grown by since directoryAt was taken: the central records alone, without
    // the new entries before them.
    const int64_t directorySize = headLength + tail.size() - directoryAt;
    if (directoryAt >= kPlainLimit || directorySize >= kPlainLimit)
        return std::nullopt;
    // Must come last, because a zip is read from its end: this record leads the scan to the new
    // directory, while the source's old one stays unused in the middle.
    ZipWriter::appendEndRecord(tail, planned.size(), directorySize, directoryAt);

    auto spliced = std::make_shared<SplicedByteSource>(file, std::move(tail));
    ZipIndex index = ZipIndex::scan(spliced, limits);
    return Package::open(std::move(spliced), std::move(index), limits, source, copied);
}

bool readsAsPlanned(const Package& written, const Package& planned, const QSet<QString>& names,
                    const std::map<QString, QByteArray>& fresh)
{
    QSet<QString> all = names;
    for (const auto& [name, bytes] : fresh)
        all.insert(name);
    try {
        for (const QString& name : all) {
            const ZipEntry* now = written.entry(name);
            const ZipEntry* was = planned.entry(name);
            // Compared before anything is inflated, so that a mismatch in the directory is found
            // cheaply.
            if (!now || !was || now->name != was->name || now->method != was->method || now->crc32 != was->crc32
                || now->uncompressedSize != was->uncompressedSize)
                return false;
            // Read even when fresh has no bytes to compare, because a copied entry's data is
            // tested by reading it; a failure throws and ends in the catch below.
            const QByteArray bytes = written.readBytes(now->name);
            if (const auto it = fresh.find(now->name); it != fresh.end() && bytes != it->second)
                return false;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace pellavo::formats
