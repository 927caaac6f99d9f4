// Table resolution: the content resolver of table objects. A TableModel becomes a
// ResolvedTable whose cells carry settled fills, resolved text and side strokes,
// and whose shared grid edges each carry the one stroke drawn there.
#pragma once

#include "model/resolve/object_resolution.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolved_table.h"
#include "model/style/stroke_props.h"

#include <memory>

namespace pellavo::model {

class TableResolution {
public:
    // The resolved table of a TableObject's model; monostate for any other object.
    [[nodiscard]] static ResolvedContent resolveContent(const ObjectResolution& context, const SlideObject& object);
    // The resolved table of a model in a context.
    [[nodiscard]] static Ref<ResolvedTable> resolveTable(const ObjectResolution& context, const TableModel& model);
    // A border as a drawn stroke: none without a visible fill or with a width of 0 or
    // less; 12700 EMU, solid and flat when unset.
    [[nodiscard]] static OptionalTableStroke strokeOf(const ObjectResolution& context, const StrokeProps& border);

private:
    // The steps of resolveTable, over the table they build.
    class Build;
    // One visible cell of a normalised model around its freshly resolved text, whose
    // frame properties it narrows to what a cell takes.
    [[nodiscard]] static ResolvedTableCell settleCell(const ObjectResolution& context, const TableModel& model,
                                                      int row, int column, std::shared_ptr<ResolvedBody> body);
};

} // namespace pellavo::model
