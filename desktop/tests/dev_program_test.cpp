// The program in a proof run, driven through its local socket as scripts drive
// it: the core commands act through the window's own services, and a run
// without a proof folder has none of it.
#include "desktop/tests/desktop_support.h"
#include "core/instance/instance_inbox.h"
#include "desktop/tests/tone_wav.h"
#include "formats/package/durable_io.h"
#include "formats/package/package.h"
#include "formats/zip/byte_source.h"
#include "model/tests/child_signal.h"

#include <QColor>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>

#include <csignal>

#include <sys/file.h>

namespace dev_program_test {

using Json = nlohmann::ordered_json;
using pellavo::desktop::apptest::spinUntil;

struct ProofProcess {
    ProofProcess()
    {
        env = pellavo::desktop::apptest::programEnvironment(dir.path(), "offscreen");
    }
    ~ProofProcess()
    {
        // A program that died on the way fails the test with what it printed.
        (void)process.waitForFinished(300);
        if (process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::CrashExit)
            ADD_FAILURE() << "the program crashed:\n" << process.readAllStandardError().toStdString();
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    void start(const QStringList& arguments)
    {
        process.setProcessEnvironment(env);
        process.setProgram(PELLAVO_PROGRAM);
        process.setArguments(arguments);
        process.start();
        ASSERT_TRUE(process.waitForStarted());
    }
    QString proof() const { return dir.filePath("proof"); }
    QStringList devFolders() const
    {
        return QDir(dir.filePath("runtime")).entryList({"pellavo-dev-*"}, QDir::Dirs);
    }

    QTemporaryDir dir;
    QProcessEnvironment env;
    QProcess process;
};

// One connection; replies may come in any order, so each is matched by its id.
struct Driver {
    bool connect(const QString& address)
    {
        if (!address.startsWith("unix:"))
            return false;
        socket.connectToServer(address.mid(5));
        return socket.waitForConnected(5000);
    }
    int send(const QString& name, const std::map<std::string, std::string>& params = {})
    {
        Json request = {{"jsonrpc", "2.0"}, {"id", ++lastId}, {"method", "ext.pellavo.dev." + name.toStdString()}};
        if (!params.empty()) {
            request["params"] = Json::object();
            for (const auto& [k, v] : params)
                request["params"][k] = v;
        }
        socket.write(QByteArray::fromStdString(request.dump()) + "\n");
        socket.flush();
        return lastId;
    }
    // The reply to `id`, or a null value once `ms` ran out.
    Json reply(int id, int ms = 60000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!replies.count(id)) {
            if (clock.elapsed() > ms || socket.state() != QLocalSocket::ConnectedState)
                return Json();
            if (!socket.canReadLine()) {
                socket.waitForReadyRead(50);
                continue;
            }
            const Json r = Json::parse(socket.readLine().toStdString());
            replies[r["id"].get<int>()] = r;
        }
        return replies[id];
    }
    Json call(const QString& name, const std::map<std::string, std::string>& params = {})
    {
        const Json r = reply(send(name, params));
        EXPECT_TRUE(r.contains("result")) << name.toStdString() << " " << r.dump();
        return r.value("result", Json());
    }

    QLocalSocket socket;
    int lastId = 0;
    std::map<int, Json> replies;
};

QString waitForFile(const QString& path, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            const QString text = QString::fromUtf8(f.readAll());
            if (!text.isEmpty())
                return text;
        }
        QThread::msleep(100);
    }
    return QString();
}

// Hands the running instance an empty list of files, as a second start does, and
// waits up to `ms` for its acknowledgement (a second start gives up after 3 s).
bool inboxAnswers(const QString& inbox, int ms)
{
    const QString id = pellavo::core::InstanceInbox::newRequestId();
    pellavo::formats::writeFileAtomically(inbox + '/' + id + ".open", "{\n \"caminhos\": []\n}\n");
    const QString ok = inbox + '/' + id + ".ok";
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(ok) && clock.elapsed() < ms)
        QThread::msleep(50);
    return QFile::remove(ok);
}

// A proof run started on an empty folder, with `d` connected to it.
void startProof(ProofProcess& run, Driver& d)
{
    pellavo::desktop::apptest::ensureGuiApp();
    run.start({"--proof", run.proof()});
    const QString address = waitForFile(run.proof() + "/vmservice.txt", 60000);
    ASSERT_FALSE(address.isEmpty()) << run.process.readAllStandardError().toStdString();
    ASSERT_TRUE(d.connect(address));
}

TEST(DevProgram, AProofRunAnswersTheCoreCommandsThroughTheWindowsServices)
{
    pellavo::desktop::apptest::ensureGuiApp();
    ProofProcess run;
    run.env.insert("PELLAVO_LANGUAGE", "fr_FR.UTF-8");
    run.start({"--proof", run.proof()});
    const QString address = waitForFile(run.proof() + "/vmservice.txt", 60000);
    ASSERT_FALSE(address.isEmpty()) << run.process.readAllStandardError().toStdString();
    EXPECT_FALSE(address.endsWith('\n'));
    Driver d;
    ASSERT_TRUE(d.connect(address));

    d.socket.write(R"({"jsonrpc":"2.0","id":0,"method":"listExtensions"})" "\n");
    const Json listed = d.reply(0)["result"]["extensions"];
    const std::vector<std::string> core = {
        "ping", "state", "docs", "compat", "new", "open", "drop", "activate", "save", "saveAs", "duplicate",
        "closeTab", "apply", "undo", "answer", "recover", "checkDisk", "blur", "export", "print", "exportState",
        "exportDialog", "exportDialogClose", "capture", "window", "menuState", "menu", "focus", "key", "locale",
        "settings", "close", "quit"};
    ASSERT_GE(listed.size(), core.size());
    for (size_t i = 0; i < core.size(); ++i)
        EXPECT_EQ(listed[i], "ext.pellavo.dev." + core[i]);

    // The language the run was started in, over the stored and the system's.
    EXPECT_EQ(d.call("state")["language"], "french");

    const Json ping = d.call("ping");
    EXPECT_EQ(ping["pid"], run.process.processId());
    EXPECT_EQ(std::vector<std::string>({"ok", "pid", "rssMb", "fontesMs"}),
              [&] { std::vector<std::string> k; for (auto it = ping.begin(); it != ping.end(); ++it) k.push_back(it.key()); return k; }());

    // An unknown key is an error reply with the trace; the connection goes on.
    const Json bad = d.reply(d.send("key", {{"teclas", ""}}));
    ASSERT_TRUE(bad.contains("error")) << bad.dump();
    EXPECT_EQ(bad["error"]["data"]["details"].get<std::string>().rfind("tecla desconhecida: \n", 0), 0u);
    EXPECT_EQ(d.call("ping")["ok"], true);

    // A deck from the bench decks, as a new untitled tab.
    const Json made = d.call("new", {{"baralho", "texto"}, {"notas", "1"}});
    ASSERT_EQ(made["tabs"].size(), 1u) << made.dump();
    EXPECT_EQ(made["tabs"][0]["slides"], 1);
    EXPECT_EQ(made["active"], made["tabs"][0]["id"]);
    EXPECT_EQ(made["dialogs"], Json::array());
    EXPECT_EQ(made["asked"], Json::array());

    // The save dialog answers the queued path.
    const QString saved = run.dir.filePath("texto.odp");
    const Json saveAs = d.call("saveAs", {{"caminho", saved.toStdString()}});
    EXPECT_EQ(saveAs.begin().key(), "saved");
    EXPECT_EQ(saveAs["saved"], true) << saveAs.dump();
    EXPECT_EQ(saveAs["dialogs"], Json::array({"salvar: fila"}));
    EXPECT_TRUE(QFileInfo(saved).size() > 0);

    // A change makes the tab unsaved; closing it waits for the question's answer.
    const Json applied = d.call("apply", {{"titulo", "Outro título"}});
    EXPECT_EQ(applied["tabs"][0]["title"], "Outro título");
    EXPECT_EQ(applied["tabs"][0]["unsaved"], true);
    const int closing = d.send("closeTab");
    EXPECT_TRUE(d.reply(closing, 1500).is_null());
    const Json waiting = d.call("docs");
    EXPECT_EQ(waiting["waiting"], "saveChanges");
    const Json answered = d.call("answer", {{"respostas", "dontSave"}});
    EXPECT_EQ(answered["queued"], 0);
    const Json closed = d.reply(closing);
    ASSERT_TRUE(closed.contains("result")) << closed.dump();
    EXPECT_EQ(closed["result"]["closed"], true);
    EXPECT_EQ(closed["result"]["tabs"], Json::array());

    // Only the exact "4:3" makes a 4:3 deck; the saved file tells its size.
    for (const auto& [aspect, size] : std::vector<std::pair<std::string, std::string>>{
             {"4:3", R"(page-width="25.4cm" fo:page-height="19.05cm")"},
             {"4:3 ", R"(page-width="33.866667cm" fo:page-height="19.05cm")"}}) {
        const Json fresh = d.call("new", {{"proporcao", aspect}});
        const QString file = run.dir.filePath(QString::number(fresh["tabs"].size()) + ".odp");
        ASSERT_EQ(d.call("saveAs", {{"caminho", file.toStdString()}})["saved"], true);
        const auto package = pellavo::formats::Package::open(pellavo::formats::FileByteSource::open(file));
        EXPECT_TRUE(package.readBytes(u"styles.xml").contains(QByteArray::fromStdString(size))) << "'" << aspect << "'";
    }

    // Exports go to the proof save folder under the name asked for.
    const Json pdf = d.call("export", {{"nome", "deck"}});
    EXPECT_EQ(pdf["ok"], true) << pdf.dump();
    EXPECT_EQ(pdf.begin().key(), "ok");
    EXPECT_EQ(pdf["pages"], 1);
    const QString pdfPath = run.proof() + "/salvar/deck.pdf";
    EXPECT_EQ(pdf["paths"], Json::array({pdfPath.toStdString()}));
    QFile pdfFile(pdfPath);
    ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdfFile.read(5) == "%PDF-");
    EXPECT_EQ(pdf["bytes"], pdfFile.size());
    const Json slidePng = d.call("export", {{"tipo", "png"}, {"nome", "slide"}, {"largura", "800"}, {"escopo", "todos"}});
    EXPECT_EQ(slidePng["ok"], true) << slidePng.dump();
    EXPECT_EQ(QImage(run.proof() + "/salvar/slide.png").width(), 800);
    EXPECT_EQ(d.call("exportState")["last"]["paths"], slidePng["paths"]);
    // Printing in a proof run writes the PDF into the print folder instead.
    const Json printed = d.call("print");
    EXPECT_EQ(printed["result"], "sent") << printed.dump();
    EXPECT_EQ(printed["route"], "toFile");
    const QString printedPath = QString::fromStdString(printed["proof"].value("path", ""));
    EXPECT_TRUE(printedPath.startsWith(run.proof() + "/exportados/impresso-")) << printed.dump();
    // The runner prints the handed PDF into that file.
    QFile printedFile(printedPath);
    ASSERT_TRUE(printedFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(printedFile.read(5) == "%PDF-");
    EXPECT_GT(printed["proof"].value("pdfBytes", 0), 0);

    // Selected slides with none named (a number past the deck) export the current slide.
    const Json none = d.call("export", {{"selecionados", "99;x"}});
    EXPECT_EQ(none["ok"], true) << none.dump();
    EXPECT_EQ(none["slides"], 1);

    // The options reach the window's export commands: an interval, handouts, paper and pictures.
    const int tipico = d.call("new", {{"baralho", "tipico"}})["tabs"].back()["slides"].get<int>();
    ASSERT_GT(tipico, 12);
    const Json interval = d.call("export", {{"nome", "intervalo"}, {"intervalo", "2-4"}});
    EXPECT_EQ(interval["ok"], true) << interval.dump();
    EXPECT_EQ(interval["slides"], 3);
    EXPECT_EQ(interval["pages"], 3);
    for (const char* key : {"imageRuns", "missingImages", "refusedFonts", "clippedNotes", "flattenedGradients"})
        EXPECT_TRUE(interval.contains(key)) << key;
    EXPECT_EQ(d.call("export", {{"intervalo", "4"}})["slides"], d.call("export")["slides"]) << "one number: all";
    const Json handouts = d.call("export", {{"nome", "folheto"}, {"layout", "folheto"}, {"porPagina", "4"},
                                            {"pagina", "a4"}, {"orientacao", "paisagem"}, {"qualidade", "tela"}});
    ASSERT_EQ(handouts["ok"], true) << handouts.dump();
    const int slides = handouts["slides"].get<int>();
    EXPECT_EQ(handouts["pages"], (slides + 3) / 4);
    QFile handoutFile(run.proof() + "/salvar/folheto.pdf");
    ASSERT_TRUE(handoutFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(handoutFile.readAll().contains("/MediaBox [0 0 841.89 595.276]")) << "A4 landscape";
    const Json second = d.call("export", {{"nome", "segundo"}, {"selecionados", "2;99;x"}});
    EXPECT_EQ(second["slides"], 1);
    const Json past = d.call("export", {{"intervalo", "90-99"}});
    EXPECT_EQ(past["ok"], false);
    EXPECT_EQ(past["problem"], "nothingToExport");
    const Json jpegs = d.call("export", {{"tipo", "jpeg"}, {"nome", "fotos"}, {"largura", "640"},
                                         {"escopo", "selecionados"}, {"selecionados", "1;3"}});
    ASSERT_EQ(jpegs["ok"], true) << jpegs.dump();
    ASSERT_EQ(jpegs["paths"].size(), 2u);
    for (const auto& file : jpegs["paths"]) {
        const QString name = QString::fromStdString(file.get<std::string>());
        EXPECT_TRUE(name.endsWith(".jpg")) << name.toStdString();
        EXPECT_EQ(QImage(name, "JPEG").width(), 640);
    }
    const Json letter = d.call("print", {{"pagina", "carta"}, {"intervalo", "1-2"}});
    EXPECT_EQ(letter["result"], "sent") << letter.dump();
    EXPECT_EQ(letter["summary"]["pages"], 2);
    EXPECT_EQ(letter["proof"]["pages"], 2) << "the runner printed the interval";

    // The real dialogs open and close without exporting anything.
    for (const char* kind : {"pdf", "imagens", "imprimir"}) {
        const Json before = d.call("exportState")["last"];
        EXPECT_EQ(d.call("exportDialog", {{"tipo", kind}}), Json({{"open", true}})) << kind;
        EXPECT_EQ(d.call("exportDialogClose")["closed"], true);
        EXPECT_EQ(d.call("exportState")["last"], before) << kind;
    }

    const Json captured = d.call("capture", {{"nome", "a b/c"}});
    const QString png = run.proof() + "/captures/a_b_c.png";
    EXPECT_EQ(captured["file"], png.toStdString());
    const QImage picture(png);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(captured["pixels"], Json::array({picture.width(), picture.height()}));
    EXPECT_GT(picture.width(), 400);

    // A shortcut pressed as keys runs the window's command: Ctrl+, opens the settings.
    const Json pressed = d.call("key", {{"teclas", "control+comma"}});
    EXPECT_EQ(pressed, Json({{"teclas", "control+comma"}, {"handled", true}, {"settingsOpen", true}}));
    EXPECT_EQ(d.call("state")["settingsSection"], "appearance");
    EXPECT_EQ(d.call("exportDialogClose")["closed"], true);
    // The route leaves once its closing has run.
    QElapsedTimer leaving;
    leaving.start();
    while (d.call("state")["settingsOpen"] == true && leaving.elapsed() < 10000)
        QThread::msleep(100);
    EXPECT_EQ(d.call("state")["settingsOpen"], false);
    EXPECT_EQ(d.call("key", {{"teclas", "control+z"}})["handled"], true);

    EXPECT_EQ(d.call("locale", {{"idioma", "PT_br.UTF-8"}})["language"], "brazillianPortuguese");
    EXPECT_EQ(d.call("state")["language"], "brazillianPortuguese");
    EXPECT_EQ(d.call("locale", {{"idioma", "xx"}}), Json({{"error", "idioma desconhecido"}}));

    // The menu bar as recorded: menus with labels, and running an item by its path.
    const Json menus = d.call("menuState")["menus"];
    ASSERT_TRUE(menus.is_array() && !menus.empty()) << menus.dump();
    EXPECT_TRUE(menus[0].contains("items"));
    EXPECT_EQ(d.call("menu", {{"path", "Nada/Em lugar nenhum"}}), Json({{"error", "sem o item"}}));

    // The saved decks are clean; quitting asks nothing.
    EXPECT_EQ(d.call("quit")["quitting"], true);
    ASSERT_TRUE(run.process.waitForFinished(20000));
    EXPECT_EQ(run.process.exitCode(), 0);
    EXPECT_TRUE(run.devFolders().isEmpty()) << run.devFolders().join(' ').toStdString();
}

QStringList reportLines(const QString& proof)
{
    QFile f(proof + "/segunda-instancia.txt");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts) : QStringList();
}

TEST(DevProgram, ABenchLaunchWithAFileReportsHowItsHandOverWent)
{
    pellavo::desktop::apptest::ensureGuiApp();
    ProofProcess first;
    const QString deck = first.dir.filePath("segunda.pptx");
    {
        // A deck to hand over: a fresh one saved by a proof run of its own.
        ProofProcess maker;
        maker.start({"--proof", maker.proof()});
        Driver d;
        ASSERT_TRUE(d.connect(waitForFile(maker.proof() + "/vmservice.txt", 60000)));
        d.call("new");
        ASSERT_EQ(d.call("saveAs", {{"caminho", deck.toStdString()}})["saved"], true);
        d.call("quit");
        ASSERT_TRUE(maker.process.waitForFinished(20000));
    }

    // Alone it takes the lock, so it did not hand anything over.
    ProofProcess alone;
    alone.env = first.env;
    alone.start({"--proof", first.proof(), "--bench", deck});
    ASSERT_TRUE(alone.process.waitForFinished(60000));
    EXPECT_EQ(alone.process.exitCode(), 4);
    ASSERT_EQ(reportLines(first.proof()).size(), 1);
    EXPECT_EQ(reportLines(first.proof())[0].toStdString(), "a segunda instância pegou a trava");

    first.start({"--proof", first.proof()});
    Driver d;
    ASSERT_TRUE(d.connect(waitForFile(first.proof() + "/vmservice.txt", 60000)));
    ProofProcess second;
    second.env = first.env;
    second.start({"--proof", first.proof(), "--bench", deck});
    ASSERT_TRUE(second.process.waitForFinished(60000));
    EXPECT_EQ(second.process.exitCode(), 0);
    ASSERT_EQ(reportLines(first.proof()).size(), 2);
    EXPECT_EQ(reportLines(first.proof())[1].toStdString(), "entregue à principal; saindo");
    QElapsedTimer clock;
    clock.start();
    Json tabs;
    while (clock.elapsed() < 20000) {
        tabs = d.call("docs")["tabs"];
        if (tabs.size() == 1 && !tabs[0]["path"].is_null())
            break;
        QThread::msleep(200);
    }
    ASSERT_EQ(tabs.size(), 1u) << tabs.dump();
    EXPECT_EQ(QFileInfo(QString::fromStdString(tabs[0]["path"].get<std::string>())).fileName(), "segunda.pptx");
    d.call("quit");
    EXPECT_TRUE(first.process.waitForFinished(20000));

    // An instance that holds the lock but reads no inbox leaves the launch unanswered.
    QFile lock(first.dir.filePath("data/pellavo/instance.lock"));
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    ASSERT_EQ(::flock(lock.handle(), LOCK_EX | LOCK_NB), 0);
    ProofProcess unanswered;
    unanswered.env = first.env;
    QElapsedTimer waited;
    waited.start();
    unanswered.start({"--proof", first.proof(), "--bench", deck});
    ASSERT_TRUE(unanswered.process.waitForFinished(60000));
    EXPECT_EQ(unanswered.process.exitCode(), 3);
    EXPECT_GE(waited.elapsed(), 3000) << "it waited for the answer";
    ASSERT_EQ(reportLines(first.proof()).size(), 3);
    EXPECT_EQ(reportLines(first.proof())[2].toStdString(), "a principal não respondeu em 3 s");
    EXPECT_FALSE(QFileInfo::exists(first.proof() + "/smoke.json"));
}

// Everything the program printed on its error output until `text` shows, or `ms` ran out.
QString errorOutputUntil(QProcess& process, QString& seen, const QString& text, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!seen.contains(text) && clock.elapsed() < ms) {
        process.waitForReadyRead(100);
        seen += QString::fromUtf8(process.readAllStandardError());
    }
    return seen;
}

TEST(DevProgram, AProofRunTakesItsPlatformShowWindowAndSaveFaultFromTheEnvironment)
{
    pellavo::desktop::apptest::ensureGuiApp();
    ProofProcess run;
    run.env.insert("PELLAVO_PLATFORM", "MacOS");
    run.env.insert("PELLAVO_PROVA_FUNDO", "1");
    run.env.insert("PELLAVO_SAVE_FAULT", "6:throw");
    run.start({"--proof", run.proof()});
    const QString address = waitForFile(run.proof() + "/vmservice.txt", 60000);
    ASSERT_FALSE(address.isEmpty()) << run.process.readAllStandardError().toStdString();
    Driver d;
    ASSERT_TRUE(d.connect(address));

    // The other platform's shortcuts: Command where Linux has Control.
    EXPECT_EQ(d.call("key", {{"teclas", "control+comma"}})["handled"], false);
    const Json pressed = d.call("key", {{"teclas", "meta+comma"}});
    EXPECT_EQ(pressed["handled"], true) << pressed.dump();
    EXPECT_EQ(pressed["settingsOpen"], true);
    EXPECT_EQ(d.call("exportDialogClose")["closed"], true);

    // The injected fault stops the save at the swap; the failure question is answered.
    ASSERT_EQ(d.call("new")["tabs"].size(), 1u);
    EXPECT_EQ(d.call("answer", {{"respostas", "dismiss"}})["queued"], 1);
    const QString target = run.dir.filePath("falha.odp");
    const Json saved = d.call("saveAs", {{"caminho", target.toStdString()}});
    EXPECT_EQ(saved["saved"], false) << saved.dump();
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(saved["asked"], Json::array({"saveFailed"}));
    EXPECT_EQ(saved["tabs"][0]["status"], "failed");

    // A background run's show asks the runner to cover the screen, which on Linux it
    // refuses, instead of taking the window full screen.
    EXPECT_EQ(d.call("key", {{"teclas", "f5"}})["handled"], false);
    EXPECT_EQ(d.call("key", {{"teclas", "meta+shift+enter"}})["handled"], true);
    QString seen;
    EXPECT_TRUE(errorOutputUntil(run.process, seen, "janela de prova: o runner recusou (not-proof)", 20000)
                    .contains("janela de prova: o runner recusou (not-proof)"))
        << seen.toStdString();
}

TEST(DevProgram, AProofRunDrivesTablesShapesAndIconsOfTheActiveTab)
{
    pellavo::desktop::apptest::ensureGuiApp();
    ProofProcess run;
    run.start({"--proof", run.proof()});
    const QString address = waitForFile(run.proof() + "/vmservice.txt", 60000);
    ASSERT_FALSE(address.isEmpty()) << run.process.readAllStandardError().toStdString();
    Driver d;
    ASSERT_TRUE(d.connect(address));
    EXPECT_EQ(d.call("tabelaInserir"), Json({{"error", "sem aba ativa"}}));
    ASSERT_EQ(d.call("new")["tabs"].size(), 1u);

    const Json table = d.call("tabelaInserir");
    EXPECT_EQ(table["ok"], true) << table.dump();
    EXPECT_EQ(table["faixas"], "TableBands(firstRow, bandRows)");
    const Json written = d.call("tabelaTexto", {{"linha", "3"}, {"coluna", "2"}, {"texto", "fim"}});
    EXPECT_EQ(written["textos"][3][2], "fim");
    EXPECT_EQ(written["desfazer"], "typing");

    // The settle waits for frames the real window paints.
    const Json shape = d.call("inserirObjeto", {{"forma", "rect"}});
    ASSERT_EQ(shape["tipos"], Json::array({"shape"})) << shape.dump();
    EXPECT_EQ(d.call("formatar", {{"espessura", "2.5"}})["espessuraPt"], 2.5);
    EXPECT_EQ(d.call("formasAvancadas")["geometria"], Json({{"catalogo", "rect"}, {"ajustes", Json::object()}}));
    const Json icon = d.call("inserirIcone");
    EXPECT_EQ(icon["nome"], "star") << icon.dump();
    EXPECT_EQ(icon["desfazer"], "insertIcon");
    // The edited deck is left unsaved when the program quits.
    d.call("answer", {{"respostas", "dontSave"}});
    EXPECT_EQ(d.call("quit")["quitting"], true);
    EXPECT_TRUE(run.process.waitForFinished(20000));
}

TEST(DevProgram, AnOrdinaryRunHasNoDeveloperMode)
{
    pellavo::desktop::apptest::ensureGuiApp();
    ProofProcess run;
    run.start({});
    // Started: its single-instance lock is held.
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(run.dir.filePath("data/pellavo/instance.lock")) && clock.elapsed() < 60000)
        QThread::msleep(100);
    ASSERT_TRUE(QFileInfo::exists(run.dir.filePath("data/pellavo/instance.lock")));
    // Past the point where a proof run sets up its developer mode, and its event loop
    // turning for a while: the inbox looks every 250 ms. The first request may be
    // answered as the inbox starts; each written after an answer, only from the loop,
    // so seven answers mean 1.5 s of the loop at least, however slow the start was.
    for (int request = 0; request < 7; ++request)
        ASSERT_TRUE(inboxAnswers(run.dir.filePath("data/pellavo/inbox"), 60000)) << "request " << request;
    EXPECT_TRUE(run.devFolders().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(run.proof()));
    EXPECT_TRUE(QDir(run.dir.filePath("runtime")).isEmpty());
    QDirIterator files(run.dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString name = QFileInfo(files.next()).fileName();
        EXPECT_NE(name, "vmservice.txt");
        EXPECT_NE(name, "smoke.json");
        EXPECT_NE(name, "dev.sock");
    }
}

TEST(DevProgram, AProofRunMeasuresItsStartFramesAndOperations)
{
    ProofProcess run;
    Driver d;
    ASSERT_NO_FATAL_FAILURE(startProof(run, d));

    d.socket.write(R"({"jsonrpc":"2.0","id":0,"method":"listExtensions"})" "\n");
    const Json listed = d.reply(0)["result"]["extensions"];
    // The whole command table: 157 commands in 21 groups, each group in its place
    // with its first and last command, and no name twice.
    struct Group {
        const char* first;
        const char* last;
        int count;
    };
    const Group groups[] = {
        {"ping", "quit", 33},                   {"bancada", "medir", 13},
        {"painel", "medirPainel", 11},          {"objetos", "objetoComando", 8},
        {"inserirGrafico", "medirGrafico", 10}, {"inserirDiagrama", "medirDiagrama", 12},
        {"formasAvancadas", "script", 6},       {"galeria", "temas", 10},
        {"fontes", "fecharSeletor", 5},         {"tabela", "tabelaFormatar", 8},
        {"transicao", "galeriaTransicao", 3},   {"morph", "morph", 1},
        {"acessibilidade", "foco", 3},          {"mestre", "mestreEstado", 13},
        {"midiaInserir", "midiaAlternar", 4},   {"pdf", "pdf", 1},
        {"present", "palco", 4},                {"animar", "animar", 1},
        {"animacao", "animacao", 1},            {"telas", "telas", 1},
        {"contadores", "zoomImagens", 9}};
    ASSERT_EQ(listed.size(), 157u) << listed.dump();
    size_t at = 0;
    for (const Group& g : groups) {
        EXPECT_EQ(listed[at], std::string("ext.pellavo.dev.") + g.first) << "group of " << g.first;
        EXPECT_EQ(listed[at + g.count - 1], std::string("ext.pellavo.dev.") + g.last) << "group of " << g.first;
        at += g.count;
    }
    std::set<std::string> names;
    for (const auto& name : listed)
        EXPECT_TRUE(names.insert(name.get<std::string>()).second) << name;

    // Started on the empty start view: both frame instants follow the entry point.
    const Json up = d.call("subida");
    ASSERT_TRUE(up["primeiroQuadroUs"].is_number_integer()) << up.dump();
    ASSERT_TRUE(up["telaInicialUs"].is_number_integer()) << up.dump();
    EXPECT_LT(up["mainUs"].get<int64_t>(), up["primeiroQuadroUs"].get<int64_t>());
    EXPECT_LE(up["primeiroQuadroUs"].get<int64_t>(), up["telaInicialUs"].get<int64_t>());

    const Json counted = d.call("contadores");
    EXPECT_EQ(counted["abas"], 0);
    EXPECT_GT(counted["rssMb"].get<double>(), 10.0);
    EXPECT_GE(counted["picoRssMb"].get<double>(), counted["rssMb"].get<double>());

    // A pumped recording sees the window's own painted frames on the wall clock.
    EXPECT_EQ(d.call("linha", {{"bombear", "1"}}), Json({{"comecou", true}}));
    // However few turns a busy machine gives the program, until it has beaten and painted enough.
    QElapsedTimer recording;
    recording.start();
    for (Json so = d.call("linha", {{"acao", "ler"}});
         (so["batimentos"].get<int>() <= 50 || so["quadros"].get<int>() <= 5) && recording.elapsed() < 60000;
         so = d.call("linha", {{"acao", "ler"}}))
        QThread::msleep(100);
    const Json line = d.call("linha", {{"acao", "parar"}});
    EXPECT_GT(line["batimentos"].get<int>(), 50) << line.dump();
    EXPECT_GT(line["quadros"].get<int>(), 5) << line.dump();
    EXPECT_EQ(line["relogioCasado"], false) << "no operation was marked";
    EXPECT_GT(line["quadroTrabalhoMs"]["max"].get<double>(), 0.0);
    EXPECT_TRUE(line["sincroniasPuladas"].is_number_integer());

    // A saved deck opened again, timed until its slide and every thumbnail are drawn.
    EXPECT_EQ(d.call("abrirMedido"), Json({{"error", "abrirMedido caminho=<arquivo>"}}));
    ASSERT_EQ(d.call("new", {{"baralho", "texto"}})["tabs"].size(), 1u);
    const QString saved = run.dir.filePath("medido.odp");
    ASSERT_EQ(d.call("saveAs", {{"caminho", saved.toStdString()}})["saved"], true);
    ASSERT_EQ(d.call("closeTab")["tabs"], Json::array());
    const Json opened = d.call("abrirMedido", {{"caminho", saved.toStdString()}, {"miniaturas", "1"}});
    ASSERT_FALSE(opened.contains("error")) << opened.dump();
    EXPECT_EQ(opened.begin().key(), "caminho");
    EXPECT_GT(opened["abaProntaMs"].get<double>(), 0.0);
    ASSERT_TRUE(opened["primeiroSlideDesenhadoMs"].is_number()) << opened.dump();
    EXPECT_GE(opened["primeiroSlideDesenhadoMs"].get<double>(), opened["abaProntaMs"].get<double>());
    ASSERT_TRUE(opened["todasAsMiniaturasMs"].is_number()) << opened.dump();
    EXPECT_EQ(opened["slides"], 1);
    EXPECT_TRUE(opened["memoriaPronta"]["rssMb"].is_number());
    EXPECT_TRUE(opened["depositoDaAba"].is_object());
    EXPECT_GT(opened["quadros"].get<int>(), 0) << opened.dump();
    EXPECT_TRUE(opened["sincroniasPuladas"].is_null());

    // The recovery copy of the reopened deck, with the frames painted meanwhile.
    const Json copy = d.call("retratoMedido");
    ASSERT_FALSE(copy.contains("error")) << copy.dump();
    EXPECT_EQ(copy.begin().key(), "totalMs");
    ASSERT_TRUE(copy["retratoMs"].is_number()) << copy.dump();
    EXPECT_GT(copy["gravarMs"].get<double>(), 0.0);
    EXPECT_GE(copy["totalMs"].get<double>(), copy["retratoMs"].get<double>());
    EXPECT_EQ(copy["falhas"], 0);
    EXPECT_TRUE(copy["sincroniasPuladas"].is_number_integer()) << "the recording was pumped";

    // Mirror edits until the slide's thumbnail is current again.
    const Json thumbs = d.call("miniaturaMedida", {{"vezes", "2"}});
    ASSERT_FALSE(thumbs.contains("error")) << thumbs.dump();
    ASSERT_EQ(thumbs["valores"].size(), 2u);
    // Caught up in any build: no thumbnail is left waiting for its slide.
    QElapsedTimer settle;
    settle.start();
    Json pending = d.call("painel")["miniaturasPendentes"];
    while (pending != 0 && settle.elapsed() < 60000) {
        QThread::msleep(100);
        pending = d.call("painel")["miniaturasPendentes"];
    }
    EXPECT_EQ(pending, 0) << "the thumbnail never caught up with the mirrored slide";
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELLAVO_TIMES_UNJUDGED 1
#endif
#endif
#ifdef PELLAVO_TIMES_UNJUDGED
    // Instrumented on a loaded machine, a redraw alone takes seconds.
    std::cout << "[ NOTE     ] the thumbnail's times " << thumbs["valores"].dump()
              << " ms are judged in builds without a sanitizer\n";
#else
    for (const Json& v : thumbs["valores"])
        EXPECT_LT(v.get<double>(), 4000.0) << "the thumbnail caught up";
#endif
    const Json cache = d.call("imagens", {{"teto", "64"}});
    ASSERT_TRUE(cache["aba"].is_object()) << cache.dump();
    EXPECT_EQ(cache["aba"]["tetoMb"], 64.0);
    EXPECT_EQ(d.call("imagens", {{"teto", "abc"}})["aba"]["tetoMb"], 64.0);

    // Undo and redo of a mirror, each timed to the end of its frame.
    const Json history = d.call("historicoMedido", {{"vezes", "0"}});
    ASSERT_FALSE(history.contains("error")) << history.dump();
    EXPECT_EQ(history["vezes"], 1);
    EXPECT_TRUE(history["objeto"].is_string());
    EXPECT_GE(history["aplicarMs"]["n"].get<int>(), 1) << history.dump();
    EXPECT_GE(history["doComandoAoFimDoQuadroMs"]["p50"].get<double>(),
              history["aplicarMs"]["p50"].get<double>());

    const Json zoom = d.call("zoomImagens", {{"zoom", "x"}});
    EXPECT_EQ(zoom["passos"], Json::array()) << "the text deck has no picture";
    EXPECT_TRUE(zoom["depositoNoFim"].is_object());

    d.call("quit");
}

// What the feature groups read of the active tab, without the ids a reader draws anew.
Json featureState(Driver& d)
{
    const Json report = d.call("midia");
    const Json state = d.call("animar");
    Json media = Json::array();
    for (const Json& m : report["midias"])
        media.push_back({m["tipo"], m["mime"], m["volume"], m["repetir"], m["inicio"], m["caixa"]});
    Json effects = Json::array();
    for (const Json& e : state["efeitos"])
        effects.push_back({e["classe"], e["tipo"], e["gatilho"], e["duracaoMs"], e["passo"]});
    const Json theme = d.call("mestreEstado");
    Json out = {{"transicoes", d.call("transicoes")["transicoes"]},
                {"midias", media},
                {"efeitos", effects},
                {"graficos", d.call("grafico")["graficos"]},
                {"diagramas", d.call("diagrama")["diagramas"]},
                {"cores", theme["cores"]},
                {"fontes", theme["fontes"]}};
    // Every kind of object on the slide, read from the selection of them all.
    Json kinds = d.call("objetoComando", {{"nome", "selectAll"}})["tipos"];
    std::sort(kinds.begin(), kinds.end());
    out["tipos"] = kinds;
    return out;
}

TEST(DevProgram, AFeatureDeckBuiltThroughTheSocketReadsTheSameAfterPptxAndOdp)
{
    ProofProcess run;
    Driver d;
    ASSERT_NO_FATAL_FAILURE(startProof(run, d));

    // Before any import there is no outcome to tell.
    EXPECT_EQ(d.call("pdf"), Json({{"ultimo", nullptr}}));
    (void)d.call("new");
    // A chart typed into through its editor's grid, a nested diagram, a table with
    // text, a picture and a theme of the user's own colour.
    ASSERT_TRUE(d.call("inserirGrafico")["selecao"].is_string());
    EXPECT_EQ(d.call("graficoCelula", {{"linha", "1"}, {"coluna", "1"}, {"texto", "42"}})["ok"], true);
    (void)d.call("graficoTitulo", {{"texto", "Receita"}});
    EXPECT_EQ(d.call("graficoAplicar")["desfazer"], "editChart");
    ASSERT_TRUE(d.call("inserirDiagrama", {{"tipo", "cycle"}})["selecao"].is_string());
    EXPECT_EQ(d.call("diagramaItens", {{"texto", "A\\n\\tB"}})["ok"], true);
    EXPECT_EQ(d.call("diagramaAplicar")["desfazer"], "editDiagram");
    EXPECT_EQ(d.call("tabelaInserir")["ok"], true);
    EXPECT_EQ(d.call("tabelaTexto", {{"linha", "1"}, {"coluna", "1"}, {"texto", "oi"}})["textos"][1][1], "oi");
    const QString photo = run.dir.filePath("foto.png");
    QImage orange(40, 30, QImage::Format_RGB32);
    orange.fill(QColor(255, 140, 0));
    ASSERT_TRUE(orange.save(photo));
    EXPECT_EQ(d.call("inserirObjeto", {{"imagem", photo.toStdString()}})["tipos"], Json::array({"image"}));
    EXPECT_EQ(d.call("temaEditar", {{"cor", "destaque1"}, {"valor", "#12abEF"}})["cores"]["destaque1"], "#12ABEF");
    const Json page = d.call("export", {{"nome", "pagina"}});
    ASSERT_EQ(page["ok"], true) << page.dump();
    const Json inserted = d.call("pdf", {{"acao", "inserir"}, {"caminho", page["paths"][0]}, {"pagina", "1"}});
    EXPECT_EQ(inserted["motivo"], nullptr) << inserted.dump();
    EXPECT_TRUE(inserted["objeto"].is_string());

    const QString wav = run.dir.filePath("tom.wav");
    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pellavo::desktop::apptest::toneWav());
    f.close();
    const Json audio = d.call("midiaInserir", {{"caminho", wav.toStdString()}});
    ASSERT_TRUE(audio["id"].is_string()) << audio.dump();
    const Json options = d.call("midiaOpcoes", {{"volume", "30"}, {"repetir", "sim"}, {"inicio", "entrar"}});
    ASSERT_FALSE(options.contains("error")) << options.dump();
    EXPECT_EQ(options["midias"][0]["volume"], 0.3);
    EXPECT_EQ(options["desfazer"], "editMedia");
    EXPECT_EQ(d.call("transicao", {{"tipo", "push"}, {"direcao", "up"}, {"duracao", "1200"}})["desfazer"],
              "editTransition");
    const Json effect = d.call("animar", {{"acao", "adicionar"}, {"tipo", "fade"}});
    ASSERT_EQ(effect["efeitos"].size(), 1u) << effect.dump();
    EXPECT_EQ(effect["efeitos"][0]["alvo"], audio["id"]);

    const Json built = featureState(d);
    ASSERT_EQ(built["midias"].size(), 1u);
    ASSERT_EQ(built["transicoes"][0]["tipo"], "push");
    ASSERT_EQ(built["graficos"].size(), 1u);
    EXPECT_EQ(built["graficos"][0]["titulo"], "Receita");
    EXPECT_EQ(built["graficos"][0]["valores"][0][0], 42.0);
    EXPECT_EQ(built["diagramas"][0]["itens"], "A\n\tB");
    EXPECT_EQ(built["cores"]["destaque1"], "#12ABEF");
    EXPECT_EQ(built["tipos"], Json::array({"chart", "diagram", "image", "media", "shape", "table"})) << built.dump();

    const QString pptx = run.dir.filePath("tudo.pptx");
    const QString odp = run.dir.filePath("tudo.odp");
    ASSERT_EQ(d.call("saveAs", {{"caminho", pptx.toStdString()}})["saved"], true);
    // Another format asks first; a copy keeps the tab on its file.
    (void)d.call("answer", {{"respostas", "saveCopy"}});
    ASSERT_EQ(d.call("saveAs", {{"caminho", odp.toStdString()}})["saved"], true);
    const auto closeAll = [&d] {
        for (int i = 0; i < 5 && !d.call("docs")["tabs"].empty(); ++i) {
            const Json closed = d.call("closeTab");
            EXPECT_EQ(closed["closed"], true) << closed.dump();
        }
        return d.call("docs")["tabs"];
    };
    ASSERT_EQ(closeAll(), Json::array());
    for (const QString& file : {pptx, odp}) {
        const Json opened = d.call("open", {{"caminho", file.toStdString()}});
        ASSERT_EQ(opened["tabs"].size(), 1u) << opened.dump();
        EXPECT_EQ(featureState(d), built) << file.toStdString();
        ASSERT_EQ(closeAll(), Json::array());
    }
    d.call("quit");
}

// The part files beside an export's destination and the records the program
// keeps of them, under `folder` and the data folder of `run`.
QStringList partsIn(const QString& folder)
{
    return QDir(folder).entryList({".~*.pellavo-part"}, QDir::Files | QDir::Hidden);
}

QStringList partRecordsOf(const ProofProcess& run)
{
    QStringList out;
    QDirIterator it(run.dir.filePath("data"), {"exportacao-*.json"}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

// An image export killed while its slides are being written leaves its part
// files beside the destination; the next start of the program removes them
// (and the records it kept of them), and leaves the folder's other files be.
TEST(DevProgram, AnExportCutShortLeavesNoPartFilesAfterTheNextStart)
{
    const QString deck = QStringLiteral(PELLAVO_SHARED_DATA) + "/pptx-corpus/features__steps__test_files__cht-series.pptx";
    if (!QFileInfo::exists(deck))
        GTEST_SKIP() << "the shared corpus is absent";
    pellavo::desktop::apptest::ensureGuiApp();
    ProofProcess run;
    const QString copy = run.dir.filePath("deck.pptx");
    ASSERT_TRUE(QFile::copy(deck, copy));
    Driver d;
    startProof(run, d);
    ASSERT_EQ(d.call("open", {{"caminho", copy.toStdString()}})["tabs"].size(), 1u);
    const QString out = run.proof() + "/salvar";
    ASSERT_TRUE(QDir().mkpath(out));
    QFile mine(out + "/.~mine.png.0badf00d.pellavo-part"); // not the program's: stays
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.close();
    (void)d.send("export", {{"tipo", "png"}, {"nome", "slide"}, {"largura", "4000"}, {"escopo", "todos"}});
    QElapsedTimer clock;
    clock.start();
    while (partsIn(out).size() < 2 && clock.elapsed() < 120000 && run.process.state() == QProcess::Running)
        QThread::msleep(2);
    ASSERT_GE(partsIn(out).size(), 2) << "the export wrote no part to be cut short";
    (void)pellavo::test::signalChild(run.process, SIGKILL);
    ASSERT_TRUE(run.process.waitForFinished(20000));
    const QStringList left = partsIn(out);
    ASSERT_GE(left.size(), 2) << "the kill came after the export";
    EXPECT_FALSE(partRecordsOf(run).isEmpty()) << "the parts were not recorded";

    QFile::remove(run.proof() + "/vmservice.txt");
    Driver again;
    startProof(run, again);
    clock.restart();
    // Each record goes right after its part: wait for both.
    while ((partsIn(out).size() > 1 || !partRecordsOf(run).isEmpty()) && clock.elapsed() < 30000)
        QThread::msleep(50);
    EXPECT_EQ(partsIn(out), QStringList{".~mine.png.0badf00d.pellavo-part"}) << left.join(' ').toStdString();
    EXPECT_EQ(partRecordsOf(run), QStringList());
    again.call("quit");
}

// The same program started again on the data folders of `run` (after a kill),
// with `d` connected to it anew.
void restartProof(ProofProcess& run, Driver& d)
{
    QFile::remove(run.proof() + "/vmservice.txt");
    d.socket.abort();
    d.replies.clear();
    run.start({"--proof", run.proof()});
    const QString address = waitForFile(run.proof() + "/vmservice.txt", 60000);
    ASSERT_FALSE(address.isEmpty()) << run.process.readAllStandardError().toStdString();
    ASSERT_TRUE(d.connect(address));
}

QString recordOf(const ProofProcess& run, const std::string& session)
{
    return run.dir.filePath("data/pellavo/recovery/" + QString::fromStdString(session) + "/recovery.json");
}

// The workspace once its start-up scan ran (with the recovery offers).
Json startedDocs(Driver& d)
{
    Json docs;
    spinUntil([&] { return (docs = d.call("docs"))["ready"] == true; });
    return docs;
}

// Answers the recovery question of the first offer with "recover"; the
// workspace once the recovered deck's tab is there.
Json recoverFirstOffer(Driver& d)
{
    (void)d.call("answer", {{"respostas", "recover"}});
    (void)d.call("recover");
    Json docs;
    spinUntil([&] { return !(docs = d.call("docs"))["tabs"].empty(); });
    return docs;
}

// A deck that exists nowhere on disk is unsaved work from its first moment,
// whatever made it: a PDF imported as a presentation shows unsaved, gets its
// recovery copy on the copy's own timer, is asked about at quit and comes
// back after a kill; the deck recovered from it is unsaved work in turn. A
// new deck nobody touched is none of that.
TEST(DevProgram, ADeckMadeFromAPdfIsUnsavedWorkThatAKillDoesNotLose)
{
    ProofProcess run;
    Driver d;
    startProof(run, d);
    const Json blank = d.call("new");
    ASSERT_EQ(blank["tabs"].size(), 1u) << blank.dump();
    const Json pdf = d.call("export", {{"nome", "pages"}});
    ASSERT_EQ(pdf["ok"], true) << pdf.dump();
    const Json imported = d.call("pdf", {{"acao", "abrir"}, {"caminho", pdf["paths"][0].get<std::string>()}});
    ASSERT_EQ(imported["abas"], 2) << imported.dump();
    const Json tabs = d.call("docs")["tabs"];
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs[0]["status"], "clean");
    EXPECT_EQ(tabs[0]["unsaved"], false);
    EXPECT_EQ(tabs[1]["status"], "unsaved");
    EXPECT_EQ(tabs[1]["unsaved"], true);
    const std::string made = tabs[1]["id"];

    // No edit: the copy comes as an edit's would, on its timer (15 s).
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(recordOf(run, made)) && clock.elapsed() < 40000)
        QThread::msleep(200);
    ASSERT_TRUE(QFileInfo::exists(recordOf(run, made))) << "no recovery copy of the imported deck";
    EXPECT_FALSE(QFileInfo::exists(recordOf(run, tabs[0]["id"])));

    (void)d.send("quit");
    spinUntil([&] { return d.call("docs")["waiting"] == "saveChanges"; });
    (void)d.call("answer", {{"respostas", "cancel"}});
    spinUntil([&] { return d.call("docs")["waiting"].is_null(); });

    (void)pellavo::test::signalChild(run.process, SIGKILL);
    ASSERT_TRUE(run.process.waitForFinished(10000));
    restartProof(run, d);
    const Json offered = startedDocs(d);
    // The copy goes by the name its tab had: the PDF's.
    ASSERT_EQ(offered["offers"], Json::array({{{"session", made}, {"title", "pages"}}})) << offered.dump();

    const Json recovered = recoverFirstOffer(d);
    ASSERT_EQ(recovered["tabs"].size(), 1u) << recovered.dump();
    EXPECT_EQ(recovered["tabs"][0]["recovered"], true);
    EXPECT_EQ(recovered["tabs"][0]["slides"], 1);
    EXPECT_EQ(recovered["tabs"][0]["status"], "unsaved");
    EXPECT_EQ(recovered["tabs"][0]["unsaved"], true);
    EXPECT_EQ(recovered["offers"], Json::array());
    d.call("quit");
    spinUntil([&] { return d.call("docs")["waiting"] == "saveChanges"; });
    // The program ends on this answer, maybe before it replies.
    (void)d.send("answer", {{"respostas", "dontSave"}});
    EXPECT_TRUE(run.process.waitForFinished(20000));
}

// A logout sends SIGTERM (a closed terminal SIGHUP): an edit younger than the
// copy's 15 s delay is written as a recovery copy before the program ends, and
// the next start offers it.
TEST(DevProgram, AnEndSignalWritesTheRecoveryCopyOfAnEditBeforeTheProgramEnds)
{
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        ProofProcess run;
        Driver d;
        startProof(run, d);
        (void)d.call("new", {{"baralho", "texto"}});
        const QString file = run.dir.filePath("deck.pptx");
        ASSERT_EQ(d.call("saveAs", {{"caminho", file.toStdString()}})["saved"], true);
        const Json edited = d.call("apply", {{"titulo", "Antes do fim"}});
        ASSERT_EQ(edited["tabs"][0]["unsaved"], true) << edited.dump();
        const std::string session = edited["tabs"][0]["id"];
        ASSERT_FALSE(QFileInfo::exists(recordOf(run, session)));

        (void)pellavo::test::signalChild(run.process, signal);
        ASSERT_TRUE(run.process.waitForFinished(10000));
        // Ended by the signal, as a program that leaves it unhandled is.
        EXPECT_EQ(run.process.exitStatus(), QProcess::CrashExit);
        EXPECT_TRUE(QFileInfo::exists(recordOf(run, session)));

        restartProof(run, d);
        const Json offered = startedDocs(d);
        ASSERT_EQ(offered["offers"], Json::array({{{"session", session}, {"title", "deck.pptx"}}})) << offered.dump();
        const Json recovered = recoverFirstOffer(d);
        ASSERT_EQ(recovered["tabs"].size(), 1u) << recovered.dump();
        EXPECT_EQ(recovered["tabs"][0]["title"], "Antes do fim");
        EXPECT_EQ(recovered["tabs"][0]["path"], file.toStdString());
        EXPECT_EQ(recovered["tabs"][0]["unsaved"], true);
        // Ending this run by a signal with nothing unsaved leaves nothing to offer.
        ASSERT_EQ(d.call("save")["saved"], true);
        (void)pellavo::test::signalChild(run.process, signal);
        ASSERT_TRUE(run.process.waitForFinished(10000));
        restartProof(run, d);
        EXPECT_EQ(startedDocs(d)["offers"], Json::array());
        d.call("quit");
        EXPECT_TRUE(run.process.waitForFinished(20000));
    }
}

} // namespace dev_program_test
