// save_window [--runs N] DECK
//
// Control+S after a move, as a person saves in the program's main window: a copy of
// DECK (in a folder of the run's own, beside the data folders) opens as a tab, a
// click on the editor area, Tab and Right move the first object of the shown slide,
// then Control+S goes to the focused widget through the window's shortcuts. Each run
// times the key to the end of the window's frame that shows "Saved" in the tab's
// status bar (once the tab's session says the file is saved and its save has
// ended), and beside it, in the same run and on the same disk,
// a durable copy of the file as it stood before the key: its bytes read and written
// to a new file beside it, that file and the folder synced (what `cp` and `sync` of
// file and folder cost, without starting a process).
//
// One line per run: run, save ms, durable copy ms, their ratio, the longest stall
// of the interface thread while the save ran (a 1 ms timer); then a summary line
// with the medians, the slowest save and the ratio of the medians (goal: at most 3).
#include "bench/driver_options.h"
#include "bench/main_window_run.h"
#include "bench/stall_meter.h"
#include "bench/window_keys.h"
#include "core/documents/document_session.h"
#include "core/network_guard/network_guard.h"
#include "desktop/app/desktop_documents.h"
#include "desktop/app/pellavo_window.h"
#include "desktop/app/tab_editor.h"
#include "desktop/app/workspace_commands.h"
#include "desktop/app/workspace_status_bar.h"
#include "desktop/app/workspace_view.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/view/slide_editor_area.h"
#include "engine/text_edit/slide_text_edit_area.h"
#include "formats/actor/pptx_codec.h"
#include "model/base/worker_pool.h"
#include "model/document/document_state.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

using namespace pellavo;
using bench::settle;
using bench::spinUntil;

namespace {

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool syncPath(const QByteArray& path, int flags)
{
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

// The file copied beside itself and made durable; milliseconds, or -1 on failure.
double durableCopy(const QString& source, const QString& copy)
{
    QElapsedTimer clock;
    clock.start();
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = in.readAll();
    const QByteArray target = QFile::encodeName(copy);
    const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        written += n;
    }
    const bool synced = ::fsync(fd) == 0;
    if (::close(fd) != 0 || !synced || !syncPath(QFile::encodeName(QFileInfo(copy).absolutePath()), O_RDONLY))
        return -1;
    return double(clock.nsecsElapsed()) / 1e6;
}

// Tells when a frame of a window ends: its update request handled, every
// paint of it done.
class FrameApplication : public QApplication {
public:
    using QApplication::QApplication;
    std::function<void()> frameEnded;

    bool notify(QObject* receiver, QEvent* event) override
    {
        const bool frame = event->type() == QEvent::UpdateRequest && receiver->isWidgetType()
            && static_cast<QWidget*>(receiver)->isWindow();
        const bool handled = QApplication::notify(receiver, event);
        if (frame && frameEnded)
            frameEnded();
        return handled;
    }
};

} // namespace

int main(int argc, char** argv)
{
    core::NetworkGuard::install();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    FrameApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    formats::installFormatCodecs();
    bench::DriverOptions options(app.arguments().mid(1));
    const int runs = options.count(u"--runs", 15);
    const QStringList args = options.rest();
    if (options.wrong() || args.size() != 1 || !QFileInfo(args.front()).isFile()) {
        std::fprintf(stderr, "usage: save_window [--runs N] DECK\n");
        return 2;
    }

    bench::MainWindowRun run;
    const QString folder = run.data.filePath(QStringLiteral("decks"));
    QDir().mkpath(folder);
    const QString deck = QDir(folder).filePath(QFileInfo(args.front()).fileName());
    const QString copy = deck + QStringLiteral(".copy");
    if (!QFile::copy(args.front(), deck)) {
        std::fprintf(stderr, "save_window: could not copy the deck\n");
        return 1;
    }
    // The program's own: a save draws the file's preview.
    run.env->thumbnailRenderer = desktop::makeThumbnail;
    if (!run.start())
        return 1;
    core::WorkspaceBloc& bloc = *run.bloc;
    desktop::PellavoWindow* window = run.window;
    window->activateWindow();
    desktop::WorkspaceView& view = *window->workspace();

    (void)window->commands()->openFiles({deck});
    desktop::TabEditor* tab = nullptr;
    if (!spinUntil([&] {
            const auto state = bloc.state();
            if (state->tabs.size() != 1 || state->tabs.back().opening)
                return false;
            tab = view.editorOf(state->tabs.back().id);
            return tab && view.activeEditor() == tab && tab->area()->canvas().counters().framesPainted > 0;
        })) {
        std::printf("%s\terror: the deck did not open\n", qPrintable(args.front()));
        return 1;
    }
    const std::shared_ptr<core::DocumentSession> session = bloc.sessionFor(bloc.state()->tabs.back().id);
    if (!session) {
        std::printf("%s\terror: no session\n", qPrintable(args.front()));
        return 1;
    }
    settle(1000);
    engine::SlideEditorArea& canvas = tab->area()->canvas();
    model::DocumentState& document = tab->controller().document();
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        bench::pressKey(*window, view, key, modifiers);
    };
    bench::selectFirstObject(canvas, *window, view);

    std::puts("run\tsave_ms\tdurable_copy_ms\tratio\tlongest_stall_ms");
    std::vector<double> saves;
    std::vector<double> copies;
    double slowest = 0;
    bool failed = false;
    for (int i = 1; i <= runs && !failed; ++i) {
        const int64_t revision = document.revision();
        press(Qt::Key_Right, {});
        if (!spinUntil([&] { return document.revision() != revision; }, 5000)
            || session->status() != core::SaveStatus::unsaved) {
            std::printf("%s\terror: Right moved no object\n", qPrintable(args.front()));
            failed = true;
            break;
        }
        // What a person does between the move and the key: the thumbnail and the
        // menus catch up.
        settle(400);
        const double copied = durableCopy(deck, copy);
        QFile::remove(copy);
        settle(100);
        bench::StallMeter meter;
        QElapsedTimer clock;
        const QString savedLabel = desktop::appTextsOf(tab)->statusSaved();
        std::optional<double> shownAt;
        app.frameEnded = [&] {
            if (!shownAt && tab->statusBar()->bar()->leadingViews().back()->segment().label == savedLabel)
                shownAt = double(clock.nsecsElapsed()) / 1e6;
        };
        clock.start();
        meter.start();
        press(Qt::Key_S, Qt::ControlModifier);
        const bool saved = spinUntil([&] {
            return shownAt && session->status() == core::SaveStatus::clean && !session->runningSave();
        }, 30000);
        app.frameEnded = nullptr;
        const double ms = shownAt.value_or(0);
        meter.stop();
        if (!saved || copied < 0) {
            std::printf("%s\terror: %s\n", qPrintable(args.front()),
                        saved ? "the durable copy failed" : "Control+S did not save");
            failed = true;
            break;
        }
        saves.push_back(ms);
        copies.push_back(copied);
        slowest = std::max(slowest, ms);
        std::printf("%d\t%.1f\t%.1f\t%.2f\t%.1f\n", i, ms, copied, ms / copied, meter.longestMs());
        settle(300);
    }
    if (!failed) {
        const double save = median(saves);
        const double copied = median(copies);
        std::printf("summary\t%s\t%d slides\tsave median %.1f ms\tslowest %.1f ms\tdurable copy median %.1f ms\t"
                    "ratio %.2f\t%s\n",
                    qPrintable(QFileInfo(args.front()).fileName()), int(document.current().slides().size()), save,
                    slowest, copied, save / copied, save <= 3 * copied ? "goal met" : "goal missed");
    }
    run.stop();
    return failed ? 1 : 0;
}
