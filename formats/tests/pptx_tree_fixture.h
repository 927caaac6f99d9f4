// Small PPTX packages for the shape readers: parts made of a few shape-tree
// children, read either tree by tree through a PptxReader or as a whole deck.
#pragma once

#include "formats/package/package.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/tests/package_builder.h"
#include "model/entity/entity.h"

#include <QByteArray>
#include <QString>

#include <utility>

namespace pellavo::formats::testing {

inline const QByteArray kTreeNamespaces =
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "xmlns:a16=\"http://schemas.microsoft.com/office/drawing/2014/main\" "
    "xmlns:adec=\"http://schemas.microsoft.com/office/drawing/2017/decorative\" "
    "xmlns:asvg=\"http://schemas.microsoft.com/office/drawing/2016/SVG/main\" "
    "xmlns:pellavo=\"urn:quorvane:names:pellavo:1.0\"";

// A slide, layout or master part whose shape tree holds the children.
inline QByteArray treePart(const QByteArray& root, const QByteArray& children)
{
    return "<p:" + root + " " + kTreeNamespaces
        + "><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
          "<p:grpSpPr/>"
        + children + "</p:spTree></p:cSld></p:" + root + ">";
}

inline QByteArray xfrm(int64_t x, int64_t y, int64_t cx, int64_t cy, const QByteArray& attributes = {})
{
    return "<a:xfrm" + attributes + "><a:off x=\"" + QByteArray::number(x) + "\" y=\"" + QByteArray::number(y)
        + "\"/><a:ext cx=\"" + QByteArray::number(cx) + "\" cy=\"" + QByteArray::number(cy) + "\"/></a:xfrm>";
}

// A p:sp with the given cNvPr id, spPr content and anything after spPr.
inline QByteArray spElement(int id, const QByteArray& spPr = {}, const QByteArray& after = {},
                            const QByteArray& nvPr = {})
{
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + QByteArray::number(id) + "\" name=\"Shape " + QByteArray::number(id)
        + "\"/><p:cNvSpPr/><p:nvPr>" + nvPr + "</p:nvPr></p:nvSpPr><p:spPr>" + spPr + "</p:spPr>" + after
        + "</p:sp>";
}

inline QByteArray textBody(const QByteArray& text, const QByteArray& bodyPr = "<a:bodyPr/>")
{
    QByteArray paragraph = text.isNull() ? QByteArray("<a:p/>") : "<a:p><a:r><a:t>" + text + "</a:t></a:r></a:p>";
    return "<p:txBody>" + bodyPr + "<a:lstStyle/>" + paragraph + "</p:txBody>";
}

// The packaging every test package needs besides its parts.
inline FileSpecs withPackaging(FileSpecs files)
{
    files.push_back({QStringLiteral("[Content_Types].xml"), contentTypes(kPresentationMain)});
    files.push_back({QStringLiteral("_rels/.rels"), rels(rel("rId1", kOfficeDocumentRel, "ppt/presentation.xml"))});
    return files;
}

// A deck of one slide whose shape tree holds the children; slideRels are the
// slide's relationships, extra any further entries (pictures).
inline FileSpecs oneSlideDeck(const QByteArray& children, const QByteArray& slideRels = {}, FileSpecs extra = {})
{
    FileSpecs files = {
        {QStringLiteral("ppt/presentation.xml"),
         "<p:presentation " + kTreeNamespaces
             + "><p:sldIdLst><p:sldId id=\"256\" r:id=\"rId2\"/></p:sldIdLst></p:presentation>"},
        {QStringLiteral("ppt/_rels/presentation.xml.rels"), rels(rel("rId2", kSlideRel, "slides/slide1.xml"))},
        {QStringLiteral("ppt/slides/slide1.xml"), treePart("sld", children)},
        {QStringLiteral("ppt/slides/_rels/slide1.xml.rels"), rels(slideRels)},
    };
    for (auto& file : extra)
        files.push_back(std::move(file));
    return withPackaging(std::move(files));
}

// A reader over a package whose trees are read one by one, as the driver
// would read them.
struct TreeReading {
    Package package;
    PptxReader reader;

    explicit TreeReading(FileSpecs parts) : package(openPackage(withPackaging(std::move(parts)))), reader(package) {}

    // The context of a slide part, under its layout and master when given.
    PptxReadContext context(const QString& partName, const QString& ownerId, bool isSlide = true,
                            std::optional<QString> layoutId = std::nullopt,
                            std::optional<QString> masterId = std::nullopt)
    {
        PptxReadContext ctx;
        ctx.part = reader.part(partName);
        ctx.ownerId = ownerId;
        if (isSlide)
            ctx.slideId = ownerId;
        ctx.layoutId = std::move(layoutId);
        ctx.masterId = std::move(masterId);
        return ctx;
    }

    // Reads the part's shape tree and records the owner's children.
    QStringList readTree(PptxReadContext& ctx)
    {
        reader.currentSlideId = ctx.slideId;
        const XElement* tree = pChild(pChild(ctx.part->root(), u"cSld"), u"spTree");
        QStringList ids = reader.shapeTree(tree, ctx.ownerId, ctx, 0);
        reader.childrenOf.put(ctx.ownerId, ids);
        reader.currentEntityId.reset();
        return ids;
    }

    template <class T>
    model::Ref<T> object(const QString& id) const
    {
        const auto* found = reader.objects.find(id);
        return found ? model::entityCast<T>(*found) : nullptr;
    }
};

// Reads a single slide whose tree holds the children; returns the reader and
// the ids of the top-level objects.
struct SlideReading : TreeReading {
    PptxReadContext ctx;
    QStringList ids;

    explicit SlideReading(const QByteArray& children, const QByteArray& slideRels = {}, FileSpecs extra = {})
        : TreeReading(partsOf(children, slideRels, std::move(extra)))
        , ctx(context(QStringLiteral("ppt/slides/slide1.xml"), QStringLiteral("s1")))
        , ids(readTree(ctx))
    {
    }

private:
    static FileSpecs partsOf(const QByteArray& children, const QByteArray& slideRels, FileSpecs extra)
    {
        FileSpecs files = {
            {QStringLiteral("ppt/presentation.xml"), "<p:presentation " + kTreeNamespaces + "/>"},
            {QStringLiteral("ppt/slides/slide1.xml"), treePart("sld", children)},
            {QStringLiteral("ppt/slides/_rels/slide1.xml.rels"), rels(slideRels)},
        };
        for (auto& file : extra)
            files.push_back(std::move(file));
        return files;
    }
};

} // namespace pellavo::formats::testing
