/*
 * Copies position and size out of a frame, and hashes the same four fields that the defaulted
 * equality compares, so equal integer rectangles go into the hash with equal inputs.
 */
#include "model/geometry/emu_rect.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"
#include "model/geometry/emu_frame.h"

namespace pellavo::model {

EmuRect EmuRect::of(const EmuFrame& frame)
{
    return {frame.x(), frame.y(), frame.width(), frame.height()};
}

size_t EmuRect::hash() const
{
    return hashAll(x, y, width, height);
}

QString EmuRect::toString() const
{
    return QStringLiteral("EmuRect(") + intText(x) + QStringLiteral(", ") + intText(y)
        + QStringLiteral(", ") + intText(width) + QStringLiteral(" ") + QChar(0x00D7)
        + QStringLiteral(" ") + intText(height) + QLatin1Char(')');
}

} // namespace pellavo::model
