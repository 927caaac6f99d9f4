// The main window's view: the workspace (its tabs or the start view) and the
// document commands behind it. It asks the user about unsaved work before the
// program quits, takes the open requests start-up queued, and ends the
// process five seconds after the close guard's final yes if something still
// holds it.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace pellavo::core {
class AppThemes;
class RecentsStore;
class WorkspaceBloc;
} // namespace pellavo::core

namespace pellavo::ux {
class UxCloseGuard;
class UxToastService;
class UxWindow;
class UxWindowLayoutController;
class UxWindowPrefs;
} // namespace pellavo::ux

namespace pellavo::desktop {

class AppearanceSettings;
class DesktopPresenter;
class PresentationSettings;
class PresentationView;
class DesktopDocuments;
class DocumentSettings;
class FileDialogs;
class LinkLauncher;
class StartView;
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
        // Shows: none leaves the window without them.
        DesktopPresenter* presenter = nullptr;
        PresentationSettings* presentationSettings = nullptr;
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
    // A show of the active tab from its first slide; false when none starts.
    bool presentActiveTab();
    [[nodiscard]] PresentationView* presentationView() const { return m_presentation; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Services m_services;
    WorkspaceCommands* m_commands;
    WorkspaceViewOptions* m_options;
    StartView* m_start;
    WorkspaceView* m_workspace;
    ExitTimer m_exit;
    int m_handler = 0;
    PresentationView* m_presentation = nullptr;
    uint64_t m_runListener = 0;
};

} // namespace pellavo::desktop
