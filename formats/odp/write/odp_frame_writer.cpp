/*
 * Moves an existing drawing element to a new frame by rewriting only the attributes that differ.
 * place sorts the element into one of three ways: lines go to placeLine by their end points,
 * skewed shapes get a further step on their transform, and the others get size, position or
 * transform, and mirror flags. The old frame and flips are read before the first write, since
 * later decisions compare against them. Results are reported by comparing the element's unchanged
 * state before and after.
 */
#include "formats/odp/write/odp_frame_writer.h"

#include "formats/odp/odf_names.h"
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odf_units.h"
#include "formats/odp/odp_xml.h"
#include "formats/odp/write/odp_part_writer.h"
#include "model/geometry/emu_frame.h"

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <utility>

namespace pellavo::formats {

namespace {

const QString kFwSvgPrefix = QStringLiteral("svg");
const QString kFwDrawPrefix = QStringLiteral("draw");

// There are 360000 EMU in a centimetre, so 540000 is 1.5 cm. Six decimals are steps of 0.36 EMU,
// fine enough to keep whole EMU apart.
QString fwCm(double emu)
{
    return OdfUnits::fixed(6, emu / 360000.0) + QStringLiteral("cm");
}

} // namespace

std::array<int64_t, 4> OdpFrameWriter::lineEnds(const model::EmuFrame& frame)
{
    double x1 = double(frame.x());
    double x2 = double(frame.x() + frame.width());
    double y1 = double(frame.y());
    double y2 = double(frame.y() + frame.height());
    // The flips come before the turn because they act along the frame's own axes, and the two
    // steps don't commute.
    if (frame.flipH())
        std::swap(x1, x2);
    if (frame.flipV())
        std::swap(y1, y2);
    if (frame.rotation() != 0) {
        // Dividing by 2.0 keeps the half EMU of an odd width or height; rounding waits until the
        // end.
        const double cx = frame.x() + frame.width() / 2.0;
        const double cy = frame.y() + frame.height() / 2.0;
        const double r = frame.rotation() * std::numbers::pi / 180.0;
        // For a frame at 0,0 that is 100 wide, 0 high and turned 90 degrees, the centre is 50,0
        // and the ends become 50,-50 and 50,50. Both offsets are taken first because x is
        // overwritten before y is worked out.
        const auto turn = [&](double& x, double& y) {
            const double dx = x - cx;
            const double dy = y - cy;
            x = cx + dx * std::cos(r) - dy * std::sin(r);
            y = cy + dx * std::sin(r) + dy * std::cos(r);
        };
        turn(x1, y1);
        turn(x2, y2);
    }
    return {int64_t(std::round(x1)), int64_t(std::round(y1)), int64_t(std::round(x2)), int64_t(std::round(y2))};
}

void OdpFrameWriter::setLength(XElement& element, QStringView svgLocalName, int64_t emu)
{
    const std::optional<QString> current = element.odfAttr(kOdfSvgNs, svgLocalName);
    // The stored text is compared as EMU, not as characters, so a length written in another style
    // but with the same value keeps its text. One that yields no EMU value is written.
    if (const std::optional<int64_t> was = OdfUnits::emu(odfView(current)); was && std::llabs(*was - emu) <= 1)
        return;
    element.setAttribute(kOdfSvgNs, svgLocalName, OdfUnits::cm(emu),
                         OdfNames::standardPrefix(kOdfSvgNs).value_or(kFwSvgPrefix));
}

bool OdpFrameWriter::placeLine(XElement& element, const model::EmuFrame& frame)
{
    const bool unchanged = element.unchanged();
    const auto [x1, y1, x2, y2] = lineEnds(frame);
    setLength(element, u"x1", x1);
    setLength(element, u"y1", y1);
    setLength(element, u"x2", x2);
    setLength(element, u"y2", y2);
    if (!element.unchanged()) {
        element.removeAttribute(kOdfSvgNs, u"d");
        element.removeAttribute(kOdfSvgNs, u"viewBox");
    }
    // Reports the step from unchanged to changed. An element that was already changed on entry
    // gives false, even when its ends move again here.
    return unchanged && !element.unchanged();
}

bool OdpFrameWriter::place(XElement& element, const model::EmuFrame& frame)
{
    if (element.start() < 0)
        return false;
    // An svg:x1 attribute is enough to treat the element as a line, whatever its name.
    if (element.odfAttr(kOdfSvgNs, u"x1") || element.isNamed(kOdfDrawNs, u"line")
        || element.isNamed(kOdfDrawNs, u"connector") || element.isNamed(kOdfDrawNs, u"measure"))
        return placeLine(element, frame);

    XElement* geometry = element.element(kOdfDrawNs, u"enhanced-geometry");
    const OdfMirrors was = odfMirrorsOf(element);
    const bool hWas = was.horizontal;
    const bool vWas = was.vertical;
    const OdfFrame read = OdfFrames::read(element, hWas, vWas);
    const model::EmuFrame& current = read.frame;
    const bool unchanged = element.unchanged();

    // A skewed shape can't be described by position, size and rotation, so its transform is kept
    // and a step that maps the old box to the new one is added behind it. Only the box is compared
    // here.
    if (read.skewed) {
        if (frame.x() == current.x() && frame.y() == current.y() && frame.width() == current.width()
            && frame.height() == current.height())
            return false;
        // A side of length 0 can't be scaled to another length, and dividing by it must be
        // avoided, so its factor is 1.
        const double sx = current.width() == 0 ? 1.0 : double(frame.width()) / double(current.width());
        const double sy = current.height() == 0 ? 1.0 : double(frame.height()) / double(current.height());
        QString part;
        // Brings the old corner to the origin, scales, then moves to the new corner. Going from x
        // 360000, width 720000 to x 0, width 1440000 gives -1 cm, a factor of 2, then 0 cm. When
        // the size is the same, one translate is enough.
        if (sx != 1 || sy != 1)
            part = QStringLiteral("translate (") + fwCm(-double(current.x())) + u' ' + fwCm(-double(current.y()))
                + QStringLiteral(") scale (") + OdfUnits::fixed(9, sx) + u' ' + OdfUnits::fixed(9, sy)
                + QStringLiteral(") translate (") + fwCm(double(frame.x())) + u' ' + fwCm(double(frame.y())) + u')';
        else
            part = QStringLiteral("translate (") + fwCm(double(frame.x() - current.x())) + u' '
                + fwCm(double(frame.y() - current.y())) + u')';
        const QString old = element.odfAttr(kOdfDrawNs, u"transform").value_or(QString());
        element.setAttribute(kOdfDrawNs, u"transform", (old + u' ' + part).trimmed(), kFwDrawPrefix);
        return true;
    }

    setLength(element, u"width", frame.width());
    setLength(element, u"height", frame.height());
    // Uses the same 1 EMU tolerance as setLength, so rounding in the stored text doesn't count as
    // a move and cause the transform to be rewritten.
    const bool moved = std::llabs(frame.x() - current.x()) > 1 || std::llabs(frame.y() - current.y()) > 1
        || frame.rotation() != current.rotation();
    const bool resized =
        std::llabs(frame.width() - current.width()) > 1 || std::llabs(frame.height() - current.height()) > 1;
    if (frame.rotation() == 0 && !element.odfAttr(kOdfDrawNs, u"transform")) {
        setLength(element, u"x", frame.x());
        // A rotated shape needs a new transform even when only its size changed: it turns about
        // its centre, and the centre shifts with the size.
        setLength(element, u"y", frame.y());
    } else if (moved || (resized && current.rotation() != 0)) {
        // The transform carries the position of a rotated shape, so x and y go. Back at rotation 0
        // the reverse happens: the transform goes and x and y hold the position.
        if (frame.rotation() != 0) {
            element.removeAttribute(kOdfSvgNs, u"x");
            element.removeAttribute(kOdfSvgNs, u"y");
            element.setAttribute(kOdfDrawNs, u"transform", OdpPartWriter::transformText(frame), kFwDrawPrefix);
        } else {
            element.removeAttribute(kOdfDrawNs, u"transform");
            element.setAttribute(kOdfSvgNs, u"x", OdfUnits::cm(frame.x()), kFwSvgPrefix);
            element.setAttribute(kOdfSvgNs, u"y", OdfUnits::cm(frame.y()), kFwSvgPrefix);
        }
    }
    if (geometry) {
        // A flip that ends is removed, not written as "false", and an equal one isn't touched, so
        // the markup stays as read.
        if (frame.flipH() != hWas) {
            if (frame.flipH())
                geometry->setAttribute(kOdfDrawNs, u"mirror-horizontal", QStringLiteral("true"), kFwDrawPrefix);
            else
                geometry->removeAttribute(kOdfDrawNs, u"mirror-horizontal");
        }
        if (frame.flipV() != vWas) {
            if (frame.flipV())
                geometry->setAttribute(kOdfDrawNs, u"mirror-vertical", QStringLiteral("true"), kFwDrawPrefix);
            else
                geometry->removeAttribute(kOdfDrawNs, u"mirror-vertical");
        }
    }
    return unchanged && !element.unchanged();
}

} // namespace pellavo::formats
