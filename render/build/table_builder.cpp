/*
 * Turns a resolved table into draw ops in two stages: a geometry of column offsets, row offsets
 * and cell layouts, then fills, texts and border lines read from it. Geometries sit in a
 * process-wide cache keyed weakly by table; its one mutex is released while cells are laid out.
 * Tables with field texts bypass the stored geometries. Within a geometry the order matters:
 * column widths decide the text heights, these decide the rows, and only settled rows give the
 * height for the final layouts.
 */
#include "render/build/table_builder.h"

#include "model/objects/table_object.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolved_table.h"
#include "model/table/table_model.h"
#include "render/build/object_build.h"
#include "render/build/connector_builder.h"
#include "render/drawlist/draw_text.h"
#include "render/drawlist/paints.h"
#include "render/fonts/font_registry.h"
#include "render/text/slide_text_layouter.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace pellavo::render {

namespace {

// A point is 12700 EMU, so a stroke width of 25400 becomes 2 points.
constexpr double kTablePointsPerEmu = 1.0 / 12700.0;

// The font revision is part of the key: a newly loaded face must lay the cells out
// again, as it does every other text.
struct GeometryKey {
    double width = 0;
    double height = 0;
    uint64_t layouter = 0;
    int64_t fontRevision = 0;
    TextLayoutContext context;

    // Doubles are compared exactly, so a size that differs only in its last bit counts as another
    // geometry.
    bool operator==(const GeometryKey&) const = default;
};

struct TableEntry {
    // Empty until hasFields first scans the cells. The answer then stays for the entry's life, so
    // it relies on the table's bodies not gaining or losing fields.
    std::optional<bool> withFields;
    // Each geometry's `table` points at the entry's table without owning it: a kept
    // geometry that held its table would keep its own key alive, and every table
    // ever drawn would stay, with its cells' bodies, layouts and the model behind them.
    std::vector<std::pair<GeometryKey, std::shared_ptr<const TableGeometry>>> geometries;
};

// A kept geometry as handed out: it holds the table it was computed for, so that
// the table lives while the geometry is used; the same geometry object every time.
std::shared_ptr<const TableGeometry> handOut(const std::shared_ptr<const TableGeometry>& kept,
                                             const model::Ref<model::ResolvedTable>& table)
{
    struct Held {
        model::Ref<model::ResolvedTable> table;
        std::shared_ptr<const TableGeometry> geometry;
    };
    auto held = std::make_shared<const Held>(Held{table, kept});
    // The aliasing constructor counts references on Held but points at the geometry, so a caller's
    // handle survives the cache dropping its own. The geometry's table member owns nothing, so a
    // copy of that member alone does not keep the table alive.
    return std::shared_ptr<const TableGeometry>(held, held->geometry.get());
}

// Per resolved table, held weakly: an entry goes with its table.
struct TableCaches {
    // Guards the map, sweepAt and the contents of each entry. entryFor does not lock, so its
    // callers hold this for as long as they use the returned reference.
    std::mutex mutex;
    // owner_less orders by control block, not address: expired keys keep their place in the map,
    // and a new table at a reused address does not match an old entry.
    std::map<std::weak_ptr<const model::ResolvedTable>, TableEntry,
             std::owner_less<std::weak_ptr<const model::ResolvedTable>>>
        entries;
    size_t sweepAt = 64;

    TableEntry& entryFor(const model::Ref<model::ResolvedTable>& table)
    {
        if (const auto it = entries.find(table); it != entries.end())
            return it->second;
        // Expired entries are swept only when the map reaches sweepAt, which then becomes twice
        // the survivors but at least 64: 50 survivors give 100, 10 give 64. This spreads the cost
        // of the scans over many inserts.
        if (entries.size() >= sweepAt) {
            std::erase_if(entries, [](const auto& entry) { return entry.first.expired(); });
            sweepAt = std::max<size_t>(64, 2 * entries.size());
        }
        return entries[table];
    }
};

TableCaches& tableCaches()
{
    static TableCaches caches;
    return caches;
}

// Transforms the four corners instead of the box, so a rotated table gets rotated cells and not
// their bounding boxes.
model::PathData tableCellRectPath(const model::Box& box, const model::Affine& t)
{
    return model::PathData::polygon({{box.x, box.y},
                                     {box.x + box.width, box.y},
                                     {box.x + box.width, box.y + box.height},
                                     {box.x, box.y + box.height}})
        .transform(t);
}

// A table whose frame is taller than its rows stretches them to fill it; when rows then grow
// with their text past the frame, the stretched rows give the growth back, sharing what is
// left of the frame in proportion to their own heights, none below its own height or its
// text. Rows a merged cell spans keep their height. A table whose rows fill its frame as
// they are is left alone: its rows only grow.
void giveBackStretch(std::vector<double>& heights, const std::vector<double>& fitted,
                     const std::vector<int64_t>& own, double scale, const std::vector<double>& contentHeights,
                     const std::vector<model::ResolvedTableCellAt>& cells, double frameHeight)
{
    const size_t r = heights.size();
    double total = 0;
    for (double h : heights)
        total += h;
    if (total <= frameHeight + 1e-6)
        return;
    std::vector<double> floor(r, 0.0);
    std::vector<bool> fixed(r, false);
    for (size_t i = 0; i < r; ++i) {
        // Own heights are in the model's units; scale brings them to those of heights. A negative
        // one counts as zero.
        floor[i] = double(std::max<int64_t>(own[i], 0)) * scale;
        // Grown rows, and rows with no room above their own height, stay as they are.
        fixed[i] = heights[i] > fitted[i] + 1e-6 || heights[i] <= floor[i] + 1e-6;
    }
    // Text in a single-row cell raises that row's floor. Text in a merged cell needs the sum of
    // its rows, which no single floor can express, so those rows are fixed.
    for (size_t i = 0; i < cells.size(); ++i) {
        const auto& cell = cells[i];
        if (cell->rowSpan == 1)
            floor[size_t(cell.row)] = std::max(floor[size_t(cell.row)], contentHeights[i]);
        else
            for (int row = cell.row; row < cell.row + cell->rowSpan && size_t(row) < r; ++row)
                fixed[size_t(row)] = true;
    }
    // Shares of what is left, fixing each row that would fall below its floor, until every
    // share holds.
    for (bool settled = false; !settled;) {
        // Example with scale 1 and a frame of 80: own heights 10, 20, 10 were fitted to 20, 40,
        // 20, the third row grew to 40 and the first row's text needs 15. The first pass shares 40
        // as 13.3 and 26.7, so the first row is fixed at 15. The second pass gives the remaining
        // 25 to the second row: 15 + 25 + 40 = 80. Each unsettled pass fixes at least one row, so
        // the loop ends.
        settled = true;
        double left = frameHeight;
        double weight = 0;
        for (size_t i = 0; i < r; ++i) {
            if (fixed[i])
                left -= heights[i];
            else
                weight += double(own[i]);
        }
        // With no row left to shrink, the heights stand even if the table stays taller than its
        // frame. This also prevents a division by zero below.
        if (weight <= 0)
            return;
        // left is negative when the fixed rows alone exceed the frame; counted as zero, it sends
        // each remaining row with a positive floor to that floor.
        for (size_t i = 0; i < r; ++i)
            if (!fixed[i] && std::max(left, 0.0) * double(own[i]) / weight < floor[i]) {
                heights[i] = floor[i];
                fixed[i] = true;
                settled = false;
            }
        if (settled)
            for (size_t i = 0; i < r; ++i)
                if (!fixed[i])
                    heights[i] = left * double(own[i]) / weight;
    }
}

TableGeometry makeTableGeometry(const ObjectBuild& build, const model::Ref<model::ResolvedTable>& table)
{
    // The cast relies on geometryOf having checked the object's kind.
    const auto& object = build.resolved->object->as<model::TableObject>();
    const model::Ref<model::TableModel> normalized = object.model()->normalized();
    int64_t width = 0;
    int64_t height = 0;
    if (const auto& frame = object.base().frame) {
        width = frame->width();
        height = frame->height();
    } else {
        width = normalized->totalWidth();
        height = normalized->totalHeight();
    }
    // Fitting replaces the row heights, so the normalized ones are passed along too: compute needs
    // them to tell stretch that can be given back from a row's own height.
    const model::Ref<model::TableModel> fitted = normalized->fittedTo(width, height);
    return TableGeometry::compute(build.context, build.fieldText, *fitted, build.layouter, table, build.placement.width,
                                  build.placement.height, normalized->rowHeights);
}

} // namespace

// There is one more offset than columns or rows, so the far edge of a span can be read directly:
// with column offsets 0, 50, 120, 200, a cell at column 1 spanning 2 has x 50 and width 150.
model::Box TableGeometry::cellBox(size_t index) const
{
    const model::ResolvedTableCellAt& cell = table->cells()[index];
    const double x = columnOffsets[size_t(cell.column)];
    const double y = rowOffsets[size_t(cell.row)];
    return {x, y, columnOffsets[size_t(cell.column + cell->columnSpan)] - x,
            rowOffsets[size_t(cell.row + cell->rowSpan)] - y};
}

TableGeometry TableGeometry::compute(const TextLayoutContext& context,
                                     const std::function<QString(model::FieldKind)>& fieldText,
                                     const model::TableModel& model, SlideTextLayouter& layouter,
                                     const model::Ref<model::ResolvedTable>& table, double width, double height,
                                     const std::vector<int64_t>& ownHeights)
{
    const size_t n = size_t(table->model->columnCount());
    const size_t r = size_t(table->model->rowCount());
    double widthSum = 0;
    for (int64_t w : model.columnWidths)
        widthSum += double(w);
    double heightSum = 0;
    for (int64_t h : model.rowHeights)
        heightSum += double(h);
    // Factors from model units to placement units; a zero sum gives 0 instead of a division by
    // zero.
    const double sx = widthSum > 0 ? width / widthSum : 0;
    const double sy = heightSum > 0 ? height / heightSum : 0;

    TableGeometry geometry;
    geometry.table = table;
    geometry.columnOffsets.reserve(n + 1);
    geometry.columnOffsets.push_back(0);
    double running = 0;
    for (size_t i = 0; i < n; ++i) {
        // The counts come from the resolved table but the sizes from the model; a column the model
        // lacks gets no width.
        running += (i < model.columnWidths.size() ? double(model.columnWidths[i]) : 0.0) * sx;
        geometry.columnOffsets.push_back(running);
    }
    // Sets the right edge exactly, since the running sum can miss the width by a rounding error.
    if (n >= 1)
        geometry.columnOffsets.back() = width;
    std::vector<double> rowHeights(r);
    for (size_t i = 0; i < r; ++i)
        rowHeights[i] = (i < model.rowHeights.size() ? double(model.rowHeights[i]) : 0.0) * sy;
    // Copied before any growth, because giveBackStretch recognises grown rows by comparing with
    // these.
    const std::vector<double> fittedHeights = rowHeights;

    const auto lookup = fieldLookupOf(fieldText);
    const auto& cells = table->cells();
    std::vector<model::Ref<model::ResolvedBody>> bodies;
    std::vector<double> cellWidths;
    bodies.reserve(cells.size());
    cellWidths.reserve(cells.size());
    for (const auto& cell : cells) {
        bodies.push_back(model::ResolvedBody::fillFields(cell->body, lookup));
        cellWidths.push_back(std::max(0.0, geometry.columnOffsets[size_t(cell.column + cell->columnSpan)]
                                               - geometry.columnOffsets[size_t(cell.column)]));
    }
    std::vector<double> contentHeights(cells.size());
    // This layout only measures: the text's height at the cell's width is needed before the cell's
    // height can be known, hence the 0.
    for (size_t i = 0; i < cells.size(); ++i)
        contentHeights[i] = layouter.layoutShared(bodies[i], cellWidths[i], 0, context)->contentHeight();
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i]->rowSpan == 1)
            rowHeights[size_t(cells[i].row)] = std::max(rowHeights[size_t(cells[i].row)], contentHeights[i]);
    // Merged cells come after the single-row ones, so they add only what their rows still lack.
    // Rows of 20 and 30 under a text of 65 lack 15, and the last row becomes 45.
    for (size_t i = 0; i < cells.size(); ++i) {
        const auto& cell = cells[i];
        if (cell->rowSpan <= 1)
            continue;
        double spanned = 0;
        for (int row = cell.row; row < cell.row + cell->rowSpan; ++row)
            spanned += rowHeights[size_t(row)];
        const double missing = contentHeights[i] - spanned;
        if (missing > 0)
            rowHeights[size_t(cell.row + cell->rowSpan - 1)] += missing;
    }
    // Skipped when ownHeights is left out or does not match the row count.
    if (ownHeights.size() == r)
        giveBackStretch(rowHeights, fittedHeights, ownHeights, sy, contentHeights, cells, height);
    geometry.rowOffsets.reserve(r + 1);
    geometry.rowOffsets.push_back(0);
    running = 0;
    for (double h : rowHeights) {
        running += h;
        geometry.rowOffsets.push_back(running);
    }
    geometry.layouts.reserve(cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        const auto& cell = cells[i];
        const double cellHeight =
            geometry.rowOffsets[size_t(cell.row + cell->rowSpan)] - geometry.rowOffsets[size_t(cell.row)];
        // Laid out again with the same body and width, now that the cell's final height is known.
        geometry.layouts.push_back(layouter.layoutShared(bodies[i], cellWidths[i], cellHeight, context));
    }
    return geometry;
}

// Takes the cache mutex itself, so it must not be called with that mutex held: std::mutex is not
// recursive.
bool TableBuilder::hasFields(const model::Ref<model::ResolvedTable>& table)
{
    TableCaches& caches = tableCaches();
    std::lock_guard lock(caches.mutex);
    TableEntry& entry = caches.entryFor(table);
    if (!entry.withFields) {
        entry.withFields = std::any_of(table->cells().begin(), table->cells().end(),
                                       [](const auto& cell) { return cell->body && cell->body->hasFields(); });
    }
    return *entry.withFields;
}

std::shared_ptr<const TableGeometry> TableBuilder::geometryOf(const ObjectBuild& build)
{
    const model::Ref<model::ResolvedTable> table = build.resolved->table();
    if (!table || build.resolved->object->kind() != model::EntityKind::tableObject || table->cells().empty())
        return nullptr;
    // The field texts are not part of GeometryKey, so a kept geometry could show old ones. This
    // geometry owns its table and needs no handOut.
    if (hasFields(table))
        return std::make_shared<const TableGeometry>(makeTableGeometry(build, table));
    const GeometryKey key{build.placement.width, build.placement.height, build.layouter.serial(),
                          build.layouter.registry().revision(), build.context};
    TableCaches& caches = tableCaches();
    {
        // The lock ends with this block so that a long layout does not hold up other threads; two
        // of them may then compute the same geometry.
        std::lock_guard lock(caches.mutex);
        for (const auto& [stored, geometry] : caches.entryFor(table).geometries)
            if (stored == key)
                return handOut(geometry, table);
    }
    TableGeometry made = makeTableGeometry(build, table);
    // An empty owner with a raw pointer makes a reference that does not own. It has to be set
    // before the geometry is stored, or the cache would keep its own weak key from expiring.
    made.table = model::Ref<model::ResolvedTable>(model::Ref<model::ResolvedTable>(), table.get());
    auto geometry = std::make_shared<const TableGeometry>(std::move(made));
    std::lock_guard lock(caches.mutex);
    // Looked up anew, since a reference from the first lock may not be used across the unlocked
    // stretch. A sixth key clears the five kept geometries; those already handed out live on.
    auto& geometries = caches.entryFor(table).geometries;
    if (geometries.size() >= kGeometriesPerTable)
        geometries.clear();
    geometries.emplace_back(key, geometry);
    return handOut(geometry, table);
}

// Ops are added as all fills, then all texts, then horizontal and vertical borders, so no cell's
// fill comes after a neighbour's text or border in the list.
void TableBuilder::build(ObjectBuild& build)
{
    const std::shared_ptr<const TableGeometry> geometry = geometryOf(build);
    if (!geometry) {
        MarkerBuilder::box(build);
        return;
    }
    const model::Affine& t = build.placement.transform;
    const double opacity = build.resolved->appearance.opacity;
    const QString& id = build.objectId();
    const model::ResolvedTable& table = *geometry->table;

    for (size_t i = 0; i < table.cells().size(); ++i) {
        const model::Box box = geometry->cellBox(i);
        if (model::Ref<DrawFill> fill = solidFillFor(table.cells()[i].fill(), FillSpace{box, t},
                                                     model::PathFillMode::norm, opacity))
            build.ops.push_back(DrawPath::make(id, tableCellRectPath(box, t), std::move(fill)));
    }
    for (size_t i = 0; i < table.cells().size(); ++i) {
        const BodyLayoutRef& layout = geometry->layouts[i];
        if (!layout)
            continue;
        const auto [box, frame] = Placement::boxFrame(build.placement, geometry->cellBox(i));
        if (model::Ref<DrawText> text = layout->drawText(id, frame))
            build.ops.push_back(std::move(text));
    }
    const auto& cols = geometry->columnOffsets;
    const auto& rows = geometry->rowOffsets;
    for (size_t b = 0; b < table.horizontalEdges.size() && b < rows.size(); ++b) {
        borderRuns(
            build, t, *table.horizontalEdges[b], [&](size_t i) { return model::Vec2{cols[i], rows[b]}; },
            [&](size_t j) { return model::Vec2{cols[std::min(j + 1, cols.size() - 1)], rows[b]}; }, opacity);
    }
    for (size_t b = 0; b < cols.size(); ++b) {
        // Vertical edges are stored per row, so the strokes of one grid line are gathered down the
        // rows first. A row without an edge at this position leaves a gap.
        std::vector<std::optional<model::ResolvedTableStroke>> strokes;
        strokes.reserve(table.rows.size());
        for (const auto& row : table.rows)
            strokes.push_back(b < row->verticalEdges->size() ? (*row->verticalEdges)[b] : std::nullopt);
        borderRuns(
            build, t, strokes, [&](size_t i) { return model::Vec2{cols[b], rows[std::min(i, rows.size() - 1)]}; },
            [&](size_t j) { return model::Vec2{cols[b], rows[std::min(j + 1, rows.size() - 1)]}; }, opacity);
    }
}

// start and end map a segment's index to its two ends. Strokes A, A, none, B give one line from
// start(0) to end(1) and another from start(3) to end(3); a dash pattern thus runs on across equal
// cells.
void TableBuilder::borderRuns(ObjectBuild& build, const model::Affine& transform,
                              const std::vector<std::optional<model::ResolvedTableStroke>>& strokes,
                              const std::function<model::Vec2(size_t)>& start,
                              const std::function<model::Vec2(size_t)>& end, double opacity)
{
    for (size_t i = 0; i < strokes.size(); ++i) {
        if (!strokes[i])
            continue;
        const size_t first = i;
        while (i + 1 < strokes.size() && strokes[i + 1] == strokes[i])
            ++i;
        if (std::optional<DrawStroke> stroke = borderStroke(*strokes[i], opacity)) {
            // The end points are transformed before the line is built, so the stroke width is not
            // scaled with them.
            const model::Vec2 a = transform.apply(start(first));
            const model::Vec2 b = transform.apply(end(i));
            build.ops.push_back(DrawPath::make(build.objectId(), model::PathData::line(a.x, a.y, b.x, b.y), nullptr,
                                               std::move(stroke)));
        }
    }
}

std::optional<DrawStroke> TableBuilder::borderStroke(const model::ResolvedTableStroke& stroke, double opacity)
{
    const std::optional<uint32_t> argb = Paints::argbOf(stroke.fill, opacity);
    // The top byte is alpha: a fully transparent border gives no op.
    if (!argb || (*argb >> 24) == 0)
        return std::nullopt;
    const double width = double(stroke.width) * kTablePointsPerEmu;
    std::optional<std::vector<double>> dashes = Paints::dashPattern(stroke.dash, width);
    // Solid lines ignore the stroke's own cap. Dashed ones use it, because a square cap would
    // lengthen every dash by half the line width at each end and narrow the gaps.
    DrawCap cap = DrawCap::square;
    if (dashes) {
        switch (stroke.cap) {
        case model::LineCap::flat: cap = DrawCap::butt; break;
        case model::LineCap::round: cap = DrawCap::round; break;
        case model::LineCap::square: cap = DrawCap::square; break;
        }
    }
    return DrawStroke{width, *argb, std::move(dashes), cap, DrawJoin::miter, DrawStrokeAlign::center};
}

} // namespace pellavo::render
