// startup_window [--runs N] [DECK]
//
// How long the program takes from its start to the painted start view,
// offscreen, and how long the interface thread is held while a deck opens
// as a tab. Each start runs in a child process of its own on the same fresh
// XDG folders: the first is cold (nothing of the program's own on disk yet),
// the later ones warm. Goals: cold 1 s, warm 400 ms; the longest stall while
// the largest deck of the shared PPTX corpus (or DECK) opens 50 ms.
//
// One tab-separated line per start: run, "cold" or "warm", milliseconds to
// the start view's first frame; then the deck, the milliseconds until its tab
// was ready and painted, the longest stall of a 1 ms timer (ms), the most CPU
// time the interface thread spent between two ticks of that timer (ms) and "ok"
// or "failed".
#include "bench/stall_meter.h"
#include "core/app/workspace/workspace_bloc.h"
#include "core/app/workspace/workspace_state.h"
#include "core/network_guard/network_guard.h"
#include "desktop/app/desktop_app.h"
#include "desktop/app/desktop_documents.h"
#include "desktop/app/tab_editor.h"
#include "engine/editor/view/slide_editor_area.h"
#include "engine/text_edit/slide_text_edit_area.h"
#include "desktop/app/startup.h"
#include "model/base/worker_threads.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace pellavo;

namespace {

QString largestCorpusDeck()
{
    const QDir corpus(QStringLiteral(PELLAVO_SHARED_DATA "/pptx-corpus"));
    const QStringList decks = corpus.entryList({QStringLiteral("*.pptx")}, QDir::Files, QDir::Size);
    return decks.isEmpty() ? QString() : corpus.filePath(decks.first());
}

// The child: one start, timed from main to the start view's first frame; with
// a deck, then the deck opened through the document service.
int child(int argc, char** argv, const QString& deck)
{
    QElapsedTimer clock;
    clock.start();
    core::NetworkGuard::install();
    QApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    QApplication::setApplicationName(QStringLiteral("pellavo"));
    desktop::EditorProbe probe;
    auto meter = std::make_shared<bench::StallMeter>();
    probe.started = [&](QWidget* window, desktop::DesktopDocuments* documents, core::WorkspaceBloc* bloc) {
        desktop::nextFrame(window).then(window, [&, window, documents, bloc] {
            std::printf("start\t%.1f\n", double(clock.nsecsElapsed()) / 1e6);
            std::fflush(stdout);
            if (deck.isEmpty()) {
                QCoreApplication::exit(0);
                return;
            }
            auto opened = std::make_shared<QElapsedTimer>();
            opened->start();
            meter->start();
            documents->requestOpen({deck});
            // The stall counts until the tab's editor has painted the slide and one
            // tick of the meter after that frame.
            auto report = [=] {
                meter->stop();
                const auto& tab = bloc->state()->tabs.front();
                std::printf("deck\t%s\t%.1f\t%.1f\t%.1f\t%s\n", qPrintable(QFileInfo(deck).fileName()),
                            double(opened->nsecsElapsed()) / 1e6, meter->longestMs(), meter->longestCpuMs(),
                            tab.openProblem ? "failed" : "ok");
                std::fflush(stdout);
                QCoreApplication::exit(0);
            };
            auto* poll = new QTimer(window);
            QObject::connect(poll, &QTimer::timeout, window, [=] {
                const auto& tabs = bloc->state()->tabs;
                if (tabs.empty() || tabs.front().opening)
                    return;
                auto* editor = window->findChild<desktop::TabEditor*>();
                if (!tabs.front().openProblem && (!editor || editor->area()->canvas().counters().framesPainted == 0))
                    return;
                poll->stop();
                desktop::nextFrame(window).then(window, [=] { QTimer::singleShot(5, window, report); });
            });
            poll->start(1);
        });
    };
    return desktop::runEditor(app, {}, probe);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && QByteArray(argv[1]) == "--child")
        return child(argc, argv, argc >= 3 ? QString::fromLocal8Bit(argv[2]) : QString());
    QCoreApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    QStringList args = app.arguments().mid(1);
    int runs = 3;
    if (const qsizetype at = args.indexOf(QStringLiteral("--runs")); at >= 0) {
        runs = std::max(2, args.value(at + 1).toInt());
        args.remove(at, 2);
    }
    const QString deck = args.isEmpty() ? largestCorpusDeck() : args.first();
    QTemporaryDir folders;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
        env.insert(QString::fromLatin1(name), folders.filePath(QString::fromLatin1(name)));
    // The reopened tabs of the deck run would slow the later starts: none is kept.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folders.filePath(QStringLiteral("config")));
    QDir().mkpath(folders.filePath(QStringLiteral("config/pellavo")));
    QFile prefs(folders.filePath(QStringLiteral("config/pellavo/preferences.ini")));
    if (prefs.open(QIODevice::WriteOnly))
        prefs.write("[General]\ndesktop_reopen_last_tabs=false\n");
    prefs.close();
    std::puts("run\tkind\tms_to_start_view");
    bool ok = true;
    for (int i = 0; i <= runs; ++i) {
        const bool withDeck = i == runs;
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(),
                withDeck && !deck.isEmpty() ? QStringList{QStringLiteral("--child"), deck}
                                            : QStringList{QStringLiteral("--child")});
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            std::fprintf(stderr, "startup_window: a start failed: %s\n", p.readAllStandardError().constData());
            ok = false;
            break;
        }
        for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
            if (line.startsWith("start\t"))
                std::printf("%d\t%s\t%s\n", i + 1, i == 0 ? "cold" : "warm", line.mid(6).constData());
            else if (line.startsWith("deck\t"))
                std::printf("# deck\tms_to_ready_tab\tlongest_stall_ms\tbusiest_gap_cpu_ms\n%s\n", line.mid(5).constData());
        }
        if (withDeck && deck.isEmpty())
            break;
    }
    return ok ? 0 : 1;
}
