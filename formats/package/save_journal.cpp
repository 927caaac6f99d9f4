#include "formats/package/save_journal.h"

#include "formats/digest/sha256_sink.h"
#include "formats/package/durable_io.h"
#include "model/base/enum_names.h"
#include "model/base/text_form.h"
#include "model/base/worker_pool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace pellavo::formats {

namespace {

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

constexpr std::array<const char*, 3> kOutcomeNames{"neverWritten", "newInPlace", "oldKept"};
static_assert(kOutcomeNames.size() == size_t(JournalOutcome::oldKept) + 1);

QString trimmed(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// (folder, last segment) of a path without trailing separators.
std::pair<QString, QString> splitPath(const QString& path)
{
    const QString p = trimmed(path);
    const qsizetype slash = p.lastIndexOf(u'/');
    if (slash < 0)
        return {QStringLiteral("."), p};
    return {slash == 0 ? QStringLiteral("/") : p.left(slash), p.mid(slash + 1)};
}

bool isReplacementFolder(const QString& folder)
{
    return splitPath(folder).second.startsWith(QLatin1StringView("NSIRD_"));
}

bool isRegularFile(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whether `path` is a part file that the safe save made for `destination`:
// beside it, named ".~NAME.XXXXXXXX.pellavo-part".
bool isPartBeside(const QString& path, const QString& destination)
{
    const auto [folder, name] = splitPath(path);
    const auto [destFolder, destName] = splitPath(destination);
    if (QDir::cleanPath(folder) != QDir::cleanPath(destFolder))
        return false;
    const QString stem = destName.isEmpty() ? QStringLiteral("sem-nome") : destName;
    static const QRegularExpression tail(QStringLiteral("^\\.[0-9a-f]{8}\\.pellavo-part$"));
    const QString prefix = QStringLiteral(".~") + stem;
    return name.startsWith(prefix) && tail.match(name.mid(prefix.size())).hasMatch();
}

// Whether `folder` is an item-replacement folder lying directly in one of `places`.
bool isAllowedReplacementFolder(const QString& folder, const QStringList& places)
{
    if (!isReplacementFolder(folder))
        return false;
    const QString parent = QDir::cleanPath(splitPath(folder).first);
    return std::any_of(places.begin(), places.end(),
                       [&](const QString& place) { return QDir::cleanPath(place) == parent; });
}

bool removeFileIfThere(const QString& path)
{
    if (!isRegularFile(path))
        return false;
    return QFile::remove(path);
}

// A save's first record takes the first half of its file and leaves the
// second, blank, for the digest's record; both halves are whole sectors, so
// the write of the second never touches the first.
constexpr qsizetype kSector = 512;

// `json` padded with spaces to `size` bytes, ending in a line break.
QByteArray padded(const QByteArray& json, qsizetype size)
{
    QByteArray out = json;
    out.append(size - json.size() - 1, ' ');
    out += '\n';
    return out;
}

// The share of each record in the file of a save that begins with `first`:
// room for it with any digest.
qsizetype shareFor(const JournalRecord& first)
{
    JournalRecord widest = first;
    widest.sha256 = QString(64, u'0');
    const qsizetype needed = widest.toJson().size() + 1;
    return (needed + kSector - 1) / kSector * kSector;
}

// Whether `digest` is `first` with a digest added, nothing else changed.
bool isDigestOf(const JournalRecord& digest, const JournalRecord& first)
{
    JournalRecord without = digest;
    without.sha256.reset();
    return digest.sha256 && !first.sha256 && without == first;
}

} // namespace

QString valueName(JournalOutcome v) { return model::detail::enumName(kOutcomeNames, v); }
QString enumText(JournalOutcome v) { return model::detail::enumText("JournalOutcome", kOutcomeNames, v); }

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
    model::appendJsonString(out, session);
    field("destino");
    model::appendJsonString(out, destination);
    field("temporario");
    model::appendJsonString(out, temporary);
    field("inicio");
    model::appendJsonString(out, started.toUTC().toString(Qt::ISODateWithMs));
    if (sha256) {
        field("sha256");
        model::appendJsonString(out, *sha256);
    }
    if (copy) {
        field("copia");
        out += "true";
    }
    if (before) {
        field("antes");
        model::appendJsonString(out, *before);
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

// The files made ahead for the next save, shared with the helper that makes
// them; the journal's end waits for that helper and deletes them.
struct FileSaveJournal::Spare {
    struct File {
        int fd = -1;
        QString path;

        void discard()
        {
            if (fd < 0)
                return;
            ::close(fd);
            deleteQuietly(path);
            fd = -1;
        }
    };

    std::mutex mutex;
    std::condition_variable made;
    File record;    // read-write, the mode of a new file
    File temporary; // write-only, private
    bool making = false;
    bool closed = false;
};

FileSaveJournal::FileSaveJournal(QString file, QString session, bool copy, Clock clock)
    : m_file(std::move(file)), m_session(std::move(session)), m_copyFlag(copy),
      m_clock(clock ? std::move(clock) : Clock(nowUtc)), m_spare(std::make_shared<Spare>())
{
}

FileSaveJournal::~FileSaveJournal()
{
    closeFile();
    std::unique_lock lock(m_spare->mutex);
    m_spare->closed = true;
    m_spare->made.wait(lock, [&] { return !m_spare->making; });
    m_spare->record.discard();
    m_spare->temporary.discard();
}

QString FileSaveJournal::spareFolderFor(const QString& journalFile)
{
    return trimmed(QFileInfo(journalFile).absolutePath()) + QStringLiteral(".spare");
}

void FileSaveJournal::keepSpareAhead()
{
    m_spareAhead = true;
    makeSpareLater();
}

void FileSaveJournal::makeSpareLater(int closing)
{
    const auto alone = [&] {
        closeLater(closing);
    };
    if (!m_spareAhead)
        return alone();
    {
        const std::lock_guard lock(m_spare->mutex);
        if (m_spare->closed || (m_spare->record.fd >= 0 && m_spare->temporary.fd >= 0))
            return alone();
        if (m_spare->making)
            return alone(); // the helper at work makes what is missing
        m_spare->making = true;
    }
    const auto make = [spare = m_spare, folder = spareFolderFor(m_file), closing,
                       owner = m_session.isEmpty() ? QStringLiteral("sem-sessao") : m_session] {
        if (closing >= 0)
            ::close(closing);
        std::unique_lock lock(spare->mutex);
        for (;;) {
            Spare::File* slot = spare->closed ? nullptr
                : spare->record.fd < 0        ? &spare->record
                : spare->temporary.fd < 0     ? &spare->temporary
                                              : nullptr;
            if (!slot)
                break;
            const bool record = slot == &spare->record;
            lock.unlock();
            Spare::File file;
            file.fd = record ? makeSpareFile(folder, owner, &file.path)
                             : makeSpareFile(folder, owner, &file.path, O_WRONLY, 0600);
            lock.lock();
            if (file.fd < 0)
                break; // not to be had now: the next save makes its own
            if (spare->closed) {
                file.discard();
                break;
            }
            *slot = std::move(file);
        }
        spare->making = false;
        spare->made.notify_all();
    };
    try {
        if (saveHelpers().start(make))
            return;
    } catch (...) {
        // No helper to be had: the next save makes its files itself.
    }
    {
        const std::lock_guard lock(m_spare->mutex);
        m_spare->making = false;
        m_spare->made.notify_all();
    }
    if (closing >= 0)
        ::close(closing);
}

bool FileSaveJournal::beginInSpare(const QByteArray& bytes)
{
    if (!m_writtenTo.isEmpty() && m_writtenTo != m_file)
        return false; // the record stays where the one before it went
    int fd = -1;
    QString path;
    {
        const std::lock_guard lock(m_spare->mutex);
        if (m_spare->record.fd < 0)
            return false;
        fd = std::exchange(m_spare->record.fd, -1);
        path = std::exchange(m_spare->record.path, QString());
    }
    if (!placeSpare(fd, path, m_file, bytes)) {
        ::close(fd);
        deleteQuietly(path);
        return false;
    }
    m_writtenTo = m_file;
    m_fd = fd;
    return true;
}

QString FileSaveJournal::besideFile(const QString& destination, const QString& journalFile)
{
    const auto [folder, name] = splitPath(destination);
    QString stem = splitPath(journalFile).second;
    if (stem.endsWith(QLatin1StringView(".json")))
        stem.chop(5);
    return (folder == u"/" ? QString() : folder) + QStringLiteral("/.~")
        + (name.isEmpty() ? QStringLiteral("sem-nome") : name) + u'.' + stem + QStringLiteral(".pellavo-journal");
}

void FileSaveJournal::write(JournalRecord record, bool synced)
{
    closeFile();
    const QByteArray json = record.toJson();
    place(record, [&](const QString& file) {
        if (synced)
            writeFileAtomically(file, json);
        else
            writeFileUnsynced(file, json);
    });
    m_current = std::move(record);
}

void FileSaveJournal::closeFile()
{
    closeLater(m_fd);
    m_fd = -1;
    m_room = 0;
    m_settled = false;
}

void FileSaveJournal::place(const JournalRecord& record, const std::function<void(const QString&)>& put)
{
    // A record goes where the one before it went. The first of a save goes to
    // the journal file when that can be written, else beside the file saved:
    // a full data folder does not stop a save to a disk with room.
    if (m_writtenTo.isEmpty()) {
        try {
            put(m_file);
            m_writtenTo = m_file;
        } catch (...) {
            const std::exception_ptr first = std::current_exception();
            const QString beside = besideFile(record.destination, m_file);
            // Only into the folder the save writes in: never one made for it.
            if (!QFileInfo(splitPath(beside).first).isDir())
                std::rethrow_exception(first);
            try {
                put(beside);
            } catch (...) {
                std::rethrow_exception(first);
            }
            m_writtenTo = beside;
        }
    } else {
        put(m_writtenTo);
    }
}

void FileSaveJournal::deleteFile()
{
    m_current.reset();
    deleteQuietly(m_writtenTo.isEmpty() ? m_file : m_writtenTo);
    closeFile();
    m_writtenTo.clear();
}

void FileSaveJournal::begin(const QString& destination, const QString& temporary)
{
    closeFile();
    JournalRecord record{m_session, destination, temporary, m_clock(), std::nullopt, m_copyFlag, m_copy};
    const qsizetype share = shareFor(record);
    const QByteArray bytes = padded(record.toJson(), share) + padded(QByteArray(), share);
    if (!beginInSpare(bytes)) {
        int fd = -1;
        place(record, [&](const QString& file) { fd = writeFileUnsyncedKeepingOpen(file, bytes); });
        m_fd = fd;
    }
    m_room = share;
    m_current = std::move(record);
}

void FileSaveJournal::settle()
{
    if (m_fd < 0 || m_settled)
        return;
    try {
        syncOpenFile(m_fd, m_writtenTo);
        syncDirectory(QFileInfo(m_writtenTo).absolutePath());
        m_settled = true;
    } catch (const std::system_error&) {
        // Not durable: the digest's record replaces the file whole instead.
    }
}

int FileSaveJournal::takeSpareAs(const QString& path)
{
    if (!m_spareAhead)
        return -1;
#ifdef RENAME_NOREPLACE
    {
        const std::lock_guard lock(m_spare->mutex);
        if (m_spare->temporary.fd < 0)
            return -1;
    }
    // Else kept for a save into another folder.
    if (!spareStandsInFor(spareFolderFor(m_file), QFileInfo(path).absolutePath()))
        return -1;
    Spare::File spare;
    {
        const std::lock_guard lock(m_spare->mutex);
        std::swap(spare, m_spare->temporary);
    }
    if (spare.fd < 0)
        return -1;
    // As a create would: never over a file that is there.
    int fd = -1;
    if (::renameat2(AT_FDCWD, QFile::encodeName(spare.path).constData(), AT_FDCWD,
                    QFile::encodeName(path).constData(), RENAME_NOREPLACE) == 0)
        fd = std::exchange(spare.fd, -1);
    else
        spare.discard();
    return fd;
#else
    (void)path;
    return -1;
#endif
}

void FileSaveJournal::recordDigest(const QString& digest)
{
    if (!m_current)
        return;
    JournalRecord r = *m_current;
    r.sha256 = digest;
    r.before = m_copy;
    if (m_settled && isDigestOf(r, *m_current)) {
        const QByteArray json = r.toJson();
        if (json.size() < m_room) {
            // Into the room left for it: the file's name and size are on the
            // device already, so its data is all there is to wait for.
            overwriteDurably(m_fd, m_room, padded(json, m_room), m_writtenTo);
            m_current = std::move(r);
            // Kept open: the file's end is then only its name going, and
            // freeing it comes with the close, on a helper.
            m_room = 0;
            m_settled = false;
            return;
        }
    }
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
        makeSpareLater();
        return;
    }
    // The name goes here; the file is closed, which frees it, on a helper,
    // that then makes what the next save takes in place of new files.
    const int fd = std::exchange(m_fd, -1);
    deleteFile();
    makeSpareLater(fd);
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
    return recordIn(f.readAll());
}

std::optional<JournalRecord> FileSaveJournal::recordIn(const QByteArray& bytes)
{
    // A record alone, or a first record whose room is still blank.
    if (std::optional<JournalRecord> record = JournalRecord::fromJson(bytes))
        return record;
    const qsizetype share = bytes.size() / 2;
    if (share == 0 || bytes.size() % 2 != 0 || share % kSector != 0)
        return std::nullopt;
    std::optional<JournalRecord> first = JournalRecord::fromJson(bytes.left(share));
    if (!first)
        return std::nullopt;
    // The digest's record counts only whole: one cut short by a power cut is
    // unreadable, or differs from the first in more than its digest.
    const std::optional<JournalRecord> digest = JournalRecord::fromJson(bytes.mid(share));
    if (digest && isDigestOf(*digest, *first))
        return digest;
    return first;
}

JournalRepair FileSaveJournal::repair(const JournalRecord& record, const QStringList& replacementFolders)
{
    JournalRepair result{record, JournalOutcome::oldKept, false};
    if (!pathExists(record.destination)) {
        result.outcome = JournalOutcome::neverWritten;
    } else if (record.sha256) {
        const std::optional<QString> digest = digestOrNull(record.destination);
        result.outcome = digest && *digest == *record.sha256 ? JournalOutcome::newInPlace : JournalOutcome::oldKept;
    }

    if (record.temporary != record.destination) {
        const QString folder = splitPath(record.temporary).first;
        if (isReplacementFolder(folder)) {
            if (isAllowedReplacementFolder(folder, replacementFolders) && QFileInfo(folder).isDir())
                result.orphanRemoved = deleteDirectoryQuietly(folder);
        } else if (isPartBeside(record.temporary, record.destination)) {
            result.orphanRemoved = removeFileIfThere(record.temporary);
        }
    }
    if (record.before && *record.before != record.destination && isPartBeside(*record.before, record.destination)
        && removeFileIfThere(*record.before))
        result.orphanRemoved = true;
    return result;
}

std::vector<JournalRepair> FileSaveJournal::repairAll(const QString& savesDir, const QSet<QString>& openIds,
                                                      const QStringList& leftoverFolders,
                                                      const QStringList& replacementFolders)
{
    std::vector<JournalRepair> repairs;
    const QDir dir(savesDir);
    if (dir.exists()) {
        const QFileInfoList entries =
            dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries) {
            const QString path = entry.absoluteFilePath();
            // A write of a journal cut short leaves its staging file ".<name>.json.tmp".
            if (entry.fileName().startsWith(u'.') && path.endsWith(QLatin1StringView(".json.tmp"))
                && isRegularFile(path)) {
                const QString staged = entry.fileName().mid(1).chopped(9);
                if (!openIds.contains(staged.left(staged.indexOf(u'.') < 0 ? staged.size() : staged.indexOf(u'.'))))
                    deleteQuietly(path);
                continue;
            }
            if (!path.endsWith(QLatin1StringView(".json")) || !isRegularFile(path))
                continue;
            const QString stem = entry.fileName().chopped(5);
            const QString owner = stem.left(stem.indexOf(u'.') < 0 ? stem.size() : stem.indexOf(u'.'));
            if (openIds.contains(owner))
                continue;
            if (const std::optional<JournalRecord> record = readRecord(path))
                repairs.push_back(repair(*record, replacementFolders));
            deleteQuietly(path);
        }
    }
    // Spares made ahead by journals no open session owns: empty, or holding a
    // first record never moved in (its save made no temporary file).
    const QDir spares(spareFolderFor(QDir(savesDir).filePath(QStringLiteral("x.json"))));
    if (spares.exists()) {
        for (const QFileInfo& entry : spares.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
            const QString name = entry.fileName();
            if (!name.endsWith(QLatin1StringView(".spare")) || !isRegularFile(entry.absoluteFilePath()))
                continue;
            if (!openIds.contains(name.left(name.indexOf(u'.'))))
                deleteQuietly(entry.absoluteFilePath());
        }
    }
    for (const QString& folder : leftoverFolders)
        deleteDirectoryQuietly(folder);
    return repairs;
}

std::vector<JournalRepair> FileSaveJournal::repairBeside(const QStringList& folders, const QSet<QString>& openIds)
{
    static const QRegularExpression form(QStringLiteral("^\\.~.+\\.pellavo-journal$"));
    std::vector<JournalRepair> repairs;
    QSet<QString> seen;
    for (const QString& folder : folders) {
        const QString clean = QDir::cleanPath(folder);
        if (clean.isEmpty() || seen.contains(clean))
            continue;
        seen.insert(clean);
        const QDir dir(clean);
        for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
            const QString path = entry.absoluteFilePath();
            if (!form.match(entry.fileName()).hasMatch() || !isRegularFile(path))
                continue;
            const std::optional<JournalRecord> record = readRecord(path);
            // Only a record that names this very file as its own is taken.
            if (!record || record->session.isEmpty() || openIds.contains(record->session))
                continue;
            const QString prefix =
                QStringLiteral(".~") + splitPath(record->destination).second + u'.' + record->session;
            if (QDir::cleanPath(splitPath(record->destination).first) != clean || !entry.fileName().startsWith(prefix)
                || (entry.fileName().size() > prefix.size() && entry.fileName().at(prefix.size()) != u'.'))
                continue;
            repairs.push_back(repair(*record));
            deleteQuietly(path);
        }
    }
    return repairs;
}

} // namespace pellavo::formats
