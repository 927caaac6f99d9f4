#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/tests/held_qt_pool.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/lists/ux_reorderable_list.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace ux_reorderable_list_test {

using namespace pellavo::ox;
using namespace pellavo::ux;

class ReorderableList : public ::testing::Test, protected pellavo::ox::testing::WithKitApp {
protected:
    void SetUp() override
    {
        KitClock::shared().setManual(true);
        setContextValue(&window, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
        window.resize(300, 400);
        list = new UxReorderableList(props(), &window);
        list->setGeometry(0, 0, 300, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override { KitClock::shared().setManual(false); }

    UxReorderableList::Props props()
    {
        UxReorderableList::Props p;
        p.itemCount = count;
        p.itemExtent = 40;
        p.itemBuilder = [](QWidget&, int i, UxReorderableItemState) {
            auto* label = new QLabel(QStringLiteral("Row %1").arg(i));
            label->setObjectName(QStringLiteral("row-%1").arg(i));
            return label;
        };
        p.onReorder = [this](int from, int to) { reorders.emplace_back(from, to); };
        p.onActivate = [this](int i) { activated.push_back(i); };
        p.onDelete = [this](int i) { deleted.push_back(i); };
        p.itemLabel = [](int i) { return QStringLiteral("Row %1").arg(i); };
        return p;
    }
    // Press on a row, then move to viewport y positions (the pointer stays grabbed
    // by the pressed row, as Qt does), optionally release at the last one.
    // Press on a row, then move to viewport y positions, optionally releasing at
    // the last. Events go where Qt would send them: to a widget that grabbed the
    // pointer, else to the pressed row.
    void drag(int row, std::vector<double> ys, bool release = true)
    {
        QWidget* r = list->row(row);
        ASSERT_NE(r, nullptr);
        QTest::mousePress(r, Qt::LeftButton, {}, QPoint(20, 20));
        for (double y : ys) {
            pointer(QEvent::MouseMove, r, y);
        }
        if (release) {
            pointer(QEvent::MouseButtonRelease, r, ys.back());
        }
    }
    void pointer(QEvent::Type type, QWidget* pressed, double y)
    {
        QWidget* target = QWidget::mouseGrabber() ? QWidget::mouseGrabber() : pressed;
        const QPoint global = list->viewport()->mapToGlobal(QPoint(20, int(y)));
        const bool release = type == QEvent::MouseButtonRelease;
        QMouseEvent e(type, target->mapFromGlobal(global), global, release ? Qt::LeftButton : Qt::NoButton,
                      release ? Qt::NoButton : Qt::LeftButton, {});
        QApplication::sendEvent(target, &e);
    }
    void key(int k, Qt::KeyboardModifiers m = {})
    {
        QTest::keyClick(list, Qt::Key(k), m);
    }

    int count = 5;
    QWidget window;
    UxReorderableList* list = nullptr;
    std::vector<std::pair<int, int>> reorders;
    std::vector<int> activated;
    std::vector<int> deleted;
};

TEST_F(ReorderableList, DropsReportTheMoveOnlyWhereItMovesSomething)
{
    struct Case {
        double releaseY;  // in the viewport; slots lie every 40 px
        std::optional<std::pair<int, int>> expected;
        bool indicator;
    };
    const Case cases[] = {
        {160, std::pair{2, 3}, true},   // slot 4, between rows 3 and 4
        {80, std::nullopt, false},      // slot 2: where it is
        {120, std::nullopt, false},     // slot 3: right after itself
        {2, std::pair{2, 0}, true},     // above the first row
        {199, std::pair{2, 4}, true},   // below the last row
    };
    for (const Case& c : cases) {
        reorders.clear();
        drag(2, {90, c.releaseY}, false);
        ASSERT_EQ(list->draggingIndex(), 2);
        EXPECT_EQ(list->indicatorVisible(), c.indicator) << c.releaseY;
        EXPECT_EQ(list->indicator()->isVisible(), c.indicator) << c.releaseY;
        EXPECT_TRUE(list->draggedCopy()->isVisible());
        pointer(QEvent::MouseButtonRelease, list->row(2), c.releaseY);
        EXPECT_FALSE(list->draggingIndex().has_value());
        if (c.expected) {
            ASSERT_EQ(reorders.size(), 1u) << c.releaseY;
            EXPECT_EQ(reorders[0], *c.expected);
            EXPECT_EQ(list->focusedIndex(), c.expected->second);
        } else {
            EXPECT_TRUE(reorders.empty()) << c.releaseY;
        }
        EXPECT_FALSE(list->draggedCopy()->isVisible());
    }
}

TEST_F(ReorderableList, AutoScrollsNearTheEdgesOnTheKitClock)
{
    count = 500;
    list->setProps(props());
    struct Case {
        double y;
        double speed;
    };
    // 16 px inside the bottom edge: half speed; at the edge and beyond it: 900 px/s.
    for (const Case& c : {Case{200 - 16, 450}, Case{200, 900}, Case{260, 900}, Case{100, 0}}) {
        list->verticalScrollBar()->setValue(0);
        QWidget* pressed = list->row(1);
        drag(1, {60, c.y}, false);
        const double before = list->scrollOffset();
        KitClock::shared().advance(500);
        EXPECT_NEAR(list->scrollOffset() - before, c.speed / 2, 8) << c.y;
        pointer(QEvent::MouseButtonRelease, pressed, c.y);
        EXPECT_FALSE(list->draggingIndex().has_value());
        reorders.clear();
    }
    // Near the top it scrolls back up.
    list->verticalScrollBar()->setValue(2000);
    const int visible = int(list->scrollOffset() / 40) + 1;
    drag(visible, {60, 0}, false);
    const double before = list->scrollOffset();
    KitClock::shared().advance(500);
    EXPECT_NEAR(before - list->scrollOffset(), 450, 8);
    QTest::keyClick(list, Qt::Key_Escape);
}

TEST_F(ReorderableList, AutoScrollStopsAtEitherEndOfTheList)
{
    // Ten rows of 40 in a 200-high view: the offset runs from 0 to 200.
    count = 10;
    list->setProps(props());
    struct Case {
        int start;
        double y;  // where the pointer is held, in the viewport
        double offset;
        int edgeRow;  // the row that lines up with the view's edge
    };
    for (const Case& c : {Case{150, 200, 200, 9}, Case{50, 0, 0, 0}}) {
        list->verticalScrollBar()->setValue(c.start);
        ASSERT_EQ(list->scrollOffset(), c.start);
        const int held = int(c.start / 40) + 2;
        QWidget* pressed = list->row(held);
        drag(held, {100, c.y}, false);
        ASSERT_TRUE(list->draggingIndex().has_value());
        KitClock::shared().advance(2000);
        EXPECT_EQ(list->scrollOffset(), c.offset) << c.y;
        EXPECT_EQ(list->verticalScrollBar()->value(), int(c.offset)) << c.y;
        QWidget* edge = list->row(c.edgeRow);
        ASSERT_NE(edge, nullptr) << c.y;
        if (c.edgeRow == 0) {
            EXPECT_EQ(edge->geometry().top(), 0);
        } else {
            EXPECT_EQ(edge->geometry().bottom(), list->viewport()->height() - 1);
        }
        pointer(QEvent::MouseButtonRelease, pressed, c.y);
        reorders.clear();
    }
}

TEST_F(ReorderableList, EscapeEndsADragWithoutReportAndStopsScrolling)
{
    count = 200;
    list->setProps(props());
    drag(1, {60, 199}, false);
    ASSERT_TRUE(list->draggingIndex().has_value());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(list->draggingIndex().has_value());
    const double offset = list->scrollOffset();
    KitClock::shared().advance(500);
    EXPECT_EQ(list->scrollOffset(), offset);
    EXPECT_TRUE(reorders.empty());
    EXPECT_FALSE(list->indicator()->isVisible());
}

TEST_F(ReorderableList, APressThatWobblesAPixelIsNoDrag)
{
    // Row 2 is pressed at viewport y 100; a drag needs more than a pixel up or down.
    const struct {
        double y;
        bool drags;
    } cases[] = {{100, false}, {101, false}, {99, false}, {102, true}, {97.5, true}};
    for (const auto& c : cases) {
        drag(2, {c.y}, false);
        EXPECT_EQ(list->draggingIndex().has_value(), c.drags) << c.y;
        pointer(QEvent::MouseButtonRelease, list->row(2), c.y);
        EXPECT_FALSE(list->draggingIndex().has_value()) << c.y;
        KitClock::shared().advance(1000);
    }
    EXPECT_TRUE(reorders.empty());
    EXPECT_TRUE(activated.empty());
}

TEST_F(ReorderableList, ClicksActivateWithinTheDoubleClickWindow)
{
    const auto click = [&](int row) {
        QTest::mouseClick(list->row(row), Qt::LeftButton, {}, QPoint(20, 20));
    };
    click(1);
    KitClock::shared().advance(400);
    click(1);
    EXPECT_EQ(activated, std::vector<int>{1});
    EXPECT_EQ(list->focusedIndex(), 1);
    EXPECT_TRUE(list->hasFocus());

    activated.clear();
    click(2);
    KitClock::shared().advance(500);
    click(2);
    EXPECT_TRUE(activated.empty());
    EXPECT_EQ(list->focusedIndex(), 2);

    click(3);
    click(4);
    EXPECT_TRUE(activated.empty()) << "two different rows";
}

TEST_F(ReorderableList, Keyboard)
{
    list->setFocus();
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        std::optional<int> focused;
    };
    const Case cases[] = {
        {Qt::Key_Down, {}, 0},  // nothing focused yet
        {Qt::Key_Down, {}, 1},
        {Qt::Key_End, {}, 4},
        {Qt::Key_Down, {}, 4},
        {Qt::Key_Home, {}, 0},
        {Qt::Key_PageDown, {}, 4},  // 200 px of 40 px rows: pages of 4
        {Qt::Key_Down, Qt::ControlModifier, 4},
        {Qt::Key_Up, Qt::ControlModifier, 4},
        {Qt::Key_PageUp, {}, 0},
    };
    for (const Case& c : cases) {
        key(c.key, c.mods);
        EXPECT_EQ(list->focusedIndex(), c.focused) << c.key;
    }
    EXPECT_TRUE(reorders.empty());

    key(Qt::Key_Up, Qt::AltModifier);  // row 0 cannot go up
    EXPECT_TRUE(reorders.empty());
    key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_EQ(reorders.size(), 1u);
    EXPECT_EQ(reorders[0], (std::pair{0, 1}));
    EXPECT_EQ(list->focusedIndex(), 1) << "the focus follows the row";
    key(Qt::Key_Up, Qt::AltModifier);
    ASSERT_EQ(reorders.size(), 2u);
    EXPECT_EQ(reorders[1], (std::pair{1, 0})) << "one row up, not two";
    EXPECT_EQ(list->focusedIndex(), 0);
    key(Qt::Key_End);
    key(Qt::Key_Down, Qt::AltModifier);  // the last row cannot go down
    EXPECT_EQ(reorders.size(), 2u);

    key(Qt::Key_Return);
    EXPECT_EQ(activated, std::vector<int>{4});
    key(Qt::Key_Backspace);
    EXPECT_EQ(deleted, std::vector<int>{4});
}

// Counts the paints a widget gets while it lives.
struct PaintCounter : QObject {
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
    int count = 0;
};

TEST_F(ReorderableList, MovingTheFocusRedrawsTheRowItLeavesAndTheOneItReaches)
{
    list->setFocus();
    key(Qt::Key_Down);
    ASSERT_EQ(list->focusedIndex(), 0);
    QApplication::processEvents();
    PaintCounter left(list->row(0));
    PaintCounter reached(list->row(1));
    key(Qt::Key_Down);
    ASSERT_EQ(list->focusedIndex(), 1);
    QApplication::processEvents();
    EXPECT_GT(left.count, 0) << "its focus ring goes";
    EXPECT_GT(reached.count, 0) << "its focus ring shows";
}

TEST_F(ReorderableList, RemovingTheFocusedRowFocusesTheNewLast)
{
    list->setFocus();
    key(Qt::Key_End);
    ASSERT_EQ(list->focusedIndex(), 4);
    count = 3;
    list->setProps(props());
    EXPECT_EQ(list->focusedIndex(), 2);
    count = 0;
    list->setProps(props());
    EXPECT_FALSE(list->focusedIndex().has_value());
}

TEST_F(ReorderableList, RowsOfferMovesToAssistiveTechnology)
{
    const auto names = [&](int row) {
        QStringList out;
        for (const auto& a : list->moveActions(row)) {
            out << a.label;
        }
        return out;
    };
    EXPECT_EQ(names(0), (QStringList{"Move down", "Move to end"}));
    EXPECT_EQ(names(2), (QStringList{"Move up", "Move down", "Move to start", "Move to end"}));
    EXPECT_EQ(names(4), (QStringList{"Move up", "Move to start"}));

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list->row(3));
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->text(QAccessible::Name), "Row 3");
    EXPECT_EQ(iface->text(QAccessible::Description), QString()) << "the label is the name only";
    ASSERT_NE(iface->actionInterface(), nullptr);
    iface->actionInterface()->doAction(QStringLiteral("Move to start"));
    ASSERT_EQ(reorders.size(), 1u);
    EXPECT_EQ(reorders[0], (std::pair{3, 0}));
}

TEST_F(ReorderableList, ContentFillsItsRowAlsoWhenTheRowIsReused)
{
    list->setProps(props());  // every row built anew on reused row widgets
    list->verticalScrollBar()->setValue(40);
    for (int i = 1; i < 5; ++i) {
        ASSERT_NE(list->row(i), nullptr) << i;
        ASSERT_NE(list->row(i)->content, nullptr) << i;
        EXPECT_EQ(list->row(i)->content->geometry(), QRect(0, 0, 300, 40)) << i;
    }
}

TEST_F(ReorderableList, AHeldEnterActivatesOnce)
{
    list->setFocus();
    key(Qt::Key_Down);
    QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(list, &held);
    EXPECT_TRUE(held.isAccepted());
    EXPECT_TRUE(activated.empty());
    key(Qt::Key_Return);
    EXPECT_EQ(activated, std::vector<int>{0});
}

TEST_F(ReorderableList, OnlyRowsInViewAreBuilt)
{
    count = 10000;
    list->setProps(props());
    EXPECT_EQ(list->findChildren<QLabel*>().size(), 5u);
    list->setFocus();
    key(Qt::Key_End);
    EXPECT_NE(list->row(9999), nullptr);
    EXPECT_EQ(list->row(0), nullptr);
    // The contents of rows scrolled out of view go with them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(list->findChildren<QLabel*>().size(), 5u);
}

// The row a drag lifts stays in the list faded: rows as tall as a slide's
// thumbnail, painted while Qt's pool is held busy (as an export's drawing
// threads hold it), on the interface thread and with the pixels of Qt's own
// opacity effect at the same opacity.
TEST_F(ReorderableList, TheFadedRowOfADragPaintsWithoutWaitingForQtsPoolWithQtsPixels)
{
    delete list;
    auto p = props();
    p.itemExtent = 160;
    list = new UxReorderableList(p, &window);
    list->setGeometry(0, 0, 300, 400);
    list->show();
    QCoreApplication::processEvents();
    drag(1, {200, 230}, false);
    QWidget* lifted = list->row(1);
    ASSERT_NE(lifted, nullptr);
    ASSERT_NE(lifted->graphicsEffect(), nullptr) << "the lifted row is not faded";
    // The copy under the pointer has a drop shadow of its own; only the faded row is looked at here.
    if (auto* copy = list->findChild<QWidget*>(QStringLiteral("UxReorderableList.dragged")))
        copy->hide();
    // Repainted where two things changed side by side over the row, as a window
    // repaints: a clip of rectangles, each a span of every row.
    const QRect at(lifted->mapTo(&window, QPoint()), lifted->size());
    const QRegion changed = QRegion(at.left(), at.top(), at.width() / 2 - 10, at.height()) +
                            QRegion(at.left() + at.width() / 2, at.top(), at.width() / 2, at.height());
    const auto shot = [&] {
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        window.render(&image, QPoint(), changed);
        return image;
    };
    pellavo::ox::testing::HeldQtPool held;
    const QImage image = shot();
    EXPECT_FALSE(held.end()) << "the faded row's painting waited for Qt's pool";
    auto* qts = new QGraphicsOpacityEffect;
    qts->setOpacity(UxReorderableList::kDraggedOpacity);
    lifted->setGraphicsEffect(qts);
    EXPECT_EQ(image, shot());
}

} // namespace ux_reorderable_list_test
