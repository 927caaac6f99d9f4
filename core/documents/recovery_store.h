// What an earlier run left behind, found at start-up: save journals of
// interrupted saves (repaired) and recovery folders no running instance holds
// (offered as candidates, each kept locked while it is offered), and the
// rebuild of a candidate into a complete package.
//
// A rebuilt package takes unchanged entries raw from the original file when it
// still has the recorded size and index, or from the "origem" package, and the
// rest from the stored files, each checked against its recorded size and
// CRC-32. What cannot be recovered is named in `lost`; lost pictures become a
// one-pixel grey placeholder so that the document still opens.
#pragma once

#include "core/documents/recovery_record.h"
#include "formats/package/save_journal.h"
#include "model/base/future.h"
#include "model/base/worker_pool.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace pellavo::core {

struct AppDataDirs;
class SessionLock;

enum class OriginalState { none, missing, changed, same };
[[nodiscard]] QString valueName(OriginalState v);
[[nodiscard]] QString enumText(OriginalState v); // "OriginalState.same"

struct RecoveryRebuild {
    QString path;
    OriginalState original = OriginalState::none;
    QStringList lost;
    std::optional<FileFingerprint> originalFingerprint;
    bool generated = false;
    QStringList placeholders;
    // What the copy itself lacked: a generated copy leaves out objects that
    // only the opened package could hold (the record's losses).
    std::vector<formats::CodecLoss> conversionLosses;
};

struct RecoveryCandidate {
    QString folder;
    RecoveryRecord record;
    std::unique_ptr<SessionLock> lock; // held while offered

    RecoveryCandidate(QString folder, RecoveryRecord record, std::unique_ptr<SessionLock> lock);
    ~RecoveryCandidate();

    // Closes the lock; harmless twice.
    void release();
    // Releases, then deletes the folder (errors ignored).
    void discard();
    // Rebuilds the package into `stageDir` on a "pellavo.recovery" worker, which
    // the candidate joins before it goes; `located` is a file the user picked for
    // a missing original.
    [[nodiscard]] model::Future<RecoveryRebuild> rebuild(const QString& stageDir,
                                                         std::optional<QString> located = std::nullopt) const;
    // The same, blocking (what the worker runs).
    [[nodiscard]] static RecoveryRebuild rebuildNow(const QString& folder, const RecoveryRecord& record,
                                                    const QString& stageDir, const std::optional<QString>& located);

private:
    mutable model::WorkerPool m_workers{QStringLiteral("pellavo.recovery")};
};

struct DocumentsStartupReport {
    std::vector<formats::JournalRepair> repairs;
    std::vector<std::shared_ptr<RecoveryCandidate>> candidates; // newest copy first

    // Creates the folders, deletes the save-pause marker, repairs the journals
    // of sessions not in `openIds` (those of the data folder, and those kept
    // beside files in the folders of `knownFiles`), drops recovery copies that
    // a completed save made stale, and scans for candidates.
    [[nodiscard]] static DocumentsStartupReport collect(const AppDataDirs& dirs, const QSet<QString>& openIds,
                                                        const QStringList& knownFiles = {});
};

namespace RecoveryStore {
// The unlocked session folders with a record of their own, locked and newest
// first; folders without one (or with another session's) are deleted, locked
// and foreign-named folders are left alone.
[[nodiscard]] std::vector<std::shared_ptr<RecoveryCandidate>> scan(const AppDataDirs& dirs,
                                                                    const QSet<QString>& openIds);
// The record of a session folder, without locking; none on any error.
[[nodiscard]] std::optional<RecoveryRecord> readRecord(const AppDataDirs& dirs, const QString& id);
} // namespace RecoveryStore

// "^s[a-z0-9]{6,40}$"
[[nodiscard]] bool isSessionFolderName(const QString& name);

// The 67-byte PNG of one light grey pixel that stands for a lost picture.
[[nodiscard]] QByteArray recoveryPlaceholderPng();

} // namespace pellavo::core
