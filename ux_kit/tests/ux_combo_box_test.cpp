/*
 * Drives a UxComboBox in a small shown window and checks the text it shows, the values its owner
 * is told and the keys it lets through to the widget around it. Every test starts from a box
 * holding "10" whose owner answers a reported value by passing it back through setProps, so a
 * commit has made the round trip before the test looks at it. Input goes to the box's line edit,
 * through QTest or as a hand-built key event. The kit clock is shared and manual during a test,
 * and a frame runs when a test asks for one.
 */
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/frames/frame_clock.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/scroll/ux_scrollbar.h"
#include "ux_kit/values/ux_combo_box.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace ux_combo_box_test {

using namespace pellavo::ox;
using namespace pellavo::ux;

// Stands for the dialog around the box: records the keys that reach it.
class Dialog : public QWidget {
public:
    // Key codes in order of arrival. Qt offers a key press to the parent when the focused widget
    // ignores it, so a code in here means that the box let the key go.
    std::vector<int> keys;

protected:
    void keyPressEvent(QKeyEvent* e) override { keys.push_back(e->key()); }
};

class ComboBox : public ::testing::Test, protected pellavo::ox::testing::WithKitApp {
protected:
    void SetUp() override
    {
        // The clock is one object for the whole process, so TearDown has to switch it back or the
        // next fixture would start with stopped time.
        KitClock::shared().setManual(true);
        setContextValue(&window, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
        window.resize(400, 400);
        other = new QLineEdit(&window);
        other->setGeometry(300, 10, 60, 28);
        // The callbacks made here read box through this when they run, so it does no harm that box
        // is still null while props() builds them. The window owns the box as its parent.
        box = new UxComboBox(props(QStringLiteral("10")), &window);
        box->move(10, 10);
        window.show();
        // Focus checks such as hasFocus() hold only in an active window, so nothing may be typed
        // before this succeeds.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override { KitClock::shared().setManual(false); }
    // The owner accepts sizes 1 to 4000 and answers every change at once.
    UxComboBox::Props props(QString value)
    {
        UxComboBox::Props p;
        p.value = std::move(value);
        // The order fixes the row numbers used below: "8" is row 0, "10" row 2, "12" row 4, "96"
        // row 11, and "Auto", added last, row 12 of 13.
        for (int size : {8, 9, 10, 11, 12, 14, 18, 24, 36, 48, 72, 96}) {
            p.options.push_back(QString::number(size));
        }
        p.options.push_back(QStringLiteral("Auto"));
        // The whole text has to parse: "abc" leaves ok false and is refused, 4001 parses but is
        // out of range, and "AUTO" passes because the compare ignores case.
        p.validate = [](const QString& t) {
            bool ok = false;
            const int n = t.toInt(&ok);
            return (ok && n >= 1 && n <= 4000) || t.compare(u"auto", Qt::CaseInsensitive) == 0;
        };
        p.onChanged = [this](const QString& v) {
            reported.push_back(v);
            // The box gets new props while its own onChanged call is still running, which is how
            // an owner that answers at once behaves.
            box->setProps(props(v));
        };
        p.width = 60;
        return p;
    }
    // Selecting everything first makes the typed keys replace the old text. An empty text sends no
    // keys and leaves the old text selected, so a test that wants an empty field must press
    // Backspace afterwards.
    void type(const QString& text)
    {
        box->input()->setFocus();
        box->input()->selectAll();
        QTest::keyClicks(box->input(), text);
    }
    bool key(Qt::Key k, Qt::KeyboardModifiers m = {})
    {
        QKeyEvent press(QEvent::KeyPress, k, m);
        QApplication::sendEvent(box->input(), &press);
        // A press that ends up in Dialog also comes back accepted, since its handler does not
        // ignore it. To tell who took a key, look at window.keys as well.
        return press.isAccepted();
    }
    static void afterFrame() { pellavo::render::FrameClock::shared().runFrame(); }

    Dialog window;
    QLineEdit* other = nullptr;
    UxComboBox* box = nullptr;
    std::vector<QString> reported;
};

TEST_F(ComboBox, CommitsTrimmedValidTextAndWarnsOnRefusedText)
{
    type(QStringLiteral("  12  "));
    QTest::keyClick(box->input(), Qt::Key_Return);
    EXPECT_EQ(reported, std::vector<QString>{QStringLiteral("12")});
    EXPECT_TRUE(box->input()->hasFocus());
    afterFrame();
    EXPECT_EQ(box->text(), QStringLiteral("12"));
    // The committed text is selected as a whole, so typing straight on replaces it.
    EXPECT_EQ(box->input()->selectedText(), QStringLiteral("12"));

    type(QStringLiteral("abc"));
    QTest::keyClick(box->input(), Qt::Key_Return);
    EXPECT_TRUE(box->hasWarning());
    EXPECT_EQ(box->text(), QStringLiteral("abc"));
    // One more character makes "abcd" and takes the warning away before the next commit is tried.
    QTest::keyClicks(box->input(), QStringLiteral("d"));
    EXPECT_FALSE(box->hasWarning());
    QTest::keyClick(box->input(), Qt::Key_Return);
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_FALSE(box->hasWarning());
    EXPECT_EQ(box->text(), QStringLiteral("12"));

    // Leaving restores silently; an empty text is never accepted; the same value reports nothing.
    type(QStringLiteral("abc"));
    other->setFocus();
    EXPECT_FALSE(box->hasWarning());
    EXPECT_EQ(box->text(), QStringLiteral("12"));
    type(QString());
    // Deletes the text that type() left selected, so that Enter meets an empty field.
    QTest::keyClick(box->input(), Qt::Key_Backspace);
    QTest::keyClick(box->input(), Qt::Key_Return);
    EXPECT_TRUE(box->hasWarning());
    key(Qt::Key_Escape);
    type(QStringLiteral("12"));
    QTest::keyClick(box->input(), Qt::Key_Return);
    EXPECT_FALSE(box->hasWarning());
    // The one report is the first "12". The refused texts and the second commit of "12" added
    // none.
    EXPECT_EQ(reported.size(), 1u);

    // Escape in a clean, closed box reaches the dialog.
    QTest::keyClick(box->input(), Qt::Key_Escape);
    // A single entry for the whole test also shows that the box kept the two earlier Escapes and
    // every Enter for itself.
    EXPECT_EQ(window.keys, std::vector<int>{Qt::Key_Escape});
}

// Calling setProps directly plays an owner that changes the value by itself, with no commit before
// it. The value goes from "10" to "24", "36" and "48", and the last one arrives while "abc" is
// being typed.
TEST_F(ComboBox, AValueTheOwnerPassesShowsAtOnceUnlessTheUserIsTyping)
{
    // Not focused: the new value shows with the caret at its end.
    box->setProps(props(QStringLiteral("24")));
    EXPECT_EQ(box->text(), QStringLiteral("24"));
    EXPECT_EQ(box->input()->cursorPosition(), 2);

    // Focused but clean: the new value shows, wholly selected.
    box->input()->setFocus();
    box->setProps(props(QStringLiteral("36")));
    EXPECT_EQ(box->text(), QStringLiteral("36"));
    EXPECT_EQ(box->input()->selectedText(), QStringLiteral("36"));

    // While the user types, the typed text stays.
    type(QStringLiteral("abc"));
    box->setProps(props(QStringLiteral("48")));
    EXPECT_EQ(box->text(), QStringLiteral("abc"));
    // Leaving with a refused text shows the value passed last.
    other->setFocus();
    EXPECT_EQ(box->text(), QStringLiteral("48"));
}

TEST_F(ComboBox, TheListOpensOnTheCurrentOptionAndFollowsTyping)
{
    box->input()->setFocus();
    // Closed, Up is the input's (and reaches the dialog unused); Shift+Down is not the box's.
    key(Qt::Key_Up);
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(window.keys, (std::vector<int>{Qt::Key_Up, Qt::Key_Down}));
    window.keys.clear();
    EXPECT_FALSE(box->isListOpen());
    EXPECT_TRUE(key(Qt::Key_Down));
    ASSERT_TRUE(box->isListOpen());
    EXPECT_EQ(box->highlight(), 2);  // "10"
    EXPECT_TRUE(box->input()->hasFocus());
    key(Qt::Key_Down);
    EXPECT_EQ(box->highlight(), 3);
    // Twenty steps from row 3 would lead to row 23, far past the end, so the highlight has to stop
    // at row 12 and not wrap round.
    for (int i = 0; i < 20; ++i) {
        key(Qt::Key_Down);
    }
    EXPECT_EQ(box->highlight(), 12);  // the last row holds
    // The list scrolled the last row into view after the frame.
    afterFrame();
    QWidget* viewport = box->list()->scroller()->viewport();
    // rowRect() is in the list's coordinates, so the corner is mapped to the viewport before the
    // comparison. Only the vertical extent matters; the width of 10 is arbitrary.
    const QRect row(viewport->mapFrom(box->list(), box->list()->rowRect(12).topLeft()), QSize(10, UxComboBox::kRow));
    EXPECT_GE(row.top(), 0);
    EXPECT_LE(row.bottom(), viewport->height());

    type(QStringLiteral("1"));
    // "1" begins several options but equals none, so the highlight stays where it was. "12" equals
    // row 4 and moves it there.
    EXPECT_EQ(box->highlight(), 12);
    QTest::keyClicks(box->input(), QStringLiteral("2"));
    EXPECT_EQ(box->highlight(), 4);
    type(QStringLiteral("AUTO"));
    EXPECT_EQ(box->highlight(), 12);

    // Enter picks the highlighted row.
    key(Qt::Key_Up);
    EXPECT_EQ(box->highlight(), 11);
    EXPECT_TRUE(key(Qt::Key_Return));
    EXPECT_FALSE(box->isListOpen());
    // With the list open Enter takes the highlighted row, "96", and not the "AUTO" still standing
    // in the field.
    EXPECT_EQ(reported, std::vector<QString>{QStringLiteral("96")});

    // Escape closes an open list first.
    key(Qt::Key_Down);
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_FALSE(box->isListOpen());
    EXPECT_TRUE(window.keys.empty());

    // The chevron toggles; with no options nothing opens.
    QTest::mouseClick(box->chevron(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(box->isListOpen());
    QTest::mouseClick(box->chevron(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(box->isListOpen());
    auto empty = props(QStringLiteral("10"));
    empty.options.clear();
    box->setProps(empty);
    key(Qt::Key_Down);
    QTest::mouseClick(box->chevron(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(box->isListOpen());
}

TEST_F(ComboBox, AClickOnARowPicksItAndAClickOutsideClosesTheList)
{
    box->input()->setFocus();
    key(Qt::Key_Down);
    ASSERT_TRUE(box->isListOpen());
    auto* list = box->list();
    // The box stands at (10, 10) in the window, and the list starts at the same x, 2 px below the
    // box's lower edge.
    EXPECT_EQ(list->geometry().topLeft(), QPoint(10, 10 + UxComboBox::kHeight + 2));
    EXPECT_EQ(list->width(), UxComboBox::kListMinWidth);
    EXPECT_EQ(list->height(), UxComboBox::kListMaxHeight);
    QWidget* under = list->childAt(list->rowRect(0).center());
    ASSERT_NE(under, nullptr);
    // The click is sent to the deepest child at that point, as a real click would be, so the point
    // is mapped into that child first.
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(list, list->rowRect(0).center()));
    EXPECT_EQ(reported, std::vector<QString>{QStringLiteral("8")});
    EXPECT_FALSE(box->isListOpen());
    EXPECT_TRUE(box->input()->hasFocus());

    key(Qt::Key_Down);
    ASSERT_TRUE(box->isListOpen());
    // The point has to miss both the box and the open list for this to count as a click outside.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(200, 350));
    EXPECT_FALSE(box->isListOpen());
}

// The list is the kit's raised surface: its outline is not painted over by the
// rows, and it scrolls with the kit's bar, not the style's.
TEST_F(ComboBox, TheOpenListShowsTheSurfaceOutlineAndTheKitScrollbar)
{
    box->input()->setFocus();
    key(Qt::Key_Down);
    ASSERT_TRUE(box->isListOpen());
    QScrollArea* scroller = box->list()->scroller();
    EXPECT_NE(UxScrollbar::of(scroller), nullptr);
    EXPECT_FALSE(scroller->verticalScrollBar()->isVisible());
    // grab() paints the list together with its children, so rows drawn over the outline would show
    // up in the picture.
    const QImage image = box->list()->grab().toImage();
    const int y = box->list()->rowRect(1).center().y();
    const QColor edge = image.pixelColor(0, y);
    // Row 1 is not the current option, and one pixel below its top the bare surface colour is
    // expected.
    const QColor inside = image.pixelColor(image.width() / 2, box->list()->rowRect(1).top() + 1);
    EXPECT_EQ(inside, OxThemePalette::standardLight().surface.toQColor());
    EXPECT_NE(edge, inside);
}

// Each painted row is a button node of the list: named by its option, selected
// for the current one, and its press picks it.
TEST_F(ComboBox, ListRowsAreButtonsThatPickForAssistiveTechnology)
{
    box->input()->setFocus();
    key(Qt::Key_Down);
    ASSERT_TRUE(box->isListOpen());
    QWidget* rows = box->list()->scroller()->widget();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(rows);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    ASSERT_EQ(list->childCount(), 13);
    QAccessibleInterface* ten = list->child(2);
    ASSERT_NE(ten, nullptr);
    EXPECT_EQ(ten->role(), QAccessible::Button);
    EXPECT_EQ(ten->text(QAccessible::Name), QStringLiteral("10"));
    EXPECT_TRUE(ten->state().selected);
    EXPECT_EQ(ten->parent(), list);
    EXPECT_EQ(list->indexOfChild(ten), 2);
    EXPECT_EQ(list->child(2), ten) << "a row keeps its node";
    QAccessibleInterface* auto_ = list->child(12);
    ASSERT_NE(auto_, nullptr);
    EXPECT_FALSE(auto_->state().selected);
    // Both rect() and childAt() work in screen coordinates, so the centre can be passed on without
    // mapping.
    EXPECT_EQ(list->childAt(auto_->rect().center().x(), auto_->rect().center().y()), auto_);
    ASSERT_NE(auto_->actionInterface(), nullptr);
    auto_->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(reported, std::vector<QString>{QStringLiteral("Auto")});
    EXPECT_FALSE(box->isListOpen());
}

} // namespace ux_combo_box_test
