// The single-instance lock and inbox, across real processes (startup_drive) and
// on crafted inbox folders.
#include "core/documents/app_data_dirs.h"
#include "core/instance/instance_inbox.h"
#include "core/instance/instance_lock.h"
#include "core/tests/session_support.h"
#include "formats/package/durable_io.h"
#include "model/tests/child_signal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include <gtest/gtest.h>

namespace instance_test {

using pellavo::core::AppDataDirs;
using pellavo::core::InstanceInbox;
using pellavo::core::InstanceLock;

namespace {

// A fresh home for startup_drive: XDG_DATA_HOME and XDG_CACHE_HOME in a
// temporary folder, and the folders the program finds there.
struct Home {
    // Must stay declared before dirs, whose initializer calls tmp.filePath. The folder is deleted
    // with the Home.
    QTemporaryDir tmp;
    AppDataDirs dirs{tmp.filePath("data/pellavo"), tmp.filePath("cache/pellavo")};

    // Returns as soon as the child is started, so callers wait through firstLine or
    // finishedOutput. A child still running when its QProcess is destroyed is killed.
    std::unique_ptr<QProcess> drive(const QStringList& args) const
    {
        auto p = std::make_unique<QProcess>();
        // Starts from this process's environment and overrides just the two folders, so the child
        // works on the same lock file and inbox as dirs.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", tmp.filePath("data"));
        env.insert("XDG_CACHE_HOME", tmp.filePath("cache"));
        p->setProcessEnvironment(env);
        p->start(PELLAVO_STARTUP_DRIVE, args);
        return p;
    }
    QString inbox(const QString& name) const { return dirs.inboxDir() + '/' + name; }
};

// Takes one line per call, so repeated calls walk through a child's output while it runs. When the
// time is up it returns what readLine gives, usually an empty string, and the caller's comparison
// fails instead of hanging.
QString firstLine(QProcess& p, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!p.canReadLine() && clock.elapsed() < ms)
        p.waitForReadyRead(100);
    return QString::fromUtf8(p.readLine()).trimmed();
}

// Uses EXPECT because an ASSERT needs a function returning void; a child that hangs is reported
// and its output so far is still compared.
QString finishedOutput(QProcess& p)
{
    EXPECT_TRUE(p.waitForFinished(15000));
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Creates missing parent folders, so the first request written also creates the inbox. A failed
// ASSERT leaves only this helper, not the calling test. The file is closed on return, before a
// check can read it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray requestOf(const QJsonArray& paths)
{
    return QJsonDocument(QJsonObject{{"caminhos", paths}}).toJson(QJsonDocument::Compact);
}

// A request of exactly `size` bytes: one path, padded with spaces.
QByteArray paddedRequest(qsizetype size)
{
    // JSON allows white space after the document, so the padding changes the size and not the
    // meaning. The size must be at least that of the bare request.
    QByteArray bytes = requestOf({"/decks/a.pptx"});
    return bytes + QByteArray(size - bytes.size(), ' ');
}

} // namespace

TEST(InstanceLock, AChildHoldingTheLockRefusesItUntilKilled)
{
    Home home;
    auto holder = home.drive({"hold", "60"});
    // Waiting for this line makes sure the child has the lock before the attempts below; otherwise
    // they could win the race.
    ASSERT_EQ(firstLine(*holder), "held");
    EXPECT_FALSE(InstanceLock::acquire(home.dirs));
    auto rival = home.drive({"hold", "0"});
    EXPECT_EQ(finishedOutput(*rival), "refused");

    // SIGKILL gives the child no chance to clean up, so the lock has to fall with the process
    // itself. A crashed program must not block the next start.
    ASSERT_TRUE(pellavo::test::signalChild(*holder, SIGKILL));
    ASSERT_TRUE(holder->waitForFinished(5000));
    EXPECT_TRUE(InstanceLock::acquire(home.dirs));
    EXPECT_TRUE(InstanceLock::held(home.dirs));
}

TEST(InstanceLock, ClosingAnotherDescriptorOfTheLockFileKeepsTheLock)
{
    Home home;
    ASSERT_TRUE(InstanceLock::acquire(home.dirs));
    // An fcntl lock would be gone now.
    const int other = ::open(QFile::encodeName(home.dirs.lockFile()).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ::close(other);
    // POSIX record locks are dropped as soon as the process closes any descriptor of the file. The
    // lock has to outlive the close above, and only another process can show that it did.
    auto rival = home.drive({"hold", "0"});
    EXPECT_EQ(finishedOutput(*rival), "refused");
    auto sender = home.drive({"send"});
    // Nobody runs the inbox in this process: the sender gives up.
    EXPECT_EQ(finishedOutput(*sender), "unanswered");
    // Hidden files are listed too, so a leftover temporary file would also fail this.
    EXPECT_TRUE(QDir(home.dirs.inboxDir()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(InstanceInbox, ASecondLaunchHandsItsFilesOverAndExitsOnTheAcknowledgement)
{
    Home home;
    auto holder = home.drive({"hold", "30"});
    ASSERT_EQ(firstLine(*holder), "held");

    // The second path contains a space and has to arrive as one path.
    auto withFiles = home.drive({"send", "/decks/one.pptx", "/decks/two words.odp"});
    // Only the start is compared, as what follows the word varies. The output is trimmed, so the
    // trailing space also requires that something follows.
    EXPECT_TRUE(finishedOutput(*withFiles).startsWith("acknowledged "));
    EXPECT_EQ(withFiles->exitCode(), 0);
    EXPECT_EQ(firstLine(*holder), "open /decks/one.pptx /decks/two words.odp");

    // A launch without files still has to reach the running program, which reports an open with no
    // paths.
    auto without = home.drive({"send"});
    EXPECT_TRUE(finishedOutput(*without).startsWith("acknowledged "));
    EXPECT_EQ(firstLine(*holder), "open");
    // The sender took its acknowledgement away.
    EXPECT_TRUE(QDir(home.dirs.inboxDir()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    holder->kill();
    holder->waitForFinished();
}

TEST(InstanceInbox, ReadsRequestsUpToTheLimitsAndAcknowledgesEveryOne)
{
    Home home;
    // 150 paths exceed the limit of 100 per request: numbers 0 to 99 are kept and the rest
    // dropped, without refusing the request.
    QJsonArray many;
    for (int i = 0; i < 150; ++i)
        many.append(QString("/decks/%1.pptx").arg(i));
    // Unfit entries are dropped one by one: the empty string, the number, the null and the path of
    // 4097 characters. 4096 characters is still allowed, so two entries remain, in their order.
    QJsonArray mixed{"", 7, QString(4097, 'x'), "/decks/kept.odp", QJsonValue::Null, QString(4096, 'y')};
    // The ids sort in the order the requests are listed here.
    writeFile(home.inbox("raaaaaa1.open"), paddedRequest(65536));
    // One byte over the size limit. The request yields no paths but is still consumed and
    // answered, unlike the one of exactly 65536 bytes above, which is read.
    writeFile(home.inbox("raaaaaa2.open"), paddedRequest(65537));
    writeFile(home.inbox("raaaaaa3.open"), requestOf(many));
    writeFile(home.inbox("raaaaaa4.open"), requestOf(mixed));
    // The byte 0xFF never occurs in valid UTF-8, so the whole document is rejected. The next
    // request is valid JSON but has a string where the array belongs.
    writeFile(home.inbox("raaaaaa5.open"), "{\"caminhos\": [\"/a\xff\"]}");
    writeFile(home.inbox("raaaaaa6.open"), "{\"caminhos\": \"/decks/a.pptx\"}");

    // The result has one entry per request, empty for those that could not be read, so the indexes
    // below match the files above.
    const QList<QStringList> found = InstanceInbox(home.dirs).check();
    ASSERT_EQ(found.size(), 6);
    EXPECT_EQ(found[0], QStringList{"/decks/a.pptx"});
    EXPECT_TRUE(found[1].isEmpty());
    ASSERT_EQ(found[2].size(), 100);
    EXPECT_EQ(found[2].front(), "/decks/0.pptx");
    EXPECT_EQ(found[2].back(), "/decks/99.pptx");
    EXPECT_EQ(found[3], (QStringList{"/decks/kept.odp", QString(4096, 'y')}));
    EXPECT_TRUE(found[4].isEmpty());
    EXPECT_TRUE(found[5].isEmpty());
    // A request becomes an .ok file of the same id even when it was unreadable, so its sender need
    // not wait in vain.
    for (int i = 1; i <= 6; ++i) {
        EXPECT_FALSE(QFile::exists(home.inbox(QString("raaaaaa%1.open").arg(i)))) << i;
        EXPECT_TRUE(QFile::exists(home.inbox(QString("raaaaaa%1.ok").arg(i)))) << i;
    }
    // The requests are gone and the .ok files are not taken for requests, so a second check finds
    // nothing.
    EXPECT_TRUE(InstanceInbox(home.dirs).check().isEmpty());
}

TEST(InstanceInbox, LeavesForeignNamesAndLinksAlone)
{
    Home home;
    // A well-formed request outside the inbox. The link to it below has a valid name, so being a
    // link is the only reason to pass it over.
    writeFile(home.tmp.filePath("elsewhere.json"), requestOf({"/decks/secret.pptx"}));
    // Each name misses the pattern in one way: five characters after the r, capitals, and a hidden
    // name with a further suffix.
    writeFile(home.inbox("r12345.open"), requestOf({"/decks/short.pptx"}));
    writeFile(home.inbox("rABCDEFG.open"), requestOf({"/decks/upper.pptx"}));
    writeFile(home.inbox(".rabcdefg.open.tmp"), requestOf({"/decks/staging.pptx"}));
    ASSERT_TRUE(QFile::link(home.tmp.filePath("elsewhere.json"), home.inbox("rlinked1.open")));
    // A folder whose name would be valid for a request.
    QDir().mkpath(home.inbox("rfolder1.open"));

    EXPECT_TRUE(InstanceInbox(home.dirs).check().isEmpty());
    // exists follows links, so isSymLink is asked as well to count the link itself.
    for (const char* name : {"r12345.open", "rABCDEFG.open", ".rabcdefg.open.tmp", "rlinked1.open", "rfolder1.open"})
        EXPECT_TRUE(QFileInfo(home.inbox(name)).exists() || QFileInfo(home.inbox(name)).isSymLink()) << name;
    EXPECT_FALSE(QFile::exists(home.inbox("rlinked1.ok")));
    EXPECT_TRUE(QFile::exists(home.tmp.filePath("elsewhere.json")));
}

TEST(InstanceInbox, AnUnansweredSenderDeletesItsRequestAfterThreeSeconds)
{
    Home home;
    // The synced write and removal of a request, as the disk takes them now.
    const auto diskTime = [&] {
        // The inbox does not exist yet in a fresh home, and the probe has to be written on the
        // same disk as the request. The clock starts after this, so making the folder is not
        // counted.
        QDir().mkpath(home.dirs.inboxDir());
        const QString probe = home.dirs.inboxDir() + QStringLiteral("/.probe.tmp");
        QElapsedTimer disk;
        disk.start();
        pellavo::formats::writeFileAtomically(probe, QByteArray(R"({"paths":["/decks/late.pptx"]})"));
        pellavo::formats::deleteQuietly(probe);
        return disk.elapsed();
    };
    const qint64 diskBefore = diskTime();
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(InstanceInbox::send(home.dirs, {"/decks/late.pptx"}));
    const qint64 waited = clock.elapsed();
    // The disk is measured before and after the wait and the slower time counts, since its load
    // may change in between.
    const qint64 disk = std::max(diskBefore, diskTime());
    EXPECT_GE(waited, 3000);
    // One wait of 3 s, not two: a second would end it past 6 s whatever the disk
    // does, and the first leaves that much room for the request's synced write
    // and removal, unless the disk takes near that long itself.
    if (disk < 1500)
        EXPECT_LT(waited, 6000) << "with the disk taking " << disk << " ms for a request's write and removal";
    else
        std::printf("[ NOTE     ] the wait (%lld ms) is not judged: the disk took %lld ms for a request's write and "
                    "removal\n", static_cast<long long>(waited), static_cast<long long>(disk));
    EXPECT_TRUE(QDir(home.dirs.inboxDir()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // Nothing is opened later from it.
    EXPECT_TRUE(InstanceInbox(home.dirs).check().isEmpty());
}

// The running program's side: what waited for it at its start opens at once,
// and a launch while it runs is opened and answered without anyone asking.
TEST(InstanceInbox, AStartedInboxOpensWhatWaitedAtOnceAndWhatArrivesLaterOnItsOwn)
{
    pellavo::core::testing::ensureApp();
    Home home;
    writeFile(home.inbox("raaaaaa1.open"), requestOf({"/decks/waiting.pptx"}));
    InstanceInbox inbox(home.dirs);
    QList<QStringList> opened;
    inbox.start([&opened](const QStringList& paths) { opened << paths; });
    // No events have been processed yet, so the waiting request must have been opened inside start
    // itself.
    EXPECT_EQ(opened, QList<QStringList>{QStringList{"/decks/waiting.pptx"}})
        << "a launch that came before the start waits for the first tick";

    // -1 means still waiting, 0 unanswered and 1 acknowledged. The send blocks until it is
    // answered, so it runs on its own thread while this one processes the events that let the
    // inbox answer.
    std::atomic<int> answered = -1;
    std::thread sender([&] { answered = InstanceInbox::send(home.dirs, {"/decks/later.odp"}) ? 1 : 0; });
    const QDeadlineTimer deadline(20000);
    while (answered < 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    // Joined before any ASSERT can leave the test: destroying a joinable std::thread ends the
    // whole process.
    sender.join();
    EXPECT_EQ(answered, 1) << "the second launch was never answered";
    ASSERT_EQ(opened.size(), 2) << "a launch while the program runs was never opened";
    EXPECT_EQ(opened[1], QStringList{"/decks/later.odp"});
}

TEST(InstanceInbox, RequestIdsMatchTheRequestPattern)
{
    const QString id = InstanceInbox::newRequestId();
    EXPECT_EQ(InstanceInbox::requestIdOf(id + ".open"), id);
    EXPECT_NE(InstanceInbox::newRequestId(), id);
    // Each name breaks one rule: too few characters, another ending, an extra suffix, a character
    // in front, or a capital R. The name after the loop shows that six characters are enough.
    for (const char* name : {"r12345.open", "r123456.ok", "r123456.open.tmp", "xr123456.open", "R123456.open"})
        EXPECT_TRUE(InstanceInbox::requestIdOf(name).isEmpty()) << name;
    EXPECT_EQ(InstanceInbox::requestIdOf("r123456.open"), "r123456");
}

} // namespace instance_test
