#include "core/app/slide_editor_host.h"
#include "core/l10n/generated/pellavo_core_localizations.h"
#include "desktop/shared/app_command.h"
#include "desktop/app/desktop_app.h"
#include "desktop/app/desktop_seeds.h"
#include "desktop/app/document_settings.h"
#include "desktop/app/settings_dialog.h"
#include "desktop/app/release_notes.h"
#include "desktop/app/start_view.h"
#include "desktop/app/workspace_status_bar.h"
#include "desktop/features/canvas_area/editor_chrome.h"
#include "desktop/features/master/master_panel.h"
#include "desktop/features/master/master_view_chrome.h"
#include "desktop/features/notes/notes_area.h"
#include "desktop/features/properties/properties_pane.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/tests/program_rest.h"
#include "desktop/tests/settings_support.h"
#include "desktop/tests/themed_window.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/view/slide_editor_area.h"
#include "core/app/workspace_tab_parts.h"
#include "core/documents/document_session.h"
#include "engine/editor/view/editor_area_style.h"
#include "engine/editor/view/editor_backdrop.h"
#include "engine/text_edit/slide_text_edit_area.h"
#include "engine/text_edit/text_body_editor.h"
#include "l10n/locale.h"
#include "model/document/presentation.h"
#include "model/objects/layout.h"
#include "model/objects/placeholder.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/base/overlay_host.h"
#include "ox_kit/fonts/ox_fonts.h"
#include "ox_kit/l10n/generated/component_ox_localizations.h"
#include "l10n/catalogue.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/fields/ux_dropdown.h"
#include "ux_kit/forms/ux_form_row.h"
#include "ux_kit/forms/ux_checkbox.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/menu/ux_context_menu.h"
#include "ux_kit/menu/ux_menu_bar.h"
#include "ux_kit/notices/ux_notice_bar.h"
#include "ux_kit/notices/ux_status_bar.h"
#include "ux_kit/scaffold/ux_window_scaffold.h"
#include "ux_kit/settings/ux_settings_form_controller.h"
#include "ux_kit/settings/ux_settings_layout.h"
#include "ux_kit/shortcuts/ux_shortcut_label.h"
#include "ux_kit/shortcuts/ux_shortcuts_help.h"
#include "ux_kit/tabs/ux_tab_bar.h"
#include "ux_kit/toolbar/ux_toolbar_items.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

namespace pellavo::desktop {
namespace {

using apptest::RecordingStore;
using apptest::spinUntil;

// The editor as start-up builds it: the main window inside the root view that
// follows the appearance settings, which its settings dialog edits.
struct LanguageWindow {
    LanguageWindow()
        : w(true, QSize(1400, 900),
            [this](PellavoWindow::Services& services) {
                services.appearance = &appearance;
                services.documentSettings = &documents;
            })
    {
        app = new DesktopApp(&w.host, &appearance, nullptr, nullptr, w.window);
        spinUntil([this] { return w.window->isVisible(); }, 5000);
    }

    // Settings › Appearance › Language, the entry of `language` in the list, Update:
    // each a click on the dialog's own controls.
    void switchTo(AppLanguages language)
    {
        SettingsDialog& dialog = openSettings();
        choose(dialog, QStringLiteral("settings-language"), int(language));
        // The form saves, then publishes the new language.
        spinUntil([&] { return appearance.value().language == language; }, 5000);
        close(dialog);
    }

    SettingsDialog& openSettings()
    {
        w.window->run(AppCommand::settings);
        spinUntil([] { return SettingsDialog::current() && SettingsDialog::current()->isVisible(); }, 5000);
        SettingsDialog& dialog = *SettingsDialog::current();
        settle(dialog);
        return dialog;
    }

    // Settings › Appearance › Theme › Dark, Update, with the dialog left open; the
    // palette the window eases into. `until` is where the change is waited for.
    const ox::OxThemePalette& chooseDark(SettingsDialog& dialog, const QWidget* until)
    {
        // Light, Dark, Device, Automatic.
        choose(dialog, QStringLiteral("settings-theme"), 1);
        spinUntil([&] { return appearance.value().themeMode == ox::OxThemeMode::dark; }, 5000);
        const ox::OxThemePalette& dark =
            ox::OxThemeVariantPalettes::resolve(ox::OxBrightness::dark, appearance.value().darkThemeVariant);
        spinUntil([&] { return ox::OxThemePalette::of(until, false) == dark; }, 5000);
        return dark;
    }

    // A click on the list of the form row `row`, one on its entry `entry`, one on Update.
    static void choose(SettingsDialog& dialog, const QString& row, int entry)
    {
        QPointer<ux::UxDropdown> list = listOf(dialog, row);
        ASSERT_TRUE(list);
        // The menu grows open; a press outside what it shows yet would close it.
        // A menu that closes before it has grown (the dialog built again under
        // it) is opened again, as a person clicks the list once more.
        QPointer<ux::UxMenuPanel> menu;
        QPointer<ux::UxMenuEntryView> view;
        const auto shown = [&] {
            return menu && view && list && list->menu() == menu
                && menu->rect().contains(QRect(view->mapTo(menu, QPoint(0, 0)), view->size()));
        };
        for (int attempt = 0; attempt < 3 && !shown(); ++attempt) {
            if (!list)
                list = listOf(dialog, row);
            ASSERT_TRUE(list);
            if (!list->menu())
                QTest::mouseClick(list, Qt::LeftButton);
            spinUntil([&] { return list && list->menu(); }, 5000);
            ASSERT_TRUE(list && list->menu());
            menu = list->menu();
            view = menu->views().at(size_t(entry));
            spinUntil([&] { return !menu || !view || shown(); }, 5000);
        }
        ASSERT_TRUE(shown()) << "the list's menu did not stay open";
        QTest::mouseClick(view, Qt::LeftButton);
        ux::UxButton* update = nullptr;
        spinUntil(
            [&] {
                update = dialog.findChild<ux::UxButton*>(QStringLiteral("settings-update"));
                return update && update->isVisible() && update->buttonProps().onPressed;
            },
            5000);
        ASSERT_TRUE(update && update->buttonProps().onPressed);
        QTest::mouseClick(update, Qt::LeftButton);
    }

    // Escape on the dialog's frame; nothing is left to save, so it closes.
    static void close(SettingsDialog& dialog)
    {
        ux::UxContextMenu::closeAll();
        if (auto* frame = ux::UxSettingsDialog::of(&dialog))
            QTest::keyClick(frame, Qt::Key_Escape);
        spinUntil([] { return SettingsDialog::openCount() == 0; }, 5000);
    }

    // The dialog builds again once its forms have loaded.
    static void settle(SettingsDialog& dialog)
    {
        spinUntil([&] { return dialog.appearanceForm().editedValue() && dialog.filesForm().editedValue(); }, 5000);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    static ux::UxDropdown* listOf(const SettingsDialog& dialog, const QString& key)
    {
        auto* row = dialog.findChild<ux::UxFormRow*>(key);
        return row ? row->findChild<ux::UxDropdown*>() : nullptr;
    }
    static ux::UxDropdown* languageList(const SettingsDialog& dialog)
    {
        return listOf(dialog, QStringLiteral("settings-language"));
    }

    RecordingStore store;
    AppearanceSettings appearance{&store};
    DocumentSettings documents{&store};
    apptest::WorkspaceWindow w;
    DesktopApp* app = nullptr;
};

// What a tab's window shows of the texts the issue lists, read from the widgets.
struct Shown {
    QStringList menus;     // the menu bar's titles
    QString paneTab;       // the Format pane's first tab
    QString paneEmpty;     // its empty state's title, when it shows one
    QStringList status;    // the status bar's leading segments
    QString notes;         // the prompt over empty notes
    QString present;       // the toolbar's present button's tooltip
    QString prompt;        // what the canvas prompts in an empty title
    int64_t drawn = 0;     // the canvas backdrop's revision
    QString start;         // the start view's title, shown again once every tab has closed
};

template <class W>
W* shownChild(QWidget* inside, const QString& name = {})
{
    // A rebuilt panel hides its old column until it is deleted.
    for (W* w : inside->findChildren<W*>(name))
        if (w->isVisibleTo(inside))
            return w;
    return nullptr;
}

Shown shownBy(PellavoWindow& window, TabEditor& tab)
{
    Shown s;
    for (ux::UxInteractive* button : window.menuBar()->buttons())
        s.menus << button->accessibleName();
    auto* pane = tab.findChild<PropertiesPane*>();
    if (pane) {
        s.paneTab = pane->pane()->tabBar()->barProps().tabs.at(0).label;
        if (auto* empty = shownChild<ux::UxEmptyState>(pane, QStringLiteral("format-empty")))
            s.paneEmpty = empty->titleView()->props().text;
    }
    for (ux::UxStatusSegmentView* segment : tab.statusBar()->bar()->leadingViews())
        s.status << segment->segment().label;
    if (tab.notes()->editor())
        s.notes = tab.notes()->editor()->hint();
    if (auto* present = tab.findChild<ux::UxToolbarButton*>(QStringLiteral("toolbar-present")))
        s.present = present->buttonProps().tooltip;
    engine::SlideEditorArea& canvas = tab.area()->canvas();
    if (const auto& labels = canvas.request().config.labels)
        s.prompt = labels->placeholderPrompt(model::PlaceholderRole::centeredTitle);
    s.drawn = canvas.backdrop().revision();
    if (auto* start = window.findChild<StartView*>())
        if (auto* empty = shownChild<ux::UxEmptyState>(start, QStringLiteral("start-empty")))
            s.start = empty->titleView()->props().text;
    return s;
}

// The texts each of those must read in `tag`, from the catalogue.
void expectSpeaks(const Shown& shown, const QString& tag, int slide, int slides, bool empty,
                  const char* when)
{
    SCOPED_TRACE(when);
    const auto locale = *l10n::Locale::fromTag(tag);
    const auto app = lookupAppLocalizations(locale);
    const auto kit = ux::lookupDesktopOxLocalizations(locale);
    const core::CoreEditorLabels labels(core::lookupPellavoCoreLocalizations(locale));
    ASSERT_FALSE(shown.menus.isEmpty());
    EXPECT_EQ(shown.menus.front(), kit->fileMenu());
    EXPECT_TRUE(shown.menus.contains(kit->editMenu()));
    EXPECT_TRUE(shown.menus.contains(kit->viewMenu()));
    EXPECT_EQ(shown.paneTab, app->propertiesTabFormat());
    EXPECT_EQ(shown.paneEmpty, empty ? app->nothingSelected() : QString());
    ASSERT_FALSE(shown.status.isEmpty());
    EXPECT_EQ(shown.status.front(), app->statusSlidePosition(slide, slides));
    EXPECT_EQ(shown.status.back(), app->statusNotSaved());
    EXPECT_EQ(shown.notes, app->speakerNotesPlaceholder());
    EXPECT_EQ(shown.present, app->playFromStart());
    EXPECT_EQ(shown.prompt, labels.placeholderPrompt(model::PlaceholderRole::centeredTitle));
    EXPECT_EQ(shown.start, app->startEmptyTitle());
}

TEST(LanguageSwitch, EveryTabsMenusFormatPaneStatusAndNotesTurnInTheTurnOfTheUpdate)
{
    LanguageWindow lw;
    TabEditor& first = lw.w.newDeck(2);
    TabEditor& second = lw.w.newDeck(1);
    // The second tab, active, holds an undoable step and a selected object.
    lw.w.window->run(AppCommand::newSlide);
    spinUntil([&] { return second.slides().slideIds().size() == 2; }, 5000);
    lw.w.window->run(AppCommand::selectAll);
    spinUntil([&] { return !second.controller().selection().value().ids.isEmpty(); }, 5000);
    const auto selected = second.controller().selection().value();
    ASSERT_TRUE(second.controller().history().value().undo.has_value());
    const QStringList tabsBefore = [&] {
        QStringList ids;
        for (const auto& tab : lw.w.bloc->state()->tabs)
            ids << tab.id;
        return ids;
    }();
    ASSERT_EQ(tabsBefore.size(), 2);
    // English, as the window starts.
    expectSpeaks(shownBy(*lw.w.window, first), QStringLiteral("en"), 2, 2, true, "first tab at start");

    // Read inside the notification that publishes the new language: no turn of the
    // event loop in between.
    std::vector<std::pair<Shown, Shown>> seen;
    QObject context;
    QObject::connect(&lw.appearance, &AppearanceSettings::changed, &context,
                     [&] { seen.emplace_back(shownBy(*lw.w.window, first), shownBy(*lw.w.window, second)); });

    const std::pair<AppLanguages, const char*> steps[] = {
        {AppLanguages::deutsch, "de"}, {AppLanguages::japanese, "ja"}, {AppLanguages::russian, "ru"},
        {AppLanguages::english, "en"}};
    int64_t drawn = shownBy(*lw.w.window, second).drawn;
    for (const auto& [language, tag] : steps) {
        seen.clear();
        lw.switchTo(language);
        ASSERT_EQ(seen.size(), 1u) << tag;
        expectSpeaks(seen[0].first, QString::fromLatin1(tag), 2, 2, true, tag);
        expectSpeaks(seen[0].second, QString::fromLatin1(tag), 2, 2, false, tag);
        // The shown slide's prompts are drawn again in the new words.
        EXPECT_GT(seen[0].second.drawn, drawn) << tag;
        drawn = seen[0].second.drawn;
    }

    // The same window, tabs, editors, selection and history: nothing was built anew.
    QStringList tabsAfter;
    for (const auto& tab : lw.w.bloc->state()->tabs)
        tabsAfter << tab.id;
    EXPECT_EQ(tabsAfter, tabsBefore);
    EXPECT_EQ(lw.w.window->workspace()->editorOf(tabsBefore[0]), &first);
    EXPECT_EQ(lw.w.window->workspace()->editorOf(tabsBefore[1]), &second);
    EXPECT_EQ(lw.w.window->workspace()->activeEditor(), &second);
    EXPECT_EQ(second.controller().selection().value(), selected);
    lw.w.window->run(AppCommand::undo);
    spinUntil([&] { return second.slides().slideIds().size() == 1; }, 5000);
    EXPECT_EQ(second.slides().slideIds().size(), 1);
}

// The shortcuts the File menu and the shortcuts sheet show after a language
// switch: the modifiers read as the desktop writes them in that language (Qt's
// own key names), "Strg" and "Umschalt" in German, "Maj" in French; Turkish
// keeps Ctrl and Shift, as its desktop does.
TEST(LanguageSwitch, MenusAndTheShortcutsSheetNameTheModifiersInTheLanguagesOwnWords)
{
    LanguageWindow lw;
    lw.w.newDeck(1);
    struct Case {
        AppLanguages language;
        const char* saveAs;
        const char* focus; // the sheet's View › Focus
        const char* notThere;
    };
    const Case cases[] = {
        {AppLanguages::deutsch, "Strg+Umschalt+S", "Strg+Umschalt+F", "Ctrl"},
        {AppLanguages::french, "Ctrl+Maj+S", "Ctrl+Maj+F", "Shift"},
        {AppLanguages::turkish, "Ctrl+Shift+S", "Ctrl+Shift+F", "Strg"},
        {AppLanguages::english, "Ctrl+Shift+S", "Ctrl+Shift+F", "Strg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saveAs);
        lw.switchTo(c.language);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The File menu, opened with a click on its name.
        QTest::mouseClick(lw.w.window->menuBar()->buttons().at(0), Qt::LeftButton);
        QStringList keys;
        spinUntil([&] {
            keys.clear();
            for (auto* panel : ux::UxContextMenu::openMenus())
                for (auto* view : panel->views())
                    if (!view->shortcutText().isEmpty())
                        keys << view->shortcutText();
            return !keys.isEmpty();
        }, 5000);
        EXPECT_TRUE(keys.contains(QString::fromUtf8(c.saveAs))) << keys.join(u' ').toStdString();
        EXPECT_FALSE(keys.join(u' ').contains(QString::fromUtf8(c.notThere))) << keys.join(u' ').toStdString();
        ux::UxContextMenu::closeAll();
        spinUntil([] { return ux::UxContextMenu::openMenus().empty(); }, 5000);

        // The sheet's key caps say the same.
        lw.w.window->run(AppCommand::shortcutsHelp);
        ux::UxShortcutsHelpContent* sheet = nullptr;
        spinUntil([&] { return (sheet = lw.w.host.findChild<ux::UxShortcutsHelpContent*>()) != nullptr; }, 5000);
        QStringList caps;
        for (const ux::UxShortcutLabel* label : sheet->findChildren<ux::UxShortcutLabel*>())
            caps << label->text();
        EXPECT_TRUE(caps.contains(QString::fromUtf8(c.focus))) << caps.join(u' ').toStdString();
        EXPECT_FALSE(caps.join(u' ').contains(QString::fromUtf8(c.notThere))) << caps.join(u' ').toStdString();
        if (auto* dialog = lw.w.host.findChild<ux::UxDialog*>())
            QTest::keyClick(dialog, Qt::Key_Escape);
        spinUntil([&] { return lw.w.host.findChild<ux::UxShortcutsHelpContent*>() == nullptr; }, 5000);
    }
}

// The entries of the language list of an open settings dialog, as it shows them.
QStringList languageEntries(LanguageWindow& lw)
{
    QStringList out;
    lw.w.window->run(AppCommand::settings);
    spinUntil([] { return SettingsDialog::current() && SettingsDialog::current()->isVisible(); }, 5000);
    QPointer<SettingsDialog> dialog = SettingsDialog::current();
    LanguageWindow::settle(*dialog);
    ux::UxDropdown* list = LanguageWindow::languageList(*dialog);
    if (!list)
        return out;
    QTest::mouseClick(list, Qt::LeftButton);
    spinUntil([&] { return list->menu() != nullptr; }, 5000);
    if (list->menu())
        for (ux::UxMenuEntryView* entry : list->menu()->views())
            out << entry->label();
    LanguageWindow::close(*dialog);
    return out;
}

TEST(LanguageSwitch, TheLanguageListNamesEachLanguageInItsOwnWordsSoTheWayBackStaysReadable)
{
    LanguageWindow lw;
    lw.switchTo(AppLanguages::japanese);
    const QStringList entries = languageEntries(lw);
    ASSERT_EQ(entries.size(), kAppLanguageCount);
    // Under Japanese: English reads "English" first, German "Deutsch"; Japanese itself once.
    EXPECT_EQ(entries[int(AppLanguages::english)], QStringLiteral("English — 英語"));
    EXPECT_EQ(entries[int(AppLanguages::deutsch)], QStringLiteral("Deutsch — ドイツ語"));
    EXPECT_EQ(entries[int(AppLanguages::japanese)], QStringLiteral("日本語"));
    EXPECT_EQ(entries[int(AppLanguages::brazillianPortuguese)], QStringLiteral("Português (Brasil) — ポルトガル語（ブラジル）"));
    EXPECT_EQ(entries[int(AppLanguages::russian)], QStringLiteral("русский — ロシア語"));

    // Only the interface's own language stands alone.
    lw.switchTo(AppLanguages::russian);
    const QStringList russian = languageEntries(lw);
    ASSERT_EQ(russian.size(), kAppLanguageCount);
    for (int i = 0; i < kAppLanguageCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(russian[i].contains(QStringLiteral(" — ")), i != int(AppLanguages::russian));
    }
    EXPECT_EQ(russian[int(AppLanguages::english)], QStringLiteral("English — английский"));
    EXPECT_EQ(russian[int(AppLanguages::japanese)], QStringLiteral("日本語 — японский"));
}

TEST(ThemeSwitch, TheOpenSettingsDialogsTitlesHeadingsAndDividersTakeTheNewThemesColours)
{
    LanguageWindow lw;
    SettingsDialog& dialog = lw.openSettings();
    const ox::OxThemePalette& dark = lw.chooseDark(dialog, &dialog);
    const auto t = appTextsOf(&dialog);
    const QStringList texts{ux::desktopOxLocalizationsOf(&dialog)->settings(), t->settingsSectionAppearance(),
                            t->themeVariantDarkTitle()};
    // Each text as the dialog shows it, the newest view last.
    const auto colourOf = [&](const QString& text) -> std::optional<ox::OxColor> {
        std::optional<ox::OxColor> colour;
        for (auto* view : dialog.findChildren<ox::KitText*>())
            if (view->props().text == text && view->isVisible())
                colour = view->props().color;
        return colour;
    };
    (void)QTest::qWaitFor([&] {
        return std::all_of(texts.begin(), texts.end(), [&](const QString& text) {
            return colourOf(text) == dark.foreground;
        });
    }, 1000);
    for (const QString& text : texts)
        EXPECT_EQ(colourOf(text), dark.foreground) << text.toStdString();
    const auto dividers = dialog.findChildren<QWidget*>(QStringLiteral("settings-divider"));
    ASSERT_FALSE(dividers.isEmpty());
    for (QWidget* divider : dividers)
        EXPECT_EQ(divider->palette().color(QPalette::Window).name(), dark.divider.toQColor().name());
    LanguageWindow::close(dialog);
}

TEST(ThemeSwitch, TheCanvasBackdropAndTheNotesOfAnOpenTabTakeTheNewThemesColours)
{
    LanguageWindow lw;
    TabEditor& tab = lw.w.newDeck(1);
    ASSERT_TRUE(tab.notes()->editor());
    SettingsDialog& dialog = lw.openSettings();
    const ox::OxThemePalette& dark = lw.chooseDark(dialog, &tab);
    LanguageWindow::close(dialog);
    QCoreApplication::processEvents();
    const engine::EditorAreaStyle expected = engine::EditorAreaStyle::fromPalette(dark, std::nullopt);
    engine::SlideEditorArea& canvas = tab.area()->canvas();
    EXPECT_EQ(QColor::fromRgba(canvas.request().config.style.areaBackground).name(),
              QColor::fromRgba(expected.areaBackground).name());
    EXPECT_EQ(canvas.request().config.style.accent, expected.accent);
    const engine::TextBodyEditorStyle& notes = tab.notes()->editor()->style();
    ASSERT_TRUE(notes.color);
    EXPECT_EQ(notes.color->name(), dark.foreground.toQColor().name());
    ASSERT_TRUE(notes.selectionColor);
    EXPECT_EQ(notes.selectionColor->name(), dark.accent.toQColor().name());
}

TEST(ThemeSwitch, TheTransitionDialogOpenedUnderTheDarkThemeWritesInItsColours)
{
    LanguageWindow lw;
    lw.w.newDeck(1);
    SettingsDialog& dialog = lw.openSettings();
    const ox::OxThemePalette& dark = lw.chooseDark(dialog, lw.w.window);
    LanguageWindow::close(dialog);
    lw.w.window->run(AppCommand::slideTransition);
    QWidget* panel = nullptr;
    spinUntil([&] {
        panel = lw.w.host.findChild<QWidget*>(QStringLiteral("transition-panel"));
        return panel && panel->isVisible();
    }, 5000);
    QCoreApplication::processEvents();
    for (const char* key : {"transition-advance", "transition-applies-to"}) {
        auto* text = panel->findChild<ox::KitText*>(QString::fromLatin1(key));
        ASSERT_TRUE(text) << key;
        EXPECT_EQ(text->props().color, dark.foreground) << key;
    }
    QTest::keyClick(panel, Qt::Key_Escape);
}

TEST(LanguageSwitch, TheMasterViewsPanelAndBannerTurnInTheSameTurn)
{
    LanguageWindow lw;
    TabEditor& tab = lw.w.newDeck(1);
    lw.w.window->run(AppCommand::slideMaster);
    MasterPanel* panel = tab.masterChrome()->panel();
    ASSERT_TRUE(panel);
    const std::optional<QString> page = tab.parts().master()->currentId();
    ASSERT_TRUE(page);
    struct Seen {
        QString panel;
        QString banner;
    };
    std::optional<Seen> seen;
    QObject context;
    QObject::connect(&lw.appearance, &AppearanceSettings::changed, &context, [&] {
        Seen now{panel->accessibleName(), {}};
        if (auto* banner = tab.findChild<QWidget*>(QStringLiteral("master-banner")))
            if (auto* bar = banner->findChild<ux::UxNoticeBar*>())
                now.banner = bar->noticeProps().message;
        seen = now;
    });
    lw.switchTo(AppLanguages::deutsch);
    ASSERT_TRUE(seen);
    const auto de = lookupAppLocalizations(*l10n::Locale::fromTag(QStringLiteral("de")));
    const model::Presentation& deck = tab.session().state().current();
    const auto layout = deck.find<model::Layout>(*page);
    EXPECT_EQ(seen->panel, de->masterPanelLabel());
    EXPECT_EQ(seen->banner, layout ? de->masterViewEditingLayout(layout->name()) : de->masterViewEditingMaster());
}


// Every text of the catalogues whose `tag` text is not the English one, in English:
// plain messages as they are, those counting things with the counts a dialog shows.
template <class Catalogue>
void addEnglishOnly(QSet<QString>& into, const Catalogue& english, const Catalogue& translated)
{
    const l10n::CatalogueSchema& schema = Catalogue::schema();
    for (int i = 0; i < schema.messageCount; ++i) {
        const l10n::MessageSchema& message = schema.messages[i];
        bool countsOnly = true;
        for (int p = 0; p < message.paramCount; ++p)
            countsOnly = countsOnly && message.paramTypes[p] != l10n::ParamType::string;
        if (!countsOnly)
            continue;
        for (const int count : {0, 1, 2, 3, 5, 12}) {
            std::vector<l10n::MessageArg> args(size_t(message.paramCount), l10n::MessageArg(count));
            const QString en = l10n::formatCatalogueMessage(schema, english.texts(), i, args.data(), int(args.size()));
            const QString own =
                l10n::formatCatalogueMessage(schema, translated.texts(), i, args.data(), int(args.size()));
            // Shown with the ellipsis of a menu entry or the colon of a label too.
            if (!en.trimmed().isEmpty() && en != own)
                into << en << en + u'…' << en + u':';
            if (message.paramCount == 0)
                break;
        }
    }
}

QSet<QString> englishOnlyTexts(const QString& tag)
{
    const auto en = *l10n::Locale::fromTag(QStringLiteral("en"));
    const auto other = *l10n::Locale::fromTag(tag);
    QSet<QString> out;
    addEnglishOnly(out, *lookupAppLocalizations(en), *lookupAppLocalizations(other));
    addEnglishOnly(out, *core::lookupPellavoCoreLocalizations(en), *core::lookupPellavoCoreLocalizations(other));
    addEnglishOnly(out, *ux::lookupDesktopOxLocalizations(en), *ux::lookupDesktopOxLocalizations(other));
    addEnglishOnly(out, *ox::lookupComponentOxLocalizations(en), *ox::lookupComponentOxLocalizations(other));
    return out;
}

// What a person reads (or hears) of a widget tree: drawn texts, labels of buttons,
// boxes, rows and lists, tooltips, placeholders and the accessible names.
QStringList textsShownIn(QWidget* root)
{
    QStringList out;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (!w->isVisibleTo(root) && w != root)
            continue;
        if (auto* text = qobject_cast<ox::KitText*>(w))
            out << text->props().text;
        if (auto* button = qobject_cast<ux::UxButton*>(w))
            out << button->buttonProps().label;
        if (auto* box = qobject_cast<ux::UxCheckbox*>(w))
            out << box->checkboxProps().label.value_or(QString());
        if (auto* row = qobject_cast<ux::UxFormRow*>(w))
            out << row->rowProps().label;
        if (auto* list = qobject_cast<ux::UxDropdown*>(w))
            for (const auto& item : list->dropdownProps().items)
                out << item.label;
        if (auto* label = qobject_cast<QLabel*>(w))
            out << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            out << button->text();
        if (auto* field = qobject_cast<QLineEdit*>(w))
            out << field->placeholderText();
        out << w->toolTip() << w->accessibleName();
        if (QAccessibleInterface* node = QAccessible::queryAccessibleInterface(w))
            out << node->text(QAccessible::Name) << node->text(QAccessible::Description);
    }
    out.removeAll(QString());
    out.removeDuplicates();
    return out;
}

// A text no catalogue gave: words of Latin letters in a language that writes none,
// such as "Advance slide" typed into the code.
bool looksTypedInEnglish(const QString& text)
{
    static const QRegularExpression words(QStringLiteral("[A-Za-z]*[a-z][A-Za-z]* +[A-Za-z]*[a-z][A-Za-z]*"));
    return words.match(text).hasMatch();
}

struct MenuLeaf {
    QString path;
    ux::UxMenuItem item;
};

void leavesOf(const std::vector<ux::UxMenuEntry>& entries, const QString& path, std::vector<MenuLeaf>& out)
{
    for (const ux::UxMenuEntry& entry : entries) {
        if (const auto* item = std::get_if<ux::UxMenuItem>(&entry))
            out.push_back({path + QStringLiteral(" › ") + item->label, *item});
        else if (const auto* sub = std::get_if<ux::UxSubmenu>(&entry))
            leavesOf(sub->entries, path + QStringLiteral(" › ") + sub->label, out);
    }
}

// Chooses every entry of every menu of the window, as it shows them now, and reads
// each dialog one opens before closing it: no list of dialogs to forget one in.
// Entries that end the window's work (quitting, closing the tab, presenting) and
// the ticks of the View menu open none and are left alone.
std::vector<std::pair<QString, QStringList>> everyDialogOfTheMenus(LanguageWindow& lw)
{
    PellavoWindow& window = *lw.w.window;
    const auto app = appTextsOf(&window);
    const auto kit = ux::desktopOxLocalizationsOf(&window);
    const QSet<QString> leaveAlone{kit->menuQuit(),        app->quitApp(),         kit->tabCloseMenu(),
                                   app->closeWindow(),     app->playFromStart(),   app->playFromCurrentSlide(),
                                   app->presenterView(),   app->animPreviewMenu()};
    std::vector<MenuLeaf> leaves;
    for (const ux::UxSubmenu& menu : window.menuBar()->menus())
        leavesOf(menu.entries, menu.label, leaves);
    ox::OverlayHost* host = ox::OverlayHost::of(&window);
    std::vector<std::pair<QString, QStringList>> out;
    for (const MenuLeaf& leaf : leaves) {
        if (!leaf.item.canChoose() || leaf.item.checked || leaveAlone.contains(leaf.item.label))
            continue;
        leaf.item.onSelected();
        // Its dialog comes, or the program rests without one, however long a busy
        // machine takes to open it; then what the dialog loads comes in.
        if (!apptest::untilDoneOrRested([&] { return !host->routes().empty() || SettingsDialog::current(); }))
            continue;
        apptest::untilRested();
        QStringList texts;
        for (ox::OverlayRoute* route : host->routes())
            texts << textsShownIn(route);
        if (auto* settings = SettingsDialog::current()) {
            LanguageWindow::settle(*settings);
            texts << textsShownIn(settings);
            LanguageWindow::close(*settings);
        }
        out.emplace_back(leaf.path, texts);
        for (int i = 0; i < 10 && !host->routes().empty(); ++i) {
            ux::UxContextMenu::closeAll();
            host->routes().back()->remove();
            QCoreApplication::processEvents();
        }
    }
    return out;
}

// One language a test, so the two long walks run side by side.
void everyDialogTheMenusOpenSpeaks(AppLanguages language, const QString& tag)
{
    LanguageWindow lw;
    TabEditor& tab = lw.w.newDeck(3);
    // Something selected, so the entries that act on objects are on offer.
    lw.w.window->run(AppCommand::selectAll);
    spinUntil([&] { return !tab.controller().selection().value().ids.isEmpty(); }, 5000);
    {
        SCOPED_TRACE(tag.toStdString());
        lw.switchTo(language);
        const QSet<QString> english = englishOnlyTexts(tag);
        // Names, not words: the font families the settings offer, and the release
        // notes, which fall back to their English entry where the asset has none in
        // the language.
        QSet<QString> names;
        for (const QString& family : QFontDatabase::families())
            names << family;
        for (const auto family : {ox::OxFontFamily::notoSans, ox::OxFontFamily::ibmPlexSans, ox::OxFontFamily::manrope})
            names << ox::infoOf(family).licenceName;
        for (const ReleaseNoteVersion& version : readReleaseNotes())
            if (!version.notes.contains(tag) && version.notes.contains(QStringLiteral("en")))
                for (const QString& note : version.notes.at(QStringLiteral("en")))
                    names << QStringLiteral("•  ") + note << note;
        const auto dialogs = everyDialogOfTheMenus(lw);
        QStringList opened;
        for (const auto& [path, texts] : dialogs) {
            opened << path;
            for (const QString& text : texts)
                EXPECT_TRUE(names.contains(text) || !(english.contains(text) || looksTypedInEnglish(text)))
                    << path.toStdString() << ": \"" << text.toStdString() << "\"";
        }
        // The walk reached dialogs at all, the transition dialog among them.
        const QString transition = appTextsOf(lw.w.window)->transitionMenu();
        EXPECT_TRUE(std::any_of(opened.begin(), opened.end(), [&](const QString& p) { return p.endsWith(transition); }))
            << opened.join(u'\n').toStdString();
        EXPECT_GE(opened.size(), 10) << opened.join(u'\n').toStdString();
        ::testing::Test::RecordProperty("dialogs-" + tag.toStdString(), opened.join(QStringLiteral(" | ")).toStdString());
    }
}

TEST(LanguageSwitch, EveryDialogTheMenusOpenSpeaksJapaneseThrough)
{
    everyDialogTheMenusOpenSpeaks(AppLanguages::japanese, QStringLiteral("ja"));
}

TEST(LanguageSwitch, EveryDialogTheMenusOpenSpeaksUkrainianThrough)
{
    everyDialogTheMenusOpenSpeaks(AppLanguages::ukrainian, QStringLiteral("uk"));
}

} // namespace
} // namespace pellavo::desktop
