/*
 * Turns the objects of slide-like containers into the XML elements of a PPTX shape tree, along
 * with the background and colour map markup that goes beside it. Control runs from commonSlideData
 * through shapes to shape, which picks a builder by object type; groups and diagrams come back to
 * shape for their children. A builder that cannot get what its element has to point at returns
 * null, and the callers then leave that object out. Shape numbers and the list of open groups are
 * state of the writer, so objects and the connectors attached to them must go through the same
 * writer to agree on their ids.
 */
#include "formats/pptx/write/pptx_part_writer.h"

#include "formats/pptx/write/pptx_diagram_writer.h"
#include "formats/pptx/write/pptx_table_writer.h"

#include "formats/pptx/pptx_color.h"
#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_write_refs.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/write/pptx_quantize.h"

#include "model/base/text_form.h"
#include "model/document/presentation.h"
#include "model/geometry/emu_frame.h"
#include "model/geometry/emu_rect.h"
#include "model/media/media_item.h"
#include "model/objects/chart_object.h"
#include "model/objects/connector_object.h"
#include "model/objects/diagram_object.h"
#include "model/objects/table_object.h"
#include "model/objects/group_object.h"
#include "model/objects/image_object.h"
#include "model/objects/media_object.h"
#include "model/objects/placeholder.h"
#include "model/objects/shape_object.h"
#include "model/objects/slide_object.h"
#include "model/shapes/shape_geometry.h"
#include "model/style/fill.h"
#include "model/style/color_map.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>

namespace pellavo::formats {

using model::SlideObject;

namespace {

// Serves both as the XML boolean and as the id of the shape tree's root.
const QString kOne = QStringLiteral("1");
// The uri of the p:ext that mediaPicture wraps around p14:media; a reader recognises the extension
// by this text, so it must stay exactly as it is.
const QString kMediaExtensionUri = QStringLiteral("{DAA4B4D4-6D71-4841-9C94-3DE7FCFB9230}");

// An element of a namespace the part root may not declare: it declares its
// own prefix itself (first), whatever prefix the part gave that namespace.
XElementPtr selfDeclared(PptxNames& names, const QString& namespaceUri, QStringView localName,
                         XElement::AttributeList attributes)
{
    // Callers pass their attributes without the declaration; it goes in front of them here.
    attributes.insert(attributes.begin(), {QStringLiteral("xmlns:") + names.prefixOf(namespaceUri), namespaceUri});
    return names.element(namespaceUri, localName, std::move(attributes));
}

// The type of p:ph; empty for the roles written without one.
QString placeholderType(model::PlaceholderRole role)
{
    using model::PlaceholderRole;
    switch (role) {
    case PlaceholderRole::title: return QStringLiteral("title");
    case PlaceholderRole::centeredTitle: return QStringLiteral("ctrTitle");
    case PlaceholderRole::subtitle: return QStringLiteral("subTitle");
    case PlaceholderRole::body: return QStringLiteral("body");
    case PlaceholderRole::picture: return QStringLiteral("pic");
    case PlaceholderRole::table: return QStringLiteral("tbl");
    case PlaceholderRole::chart: return QStringLiteral("chart");
    case PlaceholderRole::media: return QStringLiteral("media");
    // An empty type makes placeholder() leave the attribute out, and the format's default for a
    // missing type is the object placeholder.
    case PlaceholderRole::object: return QString();
    case PlaceholderRole::footer: return QStringLiteral("ftr");
    case PlaceholderRole::date: return QStringLiteral("dt");
    case PlaceholderRole::slideNumber: return QStringLiteral("sldNum");
    }
    // Reached for a value outside the enumerators, which is then written without a type, like the
    // object role.
    return QString();
}

// DrawingML integer of a -1..1 picture adjustment.
int64_t pictureAdjustment(double value)
{
    // Rounds to the nearest unit: 0.25 gives 25000, while 0.000004 gives 0 and so counts as no
    // adjustment for the caller. NaN has to be sorted out before the clamp, which would pass it on
    // to an undefined integer cast; an infinity is simply clamped to the 32-bit limit.
    const double scaled = std::round(value * 100000.0);
    if (std::isnan(scaled))
        return 0;
    // Every DrawingML percentage is a 32-bit integer.
    return int64_t(std::clamp(scaled, double(std::numeric_limits<int32_t>::min()),
                              double(std::numeric_limits<int32_t>::max())));
}

// Pictures without a mask and media are drawn as this.
const model::PresetGeometry& plainRectangle()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const model::PresetGeometry rectangle(QStringLiteral("rect"));
    return rectangle;
}

} // namespace

// Without a ShapeIds function, shapeId counts the numbers itself.
PptxPartWriter::PptxPartWriter(const model::Presentation& presentation, PptxNames& names, PptxWriteRefs& refs)
    : m_presentation(presentation), m_names(names), m_write(names, refs)
{
}

// The caller's function decides every shape number, and m_numbers stays unused.
PptxPartWriter::PptxPartWriter(const model::Presentation& presentation, PptxNames& names, PptxWriteRefs& refs,
                               ShapeIds shapeIds)
    : m_presentation(presentation), m_names(names), m_write(names, refs), m_shapeIds(std::move(shapeIds))
{
}

// Gives an object the same number on each call. The count starts at 2 because shapeTree gives 1 to
// the root: the first object asked for gets 2, the next 3, and asking for the first again still
// gives 2. Asking is what reserves a number, so the order of the calls decides the numbering.
int PptxPartWriter::shapeId(const QString& objectId)
{
    if (m_shapeIds)
        return m_shapeIds(objectId);
    return m_numbers.try_emplace(objectId, int(m_numbers.size()) + 2).first->second;
}

// ---------------------------------------------------------------- parts and shape trees

XElementPtr PptxPartWriter::commonSlideData(const model::Entity& container, const model::Fill* background,
                                            const QString& name)
{
    XElement::AttributeList attributes;
    if (!name.isEmpty())
        attributes.emplace_back(QStringLiteral("name"), name);
    // The background has to come before the shape tree in p:cSld; when there is none to write, the
    // tree stands alone.
    std::vector<XNodePtr> children;
    if (auto element = this->background(background))
        children.push_back(std::move(element));
    children.push_back(shapeTree(shapes(container)));
    return m_names.p(u"cSld", std::move(attributes), std::move(children));
}

// Puts the two property elements a shape tree must begin with before the shapes, which are moved
// in as they come. An empty list still gives a valid tree with just those two.
XElementPtr PptxPartWriter::shapeTree(std::vector<XElementPtr> shapes)
{
    std::vector<XNodePtr> children;
    children.reserve(shapes.size() + 2);
    children.push_back(m_names.p(u"nvGrpSpPr", {},
                                 {m_names.p(u"cNvPr", {{QStringLiteral("id"), kOne}, {QStringLiteral("name"), QString()}}),
                                  m_names.p(u"cNvGrpSpPr"), m_names.p(u"nvPr")}));
    // The root group is no visible object, so it gets a zero frame and a default child rectangle
    // and does not move or scale its shapes.
    const model::EmuRect noChildSpace;
    children.push_back(m_names.p(u"grpSpPr", {}, {m_write.xfrm(model::EmuFrame::zero, &noChildSpace)}));
    for (auto& shape : shapes)
        children.push_back(std::move(shape));
    return m_names.p(u"spTree", {}, std::move(children));
}

// Keeps the order of objectsOf, which in a shape tree is the drawing order from back to front.
// Objects for which shape() gives null are skipped without a gap.
std::vector<XElementPtr> PptxPartWriter::shapes(const model::Entity& container)
{
    std::vector<XElementPtr> elements;
    for (const auto& object : m_presentation.objectsOf(container))
        if (auto element = shape(*object))
            elements.push_back(std::move(element));
    return elements;
}

// Null both without a fill and for a fill that m_write gives no element for, so commonSlideData
// writes no p:bg in either case.
XElementPtr PptxPartWriter::background(const model::Fill* fill)
{
    if (!fill)
        return nullptr;
    XElementPtr element = m_write.fill(*fill);
    if (!element)
        return nullptr;
    return m_names.p(u"bg", {}, {m_names.p(u"bgPr", {}, {std::move(element), m_names.a(u"effectLst")})});
}

XElementPtr PptxPartWriter::colorMapOverride(const std::optional<model::ColorMap>& map)
{
    // Without a map of its own the slide or layout states explicitly that it uses the colour map
    // of its master.
    XElementPtr mapping = map ? m_names.a(u"overrideClrMapping", PptxColorNames::mapAttributes(*map))
                              : m_names.a(u"masterClrMapping");
    return m_names.p(u"clrMapOvr", {}, {std::move(mapping)});
}

// ---------------------------------------------------------------- objects

XElementPtr PptxPartWriter::shape(const SlideObject& object)
{
    using model::ObjectType;
    // Null means that the object is left out; both shapes and groupOf test for it. The switch has
    // no default, so a compiler can warn when a new object type is added without a case.
    switch (object.type()) {
    case ObjectType::shape: return shapeElement(object.as<model::ShapeObject>());
    case ObjectType::image: return pictureElement(object.as<model::ImageObject>());
    case ObjectType::connector: return connectorElement(object.as<model::ConnectorObject>());
    case ObjectType::group: return groupElement(object.as<model::GroupObject>());
    case ObjectType::media: return mediaPicture(object.as<model::MediaObject>());
    // The table writer is a temporary built on this writer and lives for this one call.
    case ObjectType::table: return PptxTableWriter(*this).graphicFrame(object.as<model::TableObject>());
    case ObjectType::chart: return chartFrame(object.as<model::ChartObject>());
    case ObjectType::diagram: return diagramGroup(object.as<model::DiagramObject>());
    // A kept object has no markup to write.
    case ObjectType::preserved: return nullptr;
    }
    return nullptr;
}

XElementPtr PptxPartWriter::shapeElement(const model::ShapeObject& shape)
{
    // The format fixes the order: non-visual properties, shape properties, then text. A shape
    // without a body gets no text element at all.
    std::vector<XNodePtr> children;
    children.push_back(m_names.p(u"nvSpPr", {},
                                 {drawingProps(shape), lockHolder(u"cNvSpPr", u"spLocks", shape),
                                  nonVisualProps(shape)}));
    children.push_back(m_write.shapeProperties(shape, *shape.geometry()));
    if (const auto text = shape.text())
        children.push_back(textBody(*text));
    return m_names.p(u"sp", {}, std::move(children));
}

XElementPtr PptxPartWriter::pictureElement(const model::ImageObject& image)
{
    // Asked before drawingProps, so that a picture left out for want of an image reference does
    // not use up a shape number here.
    const std::optional<QString> embed = m_write.refs().image(image.mediaId());
    if (!embed)
        return nullptr;
    XElementPtr nvPicPr = m_names.p(
        u"nvPicPr", {}, {drawingProps(image), lockHolder(u"cNvPicPr", u"picLocks", image), nonVisualProps(image)});

    // These become the children of a:blip, where effects have to stand before any extension list;
    // that is why the SVG extension is added last.
    std::vector<XNodePtr> effects;
    if (const auto& opacity = image.base().appearance->opacity)
        effects.push_back(m_names.a(u"alphaModFix", {{QStringLiteral("amt"), PptxWrite::percent(*opacity)}}));
    if (image.grayscale())
        effects.push_back(m_names.a(u"grayscl"));
    const int64_t bright = pictureAdjustment(image.brightness());
    const int64_t contrast = pictureAdjustment(image.contrast());
    // Tests the rounded values, so an adjustment too small to express adds nothing. Brightness
    // 0.25 with contrast 0 gives a:lum with bright 25000 and no contrast attribute; with both 0
    // there is no a:lum.
    if (bright != 0 || contrast != 0) {
        XElement::AttributeList lum;
        if (bright != 0)
            lum.emplace_back(QStringLiteral("bright"), model::intText(bright));
        if (contrast != 0)
            lum.emplace_back(QStringLiteral("contrast"), model::intText(contrast));
        effects.push_back(m_names.a(u"lum", std::move(lum)));
    }
    if (auto svg = m_write.svgBlipExtension(image))
        effects.push_back(std::move(svg));
    XElementPtr blip = m_names.a(u"blip", {{m_names.r(u"embed"), *embed}}, std::move(effects));

    // The order blip, srcRect, stretch is fixed by the format. An uncropped picture yields no crop
    // attributes and so no srcRect.
    std::vector<XNodePtr> fill;
    fill.push_back(std::move(blip));
    if (XElement::AttributeList crop = PptxWrite::cropAttributes(image.crop()); !crop.empty())
        fill.push_back(m_names.a(u"srcRect", std::move(crop)));
    fill.push_back(m_names.a(u"stretch", {}, {m_names.a(u"fillRect")}));
    // An image's geometry is its mask and may be null; the plain rectangle then takes its place.
    XElementPtr spPr = m_write.shapeProperties(image, image.geometry() ? *image.geometry() : plainRectangle());
    return m_names.p(u"pic", {},
                     {std::move(nvPicPr), m_names.p(u"blipFill", {}, std::move(fill)), std::move(spPr)});
}

XElementPtr PptxPartWriter::connectorElement(const model::ConnectorObject& connector)
{
    // Built first, so the connector takes its number before its ends do. On a fresh writer the
    // connector gets 2, its start object 3 and its end object 4.
    XElementPtr cNvPr = drawingProps(connector);
    std::vector<XNodePtr> ends;
    if (auto lock = locks(u"cxnSpLocks", connector))
        ends.push_back(std::move(lock));
    // An attached object may not have been written yet. shapeId then reserves its number, and
    // drawingProps finds the same one when the object's turn comes.
    const auto end = [&](QStringView local, const model::ConnectorEnd& attached) {
        return m_names.a(local, {{QStringLiteral("id"), model::intText(shapeId(attached.objectId))},
                                 {QStringLiteral("idx"), model::intText(attached.site)}});
    };
    if (connector.start())
        ends.push_back(end(u"stCxn", *connector.start()));
    if (connector.end())
        ends.push_back(end(u"endCxn", *connector.end()));
    XElementPtr nvCxnSpPr = m_names.p(
        u"nvCxnSpPr", {}, {std::move(cNvPr), m_names.p(u"cNvCxnSpPr", {}, std::move(ends)), m_names.p(u"nvPr")});
    return m_names.p(u"cxnSp", {},
                     {std::move(nvCxnSpPr),
                      m_write.shapeProperties(connector, *PptxWrite::connectorGeometry(connector))});
}

XElementPtr PptxPartWriter::groupElement(const model::GroupObject& group)
{
    // The nvPr is passed in because it is the part in which groups and diagrams differ; a plain
    // group's is empty.
    return groupOf(group, group.childExtent(), m_names.p(u"nvPr"));
}

XElementPtr PptxPartWriter::diagramGroup(const model::DiagramObject& diagram)
{
    // A diagram is the group of its generated objects; the annotation in its
    // non-visual properties keeps it editable.
    return groupOf(diagram, diagram.childExtent(), diagramNonVisualProps(m_names, diagram));
}

// Writes the group element and its children, going back through shape() for each child.
// m_openGroups holds the ids of the groups being written, outermost first: if A holds B and B
// holds A, the list is A, B when A turns up again, and the call throws.
XElementPtr PptxPartWriter::groupOf(const SlideObject& group, const model::EmuRect& childExtent, XElementPtr nvPr)
{
    // A group inside itself would recurse until the stack runs out.
    if (std::find(m_openGroups.begin(), m_openGroups.end(), group.id()) != m_openGroups.end())
        throw std::logic_error((QStringLiteral("o grupo está dentro de si mesmo: ") + group.id()).toStdString());
    m_openGroups.push_back(group.id());
    // Takes the id off again on every way out, an exception from a child included. Otherwise a
    // later, legitimate visit to the same group would be taken for a cycle.
    struct Close {
        std::vector<QString>& open;
        ~Close() { open.pop_back(); }
    } close{m_openGroups};

    std::vector<XNodePtr> children;
    children.push_back(m_names.p(
        u"nvGrpSpPr", {},
        {drawingProps(group), lockHolder(u"cNvGrpSpPr", u"grpSpLocks", group), std::move(nvPr)}));
    // Children are written with their own frames, in the coordinates of childExtent, and the
    // reader maps that rectangle onto the group's frame. A child extent 200 wide in a frame 100
    // wide shows the children at half width.
    const model::EmuFrame frame = group.base().frameOrZero();
    children.push_back(m_names.p(u"grpSpPr", {}, {m_write.xfrm(frame, &childExtent)}));
    for (const auto& child : m_presentation.objectsOf(group))
        if (auto element = shape(*child))
            children.push_back(std::move(element));
    return m_names.p(u"grpSp", {}, std::move(children));
}

XElementPtr PptxPartWriter::chartFrame(const model::ChartObject& chart)
{
    // The refs write the chart part when they can; without an id there is
    // nothing to point at.
    const std::optional<QString> id = m_write.refs().chart(chart);
    if (!id)
        return nullptr;
    std::vector<XNodePtr> children;
    children.push_back(m_names.p(
        u"nvGraphicFramePr", {},
        {drawingProps(chart),
         m_names.p(u"cNvGraphicFramePr", {},
                   {m_names.a(u"graphicFrameLocks", {{QStringLiteral("noGrp"), QStringLiteral("1")}})}),
         nonVisualProps(chart)}));
    // The frame and the reference to the chart part must follow the non-visual properties.
    for (auto& element : chartFrameContent(m_names, chart.base().frameOrZero(), *id))
        children.push_back(std::move(element));
    return m_names.p(u"graphicFrame", {}, std::move(children));
}

XElementPtr PptxPartWriter::mediaPicture(const model::MediaObject& media)
{
    // The kind of the media item, not the object, decides between video and audio; a missing item
    // or one of another kind leaves the object out.
    const auto item = m_presentation.find<model::MediaItem>(media.mediaId());
    if (!item || (item->mediaKind() != model::MediaKind::video && item->mediaKind() != model::MediaKind::audio))
        return nullptr;
    const bool video = item->mediaKind() == model::MediaKind::video;
    PptxWriteRefs& refs = m_write.refs();
    const std::optional<PptxMediaIds> ids = refs.media(media.mediaId(), video);
    if (!ids)
        return nullptr;
    std::optional<QString> poster = media.posterId() ? refs.image(*media.posterId()) : std::nullopt;
    if (!poster)
        poster = refs.poster(!video);
    if (!poster)
        return nullptr;

    // Comes after all the early returns, so media that is left out takes no number here.
    XElementPtr cNvPr = drawingProps(media);
    // This action with an empty relationship id is what makes a click play the media in
    // PowerPoint, and an action set on the object takes precedence. It is inserted at the front
    // because drawingProps may already have added an extension list, which must come last.
    if (!media.base().action)
        cNvPr->insert(0, m_names.a(u"hlinkClick", {{m_names.r(u"id"), QString()},
                                                   {QStringLiteral("action"), QStringLiteral("ppaction://media")}}));

    // Does not use locks(), because media gets noChangeAspect in every case and so its picLocks is
    // never empty.
    XElement::AttributeList lockAttributes;
    if (media.base().placeholder)
        lockAttributes.emplace_back(QStringLiteral("noGrp"), kOne);
    if (media.base().locked) {
        lockAttributes.emplace_back(QStringLiteral("noMove"), kOne);
        lockAttributes.emplace_back(QStringLiteral("noResize"), kOne);
    }
    lockAttributes.emplace_back(QStringLiteral("noChangeAspect"), kOne);
    XElementPtr cNvPicPr = m_names.p(u"cNvPicPr", {}, {m_names.a(u"picLocks", std::move(lockAttributes))});

    // The placeholder, the media reference and the extension list must come in this order. The
    // media is named twice with separate ids: the standard element links to it, and p14:media
    // embeds it for readers that know the extension.
    std::vector<XNodePtr> nvPr;
    if (media.base().placeholder)
        nvPr.push_back(placeholder(*media.base().placeholder));
    nvPr.push_back(m_names.a(video ? u"videoFile" : u"audioFile", {{m_names.r(u"link"), ids->link}}));
    XElementPtr p14 = selfDeclared(m_names, PptxNamespaces::p14, u"media", {{m_names.r(u"embed"), ids->embed}});
    nvPr.push_back(m_names.p(u"extLst", {},
                             {m_names.p(u"ext", {{QStringLiteral("uri"), kMediaExtensionUri}}, {std::move(p14)})}));

    XElementPtr nvPicPr = m_names.p(u"nvPicPr", {},
                                    {std::move(cNvPr), std::move(cNvPicPr), m_names.p(u"nvPr", {}, std::move(nvPr))});
    XElementPtr blipFill = m_names.p(u"blipFill", {},
                                     {m_names.a(u"blip", {{m_names.r(u"embed"), *poster}}),
                                      m_names.a(u"stretch", {}, {m_names.a(u"fillRect")})});
    return m_names.p(u"pic", {},
                     {std::move(nvPicPr), std::move(blipFill), m_write.shapeProperties(media, plainRectangle())});
}

// ---------------------------------------------------------------- non-visual properties

XElementPtr PptxPartWriter::drawingProps(const SlideObject& object)
{
    const model::ObjectBase& base = object.base();
    XElement::AttributeList attributes{{QStringLiteral("id"), model::intText(shapeId(object.id()))},
                                       {QStringLiteral("name"), base.name}};
    if (!base.altText.isEmpty())
        attributes.emplace_back(QStringLiteral("descr"), base.altText);
    if (base.hidden)
        attributes.emplace_back(QStringLiteral("hidden"), kOne);

    std::vector<XNodePtr> children;
    if (base.action)
        if (auto link = m_write.hyperlink(*base.action))
            children.push_back(std::move(link));
    // Extensions are gathered apart so that the list is written after the link, and not at all
    // when it would be empty.
    std::vector<XNodePtr> extensions;
    if (base.matchKey)
        extensions.push_back(creationIdExtension(PptxQuantize::guidFor(*base.matchKey)));
    if (base.decorative)
        extensions.push_back(decorativeExtension());
    if (!extensions.empty())
        children.push_back(m_names.a(u"extLst", {}, std::move(extensions)));
    return m_names.p(u"cNvPr", std::move(attributes), std::move(children));
}

XElementPtr PptxPartWriter::nonVisualProps(const SlideObject& object)
{
    // The element is required even when there is no placeholder, so it may come out empty rather
    // than null.
    std::vector<XNodePtr> children;
    if (object.base().placeholder)
        children.push_back(placeholder(*object.base().placeholder));
    return m_names.p(u"nvPr", {}, std::move(children));
}

// Leaves out what equals the format's default. A body with index 1 gets both type and idx, while
// an object placeholder with index 0 becomes a bare p:ph.
XElementPtr PptxPartWriter::placeholder(const model::PlaceholderLink& link)
{
    XElement::AttributeList attributes;
    if (QString type = placeholderType(link.role); !type.isEmpty())
        attributes.emplace_back(QStringLiteral("type"), std::move(type));
    if (link.index != 0)
        attributes.emplace_back(QStringLiteral("idx"), model::intText(link.index));
    return m_names.p(u"ph", std::move(attributes));
}

// A placeholder may not be grouped, and a locked object may be neither moved nor resized; an
// object can have both. Null when neither applies, so that no empty lock element is written.
XElementPtr PptxPartWriter::locks(QStringView localName, const SlideObject& object)
{
    XElement::AttributeList attributes;
    if (object.base().placeholder)
        attributes.emplace_back(QStringLiteral("noGrp"), kOne);
    if (object.base().locked) {
        attributes.emplace_back(QStringLiteral("noMove"), kOne);
        attributes.emplace_back(QStringLiteral("noResize"), kOne);
    }
    if (attributes.empty())
        return nullptr;
    return m_names.a(localName, std::move(attributes));
}

// The holder is a required child of the non-visual properties, so unlike locks() this returns an
// element even when there is nothing to lock.
XElementPtr PptxPartWriter::lockHolder(QStringView holder, QStringView lockName, const SlideObject& object)
{
    std::vector<XNodePtr> children;
    if (auto lock = locks(lockName, object))
        children.push_back(std::move(lock));
    return m_names.p(holder, {}, std::move(children));
}

XElementPtr PptxPartWriter::creationIdExtension(const QString& guid)
{
    // The uri on a:ext tells a reader which extension is inside; the element within declares its
    // own namespace, so the part root need not know it.
    return m_names.a(u"ext", {{QStringLiteral("uri"), PptxExtensionUris::creationId}},
                     {selfDeclared(m_names, PptxNamespaces::a16, u"creationId", {{QStringLiteral("id"), guid}})});
}

XElementPtr PptxPartWriter::decorativeExtension()
{
    return m_names.a(u"ext", {{QStringLiteral("uri"), PptxExtensionUris::decorative}},
                     {selfDeclared(m_names, PptxNamespaces::adec, u"decorative", {{QStringLiteral("val"), kOne}})});
}

} // namespace pellavo::formats
