/*
 * Checks a dropdown button and the menu it opens: the text and colour it shows, mouse and keyboard
 * opening, choosing, closing, context changes in mid-animation, and the disabled and
 * throwing-owner cases. The fixture puts one dropdown in a shown, active window and switches the
 * shared clock to manual, so a test moves the animations itself with `advance`. A test sends input
 * or new props, calls `settle` to run queued events, then reads the dropdown, its menu or grabbed
 * pixels. Choices are appended to `chosen` but not written back, so the dropdown's value changes
 * only when a test sets it.
 */
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/fields/ux_dropdown.h"
#include "ux_kit/menu/ux_context_menu.h"
#include "ux_kit/menu/ux_menu_animation.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

namespace ux_dropdown_test {

using namespace pellavo::ox;
using namespace pellavo::ux;

void settle()
{
    // Handlers can post further events while one pass runs, so the queue is pumped several times.
    // This does not move the manual clock: a test that waits for an animation must call `advance`
    // as well.
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
    }
}

// Base classes are constructed before members, so whatever the `WithKitApp` constructor prepares
// exists before `window`, a QWidget, is built. GoogleTest makes a new fixture for each test, so
// `chosen` starts empty and the value starts at "fit".
class Dropdowns : public ::testing::Test, protected pellavo::ox::testing::WithKitApp {
protected:
    void SetUp() override
    {
        KitClock::shared().setManual(true);
        setContextValue(&window, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
        auto* layout = new QVBoxLayout(&window);
        // The value "fit" matches the third entry, index 2, which the keyboard test relies on. The
        // callback only records what it gets.
        dropdown = new UxDropdown(
            {.value = QStringLiteral("fit"),
             .items = {{QStringLiteral("none"), QStringLiteral("Do not autofit")},
                       {QStringLiteral("shrink"), QStringLiteral("Shrink text on overflow")},
                       {QStringLiteral("fit"), QStringLiteral("Resize shape to fit text")}},
             .onChanged = [this](const QVariant& v) { chosen.push_back(v.toString()); },
             .placeholder = QStringLiteral("Mixed"),
             .semanticLabel = QStringLiteral("Autofit")},
            &window);
        layout->addWidget(dropdown, 0, Qt::AlignLeft | Qt::AlignTop);
        layout->addStretch(1);
        window.resize(600, 400);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // A widget reports `hasFocus()` only inside the active window, so the focus checks depend
        // on this call and on the events pumped after it.
        QApplication::setActiveWindow(&window);
        settle();
    }
    void TearDown() override
    {
        // Open menus are tracked outside the fixture, in `UxContextMenu::openMenus()`, so one left
        // open here could show up in the next test. The shared clock is likewise returned to
        // normal below.
        UxContextMenu::closeAll();
        settle();
        KitClock::shared().setManual(false);
    }
    void setValue(QVariant value)
    {
        // Edits a copy of the current props, so the items, callback and placeholder survive the
        // change of value.
        auto props = dropdown->dropdownProps();
        props.value = std::move(value);
        dropdown->setDropdownProps(props);
    }
    // Which rows of the open menu show the check mark.
    std::vector<bool> checks() const
    {
        // Gives one flag per row in menu order. A row without an item, or whose item leaves
        // `checked` unset, counts as unchecked.
        std::vector<bool> out;
        for (auto* view : dropdown->menu()->views()) {
            out.push_back(view->item() && view->item()->checked.value_or(false));
        }
        return out;
    }

    QWidget window;
    UxDropdown* dropdown = nullptr;
    std::vector<QString> chosen;
};

TEST_F(Dropdowns, AValueInNoEntryShowsThePlaceholderMutedAndOpensOnTheFirstEntry)
{
    const auto& palette = OxThemePalette::standardLight();
    EXPECT_EQ(dropdown->shownText(), QStringLiteral("Resize shape to fit text"));
    EXPECT_EQ(dropdown->textColor(), palette.foreground);
    EXPECT_EQ(dropdown->height(), UxDropdown::kHeight);
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(dropdown);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Autofit"));
    EXPECT_EQ(node->text(QAccessible::Value), QStringLiteral("Resize shape to fit text"));

    // "mixed" equals none of the three item values, so the index becomes -1 and the placeholder
    // replaces the label. The accessible node fetched earlier is read again to see that it follows
    // the change.
    setValue(QStringLiteral("mixed"));
    EXPECT_EQ(dropdown->chosenIndex(), -1);
    EXPECT_EQ(dropdown->shownText(), QStringLiteral("Mixed"));
    EXPECT_EQ(dropdown->textColor(), palette.textMuted);
    // The placeholder is no value.
    EXPECT_EQ(node->text(QAccessible::Value), QString());

    QTest::mouseClick(dropdown, Qt::LeftButton);
    settle();
    ASSERT_TRUE(dropdown->isMenuOpen());
    EXPECT_EQ(dropdown->menu()->highlighted(), 0);
    EXPECT_EQ(checks(), (std::vector<bool>{false, false, false}));
    // 2 px below the button, its left edge under the button's.
    const QPoint below = dropdown->mapToGlobal(QPoint(0, dropdown->height() + UxDropdown::kMenuGap));
    EXPECT_EQ(dropdown->menu()->mapToGlobal(QPoint(0, 0)), below);
    // A mouse click does not take the focus from where it was.
    EXPECT_FALSE(dropdown->hasFocus());
}

TEST_F(Dropdowns, TheKeyboardOpensOnTheChosenEntryAndChoosingItAgainReportsAgain)
{
    dropdown->setFocus(Qt::TabFocusReason);
    QTest::keyClick(dropdown, Qt::Key_Space);
    settle();
    auto* menu = dropdown->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->highlighted(), 2);
    EXPECT_EQ(checks(), (std::vector<bool>{false, false, true}));
    // The menu opens with the kit's menu animation.
    EXPECT_LT(menu->animation()->value(), 1.0);
    // One full duration takes the opening animation to exactly 1.0; before this the manual clock
    // has stood still since the key press.
    KitClock::shared().advance(UxMenuAnimation::kDurationMs);
    settle();
    EXPECT_EQ(menu->animation()->value(), 1.0);

    ASSERT_TRUE(menu->hasFocus());
    QTest::keyClick(menu, Qt::Key_Return);
    settle();
    EXPECT_EQ(chosen, (std::vector<QString>{"fit"}));
    EXPECT_FALSE(dropdown->isMenuOpen());
    EXPECT_TRUE(dropdown->hasFocus());

    // The owner never stored the reported "fit", so the menu opens on index 2 again. Up moves to
    // index 1, and Return reports "shrink" as the second entry of `chosen`.
    QTest::keyClick(dropdown, Qt::Key_Space);
    settle();
    ASSERT_TRUE(dropdown->isMenuOpen());
    QTest::keyClick(dropdown->menu(), Qt::Key_Up);
    QTest::keyClick(dropdown->menu(), Qt::Key_Return);
    settle();
    EXPECT_EQ(chosen, (std::vector<QString>{"fit", "shrink"}));
}

TEST_F(Dropdowns, ClickingTheButtonOfAnOpenMenuClosesIt)
{
    QTest::mouseClick(dropdown, Qt::LeftButton);
    settle();
    ASSERT_TRUE(dropdown->isMenuOpen());
    // The second click must leave the menu closed, not close it and open it again, and must not
    // count as a choice.
    QTest::mouseClick(dropdown, Qt::LeftButton);
    settle();
    EXPECT_FALSE(dropdown->isMenuOpen());
    EXPECT_TRUE(UxContextMenu::openMenus().empty());
    EXPECT_TRUE(chosen.empty());
}

TEST_F(Dropdowns, AContextChangeDuringTheHoverEaseShowsTheNewLookAtOnce)
{
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // Each change arrives while the fill is still easing towards the hover look, the moment when
    // an old animation could keep running on outdated colours.
    const Case cases[] = {
        {"reduced motion turned on", [this] { setContextValue(&window, OxMediaSettings{true}); }},
        {"dark theme", [this] { setContextValue(&window, OxThemeData{OxBrightness::dark, OxThemePalette::standardDark()}); }},
    };
    // Inside the rounded face, above the text.
    const auto fill = [&] { return dropdown->grab().toImage().pixelColor(dropdown->width() / 2, 3); };
    for (const Case& c : cases) {
        // Both context values are reset each round, or the reduced motion set by the first case
        // would carry over into the dark theme case. Advancing 200 ms then lets any remaining ease
        // finish before `rest` is sampled.
        setContextValue(&window, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
        setContextValue(&window, OxMediaSettings{false});
        KitClock::shared().advance(200);
        settle();
        const QColor rest = fill();
        QEnterEvent enter(QPointF(5, 5), dropdown->mapToGlobal(QPointF(5, 5)), dropdown->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(dropdown, &enter);
        KitClock::shared().advance(40);
        ASSERT_NE(fill(), rest) << c.what;  // easing towards the hover look
        c.change();
        settle();
        // `now` is taken without moving the clock after the change. If the fill were still easing,
        // the sample taken 200 ms later would differ from it.
        const QColor now = fill();
        KitClock::shared().advance(200);
        settle();
        EXPECT_EQ(now, fill()) << c.what;
        // Ends the hover, so the next round starts from the resting look.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(dropdown, &leave);
    }
}

TEST_F(Dropdowns, WithoutOnChangedItIsDisabledAndAFailingOwnerLeavesItWorking)
{
    auto props = dropdown->dropdownProps();
    props.onChanged = nullptr;
    dropdown->setDropdownProps(props);
    QTest::mouseClick(dropdown, Qt::LeftButton);
    settle();
    EXPECT_FALSE(dropdown->isMenuOpen());
    EXPECT_TRUE(dropdown->states().disabled);
    EXPECT_EQ(dropdown->textColor(), OxThemePalette::standardLight().textMuted);
    EXPECT_EQ(UxDropdown::backgroundOf(OxThemePalette::standardLight(), dropdown->states()),
              OxThemePalette::standardLight().disabledFill);
    // The fill eases to the disabled one.
    KitClock::shared().advance(200);
    settle();
    // The disabled fill is translucent: it shows over what the grab paints behind.
    const QImage shot = dropdown->grab().toImage();
    const QColor behind = dropdown->palette().window().color();
    const auto fill = OxThemePalette::standardLight().disabledFill;
    const QColor seen = shot.pixelColor(dropdown->width() / 2, 3);
    // Source-over blending on channels from 0 to 1: alpha 0.5 with a fill of 0.2 over 1.0 gives
    // 0.5 * 0.2 + 0.5 * 1.0 = 0.6. The tolerance is one and a half steps of an 8-bit channel.
    EXPECT_NEAR(seen.redF(), fill.a * fill.r + (1 - fill.a) * behind.redF(), 1.5 / 255);
    EXPECT_NEAR(seen.blueF(), fill.a * fill.b + (1 - fill.a) * behind.blueF(), 1.5 / 255);

    int calls = 0;
    props.onChanged = [&](const QVariant&) {
        ++calls;
        throw std::runtime_error("owner failed");
    };
    dropdown->setDropdownProps(props);
    // The second round is the real check: the menu must open, close and report again after the
    // callback has already thrown once.
    for (int round = 0; round < 2; ++round) {
        QTest::mouseClick(dropdown, Qt::LeftButton);
        settle();
        ASSERT_TRUE(dropdown->isMenuOpen()) << round;
        KitClock::shared().advance(UxMenuAnimation::kDurationMs);
        settle();
        auto* row = dropdown->menu()->views()[0];
        QTest::mouseClick(row, Qt::LeftButton);
        settle();
        EXPECT_FALSE(dropdown->isMenuOpen()) << round;
    }
    EXPECT_EQ(calls, 2);
}

} // namespace ux_dropdown_test
