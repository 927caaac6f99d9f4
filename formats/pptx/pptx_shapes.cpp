// Shapes and pictures of a shape tree, and their geometry.
#include "formats/pptx/pptx_reader.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/xml/xml_tree.h"
#include "model/objects/slide_object.h"

namespace pellavo::formats {

model::Ref<model::SlideObject> PptxReader::shape(const XElement& /*sp*/, const QString& /*id*/,
                                                 const QString& /*parentId*/, PptxReadContext& /*ctx*/,
                                                 const model::Ref<model::Fill>& /*groupFill*/)
{
    return nullptr;
}

model::Ref<model::SlideObject> PptxReader::picture(const XElement& /*pic*/, const QString& /*id*/,
                                                   const QString& /*parentId*/, PptxReadContext& /*ctx*/,
                                                   const model::Ref<model::Fill>& /*groupFill*/)
{
    return nullptr;
}

model::ShapeGeometryRef shapeGeometryOf(const XElement* /*spPr*/)
{
    return nullptr;
}

} // namespace pellavo::formats
