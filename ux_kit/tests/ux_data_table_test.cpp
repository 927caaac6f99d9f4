/*
 * Exercises a virtualised UxDataTable of 1000 rows and 6 columns between two line edits: which
 * cells it builds, how keys, taps and drags move its selection, and how cells are edited. The
 * fixture plays the owner: its props build cell contents from a map, record each callback and open
 * an editor when an activation other than a click arrives. Selection and editing state live in a
 * controller that the tests and the table share. Tests change the fixture's fields and pass fresh
 * props to stand for a rebuild by the owner. Time is manual, so work that the table leaves for a
 * later frame happens when a test calls frame().
 */
#include "model/tests/emoji_at_limit.h"
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/frames/frame_clock.h"
#include "ux_kit/grid/ux_data_table.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace ux_data_table_test {

using namespace pellavo::ox;
using namespace pellavo::ux;

// One call of onCellActivated, kept so that a test can check the number, order and kind of
// activations and the rectangle reported with them.
struct Activation {
    UxCellPosition cell;
    UxCellActivation kind;
    QRect rect;
};

// Keys the table leaves to its owner end up here.
class Outer : public QWidget {
public:
    std::vector<int> keys;

protected:
    // The press stays accepted and ends here. A key the table handles itself does not arrive,
    // which is how tests tell handled keys from others.
    void keyPressEvent(QKeyEvent* e) override { keys.push_back(e->key()); }
};

class DataTable : public ::testing::Test, protected pellavo::ox::testing::WithKitApp {
protected:
    void SetUp() override
    {
        // The clock is shared by the process. From here until TearDown time moves only through
        // frame().
        KitClock::shared().setManual(true);
        KitClock::shared().driveFrames(pellavo::render::FrameClock::shared());
        setContextValue(&window, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
        window.resize(600, 400);
        before = new QLineEdit(&window);
        before->setObjectName("before");
        before->setGeometry(0, 0, 100, 20);
        after = new QLineEdit(&window);
        after->setObjectName("after");
        after->setGeometry(0, 380, 100, 20);
        table = new UxDataTable(props(), &window);
        // Puts the table between the two line edits in the tab chain, so that a test can see on
        // which side the focus leaves it.
        QWidget::setTabOrder(before, table);
        QWidget::setTabOrder(table, after);
        // Many numbers below follow from this size: 200 px less a header of 36 leaves 164, which
        // is four full rows of 36 and part of a fifth. The width of 500 holds four columns of 120
        // and part of a fifth.
        table->setGeometry(0, 24, 500, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override
    {
        // 400 ms is longer than the 300 ms double-click window, so a tap made at the end of a test
        // has run out before the clock leaves manual mode.
        frame(400);
        KitClock::shared().setManual(false);
    }

    // Reads the fixture's fields at the time of the call. A test sets rows, columns or width and
    // then passes props() to the table again; changing a field alone does nothing to the table.
    UxDataTable::Props props()
    {
        UxDataTable::Props p;
        for (int i = 0; i < columns; ++i) {
            // The first string is the column's key, and it comes back in the name of the resize
            // handle, as in "resize-c2".
            p.columns.push_back({QStringLiteral("c%1").arg(i), QStringLiteral("Column %1").arg(i), width});
        }
        p.rowCount = rows;
        p.controller = &controller;
        p.pinnedColumnCount = 1;
        p.rowHeight = 36;
        p.cellBuilder = [this](const QWidget&, UxCellPosition pos, UxDataCellState state) {
            UxDataCellContent c;
            // Looks with count() before reading, because operator[] would add an empty entry for
            // each cell shown and the tests check that the map stays untouched. A cell without an
            // entry shows its place, such as "2:1".
            const QString value = values.count(pos) ? values[pos] : QStringLiteral("%1:%2").arg(pos.row).arg(pos.column);
            if (state.editing) {
                UxDataCellTextEditor::Props e;
                e.text = value;
                e.onSubmit = [this, pos](const QString& text, UxCellExit exit) {
                    // Recorded before the answer is chosen, so refused attempts count in submits
                    // as well.
                    submits.emplace_back(text, exit);
                    if (!accept) {
                        // Refuses the text: the map keeps its old value and the edit stays open.
                        return false;
                    }
                    values[pos] = text;
                    return true;
                };
                c.widget = new UxDataCellTextEditor(std::move(e));
            } else {
                c.text = value;
            }
            return c;
        };
        p.onCellActivated = [this](UxCellPosition pos, UxCellActivation kind, QRect rect) {
            activations.push_back({pos, kind, rect});
            // Enter, F2 and a double click open the editor through this line; a single click is
            // only recorded. Without it a key press on a cell would be reported and nothing more.
            if (editOnActivation && kind != UxCellActivation::click) {
                controller.beginEdit(pos);
            }
        };
        // An empty optional is recorded too; it stands for a selection that was cleared.
        p.onSelectionChanged = [this](std::optional<UxCellPosition> pos) { reported.push_back(pos); };
        return p;
    }

    // Posted events are delivered first, so that what they schedule is in place when time moves,
    // and again afterwards for whatever the step itself posted.
    static void frame(int ms = KitClock::kFrameMs)
    {
        QCoreApplication::processEvents();
        KitClock::shared().advance(ms);
        QCoreApplication::processEvents();
    }
    // Null for a cell that is not built at the moment, so callers check it or rely on the cell
    // being in view.
    QWidget* cell(int row, int column) const { return table->cellWidget({row, column}); }
    // Press and release go to the same widget even when the shift carries the release outside it,
    // as Qt does while a button is held. The default point lies inside a cell of 120 by 36.
    void tap(int row, int column, QPoint at = {20, 18}, QPoint releaseShift = {})
    {
        QWidget* w = cell(row, column);
        ASSERT_NE(w, nullptr);
        QTest::mousePress(w, Qt::LeftButton, {}, at);
        QTest::mouseRelease(w, Qt::LeftButton, {}, at + releaseShift);
    }
    void key(int k, Qt::KeyboardModifiers m = {}, bool repeat = false)
    {
        // Keys go to whichever widget has the focus at that moment, the table or an open editor,
        // so a test also proves where the focus is.
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QKeyEvent press(QEvent::KeyPress, k, m, QString(), repeat);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, k, m, QString(), repeat);
        QApplication::sendEvent(target, &release);
    }
    // Null when nothing is being edited, and also when the edited cell has no widget or holds no
    // editor yet.
    UxDataCellTextEditor* editor() const
    {
        if (!controller.editing()) {
            return nullptr;
        }
        QWidget* w = cell(controller.editing()->row, controller.editing()->column);
        return w ? w->findChild<UxDataCellTextEditor*>() : nullptr;
    }
    void startEditing(UxCellPosition pos)
    {
        table->setFocus(Qt::OtherFocusReason);
        controller.select(pos);
        // F2 makes the table report an activation, the owner answers with beginEdit, and the
        // builder then returns an editor for that cell. This works only while editOnActivation is
        // true.
        key(Qt::Key_F2);
        frame();
        // A failed ASSERT leaves just this helper; the calling test carries on.
        ASSERT_NE(editor(), nullptr);
        ASSERT_EQ(QApplication::focusWidget(), editor()->lineEdit());
    }

    int rows = 1000;
    int columns = 6;
    double width = 120;
    QLineEdit* before = nullptr;
    QLineEdit* after = nullptr;
    UxDataTableController controller;
    UxDataTable* table = nullptr;
    std::vector<Activation> activations;
    std::vector<std::optional<UxCellPosition>> reported;
    std::vector<std::pair<QString, UxCellExit>> submits;
    // Holds only cells that were changed, by a submit or directly by a test.
    std::map<UxCellPosition, QString> values;
    bool editOnActivation = true;
    bool accept = true;
    // Last, so that it goes first: an editor still open must not outlive the values.
    Outer window;
};

TEST_F(DataTable, ALimitedCellEditorNeverKeepsHalfAnEmoji)
{
    // An emoji that would end past the limit goes whole; one that fits stays.
    for (const auto& c : pellavo::model::testing::emojiAtLimit(u'a')) {
        SCOPED_TRACE(c.letters);
        UxDataCellTextEditor::Props props;
        props.text = QString(c.letters, u'a');
        props.maxLength = 255;
        UxDataCellTextEditor editor(std::move(props));
        QLineEdit* line = editor.lineEdit();
        // Moves the caret behind the letters without selecting them, so the new text is added and
        // replaces nothing.
        line->end(false);
        QInputMethodEvent typed;
        // The emoji and the "b" arrive as one piece, as from an input method. QString counts
        // UTF-16 units, so after 254 letters an emoji of two units would take places 255 and 256,
        // and a plain cut at 255 would leave half of it.
        typed.setCommitString(pellavo::model::testing::kLimitEmoji + QStringLiteral("b"));
        QCoreApplication::sendEvent(line, &typed);
        EXPECT_EQ(line->text(), c.kept);
        EXPECT_EQ(line->cursorPosition(), int(c.kept.size()));
    }
}

TEST_F(DataTable, BuildsOnlyTheCellsInViewAndKeepsThePinnedColumn)
{
    // 200 px: header 36, then rows 0..4 (the fifth in part); 500 px: the pinned
    // column and four of the others in view.
    const auto built = table->builtCells();
    // An upper bound: five rows in view times all six columns. Building every cell would give
    // 6000.
    EXPECT_LE(built.size(), 5u * 6u);
    EXPECT_NE(cell(4, 0), nullptr);
    EXPECT_EQ(cell(5, 0), nullptr);
    // Column 5 starts at 5 * 120 = 600, beyond the width of 500.
    EXPECT_EQ(cell(0, 5), nullptr);

    table->horizontalScrollBar()->setValue(200);
    // 36 * 500 brings row 500 directly under the header, so row 0 has to be gone.
    table->verticalScrollBar()->setValue(36 * 500);
    EXPECT_EQ(cell(0, 0), nullptr);
    ASSERT_NE(cell(500, 0), nullptr);
    EXPECT_EQ(cell(500, 0)->mapTo(table->viewport(), QPoint(0, 0)).x(), 0) << "the pinned column stays put";
    ASSERT_NE(cell(500, 3), nullptr);
    // Column 3 rests at 360, which is 120 of pinned column plus 240 of scrolled ones, and moves
    // left by the scroll of 200 to 160.
    EXPECT_EQ(cell(500, 3)->mapTo(table->viewport(), QPoint(0, 0)).x(), 120 + 240 - 200);
    EXPECT_EQ(table->headerCell(0)->mapTo(table->viewport(), QPoint(0, 0)), QPoint(0, 0));
    EXPECT_LE(table->builtCells().size(), 5u * 6u);
}

TEST_F(DataTable, PageDownMovesByTheRowsThatFit)
{
    // At 200 px high, 164 px of body hold four full rows, so the step is 4. At 60 px the 24 px
    // left hold no full row, and the step is still 1, or Page Down would be stuck.
    for (const auto& [height, step] : {std::pair{200, 4}, std::pair{60, 1}}) {
        table->resize(500, height);
        controller.select(UxCellPosition{10, 2});
        table->setFocus();
        key(Qt::Key_PageDown);
        EXPECT_EQ(controller.selected(), (UxCellPosition{10 + step, 2})) << height;
        key(Qt::Key_PageUp);
        EXPECT_EQ(controller.selected(), (UxCellPosition{10, 2})) << height;
    }
}

TEST_F(DataTable, PressAndReleaseOnDifferentCellsSelectsWithoutActivating)
{
    QTest::mousePress(cell(1, 1), Qt::LeftButton, {}, {20, 18});
    // The press alone selects the cell; an activation needs the release as well.
    EXPECT_EQ(controller.selected(), (UxCellPosition{1, 1}));
    // Released over cell (1, 2), beside it.
    QTest::mouseRelease(cell(1, 1), Qt::LeftButton, {}, {20 + 120, 18});
    EXPECT_TRUE(activations.empty());
    EXPECT_EQ(controller.selected(), (UxCellPosition{1, 1}));
    EXPECT_TRUE(table->hasFocus());

    tap(2, 2, {20, 18}, {19, 0});  // moved more than the tap slop
    EXPECT_TRUE(activations.empty());
    EXPECT_EQ(controller.selected(), (UxCellPosition{2, 2}));
}

TEST_F(DataTable, TapsBecomeClicksAndDoubleClicksOnTheKitClock)
{
    // Keeps the double click from opening an editor, which would take the place of the cell's
    // content for the third tap.
    editOnActivation = false;
    tap(1, 1);
    frame(250);
    // 250 ms later and 10 px away still counts as the second half of a double click.
    tap(1, 1, {30, 18});
    tap(1, 1);
    ASSERT_EQ(activations.size(), 3u);
    EXPECT_EQ(activations[0].kind, UxCellActivation::click);
    EXPECT_EQ(activations[1].kind, UxCellActivation::doubleClick);
    EXPECT_EQ(activations[2].kind, UxCellActivation::click) << "a third tap starts over";
    EXPECT_EQ(activations[0].rect, table->cellRect({1, 1}).value());

    activations.clear();
    frame(400);
    tap(1, 1);
    // A tap on another cell breaks the pair, so the return to (1, 1) 100 ms later is a plain click
    // although it lies within the time window.
    tap(1, 2);
    frame(100);
    tap(1, 1);
    ASSERT_EQ(activations.size(), 3u);
    for (const auto& a : activations) {
        EXPECT_EQ(a.kind, UxCellActivation::click);
    }
    activations.clear();
    frame(400);
    tap(3, 1);
    frame(301);
    tap(3, 1);
    ASSERT_EQ(activations.size(), 2u);
    EXPECT_EQ(activations[1].kind, UxCellActivation::click) << "the double-click window is 300 ms";
}

TEST_F(DataTable, KeysAtTheEdgesAndTab)
{
    // Tab into a table with nothing selected selects the first cell.
    before->setFocus();
    key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), table);
    EXPECT_EQ(controller.selected(), (UxCellPosition{0, 0}));

    // Shift+Tab on the first cell leaves the table.
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), before);

    table->setFocus();
    controller.select(UxCellPosition{rows - 1, columns - 1});
    window.keys.clear();
    key(Qt::Key_Down);
    EXPECT_EQ(controller.selected(), (UxCellPosition{rows - 1, columns - 1}));
    EXPECT_TRUE(window.keys.empty()) << "Down on the last row is still the table's";
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after) << "Tab on the last cell leaves the table";

    table->setFocus();
    controller.select(UxCellPosition{3, 2});
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        std::optional<UxCellPosition> expected;
        bool handled;
    };
    // The cases share one selection and depend on their order: (3, 2) goes to column 3, to 0, to
    // 5, then to the last row and to row 0, where the unhandled keys leave it. The first Escape
    // clears the selection; the second finds nothing to clear and goes on to the owner.
    const Case cases[] = {
        {Qt::Key_Right, {}, UxCellPosition{3, 3}, true},
        {Qt::Key_Home, {}, UxCellPosition{3, 0}, true},
        {Qt::Key_End, {}, UxCellPosition{3, 5}, true},
        {Qt::Key_Down, Qt::ControlModifier, UxCellPosition{rows - 1, 5}, true},
        {Qt::Key_Up, Qt::ControlModifier, UxCellPosition{0, 5}, true},
        {Qt::Key_Down, Qt::AltModifier, UxCellPosition{0, 5}, false},
        {Qt::Key_Left, Qt::ControlModifier, UxCellPosition{0, 5}, false},
        {Qt::Key_A, {}, UxCellPosition{0, 5}, false},
        {Qt::Key_5, {}, UxCellPosition{0, 5}, false},
        {Qt::Key_Escape, {}, std::nullopt, true},
        {Qt::Key_Escape, {}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        window.keys.clear();
        key(c.key, c.mods);
        EXPECT_EQ(controller.selected(), c.expected) << c.key;
        // No key in the outer widget means that the table handled it.
        EXPECT_EQ(window.keys.empty(), c.handled) << c.key;
        EXPECT_EQ(controller.editing(), std::nullopt) << "typing never starts an edit";
    }
}

TEST_F(DataTable, EnterOnACellOutOfViewRevealsItAndReportsAfterTheFrame)
{
    table->setFocus();
    // The false selects without scrolling, so row 300 stays out of view and has no rectangle yet.
    controller.select(UxCellPosition{300, 4}, false);
    ASSERT_FALSE(table->cellRect({300, 4}).has_value());
    editOnActivation = false;
    key(Qt::Key_Return);
    // The cell must be scrolled into view before its rectangle is known, so the report waits for
    // the frame. An owner that places an editor or popup by that rectangle would otherwise get
    // none.
    EXPECT_TRUE(activations.empty());
    frame();
    ASSERT_EQ(activations.size(), 1u);
    EXPECT_EQ(activations[0].kind, UxCellActivation::enter);
    ASSERT_TRUE(table->cellRect({300, 4}).has_value());
    EXPECT_EQ(activations[0].rect, *table->cellRect({300, 4}));
    EXPECT_NE(cell(300, 4), nullptr);

    key(Qt::Key_Return, {}, true);  // a held key activates once
    EXPECT_EQ(activations.size(), 1u);
}

TEST_F(DataTable, ResizeHandleClampsAndRoundsAndTheWidthLastsUntilRedeclared)
{
    width = 100.4;
    table->setProps(props());
    QWidget* handle = table->resizeHandle(2);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->objectName(), "resize-c2");
    // The handle moves with the edge it drags: positions are kept on the screen.
    const QPoint start = handle->mapToGlobal(QPoint(4, 10));
    // Gives the screen point dx from the start in the handle's present coordinates. Once a drag of
    // 10 has moved the handle by 10, the same screen point lies about 10 px less far inside it.
    const auto at = [&](int dx) { return handle->mapFromGlobal(start + QPoint(dx, 0)); };
    QTest::mousePress(handle, Qt::LeftButton, {}, at(0));
    QTest::mouseMove(handle, at(10));
    EXPECT_DOUBLE_EQ(table->effectiveWidth(2), 110.4) << "fractions while dragging";
    QTest::mouseMove(handle, at(-400));
    // 100.4 - 400 is negative and is held at 80; the next move would give 1000.4 and is held at
    // 800.
    EXPECT_DOUBLE_EQ(table->effectiveWidth(2), 80);
    QTest::mouseMove(handle, at(900));
    EXPECT_DOUBLE_EQ(table->effectiveWidth(2), 800);
    // Back at 10 the width is 110.4 again, because it is counted from the start of the drag and
    // not from the last clamped width. The release then rounds it to 110.
    QTest::mouseMove(handle, at(10));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, at(10));
    EXPECT_DOUBLE_EQ(table->effectiveWidth(2), 110) << "a whole number after";
    EXPECT_EQ(table->headerCell(2)->width(), 110);

    table->setProps(props());  // same declared width: the user's stays
    EXPECT_DOUBLE_EQ(table->effectiveWidth(2), 110);
    // A different declared width replaces the one the user dragged.
    width = 150;
    table->setProps(props());
    EXPECT_DOUBLE_EQ(table->effectiveWidth(2), 150);

    table->stepColumnWidth(1, -1);
    // One step is 16, so 150 becomes 134.
    EXPECT_DOUBLE_EQ(table->effectiveWidth(1), 134);
}

TEST_F(DataTable, FewerRowsClearTheSelectionAfterTheFrame)
{
    controller.select(UxCellPosition{40, 1});
    // Drops the report of the selection just made, so that the one counted below is the clearing.
    reported.clear();
    rows = 20;
    table->setProps(props());
    // setProps leaves the stale selection for the frame to clear, so onSelectionChanged does not
    // call the owner back in the middle of its own rebuild.
    EXPECT_EQ(controller.selected(), (UxCellPosition{40, 1}));
    frame();
    EXPECT_EQ(controller.selected(), std::nullopt);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], std::nullopt);

    controller.select(UxCellPosition{2, 5});
    // The same rule for columns: column 5 does not exist among three.
    columns = 3;
    table->setProps(props());
    frame();
    EXPECT_EQ(controller.selected(), std::nullopt);
}

TEST_F(DataTable, SelectingTheSelectedCellStillRevealsIt)
{
    controller.select(UxCellPosition{200, 1}, false);
    reported.clear();
    table->verticalScrollBar()->setValue(0);
    controller.select(UxCellPosition{200, 1});
    // The selection did not change, so nothing is reported, yet the cell is scrolled into view.
    EXPECT_TRUE(reported.empty());
    EXPECT_TRUE(table->cellRect({200, 1}).has_value());
}

TEST_F(DataTable, SelectedBorderColourFollowsFocusAndHighContrast)
{
    const auto borderPixel = [&] {
        // Lets the last focus or theme change take effect before the picture is taken.
        frame();
        QWidget* w = cell(1, 1);
        const QImage img = table->viewport()->grab().toImage();
        // Samples the middle of the cell's top edge, one pixel down, where the border runs and no
        // text is drawn.
        return img.pixelColor(w->mapTo(table->viewport(), QPoint(w->width() / 2, 1)));
    };
    controller.select(UxCellPosition{1, 1});
    table->setFocus();
    const OxThemePalette light = OxThemePalette::standardLight();
    EXPECT_EQ(borderPixel(), light.accent.toQColor());
    after->setFocus();
    EXPECT_EQ(borderPixel(), light.border.toQColor());

    setContextValue(&window, OxThemeData{OxBrightness::light, OxThemePalette::highContrastPalette()});
    // With high contrast the border takes the foreground colour with or without the focus, so the
    // same value is expected twice.
    const QColor hc = OxThemePalette::highContrastPalette().foreground.toQColor();
    EXPECT_EQ(borderPixel(), hc);
    table->setFocus();
    EXPECT_EQ(borderPixel(), hc);
}

TEST_F(DataTable, PinnedAndScrolledCellsShowTheirTextInTheirOwnPlaceAtAnyScroll)
{
    // Dark pixels in the left part of a cell, where its text is drawn.
    const auto inked = [&](const QImage& img, int row, int column) {
        QWidget* w = cell(row, column);
        if (!w || !w->isVisible()) {
            return -1;
        }
        // The left 60 px of the 120 keep a neighbour's text out of the count, and the height less
        // 1 leaves out the bottom edge of the row.
        const QRect r(w->mapTo(table->viewport(), QPoint(0, 0)), QSize(60, w->height() - 1));
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = std::max(0, r.left()); x <= r.right() && x < img.width(); ++x) {
                n += qGray(img.pixel(x, y)) < 128;
            }
        }
        return n;
    };
    struct Case {
        int scroll;  // the horizontal scroll offset
        std::vector<int> columns;  // columns fully in view
    };
    // 500 px wide: the pinned column 0, then 380 px of scrolled columns of 120.
    for (const Case& c : {Case{0, {0, 1, 2, 3}}, Case{120, {0, 2, 3, 4}}, Case{240, {0, 3, 4, 5}}}) {
        table->horizontalScrollBar()->setValue(c.scroll);
        frame();
        const QImage img = table->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int row : {0, 2}) {
            for (int column : c.columns) {
                EXPECT_GT(inked(img, row, column), 0) << "row " << row << " column " << column << " at " << c.scroll;
            }
        }
    }
}

TEST_F(DataTable, ColumnLinesRunDownTheRowsWhateverTheRowHeight)
{
    const QColor line = OxThemePalette::standardLight().configTileDivider.toQColor();
    for (const double rowHeight : {36.0, 2.0, 1.0}) {
        auto p = props();
        // Set on a copy, since props() writes 36 each time.
        p.rowHeight = rowHeight;
        table->setProps(p);
        frame();
        const QImage img = table->viewport()->grab().toImage();
        // The trailing edges of the pinned column and of the first scrolled one, in the body.
        for (const int x : {119, 239}) {
            // Probes 10 px inside the top and the bottom of the body, so a line that ends early or
            // breaks up with very low rows is noticed.
            for (const int y : {UxDataTable::kHeaderHeight + 10, table->viewport()->height() - 10}) {
                EXPECT_EQ(img.pixelColor(x, y), line) << "rows of " << rowHeight << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(DataTable, HeaderTitlesAreInTheMutedTextColour)
{
    frame();
    const OxThemePalette light = OxThemePalette::standardLight();
    for (int column : {0, 1}) {
        QWidget* header = table->headerCell(column);
        ASSERT_NE(header, nullptr);
        // The darkest pixel of a title is its glyphs' solid core, in the title's colour.
        const QImage img = header->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // Starts from white, so the first pixel that is darker takes its place.
        QColor darkest = Qt::white;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < qGray(darkest.rgb()))
                    darkest = img.pixelColor(x, y);
        const QColor muted = light.textMuted.toQColor();
        // Compares grey levels with a tolerance of 6, because smoothed glyph edges may leave no
        // pixel of exactly the title's colour.
        EXPECT_LE(std::abs(qGray(darkest.rgb()) - qGray(muted.rgb())), 6)
            << column << ": " << darkest.name().toStdString() << " vs " << muted.name().toStdString();
    }
}

TEST_F(DataTable, HoverMarksTheRowAndTheHeaderClearsIt)
{
    QTest::mouseMove(cell(2, 1), {10, 10});
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    // The enter event is sent by hand so that the result does not depend on where the real pointer
    // is.
    QApplication::sendEvent(cell(2, 1), &enter);
    EXPECT_EQ(table->hoveredRow(), 2);
    QApplication::sendEvent(table->headerCell(1), &enter);
    EXPECT_EQ(table->hoveredRow(), std::nullopt);

    // Rows scrolled by the keyboard under a pointer at rest become the hovered row.
    const QPoint resting = cell(2, 1)->mapToGlobal(QPoint(10, 10));
    // The third point is the global one and is true this time: after a scroll the table has to
    // work out which row lies under a pointer that has not moved.
    QEnterEvent onCell(QPointF(10, 10), QPointF(10, 10), resting);
    QApplication::sendEvent(cell(2, 1), &onCell);
    ASSERT_EQ(table->hoveredRow(), 2);
    table->verticalScrollBar()->setValue(3 * 36);
    // Scrolling by three rows puts row 2 + 3 = 5 under the resting pointer. The cell states are
    // checked as well, as they have to follow the new row.
    EXPECT_EQ(table->hoveredRow(), 5);
    EXPECT_TRUE(static_cast<UxDataTableCell*>(cell(5, 1))->state.rowHovered);
    ASSERT_NE(cell(3, 1), nullptr);
    EXPECT_FALSE(static_cast<UxDataTableCell*>(cell(3, 1))->state.rowHovered);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(table->viewport(), &leave);
    table->verticalScrollBar()->setValue(0);
    EXPECT_EQ(table->hoveredRow(), std::nullopt) << "gone once the pointer left";
}

TEST_F(DataTable, ControlClickOnApplePlatformsOnlySelects)
{
    editOnActivation = false;
    for (const auto& [platform, activates] : {std::pair{OxTargetPlatform::macOS, false},
                                              std::pair{OxTargetPlatform::linuxDesktop, true}}) {
        // The platform is taken from the context, so both cases run on any host.
        setContextValue(&window, platform);
        activations.clear();
        // Lets the double-click window pass, so the second round cannot pair with the first.
        frame(400);
        QTest::mouseClick(cell(1, 2), Qt::LeftButton, Qt::ControlModifier, {20, 18});
        EXPECT_EQ(controller.selected(), (UxCellPosition{1, 2}));
        EXPECT_EQ(activations.size(), activates ? 1u : 0u) << int(platform);
        // Cleared so that the next round has to select the cell anew.
        controller.select(std::nullopt);
    }
}

TEST_F(DataTable, CellsTellAssistiveTechnologyWhichIsSelected)
{
    editOnActivation = false;
    controller.select(UxCellPosition{2, 1});
    QAccessibleInterface* selected = QAccessible::queryAccessibleInterface(cell(2, 1));
    QAccessibleInterface* other = QAccessible::queryAccessibleInterface(cell(3, 1));
    ASSERT_NE(selected, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(selected->role(), QAccessible::Cell);
    EXPECT_EQ(selected->text(QAccessible::Name), "2:1");
    EXPECT_TRUE(selected->state().selected);
    EXPECT_FALSE(other->state().selected);
    ASSERT_NE(other->actionInterface(), nullptr);
    other->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Pressing through the accessible action has the effect of a click: it selects the cell and
    // reports one activation.
    EXPECT_EQ(controller.selected(), (UxCellPosition{3, 1}));
    ASSERT_EQ(activations.size(), 1u);
    EXPECT_EQ(activations[0].kind, UxCellActivation::click);
}

TEST_F(DataTable, TheTableNamesItsHeadersHandlesAndCellsAsItsChildren)
{
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(table);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::Table);
    // The children begin with header and handle in pairs, column by column, so child 2 is the
    // header of column 1 and child 5 the handle of column 2.
    const auto children = table->semanticChildren();
    ASSERT_EQ(node->childCount(), static_cast<int>(children.size()));
    ASSERT_GE(children.size(), 2u);
    EXPECT_EQ(children[0], table->headerCell(0));
    EXPECT_EQ(children[1], table->resizeHandle(0));
    int cells = 0;
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        ASSERT_NE(child, nullptr) << i;
        EXPECT_EQ(child->parent(), node) << i;
        // child() and indexOfChild() must agree, as assistive technology walks the tree in both
        // directions.
        EXPECT_EQ(node->indexOfChild(child), i);
        cells += child->role() == QAccessible::Cell;
    }
    EXPECT_EQ(cells, static_cast<int>(table->builtCells().size()));
    QAccessibleInterface* header = node->child(2);
    EXPECT_EQ(header->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(header->childCount(), 0) << "the header's own content is left out";

    // The handle is adjustable: its value is the width, and a step is 16 within the bounds.
    QAccessibleInterface* handle = node->child(5);
    ASSERT_NE(handle->valueInterface(), nullptr);
    ASSERT_NE(handle->actionInterface(), nullptr);
    EXPECT_EQ(handle->text(QAccessible::Value), "120");
    // The description tells the width that the step would lead to: 120 + 16 = 136.
    EXPECT_EQ(handle->actionInterface()->localizedActionDescription(QAccessibleActionInterface::increaseAction()), "136");
    handle->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_DOUBLE_EQ(table->effectiveWidth(2), 136);
    EXPECT_EQ(handle->valueInterface()->currentValue().toDouble(), 136);
    // From 136 four steps reach the least width of 80; the others must leave it there.
    for (int i = 0; i < 60; ++i) {
        handle->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    }
    EXPECT_DOUBLE_EQ(table->effectiveWidth(2), 80) << "clamped to the least width";
    EXPECT_EQ(handle->actionInterface()->localizedActionDescription(QAccessibleActionInterface::decreaseAction()), "80");
}

// ---- editing ----

TEST_F(DataTable, EscapeNeverSubmitsAndGivesTheFocusBack)
{
    startEditing({2, 2});
    editor()->lineEdit()->setText("changed");
    key(Qt::Key_Escape);
    EXPECT_TRUE(submits.empty());
    EXPECT_EQ(controller.editing(), std::nullopt);
    // The focus is back on the table before any frame has run; the removal of the editor is
    // checked only after one.
    EXPECT_EQ(QApplication::focusWidget(), table);
    frame();
    EXPECT_EQ(cell(2, 2)->findChild<UxDataCellTextEditor*>(), nullptr);
    EXPECT_EQ(values.count({2, 2}), 0u);
}

TEST_F(DataTable, ARefusedEnterKeepsTheEditorAndAHeldEnterCommitsOnce)
{
    startEditing({1, 1});
    accept = false;
    // Kept to prove below that a refusal leaves the very same line edit in place, with its text
    // and the focus.
    QLineEdit* line = editor()->lineEdit();
    line->setText("abc");
    key(Qt::Key_Return);
    ASSERT_EQ(submits.size(), 1u);
    EXPECT_EQ(controller.editing(), (UxCellPosition{1, 1}));
    EXPECT_EQ(editor()->lineEdit(), line);
    EXPECT_EQ(line->text(), "abc");
    EXPECT_EQ(QApplication::focusWidget(), line);

    accept = true;
    key(Qt::Key_Return, {}, true);  // repeats of a held Enter do nothing
    EXPECT_EQ(submits.size(), 1u);
    // A fresh press, not a repeat, so this one submits, and the owner now accepts.
    key(Qt::Key_Return);
    ASSERT_EQ(submits.size(), 2u);
    EXPECT_EQ(submits[1], (std::pair<QString, UxCellExit>{"abc", UxCellExit::commit}));
    EXPECT_EQ(controller.editing(), std::nullopt);
    EXPECT_EQ(values[(UxCellPosition{1, 1})], "abc");

    // The table has the keys at once.
    EXPECT_EQ(QApplication::focusWidget(), table);
    // Sent with no frame in between: if the focus came back late, this key would be lost.
    key(Qt::Key_Down);
    EXPECT_EQ(controller.selected(), (UxCellPosition{2, 1}));
}

TEST_F(DataTable, EnterDuringACompositionOnlyConfirmsIt)
{
    startEditing({1, 1});
    QLineEdit* line = editor()->lineEdit();
    // The composed "ka" is only a preview in the line edit and not yet part of its text, so Enter
    // here belongs to the input method.
    QInputMethodEvent compose(QStringLiteral("ka"), {});
    QApplication::sendEvent(line, &compose);
    key(Qt::Key_Return);
    EXPECT_TRUE(submits.empty());
    EXPECT_EQ(controller.editing(), (UxCellPosition{1, 1}));
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("か"));
    QApplication::sendEvent(line, &commit);
    key(Qt::Key_Return);
    ASSERT_EQ(submits.size(), 1u);
    // Only the end is compared, because the text the cell held before may still stand in front of
    // it.
    EXPECT_TRUE(submits[0].first.endsWith(QStringLiteral("か")));
}

TEST_F(DataTable, TabMovesThroughCellsInReadingOrder)
{
    startEditing({4, columns - 1});
    key(Qt::Key_Tab);
    ASSERT_EQ(submits.size(), 1u);
    EXPECT_EQ(submits[0].second, UxCellExit::next);
    // From the last column of row 4 Tab goes on to the first column of row 5, which was not in
    // view at the start.
    EXPECT_EQ(controller.selected(), (UxCellPosition{5, 0}));
    EXPECT_TRUE(table->cellRect({5, 0}).has_value()) << "scrolled into view";
    EXPECT_EQ(QApplication::focusWidget(), table);

    startEditing({0, 0});
    // There is no cell before (0, 0), so the edit ends and the selection stays where it is.
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(controller.editing(), std::nullopt);
    EXPECT_EQ(controller.selected(), (UxCellPosition{0, 0})) << "no cell before the first";
}

TEST_F(DataTable, AnEditSurvivesScrollingAwayAndFollowsItsCell)
{
    startEditing({2, 3});
    UxDataCellTextEditor* open = editor();
    open->lineEdit()->setText("kept");
    table->verticalScrollBar()->setValue(36 * 400);
    // Row 2 is far out of view, where other cells are dropped. The cell being edited is kept, or
    // the typed text and the focus would be lost with it.
    EXPECT_EQ(editor(), open);
    EXPECT_EQ(QApplication::focusWidget(), open->lineEdit());
    EXPECT_LT(cell(2, 3)->mapTo(table->viewport(), QPoint(0, 0)).y(), 0) << "it moved with its row";
    table->verticalScrollBar()->setValue(0);
    EXPECT_EQ(editor(), open);
    EXPECT_EQ(open->lineEdit()->text(), "kept");
    // The header's 36 plus two rows of 36 put row 2 at 108 again.
    EXPECT_EQ(cell(2, 3)->mapTo(table->viewport(), QPoint(0, 0)).y(), 36 + 2 * 36);
}

TEST_F(DataTable, AnOwnerRebuildKeepsTheOpenEditor)
{
    startEditing({1, 2});
    UxDataCellTextEditor* open = editor();
    open->lineEdit()->setText("half typed");
    values[{0, 0}] = "changed elsewhere";
    // The builder would make a new editor with the stored value for (1, 2). The open one must
    // stay, since "half typed" exists nowhere else.
    table->setProps(props());
    EXPECT_EQ(editor(), open);
    EXPECT_EQ(open->lineEdit()->text(), "half typed");
    EXPECT_EQ(QApplication::focusWidget(), open->lineEdit());
    EXPECT_TRUE(submits.empty());
}

TEST_F(DataTable, ClickingAnotherCellCommitsTheEdit)
{
    startEditing({1, 1});
    editor()->lineEdit()->setText("typed");
    // The press on another cell takes the place of Enter: the open text is submitted as a commit,
    // and the clicked cell becomes the selected one.
    QTest::mousePress(cell(3, 2), Qt::LeftButton, {}, {10, 10});
    QTest::mouseRelease(cell(3, 2), Qt::LeftButton, {}, {10, 10});
    ASSERT_EQ(submits.size(), 1u);
    EXPECT_EQ(submits[0], (std::pair<QString, UxCellExit>{"typed", UxCellExit::commit}));
    EXPECT_EQ(controller.selected(), (UxCellPosition{3, 2}));
    EXPECT_EQ(controller.editing(), std::nullopt);
}

} // namespace ux_data_table_test
