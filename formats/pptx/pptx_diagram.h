// Diagrams of other programs in a PPTX package: finding the pre-drawn shapes
// of a SmartArt graphic frame, and turning them into slide objects.
//
// Their data model and layout are not read. A frame is shown through the
// shapes its diagram drawing part holds; PPTX patching uses the same lookup to
// know which drawing belongs to a frame it touches.
#pragma once
#include "formats/package/opc_package.h"
#include "formats/pptx/pptx_anchors.h"
#include "formats/xml/xml_part.h"
#include "formats/xml/xml_tree.h"
#include <QString>
#include <memory>
#include <optional>

namespace pellavo::formats {

class Package;

class PptxDiagrams {
public:
    // The diagram drawing relationship of the frame: through the data
    // model's dsp:dataModelExt, else the part's only drawing relationship.
    [[nodiscard]] static std::optional<OpcRelationship>
    drawingRelationship(Package& package, const OrderedTextMap<OpcRelationship>& relationships,
                        const XElement& frame);
    // The drawing part's entry name when the package holds it as XML.
    [[nodiscard]] static std::optional<QString> drawingPartOf(Package& package,
                                                              const OrderedTextMap<OpcRelationship>& relationships,
                                                              const XElement& frame);
    // Whether the element is an a:graphicData of the diagram namespace.
    [[nodiscard]] static bool isDiagramGraphicData(const XElement& element);
};

// A diagram drawing part as loaded once per read.
struct PptxLoadedDrawing {
    int64_t count = 0;                   // shapes of the drawing, nested ones included
    XElementPtr pml;                     // its spTree copied into PresentationML; none when count is 0
    std::shared_ptr<const XmlPart> xml;  // the part as read
};

// The dsp shapes (sp, grpSp, cxnSp, pic) below the element, at any depth.
[[nodiscard]] int64_t countDrawingShapes(const XElement& element);
// A copy made in memory with dsp elements renamed into PresentationML, so
// that the ordinary shape readers read them.
[[nodiscard]] XElementPtr drawingToPresentationMl(const XElement& element);

} // namespace pellavo::formats
