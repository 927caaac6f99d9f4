// The master view as a user works it: the window's master commands on a deck made
// from the theme library, the master panel and banner, the page menus, and the
// user's saved themes.
#include "core/app/editor_parts.h"
#include "core/app/workspace/files_channel.h"
#include "core/app/workspace/open_tabs_store.h"
#include "core/app/workspace/workspace_bloc.h"
#include "core/app/workspace/workspace_events.h"
#include "core/app/workspace_tab_parts.h"
#include "core/documents/document_session.h"
#include "core/documents/recents_store.h"
#include "core/master_edit/master_ops.h"
#include "core/master_edit/template_files.h"
#include "core/master_edit/user_themes.h"
#include "core/tests/session_support.h"
#include "core/themes/app_themes.h"
#include "desktop/app/app_menus.h"
#include "desktop/app/pellavo_window.h"
#include "desktop/app/tab_editor.h"
#include "desktop/app/workspace_prompts.h"
#include "desktop/app/workspace_view.h"
#include "desktop/features/master/master_actions.h"
#include "desktop/features/master/master_dialogs.h"
#include "desktop/features/master/master_menus.h"
#include "desktop/features/master/master_panel.h"
#include "desktop/features/master/master_view_chrome.h"
#include "desktop/features/master/theme_editor_dialog.h"
#include "desktop/features/fonts/font_picker_panel.h"
#include "desktop/features/properties/text_scale.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/desktop_adapters.h"
#include "desktop/tests/desktop_support.h"
#include "desktop/tests/themed_window.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/scene/editor_scene.h"
#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/tests/emoji_at_limit.h"
#include "model/tests/real_deck.h"
#include "render/frames/frame_clock.h"
#include "render/fonts/font_registry.h"
#include "render/fonts/system_fonts.h"
#include "render/slide/slide_renderer.h"
#include "model/style/fill.h"
#include "model/style/color.h"
#include "model/theme/deck_theme.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/color/ux_toolbar_color_button.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/fields/ux_dropdown.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/forms/ux_checkbox.h"
#include "ux_kit/menu/ux_context_menu.h"
#include "ux_kit/notices/ux_notice_bar.h"
#include "ux_kit/toasts/ux_toast.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace master_view_test {

using namespace pellavo;
using namespace pellavo::desktop;
using desktop::apptest::awaitFuture;
using desktop::apptest::spinUntil;
using C = AppCommand;

std::shared_ptr<const core::AppThemes> library()
{
    return apptest::themeLibrary();
}

// The themed window with the dialogs it has shown.
struct ThemedWindow : apptest::ThemedWindow {
    [[nodiscard]] MasterActions& masters() const { return *window->masterCommands(); }
    // Goes through the session on each call, so a call made after an edit reads the edited
    // document.
    [[nodiscard]] const model::Presentation& deck(TabEditor& tab) const { return tab.session().state().current(); }
    [[nodiscard]] QStringList toastTexts() const
    {
        QStringList out;
        // The order of the toasts is kept; the tests take back() for the one shown last.
        for (const auto& toast : toasts.toasts())
            out << toast.message;
        return out;
    }
    // The newest dialog: one answered just before may linger until the event loop deletes it.
    ux::UxDialog* dialog()
    {
        // Searches the window's children for a dialog that was not handed out before and remembers
        // it, so successive calls give successive dialogs. If several are new, the last in child
        // order wins. The search is repeated while the event loop turns, as a dialog may open
        // late; when none comes up within the limit the result is null and nothing is remembered.
        ux::UxDialog* found = nullptr;
        spinUntil([&] {
            for (ux::UxDialog* d : host.findChildren<ux::UxDialog*>())
                if (std::none_of(shownBefore.begin(), shownBefore.end(), [d](const QPointer<ux::UxDialog>& p) { return p == d; }))
                    found = d;
            return found != nullptr;
        }, 5000);
        if (found)
            shownBefore.push_back(found);
        return found;
    }
    // Calls the button's handler directly, without a mouse. The index counts from 0 in the order
    // of the dialog's buttons, so what it means depends on the dialog: 1 confirms a name dialog,
    // while the footer dialog is answered with 2.
    void press(ux::UxDialog* shown, int index) { shown->actionButtons().at(size_t(index))->buttonProps().onPressed(); }
    // F2 on the panel: the rename dialog of its current page, with its name field.
    std::pair<ux::UxDialog*, NameContent*> renameWithF2(MasterPanel& panel)
    {
        panel.setFocus();
        QTest::keyClick(&panel, Qt::Key_F2);
        // Without a dialog both halves are null, and with a dialog that has no name field the
        // second one is. The callers assert both before they use them.
        ux::UxDialog* shown = dialog();
        return {shown, shown ? shown->findChild<NameContent*>() : nullptr};
    }

    // Held weakly: a later dialog may take a deleted one's address.
    std::vector<QPointer<ux::UxDialog>> shownBefore;
};

// Reads the first master without a check, so the deck must have at least one.
QString masterOf(const model::Presentation& deck)
{
    return deck.masters().front()->id();
}

// The ids in the master's own order: a position in this list is the layout's place under its
// master.
QStringList layoutsOf(const model::Presentation& deck)
{
    return deck.masters().front()->layoutIds();
}

// The My themes submenu of the window's menus as they are built now, or none.
std::optional<ux::UxSubmenu> myThemesMenu(const PellavoWindow& window)
{
    // The model is built anew from the window's present records, so a call after a theme was saved
    // or deleted shows the change. Commands get a handler that does nothing, since the caller just
    // looks at the entries.
    const MenuTexts texts{englishAppTexts(), ux::desktopOxLocalizationsOf(nullptr), coreTextsOf(nullptr)};
    const auto model = buildMenuModel(window.menuRecords(), texts, ox::OxTargetPlatform::linuxDesktop, [](AppCommand) {});
    std::optional<ux::UxSubmenu> mine;
    // Held in a std::function so that the lambda can call itself for nested submenus. The match is
    // copied into the result, because the model it was found in dies with this function.
    std::function<void(const std::vector<ux::UxMenuEntry>&)> find = [&](const std::vector<ux::UxMenuEntry>& entries) {
        for (const auto& entry : entries)
            if (const auto* sub = std::get_if<ux::UxSubmenu>(&entry)) {
                if (sub->label == QStringLiteral("My themes"))
                    mine = *sub;
                find(sub->entries);
            }
    };
    for (const auto& menu : model.entries)
        find(menu.entries);
    return mine;
}

TEST(MasterActions, NewLayoutsLandAfterTheEditedOneOrAtTheEndAndTheHundredAndFirstIsRefusedQuietly)
{
    ThemedWindow w;
    TabEditor& tab = w.newDeck();
    ASSERT_TRUE(w.masters().toggleMasterView());
    core::MasterViewController& master = *tab.parts().master();
    const QStringList before = layoutsOf(w.deck(tab));
    ASSERT_GE(before.size(), 2);
    // The page being edited decides where a new layout goes. With layout 0 selected it lands at
    // index 1; with the master selected, as further down, it goes to the end.
    master.select(before[0]);
    const auto added = w.masters().newLayout();
    ASSERT_TRUE(added);
    EXPECT_EQ(layoutsOf(w.deck(tab)).indexOf(*added), 1) << "right after the edited layout";
    EXPECT_EQ(master.currentId(), added) << "the view moves to it";
    master.select(masterOf(w.deck(tab)));
    const auto atEnd = w.masters().newLayout();
    ASSERT_TRUE(atEnd);
    EXPECT_EQ(layoutsOf(w.deck(tab)).back(), *atEnd) << "with the master edited, at the end";
    EXPECT_EQ(w.deck(tab).find<model::Layout>(*atEnd)->name(), QStringLiteral("Custom layout"));

    // Fills the master up to 100 layouts. The assertion also ends the loop when an insertion is
    // refused too early; without it the size would stop growing and the loop would not end.
    while (layoutsOf(w.deck(tab)).size() < 100)
        ASSERT_TRUE(w.masters().newLayout());
    // Creating and duplicating are both tried at the limit, and the unchanged revision shows that
    // neither left a step in the document, not even an empty one.
    const int64_t revision = tab.session().state().revision();
    EXPECT_FALSE(w.masters().newLayout());
    EXPECT_FALSE(w.masters().duplicateLayout(layoutsOf(w.deck(tab)).front()));
    EXPECT_EQ(tab.session().state().revision(), revision);
    EXPECT_TRUE(w.toastTexts().isEmpty()) << "the limit ends the command quietly";
}

TEST(MasterActions, DeletingLayoutsRefusesTheLastAndAsksForOneInUse)
{
    ThemedWindow w;
    TabEditor& tab = w.newDeck();
    ASSERT_TRUE(w.masters().toggleMasterView());
    const QStringList layouts = layoutsOf(w.deck(tab));
    // Down to one layout: the unused ones go without a question.
    const QString kept = *tab.parts().master()->currentId();
    // Walks the list taken before the first deletion, because the master's own list shrinks with
    // each pass. Nobody answers a dialog here, so a deletion that asked could not come back as
    // true.
    for (const QString& id : layouts)
        if (id != kept) {
            EXPECT_TRUE(awaitFuture(w.masters().deleteLayout(id))) << id.toStdString();
        }
    ASSERT_EQ(layoutsOf(w.deck(tab)), QStringList{kept});
    // The command itself refuses the last layout and says so in a toast. The same rule shows a
    // second time below, as a disabled entry in the page's menu.
    EXPECT_FALSE(awaitFuture(w.masters().deleteLayout(kept)));
    EXPECT_EQ(layoutsOf(w.deck(tab)), QStringList{kept}) << "the only layout stays";
    EXPECT_EQ(w.toastTexts(), QStringList{QStringLiteral("The slide master needs at least one layout.")});
    // Its menu offers the deletion disabled.
    const auto menu = masterPageMenu(*englishAppTexts(), w.masters(), w.deck(tab), kept);
    bool sawDelete = false;
    for (const auto& entry : menu)
        if (const auto* item = std::get_if<ux::UxMenuItem>(&entry); item && item->label == QStringLiteral("Delete layout")) {
            sawDelete = true;
            EXPECT_FALSE(item->enabled);
            EXPECT_FALSE(item->canChoose());
        }
    EXPECT_TRUE(sawDelete);
}

TEST(MasterActions, ALayoutUsedByThreeSlidesAsksWithTheirCountAndItsSuccessor)
{
    ThemedWindow w;
    // The title slide and three new slides on the layout the new ones take.
    TabEditor& tab = w.newDeck(4);
    const auto& deck = w.deck(tab);
    const QString title = deck.slides().front()->layoutId();
    const QString used = deck.slides().back()->layoutId();
    ASSERT_NE(title, used);
    // Of the four slides the first is on the title layout, which the line before proves to be a
    // different one, so three are left on this layout. The count returns in the text of the
    // question.
    ASSERT_EQ(core::MasterOps::slidesUsing(deck, used), 3);
    const auto question = deleteLayoutQuestion(*englishAppTexts(), deck, used);
    ASSERT_TRUE(question);
    // Asked while the layout still exists. The message of the dialog and the layouts of the slides
    // after the deletion are both checked against this one answer.
    const auto successor = core::MasterOps::replacementFor(deck, used);
    ASSERT_TRUE(successor);
    const QString successorName = deck.find<model::Layout>(*successor)->name();
    EXPECT_EQ(question->second, QStringLiteral("3 slides use this layout and will switch to “") + successorName
                                    + QStringLiteral("”. No content is lost."));
    EXPECT_EQ(question->first,
              QStringLiteral("Delete the layout “") + deck.find<model::Layout>(used)->name() + QStringLiteral("”?"));

    ASSERT_TRUE(w.masters().toggleMasterView());
    // The future stays open until the dialog is answered. It is kept and waited for after the
    // press; waiting for it here would leave nobody to press the button.
    auto asked = w.masters().deleteLayout(used);
    ux::UxDialog* shown = w.dialog();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->props().message, question->second);
    w.press(shown, 1);
    EXPECT_TRUE(awaitFuture(asked));
    const auto after = w.deck(tab).slides();
    EXPECT_EQ(after.front()->layoutId(), title);
    // Starts at 1, as the title slide keeps its layout and just the three slides after it change
    // over.
    for (size_t i = 1; i < after.size(); ++i)
        EXPECT_EQ(after[i]->layoutId(), *successor);
    EXPECT_EQ(tab.parts().master()->currentId(), masterOf(w.deck(tab))) << "the view moved to the master";
}

TEST(MasterActions, HeaderAndFooterInMasterViewActsOnThePanelsSlide)
{
    ThemedWindow w;
    TabEditor& tab = w.newDeck(2);
    const QString second = tab.slides().slideIds()[1];
    // The second slide is made current before the master view opens. It stays the panel's current
    // slide while a layout is being edited, and it is the one that has to receive the footer.
    tab.slides().goTo(second);
    ASSERT_TRUE(w.masters().toggleMasterView());
    const QString page = *tab.parts().master()->currentId();
    // Taken before the command and compared at the end, so a footer written to the edited page in
    // place of the slide would be noticed.
    const auto pageBefore = w.deck(tab)[page];
    auto done = w.masters().headerFooter();
    ux::UxDialog* shown = w.dialog();
    ASSERT_TRUE(shown);
    auto* content = shown->findChild<FooterContent*>();
    ASSERT_TRUE(content);
    content->setFooter(true);
    content->footerText().setText(QStringLiteral("Quarterly review"));
    // This button applies the settings to the current slide alone, as the check of the first slide
    // below confirms.
    w.press(shown, 2);
    EXPECT_TRUE(awaitFuture(done));
    const auto settings = core::FooterSettings::read(w.deck(tab), second);
    EXPECT_TRUE(settings.footer);
    EXPECT_EQ(settings.footerText, QStringLiteral("Quarterly review"));
    EXPECT_FALSE(core::FooterSettings::read(w.deck(tab), tab.slides().slideIds()[0]).footer) << "only the current slide";
    EXPECT_EQ(w.deck(tab)[page], pageBefore) << "the page being edited is untouched";
}

TEST(MasterActions, SavedThemesAskOnATakenNameAndKeepBothNumbersTheCopy)
{
    ThemedWindow w;
    TabEditor& tab = w.newDeck();
    (void)tab;
    const auto first = awaitFuture(w.masters().saveAsTheme(QStringLiteral("Blue")));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, QStringLiteral("blue"));
    // The save may answer before the list of saved themes has been renewed, so the list is waited
    // for separately.
    spinUntil([&] { return w.masters().userThemes().value().size() == 1; });
    EXPECT_TRUE(w.toastTexts().contains(QStringLiteral("Theme “Blue” saved.")));

    QStringList asked;
    // The callback below stands in for the dialog about a taken name. It reads this variable by
    // reference, so the rest of the test changes the reply by assigning to it.
    std::optional<SameName> answer = SameName::keepBoth;
    w.masters().askSameName = [&](const QString& name, const QString& alternative) {
        asked << name << alternative;
        return model::Future<std::optional<SameName>>::ready(answer);
    };
    // The name dialog answers "BLUE"; the taken name is asked about in any letter case.
    auto keepBoth = w.masters().saveAsTheme();
    ux::UxDialog* named = w.dialog();
    ASSERT_TRUE(named);
    auto* field = named->findChild<NameContent*>();
    ASSERT_TRUE(field);
    field->text().setText(QStringLiteral("BLUE"));
    w.press(named, 1);
    const auto copy = awaitFuture(keepBoth);
    ASSERT_TRUE(copy);
    // Name and alternative in turn. "BLUE" counts as taken although the saved theme is called
    // "Blue", and the name offered keeps the letters as they were typed and adds the number.
    EXPECT_EQ(asked, (QStringList{"BLUE", "BLUE 2"}));
    EXPECT_EQ(copy->name, QStringLiteral("BLUE 2"));
    EXPECT_NE(copy->id, first->id);

    answer = SameName::replace;
    asked.clear();
    auto replace = w.masters().saveAsTheme();
    named = w.dialog();
    named->findChild<NameContent*>()->text().setText(QStringLiteral("blue"));
    w.press(named, 1);
    const auto replaced = awaitFuture(replace);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->id, first->id) << "replace overwrites the theme of that name";
    model::WorkerPool reader{QStringLiteral("pellavo.template.read")};
    // Counted from the folder and not from the list in memory. A first save, a kept copy and a
    // replacement make two themes, because the replacement added none.
    EXPECT_EQ(awaitFuture(core::UserThemes::list(reader, w.masters().themesFolder())).size(), 2u);

    // No value at all stands for a question that was closed without a choice.
    answer = std::nullopt;
    auto dismissed = w.masters().saveAsTheme();
    named = w.dialog();
    named->findChild<NameContent*>()->text().setText(QStringLiteral("Blue"));
    w.press(named, 1);
    EXPECT_FALSE(awaitFuture(dismissed)) << "a dismissed question saves nothing";
}

TEST(MasterActions, ATakenNameIsAskedInADialogWhoseAnswersKeepBothReplaceOrSaveNothing)
{
    ThemedWindow w;
    w.newDeck();
    const auto first = awaitFuture(w.masters().saveAsTheme(QStringLiteral("Blue")));
    ASSERT_TRUE(first);
    model::WorkerPool reader{QStringLiteral("pellavo.template.read")};
    // Reads the folder on each call, so the numbers below are the themes on the disk: 1 after
    // Cancel, still 1 after Replace, 2 after Keep both.
    const auto themeCount = [&] { return awaitFuture(core::UserThemes::list(reader, w.masters().themesFolder())).size(); };
    // Save as "Blue" again through the name dialog; the question that follows is answered with `button`.
    const auto saveAgain = [&](int button) -> std::optional<core::UserTheme> {
        // Two dialogs follow one another, the first for the name and the second about the name
        // being taken. The save is waited for once both have been answered.
        auto saved = w.masters().saveAsTheme();
        ux::UxDialog* named = w.dialog();
        if (!named)
            return std::nullopt;
        named->findChild<NameContent*>()->text().setText(QStringLiteral("Blue"));
        w.press(named, 1);
        // The name dialog may still exist at this moment, but it has been handed out already, so
        // this call can return nothing but the question.
        ux::UxDialog* asked = w.dialog();
        EXPECT_TRUE(asked) << "no question about the taken name";
        if (!asked)
            return std::nullopt;
        EXPECT_EQ(asked->props().title, QStringLiteral("A theme named “Blue” already exists"));
        EXPECT_EQ(asked->props().message,
                  QStringLiteral("Replacing swaps its colors, fonts and layouts for these, and can’t be undone. "
                                 "Keeping both saves this one as “Blue 2”."));
        QStringList labels;
        for (const ux::UxButton* b : asked->actionButtons())
            labels << b->buttonProps().label;
        // The order is more than looks: press counts in it, so the calls below use 0 for Cancel, 1
        // for Replace and 2 for Keep both.
        EXPECT_EQ(labels, (QStringList{"Cancel", "Replace", "Keep both"}));
        w.press(asked, button);
        return awaitFuture(saved);
    };
    EXPECT_FALSE(saveAgain(0)) << "Cancel saves nothing";
    EXPECT_EQ(themeCount(), 1u);
    const auto replaced = saveAgain(1);
    ASSERT_TRUE(replaced) << "Replace";
    EXPECT_EQ(replaced->id, first->id) << "Replace overwrites the theme of that name";
    EXPECT_EQ(themeCount(), 1u);
    const auto both = saveAgain(2);
    ASSERT_TRUE(both) << "Keep both";
    EXPECT_EQ(both->name, QStringLiteral("Blue 2"));
    EXPECT_EQ(themeCount(), 2u);
}

TEST(MasterActions, TheTwoHundredAndFirstThemeIsRefusedWithAToastWhileOverwritingStillWorks)
{
    ThemedWindow w;
    w.newDeck();
    const auto base = awaitFuture(w.masters().saveAsTheme(QStringLiteral("Base")));
    ASSERT_TRUE(base);
    QFile source(base->path);
    // Starts at 1 because the theme Base is already there, so the copies bring the folder exactly
    // to the limit. They are put straight into the folder without a save command. QFile::copy does
    // not overwrite an existing file, so each copy needs a name of its own.
    for (int i = 1; i < core::UserThemes::kMaxThemes; ++i)
        ASSERT_TRUE(source.copy(core::UserThemes::pathFor(w.masters().themesFolder(), QStringLiteral("t%1").arg(i))));
    EXPECT_FALSE(awaitFuture(w.masters().saveAsTheme(QStringLiteral("One more"))));
    EXPECT_EQ(w.toastTexts().back(), QStringLiteral("You already have 200 saved themes. Delete one to save another."));
    // A full folder does not stand in the way here: writing over a theme leaves the number of
    // themes as it was.
    const auto again = awaitFuture(w.masters().saveAsTheme(QStringLiteral("Base")));
    ASSERT_TRUE(again) << "a theme of a taken name given outright overwrites";
    EXPECT_EQ(again->id, base->id);
}

TEST(MasterActions, AFileThatIsNoPackageIsNotATheme)
{
    ThemedWindow w;
    w.newDeck();
    const QString path = w.path(QStringLiteral("plain.otp"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("just text");
    file.close();
    // A path given outright needs no file dialog. The ending .otp is not enough to pass, as the
    // content decides.
    EXPECT_FALSE(awaitFuture(w.masters().importTheme(path)));
    EXPECT_EQ(w.toastTexts().back(),
              QStringLiteral("This file is not a theme or presentation template that Pellavo can open."));
}

TEST(MasterActions, AThemeFileThatCannotBeReadOrWrittenIsToldAndChangesNothing)
{
    ThemedWindow w;
    TabEditor& tab = w.newDeck();
    const auto blue = awaitFuture(w.masters().saveAsTheme(QStringLiteral("Blue")));
    ASSERT_TRUE(blue);
    const auto writeText = [](const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write("just text");
    };
    const QString notATheme = QStringLiteral("This file is not a theme or presentation template that Pellavo can open.");
    // Such a file chosen in the import dialog is refused before anything is written.
    const QString picks = w.path(QStringLiteral("picks"));
    QDir().mkpath(picks);
    writeText(picks + QStringLiteral("/plain.otp"));
    // Answers the import dialog from a folder that holds just the one text file.
    ProofFileDialogs files(picks, std::nullopt);
    // A second set of commands with file dialogs of its own. It shares the window's themes folder
    // and toasts, so its effects can be read through the window.
    MasterActions actions([&]() -> DocumentTab* { return w.window->workspace()->activeEditor(); }, &files, &w.toasts,
                          [&]() -> QWidget* { return w.window; }, w.masters().themesFolder());
    model::WorkerPool reader{QStringLiteral("pellavo.template.read")};
    const auto listed = [&] { return awaitFuture(core::UserThemes::list(reader, w.masters().themesFolder())).size(); };
    // The theme Blue is in the folder already, so the count is compared with what it was before
    // and not with zero.
    const size_t themesBefore = listed();
    EXPECT_FALSE(awaitFuture(actions.importTheme()));
    EXPECT_EQ(w.toastTexts().back(), notATheme) << "imported";
    EXPECT_EQ(listed(), themesBefore);

    // A plain file where the export's folder must be.
    const QString blocker = w.path(QStringLiteral("blocker"));
    writeText(blocker);
    // The folder part of this path is an ordinary file, so nothing can be created beneath it. The
    // write fails whatever rights the test runs with, which a folder that is merely read-only
    // would not guarantee.
    w.dialogs.nextSavePath = blocker + QStringLiteral("/Blue.otp");
    EXPECT_FALSE(awaitFuture(w.masters().exportUserTheme(*blue)));
    EXPECT_EQ(w.toastTexts().back(), QStringLiteral("Could not export the theme."));

    // The saved theme's file turned to text since it was listed: applying it changes nothing.
    writeText(blue->path);
    // Taken right before the attempt: a theme that cannot be read must not leave a new revision in
    // the open deck.
    const int64_t revision = tab.session().state().revision();
    EXPECT_FALSE(awaitFuture(w.masters().applyUserTheme(*blue)));
    EXPECT_EQ(w.toastTexts().back(), notATheme) << "applied";
    EXPECT_EQ(tab.session().state().revision(), revision);
}

TEST(MasterMenus, WithoutSavedThemesMyThemesHoldsTheNoticeADividerAndImport)
{
    ThemedWindow w;
    w.newDeck();
    const MenuRecords records = w.window->menuRecords();
    ASSERT_TRUE(records.masters);
    EXPECT_FALSE(records.masters->masterViewActive);
    const auto mine = myThemesMenu(*w.window);
    ASSERT_TRUE(mine);
    ASSERT_EQ(mine->entries.size(), 3u);
    const auto* none = std::get_if<ux::UxMenuItem>(&mine->entries[0]);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->label, QStringLiteral("No saved themes"));
    EXPECT_FALSE(none->enabled);
    EXPECT_TRUE(std::holds_alternative<ux::UxMenuDivider>(mine->entries[1]));
    const auto* import = std::get_if<ux::UxMenuItem>(&mine->entries[2]);
    ASSERT_TRUE(import);
    EXPECT_EQ(import->label, QStringLiteral("Import theme…"));

    w.window->run(C::slideMaster);
    // The records are asked for again, since those taken at the start of the test describe the
    // window before the command.
    EXPECT_TRUE(w.window->menuRecords().masters->masterViewActive) << "the check follows the view";
}

// A saved theme under My themes: its entry applies it to the open deck, Export and
// Delete hold it too; Delete asks first.
TEST(MasterMenus, MyThemesAppliesExportsAndDeletesTheSavedThemeChosen)
{
    ThemedWindow w;
    TabEditor& tab = w.newDeck();
    const QString master = masterOf(w.deck(tab));
    const core::ThemeEdit start = core::ThemeEdit::forMaster(w.deck(tab), master);
    // Gives accent 1 a colour by which the theme can be recognised later. That a new deck does not
    // have it anyway is asserted before the theme is applied.
    ASSERT_TRUE(w.masters().editTheme(start.copyWith({.colors = start.colors.withSlot(model::ThemeSlot::accent1, 0x00AA55)})));
    const auto saved = awaitFuture(w.masters().saveAsTheme(QStringLiteral("Green")));
    ASSERT_TRUE(saved);
    spinUntil([&] { return w.masters().userThemes().value().size() == 1; });
    // The new deck becomes the open one. The first deck has the colour already, so applying the
    // theme there would prove nothing.
    TabEditor& other = w.newDeck();
    // The entry `label` of My themes, under `submenu` when given.
    const auto entry = [&](const QString& submenu, const QString& label) -> std::function<void()> {
        // Builds the menu on each call and returns a copy of the entry's handler, which outlives
        // the menu it came from. An empty function means that there is no such entry; the end of
        // the test uses that to show that the theme is gone.
        const auto mine = myThemesMenu(*w.window);
        if (!mine)
            return nullptr;
        const std::vector<ux::UxMenuEntry>* within = &mine->entries;
        if (!submenu.isEmpty())
            for (const auto& e : mine->entries)
                if (const auto* sub = std::get_if<ux::UxSubmenu>(&e); sub && sub->label == submenu)
                    within = &sub->entries;
        for (const auto& e : *within)
            if (const auto* item = std::get_if<ux::UxMenuItem>(&e); item && item->label == label)
                return item->onSelected;
        return nullptr;
    };
    const auto accentOf = [&](TabEditor& t) {
        return core::ThemeEdit::forMaster(w.deck(t), masterOf(w.deck(t))).colors.rgbOf(model::ThemeSlot::accent1);
    };
    ASSERT_NE(accentOf(other), 0x00AA55);

    const auto apply = entry({}, QStringLiteral("Green"));
    ASSERT_TRUE(apply) << "My themes lists no Green";
    // The handler starts the work and returns nothing to wait for, so the test watches the
    // document instead. The result of the wait is dropped, because the expectation after it
    // reports a timeout with a clearer message.
    apply();
    (void)QTest::qWaitFor([&] { return accentOf(other) == 0x00AA55; }, 5000);
    EXPECT_EQ(accentOf(other), 0x00AA55) << "the theme chosen is applied to the open deck";

    const auto exportGreen = entry(QStringLiteral("Export theme"), QStringLiteral("Green"));
    ASSERT_TRUE(exportGreen) << "Export holds no Green";
    const QString exported = w.path(QStringLiteral("exported.otp"));
    w.dialogs.nextSavePath = exported;
    exportGreen();
    (void)QTest::qWaitFor([&] { return QFileInfo::exists(exported); }, 5000);
    EXPECT_TRUE(QFileInfo::exists(exported)) << "the theme chosen is exported";

    const auto deleteGreen = entry(QStringLiteral("Delete theme"), QStringLiteral("Green"));
    ASSERT_TRUE(deleteGreen) << "Delete holds no Green";
    deleteGreen();
    ux::UxDialog* asked = w.dialog();
    ASSERT_TRUE(asked) << "Delete does not ask";
    EXPECT_TRUE(QFileInfo::exists(saved->path)) << "deleted before the answer";
    // The confirming button is the last one, hence the size less one.
    w.press(asked, int(asked->actionButtons().size()) - 1);
    (void)QTest::qWaitFor([&] { return !QFileInfo::exists(saved->path); }, 5000);
    EXPECT_FALSE(QFileInfo::exists(saved->path)) << "the theme chosen is deleted";
    (void)QTest::qWaitFor([&] { return w.masters().userThemes().value().empty(); }, 5000);
    EXPECT_FALSE(entry({}, QStringLiteral("Green"))) << "My themes still lists it";
}

TEST(MasterMenus, AMastersMenuIsNewLayoutADividerAndPlaceholdersWithoutPicture)
{
    ThemedWindow w;
    TabEditor& tab = w.newDeck();
    const QString master = masterOf(w.deck(tab));
    tab.parts().master()->select(master);
    const auto menu = masterPageMenu(*englishAppTexts(), w.masters(), w.deck(tab), master);
    ASSERT_EQ(menu.size(), 3u);
    // std::get throws when the entry is of another kind, so a changed order of the menu fails the
    // test here as well.
    EXPECT_EQ(std::get<ux::UxMenuItem>(menu[0]).label, QStringLiteral("New layout"));
    EXPECT_TRUE(std::holds_alternative<ux::UxMenuDivider>(menu[1]));
    const auto& insert = std::get<ux::UxSubmenu>(menu[2]);
    EXPECT_EQ(insert.label, QStringLiteral("Insert placeholder"));
    for (const auto& entry : insert.entries)
        EXPECT_NE(std::get<ux::UxMenuItem>(entry).label, QStringLiteral("Picture"));
    // A layout's menu carries the layout commands and the master objects switch.
    const QString layout = layoutsOf(w.deck(tab)).front();
    tab.parts().master()->select(layout);
    const auto layoutMenu = masterPageMenu(*englishAppTexts(), w.masters(), w.deck(tab), layout);
    // Collects plain items alone: dividers and the placeholder submenu are passed over and do not
    // appear in the expected list.
    QStringList labels;
    for (const auto& entry : layoutMenu)
        if (const auto* item = std::get_if<ux::UxMenuItem>(&entry))
            labels << item->label;
    EXPECT_EQ(labels, (QStringList{"New layout", "Duplicate layout", "Rename layout…", "Delete layout",
                                   "Show slide master objects"}));
}

TEST(MasterMenus, ShowSlideMasterObjectsSwitchesTheLayoutsOwnSettingAndItsCheck)
{
    ThemedWindow w;
    TabEditor& tab = w.newDeck();
    const QString layout = layoutsOf(w.deck(tab)).front();
    const QString other = layoutsOf(w.deck(tab)).back();
    ASSERT_NE(layout, other);
    ASSERT_TRUE(w.masters().toggleMasterView());
    tab.parts().master()->select(layout);
    // The switch as the layout's menu offers it.
    const auto switchOf = [&] {
        // Builds the menu on each call, so the item's check shows the setting after the latest
        // change. Without such an entry a failure is recorded and an empty item is returned.
        for (const auto& entry : masterPageMenu(*englishAppTexts(), w.masters(), w.deck(tab), layout))
            if (const auto* item = std::get_if<ux::UxMenuItem>(&entry);
                item && item->label == QStringLiteral("Show slide master objects"))
                return *item;
        ADD_FAILURE() << "the layout's menu has no master objects switch";
        return ux::UxMenuItem{};
    };
    // The layout has to start with the master's objects shown, as the test counts on the first
    // choice hiding them and the second bringing them back.
    ASSERT_TRUE(w.deck(tab).find<model::Layout>(layout)->showMasterObjects());
    EXPECT_EQ(switchOf().checked, std::optional<bool>(true));
    const int64_t revision = tab.session().state().revision();
    switchOf().onSelected();
    EXPECT_FALSE(w.deck(tab).find<model::Layout>(layout)->showMasterObjects()) << "chosen once: hidden";
    EXPECT_EQ(switchOf().checked, std::optional<bool>(false));
    EXPECT_TRUE(w.deck(tab).find<model::Layout>(other)->showMasterObjects()) << "another layout keeps its own";
    EXPECT_EQ(tab.session().state().revision(), revision + 1) << "one step";
    switchOf().onSelected();
    EXPECT_TRUE(w.deck(tab).find<model::Layout>(layout)->showMasterObjects()) << "chosen again: shown";
    EXPECT_EQ(switchOf().checked, std::optional<bool>(true));
}

TEST(MasterPanel, TilesSayWhatEachPageIsAndHowManySlidesUseALayout)
{
    namespace real = model::testing::real;
    // One master without a name, two layouts under it and one slide on the second layout. So l1
    // has no slides, l2 has one, and the master covers slide 1.
    const model::Presentation deck = real::unchecked(
        {real::root({"s1"}, {"m1"}), real::theme("t1"),
         model::makeRef<model::Master>(QStringLiteral("m1"), QString(), QStringLiteral("t1"), model::ColorMap{}, nullptr,
                                       QStringList{}, QStringList{"l1", "l2"}),
         real::layout("l1", "m1"), real::layout("l2", "m1"), real::slide("s1", "l2")});
    const auto tiles = masterPanelTiles(*englishAppTexts(), deck, QStringLiteral("l2"));
    // The master's tile comes first and its layouts follow in their order, so tiles 0, 1 and 2 are
    // m1, l1 and l2. A layout is set 16 further in than its master, and its preview is 120 wide
    // against 150.
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0].title, QStringLiteral("Slide master")) << "a master without a name";
    EXPECT_EQ(tiles[0].subtitle, QStringLiteral("Master 1 · slides 1"));
    EXPECT_EQ(tiles[0].indent, 0);
    EXPECT_EQ(tiles[0].previewWidth, 150);
    EXPECT_EQ(tiles[1].subtitle, QStringLiteral("No slides"));
    EXPECT_EQ(tiles[2].subtitle, QStringLiteral("1 slide"));
    EXPECT_EQ(tiles[2].indent, 16);
    EXPECT_EQ(tiles[2].previewWidth, 120);
    EXPECT_TRUE(tiles[2].selected);
    EXPECT_FALSE(tiles[1].selected);
    EXPECT_FALSE(tiles[0].selected) << "the master marked while its layout is chosen";
    EXPECT_TRUE(tiles[2].semanticLabel.endsWith(QStringLiteral(", 1 slide")));
    // The same deck with the master chosen: the mark stays on the chosen page and does not spread
    // to the layouts beneath it.
    const auto masterChosen = masterPanelTiles(*englishAppTexts(), deck, QStringLiteral("m1"));
    ASSERT_EQ(masterChosen.size(), 3u);
    EXPECT_TRUE(masterChosen[0].selected) << "the chosen master is not marked";
    EXPECT_FALSE(masterChosen[2].selected);
}

TEST(MasterPanel, MastersOfOneNameSayTheirPlaceAndTheSlidesOnThem)
{
    namespace real = model::testing::real;
    // The masters share name and theme and differ in their id and their one layout, so the title
    // cannot tell them apart and the subtitle has to.
    const auto master = [](const char* id, const char* layout) {
        return model::makeRef<model::Master>(QString::fromLatin1(id), QStringLiteral("Office Theme"),
                                             QStringLiteral("t1"), model::ColorMap{}, nullptr, QStringList{},
                                             QStringList{QString::fromLatin1(layout)});
    };
    // Slides 1, 2, 3 and 5 are on the first master, slide 4 is on the second and none is on the
    // third. Neighbouring numbers are drawn together as 1–3, while 5 stands alone because 4
    // belongs to another master.
    const model::Presentation deck = real::unchecked(
        {real::root({"s1", "s2", "s3", "s4", "s5"}, {"m1", "m2", "m3"}), real::theme("t1"), master("m1", "l1"),
         master("m2", "l2"), master("m3", "l3"), real::layout("l1", "m1"), real::layout("l2", "m2"),
         real::layout("l3", "m3"), real::slide("s1", "l1"), real::slide("s2", "l1"), real::slide("s3", "l1"),
         real::slide("s4", "l2"), real::slide("s5", "l1")});
    const auto tiles = masterPanelTiles(*englishAppTexts(), deck, std::nullopt);
    ASSERT_EQ(tiles.size(), 6u);
    // With one layout to each master, masters and layouts take turns among the six tiles, which
    // puts the masters at 0, 2 and 4.
    const std::vector<std::pair<size_t, QString>> masters{
        {0, QStringLiteral("Master 1 · slides 1–3, 5")}, {2, QStringLiteral("Master 2 · slides 4")},
        {4, QStringLiteral("Master 3 · no slides")}};
    for (const auto& [at, subtitle] : masters) {
        EXPECT_EQ(tiles[at].title, QStringLiteral("Office Theme"));
        EXPECT_EQ(tiles[at].subtitle, subtitle);
        EXPECT_TRUE(tiles[at].semanticLabel.endsWith(subtitle)) << tiles[at].semanticLabel.toStdString();
    }
}

TEST(MasterPanel, AZeroHeightSlidePreviewsAtSixteenToNine)
{
    // Comes before the widgets below, as Qt needs its application object before the first QWidget
    // is made.
    apptest::GuiFirst gui;
    namespace real = model::testing::real;
    auto root = real::root({}, {"m1"});
    // A width over a height of 0 gives no usable ratio. The preview then takes 16 to 9, so at a
    // width of 160 it is 160 * 9 / 16 = 90 high.
    root = root->copyWith({.slideSize = model::SlideSize{12192000, 0}});
    const model::Presentation deck = real::unchecked({root, real::theme("t1"), real::master("m1", "t1", {})});
    auto renderer = core::EditorParts::renderer();
    QWidget host;
    PagePreview preview(deck, QStringLiteral("m1"), *renderer, nullptr, 160, &host);
    EXPECT_DOUBLE_EQ(preview.aspectRatio(), 16.0 / 9.0);
    EXPECT_EQ(preview.height(), 90);
}

TEST(MasterPanel, ShowsInMasterViewAndWalksThePagesWithTheArrows)
{
    ThemedWindow w;
    TabEditor& tab = w.newDeck();
    w.window->run(C::slideMaster);
    ASSERT_TRUE(tab.masterChrome() && tab.masterChrome()->panel());
    MasterPanel* panel = tab.masterChrome()->panel();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(tab.masterChrome()->banner()->isVisible());
    core::MasterViewController& master = *tab.parts().master();
    const QStringList order = master.pageOrder();
    master.select(order.front());
    // The arrows stop at both ends of the page order and do not go round. Up is tried on the first
    // page here and Down on the last one below.
    QTest::keyClick(panel, Qt::Key_Up);
    EXPECT_EQ(master.currentId(), order.front()) << "nothing above the first page";
    QTest::keyClick(panel, Qt::Key_Down);
    EXPECT_EQ(master.currentId(), order[1]);
    ASSERT_TRUE(panel->tile(order[1]));
    EXPECT_TRUE(panel->tile(order[1])->props().selected);
    master.select(order.back());
    QTest::keyClick(panel, Qt::Key_Down);
    EXPECT_EQ(master.currentId(), order.back()) << "nothing below the last";
    // The last page is still selected at this point and it is a layout, so the banner has to speak
    // of a layout and not of the master.
    const QString banner = tab.masterChrome()->banner()->bar()->noticeProps().message;
    EXPECT_TRUE(banner.startsWith(QStringLiteral("Editing the layout “"))) << banner.toStdString();
    // "Done" closes the view.
    tab.masterChrome()->banner()->bar()->noticeProps().actions.front().onPressed();
    EXPECT_FALSE(master.active());
    EXPECT_FALSE(panel->isVisible());
}

TEST(MasterDialogs, NameFieldsKeepOneLineOfAtMost255Characters)
{
    struct Case {
        const char* name;
        QString typed;
        QString kept;
    };
    const Case cases[] = {
        {"a line break", QStringLiteral("a\nb"), QStringLiteral("a b")},
        {"a run of controls", QStringLiteral("a\r\n\tb"), QStringLiteral("a b")},
        {"a paragraph separator", QStringLiteral("a\u2029b"), QStringLiteral("a b")},
        {"too long", QString(300, u'x'), QString(255, u'x')},
    };
    for (const Case& c : cases) {
        // The typed text comes with both ends of its selection behind the last letter. When the
        // text gets shorter the selection has to follow: 300 letters cut to 255 move it from 300
        // to 255, and "a\r\n\tb" moves it from 5 to 3.
        const auto kept = keepNameText({}, {c.typed, int(c.typed.size()), int(c.typed.size())});
        EXPECT_EQ(kept.text, c.kept) << c.name;
        EXPECT_EQ(kept.selectionEnd, kept.text.size()) << c.name;
    }
}

TEST(MasterDialogs, TheFooterDialogShowsAFixedDateAndKeepsTypedTextWhileItsBoxIsOff)
{
    apptest::GuiFirst gui;
    QWidget host;
    core::FooterSettings fixed;
    // A date with a text is a fixed one. A date that is on without a text is the automatic one,
    // which the second dialog at the end of this test shows.
    fixed.date = true;
    fixed.dateText = QStringLiteral("5 May 2026");
    FooterContent dialog(fixed, &host);
    EXPECT_TRUE(dialog.fixedRadio()->isSelected());
    EXPECT_FALSE(dialog.automaticRadio()->isSelected());
    EXPECT_EQ(dialog.dateText().text(), QStringLiteral("5 May 2026"));
    EXPECT_TRUE(dialog.dateField()->props().enabled);

    // Switching the date off disables both choices and the field but does not clear the text, so
    // switching it on again brings the old date back into the settings.
    dialog.setDate(false);
    EXPECT_FALSE(dialog.fixedRadio()->isEnabled());
    EXPECT_FALSE(dialog.automaticRadio()->isEnabled());
    EXPECT_FALSE(dialog.dateField()->props().enabled);
    EXPECT_FALSE(dialog.settings().date);
    dialog.setDate(true);
    EXPECT_EQ(dialog.settings().dateText, QStringLiteral("5 May 2026")) << "the typed date came back";

    struct Case {
        const char* name;
        bool fixed;
        QString typed;
        std::optional<QString> date;
    };
    const Case cases[] = {
        {"fixed with a text", true, QStringLiteral("  Today "), QStringLiteral("Today")},
        {"fixed but blank", true, QStringLiteral("   "), std::nullopt},
        {"automatic keeps the text out", false, QStringLiteral("Today"), std::nullopt},
    };
    // The cases share one dialog, so each sets both the mode and the text. The text is trimmed on
    // the way out: "  Today " gives "Today", and three spaces leave nothing, which reads the same
    // as the automatic date.
    for (const Case& c : cases) {
        dialog.setFixed(c.fixed);
        dialog.dateText().setText(c.typed);
        EXPECT_EQ(dialog.settings().dateText, c.date) << c.name;
    }

    FooterContent automatic(core::FooterSettings{.date = true}, &host);
    EXPECT_TRUE(automatic.automaticRadio()->isSelected());
    EXPECT_TRUE(automatic.dateText().text().isEmpty());
    EXPECT_FALSE(automatic.dateField()->props().enabled);
}

TEST(MasterDialogs, TheNameDialogOpensSelectedAndDoesNotCloseOnSpaces)
{
    ThemedWindow w;
    auto answer = showNameDialog(w.window, QStringLiteral("Rename"), QStringLiteral("Title only"),
                                 QStringLiteral("Name"), QStringLiteral("Rename the layout"));
    ux::UxDialog* shown = w.dialog();
    ASSERT_TRUE(shown);
    auto* content = shown->findChild<NameContent*>();
    ASSERT_TRUE(content);
    // The focus arrives after some turns of the event loop and may sit on the field or on a widget
    // inside it. The selection is read after that.
    spinUntil([&] { return content->field()->hasFocus() || content->field()->isAncestorOf(QApplication::focusWidget()); }, 2000);
    QCoreApplication::processEvents();
    EXPECT_EQ(content->text().value().selectionStart, 0);
    EXPECT_EQ(content->text().value().selectionEnd, QStringLiteral("Title only").size()) << "typing replaces it";
    content->text().setText(QStringLiteral("    "));
    // A blank name is sent both ways, with the button and as Enter would submit it. Either way the
    // dialog has to stay open and its future unanswered.
    w.press(shown, 1);
    content->onSubmit();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.host.findChild<ux::UxDialog*>(), shown) << "spaces only: still open";
    EXPECT_FALSE(answer.isDone());
    // The answer comes back trimmed: the spaces in front and the line break behind are gone.
    content->text().setText(QStringLiteral("  Agenda\n"));
    w.press(shown, 1);
    EXPECT_EQ(awaitFuture(answer), QStringLiteral("Agenda"));

    // Enter in the field gives the name, as the button does.
    auto entered = showNameDialog(w.window, QStringLiteral("Rename"), QStringLiteral("Agenda"), QStringLiteral("Name"),
                                  QStringLiteral("Rename the layout"));
    shown = w.dialog();
    ASSERT_TRUE(shown);
    content = shown->findChild<NameContent*>();
    ASSERT_TRUE(content);
    // The key below goes to whatever widget holds the focus, so the focus must have reached the
    // field first; otherwise Enter would land somewhere else.
    spinUntil([&] { return content->field()->isAncestorOf(QApplication::focusWidget()) || content->field()->hasFocus(); }, 2000);
    content->text().setText(QStringLiteral("Summary"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    // Asked before the future is waited for, so a missing answer fails here at once and not in the
    // wait that follows.
    ASSERT_TRUE(entered.isDone()) << "Enter in the field gave no name";
    EXPECT_EQ(awaitFuture(entered), QStringLiteral("Summary"));
}

TEST(ThemeEditor, SevenContrastIssuesReadAsACountAndFiveLines)
{
    namespace real = model::testing::real;
    const model::Presentation deck = real::unchecked(
        {real::root({}, {"m1"}), real::theme("t1"), real::master("m1", "t1", {"l1"}), real::layout("l1", "m1")});
    std::vector<core::ContrastIssue> issues;
    // The first issue is on the layout that exists and has no role, which is reported as a
    // hyperlink. The other six are titles on a layout that the deck does not hold. The ratios run
    // from 1.25 to 7.25 and are shown with one decimal, so 1.25 reads 1.3 and 2.25 reads 2.3.
    for (int i = 0; i < 7; ++i)
        issues.push_back({i == 0 ? QStringLiteral("l1") : QStringLiteral("gone"),
                          i == 0 ? std::nullopt : std::optional(model::PlaceholderRole::title), 1.25 + i, 4.5});
    const QStringList lines = contrastReport(*englishAppTexts(), deck, issues);
    ASSERT_EQ(lines.size(), 6) << "the count and the first five";
    EXPECT_EQ(lines[0], QStringLiteral("7 texts have low contrast and may be hard to read. You can still apply it."));
    const QString layoutName = deck.find<model::Layout>(QStringLiteral("l1"))->name();
    EXPECT_EQ(lines[1], QStringLiteral("Hyperlink in “") + layoutName + QStringLiteral("”: 1.3 to 1 (minimum is 4.5)"));
    EXPECT_EQ(lines[2], QStringLiteral("Title in “”: 2.3 to 1 (minimum is 4.5)")) << "a missing layout has no name";
    // No issues make one line of good news and not an empty report.
    EXPECT_EQ(contrastReport(*englishAppTexts(), deck, {}), QStringList{QStringLiteral("Text contrast is good on all layouts.")});
}

TEST(ThemeEditor, AFontThatCannotLoadIsRefusedWithAToastAndTheEditKeepsItsFont)
{
    ThemedWindow w;
    TabEditor& tab = w.newDeck();
    // Held by value. The editor works from this copy, and at the end its master is compared with
    // the one in the tab's document to show that nothing was written there.
    const model::Presentation deck = w.deck(tab);
    const QString master = masterOf(deck);
    ThemeEditorContent editor(deck, master, &w.toasts, w.window);
    const core::ThemeEdit start = editor.edit();
    QTemporaryDir fontsDir;
    render::FontRegistry registry;
    // The fonts are looked for in an empty folder, so the result does not depend on what the
    // machine has installed.
    render::SystemFonts fonts(registry, {fontsDir.path()});
    setProcessSystemFonts(&fonts);
    EXPECT_FALSE(awaitFuture(editor.pickFont(true, QStringLiteral("Qux Grotesk"))));
    EXPECT_FALSE(awaitFuture(editor.pickFont(true, QString()))) << "an empty family, silently";
    // The process was given a pointer to a local object, so it is taken back while that object
    // still lives.
    setProcessSystemFonts(nullptr);
    // Two refusals but one toast: the empty family is turned down without a word.
    EXPECT_EQ(w.toastTexts(), QStringList{QStringLiteral("Couldn't use the font Qux Grotesk.")});
    EXPECT_EQ(editor.edit().headingFont, start.headingFont);
    // The flag chooses the font to change: true is the heading's and false the body's, as the
    // fields compared here and above show.
    EXPECT_TRUE(awaitFuture(editor.pickFont(false, QStringLiteral("Carlito"))));
    EXPECT_EQ(editor.edit().bodyFont, QStringLiteral("Carlito"));
    // The name field is the edit's name; the background choices follow the edit.
    editor.nameText().setText(QStringLiteral("Mine"));
    EXPECT_EQ(editor.edit().name, QStringLiteral("Mine"));
    editor.chooseBackground(ThemeEditorContent::kCustom);
    EXPECT_EQ(editor.backgroundChoice(), ThemeEditorContent::kCustom);
    EXPECT_TRUE(editor.customColorButton()->isVisibleTo(&editor));
    ASSERT_TRUE(editor.edit().masterBackground);
    EXPECT_TRUE(model::fillEquals(editor.edit().masterBackground,
                                  model::ColorFill::make(model::FixedColor::make(start.colors.rgbOf(model::ThemeSlot::light1)))))
        << "a custom colour starts as Light 1";
    // White is kept as no background at all, so the edit's field is empty afterwards. With no
    // custom colour to change, the colour button is hidden again.
    editor.chooseBackground(ThemeEditorContent::kWhite);
    EXPECT_FALSE(editor.edit().masterBackground);
    EXPECT_FALSE(editor.customColorButton()->isVisibleTo(&editor));
    EXPECT_EQ(deck.find<model::Master>(master), w.deck(tab).find<model::Master>(master)) << "the document is untouched";
}

TEST(ThemeEditor, TheBackgroundListShowsTheMastersBackgroundAndEachChoiceMade)
{
    ThemedWindow w;
    TabEditor& tab = w.newDeck();
    const QString master = masterOf(w.deck(tab));
    const core::ThemeEdit start = core::ThemeEdit::forMaster(w.deck(tab), master);
    const auto theme = w.deck(tab).find<model::DeckTheme>(w.deck(tab).find<model::Master>(master)->themeId());
    ASSERT_TRUE(theme);
    ASSERT_GE(theme->backgrounds().size(), 2u) << "the new deck's theme offers backgrounds of its own";
    const model::Ref<model::Fill> second = theme->backgrounds()[1];
    // Puts the master on the theme's second background before the editor opens. With the first
    // one, a list that simply starts at its top entry would pass unnoticed.
    ASSERT_TRUE(w.masters().editTheme(start.copyWith({.masterBackground = [second] { return second; }})));

    // What the list shows on opening is the master's own background, not its first entry.
    ThemeEditorContent editor(w.deck(tab), master, &w.toasts, w.window);
    const auto* list = editor.findChild<ux::UxDropdown*>(QStringLiteral("theme-master-background"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->shownText(), QStringLiteral("Theme background 2")) << "the list on opening";
    struct Row {
        int choice;
        const char* shown;
    };
    // A number from 0 up is an index into the theme's own backgrounds and is shown counted from 1,
    // so 0 reads "Theme background 1". The two constants stand for the choices outside that list.
    // The rows run on one editor, so each one also has to replace the choice before it.
    for (const Row& row : {Row{ThemeEditorContent::kCustom, "Custom color"}, Row{0, "Theme background 1"},
                           Row{ThemeEditorContent::kWhite, "White (no background)"}}) {
        editor.chooseBackground(row.choice);
        EXPECT_EQ(list->shownText(), QString::fromUtf8(row.shown)) << "the list after choosing " << row.choice;
    }
}

TEST(MasterActions, ASavedThemeAppliesInOneStepAndIsDeletedWithItsFile)
{
    ThemedWindow w;
    TabEditor& tab = w.newDeck(2);
    // The theme of this deck, with accent 1 of its own.
    const QString master = masterOf(w.deck(tab));
    const core::ThemeEdit start = core::ThemeEdit::forMaster(w.deck(tab), master);
    ASSERT_TRUE(w.masters().editTheme(start.copyWith({.colors = start.colors.withSlot(model::ThemeSlot::accent1, 0x00AA55)})));
    const auto saved = awaitFuture(w.masters().saveAsTheme(QStringLiteral("Green")));
    ASSERT_TRUE(saved);
    TabEditor& other = w.newDeck(3);
    // Counted on the second deck, which is the open one and so the one that gets the theme. Its
    // master and three slides are affected, yet a single undo has to take it all back.
    const size_t steps = other.session().state().history().undoList().size();
    EXPECT_TRUE(awaitFuture(w.masters().applyUserTheme(*saved)));
    EXPECT_EQ(other.session().state().history().undoList().size(), steps + 1) << "one undo step";
    const model::Presentation& restyled = w.deck(other);
    EXPECT_EQ(core::ThemeEdit::forMaster(restyled, masterOf(restyled)).colors.rgbOf(model::ThemeSlot::accent1), 0x00AA55);
    // Each slide must reach the deck's first master through its layout. A slide left on a layout
    // of another master would keep its old look.
    for (const auto& slide : restyled.slides())
        EXPECT_EQ(restyled.layoutOf(*slide)->masterId(), masterOf(restyled));
    EXPECT_TRUE(w.toastTexts().contains(QStringLiteral("Theme “Green” applied.")));

    // With true no dialog has to be answered, whereas the entry in the menu asks first.
    EXPECT_TRUE(awaitFuture(w.masters().deleteUserTheme(*saved, true)));
    EXPECT_FALSE(QFileInfo::exists(saved->path));
    // Read without a wait, so the list has to be up to date by the time the deletion answers.
    EXPECT_TRUE(w.masters().userThemes().value().empty());
    EXPECT_TRUE(w.toastTexts().contains(QStringLiteral("Theme “Green” deleted.")));
}

TEST(MasterActions, AnImportedThemeOfATakenNameIsAskedAboutAndASavedOneExportsAsATemplate)
{
    ThemedWindow w;
    w.newDeck();
    const auto blue = awaitFuture(w.masters().saveAsTheme(QStringLiteral("Blue")));
    ASSERT_TRUE(blue);
    const QString picks = w.path(QStringLiteral("picks"));
    const QString exports = w.path(QStringLiteral("exports"));
    QDir().mkpath(picks);
    // The file gets a different name and the question about a taken name still has to come,
    // because what counts is the name of the theme inside the file.
    ASSERT_TRUE(QFile::copy(blue->path, picks + QStringLiteral("/other.otp")));
    ProofFileDialogs files(picks, exports);
    MasterActions actions([&]() -> DocumentTab* { return w.window->workspace()->activeEditor(); }, &files, &w.toasts, [&]() -> QWidget* { return w.window; },
                          w.masters().themesFolder());
    QStringList asked;
    actions.askSameName = [&](const QString& name, const QString& alternative) {
        asked << name << alternative;
        return model::Future<std::optional<SameName>>::ready(SameName::keepBoth);
    };
    const auto imported = awaitFuture(actions.importTheme());
    ASSERT_TRUE(imported);
    EXPECT_EQ(asked, (QStringList{"Blue", "Blue 2"})) << "the file's theme name is taken";
    EXPECT_EQ(imported->name, QStringLiteral("Blue 2"));
    // The original and the import under its new name; the saved theme was not overwritten.
    EXPECT_EQ(actions.userThemes().value().size(), 2u);
    EXPECT_TRUE(w.toastTexts().contains(QStringLiteral("Theme “Blue 2” imported.")));

    const auto written = awaitFuture(actions.exportUserTheme(*imported));
    ASSERT_TRUE(written);
    EXPECT_TRUE(written->startsWith(exports));
    model::WorkerPool reader{QStringLiteral("pellavo.template.read")};
    // Reads the exported file back as a template, which shows more than that a file exists: it can
    // be opened again and holds the one master.
    const auto content = awaitFuture(core::TemplateFiles::read(reader, *written));
    EXPECT_EQ(content.presentation.masters().size(), 1u);
    EXPECT_TRUE(w.toastTexts().contains(QStringLiteral("Theme exported.")));
}

TEST(MasterPanel, ARightClickSelectsThePageAndOpensItsMenuAndF2Renames)
{
    ThemedWindow w;
    TabEditor& tab = w.newDeck();
    w.window->run(C::slideMaster);
    MasterPanel* panel = tab.masterChrome()->panel();
    ASSERT_TRUE(panel);
    core::MasterViewController& master = *tab.parts().master();
    const QString layout = layoutsOf(w.deck(tab)).back();
    ux::UxInteractive* tile = panel->tile(layout);
    ASSERT_TRUE(tile);
    // Calls the tile's handler with a point on the screen, as a right click would hand it over.
    // The selection is checked right after the call, before the menu is waited for.
    tile->props().onContextMenu(tile->mapToGlobal(QPointF(10, 10)));
    EXPECT_EQ(master.currentId(), layout) << "the menu is the clicked page's";
    spinUntil([] { return !ux::UxContextMenu::openMenus().empty(); }, 5000);
    EXPECT_FALSE(ux::UxContextMenu::openMenus().empty());
    // The menu is closed and the event loop turned once, so that it is out of the way before the
    // rename below needs the keyboard.
    ux::UxContextMenu::closeAll();
    QCoreApplication::processEvents();

    const auto [rename, name] = w.renameWithF2(*panel);
    ASSERT_TRUE(rename && name);
    EXPECT_EQ(name->text().text(), w.deck(tab).find<model::Layout>(layout)->name());
    name->text().setText(QStringLiteral("Closing words"));
    w.press(rename, 1);
    spinUntil([&] { return w.deck(tab).find<model::Layout>(layout)->name() == QStringLiteral("Closing words"); }, 5000);
    EXPECT_EQ(w.deck(tab).find<model::Layout>(layout)->name(), QStringLiteral("Closing words"));
    // The layout was chosen as the master's last one, so its tile is the last in the panel too.
    EXPECT_EQ(panel->tiles().back().title, QStringLiteral("Closing words")) << "the panel follows the document";
}

TEST(MasterPanel, ARenameCutToTheLongestNameNeverKeepsHalfACharacter)
{
    // 255 units at most, typed or kept: an emoji that would end on the 256th goes
    // whole, one that fits stays.
    for (const auto& c : pellavo::model::testing::emojiAtLimit(u'a')) {
        SCOPED_TRACE(c.letters);
        ThemedWindow w;
        TabEditor& tab = w.newDeck();
        w.window->run(C::slideMaster);
        MasterPanel* panel = tab.masterChrome()->panel();
        ASSERT_TRUE(panel);
        const std::optional<QString> page = tab.parts().master()->currentId();
        ASSERT_TRUE(page);
        const auto [rename, name] = w.renameWithF2(*panel);
        ASSERT_TRUE(rename && name);
        QLineEdit* line = name->field()->lineEdit();
        ASSERT_TRUE(line);
        line->setFocus();
        // Selects the old name, so the letters typed next replace it and the length starts from
        // zero.
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(line, QString(c.letters, u'a'));
        // An emoji arrives as the input method's commit, both halves at once.
        QInputMethodEvent typed;
        // The emoji takes two UTF-16 units. After 254 letters it would fill units 255 and 256, so
        // all of it has to go; after 253 it fills 254 and 255 and stays. The letter behind it
        // makes the text longer still.
        typed.setCommitString(pellavo::model::testing::kLimitEmoji + QStringLiteral("b"));
        QCoreApplication::sendEvent(line, &typed);
        w.press(rename, 1);
        const auto nameOf = [&] {
            // The page that is current on opening may be a layout or a master, so the id is looked
            // up as both; one that is neither gives an empty name.
            if (const auto layout = w.deck(tab).find<model::Layout>(*page))
                return layout->name();
            if (const auto master = w.deck(tab).find<model::Master>(*page))
                return master->name();
            return QString();
        };
        // Waits just for the letters at the front, so a name with a wrong ending still reaches the
        // exact comparison and does not merely use up the wait.
        spinUntil([&] { return nameOf().startsWith(QString(c.letters, u'a')); }, 5000);
        EXPECT_EQ(nameOf(), c.kept);
        // A high surrogate in last place would be the first half of a character that was cut in
        // two.
        EXPECT_FALSE(nameOf().back().isHighSurrogate());
    }
}

// Takes what the panel leaves: the keys it does not handle reach its parent.
struct KeyWitness : QWidget {
    // Qt passes a key event that a child widget ignores on to its parent, so this list holds what
    // the panel left alone, in the order pressed.
    void keyPressEvent(QKeyEvent* event) override { keys << event->key(); }
    QList<int> keys;
};

TEST(MasterPanel, F2AndDeleteWithoutCallbacksGoOnToTheWindowAndATileBordersItsPreviewByState)
{
    ThemedWindow w;
    TabEditor& tab = w.newDeck();
    w.window->run(C::slideMaster);
    core::MasterViewController* master = tab.parts().master();
    master->select(layoutsOf(w.deck(tab)).front());
    auto renderer = core::EditorParts::renderer();
    KeyWitness parent;
    int renames = 0;
    int deletes = 0;
    // The same three keys are sent twice. Without callbacks all three reach the parent. With them
    // none does: F2 renames once, and Delete and Backspace both delete, which makes 2.
    for (const bool withCallbacks : {false, true}) {
        SCOPED_TRACE(withCallbacks);
        MasterPanel::Props props{.controller = master, .renderer = renderer.get()};
        if (withCallbacks) {
            props.onRename = [&] { ++renames; };
            props.onDelete = [&] { ++deletes; };
        }
        auto* panel = new MasterPanel(std::move(props), &parent);
        parent.keys.clear();
        for (const int key : {Qt::Key_F2, Qt::Key_Delete, Qt::Key_Backspace})
            QTest::keyClick(panel, Qt::Key(key));
        if (withCallbacks) {
            EXPECT_TRUE(parent.keys.isEmpty());
            EXPECT_EQ(renames, 1);
            EXPECT_EQ(deletes, 2);
        } else {
            EXPECT_EQ(parent.keys, (QList<int>{Qt::Key_F2, Qt::Key_Delete, Qt::Key_Backspace}));
        }
        delete panel;
    }

    // The border round a preview: 2 accent pixels when selected, 1 when focused only,
    // 1 in the border colour otherwise. The master's preview starts 12 pixels in and 4 down.
    MasterPanel panel({.controller = master, .renderer = renderer.get()}, &parent);
    ux::UxInteractive* tile = panel.tile(masterOf(w.deck(tab)));
    ASSERT_TRUE(tile);
    const ox::OxThemePalette palette = ox::OxThemePalette::of(tile);
    enum Look { none, plain, accent };
    struct Case {
        ux::UxStates states;
        Look outer; // the column two pixels left of the preview
        Look inner; // the column right beside it
    };
    const QRgb blank = qRgb(1, 2, 3);
    const QColor accentColour = palette.accent.toQColor();
    // A translucent accent would be mixed with the ground when it is painted and match no pixel
    // exactly, so the comparison below needs it to be opaque.
    ASSERT_EQ(accentColour.alpha(), 255);
    // Sorts a pixel into untouched, accent or anything else that was painted. The ground has a
    // colour of its own so that an unpainted pixel can be told from a border.
    const auto looks = [&](QRgb pixel) {
        if (pixel == blank)
            return none;
        return pixel == accentColour.rgb() ? accent : plain;
    };
    for (const Case& c : {Case{{}, none, plain}, Case{{.focused = true}, none, accent},
                          Case{{.selected = true}, accent, accent}}) {
        QImage image(200, 120, QImage::Format_RGB32);
        image.fill(blank);
        QPainter painter(&image);
        tile->props().paint(painter, *tile, c.states);
        painter.end();
        // The preview starts at x = 12, so column 11 touches it and column 10 is one further out.
        // A border of 2 pixels covers both and one of 1 pixel covers column 11 alone. Row 30 is
        // well below the preview's top at 4 and so clear of the corner.
        EXPECT_EQ(looks(image.pixel(10, 30)), c.outer) << c.states.focused << c.states.selected;
        EXPECT_EQ(looks(image.pixel(11, 30)), c.inner) << c.states.focused << c.states.selected;
    }
}

TEST(MasterMenus, InsertPlaceholderIsOffOnAMasterThatHoldsEveryRole)
{
    ThemedWindow w;
    TabEditor& tab = w.newDeck();
    const QString master = masterOf(w.deck(tab));
    // The master is selected as well as handed to the menu, because placeholderRoles() and
    // insertPlaceholder() take no page.
    tab.parts().master()->select(master);
    const auto submenu = [&] {
        const auto menu = masterPageMenu(*englishAppTexts(), w.masters(), w.deck(tab), master);
        return std::get<ux::UxSubmenu>(menu.back());
    };
    // Fill the master with what it still lacks, one role at a time.
    for (int guard = 0; guard < 10 && !w.masters().placeholderRoles().empty(); ++guard) {
        // Built before each insertion: the submenu must offer one entry for each role still
        // missing and be enabled as long as there is one. The loop stops after 10 passes, so an
        // insertion that filled no role could not keep it running.
        const auto before = submenu();
        EXPECT_TRUE(before.enabled);
        EXPECT_EQ(before.entries.size(), w.masters().placeholderRoles().size());
        ASSERT_TRUE(w.masters().insertPlaceholder(w.masters().placeholderRoles().front()));
    }
    EXPECT_TRUE(w.masters().placeholderRoles().empty());
    const auto full = submenu();
    EXPECT_EQ(full.label, QStringLiteral("Insert placeholder"));
    EXPECT_TRUE(full.entries.empty());
    EXPECT_FALSE(full.enabled) << "nothing left to insert";
}

TEST(ThemeEditor, TheRightColumnNarrowsWithLargerTextAndEveryLabelAndTheReportGetTheirLines)
{
    struct Case {
        double scale;
        int width;
    };
    // The widths agree with 300 divided by the scale and held between 220 and 300: 300 / 1.25 is
    // 240, 300 / 1.5 is 200 and is raised to 220, and 300 / 0.8 is 375 and is held at 300. A scale
    // of 0, which cannot be divided by, gives 300.
    for (const Case& c : {Case{1, 300}, Case{0.8, 300}, Case{1.25, 240}, Case{1.5, 220}, Case{2, 220}, Case{0, 300}})
        EXPECT_EQ(ThemeEditorContent::rightColumnWidth(c.scale), c.width) << c.scale;

    apptest::GuiFirst gui;
    // The source is shared by the whole process. It is set before the editor is built and laid out
    // and taken back right after, so that later tests do not inherit the larger text.
    TextScale::setSource([] { return 1.25; });
    const model::Presentation deck = library()->newPresentation(QStringLiteral("en"), model::SlideSize{12192000, 6858000},
                                                                QStringLiteral("papel"), core::ThemeVariant::light);
    QWidget host;
    host.resize(1000, 760);
    auto* editor = new ThemeEditorContent(deck, masterOf(deck), nullptr, &host);
    editor->resize(host.size());
    host.show();
    QCoreApplication::processEvents();
    TextScale::setSource({});
    EXPECT_EQ(editor->rightColumn()->width(), 240);
    EXPECT_TRUE(editor->warningIcon()->isHidden()) << "no warning while all reads well";
    const QWidget* preview = editor->preview();
    ASSERT_TRUE(preview);
    ASSERT_TRUE(editor->rightColumn()->isAncestorOf(preview));
    // The preview's own geometry is relative to its direct parent, which need not be the column,
    // so its corner is mapped into the column first.
    const QRect inColumn(preview->mapTo(editor->rightColumn(), QPoint(0, 0)), preview->size());
    EXPECT_EQ(inColumn.left(), 0);
    EXPECT_EQ(inColumn.width(), 240) << "the preview fills the column and no more";

    // Text as light as the page: the report warns and lists the lines.
    editor->setColor(model::ThemeSlot::dark1, 0xFFFFFF);
    editor->setColor(model::ThemeSlot::dark2, 0xFFFFFF);
    QCoreApplication::processEvents();
    ASSERT_GT(editor->reportLines().size(), 1);
    EXPECT_FALSE(editor->warningIcon()->isHidden());
    EXPECT_EQ(editor->warningIcon()->sizeHint(), QSize(16, 16));
    ox::KitText* report = editor->report();
    // The report wraps, so the height it needs depends on its width. Any less than heightForWidth
    // gives would cut lines off.
    EXPECT_GE(report->height(), report->heightForWidth(report->width())) << "every line of the report shows";

    ox::KitText* followed = nullptr;
    for (auto* text : editor->findChildren<ox::KitText*>())
        if (text->props().text == QStringLiteral("Followed hyperlink"))
            followed = text;
    ASSERT_TRUE(followed);
    // The label has to need more than one line at this width; otherwise the check of its room
    // below would show nothing.
    EXPECT_GT(followed->heightForWidth(followed->width()), QFontMetrics(followed->props().font).height())
        << "the label wraps in its tile";
    EXPECT_GE(followed->height(), followed->heightForWidth(followed->width())) << "and has room for its lines";
}

// A layout's title dragged with the mouse until it lies over the body keeps its
// prompt there, and so does the title of a new slide on that layout: the
// layout's placeholder stays empty, and an empty placeholder above it shows
// nothing that the prompt would paint over.
TEST(MasterView, ATitleDraggedOverTheBodyKeepsItsPromptOnTheLayoutAndTheNextSlide)
{
    ThemedWindow w;
    TabEditor& tab = w.newDeck(2); // the second slide on the title and content layout
    tab.slides().goTo(tab.slides().slideIds()[1]);
    w.window->run(C::slideMaster);
    core::MasterViewController& master = *tab.parts().master();
    const model::Presentation& deck = tab.session().state().current();
    const QString layoutId = deck.slide(tab.slides().slideIds()[1])->layoutId();
    master.select(layoutId);
    QCoreApplication::processEvents();
    QString title;
    QString body;
    // Finds the two objects by their role. Not everything on a layout has to be a placeholder, so
    // the placeholder is tested before its role is read.
    for (const QString& id : deck.find<model::Layout>(layoutId)->children()) {
        const auto object = deck.find<model::SlideObject>(id);
        if (object && object->base().placeholder && object->base().placeholder->role == model::PlaceholderRole::title)
            title = id;
        if (object && object->base().placeholder && object->base().placeholder->role == model::PlaceholderRole::body)
            body = id;
    }
    ASSERT_FALSE(title.isEmpty() || body.isEmpty());
    engine::EditorController& controller = tab.controller();
    QWidget& canvas = tab.area()->canvas();
    // The mouse positions below are worked out from the viewport, so the canvas has to be visible
    // and laid out first.
    spinUntil([&] { return canvas.isVisible() && canvas.width() > 100; });
    // As a person sees it: the view drawn once, its list given the keys after
    // that frame; a drag begun before that frame would lose the focus to it.
    render::FrameClock& frames = render::FrameClock::shared();
    // Counts frames instead of waiting a fixed time, so the drag starts after one whole frame has
    // run, on a slow machine as well.
    const int64_t framesBefore = frames.framesRun();
    frames.requestFrame();
    spinUntil([&] { return frames.framesRun() > framesBefore; });
    ASSERT_GT(frames.framesRun(), framesBefore) << "the master view draws a frame";
    const auto viewCentre = [&](const QString& id) {
        // Selects the object just long enough to read the centre of the selection frame in view
        // coordinates, then clears the selection, so the drag begins with nothing selected.
        controller.selectIds({id});
        const model::Vec2 centre = controller.viewport().toView(controller.selectionFrame()->center());
        controller.selectIds({});
        return QPoint(int(centre.x), int(centre.y));
    };
    // The band where the first line of the title's prompt stands.
    const auto titleBand = [&] {
        // Takes two opposite corners of the title's box through the object's own transform to the
        // slide and on to the view. Worked out on each call, it follows the title to wherever it
        // was dragged. It starts 6 pixels inside the box, clear of its edge, and covers a third of
        // the width and half of the height.
        const auto object = controller.scene()->objectFor(title);
        const model::Affine& m = object->boxToSlide();
        const model::Vec2 a = controller.viewport().toView(m.apply({0, 0}));
        const model::Vec2 b = controller.viewport().toView(m.apply({object->frame().width, object->frame().height}));
        const QRect whole = QRectF(QPointF(a.x, a.y), QPointF(b.x, b.y)).toRect();
        return QRect(whole.left() + 6, whole.top() + 6, whole.width() / 3, whole.height() / 2);
    };
    const QPoint from = viewCentre(title);
    const QPoint to = viewCentre(body);
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, from);
    QTest::mousePress(&canvas, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 30; ++i) {
        // Step i lies i / 30 of the way, so the last one is exactly on the target. The pause after
        // each step lets the event loop run, so the canvas sees a moving mouse and not a single
        // jump.
        QTest::mouseMove(&canvas, from + (to - from) * i / 30);
        QTest::qWait(10);
    }
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, to);
    // Without a selection no selection frame is drawn that could be counted as ink of the prompt.
    controller.selectIds({});
    const auto rectOf = [&](const QString& id) {
        const model::EmuFrame f = *tab.session().state().current().find<model::SlideObject>(id)->base().frame;
        return QRectF(double(f.x()), double(f.y()), double(f.width()), double(f.height()));
    };
    // Compared on the frames stored in the document, which also shows that the drag was written
    // there. Without an overlap the case under test would not arise.
    ASSERT_TRUE(rectOf(title).intersects(rectOf(body))) << "the title lies over the body";
    (void)QTest::qWaitFor([&] { return apptest::inkIn(canvas, titleBand()) > 20; }, 2000);
    EXPECT_GT(apptest::inkIn(canvas, titleBand()), 20) << "the layout's title shows its prompt";
    // What is seen is the prompt alone: the title's text in the document is still empty.
    EXPECT_TRUE(tab.session().state().current().find<model::ShapeObject>(title)->text()->plainText().isEmpty());

    // Done, then Ctrl+M: a slide on that layout, its title where the layout's lies.
    tab.masterChrome()->banner()->bar()->noticeProps().actions.front().onPressed();
    QWidget* focus = QApplication::focusWidget();
    // Closing the master view may have moved the focus. The key goes to the focused widget when
    // that is inside the window and to the window itself otherwise.
    QTest::keyClick(focus && w.window->isAncestorOf(focus) ? focus : w.window, Qt::Key_M, Qt::ControlModifier);
    spinUntil([&] { return tab.slides().slideIds().size() == 3; });
    const model::Presentation& now = tab.session().state().current();
    const QString slideId = *tab.slides().currentSlideId();
    ASSERT_EQ(now.slide(slideId)->layoutId(), layoutId);
    // Puts the id of the new slide's title into the variable that titleBand reads by reference, so
    // the same measurement now looks at the slide and not at the layout.
    for (const QString& id : model::childIdsOf(*now.slide(slideId)))
        if (const auto object = now.find<model::SlideObject>(id);
            object->base().placeholder && object->base().placeholder->role == model::PlaceholderRole::title)
            title = id;
    (void)QTest::qWaitFor([&] { return apptest::inkIn(canvas, titleBand()) > 20; }, 2000);
    EXPECT_GT(apptest::inkIn(canvas, titleBand()), 20) << "the new slide's title shows its prompt";
}

} // namespace master_view_test
