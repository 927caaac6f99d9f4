// What a tab with object services puts around its editor: the context menu a
// secondary click opens on the canvas, the properties pane's tabs and the
// toolbar's slide-level buttons.
#include "desktop/app/tab_editor.h"

#include "desktop/shared/app_command.h"
#include "desktop/features/context_toolbar/context_toolbar.h"
#include "desktop/features/transitions/transition_actions.h"
#include "desktop/features/transitions/transition_panel.h"
#include "ux_kit/buttons/ux_button.h"

#include "core/documents/document_session.h"
#include "core/tests/session_support.h"
#include "desktop/features/canvas_area/editor_chrome.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/shared/desktop_adapters.h"
#include "desktop/tests/desktop_support.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/selection_frame.h"
#include "engine/editor/view/slide_editor_area.h"
#include "engine/text_edit/slide_text_edit_area.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "ux_kit/menu/ux_context_menu.h"
#include "ux_kit/toasts/ux_toast.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tab_joins_test {

using namespace pellavo;
using namespace pellavo::desktop;
using core::testing::SessionFixture;
using desktop::apptest::awaitFuture;
using desktop::apptest::spinUntil;
using ux::UxContextMenu;
using ux::UxMenuEntryView;

// A shown window holding one tab on a freshly written deck. Bases are built before members and
// from left to right, so GuiFirst comes ahead of the QWidget member, which cannot exist without an
// application object.
struct Tab : apptest::GuiFirst, SessionFixture {
    Tab()
    {
        session = open(writeDeck(QStringLiteral("deck.pptx")));
        auto* rows = new QVBoxLayout(&window);
        rows->setContentsMargins(0, 0, 0, 0);
        // The editor receives a pointer to shared, so its services and callbacks are filled in
        // before the editor is built.
        shared.objectServices = &services;
        shared.context = [this]() -> QWidget* { return &window; };
        // Commands are only recorded, so a test can compare what was asked for and in which order.
        shared.run = [this](AppCommand command) { ran.push_back(command); };
        shared.presentExtras = [] {
            return std::vector<ux::UxMenuEntry>{ux::UxMenuDivider{}, ux::UxMenuItem{.label = QStringLiteral("Projector")}};
        };
        editor = new TabEditor(session, QStringLiteral("t1"), &shared, &window);
        rows->addWidget(editor);
        window.resize(1300, 800);
        window.show();
        // Clicks are aimed through the viewport's mapping, so the tests start only once the layout
        // has given the canvas a real size.
        spinUntil([this] { return canvas().width() > 100 && canvas().isVisible(); });
    }
    ~Tab()
    {
        // Menus go first, then the editor they act on, then the session the editor reads. The
        // editor may already be null when a test has closed the tab itself; deleting null does
        // nothing.
        UxContextMenu::closeAll();
        QCoreApplication::processEvents();
        delete editor;
        awaitFuture(session->close());
    }
    [[nodiscard]] engine::SlideEditorArea& canvas() const { return editor->area()->canvas(); }
    [[nodiscard]] engine::EditorController& controller() const { return editor->controller(); }
    [[nodiscard]] size_t objectsOnSlide() const
    {
        const auto& p = controller().document().presentation();
        return model::childIdsOf(*p.slides().front()).size();
    }
    // The rows of the one open menu ("--" for a divider).
    [[nodiscard]] static QStringList openRows()
    {
        QStringList out;
        const auto menus = UxContextMenu::openMenus();
        // With no menu or several, the result is one row such as "menus: 0", so a comparison with
        // expected rows fails and shows why.
        if (menus.size() != 1)
            return {QStringLiteral("menus: %1").arg(menus.size())};
        for (UxMenuEntryView* view : menus.front()->views())
            out << (view->kind() == UxMenuEntryView::Kind::divider ? QStringLiteral("--") : view->label());
        return out;
    }
    // Highlights the row and presses Return, as the keyboard would.
    static void choose(const QString& label)
    {
        // Needs an open menu: front() on an empty list is undefined. The index passed to highlight
        // counts every view, dividers included.
        ux::UxMenuPanel* menu = UxContextMenu::openMenus().front();
        const auto& views = menu->views();
        for (size_t i = 0; i < views.size(); ++i)
            if (views[i]->label() == label) {
                menu->highlight(int(i));
                QTest::keyClick(menu, Qt::Key_Return);
                QCoreApplication::processEvents();
                // Leaves at once, since the choice may have closed the menu that views refers to.
                return;
            }
        ADD_FAILURE() << "no row " << label.toStdString();
    }
    void rightClick(QPointF at)
    {
        QTest::mouseClick(&canvas(), Qt::RightButton, {}, at.toPoint());
        QCoreApplication::processEvents();
    }

    std::shared_ptr<core::DocumentSession> session;
    ux::UxToastService toasts;
    // Holds the address of toasts, so it must stay declared after it. Members are destroyed in
    // reverse order, so window goes before shared and the services.
    ObjectServices services{std::make_shared<MemoryClipboard>(), nullptr, &toasts};
    TabShared shared;
    std::vector<AppCommand> ran;
    QWidget window;
    TabEditor* editor = nullptr;
};

TEST(CanvasContextMenu, ASecondaryClickOffersWhatLiesUnderThePointerAndActsOnIt)
{
    Tab tab;
    ASSERT_TRUE(tab.editor->objectActions()->insertDefault({.kind = engine::EditorToolKind::shape}));
    // The inserted shape is left selected, which is how its frame can be read here without knowing
    // its id.
    const auto frame = tab.controller().selectionFrame();
    ASSERT_TRUE(frame);
    const model::Vec2 centre = tab.controller().viewport().toView(frame->frame.center());
    const size_t before = tab.objectsOnSlide();
    // Cleared so that a selection seen after the click can only come from the click.
    tab.controller().deselect();

    // On the shape: it is selected and the menu has the object entries, opened at the pointer.
    tab.rightClick(QPointF(centre.x, centre.y));
    ASSERT_EQ(tab.controller().selection().value().ids.size(), 1u) << "the click picks the shape under it";
    const QStringList rows = Tab::openRows();
    // Guards the slice below; further entries may follow the five that are compared.
    ASSERT_GE(rows.size(), 5);
    EXPECT_EQ(rows.mid(0, 5), (QStringList{"Cut", "Copy", "Paste here", "Duplicate", "Delete"}));
    const QPoint pointer = tab.canvas().mapToGlobal(QPointF(centre.x, centre.y)).toPoint();
    const QPoint corner = UxContextMenu::openMenus().front()->mapToGlobal(QPoint(0, 0));
    // The distance is |dx| + |dy| in global pixels: an offset of 10 and 14 just passes.
    EXPECT_LE((corner - pointer).manhattanLength(), 24) << "the menu stands at the pointer";
    Tab::choose(QStringLiteral("Delete"));
    // before was counted with the shape in place, so its removal leaves one less.
    spinUntil([&] { return tab.objectsOnSlide() == before - 1; }, 5000);
    EXPECT_EQ(tab.objectsOnSlide(), before - 1);
    // openRows wants exactly one open menu, so this one has to be gone before the next click.
    spinUntil([] { return UxContextMenu::openMenus().empty(); }, 5000);

    // On the empty slide: nothing stays selected and the menu offers Paste and Select all.
    ASSERT_TRUE(tab.editor->objectActions()->insertDefault({.kind = engine::EditorToolKind::shape}));
    // A point in slide units, mapped to the view like the centre above; the check relies on no
    // object covering it.
    const model::Vec2 corner0 = tab.controller().viewport().toView(model::Vec2{20000, 20000});
    tab.rightClick(QPointF(corner0.x, corner0.y));
    EXPECT_TRUE(tab.controller().selection().value().ids.isEmpty());
    EXPECT_EQ(Tab::openRows(), (QStringList{"Paste here", "Select All"}));
    Tab::choose(QStringLiteral("Select All"));
    EXPECT_EQ(static_cast<size_t>(tab.controller().selection().value().ids.size()), tab.objectsOnSlide());
}

TEST(CanvasContextMenu, AHiddenCanvasOpensNoMenu)
{
    Tab tab;
    tab.window.hide();
    tab.controller().openContextMenu();
    QCoreApplication::processEvents();
    EXPECT_TRUE(UxContextMenu::openMenus().empty());
    tab.window.show();
    spinUntil([&] { return tab.canvas().isVisible(); });
    // The same call as on the hidden canvas now opens a menu, so the empty list before was due to
    // the hiding.
    tab.controller().openContextMenu();
    QCoreApplication::processEvents();
    EXPECT_EQ(UxContextMenu::openMenus().size(), 1u) << "the menu key opens it at the middle of the canvas";
}

TEST(TabToolbar, SlideLevelButtonsShowWithNothingSelectedAndRunThroughTheDispatcher)
{
    Tab tab;
    ContextToolbar* toolbar = tab.editor->chrome()->toolbar();
    const auto shown = [&](const char* key) {
        auto* widget = toolbar->findChild<QWidget*>(QString::fromUtf8(key));
        // isVisibleTo asks only about the chain up to the toolbar, so the state of the window
        // plays no part. A button that does not exist counts as not shown.
        return widget && widget->isVisibleTo(toolbar);
    };
    const std::vector<const char*> always{"toolbar-new-slide", "toolbar-present", "toolbar-present-menu"};
    const std::vector<const char*> idle{"toolbar-layout", "toolbar-background", "toolbar-theme", "toolbar-transition"};
    for (const char* key : always)
        EXPECT_TRUE(shown(key)) << key;
    for (const char* key : idle)
        EXPECT_TRUE(shown(key)) << key << " with nothing selected";

    // Calls the button's handler directly, without a pointer event. A failed ASSERT leaves only
    // this lambda, and the test goes on after it.
    const auto press = [&](const char* key) {
        auto* button = toolbar->findChild<ux::UxIconButton*>(QString::fromUtf8(key));
        ASSERT_NE(button, nullptr) << key;
        ASSERT_TRUE(button->buttonProps().onPressed) << key;
        button->buttonProps().onPressed();
        QCoreApplication::processEvents();
    };
    press("toolbar-present");
    press("toolbar-background");
    press("toolbar-theme");
    // The whole record is compared, so an extra or repeated command would fail as well as a
    // missing one.
    EXPECT_EQ(tab.ran, (std::vector<AppCommand>{AppCommand::presentFromStart, AppCommand::slideBackground,
                                                 AppCommand::chooseTheme}));
    press("toolbar-present-menu");
    EXPECT_EQ(Tab::openRows(),
              (QStringList{"Play from Start", "Play from Current Slide", "Presenter View", "--", "Projector"}))
        << "the window's audience displays follow";
    Tab::choose(QStringLiteral("Presenter View"));
    EXPECT_EQ(tab.ran.back(), AppCommand::presenterView);
    spinUntil([] { return UxContextMenu::openMenus().empty(); }, 5000);

    // The transition button opens the panel over the tab's current slide.
    press("toolbar-transition");
    TransitionPanel* panel = nullptr;
    // The popover is looked for by object name below every top-level widget, and again on each
    // turn of the event loop until it appears; the first match is kept.
    spinUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (!panel)
                panel = dynamic_cast<TransitionPanel*>(top->findChild<QWidget*>(QStringLiteral("transition-panel")));
        return panel != nullptr;
    }, 5000);
    ASSERT_NE(panel, nullptr);
    // Turns null when the panel is destroyed, so its end can be checked without touching a
    // dangling pointer.
    QPointer<TransitionPanel> alive(panel);
    QCoreApplication::processEvents();
    ASSERT_TRUE(alive) << "the popover stays open";
    // Compared by address: the panel must work on this tab's own slides controller.
    EXPECT_EQ(&panel->actions().controller(), &tab.editor->slides());
    ASSERT_TRUE(panel->actions().setType(QStringLiteral("push")));
    const auto transition = panel->actions().current();
    ASSERT_TRUE(transition);
    EXPECT_EQ(transition->type, QStringLiteral("push"));

    // A selection replaces the slide-level buttons with its own groups.
    ASSERT_TRUE(tab.editor->objectActions()->insertDefault({.kind = engine::EditorToolKind::shape}));
    // Rebuilt by hand, so the checks below do not depend on when the toolbar reacts to the new
    // selection.
    toolbar->rebuild();
    for (const char* key : always)
        EXPECT_TRUE(shown(key)) << key;
    for (const char* key : idle)
        EXPECT_FALSE(shown(key)) << key << " with a shape selected";

    // The panel reads the tab's slides and pictures: closing the tab closes it.
    ASSERT_TRUE(alive);
    delete tab.editor;
    // Keeps the fixture's destructor from deleting the editor a second time.
    tab.editor = nullptr;
    EXPECT_FALSE(alive);
}

} // namespace tab_joins_test
