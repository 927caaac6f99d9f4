#include "formats/package/save_journal.h"

#include "formats/package/durable_io.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <utility>

namespace pellavo::formats {

namespace {

void appendString(QByteArray& out, const QString& text)
{
    static const char* hex = "0123456789abcdef";
    out += '"';
    for (const char c : text.toUtf8()) {
        const auto u = uint8_t(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (u < 0x20) {
                out += "\\u00";
                out += hex[u >> 4];
                out += hex[u & 15];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

std::optional<QString> optionalString(const QJsonObject& o, const char* key, bool& ok)
{
    const QJsonValue v = o.value(QLatin1StringView(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        ok = false;
    return v.toString();
}

QDateTime nowUtc()
{
    return QDateTime::currentDateTimeUtc();
}

} // namespace

QByteArray JournalRecord::toJson() const
{
    QByteArray out = "{";
    bool first = true;
    const auto field = [&](const char* key) {
        out += first ? "\n \"" : ",\n \"";
        first = false;
        out += key;
        out += "\": ";
    };
    field("sessao");
    appendString(out, session);
    field("destino");
    appendString(out, destination);
    field("temporario");
    appendString(out, temporary);
    field("inicio");
    appendString(out, started.toUTC().toString(Qt::ISODateWithMs));
    if (sha256) {
        field("sha256");
        appendString(out, *sha256);
    }
    if (copy) {
        field("copia");
        out += "true";
    }
    if (before) {
        field("antes");
        appendString(out, *before);
    }
    out += "\n}";
    return out;
}

std::optional<JournalRecord> JournalRecord::fromJson(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    for (const char* key : {"sessao", "destino", "temporario", "inicio"})
        if (!o.value(QLatin1StringView(key)).isString())
            return std::nullopt;
    JournalRecord r;
    r.session = o.value(QLatin1StringView("sessao")).toString();
    r.destination = o.value(QLatin1StringView("destino")).toString();
    r.temporary = o.value(QLatin1StringView("temporario")).toString();
    r.started = QDateTime::fromString(o.value(QLatin1StringView("inicio")).toString(), Qt::ISODateWithMs);
    if (!r.started.isValid())
        return std::nullopt;
    bool ok = true;
    r.sha256 = optionalString(o, "sha256", ok);
    r.before = optionalString(o, "antes", ok);
    const QJsonValue copy = o.value(QLatin1StringView("copia"));
    if (!copy.isUndefined() && !copy.isNull() && !copy.isBool())
        ok = false;
    r.copy = copy.toBool(false);
    if (!ok)
        return std::nullopt;
    return r;
}

FileSaveJournal::FileSaveJournal(QString file, QString session, bool copy, Clock clock)
    : m_file(std::move(file)), m_session(std::move(session)), m_copyFlag(copy),
      m_clock(clock ? std::move(clock) : Clock(nowUtc))
{
}

void FileSaveJournal::write(JournalRecord record)
{
    writeFileAtomically(m_file, record.toJson());
    m_current = std::move(record);
}

void FileSaveJournal::deleteFile()
{
    m_current.reset();
    deleteQuietly(m_file);
}

void FileSaveJournal::begin(const QString& destination, const QString& temporary)
{
    write(JournalRecord{m_session, destination, temporary, m_clock(), std::nullopt, m_copyFlag, m_copy});
}

void FileSaveJournal::recordDigest(const QString& digest)
{
    if (!m_current)
        return;
    JournalRecord r = *m_current;
    r.sha256 = digest;
    r.before = m_copy;
    write(std::move(r));
}

void FileSaveJournal::setCopy(const std::optional<QString>& path)
{
    m_copy = path;
    if (path) {
        if (m_current)
            m_copyDestination = m_current->destination;
    } else {
        m_copyDestination.reset();
    }
    if (!m_current)
        return;
    if (!path && m_current->isCopyOnly()) {
        deleteFile();
        return;
    }
    JournalRecord r = *m_current;
    r.before = path;
    write(std::move(r));
}

void FileSaveJournal::finish()
{
    m_current.reset();
    if (m_copy && m_copyDestination) {
        write(JournalRecord{m_session, *m_copyDestination, *m_copyDestination, m_clock(), std::nullopt,
                            m_copyFlag, m_copy});
        return;
    }
    deleteFile();
}

void FileSaveJournal::abandon()
{
    if (m_current) {
        // A temporary inside an item-replacement folder of the system leaves
        // the folder behind unless it goes too.
        QString folder = m_current->temporary;
        while (folder.endsWith(u'/'))
            folder.chop(1);
        folder = folder.left(std::max<qsizetype>(0, folder.lastIndexOf(u'/')));
        while (folder.endsWith(u'/'))
            folder.chop(1);
        const QString segment = folder.mid(folder.lastIndexOf(u'/') + 1);
        if (segment.startsWith(QLatin1StringView("NSIRD_")))
            deleteDirectoryQuietly(folder);
    }
    finish();
}

std::optional<JournalRecord> FileSaveJournal::readRecord(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return JournalRecord::fromJson(f.readAll());
}

} // namespace pellavo::formats
