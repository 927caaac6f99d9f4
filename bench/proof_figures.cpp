// A proof run's own measurements, read through its local socket: start to first
// frame and to the ready start view (cold, then warm on the same data folders;
// goal under 1 s warm), a pumped one-second recording of the interface thread,
// and undo-redo timed to the end of its frame. Run it under an X server
// (scripts/private_x -screen 0 3200x1080x24 -- build/bench/proof_figures).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <nlohmann/json.hpp>

#include <cstdio>

using Json = nlohmann::ordered_json;

namespace {

struct Run {
    QProcess process;
    QLocalSocket socket;
    int id = 0;

    bool start(const QTemporaryDir& home, const QString& proof)
    {
        QFile::remove(proof + "/vmservice.txt");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
            env.insert(name, home.filePath(QString::fromLatin1(name)));
        QDir().mkpath(home.filePath("XDG_RUNTIME_DIR"));
        QFile::setPermissions(home.filePath("XDG_RUNTIME_DIR"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                    | QFileDevice::ExeOwner);
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(PELLAVO_PROGRAM), {"--proof", proof});
        if (!process.waitForStarted())
            return false;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000) {
            QFile f(proof + "/vmservice.txt");
            if (f.open(QIODevice::ReadOnly)) {
                const QString address = QString::fromUtf8(f.readAll());
                if (address.startsWith("unix:")) {
                    socket.connectToServer(address.mid(5));
                    return socket.waitForConnected(5000);
                }
            }
            QThread::msleep(20);
        }
        return false;
    }
    Json call(const std::string& name, const Json& params = Json::object())
    {
        const Json request = {{"jsonrpc", "2.0"}, {"id", ++id}, {"method", "ext.pellavo.dev." + name}, {"params", params}};
        socket.write(QByteArray::fromStdString(request.dump()) + "\n");
        socket.flush();
        while (socket.state() == QLocalSocket::ConnectedState) {
            if (!socket.canReadLine()) {
                socket.waitForReadyRead(50);
                continue;
            }
            const Json reply = Json::parse(socket.readLine().toStdString());
            if (reply.value("id", -1) == id)
                return reply.value("result", reply);
        }
        return Json();
    }
    void stop()
    {
        process.kill();
        process.waitForFinished(10000);
    }
};

double msBetween(const Json& from, const Json& to)
{
    return from.is_number() && to.is_number() ? double(to.get<int64_t>() - from.get<int64_t>()) / 1000 : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    bool warmMet = false;
    for (const char* pass : {"cold", "warm"}) {
        Run run;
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
