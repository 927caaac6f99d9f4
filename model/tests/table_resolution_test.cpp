// Table resolution: merged cells, the stroke that wins each shared edge, border
// strokes and the fixed frame properties of cell text.
#include "model/resolve/table_resolution.h"

#include "model/edits/table_ops.h"
#include "model/resolve/content_resolvers.h"
#include "model/resolve/resolver.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

namespace table_resolution_test {

using namespace pellavo::model;
namespace real = pellavo::model::testing::real;

namespace {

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

Ref<TableModel> grid(std::vector<std::vector<TableCellData>> cells)
{
    std::vector<TableModel::Row> rows;
    for (auto& row : cells) {
        TableModel::Row out;
        for (auto& cell : row)
            out.push_back(makeRef<TableCellData>(std::move(cell)));
        rows.push_back(std::move(out));
    }
    const size_t columns = rows.empty() ? 0 : rows[0].size();
    return makeRef<TableModel>(std::vector<int64_t>(columns, 914400), std::vector<int64_t>(rows.size(), 370840),
                               std::move(rows));
}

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
    const auto table = TableResolution::resolveTable(slideContext(),
                                                     *grid({{merged, covered}, {plainCell(), plainCell()}}));
    ASSERT_EQ(table->cells.size(), 3u);
    EXPECT_EQ(table->cells[0]->columnSpan, 2);
    EXPECT_EQ(table->cellIndex[0], (std::vector<int>{0, 0}));
    EXPECT_EQ(table->cellIndex[1], (std::vector<int>{1, 2}));
    EXPECT_FALSE(table->verticalEdges[0][1].has_value());
    // The merged cell's bottom border is drawn under both of its columns.
    ASSERT_TRUE(table->horizontalEdges[1][0].has_value());
    ASSERT_TRUE(table->horizontalEdges[1][1].has_value());
    EXPECT_EQ(strokeRgb(table->horizontalEdges[1][1]), 0x00FF00);
}

TEST(TableResolution, WiderStrokeWinsSharedEdgeAndLaterOneOnEqualWidths)
{
    struct Case {
        const char* name;
        int64_t upperWidth;
        int64_t lowerWidth;
        int32_t expected;
    };
    const Case cases[] = {
        {"upper wider", 25400, 12700, 0xAA0000},
        {"equal", 12700, 12700, 0x0000BB},
        {"lower wider", 12700, 25400, 0x0000BB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableCellData upper = plainCell();
        upper.borderBottom = border(0xAA0000, c.upperWidth);
        upper.borderRight = border(0xAA0000, c.upperWidth);
        TableCellData lower = plainCell();
        lower.borderTop = border(0x0000BB, c.lowerWidth);
        TableCellData right = plainCell();
        right.borderLeft = border(0x0000BB, c.lowerWidth);
        const auto table = TableResolution::resolveTable(slideContext(), *grid({{upper, right}, {lower, plainCell()}}));
        EXPECT_EQ(strokeRgb(table->horizontalEdges[1][0]), c.expected);
        EXPECT_EQ(strokeRgb(table->verticalEdges[0][1]), c.expected);
    }
}

TEST(TableResolution, BorderWidthDecidesWhetherAndHowWideAStrokeIsDrawn)
{
    const ObjectResolution context = slideContext();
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
    props.columns = 3;
    props.autofit = Autofit{AutofitMode::shrinkText};
    props.anchor = TextAnchor::bottom;
    props.insetLeft = 1234;
    TableCellData cell = plainCell();
    cell.body = makeRef<TextBody>(TextBody{makeRef<BodyProps>(props), TextLevels::empty(), TextContent::empty()});
    cell.fill = ColorFill::make(FixedColor::make(0x445566));
    const auto table = TableResolution::resolveTable(slideContext(), *grid({{cell}}));
    const ResolvedBodyProps& settled = table->cells.at(0)->body->props;
    EXPECT_EQ(settled.columns, 1);
    EXPECT_EQ(settled.autofit.mode, AutofitMode::none);
    EXPECT_EQ(settled.anchor, TextAnchor::bottom);
    EXPECT_EQ(settled.insetLeft, 1234);
    EXPECT_EQ(table->cells[0]->fill->as<ColorFill>().color->as<FixedColor>().rgb, 0x445566);
    EXPECT_TRUE(table->cells[0]->body->paragraphs.size() == 1u);
}

TEST(TableResolution, CellsOfTheSameLookShareSettledTextAndOthersKeepTheirOwn)
{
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
    insetCell.body = insetCell.body->copyWith({.props = makeRef<BodyProps>(inset)});
    const auto table = TableResolution::resolveTable(
        slideContext(), *grid({{cellWith(QStringLiteral("a"), RunProps::empty()), cellWith(QStringLiteral("b"), RunProps::empty())},
                               {cellWith(QStringLiteral("c"), makeRef<RunProps>(large)), insetCell}}));
    ASSERT_EQ(table->cells.size(), 4u);
    const auto runOf = [&](size_t i) { return table->cells[i]->body->paragraphs.at(0)->runs.at(0); };
    EXPECT_EQ(runOf(0)->text, QStringLiteral("a"));
    EXPECT_EQ(runOf(1)->text, QStringLiteral("b"));
    EXPECT_EQ(runOf(0)->props, runOf(1)->props);
    EXPECT_NE(table->cells[0]->body, table->cells[1]->body);
    EXPECT_EQ(runOf(2)->props->size, 3200);
    EXPECT_NE(runOf(0)->props->size, 3200);
    EXPECT_EQ(table->cells[3]->body->props.insetLeft, 5000);
    EXPECT_EQ(table->cells[0]->body->props.insetLeft, 91440);
}

TEST(TableResolution, OnlyTablesHaveTableContent)
{
    EXPECT_EQ(contentResolverOf(ObjectType::table), &TableResolution::resolveContent);
    const auto shape = makeRef<ShapeObject>(QStringLiteral("box"), real::baseIn(QStringLiteral("s1")),
                                            PresetGeometry::make(QStringLiteral("rect")), nullptr);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(TableResolution::resolveContent(slideContext(), *shape)));
}

TEST(TableResolution, ReusesACellResolvedInTheSameContext)
{
    const auto table = grid({{plainCell(), plainCell()}});
    const auto context = slideContext();
    const auto first = TableResolution::resolveTable(context, *table);
    const auto again = TableResolution::resolveTable(context, *table);
    EXPECT_EQ(again->cells[0], first->cells[0]);
    EXPECT_EQ(again->cells[1], first->cells[1]);

    // The same cell objects under other bands resolve afresh.
    TableModel banded(*table);
    banded.bands.firstRow = true;
    const auto other = TableResolution::resolveTable(context, banded);
    EXPECT_NE(other->cells[0], first->cells[0]);
    // ...and a copy of a cell never carries its original's memo.
    const auto copied = grid({{*table->cellRefAt(0, 0), plainCell()}});
    EXPECT_NE(TableResolution::resolveTable(context, *copied)->cells[0], other->cells[0]);
}

TEST(TableResolution, CellTextWithANamedStyleIsNeverReused)
{
    ParagraphAttrs attrs = *ParagraphAttrs::defaults();
    attrs.styleId = QStringLiteral("corpo");
    TextBody body = *TextBody::empty();
    body.content = TextContent::make({Paragraph::make(makeRef<ParagraphAttrs>(attrs))});
    TableCellData styled = plainCell();
    styled.body = makeRef<TextBody>(body);
    const auto table = grid({{styled, plainCell()}});
    const auto context = slideContext();
    const auto first = TableResolution::resolveTable(context, *table);
    const auto again = TableResolution::resolveTable(context, *table);
    EXPECT_NE(again->cells[0], first->cells[0]);
    EXPECT_EQ(again->cells[1], first->cells[1]);
}

} // namespace table_resolution_test

namespace table_resolution_test {

TEST(TableResolution, ARowInsertedElsewhereKeepsTheOtherCellsAndTheirBandsStayRight)
{
    const auto context = slideContext();
    std::vector<std::vector<TableCellData>> cells(4, std::vector<TableCellData>(2, plainCell()));
    const auto plain = grid(cells);
    const auto first = TableResolution::resolveTable(context, *plain);
    const auto inserted = TableOps::insertRows(plain, 1, 1, 1);
    const auto after = TableResolution::resolveTable(context, *inserted);
    ASSERT_EQ(after->cells.size(), 10u);
    const auto cellAt = [](const ResolvedTable& t, int r, int c) { return t.cells[size_t(t.cellIndex[r][c])]; };
    EXPECT_EQ(cellAt(*after, 0, 0), cellAt(*first, 0, 0)) << "the row above is the very same";
    EXPECT_EQ(cellAt(*after, 2, 1)->body, cellAt(*first, 1, 1)->body) << "a moved cell keeps its settled text";
    EXPECT_EQ(cellAt(*after, 2, 1)->row, 2) << "at its new place";
    EXPECT_NE(cellAt(*after, 4, 0)->body, nullptr);

    // Under banded rows a cell that changes band changes fill; one that keeps it is reused.
    const auto banded = TableOps::withBands(
        TableOps::withBuiltInStyle(plain, TableLook::medium, ThemeColorRole::accent1), TableBands::forNewTable());
    const auto bandedFirst = TableResolution::resolveTable(context, *banded);
    const auto bandedAfter = TableResolution::resolveTable(context, *TableOps::insertRows(banded, 1, 1, 1));
    const auto fillOf = [&](const ResolvedTable& t, int r) { return cellAt(t, r, 0)->fill; };
    EXPECT_EQ(*fillOf(*bandedAfter, 2), *fillOf(*bandedFirst, 2)) << "row 1 moved to row 2: the other band";
    EXPECT_EQ(*fillOf(*bandedAfter, 3), *fillOf(*bandedFirst, 3));
    EXPECT_FALSE(*fillOf(*bandedFirst, 1) == *fillOf(*bandedFirst, 2)) << "the bands differ";
}

} // namespace table_resolution_test
