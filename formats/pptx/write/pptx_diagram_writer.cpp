/*
 * Builds the XML fragments that carry a diagram's editable source and a chart's placement into a
 * slide. For a diagram, a check of its kind decides whether the encoded annotation is wrapped in
 * an extension and nested in the group's properties. The chart path is separate and needs just a
 * frame and a relationship id. Nothing is remembered between calls.
 */
#include "formats/pptx/write/pptx_diagram_writer.h"

#include "formats/codec/diagram_annotation.h"
#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_xml.h"

#include "model/base/text_form.h"
#include "model/diagram/diagram_kinds.h"
#include "model/geometry/emu_frame.h"
#include "model/objects/diagram_object.h"

#include <utility>

namespace pellavo::formats {

XElementPtr diagramNonVisualProps(PptxNames& names, const model::DiagramObject& diagram)
{
    // Readers take only the known kinds; a diagram that came from another
    // program's file has no source of ours and stays a plain group.
    if (!model::DiagramKinds::isKnown(diagram.diagramKind()))
        return names.p(u"nvPr");
    return names.p(u"nvPr", {}, {names.p(u"extLst", {}, {diagramAnnotationExtension(names, diagram)})});
}

XElementPtr diagramAnnotationExtension(PptxNames& names, const model::DiagramObject& diagram)
{
    std::vector<XNodePtr> text;
    // The whole annotation becomes one text node, not a tree of child elements.
    text.push_back(makeNode<XText>(DiagramAnnotation::encode(DiagramAnnotation::fromDiagram(diagram))));
    std::vector<XNodePtr> holder;
    holder.push_back(makeNode<XElement>(
        QStringLiteral("pellavo:diagram"), PptxNamespaces::pellavo,
        XElement::AttributeList{{QStringLiteral("xmlns:pellavo"), PptxNamespaces::pellavo}}, std::move(text)));
    // The uri is what tells a reader which extension this ext holds, so writing and reading must
    // agree on it.
    return names.p(u"ext", {{QStringLiteral("uri"), PptxExtensionUris::diagramAnnotation}}, std::move(holder));
}

std::vector<XElementPtr> chartFrameContent(PptxNames& names, const model::EmuFrame& frame,
                                           const QString& relationshipId)
{
    std::vector<XElementPtr> content;
    // Position and size go out in the frame's own units: x 914400 becomes x="914400". The xfrm
    // comes before the graphic because the schema fixes that order.
    content.push_back(names.p(
        u"xfrm", model::xfrmAttributes(frame),
        {names.a(u"off", {{QStringLiteral("x"), model::intText(frame.x())},
                          {QStringLiteral("y"), model::intText(frame.y())}}),
         names.a(u"ext", {{QStringLiteral("cx"), model::intText(frame.width())},
                          {QStringLiteral("cy"), model::intText(frame.height())}})}));

    // c and r are declared on the element itself so that it reads the same
    // in any part, whatever that part's root binds.
    std::vector<XNodePtr> chart;
    chart.push_back(makeNode<XElement>(QStringLiteral("c:chart"), PptxNamespaces::c,
                                       XElement::AttributeList{{QStringLiteral("xmlns:c"), PptxNamespaces::c},
                                                               {QStringLiteral("xmlns:r"), PptxNamespaces::r},
                                                               {QStringLiteral("r:id"), relationshipId}}));
    // The uri of graphicData names the kind of content inside, so it is the same namespace as that
    // of c:chart.
    content.push_back(names.a(
        u"graphic", {}, {names.a(u"graphicData", {{QStringLiteral("uri"), PptxNamespaces::c}}, std::move(chart))}));
    return content;
}

} // namespace pellavo::formats
