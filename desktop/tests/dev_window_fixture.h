// A main window over a workspace whose new decks come from the theme library,
// with the feature command groups of a proof run registered into one table and
// frame waits that do not wait, so a test can call commands as a driver would.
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
#include "desktop/app/dev/chart_dev_commands.h"
#include "desktop/app/dev/diagram_dev_commands.h"
#include "desktop/app/dev/master_dev_commands.h"
#include "desktop/app/dev/theme_dev_commands.h"
#include "desktop/app/pellavo_window.h"
#include "desktop/app/tab_editor.h"
#include "desktop/app/workspace_prompts.h"
#include "desktop/app/workspace_view.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/shared/desktop_adapters.h"
#include "desktop/tests/desktop_support.h"
#include "model/document/document_state.h"
#include "ux_kit/toasts/ux_toast.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace pellavo::desktop::apptest {

inline std::shared_ptr<const core::AppThemes> devThemeLibrary()
{
    static const auto themes = core::AppThemes::create();
    return themes;
}

struct DevWindow : GuiFirst, core::testing::SessionFixture {
    DevWindow()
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
        services.themes = devThemeLibrary();
        services.themesFolder = core::UserThemes::folderIn(env->dirs.dataDir);
        services.clipboard = std::make_shared<MemoryClipboard>();
        window = new PellavoWindow(services, &host);
        host.resize(1200, 800);
        window->resize(1200, 800);
        host.show();
        bloc->add(std::make_shared<core::WorkspaceStarted>(false));
        spinUntil([this] { return bloc->state()->ready; });

        const auto view = [this] { return window; };
        DevFrameWaits waits;
        waits.nextFrame = [] { return model::Future<void>::ready(); };
        waits.delay = [](int) { return model::Future<void>::ready(); };
        charts = std::make_unique<ChartDevCommands>(ChartDevCommands::Services{view, waits});
        diagrams = std::make_unique<DiagramDevCommands>(DiagramDevCommands::Services{view, waits});
        themes = std::make_unique<ThemeDevCommands>(ThemeDevCommands::Services{view, devThemeLibrary(), waits});
        masters = std::make_unique<MasterDevCommands>(MasterDevCommands::Services{view, &dialogs, waits});
        charts->registerInto(registry);
        diagrams->registerInto(registry);
        themes->registerInto(registry);
        masters->registerInto(registry);
    }
    ~DevWindow()
    {
        delete window;
        awaitFuture(bloc->shutdown());
    }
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
    // The command's reply; what it threw is thrown here.
    DevJson call(const char* name, const DevParams& params = {})
    {
        return awaitFuture(registry.call(QString::fromLatin1(name), params));
    }
    [[nodiscard]] model::DocumentState& document(TabEditor& tab) const { return tab.session().state(); }
    // The registered names from position `from` on, at most `count` of them.
    [[nodiscard]] std::vector<std::string> names(size_t from, size_t count) const
    {
        std::vector<std::string> out;
        for (size_t i = from; i < from + count && i < registry.names().size(); ++i)
            out.push_back(registry.names()[i].toStdString());
        return out;
    }

    QWidget host;
    ProofFileDialogs dialogs{std::nullopt, std::nullopt};
    QueuedPrompts prompts;
    ux::UxToastService toasts;
    std::shared_ptr<core::RecentsStore> recents;
    std::unique_ptr<core::WorkspaceBloc> bloc;
    PellavoWindow* window = nullptr;
    DevRegistry registry;
    std::unique_ptr<ChartDevCommands> charts;
    std::unique_ptr<DiagramDevCommands> diagrams;
    std::unique_ptr<ThemeDevCommands> themes;
    std::unique_ptr<MasterDevCommands> masters;
};

} // namespace pellavo::desktop::apptest
