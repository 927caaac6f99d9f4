// Table formatting shared by the panel, the toolbar and the context menu: borders
// mirrored on neighbours, remembered settings per tab, fills, bands and styles,
// and the panel that shows them.
#include "desktop/features/tables/table_tools.h"

#include "desktop/features/canvas_area/object_context_menu.h"
#include "desktop/features/context_toolbar/context_toolbar.h"
#include "desktop/features/properties/format_tab.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/features/tables/table_panel.h"
#include "desktop/tests/desktop_support.h"
#include "engine/tests/editor_deck.h"
#include "model/edits/table_ops.h"
#include "model/objects/table_object.h"
#include "model/style/fill.h"
#include "model/style/stroke_props.h"
#include "model/table/table_model.h"
#include "model/table/table_style_def.h"
#include "ox_kit/base/kit_text.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/color/ux_toolbar_color_button.h"
#include "ux_kit/fields/ux_dropdown.h"
#include "ux_kit/forms/ux_checkbox.h"
#include "ux_kit/menu/ux_menu_model.h"
#include "ux_kit/toolbar/ux_toolbar_items.h"
#include "ux_kit/toasts/ux_toast.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace table_tools_test {

using namespace pellavo::desktop;
using namespace editor_deck;
using pellavo::engine::SlideTableEditing;
using pellavo::engine::TableCommand;
using pellavo::model::TableBorderTarget;
using pellavo::model::TableModel;
using pellavo::model::TableOps;
using pellavo::model::TableSide;
namespace real = pellavo::model::testing::real;

// Rows come first here, while TableOps::blank takes columns first, so the arguments are swapped on
// purpose. The frame grows by 914400 EMU (one inch) a column and 370840 EMU a row, and the grid
// gets the same total width as the frame: a 3 × 3 table is 2743200 wide and 1112520 high in both
// places that state a size.
Ref<TableObject> table(int rows, int columns, const QString& id = QStringLiteral("t"))
{
    return makeRef<TableObject>(id, real::baseIn(QStringLiteral("s1"), EmuFrame(127000, 127000, 914400 * columns, 370840 * rows)),
                                TableOps::blank(columns, rows, 914400 * columns));
}

// One open deck with its own controller, selection, undo history and remembered border settings;
// two of these in one test act as two tabs. The order of the bases counts: GuiFirst is constructed
// before DeckEditor and before the QWidget member, which needs a running QApplication.
struct Tab : apptest::GuiFirst, DeckEditor {
    explicit Tab(const std::vector<EntityRef>& objects) : DeckEditor(oneSlideDeck(objects))
    {
        window.resize(900, 700);
        // The lambda keeps a pointer to this Tab, so a Tab has to stay where it was constructed
        // and must not be copied or moved. The cast gives the lambda the return type QWidget*.
        actions.contextOf = [this] { return static_cast<QWidget*>(&window); };
    }
    // Looks the table up again on each call, so the result reflects the latest edit or undo. A Ref
    // taken earlier is how a test keeps the state from before a command. The id must name a table,
    // since the cast result is used without a check.
    [[nodiscard]] Ref<TableModel> model(const QString& id = QStringLiteral("t")) const
    {
        return entityCast<TableObject>(object(id))->model();
    }
    // The reference leads into the table's current model. Read it before the next edit, or copy
    // the Ref as the toolbar test does with its stroke.
    [[nodiscard]] const Ref<StrokeProps>& border(int row, int column, TableSide side) const
    {
        return model()->cellAt(row, column).border(side);
    }
    // Cells (r0, c0)..(r1, c1) selected in cell mode.
    void selectCells(int r0, int c0, int r1, int c1)
    {
        // Table editing has to be entered before cells can be selected, and the id is fixed to
        // "t", the default of table(). A failed ASSERT here leaves only this helper; the calling
        // test runs on.
        auto& editing = SlideTableEditing::of(controller);
        ASSERT_TRUE(editing.editTable(QStringLiteral("t"), std::nullopt, false));
        editing.selectCell(r0, c0);
        // The last argument stretches the selection from the cell chosen just before, so the order
        // of the two calls matters. Equal corners, as in (1, 1, 1, 1), select a single cell.
        editing.selectCell(r1, c1, false, true);
    }

    // Members are initialised in the order they are declared: services takes the address of
    // toasts, and actions is built from services. Destruction runs the other way, so actions goes
    // first. Keep this order when adding members.
    pellavo::ux::UxToastService toasts;
    QWidget window;
    ObjectServices services{nullptr, nullptr, &toasts};
    ObjectActions actions{[](const QString&, const QByteArray&) {}, controller, services};
};

// True only for a solid line of exactly this width in EMU, drawn in the theme's text1 colour,
// which is what the border commands use until another colour is picked. One point is 12700 EMU. A
// missing stroke or a missing dash counts as no line.
bool isLine(const Ref<StrokeProps>& stroke, int64_t width)
{
    if (!stroke || stroke->width != width || !stroke->dash || stroke->dash->preset != pellavo::model::DashPreset::solid)
        return false;
    // Both casts give null for another kind of fill or colour, so a line in a fixed colour fails
    // the check without being dereferenced.
    const auto fill = std::dynamic_pointer_cast<const pellavo::model::ColorFill>(stroke->fill);
    const auto theme = fill ? std::dynamic_pointer_cast<const pellavo::model::ThemeColor>(fill->color) : nullptr;
    return theme && theme->role == ThemeColorRole::text1;
}

// Matches a side that carries an explicit "no fill" line, which is what removing borders writes.
// Sides that no command has touched are checked with isEmpty() instead; the two states must not be
// mixed up, and a null stroke is not a match here.
bool isEmptyLine(const Ref<StrokeProps>& stroke)
{
    return stroke && std::dynamic_pointer_cast<const pellavo::model::NoFill>(stroke->fill) != nullptr;
}

TEST(TableTools, OutsideBordersThenAWidthRedrawOnlyTheOuterEdges)
{
    Tab tab({table(3, 3)});
    // Selecting the object without entering cell mode makes the commands act on the whole table.
    tab.controller.select(ids({"t"}), std::nullopt);
    ASSERT_TRUE(TableTools::applyBorders(tab.actions, TableBorderTarget::outer));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(isLine(tab.border(0, i, TableSide::top), 12700)) << i;
        EXPECT_TRUE(isLine(tab.border(2, i, TableSide::bottom), 12700)) << i;
        EXPECT_TRUE(isLine(tab.border(i, 0, TableSide::left), 12700)) << i;
        EXPECT_TRUE(isLine(tab.border(i, 2, TableSide::right), 12700)) << i;
    }
    EXPECT_TRUE(tab.border(1, 1, TableSide::top)->isEmpty()) << "no inner edge";
    // Only a width is passed. The command draws the remembered target again, here the outer
    // borders, at 3 × 12700 = 38100 EMU.
    ASSERT_TRUE(TableTools::setBorderWidth(tab.actions, 3));
    EXPECT_TRUE(isLine(tab.border(0, 1, TableSide::top), 38100));
    EXPECT_TRUE(isLine(tab.border(1, 2, TableSide::right), 38100));
    // Inner edges must still be untouched: had the width been applied to every border instead of
    // the remembered target, these two sides would now hold a line.
    EXPECT_TRUE(tab.border(0, 0, TableSide::bottom)->isEmpty());
    EXPECT_TRUE(tab.border(1, 1, TableSide::left)->isEmpty());
    // Borders and width are one undo step each, however many cells and neighbours they touch.
    EXPECT_EQ(tab.undoSteps(), 2u);
    EXPECT_EQ(tab.lastStep(), ChangeName(EditName::formatObjects, 1).toString());
}

TEST(TableTools, NoBordersEmptiesTheRangeAndTheFacingSidesOfItsNeighboursAndKeepsTheTarget)
{
    // In a 4 × 4 table the block from (1, 1) to (2, 2) has neighbours on all four sides, so every
    // facing side can be checked.
    Tab tab({table(4, 4)});
    tab.selectCells(1, 1, 2, 2);
    // Leaves "top" as the remembered target. The removal that follows passes no target and must
    // not overwrite it, which the last line of the test checks.
    ASSERT_TRUE(TableTools::applyBorders(tab.actions, TableBorderTarget::top));
    ASSERT_TRUE(TableTools::applyBorders(tab.actions, std::nullopt));
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 2; ++c)
            for (TableSide side : {TableSide::left, TableSide::top, TableSide::right, TableSide::bottom})
                EXPECT_TRUE(isEmptyLine(tab.border(r, c, side))) << r << "," << c;
    // An edge between two cells is stored twice, once on each cell. Removing the top of (1, 1)
    // therefore also has to write the bottom of (0, 1). The 2 × 2 block has eight outer edges,
    // hence eight facing sides.
    const struct {
        int row, column;
        TableSide side;
    } neighbours[] = {{0, 1, TableSide::bottom}, {0, 2, TableSide::bottom}, {3, 1, TableSide::top},
                      {3, 2, TableSide::top},    {1, 0, TableSide::right},  {2, 0, TableSide::right},
                      {1, 3, TableSide::left},   {2, 3, TableSide::left}};
    for (const auto& n : neighbours)
        EXPECT_TRUE(isEmptyLine(tab.border(n.row, n.column, n.side))) << n.row << "," << n.column;
    EXPECT_TRUE(tab.border(0, 1, TableSide::top)->isEmpty()) << "a neighbour's far side stays";
    EXPECT_TRUE(tab.border(0, 0, TableSide::bottom)->isEmpty()) << "a diagonal cell stays";
    EXPECT_EQ(TableTools::lastBorder(tab.actions).target, TableBorderTarget::top);
}

TEST(TableTools, InnerAndEdgeTargetsFollowTheRangesShape)
{
    // The flag is both the result expected from applyBorders and the sign that something was
    // recorded: a target with no edge in the range answers false and must leave no undo step.
    struct Case {
        TableBorderTarget target;
        int r0, r1;
        bool changes;
        const char* why;
    };
    const Case cases[] = {
        {TableBorderTarget::innerHorizontal, 1, 1, false, "one row has no edge between rows"},
        {TableBorderTarget::innerHorizontal, 0, 2, true, "three rows have two"},
        {TableBorderTarget::top, 0, 1, true, "the first row has no row above"},
    };
    for (const Case& c : cases) {
        // A new Tab for every case, so the undo count starts at zero and no border from an earlier
        // case is present.
        Tab tab({table(3, 3)});
        tab.selectCells(c.r0, 0, c.r1, 2);
        // Taken before the command, to show that a refused target leaves the table with the model
        // it had.
        const auto before = tab.model();
        EXPECT_EQ(TableTools::applyBorders(tab.actions, c.target), c.changes) << c.why;
        if (!c.changes) {
            EXPECT_EQ(tab.model(), before) << c.why;
            EXPECT_EQ(tab.undoSteps(), 0u) << c.why;
        }
    }
    Tab rows({table(3, 3)});
    rows.selectCells(0, 0, 2, 2);
    (void)TableTools::applyBorders(rows.actions, TableBorderTarget::innerHorizontal);
    // Rows 0 to 2 have two edges between them. The bottom of (0, 1) and the top of (1, 1) are the
    // two records of the first edge; the top of (2, 1) belongs to the second. The outer top and
    // the vertical sides stay untouched.
    EXPECT_TRUE(isLine(rows.border(0, 1, TableSide::bottom), 12700));
    EXPECT_TRUE(isLine(rows.border(1, 1, TableSide::top), 12700));
    EXPECT_TRUE(isLine(rows.border(2, 1, TableSide::top), 12700));
    EXPECT_TRUE(rows.border(0, 1, TableSide::top)->isEmpty());
    EXPECT_TRUE(rows.border(1, 1, TableSide::left)->isEmpty());

    Tab top({table(3, 3)});
    // The range is the first two cells of the first row. Its top lies on the rim of the table, so
    // there is no neighbour to mirror to, and the third cell of that row must stay as it was.
    top.selectCells(0, 0, 0, 1);
    (void)TableTools::applyBorders(top.actions, TableBorderTarget::top);
    EXPECT_TRUE(isLine(top.border(0, 0, TableSide::top), 12700));
    EXPECT_TRUE(top.border(0, 0, TableSide::bottom)->isEmpty());
    EXPECT_TRUE(top.border(0, 2, TableSide::top)->isEmpty()) << "outside the range";
}

TEST(TableTools, FillsAreRememberedPerTabAndNoneIsAnExplicitEmptyFill)
{
    Tab tab({table(2, 2)});
    // Has the same table id but its own actions and no selection, so a setting that leaked between
    // tabs would show up here.
    Tab other({table(2, 2)});
    tab.controller.select(ids({"t"}), std::nullopt);
    const auto red = pellavo::model::FixedColor::make(0xC00000);
    ASSERT_TRUE(TableTools::setFill(tab.actions, red));
    const auto filled = std::dynamic_pointer_cast<const pellavo::model::ColorFill>(tab.model()->cellAt(1, 1).fill);
    ASSERT_TRUE(filled);
    EXPECT_EQ(filled->color, red);
    // Null means different things in the two calls of this test: setFill(nullptr) writes an
    // explicit NoFill into the cells, while setCellFill(nullptr) further down takes the cells' own
    // fill away so that the style's fill applies again.
    ASSERT_TRUE(TableTools::setFill(tab.actions, nullptr));
    EXPECT_TRUE(std::dynamic_pointer_cast<const pellavo::model::NoFill>(tab.model()->cellAt(0, 0).fill));
    EXPECT_EQ(TableTools::lastBorder(tab.actions).fill, red) << "none keeps the remembered colour";
    ASSERT_TRUE(TableCells::setCellFill(TableTools::editing(tab.actions), nullptr));
    EXPECT_EQ(tab.model()->cellAt(0, 0).fill, nullptr) << "back to the style's fill";

    // The width is stored even though the command returns false. False therefore means that no
    // table was changed, not that the call had no effect.
    EXPECT_FALSE(TableTools::setBorderWidth(other.actions, 4.5)) << "no table selected";
    EXPECT_EQ(TableTools::lastBorder(other.actions).borderWidth, 4.5) << "a width without a table is remembered";
    EXPECT_EQ(TableTools::lastBorder(tab.actions).borderWidth, 1) << "each tab remembers its own";
    EXPECT_EQ(other.undoSteps(), 0u);
}

TEST(TableTools, StylesAndBandsRecordOnlyRealChanges)
{
    Tab tab({table(2, 2)});
    tab.controller.select(ids({"t"}), std::nullopt);
    auto& editing = TableTools::editing(tab.actions);
    // A blank table already has this style. Setting it again answers false, so choosing the
    // current entry leaves no empty step in the undo history.
    EXPECT_FALSE(TableCells::setStyle(editing, TableLook::medium)) << "already medium, accent 1";
    // A style definition whose id is not one of the built-in ones. builtInStyle then has no look
    // and accent to report and returns an empty value.
    auto custom = std::make_shared<pellavo::model::TableStyleDef>();
    custom->id = QStringLiteral("{custom}");
    (void)editing.applyEdit(entityCast<TableObject>(tab.object(QStringLiteral("t"))),
                            [&](const Ref<TableModel>& m) { return TableOps::withStyle(m, custom); });
    EXPECT_FALSE(TableCells::builtInStyle(editing));
    // No colour is passed, and the custom style offers no accent to go by; the result is the grid
    // look with accent 1.
    ASSERT_TRUE(TableCells::setStyle(editing, TableLook::grid));
    EXPECT_EQ(TableCells::builtInStyle(editing), std::pair(TableLook::grid, ThemeColorRole::accent1));

    // Counted after the style edits above, so the comparison below concerns the bands alone.
    const size_t steps = tab.undoSteps();
    const auto bands = tab.model()->bands;
    EXPECT_FALSE(TableCells::setBands(editing, bands)) << "the same bands";
    EXPECT_EQ(tab.undoSteps(), steps);
    // A copy with one flag changed. setBands takes the complete set, so starting from the current
    // bands keeps the other flags as they are.
    auto noHeader = bands;
    noHeader.firstRow = false;
    ASSERT_TRUE(TableCells::setBands(editing, noHeader));
    EXPECT_FALSE(tab.model()->bands.firstRow);
    ASSERT_TRUE(tab.controller.undo());
    EXPECT_TRUE(tab.model()->bands.firstRow) << "one step undoes it";
}

TEST(TableTools, BorderWidthLabelsAndTheOfferedWidths)
{
    // This test has no Tab, so the application object must be created here before the first
    // QWidget.
    apptest::ensureGuiApp();
    QWidget context;
    // The label keeps the decimals a width needs and drops the rest: 0.25 keeps two, 4.5 keeps one
    // and 1 has none.
    EXPECT_EQ(borderWidthLabel(&context, 0.25), QStringLiteral("0.25 pt"));
    EXPECT_EQ(borderWidthLabel(&context, 1), QStringLiteral("1 pt"));
    EXPECT_EQ(borderWidthLabel(&context, 4.5), QStringLiteral("4.5 pt"));
    // Answers the width when it is one of the offered values and nothing otherwise. 2 is not
    // rounded to the nearby 2.25.
    EXPECT_EQ(offeredBorderWidth(2.25), 2.25);
    EXPECT_FALSE(offeredBorderWidth(2));
}

// --- The panel ---------------------------------------------------------------------

template <class W>
W* find(QWidget& panel, const QString& key)
{
    // The search goes through all descendants and matches both the widget type and the object
    // name. A miss is recorded with its key, but EXPECT does not end the test and null is still
    // returned, so callers that keep the pointer assert it first.
    W* found = panel.findChild<W*>(key);
    EXPECT_TRUE(found) << key.toStdString();
    return found;
}

TEST(TablePanel, ACustomStyleShowsNoLookAndAnAccentChoiceAppliesTheBuiltInStyle)
{
    Tab tab({table(3, 3)});
    tab.controller.select(ids({"t"}), std::nullopt);
    auto custom = std::make_shared<pellavo::model::TableStyleDef>();
    custom->id = QStringLiteral("{custom}");
    (void)TableTools::editing(tab.actions)
        .applyEdit(entityCast<TableObject>(tab.object(QStringLiteral("t"))),
                   [&](const Ref<TableModel>& m) { return TableOps::withStyle(m, custom); });
    // Built after the custom style is in place, so its very first contents already have to cope
    // with a style that is not built in.
    TablePanel panel(tab.actions);
    auto* look = find<pellavo::ux::UxDropdown>(panel, QStringLiteral("table-style"));
    auto* accent = find<pellavo::ux::UxDropdown>(panel, QStringLiteral("table-style-color"));
    ASSERT_TRUE(look && accent);
    // An invalid QVariant means that no entry is chosen, and the dropdown then shows its
    // placeholder. Look and accent both have to be unset, since a custom style has neither.
    EXPECT_FALSE(look->dropdownProps().value.isValid());
    EXPECT_EQ(look->dropdownProps().placeholder, QStringLiteral("—"));
    EXPECT_FALSE(accent->dropdownProps().value.isValid());
    // The dropdown carries theme roles as ints inside a QVariant. Only an accent is chosen here,
    // and with no built-in look to keep, the medium look is used with it.
    accent->dropdownProps().onChanged(QVariant(int(ThemeColorRole::accent3)));
    EXPECT_EQ(TableCells::builtInStyle(TableTools::editing(tab.actions)),
              std::pair(TableLook::medium, ThemeColorRole::accent3));
}

TEST(TablePanel, CommandsFollowWhatTheRangeAndTheLimitsAllow)
{
    Tab tab({table(3, 3)});
    // A single cell has nothing to merge with and no second row or column to share space with, so
    // those three commands are disabled while inserting a row stays possible.
    tab.selectCells(1, 1, 1, 1);
    {
        TablePanel panel(tab.actions);
        EXPECT_EQ(find<pellavo::ox::KitText>(panel, QStringLiteral("table-selected-cells"))->props().text,
                  QStringLiteral("Selected cells: 1 × 1"));
        for (const char* key : {"merge", "distributeRows", "distributeColumns"})
            EXPECT_FALSE(find<QWidget>(panel, QStringLiteral("table-command-") + QLatin1String(key))->isEnabled()) << key;
        EXPECT_TRUE(find<QWidget>(panel, QStringLiteral("table-command-insertRowAbove"))->isEnabled());
    }

    // At 500 rows no further row can be inserted, but columns still can: the two limits are
    // independent. The table of 100 columns below checks the column limit in the same way.
    Tab tall({table(500, 2)});
    tall.controller.select(ids({"t"}), std::nullopt);
    TablePanel panel(tall.actions);
    for (const char* key : {"insertRowAbove", "insertRowBelow"})
        EXPECT_FALSE(find<QWidget>(panel, QStringLiteral("table-command-") + QLatin1String(key))->isEnabled()) << key;
    EXPECT_TRUE(find<QWidget>(panel, QStringLiteral("table-command-insertColumnLeft"))->isEnabled());

    Tab wide({table(2, 100)});
    wide.controller.select(ids({"t"}), std::nullopt);
    TablePanel widePanel(wide.actions);
    for (const char* key : {"insertColumnLeft", "insertColumnRight"})
        EXPECT_FALSE(find<QWidget>(widePanel, QStringLiteral("table-command-") + QLatin1String(key))->isEnabled()) << key;
}

TEST(TablePanel, TheBorderColourButtonDrawsAllBordersAndAHeaderTickIsOneStep)
{
    Tab tab({table(2, 2)});
    tab.controller.select(ids({"t"}), std::nullopt);
    (void)TableTools::applyBorders(tab.actions, TableBorderTarget::top);
    TablePanel panel(tab.actions);
    auto* colour = find<pellavo::ux::UxToolbarColorButton>(panel, QStringLiteral("table-border-color"));
    ASSERT_TRUE(colour);
    // Pressing the button draws every border in the remembered colour and makes "all" the
    // remembered target, replacing the "top" set before the panel was built.
    colour->props().onPressed();
    EXPECT_TRUE(isLine(tab.border(0, 0, TableSide::bottom), 12700)) << "inner edges too";
    EXPECT_EQ(TableTools::lastBorder(tab.actions).target, TableBorderTarget::all);

    // Taken after the border steps, so the tick alone has to account for exactly one more.
    const size_t steps = tab.undoSteps();
    auto* header = find<pellavo::ux::UxCheckbox>(panel, QStringLiteral("table-band-header"));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->checkboxProps().value, true);
    header->checkboxProps().onChanged(false);
    EXPECT_EQ(tab.undoSteps(), steps + 1);
    EXPECT_FALSE(tab.model()->bands.firstRow);
    // The change may replace the checkbox, so it is looked up anew on each poll and the earlier
    // header pointer is not used again.
    apptest::spinUntil([&] {
        auto* again = panel.findChild<pellavo::ux::UxCheckbox*>(QStringLiteral("table-band-header"));
        return again && again->checkboxProps().value == false;
    });
    tab.controller.select({}, std::nullopt);
    apptest::spinUntil([&] { return panel.findChild<QWidget*>(QStringLiteral("table-panel-empty")) != nullptr; });
}

TEST(TablePanel, TheFormatTabShowsItOnlyForASingleSelectedTable)
{
    // The second table exists so that a selection of two objects can be made, in which case the
    // table panel must give way.
    Tab tab({table(2, 2), table(2, 2, QStringLiteral("u"))});
    FormatTab format(tab.actions);
    // Runs pending events first, because the tab rebuilds its contents after the selection change
    // and not within it. The column can be null in between, hence the check.
    const auto shows = [&](const char* key) {
        QCoreApplication::processEvents();
        return format.column() && format.column()->findChild<QWidget*>(QLatin1String(key)) != nullptr;
    };
    tab.controller.select(ids({"t"}), std::nullopt);
    apptest::spinUntil([&] { return shows("table-section-cells"); }, 5000);
    // A style change leaves the format state as it was; the panel still shows it.
    ASSERT_TRUE(TableCells::setStyle(TableTools::editing(tab.actions), TableLook::grid, ThemeColorRole::accent3));
    apptest::spinUntil([&] {
        auto* look = format.column()->findChild<pellavo::ux::UxDropdown*>(QStringLiteral("table-style"));
        return look && look->dropdownProps().value == QVariant(int(TableLook::grid));
    }, 5000);
    tab.controller.select(ids({"t", "u"}), std::nullopt);
    apptest::spinUntil([&] { return !shows("table-section-cells"); }, 5000);
    EXPECT_FALSE(shows("table-section-parts")) << "two objects get the usual sections";
    tab.controller.select({}, std::nullopt);
    apptest::spinUntil([&] { return shows("format-empty"); }, 5000);
}

// --- The toolbar and the context menu --------------------------------------------------

TEST(TableToolbar, BordersRemoveAndReapplyAndACustomStyleShowsTheMediumLook)
{
    Tab tab({table(3, 3)});
    auto custom = std::make_shared<pellavo::model::TableStyleDef>();
    custom->id = QStringLiteral("{custom}");
    (void)TableTools::editing(tab.actions)
        .applyEdit(entityCast<TableObject>(tab.object(QStringLiteral("t"))),
                   [&](const Ref<TableModel>& m) { return TableOps::withStyle(m, custom); });
    // The toolbar belongs to this window and is deleted with it. The window is declared after tab,
    // so it is destroyed first, and the toolbar never outlives the actions it points to.
    QWidget window;
    window.resize(1600, 60);
    auto* bar = new ContextToolbar({.actions = &tab.actions}, &window);
    bar->resize(1600, 40);
    window.show();
    tab.controller.select(ids({"t"}), std::nullopt);
    // Found after the pending rebuild, which replaces every control of the row.
    const auto menu = [&](const char* key) {
        apptest::spinUntil([&] {
            return window.findChild<pellavo::ux::UxToolbarMenuButton*>(QLatin1String(key)) != nullptr;
        }, 5000);
        return window.findChild<pellavo::ux::UxToolbarMenuButton*>(QLatin1String(key));
    };
    auto* style = menu("toolbar-table-style");
    ASSERT_TRUE(style);
    EXPECT_EQ(style->current().label, QStringLiteral("Medium")) << "a custom style shows the medium look";
    auto* borders = menu("toolbar-table-borders");
    ASSERT_TRUE(borders);
    // With no border command run yet, the remembered target is all borders.
    EXPECT_EQ(borders->current().label, QStringLiteral("All borders"));
    // Exactly one such button may remain: a second would be left over from an earlier build of the
    // row, and the lookup by name could return either.
    ASSERT_EQ(window.findChildren<pellavo::ux::UxToolbarMenuButton*>(QStringLiteral("toolbar-table-borders")).size(), 1);

    borders->menuButtonProps().onSelected(QVariant(int(TableBorderTarget::outer)));
    borders = menu("toolbar-table-borders");
    // -1 is the menu's value for "no borders"; the other entries carry a TableBorderTarget as an
    // int. It clears every edge of the selection but leaves the remembered target alone, so the
    // button goes back to "Outside borders" below.
    borders->menuButtonProps().onSelected(QVariant(-1));
    EXPECT_TRUE(isEmptyLine(tab.border(0, 0, TableSide::top)));
    EXPECT_TRUE(isEmptyLine(tab.border(1, 1, TableSide::left))) << "no border removes the inner ones too";
    apptest::spinUntil([&] {
        auto* b = window.findChild<pellavo::ux::UxToolbarMenuButton*>(QStringLiteral("toolbar-table-borders"));
        return b && b->current().label == QStringLiteral("Outside borders");
    }, 5000);

    QCoreApplication::processEvents();
    ASSERT_TRUE(TableTools::setBorderWidth(tab.actions, 1.5));
    apptest::spinUntil([&] {
        auto* width = window.findChild<pellavo::ux::UxToolbarDropdown*>(QStringLiteral("toolbar-table-border-width"));
        return width && width->shownText() == QStringLiteral("1.5 pt");
    }, 5000);
    // Back to 1 pt, so that the stroke checked after the colour change is expected at 12700 EMU.
    ASSERT_TRUE(TableTools::setBorderWidth(tab.actions, 1));
    QCoreApplication::processEvents();
    auto* colour = window.findChild<pellavo::ux::UxToolbarColorButton*>(QStringLiteral("toolbar-table-border-color"));
    ASSERT_TRUE(colour);
    colour->props().onChanged(pellavo::ox::OxColor::fromArgb(0xFF00B050));
    // A copy of the Ref, used for several checks. isLine does not fit here, because it accepts
    // only the text1 theme colour, so fill and width are checked one by one.
    const auto stroke = tab.border(0, 1, TableSide::top);
    const auto fill = std::dynamic_pointer_cast<const pellavo::model::ColorFill>(stroke->fill);
    ASSERT_TRUE(fill) << "the new colour goes on the outer borders again";
    EXPECT_EQ(stroke->width, 12700);
    EXPECT_TRUE(isEmptyLine(tab.border(1, 1, TableSide::left))) << "inner edges stay removed";
}

TEST(TableContextMenu, BordersAndAlignmentSubmenusActOnTheTable)
{
    Tab tab({table(2, 2)});
    tab.controller.select(ids({"t"}), std::nullopt);
    // Keep this list alive for the whole test: borders and anchors point into its entries.
    const auto entries = ObjectContextMenu::entries(&tab.window, tab.actions, {0, 0});
    const pellavo::ux::UxSubmenu* borders = nullptr;
    const pellavo::ux::UxSubmenu* anchors = nullptr;
    for (const auto& entry : entries)
        if (const auto* sub = std::get_if<pellavo::ux::UxSubmenu>(&entry)) {
            if (sub->label == QStringLiteral("Borders"))
                borders = sub;
            if (sub->label == QStringLiteral("Alignment in cell"))
                anchors = sub;
        }
    ASSERT_TRUE(borders && anchors);
    QStringList labels;
    // std::get throws if an entry is anything but a plain menu item, so a separator or nested menu
    // in this list would fail the test.
    for (const auto& entry : borders->entries)
        labels << std::get<pellavo::ux::UxMenuItem>(entry).label;
    EXPECT_EQ(labels, (QStringList{QStringLiteral("All borders"), QStringLiteral("Outside borders"),
                                   QStringLiteral("Inside borders"), QStringLiteral("No borders")}));
    // Index 2 is "Inside borders", as the label check above has just confirmed. In a 2 × 2 table
    // the right side of (0, 0) is such an inner edge, and its top is not.
    std::get<pellavo::ux::UxMenuItem>(borders->entries[2]).onSelected();
    EXPECT_TRUE(isLine(tab.border(0, 0, TableSide::right), 12700));
    EXPECT_TRUE(tab.border(0, 0, TableSide::top)->isEmpty()) << "inside only";
    ASSERT_EQ(anchors->entries.size(), 3u);
    // The third entry sets the bottom anchor. Cell (1, 1) is checked because the whole table is
    // selected, so the command must reach the last cell too.
    std::get<pellavo::ux::UxMenuItem>(anchors->entries[2]).onSelected();
    EXPECT_EQ(tab.model()->cellAt(1, 1).body->props->anchor, pellavo::model::TextAnchor::bottom);
}

} // namespace table_tools_test
