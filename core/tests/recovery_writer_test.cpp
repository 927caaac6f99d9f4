#include "core/tests/session_support.h"

#include "core/documents/app_data_dirs.h"
#include "core/documents/recovery_writer.h"
#include "core/documents/session_lock.h"
#include "formats/package/package.h"
#include "formats/package/safe_write.h"
#include "formats/tests/small_disk.h"
#include "formats/tests/traced_calls.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QDeadlineTimer>

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <sys/statvfs.h>

namespace recovery_writer_test {

using namespace pellavo;
using namespace pellavo::core;
using namespace pellavo::core::testing;

namespace {

constexpr const char* kBigPicture = "ppt/media/big.png";

// The fixture deck with a 5 MiB picture and a small one added.
QString deckWithPictures(SessionFixture& f, const QString& name)
{
    const QString deck = f.writeDeck(QStringLiteral("plain-") + name);
    formats::Package package = formats::openPackageFile(deck);
    std::vector<formats::PlannedEntry> entries;
    for (const formats::ZipEntry& entry : package.index().entries())
        entries.emplace_back(formats::CopiedEntry{package.index(), entry});
    entries.emplace_back(formats::NewEntry{QString::fromLatin1(kBigPicture), QByteArray(5 * 1024 * 1024, 'p'), true, std::nullopt});
    entries.emplace_back(formats::NewEntry{QStringLiteral("ppt/media/small.png"), QByteArray(1000, 's'), true, std::nullopt});
    const QString out = f.path(name);
    (void)formats::SafePackageWriter::write(out, entries);
    package.close();
    return out;
}

// The package as a save would stage it: every entry unchanged but `changed`.
formats::StagedPackage stagedFrom(const QString& path, const QString& changed, const QByteArray& bytes)
{
    formats::Package package = formats::openPackageFile(path);
    formats::StagedPackage staged;
    staged.sourcePath = path;
    for (const formats::ZipEntry& entry : package.index().entries()) {
        if (entry.name == changed)
            staged.entries.push_back(formats::StagedEntry{entry.name, bytes, std::nullopt, bytes.size(), false});
        else
            staged.entries.push_back(formats::StagedEntry{entry.name, std::nullopt, entry.crc32,
                                                          entry.uncompressedSize, entry.method == 0});
    }
    package.close();
    return staged;
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

RecoveryCopyRequest copyOf(const formats::StagedPackage& staged, const std::optional<FileFingerprint>& original,
                           int64_t changes)
{
    RecoveryCopyRequest copy;
    copy.started = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000 + changes, Qt::UTC);
    copy.format = QStringLiteral("pptx");
    copy.original = original;
    copy.staged = staged;
    copy.title = QStringLiteral("deck.pptx");
    copy.changes = changes;
    return copy;
}

// Until the writer's last prewrite is held ready (its job has written the files
// and marked them), or a long while. The writer's jobs follow one another
// through the event loop.
void waitUntilAheadReady(const RecoveryWriter& writer)
{
    const QDeadlineTimer deadline(30000);
    while (!writer.aheadReady() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

TEST(RecoveryWriter, CopiesChangedEntriesPerGenerationAndUnchangedOnesOnceIntoBase)
{
    SessionFixture f;
    const QString deck = deckWithPictures(f, QStringLiteral("deck.pptx"));
    const auto original = FileFingerprint::of(deck);
    auto writer = RecoveryWriter::open(f.env->dirs, QStringLiteral("swriter01"));
    const QString folder = writer->folder();
    const QString changed = QStringLiteral("ppt/slides/slide1.xml");

    const auto first = RecoveryWriter::writeGeneration(folder, QStringLiteral("swriter01"), 1,
                                                       copyOf(stagedFrom(deck, changed, "<a/>"), original, 1), {});
    const RecoveryRecord& r1 = first.record;
    formats::Package package = formats::openPackageFile(deck);
    ASSERT_EQ(r1.entries.size(), package.index().entries().size());
    package.close();
    for (const RecoveryEntry& e : r1.entries) {
        if (e.name == changed) {
            EXPECT_EQ(e.origin, RecoveryEntry::Origin::folder);
            EXPECT_TRUE(e.file->startsWith(QStringLiteral("g1/")));
            EXPECT_EQ(fileBytes(folder + u'/' + *e.file), QByteArray("<a/>"));
        } else if (e.name == QLatin1StringView(kBigPicture)) {
            EXPECT_EQ(e.origin, RecoveryEntry::Origin::original);
            EXPECT_FALSE(e.file); // too large for a raw copy: the original must supply it
        } else {
            ASSERT_TRUE(e.file) << e.name.toStdString();
            EXPECT_TRUE(e.file->startsWith(QStringLiteral("base/")));
        }
    }
    EXPECT_FALSE(r1.origin); // the base is the original
    EXPECT_EQ(RecoveryRecord::fromJson(fileBytes(folder + QStringLiteral("/recovery.json"))), r1);
    const QStringList base = filesIn(folder + QStringLiteral("/base"));

    // The next generation reuses "base" and drops g1 only once its own record is in place.
    const auto second = RecoveryWriter::writeGeneration(folder, QStringLiteral("swriter01"), 2,
                                                        copyOf(stagedFrom(deck, changed, "<b/>"), original, 2),
                                                        first.cache);
    EXPECT_EQ(second.cache, first.cache);
    EXPECT_EQ(filesIn(folder + QStringLiteral("/base")), base);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/g1")));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/g2")).isDir());

    // A write that fails before its record leaves the last record whole.
    writeFile(folder + QStringLiteral("/g3"), "in the way");
    EXPECT_ANY_THROW((void)RecoveryWriter::writeGeneration(folder, QStringLiteral("swriter01"), 3,
                                                           copyOf(stagedFrom(deck, changed, "<c/>"), original, 3),
                                                           second.cache));
    const auto kept = RecoveryRecord::fromJson(fileBytes(folder + QStringLiteral("/recovery.json")));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->generation, 2);
    for (const RecoveryEntry& e : kept->entries) {
        if (e.file) {
            EXPECT_TRUE(QFileInfo::exists(folder + u'/' + *e.file)) << e.file->toStdString();
        }
    }
    await(writer->close());
}

TEST(RecoveryWriter, ANewBaseTakesUnusedNumbersAndDropsTheOldCopiesAfterItsRecord)
{
    SessionFixture f;
    const QString deck = deckWithPictures(f, QStringLiteral("deck.pptx"));
    const QString moved = f.path(QStringLiteral("moved.pptx"));
    ASSERT_TRUE(QFile::copy(deck, moved));
    auto writer = RecoveryWriter::open(f.env->dirs, QStringLiteral("swriter02"));
    const QString folder = writer->folder();
    const QString changed = QStringLiteral("ppt/slides/slide1.xml");
    const auto first = RecoveryWriter::writeGeneration(folder, QStringLiteral("swriter02"), 1,
                                                       copyOf(stagedFrom(deck, changed, "<a/>"), FileFingerprint::of(deck), 1),
                                                       {});
    const QStringList oldBase = filesIn(folder + QStringLiteral("/base"));

    // Another base (a save to a new path): the cache restarts, the numbers do not.
    const auto second = RecoveryWriter::writeGeneration(
        folder, QStringLiteral("swriter02"), 2, copyOf(stagedFrom(moved, changed, "<b/>"), FileFingerprint::of(moved), 2),
        {});
    QStringList newNames;
    for (const auto& [name, stored] : second.cache)
        newNames.push_back(stored.file.mid(5));
    for (const QString& name : newNames)
        EXPECT_FALSE(oldBase.contains(name)) << name.toStdString();
    newNames.sort();
    QStringList now = filesIn(folder + QStringLiteral("/base"));
    now.sort();
    EXPECT_EQ(now, newNames); // the superseded copies went
    await(writer->close());
}

TEST(RecoveryWriter, CopiesPreparedAheadServeTheFirstGenerationAndTheOthersGoAfterItsRecord)
{
    SessionFixture f;
    const QString deck = deckWithPictures(f, QStringLiteral("deck.pptx"));
    const auto original = FileFingerprint::of(deck);
    const QString changed = QStringLiteral("ppt/slides/slide1.xml");
    const formats::StagedPackage staged = stagedFrom(deck, changed, "<a/>");

    // What a first generation copies without preparation.
    auto plain = RecoveryWriter::open(f.env->dirs, QStringLiteral("swriter04"));
    const RecoveryRecord expected = await(plain->write(copyOf(staged, original, 1)));
    await(plain->close());

    auto writer = RecoveryWriter::open(f.env->dirs, QStringLiteral("swriter05"));
    const QString folder = writer->folder();
    writer->prepare(deck);
    writer->prepare(deck); // once per base
    await(writer->settled());
    EXPECT_FALSE(writer->hasRecord());
    const QStringList prepared = filesIn(folder + QStringLiteral("/base"));
    // Every entry but the 5 MiB picture, the one the edit changed included.
    formats::Package package = formats::openPackageFile(deck);
    EXPECT_EQ(prepared.size(), qsizetype(package.index().entries().size()) - 1);
    package.close();

    const RecoveryRecord record = await(writer->write(copyOf(staged, original, 1)));
    ASSERT_EQ(record.entries.size(), expected.entries.size());
    QStringList named;
    for (size_t i = 0; i < record.entries.size(); ++i) {
        const RecoveryEntry& e = record.entries[i];
        const RecoveryEntry& x = expected.entries[i];
        EXPECT_EQ(e.name, x.name);
        EXPECT_EQ(e.origin, x.origin) << e.name.toStdString();
        EXPECT_EQ(e.size, x.size) << e.name.toStdString();
        EXPECT_EQ(e.crc32, x.crc32) << e.name.toStdString();
        ASSERT_EQ(bool(e.file), bool(x.file)) << e.name.toStdString();
        if (!e.file)
            continue;
        const QByteArray bytes = fileBytes(folder + u'/' + *e.file);
        EXPECT_EQ(bytes.size(), e.size) << e.name.toStdString();
        EXPECT_EQ(uint32_t(::crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size()))), e.crc32)
            << e.name.toStdString();
        if (e.file->startsWith(QStringLiteral("base/"))) {
            // Taken as prepared, not copied again.
            EXPECT_TRUE(prepared.contains(e.file->mid(5))) << e.file->toStdString();
            named.push_back(e.file->mid(5));
        }
    }
    // The prepared copy of the changed slide is gone, the others stay named.
    named.sort();
    QStringList now = filesIn(folder + QStringLiteral("/base"));
    now.sort();
    EXPECT_EQ(now, named);
    EXPECT_EQ(now.size(), prepared.size() - 1);
    await(writer->close());
}

// Copies of media stop at 64 MiB in all (a deck of many pictures is not copied
// whole into the recovery folder); those past it are read from the original. Copies
// made ahead count against that total as those made with the record do.
TEST(RecoveryWriter, PicturesPastTheCopyTotalComeFromTheOriginalWhetherTheOthersWerePreparedOrNot)
{
    SessionFixture f;
    const QString plainDeck = f.writeDeck(QStringLiteral("plain-many.pptx"));
    formats::Package package = formats::openPackageFile(plainDeck);
    std::vector<formats::PlannedEntry> entries;
    for (const formats::ZipEntry& entry : package.index().entries())
        entries.emplace_back(formats::CopiedEntry{package.index(), entry});
    // Eighteen pictures of 4 MB, each under the 4 MiB a copy may be: sixteen fit in 64 MiB.
    constexpr int kPictures = 18;
    constexpr int64_t kPictureSize = 4000000;
    for (int i = 0; i < kPictures; ++i)
        entries.emplace_back(formats::NewEntry{QStringLiteral("ppt/media/p%1.png").arg(i, 2, 10, QChar(u'0')),
                                               QByteArray(kPictureSize, char('a' + i)), true, std::nullopt});
    const QString deck = f.path(QStringLiteral("many.pptx"));
    (void)formats::SafePackageWriter::write(deck, entries);
    package.close();
    const auto original = FileFingerprint::of(deck);
    const formats::StagedPackage staged = stagedFrom(deck, QStringLiteral("ppt/slides/slide1.xml"), "<a/>");

    const auto copiedPictures = [](const RecoveryRecord& record) {
        QStringList copied;
        for (const RecoveryEntry& e : record.entries)
            if (e.name.startsWith(QStringLiteral("ppt/media/")) && e.file)
                copied << e.name;
        return copied;
    };
    QStringList expected;
    for (int i = 0; i < 16; ++i)
        expected << QStringLiteral("ppt/media/p%1.png").arg(i, 2, 10, QChar(u'0'));
    for (const bool prepared : {false, true}) {
        SCOPED_TRACE(prepared ? "copies made ahead" : "copies made with the record");
        auto writer = RecoveryWriter::open(f.env->dirs, prepared ? QStringLiteral("sbudget02") : QStringLiteral("sbudget01"));
        if (prepared) {
            writer->prepare(deck);
            await(writer->settled());
        }
        const RecoveryRecord record = await(writer->write(copyOf(staged, original, 1)));
        EXPECT_EQ(copiedPictures(record), expected);
        for (const RecoveryEntry& e : record.entries)
            if (e.name.startsWith(QStringLiteral("ppt/media/")) && !e.file) {
                EXPECT_EQ(e.origin, RecoveryEntry::Origin::original) << e.name.toStdString();
            }
        await(writer->close());
    }
}

TEST(RecoveryWriter, ClearKeepsTheLockAndCloseRemovesTheFolder)
{
    SessionFixture f;
    auto writer = RecoveryWriter::open(f.env->dirs, QStringLiteral("swriter03"));
    const QString folder = writer->folder();
    // The folder is locked against everyone else.
    EXPECT_FALSE(SessionLock::tryAcquire(folder + QStringLiteral("/session.lock")));
    EXPECT_THROW((void)RecoveryWriter::open(f.env->dirs, QStringLiteral("swriter03")), std::system_error);

    formats::StagedPackage staged;
    staged.entries.push_back(formats::StagedEntry{QStringLiteral("a.xml"), QByteArray("<a/>"), std::nullopt, 4, false});
    const RecoveryRecord record = await(writer->write(copyOf(staged, std::nullopt, 1)));
    EXPECT_EQ(record.generation, 1);
    EXPECT_TRUE(writer->hasRecord());
    writer->clear();
    EXPECT_FALSE(writer->hasRecord());
    await(writer->settled());
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("session.lock")}));
    EXPECT_EQ(await(writer->write(copyOf(staged, std::nullopt, 2))).generation, 2);

    await(writer->close());
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_THROW((void)await(writer->write(copyOf(staged, std::nullopt, 3))), std::logic_error);
}

// A close with nothing before it is on the writer's threads at once, so that
// a writer let go in the same turn (a session closed as the program ends)
// still takes its folder along; one behind a write waits for it.
TEST(RecoveryWriter, ACloseWithNothingBeforeItIsUnderWayAtOnce)
{
    SessionFixture f;
    formats::StagedPackage staged;
    staged.entries.push_back(formats::StagedEntry{QStringLiteral("a.xml"), QByteArray("<a/>"), std::nullopt, 4, false});
    for (const bool writing : {false, true}) {
        SCOPED_TRACE(writing ? "a write under way" : "idle");
        auto writer = RecoveryWriter::open(f.env->dirs, writing ? QStringLiteral("swriter21") : QStringLiteral("swriter20"));
        const QString folder = writer->folder();
        std::optional<model::Future<RecoveryRecord>> written;
        if (writing)
            written = writer->write(copyOf(staged, std::nullopt, 1));
        const auto removed = writer->close();
        EXPECT_EQ(writer->closeUnderWay(), !writing);
        if (!writing) {
            writer.reset(); // no turn of the event loop in between
            EXPECT_TRUE(removed.isDone());
            EXPECT_FALSE(QFileInfo::exists(folder));
            continue;
        }
        await(removed);
        EXPECT_TRUE(written->isDone());
        EXPECT_FALSE(QFileInfo::exists(folder));
    }
}

// After a save in place the raw copies stay: the next copy of the saved file
// takes those whose entries it kept, makes none again, and drops the copy of
// the entry the save changed once its record is in place. Until then the folder
// holds no record, so a crash offers no copy.
TEST(RecoveryWriter, AClearThatKeepsTheRawCopiesLeavesNoRecordAndTheNextCopyOfTheSameFileTakesThem)
{
    SessionFixture f;
    const QString deck = deckWithPictures(f, QStringLiteral("deck.pptx"));
    auto writer = RecoveryWriter::open(f.env->dirs, QStringLiteral("swriter09"));
    const QString folder = writer->folder();
    const QString changed = QStringLiteral("ppt/slides/slide1.xml");
    const QString kept = QStringLiteral("ppt/presentation.xml");
    const RecoveryRecord first =
        await(writer->write(copyOf(stagedFrom(deck, changed, "<a/>"), FileFingerprint::of(deck), 1)));
    const auto fileOf = [](const RecoveryRecord& record, const QString& name) -> std::optional<QString> {
        for (const RecoveryEntry& e : record.entries)
            if (e.name == name)
                return e.file;
        return std::nullopt;
    };
    const std::optional<QString> keptCopy = fileOf(first, kept);
    ASSERT_TRUE(keptCopy && keptCopy->startsWith(QStringLiteral("base/")));
    const QStringList base = filesIn(folder + QStringLiteral("/base"));

    // The save in place: the file now holds an edit of one more part, its other
    // entries as they were.
    QString saved;
    {
        formats::Package package = formats::openPackageFile(deck);
        std::vector<formats::PlannedEntry> entries;
        for (const formats::ZipEntry& entry : package.index().entries()) {
            if (saved.isEmpty() && entry.name.endsWith(QStringLiteral(".xml")) && entry.name != changed
                && entry.name != kept && !entry.name.startsWith(u'[')) {
                saved = entry.name;
                entries.emplace_back(formats::NewEntry{entry.name, QByteArray("<saved/>"), true, std::nullopt});
            } else {
                entries.emplace_back(formats::CopiedEntry{package.index(), entry});
            }
        }
        ASSERT_FALSE(saved.isEmpty());
        (void)formats::SafePackageWriter::write(deck + QStringLiteral(".new"), entries);
        package.close();
        ASSERT_TRUE(QFile::remove(deck));
        ASSERT_TRUE(QFile::rename(deck + QStringLiteral(".new"), deck));
    }
    writer->clear(RecoveryWriter::RawCopies::keep);
    EXPECT_FALSE(writer->hasRecord());
    await(writer->settled());
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("base"), QStringLiteral("session.lock")}));
    EXPECT_EQ(filesIn(folder + QStringLiteral("/base")), base);

    const RecoveryRecord second =
        await(writer->write(copyOf(stagedFrom(deck, changed, "<b/>"), FileFingerprint::of(deck), 2)));
    EXPECT_EQ(fileOf(second, kept), keptCopy); // taken, not made again
    const std::optional<QString> savedCopy = fileOf(second, saved);
    ASSERT_TRUE(savedCopy && *savedCopy != fileOf(first, saved)) << saved.toStdString();
    EXPECT_EQ(fileBytes(folder + u'/' + *savedCopy), QByteArray("<saved/>")); // the saved entry, copied anew
    const QStringList after = filesIn(folder + QStringLiteral("/base"));
    EXPECT_EQ(after.size(), base.size()) << "the copy of the entry the save changed goes once its record is in place";
    for (const RecoveryEntry& e : second.entries) {
        if (e.file) {
            EXPECT_TRUE(QFileInfo::exists(folder + u'/' + *e.file)) << e.file->toStdString();
        }
    }
    await(writer->close());
}

// A clear issued while a copy is written, before its answer: the next copy
// names only raw copies the folder still holds (a crash then offers a copy that
// can be rebuilt), and takes those a clear that keeps them left.
TEST(RecoveryWriter, ACopyAnsweringAfterAClearLeavesTheNextOneOnlyRawCopiesThatStayed)
{
    const QString changed = QStringLiteral("ppt/slides/slide1.xml");
    const QString kept = QStringLiteral("ppt/presentation.xml");
    for (const auto raw : {RecoveryWriter::RawCopies::discard, RecoveryWriter::RawCopies::keep}) {
        const bool keep = raw == RecoveryWriter::RawCopies::keep;
        SCOPED_TRACE(keep ? "keep" : "discard");
        SessionFixture f;
        const QString deck = deckWithPictures(f, QStringLiteral("deck.pptx"));
        auto writer = RecoveryWriter::open(f.env->dirs, QStringLiteral("swriter12"));
        const QString folder = writer->folder();
        // Answers land on this thread's event loop, which runs only in await:
        // whatever the worker's pace, this copy answers after the clear.
        model::Future<RecoveryRecord> running =
            writer->write(copyOf(stagedFrom(deck, changed, "<a/>"), FileFingerprint::of(deck), 1));
        writer->clear(raw);
        const RecoveryRecord first = await(running);
        await(writer->settled());
        const QStringList left = filesIn(folder + QStringLiteral("/base"));
        EXPECT_EQ(left.isEmpty(), !keep) << left.join(u' ').toStdString();

        const RecoveryRecord second =
            await(writer->write(copyOf(stagedFrom(deck, changed, "<b/>"), FileFingerprint::of(deck), 2)));
        int named = 0;
        for (const RecoveryEntry& e : second.entries) {
            if (!e.file)
                continue;
            ++named;
            EXPECT_TRUE(QFileInfo::exists(folder + u'/' + *e.file)) << "named but gone: " << e.file->toStdString();
        }
        EXPECT_GT(named, 1);
        const auto fileOf = [](const RecoveryRecord& record, const QString& name) -> std::optional<QString> {
            for (const RecoveryEntry& e : record.entries)
                if (e.name == name)
                    return e.file;
            return std::nullopt;
        };
        ASSERT_TRUE(fileOf(first, kept));
        if (keep) {
            EXPECT_EQ(fileOf(second, kept), fileOf(first, kept)) << "the raw copy kept is taken";
        }
        await(writer->close());
    }
}

TEST(RecoveryWriter, APreparedCopyThatDoesNotReachTheDeviceIsLeftToTheOriginal)
{
    SessionFixture f;
    const QString deck = deckWithPictures(f, QStringLiteral("deck.pptx"));
    const auto original = FileFingerprint::of(deck);
    auto writer = RecoveryWriter::open(f.env->dirs, QStringLiteral("swriter06"));
    const QString folder = writer->folder();
    const QString changed = QStringLiteral("ppt/slides/slide1.xml");
    const QString gone = QStringLiteral("ppt/presentation.xml");

    // Written for a copy on its way, which syncs them: one is gone before it does.
    const auto prepared = RecoveryWriter::prepareCopies(folder, deck, [] { return false; });
    EXPECT_FALSE(prepared.synced);
    ASSERT_TRUE(prepared.copies.count(gone));
    ASSERT_TRUE(QFile::remove(folder + u'/' + prepared.copies.at(gone).file));

    const auto result = RecoveryWriter::writeGeneration(folder, QStringLiteral("swriter06"), 1,
                                                        copyOf(stagedFrom(deck, changed, "<a/>"), original, 1), {},
                                                        &prepared.copies, false);
    EXPECT_FALSE(result.cache.count(gone));
    int named = 0;
    for (const RecoveryEntry& e : result.record.entries) {
        if (e.name == gone) {
            EXPECT_EQ(e.origin, RecoveryEntry::Origin::original);
            EXPECT_FALSE(e.file);
        } else if (e.file) {
            ++named;
            EXPECT_TRUE(QFileInfo::exists(folder + u'/' + *e.file)) << e.file->toStdString();
        }
    }
    EXPECT_GT(named, 3);
    // The record in place is the one answered, not the one staged before the syncs.
    EXPECT_EQ(RecoveryRecord::fromJson(fileBytes(folder + QStringLiteral("/recovery.json"))), result.record);
    await(writer->close());
}

// A first copy's record written ahead: the write that comes with it has it in
// place before it answers, with the copy's revision; whatever else comes (a
// write of another package, a clear, a close) drops it and leaves nothing of
// it; the generation numbers run on as if it had not been.
TEST(RecoveryWriter, ARecordWrittenAheadIsInPlaceAsItsCopyBeginsAndGoesWithAnythingElse)
{
    SessionFixture f;
    const QString deck = deckWithPictures(f, QStringLiteral("deck.pptx"));
    const auto original = FileFingerprint::of(deck);
    const QString changed = QStringLiteral("ppt/slides/slide1.xml");
    const auto aheadWritten = [](const RecoveryWriter& writer) {
        waitUntilAheadReady(writer);
        return QFileInfo::exists(writer.folder() + QStringLiteral("/.recovery.json.ahead"));
    };
    enum class Then { itsCopy, anotherCopy, clear, close };
    int n = 0;
    for (const Then then : {Then::itsCopy, Then::anotherCopy, Then::clear, Then::close}) {
        SCOPED_TRACE(int(then));
        const QString id = QStringLiteral("sahead0") + QString::number(++n);
        auto writer = RecoveryWriter::open(f.env->dirs, id);
        const QString folder = writer->folder();
        RecoveryCopyRequest ahead = copyOf(stagedFrom(deck, changed, "<a/>"), original, 1);
        ahead.started = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
        writer->prewrite(ahead, 7);
        ASSERT_TRUE(aheadWritten(*writer));
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/recovery.json")));
        if (then == Then::itsCopy || then == Then::anotherCopy) {
            RecoveryCopyRequest copy = copyOf(stagedFrom(deck, changed, then == Then::itsCopy ? "<a/>" : "<b/>"),
                                              original, then == Then::itsCopy ? 1 : 2);
            copy.ahead = then == Then::itsCopy ? 7 : 0;
            const model::Future<RecoveryRecord> written = writer->write(copy);
            if (then == Then::itsCopy) {
                // In place before the write answered: the revision, its changed part, the staging's instant.
                const auto early = RecoveryRecord::fromJson(fileBytes(folder + QStringLiteral("/recovery.json")));
                ASSERT_TRUE(early);
                EXPECT_EQ(early->changes, 1);
                EXPECT_EQ(early->generation, 1);
                EXPECT_EQ(early->instant, ahead.started);
                for (const RecoveryEntry& e : early->entries) {
                    if (e.origin == RecoveryEntry::Origin::folder) {
                        EXPECT_EQ(fileBytes(folder + u'/' + *e.file), QByteArray("<a/>"));
                    }
                }
            }
            const RecoveryRecord record = await(written);
            EXPECT_EQ(record.generation, 1);
            EXPECT_EQ(record.changes, copy.changes);
            EXPECT_EQ(record.instant, copy.started);
            EXPECT_EQ(RecoveryRecord::fromJson(fileBytes(folder + QStringLiteral("/recovery.json"))), record);
            for (const RecoveryEntry& e : record.entries) {
                if (e.origin == RecoveryEntry::Origin::folder) {
                    EXPECT_EQ(fileBytes(folder + u'/' + *e.file),
                              then == Then::itsCopy ? QByteArray("<a/>") : QByteArray("<b/>"));
                }
            }
            await(writer->settled());
            EXPECT_FALSE(filesIn(folder).contains(QStringLiteral(".recovery.json.ahead")));
            EXPECT_EQ(QDir(folder).entryList({QStringLiteral("g*")}, QDir::Dirs), QStringList{QStringLiteral("g1")});
            EXPECT_EQ(await(writer->write(copyOf(stagedFrom(deck, changed, "<c/>"), original, 3))).generation, 2);
        } else if (then == Then::clear) {
            writer->clear();
            await(writer->settled());
            EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      QStringList{QStringLiteral("session.lock")});
            EXPECT_EQ(await(writer->write(copyOf(stagedFrom(deck, changed, "<c/>"), original, 3))).generation, 1);
        } else {
            await(writer->close());
            EXPECT_FALSE(QFileInfo::exists(folder));
        }
    }

    // Over a record in place nothing is written ahead (a record over another
    // waits for its files).
    auto writer = RecoveryWriter::open(f.env->dirs, QStringLiteral("sahead09"));
    (void)await(writer->write(copyOf(stagedFrom(deck, changed, "<a/>"), original, 1)));
    writer->prewrite(copyOf(stagedFrom(deck, changed, "<b/>"), original, 2), 8);
    await(writer->settled());
    EXPECT_FALSE(QFileInfo::exists(writer->folder() + QStringLiteral("/.recovery.json.ahead")));
}

// Run under strace by the test below: a first copy without raw copies made
// ahead, one asked for while its raw copies are being prepared, one whose raw
// copies were prepared and synced before, and a next copy. After each, the files each record it moved into
// place names: a first copy moves its record in unsynced at once; one whose
// raw copies are still to be made then moves a synced record of the change in
// (naming its own folder's files only).
TEST(RecoveryWriterTraced, WritesCopies)
{
    const QByteArray where = qgetenv("PELLAVO_TRACED_DIR");
    if (where.isEmpty())
        GTEST_SKIP() << "runs only under the syscall trace";
    const QString out = QString::fromLocal8Bit(where);
    SessionFixture f;
    const QString deck = deckWithPictures(f, QStringLiteral("deck.pptx"));
    const auto original = FileFingerprint::of(deck);
    const QString changed = QStringLiteral("ppt/slides/slide1.xml");
    int copies = 0;
    // `first`: no record was in place, so one goes in unsynced before anything else.
    const auto named = [&](const QString& folder, const RecoveryRecord& record, bool changeFirst = false,
                           bool first = true) {
        if (first)
            writeFile(out + QStringLiteral("/named-") + QString::number(++copies), "#unsynced\n");
        for (const bool early : {true, false}) {
            if (early && !changeFirst)
                continue;
            QByteArray list = early ? "#early\n" : "";
            for (const RecoveryEntry& e : record.entries)
                if (e.file && (!early || e.origin == RecoveryEntry::Origin::folder))
                    list += QFile::encodeName(folder + u'/' + *e.file) + '\n';
            writeFile(out + QStringLiteral("/named-") + QString::number(++copies), list);
        }
    };
    {
        auto writer = RecoveryWriter::open(f.env->dirs, QStringLiteral("straced00"));
        named(writer->folder(), await(writer->write(copyOf(stagedFrom(deck, changed, "<a/>"), original, 1))), true);
        writer.reset(); // the folder stays, as after a crash
    }
    for (const bool settleFirst : {false, true}) {
        const QString id = settleFirst ? QStringLiteral("straced02") : QStringLiteral("straced01");
        auto writer = RecoveryWriter::open(f.env->dirs, id);
        writer->prepare(deck);
        if (settleFirst)
            await(writer->settled());
        named(writer->folder(), await(writer->write(copyOf(stagedFrom(deck, changed, "<a/>"), original, 1))),
              !settleFirst);
        if (!settleFirst)
            named(writer->folder(), await(writer->write(copyOf(stagedFrom(deck, changed, "<b/>"), original, 2))),
                  false, false);
        writer.reset();
    }
    // A first copy whose record was written ahead: moved in unsynced as the
    // copy begins, then the synced ones follow.
    {
        auto writer = RecoveryWriter::open(f.env->dirs, QStringLiteral("straced03"));
        RecoveryCopyRequest copy = copyOf(stagedFrom(deck, changed, "<a/>"), original, 1);
        writer->prewrite(copy, 3);
        waitUntilAheadReady(*writer);
        copy.ahead = 3;
        named(writer->folder(), await(writer->write(copy)), true);
        writer.reset();
    }
}

// What reaches the disk cannot be seen from inside the process; the system
// calls can. Each time a record is moved into place over another, every file
// it names and the folders holding them must have been synced before, and its
// folder is synced after. Only into a folder without a record may one move
// unsynced (a kill then keeps the edit; a power cut shows what it lost), and
// a synced one follows it.
TEST(RecoveryWriterDurability, ARecordMovesIntoPlaceOnlyOnceTheFilesItNamesAreSynced)
{
    const QString strace = QStringLiteral("/usr/bin/strace");
    if (!QFile::exists(strace))
        GTEST_SKIP() << "strace is not installed";
    QTemporaryDir dir;
    const QString log = dir.path() + QStringLiteral("/trace");
    const QByteArray exe = QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
    // A leak check cannot run under a tracer (sanitizer builds; ignored elsewhere).
    // The traced run is one test whole: a shard of a sharded run passes its
    // share on to the child, whose filter would then leave it nothing to run.
    const std::string command = "env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX ASAN_OPTIONS=\"${ASAN_OPTIONS:-} detect_leaks=0\" PELLAVO_TRACED_DIR='"
        + dir.path().toStdString() + "' " + strace.toStdString()
        + " -f -qq -e trace=openat,fsync,fdatasync,rename,renameat,renameat2,close -o '" + log.toStdString()
        + "' '" + exe.toStdString() + "' --gtest_filter=RecoveryWriterTraced.WritesCopies >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    if (!QFile::exists(log))
        GTEST_SKIP() << "the process could not be traced here";
    ASSERT_EQ(status, 0) << "the traced copies failed";

    const std::vector<pellavo::testing::TracedCall> calls = pellavo::testing::tracedCallsOf(fileBytes(log));

    static const QRegularExpression openat(QStringLiteral("^openat\\([^,]+, \"([^\"]+)\",.*\\) += (\\d+)$"));
    static const QRegularExpression fsync(QStringLiteral("^f(?:data)?sync\\((\\d+)\\) += 0$"));
    static const QRegularExpression rename(QStringLiteral("^rename(?:at2?)?\\(.*?\"([^\"]+)\", .*?\"([^\"]+)\".*\\) += 0$"));
    QMap<QString, QString> open;                    // descriptor -> name
    QMap<QString, qsizetype> firstSynced;           // name -> the line its first sync ended on
    std::vector<std::pair<QString, qsizetype>> syncs; // every sync: name, the line it began on
    std::vector<std::pair<QString, qsizetype>> moves; // every record moved in: its folder, the line the move ended on
    std::optional<qsizetype> firstRawCopy; // the line the first raw copy of "straced00" was opened on
    std::vector<size_t> unsynced;          // the moves of records not synced
    for (const pellavo::testing::TracedCall& call : calls) {
        if (auto m = openat.match(call.text); m.hasMatch()) {
            open[m.captured(2)] = m.captured(1);
            if (!firstRawCopy && m.captured(1).contains(QLatin1StringView("/straced00/base/")))
                firstRawCopy = call.start;
        } else if (auto m = fsync.match(call.text); m.hasMatch()) {
            const QString name = open.value(m.captured(1));
            if (!firstSynced.contains(name))
                firstSynced[name] = call.end;
            syncs.emplace_back(name, call.start);
        } else if (auto m = rename.match(call.text); m.hasMatch()) {
            if (!m.captured(2).endsWith(QLatin1StringView("/recovery.json")))
                continue;
            const QString folder = QFileInfo(m.captured(2)).absolutePath();
            const bool firstInFolder = std::none_of(moves.begin(), moves.end(),
                                                    [&](const auto& move) { return move.first == folder; });
            moves.emplace_back(folder, call.end);
            const QList<QByteArray> names =
                fileBytes(dir.path() + QStringLiteral("/named-") + QString::number(moves.size())).split('\n');
            if (names.value(0) == "#unsynced") {
                EXPECT_TRUE(firstInFolder) << "record " << moves.size() << " moved unsynced over another";
                unsynced.push_back(moves.size() - 1);
                continue;
            }
            QStringList required{m.captured(1)}; // the staged record itself
            for (const QByteArray& name : names) {
                if (name.isEmpty() || name.startsWith('#'))
                    continue;
                required << QString::fromUtf8(name) << QFileInfo(QString::fromUtf8(name)).absolutePath();
            }
            required.removeDuplicates();
            // A record of the change names its changed entry; a full one the raw copies too.
            EXPECT_GT(required.size(), names.value(0) == "#early" ? 2 : 8);
            for (const QString& name : required) {
                const auto it = firstSynced.constFind(name);
                EXPECT_TRUE(it != firstSynced.constEnd() && *it < call.start)
                    << "record " << moves.size() << " moved into place before " << name.toStdString() << " was synced";
            }
        }
    }
    ASSERT_EQ(moves.size(), 12u);
    // Each first copy moved its record in at once, and a synced one followed.
    EXPECT_EQ(unsynced, (std::vector<size_t>{0, 3, 7, 9}));
    for (const size_t k : unsynced)
        EXPECT_TRUE(k + 1 < moves.size() && moves[k + 1].first == moves[k].first);
    // The change was in place before the first raw copy was begun, and on the device too.
    ASSERT_TRUE(firstRawCopy);
    EXPECT_TRUE(moves[0].first.endsWith(QLatin1StringView("/straced00")));
    EXPECT_LT(moves[0].second, *firstRawCopy);
    EXPECT_LT(moves[1].second, *firstRawCopy);
    for (const auto& move : moves) {
        const QString& folder = move.first;
        const bool after = std::any_of(syncs.begin(), syncs.end(), [&](const auto& sync) {
            return sync.first == folder && sync.second > move.second;
        });
        EXPECT_TRUE(after) << "folder not synced after its record moved in: " << folder.toStdString();
    }
}

// Run inside a small file system of its own by the test below: the disk
// fills up while a first copy makes its raw copies, after its change went in
// place. The change stands, and the raw copies the record does not name go:
// left behind, they would hold the room every later copy needs.
TEST(RecoveryWriterFullDisk, OnTheDisk)
{
    const std::optional<QString> disk = pellavo::testing::smallDiskOfItsOwn();
    if (!disk)
        GTEST_SKIP() << "runs only on a small disk of its own";
    SessionFixture f;
    const QString deck = deckWithPictures(f, QStringLiteral("deck.pptx")); // outside the small disk
    const auto original = FileFingerprint::of(deck);
    f.env->dirs = AppDataDirs{*disk + QStringLiteral("/data"), *disk + QStringLiteral("/cache")};
    f.env->dirs.ensureAll();
    auto writer = RecoveryWriter::open(f.env->dirs, QStringLiteral("sfull01"));
    const QString folder = writer->folder();
    const QString changed = QStringLiteral("ppt/slides/slide1.xml");
    const RecoveryCopyRequest copy = copyOf(stagedFrom(deck, changed, "<a/>"), original, 1);
    size_t rawCopies = 0; // what a disk with room would copy
    for (const formats::StagedEntry& entry : copy.staged.entries)
        rawCopies += !entry.bytes && entry.size < 1024 * 1024;
    ASSERT_GT(rawCopies, 6u);

    // Room for the changed entry and its records (a page each, one staged
    // over another) and for a few of the raw copies.
    ASSERT_TRUE(pellavo::testing::fillUp(*disk + QStringLiteral("/filler"), 6 * 4096));
    const auto room = [&] {
        struct statvfs s;
        return ::statvfs(QFile::encodeName(*disk).constData(), &s) == 0 ? int64_t(s.f_bavail) * s.f_frsize : -1;
    };
    const int64_t before = room();
    ASSERT_GE(before, 6 * 4096);

    std::optional<RecoveryWriter::GenerationResult> result;
    try {
        result = RecoveryWriter::writeGeneration(folder, QStringLiteral("sfull01"), 1, copy, {});
    } catch (const std::exception& e) {
        FAIL() << "the change did not go in place on the filling disk: " << e.what();
    }
    // The record in place is the change's: the unchanged entries come from the original.
    EXPECT_EQ(RecoveryRecord::fromJson(fileBytes(folder + QStringLiteral("/recovery.json"))), result->record);
    QStringList named{QStringLiteral("recovery.json"), QStringLiteral("session.lock")};
    for (const RecoveryEntry& e : result->record.entries) {
        if (e.name == changed) {
            ASSERT_TRUE(e.file);
            EXPECT_EQ(fileBytes(folder + u'/' + *e.file), QByteArray("<a/>"));
        } else {
            EXPECT_EQ(e.origin, RecoveryEntry::Origin::original) << e.name.toStdString();
        }
        if (e.file)
            named << *e.file;
    }
    named.sort();
    QStringList there;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        there << QDir(folder).relativeFilePath(it.next());
    there.sort();
    EXPECT_EQ(there, named) << "files the record does not name stay on the full disk";
    // The room the raw copies took is given back: the change's files alone stay.
    EXPECT_GE(room(), before - 3 * 4096) << "the room of the raw copies is not given back";
    await(writer->close());
}

// A full data folder, for real: a small file system only this test sees.
TEST(RecoveryWriterFullDisk, ACopyTheDiskCutsShortKeepsItsChangeAndGivesTheRoomOfItsRawCopiesBack)
{
    const pellavo::testing::SmallDiskRun run = pellavo::testing::runOnASmallDisk(
        QStringLiteral("RecoveryWriterFullDisk.OnTheDisk"), QStringLiteral("2m"));
    if (!run.mounted)
        GTEST_SKIP() << "no file system of its own can be mounted here (user namespaces)";
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

} // namespace recovery_writer_test
