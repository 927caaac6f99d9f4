// Frames written into the transforms of shapes, groups and graphic frames.
#include "formats/pptx/patch/pptx_patcher.h"

#include "formats/pptx/pptx_order.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/write/pptx_write.h"
#include "model/base/text_form.h"
#include "model/objects/chart_object.h"
#include "model/objects/diagram_object.h"
#include "model/objects/group_object.h"
#include "model/objects/preserved_object.h"

#include <cmath>

namespace pellavo::formats {

using namespace model;

namespace {

// The model's child space of a group or diagram; none for other objects.
std::optional<EmuRect> transformChildSpace(const SlideObject& object)
{
    // patchFrame passes this on to the transform as a:chOff and a:chExt. For an object with none,
    // patchXfrm leaves those two points alone.
    if (object.is<GroupObject>())
        return object.as<GroupObject>().childExtent();
    if (object.is<DiagramObject>())
        return object.as<DiagramObject>().childExtent();
    return std::nullopt;
}

// The a:off, a:ext, a:chOff or a:chExt of a transform, made when missing.
XElement& transformPoint(XElement& xfrm, QStringView name, PptxNames& names)
{
    if (XElement* found = aChild(&xfrm, name))
        return *found;
    XElementPtr point = names.a(name);
    XElement& out = *point;
    xfrm.insertOrdered(std::move(point), PptxOrder::xfrm());
    return out;
}

void transformSetPoint(XElement& xfrm, QStringView name, PptxNames& names, QStringView first, int64_t a,
                       QStringView second, int64_t b)
{
    // Both attributes are written even if only one changed; the coordinates are whole EMUs.
    XElement& point = transformPoint(xfrm, name, names);
    point.putAttr(first, intText(a));
    point.putAttr(second, intText(b));
}

int64_t transformRound(double value)
{
    // Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. The cast alone would cut
    // towards zero and shift scaled frames.
    return static_cast<int64_t>(std::round(value));
}

} // namespace

void PptxPatcher::patchFrame(const SlideObject& before, const SlideObject& after, XElement& element,
                             const QString& partName)
{
    const std::optional<EmuFrame>& frame = after.base().frame;
    // Such an element may hold several transforms, or none directly, so these cases go through
    // transformsOf. A missing frame counts as the zero frame here, whereas below it removes the
    // transform.
    if (after.is<ChartObject>() || after.is<PreservedObject>() || isP(&element, u"graphicFrame")) {
        patchFrameTransforms(element, before.base().frame, frame.value_or(EmuFrame::zero), partName);
        return;
    }
    XElement* properties = pChild(&element, u"spPr");
    // Remembered because a missing transform is inserted by a different schema order in p:grpSpPr
    // than in p:spPr.
    const bool group = properties == nullptr && pChild(&element, u"grpSpPr") != nullptr;
    if (!properties)
        properties = pChild(&element, u"grpSpPr");
    if (!properties)
        refuse(after.id(), QStringLiteral("geometry"));
    XElement* xfrm = aChild(properties, u"xfrm");
    // With no frame of its own the object has its a:xfrm removed; a placeholder then takes its
    // position from the layout or master.
    if (!frame) {
        if (xfrm)
            properties->remove(*xfrm);
        return;
    }
    const std::optional<EmuRect> childSpace = transformChildSpace(after);
    // A missing transform is written whole, child space included. An existing one is patched so
    // that its other content survives.
    if (!xfrm) {
        PptxWrite write = writeFor(partName);
        properties->insertOrdered(write.xfrm(*frame, childSpace ? &*childSpace : nullptr),
                                  group ? PptxOrder::grpSpPr() : PptxOrder::spPr());
        return;
    }
    patchXfrm(*xfrm, *frame, partName, childSpace ? &*childSpace : nullptr);
}

void PptxPatcher::patchXfrm(XElement& xfrm, const EmuFrame& frame, const QString& partName,
                            const EmuRect* childSpace)
{
    // A name that xfrmAttributes does not give stays none and is handed to putAttr as such. All
    // three are set in every call, so an old rotation or flip is not simply passed over.
    std::optional<QString> rot, flipH, flipV;
    for (const auto& [name, value] : xfrmAttributes(frame)) {
        if (name == u"rot")
            rot = value;
        else if (name == u"flipH")
            flipH = value;
        else if (name == u"flipV")
            flipV = value;
    }
    xfrm.putAttr(u"rot", rot);
    xfrm.putAttr(u"flipH", flipH);
    xfrm.putAttr(u"flipV", flipV);
    PptxNames& names = namesFor(partName);
    transformSetPoint(xfrm, u"off", names, u"x", frame.x(), u"y", frame.y());
    transformSetPoint(xfrm, u"ext", names, u"cx", frame.width(), u"cy", frame.height());
    // Without a child space the inner coordinates are not touched, which keeps the scale of the
    // children tied to what was read.
    if (childSpace) {
        transformSetPoint(xfrm, u"chOff", names, u"x", childSpace->x, u"y", childSpace->y);
        transformSetPoint(xfrm, u"chExt", names, u"cx", childSpace->width, u"cy", childSpace->height);
    }
}

std::vector<XElement*> PptxPatcher::transformsOf(XElement& element)
{
    std::vector<XElement*> out;
    // The branches of an mc:AlternateContent are alternative drawings of one object. The
    // transforms of all of them are collected, so that the object sits in the same place whichever
    // branch an application picks.
    if (element.isNamed(PptxNamespaces::mc, u"AlternateContent")) {
        for (const XNodePtr& branch : element.childNodes()) {
            const XElement* branchElement = branch->tryAs<XElement>();
            if (!branchElement)
                continue;
            for (const XNodePtr& child : branchElement->childNodes())
                if (XElement* childElement = child->tryAs<XElement>())
                    for (XElement* found : transformsOf(*childElement))
                        out.push_back(found);
        }
        return out;
    }
    // A graphic frame has p:xfrm directly, a shape has it in p:spPr and a group in p:grpSpPr. The
    // first match is the only one taken, and the children of a group are not searched.
    if (XElement* xfrm = pChild(&element, u"xfrm"))
        out.push_back(xfrm);
    else if (XElement* shapeXfrm = aChild(pChild(&element, u"spPr"), u"xfrm"))
        out.push_back(shapeXfrm);
    else if (XElement* groupXfrm = aChild(pChild(&element, u"grpSpPr"), u"xfrm"))
        out.push_back(groupXfrm);
    return out;
}

void PptxPatcher::patchFrameTransforms(XElement& element, const std::optional<EmuFrame>& before,
                                       const EmuFrame& after, const QString& partName)
{
    for (XElement* xfrm : transformsOf(element)) {
        const EmuFrame current = frameOfXfrm(xfrm).value_or(EmuFrame::zero);
        // Without an old frame the transform is its own reference, so it is equal to it and simply
        // receives the new frame.
        const EmuFrame reference = before.value_or(current);
        // A zero extent has no ratio, so the scale stays at 1 for that axis.
        const double sx = reference.width() == 0 ? 1.0 : double(after.width()) / double(reference.width());
        const double sy = reference.height() == 0 ? 1.0 : double(after.height()) / double(reference.height());
        if (current == reference) {
            patchXfrm(*xfrm, after, partName, nullptr);
            continue;
        }
        // A transform that differs from the old frame keeps its relative place and size. With an
        // old frame at x 100, width 200 and a new one at x 300, width 400, the scale is 2: a
        // transform at x 150, width 50 moves to 50 * 2 + 300 = 400 and becomes 100 wide. Rotation
        // and flips come from the new frame.
        const EmuFrame moved(transformRound(double(current.x() - reference.x()) * sx + double(after.x())),
                             transformRound(double(current.y() - reference.y()) * sy + double(after.y())),
                             transformRound(double(current.width()) * sx),
                             transformRound(double(current.height()) * sy), after.rotation(), after.flipH(),
                             after.flipV());
        patchXfrm(*xfrm, moved, partName, nullptr);
    }
}

} // namespace pellavo::formats
