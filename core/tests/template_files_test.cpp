/*
 * Writes a small photo deck as a template package, compares that package entry by entry with what
 * the ODP generator plans for the same deck, and reads it back. A second test gives the reader a
 * package without its pictures, then files it has to refuse, and compares the reason carried by
 * the exception. Both tests take the deck and a media map keyed by item id from one helper, so the
 * callbacks that supply photo bytes look them up with at() and throw if an item is not in the map.
 * Package calls run on the test workers and are awaited before their results are checked.
 */
#include "core/tests/session_support.h"

#include "core/master_edit/template_files.h"
#include "formats/odp/write/odp_generator.h"
#include "formats/package/package.h"
#include "formats/package/safe_write.h"
#include "model/decks/reference_decks.h"
#include "model/media/media_item.h"

#include <QBuffer>
#include <QImage>
#include <QThread>

namespace template_files_test {

using namespace pellavo;
using namespace pellavo::core;
using namespace pellavo::core::testing;

// Encodes one plain colour, so two calls with the same size give the same bytes. The round trip
// relies on this when it compares each photo with the first one in the map.
QByteArray jpegOf(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkMagenta);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// A deck of two slides with a photo each, and the photos' bytes.
std::pair<model::Presentation, formats::MediaMap> photoDeck()
{
    model::ReferenceDeck deck(QStringLiteral("tp"));
    const model::Presentation p = model::photoDeck(deck, 1, 40, 60, 2, 2);
    formats::MediaMap media;
    for (const auto& item : p.whereType(model::entityFilterOf<model::MediaItem>()))
        media[item->id()] = jpegOf(60, 40);
    return {p, media};
}

// Gives "none" when the call returns normally, so a read that wrongly succeeds shows up as a
// mismatch. Exceptions of other types pass through and fail the test.
QString reasonOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const TemplateReadException& e) {
        return e.reason();
    }
    return QStringLiteral("none");
}

TEST(TemplateFiles, WritesTheOdpPackageWithTheTemplateType)
{
    ensureApp();
    QTemporaryDir dir;
    const auto photos = photoDeck();
    const model::Presentation& deck = photos.first;
    const formats::MediaMap& media = photos.second;
    const QString path = dir.filePath(QStringLiteral("modelo.otp"));
    const TemplateWritten written = await(TemplateFiles::write(testWorkers(), deck, path, media));
    EXPECT_EQ(written.path, QFileInfo(path).canonicalFilePath());

    // The generator's own entries for the same deck are the yardstick: the template may differ
    // from them only in the mimetype and the manifest, which the loop below skips.
    const formats::CodecGenerated odp = formats::OdpGenerator::generate(deck, [&](const model::MediaItem& item) {
        return std::optional<QByteArray>(media.at(item.id()));
    });
    EXPECT_EQ(written.losses, odp.losses);
    formats::Package package = formats::openPackageFile(path);
    const auto& entries = package.index().entries();
    ASSERT_EQ(entries.size(), odp.entries.size());
    // An ODF package keeps its mimetype first and uncompressed (zip method 0), so that the type
    // can be recognised without unpacking.
    EXPECT_EQ(entries.front().name, QStringLiteral("mimetype"));
    EXPECT_EQ(entries.front().method, 0);
    EXPECT_EQ(package.readBytes(u"mimetype"), TemplateFiles::kTemplateType.toLatin1());
    const QByteArray manifest = package.readBytes(u"META-INF/manifest.xml");
    EXPECT_TRUE(manifest.contains(R"(manifest:full-path="/" manifest:version="1.3" manifest:media-type=")"
                                  "application/vnd.oasis.opendocument.presentation-template\""));
    // The last entry must be compressed, which shows that method 0 was not simply used for the
    // whole package.
    EXPECT_NE(package.index().entries().back().method, 0);
    int pictures = 0;
    // Entries are paired by position, so this checks their order as well as their contents.
    for (size_t i = 0; i < entries.size(); ++i) {
        const formats::NewEntry* generated = odp.entries[i].asNew();
        ASSERT_TRUE(generated);
        EXPECT_EQ(entries[i].name, generated->name);
        if (generated->name == QStringLiteral("mimetype") || generated->name == QStringLiteral("META-INF/manifest.xml"))
            continue;
        EXPECT_EQ(package.readBytes(entries[i].name), generated->bytes) << generated->name.toStdString();
        EXPECT_EQ(entries[i].method == 0, generated->store) << generated->name.toStdString();
        // The bool adds 0 or 1, which counts the photos without a branch.
        pictures += generated->name.startsWith(QStringLiteral("Pictures/"));
    }
    EXPECT_EQ(pictures, 2);
    package.close();

    // It reads back with its masters and the bytes of its photos.
    const TemplateContent content = await(TemplateFiles::read(testWorkers(), path));
    EXPECT_FALSE(content.presentation.masters().empty());
    EXPECT_EQ(content.presentation.slides().size(), 2u);
    ASSERT_EQ(content.media.size(), 2u);
    // The ids are not compared, only the bytes, and the first photo can stand for both because
    // they are encoded alike.
    for (const auto& [id, bytes] : content.media)
        EXPECT_EQ(bytes, media.begin()->second) << id.toStdString();
}

TEST(TemplateFiles, ReadsWhatItCanAndNamesWhatItCannot)
{
    SessionFixture f;
    // A template whose pictures lost their entries reads without their bytes.
    const auto photos = photoDeck();
    const model::Presentation& deck = photos.first;
    const formats::MediaMap& media = photos.second;
    auto [entries, losses] = TemplateFiles::plan(deck, [&](const model::MediaItem& item) {
        return std::optional<QByteArray>(media.at(item.id()));
    });
    // Only the picture entries go; the slides that refer to them stay, so the reader meets
    // references with nothing behind them.
    std::erase_if(entries, [](const formats::PlannedEntry& e) { return e.name().startsWith(QStringLiteral("Pictures/")); });
    const QString bare = f.path(QStringLiteral("sem-fotos.otp"));
    (void)formats::SafePackageWriter::write(bare, entries);
    const TemplateContent content = await(TemplateFiles::read(testWorkers(), bare));
    EXPECT_EQ(content.presentation.slides().size(), 2u);
    EXPECT_TRUE(content.media.empty());

    // A readable package of another kind gives "format", while a file that cannot be opened as a
    // package, whether plain text or absent, gives "package".
    const QString pptx = f.writeDeck(QStringLiteral("deck.pptx"));
    EXPECT_EQ(reasonOf([&] { (void)await(TemplateFiles::read(testWorkers(), pptx)); }), QStringLiteral("format"));
    writeFile(f.path(QStringLiteral("text.otp")), "not a zip at all");
    EXPECT_EQ(reasonOf([&] { (void)await(TemplateFiles::read(testWorkers(), f.path(QStringLiteral("text.otp")))); }),
              QStringLiteral("package"));
    EXPECT_EQ(reasonOf([&] { (void)await(TemplateFiles::read(testWorkers(), f.path(QStringLiteral("missing.otp")))); }),
              QStringLiteral("package"));
    EXPECT_EQ(TemplateReadException(QStringLiteral("master")).toString(), QStringLiteral("TemplateReadException(master)"));
}

} // namespace template_files_test
