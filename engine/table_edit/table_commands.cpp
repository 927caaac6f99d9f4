// The structural table commands, the per-cell edits and the insertion of a new
// table: each successful edit is one undo step of its own.
#include "engine/table_edit/slide_table_editing.h"

#include "engine/editor/editor_controller.h"
#include "engine/editor/scene/editor_scene.h"
#include "engine/text_edit/slide_text_editing.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/entity/ids.h"
#include "model/entity/model_limits.h"
#include "model/edits/table_ops.h"
#include "model/objects/table_object.h"
#include "model/style/appearance_props.h"
#include "model/style/stroke_props.h"
#include "model/table/table_model.h"
#include "model/table/table_op_exception.h"

#include <algorithm>
#include <cmath>

namespace pellavo::engine {

using namespace model;

namespace {

// Checked in canRun() against the size an insert would produce, so a table may reach 500 rows but
// not pass it. With 498 rows, inserting beside a two-row range gives 500 and is allowed; beside a
// three-row range it gives 501 and is refused.
constexpr int kTableRowLimit = 500;
constexpr int kTableColumnLimit = 100;

// The first and last corner to select after a command, or none to keep the range.
using TableRangeAfter = std::optional<CellRange>;

} // namespace

// Tells whether a command makes sense for the present table and range, without changing anything.
// run() asks it again before acting, so a command that was enabled earlier is still refused if the
// table or range has changed since.
bool SlideTableEditing::canRun(TableCommand command)
{
    const auto found = table();
    const auto cells = range();
    if (!found || !cells)
        return false;
    const TableModel& model = *found->model();
    switch (command) {
    case TableCommand::insertRowAbove:
    case TableCommand::insertRowBelow: return model.rowCount() + cells->rowCount() <= kTableRowLimit;
    case TableCommand::insertColumnLeft:
    case TableCommand::insertColumnRight: return model.columnCount() + cells->columnCount() <= kTableColumnLimit;
    case TableCommand::deleteRows:
    case TableCommand::deleteColumns:
    case TableCommand::deleteTable: return true;
    case TableCommand::merge:
        // Merging needs more than one cell, and is refused when the cell at the range's first
        // corner already covers exactly this range, as the merge would then change nothing.
        return !cells->isSingle() && !(model.cellRangeAt(cells->firstRow, cells->firstColumn) == *cells);
    case TableCommand::split: return TableOps::hasMergedIn(model, *cells);
    case TableCommand::distributeRows: return cells->rowCount() >= 2;
    case TableCommand::distributeColumns: return cells->columnCount() >= 2;
    }
    return false;
}

// Picks a model transform and a rule for the selection that follows it, hands the transform to
// applyEdit() and moves the range when that succeeds. Deletions that would leave no rows or no
// columns take another path and remove the table object itself. False means the command was not
// carried out.
bool SlideTableEditing::run(TableCommand command)
{
    const auto found = table();
    const auto cells = range();
    if (!found || !cells || !canRun(command))
        return false;
    // Read before the edit, because it decides whether there is a cell range to move afterwards. A
    // table that is selected merely as an object keeps that selection.
    const bool cellMode = m_state.value().tableId == found->id();
    const TableModel& model = *found->model();
    const CellRange r = *cells;
    const bool wholeRows = r.firstRow == 0 && r.lastRow == model.rowCount() - 1;
    const bool wholeColumns = r.firstColumn == 0 && r.lastColumn == model.columnCount() - 1;
    // Deleting the full height or width would leave an empty model, so it counts as deleting the
    // table. In a table of 4 rows, a range over rows 0 to 3 ends here, while rows 1 to 3 go
    // through TableOps.
    if (command == TableCommand::deleteTable || (command == TableCommand::deleteRows && wholeRows) ||
        (command == TableCommand::deleteColumns && wholeColumns)) {
        // Cell mode is left first and the table selected as an object, since the general delete
        // command is run here without any id and relies on the selection.
        exit();
        m_controller.selectIds({found->id()});
        return m_controller.run(EditorCommand::delete_);
    }
    closeCellText();
    const int rows = r.rowCount();
    const int columns = r.columnCount();
    // The lambdas below capture locals by reference. That holds because both functions are called
    // before run() returns; storing either of them for later would leave dangling references.
    std::function<Ref<TableModel>(const Ref<TableModel>&)> transform;
    std::function<TableRangeAfter(const TableModel& after)> after;
    switch (command) {
    case TableCommand::insertRowAbove:
        transform = [&](const Ref<TableModel>& m) { return TableOps::insertRows(m, r.firstRow, r.firstRow, rows); };
        // The new rows take over the indices of the old range, which moves down, so keeping the
        // same range selects the inserted rows.
        after = [&](const TableModel&) { return TableRangeAfter(r); };
        break;
    case TableCommand::insertRowBelow:
        transform = [&](const Ref<TableModel>& m) { return TableOps::insertRows(m, r.lastRow + 1, r.lastRow, rows); };
        // The selection moves to the new rows. With rows 2 to 3 selected, two rows go in at index
        // 4 and the range becomes rows 4 to 5, in the same columns.
        after = [&](const TableModel&) {
            return TableRangeAfter(CellRange(r.lastRow + 1, r.firstColumn, r.lastRow + rows, r.lastColumn));
        };
        break;
    case TableCommand::insertColumnLeft:
        transform = [&](const Ref<TableModel>& m) {
            return TableOps::insertColumns(m, r.firstColumn, r.firstColumn, columns);
        };
        after = [&](const TableModel&) { return TableRangeAfter(r); };
        break;
    case TableCommand::insertColumnRight:
        transform = [&](const Ref<TableModel>& m) {
            return TableOps::insertColumns(m, r.lastColumn + 1, r.lastColumn, columns);
        };
        after = [&](const TableModel&) {
            return TableRangeAfter(CellRange(r.firstRow, r.lastColumn + 1, r.lastRow, r.lastColumn + columns));
        };
        break;
    case TableCommand::deleteRows:
        transform = [&](const Ref<TableModel>& m) { return TableOps::deleteRows(m, r.firstRow, r.lastRow); };
        // Selects the row that moved into the gap, or the new last row when the end was cut off.
        // Deleting rows 3 to 4 of 5 leaves 3 rows, so min(3, 2) selects row 2.
        after = [&](const TableModel& m) {
            return TableRangeAfter(CellRange::single(std::min(r.firstRow, m.rowCount() - 1), 0));
        };
        break;
    case TableCommand::deleteColumns:
        transform = [&](const Ref<TableModel>& m) { return TableOps::deleteColumns(m, r.firstColumn, r.lastColumn); };
        after = [&](const TableModel& m) {
            return TableRangeAfter(CellRange::single(0, std::min(r.firstColumn, m.columnCount() - 1)));
        };
        break;
    case TableCommand::merge:
        transform = [&](const Ref<TableModel>& m) { return TableOps::merge(m, r); };
        after = [&](const TableModel&) { return TableRangeAfter(CellRange::single(r.firstRow, r.firstColumn)); };
        break;
    case TableCommand::split:
        transform = [&](const Ref<TableModel>& m) { return TableOps::split(m, r); };
        after = [&](const TableModel&) { return TableRangeAfter(r); };
        break;
    // The distribute commands set no rule for the selection: the grid keeps its shape, so the
    // range stays valid as it is.
    case TableCommand::distributeRows:
        transform = [&](const Ref<TableModel>& m) { return TableOps::distributeRows(m, r); };
        break;
    case TableCommand::distributeColumns:
        transform = [&](const Ref<TableModel>& m) { return TableOps::distributeColumns(m, r); };
        break;
    case TableCommand::deleteTable: return false;
    }
    if (!applyEdit(found, transform))
        return false;
    if (cellMode && after) {
        // Fetched again, because the table held since the start of the command still has the model
        // from before the edit.
        if (const auto changed = editedTable()) {
            const TableModel& m = *changed->model();
            if (const TableRangeAfter next = after(m)) {
                // The lower bound of 0 keeps std::clamp valid, as its upper limit must not be
                // below its lower one.
                const int lastRow = std::max(0, m.rowCount() - 1);
                const int lastColumn = std::max(0, m.columnCount() - 1);
                // The active cell is the last corner, the anchor the first.
                m_state.set(TableEditState{changed->id(), std::clamp(next->lastRow, 0, lastRow),
                                           std::clamp(next->lastColumn, 0, lastColumn),
                                           std::clamp(next->firstRow, 0, lastRow),
                                           std::clamp(next->firstColumn, 0, lastColumn)});
            }
        }
    }
    refresh();
    return true;
}

// Runs a caller's transform over the current range as one undo step. The range is copied first,
// and the result is false both when nothing changed and when the edit was refused.
bool SlideTableEditing::editCells(const CellsTransform& transform, EditName code)
{
    const auto found = table();
    const auto cells = range();
    if (!found || !cells)
        return false;
    const CellRange r = *cells;
    const bool changed = applyEdit(found, [&](const Ref<TableModel>& model) { return transform(model, r); }, code);
    if (changed)
        refresh();
    return changed;
}

// The shared path of run() and editCells() into the document. It turns the transform into a
// change, applies it, lets the rows grow to fit and closes the undo step. Model limits, table rule
// violations and change conflicts are reported to the user through the controller and come back as
// false, so callers need no handling of their own.
bool SlideTableEditing::applyEdit(const Ref<TableObject>& table,
                                  const std::function<Ref<TableModel>(const Ref<TableModel>&)>& transform, EditName code)
{
    DocumentState& document = m_controller.document();
    try {
        // No change means the transform left the table as it was: nothing is applied, and no empty
        // undo step appears.
        std::optional<Change> change = TableOps::changeFor(table, transform, code);
        if (!change)
            return false;
        const ViewAnchor anchor{m_controller.slideId().value(), {table->id()}};
        // Joined text, new fonts or fewer columns may lay a row out taller than it is
        // stored: the rows grow with the edit, in its step, so the frame holds the table.
        const GestureToken token = newGestureToken();
        document.apply(std::move(*change), {.anchorBefore = anchor, .anchorAfter = anchor, .gesture = token});
        text().fitRows(table->id(), token, code);
        // Sealing comes after the row fitting, so that the fitting still joins the step and the
        // next edit starts a new one.
        document.sealHistory();
        return true;
    } catch (const ModelLimitException& error) {
        m_controller.reportProblem(error);
    } catch (const TableOpException& error) {
        m_controller.reportProblem(error);
    } catch (const ChangeConflictException& error) {
        m_controller.reportProblem(error);
    } catch (const ChangeIntegrityException& error) {
        m_controller.reportProblem(error);
    }
    return false;
}

// Places a new table around the insertion point and opens it for cell editing. Columns come before
// rows in the arguments. The result is the new id, or none when there is no slide, the object
// limit is reached, the size is refused or the insertion fails.
std::optional<QString> SlideTableEditing::insertTable(int columns, int rows)
{
    const auto& slideId = m_controller.slideId().value();
    if (!slideId || !m_controller.checkObjectLimit(1))
        return std::nullopt;
    m_controller.exitGroup(true);
    const Box slide = m_controller.scene()->slideBox();
    Ref<TableModel> model;
    try {
        // The table is made two thirds as wide as the slide: a slide 9,000,000 wide gives
        // 6,000,000. A refused size ends here, before any object is inserted.
        model = TableOps::newTable(columns, rows, int64_t(std::round(slide.width * 2 / 3)));
    } catch (const ModelLimitException& error) {
        m_controller.reportProblem(error);
        return std::nullopt;
    } catch (const TableOpException& error) {
        m_controller.reportProblem(error);
        return std::nullopt;
    }
    const Vec2 centre = m_controller.insertionPoint();
    const double w = double(model->totalWidth());
    const double h = double(model->totalHeight());
    // Centres the table on the point, then pushes it back onto the slide. With a slide width of
    // 900 and a table of 600, a centre at 800 asks for x = 500 and gets 300. A table larger than
    // the slide gets an upper bound of 0 and starts at the edge.
    const double x = std::round(std::clamp(centre.x - w / 2, 0.0, std::max(0.0, slide.width - w)));
    const double y = std::round(std::clamp(centre.y - h / 2, 0.0, std::max(0.0, slide.height - h)));
    const Presentation& current = m_controller.document().current();
    const QString id = m_controller.idSource().next(
        IdKind::object, [&current](const QString& candidate) { return current.contains(candidate); });
    auto appearance = std::make_shared<AppearanceProps>();
    appearance->stroke = std::make_shared<StrokeProps>();
    ObjectBase base;
    base.parentId = *slideId;
    base.frame = EmuFrame(int64_t(x), int64_t(y), int64_t(w), int64_t(h));
    base.appearance = appearance;
    auto object = makeRef<TableObject>(id, std::move(base), model);
    if (!m_controller.insertObjects({object}, EditName::create, {}, QStringList{id}))
        return std::nullopt;
    // Has to follow the insertion, as the table is looked up by its id.
    editTable(id);
    return id;
}

} // namespace pellavo::engine
