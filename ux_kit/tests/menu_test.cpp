/*
 * Checks menus at two levels: plain functions that turn entry lists into native menus, filtered
 * lists and fade timings, and real panels and bars opened over a shown window. The widget tests
 * share a fixture that puts the kit clock in manual mode, so opening animations move only when a
 * test advances it, while the hover delay of submenus runs in real time. A test sends input
 * through QTest, drains the event queue, and then looks at the open menus, the focus and a log of
 * chosen labels. The list of open menus is reached through static calls, so teardown closes
 * whatever a test left open.
 */
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/menu/ux_context_menu.h"
#include "ux_kit/menu/ux_menu_animation.h"
#include "ux_kit/menu/ux_menu_bar.h"
#include "ux_kit/menu/ux_menu_model.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace menu_test {

using namespace pellavo::ux;
using pellavo::ox::KitClock;
using pellavo::ox::OxMediaSettings;
using pellavo::ox::OxTargetPlatform;

// Handling one event can post another, such as a focus change or a close, so a single pass may
// stop halfway through a chain. The 50 passes do not wait for time to go by: a timer that is not
// yet due stays pending, and tests that need one wait for it separately.
void drain()
{
    for (int i = 0; i < 50; ++i) {
        QCoreApplication::processEvents();
    }
}

// The default callback does nothing but is still callable, so the item counts as having an action.
// Passing nullptr gives an empty function instead, which is a different case for the native
// conversion.
UxMenuItem item(const QString& label, std::function<void()> onSelected = [] {},
                std::optional<UxActivator> activator = std::nullopt)
{
    UxMenuItem i;
    i.label = label;
    i.onSelected = std::move(onSelected);
    i.activator = std::move(activator);
    return i;
}

// Command+key on Apple platforms, Control+key elsewhere, as a key combination.
UxActivator primary(char16_t key)
{
    // The first combination is the Apple one and sets only the trailing meta flag; the second sets
    // only control.
    return UxActivator(UxKeyCombo{key, false, false, false, true}, UxKeyCombo{key, true});
}

// The labels of a native menu's entries, groups as "[a b]".
QString shape(const std::vector<UxNativeMenuEntry>& entries)
{
    // Submenus recurse as "Sub{...}" and provided items print their enum number, so a whole tree
    // compares as one string. The last branch assumes the only alternative left: another type
    // added to the variant would make std::get throw here.
    QStringList out;
    for (const auto& e : entries) {
        if (const auto* i = std::get_if<UxNativeMenuItem>(&e)) {
            out << i->label;
        } else if (const auto* m = std::get_if<UxNativeMenu>(&e)) {
            out << m->label + QLatin1Char('{') + shape(m->entries) + QLatin1Char('}');
        } else if (const auto* g = std::get_if<UxNativeMenuGroup>(&e)) {
            out << QLatin1Char('[') + shape(g->members) + QLatin1Char(']');
        } else {
            out << QStringLiteral("provided:%1").arg(int(std::get<UxProvidedMenuItemType>(e)));
        }
    }
    return out.join(QLatin1Char(' '));
}

// Each run of entries between dividers becomes one group, and runs without entries vanish. With a
// single run the entries sit directly in the menu with no group around them, which code that
// indexes into the entries has to allow for.
TEST(NativeMenu, DividersOnlySeparateGroupsAndOneGroupIsHeldDirectly)
{
    const UxMenuDivider d;
    struct Case {
        const char* name;
        std::vector<UxMenuEntry> entries;
        const char* expected;
    };
    // In the nested case the divider after A splits the top level into two groups, the second
    // holding the submenu and the provided item. Sub is split again by its own divider into [C]
    // and [D], since grouping is done per level.
    const Case cases[] = {
        {"stray dividers", {d, item("A"), d, d, item("B"), d}, "[A] [B]"},
        {"one group", {item("A"), item("B")}, "A B"},
        {"only dividers", {d, d}, ""},
        {"nested and provided",
         {item("A"), d, UxSubmenu{"Sub", {item("C"), d, item("D")}}, UxProvidedMenuItem{UxProvidedMenuItemType::quit}},
         "[A] [Sub{[C] [D]} provided:1]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto menu = uxNativeMenuOf(UxSubmenu{"File", c.entries});
        EXPECT_EQ(menu.label, QStringLiteral("File"));
        EXPECT_EQ(shape(menu.entries), QString::fromLatin1(c.expected));
    }
    // A disabled submenu is empty.
    EXPECT_TRUE(uxNativeMenuOf(UxSubmenu{"File", {item("A")}, std::nullopt, false}).entries.empty());
}

// A native item takes the first, Apple combination of an activator and leaves the other out:
// Delete keeps meta with Backspace, not the plain Delete key.
TEST(NativeMenu, ShortcutsAreTheMacCombinationAndDisabledItemsHaveNoCallback)
{
    UxMenuItem plus = item("Zoom in", [] {}, UxActivator::character("+"));
    UxMenuItem del = item("Delete", [] {}, UxActivator(UxKeyCombo{Qt::Key_Backspace, false, false, false, true},
                                                       UxKeyCombo{Qt::Key_Delete}));
    UxMenuItem off = item("Off");
    // Two ways for an item to be unavailable: switched off although it has a callback, and
    // switched on without one. Both must arrive with an empty callback, the only sign of it
    // checked on the native side.
    off.enabled = false;
    UxMenuItem noCallback = item("Nothing", nullptr);
    const auto menu = uxNativeMenuOf(UxSubmenu{"Edit", {plus, del, off, noCallback}});
    ASSERT_EQ(menu.entries.size(), 4u);
    const auto& p = std::get<UxNativeMenuItem>(menu.entries[0]);
    ASSERT_TRUE(p.shortcut);
    // A character shortcut keeps its character and gains meta. Shift stays off because whether a
    // plus needs it depends on the keyboard layout.
    EXPECT_EQ(p.shortcut->character, QStringLiteral("+"));
    EXPECT_TRUE(p.shortcut->combo.meta);
    EXPECT_FALSE(p.shortcut->combo.control);
    EXPECT_FALSE(p.shortcut->combo.shift);
    EXPECT_TRUE(p.onSelected);
    const auto& d = std::get<UxNativeMenuItem>(menu.entries[1]);
    EXPECT_EQ(d.shortcut, (UxNativeShortcut{std::nullopt, UxKeyCombo{Qt::Key_Backspace, false, false, false, true}}));
    EXPECT_FALSE(std::get<UxNativeMenuItem>(menu.entries[2]).onSelected);
    EXPECT_FALSE(std::get<UxNativeMenuItem>(menu.entries[3]).onSelected);
    EXPECT_FALSE(std::get<UxNativeMenuItem>(menu.entries[3]).shortcut);
}

// With a text field focused, select all and redo lose their activators while save and the bare
// character keep theirs. The redo item sits inside a submenu, so the filter has to descend.
TEST(MenuFilter, ATextFieldTakesTheShortcutsItNeedsAtAnyDepth)
{
    const std::vector<UxMenuEntry> entries = {
        item("Select all", [] {}, primary(u'a')),
        item("Save", [] {}, primary(u's')),
        item("Typed", [] {}, UxActivator::character("s")),
        UxSubmenu{"More", {item("Redo", [] {}, primary(u'y'))}},
    };
    for (bool focused : {false, true}) {
        SCOPED_TRACE(focused);
        const auto out = uxFilterMenuEntries(entries, focused, OxTargetPlatform::linuxDesktop);
        EXPECT_EQ(std::get<UxMenuItem>(out[0]).activator.has_value(), !focused);
        EXPECT_TRUE(std::get<UxMenuItem>(out[1]).activator.has_value());
        EXPECT_TRUE(std::get<UxMenuItem>(out[2]).activator.has_value());
        const auto& more = std::get<UxSubmenu>(out[3]);
        EXPECT_EQ(std::get<UxMenuItem>(more.entries[0]).activator.has_value(), !focused);
        // Only the activator is taken away; the entry keeps its place and label, so the indices
        // used above hold in both rounds.
        EXPECT_EQ(std::get<UxMenuItem>(out[0]).label, QStringLiteral("Select all"));
    }
}

TEST(MenuAnimation, EntriesFadeInOneAfterAnother)
{
    // Each entry fades over 0.4 of the animation and the starts are spread over the remaining 0.6.
    // With three entries they step by 0.3, so the last runs from 0.6 to exactly 1.0. A lone entry
    // has no step and starts at 0.
    const std::pair<double, double> three[] = {{0, 0.4}, {0.3, 0.7}, {0.6, 1.0}};
    for (int i = 0; i < 3; ++i) {
        const auto [begin, end] = uxMenuRevealInterval(i, 3);
        EXPECT_NEAR(begin, three[i].first, 1e-12);
        EXPECT_NEAR(end, three[i].second, 1e-12);
    }
    EXPECT_EQ(uxMenuRevealInterval(0, 1), std::make_pair(0.0, 0.4));
    // At progress 0.5 the three entries are in three different states: the last starts at 0.6, the
    // middle one runs from 0.3 to 0.7, and the first ended at 0.4. The middle value is only
    // bounded, which leaves the shape of the fade open.
    EXPECT_EQ(uxMenuRevealOpacity(2, 3, 0.5), 0.0);   // not started
    EXPECT_GT(uxMenuRevealOpacity(1, 3, 0.5), 0.0);   // half way through its interval
    EXPECT_LT(uxMenuRevealOpacity(1, 3, 0.5), 1.0);
    EXPECT_DOUBLE_EQ(uxMenuRevealOpacity(0, 3, 0.5), 1.0);  // done
    EXPECT_EQ(uxMenuRevealOpacity(2, 3, 1.0), 1.0);
    // The surface fades in ahead of its entries: 0.1 gives 0.3, three times the progress, and by
    // 0.5 the value is held at 1 rather than 1.5.
    EXPECT_DOUBLE_EQ(uxMenuSurfaceFade(0.1), 0.3);
    EXPECT_EQ(uxMenuSurfaceFade(0.5), 1.0);
}

// A window with a button to anchor menus and a field to type in.
class MenuWidgetTest : public ::testing::Test, public pellavo::ox::testing::WithKitApp {
protected:
    void SetUp() override
    {
        // The clock is shared by the whole process, so this must be undone in TearDown. It is set
        // before any menu opens, so that no animation starts on real time.
        KitClock::shared().setManual(true);
        window.resize(800, 600);
        auto* layout = new QVBoxLayout(&window);
        anchor = new QPushButton(QStringLiteral("anchor"), &window);
        other = new QPushButton(QStringLiteral("other"), &window);
        field = new QLineEdit(&window);
        layout->addWidget(anchor);
        layout->addWidget(other);
        layout->addWidget(field);
        // The stretch keeps the controls at the top, so a point such as (700, 550) hits the bare
        // window and no control.
        layout->addStretch(1);
        window.show();
        // Focus checks need an active window: without one, Qt reports no focus widget and
        // hasFocus() is false everywhere.
        QApplication::setActiveWindow(&window);
        drain();
    }
    void TearDown() override
    {
        // A failed ASSERT leaves a test early with its menu still open. Closing it here, while the
        // window and the log its callbacks write to still exist, keeps it out of the next test's
        // list.
        UxContextMenu::closeAll();
        drain();
        KitClock::shared().setManual(false);
    }
    // The last menu in the list is the one opened last, so with a submenu open this is the
    // submenu. It is null when nothing is open. Fetch it again after any step that may close a
    // menu, as the old panel is then gone.
    UxMenuPanel* top()
    {
        auto menus = UxContextMenu::openMenus();
        return menus.empty() ? nullptr : menus.back();
    }
    // The divider takes index 1, so Copy is views()[2]. The callbacks write to the fixture's log,
    // which shows both what was chosen and that nothing else was.
    std::vector<UxMenuEntry> threeItems()
    {
        return {item("Cut", [this] { chosen << "cut"; }), UxMenuDivider{},
                item("Copy", [this] { chosen << "copy"; })};
    }

    QWidget window;
    QPushButton* anchor = nullptr;
    QPushButton* other = nullptr;
    QLineEdit* field = nullptr;
    QStringList chosen;
};

TEST_F(MenuWidgetTest, EntryViewsDropStrayDividersAndProvidedItems)
{
    const UxMenuDivider d;
    UxMenuItem checkable = item("Grid");
    // False is not the same as unset: an unticked item is still checkable and needs room for its
    // tick, while an item with no value asks for none.
    checkable.checked = false;
    auto views = uxMenuEntryViews(&window, {d, item("A"), d, d, checkable, UxProvidedMenuItem{}, d});
    QStringList kinds;
    for (auto* v : views) {
        kinds << (v->kind() == UxMenuEntryView::Kind::divider ? QStringLiteral("-") : v->label());
    }
    // Of the seven entries three rows remain. The outer dividers and one of the doubled pair go,
    // and so does the provided item, which would otherwise leave the last divider with something
    // before it.
    EXPECT_EQ(kinds.join(' '), QStringLiteral("A - Grid"));
    // The check slot is reserved for all rows, so their labels align.
    EXPECT_TRUE(views[0]->hasLeadingSlot());
    EXPECT_TRUE(views[2]->hasLeadingSlot());
    // A row is 28 high and a divider 9; the height of a whole panel is checked against the same
    // numbers further down.
    EXPECT_EQ(views[0]->sizeHint().height(), 28);
    EXPECT_GE(views[0]->sizeHint().width(), 300);
    EXPECT_EQ(views[1]->sizeHint().height(), 9);
    // This deletes the views but leaves their pointers in the vector, so it must be filled anew
    // before it is read again.
    qDeleteAll(views);
    views = uxMenuEntryViews(&window, {item("A"), item("B")});
    EXPECT_FALSE(views[0]->hasLeadingSlot());
    qDeleteAll(views);
    // An icon on one row reserves the leading slot for the others too, just as a checkable item
    // does.
    UxSubmenu withIcon{"More", {}, pellavo::ox::OxIcons::search};
    views = uxMenuEntryViews(&window, {item("A"), withIcon});
    EXPECT_TRUE(views[0]->hasLeadingSlot());
    qDeleteAll(views);
    // Once the provided items are dropped the divider has nothing left to separate, so it goes as
    // well.
    EXPECT_TRUE(uxMenuEntryViews(&window, {UxProvidedMenuItem{}, d, UxProvidedMenuItem{}}).empty());

    // The reason shows only while the row cannot be chosen.
    UxMenuItem off = item("Paste");
    off.enabled = false;
    // Qt shows a tooltip that looks like markup as rich text, so the angle brackets must be
    // escaped to appear as typed.
    off.disabledReason = QStringLiteral("Nothing <copied>");
    UxMenuItem on = off;
    on.enabled = true;
    views = uxMenuEntryViews(&window, {off, on});
    EXPECT_EQ(views[0]->toolTip(), QStringLiteral("Nothing &lt;copied&gt;"));
    EXPECT_FALSE(views[0]->canChoose());
    EXPECT_EQ(views[1]->toolTip(), QString());
    qDeleteAll(views);
}

TEST_F(MenuWidgetTest, ChoosingRunsTheItemAndEscapeOrAPressOutsideCloses)
{
    auto closed = UxContextMenu::show(anchor, threeItems(), window.mapToGlobal(QPointF(100, 100)));
    drain();
    // The clock is manual, so without this step the panel would stay at the start of its opening
    // animation.
    KitClock::shared().advance(300);  // opened whole
    ASSERT_TRUE(top());
    EXPECT_EQ(top()->pos(), QPoint(100, 100));
    EXPECT_TRUE(top()->hasFocus());
    QTest::mouseClick(top()->views()[2], Qt::LeftButton, {}, QPoint(20, 10));
    drain();
    EXPECT_EQ(chosen, QStringList{"copy"});
    EXPECT_EQ(top(), nullptr);
    // The handle returned by show() is done once the menu has closed.
    EXPECT_TRUE(closed.isDone());

    // Gives the focus a known place before the menu takes it, so that its return after Escape can
    // be checked.
    field->setFocus();
    (void)UxContextMenu::show(anchor, threeItems(), window.mapToGlobal(QPointF(100, 100)));
    drain();
    QTest::keyClick(top(), Qt::Key_Down);
    QTest::keyClick(top(), Qt::Key_Down);
    EXPECT_EQ(top()->highlighted(), 2);  // the divider is skipped
    QTest::keyClick(top(), Qt::Key_Escape);
    drain();
    EXPECT_EQ(top(), nullptr);
    EXPECT_TRUE(field->hasFocus());  // the focus went back

    (void)UxContextMenu::show(anchor, threeItems(), window.mapToGlobal(QPointF(100, 100)));
    drain();
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(700, 550));
    drain();
    EXPECT_EQ(top(), nullptr);
    // Still the single entry from the first menu: neither Escape nor the press outside chose
    // anything.
    EXPECT_EQ(chosen, QStringList{"copy"});
}

// The arrows pass over the rows that cannot be chosen, as over dividers, both ways
// and round the ends.
TEST_F(MenuWidgetTest, ArrowsPassOverDisabledRows)
{
    // The disabled row has a working callback on purpose, so choosing it by mistake would show up
    // in the log.
    UxMenuItem off = item("Paste", [this] { chosen << "paste"; });
    off.enabled = false;
    // Starts with row 0 highlighted, so the first Down already has to move on from it.
    UxContextMenu::Options keyboard;
    keyboard.highlightFirst = true;
    (void)UxContextMenu::show(anchor,
                              {item("Cut", [this] { chosen << "cut"; }), off, UxMenuDivider{},
                               item("Copy", [this] { chosen << "copy"; }), off},
                              window.mapToGlobal(QPointF(100, 100)), keyboard);
    drain();
    ASSERT_TRUE(top());
    EXPECT_EQ(top()->highlighted(), 0);
    QTest::keyClick(top(), Qt::Key_Down);
    // The rows are Cut 0, Paste 1, divider 2, Copy 3, Paste 4, so one Down from 0 passes both 1
    // and 2. From 3, Down passes 4 and wraps to 0, and Up from 0 wraps past 4 back to 3.
    EXPECT_EQ(top()->highlighted(), 3);
    QTest::keyClick(top(), Qt::Key_Down);
    EXPECT_EQ(top()->highlighted(), 0) << "round past the disabled last row";
    QTest::keyClick(top(), Qt::Key_Up);
    EXPECT_EQ(top()->highlighted(), 3);
    QTest::keyClick(top(), Qt::Key_Return);
    drain();
    EXPECT_EQ(chosen, QStringList{"copy"});
}

// The press on the anchor counts as a press outside the menu and closes it; the release then emits
// clicked, whose handler asks for the same menu again. That one request must be swallowed, or the
// menu could never be closed from its own button.
TEST_F(MenuWidgetTest, ClickingTheOpeningControlAgainClosesItsMenuForGood)
{
    int opened = 0;
    auto open = [&] {
        (void)UxContextMenu::show(anchor, threeItems(), anchor->mapToGlobal(QPointF(0, anchor->height())));
        // show() may open nothing, so only a menu that is really up is counted.
        if (top()) {
            ++opened;
        }
    };
    QObject::connect(anchor, &QPushButton::clicked, open);
    QTest::mouseClick(anchor, Qt::LeftButton);
    drain();
    EXPECT_EQ(opened, 1);
    QTest::mouseClick(anchor, Qt::LeftButton);  // closes, and its click opens nothing
    drain();
    EXPECT_EQ(top(), nullptr);
    EXPECT_EQ(opened, 1);
    QTest::mouseClick(anchor, Qt::LeftButton);  // a later click opens again
    drain();
    EXPECT_EQ(opened, 2);
    // A press on another control closes the menu; that control's own menu opens normally.
    QObject::connect(other, &QPushButton::clicked, [&] {
        (void)UxContextMenu::show(other, threeItems(), other->mapToGlobal(QPointF(0, other->height())));
    });
    // Here the press closes the anchor's menu and the click that follows asks for a menu with a
    // different anchor, so it must not be swallowed.
    QTest::mouseClick(other, Qt::LeftButton);
    drain();
    ASSERT_TRUE(top());
    EXPECT_EQ(top()->anchor(), other);
}

TEST_F(MenuWidgetTest, ASubmenuOpensWhenThePointerRestsOnItsRowAndNotWhenItPassesOver)
{
    std::vector<UxMenuEntry> entries{item("Cut", [this] { chosen << "cut"; }),
                                     UxSubmenu{"Layout", {item("Blank", [this] { chosen << "blank"; })}},
                                     item("Copy", [this] { chosen << "copy"; })};
    (void)UxContextMenu::show(anchor, entries, window.mapToGlobal(QPointF(100, 100)));
    drain();
    KitClock::shared().advance(300);
    UxMenuPanel* menu = top();
    ASSERT_TRUE(menu);
    const auto middle = [](QWidget* w) { return w->rect().center(); };
    // Waits in real time, because the manual clock does not drive the delay before a submenu opens
    // or closes.
    const auto rest = [this] {
        QTest::qWait(350);
        drain();
    };

    // Crossing the row on the way to the next one opens nothing.
    QTest::mouseMove(menu->views()[0], middle(menu->views()[0]));
    // There is no wait between these moves, so the pointer has left the submenu's row before its
    // delay can run out.
    QTest::mouseMove(menu->views()[1], middle(menu->views()[1]));
    QTest::mouseMove(menu->views()[2], middle(menu->views()[2]));
    rest();
    EXPECT_EQ(UxContextMenu::openMenus().size(), 1u);

    // Resting on it opens it beside the row, nothing highlighted yet.
    const auto opens = [] { return QTest::qWaitFor([] { return UxContextMenu::openMenus().size() == 2; }, 3000); };
    QTest::mouseMove(menu->views()[1], middle(menu->views()[1]));
    ASSERT_TRUE(opens());
    UxMenuPanel* sub = top();
    EXPECT_EQ(sub->anchor(), menu->views()[1]);
    // A submenu opened by the pointer starts with no highlight; one opened with the Right key
    // starts on its first row, as the typed-ahead test relies on.
    EXPECT_EQ(sub->highlighted(), -1);

    // A click on the open row keeps it open; its items are chosen as usual.
    QTest::mouseClick(menu->views()[1], Qt::LeftButton, {}, middle(menu->views()[1]));
    drain();
    ASSERT_EQ(UxContextMenu::openMenus().size(), 2u);
    KitClock::shared().advance(300);
    QTest::mouseMove(sub->views()[0], middle(sub->views()[0]));
    QTest::mouseClick(sub->views()[0], Qt::LeftButton, {}, middle(sub->views()[0]));
    drain();
    // Choosing in the submenu closes the whole chain, its parent included.
    EXPECT_EQ(chosen, QStringList{"blank"});
    EXPECT_EQ(top(), nullptr);

    // Moving on to another row of the parent closes the open submenu.
    (void)UxContextMenu::show(anchor, entries, window.mapToGlobal(QPointF(100, 100)));
    drain();
    KitClock::shared().advance(300);
    menu = top();
    QTest::mouseMove(menu->views()[1], middle(menu->views()[1]));
    ASSERT_TRUE(opens());
    // The submenu does not have to close at once, so the check comes after a rest. The parent must
    // be the one menu left.
    QTest::mouseMove(menu->views()[0], middle(menu->views()[0]));
    rest();
    EXPECT_EQ(UxContextMenu::openMenus().size(), 1u);
    // The pointer leaves the spot where the next test's menu opens.
    QTest::mouseMove(&window, QPoint(700, 550));
}

TEST_F(MenuWidgetTest, MenusAnimateInUnlessMotionIsReduced)
{
    (void)UxContextMenu::show(anchor, threeItems(), window.mapToGlobal(QPointF(10, 10)));
    // Nothing is drained or advanced before these checks, so they see the very first state of the
    // animation.
    auto* panel = top();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->animation()->value(), 0.0);
    EXPECT_EQ(panel->views()[2]->opacity(), 0.0);
    // Part of the way through, the first row must be ahead of the last, which shows the stagger at
    // work in the real panel. The next 200 bring the total to 328, enough to finish.
    KitClock::shared().advance(128);
    EXPECT_GT(panel->views()[0]->opacity(), panel->views()[2]->opacity());
    KitClock::shared().advance(200);
    EXPECT_EQ(panel->animation()->value(), 1.0);
    EXPECT_EQ(panel->views()[2]->opacity(), 1.0);
    UxContextMenu::closeAll();
    drain();

    pellavo::ox::setContextValue(&window, OxMediaSettings{true});
    (void)UxContextMenu::show(anchor, threeItems(), window.mapToGlobal(QPointF(10, 10)));
    ASSERT_TRUE(top());
    // The clock has not been advanced since show(), so the panel must start at its end value.
    EXPECT_EQ(top()->animation()->value(), 1.0);
    EXPECT_EQ(top()->views()[2]->opacity(), 1.0);
    // That is 73 in all: 4 above and below, two rows of 28 and a divider of 9.
    EXPECT_EQ(top()->height(), 4 + 28 + 9 + 28 + 4);  // shown whole
}

TEST_F(MenuWidgetTest, BarShortcutsStepAsideForAFocusedTextField)
{
    int selectAll = 0;
    // Help is switched off by its last argument. It stays in the bar at index 2, so moving
    // sideways still stops there.
    UxMenuModel model;
    model.entries.push_back(UxSubmenu{"Edit", {item("Select all", [&] { ++selectAll; }, primary(u'a'))}});
    model.entries.push_back(UxSubmenu{"View", {item("Zoom", [] {})}});
    model.entries.push_back(UxSubmenu{"Help", {item("About", [] {})}, std::nullopt, false});
    auto* body = new QWidget;
    auto* inner = new QVBoxLayout(body);
    auto* text = new QLineEdit(QStringLiteral("hello"), body);
    auto* button = new QPushButton(QStringLiteral("plain"), body);
    inner->addWidget(text);
    inner->addWidget(button);
    auto* bar = new UxMenuBar(model, body, &window);
    window.layout()->addWidget(bar);
    drain();

    button->setFocus();
    drain();
    EXPECT_FALSE(bar->textFocused());
    // menus() holds the filtered entries, not the model as given, so a missing activator here
    // means that the shortcut is given up at this moment.
    EXPECT_TRUE(std::get<UxMenuItem>(bar->menus()[0].entries[0]).activator);
    QTest::keyClick(button, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selectAll, 1);

    text->setFocus();
    // Placing the cursor clears any selection, so text selected later can only come from the key
    // press.
    text->setCursorPosition(0);
    drain();
    EXPECT_TRUE(bar->textFocused());
    EXPECT_FALSE(std::get<UxMenuItem>(bar->menus()[0].entries[0]).activator);
    QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
    // The count stays at 1: the field handled Control+A itself and the bar did not run its item as
    // well.
    EXPECT_EQ(selectAll, 1);
    EXPECT_EQ(text->selectedText(), QStringLiteral("hello"));

    // Opening the in-window menu keeps the field's claim; its row shows no shortcut.
    bar->openMenu(0);
    drain();
    ASSERT_TRUE(top());
    EXPECT_TRUE(top()->hasFocus());
    // The panel now has the key focus, yet the bar must still treat the field as the one being
    // typed in. Otherwise the shortcut would come back on the row just because its menu was
    // opened.
    EXPECT_TRUE(bar->textFocused());
    EXPECT_EQ(top()->views()[0]->shortcutText(), QString());
    // Right moves to the next menu, and on round to the disabled one, which is empty.
    QTest::keyClick(top(), Qt::Key_Right);
    drain();
    EXPECT_EQ(bar->openIndex(), 1);
    QTest::keyClick(top(), Qt::Key_Right);
    drain();
    EXPECT_EQ(bar->openIndex(), 2);
    EXPECT_TRUE(top()->views().empty());
    QTest::keyClick(top(), Qt::Key_Escape);
    drain();
    EXPECT_EQ(bar->openIndex(), -1);
    EXPECT_TRUE(text->hasFocus());

    // Clicking a drop-down's control again closes its menu for good.
    QTest::mouseClick(bar->buttons()[1], Qt::LeftButton);
    drain();
    EXPECT_EQ(bar->openIndex(), 1);
    QTest::mouseClick(bar->buttons()[1], Qt::LeftButton);
    drain();
    EXPECT_EQ(bar->openIndex(), -1);
    EXPECT_EQ(top(), nullptr);
}

// A busy window reads keys typed quickly in one batch: those after the key that
// opens a menu or a submenu reach it before the window gets to do anything else,
// and go to it, not to the widget below.
TEST_F(MenuWidgetTest, KeysTypedAheadOfAMenuGoIntoIt)
{
    QStringList log;
    UxMenuModel model;
    model.entries.push_back(UxSubmenu{"File",
                                      {item("New", [&] { log << "new"; }), item("Open", [&] { log << "open"; }),
                                       UxSubmenu{"Export", {item("PDF", [&] { log << "pdf"; }),
                                                            item("Images", [&] { log << "images"; })}}}});
    model.entries.push_back(UxSubmenu{"Edit", {item("Undo", [&] { log << "undo"; })}});
    auto* body = new QPushButton(QStringLiteral("body"));
    auto* bar = new UxMenuBar(model, body, &window);
    window.layout()->addWidget(bar);
    drain();
    body->setFocus();
    drain();
    ASSERT_TRUE(body->hasFocus());

    // Each key goes to the widget with the focus at that moment, with no event
    // handled in between, as a batch is delivered.
    const auto typed = [](Qt::Key key) { QTest::keyClick(static_cast<QWidget*>(nullptr), key); };
    // The menu opens with New highlighted. Two Downs reach Export at index 2, Right opens it with
    // PDF highlighted, one more Down reaches Images and Return chooses it.
    bar->openMenu(0);
    typed(Qt::Key_Down);
    typed(Qt::Key_Down);
    typed(Qt::Key_Right);
    typed(Qt::Key_Down);
    typed(Qt::Key_Return);
    drain();
    EXPECT_EQ(log, QStringList{"images"});
    EXPECT_EQ(top(), nullptr);
    EXPECT_TRUE(body->hasFocus()) << "the focus went back";

    // The menu opened by the bar keeps the focus after its opening event, and a
    // submenu opened meanwhile keeps it from its parent.
    bar->openMenu(0);
    typed(Qt::Key_Down);
    typed(Qt::Key_Down);
    typed(Qt::Key_Right);
    drain();
    ASSERT_EQ(UxContextMenu::openMenus().size(), 2u);
    EXPECT_TRUE(top()->hasFocus());
    QTest::keyClick(top(), Qt::Key_Return);
    drain();
    // Return without another Down gives PDF, so the submenu had its first row highlighted and the
    // parent did not take the focus back during the drain.
    EXPECT_EQ(log, (QStringList{"images", "pdf"}));
}

// On macOS a native menu's key equivalent is tried before the key reaches the field as typing, so
// a text shortcut left in the menu would be taken from the field.
TEST_F(MenuWidgetTest, OnApplePlatformsTheBarBecomesNativeMenusThatDropTextShortcutsWhileTyping)
{
    UxMenuModel model;
    model.entries.push_back(UxSubmenu{"Edit", {item("Select all", [] {}, primary(u'a'))}});
    // The window carries its target platform, as the theme host sets it.
    pellavo::ox::setContextValue(&window, OxTargetPlatform::linuxDesktop);
    auto* body = new QWidget;
    auto* inner = new QVBoxLayout(body);
    auto* text = new QLineEdit(body);
    auto* button = new QPushButton(QStringLiteral("plain"), body);
    inner->addWidget(text);
    inner->addWidget(button);
    auto* bar = new UxMenuBar(model, body, &window);
    window.layout()->addWidget(bar);
    EXPECT_FALSE(bar->usesPlatformMenus());
    // The platform changes after the bar was built, so the bar has to follow the window's value
    // and not just read it once.
    pellavo::ox::setContextValue(&window, OxTargetPlatform::macOS);
    drain();
    EXPECT_TRUE(bar->usesPlatformMenus());
    EXPECT_FALSE(bar->bar()->isVisible());
    // Reads the menus afresh on each call, as they change with the focus. The item can be taken
    // directly from entries[0] because a menu with a single group has no group entry around it.
    auto shortcutOf = [&] { return std::get<UxNativeMenuItem>(bar->nativeMenus()[0].entries[0]).shortcut; };
    button->setFocus();
    drain();
    // The shortcut is optional, so it must be known to be there before the next line looks inside
    // it.
    ASSERT_TRUE(shortcutOf());
    EXPECT_TRUE(shortcutOf()->combo.meta);
    text->setFocus();
    drain();
    EXPECT_FALSE(shortcutOf());
    button->setFocus();
    drain();
    // The shortcut comes back with the focus on the button, so filtering must leave the model's
    // own activator in place.
    EXPECT_TRUE(shortcutOf());
}

} // namespace menu_test
