/*
 * Checks how two revisions of a table are lined up by rows and columns, and which imported extras
 * count as visible PPTX effects. Small models come from rowsOf and withCellExtras and go to the
 * alignment functions or to tableHasPptxEffects. An index map has one entry per index of the new
 * table, holding the matching old index or none.
 */
#include "model/table/table_model.h"
#include "model/table/table_revisions.h"

#include <gtest/gtest.h>

namespace table_revisions_test {

using namespace pellavo::model;

namespace {

using Cells = std::vector<std::vector<Ref<TableCellData>>>;
constexpr std::nullopt_t none = std::nullopt;

Ref<TableCellData> cell(const QString& text, Extras extras = {})
{
    return makeRef<TableCellData>(TableCellData{.body = TextBody::plain(text), .extras = std::move(extras)});
}

// One row per label; row "A" of two columns reads "A0", "A1".
TableModel rowsOf(const QStringList& labels, int columns)
{
    // The cells are built afresh on each call, so models with the same labels can match only by
    // content, not by shared objects.
    Cells cells;
    for (const QString& label : labels) {
        cells.emplace_back();
        for (int c = 0; c < columns; ++c)
            cells.back().push_back(cell(label + QString::number(c)));
    }
    return TableModel(std::vector<int64_t>(size_t(columns), 100), std::vector<int64_t>(size_t(labels.size()), 50),
                      std::move(cells));
}

TableModel withCellExtras(std::vector<ExtraItem> items)
{
    TableModel m = rowsOf({u"A"_qs}, 1);
    m.rows[0][0] = cell(u"x"_qs, Extras(SourceFormat::pptx, std::move(items)));
    return m;
}

// Binds the a: prefix, which a fragment cut out of its document no longer declares. The two
// diagonal line fragments, whose children decide the result, carry it.
const QString kA = QStringLiteral("xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"");

} // namespace

TEST(TableRevisions, InsertedAndDeletedRowsAreMatched)
{
    const TableModel old = rowsOf({u"A"_qs, u"B"_qs, u"C"_qs}, 2);
    const TableModel inserted = rowsOf({u"A"_qs, u"B"_qs, u"N"_qs, u"C"_qs}, 2);
    // Read from new to old: new row 2 is N and has no old row, new row 3 is C, which was old row
    // 2. Both columns keep their index.
    const TableAlignment expected{{0, 1, none, 2}, {0, 1}};
    EXPECT_EQ(alignTableRevisionsOrNone(old, inserted), expected);
    EXPECT_EQ(alignTableRevisions(old, inserted), expected);

    const TableModel deleted = rowsOf({u"A"_qs, u"C"_qs}, 2);
    // A deletion has no entry of its own; it shows only as the jump from 0 to 2.
    EXPECT_EQ(alignTableRevisions(old, deleted).rows, (TableIndexMap{0, 2}));
}

TEST(TableRevisions, BothCountsChangedFallsBackToPositions)
{
    const TableModel old = rowsOf({u"A"_qs, u"B"_qs, u"C"_qs}, 2);
    const TableModel grown = rowsOf({u"A"_qs, u"B"_qs, u"C"_qs, u"D"_qs}, 3);
    // Going from 3 by 2 to 4 by 3 changes both counts, so this form gives no answer. The other
    // form pairs equal positions and leaves the surplus row 3 and column 2 as none.
    EXPECT_EQ(alignTableRevisionsOrNone(old, grown), std::nullopt);
    EXPECT_EQ(alignTableRevisions(old, grown), (TableAlignment{{0, 1, 2, none}, {0, 1, none}}));

    // same size: identity however the content changed
    EXPECT_EQ(alignTableRevisionsOrNone(old, rowsOf({u"X"_qs, u"Y"_qs, u"Z"_qs}, 2)),
              (TableAlignment{{0, 1, 2}, {0, 1}}));
}

TEST(TableRevisions, ColumnsAreMatchedWhenOnlyTheirCountChanged)
{
    TableModel old = rowsOf({u"A"_qs, u"B"_qs}, 3);
    TableModel removed = old;
    for (auto& row : removed.rows)
        row.erase(row.begin() + 1);
    // The number of widths has to follow the number of cells. All widths are 100, so dropping the
    // last one serves for the middle column.
    removed.columnWidths.pop_back();
    EXPECT_EQ(alignTableRevisionsOrNone(old, removed), (TableAlignment{{0, 1}, {0, 2}}));
}

TEST(TableRevisions, SwappedRowsRemoveBeforeInserting)
{
    const TableModel old = rowsOf({u"A"_qs, u"B"_qs}, 1);
    const TableModel swapped = rowsOf({u"B"_qs, u"A"_qs}, 1);
    // Matches must rise in both tables, so only one of A and B can pair up. Old A is dropped
    // first: new row 0 takes old row 1, and A then counts as inserted.
    EXPECT_EQ(matchIndexSequences(2, 2, [&](int i, int j) { return old.cellAt(i, 0) == swapped.cellAt(j, 0); }),
              (TableIndexMap{1, none}));
    // Without old entries there is nothing to pair, so even a predicate that accepts everything
    // leaves both new entries as none.
    EXPECT_EQ(matchIndexSequences(0, 2, [](int, int) { return true; }), (TableIndexMap{none, none}));
}

TEST(TableRevisions, PptxEffectsOfTheTable)
{
    TableModel m = rowsOf({u"A"_qs}, 1);
    EXPECT_FALSE(tableHasPptxEffects(m));

    const auto tableWith = [&](ExtraItem item, SourceFormat format = SourceFormat::pptx) {
        TableModel t = m;
        t.extras = Extras(format, {std::move(item)});
        return tableHasPptxEffects(t);
    };
    EXPECT_TRUE(tableWith({u"tblPr"_qs, u"rtl"_qs, u"1"_qs}));
    EXPECT_FALSE(tableWith({u"tblPr"_qs, u"rtl"_qs, u"0"_qs}));
    EXPECT_TRUE(tableWith({u"tblPr/el"_qs, u"a:effectLst"_qs, u"<a:effectLst/>"_qs}));
    EXPECT_TRUE(tableWith({u"tblPr/el"_qs, u"a:solidFill"_qs, u"<a:solidFill/>"_qs}));
    EXPECT_FALSE(tableWith({u"tblPr/el"_qs, u"a:noFill"_qs, u"<a:noFill/>"_qs}));
    // The item that counted for pptx above is ignored when the extras come from odp.
    EXPECT_FALSE(tableWith({u"tblPr"_qs, u"rtl"_qs, u"1"_qs}, SourceFormat::odp));
}

TEST(TableRevisions, PptxEffectsOfCells)
{
    EXPECT_TRUE(tableHasPptxEffects(withCellExtras({{u"tcPr"_qs, u"anchorCtr"_qs, u" 1 "_qs}})));
    EXPECT_FALSE(tableHasPptxEffects(withCellExtras({{u"tcPr"_qs, u"anchorCtr"_qs, u"false"_qs}})));
    EXPECT_TRUE(tableHasPptxEffects(withCellExtras({{u"tcPr"_qs, u"vert"_qs, u"vert270"_qs}})));
    // Horizontal is the normal text direction, so naming it outright is no effect.
    EXPECT_FALSE(tableHasPptxEffects(withCellExtras({{u"tcPr"_qs, u"vert"_qs, u"horz"_qs}})));
    EXPECT_TRUE(tableHasPptxEffects(withCellExtras({{u"tcPr/el"_qs, u"a:cell3D"_qs, u"<a:cell3D/>"_qs}})));

    // A diagonal line is judged by its contents: noFill inside hides it, while solidFill makes it
    // count.
    const QString hidden = u"<a:lnTlToBr "_qs + kA + u"><a:noFill/></a:lnTlToBr>"_qs;
    const QString shown = u"<a:lnBlToTr "_qs + kA + u"><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></a:lnBlToTr>"_qs;
    EXPECT_FALSE(tableHasPptxEffects(withCellExtras({{u"tcPr/el"_qs, u"a:lnTlToBr"_qs, hidden}})));
    EXPECT_TRUE(tableHasPptxEffects(withCellExtras({{u"tcPr/el"_qs, u"a:lnBlToTr"_qs, shown}})));
    // Markup that cannot be parsed counts as no effect instead of raising an error.
    EXPECT_FALSE(tableHasPptxEffects(withCellExtras({{u"tcPr/el"_qs, u"a:lnBlToTr"_qs, u"<a:broken"_qs}})));
}

TEST(TableRevisions, XmlTruth)
{
    for (const char* yes : {"1", "true", " on\n"})
        EXPECT_TRUE(isXmlTrue(QString::fromLatin1(yes))) << yes;
    // The comparison is case-sensitive, and empty text is false.
    for (const char* no : {"0", "false", "TRUE", ""})
        EXPECT_FALSE(isXmlTrue(QString::fromLatin1(no))) << no;
}

} // namespace table_revisions_test
