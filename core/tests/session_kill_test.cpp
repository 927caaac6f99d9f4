// A real child process (bench/session_drive) edits, saves and copies a deck and
// is SIGKILLed at every save fault point and at seeded moments; the next start
// ("session_drive recover") must find the file whole and the newest copy back.
//
// The default run is short; PELLAVO_KILL_TEST_SECONDS=3600 runs it for an hour,
// PELLAVO_KILL_TEST_CORPUS=1 adds the shared PPTX and ODP corpora, and
// PELLAVO_SESSION_DRIVE names the driver to run.
#include "core/tests/session_support.h"
#include "model/tests/real_deck.h"
#include "model/tests/child_signal.h"
#include "formats/package/package.h"

#include <initializer_list>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <random>

namespace session_kill_test {

using namespace pellavo;
using namespace pellavo::core;
using namespace pellavo::core::testing;

namespace {

// The environment may name another build of the driver (a copy kept apart for a long run).
#ifdef PELLAVO_SESSION_DRIVE
const QString kDrive = qEnvironmentVariable("PELLAVO_SESSION_DRIVE", QStringLiteral(PELLAVO_SESSION_DRIVE));
#else
const QString kDrive = qEnvironmentVariable("PELLAVO_SESSION_DRIVE");
#endif

struct Line {
    QString event;
    QString digest;
    int losses = 0; // "copied D N": objects a generated copy left out
};

std::vector<Line> parse(const QByteArray& text)
{
    std::vector<Line> lines;
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty())
            continue;
        const QStringList parts = line.split(u' ');
        lines.push_back(Line{parts.value(0), parts.value(parts.size() > 2 && parts[0] == u"edit" ? 2 : 1),
                             parts[0] == u"copied" ? parts.value(2).toInt() : 0});
    }
    return lines;
}

struct Outcome {
    int runs = 0;
    int kills = 0;
    int failures = 0;
    int recovered = 0; // kills after which a copy had to come back, and did
};

class KillRun {
public:
    KillRun(const QString& deck, uint64_t seed) : m_deck(deck), m_seed(seed)
    {
        m_file = m_dir.filePath(QStringLiteral("deck.") + QFileInfo(deck).suffix());
        QFile::copy(deck, m_file);
        QFile::setPermissions(m_file, QFile::ReadOwner | QFile::WriteOwner);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("xd")));
        m_env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("xc")));
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_env.remove(QStringLiteral("PELLAVO_SAVE_FAULT"));
    }

    // Runs the drive with `fault` (may be empty), killing it after `killAfterLines`
    // lines of output when given, or `msAfterFirstCopying` milliseconds after it
    // says it started its first recovery copy (or after the first line that
    // begins with `after`, such as its first edit); then recovers and checks.
    // Adds to `outcome`. Answers whether the kill found a first copy under way
    // (copies of unchanged parts on disk, no record yet).
    bool check(const QString& fault, std::optional<int> killAfterLines, Outcome& outcome,
               std::optional<int> msAfterFirstCopying = std::nullopt, const QByteArray& after = "copying ")
    {
        bool midFirstCopy = false;
        checkRun(fault, killAfterLines, msAfterFirstCopying, after, outcome, midFirstCopy);
        return midFirstCopy;
    }

    // The moments of a copy under way that a kill is aimed at.
    enum class Watch {
        none,
        // It has added kRawCopiesSeen raw copies of unchanged parts to the
        // folder since it began (the slow part of a first copy of a large deck).
        rawCopies,
        // Begun while no record was in place (a first copy, or the first since
        // a save), it has put its record there.
        record,
    };

    // Kills the drive at that moment of a copy; the recovery must then bring
    // back the revision that copy holds, whole. Answers whether such a moment came.
    bool checkKillWhen(Watch watch, Outcome& outcome)
    {
        bool hit = false;
        checkRun(QString(), std::nullopt, std::nullopt, "copying ", outcome, hit, watch);
        return hit;
    }

private:
    static constexpr int kRawCopiesSeen = 8;

    void checkRun(const QString& fault, std::optional<int> killAfterLines, std::optional<int> msAfterFirstCopying,
                  const QByteArray& after, Outcome& outcome, bool& midFirstCopy, Watch watch = Watch::none)
    {
        SCOPED_TRACE(QStringLiteral("%1 seed %2 fault '%3' kill after %4 lines, %5 ms after the first '%6' line")
                         .arg(m_deck)
                         .arg(m_seed)
                         .arg(fault)
                         .arg(killAfterLines.value_or(-1))
                         .arg(msAfterFirstCopying.value_or(-1))
                         .arg(QString::fromUtf8(after.trimmed()))
                         .toStdString());
        QProcessEnvironment env = m_env;
        if (!fault.isEmpty())
            env.insert(QStringLiteral("PELLAVO_SAVE_FAULT"), fault);
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(kDrive, {QStringLiteral("run"), QStringLiteral("--seed"), QString::number(m_seed),
                             QStringLiteral("--steps"), QStringLiteral("8"), m_file});
        ASSERT_TRUE(child.waitForStarted(30000));
        QByteArray output;
        int lines = 0;
        bool killedByUs = false;
        std::optional<QElapsedTimer> copying;
        // The raw copies watch: the copy under way, its revision and the raw
        // copies in the folder when it began.
        std::optional<QString> watched;
        qsizetype rawAtStart = 0;
        const auto kill = [&] {
            if (killedByUs)
                return;
            (void)pellavo::test::signalChild(child, SIGKILL);
            killedByUs = true;
        };
        while (child.state() != QProcess::NotRunning) {
            int wait = copying && !killedByUs ? std::max<int>(0, *msAfterFirstCopying - int(copying->elapsed())) : 120000;
            if (watched && !killedByUs)
                wait = 1;
            // A busy disk can hold the drive's syncs for minutes: it is waited for
            // as long as it runs (a hang is the test harness's timeout).
            (void)child.waitForReadyRead(wait);
            if (copying && copying->elapsed() >= *msAfterFirstCopying)
                kill();
            if (watched && !killedByUs
                && (watch == Watch::rawCopies ? rawCopies() >= rawAtStart + kRawCopiesSeen : hasRecord())) {
                kill();
                midFirstCopy = true;
                m_mustRecover = watched;
            }
            while (child.canReadLine()) {
                const QByteArray line = child.readLine();
                output += line;
                ++lines;
                if (killAfterLines && lines >= *killAfterLines)
                    kill();
                if (msAfterFirstCopying && !copying && line.startsWith(after)) {
                    copying.emplace();
                    copying->start();
                    if (*msAfterFirstCopying == 0)
                        kill();
                }
                if (watch != Watch::none && !killedByUs) {
                    const std::vector<Line> parsed = parse(line);
                    const QString event = parsed.empty() ? QString() : parsed.front().event;
                    if (event == u"copying" && (watch == Watch::rawCopies || !hasRecord())) {
                        watched = parsed.front().digest;
                        rawAtStart = rawCopies();
                    } else if (event == u"copied" || event == u"copyfailed" || event == u"kept" || event == u"cleared") {
                        watched.reset(); // that copy is over; watch the next one
                    }
                }
            }
        }
        child.waitForFinished(-1);
        if (killedByUs && copying)
            midFirstCopy = firstCopyUnderWay();
        output += child.readAll();
        const bool killed = child.exitStatus() == QProcess::CrashExit;
        ++outcome.runs;
        if (killed)
            ++outcome.kills;
        const std::vector<Line> run = parse(output);
        ASSERT_FALSE(run.empty());
        ASSERT_EQ(run.front().event, QStringLiteral("opened")) << output.toStdString();

        QProcess recovery;
        recovery.setProcessEnvironment(m_env);
        recovery.start(kDrive, {QStringLiteral("recover"), m_file});
        ASSERT_TRUE(recovery.waitForFinished(-1));
        const QByteArray report = recovery.readAllStandardOutput() + recovery.readAllStandardError();
        const int before = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        if (judge(run, killed, output, report, m_mustRecover))
            ++outcome.recovered;
        if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != before)
            ++outcome.failures;
    }

    // The raw copies in the "base" folders of the data folder.
    qsizetype rawCopies() const
    {
        qsizetype n = 0;
        QDirIterator it(m_dir.filePath(QStringLiteral("xd")), {QStringLiteral("base")}, QDir::Dirs,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            n += QDir(it.next()).entryList(QDir::Files).size();
        return n;
    }

    // Whether a recovery folder of the data folder holds a record.
    bool hasRecord() const
    {
        QDirIterator it(m_dir.filePath(QStringLiteral("xd")), {QStringLiteral("recovery.json")}, QDir::Files,
                        QDirIterator::Subdirectories);
        return it.hasNext();
    }

    // Whether the data folder holds a recovery folder with copies in "base"
    // but no record: a first copy the kill interrupted.
    bool firstCopyUnderWay() const
    {
        QDirIterator it(m_dir.filePath(QStringLiteral("xd")), {QStringLiteral("base")}, QDir::Dirs,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QDir base(it.next());
            if (!base.isEmpty(QDir::Files) && !QFileInfo::exists(base.filePath(QStringLiteral("../recovery.json"))))
                return true;
        }
        return false;
    }

    // Whether a copy had to come back (and the expectations about it were checked).
    // `mustRecover`: the revision of a copy whose record the kill had to find.
    static bool judge(const std::vector<Line>& run, bool killed, const QByteArray& output, const QByteArray& report,
                      const std::optional<QString>& mustRecover)
    {
        const std::string context = "run:\n" + output.toStdString() + "recover:\n" + report.toStdString();
        QString stable;
        std::optional<QString> inflight;
        int lastClear = -1;
        for (int i = 0; i < int(run.size()); ++i) {
            const Line& l = run[size_t(i)];
            if (l.event == u"opened" || l.event == u"saved") {
                stable = l.digest;
                inflight.reset();
            } else if (l.event == u"saving") {
                inflight = l.digest;
            } else if (l.event == u"savefailed") {
                inflight.reset();
            }
            if (l.event == u"saved" || l.event == u"cleared")
                lastClear = i;
        }
        QString file;
        QString leftovers;
        std::optional<Line> recoveredLine;
        QString recoveredState;
        QString lost;
        for (const QByteArray& raw : report.split('\n')) {
            const QStringList parts = QString::fromUtf8(raw).trimmed().split(u' ');
            if (parts[0] == u"file")
                file = parts.value(1);
            else if (parts[0] == u"leftovers")
                leftovers = parts.value(1);
            else if (parts[0] == u"recovered") {
                recoveredLine = Line{parts[0], parts.value(1)};
                recoveredState = parts.value(2);
                lost = parts.value(3);
            }
        }
        EXPECT_TRUE(file == stable || (inflight && file == *inflight)) << context;
        EXPECT_EQ(leftovers, QStringLiteral("0")) << context;
        // A save that reached the file makes older copies stale (they are dropped); when
        // the saved revision looks like the last stable one, which happened is unknown.
        const bool holdsInflight = inflight && file == *inflight;
        if (!killed) {
            EXPECT_FALSE(recoveredLine) << context; // a closed session leaves no copy
            return false;
        }
        if (holdsInflight)
            return false;
        if (mustRecover) {
            EXPECT_TRUE(recoveredLine) << "the copy under way had no record\n" << context;
            if (recoveredLine) {
                EXPECT_EQ(recoveredLine->digest, *mustRecover) << context;
            }
            EXPECT_EQ(lost, QStringLiteral("0")) << context;
            return true;
        }
        std::optional<QString> lastCopied;
        int lastCopiedAt = -1;
        int lastCopiedLosses = 0;
        for (int i = lastClear + 1; i < int(run.size()); ++i) {
            if (run[size_t(i)].event == u"copied") {
                lastCopied = run[size_t(i)].digest;
                lastCopiedAt = i;
                lastCopiedLosses = run[size_t(i)].losses;
            }
        }
        QStringList allowed;
        if (lastCopied)
            allowed.push_back(*lastCopied);
        for (int i = std::max(lastCopiedAt, lastClear) + 1; i < int(run.size()); ++i)
            if (run[size_t(i)].event == u"copying")
                allowed.push_back(run[size_t(i)].digest);
        // A first copy cut short may have left a record or none; one it left
        // holds its revision whole.
        if (!lastCopied && (!recoveredLine || allowed.isEmpty()))
            return false;
        EXPECT_TRUE(recoveredLine) << context;
        // A copy generated anew lacks the objects it said it left out, so it
        // cannot rebuild to its revision; it must report them, though. (An
        // unfinished copy may be such a copy too.)
        const bool unfinished = allowed.size() > 1 || !lastCopied;
        if (lost != QStringLiteral("0") && (lastCopiedLosses > 0 || unfinished)) {
            if (lastCopiedLosses > 0 && !unfinished) {
                EXPECT_EQ(lost, QString::number(lastCopiedLosses)) << context;
            }
            return true;
        }
        if (recoveredLine) {
            EXPECT_TRUE(allowed.contains(recoveredLine->digest)) << context;
        }
        EXPECT_EQ(lost, QStringLiteral("0")) << context;
        return true;
    }

    QTemporaryDir m_dir;
    std::optional<QString> m_mustRecover;
    QString m_deck;
    QString m_file;
    uint64_t m_seed;
    QProcessEnvironment m_env;
};

QStringList corpus()
{
    QStringList decks;
    if (qEnvironmentVariableIntValue("PELLAVO_KILL_TEST_CORPUS") == 0)
        return decks;
    for (const char* folder : {"pptx-corpus", "odp-corpus"}) {
        QDirIterator it(QStringLiteral(PELLAVO_SHARED_DATA) + u'/' + QLatin1StringView(folder),
                        {QStringLiteral("*.pptx"), QStringLiteral("*.odp")}, QDir::Files);
        while (it.hasNext())
            decks.push_back(it.next());
    }
    decks.sort();
    return decks;
}

// A deck of many slides, each with a text box: a first recovery copy of it
// writes hundreds of files, long enough to be killed in the middle.
QString writeLargeDeck(SessionFixture& f, int slides)
{
    using namespace pellavo::model;
    namespace real = pellavo::model::testing::real;
    std::vector<EntityRef> entities;
    QStringList slideIds;
    for (int s = 1; s <= slides; ++s) {
        const QString slideId = QStringLiteral("s%1").arg(s);
        const QString id = QStringLiteral("o%1").arg(s);
        entities.push_back(real::shape(id, slideId, TextBody::plain(QStringLiteral("Texto %1").arg(s))));
        entities.push_back(real::slide(slideId, "l1", {id}));
        slideIds << slideId;
    }
    entities.push_back(real::root(slideIds, {"m1"}));
    entities.push_back(real::theme("t1"));
    entities.push_back(real::master("m1", "t1", {"l1"}));
    entities.push_back(real::layout("l1", "m1"));
    auto session = f.env->createNew(Presentation::fromEntities(entities), f.newId());
    const QString path = f.path(QStringLiteral("large.pptx"));
    if (await(session->save(path)) != SaveAttempt::saved)
        throw std::runtime_error("the large deck was not written");
    await(session->close());
    return path;
}

// Kills a drive of `deck` twice at each delay after its first `after` line; the
// runs whose kill fell inside the window that line opens.
int killTwiceAtEach(const QString& deck, uint64_t seed, std::initializer_list<int> delaysMs, Outcome& outcome,
                    const QByteArray& after = "copying ")
{
    int midway = 0;
    for (const int ms : delaysMs)
        for (int repeat = 0; repeat < 2; ++repeat)
            if (KillRun(deck, seed++).check(QString(), std::nullopt, outcome, ms, after))
                ++midway;
    return midway;
}

// One person's edit and the copy that follows it (`session_drive edit`): the
// copy its timer starts, or one asked for a while after the edit (as a logout's
// SIGTERM or the window losing focus asks), killed `ms` after the copy began.
struct EditKill {
    bool copyBegan = false;
    // Why the kill says nothing of the moment it aims at: the machine left the
    // copy no package staged in the pause, or its disk job not yet its turn.
    std::optional<std::string> unjudged;
    QString opened;
    QString edited;
    QString recovered; // empty when nothing was offered
    QString file;
    QString leftovers;
    std::string context;
};

// Whether a thread of `pid` whose name begins with `name` is running or waiting
// for a processor (rather than for a lock, a signal or the disk).
bool threadRunnable(qint64 pid, const QByteArray& name)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        QFile stat(tasks.filePath(task + QStringLiteral("/stat")));
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith(name) || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype state = line.lastIndexOf(')') + 2;
        if (state > 1 && state < line.size() && line[state] == 'R')
            return true;
    }
    return false;
}

// Whether a file of that name is anywhere under `folder`.
bool anyFileNamed(const QString& folder, const QString& name)
{
    QDirIterator it(folder, {name}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    return it.hasNext();
}

EditKill killAfterTheCopyBegins(const QString& deck, uint64_t seed, int ms, bool askedFor)
{
    EditKill out;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("deck.pptx"));
    QFile::copy(deck, file);
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("xd")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("xc")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QStringList args{QStringLiteral("edit"), QStringLiteral("--seed"), QString::number(seed), QStringLiteral("--delay"),
                     QStringLiteral("1500")};
    if (askedFor)
        args << QStringLiteral("--now-after") << QStringLiteral("700");
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(kDrive, args << file);
    if (!child.waitForStarted(30000))
        return out;
    QByteArray output;
    bool killed = false;
    while (!killed && child.state() != QProcess::NotRunning) {
        child.waitForReadyRead(1000);
        while (!killed && child.canReadLine()) {
            const QByteArray line = child.readLine();
            output += line;
            const QStringList parts = QString::fromUtf8(line).trimmed().split(u' ');
            if (parts[0] == u"opened")
                out.opened = parts.value(1);
            else if (parts[0] == u"edit")
                out.edited = parts.value(2);
            else if (parts[0] == u"copying") {
                out.copyBegan = true;
                QElapsedTimer since;
                since.start();
                while (since.nsecsElapsed() < qint64(ms) * 1000000)
                    ;
                // Told before the copy is announced, the disk job that puts the
                // record in place is woken: still runnable, the machine has not
                // yet given it the moment the move takes.
                const bool recordJobWaiting = threadRunnable(child.processId(), "pellavo.recover");
                (void)pellavo::test::signalChild(child, SIGKILL);
                killed = true;
                // The files are as the kill left them.
                const QString data = dir.filePath(QStringLiteral("xd"));
                if (!anyFileNamed(data, QStringLiteral("recovery.json"))) {
                    if (!anyFileNamed(data, QStringLiteral(".recovery.json.ahead")))
                        out.unjudged = "no record was written ahead in the pause before the copy";
                    else if (recordJobWaiting)
                        out.unjudged = "the disk job told to put the record in place was still waiting for a processor";
                }
            }
        }
    }
    child.waitForFinished(60000);
    output += child.readAll();
    QProcess recovery;
    recovery.setProcessEnvironment(env);
    recovery.start(kDrive, {QStringLiteral("recover"), file});
    recovery.waitForFinished(-1);
    const QByteArray report = recovery.readAllStandardOutput() + recovery.readAllStandardError();
    for (const QByteArray& raw : report.split('\n')) {
        const QStringList parts = QString::fromUtf8(raw).trimmed().split(u' ');
        if (parts[0] == u"recovered")
            out.recovered = parts.value(1);
        else if (parts[0] == u"file")
            out.file = parts.value(1);
        else if (parts[0] == u"leftovers")
            out.leftovers = parts.value(1);
    }
    out.context = "run:\n" + output.toStdString() + "recover:\n" + report.toStdString();
    return out;
}

} // namespace

// A first copy whose package was staged while the editing paused begins by
// moving its record into place: killed the moment after it starts, by its
// timer or asked for, it keeps the edit whole, the file untouched.
TEST(SessionKill, AKillJustAfterAFirstCopyBeginsKeepsTheEdit)
{
    if (kDrive.isEmpty() || !QFileInfo::exists(kDrive))
        GTEST_SKIP() << "session_drive was not built";
    SessionFixture f;
    const QString deck = writeLargeDeck(f, 400);
    uint64_t seed = 1;
    for (const bool askedFor : {false, true}) {
        for (const int ms : {0, 1, 2, 5}) {
            for (int repeat = 0; repeat < 2; ++repeat) {
                SCOPED_TRACE(QStringLiteral("%1, killed %2 ms after it began, from seed %3")
                                 .arg(askedFor ? QStringLiteral("a copy asked for") : QStringLiteral("the timer's copy"))
                                 .arg(ms)
                                 .arg(seed)
                                 .toStdString());
                // A kill the machine made say nothing (see EditKill::unjudged) is
                // tried again; the last try is judged whatever its reason, so a
                // copy that never writes its record ahead, or whose job does
                // other work before the move, still loses the edit here.
                EditKill run;
                for (int attempt = 0; attempt < 3; ++attempt) {
                    run = killAfterTheCopyBegins(deck, seed++, ms, askedFor);
                    if (!run.unjudged || attempt == 2)
                        break;
                    std::printf("[ NOTE     ] kill of seed %d tried again: %s\n", int(seed - 1),
                                run.unjudged->c_str());
                }
                ASSERT_TRUE(run.copyBegan) << run.context;
                ASSERT_FALSE(run.edited.isEmpty()) << run.context;
                EXPECT_NE(run.edited, run.opened) << run.context;
                EXPECT_EQ(run.recovered, run.edited) << "the edit was lost\n" << run.context;
                EXPECT_EQ(run.file, run.opened) << run.context;
                EXPECT_EQ(run.leftovers, QStringLiteral("0")) << run.context;
            }
        }
    }
}

TEST(SessionKill, AKillDuringTheFirstCopyOfALargeDeckLeavesTheFileWholeAndNothingBehind)
{
    if (kDrive.isEmpty() || !QFileInfo::exists(kDrive))
        GTEST_SKIP() << "session_drive was not built";
    SessionFixture f;
    const QString deck = writeLargeDeck(f, 400);
    Outcome outcome;
    // Spread over the copy's length, and beyond it (the runs may copy at different steps).
    const int midway =
        killTwiceAtEach(deck, 1, {0, 1, 2, 4, 5, 8, 10, 15, 20, 30, 60, 110, 150, 200, 250, 400}, outcome);
    std::printf("first copy kills: %d runs, %d killed, %d during a first copy, %d brought a copy back\n", outcome.runs,
                outcome.kills, midway, outcome.recovered);
    EXPECT_EQ(outcome.failures, 0);
    // The kills must have hit copies under way, or the test shows nothing.
    EXPECT_GT(midway, 0);
}

// A first copy of a large deck copies hundreds of unchanged parts, but puts
// its record in place before anything slow (those copies, the waits for the
// device): from then on, and while it makes them, a kill keeps the edit.
TEST(SessionKill, AKillOnceTheFirstCopysRecordIsInPlaceOrWhileItMakesItsRawCopiesKeepsTheEdit)
{
    if (kDrive.isEmpty() || !QFileInfo::exists(kDrive))
        GTEST_SKIP() << "session_drive was not built";
    SessionFixture f;
    const QString deck = writeLargeDeck(f, 400);
    struct Case {
        KillRun::Watch watch;
        const char* moment;
        uint64_t firstSeed;
        int hitsWanted;
    };
    for (const Case& c : {Case{KillRun::Watch::rawCopies, "while raw copies were made", 300, 4},
                          Case{KillRun::Watch::record, "once a first copy's record was in place", 400, 6}}) {
        SCOPED_TRACE(c.moment);
        Outcome outcome;
        int hits = 0;
        for (uint64_t seed = c.firstSeed; seed < c.firstSeed + 30 && hits < c.hitsWanted; ++seed)
            if (KillRun(deck, seed).checkKillWhen(c.watch, outcome))
                ++hits;
        std::printf("kills %s: %d of %d runs\n", c.moment, hits, outcome.runs);
        EXPECT_EQ(outcome.failures, 0);
        EXPECT_GT(hits, 0);
    }
}

// The raw copies start at the first edit, while the copy's timer runs: a
// kill then, or during the copy that takes them, loses neither the file nor
// an earlier copy, and leaves nothing behind.
TEST(SessionKill, AKillWhileTheFirstEditIsAwaitingItsCopyLeavesTheFileWholeAndNothingBehind)
{
    if (kDrive.isEmpty() || !QFileInfo::exists(kDrive))
        GTEST_SKIP() << "session_drive was not built";
    SessionFixture f;
    const QString deck = writeLargeDeck(f, 400);
    Outcome outcome;
    const int midway = killTwiceAtEach(deck, 100, {0, 2, 5, 10, 20, 40, 80, 160, 320}, outcome, "edit ");
    std::printf("kills after the first edit: %d runs, %d killed, %d with raw copies and no record\n", outcome.runs,
                outcome.kills, midway);
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_GT(midway, 0);
}

TEST(SessionKill, AKillAnywhereLeavesTheFileWholeAndTheNewestCopyOffered)
{
    if (kDrive.isEmpty() || !QFileInfo::exists(kDrive))
        GTEST_SKIP() << "session_drive was not built";
    SessionFixture f;
    QStringList decks{f.writeDeck(QStringLiteral("small.pptx")), f.writeDeck(QStringLiteral("small.odp"))};
    decks += corpus();
    const int seconds = qEnvironmentVariableIntValue("PELLAVO_KILL_TEST_SECONDS");
    const char* points[] = {"1", "2", "2.5", "3", "4", "5", "6", "7", "8"};
    Outcome outcome;
    QElapsedTimer clock;
    clock.start();
    std::mt19937_64 random(48);
    uint64_t seed = 1;
    do {
        for (const QString& deck : decks) {
            for (const char* point : points) {
                KillRun(deck, seed++).check(QString::fromLatin1(point) + QStringLiteral(":kill"), std::nullopt, outcome);
            }
            for (int moment = 0; moment < 3; ++moment)
                KillRun(deck, seed++).check(QString(), int(2 + random() % 14), outcome);
            if (seconds > 0 && clock.elapsed() > seconds * 1000LL)
                break;
        }
    } while (seconds > 0 && clock.elapsed() < seconds * 1000LL);
    std::printf("kill test: %d runs, %d killed, %d with a copy to bring back, %d failed, %lld s\n", outcome.runs,
                outcome.kills, outcome.recovered, outcome.failures, clock.elapsed() / 1000);
    EXPECT_GT(outcome.kills, outcome.runs / 3);
}

// The chart parts (and everything else) of a package, by name.
QStringList entryNames(const QString& path)
{
    QStringList names;
    try {
        formats::Package package = formats::openPackageFile(path);
        for (const formats::ZipEntry& e : package.index().entries())
            names << e.name;
        package.close();
    } catch (...) {
    }
    names.sort();
    return names;
}

// Another program writes a deck over the open file in place (the same file,
// new bytes) right after it opened; the drive edits on, its plain saves
// refused, and is killed once a recovery copy is written. The copy holds all
// that the file held when it was opened, the parts only preserved included:
// the recovered deck saved elsewhere has every one, and the file keeps the
// other program's bytes.
TEST(SessionKill, ADeckWrittenOverInPlaceComesBackWholeFromItsRecoveryCopy)
{
    if (kDrive.isEmpty() || !QFileInfo::exists(kDrive))
        GTEST_SKIP() << "session_drive was not built";
    const QString shared = QStringLiteral(PELLAVO_SHARED_DATA) + QStringLiteral("/pptx-corpus/");
    const QString deck = shared + QStringLiteral("features__steps__test_files__cht-chart-type.pptx");
    const QString other = shared + QStringLiteral("features__steps__test_files__cht-charts.pptx");
    if (!QFileInfo::exists(deck) || !QFileInfo::exists(other))
        GTEST_SKIP() << "the shared corpus is absent";
    const QStringList opened = entryNames(deck);
    const QStringList charts = opened.filter(QStringLiteral("ppt/charts/"));
    ASSERT_GT(charts.size(), 0);
    QProcess dump;
    dump.start(kDrive, {QStringLiteral("dump"), other});
    ASSERT_TRUE(dump.waitForFinished(60000));
    const QString otherDigest = QString::fromUtf8(dump.readAllStandardOutput()).trimmed().section(u' ', 1);
    ASSERT_FALSE(otherDigest.isEmpty());
    int killedAfterACopy = 0;
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(QStringLiteral("seed %1").arg(seed).toStdString());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("deck.pptx"));
        ASSERT_TRUE(QFile::copy(deck, file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("xd")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("xc")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("PELLAVO_SAVE_FAULT"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(kDrive, {QStringLiteral("run"), QStringLiteral("--seed"), QString::number(seed),
                             QStringLiteral("--steps"), QStringLiteral("12"), QStringLiteral("--overwrite-with"), other,
                             file});
        ASSERT_TRUE(child.waitForStarted(30000));
        QByteArray output;
        bool killed = false;
        while (child.state() != QProcess::NotRunning && !killed) {
            child.waitForReadyRead(1000);
            while (child.canReadLine() && !killed) {
                const QByteArray line = child.readLine();
                output += line;
                if (line.startsWith("copied ")) {
                    (void)pellavo::test::signalChild(child, SIGKILL);
                    killed = true;
                }
            }
        }
        child.waitForFinished(-1);
        output += child.readAll();
        const std::vector<Line> run = parse(output);
        ASSERT_GE(run.size(), 2u) << output.toStdString();
        ASSERT_EQ(run[1].event, QStringLiteral("overwritten")) << output.toStdString();
        for (const Line& l : run)
            EXPECT_NE(l.event, QStringLiteral("saved")) << "a plain save overwrote the other program's file\n"
                                                        << output.toStdString();
        if (!killed)
            continue;
        ++killedAfterACopy;
        // Lines already on their way when the kill came follow it.
        const auto last = std::find_if(run.rbegin(), run.rend(), [](const Line& l) { return l.event == u"copied"; });
        ASSERT_NE(last, run.rend()) << output.toStdString();
        const Line copied = *last;
        EXPECT_EQ(copied.losses, 0) << "the copy was generated anew\n" << output.toStdString();

        const QString out = dir.filePath(QStringLiteral("recovered.pptx"));
        QProcess recovery;
        recovery.setProcessEnvironment(env);
        recovery.start(kDrive, {QStringLiteral("recover"), file, out});
        ASSERT_TRUE(recovery.waitForFinished(-1));
        const QByteArray report = recovery.readAllStandardOutput() + recovery.readAllStandardError();
        const std::string context = "run:\n" + output.toStdString() + "recover:\n" + report.toStdString();
        std::optional<QStringList> recovered;
        QString onDisk;
        for (const QByteArray& raw : report.split('\n')) {
            const QStringList parts = QString::fromUtf8(raw).trimmed().split(u' ');
            if (parts[0] == u"recovered")
                recovered = parts;
            else if (parts[0] == u"file")
                onDisk = parts.value(1);
        }
        ASSERT_TRUE(recovered) << context;
        EXPECT_EQ(recovered->value(1), copied.digest) << context;
        EXPECT_EQ(recovered->value(2), QStringLiteral("changed")) << context;
        EXPECT_EQ(recovered->value(3), QStringLiteral("0")) << "entries lost\n" << context;
        // The revision copied came back whole (the objects the editor only
        // preserves count in the digest); the chart parts are the opened
        // file's own, byte for byte (a slide the run deleted takes its charts).
        const QStringList back = entryNames(out).filter(QStringLiteral("ppt/charts/"));
        EXPECT_FALSE(back.isEmpty()) << context;
        formats::Package was = formats::openPackageFile(deck);
        formats::Package now = formats::openPackageFile(out);
        for (const QString& part : back) {
            EXPECT_TRUE(charts.contains(part)) << part.toStdString();
            if (charts.contains(part)) {
                EXPECT_EQ(was.readBytes(part), now.readBytes(part)) << part.toStdString();
            }
        }
        was.close();
        now.close();
        EXPECT_EQ(onDisk, otherDigest) << "the other program's file was touched\n" << context;
    }
    EXPECT_GT(killedAfterACopy, 0) << "no run wrote a copy to be killed after";
}

} // namespace session_kill_test
