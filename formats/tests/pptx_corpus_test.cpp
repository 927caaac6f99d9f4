// Every deck of the shared corpus opens, and keeps the slides it lists.
//
// The corpus is not part of the project: the test skips when it is absent.
#include "formats/package/package.h"
#include "formats/pptx/pptx_reader.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/xml/xml_part.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <set>

namespace pellavo::formats {
namespace {

QStringList corpusFiles()
{
    const QDir dir(QStringLiteral(PELLAVO_SHARED_DATA "/pptx-corpus"));
    QStringList files;
    for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("*.pptx")}, QDir::Files, QDir::Name))
        files.append(info.absoluteFilePath());
    return files;
}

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

TEST(PptxCorpus, EveryDeckOpensWithTheSlidesItLists)
{
    const QStringList files = corpusFiles();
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
    }
}

} // namespace
} // namespace pellavo::formats
