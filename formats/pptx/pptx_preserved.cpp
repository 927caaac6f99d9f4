// Connectors, and the objects kept with their source because the model cannot
// represent them.
#include "formats/pptx/pptx_reader.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/xml/xml_tree.h"
#include "model/objects/preserved_object.h"

namespace pellavo::formats {

model::Ref<model::SlideObject> PptxReader::connector(const XElement& /*cxnSp*/, const QString& /*id*/,
                                                     const QString& /*parentId*/, PptxReadContext& /*ctx*/)
{
    return nullptr;
}

// Wraps an element as a PreservedObject: objectBase() supplies the common part from the element,
// while kind and fallback are stored as the caller gives them. Nothing inside the element is
// interpreted here.
model::Ref<model::SlideObject> PptxReader::preserved(const XElement& element, const QString& id,
                                                     const QString& parentId, const PptxReadContext& ctx,
                                                     const QString& kind, const QString& /*feature*/,
                                                     std::optional<model::EmuFrame> frame,
                                                     std::optional<QString> fallback,
                                                     std::optional<CompatLevel> /*level*/)
{
    PptxBaseInput input;
    // An object without a known frame gets the zero frame, so the base always has one.
    input.frame = frame.value_or(model::EmuFrame::zero);
    // input and fallback are moved from here and must not be read afterwards.
    return model::makeRef<model::PreservedObject>(id, objectBase(element, id, parentId, ctx, std::move(input)), kind,
                                                  std::move(fallback));
}

// Gives no frame, so the object takes the zero frame in preserved(), and leaves the last two
// arguments to their defaults.
model::Ref<model::SlideObject> PptxReader::preservedGraphicFrame(const XElement& element, const QString& id,
                                                                 const QString& parentId, const PptxReadContext& ctx)
{
    return preserved(element, id, parentId, ctx, QStringLiteral("unknown"), CompatFeatures::unknownObject,
                     std::nullopt);
}

// Hands over the whole element as one object of kind "unknown"; no branch of it is chosen or read
// here, so its alternatives stay together under one id.
model::Ref<model::SlideObject> PptxReader::alternateContent(const XElement& element, const QString& id,
                                                            const QString& parentId, PptxReadContext& ctx)
{
    return preserved(element, id, parentId, ctx, QStringLiteral("unknown"), CompatFeatures::unknownObject,
                     std::nullopt);
}

std::optional<QString> PptxReader::previewImage(const XElement& /*element*/, const PptxReadContext& /*ctx*/)
{
    return std::nullopt;
}

} // namespace pellavo::formats
