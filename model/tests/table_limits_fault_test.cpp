#include "model/edits/table_ops.h"
#include "model/entity/model_limits.h"
#include "model/table/table_revisions.h"

#include <gtest/gtest.h>

#include <QSet>

namespace table_limits_fault_test {

using namespace pellavo::model;

namespace {

// A 1 × columns table whose cells each hold `paragraphs` lines of `length` characters.
Ref<TableModel> wideTable(int columns, int paragraphs, int length)
{
    QStringList lines;
    for (int i = 0; i < paragraphs; ++i)
        lines.push_back(QString(length, u'x'));
    std::vector<std::vector<Ref<TableCellData>>> cells(1);
    for (int c = 0; c < columns; ++c)
        cells[0].push_back(makeRef<TableCellData>(TableCellData{.body = TextBody::plain(lines.join(u'\n'))}));
    return makeRef<TableModel>(std::vector<int64_t>(size_t(columns), 100), std::vector<int64_t>{50}, std::move(cells));
}

} // namespace

TEST(TableOpsMerge, JoinedTextIsHeldToTheTextLimits)
{
    // Three cells of 70000 characters each: 210000 in one body is too many.
    try {
        (void)TableOps::merge(wideTable(3, 1, 70000), CellRange(0, 0, 0, 2));
        FAIL() << "no exception";
    } catch (const ModelLimitException& e) {
        EXPECT_EQ(e.key(), u"textCharacters");
        EXPECT_EQ(e.value(), 210000);
    }
    // Three cells of 2000 paragraphs each: 6000 paragraphs.
    try {
        (void)TableOps::merge(wideTable(3, 2000, 1), CellRange(0, 0, 0, 2));
        FAIL() << "no exception";
    } catch (const ModelLimitException& e) {
        EXPECT_EQ(e.key(), u"textParagraphs");
    }
    // Within the limits the merge goes through, keys made unique.
    const auto merged = TableOps::merge(wideTable(2, 3, 5), CellRange(0, 0, 0, 1));
    const auto& paragraphs = merged->cellAt(0, 0).body->paragraphs();
    ASSERT_EQ(paragraphs.size(), 6u);
    QSet<int> keys;
    for (const auto& p : paragraphs)
        keys.insert(p->props->key);
    EXPECT_EQ(keys.size(), 6);
}

TEST(TableRevisions, LongSequencesArePairedByPosition)
{
    int calls = 0;
    const auto equal = [&](int i, int j) {
        ++calls;
        return i == j + 1;
    };
    // Within bounds the match is the longest common subsequence: new j is old j + 1.
    const TableIndexMap small = matchIndexSequences(4, 3, equal);
    EXPECT_EQ(small, (TableIndexMap{1, 2, 3}));
    // Past 500 entries no table is built and nothing is compared.
    calls = 0;
    const TableIndexMap big = matchIndexSequences(100000, 3, equal);
    EXPECT_EQ(big, (TableIndexMap{0, 1, 2}));
    EXPECT_EQ(calls, 0);
    const TableIndexMap longer = matchIndexSequences(2, 600, equal);
    ASSERT_EQ(longer.size(), 600u);
    EXPECT_EQ(longer[1], 1);
    EXPECT_EQ(longer[2], std::nullopt);
}

} // namespace table_limits_fault_test
