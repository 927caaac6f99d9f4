#include "core/documents/document_session.h"

#include "core/base/when_settled.h"
#include "core/documents/app_data_dirs.h"
#include "core/documents/platform/mac_safe_write_platform.h"
#include "core/documents/recovery_writer.h"
#include "core/documents/session_environment.h"
#include "formats/actor/codec_handler.h"
#include "formats/package/package.h"
#include "formats/package/save_journal.h"
#include "model/base/invariant.h"
#include "model/document/presentation_diff.h"
#include "model/entity/entity.h"
#include "model/media/media_item.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <utility>

namespace pellavo::core {

using model::Future;
using std::chrono::milliseconds;

namespace {

std::atomic<int> g_openSessions{0};

// How long the editing pauses before the next copy's package is staged.
constexpr milliseconds kStageAfterPause{250};

int64_t microsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
}

QString extensionOf(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot < 0 ? QString() : path.mid(dot + 1).toLower();
}

// The SessionProblem of any error of a copy or a duplicate.
SessionProblem copyProblemOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const formats::ActorFailure& failure) {
        return SessionProblem::fromFailure(failure);
    } catch (const formats::SaveFailure& failure) {
        return SessionProblem{SessionProblemKind::saveFailed, failure.reason(), failure.step(), std::nullopt};
    } catch (...) {
        // Any other failure of a copy (no memory, a worker that ended) is an internal problem.
        return SessionProblem::of(SessionProblemKind::internal);
    }
}

// A change the format's patch cannot make in place (it names the entity):
// the whole package can be written instead.
bool refusedInPlace(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const formats::ActorFailure& failure) {
        return failure.code() == formats::ActorErrorCode::unsupported && failure.detail().has_value();
    } catch (...) {
        // Only the worker refuses a change in place.
        return false;
    }
}

// The formats whose packages the program writes whole.
bool writesWhole(const QString& format)
{
    return format == QLatin1StringView("odp") || format == QLatin1StringView("pptx");
}

} // namespace

std::optional<QString> formatOfPath(const QString& path)
{
    const QString lower = path.toLower();
    if (lower.endsWith(QLatin1StringView(".odp")))
        return QStringLiteral("odp");
    if (lower.endsWith(QLatin1StringView(".pptx")))
        return QStringLiteral("pptx");
    return std::nullopt;
}

bool isTemplatePath(const QString& path)
{
    const QString ext = extensionOf(path);
    return path.contains(u'.') && (ext == QLatin1StringView("otp") || ext == QLatin1StringView("potx"));
}

DocumentSession::DocumentSession(std::shared_ptr<SessionEnvironment> environment,
                                 const model::Presentation& presentation, SessionFields fields)
    : m_environment(std::move(environment)), m_f(std::move(fields)),
      m_state(std::make_unique<model::DocumentState>(presentation)), m_context(std::make_unique<QObject>())
{
    ++g_openSessions;
    m_stateListener = m_state->addListener([this](const model::DocumentEvent& event) { onDocument(event); });
    m_status = pending() ? SaveStatus::unsaved : SaveStatus::clean;
    // Work that no file holds gets its recovery copy as an edit would.
    if (m_f.unsavedFromStart)
        scheduleRecovery();
}

DocumentSession::~DocumentSession()
{
    // Continuations must not reach a half-destroyed session.
    m_context.reset();
    m_recoveryTimer.reset();
    m_autosaveTimer.reset();
    if (!m_closed) {
        --g_openSessions;
        if (m_state)
            m_state->removeListener(m_stateListener);
        m_environment->closeWorker(m_f.actor);
    }
}

int DocumentSession::openCount()
{
    return g_openSessions.load();
}

void DocumentSession::setBusy(std::function<bool()> busy)
{
    m_busy = std::move(busy);
}

DocumentSession::ListenerId DocumentSession::addListener(Listener listener)
{
    const ListenerId id = m_nextListener++;
    m_listeners.emplace_back(id, std::move(listener));
    return id;
}

void DocumentSession::removeListener(ListenerId id)
{
    std::erase_if(m_listeners, [id](const auto& entry) { return entry.first == id; });
}

bool DocumentSession::pending() const
{
    return !m_state->changedIds().isEmpty() || m_f.recoveredTitle || m_f.recoveredOriginal || m_f.unsavedFromStart;
}

bool DocumentSession::hasUnsavedChanges() const
{
    return pending() || m_status == SaveStatus::failed;
}

void DocumentSession::announceSave(const std::optional<QString>& destination) const
{
    // Not while something else goes first: the request would come too late.
    if (m_closed || m_closing || m_runningSave || m_runningRecoveryWrite || !m_pendingMedia.empty() || !m_f.actor)
        return;
    m_f.actor->expectSave(destination);
}

namespace {

// Inode times are taken from a coarse clock: a change made within this long of
// a stamp may leave the stamp as it was. Only a stamp older than that proves
// nothing was written since.
constexpr int64_t kStampSettledNs = 100'000'000;
// A save's own rename is that recent: the file is confirmed a while after it.
constexpr auto kConfirmAfterSave = std::chrono::milliseconds(250);

} // namespace

std::optional<DocumentSession::DiskStamp> DocumentSession::stampOf(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return DiskStamp{uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size),
                     int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                     int64_t(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec};
}

bool DocumentSession::changedOnDisk() const
{
    if (!m_f.identity || !m_f.path)
        return false;
    // Nothing can write the file without moving its change time (nor replace
    // it without another inode): a stamp taken when the index matched still
    // vouches for it, without reading the index again.
    const std::optional<DiskStamp> before = stampOf(*m_f.path);
    if (before && m_matchedStamp && m_matchedStamp->first == *m_f.identity && m_matchedStamp->second == *before)
        return false;
    const std::optional<FileFingerprint> now = FileFingerprint::of(*m_f.path);
    const bool changed = !now || now->size != m_f.identity->size || now->index != m_f.identity->index;
    const int64_t wallNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
    if (!changed && before && wallNs - before->changedNs > kStampSettledNs && stampOf(*m_f.path) == before)
        m_matchedStamp = std::pair(*m_f.identity, *before);
    return changed;
}

void DocumentSession::confirmDiskLater()
{
    // Read while nothing waits on it, so that the next save's look at the file
    // is a stat.
    QTimer::singleShot(kConfirmAfterSave, m_context.get(), [this] {
        if (!m_closed && !m_closing && !m_runningSave)
            (void)changedOnDisk();
    });
}

std::optional<QString> DocumentSession::fileName() const
{
    if (!m_f.path)
        return std::nullopt;
    QString p = *m_f.path;
    while (p.endsWith(u'/'))
        p.chop(1);
    const QString last = p.mid(p.lastIndexOf(u'/') + 1);
    return last.isEmpty() ? *m_f.path : last;
}

std::optional<QString> DocumentSession::title() const
{
    return m_f.path ? fileName() : m_f.name;
}

void DocumentSession::setStatus(SaveStatus status, std::optional<SessionProblem> problem)
{
    if (status == m_status && problem == m_problem)
        return;
    m_status = status;
    m_problem = std::move(problem);
    notifyListeners();
}

void DocumentSession::notifyListeners()
{
    // Over a copy: a listener may remove itself.
    const auto listeners = m_listeners;
    for (const auto& [id, listener] : listeners)
        listener();
}

void DocumentSession::keepMine()
{
    m_keepMine = true;
    notifyListeners();
}

Future<std::optional<SessionProblem>> DocumentSession::reload()
{
    using Answer = std::optional<SessionProblem>;
    if (!m_f.path)
        return Future<Answer>::ready(SessionProblem::of(SessionProblemKind::fileUnavailable));
    // A save still running would mark its revision saved on the reloaded document.
    const Future<void> before = m_runningSave
        ? whenSettled(*m_runningSave, m_context.get(), [](const Future<SaveAttempt>&) {})
        : Future<void>::ready();
    return whenSettled(before, m_context.get(), [this](const Future<void>&) { return runReload(); });
}

Future<std::optional<SessionProblem>> DocumentSession::runReload()
{
    using Answer = std::optional<SessionProblem>;
    if (m_closed || m_closing)
        return Future<Answer>::ready(SessionProblem::of(SessionProblemKind::internal));
    if (!m_f.path)
        return Future<Answer>::ready(SessionProblem::of(SessionProblemKind::fileUnavailable));
    if (m_runningSave)
        return reload(); // another save started meanwhile
    dropStagedAhead();
    return whenSettled(m_f.actor->open(*m_f.path).reply, m_context.get(),
                       [this](const Future<formats::OpenResult>& done) -> Answer {
                           if (done.error()) {
                               try {
                                   std::rethrow_exception(done.error());
                               } catch (const formats::ActorFailure& failure) {
                                   return SessionProblem::fromFailure(failure);
                               } catch (...) {
                                   // Any other failure of the reload (no memory, a worker that ended) is an
                                   // internal problem.
                                   return SessionProblem::of(SessionProblemKind::internal);
                               }
                           }
                           if (m_closed)
                               return SessionProblem::of(SessionProblemKind::internal);
                           const formats::OpenResult reply = *done.value(); // value() answers a copy
                           m_f.actorHasDocument = true;
                           m_f.identity = FileFingerprint::fromSummary(reply.summary);
                           m_f.openReport = reply.inventory;
                           m_keepMine = false;
                           m_f.recoveredOriginal.reset();
                           // The folder held a copy of the document about to be
                           // thrown away, and raw copies of the old file.
                           clearRecovery();
                           m_state->reset(reply.presentation);
                           m_lastCopiedRevision = -1;
                           setStatus(SaveStatus::clean);
                           return std::nullopt;
                       });
}

void DocumentSession::onDocument(const model::DocumentEvent& event)
{
    if (m_closed)
        return;
    if (m_status != SaveStatus::saving) {
        const bool isPending = pending();
        if (m_status == SaveStatus::failed) {
            if (!isPending)
                setStatus(SaveStatus::clean, m_problem);
        } else {
            setStatus(isPending ? SaveStatus::unsaved : SaveStatus::clean);
        }
    }
    if (event.kind != model::DocumentEventKind::saved) {
        scheduleRecovery();
        restartAutosave();
    }
}

// --- timers -------------------------------------------------------------

void DocumentSession::restartAutosave()
{
    m_autosaveTimer.reset();
    if (m_autosave && !m_closed)
        m_autosaveTimer = m_environment->timers->start(m_environment->autosaveDelay, [this] { autosaveTick(); });
}

void DocumentSession::autosaveTick()
{
    m_autosaveTimer.reset();
    if (m_closed || !m_autosave || m_state->changedIds().isEmpty() || !m_f.path || !m_f.openedFormat
        || *m_f.openedFormat != m_f.format || m_f.recoveredTitle || m_f.recoveredOriginal || m_keepMine
        || m_status == SaveStatus::failed)
        return;
    if (changedOnDisk())
        return;
    if (m_busy && m_busy()) {
        restartAutosave();
        return;
    }
    (void)save();
}

void DocumentSession::scheduleRecovery()
{
    if (m_closed)
        return;
    dropStagedAhead();
    if (!pending()) {
        m_recoveryTimer.reset();
        m_firstUnsavedAt.reset();
        if (m_f.recovery->hasRecord())
            clearRecovery(true); // the file is as it was
        return;
    }
    const QDateTime now = m_environment->clock();
    if (!m_firstUnsavedAt)
        m_firstUnsavedAt = now;
    // The copy comes after a delay: its raw copies of the opened file can be
    // made meanwhile, also after a save emptied the folder (the writer makes
    // them once per file). A recovered document is copied at once, from its
    // rebuilt file.
    if (m_f.actorHasDocument && m_f.path && m_f.identity && m_f.identity->path == *m_f.path
        && !m_f.recoveredOriginal && !m_f.recoveredTitle)
        m_f.recovery->prepare(*m_f.path);
    const milliseconds elapsed(m_firstUnsavedAt->msecsTo(now));
    const milliseconds delay =
        std::clamp(m_environment->recoveryDeadline - elapsed, milliseconds(0), m_environment->recoveryDelay);
    startRecoveryTimer(delay);
    // Staged once the editing pauses, long before the copy, and kept until the
    // next change: any copy, its timer's or one asked for at once (a logout's
    // SIGTERM, the window losing focus, an export), then begins with its
    // package in hand and goes straight to the disk. The worker is idle
    // otherwise; a change meanwhile stages again.
    const milliseconds soon = std::min(kStageAfterPause, delay / 2);
    if (soon > milliseconds(0))
        m_stageAheadTimer = m_environment->timers->start(soon, [this] {
            m_stageAheadTimer.reset();
            drawThumbnailAhead();
            stageAhead();
        });
}

void DocumentSession::stageAhead()
{
    if (m_closed || m_closing || m_runningSave || !pending())
        return;
    if (!m_pendingMedia.empty() || (m_runningRecoveryWrite && !m_runningRecoveryWrite->isDone())) {
        // Tried again once that is over (a save that ends with edits left
        // schedules the copy anew).
        m_stageAheadTimer = m_environment->timers->start(kStageAfterPause, [this] {
            m_stageAheadTimer.reset();
            stageAhead();
        });
        return;
    }
    const QDateTime began = m_environment->clock();
    const int64_t serial = ++m_stagings;
    try {
        m_stagedAhead = StagedAhead{m_state->revision(), m_clears, m_pendingArrivals, stagePackage(std::nullopt), serial};
    } catch (...) {
        // A package that cannot be staged ahead (a part that does not read, no memory): nothing is lost, the
        // copy stages for itself and tells its own failure.
        m_stagedAhead.reset(); // the copy stages for itself
        return;
    }
    // While no copy is in place the first one's record is written ahead too,
    // so that the copy begins by putting it in place. (Over a copy in place a
    // record waits for its files to reach the device: nothing to gain.)
    using Staged = std::pair<formats::StagedPackage, bool>;
    m_stagedAhead->staging.whenDone(m_context.get(), [this, serial, began](const Future<Staged>& done) {
        if (!m_stagedAhead || m_stagedAhead->serial != serial || done.error() || m_closed || m_closing || m_runningSave
            || m_f.recovery->hasRecord())
            return;
        if (m_runningRecoveryWrite && !m_runningRecoveryWrite->isDone())
            return;
        m_f.recovery->prewrite(recoveryCopyOf(*done.value(), began, m_stagedAhead->revision), serial);
    });
}

RecoveryCopyRequest DocumentSession::recoveryCopyOf(const std::pair<formats::StagedPackage, bool>& staged,
                                                    const QDateTime& started, int64_t changes) const
{
    RecoveryCopyRequest copy;
    copy.started = started;
    copy.format = m_f.format;
    copy.generated = staged.second || m_f.recoveredGenerated;
    if (m_f.actorHasDocument)
        copy.original = m_f.recoveredOriginal ? m_f.recoveredOriginal : m_f.identity;
    copy.staged = staged.first;
    copy.title = title().value_or(m_f.recoveredTitle.value_or(QString()));
    copy.changes = changes;
    return copy;
}

void DocumentSession::dropStagedAhead()
{
    m_stageAheadTimer.reset();
    m_stagedAhead.reset();
    m_f.recovery->dropAhead();
}

void DocumentSession::startRecoveryTimer(milliseconds delay)
{
    m_recoveryTimer = m_environment->timers->start(delay, [this] {
        m_recoveryTimer.reset();
        writeRecovery();
    });
}

Future<void> DocumentSession::writeRecovery(bool force)
{
    if (m_closed || m_closing || m_runningSave)
        return Future<void>::ready();
    if (m_runningRecoveryWrite && !m_runningRecoveryWrite->isDone())
        return *m_runningRecoveryWrite;
    Future<void> write = runRecoveryWrite(force);
    if (write.isDone())
        return write;
    m_runningRecoveryWrite = write;
    write.whenDone(m_context.get(), [this](const Future<void>&) { m_runningRecoveryWrite.reset(); });
    return write;
}

Future<void> DocumentSession::writeRecoveryNow()
{
    const Future<void> saved = m_runningSave
        ? whenSettled(*m_runningSave, m_context.get(), [](const Future<SaveAttempt>&) {})
        : Future<void>::ready();
    return whenSettled(saved, m_context.get(), [this](const Future<void>&) {
        const Future<void> running = m_runningRecoveryWrite ? *m_runningRecoveryWrite : Future<void>::ready();
        return whenSettled(running, m_context.get(), [this](const Future<void>&) { return writeRecovery(); });
    });
}

Future<void> DocumentSession::runRecoveryWrite(bool force)
{
    m_recoveryTimer.reset();
    if (!pending())
        return Future<void>::ready();
    if (!force && m_state->revision() == m_lastCopiedRevision)
        return Future<void>::ready();
    // The revision copied is the one staged, after the media wait: edits made
    // while waiting are in the package, so the copy must say it holds them.
    struct Taken {
        int64_t n;
        model::Presentation revision;
    };
    auto taken = std::make_shared<Taken>(Taken{m_state->revision(), m_state->current()});
    const int64_t clears = m_clears;
    const QDateTime started = m_environment->clock();
    const auto stopwatch = std::chrono::steady_clock::now();
    auto stagedAt = std::make_shared<int64_t>(0);
    auto writeStart = std::make_shared<std::chrono::steady_clock::time_point>();

    auto mediaDone = std::make_shared<std::chrono::steady_clock::time_point>();
    // The package staged ahead this copy takes (its serial), 0 none.
    auto aheadSerial = std::make_shared<int64_t>(0);
    // `announceAfter`: with a package staged ahead and done, the copy is
    // announced once it is on its way to the disk (the caller does it).
    const auto beginStaging = [this, mediaDone, taken, aheadSerial](bool announceAfter) {
        *mediaDone = std::chrono::steady_clock::now();
        if (m_closed)
            throw std::logic_error("a sessão fechou");
        *taken = Taken{m_state->revision(), m_state->current()};
        m_f.recovery->copyBegins();
        // Staged ahead for this very revision, base and media: the copy goes
        // straight to the disk (a kill then finds its record sooner), and a
        // record written ahead of it goes into place at once.
        std::optional<StagedAhead> ahead = std::exchange(m_stagedAhead, std::nullopt);
        m_stageAheadTimer.reset(); // the writer's record ahead stays for the write to take or drop
        if (ahead && ahead->revision == taken->n && ahead->clears == m_clears && ahead->arrivals == m_pendingArrivals
            && !(ahead->staging.isDone() && ahead->staging.error())) {
            *aheadSerial = ahead->serial;
            if (!announceAfter || !ahead->staging.isDone())
                tell(SessionActivity::copying, taken->revision);
            return ahead->staging;
        }
        tell(SessionActivity::copying, taken->revision);
        return stagePackage(std::nullopt);
    };
    // Without media to wait for the staging starts now: a turn of a busy
    // interface thread is time the edit is in no copy.
    using Staged = std::pair<formats::StagedPackage, bool>;
    bool announceNow = false;
    const Future<Staged> staging = [&] {
        if (!m_pendingMedia.empty())
            return awaitPendingMedia().then(m_context.get(), [beginStaging] { return beginStaging(false); });
        return Future<Staged>::attempt([&] {
            const Future<Staged> begun = beginStaging(true);
            announceNow = *aheadSerial != 0 && begun.isDone();
            return begun;
        });
    }();
    auto kept = std::make_shared<bool>(false);
    const auto toDisk = [this, started, taken, mediaDone, stagedAt, writeStart, kept, aheadSerial](
                            const std::pair<formats::StagedPackage, bool>& staged) {
            *stagedAt = microsSince(*mediaDone);
            if (m_closed)
                throw std::logic_error("a sessão fechou");
            if (staged.second && previousCopyLosesLess(staged.first, taken->revision)) {
                *kept = true;
                return Future<std::optional<RecoveryRecord>>::ready(std::nullopt);
            }
            RecoveryCopyRequest copy = recoveryCopyOf(staged, started, taken->n);
            copy.ahead = *aheadSerial;
            *writeStart = std::chrono::steady_clock::now();
            return m_f.recovery->write(std::move(copy)).then(
                m_context.get(), [](const RecoveryRecord& record) { return std::optional<RecoveryRecord>(record); });
        };
    // A package staged ahead goes to the disk now rather than a turn of the
    // event loop later (its record, written ahead, is told to go into place
    // before the copy is announced).
    Future<std::optional<RecoveryRecord>> written = [&] {
        if (!staging.isDone() || staging.error())
            return staging.then(m_context.get(), toDisk);
        return Future<std::optional<RecoveryRecord>>::attempt([&] { return toDisk(*staging.value()); });
    }();
    if (announceNow)
        tell(SessionActivity::copying, taken->revision);
    return whenSettled(written, m_context.get(), [this, taken, started, stopwatch, stagedAt, writeStart, clears,
                                                   kept](const Future<std::optional<RecoveryRecord>>& done) {
        const int64_t n = taken->n;
        const model::Presentation& revision = taken->revision;
        if (!done.error() && *kept) {
            // Not a failure, and not a copy of this revision: the next change
            // tries again, within the usual delays of it.
            m_recoveryFailures = 0;
            m_firstUnsavedAt = started;
            tell(SessionActivity::copyKept, revision);
            return;
        }
        if (done.error()) {
            tell(SessionActivity::copyFailed, revision);
            if (!m_closed)
                setRecoveryTrouble(recoveryTroubleOf(done.error()));
            ++m_recoveryFailures;
            if (!m_closed)
                startRecoveryTimer(m_environment->recoveryDelay * std::min(m_recoveryFailures, 4));
            return;
        }
        if (clears != m_clears) {
            // Cleared while it was written (a save, or undoing to the saved
            // revision): the clear removes it, so it holds nothing.
            m_firstUnsavedAt = pending() ? std::optional<QDateTime>(started) : std::nullopt;
            if (pending())
                scheduleRecovery();
            return;
        }
        m_lastCopiedRevision = n;
        m_copied = revision;
        m_copyLosses = (*done.value())->losses;
        if (m_state->revision() == n)
            m_firstUnsavedAt.reset();
        else
            m_firstUnsavedAt = started;
        m_recoveryFailures = 0;
        setRecoveryTrouble(std::nullopt);
        m_lastRecoveryTiming =
            RecoveryTiming{*stagedAt, microsSince(stopwatch), n, microsSince(*writeStart), stopwatch};
        tell(SessionActivity::copied, revision);
    });
}

// A generated copy leaves out what only the opened package held (kept
// markup of charts and other objects the editor does not model). The copy in
// place, when there is one, lacks instead the edits made since it: it stays
// when that is fewer entities than the new copy would lose.
bool DocumentSession::previousCopyLosesLess(const formats::StagedPackage& staged,
                                            const model::Presentation& revision) const
{
    if (staged.losses.empty() || !m_copied || !m_f.recovery->hasRecord())
        return false;
    size_t missing = m_copyLosses.size();
    revision.forEachChangedEntity(*m_copied, [&](const QString&, const model::EntityRef&, const model::EntityRef&) {
        ++missing;
    });
    return missing < staged.losses.size();
}

Future<std::pair<formats::StagedPackage, bool>> DocumentSession::stagePackage(std::optional<QByteArray> thumbnail)
{
    using Staged = std::pair<formats::StagedPackage, bool>;
    // A conversion stages the very changes the refused patch had: the
    // document may change while the worker answers.
    const model::Presentation current = m_state->current();
    const formats::MediaMap media = mediaForSave(current);
    const std::shared_ptr<formats::DocumentActor> actor = m_f.actor;
    std::optional<model::PresentationDiff> diff;
    if (m_f.actorHasDocument)
        diff = m_state->diffSinceSaved();
    const std::optional<QString> entry = thumbnail ? std::optional<QString>(thumbnailEntry()) : std::nullopt;
    const Future<formats::StagedPackage> first =
        diff ? actor->stage(formats::CodecSaveRequest{*diff, media, thumbnail, entry}).reply
             : actor->stage(std::nullopt, formats::CodecCreateRequest{m_f.format, current, media, thumbnail}).reply;
    return whenSettled(first, m_context.get(),
                       [this, diff, media, actor, thumbnail](const Future<formats::StagedPackage>& done) {
        if (!done.error())
            return Future<Staged>::ready(Staged{*done.value(), false});
        bool unreadable = false;
        try {
            std::rethrow_exception(done.error());
        } catch (const formats::ActorFailure& failure) {
            using formats::ActorErrorCode;
            unreadable = failure.code() == ActorErrorCode::rejected || failure.code() == ActorErrorCode::internal
                || failure.code() == ActorErrorCode::fileUnavailable;
        } catch (...) {
            // Only the worker tells an unreadable file; any other failure (no memory) is not one, and
            // fails the save below as it is.
        }
        const bool convert = diff && writesWhole(m_f.format)
            && (refusedInPlace(done.error()) || (unreadable && changedOnDisk()));
        if (!convert)
            return Future<Staged>::failed(done.error());
        formats::CodecConvertRequest request{m_f.format, *diff, media, thumbnail};
        return actor->stage(std::nullopt, std::nullopt, std::move(request))
            .reply.then(m_context.get(), [](const formats::StagedPackage& staged) { return Staged{staged, true}; });
    });
}

// --- saving ----------------------------------------------------------------

Future<SaveAttempt> DocumentSession::save(std::optional<QString> destination, bool acceptLosses)
{
    if (m_closed || m_closing)
        return Future<SaveAttempt>::ready(SaveAttempt::failed);
    if (m_runningSave)
        return Future<SaveAttempt>::ready(SaveAttempt::busy);
    if (!destination && (!m_f.path || m_f.recoveredTitle || m_keepMine))
        return Future<SaveAttempt>::ready(SaveAttempt::needsDestination);
    announceSave(destination);
    m_recoveryTimer.reset();
    m_autosaveTimer.reset();
    dropStagedAhead(); // staged against the package the save replaces
    Future<SaveAttempt> running;
    if (!m_runningRecoveryWrite && m_pendingMedia.empty()) {
        // Nothing to wait for: the request goes out now, with the revision the
        // person saved, rather than turns of the event loop later behind
        // whatever else they hold.
        running = Future<SaveAttempt>::attempt([&] { return runSave(destination, acceptLosses); });
    } else {
        const Future<void> before = m_runningRecoveryWrite ? *m_runningRecoveryWrite : Future<void>::ready();
        const Future<void> ready =
            whenSettled(before, m_context.get(), [this](const Future<void>&) { return awaitPendingMedia(); });
        running = whenSettled(ready, m_context.get(), [this, destination, acceptLosses](const Future<void>&) {
            return runSave(destination, acceptLosses);
        });
    }
    m_runningSave = running;
    running.whenDone(m_context.get(), [this](const Future<SaveAttempt>&) { m_runningSave.reset(); });
    return running;
}

Future<SaveAttempt> DocumentSession::runSave(std::optional<QString> destination, bool acceptLosses)
{
    const model::Presentation r = m_state->current();
    m_wholeSaveLosses.reset();
    const bool plain = !destination;
    const bool hadDocument = m_f.actorHasDocument;
    setStatus(SaveStatus::saving);
    tell(SessionActivity::saving, r);
    const auto fault = m_environment->saveFault;

    if (!m_f.actorHasDocument) {
        const QString target = destination.value_or(m_f.path.value_or(QString()));
        if (const std::optional<QString> format = formatOfPath(target))
            m_f.format = *format;
        formats::CodecCreateRequest request{m_f.format, r, mediaForSave(r), thumbnailFor(r, m_f.format)};
        const auto sentTo = m_f.actor;
        return whenSettled(sentTo->create(target, std::move(request), fault).reply, m_context.get(),
                           [this, r, plain, hadDocument, sentTo](const Future<formats::OpenResult>& done) {
                               if (done.error())
                                   return saveFailed(done.error(), r, plain, hadDocument);
                               const formats::OpenResult reply = *done.value();
                               const FileFingerprint identity = FileFingerprint::fromSummary(reply.summary);
                               const bool editedMeanwhile = !m_state->current().sameAs(r);
                               if (editedMeanwhile && !(reply.presentation == r)) {
                                   m_state->markSaved(r);
                                   replaceWorker();
                               } else {
                                   m_f.actorHasDocument = true;
                                   if (reply.presentation == r)
                                       m_state->markSaved(r);
                                   else
                                       m_state->reset(reply.presentation);
                               }
                               const SaveAttempt answer = saveSucceeded(reply.summary.path, identity);
                               tell(SessionActivity::saved, r);
                               return answer;
                           });
    }

    // A package cannot be patched into a file of the other format (a recovered
    // deck saved as the other kind): it is written whole in that one, from the
    // package the worker holds.
    if (const std::optional<QString> format = destination ? formatOfPath(*destination) : std::nullopt;
        format && *format != m_f.format && writesWhole(*format))
        return rewriteWhole(r,
                            formats::CodecConvertRequest{*format, m_state->diffSinceSaved(), mediaForSave(r),
                                                         thumbnailFor(r, *format)},
                            destination, std::nullopt, plain, acceptLosses);

    std::optional<QString> target = destination;
    std::optional<formats::FileIdentity> expected;
    if (plain && m_f.recoveredOriginal) {
        target = m_f.recoveredOriginal->path;
        expected = m_f.recoveredOriginal->identity();
    }
    formats::CodecSaveRequest request{m_state->diffSinceSaved(), mediaForSave(r), thumbnailFor(r, m_f.format),
                                      thumbnailEntry()};
    // Kept for the whole package, should the patch refuse: the same changes,
    // media and picture of the revision this save began with.
    formats::CodecConvertRequest whole{m_f.format, request.diff, request.media, request.thumbnail};
    return whenSettled(m_f.actor->save(std::move(request), target, expected, fault).reply, m_context.get(),
                       [=, this, whole = std::move(whole)](const Future<formats::SaveResult>& done) mutable {
                           if (done.error()) {
                               if (refusedInPlace(done.error()) && writesWhole(m_f.format))
                                   return rewriteWhole(r, std::move(whole), target, expected, plain, acceptLosses);
                               return Future<SaveAttempt>::ready(saveFailed(done.error(), r, plain, hadDocument));
                           }
                           const formats::SaveResult reply = *done.value();
                           const FileFingerprint identity{reply.path, reply.summary.size, reply.summary.centralDigest};
                           m_state->markSaved(r);
                           const SaveAttempt answer = saveSucceeded(reply.path, identity);
                           tell(SessionActivity::saved, r);
                           return Future<SaveAttempt>::ready(answer);
                       });
}

Future<SaveAttempt> DocumentSession::rewriteWhole(const model::Presentation& r, formats::CodecConvertRequest request,
                                                  std::optional<QString> target,
                                                  std::optional<formats::FileIdentity> expected, bool plain,
                                                  bool acceptLosses)
{
    const auto fault = m_environment->saveFault;
    const QString format = request.format;
    return whenSettled(
        m_f.actor->rewrite(std::move(request), acceptLosses, std::move(target), std::move(expected), fault).reply,
        m_context.get(), [this, r, plain, format](const Future<formats::RewriteResult>& done) {
            if (done.error())
                return saveFailed(done.error(), r, plain, true);
            const formats::RewriteResult reply = *done.value();
            if (!reply.opened) {
                // Nothing was written: the document stays as unsaved as it was.
                PELLAVO_ASSERT(m_status == SaveStatus::saving, "a save ends in the saving state it began in");
                m_wholeSaveLosses = reply.report;
                setStatus(pending() ? SaveStatus::unsaved : SaveStatus::clean);
                scheduleRecovery();
                return SaveAttempt::losesContent;
            }
            const formats::OpenResult& opened = *reply.opened;
            m_f.openReport = opened.inventory;
            m_f.format = format;
            // As after a first save: what was read back of a document left
            // alone becomes the document. Edited meanwhile, the edits stay
            // against the revision written, which the worker's package holds
            // (with the pictures no other worker could give a new package).
            const bool editedMeanwhile = !m_state->current().sameAs(r);
            if (editedMeanwhile || opened.presentation == r)
                m_state->markSaved(r);
            else
                m_state->reset(opened.presentation);
            const SaveAttempt answer = saveSucceeded(opened.summary.path, FileFingerprint::fromSummary(opened.summary));
            tell(SessionActivity::saved, r);
            return answer;
        });
}

SaveAttempt DocumentSession::saveSucceeded(const QString& path, const FileFingerprint& identity)
{
    PELLAVO_ASSERT(m_status == SaveStatus::saving, "a save ends in the saving state it began in");
    const bool inPlace = m_f.path == path;
    m_f.path = path;
    m_f.identity = identity;
    m_f.recoveredTitle.reset();
    m_f.recoveredOriginal.reset();
    m_f.recoveredGenerated = false;
    m_f.unsavedFromStart = false;
    m_keepMine = false;
    // The file holds the work now; a copy of it must not be offered after a crash.
    // Saved in place, it keeps the entries the raw copies hold unless the edit
    // changed them: the next copy takes those that still match.
    clearRecovery(inPlace);
    m_lastCopiedRevision = -1;
    confirmDiskLater();
    if (m_state->changedIds().isEmpty()) {
        setStatus(SaveStatus::clean);
    } else {
        setStatus(SaveStatus::unsaved);
        scheduleRecovery();
    }
    return SaveAttempt::saved;
}

SaveAttempt DocumentSession::saveFailed(std::exception_ptr error, const model::Presentation& revision, bool plain,
                                        bool hadDocument)
{
    PELLAVO_ASSERT(m_status == SaveStatus::saving, "a save ends in the saving state it began in");
    SessionProblem problem = SessionProblem::of(SessionProblemKind::internal);
    try {
        std::rethrow_exception(error);
    } catch (const formats::ActorFailure& failure) {
        problem = SessionProblem::fromFailure(failure);
        if (problem.kind == SessionProblemKind::unsupportedContent && failure.detail()) {
            model::EntityRef entity = m_state->current()[*failure.detail()];
            if (!entity)
                entity = m_state->baseline()[*failure.detail()];
            if (entity
                && (entity->kind() == model::EntityKind::deckTheme || entity->kind() == model::EntityKind::master
                    || entity->kind() == model::EntityKind::layout))
                problem.kind = SessionProblemKind::themeNotWritable;
        }
        const bool replaced = failure.step() == formats::SaveStep::verifyInPlace
            || failure.step() == formats::SaveStep::finish;
        if (hadDocument && plain && !m_f.recoveredOriginal && failure.code() == formats::ActorErrorCode::saveFailed
            && replaced && failure.reason() != formats::SaveFailureReason::changedOnDisk) {
            m_state->markSaved(revision);
            if (m_f.path)
                if (std::optional<FileFingerprint> now = FileFingerprint::of(*m_f.path))
                    m_f.identity = now;
        }
    } catch (...) {
        // Reading the failure back is best effort: any error leaves the document unsaved, the safe answer,
        // and the failure told below.
    }
    setStatus(SaveStatus::failed, problem);
    tell(SessionActivity::saveFailed, revision);
    scheduleRecovery();
    return SaveAttempt::failed;
}

void DocumentSession::setRecoveryTrouble(std::optional<RecoveryTrouble> trouble)
{
    if (trouble == m_recoveryTrouble)
        return;
    m_recoveryTrouble = trouble;
    notifyListeners();
}

void DocumentSession::tell(SessionActivity activity, const model::Presentation& revision) const
{
    if (m_observer)
        m_observer(activity, revision);
}

void DocumentSession::clearRecovery(bool keepRawCopies)
{
    ++m_clears;
    m_lastCopiedRevision = -1;
    m_copied.reset();
    m_copyLosses.clear();
    m_f.recovery->clear(keepRawCopies ? RecoveryWriter::RawCopies::keep : RecoveryWriter::RawCopies::discard);
    tell(SessionActivity::cleared, m_state->current());
}

void DocumentSession::replaceWorker()
{
    dropStagedAhead();
    std::shared_ptr<formats::DocumentActor> old = std::move(m_f.actor);
    m_f.actor = m_environment->spawnWorker(m_f.id);
    m_f.actorHasDocument = false;
    m_environment->closeWorker(std::move(old));
}

std::optional<QByteArray> DocumentSession::thumbnailFor(const model::Presentation& presentation,
                                                        const QString& format) const
{
    if (m_thumbnailAhead && m_thumbnailAhead->format == format && m_thumbnailAhead->revision.sameAs(presentation))
        return m_thumbnailAhead->bytes;
    return drawThumbnail(presentation, format);
}

void DocumentSession::drawThumbnailAhead()
{
    if (m_closed || m_closing || !m_environment->thumbnailRenderer)
        return;
    const model::Presentation current = m_state->current();
    if (m_thumbnailAhead && m_thumbnailAhead->format == m_f.format && m_thumbnailAhead->revision.sameAs(current))
        return;
    m_thumbnailAhead = ThumbnailAhead{current, m_f.format, drawThumbnail(current, m_f.format)};
}

std::optional<QByteArray> DocumentSession::drawThumbnail(const model::Presentation& presentation,
                                                         const QString& format) const
{
    if (!m_environment->thumbnailRenderer)
        return std::nullopt;
    try {
        return m_environment->thumbnailRenderer(presentation, format, m_thumbnailPictures);
    } catch (...) {
        // A thumbnail is optional in a saved file: a drawing that fails (a picture that does not decode, no
        // memory) saves the file without one.
        return std::nullopt;
    }
}

QString DocumentSession::thumbnailEntry() const
{
    return m_f.format == QLatin1StringView("pptx") ? QStringLiteral("docProps/thumbnail.jpeg")
                                                   : QStringLiteral("Thumbnails/thumbnail.png");
}

QString DocumentSession::newCopySuffix() const
{
    return base36Micros(m_environment->clock().toMSecsSinceEpoch() * 1000);
}

Future<formats::StagedPackage> DocumentSession::stage(bool withThumbnail)
{
    const std::optional<QByteArray> thumbnail =
        withThumbnail ? thumbnailFor(m_state->current(), m_f.format) : std::nullopt;
    return stagePackage(thumbnail).then(m_context.get(), [](const std::pair<formats::StagedPackage, bool>& staged) {
        // Generated whole, it would leave out what only the opened file held:
        // that is no package a save writes without asking.
        if (staged.second && !staged.first.losses.empty())
            throw formats::ActorFailure::withDetail(formats::ActorErrorCode::unsupported,
                                                    staged.first.losses.front().entityId.value_or(QString()));
        return staged.first;
    });
}

Future<std::optional<SessionProblem>> DocumentSession::duplicate(const QString& destination)
{
    const bool native = m_environment->nativeSafeWrite;
    const QString journal = m_environment->dirs.copyJournalFile(m_f.id, newCopySuffix());
    const QString id = m_f.id;
    const auto fault = m_environment->saveFault;
    Future<void> written = awaitPendingMedia()
                               .then(m_context.get(), [this] { return stage(true); })
                               .then(m_context.get(), [=, this](const formats::StagedPackage& staged) {
        return m_workers.run(QStringLiteral("pellavo.duplicate"),
                           [=] { writeStagedCopy(staged, destination, native, journal, id, fault); });
    });
    return whenSettled(written, m_context.get(), [](const Future<void>& done) -> std::optional<SessionProblem> {
        if (done.error())
            return copyProblemOf(done.error());
        return std::nullopt;
    });
}

Future<DocumentSession::CopyAnswer> DocumentSession::saveCopy(const QString& destination,
                                                              std::optional<QString> format)
{
    if (!m_pendingMedia.empty())
        return awaitPendingMedia().then(m_context.get(),
                                        [this, destination, format] { return saveCopy(destination, format); });
    const QString target = format.value_or(m_f.format);
    if (!m_f.actorHasDocument) {
        if (target == m_f.format)
            return duplicate(destination).then(m_context.get(), [](const std::optional<SessionProblem>& problem) {
                return CopyAnswer{problem, 0};
            });
        const model::Presentation current = m_state->current();
        const bool native = m_environment->nativeSafeWrite;
        const QString journal = m_environment->dirs.copyJournalFile(m_f.id, newCopySuffix());
        const QString id = m_f.id;
        const auto fault = m_environment->saveFault;
        Future<void> written =
            m_f.actor
                ->stage(std::nullopt,
                        formats::CodecCreateRequest{target, current, mediaForSave(current), thumbnailFor(current, target)})
                .reply.then(m_context.get(), [=, this](const formats::StagedPackage& staged) {
                    return m_workers.run(
                                       [=] { writeStagedCopy(staged, destination, native, journal, id, fault); });
                });
        return whenSettled(written, m_context.get(), [](const Future<void>& done) {
            return done.error() ? CopyAnswer{copyProblemOf(done.error()), 0} : CopyAnswer{std::nullopt, 0};
        });
    }
    const model::Presentation current = m_state->current();
    formats::CodecConvertRequest request{target, m_state->diffSinceSaved(), mediaForSave(current),
                                         thumbnailFor(current, target)};
    return whenSettled(m_f.actor->convert(destination, std::move(request), m_environment->saveFault).reply,
                       m_context.get(),
                       [this, current, target](const Future<formats::SaveResult>& done) {
                           if (done.error())
                               return CopyAnswer{copyProblemOf(done.error()), 0};
                           std::vector<formats::CodecLoss> losses = done.value()->losses.value_or(
                               std::vector<formats::CodecLoss>());
                           const formats::ConversionReport report = formats::ConversionReport::afterConversion(
                               current, target, m_f.format, m_f.openReport, losses);
                           return CopyAnswer{std::nullopt, int(report.losses().size())};
                       });
}

Future<formats::ConversionReport> DocumentSession::conversionReport(const QString& format)
{
    // The generator wants the media bytes: this session's, else the entries
    // of the package the worker holds, read before the dry run starts.
    auto media = std::make_shared<formats::MediaMap>();
    auto revision = std::make_shared<std::optional<model::Presentation>>();
    const Future<void> gathered = awaitPendingMedia().then(m_context.get(), [this, media, revision] {
        const model::Presentation current = m_state->current();
        *revision = current; // the one revision whose media are gathered and reported
        *media = mediaForSave(current);
        Future<void> reads = Future<void>::ready();
        if (!m_f.actorHasDocument || m_closed)
            return reads;
        for (const QString& id : current.referencedMediaIds()) {
            const auto item = current.find<model::MediaItem>(id);
            if (!item || media->count(id) || item->source().kind != model::MediaSourceKind::package)
                continue;
            const Future<QByteArray> read = m_f.actor->readEntry(item->source().path).reply;
            QObject* context = m_context.get();
            reads = whenSettled(reads, context, [read, media, id, context](const Future<void>&) {
                return whenSettled(read, context, [media, id](const Future<QByteArray>& done) {
                    if (!done.error())
                        media->emplace(id, *done.value());
                });
            });
        }
        return reads;
    });
    return gathered.then(m_context.get(), [this, format, media, revision] {
        const model::Presentation current = **revision;
        const std::optional<QString> from = m_f.actorHasDocument ? std::optional<QString>(m_f.format) : std::nullopt;
        const std::optional<formats::CompatInventory> inventory = m_f.openReport;
        // The worker gets its own copy of everything it reads.
        return m_workers.run(QStringLiteral("pellavo.conversionReport"),
                           [current, format, from, inventory, media = *media] {
            const formats::InstalledCodecs installed = formats::installedDocumentCodecs();
            const std::unique_ptr<formats::DocumentCodec> odp = installed.odp ? installed.odp() : nullptr;
            const std::unique_ptr<formats::DocumentCodec> pptx = installed.pptx ? installed.pptx() : nullptr;
            const auto generators = [&](const QString& target) -> formats::DocumentCodec* {
                if (target == QLatin1StringView("odp"))
                    return odp.get();
                return target == QLatin1StringView("pptx") ? pptx.get() : nullptr;
            };
            const formats::MediaBytes standIn = [&media](const model::MediaItem& item) -> std::optional<QByteArray> {
                const auto it = media.find(item.id());
                return it == media.end() ? std::nullopt : std::optional<QByteArray>(it->second);
            };
            return formats::ConversionResult::preview(current, format, from, inventory, generators, standIn).report;
        });
    });
}

std::optional<formats::ConversionReport> DocumentSession::macroReport(const QString& destination) const
{
    if (!m_f.openedExtension)
        return std::nullopt;
    return formats::ConversionReport::macrosDropped(*m_f.openedExtension, m_f.format, destination);
}

// --- media -------------------------------------------------------------------

QByteArray DocumentSession::addMedia(const QString& id, const QByteArray& bytes)
{
    if (!m_media.count(id))
        m_mediaOrder.push_back(id);
    m_media[id] = bytes;
    return bytes;
}

void DocumentSession::addPendingMedia(const QString& id, Future<std::optional<QByteArray>> bytes)
{
    const int64_t arrival = ++m_pendingArrivals;
    const Future<void> done =
        whenSettled(bytes, m_context.get(), [this, id, arrival](const Future<std::optional<QByteArray>>& got) {
            if (!got.error() && *got.value())
                addMedia(id, **got.value());
            // Only this arrival's entry goes: a later one under the same id stays pending.
            const auto it = m_pendingMedia.find(id);
            if (it != m_pendingMedia.end() && it->second.first == arrival)
                m_pendingMedia.erase(it);
        });
    m_pendingMedia[id] = {arrival, done};
}

Future<void> DocumentSession::awaitPendingMedia()
{
    if (m_pendingMedia.empty())
        return Future<void>::ready();
    return whenSettled(m_pendingMedia.begin()->second.second, m_context.get(),
                       [this](const Future<void>&) { return awaitPendingMedia(); });
}

Future<std::optional<QByteArray>> DocumentSession::mediaBytes(const model::MediaItem& item)
{
    using Bytes = std::optional<QByteArray>;
    const QString id = item.id();
    const model::MediaSource source = item.source();
    const Future<void> pendingDone =
        m_pendingMedia.count(id) ? m_pendingMedia.at(id).second : Future<void>::ready();
    return whenSettled(pendingDone, m_context.get(), [this, id, source](const Future<void>&) {
        if (const auto it = m_media.find(id); it != m_media.end())
            return Future<Bytes>::ready(Bytes(it->second));
        if (m_closed || !m_f.actorHasDocument || source.kind != model::MediaSourceKind::package)
            return Future<Bytes>::ready(std::nullopt);
        return whenSettled(m_f.actor->readEntry(source.path).reply, m_context.get(),
                           [](const Future<QByteArray>& read) -> Bytes {
                               if (read.error())
                                   return std::nullopt;
                               return *read.value();
                           });
    });
}

formats::MediaMap DocumentSession::mediaForSave(const model::Presentation& presentation) const
{
    formats::MediaMap out;
    for (const auto& [id, bytes] : m_media)
        if (presentation.contains(id))
            out.emplace(id, bytes);
    return out;
}

// --- closing -----------------------------------------------------------------

Future<void> DocumentSession::close()
{
    if (m_closed)
        return Future<void>::ready();
    if (m_closing)
        return *m_closing;
    // Nothing new starts once closing began: a timer firing while the running
    // work ends would start a save that nobody waits for.
    m_recoveryTimer.reset();
    m_autosaveTimer.reset();
    dropStagedAhead();
    const Future<void> afterSave = m_runningSave
        ? whenSettled(*m_runningSave, m_context.get(), [](const Future<SaveAttempt>&) {})
        : Future<void>::ready();
    Future<void> closing = whenSettled(afterSave, m_context.get(), [this](const Future<void>&) {
        return m_runningRecoveryWrite ? *m_runningRecoveryWrite : Future<void>::ready();
    });
    closing = whenSettled(closing, m_context.get(), [this](const Future<void>&) {
        if (m_closed)
            return Future<void>::ready();
        m_closed = true;
        --g_openSessions;
        m_recoveryTimer.reset();
        m_autosaveTimer.reset();
        m_state->removeListener(m_stateListener);
        m_listeners.clear();
        m_environment->closeWorker(m_f.actor);
        // The record, lock and folder go on the writer's threads while the
        // window moves on (a deck opened again has a folder of its own); the
        // environment keeps the writer, and its end waits for them. A close
        // held behind earlier jobs is waited for here.
        const Future<void> removed = m_environment->closeRecovery(m_f.recovery);
        return m_f.recovery->closeUnderWay() ? Future<void>::ready() : removed;
    });
    m_closing = closing;
    return closing;
}

// --- copies outside the document worker ---------------------------------------

void writeStagedCopy(const formats::StagedPackage& staged, const QString& destination, bool nativeSafeWrite,
                     const QString& journalPath, const QString& sessionId,
                     const std::optional<formats::SaveFault>& fault)
{
    using formats::SaveFailure;
    using formats::SaveFailureReason;
    using formats::SaveStep;
    std::optional<formats::Package> base;
    if (staged.sourcePath) {
        try {
            base.emplace(formats::openPackageFile(*staged.sourcePath));
        } catch (...) {
            // A source that no longer opens (moved, rewritten, unreadable) cannot be checked against: the
            // save fails at its check.
            throw SaveFailure(SaveStep::writeTemporary, SaveFailureReason::verifyFailed);
        }
    }
    try {
        std::vector<formats::PlannedEntry> planned;
        planned.reserve(staged.entries.size());
        for (const formats::StagedEntry& entry : staged.entries) {
            if (entry.bytes) {
                planned.emplace_back(formats::NewEntry{entry.name, *entry.bytes, entry.stored, std::nullopt});
                continue;
            }
            const formats::ZipEntry* found = base ? base->entry(entry.name) : nullptr;
            if (!found || !entry.crc || found->crc32 != *entry.crc)
                throw SaveFailure(SaveStep::writeTemporary, SaveFailureReason::verifyFailed);
            planned.emplace_back(formats::CopiedEntry{base->index(), *found});
        }
        formats::FileSaveJournal journal(journalPath, sessionId, true);
        formats::SafeWriteOptions options;
        options.journal = &journal;
        options.platform = &safeWritePlatform(nativeSafeWrite);
        if (fault)
            options.fault = formats::saveFaultHook(*fault);
        (void)formats::SafePackageWriter::write(destination, planned, options);
    } catch (...) {
        if (base)
            base->close();
        throw;
    }
    if (base)
        base->close();
}

} // namespace pellavo::core
