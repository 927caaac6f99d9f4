// Pointer input on a table: taps and double taps in cells, hover cursors, and the
// three drags the table hands the controller (a cell range, text inside the open
// cell, a row or column divider). Selection frame handles always win over the table.
#include "engine/table_edit/slide_table_editing.h"

#include "engine/editor/editor_controller.h"
#include "engine/editor/gesture_transaction.h"
#include "engine/editor/tools/pointer_tool.h"
#include "engine/text_edit/slide_text_editing.h"
#include "model/edits/table_ops.h"
#include "model/objects/table_object.h"
#include "model/table/table_model.h"
#include "render/build/table_builder.h"

#include <cmath>

namespace pellavo::engine {

using namespace model;

namespace {

constexpr double kDividerReach = 4; // view pixels

// A handler made for one drag: it never sees taps or hovers of its own.
class TableDrag : public PointerTool {
public:
    TableDrag(EditorController& controller, SlideTableEditing& editing) : PointerTool(controller), m_editing(editing) {}

    void tap(EditorController&, const ToolPoint&) override {}
    void doubleTap(EditorController&, const ToolPoint&) override {}
    EditorCursor hover(EditorController&, PointerKind, double, double) override { return cursor(); }

protected:
    SlideTableEditing& m_editing;
};

// Selects a range of cells, from the pressed cell to the one under the pointer.
class CellDrag final : public TableDrag {
public:
    using TableDrag::TableDrag;

    // The pointer has already moved when a drag is recognised, so the press position picks the
    // first cell and the current one is then applied as a first update.
    DragOutcome dragStart(EditorController& controller, const ToolPoint& point, double pressX, double pressY) override
    {
        const auto pressed = m_editing.cellAtView(pressX, pressY);
        if (!pressed)
            return DragOutcome::navigate;
        // Saved before the selection changes, so that dragCancel() can put back the range from
        // before the press.
        m_saved = m_editing.state().value();
        m_active = true;
        // With the add-to-selection intent the existing anchor stays, and the drag extends the old
        // range instead of starting a new one.
        if (!point.intents.addToSelection)
            m_editing.selectCell(pressed->row, pressed->column);
        dragUpdate(controller, point.intents, point.x, point.y);
        return DragOutcome::tool;
    }
    void dragUpdate(EditorController& controller, const GestureIntents&, double x, double y) override
    {
        const auto& id = m_editing.state().value().tableId;
        // The table can disappear or lose its grid while the pointer is down; such updates are
        // ignored.
        if (!id || !m_editing.gridFor(*id) || !m_editing.editedTable())
            return;
        auto cell = m_editing.cellAtView(x, y);
        // Outside the table the nearest cell takes over, so the range keeps following the pointer
        // past the edges.
        if (!cell)
            cell = m_editing.nearestCell(controller.viewport().toSlide(x, y));
        if (cell)
            m_editing.selectCell(cell->row, cell->column, false, true);
    }
    void dragEnd(EditorController&, const GestureIntents&, double, double) override { m_active = false; }
    void dragCancel(EditorController&) override
    {
        m_active = false;
        if (m_saved && m_saved->tableId)
            m_editing.state().set(*m_saved);
    }
    [[nodiscard]] bool isActive() const override { return m_active; }

private:
    bool m_active = false;
    std::optional<TableEditState> m_saved;
};

// Selects text inside the open cell by passing the pointer on to its text session. The press sets
// the start of the selection and each update its end; cancelling ends the drag but leaves the text
// selection where it is.
class TextDrag final : public TableDrag {
public:
    using TableDrag::TableDrag;

    DragOutcome dragStart(EditorController& controller, const ToolPoint& point, double pressX, double pressY) override
    {
        const auto session = SlideTextEditing::of(controller).session().value();
        const auto at = m_editing.textPointAt(pressX, pressY);
        if (!session || !at)
            return DragOutcome::navigate;
        m_active = true;
        session->pressAt(at->x, at->y);
        dragUpdate(controller, point.intents, point.x, point.y);
        return DragOutcome::tool;
    }
    void dragUpdate(EditorController& controller, const GestureIntents&, double x, double y) override
    {
        // The session is looked up on every update and not kept, so a drag that outlives its
        // session simply stops having an effect.
        const auto session = SlideTextEditing::of(controller).session().value();
        if (const auto at = m_editing.textPointAt(x, y); session && at)
            session->dragTo(at->x, at->y);
    }
    void dragEnd(EditorController&, const GestureIntents&, double, double) override { m_active = false; }
    void dragCancel(EditorController&) override { m_active = false; }
    [[nodiscard]] bool isActive() const override { return m_active; }
    [[nodiscard]] EditorCursor cursor() const override { return EditorCursor::text; }

private:
    bool m_active = false;
};

// Resizes a column or row by its divider. Grid and model are captured at the start, and every
// update computes the size anew from them and the total pointer movement. Rounding therefore does
// not add up, and returning to the start point gives the first size again. The transaction holds
// the updates together until the drag ends or is cancelled.
class DividerDrag final : public TableDrag {
public:
    // The index names an edge, not a cell: edge i closes column or row i - 1. It must be at least
    // 1, which dividerAt() ensures by starting its search there.
    DividerDrag(EditorController& controller, SlideTableEditing& editing, QString tableId, bool vertical, int index)
        : TableDrag(controller, editing), m_tableId(std::move(tableId)), m_vertical(vertical), m_index(index)
    {
    }
    DragOutcome dragStart(EditorController& controller, const ToolPoint& point, double pressX, double pressY) override
    {
        const auto grid = m_editing.gridFor(m_tableId);
        const auto local = grid ? grid->toLocal(controller.viewport().toSlide(pressX, pressY)) : std::nullopt;
        if (!local)
            return DragOutcome::navigate;
        if (SlideTextEditing::of(controller).cellTarget())
            SlideTextEditing::of(controller).close();
        m_grid = grid;
        m_model = grid->table->fittedModel();
        m_start = m_vertical ? local->x : local->y;
        m_transaction = std::make_unique<GestureTransaction>(controller, QStringList{m_tableId});
        dragUpdate(controller, point.intents, point.x, point.y);
        return DragOutcome::tool;
    }
    void dragUpdate(EditorController& controller, const GestureIntents&, double x, double y) override
    {
        if (!m_grid || !m_model || !m_transaction)
            return;
        const auto local = m_grid->toLocal(controller.viewport().toSlide(x, y));
        if (!local)
            return;
        const TableModel& model = *m_model;
        const double along = m_vertical ? local->x : local->y;
        const double placed = m_vertical ? m_grid->placement.width : m_grid->placement.height;
        const double total = double(m_vertical ? model.totalWidth() : model.totalHeight());
        // Converts grid distances to model units. A model width of 6,000,000 shown over 600 gives
        // 10,000 per unit, so moving 12.5 adds 125,000. The fixed factor avoids dividing by zero
        // when the placement has no extent.
        const double scale = placed > 0 ? total / placed : 12700;
        const int64_t delta = int64_t(std::round((along - m_start) * scale));
        Ref<TableModel> changed;
        if (m_vertical) {
            const int column = m_index - 1;
            // False for the table's right edge, which has no column after it: with three columns,
            // edges 1 and 2 are inner and edge 3 is not.
            const bool inner = m_index < model.columnCount();
            changed = TableOps::withColumnWidth(m_model, column, model.columnWidths[size_t(column)] + delta, inner);
        } else {
            const auto& rows = m_grid->rowEdges();
            const int row = m_index - 1;
            // A row grown by its text resizes from the height it shows.
            const int64_t shown = int64_t(std::round((rows[size_t(m_index)] - rows[size_t(row)]) * scale));
            changed = TableOps::withRowHeight(m_model, row, shown + delta);
        }
        GestureTransaction::CommitOptions options;
        options.scopeId = controller.scopeId();
        // Every update commits the complete resized table, with its frame matched to the new
        // model, in place of the previous update's result.
        m_transaction->commit({{m_tableId, m_grid->table->withModelSized(changed)}}, EditName::editTable, options);
        const auto& columns = m_grid->columnEdges();
        const auto& rows = m_grid->rowEdges();
        // The mark starts from the captured edge and follows the pointer across the full height or
        // width, independent of how the resized table is laid out.
        const double at = (m_vertical ? columns : rows)[size_t(m_index)] + (along - m_start);
        const Vec2 a = m_vertical ? Vec2{at, 0} : Vec2{0, at};
        const Vec2 b = m_vertical ? Vec2{at, rows.back()} : Vec2{columns.back(), at};
        controller.overlay().setTableMark(std::pair{m_grid->toSlide(a), m_grid->toSlide(b)});
    }
    void dragEnd(EditorController& controller, const GestureIntents&, double, double) override
    {
        if (m_transaction)
            m_transaction->end();
        reset(controller);
    }
    void dragCancel(EditorController& controller) override
    {
        if (m_transaction)
            m_transaction->cancel(EditName::editTable);
        reset(controller);
    }
    // The transaction doubles as the active flag, so reset() must clear it on both ways out of a
    // drag.
    [[nodiscard]] bool isActive() const override { return m_transaction != nullptr; }
    [[nodiscard]] EditorCursor cursor() const override
    {
        return m_vertical ? EditorCursor::resizeColumn : EditorCursor::resizeRow;
    }

private:
    void reset(EditorController& controller)
    {
        m_transaction.reset();
        m_grid.reset();
        m_model.reset();
        controller.overlay().setTableMark(std::nullopt);
    }

    QString m_tableId;
    bool m_vertical = true;
    int m_index = 1;
    std::unique_ptr<GestureTransaction> m_transaction;
    std::shared_ptr<const TableEditGrid> m_grid;
    Ref<TableModel> m_model;
    double m_start = 0;
};

} // namespace

std::optional<CellPosition> SlideTableEditing::cellAtView(double x, double y)
{
    return cellAtSlidePoint(m_controller.viewport().toSlide(x, y));
}

// Pulls a point outside the table back to its border before looking up the cell. In a grid 600
// wide, a local x of -15 becomes 0 and 640 becomes 600. The empty check comes first because back()
// needs at least one edge.
std::optional<CellPosition> SlideTableEditing::nearestCell(Vec2 slidePoint)
{
    if (!inCellMode())
        return std::nullopt;
    const auto grid = gridFor(*m_state.value().tableId);
    const auto local = grid ? grid->toLocal(slidePoint) : std::nullopt;
    if (!local || grid->columnEdges().empty() || grid->rowEdges().empty())
        return std::nullopt;
    return grid->cellAt(std::clamp(local->x, 0.0, grid->columnEdges().back()),
                        std::clamp(local->y, 0.0, grid->rowEdges().back()));
}

// Dividers react both in cell mode and when the table is just selected, whereas cells and their
// text need cell mode.
bool SlideTableEditing::tableCounts()
{
    return inCellMode() || table() != nullptr;
}

// Finds the divider near a view point and returns whether it is vertical, together with its edge
// index. Hovering and dragging share this lookup, so the cursor shown matches the drag that would
// start.
std::optional<std::pair<bool, int>> SlideTableEditing::dividerAt(double x, double y)
{
    const auto found = table();
    const auto grid = found ? gridFor(found->id()) : nullptr;
    const auto local = grid ? grid->toLocal(m_controller.viewport().toSlide(x, y)) : std::nullopt;
    if (!local)
        return std::nullopt;
    const double zoom = m_controller.viewport().zoom;
    // The reach is fixed on screen, so it shrinks in slide units as the zoom grows: 4 pixels are 2
    // units at zoom 2 and 8 at zoom 0.5.
    const double d = zoom > 0 ? kDividerReach / zoom : kDividerReach;
    const auto& columns = grid->columnEdges();
    const auto& rows = grid->rowEdges();
    if (columns.empty() || rows.empty() || local->x < -d || local->x > columns.back() + d || local->y < -d ||
        local->y > rows.back() + d)
        return std::nullopt;
    // The search starts at edge 1, because the left and top borders have no column or row before
    // them to resize. Columns are tried first, so a vertical divider wins where two cross.
    for (size_t i = 1; i < columns.size(); ++i)
        if (std::abs(local->x - columns[i]) <= d)
            return std::pair{true, int(i)};
    for (size_t j = 1; j < rows.size(); ++j)
        if (std::abs(local->y - rows[j]) <= d)
            return std::pair{false, int(j)};
    return std::nullopt;
}

bool SlideTableEditing::onHandle(PointerKind kind, double x, double y)
{
    const auto frame = m_controller.selectionFrame();
    return frame && frame->handleAt(m_controller.viewport(), kind, x, y, m_controller.profile().handleSize);
}

// Maps a view point into the coordinates of the open text by inverting its transform. There is no
// result when no text is open or the transform cannot be inverted.
std::optional<Vec2> SlideTableEditing::textPointAt(double x, double y)
{
    const auto transform = text().textTransform();
    const auto inverse = transform ? transform->invert() : std::nullopt;
    return inverse ? std::optional(inverse->apply(Vec2{x, y})) : std::nullopt;
}

// Follows the same priority as dragFor(): frame handles first, then dividers, then cells. An empty
// result leaves the choice of cursor to the controller.
std::optional<EditorCursor> SlideTableEditing::hover(EditorController&, PointerKind kind, double x, double y)
{
    if (!tableCounts() || onHandle(kind, x, y))
        return std::nullopt;
    if (const auto divider = dividerAt(x, y))
        return divider->first ? EditorCursor::resizeColumn : EditorCursor::resizeRow;
    if (inCellMode() && cellAtView(x, y))
        return EditorCursor::text;
    return std::nullopt;
}

// Returns true when the table has used the tap. A tap with the add-to-selection intent extends the
// range, one in the open cell moves the caret, and one elsewhere in the table opens the cell
// there.
bool SlideTableEditing::tap(EditorController&, const ToolPoint& point)
{
    if (!inCellMode() || onHandle(point.kind, point.x, point.y))
        return false;
    const auto cell = cellAtView(point.x, point.y);
    const auto found = editedTable();
    if (!cell || !found)
        return false;
    if (point.intents.addToSelection) {
        selectCell(cell->row, cell->column, false, true);
        return true;
    }
    // A merged cell covers several grid positions but has one owner. Comparing owners makes a tap
    // on any part of the open merged cell count as a tap in its text, so the cell is not opened
    // again.
    const CellPosition owner = found->model()->ownerOf(cell->row, cell->column);
    if (const auto open = text().cellTarget(); open && open->tableId == found->id() &&
                                               found->model()->ownerOf(open->row, open->column) == owner) {
        if (const auto at = textPointAt(point.x, point.y))
            if (const auto session = text().session().value())
                session->pressAt(at->x, at->y);
        return true;
    }
    openCellAt(found, owner, point.x, point.y);
    return true;
}

// Collapses the range to the owner cell, as both corners are the same, then starts its text at the
// given view point. The caller must pass an owner position, not one covered by a merge.
void SlideTableEditing::openCellAt(const Ref<TableObject>& table, CellPosition owner, double x, double y)
{
    m_state.set(TableEditState{table->id(), owner.row, owner.column, owner.row, owner.column});
    text().editCell(table->id(), owner.row, owner.column, m_controller.viewport().toSlide(x, y));
    refresh();
}

bool SlideTableEditing::contextClick(EditorController&, const ToolPoint& point)
{
    if (!inCellMode() || onHandle(point.kind, point.x, point.y))
        return false;
    const auto cell = cellAtView(point.x, point.y);
    const auto found = editedTable();
    const auto cells = range();
    if (!cell || !found || !cells)
        return false;
    // A context click inside the range keeps it, so a menu can act on several cells; outside, it
    // moves to the clicked cell first.
    if (!cells->contains(cell->row, cell->column))
        openCellAt(found, found->model()->ownerOf(cell->row, cell->column), point.x, point.y);
    return true;
}

bool SlideTableEditing::doubleTap(EditorController&, const ToolPoint& point)
{
    if (!inCellMode() || onHandle(point.kind, point.x, point.y))
        return false;
    const auto cell = cellAtView(point.x, point.y);
    const auto found = editedTable();
    if (!cell || !found)
        return false;
    const CellPosition owner = found->model()->ownerOf(cell->row, cell->column);
    const auto open = text().cellTarget();
    // The cell is opened only if the first tap has not already done so. The text point below is
    // worked out afterwards, because its transform comes from the open text.
    if (!open || open->tableId != found->id() || found->model()->ownerOf(open->row, open->column) != owner) {
        m_state.set(TableEditState{found->id(), owner.row, owner.column, owner.row, owner.column});
        text().editCell(found->id(), owner.row, owner.column, m_controller.viewport().toSlide(point.x, point.y));
    }
    if (const auto at = textPointAt(point.x, point.y))
        if (const auto session = text().session().value())
            session->pressAt(at->x, at->y, 2);
    refresh();
    return true;
}

// Chooses the handler for a drag by where the press happened, not by where the pointer is now. A
// null result means the table does not claim the drag.
std::shared_ptr<PointerTool> SlideTableEditing::dragFor(EditorController& controller, const ToolPoint& point,
                                                        double pressX, double pressY)
{
    if (onHandle(point.kind, pressX, pressY))
        return nullptr;
    if (tableCounts()) {
        if (const auto divider = dividerAt(pressX, pressY)) {
            const auto found = table();
            return std::make_shared<DividerDrag>(controller, *this, found->id(), divider->first, divider->second);
        }
    }
    if (!inCellMode())
        return nullptr;
    const auto cell = cellAtView(pressX, pressY);
    const auto found = editedTable();
    if (!cell || !found)
        return nullptr;
    // Pressing inside the cell whose text is open selects text; pressing any other cell selects
    // cells. Owners are compared so that a merged cell counts as one.
    if (const auto open = text().cellTarget(); open && open->tableId == found->id() &&
                                               found->model()->ownerOf(open->row, open->column) ==
                                                   found->model()->ownerOf(cell->row, cell->column))
        return std::make_shared<TextDrag>(controller, *this);
    return std::make_shared<CellDrag>(controller, *this);
}

} // namespace pellavo::engine
