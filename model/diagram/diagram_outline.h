// A diagram's items as the plain outline text its editor shows: one item a line,
// the nesting given by the leading indentation.
//
// Writing uses one tab a level. Reading counts a tab or two spaces as a level (a
// lone space counts nothing) and keeps levels relative: a line indented deeper
// than the one before becomes its child however deep it goes.
#pragma once

#include "model/diagram/diagram_item.h"

#include <QString>

namespace pellavo::model {

struct DiagramOutline {
    // No trailing line feed; tabs and line breaks inside a text become one space.
    [[nodiscard]] static QString format(const DiagramItems& items);
    // Never fails; blank lines are no items. Limits are checked by DiagramLimits.
    [[nodiscard]] static DiagramItems parse(const QString& text);
};

} // namespace pellavo::model
