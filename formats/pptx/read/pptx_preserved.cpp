// Connectors, and the objects kept with their source because the model cannot
// represent them.
#include "formats/pptx/pptx_appearance.h"
#include "formats/pptx/pptx_legacy_preview.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/pptx/pptx_values.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/xml/xml_tree.h"
#include "model/objects/connector_object.h"
#include "model/objects/preserved_object.h"
#include "model/shapes/shape_geometry.h"

namespace pellavo::formats {

namespace {


struct PreservedClass {
    QString kind;
    QString feature;
};

const XElement* firstDescendant(const XElement& root, const QString& namespaceUri, QStringView localName)
{
    for (const XElement* e : root.descendants())
        if (e->isNamed(namespaceUri, localName))
            return e;
    return nullptr;
}

// What the graphic data of a frame holds, by its uri. Extended charts and the
// like live in namespaces of their own, so anything naming a chart counts as one.
PreservedClass classOfGraphicData(const XElement* graphicData)
{
    const std::optional<QString> uri = graphicData ? graphicData->attr(u"uri") : std::nullopt;
    if (!uri)
        return {QStringLiteral("unknown"), CompatFeatures::unknownObject};
    if (uri->contains(u"/chart"))
        return {QStringLiteral("chart"), CompatFeatures::chart};
    switch (graphicDataKindOf(*uri)) {
    case GraphicDataKind::table:
        return {QStringLiteral("table"), CompatFeatures::table};
    case GraphicDataKind::chart:
        return {QStringLiteral("chart"), CompatFeatures::chart};
    case GraphicDataKind::diagram:
        return {QStringLiteral("smartArt"), CompatFeatures::smartArt};
    case GraphicDataKind::oleObject:
        return {QStringLiteral("embedded"), CompatFeatures::embedded};
    case GraphicDataKind::other:
        break;
    }
    return {QStringLiteral("unknown"), CompatFeatures::unknownObject};
}

bool holdsMath(const XElement& root)
{
    for (const XElement* e : root.descendants())
        if (e->localName() == u"oMath" || e->localName() == u"oMathPara")
            return true;
    return false;
}

// The element a markup-compatibility block stands for: the first element of
// its first Choice, else of its first Fallback.
const XElement* alternateContentOf(const XElement& block)
{
    const XElement* choice = block.element(PptxNamespaces::mc, u"Choice");
    if (const XElement* content = choice ? choice->firstElement() : nullptr)
        return content;
    const XElement* fallback = block.element(PptxNamespaces::mc, u"Fallback");
    return fallback ? fallback->firstElement() : nullptr;
}

} // namespace

model::Ref<model::SlideObject> PptxReader::connector(const XElement& cxnSp, const QString& id,
                                                     const QString& parentId, PptxReadContext& ctx)
{
    const XElement* properties = pChild(nonVisualOf(&cxnSp), u"cNvCxnSpPr");
    const XElement* start = aChild(properties, u"stCxn");
    const XElement* end = aChild(properties, u"endCxn");
    const XElement* spPr = pChild(&cxnSp, u"spPr");

    PptxBaseInput input;
    input.frame = frameOfXfrm(aChild(spPr, u"xfrm")).value_or(model::EmuFrame::zero);
    input.styleId = readShapeStyle(pChild(&cxnSp, u"style"), ctx);
    input.appearance = readAppearance(spPr, ctx);
    // Only kept in the extras: a connector's effects get no compatibility item.
    input.effects = unsupportedEffects(spPr);
    model::ObjectBase base = objectBase(cxnSp, id, parentId, ctx, std::move(input));

    if (start || end) {
        // The site index stays raw here; resolving the ends clamps it.
        const auto siteOf = [](const XElement* connection) -> int64_t {
            return connection ? parseLooseInt(connection->attrView(u"idx")).value_or(0) : 0;
        };
        pendingConnectors.push_back(PptxPendingConnector{
            id, ctx.part ? ctx.part->name() : QString(), start ? start->attr(u"id") : std::nullopt, siteOf(start),
            end ? end->attr(u"id") : std::nullopt, siteOf(end)});
    }

    model::ConnectorKind kind = model::ConnectorKind::straight;
    std::vector<int64_t> adjusts;
    if (const model::ShapeGeometryRef geometry = shapeGeometryOf(spPr)) {
        if (auto reading = model::connectorOf(*geometry)) {
            kind = reading->first;
            adjusts = std::move(reading->second);
        }
    }
    return model::makeRef<model::ConnectorObject>(id, std::move(base), kind, std::move(adjusts));
}

model::Ref<model::SlideObject> PptxReader::preserved(const XElement& element, const QString& id,
                                                     const QString& parentId, const PptxReadContext& ctx,
                                                     const QString& kind, const QString& feature,
                                                     std::optional<model::EmuFrame> frame,
                                                     std::optional<QString> fallback,
                                                     std::optional<CompatLevel> level)
{
    // Noted before the base is read, so that items its click action records
    // follow the object's own.
    noteCompat(level.value_or(levelByFallback(fallback.has_value())), feature, std::nullopt, id);

    PptxBaseInput input;
    input.frame = frame.value_or(model::EmuFrame::zero);
    model::ObjectBase base = objectBase(element, id, parentId, ctx, std::move(input));
    const QString partName = ctx.part ? ctx.part->name() : QString();
    model::Extras extras(model::SourceFormat::pptx,
                         {model::ExtraItem{QStringLiteral("element"), element.name(),
                                           m_preservedMarkup ? element.toXmlString() : QString()},
                          model::ExtraItem{QStringLiteral("part"), QString(), partName}});
    // The click action and the match key stay in the kept XML only: a writer
    // puts the element back as it was.
    base = base.copyWith({.extras = std::move(extras)}).withoutAction().withMatchKey(std::nullopt);
    return model::makeRef<model::PreservedObject>(id, std::move(base), kind, std::move(fallback));
}

model::Ref<model::SlideObject> PptxReader::preservedGraphicFrame(const XElement& element, const QString& id,
                                                                 const QString& parentId, const PptxReadContext& ctx)
{
    const PreservedClass what = classOfGraphicData(firstDescendant(element, PptxNamespaces::a, u"graphicData"));
    const std::optional<model::EmuFrame> frame = frameOfXfrm(pChild(&element, u"xfrm"));
    std::optional<QString> fallback = previewImage(element, ctx);
    return preserved(element, id, parentId, ctx, what.kind, what.feature, frame.value_or(model::EmuFrame::zero),
                     std::move(fallback));
}

model::Ref<model::SlideObject> PptxReader::alternateContent(const XElement& element, const QString& id,
                                                            const QString& parentId, PptxReadContext& ctx)
{
    const XElement* content = alternateContentOf(element);
    const PreservedClass what = holdsMath(element)
        ? PreservedClass{QStringLiteral("formula"), CompatFeatures::formula}
        : classOfGraphicData(firstDescendant(element, PptxNamespaces::a, u"graphicData"));
    std::optional<model::EmuFrame> frame = content ? firstFrameIn(*content) : std::nullopt;
    if (!frame)
        frame = firstFrameIn(element);
    std::optional<QString> fallback = previewImage(element, ctx);
    const auto object = model::entityCast<model::PreservedObject>(
        preserved(element, id, parentId, ctx, what.kind, what.feature, frame.value_or(model::EmuFrame::zero),
                  std::move(fallback)));

    // The block has no non-visual properties of its own: connectors find it by
    // the id of what it stands for, and so do its name and description.
    if (const std::optional<QString> shapeId = shapeIdOf(element); shapeId && ctx.part)
        objectsByShapeKey.putIfAbsent(shapeKey(ctx.part->name(), *shapeId), id);
    const XElement* cNvPr = content ? pChild(nonVisualOf(content), u"cNvPr") : nullptr;
    return object->withBase(object->base().copyWith({
        .name = clipOneLine(cNvPr ? cNvPr->attr(u"name") : std::nullopt, kPptxMaxNameLength),
        .altText = clipOneLine(cNvPr ? cNvPr->attr(u"descr") : std::nullopt, kPptxMaxTextLength),
        .hidden = cNvPr ? onOffValue(cNvPr->attrView(u"hidden")).value_or(false) : false,
    }));
}

std::optional<QString> PptxReader::previewImage(const XElement& element, const PptxReadContext& ctx)
{
    if (!ctx.part)
        return std::nullopt;
    // A large table or drawing kept as it is holds no picture in most of
    // its markup, which then stays unread.
    std::optional<QString> picture;
    element.findNamedBelow(QLatin1StringView("blip"), [&](const XElement& e) {
        if (!e.isNamed(PptxNamespaces::a, u"blip"))
            return false;
        const std::optional<QString> embed = e.relationshipAttr(u"embed");
        if (embed)
            picture = ctx.part->pictureFor(QStringView(*embed));
        return picture.has_value();
    });
    if (picture)
        return picture;
    const std::optional<OpcRelationship> legacy =
        PptxLegacyFallback::preview(m_package, ctx.part->relationships(), element, vmlDrawings);
    return legacy ? importPicture(&*legacy) : std::nullopt;
}

} // namespace pellavo::formats
