// One open document: its DocumentState, its own document worker, its file,
// format and fingerprint, its save status and problem, its recovery folder and
// its autosave and recovery timers.
//
// Everything here runs on the interface thread and never waits: the worker
// and the recovery and copy writers answer through futures whose
// continuations come back to this session's context. The running-operation
// fields are what keep it re-entrant: one save at a time (another answers
// busy), one recovery write at a time (another gets the running one), a save
// waits for a running recovery write, close waits for both.
#pragma once

#include "core/documents/session_problem.h"
#include "formats/actor/document_actor.h"
#include "formats/convert/conversion.h"
#include "model/base/future.h"
#include "model/base/worker_pool.h"
#include "model/document/document_state.h"
#include "render/backends/resolved_picture.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::model {
class MediaItem;
}

namespace pellavo::core {

class RecoveryWriter;
struct RecoveryCopyRequest;
class SessionEnvironment;
class SessionTimer;

// The measurements of the last successful recovery write.
struct RecoveryTiming {
    int64_t workerMicros = 0; // from the end of the media wait to the end of staging
    int64_t totalMicros = 0;
    int64_t revision = 0;
    int64_t writeMicros = 0;
    std::chrono::steady_clock::time_point began; // when the copy was asked for (its timer fired)
};

struct SessionFields {
    QString id;
    std::shared_ptr<formats::DocumentActor> actor;
    std::optional<formats::CompatInventory> openReport;
    std::shared_ptr<RecoveryWriter> recovery;
    QString format;
    std::optional<QString> path;
    std::optional<FileFingerprint> identity;
    std::optional<QString> openedFormat;
    std::optional<QString> openedExtension;
    bool actorHasDocument = true;
    std::optional<QString> recoveredTitle;
    std::optional<FileFingerprint> recoveredOriginal;
    bool recoveredGenerated = false;
    // The document is work that no file holds (made from a PDF, a template):
    // unsaved from its first moment until a save.
    bool unsavedFromStart = false;
    // What a document no file holds goes by until it is saved: the name of the
    // PDF it was made from ("plan" for plan.pdf); none: untitled.
    std::optional<QString> name;
};

// What a session did with its file and recovery folder, for diagnostics and
// drivers: the revision concerned comes with each.
// copyKept: the copy begun was not written because the one in place loses less.
enum class SessionActivity { saving, saved, saveFailed, copying, copied, copyKept, copyFailed, cleared };

class DocumentSession {
public:
    using ActivityObserver = std::function<void(SessionActivity, const model::Presentation&)>;
    using Listener = std::function<void()>;
    using ListenerId = int;
    using CopyAnswer = std::pair<std::optional<SessionProblem>, int>;

    DocumentSession(std::shared_ptr<SessionEnvironment> environment, const model::Presentation& presentation,
                    SessionFields fields);
    ~DocumentSession();
    DocumentSession(const DocumentSession&) = delete;
    DocumentSession& operator=(const DocumentSession&) = delete;

    [[nodiscard]] const QString& id() const { return m_f.id; }
    [[nodiscard]] SaveStatus status() const { return m_status; }
    [[nodiscard]] const std::optional<SessionProblem>& problem() const { return m_problem; }
    [[nodiscard]] const std::optional<QString>& path() const { return m_f.path; }
    [[nodiscard]] const QString& format() const { return m_f.format; }
    [[nodiscard]] const std::optional<FileFingerprint>& identity() const { return m_f.identity; }
    [[nodiscard]] const std::optional<QString>& openedFormat() const { return m_f.openedFormat; }
    [[nodiscard]] const std::optional<QString>& openedExtension() const { return m_f.openedExtension; }
    [[nodiscard]] const std::optional<QString>& recoveredTitle() const { return m_f.recoveredTitle; }
    [[nodiscard]] const std::optional<FileFingerprint>& recoveredOriginal() const { return m_f.recoveredOriginal; }
    [[nodiscard]] bool recoveredGenerated() const { return m_f.recoveredGenerated; }
    [[nodiscard]] bool unsavedFromStart() const { return m_f.unsavedFromStart; }
    // The file's name, else the name a new document was given (see SessionFields).
    [[nodiscard]] std::optional<QString> title() const;
    [[nodiscard]] bool actorHasDocument() const { return m_f.actorHasDocument; }
    [[nodiscard]] const std::optional<formats::CompatInventory>& openReport() const { return m_f.openReport; }
    [[nodiscard]] model::DocumentState& state() { return *m_state; }
    [[nodiscard]] const model::DocumentState& state() const { return *m_state; }
    [[nodiscard]] bool closed() const { return m_closed; }
    [[nodiscard]] bool keepMineMark() const { return m_keepMine; }
    [[nodiscard]] const RecoveryWriter& recovery() const { return *m_f.recovery; }
    [[nodiscard]] const std::optional<RecoveryTiming>& lastRecoveryTiming() const { return m_lastRecoveryTiming; }
    [[nodiscard]] int recoveryFailures() const { return m_recoveryFailures; }
    // Why the last recovery copy could not be written; none once one was.
    // Listeners are told when it comes and when it goes.
    [[nodiscard]] const std::optional<RecoveryTrouble>& recoveryTrouble() const { return m_recoveryTrouble; }
    // What the recovery copy in place leaves out of the revision it holds
    // (a copy generated anew); empty without a copy.
    [[nodiscard]] const std::vector<formats::CodecLoss>& copyLosses() const { return m_copyLosses; }
    // The save and the recovery write in progress, if any.
    [[nodiscard]] const std::optional<model::Future<SaveAttempt>>& runningSave() const { return m_runningSave; }
    [[nodiscard]] const std::optional<model::Future<void>>& runningRecoveryWrite() const
    {
        return m_runningRecoveryWrite;
    }

    [[nodiscard]] bool autosave() const { return m_autosave; }
    void setAutosave(bool on) { m_autosave = on; }
    // Whether autosave and external-change prompts must wait; never by default.
    void setBusy(std::function<bool()> busy);
    [[nodiscard]] bool busy() const { return m_busy && m_busy(); }

    // One observer of saves, copies and clears (none by default).
    void setActivityObserver(ActivityObserver observer) { m_observer = std::move(observer); }
    // The pictures the package's preview image is drawn with: those the editor has
    // decoded (none by default: placeholders).
    void setThumbnailPictures(render::PictureResolver pictures) { m_thumbnailPictures = std::move(pictures); }
    // A picture the preview draws arrived: a preview drawn ahead without it is drawn again.
    void thumbnailPicturesChanged() { m_thumbnailAhead.reset(); }

    ListenerId addListener(Listener listener);
    void removeListener(ListenerId id);

    // Dirty, recovered or unsaved from the start and not yet saved, or the
    // last save failed.
    [[nodiscard]] bool hasUnsavedChanges() const;
    // A save to `destination` (none: in place) is about to be asked for: the
    // document's worker gets ready for it (an idle one wakes now rather than
    // when the request comes, and begins the save's journal record). Changes
    // nothing else.
    void announceSave(const std::optional<QString>& destination = std::nullopt) const;
    // Whether the file is gone or no longer has the size and index the
    // session opened or last saved (reads the file's index, unless the file's
    // inode still shows what it showed when that index last matched).
    [[nodiscard]] bool changedOnDisk() const;
    // The last segment of the path; none without a path.
    [[nodiscard]] std::optional<QString> fileName() const;
    // The user keeps their version of a file changed on disk: plain saves
    // then need a destination and autosave stops. Tells the listeners.
    void keepMine();
    // Reads the file again into the worker and makes it the document: no
    // history, nothing dirty, the recovery copy gone, status clean. Answers
    // the problem that prevented it (the session is then left as it was);
    // fileUnavailable without a path. Waits for a running save first.
    [[nodiscard]] model::Future<std::optional<SessionProblem>> reload();

    // Saves to the session's file (none) or to `destination`. A change the
    // patch cannot make in place has the whole package written instead; when
    // that would leave something out, only with `acceptLosses` (otherwise the
    // answer is losesContent and wholeSaveLosses() says what).
    [[nodiscard]] model::Future<SaveAttempt> save(std::optional<QString> destination = std::nullopt,
                                                  bool acceptLosses = false);
    // What the last save answered losesContent for: what the whole package
    // would leave out. None after any other answer.
    [[nodiscard]] const std::optional<formats::ConversionReport>& wholeSaveLosses() const
    {
        return m_wholeSaveLosses;
    }
    // Writes a copy, in another format when asked; the session is unchanged.
    [[nodiscard]] model::Future<CopyAnswer> saveCopy(const QString& destination,
                                                     std::optional<QString> format = std::nullopt);
    // Writes the package a save would write to `destination`; the session is unchanged.
    [[nodiscard]] model::Future<std::optional<SessionProblem>> duplicate(const QString& destination);
    // The package a save would write, without writing it: generated whole
    // when the patch refuses, unless that leaves something out (the stage then
    // fails as the patch did).
    [[nodiscard]] model::Future<formats::StagedPackage> stage(bool withThumbnail = false);
    // What a copy in `format` would lose, from a dry run of its generator in a
    // worker; the session is unchanged. Fails for a format no generator writes.
    [[nodiscard]] model::Future<formats::ConversionReport> conversionReport(const QString& format);
    // One "macro" loss when a macro-enabled file goes to a ".pptx" destination.
    [[nodiscard]] std::optional<formats::ConversionReport> macroReport(const QString& destination) const;

    // Writes a recovery copy unless it is current (or `force`); never fails.
    model::Future<void> writeRecovery(bool force = false);
    // Writes a copy of the revision current now, after a running save and a
    // running copy (which may hold an older one); never fails.
    model::Future<void> writeRecoveryNow();

    // Media bytes added in this session and not yet saved.
    QByteArray addMedia(const QString& id, const QByteArray& bytes);
    // Bytes still being produced (a picture being read or converted): stored
    // under the id when they arrive; none or a failure stores nothing.
    void addPendingMedia(const QString& id, model::Future<std::optional<QByteArray>> bytes);
    // Completes once no media bytes are pending, also those added meanwhile.
    [[nodiscard]] model::Future<void> awaitPendingMedia();
    // The bytes of a media item: pending ones once they arrive, this session's,
    // else the package entry the worker holds; none otherwise.
    [[nodiscard]] model::Future<std::optional<QByteArray>> mediaBytes(const model::MediaItem& item);
    // The media of this session that `presentation` still uses.
    [[nodiscard]] formats::MediaMap mediaForSave(const model::Presentation& presentation) const;
    // The worker holding the document's package, for reads from other threads
    // (its requests are values); none once closed or without a package.
    [[nodiscard]] std::shared_ptr<formats::DocumentActor> packageActor() const
    {
        return m_closed || !m_f.actorHasDocument ? nullptr : m_f.actor;
    }

    // Waits for a running save and recovery write, then stops the timers and
    // the worker; the recovery folder is deleted after, as the environment's
    // recoveryClosed tells. Idempotent.
    model::Future<void> close();

    // The process-wide number of open sessions.
    [[nodiscard]] static int openCount();

private:
    void setStatus(SaveStatus status, std::optional<SessionProblem> problem = std::nullopt);
    void notifyListeners();
    model::Future<std::optional<SessionProblem>> runReload();
    void onDocument(const model::DocumentEvent& event);
    [[nodiscard]] bool pending() const;
    void restartAutosave();
    void autosaveTick();
    void scheduleRecovery();
    void startRecoveryTimer(std::chrono::milliseconds delay);
    model::Future<void> runRecoveryWrite(bool force);
    // The package a save would write (with the thumbnail, when one is given),
    // and whether it was generated whole because the patch refused.
    model::Future<std::pair<formats::StagedPackage, bool>> stagePackage(std::optional<QByteArray> thumbnail);
    // Stages the next copy's package a little before its timer fires, so that
    // the copy begins with its changed parts in hand.
    void stageAhead();
    void dropStagedAhead();
    [[nodiscard]] RecoveryCopyRequest recoveryCopyOf(const std::pair<formats::StagedPackage, bool>& staged,
                                                     const QDateTime& started, int64_t changes) const;
    [[nodiscard]] bool previousCopyLosesLess(const formats::StagedPackage& staged,
                                             const model::Presentation& revision) const;
    model::Future<SaveAttempt> runSave(std::optional<QString> destination, bool acceptLosses);
    // The save of a change the patch refused: the whole package, written by
    // the worker, which then holds it.
    model::Future<SaveAttempt> rewriteWhole(const model::Presentation& revision, formats::CodecConvertRequest request,
                                            std::optional<QString> target,
                                            std::optional<formats::FileIdentity> expected, bool plain,
                                            bool acceptLosses);
    SaveAttempt saveSucceeded(const QString& path, const FileFingerprint& identity);
    SaveAttempt saveFailed(std::exception_ptr error, const model::Presentation& revision, bool plain,
                           bool hadDocument);
    void replaceWorker();
    // The preview drawn ahead for this very revision, else drawn now.
    [[nodiscard]] std::optional<QByteArray> thumbnailFor(const model::Presentation& presentation,
                                                         const QString& format) const;
    [[nodiscard]] std::optional<QByteArray> drawThumbnail(const model::Presentation& presentation,
                                                          const QString& format) const;
    // Draws the file's preview once the editing pauses, so that a save finds it drawn.
    void drawThumbnailAhead();
    [[nodiscard]] QString thumbnailEntry() const;
    [[nodiscard]] QString newCopySuffix() const;
    void tell(SessionActivity activity, const model::Presentation& revision) const;
    void setRecoveryTrouble(std::optional<RecoveryTrouble> trouble);
    // keepRawCopies: the file is the one the raw copies were made of (saved in
    // place, or back to its saved revision).
    void clearRecovery(bool keepRawCopies = false);

    std::shared_ptr<SessionEnvironment> m_environment;
    render::PictureResolver m_thumbnailPictures;
    SessionFields m_f;
    std::unique_ptr<model::DocumentState> m_state;
    model::ListenerId m_stateListener = 0;
    std::optional<RecoveryTiming> m_lastRecoveryTiming;
    SaveStatus m_status = SaveStatus::clean;
    std::optional<SessionProblem> m_problem;
    std::optional<formats::ConversionReport> m_wholeSaveLosses;
    bool m_keepMine = false;
    // The file's inode when its index last matched the identity named here.
    struct DiskStamp {
        uint64_t device = 0;
        uint64_t inode = 0;
        int64_t size = 0;
        int64_t modifiedNs = 0;
        int64_t changedNs = 0;
        bool operator==(const DiskStamp&) const = default;
    };
    mutable std::optional<std::pair<FileFingerprint, DiskStamp>> m_matchedStamp;
    [[nodiscard]] static std::optional<DiskStamp> stampOf(const QString& path);
    void confirmDiskLater();
    bool m_closed = false;
    std::optional<model::Future<SaveAttempt>> m_runningSave;
    std::optional<model::Future<void>> m_runningRecoveryWrite;
    std::optional<model::Future<void>> m_closing;
    std::unique_ptr<SessionTimer> m_recoveryTimer;
    // The package of the next copy staged ahead: the revision it holds and the
    // clears and media arrivals it followed, none once any of them moved on.
    struct StagedAhead {
        int64_t revision = 0;
        int64_t clears = 0;
        int64_t arrivals = 0;
        model::Future<std::pair<formats::StagedPackage, bool>> staging;
        int64_t serial = 0; // names its record written ahead to the recovery writer
    };
    int64_t m_stagings = 0;
    std::optional<StagedAhead> m_stagedAhead;
    struct ThumbnailAhead {
        model::Presentation revision;
        QString format;
        std::optional<QByteArray> bytes;
    };
    std::optional<ThumbnailAhead> m_thumbnailAhead;
    std::unique_ptr<SessionTimer> m_stageAheadTimer;
    std::optional<QDateTime> m_firstUnsavedAt;
    std::unique_ptr<SessionTimer> m_autosaveTimer;
    int64_t m_lastCopiedRevision = -1;
    std::optional<model::Presentation> m_copied; // the revision the copy in place holds
    std::vector<formats::CodecLoss> m_copyLosses;
    int64_t m_clears = 0; // a write that finishes after a clear no longer stands
    std::vector<std::pair<ListenerId, Listener>> m_listeners;
    ListenerId m_nextListener = 1;
    int m_recoveryFailures = 0;
    std::optional<RecoveryTrouble> m_recoveryTrouble;
    bool m_autosave = false;
    std::function<bool()> m_busy;
    ActivityObserver m_observer;
    std::map<QString, QByteArray> m_media;
    std::map<QString, std::pair<int64_t, model::Future<void>>> m_pendingMedia; // id -> (arrival, done)
    int64_t m_pendingArrivals = 0;
    std::vector<QString> m_mediaOrder;
    std::unique_ptr<QObject> m_context; // continuations die with the session
    model::WorkerPool m_workers{QStringLiteral("pellavo.copy")};     // last: copies and reports are joined first
};

// "odp" or "pptx" by the path's extension (any case); none otherwise.
[[nodiscard]] std::optional<QString> formatOfPath(const QString& path);
// Whether the extension (any case) is "otp" or "potx".
[[nodiscard]] bool isTemplatePath(const QString& path);

// Writes a staged package to `destination` (in a worker), copying unchanged
// entries raw from its base: the copy and duplicate writer. Throws SaveFailure.
// `fault` is the injected save fault of test runs.
void writeStagedCopy(const formats::StagedPackage& staged, const QString& destination, bool nativeSafeWrite,
                     const QString& journalPath, const QString& sessionId,
                     const std::optional<formats::SaveFault>& fault = std::nullopt);

} // namespace pellavo::core
