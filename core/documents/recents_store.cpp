/*
 * Keeps the recent documents as a sorted list in memory and mirrors each change to a JSON file.
 * The file is read once, by the first call of entries, which drops malformed items and sorts the
 * rest. Each change copies that list, edits the copy and hands it to save, which sorts, cuts,
 * replaces the cached list, tells the listeners and writes, in that order. The functions in
 * recents_file do the conversion in both directions.
 */
#include "core/documents/recents_store.h"

#include "core/documents/recovery_record.h"
#include "formats/package/durable_io.h"

#include <QFile>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace pellavo::core {

namespace recents_file {

using Json = nlohmann::ordered_json;

std::string utf8(const QString& text)
{
    return text.toStdString();
}

QString qtext(const Json& value)
{
    return QString::fromStdString(value.get<std::string>());
}

// ISO-8601; a fraction longer than milliseconds is cut to them.
QDateTime parseInstant(const QString& text)
{
    // At least four digits are needed for a match: "10:00:00.123456Z" becomes "10:00:00.123Z",
    // while ".123" stays as it is.
    static const QRegularExpression longFraction(QStringLiteral("(\\.\\d{3})\\d+"));
    QString trimmed = text;
    trimmed.replace(longFraction, QStringLiteral("\\1"));
    return QDateTime::fromString(trimmed, Qt::ISODateWithMs);
}

// Checks one item and returns nothing if a required field is missing or of the wrong type.
// readFile then skips that item alone and keeps the others.
std::optional<RecentDocument> entryOf(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto field = [&](const char* key) -> const Json* {
        const auto it = value.find(key);
        return it == value.end() ? nullptr : &*it;
    };
    const Json* path = field("caminho");
    const Json* format = field("formato");
    const Json* opened = field("aberto");
    const Json* pinned = field("fixado");
    const Json* bookmark = field("bookmark");
    // Types are tested before any get, which throws on a mismatch. The bookmark may be absent or
    // null; path, format, time and pin may not.
    if (!path || !path->is_string() || path->get<std::string>().empty() || !format || !format->is_string()
        || !opened || !opened->is_string() || !pinned || !pinned->is_boolean()
        || (bookmark && !bookmark->is_string() && !bookmark->is_null()))
        return std::nullopt;
    const QDateTime time = parseInstant(qtext(*opened));
    if (!time.isValid())
        return std::nullopt;
    RecentDocument entry{qtext(*path), qtext(*format), time.toLocalTime(), pinned->get<bool>(), std::nullopt};
    if (bookmark && bookmark->is_string()) {
        auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(bookmark->get<std::string>()),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        // Undecodable base64 costs only the bookmark; the entry itself stays.
        if (decoded)
            entry.bookmark = *decoded;
    }
    return entry;
}

QList<RecentDocument> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // With exceptions turned off, bad JSON comes back as a discarded value. An empty file takes
    // this path too and gives an empty list.
    const Json doc = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("recentes") || !doc["recentes"].is_array())
        return {};
    QList<RecentDocument> list;
    for (const Json& value : doc["recentes"])
        if (std::optional<RecentDocument> entry = entryOf(value))
            list << std::move(*entry);
    return list;
}

void sortEntries(QList<RecentDocument>& list)
{
    // The sort is stable, so entries with equal pin and time keep their order. A pinned 09:00
    // comes before an unpinned 11:00, which comes before an unpinned 10:00.
    std::stable_sort(list.begin(), list.end(), [](const RecentDocument& a, const RecentDocument& b) {
        if (a.pinned != b.pinned)
            return a.pinned;
        return a.opened > b.opened;
    });
}

QByteArray toJson(const QList<RecentDocument>& list)
{
    Json out = Json::object();
    out["formato"] = "pellavo-recentes";
    out["versao"] = 1;
    Json entries = Json::array();
    for (const RecentDocument& entry : list) {
        Json e = Json::object();
        e["caminho"] = utf8(entry.path);
        e["formato"] = utf8(entry.format);
        e["aberto"] = utf8(isoInstant(entry.opened));
        e["fixado"] = entry.pinned;
        if (entry.bookmark)
            e["bookmark"] = entry.bookmark->toBase64().toStdString();
        entries.push_back(std::move(e));
    }
    out["recentes"] = std::move(entries);
    // The replace handler writes a substitute for invalid UTF-8, where the default would throw.
    // Non-ASCII text is written as it is, not as escapes.
    return QByteArray::fromStdString(out.dump(1, ' ', false, Json::error_handler_t::replace));
}

} // namespace recents_file

RecentsStore::RecentsStore(AppDataDirs dirs, Clock now)
    : m_dirs(std::move(dirs))
    , m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTime(); }))
{
}

const QList<RecentDocument>& RecentsStore::entries()
{
    // An optional tells "not read yet" from "read and empty", so an empty list does not cause
    // another read.
    if (!m_cache) {
        QList<RecentDocument> list = recents_file::readFile(file());
        recents_file::sortEntries(list);
        m_cache = std::move(list);
    }
    return *m_cache;
}

void RecentsStore::remember(const QString& path, const std::optional<QByteArray>& bookmark, const QString& format)
{
    // A copy, so the cached list stays unchanged until save replaces it.
    QList<RecentDocument> list = entries();
    const auto listed = std::find_if(list.begin(), list.end(), [&](const RecentDocument& e) { return e.path == path; });
    // The new value is built completely before the assignment, so the old pin and bookmark can
    // still be read from the entry being overwritten.
    if (listed != list.end())
        *listed = RecentDocument{path, format, m_now(), listed->pinned, bookmark ? bookmark : listed->bookmark};
    else
        list << RecentDocument{path, format, m_now(), false, bookmark};
    // Sorting moves the entry to its place by time. With 30 pinned entries, a new unpinned one
    // sorts to position 31 and is cut at once.
    save(std::move(list));
}

void RecentsStore::remove(const QString& path)
{
    QList<RecentDocument> list = entries();
    // An unlisted path removes nothing, yet the save still notifies and writes.
    list.removeIf([&](const RecentDocument& e) { return e.path == path; });
    save(std::move(list));
}

void RecentsStore::setPinned(const QString& path, bool pinned)
{
    QList<RecentDocument> list = entries();
    for (RecentDocument& entry : list)
        if (entry.path == path)
            entry.pinned = pinned;
    save(std::move(list));
}

void RecentsStore::save(QList<RecentDocument> list)
{
    recents_file::sortEntries(list);
    // Pinned ones first after sorting, so the cut keeps them.
    if (list.size() > kMaxEntries)
        list.resize(kMaxEntries);
    // Set before the listeners run, so one that calls entries sees the new list.
    m_cache = list;
    // Told before the write, whose error reaches the caller: the list in memory changed.
    m_changes.notifyListeners();
    if (m_writer)
        m_writer(file(), recents_file::toJson(list));
    else
        formats::writeFileAtomically(file(), recents_file::toJson(list));
}

} // namespace pellavo::core
