// A proof run's own measurements, read through its local socket: start to first
// frame and to the ready start view (cold, then warm on the same data folders;
// goal under 1 s warm), a pumped one-second recording of the interface thread,
// and undo-redo timed to the end of its frame. Run it under an X server
// (scripts/private_x -screen 0 3200x1080x24 -- build/bench/proof_figures).
#include "bench/proof_run.h"
#include "model/base/worker_pool.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <nlohmann/json.hpp>

#include <cstdio>

using Json = nlohmann::ordered_json;

namespace {

double msBetween(const Json& from, const Json& to)
{
    return from.is_number() && to.is_number() ? double(to.get<int64_t>() - from.get<int64_t>()) / 1000 : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    QTemporaryDir home;
    bool warmMet = false;
    for (const char* pass : {"cold", "warm"}) {
        bench_proof::ProofRun run;
        if (!run.start(home, home.filePath("proof"))) {
            std::fprintf(stderr, "proof_figures: the proof run did not come up\n");
            return 1;
        }
        const Json up = run.call("subida");
        const double first = msBetween(up["mainUs"], up["primeiroQuadroUs"]);
        const double ready = msBetween(up["mainUs"], up["telaInicialUs"]);
        std::printf("subida %s: first frame %.1f ms, ready start view %.1f ms\n", pass, first, ready);
        if (std::string(pass) == "warm") {
            warmMet = ready >= 0 && ready < 1000;
            run.call("linha", {{"bombear", "1"}});
            QThread::msleep(1000);
            const Json line = run.call("linha", {{"acao", "parar"}});
            std::printf("linha (1 s pumped): %d frames, work p50 %.2f ms p90 %.2f ms, %d skipped vsyncs, "
                        "%d beats, longest stall %.2f ms\n",
                        line["quadros"].get<int>(), line["quadroTrabalhoMs"].value("p50", 0.0),
                        line["quadroTrabalhoMs"].value("p90", 0.0), line["sincroniasPuladas"].get<int>(),
                        line["batimentos"].get<int>(), line["maiorParadaMs"].get<double>());
            run.call("new", {{"baralho", "texto"}});
            const Json history = run.call("historicoMedido", {{"vezes", "20"}});
            std::printf("historicoMedido (20 pairs): apply p50 %.2f ms, command to frame end p50 %.2f ms p90 %.2f ms\n",
                        history["aplicarMs"].value("p50", -1.0), history["doComandoAoFimDoQuadroMs"].value("p50", -1.0),
                        history["doComandoAoFimDoQuadroMs"].value("p90", -1.0));
        }
        run.stop();
    }
    std::printf("warm start under 1 s: %s\n", warmMet ? "met" : "NOT MET");
    return 0;
}
