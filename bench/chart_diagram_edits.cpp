// How long a chart edit and a diagram edit take to reach the screen in a real
// proof run: the typical deck opens, a chart and a diagram are inserted through
// their editors, and the program's own measuring commands time 20 edits of each
// from the change to the end of the frame that shows it (goal: the median within
// two 60 Hz frames, 33.3 ms). Run it under an X server
// (scripts/private_x -screen 0 1920x1080x24 -- build/bench/chart_diagram_edits).
#include "bench/proof_run.h"
#include "model/base/worker_pool.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

using bench_proof::Json;
using bench_proof::ProofRun;

namespace {

constexpr double kTwoFramesMs = 2 * 1000.0 / 60.0;

// Prints the figures of one measuring command; false when it did not measure.
bool report(const char* what, const Json& figures)
{
    if (!figures.is_object() || !figures.contains("medianaMs")) {
        std::fprintf(stderr, "chart_diagram_edits: %s did not measure: %s\n", what, figures.dump().c_str());
        return false;
    }
    const double median = figures["medianaMs"].get<double>();
    std::printf("%s (%d edits): median %.2f ms, p90 %.2f ms, worst %.2f ms; median within two frames: %s\n", what,
                figures["vezes"].get<int>(), median, figures["p90Ms"].get<double>(), figures["piorMs"].get<double>(),
                median <= kTwoFramesMs ? "met" : "NOT MET");
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    QTemporaryDir home;
    ProofRun run;
    if (!run.start(home, home.filePath("proof"))) {
        std::fprintf(stderr, "chart_diagram_edits: the proof run did not come up\n");
        return 1;
    }
    const Json deck = run.call("new", {{"baralho", "tipico"}});
    if (!deck.contains("tabs") || deck["tabs"].empty()) {
        std::fprintf(stderr, "chart_diagram_edits: no typical deck: %s\n", deck.dump().c_str());
        run.stop();
        return 1;
    }
    // Inserted through the editors, which are closed again; the new object stays selected.
    run.call("inserirGrafico", {{"tipo", "column"}});
    run.call("graficoCancelar");
    const bool chart = report("medirGrafico", run.call("medirGrafico", {{"vezes", "20"}}));
    run.call("inserirDiagrama", {{"tipo", "process"}});
    run.call("diagramaCancelar");
    const bool diagram = report("medirDiagrama", run.call("medirDiagrama", {{"vezes", "20"}}));
    run.stop();
    return chart && diagram ? 0 : 1;
}
