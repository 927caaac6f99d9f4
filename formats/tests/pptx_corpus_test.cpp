// Every deck of the shared corpus opens, and keeps the slides it lists.
//
// The corpus is not part of the project: the test skips when it is absent.
#include "formats/package/package.h"
#include "formats/package/part_read_ahead.h"
#include "formats/zip/package_problem.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/pptx/pptx_anchors.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/xml/xml_part.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/slide_object.h"
#include "corpus_files.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <set>

namespace pellavo::formats {
namespace {


// The slide parts the presentation lists, counted apart from the reader: each
// p:sldId whose relationship leads to a p:sld part, each part once.
int listedSlideParts(Package& package)
{
    const OpcPackageInfo* opc = package.opc();
    const XmlPart presentation = package.readXml(opc->mainPart());
    const OpcRelationships& relationships = opc->relationships(opc->mainPart());
    std::set<QString> parts;
    const XElement* list = presentation.root()->element(PptxNamespaces::p, u"sldIdLst");
    if (!list)
        return 0;
    for (const XElement* entry : list->elements(PptxNamespaces::p, u"sldId")) {
        const auto id = entry->relationshipAttr(u"id");
        for (const OpcRelationship& relationship : relationships) {
            if (!id || relationship.id != *id || !relationship.targetEntry)
                continue;
            if (package.isXmlEntry(*relationship.targetEntry)
                && isP(package.readXml(*relationship.targetEntry).root(), u"sld"))
                parts.insert(*relationship.targetEntry);
        }
    }
    return static_cast<int>(parts.size());
}

// Walks a shape tree of the source and reports every shape element that no
// model object was read from: each must be anchored to an object of the
// document, and a group read as a group must account for its members too.
void expectEveryShapeKept(const PptxDocument& document, const XElement* tree, const QString& partName)
{
    std::set<const XElement*> anchored;
    for (const auto& [id, element] : document.anchors->elements)
        if (document.presentation.contains(id))
            anchored.insert(element);
    std::vector<const XElement*> pending{tree};
    while (!pending.empty()) {
        const XElement* container = pending.back();
        pending.pop_back();
        for (const auto& node : container->childNodes()) {
            const XElement* child = node->tryAs<XElement>();
            if (!child)
                continue;
            const bool shape = (child->namespaceUri() == PptxNamespaces::p
                                && (child->localName() == u"sp" || child->localName() == u"pic"
                                    || child->localName() == u"cxnSp" || child->localName() == u"graphicFrame"
                                    || child->localName() == u"grpSp" || child->localName() == u"contentPart"))
                || child->isNamed(PptxNamespaces::mc, u"AlternateContent");
            if (!shape)
                continue;
            EXPECT_TRUE(anchored.count(child)) << partName.toStdString() << ": " << child->name().toStdString()
                                               << " " << shapeIdOf(*child).value_or(QString()).toStdString();
            if (isP(child, u"grpSp") && anchored.count(child)) {
                // A group kept whole (too deep) holds its members in its source.
                bool keptWhole = false;
                for (const auto& [id, element] : document.anchors->elements)
                    if (element == child)
                        keptWhole = document.presentation.object(id)->type() == model::ObjectType::preserved;
                if (!keptWhole)
                    pending.push_back(child);
            }
        }
    }
}

TEST(PptxCorpus, EveryDeckOpensWithTheSlidesItLists)
{
    const QStringList files = testing::pptxCorpusFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "no PPTX corpus here";
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        Package package = openPackageFile(path);
        const PptxDocument document = PptxReader::read(package);
        EXPECT_EQ(static_cast<int>(document.presentation.slides().size()), listedSlideParts(package));
        // Every slide is anchored to the part it was read from.
        for (const auto& slide : document.presentation.slides())
            EXPECT_TRUE(document.anchors->partOf.contains(slide->id()));
        // No shape of a slide, layout or master goes missing on the way in.
        for (const auto& [id, partName] : document.anchors->partOf) {
            const auto entity = document.presentation.find(model::EntityFilter::anyEntity(), id);
            if (!entity || entity->kind() == model::EntityKind::deckTheme)
                continue;
            const XElement* root = *document.anchors->elements.find(id);
            expectEveryShapeKept(document, pChild(pChild(root, u"cSld"), u"spTree"), partName);
        }
    }
}

// A read whose parts helpers parse ahead (masters, layouts, themes, slides
// and their relationships, then the slides' charts) gives the document, the
// package issues and the compatibility items a read on one thread gives; the
// template decks, where they are at hand, weigh in with their many masters
// and layouts.
TEST(PptxCorpus, ReadWithHelpersIsTheReadOnOneThread)
{
    const QStringList files = testing::pptxCorpusFiles() + testing::pptxTemplateFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "no PPTX corpus";
    if (PartReadAhead::helperCount(3) == 0)
        GTEST_SKIP() << "on a single core every read is on one thread";
    int readAhead = 0;
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        Package alonePackage = openPackageFile(file);
        PptxReader alone(alonePackage);
        alone.readAlone();
        std::optional<PptxDocument> aloneDocument;
        try {
            aloneDocument = alone.read();
        } catch (const PackageRejected& rejected) {
            Package package = openPackageFile(file);
            EXPECT_THROW((void)PptxReader::read(package), PackageRejected) << rejected.what();
            package.close();
            alonePackage.close();
            continue;
        }
        EXPECT_FALSE(alone.readAhead());
        Package package = openPackageFile(file);
        PptxReader helped(package);
        const PptxDocument document = helped.read();
        readAhead += helped.readAhead() ? 1 : 0;

        const model::Presentation& one = aloneDocument->presentation;
        const model::Presentation& two = document.presentation;
        std::vector<QString> oneIds;
        std::vector<QString> twoIds;
        for (const auto& entity : one.entities())
            oneIds.push_back(entity->id());
        for (const auto& entity : two.entities())
            twoIds.push_back(entity->id());
        EXPECT_EQ(oneIds, twoIds);
        QStringList changed;
        one.forEachChangedEntity(two, [&](const QString& id, const auto&, const auto&) { changed.append(id); });
        EXPECT_TRUE(changed.isEmpty()) << changed.join(u' ').toStdString();
        EXPECT_EQ(alonePackage.issues(), package.issues());
        EXPECT_EQ(aloneDocument->anchors->inventory.items(), document.anchors->inventory.items());
        const auto partNames = [](const PptxDocument& read) {
            QStringList names;
            for (const auto& [name, part] : read.anchors->parts)
                names.append(name);
            return names;
        };
        EXPECT_EQ(partNames(*aloneDocument), partNames(document));
        package.close();
        alonePackage.close();
    }
    EXPECT_GT(readAhead, 0) << "some corpus deck has enough parts to be read ahead";
}

} // namespace
} // namespace pellavo::formats
