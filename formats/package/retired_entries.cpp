/*
 * Writes a removed entry into a one-entry archive in memory and scans that archive back, so later
 * reads need only the copy's own index and source.
 */
#include "formats/package/retired_entries.h"

#include "formats/zip/byte_source.h"
#include "formats/package/package.h"
#include "formats/zip/byte_sink.h"
#include "formats/zip/zip_writer.h"

namespace pellavo::formats {

void RetiredEntries::retire(const Package& package, const QString& name)
{
    // The first copy kept under a name stays; retiring the name again changes nothing.
    if (contains(name))
        return;
    const ZipEntry* entry = package.entry(name);
    if (!entry)
        return;
    MemoryByteSink sink;
    (void)ZipWriter::write({PlannedEntry(CopiedEntry{package.index(), *entry})}, sink);
    ZipIndex index = ZipIndex::scan(std::make_shared<MemoryByteSource>(sink.takeBytes()), FormatLimits::relaxed);
    // Copied out before the index is moved into the record, and taken from the scan so that it
    // belongs to the index it is read with.
    ZipEntry only = index.entries().front();
    m_entries.emplace(name, Record{std::move(index), std::move(only), package.limits()});
}

std::optional<QByteArray> RetiredEntries::find(const QString& name) const
{
    const auto it = m_entries.find(name);
    if (it == m_entries.end())
        return std::nullopt;
    return it->second.index.readEntry(it->second.entry, it->second.limits);
}

QStringList RetiredEntries::names() const
{
    QStringList out;
    for (const auto& [name, record] : m_entries)
        out.append(name);
    return out;
}

void RetiredEntries::forEach(const std::function<void(const QString&, const QByteArray&)>& visit) const
{
    // Inflates one entry per call; a throwing visitor ends the walk.
    for (const auto& [name, record] : m_entries)
        visit(name, record.index.readEntry(record.entry, record.limits));
}

} // namespace pellavo::formats
