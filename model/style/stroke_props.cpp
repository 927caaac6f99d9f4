/*
 * Merges line properties field by field and remaps the media of their fill. Strokes are handed
 * around by shared reference: a result equal to an input is returned as that same pointer where
 * the code can tell cheaply, and changes are made on a new object.
 */
#include "model/style/stroke_props.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"

namespace pellavo::model {

const Ref<StrokeProps>& StrokeProps::empty()
{
    static const Ref<StrokeProps> stroke = makeRef<StrokeProps>();
    return stroke;
}

bool StrokeProps::isEmpty() const
{
    return !fill && !width && !dash && !cap && !join && !headEnd && !tailEnd && !alignment;
}

Ref<StrokeProps> StrokeProps::inherit(const Ref<StrokeProps>& stroke, const Ref<StrokeProps>& fallback)
{
    // The pointer test spares the shared empty stroke the check of its fields. A null stroke turns
    // into empty() here, so the result is not null.
    if (!fallback || fallback == empty() || fallback->isEmpty())
        return stroke ? stroke : empty();
    if (!stroke)
        return fallback;
    const StrokeProps& a = *stroke;
    const StrokeProps& b = *fallback;
    StrokeProps out;
    // Being set decides, not the value: a width set to 0 wins over a fallback width of 12700, and
    // a NoFill object stops the fallback's fill.
    out.fill = a.fill ? a.fill : b.fill;
    out.width = a.width ? a.width : b.width;
    out.dash = a.dash ? a.dash : b.dash;
    out.cap = a.cap ? a.cap : b.cap;
    out.join = a.join ? a.join : b.join;
    out.headEnd = a.headEnd ? a.headEnd : b.headEnd;
    out.tailEnd = a.tailEnd ? a.tailEnd : b.tailEnd;
    out.alignment = a.alignment ? a.alignment : b.alignment;
    return makeRef<StrokeProps>(std::move(out));
}

QStringList StrokeProps::mediaIds() const
{
    return fill ? fill->mediaIds() : QStringList{};
}

Ref<StrokeProps> StrokeProps::withMediaIds(const Ref<StrokeProps>& stroke, const MediaIdMap& mapId)
{
    if (!stroke)
        return stroke;
    Ref<Fill> fill = Fill::withMediaId(stroke->fill, mapId);
    // An unchanged fill lets the caller keep sharing the stroke; otherwise the copy carries the
    // other seven fields over.
    if (fill == stroke->fill)
        return stroke;
    StrokeProps copy = *stroke;
    copy.fill = std::move(fill);
    return makeRef<StrokeProps>(std::move(copy));
}

bool StrokeProps::operator==(const StrokeProps& o) const
{
    // An unset field equals only another unset one, so width 0 and no width differ.
    return fillEquals(fill, o.fill) && width == o.width && dash == o.dash && cap == o.cap && join == o.join
        && headEnd == o.headEnd && tailEnd == o.tailEnd && alignment == o.alignment;
}

size_t StrokeProps::hash() const
{
    return hashAll(fill, width, dash, cap, join, headEnd, tailEnd, alignment);
}

QString StrokeProps::toString() const
{
    // Cap, join, arrow ends and alignment are left out, so unequal strokes can print the same
    // text.
    QStringList parts;
    if (fill)
        parts << fill->toString();
    if (width)
        parts << QStringLiteral("w=") + intText(*width);
    if (dash)
        parts << dash->toString();
    return QStringLiteral("StrokeProps(") + parts.join(QStringLiteral(", ")) + u')';
}

} // namespace pellavo::model
