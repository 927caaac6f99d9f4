#include "formats/actor/document_actor.h"
#include "formats/actor/save_check.h"
#include "formats/actor/codec_handler.h"
#include "formats/package/save_journal.h"
#include "formats/tests/fake_codec.h"
#include "model/base/worker_pool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace document_actor_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using namespace std::chrono_literals;

namespace {

// A test's actor over one shared fake codec, and a folder for its files.
struct ActorFixture {
    QTemporaryDir dir;
    std::shared_ptr<FakeCodec> codec = std::make_shared<FakeCodec>();
    std::unique_ptr<DocumentActor> actor;

    explicit ActorFixture(DocumentActor::EnvironmentFactory environment = {})
    {
        auto shared = codec;
        actor = DocumentActor::spawn(std::move(environment), [shared] {
            std::vector<std::unique_ptr<DocumentCodec>> codecs;
            codecs.push_back(std::make_unique<SharedCodec>(shared));
            return std::make_unique<CodecHandler>(std::move(codecs));
        });
    }

    QString write(const QString& name, const FileSpecs& files) const
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(packageBytes(files)) < 0)
            throw std::runtime_error("cannot write the test package");
        return path;
    }
};

template <class T>
ActorFailure failureOf(std::future<T>& result)
{
    try {
        result.get();
    } catch (const ActorFailure& failure) {
        return failure;
    }
    throw std::runtime_error("the request did not fail");
}

template <class T>
bool isReady(const std::future<T>& result, std::chrono::milliseconds wait = 0ms)
{
    return result.wait_for(wait) == std::future_status::ready;
}

// Holds every read until opened.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int waiting = 0;

    void pass()
    {
        std::unique_lock lock(mutex);
        ++waiting;
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
    }
    void waitForVisitor()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return waiting > 0; });
    }
    void release()
    {
        const std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

// The document thread's own state, let go as the thread ends: at the end of
// main at the latest, or the process ends under it.
std::atomic<bool> g_threadStateCleanedUp{false};
struct SlowThreadState {
    bool used = false;
    ~SlowThreadState()
    {
        if (!used)
            return;
        std::this_thread::sleep_for(40ms);
        g_threadStateCleanedUp = true;
    }
};
thread_local SlowThreadState t_threadState;

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(DocumentActor, RequestsRunOnTheDocumentThreadNotTheCallers)
{
    ActorFixture f;
    QString threadName;
    std::thread::id threadId;
    f.codec->onRead = [&](const CancelToken&) {
        threadName = QThread::currentThread()->objectName();
        threadId = std::this_thread::get_id();
    };
    const OpenResult opened = f.actor->open(f.write(QStringLiteral("a.pptx"), pictureDeck())).result.get();
    EXPECT_EQ(threadName, QStringLiteral("pellavo.document"));
    EXPECT_NE(threadId, std::this_thread::get_id());
    EXPECT_EQ(opened.presentation.slides().size(), 1u);
    EXPECT_EQ(opened.summary.kind, PackageKind::opc);
    EXPECT_FALSE(opened.losses.has_value());
}

// A close gives the document thread back to the process's spare threads, where
// the next deck's worker takes it, rather than ending it (a thread made and
// joined for every deck); the end of main ends it whole, its own state let go
// before the process goes. In a process of its own: the end of main ends every
// pool of the process.
TEST(DocumentActor, AClosedWorkersThreadRunsTheNextOneAndTheEndOfMainEndsItWhole)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run = [] {
        ::alarm(20);
        const char* fault = nullptr;
        {
            const pellavo::model::ProcessThreads process;
            std::set<pid_t> threads;
            constexpr int kWorkers = 6;
            for (int i = 0; i < kWorkers; ++i) {
                ActorFixture f;
                f.codec->onRead = [&](const CancelToken&) {
                    t_threadState.used = true;
                    threads.insert(pid_t(::syscall(SYS_gettid)));
                };
                f.actor->open(f.write(QStringLiteral("a.pptx"), pictureDeck())).result.get();
                f.actor->close();
            }
            // A thread that ended its job a moment before it waits for the next
            // may miss one worker now and then; one per worker is the fault.
            if (threads.size() > 2)
                fault = "a thread made for every worker";
        }
        if (!fault && !g_threadStateCleanedUp)
            fault = "a document thread's own state outlived the end of main";
        if (fault)
            std::fprintf(stderr, "%s\n", fault);
        std::_Exit(fault ? 1 : 0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

TEST(DocumentActor, CallsAfterCloseFailNotOpenWithoutBeingSent)
{
    ActorFixture f;
    const QString path = f.write(QStringLiteral("a.pptx"), pictureDeck());
    f.actor->open(path).result.get();
    f.actor->close();
    EXPECT_TRUE(f.actor->isClosed());
    const int sent = f.actor->sentCount();

    ActorCall<OpenResult> call = f.actor->open(path);
    EXPECT_EQ(call.id, -1);
    ASSERT_TRUE(isReady(call.result));
    EXPECT_EQ(failureOf(call.result), ActorFailure(ActorErrorCode::notOpen));
    auto entry = f.actor->readEntry(QStringLiteral("ppt/presentation.xml")).result;
    EXPECT_EQ(failureOf(entry).code(), ActorErrorCode::notOpen);
    EXPECT_EQ(f.actor->sentCount(), sent);
    EXPECT_EQ(f.codec->reads, 1);

    f.actor->close(); // the second close does nothing
    EXPECT_EQ(f.actor->sentCount(), sent);
}

// At the end of main a worker still open runs what is queued, a close sent
// from another thread among it, and ends; a call sent after that fails as to a
// closed worker instead of waiting for ever. In a process of its own: the end of
// main ends every pool of the process.
TEST(DocumentActor, TheEndOfMainRunsWhatIsQueuedAndACallAfterItFailsNotOpen)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto endOfMain = [] {
        ::alarm(20); // a worker that waits for ever fails the test instead of hanging it
        bool ok = true;
        {
            ActorFixture f;
            const QString a = f.write(QStringLiteral("a.pptx"), pictureDeck());
            std::optional<ActorCall<OpenResult>> first, second;
            f.actor->open(a).result.get(); // the worker's loop has begun
            {
                const pellavo::model::ProcessThreads process;
                first = f.actor->open(a);
                second = f.actor->open(a);
            }
            try {
                ok = isReady(first->result) && isReady(second->result) && !first->result.get().summary.path.isEmpty();
            } catch (const ActorFailure&) {
                ok = false; // a queued request dropped unanswered
            }
            ActorCall<OpenResult> late = f.actor->open(a);
            ok = ok && isReady(late.result) && failureOf(late.result) == ActorFailure(ActorErrorCode::notOpen);
            f.actor->close();
        }
        std::_Exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(endOfMain(), ::testing::ExitedWithCode(0), "");
}

// A request announced wakes the idle worker ahead of it: the request that
// follows is taken by a worker already awake, one that never comes lets it sleep
// again, and a close while it waits awake is not held up.
TEST(DocumentActor, AnAnnouncedRequestFindsTheWorkerAwake)
{
    const auto spinUntil = [](const std::function<bool()>& done) {
        for (int i = 0; i < 5000 && !done(); ++i)
            std::this_thread::sleep_for(1ms);
        return done();
    };
    ActorFixture f;
    const QString path = f.write(QStringLiteral("a.pptx"), pictureDeck());
    f.actor->open(path).result.get();
    EXPECT_EQ(f.actor->awakeWaits(), 0);

    // Announced long enough ahead: the request comes while the worker waits for it.
    f.actor->expect(5s);
    ASSERT_TRUE(spinUntil([&] { return f.actor->awakeWaits() == 1; })) << "the worker did not wake";
    const QByteArray entry = f.actor->readEntry(QStringLiteral("[Content_Types].xml")).result.get();
    EXPECT_FALSE(entry.isEmpty());
    EXPECT_EQ(f.actor->takenAwake(), 1);

    // Announced for nothing: the worker goes back to sleep and answers as before.
    f.actor->expect(1ms);
    ASSERT_TRUE(spinUntil([&] { return f.actor->awakeWaits() == 2; }));
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(f.actor->readEntry(QStringLiteral("[Content_Types].xml")).result.get().isEmpty());
    EXPECT_EQ(f.actor->takenAwake(), 1);

    f.actor->expect(60s);
    ASSERT_TRUE(spinUntil([&] { return f.actor->awakeWaits() == 3; }));
    const auto closing = std::async(std::launch::async, [&] { f.actor->close(); });
    EXPECT_EQ(closing.wait_for(10s), std::future_status::ready) << "the close waited for the announcement to lapse";
    EXPECT_TRUE(f.actor->isClosed());
    f.actor->expect(); // closed: nothing
}

// A journal that tells what was asked of it, and what the folder of the
// document held at its first record (calls come from the worker and its helpers).
class WatchedJournal final : public SaveJournal {
public:
    explicit WatchedJournal(QString file) : m_inner(std::move(file), QStringLiteral("sessao-1")) {}

    void watch(const QString& folder)
    {
        const std::lock_guard lock(m_mutex);
        m_folder = folder;
    }

    QStringList calls() const
    {
        const std::lock_guard lock(m_mutex);
        return m_calls;
    }
    QStringList folderAtBegin() const
    {
        const std::lock_guard lock(m_mutex);
        return m_folderAtBegin;
    }
    void clear()
    {
        const std::lock_guard lock(m_mutex);
        m_calls.clear();
    }

    void begin(const QString& destination, const QString& temporary) override
    {
        m_inner.begin(destination, temporary);
        const std::lock_guard lock(m_mutex);
        m_calls << QStringLiteral("begin ") + QFileInfo(destination).fileName();
        m_folderAtBegin = QDir(m_folder).entryList(QDir::Files | QDir::Hidden);
        m_folderAtBegin.removeAll(QStringLiteral("sessao-1.json"));
    }
    void settle() override { m_inner.settle(); }
    void recordDigest(const QString& digest) override { call(QStringLiteral("recordDigest"), [&] { m_inner.recordDigest(digest); }); }
    void setCopy(const std::optional<QString>& path) override { m_inner.setCopy(path); }
    void finish() override { call(QStringLiteral("finish"), [&] { m_inner.finish(); }); }
    void abandon() override { call(QStringLiteral("abandon"), [&] { m_inner.abandon(); }); }

private:
    void call(const QString& name, const std::function<void()>& run)
    {
        run();
        const std::lock_guard lock(m_mutex);
        m_calls << name;
    }

    FileSaveJournal m_inner;
    QString m_folder;
    mutable std::mutex m_mutex;
    QStringList m_calls;
    QStringList m_folderAtBegin;
};

// A save announced has its journal record begun before its request is even
// sent, and takes that record when it comes; the record is in place before the
// temporary file is made. What comes instead (nothing, another request, a save
// elsewhere or with a fault) finds the record taken back first.
TEST(DocumentActor, AnAnnouncedSaveFindsItsJournalRecordBegun)
{
    const auto spinUntil = [](const std::function<bool()>& done) {
        for (int i = 0; i < 5000 && !done(); ++i)
            std::this_thread::sleep_for(1ms);
        return done();
    };
    QTemporaryDir data;
    const QString journalFile = data.filePath(QStringLiteral("sessao-1.json"));
    const auto journal = std::make_shared<WatchedJournal>(journalFile);
    ActorFixture f([journal] {
        SaveEnvironment environment;
        environment.journal = journal;
        return environment;
    });
    journal->watch(f.dir.path());
    const QString path = f.write(QStringLiteral("a.pptx"), pictureDeck());
    f.actor->open(path).result.get();
    const QStringList alone{QStringLiteral("a.pptx")};
    const auto folder = [&] { return QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden); };
    const QString begin = QStringLiteral("begin a.pptx");

    // Announced and sent: one record, begun ahead, taken by the save.
    f.actor->expectSave(std::nullopt, 5s);
    ASSERT_TRUE(spinUntil([&] { return journal->calls() == QStringList{begin}; })) << "no record begun on the announcement";
    EXPECT_TRUE(QFile::exists(journalFile));
    f.codec->patchShapes = QByteArray("1");
    (void)f.actor->save(CodecSaveRequest{}).result.get();
    EXPECT_EQ(journal->calls(), (QStringList{begin, QStringLiteral("recordDigest"), QStringLiteral("finish")}));
    EXPECT_EQ(journal->folderAtBegin(), alone) << "the temporary file came before its record";
    EXPECT_EQ(f.actor->readEntry(QStringLiteral("shapes.txt")).result.get(), QByteArray("1"));
    EXPECT_FALSE(QFile::exists(journalFile));

    // What comes after the announcement, and the calls the journal saw once
    // it is answered (nothing: once the announcement lapsed).
    struct Case {
        const char* what;
        std::function<void()> instead;
        QStringList calls;
    };
    const Case cases[] = {
        {"nothing", [] {}, {begin, QStringLiteral("abandon")}},
        {"a read", [&] { (void)f.actor->readEntry(QStringLiteral("shapes.txt")).result.get(); },
         {begin, QStringLiteral("abandon")}},
        {"a copy, with the same journal",
         [&] {
             (void)f.actor->convert(f.dir.filePath(QStringLiteral("b.pptx")), CodecConvertRequest{QStringLiteral("pptx"), {}, {}, std::nullopt})
                 .result.get();
         },
         {begin, QStringLiteral("abandon"), QStringLiteral("begin b.pptx"), QStringLiteral("recordDigest"),
          QStringLiteral("finish")}},
        {"a save with a fault",
         [&] {
             auto failed = f.actor->save(CodecSaveRequest{}, std::nullopt, std::nullopt,
                                         SaveFault{SavePoint{SaveStep::journal, false}, SaveFaultKind::throwError})
                               .result;
             EXPECT_EQ(failureOf(failed).step(), SaveStep::journal);
         },
         {begin, QStringLiteral("abandon")}},
        {"a save elsewhere",
         [&] { (void)f.actor->save(CodecSaveRequest{}, f.dir.filePath(QStringLiteral("b.pptx"))).result.get(); },
         {begin, QStringLiteral("abandon"), QStringLiteral("begin b.pptx"), QStringLiteral("recordDigest"),
          QStringLiteral("finish")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        journal->clear();
        const bool lapses = std::string_view(c.what) == "nothing";
        f.actor->expectSave(std::nullopt, lapses ? 20ms : 5s);
        ASSERT_TRUE(spinUntil([&] { return !journal->calls().isEmpty(); }));
        c.instead();
        if (lapses) {
            ASSERT_TRUE(spinUntil([&] { return journal->calls().size() >= c.calls.size(); }));
        }
        EXPECT_EQ(journal->calls(), c.calls);
        EXPECT_FALSE(QFile::exists(journalFile));
        QFile::remove(f.dir.filePath(QStringLiteral("b.pptx")));
        EXPECT_EQ(folder(), alone);
    }
}

TEST(DocumentActor, RequestsAreAnsweredOneAtATimeInArrivalOrder)
{
    ActorFixture f;
    Gate firstRead;
    Gate laterReads;
    std::mutex orderMutex;
    std::vector<QString> order;
    // Set once every request is sent: whether all sent before the read's own
    // were answered. A read that begins earlier than that ran out of turn.
    std::function<bool(size_t)> earlierAnswered;
    QStringList outOfTurn;
    f.codec->onRead = [&](const CancelToken&) {
        size_t index = 0;
        {
            const std::lock_guard lock(orderMutex);
            index = order.size();
            order.push_back(QString::number(index));
            if (index > 0 && (!earlierAnswered || !earlierAnswered(index)))
                outOfTurn.push_back(QString::number(index));
        }
        if (index == 0)
            firstRead.pass();
        else
            laterReads.pass();
    };
    const QString a = f.write(QStringLiteral("a.pptx"), pictureDeck());
    FileSpecs twoShapes = pictureDeck();
    twoShapes.push_back({QStringLiteral("shapes.txt"), "2"});
    const QString b = f.write(QStringLiteral("b.pptx"), twoShapes);

    auto first = f.actor->open(a);
    firstRead.waitForVisitor();
    auto second = f.actor->open(b);
    auto entry = f.actor->readEntry(QStringLiteral("shapes.txt"));
    auto third = f.actor->open(a);
    {
        const std::lock_guard lock(orderMutex);
        earlierAnswered = [&](size_t read) {
            const bool firstAnswered = isReady(first.result);
            return read == 1 ? firstAnswered : firstAnswered && isReady(second.result) && isReady(entry.result);
        };
    }
    EXPECT_LT(first.id, second.id);
    EXPECT_LT(second.id, third.id);

    // Nothing behind the held open is answered while it reads.
    EXPECT_FALSE(isReady(second.result));
    EXPECT_FALSE(isReady(entry.result));
    EXPECT_EQ(f.codec->reads, 1);

    // The results are only waited for until the last read is done: the reads
    // look at them meanwhile.
    firstRead.release();
    first.result.wait();
    // The second open's read is held in its turn: what comes behind it waits.
    laterReads.waitForVisitor();
    EXPECT_FALSE(isReady(second.result));
    EXPECT_FALSE(isReady(entry.result)) << "a request was answered ahead of the open before it";
    EXPECT_FALSE(isReady(third.result));
    laterReads.release();
    third.result.wait();
    EXPECT_EQ(first.result.get().presentation.slides()[0]->children().size(), 1);
    EXPECT_EQ(second.result.get().presentation.slides()[0]->children().size(), 2);
    // The entry is read from the package the second open left behind.
    EXPECT_EQ(entry.result.get(), QByteArray("2"));
    EXPECT_EQ(third.result.get().summary.path, a);
    const std::lock_guard lock(orderMutex);
    EXPECT_EQ(order.size(), 3u);
    EXPECT_TRUE(outOfTurn.empty()) << "reads began before the requests sent ahead of them were answered: "
                                   << outOfTurn.join(QStringLiteral(", ")).toStdString();
}

TEST(DocumentActor, AnExceptionFailsOnlyItsOwnRequest)
{
    ActorFixture f;
    int calls = 0;
    f.codec->onRead = [&](const CancelToken&) {
        ++calls;
        if (calls == 1)
            throw std::runtime_error("a bug in a reader");
        if (calls == 2)
            throw 42; // not even an exception class
    };
    const QString path = f.write(QStringLiteral("a.pptx"), pictureDeck());
    auto broken = f.actor->open(path);
    auto odd = f.actor->open(path);
    auto fine = f.actor->open(path);

    ASSERT_TRUE(isReady(fine.result, 10s)) << "a failing request left later ones waiting";
    const ActorFailure first = failureOf(broken.result);
    EXPECT_EQ(first.code(), ActorErrorCode::internal);
    EXPECT_EQ(first.detail(), QStringLiteral("a bug in a reader"));
    EXPECT_EQ(failureOf(odd.result).code(), ActorErrorCode::internal);
    EXPECT_NO_THROW(fine.result.get());
    EXPECT_EQ(f.actor->readEntry(QStringLiteral("ppt/presentation.xml")).result.get(),
              QByteArray("<p:presentation xmlns:p=\"urn:p\"/>"));
}

TEST(DocumentActor, AHandlerThatCannotStartFailsEveryRequestInsteadOfHanging)
{
    auto actor = DocumentActor::spawn({}, []() -> std::unique_ptr<DocumentHandler> {
        throw std::runtime_error("no codecs today");
    });
    auto call = actor->open(QStringLiteral("/nowhere.pptx"));
    ASSERT_TRUE(isReady(call.result, 10s));
    EXPECT_EQ(failureOf(call.result).code(), ActorErrorCode::internal);
    actor->close();
}

TEST(DocumentActor, FailuresAreMappedToTheirCodes)
{
    ActorFixture f;
    auto noPackage = f.actor->readEntry(QStringLiteral("x")).result;
    EXPECT_EQ(failureOf(noPackage).code(), ActorErrorCode::notOpen);
    auto noSave = f.actor->save(CodecSaveRequest{}).result;
    EXPECT_EQ(failureOf(noSave).code(), ActorErrorCode::notOpen);

    auto missing = f.actor->open(f.dir.filePath(QStringLiteral("missing.pptx"))).result;
    EXPECT_EQ(failureOf(missing).code(), ActorErrorCode::fileUnavailable);

    auto notZip = f.actor->open(f.write(QStringLiteral("n.pptx"), {})).result;
    EXPECT_EQ(failureOf(notZip).code(), ActorErrorCode::rejected);

    auto odp = f.actor->open(f.write(QStringLiteral("a.odp"), odpDeck())).result;
    EXPECT_EQ(failureOf(odp), ActorFailure(ActorErrorCode::unsupported)); // no codec accepts it

    f.actor->open(f.write(QStringLiteral("a.pptx"), pictureDeck())).result.get();
    auto absent = f.actor->readEntry(QStringLiteral("ppt/none.xml")).result;
    const ActorFailure failure = failureOf(absent);
    EXPECT_EQ(failure.code(), ActorErrorCode::rejected);
    EXPECT_EQ(failure.problem(), PackageProblem::corrupted);
    EXPECT_EQ(failure.detail(), QStringLiteral("ppt/none.xml"));
    EXPECT_EQ(failure.toString(), QStringLiteral("ActorFailure(rejected, corrupted)"));
}

TEST(DocumentActor, CancelledRequestsFailWithCancelled)
{
    ActorFixture f;
    Gate gate;
    std::atomic<int> seen{0};
    f.codec->onRead = [&](const CancelToken& token) {
        if (++seen == 1) {
            gate.pass();
            // A running read sees the mark at its next test.
            EXPECT_TRUE(token.isCancelled());
        }
    };
    const QString path = f.write(QStringLiteral("a.pptx"), pictureDeck());
    auto running = f.actor->open(path);
    gate.waitForVisitor();
    auto queued = f.actor->open(path);
    auto untouched = f.actor->open(path);
    f.actor->cancel(running.id);
    f.actor->cancel(queued.id);
    f.actor->cancel(12345); // unknown: ignored
    gate.release();

    EXPECT_EQ(failureOf(running.result).code(), ActorErrorCode::cancelled);
    EXPECT_EQ(failureOf(queued.result).code(), ActorErrorCode::cancelled);
    EXPECT_NO_THROW(untouched.result.get());
    EXPECT_EQ(f.codec->reads, 2); // the queued one never reached the codec
}

TEST(DocumentActor, SavesInPlaceAndKeepsTheWrittenFileOpen)
{
    ActorFixture f;
    const QString path = f.write(QStringLiteral("a.pptx"), pictureDeck());
    f.actor->open(path).result.get();
    f.codec->patchShapes = QByteArray("1");
    const SaveResult saved = f.actor->save(CodecSaveRequest{}).result.get();
    EXPECT_EQ(QFileInfo(saved.path).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
    EXPECT_FALSE(saved.losses.has_value());
    EXPECT_EQ(saved.summary.size, QFileInfo(path).size());
    EXPECT_EQ(f.actor->readEntry(QStringLiteral("shapes.txt")).result.get(), QByteArray("1"));
    EXPECT_EQ(f.codec->saves, 1);
}

// The check of a save trusts as read before only the entries the save copied
// unchanged: never one it wrote anew, whether added or replaced.
TEST(DocumentActor, TheSaveCheckTrustsOnlyTheEntriesCopiedUnchanged)
{
    ActorFixture f;
    const QString path = f.write(QStringLiteral("a.pptx"), pictureDeck());
    f.actor->open(path).result.get();
    QSet<QString> untouched;
    for (const auto& file : pictureDeck())
        untouched.insert(file.name);
    for (const QByteArray& shapes : {QByteArray("1"), QByteArray("1")}) { // added, then replaced
        f.codec->patchShapes = shapes;
        f.codec->copiedAtCheck.reset();
        (void)f.actor->save(CodecSaveRequest{}).result.get();
        ASSERT_TRUE(f.codec->copiedAtCheck.has_value()) << "the save was checked";
        EXPECT_EQ(*f.codec->copiedAtCheck, untouched) << shapes.constData();
        EXPECT_FALSE(f.codec->copiedAtCheck->contains(QStringLiteral("shapes.txt")));
    }
}

// A save of the very changes just staged (the recovery copy's package) writes
// the edit staged rather than patching again; other changes, other media or a
// save in between patch anew.
TEST(DocumentActor, ASaveOfTheChangesJustStagedTakesTheirEdit)
{
    ActorFixture f;
    const QString path = f.write(QStringLiteral("a.pptx"), pictureDeck());
    f.actor->open(path).result.get();
    f.codec->patchShapes = QByteArray("1");
    (void)f.actor->stage(CodecSaveRequest{}).result.get();
    EXPECT_EQ(f.codec->patches, 1);
    (void)f.actor->save(CodecSaveRequest{}).result.get();
    EXPECT_EQ(f.codec->patches, 1) << "the staged edit was saved";
    EXPECT_EQ(f.actor->readEntry(QStringLiteral("shapes.txt")).result.get(), QByteArray("1"));

    // After a save the document is another: the same request patches again.
    (void)f.actor->stage(CodecSaveRequest{}).result.get();
    EXPECT_EQ(f.codec->patches, 2);
    const CodecSaveRequest withMedia{{}, MediaMap{{QStringLiteral("m1"), QByteArray("bytes")}}, std::nullopt, std::nullopt};
    (void)f.actor->save(withMedia).result.get();
    EXPECT_EQ(f.codec->patches, 3) << "other media, another edit";
    (void)f.actor->save(withMedia).result.get();
    EXPECT_EQ(f.codec->patches, 4) << "a save in between: patched anew";
}

// Descriptors of this process still open on replaced (deleted) files in `folder`.
int openReplacedFilesIn(const QString& folder)
{
    int count = 0;
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files)) {
        const QString target = fd.symLinkTarget();
        if (target.startsWith(folder) && target.endsWith(QStringLiteral(" (deleted)")))
            ++count;
    }
    return count;
}

TEST(DocumentActor, TheFilesThatSavesInPlaceReplacedAreClosedOneAtATimeAndAllByTheEnd)
{
    ActorFixture f;
    const QString path = f.write(QStringLiteral("a.pptx"), pictureDeck());
    const QString folder = QFileInfo(path).canonicalPath();
    f.actor->open(path).result.get();
    f.codec->patchShapes = QByteArray("1");
    for (int i = 1; i <= 3; ++i) {
        f.actor->save(CodecSaveRequest{}).result.get();
        EXPECT_LE(openReplacedFilesIn(folder), 1) << "after save " << i;
    }
    EXPECT_EQ(f.codec->saves, 3);
    f.actor.reset();
    EXPECT_EQ(openReplacedFilesIn(folder), 0);
}

// Another program writing over the saved file in place, once the save has
// answered and the worker has taken another request, changes nothing the
// document reads of it: the package the save went on with holds its entries
// before any next request.
TEST(DocumentActor, AFileWrittenOverInPlaceAfterASaveIsReadAsItWasSaved)
{
    ActorFixture f;
    const QString path = f.write(QStringLiteral("a.pptx"), pictureDeck());
    f.actor->open(path).result.get();
    f.codec->patchShapes = QByteArray("1");
    (void)f.actor->save(CodecSaveRequest{}).result.get();
    EXPECT_EQ(f.actor->readEntry(QStringLiteral("shapes.txt")).result.get(), QByteArray("1"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QByteArray theirs(qsizetype(file.size()), 'x');
        ASSERT_EQ(file.write(theirs), theirs.size());
    }
    for (const auto& [name, bytes] : {std::pair{QStringLiteral("shapes.txt"), QByteArray("1")},
                                      std::pair{QStringLiteral("ppt/media/image1.png"),
                                                QByteArray("\x89PNG\r\n\x1a\n fake picture", 21)}}) {
        auto read = f.actor->readEntry(name).result;
        QByteArray got;
        ASSERT_NO_THROW(got = read.get()) << qPrintable(name) << " was read from the file written over";
        EXPECT_EQ(got, bytes) << qPrintable(name);
    }
}

// What a save's document replaced (the anchors only it held) is freed once the
// save has answered, before the next request, not kept until the next save.
TEST(DocumentActor, TheDocumentASaveReplacedIsFreedBeforeTheNextRequest)
{
    ActorFixture f;
    const QString path = f.write(QStringLiteral("a.pptx"), pictureDeck());
    auto anchors = std::make_shared<CodecAnchors>();
    const std::weak_ptr<CodecAnchors> read = anchors;
    f.codec->readAnchors = std::move(anchors);
    f.actor->open(path).result.get();
    ASSERT_FALSE(read.expired()) << "the document read holds its anchors";
    f.codec->patchShapes = QByteArray("1");
    f.codec->newAnchorsOnPatch = true;
    (void)f.actor->save(CodecSaveRequest{}).result.get();
    EXPECT_EQ(f.actor->readEntry(QStringLiteral("shapes.txt")).result.get(), QByteArray("1"));
    EXPECT_TRUE(read.expired()) << "the document the save replaced is still held";
}

TEST(DocumentActor, SavingInPlaceRefusesAFileChangedByOthers)
{
    ActorFixture f;
    const QString path = f.write(QStringLiteral("a.pptx"), pictureDeck());
    f.actor->open(path).result.get();
    FileSpecs other = pictureDeck();
    other.push_back({QStringLiteral("someone-else.txt"), "x"});
    f.write(QStringLiteral("a.pptx"), other);
    const QByteArray theirs = fileBytes(path);

    f.codec->patchShapes = QByteArray("1");
    auto save = f.actor->save(CodecSaveRequest{}).result;
    const ActorFailure failure = failureOf(save);
    EXPECT_EQ(failure.code(), ActorErrorCode::saveFailed);
    EXPECT_EQ(failure.reason(), SaveFailureReason::changedOnDisk);
    EXPECT_EQ(fileBytes(path), theirs);
    EXPECT_EQ(f.codec->saves, 0);
}

TEST(DocumentActor, MacroPackageSavedAsPptxLosesItsProjectAndReportsMacro)
{
    ActorFixture f;
    FileSpecs files = pictureDeck(kMacroMain);
    files[0].bytes = contentTypes(
        kMacroMain, "<Override PartName=\"/ppt/vbaProject.bin\" ContentType=\"application/vnd.ms-office.vbaProject\"/>");
    files[3].bytes = rels(rel("rId2", kSlideRel, "slides/slide1.xml") + rel("rId9", kVbaRel, "vbaProject.bin"));
    files.push_back({QStringLiteral("ppt/vbaProject.bin"), "VBA"});
    const QString source = f.write(QStringLiteral("a.pptm"), files);
    f.actor->open(source).result.get();

    const QString target = f.dir.filePath(QStringLiteral("b.pptx"));
    const SaveResult saved = f.actor->save(CodecSaveRequest{}, target).result.get();
    ASSERT_TRUE(saved.losses.has_value());
    EXPECT_EQ(*saved.losses, (std::vector<CodecLoss>{CodecLoss{QStringLiteral("macro"), std::nullopt, std::nullopt}}));

    Package written = openPackageFile(target);
    EXPECT_FALSE(written.contains(u"ppt/vbaProject.bin"));
    const QString types = QString::fromUtf8(written.readBytes(u"[Content_Types].xml"));
    EXPECT_FALSE(types.contains(QStringLiteral("vbaProject")));
    EXPECT_FALSE(types.contains(QStringLiteral("macroEnabled")));
    EXPECT_FALSE(QString::fromUtf8(written.readBytes(u"ppt/_rels/presentation.xml.rels")).contains(QStringLiteral("rId9")));
    written.close();
    // The worker moved on to the written file.
    auto project = f.actor->readEntry(QStringLiteral("ppt/vbaProject.bin")).result;
    EXPECT_EQ(failureOf(project).code(), ActorErrorCode::rejected);
    // The source file is untouched.
    EXPECT_TRUE(openPackageFile(source).contains(u"ppt/vbaProject.bin"));
}

TEST(DocumentActor, AFileThatDoesNotReadBackAsTheDocumentIsNotSaved)
{
    ActorFixture f;
    const QString path = f.write(QStringLiteral("a.pptx"), pictureDeck());
    f.actor->open(path).result.get();
    const QByteArray before = fileBytes(path);

    f.codec->patchShapes = QByteArray("3"); // reads back as three shapes; the document has one
    auto save = f.actor->save(CodecSaveRequest{}).result;
    const ActorFailure failure = failureOf(save);
    EXPECT_EQ(failure.code(), ActorErrorCode::saveFailed);
    EXPECT_EQ(failure.step(), SaveStep::verifyTemporary);
    EXPECT_EQ(fileBytes(path), before);
    // The worker still serves its document.
    EXPECT_EQ(f.actor->readEntry(QStringLiteral("ppt/presentation.xml")).result.get(),
              QByteArray("<p:presentation xmlns:p=\"urn:p\"/>"));
    EXPECT_EQ(f.codec->saves, 0);
}

TEST(DocumentActor, TheProofMarkerSkipsTheSaveCheckOnlyInProofRuns)
{
    for (bool proof : {false, true}) {
        SaveCheck::setHonoursProofMarker(proof);
        ActorFixture f;
        FileSpecs files = pictureDeck();
        files.push_back({QStringLiteral("pellavo-prova.json"), "{}"});
        const QString path = f.write(QStringLiteral("a.pptx"), files);
        f.actor->open(path).result.get();
        f.codec->patchShapes = QByteArray("3");
        auto save = f.actor->save(CodecSaveRequest{}).result;
        if (proof) {
            EXPECT_NO_THROW(save.get());
        } else {
            EXPECT_EQ(failureOf(save).code(), ActorErrorCode::saveFailed);
        }
    }
    SaveCheck::setHonoursProofMarker(false);
}

TEST(DocumentActor, ConvertLeavesTheDocumentBoundToItsFile)
{
    ActorFixture f;
    f.codec->generatedLosses = {CodecLoss{QStringLiteral("effect"), QStringLiteral("s1"), QStringLiteral("x")}};
    const QString path = f.write(QStringLiteral("a.pptx"), pictureDeck());
    f.actor->open(path).result.get();
    const QString copy = f.dir.filePath(QStringLiteral("copy.pptx"));
    const SaveResult converted =
        f.actor->convert(copy, CodecConvertRequest{QStringLiteral("pptx"), {}, {}, std::nullopt}).result.get();
    EXPECT_EQ(converted.losses, f.codec->generatedLosses);
    EXPECT_TRUE(QFileInfo::exists(copy));

    f.codec->patchShapes = QByteArray("1");
    const SaveResult saved = f.actor->save(CodecSaveRequest{}).result.get();
    EXPECT_EQ(QFileInfo(saved.path).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
    EXPECT_TRUE(openPackageFile(path).contains(u"shapes.txt"));
    EXPECT_FALSE(openPackageFile(copy).contains(u"shapes.txt"));
}

// Whether the worker's package holds an entry: a name it lacks is refused.
bool holdsEntry(DocumentActor& actor, const QString& name)
{
    try {
        (void)actor.readEntry(name).result.get();
        return true;
    } catch (const ActorFailure& failure) {
        EXPECT_EQ(failure.code(), ActorErrorCode::rejected);
        return false;
    }
}

// A change the patch cannot make in place is saved as a whole package: what
// it would leave out is told first and written only when accepted, and the
// worker goes on with the file it wrote.
TEST(DocumentActor, ARewriteSavesTheWholePackageOnlyWhenWhatItLosesIsAccepted)
{
    ActorFixture f;
    FileSpecs files = pictureDeck();
    files.push_back({QStringLiteral("shapes.txt"), "1"});
    const QString path = f.write(QStringLiteral("a.pptx"), files);
    f.actor->open(path).result.get();
    const QByteArray before = fileBytes(path);
    const CodecConvertRequest whole{QStringLiteral("pptx"), {}, {}, std::nullopt};

    f.codec->generatedLosses = {CodecLoss{QStringLiteral("effect"), QStringLiteral("s1"), QStringLiteral("x")}};
    const RewriteResult refused = f.actor->rewrite(whole, false).result.get();
    EXPECT_EQ(refused.report.losses(), f.codec->generatedLosses) << "the losses were not told";
    EXPECT_FALSE(refused.opened.has_value()) << "a rewrite with losses not accepted was written";
    EXPECT_EQ(fileBytes(path), before) << "the file changed though its losses were not accepted";
    EXPECT_EQ(f.actor->readEntry(QStringLiteral("shapes.txt")).result.get(), QByteArray("1"));

    const RewriteResult accepted = f.actor->rewrite(whole, true).result.get();
    ASSERT_TRUE(accepted.opened.has_value()) << "an accepted rewrite was not written";
    EXPECT_EQ(accepted.opened->losses, f.codec->generatedLosses);
    EXPECT_EQ(QFileInfo(accepted.opened->summary.path).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
    EXPECT_EQ(accepted.opened->summary.size, QFileInfo(path).size());
    EXPECT_EQ(accepted.opened->presentation, shapeDeck(1));
    // The written package, not the old one, is the worker's now.
    EXPECT_FALSE(openPackageFile(path).contains(u"shapes.txt")) << "the whole package was not written in place";
    EXPECT_FALSE(holdsEntry(*f.actor, QStringLiteral("shapes.txt"))) << "the worker kept the old package";

    // Nothing to lose: written without being asked; to another file, leaving this one.
    f.codec->generatedLosses.clear();
    const QString copy = f.dir.filePath(QStringLiteral("b.pptx"));
    const RewriteResult elsewhere = f.actor->rewrite(whole, false, copy).result.get();
    ASSERT_TRUE(elsewhere.opened.has_value()) << "a rewrite that loses nothing was not written";
    EXPECT_TRUE(elsewhere.report.losses().empty());
    EXPECT_EQ(QFileInfo(elsewhere.opened->summary.path).canonicalFilePath(), QFileInfo(copy).canonicalFilePath());
    EXPECT_TRUE(QFileInfo::exists(copy));
}

TEST(DocumentActor, ARewriteInPlaceIsGuardedAsASaveAndGoesOnWithTheFileOnceItStandsThere)
{
    const CodecConvertRequest whole{QStringLiteral("pptx"), {}, {}, std::nullopt};
    FileSpecs files = pictureDeck();
    files.push_back({QStringLiteral("shapes.txt"), "1"});
    {
        ActorFixture f;
        const QString path = f.write(QStringLiteral("a.pptx"), files);
        f.actor->open(path).result.get();
        FileSpecs other = files;
        other.push_back({QStringLiteral("someone-else.txt"), "x"});
        f.write(QStringLiteral("a.pptx"), other);
        auto changed = f.actor->rewrite(whole, true).result;
        EXPECT_EQ(failureOf(changed).reason(), SaveFailureReason::changedOnDisk)
            << "a rewrite wrote over someone else's change";
        EXPECT_EQ(f.codec->generates, 0) << "a whole package was made for a file others changed";
        EXPECT_TRUE(openPackageFile(path).contains(u"someone-else.txt"));
    }
    {
        ActorFixture f;
        const QString path = f.write(QStringLiteral("a.pptx"), files);
        f.actor->open(path).result.get();
        auto early = f.actor->rewrite(whole, true, std::nullopt, std::nullopt,
                                      SaveFault{SavePoint{SaveStep::flush, false}, SaveFaultKind::throwError})
                         .result;
        EXPECT_EQ(failureOf(early).step(), SaveStep::flush);
        EXPECT_EQ(f.actor->readEntry(QStringLiteral("shapes.txt")).result.get(), QByteArray("1"))
            << "a rewrite that failed before the swap left the old package";

        auto late = f.actor->rewrite(whole, true, std::nullopt, std::nullopt,
                                     SaveFault{SavePoint{SaveStep::finish, false}, SaveFaultKind::throwError})
                        .result;
        const ActorFailure failure = failureOf(late);
        EXPECT_EQ(failure.step(), SaveStep::finish);
        EXPECT_EQ(failure.reason(), SaveFailureReason::injected);
        EXPECT_FALSE(holdsEntry(*f.actor, QStringLiteral("shapes.txt")))
            << "a rewrite that failed after the swap did not go on with the file it wrote";
    }
}

TEST(DocumentActor, CreateWritesANewPackageAndOpensIt)
{
    ActorFixture f;
    f.codec->generatedLosses = {CodecLoss{QStringLiteral("strokeAlign"), QStringLiteral("s1"), QStringLiteral("o")}};
    const QString path = f.dir.filePath(QStringLiteral("new.pptx"));
    const OpenResult created =
        f.actor->create(path, CodecCreateRequest{QStringLiteral("pptx"), shapeDeck(1), {}, std::nullopt}).result.get();
    EXPECT_EQ(created.losses, f.codec->generatedLosses);
    EXPECT_EQ(QFileInfo(created.summary.path).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
    EXPECT_EQ(f.actor->readEntry(QStringLiteral("ppt/media/image1.png")).result.get().left(4), QByteArray("\x89PNG"));

    auto odd = f.actor->create(path, CodecCreateRequest{QStringLiteral("doc"), shapeDeck(1), {}, std::nullopt}).result;
    EXPECT_EQ(failureOf(odd).code(), ActorErrorCode::unsupported);
}

TEST(DocumentActor, StagePatchesTheOpenPackageOrCreatesWithoutOne)
{
    ActorFixture f;
    const CodecCreateRequest create{QStringLiteral("pptx"), shapeDeck(1), {}, std::nullopt};
    const StagedPackage fresh = f.actor->stage(std::nullopt, create).result.get();
    EXPECT_FALSE(fresh.sourcePath.has_value());
    ASSERT_EQ(fresh.entries.size(), pictureDeck().size());
    EXPECT_TRUE(fresh.entries[0].bytes.has_value());

    const QString path = f.write(QStringLiteral("a.pptx"), pictureDeck());
    f.actor->open(path).result.get();
    f.codec->patchShapes = QByteArray("1");
    const StagedPackage patched = f.actor->stage(CodecSaveRequest{}).result.get();
    EXPECT_EQ(patched.sourcePath, path);
    ASSERT_EQ(patched.entries.size(), pictureDeck().size() + 1);
    // Untouched entries are to be copied from the source; the picture was stored.
    EXPECT_FALSE(patched.entries[0].bytes.has_value());
    EXPECT_TRUE(patched.entries[0].crc.has_value());
    const StagedEntry& picture = patched.entries[6];
    EXPECT_EQ(picture.name, QStringLiteral("ppt/media/image1.png"));
    EXPECT_TRUE(picture.stored);
    EXPECT_EQ(picture.size, 21);
    EXPECT_EQ(patched.entries.back().bytes, QByteArray("1"));

    EXPECT_TRUE(patched.losses.empty());

    // With a convert request the open package is converted instead, and what
    // the generation leaves out comes with it.
    f.codec->generatedLosses = {CodecLoss{QStringLiteral("chart"), QStringLiteral("s1"), QStringLiteral("c1")}};
    const StagedPackage converted =
        f.actor->stage(CodecSaveRequest{}, create, CodecConvertRequest{QStringLiteral("pptx"), {}, {}, std::nullopt})
            .result.get();
    EXPECT_FALSE(converted.sourcePath.has_value());
    EXPECT_EQ(converted.losses, f.codec->generatedLosses);
    EXPECT_EQ(f.codec->generates, 2);
    // Staging wrote nothing.
    EXPECT_FALSE(openPackageFile(path).contains(u"shapes.txt"));
}

TEST(ActorFailure, TextFormsNameCodeProblemAndReason)
{
    EXPECT_EQ(ActorFailure(ActorErrorCode::notOpen).toString(), QStringLiteral("ActorFailure(notOpen)"));
    EXPECT_EQ(ActorFailure(ActorErrorCode::saveFailed, std::nullopt, SaveStep::flush, SaveFailureReason::injected)
                  .toString(),
              QStringLiteral("ActorFailure(saveFailed, injected)"));
    EXPECT_EQ(enumText(ActorErrorCode::fileUnavailable), QStringLiteral("ActorErrorCode.fileUnavailable"));
    const ActorFailure save = ActorFailure::from(
        std::make_exception_ptr(SaveFailure(SaveStep::swap, SaveFailureReason::swapFailed)));
    EXPECT_EQ(save.step(), SaveStep::swap);
    EXPECT_EQ(save.reason(), SaveFailureReason::swapFailed);
}

TEST(DocumentActor, AnInPlaceSaveThatFailsAfterTheSwapMovesOnToTheWrittenFile)
{
    ActorFixture f;
    const QString path = f.write(QStringLiteral("a.pptx"), pictureDeck());
    f.actor->open(path).result.get();
    f.codec->patchShapes = QByteArray("1");
    auto save = f.actor->save(CodecSaveRequest{}, std::nullopt, std::nullopt,
                              SaveFault{SavePoint{SaveStep::finish, false}, SaveFaultKind::throwError})
                    .result;
    const ActorFailure failure = failureOf(save);
    EXPECT_EQ(failure.code(), ActorErrorCode::saveFailed);
    EXPECT_EQ(failure.step(), SaveStep::finish);
    EXPECT_EQ(failure.reason(), SaveFailureReason::injected);
    // The new file is in place: the worker reads it and the handler knows it was saved.
    EXPECT_EQ(f.actor->readEntry(QStringLiteral("shapes.txt")).result.get(), QByteArray("1"));
    EXPECT_EQ(f.codec->saves, 1);

    // A failure before the swap leaves the old file and the old package.
    f.codec->patchShapes = QByteArray("2");
    auto early = f.actor->save(CodecSaveRequest{}, std::nullopt, std::nullopt,
                               SaveFault{SavePoint{SaveStep::flush, false}, SaveFaultKind::throwError})
                     .result;
    EXPECT_EQ(failureOf(early).step(), SaveStep::flush);
    EXPECT_EQ(f.actor->readEntry(QStringLiteral("shapes.txt")).result.get(), QByteArray("1"));
    EXPECT_EQ(f.codec->saves, 1);
}

TEST(DocumentActor, ANamedDestinationIsNotCheckedAgainstTheOpenFilesIdentity)
{
    ActorFixture f;
    const QString path = f.write(QStringLiteral("a.pptx"), pictureDeck());
    f.actor->open(path).result.get();
    FileSpecs other = pictureDeck();
    other.push_back({QStringLiteral("someone-else.txt"), "x"});
    f.write(QStringLiteral("a.pptx"), other);

    // Naming the file means overwriting it; only an identity the caller gives guards it.
    const FileIdentity asOpened = openPackageFile(f.write(QStringLiteral("b.pptx"), pictureDeck())).identity();
    auto guarded = f.actor->save(CodecSaveRequest{}, path, asOpened).result;
    EXPECT_EQ(failureOf(guarded).reason(), SaveFailureReason::changedOnDisk);
    EXPECT_NO_THROW(f.actor->save(CodecSaveRequest{}, path).result.get());
}

} // namespace document_actor_test
