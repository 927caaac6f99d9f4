// The main window's view: the menu bar over the window's key bindings over the
// workspace (its tabs or the start view), and the document commands behind it.
// Every menu item, key and toolbar command reaches run(), the one dispatcher,
// which sends it to the active tab. It asks the user about unsaved work before
// the program quits, takes the open requests start-up queued, and ends the
// process five seconds after the close guard's final yes if something still
// holds it.
#pragma once

#include "desktop/shared/app_command.h"
#include "ux_kit/menu/ux_menu_model.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace pellavo::core {
class AppThemes;
struct WorkspaceState;
class PrintPort;
class RecentsStore;
class WorkspaceBloc;
} // namespace pellavo::core

namespace pellavo::engine {
class EditorClipboardPort;
}

namespace pellavo::ux {
class UxCloseGuard;
class UxMenuBar;
class UxShortcuts;
class UxToastService;
class UxWindow;
class UxWindowLayoutController;
class UxWindowPrefs;
} // namespace pellavo::ux

namespace pellavo::desktop {

class HeavyPathsRepaint;

class AppearanceSettings;
class DesktopPresenter;
class DualScreens;
class PresentationSettings;
class PresentationView;
class DesktopDocuments;
class DocumentSettings;
class ExportCommands;
class FileDialogs;
class FileRevealer;
class FocusLeaving;
class LinkLauncher;
class MasterActions;
struct MenuWorkspace;
class TabEditor;
class ThemeActions;
class ObjectServices;
class PdfImportCommands;
class StartView;
struct MenuRecords;
class WorkspaceCommands;
class WorkspacePrompts;
class WorkspaceView;
class WorkspaceViewOptions;

// Ends the process once armed and the delay has passed, unless it ended before.
class ExitTimer {
public:
    static constexpr int kDelayMs = 5000;
    using End = std::function<void()>;

    // By default the process ends with status 0 from a thread of its own, so a
    // busy interface thread cannot hold it.
    explicit ExitTimer(End end = {});
    void arm();
    [[nodiscard]] bool armed() const { return m_armed; }

private:
    End m_end;
    bool m_armed = false;
};

class PellavoWindow : public QWidget {
    Q_OBJECT
public:
    struct Services {
        core::WorkspaceBloc* bloc = nullptr;
        core::RecentsStore* recents = nullptr;
        FileDialogs* fileDialogs = nullptr;
        WorkspacePrompts* prompts = nullptr;
        ux::UxToastService* toasts = nullptr;
        ux::UxWindow* window = nullptr;
        ux::UxCloseGuard* guard = nullptr;
        DesktopDocuments* documents = nullptr;
        // The slide panel and the stored notes settings of the view options.
        ux::UxWindowLayoutController* layout = nullptr;
        ux::UxWindowPrefs* windowPrefs = nullptr;
        AppearanceSettings* appearance = nullptr;
        DocumentSettings* documentSettings = nullptr;
        LinkLauncher* links = nullptr;
        // The theme library for new presentations; none when it did not load.
        std::shared_ptr<const core::AppThemes> themes;
        // The folder of the user's saved themes; empty: none are listed.
        QString themesFolder;
        // The clipboard objects are copied through; without one tabs have no
        // object commands.
        std::shared_ptr<engine::EditorClipboardPort> clipboard;
        // Shows: none leaves the window without them.
        DesktopPresenter* presenter = nullptr;
        PresentationSettings* presentationSettings = nullptr;
        // The displays the Present menu offers the audience on; may be none.
        DualScreens* dualScreens = nullptr;
        // Printing and showing exported files; none leaves Print or the reveal out.
        core::PrintPort* printPort = nullptr;
        FileRevealer* revealer = nullptr;
        // Keeps the font substitutes the missing-fonts dialog applies; none leaves
        // the status bar's missing fonts without their dialog.
        std::function<void(const QString& text)> storeFontSubstitutes;
    };

    PellavoWindow(Services services, QWidget* parent = nullptr);
    ~PellavoWindow() override;

    [[nodiscard]] WorkspaceCommands* commands() const { return m_commands; }
    [[nodiscard]] WorkspaceView* workspace() const { return m_workspace; }
    [[nodiscard]] WorkspaceViewOptions* viewOptions() const { return m_options; }
    [[nodiscard]] ExitTimer& exitTimer() { return m_exit; }
    // The settings window over this view (nothing when one is open or the
    // view is hidden); its "More" section leads to the notes, the credits and
    // the maker.
    bool showSettings(int initialSection = 0);
    // Called when the close guard's final answer was yes.
    void exitApproved();
    // A show of the active tab from its first slide, or from its current one;
    // false when none starts (the tab has no editor yet, among others). The
    // present commands wait instead for a deck that is still opening.
    bool presentActiveTab(bool fromCurrent = false, bool presenterView = false);
    // Whether a present command is waiting for its deck to open.
    [[nodiscard]] bool showWaitingForDeck() const { return m_waitingShow.has_value(); }
    [[nodiscard]] PresentationView* presentationView() const { return m_presentation; }

    // The one dispatcher: checks that the window takes commands now and sends
    // the command to the service or the active tab that owns it.
    void run(AppCommand command);
    // Quit always runs; other commands only while no dialog or popup lies above
    // the window. Whether the command's menu entry is enabled is not asked.
    [[nodiscard]] bool canRun(AppCommand command) const;
    [[nodiscard]] ux::UxMenuBar* menuBar() const { return m_menuBar; }
    [[nodiscard]] ux::UxShortcuts* shortcuts() const { return m_shortcuts; }
    [[nodiscard]] ObjectServices* objectServices() const { return m_objectServices.get(); }
    [[nodiscard]] MasterActions* masterCommands() const { return m_masters; }
    [[nodiscard]] ThemeActions* themeActions() const { return m_themeActions; }
    [[nodiscard]] ExportCommands* exportCommands() const { return m_exports.get(); }
    // The PDF import commands over the window's workspace, dialogs and toasts; with
    // an owner, a page goes into that tab and nowhere once it has closed.
    [[nodiscard]] PdfImportCommands pdfImportCommands(QWidget* owner = nullptr);
    // The records the menus are built from, as they stand now.
    [[nodiscard]] MenuRecords menuRecords() const;
    // The audience displays after the toolbar's presenting entries, behind a divider;
    // none with fewer than two displays.
    [[nodiscard]] std::vector<ux::UxMenuEntry> presentMenuExtras() const;
    // How many times the menu model was computed, and how long the last time took
    // (records, model and the bar's update).
    [[nodiscard]] int menuBuilds() const { return m_menuBuilds; }
    [[nodiscard]] int64_t lastMenuBuildNs() const { return m_lastMenuBuildNs; }
    // Moves the keyboard focus one area forward (+1) or back (-1) in the active tab.
    void cycleFocus(int step);
    void toggleSorter();
    void quit();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The steps of building the window, in their order.
    void buildWorkspace();
    void buildMasterAndThemeActions();
    void buildExports();
    void buildMenuBar();
    // The menus, the waiting show and the recovery offers follow the workspace.
    void followWorkspace(const core::WorkspaceState& state);
    // The exit guard, the files the system opens, the displays, the shows and the
    // application's coming and going.
    void followServices();
    // A show that starts covers the window with its view; one that ends takes it away.
    void followShow();
    void rebuildMenus();
    // Rebuilds the menus after the paints when what they show changed.
    void followMenus(const core::WorkspaceState& state);
    // The Slide menu's theme entries and the saved themes, for the active tab.
    void fillThemeRecords(MenuRecords& records, TabEditor* tab) const;
    void runUndo(bool redo);
    void runSlideCommand(AppCommand command);
    // Transitions, slide size and go to slide: the dialogs over the active tab.
    void runSlideDialog(AppCommand command);
    // The present commands: a show now, or, asked for while the active deck (or,
    // with no tab yet, a file asked for) is still opening, once its editor is up.
    // Another tab chosen or a failed open lets the waiting show go; a dialog up
    // when the editor comes does too.
    void presentOrWait(bool fromCurrent, bool presenterView);
    // Keeps the waiting show with the tab it waits for, or lets it go.
    void followWaitingShow(const core::WorkspaceState& state);
    void startWaitingShowSoon();

    Services m_services;
    std::unique_ptr<HeavyPathsRepaint> m_heavyPathsRepaint;
    std::unique_ptr<ObjectServices> m_objectServices;
    MasterActions* m_masters = nullptr;
    ThemeActions* m_themeActions = nullptr;
    uint64_t m_masterThemesListener = 0;
    std::unique_ptr<ExportCommands> m_exports;
    ux::UxMenuBar* m_menuBar = nullptr;
    ux::UxShortcuts* m_shortcuts = nullptr;
    int m_menuBuilds = 0;
    int64_t m_lastMenuBuildNs = 0;
    int m_f10 = 0;
    int m_stateListener = 0;
    uint64_t m_recentsListener = 0;
    bool m_menusPending = false;
    std::unique_ptr<MenuWorkspace> m_menuWorkspace; // as the menus last followed it
    WorkspaceCommands* m_commands;
    WorkspaceViewOptions* m_options;
    StartView* m_start;
    WorkspaceView* m_workspace;
    ExitTimer m_exit;
    int m_handler = 0;
    std::unique_ptr<FocusLeaving> m_focusLeaving;
    PresentationView* m_presentation = nullptr;
    uint64_t m_runListener = 0;
    uint64_t m_displaysListener = 0;
    // A show asked for before its deck was ready: the tab (none while its open
    // has not begun) and how it was asked for.
    struct WaitingShow {
        std::optional<QString> tabId;
        bool fromCurrent = false;
        bool presenterView = false;
    };
    std::optional<WaitingShow> m_waitingShow;
};

} // namespace pellavo::desktop
