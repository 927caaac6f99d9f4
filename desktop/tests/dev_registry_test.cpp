// The developer mode's command table, its JSON-RPC replies over the local
// socket, the synthetic keys and the frame waits, without a running editor.
#include "desktop/app/dev/dev_commands.h"
#include "desktop/app/dev/dev_registry.h"
#include "desktop/app/dev/proof_config.h"
#include "desktop/app/dev/synth_keys.h"
#include "desktop/app/startup.h"
#include "desktop/tests/desktop_support.h"
#include "model/decks/reference_decks.h"
#include "model/document/document_root.h"
#include "model/document/slide.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace pellavo::desktop {
namespace {

using apptest::awaitFuture;
using apptest::spinUntil;

// Holds one command for each way a call can end: a value, a DevError and some other exception. The
// order of the three add() calls is part of the contract, since names() and the listExtensions
// reply are compared with ping, boom, plain.
DevRegistry sampleRegistry()
{
    DevRegistry registry;
    registry.add(QStringLiteral("ping"), [](const DevParams& p) {
        // Keys deliberately out of alphabetical order.
        DevJson out = {{"zeta", 1}, {"alpha", true}};
        // The echo key is there even without an x, then as null, so the shape of the result does
        // not depend on the parameters. The parameter is already text when it gets here, whatever
        // JSON type the request gave it.
        out["echo"] = p.count(QStringLiteral("x")) ? DevJson(p.at(QStringLiteral("x")).toStdString()) : DevJson();
        return model::Future<DevJson>::ready(out);
    });
    // The message ends in a colon and a space with nothing after them. The reply is compared with
    // it exactly, so trimming it anywhere on the way would show.
    registry.add(QStringLiteral("boom"), [](const DevParams&) -> model::Future<DevJson> {
        throw DevError(QStringLiteral("tecla desconhecida: "));
    });
    // Not a DevError, so it takes the server's other error path, where the details are built from
    // what(), the command's name and the exception's type.
    registry.add(QStringLiteral("plain"), [](const DevParams&) -> model::Future<DevJson> {
        throw std::logic_error("sem nada");
    });
    return registry;
}

// Waits for one answer and parses it. On the socket a newline ends a message, so one inside the
// text would cut the reply in two; that is checked before parsing, which would accept it as plain
// white space.
DevJson replyOf(DevServer& server, const QByteArray& line)
{
    const QByteArray text = awaitFuture(server.answer(line));
    EXPECT_FALSE(text.contains('\n'));
    return DevJson::parse(text.toStdString());
}

TEST(DevRegistry, KeepsRegistrationOrderAndRefusesANameTwice)
{
    DevRegistry registry = sampleRegistry();
    const bool again = registry.add(QStringLiteral("ping"), [](const DevParams&) {
        return model::Future<DevJson>::ready(DevJson::object());
    });
    // The refusal is told by the return value, not by a throw. The names then show that the second
    // add neither appended another ping nor moved the first one from the front.
    EXPECT_FALSE(again);
    EXPECT_EQ(registry.names(), (std::vector<QString>{"ping", "boom", "plain"}));
}

TEST(DevServer, RepliesKeepTheCommandsKeyOrderAndErrorsCarryTheTrace)
{
    apptest::ensureGuiApp();
    const DevRegistry registry = sampleRegistry();
    DevServer server(registry);

    // Compared as bytes rather than as parsed JSON, which pins several things at once: zeta stays
    // before alpha, the numeric id comes back as a number, no spaces are added, and the accented
    // letter is sent as UTF-8 instead of an escape.
    const QByteArray ok = awaitFuture(server.answer(
        R"({"jsonrpc":"2.0","id":7,"method":"ext.pellavo.dev.ping","params":{"x":"olá"}})"));
    EXPECT_EQ(ok, QByteArray(R"({"jsonrpc":"2.0","id":7,"result":{"zeta":1,"alpha":true,"echo":"olá"}})"));

    // A value that is not text arrives as its JSON text.
    EXPECT_EQ(replyOf(server, R"({"id":1,"method":"ext.pellavo.dev.ping","params":{"x":{"a":[1,2]}}})")["result"]["echo"],
              R"({"a":[1,2]})");

    // These requests leave out the jsonrpc member and are answered all the same. The id is text
    // here and has to return as text.
    const DevJson thrown = replyOf(server, R"({"id":"a","method":"ext.pellavo.dev.boom"})");
    EXPECT_EQ(thrown["id"], "a");
    EXPECT_EQ(thrown["error"]["code"], -32000);
    EXPECT_EQ(thrown["error"]["message"], "tecla desconhecida: ");
    // The details begin with the message, a newline and frame #0; rfind() from position 0 is a
    // test for that prefix. Looking for a line that starts with #2 then proves at least three
    // frames, each on its own line.
    const std::string details = thrown["error"]["data"]["details"];
    ASSERT_TRUE(details.rfind("tecla desconhecida: \n#0 ", 0) == 0) << details;
    // The stack of where it was made, a frame a line.
    EXPECT_NE(details.find("\n#2 "), std::string::npos) << details;

    // An exception of another type has no stack to show, so its details are what(), the command's
    // name and typeid's name. St11logic_error is the mangled form of std::logic_error under the
    // Itanium ABI (11 is the length of logic_error), so the text holds for GCC and Clang.
    const DevJson foreign = replyOf(server, R"({"id":2,"method":"ext.pellavo.dev.plain"})");
    EXPECT_EQ(foreign["error"]["data"]["details"], "sem nada\nno comando plain (St11logic_error)");

    struct Case {
        const char* line;
        int code;
        // Whether the reply's id is expected to be null instead of the one in the request.
        bool idNull;
    };
    // The codes are JSON-RPC's own: -32601 for a method not found, -32600 for an invalid request,
    // -32700 for text that does not parse. A registered name without its ext.pellavo.dev. prefix
    // counts as not found. With a method that is not text the id comes back null, although the 3
    // in the request can be read.
    for (const Case& c : {Case{R"({"id":3,"method":"ext.pellavo.dev.nada"})", -32601, false},
                          Case{R"({"id":3,"method":"ping"})", -32601, false},
                          Case{R"({"id":3,"method":5})", -32600, true},
                          Case{R"([1,2])", -32600, true},
                          Case{R"({"id":3,"metho)", -32700, true}}) {
        const DevJson reply = replyOf(server, c.line);
        EXPECT_EQ(reply["error"]["code"], c.code) << c.line;
        EXPECT_EQ(reply["id"].is_null(), c.idNull) << c.line;
        EXPECT_FALSE(reply.contains("result")) << c.line;
    }

    // This method is asked for without the prefix, while the names it lists carry it, in the order
    // they were registered.
    EXPECT_EQ(replyOf(server, R"({"id":4,"method":"listExtensions"})")["result"],
              DevJson::parse(R"({"extensions":["ext.pellavo.dev.ping","ext.pellavo.dev.boom","ext.pellavo.dev.plain"]})"));
}

// One connection to the server, which runs in the same process; reading therefore has to keep the
// event loop turning so that the server gets its turn to answer.
struct Client {
    explicit Client(const QString& path)
    {
        socket.connectToServer(path);
        EXPECT_TRUE(socket.waitForConnected(5000));
    }
    void send(const QByteArray& bytes)
    {
        socket.write(bytes);
        // Pushes the bytes out at once. Without it two sends in a row could be joined in the
        // socket's own buffer, and the request split over two writes would leave as one.
        socket.flush();
    }
    QByteArray line()
    {
        // A lost connection ends the wait as well, so a dropped client gets an empty line right
        // away instead of spinning for the full ten seconds.
        spinUntil([&] { return socket.canReadLine() || socket.state() != QLocalSocket::ConnectedState; }, 10000);
        return socket.readLine();
    }
    QLocalSocket socket;
};

TEST(DevServer, ServesSeveralClientsOnAPrivateSocketAndDropsOverlongLines)
{
    apptest::ensureGuiApp();
    QTemporaryDir runtime;
    // Set before listen(), because the socket's folder is made under this path; the temporary
    // folder makes the whole path predictable.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    const DevRegistry registry = sampleRegistry();
    // Declared outside the block so that the path can still be looked up once the server is gone.
    QString socketPath;
    {
        // The block bounds the server's life: its destructor runs at the closing brace, and the
        // checks after it look at what was left on disk.
        DevServer server(registry);
        ASSERT_TRUE(server.listen());
        socketPath = server.socketPath();
        // The process id is part of the folder's name, so process 4242 gets
        // pellavo-dev-4242/dev.sock and two running at once do not share a socket.
        EXPECT_EQ(socketPath, runtime.path() + "/pellavo-dev-" + QString::number(QCoreApplication::applicationPid())
                                  + "/dev.sock");
        struct stat folder {};
        struct stat sock {};
        ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(socketPath).path()).constData(), &folder), 0);
        ASSERT_EQ(::stat(QFile::encodeName(socketPath).constData(), &sock), 0);
        // The mask drops the file type bits that st_mode also holds and keeps the permissions.
        // Both folder and socket are open to their owner alone.
        EXPECT_EQ(folder.st_mode & 0777, 0700u);
        EXPECT_EQ(sock.st_mode & 0777, 0600u);

        QTemporaryDir proof;
        ASSERT_TRUE(server.writeAddressFile(proof.path()));
        QFile address(proof.filePath("vmservice.txt"));
        ASSERT_TRUE(address.open(QIODevice::ReadOnly));
        // The whole content is compared, so the file holds the address and nothing more, not even
        // a final newline.
        EXPECT_EQ(QString::fromUtf8(address.readAll()), "unix:" + socketPath);
        struct stat file {};
        ASSERT_EQ(::stat(QFile::encodeName(address.fileName()).constData(), &file), 0);
        EXPECT_EQ(file.st_mode & 0777, 0600u);

        Client a(socketPath);
        Client b(socketPath);
        // Two requests in one write, one split over two writes.
        a.send(R"({"id":1,"method":"ext.pellavo.dev.ping"})" "\n" R"({"id":2,"method":"ext.pellavo.dev.boom"})" "\n");
        // The cut falls inside the method's name. The server has to keep the piece until the
        // newline arrives, and keep it apart from what the other client sends.
        b.send(R"({"id":9,"method":"ext.pel)");
        b.send("lavo.dev.ping\"}\n");
        // Replies to one client come in the order of its requests: first id 1, then the error of
        // boom.
        EXPECT_EQ(DevJson::parse(a.line().toStdString())["id"], 1);
        EXPECT_EQ(DevJson::parse(a.line().toStdString())["error"]["code"], -32000);
        EXPECT_EQ(DevJson::parse(b.line().toStdString())["result"]["zeta"], 1);
        // After an error the connection still answers.
        a.send(R"({"id":3,"method":"ext.pellavo.dev.ping"})" "\n");
        EXPECT_EQ(DevJson::parse(a.line().toStdString())["id"], 3);

        // Ten bytes over the limit and no newline, so the server has to give up on the length
        // alone, without waiting for the line to end. Only the client that sent it loses its
        // connection; the other one is still answered.
        b.send(QByteArray(DevServer::kMaxLine + 10, 'x'));
        spinUntil([&] { return b.socket.state() == QLocalSocket::UnconnectedState; }, 10000);
        a.send(R"({"id":4,"method":"ext.pellavo.dev.ping"})" "\n");
        EXPECT_EQ(DevJson::parse(a.line().toStdString())["id"], 4);
    }
    // Destroying the server removes the socket and also the folder made for it.
    EXPECT_FALSE(QFileInfo::exists(socketPath));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(socketPath).path()));
    qunsetenv("XDG_RUNTIME_DIR");
}

TEST(SynthKeys, NamesLettersByCodeAndHidUsageAndKnowsNoOtherSpelling)
{
    // The logical code is the character's own, 0x61 for a. The physical one is the HID keyboard
    // page, 0x0007, followed by the usage: a is 4, and z is 4 + 25 = 29, or 0x1D.
    EXPECT_EQ(SynthKeys::find("a").logical, 0x61);
    EXPECT_EQ(SynthKeys::find("a").physical, 0x00070004u);
    EXPECT_EQ(SynthKeys::find("z").logical, 0x7A);
    EXPECT_EQ(SynthKeys::find("z").physical, 0x0007001Du);
    EXPECT_EQ(SynthKeys::find("z").qtKey, Qt::Key_Z);
    // Names match exactly, case included, and an empty name is refused like the others. The error
    // repeats the name as it was given, so for the empty one the message ends after the space.
    for (const char* name : {"A", "Shift", "esc", ""}) {
        try {
            (void)SynthKeys::find(QString::fromLatin1(name));
            ADD_FAILURE() << name;
        } catch (const DevError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("tecla desconhecida: ") + name);
        }
    }
    // The row's character is not put on an event that was given none.
    EXPECT_TRUE(SynthKeys::send("comma", true)->text().isEmpty());
    (void)SynthKeys::send("comma", false);
    // The pressed keys are static state shared by the whole process; a key left down here would
    // show up in the tests that follow.
    EXPECT_TRUE(SynthKeys::pressed().empty());
}

TEST(SynthKeys, AChordHoldsItsModifiersForTheKeyAndAlwaysLetsThemGo)
{
    std::vector<std::pair<int, Qt::KeyboardModifiers>> seen;
    QString text;
    // The last piece is the key and the ones before it are modifiers. The callback gets the key's
    // own press while they are still held, which is why its event carries both flags.
    SynthKeys::pressChord("shift+control+a", [&](QKeyEvent& down) {
        seen.push_back({down.key(), down.modifiers()});
        text = down.text();
    });
    // One call: shift and control are held without reaching the callback.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, Qt::Key_A);
    EXPECT_EQ(seen[0].second, Qt::ShiftModifier | Qt::ControlModifier);
    // Shift turns the letter into a capital even with control down, and here the event does carry
    // text, unlike the bare send() in the test above.
    EXPECT_EQ(text, "A");
    EXPECT_TRUE(SynthKeys::pressed().empty());

    // An unknown modifier lets go of the ones before it; the key is never pressed.
    bool pressed = false;
    // Shift is already down when hyper turns out to be unknown, so the throw has to pass through
    // the release of shift.
    EXPECT_THROW(SynthKeys::pressChord("shift+hyper+a", [&](QKeyEvent&) { pressed = true; }), DevError);
    EXPECT_FALSE(pressed);
    EXPECT_TRUE(SynthKeys::pressed().empty());
    // A throw at the key lets everything go too.
    EXPECT_THROW(SynthKeys::pressChord("shift+shift+a", [](QKeyEvent& down) {
        // A modifier named twice is held twice under its physical code but gives a single flag.
        // Letting it go once would leave one behind, which the empty set after the throw rules
        // out.
        EXPECT_EQ(SynthKeys::pressed().count(0x000700E1u), 2u);
        EXPECT_EQ(down.modifiers(), Qt::ShiftModifier);
        throw DevError("x");
    }),
                 DevError);
    EXPECT_TRUE(SynthKeys::pressed().empty());
    EXPECT_EQ(SynthKeys::modifiers(), Qt::NoModifier);
}

TEST(DevCommands, FrameWaitsGiveUpAfterHalfASecondEach)
{
    apptest::ensureGuiApp();
    std::vector<int> delays;
    int frames = 0;
    // Frames that never come: their promises are held, so they neither complete nor break.
    std::vector<model::Promise<void>> pending;
    DevCommands::Services services;
    // Counts the requests and hands out a future that stays open. The promise goes into the vector
    // because destroying it would break the future and end the wait for the wrong reason.
    services.waits.nextFrame = [&frames, &pending] {
        ++frames;
        pending.emplace_back();
        return pending.back().future();
    };
    // Notes the time asked for and completes on a later turn of the event loop instead, so the
    // test does not really last 20 × 500 ms = 10 s.
    services.waits.delay = [&delays](int ms) {
        delays.push_back(ms);
        // A timer that has not run out yet, then does.
        model::Promise<void> later;
        // The timer's function holds its own copy of the promise, which keeps it alive after this
        // lambda returns.
        QTimer::singleShot(0, [later]() mutable { later.complete(); });
        return later.future();
    };
    DevCommands commands(services);
    awaitFuture(commands.waitFrames(20));
    // Each frame was asked for although the one before it never came: giving up on a frame leads
    // to the next, not to the end of the wait.
    EXPECT_EQ(frames, 20);
    for (const auto& p : pending)
        EXPECT_FALSE(p.future().isDone());
    // Twenty separate limits of 500 ms, not one limit for the whole wait.
    EXPECT_EQ(delays, std::vector<int>(20, 500));
}

TEST(DevCommands, NotesDeckGivesEverySlideItsNumberedSentence)
{
    const model::Presentation deck = DevCommands::deckWithNotes(model::benchDeck("texto").first);
    const auto root = deck.require<model::DocumentRoot>(model::Presentation::rootId());
    ASSERT_FALSE(root->slideIds().isEmpty());
    const QString notes = deck.require<model::Slide>(root->slideIds().first())->notes()->plainText();
    ASSERT_TRUE(notes.startsWith("Notas do slide 1: ")) << notes.toStdString();
    ASSERT_TRUE(notes.endsWith(". Lembrar de olhar para a plateia.")) << notes.toStdString();
    // The prefix checked above is 18 characters long, which is what mid() skips; that the sentence
    // also has 18 words is a coincidence. A slide number of two digits would make the prefix 19.
    const QString sentence = notes.mid(18).chopped(QStringLiteral(". Lembrar de olhar para a plateia.").size());
    EXPECT_EQ(sentence, model::sampleWords(18, 0));
    EXPECT_EQ(sentence.split(' ').size(), 18);
}

TEST(DevCommands, PdfOptionsFollowTheirParametersAndElseTheDefaults)
{
    using core::ExportLayout;
    using core::ExportOrientation;
    using core::ExportPageSize;
    using core::ExportRange;
    using core::PdfImageQuality;
    // Nothing asked: every slide, the caller's paper, A4 portrait custom size, 10 mm, 150 dpi, frames.
    core::PdfExportOptions plain;
    plain.pageSize = ExportPageSize::a4;
    // The structs are compared whole, so an option that drifts from its default fails here even if
    // no check names it.
    EXPECT_EQ(DevCommands::pdfOptionsFrom({}, ExportPageSize::a4), plain);
    EXPECT_EQ(DevCommands::pdfOptionsFrom({}, ExportPageSize::slide).pageSize, ExportPageSize::slide);

    // Both intervalo and selecionados are given, to show which one wins. The other values differ
    // from what the fallbacks below give, such as 3 per page against 6 and a 12.5 mm margin
    // against 10.
    const core::PdfExportOptions full = DevCommands::pdfOptionsFrom(
        {{"intervalo", "2-4"}, {"selecionados", "1"}, {"ocultos", "1"}, {"layout", "folheto"}, {"porPagina", "3"},
         {"pagina", "carta"}, {"orientacao", "paisagem"}, {"margem", "12.5"}, {"qualidade", "300"}, {"cinza", "1"}},
        ExportPageSize::slide);
    EXPECT_EQ(full.range, ExportRange::interval) << "an interval wins over the selection";
    EXPECT_EQ(std::pair(full.from, full.to), std::pair(2, 4));
    EXPECT_TRUE(full.includeHidden);
    EXPECT_EQ(full.layout, ExportLayout::handout);
    EXPECT_EQ(full.perPage, 3);
    EXPECT_EQ(full.pageSize, ExportPageSize::letter);
    EXPECT_EQ(full.orientation, ExportOrientation::landscape);
    EXPECT_DOUBLE_EQ(full.marginMm, 12.5);
    EXPECT_EQ(full.quality, PdfImageQuality::dpi300);
    EXPECT_TRUE(full.grayscale);
    // None of these parameters touches the frames, so they keep their default.
    EXPECT_TRUE(full.frames);

    // Each value the parameters know, and what an unknown or broken one falls back to.
    struct Case {
        DevParams params;
        std::function<bool(const core::PdfExportOptions&)> holds;
        const char* what;
    };
    // A range that cannot be read counts as none, so the selection decides, or else all slides;
    // selecionados counts by being there, even with an empty value. Words are matched with their
    // case. An unknown paper gives the slide's size and not the caller's A4, so it differs from a
    // missing one.
    const std::vector<Case> cases = {
        {{{"intervalo", "3"}}, [](const auto& o) { return o.range == ExportRange::all; }, "one number"},
        {{{"intervalo", "3"}, {"selecionados", ""}}, [](const auto& o) { return o.range == ExportRange::selected; },
         "one number with a selection"},
        {{{"intervalo", "1-2-3"}}, [](const auto& o) { return o.range == ExportRange::all; }, "three pieces"},
        {{{"intervalo", "a-2"}}, [](const auto& o) { return o.range == ExportRange::all; }, "not a number"},
        {{{"intervalo", "5-2"}}, [](const auto& o) { return o.range == ExportRange::interval && o.from == 5 && o.to == 2; },
         "kept as given"},
        {{{"layout", "notas"}}, [](const auto& o) { return o.layout == ExportLayout::notes; }, "notes"},
        {{{"layout", "Folheto"}}, [](const auto& o) { return o.layout == ExportLayout::slides; }, "layout case"},
        {{{"porPagina", "x"}}, [](const auto& o) { return o.perPage == 6; }, "per page not a number"},
        {{{"pagina", "a4"}}, [](const auto& o) { return o.pageSize == ExportPageSize::a4; }, "a4"},
        {{{"pagina", "a3"}}, [](const auto& o) { return o.pageSize == ExportPageSize::slide; }, "unknown paper"},
        {{{"orientacao", "retrato"}}, [](const auto& o) { return o.orientation == ExportOrientation::portrait; },
         "portrait"},
        {{{"orientacao", "x"}}, [](const auto& o) { return o.orientation == ExportOrientation::automatic; },
         "unknown orientation"},
        {{{"margem", "dez"}}, [](const auto& o) { return o.marginMm == 10.0; }, "margin not a number"},
        {{{"qualidade", "tela"}}, [](const auto& o) { return o.quality == PdfImageQuality::screen; }, "screen"},
        {{{"qualidade", "original"}}, [](const auto& o) { return o.quality == PdfImageQuality::original; },
         "original"},
        {{{"qualidade", "600"}}, [](const auto& o) { return o.quality == PdfImageQuality::dpi150; }, "unknown dpi"},
    };
    // The caller's paper is A4 throughout, which lets the unknown paper case tell its own fallback
    // from the caller's choice.
    for (const Case& c : cases)
        EXPECT_TRUE(c.holds(DevCommands::pdfOptionsFrom(c.params, ExportPageSize::a4))) << c.what;
}

TEST(ProofLinkLauncher, WritesEveryOpenedLinkIntoTheProofFolder)
{
    QTemporaryDir dir;
    ProofLinkLauncher links(dir.path());
    EXPECT_EQ(links.file(), dir.filePath("links.json"));
    EXPECT_TRUE(links.open("https://example.org/a"));
    EXPECT_TRUE(links.open("mailto:b@example.org"));
    // Read while the launcher is still alive, so each link must be on disk by the time open()
    // returns, and the second must not replace the first.
    QFile written(dir.filePath("links.json"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(DevJson::parse(written.readAll().toStdString()),
              DevJson::parse(R"(["https://example.org/a","mailto:b@example.org"])"));
}

TEST(ProofRun, OnlyAProofFolderMakesAProofRunAndBenchNeedsIt)
{
    QTemporaryDir dir;
    // The folder is given relative to the current one and does not exist yet. The run has to
    // resolve it to an absolute path and make it, together with its three subfolders.
    const QString relative = QDir::current().relativeFilePath(dir.filePath("p/q"));
    const ProofRun run = ProofRun::fromArguments({"--proof", relative, "--bench", "a.odp"});
    ASSERT_TRUE(run.active());
    EXPECT_TRUE(run.bench);
    EXPECT_EQ(run.config->folder, QDir::cleanPath(dir.filePath("p/q")));
    for (const char* sub : {"abrir", "salvar", "exportados"})
        EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("p/q/") + sub)).isDir()) << sub;
    EXPECT_FALSE(run.config->walkFolder());
    // The folder after --proof is that option's value and not a file to open, while --bench takes
    // no value, so the name after it remains.
    EXPECT_EQ(filesOfArguments({"--proof", relative, "--bench", "a.odp"}), QStringList{"a.odp"});

    // Without a proof folder --bench has no effect, and a --proof that ends the arguments, with no
    // folder after it, does not start a proof run either.
    const ProofRun plain = ProofRun::fromArguments({"--bench", "a.odp"});
    EXPECT_FALSE(plain.active());
    EXPECT_FALSE(plain.bench);
    EXPECT_FALSE(ProofRun::fromArguments({"--proof"}).active());
}

} // namespace
} // namespace pellavo::desktop
