/*
 * Exercises the writing of exported files and the reading and decoding of the pictures that slides
 * draw, with real temporary folders and real threads. A file is first written as a part beside its
 * destination, then committed onto its name or discarded; substitute platforms and fault hooks
 * record those steps or make one fail. Pictures go from an id to bytes, through a future or a
 * blocking reader, and from the bytes to an image at the size asked for. Counters and deliberately
 * held reads show when bytes are fetched, who waits for them and what is kept in memory.
 */
#include "core/tests/session_support.h"

#include "core/export/decoded_pictures.h"
#include "core/export/export_files.h"
#include "formats/codec/document_codec.h"
#include "formats/package/durable_io.h"
#include "model/media/media_item.h"
#include "render/drawlist/draw_fill.h"
#include "render/drawlist/draw_image.h"
#include "render/drawlist/draw_path.h"
#include "render/drawlist/draw_list.h"
#include "model/base/worker_pool.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <mutex>
#include <set>
#include <thread>

namespace export_files_test {

using namespace pellavo;
using namespace pellavo::core;
using namespace pellavo::core::testing;

// The POSIX platform, recording the threads it is called on and refusing to
// replace the destinations it is told to.
class WatchedPlatform final : public formats::SafeWritePlatform {
public:
    // Asking for the part's name is noted too, so a name worked out on the caller's thread would
    // show up in threads().
    QString partPathFor(const QString& destination) const override
    {
        note();
        return formats::PosixSafeWritePlatform::instance.partPathFor(destination);
    }
    void flush(const QString& path) const override
    {
        note();
        formats::PosixSafeWritePlatform::instance.flush(path);
    }
    void copyMetadata(const QString& from, const QString& to) const override
    {
        note();
        formats::PosixSafeWritePlatform::instance.copyMetadata(from, to);
    }
    void replace(const QString& temporary, const QString& destination) const override
    {
        note();
        // The call is noted before the refusal, and the throw comes before the real replace, so a
        // refused destination keeps its old content and the part stays where it was.
        if (refused.count(destination))
            throw formats::FileSystemError(QStringLiteral("não foi renomeado"), destination, EIO);
        formats::PosixSafeWritePlatform::instance.replace(temporary, destination);
    }
    bool replaceKeepsFile() const override { return true; }

    // Returns a copy made under the lock, so the caller can compare it while workers may still be
    // adding names.
    std::set<QString> threads() const
    {
        const std::lock_guard lock(m_mutex);
        return m_threads;
    }

    // replace() reads this set without taking the mutex, so it has to be filled while no commit is
    // running.
    std::set<QString> refused;

private:
    // Stores the thread's Qt object name, not its identity: many calls, or several threads that
    // share a name, leave one entry. The members are mutable because the overridden methods that
    // call this are const.
    void note() const
    {
        const std::lock_guard lock(m_mutex);
        m_threads.insert(QThread::currentThread()->objectName());
    }
    mutable std::mutex m_mutex;
    mutable std::set<QString> m_threads;
};

// Hidden files are listed so that a part whose name starts with a dot cannot go unnoticed.
// Subfolders are left out, and the names come sorted, which lets the tests compare the result with
// a literal list.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Turns an expected failure into a value that can be compared. Another type of exception passes on
// to the caller. If nothing is thrown, the test is marked failed and `internal` is returned, a
// problem that none of the callers here expects.
ExportProblem problemOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const ExportException& e) {
        return e.problem();
    }
    ADD_FAILURE() << "no ExportException";
    return ExportProblem::internal;
}

TEST(ExportFiles, GoesOnlyOnceItsWritersEndedEvenWithNoEventLoopTurning)
{
    ensureApp();
    QTemporaryDir dir;
    const formats::CancelToken cancel;
    const QString target = dir.filePath(QStringLiteral("slow.pdf"));
    const QByteArray bytes(2 * 1048576, 'p');
    {
        // Each chunk takes a while: the writer is still busy when its owner goes.
        ExportFiles files(nullptr, [](const formats::SavePoint&) { QThread::msleep(60); });
        (void)files.writeNow(target, bytes, cancel);
    }
    EXPECT_EQ(fileBytes(target), bytes) << "the file was whole once the owner had gone";
    EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("slow.pdf")}) << "and no part was left";
}

TEST(ExportFiles, StagesOffTheInterfaceThreadAndCommitsInPlaceKeepingPermissions)
{
    ensureApp();
    QTemporaryDir dir;
    WatchedPlatform platform;
    ExportFiles files(&platform);
    const formats::CancelToken cancel;
    const QString existing = dir.filePath(QStringLiteral("deck.pdf"));
    writeFile(existing, "old");
    // Under the common umask of 022 a new file would get 0644, so finding 0640 after the commit
    // shows that the mode was carried over from the old file.
    ASSERT_EQ(::chmod(QFile::encodeName(existing).constData(), 0640), 0);

    // Three chunks and a bit, an empty file, and a file over an existing one.
    const QByteArray large(3 * 1048576 + 17, 'x');
    ExportStagedList staged;
    staged.push_back(await(files.stage(dir.filePath(QStringLiteral("big.png")), large, cancel)));
    staged.push_back(await(files.stage(dir.filePath(QStringLiteral("empty.png")), QByteArray(), cancel)));
    staged.push_back(await(files.stage(existing, "new", cancel)));
    for (const auto& entry : staged) {
        EXPECT_FALSE(entry->done);
        EXPECT_TRUE(QFileInfo(entry->part).isFile()) << entry->part.toStdString();
        // The part has to share the destination's folder: a rename works only within one file
        // system, and a part kept elsewhere might be on another.
        EXPECT_EQ(QFileInfo(entry->part).absolutePath(), QFileInfo(entry->destination).absolutePath());
    }
    EXPECT_EQ(fileBytes(existing), "old"); // nothing reaches a destination before the commit

    await(files.commit(staged));
    for (const auto& entry : staged) {
        EXPECT_TRUE(entry->done);
        EXPECT_FALSE(QFileInfo::exists(entry->part));
    }
    EXPECT_EQ(fileBytes(dir.filePath(QStringLiteral("big.png"))), large);
    EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("empty.png"))).size(), 0);
    EXPECT_EQ(fileBytes(existing), "new");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(existing).constData(), &st), 0);
    // st_mode also holds the file type; the mask 07777 leaves the permission bits together with
    // the set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entriesOf(dir.path()), (QStringList{"big.png", "deck.pdf", "empty.png"}));
    // A single name in the set means that naming the parts, flushing and replacing all ran on
    // threads called "pellavo.export", and none of it on the thread of the test.
    EXPECT_EQ(platform.threads(), std::set<QString>{QStringLiteral("pellavo.export")});

    // writeNow does all three steps and leaves no part.
    await(files.writeNow(existing, "newer", cancel));
    EXPECT_EQ(fileBytes(existing), "newer");
    ASSERT_EQ(::stat(QFile::encodeName(existing).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entriesOf(dir.path()).size(), 3);
}

TEST(ExportFiles, FailuresLeaveNoPartAndNameTheirProblem)
{
    ensureApp();
    QTemporaryDir dir;
    // One token serves the whole test, so the cancelled case has to come last: after cancel() the
    // calls given this token are refused, which would hide the other problems.
    formats::CancelToken cancel;

    // A missing folder: nothing is created, neither there nor beside it.
    ExportFiles files;
    const QString missing = dir.filePath(QStringLiteral("gone/deck.pdf"));
    // The await stands inside problemOf() because a failed stage may report through its future
    // instead of throwing from the call.
    EXPECT_EQ(problemOf([&] { (void)await(files.stage(missing, "x", cancel)); }), ExportProblem::notWritable);
    EXPECT_EQ(problemOf([&] { await(files.writeNow(missing, "x", cancel)); }), ExportProblem::notWritable);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("gone"))));

    // No space left midway: the part is deleted.
    ExportFiles full(nullptr, formats::saveFaultHook({{formats::SaveStep::writeTemporary, true},
                                                      formats::SaveFaultKind::diskFull}));
    EXPECT_EQ(problemOf([&] { (void)await(full.stage(dir.filePath(QStringLiteral("a.pdf")), "x", cancel)); }),
              ExportProblem::diskFull);
    EXPECT_EQ(problemOf([&] { await(full.writeNow(dir.filePath(QStringLiteral("a.pdf")), "x", cancel)); }),
              ExportProblem::diskFull);
    EXPECT_TRUE(entriesOf(dir.path()).isEmpty());

    // A folder that may not be written (root writes anywhere: skip that half).
    const QString locked = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    // Mode 0500 lets the owner list and enter the folder but not create a file in it, which is
    // what staging a part would need.
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0500), 0);
    if (::geteuid() != 0) {
        EXPECT_EQ(problemOf([&] { (void)await(files.stage(locked + QStringLiteral("/a.pdf"), "x", cancel)); }),
                  ExportProblem::notWritable);
    }
    (void)::chmod(QFile::encodeName(locked).constData(), 0700);
    EXPECT_TRUE(entriesOf(locked).isEmpty());

    // A cancelled export fails before any file work.
    cancel.cancel();
    // isDone() is checked with no wait in between, so the refusal is expected to be settled by the
    // time stage() returns. The same future is then awaited to see which problem it carries.
    const auto refused = files.stage(dir.filePath(QStringLiteral("b.pdf")), "x", cancel);
    EXPECT_TRUE(refused.isDone());
    EXPECT_EQ(problemOf([&] { (void)await(refused); }), ExportProblem::cancelled);
    EXPECT_EQ(problemOf([&] { await(files.writeNow(dir.filePath(QStringLiteral("b.pdf")), "x", cancel)); }),
              ExportProblem::cancelled);
    EXPECT_TRUE(entriesOf(dir.path()).isEmpty());
}

// The POSIX platform but for the parts, which it names in a folder that is not there.
class NowherePartsPlatform final : public formats::SafeWritePlatform {
public:
    // For "/t/c.png" this answers "/t/nowhere/c.png". The destination's own folder exists, so a
    // check of that folder would pass and the failure comes only when the part itself is created.
    QString partPathFor(const QString& destination) const override
    {
        return QFileInfo(destination).absolutePath() + QStringLiteral("/nowhere/") + QFileInfo(destination).fileName();
    }
    void flush(const QString& path) const override { formats::PosixSafeWritePlatform::instance.flush(path); }
    void copyMetadata(const QString& from, const QString& to) const override
    {
        formats::PosixSafeWritePlatform::instance.copyMetadata(from, to);
    }
    void replace(const QString& temporary, const QString& destination) const override
    {
        formats::PosixSafeWritePlatform::instance.replace(temporary, destination);
    }
};

TEST(ExportFiles, APartOpenedAheadIsCreatedBeforeItsBytesAndIsStagedOrDiscardedAsAnyOther)
{
    ensureApp();
    QTemporaryDir dir;
    ExportFiles files;
    const formats::CancelToken cancel;
    // Goes by the suffix, so that files already in place, such as slide.png, are not taken for
    // parts.
    const auto partsIn = [&] {
        QStringList parts = entriesOf(dir.path());
        parts.removeIf([](const QString& name) { return !name.endsWith(QStringLiteral(".pellavo-part")); });
        return parts;
    };
    // openAhead() may return before its file exists, so the folder is polled each millisecond for
    // up to five seconds. The number found is returned even after a timeout, and comparing it for
    // equality also catches a part too many.
    const auto waitForParts = [&](qsizetype count) {
        const QDeadlineTimer deadline(5000);
        while (partsIn().size() < count && !deadline.hasExpired())
            QThread::msleep(1);
        return partsIn().size();
    };

    // The part is there before any byte is given; the stage fills and syncs
    // it, and the commit moves it onto its name like any staged part.
    const QString png = dir.filePath(QStringLiteral("slide.png"));
    auto part = files.openAhead(png);
    ASSERT_EQ(waitForParts(1), 1);
    EXPECT_FALSE(QFileInfo::exists(png));
    const QByteArray bytes(1048576 + 5, 'p');
    const auto staged = await(files.stage(part, bytes, cancel));
    // The bytes must land in the file opened ahead, not in a second part. value(0) gives an empty
    // string when no part is listed, so that case fails the comparison instead of reading out of
    // range.
    EXPECT_EQ(QFileInfo(staged->part).fileName(), partsIn().value(0));
    EXPECT_EQ(fileBytes(staged->part), bytes);
    await(files.commit({staged}));
    EXPECT_EQ(fileBytes(png), bytes);
    EXPECT_EQ(entriesOf(dir.path()), QStringList{"slide.png"});

    // Parts opened ahead and never staged go with the discard, created or not yet.
    auto unused = files.openAhead(dir.filePath(QStringLiteral("a.png")));
    ASSERT_EQ(waitForParts(1), 1);
    // There is no wait after this open, so the discard below may meet a part that is there, one
    // being created or one not begun, and must leave nothing in each case. The null entry in its
    // list has to be tolerated as well.
    auto racing = files.openAhead(dir.filePath(QStringLiteral("b.png")));
    await(files.discard({}, {unused, racing, nullptr}));
    QThread::msleep(20); // an open that comes after its abandon creates nothing
    EXPECT_EQ(entriesOf(dir.path()), QStringList{"slide.png"});
    // A discarded part cannot be staged any more. It answers `cancelled` although the token passed
    // in was never cancelled.
    EXPECT_EQ(problemOf([&] { (void)await(files.stage(unused, "x", cancel)); }), ExportProblem::cancelled);

    // The open's failure is the stage's own: a missing folder, a part that
    // could not be created.
    auto homeless = files.openAhead(dir.filePath(QStringLiteral("gone/a.png")));
    EXPECT_EQ(problemOf([&] { (void)await(files.stage(homeless, "x", cancel)); }), ExportProblem::notWritable);
    NowherePartsPlatform nowhere;
    ExportFiles refused(&nowhere);
    auto failed = refused.openAhead(dir.filePath(QStringLiteral("c.png")));
    // Leaves the open time to fail before anyone asks about it, so the error has to be kept with
    // the part until the stage picks it up.
    QThread::msleep(20);
    EXPECT_EQ(problemOf([&] { (void)await(refused.stage(failed, "x", cancel)); }), ExportProblem::notWritable);
    // The failure is not used up by the first stage: asking again gives the same answer.
    EXPECT_EQ(problemOf([&] { (void)await(refused.stage(failed, "x", cancel)); }), ExportProblem::notWritable);
    await(refused.discard({}, {failed}));
    EXPECT_EQ(entriesOf(dir.path()), QStringList{"slide.png"});
}

TEST(ExportFiles, ACommitStoppedMidwayLeavesTheRestToTheDiscard)
{
    ensureApp();
    QTemporaryDir dir;
    WatchedPlatform platform;
    ExportFiles files(&platform);
    const formats::CancelToken cancel;
    ExportStagedList staged;
    for (const char* name : {"1.png", "2.png", "3.png"}) {
        writeFile(dir.filePath(QString::fromLatin1(name)), "old");
        staged.push_back(await(files.stage(dir.filePath(QString::fromLatin1(name)), "new", cancel)));
    }
    // Refusing the second of three entries shows the three outcomes side by side: 1.png is moved,
    // 2.png fails and 3.png is never tried.
    platform.refused.insert(dir.filePath(QStringLiteral("2.png")));
    EXPECT_EQ(problemOf([&] { await(files.commit(staged)); }), ExportProblem::writeFailed);
    EXPECT_EQ(fileBytes(dir.filePath(QStringLiteral("1.png"))), "new");
    EXPECT_EQ(fileBytes(dir.filePath(QStringLiteral("2.png"))), "old");
    EXPECT_EQ(fileBytes(dir.filePath(QStringLiteral("3.png"))), "old");
    EXPECT_TRUE(staged[0]->done);
    EXPECT_FALSE(staged[1]->done);
    EXPECT_FALSE(staged[2]->done);
    // A stopped commit deletes nothing itself. `done` stays false on the entries whose parts
    // remain, and the discard below removes those parts, marks the entries done and leaves 1.png
    // with its new content.
    EXPECT_TRUE(QFileInfo::exists(staged[1]->part));
    EXPECT_TRUE(QFileInfo::exists(staged[2]->part));

    await(files.discard(staged));
    for (const auto& entry : staged)
        EXPECT_TRUE(entry->done);
    EXPECT_EQ(entriesOf(dir.path()), (QStringList{"1.png", "2.png", "3.png"}));
    EXPECT_EQ(fileBytes(dir.filePath(QStringLiteral("1.png"))), "new");

    // Nothing left to do: both answer at once, with no worker.
    EXPECT_TRUE(files.commit(staged).isDone());
    EXPECT_TRUE(files.discard(staged).isDone());
}

// The POSIX platform, recording in order each file synced, each move and each
// folder synced ("flush PART", "move PART", "sync FOLDER"); a durable replace
// records its move and its folder's sync. Refuses to move onto `refused`.
class RecordingPlatform final : public formats::SafeWritePlatform {
public:
    QString partPathFor(const QString& destination) const override
    {
        return formats::PosixSafeWritePlatform::instance.partPathFor(destination);
    }
    void flush(const QString& path) const override
    {
        // The real call comes first here and in the other steps, so one that throws leaves no
        // event and each event in the list stands for a step that succeeded.
        formats::PosixSafeWritePlatform::instance.flush(path);
        note(QStringLiteral("flush ") + path);
    }
    void copyMetadata(const QString& from, const QString& to) const override
    {
        formats::PosixSafeWritePlatform::instance.copyMetadata(from, to);
    }
    // Made of the two separate steps below, so a caller that uses the durable replace leaves the
    // same "move" and "sync" events as one that moves first and syncs later.
    void replace(const QString& temporary, const QString& destination) const override
    {
        replaceUnsynced(temporary, destination);
        syncFolder(QFileInfo(destination).absolutePath());
    }
    void replaceUnsynced(const QString& temporary, const QString& destination) const override
    {
        // The throw comes before the real move and before its event, so a refused move is absent
        // from the list and the part stays in place.
        if (destination == refused)
            throw formats::FileSystemError(QStringLiteral("não foi renomeado"), destination, EIO);
        formats::PosixSafeWritePlatform::instance.replaceUnsynced(temporary, destination);
        note(QStringLiteral("move ") + temporary);
    }
    void syncFolder(const QString& folder) const override
    {
        formats::PosixSafeWritePlatform::instance.syncFolder(folder);
        note(QStringLiteral("sync ") + folder);
    }
    bool replaceKeepsFile() const override { return true; }

    QStringList events() const
    {
        const std::lock_guard lock(m_mutex);
        return m_events;
    }

    QString refused;

private:
    void note(const QString& event) const
    {
        const std::lock_guard lock(m_mutex);
        m_events << event;
    }
    mutable std::mutex m_mutex;
    mutable QStringList m_events;
};

TEST(ExportFiles, ACommitSyncsEachFolderOnceAfterItsLastMoveAndEveryFileBeforeItsMove)
{
    ensureApp();
    struct Case {
        const char* name;
        int refusedAt; // the entry whose move fails; -1: none
        int moved;     // entries in place after the commit
    };
    // `moved` follows from `refusedAt` because a commit stops at the first refusal. With entry 2
    // refused, entries 0 and 1 are in place and entry 3 is never tried, so two have moved and each
    // folder has received one file. With entry 0 refused nothing moves, and neither folder may be
    // synced.
    const Case cases[] = {
        {"every move done", -1, 4},
        {"the third move refused", 2, 2},
        {"the first move refused", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a"));
        const QString b = dir.filePath(QStringLiteral("b"));
        ASSERT_TRUE(QDir().mkpath(a) && QDir().mkpath(b));
        RecordingPlatform platform;
        ExportFiles files(&platform);
        const formats::CancelToken cancel;
        // The slides of an export in one folder, another file elsewhere between them.
        const QStringList destinations{a + QStringLiteral("/1.png"), b + QStringLiteral("/x.png"),
                                       a + QStringLiteral("/2.png"), a + QStringLiteral("/3.png")};
        ExportStagedList staged;
        // Each file's content is its own destination path, so a part moved onto the wrong name
        // would show in the byte comparison further down.
        for (const QString& destination : destinations)
            staged.push_back(await(files.stage(destination, destination.toUtf8(), cancel)));
        if (c.refusedAt >= 0)
            platform.refused = destinations[c.refusedAt];

        const auto commit = files.commit(staged);
        if (c.refusedAt >= 0)
            EXPECT_EQ(problemOf([&] { await(commit); }), ExportProblem::writeFailed);
        else
            await(commit);
        // Read once the commit answered: what it did before its answer.
        const QStringList events = platform.events();

        QStringList movedInto;
        for (int i = 0; i < destinations.size(); ++i) {
            const QString& part = staged[size_t(i)]->part;
            // Events are found by the part's path, which belongs to one entry. indexOf() answers
            // -1 for a step that never happened, so the same number tells whether it happened and
            // in which order.
            const qsizetype flushed = events.indexOf(QStringLiteral("flush ") + part);
            const qsizetype moved = events.indexOf(QStringLiteral("move ") + part);
            EXPECT_GE(flushed, 0) << part.toStdString();
            EXPECT_EQ(moved >= 0, i < c.moved) << part.toStdString();
            if (moved < 0)
                continue;
            EXPECT_LT(flushed, moved) << "its data was synced before its move: " << part.toStdString();
            EXPECT_EQ(fileBytes(destinations[i]), destinations[i].toUtf8());
            movedInto << QFileInfo(destinations[i]).absolutePath();
        }
        for (const QString& folder : {a, b}) {
            const QString sync = QStringLiteral("sync ") + folder;
            if (!movedInto.contains(folder)) {
                EXPECT_FALSE(events.contains(sync)) << folder.toStdString();
                continue;
            }
            // When every move is done, folder `a` receives entries 0, 2 and 3 with the move into
            // `b` between them. A sync made at each change of folder would count two for `a`; one
            // sync means that they are gathered per folder.
            EXPECT_EQ(events.count(sync), 1) << "one sync for every move into " << folder.toStdString();
            qsizetype lastMove = -1;
            for (int i = 0; i < c.moved; ++i)
                if (QFileInfo(destinations[i]).absolutePath() == folder)
                    lastMove = std::max(lastMove, events.indexOf(QStringLiteral("move ") + staged[size_t(i)]->part));
            EXPECT_GT(events.indexOf(sync), lastMove) << "the folder was synced after its last move";
        }
        // After a full commit this has nothing to delete. With the third move refused it removes
        // the two parts left over, and the two files already moved remain.
        await(files.discard(staged));
        EXPECT_EQ(entriesOf(a).size() + entriesOf(b).size(), qsizetype(c.moved)) << "no part left";
    }
}

// The part beside a destination, if any: whatever file of the folder is not it.
QString partBeside(const QString& destination)
{
    // Relies on the folder holding at most the destination and one part. With further files there,
    // the first other name in sorted order would be returned, whatever it is.
    const QString folder = QFileInfo(destination).absolutePath();
    for (const QString& name : entriesOf(folder))
        if (name != QFileInfo(destination).fileName())
            return folder + u'/' + name;
    return {};
}

TEST(ExportPartStream, BytesReachThePartAChunkAtATimeAsTheyComeAndOnlyTheCommitPutsThemInPlace)
{
    ensureApp();
    QTemporaryDir dir;
    WatchedPlatform platform;
    std::atomic<int> chunks{0};
    ExportFiles files(&platform, [&chunks](const formats::SavePoint&) { ++chunks; });
    const QString destination = dir.filePath(QStringLiteral("deck.pdf"));
    writeFile(destination, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(destination).constData(), 0640), 0);

    // Pages of a few KiB each, as the PDF writer answers them, 3 MiB and a bit.
    QByteArray whole;
    // 4099 does not divide 1048576, so the chunk borders fall inside pages and the stream has to
    // split a write. The letter changes from page to page, so bytes that are lost or out of order
    // show in the final comparison.
    for (int i = 0; whole.size() < 3 * 1048576 + 17; ++i)
        whole += QByteArray(4099, char('a' + i % 26));
    whole.truncate(3 * 1048576 + 17);
    const auto part = files.partStream(destination);
    EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("deck.pdf")}) << "nothing before the open";
    part->open();
    ASSERT_FALSE(partBeside(destination).isEmpty());
    for (qsizetype at = 0; at < whole.size(); at += 4099) {
        part->write(whole.mid(at, 4099));
        // After 256 pages 256 * 4099 = 1049344 bytes have been given. Dividing by 1048576 in whole
        // numbers gives 1, so 1048576 bytes are expected on disk while 768 wait in memory. The
        // minimum is for the last page, which is shorter.
        const qint64 given = std::min<qint64>(at + 4099, whole.size());
        // On disk: every whole chunk given so far, and no more is held.
        ASSERT_EQ(QFileInfo(partBeside(destination)).size(), given / 1048576 * 1048576) << given;
    }
    // size() counts the bytes given, not those on disk: the last 17 are still held at this point,
    // which is why the hook has been called for three chunks only.
    EXPECT_EQ(part->size(), whole.size());
    EXPECT_EQ(chunks, 3);
    EXPECT_EQ(fileBytes(destination), "old") << "the destination waits for the commit";
    EXPECT_FALSE(part->committed());

    part->commit();
    EXPECT_TRUE(part->committed());
    EXPECT_EQ(chunks, 4) << "the last, shorter chunk";
    EXPECT_EQ(fileBytes(destination), whole);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(destination).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the destination's permissions are kept";
    EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("deck.pdf")});
    part->abandon(); // a part in place stays there
    EXPECT_EQ(fileBytes(destination), whole);
    EXPECT_TRUE(part->committed()) << "an abandon after the commit finds the file in place";
}

// The files under folder that this process holds open (a part deleted while
// still open keeps its room on the disk).
QStringList heldOpenIn(const QString& folder)
{
    QStringList held;
    // Linux shows each open descriptor here as a link to its file. A deleted file's link points to
    // a path that no longer exists, and Qt lists such broken links only when QDir::System is set.
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        // readlink() adds no terminating zero, so the text is built from the length it returns.
        // The slash in the prefix keeps out a sibling folder whose name merely begins the same
        // way. A deleted file's target has a note after its path, which the prefix test does not
        // mind.
        const ssize_t n = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target - 1);
        if (n > 0 && QString::fromLocal8Bit(target, n).startsWith(folder + u'/'))
            held.push_back(QString::fromLocal8Bit(target, n));
    }
    return held;
}

TEST(ExportPartStream, AFailureOrAnAbandonMidFileLeavesTheDestinationAsItWasAndNoPart)
{
    ensureApp();
    // One whole chunk is due on disk and half of one stays in memory, so a case that breaks off
    // after this write has bytes in both places to get rid of.
    const QByteArray chunkAndAHalf(1048576 + 524288, 'x');
    const auto diskFull = formats::saveFaultHook({{formats::SaveStep::writeTemporary, true},
                                                  formats::SaveFaultKind::diskFull});
    struct Case {
        const char* name;
        formats::SaveFaultCallback fault;
        bool refuseReplace;
        // What is done to a part with a chunk and a half given; the problem it fails with.
        std::function<void(const ExportFiles&, const std::shared_ptr<ExportPartStream>&)> act;
        ExportProblem problem;
    };
    const Case cases[] = {
        {"no room for the first chunk", diskFull, false,
         [&](const ExportFiles&, const auto& part) { part->write(chunkAndAHalf); }, ExportProblem::diskFull},
        {"abandoned from another thread, then written to",
         {},
         false,
         [&](const ExportFiles& files, const auto& part) {
             part->write(chunkAndAHalf);
             // The abandon goes through ExportFiles and is awaited, so it has finished before the
             // next call. The write after it must be refused rather than open a new part.
             await(files.abandon(part));
             part->write("more");
         },
         ExportProblem::cancelled},
        {"abandoned, then committed",
         {},
         false,
         [&](const ExportFiles& files, const auto& part) {
             part->write(chunkAndAHalf);
             await(files.abandon(part));
             part->commit();
         },
         ExportProblem::cancelled},
        {"a replace refused",
         {},
         true,
         [&](const ExportFiles&, const auto& part) {
             part->write(chunkAndAHalf);
             part->commit();
         },
         ExportProblem::writeFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        WatchedPlatform platform;
        const QString destination = dir.filePath(QStringLiteral("deck.pdf"));
        writeFile(destination, "old");
        if (c.refuseReplace)
            platform.refused.insert(destination);
        ExportFiles files(&platform, c.fault);
        const auto part = files.partStream(destination);
        EXPECT_EQ(problemOf([&] { c.act(files, part); }), c.problem);
        EXPECT_FALSE(part->committed());
        EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("deck.pdf")});
        EXPECT_EQ(fileBytes(destination), "old");
        EXPECT_EQ(heldOpenIn(dir.path()), QStringList()) << "the part gone is still open: its room is not given back";
        // Nothing more goes anywhere.
        EXPECT_EQ(problemOf([&] { part->write(chunkAndAHalf); }), ExportProblem::cancelled);
        EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("deck.pdf")});
    }

    // A folder that is not there: nothing is made, and it says so at the open.
    QTemporaryDir dir;
    ExportFiles files;
    const auto missing = files.partStream(dir.filePath(QStringLiteral("gone/deck.pdf")));
    EXPECT_EQ(problemOf([&] { missing->open(); }), ExportProblem::notWritable);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("gone"))));
}

TEST(ExportFiles, ProblemsOfFailures)
{
    // The failure is taken by value with its own type because make_exception_ptr() stores the
    // static type. Through a parameter of type std::exception the error number or the problem
    // would be sliced away.
    const auto of = [](auto failure) {
        return ExportFiles::exportProblemOf(std::make_exception_ptr(failure)).problem();
    };
    // Codes that are neither a refusal to write nor a lack of room end as `writeFailed`, as 5 and
    // 0 do. Exceeding a disk quota (EDQUOT) counts as a full disk.
    const struct {
        int code;
        ExportProblem problem;
    } rows[] = {{1, ExportProblem::notWritable},  {13, ExportProblem::notWritable}, {30, ExportProblem::notWritable},
                {28, ExportProblem::diskFull},    {112, ExportProblem::diskFull},   {EDQUOT, ExportProblem::diskFull},
                {5, ExportProblem::writeFailed},
                {0, ExportProblem::writeFailed}};
    for (const auto& row : rows)
        EXPECT_EQ(of(formats::FileSystemError(QStringLiteral("x"), QString(), row.code)), row.problem) << row.code;
    // An ExportException keeps the problem it already names. An exception that carries neither a
    // problem nor an error number falls back to `writeFailed`.
    EXPECT_EQ(of(ExportException(ExportProblem::wouldReplace)), ExportProblem::wouldReplace);
    EXPECT_EQ(of(std::runtime_error("x")), ExportProblem::writeFailed);
    EXPECT_EQ(ExportException(ExportProblem::diskFull).toString(), QStringLiteral("ExportException(diskFull)"));
    EXPECT_EQ(enumText(ExportProblem::nothingToExport), QStringLiteral("ExportProblem.nothingToExport"));
}

TEST(SessionImageBytes, AnswersTheBytesOfMediaItemsOnly)
{
    SessionFixture f;
    auto session = f.env->createNew(model::blankPresentation(), f.newId());
    // The size of 3 matches the three bytes of "png" added below. They need not form a picture,
    // since this test reads bytes and decodes nothing.
    const auto item = model::makeRef<model::MediaItem>(
        QStringLiteral("i_a"), model::MediaKind::image, QStringLiteral("image/png"), 3, QString(64, u'0'),
        model::MediaSource{model::MediaSourceKind::cache, QStringLiteral("i_a")});
    // The bytes go into the session and the MediaItem into its state, both under the id "i_a",
    // which is also the id the lookup is given.
    session->addMedia(QStringLiteral("i_a"), "png");
    session->state().apply(
        model::Change({{QStringLiteral("i_a"), nullptr, item}}, model::ChangeName(model::EditName::typing)));
    const SessionImageBytes bytes(session);
    EXPECT_EQ(await(bytes.bytesOf(QStringLiteral("i_a"))), std::optional<QByteArray>("png"));
    // A slide's id names a real object in the state, so it shows that the kind of object is
    // checked: it gets the same empty answer as an id that does not exist.
    EXPECT_EQ(await(bytes.bytesOf(session->state().current().slides().front()->id())), std::nullopt);
    EXPECT_EQ(await(bytes.bytesOf(QStringLiteral("nothing"))), std::nullopt);
    await(session->close());
}

} // namespace export_files_test

namespace decoded_pictures_test {

using namespace pellavo;
using namespace pellavo::core;
using namespace pellavo::core::testing;

// Encodes a plain picture in memory, so the tests run a real decoder. `w` and `h` become the
// picture's own pixel size, which is what the expected sizes below are worked out from.
QByteArray png(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// Images of (id, width, height); the last one, when `fallback` is given, falls
// back on it; `fill` names a picture filling a rectangle.
render::DrawList slideOf(const std::vector<std::tuple<QString, double, double>>& pictures,
                         const std::optional<QString>& fallback = std::nullopt,
                         const std::optional<QString>& fill = std::nullopt)
{
    std::vector<render::DrawOpRef> ops;
    for (const auto& [id, w, h] : pictures) {
        render::DrawImageSpec spec;
        spec.assetId = id;
        spec.width = w;
        spec.height = h;
        // Compares addresses, not ids: two entries may share an id, as the two "a" pictures do,
        // and only the last element is to receive the fallback. This works because the loop binds
        // references to the elements.
        if (&id == &std::get<0>(pictures.back()))
            spec.fallback = fallback;
        ops.push_back(render::DrawImage::make(std::nullopt, spec));
    }
    if (fill)
        ops.push_back(render::DrawPath::make(QStringLiteral("bg"), model::PathData::rect(0, 0, 960, 540),
                                             render::ImageFill::make(*fill, model::ImageCrop{}, false, 0.75, 1)));
    return render::DrawList(model::Box{0, 0, 960, 540}, ops, 0xFFFFFFFF, QStringLiteral("s"));
}

TEST(DecodedPictures, ReadsEveryPictureASlideAsksForOnceAndDecodesItAtTheSizeDrawn)
{
    ensureApp();
    std::map<QString, int> asked;
    // The id picks the answer: "gone" has no bytes, "junk" has bytes that do not decode, "wide" is
    // 6000 x 100 and any other id is 2000 x 1000. The futures are already complete, so the set
    // never waits on a real source here.
    DecodedPictures pictures(DecodedPictures::BytesOf([&](const QString& id) {
        ++asked[id];
        return model::Future<std::optional<QByteArray>>::ready(
            id == QStringLiteral("gone")   ? std::nullopt
            : id == QStringLiteral("junk") ? std::optional<QByteArray>("not a picture")
            : id == QStringLiteral("wide") ? std::optional<QByteArray>(png(6000, 100))
                                           : std::optional<QByteArray>(png(2000, 1000)));
    }));
    // Images, the fallback of one and a picture fill (a background) are all read.
    const render::DrawList slide = slideOf({{"a", 50, 25}, {"a", 100, 50}, {"gone", 10, 10}, {"junk", 10, 10}},
                                           QStringLiteral("spare"), QStringLiteral("backdrop"));
    await(pictures.prepare(slide));
    // "a" is drawn twice at different sizes and still read once. "spare" is reached only as the
    // fallback of "junk", and "backdrop" only through the path's fill.
    const std::map<QString, int> once{{"a", 1}, {"gone", 1}, {"junk", 1}, {"spare", 1}, {"backdrop", 1}};
    EXPECT_EQ(asked, once);
    // Each at the side asked, never beyond its own size nor 4096.
    EXPECT_EQ(pictures.image(QStringLiteral("backdrop"), 1920, 1080).size(), QSize(1920, 960));
    EXPECT_EQ(pictures.image(QStringLiteral("a"), 200, 100).width(), 200);
    // A fractional side is rounded up, 299.2 to 300, so the image is not smaller than the area
    // drawn. In the next check the longer side, 9000, decides and the 10 does not hold it down, so
    // the picture comes at its own width of 2000.
    EXPECT_EQ(pictures.image(QStringLiteral("a"), 299.2, 150).width(), 300);
    EXPECT_EQ(pictures.image(QStringLiteral("a"), 9000, 10).width(), 2000);
    EXPECT_TRUE(pictures.image(QStringLiteral("gone"), 10, 10).isNull());
    EXPECT_TRUE(pictures.image(QStringLiteral("junk"), 10, 10).isNull());
    EXPECT_TRUE(pictures.image(QStringLiteral("never read"), 10, 10).isNull());
    // "gone" and "junk" count because each was asked for and gave no picture. "never read" was in
    // no prepared slide, and asking for its image neither reads it nor counts as a failure.
    EXPECT_EQ(pictures.failedCount(), 2);
    // The same slide again reads nothing; a new picture is read alone.
    await(pictures.prepare(slide));
    await(pictures.prepare(slideOf({{"a", 10, 10}, {"wide", 10, 10}})));
    EXPECT_EQ(asked["wide"], 1);
    // Five ids of the first slide plus "wide" make six. Preparing the first slide again adds
    // nothing, not even a new try for the two pictures that failed.
    EXPECT_EQ(pictures.reads(), 6);
    EXPECT_EQ(pictures.image(QStringLiteral("wide"), 9000, 10).width(), 4096);
    // Let go, a picture is decoded again from the bytes held.
    pictures.dispose();
    EXPECT_EQ(pictures.image(QStringLiteral("a"), 200, 100).width(), 200);
    EXPECT_EQ(pictures.reads(), 6);
}

// Whether a thread of this process sleeps in the kernel (a lock, a future's wait).
bool threadSleeps(pid_t thread)
{
    // An entry that cannot be opened, such as that of a thread that has ended, counts as not
    // sleeping, so a caller waiting for sleep goes on waiting.
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(thread));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The thread's name stands in brackets and may itself contain spaces or brackets, so the
    // search is for the last ')'. The state letter comes two places after it: in "7 (a) b) S 1"
    // the last bracket is at index 7 and the 'S' at index 9.
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && end + 2 < line.size() && line.at(end + 2) == 'S';
}

TEST(DecodedPictures, PicturesReadOnDemandAreReadOnceWhenManyThreadsAskAtOnce)
{
    ensureApp();
    constexpr size_t kThreads = 6;
    std::atomic<int> reads{0};
    std::atomic<size_t> asking{0};
    std::vector<std::atomic<pid_t>> asker(kThreads);
    std::vector<std::atomic<bool>> inRead(kThreads);
    std::atomic<bool> overlapped{false};
    const QByteArray bytes = png(400, 200);
    // The read of "a" holds until every thread has asked and sleeps: in the
    // pictures' wait for this read, or (were reads not shared) in a read of its
    // own held here too. So they all ask while it is under way, however busy
    // the machine; a backstop lets it go after a long while.
    DecodedPictures pictures(DecodedPictures::ReadNow([&](const QString& id) -> std::optional<QByteArray> {
        ++reads;
        if (id == QStringLiteral("gone"))
            return std::nullopt;
        const pid_t self = ::gettid();
        // Finds the asker this read is running for. If reads were not shared, several threads
        // would be in this loop, awake at times while they poll, so being marked here counts as
        // well as sleeping does.
        for (size_t i = 0; i < kThreads; ++i)
            if (asker[i] == self)
                inRead[i] = true;
        const QDeadlineTimer backstop(20000);
        while (!backstop.hasExpired()) {
            bool all = asking.load() == kThreads;
            for (size_t i = 0; all && i < kThreads; ++i)
                all = inRead[i] || threadSleeps(asker[i]);
            if (all) {
                overlapped = true;
                break;
            }
            QThread::usleep(200);
        }
        return bytes;
    }));
    // With a blocking reader the bytes are read when first asked for, so prepare() is done at
    // once. The total of two reads checked below confirms that it fetched nothing.
    EXPECT_TRUE(pictures.prepare(slideOf({{"a", 10, 10}})).isDone()) << "nothing to read ahead";
    std::vector<QImage> seen(kThreads);
    pellavo::model::WorkerPool threads(QStringLiteral("pellavo.test"));
    for (size_t i = 0; i < seen.size(); ++i)
        threads.start([&, i] {
            // The id is stored before the count is raised. The held read looks at the ids only
            // once the count is six, so by then each of them has been filled in.
            asker[i] = ::gettid();
            ++asking;
            seen[i] = pictures.image(QStringLiteral("a"), 100, 50);
            (void)pictures.image(QStringLiteral("gone"), 100, 50);
        });
    threads.join();
    // If the backstop ended the read, the threads did not meet in it and a low count of reads
    // would prove nothing, so the test stops here.
    ASSERT_TRUE(overlapped) << "the six threads never all waited for the read at once";
    // One read for "a" and one for "gone": an answer without bytes is remembered too, and is not
    // fetched again for each of the six threads.
    EXPECT_EQ(reads.load(), 2) << "a picture asked for by many threads at once was read more than once";
    for (const QImage& image : seen) {
        EXPECT_EQ(image.size(), QSize(100, 50));
        // Copies of a QImage that share their pixels have the same cacheKey(), so equal keys show
        // that one decoded image was handed to all six threads.
        EXPECT_EQ(image.cacheKey(), seen.front().cacheKey()) << "one decode, shared";
    }
    EXPECT_EQ(pictures.failedCount(), 1);
    EXPECT_EQ(pictures.bytes(QStringLiteral("a")), bytes);
}

// Painting that must not wait (a preview, the window) is answered at once while
// another thread is reading the picture's bytes, and is told when the picture
// arrives once they are in.
TEST(DecodedPictures, PaintingThatMustNotWaitIsAnsweredAtOnceWhileTheBytesAreBeingRead)
{
    ensureApp();
    std::promise<void> reading;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    const QByteArray bytes = png(400, 200);
    DecodedPictures pictures(DecodedPictures::ReadNow([&](const QString&) -> std::optional<QByteArray> {
        // A promise can be fulfilled only once, so a second read of the bytes would throw here.
        reading.set_value();
        released.wait();
        return bytes;
    }));
    pellavo::model::WorkerPool reader(QStringLiteral("pellavo.test"));
    reader.start([&pictures] { (void)pictures.bytes(QStringLiteral("a")); });
    // Waits until the reader is inside the callback, so the painting below meets a read that is
    // under way and not one about to start.
    reading.get_future().wait();
    // The read ends only once the painting has been answered; a painting that
    // waits for it is let go after a long while, and told apart by who let it go.
    std::atomic<bool> answered{false};
    bool releasedByWatchdog = false;
    bool releasedUnanswered = false;
    std::promise<void> answer;
    // `release` may be fulfilled only once, so exactly one side does it. If the answer comes
    // within ten seconds this thread returns and the test lets the read go; otherwise this thread
    // does so and records that in releasedByWatchdog, and the test then leaves `release` alone.
    std::thread watchdog([&, given = answer.get_future()] {
        if (given.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
            return;
        // The painting may have been answered just as the time ran out, before the promise was
        // fulfilled. Looking at the flag keeps a slow machine from being reported as a painting
        // that waited.
        releasedUnanswered = !answered;
        releasedByWatchdog = true;
        release.set_value();
    });
    bool arrived = false;
    const QImage meanwhile = pictures.imageOrLater(QStringLiteral("a"), 100, 50, [&arrived] { arrived = true; });
    answered = true;
    answer.set_value();
    // The join comes before the two flags are read: it makes the watchdog's writes to these plain
    // bools visible here and settles which side releases the read.
    watchdog.join();
    if (!releasedByWatchdog)
        release.set_value();
    reader.join();
    EXPECT_TRUE(meanwhile.isNull());
    EXPECT_FALSE(releasedUnanswered) << "the painting waited for the read under way";
    // The bytes are in by now, but no image of this size has been delivered, so the answer is
    // still empty. The loop below turns events until the callback has run.
    EXPECT_TRUE(pictures.imageOrLater(QStringLiteral("a"), 100, 50, [&arrived] { arrived = true; }).isNull());
    const QDeadlineTimer deadline(60000);
    while (!arrived && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(pictures.imageOrLater(QStringLiteral("a"), 100, 50, {}).size(), QSize(100, 50));
    EXPECT_EQ(pictures.reads(), 1);
}

// A painting is the first to want a picture: its bytes are read beside the
// painting (a slow disk must not hold the window), once however often the
// painting asks meanwhile, and the painting is told when it can have it.
TEST(DecodedPictures, APaintingFirstToWantAPictureHasItReadBesideAndIsToldWhenItArrives)
{
    ensureApp();
    const QByteArray bytes = png(400, 200);
    std::atomic<int> reads{0};
    std::atomic<bool> readOnThisThread{false};
    const std::thread::id painting = std::this_thread::get_id();
    DecodedPictures pictures(DecodedPictures::ReadNow([&](const QString&) -> std::optional<QByteArray> {
        ++reads;
        readOnThisThread = readOnThisThread || std::this_thread::get_id() == painting;
        return bytes;
    }));
    int told = 0;
    // Both calls come before any event is processed, so the second meets the first request still
    // open and has to join it rather than start another read.
    EXPECT_TRUE(pictures.imageOrLater(QStringLiteral("a"), 100, 50, [&told] { ++told; }).isNull());
    EXPECT_TRUE(pictures.imageOrLater(QStringLiteral("a"), 100, 50, [&told] { ++told; }).isNull());
    const QDeadlineTimer deadline(60000);
    while (told == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // At least one notice is required. Whether two requests for the same picture and size bring
    // one call or two is left open.
    ASSERT_GE(told, 1) << "the painting was never told the picture arrived";
    EXPECT_FALSE(readOnThisThread) << "the painting read the picture itself";
    EXPECT_EQ(pictures.imageOrLater(QStringLiteral("a"), 100, 50, {}).size(), QSize(100, 50));
    EXPECT_EQ(reads, 1) << "a picture a painting asked for twice was read twice";
}

// Reads `bytes` for every picture, counting the reads by picture.
DecodedPictures::ReadNow countedReads(std::map<QString, int>& reads, const QByteArray& bytes)
{
    // `reads` is held by reference and must outlive the returned reader, while the bytes are
    // captured by value. The count is raised without a lock, so this reader suits tests that ask
    // from one thread.
    return [&reads, bytes](const QString& id) -> std::optional<QByteArray> {
        ++reads[id];
        return bytes;
    };
}

TEST(DecodedPictures, HoldsWhatItDecodedAndReadUnderItsBudgetTheOldestGoingFirst)
{
    ensureApp();
    std::map<QString, int> reads;
    const QByteArray bytes = png(400, 200);
    // Room for two pictures of 200 x 100 decoded (80 000 bytes each) and the
    // bytes of two read.
    render::PictureBudget budget(2 * 80000 + 2 * bytes.size() + 10);
    DecodedPictures pictures(countedReads(reads, bytes));
    // Decoded images and the bytes read count against the same budget; 80000 is 200 * 100 pixels
    // at four bytes each. The budget is declared before the set and so is destroyed after it.
    pictures.useBudget(budget);
    const auto side = [&](const char* id) { return pictures.image(QString::fromLatin1(id), 200, 100).width(); };
    // A logo on every slide stays; the pictures of slides drawn earlier go.
    for (const char* slide : {"p1", "p2", "p3", "p4"}) {
        // Asking for the logo first in each round keeps it recent. When "p2" needs room, "p1" has
        // gone unused the longest and is the one let go.
        EXPECT_EQ(side("logo"), 200);
        EXPECT_EQ(side(slide), 200);
        EXPECT_LE(pictures.heldBytes(), budget.bytes());
    }
    EXPECT_EQ(reads["logo"], 1) << "used by every slide, it is never let go";
    EXPECT_EQ(reads["p1"], 1);
    // Asked again after it went, a picture is read and decoded again.
    EXPECT_EQ(side("p1"), 200);
    EXPECT_EQ(reads["p1"], 2);
    EXPECT_EQ(pictures.failedCount(), 0);
    pictures.dispose();
    EXPECT_LE(pictures.heldBytes(), 2 * bytes.size() + 10) << "decoded pictures all go; bytes stay under budget";
}

TEST(DecodedPictures, ASlideDrawnLetsGoOfThePicturesOnlyItAskedForWellUnderTheBudget)
{
    ensureApp();
    std::map<QString, int> reads;
    const QByteArray bytes = png(400, 200);
    DecodedPictures pictures(countedReads(reads, bytes));
    // Asks for both pictures as a painter would and then reports the slide as drawn. That report
    // is what lets pictures go here, although the budget is far from reached.
    const auto draw = [&](const QString& photo) {
        EXPECT_EQ(pictures.image(QStringLiteral("logo"), 200, 100).width(), 200);
        EXPECT_EQ(pictures.image(photo, 200, 100).width(), 200);
        pictures.slideDrawn(slideOf({{"logo", 200, 100}, {photo, 200, 100}}));
    };
    // The default budget holds many of these; the pictures of drawn slides go all the same.
    draw(QStringLiteral("p1"));
    EXPECT_EQ(pictures.heldBytes(), 0) << "the first slide's pictures are its own as far as anyone knows";
    draw(QStringLiteral("p2"));
    // 20000 pixels at four bytes each plus the size of the encoded file: a picture that stays
    // keeps both its decoded image and its bytes.
    const int64_t logo = 200 * 100 * 4 + bytes.size();
    EXPECT_EQ(pictures.heldBytes(), logo) << "a picture a second slide asks for stays";
    for (const char* photo : {"p3", "p4", "p5"})
        draw(QString::fromLatin1(photo));
    EXPECT_EQ(pictures.heldBytes(), logo);
    // The logo is read for "p1", let go after that slide, and read again for "p2". From then on
    // two slides have asked for it, so the three slides that follow cost no further read.
    EXPECT_EQ(reads["logo"], 2) << "read again once, for the second slide, then kept";
    EXPECT_EQ(reads["p3"], 1);
    // A picture let go is read and decoded again when asked for.
    EXPECT_EQ(pictures.image(QStringLiteral("p3"), 200, 100).width(), 200);
    EXPECT_EQ(reads["p3"], 2);
    EXPECT_EQ(pictures.failedCount(), 0);
}

TEST(DecodedPictures, OfASessionReadsItsOwnPicturesAndItsPackagesFromAnyThread)
{
    SessionFixture f;
    auto session = f.env->createNew(model::blankPresentation(), f.newId());
    const QByteArray bytes = png(64, 32);
    const auto item = model::makeRef<model::MediaItem>(
        QStringLiteral("i_a"), model::MediaKind::image, QStringLiteral("image/png"), bytes.size(), QString(64, u'0'),
        model::MediaSource{model::MediaSourceKind::cache, QStringLiteral("i_a")});
    session->addMedia(QStringLiteral("i_a"), bytes);
    session->state().apply(
        model::Change({{QStringLiteral("i_a"), nullptr, item}}, model::ChangeName(model::EditName::typing)));
    const auto pictures = DecodedPictures::ofSession(*session);
    QImage seen;
    pellavo::model::WorkerPool drawing(QStringLiteral("pellavo.test"));
    // The picture is asked for away from the thread that made the session. `seen` needs no lock
    // because it is read only after the join.
    drawing.start([&] { seen = pictures->image(QStringLiteral("i_a"), 32, 16); });
    drawing.join();
    EXPECT_EQ(seen.size(), QSize(32, 16));
    EXPECT_EQ(pictures->bytes(QStringLiteral("nothing")), std::nullopt);
    // This set reads on demand, so asking for an unknown id is a read that found nothing and
    // counts as a failure, unlike asking a set fed by prepare() for a picture it was never given.
    EXPECT_EQ(pictures->failedCount(), 1);
    await(session->close());
}

// Painters tile a picture by its own pixels, so the set tells them that size with
// every answer, whatever size it decoded the picture at.
TEST(DecodedPictures, AnswersTellThePicturesOwnPixelSizeWhateverSizeTheyWereDecodedAt)
{
    ensureApp();
    const QByteArray svg("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"60\">"
                         "<rect width=\"120\" height=\"60\" fill=\"red\"/></svg>");
    DecodedPictures pictures(DecodedPictures::BytesOf([&](const QString& id) {
        return model::Future<std::optional<QByteArray>>::ready(
            id == QStringLiteral("junk")     ? std::optional<QByteArray>("not a picture")
            : id == QStringLiteral("vector") ? std::optional<QByteArray>(svg)
                                             : std::optional<QByteArray>(png(2000, 1000)));
    }));
    // "later" is read here but not asked for in the table below, so afterwards its bytes are in
    // while no image of it has been requested. "unread" is in no slide and therefore has no size
    // to tell at the end.
    await(pictures.prepare(slideOf({{"a", 10, 10}, {"vector", 10, 10}, {"junk", 10, 10}, {"later", 10, 10}})));
    struct Case {
        const char* id;
        double width;
        QSize decoded;
        QSize source;
        bool told; // whether sizes() tells the answer's sizes beforehand
    };
    // 333.3 is rounded up to 334, and the picture's 2:1 shape then gives a height of 167. `source`
    // stays the same at each width, even for the vector picture drawn at 30 x 15. For the vector
    // and for bytes that do not decode, sizes() tells nothing beforehand.
    const Case cases[] = {
        {"a", 200, {200, 100}, {2000, 1000}, true},
        {"a", 333.3, {334, 167}, {2000, 1000}, true},
        {"a", 9000, {2000, 1000}, {2000, 1000}, true},
        {"vector", 30, {30, 15}, {120, 60}, false}, // its size at 96 per inch
        {"junk", 10, {0, 0}, {}, false},
    };
    for (const Case& c : cases) {
        const QString id = QString::fromLatin1(c.id);
        // sizes() is asked before picture(), so what it tells cannot come from the decode that the
        // same request causes.
        const std::optional<render::PictureSizes> told = pictures.sizes(id, c.width, c.width / 2);
        const render::ResolvedPicture answer = pictures.picture(id, c.width, c.width / 2);
        EXPECT_EQ(answer.image.size(), c.decoded) << c.id << " at " << c.width;
        EXPECT_EQ(answer.source, c.source) << c.id << " at " << c.width;
        ASSERT_EQ(told.has_value(), c.told) << c.id << " at " << c.width;
        if (told) {
            EXPECT_EQ(told->image, answer.image.size()) << c.id << " at " << c.width;
            EXPECT_EQ(told->source, answer.source) << c.id << " at " << c.width;
        }
    }
    // Painting that must not wait hears the size as soon as the bytes are in, before
    // any decode of the picture has arrived.
    bool arrived = false;
    const render::ResolvedPicture first
        = pictures.pictureOrLater(QStringLiteral("later"), 50, 25, [&arrived] { arrived = true; });
    EXPECT_TRUE(first.image.isNull());
    EXPECT_EQ(first.source, QSize(2000, 1000));
    const QDeadlineTimer deadline(60000);
    while (!arrived && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    const render::ResolvedPicture decoded = pictures.pictureOrLater(QStringLiteral("later"), 50, 25, {});
    EXPECT_EQ(decoded.image.size(), QSize(50, 25));
    EXPECT_EQ(decoded.source, QSize(2000, 1000));
    EXPECT_EQ(pictures.pictureOrLater(QStringLiteral("unread"), 50, 25, {}).source, QSize());
}

} // namespace decoded_pictures_test
