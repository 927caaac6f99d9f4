/*
 * Exercises the file steps of a save on a real temporary folder: flushing, linking, copying
 * permissions, atomic replacement, deletion, and the journal that records a save in progress. Each
 * test gets a fresh folder from the DurableIo fixture; SaveJournalFile adds journals with a fixed
 * clock. Tests mostly set up their files with writeFileAtomically itself, so a break there shows
 * up in nearly all the groups. What is checked is the state on disk (bytes, mode bits, inode,
 * leftover names), and for the journal also that memory and file agree after begin, settle,
 * recordDigest, setCopy, finish and abandon.
 */
#include "formats/package/durable_io.h"
#include "formats/package/save_journal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

namespace durable_io_test {

using namespace pellavo::formats;

namespace {

// A file that cannot be opened reads as empty, the same as an empty file, so a test expecting no
// bytes has to check existence as well.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    // The mask drops the file type and keeps the permission bits along with setuid, setgid and
    // sticky. If stat fails, the zeroed struct gives 0.
    return st.st_mode & 07777;
}

// Sets the process's file-creation mask for one test.
struct ScopedUmask {
    // umask returns the mask it replaces, which the destructor puts back. The mask belongs to the
    // whole process, so leaving it changed would alter the modes seen by later tests.
    explicit ScopedUmask(mode_t mask) : previous(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous); }
    mode_t previous;
};

class DurableIo : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to build
    // paths from an invalid folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString at(const char* name) const { return dir.path() + u'/' + QString::fromUtf8(name); }
    QStringList names() const
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    QTemporaryDir dir;
};

TEST_F(DurableIo, FlushSucceedsOnWrittenFilesAndNamesTheFileItCannotOpen)
{
    // Pins the mode of new files whatever the caller's environment: 0666 without the bits of 022
    // is 0644, the value expected below.
    const ScopedUmask mask(022);
    writeFileAtomically(at("a.bin"), "abc");
    EXPECT_NO_THROW(durableFlush(at("a.bin")));
    // Flushing changes neither content nor permissions.
    EXPECT_EQ(readFile(at("a.bin")), QByteArray("abc"));
    EXPECT_EQ(modeOf(at("a.bin")), mode_t(0644));
    // A read-only file is still flushed (it was written before being locked down).
    ASSERT_EQ(::chmod(QFile::encodeName(at("a.bin")).constData(), 0400), 0);
    // With mode 0400 an ordinary user cannot open the file for writing, so this passes only if
    // flushing does not depend on write access.
    EXPECT_NO_THROW(durableFlush(at("a.bin")));
    EXPECT_EQ(readFile(at("a.bin")), QByteArray("abc"));
    EXPECT_EQ(modeOf(at("a.bin")), mode_t(0400));
    // A try block rather than EXPECT_THROW, because the message, path and error code are
    // inspected; ADD_FAILURE is reached only when nothing was thrown.
    try {
        durableFlush(at("missing.bin"));
        ADD_FAILURE();
    } catch (const FileSystemError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("não abriu para descarregar"));
        EXPECT_EQ(e.path(), at("missing.bin"));
        EXPECT_EQ(e.code().value(), ENOENT);
    }
}

TEST_F(DurableIo, FolderSyncIgnoresFoldersItCannotOpen)
{
    EXPECT_NO_THROW(syncDirectory(dir.path()));
    // Unlike durableFlush on a missing file, syncing a missing folder is not an error.
    EXPECT_NO_THROW(syncDirectory(at("no/such/folder")));
}

TEST_F(DurableIo, HardLinkSharesTheFileAndRefusesAnExistingName)
{
    writeFileAtomically(at("a"), "one");
    writeFileAtomically(at("b"), "two");
    EXPECT_TRUE(hardLink(at("a"), at("c")));
    EXPECT_EQ(readFile(at("c")), QByteArray("one"));
    // An existing target is refused with false, not overwritten; the read after it confirms that
    // "b" still has its own content. A missing source also gives false rather than an exception.
    EXPECT_FALSE(hardLink(at("a"), at("b")));
    EXPECT_EQ(readFile(at("b")), QByteArray("two"));
    EXPECT_FALSE(hardLink(at("missing"), at("d")));
}

TEST_F(DurableIo, CopyPermissionsGivesExactlyTheSourceBits)
{
    writeFileAtomically(at("from"), "x");
    writeFileAtomically(at("to"), "y");
    for (const mode_t mode : {mode_t(0644), mode_t(0600), mode_t(0750), mode_t(02755)}) {
        ASSERT_EQ(::chmod(QFile::encodeName(at("from")).constData(), mode), 0);
        // The target starts with bits that differ from the wanted ones: 0777 when the source is
        // 0600, so bits must be taken away, and 0600 otherwise, so bits must be added. Starting at
        // 0600 for the 0600 case would pass without copying anything.
        ASSERT_EQ(::chmod(QFile::encodeName(at("to")).constData(), mode == 0600 ? 0777 : 0600), 0);
        copyPermissions(at("from"), at("to"));
        EXPECT_EQ(modeOf(at("to")), mode);
    }
    try {
        copyPermissions(at("from"), at("missing"));
        ADD_FAILURE();
    } catch (const FileSystemError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("as permissões não foram copiadas"));
        // The error names the target, which is the missing one, not the source.
        EXPECT_EQ(e.path(), at("missing"));
    }
}

TEST_F(DurableIo, AtomicWriteCreatesFoldersReplacesWholeAndLeavesNoStagingFile)
{
    // 0666 without the bits of 027 gives the 0640 expected below.
    const ScopedUmask mask(027);
    const QString file = at("saves/deep/x.json");
    // Neither "saves" nor "deep" exists yet, so the first write has to create both.
    writeFileAtomically(file, "first");
    EXPECT_EQ(readFile(file), QByteArray("first"));
    // An ordinary new file: what the mask leaves of read and write for all.
    EXPECT_EQ(modeOf(file), mode_t(0640));
    writeFileAtomically(file, "second, longer");
    EXPECT_EQ(readFile(file), QByteArray("second, longer"));
    EXPECT_EQ(modeOf(file), mode_t(0640));
    writeFileAtomically(file, "");
    EXPECT_EQ(readFile(file), QByteArray());
    // Needed beside the content check, since readFile returns the same empty array for a missing
    // file.
    EXPECT_TRUE(QFile::exists(file));
    // Hidden entries are listed because the staging name starts with a dot; without that flag a
    // leftover would go unnoticed.
    EXPECT_EQ(QDir(at("saves/deep")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("x.json")});
}

TEST_F(DurableIo, AtomicWriteMakesItsStagingFileAnewWhateverWasLeftThere)
{
    const ScopedUmask mask(022);
    // ASSERT_EQ returns from the enclosing function, here the lambda, so a failed chmod is
    // reported but does not end the test.
    const auto chmodTo = [](const QString& path, mode_t mode) {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    };
    // The user's deck is private; a stale staging file readable by all must
    // not lend it its permissions.
    writeFileAtomically(at("deck.json"), "old");
    chmodTo(at("deck.json"), 0600);
    writeFileAtomically(at("stale"), "left over");
    // The staging name is a dot, the target's name and ".tmp". The leftover is written under
    // another name and moved there, since the atomic write uses such names itself.
    ASSERT_TRUE(QFile::rename(at("stale"), at(".deck.json.tmp")));
    chmodTo(at(".deck.json.tmp"), 0666);
    writeFileAtomically(at("deck.json"), "new");
    EXPECT_EQ(readFile(at("deck.json")), QByteArray("new"));
    // The replaced file's own 0600 survives: neither the leftover's 0666 nor the 0644 that the
    // mask would give a new file.
    EXPECT_EQ(modeOf(at("deck.json")), mode_t(0600));

    // A new file takes the default mode, not the leftover's.
    writeFileAtomically(at("stale"), "left over");
    ASSERT_TRUE(QFile::rename(at("stale"), at(".fresh.json.tmp")));
    // 0604 differs from the default 0644, so a mode taken over from the leftover would show.
    chmodTo(at(".fresh.json.tmp"), 0604);
    writeFileAtomically(at("fresh.json"), "x");
    EXPECT_EQ(modeOf(at("fresh.json")), mode_t(0644));

    // A leftover linked to another file: that file is neither written nor truncated.
    writeFileAtomically(at("other"), "someone else's");
    // Both names now reach one inode, so opening the leftover and truncating it would empty
    // "other" too. The staging name has to be unlinked before a new file is made.
    ASSERT_TRUE(hardLink(at("other"), at(".deck.json.tmp")));
    writeFileAtomically(at("deck.json"), "newer");
    EXPECT_EQ(readFile(at("deck.json")), QByteArray("newer"));
    EXPECT_EQ(readFile(at("other")), QByteArray("someone else's"));
    EXPECT_EQ(modeOf(at("deck.json")), mode_t(0600));
    EXPECT_FALSE(QFile::exists(at(".deck.json.tmp")));
}

TEST_F(DurableIo, AtomicWriteThatCannotStageKeepsTheOldContent)
{
    writeFileAtomically(at("x.json"), "old");
    ASSERT_TRUE(QDir().mkdir(at(".x.json.tmp"))); // the staging name is taken by a folder
    // Staging fails before the target is touched, which is why the old content is still readable
    // afterwards.
    EXPECT_THROW(writeFileAtomically(at("x.json"), "new"), std::system_error);
    EXPECT_EQ(readFile(at("x.json")), QByteArray("old"));
}

TEST_F(DurableIo, QuietDeletesAndDiscardTellTheJournal)
{
    writeFileAtomically(at("gone"), "x");
    deleteQuietly(at("gone"));
    EXPECT_FALSE(QFile::exists(at("gone")));
    EXPECT_NO_THROW(deleteQuietly(at("gone")));

    FileSaveJournal journal(at("journal.json"), QStringLiteral("s"));
    journal.begin(at("deck.pptx"), at(".~deck.pptx.00000000.pellavo-part"));
    writeFileAtomically(at("kept"), "old");
    journal.setCopy(at("kept"));
    // Read back from disk, so setCopy must have rewritten the journal file and not just the object
    // in memory.
    ASSERT_EQ(FileSaveJournal::readRecord(at("journal.json"))->before, at("kept"));
    // The path matches the journal's kept copy, so deleting it must also clear that entry, in
    // memory and on disk; otherwise the record would point to a file that is gone.
    discardTemp(at("kept"), &journal);
    EXPECT_FALSE(QFile::exists(at("kept")));
    EXPECT_FALSE(journal.keptCopy().has_value());
    EXPECT_FALSE(FileSaveJournal::readRecord(at("journal.json"))->before.has_value());

    ASSERT_TRUE(QDir().mkpath(at("tree/a/b")));
    writeFileAtomically(at("tree/a/b/f"), "x");
    EXPECT_TRUE(deleteDirectoryQuietly(at("tree")));
    EXPECT_FALSE(QFile::exists(at("tree")));
    // A folder that is already gone counts as deleted.
    EXPECT_TRUE(deleteDirectoryQuietly(at("tree")));
}

class SaveJournalFile : public DurableIo {
protected:
    FileSaveJournal journal(bool copy = false)
    {
        // The fixed clock makes the recorded start time predictable. The "saves" folder does not
        // exist at this point, so the journal must create it when it first writes.
        return FileSaveJournal(at("saves/j.json"), QStringLiteral("sessao-7"), copy,
                               [] { return QDateTime::fromString(QStringLiteral("2026-03-04T05:06:07.089Z"), Qt::ISODateWithMs); });
    }
};

TEST_F(SaveJournalFile, RecordIsWrittenAsPrettyJsonWithOptionalKeysOnlyWhenSet)
{
    JournalRecord r{QStringLiteral("s1"), QStringLiteral("/d/deck \"a\".pptx"), QStringLiteral("/d/.~t"),
                    QDateTime::fromString(QStringLiteral("2026-03-04T05:06:07.089Z"), Qt::ISODateWithMs),
                    std::nullopt, false, std::nullopt};
    // Pins the exact bytes: key order, one-space indent, escaped quotes and milliseconds in UTC.
    // With no digest, no copy flag and no earlier copy, those three keys are left out.
    EXPECT_EQ(r.toJson(), QByteArray("{\n \"sessao\": \"s1\",\n \"destino\": \"/d/deck \\\"a\\\".pptx\",\n"
                                     " \"temporario\": \"/d/.~t\",\n \"inicio\": \"2026-03-04T05:06:07.089Z\"\n}"));
    r.sha256 = QStringLiteral("ab");
    r.copy = true;
    r.before = QStringLiteral("/d/k");
    EXPECT_TRUE(r.toJson().endsWith("\"sha256\": \"ab\",\n \"copia\": true,\n \"antes\": \"/d/k\"\n}"));
    EXPECT_EQ(JournalRecord::fromJson(r.toJson()), r);
}

TEST_F(SaveJournalFile, UnreadableRecordsGiveNothing)
{
    // In turn: no content, an array, a number as session, an unparsable date, a string as copy
    // flag, a number as digest. A wrong type in an optional key rejects the whole record instead
    // of dropping that key.
    for (const char* json : {"", "[]", "{\"sessao\": 1, \"destino\": \"d\", \"temporario\": \"t\", \"inicio\": \"2026-01-01T00:00:00Z\"}",
                             "{\"sessao\": \"s\", \"destino\": \"d\", \"temporario\": \"t\", \"inicio\": \"ontem\"}",
                             "{\"sessao\": \"s\", \"destino\": \"d\", \"temporario\": \"t\", \"inicio\": \"2026-01-01T00:00:00Z\", \"copia\": \"sim\"}",
                             "{\"sessao\": \"s\", \"destino\": \"d\", \"temporario\": \"t\", \"inicio\": \"2026-01-01T00:00:00Z\", \"sha256\": 5}"})
        EXPECT_FALSE(JournalRecord::fromJson(json).has_value()) << json;
    // Null in an optional key is the exception: it reads as if the key were absent, so the copy
    // flag falls back to false.
    const auto nulls = JournalRecord::fromJson(
        "{\"sessao\": \"s\", \"destino\": \"d\", \"temporario\": \"t\", \"inicio\": \"2026-01-01T00:00:00Z\","
        " \"sha256\": null, \"copia\": null, \"antes\": null}");
    ASSERT_TRUE(nulls.has_value());
    EXPECT_FALSE(nulls->copy);
}

TEST_F(SaveJournalFile, LifecycleOfOneSave)
{
    FileSaveJournal j = journal(true);
    // A digest belongs to a save that has begun; before begin it is ignored and creates no file.
    j.recordDigest(QStringLiteral("ignored")); // nothing current
    EXPECT_FALSE(QFile::exists(j.file()));

    j.begin(QStringLiteral("/d/deck.pptx"), QStringLiteral("/d/.~deck.pptx.01234567.pellavo-part"));
    auto r = FileSaveJournal::readRecord(j.file());
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->session, QStringLiteral("sessao-7"));
    EXPECT_TRUE(r->copy);
    EXPECT_FALSE(r->sha256.has_value());
    j.recordDigest(QStringLiteral("f00d"));
    EXPECT_EQ(FileSaveJournal::readRecord(j.file())->sha256, QStringLiteral("f00d"));
    j.finish();
    EXPECT_FALSE(QFile::exists(j.file()));
    EXPECT_FALSE(j.current().has_value());
}

ino_t inodeOf(const QString& path)
{
    struct stat st {};
    // Returns 0 when stat fails. Comparing inodes before and after a write tells writing in place
    // from replacing the file by another.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// A save's first record leaves room after it in its file: once settled, the
// digest's record goes into that room, the same file at the same size; a
// record that was not settled is replaced whole instead. Either way the file
// reads as one record, the newest.
TEST_F(SaveJournalFile, TheDigestsRecordGoesIntoTheRoomLeftInTheSettledFirstRecord)
{
    for (const bool settled : {true, false}) {
        SCOPED_TRACE(settled ? "settled" : "not settled");
        FileSaveJournal j = journal();
        j.begin(QStringLiteral("/d/deck.pptx"), QStringLiteral("/d/.~deck.pptx.01234567.pellavo-part"));
        const QByteArray first = readFile(j.file());
        // A multiple of 1024 splits into two halves that are multiples of 512: a 1024-byte file
        // has 512 bytes for each record.
        ASSERT_EQ(first.size() % 1024, 0) << "two halves of whole sectors";
        const QByteArray json = FileSaveJournal::readRecord(j.file())->toJson();
        EXPECT_TRUE(first.startsWith(json));
        // Whitespace after the JSON keeps the padded file parseable as a single document.
        EXPECT_EQ(first.mid(json.size()).trimmed(), QByteArray()) << "the room is blank";
        EXPECT_TRUE(JournalRecord::fromJson(first).has_value()) << "a first record reads as plain JSON";
        const ino_t inode = inodeOf(j.file());
        if (settled)
            j.settle();
        const QString digest(64, u'e');
        j.recordDigest(digest);
        const QByteArray both = readFile(j.file());
        const std::optional<JournalRecord> read = FileSaveJournal::readRecord(j.file());
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->sha256, digest);
        EXPECT_EQ(read->temporary, QStringLiteral("/d/.~deck.pptx.01234567.pellavo-part"));
        EXPECT_EQ(*read, *j.current());
        if (settled) {
            EXPECT_EQ(inodeOf(j.file()), inode) << "replaced instead of written in place";
            EXPECT_EQ(both.size(), first.size());
            // The digest's record lies wholly in the second half, so a write that stops midway
            // leaves the first record intact.
            EXPECT_EQ(both.left(first.size() / 2), first.left(first.size() / 2)) << "the first record was touched";
        } else {
            EXPECT_NE(inodeOf(j.file()), inode);
            // The replacement carries no padding: its bytes are exactly the record's JSON.
            EXPECT_EQ(both, read->toJson());
        }
        j.finish();
        EXPECT_FALSE(QFile::exists(j.file()));
    }
}

TEST_F(SaveJournalFile, AKeptCopyOutlivesTheSaveAsACopyOnlyRecord)
{
    FileSaveJournal j = journal();
    j.begin(QStringLiteral("/d/deck.pptx"), QStringLiteral("/d/.~t"));
    j.setCopy(QStringLiteral("/d/.~k"));
    // With a copy set, finish keeps the file and reduces the record to the destination and the
    // copy, so the copy can still be found later.
    j.finish();
    auto r = FileSaveJournal::readRecord(j.file());
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->isCopyOnly());
    EXPECT_EQ(r->destination, QStringLiteral("/d/deck.pptx"));
    EXPECT_EQ(r->before, QStringLiteral("/d/.~k"));
    // Forgetting the copy drops the copy-only record and the file.
    j.setCopy(std::nullopt);
    EXPECT_FALSE(QFile::exists(j.file()));
    EXPECT_FALSE(j.current().has_value());
}

TEST_F(SaveJournalFile, AbandonRemovesAnItemReplacementFolderOnly)
{
    ASSERT_TRUE(QDir().mkpath(at("NSIRD_pellavo_1")));
    writeFileAtomically(at("NSIRD_pellavo_1/.~deck.pptx.pellavo-part"), "x");
    FileSaveJournal j = journal();
    // The temporary file sits in a folder whose name starts with NSIRD_; abandon removes that
    // folder with its content as well as the journal file.
    j.begin(at("deck.pptx"), at("NSIRD_pellavo_1/.~deck.pptx.pellavo-part"));
    j.abandon();
    EXPECT_FALSE(QFile::exists(at("NSIRD_pellavo_1")));
    EXPECT_FALSE(QFile::exists(j.file()));

    ASSERT_TRUE(QDir().mkpath(at("plain")));
    // The same journal can begin again after abandon. This temporary file was never created, and
    // its ordinary folder must stay even though it is empty.
    j.begin(at("deck.pptx"), at("plain/.~deck.pptx.00000000.pellavo-part"));
    j.abandon();
    EXPECT_TRUE(QFile::exists(at("plain")));
}

} // namespace

} // namespace durable_io_test
