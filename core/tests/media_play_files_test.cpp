/*
 * Checks the files written outside a document for playing and presenting it. MediaPlayFiles asks a
 * callback for an item's bytes and answers with the path of a file in its own folder, until it is
 * released. stageCopy writes an open session's present state to a new file, and StageCopyDocument
 * opens that file again if it has the announced number of slides. Both work through futures, which
 * the tests await; a stage copy's work is also tied to a context object and ends with it.
 */
#include "core/tests/session_support.h"

#include "core/media/media_play_files.h"
#include "core/presentation/stage_copy.h"
#include "formats/actor/document_actor.h"
#include "model/media/media_item.h"
#include "model/objects/shape_object.h"
#include "model/text/text_body.h"
#include "model/media/media_sniffing.h"
#include "render/pictures/slide_images.h"

#include <QDir>
#include <QFileInfo>

#include <sys/time.h>

namespace media_play_files_test {

using namespace pellavo;
using namespace pellavo::core;
using namespace pellavo::core::testing;

// Size and kind are only what the item claims; the bytes come from each test's callback and need
// not match. The digest is the same for all items, so the id is what tells them apart.
model::Ref<model::MediaItem> item(const QString& id, model::MediaKind kind, int64_t size = 100,
                                  model::MediaSourceKind source = model::MediaSourceKind::package)
{
    return model::makeRef<model::MediaItem>(id, kind, QString(), size, QString(64, u'0'),
                                            model::MediaSource{source, QStringLiteral("ppt/media/") + id});
}

// A WAVE file of silence: header and a few samples.
QByteArray wave()
{
    QByteArray out = QByteArray::fromHex("52494646" "2c000000" "57415645" "666d7420" "10000000" "0100" "0100"
                                         "401f0000" "803e0000" "0200" "1000" "64617461" "08000000");
    // The size fields above count these bytes: 08 is their number, and 2c (44) is the 52-byte file
    // without its first 8 bytes. Change the number here and both must follow.
    out.append(8, '\0');
    return out;
}

QStringList filesIn(const QString& folder)
{
    // Sorted by name, so the result can be compared with a fixed list.
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(MediaPlayFiles, WritesEachPlayableItemOnceUntilReleased)
{
    ensureApp();
    QTemporaryDir dir;
    const QByteArray video = MediaStandIn::of(*item("v", model::MediaKind::video));
    std::map<QString, int> asked;
    // Counts the requests for each id, which shows when an item is turned away without reading it.
    // Ids starting with v, and fake, get video bytes; the others get the wave file.
    const auto set = MediaPlayFiles::create(dir.path() + u'/', [&](const model::MediaItem& media) {
        ++asked[media.id()];
        const QByteArray bytes = media.id().startsWith(u'v') || media.id() == QStringLiteral("fake") ? video : wave();
        return model::Future<std::optional<QByteArray>>::ready(bytes);
    });
    EXPECT_TRUE(set->folder().startsWith(dir.path() + QStringLiteral("/media-play/")));
    // The folder was passed with a slash at its end, which must not be doubled.
    EXPECT_FALSE(set->folder().contains(QStringLiteral("//")));

    // All items are asked for before the first answer is awaited, so the second request for v1
    // cannot rely on the caller having seen the first path.
    const auto first = set->fileFor(*item("v1", model::MediaKind::video));
    const auto again = set->fileFor(*item("v1", model::MediaKind::video));
    const auto sound = set->fileFor(*item("a1", model::MediaKind::audio));
    const auto picture = set->fileFor(*item("p1", model::MediaKind::image));
    // The callback would hand out the same small video as for v1, so it is the declared size that
    // has this one refused.
    const auto huge = set->fileFor(*item("v2", model::MediaKind::video, MediaPlayFiles::kMaxBytes + 1));
    const auto disguised = set->fileFor(*item("fake", model::MediaKind::audio)); // video bytes
    const std::optional<QString> path = await(first);
    ASSERT_TRUE(path);
    EXPECT_EQ(await(again), path);
    // Neither the id nor the source path has a suffix, so the .mp4 is not taken from the item's
    // name.
    EXPECT_EQ(QFileInfo(*path).fileName(), QStringLiteral("m0.mp4"));
    EXPECT_EQ(fileBytes(*path), video);
    const std::optional<QString> audio = await(sound);
    ASSERT_TRUE(audio);
    EXPECT_EQ(QFileInfo(*audio).fileName(), QStringLiteral("m1.wav"));
    EXPECT_EQ(await(picture), std::nullopt);
    EXPECT_EQ(await(huge), std::nullopt);
    EXPECT_EQ(await(disguised), std::nullopt);
    EXPECT_EQ(asked["v1"], 1);
    // A picture is refused by its kind, before its bytes are requested. The disguised item is
    // different: its bytes have to be read to see that they are not audio.
    EXPECT_EQ(asked.count("p1"), 0u);
    // The refused items left no files, not even empty ones.
    EXPECT_EQ(filesIn(set->folder()), (QStringList{"m0.mp4", "m1.wav"}));

    // Asked before the release, answered after it: nothing is written.
    model::Promise<std::optional<QByteArray>> late;
    const auto slow = MediaPlayFiles::create(dir.path(), [&](const model::MediaItem&) { return late.future(); });
    const auto pending = slow->fileFor(*item("v3", model::MediaKind::video));
    // The release has to come before late is completed; the other way round the bytes would arrive
    // while the folder is still in use.
    set->release();
    slow->release();
    late.complete(video);
    EXPECT_EQ(await(pending), std::nullopt);
    EXPECT_EQ(await(set->fileFor(*item("v4", model::MediaKind::video))), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(set->folder()));
    EXPECT_FALSE(QFileInfo::exists(slow->folder()));
    // Once released, the set answers with nothing and does not ask for bytes either.
    EXPECT_EQ(asked.count("v4"), 0u);

    // What a crash left is cleared at the next start.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("media-play/left/over"))));
    // Takes the parent folder, as create does, and removes media-play with everything nested in
    // it.
    MediaPlayFiles::clearAll(dir.path());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("media-play"))));
}

TEST(MediaStandIn, BytesByKind)
{
    const QByteArray& video = MediaStandIn::of(*item("v", model::MediaKind::video));
    const QByteArray& audio = MediaStandIn::of(*item("a", model::MediaKind::audio));
    EXPECT_EQ(video.size(), 24);
    EXPECT_EQ(audio.size(), 16);
    EXPECT_EQ(MediaStandIn::of(*item("f", model::MediaKind::font)), QByteArray(1, '\0'));
    // Compares addresses, not contents: the bytes belong to the kind, and each video item gets a
    // reference to the same array.
    EXPECT_EQ(&video, &MediaStandIn::of(*item("v2", model::MediaKind::video))); // made once
    EXPECT_EQ(model::detectMediaFormat(video)->kind, model::MediaKind::video);
    // The header stops right after its fmt tag, so there is no sound in it.
    EXPECT_TRUE(audio.startsWith("RIFF") && audio.endsWith("fmt "));
}

// Every text of the deck's shapes, one line each.
QString textsOf(const model::Presentation& deck)
{
    // Goes by slide and skips objects without text, so two decks with the same texts in the same
    // order give equal strings.
    QStringList out;
    for (const auto& slide : deck.slides())
        for (const auto& object : deck.objectsUnder(*slide))
            if (const auto shape = model::entityCast<model::ShapeObject>(object); shape && shape->text())
                out << shape->text()->plainText();
    return out.join(u'\n');
}

TEST(StageCopy, IsWrittenFromTheOpenDocumentAsItStandsOrNotAtAll)
{
    SessionFixture f;
    QObject context;
    const QString folder = f.path(QStringLiteral("stage/copies"));
    // Saved as PPTX, then typed into; and a new deck never saved.
    const auto saved = f.open(f.writeDeck(QStringLiteral("shown.pptx")));
    SessionFixture::type(*saved, QStringLiteral("typed after the save"));
    const auto fresh = f.env->createNew(model::blankPresentation(), f.newId());
    SessionFixture::type(*fresh, QStringLiteral("never saved"));
    // The two sessions differ in format as well: the pptx one is copied as pptx, the new deck as
    // odp.
    for (const auto& session : {saved, fresh}) {
        const std::optional<QString> copy = await(stageCopy(session, folder, &context));
        ASSERT_TRUE(copy) << session->format().toStdString();
        EXPECT_EQ(QFileInfo(*copy).absolutePath(), QFileInfo(folder).absoluteFilePath());
        // The prefix matters beyond the name: cleanStageCopies goes by it when it removes old
        // copies.
        EXPECT_TRUE(QFileInfo(*copy).fileName().startsWith(QStringLiteral("palco-")));
        EXPECT_EQ(QFileInfo(*copy).suffix(), session->format() == u"pptx" ? QStringLiteral("pptx") : QStringLiteral("odp"));
        // The slide count is taken from the live session, since opening fails when the copy has a
        // different number.
        const auto opened = await(StageCopyDocument::open(*copy, int(session->state().current().slides().size()), &context));
        EXPECT_EQ(textsOf(opened->presentation()), textsOf(session->state().current()));
        EXPECT_TRUE(textsOf(opened->presentation()).contains(session == saved ? "typed after the save" : "never saved"));
        opened->close();
        EXPECT_TRUE(session->hasUnsavedChanges()) << "the copy is no save";
    }
    // Writing the copy has not moved the session to the new file.
    EXPECT_EQ(saved->path(), f.path(QStringLiteral("shown.pptx")));

    // A folder that cannot be made: no copy, nothing left behind.
    writeFile(f.path(QStringLiteral("plain")), "a file, not a folder");
    // plain is a file, so no folder can be created under it. The answer is then empty rather than
    // an error, and the file stays as it was.
    EXPECT_FALSE(await(stageCopy(saved, f.path(QStringLiteral("plain/copies")), &context)));
    EXPECT_TRUE(QFileInfo(f.path(QStringLiteral("plain"))).isFile());
    await(saved->close());
    await(fresh->close());
}

// A context that goes while its copy is still opening (an audience closed at
// once) takes the worker reading it along.
TEST(StageCopy, AContextGoneWhileTheCopyOpensEndsItsWorkerToo)
{
    // Counted before the fixture exists, so that it is the number to return to once all workers
    // have ended.
    const std::optional<int> before = documentWorkerThreads();
    if (!before)
        GTEST_SKIP() << "the system does not list threads";
    SessionFixture f;
    const QString deck = f.writeDeck(QStringLiteral("palco-abc.pptx"));
    f.env.reset(); // joins the workers that wrote the deck
    auto context = std::make_unique<QObject>();
    const auto opening = StageCopyDocument::open(deck, 1, context.get());
    // Nothing is awaited between the opening and this reset, so the context goes before the test
    // has taken any result.
    context.reset();
    // A worker ends in its own time, so the count is given time to settle instead of being read
    // once.
    EXPECT_EQ(documentWorkerThreadsSettlingTo(*before), *before) << "a worker outlived its context";
    // Delivers whatever was already queued, so a late success would show in the check below.
    QCoreApplication::processEvents();
    // A future that stays pending and one that ends in an error are both accepted; only a document
    // handed out after the context went fails.
    EXPECT_FALSE(opening.isDone() && !opening.error()) << "a copy opened after its context went";
}

TEST(StageCopy, OpensWithTheAnnouncedSlidesOnly)
{
    SessionFixture f;
    const QString deck = f.writeDeck(QStringLiteral("palco-abc.pptx"));
    QObject context;
    const auto opened = await(StageCopyDocument::open(deck, 1, &context));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->slides().size(), 1);
    opened->close();
    EXPECT_TRUE(opened->closed());

    // Turns a failed opening into the text of its problem, and a successful one into none. Other
    // exceptions are not caught and fail the test.
    const auto problemOf = [&](const QString& path, int slides) {
        try {
            (void)await(StageCopyDocument::open(path, slides, &context));
        } catch (const StageCopyFailure& failure) {
            return enumText(failure.problem());
        }
        return QStringLiteral("none");
    };
    EXPECT_EQ(problemOf(deck, 2), QStringLiteral("StageCopyProblem.mismatch"));
    // Zero is compared like any other count and does not mean that the number is unknown.
    EXPECT_EQ(problemOf(deck, 0), QStringLiteral("StageCopyProblem.mismatch"));
    writeFile(f.path(QStringLiteral("text.pptx")), "not a deck");
    EXPECT_EQ(problemOf(f.path(QStringLiteral("text.pptx")), 1), QStringLiteral("StageCopyProblem.unreadable"));
    EXPECT_EQ(StageCopyFailure(StageCopyProblem::notAPresentation).toString(),
              QStringLiteral("StageCopyFailure(notAPresentation)"));

    // Media from anywhere but the copy's package have no bytes.
    const auto cached = item("c1", model::MediaKind::image, 3, model::MediaSourceKind::cache);
    // A null before adds the item, the reverse of a removal. Its source is the cache, so its bytes
    // are not in the copy's package.
    const model::Presentation withCached = model::blankPresentation().apply(
        model::Change({{QStringLiteral("c1"), nullptr, cached}}, model::ChangeName(model::EditName::typing)));
    StageCopyImages images(withCached,
                           std::shared_ptr<formats::DocumentActor>(formats::DocumentActor::spawn()));
    model::Promise<std::optional<QByteArray>> answer;
    // The lambda holds a copy of the promise, and completing that copy answers the future taken
    // from the original below.
    images.source().bytes(QStringLiteral("c1"), &context, [answer](std::optional<QByteArray> bytes) mutable {
        answer.complete(std::move(bytes));
    });
    EXPECT_EQ(await(answer.future()), std::nullopt);
}

void setModified(const QString& path, const QDateTime& when)
{
    // Access and modification time are set in whole seconds, the milliseconds dropped. utimes
    // works on a path, so it can also age a folder.
    const timeval times[2] = {{when.toSecsSinceEpoch(), 0}, {when.toSecsSinceEpoch(), 0}};
    // An ASSERT in a helper returns from the helper only; the calling test runs on, though it is
    // marked as failed.
    ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
}

TEST(StageCopy, CleaningRemovesOnlyCopiesOlderThanAnHour)
{
    QTemporaryDir dir;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const char* name : {"palco-new.pptx", "palco-old.odp", "other-old.pptx"})
        writeFile(dir.filePath(QString::fromLatin1(name)), "x");
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("palco-x"))));
    // 59 and 61 minutes lie on either side of the one-hour limit, with enough room for the dropped
    // milliseconds. The time is handed to cleanStageCopies, so a slow run does not shift the ages.
    setModified(dir.filePath(QStringLiteral("palco-new.pptx")), now.addSecs(-59 * 60));
    setModified(dir.filePath(QStringLiteral("palco-old.odp")), now.addSecs(-61 * 60));
    setModified(dir.filePath(QStringLiteral("other-old.pptx")), now.addSecs(-61 * 60));
    // Old enough and with the right prefix, but a folder: only files are removed. other-old.pptx
    // stays for its name, so palco-old.odp is the one entry to go.
    setModified(dir.filePath(QStringLiteral("palco-x")), now.addSecs(-120 * 60));
    cleanStageCopies(dir.path(), now);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"other-old.pptx", "palco-new.pptx", "palco-x"}));
    // A folder that does not exist is simply nothing to clean.
    cleanStageCopies(dir.filePath(QStringLiteral("missing")), now);

    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::UTC);
    // The name holds the time in microseconds, written in base 36: the 1800000000000 milliseconds
    // above are multiplied by 1000.
    EXPECT_EQ(stageCopyPath(QStringLiteral("/c/palco"), QStringLiteral("pptx"), at),
              QStringLiteral("/c/palco/palco-") + QString::number(1'800'000'000'000'000LL, 36) + QStringLiteral(".pptx"));
    EXPECT_TRUE(stageCopyPath(QStringLiteral("/c"), QStringLiteral("odp"), at).endsWith(QStringLiteral(".odp")));
    // The format is not copied into the name as given: pptm, which is neither pptx nor odp, ends
    // up as .odp.
    EXPECT_TRUE(stageCopyPath(QStringLiteral("/c"), QStringLiteral("pptm"), at).endsWith(QStringLiteral(".odp")));
}

} // namespace media_play_files_test
