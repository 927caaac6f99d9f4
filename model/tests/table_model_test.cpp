/*
 * Exercises the table model from building a grid to comparing two of them. Helpers build a regular
 * grid or one with a single merged cell, and the tests then change fields of that model directly
 * before asking for a result. The checks lean on each other: problem() names what is wrong,
 * normalized() repairs it, and problem() is asked again to confirm the repair. Owner lookups,
 * range growth and correspondence read the same grid of rows, spans and covered flags. Several
 * tests also require the same object back when there is nothing to change, so that identity can
 * stand for "no edit".
 */
#include "model/style/fill.h"
#include "model/table/table_model.h"
#include "model/base/worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <random>
#include <thread>

namespace table_model_test {

using namespace pellavo::model;

namespace {

using Cells = std::vector<std::vector<Ref<TableCellData>>>;

// With no arguments this is a visible, empty 1 × 1 cell. Spans are taken as given, so tests can
// pass 0, negative or oversized ones.
Ref<TableCellData> cell(const QString& text = {}, int rowSpan = 1, int columnSpan = 1)
{
    return makeRef<TableCellData>(
        TableCellData{.body = TextBody::plain(text), .rowSpan = rowSpan, .columnSpan = columnSpan});
}

// A covered cell is one hidden under a merge. It still has a text body of its own, which lets
// tests check that repairs keep hidden text.
Ref<TableCellData> coveredCell(const QString& text = {})
{
    return makeRef<TableCellData>(TableCellData{.body = TextBody::plain(text), .covered = true});
}

// An R × C table of single cells reading "r,c", columns 100 wide, rows 50 high.
TableModel gridOf(int rows, int columns)
{
    // The outer vector starts with one empty row per line, so the loops below can append cells
    // without creating rows.
    Cells cells(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            cells[size_t(r)].push_back(cell(QString::number(r) + u',' + QString::number(c)));
    return TableModel(std::vector<int64_t>(size_t(columns), 100), std::vector<int64_t>(size_t(rows), 50),
                      std::move(cells));
}

// gridOf with a merged cell at (row, column) spanning rs × cs. A span reaching past
// the grid covers only the cells that exist.
TableModel mergedGrid(int rows, int columns, int row, int column, int rs, int cs)
{
    // The cover loop also runs over (row, column) itself, so the owner has to be written after it;
    // the other way round the merge would lose its owner. The owner stores rs × cs uncut:
    // mergedGrid(2, 3, 0, 1, 1, 3) covers only column 2, yet its owner still claims columns 1 to 3
    // of a three-column table, which is what the "spanOut" case needs.
    TableModel m = gridOf(rows, columns);
    for (int r = row; r < std::min(row + rs, rows); ++r)
        for (int c = column; c < std::min(column + cs, columns); ++c)
            m.rows[size_t(r)][size_t(c)] = coveredCell(QStringLiteral("hidden"));
    m.rows[size_t(row)][size_t(column)] = cell(QStringLiteral("owner"), rs, cs);
    return m;
}

QString codeOf(const TableModel& m)
{
    // No problem is turned into the word "none", so valid and faulty models can share one
    // expected-code column.
    return m.problem().value_or(QStringLiteral("none"));
}

} // namespace

// Some models break more than one rule, and the expected code fixes which one is reported. The
// 501-row table with a height of -1 must give "tableRows", not "negative", and a merge over a row
// that has been emptied must give "ragged" before spans are judged.
TEST(TableModel, ProblemCodesFollowTheCheckOrder)
{
    struct Row {
        const char* name;
        std::function<TableModel()> make;
        const char* code;
    };
    // Each entry holds a function rather than a model, so a table is built only when its turn
    // comes. The pairs 500 × 100 and 501 or 101 lines sit on both sides of the size limits.
    const Row rows[] = {
        {"valid", [] { return gridOf(3, 3); }, "none"},
        {"largest valid", [] { return gridOf(500, 100); }, "none"},
        {"no rows", [] { return TableModel({100}, {}, {}); }, "empty"},
        {"no columns", [] { auto m = gridOf(2, 2); m.columnWidths.clear(); return m; }, "empty"},
        {"height count", [] { auto m = gridOf(3, 2); m.rowHeights = {500000}; return m; }, "rowHeights"},
        {"501 rows", [] { return gridOf(501, 1); }, "tableRows"},
        {"101 columns", [] { return gridOf(1, 101); }, "tableColumns"},
        {"too many rows before negative",
         [] { auto m = gridOf(501, 1); m.rowHeights[0] = -1; return m; }, "tableRows"},
        {"negative width", [] { auto m = gridOf(2, 2); m.columnWidths[1] = -1; return m; }, "negative"},
        {"negative height", [] { auto m = gridOf(2, 2); m.rowHeights[0] = -1; return m; }, "negative"},
        {"short row", [] { auto m = gridOf(2, 3); m.rows[1].pop_back(); return m; }, "ragged"},
        {"long row", [] { auto m = gridOf(2, 3); m.rows[0].push_back(cell()); return m; }, "ragged"},
        {"missing cell", [] { auto m = gridOf(2, 2); m.rows[1][1] = nullptr; return m; }, "ragged"},
        {"zero row span", [] { auto m = gridOf(2, 2); m.rows[0][0] = cell({}, 0, 1); return m; }, "span"},
        {"negative column span", [] { auto m = gridOf(2, 2); m.rows[1][1] = cell({}, 1, -2); return m; }, "span"},
        {"span past last column", [] { return mergedGrid(2, 3, 0, 1, 1, 3); }, "spanOut"},
        {"span past last row", [] { auto m = gridOf(2, 2); m.rows[1][0] = cell({}, 2, 1); return m; }, "spanOut"},
        {"merged but not covered",
         [] { auto m = gridOf(2, 2); m.rows[0][0] = cell(QStringLiteral("a"), 2, 2); return m; }, "uncovered"},
        {"overlapping merges",
         [] {
             TableModel m = gridOf(2, 2);
             // This cell claims (1,1) from above and the next one claims it from the left, so two
             // merges meet at one position.
             m.rows[0][1] = cell({}, 2, 1);
             m.rows[1][0] = cell({}, 1, 2);
             // Marking the contested cell as covered satisfies the rule behind "uncovered", which
             // leaves the double claim as the only thing to report.
             m.rows[1][1] = coveredCell();
             return m;
         },
         "overlap"},
        {"covered without owner", [] { auto m = gridOf(2, 2); m.rows[1][1] = coveredCell(); return m; }, "orphan"},
        {"merge reaching a short later row",
         [] { auto m = mergedGrid(2, 2, 0, 0, 2, 1); m.rows[1].clear(); return m; }, "ragged"},
        {"valid merge", [] { return mergedGrid(4, 4, 1, 1, 2, 3); }, "none"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(codeOf(r.make()), QString::fromLatin1(r.code)) << r.name;
}

TEST(TableModel, NormalizedReturnsTheSameObjectForAValidModel)
{
    const auto m = makeRef<TableModel>(mergedGrid(3, 3, 0, 0, 2, 2));
    EXPECT_EQ(m->normalized(), m);
    // Models that only limits reject have nothing to repair either.
    const auto big = makeRef<TableModel>(gridOf(501, 1));
    // Repair does not cut rows away to meet a limit: the table keeps its 501 rows and problem()
    // still answers "tableRows". Callers cannot use normalized() to get under the size limits.
    EXPECT_EQ(big->normalized(), big);
    EXPECT_EQ(codeOf(*big->normalized()), QStringLiteral("tableRows"));
}

TEST(TableModel, NormalizedRepairsHeightsAndWidths)
{
    // One height for three rows is spread to all three, and the width of -5 becomes 0 while its
    // neighbour stays at 200.
    TableModel m = gridOf(3, 2);
    m.rowHeights = {500000};
    m.columnWidths = {-5, 200};
    const auto fixed = m.normalized();
    EXPECT_EQ(fixed->rowHeights, (std::vector<int64_t>{500000, 500000, 500000}));
    EXPECT_EQ(fixed->columnWidths, (std::vector<int64_t>{0, 200}));
    EXPECT_EQ(fixed->problem(), std::nullopt);
    // Cells that needed nothing are shared, not copied.
    EXPECT_EQ(fixed->rows[2][1], m.rows[2][1]);

    // Two rows with three heights: -1 is raised to 0, 7 is kept and 9 is dropped. With no height
    // at all to repeat, both rows get 0.
    TableModel n = gridOf(2, 1);
    n.rowHeights = {-1, 7, 9};
    EXPECT_EQ(n.normalized()->rowHeights, (std::vector<int64_t>{0, 7}));
    n.rowHeights = {};
    EXPECT_EQ(n.normalized()->rowHeights, (std::vector<int64_t>{0, 0}));
}

TEST(TableModel, NormalizedPadsAndCutsRows)
{
    // Row 0 ends up with two cells and row 1 with four, the first of them null. The width list
    // sets the column count of 3, so row 0 gains a default cell at the end, row 1 loses "extra",
    // and the null is replaced in place without moving "1,2" from column 2.
    TableModel m = gridOf(2, 3);
    m.rows[0].pop_back();
    m.rows[1].push_back(cell(QStringLiteral("extra")));
    m.rows[1][0] = nullptr;
    const auto fixed = m.normalized();
    ASSERT_EQ(fixed->rows[0].size(), 3u);
    ASSERT_EQ(fixed->rows[1].size(), 3u);
    EXPECT_EQ(fixed->rows[0][2], TableCellData::defaultCell());
    EXPECT_EQ(fixed->rows[1][0], TableCellData::defaultCell());
    EXPECT_TRUE(fixed->cellAt(0, 2).body->paragraphs().empty());
    EXPECT_EQ(fixed->cellAt(1, 2).body->plainText(), QStringLiteral("1,2"));
}

TEST(TableModel, NormalizedCoversTheRestOfAMergeAndKeepsTheirText)
{
    TableModel m = gridOf(2, 2);
    // Only the owner is replaced, so the other three cells are still visible inside its 2 × 2
    // span. The repair sides with the owner and hides them.
    m.rows[0][0] = cell(QStringLiteral("a"), 2, 2);
    const auto fixed = m.normalized();
    EXPECT_EQ(fixed->problem(), std::nullopt);
    EXPECT_FALSE(fixed->cellAt(0, 0).covered);
    EXPECT_EQ(fixed->cellAt(0, 0).rowSpan, 2);
    for (auto [r, c] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{1, 1}}) {
        EXPECT_TRUE(fixed->cellAt(r, c).covered);
        // Hidden text must survive, for example "0,1" under the merge; otherwise a repair would
        // silently lose content.
        EXPECT_EQ(fixed->cellAt(r, c).body->plainText(), QString::number(r) + u',' + QString::number(c));
    }
}

TEST(TableModel, NormalizedShowsOrphanedCoveredCells)
{
    TableModel m = gridOf(2, 2);
    // No visible cell spans over (1,1), so the covered flag has nothing to justify it. The cell
    // must come back visible as 1 × 1 with its text, and its own span of 3 must not turn it into a
    // new merge.
    auto orphan = TableCellData{.body = TextBody::plain(QStringLiteral("kept")), .rowSpan = 3, .covered = true};
    m.rows[1][1] = makeRef<TableCellData>(orphan);
    const auto fixed = m.normalized();
    const TableCellData& c = fixed->cellAt(1, 1);
    EXPECT_FALSE(c.covered);
    EXPECT_EQ(c.rowSpan, 1);
    EXPECT_EQ(c.columnSpan, 1);
    EXPECT_EQ(c.body->plainText(), QStringLiteral("kept"));
}

TEST(TableModel, NormalizedClampsSpansThatLeaveTheGrid)
{
    TableModel m = gridOf(3, 3);
    // From index 1 in a 3 × 3 grid there are 3 - 1 = 2 lines left in each direction, so 9 × 9
    // becomes 2 × 2. The positions now inside the smaller span, such as (2,2), must be covered as
    // well.
    m.rows[1][1] = cell({}, 9, 9);
    const auto fixed = m.normalized();
    EXPECT_EQ(fixed->cellAt(1, 1).rowSpan, 2);
    EXPECT_EQ(fixed->cellAt(1, 1).columnSpan, 2);
    EXPECT_TRUE(fixed->cellAt(2, 2).covered);
    EXPECT_EQ(fixed->problem(), std::nullopt);
}

TEST(TableModel, NormalizedLetsTheFirstOfOverlappingMergesWin)
{
    // (0,1) spans 2 × 2; (1,0) spans 1 × 3 into it: cut to its own column.
    TableModel m = gridOf(3, 3);
    m.rows[0][1] = cell(QStringLiteral("first"), 2, 2);
    // This merge asks for two rows and three columns from (1,0). Position (1,1) already belongs to
    // the first merge, so its width drops to one column while both rows remain. That covers (2,0)
    // and leaves (2,1) visible, as neither merge reaches it any more.
    m.rows[1][0] = cell(QStringLiteral("second"), 2, 3);
    const auto fixed = m.normalized();
    EXPECT_EQ(fixed->cellAt(0, 1).rowSpan, 2);
    EXPECT_EQ(fixed->cellAt(0, 1).columnSpan, 2);
    EXPECT_EQ(fixed->cellAt(1, 0).columnSpan, 1);
    EXPECT_EQ(fixed->cellAt(1, 0).rowSpan, 2);
    EXPECT_TRUE(fixed->cellAt(2, 0).covered);
    EXPECT_FALSE(fixed->cellAt(2, 1).covered);
    EXPECT_EQ(fixed->problem(), std::nullopt);

    // A later merge whose own position is already claimed becomes covered.
    TableModel n = gridOf(2, 2);
    // Reading order decides: (0,0) takes (0,1) before that cell's own 2 × 1 span is looked at. The
    // span is then reset to 1, so (1,1) below it must not be covered.
    n.rows[0][0] = cell(QStringLiteral("a"), 1, 2);
    n.rows[0][1] = cell(QStringLiteral("b"), 2, 1);
    const auto fixedN = n.normalized();
    EXPECT_EQ(fixedN->cellAt(0, 0).columnSpan, 2);
    EXPECT_TRUE(fixedN->cellAt(0, 1).covered);
    EXPECT_EQ(fixedN->cellAt(0, 1).rowSpan, 1);
    EXPECT_FALSE(fixedN->cellAt(1, 1).covered);
    EXPECT_EQ(fixedN->problem(), std::nullopt);
}

TEST(TableModel, NormalizedAlwaysGivesAValidModel)
{
    // The seed is fixed, so a round number printed by a failure can be reached again with the same
    // build.
    std::mt19937 rng(20240611);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 2000; ++round) {
        // Sizes start at 1 because a table without rows or columns has its own code, "empty", and
        // stay far below the limits that repair leaves alone.
        const int R = pick(1, 6);
        const int C = pick(1, 6);
        TableModel m;
        for (int c = 0; c < C; ++c)
            m.columnWidths.push_back(pick(-50, 200));
        // The count of heights ranges from none to two more than there are rows, so both filling
        // up and dropping get tried.
        for (int h = pick(0, R + 2); h > 0; --h)
            m.rowHeights.push_back(pick(-50, 200));
        m.rows.resize(size_t(R));
        for (auto& row : m.rows) {
            // A row may be empty, short, exact or one cell too long.
            for (int len = pick(0, C + 1); len > 0; --len) {
                // Out of ten equally likely kinds, one gives a null, three a covered cell and six
                // a visible cell with spans from -1 to 4, which can be invalid, overlap or leave a
                // grid of at most 6 × 6.
                const int kind = pick(0, 9);
                if (kind == 0)
                    row.push_back(nullptr);
                else if (kind <= 3)
                    row.push_back(coveredCell());
                else
                    row.push_back(cell({}, pick(-1, 4), pick(-1, 4)));
            }
        }
        const auto fixed = m.normalized();
        ASSERT_EQ(fixed->problem(), std::nullopt) << "round " << round;
        // Repairing a repaired model must change nothing, otherwise each pass could produce a new
        // object and look like an edit.
        EXPECT_EQ(fixed->normalized(), fixed);
    }
}

TEST(TableGrid, OwnersPointCoveredPositionsAtTheirMergedCell)
{
    const TableModel m = mergedGrid(3, 4, 1, 1, 2, 2);
    const TableOwners& owners = TableGrid::ownersOf(m);
    ASSERT_EQ(owners.rowCount(), 3);
    ASSERT_EQ(owners.columnCount(), 4);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            // The merge takes rows 1 and 2 and columns 1 and 2. Rows need no upper bound here
            // since 2 is the last one.
            const bool inside = r >= 1 && c >= 1 && c <= 2;
            // The outer parentheses keep the commas inside the braces from being read as separate
            // macro arguments.
            EXPECT_EQ(owners.at(r, c), (inside ? CellPosition{1, 1} : CellPosition{r, c})) << r << "," << c;
        }
    }
    EXPECT_EQ(m.ownerOf(2, 2), (CellPosition{1, 1}));
}

// Addresses are compared, not contents: a second call on the same object must return the map built
// by the first.
TEST(TableGrid, OwnersAreComputedOncePerModelObject)
{
    const auto m = makeRef<TableModel>(mergedGrid(3, 3, 0, 0, 2, 2));
    const TableOwners* first = &TableGrid::ownersOf(*m);
    EXPECT_EQ(&TableGrid::ownersOf(*m), first);

    // A copy is another value: its owners must reflect its own cells, not the
    // original's cached map.
    TableModel copy = *m;
    // The original's map exists by now, so a copy that took it along would still answer (0,0) for
    // (1,1), although its new cells hold no merge.
    copy.rows = gridOf(3, 3).rows;
    EXPECT_NE(&TableGrid::ownersOf(copy), first);
    EXPECT_EQ(copy.ownerOf(1, 1), (CellPosition{1, 1}));
    EXPECT_EQ(m->ownerOf(1, 1), (CellPosition{0, 0}));

    TableModel assigned = gridOf(3, 3);
    // This lookup makes the target build its own map first. The assignment then has to discard it,
    // or (1,1) would go on owning itself.
    EXPECT_EQ(assigned.ownerOf(1, 1), (CellPosition{1, 1}));
    assigned = *m;
    EXPECT_EQ(assigned.ownerOf(1, 1), (CellPosition{0, 0}));
}

TEST(TableGrid, ConcurrentFirstUseBuildsOneMap)
{
    const auto m = makeRef<TableModel>(mergedGrid(50, 50, 3, 3, 20, 20));
    // The slots exist before any thread starts and the vector is not resized afterwards, so each
    // job writes its own element without a lock.
    std::vector<const TableOwners*> seen(8);
    pellavo::model::WorkerPool threads(QStringLiteral("pellavo.test"));
    // The index is captured by value because the loop changes it while jobs may still be waiting;
    // the rest is captured by reference and outlives the join.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.start([&, i] { seen[i] = &TableGrid::ownersOf(*m); });
    // The results may be read only after the join, as nothing else orders the writes before the
    // checks.
    threads.join();
    for (const TableOwners* p : seen)
        EXPECT_EQ(p, seen[0]);
    // The merge starts at 3 and spans 20, so 3 + 20 - 1 = 22 is its last row and column.
    EXPECT_EQ(seen[0]->at(22, 22), (CellPosition{3, 3}));
}

TEST(TableGrid, OwnersOfAnUnrepairedModelDoNotFail)
{
    // Owner lookup also has to cope with models that never went through normalized().
    TableModel m = mergedGrid(3, 3, 0, 0, 3, 3);
    m.rows[2].resize(1); // short row inside the merge
    // A visible cell placed inside the merge owns itself even though the outer span reaches over
    // it, and its 7 × 7 span runs past the grid without being followed there.
    m.rows[1][1] = cell({}, 7, 7);
    const TableOwners& owners = TableGrid::ownersOf(m);
    EXPECT_EQ(owners.at(2, 0), (CellPosition{0, 0}));
    EXPECT_EQ(owners.at(2, 2), (CellPosition{2, 2})); // no cell there: owns itself
    EXPECT_EQ(owners.at(1, 1), (CellPosition{1, 1}));
}

TEST(TableModel, CellRangeAtACoveredPositionIsTheWholeMergedCell)
{
    const TableModel m = mergedGrid(4, 4, 1, 1, 2, 3);
    // Range bounds are inclusive and ordered top, left, bottom, right: two rows and three columns
    // from (1,1) end at row 2 and column 3.
    EXPECT_EQ(m.cellRangeAt(2, 3), CellRange(1, 1, 2, 3));
    EXPECT_EQ(m.cellRangeAt(1, 1), CellRange(1, 1, 2, 3));
    EXPECT_EQ(m.cellRangeAt(0, 0), CellRange::single(0, 0));
}

TEST(TableModel, ClampRangeGrowsToWholeMergedCells)
{
    const TableModel m = mergedGrid(4, 4, 1, 1, 2, 2);
    EXPECT_EQ(m.clampRange(CellRange::single(2, 2)), CellRange(1, 1, 2, 2));
    // Each bound is first brought into 0 to 3, so -3 and 9 become rows 0 and 3. Column 0 touches
    // no merge, so nothing grows.
    EXPECT_EQ(m.clampRange(CellRange(-3, -1, 9, 0)), CellRange(0, 0, 3, 0));

    // Growing over the merge at (0,0) (2 × 1) takes in (1,1), which belongs to the
    // merge at (1,1) (2 × 2): a second pass must grow again.
    TableModel chain = mergedGrid(4, 4, 1, 1, 2, 2);
    chain.rows[0][0] = cell({}, 2, 1);
    chain.rows[1][0] = coveredCell();
    // The hand-made second merge must be valid first, or the result below would say nothing about
    // growth.
    ASSERT_EQ(chain.problem(), std::nullopt);
    EXPECT_EQ(chain.clampRange(CellRange(0, 0, 0, 1)), CellRange(0, 0, 2, 2));
    EXPECT_EQ(chain.clampRange(CellRange::single(3, 3)), CellRange::single(3, 3));
}

TEST(TableModel, OwnersInListsEachOwnerOnceInFirstMetOrder)
{
    const TableModel m = mergedGrid(3, 3, 0, 1, 2, 2);
    std::vector<CellPosition> seen;
    // Nine positions are walked row by row. (0,2), (1,1) and (1,2) lead back to (0,1), which has
    // already been listed, so six owners remain.
    for (CellPosition p : m.ownersIn(CellRange(0, 0, 2, 2)))
        seen.push_back(p);
    const std::vector<CellPosition> expected = {{0, 0}, {0, 1}, {1, 0}, {2, 0}, {2, 1}, {2, 2}};
    EXPECT_EQ(seen, expected);

    // An owner outside the range is still produced, once.
    seen.clear();
    for (CellPosition p : m.ownersIn(CellRange(1, 2, 2, 2)))
        seen.push_back(p);
    EXPECT_EQ(seen, (std::vector<CellPosition>{{0, 1}, {2, 2}}));
}

TEST(TableModel, FittedToScalesLengthsAndKeepsIdentityWhenAlreadyFitted)
{
    auto m = makeRef<TableModel>(gridOf(2, 3)); // 300 × 100
    EXPECT_EQ(m->fittedTo(300, 100), m);
    const auto wider = m->fittedTo(600, 100);
    EXPECT_NE(wider, m);
    EXPECT_EQ(wider->columnWidths, (std::vector<int64_t>{200, 200, 200}));
    EXPECT_EQ(wider->rowHeights, m->rowHeights);
    EXPECT_EQ(wider->rows, m->rows); // the very same cells
    // Height 101 over two rows of 50 is 50.5 each. The result is 51 and 50, so the rows still add
    // up exactly to the requested height.
    EXPECT_EQ(m->fittedTo(10, 101)->rowHeights, (std::vector<int64_t>{51, 50}));
    EXPECT_EQ(m->totalWidth(), 300);
    EXPECT_EQ(m->totalHeight(), 100);
}

TEST(TableModel, IdentityOperationsWorkOnUnsharedModels)
{
    // This model lives on the stack with no Ref owning it, so normalized() cannot hand out the
    // object itself and must return an equal one. Once a Ref holds the model, the same object
    // comes back again.
    const TableModel m = gridOf(2, 2);
    const auto shared = m.normalized();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(*shared, m);
    EXPECT_EQ(shared->normalized(), shared);
}

TEST(TableModel, MediaIdsListPictureFillsOncePerCell)
{
    TableModel m = gridOf(2, 2);
    // The fill is set on a copy of the cell, leaving the one passed in untouched for whoever else
    // holds it.
    auto withFill = [](const Ref<TableCellData>& c, Ref<Fill> fill) {
        TableCellData copy = *c;
        copy.fill = std::move(fill);
        return makeRef<TableCellData>(copy);
    };
    m.rows[0][1] = withFill(m.rows[0][1], PictureFill::make(QStringLiteral("i_b")));
    m.rows[1][0] = withFill(m.rows[1][0], PictureFill::make(QStringLiteral("i_a")));
    m.rows[1][1] = withFill(m.rows[1][1], PictureFill::make(QStringLiteral("i_b")));
    m.rows[0][0] = withFill(m.rows[0][0], NoFill::instance());
    // Ids come in reading order and repeats stay, so "i_b" appears for both cells that use it. The
    // cell with no fill adds nothing.
    EXPECT_EQ(m.mediaIds(), (QStringList{QStringLiteral("i_b"), QStringLiteral("i_a"), QStringLiteral("i_b")}));
    EXPECT_TRUE(gridOf(1, 1).mediaIds().isEmpty());
}

TEST(TableModel, EqualityAndHashFollowContent)
{
    const TableModel a = gridOf(2, 2);
    const TableModel b = gridOf(2, 2); // separate cell objects, same content
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());

    TableModel c = b;
    c.styleId = QStringLiteral("{5C22544A}");
    EXPECT_NE(a, c);
    // Equal models must have equal hashes, but the reverse is not a general rule. These checks ask
    // that the style id, and below it the cell text, take part in the hash.
    EXPECT_NE(a.hash(), c.hash());

    TableModel d = b;
    d.rows[1][1] = cell(QStringLiteral("other"));
    EXPECT_NE(a, d);
    EXPECT_NE(a.hash(), d.hash());

    TableModel e = b;
    e.style = TableStyleDef::builtIn(TableLook::medium, ThemeColorRole::accent1);
    TableModel f = b;
    f.style = TableStyleDef::builtIn(TableLook::medium, ThemeColorRole::accent1)->mapStrokes(
        [](const Ref<StrokeProps>& s) { return s; });
    EXPECT_NE(a, e);
    EXPECT_EQ(e, f); // styles compare by content, not identity
    EXPECT_EQ(e.hash(), f.hash());
}

TEST(TableModel, TextForms)
{
    EXPECT_EQ(gridOf(3, 4).toString(), QStringLiteral("TableModel(3 \u00d7 4)"));
    EXPECT_EQ(cell(QStringLiteral("Olá"))->toString(), QStringLiteral("TableCellData(\"Olá\")"));
    // The span is printed only when the cell is larger than 1 × 1, and a covered cell shows
    // neither text nor span.
    EXPECT_EQ(cell(QStringLiteral("x"), 2, 1)->toString(), QStringLiteral("TableCellData(\"x\" 2\u00d71)"));
    EXPECT_EQ(coveredCell(QStringLiteral("x"))->toString(), QStringLiteral("TableCellData(coberta)"));
}

TEST(TableModel, CopyWithReplacesOnlyTheGivenFields)
{
    auto m = makeRef<TableModel>(gridOf(2, 2));
    EXPECT_EQ(m->copyWith({}), m);
    TableModel styled = *m;
    styled.styleId = QStringLiteral("s");
    const auto base = makeRef<TableModel>(styled);
    // Fields left out of the braces keep the value from base, and base itself must not change, as
    // the last check confirms.
    const auto changed = base->copyWith({.bands = TableBands::forNewTable(), .rowHeights = std::vector<int64_t>{1, 2}});
    EXPECT_EQ(changed->bands, TableBands::forNewTable());
    EXPECT_EQ(changed->rowHeights, (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(changed->columnWidths, base->columnWidths);
    EXPECT_EQ(changed->styleId, QStringLiteral("s"));
    EXPECT_EQ(base->bands, TableBands{});
}

// In the result the index is a line of the new table and the entry is the old line it came from,
// or nullopt for one without a counterpart.
TEST(TableModel, CorrespondenceMatchesLinesByContentWhenOneDirectionKeepsItsCount)
{
    using Lines = std::vector<std::optional<int>>;
    const TableModel base = gridOf(3, 2);
    // Same counts: by position, whatever the cells hold.
    TableModel edited = gridOf(3, 2);
    edited.rows[1][0] = cell(QStringLiteral("x"));
    EXPECT_EQ(TableModel::correspondence(base, edited).rows, (Lines{0, 1, 2}));

    // A row inserted at 1: the old rows follow their content.
    TableModel inserted = base;
    inserted.rows.insert(inserted.rows.begin() + 1, TableModel::Row{cell(), cell()});
    inserted.rowHeights.insert(inserted.rowHeights.begin() + 1, 50);
    TableCorrespondence c = TableModel::correspondence(base, inserted);
    EXPECT_EQ(c.rows, (Lines{0, std::nullopt, 1, 2}));
    EXPECT_EQ(c.columns, (Lines{0, 1}));

    // The first row deleted and the last one changed.
    TableModel removed = base;
    // What remains are old rows 1 and 2. The first still matches by content and maps to 1; the
    // second is altered below, so it has no match and counts as new.
    removed.rows.erase(removed.rows.begin());
    removed.rowHeights.pop_back();
    removed.rows[1][1] = cell(QStringLiteral("y"));
    EXPECT_EQ(TableModel::correspondence(base, removed).rows, (Lines{1, std::nullopt}));

    // A column deleted in the middle, rows unchanged in count.
    const TableModel wide = gridOf(2, 3);
    TableModel narrow = wide;
    // Dropping index 1 from each row leaves old columns 0 and 2, so new column 1 must map to 2.
    for (auto& row : narrow.rows)
        row.erase(row.begin() + 1);
    narrow.columnWidths.pop_back();
    c = TableModel::correspondence(wide, narrow);
    EXPECT_EQ(c.columns, (Lines{0, 2}));
    EXPECT_EQ(c.rows, (Lines{0, 1}));

    // Both counts changed: by position as far as the old model reaches.
    c = TableModel::correspondence(gridOf(2, 2), gridOf(3, 1));
    EXPECT_EQ(c.rows, (Lines{0, 1, std::nullopt}));
    EXPECT_EQ(c.columns, (Lines{0}));
}

} // namespace table_model_test
