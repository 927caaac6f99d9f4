// workspace_stall [--generated] [FILE...]
//
// Opens 20 decks as tabs through the workspace, as the program does when
// files are dropped on its window, and measures how long the interface thread
// is held meanwhile. The decks are the files given, else the first 20 of the
// shared PPTX corpus, else (or with --generated) 20 decks written here. Two
// rounds on fresh data folders: one request naming all 20 (opened one after
// the other), then 20 requests at once (their opens overlap). One
// tab-separated line per round: round, decks, tabs opened, failed opens,
// total ms, the longest gap between ticks of a 1 ms timer on the interface
// thread (ms), the longest single turn of the event loop spent on the
// workspace's own work (ms, wall time) and the most CPU time the interface
// thread spent in one turn (ms: the same apart from other processes on a
// busy machine). The goal is a longest turn under 16 ms.
#include "bench/driver_options.h"
#include "bench/stall_meter.h"
#include "core/app/workspace/files_channel.h"
#include "core/app/workspace/open_tabs_store.h"
#include "core/app/workspace/workspace_bloc.h"
#include "core/app/workspace/workspace_events.h"
#include "core/app/workspace/workspace_state.h"
#include "core/documents/document_session.h"
#include "core/documents/recents_store.h"
#include "core/documents/session_environment.h"
#include "core/network_guard/network_guard.h"
#include "formats/actor/pptx_codec.h"
#include "model/base/worker_pool.h"
#include "model/decks/reference_decks.h"
#include "model/document/presentation.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace pellavo;

namespace {

constexpr int kDecks = 20;

double g_longestTurnMs = 0;
double g_longestTurnCpuMs = 0;

// A turn's wall time counts the time the machine gave to other processes
// too; its CPU time is this thread's own work alone.
void turn()
{
    QElapsedTimer t;
    const double cpu = threadCpuMs();
    t.start();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    g_longestTurnMs = std::max(g_longestTurnMs, double(t.nsecsElapsed()) / 1e6);
    g_longestTurnCpuMs = std::max(g_longestTurnCpuMs, threadCpuMs() - cpu);
}

template <class Done>
void turnUntil(Done done)
{
    while (!done())
        turn();
    turn();
}

template <class T>
T await(const model::Future<T>& future)
{
    turnUntil([&] { return future.isDone(); });
    if (auto error = future.error())
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return *future.value();
}

std::shared_ptr<core::SessionEnvironment> environmentIn(const QTemporaryDir& dir)
{
    auto env = std::make_shared<core::SessionEnvironment>();
    env->dirs = core::AppDataDirs{dir.filePath(QStringLiteral("data")), dir.filePath(QStringLiteral("cache"))};
    env->dirs.ensureAll();
    return env;
}

// Decks of 24 slides of text and shapes, written the way the program saves a
// new document, alternately as PPTX and ODP.
QStringList generatedDecks(const QString& folder)
{
    QTemporaryDir data;
    auto env = environmentIn(data);
    QStringList out;
    for (int i = 0; i < kDecks; ++i) {
        model::ReferenceDeck deck(QStringLiteral("g%1").arg(i));
        const model::Presentation presentation = model::photoDeck(deck, 12, 0, 0, 0, 24, 4, 2);
        const QString path = folder + QStringLiteral("/generated-%1.%2").arg(i).arg(i % 2 ? "odp" : "pptx");
        auto session = env->createNew(presentation, env->newSessionId());
        if (await(session->save(path)) != core::SaveAttempt::saved)
            throw std::runtime_error("a generated deck was not written");
        await(session->close());
        out << path;
    }
    return out;
}

QStringList corpusDecks()
{
    const QDir corpus(QStringLiteral(PELLAVO_SHARED_DATA "/pptx-corpus"));
    QStringList out;
    for (const QString& name : corpus.entryList({QStringLiteral("*.pptx")}, QDir::Files, QDir::Name))
        out << corpus.filePath(name);
    return out.size() >= kDecks ? out.mid(0, kDecks) : QStringList();
}

struct Round {
    int tabs = 0;
    int failed = 0;
    double totalMs = 0;
    double stallMs = 0;
    double turnMs = 0;
    double turnCpuMs = 0;
};

Round runRound(const QStringList& decks, bool together)
{
    QTemporaryDir data;
    auto env = environmentIn(data);
    core::WorkspaceBloc bloc(false, env,
                             std::make_shared<core::MacFilesChannel>(std::make_shared<core::RefusingFilesMethods>()),
                             core::OpenTabsStore(env->dirs), std::make_shared<core::RecentsStore>(env->dirs));
    Round round;
    g_longestTurnMs = 0;
    g_longestTurnCpuMs = 0;
    QElapsedTimer clock;
    clock.start();
    {
        bench::StallMeter meter;
        meter.start();
        std::vector<model::Future<void>> answers;
        if (together) {
            for (const QString& deck : decks) {
                auto event = std::make_shared<core::WorkspaceOpenRequested>(QStringList{deck});
                answers.push_back(event->answer());
                bloc.add(event);
            }
        } else {
            auto event = std::make_shared<core::WorkspaceOpenRequested>(decks);
            answers.push_back(event->answer());
            bloc.add(event);
        }
        for (const auto& answer : answers)
            await(answer);
        round.stallMs = meter.longestMs();
    }
    round.totalMs = double(clock.nsecsElapsed()) / 1e6;
    round.turnMs = g_longestTurnMs;
    round.turnCpuMs = g_longestTurnCpuMs;
    for (const core::WorkspaceTab& tab : bloc.state()->tabs) {
        ++round.tabs;
        if (tab.openProblem) {
            ++round.failed;
            std::fprintf(stderr, "not opened: %s (%s)\n", qPrintable(tab.title.value_or(QString())),
                         qPrintable(tab.openProblem->toString()));
        }
    }
    await(bloc.shutdown());
    return round;
}

} // namespace

int main(int argc, char** argv)
{
    pellavo::core::NetworkGuard::install();
    QCoreApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    formats::installFormatCodecs();
    bench::DriverOptions options(app.arguments().mid(1));
    const bool generate = options.flag(u"--generated");
    const QStringList& args = options.rest();

    QTemporaryDir folder;
    QStringList decks = args.mid(0, kDecks);
    QString source = QStringLiteral("given");
    if (decks.isEmpty() && !generate) {
        decks = corpusDecks();
        source = QStringLiteral("corpus");
    }
    if (decks.isEmpty()) {
        decks = generatedDecks(folder.path());
        source = QStringLiteral("generated");
    }
    // Copies: nothing the workspace does may touch the originals.
    QStringList copies;
    for (const QString& deck : decks) {
        const QString copy = folder.filePath(QStringLiteral("open-%1-").arg(copies.size()) + QFileInfo(deck).fileName());
        if (!QFileInfo::exists(copy) && !QFile::copy(deck, copy)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(deck));
            return 1;
        }
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        copies << copy;
    }

    std::printf("# %lld %s decks\n", (long long)copies.size(), qPrintable(source));
    std::puts("round\tdecks\ttabs\tfailed\ttotal_ms\tlongest_stall_ms\tlongest_turn_ms\tlongest_turn_cpu_ms");
    bool ok = true;
    for (const bool together : {false, true}) {
        const Round r = runRound(copies, together);
        std::printf("%s\t%lld\t%d\t%d\t%.1f\t%.1f\t%.1f\t%.1f\n", together ? "at-once" : "one-request",
                    (long long)copies.size(), r.tabs, r.failed, r.totalMs, r.stallMs, r.turnMs, r.turnCpuMs);
        ok = ok && r.tabs == copies.size();
    }
    return ok ? 0 : 1;
}
