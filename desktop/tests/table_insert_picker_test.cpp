// Choosing a new table's size: the grid's pointer and keys, the dialog's clamped
// fields, and the picked size inserted on the slide.
#include "desktop/features/tables/table_insert_picker.h"

#include "desktop/features/properties/object_actions.h"
#include "desktop/features/tables/table_tools.h"
#include "desktop/tests/desktop_support.h"
#include "engine/tests/editor_deck.h"
#include "model/objects/table_object.h"
#include "model/table/table_model.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/toasts/ux_toast.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/values/ux_number_field.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace table_insert_picker_test {

using namespace pellavo::desktop;
namespace geometry = pellavo::desktop::TableGridGeometry;

TEST(TableGridPicker, PointerPositionsMapToSizesAndATapPicksAtMostTheGrid)
{
    const struct {
        double x, y;
        TableSize hover, pick;
    } cases[] = {
        {45, 25, {2, 3}, {2, 3}},
        {0, 0, {1, 1}, {1, 1}},
        {19.9, 19.9, {1, 1}, {1, 1}},
        {20, 20, {2, 2}, {2, 2}},
        {199, 159, {8, 10}, {8, 10}},
        {215, 170, {9, 11}, {8, 10}}, // just past the last cell
    };
    for (const auto& c : cases) {
        EXPECT_EQ(geometry::hoverAt(c.x, c.y), c.hover) << c.x << "," << c.y;
        EXPECT_EQ(geometry::pickAt(c.x, c.y), c.pick) << c.x << "," << c.y;
    }
}

TEST(TableGridPicker, KeysWalkTheHighlightInsideTheGridAndEnterPicksIt)
{
    apptest::ensureGuiApp();
    std::vector<TableSize> picked;
    TableGridPicker picker({.onPick = [&](TableSize s) { picked.push_back(s); }, .onMore = {}});
    TableGridView* grid = picker.grid();
    EXPECT_EQ(grid->size(), (TableSize{1, 1}));
    EXPECT_EQ(picker.sizeText(), QStringLiteral("1 × 1"));
    QTest::keyClick(grid, Qt::Key_Left);
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(grid->size(), (TableSize{1, 1})) << "1 stays 1";
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->size(), (TableSize{3, 4}));
    EXPECT_EQ(picker.sizeText(), QStringLiteral("3 × 4"));
    EXPECT_EQ(grid->accessibleDescription(), QStringLiteral("3 × 4"));
    QTest::keyClick(grid, Qt::Key_Return);
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked.back(), (TableSize{3, 4}));
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(grid, Qt::Key_Right);
        QTest::keyClick(grid, Qt::Key_Down);
    }
    EXPECT_EQ(grid->size(), (TableSize{8, 10})) << "8 rows and 10 columns at most";
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(picked.back(), (TableSize{8, 10}));
    QTest::keyClick(grid, Qt::Key_A);
    EXPECT_EQ(picked.size(), 2u) << "other keys are ignored";

    // A tap picks the cell under the pointer, whatever the highlight shows.
    QTest::mouseRelease(grid, Qt::LeftButton, {}, QPoint(45, 25));
    EXPECT_EQ(picked.back(), (TableSize{2, 3}));
}

// What the grid shows is the size a click inserts: the cells up to the pointer
// are filled with the accent, the rest only outlined, the label names the size,
// and the keyboard's focus rings the grid; the window draws each change.
TEST(TableGridPicker, ThePointerLightsTheCellsUpToItAndFocusRingsTheGrid)
{
    apptest::ensureGuiApp();
    TableGridPicker picker({.onPick = {}, .onMore = {}});
    TableGridView* grid = picker.grid();
    auto* other = new QWidget(&picker);
    other->setFocusPolicy(Qt::StrongFocus);
    picker.show();
    QApplication::setActiveWindow(&picker);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&picker));
    other->setFocus();
    QCoreApplication::processEvents();
    const auto move = [grid](QPointF at) {
        QMouseEvent event(QEvent::MouseMove, at, grid->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(grid, &event);
    };
    EXPECT_TRUE(apptest::repaintsAfter(grid, [&] { move({65, 45}); })) << "the window keeps the old cells lit";
    EXPECT_EQ(grid->size(), (TableSize{3, 4}));
    EXPECT_EQ(picker.sizeText(), QStringLiteral("3 × 4"));
    EXPECT_EQ(grid->accessibleDescription(), QStringLiteral("3 × 4"));

    const QColor accent = pellavo::ox::OxThemePalette::of(grid).accent.toQColor();
    const auto distance = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue())
               + std::abs(a.alpha() - b.alpha());
    };
    // '#' for a cell whose middle is nearer the accent than the gap beside the first column.
    const auto cellsShown = [&](const QImage& shot) {
        const QColor gap = shot.pixelColor(0, 10);
        QStringList rows;
        for (int row = 1; row <= geometry::kRows; ++row) {
            QString line;
            for (int column = 1; column <= geometry::kColumns; ++column) {
                const QColor middle = shot.pixelColor((column - 1) * geometry::kPitch + 10, (row - 1) * geometry::kPitch + 10);
                line += distance(middle, accent) < distance(gap, accent) ? u'#' : u'.';
            }
            rows << line;
        }
        return rows.join(u'\n').toStdString();
    };
    const auto lit = [](int rows, int columns) {
        QStringList out;
        for (int row = 1; row <= geometry::kRows; ++row)
            out << (row <= rows ? QString(columns, u'#') + QString(geometry::kColumns - columns, u'.')
                                : QString(geometry::kColumns, u'.'));
        return out.join(u'\n').toStdString();
    };
    EXPECT_EQ(cellsShown(grid->grab().toImage()), lit(3, 4)) << "the lit cells under the pointer";
    move({199, 10}); // the last column of the first row
    EXPECT_EQ(picker.sizeText(), QStringLiteral("1 × 10"));
    EXPECT_EQ(cellsShown(grid->grab().toImage()), lit(1, 10)) << "the lit cells after the pointer moved";

    // The ring: the gap between the first row's fifth and sixth cells, on the grid's top edge.
    const QPoint ring(5 * geometry::kPitch, 0);
    const QColor unfocused = grid->grab().toImage().pixelColor(ring);
    EXPECT_TRUE(apptest::repaintsAfter(grid, [grid] { grid->setFocus(); })) << "the window does not draw the ring";
    ASSERT_TRUE(grid->hasFocus()) << "the grid never took the keys";
    EXPECT_LT(distance(grid->grab().toImage().pixelColor(ring), accent), distance(unfocused, accent))
        << "no focus ring while the grid has the keys";
    EXPECT_TRUE(apptest::repaintsAfter(grid, [other] { other->setFocus(); })) << "the window keeps the ring drawn";
    EXPECT_EQ(grid->grab().toImage().pixelColor(ring), unfocused) << "the ring stays after the keys left";
}

TEST(InsertTableForm, StartsAtFourByThreeAndClampsTypedValues)
{
    apptest::ensureGuiApp();
    InsertTableForm form;
    EXPECT_EQ(form.size(), (TableSize{4, 3}));
    const struct {
        double typed;
        int rows, columns;
    } cases[] = {{0, 1, 1}, {250.6, 251, 100}, {1000, 500, 100}, {-3, 1, 1}, {2.5, 3, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(clampTableRows(c.typed), c.rows) << c.typed;
        EXPECT_EQ(clampTableColumns(c.typed), c.columns) << c.typed;
    }
    // Through the fields as a person types, each one changing only its side.
    form.rowsField()->props().onChanged(0);
    EXPECT_EQ(form.size(), (TableSize{1, 3}));
    form.rowsField()->props().onChanged(250.6);
    form.columnsField()->props().onChanged(1000);
    EXPECT_EQ(form.size(), (TableSize{251, 100}));
    EXPECT_EQ(form.rowsField()->props().value, 251);
    EXPECT_EQ(form.rowsField()->props().max, 500);
    EXPECT_TRUE(form.rowsField()->props().autofocus);
    EXPECT_FALSE(form.columnsField()->props().autofocus);
}

namespace {

// An empty slide in an editor, with its object commands.
struct EmptySlide : apptest::GuiFirst {
    editor_deck::DeckEditor deck{editor_deck::oneSlideDeck({})};
    pellavo::ux::UxToastService toasts;
    ObjectServices services{nullptr, nullptr, &toasts};
    ObjectActions actions{[](const QString&, const QByteArray&) {}, deck.controller, services};

    // The rows and columns of the selected table; none without one.
    [[nodiscard]] std::pair<int, int> selectedTableSize()
    {
        const auto id = deck.controller.selection().value().single();
        const auto made = id ? deck.document.current().find<pellavo::model::TableObject>(*id) : nullptr;
        return made ? std::pair{made->model()->rowCount(), made->model()->columnCount()} : std::pair{0, 0};
    }
};

} // namespace

TEST(InsertTableForm, APickedSizeIsInsertedOnTheShownSlide)
{
    EmptySlide slide;
    ASSERT_TRUE(TableTools::insertPicked(slide.actions, 3, 4));
    EXPECT_EQ(slide.selectedTableSize(), (std::pair{3, 4}));
}

// The toolbar's table button: a cell picked in its grid inserts a table of that size;
// "More rows and columns" opens the dialog, whose size is inserted in its place.
TEST(InsertTableForm, TheToolbarsGridInsertsThePickedSizeAndMoreGoesToTheDialog)
{
    EmptySlide slide;
    auto& deck = slide.deck;
    auto& actions = slide.actions;
    QWidget window;
    window.resize(800, 600);
    auto* button = new QWidget(&window);
    button->setGeometry(20, 20, 32, 32);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto picker = [&]() -> TableGridPicker* {
        TableGridPicker* shown = nullptr;
        (void)QTest::qWaitFor([&] {
            for (auto* p : window.findChildren<TableGridPicker*>())
                if (p->isVisible())
                    shown = p;
            return shown != nullptr;
        }, 5000);
        return shown;
    };
    const auto tableSize = [&] { return slide.selectedTableSize(); };

    showTablePicker(button, actions);
    TableGridPicker* shown = picker();
    ASSERT_NE(shown, nullptr) << "the grid did not open";
    // 45, 25 is the third cell of the second row.
    QTest::mouseClick(shown->grid(), Qt::LeftButton, {}, QPoint(45, 25));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tableSize() != std::pair{0, 0}; }, 5000)) << "nothing was inserted";
    EXPECT_EQ(tableSize(), (std::pair{2, 3})) << "rows and columns picked in the grid";
    EXPECT_EQ(deck.undoSteps(), 1u);

    showTablePicker(button, actions);
    shown = picker();
    ASSERT_NE(shown, nullptr);
    auto* more = shown->findChild<pellavo::ux::UxButton*>(QStringLiteral("table-grid-more"));
    ASSERT_NE(more, nullptr);
    more->buttonProps().onPressed();
    pellavo::ux::UxDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = window.findChild<pellavo::ux::UxDialog*>()) != nullptr; }, 5000))
        << "More rows and columns opened no dialog";
    EXPECT_EQ(deck.undoSteps(), 1u) << "the grid's More inserted a table";
    dialog->actionButtons().back()->buttonProps().onPressed();
    EXPECT_TRUE(QTest::qWaitFor([&] { return deck.undoSteps() == 2u; }, 5000));
    EXPECT_EQ(tableSize(), (std::pair{4, 3})) << "the dialog's size";
}

} // namespace table_insert_picker_test
