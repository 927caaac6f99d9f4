// tab_switch [FILE...]
//
// The main window over ten open decks (the first ten corpus decks when no file is
// given): times switching the active tab round the ten, from the switch to the
// new tab's first painted frame (goal: under one frame, 16 ms) and checks that
// no tab body or editor is built again; then times the menu model recomputed
// after another slide is selected in the active tab (goal: once, under 2 ms).
// Prints one line per figure and "goal met" or "goal missed"; exits 1 when a
// body was rebuilt or a selection recomputed the menus more than once.
#include "bench/main_window_run.h"
#include "core/app/workspace/files_channel.h"
#include "core/app/workspace/open_tabs_store.h"
#include "core/app/workspace/workspace_bloc.h"
#include "core/app/workspace/workspace_events.h"
#include "core/app/workspace/workspace_state.h"
#include "core/documents/document_session.h"
#include "core/documents/session_environment.h"
#include "core/documents/recents_store.h"
#include "core/network_guard/network_guard.h"
#include "desktop/app/pellavo_window.h"
#include "desktop/app/tab_editor.h"
#include "desktop/app/workspace_commands.h"
#include "desktop/app/workspace_prompts.h"
#include "desktop/app/workspace_view.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/shared/desktop_adapters.h"
#include "engine/editor/view/slide_editor_area.h"
#include "engine/text_edit/slide_text_edit_area.h"
#include "formats/actor/pptx_codec.h"
#include "model/base/worker_pool.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace pellavo;

using bench::spinUntil;

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    core::NetworkGuard::install();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    formats::installFormatCodecs();
    QStringList files = app.arguments().mid(1);
    if (files.isEmpty()) {
        const QDir corpus(QStringLiteral(PELLAVO_SHARED_DATA "/pptx-corpus"));
        for (const QString& name : corpus.entryList({QStringLiteral("*.pptx")}, QDir::Files, QDir::Name))
            files << corpus.filePath(name);
        files = files.mid(0, 10);
    }
    if (files.size() < 2) {
        std::fprintf(stderr, "tab_switch: no decks (the corpus is missing)\n");
        return 77;
    }

    bench::MainWindowRun run;
    if (!run.start())
        return 1;
    core::WorkspaceBloc& bloc = *run.bloc;
    desktop::PellavoWindow* window = run.window;
    (void)window->commands()->openFiles(files);
    desktop::WorkspaceView& view = *window->workspace();
    const auto allShown = [&] {
        const auto state = bloc.state();
        if (state->tabs.size() != size_t(files.size()))
            return false;
        for (const core::WorkspaceTab& tab : state->tabs) {
            if (tab.openProblem)
                continue;
            if (tab.opening)
                return false;
            // A tab is prepared once it has been active.
            if (!view.editorOf(tab.id)) {
                bloc.add(std::make_shared<core::WorkspaceActivated>(tab.id));
                return false;
            }
        }
        return true;
    };
    if (!spinUntil(allShown, 60000)) {
        for (const core::WorkspaceTab& tab : bloc.state()->tabs)
            std::fprintf(stderr, "%s opening=%d failed=%d body=%d\n", qPrintable(tab.id), int(tab.opening),
                         int(tab.openProblem.has_value()), int(view.editorOf(tab.id) != nullptr));
        std::fprintf(stderr, "tab_switch: the decks did not open\n");
        return 1;
    }
    std::vector<QString> ids;
    for (const core::WorkspaceTab& tab : bloc.state()->tabs)
        if (view.editorOf(tab.id))
            ids.push_back(tab.id);
    const int bodies = view.bodiesBuilt();

    std::vector<double> switches;
    for (int round = 0; round < 3; ++round) {
        for (const QString& id : ids) {
            desktop::TabEditor* editor = view.editorOf(id);
            const int64_t painted = editor->area()->canvas().counters().framesPainted;
            QElapsedTimer timer;
            timer.start();
            bloc.add(std::make_shared<core::WorkspaceActivated>(id));
            if (!spinUntil([&] {
                    return view.activeEditor() == editor
                        && editor->area()->canvas().counters().framesPainted > painted;
                }, 5000)) {
                // Already active and nothing to paint: count the switch as made.
            }
            if (round > 0)
                switches.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    const double switchMs = median(switches);
    const double worstSwitch = switches.empty() ? 0 : *std::max_element(switches.begin(), switches.end());
    const bool rebuilt = view.bodiesBuilt() != bodies;
    std::printf("tab switch\t%zu decks\tmedian %.2f ms\tworst %.2f ms\tbodies built again %d\t%s\n", ids.size(),
                switchMs, worstSwitch, view.bodiesBuilt() - bodies, switchMs < 16 ? "goal met" : "goal missed");

    // Another slide in the tab with the most slides: one menu model, timed.
    desktop::TabEditor* active = view.activeEditor();
    for (const QString& id : ids)
        if (view.editorOf(id)->slides().slideIds().size() > active->slides().slideIds().size())
            active = view.editorOf(id);
    bloc.add(std::make_shared<core::WorkspaceActivated>(active->tabId()));
    (void)spinUntil([&] { return view.activeEditor() == active; }, 5000);
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
    std::vector<double> menus;
    int extraBuilds = 0;
    const QStringList slides = active->slides().slideIds();
    for (int i = 0; i < 20 && slides.size() > 1; ++i) {
        const int before = window->menuBuilds();
        active->slides().goTo(slides[(i + 1) % slides.size()]);
        for (int turn = 0; turn < 4; ++turn)
            QCoreApplication::processEvents();
        extraBuilds += std::max(0, window->menuBuilds() - before - 1);
        if (window->menuBuilds() > before)
            menus.push_back(double(window->lastMenuBuildNs()) / 1e6);
    }
    const double menuMs = median(menus);
    std::printf("menu model\t%lld slides\tmedian %.3f ms\textra rebuilds %d\t%s\n", static_cast<long long>(slides.size()),
                menuMs, extraBuilds, menuMs < 2 ? "goal met" : "goal missed");
    run.stop();
    return rebuilt || extraBuilds > 0 ? 1 : 0;
}
