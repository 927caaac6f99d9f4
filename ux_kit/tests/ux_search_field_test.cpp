#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/base/overlay_host.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/fields/ux_inline_editable.h"
#include "ux_kit/fields/ux_search_field.h"
#include "ux_kit/fields/ux_text_field.h"

#include <QLineEdit>
#include <QInputMethodEvent>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

namespace ux_search_field_test {

using namespace pellavo::ox;
using namespace pellavo::ux;

void settle()
{
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
    }
}

class Fields : public ::testing::Test, protected pellavo::ox::testing::WithKitApp {
protected:
    void SetUp() override
    {
        KitClock::shared().setManual(true);
        setContextValue(&window, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
        layout = new QVBoxLayout(&window);
        window.resize(500, 400);
    }
    void TearDown() override { KitClock::shared().setManual(false); }
    void showWindow()
    {
        layout->addStretch(1);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        settle();
    }

    QWidget window;
    QVBoxLayout* layout = nullptr;
};

// ------------------------------------------------------------- search field

TEST_F(Fields, TheClearButtonComesWithTextAndEmptiesTheField)
{
    std::vector<QString> changes;
    auto* search = new UxSearchField({.hint = QStringLiteral("Search shortcuts"),
                                      .onChanged = [&](const QString& t) { changes.push_back(t); }},
                                     &window);
    layout->addWidget(search);
    showWindow();
    EXPECT_EQ(search->textField()->geometry(), search->rect()) << "the text field fills the control";
    // It takes the focus when first shown, and speaks its hint.
    EXPECT_TRUE(search->textField()->hasEditorFocus());
    EXPECT_EQ(search->textField()->editor()->accessibleName(), QStringLiteral("Search shortcuts"));
    EXPECT_FALSE(search->clearButton()->isVisible());
    QInputMethodQueryEvent query(Qt::ImEnterKeyType);
    QApplication::sendEvent(search->textField()->editor(), &query);
    EXPECT_EQ(query.value(Qt::ImEnterKeyType).toInt(), int(Qt::EnterKeySearch));

    QTest::keyClicks(search->textField()->editor(), QStringLiteral("zo"));
    settle();
    ASSERT_TRUE(search->clearButton()->isVisible());
    EXPECT_EQ(search->clearButton()->width(), int(UxSearchField::kClearSize));
    // The button sits at the end, inside the field's border.
    const QRect frame(search->textField()->frame()->mapTo(search, QPoint(0, 0)), search->textField()->frame()->size());
    const QRect button(search->clearButton()->mapTo(search, QPoint(0, 0)), search->clearButton()->size());
    EXPECT_TRUE(frame.contains(button));
    EXPECT_GT(button.left(), frame.center().x());

    QTest::mouseClick(search->clearButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(changes, (std::vector<QString>{"z", "zo", ""}));
    EXPECT_TRUE(search->controller()->text().isEmpty());
    EXPECT_FALSE(search->clearButton()->isVisible());
}

TEST_F(Fields, EscapeClearsASearchWithTextAndOtherwiseClosesTheDialog)
{
    std::vector<QString> changes;
    auto* search = new UxSearchField({.hint = QStringLiteral("Search"),
                                      .onChanged = [&](const QString& t) { changes.push_back(t); }});
    showWindow();
    std::optional<RouteResult> answer;
    showUxDialog(&window, QStringLiteral("Shortcuts"), {}, std::nullopt, search)
        .then(&window, [&](const RouteResult& r) { answer = r; });
    settle();
    search->textField()->editor()->setFocus();
    settle();
    QTest::keyClicks(search->textField()->editor(), QStringLiteral("copy"));
    QTest::keyClick(search->textField()->editor(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(search->controller()->text().isEmpty());
    EXPECT_EQ(changes.back(), QString());
    EXPECT_FALSE(answer.has_value());
    EXPECT_TRUE(search->textField()->hasEditorFocus());

    QTest::keyClick(search->textField()->editor(), Qt::Key_Escape);
    settle();
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->has_value());
}

TEST_F(Fields, TheClearButtonFollowsAnOwnersControllerAndItsReplacement)
{
    UxTextController first(QStringLiteral("font"));
    UxTextController second;
    auto* search = new UxSearchField({.controller = &first, .hint = QStringLiteral("Search")}, &window);
    layout->addWidget(search);
    showWindow();
    EXPECT_TRUE(search->clearButton()->isVisible());

    auto props = search->props();
    props.controller = &second;
    search->setProps(props);
    settle();
    EXPECT_FALSE(search->clearButton()->isVisible());
    EXPECT_TRUE(qobject_cast<QLineEdit*>(search->textField()->editor())->text().isEmpty());
    first.setText(QStringLiteral("ignored now"));
    settle();
    EXPECT_FALSE(search->clearButton()->isVisible());
    second.setText(QStringLiteral("size"));
    settle();
    EXPECT_TRUE(search->clearButton()->isVisible());
    EXPECT_EQ(search->textField()->lineEdit()->text(), QStringLiteral("size"));
}

// ---------------------------------------------------------- inline editable

class Renames : public Fields {
protected:
    UxInlineEditable* make(QString text = QStringLiteral("Title 1"))
    {
        other = new QLineEdit(&window);
        other->setObjectName(QStringLiteral("elsewhere"));
        layout->addWidget(other);
        auto* name = new UxInlineEditable({.text = std::move(text),
                                           .onSubmitted = [this](const QString& t) { submitted.push_back(t); },
                                           .onTap = [this] { ++taps; }},
                                          &window);
        layout->addWidget(name);
        showWindow();
        return name;
    }
    static void focusName(UxInlineEditable* name)
    {
        name->display()->setFocus(Qt::TabFocusReason);
        settle();
        ASSERT_TRUE(name->display()->hasFocus());
    }

    QLineEdit* other = nullptr;
    std::vector<QString> submitted;
    int taps = 0;
};

TEST_F(Renames, EnterAndEscapeFinishAnEditAndReturnTheFocusToTheName)
{
    struct Case {
        const char* what;
        QString typed;  // replaces the selected name; empty: typed nothing
        Qt::Key finish;
        std::vector<QString> reported;
    };
    const Case cases[] = {
        {"trimmed", QStringLiteral("  New  "), Qt::Key_Return, {QStringLiteral("New")}},
        {"unchanged", QString(), Qt::Key_Return, {}},
        {"same once trimmed", QStringLiteral(" Title 1 "), Qt::Key_Return, {}},
        {"emptied", QStringLiteral(" "), Qt::Key_Return, {QString()}},
        {"cancelled", QStringLiteral("Other"), Qt::Key_Escape, {}},
    };
    auto* name = make();
    for (const auto& c : cases) {
        submitted.clear();
        focusName(name);
        QTest::keyClick(name->display(), Qt::Key_F2);
        settle();
        ASSERT_TRUE(name->isEditing()) << c.what;
        ASSERT_TRUE(name->field()->hasFocus()) << c.what;
        EXPECT_EQ(name->field()->selectedText(), QStringLiteral("Title 1")) << c.what;
        QInputMethodQueryEvent query(Qt::ImEnterKeyType | Qt::ImCursorPosition);
        QApplication::sendEvent(name->field(), &query);
        EXPECT_EQ(query.value(Qt::ImEnterKeyType).toInt(), int(Qt::EnterKeyDone)) << c.what;
        EXPECT_EQ(query.value(Qt::ImCursorPosition).toInt(), name->field()->cursorPosition()) << c.what;
        if (!c.typed.isEmpty()) {
            QTest::keyClicks(name->field(), c.typed);
        }
        QTest::keyClick(name->field(), c.finish);
        settle();
        EXPECT_FALSE(name->isEditing()) << c.what;
        EXPECT_EQ(submitted, c.reported) << c.what;
        EXPECT_TRUE(name->display()->hasFocus()) << c.what;
        EXPECT_TRUE(name->display()->isVisible()) << c.what;
        EXPECT_FALSE(name->field()->isVisible()) << c.what;
    }
    EXPECT_EQ(taps, 0);
}

TEST_F(Renames, ADoubleClickEditsAndAClickElsewhereCommitsWhereTheClickPutTheFocus)
{
    auto* name = make();
    QTest::mouseDClick(name->display(), Qt::LeftButton, {}, QPoint(10, name->display()->height() / 2));
    settle();
    ASSERT_TRUE(name->isEditing());
    EXPECT_TRUE(name->field()->hasFocus());
    EXPECT_EQ(name->field()->selectedText(), QStringLiteral("Title 1"));
    // The field takes the name's place at its height.
    EXPECT_EQ(name->field()->parentWidget()->height(), name->display()->height());

    QTest::keyClicks(name->field(), QStringLiteral("Intro"));
    QTest::mouseClick(other, Qt::LeftButton);
    other->setFocus(Qt::MouseFocusReason);
    settle();
    EXPECT_FALSE(name->isEditing());
    EXPECT_EQ(submitted, (std::vector<QString>{"Intro"}));
    EXPECT_TRUE(other->hasFocus());
}

TEST_F(Renames, KeyboardActivationTapsAndF2EditsAndAFailingOwnerLeavesTheName)
{
    auto* name = make();
    focusName(name);
    QTest::keyClick(name->display(), Qt::Key_Space);
    QTest::keyClick(name->display(), Qt::Key_Return);
    EXPECT_EQ(taps, 2);
    EXPECT_FALSE(name->isEditing());

    auto props = name->props();
    props.onSubmitted = [](const QString&) { throw std::runtime_error("rename refused"); };
    name->setProps(props);
    QTest::keyClick(name->display(), Qt::Key_F2);
    QTest::keyClicks(name->field(), QStringLiteral("B"));
    QTest::keyClick(name->field(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(name->isEditing());
    EXPECT_TRUE(name->display()->hasFocus());
    // A later rename starts from the owner's name again.
    name->startEditing();
    EXPECT_EQ(name->field()->text(), QStringLiteral("Title 1"));
}

} // namespace ux_search_field_test
