// Table resolution: merged cells, the stroke that wins each shared edge, border
// strokes and the fixed frame properties of cell text.
#include "model/resolve/table_resolution.h"

#include "model/edits/table_ops.h"
#include "model/resolve/content_resolvers.h"
#include "model/resolve/resolver.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace table_resolution_test {

using namespace pellavo::model;
namespace real = pellavo::model::testing::real;

namespace {

// The deck is the smallest one with a full chain from slide through layout and master to theme. It
// is static, so it is built once and stays alive for as long as a returned resolution may need it.
// Tests about reuse keep one returned context and pass it to both resolutions.
ObjectResolution slideContext()
{
    static const Presentation deck = real::unchecked({
        real::root({QStringLiteral("s1")}, {QStringLiteral("m1")}),
        real::theme(QStringLiteral("t1")),
        real::master(QStringLiteral("m1"), QStringLiteral("t1"), {QStringLiteral("l1")}),
        real::layout(QStringLiteral("l1"), QStringLiteral("m1")),
        real::slide(QStringLiteral("s1"), QStringLiteral("l1")),
    });
    return Resolver(deck).resolutionForSlide(QStringLiteral("s1"));
}

// An unset width and a width of 0 are different inputs: the first falls back to a default width
// and the second draws nothing.
Ref<StrokeProps> border(int64_t rgb, std::optional<int64_t> width)
{
    StrokeProps s;
    s.fill = ColorFill::make(FixedColor::make(rgb));
    s.width = width;
    return makeRef<StrokeProps>(std::move(s));
}

TableCellData plainCell()
{
    return TableCellData{};
}

// Wraps each cell in an object of its own, so no two positions share a cell or what is remembered
// on it. A test that wants sharing has to build its rows itself.
Ref<TableModel> grid(std::vector<std::vector<TableCellData>> cells)
{
    std::vector<TableModel::Row> rows;
    for (auto& row : cells) {
        TableModel::Row out;
        for (auto& cell : row)
            out.push_back(makeRef<TableCellData>(std::move(cell)));
        rows.push_back(std::move(out));
    }
    // The column count comes from the first row, so the rows must be equally long. A table without
    // rows gets no columns instead of reading a row that does not exist.
    const size_t columns = rows.empty() ? 0 : rows[0].size();
    return makeRef<TableModel>(std::vector<int64_t>(columns, 914400), std::vector<int64_t>(rows.size(), 370840),
                               std::move(rows));
}

// Needs a stroke that is present, with a colour fill of a fixed colour; it looks through each of
// these without asking.
int32_t strokeRgb(const OptionalTableStroke& stroke)
{
    return stroke->fill->as<ColorFill>().color->as<FixedColor>().rgb;
}

} // namespace

TEST(TableResolution, MergedRowHasOneCellAndNoInnerEdge)
{
    TableCellData merged = plainCell();
    merged.columnSpan = 2;
    merged.borderBottom = border(0x00FF00, 12700);
    TableCellData covered = plainCell();
    covered.covered = true;
    // Four positions hold three cells, numbered row by row. Both positions of the merged row
    // answer index 0, and the second row continues with 1 and 2.
    const auto table = TableResolution::resolveTable(slideContext(),
                                                     *grid({{merged, covered}, {plainCell(), plainCell()}}));
    ASSERT_EQ(table->cells().size(), 3u);
    EXPECT_EQ(table->cells()[0]->columnSpan, 2);
    EXPECT_EQ(table->indexAt(0, 0), 0u);
    EXPECT_EQ(table->indexAt(0, 1), 0u);
    EXPECT_EQ(table->indexAt(1, 0), 1u);
    EXPECT_EQ(table->indexAt(1, 1), 2u);
    EXPECT_EQ(table->cells()[2].row, 1);
    EXPECT_EQ(table->cells()[2].column, 1);
    EXPECT_FALSE(table->verticalEdge(0, 1).has_value());
    // The merged cell's bottom border is drawn under both of its columns.
    ASSERT_TRUE(table->horizontalEdge(1, 0).has_value());
    ASSERT_TRUE(table->horizontalEdge(1, 1).has_value());
    EXPECT_EQ(strokeRgb(table->horizontalEdge(1, 1)), 0x00FF00);
}

TEST(TableResolution, WiderStrokeWinsSharedEdgeAndLaterOneOnEqualWidths)
{
    struct Case {
        const char* name;
        int64_t upperWidth;
        int64_t lowerWidth;
        int32_t expected;
    };
    // At 25400 against 12700 the wider stroke wins whichever side it is on. At 12700 against 12700
    // the later cell wins, which is the lower one for a horizontal line and the right one for a
    // vertical line.
    const Case cases[] = {
        {"upper wider", 25400, 12700, 0xAA0000},
        {"equal", 12700, 12700, 0x0000BB},
        {"lower wider", 12700, 25400, 0x0000BB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableCellData upper = plainCell();
        // The top left cell brings the same stroke to the line below it and the line to its right,
        // so one expected colour serves both directions.
        upper.borderBottom = border(0xAA0000, c.upperWidth);
        upper.borderRight = border(0xAA0000, c.upperWidth);
        TableCellData lower = plainCell();
        lower.borderTop = border(0x0000BB, c.lowerWidth);
        TableCellData right = plainCell();
        right.borderLeft = border(0x0000BB, c.lowerWidth);
        const auto table = TableResolution::resolveTable(slideContext(), *grid({{upper, right}, {lower, plainCell()}}));
        EXPECT_EQ(strokeRgb(table->horizontalEdge(1, 0)), c.expected);
        EXPECT_EQ(strokeRgb(table->verticalEdge(0, 1)), c.expected);
    }
}

TEST(TableResolution, BorderWidthDecidesWhetherAndHowWideAStrokeIsDrawn)
{
    const ObjectResolution context = slideContext();
    // A border is drawn only if it has both something to paint with and a width other than 0. An
    // unset width counts as 12700, whereas a missing fill or NoFill gives no stroke even with a
    // width of 25400.
    EXPECT_FALSE(TableResolution::strokeOf(context, *border(0x112233, 0)).has_value());
    const auto unsetWidth = TableResolution::strokeOf(context, *border(0x112233, std::nullopt));
    ASSERT_TRUE(unsetWidth.has_value());
    EXPECT_EQ(unsetWidth->width, 12700);
    EXPECT_EQ(unsetWidth->cap, LineCap::flat);
    StrokeProps noFill;
    noFill.fill = NoFill::instance();
    noFill.width = 25400;
    EXPECT_FALSE(TableResolution::strokeOf(context, noFill).has_value());
    EXPECT_FALSE(TableResolution::strokeOf(context, StrokeProps{}).has_value());
}

TEST(TableResolution, CellTextKeepsAnchorAndInsetsButNotColumnsOrAutofit)
{
    BodyProps props;
    // Columns and autofit are given values that differ from the expected 1 and none, so the checks
    // show that they are overridden and not merely absent. Anchor and inset must come through
    // unchanged.
    props.columns = 3;
    props.autofit = Autofit{AutofitMode::shrinkText};
    props.anchor = TextAnchor::bottom;
    props.insetLeft = 1234;
    TableCellData cell = plainCell();
    cell.body = makeRef<TextBody>(TextBody{makeRef<BodyProps>(props), TextLevels::empty(), TextContent::empty()});
    cell.fill = ColorFill::make(FixedColor::make(0x445566));
    const auto table = TableResolution::resolveTable(slideContext(), *grid({{cell}}));
    const ResolvedBodyProps& settled = table->cells().at(0)->body->props;
    EXPECT_EQ(settled.columns, 1);
    EXPECT_EQ(settled.autofit.mode, AutofitMode::none);
    EXPECT_EQ(settled.anchor, TextAnchor::bottom);
    EXPECT_EQ(settled.insetLeft, 1234);
    EXPECT_EQ(table->cells()[0].fill()->as<ColorFill>().color->as<FixedColor>().rgb, 0x445566);
    // A cell without text still resolves to one paragraph.
    EXPECT_TRUE(table->cells()[0]->body->paragraphs.size() == 1u);
}

TEST(TableResolution, CellsOfTheSameLookShareSettledTextAndOthersKeepTheirOwn)
{
    // Makes a cell with one paragraph of one run, so that the run is always at index 0 of both
    // lists when it is read back.
    const auto cellWith = [](const QString& text, Ref<RunProps> props) {
        TableCellData cell = plainCell();
        cell.body = makeRef<TextBody>(TextBody{BodyProps::empty(), TextLevels::empty(),
                                               TextContent::make({Paragraph::make(ParagraphAttrs::defaults(),
                                                                                  {TextRun::make(text, props)})})});
        return cell;
    };
    RunProps large;
    large.size = 3200;
    BodyProps inset;
    inset.insetLeft = 5000;
    TableCellData insetCell = cellWith(QStringLiteral("d"), RunProps::empty());
    // Replaces the body's properties and keeps its text, so this cell differs from the first two
    // by its inset and its letter.
    insetCell.body = insetCell.body->copyWith({.props = makeRef<BodyProps>(inset)});
    const auto table = TableResolution::resolveTable(
        slideContext(), *grid({{cellWith(QStringLiteral("a"), RunProps::empty()), cellWith(QStringLiteral("b"), RunProps::empty())},
                               {cellWith(QStringLiteral("c"), makeRef<RunProps>(large)), insetCell}}));
    ASSERT_EQ(table->cells().size(), 4u);
    const auto runOf = [&](size_t i) { return table->cells()[i]->body->paragraphs.at(0)->runs.at(0); };
    EXPECT_EQ(runOf(0)->text, QStringLiteral("a"));
    EXPECT_EQ(runOf(1)->text, QStringLiteral("b"));
    // Compares references, not values: runs that look alike share one settled properties object.
    // The bodies must still be separate, because their texts differ.
    EXPECT_EQ(runOf(0)->props, runOf(1)->props);
    EXPECT_NE(table->cells()[0]->body, table->cells()[1]->body);
    EXPECT_EQ(runOf(2)->props->size, 3200);
    EXPECT_NE(runOf(0)->props->size, 3200);
    EXPECT_EQ(table->cells()[3]->body->props.insetLeft, 5000);
    // The first cell sets no inset and must get the default of 91440, not the 5000 of the cell
    // resolved in the same table.
    EXPECT_EQ(table->cells()[0]->body->props.insetLeft, 91440);
}

TEST(TableResolution, OnlyTablesHaveTableContent)
{
    EXPECT_EQ(contentResolverOf(ObjectType::table), &TableResolution::resolveContent);
    const auto shape = makeRef<ShapeObject>(QStringLiteral("box"), real::baseIn(QStringLiteral("s1")),
                                            PresetGeometry::make(QStringLiteral("rect")), nullptr);
    // For an object that is not a table the content stays the empty alternative of the variant
    // instead of raising an error.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(TableResolution::resolveContent(slideContext(), *shape)));
}

TEST(TableResolution, ReusesACellResolvedInTheSameContext)
{
    const auto table = grid({{plainCell(), plainCell()}});
    const auto context = slideContext();
    // This result has to stay alive while the next one is made, because a cell remembers its
    // resolved form only as long as a resolution holds it.
    const auto first = TableResolution::resolveTable(context, *table);
    const auto again = TableResolution::resolveTable(context, *table);
    EXPECT_EQ(again->cells()[0].cell, first->cells()[0].cell);
    EXPECT_EQ(again->cells()[1].cell, first->cells()[1].cell);
    EXPECT_EQ(again->rows[0], first->rows[0]) << "and the row with them";

    // The same cell objects under other bands resolve afresh.
    TableModel banded(*table);
    // The copied model shares its cell objects with the first, so the memos are within reach. They
    // must be passed over, since the bands change how the style applies to the cells.
    banded.bands.firstRow = true;
    const auto other = TableResolution::resolveTable(context, banded);
    EXPECT_NE(other->cells()[0].cell, first->cells()[0].cell);
    EXPECT_NE(other->rows[0], first->rows[0]);
    // ...and a copy of a cell never carries its original's memo.
    const auto copied = grid({{*table->cellRefAt(0, 0), plainCell()}});
    EXPECT_NE(TableResolution::resolveTable(context, *copied)->cells()[0].cell, other->cells()[0].cell);
}

TEST(TableResolution, CellTextWithANamedStyleIsNeverReused)
{
    ParagraphAttrs attrs = *ParagraphAttrs::defaults();
    attrs.styleId = QStringLiteral("corpo");
    TextBody body = *TextBody::empty();
    body.content = TextContent::make({Paragraph::make(makeRef<ParagraphAttrs>(attrs))});
    TableCellData styled = plainCell();
    styled.body = makeRef<TextBody>(body);
    // One styled cell and one plain cell in the same row separate the two effects: the plain cell
    // is found again, but the row as a whole is not, because it contains the styled one.
    const auto table = grid({{styled, plainCell()}});
    const auto context = slideContext();
    const auto first = TableResolution::resolveTable(context, *table);
    const auto again = TableResolution::resolveTable(context, *table);
    EXPECT_NE(again->cells()[0].cell, first->cells()[0].cell);
    EXPECT_EQ(again->cells()[1].cell, first->cells()[1].cell);
    EXPECT_NE(again->rows[0], first->rows[0]) << "nor the row holding it";
}

} // namespace table_resolution_test

namespace table_resolution_test {

TEST(TableResolution, ARowInsertedElsewhereKeepsTheOtherCellsAndTheirBandsStayRight)
{
    const auto context = slideContext();
    std::vector<std::vector<TableCellData>> cells(4, std::vector<TableCellData>(2, plainCell()));
    const auto plain = grid(cells);
    const auto first = TableResolution::resolveTable(context, *plain);
    // Four rows become five, so ten cells are expected. The old rows 1 to 3 move down by one, and
    // row 2 afterwards is compared with row 1 before.
    const auto inserted = TableOps::insertRows(plain, 1, 1, 1);
    const auto after = TableResolution::resolveTable(context, *inserted);
    ASSERT_EQ(after->cells().size(), 10u);
    // Returns the address of the resolved cell, so the comparisons below ask for the very same
    // object and not for equal contents.
    const auto cellAt = [](const ResolvedTable& t, int r, int c) { return &t.cellAt(r, c); };
    EXPECT_EQ(cellAt(*after, 0, 0), cellAt(*first, 0, 0)) << "the row above is the very same";
    EXPECT_EQ(cellAt(*after, 2, 1)->body, cellAt(*first, 1, 1)->body) << "a moved cell keeps its settled text";
    // Row and column are kept beside the shared cell, not in it, which is what lets a moved cell
    // be reused at a new place.
    EXPECT_EQ(after->cells()[after->indexAt(2, 1)].row, 2) << "at its new place";
    EXPECT_EQ(after->rows[2], first->rows[1]) << "the row below moved whole";
    EXPECT_EQ(after->rows[3], first->rows[2]);
    EXPECT_EQ(after->horizontalEdges[3], first->horizontalEdges[2]) << "and so did the line between two moved rows";
    EXPECT_EQ(after->horizontalEdges[0], first->horizontalEdges[0]);
    EXPECT_NE(after->rows[1], first->rows[1]);
    EXPECT_NE(cellAt(*after, 4, 0)->body, nullptr);

    // Under banded rows a cell that changes band changes fill; one that keeps it is reused.
    const auto banded = TableOps::withBands(
        TableOps::withBuiltInStyle(plain, TableLook::medium, ThemeColorRole::accent1), TableBands::forNewTable());
    const auto bandedFirst = TableResolution::resolveTable(context, *banded);
    const auto bandedAfter = TableResolution::resolveTable(context, *TableOps::insertRows(banded, 1, 1, 1));
    const auto fillOf = [&](const ResolvedTable& t, int r) { return t.cells()[t.indexAt(r, 0)].fill(); };
    // The fill follows the place and not the cell: the cell that was in row 1 now sits in row 2
    // and must show what row 2 showed before.
    EXPECT_EQ(*fillOf(*bandedAfter, 2), *fillOf(*bandedFirst, 2)) << "row 1 moved to row 2: the other band";
    EXPECT_EQ(*fillOf(*bandedAfter, 3), *fillOf(*bandedFirst, 3));
    // Guards the two checks above, which would prove nothing if neighbouring bands had the same
    // fill.
    EXPECT_FALSE(*fillOf(*bandedFirst, 1) == *fillOf(*bandedFirst, 2)) << "the bands differ";
    // The row object is the same although its fill is now another one, so the fill must be looked
    // up through the placed cell, as fill() does, and not be stored in the row.
    EXPECT_EQ(bandedAfter->rows[2], bandedFirst->rows[1]) << "bands apart only in fill keep the moved row whole";
}

} // namespace table_resolution_test

namespace table_resolution_test {

namespace {

// Compares by value, because a reused body and a fresh one are different objects even when they
// show the same. Paragraph and run counts are compared before the loops index both sides.
bool sameBody(const ResolvedBody& a, const ResolvedBody& b)
{
    if (!(a.props == b.props) || a.paragraphs.size() != b.paragraphs.size())
        return false;
    for (size_t i = 0; i < a.paragraphs.size(); ++i) {
        const ResolvedParagraph& p = *a.paragraphs[i];
        const ResolvedParagraph& q = *b.paragraphs[i];
        if (p.source != q.source || !(*p.props == *q.props) || !(*p.endProps == *q.endProps)
            || p.runs.size() != q.runs.size())
            return false;
        for (size_t r = 0; r < p.runs.size(); ++r)
            if (p.runs[r]->text != q.runs[r]->text || !(*p.runs[r]->props == *q.runs[r]->props))
                return false;
    }
    return true;
}

// Everything a resolution shows, compared by value; the first difference, or empty.
std::string differenceOf(const ResolvedTable& a, const ResolvedTable& b)
{
    // The counts come first, since the loops below use one index for both tables. A difference
    // there would otherwise read past the end of the shorter one.
    if (a.cells().size() != b.cells().size())
        return "cell count " + std::to_string(a.cells().size()) + " vs " + std::to_string(b.cells().size());
    if (a.rows.size() != b.rows.size())
        return "row count";
    for (int r = 0; r < a.model->rowCount(); ++r)
        for (int c = 0; c < a.model->columnCount(); ++c)
            if (a.indexAt(r, c) != b.indexAt(r, c))
                return "cell index at " + std::to_string(r) + "," + std::to_string(c);
    for (size_t i = 0; i < a.cells().size(); ++i) {
        const ResolvedTableCellAt& p = a.cells()[i];
        const ResolvedTableCellAt& q = b.cells()[i];
        const ResolvedTableCell& x = *p.cell;
        const ResolvedTableCell& y = *q.cell;
        const std::string at = "cell " + std::to_string(p.row) + "," + std::to_string(p.column) + ": ";
        if (p.row != q.row || p.column != q.column || x.rowSpan != y.rowSpan || x.columnSpan != y.columnSpan)
            return at + "place or span";
        // Asked of the placed cell and not of the shared one, because two places can share a cell
        // and still be filled differently by their bands.
        if (!fillEquals(p.fill(), q.fill()))
            return at + "fill";
        if (x.top != y.top || x.left != y.left || x.bottom != y.bottom || x.right != y.right)
            return at + "sides";
        if (!sameBody(*x.body, *y.body))
            return at + "body";
    }
    if (a.horizontalEdges.size() != b.horizontalEdges.size())
        return "horizontal line count";
    // The lines are dereferenced, so a line taken over from an earlier resolution equals a newly
    // built one when the strokes match. Comparing the references would report each fresh line as
    // different.
    for (size_t line = 0; line < a.horizontalEdges.size(); ++line)
        if (*a.horizontalEdges[line] != *b.horizontalEdges[line])
            return "horizontal edges at line " + std::to_string(line);
    for (size_t r = 0; r < a.rows.size(); ++r)
        if (*a.rows[r]->verticalEdges != *b.rows[r]->verticalEdges)
            return "vertical edges in row " + std::to_string(r);
    // An empty string means no difference. Callers compare with "", so a failing test prints the
    // first place that differs.
    return {};
}

// The same table with cells that never were resolved.
Ref<TableModel> unresolvedCopy(const TableModel& model)
{
    // Copying the model alone would share its cells and with them their memos, so each slot gets a
    // new cell object. The copies keep referring to the same text bodies. Positions that shared
    // one cell get separate ones here, which makes the result a baseline without any reuse.
    TableModel copy(model);
    for (auto& row : copy.rows)
        for (auto& cell : row)
            cell = makeRef<TableCellData>(*cell);
    return makeRef<TableModel>(std::move(copy));
}

} // namespace

// Each edit resolves the result while the cells the edit kept still carry the memos
// of the step before; it must show exactly what a resolution from nothing shows.
TEST(TableResolution, ResolvingAfterEachEditMatchesAResolutionFromNothing)
{
    const auto context = slideContext();
    std::vector<std::vector<TableCellData>> cells(6, std::vector<TableCellData>(5, plainCell()));
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 5; ++c) {
            // Each cell gets its own text, such as "2.3", so a cell that turns up in the wrong
            // place shows as a difference in its body.
            cells[r][c].body = TextBody::plain(QStringLiteral("%1.%2").arg(r).arg(c));
            // Scatters bottom borders whose width grows with the column, from 12700 in column 0 to
            // 63500 in column 4, so that shared lines have different winners along a row.
            if ((r + c) % 3 == 0)
                cells[r][c].borderBottom = border(0x112233, 12700 * (1 + c));
            if (c == 2)
                cells[r][c].borderLeft = border(0xAA0000, 25400);
        }
    Ref<TableModel> model = grid(cells);
    model = TableOps::withBands(TableOps::withBuiltInStyle(model, TableLook::medium, ThemeColorRole::accent2),
                                TableBands::forNewTable());
    model = TableOps::fillCells(model, CellRange(1, 1, 2, 2), ColorFill::make(FixedColor::make(0x00FF00)));

    // Carries a table from one edit to the next: the append stores its input here and the
    // following entry returns it. Those two entries must stay next to each other in this order.
    Ref<TableModel> earlier;
    using Edit = std::function<Ref<TableModel>(const Ref<TableModel>&)>;
    // The edits form one sequence, each applied to the result of the one before, so the positions
    // depend on the order. At the merge the table has 7 rows and 6 columns. Inserting at row 2
    // stretches the merge from 3 to 4 rows, deleting column 2 narrows it from 3 to 2 columns, and
    // deleting row 1 takes away its owner's row. Moving or adding an entry shifts what the later
    // ones hit.
    const std::vector<std::pair<const char*, Edit>> edits = {
        {"row inserted inside", [](const auto& m) { return TableOps::insertRows(m, 2, 1, 1); }},
        {"row inserted on top", [](const auto& m) { return TableOps::insertRows(m, 0, 0, 2); }},
        {"column inserted first", [](const auto& m) { return TableOps::insertColumns(m, 0, 0, 1); }},
        {"column inserted last", [](const auto& m) { return TableOps::insertColumns(m, 6, 5, 1); }},
        {"first row deleted", [](const auto& m) { return TableOps::deleteRows(m, 0, 0); }},
        {"last row deleted",
         [](const auto& m) { return TableOps::deleteRows(m, m->rowCount() - 1, m->rowCount() - 1); }},
        {"inner column deleted", [](const auto& m) { return TableOps::deleteColumns(m, 3, 3); }},
        {"cells merged", [](const auto& m) { return TableOps::merge(m, CellRange(1, 1, 3, 3)); }},
        {"row inserted through the merge", [](const auto& m) { return TableOps::insertRows(m, 2, 1, 1); }},
        {"column deleted through the merge", [](const auto& m) { return TableOps::deleteColumns(m, 2, 2); }},
        {"row deleted under the merge start", [](const auto& m) { return TableOps::deleteRows(m, 1, 1); }},
        {"merge split", [](const auto& m) { return TableOps::split(m, TableOps::wholeRange(*m)); }},
        {"bands changed", [](const auto& m) { return TableOps::withBands(m, TableBands{}); }},
        {"row inserted plain", [](const auto& m) { return TableOps::insertRows(m, 3, 2, 1); }},
        {"a wide bottom border above a kept row",
         [](const auto& m) {
             // 76200 is wider than the borders set up at the start, so this stroke decides the
             // line below row 2. Row 3 itself is unchanged, yet its reuse must not bring back the
             // old line above it.
             TableCellData cell = m->cellAt(2, 1);
             cell.borderBottom = border(0x0000FF, 76200);
             return TableOps::withCell(m, 2, 1, makeRef<TableCellData>(std::move(cell)));
         }},
        {"row appended at the bottom",
         [&earlier](const auto& m) {
             // Keeps the table from before the append, with the same cell objects. Their memos
             // have since been used for a table in which this last row was no longer the last.
             earlier = m;
             return TableOps::insertRows(m, m->rowCount(), m->rowCount() - 1, 1);
         }},
        {"the table before the append again, as undo brings it back", [&earlier](const auto&) { return earlier; }},
        {"last row deleted after the return",
         [](const auto& m) { return TableOps::deleteRows(m, m->rowCount() - 1, m->rowCount() - 1); }},
        {"rows merged down the first column", [](const auto& m) { return TableOps::merge(m, CellRange(0, 0, 2, 0)); }},
        {"row inserted below the merge", [](const auto& m) { return TableOps::insertRows(m, 3, 3, 1); }},
        {"first row deleted under the merge", [](const auto& m) { return TableOps::deleteRows(m, 0, 0); }},
        {"a style with an outer bottom line, a total row and banded rows",
         [](const auto& m) {
             return TableOps::withBands(TableOps::withBuiltInStyle(m, TableLook::light, ThemeColorRole::accent1),
                                        TableBands{.firstRow = true, .lastRow = true, .bandRows = true});
         }},
        {"a style whose odd bands are bold and lined as well as filled",
         [](const auto& m) {
             // Works on a copy, so the built-in definition stays as it is, and gives the copy an
             // id of its own.
             TableStyleDef style = *TableStyleDef::builtIn(TableLook::light, ThemeColorRole::accent3);
             style.id = QStringLiteral("bands-apart");
             // Makes the odd bands differ in text and lines as well as in fill. A row that moves
             // to the other band can then not be kept whole, as it can when only the fill differs.
             // The reference points into style, so it must not be used after the move below.
             TablePartStyle& odd = style.parts[TableStylePart::bandRow1];
             RunProps bold;
             bold.bold = true;
             odd.runProps = makeRef<RunProps>(bold);
             odd.bottom = border(0x00AA00, 25400);
             return TableOps::withStyle(m, makeRef<TableStyleDef>(std::move(style)));
         }},
        {"row inserted into those bands", [](const auto& m) { return TableOps::insertRows(m, 1, 1, 1); }},
        {"row deleted from those bands", [](const auto& m) { return TableOps::deleteRows(m, 2, 2); }},
        {"rows merged down to the last row",
         [](const auto& m) {
             // Merging does not change the number of rows, so last stays right for the outer call
             // too. The two merges lie side by side in columns 1 and 3 and end at the bottom edge,
             // where the next edit appends a row.
             const int last = m->rowCount() - 1;
             return TableOps::merge(TableOps::merge(m, CellRange(last - 1, 1, last, 1)), CellRange(last - 1, 3, last, 3));
         }},
        {"row appended below that merge",
         [](const auto& m) { return TableOps::insertRows(m, m->rowCount(), 0, 1); }},
    };
    // Held, as a view holds the table it shows: the memos find only cells a
    // resolution still holds.
    Ref<ResolvedTable> shown = TableResolution::resolveTable(context, *model);
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        model = edit(model);
        // Stops the test here, because the remaining edits build on this table and would only
        // repeat the failure.
        ASSERT_EQ(model->problem(), std::nullopt);
        // Resolved while shown still holds the previous step, so the memos of kept cells can be
        // found. The next line resolves copies without memos for comparison.
        const auto reused = TableResolution::resolveTable(context, *model);
        const auto fresh = TableResolution::resolveTable(context, *unresolvedCopy(*model));
        EXPECT_EQ(differenceOf(*reused, *fresh), "");
        // Resolving the same model again, now from its own memos, changes nothing.
        EXPECT_EQ(differenceOf(*TableResolution::resolveTable(context, *model), *fresh), "");
        // Released only after the comparisons. Letting go of the previous resolution earlier would
        // empty the memos, and the test would then compare two fresh results.
        shown = reused;
    }
}

// A new table shares one cell model among all its positions, so the memos hand the same
// resolved cell, and then the same row, to positions the style sees alike (without a
// style, every position). Lines between such neighbours must still be drawn however
// often the table was resolved before.
TEST(TableResolution, ACellSharedByManyPositionsKeepsEveryLineOnEveryResolution)
{
    const auto context = slideContext();
    // Rows a merged cell crosses are built again every time, from their cells' memos.
    const auto sharedCell = [](int columns, int rows, bool mergedDown) {
        // Gives the cell a line on each side, so that neighbours sharing this one object always
        // have a line between them to lose.
        TableCellData cell = plainCell();
        cell.borderLeft = border(0x0000FF, 12700);
        cell.borderRight = border(0x0000FF, 12700);
        cell.borderTop = border(0xFF0000, 12700);
        cell.borderBottom = border(0xFF0000, 12700);
        // One cell object is created and its reference is copied to each position. The rows are
        // separate lists, so replacing a slot in one row leaves the others alone.
        std::vector<TableModel::Row> grid(size_t(rows),
                                          TableModel::Row(size_t(columns), makeRef<TableCellData>(cell)));
        // The merged pair needs cells of its own, since a span or covered flag on the shared cell
        // would apply to each position. Only the first two slots of column 0 are replaced.
        if (mergedDown) {
            TableCellData top = cell;
            top.rowSpan = 2;
            TableCellData covered = cell;
            covered.covered = true;
            grid[0][0] = makeRef<TableCellData>(std::move(top));
            grid[1][0] = makeRef<TableCellData>(std::move(covered));
        }
        return makeRef<TableModel>(std::vector<int64_t>(size_t(columns), 914400),
                                   std::vector<int64_t>(size_t(rows), 370840), std::move(grid));
    };
    const std::vector<std::pair<const char*, Ref<TableModel>>> cases = {
        {"new 3 x 4 table", TableOps::blank(3, 4, 8128000)},
        {"new 4 x 6 table", TableOps::blank(4, 6, 8128000)},
        {"5 x 3 of one lined cell, no style", sharedCell(5, 3, false)},
        {"5 x 3 of one lined cell, the first two rows merged in the first column", sharedCell(5, 3, true)},
    };
    for (const auto& [name, model] : cases) {
        SCOPED_TRACE(name);
        // The baseline has a separate cell object at each position, so nothing in it can be shared
        // between neighbours by way of a memo.
        const auto fresh = TableResolution::resolveTable(context, *unresolvedCopy(*model));
        // Looks at the last column because the merge in the first column rightly has no line
        // between rows 0 and 1. Without inner lines the rounds below would have nothing to
        // compare.
        for (int line = 1; line < model->rowCount(); ++line)
            ASSERT_TRUE(fresh->horizontalEdge(line, model->columnCount() - 1)) << "the case needs inner lines";
        Ref<ResolvedTable> held; // the round before, whose memos the next one finds
        for (int round = 0; round < 4; ++round) {
            // The previous round is still in held while this one resolves, and is replaced only
            // afterwards. Round 0 starts without one, so reuse from the round before begins with
            // round 1.
            Ref<ResolvedTable> again = TableResolution::resolveTable(context, *model);
            EXPECT_EQ(differenceOf(*again, *fresh), "") << "round " << round;
            held = std::move(again);
        }
    }
}

// The memos live in the document's cells, which outlive every view and export of
// it: they find a resolved cell or row while some resolution holds it, and keep
// nothing once none does.
TEST(TableResolution, MemosKeepNothingOnceNoResolutionHoldsTheTable)
{
    const auto context = slideContext();
    std::vector<std::vector<TableCellData>> cells(3, std::vector<TableCellData>(2, plainCell()));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            cells[r][c].body = TextBody::plain(QStringLiteral("%1.%2").arg(r).arg(c));
    const auto model = grid(cells);
    // A row's memo is kept on its first cell, so each row adds one for that and one for each cell
    // with a live memo. The table of 3 rows and 2 columns gives 3 + 6 = 9. The rows must not be
    // empty, because front() is read.
    const auto memosAlive = [&] {
        int alive = 0;
        for (const auto& row : model->rows) {
            alive += row.front()->resolvedRow.load() != nullptr;
            for (const auto& cell : row)
                alive += cell->resolved.load() != nullptr;
        }
        return alive;
    };

    auto first = TableResolution::resolveTable(context, *model);
    EXPECT_EQ(memosAlive(), 3 + 6);
    auto second = TableResolution::resolveTable(context, *model);
    EXPECT_EQ(second->rows[1], first->rows[1]) << "found while held";
    // Weak references watch the row and the text without keeping them alive. With two columns,
    // index 3 is the cell at (1,1), in the watched row.
    const std::weak_ptr<const ResolvedTableRow> row = first->rows[1];
    const std::weak_ptr<const ResolvedBody> body = first->cells()[3]->body;
    // The second resolution reused the same rows and cells, so dropping the first one must leave
    // all nine memos in place. They go when the second is dropped as well.
    first.reset();
    EXPECT_EQ(memosAlive(), 3 + 6) << "another resolution still holds them";
    second.reset();
    EXPECT_TRUE(row.expired());
    EXPECT_TRUE(body.expired()) << "a cell's settled text goes with it";
    EXPECT_EQ(memosAlive(), 0);

    // Starts again from memos that have run empty: the table must resolve as a fresh one does, and
    // the same nine memos must be filled anew.
    const auto again = TableResolution::resolveTable(context, *model);
    EXPECT_EQ(differenceOf(*again, *TableResolution::resolveTable(context, *unresolvedCopy(*model))), "");
    EXPECT_EQ(memosAlive(), 3 + 6);
}

} // namespace table_resolution_test
