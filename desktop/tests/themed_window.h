// Main windows over workspaces of their own, with proof file dialogs and queued
// prompts, for tests that drive the whole window.
#pragma once

#include "core/app/workspace/files_channel.h"
#include "core/app/workspace/open_tabs_store.h"
#include "core/app/workspace/workspace_bloc.h"
#include "core/app/workspace/workspace_events.h"
#include "core/app/workspace/workspace_state.h"
#include "core/documents/document_session.h"
#include "core/documents/recents_store.h"
#include "core/master_edit/user_themes.h"
#include "core/tests/session_support.h"
#include "core/themes/app_themes.h"
#include "desktop/shared/app_command.h"
#include "desktop/app/pellavo_window.h"
#include "desktop/app/tab_editor.h"
#include "desktop/app/workspace_prompts.h"
#include "desktop/app/workspace_view.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/shared/desktop_adapters.h"
#include "desktop/tests/desktop_support.h"
#include "ux_kit/toasts/ux_toast.h"

#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>

namespace pellavo::desktop::apptest {

inline std::shared_ptr<const core::AppThemes> themeLibrary()
{
    static const auto themes = core::AppThemes::create();
    return themes;
}

// A main window over a workspace of its own, at `size`. Themed, its new decks come from
// the theme library and it has a folder of saved themes; else a new deck is the
// built-in one. `more` adds services before the window is made.
struct WorkspaceWindow : GuiFirst, core::testing::SessionFixture {
    explicit WorkspaceWindow(bool themed = false, QSize size = QSize(1200, 800),
                             const std::function<void(PellavoWindow::Services&)>& more = {})
    {
        recents = std::make_shared<core::RecentsStore>(env->dirs);
        bloc = std::make_unique<core::WorkspaceBloc>(
            false, env, std::make_shared<core::MacFilesChannel>(std::make_shared<core::RefusingFilesMethods>()),
            core::OpenTabsStore(env->dirs), recents);
        PellavoWindow::Services services;
        services.bloc = bloc.get();
        services.recents = recents.get();
        services.fileDialogs = &dialogs;
        services.prompts = &prompts;
        services.toasts = &toasts;
        if (themed) {
            services.themes = themeLibrary();
            services.themesFolder = core::UserThemes::folderIn(env->dirs.dataDir);
        }
        services.clipboard = std::make_shared<MemoryClipboard>();
        if (more)
            more(services);
        window = new PellavoWindow(services, &host);
        host.resize(size);
        window->resize(size);
        host.show();
        bloc->add(std::make_shared<core::WorkspaceStarted>(false));
        spinUntil([this] { return bloc->state()->ready; });
    }
    ~WorkspaceWindow()
    {
        delete window;
        awaitFuture(bloc->shutdown());
    }
    WorkspaceWindow(const WorkspaceWindow&) = delete;
    WorkspaceWindow& operator=(const WorkspaceWindow&) = delete;

    // A new deck in a new tab, grown to `slides` slides.
    TabEditor& newDeck(int slides = 1)
    {
        const size_t before = bloc->state()->tabs.size();
        window->run(AppCommand::newPresentation);
        spinUntil([&] { return bloc->state()->tabs.size() == before + 1 && window->workspace()->activeEditor(); });
        TabEditor& tab = *window->workspace()->activeEditor();
        while (int(tab.slides().slideIds().size()) < slides)
            tab.slides().newSlide();
        return tab;
    }

    QWidget host;
    ProofFileDialogs dialogs{std::nullopt, std::nullopt};
    QueuedPrompts prompts;
    ux::UxToastService toasts;
    std::shared_ptr<core::RecentsStore> recents;
    std::unique_ptr<core::WorkspaceBloc> bloc;
    PellavoWindow* window = nullptr;
};

struct ThemedWindow : WorkspaceWindow {
    ThemedWindow() : WorkspaceWindow(true) {}
};

} // namespace pellavo::desktop::apptest
