// The one dispatcher of the main window: its gate, where each command lands in
// the active tab, the window's keys, the menus it rebuilds and the tab parts it
// reaches.
#include "core/app/workspace/files_channel.h"
#include "core/app/workspace/open_tabs_store.h"
#include "core/app/workspace/workspace_bloc.h"
#include "core/app/workspace/workspace_events.h"
#include "core/app/workspace/workspace_state.h"
#include "core/app/missing_fonts_watch.h"
#include "core/app/workspace_tab_parts.h"
#include "core/themes/app_themes.h"
#include "core/themes/theme_builder.h"
#include "desktop/features/themes/theme_card.h"
#include "desktop/features/themes/theme_picker_dialog.h"
#include "core/shortcuts/shortcut_table.h"
#include "core/documents/document_session.h"
#include "core/documents/recents_store.h"
#include "core/shapes_images/image_adjust_formatter.h"
#include "core/tests/session_support.h"
#include "core/slides/slide_thumbnail_feed.h"
#include "model/animation/animation_catalog.h"
#include "desktop/features/animations_panel/animations_controller.h"
#include "desktop/features/animations_panel/animation_preview_layer.h"
#include "desktop/app/app_menus.h"
#include "ux_kit/color/ux_toolbar_color_button.h"
#include "desktop/features/master/master_panel.h"
#include "desktop/features/master/master_view_chrome.h"
#include "ux_kit/notices/ux_notice_bar.h"
#include "desktop/app/editing_routes.h"
#include "desktop/features/master/master_actions.h"
#include "desktop/features/master/master_dialogs.h"
#include "core/master_edit/footer_ops.h"
#include "ux_kit/forms/ux_checkbox.h"
#include "desktop/app/pellavo_window.h"
#include "desktop/app/properties_dialog.h"
#include "desktop/app/tab_editor.h"
#include "desktop/app/workspace_commands.h"
#include "desktop/app/workspace_prompts.h"
#include "desktop/app/workspace_status_bar.h"
#include "desktop/app/workspace_view.h"
#include "desktop/app/workspace_view_options.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "l10n/locale.h"
#include "desktop/shared/app_texts.h"
#include "desktop/features/canvas_area/editor_chrome.h"
#include "desktop/features/context_toolbar/context_toolbar.h"
#include "desktop/features/notes/notes_area.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/features/export/export_commands.h"
#include "desktop/features/fonts/font_picker_button.h"
#include "desktop/features/a11y_check/accessibility_check_dialog.h"
#include "desktop/features/pdf_import/pdf_page_dialog.h"
#include "desktop/features/properties/properties_pane.h"
#include "desktop/features/slide_panel/slide_collection_view.h"
#include "desktop/features/slide_panel/slide_dialogs.h"
#include "desktop/features/shapes_images/icon_picker.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/features/text_edit/text_editing_binding.h"
#include "desktop/features/transitions/transition_panel.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/dialogs/ux_progress_dialog.h"
#include "desktop/app/info_dialogs.h"
#include "ox_kit/base/licence_registry.h"
#include "ux_kit/notices/ux_status_bar.h"
#include "ux_kit/drop/ux_drop_zone.h"
#include "ux_kit/fields/ux_dropdown.h"
#include "ux_kit/fields/ux_search_field.h"
#include "ux_kit/shortcuts/ux_shortcut_label.h"
#include "ux_kit/shortcuts/ux_shortcuts_help.h"
#include "ux_kit/fields/ux_text_field.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/values/ux_number_field.h"
#include "ux_kit/values/ux_segmented_control.h"
#include "ux_kit/scaffold/ux_window_scaffold.h"
#include "ux_kit/theme/ux_text_styles.h"
#include "ux_kit/window/ux_window_layout.h"
#include "desktop/shared/desktop_adapters.h"
#include "desktop/tests/desktop_support.h"
#include "desktop/tests/menu_clicks.h"
#include "desktop/tests/presenter_fixture.h"
#include "desktop/tests/program_rest.h"
#include "core/presentation/stage_copy.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/notifier.h"
#include "engine/editor/scene/editor_scene.h"
#include "engine/editor/view/slide_editor_area.h"
#include "engine/text_edit/slide_text_edit_area.h"
#include "engine/text_edit/slide_text_editing.h"
#include "engine/text_edit/text_body_editor.h"
#include "model/document/change.h"
#include "model/document/document_root.h"
#include "model/document/slide.h"
#include "engine/text_edit/text_edit_session.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/entity/model_limits.h"
#include "model/objects/image_object.h"
#include "model/objects/table_object.h"
#include "model/tests/real_deck.h"
#include "model/decks/reference_decks.h"
#include "model/objects/group_object.h"
#include "model/shapes/shape_geometry.h"
#include "model/objects/shape_object.h"
#include "model/objects/placeholder.h"
#include "model/objects/layout.h"
#include "model/theme/deck_theme.h"
#include "model/edits/slide_ops.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolver.h"
#include "render/fonts/missing_fonts.h"
#include "core/export/decoded_pictures.h"
#include "formats/actor/document_actor.h"
#include "formats/tests/pptx_package_fixture.h"
#include "render/fonts/font_registry.h"
#include "render/raster/slide_image_pool.h"
#include "model/text/body_props.h"
#include "model/text/text_body.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/base/overlay_host.h"
#include "render/frames/frame_clock.h"
#include "ux_kit/menu/ux_context_menu.h"
#include "ux_kit/menu/ux_menu_animation.h"
#include "ux_kit/menu/ux_menu_bar.h"
#include "ux_kit/toasts/ux_toast.h"
#include "ux_kit/tabs/ux_tab_strip.h"

#include <QAbstractScrollArea>
#include <QScrollArea>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonObject>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QProcess>
#include <QThread>
#include <iostream>

#include <gtest/gtest.h>

namespace window_commands_test {

using namespace pellavo;
using namespace pellavo::desktop;
using core::testing::SessionFixture;
using desktop::apptest::awaitFuture;
using desktop::apptest::spinUntil;
using C = AppCommand;

// Takes the PDF it is handed and says it was sent.
struct TakingPrintPort final : core::PrintPort {
    // Empty until print is called, so one test waits on it to see the print arrive and another
    // checks that it stayed empty after Cancel.
    QByteArray pdf;
    // The width and height handed to print. The export test compares their sum with that of A4 in
    // points, which holds for either orientation.
    std::pair<double, double> page;
    core::PrintRoute route() const override { return core::PrintRoute::systemDialog; }
    model::Future<core::PrintResult> print(const QByteArray& bytes, const QString&, double w, double h) override
    {
        pdf = bytes;
        page = {w, h};
        // The future is ready at once, so a print ends as soon as the port has taken the bytes and
        // no test waits on a system dialog.
        return model::Future<core::PrintResult>::ready(core::PrintResult::sent);
    }
};

// A whole main window over a real workspace, with dialogs, prompts, toasts, clipboard and printer
// held by the fixture so that tests can answer and read them. GuiFirst is the first base because
// bases are built in order, before the members, and the QWidget member needs an application to
// exist.
struct Window : apptest::GuiFirst, SessionFixture {
    // `before` runs before the workspace starts (to leave recovery copies behind).
    // With the show's settings the window covers itself with the running show.
    explicit Window(const std::function<void(Window&)>& before = {}, DesktopPresenter* presenter = nullptr,
                    PresentationSettings* showSettings = nullptr)
    {
        // The hook runs once the members exist but before the store, the workspace and the window
        // do, so what it sets in layout, windowPrefs, themes or dialogs is still picked up below.
        if (before)
            before(*this);
        // The workspace and the window share this one store, so a file remembered by either shows
        // up in the other's list.
        recents = std::make_shared<core::RecentsStore>(env->dirs);
        bloc = std::make_unique<core::WorkspaceBloc>(
            false, env, std::make_shared<core::MacFilesChannel>(std::make_shared<core::RefusingFilesMethods>()),
            core::OpenTabsStore(env->dirs), recents);
        PellavoWindow::Services services;
        // The services carry raw pointers into this fixture. The window must therefore be gone
        // before the members it points to, which the destructor sees to.
        services.bloc = bloc.get();
        services.recents = recents.get();
        services.fileDialogs = &dialogs;
        services.prompts = &prompts;
        services.toasts = &toasts;
        services.clipboard = std::make_shared<MemoryClipboard>();
        services.printPort = &printer;
        services.presenter = presenter;
        services.presentationSettings = showSettings;
        services.layout = layout;
        services.windowPrefs = windowPrefs;
        services.themes = themes;
        services.storeFontSubstitutes = [this](const QString& text) { storedSubstitutes << text; };
        // The window is a child of the host, and the tests look for dialogs and controls from the
        // host down.
        window = new PellavoWindow(services, &host);
        host.resize(1200, 800);
        window->resize(1200, 800);
        host.show();
        // The workspace starts after the window is built and shown, so the window is there to hear
        // the first states, recovery offers among them. The constructor returns once the state is
        // ready.
        bloc->add(std::make_shared<core::WorkspaceStarted>(false));
        spinUntil([this] { return bloc->state()->ready; });
    }
    ~Window()
    {
        // The window goes first, while the workspace and the services it points to still live.
        // Deleting a Qt child also takes it out of its parent, so the host does not delete it a
        // second time.
        delete window;
        awaitFuture(bloc->shutdown());
    }

    [[nodiscard]] WorkspaceView& view() const { return *window->workspace(); }
    [[nodiscard]] TabEditor* active() const { return view().activeEditor(); }
    // A new untitled deck of `slides` slides, its body ready.
    TabEditor& newDeck(int slides = 1)
    {
        // Making a deck is asynchronous, so the count is taken first and the wait asks for both
        // the extra tab and an active editor to work with.
        const size_t before = bloc->state()->tabs.size();
        window->run(C::newPresentation);
        spinUntil([&] { return bloc->state()->tabs.size() == before + 1 && active(); });
        TabEditor& tab = *active();
        // A new deck brings slides of its own, so the loop adds just what is missing. Every slide
        // added becomes the current one: newDeck(4) leaves slide 4 showing.
        while (static_cast<int>(tab.slides().slideIds().size()) < slides)
            tab.slides().newSlide();
        return tab;
    }
    // A key as the focused widget gets it, or the workspace when nothing has the focus.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        // A focus held by a widget outside the main window does not count; the key then goes to
        // the workspace view, so the window's own shortcuts are still reached.
        QWidget* target = QApplication::focusWidget();
        if (!target || !window->isAncestorOf(target))
            target = &view();
        QTest::keyClick(target, key, modifiers);
        // Work the key posted to the event loop is run here, so a caller can check most results
        // right after the call.
        QCoreApplication::processEvents();
    }
    // Answers "don't save" if the close asks, until `left` tabs remain.
    void settleClose(size_t left)
    {
        // The predicate is polled, so the answer is given if and when a prompt waits. An unedited
        // deck that closes without asking passes through the same wait.
        spinUntil([&] {
            if (prompts.waiting())
                prompts.answer(QStringLiteral("dontSave"));
            return bloc->state()->tabs.size() == left;
        });
    }
    [[nodiscard]] QStringList toastTexts() const
    {
        // Holds the messages of the toasts the service has now, oldest first as it lists them, so
        // back() is read by tests as the newest one.
        QStringList out;
        for (const auto& toast : toasts.toasts())
            out << toast.message;
        return out;
    }
    // The first picture of the deck, or none.
    static model::Ref<model::ImageObject> pictureOf(const TabEditor& tab)
    {
        // Walks the slides in order and answers the first picture found. The static cast is sound
        // because the kind was checked on the line before it.
        const auto& presentation = tab.controller().document().presentation();
        for (const auto& slide : presentation.slides())
            for (const auto& object : presentation.objectsUnder(*slide))
                if (object->kind() == model::EntityKind::imageObject)
                    return std::static_pointer_cast<const model::ImageObject>(object);
        return nullptr;
    }
    // A 40 x 30 picture dropped on the middle of the canvas; the deck's first picture.
    model::Ref<model::ImageObject> dropPicture(TabEditor& tab)
    {
        QImage image(40, 30, QImage::Format_ARGB32);
        image.fill(Qt::red);
        // The picture is written to the fixture's own folder first, because a drop carries file
        // paths and not image data.
        EXPECT_TRUE(image.save(path("one.png")));
        QWidget& canvas = tab.area()->canvas();
        // onDrop takes its point in the drop zone's coordinates, so the canvas centre goes through
        // global coordinates to get there.
        const QPointF centre = view().dropZone()->mapFromGlobal(
            canvas.mapToGlobal(QPointF(canvas.width() / 2.0, canvas.height() / 2.0)));
        view().onDrop({{path("one.png"), false}}, centre);
        // The picture arrives some time after the drop, hence the wait. Both the wait and the
        // answer take the deck's first picture, so the helper is meant for a deck that has none
        // yet.
        spinUntil([&] { return pictureOf(tab) != nullptr; });
        return pictureOf(tab);
    }
    // A text box holding "abc" on the current slide, open with the caret at `caret`.
    std::shared_ptr<engine::SlideTextEditSession> openTextBox(TabEditor& tab, int caret)
    {
        // Inserting selects the new object, which is how its id is found on the next line; tests
        // use the same step after their own inserts.
        EXPECT_TRUE(tab.objectActions()->insertDefault({.kind = engine::EditorToolKind::textBox}));
        const QString id = tab.controller().selection().value().ids.front();
        auto& text = engine::SlideTextEditing::of(tab.controller());
        EXPECT_TRUE(text.editObject(id));
        auto session = text.session().value();
        EXPECT_TRUE(session);
        // The text goes in through the session, not through key events, so no focus is needed. The
        // caret is then set apart from where the typing left it.
        session->insertText(QStringLiteral("abc"));
        session->select(caret, caret);
        return session;
    }
    // Chooses an entry of the menu bar as a person does.
    void chooseFromMenuBar(const QString& menu, const QStringList& path)
    {
        apptest::chooseFromMenuBar(*window, menu, path);
    }
    static void chooseMenuRow(const QString& label) { apptest::chooseMenuRow(label); }
    // Keys typed as a person types them: to the focused widget, or the window.
    void type(const QString& keys)
    {
        // Unlike press, this takes the focused widget wherever it is, so the keys also reach a
        // field in a dialog that has just opened.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClicks(focus ? focus : window, keys);
        QCoreApplication::processEvents();
    }
    void typeKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The same choice of target as type, for single keys such as Tab, Return and Escape that
        // move or close what has the focus.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window, key, modifiers);
        QCoreApplication::processEvents();
    }
    // The ids of the objects on the tab's current slide, in their order.
    [[nodiscard]] static QStringList objectsOnCurrentSlide(TabEditor& tab)
    {
        // The ids of the slide's direct children, so an object inside a group is not among them.
        // Tests take back() as the object just added, as inserted objects go to the end.
        const auto& document = tab.controller().document().current();
        return model::childIdsOf(*document[*tab.slides().currentSlideId()]);
    }
    [[nodiscard]] static QString textOf(const TabEditor& tab, const QString& id)
    {
        // An id that is gone, or that belongs to something other than a shape with text, gives an
        // empty string, just as an empty text does.
        const auto shape = tab.controller().document().presentation().find<model::ShapeObject>(id);
        return shape && shape->text() ? shape->text()->plainText() : QString();
    }

    QWidget host;
    // Opens what is in "pdfs" when that folder is made.
    ProofFileDialogs dialogs{path(QStringLiteral("pdfs")), std::nullopt};
    QueuedPrompts prompts;
    ux::UxToastService toasts;
    TakingPrintPort printer;
    std::shared_ptr<core::RecentsStore> recents;
    std::unique_ptr<core::WorkspaceBloc> bloc;
    PellavoWindow* window = nullptr;
    // The window's stored layout, when `before` gives one.
    ux::UxWindowLayoutController* layout = nullptr;
    // The theme library, when `before` gives one.
    std::shared_ptr<const core::AppThemes> themes;
    // What the missing-fonts dialog stored, in order.
    QStringList storedSubstitutes;
    ux::UxWindowPrefs* windowPrefs = nullptr;
};

TEST(Dispatcher, KeysGoThroughTheWindowsScopeToTheActiveTab)
{
    Window w;
    // Ctrl+N twice: two untitled tabs, from wherever the focus is.
    w.press(Qt::Key_N, Qt::ControlModifier);
    spinUntil([&] { return w.bloc->state()->tabs.size() == 1 && w.active(); });
    w.press(Qt::Key_N, Qt::ControlModifier);
    spinUntil([&] { return w.bloc->state()->tabs.size() == 2 && w.active(); });
    const auto texts = englishAppTexts();
    QStringList titles;
    // The tabs themselves have no file name, so their titles are worked out from the texts: the
    // first is plain and the second gets the number 2.
    for (const auto& tab : w.bloc->state()->tabs)
        titles << tabTitle(*texts, tab);
    EXPECT_EQ(titles, (QStringList{"Untitled", "Untitled 2"}));
    // Ctrl+M adds a slide to the active deck.
    TabEditor* second = w.active();
    // The pointer is taken after the second Ctrl+N, so the slide must appear in the tab now active
    // and not in the first one.
    const auto before = second->slides().slideIds().size();
    w.press(Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(second->slides().slideIds().size(), before + 1);
    // A slide added by key leaves an undo step, which shows that the command went through the
    // editor's history.
    EXPECT_TRUE(second->controller().history().value().undo);
    // Ctrl+W twice returns to the start view.
    w.press(Qt::Key_W, Qt::ControlModifier);
    // The second deck now holds an edit, so this close may ask about saving; the helper answers
    // it.
    w.settleClose(1);
    w.press(Qt::Key_W, Qt::ControlModifier);
    // The first deck was left unedited, so its close is expected to go through with no answer
    // given.
    spinUntil([&] { return w.bloc->state()->tabs.empty(); });
}

TEST(Dispatcher, WithADialogOverTheWindowOnlyQuitRuns)
{
    Window w;
    w.window->run(C::shortcutsHelp);
    // The help sheet is put up first, as an overlay route; its being there is the state in which
    // the gate is tested.
    spinUntil([&] { return ox::OverlayHost::of(w.window)->current() != nullptr; }, 5000);
    // The same sheet's own command is in the list too, so asking for help again must not stack a
    // second sheet.
    for (C command : {C::newPresentation, C::save, C::shortcutsHelp})
        EXPECT_FALSE(w.window->canRun(command));
    EXPECT_TRUE(w.window->canRun(C::quit));
    // Running a refused command must do nothing at all, not just be reported as refused: no tab
    // appears and the overlay still holds its one route.
    w.window->run(C::newPresentation);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.bloc->state()->tabs.empty());
    EXPECT_EQ(ox::OverlayHost::of(w.window)->routes().size(), 1u);
}

TEST(Dispatcher, AboutShowsTheVersionAndLeadsToTheReleaseNotes)
{
    Window w;
    w.window->run(C::about);
    ux::UxAboutDialog* about = nullptr;
    spinUntil([&] { return (about = w.host.findChild<ux::UxAboutDialog*>()) != nullptr; }, 5000);
    EXPECT_TRUE(w.host.findChild<ux::UxButton*>() != nullptr);
    QStringList texts;
    // The dialog's words may sit in plain labels or in the kit's own text widgets, so both kinds
    // are collected before looking for the version.
    for (auto* text : about->findChildren<QLabel*>())
        texts << text->text();
    for (auto* text : about->findChildren<ox::KitText*>())
        texts << text->props().text;
    // The version is written out in full, so it has to be changed here together with the program's
    // version.
    EXPECT_TRUE(texts.contains(QStringLiteral("Version: 0.5.0"))) << qPrintable(texts.join(" | "));
}

TEST(Dispatcher, ExportAndPrintEntriesOpenTheirDialogsAndRunWhatWasChosen)
{
    Window w;
    w.newDeck(3);
    // The export commands keep the last report and the busy flag, which the rest of the test waits
    // on.
    ExportCommands* exports = w.window->exportCommands();
    ASSERT_TRUE(exports);
    // The dialog the entry opened, answered with its primary button.
    const auto accept = [&](const QString& label) {
        ux::UxDialog* dialog = nullptr;
        spinUntil([&] { return (dialog = w.host.findChild<ux::UxDialog*>()) != nullptr; }, 5000);
        ASSERT_TRUE(dialog) << label.toStdString();
        // The primary button is the last of the dialog's actions. Its label is checked before it
        // is pressed because it states how many pages or images the choice covers.
        ux::UxButton* primary = dialog->actionButtons().back();
        EXPECT_EQ(primary->buttonProps().label, label);
        ASSERT_TRUE(primary->buttonProps().onPressed);
        // The handler is called directly, so this works even while the dialog is still being laid
        // out or faded in.
        primary->buttonProps().onPressed();
    };
    const auto report = [&] {
        // Before the first export there is no report and this answers an empty object, so waiting
        // for a key in it is the same as waiting for the export to finish.
        return exports->lastReport() ? QJsonDocument::fromJson(*exports->lastReport()).object() : QJsonObject();
    };

    // The save dialog is answered from this path, which has to be set before the command that asks
    // for it.
    w.dialogs.nextSavePath = w.path(QStringLiteral("deck.pdf"));
    w.window->run(C::exportPdf);
    accept(QStringLiteral("Export 3 pages"));
    spinUntil([&] { return report().contains(QStringLiteral("pages")); }, 10000);
    EXPECT_EQ(report()[QStringLiteral("pages")].toInt(), 3);
    QFile pdf(w.path(QStringLiteral("deck.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // Reading the first five bytes is enough to know a PDF was written under the chosen name.
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    // The closed dialog must be gone before the next command, or accept would find the old one and
    // press its button.
    spinUntil([&] { return w.host.findChild<ux::UxDialog*>() == nullptr; }, 5000);

    // Pictures: the current slide by default.
    w.dialogs.nextSavePath = w.path(QStringLiteral("deck.png"));
    w.window->run(C::exportImages);
    // Three slides, one of them current, and nothing else selected: the label counts one image.
    accept(QStringLiteral("Export 1 image"));
    spinUntil([&] { return QFileInfo::exists(w.path(QStringLiteral("deck.png"))); }, 10000);
    EXPECT_EQ(QImage(w.path(QStringLiteral("deck.png"))).width(), 1920);
    // The image is in place a moment before its export ends, and the window takes one
    // export at a time: Print waits for that end, and for the export's progress,
    // which may have come up meanwhile, to be gone.
    spinUntil([&] { return !exports->busy(); }, 10000);
    spinUntil([&] { return w.host.findChild<ux::UxDialog*>() == nullptr; }, 5000);

    // Print hands the port an A4 PDF of the three slides.
    w.window->run(C::printPresentation);
    accept(QStringLiteral("Print 3 pages"));
    spinUntil([&] { return !w.printer.pdf.isEmpty(); }, 10000);
    EXPECT_TRUE(w.printer.pdf.startsWith("%PDF-"));
    // 595.28 by 841.89 points is A4. Comparing the sum, 1437.17, leaves open whether the page
    // stands upright or lies on its side.
    EXPECT_NEAR(w.printer.page.first + w.printer.page.second, 595.28 + 841.89, 0.1) << "A4";
    EXPECT_EQ(report()[QStringLiteral("print")].toString(), QStringLiteral("sent"));
    // The print counts as an export too, so the busy flag must be down again once its report is
    // in.
    EXPECT_FALSE(w.window->exportCommands()->busy());
}

// The label and key caps of each row the shortcuts sheet shows now.
QStringList sheetRows(ux::UxShortcutsHelpContent& sheet)
{
    QStringList out;
    // A row's accessible name reads as its label, a comma and its keys, such as "Save, Ctrl+S",
    // and the checks below match that form.
    for (ux::UxShortcutsHelpRow* row : sheet.shownRows())
        out << row->accessibleName();
    return out;
}

TEST(Dispatcher, TheShortcutsSheetFindsWhatTheMenusNameAndNamesItAsTheyDo)
{
    Window w;
    w.newDeck(1);
    w.window->run(C::shortcutsHelp);
    ux::UxShortcutsHelpContent* sheet = nullptr;
    spinUntil([&] { return ox::OverlayHost::of(w.window)->current() != nullptr; }, 5000);
    // The sheet is looked up below the current route, so it is the one just opened.
    sheet = ox::OverlayHost::of(w.window)->current()->findChild<ux::UxShortcutsHelpContent*>();
    ASSERT_TRUE(sheet);

    // Every entry of the menus the window shows that has a key is on the sheet, under
    // the menu's name for it.
    const QStringList all = sheetRows(*sheet);
    // Kept in a std::function so that the lambda can call itself for the entries of a submenu.
    std::function<void(const std::vector<ux::UxMenuEntry>&)> walk = [&](const std::vector<ux::UxMenuEntry>& entries) {
        for (const ux::UxMenuEntry& entry : entries) {
            // Entries without a key are passed over, since the sheet lists shortcuts; a divider is
            // neither an item nor a submenu and falls through.
            if (const auto* item = std::get_if<ux::UxMenuItem>(&entry); item && item->activator) {
                // The menus mark entries that open a dialog with an ellipsis, which the sheet
                // leaves off: "Print…" is looked for as "Print".
                QString label = item->label;
                if (label.endsWith(u'…'))
                    label.chop(1);
                const QString keys = ux::UxShortcutLabel::format(*item->activator, ox::OxTargetPlatform::linuxDesktop);
                // Label and comma together must start the row, so "Save" is not satisfied by a row
                // for "Save As". The keys may stand anywhere after it, as a row can list more than
                // one.
                EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const QString& row) {
                    return row.startsWith(label + QStringLiteral(", ")) && row.contains(keys);
                })) << label.toStdString() << " " << keys.toStdString();
            } else if (const auto* sub = std::get_if<ux::UxSubmenu>(&entry)) {
                walk(sub->entries);
            }
        }
    };
    for (const ux::UxSubmenu& menu : w.window->menuBar()->menus())
        walk(menu.entries);

    // Typed into its search field: the entries a person looks for by name.
    QWidget* field = sheet->searchField()->textField()->editor();
    ASSERT_TRUE(field);
    // A real click gives the field the focus, and the keys then go through the same editor a
    // person types in.
    QTest::mouseClick(field, Qt::LeftButton);
    const struct {
        const char* typed;
        QString row;
    } searches[] = {
        {"save", QStringLiteral("Save, Ctrl+S")},
        {"bold", QStringLiteral("Bold, Ctrl+B")},
        {"close", QStringLiteral("Close Tab, Ctrl+W")},
    };
    for (const auto& search : searches) {
        SCOPED_TRACE(search.typed);
        // The last search is selected and erased first, so each word is searched for alone rather
        // than appended to the one before.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QString::fromLatin1(search.typed));
        EXPECT_EQ(sheet->query(), QString::fromLatin1(search.typed));
        const QStringList rows = sheetRows(*sheet);
        // Other rows may match as well; what matters is that the named entry is among them and
        // that the sheet does not say it found nothing.
        EXPECT_TRUE(rows.contains(search.row)) << rows.join(u'|').toStdString();
        EXPECT_FALSE(sheet->noMatch());
    }
    EXPECT_FALSE(all.contains(QStringLiteral("Close Window, Ctrl+W"))) << "the File menu says Close Tab";
}

TEST(Dispatcher, ExportImagesOffersTheSlidesSelectedInThePanel)
{
    Window w;
    TabEditor& tab = w.newDeck(5);
    SlideCollectionView* panel = tab.slidePanel();
    ASSERT_TRUE(panel);
    // The cell positions come from the panel's geometry, which means something only once the panel
    // is shown and has a width.
    spinUntil([&] { return panel->isVisible() && panel->viewport()->width() > 0; }, 5000);
    // A click on the third slide, Ctrl and a click on the fifth.
    const auto cell = [&](int index) {
        // The middle of a cell is its origin plus half its width and half the height of its row,
        // in the viewport's coordinates, where the clicks are sent.
        const auto& g = panel->geometry();
        return (g.cellOrigin(index) + QPointF(g.cellWidth / 2, g.rowExtent / 2)).toPoint();
    };
    QTest::mouseClick(panel->viewport(), Qt::LeftButton, {}, cell(2));
    QCoreApplication::processEvents();
    QTest::mouseClick(panel->viewport(), Qt::LeftButton, Qt::ControlModifier, cell(4));
    const QStringList ids = tab.slides().slideIds();
    // The plain click replaced the selection with slide 3 and the Ctrl click added slide 5,
    // leaving slide 4 between them out.
    ASSERT_EQ(tab.slides().targetSlideIds(), (QStringList{ids[2], ids[4]}));

    w.dialogs.nextSavePath = w.path(QStringLiteral("deck.png"));
    w.window->run(C::exportImages);
    ux::UxDialog* dialog = nullptr;
    spinUntil([&] { return (dialog = w.host.findChild<ux::UxDialog*>()) != nullptr; }, 5000);
    auto* scope = dialog->findChild<ux::UxDropdown*>(QStringLiteral("export-image-scope"));
    ASSERT_TRUE(scope);
    // More than one slide is selected, so the dialog starts on that scope, and the button counts
    // the two images without any choice being made.
    EXPECT_EQ(scope->dropdownProps().value, QVariant(int(ImageExportScope::selected)));
    ux::UxButton* primary = dialog->actionButtons().back();
    ASSERT_EQ(primary->buttonProps().label, QStringLiteral("Export 2 images"));
    QTest::mouseClick(primary, Qt::LeftButton);
    // Numbered in the order written, as the file names of an image export are.
    const QStringList names{w.path(QStringLiteral("deck 01.png")), w.path(QStringLiteral("deck 02.png"))};
    // The second file alone does not prove the end of the export, so the busy flag is waited for
    // as well.
    spinUntil([&] { return QFileInfo::exists(names[1]) && !w.window->exportCommands()->busy(); }, 20000);
    EXPECT_TRUE(QFileInfo::exists(names[0]));
    // A third file would mean that the whole deck or the range between the two slides was written.
    EXPECT_FALSE(QFileInfo::exists(w.path(QStringLiteral("deck 03.png"))));
    spinUntil([&] { return w.host.findChild<ux::UxDialog*>() == nullptr; }, 5000);

    // One slide chosen again: the current one, as before.
    QTest::mouseClick(panel->viewport(), Qt::LeftButton, {}, cell(4));
    w.window->run(C::exportImages);
    spinUntil([&] { return (dialog = w.host.findChild<ux::UxDialog*>()) != nullptr; }, 5000);
    scope = dialog->findChild<ux::UxDropdown*>(QStringLiteral("export-image-scope"));
    ASSERT_TRUE(scope);
    EXPECT_EQ(scope->dropdownProps().value, QVariant(int(ImageExportScope::current)));
    QTest::keyClick(dialog, Qt::Key_Escape);
}

// A picture of four coloured quarters: red, blue above; green, yellow below.
QImage quarters(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // At 64 x 36 the borders lie at x = 32 and y = 18, so pixel (31, 17) is red, (32, 17) blue,
    // (31, 18) green and (32, 18) yellow.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, y < height / 2 ? (x < width / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255))
                                                : (x < width / 2 ? qRgb(0, 255, 0) : qRgb(255, 255, 0)));
    return image;
}

// Two slides on a master whose background is the quarters picture; the second
// slide has white words on it.
QByteArray masterPictureDeck()
{
    namespace ft = formats::testing;
    // The fixture starts without slides; the two added below are the whole deck.
    ft::PptxPackageFixture deck(0);
    // The background names its picture by the relationship id rIdBg, which must be the id given to
    // relate further down, or the reference would lead nowhere.
    const QByteArray background = "<p:cSld><p:bg><p:bgPr><a:blipFill><a:blip r:embed=\"rIdBg\"/><a:stretch><a:fillRect/>"
                                  "</a:stretch></a:blipFill><a:effectLst/></p:bgPr></p:bg><p:spTree/></p:cSld>";
    deck.put(ft::PptxPackageFixture::kMaster, ft::pptxMasterXml(background));
    QByteArray png;
    {
        // The buffer writes into png and is closed at the end of this block, before the bytes are
        // put into the package.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        quarters(64, 36).save(&buffer, "PNG");
    }
    deck.put(QStringLiteral("ppt/media/image1.png"), png);
    deck.relate(ft::PptxPackageFixture::kMaster, ft::PptxFixtureTypes::image, QStringLiteral("ppt/media/image1.png"),
                QStringLiteral("rIdBg"));
    deck.addSlide();
    // The box starts one inch in and down (914400 EMU) and its text is 48 pt. White is none of the
    // four quarter colours, so the words merely hide some pixels and do not upset the search for
    // them.
    deck.addSlide(ft::pptxSlideXml(
        "<p:cSld><p:spTree><p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Words\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/>"
        "</p:nvSpPr><p:spPr><a:xfrm><a:off x=\"914400\" y=\"914400\"/><a:ext cx=\"6096000\" cy=\"1371600\"/></a:xfrm>"
        "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr><p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r>"
        "<a:rPr lang=\"en-US\" sz=\"4800\"><a:solidFill><a:srgbClr val=\"FFFFFF\"/></a:solidFill></a:rPr>"
        "<a:t>White words</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld>"));
    return deck.bytes();
}

// Where each quarter colour lies in a drawing, as the centre of its pixels;
// none for a colour with fewer than `least` pixels.
std::map<QRgb, QPointF> quarterCentres(const QImage& shot, int least)
{
    std::map<QRgb, std::pair<QPointF, int>> sums;
    // One pixel format for all drawings, since exports, screen grabs and driver output may each
    // store their pixels differently.
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The mask drops the alpha byte, so the value can be compared with plain red, green
            // and blue numbers.
            const QRgb c = image.pixel(x, y) & 0xFFFFFF;
            // The match is exact: pixels blended at the borders between quarters or around letters
            // count for no colour.
            for (const QRgb want : {0xFF0000u, 0x0000FFu, 0x00FF00u, 0xFFFF00u})
                if (c == want) {
                    sums[want].first += QPointF(x, y);
                    ++sums[want].second;
                }
        }
    std::map<QRgb, QPointF> out;
    // A colour seen in a few stray pixels is dropped. Callers then ask whether four colours are
    // left.
    for (const auto& [colour, sum] : sums)
        if (sum.second >= least)
            out[colour] = sum.first / sum.second;
    return out;
}

// Red left of blue and above green; yellow right of green and below blue.
void expectQuarters(const QImage& shot, int least, const char* what)
{
    const auto at = quarterCentres(shot, least);
    // The at() calls below need all four colours. ASSERT leaves just this helper, so the test that
    // called it goes on.
    ASSERT_EQ(at.size(), 4u) << what << ": the master's picture is missing";
    // The centres are compared with each other and not with fixed places, so the same check serves
    // a small preview, the editor canvas and a full-size export.
    EXPECT_LT(at.at(0xFF0000).x(), at.at(0x0000FF).x()) << what;
    EXPECT_LT(at.at(0xFF0000).y(), at.at(0x00FF00).y()) << what;
    EXPECT_LT(at.at(0x00FF00).x(), at.at(0xFFFF00).x()) << what;
    EXPECT_LT(at.at(0x0000FF).y(), at.at(0xFFFF00).y()) << what;
}

// The widget as drawn once all four quarters show, or after ten seconds.
QImage shotOnceDrawn(QWidget& widget, int least)
{
    QElapsedTimer clock;
    clock.start();
    QImage shot = widget.grab().toImage();
    // The background picture is decoded in the background, so the widget is grabbed again every 20
    // ms. On a timeout the last grab is returned as it is and the caller's expectQuarters reports
    // what is missing.
    while (quarterCentres(shot, least).size() < 4 && clock.elapsed() < 10000) {
        QTest::qWait(20);
        shot = widget.grab().toImage();
    }
    return shot;
}

// File ▸ Export ▸ PDF…, then "A range" chosen in the Slides box: the two range
// fields show their labels whole, with the label's 8 px before and 4 px after.
TEST(Dispatcher, TheRangeFieldsOfThePdfExportShowTheirLabelsWhole)
{
    Window w;
    w.newDeck(3);
    w.chooseFromMenuBar(QStringLiteral("File"), {QStringLiteral("Export"), QStringLiteral("PDF…")});
    ux::UxDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = w.host.findChild<ux::UxDialog*>()) != nullptr; }, 5000));
    // The range fields appear once the box is set to a range, so the choice is made first, by
    // opening the box and clicking the row.
    auto* range = dialog->findChild<ux::UxDropdown*>(QStringLiteral("export-range"));
    ASSERT_TRUE(range);
    QTest::mouseClick(range, Qt::LeftButton);
    Window::chooseMenuRow(QStringLiteral("A range"));
    for (const char* name : {"export-range-from", "export-range-to"}) {
        SCOPED_TRACE(name);
        ux::UxNumberField* field = nullptr;
        // The field is looked up anew on each poll, as the dialog may build it after the choice.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            field = dialog->findChild<ux::UxNumberField*>(QString::fromLatin1(name));
            return field && field->isVisible();
        }, 5000));
        ASSERT_TRUE(field->props().label);
        const QString label = *field->props().label;
        // The width needed is measured with the caption font as it applies to this very field, so
        // theme and scaling are taken into account.
        const double text = QFontMetricsF(ux::UxTextStyles::caption(field).font).horizontalAdvance(label);
        EXPECT_GE(field->labelArea()->width(), text + 8 + 4) << label.toStdString();
    }
    // The first action is Cancel, so the dialog closes and no file is written.
    dialog->actionButtons().front()->buttonProps().onPressed();
}

TEST(Dispatcher, ImageExportAndItsPreviewDrawTheMastersPictureBackgroundAsTheDriverDoes)
{
    Window w;
    (void)render::FontRegistry::shared().loadBundled();
    // The deck is written to a file and opened as a person would open it, so the master's picture
    // takes the whole way through the package reader.
    const QString file = w.path(QStringLiteral("backdrop.pptx"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(masterPictureDeck());
    }
    (void)w.window->commands()->openFiles({file});
    // The path, the active tab and its visibility are all waited for: a tab can be active before
    // its canvas is on screen.
    spinUntil([&] { return w.active() && w.active()->session().path() == file && w.active()->isVisible(); }, 10000);
    TabEditor& tab = *w.active();
    ASSERT_EQ(tab.slides().slideIds().size(), 2u);

    // The editor draws the picture once it is decoded.
    QWidget& canvas = tab.area()->canvas();
    // At least 50 pixels of each colour are asked for, because the canvas also shows its
    // surroundings and may be small.
    expectQuarters(shotOnceDrawn(canvas, 50), 50, "the editor");

    // File › Export › Images…, all slides as PNG: the preview shows the picture.
    // The dialog a menu command opened, once its preview shows the picture.
    const auto openWithPreview = [&](C command, const char* what) {
        w.window->run(command);
        ux::UxDialog* dialog = nullptr;
        spinUntil([&] { return (dialog = w.host.findChild<ux::UxDialog*>()) != nullptr; }, 5000);
        // The preview page is the widget that draws the slide, so grabbing it leaves the dialog's
        // own colours out of the count.
        QWidget* page = dialog->findChild<QWidget*>(QStringLiteral("export-preview-page"));
        EXPECT_TRUE(page) << what;
        // A missing page is reported by the line above and skipped here, so the dialog is still
        // returned and the caller can go on to close it.
        if (page)
            expectQuarters(shotOnceDrawn(*page, 20), 20, what);
        return dialog;
    };
    w.dialogs.nextSavePath = w.path(QStringLiteral("backdrop.png"));
    ux::UxDialog* dialog = openWithPreview(C::exportImages, "the export preview");
    auto* scope = dialog->findChild<ux::UxDropdown*>(QStringLiteral("export-image-scope"));
    ASSERT_TRUE(scope);
    // The scope is changed through the dropdown's own handler, and the button's label then has to
    // follow to two images.
    scope->dropdownProps().onChanged(QVariant(int(ImageExportScope::all)));
    ux::UxButton* primary = dialog->actionButtons().back();
    ASSERT_EQ(primary->buttonProps().label, QStringLiteral("Export 2 images"));
    primary->buttonProps().onPressed();
    // The chosen name backdrop.png becomes a stem with two-digit numbers when more than one image
    // is written.
    const QStringList names{w.path(QStringLiteral("backdrop 01.png")), w.path(QStringLiteral("backdrop 02.png"))};
    spinUntil([&] { return QFileInfo::exists(names[1]) && !w.window->exportCommands()->busy(); }, 20000);

    // The driver's drawing of the same file: its picture source and its pool.
    const std::shared_ptr<formats::DocumentActor> actor = formats::DocumentActor::spawn();
    // get() waits for the actor to finish reading, so the deck is complete before the pictures are
    // taken from it.
    const model::Presentation deck = actor->open(file).result.get().presentation;
    const auto pictures = core::DecodedPictures::ofPackage(actor, deck);
    // The deck and its picture source go to the pool together. The lambda holds the pictures by
    // shared pointer, so they last as long as the pool may draw from them.
    const auto driverDeck = std::make_shared<const render::SlideImageDeck>(render::SlideImageDeck{
        deck,
        [pictures](const QString& id, double width, double height) { return pictures->picture(id, width, height); },
        {}});
    render::SlideImagePool pool(render::FontRegistry::shared(), 1);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i].toStdString());
        const QImage exported(names[i]);
        ASSERT_EQ(exported.size(), QSize(1920, 1080));
        // A quarter of a 1920 x 1080 image is 518400 pixels, so asking for 1000 leaves ample room
        // for the words on the second slide.
        expectQuarters(exported, 1000, "the exported file");
        const render::SlideImageFile drawn =
            pool.draw(driverDeck, deck.slides()[size_t(i)]->id(), render::SlideImageRequest{}).get();
        const QImage driver = QImage::fromData(drawn.bytes, "PNG");
        // Both images are brought to one format first, so that the comparison is about their
        // pixels and not about how each file stored them.
        EXPECT_TRUE(exported.convertToFormat(QImage::Format_ARGB32) == driver.convertToFormat(QImage::Format_ARGB32))
            << "not pixel for pixel as the driver draws it";
    }
    // The report must also say that no picture was missing, since an export could draw something
    // in place of one.
    EXPECT_EQ(QJsonDocument::fromJson(*w.window->exportCommands()->lastReport())
                  .object()[QStringLiteral("missingImages")]
                  .toInt(),
              0);

    // The previews of Export PDF and Print show it too; both are closed unused.
    spinUntil([&] { return w.host.findChild<ux::UxDialog*>() == nullptr; }, 5000);
    for (const C command : {C::exportPdf, C::printPresentation}) {
        SCOPED_TRACE(int(command));
        ux::UxDialog* pdfDialog = openWithPreview(command, "the PDF and print preview");
        ux::UxButton* cancel = pdfDialog->actionButtons().front();
        // The label is checked before the press so that closing the dialog cannot start an export
        // or a print by accident.
        ASSERT_EQ(cancel->buttonProps().label, QStringLiteral("Cancel"));
        cancel->buttonProps().onPressed();
        spinUntil([&] { return w.host.findChild<ux::UxDialog*>() == nullptr; }, 5000);
    }
    EXPECT_TRUE(w.printer.pdf.isEmpty()) << "nothing was printed";
}

// The dialog a control stands in.
ux::UxDialog* dialogAround(QWidget* widget)
{
    // The walk starts at the widget itself and climbs, so the innermost dialog around the control
    // is answered, and null when there is none.
    for (QWidget* up = widget; up; up = up->parentWidget())
        if (auto* dialog = qobject_cast<ux::UxDialog*>(up))
            return dialog;
    return nullptr;
}

TEST(Dispatcher, PdfEntriesImportAndInsertPagesAndTheCheckFixesAMissingTitle)
{
    Window w;
    // A PDF of three pages from our own writer where the open dialog looks.
    {
        TabEditor& source = w.newDeck(3);
        ExportCommands* exports = w.window->exportCommands();
        // The file dialog double opens what it finds in this folder, so writing the PDF there
        // makes both import commands pick it.
        ASSERT_TRUE(QDir().mkpath(w.path(QStringLiteral("pdfs"))));
        // The export is run directly, without its dialog, because it serves here just to get a PDF
        // with a known number of pages.
        const auto written =
            awaitFuture(exports->runPdfExport(exports->pdfOptions(), w.path(QStringLiteral("pdfs/plan.pdf"))));
        ASSERT_TRUE(written);
        EXPECT_EQ(written->pages, 3);
        (void)source;
    }
    // Counted after the source deck was made, so one more tab can be the imported one and nothing
    // else.
    const size_t before = w.bloc->state()->tabs.size();

    // Open as a presentation: a new untitled tab of one slide a page.
    w.window->run(C::importPdf);
    spinUntil([&] { return w.bloc->state()->tabs.size() == before + 1 && w.active(); }, 20000);
    TabEditor& tab = *w.active();
    // The tab can come up before its pages are in, hence a wait of its own for the three slides.
    spinUntil([&] { return tab.slides().slideIds().size() == 3; }, 10000);
    // The import has no path: saving it must ask for a name instead of writing over the PDF.
    EXPECT_FALSE(tab.session().path());

    // Insert a page: three pages, so the dialog asks which; the second is taken.
    const QString slide = *tab.slides().currentSlideId();
    // Reads the document afresh at each call, because an edit replaces the current document and a
    // list kept from before would not change.
    const auto onSlide = [&] {
        return model::childIdsOf(*tab.controller().document().current()[slide]);
    };
    const auto children = onSlide();
    w.window->run(C::insertPdfPage);
    PdfPageChooser* chooser = nullptr;
    spinUntil([&] { return (chooser = w.host.findChild<PdfPageChooser*>()) != nullptr && !chooser->loading(); },
              10000);
    // Pages are numbered from 1 for a person and from 0 inside: choosing 2 gives page index 1. The
    // chooser loads that page, so the wait covers the loading too.
    chooser->set(2);
    spinUntil([&] { return chooser->pageIndex() == 1 && !chooser->loading(); }, 10000);
    EXPECT_FALSE(chooser->failed());
    // The dialog that holds the chooser: the import's progress dialog may still
    // be on its way out.
    ux::UxDialog* dialog = dialogAround(chooser);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->actionButtons().back()->buttonProps().label, QStringLiteral("Insert"));
    dialog->actionButtons().back()->buttonProps().onPressed();
    spinUntil([&] { return onSlide().size() == children.size() + 1; }, 10000);
    // The inserted page goes to the end of the slide's children, above what was there.
    const QString added = onSlide().back();
    const auto picture = tab.session().state().current().find<model::ImageObject>(added);
    ASSERT_TRUE(picture) << "the page is a picture";
    // The picture's description is made from the page number and the file name, so a screen reader
    // has something to say about it.
    EXPECT_EQ(picture->base().altText, QStringLiteral("Page 2 of plan.pdf"));
    spinUntil([&] { return w.host.findChild<ux::UxDialog*>() == nullptr; }, 5000);

    // Check Accessibility: the imported slides have no title; naming the first
    // from the list leaves the other two.
    w.window->run(C::accessibilityCheck);
    AccessibilityCheckList* list = nullptr;
    spinUntil([&] { return (list = w.host.findChild<AccessibilityCheckList*>()) != nullptr; }, 5000);
    // Filters the live report by kind, so the list can be asked again after the fix without other
    // issues getting into the count.
    const auto untitled = [&] {
        std::vector<int> out;
        for (const auto& issue : list->report().issues)
            if (issue.kind == core::A11yIssueKind::missingSlideTitle)
                out.push_back(issue.slideNumber);
        return out;
    };
    ASSERT_EQ(untitled(), (std::vector<int>{1, 2, 3}));
    const QString first = tab.slides().slideIds().front();
    // The name of the button is put together from the kind of issue, the slide's id and a dash
    // after it.
    auto* fix = list->findChild<ux::UxButton*>(QStringLiteral("a11y-fix-missingSlideTitle-") + first + u'-');
    ASSERT_TRUE(fix);
    fix->buttonProps().onPressed();
    ux::UxTextField* title = nullptr;
    spinUntil([&] { return (title = w.host.findChild<ux::UxTextField*>(QStringLiteral("a11y-hidden-title"))) != nullptr; },
              5000);
    // The typed name has spaces around it and must be stored without them, as the last check of
    // this test shows.
    title->props().controller->setText(QStringLiteral("  Plano de vendas "));
    ux::UxDialog* named = dialogAround(title);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->actionButtons().back()->buttonProps().label, QStringLiteral("Apply"));
    named->actionButtons().back()->buttonProps().onPressed();
    // The report refreshes itself after the edit; two slides without a title are left, and they
    // are the second and the third.
    spinUntil([&] { return untitled().size() == 2; }, 5000);
    EXPECT_EQ(untitled(), (std::vector<int>{2, 3}));
    EXPECT_EQ(tab.session().state().current().find<model::Slide>(first)->name(), QStringLiteral("Plano de vendas"));
}

TEST(Dispatcher, PreviewAnimationsPlaysTheCurrentSlidesEffectsAndStopsThem)
{
    Window w;
    TabEditor& tab = w.newDeck(1);
    ASSERT_TRUE(tab.preview());
    // The preview value is empty while nothing is being previewed, which is what the first run
    // must leave it as.
    AnimationsController& animations = tab.preview()->controller();
    // Nothing animates yet: the entry starts nothing.
    w.window->run(C::animationPreview);
    EXPECT_FALSE(animations.preview.value());
    ASSERT_TRUE(tab.objectActions()->insertDefault({.kind = engine::EditorToolKind::shape}));
    // The effect goes to the selection, and that is the shape just inserted.
    ASSERT_TRUE(animations.addEffects(
        *model::AnimationCatalog::standard().byKind(model::EffectClass::entrance, QStringLiteral("fade")), false));
    w.window->run(C::animationPreview);
    ASSERT_TRUE(animations.preview.value());
    EXPECT_TRUE(animations.preview.value()->playing);
    EXPECT_EQ(animations.preview.value()->slideId, *tab.slides().currentSlideId());
    // The same command is a toggle: run while the preview plays, it stops it.
    w.window->run(C::animationPreview);
    // Either no preview at all or one that has stopped will do.
    EXPECT_FALSE(animations.preview.value() && animations.preview.value()->playing);
}

TEST(Dispatcher, ObjectCommandsReachTheActiveTabsObjectActions)
{
    Window w;
    TabEditor& tab = w.newDeck(1);
    ASSERT_TRUE(tab.objectActions()->insertDefault({.kind = engine::EditorToolKind::shape}));
    ASSERT_TRUE(tab.objectActions()->insertDefault({.kind = engine::EditorToolKind::shape}));
    const QString slide = *tab.slides().currentSlideId();
    const auto onSlide = [&] {
        return model::childIdsOf(*tab.controller().document().current()[slide]).size();
    };
    // The count includes the placeholders of the new slide, so the checks compare with it and not
    // with the two shapes inserted here.
    const size_t all = onSlide();
    ASSERT_GE(all, 2u);
    // Select All goes by the focus: in the editor it takes objects, in the slide panel it would
    // take slides.
    tab.parts().editorFocus->requestFocus();
    w.window->run(C::selectAll);
    EXPECT_EQ(tab.controller().selection().value().ids.size(), all);
    w.window->run(C::group);
    // Grouping everything leaves one object on the slide itself, and undo and redo move between
    // the two counts.
    EXPECT_EQ(onSlide(), 1u);
    w.window->run(C::undo);
    EXPECT_EQ(onSlide(), all);
    w.window->run(C::redo);
    EXPECT_EQ(onSlide(), 1u);
}

TEST(Dispatcher, SlideDialogsActOnTheTabThatAsked)
{
    Window w;
    TabEditor& tab = w.newDeck(4);
    const QStringList ids = tab.slides().slideIds();
    // Waits for a dialog and answers it; called again while the same dialog is open, it answers
    // that one at once.
    const auto dialog = [&] {
        ux::UxDialog* found = nullptr;
        spinUntil([&] { return (found = w.host.findChild<ux::UxDialog*>()) != nullptr; }, 5000);
        return found;
    };
    // Until the closed dialog is gone, not just off the overlay.
    const auto closed = [&] { spinUntil([&] { return w.host.findChild<ux::UxDialog*>() == nullptr; }, 5000); };

    w.window->run(C::goToSlide);
    ASSERT_NE(dialog(), nullptr);
    auto* number = w.host.findChild<ux::UxNumberField*>(QStringLiteral("go-to-slide-number"));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(*number->props().value, 4) << "the new slide is current";
    // The old number is selected first so that the typed 2 replaces it instead of making 42.
    // Return then commits the field's value before the action is pressed.
    number->input()->setFocus();
    number->input()->selectAll();
    QTest::keyClicks(number->input(), QStringLiteral("2"));
    QTest::keyClick(number->input(), Qt::Key_Return);
    // Action 0 would be the way out; action 1 is the one that carries out the dialog's purpose,
    // here and in the slide size dialog.
    dialog()->props().actions.at(1).onPressed();
    spinUntil([&] { return tab.slides().currentSlideId() == ids[1]; }, 5000);
    EXPECT_EQ(tab.slides().currentSlideId(), ids[1]);
    closed();

    w.window->run(C::slideSize);
    ASSERT_NE(dialog(), nullptr);
    auto* form = w.host.findChild<SlideSizeContent*>();
    ASSERT_NE(form, nullptr);
    // The segments are numbered from 0, so this is the second preset.
    auto* standard = form->presets()->findChild<ux::UxInteractive*>(QStringLiteral("UxSegmentedControl 1"));
    ASSERT_NE(standard, nullptr);
    QTest::mouseClick(standard, Qt::LeftButton);
    dialog()->props().actions.at(1).onPressed();
    // 9144000 by 6858000 EMU is 10 by 7.5 inches at 914400 EMU to the inch, the 4:3 page.
    spinUntil([&] { return tab.session().state().current().require<model::DocumentRoot>(model::DocumentRoot::rootId())->slideSize() == model::SlideSize{9144000, 6858000}; },
              5000);
    EXPECT_EQ(tab.session().state().current().require<model::DocumentRoot>(model::DocumentRoot::rootId())->slideSize(), (model::SlideSize{9144000, 6858000}));
    closed();

    w.window->run(C::slideTransition);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_NE(w.host.findChild<TransitionPanel*>(), nullptr);
    // The route is closed without a result, so the transition dialog leaves the deck as it was.
    ux::uxPopRoute(dialog(), std::nullopt);
    closed();
}

TEST(Dispatcher, TheSlidePanelTakesSelectAllDuplicateAndARefusedDelete)
{
    Window w;
    TabEditor& tab = w.newDeck(3);
    // The focus in the slide panel is what sends the Edit commands to slides in this test.
    tab.slidePanel()->setFocus();
    ASSERT_TRUE(tab.slidePanel()->hasFocus());
    w.window->run(C::selectAll);
    EXPECT_EQ(tab.slides().selection().selectedInOrder().size(), 3u);
    // The objects of the current slide stay unselected, so the command went to one place and not
    // to both.
    EXPECT_TRUE(tab.controller().selection().value().ids.isEmpty());
    // With every slide selected Delete refuses and deletes nothing.
    w.window->run(C::delete_);
    EXPECT_EQ(tab.slides().slideIds().size(), 3);
    // One toast for the refusal, and the slide count shows that no slide went before the refusal
    // came.
    EXPECT_EQ(w.toastTexts(), QStringList{"A presentation needs at least one slide."});
    w.window->run(C::deleteSlide);
    EXPECT_EQ(tab.slides().slideIds().size(), 3);
    // Duplicate copies the selected slides, not objects.
    tab.slides().select(tab.slides().slideIds()[0]);
    w.window->run(C::duplicate);
    // One slide was selected, so 3 becomes 4. Had the command gone to objects, the count would
    // have stayed.
    EXPECT_EQ(tab.slides().slideIds().size(), 4);
    // And the Edit menu's Delete deletes the selection once it is partial.
    w.window->run(C::delete_);
    EXPECT_EQ(tab.slides().slideIds().size(), 3);
}

TEST(Dispatcher, TextCommandsGoToTheOpenTextBoxFirst)
{
    Window w;
    TabEditor& tab = w.newDeck();
    const auto session = w.openTextBox(tab, 1);
    ASSERT_TRUE(session);
    // The text box stays the selected object while its text is open, so its id can still be read
    // from the selection.
    const QString id = tab.controller().selection().value().ids.front();
    // Delete removes the character after the caret off the Mac.
    w.window->run(C::delete_);
    // The caret stands between a and b, so removing the character after it leaves "ac".
    EXPECT_EQ(Window::textOf(tab, id), QStringLiteral("ac"));
    // The platform is passed in, so the Mac's behaviour can be tested anywhere: there Delete
    // removes the character before the caret, and "ac" with the caret after a becomes "c".
    EXPECT_TRUE(routeEditing(w.view(), C::delete_, ox::OxTargetPlatform::macOS));
    EXPECT_EQ(Window::textOf(tab, id), QStringLiteral("c"));
    // Undo undoes in the text: both deletes were one burst.
    w.window->run(C::undo);
    EXPECT_EQ(Window::textOf(tab, id), QStringLiteral("abc"));
    // The undo changed the words and left the box open, so a person can type on.
    EXPECT_TRUE(engine::SlideTextEditing::of(tab.controller()).session().value());
}

TEST(Dispatcher, BoldWithNothingToFormatIsNotHandledAndChangesNothing)
{
    Window w;
    TabEditor& tab = w.newDeck();
    // With nothing selected there is neither text nor an object for a format to act on.
    tab.controller().selectIds({});
    const auto before = tab.controller().document().presentation();
    EXPECT_FALSE(routeEditing(w.view(), C::bold, ox::OxTargetPlatform::linuxDesktop));
    EXPECT_FALSE(routeEditing(w.view(), C::textAlignCenter, ox::OxTargetPlatform::linuxDesktop));
    // The whole presentation is compared with the copy taken before, so any change at all would
    // show.
    EXPECT_TRUE(tab.controller().document().presentation() == before);
    // Without a tab nothing is handled at all.
    w.window->run(C::closeWindow);
    w.settleClose(0);
    EXPECT_FALSE(routeEditing(w.view(), C::selectAll, ox::OxTargetPlatform::linuxDesktop));
}

// Each alignment of the Format menu and its key gives that alignment to the
// paragraph a person is typing in, not a neighbour of it in the list.
TEST(Dispatcher, FormatAlignmentFromTheMenuAndItsKeyAlignsTheTextBeingTyped)
{
    Window w;
    TabEditor& tab = w.newDeck();
    ASSERT_TRUE(w.openTextBox(tab, 1));
    const QString id = tab.controller().selection().value().ids.front();
    // No value means either that the box or its text is gone or that the paragraph states no
    // alignment of its own.
    const auto alignment = [&]() -> std::optional<model::ParagraphAlign> {
        const auto shape = tab.controller().document().presentation().find<model::ShapeObject>(id);
        if (!shape || !shape->text() || shape->text()->paragraphs().empty())
            return std::nullopt;
        return shape->text()->paragraphs()[0]->props->props->alignment;
    };
    struct Case {
        const char* label;
        Qt::Key key;
        model::ParagraphAlign expected;
    };
    // Left comes last, so its case starts from justified text and cannot pass on a paragraph that
    // was left alone.
    const Case cases[] = {
        {"Center text", Qt::Key_E, model::ParagraphAlign::center},
        {"Align text right", Qt::Key_R, model::ParagraphAlign::right},
        {"Justify", Qt::Key_J, model::ParagraphAlign::justify},
        {"Align text left", Qt::Key_L, model::ParagraphAlign::left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        w.chooseFromMenuBar(QStringLiteral("Format"), {QString::fromLatin1(c.label)});
        (void)QTest::qWaitFor([&] { return alignment() == c.expected; }, 2000);
        EXPECT_EQ(alignment(), c.expected) << "from the menu";
        // The text must come through unchanged: a key taken as typing, or a command that replaced
        // the selection, would show here.
        EXPECT_EQ(Window::textOf(tab, id), QStringLiteral("abc"));
    }
    // The keys, from a different alignment each time so that a key that does
    // nothing cannot pass.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The starting point differs from the goal in every case: left text for the other three,
        // centred text for the left one.
        w.chooseFromMenuBar(QStringLiteral("Format"),
                            {c.expected == model::ParagraphAlign::left ? QStringLiteral("Center text")
                                                                       : QStringLiteral("Align text left")});
        w.press(c.key, Qt::ControlModifier);
        (void)QTest::qWaitFor([&] { return alignment() == c.expected; }, 2000);
        EXPECT_EQ(alignment(), c.expected) << "from Ctrl+" << char(c.key);
        EXPECT_EQ(Window::textOf(tab, id), QStringLiteral("abc"));
    }
}

// Bold, italic, underline, the baselines and the reset, each from the Format menu
// and from its key where it has one, judged by the text of the box: every letter of
// the selection takes the format and the text stays as it was.
TEST(Dispatcher, FormatRunCommandsFromTheMenuAndTheirKeysFormatTheSelectedText)
{
    Window w;
    TabEditor& tab = w.newDeck();
    auto session = w.openTextBox(tab, 0);
    ASSERT_TRUE(session);
    const QString id = tab.controller().selection().value().ids.front();
    // The props of each letter of the first paragraph, in order.
    const auto letters = [&] {
        // One entry per letter, not per run: "abc" in a single run gives three entries with the
        // same properties, and a format that split the run would still give three.
        std::vector<model::Ref<model::RunProps>> out;
        const auto shape = tab.controller().document().presentation().find<model::ShapeObject>(id);
        if (!shape || !shape->text() || shape->text()->paragraphs().empty())
            return out;
        for (const auto& run : shape->text()->paragraphs()[0]->runs)
            for (qsizetype i = 0; i < run->length(); ++i)
                out.push_back(run->props);
        return out;
    };
    const auto every = [&](const std::function<bool(const model::RunProps&)>& test) {
        const auto props = letters();
        // The count of three is part of the test, so an empty or shortened text does not pass as
        // having every letter formatted.
        return props.size() == 3 && std::all_of(props.begin(), props.end(), [&](const auto& p) { return test(*p); });
    };
    const auto bold = [](const model::RunProps& p) { return p.bold.value_or(false); };
    const auto italic = [](const model::RunProps& p) { return p.italic.value_or(false); };
    const auto underlined = [](const model::RunProps& p) {
        return p.underline && *p.underline != model::UnderlineStyle::none;
    };
    const auto raised = [](const model::RunProps& p) { return p.baseline.value_or(0) > 0; };
    const auto lowered = [](const model::RunProps& p) { return p.baseline.value_or(0) < 0; };
    // An unset property counts as off, and so does one set to false or to no underline, since both
    // look the same on the slide.
    const auto plain = [&](const model::RunProps& p) {
        return !bold(p) && !italic(p) && !underlined(p) && p.baseline.value_or(0) == 0;
    };
    struct Case {
        const char* label;
        std::optional<Qt::Key> key;
        std::function<bool(const model::RunProps&)> shows;
    };
    const Case cases[] = {
        {"Bold", Qt::Key_B, bold},
        {"Italic", Qt::Key_I, italic},
        {"Underline", Qt::Key_U, underlined},
        {"Superscript", std::nullopt, raised},
        {"Subscript", std::nullopt, lowered},
    };
    const auto selectAll = [&] {
        // The menu can disturb the selection, so all three letters are chosen again before a
        // command, and the events are run so that the menus see it.
        session->select(0, 3);
        QCoreApplication::processEvents();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        selectAll();
        // Each case must start plain, or the check that the command switched its format on would
        // prove nothing.
        ASSERT_TRUE(every(plain));
        w.chooseFromMenuBar(QStringLiteral("Format"), {QString::fromLatin1(c.label)});
        (void)QTest::qWaitFor([&] { return every(c.shows); }, 2000);
        EXPECT_TRUE(every(c.shows)) << "from the menu";
        // The others stay off: a command that sets a neighbour's format too shows.
        for (const Case& other : cases) {
            // Superscript and subscript are left out of the others checked here. The labels are
            // turned into strings so that their text is compared and not the pointers.
            if (&other != &c && std::string(other.label) != "Superscript" && std::string(other.label) != "Subscript") {
                EXPECT_FALSE(every(other.shows)) << other.label << " stays off";
            }
        }
        EXPECT_EQ(Window::textOf(tab, id), QStringLiteral("abc"));
        // The same entry again takes it off.
        selectAll();
        w.chooseFromMenuBar(QStringLiteral("Format"), {QString::fromLatin1(c.label)});
        (void)QTest::qWaitFor([&] { return every(plain); }, 2000);
        EXPECT_TRUE(every(plain)) << "the menu again takes it off";
        // The baselines have no key in this table, so their case ends with the menu.
        if (!c.key)
            continue;
        selectAll();
        w.press(*c.key, Qt::ControlModifier);
        (void)QTest::qWaitFor([&] { return every(c.shows); }, 2000);
        EXPECT_TRUE(every(c.shows)) << "from Ctrl+" << char(*c.key);
        // The second press follows without choosing the letters again, so the key itself must keep
        // the selection.
        w.press(*c.key, Qt::ControlModifier);
        (void)QTest::qWaitFor([&] { return every(plain); }, 2000);
        EXPECT_TRUE(every(plain)) << "Ctrl+" << char(*c.key) << " again takes it off";
    }
    // Reset formatting takes every format of the selection off at once.
    selectAll();
    w.chooseFromMenuBar(QStringLiteral("Format"), {QStringLiteral("Bold")});
    selectAll();
    w.chooseFromMenuBar(QStringLiteral("Format"), {QStringLiteral("Italic")});
    selectAll();
    w.chooseFromMenuBar(QStringLiteral("Format"), {QStringLiteral("Superscript")});
    (void)QTest::qWaitFor([&] { return every(bold) && every(italic) && every(raised); }, 2000);
    // Three formats of different kinds are on at once, so the reset has more than one property to
    // clear.
    ASSERT_TRUE(every(bold) && every(italic) && every(raised));
    selectAll();
    w.chooseFromMenuBar(QStringLiteral("Format"), {QStringLiteral("Reset formatting")});
    (void)QTest::qWaitFor([&] { return every(plain); }, 2000);
    EXPECT_TRUE(every(plain)) << "Reset formatting";
    EXPECT_EQ(Window::textOf(tab, id), QStringLiteral("abc"));
}

// The Format menu's object commands, each judged by what it leaves: the alternative
// text a screen reader will read for the shape, the shape's points ready to drag,
// and a picture cut to an oval and back to its rectangle.
TEST(Dispatcher, FormatObjectCommandsFromTheMenuGiveTheShapeItsTextPointsAndThePictureItsMask)
{
    Window w;
    TabEditor& tab = w.newDeck();
    // Makes the host the active window by hand, so that focus and typed keys work without a window
    // manager having to do it.
    QApplication::setActiveWindow(&w.host);
    ASSERT_TRUE(tab.objectActions()->insertDefault({.kind = engine::EditorToolKind::shape}));
    const QString shape = tab.controller().selection().value().ids.front();
    // The object is read from the current document at each call, so the check sees the text stored
    // by the dialog.
    const auto objectOf = [&](const QString& id) {
        return tab.controller().document().current().find<model::SlideObject>(id);
    };
    {
        SCOPED_TRACE("Alt Text…");
        w.chooseFromMenuBar(QStringLiteral("Format"), {QStringLiteral("Alt Text…")});
        ux::UxTextField* field = nullptr;
        (void)QTest::qWaitFor([&] {
            // More than one field may bear this name while a dialog comes or goes, so a visible
            // one is taken.
            for (auto* f : w.host.findChildren<ux::UxTextField*>(QStringLiteral("alt-text-field")))
                if (f->isVisible())
                    field = f;
            return field != nullptr;
        }, 5000);
        ASSERT_TRUE(field) << "the dialog opens with its field";
        QTest::mouseClick(field, Qt::LeftButton);
        w.type(QStringLiteral("A blue square"));
        ux::UxDialog* dialog = nullptr;
        // Climbs from the field to the dialog around it, so the button pressed belongs to the same
        // dialog as the field.
        for (QWidget* p = field->parentWidget(); p && !dialog; p = p->parentWidget())
            dialog = qobject_cast<ux::UxDialog*>(p);
        ASSERT_TRUE(dialog);
        ux::UxButton* apply = nullptr;
        // The button is found by its label, so the order of the dialog's actions does not matter
        // here.
        for (ux::UxButton* b : dialog->actionButtons())
            if (b->buttonProps().label == QStringLiteral("Apply"))
                apply = b;
        ASSERT_TRUE(apply);
        QTest::mouseClick(apply, Qt::LeftButton);
        (void)QTest::qWaitFor([&] { return objectOf(shape)->base().altText == QStringLiteral("A blue square"); }, 2000);
        EXPECT_EQ(objectOf(shape)->base().altText, QStringLiteral("A blue square"));
    }
    {
        SCOPED_TRACE("Edit points");
        // The dialog is closed by now; the shape is selected again so that the next command has
        // its target.
        tab.controller().selectIds({shape});
        w.chooseFromMenuBar(QStringLiteral("Format"), {QStringLiteral("Edit points")});
        (void)QTest::qWaitFor([&] { return tab.controller().toolSpec().value().kind == engine::EditorToolKind::editPoints; },
                              2000);
        EXPECT_EQ(tab.controller().toolSpec().value().kind, engine::EditorToolKind::editPoints);
        EXPECT_EQ(tab.controller().toolSpec().value().targetId, std::optional<QString>(shape)) << "of the chosen shape";
        // Escape leaves the point tool, so the picture part starts with the ordinary one.
        w.press(Qt::Key_Escape, {});
    }
    {
        SCOPED_TRACE("Crop to shape");
        const model::Ref<model::ImageObject> picture = w.dropPicture(tab);
        ASSERT_TRUE(picture);
        const QString id = picture->id();
        // An empty answer covers a picture without a geometry of its own and one whose geometry is
        // not a preset. The plain rectangle therefore reads as empty here.
        const auto mask = [&]() -> QString {
            const auto image = tab.controller().document().current().find<model::ImageObject>(id);
            if (!image || !image->geometry() || !image->geometry()->is<model::PresetGeometry>())
                return {};
            return image->geometry()->as<model::PresetGeometry>().name;
        };
        tab.controller().selectIds({id});
        w.chooseFromMenuBar(QStringLiteral("Format"), {QStringLiteral("Crop to shape"), QStringLiteral("Oval")});
        (void)QTest::qWaitFor([&] { return mask() == QStringLiteral("ellipse"); }, 2000);
        // The menu says Oval while the document keeps the preset's name, ellipse.
        EXPECT_EQ(mask(), QStringLiteral("ellipse"));
        tab.controller().selectIds({id});
        w.chooseFromMenuBar(QStringLiteral("Format"),
                            {QStringLiteral("Crop to shape"), QStringLiteral("No shape (rectangle)")});
        (void)QTest::qWaitFor([&] { return mask().isEmpty(); }, 2000);
        EXPECT_TRUE(mask().isEmpty()) << mask().toStdString();
    }
}

// Three shapes of different sizes at different places, for the Arrange menu.
struct ArrangeWindow : Window {
    ArrangeWindow()
    {
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(tab.objectActions()->insertDefault({.kind = engine::EditorToolKind::shape}));
            ids << tab.controller().selection().value().ids.front();
        }
        // Inserted shapes come in with default frames; reset gives them the known places and sizes
        // the expected numbers are worked out from.
        reset();
        QApplication::setActiveWindow(&host);
    }
    // a: 1 x 1 to 3 x 2; b: 4 x 2.5 to 5 x 4.5; c: 7 x 0.5 to 8.5 x 1 (million EMU).
    void reset()
    {
        // Every frame reads x, y, width, height, so the first shape is 2 wide and 1 high in
        // million EMU.
        const model::ObjectFrame frames[] = {{1e6, 1e6, 2e6, 1e6}, {4e6, 2.5e6, 1e6, 2e6}, {7e6, 0.5e6, 1.5e6, 0.5e6}};
        std::vector<std::pair<QString, model::ObjectFrame>> all;
        for (int i = 0; i < 3; ++i)
            all.emplace_back(ids[i], frames[i]);
        EXPECT_TRUE(tab.controller().setFrames(all, model::EditName::moveObjects));
        // Closes the undo step of this move, so that a later undo takes back the tested command
        // and not the reset along with it.
        tab.controller().endKeyBurst();
    }
    [[nodiscard]] model::EmuFrame frameOf(const QString& id) const
    {
        const auto object = tab.controller().document().current().find<model::SlideObject>(id);
        // A missing object gives the zero frame instead of stopping the test, and the comparison
        // that follows then shows it.
        return object ? object->base().frameOrZero() : model::EmuFrame::zero;
    }
    // The three shapes in their stacking order, leaving out the slide's placeholders.
    [[nodiscard]] QStringList order() const
    {
        // Back to front, so the last id is the shape on top. A shape that has gone into a group is
        // no child of the slide and drops out of the list.
        QStringList out;
        for (const QString& id : Window::objectsOnCurrentSlide(tab))
            if (ids.contains(id))
                out << id;
        return out;
    }
    [[nodiscard]] bool lockedOf(const QString& id) const
    {
        const auto object = tab.controller().document().current().find<model::SlideObject>(id);
        return object && object->base().locked;
    }
    void select(const QStringList& which)
    {
        // Selecting is followed by a turn of the event loop so that the menus know the new
        // selection before an entry is chosen.
        tab.controller().selectIds(which);
        QCoreApplication::processEvents();
    }
    // A key as the canvas gets it once a person has clicked an object.
    void pressOnCanvas(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        // Sets the focus on the canvas first, because the menu chosen just before may have left it
        // elsewhere.
        QWidget* canvas = tab.parts().editorFocus->widget();
        canvas->setFocus();
        QTest::keyClick(canvas, key, modifiers);
        QCoreApplication::processEvents();
    }

    // Must stay a member initialised in place: the constructor's body and reset both use it.
    TabEditor& tab = newDeck(1);
    QStringList ids;
};

// Each alignment and distribution of the Arrange menu moves the three shapes where
// a person expects: an edge or centre on the one of the box around them all, or the
// middle one to even gaps between the outer two.
TEST(ArrangeMenu, AlignAndDistributeMoveTheSelectedShapesOntoTheirCommonBox)
{
    ArrangeWindow w;
    const QString a = w.ids[0], b = w.ids[1], c = w.ids[2];
    // The box around them: 1 to 8.5 across, 0.5 to 4.5 down (million EMU).
    struct Expected {
        int64_t x[3];
        int64_t y[3];
    };
    struct Case {
        QStringList path;
        Expected expected;
    };
    // Worked from the common box: its centre is at x 4.75, so a (2 wide) starts at 3.75, b (1
    // wide) at 4.25 and c (1.5 wide) at 4. Down, the centre is 2.5, giving 2, 1.5 and 2.25.
    const Case cases[] = {
        {{"Align", "Align Left"}, {{1'000'000, 1'000'000, 1'000'000}, {1'000'000, 2'500'000, 500'000}}},
        {{"Align", "Align Center"}, {{3'750'000, 4'250'000, 4'000'000}, {1'000'000, 2'500'000, 500'000}}},
        {{"Align", "Align Right"}, {{6'500'000, 7'500'000, 7'000'000}, {1'000'000, 2'500'000, 500'000}}},
        {{"Align", "Align Top"}, {{1'000'000, 4'000'000, 7'000'000}, {500'000, 500'000, 500'000}}},
        {{"Align", "Align Middle"}, {{1'000'000, 4'000'000, 7'000'000}, {2'000'000, 1'500'000, 2'250'000}}},
        {{"Align", "Align Bottom"}, {{1'000'000, 4'000'000, 7'000'000}, {3'500'000, 2'500'000, 4'000'000}}},
        // Widths 2 + 1 + 1.5 in a span of 7.5: gaps of 1.5, so b starts at 3 + 1.5.
        {{"Distribute", "Distribute Horizontally"}, {{1'000'000, 4'500'000, 7'000'000}, {1'000'000, 2'500'000, 500'000}}},
        // Heights c 0.5, a 1, b 2 in a span of 4 from the top: gaps of 0.25, so a starts at 1 + 0.25.
        {{"Distribute", "Distribute Vertically"}, {{1'000'000, 4'000'000, 7'000'000}, {1'250'000, 2'500'000, 500'000}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path.join(u'>').toStdString());
        // Every case starts from the same three places, so none builds on what the last one moved.
        w.reset();
        w.select({a, b, c});
        w.chooseFromMenuBar(QStringLiteral("Arrange"), k.path);
        (void)QTest::qWaitFor([&] { return w.frameOf(a).x() != 1'000'000 || w.frameOf(a).y() != 1'000'000 ||
                                           w.frameOf(b).x() != 4'000'000 || w.frameOf(b).y() != 2'500'000 ||
                                           w.frameOf(c).x() != 7'000'000 || w.frameOf(c).y() != 500'000; },
                              2000);
        const QString each[] = {a, b, c};
        // The sizes given in reset, repeated here in EMU.
        const int64_t widths[] = {2'000'000, 1'000'000, 1'500'000}, heights[] = {1'000'000, 2'000'000, 500'000};
        for (int i = 0; i < 3; ++i) {
            const model::EmuFrame f = w.frameOf(each[i]);
            EXPECT_EQ(f.x(), k.expected.x[i]) << "x of shape " << i;
            EXPECT_EQ(f.y(), k.expected.y[i]) << "y of shape " << i;
            EXPECT_EQ(f.width(), widths[i]) << "the size stays";
            EXPECT_EQ(f.height(), heights[i]) << "the size stays";
        }
    }
}

// The order commands, from the menu and from their keys, put the one shape where a
// person asked among the three: in front of all, one step up, one step down, behind all.
TEST(ArrangeMenu, OrderCommandsAndTheirKeysRestackTheSelectedShape)
{
    ArrangeWindow w;
    const QString a = w.ids[0], b = w.ids[1], c = w.ids[2];
    // The insertion order is the stacking order at the start, and each case returns to it.
    ASSERT_EQ(w.order(), (QStringList{a, b, c}));
    struct Case {
        const char* label;
        Qt::KeyboardModifiers modifiers;
        Qt::Key key;
        QString moved;
        QStringList expected;
    };
    // Lists run from back to front. Raising a from {a, b, c} by one step gives {b, a, c}; bringing
    // it to the front gives {b, c, a}.
    const Case cases[] = {
        {"Bring to Front", Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Up, a, {b, c, a}},
        {"Bring Forward", Qt::ControlModifier, Qt::Key_Up, a, {b, a, c}},
        {"Send Backward", Qt::ControlModifier, Qt::Key_Down, c, {a, c, b}},
        {"Send to Back", Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Down, c, {c, a, b}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        w.select({k.moved});
        w.chooseFromMenuBar(QStringLiteral("Arrange"), {QString::fromLatin1(k.label)});
        (void)QTest::qWaitFor([&] { return w.order() == k.expected; }, 2000);
        EXPECT_EQ(w.order(), k.expected) << "from the menu";
        // One undo must bring the first order back, so the restacking was a single step, and the
        // key then has the same work to do as the menu.
        ASSERT_TRUE(w.tab.controller().undo());
        ASSERT_EQ(w.order(), (QStringList{a, b, c}));
        w.select({k.moved});
        // These keys act on the chosen object and not on text or slides, so they are sent to the
        // canvas.
        w.pressOnCanvas(k.key, k.modifiers);
        (void)QTest::qWaitFor([&] { return w.order() == k.expected; }, 2000);
        EXPECT_EQ(w.order(), k.expected) << "from the key";
        ASSERT_TRUE(w.tab.controller().undo());
        ASSERT_EQ(w.order(), (QStringList{a, b, c}));
    }
}

// Rotations, flips, group and lock from the Arrange menu (and the keys that have
// them), each judged by the shape it leaves on the slide.
TEST(ArrangeMenu, RotateFlipGroupAndLockChangeTheShapesAPersonChose)
{
    ArrangeWindow w;
    const QString a = w.ids[0], b = w.ids[1], c = w.ids[2];
    const QString rotateAndFlip = QStringLiteral("Rotate and flip");
    {
        SCOPED_TRACE("rotations and flips of a");
        struct Case {
            const char* label;
            double rotation;
            bool flipH, flipV;
        };
        // Angles are kept between 0 and 360, so a quarter turn to the left reads 270.
        const Case cases[] = {
            {"Rotate right 90°", 90, false, false},
            {"Rotate left 90°", 270, false, false},
            {"Flip Horizontal", 0, true, false},
            {"Flip Vertical", 0, false, true},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(k.label);
            w.reset();
            w.select({a});
            w.chooseFromMenuBar(QStringLiteral("Arrange"), {rotateAndFlip, QString::fromUtf8(k.label)});
            (void)QTest::qWaitFor([&] { return w.frameOf(a).rotation() == k.rotation && w.frameOf(a).flipH() == k.flipH &&
                                               w.frameOf(a).flipV() == k.flipV; },
                                  2000);
            const model::EmuFrame f = w.frameOf(a);
            EXPECT_DOUBLE_EQ(f.rotation(), k.rotation);
            EXPECT_EQ(f.flipH(), k.flipH);
            EXPECT_EQ(f.flipV(), k.flipV);
            // One shape turns about its own centre.
            EXPECT_EQ(f.x() + f.width() / 2, 2'000'000);
            // Shape a covers 1 to 3 across and 1 to 2 down, so its centre is (2, 1.5) million EMU
            // and must still be there after a turn or a flip.
            EXPECT_EQ(f.y() + f.height() / 2, 1'500'000);
            EXPECT_EQ(w.frameOf(b).rotation(), 0) << "the others stay";
            EXPECT_FALSE(w.frameOf(b).flipH() || w.frameOf(b).flipV()) << "the others stay";
            // The turn or flip is taken back here, so the next case counts its angle from an
            // upright shape.
            ASSERT_TRUE(w.tab.controller().undo());
        }
        // Alt+Right and Alt+Left turn by 15 degrees a press.
        w.reset();
        w.select({a});
        w.pressOnCanvas(Qt::Key_Right, Qt::AltModifier);
        (void)QTest::qWaitFor([&] { return w.frameOf(a).rotation() == 15; }, 2000);
        EXPECT_DOUBLE_EQ(w.frameOf(a).rotation(), 15) << "Alt+Right";
        // From 15 degrees, two presses to the left pass through 0 and end at -15, which is kept as
        // 345.
        w.pressOnCanvas(Qt::Key_Left, Qt::AltModifier);
        w.pressOnCanvas(Qt::Key_Left, Qt::AltModifier);
        (void)QTest::qWaitFor([&] { return w.frameOf(a).rotation() == 345; }, 2000);
        EXPECT_DOUBLE_EQ(w.frameOf(a).rotation(), 345) << "Alt+Left twice";
    }
    {
        SCOPED_TRACE("group and ungroup, from the menu and the keys");
        w.reset();
        // Answers the members of the first group on the slide, or an empty list when there is
        // none, so one check covers both that a group exists and what it holds.
        const auto grouped = [&] {
            for (const QString& id : Window::objectsOnCurrentSlide(w.tab))
                if (const auto group = w.tab.controller().document().current().find<model::GroupObject>(id))
                    return model::childIdsOf(*group);
            return QStringList{};
        };
        // The second round repeats everything from the keys, which works because ungrouping put
        // the three shapes back as they were.
        for (const bool keys : {false, true}) {
            SCOPED_TRACE(keys ? "Ctrl+G, Ctrl+Shift+G" : "the menu");
            w.select({a, b});
            if (keys)
                w.pressOnCanvas(Qt::Key_G, Qt::ControlModifier);
            else
                w.chooseFromMenuBar(QStringLiteral("Arrange"), {QStringLiteral("Group")});
            (void)QTest::qWaitFor([&] { return !grouped().isEmpty(); }, 2000);
            EXPECT_EQ(grouped(), (QStringList{a, b})) << "a and b in one group, c beside it";
            // Shape c was not chosen, so it must stay a direct child of the slide.
            EXPECT_TRUE(Window::objectsOnCurrentSlide(w.tab).contains(c));
            EXPECT_FALSE(Window::objectsOnCurrentSlide(w.tab).contains(a)) << "a is inside the group";
            if (keys)
                w.pressOnCanvas(Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
            else
                w.chooseFromMenuBar(QStringLiteral("Arrange"), {QStringLiteral("Ungroup")});
            (void)QTest::qWaitFor([&] { return w.order().size() == 3; }, 2000);
            // While grouped, order() sees c alone; three ids mean that a and b are back on the
            // slide, and in the same order as before.
            EXPECT_EQ(w.order(), (QStringList{a, b, c})) << "ungrouped in their order";
        }
    }
    {
        SCOPED_TRACE("lock and unlock");
        w.reset();
        w.select({b});
        w.chooseFromMenuBar(QStringLiteral("Arrange"), {QStringLiteral("Lock")});
        (void)QTest::qWaitFor([&] { return w.lockedOf(b); }, 2000);
        EXPECT_TRUE(w.lockedOf(b));
        // The lock is checked on all three, since a command that took the whole slide would also
        // lock b.
        EXPECT_FALSE(w.lockedOf(a) || w.lockedOf(c)) << "only the chosen one";
        // A locked shape stays put when the others are aligned to it.
        w.select({a, b, c});
        w.chooseFromMenuBar(QStringLiteral("Arrange"), {QStringLiteral("Align"), QStringLiteral("Align Left")});
        (void)QTest::qWaitFor([&] { return w.frameOf(a).x() == 4'000'000; }, 2000);
        // The unlocked three would line up at 1 million, the left edge of their box. With b locked
        // at 4 million, a must come to b instead.
        EXPECT_EQ(w.frameOf(a).x(), 4'000'000) << "aligned to the locked one";
        EXPECT_EQ(w.frameOf(b).x(), 4'000'000) << "the locked one stays";
        w.select({b});
        // The locked shape can still be selected and unlocked, so the lock is no dead end.
        w.chooseFromMenuBar(QStringLiteral("Arrange"), {QStringLiteral("Unlock")});
        (void)QTest::qWaitFor([&] { return !w.lockedOf(b); }, 2000);
        EXPECT_FALSE(w.lockedOf(b));
    }
}

TEST(TabParts, SlidesAndObjectsCopiedInOneTabPasteInAnother)
{
    Window w;
    TabEditor& first = w.newDeck(2);
    ASSERT_TRUE(first.objectActions()->insertDefault({.kind = engine::EditorToolKind::shape,
                                                              .variant = QStringLiteral("rect")}));
    // The object is copied first and the slides after it, with no paste between, so the later copy
    // must not push out the earlier one.
    w.window->run(C::copy);
    first.slidePanel()->setFocus();
    w.window->run(C::selectAll);
    w.window->run(C::copy);
    TabEditor& second = w.newDeck();
    ASSERT_NE(&first, &second);
    // Counts all objects under all slides of a tab, so a paste shows wherever in the deck it
    // lands.
    const auto objectsOf = [](const TabEditor& tab) {
        size_t n = 0;
        const auto& deck = tab.controller().document().presentation();
        for (const auto& slide : deck.slides())
            for ([[maybe_unused]] const auto& object : deck.objectsUnder(*slide))
                ++n;
        return n;
    };
    const size_t objectsBefore = objectsOf(second);
    // The focus decides what Paste brings: objects with the canvas focused, slides with the slide
    // panel focused.
    second.area()->canvas().setFocus();
    w.window->run(C::paste);
    spinUntil([&] { return objectsOf(second) == objectsBefore + 1; });
    second.slidePanel()->setFocus();
    w.window->run(C::paste);
    // The second deck had one slide and takes the two copied ones.
    EXPECT_EQ(second.slides().slideIds().size(), 3);
    EXPECT_EQ(w.view().activeParts(), &second.parts());
    EXPECT_EQ(w.view().activeObjectActions(), second.objectActions());
    // Tabs in the background keep their parts and can be asked for by id; an unknown id gives
    // nothing.
    EXPECT_EQ(w.view().partsOf(first.tabId()), &first.parts());
    EXPECT_FALSE(w.view().partsOf(QStringLiteral("no-such-tab")));
    // Switching back keeps the first tab's history and zoom.
    const double zoom = first.controller().zoom().value();
    w.bloc->add(std::make_shared<core::WorkspaceActivated>(first.tabId()));
    spinUntil([&] { return w.active() == &first; });
    EXPECT_TRUE(first.controller().history().value().undo);
    EXPECT_EQ(first.controller().zoom().value(), zoom);
    // Two decks, two bodies: coming back to the first tab shows the editor it already had, which
    // is why its history and zoom survive.
    EXPECT_EQ(w.view().bodiesBuilt(), 2);
}

TEST(TabParts, PastingBeyondTheSlideLimitToastsTheLimit)
{
    namespace real = model::testing::real;
    Window w;
    QStringList ids;
    std::vector<model::EntityRef> entities{real::theme("t1"), real::master("m1", "t1", {"l1"}),
                                           real::layout("l1", "m1")};
    // One slide fewer than the limit, so that the first paste fits exactly and the second has no
    // room.
    for (int i = 0; i < int(model::ModelLimits::slides.max) - 1; ++i) {
        ids << QStringLiteral("s%1").arg(i);
        entities.push_back(real::slide(ids.back(), "l1"));
    }
    entities.push_back(real::root(ids, {"m1"}));
    auto session = w.env->createNew(real::unchecked(entities), w.newId());
    // The tab is built outside the window, with just the toasts and a context to show them in. The
    // shared services are declared before it and so outlive it.
    TabShared shared;
    shared.toasts = &w.toasts;
    shared.context = [&]() -> QWidget* { return w.window; };
    TabEditor tab(session, QStringLiteral("big"), &shared);
    tab.slides().select(ids[0]);
    // One slide is copied and pasted twice: 4999 becomes 5000 without a word, then the second
    // paste is refused.
    tab.slides().copy();
    tab.slides().paste();
    EXPECT_EQ(tab.slides().slideIds().size(), 5000);
    EXPECT_TRUE(w.toastTexts().isEmpty());
    tab.slides().paste();
    // The refused paste must leave the count at the limit, not add a slide and take it back
    // visibly.
    EXPECT_EQ(tab.slides().slideIds().size(), 5000);
    EXPECT_EQ(w.toastTexts(), QStringList{"The presentation has reached the limit of 5000 slides."});
    EXPECT_EQ(w.toasts.toasts().back().kind, ux::UxToastKind::error);
}

// Turns the loop until nothing has rebuilt the menus for a while: a new window
// finishes some work later (saved themes read on a worker, its tab's first showing).
void settleMenus(Window& w)
{
    QElapsedTimer all;
    QElapsedTimer quiet;
    all.start();
    quiet.start();
    // Ends after 400 ms without a rebuild, or after six seconds in any case, so a window that
    // keeps rebuilding cannot hang the test.
    while (quiet.elapsed() < 400 && all.elapsed() < 6000) {
        const int before = w.window->menuBuilds();
        // Some of the work waits for a frame to be drawn, so a frame is asked for in every round.
        render::FrameClock::shared().requestFrame();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
        // Any rebuild starts the quiet time over, so counts taken after this call are not
        // disturbed by work that was still on its way.
        if (w.window->menuBuilds() != before)
            quiet.restart();
    }
}

TEST(TabParts, MenusRebuildOnceForAnotherSlideAndNotForAnEqualSignature)
{
    Window w;
    TabEditor& tab = w.newDeck(3);
    // Let the new tab's first-frame refresh pass.
    spinUntil([&] {
        // The refresh of a new tab hangs on a drawn frame, so frames are asked for until the tab
        // reports one or the menus have been built more than twice.
        render::FrameClock::shared().requestFrame();
        tab.update();
        QCoreApplication::processEvents();
        return tab.refreshes() > 0 || w.window->menuBuilds() > 2;
    }, 5000);
    // And whatever else a new window finishes later: the count starts once nothing
    // has rebuilt the menus for a while.
    settleMenus(w);
    const int builds = w.window->menuBuilds();
    const int refreshes = tab.refreshes();
    // Several turns of the loop, because one queued call may queue another.
    const auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    tab.slides().goTo(tab.slides().slideIds()[1]);
    settle();
    // Both counters go up by exactly one: the slide change is noticed, and the several notices it
    // raises are gathered into one refresh.
    EXPECT_EQ(tab.refreshes(), refreshes + 1);
    EXPECT_EQ(w.window->menuBuilds(), builds + 1);
    // Going to the slide already shown, or setting equal view options, leaves all
    // ten values equal.
    tab.slides().goTo(tab.slides().slideIds()[1]);
    // The rulers go on and off again before the event loop turns, so when the tab compares its
    // values they are equal to the old ones.
    tab.controller().setViewOptions(tab.controller().viewOptions().value().copyWith({.rulers = true}));
    tab.controller().setViewOptions(tab.controller().viewOptions().value().copyWith({.rulers = false}));
    settle();
    EXPECT_EQ(tab.refreshes(), refreshes + 1);
    EXPECT_EQ(w.window->menuBuilds(), builds + 1);
}

// The entry of a menu of the menu bar as the bar holds it now.
std::optional<ux::UxMenuItem> menuItem(const Window& w, const QString& menuLabel, const QString& label)
{
    // Looks through the direct entries of one menu, not its submenus, and the label must match in
    // full, ellipsis included. The answer is a copy, so after a rebuild the entry has to be asked
    // for again.
    for (const auto& menu : w.window->menuBar()->menus()) {
        if (menu.label != menuLabel)
            continue;
        for (const auto& entry : menu.entries)
            if (const auto* item = std::get_if<ux::UxMenuItem>(&entry); item && item->label == label)
                return *item;
    }
    return std::nullopt;
}

std::optional<ux::UxMenuItem> formatItem(const Window& w, const QString& label)
{
    // The same lookup for the Format menu, which several tests ask about.
    return menuItem(w, QStringLiteral("Format"), label);
}

// A new deck of one slide with one shape, selected; what the Edit menu and the
// context row offer to redo.
struct ShapeWindow : Window {
    ShapeWindow()
    {
        // The tab member is ready by now, as members are initialised before this body. The
        // inserted shape is left selected.
        EXPECT_TRUE(tab.objectActions()->insertDefault({.kind = engine::EditorToolKind::shape}));
        shape = tab.controller().selection().value().ids.front();
    }
    [[nodiscard]] int64_t x() const
    {
        // The left edge of the shape in EMU. The shape must exist and have a frame of its own,
        // which an inserted one has.
        return tab.controller().document().current().find<model::SlideObject>(shape)->base().frame->x();
    }
    [[nodiscard]] bool redoShown() const
    {
        // The entry's label names the edit, so this is true just when a move of an object is what
        // would be redone.
        const auto item = menuItem(*this, QStringLiteral("Edit"), QStringLiteral("Redo Move object"));
        return item && item->enabled;
    }
    [[nodiscard]] bool redoPressable() const
    {
        // The toolbar may be rebuilt and leave an older button for a moment, so the visible one is
        // asked. Having a handler is what makes a button pressable.
        for (auto* button : window->findChildren<ux::UxIconButton*>(QStringLiteral("toolbar-redo")))
            if (button->isVisible())
                return bool(button->buttonProps().onPressed);
        return false;
    }

    TabEditor& tab = newDeck(1);
    QString shape;
};

TEST(TabParts, ControlZReachesTheEditorFirstAndTheMenusAndTheToolbarRightAfter)
{
    ShapeWindow w;
    TabEditor& tab = w.tab;
    const int64_t start = w.x();
    // The move is made through the controller, not by a key, so the first key the window sees is
    // Ctrl+Z.
    ASSERT_TRUE(tab.controller().nudge(10, 0));
    spinUntil([&] { return !w.redoShown() && !w.redoPressable(); }, 5000);
    ASSERT_FALSE(w.redoShown());
    w.press(Qt::Key_Z, Qt::ControlModifier);
    // Checked without a wait: the editor acts within the key event itself, while the menus and the
    // toolbar may follow a little later.
    EXPECT_EQ(w.x(), start);
    spinUntil([&] { return w.redoShown() && w.redoPressable(); }, 5000);
    EXPECT_TRUE(w.redoShown()) << "the Edit menu offers the redo";
    EXPECT_TRUE(w.redoPressable()) << "the toolbar offers the redo";
    w.press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    // The redo moves the shape away from its start again, and afterwards nothing is left to redo.
    EXPECT_NE(w.x(), start);
    spinUntil([&] { return !w.redoShown() && !w.redoPressable(); }, 5000);
    EXPECT_FALSE(w.redoShown());
    EXPECT_FALSE(w.redoPressable());
}

TEST(TabParts, MenusFollowTheObjectSelectionWithoutAnEdit)
{
    Window w;
    TabEditor& tab = w.newDeck(1);
    ASSERT_TRUE(tab.objectActions()->insertDefault({.kind = engine::EditorToolKind::shape}));
    const QString shape = tab.controller().selection().value().ids.front();
    // The Edit points entry needs a selected shape, so its state tells whether the menus have seen
    // the selection.
    const auto editPointsEnabled = [&] {
        const auto item = formatItem(w, QStringLiteral("Edit points"));
        return item && item->enabled;
    };
    spinUntil([&] { return editPointsEnabled(); });
    const auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    settle();
    // Work finishing on other threads after the window opened (saved themes, fonts) may
    // rebuild the menus once more: count from when the rebuilds have stopped.
    {
        int last = w.window->menuBuilds();
        int still = 0;
        QElapsedTimer waited;
        waited.start();
        // Ends after 15 rounds without a rebuild, or after three seconds. A rebuild in any round
        // sets the count back to 0.
        while (still < 15 && waited.elapsed() < 3000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(20);
            still = w.window->menuBuilds() == last ? still + 1 : 0;
            last = w.window->menuBuilds();
        }
    }
    const int builds = w.window->menuBuilds();
    // Picking nothing, then the shape again, changes no history: only the selection.
    tab.controller().select({}, std::nullopt);
    settle();
    EXPECT_FALSE(editPointsEnabled());
    // One more rebuild for the emptied selection, and the entry is off.
    EXPECT_EQ(w.window->menuBuilds(), builds + 1);
    tab.controller().select({shape}, std::nullopt);
    settle();
    EXPECT_TRUE(editPointsEnabled());
    // The count is compared with the same start, so the two selections together may cost two
    // rebuilds and no more.
    EXPECT_EQ(w.window->menuBuilds(), builds + 2);
    // This entry needs text to act on: it is off for a selected shape without words and comes on
    // when the shape's text is opened.
    const auto superscriptEnabled = [&] {
        const auto item = formatItem(w, QStringLiteral("Superscript"));
        return item && item->enabled;
    };
    EXPECT_FALSE(superscriptEnabled());
    // Opening its text keeps the selection and still rebuilds, for the text entries.
    ASSERT_TRUE(engine::SlideTextEditing::of(tab.controller()).editObject(shape));
    settle();
    // The selected object is the same as before, so this rebuild comes from the text being opened.
    EXPECT_EQ(w.window->menuBuilds(), builds + 3);
    EXPECT_TRUE(superscriptEnabled());
}

TEST(WindowMenus, FormatTextEntriesAreEnabledOnlyWhereTheirTextCommandCanAct)
{
    Window w;
    TabEditor& tab = w.newDeck();
    const auto dropped = w.dropPicture(tab);
    ASSERT_TRUE(dropped);
    const QString picture = dropped->id();
    // Both objects are made before the table below, since its cases switch between the two by id.
    const auto session = w.openTextBox(tab, 1);
    ASSERT_TRUE(session);
    const QString textBox = tab.controller().selection().value().ids.front();
    auto& text = engine::SlideTextEditing::of(tab.controller());

    const QStringList entries{"Bold",           "Italic",  "Underline",   "Align text left", "Center text",
                              "Align text right", "Justify", "Superscript", "Subscript"};
    const auto enabledNow = [&] {
        QStringList out;
        for (const QString& label : entries) {
            const auto item = formatItem(w, label);
            // An entry counts as usable when it is both enabled and has something to run, so a lit
            // entry that does nothing is not listed.
            if (item && item->enabled && item->onSelected)
                out << label;
        }
        return out;
    };
    // The cases run in order on one window, each reaching its state from the one before it.
    struct Case {
        const char* state;
        std::function<void()> reach;
        bool enabled;
    };
    const Case cases[] = {
        {"nothing selected", [&] { text.close(); tab.controller().select({}, std::nullopt); }, false},
        {"a picture selected", [&] { tab.controller().selectIds({picture}); }, false},
        {"a text box selected", [&] { tab.controller().selectIds({textBox}); }, true},
        {"a caret in the text box", [&] {
             ASSERT_TRUE(text.editObject(textBox));
             text.session().value()->select(1, 1);
         }, true},
        {"a picture again", [&] { text.close(); tab.controller().selectIds({picture}); }, false},
    };
    for (const Case& c : cases) {
        c.reach();
        const QStringList expected = c.enabled ? entries : QStringList();
        // The wait throws when it runs out of time. It is caught so that the comparison below can
        // show which entries are wrong and the later states are still tested.
        try {
            spinUntil([&] { return enabledNow() == expected; }, 3000);
        } catch (const std::runtime_error&) {
            // What the menu shows instead is reported below, with the state.
        }
        EXPECT_EQ(enabledNow(), expected) << c.state;
    }
}

TEST(TabParts, AClosedTabWithAnOpenTextBoxDisposesItsEditorAfterTheNextFrame)
{
    Window w;
    TabEditor& tab = w.newDeck();
    (void)w.openTextBox(tab, 0);
    // The test holds the controller itself, so it can still be asked once the tab that owned it is
    // gone.
    const std::shared_ptr<engine::EditorController> controller = tab.sharedController();
    const auto slides = std::static_pointer_cast<SlidePanelController>(tab.parts().slides);
    std::optional<bool> disposedWithTheBody;
    bool slidesDisposed = false;
    // Runs while the tab is being destroyed and notes what has been disposed by that moment. The
    // locals it writes to outlive the tab, which closes within this test.
    QObject::connect(&tab, &QObject::destroyed, [&] {
        disposedWithTheBody = controller->disposed();
        slidesDisposed = slides->disposed();
    });
    w.window->run(C::closeWindow);
    w.settleClose(0);
    spinUntil([&] { return disposedWithTheBody.has_value(); });
    // The editor's controller lives past the widgets that drew from it, while the slide panel's
    // controller is already disposed with the tab.
    EXPECT_FALSE(*disposedWithTheBody);
    EXPECT_TRUE(slidesDisposed);
    // The disposal hangs on a drawn frame, so frames are asked for until it has happened.
    spinUntil([&] {
        render::FrameClock::shared().requestFrame();
        w.window->update();
        return controller->disposed();
    }, 5000);
}

TEST(WindowFocus, F6VisitsPanelEditorAndPropertiesAndFocusModeLeavesEditorAndProperties)
{
    Window w;
    TabEditor& tab = w.newDeck(2);
    QCoreApplication::processEvents();
    const auto properties = tab.propertiesFocus();
    ASSERT_NE(properties, nullptr);
    // With the notes hidden the ring has three stops: slide panel, editor and properties.
    w.window->run(C::toggleNotes);
    QCoreApplication::processEvents();
    tab.slidePanel()->setFocus();
    // From the panel the steps lead to the editor, to the properties and round to the panel, and
    // the step back goes to the properties again.
    w.window->run(C::nextArea);
    EXPECT_TRUE(tab.parts().editorFocus->hasFocus());
    w.window->run(C::nextArea);
    EXPECT_TRUE(properties->hasFocus());
    w.window->run(C::nextArea);
    EXPECT_TRUE(tab.slidePanel()->hasFocus());
    w.window->run(C::previousArea);
    EXPECT_TRUE(properties->hasFocus());
    // Focus mode takes the slide panel away, so the ring then goes back and forth between the
    // editor and the properties.
    w.window->run(C::focusMode);
    QCoreApplication::processEvents();
    w.window->run(C::nextArea);
    EXPECT_TRUE(tab.parts().editorFocus->hasFocus());
    w.window->run(C::nextArea);
    EXPECT_TRUE(properties->hasFocus());
    w.window->run(C::nextArea);
    EXPECT_TRUE(tab.parts().editorFocus->hasFocus());
    // A closed pane leaves the ring.
    w.window->run(C::toggleRightPanel);
    QCoreApplication::processEvents();
    // Without the pane there is no properties stop to ask for.
    EXPECT_EQ(tab.propertiesFocus(), nullptr);
    // Focus mode is still on and the pane is closed, so the editor is the one stop left and both
    // directions lead back to it.
    w.window->run(C::nextArea);
    EXPECT_TRUE(tab.parts().editorFocus->hasFocus());
    w.window->run(C::previousArea);
    EXPECT_TRUE(tab.parts().editorFocus->hasFocus());
}

// The pane has no look of its own for the focus: F6 hands the focus to its shown tab,
// which draws the ring, and a Tab from there walks on into the pane's controls.
TEST(WindowFocus, F6IntoThePropertiesPaneLandsOnItsShownTab)
{
    Window w;
    TabEditor& tab = w.newDeck(2);
    QCoreApplication::processEvents();
    const auto properties = tab.propertiesFocus();
    ASSERT_NE(properties, nullptr);
    tab.parts().editorFocus->requestFocus();
    // At most four steps, so the number of stops in the ring does not matter but a ring that
    // misses the pane ends the loop.
    for (int i = 0; i < 4 && !properties->hasFocus(); ++i)
        w.window->run(C::nextArea);
    ASSERT_TRUE(properties->hasFocus());
    auto* shown = qobject_cast<ux::UxInteractive*>(QApplication::focusWidget());
    ASSERT_NE(shown, nullptr) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    // The focused control must be inside the pane, so the focus is handed on within it and not to
    // some other place.
    EXPECT_TRUE(properties->widget()->isAncestorOf(shown));
    EXPECT_TRUE(shown->states().selected) << "the tab that shows, not the first control";
    // A key that moves nothing puts the control in keyboard mode, which is when its focus ring
    // shows.
    QTest::keyClick(shown, Qt::Key_Shift);
    EXPECT_TRUE(shown->states().focused) << "its ring shows in keyboard mode";
    // The ring goes on round from inside the pane.
    w.window->run(C::nextArea);
    // With the focus on a control inside the pane, the ring must still know where it is, so that
    // the next step leaves and the step back returns.
    EXPECT_FALSE(properties->hasFocus());
    w.window->run(C::previousArea);
    EXPECT_TRUE(properties->hasFocus());
}

// The format tab builds its sections anew for each selection; Tab from the tab bar
// still goes into them, in order, before it leaves the pane, and Shift+Tab comes back.
TEST(WindowFocus, TabFromThePropertiesTabsWalksIntoTheFieldsOfTheSelection)
{
    Window w;
    TabEditor& tab = w.newDeck(1);
    QCoreApplication::processEvents();
    // The text box is selected by being inserted, so the pane shows the sections for it.
    ASSERT_TRUE(tab.objectActions()->insertDefault({.kind = engine::EditorToolKind::textBox}));
    QCoreApplication::processEvents();
    const auto properties = tab.propertiesFocus();
    ASSERT_NE(properties, nullptr);
    properties->requestFocus();
    ASSERT_TRUE(properties->hasFocus());
    QStringList visited;
    QWidget* outline = nullptr;
    // Tab is pressed until the outline switch of the Format tab has the focus, at most twelve
    // times, and the stops on the way are noted.
    for (int i = 0; i < 12 && !outline; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        ASSERT_TRUE(now);
        visited << now->objectName();
        EXPECT_FALSE(qobject_cast<QAbstractScrollArea*>(now)) << "a stop that shows nothing";
        // Checked at every stop: leaving the pane early would mean that the sections built for
        // this selection stand behind it in the Tab order.
        ASSERT_TRUE(properties->widget()->isAncestorOf(now))
            << "left the pane before its fields: " << visited.join(QStringLiteral(", ")).toStdString();
        if (now->objectName() == QStringLiteral("format-line-on"))
            outline = now;
    }
    ASSERT_TRUE(outline) << visited.join(QStringLiteral(", ")).toStdString();
    // And back the same way.
    for (qsizetype i = visited.size() - 2; i >= 0; --i) {
        // The walk back starts from the last stop, so the first name expected is the one before
        // it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_TRUE(QApplication::focusWidget());
        EXPECT_EQ(QApplication::focusWidget()->objectName(), visited[i]);
    }
}

// Shift+Tab from the pane's first control goes on back to what comes before the pane,
// the way Tab leaves it at its end; the pane, a stop of its own that the focus passes
// through, hands a backward focus on backward. Tab comes back in.
TEST(WindowFocus, ShiftTabFromThePropertiesPaneLeavesItForWhatComesBefore)
{
    Window w;
    TabEditor& tab = w.newDeck(1);
    QCoreApplication::processEvents();
    const auto properties = tab.propertiesFocus();
    ASSERT_NE(properties, nullptr);
    properties->requestFocus();
    ASSERT_TRUE(properties->hasFocus());
    // The pane's widget stays the same throughout, while the focus moves among its children.
    const QWidget* pane = properties->widget();
    const auto name = [](const QWidget* widget) {
        return widget ? QString::fromLatin1(widget->metaObject()->className()) + u' ' + widget->objectName()
                      : QStringLiteral("nothing");
    };
    QStringList visited{name(QApplication::focusWidget())};
    // Ends when the focus is outside the pane, or after twelve presses if it never gets out.
    for (int i = 0; i < 12 && pane->isAncestorOf(QApplication::focusWidget()); ++i) {
        QWidget* from = QApplication::focusWidget();
        QTest::keyClick(from, Qt::Key_Backtab, Qt::ShiftModifier);
        QWidget* now = QApplication::focusWidget();
        visited << name(now);
        // A press that leaves the focus where it was means that the pane has sent it back in.
        ASSERT_NE(now, from) << "Shift+Tab stays where it is: " << visited.join(QStringLiteral(", ")).toStdString();
    }
    QWidget* before = QApplication::focusWidget();
    ASSERT_TRUE(before);
    ASSERT_FALSE(pane->isAncestorOf(before))
        << "Shift+Tab never left the pane: " << visited.join(QStringLiteral(", ")).toStdString();
    // One Tab from the stop before the pane must lead into it, so the way out and the way in join
    // up.
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_TRUE(pane->isAncestorOf(QApplication::focusWidget()))
        << "Tab from " << name(before).toStdString() << " went to " << name(QApplication::focusWidget()).toStdString();
}

// Tab in every dialog the menus open goes from control to control and comes back
// round, inside the dialog; no stop is a scrolling area or its viewport, which take
// the focus and show nothing. (The theme galleries have their own test.)
TEST(WindowFocus, TabInEachDialogOfTheMenusStopsOnlyOnControls)
{
    Window w;
    w.newDeck(2);
    QApplication::setActiveWindow(&w.host);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.host));
    struct Case {
        const char* name;
        std::function<void()> open;
    };
    // Two makers of openers: the first runs a command of the window, the second chooses a menu
    // entry by its labels, for dialogs opened that way.
    const auto command = [&w](AppCommand c) { return [&w, c] { w.window->run(c); }; };
    const auto menu = [&w](const char* top, const char* row) {
        return [&w, top, row] { w.chooseFromMenuBar(QString::fromUtf8(top), {QString::fromUtf8(row)}); };
    };
    const Case cases[] = {
        {"header and footer", command(C::headerFooter)},
        {"slide size", command(C::slideSize)},
        {"go to slide", command(C::goToSlide)},
        {"properties", command(C::properties)},
        {"accessibility check", command(C::accessibilityCheck)},
        {"keyboard shortcuts", command(C::shortcutsHelp)},
        {"release notes", command(C::releaseNotes)},
        {"about", command(C::about)},
        {"credits", [&w] { (void)showCredits(w.window, [](const QUrl&) {}); }},
        {"licences", [&w] { (void)showLicences(w.window, ox::LicenceRegistry::instance()); }},
        {"insert table", menu("Insert", "Table…")},
        {"insert icon", menu("Insert", "Icon…")},
    };
    // The about box is a class of its own, so both kinds are looked for, and hidden ones on their
    // way out are passed over.
    const auto shownDialog = [&w]() -> QWidget* {
        for (auto* shown : w.host.findChildren<QWidget*>())
            if ((qobject_cast<ux::UxDialog*>(shown) || qobject_cast<ux::UxAboutDialog*>(shown)) && shown->isVisible())
                return shown;
        return nullptr;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        (void)QTest::qWaitFor([&] { return shownDialog() != nullptr; }, 10000);
        QWidget* dialog = shownDialog();
        ASSERT_TRUE(dialog);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // The last button, else the first control that takes Tab (a dialog of rows only).
        auto* frame = qobject_cast<ux::UxDialog*>(dialog);
        // The last button is a known stop that a dialog with actions has. Without buttons the loop
        // below takes the first visible, enabled control that accepts Tab.
        QWidget* start = frame && !frame->actionButtons().empty() ? frame->actionButtons().back() : nullptr;
        for (QWidget* child : dialog->findChildren<QWidget*>())
            if (!start && child->isVisible() && child->isEnabled() && (child->focusPolicy() & Qt::TabFocus) &&
                !qobject_cast<QScrollArea*>(child))
                start = child;
        ASSERT_TRUE(start);
        // The helper presses Tab from this start within the dialog and records the stops; the
        // check on the next line judges the round.
        const apptest::TabRound round = apptest::walkTab(start, dialog);
        EXPECT_TRUE(apptest::wentRoundThroughControls(round));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        (void)QTest::qWaitFor([&] { return shownDialog() == nullptr; }, 10000);
        // The next case looks for a shown dialog, so the one before it must be gone by then.
        ASSERT_FALSE(shownDialog()) << "Escape closes it";
    }
}

TEST(WindowFocus, ATabThatOpensOrIsLeftTakesTheKeysWithoutAClick)
{
    Window w;
    // What the window manager does for a window that comes up.
    QApplication::setActiveWindow(&w.host);
    // Keys go where the platform sends them: the focused widget, else the window.
    const auto key = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        // The keys go to the host when nothing has the focus, not to the main window, so the test
        // shows whether the tab takes the focus by itself.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &w.host, key, modifiers);
        QCoreApplication::processEvents();
    };
    // The canvas counts as focused when the application's focus widget is the very widget of the
    // editor's focus stop.
    const auto canvasHasFocus = [&] {
        TabEditor* tab = w.active();
        return tab && QApplication::focusWidget() == tab->parts().editorFocus->widget();
    };
    key(Qt::Key_N, Qt::ControlModifier);
    spinUntil([&] { return w.bloc->state()->tabs.size() == 1 && w.active(); });
    // No click has been made: the opened deck must take the keyboard by itself.
    spinUntil(canvasHasFocus, 5000);
    TabEditor* first = w.active();
    key(Qt::Key_N, Qt::ControlModifier);
    spinUntil([&] { return w.bloc->state()->tabs.size() == 2 && w.active() != first; });
    spinUntil(canvasHasFocus, 5000);
    // The focused tab goes with its widgets; the one left holds the keys at once.
    key(Qt::Key_W, Qt::ControlModifier);
    // The second deck was not edited, but the helper would also answer a question if one came.
    w.settleClose(1);
    spinUntil([&] { return w.active() == first && canvasHasFocus(); }, 5000);
    const auto before = first->slides().slideIds().size();
    // The proof that the keys arrive: a slide is added to the deck that was left.
    key(Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(first->slides().slideIds().size(), before + 1);
}

TEST(WindowLayout, TheToolbarStandsAboveTheEditorAndThePropertiesPaneBesideIt)
{
    Window w;
    TabEditor& tab = w.newDeck(1);
    QCoreApplication::processEvents();
    ASSERT_NE(tab.chrome(), nullptr);
    QWidget* pane = tab.chrome()->paneBox();
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->findChild<PropertiesPane*>(), nullptr);
    QWidget* canvas = tab.parts().editorFocus->widget();
    ASSERT_NE(canvas, nullptr);
    // All rectangles are brought into the tab's coordinates, so widgets with different parents can
    // be compared.
    const QRect toolbar(tab.chrome()->toolbar()->mapTo(&tab, QPoint()), tab.chrome()->toolbar()->size());
    const QRect editor(canvas->mapTo(&tab, QPoint()), canvas->size());
    const QRect side(pane->mapTo(&tab, QPoint()), pane->size());
    EXPECT_LE(toolbar.bottom(), editor.top());
    EXPECT_LE(toolbar.bottom(), side.top());
    EXPECT_LE(editor.right(), side.left());
    EXPECT_FALSE(tab.chrome()->floating());
    EXPECT_LT(tab.slidePanel()->mapTo(&tab, QPoint()).x(), editor.left());
    // The status bar stays under the chrome, across the whole tab.
    EXPECT_GE(tab.statusBar()->mapTo(&tab, QPoint()).y(), side.bottom());
    // The body and the status bar fill the tab between them, without a seam of the
    // tab's own background.
    const QRect status(tab.statusBar()->mapTo(&tab, QPoint()), tab.statusBar()->size());
    const QRect body(tab.chrome()->mapTo(&tab, QPoint()), tab.chrome()->size());
    EXPECT_EQ(body.top(), 0);
    // QRect's bottom is the last row inside it, so a status bar directly below starts one row
    // further down.
    EXPECT_EQ(status.top(), body.bottom() + 1) << "rows of the tab between its body and the status bar";
    EXPECT_EQ(status.bottom(), tab.height() - 1);
    // Hiding the pane gives its width back to the editor.
    const int before = canvas->width();
    w.window->run(C::toggleRightPanel);
    QCoreApplication::processEvents();
    // The pane is taken away altogether and not just narrowed, and the canvas must have become
    // wider for it.
    EXPECT_EQ(tab.chrome()->paneBox(), nullptr);
    EXPECT_GT(canvas->width(), before);
}

TEST(WindowLayout, NotesStandUnderTheEditorWithinTheirShareAndHideInFocusModeAndMasterView)
{
    Window w;
    TabEditor& tab = w.newDeck(2);
    QCoreApplication::processEvents();
    NotesArea* notes = tab.notes();
    ASSERT_NE(notes, nullptr);
    ASSERT_TRUE(notes->isVisible());
    QWidget* canvas = tab.parts().editorFocus->widget();
    // The height limit is a share of this column, which holds the editor and the notes.
    QWidget* column = notes->parentWidget();
    // One pixel of overlap is let through, for the border the two may share.
    EXPECT_GE(notes->mapTo(&tab, QPoint()).y(), canvas->mapTo(&tab, QPoint()).y() + canvas->height() - 1);
    EXPECT_EQ(notes->mapTo(&tab, QPoint()).x(), canvas->parentWidget()->mapTo(&tab, QPoint()).x());
    EXPECT_EQ(notes->height(), int(WorkspaceViewOptions::kDefaultNotesHeight));
    ASSERT_NE(notes->editor(), nullptr);
    EXPECT_TRUE(notes->isAncestorOf(tab.parts().notesFocus->widget()));

    // A stored height beyond the share stops at 0.6 of the column.
    w.window->workspace()->options()->setNotesHeight(5000);
    QCoreApplication::processEvents();
    // The limit is rounded to a whole pixel the same way here, so the comparison can be exact.
    EXPECT_EQ(notes->height(), int(std::lround(0.6 * column->height())));
    w.window->workspace()->options()->setNotesHeight(200);
    QCoreApplication::processEvents();
    EXPECT_EQ(notes->height(), 200);

    // F6 visits the notes between the editor and the properties pane.
    tab.slidePanel()->setFocus();
    // From the panel the first step is the editor and the second the notes, and the third reaches
    // the properties.
    w.window->run(C::nextArea);
    w.window->run(C::nextArea);
    EXPECT_TRUE(tab.parts().notesFocus->hasFocus());
    w.window->run(C::nextArea);
    EXPECT_TRUE(tab.propertiesFocus() && tab.propertiesFocus()->hasFocus());

    for (const C command : {C::focusMode, C::toggleNotes}) {
        for (const bool shown : {false, true}) {
            // Each command runs twice: the first run hides the notes and the second brings them
            // back, so the next command starts with them shown.
            w.window->run(command);
            QCoreApplication::processEvents();
            EXPECT_EQ(notes->isVisible(), shown) << int(command);
        }
    }

    w.window->run(C::slideMaster);
    spinUntil([&] { return tab.parts().master()->active(); });
    QCoreApplication::processEvents();
    EXPECT_FALSE(notes->isVisible());
    // The editor stays in master view; it is the notes alone that give way.
    EXPECT_TRUE(canvas->isVisible());
}

TEST(WindowLayout, EachTabHoldsItsOwnTextBindingAsItsSessionsBusyCheck)
{
    Window w;
    TabEditor& first = w.newDeck(1);
    TabEditor& second = w.newDeck(1);
    ASSERT_NE(&first, &second);
    // Both tabs must have their own link handler, and neither may be busy before anything is
    // typed.
    for (TabEditor* tab : {&first, &second}) {
        EXPECT_TRUE(engine::SlideTextEditing::of(tab->controller()).onLinkRequest);
        EXPECT_FALSE(tab->session().busy());
    }
    // Composing in one tab's notes holds that tab's session only.
    first.parts().notesEditing.set(true);
    EXPECT_TRUE(first.session().busy());
    EXPECT_TRUE(first.textBinding().isBusy());
    EXPECT_FALSE(second.session().busy());
    // Clearing the flag frees the session at once, without a turn of the event loop.
    first.parts().notesEditing.set(false);
    EXPECT_FALSE(first.session().busy());
}

TEST(WindowMenus, TheMenuBarFollowsTheActiveTab)
{
    Window w;
    QStringList titles;
    for (const auto& menu : w.window->menuBar()->menus())
        titles << menu.label;
    // Without a deck the menus that act on one are left out.
    EXPECT_EQ(titles, (QStringList{"File", "Slideshow", "Help"}));
    TabEditor& tab = w.newDeck(2);
    titles.clear();
    for (const auto& menu : w.window->menuBar()->menus())
        titles << menu.label;
    EXPECT_EQ(titles, (QStringList{"File", "Edit", "View", "Insert", "Format", "Arrange", "Slide", "Slideshow",
                                   "Window", "Help"}));
    // After a new slide the Edit menu offers to undo it.
    const MenuRecords records = w.window->menuRecords();
    ASSERT_TRUE(records.editing);
    ASSERT_TRUE(records.editing->undo);
    // The deck's second slide was added by newSlide, so that is the step on offer.
    EXPECT_EQ(records.editing->undo->name, model::EditName::createSlide);
    EXPECT_TRUE(records.editing->canDeleteSlides);
    (void)tab;
}

// Rulers, Guides and Grid in the View menu each carry the tick of their own view
// option: guides are on in a new deck, the other two off, and choosing an entry
// flips its tick alone, back and forth.
TEST(WindowMenus, ViewTicksRulersGuidesAndGridAsTheEditorShowsThem)
{
    Window w;
    (void)w.newDeck(1);
    const QStringList labels{"Rulers", "Guides", "Grid"};
    // Reads the three ticks from the menu as it is now. An entry that is missing or has no tick
    // counts as off.
    const auto ticks = [&] {
        std::vector<bool> out;
        for (const QString& label : labels) {
            const auto item = menuItem(w, QStringLiteral("View"), label);
            out.push_back(item && item->checked.value_or(false));
        }
        return out;
    };
    // In the order of the labels: rulers off, guides on, grid off.
    std::vector<bool> expected{false, true, false};
    spinUntil([&] { return menuItem(w, QStringLiteral("View"), labels[0]).has_value(); });
    EXPECT_EQ(ticks(), expected) << "a new deck";
    for (int i = 0; i < int(labels.size()); ++i)
        for (int round = 0; round < 2; ++round) {
            // Fetched anew in every round, since the entry and its handler are replaced when the
            // menus are rebuilt.
            const auto item = menuItem(w, QStringLiteral("View"), labels[i]);
            ASSERT_TRUE(item && item->canChoose()) << labels[i].toStdString();
            item->onSelected();
            // One value of the three is flipped, and the whole list is compared, so an entry that
            // also moves a neighbour's tick fails.
            expected[size_t(i)] = !expected[size_t(i)];
            (void)QTest::qWaitFor([&] { return ticks() == expected; }, 2000);
            EXPECT_EQ(ticks(), expected) << labels[i].toStdString() << " chosen " << round + 1 << " times";
        }
}

TEST(WindowMenus, AnOpenedFileShowsTheSlideMenuOnceItsTabIsShown)
{
    Window w;
    const QString file = w.writeDeck("opened.odp");
    (void)w.window->commands()->openFiles({file});
    // Read from the bar at each poll, because the menus grow from the three of an empty window
    // once the tab is there.
    const auto titles = [&] {
        QStringList out;
        for (const auto& menu : w.window->menuBar()->menus())
            out << menu.label;
        return out;
    };
    spinUntil([&] { return w.active() && w.active()->isVisible() && titles().contains(QStringLiteral("Slide")); },
              10000);
    EXPECT_EQ(titles(), (QStringList{"File", "Edit", "View", "Insert", "Format", "Arrange", "Slide", "Slideshow",
                                     "Window", "Help"}));
}

TEST(CanvasDrags, ADragRightAfterAnUndoMovesAsFarAsAnyOther)
{
    Window w;
    TabEditor& tab = w.newDeck();
    ASSERT_TRUE(tab.objectActions()->insertDefault({.kind = engine::EditorToolKind::shape, .variant = "rect"}));
    // Saved, so that an undo makes the deck clean again.
    ASSERT_EQ(awaitFuture(tab.session().save(w.path(QStringLiteral("dragged.odp")))), core::SaveAttempt::saved);
    const auto& shown = tab.controller().document().presentation();
    const QStringList onSlide = model::childIdsOf(*shown.slides().front());
    // The new slide has placeholders too; the inserted shape is the one that is not a placeholder.
    const auto shape = std::find_if(onSlide.begin(), onSlide.end(), [&](const QString& each) {
        const auto found = shown.find<model::ShapeObject>(each);
        return found && !found->base().placeholder;
    });
    ASSERT_NE(shape, onSlide.end());
    const QString id = *shape;
    tab.controller().selectIds({id});
    QWidget& canvas = tab.area()->canvas();
    // A reference to the document state, which stays the same object while its content is replaced
    // by edits.
    model::DocumentState& document = tab.controller().document();
    int applied = 0;
    // Applied changes are counted and other events, such as those of an undo, are not. The counter
    // is cleared at the start of each drag.
    const auto listener = document.addListener([&](const model::DocumentEvent& event) {
        applied += event.kind == model::DocumentEventKind::applied ? 1 : 0;
    });
    const auto x = [&] { return document.presentation().object(id)->base().frame->x(); };
    // 60 moves of 2 pixels from the object's centre, the event loop turning between
    // them as under a hand; answers the distance moved and the changes applied.
    const auto drag = [&] {
        // The start point is worked out from the current selection frame, so every drag begins on
        // the object wherever it now is.
        const model::Vec2 centre = tab.controller().viewport().toView(tab.controller().selectionFrame()->center());
        const QPoint at(int(centre.x), int(centre.y));
        const int64_t from = x();
        applied = 0;
        QTest::mousePress(&canvas, Qt::LeftButton, {}, at);
        // The last move is 120 pixels from the start and the button is let go at the same point,
        // so the release adds no distance.
        for (int i = 1; i <= 60; ++i) {
            QTest::mouseMove(&canvas, at + QPoint(2 * i, 0));
            QTest::qWait(10);
        }
        QTest::mouseRelease(&canvas, Qt::LeftButton, {}, at + QPoint(120, 0));
        return std::pair{x() - from, applied};
    };
    const auto [distance, changes] = drag();
    ASSERT_GT(distance, 0);
    // Most of the 60 moves must have changed the document, so the object follows the hand and does
    // not jump at the end.
    ASSERT_GE(changes, 50);
    const std::vector<std::pair<const char*, std::function<void()>>> undos = {
        {"Ctrl+Z", [&] { w.press(Qt::Key_Z, Qt::ControlModifier); }},
        {"Edit > Undo", [&] { w.window->run(C::undo); }},
    };
    for (const auto& [route, undo] : undos) {
        const int64_t before = x();
        undo(); // and at once the next drag
        // The whole drag is one undo step: the object is back by the full distance.
        ASSERT_EQ(x(), before - distance) << route;
        // The drag after the undo must give the same pair. A drag that lost its first moves would
        // come out shorter or with fewer changes.
        EXPECT_EQ(drag(), std::pair(distance, changes)) << route;
    }
    // The listener refers to locals of this test and is taken off before they go.
    document.removeListener(listener);
}

// A presenter over a port that reports a second display, or only the first.
struct TwoDisplays {
    explicit TwoDisplays(bool second = true)
    {
        // The first display holds the program's window. The second one stands to the right of it,
        // from x 1920 on.
        port.setup.displays = {presenter_fixture::display("a", "Sala", 0, 1920, 1080, 1, true)};
        if (second)
            port.setup.displays.push_back(presenter_fixture::display("b", "Projetor", 1920, 1280, 720));
        port.setup.app = QStringLiteral("a");
    }
    // First of the members, so the application exists before the objects declared after it are
    // built.
    apptest::GuiFirst gui;
    QTemporaryDir stage;
    presenter_fixture::FakePort port;
    presenter_fixture::FakeWindow screen;
    presenter_fixture::CountingKeepAwake keepAwake;
    presenter_fixture::NoTimers timers;
    ux::UxMemoryPrefsStorage store;
    // The members below are handed references to those above, so their order is part of how this
    // works.
    PresentationSettings settings{store};
    DualScreens screens{port, stage.path(), {}};
    DesktopPresenter presenter{screen, keepAwake, settings, screens, true, &timers};
};

// TwoDisplays is the first base, so the presenter exists when Window takes its address and is
// still there while the window is torn down.
struct ShowWindow : TwoDisplays, Window {
    ShowWindow() : Window({}, &presenter) {}
    // Presents the active tab from the start and answers the deck in the copy the
    // audience window was handed; the show then ends.
    std::optional<model::Presentation> audienceCopy()
    {
        // Counted before the command, so that just an audience window opened by this show is
        // waited for.
        const size_t before = port.opened.size();
        window->run(C::presentFromStart);
        return copyShown(before);
    }
    // The deck in the copy the audience of the show started after `before` audience
    // windows was handed; the show then ends.
    std::optional<model::Presentation> copyShown(size_t before)
    {
        // True when there is no show any more or when it gave up on the second display; either
        // ends the wait without a copy.
        const auto fellBack = [this] {
            PresenterRun* run = presenter.run().value();
            return !run || run->surface().status().value() == engine::DualStatus::fellBack;
        };
        spinUntil([&] { return port.opened.size() > before || fellBack(); });
        // No audience window was opened: the loss, when there is one, is reported, the show is
        // stopped, and the caller gets no deck.
        if (port.opened.size() <= before) {
            if (PresenterRun* run = presenter.run().value(); run && run->surface().loss())
                ADD_FAILURE() << engine::toString(*run->surface().loss()).toStdString();
            awaitFuture(presenter.stop());
            return std::nullopt;
        }
        const presenter_fixture::Json& arguments = port.opened.back().second;
        // The audience belongs on the second display, the one the program's window is not on.
        EXPECT_EQ(port.opened.back().first, QStringLiteral("b"));
        // The copy's path is handed over in the arguments of the audience window, so the test
        // reads the same file the audience would.
        const QString copy = QString::fromStdString(arguments["copia"].get<std::string>());
        EXPECT_EQ(QFileInfo(copy).absolutePath(), QFileInfo(stage.path()).absoluteFilePath());
        QObject context;
        const auto document = awaitFuture(core::StageCopyDocument::open(copy, arguments["slides"].get<int>(), &context));
        // The deck is taken out as a value before the document is closed, so it can be returned
        // after the file is gone.
        const model::Presentation deck = document->presentation();
        document->close();
        awaitFuture(presenter.stop());
        EXPECT_FALSE(QFile::exists(copy)) << "the copy goes with the show";
        return deck;
    }
    static std::vector<model::Ref<model::ShapeObject>> shapesIn(const model::Presentation& deck)
    {
        std::vector<model::Ref<model::ShapeObject>> out;
        // Shapes without a frame of their own are left out, such as placeholders that stand where
        // their layout puts them.
        for (const auto& slide : deck.slides())
            for (const QString& id : model::childIdsOf(*slide))
                if (const auto shape = deck.find<model::ShapeObject>(id); shape && shape->base().frame)
                    out.push_back(shape);
        return out;
    }
    // The frames of the shapes on the slides, sorted (a save may give objects other ids).
    static QStringList shapesOf(const model::Presentation& deck)
    {
        QStringList out;
        for (const auto& shape : shapesIn(deck))
            out << shape->base().frame->toString();
        // Sorted, so that two decks are compared by what lies where and not by the order of their
        // objects.
        out.sort();
        return out;
    }
};

TEST(WindowShows, TheAudienceOfANewOrAnEditedDeckGetsItsOpenContentOnTheSecondDisplay)
{
    ShowWindow w;
    TabEditor& tab = w.newDeck(2);
    ASSERT_TRUE(tab.objectActions()->insertDefault({.kind = engine::EditorToolKind::shape, .variant = "rect"}));
    ASSERT_FALSE(tab.session().path()) << "never saved";
    const auto open = [&] { return ShowWindow::shapesOf(tab.controller().document().presentation()); };
    // The deck's own placeholders have no frame of their own, so the inserted shape is the one
    // listed.
    ASSERT_EQ(open().size(), 1);

    const auto unsaved = w.audienceCopy();
    ASSERT_TRUE(unsaved) << "a new deck shows on the second display";
    // Both slides are in the copy, although the deck has no file it could have been copied from.
    EXPECT_EQ(unsaved->slides().size(), 2u);
    EXPECT_EQ(ShowWindow::shapesOf(*unsaved), open());

    // The show ended on the first slide, where the editor came back: back to the shape's.
    tab.slides().goTo(tab.slides().slideIds().back());
    // Saved, then given a second shape and the first moved, without saving again.
    const QString file = w.path(QStringLiteral("shown.odp"));
    ASSERT_EQ(awaitFuture(tab.session().save(file)), core::SaveAttempt::saved);
    const QStringList saved = open();
    const QString first = ShowWindow::shapesIn(tab.controller().document().presentation()).front()->id();
    ASSERT_TRUE(tab.objectActions()->insertDefault({.kind = engine::EditorToolKind::shape, .variant = "ellipse"}));
    tab.controller().selectIds({first});
    // 50 points at 12700 EMU each: far enough that the moved shape cannot be taken for the saved
    // one.
    ASSERT_TRUE(tab.controller().nudge(50 * 12700, 0));
    ASSERT_TRUE(tab.session().hasUnsavedChanges());
    ASSERT_EQ(open().size(), 2);

    const auto edited = w.audienceCopy();
    ASSERT_TRUE(edited) << "an edited deck shows on the second display";
    EXPECT_EQ(ShowWindow::shapesOf(*edited), open());
    // Equal to the open deck and different from the saved one, so the copy was not made from the
    // file.
    EXPECT_NE(ShowWindow::shapesOf(*edited), saved);
}

// One display: the show covers the window the toasts live in.
struct OneScreenShowWindow : TwoDisplays, Window {
    // Handing over the settings as well makes the show run in this window, which has the one
    // display to itself.
    OneScreenShowWindow() : TwoDisplays(false), Window({}, &presenter, &settings) {}
    // A toast card is on screen.
    [[nodiscard]] bool toastShows() const
    {
        // A toast can be held by the service without being on screen, so its card is asked whether
        // it is visible.
        for (const auto& toast : toasts.toasts())
            if (ux::UxToast* card = toasts.toastView(toast.id); card && card->isVisible())
                return true;
        return false;
    }
    static void settle()
    {
        // Turns the loop for 200 ms, time enough for a toast to be shown or hidden after a change.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

TEST(WindowShows, ToastsWaitUntilTheShowStartedByF5HasEnded)
{
    OneScreenShowWindow w;
    w.newDeck(2);
    w.dialogs.nextSavePath = w.path(QStringLiteral("deck.pdf"));
    w.window->run(C::exportPdf);
    ux::UxDialog* dialog = nullptr;
    spinUntil([&] { return (dialog = w.host.findChild<ux::UxDialog*>()) != nullptr; }, 5000);
    dialog->actionButtons().back()->buttonProps().onPressed();
    // The toast is waited for until its card shows, so there is something for the show to cover.
    spinUntil([&] { return w.toastTexts().contains(QStringLiteral("PDF exported: 2 pages.")) && w.toastShows(); },
              10000);
    spinUntil([&] { return w.host.findChild<ux::UxDialog*>() == nullptr; }, 5000);
    // The show is started by the key and waited for; the pause after it gives a toast that should
    // hide the chance to do so.
    const auto present = [&] {
        w.press(Qt::Key_F5, Qt::NoModifier);
        spinUntil([&] { return w.presenter.run().value() != nullptr; }, 5000);
        OneScreenShowWindow::settle();
    };
    const auto endShow = [&] {
        w.press(Qt::Key_Escape, Qt::NoModifier);
        spinUntil([&] { return w.presenter.run().value() == nullptr; }, 5000);
        OneScreenShowWindow::settle();
    };

    // F5 at once, as a person presenting right after the export does.
    present();
    EXPECT_FALSE(w.toastShows()) << "the export's toast shows over the show";
    endShow();
    // The toast was hidden and not dropped: it is back on screen after the show.
    EXPECT_TRUE(w.toastShows()) << "the export's toast does not come back in the editor";

    // With no toast left, one that comes while the show runs waits for its end too.
    while (!w.toasts.toasts().empty())
        QTest::mouseClick(w.toasts.toastView(w.toasts.toasts().front().id)->closeButton(), Qt::LeftButton);
    present();
    // Raised while the show covers the window, so the service takes it but its card must wait.
    w.toasts.show(w.window, ux::UxToastKind::info, QStringLiteral("Saved."));
    OneScreenShowWindow::settle();
    EXPECT_FALSE(w.toastShows()) << "a toast raised during the show shows over it";
    endShow();
    EXPECT_TRUE(w.toastShows()) << "the toast held back during the show does not show afterwards";
}

// Each way of starting a show, from the second slide picked in the slide panel:
// the slide it opens on and whether the presenter sees the presenter view.
TEST(WindowShows, EachShowCommandStartsOnItsSlideInItsArrangement)
{
    // How to start the show, the slide it must open on, counted from 0, and whether the presenter
    // view is asked for.
    struct Case {
        const char* what;
        std::function<void(OneScreenShowWindow&)> start;
        int index;
        bool presenterView;
    };
    const auto key = [](Qt::KeyboardModifiers modifiers) {
        return [modifiers](OneScreenShowWindow& w) { w.press(Qt::Key_F5, modifiers); };
    };
    // The label is captured as a pointer to a literal, which lives as long as the program, so the
    // opener may be called later.
    const auto menu = [](const char* label) {
        return [label](OneScreenShowWindow& w) {
            w.chooseFromMenuBar(QStringLiteral("Slideshow"), {QString::fromUtf8(label)});
        };
    };
    // Slide 2 is the picked one, so a show from the start opens on index 0 and one from the
    // current slide on index 1.
    const Case cases[] = {
        {"F5", key(Qt::NoModifier), 0, false},
        {"Shift+F5", key(Qt::ShiftModifier), 1, false},
        {"Alt+F5", key(Qt::AltModifier), 1, true},
        {"Play from Start", menu("Play from Start"), 0, false},
        {"Play from Current Slide", menu("Play from Current Slide"), 1, false},
        {"Presenter View", menu("Presenter View"), 1, true},
    };
    OneScreenShowWindow w;
    TabEditor& tab = w.newDeck(3);
    SlideCollectionView* panel = tab.slidePanel();
    ASSERT_TRUE(panel);
    spinUntil([&] { return panel->isVisible() && panel->viewport()->width() > 50; }, 5000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Picked again in every round, since the last show left the editor on the slide it ended
        // on.
        QTest::mouseClick(panel->viewport(), Qt::LeftButton, {}, panel->frameRect(1).center().toPoint());
        spinUntil([&] { return tab.slides().currentSlideId() == tab.slides().slideIds()[1]; }, 5000);
        c.start(w);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.presenter.run().value() != nullptr; }, 5000)) << "no show";
        PresenterRun& run = *w.presenter.run().value();
        EXPECT_EQ(run.session().state().index, c.index);
        // The arrangement is compared as a yes or no, because the other cases just have to be
        // without the presenter view.
        EXPECT_EQ(run.surface().arrangement().value() == engine::PresentationArrangement::presenter, c.presenterView);
        OneScreenShowWindow::settle();
        w.press(Qt::Key_Escape, Qt::NoModifier);
        spinUntil([&] { return w.presenter.run().value() == nullptr; }, 5000);
        OneScreenShowWindow::settle();
        // The show was ended on the slide it began on, so the editor must be there.
        EXPECT_EQ(tab.slides().currentSlideId(), tab.slides().slideIds()[c.index])
            << "the editor is not on the slide the show ended on";
    }
}

// The editor comes back where the show ended: on the slide reached with the keys, and
// on the last slide when the show ended on its end screen.
TEST(WindowShows, TheEditorComesBackOnTheSlideTheShowEndedOn)
{
    OneScreenShowWindow w;
    TabEditor& tab = w.newDeck(5);
    SlideCollectionView* panel = tab.slidePanel();
    ASSERT_TRUE(panel);
    spinUntil([&] { return panel->isVisible() && panel->viewport()->width() > 50; }, 5000);
    const QStringList slides = tab.slides().slideIds();
    struct Case {
        const char* what;
        int from;    // the slide picked in the panel
        int forward; // presses of the Right arrow in the show
        int endsOn;
    };
    // From index 1, two steps lead to 3. From index 3 of five slides, the first step reaches the
    // last slide, 4, and the second the end screen, which counts as the last slide.
    const Case cases[] = {{"two slides on", 1, 2, 3}, {"on the end screen", 3, 2, 4}, {"not moved", 2, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTest::mouseClick(panel->viewport(), Qt::LeftButton, {}, panel->frameRect(c.from).center().toPoint());
        spinUntil([&] { return tab.slides().currentSlideId() == slides[c.from]; }, 5000);
        w.press(Qt::Key_F5, Qt::ShiftModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.presenter.run().value() != nullptr; }, 5000)) << "no show";
        // The show gets time to settle before the keys, and again after each one, so that a press
        // is not lost while a slide changes.
        OneScreenShowWindow::settle();
        for (int i = 0; i < c.forward; ++i) {
            w.press(Qt::Key_Right, Qt::NoModifier);
            OneScreenShowWindow::settle();
        }
        w.press(Qt::Key_Escape, Qt::NoModifier);
        spinUntil([&] { return w.presenter.run().value() == nullptr; }, 5000);
        OneScreenShowWindow::settle();
        EXPECT_EQ(tab.slides().currentSlideId(), slides[c.endsOn]);
    }
}

// The moments of an open at which F5 is pressed: none is before the open began.
using OpenMoment = std::function<bool(const core::WorkspaceTab&)>;
const OpenMoment whileTheFileIsRead = [](const core::WorkspaceTab& tab) { return tab.opening; };

// Opens `file` and presses F5 (as the focused widget gets it, the workspace when
// nothing has the focus) at `moment` of the active tab, while it has no editor, or
// before the open began; `then` runs right after the key. Answers whether a show
// waited for the deck after the key.
bool pressF5WhileOpening(ShowWindow& w, const QString& file, const OpenMoment& moment,
                         const std::function<void()>& then = {})
{
    // Set by the first press, so that later states of the opening tab do not press the key again.
    bool pressed = false;
    bool waits = false;
    const auto f5 = [&] {
        pressed = true;
        QWidget* target = QApplication::focusWidget();
        if (!target || !w.window->isAncestorOf(target))
            target = &w.view();
        QTest::keyClick(target, Qt::Key_F5);
        waits = w.window->showWaitingForDeck();
        if (then)
            then();
    };
    // The listener is called with every state of the workspace, so the key can be pressed in the
    // middle of the opening, at a moment no wait from outside could hit.
    const int listener = w.bloc->listen([&](const std::shared_ptr<const core::WorkspaceState>& state) {
        const core::WorkspaceTab* tab = state->activeTab();
        // The tab must still be without an editor, as the waiting show is about just that gap.
        if (!pressed && moment && tab && moment(*tab) && !w.view().editorOf(tab->id))
            f5();
    });
    (void)w.window->commands()->openFiles({file});
    // Without a moment the key is pressed right after the open was asked for, before any state
    // could tell of it.
    if (!moment)
        f5();
    spinUntil([&] { return pressed; }, 20000);
    // The listener refers to locals of this function and must be gone before it returns.
    w.bloc->unlisten(listener);
    return waits;
}

// F5 pressed while a deck opens, at each moment of its opening: before the open
// began, while the file is read, and once read but before its editor is up.
TEST(WindowShows, TheShowKeyPressedWhileADeckOpensStartsItsShowOnceTheDeckIsReady)
{
    const std::vector<std::pair<const char*, OpenMoment>> moments = {
        {"before the open began", {}},
        {"while the file is read", whileTheFileIsRead},
        {"before its editor is up", [](const core::WorkspaceTab& tab) { return !tab.opening && !tab.openProblem; }},
    };
    // Each moment gets a window of its own, so a show or a waiting state cannot carry over.
    for (const auto& [moment, when] : moments) {
        ShowWindow w;
        model::ReferenceDeck reference(QStringLiteral("op"));
        const model::Presentation written = model::photoDeck(reference, 2, 0, 0, 0, 3);
        const QString file = w.path(QStringLiteral("opening.odp"));
        {
            // The file is written by a session that is closed before the window opens it, so the
            // open starts from the file alone.
            auto session = w.env->createNew(written, w.newId());
            ASSERT_EQ(awaitFuture(session->save(file)), core::SaveAttempt::saved);
            awaitFuture(session->close());
        }
        const size_t before = w.port.opened.size();
        EXPECT_TRUE(pressF5WhileOpening(w, file, when)) << moment;
        // Ends as soon as there is a show or the wait was given up, so a lost show fails soon
        // instead of running out the time.
        spinUntil([&] { return w.presenter.run().value() != nullptr || !w.window->showWaitingForDeck(); }, 20000);
        const auto shown = w.copyShown(before);
        ASSERT_TRUE(shown) << "F5 " << moment << " started no show";
        // The audience got the whole deck, so the show began after the deck had been read
        // completely.
        EXPECT_EQ(shown->slides().size(), written.slides().size()) << moment;
        EXPECT_FALSE(w.window->showWaitingForDeck()) << moment;
    }
}

// A show waiting for its deck lets go when the deck fails to open, another tab is
// chosen or a dialog is up when the editor comes; no later deck or dialog's end
// starts it.
TEST(WindowShows, AWaitingShowEndsWithAFailedOpenAnotherTabChosenOrADialog)
{
    enum class Case { failedOpen, otherTab, dialog };
    const std::vector<std::pair<Case, const char*>> cases = {
        {Case::failedOpen, "the deck fails to open"},
        {Case::otherTab, "another tab is chosen"},
        {Case::dialog, "a dialog is up when the editor comes"},
    };
    for (const auto& each : cases) {
        const Case what = each.first;
        const char* name = each.second;
        ShowWindow w;
        // In this case a deck is opened first, so there is a tab to switch to; the waiting tab is
        // then the second one.
        const QString other = what == Case::otherTab ? w.newDeck().tabId() : QString();
        QString file;
        if (what == Case::failedOpen) {
            file = w.path(QStringLiteral("broken.pptx"));
            QFile broken(file);
            ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
            // Not a ZIP package, so reading it as a PPTX must fail.
            broken.write("not a package");
        } else {
            file = w.writeDeck(QStringLiteral("later.odp"));
        }
        // Run right after the key, while the file is still being read. A failed open needs nothing
        // done here.
        const auto meanwhile = [&] {
            if (what == Case::otherTab)
                w.bloc->add(std::make_shared<core::WorkspaceActivated>(other));
            if (what == Case::dialog)
                w.window->run(C::shortcutsHelp);
        };
        ASSERT_TRUE(pressF5WhileOpening(w, file, whileTheFileIsRead, meanwhile)) << name;
        if (what == Case::dialog) {
            ASSERT_NE(ox::OverlayHost::of(w.window)->current(), nullptr);
            // The editor has to come up while the dialog is still open, as that is the moment at
            // which the show must let go.
            spinUntil([&] { return w.view().editorOf(w.bloc->state()->tabs.back().id) != nullptr; });
        }
        spinUntil([&] { return !w.window->showWaitingForDeck(); }, 20000);
        if (what == Case::failedOpen) {
            EXPECT_TRUE(w.bloc->state()->activeTab()->openProblem) << name;
        }
        if (what == Case::dialog) {
            // The dialog is closed afterwards, which must not set the show going late.
            ox::OverlayHost::of(w.window)->current()->pop();
            spinUntil([&] { return ox::OverlayHost::of(w.window)->current() == nullptr; }, 5000);
        }
        // A deck opened afterwards, and the tab the show waited for, come up without a show.
        const size_t tabs = w.bloc->state()->tabs.size();
        (void)w.window->commands()->openFiles({w.writeDeck(QStringLiteral("next.odp"))});
        // The new deck must be active and have its editor, so that a show still waiting would have
        // had its chance.
        spinUntil([&] {
            const auto state = w.bloc->state();
            return state->tabs.size() == tabs + 1 && state->activeId == state->tabs.back().id && w.active();
        });
        const QString waitedFor = w.bloc->state()->tabs[what == Case::otherTab ? 1 : 0].id;
        w.bloc->add(std::make_shared<core::WorkspaceActivated>(waitedFor));
        spinUntil([&] {
            // A deck that failed to open has no editor to wait for; for the others the editor must
            // be back.
            return w.bloc->state()->activeId == waitedFor && (what == Case::failedOpen || w.active());
        });
        (void)apptest::untilDoneOrRested([&] { return w.presenter.run().value() != nullptr || !w.port.opened.empty(); });
        // Neither a run nor an audience window: no show was started by anything that came after.
        EXPECT_EQ(w.presenter.run().value(), nullptr) << name;
        EXPECT_TRUE(w.port.opened.empty()) << name;
    }
}

TEST(WorkspaceDrops, PicturesOnTheCanvasGoIn16PointsApartAndPresentationsOpen)
{
    Window w;
    // The deck is written to disk first; it is later dropped between the two pictures.
    const QString deck = w.writeDeck("other.odp");
    QStringList pngs;
    for (const char* name : {"one.png", "two.png"}) {
        QImage image(40, 30, QImage::Format_ARGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(w.path(name)));
        pngs << w.path(name);
    }
    // On the start view a picture does nothing.
    w.view().onDrop({{pngs[0], false}});
    QCoreApplication::processEvents();
    // A picture needs a slide to go on, so no tab may be made for it.
    EXPECT_TRUE(w.bloc->state()->tabs.empty());

    TabEditor& tab = w.newDeck();
    // The pictures of all slides, in slide and stacking order, read from the document at each
    // call.
    const auto imagesOf = [&] {
        std::vector<model::Ref<model::ImageObject>> out;
        const auto& presentation = tab.controller().document().presentation();
        for (const auto& slide : presentation.slides())
            for (const auto& object : presentation.objectsUnder(*slide))
                if (object->kind() == model::EntityKind::imageObject)
                    out.push_back(std::static_pointer_cast<const model::ImageObject>(object));
        return out;
    };
    // A folder does nothing.
    w.view().onDrop({{w.path(""), true}}, QPointF(10, 10));
    QCoreApplication::processEvents();
    // The folder must bring neither a picture nor another tab.
    EXPECT_TRUE(imagesOf().empty());
    EXPECT_EQ(w.bloc->state()->tabs.size(), 1u);

    QWidget& canvas = tab.area()->canvas();
    const QPointF centre = w.view().dropZone()->mapFromGlobal(canvas.mapToGlobal(QPointF(canvas.width() / 2.0, canvas.height() / 2.0)));
    // The deck stands between the pictures in the list, so each file must be sorted by what it is
    // and the pictures still count as first and second.
    w.view().onDrop({{pngs[0], false}, {deck, false}, {pngs[1], false}}, centre);
    spinUntil([&] { return imagesOf().size() == 2 && w.bloc->state()->tabs.size() == 2; });
    const auto images = imagesOf();
    const auto first = *images[0]->base().frame;
    const auto second = *images[1]->base().frame;
    // 16 points of 12700 EMU each are 203200, so the second picture does not hide the first.
    EXPECT_EQ(second.x() - first.x(), 203200);
    EXPECT_EQ(second.y() - first.y(), 203200);
    EXPECT_EQ(w.bloc->state()->tabs[1].path, deck);
}

// A large photo is most likely still decoding when its slide's thumbnail is first
// drawn; once it is in, the thumbnail is drawn again with it.
TEST(WorkspaceDrops, APhotoStillDecodingWhenItsThumbnailIsDrawnShowsInItOnceDecoded)
{
    Window w;
    // 24 million pixels, so that decoding takes long enough for the thumbnail to be drawn without
    // it first.
    QImage photo(6000, 4000, QImage::Format_RGB32);
    photo.fill(Qt::red);
    ASSERT_TRUE(photo.save(w.path("photo.jpg"), "JPEG", 95));
    TabEditor& tab = w.newDeck();
    const QString slide = tab.slides().slideIds().front();
    QWidget& canvas = tab.area()->canvas();
    const QPointF centre = w.view().dropZone()->mapFromGlobal(
        canvas.mapToGlobal(QPointF(canvas.width() / 2.0, canvas.height() / 2.0)));
    w.view().onDrop({{w.path("photo.jpg"), false}}, centre);
    std::optional<model::EmuFrame> frame;
    // The object is on the slide before its photo is decoded, so its frame can be read while the
    // thumbnail still lacks the picture.
    spinUntil([&] {
        const auto& presentation = tab.controller().document().presentation();
        for (const auto& object : presentation.objectsUnder(*presentation.find<model::Slide>(slide)))
            if (object->kind() == model::EntityKind::imageObject)
                frame = object->base().frame;
        return frame.has_value();
    });
    // The test reads the thumbnail from the panel's own feed, so nothing but the feed itself can
    // cause the second drawing.
    core::SlideThumbnailFeed* feed = tab.slidePanel()->feed();
    ASSERT_TRUE(feed);
    const model::SlideSize size = tab.controller()
                                      .document()
                                      .current()
                                      .require<model::DocumentRoot>(model::DocumentRoot::rootId())
                                      ->slideSize();
    const auto photoShown = [&] {
        const QImage thumb = feed->thumbnails().imageFor(slide);
        if (thumb.isNull())
            return false;
        // Thumbnail pixels per EMU. The middle of the photo's frame times this is the pixel to
        // look at.
        const double scale = double(thumb.width()) / double(size.width);
        const QPoint middle(int(double(frame->x() + frame->width() / 2) * scale),
                            int(double(frame->y() + frame->height() / 2) * scale));
        // JPEG does not keep colours exactly, so the pixel has to be clearly red and not pure red.
        return QColor(thumb.pixel(middle)).red() > 200 && QColor(thumb.pixel(middle)).green() < 60;
    };
    EXPECT_TRUE(QTest::qWaitFor(photoShown, 20000));
}

TEST(WindowMenus, FormatOffersCropToShapeForASelectedPictureAndMasksItThroughTheActiveTab)
{
    Window w;
    TabEditor& tab = w.newDeck();
    ASSERT_TRUE(tab.objectActions()->insertDefault({.kind = engine::EditorToolKind::shape}));
    const QString shape = tab.controller().selection().value().ids.front();
    // Answers the submenu as it is now, or none when the Format menu does not have it.
    const auto cropMenu = [&]() -> std::optional<ux::UxSubmenu> {
        for (const auto& menu : w.window->menuBar()->menus())
            if (menu.label == QStringLiteral("Format"))
                for (const auto& entry : menu.entries)
                    if (const auto* sub = std::get_if<ux::UxSubmenu>(&entry); sub && sub->label == "Crop to shape")
                        return *sub;
        return std::nullopt;
    };
    const auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    settle();
    // The new shape is selected here, so its selection is what leaves the submenu out.
    EXPECT_FALSE(cropMenu()) << "a shape takes no picture mask";

    // The picture comes after the shape on the same slide, so both selections can be tried in one
    // deck.
    ASSERT_TRUE(w.dropPicture(tab));
    const auto picture = [&] { return Window::pictureOf(tab); };
    tab.controller().selectIds({picture()->id()});
    spinUntil([&] { return cropMenu().has_value(); });
    const ux::UxSubmenu menu = *cropMenu();
    // The way back to a rectangle, a divider and at least one shape to cut to.
    ASSERT_GE(menu.entries.size(), 3u);
    EXPECT_EQ(std::get<ux::UxMenuItem>(menu.entries[0]).label, QStringLiteral("No shape (rectangle)"));
    EXPECT_TRUE(std::holds_alternative<ux::UxMenuDivider>(menu.entries[1]));
    std::get<ux::UxMenuItem>(menu.entries[2]).onSelected();
    // The first shape offered is the rounded rectangle. The mask is read right after the entry
    // ran, so it was applied at once.
    EXPECT_EQ(core::ImageAdjustFormatter::maskName(*picture()), QStringLiteral("roundRect"));
    ASSERT_TRUE(tab.controller().history().value().undo);
    EXPECT_EQ(tab.controller().history().value().undo->name, model::EditName::maskImage);

    // Back to the shape, with no edit between: the submenu goes.
    tab.controller().selectIds({shape});
    settle();
    EXPECT_FALSE(cropMenu());
}

TEST(DocumentProperties, SizesReadInKilobytesRoundedUpOrWholeMegabytes)
{
    const QLocale c = QLocale::c();
    // 1048575 bytes are one short of a megabyte: a little under 1024 kB, rounded up to it. One
    // byte more and the size is told as 1 MB.
    EXPECT_EQ(fileSizeText(1048575, c), QStringLiteral("1024 kB"));
    EXPECT_EQ(fileSizeText(1048576, c), QStringLiteral("1 MB"));
    // A single byte rounds up to 1 kB, while nothing at all stays at 0.
    EXPECT_EQ(fileSizeText(1, c), QStringLiteral("1 kB"));
    EXPECT_EQ(fileSizeText(0, c), QStringLiteral("0 kB"));
    // Three and a half megabytes read as 4 MB.
    EXPECT_EQ(fileSizeText(3 * 1048576 + 524288, c), QStringLiteral("4 MB"));
    EXPECT_EQ(fileSizeText(std::nullopt, c), QStringLiteral("—"));
    // The number follows the locale it is given, which groups the thousands in English.
    EXPECT_EQ(fileSizeText(20480 * 1024 * 1024LL, QLocale(QLocale::English)), QStringLiteral("20,480 MB"));
}

TEST(DocumentProperties, TheDialogStoresCleanedTextsAsOneUndoableStep)
{
    Window w;
    TabEditor& tab = w.newDeck();
    model::DocumentState& state = tab.session().state();
    // The metadata is read from the current document at each call, as every edit makes a new root.
    const auto metadata = [&] {
        return state.current().find<model::DocumentRoot>(model::Presentation::rootId())->metadata();
    };
    // The undo steps are counted so that both cases can be told apart: none for unchanged texts,
    // and exactly one for a dialog that changes two.
    const size_t steps = state.history().undoList().size();
    // Confirmed unchanged: nothing recorded.
    EXPECT_FALSE(commitMetadata(state, metadata()));
    EXPECT_EQ(state.history().undoList().size(), steps);

    const model::DocumentMetadata before = metadata();
    w.window->run(C::properties);
    PropertiesForm* form = nullptr;
    spinUntil([&] { return (form = w.host.findChild<PropertiesForm*>()) != nullptr; }, 5000);
    auto* location = form->findChild<ox::KitText*>(QStringLiteral("properties-location"));
    ASSERT_TRUE(location);
    // The deck has no file, so the place says so and the size shows a dash.
    EXPECT_EQ(location->props().text, QStringLiteral("Not saved yet"));
    EXPECT_EQ(form->findChild<ox::KitText*>(QStringLiteral("properties-size"))->props().text, QStringLiteral("—"));
    // The title field can hold a line break, which must become a space. The spaces around the
    // author go as well.
    form->title()->setText(QStringLiteral("Two\nlines"));
    form->author()->setText(QStringLiteral("  Ana  "));
    ux::UxButton* apply = nullptr;
    for (auto* button : w.host.findChildren<ux::UxButton*>())
        if (button->buttonProps().label == QStringLiteral("Apply"))
            apply = button;
    ASSERT_TRUE(apply);
    apply->buttonProps().onPressed();
    spinUntil([&] { return metadata().title == QStringLiteral("Two lines"); }, 5000);
    EXPECT_EQ(metadata().author, QStringLiteral("Ana"));
    // Title and author changed together, yet one undo must take both back.
    EXPECT_EQ(state.history().undoList().size(), steps + 1);
    ASSERT_TRUE(tab.controller().history().value().undo);
    EXPECT_EQ(tab.controller().history().value().undo->name, model::EditName::editMetadata);
    w.window->run(C::undo);
    // The whole record is compared, so the undo must restore fields this test did not touch as
    // well.
    EXPECT_EQ(metadata(), before);
}

// A saved deck open in the window, then rewritten by another program.
struct ChangedFile : Window {
    // The deck is opened through the window's commands, so its tab is bound to the file and
    // watches for changes to it.
    ChangedFile()
    {
        file = writeDeck("changed.odp");
        (void)window->commands()->openFiles({file});
        spinUntil([&] { return active() && active()->session().path() == file; });
    }
    void rewrite()
    {
        QFile f(file);
        // Truncated first, so nothing of the old deck stays behind the new words. What is left is
        // no presentation, which a reload will find out.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("rewritten by someone else");
    }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            // The callback writes to this local, so the loop must not go on before it has run; the
            // wait below sees to that.
            bool drawn = false;
            render::FrameClock::shared().addPostFrameCallback([&] { drawn = true; });
            spinUntil([&] {
                // A frame is asked for and the window marked for drawing in every poll, because
                // the callback runs after a drawn frame.
                render::FrameClock::shared().requestFrame();
                window->update();
                return drawn;
            }, 5000);
        }
    }
    QString file;
};

TEST(DiskChanges, AFileRewrittenDuringADragIsAskedAboutOnceAfterTheDrag)
{
    ChangedFile w;
    TabEditor& tab = *w.active();
    // The drag is begun on the controller directly, which is enough for the commands to see that a
    // hand is at work.
    tab.controller().beginDrag(tab.controller().selectTool());
    w.rewrite();
    // Two checks during one drag must add up to one question afterwards.
    w.window->commands()->checkDiskChange();
    w.window->commands()->checkDiskChange();
    w.frames(3);
    EXPECT_TRUE(w.prompts.asked().isEmpty()) << "no question while the drag runs";
    tab.controller().endDrag();
    // The question comes with a frame after the drag, not within endDrag itself.
    w.frames(2);
    EXPECT_EQ(w.prompts.asked(), QStringList{"diskChanged"});
    w.prompts.answer(QStringLiteral("keepMine"));
    // The answer leaves a mark on the session, and that mark is what silences the later checks.
    spinUntil([&] { return tab.session().keepMineMark(); });
    // Kept: further changes ask nothing.
    w.rewrite();
    w.window->commands()->checkDiskChange();
    w.frames(1);
    EXPECT_EQ(w.prompts.asked().size(), 1);
}

TEST(DiskChanges, AFileRewrittenDuringAShowIsAskedAboutOnceTheShowHasEnded)
{
    ChangedFile w;
    // Stands in for a running show; the commands are given the notifier and a way to ask whether a
    // show covers the window.
    engine::Notifier<bool> show{true};
    w.window->commands()->watchShows(&show, [&show] { return show.value(); });
    w.rewrite();
    w.window->commands()->checkDiskChange();
    w.window->commands()->checkDiskChange();
    w.frames(2);
    EXPECT_TRUE(w.prompts.asked().isEmpty()) << "no question while the show runs";
    // The end of the show is what brings the question up; nothing else asks for a check here.
    show.set(false);
    w.frames(1);
    EXPECT_EQ(w.prompts.asked(), QStringList{"diskChanged"}) << "asked once, though checked twice";
    w.prompts.answer(QStringLiteral("keepMine"));
    spinUntil([&] { return w.active()->session().keepMineMark(); });
    // A show that starts and ends with nothing changed asks nothing more.
    show.set(true);
    show.set(false);
    w.frames(1);
    EXPECT_EQ(w.prompts.asked().size(), 1);
    // The notifier is a local of this test, so the commands must let go of it before it is
    // destroyed.
    w.window->commands()->watchShows(nullptr, {});
}

TEST(DiskChanges, ADeletedFileOffersOnlyKeepingAndAReloadOverEditsAsksFirst)
{
    ChangedFile w;
    TabEditor& tab = *w.active();
    // With the file gone there is nothing to reload, so a different question is asked.
    ASSERT_TRUE(QFile::remove(w.file));
    w.window->commands()->checkDiskChange();
    spinUntil([&] { return w.prompts.waiting().has_value(); }, 5000);
    EXPECT_EQ(*w.prompts.waiting(), QStringLiteral("diskMissing"));
    w.prompts.answer(QStringLiteral("cancel"));
    QCoreApplication::processEvents();

    // The file comes back with other content and the tab gets an edit, which is what makes a
    // reload need a second question.
    w.rewrite();
    tab.slides().newSlide();
    const auto slides = tab.slides().slideIds().size();
    // Both answers are put in line before the questions come; they are used in the order the
    // prompts ask.
    w.prompts.answer(QStringLiteral("reload"));
    w.prompts.answer(QStringLiteral("no"));
    EXPECT_FALSE(awaitFuture(w.window->commands()->handleDiskChange(tab.tabId())));
    // The first entry is the question about the missing file from above, so it is skipped.
    EXPECT_EQ(w.prompts.asked().mid(1), (QStringList{"diskChanged", "confirmReload"}));
    EXPECT_EQ(tab.slides().slideIds().size(), slides) << "declining keeps the edits";
}

// Reload over edits, confirmed: a file that cannot be read any more is told and the
// edits stay; another program's deck replaces the edits and the tab is clean.
TEST(DiskChanges, AConfirmedReloadReadsTheNewFileAndOneThatCannotBeReadKeepsTheEdits)
{
    ChangedFile w;
    TabEditor& tab = *w.active();
    // The new content is no deck, so the reload that is confirmed below cannot succeed.
    w.rewrite();
    tab.slides().newSlide();
    const auto slides = tab.slides().slideIds().size();
    const size_t toastsBefore = w.toasts.toasts().size();
    w.prompts.answer(QStringLiteral("reload"));
    w.prompts.answer(QStringLiteral("yes"));
    // False because nothing was reloaded, though the person had agreed to it.
    EXPECT_FALSE(awaitFuture(w.window->commands()->handleDiskChange(tab.tabId())));
    EXPECT_EQ(w.prompts.asked(), (QStringList{"diskChanged", "confirmReload"}));
    ASSERT_EQ(w.toasts.toasts().size(), toastsBefore + 1) << "the failed reload is not told";
    EXPECT_EQ(w.toastTexts().back(), QStringLiteral("The file is damaged or isn't a presentation."));
    // The same editor is still there, so its undo history was not replaced either.
    EXPECT_EQ(w.active(), &tab);
    EXPECT_EQ(tab.slides().slideIds().size(), slides) << "a failed reload keeps the edits";
    EXPECT_TRUE(tab.session().hasUnsavedChanges());

    // Another program's version: one slide with its words.
    {
        auto theirs = w.open(w.writeDeck("theirs.odp"));
        // Typing makes the other deck differ from the one open in the window, and its session is
        // closed before the file is used.
        SessionFixture::type(*theirs, QStringLiteral("theirs"));
        ASSERT_EQ(awaitFuture(theirs->save()), core::SaveAttempt::saved);
        awaitFuture(theirs->close());
    }
    // QFile::copy does not write over an existing file, so the old one is removed first.
    QFile::remove(w.file);
    ASSERT_TRUE(QFile::copy(w.path("theirs.odp"), w.file));
    w.prompts.answer(QStringLiteral("reload"));
    w.prompts.answer(QStringLiteral("yes"));
    EXPECT_TRUE(awaitFuture(w.window->commands()->handleDiskChange(tab.tabId())));
    TabEditor* shown = nullptr;
    // The editor may be replaced by the reload, so it is asked for again and not taken from the
    // old reference. One slide means that the two of the edited deck are gone.
    spinUntil([&] { return (shown = w.active()) && shown->session().state().current().slides().size() == 1; }, 5000);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->session().state().current().slides().size(), 1u) << "the reloaded deck's slides";
    EXPECT_FALSE(shown->session().hasUnsavedChanges());
    EXPECT_EQ(w.toasts.toasts().size(), toastsBefore + 1) << "a reload that worked tells no failure";
}

// What a crash leaves of an edited deck: its recovery copy, its session gone.
void crashedCopy(Window& w, const QString& name)
{
    auto session = w.open(w.writeDeck(name));
    SessionFixture::type(*session, QStringLiteral("recovered words"));
    // Written by request, so the test does not wait for the timed copy.
    core::testing::await(session->writeRecovery());
    // The session is dropped without being closed, so its recovery copy stays behind as after a
    // crash.
    session.reset();
}

TEST(Recovery, OffersAreAskedInTurnAndLocateOrDiscardThenCancelLeavesThemForLater)
{
    // The copies are made before the workspace starts, since it looks for them at its start.
    Window w([](Window& w) {
        crashedCopy(w, "first.odp");
        crashedCopy(w, "second.odp");
    });
    spinUntil([&] { return w.bloc->state()->offers.size() == 2 || w.prompts.waiting(); });
    ASSERT_EQ(w.bloc->state()->offers.size(), 2u);
    // The first question comes by itself, after the first frame.
    spinUntil([&] {
        // Frames are asked for until the question is there, as the review begins after one is
        // drawn.
        render::FrameClock::shared().requestFrame();
        w.window->update();
        return w.prompts.waiting().has_value();
    }, 10000);
    EXPECT_EQ(*w.prompts.waiting(), QStringLiteral("recovery"));
    // Locate, then nothing picked in the file dialog: later.
    w.prompts.answer(QStringLiteral("locate"));
    // The file dialog double has nothing to open, so locating comes to nothing; the offer leaves
    // the list for this session.
    spinUntil([&] { return w.bloc->state()->offers.size() == 1; });
    // The second offer follows; discard, then decline the confirmation: later.
    spinUntil([&] { return w.prompts.waiting().has_value(); });
    w.prompts.answer(QStringLiteral("discard"));
    spinUntil([&] { return w.prompts.waiting() == QStringLiteral("confirmDiscard"); });
    w.prompts.answer(QStringLiteral("no"));
    // The review must have come to its end as well, or a prompt could still follow.
    spinUntil([&] { return w.bloc->state()->offers.empty() && !w.window->commands()->reviewingRecoveries(); });
    EXPECT_EQ(w.prompts.asked(), (QStringList{"recovery", "recovery", "confirmDiscard"}));
    EXPECT_TRUE(w.bloc->state()->tabs.empty()) << "nothing was recovered";
    // Both copies are still there for the next start.
    EXPECT_EQ(QDir(w.env->dirs.recoveryDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
}

// A recovered deck whose file has gone meanwhile opens untitled; Ctrl+S asks
// where to save it, under the deck's name marked as recovered, with one extension.
TEST(Recovery, ARecoveredDeckIsSavedUnderItsNameMarkedRecovered)
{
    Window w([](Window& w) {
        crashedCopy(w, "deck.pptx");
        // The deck's file is removed after its recovery copy was made, so the workspace finds a
        // copy without a file.
        QFile::remove(w.path(QStringLiteral("deck.pptx")));
        // This double saves into the folder "saved" under the name it is offered, so the file that
        // appears tells the suggested name.
        w.dialogs = ProofFileDialogs(std::nullopt, w.path(QStringLiteral("saved")));
    });
    (void)QTest::qWaitFor([&] {
        render::FrameClock::shared().requestFrame();
        w.window->update();
        // The question for a copy whose file is gone is a different one from the ordinary recovery
        // question.
        return w.prompts.waiting() == QStringLiteral("recoveryMissing");
    }, 10000);
    ASSERT_EQ(w.prompts.waiting(), std::optional<QString>(QStringLiteral("recoveryMissing"))) << w.prompts.asked().join(u',').toStdString();
    w.prompts.answer(QStringLiteral("recover"));
    spinUntil([&] { return w.active() != nullptr; });
    const auto texts = englishAppTexts();
    ASSERT_EQ(tabTitle(*texts, *w.bloc->state()->activeTab()), QStringLiteral("deck.pptx (recovered)"));
    w.press(Qt::Key_S, Qt::ControlModifier);
    const QString saved = w.path(QStringLiteral("saved/deck (recovered).pptx"));
    // Ends with any file in the folder, so a wrong name is shown by the comparison below and not
    // by a timeout.
    spinUntil([&] { return QFileInfo::exists(saved) || !QDir(w.path(QStringLiteral("saved"))).isEmpty(); }, 20000);
    EXPECT_EQ(QDir(w.path(QStringLiteral("saved"))).entryList(QDir::Files), QStringList{"deck (recovered).pptx"});
}

// A deck recovered over its unchanged file (ODP or PPTX alike) is marked as
// recovered in its tab until a save, which writes that file: Ctrl+S asks nothing.
TEST(Recovery, ADeckRecoveredOverItsOwnFileIsMarkedRecoveredUntilSaved)
{
    for (const char* name : {"deck.odp", "deck.pptx"}) {
        SCOPED_TRACE(name);
        const QString file = QString::fromLatin1(name);
        // The copy is made from a file that is left in place and unchanged, so the recovered deck
        // can keep its path.
        Window w([&](Window& w) { crashedCopy(w, file); });
        (void)QTest::qWaitFor([&] {
            render::FrameClock::shared().requestFrame();
            w.window->update();
            return w.prompts.waiting().has_value();
        }, 10000);
        ASSERT_EQ(w.prompts.waiting(), std::optional<QString>(QStringLiteral("recovery"))) << w.prompts.asked().join(u',').toStdString();
        w.prompts.answer(QStringLiteral("recover"));
        spinUntil([&] { return w.active() != nullptr; });
        ASSERT_TRUE(w.active());
        ASSERT_TRUE(w.bloc->state()->activeTab()->path) << "the copy is not bound to its file";
        // Read from the tab strip itself, so this is the title a person sees.
        const auto title = [&] { return w.window->workspace()->tabStrip()->stripProps().tabs.front().title; };
        EXPECT_EQ(title(), file + QStringLiteral(" (recovered)"));
        w.press(Qt::Key_S, Qt::ControlModifier);
        (void)QTest::qWaitFor([&] { return title() == file; }, 20000);
        EXPECT_EQ(title(), file) << "after the save";
        // A question still waiting would mean that the save stopped to ask something.
        EXPECT_FALSE(w.prompts.waiting()) << w.prompts.waiting()->toStdString();
    }
}

// The slide panel stands in the window scaffold's sidebar at the stored width (260
// when none is stored, held within 200..480); dragging its right edge resizes it and
// stores the width, dragging it too narrow collapses it, and the panel command
// brings it back at the stored width.
TEST(SlidePanel, ItsEdgeResizesAndCollapsesItAndTheWindowLayoutKeepsBoth)
{
    struct Stored {
        const char* what;
        std::optional<QString> width;
        int shown;
    };
    for (const Stored& c : {Stored{"nothing stored", std::nullopt, 260}, Stored{"too narrow", "150", 200},
                            Stored{"too wide", "1000", 480}, Stored{"in range", "300", 300}}) {
        SCOPED_TRACE(c.what);
        ux::UxMemoryPrefsStorage storage;
        // Stored as text, as the preferences keep it. Without the entry the default width has to
        // be used.
        if (c.width)
            storage.values[QStringLiteral("desktop_sidebar_width")] = *c.width;
        ux::UxWindowPrefs prefs(&storage, {});
        // Storage, preferences and layout are declared before the window, so they outlive it.
        ux::UxWindowLayoutController layout(awaitFuture(prefs.load()), &prefs, nullptr);
        Window w([&](Window& before) {
            before.layout = &layout;
            before.windowPrefs = &prefs;
        });
        TabEditor& tab = w.newDeck(3);
        // Wide enough that the widest panel, 480, fits beside the editor and is not narrowed for
        // lack of room.
        w.host.resize(1400, 800);
        w.window->resize(1400, 800);
        QCoreApplication::processEvents();
        SlideCollectionView* panel = tab.slidePanel();
        ASSERT_TRUE(panel->isVisible());
        EXPECT_EQ(panel->width(), c.shown);
        // The other three cases end with their first width; just this one goes on to drag the
        // edge.
        if (c.shown != 300)
            continue;

        auto* edge = tab.findChild<ux::UxPaneDivider*>();
        ASSERT_TRUE(edge && edge->isVisible());
        EXPECT_EQ(edge->mapTo(&tab, QPoint(4, 0)).x() - panel->mapTo(&tab, QPoint()).x(), 300)
            << "the handle sits on the panel's edge";
        // The handle follows the edge it drags: each point is where the pointer is on the screen.
        const auto drag = [&](int dx) {
            // The start is kept as a screen position, because the handle moves with the edge while
            // it is dragged.
            const QPoint from = edge->mapToGlobal(edge->rect().center());
            const auto at = [&](int moved) { return edge->mapFromGlobal(from + QPoint(moved, 0)); };
            QTest::mousePress(edge, Qt::LeftButton, {}, at(0));
            for (int step = 1; step <= 4; ++step)
                QTest::mouseMove(edge, at(dx * step / 4));
            QTest::mouseRelease(edge, Qt::LeftButton, {}, at(dx));
            QCoreApplication::processEvents();
        };
        drag(80);
        EXPECT_EQ(panel->width(), 380);
        // The width is checked on screen, in the layout and in the storage, so it was both used
        // and kept: 300 + 80 = 380.
        EXPECT_EQ(layout.layout().sidebarWidth, 380);
        EXPECT_EQ(storage.values[QStringLiteral("desktop_sidebar_width")].toDouble(), 380);
        // The other side of the column: the editor moved over with the edge.
        EXPECT_EQ(tab.findChild<QWidget*>(QStringLiteral("editor-column"))->mapTo(&tab, QPoint()).x()
                      - panel->mapTo(&tab, QPoint()).x(),
                  381);

        drag(-240);  // 380 - 240 = 140: below 152 the panel goes
        EXPECT_FALSE(layout.layout().sidebarVisible);
        EXPECT_EQ(storage.values[QStringLiteral("desktop_sidebar_visible")], QStringLiteral("false"));
        // The stored width must still be the one from before the drag, as it is what the panel
        // comes back with.
        EXPECT_EQ(layout.layout().sidebarWidth, 380) << "a collapse reports no width";
        spinUntil([&] { return !panel->isVisible(); }, 5000);
        EXPECT_FALSE(panel->isVisible());

        // The command brings the same panel back, and its edge is there again to be dragged.
        w.window->run(C::toggleSlidePanel);
        spinUntil([&] { return panel->isVisible() && edge->isVisible(); }, 5000);
        EXPECT_EQ(panel->width(), 380);
        EXPECT_TRUE(layout.layout().sidebarVisible);
    }
}

TEST(MasterView, TurningItOnShowsTheEditorAtTheLayoutAndOffFocusesTheSlidePanelAfterAFrame)
{
    Window w;
    TabEditor& tab = w.newDeck(2);
    // The sorter is opened first, so that turning on master view has to close it to make room for
    // the editor.
    w.window->run(C::slideSorter);
    ASSERT_TRUE(tab.sorterVisible());
    const auto& deck = tab.session().state().current();
    // The layout of the current slide is the page master view has to begin with.
    const QString layout = deck.find<model::Slide>(*tab.slides().currentSlideId())->layoutId();
    w.window->run(C::slideMaster);
    core::MasterViewController& master = *tab.parts().master();
    ASSERT_TRUE(master.active());
    EXPECT_EQ(master.shown().value(), layout);
    EXPECT_FALSE(tab.sorterVisible()) << "master view shows the editor";
    EXPECT_FALSE(tab.slidePanel()->isVisible());
    // The menus for editing stay available, since layouts and masters are edited in the same
    // editor.
    EXPECT_TRUE(w.window->menuRecords().editing.has_value());

    w.window->run(C::slideMaster);
    EXPECT_FALSE(master.active());
    // Back in the slides, the shown page is the current slide again.
    EXPECT_EQ(master.shown().value(), tab.slides().currentSlideId());
    EXPECT_TRUE(tab.slidePanel()->isVisible());
    EXPECT_FALSE(tab.slidePanel()->hasFocus()) << "the focus moves after the frame";
    // The panel takes the focus after a frame is drawn, so frames are asked for until it has it.
    spinUntil([&] {
        render::FrameClock::shared().requestFrame();
        tab.update();
        return tab.slidePanel()->hasFocus();
    }, 5000);
}

// Answers every save dialog with one path and remembers what it was offered.
class OfferedSave final : public FileDialogs {
public:
    explicit OfferedSave(QString answer) : m_answer(std::move(answer)) {}
    model::Future<QStringList> openFiles(QWidget*, const QStringList&, bool) override
    {
        return model::Future<QStringList>::ready({});
    }
    model::Future<std::optional<QString>> saveFile(QWidget*, const QString& extension, const QString& suggested,
                                                   const QStringList&, const QString&) override
    {
        // The extension and the suggested name are kept for the check, and the answer is ready at
        // once.
        offered = {extension, suggested};
        return model::Future<std::optional<QString>>::ready(m_answer);
    }
    std::pair<QString, QString> offered;

private:
    QString m_answer;
};

TEST(MasterView, SaveAsTemplateOfAnUntitledDeckOffersCustomLayoutAsOtp)
{
    Window w;
    TabEditor& tab = w.newDeck();
    (void)tab;
    EXPECT_EQ(templateNameFor(*englishAppTexts(), std::nullopt), QStringLiteral("Custom layout"));
    // The name is the file's name without folder and extension, whatever the case of the
    // extension's letters.
    EXPECT_EQ(templateNameFor(*englishAppTexts(), QStringLiteral("/decks/Quarterly.PPTX")), QStringLiteral("Quarterly"));
    OfferedSave files(w.path("layout.otp"));
    // The actions are built outside the window with a dialog of their own; they ask for the active
    // tab when they run, not here.
    MasterActions commands([&]() -> DocumentTab* { return w.view().activeEditor(); }, &files, &w.toasts, [&]() -> QWidget* { return w.window; });
    const auto written = awaitFuture(commands.saveAsTemplate());
    EXPECT_EQ(files.offered, (std::pair<QString, QString>{"otp", "Custom layout"}));
    ASSERT_TRUE(written);
    EXPECT_TRUE(QFileInfo::exists(*written));
    EXPECT_EQ(w.toastTexts().back(), QStringLiteral("Template saved. Opening the template creates a new presentation."));
}

TEST(WindowMenus, AKindChosenInTheTransitionDialogLeavesTheFooterBelowThePreview)
{
    Window w;
    w.newDeck(2);
    w.chooseFromMenuBar(QStringLiteral("Slide"), {QStringLiteral("Transition…")});
    QWidget* panel = nullptr;
    // Found anew on each poll and taken when it is visible, since the panel is built when the
    // dialog opens.
    spinUntil([&] {
        panel = w.host.findChild<QWidget*>(QStringLiteral("transition-panel"));
        return panel && panel->isVisible();
    });
    // How far the top of `lower` stands below the bottom of `upper`.
    const auto gap = [panel](const char* upper, const char* lower) {
        const QWidget* top = panel->findChild<QWidget*>(QString::fromLatin1(upper));
        const QWidget* bottom = panel->findChild<QWidget*>(QString::fromLatin1(lower));
        return bottom->mapTo(panel, QPoint(0, 0)).y() - top->mapTo(panel, QPoint(0, top->height())).y();
    };
    EXPECT_GE(gap("transition-preview-box", "transition-preview"), 0) << "with no kind";
    // Push brings in the effect and duration rows: the column grows, the body scrolls.
    QWidget* push = panel->findChild<QWidget*>(QStringLiteral("transition-type-push"));
    // Push has settings of its own, so the rows for effect and duration appear and need room.
    QTest::mouseClick(push, Qt::LeftButton, {}, push->rect().center());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_TRUE(panel->findChild<QWidget*>(QStringLiteral("transition-speed"))->isVisible());
    // From top to bottom: the delay row, the preview box, then the preview button and the text on
    // what the transition applies to. None may overlap the one above it.
    EXPECT_GE(gap("transition-after-seconds", "transition-preview-box"), 0);
    EXPECT_GE(gap("transition-preview-box", "transition-preview"), 0);
    EXPECT_GE(gap("transition-preview-box", "transition-applies-to"), 0);
    QTest::keyClick(panel, Qt::Key_Escape);
    spinUntil([&] { return !w.host.findChild<QWidget*>(QStringLiteral("transition-panel")); });
}

QStringList labelsOf(const std::vector<ux::UxStatusSegment>& segments)
{
    QStringList out;
    for (const auto& segment : segments)
        out << segment.label;
    return out;
}

TEST(StatusBar, PositionThemeAndSaveStateOfTheTab)
{
    Window w;
    TabEditor& tab = w.newDeck(12);
    // Index 2 is the third slide, which is how the bar counts it for a person.
    tab.slides().goTo(tab.slides().slideIds()[2]);
    ASSERT_TRUE(tab.statusBar());
    // Rebuilt by hand, so the segments are current without waiting for a frame.
    tab.statusBar()->rebuild();
    const StatusSegments& shown = tab.statusBar()->segments();
    ASSERT_GE(shown.leading.size(), 2u);
    EXPECT_EQ(shown.leading.front().label, QStringLiteral("Slide 3 of 12"));
    // Untitled: not saved, whether or not it was changed.
    EXPECT_EQ(shown.leading.back().label, QStringLiteral("Not saved"));
    // Built-in fonts only: no missing-fonts segment, once the scan is through.
    spinUntil([&] {
        render::FrameClock::shared().requestFrame();
        tab.update();
        tab.statusBar()->rebuild();
        // The scan for missing fonts runs on beside the window; until it is through, an absent
        // segment would prove nothing.
        return !core::MissingFontsWatch::of(tab.session().state()).scanning();
    }, 10000);
    tab.statusBar()->rebuild();
    for (const auto& segment : tab.statusBar()->segments().trailing)
        EXPECT_FALSE(segment.label.contains(QStringLiteral("missing"))) << qPrintable(segment.label);
    EXPECT_EQ(tab.statusBar()->segments().trailing.size(), 3u) << "the zoom out, value and zoom in segments";

    // From here on the segments are made from inputs written by hand, so states that are hard to
    // reach in a window can be checked directly.
    StatusInputs in;
    in.presentation = &tab.session().state().presentation();
    // With an id that is no slide of the deck there is no place to tell, so the number of slides
    // stands alone.
    in.currentSlide = QStringLiteral("not-a-slide");
    in.tab.path = QStringLiteral("/decks/a.pptx");
    in.missing = {{"Calibri", "Carlito"}, {"Cambria", "Caladea"}};
    in.zoom = 1.5;
    const StatusSegments other = statusSegments(*englishAppTexts(), in);
    EXPECT_EQ(other.leading.front().label, QStringLiteral("12 slides"));
    EXPECT_EQ(other.leading.back().label, QStringLiteral("Saved"));
    // The zoom out and zoom in segments have no words and give empty labels around the value.
    EXPECT_EQ(labelsOf(other.trailing), (QStringList{"2 missing fonts", "", "150%", ""}));
    in.tab.dirty = true;
    EXPECT_EQ(statusSegments(*englishAppTexts(), in).leading.back().label, QStringLiteral("Not saved"));
    // The deck is still marked as changed, but a failed save takes precedence over "Not saved".
    in.tab.status = core::SaveStatus::failed;
    int retried = 0;
    in.retrySave = [&] { ++retried; };
    const auto failed = statusSegments(*englishAppTexts(), in).leading.back();
    EXPECT_EQ(failed.label, QStringLiteral("Couldn't save"));
    // The segment of a failed save can be clicked, and the click runs the retry it was given.
    ASSERT_TRUE(failed.onTap);
    failed.onTap();
    EXPECT_EQ(retried, 1);
}

// A save's end shows in the status bar as the window hears of it, in the same
// state that takes the tab's dot away: the save segment changes in place, with
// no rebuild of the bar left for after the next paint. A failed save alike.
TEST(StatusBar, TheSaveSegmentShowsTheEndOfASaveAsTheTabDoes)
{
    struct Case {
        const char* what;
        std::optional<QString> fault;
        core::SaveStatus status;
        const char* label;
    };
    for (const Case& c : {Case{"saved", std::nullopt, core::SaveStatus::clean, "Saved"},
                          Case{"failed", QStringLiteral("3:throw"), core::SaveStatus::failed, "Couldn't save"}}) {
        SCOPED_TRACE(c.what);
        Window w;
        const QString deck = w.writeDeck(QStringLiteral("deck.pptx"));
        // The fault is set in the environment before the deck is opened, so the save below fails
        // while everything before it goes as usual.
        if (c.fault)
            w.env->saveFault = formats::SaveFault::parse(*c.fault);
        (void)w.window->commands()->openFiles({deck});
        spinUntil([&] { return w.active() && !w.bloc->state()->tabs.back().opening; });
        ASSERT_TRUE(w.active());
        TabEditor& tab = *w.active();
        const QString id = w.bloc->state()->tabs.back().id;
        SessionFixture::type(*w.bloc->sessionFor(id));
        // The tab has to be marked as changed first, and the pause after it lets the bar draw that
        // state, so the later change is the save's.
        spinUntil([&] { return w.bloc->state()->tab(id)->dirty; });
        QTest::qWait(200);
        ASSERT_EQ(tab.statusBar()->bar()->leadingViews().back()->segment().label, QStringLiteral("Not saved"));
        // Told after the window: what it shows when the tab first shows the end.
        std::optional<QString> shown;
        std::optional<bool> dot;
        const int listener = w.bloc->listen([&](const std::shared_ptr<const core::WorkspaceState>& state) {
            const core::WorkspaceTab* t = state->tab(id);
            // Just the first state with the expected end is recorded, and what the bar and the tab
            // show at that very moment.
            if (shown || !t || t->status != c.status)
                return;
            shown = tab.statusBar()->bar()->leadingViews().back()->segment().label;
            dot = w.view().tabStrip()->stripProps().tabs.front().unsaved;
        });
        (void)w.window->commands()->save(id);
        spinUntil([&] { return shown.has_value(); }, 20000);
        w.bloc->unlisten(listener);
        ASSERT_TRUE(shown);
        EXPECT_EQ(*shown, QString::fromUtf8(c.label));
        // The dot goes with a successful save and stays after a failed one.
        EXPECT_EQ(dot, std::optional(c.status != core::SaveStatus::clean)) << "the tab's dot";
        EXPECT_EQ(tab.statusBar()->segments().leading.back().label, QString::fromUtf8(c.label));
        // A failed save also asks something of the person; the question is answered so that the
        // window can close without one open.
        if (w.prompts.waiting())
            w.prompts.answer(QStringLiteral("ok"));
    }
}

// A click on the zoom value opens the zoom menu: the fits, then the fixed factors,
// each of which zooms the slide.
TEST(StatusBar, TheZoomValueOpensAMenuWhoseEntriesZoomTheSlide)
{
    Window w;
    TabEditor& tab = w.newDeck();
    tab.statusBar()->rebuild();
    const auto& trailing = tab.statusBar()->bar()->trailingViews();
    ASSERT_GE(trailing.size(), 2u);
    // The last three segments are zoom out, the value and zoom in, so the value is the second from
    // the end.
    ux::UxStatusSegmentView* value = trailing[trailing.size() - 2];
    // Opens the menu with a click on the value; its entries by label.
    const auto openMenu = [&]() -> ux::UxMenuPanel* {
        const QPoint middle = value->rect().center();
        // The click goes to the innermost widget at the middle of the segment, as a real click
        // would, with the point mapped into it.
        QWidget* under = value->childAt(middle);
        QTest::mouseClick(under ? under : value, Qt::LeftButton, {}, under ? under->mapFrom(value, middle) : middle);
        ux::UxMenuPanel* menu = nullptr;
        (void)QTest::qWaitFor([&] {
            const auto menus = ux::UxContextMenu::openMenus();
            // The newest open menu is the one the click opened.
            menu = menus.empty() ? nullptr : menus.back();
            return menu != nullptr;
        }, 5000);
        return menu;
    };
    ux::UxMenuPanel* menu = openMenu();
    ASSERT_NE(menu, nullptr) << "a click on the zoom value opened no menu";
    QStringList labels;
    for (auto* view : menu->views())
        labels << view->label();
    // Views without a label, such as dividers, are dropped before the labels are compared.
    labels.removeAll(QString());
    EXPECT_EQ(labels, (QStringList{"Fit slide", "Fit width", "Actual size", "50%", "75%", "150%", "200%", "400%"}));
    const auto choose = [&](ux::UxMenuPanel* shown, const QString& label) {
        for (auto* view : shown->views())
            if (view->label() == label) {
                (void)QTest::qWaitFor([&] { return shown->rect().contains(QRect(view->mapTo(shown, QPoint(0, 0)), view->size())); }, 5000);
                QTest::mouseClick(view, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "no " << label.toStdString();
    };
    choose(menu, QStringLiteral("200%"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(tab.controller().zoom().value() - 2.0) < 1e-9; }, 5000))
        << "200% left the zoom at " << tab.controller().zoom().value();
    // The first menu must be gone, or openMenu would find it again.
    ASSERT_TRUE(QTest::qWaitFor([] { return ux::UxContextMenu::openMenus().empty(); }, 5000));
    menu = openMenu();
    ASSERT_NE(menu, nullptr);
    choose(menu, QStringLiteral("Actual size"));
    // 100 % is the entry called "Actual size", so the list of fixed factors has no 100% of its
    // own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(tab.controller().zoom().value() - 1.0) < 1e-9; }, 5000))
        << "Actual size left the zoom at " << tab.controller().zoom().value();
}

// Each segment of the status bar that reads as a button does what it says when
// clicked: the slide place asks which slide to go to, the theme opens the theme
// choice, and the missing fonts open the dialog whose Apply keeps the substitutes.
TEST(StatusBar, ClickedSegmentsOpenTheirDialogs)
{
    // The theme library is set before the window is built, since the theme segment opens a choice
    // from it.
    Window w([](Window& before) { before.themes = core::AppThemes::create(); });
    ASSERT_TRUE(w.themes);
    TabEditor& tab = w.newDeck(3);
    tab.slides().goTo(tab.slides().slideIds()[1]);
    auto session = w.openTextBox(tab, 0);
    session->select(0, 3);
    // The text is given a font by name that no bundled family has, so the bar must tell of one
    // missing font.
    model::RunProps props;
    props.latinFont = model::FontRef(model::NamedFont{QStringLiteral("Qux Grotesk")});
    engine::SlideTextEditing::of(tab.controller()).runFormat(engine::FormatRuns{props});
    ux::UxStatusBar* bar = tab.statusBar()->bar();
    // Looks on both sides of the bar and takes a visible segment whose label matches in full.
    const auto segmentNamed = [&](const QString& label) -> ux::UxStatusSegmentView* {
        for (const auto* views : {&bar->leadingViews(), &bar->trailingViews()})
            for (ux::UxStatusSegmentView* view : *views)
                if (view->segment().label == label && view->isVisible())
                    return view;
        return nullptr;
    };
    spinUntil([&] {
        render::FrameClock::shared().requestFrame();
        tab.update();
        return segmentNamed(QStringLiteral("1 missing font")) != nullptr;
    }, 10000);
    // None when no dialog came up; a segment that does nothing fails alone.
    const auto dialog = [&] {
        ux::UxDialog* found = nullptr;
        (void)QTest::qWaitFor([&] { return (found = w.host.findChild<ux::UxDialog*>()) != nullptr; }, 3000);
        return found;
    };
    const auto closed = [&] { spinUntil([&] { return w.host.findChild<ux::UxDialog*>() == nullptr; }, 5000); };

    struct Case {
        QString segment;
        QString shows; // a widget of the dialog the click opens
    };
    // The theme's name depends on the deck, so the label is read from the bar and just its ending
    // is checked.
    const QString theme = tab.statusBar()->segments().leading.at(1).label;
    ASSERT_TRUE(theme.endsWith(QStringLiteral(" theme"))) << theme.toStdString();
    const Case cases[] = {{QStringLiteral("Slide 2 of 3"), QStringLiteral("go-to-slide-number")},
                          {theme, QStringLiteral("theme-picker")},
                          {QStringLiteral("1 missing font"), QStringLiteral("missing-fonts")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.segment.toStdString());
        ux::UxStatusSegmentView* view = segmentNamed(c.segment);
        ASSERT_TRUE(view);
        // Where a person clicks: the widget under the segment's middle.
        const QPoint middle = view->rect().center();
        // The click goes to the child under the middle when there is one, so a child that swallows
        // clicks would show as a dead segment.
        QWidget* under = view->childAt(middle);
        QTest::mouseClick(under ? under : view, Qt::LeftButton, {},
                          under ? under->mapFrom(view, middle) : middle);
        ux::UxDialog* shown = dialog();
        EXPECT_TRUE(shown) << "no dialog opened";
        if (!shown)
            continue;
        EXPECT_TRUE(w.host.findChild<QWidget*>(c.shows)) << c.shows.toStdString();
        if (c.shows == QStringLiteral("missing-fonts")) {
            // Apply, the dialog's last action, keeps the table through the window.
            shown->props().actions.back().onPressed();
            spinUntil([&] { return !w.storedSubstitutes.isEmpty(); }, 5000);
            EXPECT_EQ(w.storedSubstitutes.size(), 1);
        } else {
            // The other two dialogs are left by Cancel, so they change nothing for the next case.
            const auto& actions = shown->props().actions;
            const auto cancel = std::find_if(actions.begin(), actions.end(),
                                             [](const auto& a) { return a.label == QStringLiteral("Cancel"); });
            ASSERT_NE(cancel, actions.end());
            cancel->onPressed();
        }
        closed();
    }
}

// The theme chosen in the picker is the one the status bar names at once, and the
// one the picker marks when it opens again, though the tab's save state did not change.
TEST(StatusBar, TheThemeChosenInThePickerIsNamedAtOnceAndMarkedNextTime)
{
    Window w([](Window& before) { before.themes = core::AppThemes::create(); });
    ASSERT_TRUE(w.themes);
    ASSERT_GE(w.themes->library().themes().size(), 2u);
    TabEditor& tab = w.newDeck(3); // edited already: applying the theme leaves it "Not saved"
    ux::UxStatusBar* bar = tab.statusBar()->bar();
    // A frame is asked for and the events are run before looking, so the segment answered is the
    // current one.
    const auto themeSegment = [&]() -> ux::UxStatusSegmentView* {
        render::FrameClock::shared().requestFrame();
        QCoreApplication::processEvents();
        const auto& views = bar->leadingViews();
        return views.size() >= 2 && views[1]->isVisible() ? views[1] : nullptr;
    };
    const auto click = [](QWidget* view) {
        const QPoint middle = view->rect().center();
        QWidget* under = view->childAt(middle);
        QTest::mouseClick(under ? under : view, Qt::LeftButton, {}, under ? under->mapFrom(view, middle) : middle);
    };
    const auto picker = [&] {
        ThemePickerContent* found = nullptr;
        (void)QTest::qWaitFor([&] { return (found = w.host.findChild<ThemePickerContent*>()) != nullptr; }, 3000);
        return found;
    };
    spinUntil([&] { return themeSegment() != nullptr; }, 5000);
    // Two themes one after the other: the second changes nothing else the bar shows.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const QString before = themeSegment()->segment().label;
        click(themeSegment());
        ThemePickerContent* content = picker();
        ASSERT_TRUE(content);
        const QString current = content->theme();
        const core::ThemeSpec* other = nullptr;
        // The first theme of the library that is not the one in use, so every round really changes
        // the theme.
        for (const core::ThemeSpec& spec : w.themes->library().themes())
            if (spec.id != current && !other)
                other = &spec;
        ASSERT_TRUE(other);
        auto* card = w.host.findChild<ThemeCard*>(QStringLiteral("picker-theme-") + other->id);
        ASSERT_TRUE(card);
        click(card);
        ux::UxDialog* dialog = w.host.findChild<ux::UxDialog*>();
        ASSERT_TRUE(dialog);
        ux::UxButton* apply = nullptr;
        // The button is looked up by label and visibility among all buttons of the dialog, as the
        // cards may have some of their own.
        for (ux::UxButton* button : dialog->findChildren<ux::UxButton*>())
            if (button->buttonProps().label == QStringLiteral("Apply") && button->isVisible())
                apply = button;
        ASSERT_TRUE(apply);
        click(apply);
        spinUntil([&] { return w.host.findChild<ux::UxDialog*>() == nullptr; }, 5000);
        // The deck records which library theme it has, so the choice is confirmed in the document
        // before the bar is judged.
        ASSERT_EQ(core::LibraryThemeRef::fromPresentation(tab.session().state().presentation())->themeId, other->id);

        const model::Presentation& now = tab.session().state().presentation();
        // The expected name is taken from the deck's first master, the same place the name comes
        // from after applying.
        const QString name = now.themeOf(*now.masters().front())->name();
        // If the old and the new label were alike, the check that follows could not fail.
        ASSERT_NE(before, name + QStringLiteral(" theme"));
        (void)QTest::qWaitFor([&] { return themeSegment() && themeSegment()->segment().label != before; }, 2000);
        EXPECT_EQ(themeSegment()->segment().label, name + QStringLiteral(" theme"));

        // Opened again, the picker marks the theme now in use.
        click(themeSegment());
        // Opened again, the picker must start from the deck as it is now and not from what it
        // showed last time.
        content = picker();
        ASSERT_TRUE(content);
        EXPECT_EQ(content->theme(), other->id);
        card = w.host.findChild<ThemeCard*>(QStringLiteral("picker-theme-") + other->id);
        ASSERT_TRUE(card);
        EXPECT_TRUE(card->showsCheck());
        EXPECT_EQ(card->cardProps().badge, std::optional<QString>(QStringLiteral("Current")));
        ux::UxDialog* again = w.host.findChild<ux::UxDialog*>();
        ASSERT_TRUE(again);
        const auto& actions = again->props().actions;
        const auto cancel = std::find_if(actions.begin(), actions.end(),
                                         [](const auto& a) { return a.label == QStringLiteral("Cancel"); });
        ASSERT_NE(cancel, actions.end());
        // Left by Cancel, so the theme in use at the start of the next round is still the one
        // chosen here.
        cancel->onPressed();
        spinUntil([&] { return w.host.findChild<ux::UxDialog*>() == nullptr; }, 5000);
    }
}

// A theme whose name already says it is a theme is named once, in every language
// whose phrase would repeat it.
TEST(StatusBar, ANameThatSaysThemeIsSaidOnce)
{
    namespace real = model::testing::real;
    // A small deck of one slide, one layout and one master whose theme has the given name; nothing
    // else of it matters to the segment.
    const auto named = [](const QString& themeName) {
        return model::Presentation::fromEntities(
            {real::root({"s1"}, {"m1"}),
             model::makeRef<model::DeckTheme>(QStringLiteral("t1"), themeName, std::nullopt, std::nullopt, std::nullopt,
                                              std::nullopt, std::vector<model::Ref<model::Fill>>{}, 0),
             real::master("m1", "t1", {"l1"}),
             model::makeRef<model::Layout>("l1", "m1", "l1", model::LayoutRole::blank, nullptr, std::nullopt, true,
                                           QStringList{}),
             real::slide("s1", "l1")});
    };
    StatusInputs in;
    struct Case {
        const char* locale;
        QString theme;
        QString shown;
    };
    // The word must stand by itself: "Themes of Spring" does not say it is a theme and still gets
    // the word added. German puts its word in front, and the Turkish and Japanese names hold it
    // with an ending or without a space.
    const Case cases[] = {
        {"en", QStringLiteral("Office Theme"), QStringLiteral("Office Theme")},
        {"en", QStringLiteral("Aula"), QStringLiteral("Aula theme")},
        {"en", QStringLiteral("Theme"), QStringLiteral("Theme")},
        {"en", QStringLiteral("Themes of Spring"), QStringLiteral("Themes of Spring theme")},
        {"de", QStringLiteral("Office Theme"), QStringLiteral("Office Theme")},
        {"de", QStringLiteral("Aula"), QStringLiteral("Design Aula")},
        {"de", QStringLiteral("Design Nord"), QStringLiteral("Design Nord")},
        {"es", QStringLiteral("Tema oscuro"), QStringLiteral("Tema oscuro")},
        {"tr", QStringLiteral("Ofis teması"), QStringLiteral("Ofis teması")},
        {"ja", QStringLiteral("Officeテーマ"), QStringLiteral("Officeテーマ")},
        {"ja", QStringLiteral("Aula"), QStringLiteral("テーマ Aula")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.theme.toStdString());
        const model::Presentation shownDeck = named(c.theme);
        // The inputs point to the deck of this round, so the segments must be built before the
        // round ends.
        in.presentation = &shownDeck;
        const auto texts = lookupAppLocalizations(*l10n::Locale::fromTag(QString::fromLatin1(c.locale)));
        const StatusSegments segments = statusSegments(*texts, in);
        ASSERT_GE(segments.leading.size(), 2u);
        EXPECT_EQ(segments.leading[1].label, c.shown);
    }
}

TEST(StatusBar, TheSlidePlaceFollowsAMoveOfTheCurrentSlide)
{
    Window w;
    w.host.activateWindow();
    // The window must be active, since the keys below go by the focus widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.host));
    TabEditor& tab = w.newDeck(4);
    const QStringList order = tab.slides().slideIds();
    ASSERT_TRUE(tab.statusBar());
    SlideCollectionView* panel = tab.slidePanel();
    ASSERT_TRUE(panel);
    spinUntil([&] { return panel->isVisible() && panel->viewport()->width() > 50; }, 5000);
    // The label as the bar has it after one frame and one turn of the loop, so a later refresh
    // cannot help the test pass.
    const auto shown = [&] {
        render::FrameClock::shared().requestFrame();
        QCoreApplication::processEvents();
        const auto& leading = tab.statusBar()->segments().leading;
        return leading.empty() ? QString() : leading.front().label;
    };
    // The first thumbnail clicked: the panel has the keys.
    QTest::mouseClick(panel->viewport(), Qt::LeftButton, {}, panel->frameRect(0).center().toPoint());
    spinUntil([&] { return shown() == QStringLiteral("Slide 1 of 4"); }, 5000);
    ASSERT_EQ(shown(), QStringLiteral("Slide 1 of 4"));
    // The click has to have given the panel the keyboard, or Alt+Down would go to another widget.
    ASSERT_EQ(QApplication::focusWidget(), panel);
    // Alt+Down moves the current slide, which stays current, and undo and redo bring
    // it back and forth. No step returns to the deck's first order, so the tab's own
    // state (changed or not) stays the same and cannot be what refreshes the bar; the
    // bar shows the new place with the key's own events, not at some later refresh.
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int place;
    };
    // The slide goes down to index 1, 2 and 3; two undos bring it to 2 and 1 and the redo to 2. It
    // is not back at index 0 at any time.
    const Step steps[] = {{Qt::Key_Down, Qt::AltModifier, 1},     {Qt::Key_Down, Qt::AltModifier, 2},
                          {Qt::Key_Down, Qt::AltModifier, 3},     {Qt::Key_Z, Qt::ControlModifier, 2},
                          {Qt::Key_Z, Qt::ControlModifier, 1},    {Qt::Key_Y, Qt::ControlModifier, 2}};
    for (const Step& step : steps) {
        w.press(step.key, step.modifiers);
        // The same slide stays current through all steps; what changes is its place, and with it
        // the number in the bar.
        ASSERT_EQ(tab.slides().currentSlideId(), std::optional(order[0]));
        ASSERT_EQ(tab.slides().slideIds().indexOf(order[0]), step.place);
        const QString label = QStringLiteral("Slide %1 of 4").arg(step.place + 1);
        EXPECT_EQ(shown(), label) << "after key " << step.key;
    }
}

// Opening a slide from the sorter shows it in the editor as the one slide chosen: a
// range picked in the sorter does not stay selected behind it, where the next Delete
// would take every slide of it.
TEST(SlidePanel, OpeningASlideOfARangeInTheSorterShowsItAloneInTheEditor)
{
    Window w;
    TabEditor& tab = w.newDeck(4);
    // The sorter is shown directly and waited for, because its cells can be clicked once it has a
    // size.
    tab.setSorterVisible(true);
    SlideCollectionView* list = tab.sorter();
    ASSERT_TRUE(list);
    spinUntil([&] { return list->isVisible() && list->viewport()->width() > 50; }, 5000);
    const QStringList ids = tab.slides().slideIds();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->frameRect(1).center().toPoint());
    // From the clicked slide 2, two steps with Shift stretch the range to slides 3 and 4.
    QTest::keyClick(list, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(list, Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(tab.slides().selection().selectedInOrder(), (std::vector<QString>{ids[1], ids[2], ids[3]}));
    QTest::keyClick(list, Qt::Key_Return);
    spinUntil([&] { return !tab.sorterVisible(); }, 5000);
    // Enter opens the slide the range was stretched to, its last one.
    EXPECT_EQ(tab.slides().currentSlideId(), ids[3]);
    EXPECT_EQ(tab.slides().selection().selectedInOrder(), std::vector<QString>{ids[3]})
        << "the range chosen in the sorter stayed selected under the opened slide";
}

TEST(SlidePanel, ASecondaryClickOnAThumbnailOfThePanelOrTheSorterOpensTheSlideMenu)
{
    Window w;
    TabEditor& tab = w.newDeck(3);
    // Gathers the labels of all open menus, so the entry is found in whichever of them it stands.
    const auto labels = [] {
        QStringList out;
        for (auto* panel : ux::UxContextMenu::openMenus())
            for (auto* view : panel->views())
                out.push_back(view->label());
        return out;
    };
    // The label is taken from the texts for one slide, so the test follows a change of wording.
    const QString duplicate = englishAppTexts()->slideMenuDuplicateSlides(1);
    for (const bool sorter : {false, true}) {
        if (sorter)
            tab.setSorterVisible(true);
        SlideCollectionView* list = sorter ? tab.sorter() : tab.slidePanel();
        ASSERT_TRUE(list);
        spinUntil([&] { return list->isVisible() && list->viewport()->width() > 50; }, 5000);
        const QPoint second = list->frameRect(1).center().toPoint();
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, second);
        QCoreApplication::processEvents();
        // Exactly one menu: a click answered by both the list and what lies around it would open
        // two.
        ASSERT_EQ(ux::UxContextMenu::openMenus().size(), 1u) << (sorter ? "sorter" : "panel");
        EXPECT_TRUE(labels().contains(duplicate)) << labels().join(QStringLiteral(", ")).toStdString();
        // The secondary click also selects the slide under it, so the menu acts on the slide a
        // person pointed at.
        EXPECT_EQ(tab.slides().selection().selectedInOrder(), std::vector<QString>{tab.slides().slideIds()[1]});
        // Closed before the next round, so that the count of open menus starts at none.
        ux::UxContextMenu::closeAll();
    }
}

TEST(StatusBar, TooltipsReadTheLabelAndTheKitsKeyLabel)
{
    apptest::ensureGuiApp();
    EXPECT_EQ(statusTooltip(QStringLiteral("Zoom out"), core::ShortcutAction::zoomOut, ox::OxTargetPlatform::linuxDesktop),
              QStringLiteral("Zoom out (Ctrl+\u2212)"))
        << "the kit writes the minus key as a minus sign";
    // Quit has no key on Windows in the shortcut table, so the tooltip is the label alone, without
    // empty brackets.
    EXPECT_EQ(statusTooltip(QStringLiteral("Quit"), core::ShortcutAction::quit, ox::OxTargetPlatform::windows),
              QStringLiteral("Quit"));
}

TEST(InsertedObjects, AnEmptyPlaceholderUnderATableShowsNoPrompt)
{
    Window w;
    TabEditor& tab = w.newDeck(2);
    engine::EditorController& controller = tab.controller();
    const QString slide = *tab.slides().currentSlideId();
    // The body placeholder of the title-and-content slide.
    std::optional<QString> body;
    // Looks among the slide's children for the shape whose placeholder has the body role; the
    // title beside it is passed over.
    for (const QString& id : model::childIdsOf(*controller.document().current()[slide]))
        if (const auto shape = controller.document().current().find<model::ShapeObject>(id);
            shape && shape->base().placeholder && shape->base().placeholder->role == model::PlaceholderRole::body)
            body = id;
    ASSERT_TRUE(body);
    auto& canvas = tab.area()->canvas();
    spinUntil([&] { return canvas.isVisible() && canvas.width() > 100; });
    // The band along the placeholder's top left where its prompt's first line
    // stands, inside the dashed outline and clear of the table's rotation handle.
    const auto band = [&] {
        // Worked out on each call from the scene, so it follows any change in zoom or layout of
        // the canvas.
        const auto object = controller.scene()->objectFor(*body);
        const model::Affine& m = object->boxToSlide();
        const model::Vec2 a = controller.viewport().toView(m.apply({0, 0}));
        const model::Vec2 b = controller.viewport().toView(m.apply({object->frame().width, object->frame().height}));
        // The box's corners, mapped to the slide and then to the view, give its place in canvas
        // pixels.
        const QRect whole = QRectF(QPointF(a.x, a.y), QPointF(b.x, b.y)).toRect();
        return QRect(whole.left() + 6, whole.top() + 6, whole.width() / 3, whole.height() / 6);
    };
    // Pixels in the band unlike its first one (the slide's own colour).
    const auto ink = [&] { return apptest::inkIn(canvas, band()); };
    // First the proof that the measure works: the prompt is there and puts pixels into the band,
    // so a later zero means something.
    ASSERT_GT(ink(), 20) << "the prompt stands in the band while the placeholder is alone";

    const auto children = [&] { return model::childIdsOf(*controller.document().current()[slide]); };
    const qsizetype before = children().size();
    const auto table = menuItem(w, QStringLiteral("Insert"), QStringLiteral("Table…"));
    ASSERT_TRUE(table && table->canChoose());
    // The entry's handler is called as the menu would call it, and the dialog is then confirmed
    // with its default size.
    table->onSelected();
    ux::UxDialog* dialog = nullptr;
    spinUntil([&] { return (dialog = w.host.findChild<ux::UxDialog*>()) != nullptr; }, 5000);
    ASSERT_TRUE(dialog);
    QTest::mouseClick(dialog->actionButtons().back(), Qt::LeftButton);
    spinUntil([&] { return children().size() == before + 1; }, 5000);
    const auto made = controller.document().current().find<model::TableObject>(children().back());
    ASSERT_TRUE(made) << "the table stands above the placeholder";
    (void)QTest::qWaitFor([&] { return ink() == 0; }, 2000);
    // The table lies over the placeholder, whose prompt would shine through the table's cells.
    EXPECT_EQ(ink(), 0) << "no prompt over the table's placeholder";
    EXPECT_EQ(controller.document().current().find<model::ShapeObject>(*body)->base().placeholder->role,
              model::PlaceholderRole::body)
        << "the placeholder itself stays";
}

// Insert ▸ Table… from the menu bar, the size typed at once: the rows field has
// the keys as the dialog opens, Tab goes on to the columns and Enter inserts.
TEST(InsertedObjects, TheTableSizeTypedRightAfterTheMenuIsTheSizeInserted)
{
    Window w;
    TabEditor& tab = w.newDeck();
    engine::EditorController& controller = tab.controller();
    const auto children = [&] { return Window::objectsOnCurrentSlide(tab); };
    struct Case {
        const char* rows;
        const char* columns;
        int wantRows;
        int wantColumns;
    };
    const Case cases[] = {{"2", "5", 2, 5}, {"7", "1", 7, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        const qsizetype before = children().size();
        w.chooseFromMenuBar(QStringLiteral("Insert"), {QStringLiteral("Table…")});
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.host.findChild<ux::UxDialog*>() != nullptr; }, 5000));
        // The dialog hands the focus to its first field a few events after it appears.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // The number already there is selected, so the typed one replaces it.
        w.typeKey(Qt::Key_A, Qt::ControlModifier);
        w.type(QString::fromLatin1(c.rows));
        w.typeKey(Qt::Key_Tab);
        w.typeKey(Qt::Key_A, Qt::ControlModifier);
        w.type(QString::fromLatin1(c.columns));
        // Return in the second field both takes the number and inserts, so no button is pressed.
        w.typeKey(Qt::Key_Return);
        spinUntil([&] { return children().size() == before + 1; }, 5000);
        ASSERT_EQ(children().size(), before + 1) << "Enter did not insert the table";
        const auto made = controller.document().current().find<model::TableObject>(children().back());
        ASSERT_TRUE(made);
        // The two cases have rows and columns far apart, so numbers that got swapped or lost would
        // show.
        EXPECT_EQ(made->model()->rowCount(), c.wantRows);
        EXPECT_EQ(made->model()->columnCount(), c.wantColumns);
        spinUntil([&] { return w.host.findChild<ux::UxDialog*>() == nullptr; }, 5000);
    }
}

// Insert ▸ Icon… from the menu bar: the picker opens, an icon searched for and
// clicked goes on the slide with Insert.
TEST(InsertedObjects, InsertIconFromTheMenuPutsThePickedIconOnTheSlide)
{
    Window w;
    TabEditor& tab = w.newDeck();
    engine::EditorController& controller = tab.controller();
    const auto children = [&] { return Window::objectsOnCurrentSlide(tab); };
    const qsizetype before = children().size();
    w.chooseFromMenuBar(QStringLiteral("Insert"), {QStringLiteral("Icon…")});
    IconPicker* picker = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (picker = w.host.findChild<IconPicker*>()) != nullptr; }, 5000))
        << "no icon picker";
    // The icons are loaded after the picker opens; another message than the loading one means that
    // this has ended one way or the other.
    spinUntil([&] { return picker->message() != QStringLiteral("Loading icons…"); }, 10000);
    if (picker->message() == QStringLiteral("Couldn't read the icon library."))
        GTEST_SKIP() << "the build holds no icon catalogue";
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // Typed without a click, so the search field must have the focus as the picker opens.
    w.type(QStringLiteral("arrow-right"));
    int index = -1;
    // The grid is filtered as the words come in, so the icon's place is read when it is there and
    // used for the click at once.
    spinUntil([&] { return (index = picker->grid()->indexOf(QStringLiteral("arrow-right"))) >= 0; }, 5000);
    QTest::mouseClick(picker->grid(), Qt::LeftButton, {}, picker->grid()->cellRect(index).center().toPoint());
    ux::UxDialog* dialog = w.host.findChild<ux::UxDialog*>();
    ASSERT_TRUE(dialog);
    QTest::mouseClick(dialog->actionButtons().back(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return children().size() == before + 1; }, 5000)) << "no icon inserted";
    // An icon becomes an ordinary shape on the slide, not a picture.
    EXPECT_TRUE(controller.document().current().find<model::ShapeObject>(children().back()));
}

// Slide ▸ Go to slide…, a number typed at once and Enter: that slide is shown.
TEST(SlidePanel, TheNumberTypedRightAfterGoToSlideIsTheSlideShown)
{
    Window w;
    TabEditor& tab = w.newDeck(4);
    // The deck is left on its last slide when made, so it is sent to the first one; neither is the
    // slide asked for.
    tab.slides().goTo(tab.slides().slideIds()[0]);
    w.chooseFromMenuBar(QStringLiteral("Slide"), {QStringLiteral("Go to slide…")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.host.findChild<ux::UxDialog*>() != nullptr; }, 5000));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    w.typeKey(Qt::Key_A, Qt::ControlModifier);
    w.type(QStringLiteral("3"));
    w.typeKey(Qt::Key_Return);
    spinUntil([&] { return w.host.findChild<ux::UxDialog*>() == nullptr; }, 5000);
    // Number 3 is index 2. A 3 added to the old number instead of replacing it would name no slide
    // of this deck.
    EXPECT_EQ(tab.slides().currentSlideId(), tab.slides().slideIds()[2]);
}

TEST(ContextToolbar, TheFontBoxNamesTheThemeFontOfTheTextBeingEdited)
{
    Window w;
    TabEditor& tab = w.newDeck(1);
    const model::Presentation& deck = tab.controller().document().current();
    const auto slide = deck.slide(*tab.slides().currentSlideId());
    // The theme is found by way of the slide's master, the same one the text on the slide takes
    // its fonts from.
    const auto theme = deck.themeOf(*deck.masterFor(*slide));
    ASSERT_TRUE(theme && theme->bodyFont() && theme->headingFont());
    std::optional<QString> title;
    for (const QString& id : model::childIdsOf(*slide))
        if (const auto shape = deck.find<model::ShapeObject>(id); shape && shape->base().placeholder
            && model::placeholderFamilyOf(shape->base().placeholder->role) == model::PlaceholderFamily::title)
            title = id;
    ASSERT_TRUE(title);
    // The toolbar's font box as it stands now (rebuilt boxes replace the old ones).
    const auto shownFont = [&]() -> QString {
        // The box is searched for at every poll, and a text stands in for it when none is visible,
        // so a failure tells which of the two it was.
        for (FontPickerButton* b : w.host.findChildren<FontPickerButton*>(QStringLiteral("toolbar-font")))
            if (b->isVisible())
                return b->shownText();
        return QStringLiteral("(no font box)");
    };

    auto box = w.openTextBox(tab, 1);
    (void)QTest::qWaitFor([&] { return shownFont() == theme->bodyFont()->latin; }, 2000);
    EXPECT_EQ(shownFont(), theme->bodyFont()->latin) << "a new text box is in the theme's body font";
    // A caret and a selection may be read by different ways, so the font is checked for both.
    box->select(0, 3);
    (void)QTest::qWaitFor([&] { return shownFont() == theme->bodyFont()->latin; }, 2000);
    EXPECT_EQ(shownFont(), theme->bodyFont()->latin) << "and so is its selected text";

    auto& text = engine::SlideTextEditing::of(tab.controller());
    // The box's text is closed before the title is opened, so the toolbar has to change over to
    // another object.
    text.close();
    ASSERT_TRUE(text.editObject(*title));
    (void)QTest::qWaitFor([&] { return shownFont() == theme->headingFont()->latin; }, 2000);
    EXPECT_EQ(shownFont(), theme->headingFont()->latin) << "a title is in the heading font";
}

TEST(ContextToolbar, KeysTypedIntoTheSizeBoxStayInTheBox)
{
    Window w;
    TabEditor& tab = w.newDeck(1);
    const auto session = w.openTextBox(tab, 3);
    ASSERT_TRUE(session);
    const QString id = tab.controller().selection().value().ids.front();
    // The three letters stay selected on the slide while the box is used, as they are what the new
    // size must go to.
    session->select(0, 3);
    const auto sizeBox = [&]() -> QComboBox* {
        for (QComboBox* b : w.host.findChildren<QComboBox*>(QStringLiteral("toolbar-font-size")))
            if (b->isVisible())
                return b;
        return nullptr;
    };
    spinUntil([&] { return sizeBox() != nullptr; }, 5000);
    QComboBox* box = sizeBox();
    ASSERT_TRUE(box);
    // The click goes to the edit line inside the combo box, which lets the number be typed instead
    // of opening the list.
    QTest::mouseClick(box->lineEdit(), Qt::LeftButton, {}, box->lineEdit()->rect().center());
    spinUntil([&] { return box->hasFocus(); }, 2000);
    ASSERT_TRUE(box->hasFocus());
    // Ctrl+A selects the box's number, not the text on the slide, so what is
    // typed next replaces the number and the slide's text keeps its letters.
    w.press(Qt::Key_A, Qt::ControlModifier);
    w.press(Qt::Key_3, {});
    w.press(Qt::Key_2, {});
    EXPECT_EQ(Window::textOf(tab, id), QStringLiteral("abc"));
    // A toolbar rebuilt in the middle of typing would replace the box and lose the digits.
    ASSERT_EQ(sizeBox(), box) << "the box stays while it is being typed in";
    EXPECT_EQ(box->currentText(), QStringLiteral("32"));
    w.press(Qt::Key_Return, {});
    EXPECT_EQ(Window::textOf(tab, id), QStringLiteral("abc"));
    const auto shape = tab.controller().document().presentation().find<model::ShapeObject>(id);
    ASSERT_TRUE(shape && shape->text());
    QSet<int> sizes;
    // A run without a size of its own adds -1 to the set, so letters the size did not reach would
    // show.
    for (const auto& paragraph : shape->text()->paragraphs())
        for (const auto& run : paragraph->runs)
            sizes.insert(run->props->size.value_or(-1));
    // Sizes are kept in hundredths of a point, so 32 is stored as 3200.
    EXPECT_EQ(sizes, QSet<int>{3200});
}

TEST(TextClicks, AClickInTheOpenTextPlacesTheCaretWhereverTheKeyboardWas)
{
    Window w;
    w.host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.host));
    TabEditor& tab = w.newDeck(1);
    const auto session = w.openTextBox(tab, 3);
    ASSERT_TRUE(session);
    const QString id = tab.controller().selection().value().ids.front();
    auto& text = engine::SlideTextEditing::of(tab.controller());
    auto& canvas = tab.area()->canvas();
    // The box geometry is there once the text has been laid out on a visible canvas, and pointAt
    // depends on it.
    spinUntil([&] { return canvas.isVisible() && canvas.width() > 100 && text.boxGeometry(); }, 5000);
    // The middle of the line at the caret place before `offset`, in the canvas.
    const auto pointAt = [&](int offset) {
        const auto geometry = text.boxGeometry();
        const auto transform = text.textTransform();
        if (!geometry || !transform)
            return QPoint(-1, -1);
        const auto box = geometry->layout->caretBox(offset, false);
        // The caret's place is in the text's own coordinates; the transform takes it to the
        // canvas.
        const model::Vec2 p = transform->apply(model::Vec2{box.x, box.y + box.height / 2});
        return QPoint(int(std::lround(p.x)), int(std::lround(p.y)));
    };
    const auto type = [&](const char* typed) {
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(typed));
        QCoreApplication::processEvents();
    };
    const auto sizeBox = [&]() -> QComboBox* {
        for (QComboBox* b : w.host.findChildren<QComboBox*>(QStringLiteral("toolbar-font-size")))
            if (b->isVisible())
                return b;
        return nullptr;
    };

    // The keyboard in the text: the click moves the caret.
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, pointAt(1));
    QCoreApplication::processEvents();
    ASSERT_EQ(text.session().value(), session) << "the click keeps the text open";
    // Equal ends mean a caret and no selection: the click between a and b gives 1 and 1.
    EXPECT_EQ(session->value().value(), (engine::TextEditValue{1, 1}));
    type("X");
    // Typing after the click proves that the caret is where the letters go and not just where it
    // is drawn.
    EXPECT_EQ(Window::textOf(tab, id), QStringLiteral("aXbc"));

    // The keyboard in the toolbar's size box: the click brings it back to the text.
    spinUntil([&] { return sizeBox() != nullptr; }, 5000);
    ASSERT_TRUE(sizeBox());
    QTest::mouseClick(sizeBox()->lineEdit(), Qt::LeftButton, {}, sizeBox()->lineEdit()->rect().center());
    spinUntil([&] { return sizeBox() && sizeBox()->hasFocus(); }, 2000);
    ASSERT_TRUE(sizeBox() && sizeBox()->hasFocus());
    // In "aXbc" offset 3 lies between b and c, so the next letter gives "aXbYc".
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, pointAt(3));
    QCoreApplication::processEvents();
    ASSERT_EQ(text.session().value(), session) << "the click keeps the text open";
    EXPECT_EQ(session->value().value(), (engine::TextEditValue{3, 3}));
    // The click must bring back the keyboard as well as the caret, or Y would be typed into the
    // size box.
    EXPECT_EQ(QApplication::focusWidget(), tab.area()) << "the text has the keyboard again";
    type("Y");
    EXPECT_EQ(Window::textOf(tab, id), QStringLiteral("aXbYc"));

    // A click on the slide away from the box still ends the text.
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(canvas.width() / 2, canvas.height() - 30));
    QCoreApplication::processEvents();
    EXPECT_FALSE(text.session().value());
}

TEST(NotesKeys, TheTextKeysInTheNotesWorkOnTheNotesNotOnTheSlide)
{
    Window w;
    w.host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.host));
    TabEditor& tab = w.newDeck(1);
    const QString slideId = tab.slides().slideIds().front();
    // A text box on the slide, selected but not being edited.
    const auto session = w.openTextBox(tab, 3);
    ASSERT_TRUE(session);
    const QString box = tab.controller().selection().value().ids.front();
    // Closing the text leaves the box selected, so a Cut or Delete that went to the slide would
    // have something to take.
    engine::SlideTextEditing::of(tab.controller()).close();
    QCoreApplication::processEvents();
    ASSERT_EQ(tab.controller().selection().value().ids, QStringList{box});
    const auto slide = [&] { return tab.controller().document().presentation().find<model::Slide>(slideId); };
    // The number of objects is the sign that the slide was left alone throughout.
    const qsizetype objects = slide()->children().size();
    const auto notes = [&] {
        const auto s = slide();
        return s && s->notes() ? s->notes()->plainText() : QString();
    };
    // The window was given the in-memory clipboard, so the test can read and set it without the
    // system's own.
    auto* clipboard = dynamic_cast<MemoryClipboard*>(tab.controller().clipboard.get());
    ASSERT_TRUE(clipboard);

    engine::SlideTextBodyEditor* editor = tab.notes()->editor();
    ASSERT_TRUE(editor);
    spinUntil([&] { return editor->isVisible() && editor->width() > 50; }, 5000);
    QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(20, 10));
    QCoreApplication::processEvents();
    // The click must have put the keyboard into the notes before any of the keys are tried.
    ASSERT_EQ(QApplication::focusWidget(), editor);
    QTest::keyClicks(editor, QStringLiteral("one two"));
    QCoreApplication::processEvents();
    ASSERT_EQ(notes(), QStringLiteral("one two"));

    // Select all takes the notes' words, not the slide's objects.
    w.press(Qt::Key_A, Qt::ControlModifier);
    // "one two" has seven characters, so the whole text runs from 0 to 7.
    EXPECT_EQ(editor->session().value().value(), (engine::TextEditValue{0, 7}));
    EXPECT_EQ(tab.controller().selection().value().ids, QStringList{box});
    // Copy puts the notes' words on the clipboard.
    w.press(Qt::Key_C, Qt::ControlModifier);
    engine::ClipboardContent copied;
    // The callback fills the local before the next line reads it, since the in-memory clipboard
    // answers at once.
    clipboard->read([&](engine::ClipboardContent c) { copied = std::move(c); });
    EXPECT_EQ(copied.text, QStringLiteral("one two"));
    // Cut takes them out of the notes and leaves the selected box on the slide.
    w.press(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(notes(), QString());
    // The selected box is still on the slide, so the cut took the words of the notes alone.
    EXPECT_EQ(slide()->children().size(), objects);
    // Paste puts them back into the notes instead of a new box on the slide.
    w.press(Qt::Key_V, Qt::ControlModifier);
    // The selected words were cut, so the paste goes into empty notes and gives the same text
    // again.
    EXPECT_EQ(notes(), QStringLiteral("one two"));
    EXPECT_EQ(slide()->children().size(), objects);
    // Text another program copied arrives as it is.
    clipboard->setContents({.text = QStringLiteral(" and more")});
    w.press(Qt::Key_V, Qt::ControlModifier);
    // The caret stood at the end after the last paste, so the new words follow the old ones.
    EXPECT_EQ(notes(), QStringLiteral("one two and more"));
    EXPECT_EQ(slide()->children().size(), objects);
    EXPECT_EQ(QApplication::focusWidget(), editor);
}

TEST(TextKeys, TabShiftTabAndBackspaceMoveAListParagraphByALevel)
{
    Window w;
    TabEditor& tab = w.newDeck(1);
    ASSERT_TRUE(w.openTextBox(tab, 3));
    w.host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.host));
    const QString id = tab.controller().selection().value().ids.front();
    auto& text = engine::SlideTextEditing::of(tab.controller());
    spinUntil([&] { return tab.area()->canvas().isVisible() && text.boxGeometry(); }, 5000);
    tab.area()->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), tab.area());
    // The properties of the first paragraph, read from the document at each call, as every key
    // makes new ones.
    const auto paragraph = [&] {
        const auto shape = tab.controller().document().presentation().find<model::ShapeObject>(id);
        return shape->text()->paragraphs().front()->props;
    };
    // Where the first letter stands, in the box's own units.
    const auto letterX = [&] {
        QCoreApplication::processEvents();
        const auto geometry = text.boxGeometry();
        return geometry ? geometry->layout->caretBox(0, false).x : -1.0;
    };
    // A paragraph the bullets or numbering button has made a list of sets its own
    // margins; each key moves its words a level's step and back all the same.
    for (const engine::TextListKind kind : {engine::TextListKind::bullets, engine::TextListKind::numbers}) {
        const char* name = kind == engine::TextListKind::bullets ? "bullets" : "numbers";
        // The second round turns the bulleted paragraph into a numbered one, starting again at
        // level 0.
        text.runFormat(engine::SetList{kind});
        // The list sets a margin on the paragraph itself, which is why moving it by the level
        // alone would not be seen.
        ASSERT_TRUE(paragraph()->props->marginLeft.has_value()) << name;
        const double start = letterX();
        ASSERT_GE(start, 0);
        w.press(Qt::Key_Tab, {});
        EXPECT_EQ(paragraph()->level, 1) << name;
        // More than 20 units to the right, so the move is a level's step and not a rounding
        // difference.
        EXPECT_GT(letterX(), start + 20) << name;
        w.press(Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(paragraph()->level, 0) << name;
        // Back to the same place within half a unit, so the steps in and out are equal.
        EXPECT_NEAR(letterX(), start, 0.5) << name;
        // Backspace at the start of an indented paragraph takes it back a level.
        w.press(Qt::Key_Tab, {});
        w.press(Qt::Key_Home, {});
        w.press(Qt::Key_Backspace, {});
        // Backspace at the start takes the level away and must not take the list or a letter, as
        // the text check below confirms.
        EXPECT_EQ(paragraph()->level, 0) << name;
        EXPECT_NEAR(letterX(), start, 0.5) << name;
        EXPECT_EQ(Window::textOf(tab, id), QStringLiteral("abc"));
        // The caret goes back to the end, where the first round began, before the next kind of
        // list is tried.
        w.press(Qt::Key_End, {});
    }
}

TEST(TextKeys, ABoxThatFitsItsTextMakesRoomForAnIndentedListParagraph)
{
    Window w;
    TabEditor& tab = w.newDeck(1);
    ASSERT_TRUE(w.openTextBox(tab, 3));
    auto& text = engine::SlideTextEditing::of(tab.controller());
    const QString id = tab.controller().selection().value().ids.front();
    // A box whose lines do not wrap, so that it grows sideways with its words, as
    // many a deck's text boxes are.
    text.close();
    const auto shape = tab.controller().document().presentation().find<model::ShapeObject>(id);
    // The properties are shared and not to be changed in place, so a copy is made and put into a
    // new version of the shape.
    auto unwrapped = std::make_shared<model::BodyProps>(*shape->text()->props);
    unwrapped->wrap = false;
    // The change is applied to the document directly, as this test needs the state and not the
    // control that sets it.
    tab.controller().document().apply(
        model::Change({{id, shape, shape->withText(shape->text()->copyWith({.props = unwrapped}))}},
                      model::ChangeName(model::EditName::typing)));
    ASSERT_TRUE(text.editObject(id));
    text.session().value()->select(3, 3);
    w.host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.host));
    spinUntil([&] { return tab.area()->canvas().isVisible() && text.boxGeometry(); }, 5000);
    tab.area()->setFocus();
    QCoreApplication::processEvents();
    // How far the last letter stands past the box's text room (none while it fits).
    const auto overrun = [&] {
        QCoreApplication::processEvents();
        const auto geometry = text.boxGeometry();
        // The layout's width less the right inset is the room the letters have, with the inset
        // turned from EMU into points.
        const double room =
            geometry->layout->width() - double(geometry->body->props.insetRight) / 12700.0; // EMU per point
        return geometry->layout->caretBox(geometry->layout->length(), false).x - room;
    };
    ASSERT_FALSE(text.boxGeometry()->body->props.wrap);
    // Half a point is let through for rounding, here and in the checks that follow.
    ASSERT_LE(overrun(), 0.5);
    text.runFormat(engine::SetList{engine::TextListKind::bullets});
    EXPECT_LE(overrun(), 0.5) << "a bullet";
    // The words make the line longer step by step, and the box has to widen with each of them
    // since it does not wrap.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("defgh"));
    EXPECT_LE(overrun(), 0.5) << "a bullet and more words";
    // The indent moves the whole line to the right, so the box needs room for it although no
    // letter was added.
    w.press(Qt::Key_Tab, {});
    EXPECT_LE(overrun(), 0.5) << "a bullet a level in";
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ij"));
    EXPECT_LE(overrun(), 0.5) << "a bullet a level in, and more words";
}

TEST(TabParts, AnUndoThatChangesNoControlRebuildsNeitherTheMenusNorTheToolbar)
{
    ShapeWindow w;
    TabEditor& tab = w.tab;
    const int64_t start = w.x();
    // Three moves, each a step of its own.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(tab.controller().nudge(10, 0));
        // Ends the burst of moves, so that the three do not melt into one undo step.
        tab.controller().endKeyBurst();
    }
    const int64_t moved = w.x();
    settleMenus(w);
    // The toolbar counts its own rebuilds, apart from those of the menus.
    auto* bar = tab.findChild<ContextToolbar*>();
    ASSERT_TRUE(bar);
    ASSERT_FALSE(w.redoShown());
    ASSERT_FALSE(w.redoPressable());
    const int menus = w.window->menuBuilds();
    const int rows = bar->rebuilds();

    // The first undo offers a redo: the menus and the row follow, once each.
    tab.objectActions()->undo();
    settleMenus(w);
    EXPECT_LT(w.x(), moved);
    EXPECT_TRUE(w.redoShown());
    EXPECT_TRUE(w.redoPressable());
    EXPECT_EQ(w.window->menuBuilds(), menus + 1);
    EXPECT_EQ(bar->rebuilds(), rows + 1);

    // The second leaves a move to undo and a move to redo, the same object
    // selected: only the object's place changes, which neither shows.
    const int64_t before = w.x();
    // Before and after this undo there is something to undo and something to redo, both under the
    // same name, so no label or button differs.
    tab.objectActions()->undo();
    settleMenus(w);
    EXPECT_LT(w.x(), before);
    EXPECT_EQ(w.window->menuBuilds(), menus + 1);
    EXPECT_EQ(bar->rebuilds(), rows + 1);

    // The kept menus and row still work: Ctrl+Z takes the last move back, and the
    // Edit menu then offers the shape's insertion, no move, to undo.
    w.press(Qt::Key_Z, Qt::ControlModifier);
    settleMenus(w);
    EXPECT_EQ(w.x(), start);
    EXPECT_FALSE(menuItem(w, QStringLiteral("Edit"), QStringLiteral("Undo Move object")));
    // The label of the Undo entry changes now, from the move to the insertion, and that is worth
    // one rebuild.
    EXPECT_EQ(w.window->menuBuilds(), menus + 2);
    EXPECT_TRUE(w.redoShown());
    ASSERT_TRUE(w.redoPressable());
    // The button was built two undos ago, so pressing it shows that its handler works on the
    // present state.
    bar->findChild<ux::UxIconButton*>(QStringLiteral("toolbar-redo"))->buttonProps().onPressed();
    EXPECT_GT(w.x(), start);
}

TEST(TabParts, AnUndoBackToTheSavedDeckRebuildsTheMenusOnce)
{
    Window w;
    TabEditor& tab = w.newDeck(1);
    ASSERT_TRUE(tab.objectActions()->insertDefault({.kind = engine::EditorToolKind::shape}));
    w.dialogs.nextSavePath = w.path(QStringLiteral("saved.pptx"));
    w.window->run(C::save);
    // Both are waited for: the file on disk and the session without unsaved changes.
    spinUntil([&] { return !tab.session().hasUnsavedChanges() && QFileInfo::exists(w.path("saved.pptx")); }, 10000);
    // The saved deck is read back with ids of its own.
    const QString shape = tab.controller().document().current().slides().front()->children().back();
    tab.controller().select({shape}, std::nullopt);
    ASSERT_TRUE(tab.controller().nudge(10, 0));
    tab.controller().endKeyBurst();
    spinUntil([&] { return tab.session().hasUnsavedChanges(); });
    settleMenus(w);
    const int menus = w.window->menuBuilds();

    // The undo changes the Edit menu and clears the unsaved mark, which the menus
    // do not show: one rebuild, for the Edit menu.
    tab.objectActions()->undo();
    spinUntil([&] { return !tab.session().hasUnsavedChanges(); });
    settleMenus(w);
    // Two things change with this undo, and both must be dealt with in a single rebuild.
    EXPECT_EQ(w.window->menuBuilds(), menus + 1);
    const auto redo = menuItem(w, QStringLiteral("Edit"), QStringLiteral("Redo Move object"));
    EXPECT_TRUE(redo && redo->enabled);
}

// A save in place moves its file's time in the recent files, which the menus do
// not show: they are rebuilt only when the list they show changes.
TEST(TabParts, ASaveInPlaceRebuildsTheMenusOnlyWhenTheRecentFilesMove)
{
    Window w;
    TabEditor& tab = w.newDeck(1);
    ASSERT_TRUE(tab.objectActions()->insertDefault({.kind = engine::EditorToolKind::shape}));
    w.dialogs.nextSavePath = w.path(QStringLiteral("saved.pptx"));
    // A save may still be finishing when the deck already counts as clean, so the running save is
    // waited for as well.
    const auto saved = [&] { return !tab.session().hasUnsavedChanges() && !tab.session().runningSave(); };
    w.window->run(C::save);
    spinUntil([&] { return saved() && QFileInfo::exists(w.path("saved.pptx")); }, 10000);
    // Makes one edit and saves it, and answers the number of rebuilds that came with the save
    // alone, since the count starts after the edit has settled.
    const auto moveAndSave = [&] {
        const QString shape = tab.controller().document().current().slides().front()->children().back();
        tab.controller().select({shape}, std::nullopt);
        EXPECT_TRUE(tab.controller().nudge(10, 0));
        tab.controller().endKeyBurst();
        spinUntil([&] { return tab.session().hasUnsavedChanges(); });
        settleMenus(w);
        const int menus = w.window->menuBuilds();
        w.window->run(C::save);
        spinUntil(saved, 10000);
        settleMenus(w);
        return w.window->menuBuilds() - menus;
    };

    // The time the file was last put in the list; it must change with the save, or the count of 0
    // would prove nothing.
    const QDateTime opened = w.recents->entries().front().opened;
    EXPECT_EQ(moveAndSave(), 0) << "a save in place rebuilt the menus";
    ASSERT_EQ(w.recents->entries().size(), 1);
    EXPECT_NE(w.recents->entries().front().opened, opened) << "the save did not touch the recent files";

    // Another file listed meanwhile: the save puts this one first again.
    w.recents->remember(w.path(QStringLiteral("other.pptx")), std::nullopt, QStringLiteral("pptx"));
    // The other file stood first, so the save changes the order shown in the menu, and one rebuild
    // is right.
    EXPECT_EQ(moveAndSave(), 1) << "the menus missed the recent files' new order";
    ASSERT_EQ(w.recents->entries().size(), 2);
    EXPECT_EQ(w.recents->entries().front().path, w.path(QStringLiteral("saved.pptx")));
}

// Insert > Text Box takes the keys typed right after it, wherever they went before:
// a thumbnail just clicked or the speaker notes.
TEST(WindowFocus, ATextBoxInsertedFromTheMenuTakesTheKeysWhereverTheFocusWas)
{
    struct Case {
        const char* where;
        std::function<void(TabEditor&)> click;
    };
    // Each case puts the keyboard somewhere other than the editor by a real click.
    const Case cases[] = {
        {"a slide thumbnail",
         [](TabEditor& tab) {
             SlideCollectionView* panel = tab.slidePanel();
             QTest::mouseClick(panel->viewport(), Qt::LeftButton, {}, panel->frameRect(1).center().toPoint());
         }},
        {"the speaker notes",
         [](TabEditor& tab) {
             QWidget* notes = tab.notes()->editor();
             QTest::mouseClick(notes, Qt::LeftButton, {}, notes->rect().center());
         }},
    };
    Window w;
    QApplication::setActiveWindow(&w.host);
    TabEditor& tab = w.newDeck(2);
    SlideCollectionView* panel = tab.slidePanel();
    // Both places to be clicked have to be laid out first; the notes count too, as their middle is
    // the target.
    spinUntil([&] { return panel->isVisible() && panel->viewport()->width() > 50 && tab.notes()->isVisible(); }, 5000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        c.click(tab);
        QCoreApplication::processEvents();
        // Without this the test could pass just because the editor had the keys all along.
        ASSERT_FALSE(tab.parts().editorFocus->hasFocus()) << "the click left the keys in the editor";
        w.chooseFromMenuBar(QStringLiteral("Insert"), {QStringLiteral("Text Box")});
        const QStringList selected = tab.controller().selection().value().ids;
        ASSERT_EQ(selected.size(), 1);
        // Typed straight after the menu, without a click into the new box.
        w.type(QStringLiteral("TypedAtOnce"));
        EXPECT_EQ(Window::textOf(tab, selected.front()), QStringLiteral("TypedAtOnce"));
        // The selection is cleared, so the next case does not begin inside the box of this one.
        tab.controller().select({}, std::nullopt);
        QCoreApplication::processEvents();
    }
}

// Insert > Text Box opens the new box for typing, its caret showing; a box a person
// leaves empty by clicking elsewhere on the slide goes, rather than staying unseen
// (no fill, no line, no text) over what is under it, catching its clicks.
TEST(Dispatcher, AnInsertedTextBoxOpensForTypingAndOneLeftEmptyGoes)
{
    Window w;
    QApplication::setActiveWindow(&w.host);
    TabEditor& tab = w.newDeck(1);
    spinUntil([&] { return tab.area() && tab.area()->canvas().isVisible() && tab.area()->canvas().width() > 50; }, 5000);
    // The number of objects on the slide, which tells of a box added or gone.
    const auto objects = [&] { return Window::objectsOnCurrentSlide(tab).size(); };
    const size_t before = objects();
    w.chooseFromMenuBar(QStringLiteral("Insert"), {QStringLiteral("Text Box")});
    const QStringList selected = tab.controller().selection().value().ids;
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(objects(), before + 1);
    const auto session = engine::SlideTextEditing::of(tab.controller()).session().value();
    EXPECT_TRUE(session) << "the box is not open for typing";
    if (session) {
        // The open text belongs to the new box and to nothing that was there before.
        EXPECT_EQ(session->target(), engine::TextEditTarget(engine::ObjectTextTarget{selected.front()}));
    }

    // A click on the slide's corner, away from every object.
    QWidget& canvas = tab.area()->canvas();
    // A tenth of the way in from the upper left, where a new slide has no object.
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(canvas.width() / 10, canvas.height() / 10));
    QCoreApplication::processEvents();
    EXPECT_FALSE(engine::SlideTextEditing::of(tab.controller()).session().value());
    // Looked up by its id in the document, so the box is truly gone and not just unselected.
    EXPECT_FALSE(tab.controller().document().current()[selected.front()]) << "the empty box stayed";
    EXPECT_EQ(objects(), before);

    // One typed into stays.
    w.chooseFromMenuBar(QStringLiteral("Insert"), {QStringLiteral("Text Box")});
    const QString kept = tab.controller().selection().value().ids.front();
    // The same click as before now finds words in the box, so it is kept.
    w.type(QStringLiteral("kept"));
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(canvas.width() / 10, canvas.height() / 10));
    QCoreApplication::processEvents();
    EXPECT_EQ(Window::textOf(tab, kept), QStringLiteral("kept"));
    EXPECT_EQ(objects(), before + 1);
}

// A deck the other office program made: its default graphic style (a blue outline
// and fill, serif text) is for objects of the file without a style, never for what
// a person inserts or pastes.
struct ForeignDeck : Window {
    ForeignDeck()
    {
        const QString source = QStringLiteral(PELLAVO_SHARED_DATA "/odp-native/Grey_Elegant.odp");
        // Without the shared deck the path stays empty, and the tests that need it look at that
        // and skip.
        if (!QFile::exists(source))
            return;
        deck = path(QStringLiteral("Grey_Elegant.odp"));
        // A copy is opened, so nothing a test does can reach the shared file.
        EXPECT_TRUE(QFile::copy(source, deck));
        (void)window->commands()->openFiles({deck});
        // Nine slides mean that the whole deck has been read; later tests count from this number.
        spinUntil([&] { return active() && active()->isVisible() && active()->slides().slideIds().size() == 9; },
                  20000);
        QApplication::setActiveWindow(&host);
        SlideCollectionView* panel = active()->slidePanel();
        spinUntil([&] { return panel->isVisible() && panel->viewport()->width() > 50; }, 5000);
        // Slide 2 becomes the current one by a click in the panel, and most checks of these tests
        // are about it.
        QTest::mouseClick(panel->viewport(), Qt::LeftButton, {}, panel->frameRect(1).center().toPoint());
        spinUntil([&] { return active()->slides().currentSlideId() == active()->slides().slideIds()[1]; }, 5000);
    }
    // The first slide of `source` copied in its slide panel and pasted after slide 2 of
    // `target` (the deck itself, 9 slides) through the menus.
    void pasteFirstSlide(TabEditor& source, TabEditor& target)
    {
        SlideCollectionView* panel = source.slidePanel();
        spinUntil([&] { return panel->isVisible() && panel->viewport()->width() > 50; }, 5000);
        // The click both picks the slide and gives the panel the keyboard, so Copy in the menu
        // means the slide.
        QTest::mouseClick(panel->viewport(), Qt::LeftButton, {}, panel->frameRect(0).center().toPoint());
        chooseFromMenuBar(QStringLiteral("Edit"), {QStringLiteral("Copy")});
        bloc->add(std::make_shared<core::WorkspaceActivated>(target.tabId()));
        spinUntil([&] { return active() == &target; });
        SlideCollectionView* into = target.slidePanel();
        spinUntil([&] { return into->isVisible() && into->viewport()->width() > 50; }, 5000);
        // Slide 2 is picked in the target, so the pasted slide comes after it, at index 2.
        QTest::mouseClick(into->viewport(), Qt::LeftButton, {}, into->frameRect(1).center().toPoint());
        chooseFromMenuBar(QStringLiteral("Edit"), {QStringLiteral("Paste")});
        // Nine slides and the pasted one. The wait fails when the paste brings none or more than
        // one.
        spinUntil([&] { return target.slides().slideIds().size() == 10; }, 5000);
    }
    [[nodiscard]] model::Ref<model::ResolvedObject> resolved(const QString& id) const
    {
        // What the canvas draws for an object, with its styles worked out; null when the scene
        // does not hold the object.
        const auto object = active()->controller().scene()->objectFor(id);
        return object ? object->resolved() : nullptr;
    }
    QString deck;
};

TEST(ForeignOdp, APictureAndATextBoxInsertedThroughTheMenuShowDrawAndSaveWithoutTheDecksDefaultLook)
{
    ForeignDeck w;
    if (w.deck.isEmpty())
        GTEST_SKIP() << "the shared decks are absent";
    TabEditor& tab = *w.active();
    // The file dialog double opens what is in this folder, so the picture is put there before the
    // menu asks for one.
    QDir().mkpath(w.path(QStringLiteral("pdfs")));
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(Qt::yellow);
    ASSERT_TRUE(image.save(w.path(QStringLiteral("pdfs/picture.png"))));

    const auto pictureOnSlide = [&]() -> QString {
        const auto& deck = tab.controller().document().presentation();
        // The picture wanted is the one that is selected, so pictures the deck brought itself are
        // not mistaken for it.
        for (const auto& object : deck.objectsUnder(*deck.find<model::Slide>(*tab.slides().currentSlideId())))
            if (object->kind() == model::EntityKind::imageObject
                && tab.controller().selection().value().ids.contains(object->id()))
                return object->id();
        return {};
    };
    w.chooseFromMenuBar(QStringLiteral("Insert"), {QStringLiteral("Picture…")});
    spinUntil([&] { return !pictureOnSlide().isEmpty(); }, 5000);
    const QString picture = pictureOnSlide();
    ASSERT_FALSE(picture.isEmpty());
    const auto drawn = w.resolved(picture);
    ASSERT_TRUE(drawn);
    // The first check is on what is drawn, the second on what the Format pane says about the same
    // outline.
    EXPECT_TRUE(drawn->appearance.lineFill->is<model::NoFill>()) << "the outline drawn";
    EXPECT_NE(tab.objectActions()->state().value().lineOn, true) << "the outline the Format pane shows";

    w.chooseFromMenuBar(QStringLiteral("Insert"), {QStringLiteral("Text Box")});
    // value(0) gives an empty id when nothing was selected, and the text check below then fails
    // plainly.
    const QString box = tab.controller().selection().value().ids.value(0);
    w.type(QStringLiteral("PlainWords"));
    ASSERT_EQ(Window::textOf(tab, box), QStringLiteral("PlainWords"));
    tab.controller().select({}, std::nullopt);
    QCoreApplication::processEvents();
    const auto text = w.resolved(box);
    ASSERT_TRUE(text && text->body);
    EXPECT_TRUE(text->appearance.fill->is<model::NoFill>());
    EXPECT_TRUE(text->appearance.lineFill->is<model::NoFill>());
    // 91440 EMU is a tenth of an inch, the inset of a text box of ours.
    EXPECT_EQ(text->body->props.insetLeft, 91440);
    // The text of a box of ours: the theme's body font at 18 pt, not the default
    // style's named serif face at 24 pt.
    const model::ResolvedRunProps& run = *text->body->paragraphs.front()->runs.front()->props;
    EXPECT_EQ(run.size, 1800);
    // The font is compared as a reference, so it must be tied to the theme's body font and not
    // just look like it.
    EXPECT_TRUE(run.latinRef == model::FontRef(model::ThemeFont{model::ThemeFontSlot::body}))
        << run.latin.toStdString();

    // Saved as PPTX, neither carries the default style's outline.
    const QString saved = w.path(QStringLiteral("saved.pptx"));
    w.dialogs.nextSavePath = saved;
    // Saving under another format asks first, and the answer is put in line before the command
    // runs.
    w.prompts.answer(QStringLiteral("saveCopy"));
    w.window->run(C::saveAs);
    spinUntil([&] { return QFileInfo::exists(saved); }, 20000);
    QProcess unzip;
    // The part is read out of the saved package, as the point is what another program would find
    // there. Slide 2 is the one the objects were put on.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), saved, QStringLiteral("ppt/slides/slide2.xml")});
    ASSERT_TRUE(unzip.waitForFinished(10000));
    const QByteArray slide = unzip.readAllStandardOutput();
    ASSERT_TRUE(slide.contains("PlainWords"));
    const qsizetype pic = slide.indexOf("<p:pic>");
    ASSERT_GE(pic, 0);
    // Cut out from the opening to the closing tag, so an outline elsewhere on the slide does not
    // count against the picture.
    const QByteArray pictureXml = slide.mid(pic, slide.indexOf("</p:pic>", pic) - pic);
    // Upper case on both sides, since a colour may be written in either.
    EXPECT_FALSE(pictureXml.toUpper().contains("3465A4")) << pictureXml.toStdString();
    EXPECT_FALSE(slide.toUpper().contains("729FCF")) << "the default style's fill";
}

// Slides copied from a deck of ours and pasted into the other program's deck keep
// their look: no blue fill on the footer and text boxes, no serif text.
TEST(ForeignOdp, SlidesPastedFromAnotherDeckKeepTheirLook)
{
    ForeignDeck w;
    if (w.deck.isEmpty())
        GTEST_SKIP() << "the shared decks are absent";
    TabEditor& target = *w.active();
    TabEditor& source = w.newDeck(1);
    ASSERT_TRUE(source.objectActions()->insertDefault({.kind = engine::EditorToolKind::textBox}));
    const QString boxId = source.controller().selection().value().ids.front();
    w.type(QStringLiteral("CopiedWords"));
    ASSERT_EQ(Window::textOf(source, boxId), QStringLiteral("CopiedWords"));
    // Done typing: the box closes, then the selection goes.
    w.typeKey(Qt::Key_Escape);
    w.typeKey(Qt::Key_Escape);
    // A footer that no layout of the target deck gives a place of its own.
    {
        model::DocumentState& state = source.controller().document();
        const QString slideId = state.current().slides().front()->id();
        // Built by hand with a footer role and an index, so that the pasted slide carries a
        // placeholder its new layout does not know.
        model::ObjectBase base{.parentId = slideId,
                               .frame = model::EmuFrame(457200, 6172200, 4114800, 365125),
                               .placeholder = model::PlaceholderLink{model::PlaceholderRole::footer, 11}};
        const auto footer = model::makeRef<model::ShapeObject>(
            QStringLiteral("footer-1"), base, model::PresetGeometry::make(QStringLiteral("rect")),
            model::TextBody::plain(QStringLiteral("Footer words")));
        // Applied as an edit of the source deck, so the slide is copied with the footer on it.
        state.apply(model::SlideOps::insertObjects(state.current(), slideId, {footer}));
    }
    w.pasteFirstSlide(source, target);

    const model::Presentation& deck = target.controller().document().presentation();
    const QString pastedId = target.slides().slideIds()[2];
    // The resolver works out the look within the target deck, where the default style would come
    // in.
    model::Resolver resolver(deck);
    int checked = 0;
    for (const auto& object : deck.objectsUnder(*deck.find<model::Slide>(pastedId))) {
        const auto shape = model::entityCast<model::ShapeObject>(object);
        if (!shape || !shape->text())
            continue;
        const QString words = shape->text()->plainText();
        // The two objects are known by their words, since a paste may give them other ids.
        if (words != QStringLiteral("CopiedWords") && words != QStringLiteral("Footer words"))
            continue;
        SCOPED_TRACE(words.toStdString());
        const auto look = resolver.resolveObject(shape->id());
        EXPECT_TRUE(look->appearance.fill->is<model::NoFill>());
        EXPECT_TRUE(look->appearance.lineFill->is<model::NoFill>());
        // The font they had (the theme's body font), not the default style's serif face.
        const model::ResolvedRunProps& run = *look->body->paragraphs.front()->runs.front()->props;
        // Still tied to the theme's body font. The family itself may differ, as the theme is the
        // target's or one brought along.
        EXPECT_TRUE(run.latinRef == model::FontRef(model::ThemeFont{model::ThemeFontSlot::body}))
            << run.latin.toStdString();
        EXPECT_NE(run.size, 2400) << "the default style's size";
        ++checked;
    }
    // Both must have been found, or the loop would pass without having checked anything.
    EXPECT_EQ(checked, 2);

    // The text box alone, copied on the source's canvas and pasted on the target's.
    w.bloc->add(std::make_shared<core::WorkspaceActivated>(source.tabId()));
    spinUntil([&] { return w.active() == &source; });
    source.area()->canvas().setFocus();
    // Takes the box by its words among the slide's objects and selects it; the assertion after it
    // makes sure that there was one.
    for (const QString& id : source.controller().document().current().slides().front()->children())
        if (Window::textOf(source, id) == QStringLiteral("CopiedWords"))
            source.controller().selectIds({id});
    ASSERT_EQ(source.controller().selection().value().ids.size(), 1);
    w.chooseFromMenuBar(QStringLiteral("Edit"), {QStringLiteral("Copy")});
    w.bloc->add(std::make_shared<core::WorkspaceActivated>(target.tabId()));
    spinUntil([&] { return w.active() == &target; });
    // With the canvas focused, Paste puts the object on the current slide.
    target.area()->canvas().setFocus();
    const QStringList before = Window::objectsOnCurrentSlide(target);
    w.chooseFromMenuBar(QStringLiteral("Edit"), {QStringLiteral("Paste")});
    spinUntil([&] { return Window::objectsOnCurrentSlide(target).size() == before.size() + 1; }, 5000);
    // The pasted object is the last of the slide's children.
    const QString pasted = Window::objectsOnCurrentSlide(target).back();
    ASSERT_EQ(Window::textOf(target, pasted), QStringLiteral("CopiedWords"));
    const auto look = model::Resolver(target.controller().document().presentation()).resolveObject(pasted);
    EXPECT_TRUE(look->appearance.fill->is<model::NoFill>());
    EXPECT_TRUE(look->appearance.lineFill->is<model::NoFill>());
    EXPECT_EQ(look->body->paragraphs.front()->runs.front()->props->size, 1800);
}

// A slide of a PPTX deck pasted into the other program's deck: its boxes wrap as
// they did there (the ODF format leaves an unstated wrap off, OOXML on).
TEST(ForeignOdp, APptxSlidePastedIntoTheDeckKeepsWrappingItsText)
{
    ForeignDeck w;
    const QString pptx = QStringLiteral(PELLAVO_SHARED_DATA "/pptx-corpus/features__steps__test_files__test.pptx");
    if (w.deck.isEmpty() || !QFile::exists(pptx))
        GTEST_SKIP() << "the shared decks are absent";
    TabEditor& target = *w.active();
    const QString copy = w.path(QStringLiteral("source.pptx"));
    ASSERT_TRUE(QFile::copy(pptx, copy));
    (void)w.window->commands()->openFiles({copy});
    // The new tab must be active, be another one than the target and have slides, as the open goes
    // on after the tab appears.
    spinUntil([&] { return w.active() && w.active() != &target && !w.active()->slides().slideIds().isEmpty(); },
              20000);
    TabEditor& source = *w.active();
    ASSERT_NE(&source, &target);
    const auto wrapsOf = [](const model::Presentation& deck, const QString& slideId) {
        // The boxes are keyed by their text, which stays the same over the paste when ids do not.
        std::map<QString, bool> wraps;
        model::Resolver resolver(deck);
        for (const auto& object : deck.objectsUnder(*deck.find<model::Slide>(slideId)))
            if (const auto shape = model::entityCast<model::ShapeObject>(object); shape && shape->text())
                if (const auto look = resolver.resolveObject(shape->id()); look && look->body)
                    wraps[shape->text()->plainText()] = look->body->props.wrap;
        return wraps;
    };
    const std::map<QString, bool> before =
        wrapsOf(source.controller().document().presentation(), source.slides().slideIds().front());
    ASSERT_EQ(before.count(QStringLiteral("Subtitle Text")), 1u);
    // The test rests on a box that wraps in its own deck, so that is made sure of first.
    ASSERT_TRUE(before.at(QStringLiteral("Subtitle Text"))) << "the source deck's box wraps";

    w.pasteFirstSlide(source, target);
    ASSERT_EQ(target.slides().slideIds().size(), 10);

    // Read again by the same function from the target deck, where the pasted slide has index 2.
    const std::map<QString, bool> after =
        wrapsOf(target.controller().document().presentation(), target.slides().slideIds()[2]);
    for (const auto& [words, wraps] : before) {
        SCOPED_TRACE(words.toStdString());
        ASSERT_EQ(after.count(words), 1u) << "the pasted slide lost the box";
        // Each box is compared with what it was, so one that did not wrap before may stay that
        // way.
        EXPECT_EQ(after.at(words), wraps);
    }
}

// The other program's masters: layouts the file leaves unnamed are shown by their
// master's name and place, and an empty title placeholder of a master takes the
// toolbar's font and text colour as a PPTX master's does.
TEST(ForeignOdp, UnnamedLayoutsAreToldApartAndAnEmptyMasterPlaceholderTakesTheToolbarsFontAndColour)
{
    ForeignDeck w;
    if (w.deck.isEmpty())
        GTEST_SKIP() << "the shared decks are absent";
    TabEditor& tab = *w.active();
    const AppLocalizations& english = *englishAppTexts();
    w.window->run(C::slideMaster);
    core::MasterViewController& master = *tab.parts().master();
    ASSERT_TRUE(master.active());
    const model::Presentation& deck = tab.session().state().current();
    // The layout master view shows first is that of the current slide, slide 2.
    const auto layout = deck.find<model::Layout>(master.shown().value().value_or(QString()));
    ASSERT_TRUE(layout);
    // The name must be empty in the file, as the banner's text below is made up for such layouts.
    ASSERT_TRUE(layout->name().isEmpty()) << "the file names its layouts after all";
    EXPECT_EQ(MasterBanner::textFor(english, deck, layout->id(), true),
              english.masterViewEditingLayout(QStringLiteral("Table of Content – layout 1")));
    QSet<QString> names;
    int layouts = 0;
    // The panel's tiles are made directly from the deck, masters and layouts alike; the lookup
    // keeps the layouts.
    for (const MasterPanelTile& tile : masterPanelTiles(english, deck, std::nullopt))
        if (deck.find<model::Layout>(tile.pageId)) {
            ++layouts;
            EXPECT_FALSE(tile.title.isEmpty());
            names.insert(tile.title);
        }
    EXPECT_EQ(layouts, 9);
    // As many different names as layouts, so no two read the same in the panel.
    EXPECT_EQ(names.size(), 9) << "two layouts share a name";

    // The master itself: its title placeholder holds no prompt text.
    master.select(layout->masterId());
    QCoreApplication::processEvents();
    QString title;
    for (const auto& object : deck.objectsUnder(*deck.find<model::Master>(layout->masterId())))
        if (object->base().placeholder && object->base().placeholder->family() == model::PlaceholderFamily::title)
            title = object->id();
    ASSERT_FALSE(title.isEmpty());
    const auto shape = deck.find<model::ShapeObject>(title);
    // The test is about a placeholder without text, since there are no runs that could take the
    // format.
    ASSERT_TRUE(shape && shape->text() && shape->text()->isBlank());
    spinUntil([&] { return tab.controller().scene()->objectFor(title) != nullptr; }, 5000);
    // Wide enough that the text colour stands in the toolbar, not in its overflow.
    w.host.resize(2200, 900);
    w.window->resize(2200, 900);
    tab.controller().select({title}, std::nullopt);
    const auto toolbarControl = [&](const char* name) -> QWidget* {
        QWidget* found = nullptr;
        spinUntil([&] {
            render::FrameClock::shared().requestFrame();
            QCoreApplication::processEvents();
            for (QWidget* child : w.window->findChildren<QWidget*>(QString::fromLatin1(name)))
                if (child->isVisible())
                    found = child;
            return found != nullptr;
        }, 5000);
        return found;
    };
    auto* font = qobject_cast<FontPickerButton*>(toolbarControl("toolbar-font"));
    ASSERT_TRUE(font);
    // The control must be usable before its handler is called, or the test would reach something a
    // person cannot.
    EXPECT_TRUE(font->isEnabledControl()) << "the font box opens nothing";
    auto* colour = qobject_cast<ux::UxToolbarColorButton*>(toolbarControl("toolbar-text-color"));
    ASSERT_TRUE(colour);
    ASSERT_TRUE(colour->props().onChanged) << "the text colour arrow opens nothing";
    // What the picker and the palette hand back reaches the placeholder's text.
    font->props().onChanged(QStringLiteral("Liberation Sans"));
    colour->props().onChanged(ox::OxColor::fromArgb(0xFFC03020));
    // With no text to format, font and colour go into the first level of the placeholder's own
    // list style, where they are looked for.
    const auto levelRun = [&] {
        const auto now = tab.controller().document().current().find<model::ShapeObject>(title);
        return now->text()->listStyle->styleAt(0)->run;
    };
    spinUntil([&] { return levelRun()->latinFont.has_value() && levelRun()->color; }, 5000);
    ASSERT_TRUE(levelRun()->latinFont);
    EXPECT_EQ(levelRun()->latinFont->as<model::NamedFont>().name, QStringLiteral("Liberation Sans"));
    ASSERT_TRUE(levelRun()->color);
}

// A deck as some writers save it: no master text styles and no list styles, the
// look only in each placeholder's sample paragraph. The master's title sample is
// a centred 32 pt teal run; the layout's title an empty centred paragraph whose
// end mark is 32 pt teal "Noto Sans". Slide 1's title sets its own paragraph
// without an alignment.
QByteArray sampleStyledDeck()
{
    namespace ft = formats::testing;
    // Builds a title shape with the given id and paragraph. Its box is 8000000 by 1500000 EMU at
    // (1000000, 1000000), the same on master, layout and slide.
    const auto title = [](const QByteArray& id, const QByteArray& paragraph) {
        return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + id + "\" name=\"Title\"/><p:cNvSpPr/><p:nvPr><p:ph type=\"title\"/>"
               "</p:nvPr></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"1000000\" y=\"1000000\"/><a:ext cx=\"8000000\" "
               "cy=\"1500000\"/></a:xfrm></p:spPr><p:txBody><a:bodyPr/><a:lstStyle/>" + paragraph +
               "</p:txBody></p:sp>";
    };
    // Begins inside a start tag and goes on past its end, so the callers write the opening of the
    // tag before it and the closing tag after it.
    const QByteArray teal = "sz=\"3200\"><a:solidFill><a:srgbClr val=\"3A8C93\"/></a:solidFill>"
                            "<a:latin typeface=\"Noto Sans\"/>";
    ft::PptxPackageFixture deck(0);
    deck.put(ft::PptxPackageFixture::kMaster,
             ft::pptxMasterXml("<p:cSld><p:spTree>" +
                               title("2", "<a:p><a:pPr algn=\"ctr\"/><a:r><a:rPr lang=\"en-US\" " + teal +
                                              "</a:rPr><a:t>Click to edit the title text format</a:t></a:r></a:p>") +
                               "</p:spTree></p:cSld>"));
    deck.put(ft::PptxPackageFixture::kLayout,
             ft::pptxLayoutXml("<p:cSld name=\"Title Only\"><p:spTree>" +
                                   title("2", "<a:p><a:pPr algn=\"ctr\"/><a:endParaRPr lang=\"en-US\" " + teal +
                                                  "</a:endParaRPr></a:p>") +
                                   "</p:spTree></p:cSld>",
                               "type=\"titleOnly\""));
    // The slide's paragraph has a size of its own and no alignment, so it differs from the samples
    // in both.
    deck.addSlide(ft::pptxSlideXml(
        "<p:cSld><p:spTree>" +
        title("3", "<a:p><a:pPr indent=\"0\"/><a:r><a:rPr lang=\"en-US\" sz=\"4000\"/><a:t>Kept left</a:t></a:r></a:p>") +
        "</p:spTree></p:cSld>"));
    return deck.bytes();
}

TEST(NewSlide, TypedTitleLooksAsTheMasterViewDrawsItsLayoutWhenTheDeckHasNoMasterTextStyles)
{
    Window w;
    const QString file = w.path(QStringLiteral("samples.pptx"));
    {
        // Written and closed in this block before the file is opened.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(sampleStyledDeck());
    }
    (void)w.window->commands()->openFiles({file});
    spinUntil([&] { return w.active() && w.active()->session().path() == file && w.active()->isVisible(); }, 10000);
    TabEditor& tab = *w.active();
    QWidget& canvas = tab.area()->canvas();
    spinUntil([&] { return canvas.isVisible() && canvas.width() > 100; }, 5000);
    // A click on the slide's empty margin gives the canvas the keys, then Ctrl+M.
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(5, 5));
    w.press(Qt::Key_M, Qt::ControlModifier);
    ASSERT_EQ(tab.slides().slideIds().size(), 2u);
    const QString added = tab.slides().slideIds()[1];
    ASSERT_EQ(tab.slides().currentSlideId(), added);
    const QStringList children = Window::objectsOnCurrentSlide(tab);
    // The layout has the title alone, so the new slide has one object and it is the title.
    ASSERT_EQ(children.size(), 1u);

    // A click on the new title and typing, as a person does.
    const model::Vec2 middle = tab.controller().viewport().toView(model::Vec2{5000000, 1750000});
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(int(middle.x), int(middle.y)));
    QCoreApplication::processEvents();
    w.type(QStringLiteral("Typed"));
    ASSERT_EQ(Window::textOf(tab, children.front()), QStringLiteral("Typed"));

    // The resolver is made after the typing, from the document that holds the typed text.
    model::Resolver resolver(tab.controller().document().presentation());
    const auto settled = [&](const QString& id) {
        const auto resolved = resolver.resolveObject(id);
        // The paragraph must have at least one run, because the checks below read the first one.
        EXPECT_TRUE(resolved && resolved->body && !resolved->body->paragraphs.front()->runs.empty());
        return resolved->body->paragraphs.front();
    };
    const auto typed = settled(children.front());
    const model::ResolvedRunProps& run = *typed->runs.front()->props;
    // Alignment, size, font and colour all come from the layout's sample paragraph, as the typed
    // text states none of them.
    EXPECT_EQ(typed->props->align, model::ParagraphAlign::center);
    EXPECT_EQ(run.size, 3200);
    EXPECT_EQ(run.latin, QStringLiteral("Noto Sans"));
    EXPECT_EQ(run.color->rgb, 0x3A8C93);

    // The text that was there keeps its own look: no alignment of its own is left.
    const auto& deck = tab.controller().document().presentation();
    const auto kept = settled(model::childIdsOf(*deck.slide(tab.slides().slideIds()[0])).front());
    // The old slide had no alignment of its own, and it must not take on the centring of the
    // samples.
    EXPECT_EQ(kept->props->align, model::ParagraphAlign::left);
    EXPECT_EQ(kept->runs.front()->props->size, 4000);
}

// A deck whose master title is an empty placeholder, as a theme's master is: the
// alignment keys and Format menu entries in the master view, on the title clicked
// as a box, set the master's title look, and a new slide's title follows it.
TEST(MasterView, AlignmentOfAnEmptyMasterTitleReachesTheMasterAndTheNextNewSlide)
{
    namespace ft = formats::testing;
    const auto title = [](const QByteArray& id) {
        // The paragraph is empty and the list style too, so the title's look comes from elsewhere
        // in the master.
        return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + id + "\" name=\"Title\"/><p:cNvSpPr/><p:nvPr><p:ph type=\"title\"/>"
               "</p:nvPr></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"1000000\" y=\"1000000\"/><a:ext cx=\"8000000\" "
               "cy=\"1500000\"/></a:xfrm></p:spPr><p:txBody><a:bodyPr/><a:lstStyle/><a:p/></p:txBody></p:sp>";
    };
    ft::PptxPackageFixture fixture(0);
    fixture.put(ft::PptxPackageFixture::kMaster,
                ft::pptxMasterXml("<p:cSld><p:spTree>" + title("2") + "</p:spTree></p:cSld>"));
    fixture.put(ft::PptxPackageFixture::kLayout,
                ft::pptxLayoutXml("<p:cSld name=\"Title Only\"><p:spTree>" + title("2") + "</p:spTree></p:cSld>",
                                  "type=\"titleOnly\""));
    fixture.addSlide();
    Window w;
    const QString file = w.path(QStringLiteral("empty-master-title.pptx"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(fixture.bytes());
    }
    (void)w.window->commands()->openFiles({file});
    spinUntil([&] { return w.active() && w.active()->session().path() == file && w.active()->isVisible(); }, 10000);
    TabEditor& tab = *w.active();
    QWidget& canvas = tab.area()->canvas();
    spinUntil([&] { return canvas.isVisible() && canvas.width() > 100; }, 5000);

    // View › Slide master, a click on the master's tile, then on its title.
    w.chooseFromMenuBar(QStringLiteral("View"), {QStringLiteral("Slide master")});
    core::MasterViewController& master = *tab.parts().master();
    ASSERT_TRUE(master.active());
    const auto& before = tab.controller().document().presentation();
    const QString masterId = before.masters().front()->id();
    QString titleId;
    // Looked for among the master's own objects, so the layout's title is not taken by mistake.
    for (const auto& object : before.objectsUnder(*before.masters().front()))
        if (object->base().placeholder && object->base().placeholder->family() == model::PlaceholderFamily::title)
            titleId = object->id();
    ASSERT_FALSE(titleId.isEmpty());
    ASSERT_TRUE(tab.masterChrome() && tab.masterChrome()->panel());
    ux::UxInteractive* tile = tab.masterChrome()->panel()->tile(masterId);
    ASSERT_TRUE(tile);
    QTest::mouseClick(tile, Qt::LeftButton);
    // Both are waited for: the master as the current page and its title in the scene, as the click
    // needs it to be drawn.
    spinUntil([&] { return master.currentId() == masterId && tab.controller().scene()->objectFor(titleId); }, 5000);
    const model::Vec2 middle = tab.controller().viewport().toView(model::Vec2{5000000, 1750000});
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(int(middle.x), int(middle.y)));
    QCoreApplication::processEvents();
    // One click selects the title as a box. Opening its text would make the keys act on a caret
    // instead.
    ASSERT_EQ(tab.controller().selection().value().ids, QStringList{titleId});

    // What the master's title shows at its first level.
    const auto shown = [&]() -> std::optional<model::ParagraphAlign> {
        // Resolved anew at each call from the current document, so it shows what the last command
        // left.
        const auto resolved = model::Resolver(tab.controller().document().presentation()).resolveObject(titleId);
        if (!resolved || !resolved->body || resolved->body->paragraphs.empty())
            return std::nullopt;
        return resolved->body->paragraphs.front()->props->align;
    };
    struct Case {
        const char* label;
        Qt::Key key; // none: the Format menu's entry
        model::ParagraphAlign expected;
    };
    // No case asks for the alignment the one before it left, so each has to change something.
    const Case cases[] = {
        {"Ctrl+E", Qt::Key_E, model::ParagraphAlign::center},
        {"Ctrl+R", Qt::Key_R, model::ParagraphAlign::right},
        {"Ctrl+L", Qt::Key_L, model::ParagraphAlign::left},
        {"Align text right", Qt::Key_unknown, model::ParagraphAlign::right},
        {"Center text", Qt::Key_unknown, model::ParagraphAlign::center},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.key == Qt::Key_unknown)
            w.chooseFromMenuBar(QStringLiteral("Format"), {QString::fromLatin1(c.label)});
        else
            w.press(c.key, Qt::ControlModifier);
        (void)QTest::qWaitFor([&] { return shown() == c.expected; }, 2000);
        EXPECT_EQ(shown(), c.expected);
        const auto now = tab.controller().document().presentation().find<model::ShapeObject>(titleId);
        ASSERT_TRUE(now && now->text());
        // The command must set the look and leave the placeholder empty, without an invisible text
        // put in to carry it.
        EXPECT_TRUE(now->text()->isBlank()) << "the placeholder took text";
    }

    // Done, then a new slide: its title is centred as the master's now is.
    tab.masterChrome()->banner()->bar()->noticeProps().actions.front().onPressed();
    ASSERT_FALSE(master.active());
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(5, 5));
    w.press(Qt::Key_M, Qt::ControlModifier);
    ASSERT_EQ(tab.slides().slideIds().size(), 2u);
    const QStringList children = Window::objectsOnCurrentSlide(tab);
    ASSERT_EQ(children.size(), 1u);
    // The slide view lays the slide out anew once the master's panel has gone.
    spinUntil([&] { return tab.controller().scene()->objectFor(children.front()) != nullptr; }, 5000);
    // The canvas gets its old size back when the panel goes, so the place to click is worked out
    // after everything has come to rest.
    apptest::untilRested();
    const model::Vec2 onSlide = tab.controller().viewport().toView(model::Vec2{5000000, 1750000});
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(int(onSlide.x), int(onSlide.y)));
    QCoreApplication::processEvents();
    w.type(QStringLiteral("Typed"));
    ASSERT_EQ(Window::textOf(tab, children.front()), QStringLiteral("Typed"));
    const auto typed = model::Resolver(tab.controller().document().presentation()).resolveObject(children.front());
    ASSERT_TRUE(typed && typed->body && !typed->body->paragraphs.empty());
    // Centred was the last alignment given to the master's title, so the new slide must have taken
    // it from there.
    EXPECT_EQ(typed->body->paragraphs.front()->props->align, model::ParagraphAlign::center);
}


TEST(HeaderAndFooter, TheDialogNamesTheSlidesWhoseLayoutAndMasterHoldNoFooterBoxAndApplyToAllFillsTheOthers)
{
    namespace ft = formats::testing;
    // Slide 1 on the fixture's master, which holds no footer box; slide 2 on a
    // second master that has one.
    ft::PptxPackageFixture deck(0);
    const QString footed = deck.addMaster(ft::pptxMasterXml(
        "<p:cSld><p:spTree><p:sp><p:nvSpPr><p:cNvPr id=\"3\" name=\"Footer\"/><p:cNvSpPr/><p:nvPr>"
        "<p:ph type=\"ftr\" idx=\"11\"/></p:nvPr></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"4000000\" y=\"6300000\"/>"
        "<a:ext cx=\"4000000\" cy=\"400000\"/></a:xfrm></p:spPr><p:txBody><a:bodyPr/><a:p/></p:txBody></p:sp>"
        "</p:spTree></p:cSld>"));
    // The layout itself is blank, so for slide 2 the footer box comes from the master alone.
    const QString footedLayout = deck.addLayout(footed, ft::pptxLayoutXml(ft::kEmptyShapeTree, "type=\"blank\""));
    // Added without a layout, so it goes on the fixture's own one and has no footer box to draw
    // on.
    deck.addSlide();
    deck.addSlide(ft::pptxSlideXml(), footedLayout);

    Window w;
    const QString file = w.path(QStringLiteral("masters.pptx"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(deck.bytes());
    }
    (void)w.window->commands()->openFiles({file});
    spinUntil([&] { return w.active() && w.active()->session().path() == file && w.active()->isVisible(); }, 10000);
    TabEditor& tab = *w.active();
    ASSERT_EQ(tab.slides().slideIds().size(), 2u);

    w.chooseFromMenuBar(QStringLiteral("Insert"), {QStringLiteral("Header and footer…")});
    ux::UxDialog* dialog = nullptr;
    spinUntil([&] { return (dialog = w.host.findChild<ux::UxDialog*>()) != nullptr && dialog->isVisible(); }, 5000);
    ASSERT_TRUE(dialog);
    auto* note = dialog->findChild<ox::KitText*>(QStringLiteral("footer-without-boxes"));
    ASSERT_TRUE(note) << "the dialog says nothing of the slide that cannot take a footer";
    // The number at the end is the slide's number and not a count: it is slide 1 that has no
    // boxes.
    EXPECT_EQ(note->props().text, QStringLiteral("These slides show no footer because their layout and master have no "
                                                 "footer, date or number boxes: 1"));
    EXPECT_TRUE(note->isVisible());

    // The footer box ticked and its text typed, then Apply to all, by the mouse.
    auto* footerBox = dialog->findChild<ux::UxCheckbox*>(QStringLiteral("footer-footer"));
    ASSERT_TRUE(footerBox);
    // Near the left edge of the control, where the box itself is, at half its height.
    QTest::mouseClick(footerBox, Qt::LeftButton, {}, QPoint(8, footerBox->height() / 2));
    QCoreApplication::processEvents();
    auto* field = dialog->findChild<ux::UxTextField*>(QStringLiteral("footer-text"));
    // The text field must have come alive with the tick, as a person could not type into it
    // before.
    ASSERT_TRUE(field && field->isEnabled());
    auto* line = field->findChild<QLineEdit*>();
    ASSERT_TRUE(line);
    QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(line->width() / 2, line->height() / 2));
    QTest::keyClicks(line, QStringLiteral("Q3 review"));
    ux::UxButton* toAll = nullptr;
    for (ux::UxButton* button : dialog->actionButtons())
        if (button->buttonProps().label == QStringLiteral("Apply to all"))
            toAll = button;
    ASSERT_TRUE(toAll);
    QTest::mouseClick(toAll, Qt::LeftButton);
    // Waited for on slide 2, the one that can take a footer.
    spinUntil([&] { return core::FooterSettings::read(tab.controller().document().presentation(),
                                                      tab.slides().slideIds()[1]).footer; }, 5000);
    const auto& presentation = tab.controller().document().presentation();
    EXPECT_EQ(core::FooterSettings::read(presentation, tab.slides().slideIds()[1]).footerText, QStringLiteral("Q3 review"));
    // Slide 1 is still without boxes afterwards, so applying to all did not make any for it.
    EXPECT_EQ(core::FooterOps::slidesWithoutFooterBoxes(presentation), (QList<int>{1}));
}

} // namespace window_commands_test
