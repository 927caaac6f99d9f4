// Table editing on the slide: cell mode and its outline, cell keys and Tab, the
// text formats over a cell range, the table commands and the pointer on cells and
// dividers, each change one undo step.
#include "engine/tests/text_edit_fixture.h"

#include "engine/table_edit/slide_table_editing.h"
#include "engine/table_edit/table_tools.h"
#include "engine/editor/scene/editor_scene.h"
#include "model/edits/table_ops.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace pellavo::model {
// GoogleTest finds PrintTo through the namespace of its argument, so these overloads must sit
// beside the types they print. With them a failed comparison shows the range as text and not as
// raw bytes.
inline void PrintTo(const CellRange& range, std::ostream* out)
{
    *out << range.toString().toStdString();
}
inline void PrintTo(const CellPosition& position, std::ostream* out)
{
    *out << position.toString().toStdString();
}
} // namespace pellavo::model

namespace pellavo::engine {
inline void PrintTo(const TableEditState& state, std::ostream* out)
{
    *out << state.toString().toStdString();
}
} // namespace pellavo::engine

namespace {

using namespace text_deck;

// Both sizes are in EMU, 12700 to the point: a column is 914400 / 12700 = 72 pt wide and a row
// 370840 / 12700 = 29.2 pt high.
constexpr int64_t kColumn = 914400;
constexpr int64_t kRow = 370840;

// The spans count the first cell too: {1, 1, 2, 2} takes in rows 1 to 2 and columns 1 to 2.
struct Merge {
    int row, column, rowSpan, columnSpan;
};

// rows x columns cells reading "r,c" at (127000, 127000), 72 pt columns; merges
// join their area into the first cell.
Ref<TableObject> gridTable(int rows, int columns, const std::vector<Merge>& merges = {},
                           const QString& id = QStringLiteral("t"))
{
    std::vector<TableModel::Row> cells;
    for (int r = 0; r < rows; ++r) {
        TableModel::Row row;
        for (int c = 0; c < columns; ++c) {
            auto data = std::make_shared<TableCellData>();
            data->body = TextBody::plain(QStringLiteral("%1,%2").arg(r).arg(c));
            row.push_back(data);
        }
        cells.push_back(std::move(row));
    }
    for (const Merge& m : merges) {
        for (int r = m.row; r < m.row + m.rowSpan; ++r)
            for (int c = m.column; c < m.column + m.columnSpan; ++c) {
                // Works on a copy of the cell, which then replaces the old one in the grid, so the
                // data already shared is not altered.
                auto data = std::make_shared<TableCellData>(*cells[size_t(r)][size_t(c)]);
                if (r == m.row && c == m.column) {
                    data->rowSpan = m.rowSpan;
                    data->columnSpan = m.columnSpan;
                } else {
                    // A covered cell stays in the grid, which keeps every row the same length, but
                    // it has no text of its own; only the first cell of the area keeps its "r,c".
                    data->covered = true;
                    data->body = TextBody::plain(QString());
                }
                cells[size_t(r)][size_t(c)] = data;
            }
    }
    auto model = std::make_shared<TableModel>(std::vector<int64_t>(size_t(columns), kColumn),
                                              std::vector<int64_t>(size_t(rows), kRow), std::move(cells));
    // The frame is exactly as large as the columns and rows together, so a distance inside the
    // table is the same in table and slide coordinates and the tests can count in kColumn and
    // kRow.
    return makeRef<TableObject>(id,
                                pellavo::model::testing::real::baseIn(
                                    QStringLiteral("s1"), EmuFrame(127000, 127000, kColumn * columns, kRow * rows)),
                                model);
}

// A text deck with the controller's table editing at hand. The table member refers to the editing
// object that belongs to ed.controller, which the base class has already built when this member is
// set.
struct TableDeck : TextDeck {
    explicit TableDeck(const std::vector<EntityRef>& objects) : TextDeck(objects), table(SlideTableEditing::of(ed.controller))
    {
    }

    // Looks the object up in the current document on each call, so it follows edits and undo. It
    // is null when the id is gone or names something other than a table.
    [[nodiscard]] Ref<TableObject> object(const QString& id = QStringLiteral("t")) const
    {
        return entityCast<TableObject>(ed.document.current()[id]);
    }
    // Dereferences without a check, so it must not be called after the table is deleted. An edit
    // puts another table object in the document, so the reference is fetched anew after one.
    [[nodiscard]] const TableModel& model() const { return *object()->model(); }
    [[nodiscard]] QString cellText(int row, int column) const { return model().cellAt(row, column).body->plainText(); }
    // The view point of a table-local point in EMU from the table's top-left corner.
    [[nodiscard]] Vec2 viewAt(double x, double y) const
    {
        // The frame is read at each call, so points stay right after the table has been resized.
        const EmuFrame frame = ed.frameOf(QStringLiteral("t"));
        return ed.controller.viewport().toView(Vec2{double(frame.x()) + x, double(frame.y()) + y});
    }
    // The same point before the viewport is applied, for calls that take slide coordinates such as
    // editTable and cellAtSlidePoint. Pointer events need viewAt.
    [[nodiscard]] Vec2 slideAt(double x, double y) const
    {
        const EmuFrame frame = ed.frameOf(QStringLiteral("t"));
        return Vec2{double(frame.x()) + x, double(frame.y()) + y};
    }
    bool key(int key, bool shift = false)
    {
        // Sent through the controller and not straight to the table, so the routing of keys to the
        // inner mode is tested as well. True means the key was taken, even if nothing changed.
        return ed.controller.handleKey(EditorKeyCombo{key, false, shift, false});
    }
    // The bare range of the state, not grown to merged cells. After merging a 2 x 2 area this is
    // (0, 0, 0, 0), while table.range() gives (0, 0, 1, 1).
    [[nodiscard]] CellRange selected() const { return table.state().value().range(); }
    void drag(Vec2 from, const std::vector<Vec2>& path, bool end = true, InputModifiers modifiers = {})
    {
        // The start event carries both the press and the first position reached, so the first path
        // point goes into it and the updates begin with the second. An empty path is a press
        // released where it began. With end false the drag stays open, for a look at its halfway
        // state or for a cancel.
        const Vec2 first = path.empty() ? from : path.front();
        ed.controller.dragStart(DragStart{from.x, from.y, first.x, first.y, PointerKind::mouse, modifiers});
        for (size_t i = 1; i < path.size(); ++i)
            ed.controller.dragUpdate(path[i].x, path[i].y);
        if (end)
            ed.controller.dragEnd(path.empty() ? from.x : path.back().x, path.empty() ? from.y : path.back().y);
    }

    SlideTableEditing& table;
};

// --- Cell mode --------------------------------------------------------------------------------

TEST(TableEditing, CellModeStartsInTheFirstCellAndEscapeKeepsTheTableSelected)
{
    TableDeck deck({gridTable(2, 2), textShape("box", EmuFrame(4000000, 3000000, 1000000, 400000),
                                                body({{{"box"}}}))});
    deck.ed.controller.selectIds({"t"});
    EXPECT_EQ(deck.ed.controller.tableEditing(), &deck.table) << "a selected table takes the inner mode";
    EXPECT_EQ(deck.table.range(), CellRange(0, 0, 1, 1)) << "outside cell mode commands act on the whole table";

    ASSERT_TRUE(deck.ed.controller.activate("t"));
    EXPECT_EQ(deck.table.state().value(), (TableEditState{"t", 0, 0, 0, 0}));
    ASSERT_TRUE(deck.text.cellTarget());
    // The cell reads "0,0", three characters, so the whole text is the selection from 0 to 3.
    EXPECT_EQ(deck.session().value().value(), (TextEditValue{0, 3})) << "without a point all the text is selected";

    // Escape through the controller leaves cell mode as a whole, so the state falls back to its
    // default while the object stays selected.
    EXPECT_TRUE(deck.ed.controller.escape()) << "Escape closes the cell first";
    EXPECT_FALSE(deck.text.session().value());
    EXPECT_EQ(deck.table.state().value(), TableEditState{});
    EXPECT_EQ(deck.ed.controller.selection().value().ids, QStringList{"t"});
    EXPECT_EQ(deck.ed.controller.tableEditing(), &deck.table);

    ASSERT_TRUE(deck.table.editTable("t"));
    deck.ed.controller.selectIds({"box"});
    EXPECT_FALSE(deck.table.inCellMode()) << "selecting something else leaves cell mode";
    EXPECT_EQ(deck.ed.controller.tableEditing(), nullptr);
}

// In cell mode a point is in a cell only on the table: beside any of its four
// sides it is in none, however close it is to the table's other span.
TEST(TableEditing, OnlyPointsOnTheTableAreInACell)
{
    TableDeck deck({gridTable(2, 2)});
    ASSERT_TRUE(deck.ed.controller.activate("t"));
    const double w = 2 * kColumn;
    const double h = 2 * kRow;
    const struct {
        const char* name;
        double x, y;
        std::optional<CellPosition> cell;
    } rows[] = {
        {"left of the first row", -1000, kRow / 2, std::nullopt},
        {"above the first column", kColumn / 2, -1000, std::nullopt},
        {"right of the last row", w + 1000, h - kRow / 2, std::nullopt},
        {"below the last column", w - kColumn / 2, h + 1000, std::nullopt},
        {"beyond a corner", -1000, -1000, std::nullopt},
        {"first cell", 1000, 1000, CellPosition{0, 0}},
        {"on the inner column edge", kColumn, 1000, CellPosition{0, 1}},
        {"last cell", w - 1000, h - 1000, CellPosition{1, 1}},
    };
    for (const auto& row : rows) {
        const auto cell = deck.table.cellAtSlidePoint(deck.slideAt(row.x, row.y));
        EXPECT_EQ(cell.has_value(), row.cell.has_value()) << row.name;
        // Both must hold a value before they are dereferenced, as a failed EXPECT above does not
        // end the test.
        if (cell && row.cell) {
            EXPECT_EQ(*cell, *row.cell) << row.name << ": " << cell->toString().toStdString();
        }
    }
}

TEST(TableEditing, LockedOrHiddenTablesAndOtherObjectsAreRefused)
{
    auto locked = gridTable(2, 2, {}, "locked");
    // The base is copied, changed and put into a new object below; the table made first only lends
    // its base and model.
    ObjectBase base = locked->base();
    base.locked = true;
    auto hidden = gridTable(2, 2, {}, "hidden");
    ObjectBase hiddenBase = hidden->base();
    hiddenBase.hidden = true;
    TableDeck deck({makeRef<TableObject>("locked", base, locked->model()),
                    makeRef<TableObject>("hidden", hiddenBase, hidden->model()),
                    textShape("box", EmuFrame(4000000, 3000000, 1000000, 400000), body({{{"box"}}}))});
    // One id for each reason to refuse: locked, hidden, not a table and not in the document. A
    // refusal must leave the state at its default and not half entered.
    for (const QString id : {"locked", "hidden", "box", "missing"}) {
        EXPECT_FALSE(deck.table.editTable(id)) << id.toStdString();
        EXPECT_EQ(deck.table.state().value(), TableEditState{});
    }
    EXPECT_EQ(deck.ed.undoSteps(), 0u);
}

TEST(TableEditing, APointInAMergedCellOpensThatCellAtThePoint)
{
    TableDeck deck({gridTable(4, 2, {{0, 0, 3, 1}})});
    // 1.5 rows down is grid row 1, which the merged cell over rows 0 to 2 covers, so the cell that
    // opens is its owner at (0, 0).
    ASSERT_TRUE(deck.table.editTable("t", deck.slideAt(kColumn / 2, kRow * 1.5)));
    EXPECT_EQ(deck.table.state().value(), (TableEditState{"t", 0, 0, 0, 0}));
    ASSERT_TRUE(deck.text.cellTarget());
    EXPECT_EQ(deck.text.cellTarget()->row, 0);
    const TextEditValue caret = deck.session().value().value();
    EXPECT_EQ(caret.base, caret.extent) << "a point places the caret";
}

TEST(TableEditing, TheRangeIsOutlinedAroundWholeMergedCells)
{
    TableDeck deck({gridTable(3, 3, {{1, 1, 2, 2}})});
    ASSERT_TRUE(deck.table.editTable("t"));
    EXPECT_FALSE(deck.ed.controller.overlay().cellMarks()) << "one open cell shows its caret, not a box";
    // The third argument opens the cell's text and the fourth extends the range from the anchor.
    // Extending from (0, 0) to (1, 2) touches the merged cell that reaches down to row 2, so the
    // outline and range() take in all three rows.
    deck.table.selectCell(1, 2, false, true);
    EXPECT_FALSE(deck.text.cellTarget()) << "extending closes the cell's text";
    const auto& marks = deck.ed.controller.overlay().cellMarks();
    ASSERT_TRUE(marks);
    ASSERT_EQ(marks->size(), 1u);
    // The corners run around the box, so 0 and 2 are opposite ones and fix the whole rectangle.
    // The tolerance of 2 EMU is for rounding on the way from the layout to the slide.
    const auto& box = marks->front();
    ASSERT_EQ(box.size(), 4u);
    const Vec2 topLeft = deck.slideAt(0, 0);
    const Vec2 bottomRight = deck.slideAt(3 * kColumn, 3 * kRow);
    EXPECT_NEAR(box[0].x, topLeft.x, 2);
    EXPECT_NEAR(box[0].y, topLeft.y, 2);
    EXPECT_NEAR(box[2].x, bottomRight.x, 2) << "grown to the merged cell's right edge";
    EXPECT_NEAR(box[2].y, bottomRight.y, 2) << "and to its bottom";
    EXPECT_EQ(deck.table.range(), CellRange(0, 0, 2, 2));
    EXPECT_TRUE(deck.ed.controller.escape());
    EXPECT_FALSE(deck.ed.controller.overlay().cellMarks());
}

TEST(TableEditing, ACellSelectedWithoutItsTextIsOutlined)
{
    TableDeck deck({gridTable(2, 2)});
    ASSERT_TRUE(deck.table.editTable("t"));
    // Selected without opening its text, the cell has no caret to show where it is, so the outline
    // must be there; opening the text below takes it away again.
    deck.table.selectCell(0, 1);
    ASSERT_FALSE(deck.text.cellTarget());
    const auto& marks = deck.ed.controller.overlay().cellMarks();
    ASSERT_TRUE(marks);
    ASSERT_EQ(marks->size(), 1u);
    const auto& box = marks->front();
    ASSERT_EQ(box.size(), 4u);
    EXPECT_NEAR(box[0].x, deck.slideAt(kColumn, 0).x, 2);
    EXPECT_NEAR(box[0].y, deck.slideAt(kColumn, 0).y, 2);
    EXPECT_NEAR(box[2].x, deck.slideAt(2 * kColumn, kRow).x, 2);
    EXPECT_NEAR(box[2].y, deck.slideAt(2 * kColumn, kRow).y, 2);
    deck.table.selectCell(0, 1, true);
    EXPECT_FALSE(deck.ed.controller.overlay().cellMarks()) << "its open text shows a caret instead";
}

// Escape typed in a cell's text is the session's own key: the text closes, the
// cell stays selected, and the outline must show which cell the arrows move from.
TEST(TableEditing, LeavingACellsTextFromItsSessionOutlinesTheCell)
{
    TableDeck deck({gridTable(3, 3, {{1, 1, 2, 2}})});
    ASSERT_TRUE(deck.table.editTable("t", deck.slideAt(kColumn * 1.5, kRow * 1.5)));
    ASSERT_TRUE(deck.text.cellTarget());
    ASSERT_FALSE(deck.ed.controller.overlay().cellMarks());

    // The intent goes to the text session, not to the controller. Unlike the controller's escape
    // it closes only the text: the state stays on (1, 1), and the outline has to appear even
    // though the range did not change.
    ASSERT_TRUE(deck.session().handleIntent(TextIntent{TextIntentKind::exit}));
    EXPECT_FALSE(deck.text.cellTarget());
    EXPECT_EQ(deck.table.state().value(), (TableEditState{"t", 1, 1, 1, 1})) << "cell mode stays";
    const auto& marks = deck.ed.controller.overlay().cellMarks();
    ASSERT_TRUE(marks);
    ASSERT_EQ(marks->size(), 1u);
    const auto& box = marks->front();
    ASSERT_EQ(box.size(), 4u);
    EXPECT_NEAR(box[0].x, deck.slideAt(kColumn, kRow).x, 2);
    EXPECT_NEAR(box[0].y, deck.slideAt(kColumn, kRow).y, 2);
    EXPECT_NEAR(box[2].x, deck.slideAt(3 * kColumn, 3 * kRow).x, 2) << "the whole merged cell";
    EXPECT_NEAR(box[2].y, deck.slideAt(3 * kColumn, 3 * kRow).y, 2);
}

TEST(TableEditing, ADocumentChangeClampsTheRangeAndClosesAVanishedCell)
{
    TableDeck deck({gridTable(2, 3)});
    ASSERT_TRUE(deck.table.editTable("t"));
    deck.table.selectCell(1, 2, true);
    ASSERT_TRUE(deck.text.cellTarget());
    // Columns 1 and 2 go and one is left, so the selected cell (1, 2) has to be clamped to (1, 0).
    const auto narrowed = deck.object()->withModelSized(TableOps::deleteColumns(deck.object()->model(), 1, 2));
    // Applied straight to the document, past the table editing, which therefore has to notice the
    // change by itself and bring its range and open cell into line.
    deck.ed.document.apply(Change({EntityOp{"t", deck.object(), narrowed}}, EditName::editTable));
    EXPECT_EQ(deck.table.state().value(), (TableEditState{"t", 1, 0, 1, 0}));
    EXPECT_FALSE(deck.text.cellTarget()) << "the edited cell is gone";
    EXPECT_TRUE(deck.table.inCellMode());
    deck.ed.document.undo();
    // With no slide shown there is no table to be in, so cell mode ends although the table is
    // still in the document.
    deck.ed.controller.setSlide(std::nullopt);
    EXPECT_FALSE(deck.table.inCellMode()) << "a slide switch leaves cell mode";
}

// --- Keys ---------------------------------------------------------------------------------------

TEST(TableKeys, ArrowsStepOverMergedCellsAndStayOnTheEdge)
{
    struct Case {
        const char* name;
        CellPosition from;
        int key;
        bool shift;
        CellRange expected;
    };
    // The merged cell covers rows 0 to 2 of column 0. Down from it lands on row 3, past all the
    // rows it spans, and a step from the covered (1, 0) is counted from the owner, so Right gives
    // (0, 1) and not (1, 1).
    const Case cases[] = {
        {"down from the top of a merged cell", {0, 0}, Qt::Key_Down, false, {3, 0, 3, 0}},
        {"up from below it goes to it", {3, 0}, Qt::Key_Up, false, {0, 0, 0, 0}},
        {"a covered position collapses to its owner", {1, 0}, Qt::Key_Right, false, {0, 1, 0, 1}},
        {"left off the edge stays", {2, 0}, Qt::Key_Left, false, {0, 0, 0, 0}},
        {"shift right in the last column changes nothing", {1, 2}, Qt::Key_Right, true, {1, 2, 1, 2}},
        {"shift down grows from the anchor", {3, 1}, Qt::Key_Down, true, {3, 1, 4, 1}},
    };
    for (const Case& c : cases) {
        TableDeck deck({gridTable(5, 3, {{0, 0, 3, 1}})});
        // The last argument enters cell mode without opening the text. With a text open the keys
        // would belong to it and the arrows would not move the range.
        ASSERT_TRUE(deck.table.editTable("t", std::nullopt, false));
        deck.table.selectCell(c.from.row, c.from.column);
        // The key counts as handled in every case, also where the range stays as it is at the edge
        // of the table.
        EXPECT_TRUE(deck.key(c.key, c.shift)) << c.name;
        EXPECT_EQ(deck.selected(), c.expected) << c.name;
        EXPECT_FALSE(deck.text.session().value()) << c.name;
    }
}

TEST(TableKeys, TabWalksTheCellsSkippingCoveredOnesAndAddsARowAtTheEnd)
{
    // The last row ends in a merged cell over columns 1 and 2, so (1, 1) is the last cell to stop
    // at even though the grid has a position after it.
    TableDeck deck({gridTable(2, 3, {{1, 1, 1, 2}})});
    ASSERT_TRUE(deck.table.editTable("t", std::nullopt, false));
    EXPECT_TRUE(deck.key(Qt::Key_Tab, true)) << "Shift+Tab in the first cell";
    EXPECT_EQ(deck.selected(), CellRange(0, 0, 0, 0));
    EXPECT_FALSE(deck.text.session().value()) << "and nothing happens";

    deck.table.selectCell(1, 0);
    EXPECT_TRUE(deck.key(Qt::Key_Tab));
    EXPECT_EQ(deck.selected(), CellRange(1, 1, 1, 1));
    ASSERT_TRUE(deck.text.cellTarget()) << "the next cell's text opens";
    EXPECT_EQ(deck.session().value().value(), (TextEditValue{0, 3}));

    // Tab now reaches the table from the open text and passes the merged cell's end.
    EXPECT_TRUE(deck.session().handleIntent({TextIntentKind::level, true, true, 1}));
    EXPECT_EQ(deck.model().rowCount(), 3) << "Tab in the last cell adds a row";
    EXPECT_EQ(deck.ed.lastStep(), "ChangeName(editTable, 1)");
    // The new row is one step by itself; moving there and opening the empty cell adds none.
    EXPECT_EQ(deck.ed.undoSteps(), 1u);
    EXPECT_EQ(deck.selected(), CellRange(2, 0, 2, 0));
    ASSERT_TRUE(deck.text.cellTarget());
    EXPECT_EQ(deck.text.cellTarget()->row, 2);
    EXPECT_EQ(deck.cellText(2, 0), "");
    EXPECT_EQ(deck.model().rowHeights[2], kRow) << "formatted like the last row";
    EXPECT_EQ(deck.ed.frameOf("t").height(), 3 * kRow);

    deck.type("x");
    EXPECT_EQ(deck.cellText(2, 0), "x");
    // The position before (2, 0) is (1, 2), which is covered, so the walk back goes on to its
    // owner (1, 1).
    EXPECT_TRUE(deck.session().handleIntent({TextIntentKind::level, false, true, -1}));
    EXPECT_EQ(deck.selected(), CellRange(1, 1, 1, 1)) << "Shift+Tab goes back over the covered cell";
}

TEST(TableKeys, DeleteClearsTheSelectedCellsAsOneStepAndEmptyCellsRecordNothing)
{
    TableDeck deck({gridTable(2, 2)});
    ASSERT_TRUE(deck.table.editTable("t", std::nullopt, false));
    deck.table.selectCell(1, 1, false, true);
    EXPECT_TRUE(deck.key(Qt::Key_Delete));
    EXPECT_EQ(deck.ed.undoSteps(), 1u);
    EXPECT_EQ(deck.ed.lastStep(), "ChangeName(deleteText, 1)");
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(deck.cellText(r, c), "");
    // The key is still taken although all four cells are already empty; only the undo step is left
    // out.
    EXPECT_TRUE(deck.key(Qt::Key_Backspace));
    EXPECT_EQ(deck.ed.undoSteps(), 1u) << "empty cells record no step";
    EXPECT_TRUE(deck.key(Qt::Key_Return));
    ASSERT_TRUE(deck.text.cellTarget()) << "Enter opens the active cell";
    EXPECT_EQ(deck.text.cellTarget()->row, 1);
    // Asked directly, the table refuses the arrow while a cell's text is open, which lets the key
    // reach the caret.
    EXPECT_FALSE(deck.table.handleKey(EditorKeyCombo{Qt::Key_Left}, EditorKeyPhase::down)) << "keys go to the open text";
}

TEST(TableKeys, BoldOverTheRangeIsDecidedOnceAndTheToolbarShowsTheFirstCell)
{
    auto made = gridTable(1, 2);
    auto bolded = std::make_shared<TableCellData>(made->model()->cellAt(0, 1));
    bolded->body = body({{{"bold", runProps([](RunProps& p) { p.bold = true; })}}});
    // Starts with a plain cell beside a bold one. Toggling each cell by itself would only swap
    // them, so the mixed range shows whether one decision is made for all.
    TableDeck deck({made->withModelSized(TableOps::withCell(made->model(), 0, 1, bolded))});
    ASSERT_TRUE(deck.table.editTable("t", std::nullopt, false));
    deck.table.selectCell(0, 1, false, true);
    EXPECT_FALSE(deck.text.format().value().run.bold.value_or(false)) << "the first cell is plain";
    const TextFormatCommand bold = ToggleRun{RunToggle::bold};
    ASSERT_TRUE(deck.text.isActive(bold));
    // The first cell is plain, so the toggle means bold on for the whole range, and the cell that
    // is already bold stays bold. The second run finds the first cell bold and turns both off.
    deck.text.runFormat(bold);
    EXPECT_EQ(deck.ed.undoSteps(), 1u);
    EXPECT_EQ(deck.ed.lastStep(), "ChangeName(formatText, 1)");
    for (int c = 0; c < 2; ++c) {
        const auto& paragraph = deck.model().cellAt(0, c).body->content->paragraphs.front();
        EXPECT_EQ(paragraph->runs.front()->props->bold, true) << c;
        // Checked apart from the runs because text typed at the paragraph's end takes its format
        // from these defaults.
        EXPECT_EQ(paragraph->props->runDefaults->bold, true) << "the paragraph end types bold too";
    }
    EXPECT_EQ(deck.text.format().value().run.bold, true);
    deck.text.runFormat(bold);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(deck.model().cellAt(0, c).body->content->paragraphs.front()->runs.front()->props->bold, false);
    EXPECT_EQ(deck.ed.undoSteps(), 2u);
}

// --- Commands -----------------------------------------------------------------------------------

TEST(TableCommands, InsertingRowsAboveATwoRowSelectionInsertsTwoAndSelectsThem)
{
    TableDeck deck({gridTable(3, 2)});
    ASSERT_TRUE(deck.table.editTable("t", std::nullopt, false));
    deck.table.selectCell(1, 0);
    deck.table.selectCell(2, 1, false, true);
    // The range spans rows 1 and 2, so two rows are put in before row 1: the table grows from 3 to
    // 5 and the old row 1 becomes row 3.
    ASSERT_TRUE(deck.table.run(TableCommand::insertRowAbove));
    EXPECT_EQ(deck.model().rowCount(), 5);
    EXPECT_EQ(deck.cellText(3, 0), "1,0") << "the old rows moved down";
    EXPECT_EQ(deck.cellText(1, 0), "");
    EXPECT_EQ(deck.selected(), CellRange(1, 0, 2, 1));
    EXPECT_EQ(deck.table.state().value().row, 2) << "the active cell is the range's last corner";
    EXPECT_EQ(deck.ed.frameOf("t").height(), 5 * kRow);
    EXPECT_EQ(deck.ed.undoSteps(), 1u);
    deck.ed.controller.undo();
    EXPECT_EQ(deck.model().rowCount(), 3);
}

TEST(TableCommands, LimitsMergesAndSplitsDecideWhatCanRun)
{
    // 499 rows leave room for just one more under the limit of 500, so the number of rows in the
    // range decides whether an insert can run. The second table stands at the limit of 100
    // columns.
    TableDeck deck({gridTable(499, 2, {{0, 0, 2, 1}}), gridTable(2, 100, {}, "wide")});
    ASSERT_TRUE(deck.table.editTable("t", std::nullopt, false));
    EXPECT_FALSE(deck.table.canRun(TableCommand::insertRowAbove)) << "the merged cell's two rows: 501";
    EXPECT_FALSE(deck.table.canRun(TableCommand::merge)) << "exactly one merged cell";
    EXPECT_TRUE(deck.table.canRun(TableCommand::split));
    // One plain cell in one row: there is nothing to merge with, nothing to split and no second
    // row to share the height with.
    deck.table.selectCell(2, 1);
    EXPECT_TRUE(deck.table.canRun(TableCommand::insertRowAbove)) << "one row more makes 500";
    EXPECT_FALSE(deck.table.canRun(TableCommand::merge)) << "one cell";
    EXPECT_FALSE(deck.table.canRun(TableCommand::split));
    EXPECT_FALSE(deck.table.canRun(TableCommand::distributeRows));
    deck.table.selectCell(3, 1, false, true);
    EXPECT_FALSE(deck.table.canRun(TableCommand::insertRowBelow)) << "499 + 2 rows is past 500";
    // run makes the same check as canRun, so calling it without asking first returns false and
    // changes nothing.
    EXPECT_FALSE(deck.table.run(TableCommand::insertRowBelow));
    EXPECT_TRUE(deck.table.canRun(TableCommand::merge));
    EXPECT_TRUE(deck.table.canRun(TableCommand::distributeRows));

    ASSERT_TRUE(deck.table.editTable("wide", std::nullopt, false));
    EXPECT_FALSE(deck.table.canRun(TableCommand::insertColumnRight)) << "past 100 columns";
    EXPECT_TRUE(deck.table.canRun(TableCommand::insertRowBelow));
    EXPECT_EQ(deck.ed.undoSteps(), 0u);
}

TEST(TableCommands, MergeAndSplitKeepTheRangeAndAreOneStepEach)
{
    TableDeck deck({gridTable(2, 3)});
    ASSERT_TRUE(deck.table.editTable("t", std::nullopt, false));
    deck.table.selectCell(1, 1, false, true);
    ASSERT_TRUE(deck.table.run(TableCommand::merge));
    EXPECT_EQ(deck.model().cellAt(0, 0).rowSpan, 2);
    EXPECT_EQ(deck.model().cellAt(0, 0).columnSpan, 2);
    EXPECT_TRUE(deck.model().cellAt(1, 1).covered);
    // The state holds only the merged cell's own position while range() spans its whole area, so
    // split, run next, still covers all four cells.
    EXPECT_EQ(deck.table.state().value(), (TableEditState{"t", 0, 0, 0, 0}));
    EXPECT_EQ(deck.table.range(), CellRange(0, 0, 1, 1));
    ASSERT_TRUE(deck.table.run(TableCommand::split));
    EXPECT_FALSE(deck.model().cellAt(1, 1).covered);
    EXPECT_EQ(deck.ed.undoSteps(), 2u);
    EXPECT_EQ(deck.ed.lastStep(), "ChangeName(editTable, 1)");
}

// An edit that lays a row out taller than it is stored grows that row at once, in
// the edit's own undo step: the frame (and the selection frame drawn from it) holds
// the table as it is drawn.
TEST(TableCommands, RowsGrowToTheTextAnEditLaysOutInTheSameStep)
{
    struct Case {
        const char* name;
        // Selects the cells of row 0 and runs one edit on them; the result tells whether the edit
        // was taken.
        std::function<bool(TableDeck&)> edit;
        const char* step;
    };
    // Both edits make the text of row 0 higher than its stored 29.2 pt, one by stacking three
    // paragraphs in a single cell and the other by the font size, and leave row 1 alone.
    const Case cases[] = {
        {"merging a row's cells joins their paragraphs",
         [](TableDeck& deck) {
             deck.table.selectCell(0, 2, false, true);
             return deck.table.run(TableCommand::merge);
         },
         "ChangeName(editTable, 1)"},
        {"a larger font over the row's cells",
         [](TableDeck& deck) {
             deck.table.selectCell(0, 2, false, true);
             FormatRuns larger;
             larger.props.size = 4000;
             return deck.table.runOnCells(larger);
         },
         "ChangeName(formatText, 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableDeck deck({gridTable(2, 3)});
        ASSERT_TRUE(deck.table.editTable("t", std::nullopt, false));
        ASSERT_TRUE(c.edit(deck));
        const TableModel& model = deck.model();
        EXPECT_GT(model.rowHeights[0], kRow);
        EXPECT_EQ(model.rowHeights[1], kRow) << "a row whose text fits keeps its height";
        EXPECT_EQ(deck.ed.frameOf("t").height(), model.totalHeight());
        const auto grid = deck.table.gridFor("t");
        ASSERT_TRUE(grid);
        // The grid's edges are in layout units, so the ratio of the frame's height to the
        // placement's brings the last edge, the table's bottom, to EMU. A row drawn taller than
        // stored would show up as a difference here.
        const double drawn = grid->rowEdges().back() * double(deck.ed.frameOf("t").height()) / grid->placement.height;
        EXPECT_NEAR(drawn, double(model.totalHeight()), 2.0) << "the table is drawn as tall as its frame";
        EXPECT_EQ(deck.ed.undoSteps(), 1u);
        EXPECT_EQ(deck.ed.lastStep(), c.step);
        deck.ed.controller.undo();
        EXPECT_EQ(deck.model().rowHeights, (std::vector<int64_t>{kRow, kRow})) << "one undo takes the growth back too";
        EXPECT_EQ(deck.ed.frameOf("t").height(), 2 * kRow);
    }
}

TEST(TableCommands, DeletingRowsUnderAMergedCellKeepsItAndDeletingAllDeletesTheTable)
{
    TableDeck deck({gridTable(4, 2, {{0, 0, 3, 1}})});
    ASSERT_TRUE(deck.table.editTable("t", std::nullopt, false));
    deck.table.selectCell(0, 1);
    // The range is the single cell (0, 1), so only row 0 goes. It holds the merged cell's owner,
    // so the text and the remaining span of 2 must move to the next row.
    ASSERT_TRUE(deck.table.run(TableCommand::deleteRows));
    EXPECT_EQ(deck.model().rowCount(), 3);
    EXPECT_EQ(deck.cellText(0, 0), "0,0") << "the merged cell moved to the top with its text";
    EXPECT_EQ(deck.model().cellAt(0, 0).rowSpan, 2);
    EXPECT_FALSE(deck.model().cellAt(0, 0).covered);
    EXPECT_EQ(deck.selected(), CellRange(0, 0, 0, 0));

    deck.table.selectCell(2, 0);
    // Three rows were left and row 2 goes, so the selection moves up to row 1, although (1, 0) is
    // a covered position of the merged cell.
    ASSERT_TRUE(deck.table.run(TableCommand::deleteRows));
    EXPECT_EQ(deck.selected(), CellRange(1, 0, 1, 0)) << "the last rows gone, the new last row is selected";

    // The range runs from (1, 0) to (1, 1), but (1, 0) belongs to the merged cell over both rows.
    // Grown to it, the range holds every row, and the delete takes the whole table.
    deck.table.selectCell(1, 1, false, true);
    EXPECT_EQ(deck.table.range(), CellRange(0, 0, 1, 1));
    ASSERT_TRUE(deck.table.run(TableCommand::deleteRows));
    EXPECT_FALSE(deck.object()) << "every row deleted deletes the table";
    EXPECT_EQ(deck.ed.lastStep(), "ChangeName(delete, 1)");
    EXPECT_FALSE(deck.table.inCellMode());
    EXPECT_EQ(deck.ed.undoSteps(), 3u);
}

TEST(TableCommands, ASelectedTableIsActedOnWholeAndNoChangeRecordsNoStep)
{
    auto made = gridTable(2, 2);
    auto uneven = std::make_shared<TableModel>(*made->model());
    // The widths differ but still add up to 2 * kColumn, so distributing them gives exactly
    // kColumn each and the table keeps its width.
    uneven->columnWidths = {kColumn / 2, kColumn * 3 / 2};
    TableDeck deck({made->withModelSized(uneven)});
    deck.ed.controller.selectIds({"t"});
    // The rows are equal already. An edit that changes nothing returns false and must leave no
    // empty step to undo.
    EXPECT_FALSE(deck.table.run(TableCommand::distributeRows)) << "equal rows stay as they are";
    EXPECT_EQ(deck.ed.undoSteps(), 0u);
    ASSERT_TRUE(deck.table.run(TableCommand::distributeColumns));
    EXPECT_EQ(deck.model().columnWidths, (std::vector<int64_t>{kColumn, kColumn}));
    EXPECT_EQ(deck.table.state().value(), TableEditState{}) << "no cell mode";
    EXPECT_EQ(deck.ed.undoSteps(), 1u);
    // Outside cell mode the range is the whole table, so its 2 columns ask for 2 more and make 4.
    ASSERT_TRUE(deck.table.run(TableCommand::insertColumnRight));
    EXPECT_EQ(deck.model().columnCount(), 4) << "as many columns as the whole table has";
}

TEST(TableCommands, ANewTableIsCentredOnTheSlideAndOpensItsFirstCell)
{
    TableDeck deck({});
    const Box slide = deck.ed.controller.scene()->slideBox();
    const double zoom = deck.ed.controller.viewport().zoom;
    // With the view away from the slide its centre is no place for a table, so the new one has to
    // be centred on the slide.
    deck.ed.controller.camera().setPose(-5000, -5000, zoom); // the view far off the slide
    TableTools tools(deck.ed.controller);
    std::optional<QString> made;
    tools.showInsertTableDialog = [](std::function<void(std::optional<std::pair<int, int>>)> answer) {
        // Answers at once, without a real dialog. The pair is columns first, then rows, as the
        // counts checked below show.
        answer(std::pair{3, 2});
    };
    bool cancelledAnswered = false;
    TableTools cancelled(deck.ed.controller);
    cancelled.showInsertTableDialog = [](TableTools::SizeAnswer answer) { answer(std::nullopt); };
    // The callback still runs after a cancel, with no id, so a caller waiting for the answer is
    // not left hanging.
    cancelled.insertTable([&](std::optional<QString> id) { cancelledAnswered = !id.has_value(); });
    EXPECT_TRUE(cancelledAnswered) << "a cancelled dialog inserts nothing";
    EXPECT_EQ(deck.ed.undoSteps(), 0u);
    tools.insertTable([&made](std::optional<QString> id) { made = id; });
    ASSERT_TRUE(made);
    const auto table = deck.object(*made);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->model()->columnCount(), 3);
    EXPECT_EQ(table->model()->rowCount(), 2);
    const EmuFrame frame = *table->base().frame;
    const int64_t twoThirds = int64_t(std::round(slide.width * 2 / 3));
    EXPECT_EQ(frame.width(), twoThirds) << "two thirds of the slide";
    EXPECT_NEAR(double(frame.x()) + double(frame.width()) / 2, slide.width / 2, 1);
    EXPECT_NEAR(double(frame.y()) + double(frame.height()) / 2, slide.height / 2, 1);
    EXPECT_EQ(deck.ed.undoSteps(), 1u);
    EXPECT_EQ(deck.table.state().value(), (TableEditState{*made, 0, 0, 0, 0}));
    ASSERT_TRUE(deck.text.cellTarget());

    // The pose is in points, hence the division of the EMU height by 12700. A table two thirds of
    // the slide wide and centred 10 pt from the left edge would stick out, so its x has to be held
    // at 0.
    deck.ed.controller.camera().setPose(10, slide.height / 2 / 12700, zoom); // the view's centre by the left edge
    const auto left = deck.table.insertTable(100, 1);
    ASSERT_TRUE(left);
    EXPECT_EQ(deck.object(*left)->base().frame->x(), 0) << "kept on the slide";
    // Each column needs at least 72000 EMU, so 100 of them take 7200000 and may outgrow the usual
    // two thirds.
    EXPECT_EQ(deck.object(*left)->base().frame->width(), std::max<int64_t>(twoThirds, 100 * 72000));
    EXPECT_FALSE(deck.table.insertTable(2, 501));
    EXPECT_EQ(deck.ed.problems.size(), 1u) << "past 500 rows the problem is reported";
    // Two tables were inserted; the cancelled dialog and the refused size left no step.
    EXPECT_EQ(deck.ed.undoSteps(), 2u);
}

// --- Pointer --------------------------------------------------------------------------------------

TEST(TablePointer, DividersAreFoundWithin4PixelsColumnsFirst)
{
    TableDeck deck({gridTable(2, 2)});
    deck.ed.controller.selectIds({"t"});
    const double zoom = deck.ed.controller.viewport().zoom;
    const double px = 12700 / zoom; // one view pixel in EMU
    const Vec2 corner = deck.viewAt(kColumn, kRow);
    // The pair is true for a column divider and false for a row divider, then the number of the
    // edge. Counting starts at the border, so 1 is the edge after the first column. Three pixels
    // off the crossing is within reach of both dividers, and the column wins.
    EXPECT_EQ(deck.table.dividerAt(corner.x + 3, corner.y + 3), (std::pair{true, 1})) << "column before row";
    const Vec2 row = deck.viewAt(kColumn / 2, kRow);
    EXPECT_EQ(deck.table.dividerAt(row.x, row.y + 3.5), (std::pair{false, 1}));
    EXPECT_FALSE(deck.table.dividerAt(row.x, row.y + 6));
    const Vec2 left = deck.viewAt(0, kRow / 2);
    EXPECT_FALSE(deck.table.dividerAt(left.x, left.y)) << "the left border is no divider";
    // The right border counts as a divider, as it resizes the last column; in a table of two
    // columns it is number 2. The left border has no column before it to resize.
    const Vec2 right = deck.viewAt(2 * kColumn + 2 * px, kRow / 2);
    EXPECT_EQ(deck.table.dividerAt(right.x, right.y), (std::pair{true, 2}));
    // The cursor comes from the same test as the drag, so the pointer over the row edge shows the
    // row resize cursor.
    deck.ed.controller.hoverAt(PointerKind::mouse, row.x, row.y);
    EXPECT_EQ(deck.ed.controller.cursor().value(), EditorCursor::resizeRow);
}

TEST(TablePointer, DividerDragsResizeColumnsAndRowsAsOneStep)
{
    struct Case {
        const char* name;
        Vec2 press;  // table-local EMU
        Vec2 offset; // view pixels
        std::vector<int64_t> widths;
        std::vector<int64_t> heights;
    };
    // The expected widths need the zoom before any case has a deck, so a throwaway one supplies
    // it. This holds because each deck here has a table of the same size and the same view.
    const double zoom = [] {
        TableDeck probe({gridTable(2, 2)});
        return probe.ed.controller.viewport().zoom;
    }();
    const double px = 12700 / zoom;
    const auto emu = [px](double pixels) { return int64_t(std::round(pixels * px)); };
    // An inner column divider moves width between its two neighbours, so at the 72000 minimum the
    // other column gets 2 * 914400 - 72000 = 1756800. The right border changes only the last
    // column, and a row divider only the row above it, so there the table itself grows or shrinks.
    const Case cases[] = {
        {"inner divider keeps the pair", {kColumn, kRow / 2}, {20, 0}, {kColumn + emu(20), kColumn - emu(20)},
         {kRow, kRow}},
        {"inner divider stops at 72000", {kColumn, kRow / 2}, {-400, 0}, {72000, 2 * kColumn - 72000}, {kRow, kRow}},
        {"right border widens the table", {2 * kColumn, kRow / 2}, {30, 0}, {kColumn, kColumn + emu(30)},
         {kRow, kRow}},
        {"a row dragged above its top", {kColumn / 2, kRow}, {0, -200}, {kColumn, kColumn}, {72000, kRow}},
    };
    for (const Case& c : cases) {
        TableDeck deck({gridTable(2, 2)});
        deck.ed.controller.selectIds({"t"});
        const Vec2 from = deck.viewAt(c.press.x, c.press.y);
        const Vec2 to{from.x + c.offset.x, from.y + c.offset.y};
        // Left open on purpose: the mark on the overlay exists only during the drag, so it is
        // checked before the end and again after it.
        deck.drag(from, {{from.x + c.offset.x / 2, from.y + c.offset.y / 2}, to}, false);
        ASSERT_TRUE(deck.ed.controller.overlay().tableMark()) << c.name;
        deck.ed.controller.dragEnd(to.x, to.y);
        EXPECT_FALSE(deck.ed.controller.overlay().tableMark()) << c.name;
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_NEAR(double(deck.model().columnWidths[i]), double(c.widths[i]), 2) << c.name << " column " << i;
            EXPECT_NEAR(double(deck.model().rowHeights[i]), double(c.heights[i]), 2) << c.name << " row " << i;
        }
        // The frame has to follow the columns and rows, also in the cases that change the table's
        // total size.
        EXPECT_EQ(deck.ed.frameOf("t").width(), deck.model().totalWidth()) << c.name;
        EXPECT_EQ(deck.ed.frameOf("t").height(), deck.model().totalHeight()) << c.name;
        EXPECT_EQ(deck.ed.undoSteps(), 1u) << c.name;
        EXPECT_EQ(deck.ed.lastStep(), "ChangeName(editTable, 1)") << c.name;
    }
}

TEST(TablePointer, ARowGrownByItsTextResizesFromItsShownHeightAndCancelLeavesNoStep)
{
    auto made = gridTable(2, 1);
    auto tall = std::make_shared<TableCellData>(made->model()->cellAt(0, 0));
    tall->body = body({{{"one"}}, {{"two"}}, {{"three"}}, {{"four"}}});
    TableDeck deck({made->withModelSized(TableOps::withCell(made->model(), 0, 0, tall))});
    deck.ed.controller.selectIds({"t"});
    const auto grid = deck.table.gridFor("t");
    ASSERT_TRUE(grid);
    // Edge 1 is the bottom of row 0 as laid out, in points here, so 12700 turns it into EMU. Four
    // paragraphs make it lie well below the stored kRow.
    const double shown = grid->rowEdges()[1] * 12700;
    ASSERT_GT(shown, double(kRow) + 12700) << "the text grows the row";
    const Vec2 from = deck.viewAt(kColumn / 2, shown);
    deck.drag(from, {from, {from.x, from.y + 10}}, false);
    const double px = 12700 / deck.ed.controller.viewport().zoom;
    // The 10 pixels are added to the height shown. Counting from the stored kRow would make the
    // row jump under the pointer when the drag starts. The model already changes during the drag,
    // so it can be read before the end.
    EXPECT_NEAR(double(deck.model().rowHeights[0]), shown + 10 * px, 3);
    deck.ed.controller.dragCancel();
    // Cancel returns to the stored height, not to the taller one that was shown when the drag
    // began.
    EXPECT_EQ(deck.model().rowHeights[0], kRow);
    EXPECT_EQ(deck.ed.undoSteps(), 0u) << "a cancelled drag leaves no step";
}

TEST(TablePointer, CellDragsSelectRangesAndTapsOpenOrExtend)
{
    TableDeck deck({gridTable(3, 3)});
    InputProfile desktop = InputProfile::standard();
    // Modifier keys on pointer events count only with this on, and the shift tap at the end
    // depends on it.
    desktop.modifiers = true;
    deck.ed.controller.applyProfile(desktop);
    ASSERT_TRUE(deck.table.editTable("t", std::nullopt, false));
    // The middle of a cell in view coordinates, half a cell away from any divider, so the drags
    // below select cells and do not resize.
    const auto at = [&deck](int row, int column) {
        return deck.viewAt(kColumn * (column + 0.5), kRow * (row + 0.5));
    };
    deck.drag(at(0, 0), {at(0, 0), at(1, 1)});
    EXPECT_EQ(deck.selected(), CellRange(0, 0, 1, 1));
    const Vec2 outside = deck.viewAt(kColumn * 5, kRow * 5);
    deck.drag(at(1, 1), {at(1, 1), outside}, false);
    EXPECT_EQ(deck.selected(), CellRange(1, 1, 2, 2)) << "outside the table the nearest cell counts";
    deck.ed.controller.dragCancel();
    // The press on (1, 1) had already replaced the range of the first drag, so cancel has to bring
    // back (0, 0) to (1, 1) from before the press.
    EXPECT_EQ(deck.selected(), CellRange(0, 0, 1, 1)) << "cancel restores the range before the drag";

    const Vec2 tapped = at(2, 1);
    deck.ed.controller.tap(GesturePoint{tapped.x, tapped.y});
    ASSERT_TRUE(deck.text.cellTarget());
    EXPECT_EQ(deck.text.cellTarget()->row, 2);
    EXPECT_EQ(deck.text.cellTarget()->column, 1);
    const Vec2 other = at(0, 2);
    // The anchor is the cell tapped last, (2, 1). Extending to (0, 2) gives rows 0 to 2 and
    // columns 1 to 2 and closes the open text.
    deck.ed.controller.tap(GesturePoint{other.x, other.y, PointerKind::mouse, InputModifiers{.shift = true}});
    EXPECT_EQ(deck.selected(), CellRange(0, 1, 2, 2)) << "shift extends from the tapped cell";
    EXPECT_FALSE(deck.text.cellTarget());
    EXPECT_EQ(deck.ed.undoSteps(), 0u);
}

// A secondary click on a cell outside the selected range selects that cell as a tap
// would, so the context menu's commands act on it; inside the range nothing moves.
TEST(TablePointer, ASecondaryClickSelectsTheCellUnderItUnlessItIsInTheRange)
{
    struct Case {
        const char* name;
        CellRange before;      // selected without text, unless openBefore
        bool openBefore;       // the text of the first cell of before is open
        CellPosition clicked;  // a grid position, covered ones included
        CellRange after;
        std::optional<CellPosition> openAfter;
    };
    // The merged cell covers rows 1 and 2 of column 0. A click on the covered (2, 0) therefore
    // opens the owner (1, 0). In the last case the range from (1, 0) to (1, 1) has grown to row 2,
    // so the same click lies inside it and changes nothing.
    const Case cases[] = {
        {"inside a range", CellRange(0, 1, 1, 2), false, {1, 2}, CellRange(0, 1, 1, 2), std::nullopt},
        {"outside a range", CellRange(0, 1, 1, 2), false, {2, 2}, CellRange(2, 2, 2, 2), CellPosition{2, 2}},
        {"another cell than the open one", CellRange(0, 0, 0, 0), true, {0, 2}, CellRange(0, 2, 0, 2),
         CellPosition{0, 2}},
        {"the open cell", CellRange(0, 1, 0, 1), true, {0, 1}, CellRange(0, 1, 0, 1), CellPosition{0, 1}},
        {"a covered cell", CellRange(0, 0, 0, 0), false, {2, 0}, CellRange(1, 0, 2, 0), CellPosition{1, 0}},
        {"a merged cell inside the range", CellRange(1, 0, 1, 1), false, {2, 0}, CellRange(1, 0, 2, 1),
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableDeck deck({gridTable(3, 3, {{1, 0, 2, 1}})});
        ASSERT_TRUE(deck.table.editTable("t", std::nullopt, false));
        if (c.openBefore) {
            deck.table.selectCell(c.before.firstRow, c.before.firstColumn, true);
            ASSERT_TRUE(deck.text.cellTarget());
        } else {
            deck.table.selectCell(c.before.firstRow, c.before.firstColumn);
            // Extends from the first corner to the last without opening a text; for a range of one
            // cell both are the same.
            deck.table.selectCell(c.before.lastRow, c.before.lastColumn, false, true);
        }
        const std::optional<TextEditValue> textBefore =
            c.openBefore ? std::optional(deck.session().value().value()) : std::nullopt;
        const Vec2 at = deck.viewAt(kColumn * (c.clicked.column + 0.5), kRow * (c.clicked.row + 0.5));
        deck.ed.controller.contextClick(GesturePoint{at.x, at.y});
        EXPECT_EQ(deck.table.range(), c.after);
        EXPECT_EQ(deck.ed.controller.selection().value().ids, QStringList{"t"});
        const auto open = deck.text.cellTarget();
        EXPECT_EQ(open ? std::optional(CellPosition{open->row, open->column}) : std::nullopt, c.openAfter);
        // Applies where the clicked cell is the one already open. Opening it again would place a
        // new caret and lose the selected text that the menu is meant to act on.
        if (textBefore && c.openAfter == CellPosition{c.before.firstRow, c.before.firstColumn}) {
            EXPECT_EQ(deck.session().value().value(), *textBefore) << "the text selection stays for the menu";
        }
    }
}

TEST(TablePointer, TheContextMenusCommandsActOnTheCellSecondaryClicked)
{
    TableDeck deck({gridTable(3, 3)});
    ASSERT_TRUE(deck.table.editTable("t"));
    ASSERT_EQ(deck.table.range(), CellRange(0, 0, 0, 0));
    int menus = 0;
    // Runs inside contextClick, so the clicked cell must be selected before the menu is asked for.
    // With the range still on (0, 0) the first column would be deleted in place of the last.
    deck.ed.controller.onContextMenu = [&](const EditorContextMenuRequest&) {
        ++menus;
        EXPECT_TRUE(deck.table.run(TableCommand::deleteColumns));
    };
    const Vec2 at = deck.viewAt(kColumn * 2.5, kRow * 1.5);
    deck.ed.controller.contextClick(GesturePoint{at.x, at.y});
    EXPECT_EQ(menus, 1);
    ASSERT_EQ(deck.model().columnCount(), 2);
    EXPECT_EQ(deck.cellText(0, 0), QStringLiteral("0,0")) << "the first column stays";
    EXPECT_EQ(deck.cellText(2, 1), QStringLiteral("2,1"));

    const Vec2 outside = deck.viewAt(kColumn * 4, kRow * 5);
    // Taken away so that the next click does not delete another column.
    deck.ed.controller.onContextMenu = nullptr;
    deck.ed.controller.contextClick(GesturePoint{outside.x, outside.y});
    EXPECT_FALSE(deck.table.inCellMode()) << "a secondary click beside the table leaves cell mode";
    EXPECT_TRUE(deck.ed.controller.selection().value().ids.isEmpty());
}

TEST(TablePointer, ADoubleTapSelectsTheWordOpeningTheCellFirst)
{
    auto made = gridTable(2, 2);
    auto words = std::make_shared<TableCellData>(made->model()->cellAt(1, 1));
    words->body = TextBody::plain(QStringLiteral("one two"));
    TableDeck deck({made->withModelSized(TableOps::withCell(made->model(), 1, 1, words))});
    ASSERT_TRUE(deck.table.editTable("t", std::nullopt, false));
    // Just inside the text box (insets 7.2 pt and 3.6 pt): the first word.
    const Vec2 at = deck.viewAt(kColumn + 91440 + 4 * 12700, kRow + 45720 + 8 * 12700);
    // No tap comes before it: the double tap alone has to open the cell and then select the word,
    // characters 0 to 3.
    deck.ed.controller.doubleTap(GesturePoint{at.x, at.y});
    ASSERT_TRUE(deck.text.cellTarget());
    EXPECT_EQ(deck.text.cellTarget()->row, 1);
    EXPECT_EQ(deck.text.cellTarget()->column, 1);
    EXPECT_EQ(deck.session().value().value(), (TextEditValue{0, 3})) << "the word under the pointer";
    EXPECT_EQ(deck.selected(), CellRange(1, 1, 1, 1));
}

// Inside the open cell a drag selects its text as in any text box, under the text
// cursor, and leaves the cells' range and the document as they were.
TEST(TablePointer, ADragInsideTheOpenCellSelectsItsText)
{
    auto made = gridTable(2, 2);
    auto words = std::make_shared<TableCellData>(made->model()->cellAt(1, 1));
    words->body = TextBody::plain(QStringLiteral("one two"));
    TableDeck deck({made->withModelSized(TableOps::withCell(made->model(), 1, 1, words))});
    ASSERT_TRUE(deck.table.editTable("t", std::nullopt, false));
    const Vec2 tapped = deck.viewAt(kColumn * 1.5, kRow * 1.5);
    deck.ed.controller.tap(GesturePoint{tapped.x, tapped.y});
    ASSERT_TRUE(deck.text.cellTarget());
    // Just inside the text box (insets 7.2 pt and 3.6 pt), further along, then the
    // cell's lower right corner, past the text's end.
    const Vec2 start = deck.viewAt(kColumn + 91440 + 12700, kRow + 45720 + 8 * 12700);
    const Vec2 middle = deck.viewAt(kColumn + 91440 + 20 * 12700, kRow + 45720 + 8 * 12700);
    const Vec2 end = deck.viewAt(kColumn * 2 - 12700, kRow * 2 - 12700);
    // Stops halfway through the text with the drag open, so the selection can be seen to follow
    // the pointer and not just to be right at the end.
    deck.drag(start, {start, middle}, false);
    const TextEditValue partway = deck.session().value().value();
    EXPECT_EQ(partway.base, 0) << "the drag does not start where it was pressed";
    EXPECT_GT(partway.extent, 0) << "the selection does not follow the pointer";
    EXPECT_LT(partway.extent, 7) << "the selection runs ahead of the pointer";
    EXPECT_EQ(deck.ed.controller.cursor().value(), EditorCursor::text) << "the drag shows another cursor";
    // The same drag goes on to the corner, far past the last letter, and the selection stops at
    // the text's 7 characters.
    deck.ed.controller.dragUpdate(end.x, end.y);
    deck.ed.controller.dragEnd(end.x, end.y);
    EXPECT_EQ(deck.session().value().value(), (TextEditValue{0, 7})) << "the drag does not select to the text's end";
    ASSERT_TRUE(deck.text.cellTarget()) << "the drag closed the cell";
    EXPECT_EQ(deck.text.cellTarget()->row, 1);
    EXPECT_EQ(deck.text.cellTarget()->column, 1);
    EXPECT_EQ(deck.selected(), CellRange(1, 1, 1, 1)) << "the drag selected cells";
    EXPECT_EQ(deck.ed.undoSteps(), 0u);

    // A second drag selects from its own press, backwards too.
    deck.drag(middle, {middle, start});
    EXPECT_EQ(deck.session().value().value().base, partway.extent) << "a second drag does not start where pressed";
    EXPECT_EQ(deck.session().value().value().extent, 0);
}

TEST(TablePointer, AFrameHandleResizesTheTableObject)
{
    TableDeck deck({gridTable(2, 2)});
    ASSERT_TRUE(deck.table.editTable("t", std::nullopt, false));
    // This corner is also the end of the last column and row dividers. The frame handle comes
    // first, so the table must offer neither a drag nor a hover cursor and leave the pointer to
    // the resizing of the object.
    const Vec2 corner = deck.viewAt(2 * kColumn, 2 * kRow);
    EXPECT_TRUE(deck.table.onHandle(PointerKind::mouse, corner.x, corner.y));
    EXPECT_FALSE(deck.table.dragFor(deck.ed.controller, ToolPoint{corner.x, corner.y}, corner.x, corner.y));
    EXPECT_FALSE(deck.table.hover(deck.ed.controller, PointerKind::mouse, corner.x, corner.y));
}

} // namespace
