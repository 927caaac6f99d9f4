// deck_memory close [--cycles N] [--hold] DECK
// deck_memory edit [--cycles N] [--every K] [--hold] DECK
//
// What the main window keeps of the C heap over a long session with one deck.
// `close` opens DECK as a tab, waits until every thumbnail is drawn, closes the tab
// and lets the window settle, N times (13 by default). `edit` opens DECK once and
// runs N cycles (100 by default) of what a person does with keys: Control+M, Insert
// › Text Box, three typed lines, Escape twice, then Delete on the new slide in the
// slide panel; it lets the thumbnails catch up after each cycle. One line after
// the deck first shows and after every K cycles (10 by default; 1 for `close`):
// the step, the heap in use and the resident memory in KiB, the thumbnails held,
// the slides, and for `edit` the undo steps; then a line with the growth per cycle
// from the first cycle's figure to the last. Exits 1 when a step did not happen.
// `--hold` ends the process at once after the last line, the window still up, so
// that heaptrack reports what the session holds as leaked.
#include "bench/driver_options.h"
#include "bench/heap_use.h"
#include "bench/main_window_run.h"
#include "core/app/workspace_tab_parts.h"
#include "core/documents/document_session.h"
#include "core/network_guard/network_guard.h"
#include "desktop/app/pellavo_window.h"
#include "desktop/app/tab_editor.h"
#include "desktop/app/workspace_commands.h"
#include "desktop/app/workspace_view.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/shared/app_command.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/view/slide_editor_area.h"
#include "engine/text_edit/slide_text_edit_area.h"
#include "formats/actor/pptx_codec.h"
#include "model/base/worker_pool.h"
#include "model/document/document_state.h"
#include "render/thumbnails/slide_thumbnails.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <optional>

using namespace pellavo;
using bench::settle;
using bench::spinUntil;

namespace {

struct Figure {
    int64_t heapKiB = 0;
    int64_t residentKiB = 0;
};

Figure measure()
{
    return {bench::heapInUse() / 1024, bench::residentKiB()};
}

// The tab's thumbnails all drawn, then a second for what follows them.
void waitForThumbnails(desktop::TabEditor& tab)
{
    (void)spinUntil([&] { return render::SlideThumbnails::heldImages() >= tab.slides().slideIds().size(); }, 120000);
    settle(1000);
}

desktop::TabEditor* openDeck(bench::MainWindowRun& run, const QString& file)
{
    const size_t before = run.bloc->state()->tabs.size();
    (void)run.window->commands()->openFiles({file});
    desktop::WorkspaceView& view = *run.window->workspace();
    desktop::TabEditor* tab = nullptr;
    const bool opened = spinUntil([&] {
        const auto state = run.bloc->state();
        if (state->tabs.size() != before + 1 || state->tabs.back().opening)
            return false;
        tab = view.editorOf(state->tabs.back().id);
        return tab && view.activeEditor() == tab && tab->area()->canvas().counters().framesPainted > 0;
    });
    return opened ? tab : nullptr;
}

void press(desktop::PellavoWindow& window, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QWidget* target = QApplication::focusWidget();
    if (!target || !window.isAncestorOf(target))
        target = window.workspace();
    QTest::keyClick(target, key, modifiers);
    settle(20);
}

void type(desktop::PellavoWindow& window, const QString& text)
{
    QWidget* target = QApplication::focusWidget();
    if (!target || !window.isAncestorOf(target))
        target = window.workspace();
    QTest::keyClicks(target, text);
    settle(20);
}

int closeCycles(bench::MainWindowRun& run, const QString& file, int cycles)
{
    std::optional<Figure> first;
    Figure last;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        desktop::TabEditor* tab = openDeck(run, file);
        if (!tab) {
            std::printf("%s\terror: the deck did not open\n", qPrintable(file));
            return 1;
        }
        const auto slides = tab->slides().slideIds().size();
        waitForThumbnails(*tab);
        const QString id = tab->tabId();
        const std::weak_ptr<core::DocumentSession> session = tab->sharedSession();
        const std::weak_ptr<engine::EditorController> controller = tab->sharedController();
        (void)run.window->commands()->closeTab(id);
        if (!spinUntil([&] { return run.bloc->state()->tabs.empty(); }, 30000)) {
            std::printf("%s\terror: the tab did not close\n", qPrintable(file));
            return 1;
        }
        settle(1500);
        last = measure();
        if (!first)
            first = last;
        std::printf("close %d\theap %lld KiB\tresident %lld KiB\tthumbnails %lld\tslides %lld\tsession %s\t"
                    "editor %s\n",
                    cycle, static_cast<long long>(last.heapKiB), static_cast<long long>(last.residentKiB),
                    static_cast<long long>(render::SlideThumbnails::heldImages()), static_cast<long long>(slides),
                    session.expired() ? "gone" : "held", controller.expired() ? "gone" : "held");
    }
    if (cycles > 1)
        std::printf("growth per cycle\theap %.1f KiB\tresident %.1f KiB\n",
                    double(last.heapKiB - first->heapKiB) / (cycles - 1),
                    double(last.residentKiB - first->residentKiB) / (cycles - 1));
    return 0;
}

int editCycles(bench::MainWindowRun& run, const QString& file, int cycles, int every)
{
    desktop::PellavoWindow& window = *run.window;
    desktop::TabEditor* tab = openDeck(run, file);
    if (!tab) {
        std::printf("%s\terror: the deck did not open\n", qPrintable(file));
        return 1;
    }
    model::DocumentState& document = tab->session().state();
    desktop::SlidePanelController& slides = tab->slides();
    waitForThumbnails(*tab);
    const auto line = [&](const char* step, const Figure& f) {
        std::printf("%s\theap %lld KiB\tresident %lld KiB\tthumbnails %lld\tslides %lld\tundo steps %zu\n", step,
                    static_cast<long long>(f.heapKiB), static_cast<long long>(f.residentKiB),
                    static_cast<long long>(render::SlideThumbnails::heldImages()),
                    static_cast<long long>(slides.slideIds().size()), document.history().undoList().size());
    };
    line("opened", measure());
    // A click in the area's corner, outside the slide, gives it the keyboard.
    QTest::mouseClick(&tab->area()->canvas(), Qt::LeftButton, {}, QPoint(4, 4));
    settle(50);
    std::optional<Figure> first;
    Figure last;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        const auto count = slides.slideIds().size();
        press(window, Qt::Key_M, Qt::ControlModifier);
        if (slides.slideIds().size() != count + 1) {
            std::printf("%s\terror: Control+M added no slide in cycle %d\n", qPrintable(file), cycle);
            return 1;
        }
        window.run(desktop::AppCommand::insertTextBox);
        settle(20);
        type(window, QStringLiteral("The first line of the box"));
        press(window, Qt::Key_Return);
        type(window, QStringLiteral("a second one"));
        press(window, Qt::Key_Return);
        type(window, QStringLiteral("and the third"));
        press(window, Qt::Key_Escape);
        press(window, Qt::Key_Escape);
        tab->parts().slidePanelFocus->requestFocus();
        settle(20);
        press(window, Qt::Key_Delete);
        if (slides.slideIds().size() != count) {
            std::printf("%s\terror: Delete in the slide panel left the new slide in cycle %d\n", qPrintable(file),
                        cycle);
            return 1;
        }
        // Back to the editor for the next cycle, as a click on the slide would.
        QTest::mouseClick(&tab->area()->canvas(), Qt::LeftButton, {}, QPoint(4, 4));
        waitForThumbnails(*tab);
        if (cycle == 1 || cycle % every == 0 || cycle == cycles) {
            last = measure();
            if (!first)
                first = last;
            line(qPrintable(QStringLiteral("edit %1").arg(cycle)), last);
        }
    }
    if (cycles > 1)
        std::printf("growth per cycle\theap %.1f KiB\tresident %.1f KiB\n",
                    double(last.heapKiB - first->heapKiB) / (cycles - 1),
                    double(last.residentKiB - first->residentKiB) / (cycles - 1));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    core::NetworkGuard::install();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    const model::ProcessThreads processThreads;
    formats::installFormatCodecs();
    bench::DriverOptions options(app.arguments().mid(1));
    const QString mode = options.rest().value(0);
    const int cycles = options.count(u"--cycles", mode == QStringLiteral("close") ? 13 : 100);
    const int every = options.count(u"--every", mode == QStringLiteral("close") ? 1 : 10);
    const bool hold = options.flag(u"--hold");
    const QStringList args = options.rest().mid(1);
    if (options.wrong() || (mode != QStringLiteral("close") && mode != QStringLiteral("edit")) || args.size() != 1) {
        std::fprintf(stderr, "usage: deck_memory close|edit [--cycles N] [--every K] [--hold] DECK\n");
        return 2;
    }
    bench::MainWindowRun run;
    if (!run.start())
        return 1;
    run.window->activateWindow();
    settle(500);
    std::printf("started\theap %lld KiB\tresident %lld KiB\n", static_cast<long long>(bench::heapInUse() / 1024),
                static_cast<long long>(bench::residentKiB()));
    const int result = mode == QStringLiteral("close") ? closeCycles(run, args.front(), cycles)
                                                       : editCycles(run, args.front(), cycles, every);
    // Ends without tearing the window down, so that a heap profiler lists what the
    // session still held as never freed.
    if (hold)
        std::_Exit(result);
    run.stop();
    return result;
}
