#include "core/tests/session_support.h"
#include "core/documents/recovery_store.h"
#include "formats/tests/small_disk.h"

#include "formats/actor/codec_handler.h"
#include "formats/codec/actor_failure.h"
#include "formats/package/package.h"
#include "model/media/media_item.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>

#include <atomic>
#include <future>
#include <thread>

#include <cstdio>

namespace document_session_test {

using namespace pellavo;
using namespace pellavo::core;
using namespace pellavo::core::testing;

TEST(DocumentSession, ANewDocumentSavesIntoAPackageAndReopensClean)
{
    SessionFixture f;
    auto session = f.env->createNew(model::blankPresentation(), f.newId());
    EXPECT_EQ(session->format(), QStringLiteral("odp"));
    EXPECT_FALSE(session->actorHasDocument());
    EXPECT_EQ(await(session->save()), SaveAttempt::needsDestination);

    SessionFixture::type(*session);
    EXPECT_EQ(session->status(), SaveStatus::unsaved);
    // The extension decides the format, in any case.
    EXPECT_EQ(await(session->save(f.path(QStringLiteral("new.PPTX")))), SaveAttempt::saved);
    EXPECT_EQ(session->format(), QStringLiteral("pptx"));
    EXPECT_EQ(session->status(), SaveStatus::clean);
    EXPECT_TRUE(session->actorHasDocument());
    EXPECT_EQ(session->path(), f.path(QStringLiteral("new.PPTX")));
    EXPECT_EQ(session->identity(), FileFingerprint::of(f.path(QStringLiteral("new.PPTX"))));
    EXPECT_FALSE(session->openedFormat()); // a new document never autosaves
    await(session->close());

    auto reopened = f.open(f.path(QStringLiteral("new.PPTX")));
    EXPECT_EQ(reopened->status(), SaveStatus::clean);
    EXPECT_EQ(reopened->openedFormat(), QStringLiteral("pptx"));
    EXPECT_EQ(reopened->openedExtension(), QStringLiteral("pptx"));
    await(reopened->close());
}

TEST(DocumentSession, ATemplateOpensUntitledAndAPlainSaveAsksWhereTo)
{
    SessionFixture f;
    const QString deck = f.writeDeck(QStringLiteral("deck.pptx"));
    const QString potx = f.path(QStringLiteral("DECK.POTX"));
    ASSERT_TRUE(QFile::copy(deck, potx));
    auto session = f.open(potx);
    EXPECT_FALSE(session->path());
    EXPECT_FALSE(session->identity());
    EXPECT_FALSE(session->openedFormat());
    EXPECT_EQ(session->openedExtension(), QStringLiteral("potx"));
    SessionFixture::type(*session);
    EXPECT_EQ(await(session->save()), SaveAttempt::needsDestination);
    EXPECT_EQ(session->status(), SaveStatus::unsaved);
    await(session->close());
}

TEST(DocumentSession, AFileTheWorkerRefusesThrowsTheMappedProblem)
{
    SessionFixture f;
    writeFile(f.path(QStringLiteral("junk.pptx")), "not a zip at all");
    try {
        (void)f.open(f.path(QStringLiteral("junk.pptx")));
        FAIL() << "opened a file that is no package";
    } catch (const SessionOpenException& e) {
        EXPECT_EQ(e.problem().kind, SessionProblemKind::rejected);
    }
    try {
        (void)f.open(f.path(QStringLiteral("missing.pptx")));
        FAIL() << "opened a missing file";
    } catch (const SessionOpenException& e) {
        EXPECT_EQ(e.problem().kind, SessionProblemKind::fileUnavailable);
    }
    EXPECT_EQ(DocumentSession::openCount(), 0);
}

// A deck read ahead (the program's start reads the files it was given while the
// window is built) is the session the workspace's open of it makes, under the id
// the read began with, from that one read.
TEST(DocumentSession, AnOpenTakesTheReadBegunAheadOfItsPath)
{
    SessionFixture f;
    const QString deck = f.writeDeck(QStringLiteral("deck.pptx"));
    const QString other = f.writeDeck(QStringLiteral("other.pptx"));
    auto workers = std::make_shared<std::atomic<int>>(0);
    f.env->codecHandler = [workers] {
        ++*workers;
        return formats::pellavoCodecHandler();
    };
    f.env->openAhead({deck});
    const QString id = f.env->sessionIdFor(deck);
    EXPECT_EQ(f.env->sessionIdFor(deck), id) << "the read ahead keeps its id until an open takes it";
    EXPECT_NE(f.env->sessionIdFor(other), f.env->sessionIdFor(other)) << "other paths get new ids";

    const auto session = await(f.env->openPath(deck, id));
    EXPECT_EQ(session->id(), id);
    EXPECT_EQ(session->path(), deck);
    EXPECT_EQ(session->state().current().slides().size(), 1u);
    EXPECT_EQ(workers->load(), 1) << "the deck was read once";
    EXPECT_NE(f.env->sessionIdFor(deck), id) << "taken, the read is no longer ahead";
    const auto again = await(f.env->openPath(deck, f.newId()));
    EXPECT_EQ(workers->load(), 2) << "a later open of the path reads it anew";
    await(again->close());
    await(session->close());
}

// An environment that goes while a deck is still opening (a window closed, a
// program ending) takes the worker reading it along: a worker left to the open's
// continuation, which never runs once the environment is gone, would read on
// unjoined while the process ends and frees the shared values it reads into.
TEST(DocumentSession, AnOpenUnderWayWhenTheEnvironmentGoesEndsItsWorkerToo)
{
    const std::optional<int> before = documentWorkerThreads();
    if (!before)
        GTEST_SKIP() << "the system does not list threads";
    SessionFixture f;
    const QString deck = f.writeDeck(QStringLiteral("deck.odp"));
    const auto opening = f.env->openPath(deck, f.newId());
    f.env.reset(); // joins the workers it closed, the one that wrote the deck too
    EXPECT_EQ(documentWorkerThreadsSettlingTo(*before), *before) << "a worker outlived its environment";
    QCoreApplication::processEvents();
    EXPECT_FALSE(opening.isDone() && !opening.error()) << "an open answered after its environment went";
}

// A workspace that shuts down while a deck opens closes the worker reading it,
// though the environment stays (sessions may hold it to the end of the program).
TEST(DocumentSession, ClosingTheOpeningsEndsTheirWorkersAndFailsTheirOpens)
{
    const std::optional<int> before = documentWorkerThreads();
    if (!before)
        GTEST_SKIP() << "the system does not list threads";
    SessionFixture f;
    const QString deck = f.writeDeck(QStringLiteral("deck.odp"));
    const auto opening = f.env->openPath(deck, f.newId());
    f.env->closeOpenings();
    model::WorkerPool::joinAll(); // the closes of the deck's writing
    EXPECT_EQ(documentWorkerThreadsSettlingTo(*before), *before) << "a worker reads on";
    waitFor(opening);
    EXPECT_TRUE(opening.error()) << "a closed opening still opened";
    const auto reopened = f.open(deck);
    EXPECT_EQ(reopened->state().current().slides().size(), 1u) << "the environment still opens decks";
    await(reopened->close());
}

TEST(DocumentSession, SavesInPlaceAndTwoSavesAtOnceAnswerBusy)
{
    SessionFixture f;
    auto session = f.open(f.writeDeck(QStringLiteral("deck.odp")));
    SessionFixture::type(*session);
    auto first = session->save();
    auto second = session->save();
    EXPECT_EQ(await(second), SaveAttempt::busy);
    EXPECT_EQ(await(first), SaveAttempt::saved);
    EXPECT_EQ(session->status(), SaveStatus::clean);
    EXPECT_EQ(session->identity(), FileFingerprint::of(*session->path()));
    EXPECT_FALSE(session->changedOnDisk());
    await(session->close());
}

// The text of the deck's first text body.
QString firstText(const model::Presentation& deck)
{
    for (const auto& slide : deck.slides())
        for (const auto& object : deck.objectsUnder(*slide))
            if (object->kind() == model::EntityKind::shapeObject && object->text())
                return static_cast<const model::ShapeObject&>(*object).text()->plainText();
    return {};
}

// A save writes the revision it was asked for: an edit that follows at once, in
// the same turn of the event loop (keys queued behind the shortcut), stays unsaved.
TEST(DocumentSession, ASaveWritesTheRevisionOfItsRequestNotAnEditThatFollowsIt)
{
    SessionFixture f;
    const QString deck = f.writeDeck(QStringLiteral("deck.pptx"));
    auto session = f.open(deck);
    SessionFixture::type(*session, QStringLiteral("Saved"));
    auto saving = session->save();
    const model::Presentation asked = session->state().current();
    SessionFixture::type(*session, QStringLiteral("Later"));
    ASSERT_EQ(await(saving), SaveAttempt::saved);
    EXPECT_EQ(session->status(), SaveStatus::unsaved);
    EXPECT_TRUE(session->state().baseline().sameAs(asked));
    await(session->close());

    auto reopened = f.open(deck);
    const QString text = firstText(reopened->state().current());
    EXPECT_TRUE(text.endsWith(QStringLiteral("Saved"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Later"))) << text.toStdString();
    await(reopened->close());
}

// A small JPEG of its own for each `n`.
QByteArray jpegOf(int n)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((n * 47) % 360, 255, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// The file's preview is drawn while the editing pauses, not at the save's key; a
// save takes it only when it shows the very revision saved.
TEST(DocumentSession, ThePreviewIsDrawnWhileTheEditingPausesAndASaveWritesTheOneOfItsRevision)
{
    SessionFixture f;
    int draws = 0;
    f.env->thumbnailRenderer = [&](const model::Presentation&, const QString&,
                                   const render::PictureResolver&) -> std::optional<QByteArray> {
        return jpegOf(++draws);
    };
    const QString deck = f.writeDeck(QStringLiteral("deck.pptx"));
    const auto preview = [&] {
        formats::Package package = formats::openPackageFile(deck);
        const QByteArray bytes = package.readBytes(QStringLiteral("docProps/thumbnail.jpeg"));
        package.close();
        return bytes;
    };
    auto session = f.open(deck);

    SessionFixture::type(*session);
    const int before = draws;
    f.timers->advanceTo(f.timers->nowMs() + 300, [&] { SessionFixture::settle(*session); });
    EXPECT_EQ(draws, before + 1) << "drawn once the editing paused";
    EXPECT_EQ(await(session->save()), SaveAttempt::saved);
    EXPECT_EQ(draws, before + 1) << "the save took the preview drawn ahead";
    EXPECT_EQ(preview(), jpegOf(before + 1));

    // Changed after the preview was drawn: the save draws the one of what it writes.
    f.timers->advanceTo(f.timers->nowMs() + 300, [&] { SessionFixture::settle(*session); });
    SessionFixture::type(*session, QStringLiteral("again"));
    EXPECT_EQ(await(session->save()), SaveAttempt::saved);
    EXPECT_EQ(draws, before + 2);
    EXPECT_EQ(preview(), jpegOf(before + 2));

    // A picture that arrives after the drawing has it drawn again.
    SessionFixture::type(*session, QStringLiteral("more"));
    f.timers->advanceTo(f.timers->nowMs() + 300, [&] { SessionFixture::settle(*session); });
    EXPECT_EQ(draws, before + 3);
    session->thumbnailPicturesChanged();
    EXPECT_EQ(await(session->save()), SaveAttempt::saved);
    EXPECT_EQ(draws, before + 4);
    await(session->close());
}

TEST(DocumentSession, AnotherProgramsChangeIsSeenAndRefusedByAPlainSave)
{
    SessionFixture f;
    const QString deck = f.writeDeck(QStringLiteral("deck.pptx"));
    auto session = f.open(deck);
    EXPECT_FALSE(session->changedOnDisk());

    // Same size, other central directory: only the index tells.
    QByteArray bytes = fileBytes(deck);
    const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    ASSERT_GT(central, 0);
    bytes[central + 12] = char(bytes[central + 12] ^ 0x01); // the first entry's modification time
    writeFile(deck, bytes);
    EXPECT_TRUE(session->changedOnDisk());

    SessionFixture::type(*session);
    EXPECT_EQ(await(session->save()), SaveAttempt::failed);
    ASSERT_TRUE(session->problem());
    EXPECT_EQ(session->problem()->kind, SessionProblemKind::changedOnDisk);
    EXPECT_EQ(session->status(), SaveStatus::failed);

    QFile::remove(deck);
    EXPECT_TRUE(session->changedOnDisk());
    await(session->close());
}

// A look at the file that matched leaves its inode's stamp behind, and later looks
// take the stamp for the index while it holds: a write in place of the same size,
// one made right after a look, and a file put in its place are all still seen.
TEST(DocumentSession, AFileCheckedBeforeStillShowsEveryLaterChange)
{
    SessionFixture f;
    const QString deck = f.writeDeck(QStringLiteral("deck.pptx"));
    auto session = f.open(deck);
    const QByteArray original = fileBytes(deck);
    QByteArray other = original;
    const qsizetype central = other.indexOf(QByteArray("PK\x01\x02", 4));
    ASSERT_GT(central, 0);
    other[central + 12] = char(other[central + 12] ^ 0x01); // same size, another index

    // Just written: the stamp cannot vouch yet, and a change at once is seen.
    EXPECT_FALSE(session->changedOnDisk());
    writeFile(deck, other);
    EXPECT_TRUE(session->changedOnDisk());
    writeFile(deck, original);
    EXPECT_FALSE(session->changedOnDisk());

    // Settled: checked twice (the second time by the stamp), then written over in place.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_FALSE(session->changedOnDisk());
    EXPECT_FALSE(session->changedOnDisk());
    writeFile(deck, other);
    EXPECT_TRUE(session->changedOnDisk());
    EXPECT_TRUE(session->changedOnDisk());

    // The original bytes back: unchanged again, whatever the stamp.
    writeFile(deck, original);
    EXPECT_FALSE(session->changedOnDisk());
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_FALSE(session->changedOnDisk());

    // Another file renamed over it, of the same size.
    const QString beside = deck + QStringLiteral(".new");
    writeFile(beside, other);
    ASSERT_EQ(::rename(QFile::encodeName(beside).constData(), QFile::encodeName(deck).constData()), 0);
    EXPECT_TRUE(session->changedOnDisk());
    await(session->close());
}

// Another program writes a deck over the open file in place (`cat other >
// file`: the same file, new bytes). A plain save says the file changed on
// disk; Save As elsewhere still writes the whole deck as it was opened,
// the parts it only preserves (charts) included, and a recovery copy holds
// them too; the other program's file is left as it wrote it.
TEST(DocumentSession, AFileWrittenOverInPlaceStillSavesWholeElsewhere)
{
    const QString shared = QStringLiteral(PELLAVO_SHARED_DATA) + QStringLiteral("/pptx-corpus/");
    const QString original = shared + QStringLiteral("features__steps__test_files__cht-chart-type.pptx");
    const QString other = shared + QStringLiteral("features__steps__test_files__cht-charts.pptx");
    if (!QFileInfo::exists(original) || !QFileInfo::exists(other))
        GTEST_SKIP() << "the shared corpus is absent";
    SessionFixture f;
    const QString deck = f.path(QStringLiteral("deck.pptx"));
    writeFile(deck, fileBytes(original));
    auto session = f.open(deck);
    writeFile(deck, fileBytes(other)); // truncates and writes the same file
    const QByteArray written = fileBytes(deck);

    // Move the first object that has a frame of its own (a chart) 1 cm right.
    const model::Presentation& p = session->state().current();
    std::optional<model::Change> move;
    for (const auto& slide : p.slides())
        for (const auto& object : p.objectsOf(*slide))
            if (const auto& frame = object->base().frame; frame && !move)
                move = model::Change({{object->id(), object, object->withFrame(frame->copyWith({.x = frame->x() + 360000}))}},
                                     model::ChangeName(model::EditName::moveObjects));
    ASSERT_TRUE(move);
    session->state().apply(*move);
    EXPECT_EQ(await(session->save()), SaveAttempt::failed);
    ASSERT_TRUE(session->problem());
    EXPECT_EQ(session->problem()->kind, SessionProblemKind::changedOnDisk);
    EXPECT_EQ(fileBytes(deck), written);

    const formats::StagedPackage staged = await(session->stage());
    EXPECT_FALSE(staged.sourcePath) << "the unchanged entries must not be read from the file";
    for (const formats::StagedEntry& entry : staged.entries)
        EXPECT_TRUE(entry.bytes) << entry.name.toStdString();

    ASSERT_TRUE(QDir().mkpath(f.path(QStringLiteral("elsewhere"))));
    const QString saved = f.path(QStringLiteral("elsewhere/deck.pptx"));
    ASSERT_EQ(await(session->save(saved)), SaveAttempt::saved)
        << (session->problem() ? session->problem()->toString().toStdString() : std::string());
    const auto names = [](const QString& path) {
        formats::Package package = formats::openPackageFile(path);
        QStringList out;
        for (const formats::ZipEntry& e : package.index().entries())
            out << e.name;
        package.close();
        out.sort();
        return out;
    };
    const QStringList charts = names(original).filter(QStringLiteral("ppt/charts/"));
    ASSERT_FALSE(charts.isEmpty());
    EXPECT_EQ(names(saved).filter(QStringLiteral("ppt/charts/")), charts);
    for (const QString& chart : charts) {
        formats::Package a = formats::openPackageFile(original);
        formats::Package b = formats::openPackageFile(saved);
        EXPECT_EQ(a.readBytes(chart), b.readBytes(chart)) << chart.toStdString();
        a.close();
        b.close();
    }
    EXPECT_EQ(fileBytes(deck), written);
    EXPECT_EQ(session->path(), saved);
    EXPECT_EQ(session->status(), SaveStatus::clean);
    await(session->close());
}

// A deck whose file was deleted: the worker still reads the file it opened,
// so Save As writes it whole; a plain save says it changed on disk.
TEST(DocumentSession, ADeletedFileSavesElsewhereWhole)
{
    SessionFixture f;
    const QString deck = f.writeDeck(QStringLiteral("deck.pptx"));
    auto session = f.open(deck);
    ASSERT_TRUE(QFile::remove(deck));
    SessionFixture::type(*session);
    EXPECT_EQ(await(session->save()), SaveAttempt::failed);
    ASSERT_TRUE(session->problem());
    EXPECT_EQ(session->problem()->kind, SessionProblemKind::changedOnDisk);
    EXPECT_FALSE(QFileInfo::exists(deck)) << "a plain save must not bring the deleted file back";
    EXPECT_EQ(await(session->save(f.path(QStringLiteral("again.pptx")))), SaveAttempt::saved);
    auto again = f.open(f.path(QStringLiteral("again.pptx")));
    EXPECT_EQ(again->state().current().slides().size(), session->state().current().slides().size());
    await(again->close());
    await(session->close());
}

// Every file under `folder`, with its size, but the lock.
QStringList filesUnder(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.fileName() != QLatin1StringView("session.lock"))
            out << QDir(folder).relativeFilePath(info.filePath()) + u':' + QString::number(info.size());
    }
    out.sort();
    return out;
}

// Run inside a small file system of its own by the test below: the data
// folder fills up while a document is open, whose file lies on another disk.
TEST(DocumentSessionFullDisk, OnTheDisk)
{
    const std::optional<QString> where = pellavo::testing::smallDiskOfItsOwn();
    if (!where)
        GTEST_SKIP() << "runs only on a full disk of its own";
    const QString disk = *where;
    SessionFixture f;
    const QString deck = f.writeDeck(QStringLiteral("deck.pptx")); // outside the full disk
    f.env->dirs = AppDataDirs{disk + QStringLiteral("/data"), disk + QStringLiteral("/cache")};
    f.env->dirs.ensureAll();
    auto session = f.open(deck);
    int told = 0; // times the listeners heard of a trouble that was not there before
    std::optional<RecoveryTrouble> heard;
    session->addListener([&] {
        if (session->recoveryTrouble() && !heard)
            ++told;
        heard = session->recoveryTrouble();
    });
    const QString filler = disk + QStringLiteral("/filler");
    ASSERT_TRUE(pellavo::testing::fillUp(filler));

    SessionFixture::type(*session);
    await(session->writeRecovery());
    EXPECT_EQ(session->recoveryTrouble(), std::optional(RecoveryTrouble::diskFull));
    await(session->writeRecovery(true));
    EXPECT_EQ(told, 1) << "the trouble is told when it comes, not at every failed copy";
    await(session->recovery().settled());
    // Nothing half-written stays behind to take the room.
    EXPECT_EQ(filesUnder(f.recoveryFolder(*session)), QStringList());
    // The file's disk has room: the save goes through, its journal kept beside
    // the file while it runs, and so does a Save As to another folder there.
    const QString folder = QFileInfo(deck).absolutePath();
    const QStringList beforeSave = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_EQ(await(session->save()), SaveAttempt::saved)
        << (session->problem() ? session->problem()->toString().toStdString() : std::string());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), beforeSave);
    SessionFixture::type(*session, QStringLiteral(" again"));
    const QString elsewhere = f.path(QStringLiteral("elsewhere/copy.pptx"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(elsewhere).absolutePath()));
    EXPECT_EQ(await(session->save(elsewhere)), SaveAttempt::saved);
    EXPECT_EQ(QDir(QFileInfo(elsewhere).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"copy.pptx"});
    EXPECT_EQ(filesUnder(f.env->dirs.savesDir()), QStringList());

    // Room again: the next copy is written and the trouble is gone, and the
    // journal is the data folder's again.
    ASSERT_TRUE(QFile::remove(filler));
    SessionFixture::type(*session, QStringLiteral(" more"));
    await(session->writeRecovery(true));
    EXPECT_EQ(session->recoveryTrouble(), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(f.recoveryFolder(*session) + QStringLiteral("/recovery.json")));
    EXPECT_EQ(await(session->save()), SaveAttempt::saved);
    await(session->close());
}

// A full data folder, for real: a small file system only this test sees (a
// user and mount namespace of its own), the test binary run again inside it.
TEST(DocumentSessionFullDisk, RecoveryCopiesTellTheFullDiskOnceAndSavesToADiskWithRoomGoThrough)
{
    const pellavo::testing::SmallDiskRun run = pellavo::testing::runOnASmallDisk(
        QStringLiteral("DocumentSessionFullDisk.OnTheDisk"), QStringLiteral("2m"));
    if (!run.mounted)
        GTEST_SKIP() << "no file system of its own can be mounted here (user namespaces)";
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

TEST(DocumentSession, AFailedSaveStaysFailedWhileTypingAndCleanWhenUndoneToSaved)
{
    SessionFixture f;
    auto session = f.open(f.writeDeck(QStringLiteral("deck.pptx")));
    f.env->saveFault = formats::SaveFault::parse(QStringLiteral("3:throw"));
    SessionFixture::type(*session);
    EXPECT_EQ(await(session->save()), SaveAttempt::failed);
    ASSERT_TRUE(session->problem());
    EXPECT_EQ(session->problem()->kind, SessionProblemKind::saveFailed);
    EXPECT_EQ(session->problem()->reason, formats::SaveFailureReason::injected);
    EXPECT_TRUE(session->hasUnsavedChanges());

    SessionFixture::type(*session, QStringLiteral(" more"));
    EXPECT_EQ(session->status(), SaveStatus::failed);
    session->state().undo();
    session->state().undo();
    EXPECT_EQ(session->status(), SaveStatus::clean);
    ASSERT_TRUE(session->problem()); // the failure stays shown
    EXPECT_EQ(session->problem()->kind, SessionProblemKind::saveFailed);
    await(session->close());
}

TEST(DocumentSession, AFailureAfterTheSwapOfAPlainSaveLeavesNothingDirty)
{
    SessionFixture f;
    auto session = f.open(f.writeDeck(QStringLiteral("deck.odp")));
    f.env->saveFault = formats::SaveFault::parse(QStringLiteral("7:throw")); // verifyInPlace
    SessionFixture::type(*session);
    EXPECT_EQ(await(session->save()), SaveAttempt::failed);
    EXPECT_EQ(session->status(), SaveStatus::failed);
    EXPECT_EQ(session->problem()->step, formats::SaveStep::verifyInPlace);
    EXPECT_TRUE(session->state().changedIds().isEmpty());
    // The identity follows the file that was written.
    EXPECT_EQ(session->identity(), FileFingerprint::of(*session->path()));
    EXPECT_FALSE(session->changedOnDisk());
    await(session->close());
}

// The file lost an entry after it was opened: a duplicate is still the deck
// as opened, every entry in it; a staged copy whose base lacks an entry it
// copies fails verifying rather than write a package without it.
TEST(DocumentSession, ADuplicateWhoseFileLostAnEntryIsStillWhole)
{
    SessionFixture f;
    const QString deck = f.writeDeck(QStringLiteral("deck.pptx"));
    auto session = f.open(deck);
    EXPECT_EQ(await(session->duplicate(f.path(QStringLiteral("dup.pptx")))), std::nullopt);
    EXPECT_TRUE(FileFingerprint::of(f.path(QStringLiteral("dup.pptx"))));
    const formats::StagedPackage before = await(session->stage());
    ASSERT_EQ(before.sourcePath, deck);

    // Rewrite the file without one of the entries the staging copies from it.
    {
        formats::Package package = formats::openPackageFile(deck);
        std::vector<formats::PlannedEntry> kept;
        for (const formats::ZipEntry& entry : package.index().entries())
            if (entry.name != QLatin1StringView("docProps/app.xml"))
                kept.emplace_back(formats::CopiedEntry{package.index(), entry});
        ASSERT_EQ(kept.size() + 1, package.index().entries().size());
        const QString stripped = f.path(QStringLiteral("stripped.pptx"));
        (void)formats::SafePackageWriter::write(stripped, kept);
        package.close();
        ASSERT_TRUE(QFile::remove(deck));
        ASSERT_TRUE(QFile::rename(stripped, deck));
    }
    EXPECT_EQ(await(session->duplicate(f.path(QStringLiteral("dup2.pptx")))), std::nullopt);
    {
        formats::Package copy = formats::openPackageFile(f.path(QStringLiteral("dup2.pptx")));
        EXPECT_TRUE(copy.contains(u"docProps/app.xml"));
        copy.close();
    }
    try {
        writeStagedCopy(before, f.path(QStringLiteral("dup3.pptx")), false,
                        f.env->dirs.copyJournalFile(session->id(), QStringLiteral("t")), session->id());
        ADD_FAILURE() << "a copy without an entry of its base was written";
    } catch (const formats::SaveFailure& failure) {
        EXPECT_EQ(failure.reason(), formats::SaveFailureReason::verifyFailed);
        EXPECT_EQ(failure.step(), formats::SaveStep::writeTemporary);
    }
    EXPECT_FALSE(QFileInfo::exists(f.path(QStringLiteral("dup3.pptx"))));
    await(session->close());
}

TEST(DocumentSession, ACopyInAnotherFormatLeavesTheSessionAsItWas)
{
    SessionFixture f;
    auto session = f.open(f.writeDeck(QStringLiteral("deck.odp")));
    SessionFixture::type(*session);
    const auto path = session->path();
    const auto identity = session->identity();
    const auto answer = await(session->saveCopy(f.path(QStringLiteral("copy.pptx")), QStringLiteral("pptx")));
    EXPECT_FALSE(answer.first);
    EXPECT_TRUE(FileFingerprint::of(f.path(QStringLiteral("copy.pptx"))));
    EXPECT_EQ(session->path(), path);
    EXPECT_EQ(session->identity(), identity);
    EXPECT_EQ(session->status(), SaveStatus::unsaved);
    EXPECT_FALSE(session->state().changedIds().isEmpty());
    // The copy journal is gone once the copy is written.
    EXPECT_TRUE(QDir(f.env->dirs.savesDir()).entryList(QDir::Files).isEmpty());
    await(session->close());
}

TEST(DocumentSession, ClosingDeletesTheRecoveryFolderAndTwiceIsHarmless)
{
    SessionFixture f;
    auto session = f.open(f.writeDeck(QStringLiteral("deck.pptx")));
    const QString folder = f.recoveryFolder(*session);
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/session.lock")).isFile());
    const int open = DocumentSession::openCount();
    auto first = session->close();
    auto second = session->close();
    await(first);
    await(second);
    EXPECT_TRUE(session->closed());
    await(f.env->recoveryClosed());
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(DocumentSession::openCount(), open - 1);
    EXPECT_EQ(await(session->save()), SaveAttempt::failed);
}

// Decks opened and closed one after another run on the threads those before
// gave back: an edit still has its copy written once its delay passes, a
// session gone without a close (its folder as a crash leaves it) has it
// offered at the next start, and a close takes the folder along.
TEST(DocumentSession, ADeckOpenedAfterOthersClosedHasItsCopyWrittenKeptByACrashAndGoneWithItsClose)
{
    SessionFixture f;
    const QString deck = f.writeDeck(QStringLiteral("deck.pptx"));
    for (int i = 0; i < 3; ++i)
        await(f.open(deck)->close());
    const auto editAndWait = [&](DocumentSession& session) {
        SessionFixture::type(session);
        f.timers->advanceTo(f.timers->nowMs() + f.env->recoveryDelay.count() + 1000,
                            [&] { SessionFixture::settle(session); });
        SessionFixture::settle(session);
    };

    auto closed = f.open(deck);
    const QString folder = f.recoveryFolder(*closed);
    editAndWait(*closed);
    const std::optional<RecoveryRecord> written = RecoveryStore::readRecord(f.env->dirs, closed->id());
    ASSERT_TRUE(written) << "no copy once its delay passed";
    EXPECT_EQ(written->changes, closed->state().revision());
    await(closed->close());
    await(f.env->recoveryClosed());
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the copy outlived its session's close";

    auto crashed = f.open(deck);
    const QString id = crashed->id();
    editAndWait(*crashed);
    const int64_t revision = crashed->state().revision();
    crashed.reset(); // no close: the lock goes with the process, the folder stays
    const auto offered = RecoveryStore::scan(f.env->dirs, {});
    ASSERT_EQ(offered.size(), 1u) << "the copy of a session gone without a close is not offered";
    EXPECT_EQ(offered.front()->record.session, id);
    EXPECT_EQ(offered.front()->record.changes, revision);
}

// A close asked for while a save or a copy runs ends after it; the folder goes last.
TEST(DocumentSession, ClosingWaitsForTheSaveAndTheCopyUnderWay)
{
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy" : "save");
        SessionFixture f;
        auto session = f.open(f.writeDeck(QStringLiteral("deck.odp")));
        const QString folder = f.recoveryFolder(*session);
        SessionFixture::type(*session);
        const std::optional<model::Future<SaveAttempt>> saving =
            copy ? std::nullopt : std::optional<model::Future<SaveAttempt>>(session->save());
        const std::optional<model::Future<void>> copying =
            copy ? std::optional<model::Future<void>>(session->writeRecovery(true)) : std::nullopt;
        const model::Future<void> closing = session->close();
        EXPECT_FALSE(session->closed()) << "closed before what runs ended";
        await(closing);
        EXPECT_TRUE(session->closed());
        if (saving) {
            ASSERT_TRUE(saving->isDone());
            EXPECT_EQ(*saving->value(), SaveAttempt::saved);
            EXPECT_EQ(session->identity(), FileFingerprint::of(*session->path()));
        }
        if (copying) {
            ASSERT_TRUE(copying->isDone());
            EXPECT_FALSE(copying->error());
        }
        await(f.env->recoveryClosed());
        EXPECT_FALSE(QFileInfo::exists(folder));
    }
}

TEST(DocumentSession, AMacroFileSavedAsPptxReportsOneLoss)
{
    SessionFixture f;
    const QString deck = f.writeDeck(QStringLiteral("deck.pptx"));
    ASSERT_TRUE(QFile::copy(deck, f.path(QStringLiteral("m.pptm"))));
    auto session = f.open(f.path(QStringLiteral("m.pptm")));
    const auto report = session->macroReport(QStringLiteral("/x/X.PPTX"));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->losses().size(), 1u);
    EXPECT_EQ(report->losses().front().kind, QStringLiteral("macro"));
    EXPECT_FALSE(session->macroReport(QStringLiteral("/x/X.pptm")));
    await(session->close());
}

namespace {

// The program's codecs, for a handler that changes how one of their steps goes.
class ProgramCodecs : public formats::DocumentHandler {
public:
    ProgramCodecs() : m_inner(formats::pellavoCodecHandler()) {}
    model::Presentation read(formats::Package& package, const formats::CancelToken& token) override
    {
        return m_inner->read(package, token);
    }
    formats::PackageEdit patch(formats::Package& package, const formats::CodecRequest& request,
                               const formats::CancelToken& token) override
    {
        return m_inner->patch(package, request, token);
    }
    formats::GeneratedPackage convert(formats::Package& package, const formats::CodecRequest& request,
                                      const formats::CancelToken& token) override
    {
        return m_inner->convert(package, request, token);
    }
    formats::GeneratedPackage create(const formats::CodecRequest& request, const formats::CancelToken& token) override
    {
        return m_inner->create(request, token);
    }
    void saved() override { m_inner->saved(); }
    model::Presentation readBack(formats::Package& package) override { return m_inner->readBack(package); }

private:
    std::unique_ptr<formats::DocumentHandler> m_inner;
};

// What is read differs from what was written: a package that reads back
// otherwise than the revision saved.
class ReadsBackAltered final : public ProgramCodecs {
public:
    model::Presentation read(formats::Package& package, const formats::CancelToken& token) override
    {
        const model::Presentation read = ProgramCodecs::read(package, token);
        return read.apply(typeText(read, QStringLiteral(" as read")));
    }
};

// A deck's read waits until the test lets it go on.
class ReadsWhenLet final : public ProgramCodecs {
public:
    explicit ReadsWhenLet(std::shared_future<void> let) : m_let(std::move(let)) {}
    model::Presentation read(formats::Package& package, const formats::CancelToken& token) override
    {
        m_let.wait();
        return ProgramCodecs::read(package, token);
    }

private:
    std::shared_future<void> m_let;
};

} // namespace

// The session's recovery folder is made and locked while the worker reads its
// deck, not after the read; the session takes that folder, and an open that
// fails leaves none behind.
TEST(DocumentSession, TheRecoveryFolderIsLockedWhileTheDeckIsReadAndGoesWithAFailedOpen)
{
    SessionFixture f;
    const QString deck = f.writeDeck(QStringLiteral("deck.pptx"));
    writeFile(f.path(QStringLiteral("junk.pptx")), "not a zip at all");
    std::promise<void> let;
    f.env->codecHandler = [read = let.get_future().share()] { return std::make_unique<ReadsWhenLet>(read); };
    const auto folderOf = [&](const QString& id) { return f.env->dirs.recoveryDir() + u'/' + id; };

    const QString id = f.newId();
    const auto opening = f.env->openPath(deck, id);
    EXPECT_TRUE(QFileInfo(folderOf(id) + QStringLiteral("/session.lock")).isFile()) << "made only after the read";
    EXPECT_FALSE(opening.isDone());
    let.set_value();
    const auto session = await(opening);
    EXPECT_EQ(f.recoveryFolder(*session), folderOf(id));
    EXPECT_TRUE(QFileInfo(folderOf(id) + QStringLiteral("/session.lock")).isFile());
    await(session->close());
    await(f.env->recoveryClosed());
    EXPECT_FALSE(QFileInfo::exists(folderOf(id)));

    for (const QString& file : {f.path(QStringLiteral("junk.pptx")), f.path(QStringLiteral("missing.pptx"))}) {
        SCOPED_TRACE(file.toStdString());
        const QString failed = f.newId();
        EXPECT_THROW((void)await(f.env->openPath(file, failed)), SessionOpenException);
        EXPECT_FALSE(QFileInfo::exists(folderOf(failed)));
    }
    EXPECT_EQ(DocumentSession::openCount(), 0);
}

TEST(DocumentSession, AFirstSaveThatReadsBackDifferentlyKeepsOrReplacesTheWorker)
{
    SessionFixture f;
    f.env->codecHandler = [] { return std::make_unique<ReadsBackAltered>(); };
    for (const bool editedDuringSave : {false, true}) {
        SCOPED_TRACE(editedDuringSave ? "edited during the save" : "not edited");
        auto session = f.env->createNew(model::blankPresentation(), f.newId());
        SessionFixture::type(*session);
        bool edited = false;
        if (editedDuringSave)
            session->addListener([&] {
                if (!edited && session->status() == SaveStatus::saving) {
                    edited = true;
                    SessionFixture::type(*session, QStringLiteral(" meanwhile"));
                }
            });
        const QString destination = f.path(editedDuringSave ? QStringLiteral("a.odp") : QStringLiteral("b.odp"));
        ASSERT_EQ(await(session->save(destination)), SaveAttempt::saved);
        EXPECT_EQ(session->path(), destination);
        EXPECT_EQ(session->identity(), FileFingerprint::of(destination));
        EXPECT_EQ(edited, editedDuringSave);
        if (!editedDuringSave) {
            // The document becomes what the file holds, with no history.
            EXPECT_EQ(session->status(), SaveStatus::clean);
            EXPECT_TRUE(session->actorHasDocument());
            EXPECT_FALSE(session->state().undo());
            auto reread = f.open(destination);
            EXPECT_TRUE(session->state().current() == reread->state().current());
            await(reread->close());
        } else {
            // The edit stays, unsaved; the worker that holds the odd package
            // is replaced, so the next save writes the whole document again.
            EXPECT_EQ(session->status(), SaveStatus::unsaved);
            EXPECT_FALSE(session->actorHasDocument());
            EXPECT_FALSE(session->state().changedIds().isEmpty());
            ASSERT_EQ(await(session->save()), SaveAttempt::saved);
            EXPECT_TRUE(session->actorHasDocument());
            EXPECT_EQ(session->status(), SaveStatus::clean);
            EXPECT_EQ(session->identity(), FileFingerprint::of(destination));
        }
        await(session->close());
    }
}

TEST(DocumentSessionReload, TheFileReadAgainReplacesTheDocumentItsHistoryAndItsCopy)
{
    SessionFixture f;
    const QString deck = f.writeDeck(QStringLiteral("deck.pptx"));
    auto session = f.open(deck);
    SessionFixture::type(*session, QStringLiteral(" mine"));
    await(session->writeRecovery());
    ASSERT_TRUE(QFileInfo::exists(f.recoveryFolder(*session) + QStringLiteral("/recovery.json")));

    // Another program writes the file.
    {
        auto other = f.open(deck);
        SessionFixture::type(*other, QStringLiteral(" theirs"));
        ASSERT_EQ(await(other->save()), SaveAttempt::saved);
        await(other->close());
    }
    ASSERT_TRUE(session->changedOnDisk());
    session->keepMine();
    int heard = 0;
    session->addListener([&] { ++heard; });

    EXPECT_EQ(await(session->reload()), std::nullopt);
    EXPECT_EQ(session->status(), SaveStatus::clean);
    EXPECT_FALSE(session->problem());
    EXPECT_GT(heard, 0);
    EXPECT_FALSE(session->keepMineMark());
    EXPECT_FALSE(session->changedOnDisk());
    EXPECT_EQ(session->identity(), FileFingerprint::of(deck));
    EXPECT_TRUE(session->state().changedIds().isEmpty());
    EXPECT_FALSE(session->state().undo()); // no history left
    auto fresh = f.open(deck);
    EXPECT_TRUE(session->state().current() == fresh->state().current());
    await(fresh->close());

    // The copy of the discarded version is gone; the lock stays.
    waitFor(session->recovery().settled());
    EXPECT_EQ(QDir(f.recoveryFolder(*session)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("session.lock")});

    // The worker holds the new file: an edit saves in place over it.
    SessionFixture::type(*session, QStringLiteral(" again"));
    EXPECT_EQ(await(session->save()), SaveAttempt::saved);
    EXPECT_FALSE(session->changedOnDisk());
    await(session->close());
}

TEST(DocumentSessionReload, AFileThatCannotBeReadLeavesTheSessionAsItWas)
{
    SessionFixture f;
    // No path: nothing to read.
    auto untitled = f.env->createNew(model::blankPresentation(), f.newId());
    const auto none = await(untitled->reload());
    ASSERT_TRUE(none);
    EXPECT_EQ(none->kind, SessionProblemKind::fileUnavailable);
    await(untitled->close());

    const QString deck = f.writeDeck(QStringLiteral("deck.odp"));
    auto session = f.open(deck);
    SessionFixture::type(*session);
    const auto identity = session->identity();
    struct Case {
        const char* name;
        std::function<void()> damage;
        SessionProblemKind kind;
    };
    const std::vector<Case> cases = {
        {"garbage",
         [&] {
             // Replaced, as programs that save safely do.
             writeFile(deck + QStringLiteral(".tmp"), "not a zip at all");
             QFile::remove(deck);
             QFile::rename(deck + QStringLiteral(".tmp"), deck);
         },
         SessionProblemKind::rejected},
        {"gone", [&] { QFile::remove(deck); }, SessionProblemKind::fileUnavailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.damage();
        const auto problem = await(session->reload());
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->kind, c.kind);
        EXPECT_EQ(session->status(), SaveStatus::unsaved);
        EXPECT_FALSE(session->state().changedIds().isEmpty());
        EXPECT_EQ(session->identity(), identity);
        EXPECT_TRUE(session->actorHasDocument());
    }
    // The worker kept the package it had: a recovery copy still patches it,
    // and takes the unchanged entries from what it read, the file being gone.
    const formats::StagedPackage staged = await(session->stage());
    EXPECT_FALSE(staged.sourcePath);
    EXPECT_FALSE(staged.entries.empty());
    for (const formats::StagedEntry& entry : staged.entries)
        EXPECT_TRUE(entry.bytes) << entry.name.toStdString();
    await(session->close());
}

TEST(DocumentSessionKeepMine, PlainSavesAskWhereToUntilASaveElsewhere)
{
    SessionFixture f;
    auto session = f.open(f.writeDeck(QStringLiteral("deck.odp")));
    session->setAutosave(true);
    int heard = 0;
    session->addListener([&] { ++heard; });
    session->keepMine();
    EXPECT_TRUE(session->keepMineMark());
    EXPECT_EQ(heard, 1);

    SessionFixture::type(*session);
    // The autosave tick passes without saving.
    f.timers->advanceTo(f.timers->nowMs() + 30000, [&] { SessionFixture::settle(*session); });
    SessionFixture::settle(*session);
    EXPECT_EQ(session->status(), SaveStatus::unsaved);
    EXPECT_EQ(await(session->save()), SaveAttempt::needsDestination);

    EXPECT_EQ(await(session->save(f.path(QStringLiteral("mine.odp")))), SaveAttempt::saved);
    EXPECT_FALSE(session->keepMineMark());
    SessionFixture::type(*session, QStringLiteral(" more"));
    EXPECT_EQ(await(session->save()), SaveAttempt::saved);
    EXPECT_EQ(session->path(), f.path(QStringLiteral("mine.odp")));
    await(session->close());
}

} // namespace document_session_test

namespace document_session_media_test {

using namespace pellavo;
using namespace pellavo::core;
using namespace pellavo::core::testing;

TEST(DocumentSessionMedia, PendingBytesAreWaitedForAndFailuresStoreNothing)
{
    SessionFixture f;
    auto session = f.env->createNew(model::blankPresentation(), f.newId());
    model::Promise<std::optional<QByteArray>> later;
    model::Promise<std::optional<QByteArray>> broken;
    session->addPendingMedia(QStringLiteral("i_a"), later.future());
    session->addPendingMedia(QStringLiteral("i_b"), broken.future());
    const auto item = model::makeRef<model::MediaItem>(QStringLiteral("i_a"), model::MediaKind::image,
                                                       QStringLiteral("image/png"), 3, QString(64, u'0'),
                                                       model::MediaSource{model::MediaSourceKind::package,
                                                                          QStringLiteral("media/a.png")});
    auto bytes = session->mediaBytes(*item);
    auto idle = session->awaitPendingMedia();
    QCoreApplication::processEvents();
    EXPECT_FALSE(bytes.isDone());
    EXPECT_FALSE(idle.isDone());
    later.complete(QByteArray("png"));
    EXPECT_EQ(await(bytes), QByteArray("png"));
    EXPECT_FALSE(idle.isDone());
    broken.fail(std::runtime_error("the picture could not be read"));
    await(idle);

    // Only media the document still uses travel with a save.
    EXPECT_TRUE(session->mediaForSave(session->state().current()).empty());
    const auto item2 = model::makeRef<model::MediaItem>(
        QStringLiteral("i_a"), model::MediaKind::image, QStringLiteral("image/png"), 3, QString(64, u'0'),
        model::MediaSource{model::MediaSourceKind::cache, QStringLiteral("i_a")});
    session->state().apply(model::Change({{QStringLiteral("i_a"), nullptr, item2}},
                                         model::ChangeName(model::EditName::typing)));
    const formats::MediaMap media = session->mediaForSave(session->state().current());
    ASSERT_EQ(media.size(), 1u);
    EXPECT_EQ(media.begin()->first, QStringLiteral("i_a"));
    await(session->close());
}

} // namespace document_session_media_test
