// The program's main window over a workspace of its own (fresh data folders, no
// file dialogs, queued prompts), for drivers that time what a person does in it.
#pragma once

#include "core/app/workspace/files_channel.h"
#include "core/app/workspace/open_tabs_store.h"
#include "core/app/workspace/workspace_bloc.h"
#include "core/app/workspace/workspace_events.h"
#include "core/app/workspace/workspace_state.h"
#include "core/documents/recents_store.h"
#include "core/documents/session_environment.h"
#include "desktop/app/pellavo_window.h"
#include "desktop/app/workspace_prompts.h"
#include "desktop/shared/desktop_adapters.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace pellavo::bench {

template <class Done>
bool spinUntil(Done done, int ms = 120000)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// Lets the work a step leaves behind (thumbnails, menus) run for `ms`, as between
// two keys of a person. Drivers call the window from outside any event loop, where
// Qt keeps what was given to deleteLater until one starts; the program always runs
// in one, so those objects are deleted here as they would be there.
inline void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

struct MainWindowRun {
    QTemporaryDir data;
    std::shared_ptr<core::SessionEnvironment> env = std::make_shared<core::SessionEnvironment>();
    std::shared_ptr<core::RecentsStore> recents;
    std::unique_ptr<core::WorkspaceBloc> bloc;
    desktop::ProofFileDialogs dialogs{std::nullopt, std::nullopt};
    desktop::QueuedPrompts prompts;
    desktop::PellavoWindow* window = nullptr;
    // When set: the window is built inside it (the program's shell, whose paints run
    // the frame clock's post-frame phase) and it is what is shown and resized; the
    // run deletes it in stop().
    QWidget* host = nullptr;
    // Services the driver adds before the window is built (a presenter, its settings).
    std::function<void(desktop::PellavoWindow::Services&)> configure;
    QSize size{1280, 820};

    // Shows the window at `size`; false when the workspace did not start.
    bool start()
    {
        env->dirs = core::AppDataDirs{data.filePath(QStringLiteral("data")), data.filePath(QStringLiteral("cache"))};
        env->dirs.ensureAll();
        recents = std::make_shared<core::RecentsStore>(env->dirs);
        bloc = std::make_unique<core::WorkspaceBloc>(
            false, env, std::make_shared<core::MacFilesChannel>(std::make_shared<core::RefusingFilesMethods>()),
            core::OpenTabsStore(env->dirs), recents);
        desktop::PellavoWindow::Services services;
        services.bloc = bloc.get();
        services.recents = recents.get();
        services.fileDialogs = &dialogs;
        services.prompts = &prompts;
        services.clipboard = std::make_shared<desktop::MemoryClipboard>();
        if (configure)
            configure(services);
        window = new desktop::PellavoWindow(services, host);
        QWidget* top = host ? host : window;
        if (host) {
            auto* fill = new QVBoxLayout(host);
            fill->setContentsMargins(0, 0, 0, 0);
            fill->addWidget(window);
        }
        top->resize(size);
        top->show();
        bloc->add(std::make_shared<core::WorkspaceStarted>(false));
        return spinUntil([&] { return bloc->state()->ready; });
    }
    // Closes the window and waits for the workspace to shut down.
    void stop()
    {
        delete window;
        window = nullptr;
        delete host;
        host = nullptr;
        if (bloc) {
            const auto closed = bloc->shutdown();
            (void)spinUntil([&] { return closed.isDone(); }, 30000);
        }
    }
};

} // namespace pellavo::bench
