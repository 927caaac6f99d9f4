// The appearance and content of shapes, pictures, connectors and diagram
// groups edited in their source elements.
#include "formats/pptx/patch/pptx_patcher.h"

#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_order.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/write/pptx_diagram_writer.h"
#include "formats/pptx/write/pptx_write.h"
#include "model/base/text_form.h"
#include "model/objects/chart_object.h"
#include "model/objects/connector_object.h"
#include "model/objects/diagram_object.h"
#include "model/objects/image_object.h"
#include "model/objects/media_object.h"
#include "model/objects/shape_object.h"
#include "model/resolve/resolver.h"
#include "model/shapes/shape_geometry.h"

#include <algorithm>
#include <cmath>

namespace pellavo::formats {

using namespace model;

namespace {

// Carries a changed object into its existing XML by touching the children and attributes whose
// model values differ. patchAppearance works on the properties element: fill, then line through
// patchLine and patchLineElement, then shadow, opacity and corner radius. patchContent picks the
// routine for the object's kind: diagram annotation, connector ends, picture or chart. New XML
// comes from the part's own PptxWrite and PptxNames, and most of it goes in by a schema order
// list. An edit the XML cannot take ends in refuse, and the code behind those calls relies on
// refuse not returning.
const std::initializer_list<QStringView> kAppearanceFillNames{u"noFill",   u"solidFill", u"gradFill",
                                                              u"blipFill", u"pattFill",  u"grpFill"};

// The child sequence of a:effectLst, needed to put a new a:outerShdw among effects that are
// already there. The names are built on the first call and reused after that.
XOrder appearanceEffectOrder()
{
    static const auto names = PptxOrder::drawingOrder({u"blur", u"fillOverlay", u"glow", u"innerShdw", u"outerShdw",
                                                       u"prstShdw", u"reflection", u"softEdge"});
    return names;
}

// Gives the first attribute with this name, or nullopt when the list has none. patchLineElement
// hands the result, nullopt included, straight to putAttr.
std::optional<QString> appearanceAttrValue(const XElement::AttributeList& attributes, QStringView name)
{
    for (const auto& [key, value] : attributes)
        if (key == name)
            return value;
    return std::nullopt;
}

// An attribute of the relationships namespace on the element or below it
// (an undeclared "r" prefix counts as that namespace).
bool appearanceRefersToRelationship(const XElement& element)
{
    const auto refers = [](const XElement& e) {
        for (const XAttribute& attribute : e.attributes()) {
            // An xmlns:r declaration names the namespace but points at no part, so it must not
            // count as a reference.
            if (attribute.isNamespaceDeclaration())
                continue;
            if (attribute.namespaceUri() == kRelationshipsNamespace
                || (attribute.namespaceUri().isEmpty() && attribute.prefix() == u"r"))
                return true;
        }
        return false;
    };
    if (refers(element))
        return true;
    for (const XElement* child : element.descendants())
        if (refers(*child))
            return true;
    return false;
}

// Matches on the local name alone, so the element is found whatever namespace or prefix it
// carries.
bool appearanceHoldsSvgBlip(const XElement& element)
{
    for (const XElement* child : element.descendants())
        if (child->localName() == u"svgBlip")
            return true;
    return false;
}

// Removes the a:ext children of a blip's a:extLst that pass the test, and the
// list when it is left without element children.
void appearanceDropBlipExtensions(XElement& blip, const std::function<bool(const XElement&)>& test)
{
    XElement* extLst = aChild(&blip, u"extLst");
    if (!extLst)
        return;
    // The children are copied into a vector first, because the loop removes from the list it
    // walks.
    for (XElement* ext : aChildren(extLst, u"ext").toVector())
        if (test(*ext))
            extLst->remove(*ext);
    if (!extLst->firstElement())
        blip.remove(*extLst);
}

} // namespace

// Compares the two appearances field by field. Both objects must come with an appearance and a
// stroke set, as both are dereferenced. The whole element is passed beside its properties because
// opacity sits in the blip of a picture, outside the properties.
void PptxPatcher::patchAppearance(XElement& properties, const SlideObject& before, const SlideObject& after,
                                  XElement& element, const QString& partName)
{
    const AppearanceProps& o = *before.base().appearance;
    const AppearanceProps& n = *after.base().appearance;
    const QString& id = after.id();
    // A group's properties have their own schema sequence, so the list is chosen by the element's
    // name.
    const XOrder order = properties.localName() == u"grpSpPr" ? PptxOrder::grpSpPr() : PptxOrder::spPr();

    // The model can hold a picture fill on both sides while these properties have no a:blipFill of
    // their own. The fill is then written anew in the branch below.
    XElement* const sourcePicture = aChild(&properties, u"blipFill");
    if (!fillEquals(o.fill, n.fill) && o.fill && n.fill && o.fill->is<PictureFill>() && n.fill->is<PictureFill>()
        && sourcePicture) {
        // A picture fill over a picture fill is edited inside its own a:blipFill.
        patchPictureFill(*sourcePicture, o.fill->as<PictureFill>(), n.fill->as<PictureFill>(), partName, id);
    } else if (!fillEquals(o.fill, n.fill)) {
        XElementPtr fill;
        // Without a new fill the pointer stays null: the old fill element goes and none takes its
        // place. A fill that is set but that the writer cannot make is a different case and is
        // refused.
        if (n.fill) {
            PptxWrite write = writeFor(partName);
            fill = write.fill(*n.fill);
            if (!fill)
                refuse(id, QStringLiteral("mediaBytes"));
        }
        replaceDrawingChildren(properties, kAppearanceFillNames, std::move(fill), order);
    }

    if (!(*o.stroke == *n.stroke))
        patchLine(properties, *o.stroke, *n.stroke, partName, id);

    if (!refEquals(o.shadow, n.shadow)) {
        PptxWrite write = writeFor(partName);
        XElementPtr effects = n.shadow ? write.effects(*n.shadow) : nullptr;
        // An existing list may hold a glow or a soft edge beside the shadow, so just the
        // a:outerShdw is taken out of the newly built list and swapped in. Without a list the
        // built one goes in whole.
        if (XElement* present = aChild(&properties, u"effectLst")) {
            XElementPtr shadow;
            if (effects)
                if (XElement* made = aChild(effects.get(), u"outerShdw"))
                    shadow = staticNodeCast<XElement>(effects->remove(*made));
            replaceDrawingChildren(*present, {u"outerShdw"}, std::move(shadow), appearanceEffectOrder());
            // An empty a:effectLst states that there are no effects and would hide those of the
            // style, so a list emptied by removing the shadow goes as well.
            if (!n.shadow && !present->firstElement())
                properties.remove(*present);
        } else if (effects) {
            properties.insertOrdered(std::move(effects), order);
        }
    }

    if (o.opacity != n.opacity) {
        // Opacity is written on the blip of a p:pic; other objects, and pictures without a blip,
        // are refused. An unset opacity leaves alpha null, which takes the a:alphaModFix out.
        XElement* blip = isP(&element, u"pic") ? aChild(pChild(&element, u"blipFill"), u"blip") : nullptr;
        if (!blip)
            refuse(id, QStringLiteral("appearance.opacity"));
        XElementPtr alpha;
        if (n.opacity)
            alpha = namesFor(partName).a(u"alphaModFix", {{QStringLiteral("amt"), PptxWrite::percent(*n.opacity)}});
        replaceDrawingChildren(*blip, {u"alphaModFix"}, std::move(alpha), PptxOrder::blip());
    }

    if (o.cornerRadius != n.cornerRadius) {
        // The model holds the radius as a length, while the XML holds a share of the shorter side.
        // The object is therefore resolved against the current state to get its frame and radius.
        Resolver fresh(m_current);
        const auto resolved = fresh.resolveObject(id);
        const int64_t side = std::min(resolved->frame.width(), resolved->frame.height());
        const int64_t radius = resolved->appearance.cornerRadius;
        XElement* preset = aChild(&properties, u"prstGeom");
        const QString name = preset ? preset->attr(u"prst").value_or(QString()) : QString();
        // Other presets and custom geometry are refused, because replacing them with a rectangle
        // would change the shape's form. A side of zero or less is refused too, as it is the
        // divisor below.
        if (!after.is<ShapeObject>() || !preset || (name != u"rect" && name != u"roundRect") || side <= 0)
            refuse(id, QStringLiteral("appearance.cornerRadius"));
        Ref<PresetGeometry> geometry;
        if (radius <= 0) {
            geometry = PresetGeometry::make(QStringLiteral("rect"));
        } else {
            // A radius of 12 on a side of 96 gives 0.125 and so 12500. A radius of 60 on the same
            // side would give 62500 and is held at 50000, half the side, where the corners meet.
            const auto adjust = static_cast<int64_t>(std::round(double(radius) / double(side) * 100000.0));
            geometry = PresetGeometry::make(QStringLiteral("roundRect"),
                                            {{QStringLiteral("adj"), std::clamp<int64_t>(adjust, 0, 50000)}});
        }
        PptxWrite write = writeFor(partName);
        properties.replaceChild(*preset, write.presetGeometry(*geometry));
    }
}

// With no a:ln there is nothing to preserve, so the whole new stroke is written; a null result
// from the writer adds nothing. An existing line goes to patchLineElement instead.
void PptxPatcher::patchLine(XElement& properties, const StrokeProps& before, const StrokeProps& after,
                            const QString& partName, const QString& objectId)
{
    if (XElement* line = aChild(&properties, u"ln")) {
        patchLineElement(*line, before, after, partName, objectId);
        return;
    }
    PptxWrite write = writeFor(partName);
    if (XElementPtr line = write.line(after))
        properties.insertOrdered(std::move(line), PptxOrder::spPr());
}

// Edits an existing a:ln property by property, so parts that are equal on both sides stay, as does
// whatever the stroke model does not hold. The owner's id serves the refusal alone.
void PptxPatcher::patchLineElement(XElement& line, const StrokeProps& before, const StrokeProps& after,
                                   const QString& partName, const QString& ownerId)
{
    // The attributes of the whole new stroke are made at once, and the tests below pick out the
    // ones that changed.
    const XElement::AttributeList values = PptxWrite::lineAttributes(after);
    if (before.width != after.width)
        line.putAttr(u"w", appearanceAttrValue(values, u"w"));
    if (before.cap != after.cap)
        line.putAttr(u"cap", appearanceAttrValue(values, u"cap"));
    if (before.alignment != after.alignment)
        line.putAttr(u"algn", appearanceAttrValue(values, u"algn"));

    PptxWrite write = writeFor(partName);
    if (!fillEquals(before.fill, after.fill)) {
        XElementPtr fill;
        if (after.fill) {
            fill = write.fill(*after.fill);
            if (!fill)
                refuse(ownerId, QStringLiteral("mediaBytes"));
        }
        replaceDrawingChildren(line, kAppearanceFillNames, std::move(fill), PptxOrder::ln());
    }
    // a:prstDash and a:custDash exclude each other, as do the three joins below. Every variant is
    // named for removal, so a change from one to another cannot leave both in the line.
    if (before.dash != after.dash)
        replaceDrawingChildren(line, {u"prstDash", u"custDash"}, after.dash ? write.dash(*after.dash) : nullptr,
                               PptxOrder::ln());
    if (before.join != after.join)
        replaceDrawingChildren(line, {u"round", u"bevel", u"miter"},
                               after.join ? write.lineJoin(*after.join) : nullptr, PptxOrder::ln());
    if (before.headEnd != after.headEnd)
        replaceDrawingChildren(line, {u"headEnd"}, after.headEnd ? write.arrowEnd(u"headEnd", *after.headEnd) : nullptr,
                               PptxOrder::ln());
    if (before.tailEnd != after.tailEnd)
        replaceDrawingChildren(line, {u"tailEnd"}, after.tailEnd ? write.arrowEnd(u"tailEnd", *after.tailEnd) : nullptr,
                               PptxOrder::ln());
}

// Chooses by the kind of the new object. Connectors, pictures and charts need the same kind on the
// old side, since the casts depend on it. A diagram is written from the new state alone, but its
// element must be a p:grpSp.
void PptxPatcher::patchContent(const SlideObject& before, const SlideObject& after, XElement& element,
                               const QString& partName)
{
    const QString& id = after.id();
    if (after.is<DiagramObject>()) {
        if (!isP(&element, u"grpSp"))
            refuse(id, QStringLiteral("content"));
        patchDiagramAnnotation(element, after.as<DiagramObject>(), namesFor(partName));
        return;
    }
    if (after.is<ConnectorObject>()) {
        if (!before.is<ConnectorObject>())
            refuse(id, QStringLiteral("content"));
        patchConnectorEnds(before.as<ConnectorObject>(), after.as<ConnectorObject>(), element, partName);
        return;
    }
    if (after.is<ImageObject>()) {
        if (!before.is<ImageObject>())
            refuse(id, QStringLiteral("content"));
        patchPicture(before.as<ImageObject>(), after.as<ImageObject>(), element, partName);
        return;
    }
    if (after.is<ChartObject>()) {
        if (!before.is<ChartObject>())
            refuse(id, QStringLiteral("content"));
        patchChart(before.as<ChartObject>(), after.as<ChartObject>(), element, partName);
        return;
    }
    // Media clips keep their own parts and relationships, which their own
    // patch edits; shapes, groups and kept objects have no content that can
    // change in place.
    refuse(id, QStringLiteral("content"));
}

void PptxPatcher::patchConnectorEnds(const ConnectorObject& before, const ConnectorObject& after,
                                     XElement& element, const QString& partName)
{
    // Tested before the holder is looked up, so unchanged ends are no reason to refuse an element
    // that is not a p:cxnSp.
    if (before.start() == after.start() && before.end() == after.end())
        return;
    XElement* holder = isP(&element, u"cxnSp") ? pChild(nonVisualOf(&element), u"cNvCxnSpPr") : nullptr;
    if (!holder)
        refuse(after.id(), QStringLiteral("content.connector"));
    // Writes one end as the shape number and the site index, for example id 7 and idx 2.
    // shapeIdFor turns the model's object id into the number used in this part. A missing end
    // leaves the pointer null, and the old element goes, which detaches the connector there.
    const auto patchEnd = [&](QStringView name, const std::optional<ConnectorEnd>& o,
                              const std::optional<ConnectorEnd>& n) {
        if (o == n)
            return;
        XElementPtr end;
        if (n)
            end = namesFor(partName).a(name, {{QStringLiteral("id"), intText(shapeIdFor(partName, n->objectId))},
                                              {QStringLiteral("idx"), intText(n->site)}});
        replaceDrawingChildren(*holder, {name}, std::move(end), PptxOrder::cNvCxnSpPr());
    };
    patchEnd(u"stCxn", before.start(), after.start());
    patchEnd(u"endCxn", before.end(), after.end());
}

void PptxPatcher::patchPicture(const ImageObject& before, const ImageObject& after, XElement& element,
                               const QString& partName)
{
    const QString& id = after.id();
    XElement* blipFill = pChild(&element, u"blipFill");
    XElement* blip = aChild(blipFill, u"blip");
    if (!blip)
        refuse(id, QStringLiteral("content"));

    if (before.mediaId() != after.mediaId()) {
        // The blip refers to its image through a relationship of this part; a media id that yields
        // none is refused before the blip is touched. Setting r:embed on the present blip keeps
        // its other children.
        const std::optional<QString> rid = refsFor(partName).image(after.mediaId());
        if (!rid)
            refuse(id, QStringLiteral("mediaBytes"));
        blip->setAttribute(kRelationshipsNamespace, u"embed", *rid,
                           namesFor(partName).prefixOf(kRelationshipsNamespace));
        // These extensions belong to the old picture. Programs that know svgBlip show it in place
        // of the embedded image, so one left here would hide the new picture.
        appearanceDropBlipExtensions(*blip, [](const XElement& ext) {
            return appearanceHoldsSvgBlip(ext) || appearanceRefersToRelationship(ext);
        });
    } else if (before.svgMediaId() != after.svgMediaId()) {
        // An svg can be taken away by dropping its extension, but a new or different one is
        // refused while the raster image stays the same.
        if (after.svgMediaId())
            refuse(id, QStringLiteral("content.svg"));
        appearanceDropBlipExtensions(*blip, [](const XElement& ext) { return appearanceHoldsSvgBlip(ext); });
    }

    if (!(before.crop() == after.crop())) {
        // A crop without insets gives no attributes, and the a:srcRect is then removed instead of
        // being left empty.
        const XElement::AttributeList insets = PptxWrite::cropAttributes(after.crop());
        XElementPtr srcRect = insets.empty() ? nullptr : namesFor(partName).a(u"srcRect", insets);
        replaceDrawingChildren(*blipFill, {u"srcRect"}, std::move(srcRect), PptxOrder::blipFill());
    }
    if (before.grayscale() != after.grayscale())
        replaceDrawingChildren(*blip, {u"grayscl"}, after.grayscale() ? namesFor(partName).a(u"grayscl") : nullptr,
                               PptxOrder::blip());
    if (before.brightness() != after.brightness() || before.contrast() != after.contrast()) {
        // Fractions become thousandths of a percent: 0.2 gives 20000 and -0.15 gives -15000. A
        // value that rounds to 0 gets no attribute, and with both at 0 the a:lum goes.
        const auto bright = static_cast<int64_t>(std::round(after.brightness() * 100000.0));
        const auto contrast = static_cast<int64_t>(std::round(after.contrast() * 100000.0));
        XElementPtr lum;
        if (bright != 0 || contrast != 0) {
            XElement::AttributeList attributes;
            if (bright != 0)
                attributes.emplace_back(QStringLiteral("bright"), intText(bright));
            if (contrast != 0)
                attributes.emplace_back(QStringLiteral("contrast"), intText(contrast));
            lum = namesFor(partName).a(u"lum", std::move(attributes));
        }
        replaceDrawingChildren(*blip, {u"lum"}, std::move(lum), PptxOrder::blip());
    }
}

// Keeps the extension that marks a group as a diagram in step with the diagram's kind. It is found
// by its uri, and extensions with another uri are left as they are.
void PptxPatcher::patchDiagramAnnotation(XElement& group, const DiagramObject& diagram, PptxNames& names)
{
    XElement* nonVisual = pChild(&group, u"nvGrpSpPr");
    if (!nonVisual)
        return;
    XElement* nvPr = pChild(nonVisual, u"nvPr");
    XElement* extLst = pChild(nvPr, u"extLst");
    XElement* present = nullptr;
    if (extLst)
        for (XElement* ext : extLst->elements(PptxNamespaces::p, u"ext"))
            if (ext->attr(u"uri") == PptxExtensionUris::diagramAnnotation) {
                present = ext;
                break;
            }
    static const QStringList kAnnotated{"list", "process", "cycle", "hierarchy", "matrix", "timeline"};
    // A kind from the list gets a fresh annotation, with p:nvPr and p:extLst made on the way if
    // they are missing. Any other kind loses the annotation it had.
    if (kAnnotated.contains(diagram.diagramKind())) {
        if (!nvPr) {
            XElementPtr made = names.p(u"nvPr");
            // The plain pointer is taken before ownership moves into the tree. p:nvPr is the last
            // child of p:nvGrpSpPr in the schema, so appending puts it in the right place.
            nvPr = made.get();
            nonVisual->append(std::move(made));
        }
        if (!extLst) {
            XElementPtr made = names.p(u"extLst");
            extLst = made.get();
            nvPr->insertOrdered(std::move(made), PptxOrder::nvPr());
        }
        XElementPtr annotation = diagramAnnotationExtension(names, diagram);
        if (present)
            extLst->replaceChild(*present, std::move(annotation));
        else
            extLst->append(std::move(annotation));
        return;
    }
    // An annotation was found in a list below p:nvPr, so both pointers are set here. The list goes
    // with it unless it holds other extensions.
    if (present) {
        extLst->remove(*present);
        if (!extLst->firstElement())
            nvPr->remove(*extLst);
    }
}

} // namespace pellavo::formats
