// Moves drawing elements read from a file to a new frame, touching as little
// of them as possible, and the end points of line frames.
//
// A kept element (an object the model does not understand, or one the
// patcher rewrites in place) keeps its own markup; only the lengths and the
// transform that actually differ are written, so an element moved by less
// than one EMU stays byte for byte as it was.
#pragma once

#include <QStringView>

#include <array>
#include <cstdint>

namespace pellavo::model {
class EmuFrame;
} // namespace pellavo::model

namespace pellavo::formats {

class XElement;

class OdpFrameWriter {
public:
    // (x1, y1, x2, y2) in whole EMU: the corners swapped by the flips, then
    // turned about the frame's centre by its rotation.
    [[nodiscard]] static std::array<int64_t, 4> lineEnds(const model::EmuFrame& frame);
    // Puts an element read from a file at frame. True when the element was
    // still as read and is changed now; an element made in memory is left alone.
    static bool place(XElement& element, const model::EmuFrame& frame);
    // The same for lines, connectors and measures (svg:x1 ... svg:y2); a stored
    // route (svg:d, svg:viewBox) no longer fits once the element changed.
    static bool placeLine(XElement& element, const model::EmuFrame& frame);
    // Writes one svg length unless the element already holds it within 1 EMU.
    static void setLength(XElement& element, QStringView svgLocalName, int64_t emu);
};

} // namespace pellavo::formats
