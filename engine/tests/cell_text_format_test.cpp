// Format commands over a range of table cells: one decision for all cells, the
// ends of paragraphs formatted too, merged cells once, and nothing when nothing
// changes.
#include "engine/tests/text_edit_fixture.h"

#include "engine/table_edit/cell_text_format.h"
#include "model/edits/table_ops.h"
#include "model/objects/table_object.h"
#include "model/resolve/resolved_table.h"
#include "model/table/table_model.h"

#include <gtest/gtest.h>

namespace {

using namespace text_deck;

// Builds one cell. A covered cell is a position hidden under a neighbour whose columnSpan reaches
// over it.
Ref<TableCellData> cellOf(Ref<TextBody> text, int columnSpan = 1, bool covered = false)
{
    auto data = std::make_shared<TableCellData>();
    data->body = std::move(text);
    data->columnSpan = columnSpan;
    data->covered = covered;
    return data;
}

// A slide with one table of two rows and three columns. Row 0 holds a bold, a plain and an empty
// cell; row 1 holds a cell spanning two columns, the position it covers, and a plain cell. Six
// positions make five owner cells.
struct CellDeck {
    CellDeck()
        : deck({makeRef<TableObject>(
              QStringLiteral("t1"), pellavo::model::testing::real::baseIn(QStringLiteral("s1"), pts(10, 10, 300, 100)),
              std::make_shared<TableModel>(
                  std::vector<int64_t>{1270000, 1270000, 1270000}, std::vector<int64_t>{370840, 370840},
                  std::vector<TableModel::Row>{
                      {cellOf(body({{{"bold", runProps([](RunProps& p) { p.bold = true; })}}})),
                       cellOf(body({{{"plain"}}})), cellOf(TextBody::empty())},
                      {cellOf(body({{{"merged"}}}), 2), cellOf(TextBody::empty(), 1, true), cellOf(body({{{"x"}}}))}}))})
    {
    }
    [[nodiscard]] Ref<TableObject> table() const
    {
        // Looked up anew on every call, because an applied change replaces the table in the
        // document and an older reference keeps the old content.
        return entityCast<TableObject>(deck.ed.document.current()[QStringLiteral("t1")]);
    }
    [[nodiscard]] std::vector<CellTextEntry> cells(const CellRange& range) const
    {
        Resolver resolver(deck.ed.document.current());
        return CellTextFormat::cellsIn(*table()->model(), *resolver.resolveObject("t1")->table(), range);
    }
    // Runs the command over the range as one table edit; false when nothing changed.
    bool run(const TextFormatCommand& command, const CellRange& range)
    {
        // The entries are read before the change and handed to apply() with the model. When the
        // command leaves the model as it was, changeFor() gives nothing and the document is not
        // touched.
        const auto entries = cells(range);
        const auto change = TableOps::changeFor(
            table(), [&](const Ref<TableModel>& model) { return CellTextFormat::apply(command, model, entries); },
            changeNameOf(command));
        if (!change)
            return false;
        deck.ed.document.apply(*change);
        return true;
    }
    // Whether each cell's first shown run (or its paragraph end) is bold, row-major
    // over the owner cells of the whole table.
    [[nodiscard]] std::vector<bool> boldCells() const
    {
        std::vector<bool> out;
        for (const CellTextEntry& cell : cells(CellRange(0, 0, 1, 2))) {
            const auto& paragraph = cell.body->paragraphs.front();
            // An empty cell has no run to read, so the properties at its paragraph's end show
            // whether the command reached it.
            out.push_back(paragraph->runs.empty() ? paragraph->endProps->bold : paragraph->runs.front()->props->bold);
        }
        return out;
    }

    TextDeck deck;
};

TEST(CellTextFormat, TogglesDecideOnceOverAllCellsAndReachEmptyCells)
{
    CellDeck t;
    EXPECT_EQ(t.cells(CellRange(0, 0, 1, 2)).size(), 5U) << "the merged cell counts once";
    EXPECT_EQ(t.cells(CellRange(1, 1, 1, 1)).front().column, 0) << "a covered position stands for its owner";

    // Both ends of a range are included: first row, first column, last row, last column.
    const CellRange firstRow(0, 0, 0, 2);
    // Bold, plain and empty: one cell that is not bold is enough to turn all on. The second toggle
    // finds all bold and turns all off.
    ASSERT_TRUE(t.run(ToggleRun{RunToggle::bold}, firstRow));
    EXPECT_EQ(t.boldCells(), (std::vector<bool>{true, true, true, false, false})) << "mixed becomes all bold";
    ASSERT_TRUE(t.run(ToggleRun{RunToggle::bold}, firstRow));
    EXPECT_EQ(t.boldCells(), (std::vector<bool>{false, false, false, false, false})) << "all bold becomes plain";
    // The run "plain" began with no bold value of its own; after on and off it holds an explicit
    // false.
    EXPECT_EQ(t.table()->model()->cellAt(0, 1).body->paragraphs()[0]->runs[0]->props->bold, false)
        << "off is stored, not unset";

    FormatRuns big;
    big.props.size = 2400;
    ASSERT_TRUE(t.run(big, CellRange(1, 0, 1, 2)));
    EXPECT_FALSE(t.run(big, CellRange(1, 0, 1, 2))) << "a second time changes nothing";
    const auto merged = t.cells(CellRange(1, 0, 1, 0)).front().body;
    EXPECT_EQ(merged->paragraphs[0]->runs[0]->props->size, 2400);
}

TEST(CellTextFormat, ParagraphCommandsApplyWhereTheyCan)
{
    CellDeck t;
    const auto range = CellRange(0, 0, 1, 2);
    const Ref<TableModel> model = t.table()->model();
    EXPECT_TRUE(CellTextFormat::canApply(ToggleRun{}, *model, t.cells(range)));
    // Level 0 is the lowest, so -1 has nowhere to go in any of the cells.
    EXPECT_FALSE(CellTextFormat::canApply(ChangeListLevel{-1}, *model, t.cells(range))) << "all at level 0";
    EXPECT_FALSE(CellTextFormat::canApply(ResetRuns{}, *model, t.cells(CellRange(0, 2, 0, 2)))) << "no text";
    // SetList changes paragraphs, so there are no run properties to show for it.
    EXPECT_FALSE(CellTextFormat::runProps(SetList{}, t.cells(range)));
    ASSERT_TRUE(t.run(SetList{TextListKind::bullets}, range));
    // Read again, since entries taken before the command still hold the old bodies. The loop
    // includes the empty cell, whose paragraph takes a bullet too.
    const auto shown = t.cells(range);
    for (const CellTextEntry& cell : shown)
        EXPECT_TRUE(cell.body->paragraphs[0]->props->bullet.is<CharBullet>()) << cell.row << "," << cell.column;
}

} // namespace
