#include "formats/digest/sha256_sink.h"
#include "formats/zip/byte_source.h"
#include "formats/package/durable_io.h"
#include "formats/zip/package_problem.h"
#include "formats/package/safe_write.h"
#include "formats/package/save_journal.h"
#include "formats/zip/zip_index.h"
#include "formats/zip/byte_sink.h"
#include "formats/zip/zip_writer.h"
#include "formats/tests/small_disk.h"
#include "formats/tests/traced_calls.h"

#include "model/base/sha256.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <optional>
#include <set>
#include <cstdlib>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace safe_write_test {

using namespace pellavo::formats;

namespace {

NewEntry newEntry(const char* name, QByteArray bytes, bool store = false)
{
    NewEntry e;
    e.name = QString::fromLatin1(name);
    e.bytes = std::move(bytes);
    e.store = store;
    return e;
}

// A small deck-like package; `tag` makes the content of two versions differ.
std::vector<PlannedEntry> deck(const QByteArray& tag)
{
    std::vector<PlannedEntry> out;
    out.emplace_back(newEntry("[Content_Types].xml", "<Types>" + tag + "</Types>"));
    out.emplace_back(newEntry("ppt/presentation.xml", "<p:presentation>" + tag.repeated(200) + "</p:presentation>"));
    out.emplace_back(newEntry("ppt/slides/slide1.xml", "<p:sld>" + tag.repeated(3000) + "</p:sld>"));
    out.emplace_back(newEntry("ppt/media/image1.png", QByteArray(5000, 'x') + tag, true));
    return out;
}

QByteArray archiveOf(const std::vector<PlannedEntry>& entries)
{
    MemoryByteSink sink;
    (void)ZipWriter::write(entries, sink);
    return sink.takeBytes();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

FileIdentity identityOf(const QString& path)
{
    auto source = FileByteSource::open(path);
    FileIdentity id{source->length(), ZipIndex::scan(source).centralDigest()};
    source->close();
    return id;
}

const QRegularExpression kPartName(QStringLiteral("^\\.~deck\\.pptx\\.[0-9a-f]{8}\\.pellavo-part$"));

// The port of the platform with a hook around each operation, to look at the
// temporary file while the save runs or to make an operation misbehave.
class ProbePlatform final : public SafeWritePlatform {
public:
    std::function<void(const QString&)> duringFlush;
    std::function<void(const QString&, const QString&)> replaceWith;
    bool keepsFile = false;
    mutable QString partPath;
    mutable mode_t modeAtFlush = 0;

    QString partPathFor(const QString& destination) const override
    {
        partPath = PosixSafeWritePlatform::instance.partPathFor(destination);
        return partPath;
    }
    void flush(const QString& path) const override
    {
        modeAtFlush = modeOf(path);
        if (duringFlush)
            duringFlush(path);
        PosixSafeWritePlatform::instance.flush(path);
    }
    void copyMetadata(const QString& from, const QString& to) const override
    {
        PosixSafeWritePlatform::instance.copyMetadata(from, to);
    }
    void replace(const QString& temporary, const QString& destination) const override
    {
        if (replaceWith)
            replaceWith(temporary, destination);
        else
            PosixSafeWritePlatform::instance.replace(temporary, destination);
    }
    bool replaceKeepsFile() const override { return keepsFile; }
};

class SafeWrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + QStringLiteral("/docs");
        ASSERT_TRUE(QDir().mkpath(folder));
        dest = folder + QStringLiteral("/deck.pptx");
        journalFile = dir.path() + QStringLiteral("/saves/sessao-1.json");
        oldBytes = archiveOf(deck("old"));
        newBytes = archiveOf(deck("new"));
        oldMask = ::umask(022);
    }
    void TearDown() override { ::umask(oldMask); }

    void putOld() { writeFile(dest, oldBytes); }

    // Every name in the destination's folder, hidden ones included.
    QStringList folderNames() const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }

    QTemporaryDir dir;
    QString folder;
    QString dest;
    QString journalFile;
    QByteArray oldBytes;
    QByteArray newBytes;
    mode_t oldMask = 022;
};

TEST_F(SafeWrite, NewDocumentIsWrittenWholeWithUsualPermissionsAndNoLeftovers)
{
    FileSaveJournal journal(journalFile, QStringLiteral("sessao-1"));
    SafeWriteOptions options;
    options.journal = &journal;
    const SaveOutcome outcome = SafePackageWriter::write(dest, deck("new"), options);

    EXPECT_EQ(outcome.path, dest);
    EXPECT_EQ(readFile(dest), newBytes);
    EXPECT_EQ(outcome.sha256, pellavo::model::sha256Hex(newBytes));
    EXPECT_EQ(folderNames(), QStringList{QStringLiteral("deck.pptx")});
    EXPECT_FALSE(QFile::exists(journalFile));
    EXPECT_FALSE(journal.current().has_value());
    EXPECT_EQ(modeOf(dest), mode_t(0644));
}

TEST_F(SafeWrite, ReplacesTheOldFileWithoutWritingIntoItAndKeepsItsPermissions)
{
    putOld();
    ASSERT_EQ(::chmod(QFile::encodeName(dest).constData(), 0640), 0);
    struct stat before {};
    ::stat(QFile::encodeName(dest).constData(), &before);
    // A reader holding the old file open keeps reading the old bytes whole.
    QFile reader(dest);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));

    ProbePlatform platform;
    SafeWriteOptions options;
    options.platform = &platform;
    options.expected = identityOf(dest);
    SafePackageWriter::write(dest, deck("new"), options);

    struct stat after {};
    ::stat(QFile::encodeName(dest).constData(), &after);
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(reader.readAll(), oldBytes);
    EXPECT_EQ(readFile(dest), newBytes);
    EXPECT_EQ(modeOf(dest), mode_t(0640));
    EXPECT_EQ(platform.modeAtFlush, mode_t(0600)) << "the temporary file is private while it is written";
    EXPECT_TRUE(kPartName.match(QFileInfo(platform.partPath).fileName()).hasMatch()) << platform.partPath.toStdString();
    EXPECT_EQ(QFileInfo(platform.partPath).absolutePath(), QFileInfo(dest).absolutePath());
    EXPECT_EQ(folderNames(), QStringList{QStringLiteral("deck.pptx")});
}

TEST_F(SafeWrite, TemporaryNamesAreFreshAndFallBackToSemNome)
{
    const QString a = PosixSafeWritePlatform::instance.partPathFor(dest);
    const QString b = PosixSafeWritePlatform::instance.partPathFor(dest);
    EXPECT_NE(a, b);
    EXPECT_TRUE(kPartName.match(QFileInfo(a).fileName()).hasMatch()) << a.toStdString();
    EXPECT_TRUE(a.startsWith(folder + QStringLiteral("/.~deck.pptx.")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^/\\.~sem-nome\\.[0-9a-f]{8}\\.pellavo-part$"))
                    .match(PosixSafeWritePlatform::instance.partPathFor(QStringLiteral("/")))
                    .hasMatch());
    EXPECT_TRUE(PosixSafeWritePlatform::instance.partPathFor(QStringLiteral("deck.pptx"))
                    .startsWith(QStringLiteral("./.~deck.pptx.")));
}

TEST_F(SafeWrite, ReachesEverySavePointInOrderWithTheMidwayPointInsideTheArchive)
{
    std::vector<SavePoint> reached;
    qint64 sizeAtMidway = -1;
    ProbePlatform platform;
    SafeWriteOptions options;
    options.platform = &platform;
    options.fault = [&](const SavePoint& p) {
        reached.push_back(p);
        if (p.midway)
            sizeAtMidway = QFileInfo(platform.partPath).size();
    };
    SafePackageWriter::write(dest, deck("new"), options);

    using S = SaveStep;
    const std::vector<SavePoint> expected{
        {S::journal, false}, {S::writeTemporary, false}, {S::writeTemporary, true}, {S::flush, false},
        {S::verifyTemporary, false}, {S::metadata, false}, {S::swap, false}, {S::verifyInPlace, false},
        {S::finish, false}};
    EXPECT_EQ(reached, expected);
    EXPECT_GT(sizeAtMidway, 0);
    EXPECT_LT(sizeAtMidway, newBytes.size());

    // One entry: no middle to stop in.
    reached.clear();
    std::vector<PlannedEntry> one;
    one.emplace_back(newEntry("only.xml", "<a/>"));
    SafePackageWriter::write(dest, one, options);
    EXPECT_EQ(std::count_if(reached.begin(), reached.end(), [](const SavePoint& p) { return p.midway; }), 0);
    EXPECT_EQ(reached.size(), expected.size() - 1);
}

struct FaultRow {
    const char* setting;
    SaveStep step;
    SaveFailureReason reason;
    bool newInPlace;   // the destination holds the new file afterwards
    bool journalKept;  // the journal record stays for the next start
};

TEST_F(SafeWrite, InjectedFaultsFailAtTheirStepAndLeaveOldOrNewFileAndCleanState)
{
    using S = SaveStep;
    using R = SaveFailureReason;
    const FaultRow rows[] = {
        {"1:throw", S::journal, R::injected, false, false},
        {"2:throw", S::writeTemporary, R::injected, false, false},
        {"2.5:throw", S::writeTemporary, R::injected, false, false},
        {"3:throw", S::flush, R::injected, false, false},
        {"4:throw", S::verifyTemporary, R::injected, false, false},
        {"5:throw", S::metadata, R::injected, false, false},
        {"6:throw", S::swap, R::injected, false, false},
        {"7:throw", S::verifyInPlace, R::injected, true, true},
        {"8:throw", S::finish, R::injected, true, true},
        // A full disk is a full disk wherever it happens, until the new file is in place.
        {"1:diskfull", S::journal, R::diskFull, false, false},
        {"2:diskfull", S::writeTemporary, R::diskFull, false, false},
        {"2.5:diskfull", S::writeTemporary, R::diskFull, false, false},
        {"3:diskfull", S::flush, R::diskFull, false, false},
        {"4:diskfull", S::verifyTemporary, R::diskFull, false, false},
        {"5:diskfull", S::metadata, R::diskFull, false, false},
        {"6:diskfull", S::swap, R::diskFull, false, false},
        {"7:diskfull", S::verifyInPlace, R::verifyInPlaceFailed, true, true},
        {"8:diskfull", S::finish, R::verifyInPlaceFailed, true, true},
    };
    for (const FaultRow& row : rows) {
        SCOPED_TRACE(row.setting);
        putOld();
        QFile::remove(journalFile);
        ASSERT_EQ(::setenv("PELLAVO_SAVE_FAULT", row.setting, 1), 0);
        const std::optional<SaveFault> fault = SaveFault::fromEnvironment();
        ::unsetenv("PELLAVO_SAVE_FAULT");
        ASSERT_TRUE(fault.has_value());

        FileSaveJournal journal(journalFile, QStringLiteral("sessao-1"));
        SafeWriteOptions options;
        options.journal = &journal;
        options.fault = saveFaultHook(*fault);
        try {
            SafePackageWriter::write(dest, deck("new"), options);
            ADD_FAILURE() << "the save went through";
        } catch (const SaveFailure& f) {
            EXPECT_EQ(f.step(), row.step) << f.toString().toStdString();
            EXPECT_EQ(f.reason(), row.reason) << f.toString().toStdString();
            EXPECT_FALSE(f.keptCopy().has_value());
        }
        EXPECT_EQ(readFile(dest), row.newInPlace ? newBytes : oldBytes);
        EXPECT_EQ(folderNames(), QStringList{QStringLiteral("deck.pptx")}) << "temporary file left behind";
        const std::optional<JournalRecord> record = FileSaveJournal::readRecord(journalFile);
        EXPECT_EQ(record.has_value(), row.journalKept);
        if (record) {
            EXPECT_EQ(record->destination, dest);
            EXPECT_EQ(record->sha256, pellavo::model::sha256Hex(newBytes));
        }
    }
}

TEST_F(SafeWrite, FaultSettingsOutsideTheFormGiveNoFault)
{
    for (const char* text : {"0:throw", "9:kill", "2.4:throw", "4:explode", "4:throw ", "", "10:throw", "٤:throw"})
        EXPECT_FALSE(SaveFault::parse(QString::fromUtf8(text)).has_value()) << text;
    EXPECT_EQ(SaveFault::parse(QStringLiteral("2.5:pause")),
              (SaveFault{{SaveStep::writeTemporary, true}, SaveFaultKind::pause}));
    EXPECT_EQ(SaveFault::parse(QStringLiteral("8:kill")), (SaveFault{{SaveStep::finish, false}, SaveFaultKind::kill}));
    EXPECT_EQ(SaveFailure(SaveStep::verifyTemporary, SaveFailureReason::injected).toString(),
              QStringLiteral("SaveFailure(verifyTemporary, injected)"));
    EXPECT_EQ(SaveFaultError({SaveStep::writeTemporary, true}).toString(),
              QStringLiteral("SaveFaultError(SavePoint(writeTemporary, midway))"));
}

// Kills a real child process at each save point: whatever the moment, the
// destination holds the old or the new archive whole, and the journal names
// what the next start must settle.
TEST_F(SafeWrite, KillAtAnyPointLeavesTheOldOrTheNewFileIntact)
{
    const char* settings[] = {"1:kill", "2:kill", "2.5:kill", "3:kill", "4:kill",
                              "5:kill", "6:kill", "7:kill", "8:kill"};
    for (const char* setting : settings) {
        SCOPED_TRACE(setting);
        for (const QString& name : folderNames())
            QFile::remove(folder + u'/' + name);
        putOld();
        QFile::remove(journalFile);
        const SaveFault fault = *SaveFault::parse(QString::fromLatin1(setting));

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FileSaveJournal journal(journalFile, QStringLiteral("sessao-1"));
            SafeWriteOptions options;
            options.journal = &journal;
            options.fault = saveFaultHook(fault);
            try {
                SafePackageWriter::write(dest, deck("new"), options);
            } catch (...) {
                ::_exit(3);
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

        const bool newInPlace = fault.point.step >= SaveStep::verifyInPlace;
        EXPECT_EQ(readFile(dest), newInPlace ? newBytes : oldBytes);
        EXPECT_NO_THROW((void)ZipIndex::scan(FileByteSource::open(dest)));
        const std::optional<JournalRecord> record = FileSaveJournal::readRecord(journalFile);
        if (fault.point.step == SaveStep::journal) {
            EXPECT_FALSE(record.has_value());
            EXPECT_EQ(folderNames(), QStringList{QStringLiteral("deck.pptx")});
            continue;
        }
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->destination, dest);
        EXPECT_TRUE(kPartName.match(QFileInfo(record->temporary).fileName()).hasMatch());
        // Anything left beside the destination is the temporary the journal names.
        for (const QString& name : folderNames()) {
            if (name != QLatin1StringView("deck.pptx")) {
                EXPECT_EQ(folder + u'/' + name, record->temporary);
            }
        }
        EXPECT_EQ(record->sha256.has_value(), fault.point.step > SaveStep::flush);
        if (newInPlace) {
            EXPECT_EQ(record->sha256, pellavo::model::sha256Hex(newBytes));
        }
    }
}

TEST_F(SafeWrite, PausedSaveReportsItsPointAndHoldsTheOldFile)
{
    putOld();
    const QString marker = dir.path() + QStringLiteral("/marks/pausa");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SafeWriteOptions options;
        options.fault = saveFaultHook(*SaveFault::parse(QStringLiteral("5:pause")), [&](const SavePoint& p) {
            QDir().mkpath(QFileInfo(marker).absolutePath());
            writeFileAtomically(marker, "PAUSA " + p.toString().toUtf8());
        });
        try {
            SafePackageWriter::write(dest, deck("new"), options);
        } catch (...) {
        }
        ::_exit(0);
    }
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(marker) && clock.elapsed() < 20000)
        ::usleep(20000);
    const QByteArray text = readFile(marker);
    const QStringList names = folderNames();
    const QByteArray atDestination = readFile(dest);
    int status = 0;
    const pid_t exited = ::waitpid(child, &status, WNOHANG);
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);

    EXPECT_EQ(exited, 0) << "a paused save does not return";
    EXPECT_EQ(text, QByteArray("PAUSA SavePoint(metadata)"));
    EXPECT_EQ(atDestination, oldBytes);
    ASSERT_EQ(names.size(), 2);
    EXPECT_TRUE(kPartName.match(names[0]).hasMatch()) << names[0].toStdString();
    EXPECT_EQ(readFile(folder + u'/' + names[0]), newBytes) << "the verified temporary waits complete";
}

// Root ignores permission bits; the immutable flag stops it too.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const QString& path) : m_path(QFile::encodeName(path))
    {
        ::chmod(m_path.constData(), 0444);
        if (::geteuid() == 0)
            m_immutable = setFlag(true);
    }
    ~ReadOnlyFile()
    {
        if (m_immutable)
            setFlag(false);
        ::chmod(m_path.constData(), 0644);
    }
    [[nodiscard]] bool isReadOnly() const
    {
        const int fd = ::open(m_path.constData(), O_WRONLY | O_APPEND);
        if (fd >= 0)
            ::close(fd);
        return fd < 0;
    }

private:
    bool setFlag(bool on)
    {
        const int fd = ::open(m_path.constData(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }

    QByteArray m_path;
    bool m_immutable = false;
};

TEST_F(SafeWrite, ReadOnlyDestinationFailsAtPrepareBeforeAnyTemporaryFile)
{
    putOld();
    const ReadOnlyFile readOnly(dest);
    if (!readOnly.isReadOnly())
        GTEST_SKIP() << "this file system cannot make the file read-only";
    FileSaveJournal journal(journalFile, QStringLiteral("sessao-1"));
    bool pointReached = false;
    SafeWriteOptions options;
    options.journal = &journal;
    options.fault = [&](const SavePoint&) { pointReached = true; };
    try {
        SafePackageWriter::write(dest, deck("new"), options);
        ADD_FAILURE() << "saved over a read-only file";
    } catch (const SaveFailure& f) {
        EXPECT_EQ(f.step(), SaveStep::prepare);
        EXPECT_EQ(f.reason(), SaveFailureReason::readOnly);
    }
    EXPECT_FALSE(pointReached);
    EXPECT_EQ(folderNames(), QStringList{QStringLiteral("deck.pptx")});
    EXPECT_FALSE(QFile::exists(journalFile));
    EXPECT_EQ(readFile(dest), oldBytes);
}

TEST_F(SafeWrite, FileChangedByAnotherProgramIsNoticedAtPrepareAndAtSwap)
{
    putOld();
    const FileIdentity asRead = identityOf(dest);
    const QByteArray theirs = archiveOf(deck("theirs"));

    // Before the save starts.
    writeFile(dest, theirs);
    SafeWriteOptions options;
    options.expected = asRead;
    try {
        SafePackageWriter::write(dest, deck("new"), options);
        ADD_FAILURE();
    } catch (const SaveFailure& f) {
        EXPECT_EQ(f.toString(), QStringLiteral("SaveFailure(prepare, changedOnDisk)"));
    }

    // While the temporary file is being verified.
    putOld();
    FileSaveJournal journal(journalFile, QStringLiteral("sessao-1"));
    options.journal = &journal;
    options.verify = [&](const WrittenFile&) { writeFile(dest, theirs); };
    try {
        SafePackageWriter::write(dest, deck("new"), options);
        ADD_FAILURE();
    } catch (const SaveFailure& f) {
        EXPECT_EQ(f.toString(), QStringLiteral("SaveFailure(swap, changedOnDisk)"));
    }
    EXPECT_EQ(readFile(dest), theirs);
    EXPECT_EQ(folderNames(), QStringList{QStringLiteral("deck.pptx")});
    EXPECT_FALSE(QFile::exists(journalFile));

    // The file read earlier is gone.
    QFile::remove(dest);
    options.verify = {};
    EXPECT_THROW(SafePackageWriter::write(dest, deck("new"), options), SaveFailure);
    EXPECT_FALSE(QFile::exists(dest));
}

TEST_F(SafeWrite, ReadBackCatchesATemporaryFileThatDiffersFromWhatWasWritten)
{
    struct Damage {
        const char* what;
        std::function<void(const QString&)> apply;
    };
    const Damage damages[] = {
        {"a flipped byte in a stored entry", [this](const QString& path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             const qsizetype at = newBytes.indexOf(QByteArray(100, 'x')) + 50;
             f.seek(at);
             f.write("y");
         }},
        {"a changed byte in a deflated entry", [this](const QString& path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             const qsizetype at = newBytes.indexOf("ppt/slides/slide1.xml") + 30;
             f.seek(at);
             char c = 0;
             f.getChar(&c);
             f.seek(at);
             f.putChar(char(c ^ 0x20));
         }},
        {"a truncated file", [](const QString& path) { ::truncate(QFile::encodeName(path).constData(), 100); }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        putOld();
        ProbePlatform platform;
        SafeWriteOptions options;
        options.platform = &platform;
        // Damaged once it is written, before it is made durable and read back.
        options.fault = [&](const SavePoint& point) {
            if (point == SavePoint{SaveStep::flush, false})
                d.apply(platform.partPath);
        };
        try {
            SafePackageWriter::write(dest, deck("new"), options);
            ADD_FAILURE() << "a damaged temporary file was put in place";
        } catch (const SaveFailure& f) {
            EXPECT_EQ(f.toString(), QStringLiteral("SaveFailure(verifyTemporary, verifyFailed)"));
        }
        EXPECT_EQ(readFile(dest), oldBytes);
        EXPECT_EQ(folderNames(), QStringList{QStringLiteral("deck.pptx")});
    }
}

// The read-back does not wait for the device: the check runs while the
// temporary file is made durable, and the destination is replaced only once
// the file is durable and the journal holds its digest.
TEST_F(SafeWrite, TheCheckRunsWhileTheFileIsMadeDurableAndTheSwapWaitsForBoth)
{
    putOld();
    FileSaveJournal journal(journalFile, QStringLiteral("sessao-1"));
    ProbePlatform platform;
    std::atomic<bool> flushed = false;
    // A device slow enough that the check runs in full while the flush is under
    // way, however busy the machine: the flush ends once the check has been made,
    // or after a long while when the check waits for the flush.
    std::promise<void> checked;
    const std::shared_future<void> checkMade = checked.get_future().share();
    platform.duringFlush = [&](const QString&) {
        (void)checkMade.wait_for(std::chrono::seconds(20));
        flushed = true;
    };
    bool flushedAtSwap = false;
    std::optional<QString> digestAtSwap;
    platform.replaceWith = [&](const QString& temporary, const QString& destination) {
        flushedAtSwap = flushed;
        if (const std::optional<JournalRecord> record = FileSaveJournal::readRecord(journalFile))
            digestAtSwap = record->sha256;
        PosixSafeWritePlatform::instance.replace(temporary, destination);
    };
    std::optional<bool> checkedWhileFlushing;
    SafeWriteOptions options;
    options.platform = &platform;
    options.journal = &journal;
    options.verify = [&](const WrittenFile& file) {
        checkedWhileFlushing = !flushed;
        file.source->close();
        checked.set_value();
    };
    const SaveOutcome outcome = SafePackageWriter::write(dest, deck("new"), options);
    EXPECT_EQ(checkedWhileFlushing, std::optional<bool>(true)) << "the check waited for the device";
    EXPECT_TRUE(flushedAtSwap) << "the destination was replaced before the file was durable";
    EXPECT_EQ(digestAtSwap, std::optional<QString>(outcome.sha256)) << "replaced before the journal held the digest";
    EXPECT_EQ(readFile(dest), newBytes);
}

TEST_F(SafeWrite, TheDigestIsRecordedWhileTheFileIsMadeDurable)
{
    putOld();
    FileSaveJournal journal(journalFile, QStringLiteral("sessao-1"));
    ProbePlatform platform;
    // A device slow enough that the journal's record is written in full while
    // the flush is under way: the flush ends once the journal holds a digest,
    // or after a while when the record waits for the flush.
    std::optional<QString> digestWhileFlushing;
    std::atomic<bool> flushed = false;
    platform.duringFlush = [&](const QString&) {
        QElapsedTimer waited;
        waited.start();
        while (!digestWhileFlushing && waited.elapsed() < 5000) {
            if (const std::optional<JournalRecord> record = FileSaveJournal::readRecord(journalFile))
                digestWhileFlushing = record->sha256;
            if (!digestWhileFlushing)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        flushed = true;
    };
    bool flushedAtSwap = false;
    platform.replaceWith = [&](const QString& temporary, const QString& destination) {
        flushedAtSwap = flushed;
        PosixSafeWritePlatform::instance.replace(temporary, destination);
    };
    SafeWriteOptions options;
    options.platform = &platform;
    options.journal = &journal;
    const SaveOutcome outcome = SafePackageWriter::write(dest, deck("new"), options);
    EXPECT_EQ(digestWhileFlushing, std::optional<QString>(outcome.sha256)) << "the record waited for the file's flush";
    EXPECT_TRUE(flushedAtSwap) << "the destination was replaced before the file was durable";
    EXPECT_EQ(readFile(dest), newBytes);
    EXPECT_FALSE(QFile::exists(journalFile));
}

TEST_F(SafeWrite, TheCheckIsHandedTheTemporaryFileReadBackAndWhatItKeepsReadsTheSavedFile)
{
    putOld();
    SafeWriteOptions options;
    std::shared_ptr<FileByteSource> kept;
    std::optional<ZipIndex> keptIndex;
    options.verify = [&](const WrittenFile& file) {
        EXPECT_TRUE(kPartName.match(QFileInfo(file.path).fileName()).hasMatch());
        ASSERT_TRUE(file.source->isOpen());
        EXPECT_EQ(file.source->length(), QFileInfo(file.path).size());
        kept = file.source;
        keptIndex = file.index;
    };
    SafePackageWriter::write(dest, deck("new"), options);
    ASSERT_TRUE(kept && kept->isOpen());
    // The renamed file: the index read back names the entries written and reads them.
    const auto destination = FileByteSource::open(dest);
    const ZipIndex fresh = ZipIndex::scan(destination);
    ASSERT_EQ(keptIndex->entries().size(), fresh.entries().size());
    for (size_t i = 0; i < fresh.entries().size(); ++i) {
        EXPECT_EQ(keptIndex->entries()[i].name, fresh.entries()[i].name);
        EXPECT_EQ(keptIndex->readEntry(keptIndex->entries()[i]), fresh.readEntry(fresh.entries()[i]));
    }
    kept->close();
    destination->close();

    // What no check keeps is closed.
    const auto openInFolder = [this] {
        int count = 0;
        for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files))
            count += fd.symLinkTarget().startsWith(QFileInfo(folder).canonicalFilePath()) ? 1 : 0;
        return count;
    };
    EXPECT_EQ(openInFolder(), 0);
    options.verify = {};
    SafePackageWriter::write(dest, deck("new"), options);
    EXPECT_EQ(openInFolder(), 0);
    options.verify = [](const WrittenFile&) {};
    SafePackageWriter::write(dest, deck("new"), options);
    EXPECT_EQ(openInFolder(), 0);
    EXPECT_EQ(readFile(dest), newBytes);
}

TEST_F(SafeWrite, VerifyCallbackRejectionsLeaveTheDestinationUntouched)
{
    putOld();
    SafeWriteOptions options;
    QString checked;
    options.verify = [&](const WrittenFile& file) {
        checked = file.path;
        throw std::runtime_error("the presentation read back differs");
    };
    try {
        SafePackageWriter::write(dest, deck("new"), options);
        ADD_FAILURE();
    } catch (const SaveFailure& f) {
        EXPECT_EQ(f.toString(), QStringLiteral("SaveFailure(verifyTemporary, verifyFailed)"));
    }
    EXPECT_TRUE(kPartName.match(QFileInfo(checked).fileName()).hasMatch());
    options.verify = [](const WrittenFile&) { throw PackageRejected(PackageProblem::tooLarge); };
    try {
        SafePackageWriter::write(dest, deck("new"), options);
        ADD_FAILURE();
    } catch (const SaveFailure& f) {
        EXPECT_EQ(f.toString(), QStringLiteral("SaveFailure(verifyTemporary, tooLarge)"));
    }
    EXPECT_EQ(readFile(dest), oldBytes);
    EXPECT_EQ(folderNames(), QStringList{QStringLiteral("deck.pptx")});
}

TEST_F(SafeWrite, ZipWriterRefusalsBecomeWriteFailures)
{
    putOld();
    std::vector<PlannedEntry> twice = deck("new");
    twice.emplace_back(newEntry("ppt/presentation.xml", "again"));
    try {
        SafePackageWriter::write(dest, twice);
        ADD_FAILURE();
    } catch (const SaveFailure& f) {
        EXPECT_EQ(f.toString(), QStringLiteral("SaveFailure(writeTemporary, writeFailed)"));
    }
    EXPECT_EQ(readFile(dest), oldBytes);
    EXPECT_EQ(folderNames(), QStringList{QStringLiteral("deck.pptx")});
}

TEST_F(SafeWrite, MoreEntriesThanTheLimitsReadAreWrittenButFailVerification)
{
    std::vector<PlannedEntry> many;
    many.reserve(20001);
    for (int i = 0; i < 20001; ++i)
        many.emplace_back(NewEntry{QStringLiteral("e/%1").arg(i), QByteArray("x"), true, std::nullopt});
    try {
        SafePackageWriter::write(dest, many);
        ADD_FAILURE();
    } catch (const SaveFailure& f) {
        EXPECT_EQ(f.toString(), QStringLiteral("SaveFailure(verifyTemporary, verifyFailed)"));
    }
    EXPECT_TRUE(folderNames().isEmpty());
}

TEST_F(SafeWrite, SavingThroughASymbolicLinkReplacesItsTarget)
{
    putOld();
    const QString link = dir.path() + QStringLiteral("/link.pptx");
    ASSERT_TRUE(QFile::link(dest, link));
    const SaveOutcome outcome = SafePackageWriter::write(link, deck("new"));
    EXPECT_EQ(outcome.path, QFileInfo(dest).canonicalFilePath());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(dest), newBytes);
}

TEST_F(SafeWrite, KeptCopyIsDroppedOnSuccessAndHandedOutWhenTheDestinationDiffers)
{
    putOld();
    FileSaveJournal journal(journalFile, QStringLiteral("sessao-1"));
    SafeWriteOptions options;
    options.journal = &journal;
    options.keepOriginal = true;
    SafePackageWriter::write(dest, deck("new"), options);
    EXPECT_EQ(folderNames(), QStringList{QStringLiteral("deck.pptx")});
    EXPECT_FALSE(QFile::exists(journalFile));

    // Someone writes into the destination right after the rename.
    putOld();
    ProbePlatform platform;
    platform.replaceWith = [](const QString& temporary, const QString& destination) {
        PosixSafeWritePlatform::instance.replace(temporary, destination);
        QFile f(destination);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("tail");
    };
    options.platform = &platform;
    try {
        SafePackageWriter::write(dest, deck("new"), options);
        ADD_FAILURE();
    } catch (const SaveFailure& f) {
        EXPECT_EQ(f.toString(), QStringLiteral("SaveFailure(verifyInPlace, changedOnDisk)"));
        ASSERT_TRUE(f.keptCopy().has_value());
        EXPECT_TRUE(kPartName.match(QFileInfo(*f.keptCopy()).fileName()).hasMatch());
        EXPECT_EQ(readFile(*f.keptCopy()), oldBytes);
        const std::optional<JournalRecord> record = FileSaveJournal::readRecord(journalFile);
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->before, f.keptCopy());
    }
}

TEST_F(SafeWrite, ADestinationChangedAfterTheSwapIsCaughtWhetherItIsHashedOrFoundToBeTheFileWritten)
{
    struct Case {
        const char* what;
        bool keepsFile;
        std::function<void(const QString&)> change;
    };
    const auto append = [](const QString& destination) {
        QFile f(destination);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("tail");
    };
    // The same bytes, but another file: not the one that was read back.
    const auto replacedByACopy = [this](const QString& destination) {
        const QString other = folder + QStringLiteral("/other");
        writeFile(other, readFile(destination));
        ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(destination).constData()), 0);
    };
    const Case cases[] = {
        {"appended to, hashed", false, append},
        {"appended to, the file kept", true, append},
        {"replaced by a copy, the file kept", true, replacedByACopy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        putOld();
        ProbePlatform platform;
        platform.keepsFile = c.keepsFile;
        platform.replaceWith = [&](const QString& temporary, const QString& destination) {
            PosixSafeWritePlatform::instance.replace(temporary, destination);
            c.change(destination);
        };
        SafeWriteOptions options;
        options.platform = &platform;
        try {
            SafePackageWriter::write(dest, deck("new"), options);
            ADD_FAILURE() << "a changed destination passed";
        } catch (const SaveFailure& f) {
            EXPECT_EQ(f.toString(), QStringLiteral("SaveFailure(verifyInPlace, changedOnDisk)"));
        }
    }
    // Untouched, the file kept passes without hashing and with it.
    for (const bool keepsFile : {false, true}) {
        putOld();
        ProbePlatform platform;
        platform.keepsFile = keepsFile;
        SafeWriteOptions options;
        options.platform = &platform;
        EXPECT_NO_THROW(SafePackageWriter::write(dest, deck("new"), options)) << keepsFile;
        EXPECT_EQ(readFile(dest), newBytes);
    }
}

TEST_F(SafeWrite, FailedReplaceIsJudgedByWhatTheDestinationHolds)
{
    FileSaveJournal journal(journalFile, QStringLiteral("sessao-1"));
    SafeWriteOptions options;
    options.journal = &journal;
    ProbePlatform platform;
    options.platform = &platform;

    putOld();
    platform.replaceWith = [](const QString&, const QString&) {
        throw FileSystemError(QStringLiteral("não foi renomeado"), QString(), EXDEV);
    };
    try {
        SafePackageWriter::write(dest, deck("new"), options);
        ADD_FAILURE();
    } catch (const SaveFailure& f) {
        EXPECT_EQ(f.toString(), QStringLiteral("SaveFailure(swap, swapFailed)"));
    }
    EXPECT_EQ(readFile(dest), oldBytes);
    EXPECT_EQ(folderNames(), QStringList{QStringLiteral("deck.pptx")});
    EXPECT_FALSE(QFile::exists(journalFile));

    platform.replaceWith = [](const QString& temporary, const QString& destination) {
        PosixSafeWritePlatform::instance.replace(temporary, destination);
        throw FileSystemError(QStringLiteral("a pasta não sincronizou"), QString(), EIO);
    };
    try {
        SafePackageWriter::write(dest, deck("new"), options);
        ADD_FAILURE();
    } catch (const SaveFailure& f) {
        EXPECT_EQ(f.toString(), QStringLiteral("SaveFailure(verifyInPlace, verifyInPlaceFailed)"));
    }
    EXPECT_EQ(readFile(dest), newBytes);
    EXPECT_TRUE(QFile::exists(journalFile)) << "the next start settles the save";
}

TEST_F(SafeWrite, NoPlaceForTheTemporaryFileLeavesSomeoneElsesFileAlone)
{
    putOld();
    // The journal cannot be written where it belongs (its folder would have to
    // be a file): the save keeps it beside the file and goes through.
    FileSaveJournal unwritable(dest + QStringLiteral("/saves/j.json"), QStringLiteral("sessao-1"));
    SafeWriteOptions options;
    options.journal = &unwritable;
    SafePackageWriter::write(dest, deck("new"), options);
    EXPECT_EQ(readFile(dest), newBytes);
    EXPECT_EQ(folderNames(), QStringList{QStringLiteral("deck.pptx")});
    // Nor there: the save fails before it writes anything.
    FileSaveJournal nowhere(dest + QStringLiteral("/saves/j.json"), QStringLiteral("sessao-1"));
    options.journal = &nowhere;
    try {
        SafePackageWriter::write(folder + QStringLiteral("/missing/deck.pptx"), deck("new"), options);
        ADD_FAILURE();
    } catch (const SaveFailure& f) {
        EXPECT_EQ(f.toString(), QStringLiteral("SaveFailure(journal, noTemporaryPlace)"));
    }
    EXPECT_EQ(folderNames(), QStringList{QStringLiteral("deck.pptx")});
    putOld();

    // The temporary name is taken by a file that is not this save's.
    class TakenName final : public SafeWritePlatform {
    public:
        explicit TakenName(QString path) : m_path(std::move(path)) {}
        QString partPathFor(const QString&) const override { return m_path; }
        void flush(const QString& p) const override { PosixSafeWritePlatform::instance.flush(p); }
        void copyMetadata(const QString& a, const QString& b) const override { PosixSafeWritePlatform::instance.copyMetadata(a, b); }
        void replace(const QString& a, const QString& b) const override { PosixSafeWritePlatform::instance.replace(a, b); }

    private:
        QString m_path;
    };
    const QString taken = folder + QStringLiteral("/.~deck.pptx.0000beef.pellavo-part");
    writeFile(taken, "not ours");
    const TakenName platform(taken);
    FileSaveJournal journal(journalFile, QStringLiteral("sessao-1"));
    options.journal = &journal;
    options.platform = &platform;
    try {
        SafePackageWriter::write(dest, deck("new"), options);
        ADD_FAILURE();
    } catch (const SaveFailure& f) {
        EXPECT_EQ(f.toString(), QStringLiteral("SaveFailure(writeTemporary, noTemporaryPlace)"));
    }
    EXPECT_EQ(readFile(taken), QByteArray("not ours"));
    EXPECT_EQ(readFile(dest), oldBytes);
    EXPECT_FALSE(QFile::exists(journalFile));
}

// Run under strace by the test below: one atomic small-file write and one safe save.
// A journal whose first record takes a while, or fails, and that tells what
// the folder held when the record was in place.
class SlowJournal final : public SaveJournal {
public:
    SlowJournal(FileSaveJournal& inner, std::function<void()> atBegin) : m_inner(inner), m_atBegin(std::move(atBegin)) {}

    std::optional<std::thread::id> begunOn;
    QStringList calls;

    void begin(const QString& destination, const QString& temporary) override
    {
        begunOn = std::this_thread::get_id();
        calls << QStringLiteral("begin");
        if (m_atBegin)
            m_atBegin(); // throws for a record that fails
        m_inner.begin(destination, temporary);
    }
    void settle() override { m_inner.settle(); }
    void recordDigest(const QString& digest) override
    {
        calls << QStringLiteral("recordDigest");
        m_inner.recordDigest(digest);
    }
    void setCopy(const std::optional<QString>& path) override { m_inner.setCopy(path); }
    void finish() override
    {
        calls << QStringLiteral("finish");
        m_inner.finish();
    }
    void abandon() override
    {
        calls << QStringLiteral("abandon");
        m_inner.abandon();
    }

private:
    FileSaveJournal& m_inner;
    std::function<void()> m_atBegin;
};

class NoPartPathPlatform final : public SafeWritePlatform {
public:
    QString partPathFor(const QString&) const override { throw FileSystemError(QStringLiteral("sem lugar"), QString(), EACCES); }
    void flush(const QString& path) const override { PosixSafeWritePlatform::instance.flush(path); }
    void copyMetadata(const QString& from, const QString& to) const override
    {
        PosixSafeWritePlatform::instance.copyMetadata(from, to);
    }
    void replace(const QString& temporary, const QString& destination) const override
    {
        PosixSafeWritePlatform::instance.replace(temporary, destination);
    }
};

// The first record is written on a helper while the caller still makes the
// entries; the save creates its temporary file only once the record is in
// place, however long the record takes.
TEST_F(SafeWrite, AHeadStartRecordIsInPlaceBeforeTheTemporaryFileIsCreated)
{
    putOld();
    FileSaveJournal file(journalFile, QStringLiteral("sessao-1"));
    QStringList folderAtRecord;
    SlowJournal journal(file, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        folderAtRecord = folderNames();
    });
    ProbePlatform platform;
    std::optional<JournalRecord> recordAtFlush;
    platform.duringFlush = [&](const QString&) { recordAtFlush = FileSaveJournal::readRecord(journalFile); };
    SafeWriteOptions options;
    options.journal = &journal;
    options.platform = &platform;

    SaveHeadStart head(dest, options);
    ASSERT_TRUE(head.started());
    const SaveOutcome outcome = SafePackageWriter::write(dest, std::move(head), deck("new"), options);

    EXPECT_EQ(folderAtRecord, QStringList{QStringLiteral("deck.pptx")}) << "the temporary file came before its record";
    ASSERT_TRUE(journal.begunOn.has_value());
    EXPECT_NE(*journal.begunOn, std::this_thread::get_id()) << "the record was not written ahead";
    ASSERT_TRUE(recordAtFlush.has_value());
    EXPECT_EQ(recordAtFlush->temporary, platform.partPath);
    EXPECT_EQ(recordAtFlush->destination, dest);
    EXPECT_EQ(journal.calls, (QStringList{QStringLiteral("begin"), QStringLiteral("recordDigest"), QStringLiteral("finish")}));
    EXPECT_EQ(outcome.sha256, pellavo::model::sha256Hex(newBytes));
    EXPECT_EQ(readFile(dest), newBytes);
    EXPECT_EQ(folderNames(), QStringList{QStringLiteral("deck.pptx")});
    EXPECT_FALSE(QFile::exists(journalFile));
}

// A head start also creates the temporary file on its helper, once the record
// naming it is in place; one dropped removes that file before it takes the
// record back, and a file that cannot be created fails the save at its write
// step as a create of its own would, with nothing left behind.
TEST_F(SafeWrite, AHeadStartCreatesTheTemporaryFileOnlyOnceItsRecordIsInPlace)
{
    putOld();
    FileSaveJournal file(journalFile, QStringLiteral("sessao-1"));
    QStringList folderAtRecord;
    SlowJournal journal(file, [&] { folderAtRecord = folderNames(); });
    SafeWriteOptions options;
    options.journal = &journal;
    {
        SaveHeadStart head(dest, options);
        ASSERT_TRUE(head.started());
        QStringList names;
        for (int i = 0; i < 5000 && (names = folderNames()).size() < 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(names.size(), 2) << "no temporary file made ahead";
        const QString part = names.front() == QStringLiteral("deck.pptx") ? names.back() : names.front();
        EXPECT_TRUE(part.endsWith(QStringLiteral(".pellavo-part")));
        EXPECT_EQ(folderAtRecord, QStringList{QStringLiteral("deck.pptx")}) << "the file came before its record";
        const std::optional<JournalRecord> record = FileSaveJournal::readRecord(journalFile);
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->temporary, folder + u'/' + part);
        EXPECT_EQ(QFileInfo(folder + u'/' + part).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    }
    EXPECT_EQ(journal.calls, (QStringList{QStringLiteral("begin"), QStringLiteral("abandon")}));
    EXPECT_EQ(folderNames(), QStringList{QStringLiteral("deck.pptx")});
    EXPECT_FALSE(QFile::exists(journalFile));

    // A temporary path in a folder that is not there.
    class MissingFolderPlatform final : public SafeWritePlatform {
    public:
        explicit MissingFolderPlatform(QString gone) : m_gone(std::move(gone)) {}
        QString partPathFor(const QString&) const override { return m_gone + QStringLiteral("/.~deck.pptx.0badf00d.pellavo-part"); }
        void flush(const QString& path) const override { PosixSafeWritePlatform::instance.flush(path); }
        void copyMetadata(const QString& from, const QString& to) const override { PosixSafeWritePlatform::instance.copyMetadata(from, to); }
        void replace(const QString& temporary, const QString& destination) const override
        {
            PosixSafeWritePlatform::instance.replace(temporary, destination);
        }

    private:
        QString m_gone;
    };
    const MissingFolderPlatform missing(folder + QStringLiteral("/gone"));
    options.platform = &missing;
    for (const bool ahead : {true, false}) {
        SCOPED_TRACE(ahead ? "created ahead" : "created by the save");
        journal.calls.clear();
        try {
            if (ahead)
                SafePackageWriter::write(dest, SaveHeadStart(dest, options), deck("new"), options);
            else
                SafePackageWriter::write(dest, deck("new"), options);
            ADD_FAILURE() << "saved without a temporary file";
        } catch (const SaveFailure& f) {
            EXPECT_EQ(f.toString(), QStringLiteral("SaveFailure(writeTemporary, noTemporaryPlace)"));
        }
        EXPECT_EQ(journal.calls, (QStringList{QStringLiteral("begin"), QStringLiteral("abandon")}));
        EXPECT_EQ(readFile(dest), oldBytes);
        EXPECT_EQ(folderNames(), QStringList{QStringLiteral("deck.pptx")});
        EXPECT_FALSE(QFile::exists(journalFile));
    }
}

// The helpers that make the temporary durable stay awake between saves: a
// run of saves has its flushes made on the same few threads, not on new ones.
TEST_F(SafeWrite, SavesInARowFlushOnTheSameHelpers)
{
    putOld();
    FileSaveJournal journal(journalFile, QStringLiteral("sessao-1"));
    ProbePlatform platform;
    std::set<pid_t> flushedOn;
    platform.duringFlush = [&](const QString&) { flushedOn.insert(pid_t(::gettid())); };
    SafeWriteOptions options;
    options.journal = &journal;
    options.platform = &platform;
    constexpr int kSaves = 16;
    for (int i = 0; i < kSaves; ++i)
        (void)SafePackageWriter::write(dest, SaveHeadStart(dest, options), deck("new"), options);
    EXPECT_EQ(readFile(dest), newBytes);
    // A save has up to four jobs on its helpers at once (the first record,
    // the digest, the flush, the digest's record), and on a busy machine the
    // close of the save before's journal may still hold a fifth; which of the
    // awake helpers takes the flush depends on which went idle first.
    EXPECT_LE(flushedOn.size(), 6u) << "a new thread for every save";
    EXPECT_EQ(flushedOn.count(pid_t(::gettid())), 0u) << "flushed on the saving thread";
}

// A record begun ahead that fails, or a temporary path that cannot be chosen,
// fails the save at its journal step, as it would have failed there, with
// nothing made and the old file in place.
TEST_F(SafeWrite, AHeadStartWhoseRecordFailsFailsTheSaveAtItsJournalStep)
{
    struct Case {
        const char* what;
        int error; // thrown by the record; 0: no temporary path
        SaveFailureReason reason;
    };
    const Case cases[] = {
        {"record refused", EACCES, SaveFailureReason::noTemporaryPlace},
        {"record on a full disk", ENOSPC, SaveFailureReason::diskFull},
        {"no temporary path", 0, SaveFailureReason::noTemporaryPlace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        putOld();
        FileSaveJournal file(journalFile, QStringLiteral("sessao-1"));
        SlowJournal journal(file, [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            throw FileSystemError(QStringLiteral("não foi escrito"), journalFile, c.error);
        });
        NoPartPathPlatform noPath;
        SafeWriteOptions options;
        options.journal = &journal;
        if (c.error == 0)
            options.platform = &noPath;
        SaveHeadStart head(dest, options);
        try {
            SafePackageWriter::write(dest, std::move(head), deck("new"), options);
            ADD_FAILURE() << "saved without its record";
        } catch (const SaveFailure& f) {
            EXPECT_EQ(f.step(), SaveStep::journal);
            EXPECT_EQ(f.reason(), c.reason);
        }
        EXPECT_EQ(journal.calls, c.error ? QStringList{QStringLiteral("begin")} : QStringList{});
        EXPECT_EQ(readFile(dest), oldBytes);
        EXPECT_EQ(folderNames(), QStringList{QStringLiteral("deck.pptx")});
        EXPECT_FALSE(QFile::exists(journalFile));
    }
}

// A record begun ahead for a save that does not come to write (the caller
// failed first, the destination changed meanwhile, the save was for another
// file) is taken back before the failure is told.
TEST_F(SafeWrite, AHeadStartRecordOfASaveThatDoesNotWriteIsTakenBack)
{
    putOld();
    const FileIdentity asRead = identityOf(dest);
    FileSaveJournal file(journalFile, QStringLiteral("sessao-1"));
    SlowJournal journal(file, [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    SafeWriteOptions options;
    options.journal = &journal;

    {
        SaveHeadStart dropped(dest, options);
        ASSERT_TRUE(dropped.started());
    }
    EXPECT_EQ(journal.calls, (QStringList{QStringLiteral("begin"), QStringLiteral("abandon")}));
    EXPECT_FALSE(QFile::exists(journalFile));

    journal.calls.clear();
    writeFile(dest, archiveOf(deck("theirs")));
    options.expected = asRead;
    try {
        SafePackageWriter::write(dest, SaveHeadStart(dest, options), deck("new"), options);
        ADD_FAILURE() << "saved over someone else's file";
    } catch (const SaveFailure& f) {
        EXPECT_EQ(f.toString(), QStringLiteral("SaveFailure(prepare, changedOnDisk)"));
    }
    EXPECT_EQ(journal.calls, (QStringList{QStringLiteral("begin"), QStringLiteral("abandon")}));
    EXPECT_FALSE(QFile::exists(journalFile));
    EXPECT_EQ(folderNames(), QStringList{QStringLiteral("deck.pptx")});

    // Begun for another file: that record goes, and this save makes its own.
    journal.calls.clear();
    options.expected.reset();
    const SaveOutcome outcome =
        SafePackageWriter::write(dest, SaveHeadStart(folder + QStringLiteral("/other.pptx"), options), deck("new"), options);
    EXPECT_EQ(journal.calls, (QStringList{QStringLiteral("begin"), QStringLiteral("abandon"), QStringLiteral("begin"),
                                          QStringLiteral("recordDigest"), QStringLiteral("finish")}));
    EXPECT_EQ(outcome.path, dest);
    EXPECT_EQ(readFile(dest), newBytes);
    EXPECT_FALSE(QFile::exists(journalFile));
    EXPECT_EQ(folderNames(), QStringList{QStringLiteral("deck.pptx")});
}

TEST(SafeWriteTraced, WriteOnce)
{
    const QByteArray where = qgetenv("PELLAVO_TRACED_DIR");
    if (where.isEmpty())
        GTEST_SKIP() << "runs only under the syscall trace";
    const QString folder = QString::fromLocal8Bit(where);
    writeFileAtomically(folder + QStringLiteral("/x.json"), "{}");
    SafePackageWriter::write(folder + QStringLiteral("/deck.pptx"), deck("new"));
}

TEST(SafeWriteTraced, JournalledSave)
{
    const QByteArray where = qgetenv("PELLAVO_TRACED_DIR");
    if (where.isEmpty())
        GTEST_SKIP() << "runs only under the syscall trace";
    const QString folder = QString::fromLocal8Bit(where);
    FileSaveJournal journal(folder + QStringLiteral("/saves/sessao-1.json"), QStringLiteral("sessao-1"));
    SafeWriteOptions options;
    options.journal = &journal;
    SafePackageWriter::write(folder + QStringLiteral("/deck.pptx"), deck("new"), options);
}

// Two saves in a row through a journal that keeps spares, each moving its
// record and its temporary file in from spares.
TEST(SafeWriteTraced, JournalledSavesThroughSpares)
{
    const QByteArray where = qgetenv("PELLAVO_TRACED_DIR");
    if (where.isEmpty())
        GTEST_SKIP() << "runs only under the syscall trace";
    const QString folder = QString::fromLocal8Bit(where);
    FileSaveJournal journal(folder + QStringLiteral("/saves/sessao-1.json"), QStringLiteral("sessao-1"));
    journal.keepSpareAhead();
    const QDir spares(FileSaveJournal::spareFolderFor(journal.file()));
    const auto made = [&] {
        for (int i = 0; i < 500 && spares.entryList(QDir::Files).size() < 2; ++i)
            ::usleep(10000);
    };
    SafeWriteOptions options;
    options.journal = &journal;
    for (const char* tag : {"one", "two"}) {
        made();
        SafePackageWriter::write(folder + QStringLiteral("/deck.pptx"), SaveHeadStart(folder + QStringLiteral("/deck.pptx"), options),
                                 deck(tag), options);
    }
}

// The file-system calls of the traced test `child` run in a process of its own,
// in order: "sync NAME" for an fsync of the file last opened under its
// descriptor, "datasync NAME" for an fdatasync and "overwrite NAME" for a
// positioned write of it, "rename FROM TO" for a rename within the run's
// folder. Nothing when the process cannot be traced here.
std::optional<QStringList> tracedCalls(const char* child, QTemporaryDir& dir)
{
    const QString strace = QStringLiteral("/usr/bin/strace");
    if (!QFile::exists(strace))
        return std::nullopt;
    const QString log = dir.path() + QStringLiteral("/trace");
    const QByteArray exe = QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
    // A leak check cannot run under a tracer (sanitizer builds; ignored elsewhere).
    // The traced run is one test whole: a shard of a sharded run passes its
    // share on to the child, whose filter would then leave it nothing to run.
    const std::string command = "env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX ASAN_OPTIONS=\"${ASAN_OPTIONS:-} detect_leaks=0\" PELLAVO_TRACED_DIR='"
        + dir.path().toStdString() + "' " + strace.toStdString()
        + " -f -qq -e trace=openat,fsync,fdatasync,pwrite64,rename,renameat,renameat2,close -o '" + log.toStdString()
        + "' '" + exe.toStdString() + "' --gtest_filter=SafeWriteTraced." + child + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 || !QFile::exists(log))
        return std::nullopt;

    QStringList calls;
    QMap<QString, QString> open;
    static const QRegularExpression openat(QStringLiteral("^openat\\([^,]+, \"([^\"]+)\",.*\\) = (\\d+)$"));
    static const QRegularExpression fsync(QStringLiteral("^fsync\\((\\d+)\\) = 0$"));
    static const QRegularExpression fdatasync(QStringLiteral("^fdatasync\\((\\d+)\\) = 0$"));
    static const QRegularExpression pwrite(QStringLiteral("^pwrite64\\((\\d+), .*\\) = \\d+$"));
    static const QRegularExpression rename(QStringLiteral("^rename(?:at2?)?\\(.*?\"([^\"]+)\", .*?\"([^\"]+)\".*\\) = 0$"));
    for (const pellavo::testing::TracedCall& call : pellavo::testing::tracedCallsOf(readFile(log))) {
        if (auto m = openat.match(call.text); m.hasMatch())
            open[m.captured(2)] = m.captured(1);
        else if (auto m = fsync.match(call.text); m.hasMatch())
            calls << QStringLiteral("sync ") + open.value(m.captured(1));
        else if (auto m = fdatasync.match(call.text); m.hasMatch())
            calls << QStringLiteral("datasync ") + open.value(m.captured(1));
        else if (auto m = pwrite.match(call.text); m.hasMatch())
            calls << QStringLiteral("overwrite ") + open.value(m.captured(1));
        else if (auto m = rename.match(call.text); m.hasMatch() && m.captured(1).startsWith(dir.path()))
            calls << QStringLiteral("rename ") + m.captured(1) + u' ' + m.captured(2);
    }
    return calls;
}

// What reaches the disk cannot be seen from inside the process; the system
// calls can. Every rename must follow an fsync of the file it moves and be
// followed by an fsync of the folder.
TEST(SafeWriteDurability, RenamesFollowAFileSyncAndPrecedeAFolderSync)
{
    QTemporaryDir dir;
    const std::optional<QStringList> calls = tracedCalls("WriteOnce", dir);
    if (!calls)
        GTEST_SKIP() << "the process could not be traced here";
    QStringList synced; // names synced so far, in order
    int renames = 0;
    for (const QString& call : *calls) {
        const QStringList parts = call.split(u' ');
        if (parts[0] == QLatin1StringView("sync")) {
            synced << parts[1];
            continue;
        }
        ++renames;
        EXPECT_TRUE(synced.contains(parts[1])) << "renamed without syncing " << parts[1].toStdString();
        synced << QStringLiteral("renamed:") + QFileInfo(parts[2]).absolutePath();
    }
    EXPECT_EQ(renames, 2);
    // After each rename, its folder is synced.
    for (qsizetype i = 0; i < synced.size(); ++i) {
        if (!synced[i].startsWith(QStringLiteral("renamed:")))
            continue;
        const QString folder = synced[i].mid(8);
        EXPECT_TRUE(synced.indexOf(folder, i + 1) > i) << "folder not synced after a rename into " << folder.toStdString();
    }
}

// A save waits on the device for one journal record: the one with the digest,
// in place before the document is replaced. The first record, which only
// names the temporary file, is renamed into place unsynced; it and its folder
// are synced afterwards, while the document is written, so that the digest's
// record can be written over the room left in that very file with only its
// data to sync: no second rename and no second folder sync.
TEST(SafeWriteDurability, AJournalledSaveWaitsForOneRecordBeforeTheDocumentIsReplaced)
{
    QTemporaryDir dir;
    const std::optional<QStringList> calls = tracedCalls("JournalledSave", dir);
    if (!calls)
        GTEST_SKIP() << "the process could not be traced here";
    const QString journal = dir.path() + QStringLiteral("/saves/sessao-1.json");
    // The journal's descriptor is the one its staging file was made under.
    const QString staging = dir.path() + QStringLiteral("/saves/.sessao-1.json.tmp");
    const QString saves = dir.path() + QStringLiteral("/saves");
    const QString deck = dir.path() + QStringLiteral("/deck.pptx");
    const std::string all = calls->join(u'\n').toStdString();
    const auto at = [&](const QString& call, qsizetype from = 0) { return calls->indexOf(call, from); };
    const QString recordMoved = QStringLiteral("rename ") + staging + u' ' + journal;
    const qsizetype moved = at(recordMoved);
    ASSERT_GE(moved, 0) << all;
    EXPECT_EQ(calls->count(recordMoved), 1) << "the digest's record is a rename of its own\n" << all;
    EXPECT_EQ(calls->count(QStringLiteral("sync ") + staging), 1) << all;
    EXPECT_EQ(calls->count(QStringLiteral("sync ") + saves), 1) << all;
    // The first record's file, then its folder, synced once it has its name.
    const qsizetype recordSynced = at(QStringLiteral("sync ") + staging);
    const qsizetype folderSynced = at(QStringLiteral("sync ") + saves);
    EXPECT_GT(recordSynced, moved) << all;
    EXPECT_GT(folderSynced, recordSynced) << all;
    // The digest's record written into that durable file, and its data synced.
    const qsizetype overwritten = at(QStringLiteral("overwrite ") + staging);
    ASSERT_GE(overwritten, 0) << all;
    EXPECT_GT(overwritten, folderSynced) << all;
    const qsizetype dataSynced = at(QStringLiteral("datasync ") + staging, overwritten);
    ASSERT_GT(dataSynced, overwritten) << all;
    qsizetype replaced = -1;
    for (qsizetype i = 0; i < calls->size(); ++i)
        if (calls->at(i).startsWith(QStringLiteral("rename ")) && calls->at(i).endsWith(u' ' + deck))
            replaced = i;
    ASSERT_GE(replaced, 0) << all;
    EXPECT_LT(dataSynced, replaced) << all;
}

// The same order when the record and the temporary file are moved in from
// spares made ahead: the record has its name before the temporary file has
// its own, and is durable where it is before the digest goes into it.
TEST(SafeWriteDurability, ASaveThroughSparesKeepsTheOrderOfOneThatMakesItsFiles)
{
    QTemporaryDir dir;
    const std::optional<QStringList> calls = tracedCalls("JournalledSavesThroughSpares", dir);
    if (!calls)
        GTEST_SKIP() << "the process could not be traced here";
    const QString journal = dir.path() + QStringLiteral("/saves/sessao-1.json");
    const QString saves = dir.path() + QStringLiteral("/saves");
    const QString spares = dir.path() + QStringLiteral("/saves.spare/");
    const QString deck = dir.path() + QStringLiteral("/deck.pptx");
    const std::string all = calls->join(u'\n').toStdString();
    // Each save's own: from its record's rename to its document's.
    qsizetype from = -1;
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save);
        qsizetype moved = -1;
        for (qsizetype i = from + 1; i < calls->size() && moved < 0; ++i)
            if (calls->at(i).startsWith(QStringLiteral("rename ")) && calls->at(i).endsWith(u' ' + journal))
                moved = i;
        ASSERT_GE(moved, 0) << all;
        const QString spare = calls->at(moved).split(u' ')[1];
        qsizetype replaced = -1;
        for (qsizetype i = moved; i < calls->size() && replaced < 0; ++i)
            if (calls->at(i).startsWith(QStringLiteral("rename ")) && calls->at(i).endsWith(u' ' + deck))
                replaced = i;
        ASSERT_GT(replaced, moved) << all;
        const QStringList own = calls->mid(moved, replaced - moved + 1);
        // The record and the file come from spares, the second save's made after the first.
        EXPECT_TRUE(spare.startsWith(spares)) << all;
        qsizetype fileMoved = -1;
        for (qsizetype i = 0; i < own.size() && fileMoved < 0; ++i)
            if (own[i].startsWith(QStringLiteral("rename ") + spares) && own[i].endsWith(QStringLiteral(".pellavo-part")))
                fileMoved = i;
        EXPECT_GT(fileMoved, 0) << "the temporary file was not moved in after the record\n" << all;
        const qsizetype recordSynced = own.indexOf(QStringLiteral("sync ") + spare);
        const qsizetype folderSynced = own.indexOf(QStringLiteral("sync ") + saves);
        const qsizetype overwritten = own.indexOf(QStringLiteral("overwrite ") + spare);
        const qsizetype dataSynced = own.indexOf(QStringLiteral("datasync ") + spare);
        EXPECT_GT(recordSynced, 0) << all;
        EXPECT_GT(folderSynced, recordSynced) << all;
        EXPECT_GT(overwritten, folderSynced) << all;
        EXPECT_GT(dataSynced, overwritten) << all;
        EXPECT_LT(dataSynced, own.size() - 1) << all;
        from = replaced;
    }
}

// Run inside a small file system of its own by the test below: saves onto a
// full disk, with the journal on it too, then once there is room again.
TEST(SafeWriteFullDisk, OnTheDisk)
{
    const std::optional<QString> disk = pellavo::testing::smallDiskOfItsOwn();
    if (!disk)
        GTEST_SKIP() << "runs only on a full disk of its own";
    const QString folder = *disk;
    const QString dest = folder + QStringLiteral("/deck.pptx");
    const QString journalFile = folder + QStringLiteral("/saves/s1.json");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/saves")));
    SafePackageWriter::write(dest, deck("old"));
    const QByteArray old = readFile(dest);
    // A package larger than the room left for it: its temporary file cannot be written.
    std::vector<PlannedEntry> large = deck("new");
    QByteArray noise(256 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 2654435761u) >> 13);
    large.emplace_back(newEntry("ppt/media/image2.png", noise, true));

    struct Row {
        const char* what;
        int64_t leave;  // bytes left free
        SaveStep step;  // where the save runs out of room
    };
    const Row rows[] = {
        {"no room even for the journal", 0, SaveStep::journal},
        {"room for the journal, not for the file", 64 * 1024, SaveStep::writeTemporary},
    };
    const QString filler = folder + QStringLiteral("/filler");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(pellavo::testing::fillUp(filler, row.leave));
        FileSaveJournal journal(journalFile, QStringLiteral("s1"));
        SafeWriteOptions options;
        options.journal = &journal;
        try {
            SafePackageWriter::write(dest, large, options);
            ADD_FAILURE() << "saved onto a full disk";
        } catch (const SaveFailure& f) {
            EXPECT_EQ(f.step(), row.step) << f.toString().toStdString();
            EXPECT_EQ(f.reason(), SaveFailureReason::diskFull) << f.toString().toStdString();
        }
        EXPECT_EQ(readFile(dest), old);
        // Nothing half-written stays to take the room the next try needs.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{QStringLiteral("deck.pptx"), QStringLiteral("filler")}));
        EXPECT_EQ(QDir(folder + QStringLiteral("/saves")).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
    // Space freed, the same save goes through.
    ASSERT_TRUE(QFile::remove(filler));
    FileSaveJournal journal(journalFile, QStringLiteral("s1"));
    SafeWriteOptions options;
    options.journal = &journal;
    SafePackageWriter::write(dest, large, options);
    EXPECT_EQ(readFile(dest), archiveOf(large));
}

// A full disk, for real: a small file system that only this test sees (a
// user and mount namespace of its own), the test binary run again inside it.
TEST(SafeWriteFullDisk, IsReportedAsAFullDiskAndLeavesNothingBehind)
{
    const pellavo::testing::SmallDiskRun run =
        pellavo::testing::runOnASmallDisk(QStringLiteral("SafeWriteFullDisk.OnTheDisk"), QStringLiteral("1m"));
    if (!run.mounted)
        GTEST_SKIP() << "no file system of its own can be mounted here (user namespaces)";
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

} // namespace

} // namespace safe_write_test
