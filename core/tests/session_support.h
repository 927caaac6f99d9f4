// Shared by the session tests: an event loop to run continuations on, fake
// time, and a data folder with an environment whose timers and clock are fake.
#pragma once

#include "core/documents/document_session.h"
#include "core/documents/recovery_writer.h"
#include "core/documents/session_environment.h"
#include "formats/actor/pptx_codec.h"
#include "model/decks/reference_decks.h"
#include "model/document/change.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/shape_object.h"
#include "model/text/text_body.h"
#include "model/text/text_edits.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace pellavo::core::testing {

// The owner of the workers the calls that take one start in a test; the test
// awaits their answers, and what is left is joined as the executable ends.
inline model::WorkerPool& testWorkers()
{
    static model::WorkerPool workers{QStringLiteral("pellavo.test")};
    return workers;
}

inline void ensureApp()
{
    static int argc = 1;
    static char name[] = "pellavo_core_tests";
    static char* argv[] = {name, nullptr};
    // A widget application, so that tests of views and text layout can share the
    // process with the session tests whichever runs first.
    static QCoreApplication* app = [] {
        formats::installFormatCodecs();
        if (QCoreApplication::instance())
            return static_cast<QCoreApplication*>(nullptr);
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return static_cast<QCoreApplication*>(new QApplication(argc, argv));
    }();
    (void)app;
}

// Runs the event loop until the future is done (worker threads answer into
// it). The deadline only stops a hung test; nothing waits for time to pass.
template <class T>
void waitFor(const model::Future<T>& future)
{
    ensureApp();
    const QDeadlineTimer deadline(60000);
    while (!future.isDone()) {
        if (deadline.hasExpired())
            throw std::runtime_error("the future did not complete");
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    // Continuations chained on it are queued: let them run.
    QCoreApplication::processEvents();
}

template <class T>
T await(const model::Future<T>& future)
{
    waitFor(future);
    if (auto error = future.error())
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return *future.value();
}

// One-shot timers on a clock that moves only when the test says so.
class FakeTimers final : public SessionTimers {
public:
    struct Entry {
        int64_t due = 0;
        int64_t delay = 0;
        std::function<void()> fire;
        std::shared_ptr<bool> alive;
    };

    explicit FakeTimers(QDateTime start = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::UTC))
        : m_origin(start)
    {
    }

    std::unique_ptr<SessionTimer> start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        auto alive = std::make_shared<bool>(true);
        m_entries.push_back(Entry{m_now + delay.count(), delay.count(), std::move(fire), alive});
        return std::make_unique<Handle>(alive);
    }

    [[nodiscard]] QDateTime now() const { return m_origin.addMSecs(m_now); }
    [[nodiscard]] int64_t nowMs() const { return m_now; }

    // The delays of the timers still armed, in start order.
    [[nodiscard]] std::vector<int64_t> armedDelays() const
    {
        std::vector<int64_t> out;
        for (const Entry& e : m_entries)
            if (*e.alive)
                out.push_back(e.delay);
        return out;
    }

    // Moves the clock to `ms`, firing every timer due on the way in order (those
    // due at `ms` itself only when `includeDue`); `afterFire` runs after each
    // (to let the work it started finish).
    void advanceTo(int64_t ms, const std::function<void()>& afterFire = {}, bool includeDue = true)
    {
        for (;;) {
            std::erase_if(m_entries, [](const Entry& e) { return !*e.alive; });
            auto next = std::min_element(m_entries.begin(), m_entries.end(),
                                         [](const Entry& a, const Entry& b) { return a.due < b.due; });
            if (next == m_entries.end() || next->due > ms || (!includeDue && next->due == ms))
                break;
            Entry entry = *next;
            *next->alive = false;
            m_now = std::max(m_now, entry.due);
            entry.fire();
            if (afterFire)
                afterFire();
        }
        m_now = std::max(m_now, ms);
    }

private:
    class Handle final : public SessionTimer {
    public:
        explicit Handle(std::shared_ptr<bool> alive) : m_alive(std::move(alive)) {}
        ~Handle() override { *m_alive = false; }
        void cancel() override { *m_alive = false; }

    private:
        std::shared_ptr<bool> m_alive;
    };

    QDateTime m_origin;
    int64_t m_now = 0;
    std::vector<Entry> m_entries;
};

inline model::Change typeText(const model::Presentation& presentation, const QString& text)
{
    for (const auto& slide : presentation.slides())
        for (const auto& object : presentation.objectsUnder(*slide)) {
            if (object->kind() != model::EntityKind::shapeObject || !object->text())
                continue;
            const auto& shape = static_cast<const model::ShapeObject&>(*object);
            const auto body = shape.text();
            const auto edits = model::BodyTextEdits::forBody(*body);
            const qsizetype end = model::BodyTextEdits::length(*body->content);
            const auto props = edits.styleAt(*body->content, end, model::RunProps::empty());
            const auto content = edits.replace(body->content, end, end, text, props);
            const auto typed = shape.withText(model::TextBody::withContent(body, content));
            return model::Change({{shape.id(), object, typed}}, model::ChangeName(model::EditName::typing));
        }
    throw std::runtime_error("no text body to type into");
}

// A data folder, an environment on fake time, and decks written through it.
struct SessionFixture {
    QTemporaryDir dir;
    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>();
    std::shared_ptr<SessionEnvironment> env = std::make_shared<SessionEnvironment>();
    int nextId = 0;

    SessionFixture()
    {
        ensureApp();
        env->dirs = AppDataDirs{dir.filePath(QStringLiteral("data")), dir.filePath(QStringLiteral("cache"))};
        env->dirs.ensureAll();
        env->timers = timers;
        env->clock = [t = timers.get()] { return t->now(); };
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    QString newId() { return QStringLiteral("stest%1abc").arg(nextId++, 3, 10, QLatin1Char('0')); }

    // A deck file written the way the program writes a new document.
    QString writeDeck(const QString& name)
    {
        auto session = env->createNew(model::blankPresentation(), newId());
        const SaveAttempt attempt = await(session->save(path(name)));
        if (attempt != SaveAttempt::saved)
            throw std::runtime_error("the deck was not written: "
                                     + (session->problem() ? session->problem()->toString().toStdString()
                                                           : std::string("no problem")));
        await(session->close());
        return path(name);
    }

    std::shared_ptr<DocumentSession> open(const QString& file) { return await(env->openPath(file, newId())); }

    static void type(DocumentSession& session, const QString& text = QStringLiteral("Pellavo"))
    {
        session.state().apply(typeText(session.state().current(), text));
    }

    // Lets the save and recovery write that the session is running finish.
    static void settle(const DocumentSession& session)
    {
        for (;;) {
            // Copies: the session lets go of its own once the future completes,
            // while waitFor still reads it.
            if (const auto save = session.runningSave())
                waitFor(*save);
            else if (const auto write = session.runningRecoveryWrite())
                waitFor(*write);
            else
                break;
        }
    }

    QString recoveryFolder(const DocumentSession& session) const
    {
        return env->dirs.recoveryDir() + u'/' + session.id();
    }
};

// The document workers alive in the process (their threads' names, cut to the
// system's 15 bytes, are "pellavo.documen"); none where threads cannot be listed.
inline std::optional<int> documentWorkerThreads()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    if (!tasks.exists())
        return std::nullopt;
    int count = 0;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("pellavo.documen"))
            ++count;
    }
    return count;
}

// The count once it has come down to `expected`, or after a second. A joined
// thread's entry under /proc can outlast the join by a moment on a busy machine;
// a worker left running (an actor waits for its next message) stays for good.
inline std::optional<int> documentWorkerThreadsSettlingTo(int expected)
{
    std::optional<int> count = documentWorkerThreads();
    for (int spin = 0; spin < 100 && count && *count != expected; ++spin) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        count = documentWorkerThreads();
    }
    return count;
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the test file");
}

} // namespace pellavo::core::testing
