// SmartArt frames shown through the pre-drawn shapes of their drawing part.
#include "formats/package/package.h"
#include "formats/pptx/pptx_diagram.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/xml/xml_tree.h"
#include "model/objects/diagram_object.h"

namespace pellavo::formats {

namespace {

// The frame stands in at most this many levels of groups.
constexpr int kMaxSmartArtDepth = 29;

} // namespace

// Returns null when the frame is nested too deep, has no area, names no drawing part, or the
// drawing is unreadable, empty or too large. Otherwise the drawing's shapes are read by shapeTree
// as children of id and wrapped in one DiagramObject with no items of its own.
model::Ref<model::SlideObject> PptxReader::readSmartArtDrawing(const XElement& frame, const QString& id,
                                                               const QString& parentId, PptxReadContext& ctx,
                                                               int depth)
{
    if (depth >= kMaxSmartArtDepth)
        return nullptr;
    const model::EmuFrame frameBox = frameOfXfrm(pChild(&frame, u"xfrm")).value_or(model::EmuFrame::zero);
    if (frameBox.width() <= 0 || frameBox.height() <= 0)
        return nullptr;
    const auto drawingPart = PptxDiagrams::drawingPartOf(m_package, ctx.part->relationships(), frame);
    if (!drawingPart)
        return nullptr;
    // Drawings are cached by part name. A failed load is stored too, as null, so a broken part is
    // parsed only once.
    auto cached = drawingsByEntry.find(*drawingPart);
    if (cached == drawingsByEntry.end())
        cached = drawingsByEntry.emplace(*drawingPart, loadDrawing(*drawingPart)).first;
    const std::shared_ptr<const PptxLoadedDrawing>& drawing = cached->second;
    if (!drawing || drawing->count == 0)
        return nullptr;
    // Checked before any shape is read: the drawing's shapes plus one for the frame must fit. With
    // 10 objects so far and 5 shapes, 16 is compared with the limit.
    if (ctx.objectCount + drawing->count + 1 > kMaxObjects)
        return nullptr;

    PptxPart drawingPartReader(*this, *drawingPart, drawing->xml);
    PptxReadContext drawingCtx = ctx;
    drawingCtx.part = &drawingPartReader;
    drawingCtx.objectCount = ctx.objectCount + 1;

    // The drawing's shapes stand for the diagram as a whole, which is noted
    // once below; their own notes would repeat it.
    const bool wasMuted = m_compat.muted();
    m_compat.setMuted(true);
    QStringList children;
    try {
        children = shapeTree(drawing->pml.get(), id, drawingCtx, depth + 1);
    } catch (...) {
        // Restores the earlier state instead of plain false, so a diagram read inside an already
        // muted one leaves the outer muting in place.
        m_compat.setMuted(wasMuted);
        throw;
    }
    m_compat.setMuted(wasMuted);
    currentEntityId = id;
    // Takes back the one reserved for the frame, leaving ctx raised only by what shapeTree
    // counted. This happens even when no children came out.
    ctx.objectCount = drawingCtx.objectCount - 1;
    if (children.isEmpty())
        return nullptr;

    loose(children);
    childrenOf.put(id, children);
    noteCompat(CompatLevel::visible, CompatFeatures::smartArt, std::nullopt, id);

    PptxBaseInput input;
    input.frame = frameBox;
    model::ObjectBase base = objectBase(frame, id, parentId, ctx, std::move(input));
    return model::makeRef<model::DiagramObject>(id, std::move(base), QStringLiteral("smartArt"), model::DiagramItems{},
                                                model::DiagramOptions{}, children,
                                                model::EmuRect{0, 0, frameBox.width(), frameBox.height()});
}

// Returns null for a missing root, a missing dsp spTree or a standard exception. A drawing with no
// shapes is returned with count 0 and no pml, so callers must test count before using pml.
std::shared_ptr<const PptxLoadedDrawing> PptxReader::loadDrawing(const QString& name)
{
    try {
        auto xml = std::make_shared<const XmlPart>(m_package.readXml(name));
        const XElement* root = xml->root();
        if (!root)
            return nullptr;
        const XElement* tree = root->element(PptxNamespaces::dsp, u"spTree");
        if (!tree)
            return nullptr;
        auto drawing = std::make_shared<PptxLoadedDrawing>();
        drawing->count = countDrawingShapes(*tree);
        if (drawing->count > 0)
            drawing->pml = drawingToPresentationMl(*tree);
        drawing->xml = std::move(xml);
        return drawing;
    } catch (const std::exception&) {
        // A drawing that cannot be read leaves the frame as it is in the file.
        return nullptr;
    }
}

} // namespace pellavo::formats
