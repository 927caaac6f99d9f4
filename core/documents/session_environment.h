// What every document session shares: the data folders, the save-fault
// setting of proof runs, the codec handler of the workers, the three timer
// durations, the timer source and clock (both injected, so tests run on fake
// time), the thumbnail renderer and the font preparation.
//
// Opening is asynchronous: the worker reads the file on its own thread and the
// session is built on the interface thread when the answer arrives. Nothing
// here waits on a worker but the destructor, which waits for the jobs that
// close document workers (closeWorker) and delete the recovery folders of
// closed sessions (closeRecovery).
#pragma once

#include "core/documents/app_data_dirs.h"
#include "formats/actor/document_actor.h"
#include "model/base/future.h"
#include "model/base/worker_pool.h"
#include "render/backends/resolved_picture.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::model {
class Presentation;
}

namespace pellavo::core {

class DocumentSession;
struct RecoveryCandidate;
struct SessionFields;
struct PreparedRecovery;
struct RecoveryRebuild;
class RecoveryWriter;

// A one-shot timer; destroying or cancelling it before it fires stops it.
class SessionTimer {
public:
    virtual ~SessionTimer() = default;
    virtual void cancel() = 0;
};

// The source of one-shot timers; they fire on the interface thread.
class SessionTimers {
public:
    virtual ~SessionTimers() = default;
    [[nodiscard]] virtual std::unique_ptr<SessionTimer> start(std::chrono::milliseconds delay,
                                                              std::function<void()> fire) = 0;
};

// Ordinary single-shot QTimers of the calling thread.
class QtSessionTimers final : public SessionTimers {
public:
    [[nodiscard]] std::unique_ptr<SessionTimer> start(std::chrono::milliseconds delay,
                                                      std::function<void()> fire) override;
};

using SessionClock = std::function<QDateTime()>;
// The first slide as the package's preview image, its pictures as pictures gives
// them (a null image draws the picture's placeholder).
using ThumbnailRenderer = std::function<std::optional<QByteArray>(
    const model::Presentation& presentation, const QString& format, const render::PictureResolver& pictures)>;
using FontPreparation = std::function<void(const model::Presentation& presentation)>;

// Held by shared_ptr (sessions keep it alive).
class SessionEnvironment : public std::enable_shared_from_this<SessionEnvironment> {
public:
    AppDataDirs dirs;
    bool nativeSafeWrite = false;
    std::optional<formats::SaveFault> saveFault;
    formats::DocumentActor::HandlerFactory codecHandler = formats::pellavoCodecHandler;
    std::chrono::milliseconds recoveryDelay{15000};
    std::chrono::milliseconds recoveryDeadline{60000};
    std::chrono::milliseconds autosaveDelay{30000};
    std::shared_ptr<SessionTimers> timers = std::make_shared<QtSessionTimers>();
    SessionClock clock = [] { return QDateTime::currentDateTimeUtc(); };
    ThumbnailRenderer thumbnailRenderer;
    FontPreparation fontPreparation;

    SessionEnvironment();
    ~SessionEnvironment();
    SessionEnvironment(const SessionEnvironment&) = delete;
    SessionEnvironment& operator=(const SessionEnvironment&) = delete;

    // Opens a package file into a session. Fails with SessionOpenException
    // when the worker refuses it (the worker is closed), or with the error of
    // the recovery folder. A read of the path begun ahead under `id` is taken.
    [[nodiscard]] model::Future<std::shared_ptr<DocumentSession>> openPath(const QString& path, const QString& id);
    // Begins reading each path (as openPath will be given it) at once, each under a
    // session id of its own: the files the program was started with are read while
    // its window is built, before the workspace asks for them.
    void openAhead(const QStringList& paths);
    // The id of the session an open of `path` makes: the one of a read begun ahead,
    // else a new one.
    [[nodiscard]] QString sessionIdFor(const QString& path) const;
    // A new document ("odp", no path, no package yet), untitled unless given a
    // `name`; unsaved from the start when it is work no file holds (an imported
    // PDF, a deck made from a template). Throws what opening the recovery
    // folder throws.
    [[nodiscard]] std::shared_ptr<DocumentSession> createNew(const model::Presentation& presentation,
                                                             const QString& id, bool unsavedFromStart = false,
                                                             std::optional<QString> name = std::nullopt);
    // Opens a rebuilt recovery copy under a new session id and writes its first
    // copy at once; the candidate is discarded only when that copy exists,
    // else only released.
    [[nodiscard]] model::Future<std::shared_ptr<DocumentSession>> openRecovered(
        std::shared_ptr<RecoveryCandidate> candidate, const RecoveryRebuild& rebuild);

    // A document worker whose saves journal under `id`.
    [[nodiscard]] std::shared_ptr<formats::DocumentActor> spawnWorker(const QString& id) const;
    // Runs the font preparation; its errors are ignored.
    void prepareFonts(const model::Presentation& presentation) const;
    // "s" + the time in microseconds in base 36 + 6 random characters of a-z, 0-9.
    [[nodiscard]] QString newSessionId() const;

    // Cancels the opens under way and closes their workers, waiting for them to
    // end (the workspace is going); their futures fail.
    void closeOpenings();

    // Closes a worker off the interface thread (closing waits for its queue);
    // the environment waits for every such close before it goes.
    void closeWorker(std::shared_ptr<formats::DocumentActor> actor) const;

    // Closes a closed session's recovery writer (its record, lock and folder
    // go on the writer's threads), holding the writer until they have gone,
    // or until the environment goes, which waits for them: the session and
    // the window need not. Answers the writer's close.
    model::Future<void> closeRecovery(std::shared_ptr<RecoveryWriter> writer);
    // Done once every recovery writer closed so far has removed its folder
    // (the program's end waits for it).
    [[nodiscard]] model::Future<void> recoveryClosed() const;

private:
    // The worker's answer to an open; a failure closes the worker and comes
    // back as the session's open failure.
    [[nodiscard]] formats::OpenResult openedReply(const std::shared_ptr<formats::DocumentActor>& actor,
                                                         const model::Future<formats::OpenResult>& done) const;
    // What every session starts with: its fonts prepared, its recovery writer
    // open (the one prepared, when given) and its worker; a failure closes the
    // worker.
    [[nodiscard]] SessionFields startFields(const std::shared_ptr<formats::DocumentActor>& actor,
                                            const model::Presentation& presentation, const QString& id,
                                            PreparedRecovery* prepared = nullptr) const;

    // Takes the worker of an open out of those under way (its answer, `done`, has
    // come): `done`, or a failure when closeOpenings closed the worker meanwhile.
    [[nodiscard]] model::Future<formats::OpenResult> forgetOpening(const formats::DocumentActor& actor,
                                                                   const model::Future<formats::OpenResult>& done);

    // The workers of the opens under way, each with its open call (interface
    // thread only). Held here, not by the open's continuation alone, which goes
    // unrun once the environment has gone: a worker left to it would read on,
    // unjoined, while the process ends and frees what the reading uses.
    struct Opening {
        std::shared_ptr<formats::DocumentActor> actor;
        int call = -1;
    };
    std::vector<Opening> m_opening;
    // Reads begun by openAhead that no openPath took yet (their workers are among
    // m_opening).
    struct Ahead {
        QString path;
        QString id;
        std::shared_ptr<formats::DocumentActor> actor;
        model::Future<formats::OpenResult> reply;
        std::shared_ptr<PreparedRecovery> recovery;
    };
    std::vector<Ahead> m_ahead;
    // The recovery closes not yet done, each with its writer (interface thread only).
    struct RecoveryClose {
        std::shared_ptr<RecoveryWriter> writer;
        model::Future<void> done;
    };
    std::vector<RecoveryClose> m_recoveryCloses;
    std::unique_ptr<QObject> m_context;
    // On the process's spare threads: a thread made for each close cost every deck's close its start.
    mutable model::PoolJobs m_workers{model::spareThreads(), QStringLiteral("pellavo.document.close")}; // last: waited for first
};

} // namespace pellavo::core
