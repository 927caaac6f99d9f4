// undo_frames [--runs N] [DECK...]
//
// Each deck (the largest deck of the shared PPTX corpus when none is given) opens as
// a tab of the main window; a click on the editor area, Tab and Right move the
// first object of slide 1, then Control+Z and Control+Shift+Z go N times (50 by
// default) as key events to the focused widget, each timed from the key to the end
// of the editor area's first paint of the new revision (goal: one 60 Hz frame, 16 ms).
// Prints per deck "undo" and "redo" lines with the median and the slowest, and
// "goal met" or "goal missed"; exits 1 when a key did not undo or redo.
#include "bench/driver_options.h"
#include "bench/main_window_run.h"
#include "bench/window_keys.h"
#include "core/app/workspace/files_channel.h"
#include "core/app/workspace/open_tabs_store.h"
#include "core/app/workspace/workspace_bloc.h"
#include "core/app/workspace/workspace_events.h"
#include "core/app/workspace/workspace_state.h"
#include "core/documents/document_session.h"
#include "core/documents/recents_store.h"
#include "core/documents/session_environment.h"
#include "core/network_guard/network_guard.h"
#include "desktop/app/pellavo_window.h"
#include "desktop/app/tab_editor.h"
#include "desktop/app/workspace_commands.h"
#include "desktop/app/workspace_prompts.h"
#include "desktop/app/workspace_view.h"
#include "desktop/shared/desktop_adapters.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/view/slide_editor_area.h"
#include "engine/text_edit/slide_text_edit_area.h"
#include "formats/actor/pptx_codec.h"
#include "model/base/worker_pool.h"
#include "model/document/document_state.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace pellavo;
using bench::settle;
using bench::spinUntil;

namespace {

QString largestCorpusDeck()
{
    const QDir corpus(QStringLiteral(PELLAVO_SHARED_DATA "/pptx-corpus"));
    const QFileInfoList files = corpus.entryInfoList({QStringLiteral("*.pptx")}, QDir::Files, QDir::Size);
    return files.isEmpty() ? QString() : files.front().filePath();
}

// When the area's paint events begin, on the timer the driver reads; the paint's own
// length comes from the area, so the work the same event loop turn does after the
// paint is not counted.
class PaintStarts final : public QObject {
public:
    explicit PaintStarts(const QElapsedTimer& clock) : m_clock(clock) {}
    std::vector<int64_t> startsNs;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            startsNs.push_back(m_clock.nsecsElapsed());
        return false;
    }

private:
    const QElapsedTimer& m_clock;
};

struct Figures {
    double median = 0;
    double slowest = 0;
};

Figures figures(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.back()};
}

} // namespace

int main(int argc, char** argv)
{
    core::NetworkGuard::install();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    formats::installFormatCodecs();
    bench::DriverOptions options(app.arguments().mid(1));
    const int runs = options.count(u"--runs", 50);
    QStringList files = options.rest();
    if (options.wrong()) {
        std::fprintf(stderr, "usage: undo_frames [--runs N] [DECK...]\n");
        return 2;
    }
    if (files.isEmpty() && !largestCorpusDeck().isEmpty())
        files << largestCorpusDeck();
    if (files.isEmpty()) {
        std::fprintf(stderr, "undo_frames: no deck (the corpus is missing)\n");
        return 77;
    }

    bench::MainWindowRun run;
    if (!run.start())
        return 1;
    core::WorkspaceBloc& bloc = *run.bloc;
    desktop::PellavoWindow* window = run.window;
    window->activateWindow();
    desktop::WorkspaceView& view = *window->workspace();

    bool failed = false;
    for (const QString& file : files) {
        const size_t tabsBefore = bloc.state()->tabs.size();
        (void)window->commands()->openFiles({file});
        desktop::TabEditor* tab = nullptr;
        const bool opened = spinUntil([&] {
            const auto state = bloc.state();
            if (state->tabs.size() != tabsBefore + 1 || state->tabs.back().opening)
                return false;
            tab = view.editorOf(state->tabs.back().id);
            return tab && view.activeEditor() == tab && tab->area()->canvas().counters().framesPainted > 0;
        }, 120000);
        if (!opened) {
            std::printf("%s\terror: the deck did not open\n", qPrintable(file));
            failed = true;
            continue;
        }
        settle(500);
        engine::SlideEditorArea& canvas = tab->area()->canvas();
        model::DocumentState& document = tab->controller().document();
        const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
            bench::pressKey(*window, view, key, modifiers);
        };
        bench::selectFirstObject(canvas, *window, view);
        const size_t stepsBefore = document.history().undoList().size();
        press(Qt::Key_Right, {});
        settle(200);
        if (document.history().undoList().size() <= stepsBefore) {
            std::printf("%s\terror: Tab and Right moved no object\n", qPrintable(file));
            failed = true;
            continue;
        }

        QElapsedTimer clock;
        clock.start();
        PaintStarts paints(clock);
        canvas.installEventFilter(&paints);
        std::vector<double> undos;
        std::vector<double> redos;
        std::vector<double> undoHandlers; // the key's own handling, before the event loop paints
        std::vector<double> redoHandlers;
        bool missed = false;
        for (int turn = 0; turn < runs && !missed; ++turn) {
            for (const bool redo : {false, true}) {
                const int64_t revision = document.revision();
                const int64_t painted = canvas.counters().framesPainted;
                const size_t paintsBefore = paints.startsNs.size();
                const int64_t keyNs = clock.nsecsElapsed();
                press(Qt::Key_Z, redo ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
                (redo ? redoHandlers : undoHandlers).push_back(double(clock.nsecsElapsed() - keyNs) / 1e6);
                const bool shown = spinUntil([&] {
                    return document.revision() != revision && canvas.counters().framesPainted > painted;
                }, 5000);
                if (!shown || paints.startsNs.size() <= paintsBefore) {
                    std::printf("%s\terror: Control+%sZ changed nothing on the slide\n", qPrintable(file),
                                redo ? "Shift+" : "");
                    missed = true;
                    break;
                }
                // The first paint after the key; the area times its own paint.
                const size_t first = paintsBefore;
                const size_t framesBefore = canvas.frameTimes().size() - size_t(canvas.counters().framesPainted - painted);
                const double ms = double(paints.startsNs[first] - keyNs) / 1e6 + canvas.frameTimes()[framesBefore];
                (redo ? redos : undos).push_back(ms);
                settle(30);
            }
        }
        canvas.removeEventFilter(&paints);
        if (missed) {
            failed = true;
            continue;
        }
        const auto slides = document.presentation().slides().size();
        for (const bool redo : {false, true}) {
            const Figures f = figures(redo ? redos : undos);
            const Figures handler = figures(redo ? redoHandlers : undoHandlers);
            std::printf("%s\t%s\t%zu slides\t%d runs\tmedian %.2f ms\tslowest %.2f ms\tkey handled median %.2f ms\t%s\n",
                        qPrintable(file), redo ? "redo" : "undo", size_t(slides), runs, f.median, f.slowest,
                        handler.median, f.slowest < 16 ? "goal met" : "goal missed");
        }
    }
    run.stop();
    return failed ? 1 : 0;
}
