// The toolbar's text group on a real text shape: the size box, the list toggles
// and the indent limit, each reaching the text through the text editing.
#include "desktop/features/context_toolbar/context_toolbar.h"

#include "desktop/features/properties/object_actions.h"
#include "desktop/tests/desktop_support.h"
#include "engine/tests/text_edit_fixture.h"
#include "ux_kit/toasts/ux_toast.h"
#include "ux_kit/toolbar/ux_toolbar_items.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace context_toolbar_text_test {

using namespace pellavo::desktop;
using namespace text_deck;

namespace {

// The bases are constructed in the order written, so GuiFirst is complete before TextDeck and
// before the widgets held as members. Each test builds its own Tab and looks controls up by object
// name.
struct Tab : apptest::GuiFirst, TextDeck {
    explicit Tab(const std::vector<EntityRef>& objects) : TextDeck(objects)
    {
        window.resize(1600, 60);
        // The window is the parent of the bar and deletes it, so bar stays a plain pointer. The
        // window is declared after actions and is therefore destroyed first, which means the bar
        // is gone before the actions it points to.
        bar = new ContextToolbar({.actions = &actions}, &window);
        bar->resize(1600, 40);
        window.show();
    }
    template <class W = QWidget>
    W* control(const char* key)
    {
        W* found = nullptr;
        // Polls for up to 5 seconds, because the control may appear only after events have been
        // handled. On a timeout the result is null.
        apptest::spinUntil([&] { return (found = window.findChild<W*>(QString::fromLatin1(key))) != nullptr; }, 5000);
        return found;
    }
    // The control as rebuilt after the last change.
    template <class W = QWidget>
    W* fresh(const char* key)
    {
        // The rebuild comes first, so the lookup sees the state after the last edit. The tests
        // fetch a control again after a change and do not keep the earlier pointer.
        bar->rebuild();
        return control<W>(key);
    }
    // The sizes of the runs, equal neighbours being merged by the edit.
    QSet<int> sizes()
    {
        // Sizes are in hundredths of a point, so 12 pt is 1200. A run without a size of its own
        // adds -1, which keeps it apart from runs that have one. The shape is always looked up as
        // "t", the id the tests give it.
        QSet<int> out;
        const auto shape = ed.document.current().find<ShapeObject>(QStringLiteral("t"));
        for (const auto& paragraph : shape->text()->paragraphs())
            for (const auto& run : paragraph->runs)
                out.insert(run->props->size.value_or(-1));
        return out;
    }
    pellavo::ux::UxToastService toasts;
    ObjectServices services{nullptr, nullptr, &toasts};
    ObjectActions actions{[](const QString&, const QByteArray&) {}, ed.controller, services};
    QWidget window;
    ContextToolbar* bar = nullptr;
};

// The first paragraph mixes 12 and 18 pt and the second is 12 pt throughout, so an edit has to
// reach across both runs and paragraphs before one size is left.
Ref<TextBody> twoSizes()
{
    return body({{Run{QStringLiteral("small "), runProps([](RunProps& p) { p.size = 1200; })},
                  Run{QStringLiteral("large"), runProps([](RunProps& p) { p.size = 1800; })}},
                 {Run{QStringLiteral("second"), runProps([](RunProps& p) { p.size = 1200; })}}});
}

void submit(QComboBox* box, const QString& text)
{
    // Setting the text only fills the field. The Return key is what submits it, as it does for a
    // typed value.
    box->lineEdit()->setText(text);
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
}

} // namespace

TEST(ContextToolbarText, TheSizeBoxShowsACommonSizeAndAppliesOnlyValidOnes)
{
    Tab tab({textShape("t", pts(10, 10, 300, 100), twoSizes())});
    tab.ed.controller.selectIds(ids({"t"}));
    ASSERT_EQ(tab.sizes(), (QSet<int>{1200, 1800}));
    auto* box = tab.fresh<QComboBox>("toolbar-font-size");
    EXPECT_EQ(box->currentText(), QString()) << "12 and 18 pt: no common size";
    EXPECT_EQ(box->count(), 23);
    // 24 typed in the box becomes 2400 on all three runs, so the set shrinks to one element.
    submit(box, QStringLiteral("24"));
    EXPECT_EQ(tab.sizes(), QSet<int>{2400});
    EXPECT_EQ(tab.fresh<QComboBox>("toolbar-font-size")->currentText(), QStringLiteral("24"));
    // Each refused entry must leave the text at 2400. "0,5" is refused for its value and not for
    // its comma, since "12,5" is accepted below; "5000" is refused as a number too, and "big" is
    // no number at all.
    for (const char* refused : {"0,5", "5000", "big"}) {
        submit(tab.fresh<QComboBox>("toolbar-font-size"), QString::fromLatin1(refused));
        EXPECT_EQ(tab.sizes(), QSet<int>{2400}) << refused;
    }
    // The decimal comma is read as a decimal point: 12,5 pt is stored as 1250.
    submit(tab.fresh<QComboBox>("toolbar-font-size"), QStringLiteral("12,5"));
    EXPECT_EQ(tab.sizes(), QSet<int>{1250});
}

TEST(ContextToolbarText, BulletsToggleOrSwitchAndTheEighthLevelStopsIndenting)
{
    Tab tab({textShape("t", pts(10, 10, 300, 100), twoSizes())});
    tab.ed.controller.selectIds(ids({"t"}));
    // Runs the handler directly, without a mouse event. A button that can't be used has an empty
    // onPressed, so the assertion catches it before the call. A failed assertion leaves only this
    // lambda, and the test goes on.
    const auto press = [&](const char* key) {
        auto* button = tab.fresh<pellavo::ux::UxToolbarButton>(key);
        ASSERT_TRUE(button->buttonProps().onPressed) << key;
        button->buttonProps().onPressed();
    };
    // Reads the list kind from the text editing and not from the button, so a press is checked by
    // its effect on the text.
    const auto list = [&] { return tab.text.format().value().listKind; };
    press("toolbar-bullets");
    EXPECT_EQ(list(), std::optional(TextListKind::bullets));
    EXPECT_TRUE(tab.fresh<pellavo::ux::UxToolbarButton>("toolbar-bullets")->buttonProps().selected);
    press("toolbar-bullets");
    EXPECT_EQ(list(), std::optional(TextListKind::none)) << "bullets on bullets remove them";
    press("toolbar-numbering");
    EXPECT_EQ(list(), std::optional(TextListKind::numbers));
    press("toolbar-bullets");
    EXPECT_EQ(list(), std::optional(TextListKind::bullets)) << "bullets on numbers switch";

    // press asserts the handler before each call, so the button has to stay usable through the
    // eighth press and lose its handler only after it.
    for (int i = 0; i < 8; ++i)
        press("toolbar-indent-increase");
    EXPECT_FALSE(tab.fresh<pellavo::ux::UxToolbarButton>("toolbar-indent-increase")->buttonProps().onPressed)
        << "every paragraph is at level 8";
    EXPECT_TRUE(tab.fresh<pellavo::ux::UxToolbarButton>("toolbar-indent-decrease")->buttonProps().onPressed);
}

TEST(ContextToolbarText, TheStyleTogglesShowWhetherTheTextHasTheStyleAndSwitchIt)
{
    using pellavo::ux::UxToolbarButton;
    // Each case sets one property on the only run; shown is the state expected before the click.
    // Underline has three ways to be told apart: a double line counts as underlined, while none
    // and an unset property both count as off.
    const struct {
        const char* key;
        std::function<void(RunProps&)> set;
        bool shown;
    } cases[] = {
        {"toolbar-bold", [](RunProps& p) { p.bold = true; }, true},
        {"toolbar-bold", [](RunProps& p) { p.bold = false; }, false},
        {"toolbar-italic", [](RunProps& p) { p.italic = true; }, true},
        {"toolbar-underline", [](RunProps& p) { p.underline = UnderlineStyle::single; }, true},
        {"toolbar-underline", [](RunProps& p) { p.underline = UnderlineStyle::double_; }, true},
        {"toolbar-underline", [](RunProps& p) { p.underline = UnderlineStyle::none; }, false},
        {"toolbar-underline", [](RunProps&) {}, false},
        {"toolbar-strike", [](RunProps& p) { p.strike = StrikeStyle::single; }, true},
        {"toolbar-strike", [](RunProps& p) { p.strike = StrikeStyle::none; }, false},
    };
    // A new deck for each case, since the click changes the text and would carry over into the
    // next one.
    for (const auto& c : cases) {
        Tab tab({textShape("t", pts(10, 10, 300, 100), body({{text_deck::Run{QStringLiteral("styled"), runProps(c.set)}}}))});
        tab.ed.controller.selectIds(ids({"t"}));
        auto* button = tab.fresh<UxToolbarButton>(c.key);
        EXPECT_EQ(button->buttonProps().selected, c.shown) << c.key;
        // A real click, then the rebuilt button must show the opposite state. This covers both
        // directions: a double underline is switched off, and an unset one is switched on.
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        EXPECT_EQ(tab.fresh<UxToolbarButton>(c.key)->buttonProps().selected, !c.shown) << c.key << " pressed";
    }
}

} // namespace context_toolbar_text_test
