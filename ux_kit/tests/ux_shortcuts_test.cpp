/*
 * Tests how a shortcut scope turns key presses into named intents, and how it shares keys and
 * focus with the widgets inside it. The scope wraps a body with a text field and a button, and its
 * handlers append their names to one list that the tests compare. A key has to reach a focused
 * widget within the scope to run anything, so the tests set the focus first, and the last one
 * checks that lost focus returns to a place where keys work.
 */
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/overlay_host.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/shortcuts/ux_shortcuts.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace ux_shortcuts_test {

using namespace pellavo::ox;
using namespace pellavo::ux;

class Shortcuts : public ::testing::Test, protected pellavo::ox::testing::WithKitApp {
protected:
    void SetUp() override
    {
        setContextValue(&window, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
        // The layout makes the field and the button children of the body, which the scope then
        // wraps, so a key pressed in either of them can travel up to the scope.
        auto* body = new QWidget;
        auto* layout = new QVBoxLayout(body);
        field = new QLineEdit(QStringLiteral("hello"));
        plain = new UxButton({.label = QStringLiteral("Plain"), .onPressed = [] {}});
        layout->addWidget(field);
        layout->addWidget(plain);
        scope = new UxShortcuts(body, &window);
        scope->setGeometry(0, 0, 400, 200);
        // Ctrl+A and Ctrl+K as keys, Ctrl+= as a typed character.
        scope->setBindings({{QStringLiteral("selectAll"), UxActivator(UxKeyCombo{'a', false, false, false, true}, UxKeyCombo{'a', true})},
                            {QStringLiteral("link"), UxActivator(UxKeyCombo{'k', false, false, false, true}, UxKeyCombo{'k', true})},
                            {QStringLiteral("zoomIn"), UxActivator::character(QStringLiteral("="))}},
                           {{QStringLiteral("selectAll"), [this] { ran << QStringLiteral("selectAll"); }},
                            {QStringLiteral("link"), [this] { ran << QStringLiteral("link"); }},
                            {QStringLiteral("zoomIn"), [this] { ran << QStringLiteral("zoomIn"); }}});
        window.resize(400, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
    }

    QWidget window;
    // These pointers are set anew whenever SetUp runs, which the focus test does more than once,
    // so read them at the time of use.
    UxShortcuts* scope = nullptr;
    QLineEdit* field = nullptr;
    UxButton* plain = nullptr;
    QStringList ran;
};

// Of the three bindings, select all is the one that QLineEdit also handles itself. The
// pass-through leaves it to the field while the field has the focus, and the same key runs the
// intent when the button has it.
TEST_F(Shortcuts, AFocusedFieldKeepsItsEditingKeysWhileOtherBindingsRun)
{
    // Only the binding a text field needs for itself passes through.
    ASSERT_EQ(scope->passThrough().size(), 1u);

    struct Case {
        const char* what;
        bool inField;
        int key;
        Qt::KeyboardModifiers mods;
        QStringList intents;
        bool textSelected;
    };
    // The last row adds Alt to a bound key and expects nothing to run, so a modifier too many must
    // prevent a match.
    const Case cases[] = {
        {"Ctrl+A in the field selects its text", true, Qt::Key_A, Qt::ControlModifier, {}, true},
        {"Ctrl+A elsewhere runs the intent", false, Qt::Key_A, Qt::ControlModifier, {QStringLiteral("selectAll")}, false},
        {"Ctrl+K is no editing key: it runs in the field", true, Qt::Key_K, Qt::ControlModifier, {QStringLiteral("link")}, false},
        {"a character binding matches by character", false, Qt::Key_Equal, Qt::ControlModifier, {QStringLiteral("zoomIn")}, false},
        {"Ctrl+Alt+A is no binding", false, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier, {}, false},
    };
    for (const auto& c : cases) {
        // The cases share one field and one list. Without this reset the text selected by the
        // first case and the intents already run would count against the next one.
        ran.clear();
        field->deselect();
        QWidget* target = c.inField ? static_cast<QWidget*>(field) : plain;
        target->setFocus();
        ASSERT_TRUE(target->hasFocus()) << c.what;
        QTest::keyClick(target, static_cast<Qt::Key>(c.key), c.mods);
        EXPECT_EQ(ran, c.intents) << c.what;
        EXPECT_EQ(field->selectedText() == QStringLiteral("hello"), c.textSelected) << c.what;
    }
}

TEST_F(Shortcuts, NewBindingsReplaceTheOldOnesAndAScopeWithoutFocusTakesIt)
{
    // This replaces the whole set, so Ctrl+A no longer has a binding and nothing is left to pass
    // through to a field.
    scope->setBindings({{QStringLiteral("link"), UxActivator(UxKeyCombo{'k', true})}},
                       {{QStringLiteral("link"), [this] { ran << QStringLiteral("link"); }}});
    EXPECT_TRUE(scope->passThrough().empty());
    plain->setFocus();
    QTest::keyClick(plain, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(plain, Qt::Key_K, Qt::ControlModifier);
    // Ctrl+A was pressed first, so a surviving old binding would show up here as a second entry.
    EXPECT_EQ(ran, QStringList{QStringLiteral("link")});

    // A window whose focus nobody holds gives it to the scope, so its keys still arrive.
    QWidget other;
    // The body is a plain widget that takes no focus, which leaves the scope as the candidate.
    auto* second = new UxShortcuts(new QWidget, &other);
    second->setBindings({{QStringLiteral("link"), UxActivator(UxKeyCombo{'k', true})}},
                        {{QStringLiteral("link"), [this] { ran << QStringLiteral("second"); }}});
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    QApplication::setActiveWindow(&other);
    // This asks the window for its own focus widget, so it tells which widget the window would
    // send keys to.
    EXPECT_EQ(other.focusWidget(), second);
    QTest::keyClick(second, Qt::Key_K, Qt::ControlModifier);
    // The list still holds the entry from the first window, so the last one is compared.
    EXPECT_EQ(ran.back(), QStringLiteral("second"));
}

TEST_F(Shortcuts, FocusLeftNowhereComesBackToTheHomeAndKeysArriveAgain)
{
    // Keys go where the platform sends them: the focused widget, else the window.
    const auto press = [this](int key) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &window, Qt::Key(key), Qt::ControlModifier);
    };
    // Handling one event can post others, so several rounds are run to let a focus change and its
    // follow-ups finish.
    const auto settled = [] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    struct Case {
        const char* what;
        bool home;
        std::function<void()> loseFocus;
    };
    // The lambdas capture the fixture and not the field, so they act on the widgets made by the
    // latest SetUp.
    const Case cases[] = {
        {"the focused field goes", true, [this] { delete field; field = nullptr; }},
        {"a dialog gives the focus back to a field hidden meanwhile", true,
         [this] {
             // The dialog takes the focus from the field. Hiding the field while the dialog is
             // open means that pop() has no visible widget to give the focus back to, and the home
             // has to step in.
             auto* route = new OverlayRoute(new UxButton({.label = QStringLiteral("OK"), .onPressed = [] {}}), {});
             (void)OverlayHost::of(&window)->push(route);
             field->hide();
             route->pop();
         }},
        {"the focus sits on the window", false, [this] { window.setFocus(); }},
    };
    for (const Case& c : cases) {
        if (&c != cases) {
            // The old scope goes before SetUp adds a new one to the same window, so two scopes
            // never compete for the focus and the keys. The first case uses what the fixture
            // already built.
            delete scope;
            SetUp();
            scope->show(); // made in a window already shown
        }
        // With a home the focus should return to the button; with an empty function the scope
        // itself takes it.
        scope->setFocusHome(c.home ? UxShortcuts::FocusHome([this] { return static_cast<QWidget*>(plain); })
                                   : UxShortcuts::FocusHome());
        field->setFocus();
        settled();
        // Without this check a case could pass although the field never had the focus to lose.
        ASSERT_EQ(QApplication::focusWidget(), field) << c.what;
        c.loseFocus();
        settled();
        EXPECT_EQ(QApplication::focusWidget(), c.home ? static_cast<QWidget*>(plain) : scope) << c.what;
        ran.clear();
        press(Qt::Key_K);
        EXPECT_EQ(ran, QStringList{QStringLiteral("link")}) << c.what;
    }
}

} // namespace ux_shortcuts_test
