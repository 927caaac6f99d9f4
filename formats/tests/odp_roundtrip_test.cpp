// Every deck of both shared corpora, read, written anew as ODP and read
// again, keeps its slides, masters, layouts, objects per slide, texts, the
// frames of its top-level objects and its theme colours. Every XML part of
// the written package passes `xmllint --noout`.
//
// The corpora are not part of the project: the test skips when they are absent.
#include "formats/actor/document_actor.h"
#include "formats/codec/codec_loss.h"
#include "formats/actor/pptx_codec.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/chart_object.h"
#include "model/objects/master.h"
#include "model/objects/preserved_object.h"
#include "model/objects/slide_object.h"
#include "model/text/text_body.h"
#include "model/theme/deck_theme.h"

#include "corpus_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace odp_roundtrip_test {

using namespace pellavo;

namespace {

struct SlideFacts {
    int objects = 0;
    std::vector<QString> texts;
    std::vector<QString> frames; // text forms, for readable failures
    // Axis number formats have no place in a chart object; they are left out.
    std::vector<model::ChartModel> charts;
    bool operator==(const SlideFacts&) const = default;
};

// lost: objects the generator reported as not written.
std::vector<SlideFacts> factsOf(const model::Presentation& presentation, const std::set<QString>& lost)
{
    std::vector<SlideFacts> out;
    for (const auto& slide : presentation.slides()) {
        SlideFacts facts;
        std::set<QString> left = lost;
        for (const auto& object : presentation.objectsUnder(*slide)) {
            if (left.count(object->id()) || left.count(object->base().parentId)) {
                left.insert(object->id());
                continue;
            }
            ++facts.objects;
            // Lines and connectors are not read back as such yet, and groups
            // (diagrams written as groups too) have no frame of their own in
            // ODF: their members carry absolute frames. Their frames are left
            // out on both sides.
            const bool lineLike = object->kind() == model::EntityKind::connectorObject ||
                                  object->kind() == model::EntityKind::preservedObject ||
                                  object->kind() == model::EntityKind::groupObject ||
                                  object->kind() == model::EntityKind::diagramObject;
            if (object->base().frame && !lineLike && object->base().parentId == slide->id() &&
                object->base().frame->rotation() == 0)
                facts.frames.push_back(object->base().frame->toString());
            if (object->kind() == model::EntityKind::chartObject) {
                model::ChartModel chart = *static_cast<const model::ChartObject&>(*object).model();
                chart.categoryAxis.numberFormat.reset();
                chart.valueAxis.numberFormat.reset();
                facts.charts.push_back(std::move(chart));
            }
            // A placeholder without a body reads back with an empty one.
            if (const auto text = object->text(); text && !text->plainText().isEmpty())
                facts.texts.push_back(text->plainText());
        }
        out.push_back(std::move(facts));
    }
    return out;
}

std::vector<model::ThemeColors> themeColorsOf(const model::Presentation& presentation)
{
    std::vector<model::ThemeColors> out;
    for (const auto& master : presentation.masters())
        out.push_back(presentation.themeOf(*master)->colorsOrOffice());
    return out;
}

QString runTool(const QString& program, const QStringList& arguments, int* exitCode)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(120000);
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAll());
}

} // namespace

TEST(OdpRoundTrip, CorpusDecksKeepWhatIsWritten)
{
    const QStringList files = formats::testing::pptxCorpusFiles() + formats::testing::odpCorpusFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "no corpus at " PELLAVO_SHARED_DATA;
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    ASSERT_FALSE(unzip.isEmpty()) << "unzip is installed by scripts/dev";
    ASSERT_FALSE(xmllint.isEmpty()) << "xmllint is installed by scripts/dev";
    formats::installFormatCodecs();
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());

    int compared = 0;
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        model::Presentation original;
        formats::SaveResult written;
        {
            auto actor = formats::DocumentActor::spawn();
            formats::OpenResult opened;
            try {
                opened = actor->open(file).result.get();
            } catch (const std::exception&) {
                continue; // decks the reader refuses are the reader tests' business
            }
            original = opened.presentation;
            const QString target = QDir(out.path()).filePath(QFileInfo(file).completeBaseName() + QStringLiteral("-") +
                                                             QFileInfo(file).suffix() + QStringLiteral(".odp"));
            ASSERT_NO_THROW(written = actor->convert(target, formats::CodecConvertRequest{QStringLiteral("odp"), {}, {}, {}})
                                          .result.get());
        }
        ASSERT_TRUE(written.losses);

        int code = 0;
        const QString partsDir = QDir(out.path()).filePath(QFileInfo(written.path).completeBaseName());
        runTool(unzip, {QStringLiteral("-qq"), QStringLiteral("-o"), written.path, QStringLiteral("-d"), partsDir}, &code);
        ASSERT_EQ(code, 0);
        QStringList xmlParts;
        QDirIterator it(partsDir, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString part = it.next();
            if (part.endsWith(u".xml"))
                xmlParts.append(part);
        }
        const QString linted = runTool(xmllint, QStringList{QStringLiteral("--noout")} + xmlParts, &code);
        EXPECT_EQ(code, 0) << linted.toStdString();

        // Objects the save reported as not written at all.
        static const std::set<QString> notWritten{QStringLiteral("imageWithoutBytes"), QStringLiteral("media")};
        std::set<QString> lost;
        for (const auto& loss : *written.losses)
            if (loss.entityId && notWritten.count(loss.kind))
                lost.insert(*loss.entityId);
        for (const auto& entity : original.whereType(model::EntityFilter(model::EntityKind::preservedObject)))
            lost.insert(entity->id());

        auto reader = formats::DocumentActor::spawn();
        formats::OpenResult reread;
        ASSERT_NO_THROW(reread = reader->open(written.path).result.get());
        EXPECT_EQ(reread.presentation.masters().size(), original.masters().size());
        size_t layoutsBefore = 0;
        size_t layoutsAfter = 0;
        for (const auto& master : original.masters())
            layoutsBefore += original.layoutsOf(*master).size();
        for (const auto& master : reread.presentation.masters())
            layoutsAfter += reread.presentation.layoutsOf(*master).size();
        EXPECT_EQ(layoutsAfter, layoutsBefore);
        const auto before = factsOf(original, lost);
        const auto after = factsOf(reread.presentation, {});
        ASSERT_EQ(before.size(), after.size());
        for (size_t s = 0; s < before.size(); ++s) {
            EXPECT_EQ(after[s].objects, before[s].objects) << "slide " << s + 1;
            EXPECT_EQ(after[s].texts, before[s].texts) << "slide " << s + 1;
            EXPECT_EQ(after[s].frames, before[s].frames) << "slide " << s + 1;
            ASSERT_EQ(after[s].charts.size(), before[s].charts.size()) << "slide " << s + 1;
            for (size_t c = 0; c < before[s].charts.size(); ++c)
                EXPECT_TRUE(after[s].charts[c] == before[s].charts[c])
                    << "slide " << s + 1 << ": " << before[s].charts[c].toString().toStdString();
        }
        EXPECT_EQ(themeColorsOf(reread.presentation), themeColorsOf(original));
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

} // namespace odp_roundtrip_test
