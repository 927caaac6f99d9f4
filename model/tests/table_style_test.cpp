/*
 * Checks table styles from their definition to their effect on single cells. The first group of
 * tests looks at the built-in definitions, their ids and the mapping of their strokes. The second
 * puts a style and band flags into a TableModel, where applicableParts lists the parts covering a
 * cell, weakest first, and fillAt, styleBorder, partStyleAt and styledCellBody resolve the result
 * from that order. A cell's own settings win over the style. Expected values are mostly built anew
 * and compared by content with refEquals, while plain equality of two Refs is used where the very
 * same object should come back.
 */
#include "model/style/dash.h"
#include "model/style/fill.h"
#include "model/table/table_model.h"
#include "model/table/table_style_def.h"

#include <gtest/gtest.h>

namespace table_style_test {

using namespace pellavo::model;
using P = TableStylePart;
using Role = ThemeColorRole;

namespace {

Ref<ColorValue> tinted(Role role, int tint)
{
    return ThemeColor::make(role, {ColorAdjustment(ColorAdjustmentKind::tint, tint)});
}

Ref<Fill> fillOf(Ref<ColorValue> color)
{
    return ColorFill::make(std::move(color));
}

// Fill, width and dash are all set, so a match by content means that no part of the stroke was
// lost on the way.
Ref<StrokeProps> line(Ref<ColorValue> color, int64_t width)
{
    return makeRef<StrokeProps>(
        StrokeProps{.fill = ColorFill::make(std::move(color)), .width = width, .dash = Dash(DashPreset::solid)});
}

bool sameStroke(const Ref<StrokeProps>& a, const Ref<StrokeProps>& b)
{
    return refEquals(a, b);
}

// A null style gives an unstyled table, in which the band flags have nothing to apply. The cells
// all hold the same text, since these tests depend on position and not on content.
TableModel tableOf(int rows, int columns, TableBands bands, Ref<TableStyleDef> style)
{
    std::vector<std::vector<Ref<TableCellData>>> cells(static_cast<size_t>(rows));
    for (auto& row : cells)
        for (int c = 0; c < columns; ++c)
            row.push_back(makeRef<TableCellData>(TableCellData{.body = TextBody::plain(QStringLiteral("t"))}));
    return TableModel(std::vector<int64_t>(size_t(columns), 100), std::vector<int64_t>(size_t(rows), 50),
                      std::move(cells), std::nullopt, bands, std::move(style));
}

// Drops the ranges but keeps the order, which matters because a later part overrides an earlier
// one.
std::vector<P> partsAt(const TableModel& m, int row, int column)
{
    std::vector<P> out;
    for (const auto& applied : m.applicableParts(row, column))
        out.push_back(applied.part);
    return out;
}

// Edits a copy and wraps it in a new Ref. The caller must store the result back into rows, as the
// model does not change by itself.
Ref<TableCellData> withCell(const TableCellData& base, const std::function<void(TableCellData&)>& edit)
{
    TableCellData copy = base;
    edit(copy);
    return makeRef<TableCellData>(std::move(copy));
}

} // namespace

TEST(TableStyleDef, BuiltInMediumAccent1HasTheDocumentedParts)
{
    const auto s = TableStyleDef::builtIn(TableLook::medium, Role::accent1);
    EXPECT_EQ(s->id, QStringLiteral("pellavo:medium:accent1"));
    EXPECT_EQ(s->name, QString());
    EXPECT_EQ(s->source, std::nullopt);
    EXPECT_TRUE(s->extras.isEmpty());
    EXPECT_FALSE(s->bandsIncludeHeaders);

    std::vector<P> defined;
    for (const auto& [part, style] : s->parts)
        defined.push_back(part);
    // The order of iteration is the order of precedence, weakest first: rows beat columns, and
    // first beats last. No bandRow2 or bandColumn2 is defined, so cells in those bands show the
    // whole-table look.
    EXPECT_EQ(defined, (std::vector<P>{P::wholeTable, P::bandColumn1, P::bandRow1, P::lastColumn, P::firstColumn,
                                       P::lastRow, P::firstRow}));

    const auto thin = line(ThemeColor::make(Role::background1), 12700);
    const auto thick = line(ThemeColor::make(Role::background1), 38100);
    const TablePartStyle& whole = *s->part(P::wholeTable);
    EXPECT_TRUE(refEquals(whole.fill, fillOf(tinted(Role::accent1, 20000))));
    // In the medium look the inner lines equal the outer ones, so a cell in the middle has the
    // same thin border as one at the edge.
    for (const auto& l : {whole.left, whole.right, whole.top, whole.bottom, whole.insideH, whole.insideV})
        EXPECT_TRUE(sameStroke(l, thin));
    EXPECT_TRUE(refEquals(whole.runProps, makeRef<RunProps>(RunProps{.color = ThemeColor::make(Role::text1)})));
    EXPECT_FALSE(whole.bordersPerCell);

    EXPECT_TRUE(refEquals(s->part(P::bandRow1)->fill, fillOf(tinted(Role::accent1, 40000))));
    EXPECT_EQ(*s->part(P::bandRow1), *s->part(P::bandColumn1));
    // The text properties exist but are empty, so a band changes the fill and leaves the text
    // colour to the whole table.
    EXPECT_TRUE(s->part(P::bandRow1)->runProps->isEmpty());

    const auto header = makeRef<RunProps>(RunProps{.bold = true, .color = ThemeColor::make(Role::background1)});
    const TablePartStyle& first = *s->part(P::firstRow);
    EXPECT_TRUE(refEquals(first.fill, fillOf(ThemeColor::make(Role::accent1))));
    EXPECT_TRUE(sameStroke(first.bottom, thick));
    // An empty stroke is an object without settings, not a null Ref. It lets the line of a weaker
    // part show through, which the test of the header lines relies on.
    EXPECT_TRUE(first.top->isEmpty());
    EXPECT_TRUE(first.insideH->isEmpty());
    EXPECT_TRUE(refEquals(first.runProps, header));
    EXPECT_TRUE(sameStroke(s->part(P::lastRow)->top, thick));
    EXPECT_TRUE(s->part(P::lastRow)->bottom->isEmpty());
    EXPECT_TRUE(s->part(P::firstColumn)->bottom->isEmpty());
    EXPECT_TRUE(refEquals(s->part(P::lastColumn)->runProps, header));
}

TEST(TableStyleDef, BuiltInStylesAreSharedPerLookAndRole)
{
    // Repeated requests return the same object, so code that wants a variant must copy the
    // definition first. The next check dereferences both sides to show that the contents differ
    // between roles too.
    EXPECT_EQ(TableStyleDef::builtIn(TableLook::grid, Role::accent3),
              TableStyleDef::builtIn(TableLook::grid, Role::accent3));
    EXPECT_NE(*TableStyleDef::builtIn(TableLook::grid, Role::accent3),
              *TableStyleDef::builtIn(TableLook::grid, Role::accent4));

    const auto light = TableStyleDef::builtIn(TableLook::light, Role::accent2);
    // An explicit NoFill differs from a null fill: the whole table states that it has no fill,
    // while the first row below states nothing and leaves the choice to weaker parts.
    EXPECT_TRUE(refEquals(light->part(P::wholeTable)->fill, Ref<Fill>(NoFill::instance())));
    EXPECT_TRUE(sameStroke(light->part(P::wholeTable)->insideH, line(tinted(Role::accent2, 50000), 12700)));
    EXPECT_TRUE(light->part(P::wholeTable)->left->isEmpty());
    EXPECT_EQ(light->part(P::firstRow)->fill, nullptr);

    const auto plain = TableStyleDef::builtIn(TableLook::plain, Role::accent6);
    // The plain look has five parts against the seven of the medium one, and asking for a part it
    // lacks gives null.
    EXPECT_EQ(plain->parts.size(), 5u);
    EXPECT_EQ(plain->part(P::bandRow1), nullptr);
}

TEST(TableStyleDef, BuiltInLookReadsOnlyTheProgramsOwnIds)
{
    const auto grid3 = TableStyleDef::builtIn(TableLook::grid, Role::accent3);
    EXPECT_EQ(TableStyleDef::builtInLook(grid3), (std::pair{TableLook::grid, Role::accent3}));
    EXPECT_EQ(TableStyleDef::builtInLook(Ref<TableStyleDef>()), std::nullopt);

    // Builds a bare definition with only an id and a source, so the answer can depend on nothing
    // else, such as the parts.
    auto withId = [](const QString& id, std::optional<SourceFormat> source = std::nullopt) {
        TableStyleDef s;
        s.id = id;
        s.source = source;
        return TableStyleDef::builtInLook(&s);
    };
    // An id is read as three fields split by colons: the prefix, a look and a role. The role may
    // be any known theme role, not just an accent. A missing or extra field, an unknown look such
    // as dark or an unknown role such as accent7 gives no result.
    EXPECT_EQ(withId(QStringLiteral("pellavo:light:hyperlink")), (std::pair{TableLook::light, Role::hyperlink}));
    EXPECT_EQ(withId(QStringLiteral("pellavo:light")), std::nullopt);
    EXPECT_EQ(withId(QStringLiteral("pellavo:light:accent1:x")), std::nullopt);
    EXPECT_EQ(withId(QStringLiteral("pellavo:dark:accent1")), std::nullopt);
    EXPECT_EQ(withId(QStringLiteral("pellavo:light:accent7")), std::nullopt);
    EXPECT_EQ(withId(QStringLiteral("light:accent1")), std::nullopt);
    // A well-formed id is still refused once a source is set, so an imported style is not taken
    // for a built-in one.
    EXPECT_EQ(withId(QStringLiteral("pellavo:grid:accent3"), SourceFormat::pptx), std::nullopt);
}

TEST(TableStyleDef, MapStrokesPassesEverySixLinesThroughTheTransform)
{
    const auto s = TableStyleDef::builtIn(TableLook::medium, Role::accent1);
    const auto doubled = s->mapStrokes([](const Ref<StrokeProps>& stroke) {
        // Empty strokes reach the transform as well, and their width is an unset optional. They
        // must be returned as they are, because the doubling below reads the value.
        if (!stroke->width)
            return stroke;
        StrokeProps copy = *stroke;
        copy.width = *copy.width * 2;
        return makeRef<StrokeProps>(copy);
    });
    EXPECT_EQ(doubled->id, s->id);
    EXPECT_EQ(doubled->parts.size(), s->parts.size());
    // Both an inner line and an outer one are checked: 12700 becomes 25400 here, and 38100 becomes
    // 76200 in the first row.
    EXPECT_EQ(*doubled->part(P::wholeTable)->insideV->width, 25400);
    EXPECT_EQ(*doubled->part(P::firstRow)->bottom->width, 76200);
    EXPECT_TRUE(doubled->part(P::firstRow)->top->isEmpty());
    // Fill and text properties are not copied; the new definition holds the same Refs as the old
    // one.
    EXPECT_EQ(doubled->part(P::firstRow)->fill, s->part(P::firstRow)->fill);
    EXPECT_EQ(doubled->part(P::firstRow)->runProps, s->part(P::firstRow)->runProps);
    // The original is untouched.
    EXPECT_EQ(*s->part(P::firstRow)->bottom->width, 38100);
    EXPECT_EQ(doubled->toString(), QStringLiteral("TableStyleDef(pellavo:medium:accent1)"));
}

TEST(TableStyleDef, TextFormNamesTheSource)
{
    TableStyleDef s;
    s.id = QStringLiteral("{5C22544A}");
    s.source = SourceFormat::pptx;
    // The source follows the id after a comma. The built-in style above has no source, so its text
    // ends after the id.
    EXPECT_EQ(s.toString(), QStringLiteral("TableStyleDef({5C22544A}, pptx)"));
}

TEST(TableStyleRules, ApplicablePartsFollowPlaceAndBands)
{
    const auto builtIn = TableStyleDef::builtIn(TableLook::medium, Role::accent1);

    // One row: lastRow needs two rows.
    const TableModel oneRow = tableOf(1, 2, {.firstRow = true, .lastRow = true}, builtIn);
    EXPECT_EQ(partsAt(oneRow, 0, 0), (std::vector<P>{P::wholeTable, P::firstRow}));

    // Bands start after a styled first row, except in styles that count headers in.
    const TableModel banded = tableOf(5, 2, {.firstRow = true, .lastRow = true, .bandRows = true}, builtIn);
    // Row 0 is the header, so counting starts at row 1: row 1 is band 1 and row 2 is band 2. Row 4
    // is the last row and gets no band at all.
    EXPECT_EQ(partsAt(banded, 1, 0), (std::vector<P>{P::wholeTable, P::bandRow1}));
    EXPECT_EQ(partsAt(banded, 2, 0), (std::vector<P>{P::wholeTable, P::bandRow2}));
    EXPECT_EQ(partsAt(banded, 4, 0), (std::vector<P>{P::wholeTable, P::lastRow}));
    // The built-in definition is shared, so the flag is set on a copy.
    TableStyleDef odp = *builtIn;
    odp.bandsIncludeHeaders = true;
    const TableModel odpBanded = tableOf(5, 2, banded.bands, makeRef<TableStyleDef>(odp));
    // Counting now starts at row 0 although the header is styled, so row 1 falls into band 2 and
    // row 2 into band 1.
    EXPECT_EQ(partsAt(odpBanded, 1, 0), (std::vector<P>{P::wholeTable, P::bandRow2}));
    EXPECT_EQ(partsAt(odpBanded, 2, 0), (std::vector<P>{P::wholeTable, P::bandRow1}));

    // All six flags are on, so their order in the initializer does not matter.
    const TableBands all{true, true, true, true, true, true};
    const TableModel full = tableOf(4, 4, all, builtIn);
    // Where a last row meets a last column the corner part comes on top of both. Cells in styled
    // header rows or columns take no band from either direction.
    EXPECT_EQ(partsAt(full, 3, 3), (std::vector<P>{P::wholeTable, P::lastColumn, P::lastRow, P::southEastCell}));
    EXPECT_EQ(partsAt(full, 0, 0), (std::vector<P>{P::wholeTable, P::firstColumn, P::firstRow, P::northWestCell}));
    // Column 0 is the styled first column, so column 1 is band 1 and column 2 is band 2. Both
    // second bands are listed although the medium style does not define them: place and flags
    // decide here, not the definition.
    EXPECT_EQ(partsAt(full, 1, 2), (std::vector<P>{P::wholeTable, P::bandColumn2, P::bandRow1}));
    // A range is given as first row, first column, last row, last column, with both ends included.
    // It tells which edges of the part are outer ones, which the choice of border lines needs.
    const std::vector<TableAppliedPart> expected = {
        {P::wholeTable, CellRange(0, 0, 3, 3)},
        {P::firstColumn, CellRange(0, 0, 3, 0)},
        {P::lastRow, CellRange(3, 0, 3, 3)},
        {P::southWestCell, CellRange::single(3, 0)},
    };
    EXPECT_EQ(full.applicableParts(3, 0), expected);
    // The range of a column band runs over the full height, rows 0 to 3, even though the cells in
    // the first and last row do not list the band. Row bands likewise span the full width.
    EXPECT_EQ(full.applicableParts(2, 1)[1], (TableAppliedPart{P::bandColumn1, CellRange(0, 1, 3, 1)}));
    EXPECT_EQ(full.applicableParts(2, 1)[2], (TableAppliedPart{P::bandRow2, CellRange(2, 0, 2, 3)}));
}

TEST(TableStyleRules, FillComesFromTheCellThenTheLastPartWithOne)
{
    const auto s = TableStyleDef::builtIn(TableLook::medium, Role::accent1);
    TableModel m = tableOf(4, 3, TableBands::forNewTable(), s);
    // The new-table flags style the first row and band the rows, so rows 0, 1 and 2 show the
    // header fill, the band fill and the whole-table fill in turn.
    EXPECT_TRUE(refEquals(m.fillAt(0, 1), fillOf(ThemeColor::make(Role::accent1))));
    EXPECT_TRUE(refEquals(m.fillAt(1, 1), fillOf(tinted(Role::accent1, 40000))));
    EXPECT_TRUE(refEquals(m.fillAt(2, 1), fillOf(tinted(Role::accent1, 20000)))); // bandRow2 is not defined
    const Ref<Fill> own = fillOf(FixedColor::make(0xff0000));
    m.rows[1][1] = withCell(m.cellAt(1, 1), [&](TableCellData& c) { c.fill = own; });
    // The cell's own fill beats the band and comes back as the same object.
    EXPECT_EQ(m.fillAt(1, 1), own);

    TableModel unstyled = tableOf(2, 2, TableBands::forNewTable(), nullptr);
    // With neither a style nor a cell fill the answer is null, not NoFill.
    EXPECT_EQ(unstyled.fillAt(0, 0), nullptr);
    unstyled.rows[0][0] = withCell(unstyled.cellAt(0, 0), [&](TableCellData& c) { c.fill = own; });
    EXPECT_EQ(unstyled.fillAt(0, 0), own);
}

TEST(TableStyleRules, BordersUseOuterOrInnerLinesByPlace)
{
    const auto s = TableStyleDef::builtIn(TableLook::light, Role::accent1);
    // No flags are set, so only the whole-table part applies and the choice is purely between its
    // outer and inner lines.
    TableModel m = tableOf(4, 2, {}, s);
    const auto outer = line(ThemeColor::make(Role::accent1), 12700);
    const auto inner = line(tinted(Role::accent1, 50000), 12700);
    // The bottom of row 1 lies inside the four rows and takes insideH. The bottom of row 3 is the
    // table's edge and takes the outer line.
    EXPECT_TRUE(sameStroke(m.styleBorder(1, 0, TableSide::bottom), inner));
    EXPECT_TRUE(sameStroke(m.styleBorder(3, 0, TableSide::bottom), outer));
    EXPECT_TRUE(sameStroke(m.styleBorder(0, 0, TableSide::top), outer));
    EXPECT_TRUE(m.styleBorder(1, 0, TableSide::left)->isEmpty());

    // The cell's own fields win; the others still come from the style.
    m.rows[1][0] = withCell(m.cellAt(1, 0), [](TableCellData& c) {
        c.borderBottom = makeRef<StrokeProps>(StrokeProps{.width = 50800});
    });
    const auto mixed = m.styleBorder(1, 0, TableSide::bottom);
    // The merge works field by field: the cell sets only a width of 50800, so the fill still comes
    // from the inner line it lies over.
    EXPECT_EQ(mixed->width, 50800);
    EXPECT_TRUE(refEquals(mixed->fill, inner->fill));

    // A merged cell over the last two rows takes its bottom line where that edge lies.
    EXPECT_TRUE(sameStroke(m.styleBorder(2, 0, TableSide::bottom), inner));
    // The optional arguments name the last row and last column the cell covers. Ending in row 3
    // puts the bottom on the table's edge, while ending in column 1 does not move it.
    EXPECT_TRUE(sameStroke(m.styleBorder(2, 0, TableSide::bottom, 3), outer));
    EXPECT_TRUE(sameStroke(m.styleBorder(2, 0, TableSide::bottom, std::nullopt, 1), inner));
}

TEST(TableStyleRules, HeaderPartsLayTheirLinesOverTheWholeTable)
{
    const auto s = TableStyleDef::builtIn(TableLook::medium, Role::accent1);
    const TableModel m = tableOf(3, 3, TableBands::forNewTable(), s);
    // The first row's range is one row high, so the underside of row 0 is its outer edge and its
    // thick bottom replaces the thin insideH of the whole table. Its top stroke is empty, so the
    // whole table's thin line remains there.
    EXPECT_TRUE(sameStroke(m.styleBorder(0, 1, TableSide::bottom), line(ThemeColor::make(Role::background1), 38100)));
    EXPECT_TRUE(sameStroke(m.styleBorder(0, 1, TableSide::top), line(ThemeColor::make(Role::background1), 12700)));
}

TEST(TableStyleRules, PerCellBordersOfImportedStyles)
{
    TableStyleDef s;
    s.id = QStringLiteral("odp-style");
    s.source = SourceFormat::odp;
    TablePartStyle whole;
    whole.bordersPerCell = true;
    whole.bottom = line(FixedColor::make(0x00ff00), 100);
    // Set to a different colour from the bottom line, so that picking the inner line by mistake
    // would fail the checks below.
    whole.insideH = line(FixedColor::make(0x0000ff), 100);
    s.parts[P::wholeTable] = whole;
    const TableModel m = tableOf(3, 1, {}, makeRef<TableStyleDef>(s));
    // With bordersPerCell the outer lines go round each cell. The bottom of row 0 therefore uses
    // bottom although it lies inside the table, and the top of row 1 uses the unset top, not
    // insideH.
    EXPECT_TRUE(sameStroke(m.styleBorder(0, 0, TableSide::bottom), whole.bottom));
    EXPECT_TRUE(m.styleBorder(1, 0, TableSide::top)->isEmpty());
}

TEST(TableStyleRules, WithoutAStyleTheCellSpeaksForItself)
{
    TableModel m = tableOf(2, 2, TableBands::forNewTable(), nullptr);
    const auto own = line(FixedColor::make(0x123456), 9525);
    m.rows[0][0] = withCell(m.cellAt(0, 0), [&](TableCellData& c) { c.borderTop = own; });
    EXPECT_EQ(m.styleBorder(0, 0, TableSide::top), own);
    // A side that nobody sets gives an empty stroke, so the result can be dereferenced without a
    // null check.
    EXPECT_TRUE(m.styleBorder(0, 0, TableSide::left)->isEmpty());
    // With no style to lay under it, the body is handed back as the same object and not rebuilt.
    EXPECT_EQ(m.styledCellBody(0, 0), m.cellAt(0, 0).body);
    EXPECT_EQ(m.partStyleAt(0, 0), TablePartStyle::empty());
}

TEST(TableStyleRules, PartStyleMergesTextPropertiesInOrder)
{
    const auto s = TableStyleDef::builtIn(TableLook::medium, Role::accent1);
    const TableModel m = tableOf(3, 3, TableBands::forNewTable(), s);
    const TablePartStyle header = m.partStyleAt(0, 0);
    EXPECT_EQ(header.runProps->bold, true);
    // The whole table sets text1 first and the first row then replaces it with background1, since
    // later parts win.
    EXPECT_TRUE(refEquals(header.runProps->color, Ref<ColorValue>(ThemeColor::make(Role::background1))));
    // The first row defines both a fill and a bottom line, yet neither appears here. partStyleAt
    // carries the merged text properties; fills and lines are resolved by fillAt and styleBorder.
    EXPECT_EQ(header.fill, nullptr);
    EXPECT_TRUE(header.bottom->isEmpty());
    const TablePartStyle body = m.partStyleAt(1, 0);
    // Row 1 is a band whose text properties are empty, so bold stays unset, which is not the same
    // as false, and the colour is the whole table's.
    EXPECT_EQ(body.runProps->bold, std::nullopt);
    EXPECT_TRUE(refEquals(body.runProps->color, Ref<ColorValue>(ThemeColor::make(Role::text1))));
}

TEST(TableStyleRules, StyledBodyLaysTheStyleUnderTheDefaultLevel)
{
    const auto s = TableStyleDef::builtIn(TableLook::medium, Role::accent1);
    TableModel m = tableOf(3, 3, TableBands::forNewTable(), s);
    const Ref<TextBody>& original = m.cellAt(0, 0).body;
    const auto styled = m.styledCellBody(0, 0);
    // Stops the test at once if no new body was made, since the checks below look at what the
    // style added.
    ASSERT_NE(styled, original);
    EXPECT_EQ(styled->content, original->content); // paragraphs untouched
    EXPECT_EQ(styled->listStyle->defaultLevel->run->bold, true);
    EXPECT_TRUE(refEquals(styled->listStyle->defaultLevel->run->color,
                          Ref<ColorValue>(ThemeColor::make(Role::background1))));

    // The body's own list style wins over the style; outline levels stay.
    TextLevels own;
    // Bold is explicitly false and the colour is left unset. The first must survive against the
    // header's bold, and the second must be filled in from the style.
    own.defaultLevel = makeRef<TextLevelStyle>(TextLevelStyle{.run = makeRef<RunProps>(RunProps{.bold = false})});
    own.levels = {TextLevelStyle::empty(), makeRef<TextLevelStyle>(TextLevelStyle{
                                               .run = makeRef<RunProps>(RunProps{.size = 1200})})};
    m.rows[0][1] = withCell(m.cellAt(0, 1), [&](TableCellData& c) {
        c.body = c.body->copyWith({.listStyle = makeRef<TextLevels>(own),
                                   .props = makeRef<BodyProps>(BodyProps{.anchor = TextAnchor::bottom})});
    });
    const auto mine = m.styledCellBody(0, 1);
    EXPECT_EQ(mine->listStyle->defaultLevel->run->bold, false);
    EXPECT_TRUE(refEquals(mine->listStyle->defaultLevel->run->color,
                          Ref<ColorValue>(ThemeColor::make(Role::background1))));
    // The style reaches only the default level. The outline levels, here an empty one and one with
    // size 1200, and the body's anchor pass through unchanged.
    EXPECT_EQ(mine->listStyle->levels, own.levels);
    EXPECT_EQ(mine->props->anchor, TextAnchor::bottom);
}

} // namespace table_style_test
