// Tables: cell fills, cell texts and merged border lines from a geometry that lays
// every cell out and grows rows whose text does not fit (a table only grows in
// height; its width stays the frame's). The geometry also serves text editing in
// cells, and is cached per resolved table.
#pragma once

#include "model/base/ref.h"
#include "model/geometry/affine.h"
#include "model/geometry/box.h"
#include "model/geometry/vec2.h"
#include "model/text/text_enums.h"
#include "render/drawlist/draw_path.h"
#include "render/text/body_layout.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo::model {
class TableModel;
struct ResolvedTable;
struct ResolvedTableStroke;
} // namespace pellavo::model

namespace pellavo::render {

class SlideTextLayouter;
struct ObjectBuild;
struct TextLayoutContext;

struct TableGeometry {
    // The table the geometry was computed for; a geometry from geometryOf keeps it
    // alive for as long as it is held.
    model::Ref<model::ResolvedTable> table;
    std::vector<double> columnOffsets; // columns + 1, from 0 to the placement width
    std::vector<double> rowOffsets;    // rows + 1, from 0 to the grown height
    std::vector<BodyLayoutRef> layouts; // one per resolved cell, in cell order

    // The box of cell `index` in the object's local points.
    [[nodiscard]] model::Box cellBox(size_t index) const;

    // Rows take the model's heights scaled to width × height and grow with their text. With
    // ownHeights (the rows' heights before the model was fitted to its frame, in the model's
    // units), rows stretched beyond their own heights give back what grown rows took beyond
    // the frame, in proportion to their own heights and never below their own height or text.
    [[nodiscard]] static TableGeometry compute(const TextLayoutContext& context,
                                               const std::function<QString(model::FieldKind)>& fieldText,
                                               const model::TableModel& model, SlideTextLayouter& layouter,
                                               const model::Ref<model::ResolvedTable>& table, double width,
                                               double height, const std::vector<int64_t>& ownHeights = {});
};

class TableBuilder {
public:
    static constexpr size_t kGeometriesPerTable = 5;

    static void build(ObjectBuild& build);

    // Cached per resolved table, up to five sizes, layouters and contexts; tables
    // whose text holds fields are laid out on every call. None unless the object is a
    // table with at least one resolved cell.
    [[nodiscard]] static std::shared_ptr<const TableGeometry> geometryOf(const ObjectBuild& build);
    [[nodiscard]] static bool hasFields(const model::Ref<model::ResolvedTable>& table);

    // One line per run of equal neighbouring strokes along one grid line.
    static void borderRuns(ObjectBuild& build, const model::Affine& transform,
                           const std::vector<std::optional<model::ResolvedTableStroke>>& strokes,
                           const std::function<model::Vec2(size_t)>& start,
                           const std::function<model::Vec2(size_t)>& end, double opacity);
    // Solid borders get square caps so that lines meeting at a corner close it.
    [[nodiscard]] static std::optional<DrawStroke> borderStroke(const model::ResolvedTableStroke& stroke,
                                                                double opacity);
};

} // namespace pellavo::render
