/*
 * Reads and re-places a settled slide object: picks the table or chart out of its content, copies
 * it to another frame, and derives its outline on demand. The outline is kept in a memo that
 * depends on geometry, frame size and corner radius, so these must not change once it has been
 * read.
 */
#include "model/resolve/resolved_object.h"

#include "model/resolve/resolved_body.h"
#include "model/resolve/resolved_chart.h"
#include "model/resolve/resolved_table.h"

namespace pellavo::model {

Ref<ResolvedTable> ResolvedObject::table() const
{
    const auto* t = std::get_if<Ref<ResolvedTable>>(&content);
    return t ? *t : nullptr;
}

Ref<ResolvedChart> ResolvedObject::chart() const
{
    const auto* c = std::get_if<Ref<ResolvedChart>>(&content);
    return c ? *c : nullptr;
}

Ref<ResolvedObject> ResolvedObject::withFrame(const EmuFrame& newFrame) const
{
    // Built field by field into a new object, so the outline memo starts empty and is computed for
    // the new size, not carried over from the old one.
    auto copy = std::make_shared<ResolvedObject>();
    copy->object = object;
    copy->frame = EmuFrame(newFrame.x(), newFrame.y(), newFrame.width(), newFrame.height(), newFrame.rotation(),
                           frame.flipH(), frame.flipV());
    copy->appearance = appearance;
    copy->geometry = geometry;
    copy->inheritsFrom = inheritsFrom;
    copy->content = content;
    return copy;
}

const ShapeOutline& ResolvedObject::outline() const
{
    return m_outline.get([this] {
        static const Ref<ShapeGeometry> rect = PresetGeometry::make(QStringLiteral("rect"));
        // Lines and other objects without geometry still get an outline here, that of their
        // frame's rectangle.
        const ShapeGeometry& shape = geometry ? *geometry : *rect;
        return shape.outline(double(frame.width()), double(frame.height()), double(appearance.cornerRadius));
    });
}

QString ResolvedObject::toString() const
{
    return QStringLiteral("ResolvedObject(") + (object ? object->toString() : QStringLiteral("null"))
        + QStringLiteral(", ") + frame.toString() + u')';
}

} // namespace pellavo::model
