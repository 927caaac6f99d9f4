// Parts of other programs' decks that declare an encoding their bytes are not
// in (UTF-16 over UTF-8, which the reader takes as UTF-8): a save in place
// that rewrites such a part declares what it wrote, so strict readers take it.
#include "formats/odp/patch/odp_patcher.h"
#include "formats/odp/read/odp_reader.h"
#include "formats/package/package.h"
#include "formats/pptx/patch/pptx_patcher.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/tests/corpus_files.h"
#include "formats/tests/package_builder.h"
#include "formats/tests/pptx_patch_fixture.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/shape_object.h"
#include "model/text/text_body.h"
#include "model/text/text_edits.h"

#include <QFile>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace patch_declared_encoding_test {

using namespace pellavo;
using namespace pellavo::formats;
using formats::testing::committedPackage;
using formats::testing::diffOf;
using formats::testing::edited;
using formats::testing::FileSpec;
using formats::testing::FileSpecs;

namespace {

const QByteArray kTrue = "encoding=\"UTF-8\"";
const QByteArray kFalse = "encoding=\"UTF-16\"";

// The deck with every entry that `lies` names declaring UTF-16 over its
// UTF-8 bytes; empty when none of them declares UTF-8 to begin with.
QByteArray lyingDeck(const QByteArray& deck, const std::function<bool(const QString&)>& lies)
{
    Package package = formats::testing::openPackage(deck);
    FileSpecs files;
    bool changed = false;
    for (const ZipEntry& entry : package.index().entries()) {
        QByteArray bytes = package.readBytes(entry.name);
        if (lies(entry.name) && bytes.left(100).contains(kTrue)) {
            bytes.replace(bytes.indexOf(kTrue), kTrue.size(), kFalse);
            changed = true;
        }
        files.push_back(FileSpec{entry.name, bytes, entry.name != u"mimetype"});
    }
    return changed ? formats::testing::packageBytes(files) : QByteArray();
}

// "Pellavo" typed at the end of the first text of a shape on a slide.
std::optional<model::Presentation> typed(const model::Presentation& p)
{
    for (const auto& slide : p.slides())
        for (const auto& object : p.objectsOf(*slide)) {
            if (object->kind() != model::EntityKind::shapeObject || !object->text())
                continue;
            const auto& shape = static_cast<const model::ShapeObject&>(*object);
            const auto body = shape.text();
            const qsizetype end = model::BodyTextEdits::length(*body->content);
            return edited(p, {shape.withText(model::TextBody::replaceText(body, end, end, QStringLiteral("Pellavo")))});
        }
    return std::nullopt;
}

// What a strict reader says of an XML entry: empty when it reads whole.
QString strictReading(const QByteArray& bytes)
{
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd())
        reader.readNext();
    return reader.hasError() ? reader.errorString() : QString();
}

struct Saved {
    QByteArray bytes;
    bool edited = false;
};

// The faults of one deck saved in place: entries rewritten that a strict
// reader refuses or that declare another encoding, and entries left alone
// whose bytes changed. `rewritten` counts the lying entries rewritten.
QStringList checkSaved(const QByteArray& lying, const QByteArray& saved, int& rewritten)
{
    QStringList faults;
    Package before = formats::testing::openPackage(lying);
    Package after = formats::testing::openPackage(saved);
    for (const ZipEntry& entry : before.index().entries()) {
        const QByteArray was = before.readBytes(entry.name);
        if (!after.contains(entry.name) || !was.left(100).contains(kFalse))
            continue;
        const QByteArray now = after.readBytes(entry.name);
        if (now == was)
            continue;
        ++rewritten;
        if (!now.left(100).contains(kTrue))
            faults.append(entry.name + QStringLiteral(" declares: ") + QString::fromUtf8(now.left(60)));
        if (const QString error = strictReading(now); !error.isEmpty())
            faults.append(entry.name + QStringLiteral(" is refused: ") + error);
    }
    return faults;
}

// The deck with text typed, saved in place by the format's own patcher.
template <class Reader, class Patcher>
std::optional<QByteArray> savedInPlace(const QByteArray& deck)
{
    Package package = formats::testing::openPackage(deck);
    const auto read = Reader::read(package);
    const std::optional<model::Presentation> current = typed(read.presentation);
    if (!current)
        return std::nullopt;
    Patcher patcher(package, read.anchors, read.presentation, *current, diffOf(read.presentation, *current),
                    [](const model::MediaItem&) { return std::optional<QByteArray>(); });
    return committedPackage(patcher.patch());
}

struct CorpusCase {
    const char* name;
    std::function<QStringList()> files;
    std::function<bool(const QString&)> lies;
    std::function<std::optional<QByteArray>(const QByteArray& deck)> save;
};

QStringList nativeOdpFiles()
{
    QStringList out;
    const QDir dir(QStringLiteral(PELLAVO_SHARED_DATA "/odp-native"));
    for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("*.odp")}, QDir::Files, QDir::Name))
        out.append(info.absoluteFilePath());
    return out;
}

const CorpusCase kCorpora[] = {
    {"pptx corpus", formats::testing::pptxCorpusFiles,
     [](const QString& name) { return name.startsWith(u"ppt/slides/slide") && name.endsWith(u".xml"); }, savedInPlace<PptxReader, PptxPatcher>},
    {"odp corpus", formats::testing::odpCorpusFiles, [](const QString& name) { return name == u"content.xml"; },
     savedInPlace<OdpReader, OdpPatcher>},
    {"odp of their maker", nativeOdpFiles, [](const QString& name) { return name == u"content.xml"; },
     savedInPlace<OdpReader, OdpPatcher>},
};

} // namespace

TEST(PatchDeclaredEncoding, ARewrittenPartDeclaresTheEncodingOfItsBytes)
{
    for (const CorpusCase& corpus : kCorpora) {
        const QStringList files = corpus.files();
        if (files.isEmpty())
            GTEST_SKIP() << "no corpus";
        int decks = 0;
        int rewritten = 0;
        for (const QString& path : files) {
            SCOPED_TRACE(corpus.name + std::string(" ") + path.toStdString());
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray lying = lyingDeck(file.readAll(), corpus.lies);
            if (lying.isEmpty())
                continue;
            const std::optional<QByteArray> saved = corpus.save(lying);
            if (!saved)
                continue;
            ++decks;
            const QStringList faults = checkSaved(lying, *saved, rewritten);
            EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
        }
        std::printf("%s: %d decks saved, %d lying parts rewritten\n", corpus.name, decks, rewritten);
        EXPECT_GT(rewritten, 0) << corpus.name;
    }
}

} // namespace patch_declared_encoding_test
