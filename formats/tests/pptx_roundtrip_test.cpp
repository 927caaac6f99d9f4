// Every deck of the shared corpus, read, written anew as PPTX and read again,
// keeps what the generator writes: slides, objects per slide, the text of
// every run, every object's frame, the theme colours and the slide
// animations. The written package passes `unzip -t` and every XML part
// `xmllint --noout`.
//
// The corpus is not part of the project: the test skips when it is absent.
#include "formats/actor/document_actor.h"
#include "formats/codec/codec_loss.h"
#include "formats/actor/pptx_codec.h"

#include "model/document/presentation.h"
#include "model/animation/animation_timeline.h"
#include "model/document/slide.h"
#include "model/chart/chart_model.h"
#include "model/objects/chart_object.h"
#include "model/objects/diagram_object.h"
#include "model/objects/master.h"
#include "model/objects/preserved_object.h"
#include "model/objects/table_object.h"
#include "model/table/table_model.h"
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

#include <map>
#include <set>

namespace pptx_roundtrip_test {

using namespace pellavo;

namespace {


// What a deck must keep through writing, slide by slide, in document order.
struct SlideFacts {
    int objects = 0;
    std::vector<QString> runTexts;
    std::vector<model::EmuFrame> frames;
    std::vector<QString> tables;   // the text form of each table model
    std::vector<QString> charts;   // the text form of each chart model
    std::vector<QString> diagrams; // kind and item count of each diagram
    std::vector<QString> effects;  // each effect without its ids, its target by object position
    bool operator==(const SlideFacts&) const = default;
};

// skipped: objects the generator reported lost; they and what they hold are
// left out of the comparison.
// asGroups: diagrams written as plain groups.
std::vector<SlideFacts> factsOf(const model::Presentation& presentation, const std::set<QString>& skipped,
                                const std::set<QString>& asGroups = {})
{
    std::vector<SlideFacts> out;
    for (const auto& slide : presentation.slides()) {
        SlideFacts facts;
        std::set<QString> left = skipped;
        std::map<QString, int> position;
        for (const auto& object : presentation.objectsUnder(*slide)) {
            if (left.count(object->id()) || left.count(object->base().parentId)) {
                left.insert(object->id());
                continue;
            }
            position[object->id()] = facts.objects;
            ++facts.objects;
            if (object->base().frame)
                facts.frames.push_back(*object->base().frame);
            if (object->kind() == model::EntityKind::tableObject)
                facts.tables.push_back(static_cast<const model::TableObject&>(*object).model()->toString());
            if (object->kind() == model::EntityKind::chartObject)
                facts.charts.push_back(static_cast<const model::ChartObject&>(*object).model()->toString());
            if (object->kind() == model::EntityKind::diagramObject && !asGroups.count(object->id())) {
                const auto& diagram = static_cast<const model::DiagramObject&>(*object);
                facts.diagrams.push_back(diagram.diagramKind());
            }
            if (const auto text = object->text())
                for (const auto& paragraph : text->paragraphs())
                    for (const auto& run : paragraph->runs)
                        facts.runTexts.push_back(run->text);
        }
        for (const auto& effect : slide->timeline()->effects) {
            const auto at = position.find(effect.target.objectId);
            QString fact = QString::number(at == position.end() ? -1 : at->second) + u' '
                           + model::effectClassName(effect.effectClass) + u' ' + effect.preset + u' '
                           + model::effectTriggerName(effect.trigger) + u' ' + QString::number(effect.delayMs) + u' '
                           + QString::number(effect.durationMs) + u' ' + effect.repeat.toString();
            if (effect.target.firstParagraphKey)
                fact += u' ' + QString::number(*effect.target.firstParagraphKey) + QStringLiteral("..")
                        + QString::number(*effect.target.lastKeyOrFirst());
            for (const auto& [key, value] : effect.params)
                fact += u' ' + key + u'=' + value;
            for (const auto& behavior : effect.behaviors)
                fact += u' ' + behavior.toString();
            facts.effects.push_back(fact);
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

QString run(const QString& program, const QStringList& arguments, int* exitCode)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(120000);
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAll());
}

} // namespace

TEST(PptxRoundTrip, CorpusDecksKeepWhatIsWritten)
{
    const QStringList files = formats::testing::pptxCorpusFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "no PPTX corpus at " PELLAVO_SHARED_DATA "/pptx-corpus";
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    ASSERT_FALSE(unzip.isEmpty()) << "unzip is installed by scripts/dev";
    ASSERT_FALSE(xmllint.isEmpty()) << "xmllint is installed by scripts/dev";
    formats::installFormatCodecs();
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());

    int compared = 0;
    int animated = 0;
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
            const QString target = QDir(out.path()).filePath(QFileInfo(file).fileName());
            ASSERT_NO_THROW(written = actor->convert(target, formats::CodecConvertRequest{QStringLiteral("pptx"), {}, {}, {}})
                                          .result.get());
        }
        ASSERT_TRUE(written.losses);

        int code = 0;
        const QString tested = run(unzip, {QStringLiteral("-tqq"), written.path}, &code);
        EXPECT_EQ(code, 0) << tested.toStdString();

        const QString partsDir = QDir(out.path()).filePath(QFileInfo(file).completeBaseName());
        run(unzip, {QStringLiteral("-qq"), QStringLiteral("-o"), written.path, QStringLiteral("-d"), partsDir}, &code);
        ASSERT_EQ(code, 0);
        QStringList xmlParts;
        QDirIterator it(partsDir, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString part = it.next();
            if (part.endsWith(u".xml") || part.endsWith(u".rels"))
                xmlParts.append(part);
        }
        const QString linted = run(xmllint, QStringList{QStringLiteral("--noout")} + xmlParts, &code);
        EXPECT_EQ(code, 0) << linted.toStdString();

        // Objects left out for want of their bytes; other losses name objects
        // that are still written in some form. A diagram of a kind the
        // program does not lay out is written as a plain group.
        std::set<QString> lost;
        std::set<QString> asGroups;
        for (const auto& loss : *written.losses) {
            if (loss.entityId && loss.kind == u"smartArtAsGroup")
                asGroups.insert(*loss.entityId);
            else if (loss.entityId && (loss.kind == u"imageWithoutBytes" || loss.kind == u"media"))
                lost.insert(*loss.entityId);
        }
        // A kept object is written as its fallback picture, or not at all.
        for (const auto& entity : original.whereType(model::EntityFilter(model::EntityKind::preservedObject)))
            if (!static_cast<const model::PreservedObject&>(*entity).fallback())
                lost.insert(entity->id());

        // Slides, by position, whose timing the save reported as not carried whole.
        std::set<size_t> animationLost;
        const auto originalSlides = original.slides();
        for (const auto& loss : *written.losses)
            if (loss.kind == u"animation" && loss.slideId)
                for (size_t s = 0; s < originalSlides.size(); ++s)
                    if (originalSlides[s]->id() == *loss.slideId)
                        animationLost.insert(s);

        auto reader = formats::DocumentActor::spawn();
        formats::OpenResult reread;
        ASSERT_NO_THROW(reread = reader->open(written.path).result.get());
        const auto before = factsOf(original, lost, asGroups);
        const auto after = factsOf(reread.presentation, {});
        ASSERT_EQ(before.size(), after.size());
        for (size_t s = 0; s < before.size(); ++s) {
            EXPECT_EQ(after[s].objects, before[s].objects) << "slide " << s + 1;
            EXPECT_EQ(after[s].runTexts, before[s].runTexts) << "slide " << s + 1;
            EXPECT_EQ(after[s].frames, before[s].frames) << "slide " << s + 1;
            EXPECT_EQ(after[s].tables, before[s].tables) << "slide " << s + 1;
            EXPECT_EQ(after[s].charts, before[s].charts) << "slide " << s + 1;
            EXPECT_EQ(after[s].diagrams, before[s].diagrams) << "slide " << s + 1;
            // Effects the save could not carry whole are reported instead.
            if (!animationLost.count(s)) {
                EXPECT_EQ(after[s].effects, before[s].effects) << "slide " << s + 1;
            }
            animated += int(before[s].effects.size());
        }
        EXPECT_EQ(themeColorsOf(reread.presentation), themeColorsOf(original));
        ++compared;
    }
    EXPECT_GT(compared, 0);
    RecordProperty("effectsCompared", animated);
}

} // namespace pptx_roundtrip_test
