#include "formats/package/package_edit.h"

#include "formats/package/package.h"
#include "formats/xml/xml_part.h"
#include "formats/zip/byte_sink.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <stdexcept>

namespace pellavo::formats {

namespace {

// An entry's MS-DOS stamp as local date and time; none when the stamp names
// no real moment (so the writer falls back to its fixed stamp).
std::optional<QDateTime> dosDateTime(uint16_t date, uint16_t time)
{
    const int year = (date >> 9) + 1980;
    const int month = std::max(1, (date >> 5) & 0x0F);
    const int day = std::max(1, date & 0x1F);
    const QDate d(year, month, day);
    const QTime t(time >> 11, (time >> 5) & 0x3F, (time & 0x1F) * 2);
    if (!d.isValid() || !t.isValid())
        return std::nullopt;
    return QDateTime(d, t);
}

} // namespace

std::vector<WrittenEntry> PackageCommit::writeTo(ByteSink& sink, const std::function<void(int)>& afterEntry) const
{
    return ZipWriter::write(entries, sink, afterEntry);
}

QString PackageEdit::existingName(QStringView name) const
{
    const ZipEntry* e = m_package->entry(name);
    if (!e)
        throw std::invalid_argument("não existe no pacote");
    return e->name;
}

std::optional<QByteArray> PackageEdit::bytesOf(QStringView name) const
{
    const ZipEntry* e = m_package->entry(name);
    if (!e || m_removed.count(e->name))
        return std::nullopt;
    if (const auto it = m_replaced.constFind(e->name); it != m_replaced.constEnd())
        return *it;
    return m_package->readBytes(e->name);
}

std::optional<QByteArray> PackageEdit::replacement(const QString& actualName) const
{
    if (const auto it = m_replaced.constFind(actualName); it != m_replaced.constEnd())
        return *it;
    return std::nullopt;
}

void PackageEdit::replace(QStringView name, QByteArray bytes)
{
    replace(name, std::move(bytes), {});
}

void PackageEdit::replace(QStringView name, QByteArray bytes, Stretches kept)
{
    const QString actual = existingName(name);
    m_removed.erase(actual);
    if (!m_replaced.contains(actual))
        m_replacedOrder.append(actual);
    m_replaced.insert(actual, std::move(bytes));
    if (kept.empty())
        m_kept.remove(actual);
    else
        m_kept.insert(actual, std::move(kept));
}

const PackageEdit::Stretches* PackageEdit::keptStretches(const QString& actualName) const
{
    const auto found = m_kept.constFind(actualName);
    return found == m_kept.cend() ? nullptr : &*found;
}

void PackageEdit::remove(QStringView name)
{
    const QString actual = existingName(name);
    if (m_replaced.remove(actual))
        m_replacedOrder.removeOne(actual);
    m_kept.remove(actual);
    m_removed.insert(actual);
}

void PackageEdit::add(const QString& name, QByteArray bytes, bool store)
{
    if (isUnsafeEntryName(name))
        throw PackageRejected(PackageProblem::unsafeName, name);
    if (const ZipEntry* e = m_package->entry(name); e && !m_removed.count(e->name))
        throw PackageRejected(PackageProblem::duplicateName, name);
    if (std::any_of(m_added.begin(), m_added.end(), [&](const AddedEntry& a) { return a.name == name; }))
        throw PackageRejected(PackageProblem::duplicateName, name);
    m_added.push_back(AddedEntry{name, std::move(bytes), store});
}

void PackageEdit::discard(QStringView name)
{
    std::erase_if(m_added, [&](const AddedEntry& a) { return a.name == name; });
}

void PackageEdit::putXml(const XmlPart& part)
{
    if (part.changed())
        replace(part.entryName(), part.bytes());
}

QStringList PackageEdit::addedNames() const
{
    QStringList names;
    names.reserve(qsizetype(m_added.size()));
    for (const AddedEntry& a : m_added)
        names.append(a.name);
    return names;
}

std::vector<PlannedEntry> PackageEdit::plan() const
{
    const QDateTime now = QDateTime::currentDateTime();
    const ZipIndex& index = m_package->index();
    const std::vector<ZipEntry>& entries = index.entries();
    const bool odf = m_package->kind() == PackageKind::odf;
    std::vector<PlannedEntry> out;
    out.reserve(entries.size() + m_added.size());

    const auto newEntry = [](QString name, QByteArray bytes, bool store, std::optional<QDateTime> time) {
        NewEntry e;
        e.name = std::move(name);
        e.bytes = std::move(bytes);
        e.store = store;
        e.time = std::move(time);
        return e;
    };

    if (odf) {
        const ZipEntry* mimetype = index.find(u"mimetype");
        if (mimetype && !m_removed.count(mimetype->name)) {
            const auto replaced = replacement(mimetype->name);
            const bool inPlace = !replaced && mimetype->method == 0 && mimetype->index == 0
                && (mimetype->flags & 0x0008) == 0;
            if (inPlace) {
                out.emplace_back(CopiedEntry{index, *mimetype});
            } else {
                QByteArray bytes = replaced ? *replaced : index.readEntry(*mimetype, m_package->limits());
                out.emplace_back(newEntry(mimetype->name, std::move(bytes), true,
                                          dosDateTime(mimetype->modDate, mimetype->modTime)));
            }
        }
    }
    const bool manifestLast = odf && !entries.empty() && entries.back().name == u"META-INF/manifest.xml";

    for (const ZipEntry& e : entries) {
        if (odf && e.name == u"mimetype")
            continue;
        if (m_removed.count(e.name))
            continue;
        if (manifestLast && e.index == entries.back().index)
            continue;
        if (const auto replaced = replacement(e.name))
            out.emplace_back(newEntry(e.name, *replaced, e.method == 0, now));
        else
            out.emplace_back(CopiedEntry{index, e});
    }
    for (const AddedEntry& a : m_added)
        out.emplace_back(newEntry(a.name, a.bytes, a.store, now));
    if (manifestLast && !m_removed.count(entries.back().name)) {
        const ZipEntry& manifest = entries.back();
        if (const auto replaced = replacement(manifest.name))
            out.emplace_back(newEntry(manifest.name, *replaced, false, now));
        else
            out.emplace_back(CopiedEntry{index, manifest});
    }
    return out;
}

} // namespace pellavo::formats
