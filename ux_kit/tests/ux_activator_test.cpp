/*
 * Follows a shortcut from its description to the action it runs: the combinations an activator
 * holds for macOS and for other platforms, its label, its conflicts with typing, and the
 * dispatcher's choice of a handler for a key event. The first tests call the value types directly,
 * while those on the fixture send key events to focused widgets in an active window. The
 * dispatcher is one shared instance, so the fixture collects the ids of what a test adds and
 * removes them at the end. Scope, focus and the platform set on the window together decide which
 * handler runs.
 */
#include "ox_kit/base/context_values.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ux_kit/shortcuts/ux_activator.h"
#include "ux_kit/shortcuts/ux_key_dispatcher.h"
#include "ux_kit/shortcuts/ux_shortcut_label.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace ux_activator_test {

using namespace pellavo::ox;
using namespace pellavo::ux;

constexpr auto kMac = OxTargetPlatform::macOS;
constexpr auto kLinux = OxTargetPlatform::linuxDesktop;

// The flags are positional, in the order control, shift, alt, meta: combo(u'a', false, true,
// false, true) is Meta+Shift+A.
UxKeyCombo combo(int key, bool control, bool shift, bool alt, bool meta)
{
    return {key, control, shift, alt, meta};
}

#ifdef Q_OS_MACOS
// On macOS Qt reports the Control key as MetaModifier and Command as ControlModifier, so the tests
// take the physical Control key from here.
constexpr Qt::KeyboardModifier kControl = Qt::MetaModifier;
#else
constexpr Qt::KeyboardModifier kControl = Qt::ControlModifier;
#endif

// Without text the event carries only its key code, which is what drives the matcher into its
// fallback.
QKeyEvent press(int key, Qt::KeyboardModifiers mods, const QString& text = QString())
{
    return QKeyEvent(QEvent::KeyPress, key, mods, text);
}

TEST(UxActivator, CharactersTakeTheirUsKeyAndShift)
{
    const auto plus = UxActivator::character(QStringLiteral("+"));
    // On a US keyboard "+" is Shift with "=", so the stored key is "=" with shift set. Control is
    // added for other platforms and Meta for macOS.
    EXPECT_EQ(plus.other(), combo(u'=', true, true, false, false));
    EXPECT_EQ(plus.mac(), combo(u'=', false, true, false, true));
    // The label shows the character and leaves Shift out. In "Ctrl++" the first plus joins and the
    // second is the key.
    EXPECT_EQ(UxShortcutLabel::format(plus, kMac), QStringLiteral("⌘+"));
    EXPECT_EQ(UxShortcutLabel::format(plus, kLinux), QStringLiteral("Ctrl++"));

    EXPECT_EQ(UxActivator::character(QStringLiteral("A")).mac(), combo(u'a', false, true, false, true));
    EXPECT_EQ(UxActivator::character(QStringLiteral("a")).mac(), combo(u'a', false, false, false, true));
    // A character without a US key keeps its own code point as the key and gets no shift.
    EXPECT_EQ(UxActivator::character(QStringLiteral("é")).other(), combo(0xE9, true, false, false, false));
    EXPECT_EQ(UxActivator::character(QStringLiteral("?")).other(), combo(u'/', true, true, false, false));
    // The label holds the minus sign U+2212, not the ASCII hyphen, so a comparison with a typed
    // "-" would fail.
    EXPECT_EQ(UxShortcutLabel::format(UxActivator::character(QStringLiteral("-")), kLinux),
              QStringLiteral("Ctrl+\u2212"));
    // Both sides hold the same two combinations and still differ, so equality also covers whether
    // the activator came from a character. Two made from the same character are equal and must
    // hash alike.
    EXPECT_NE(UxActivator::character(QStringLiteral("+")), UxActivator(plus.mac(), plus.other()));
    EXPECT_EQ(UxActivator::character(QStringLiteral("+")).hash(), plus.hash());
}

TEST(UxShortcutLabel, AllModifiersInPlatformOrder)
{
    // With a single combination the activator uses it on both kinds of platform.
    const UxActivator everything(combo(Qt::Key_Delete, true, true, true, true));
    EXPECT_EQ(UxShortcutLabel::format(everything, kMac), QStringLiteral("⌃⌥⇧⌘⌦"));
    EXPECT_EQ(UxShortcutLabel::format(everything, kLinux), QStringLiteral("Ctrl+Alt+Shift+Win+Del"));
    EXPECT_EQ(UxShortcutLabel::format(UxActivator(combo(Qt::Key_F5, false, true, false, false)), kLinux),
              QStringLiteral("Shift+F5"));
    EXPECT_EQ(UxShortcutLabel::format(UxActivator(combo(u's', true, false, false, false)), kLinux),
              QStringLiteral("Ctrl+S"));
    EXPECT_EQ(UxShortcutLabel::format(UxActivator(combo(Qt::Key_PageDown, false, false, false, true)), kMac),
              QStringLiteral("⌘⇟"));
}

TEST(UxTextFocus, ConflictsWithTypingKeysOnly)
{
    // Builds the usual pair, Command on macOS and Control elsewhere, with shift and alt the same
    // in both.
    const auto cmd = [](int key, bool shift = false, bool alt = false) {
        return UxActivator(combo(key, false, shift, alt, true), combo(key, true, shift, alt, false));
    };
    struct Case {
        const char* what;
        UxActivator activator;
        OxTargetPlatform platform;
        bool conflicts;
    };
    // The same activator can conflict on one platform and not on another: Control+E does on macOS
    // only. Modifiers count too, as a bare Page Down conflicts and Command+Page Down does not.
    const Case cases[] = {
        {"Command+A", cmd(u'a'), kMac, true},
        {"Command+Shift+Z", cmd(u'z', true), kMac, true},
        {"Ctrl+A", cmd(u'a'), kLinux, true},
        {"Backspace", UxActivator(combo(Qt::Key_Backspace, false, false, false, false)), kMac, true},
        {"Escape", UxActivator(combo(Qt::Key_Escape, false, false, false, false)), kLinux, true},
        {"Page Down", UxActivator(combo(Qt::Key_PageDown, false, false, false, false)), kMac, true},
        {"Control+E on macOS", UxActivator(combo(u'e', true, false, false, false)), kMac, true},
        {"Control+E elsewhere", UxActivator(combo(u'e', true, false, false, false)), kLinux, false},
        {"Control+Y elsewhere", UxActivator(combo(u'y', true, false, false, false)), kLinux, true},
        {"Command+S", cmd(u's'), kMac, false},
        {"Command+Page Down", cmd(Qt::Key_PageDown), kMac, false},
        {"Command+Option+A", cmd(u'a', false, true), kMac, false},
        {"character with Ctrl", UxActivator::character(QStringLiteral("+")), kLinux, false},
        {"character without modifier", UxActivator(combo(u'=', false, true, false, false)), kLinux, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UxTextFocus::conflicts(c.activator, c.platform), c.conflicts) << c.what;
    }
}

TEST(UxCharacterActivator, MatchesTheTypedCharacterWhicheverKey)
{
    // The platform is settled when the matcher is made: for Linux it asks for Control and refuses
    // Alt, for macOS it asks for Meta and allows Alt.
    const auto slash = UxCharacterActivator::of(UxActivator::character(QStringLiteral("/")), kLinux);
    EXPECT_FALSE(slash.allowAlt);
    // A layout that types "/" with Shift+7.
    EXPECT_TRUE(slash.accepts(press(Qt::Key_7, kControl | Qt::ShiftModifier, QStringLiteral("/"))));
    EXPECT_TRUE(slash.accepts(press(Qt::Key_Slash, kControl)));  // the fallback, no text
    EXPECT_FALSE(slash.accepts(press(Qt::Key_7, Qt::ShiftModifier, QStringLiteral("/"))));  // Control is up
    EXPECT_FALSE(slash.accepts(press(Qt::Key_7, kControl | Qt::AltModifier, QStringLiteral("/"))));
    // Control is held, but the typed text is "7", so the character does not match.
    EXPECT_FALSE(slash.accepts(press(Qt::Key_7, kControl, QStringLiteral("7"))));
    // Key, modifier and text are all right here; being a release is the only reason to refuse it.
    const QKeyEvent up(QEvent::KeyRelease, Qt::Key_Slash, kControl, QStringLiteral("/"));
    EXPECT_FALSE(slash.accepts(up));

    const auto onMac = UxCharacterActivator::of(UxActivator::character(QStringLiteral("/")), kMac);
    EXPECT_TRUE(onMac.allowAlt);
    EXPECT_TRUE(onMac.meta);
    EXPECT_NE(onMac.hash(), slash.hash());

    // A repeat triggers as the first press does.
    const QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Slash, kControl, QString(), true);
    EXPECT_TRUE(slash.accepts(repeat));
}

// Bases are built before members, so whatever WithKitApp sets up is in place when the window
// member is constructed.
class Dispatcher : public ::testing::Test, protected pellavo::ox::testing::WithKitApp {
protected:
    void SetUp() override
    {
        window.resize(300, 200);
        field = new QLineEdit(&window);
        field->setText(QStringLiteral("abc"));
        button = new QPushButton(QStringLiteral("b"), &window);
        button->move(0, 50);
        window.show();
        // Keyboard focus needs an active window, and most tests here turn on which child has it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override
    {
        // The handlers capture locals of the test body by reference, so none may stay in the
        // shared dispatcher after the test. Some ids are gone already, with a deleted scope or by
        // removing themselves, so remove has to accept an id it no longer holds.
        for (int id : ids) {
            UxKeyDispatcher::instance().remove(id);
        }
    }

    QWidget window;
    QLineEdit* field = nullptr;
    QPushButton* button = nullptr;
    std::vector<int> ids;
};

TEST_F(Dispatcher, ShortcutsStepAsideForAFocusedField)
{
    auto& d = UxKeyDispatcher::instance();
    int saved = 0, all = 0;
    ids.push_back(d.addActivator(&window, UxActivator::character(QStringLiteral("s")), [&] { ++saved; }));
    ids.push_back(d.addActivator(&window, UxActivator(combo(u'a', false, false, false, true), combo(u'a', true, false, false, false)),
                                 [&] { ++all; }));

    field->setFocus();
    EXPECT_TRUE(d.textHasFocus());
    // Ctrl+S is no editing key, so it runs although the field has focus, and no "s" gets into the
    // text.
    QTest::keyClick(field, Qt::Key_S, kControl);
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(field->text(), QStringLiteral("abc"));
    // Ctrl+A is the field's: it selects all, the activator is not run.
    QTest::keyClick(field, Qt::Key_A, kControl);
    EXPECT_EQ(all, 0);
    EXPECT_EQ(field->selectedText(), QStringLiteral("abc"));

    button->setFocus();
    EXPECT_FALSE(d.textHasFocus());
    QTest::keyClick(button, Qt::Key_A, kControl);
    EXPECT_EQ(all, 1);
    // Key-ups run nothing.
    QTest::keyRelease(button, Qt::Key_S, kControl);
    EXPECT_EQ(saved, 1);

    // A read-only field does not count as text focus, so it leaves shortcuts such as Ctrl+A to the
    // activators.
    field->setReadOnly(true);
    field->setFocus();
    EXPECT_FALSE(d.textHasFocus());
}

TEST_F(Dispatcher, InnerScopesFirstAndScopesGoWithTheirWidgets)
{
    auto& d = UxKeyDispatcher::instance();
    std::vector<QString> ran;
    const UxActivator f6(combo(Qt::Key_F6, false, false, false, false));
    ids.push_back(d.addActivator(&window, f6, [&] { ran.push_back(QStringLiteral("window")); }));
    auto* panel = new QWidget(&window);
    auto* inner = new QPushButton(QStringLiteral("i"), panel);
    panel->show();
    ids.push_back(d.addActivator(panel, f6, [&] { ran.push_back(QStringLiteral("panel")); }));
    // Counted with the window's and the panel's activators in place, but before the disabled one
    // is added.
    const int before = d.matcherCount();

    button->setFocus();
    QTest::keyClick(button, Qt::Key_F6);
    inner->setFocus();
    QTest::keyClick(inner, Qt::Key_F6);
    // Each press leaves exactly one entry: with the focus in the panel its own handler runs and
    // the window's does not run as well.
    EXPECT_EQ(ran, (std::vector<QString>{QStringLiteral("window"), QStringLiteral("panel")}));

    // A disabled activator lets the key through to the next.
    ids.push_back(d.addActivator(panel, f6, [&] { ran.push_back(QStringLiteral("off")); }, [] { return false; }));
    QTest::keyClick(inner, Qt::Key_F6);
    EXPECT_EQ(ran.back(), QStringLiteral("panel"));

    delete panel;
    // The focused button went with the panel, so the focus needs a new place before the next key.
    button->setFocus();
    QTest::keyClick(button, Qt::Key_F6);
    EXPECT_EQ(ran.back(), QStringLiteral("window"));
    // With n matchers counted earlier, the disabled one made n + 1. Deleting the panel took both
    // of its matchers, which leaves n - 1. Counting from a difference keeps the check independent
    // of matchers other code may have added.
    EXPECT_EQ(d.matcherCount(), before - 1);
}

// An activator answers the keys of its scope's platform, a character one and one
// with a combination for each kind of platform alike, and no other keys.
TEST_F(Dispatcher, AnActivatorAnswersTheKeysOfItsScopesPlatformOnly)
{
    auto& d = UxKeyDispatcher::instance();
    std::vector<QString> ran;
    ids.push_back(d.addActivator(&window, UxActivator::character(QStringLiteral("s")), [&] { ran.push_back(QStringLiteral("save")); }));
    ids.push_back(d.addActivator(&window, UxActivator(combo(Qt::Key_F5, false, false, false, true), combo(Qt::Key_F5, false, true, false, false)),
                                 [&] { ran.push_back(QStringLiteral("show")); }));
    struct Case {
        const char* name;
        OxTargetPlatform platform;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString runs; // empty: nothing
    };
    // The platform of a row is the value set on the window, not the system the test runs on. Each
    // combination is also tried on the platform it does not belong to, where nothing may run.
    const Case cases[] = {
        {"Command+S on macOS", kMac, Qt::Key_S, Qt::MetaModifier, QStringLiteral("save")},
        {"Control+S on macOS", kMac, Qt::Key_S, Qt::ControlModifier, {}},
        {"Control+S on Linux", kLinux, Qt::Key_S, Qt::ControlModifier, QStringLiteral("save")},
        {"Meta+S on Linux", kLinux, Qt::Key_S, Qt::MetaModifier, {}},
        {"Command+F5 on macOS", kMac, Qt::Key_F5, Qt::MetaModifier, QStringLiteral("show")},
        {"Shift+F5 on macOS", kMac, Qt::Key_F5, Qt::ShiftModifier, {}},
        {"Shift+F5 on Linux", kLinux, Qt::Key_F5, Qt::ShiftModifier, QStringLiteral("show")},
        {"Meta+F5 on Linux", kLinux, Qt::Key_F5, Qt::MetaModifier, {}},
        {"Control alone", kLinux, Qt::Key_Control, Qt::ControlModifier, {}},
    };
    button->setFocus();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The activators were added once, before the loop, so this shows that the platform is
        // looked up when the key arrives and not when the activator is added.
        setContextValue(&window, c.platform);
        ran.clear();
        QTest::keyClick(button, c.key, c.modifiers);
        // The whole list is compared, so a handler that ran twice would fail as well as a wrong
        // one.
        EXPECT_EQ(ran, c.runs.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.runs});
    }
}

// Matchers of different scopes, in rows and mixed, each asked only for keys going
// inside its own scope; one that removes itself and others as it is asked leaves
// the rest asked.
TEST_F(Dispatcher, EachScopeIsAskedForItsOwnKeysAndAMatcherMayRemoveOthersAsItIsAsked)
{
    auto& d = UxKeyDispatcher::instance();
    std::vector<QString> ran;
    const auto key = [](Qt::Key k) { return UxActivator(combo(k, false, false, false, false)); };
    auto* panel = new QWidget(&window);
    auto* inner = new QPushButton(QStringLiteral("i"), panel);
    auto* side = new QWidget(&window);
    auto* beside = new QPushButton(QStringLiteral("s"), side);
    panel->show();
    side->move(0, 100);
    side->show();
    // The name is captured as a pointer, which holds because callers pass string literals; the
    // list is captured by reference and has to outlive the handlers' use.
    const auto add = [&](QWidget* scope, Qt::Key k, const char* name) {
        ids.push_back(d.addActivator(scope, key(k), [&ran, name] { ran.push_back(QString::fromLatin1(name)); }));
    };
    add(&window, Qt::Key_F7, "window F7");
    add(&window, Qt::Key_F9, "window F9");
    add(panel, Qt::Key_F8, "panel F8");
    add(side, Qt::Key_F7, "side F7");
    add(side, Qt::Key_F8, "side F8");
    add(panel, Qt::Key_F7, "panel F7");
    add(side, Qt::Key_F9, "side F9");
    // The id of "side F9", a matcher in a different scope from the one that will remove it.
    const int belowRemover = ids.back();
    int removerId = 0;
    auto removals = std::make_shared<int>(0);
    // The matcher's own id is known only after addMatcher returns, so it is captured by reference.
    // The counter is held by a shared pointer and raised after the matcher removed itself, so the
    // dispatcher must keep the callable alive until the call ends.
    removerId = d.addMatcher(panel, [&d, &removerId, belowRemover, removals](const QKeyEvent& event) {
        if (event.type() == QEvent::KeyPress && event.key() == Qt::Key_F9) {
            d.remove(belowRemover);
            d.remove(removerId);
            // What it holds is still there as it ends.
            ++*removals;
        }
        // Returning false leaves the key unhandled, so the search goes on to the outer scope in
        // spite of the removals.
        return false;
    });
    ids.push_back(removerId);

    struct Case {
        QWidget* focus;
        Qt::Key key;
        const char* ran;
    };
    // The order of the last two rows matters. F9 in the panel asks the remover, which drops "side
    // F9" and itself, and "window F9" then runs. F9 in the side scope would have run "side F9" but
    // now reaches the window too.
    for (const Case& c : {Case{inner, Qt::Key_F7, "panel F7"}, Case{beside, Qt::Key_F7, "side F7"},
                          Case{inner, Qt::Key_F8, "panel F8"}, Case{beside, Qt::Key_F8, "side F8"},
                          Case{button, Qt::Key_F7, "window F7"}, Case{inner, Qt::Key_F9, "window F9"},
                          Case{beside, Qt::Key_F9, "window F9"}}) {
        SCOPED_TRACE(c.ran);
        ran.clear();
        c.focus->setFocus();
        QTest::keyClick(c.focus, c.key);
        EXPECT_EQ(ran, std::vector<QString>{QString::fromLatin1(c.ran)});
    }
    // F9 was pressed twice, but the second press went to the other scope and the matcher was gone
    // by then.
    EXPECT_EQ(*removals, 1);
}

} // namespace ux_activator_test
