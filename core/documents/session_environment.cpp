/*
 * Turns file paths, new presentations and recovered copies into document sessions, and winds down
 * what those opens started. Opening a path pairs an actor that reads the file with a locked
 * recovery folder; openAhead can start both early, and openPath then claims them by path and id.
 * The actor's answer lands through m_context, passes forgetOpening, which checks it against
 * m_opening, and only then becomes SessionFields and a DocumentSession. closeOpenings empties
 * m_opening, so an answer handled after it yields an error instead of a session. Recovery writers
 * that are closing stay in m_recoveryCloses until done, which is what recoveryClosed waits on.
 */
#include "core/documents/session_environment.h"

#include "core/base/when_settled.h"
#include "core/documents/document_session.h"
#include "core/documents/platform/mac_safe_write_platform.h"
#include "core/documents/recovery_store.h"
#include "core/documents/recovery_writer.h"
#include "core/documents/session_lock.h"
#include "formats/codec/actor_failure.h"
#include "formats/package/durable_io.h"
#include "formats/package/save_journal.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

namespace pellavo::core {

using model::Future;

namespace {

// The connection belongs to m_timer alone, so destroying this object ends it: `fire` runs at most
// once, and not after cancel or destruction.
class QtTimer final : public SessionTimer {
public:
    QtTimer(std::chrono::milliseconds delay, std::function<void()> fire)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [fire = std::move(fire)] { fire(); });
        m_timer.start(delay);
    }
    void cancel() override { m_timer.stop(); }

private:
    QTimer m_timer;
};

// Writes the save-pause marker: the save is held at `point`.
void writePauseMarker(const QString& path, const formats::SavePoint& point)
{
    // A bare file name (-1) and a file directly under the root (0) have no folder to make;
    // "/a/b/mark" gives 4, so "/a/b" is made.
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash > 0)
        QDir().mkpath(path.left(slash));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write((QStringLiteral("PAUSA ") + point.toString()).toUtf8());
    // Closed before the flush: QFile buffers what it writes, and durableFlush goes by the path, so
    // it would otherwise miss bytes still held here.
    file.close();
    formats::durableFlush(path);
}

} // namespace

std::unique_ptr<SessionTimer> QtSessionTimers::start(std::chrono::milliseconds delay, std::function<void()> fire)
{
    return std::make_unique<QtTimer>(delay, std::move(fire));
}

SessionEnvironment::SessionEnvironment() : m_context(std::make_unique<QObject>()) {}

SessionEnvironment::~SessionEnvironment()
{
    // The continuations of the opens still under way go with their context; their
    // workers stop reading and are closed (joined) here.
    m_context.reset();
    closeOpenings();
}

void SessionEnvironment::closeOpenings()
{
    // Each entry's actor is also in m_opening, so the loop below still reaches it. The entry's
    // recovery folder goes with its last reference.
    m_ahead.clear();
    // The list is emptied before anything is closed, so forgetOpening no longer finds these
    // actors, even for an answer that was already on its way.
    for (const Opening& opening : std::exchange(m_opening, {})) {
        opening.actor->cancel(opening.call);
        opening.actor->close();
    }
}

Future<formats::OpenResult> SessionEnvironment::forgetOpening(const formats::DocumentActor& actor,
                                                              const Future<formats::OpenResult>& done)
{
    // Matched by the actor's address, as each open spawns an actor of its own. An entry found and
    // erased means the open is still wanted, and its answer, good or bad, passes through
    // unchanged.
    if (std::erase_if(m_opening, [&](const Opening& opening) { return opening.actor.get() == &actor; }) > 0)
        return done;
    // Closed by closeOpenings after its answer came: no session comes of it.
    return Future<formats::OpenResult>::failed(
        std::make_exception_ptr(formats::ActorFailure(formats::ActorErrorCode::notOpen)));
}

std::shared_ptr<formats::DocumentActor> SessionEnvironment::spawnWorker(const QString& id) const
{
    // The paths are copied out here because the lambda below runs on the worker: it captures
    // values and not `this`, so it reads no field of the environment from another thread.
    const QString journal = dirs.journalFile(id);
    const QString copyJournal = dirs.copyJournalFile(id);
    const QString pauseFile = dirs.savePauseFile();
    const bool native = nativeSafeWrite;
    // Built on the worker: the journals are the worker's alone.
    auto environment = [journal, copyJournal, pauseFile, native, id] {
        formats::SaveEnvironment env;
        env.platform = &safeWritePlatform(native);
        auto saves = std::make_shared<formats::FileSaveJournal>(journal, id, false);
        saves->keepSpareAhead(); // the window saves again and again
        env.journal = saves;
        env.copyJournal = std::make_shared<formats::FileSaveJournal>(copyJournal, id, true);
        env.pause = [pauseFile](const formats::SavePoint& point) { writePauseMarker(pauseFile, point); };
        return env;
    };
    return std::shared_ptr<formats::DocumentActor>(formats::DocumentActor::spawn(environment, codecHandler));
}

// Closing an actor waits for its thread, so it is done on a pool thread and the caller goes on at
// once. The job's own reference is dropped there too; callers may still hold theirs.
void SessionEnvironment::closeWorker(std::shared_ptr<formats::DocumentActor> actor) const
{
    if (!actor)
        return;
    m_workers.start([actor = std::move(actor)]() mutable {
        actor->close();
        actor.reset();
    });
}

// Keeps the writer alive until its close is done. The writer's destructor waits for the job under
// way, so letting the last reference go here would make the caller wait for the disk.
model::Future<void> SessionEnvironment::closeRecovery(std::shared_ptr<RecoveryWriter> writer)
{
    if (!writer)
        return model::Future<void>::ready();
    std::erase_if(m_recoveryCloses, [](const RecoveryClose& close) { return close.done.isDone(); });
    const model::Future<void> done = writer->close();
    m_recoveryCloses.push_back({std::move(writer), done});
    // Let go here, in a turn of its own, not inside the writer's last answer.
    done.whenDone(m_context.get(), [this](const model::Future<void>&) {
        // Erases by state and not by identity, so one turn may remove several finished closes; a
        // later turn then finds nothing left to erase, which is fine.
        std::erase_if(m_recoveryCloses, [](const RecoveryClose& close) { return close.done.isDone(); });
    });
    return done;
}

model::Future<void> SessionEnvironment::recoveryClosed() const
{
    // A snapshot: closes issued after this call are not waited for.
    std::vector<model::Future<void>> left;
    for (const RecoveryClose& close : m_recoveryCloses)
        if (!close.done.isDone())
            left.push_back(close.done);
    if (left.empty())
        return model::Future<void>::ready();
    model::Promise<void> all;
    // Shared by all the callbacks and counted down once for each close: with three left it goes 3,
    // 2, 1, 0 and the last one completes the promise. A close that failed counts as well, since
    // its error is not looked at.
    auto count = std::make_shared<size_t>(left.size());
    for (const model::Future<void>& done : left)
        done.whenDone(m_context.get(), [all, count](const model::Future<void>&) mutable {
            if (--*count == 0)
                all.complete();
        });
    return all.future();
}

void SessionEnvironment::prepareFonts(const model::Presentation& presentation) const
{
    if (!fontPreparation)
        return;
    try {
        fontPreparation(presentation);
    } catch (...) {
        // Fonts are prepared for speed only: a failure (a face that does not read, no memory) leaves the deck
        // drawn with the fonts already loaded.
    }
}

// The clock counts milliseconds, so ids made within the same one share their time part and differ
// only by the six random characters, which give 36^6, about 2.18 billion, combinations.
QString SessionEnvironment::newSessionId() const
{
    // 26 letters and 10 digits: bounded(36) yields 0 to 35, so the two numbers must change
    // together.
    static const char* alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString id = QStringLiteral("s") + base36Micros(clock().toMSecsSinceEpoch() * 1000);
    for (int i = 0; i < 6; ++i)
        id += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(36)]);
    return id;
}

// Gives the opened result, or throws. On an error the worker is closed first, since no session
// will own it; an ActorFailure becomes a SessionOpenException, and any other exception goes on as
// it is.
formats::OpenResult SessionEnvironment::openedReply(const std::shared_ptr<formats::DocumentActor>& actor,
                                                    const Future<formats::OpenResult>& done) const
{
    if (done.error()) {
        closeWorker(actor);
        try {
            std::rethrow_exception(done.error());
        } catch (const formats::ActorFailure& failure) {
            throw SessionOpenException(SessionProblem::fromFailure(failure));
        }
    }
    return *done.value();
}

// A session's recovery folder, made and locked while its deck is read (file
// system work the read need not wait for), or why it could not be, told only
// once the read succeeded. One no writer took goes, lock and folder.
struct PreparedRecovery {
    // Holds a value only while this object owns the folder. Emptying it is how ownership ends, and
    // it makes a second discard, such as the destructor's, do nothing.
    std::optional<RecoveryWriter::LockedFolder> folder;
    std::exception_ptr error;

    PreparedRecovery(const AppDataDirs& dirs, const QString& id)
    {
        try {
            folder = RecoveryWriter::lockFolder(dirs, id);
        } catch (...) {
            error = std::current_exception();
        }
    }
    ~PreparedRecovery() { discard(); }
    void discard() noexcept
    {
        if (!folder)
            return;
        folder->lock.reset(); // released before its file goes
        (void)formats::deleteDirectoryQuietly(folder->path);
        folder.reset();
    }
    PreparedRecovery(const PreparedRecovery&) = delete;
    PreparedRecovery& operator=(const PreparedRecovery&) = delete;
};

// Gathers what every kind of open needs: the recovery writer, the id and the actor. Without a
// `prepared` folder, as for new and recovered decks, it makes and locks one here. If anything
// throws, the worker is closed before the exception goes on, so callers need not do it.
SessionFields SessionEnvironment::startFields(const std::shared_ptr<formats::DocumentActor>& actor,
                                              const model::Presentation& presentation, const QString& id,
                                              PreparedRecovery* prepared) const
{
    SessionFields fields;
    try {
        prepareFonts(presentation);
        if (prepared && prepared->error)
            std::rethrow_exception(prepared->error);
        if (prepared && prepared->folder) {
            fields.recovery = RecoveryWriter::open(std::move(*prepared->folder), id);
            // Moving from the optional's content leaves the optional itself engaged. Without this
            // reset, discard would still treat the folder as its own after the writer has taken
            // it.
            prepared->folder.reset();
        } else {
            fields.recovery = RecoveryWriter::open(dirs, id);
        }
    } catch (...) {
        closeWorker(actor);
        throw;
    }
    fields.id = id;
    fields.actor = actor;
    return fields;
}

void SessionEnvironment::openAhead(const QStringList& paths)
{
    for (const QString& path : paths) {
        // Also catches a path given twice in one call, as each pass adds to m_ahead before the
        // next looks.
        if (std::any_of(m_ahead.begin(), m_ahead.end(), [&](const Ahead& ahead) { return ahead.path == path; }))
            continue;
        const QString id = newSessionId();
        std::shared_ptr<formats::DocumentActor> actor = spawnWorker(id);
        formats::ActorCall<formats::OpenResult> call = actor->open(path);
        m_opening.push_back({actor, call.id});
        // The folder is made and locked on this thread while the actor already reads the file. A
        // failure there does not throw here: it is kept in PreparedRecovery until startFields.
        m_ahead.push_back({path, id, actor, call.reply, std::make_shared<PreparedRecovery>(dirs, id)});
    }
}

// Asked before openPath, so that the id handed to it is the one the early open used. With any
// other id openPath does not match the entry and starts a second read of the same file.
QString SessionEnvironment::sessionIdFor(const QString& path) const
{
    for (const Ahead& ahead : m_ahead)
        if (ahead.path == path)
            return ahead.id;
    return newSessionId();
}

Future<std::shared_ptr<DocumentSession>> SessionEnvironment::openPath(const QString& path, const QString& id)
{
    std::shared_ptr<formats::DocumentActor> actor;
    Future<formats::OpenResult> reply;
    std::shared_ptr<PreparedRecovery> recovery;
    const auto ahead = std::find_if(m_ahead.begin(), m_ahead.end(),
                                    [&](const Ahead& a) { return a.path == path && a.id == id; });
    if (ahead != m_ahead.end()) {
        actor = ahead->actor;
        reply = ahead->reply;
        recovery = ahead->recovery;
        // An early open serves one session: opening the same path again starts a new worker. Its
        // m_opening entry stays until the answer comes, so closeOpenings can still cancel it.
        m_ahead.erase(ahead);
    } else {
        actor = spawnWorker(id);
        formats::ActorCall<formats::OpenResult> call = actor->open(path);
        m_opening.push_back({actor, call.id});
        reply = call.reply;
        recovery = std::make_shared<PreparedRecovery>(dirs, id);
    }
    // The continuation uses `this` unguarded and relies on m_context, which the destructor resets
    // first, to keep it from running on a destroyed environment.
    return whenSettled(
        reply, m_context.get(),
        [this, actor, path, id, recovery](const Future<formats::OpenResult>& done) -> std::shared_ptr<DocumentSession> {
            // Comes before all else, as it may turn a good answer into a failure. The folder is
            // then discarded before openedReply throws.
            const Future<formats::OpenResult> settled = forgetOpening(*actor, done);
            if (settled.error())
                recovery->discard(); // no session comes of it, nor any folder
            const formats::OpenResult reply = openedReply(actor, settled);
            SessionFields fields = startFields(actor, reply.presentation, id, recovery.get());
            fields.openReport = reply.inventory;
            fields.format = QString::fromLatin1(reply.summary.kind == formats::PackageKind::opc ? "pptx" : "odp");
            if (!isTemplatePath(path)) {
                fields.path = reply.summary.path;
                fields.identity = FileFingerprint::fromSummary(reply.summary);
                fields.openedFormat = fields.format;
            } else {
                // The deck made from the template is in no file yet.
                fields.unsavedFromStart = true;
            }
            if (path.contains(u'.'))
                fields.openedExtension = path.mid(path.lastIndexOf(u'.') + 1).toLower();
            fields.actorHasDocument = true;
            // shared_from_this needs the environment to be owned by a shared_ptr; otherwise it
            // throws std::bad_weak_ptr.
            return std::make_shared<DocumentSession>(shared_from_this(), reply.presentation, std::move(fields));
        });
}

// Unlike openPath it answers at once: the actor is spawned but given nothing to open, which
// actorHasDocument = false records.
std::shared_ptr<DocumentSession> SessionEnvironment::createNew(const model::Presentation& presentation,
                                                               const QString& id, bool unsavedFromStart,
                                                               std::optional<QString> name)
{
    std::shared_ptr<formats::DocumentActor> actor = spawnWorker(id);
    SessionFields fields = startFields(actor, presentation, id);
    fields.format = QStringLiteral("odp");
    fields.actorHasDocument = false;
    fields.unsavedFromStart = unsavedFromStart;
    fields.name = std::move(name);
    return std::make_shared<DocumentSession>(shared_from_this(), presentation, std::move(fields));
}

// Opens the rebuilt package and hands the work over from the old recovery copy to a new one. The
// candidate is discarded only once the new session has a record of its own; on the other ways out
// it is released.
Future<std::shared_ptr<DocumentSession>> SessionEnvironment::openRecovered(std::shared_ptr<RecoveryCandidate> candidate,
                                                                           const RecoveryRebuild& rebuild)
{
    const QString id = newSessionId();
    std::shared_ptr<formats::DocumentActor> actor = spawnWorker(id);
    formats::ActorCall<formats::OpenResult> call = actor->open(rebuild.path);
    m_opening.push_back({actor, call.id});
    Future<std::shared_ptr<DocumentSession>> opened = whenSettled(
        call.reply, m_context.get(),
        [this, actor, id, candidate, rebuild](const Future<formats::OpenResult>& done) {
            const formats::OpenResult reply = openedReply(actor, forgetOpening(*actor, done));
            SessionFields fields = startFields(actor, reply.presentation, id);
            const RecoveryRecord& record = candidate->record;
            // The session is tied to the original file only if that file is unchanged, neither the
            // rebuild nor the record is marked generated, and a fingerprint is there to
            // dereference below. Otherwise it gets no path, just the recorded title.
            const bool bound = rebuild.original == OriginalState::same && !rebuild.generated && !record.generated
                && rebuild.originalFingerprint;
            fields.openReport = reply.inventory;
            if (bound) {
                fields.path = rebuild.originalFingerprint->path;
                fields.identity = rebuild.originalFingerprint;
                fields.recoveredOriginal = rebuild.originalFingerprint;
            } else {
                fields.recoveredTitle = record.title;
            }
            fields.recoveredGenerated = rebuild.generated || record.generated;
            fields.format = record.documentFormat;
            fields.openedFormat = record.documentFormat;
            fields.actorHasDocument = true;
            auto session = std::make_shared<DocumentSession>(shared_from_this(), reply.presentation, std::move(fields));
            // The new copy is written before the candidate is touched, so that the edits are not
            // left without a recovery copy in between.
            return whenSettled(session->writeRecovery(true), m_context.get(),
                               [session, candidate](const Future<void>&) {
                                   // Decided by whether a record exists, not by the write's own
                                   // result: a failed write still gives the user the session, and
                                   // the candidate is then not discarded.
                                   if (session->recovery().hasRecord())
                                       candidate->discard();
                                   else
                                       candidate->release();
                                   return session;
                               });
        });
    // A second stage, so that a throw anywhere in the first (a failed read, a folder that cannot
    // be locked) still releases the candidate. The error is then rethrown for the caller.
    return whenSettled(opened, m_context.get(), [candidate](const Future<std::shared_ptr<DocumentSession>>& done) {
        if (done.error()) {
            candidate->release();
            std::rethrow_exception(done.error());
        }
        return *done.value();
    });
}

} // namespace pellavo::core
