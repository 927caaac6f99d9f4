// The show benches of a proof run, read through its local socket: the typical deck
// presented on two simulated displays, each key press timed to the audience
// window's frame ("telas medir", goal p50 within one and p90 within two 60 Hz
// frames), a picture of the audience window, the stage's slide changes timed to
// their frame ("palco medir", goal p90 within two frames) and the animated slide
// ("animacao medir"). Run it under an X server with one wide screen:
//
//   export PELLAVO_FAKE_DISPLAYS=1920x1080,1280x720
//   scripts/private_x -screen 0 3200x1080x24 -- build/bench/show_figures [OUT_DIR]
//
// The proof folder (OUT_DIR, a temporary one when absent) keeps the reports under
// bench/ and the audience picture under captures/.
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

double figure(const Json& summary, const char* key)
{
    return summary.is_object() && summary.contains(key) && summary[key].is_number() ? summary[key].get<double>() : -1;
}

void print(const char* what, const Json& reply)
{
    std::printf("%s: %s\n", what, reply.dump().c_str());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir home;
    const QString proof = argc > 1 ? QDir(QString::fromLocal8Bit(argv[1])).absolutePath() : home.filePath("proof");
    bench_proof::ProofRun run;
    if (!run.start(home, proof, {{"PELLAVO_FAKE_DISPLAYS", "1920x1080,1280x720"}})) {
        std::fprintf(stderr, "show_figures: the proof run did not come up\n");
        return 1;
    }
    // The audience reads the saved file, so the typical deck is saved first; its
    // first save asks about what the format loses, answered ahead.
    run.call("novoBaralho", {{"nome", "tipico"}});
    run.call("answer", {{"respostas", "saveAnyway"}});
    const Json saved = run.call("saveAs", {{"caminho", (proof + "/salvar/tipico.pptx").toStdString()}});
    std::printf("saved: %s\n", saved.value("saved", Json()).dump().c_str());
    print("telas", run.call("telas"));

    const Json screens = run.call("telas", {{"medir", "1"}});
    const Json latency = screens.value("daTeclaAoQuadroDoPublico", Json::object());
    std::printf("telas medir: telas %s, %d presses, %d measured, key to audience frame end p50 %.2f ms p90 %.2f ms "
                "(to its sync p50 %.2f ms), ready after %s ms, audience frames %s\n",
                screens.value("telas", Json()).dump().c_str(), screens.value("trocas", -1), latency.value("n", -1),
                figure(latency["msAteOFimDoQuadro"], "p50"), figure(latency["msAteOFimDoQuadro"], "p90"),
                figure(latency["msAteASincronia"], "p50"), screens.value("ateFicarProntaMs", Json()).dump().c_str(),
                latency.value("quadrosDoPublico", Json()).dump().c_str());
    print("telas medir (whole)", screens);

    // A two-window show left running for the audience picture.
    print("present start", run.call("present", {{"acao", "start"}}));
    QElapsedTimer waited;
    waited.start();
    Json status;
    do {
        QThread::msleep(200);
        status = run.call("telas");
    } while (status.value("publicoPronto", false) != true && waited.elapsed() < 30000);
    run.call("present", {{"acao", "next"}});
    QThread::msleep(500);
    print("telas capturar", run.call("telas", {{"capturar", "segundo"}}));
    print("telas capturar ../fora", run.call("telas", {{"capturar", "../fora"}}));
    run.call("present", {{"acao", "end"}});

    const Json stage = run.call("palco", {{"medir", "1"}});
    std::printf("palco medir: %d changes, change to frame end p50 %.2f ms p90 %.2f ms, %d without a frame, "
                "%d frames measured, work p90 %.2f ms\n",
                stage.value("trocas", -1), figure(stage["daAcaoAoFimDoQuadroMs"], "p50"),
                figure(stage["daAcaoAoFimDoQuadroMs"], "p90"), stage.value("trocasSemQuadro", -1),
                stage.value("quadrosMedidos", -1), figure(stage["construcaoMaisRasterMs"], "p90"));
    print("palco medir (whole)", stage);

    const Json animated = run.call("animacao", {{"medir", "1"}, {"rodadas", "2"}});
    print("animacao medir", animated);
    run.stop();
    const bool oneFrame = figure(latency["msAteOFimDoQuadro"], "p50") >= 0
            && figure(latency["msAteOFimDoQuadro"], "p50") <= 1000.0 / 60;
    const bool twoFrames = figure(latency["msAteOFimDoQuadro"], "p90") >= 0
            && figure(latency["msAteOFimDoQuadro"], "p90") <= 2000.0 / 60;
    const bool stageMet = figure(stage["daAcaoAoFimDoQuadroMs"], "p90") >= 0
            && figure(stage["daAcaoAoFimDoQuadroMs"], "p90") <= 2000.0 / 60;
    std::printf("audience p50 within one frame: %s; p90 within two: %s; stage p90 within two frames: %s\n",
                oneFrame ? "met" : "NOT MET", twoFrames ? "met" : "NOT MET", stageMet ? "met" : "NOT MET");
    return 0;
}
