/*
 * Hashes guide lines and spacing marks over the four fields their equality compares, and writes a
 * guide line as text.
 */
#include "model/snapping/snap_marks.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"

namespace pellavo::model {

size_t GuideLine::hash() const
{
    return hashAll(vertical, position, start, end);
}

QString GuideLine::toString() const
{
    // The letter names the axis of the fixed position; the range runs along the other one.
    return QStringLiteral("GuideLine(") + (vertical ? u'x' : u'y') + QStringLiteral(" = ") + doubleText(position)
        + QStringLiteral(", ") + doubleText(start) + QStringLiteral("..") + doubleText(end) + u')';
}

size_t SpacingMark::hash() const
{
    return hashAll(vertical, position, start, end);
}

} // namespace pellavo::model
