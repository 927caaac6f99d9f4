// The chart editor's working state: the data grid's cell rules, its buttons and
// limits, the paste of spreadsheet cells, the options' model rules and the one
// "editChart" step that Apply records.
#include "desktop/features/charts/chart_editor.h"

#include "core/l10n/generated/pellavo_core_localizations.h"
#include "desktop/features/charts/chart_edits.h"
#include "desktop/features/charts/insert_buttons.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/tests/desktop_support.h"
#include "engine/editor/view/preview_frame.h"
#include "engine/tests/editor_deck.h"
#include "model/objects/chart_object.h"
#include "model/style/color.h"
#include "render/fonts/font_registry.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"
#include "ux_kit/grid/ux_data_table.h"
#include "ux_kit/toolbar/ux_toolbar_items.h"

#include <gtest/gtest.h>

namespace chart_editor_test {

using namespace pellavo::desktop;
using namespace editor_deck;
namespace real = pellavo::model::testing::real;

namespace {

// The English text that addRow, addSeries and the paste are all held to when an edit would go past
// either limit.
const QString kLimits = QStringLiteral("A chart holds up to 50 series and 10000 points.");

// Builds a model whose numbers tell where they came from: series j holds j * 10 + i at category i,
// so columns(2, 2) gives S1 {0, 1} and S2 {10, 11}. A value that ends up in the wrong row or
// series is then visible at once. The values stay distinct only up to ten categories. The type is
// left at its default.
ChartModel columns(int categories, int seriesCount)
{
    ChartModel m;
    m.legendVisible = true;
    for (int i = 0; i < categories; ++i)
        m.categories.push_back(QStringLiteral("C%1").arg(i + 1));
    for (int j = 0; j < seriesCount; ++j) {
        ChartSeries s;
        s.name = QStringLiteral("S%1").arg(j + 1);
        for (int i = 0; i < categories; ++i)
            s.values.push_back(double(j * 10 + i));
        m.series.push_back(s);
    }
    return m;
}

// The ids matter: the tests look the chart up as "c1", and it sits on the slide "s1".
Ref<ChartObject> chartObject(const ChartModel& m, const EmuFrame& frame = pts(100, 100, 400, 300))
{
    return makeRef<ChartObject>(QStringLiteral("c1"), real::baseIn(QStringLiteral("s1"), frame),
                                makeRef<ChartModel>(m));
}

// Joins a one-slide deck and an editor state for its chart. GuiFirst is the first base, so it is
// constructed before DeckEditor, and both bases exist before the state member takes the
// controller. The clipboard callback captures this, so an Editing has to stay where it was built.
struct Editing : apptest::GuiFirst, DeckEditor {
    explicit Editing(const ChartModel& m, ChartNumberSymbols symbols = {},
                     const EmuFrame& frame = pts(100, 100, 400, 300))
        : DeckEditor(oneSlideDeck({chartObject(m, frame)})),
          state(controller, QStringLiteral("c1"), symbols, englishAppTexts(), coreTextsOf(nullptr),
                [this](std::function<void(std::optional<QString>)> reply) { reply(clipboard); })
    {
        // Gives the deck a known selection. The apply test drops it later and expects undo and
        // redo to bring it back.
        controller.selectIds({QStringLiteral("c1")});
    }
    // Takes grid positions, which count the names: row 0 holds the series names and column 0 the
    // categories. Cell (row, column) is therefore series[column - 1].values[row - 1], and (2, 1)
    // is the second value of the first series.
    void select(int row, int column) { state.table().select(pellavo::ux::UxCellPosition{row, column}); }

    // What the next paste reads; no value stands for a clipboard without text. It is looked up
    // when the paste asks, so tests can set it after construction, and the reply comes within the
    // call, so results can be checked right after pasteFromClipboard().
    std::optional<QString> clipboard;
    ChartEditorState state;
};

} // namespace

TEST(ChartEditorState, ValueCellsFollowTheLocaleAndAnEmptyCellIsAGap)
{
    Editing english(columns(2, 2));
    EXPECT_TRUE(english.state.commitCell(1, 1, QString()));
    EXPECT_EQ(english.state.model().series[0].values[0], std::nullopt);
    EXPECT_TRUE(english.state.commitCell(1, 2, QStringLiteral("   ")));
    EXPECT_EQ(english.state.model().series[1].values[0], std::nullopt);
    // The percent sign divides by 100, and the space before it is accepted. The cell then shows
    // the plain number, not the text that was typed.
    EXPECT_TRUE(english.state.commitCell(2, 1, QStringLiteral("12 %")));
    EXPECT_DOUBLE_EQ(*english.state.model().series[0].values[1], 0.12);
    EXPECT_EQ(english.state.cellText(2, 1), QStringLiteral("0.12"));

    // The symbols come as decimal first, then grouping, so "1.234,5" reads as 1234.5.
    Editing german(columns(2, 2), {QStringLiteral(","), QStringLiteral(".")});
    EXPECT_TRUE(german.state.commitCell(2, 1, QStringLiteral("1.234,5")));
    EXPECT_DOUBLE_EQ(*german.state.model().series[0].values[1], 1234.5);
    // Shown with the decimal comma and no grouping.
    EXPECT_EQ(german.state.cellText(2, 1), QStringLiteral("1234,5"));

    // A full copy, because model() changes with each accepted edit. Comparing against it shows
    // that a refused cell leaves no trace in the model, only the notice.
    const ChartModel before = english.state.model();
    EXPECT_FALSE(english.state.commitCell(2, 2, QStringLiteral("abc")));
    EXPECT_EQ(english.state.error(), QStringLiteral("\u201Cabc\u201D is not a number."));
    EXPECT_EQ(english.state.model(), before);
    // The next accepted change clears the notice.
    EXPECT_TRUE(english.state.commitCell(2, 2, QStringLiteral("7")));
    EXPECT_EQ(english.state.error(), std::nullopt);
    // The corner never changes anything.
    EXPECT_TRUE(english.state.commitCell(0, 0, QStringLiteral("x")));
    EXPECT_EQ(english.state.cellText(0, 0), QString());
}

TEST(ChartEditorState, NamesAreKeptOnOneLineOfAtMost255Characters)
{
    Editing e(columns(2, 2));
    // A line break inside a name becomes one space instead of ending the name or being refused.
    EXPECT_TRUE(e.state.commitCell(0, 1, QStringLiteral("North\nSouth")));
    EXPECT_EQ(e.state.model().series[0].name, QStringLiteral("North South"));
    // An overlong name is accepted and cut from 300 to 255 characters; commitCell still returns
    // true.
    EXPECT_TRUE(e.state.commitCell(2, 0, QString(300, u'q')));
    EXPECT_EQ(e.state.model().categories[1].size(), 255);
    // Any text is a category of a chart that is not a scatter chart.
    EXPECT_TRUE(e.state.commitCell(1, 0, QStringLiteral("not a number")));
}

TEST(ChartEditorState, AddCategoryLandsBelowTheSelectedRowNamedAfterTheCount)
{
    struct Case {
        std::optional<std::pair<int, int>> selected;
        int index;
    };
    // Pairs a selected cell with the index where the new category must land. Grid row 2 is
    // category index 1, so the new one goes to index 2. Without a selection, or with the names row
    // selected, it goes to the end, index 4, just as it does below the last row.
    const Case cases[] = {{std::nullopt, 4}, {std::pair{0, 1}, 4}, {std::pair{2, 1}, 2}, {std::pair{4, 0}, 4}};
    for (const Case& c : cases) {
        Editing e(columns(4, 2));
        if (c.selected)
            e.select(c.selected->first, c.selected->second);
        e.state.addRow();
        ASSERT_EQ(e.state.model().categories.size(), 5u);
        // The number in the name is the new count of categories, not the position, so it is 5 even
        // when the row lands at index 2.
        EXPECT_EQ(e.state.model().categories[size_t(c.index)], QStringLiteral("Category 5")) << c.index;
        // The new row must also open a gap at the same index in the values, or later values would
        // slip to the wrong category.
        EXPECT_EQ(e.state.model().series[0].values[size_t(c.index)], std::nullopt);
    }
    Editing e(columns(4, 2));
    e.state.addSeries();
    EXPECT_EQ(e.state.model().series.back().name, QStringLiteral("Series 3"));
    // A new series is as long as the category list from the start.
    EXPECT_EQ(e.state.model().series.back().values.size(), 4u);
}

// Colours belong to the position, not to the series. With S1 gone, S2 takes red and S3 takes
// green, while blue, the last place, falls away.
TEST(ChartEditorState, RemovingASeriesKeepsColoursInTheirPlaces)
{
    ChartModel m = columns(2, 3);
    const Ref<ColorValue> red = FixedColor::make(0xFF0000);
    const Ref<ColorValue> green = FixedColor::make(0x00FF00);
    m.series[0].color = red;
    m.series[1].color = green;
    m.series[2].color = FixedColor::make(0x0000FF);
    Editing e(m);
    // Nothing is selected yet, so there is no series to remove.
    EXPECT_FALSE(e.state.canRemoveSeries());
    e.select(1, 1);
    ASSERT_TRUE(e.state.canRemoveSeries());
    e.state.removeSeries();
    ASSERT_EQ(e.state.model().series.size(), 2u);
    EXPECT_EQ(e.state.model().series[0].name, QStringLiteral("S2"));
    EXPECT_EQ(e.state.model().series[0].color, red);
    EXPECT_EQ(e.state.model().series[1].color, green);
    // Row 0 names the series, so a selection there points at a series but at no category.
    e.select(0, 2);
    EXPECT_FALSE(e.state.canRemoveRow());
}

TEST(ChartEditorState, RemovingACategoryTakesItsRowOutOfEverySeries)
{
    Editing e(columns(3, 2));
    EXPECT_FALSE(e.state.canRemoveRow()) << "nothing selected";
    e.select(0, 1);
    EXPECT_FALSE(e.state.canRemoveRow()) << "the names row";
    // Called although canRemoveRow() is false: the method itself has to ignore the call, not just
    // the button.
    e.state.removeRow();
    EXPECT_EQ(e.state.model().categories.size(), 3u);
    // Grid row 2 is C2, at index 1. S1 goes from {0, 1, 2} to {0, 2} and S2 from {10, 11, 12} to
    // {10, 12}, so both series stay aligned with the categories.
    e.select(2, 0);
    ASSERT_TRUE(e.state.canRemoveRow());
    e.state.removeRow();
    EXPECT_EQ(e.state.model().categories, (std::vector<QString>{"C1", "C3"}));
    ASSERT_EQ(e.state.model().series.size(), 2u);
    EXPECT_EQ(e.state.model().series[0].values, (std::vector<std::optional<double>>{0.0, 2.0}));
    EXPECT_EQ(e.state.model().series[1].values, (std::vector<std::optional<double>>{10.0, 12.0}));
}

TEST(ChartEditorState, EditsPastTheLimitsChangeNothing)
{
    // Exactly 50 series are still allowed; the next one is what fails.
    Editing full(columns(2, 50));
    const ChartModel before = full.state.model();
    full.state.addSeries();
    EXPECT_EQ(full.state.error(), kLimits);
    EXPECT_EQ(full.state.model(), before);
    // Also needed for the paste further down, which expects the same text: a notice left over from
    // here would let that check pass without the paste reporting anything.
    full.state.dismissError();
    EXPECT_EQ(full.state.error(), std::nullopt);

    // One series with 10000 categories sits right at the limit, so a single further row passes it.
    Editing tall(columns(10000, 1));
    tall.state.addRow();
    EXPECT_EQ(tall.state.error(), kLimits);
    EXPECT_EQ(tall.state.model().categories.size(), 10000u);
    // A paste that would need a 51st series is not half applied either.
    full.clipboard = QString(QStringLiteral("1\t")).repeated(51);
    // Starting at column 1, the 51 values need grid columns 1 to 51, which means 51 series.
    full.select(1, 1);
    full.state.pasteFromClipboard();
    EXPECT_EQ(full.state.error(), kLimits);
    EXPECT_EQ(full.state.model(), before);
}

TEST(ChartEditorState, PastesSpreadsheetCellsWhereTheSelectionIs)
{
    // Without a selection the paste starts at the corner cell. The "a" lands on the corner and is
    // dropped, "b" names the first series, "1" becomes a category and "2" its value. The final
    // line break adds no row, and C2 and S2 lie outside the block and stay.
    Editing corner(columns(2, 2));
    corner.clipboard = QStringLiteral("a\tb\r\n1\t2\r\n");
    corner.state.pasteFromClipboard();
    EXPECT_EQ(corner.state.error(), std::nullopt);
    EXPECT_EQ(corner.state.model().series[0].name, QStringLiteral("b"));
    EXPECT_EQ(corner.state.model().categories, (std::vector<QString>{"1", "C2"}));
    EXPECT_EQ(corner.state.model().series[0].values[0], 2.0);

    Editing block(columns(4, 3));
    block.clipboard = QStringLiteral("1\t2\t3\n4\tfive\t6\n7\t8\t9\n");
    // The 3 by 3 block covers grid rows 2 to 4 and columns 2 to 4. Three series reach only to
    // column 3, so one is added; four categories are already enough.
    block.select(2, 2);
    block.state.pasteFromClipboard();
    const ChartModel& pasted = block.state.model();
    ASSERT_EQ(pasted.series.size(), 4u);
    // The paste starts below the names row and brings no name for the added series, so it gets the
    // same kind of default name as addSeries() gives.
    EXPECT_EQ(pasted.series[3].name, QStringLiteral("Series 4"));
    EXPECT_EQ(pasted.categories.size(), 4u);
    EXPECT_EQ(pasted.series[1].values[1], 1.0);
    EXPECT_EQ(pasted.series[3].values[3], 9.0);
    // The paste stays; the first value that is no number becomes a gap and is named.
    EXPECT_EQ(pasted.series[2].values[2], std::nullopt);
    EXPECT_EQ(block.state.error(), QStringLiteral("\u201Cfive\u201D is not a number."));

    // Two ways to have nothing to paste: no text at all, and text made only of line breaks.
    for (const std::optional<QString>& empty : {std::optional<QString>(), std::optional<QString>("\r\n\n")}) {
        Editing none(columns(2, 2));
        none.clipboard = empty;
        none.state.pasteFromClipboard();
        EXPECT_EQ(none.state.error(), QStringLiteral("The clipboard has no spreadsheet cells."));
        EXPECT_EQ(none.state.model(), columns(2, 2));
    }
}

TEST(ChartEditorState, ScatterChartsReadTheirXColumnAsNumbers)
{
    // The names C1 to C3 are no numbers, so the switch to scatter numbers the x values 1, 2, 3.
    Editing e(chartWithType(columns(3, 2), ChartType::scatter));
    EXPECT_TRUE(e.state.isNumericCell(1, 0));
    EXPECT_FALSE(e.state.commitCell(1, 0, QStringLiteral("x")));
    EXPECT_TRUE(e.state.commitCell(1, 0, QStringLiteral("0.5")));
    // The grid has one x column but each series keeps its own list, so one edit in column 0 has to
    // reach them all.
    for (const ChartSeries& s : e.state.model().series)
        EXPECT_EQ(s.xValues, (ChartValues{0.5, 2.0, 3.0}));
    // Pasted at the corner, the first column gives x values; words there are gaps, silently.
    e.clipboard = QStringLiteral("\tA\nten\t1\n20\t2\n");
    e.state.pasteFromClipboard();
    EXPECT_EQ(e.state.error(), std::nullopt);
    // "ten" replaces 0.5 with a gap and 20 replaces 2. The paste has only two data rows, so the
    // third x value stays 3.
    EXPECT_EQ(e.state.model().series[0].xValues, (ChartValues{std::nullopt, 20.0, 3.0}));
}

TEST(ChartEdits, TypeSwitchesKeepTheDataReadable)
{
    const ChartModel column = columns(4, 2);
    // A scatter chart keeps its x values in the series and has no categories, so the category list
    // is emptied in the switch.
    const ChartModel scatter = chartWithType(column, ChartType::scatter);
    EXPECT_TRUE(scatter.categories.empty());
    for (const ChartSeries& s : scatter.series)
        EXPECT_EQ(s.xValues, (ChartValues{1.0, 2.0, 3.0, 4.0}));
    // The way back writes the x values as text. The names C1 to C4 were given up in the first
    // switch and do not return.
    const ChartModel back = chartWithType(scatter, ChartType::column);
    EXPECT_EQ(back.categories, (std::vector<QString>{"1", "2", "3", "4"}));
    EXPECT_EQ(chartWithType(column, ChartType::column), column);
}

TEST(ChartEdits, LabelPositionsFollowTheType)
{
    const std::pair<ChartType, size_t> offered[] = {{ChartType::bar, 4},  {ChartType::column, 4},
                                                    {ChartType::line, 3}, {ChartType::scatter, 3},
                                                    {ChartType::pie, 4},  {ChartType::doughnut, 1},
                                                    {ChartType::area, 1}};
    for (const auto& [type, count] : offered)
        EXPECT_EQ(labelPositionsFor(type).size(), count) << chartTypeName(type).toStdString();
    // Even with values shown, a doughnut has no position setting; the table above gives it a
    // single position.
    ChartModel doughnut = columns(3, 1);
    doughnut.type = ChartType::doughnut;
    doughnut.dataLabels.showValue = true;
    EXPECT_FALSE(showsLabelPosition(doughnut));
    // Copied with showValue still on, so the line chart differs from the doughnut only in its
    // type. Turning the values off then hides the setting for a line chart too.
    ChartModel line = doughnut;
    line.type = ChartType::line;
    EXPECT_TRUE(showsLabelPosition(line));
    line.dataLabels.showValue = false;
    EXPECT_FALSE(showsLabelPosition(line));
}

TEST(ChartEdits, ResettingEverySliceColourLeavesNoList)
{
    ChartModel pie = columns(3, 1);
    pie.type = ChartType::pie;
    const Ref<ColorValue> red = FixedColor::make(0xFF0000);
    // Colouring one slice creates a list with an entry for each of the three points, the coloured
    // one at index 1.
    ChartModel coloured = chartWithSliceColor(pie, 1, red);
    ASSERT_TRUE(coloured.series[0].pointColors);
    EXPECT_EQ(coloured.series[0].pointColors->size(), 3u);
    EXPECT_EQ((*coloured.series[0].pointColors)[1], red);
    coloured = chartWithSliceColor(coloured, 2, red);
    // A null colour resets one slice. The list has to stay here, because slice 2 is still red.
    coloured = chartWithSliceColor(coloured, 1, nullptr);
    EXPECT_TRUE(coloured.series[0].pointColors);
    // With the last colour gone the optional itself is emptied, rather than left holding a list of
    // three null entries.
    coloured = chartWithSliceColor(coloured, 2, nullptr);
    EXPECT_FALSE(coloured.series[0].pointColors.has_value());
}

TEST(ChartEdits, ApplyRecordsOneSelectingStepOnlyWhenTheModelChanged)
{
    Editing e(columns(3, 2));
    const size_t before = e.undoSteps();
    // The state still holds the stored model, so the call returns false and adds no undo step.
    EXPECT_FALSE(applyChartModel(e.controller, QStringLiteral("c1"), e.state.model()));
    EXPECT_EQ(e.undoSteps(), before);
    // Changed and changed back: equal models record nothing.
    ASSERT_TRUE(e.state.commitCell(1, 1, QStringLiteral("99")));
    // columns() put 0 in this cell, so typing "0" restores the stored model exactly.
    ASSERT_TRUE(e.state.commitCell(1, 1, QStringLiteral("0")));
    EXPECT_FALSE(applyChartModel(e.controller, QStringLiteral("c1"), e.state.model()));

    ASSERT_TRUE(e.state.commitCell(1, 1, QStringLiteral("5")));
    ASSERT_TRUE(e.state.commitCell(0, 2, QStringLiteral("Renamed")));
    e.state.addRow();
    ASSERT_TRUE(applyChartModel(e.controller, QStringLiteral("c1"), e.state.model()));
    // A value, a series name and a new row were changed, yet together they make one undo step:
    // edits in the state reach the document only through applyChartModel().
    EXPECT_EQ(e.undoSteps(), before + 1);
    EXPECT_EQ(e.lastStep(), QStringLiteral("ChangeName(editChart, 1)"));
    const auto stored = e.document.current().find<ChartObject>(QStringLiteral("c1"));
    EXPECT_EQ(*stored->model(), e.state.model());
    EXPECT_EQ(stored->base().frame, pts(100, 100, 400, 300));

    // Deselecting first makes the later check meaningful: if "c1" is selected after the undo, the
    // step itself brought the selection back. The same is done before the redo.
    e.controller.deselect();
    ASSERT_TRUE(e.controller.undo());
    EXPECT_EQ(*e.document.current().find<ChartObject>(QStringLiteral("c1"))->model(), columns(3, 2));
    EXPECT_EQ(e.controller.selection().value().ids, QStringList{QStringLiteral("c1")});
    e.controller.deselect();
    ASSERT_TRUE(e.controller.redo());
    EXPECT_EQ(e.controller.selection().value().ids, QStringList{QStringLiteral("c1")});
}

TEST(ChartEdits, AnImportedChartLosesItsExtensionDataWithItsFirstEdit)
{
    ChartModel imported = columns(2, 1);
    imported.extras = Extras(SourceFormat::pptx, {ExtraItem{"c:chart", "c:extLst", "<c:extLst/>"}});
    Editing e(imported);
    // Opening the chart in the editor keeps the extension data; only an edit drops it.
    EXPECT_FALSE(e.state.model().extras.isEmpty());
    ASSERT_TRUE(e.state.commitCell(1, 1, QStringLiteral("3")));
    // The data is gone from the working model as soon as the cell is accepted, before anything is
    // applied.
    EXPECT_TRUE(e.state.model().extras.isEmpty());
    ASSERT_TRUE(applyChartModel(e.controller, QStringLiteral("c1"), e.state.model()));
    EXPECT_TRUE(e.document.current().find<ChartObject>(QStringLiteral("c1"))->model()->extras.isEmpty());
}

TEST(ChartEdits, APreviewOfAModelPastTheLimitsShowsTheStoredChart)
{
    Editing e(columns(2, 2));
    const Presentation& document = e.document.current();
    // Three inputs give back an unchanged presentation instead of an error: a model equal to the
    // stored one, a model with 51 series, and an id that is not in the document.
    EXPECT_TRUE(applyChartEdit(document, QStringLiteral("c1"), columns(2, 2)).sameAs(document));
    EXPECT_TRUE(applyChartEdit(document, QStringLiteral("c1"), columns(1, 51)).sameAs(document));
    EXPECT_TRUE(applyChartEdit(document, QStringLiteral("nope"), columns(1, 1)).sameAs(document));
    const Presentation edited = applyChartEdit(document, QStringLiteral("c1"), columns(3, 1));
    EXPECT_EQ(edited.find<ChartObject>(QStringLiteral("c1"))->model()->categories.size(), 3u);
}

} // namespace chart_editor_test

namespace insert_buttons_test {

using namespace pellavo::desktop;
using namespace editor_deck;

TEST(InsertButtons, RememberTheLastChoiceAndNeedASlide)
{
    // This test builds a DeckEditor without the Editing fixture and its GuiFirst base, so it has
    // to set up the GUI application itself before any widget is built.
    apptest::ensureGuiApp();
    DeckEditor d(oneSlideDeck({}));
    std::vector<ChartType> charts;
    QStringList diagrams;
    // The callbacks hold references to the two lists, so those are declared first and outlive the
    // entries and buttons.
    auto entries = chartAndDiagramInsertEntries(
        d.controller, [&charts](ChartType t) { charts.push_back(t); }, [&diagrams](const QString& k) { diagrams << k; });
    ASSERT_EQ(entries.size(), 2u);
    // build() hands over a widget without a parent, so the test owns it and deletes it at the end.
    std::unique_ptr<QWidget> chart(entries[0].build());
    std::unique_ptr<QWidget> diagram(entries[1].build());
    // The cast is unchecked and relies on both entries building an InsertMenuButton; a change of
    // widget type there has to be followed here.
    auto* chartButton = static_cast<InsertMenuButton*>(chart.get());
    auto* diagramButton = static_cast<InsertMenuButton*>(diagram.get());
    EXPECT_EQ(chartButton->props().items.size(), 7u);
    EXPECT_EQ(chartButton->props().value.toInt(), int(ChartType::column));
    EXPECT_EQ(chartButton->props().tooltip, QStringLiteral("Insert a chart"));
    EXPECT_EQ(diagramButton->props().value.toString(), QStringLiteral("process"));
    EXPECT_TRUE(diagramButton->props().split);

    diagramButton->props().onSelected(QStringLiteral("cycle"));
    chartButton->props().onSelected(int(ChartType::pie));
    // The callbacks are waited for while events are processed, so the test does not depend on them
    // running inside onSelected.
    apptest::spinUntil([&] { return !diagrams.isEmpty() && !charts.empty(); }, 5000);
    EXPECT_EQ(diagrams, QStringList{QStringLiteral("cycle")});
    EXPECT_EQ(charts, std::vector<ChartType>{ChartType::pie});
    // A new build of the toolbar shows the last choices.
    std::unique_ptr<QWidget> again(entries[1].build());
    EXPECT_EQ(static_cast<InsertMenuButton*>(again.get())->props().value.toString(), QStringLiteral("cycle"));
    // The chart button that already exists shows the new choice as well, without being rebuilt.
    EXPECT_EQ(chartButton->props().value.toInt(), int(ChartType::pie));

    // Without a slide there is nowhere to insert, so both buttons lose their handler; an empty
    // onSelected is what the checks look for. Setting the slide again gives the existing button
    // its handler back.
    d.controller.setSlide(std::nullopt);
    EXPECT_FALSE(chartButton->props().onSelected);
    EXPECT_FALSE(diagramButton->props().onSelected);
    d.controller.setSlide(QStringLiteral("s1"));
    EXPECT_TRUE(chartButton->props().onSelected);
}

} // namespace insert_buttons_test
