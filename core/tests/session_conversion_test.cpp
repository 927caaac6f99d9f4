// A recovery copy that has to be generated anew (the opened package can no
// longer be patched) leaves out the objects only that package held. The copy
// says so in its record and its rebuild, and a copy in place that loses less
// is not replaced by it.
#include "core/tests/session_support.h"

#include "core/documents/recovery_store.h"
#include "core/documents/session_lock.h"
#include "formats/package/package.h"
#include "model/edits/slide_ops.h"
#include "model/document/document_root.h"
#include "model/entity/ids.h"
#include "model/objects/master.h"
#include "model/base/sha256.h"
#include "model/media/media_item.h"
#include "model/objects/image_object.h"
#include "model/objects/preserved_object.h"

#include <QFileInfo>

namespace recovery_conversion_test {

using namespace pellavo;
using namespace pellavo::core;
using namespace pellavo::core::testing;

namespace {

// An ODF chart document the editor cannot model: the frame showing it stays a
// preserved object whose chart lives only in the package.
const QByteArray kRadarChart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:chart=\"urn:oasis:names:tc:opendocument:xmlns:chart:1.0\" office:version=\"1.3\">"
    "<office:body><office:chart><chart:chart chart:class=\"chart:radar\"/></office:chart></office:body>"
    "</office:document-content>";

QByteArray chartFrame(int object)
{
    return QStringLiteral("<draw:frame svg:x=\"%1cm\" svg:y=\"1cm\" svg:width=\"2cm\" svg:height=\"2cm\">"
                          "<draw:object xlink:href=\"./Object %2\"/></draw:frame>")
        .arg(1 + object)
        .arg(object)
        .toUtf8();
}

// Rewrites `path` with `charts[i]` chart frames on page i, each with its own
// chart document, entries in package order.
void addCharts(const QString& path, const std::vector<int>& charts)
{
    formats::Package package = formats::openPackageFile(path);
    std::vector<formats::PlannedEntry> planned;
    int next = 1;
    for (const formats::ZipEntry& entry : package.index().entries()) {
        if (entry.name == QLatin1StringView("content.xml")) {
            QByteArray content = package.readBytes(entry.name);
            qsizetype at = 0;
            for (int count : charts) {
                at = content.indexOf("</draw:page>", at);
                if (at < 0)
                    throw std::runtime_error("the deck has fewer pages than asked");
                QByteArray frames;
                for (int i = 0; i < count; ++i)
                    frames += chartFrame(next++);
                content.insert(at, frames);
                at += frames.size() + 12;
            }
            planned.emplace_back(formats::NewEntry{entry.name, content, false, std::nullopt});
        } else if (entry.name == QLatin1StringView("META-INF/manifest.xml")) {
            QByteArray manifest = package.readBytes(entry.name);
            QByteArray more;
            for (int i = 1; i < next; ++i)
                more += QStringLiteral("<manifest:file-entry manifest:full-path=\"Object %1/\" "
                                       "manifest:media-type=\"application/vnd.oasis.opendocument.chart\"/>"
                                       "<manifest:file-entry manifest:full-path=\"Object %1/content.xml\" "
                                       "manifest:media-type=\"text/xml\"/>")
                            .arg(i)
                            .toUtf8();
            manifest.insert(manifest.indexOf("</manifest:manifest>"), more);
            planned.emplace_back(formats::NewEntry{entry.name, manifest, false, std::nullopt});
        } else {
            planned.emplace_back(formats::CopiedEntry{package.index(), entry});
        }
    }
    for (int i = 1; i < next; ++i)
        planned.emplace_back(
            formats::NewEntry{QStringLiteral("Object %1/content.xml").arg(i), kRadarChart, false, std::nullopt});
    const QString rewritten = path + QStringLiteral(".new");
    (void)formats::SafePackageWriter::write(rewritten, planned);
    package.close();
    QFile::remove(path);
    if (!QFile::rename(rewritten, path))
        throw std::runtime_error("cannot replace the deck");
}

// A two-slide ODP deck of the program's own with chart frames added.
QString chartDeck(SessionFixture& f, const QString& name, const std::vector<int>& charts)
{
    auto session = f.env->createNew(model::blankPresentation(), f.newId());
    const model::Presentation& p = session->state().current();
    auto ids = model::RandomIdSource::seeded(7);
    session->state().apply(model::SlideOps::createSlide(p, p.masters().front()->layoutIds().front(), *ids).change);
    if (await(session->save(f.path(name))) != SaveAttempt::saved)
        throw std::runtime_error("the deck was not written");
    await(session->close());
    addCharts(f.path(name), charts);
    return f.path(name);
}

int preservedCharts(const model::Presentation& p)
{
    int count = 0;
    for (const auto& entity : p.whereType(model::EntityFilter(model::EntityKind::preservedObject)))
        if (static_cast<const model::PreservedObject&>(*entity).preservedKind() == QLatin1StringView("chart"))
            ++count;
    return count;
}

model::Change deleteLastSlide(const model::Presentation& p)
{
    const auto root = p.require<model::DocumentRoot>(model::DocumentRoot::rootId());
    QStringList order = root->slideIds();
    const QString last = order.takeLast();
    std::vector<model::EntityOp> ops;
    ops.push_back({root->id(), root, root->copyWith({.slideIds = order})});
    const auto slide = p.slide(last);
    for (const auto& object : p.objectsUnder(*slide))
        ops.push_back({object->id(), object, nullptr});
    ops.push_back({last, slide, nullptr});
    return model::Change(std::move(ops), model::ChangeName(model::EditName::deleteSlides));
}

std::optional<RecoveryRecord> recordOf(const SessionFixture& f, const DocumentSession& session)
{
    return RecoveryStore::readRecord(f.env->dirs, session.id());
}

} // namespace

TEST(RecoveryConversion, ACopyGeneratedAnewNamesTheChartsItLeftOutUpToTheRebuild)
{
    SessionFixture f;
    const QString deck = chartDeck(f, QStringLiteral("charts.odp"), {1, 1});
    auto session = f.open(deck);
    ASSERT_EQ(preservedCharts(session->state().current()), 2);
    std::vector<SessionActivity> seen;
    session->setActivityObserver([&](SessionActivity a, const model::Presentation&) { seen.push_back(a); });

    // The deleted slide is saved away, then undone: its chart's document is
    // no longer in the file, so only a conversion can hold the revision.
    session->state().apply(deleteLastSlide(session->state().current()));
    ASSERT_EQ(await(session->save()), SaveAttempt::saved);
    session->state().undo();
    ASSERT_EQ(preservedCharts(session->state().current()), 2);
    await(session->writeRecovery());
    ASSERT_EQ(seen.back(), SessionActivity::copied);

    const auto record = recordOf(f, *session);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->generated);
    // Both charts: the one on the restored slide and the one a patch would have kept.
    ASSERT_EQ(record->losses.size(), 2u);
    for (const formats::CodecLoss& loss : record->losses)
        EXPECT_EQ(loss.kind, QStringLiteral("chart"));
    EXPECT_EQ(session->copyLosses(), record->losses);

    // A crash now: the rebuild reports what the copy lacks.
    auto candidate = std::make_shared<RecoveryCandidate>(f.recoveryFolder(*session), *record, nullptr);
    const RecoveryRebuild rebuild = await(candidate->rebuild(f.env->dirs.stageDir()));
    EXPECT_TRUE(rebuild.lost.isEmpty());
    EXPECT_TRUE(rebuild.generated);
    EXPECT_EQ(rebuild.conversionLosses, record->losses);
    auto recovered = f.open(rebuild.path);
    EXPECT_EQ(recovered->state().current().slides().size(), 2u);
    EXPECT_EQ(preservedCharts(recovered->state().current()), 0);
    await(recovered->close());
    await(session->close());
}

TEST(RecoveryConversion, ACopyInPlaceThatLosesLessStays)
{
    SessionFixture f;
    // Many charts on the first slide, kept by every patch; one on the second.
    const QString deck = chartDeck(f, QStringLiteral("charts.odp"), {8, 1});
    auto session = f.open(deck);
    ASSERT_EQ(preservedCharts(session->state().current()), 9);
    std::vector<SessionActivity> seen;
    session->setActivityObserver([&](SessionActivity a, const model::Presentation&) { seen.push_back(a); });

    const model::Change deletion = deleteLastSlide(session->state().current());
    session->state().apply(deletion);
    ASSERT_EQ(await(session->save()), SaveAttempt::saved);
    SessionFixture::type(*session);
    await(session->writeRecovery());
    ASSERT_EQ(seen.back(), SessionActivity::copied);
    const auto before = recordOf(f, *session);
    ASSERT_TRUE(before);
    EXPECT_FALSE(before->generated);
    EXPECT_TRUE(before->losses.empty());

    // The slide comes back: a conversion would lose all nine charts, the copy
    // in place only the few entities of that slide.
    session->state().apply(model::Change::inverse(deletion));
    ASSERT_EQ(preservedCharts(session->state().current()), 9);
    await(session->writeRecovery());
    EXPECT_EQ(seen.back(), SessionActivity::copyKept);
    waitFor(session->recovery().settled());
    EXPECT_EQ(recordOf(f, *session), before);
    EXPECT_TRUE(session->copyLosses().empty());
    EXPECT_EQ(session->recoveryFailures(), 0);
    // Still not a copy of this revision: asked again, it is weighed again.
    await(session->writeRecovery());
    EXPECT_EQ(seen.back(), SessionActivity::copyKept);
    await(session->close());
}

TEST(SessionConversionReport, ListsWhatACopyInTheOtherFormatLosesAndChangesNothing)
{
    SessionFixture f;
    const QString deck = chartDeck(f, QStringLiteral("charts.odp"), {1, 1});
    // A picture in the package: the dry run needs its bytes, or it would
    // count it lost as well.
    {
        auto session = f.open(deck);
        const model::Presentation& p = session->state().current();
        const QByteArray png = recoveryPlaceholderPng();
        const QString mediaId = QStringLiteral("i_picture");
        session->addMedia(mediaId, png);
        auto item = model::makeRef<model::MediaItem>(mediaId, model::MediaKind::image, QStringLiteral("image/png"),
                                                     png.size(), model::sha256Hex(png),
                                                     model::MediaSource{model::MediaSourceKind::cache, mediaId}, 1, 1);
        model::ObjectBase base;
        base.parentId = p.slides().front()->id();
        base.frame = model::EmuFrame(360000, 360000, 720000, 720000);
        auto image = model::makeRef<model::ImageObject>(QStringLiteral("o_picture"), std::move(base), mediaId);
        const model::Change insert = model::SlideOps::insertObjects(p, p.slides().front()->id(), {image});
        std::vector<model::EntityOp> ops{{mediaId, nullptr, item}};
        for (const auto& op : insert.ops())
            ops.push_back(op);
        session->state().apply(model::Change(std::move(ops), insert.name()));
        ASSERT_EQ(await(session->save()), SaveAttempt::saved);
        await(session->close());
    }
    auto session = f.open(deck);
    SessionFixture::type(*session);
    const int64_t revision = session->state().revision();

    const formats::ConversionReport report = await(session->conversionReport(QStringLiteral("pptx")));
    EXPECT_EQ(report.from(), QStringLiteral("odp"));
    EXPECT_EQ(report.to(), QStringLiteral("pptx"));
    int charts = 0;
    for (const formats::CodecLoss& loss : report.losses()) {
        EXPECT_NE(loss.kind, QStringLiteral("media")) << loss.toString().toStdString();
        charts += loss.kind == QLatin1StringView("chart") ? 1 : 0;
    }
    EXPECT_EQ(charts, 2);
    // The copy it stands for loses exactly as much.
    const auto copied = await(session->saveCopy(f.path(QStringLiteral("copy.pptx")), QStringLiteral("pptx")));
    EXPECT_FALSE(copied.first);
    EXPECT_EQ(size_t(copied.second), report.losses().size());
    EXPECT_EQ(session->state().revision(), revision);
    EXPECT_EQ(session->status(), SaveStatus::unsaved);

    EXPECT_THROW((void)await(session->conversionReport(QStringLiteral("pdf"))), std::invalid_argument);
    await(session->close());

    // A new document has no source format.
    auto untitled = f.env->createNew(model::blankPresentation(), f.newId());
    EXPECT_EQ(await(untitled->conversionReport(QStringLiteral("odp"))).from(), std::nullopt);
    await(untitled->close());
}

} // namespace recovery_conversion_test
