/*
 * Interrupts saves and then checks how FileSaveJournal judges and tidies what they left behind. A
 * child process saves through SafePackageWriter and kills itself at a chosen point; the parent
 * then runs a repair on the journal and compares the outcome, the removed leftovers and the
 * document's bytes. Other tests write journals by hand, in an older form, damaged or naming files
 * that are not theirs, to fix what a repair may delete. The Spares tests follow inode numbers to
 * show that files made ahead are moved into place instead of being created anew.
 */
#include "formats/package/durable_io.h"
#include "formats/package/safe_write.h"
#include "formats/package/save_journal.h"
#include "model/base/sha256.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace save_journal_repair_test {

using namespace pellavo::formats;

namespace {

// The tag ends up in both entries, so saves with different tags give different documents.
// Repeating it 3000 times makes the slide part larger, 9000 bytes of it for "new".
std::vector<PlannedEntry> deck(const QByteArray& tag)
{
    std::vector<PlannedEntry> out;
    out.emplace_back(NewEntry{QStringLiteral("[Content_Types].xml"), "<Types>" + tag + "</Types>", false, std::nullopt});
    out.emplace_back(NewEntry{QStringLiteral("ppt/slides/slide1.xml"), "<p:sld>" + tag.repeated(3000) + "</p:sld>", false, std::nullopt});
    return out;
}

// Creates the parent folders and replaces any earlier content. A failed ASSERT leaves this helper
// alone; the calling test carries on with the failure recorded.
void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A file that cannot be opened reads as empty, so comparing with an empty array also covers a
// missing file.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The paths are initialised from `tmp` and from each other in the order of declaration, so `tmp`
// must stay first and `docs` before `dest`. Each test gets a fresh fixture and with it a fresh
// folder.
struct Journals : ::testing::Test {
    QTemporaryDir tmp;
    QString saves = tmp.filePath(QStringLiteral("saves"));
    QString docs = tmp.filePath(QStringLiteral("docs"));
    QString dest = docs + QStringLiteral("/deck.pptx");

    void SetUp() override { ASSERT_TRUE(QDir().mkpath(saves) && QDir().mkpath(docs)); }

    // Hidden files are listed because temporary files, kept copies and journals beside a document
    // have names that begin with a dot.
    QStringList docsFolder() const { return QDir(docs).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // Saves `dest` in a child process that SIGKILLs itself at `setting`.
    void saveKilledAt(const char* setting, const QString& journalFile)
    {
        // The parsed value is dereferenced unchecked, so `setting` must be one that parse()
        // accepts.
        const SaveFault fault = *SaveFault::parse(QString::fromLatin1(setting));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child must not return into the test framework. It leaves through _exit, which runs
        // no destructors; otherwise its copy of `tmp` would delete the folder the parent is about
        // to inspect.
        if (child == 0) {
            FileSaveJournal journal(journalFile, QStringLiteral("sabcdef1"));
            SafeWriteOptions options;
            options.journal = &journal;
            options.fault = saveFaultHook(fault);
            try {
                (void)SafePackageWriter::write(dest, deck("new"), options);
            } catch (...) {
                ::_exit(3);
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child must have died from the signal. An exit with 0 (the save finished) or 3 (it
        // threw) means the kill point was not reached, and the test would be judging the wrong
        // state.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << setting;
    }
};

} // namespace

TEST_F(Journals, AKilledSaveIsJudgedByWhatItsDestinationHolds)
{
    // `existed` says whether an old document is there before the save, and `orphan` whether the
    // repair has a temporary file to remove.
    struct Case {
        const char* setting;
        bool existed;
        JournalOutcome outcome;
        bool orphan;
    };
    // The same kill point can give two outcomes: at "4:kill" the new bytes are not in place yet,
    // so the result is oldKept over an old file and neverWritten without one. At "7:kill" the new
    // document is in place either way, and no temporary file is left.
    const Case cases[] = {
        {"2:kill", false, JournalOutcome::neverWritten, false}, // begun, temporary not yet made
        {"2.5:kill", false, JournalOutcome::neverWritten, true},
        {"4:kill", false, JournalOutcome::neverWritten, true},
        {"4:kill", true, JournalOutcome::oldKept, true}, // digest recorded, old file in place
        {"7:kill", true, JournalOutcome::newInPlace, false},
        {"7:kill", false, JournalOutcome::newInPlace, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + (c.existed ? " over an old file" : " of a new file"));
        // The rows share one folder, so what the previous row left is removed first.
        for (const QString& name : docsFolder())
            QFile::remove(docs + u'/' + name);
        if (c.existed)
            put(dest, "old bytes");
        const QString journalFile = saves + QStringLiteral("/sabcdef1.json");
        saveKilledAt(c.setting, journalFile);

        // The second argument lists the sessions still open; with none, the killed session's
        // journal is open to repair.
        const std::vector<JournalRepair> repairs = FileSaveJournal::repairAll(saves, {});
        ASSERT_EQ(repairs.size(), 1u);
        EXPECT_EQ(repairs[0].outcome, c.outcome);
        EXPECT_EQ(repairs[0].orphanRemoved, c.orphan);
        EXPECT_FALSE(QFileInfo::exists(journalFile));
        const QStringList left = docsFolder();
        // A document remains if there was one before or if the new one reached its place; in the
        // other rows the folder must end up empty.
        EXPECT_EQ(left, c.existed || c.outcome == JournalOutcome::newInPlace ? QStringList{QStringLiteral("deck.pptx")}
                                                                             : QStringList{});
        if (c.outcome == JournalOutcome::oldKept) {
            EXPECT_EQ(bytesOf(dest), QByteArray("old bytes"));
        }
    }
}

// A power cut while the digest's record is written into the room its first
// record left can leave any mix of the new bytes and the blank ones there.
// The document was not replaced yet: every such journal is repaired as the
// old file kept, the temporary file removed.
TEST_F(Journals, ADigestRecordCutShortIsRepairedAsTheOldFileKept)
{
    // An old document must be there for the outcome to be oldKept rather than neverWritten.
    put(dest, "old bytes");
    const QString journalFile = saves + QStringLiteral("/sabcdef1.json");
    saveKilledAt("4:kill", journalFile); // digest recorded, old file in place
    const QByteArray whole = bytesOf(journalFile);
    // The journal is two equal halves: the first record, then the room that the digest's record is
    // written into. The checks up to the temporary file make sure the kill left exactly this
    // state; without it the cuts below would test nothing.
    ASSERT_EQ(whole.size() % 1024, 0) << whole.constData();
    const qsizetype share = whole.size() / 2;
    ASSERT_FALSE(whole.mid(share).trimmed().isEmpty()) << "no digest's record in the room";
    const std::optional<JournalRecord> recorded = FileSaveJournal::readRecord(journalFile);
    ASSERT_TRUE(recorded && recorded->sha256) << whole.constData();
    // Apart from the document, the folder must hold one file, the killed save's temporary.
    QStringList left = docsFolder();
    left.removeAll(QStringLiteral("deck.pptx"));
    ASSERT_EQ(left.size(), 1);
    const QString temporary = docs + u'/' + left.front();
    // Each repair deletes the temporary file, so its bytes are kept to put it back before the next
    // one.
    const QByteArray written = bytesOf(temporary);

    const QByteArray digestHalf = whole.mid(share);
    // The room before anything is written to it: blanks closed by a newline, as long as the
    // digest's half so that the two can be spliced at any position.
    const QByteArray blankHalf = QByteArray(share - 1, ' ') + '\n';
    // Every cut: the digest's record written up to it (the rest still blank),
    // written only from it on, or written but for a hole there (a sector in
    // the middle of a long record, which may fall inside a path).
    enum class Tear { head, tail, hole };
    constexpr qsizetype kHole = 16;
    // Both ends are included. For the head, cut 0 is a room still blank and cut `share` is the
    // complete record; for the tail it is the reverse. With a share of 1024 bytes this makes 1025
    // * 3 = 3075 repairs.
    for (qsizetype cut = 0; cut <= share; ++cut) {
        for (const Tear tear : {Tear::head, Tear::tail, Tear::hole}) {
            QByteArray half = tear == Tear::head ? digestHalf.left(cut) + blankHalf.mid(cut)
                : tear == Tear::tail             ? blankHalf.left(cut) + digestHalf.mid(cut)
                                                 : digestHalf;
            // The hole is clipped at the end of the half: 5 bytes before the end it blanks 5, and
            // at `share` none. Replacing as many bytes as are removed keeps the journal's length
            // unchanged.
            if (tear == Tear::hole)
                half.replace(cut, std::min(kHole, share - cut), QByteArray(std::min(kHole, share - cut), ' '));
            // The first half is written back intact each time; only the second varies. The journal
            // has to be written anew because a repair removes it.
            put(journalFile, whole.left(share) + half);
            put(temporary, written);
            const std::vector<JournalRepair> repairs = FileSaveJournal::repairAll(saves, {});
            ASSERT_EQ(repairs.size(), 1u) << cut << ' ' << int(tear);
            EXPECT_EQ(repairs[0].outcome, JournalOutcome::oldKept) << cut << ' ' << int(tear);
            EXPECT_TRUE(repairs[0].orphanRemoved) << cut << ' ' << int(tear);
            // With the second half blank or unreadable, the paths can come only from the first
            // record. They must be right in every case, since they decide what is deleted.
            EXPECT_EQ(repairs[0].record.destination, dest) << cut << ' ' << int(tear);
            EXPECT_EQ(repairs[0].record.temporary, temporary) << cut << ' ' << int(tear);
            // One bad cut is enough to look into; going on could repeat the same failure thousands
            // of times.
            if (HasFailure())
                return;
        }
    }
    EXPECT_EQ(docsFolder(), QStringList{QStringLiteral("deck.pptx")});
    EXPECT_EQ(bytesOf(dest), QByteArray("old bytes"));
    EXPECT_FALSE(QFileInfo::exists(journalFile));
}

// A journal written before its first record left room for the digest's (one
// record, replaced whole) is repaired as it always was.
TEST_F(Journals, AJournalOfTheEarlierFormIsRepairedAsBefore)
{
    // The journal records the digest of these bytes, so a destination holding them is recognised
    // as the new document and one holding anything else is not.
    const QByteArray newBytes = "new bytes";
    const QString digest = pellavo::model::sha256Hex(newBytes);
    const QString part = docs + QStringLiteral("/.~deck.pptx.0123abcd.pellavo-part");
    // The paths are pasted in without JSON escaping, which works as long as the temporary folder's
    // path has no quote or backslash.
    const QByteArray stored = "{\n \"sessao\": \"sabcdef1\",\n \"destino\": \"" + dest.toUtf8()
        + "\",\n \"temporario\": \"" + part.toUtf8()
        + "\",\n \"inicio\": \"2026-12-18T08:00:00.000Z\",\n \"sha256\": \"" + digest.toLatin1() + "\"\n}";
    struct Case {
        const char* what;
        QByteArray destination; // empty: none
        bool partLeft;
        JournalOutcome outcome;
    };
    // The digest is the same in all three rows; the outcome follows from what the destination
    // holds. Old bytes mean oldKept, bytes matching the digest newInPlace, and no file
    // neverWritten.
    const Case cases[] = {
        {"killed before the swap", "old bytes", true, JournalOutcome::oldKept},
        {"killed after the swap", newBytes, false, JournalOutcome::newInPlace},
        {"a new file killed before the swap", {}, true, JournalOutcome::neverWritten},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& name : docsFolder())
            QFile::remove(docs + u'/' + name);
        if (!c.destination.isEmpty())
            put(dest, c.destination);
        // The temporary file already holds the complete new bytes, and still it is deleted, not
        // moved into place: a repair does not finish a save.
        if (c.partLeft)
            put(part, newBytes);
        put(saves + QStringLiteral("/sabcdef1.json"), stored);
        const std::vector<JournalRepair> repairs = FileSaveJournal::repairAll(saves, {});
        ASSERT_EQ(repairs.size(), 1u);
        EXPECT_EQ(repairs[0].outcome, c.outcome);
        EXPECT_EQ(repairs[0].orphanRemoved, c.partLeft);
        EXPECT_EQ(repairs[0].record.sha256, digest);
        EXPECT_FALSE(QFileInfo::exists(part));
        // For the row without a document both sides are empty, because bytesOf() gives nothing for
        // a missing file.
        EXPECT_EQ(bytesOf(dest), c.destination);
    }
}

// The record names the destination as its own temporary file, and the last field names a kept
// copy. The repair has to delete the copy without taking the destination for a leftover.
TEST_F(Journals, AKeepOnlyRecordDeletesItsKeptCopyAndKeepsTheDestination)
{
    put(dest, "current");
    const QString kept = docs + QStringLiteral("/.~deck.pptx.0123abcd.pellavo-part");
    put(kept, "previous");
    const JournalRecord record{QStringLiteral("sabcdef1"), dest, dest, QDateTime::currentDateTimeUtc(), std::nullopt,
                               false, kept};
    const JournalRepair repair = FileSaveJournal::repair(record);
    // There is no digest to compare with, so the document found at the destination counts as the
    // old one.
    EXPECT_EQ(repair.outcome, JournalOutcome::oldKept);
    EXPECT_TRUE(repair.orphanRemoved);
    EXPECT_EQ(docsFolder(), QStringList{QStringLiteral("deck.pptx")});
    EXPECT_EQ(bytesOf(dest), QByteArray("current"));
}

TEST_F(Journals, ADamagedJournalCannotDeleteFilesOutsideTheSavesOwnLeftovers)
{
    put(dest, "current");
    // Each path breaks a different condition: an ordinary name, a leftover's name that belongs to
    // another document, and the right name in a folder other than the destination's.
    const QString userFile = docs + QStringLiteral("/thesis.odt");
    const QString otherPart = docs + QStringLiteral("/.~other.pptx.0123abcd.pellavo-part"); // another file's part
    const QString elsewhere = tmp.filePath(QStringLiteral("elsewhere/.~deck.pptx.0123abcd.pellavo-part"));
    for (const QString& p : {userFile, otherPart, elsewhere})
        put(p, "keep me");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString session = QStringLiteral("sabcdef1");
    // The paths are tried as the temporary file, as the kept copy (the last field) or as both. The
    // last record names a whole folder, the one the document is in, as its kept copy.
    for (const JournalRecord& record : {
             JournalRecord{session, dest, userFile, now, std::nullopt, false, userFile},
             JournalRecord{session, dest, otherPart, now, std::nullopt, false, std::nullopt},
             JournalRecord{session, dest, elsewhere, now, std::nullopt, false, elsewhere},
             JournalRecord{session, dest, docs + QStringLiteral("/x/y"), now, std::nullopt, false, docs},
         }) {
        EXPECT_FALSE(FileSaveJournal::repair(record).orphanRemoved) << record.temporary.toStdString();
    }
    // That nothing was reported as removed is not enough; the files themselves must still be
    // there.
    for (const QString& p : {userFile, otherPart, elsewhere, dest})
        EXPECT_TRUE(QFileInfo::exists(p)) << p.toStdString();

    // An item-replacement folder goes only from the sandbox's temporary items.
    const QString items = tmp.filePath(QStringLiteral("TemporaryItems"));
    // Both folders have the same name and content and differ only in their parent, so the name
    // alone cannot be what permits the deletion.
    const QString inside = items + QStringLiteral("/NSIRD_pellavo_abc");
    const QString outside = docs + QStringLiteral("/NSIRD_pellavo_abc");
    put(inside + QStringLiteral("/.~deck.pptx.pellavo-part"), "part");
    put(outside + QStringLiteral("/.~deck.pptx.pellavo-part"), "part");
    const JournalRecord inSandbox{session, dest, inside + QStringLiteral("/.~deck.pptx.pellavo-part"), now,
                                  std::nullopt, false, std::nullopt};
    const JournalRecord notInSandbox{session, dest, outside + QStringLiteral("/.~deck.pptx.pellavo-part"), now,
                                     std::nullopt, false, std::nullopt};
    // The folder goes only if the caller lists its parent. Here a parent is listed, but the record
    // points outside it; two lines on, the right record comes without a list. The successful call
    // is last because it deletes the folder.
    EXPECT_FALSE(FileSaveJournal::repair(notInSandbox, {items}).orphanRemoved);
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_FALSE(FileSaveJournal::repair(inSandbox, {}).orphanRemoved);
    EXPECT_TRUE(FileSaveJournal::repair(inSandbox, {items}).orphanRemoved);
    // The replacement folder itself is removed, not just the part inside it.
    EXPECT_FALSE(QFileInfo::exists(inside));
}

// The data folder cannot take the journal (its disk full, its folder gone or
// not writable): the save keeps its record beside the file it saves, goes
// through, and leaves nothing there; one killed midway is repaired from there.
TEST_F(Journals, AJournalTheDataFolderCannotTakeIsKeptBesideTheFileSavedAndRepairedFromThere)
{
    // An ordinary file stands at the folder's path, so no journal can be created below it,
    // whatever rights the test runs with.
    const QString blocked = tmp.filePath(QStringLiteral("blocked"));
    put(blocked, "a file where the saves folder should be");
    const QString journalFile = blocked + QStringLiteral("/sabcdef1.json");
    const QString beside = FileSaveJournal::besideFile(dest, journalFile);
    // The name combines the document's name with the session, so journals of different sessions or
    // documents in one folder do not collide.
    EXPECT_EQ(beside, docs + QStringLiteral("/.~deck.pptx.sabcdef1.pellavo-journal"));

    {
        FileSaveJournal journal(journalFile, QStringLiteral("sabcdef1"));
        SafeWriteOptions options;
        options.journal = &journal;
        (void)SafePackageWriter::write(dest, deck("first"), options);
        // After a completed save the journal is written nowhere, and the listing below shows that
        // nothing stayed beside the document.
        EXPECT_TRUE(journal.writtenTo().isEmpty());
        EXPECT_EQ(docsFolder(), QStringList{QStringLiteral("deck.pptx")});
    }

    struct Case {
        const char* setting;
        JournalOutcome outcome;
        bool orphan;
    };
    for (const Case& c :
         {Case{"4:kill", JournalOutcome::oldKept, true}, Case{"7:kill", JournalOutcome::newInPlace, false}}) {
        SCOPED_TRACE(c.setting);
        // Both rows start from an old document, so the early kill must give oldKept.
        put(dest, "old bytes");
        saveKilledAt(c.setting, journalFile);
        EXPECT_TRUE(QFileInfo::exists(beside));
        // The record names the session and the destination it belongs to.
        const std::optional<JournalRecord> left = FileSaveJournal::readRecord(beside);
        ASSERT_TRUE(left);
        EXPECT_EQ(left->destination, dest);
        // This call must come first: had it repaired the journal of the open session, the next
        // call would find none.
        EXPECT_EQ(FileSaveJournal::repairBeside({docs}, {QStringLiteral("sabcdef1")}).size(), 0u)
            << "a session still open";
        // The same folder is passed in two spellings, with and without the slash at its end, and
        // must still give one repair.
        const std::vector<JournalRepair> repairs = FileSaveJournal::repairBeside({docs, docs + u'/'}, {});
        ASSERT_EQ(repairs.size(), 1u);
        EXPECT_EQ(repairs[0].outcome, c.outcome);
        EXPECT_EQ(repairs[0].orphanRemoved, c.orphan);
        EXPECT_EQ(docsFolder(), QStringList{QStringLiteral("deck.pptx")});
    }

    // Files of that form whose record is not theirs stay.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString part = docs + QStringLiteral("/.~deck.pptx.0123abcd.pellavo-part");
    // The two well-formed records below name this file as their temporary, so acting on either
    // would show as a missing part.
    put(part, "part");
    const QString elsewhere = tmp.filePath(QStringLiteral("elsewhere/deck.pptx"));
    // The first file is named after deck.pptx, but its record has a destination in another folder.
    // The second is named after notes.odp while its record says deck.pptx. The third is JSON cut
    // short.
    put(docs + QStringLiteral("/.~deck.pptx.sother12.pellavo-journal"),
        JournalRecord{QStringLiteral("sother12"), elsewhere, part, now, std::nullopt, false, std::nullopt}.toJson());
    put(docs + QStringLiteral("/.~notes.odp.sother34.pellavo-journal"),
        JournalRecord{QStringLiteral("sother34"), dest, part, now, std::nullopt, false, std::nullopt}.toJson());
    put(docs + QStringLiteral("/.~deck.pptx.sbroken1.pellavo-journal"), "{\"sessao\": ");
    const QStringList before = docsFolder();
    // Unlike the scan of the saves folder, this one leaves a journal it cannot read where it is,
    // since the folder is the user's own.
    EXPECT_EQ(FileSaveJournal::repairBeside({docs}, {}).size(), 0u);
    EXPECT_EQ(docsFolder(), before);
}

TEST_F(Journals, TheStartUpScanSkipsOpenSessionsAndDeletesUnreadableJournals)
{
    // A fixed time, because the bad date further down is made by replacing exactly this text in
    // the JSON.
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-12-18T08:00:00.000Z"), Qt::ISODateWithMs);
    const JournalRecord record{QStringLiteral("sopen123"), dest, dest, now, std::nullopt, false, std::nullopt};
    put(saves + QStringLiteral("/sopen123.copia.k2x9.json"), record.toJson());
    // Its session is not open and its destination does not exist, so this is the one journal
    // repaired, with the outcome neverWritten.
    put(saves + QStringLiteral("/sgone123.json"),
        JournalRecord{QStringLiteral("sgone123"), dest, dest, now, std::nullopt, false, std::nullopt}.toJson());
    // Adds a member before the closing brace: valid JSON, but with text as the value of "copia",
    // which makes the record unreadable.
    QByteArray copyText = record.toJson();
    copyText.replace("\n}", ",\n \"copia\": \"true\"\n}");
    put(saves + QStringLiteral("/sbad1234.json"), copyText);
    QByteArray notADate = record.toJson();
    // Swaps the date for a word that is no date, the second way in which a well-formed journal can
    // be unreadable.
    notADate.replace("2026-12-18T08:00:00.000Z", "ontem");
    put(saves + QStringLiteral("/sbad5678.json"), notADate);
    put(saves + QStringLiteral("/notes.txt"), "not a journal");
    put(saves + QStringLiteral("/.sgone123.json.tmp"), "{\"sessao\": ");  // a journal write cut short
    put(saves + QStringLiteral("/.sopen123.json.tmp"), "{");              // an open session's, mid-write

    const auto repairs = FileSaveJournal::repairAll(saves, {QStringLiteral("sopen123")});
    ASSERT_EQ(repairs.size(), 1u);
    EXPECT_EQ(repairs[0].record.session, QStringLiteral("sgone123"));
    EXPECT_EQ(repairs[0].outcome, JournalOutcome::neverWritten);
    // What stays is the open session's journal and its half-written temporary, and the file that
    // is no journal. The two unreadable journals and the closed session's temporary are deleted
    // without being counted as repairs.
    EXPECT_EQ(QDir(saves).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({QStringLiteral(".sopen123.json.tmp"), QStringLiteral("notes.txt"),
                           QStringLiteral("sopen123.copia.k2x9.json")}));
    EXPECT_EQ(enumText(JournalOutcome::newInPlace), QStringLiteral("JournalOutcome.newInPlace"));
}

// A journal that sees save after save keeps files made ahead beside the saves
// folder, and moves them in as its record and as the save's temporary file.
struct Spares : Journals {
    // The session id "sabc123" begins the names of the spares, which is how they are tied to their
    // journal.
    QString journalFile = saves + QStringLiteral("/sabc123.json");
    // The spares' folder is a sibling of `saves`, so listing `saves` shows journals alone.
    QString spareFolder = tmp.filePath(QStringLiteral("saves.spare"));

    QStringList sparesThere() const { return QDir(spareFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // The spares once the helper has made `count` of them.
    QStringList sparesOnceMade(qsizetype count) const
    {
        // The helper works in the background, so this polls every 10 ms, for about 5 s at most. It
        // returns whatever is there by then, and the caller has to check the number.
        for (int i = 0; i < 500 && sparesThere().size() < count; ++i)
            ::usleep(10000);
        return sparesThere();
    }

    // A file keeps its inode when it is renamed within a file system, so these numbers recognise a
    // spare under its later name.
    std::set<ino_t> inodesOf(const QStringList& names) const
    {
        std::set<ino_t> out;
        for (const QString& name : names)
            out.insert(inodeOf(spareFolder + u'/' + name));
        return out;
    }

    // Gives 0 when there is no such file.
    static ino_t inodeOf(const QString& path)
    {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
    }
};

TEST_F(Spares, ASaveMovesItsRecordAndItsFileInFromSparesAndLeavesNoFileInTheSavesFolder)
{
    EXPECT_EQ(FileSaveJournal::spareFolderFor(journalFile), spareFolder);
    FileSaveJournal journal(journalFile, QStringLiteral("sabc123"));
    journal.keepSpareAhead();
    // Two spares are kept ready, one for the save's record and one for its temporary file.
    const QStringList first = sparesOnceMade(2);
    ASSERT_EQ(first.size(), 2) << first.join(u' ').toStdString();
    for (const QString& name : first)
        EXPECT_TRUE(name.startsWith(QStringLiteral("sabc123."))) << name.toStdString();
    // Noted before the save, which moves the spares out of their folder.
    const std::set<ino_t> firstInodes = inodesOf(first);

    // The save as the window makes it, its record and file begun ahead.
    SafeWriteOptions options;
    options.journal = &journal;
    (void)SafePackageWriter::write(dest, SaveHeadStart(dest, options), deck("one"), options);
    // The document has a spare's inode: the spare became the temporary file, and that was then
    // renamed to the destination.
    EXPECT_TRUE(firstInodes.contains(inodeOf(dest))) << "the temporary file was made anew";
    EXPECT_EQ(QDir(saves).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(docsFolder(), QStringList({QStringLiteral("deck.pptx")}));
    // The same document as a save without spares makes it, mode and bytes.
    const QString plain = tmp.filePath(QStringLiteral("plain.pptx"));
    (void)SafePackageWriter::write(plain, deck("one"));
    // A spare is created with mode 0600. The finished document must nevertheless have the
    // permissions of one saved without spares.
    EXPECT_EQ(QFileInfo(dest).permissions(), QFileInfo(plain).permissions());
    EXPECT_EQ(bytesOf(dest), bytesOf(plain));

    // The next save's record goes into the other spare, the file into a new one.
    const QStringList second = sparesOnceMade(2);
    ASSERT_EQ(second.size(), 2);
    // Taken again because the first save used up spares and the helper has made new ones since.
    const std::set<ino_t> secondInodes = inodesOf(second);
    ino_t recordInode = 0;
    ino_t fileInode = 0;
    std::optional<JournalRecord> recorded;
    // The fault hook is called at each point of the save. It raises no fault here and serves to
    // look at the folders while the record and the temporary file both exist.
    options.fault = [&](const SavePoint& point) {
        if (point != SavePoint{SaveStep::writeTemporary, true})
            return;
        recordInode = inodeOf(journalFile);
        recorded = FileSaveJournal::readRecord(journalFile);
        for (const QString& name : docsFolder())
            if (name.endsWith(QStringLiteral(".pellavo-part")))
                fileInode = inodeOf(docs + u'/' + name);
    };
    (void)SafePackageWriter::write(dest, deck("two"), options);
    // If the hook did not reach its point, both numbers would still be 0 and these checks would
    // fail.
    EXPECT_TRUE(secondInodes.contains(recordInode));
    EXPECT_TRUE(secondInodes.contains(fileInode));
    // One spare cannot serve as both; without this check a single inode found twice would pass.
    EXPECT_NE(recordInode, fileInode);
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->destination, dest);
    // The document is the very file that was written as the temporary, moved into place and not
    // copied.
    EXPECT_EQ(inodeOf(dest), fileInode);
    EXPECT_EQ(QDir(saves).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(docsFolder(), QStringList({QStringLiteral("deck.pptx")}));
}

TEST_F(Spares, SparesNeverOutliveTheirJournalAndAreNeverTakenForJournals)
{
    {
        // The inner block ends the journal's life; its spares must be gone as soon as it is
        // destroyed.
        FileSaveJournal journal(journalFile, QStringLiteral("sabc123"));
        journal.keepSpareAhead();
        ASSERT_EQ(sparesOnceMade(2).size(), 2);
        // The third argument marks a journal meant for one save. It shares the session id, so
        // spares of its own would raise the count of two below.
        FileSaveJournal once(saves + QStringLiteral("/sabc123.copia.json"), QStringLiteral("sabc123"), true);
        SafeWriteOptions options;
        options.journal = &once;
        (void)SafePackageWriter::write(dest, deck("copy"), options);
        EXPECT_EQ(sparesThere().size(), 2) << "a journal of one save makes no spares";
    }
    EXPECT_EQ(sparesThere(), QStringList());

    // What a kill leaves: a spare holding a record never moved in, and spares
    // of a session still open. The temporary a record names is never there
    // before its record is moved in; one put there shows the record is not judged.
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-12-18T08:00:00.000Z"), Qt::ISODateWithMs);
    const QString part = docs + QStringLiteral("/.~deck.pptx.0a1b2c3d.pellavo-part");
    put(part, "part");
    put(dest, "old");
    // If this record were judged, its temporary file, which does exist, would be deleted as a
    // leftover.
    const JournalRecord record{QStringLiteral("sgone123"), dest, part, now, std::nullopt, false, std::nullopt};
    put(spareFolder + QStringLiteral("/sgone123.0a1b2c3d.spare"), record.toJson());
    put(spareFolder + QStringLiteral("/sgone123.0a1b2c3e.spare"), QByteArray());
    put(spareFolder + QStringLiteral("/sopen123.0a1b2c3d.spare"), QByteArray());
    put(spareFolder + QStringLiteral("/notes.txt"), "not a spare");
    // The scan of `saves` also tidies the spares' folder beside it, but what it removes there does
    // not count as a repair.
    EXPECT_EQ(FileSaveJournal::repairAll(saves, {QStringLiteral("sopen123")}).size(), 0u);
    // Both spares of the closed session go, the one with a record and the empty one. The open
    // session's spare stays, and so does a file that is not named like a spare.
    EXPECT_EQ(sparesThere(), QStringList({QStringLiteral("notes.txt"), QStringLiteral("sopen123.0a1b2c3d.spare")}));
    EXPECT_EQ(bytesOf(part), "part");
    EXPECT_EQ(bytesOf(dest), "old");
}

TEST_F(Spares, ASpareStandsInForATemporaryFileOnlyWhereOneMadeThereWouldBeTheSame)
{
    // `takes` says whether the spare is expected to be moved in.
    struct Row {
        const char* what;
        bool setGroup;  // the folder gives what is made in it its group
        bool occupied;  // a file is at the path already
        bool takes;
    };
    const Row rows[] = {
        {"a plain folder", false, false, true},
        {"a folder that gives its group", true, false, false},
        {"a file already there", false, true, false},
    };
    FileSaveJournal journal(journalFile, QStringLiteral("sabc123"));
    journal.keepSpareAhead();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each round uses up spares, so the next has to wait until there are two again.
        ASSERT_EQ(sparesOnceMade(2).size(), 2);
        const QString folder = tmp.filePath(QString::fromLatin1(row.what).replace(u' ', u'-'));
        ASSERT_TRUE(QDir().mkpath(folder));
        // With the set-group-ID bit, files created in the folder get its group, while a file moved
        // in keeps the group it was made with. A spare would therefore differ from a file made
        // there and is refused.
        if (row.setGroup) {
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 02755), 0);
        }
        const QString path = folder + QStringLiteral("/.~deck.pptx.0a1b2c3d.pellavo-part");
        if (row.occupied)
            put(path, "someone's");
        // begin() comes before the spare is taken, so the record naming the path exists before a
        // file can appear there.
        journal.begin(folder + QStringLiteral("/deck.pptx"), path);
        // A descriptor of 0 or more means the spare was moved in, and the caller then has to close
        // it. A negative one means it was refused.
        const int fd = journal.takeSpareAs(path);
        EXPECT_EQ(fd >= 0, row.takes);
        if (fd >= 0) {
            struct stat st {};
            ASSERT_EQ(::fstat(fd, &st), 0);
            // The file must look freshly made: private to its owner and empty, and the descriptor
            // must belong to the file now at `path`.
            EXPECT_EQ(st.st_mode & 07777, 0600u);
            EXPECT_EQ(st.st_size, 0);
            EXPECT_EQ(st.st_ino, inodeOf(path));
            ::close(fd);
        }
        // A refusal creates nothing: in the set-group folder the path stays free, and where a file
        // was already present it keeps its content.
        EXPECT_EQ(QFileInfo::exists(path), row.takes || row.occupied);
        if (row.occupied) {
            EXPECT_EQ(bytesOf(path), "someone's");
        }
        // Ends this round's record so that the same journal can begin the next.
        journal.finish();
    }
}

} // namespace save_journal_repair_test
