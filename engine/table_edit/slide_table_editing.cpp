/*
 * Runs cell mode for tables on a slide: it holds the active cell range, turns keys and calls into
 * moves of that range or edits of its cells, and keeps the outline and the shown text format in
 * step. m_state is the hub: a listener on it redraws the outline, while refresh() also updates the
 * formats and runs after a cell's text has been opened or closed. Selection, document and slide
 * changes arrive at onSelection, onDocument and exit, which clamp or drop a state that no longer
 * fits. Slide points reach cells through the grid that gridFor caches per document revision.
 */
#include "engine/table_edit/slide_table_editing.h"

#include "engine/editor/editor_controller.h"
#include "engine/editor/scene/editor_scene.h"
#include "engine/editor/scene_object.h"
#include "engine/text_edit/slide_text_editing.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/edits/table_ops.h"
#include "model/objects/table_object.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolved_table.h"
#include "model/table/table_model.h"
#include "model/text/text_body.h"
#include "render/build/table_builder.h"

#include <Qt>

#include <algorithm>

namespace pellavo::engine {

using namespace model;

namespace {

// The slide side counts in EMU and the table layout in points, so 25400 EMU is 2 points. toLocal
// divides by this before the inverse transform and toSlide multiplies after the forward one; the
// two must stay mirror images.
constexpr double kTableEmuPerPoint = 12700;

// The body of a cleared cell: one empty paragraph keeping the first one's look.
Ref<TextBody> clearedBody(const Ref<TextBody>& body)
{
    // A null body and one without text come back as the very same reference, so a cell with
    // nothing to clear is handed back untouched by clearText.
    if (!body)
        return body;
    bool hasText = false;
    for (const auto& paragraph : body->content->paragraphs)
        for (const auto& run : paragraph->runs)
            hasText = hasText || !run->text.isEmpty();
    if (!hasText)
        return body;
    // TableOps::cleared works on a whole cell, so the body is wrapped in a temporary one and just
    // its body is taken back; the temporary's other cell properties are dropped.
    TableCellData cell;
    cell.body = body;
    return TableOps::cleared(cell).body;
}

} // namespace

QString TableEditState::toString() const
{
    return QStringLiteral("TableEditState(%1, %2,%3 ← %4,%5)")
        .arg(tableId.value_or(QStringLiteral("none")))
        .arg(row)
        .arg(column)
        .arg(anchorRow)
        .arg(anchorColumn);
}

// --- Grid -------------------------------------------------------------------------------

const std::vector<double>& TableEditGrid::columnEdges() const
{
    return geometry->columnOffsets;
}

const std::vector<double>& TableEditGrid::rowEdges() const
{
    return geometry->rowOffsets;
}

// Empty when the placement's transform has no inverse, since no local point can then be named.
// Callers treat that like a point outside the table.
std::optional<Vec2> TableEditGrid::toLocal(Vec2 slideEmu) const
{
    const auto inverse = placement.transform.invert();
    if (!inverse)
        return std::nullopt;
    return inverse->apply(Vec2{slideEmu.x / kTableEmuPerPoint, slideEmu.y / kTableEmuPerPoint});
}

Vec2 TableEditGrid::toSlide(Vec2 local) const
{
    const Vec2 point = placement.transform.apply(local);
    return {point.x * kTableEmuPerPoint, point.y * kTableEmuPerPoint};
}

// The outer right and bottom edges count as inside, anything beyond them or below zero as outside.
// Fewer than two edges means there is no cell to hit.
std::optional<CellPosition> TableEditGrid::cellAt(double x, double y) const
{
    const auto& columns = columnEdges();
    const auto& rows = rowEdges();
    if (columns.size() < 2 || rows.size() < 2 || x < 0 || y < 0 || x > columns.back() || y > rows.back())
        return std::nullopt;
    // Finds the first cell whose far edge lies strictly past v. With edges 0, 50, 120 a v of 50
    // gives index 1, because 50 is not greater than 50 but 120 is. A v of 120 passes no test and
    // falls through to size - 2, which is again 1, the last cell.
    const auto index = [](const std::vector<double>& edges, double v) {
        for (size_t i = 0; i + 1 < edges.size(); ++i)
            if (edges[i + 1] > v)
                return int(i);
        return int(edges.size()) - 2;
    };
    return CellPosition{index(rows, y), index(columns, x)};
}

QString tableCommandText(TableCommand command)
{
    // Indexed by the enum's value, so the names must stay in the order of TableCommand; a command
    // added there needs its name at the same place here.
    static const char* const names[] = {"insertRowAbove", "insertRowBelow", "insertColumnLeft", "insertColumnRight",
                                        "deleteRows",     "deleteColumns",  "deleteTable",      "merge",
                                        "split",          "distributeRows", "distributeColumns"};
    return QStringLiteral("TableCommand.") + QLatin1String(names[size_t(command)]);
}

// --- Companion ------------------------------------------------------------------------------

namespace {
const QString& companionKey()
{
    static const QString key = QStringLiteral("pellavo-table-editing");
    return key;
}
} // namespace

SlideTableEditing& SlideTableEditing::of(EditorController& controller)
{
    // The lookup creates an empty slot on first use, which is then filled. The static_cast here
    // and in existing() relies on this key holding nothing but a SlideTableEditing.
    auto& slot = controller.companions[companionKey()];
    if (!slot)
        slot = std::make_shared<SlideTableEditing>(controller);
    return *static_cast<SlideTableEditing*>(slot.get());
}

SlideTableEditing* SlideTableEditing::existing(EditorController& controller)
{
    const auto it = controller.companions.find(companionKey());
    return it == controller.companions.end() ? nullptr : static_cast<SlideTableEditing*>(it->second.get());
}

SlideTableEditing::SlideTableEditing(EditorController& controller) : m_controller(controller)
{
    const auto listen = [this](ChangeListeners& notifier, std::function<void()> listener) {
        m_listeners.emplace_back(&notifier, notifier.addListener(std::move(listener)));
    };
    listen(controller.selection(), [this] { onSelection(); });
    listen(controller.revision(), [this] { onDocument(); });
    listen(controller.slideId(), [this] { exit(); });
    listen(m_state, [this] { refreshOverlay(); });
    // Listeners report later changes, so a table that is already selected when the companion is
    // made has to be picked up here.
    onSelection();
}

// The companion goes with its controller, whose disposal has emptied the slot.
SlideTableEditing::~SlideTableEditing() = default;

SlideTextEditing& SlideTableEditing::text()
{
    return SlideTextEditing::of(m_controller);
}

// Looks the id up in the current document on each call, so after an edit it gives the new table
// rather than the one seen before. Callers fetch it again instead of holding on to it, as
// moveByTab does after adding a row.
Ref<TableObject> SlideTableEditing::editedTable()
{
    const auto& id = m_state.value().tableId;
    return id ? entityCast<TableObject>(m_controller.document().current()[*id]) : nullptr;
}

Ref<TableObject> SlideTableEditing::table()
{
    // Cell mode wins over the selection. The lock is not tested on this path; editTable refuses a
    // locked table and onDocument leaves cell mode when the table becomes locked.
    if (inCellMode())
        return editedTable();
    const auto id = m_controller.selection().value().single();
    const auto scene = id ? m_controller.scene() : nullptr;
    const auto object = scene ? scene->objectFor(*id) : nullptr;
    const auto found = object ? entityCast<TableObject>(object->object()) : nullptr;
    return found && !object->locked() ? found : nullptr;
}

std::optional<CellRange> SlideTableEditing::range()
{
    const auto found = table();
    if (!found || found->model()->rowCount() == 0 || found->model()->columnCount() == 0)
        return std::nullopt;
    // Outside cell mode tableId is empty and compares unequal to any id, so a table that is merely
    // selected falls through to its whole range.
    if (m_state.value().tableId == found->id())
        return found->model()->clampRange(m_state.value().range());
    return TableOps::wholeRange(*found->model());
}

// The layout is kept for one combination of document revision, layouter and table id; a change in
// any of the three builds it anew. Without a layouter the result is null and the cache is left as
// it was.
std::shared_ptr<const TableEditGrid> SlideTableEditing::gridFor(const QString& tableId)
{
    SlideTextEditing& coordinator = text();
    render::SlideTextLayouter* layouter = coordinator.area() ? coordinator.area()->layouter() : nullptr;
    if (!layouter)
        return nullptr;
    const int64_t revision = m_controller.document().revision();
    if (revision == m_gridRevision && layouter == m_gridLayouter && tableId == m_gridTableId)
        return m_grid;
    // The key is stored before the layout is tried and the old grid is dropped, so a failed layout
    // is remembered as null too and is not retried until the key changes.
    m_gridRevision = revision;
    m_gridLayouter = layouter;
    m_gridTableId = tableId;
    m_grid.reset();
    auto laid = coordinator.tableLayout(tableId);
    if (!laid)
        return nullptr;
    auto grid = std::make_shared<TableEditGrid>();
    grid->table = laid->table;
    grid->placement = laid->placement;
    grid->geometry = laid->geometry;
    m_grid = std::move(grid);
    return m_grid;
}

std::optional<CellPosition> SlideTableEditing::cellAtSlidePoint(Vec2 point)
{
    if (!inCellMode())
        return std::nullopt;
    const auto grid = gridFor(*m_state.value().tableId);
    const auto local = grid ? grid->toLocal(point) : std::nullopt;
    return local ? grid->cellAt(local->x, local->y) : std::nullopt;
}

bool SlideTableEditing::takesCellFormats()
{
    return inCellMode() && !text().cellTarget();
}

// Closes the text session just when it belongs to a table cell; text open elsewhere on the slide
// is left alone.
void SlideTableEditing::closeCellText(bool toCanvas)
{
    if (text().cellTarget())
        text().close(toCanvas);
}

// --- Editing ---------------------------------------------------------------------------------

bool SlideTableEditing::editTable(const QString& tableId, std::optional<Vec2> at, bool editText)
{
    const auto scene = m_controller.scene();
    const auto object = scene ? scene->objectFor(tableId) : nullptr;
    const auto found = object ? entityCast<TableObject>(object->object()) : nullptr;
    if (!found || object->locked() || object->hidden())
        return false;
    // Selecting comes before the state names this table, so that onSelection still sees the
    // previously edited table in the state and can leave its cell mode.
    if (m_controller.selection().value().single() != tableId)
        m_controller.selectIds({tableId});
    // A provisional state at the first cell: cellAtSlidePoint answers nothing outside cell mode,
    // so the table must be named before the point can be looked up.
    m_state.set(TableEditState{tableId, 0, 0, 0, 0});
    m_controller.setTableEditing(this);
    CellPosition position;
    if (at)
        position = cellAtSlidePoint(*at).value_or(CellPosition{});
    const TableModel& model = *found->model();
    // The position comes from the laid-out grid but is used on the model, so one outside the model
    // falls back to the first cell.
    if (position.row >= model.rowCount() || position.column >= model.columnCount())
        position = CellPosition{};
    // A point on a covered part of a merged cell is moved to the owner, because the text and the
    // state are addressed by the owner's position.
    const CellPosition owner = model.ownerOf(position.row, position.column);
    m_state.set(TableEditState{tableId, owner.row, owner.column, owner.row, owner.column});
    if (editText)
        text().editCell(tableId, owner.row, owner.column, at, !at.has_value());
    refresh();
    return true;
}

void SlideTableEditing::selectCell(int row, int column, bool editText, bool extend)
{
    const auto found = editedTable();
    if (!found)
        return;
    const TableModel& model = *found->model();
    // Out-of-range targets are expected: moveBy steps past the edges and relies on this to stay in
    // the table. The inner max keeps the upper bound at 0 or more, as std::clamp needs a range
    // that is not reversed.
    row = std::clamp(row, 0, std::max(0, model.rowCount() - 1));
    column = std::clamp(column, 0, std::max(0, model.columnCount() - 1));
    TableEditState next = m_state.value();
    // Extending moves the active cell and leaves the anchor. The position is stored as given, not
    // moved to its owner; clampRange takes care of merged cells when the range is read. An open
    // cell text is closed first, since commands now address the range.
    if (extend) {
        closeCellText();
        next.row = row;
        next.column = column;
        m_state.set(next);
    } else {
        const CellPosition owner = model.ownerOf(row, column);
        m_state.set(TableEditState{found->id(), owner.row, owner.column, owner.row, owner.column});
        if (editText)
            text().editCell(found->id(), owner.row, owner.column, std::nullopt, true);
        else
            closeCellText();
    }
    refresh();
}

void SlideTableEditing::exit()
{
    // Outside cell mode this does nothing, so the slide listener can call it without checking.
    if (!inCellMode())
        return;
    closeCellText(false);
    m_state.set(TableEditState{});
    // If the single selected object is still a table, the inner-mode slot is kept and commands go
    // on to act on the whole table. The slot is given up just when this object holds it.
    if (m_controller.tableEditing() == this) {
        const auto id = m_controller.selection().value().single();
        const auto scene = id ? m_controller.scene() : nullptr;
        const auto object = scene ? scene->objectFor(*id) : nullptr;
        if (!object || !entityCast<TableObject>(object->object()))
            m_controller.setTableEditing(nullptr);
    }
    m_controller.overlay().setCellMarks(std::nullopt);
    m_controller.overlay().setTableMark(std::nullopt);
    refresh();
}

bool SlideTableEditing::escape()
{
    if (!inCellMode())
        return false;
    exit();
    return true;
}

void SlideTableEditing::refresh()
{
    // Opening or closing a cell's text changes whether the range is outlined.
    refreshOverlay();
    refreshCellFormat();
    text().refreshFormat();
}

void SlideTableEditing::onSelection()
{
    if (m_controller.disposed())
        return;
    const auto single = m_controller.selection().value().single();
    // Both sides are optionals, so an empty or multiple selection, which has no single id, also
    // ends cell mode.
    if (inCellMode() && single != m_state.value().tableId)
        exit();
    const auto scene = single ? m_controller.scene() : nullptr;
    const auto object = scene ? scene->objectFor(*single) : nullptr;
    const bool isTable = object && entityCast<TableObject>(object->object());
    // The slot is taken when free and released when this object holds it, so an inner mode set by
    // someone else is not displaced.
    if (isTable && !m_controller.tableEditing())
        m_controller.setTableEditing(this);
    else if (!isTable && !inCellMode() && m_controller.tableEditing() == this)
        m_controller.setTableEditing(nullptr);
    refresh();
}

void SlideTableEditing::onDocument()
{
    if (!inCellMode() || m_controller.disposed())
        return;
    const QString id = *m_state.value().tableId;
    const auto scene = m_controller.scene();
    const auto object = scene ? scene->objectFor(id) : nullptr;
    const auto found = object ? entityCast<TableObject>(object->object()) : nullptr;
    if (!found || object->locked() || object->hidden()) {
        exit();
        return;
    }
    const TableModel& model = *found->model();
    const int rows = std::max(0, model.rowCount() - 1);
    const int columns = std::max(0, model.columnCount() - 1);
    // An edit such as an undo can shrink the table under the selection. With the active cell in
    // row 4 and 3 rows left, rows is 2 and the active row becomes 2; the anchor is clamped in the
    // same way.
    TableEditState clamped = m_state.value();
    clamped.row = std::clamp(clamped.row, 0, rows);
    clamped.column = std::clamp(clamped.column, 0, columns);
    clamped.anchorRow = std::clamp(clamped.anchorRow, 0, rows);
    clamped.anchorColumn = std::clamp(clamped.anchorColumn, 0, columns);
    // A text session whose cell has gone is closed before the new state is set.
    if (const auto cell = text().cellTarget(); cell && cell->tableId == id &&
                                               (cell->row >= model.rowCount() || cell->column >= model.columnCount()))
        text().close();
    // Even with an unchanged selection the edit may have moved the cell edges, so the outline is
    // redrawn here. In the other case the listener on m_state does it.
    if (clamped == m_state.value())
        refreshOverlay();
    else
        m_state.set(clamped);
    refreshCellFormat();
}

void SlideTableEditing::refreshOverlay()
{
    std::optional<std::vector<std::vector<Vec2>>> marks;
    const TableEditState& state = m_state.value();
    // A single cell with its text open gets no outline, but a range of several cells does. When
    // nothing is to be outlined marks stays empty, and passing it on below removes the old
    // outline.
    const bool spread = state.row != state.anchorRow || state.column != state.anchorColumn;
    if (state.tableId && (spread || !text().cellTarget())) {
        const auto grid = gridFor(*state.tableId);
        const auto found = editedTable();
        if (grid && found) {
            const CellRange range = found->model()->clampRange(state.range());
            const auto& columns = grid->columnEdges();
            const auto& rows = grid->rowEdges();
            // The range comes from the model and the edges from the layout, so their sizes are
            // compared before indexing. A table of 3 rows has 4 edges, and a range ending in row 2
            // needs edge 3.
            if (size_t(range.lastRow + 1) < rows.size() && size_t(range.lastColumn + 1) < columns.size()) {
                const double left = columns[size_t(range.firstColumn)];
                const double right = columns[size_t(range.lastColumn + 1)];
                const double top = rows[size_t(range.firstRow)];
                const double bottom = rows[size_t(range.lastRow + 1)];
                // The four corners are transformed one by one, clockwise from the top left in
                // local points, so the outline follows a rotated table instead of becoming an
                // upright box.
                marks = std::vector<std::vector<Vec2>>{{grid->toSlide({left, top}), grid->toSlide({right, top}),
                                                        grid->toSlide({right, bottom}), grid->toSlide({left, bottom})}};
            }
        }
    }
    m_controller.overlay().setCellMarks(marks);
}

// --- Keys ---------------------------------------------------------------------------------------

bool SlideTableEditing::handleKey(const EditorKeyCombo& combo, EditorKeyPhase phase)
{
    // While a cell's text is open its keys are not taken here, nor are key releases or
    // combinations with the primary or alt modifier; false leaves them to the caller. Shift
    // passes, as it extends the range or reverses Tab.
    if (!inCellMode() || phase == EditorKeyPhase::up || text().cellTarget() || combo.primary || combo.alt)
        return false;
    switch (combo.key) {
    case Qt::Key_Tab: return moveByTab(combo.shift ? -1 : 1);
    case Qt::Key_Backtab: return moveByTab(-1);
    case Qt::Key_Left: moveBy(0, -1, combo.shift); return true;
    case Qt::Key_Right: moveBy(0, 1, combo.shift); return true;
    case Qt::Key_Up: moveBy(-1, 0, combo.shift); return true;
    case Qt::Key_Down: moveBy(1, 0, combo.shift); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
        if (combo.shift)
            return false;
        selectCell(m_state.value().row, m_state.value().column, true);
        return true;
    case Qt::Key_Delete:
    // The key counts as handled even when clearText changed nothing, so Delete on empty cells does
    // not fall through to another handler.
    case Qt::Key_Backspace: clearText(); return true;
    default: return false;
    }
}

void SlideTableEditing::moveBy(int rowStep, int columnStep, bool extend)
{
    const auto found = editedTable();
    if (!found)
        return;
    const TableEditState& state = m_state.value();
    // Steps start from the edges of the merged cell, not from the active position. For a cell
    // merged over columns 1 and 2, right goes to 3 and left to 0; a plain step right would land on
    // column 2, whose owner is the same cell, and never get out.
    const CellRange extent = found->model()->cellRangeAt(state.row, state.column);
    int row = state.row;
    int column = state.column;
    if (rowStep > 0)
        row = extent.lastRow + 1;
    else if (rowStep < 0)
        row = extent.firstRow - 1;
    if (columnStep > 0)
        column = extent.lastColumn + 1;
    else if (columnStep < 0)
        column = extent.firstColumn - 1;
    selectCell(row, column, false, extend);
}

bool SlideTableEditing::moveByTab(int step)
{
    const auto found = editedTable();
    if (!found)
        return false;
    const TableModel& model = *found->model();
    // Tab walks this list, and the active position is first turned into its owner so that it can
    // be found there.
    const std::vector<CellPosition> order = TableOps::coveredPositions(model);
    const CellPosition owner = model.ownerOf(m_state.value().row, m_state.value().column);
    const auto at = std::find(order.begin(), order.end(), owner);
    // Index 5 of 6 cells with step 1 gives 6, which is past the end and leads to the new row
    // below. An owner not in the list counts as index 0.
    const ptrdiff_t target = (at == order.end() ? 0 : at - order.begin()) + step;
    // Going back from the first cell stays there, but the key is still consumed.
    if (target < 0)
        return true;
    if (target < ptrdiff_t(order.size())) {
        selectCell(order[size_t(target)].row, order[size_t(target)].column, true);
        return true;
    }
    // One new row, however many rows the range spans.
    selectCell(owner.row, owner.column, false);
    // The table is fetched again because the one found above predates the insertion. If the
    // command fails, the selection stays on the cell it was reduced to.
    if (run(TableCommand::insertRowBelow))
        if (const auto grown = editedTable())
            selectCell(grown->model()->rowCount() - 1, 0, true);
    return true;
}

bool SlideTableEditing::clearText()
{
    return editCells(
        [](const Ref<TableModel>& model, const CellRange& range) {
            return TableOps::mapCells(model, range, [](const Ref<TextBody>& body) { return clearedBody(body); });
        },
        EditName::deleteText);
}

// --- Cell text commands -------------------------------------------------------------------------

std::vector<CellTextEntry> SlideTableEditing::cells()
{
    const auto found = editedTable();
    const auto scene = found ? m_controller.scene() : nullptr;
    // The shown bodies come from the scene's resolved table and the positions from the document's
    // model. Without a resolved table there are no entries, and the cell commands then do nothing.
    const auto object = scene ? scene->objectFor(found->id()) : nullptr;
    const auto resolved = object && object->resolved() ? object->resolved()->table() : nullptr;
    if (!resolved)
        return {};
    return CellTextFormat::cellsIn(*found->model(), *resolved, m_state.value().range());
}

void SlideTableEditing::refreshCellFormat()
{
    const auto found = editedTable();
    const std::vector<CellTextEntry> entries = found ? cells() : std::vector<CellTextEntry>{};
    // Resets to a default format, so nothing from an earlier selection lingers once no cells are
    // selected.
    if (entries.empty()) {
        m_cellFormat.set(TextFormat{});
        return;
    }
    const CellTextEntry& first = entries.front();
    // The first cell in row-major order speaks for the whole range. Its resolved body supplies the
    // effective look, and the normalized model body supplies the length and the source passed
    // beside it.
    const Ref<TextBody> source = TextBody::normalized(found->model()->cellAt(first.row, first.column).body);
    const int length = int(source->content->length());
    m_cellFormat.set(TextFormatLogic::formatAt(*first.body, 0, length, nullptr, source.get()));
}

bool SlideTableEditing::canApplyToCells(const TextFormatCommand& command)
{
    const auto found = editedTable();
    return found && CellTextFormat::canApply(command, *found->model(), cells());
}

bool SlideTableEditing::runOnCells(const TextFormatCommand& command)
{
    const auto found = editedTable();
    if (!found)
        return false;
    // The entries are gathered once, before the edit, and the transform applies the command to all
    // of them, so a toggle is decided over the whole range.
    const std::vector<CellTextEntry> entries = cells();
    if (entries.empty())
        return false;
    const bool changed = applyEdit(
        found, [&](const Ref<TableModel>& model) { return CellTextFormat::apply(command, model, entries); },
        changeNameOf(command));
    if (changed)
        refresh();
    return changed;
}

} // namespace pellavo::engine
