// Table editing on the slide: which table is edited, which rectangle of its cells is
// selected, and everything that acts on them.
//
// SlideTableEditing is the table companion of one editor controller. While a table
// is the single selection it sits in the controller's inner-mode slot, so commands
// act on the whole table; in cell mode its state names the table and commands act
// on the selected range, which the overlay outlines. One cell at a time may have
// its text open through the text coordinator. Pointer input (cells, text, divider
// drags), cell keys, the text formats over a cell range and the structural table
// commands all go through here, each change one undo step.
#pragma once

#include "engine/editor/editor_inner_mode.h"
#include "engine/editor/notifier.h"
#include "engine/table_edit/cell_text_format.h"
#include "engine/text_edit/text_format.h"
#include "engine/text_edit/text_format_commands.h"
#include "model/base/ref.h"
#include "model/document/change.h"
#include "model/geometry/vec2.h"
#include "model/table/cell_range.h"
#include "render/build/placement.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::model {
class TableModel;
class TableObject;
} // namespace pellavo::model

namespace pellavo::render {
struct TableGeometry;
class SlideTextLayouter;
} // namespace pellavo::render

namespace pellavo::engine {

class EditorController;
class SlideTextEditing;

// The cell selection: the active cell moves when the range is extended, the anchor
// stays. No table outside cell mode.
struct TableEditState {
    std::optional<QString> tableId;
    int row = 0;
    int column = 0;
    int anchorRow = 0;
    int anchorColumn = 0;

    bool operator==(const TableEditState&) const = default;
    [[nodiscard]] model::CellRange range() const { return {row, column, anchorRow, anchorColumn}; }
    // "TableEditState(t1, 2,3 ← 0,1)"
    [[nodiscard]] QString toString() const;
};

// A table laid out as the slide shows it: edges in the object's local points (rows
// grown by their text) and the transform to slide points.
struct TableEditGrid {
    model::Ref<model::TableObject> table;
    render::Placement placement;
    std::shared_ptr<const render::TableGeometry> geometry;

    [[nodiscard]] const std::vector<double>& columnEdges() const;
    [[nodiscard]] const std::vector<double>& rowEdges() const;
    [[nodiscard]] std::optional<model::Vec2> toLocal(model::Vec2 slideEmu) const;
    [[nodiscard]] model::Vec2 toSlide(model::Vec2 local) const;
    // The grid position under a local point (not yet its owner); a point on an inner
    // edge belongs to the cell after it.
    [[nodiscard]] std::optional<model::CellPosition> cellAt(double x, double y) const;
};

enum class TableCommand : uint8_t {
    insertRowAbove,
    insertRowBelow,
    insertColumnLeft,
    insertColumnRight,
    deleteRows,
    deleteColumns,
    deleteTable,
    merge,
    split,
    distributeRows,
    distributeColumns,
};

// "TableCommand.insertRowAbove"
[[nodiscard]] QString tableCommandText(TableCommand command);

class SlideTableEditing final : public EditorInnerMode {
public:
    // The controller's companion, made on first use.
    [[nodiscard]] static SlideTableEditing& of(EditorController& controller);
    // The companion when one was made; never makes one.
    [[nodiscard]] static SlideTableEditing* existing(EditorController& controller);

    explicit SlideTableEditing(EditorController& controller);
    ~SlideTableEditing() override;
    SlideTableEditing(const SlideTableEditing&) = delete;
    SlideTableEditing& operator=(const SlideTableEditing&) = delete;

    [[nodiscard]] EditorController& controller() const { return m_controller; }
    [[nodiscard]] Notifier<TableEditState>& state() { return m_state; }
    // The format the toolbars show for the selected cells.
    [[nodiscard]] Notifier<TextFormat>& cellFormat() { return m_cellFormat; }

    // --- Lookup -----------------------------------------------------------------------
    // What commands act on: the edited table, else the single selected unlocked table.
    [[nodiscard]] model::Ref<model::TableObject> table();
    [[nodiscard]] model::Ref<model::TableObject> editedTable();
    // The state's range grown to whole merged cells for the edited table; the whole
    // table for a selected one; none without a table.
    [[nodiscard]] std::optional<model::CellRange> range();
    [[nodiscard]] std::shared_ptr<const TableEditGrid> gridFor(const QString& tableId);
    [[nodiscard]] std::optional<model::CellPosition> cellAtSlidePoint(model::Vec2 point);
    [[nodiscard]] bool inCellMode() const { return m_state.value().tableId.has_value(); }
    // Whether the cell commands (not an open text session) take text formats now.
    [[nodiscard]] bool takesCellFormats();

    // --- Editing ----------------------------------------------------------------------
    // Starts cell mode on a visible unlocked table; with at the cell there, else the
    // first; with editText its text opens (caret at the point, or all selected).
    bool editTable(const QString& tableId, std::optional<model::Vec2> at = std::nullopt, bool editText = true);
    void selectCell(int row, int column, bool editText = false, bool extend = false);
    void exit();
    bool escape() override;
    void refresh();

    // --- Keys ---------------------------------------------------------------------------
    bool handleKey(const EditorKeyCombo& combo, EditorKeyPhase phase) override;
    void moveBy(int rowStep, int columnStep, bool extend);
    // To the next (+1) or previous (-1) cell with its text open, adding a row after
    // the last cell; false only without an edited table.
    bool moveByTab(int step);
    // Clears the text of the selected cells as one step; nothing when all are empty.
    bool clearText();

    // --- Cell text commands ---------------------------------------------------------------
    [[nodiscard]] std::vector<CellTextEntry> cells();
    [[nodiscard]] bool canApplyToCells(const TextFormatCommand& command);
    // The command over the whole text of every selected cell as one table edit.
    bool runOnCells(const TextFormatCommand& command);

    // --- Table commands -------------------------------------------------------------------
    [[nodiscard]] bool canRun(TableCommand command);
    bool run(TableCommand command);
    using CellsTransform =
        std::function<model::Ref<model::TableModel>(const model::Ref<model::TableModel>& model, const model::CellRange& range)>;
    bool editCells(const CellsTransform& transform, model::EditName code = model::EditName::formatObjects);
    // One table edit as its own undo step; false when the table comes out equal or
    // the model refused (reported).
    bool applyEdit(const model::Ref<model::TableObject>& table,
                   const std::function<model::Ref<model::TableModel>(const model::Ref<model::TableModel>&)>& transform,
                   model::EditName code = model::EditName::editTable);
    // A new table of the size on the shown slide, centred on the view (on the slide
    // when the view's centre is off it), with its first cell open; its id.
    std::optional<QString> insertTable(int columns, int rows);

    // --- Pointer ------------------------------------------------------------------------
    bool tap(EditorController& controller, const ToolPoint& point) override;
    bool doubleTap(EditorController& controller, const ToolPoint& point) override;
    // A cell outside the selected range is selected as a tap would; inside it the range
    // (and an open cell's text selection) stays for the menu's commands.
    bool contextClick(EditorController& controller, const ToolPoint& point) override;
    [[nodiscard]] std::optional<EditorCursor> hover(EditorController& controller, PointerKind kind, double x,
                                                    double y) override;
    [[nodiscard]] std::shared_ptr<PointerTool> dragFor(EditorController& controller, const ToolPoint& point,
                                                       double pressX, double pressY) override;
    [[nodiscard]] std::optional<model::CellPosition> cellAtView(double x, double y);
    [[nodiscard]] std::optional<model::CellPosition> nearestCell(model::Vec2 slidePoint);
    // (vertical, index) of the divider within 4 view pixels; index 1..columns (rows).
    [[nodiscard]] std::optional<std::pair<bool, int>> dividerAt(double x, double y);
    [[nodiscard]] bool onHandle(PointerKind kind, double x, double y);
    [[nodiscard]] std::optional<model::Vec2> textPointAt(double x, double y);

private:
    void onSelection();
    void onDocument();
    void refreshOverlay();
    void refreshCellFormat();
    [[nodiscard]] SlideTextEditing& text();
    // The table in cell mode, else the single selected unlocked table.
    [[nodiscard]] bool tableCounts();
    void closeCellText(bool toCanvas = true);
    // Selects the owner cell alone and opens its text with the caret at the view point.
    void openCellAt(const model::Ref<model::TableObject>& table, model::CellPosition owner, double x, double y);

    EditorController& m_controller;
    Notifier<TableEditState> m_state;
    Notifier<TextFormat> m_cellFormat;
    int64_t m_gridRevision = -1;
    render::SlideTextLayouter* m_gridLayouter = nullptr;
    QString m_gridTableId;
    std::shared_ptr<const TableEditGrid> m_grid;
    std::vector<std::pair<ChangeListeners*, NotifierListenerId>> m_listeners;
};

} // namespace pellavo::engine
