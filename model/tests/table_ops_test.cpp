/*
 * Exercises the edits of TableOps on small tables: a test builds a model, applies an edit and
 * reads the returned model back. An edit leaves the model it was given as it was, so one starting
 * table can serve several edits in a row. Where an edit changes nothing, the very same object is
 * expected back, so those checks compare the pointers from get(), while contents are compared by
 * value or with refEquals. Edits that move or merge positions are followed by expectValid, because
 * spans, covered flags and the size lists have to stay in step.
 */
#include "model/edits/table_ops.h"
#include "model/entity/model_limits.h"
#include "model/style/color.h"
#include "model/style/fill.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace table_ops_test {

using namespace pellavo::model;

namespace {

using Cells = std::vector<std::vector<Ref<TableCellData>>>;

// Sets the span fields on this one cell and nothing else. The positions a span reaches must be
// marked covered by the caller, as mergedGrid does, or the table does not fit together.
Ref<TableCellData> cell(const QString& text = {}, int rowSpan = 1, int columnSpan = 1)
{
    return makeRef<TableCellData>(
        TableCellData{.body = TextBody::plain(text), .rowSpan = rowSpan, .columnSpan = columnSpan});
}

// An R × C table of single cells reading "r,c", columns 100 wide, rows 50 high.
Ref<TableModel> gridOf(int rows, int columns)
{
    // Sizes the outer list only; each row starts empty and is filled by push_back, so the cells
    // end up in column order. The count must not be negative, since it is cast to size_t.
    Cells cells(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            cells[size_t(r)].push_back(cell(QString::number(r) + u',' + QString::number(c)));
    return makeRef<TableModel>(std::vector<int64_t>(size_t(columns), 100), std::vector<int64_t>(size_t(rows), 50),
                               std::move(cells));
}

// gridOf with (row, column) merged over rs × cs; covered cells read "hidden".
Ref<TableModel> mergedGrid(int rows, int columns, int row, int column, int rs, int cs)
{
    // Copies the model, whose rows hold references, so the slots below are given new cells rather
    // than having the shared cells altered.
    TableModel m = *gridOf(rows, columns);
    // The whole block is marked covered first, the owner's own position included, and the owner is
    // put in afterwards. In the opposite order the loop would overwrite the owner and leave a
    // merge without a visible cell.
    for (int r = row; r < row + rs; ++r)
        for (int c = column; c < column + cs; ++c)
            m.rows[size_t(r)][size_t(c)] =
                makeRef<TableCellData>(TableCellData{.body = TextBody::plain(u"hidden"_qs), .covered = true});
    m.rows[size_t(row)][size_t(column)] = cell(u"owner"_qs, rs, cs);
    return makeRef<TableModel>(m);
}

// Reads the cell stored at exactly this position. For a covered position that is the hidden cell's
// own text, not the text of the owner that spans it.
QString textAt(const TableModel& m, int row, int column)
{
    return m.cellAt(row, column).body->content->plainText();
}

// Makes a new object on each call, so a check against a second redLine() holds by content and not
// by identity.
Ref<StrokeProps> redLine()
{
    return makeRef<StrokeProps>(StrokeProps{.fill = ColorFill::make(FixedColor::make(0xff0000)), .width = 12700});
}

Ref<Fill> blue()
{
    return ColorFill::make(FixedColor::make(0x0000ff));
}

// A consistent model has no problem, which is nullopt here. The text after << is built only on
// failure and then names the problem found.
void expectValid(const TableModel& m)
{
    EXPECT_EQ(m.problem(), std::nullopt) << m.problem().value_or(QString()).toStdString();
}

} // namespace

// The reason is the bare word callers can test for, while toString() and what() wrap it in the
// exception's name, one as a QString and the other as a narrow string.
TEST(TableOpException, CarriesItsReasonAndTextForms)
{
    const TableOpException e(u"deleteAll"_qs);
    EXPECT_EQ(e.reason(), u"deleteAll"_qs);
    EXPECT_EQ(e.toString(), u"TableOpException(deleteAll)"_qs);
    EXPECT_STREQ(e.what(), "TableOpException(deleteAll)");
    EXPECT_EQ(toString(TableBorderTarget::innerHorizontal), u"TableBorderTarget.innerHorizontal"_qs);
    EXPECT_EQ(toString(TableBorderTarget::right), u"TableBorderTarget.right"_qs);
}

TEST(TableOpsBlank, BuildsAStyledEmptyTable)
{
    // The arguments are columns, rows and total width. 1000 over three columns would be about 333
    // each, so the minimum of 72000 takes over and the table becomes 216000 wide, more than was
    // asked for.
    const Ref<TableModel> m = TableOps::blank(3, 2, 1000);
    expectValid(*m);
    EXPECT_EQ(m->columnWidths, (std::vector<int64_t>{72000, 72000, 72000})); // at least 72000 per column
    EXPECT_EQ(m->rowHeights, (std::vector<int64_t>{370840, 370840}));
    EXPECT_EQ(m->bands, TableBands::forNewTable());
    EXPECT_FALSE(m->styleId.has_value());
    EXPECT_TRUE(refEquals(m->style, TableStyleDef::builtIn(TableLook::medium, ThemeColorRole::accent1)));
    EXPECT_EQ(m->cellAt(1, 2).body->content->paragraphs.size(), 1u);
    EXPECT_EQ(m->cellAt(1, 2).fill, nullptr);

    // 1000001 divided by 3 is 333333 with 2 left over. The remainder goes one unit at a time to
    // the first columns, so the widths still add up to the requested total.
    EXPECT_EQ(TableOps::blank(3, 1, 1000001)->columnWidths, (std::vector<int64_t>{333334, 333334, 333333}));
}

TEST(TableOpsBlank, RefusesEmptyAndOversizedTables)
{
    try {
        (void)TableOps::blank(0, 3, 1000);
        // FAIL ends the test at once, so a call that wrongly returns cannot slip past the checks
        // in the catch block.
        FAIL();
    } catch (const TableOpException& e) {
        EXPECT_EQ(e.reason(), u"empty"_qs);
    }
    EXPECT_THROW((void)TableOps::blank(3, 0, 1000), TableOpException);
    // Both numbers are one over their limit, so the key in the exception shows which check runs
    // first. Too large a table raises ModelLimitException, unlike the TableOpException for an
    // empty one.
    try {
        (void)TableOps::blank(101, 501, 1000); // rows checked first
        FAIL();
    } catch (const ModelLimitException& e) {
        EXPECT_EQ(e.key(), u"tableRows"_qs);
        EXPECT_EQ(e.value(), 501);
        EXPECT_EQ(e.max(), 500);
    }
    // 500 rows is still allowed because the limit is inclusive, so now the 101 columns are what is
    // refused.
    try {
        (void)TableOps::blank(101, 500, 1000);
        FAIL();
    } catch (const ModelLimitException& e) {
        EXPECT_EQ(e.key(), u"tableColumns"_qs);
    }
}

TEST(TableOpsCells, ClearedKeepsFormattingAndDropsText)
{
    // Spans, the covered flag, a fill and a border are all set on the source, so that each value
    // cleared() resets or keeps can be told from a default.
    TableCellData source = *cell(u"one\ntwo"_qs, 2, 3);
    source.covered = true;
    source.fill = blue();
    source.borderTop = redLine();
    const TableCellData out = TableOps::cleared(source);
    EXPECT_EQ(out.rowSpan, 1);
    EXPECT_EQ(out.columnSpan, 1);
    EXPECT_FALSE(out.covered);
    EXPECT_TRUE(refEquals(out.fill, source.fill));
    EXPECT_TRUE(refEquals(out.borderTop, source.borderTop));
    ASSERT_EQ(out.body->content->paragraphs.size(), 1u);
    EXPECT_TRUE(out.body->content->paragraphs[0]->runs.empty());
    // The paragraph left behind is a fresh one whose key starts at 1 again.
    EXPECT_EQ(out.body->content->paragraphs[0]->props->key, 1);

    // Only the named side changes. The right side still holds the shared empty stroke, which
    // stands for no border here instead of null.
    const TableCellData bordered = TableOps::withBorder(source, TableSide::left, redLine());
    EXPECT_TRUE(refEquals(bordered.borderLeft, redLine()));
    EXPECT_TRUE(refEquals(bordered.borderRight, StrokeProps::empty()));
}

TEST(TableOpsInsert, RowsThroughAMergedCellGrowIt)
{
    // column 0 merged over rows 0..2
    const Ref<TableModel> m = mergedGrid(3, 2, 0, 0, 3, 1);
    // The arguments are the position, the row to copy formatting from and the count. Position 1
    // lies inside the merge over rows 0 to 2, so the span grows from 3 to 5 and the new positions
    // in column 0 are covered. The old row 1 moves to 1 + 2 = 3, where its text is looked up
    // below.
    const Ref<TableModel> out = TableOps::insertRows(m, 1, 2, 2);
    expectValid(*out);
    ASSERT_EQ(out->rowCount(), 5);
    EXPECT_EQ(out->cellAt(0, 0).rowSpan, 5);
    EXPECT_TRUE(out->cellAt(1, 0).covered);
    EXPECT_TRUE(out->cellAt(2, 0).covered);
    EXPECT_FALSE(out->cellAt(1, 1).covered);
    EXPECT_EQ(textAt(*out, 1, 1), QString());
    EXPECT_EQ(textAt(*out, 3, 1), u"1,1"_qs);
    EXPECT_EQ(out->rowHeights.size(), 5u);
}

TEST(TableOpsInsert, RowsAtTheEdgesNeverEnterAMergedCell)
{
    const Ref<TableModel> m = mergedGrid(3, 2, 0, 0, 2, 1);
    // Inserting at the owner's own row puts the new row before the merge, not into it. The merge
    // moves from row 0 to row 1 and keeps its span.
    const Ref<TableModel> top = TableOps::insertRows(m, 0, 0, 1);
    expectValid(*top);
    EXPECT_EQ(top->cellAt(1, 0).rowSpan, 2); // moved down, same size
    EXPECT_FALSE(top->cellAt(0, 0).covered);

    // 99 is clamped for both the position and the pattern row, so this appends after the third
    // row. That lies beyond the merge over rows 0 and 1, whose span stays 2.
    const Ref<TableModel> bottom = TableOps::insertRows(m, 99, 99, 1);
    expectValid(*bottom);
    EXPECT_EQ(bottom->rowCount(), 4);
    EXPECT_EQ(bottom->cellAt(0, 0).rowSpan, 2);
}

TEST(TableOpsInsert, NewRowsCopyTheLikeRowsFormatting)
{
    TableModel base = *gridOf(2, 2);
    // The cell is copied, changed and put back as a new object, because base still shares its
    // cells with the model it was copied from.
    TableCellData styled = base.cellAt(1, 1);
    styled.fill = blue();
    base.rows[1][1] = makeRef<TableCellData>(styled);
    base.rowHeights[1] = 77;
    // Row 1 is the pattern for a new row at position 0: its fill and its height of 77 are taken
    // over, its text is not.
    const Ref<TableModel> out = TableOps::insertRows(makeRef<TableModel>(base), 0, 1, 1);
    EXPECT_TRUE(refEquals(out->cellAt(0, 1).fill, blue()));
    EXPECT_EQ(out->rowHeights[0], 77);
    EXPECT_EQ(textAt(*out, 0, 1), QString());
}

TEST(TableOpsInsert, ColumnsThroughAMergedCellGrowIt)
{
    const Ref<TableModel> m = mergedGrid(2, 3, 0, 0, 1, 3);
    // Position 2 lies inside the merge over columns 0 to 2, so the span becomes 3 + 2 = 5 and row
    // 0 is covered in the new columns 2 and 3. The old column 2 ends up at 4.
    const Ref<TableModel> out = TableOps::insertColumns(m, 2, 0, 2);
    expectValid(*out);
    ASSERT_EQ(out->columnCount(), 5);
    EXPECT_EQ(out->cellAt(0, 0).columnSpan, 5);
    EXPECT_TRUE(out->cellAt(0, 2).covered);
    EXPECT_TRUE(out->cellAt(0, 3).covered);
    EXPECT_EQ(textAt(*out, 1, 4), u"1,2"_qs);
}

TEST(TableOpsInsert, CountBelowOneIsTheSameModelAndLimitsThrow)
{
    const Ref<TableModel> m = gridOf(2, 2);
    // A count of zero or less is no error but no edit either. The same pointer comes back, so a
    // caller can see that nothing changed.
    EXPECT_EQ(TableOps::insertRows(m, 1, 0, 0).get(), m.get());
    EXPECT_EQ(TableOps::insertColumns(m, 1, 0, -1).get(), m.get());

    // 500 rows is exactly the limit, so one more makes the 501 reported as the value in the
    // exception.
    const Ref<TableModel> tall = TableOps::blank(1, 500, 100000);
    try {
        (void)TableOps::insertRows(tall, 0, 0, 1);
        FAIL();
    } catch (const ModelLimitException& e) {
        EXPECT_EQ(e.key(), u"tableRows"_qs);
        EXPECT_EQ(e.value(), 501);
        EXPECT_EQ(e.max(), 500);
    }
    EXPECT_THROW((void)TableOps::insertColumns(TableOps::blank(100, 1, 0), 0, 0, 1), ModelLimitException);
}

// Row and column edits pass on that no cell names a paragraph style, sparing the
// walk over every cell; what they answer must be what that walk finds.
TEST(TableOpsStructure, EditsKnowWhichParagraphStylesTheirCellsName)
{
    // Builds the smallest cell whose text names a paragraph style: one paragraph with a styleId,
    // wrapped in a body and then in a cell.
    ParagraphAttrs attrs = *ParagraphAttrs::defaults();
    attrs.styleId = u"corpo"_qs;
    TextBody body = *TextBody::empty();
    body.content = TextContent::make({Paragraph::make(makeRef<ParagraphAttrs>(attrs))});
    const auto styled = makeRef<TableCellData>(TableCellData{.body = makeRef<TextBody>(body)});
    const auto withStyle = [&](const Ref<TableModel>& m) {
        TableModel copy(*m);
        copy.rows[1][1] = styled;
        return makeRef<TableModel>(std::move(copy));
    };

    using Edit = std::function<Ref<TableModel>(const Ref<TableModel>&)>;
    const std::pair<const char*, Edit> edits[] = {
        {"row inserted", [](const auto& m) { return TableOps::insertRows(m, 1, 1, 2); }},
        {"column inserted", [](const auto& m) { return TableOps::insertColumns(m, 1, 1, 1); }},
        {"row deleted", [](const auto& m) { return TableOps::deleteRows(m, 0, 0); }},
        {"column deleted", [](const auto& m) { return TableOps::deleteColumns(m, 2, 2); }},
    };
    // Calling paragraphStyleIds() beforehand gives the model an answer that an edit could pass on.
    // The entry that is never asked covers the case where there is nothing to pass on yet.
    const std::pair<const char*, std::function<Ref<TableModel>()>> bases[] = {
        {"plain, asked before", [] { auto m = gridOf(3, 3); (void)m->paragraphStyleIds(); return m; }},
        {"plain, never asked", [] { return gridOf(3, 3); }},
        {"a named style, asked before", [&] { auto m = withStyle(gridOf(3, 3)); (void)m->paragraphStyleIds(); return m; }},
        {"merged, asked before",
         [] { auto m = mergedGrid(3, 3, 0, 0, 2, 2); (void)m->paragraphStyleIds(); return m; }},
    };
    // Four bases by four edits make sixteen combinations. make() runs anew for each one, so no
    // edit meets a model that an earlier one has already asked.
    for (const auto& [baseName, make] : bases)
        for (const auto& [editName, edit] : edits) {
            SCOPED_TRACE(std::string(baseName) + ", " + editName);
            const Ref<TableModel> edited = edit(make());
            // The copy has to work its answer out from the cells, so a wrongly passed-on answer
            // shows up as a difference between the two.
            EXPECT_EQ(edited->paragraphStyleIds(), TableModel(*edited).paragraphStyleIds());
        }

    // A new body naming a style is found.
    const auto plain = gridOf(3, 3);
    (void)plain->paragraphStyleIds();
    const auto named = withStyle(plain);
    // Receives the earlier model and the cells that are new since then. The earlier model names no
    // style, but the new cell does, so the empty answer must not be taken over.
    named->inheritNoStyleIds(*plain, {styled});
    EXPECT_EQ(named->paragraphStyleIds(), QStringList{u"corpo"_qs});
}

TEST(TableOpsDelete, RefusesToDeleteEverything)
{
    const Ref<TableModel> m = gridOf(3, 3);
    // Both functions have the same signature, so one loop covers rows and columns. The bounds 5
    // and -2 become 2 and 0, which is the whole of a 3 by 3 table either way.
    for (auto del : {&TableOps::deleteRows, &TableOps::deleteColumns}) {
        try {
            (void)del(m, 5, -2); // clamped, either order
            FAIL();
        } catch (const TableOpException& e) {
            EXPECT_EQ(e.reason(), u"deleteAll"_qs);
        }
    }
}

TEST(TableOpsDelete, RowsShrinkAndMoveMergedCells)
{
    // owner at (0,0) over rows 0..3
    const Ref<TableModel> m = mergedGrid(5, 2, 0, 0, 4, 1);
    // The bounds may come in either order. Rows 1 and 2 both lie inside the merge, so its span
    // drops from 4 to 2 and the table from 5 rows to 3.
    const Ref<TableModel> inside = TableOps::deleteRows(m, 2, 1);
    expectValid(*inside);
    EXPECT_EQ(inside->rowCount(), 3);
    EXPECT_EQ(inside->cellAt(0, 0).rowSpan, 2);
    EXPECT_EQ(inside->rowHeights.size(), 3u);

    // deleting the owner's row moves the content below with what remains
    const Ref<TableModel> head = TableOps::deleteRows(m, 0, 1);
    expectValid(*head);
    EXPECT_EQ(head->cellAt(0, 0).rowSpan, 2);
    EXPECT_FALSE(head->cellAt(0, 0).covered);
    EXPECT_EQ(textAt(*head, 0, 0), u"owner"_qs);
    EXPECT_EQ(textAt(*head, 0, 1), u"2,1"_qs);
}

TEST(TableOpsDelete, ColumnsShrinkAndMoveMergedCells)
{
    // owner at (1,1) over columns 1..3
    const Ref<TableModel> m = mergedGrid(2, 5, 1, 1, 1, 3);
    // Columns 2 and 3 belong to the merge and column 4 does not, so the span goes from 3 to 1
    // while the table loses three columns.
    const Ref<TableModel> tail = TableOps::deleteColumns(m, 2, 4);
    expectValid(*tail);
    EXPECT_EQ(tail->columnCount(), 2);
    EXPECT_EQ(tail->cellAt(1, 1).columnSpan, 1);

    // The owner's column 1 is deleted along with column 2. Of the merge only column 3 is left, now
    // column 0, and the content moves there.
    const Ref<TableModel> head = TableOps::deleteColumns(m, 0, 2);
    expectValid(*head);
    EXPECT_EQ(head->cellAt(1, 0).columnSpan, 1);
    EXPECT_EQ(textAt(*head, 1, 0), u"owner"_qs);
    EXPECT_EQ(head->columnWidths.size(), 2u);
}

TEST(TableOpsMerge, JoinsTheTextOfCellsThatHoldText)
{
    Cells cells{{cell(u"A"_qs), cell(), cell(u"B"_qs)}};
    const Ref<TableModel> m = makeRef<TableModel>(std::vector<int64_t>(3, 100), std::vector<int64_t>{50}, cells);
    // The corners are given right to left and still mean columns 0 to 2. The empty middle cell
    // adds no blank line to the joined text.
    const Ref<TableModel> out = TableOps::merge(m, CellRange(0, 2, 0, 0));
    expectValid(*out);
    EXPECT_EQ(out->cellAt(0, 0).columnSpan, 3);
    EXPECT_EQ(textAt(*out, 0, 0), u"A\nB"_qs);
    const auto& paragraphs = out->cellAt(0, 0).body->content->paragraphs;
    // Paragraph keys have to differ within one body, even though these two paragraphs come from
    // separate cells.
    EXPECT_NE(paragraphs[0]->props->key, paragraphs[1]->props->key);
    EXPECT_TRUE(out->cellAt(0, 2).covered);
    EXPECT_EQ(textAt(*out, 0, 2), QString());

    const Ref<TableModel> empty = makeRef<TableModel>(std::vector<int64_t>(3, 100), std::vector<int64_t>{50},
                                                      Cells{{cell(), cell(), cell()}});
    // With no text to join, one empty paragraph remains, not one for each merged cell.
    const Ref<TableModel> merged = TableOps::merge(empty, CellRange(0, 0, 0, 2));
    EXPECT_EQ(textAt(*merged, 0, 0), QString());
    EXPECT_EQ(merged->cellAt(0, 0).body->content->paragraphs.size(), 1u);
}

TEST(TableOpsMerge, SameModelForOneCellOrAnExistingMerge)
{
    const Ref<TableModel> m = mergedGrid(3, 3, 0, 0, 2, 2);
    EXPECT_EQ(TableOps::merge(m, CellRange(2, 2, 2, 2)).get(), m.get());
    EXPECT_EQ(TableOps::merge(m, CellRange(0, 0, 1, 1)).get(), m.get());
    EXPECT_EQ(TableOps::merge(m, CellRange(1, 1, 1, 1)).get(), m.get()); // grows to the merged cell
}

TEST(TableOpsMerge, ARangeCuttingAMergeGrowsToIt)
{
    const Ref<TableModel> m = mergedGrid(3, 3, 0, 0, 2, 2);
    // The range covers (1,1) and (1,2) and so cuts the merge at the top left. It grows to rows 0
    // to 1 and columns 0 to 2, and the texts are joined row by row without those of covered cells.
    const Ref<TableModel> out = TableOps::merge(m, CellRange(1, 1, 1, 2));
    expectValid(*out);
    EXPECT_EQ(out->cellAt(0, 0).rowSpan, 2);
    EXPECT_EQ(out->cellAt(0, 0).columnSpan, 3);
    EXPECT_EQ(textAt(*out, 0, 0), u"owner\n0,2\n1,2"_qs);
}

TEST(TableOpsSplit, ShowsCoveredCellsWithTheirFormattingAndNoText)
{
    TableModel base = *mergedGrid(2, 2, 0, 0, 2, 2);
    TableCellData hidden = base.cellAt(1, 1);
    hidden.fill = blue();
    base.rows[1][1] = makeRef<TableCellData>(hidden);
    const Ref<TableModel> m = makeRef<TableModel>(base);
    EXPECT_TRUE(TableOps::hasMergedIn(*m, CellRange(1, 1, 1, 1)));

    // Pointing at one covered position is enough to undo the whole merge. The cell shown again
    // keeps its own blue fill but loses the text it had while hidden.
    const Ref<TableModel> out = TableOps::split(m, CellRange(1, 1, 1, 1));
    expectValid(*out);
    EXPECT_EQ(out->cellAt(0, 0).rowSpan, 1);
    EXPECT_EQ(textAt(*out, 0, 0), u"owner"_qs);
    EXPECT_FALSE(out->cellAt(1, 1).covered);
    EXPECT_TRUE(refEquals(out->cellAt(1, 1).fill, blue()));
    EXPECT_EQ(textAt(*out, 1, 1), QString());

    EXPECT_FALSE(TableOps::hasMergedIn(*out, TableOps::wholeRange(*out)));
    EXPECT_EQ(TableOps::split(out, TableOps::wholeRange(*out)).get(), out.get());
}

TEST(TableOpsSizes, DistributeAndDividerDrags)
{
    TableModel base = *gridOf(2, 3);
    // The widths add up to 301, which is 100 each with 1 left over for the first column. The order
    // changes although the total does not, so this is a real edit.
    base.columnWidths = {100, 100, 101};
    const Ref<TableModel> m = makeRef<TableModel>(base);
    EXPECT_EQ(TableOps::distributeColumns(m, CellRange(0, 0, 0, 2))->columnWidths,
              (std::vector<int64_t>{101, 100, 100}));
    const Ref<TableModel> even = TableOps::distributeRows(m, CellRange(0, 0, 1, 0));
    EXPECT_EQ(even.get(), m.get());

    TableModel pair = *gridOf(1, 2);
    pair.columnWidths = {100000, 900000};
    const Ref<TableModel> p = makeRef<TableModel>(pair);
    EXPECT_EQ(TableOps::withColumnWidth(p, 0, 10000, true)->columnWidths, (std::vector<int64_t>{72000, 928000}));
    EXPECT_EQ(TableOps::withColumnWidth(p, 0, 990000, true)->columnWidths, (std::vector<int64_t>{928000, 72000}));
    // The last column has no neighbour to trade with, so only its own width changes, down to the
    // minimum. The line after it passes false, which leaves the neighbour alone in the same way.
    EXPECT_EQ(TableOps::withColumnWidth(p, 1, 10, true)->columnWidths, (std::vector<int64_t>{100000, 72000}));
    EXPECT_EQ(TableOps::withColumnWidth(p, 0, 10, false)->columnWidths, (std::vector<int64_t>{72000, 900000}));
    EXPECT_EQ(TableOps::withRowHeight(p, 0, 5)->rowHeights, (std::vector<int64_t>{72000}));
    EXPECT_EQ(TableOps::withColumnWidth(p, 0, 100000, true).get(), p.get());
}

TEST(TableOpsBorders, OuterOnTheCentreCellSetsTheNeighboursFacingLines)
{
    const Ref<TableModel> m = gridOf(3, 3);
    const Ref<StrokeProps> line = redLine();
    // A line between two cells is stored on both of them, so the four neighbours must get the same
    // stroke on the side that faces the centre.
    const Ref<TableModel> out = TableOps::putBorders(m, CellRange(1, 1, 1, 1), TableBorderTarget::outer, line);
    for (TableSide side : {TableSide::left, TableSide::top, TableSide::right, TableSide::bottom})
        EXPECT_TRUE(refEquals(out->cellAt(1, 1).border(side), line));
    EXPECT_TRUE(refEquals(out->cellAt(0, 1).borderBottom, line));
    EXPECT_TRUE(refEquals(out->cellAt(2, 1).borderTop, line));
    EXPECT_TRUE(refEquals(out->cellAt(1, 0).borderRight, line));
    EXPECT_TRUE(refEquals(out->cellAt(1, 2).borderLeft, line));
    EXPECT_TRUE(refEquals(out->cellAt(0, 1).borderTop, StrokeProps::empty()));
    EXPECT_EQ(out->cellRefAt(0, 0).get(), m->cellRefAt(0, 0).get()); // corners untouched and shared

    // A single cell has no inner lines, and setting strokes that are already there changes
    // nothing. Both cases give back the same model.
    EXPECT_EQ(TableOps::putBorders(m, CellRange(1, 1, 1, 1), TableBorderTarget::inner, line).get(), m.get());
    EXPECT_EQ(TableOps::putBorders(out, CellRange(1, 1, 1, 1), TableBorderTarget::outer, line).get(), out.get());
}

TEST(TableOpsBorders, TargetsPickTheirSides)
{
    const Ref<TableModel> m = gridOf(2, 2);
    const Ref<StrokeProps> line = redLine();
    // Inner horizontal means the line between rows 0 and 1, stored as the bottom of the upper
    // cells and the top of the lower ones. The outer top line and the vertical lines stay empty.
    const Ref<TableModel> innerH = TableOps::putBorders(m, CellRange(0, 0, 1, 1), TableBorderTarget::innerHorizontal, line);
    EXPECT_TRUE(refEquals(innerH->cellAt(0, 0).borderBottom, line));
    EXPECT_TRUE(refEquals(innerH->cellAt(1, 1).borderTop, line));
    EXPECT_TRUE(refEquals(innerH->cellAt(0, 0).borderTop, StrokeProps::empty()));
    EXPECT_TRUE(refEquals(innerH->cellAt(0, 0).borderRight, StrokeProps::empty()));

    // Left means the left edge of the range, so column 0 gets the stroke while the inner line in
    // front of column 1 does not.
    const Ref<TableModel> left = TableOps::putBorders(m, CellRange(0, 0, 1, 1), TableBorderTarget::left, line);
    EXPECT_TRUE(refEquals(left->cellAt(1, 0).borderLeft, line));
    EXPECT_TRUE(refEquals(left->cellAt(1, 1).borderLeft, StrokeProps::empty()));
}

TEST(TableOpsContents, FillMapUpdateAndWithCell)
{
    const Ref<TableModel> m = mergedGrid(2, 2, 0, 0, 1, 2);
    const Ref<TableModel> filled = TableOps::fillCells(m, TableOps::wholeRange(*m), blue());
    EXPECT_TRUE(refEquals(filled->cellAt(0, 1).fill, blue())); // covered positions too
    // blue() makes its value anew, so getting the same model back shows that fills are compared by
    // content.
    EXPECT_EQ(TableOps::fillCells(filled, TableOps::wholeRange(*m), blue()).get(), filled.get());

    const Ref<TableModel> mapped = TableOps::mapCells(m, TableOps::wholeRange(*m),
                                                      [](const Ref<TextBody>&) { return TextBody::plain(u"x"_qs); });
    EXPECT_EQ(textAt(*mapped, 0, 0), u"x"_qs);
    EXPECT_EQ(textAt(*mapped, 0, 1), u"hidden"_qs); // covered cells keep their text
    // The function returns an equal copy of each cell, which must count as no change.
    EXPECT_EQ(TableOps::updateCells(m, TableOps::wholeRange(*m),
                                    [](const TableCellData& c, int, int) { return c; })
                  .get(),
              m.get());

    const Ref<TableModel> anchored = TableOps::verticalAnchor(m, CellRange(1, 0, 1, 0), TextAnchor::bottom);
    EXPECT_EQ(anchored->cellAt(1, 0).body->props->anchor, TextAnchor::bottom);
    EXPECT_EQ(anchored->cellRefAt(1, 1).get(), m->cellRefAt(1, 1).get());

    const Ref<TableCellData> replacement = cell(u"new"_qs);
    const Ref<TableModel> replaced = TableOps::withCell(m, 1, 1, replacement);
    EXPECT_EQ(replaced->cellRefAt(1, 1).get(), replacement.get());
    EXPECT_EQ(m->cellRefAt(1, 1)->body->content->plainText(), u"1,1"_qs);
    EXPECT_EQ(TableOps::withCell(replaced, 1, 1, replacement).get(), replaced.get());
}

TEST(TableOpsStyle, BandsAndStyle)
{
    const Ref<TableModel> m = TableOps::blank(2, 2, 0);
    EXPECT_EQ(TableOps::withBands(m, m->bands).get(), m.get());
    EXPECT_TRUE(TableOps::withBands(m, TableBands{.lastRow = true})->bands.lastRow);

    TableModel sourced = *m;
    sourced.styleId = u"{5C22544A}"_qs;
    const Ref<TableModel> s = makeRef<TableModel>(sourced);
    // Choosing a style clears styleId even when the style itself stays the same, so this call is
    // not treated as an edit without effect.
    const Ref<TableModel> restyled = TableOps::withStyle(s, s->style);
    EXPECT_FALSE(restyled->styleId.has_value());
    EXPECT_TRUE(refEquals(restyled->style, s->style));
    EXPECT_TRUE(refEquals(TableOps::withBuiltInStyle(m, TableLook::grid, ThemeColorRole::accent3)->style,
                          TableStyleDef::builtIn(TableLook::grid, ThemeColorRole::accent3)));
}

TEST(TableOpsQueries, VisiblePositionsSkipCoveredCells)
{
    const Ref<TableModel> m = mergedGrid(2, 2, 0, 0, 2, 1);
    // The result lists the positions that are not covered, row by row: (1,0) is missing because it
    // lies under the merge, and the owner at (0,0) stands for both.
    const std::vector<CellPosition> visible = TableOps::coveredPositions(*m);
    EXPECT_EQ(visible, (std::vector<CellPosition>{{0, 0}, {0, 1}, {1, 1}}));
    EXPECT_EQ(TableOps::wholeRange(*m), CellRange(0, 0, 1, 1));
}

} // namespace table_ops_test
