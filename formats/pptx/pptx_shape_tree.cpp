// Shape trees of slides, layouts and masters, and the base every object shares.
#include "formats/pptx/pptx_reader.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/xml/xml_tree.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/slide_object.h"

namespace pellavo::formats {

QStringList PptxReader::shapeTree(const XElement* /*container*/, const QString& /*ownerId*/,
                                  PptxReadContext& /*ctx*/, int /*depth*/, const model::Ref<model::Fill>& /*groupFill*/)
{
    return {};
}

model::Ref<model::SlideObject> PptxReader::shapeChild(const XElement& /*element*/, const QString& /*parentId*/,
                                                      PptxReadContext& /*ctx*/, int /*depth*/,
                                                      const model::Ref<model::Fill>& /*groupFill*/)
{
    return nullptr;
}

model::ObjectBase PptxReader::objectBase(const XElement& /*element*/, const QString& /*id*/,
                                         const QString& parentId, const PptxReadContext& /*ctx*/,
                                         PptxBaseInput input)
{
    model::ObjectBase base;
    base.parentId = parentId;
    base.frame = input.frame;
    return base;
}

model::Ref<model::SlideObject> PptxReader::graphicFrame(const XElement& element, const QString& id,
                                                        const QString& parentId, PptxReadContext& ctx, int /*depth*/)
{
    return preservedGraphicFrame(element, id, parentId, ctx);
}

model::ShapeGeometryRef PptxReader::placeholderGeometry(const model::PlaceholderLink& /*link*/,
                                                        const PptxReadContext& /*ctx*/)
{
    return nullptr;
}

// A layout made once, in the first master, for slides whose own layout is
// missing.
QString PptxReader::fallbackLayout()
{
    // The id is remembered after the first call, so a presentation with several slides lacking a
    // layout gets one shared fallback layout instead of one for each slide.
    if (fallbackLayoutId)
        return *fallbackLayoutId;
    // Takes the first master in entity order; later masters are not touched, because the body
    // returns at the end of its first full pass. That return also matters for the push_back below,
    // which grows the vector being walked.
    for (size_t i = 0; i < entities.size(); ++i) {
        const auto master = model::entityCast<model::Master>(entities[i]);
        if (!master)
            continue;
        const QString layoutId = newId(model::IdKind::layout);
        QStringList layoutIds = master->layoutIds();
        layoutIds.append(layoutId);
        // The master is replaced by a copy that lists the new layout, and the layout names the
        // master as its parent, so the link holds in both directions. A master listing layouts A
        // and B ends up with A, B and the new id, in that order.
        entities[i] = master->copyWith({.layoutIds = layoutIds});
        entities.push_back(model::makeRef<model::Layout>(layoutId, master->id(), QString()));
        // Keeps the lookup from layout to master in step with the entities just changed.
        masterOfLayout.emplace(layoutId, master->id());
        fallbackLayoutId = layoutId;
        return layoutId;
    }
    // Reached when no entity is a master. The id is stored before the method calls itself, so the
    // second call ends at the test at the top.
    fallbackLayoutId = addDefaultMaster();
    return fallbackLayout();
}

std::optional<model::EmuFrame> frameOfXfrm(const XElement* /*xfrm*/)
{
    return std::nullopt;
}

std::optional<model::EmuFrame> firstFrameIn(const XElement& /*element*/)
{
    return std::nullopt;
}

std::optional<model::PlaceholderLink> placeholderLinkOf(const XElement* /*ph*/)
{
    return std::nullopt;
}

} // namespace pellavo::formats
