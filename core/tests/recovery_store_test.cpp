/*
 * Plants recovery folders or leaves them behind with a simulated crash, then checks what the next
 * start does with them. Control runs from a scan, alone or within the startup report, to a
 * candidate, from there to a rebuilt package in the stage folder, and through openRecovered to a
 * new session. The folder, the record and the lock are tied together by the session id. An offered
 * candidate keeps its folder locked until it is released, so a test must release it before taking
 * that lock itself.
 */
#include "core/tests/session_support.h"

#include "core/documents/recovery_store.h"
#include "core/documents/session_lock.h"
#include "formats/digest/sha256_sink.h"
#include "formats/package/package.h"
#include "formats/package/save_journal.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace recovery_store_test {

using namespace pellavo;
using namespace pellavo::core;
using namespace pellavo::core::testing;

namespace {

QString folderOf(const SessionFixture& f, const QString& id)
{
    return f.env->dirs.recoveryDir() + u'/' + id;
}

// A recovery folder with a one-entry record of `session`, written at `instant`.
void plantFolder(const SessionFixture& f, const QString& name, const QString& session, const QDateTime& instant)
{
    RecoveryRecord record;
    record.session = session;
    record.documentFormat = QStringLiteral("odp");
    record.instant = instant;
    record.generation = 1;
    // The size 3 is that of the bytes abc, written below under the same path that the entry names;
    // the two must change together.
    record.entries.push_back(RecoveryEntry{QStringLiteral("content.xml"), false, 3, 0x352441c2,
                                           RecoveryEntry::Origin::folder, QStringLiteral("g1/0.bin")});
    writeFile(folderOf(f, name) + QStringLiteral("/g1/0.bin"), "abc");
    writeFile(folderOf(f, name) + QStringLiteral("/recovery.json"), record.toJson());
}

// Instants on a fixed scale: a larger number is newer, and only the order matters to the tests.
// The factor is 64-bit, so the product does not overflow an int.
QDateTime at(int seconds)
{
    return QDateTime::fromMSecsSinceEpoch(1'800'000'000'000 + seconds * 1000LL, Qt::UTC);
}

// A session on the deck with one edit copied into its recovery folder, then
// "killed": its worker and lock go, its folder stays.
QString crashedCopy(SessionFixture& f, const QString& deck)
{
    auto session = f.open(deck);
    SessionFixture::type(*session, QStringLiteral("recovered words"));
    // Waiting here puts the record on disk before the session is dropped; otherwise the folder
    // might hold nothing to recover.
    await(session->writeRecovery());
    const QString id = session->id();
    // What a crash leaves: drop the session without closing it.
    session.reset();
    return id;
}

// Another process holding a lock on `path` until the holder is destroyed.
class LockingChild {
public:
    // Two pipes link the processes. On ready the child reports once whether it got the lock, and
    // on stop it waits for the end. The constructor blocks until that report arrives, so locked()
    // is settled as soon as the object exists.
    explicit LockingChild(const QString& path)
    {
        int ready[2];
        int stop[2];
        if (::pipe(ready) != 0 || ::pipe(stop) != 0)
            return;
        // Encoded before the fork, so that the child makes only plain system calls. Allocating
        // there could hang if another thread held the allocator's lock at the time of the fork.
        const QByteArray native = QFile::encodeName(path);
        m_pid = ::fork();
        // Each side closes the pipe ends it does not use. If the child kept its copy of stop's
        // writing end, its own read would never see the end of the pipe.
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(stop[1]);
            const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT, 0600);
            // LOCK_NB makes a lock that is already taken fail at once, so the child answers n
            // instead of leaving the parent waiting.
            const char ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
            (void)::write(ready[1], &ok, 1);
            // Nothing is written to stop: the read returns when the writing end closes, which also
            // happens if the test process dies. Leaving through _exit skips the exit handlers and
            // buffered output inherited from the test process.
            char c;
            (void)::read(stop[0], &c, 1); // until the parent closes its end
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(stop[0]);
        m_stop = stop[1];
        char ok = 'n';
        // With the parent's writing end closed, a child that died early or a fork that failed
        // gives a read of 0 bytes, and the lock counts as not held.
        m_locked = ::read(ready[0], &ok, 1) == 1 && ok == 'y';
        ::close(ready[0]);
    }
    // Closing the pipe lets the child leave, and waiting for it ensures that the lock is gone when
    // the destructor returns. In the opposite order the wait would never end.
    ~LockingChild()
    {
        if (m_stop >= 0)
            ::close(m_stop);
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
    }
    [[nodiscard]] bool locked() const { return m_locked; }

private:
    // The defaults of -1 make the destructor do nothing when the pipes could not be made.
    pid_t m_pid = -1;
    int m_stop = -1;
    bool m_locked = false;
};

} // namespace

TEST(RecoveryStore, TheScanOffersOwnUnlockedFoldersNewestFirstAndLeavesOthersAlone)
{
    SessionFixture f;
    plantFolder(f, QStringLiteral("solder01"), QStringLiteral("solder01"), at(10));
    plantFolder(f, QStringLiteral("snewer01"), QStringLiteral("snewer01"), at(20));
    // The record names another session than its folder does, so the scan removes the folder
    // instead of offering it.
    plantFolder(f, QStringLiteral("sforeign1"), QStringLiteral("someoneelse"), at(30));
    // This name with its capital S and the next, shorter one do not have the form of a session id.
    // The scan must neither offer nor delete them, although their records are well formed.
    plantFolder(f, QStringLiteral("S1234567"), QStringLiteral("S1234567"), at(40));
    plantFolder(f, QStringLiteral("s12345"), QStringLiteral("s12345"), at(40));
    // The two folders in use are newer than those to be offered, so they would head the list if
    // the lock or the list of open sessions were ignored.
    plantFolder(f, QStringLiteral("slocked01"), QStringLiteral("slocked01"), at(50));
    plantFolder(f, QStringLiteral("sopen0001"), QStringLiteral("sopen0001"), at(60));
    // A lock file without a record holds nothing to recover, so this folder is cleared away.
    writeFile(folderOf(f, QStringLiteral("sempty01")) + QStringLiteral("/session.lock"), "");
    // Lives to the end of the test, so the lock is held throughout the scan; the child also
    // creates the lock file.
    const LockingChild holder(folderOf(f, QStringLiteral("slocked01")) + QStringLiteral("/session.lock"));
    ASSERT_TRUE(holder.locked());

    const auto candidates = RecoveryStore::scan(f.env->dirs, {QStringLiteral("sopen0001")});
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0]->record.session, QStringLiteral("snewer01"));
    EXPECT_EQ(candidates[1]->record.session, QStringLiteral("solder01"));
    for (const char* kept : {"S1234567", "s12345", "slocked01", "sopen0001", "solder01", "snewer01"})
        EXPECT_TRUE(QFileInfo::exists(folderOf(f, QString::fromLatin1(kept)) + QStringLiteral("/recovery.json")))
            << kept;
    EXPECT_FALSE(QFileInfo::exists(folderOf(f, QStringLiteral("sforeign1"))));
    EXPECT_FALSE(QFileInfo::exists(folderOf(f, QStringLiteral("sempty01"))));

    // Offered folders stay locked until released; discard removes them.
    EXPECT_FALSE(SessionLock::tryAcquire(candidates[0]->folder + QStringLiteral("/session.lock")));
    candidates[0]->release();
    EXPECT_TRUE(SessionLock::tryAcquire(candidates[0]->folder + QStringLiteral("/session.lock")));
    candidates[1]->discard();
    EXPECT_FALSE(QFileInfo::exists(candidates[1]->folder));
}

TEST(RecoveryStore, ASaveCompletedAfterTheCopyMakesTheCopyStale)
{
    SessionFixture f;
    // The save below is stamped at 20: the copy made at 10 is older and goes, the one made at 30
    // holds later work and stays.
    plantFolder(f, QStringLiteral("sstale001"), QStringLiteral("sstale001"), at(10));
    plantFolder(f, QStringLiteral("sfresh001"), QStringLiteral("sfresh001"), at(30));
    const QString dest = f.writeDeck(QStringLiteral("deck.odp"));
    // The journal records carry the digest of the file as it now stands, which is how the repair
    // can tell that the new file is already in place.
    const QString digest = formats::sha256OfFile(dest);
    for (const char* id : {"sstale001", "sfresh001"}) {
        const formats::JournalRecord record{QString::fromLatin1(id), dest, dest + QStringLiteral(".part"), at(20),
                                            digest, false, std::nullopt};
        writeFile(f.env->dirs.journalFile(QString::fromLatin1(id)), record.toJson());
    }
    // A pause file left over from an earlier run, which the startup must clear.
    writeFile(f.env->dirs.savePauseFile(), "PAUSA SavePoint(flush)");

    const DocumentsStartupReport report = DocumentsStartupReport::collect(f.env->dirs, {});
    ASSERT_EQ(report.repairs.size(), 2u);
    EXPECT_EQ(report.repairs[0].outcome, formats::JournalOutcome::newInPlace);
    ASSERT_EQ(report.candidates.size(), 1u);
    EXPECT_EQ(report.candidates[0]->record.session, QStringLiteral("sfresh001"));
    EXPECT_FALSE(QFileInfo::exists(folderOf(f, QStringLiteral("sstale001"))));
    EXPECT_FALSE(QFileInfo::exists(f.env->dirs.savePauseFile()));
}

// A save a copy that the process did not outlive, its new file in place and its
// journal record left (as a crash at its last step leaves it), wrote another
// file than the document's: the next start keeps the document's recovery copy,
// whichever way the copy was written (converted by the document's worker, or
// staged and written beside it).
TEST(RecoveryStore, ACopySavedJustBeforeACrashLeavesTheRecoveryCopyOffered)
{
    // The deck is an odp, so a pptx copy has to be converted, while an odp copy keeps the format
    // and takes the staged route.
    const struct {
        const char* how;
        const char* copy;
    } routes[] = {{"converted", "copy.pptx"}, {"staged", "copy.odp"}};
    // One route's fatal failure leaves the other still checked.
    const auto check = [](const auto& route) {
        SessionFixture f;
        // The copy's record must be newer than the journal's start, which the
        // system clock stamps.
        f.env->clock = [] { return QDateTime::currentDateTimeUtc().addSecs(-60); };
        const QString deck = f.writeDeck(QStringLiteral("deck.odp"));
        auto session = f.open(deck);
        SessionFixture::type(*session, QStringLiteral("recovered words"));
        await(session->writeRecovery());
        const QString id = session->id();
        ASSERT_TRUE(QFileInfo::exists(folderOf(f, id) + QStringLiteral("/recovery.json")));

        f.env->saveFault = formats::SaveFault{{formats::SaveStep::finish, false}, formats::SaveFaultKind::throwError};
        const QString copy = f.path(QString::fromLatin1(route.copy));
        // saveCopy gives a pair whose first part is the problem, whereas duplicate gives the
        // problem alone.
        const std::optional<SessionProblem> problem = route.how == std::string_view("converted")
            ? await(session->saveCopy(copy, QStringLiteral("pptx"))).first
            : await(session->duplicate(copy));
        EXPECT_TRUE(problem) << "the save stopped at its last step";
        ASSERT_TRUE(QFileInfo::exists(copy));
        ASSERT_FALSE(QDir(f.env->dirs.savesDir()).isEmpty(QDir::Files)) << "its journal record stays";
        session.reset(); // the crash

        const DocumentsStartupReport report = DocumentsStartupReport::collect(f.env->dirs, {});
        ASSERT_EQ(report.repairs.size(), 1u);
        EXPECT_EQ(report.repairs[0].outcome, formats::JournalOutcome::newInPlace);
        // The journal holds the resolved path, which differs from the given one where the
        // temporary folder is reached through a symbolic link.
        EXPECT_EQ(report.repairs[0].record.destination, QFileInfo(copy).canonicalFilePath());
        // The record is marked as a copy. A completed save of the document itself would make an
        // older recovery copy stale, as in the test above; this one must not.
        EXPECT_TRUE(report.repairs[0].record.copy);
        EXPECT_TRUE(QFileInfo::exists(folderOf(f, id) + QStringLiteral("/recovery.json")));
        ASSERT_EQ(report.candidates.size(), 1u);
        EXPECT_EQ(report.candidates[0]->record.session, id);
    };
    for (const auto& route : routes) {
        SCOPED_TRACE(route.how);
        check(route);
    }
}

TEST(RecoveryStore, AnUnchangedOriginalRebuildsTheCopyWholeAndOpensBound)
{
    SessionFixture f;
    const QString deck = f.writeDeck(QStringLiteral("deck.pptx"));
    const QString id = crashedCopy(f, deck);
    const auto report = DocumentsStartupReport::collect(f.env->dirs, {});
    ASSERT_EQ(report.candidates.size(), 1u);
    const auto candidate = report.candidates[0];
    EXPECT_EQ(candidate->record.session, id);

    const RecoveryRebuild rebuild = await(candidate->rebuild(f.env->dirs.stageDir()));
    // The original still matches its recorded fingerprint, so entries without a stored copy can be
    // taken from it and nothing is lost.
    EXPECT_EQ(rebuild.original, OriginalState::same);
    EXPECT_TRUE(rebuild.lost.isEmpty());
    EXPECT_EQ(rebuild.path, f.env->dirs.stageDir() + u'/' + id + QStringLiteral("-recuperada.pptx"));

    auto session = await(f.env->openRecovered(candidate, rebuild));
    EXPECT_EQ(session->path(), deck);
    EXPECT_EQ(session->recoveredOriginal(), FileFingerprint::of(deck));
    // The recovered words are not in the original yet, so the session starts unsaved even though
    // it is bound to a path.
    EXPECT_EQ(session->status(), SaveStatus::unsaved);
    EXPECT_FALSE(QFileInfo::exists(candidate->folder)); // its copy now lives in the new session's folder
    EXPECT_TRUE(session->recovery().hasRecord());

    // Bound: a plain save goes to the original, and refuses it once it changed.
    QByteArray bytes = fileBytes(deck);
    // These four bytes start a record in a ZIP file's central directory, and its modification time
    // begins 12 bytes in. Flipping one bit there changes the file but neither its size nor the
    // data of its entries, so a check of the size alone would miss it.
    const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    ASSERT_GT(central, 0);
    bytes[central + 12] = char(bytes[central + 12] ^ 0x01);
    writeFile(deck, bytes);
    EXPECT_EQ(await(session->save()), SaveAttempt::failed);
    EXPECT_EQ(session->problem()->kind, SessionProblemKind::changedOnDisk);
    await(session->close());
}

TEST(RecoveryStore, AMissingOriginalRebuildsFromStoredCopiesAndNamesWhatIsLost)
{
    SessionFixture f;
    const QString deck = f.writeDeck(QStringLiteral("deck.pptx"));
    const QString id = crashedCopy(f, deck);
    // Removed before the scan, so whatever has no stored copy in the folder cannot be found again.
    ASSERT_TRUE(QFile::remove(deck));

    const QString folder = folderOf(f, id);
    auto record = RecoveryRecord::fromJson(fileBytes(folder + QStringLiteral("/recovery.json")));
    ASSERT_TRUE(record);
    // A picture and an XML entry whose bytes only the original had.
    record->entries.push_back(RecoveryEntry{QStringLiteral("ppt/media/P.JPG"), true, 10, 1,
                                            RecoveryEntry::Origin::original, std::nullopt});
    record->entries.push_back(RecoveryEntry{QStringLiteral("ppt/lost.xml"), false, 10, 1,
                                            RecoveryEntry::Origin::original, std::nullopt});
    writeFile(folder + QStringLiteral("/recovery.json"), record->toJson());

    const auto candidates = RecoveryStore::scan(f.env->dirs, {});
    ASSERT_EQ(candidates.size(), 1u);
    const RecoveryRebuild rebuild = await(candidates[0]->rebuild(f.env->dirs.stageDir()));
    EXPECT_EQ(rebuild.original, OriginalState::missing);
    // Both entries count as lost, the picture too, although a placeholder fills its place: the
    // user is told of everything that did not come back.
    EXPECT_EQ(rebuild.lost, QStringList({QStringLiteral("ppt/media/P.JPG"), QStringLiteral("ppt/lost.xml")}));
    // Only the picture gets a placeholder, and its capital extension must not keep it from being
    // recognised.
    EXPECT_EQ(rebuild.placeholders, QStringList({QStringLiteral("ppt/media/P.JPG")}));
    EXPECT_EQ(recoveryPlaceholderPng().size(), 67);

    formats::Package package = formats::openPackageFile(rebuild.path);
    // The placeholder is a PNG even under a JPG name, so the entry's name, and with it the
    // references to it, stay valid.
    EXPECT_EQ(package.readBytes(QStringLiteral("ppt/media/P.JPG")), recoveryPlaceholderPng());
    // It shows as a picture: one grey pixel.
    const QImage shown = QImage::fromData(package.readBytes(QStringLiteral("ppt/media/P.JPG")));
    EXPECT_EQ(shown.size(), QSize(1, 1)) << "the placeholder does not decode";
    if (!shown.isNull()) {
        const QRgb pixel = shown.pixel(0, 0);
        EXPECT_TRUE(qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel)) << std::hex << pixel;
    }
    EXPECT_FALSE(package.contains(QStringLiteral("ppt/lost.xml")));
    package.close();

    // The document itself came back from the "base" and generation copies.
    auto session = await(f.env->openRecovered(candidates[0], rebuild));
    // Without an original the session has no path, only the old title. A plain save therefore asks
    // for a destination, and the first save to one clears that title.
    EXPECT_FALSE(session->path());
    EXPECT_EQ(session->recoveredTitle(), QStringLiteral("deck.pptx"));
    EXPECT_EQ(await(session->save()), SaveAttempt::needsDestination);
    EXPECT_EQ(await(session->save(f.path(QStringLiteral("saved.pptx")))), SaveAttempt::saved);
    EXPECT_EQ(session->status(), SaveStatus::clean);
    EXPECT_FALSE(session->recoveredTitle());
    await(session->close());

    // Locating the file by hand always counts as changed.
    const QString copy = f.path(QStringLiteral("saved.pptx"));
    const auto again = RecoveryCandidate::rebuildNow(folder, *record, f.env->dirs.stageDir(), copy);
    EXPECT_EQ(again.original, OriginalState::changed);
}

TEST(RecoveryStore, AnOriginThatChangedSinceTheCopyGivesNoEntryAndTheRebuildStillWrites)
{
    SessionFixture f;
    const QString deck = f.writeDeck(QStringLiteral("deck.pptx"));
    const QString id = crashedCopy(f, deck);
    const QString folder = folderOf(f, id);
    auto record = RecoveryRecord::fromJson(fileBytes(folder + QStringLiteral("/recovery.json")));
    ASSERT_TRUE(record);
    // The unchanged entries also lie in another package, rewritten since the copy was
    // made (its index no longer matches); the original itself is gone.
    const QString origin = f.path(QStringLiteral("origin.pptx"));
    ASSERT_TRUE(QFile::copy(deck, origin));
    // Taken while the package is still whole; the change that follows makes this fingerprint out
    // of date, which is the case under test.
    record->origin = FileFingerprint::of(origin);
    ASSERT_TRUE(record->origin);
    QByteArray bytes = fileBytes(origin);
    const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    ASSERT_GT(central, 0);
    bytes[central + 12] = char(bytes[central + 12] ^ 0x01); // a date in the index: the entries' bytes stay
    writeFile(origin, bytes);
    ASSERT_TRUE(QFile::remove(deck));

    // Declared outside the macro, since a variable declared inside it would end with its block.
    std::optional<RecoveryRebuild> rebuild;
    EXPECT_NO_THROW(rebuild = RecoveryCandidate::rebuildNow(folder, *record, f.env->dirs.stageDir(), std::nullopt));
    ASSERT_TRUE(rebuild);
    EXPECT_EQ(rebuild->original, OriginalState::missing);
    formats::Package package = formats::openPackageFile(rebuild->path);
    // An entry is in the rebuilt package unless it was lost without a placeholder. So a lost XML
    // entry must be absent, while a lost picture with a placeholder must be present.
    for (const RecoveryEntry& entry : record->entries)
        EXPECT_EQ(package.contains(entry.name), !rebuild->lost.contains(entry.name) || rebuild->placeholders.contains(entry.name))
            << entry.name.toStdString();
    package.close();
}

} // namespace recovery_store_test
