// startup_window [--runs N] [DECK]
// startup_window --first-slide [--runs N] DECK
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
//
// With --first-slide the program is started with DECK as its argument, as a
// person opens a file with it, N times (3 by default, after one cold start left
// out): one line per start with the milliseconds from the launch (the moment the
// child process is started) to the window's first frame and to the end of the
// editor's first paint of the deck's first slide (goal 250 ms), then the medians.
#include "bench/driver_options.h"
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
#include "model/base/worker_pool.h"
#include "render/fonts/fontconfig_matches.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using namespace pellavo;

namespace {

QString largestCorpusDeck()
{
    const QDir corpus(QStringLiteral(PELLAVO_SHARED_DATA "/pptx-corpus"));
    const QStringList decks = corpus.entryList({QStringLiteral("*.pptx")}, QDir::Files, QDir::Size);
    return decks.isEmpty() ? QString() : corpus.filePath(decks.first());
}

// Calls `painted` once the first tab has opened and its editor has painted its
// slide (or the open failed), looking at every turn of a 1 ms timer.
void whenFirstTabPainted(QWidget* window, core::WorkspaceBloc* bloc, std::function<void()> painted)
{
    auto* poll = new QTimer(window);
    QObject::connect(poll, &QTimer::timeout, window, [=] {
        const auto& tabs = bloc->state()->tabs;
        if (tabs.empty() || tabs.front().opening)
            return;
        auto* editor = window->findChild<desktop::TabEditor*>();
        if (!tabs.front().openProblem && (!editor || editor->area()->canvas().counters().framesPainted == 0))
            return;
        poll->stop();
        painted();
    });
    poll->start(1);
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
            whenFirstTabPainted(window, bloc, [=] {
                desktop::nextFrame(window).then(window, [=] { QTimer::singleShot(5, window, report); });
            });
        });
    };
    return desktop::runEditor(app, {}, probe);
}

int64_t monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The child of --first-slide: the program on DECK, telling when its window's first
// frame and the deck's first slide were painted, on the monotonic clock.
int firstSlideChild(int argc, char** argv, const QString& deck)
{
    core::NetworkGuard::install();
    // As the program starts: the font configuration loads meanwhile.
    (void)render::FontconfigMatches::configureAhead();
    QApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    QApplication::setApplicationName(QStringLiteral("pellavo"));
    desktop::EditorProbe probe;
    probe.started = [&](QWidget* window, desktop::DesktopDocuments*, core::WorkspaceBloc* bloc) {
        desktop::nextFrame(window).then(window, [window] {
            std::printf("window\t%lld\n", static_cast<long long>(monotonicNs()));
            std::fflush(stdout);
        });
        whenFirstTabPainted(window, bloc, [bloc] {
            std::printf("slide\t%lld\t%s\n", static_cast<long long>(monotonicNs()),
                        bloc->state()->tabs.front().openProblem ? "failed" : "ok");
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    };
    return desktop::runEditor(app, {deck}, probe);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Starts the program on the deck `runs` times after one start left out (nothing of
// the program's own on disk yet) and prints what firstSlideChild tells.
int firstSlide(const QString& deck, int runs, const QProcessEnvironment& env)
{
    std::puts("run\tms_to_window\tms_to_first_slide\tstatus");
    std::vector<double> windows;
    std::vector<double> slides;
    for (int i = 0; i <= runs; ++i) {
        QProcess p;
        p.setProcessEnvironment(env);
        const int64_t launched = monotonicNs();
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--first-slide-child"), deck});
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            std::fprintf(stderr, "startup_window: a start failed: %s\n", p.readAllStandardError().constData());
            return 1;
        }
        double window = -1;
        double slide = -1;
        QByteArray status = "missing";
        for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() >= 2 && fields[0] == "window")
                window = double(fields[1].toLongLong() - launched) / 1e6;
            else if (fields.size() >= 3 && fields[0] == "slide") {
                slide = double(fields[1].toLongLong() - launched) / 1e6;
                status = fields[2];
            }
        }
        if (i == 0)
            continue;
        std::printf("%d\t%.1f\t%.1f\t%s\n", i, window, slide, status.constData());
        if (status != "ok")
            return 1;
        windows.push_back(window);
        slides.push_back(slide);
    }
    const double painted = median(slides);
    std::printf("median\t%.1f\t%.1f\t%s\n", median(windows), painted, painted <= 250 ? "goal met" : "goal missed");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && QByteArray(argv[1]) == "--child")
        return child(argc, argv, argc >= 3 ? QString::fromLocal8Bit(argv[2]) : QString());
    if (argc >= 3 && QByteArray(argv[1]) == "--first-slide-child")
        return firstSlideChild(argc, argv, QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    bench::DriverOptions options(app.arguments().mid(1));
    const int runs = options.count(u"--runs", 3, 2);
    const bool slideRuns = options.flag(u"--first-slide");
    const QStringList args = options.rest();
    if (options.wrong() || (slideRuns && args.isEmpty())) {
        std::fprintf(stderr, "usage: startup_window --first-slide [--runs N] DECK\n");
        return 2;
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
    if (slideRuns)
        return firstSlide(QFileInfo(args.first()).absoluteFilePath(), runs, env);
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
