// ResolvedObject: one slide object with every inherited property settled.
//
// The resolver (resolver.h) builds these; painters, text layout, exporters, the
// editor and the format writers read them instead of walking the property cascade.
// A resolved object is immutable and has no equality of its own: a ResolveCache
// hands out the very same object while nothing it was made from has changed, so
// consumers compare pointers to skip work.
#pragma once

#include "model/base/once_memo.h"
#include "model/base/ref.h"
#include "model/geometry/emu_frame.h"
#include "model/objects/slide_object.h"
#include "model/resolve/resolved_appearance.h"
#include "model/shapes/shape_geometry.h"
#include "model/shapes/shape_outline.h"

#include <QString>

#include <variant>
#include <vector>

namespace pellavo::model {

struct ResolvedBody;
struct ResolvedChart;
struct ResolvedTable;

// The settled special content of a table or chart object; empty for other kinds.
using ResolvedContent = std::variant<std::monostate, Ref<ResolvedTable>, Ref<ResolvedChart>>;

struct ResolvedObject {
    Ref<SlideObject> object{}; // the object that was resolved; never null
    // The object's frame; without one, the nearest placeholder ancestor's; else the
    // zero frame.
    EmuFrame frame{};
    ResolvedAppearance appearance{};
    // Settled text; null for objects without text. A placeholder shape without text
    // of its own gets an empty body so that it shows the placeholder's text look.
    Ref<ResolvedBody> body{};
    // A shape's geometry or a picture's mask; null for other kinds (and for a
    // picture without mask).
    Ref<ShapeGeometry> geometry{};
    // The placeholders it inherits from, nearest first: the layout's, then the
    // master's. Empty without a placeholder link.
    std::vector<Ref<SlideObject>> inheritsFrom{};
    // A placeholder shape on a slide whose text is empty (the editor shows a prompt).
    bool emptyPlaceholder = false;
    ResolvedContent content{};

    // The table or chart content; null when the content is of the other kind or none.
    [[nodiscard]] Ref<ResolvedTable> table() const;
    [[nodiscard]] Ref<ResolvedChart> chart() const;

    // The same object, appearance, geometry, ancestors and content placed at frame's
    // position, size and rotation, keeping this object's own flips; no body and not
    // an empty placeholder (the caller draws text separately). Always a new value.
    [[nodiscard]] Ref<ResolvedObject> withFrame(const EmuFrame& newFrame) const;

    // The object at t between a (outgoing) and b (incoming) for the morph
    // transition; null unless both are shapes, pictures of the same media or
    // connectors of the same kind and adjust count, with appearances and geometries
    // that interpolate (morph_interpolation.h). The result is b's object (a picture
    // with crop, brightness and contrast interpolated; a connector with its adjust
    // values interpolated) at EmuFrame::lerp of the frames, with b's ancestors, no
    // body and no content. Always a new value.
    [[nodiscard]] static Ref<ResolvedObject> lerp(const ResolvedObject& a, const ResolvedObject& b, double t);

    // The outline of the geometry (the preset "rect" when there is none) at the
    // frame's width and height in EMU, with the resolved corner radius. Computed on
    // first read and kept; thread-safe. Never fails.
    [[nodiscard]] const ShapeOutline& outline() const;

    // "ResolvedObject(shape(o_1), EmuFrame(...))"
    [[nodiscard]] QString toString() const;

private:
    OnceMemo<ShapeOutline> m_outline;
};

} // namespace pellavo::model
