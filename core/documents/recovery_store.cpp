/*
 * Turns what an interrupted run left on disk into packages that can be opened again. At start-up,
 * collect() repairs save journals first, deletes recovery folders that a finished save has
 * overtaken, and only then calls scan(), which locks a folder before reading its record. The lock
 * passes into the RecoveryCandidate and stays there until release(), discard() or destruction. A
 * rebuild runs on the candidate's own worker and tries several sources for an entry in turn, so
 * one bad source costs single entries and not the document.
 */
#include "core/documents/recovery_store.h"

#include "model/base/worker_pool.h"
#include "core/documents/app_data_dirs.h"
#include "core/documents/platform/mac_safe_write_platform.h"
#include "core/documents/session_lock.h"
#include "formats/package/durable_io.h"
#include "formats/package/package.h"
#include "formats/package/safe_write.h"
#include "model/base/enum_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <zlib.h>

#include <algorithm>
#include <array>

namespace pellavo::core {

namespace {

// In the order of OriginalState's enumerators; a new state needs its name at the same position.
constexpr std::array<const char*, 4> kOriginalNames{"none", "missing", "changed", "same"};

const std::array<const char*, 9> kPictureExtensions{".png", ".jpg", ".jpeg", ".jpe", ".gif",
                                                    ".bmp", ".webp", ".tif", ".tiff"};

bool isPictureName(const QString& name)
{
    // The table holds lower-case endings only, so "IMAGE1.PNG" matches through its lowered form.
    const QString lower = name.toLower();
    return std::any_of(kPictureExtensions.begin(), kPictureExtensions.end(),
                       [&](const char* ext) { return lower.endsWith(QLatin1StringView(ext)); });
}

uint32_t storedCrc(const QByteArray& bytes)
{
    // The inner call with Z_NULL gives zlib's starting value, so empty bytes come out as 0. ZIP
    // uses the same CRC-32, which lets one recorded number check both package entries and stored
    // files.
    return uint32_t(::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.constData()),
                            uInt(bytes.size())));
}

// None for a record that is missing or does not read (torn by a crash, written
// by another version, no memory): a folder without a readable record is not
// offered.
std::optional<RecoveryRecord> readRecordIn(const QString& folder)
{
    QFile file(folder + QStringLiteral("/recovery.json"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    try {
        return RecoveryRecord::fromJson(file.readAll());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// An entry of `package` with the recorded size and CRC-32, to be copied raw.
const formats::ZipEntry* matchingEntry(const std::optional<formats::Package>& package, const RecoveryEntry& entry)
{
    if (!package)
        return nullptr;
    const formats::ZipEntry* found = package->entry(entry.name);
    // Compared entry by entry, so a file edited since still serves the parts it kept: with one
    // slide rewritten, that slide's CRC-32 differs and it is refused, while the untouched ones are
    // still taken.
    if (!found || found->uncompressedSize != entry.size || found->crc32 != entry.crc32)
        return nullptr;
    return found;
}

} // namespace

QString valueName(OriginalState v) { return model::detail::enumName(kOriginalNames, v); }
QString enumText(OriginalState v) { return model::detail::enumText("OriginalState", kOriginalNames, v); }

bool isSessionFolderName(const QString& name)
{
    // Seven to 41 characters in all: "sabc123" passes, "s12345" has only five after the s and
    // fails. With no dot or slash allowed, a matching name joined to the recovery folder names a
    // direct child of it.
    static const QRegularExpression pattern(QStringLiteral("^s[a-z0-9]{6,40}$"));
    return pattern.match(name).hasMatch();
}

QByteArray recoveryPlaceholderPng()
{
    static const unsigned char bytes[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00, 0x00, 0x3A, 0x7E, 0x9B, 0x55, 0x00,
        0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0xB8, 0x09, 0x00, 0x00, 0xDB, 0x00, 0xDA,
        0xC9, 0x5D, 0xC7, 0xF5, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    // The size is given because the data contain zero bytes, where a length found by strlen would
    // end.
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

RecoveryCandidate::RecoveryCandidate(QString folder, RecoveryRecord record, std::unique_ptr<SessionLock> lock)
    : folder(std::move(folder)), record(std::move(record)), lock(std::move(lock))
{
}

// Defined here, where SessionLock is a complete type: the header only declares it, and unique_ptr
// needs the whole type to delete it.
RecoveryCandidate::~RecoveryCandidate() = default;

void RecoveryCandidate::release()
{
    if (lock) {
        lock->release();
        // The null pointer marks the lock as gone, which is what makes a second call do nothing.
        lock.reset();
    }
}

void RecoveryCandidate::discard()
{
    // The lock file lies inside the folder, so it is let go before the folder is deleted.
    release();
    formats::deleteDirectoryQuietly(folder);
}

model::Future<RecoveryRebuild> RecoveryCandidate::rebuild(const QString& stageDir, std::optional<QString> located) const
{
    // The job owns copies of the folder name and record, so it does not read the candidate's
    // members. It still reads the stored files, so discard() has to wait until the future has
    // settled. m_workers is the last member and so is destroyed first, while the lock is still
    // there.
    return m_workers.run(
                       [folder = folder, record = record, stageDir, located] {
                           return rebuildNow(folder, record, stageDir, located);
                       });
}

RecoveryRebuild RecoveryCandidate::rebuildNow(const QString& folder, const RecoveryRecord& record,
                                              const QString& stageDir, const std::optional<QString>& located)
{
    RecoveryRebuild result;
    result.generated = record.generated;
    result.conversionLosses = record.losses;
    std::optional<formats::Package> original;
    std::optional<formats::Package> origin;
    // Planned raw entries carry an index and an entry description, not their bytes, so both
    // packages stay open until the write has ended.
    const auto closeAll = [&] {
        if (original)
            original->close();
        if (origin)
            origin->close();
    };
    try {
        // A file the user picked goes before the recorded path, even when that one would open.
        const std::optional<QString> originalPath = located ? located
            : record.original                             ? std::optional<QString>(record.original->path)
                                                          : std::nullopt;
        if (originalPath) {
            try {
                original.emplace(formats::openPackageFile(*originalPath));
                // Set only when the package opened and its digest was read; if either throws, the
                // package is reset and this stays empty. The choice of state below relies on that
                // when it dereferences the fingerprint.
                result.originalFingerprint = FileFingerprint{*originalPath, original->sourceLength(),
                                                             original->index().centralDigest()};
            } catch (...) {
                // An original that no longer opens (moved, rewritten, unreadable): the copy rebuilds without
                // it.
                original.reset();
            }
        }
        if (record.origin) {
            try {
                origin.emplace(formats::openPackageFile(record.origin->path));
                // The origin counts only as a whole: another length or index drops it. The
                // original is kept even when changed, since matchingEntry checks its entries
                // singly.
                if (origin->sourceLength() != record.origin->size
                    || origin->index().centralDigest() != record.origin->index) {
                    origin->close();
                    origin.reset();
                }
            } catch (...) {
                // An origin that no longer opens: the copy rebuilds without it.
                origin.reset();
            }
        }
        // A located file is reported as changed without a comparison. At the recorded path both
        // size and index must agree: an equal length of 5000 bytes with another index is still
        // changed.
        if (!originalPath)
            result.original = OriginalState::none;
        else if (!original)
            result.original = OriginalState::missing;
        else if (located)
            result.original = OriginalState::changed;
        else
            result.original = record.original && result.originalFingerprint->size == record.original->size
                    && result.originalFingerprint->index == record.original->index
                ? OriginalState::same
                : OriginalState::changed;

        std::vector<formats::PlannedEntry> planned;
        for (const RecoveryEntry& entry : record.entries) {
            // An entry marked original can also name a file, its raw copy in "base", so when
            // neither package matches it falls through to that file before it counts as lost.
            if (entry.origin == RecoveryEntry::Origin::original) {
                if (const formats::ZipEntry* found = matchingEntry(original, entry)) {
                    planned.emplace_back(formats::CopiedEntry{original->index(), *found});
                    continue;
                }
                if (const formats::ZipEntry* found = matchingEntry(origin, entry)) {
                    planned.emplace_back(formats::CopiedEntry{origin->index(), *found});
                    continue;
                }
            }
            if (entry.file) {
                QFile stored(folder + u'/' + *entry.file);
                if (stored.open(QIODevice::ReadOnly)) {
                    const QByteArray bytes = stored.readAll();
                    // A file of 1200 bytes cut to 800 by a power cut fails on size; one of full
                    // length with damaged content fails on the CRC-32. Both end up as lost.
                    if (bytes.size() == entry.size && storedCrc(bytes) == entry.crc32) {
                        planned.emplace_back(formats::NewEntry{entry.name, bytes, entry.stored, std::nullopt});
                        continue;
                    }
                }
            }
            // A lost picture is named in both lists and keeps its entry name, so "image1.jpg" then
            // holds PNG bytes. Any other lost entry is named here only and is absent from the
            // package.
            result.lost.push_back(entry.name);
            if (isPictureName(entry.name)) {
                planned.emplace_back(
                    formats::NewEntry{entry.name, recoveryPlaceholderPng(), entry.stored, std::nullopt});
                result.placeholders.push_back(entry.name);
            }
        }
        // mkpath also succeeds when the folder exists, and gives no system error when it fails,
        // hence the general EIO.
        if (!QDir().mkpath(stageDir))
            throw formats::FileSystemError(QStringLiteral("a pasta não foi criada"), stageDir, EIO);
        // Session "sabc123" with format "pptx" gives "sabc123-recuperada.pptx"; any other format
        // gets the odp ending.
        const QString name = record.session + QStringLiteral("-recuperada.")
            + (record.documentFormat == QLatin1StringView("pptx") ? QStringLiteral("pptx") : QStringLiteral("odp"));
        result.path = formats::SafePackageWriter::write(stageDir + u'/' + name, planned).path;
    } catch (...) {
        closeAll();
        throw;
    }
    closeAll();
    return result;
}

std::optional<RecoveryRecord> RecoveryStore::readRecord(const AppDataDirs& dirs, const QString& id)
{
    // The id is joined to the path unchecked, so a caller holding one read from disk tests it with
    // isSessionFolderName first, as collect() does.
    return readRecordIn(dirs.recoveryDir() + u'/' + id);
}

std::vector<std::shared_ptr<RecoveryCandidate>> RecoveryStore::scan(const AppDataDirs& dirs,
                                                                     const QSet<QString>& openIds)
{
    std::vector<std::shared_ptr<RecoveryCandidate>> candidates;
    const QDir root(dirs.recoveryDir());
    if (!root.exists())
        return candidates;
    for (const QFileInfo& item : root.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        // The listing includes links to folders; skipping them keeps the deletion below from
        // acting on a link.
        if (item.isSymLink())
            continue;
        const QString name = item.fileName();
        if (openIds.contains(name) || !isSessionFolderName(name))
            continue;
        const QString folder = item.absoluteFilePath();
        // Taken before the record is read, so that a folder another instance is still writing is
        // neither judged nor deleted.
        std::unique_ptr<SessionLock> lock = SessionLock::tryAcquire(folder + QStringLiteral("/session.lock"));
        if (!lock)
            continue;
        std::optional<RecoveryRecord> record = readRecordIn(folder);
        // A record naming another session does not belong to this folder, for instance after the
        // folder was copied under a new name.
        if (!record || record->session != name) {
            lock->release();
            formats::deleteDirectoryQuietly(folder);
            continue;
        }
        candidates.push_back(std::make_shared<RecoveryCandidate>(folder, std::move(*record), std::move(lock)));
    }
    // Stable, so copies with the same instant keep the name order of the listing.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a->record.instant > b->record.instant; });
    return candidates;
}

DocumentsStartupReport DocumentsStartupReport::collect(const AppDataDirs& dirs, const QSet<QString>& openIds,
                                                       const QStringList& knownFiles)
{
    dirs.ensureAll();
    formats::deleteQuietly(dirs.savePauseFile());
    DocumentsStartupReport report;
    report.repairs = formats::FileSaveJournal::repairAll(dirs.savesDir(), openIds, sandboxLeftovers(),
                                                        sandboxReplacementFolders());
    // A save whose journal the data folder had no room for kept it beside its file.
    QStringList folders;
    for (const QString& file : knownFiles)
        folders.append(QFileInfo(file).absolutePath());
    // Joined to the first list so that the loop below judges both kinds of journal alike.
    for (formats::JournalRepair& repair : formats::FileSaveJournal::repairBeside(folders, openIds))
        report.repairs.push_back(std::move(repair));
    for (const formats::JournalRepair& repair : report.repairs) {
        if (repair.outcome != formats::JournalOutcome::newInPlace || repair.record.copy)
            continue;
        const QString id = repair.record.session;
        // The id comes from a journal on disk and is about to form a path that may be deleted, so
        // its form is checked first.
        if (!isSessionFolderName(id) || openIds.contains(id))
            continue;
        const std::optional<RecoveryRecord> record = RecoveryStore::readRecord(dirs, id);
        // A copy begun at 10:00:05 is stale once a save started at 10:00:09 is in place; one begun
        // at 10:00:12 may hold later edits and stays, as does one with an equal time.
        if (!record || record->instant < repair.record.started)
            formats::deleteDirectoryQuietly(dirs.recoveryDir() + u'/' + id);
    }
    // Last, because scan() locks what it offers, and the stale folders must be gone by then.
    report.candidates = RecoveryStore::scan(dirs, openIds);
    return report;
}

} // namespace pellavo::core
