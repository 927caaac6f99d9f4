#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/base/overlay_host.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/frames/frame_clock.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/settings/ux_settings_form_controller.h"
#include "ux_kit/settings/ux_settings_layout.h"
#include "ux_kit/tests/dialog_host_test.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

namespace ux_settings_test {

using namespace pellavo::ox;
using namespace pellavo::ux;
using pellavo::model::Future;
using pellavo::model::Promise;

class WriteRefused : public std::runtime_error {
public:
    WriteRefused() : std::runtime_error("refused") {}
};

// A store whose reads and writes answer when the test says so.
struct Store {
    std::deque<Promise<QString>> loads;
    std::deque<Promise<void>> saves;
    std::vector<std::pair<QString, QString>> written;
    UxSettingsFormController<QString> controller{
        [this] {
            loads.emplace_back();
            return loads.back().future();
        },
        [this](const QString& previous, const QString& next) {
            written.emplace_back(previous, next);
            saves.emplace_back();
            return saves.back().future();
        }};
    int told = 0;
    Store()
    {
        controller.addListener([this] { ++told; });
    }
    void loaded(const QString& value)
    {
        loads.front().complete(value);
        loads.pop_front();
        settle();
    }
    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
    }
    void set(const QString& value)
    {
        controller.update([value](const QString&) { return value; });
    }
};

class SettingsForm : public ::testing::Test, protected pellavo::ox::testing::WithKitApp {};

TEST_F(SettingsForm, LoadFillsACleanFormOnly)
{
    Store s;
    EXPECT_FALSE(s.controller.isDirty());
    s.set("ignored");  // nothing loaded yet: nothing to edit
    EXPECT_FALSE(s.controller.editedValue().has_value());

    (void)s.controller.load();
    s.loaded("Ana");
    EXPECT_EQ(s.controller.savedValue(), "Ana");
    EXPECT_EQ(s.controller.editedValue(), "Ana");
    EXPECT_EQ(s.told, 1);

    s.set("Bea");
    EXPECT_TRUE(s.controller.isDirty());
    (void)s.controller.load();
    EXPECT_TRUE(s.loads.empty()) << "a dirty form is not read again";

    // A read answered after the user edited keeps the edits.
    Store late;
    (void)late.controller.load();
    late.loaded("Ana");
    (void)late.controller.load();
    late.set("Carla");
    late.loaded("Dora");
    EXPECT_EQ(late.controller.editedValue(), "Carla");
    EXPECT_EQ(late.controller.savedValue(), "Ana");
}

TEST_F(SettingsForm, SaveMovesThroughSavingToSavedOrFailed)
{
    Store s;
    (void)s.controller.load();
    s.loaded("Ana");
    auto unchanged = s.controller.save();
    EXPECT_TRUE(s.written.empty());
    EXPECT_EQ(unchanged.value(), UxSettingsFormStatus::ready);

    s.set("Bea");
    auto saving = s.controller.save();
    EXPECT_EQ(s.controller.status(), UxSettingsFormStatus::saving);
    s.set("Carla");  // ignored while saving
    EXPECT_EQ(s.controller.editedValue(), "Bea");
    s.saves.front().complete();
    s.saves.pop_front();
    Store::settle();
    EXPECT_EQ(saving.value(), UxSettingsFormStatus::saved);
    EXPECT_EQ(s.controller.savedValue(), "Bea");
    EXPECT_FALSE(s.controller.isDirty());
    EXPECT_EQ(s.controller.revision(), 1);
    ASSERT_EQ(s.written.size(), 1u);
    EXPECT_EQ(s.written[0], (std::pair<QString, QString>{"Ana", "Bea"}));

    // An update to an equal value still leaves `saved` for `ready`.
    const int told = s.told;
    s.set("Bea");
    EXPECT_EQ(s.controller.status(), UxSettingsFormStatus::ready);
    EXPECT_EQ(s.told, told + 1);

    s.set("Dora");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        QCoreApplication::instance()->setProperty("lastMessage", text);
    });
    auto failing = s.controller.save();
    s.saves.front().fail(WriteRefused());
    s.saves.pop_front();
    Store::settle();
    qInstallMessageHandler(nullptr);
    EXPECT_EQ(failing.value(), UxSettingsFormStatus::failed);
    EXPECT_EQ(s.controller.status(), UxSettingsFormStatus::failed);
    EXPECT_EQ(s.controller.savedValue(), "Bea");
    EXPECT_EQ(s.controller.editedValue(), "Dora");
    EXPECT_EQ(QCoreApplication::instance()->property("lastMessage").toString(),
              "UxSettingsFormController: falha ao gravar (WriteRefused)");
}

TEST_F(SettingsForm, DisposedBeforeTheReadAnswersStaysEmpty)
{
    Store s;
    (void)s.controller.load();
    s.controller.dispose();
    s.loaded("Ana");
    EXPECT_FALSE(s.controller.savedValue().has_value());
    EXPECT_EQ(s.told, 0);
}

class SettingsWindow : public pellavo::ux::testing::DialogHostTest {
protected:
    SettingsWindow() : DialogHostTest({700, 500}, true) {}

    UxSettingsLayout::Props layoutProps(QString selected)
    {
        UxSettingsLayout::Props p;
        p.title = "Settings";
        p.sections = {{"appearance", "Appearance", OxIcons::settings2},
                      {"files", "Files", OxIcons::folder},
                      {"presentation", "Presentation", OxIcons::notes}};
        p.selectedId = std::move(selected);
        p.onSelect = [this](const QString& id) { selects.push_back(id); };
        p.content = new QLabel("content");
        return p;
    }

    std::vector<QString> selects;
};

TEST_F(SettingsWindow, SectionListKeysMoveTheFocusOnly)
{
    auto* layout = new UxSettingsLayout(layoutProps("files"), &window);
    layout->setGeometry(window.rect());
    layout->show();
    EXPECT_EQ(layout->detailTitle()->props().text, "Files");
    const auto focusedId = [&]() -> QString {
        for (const char* id : {"appearance", "files", "presentation"}) {
            if (layout->sectionRow(id)->hasFocus()) {
                return id;
            }
        }
        return {};
    };
    // Up with no focused row focuses the last row.
    window.setFocus();
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(layout->sectionRow("files"), &up);
    EXPECT_EQ(focusedId(), "presentation");
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        QString expected;
    };
    for (const Case& c : {Case{Qt::Key_Down, {}, "presentation"}, Case{Qt::Key_Home, {}, "appearance"},
                          Case{Qt::Key_Up, {}, "appearance"}, Case{Qt::Key_End, {}, "presentation"},
                          Case{Qt::Key_Up, Qt::AltModifier, "presentation"},
                          Case{Qt::Key_Home, Qt::ControlModifier, "presentation"}}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(c.key), c.mods);
        EXPECT_EQ(focusedId(), c.expected) << c.key;
    }
    EXPECT_TRUE(selects.empty());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(selects, std::vector<QString>{"presentation"});
    QTest::mouseClick(layout->sectionRow("files"), Qt::LeftButton);
    EXPECT_EQ(selects.size(), 1u) << "the selected section asks nothing";

    // Tab reaches the selected row only; an unknown id leaves the first one.
    EXPECT_FALSE(layout->sectionRow("files")->props().skipTraversal);
    EXPECT_TRUE(layout->sectionRow("appearance")->props().skipTraversal);
    auto props = layoutProps("nothing");
    props.sections.pop_back();
    layout->setProps(std::move(props));
    EXPECT_EQ(layout->detailTitle()->props().text, "");
    EXPECT_FALSE(layout->sectionRow("appearance")->props().skipTraversal);
    EXPECT_EQ(layout->sectionRow("presentation"), nullptr) << "a removed section's row goes";
}

TEST_F(SettingsWindow, KeysTheSectionListUsesDoNotAlsoScrollIt)
{
    auto props = layoutProps("files");
    for (int i = 0; i < 30; ++i)
        props.sections.push_back({QStringLiteral("extra%1").arg(i), QStringLiteral("Extra %1").arg(i), OxIcons::notes});
    auto* layout = new UxSettingsLayout(std::move(props), &window);
    layout->setGeometry(window.rect());
    layout->show();
    QScrollBar* bar = nullptr;
    for (auto* area : layout->findChildren<QScrollArea*>())
        if (area->widget() && area->widget()->isAncestorOf(layout->sectionRow("appearance")))
            bar = area->verticalScrollBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_GT(bar->maximum(), 0) << "the list must be longer than its view";
    window.setFocus();
    QTest::keyClick(layout->sectionRow("files"), Qt::Key_Home);
    ASSERT_TRUE(layout->sectionRow("appearance")->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_TRUE(layout->sectionRow("files")->hasFocus());
    EXPECT_EQ(bar->value(), 0) << "the second row is in view: nothing scrolls";
}

TEST_F(SettingsWindow, ContentStandsInsideItsMargins)
{
    auto* layout = new UxSettingsLayout(layoutProps("files"), &window);
    layout->setGeometry(window.rect());
    layout->show();
    QCoreApplication::processEvents();
    QWidget* content = layout->props().content;
    const QRect placed(content->mapTo(layout, QPoint(0, 0)), content->size());
    // Beside the 220 px navigation and its 1 px divider, 24 px in from either side.
    EXPECT_EQ(placed.left(), 220 + 1 + 24);
    EXPECT_EQ(placed.right(), window.width() - 1 - 24);
    EXPECT_EQ(placed.top(), layout->detailTitle()->geometry().bottom() + 1 + 8 + 8);
}

// A newly selected row eases its background in over 120 ms, the old one out.
TEST_F(SettingsWindow, SelectingARowEasesItsBackground)
{
    KitClock::shared().setManual(true);
    auto* layout = new UxSettingsLayout(layoutProps("files"), &window);
    layout->setGeometry(window.rect());
    layout->show();
    const auto fillOf = [&](const char* id) {
        return layout->sectionRow(id)->grab().toImage().convertToFormat(QImage::Format_ARGB32).pixel(3, 16);
    };
    const QRgb selected = fillOf("files");
    const QRgb plain = fillOf("appearance");
    ASSERT_NE(selected, plain);
    layout->setProps(layoutProps("appearance"));
    EXPECT_EQ(fillOf("appearance"), plain);
    KitClock::shared().advance(60);
    EXPECT_NE(fillOf("appearance"), plain);
    EXPECT_NE(fillOf("appearance"), selected);
    KitClock::shared().advance(60);
    EXPECT_EQ(fillOf("appearance"), selected);
    EXPECT_NE(fillOf("files"), selected) << "the old row eased out (to its hover look if the pointer rests there)";
    KitClock::shared().setManual(false);
}

TEST_F(SettingsWindow, DialogSizeScrimAndEscape)
{
    bool refuse = false;
    int refused = 0;
    std::optional<RouteResult> answer;
    showUxSettingsDialog(
        &window,
        [&](QWidget& context) {
            UxSettingsDialog::of(&context)->setPopGuard([&] { return !refuse; }, [&] { ++refused; });
            return new UxSettingsLayout(layoutProps("files"));
        },
        "Settings")
        .whenDone(&window, [&](const Future<RouteResult>& f) { answer = f.value(); });
    settle();
    OverlayRoute* route = host->current();
    ASSERT_NE(route, nullptr);
    auto* dialog = qobject_cast<UxSettingsDialog*>(route->content());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->size(), QSize(652, 452));
    EXPECT_EQ(dialog->content()->size(), QSize(652, 452));

    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(3, 3));
    settle();
    EXPECT_EQ(host->current(), route) << "the scrim ignores clicks";

    refuse = true;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(host->current(), route);
    EXPECT_EQ(refused, 1);
    refuse = false;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(host->current(), nullptr);
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->has_value());
}

// Tab goes from the dialog to the selected row, then through the close button, the
// section's fields and the footer; the section list and the content's scroll view
// never take the focus, and the other rows are passed by.
TEST_F(SettingsWindow, TabEntersTheSectionListOnceOnTheSelectedRow)
{
    UxSettingsLayout* layout = nullptr;
    QLineEdit* name = nullptr;
    UxButton* apply = nullptr;
    showUxSettingsDialog(
        &window,
        [&](QWidget&) {
            auto props = layoutProps("files");
            delete props.content;
            props.content = name = new QLineEdit;
            props.footer = apply = new UxButton({.label = "Apply", .onPressed = [] {}});
            return layout = new UxSettingsLayout(std::move(props));
        },
        "Settings");
    settle();
    ASSERT_NE(layout, nullptr);
    auto* dialog = UxSettingsDialog::of(layout);
    ASSERT_EQ(QApplication::focusWidget(), dialog);
    const auto tab = [](Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, mods);
        return QApplication::focusWidget();
    };
    EXPECT_EQ(tab(), layout->sectionRow("files"));
    EXPECT_EQ(tab(), layout->closeButton());
    EXPECT_EQ(tab(), name);
    EXPECT_EQ(tab(), apply);
    EXPECT_EQ(tab(), dialog);
    EXPECT_EQ(tab(), layout->sectionRow("files"));
    EXPECT_EQ(tab(Qt::ShiftModifier), dialog);

    // A newly selected section moves the one stop, and a section added later still
    // comes before the detail column.
    auto props = layoutProps("extra");
    props.sections.push_back({"extra", "Extra", OxIcons::folder});
    props.content = name;
    props.footer = apply;
    layout->setProps(std::move(props));
    settle();
    dialog->setFocus();
    EXPECT_EQ(tab(), layout->sectionRow("extra"));
    EXPECT_EQ(tab(), layout->closeButton());
    EXPECT_EQ(tab(), name);
}

TEST_F(SettingsWindow, TwoDirtyFormsAskOnce)
{
    Store a, b, clean;
    for (Store* s : {&a, &b, &clean}) {
        (void)s->controller.load();
        s->loaded("x");
    }
    a.set("a");
    b.set("b");
    std::optional<bool> result;
    UxSettingsFormControllerBase::discardChanges(&window, {&a.controller, &b.controller, &clean.controller})
        .whenDone(&window, [&](const Future<bool>& f) { result = f.value(); });
    settle();
    ASSERT_EQ(host->routes().size(), 1u) << "one question for both forms";
    // Keep (the default) answers false and keeps the edits.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(*result);
    EXPECT_EQ(a.controller.editedValue(), "a");

    result.reset();
    UxSettingsFormControllerBase::discardChanges(&window, {&a.controller, &b.controller})
        .whenDone(&window, [&](const Future<bool>& f) { result = f.value(); });
    settle();
    auto* dialog = qobject_cast<UxDialog*>(host->current()->content());
    ASSERT_NE(dialog, nullptr);
    UxButton* discard = nullptr;
    for (auto* button : dialog->actionButtons()) {
        if (!button->buttonProps().isDefault) {
            discard = button;
        }
    }
    ASSERT_NE(discard, nullptr);
    QTest::mouseClick(discard, Qt::LeftButton);
    settle();
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(*result);
    EXPECT_EQ(a.controller.editedValue(), "x");
    EXPECT_EQ(b.controller.editedValue(), "x");
    EXPECT_FALSE(a.controller.isDirty());

    result.reset();
    UxSettingsFormControllerBase::discardChanges(&window, {&a.controller, &clean.controller})
        .whenDone(&window, [&](const Future<bool>& f) { result = f.value(); });
    settle();
    EXPECT_EQ(host->current(), nullptr) << "nothing dirty: nothing asked";
    EXPECT_EQ(result, true);
}

} // namespace ux_settings_test
