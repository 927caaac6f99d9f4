// The slide-tree pieces of diagrams and charts that the shape-tree writer
// places inside its own p:grpSp and p:graphicFrame elements.
//
// A diagram is saved as a plain group of its generated shapes; its editable
// source rides in an extension of the group's non-visual properties, so this
// program reads the group back as a diagram while other applications keep a
// group. A chart frame only points at its chart part.
//
// Every element returned is new and parentless. No effects beyond the prefixes
// the part's PptxNames hands out.
#pragma once

#include "formats/xml/xml_tree.h"

#include <QString>

#include <vector>

namespace pellavo::model {
class DiagramObject;
class EmuFrame;
} // namespace pellavo::model

namespace pellavo::formats {

class PptxNames;

// p:nvPr of a diagram's group: holding the annotation extension for a diagram
// of one of the known kinds, empty for any other kind (read back as a group).
[[nodiscard]] XElementPtr diagramNonVisualProps(PptxNames& names, const model::DiagramObject& diagram);

// The p:ext holding pellavo:diagram with the annotation JSON as its text. The
// element declares its own fixed prefix, whatever the part binds.
[[nodiscard]] XElementPtr diagramAnnotationExtension(PptxNames& names, const model::DiagramObject& diagram);

// What follows p:nvGraphicFramePr in a chart's p:graphicFrame: p:xfrm of the
// frame, then a:graphic whose c:chart names the chart part by relationshipId.
[[nodiscard]] std::vector<XElementPtr> chartFrameContent(PptxNames& names, const model::EmuFrame& frame,
                                                         const QString& relationshipId);

} // namespace pellavo::formats
