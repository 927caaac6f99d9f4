// The editor bench driven as a script drives it: its page over a real window, its
// mouse through Qt's delivery and the editor's gesture routing, its keys, its
// commands and its figures.
#include "core/dev/editor_bench.h"
#include "core/dev/editor_text_bench.h"
#include "desktop/app/dev/editor_bench/editor_bench_commands.h"
#include "desktop/app/dev/synth_keys.h"
#include "desktop/tests/desktop_support.h"
#include "engine/editor/editor_controller.h"
#include "core/app/workspace_tab_parts.h"
#include "model/base/sha256.h"
#include "model/decks/reference_decks.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/media/media_item.h"
#include "model/objects/image_object.h"
#include "ox_kit/base/overlay_host.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace dev_editor_bench_test {

using namespace pellavo;
using desktop::DevJson;
using desktop::DevParams;
using desktop::apptest::awaitFuture;

// Decodes as UTF-8, so a literal with accented letters keeps them; a Latin-1 reading would turn
// each such letter into two characters.
QString q(const char* text)
{
    return QString::fromUtf8(text);
}

// A window with the bench's commands over it, as a proof run has them.
struct BenchWindow : desktop::apptest::GuiFirst {
    // The service lambda captures `this`, so the fixture has to stay where it was built. The check
    // is an EXPECT because a gtest ASSERT returns from its function and does not compile in a
    // constructor.
    BenchWindow()
    {
        window.resize(1280, 800);
        window.show();
        desktop::EditorBenchCommands::Services s;
        s.config.folder = folder.path();
        s.window = [this]() -> QWidget* { return &window; };
        s.measures = true;
        commands = std::make_unique<desktop::EditorBenchCommands>(std::move(s));
        EXPECT_TRUE(commands->registerInto(registry));
    }
    // The commands go while the window, the registry and the folder they were given still exist.
    // Keep `commands` the last member, so that the order also holds without this reset.
    ~BenchWindow() { commands.reset(); }

    // Waits for the reply. A refusal can arrive in two ways: as a reply with an "error" key, which
    // is returned here, or as an exception, which passes through to the test.
    DevJson call(const char* name, DevParams p = {})
    {
        return awaitFuture(registry.call(q(name), p));
    }
    // For refusals that are thrown: gives back the exception's text. A call that succeeds yields
    // "no failure", so a comparison with the expected message fails readably.
    std::string failure(const char* name, DevParams p = {})
    {
        try {
            (void)call(name, std::move(p));
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no failure";
    }
    core::EditorBench& bench() { return commands->bench(); }
    engine::EditorController& controller() { return bench().liveController(); }
    QTemporaryDir folder;
    QWidget window;
    desktop::DevRegistry registry;
    std::unique_ptr<desktop::EditorBenchCommands> commands;
};

TEST(DevEditorBench, RegistersItsThirteenCommandsInOrder)
{
    BenchWindow w;
    // The whole list is compared, so a command added, dropped or registered in another position
    // fails here.
    EXPECT_EQ(w.registry.names(),
              (std::vector<QString>{q("bancada"), q("editor"), q("ponteiro"), q("tecla"), q("selecionar"), q("comando"),
                                    q("ferramenta"), q("desfazer"), q("refazer"), q("soltar"), q("texto"),
                                    q("medirTexto"), q("medir")}));
}

TEST(DevEditorBench, OpensTheBlankDeckOnAPageAndClosesIt)
{
    BenchWindow w;
    const DevJson opened = w.call("bancada");
    EXPECT_EQ(opened["aberta"], true);
    EXPECT_EQ(opened["baralho"], "j2");
    EXPECT_EQ(opened["ferramenta"], "select");
    EXPECT_EQ(opened["objetos"], DevJson::array());
    EXPECT_EQ(opened["foco"], true);
    ASSERT_NE(w.commands->benchRoute(), nullptr);
    EXPECT_TRUE(w.commands->benchRoute()->isVisible());
    // With no parameters `medir` needs an object on the slide, and the blank deck has none. It
    // answers with an error and does not throw.
    EXPECT_EQ(w.call("medir"), DevJson({{"error", "o slide não tem objeto para o cenário"}}));

    EXPECT_EQ(w.call("bancada", {{q("fechar"), q("1")}}), DevJson({{"aberta", false}}));
    EXPECT_EQ(w.commands->benchRoute(), nullptr);
    // Once the page is closed the two commands differ: `tecla` throws, while `editor` still
    // answers and says that nothing is open.
    EXPECT_EQ(w.failure("tecla", {{q("teclas"), q("arrowLeft")}}), core::kBenchClosed);
    EXPECT_EQ(w.call("editor"), DevJson({{"aberta", false}}));
}

TEST(DevEditorBench, EveryCommandButTheStateIsRefusedWhileAMeasurementRuns)
{
    BenchWindow w;
    (void)w.call("bancada");
    // Only the flag is raised and no measurement runs, so the refusals below do not depend on
    // timing.
    w.bench().setMeasuring(true);
    const DevJson refused = {{"error", "a bancada está medindo"}};
    // Twelve of the thirteen commands, all but `editor`. They are called without parameters, yet
    // the reply is the measuring error and not a complaint about what is missing.
    for (const char* name : {"bancada", "ponteiro", "tecla", "selecionar", "comando", "ferramenta", "desfazer",
                             "refazer", "soltar", "texto", "medirTexto", "medir"})
        EXPECT_EQ(w.call(name), refused) << name;
    EXPECT_EQ(w.call("editor")["aberta"], true) << "reading the state is not refused";
    w.bench().setMeasuring(false);
    // An error from the key parser shows that the call got past the measuring check again.
    EXPECT_EQ(w.call("tecla", {{q("teclas"), q("f5")}}), DevJson({{"error", "tecla desconhecida: f5"}}));
}

// The bench's report as the driver reads it: the reply, and the same figures in a
// file named after the scenario and the deck under the folder of the run.
void expectReportFile(const DevJson& reply, const QString& folder, const QString& stem)
{
    // An ASSERT here leaves only this helper; the calling test goes on with its next statement.
    ASSERT_TRUE(reply["arquivo"].is_string()) << reply.dump();
    const QString file = QString::fromStdString(reply["arquivo"].get<std::string>());
    // Only the start of the name is fixed, for example ".../bench/zoom_j2_"; what follows the
    // underscore is left open.
    EXPECT_TRUE(file.startsWith(folder + q("/bench/") + stem + q("_"))) << file.toStdString();
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
    DevJson written = DevJson::parse(in.readAll().toStdString());
    DevJson replied = reply;
    // The reply has one key more than the file, the path itself. It is taken out of a copy before
    // the two are compared.
    replied.erase("arquivo");
    EXPECT_EQ(written, replied);
}

TEST(DevEditorBench, MeasurementsWriteTheirReportsBesideTheirReplies)
{
    BenchWindow w;
    (void)w.call("bancada");
    // The zoom scenario runs on the blank deck, unlike the default one, which asks for an object.
    const DevJson zoom = w.call("medir", {{q("cenario"), q("zoom")}, {q("quadros"), q("10")}});
    EXPECT_EQ(zoom["cenario"], "zoom");
    EXPECT_EQ(zoom["quadrosPedidos"], 10);
    EXPECT_TRUE(zoom["quadrosMedidos"].is_number()) << "the frame meter's figures are in it: " << zoom.dump();
    expectReportFile(zoom, w.folder.path(), q("zoom_j2"));

    (void)w.call("bancada", {{q("abrir"), q("texto")}});
    // The rate comes from this function and not from the screen of the machine that runs the test.
    w.commands->textBench().refreshRate = [] { return 0.0; };
    const DevJson typing = w.call("medirTexto", {{q("teclas"), q("3")}, {q("ritmo"), q("0")}});
    EXPECT_EQ(typing["cenario"], "digitar");
    expectReportFile(typing, w.folder.path(), q("texto_digitar"));
}

TEST(DevEditorBench, TheBenchsKeysAndLinksAreTheDeveloperModes)
{
    BenchWindow w;
    (void)w.call("bancada");
    (void)w.call("ponteiro", {{q("roteiro"), q("k:+shift")}});
    // The modifiers are read through a static function, not from this fixture: a key pressed by
    // one script stays down after its call ends. The second script has to release it, or it would
    // still be held for whatever runs next.
    EXPECT_TRUE(desktop::SynthKeys::modifiers() & Qt::ShiftModifier);
    (void)w.call("ponteiro", {{q("roteiro"), q("k:-shift")}});
    EXPECT_FALSE(desktop::SynthKeys::modifiers() & Qt::ShiftModifier);
    EXPECT_EQ(w.failure("ponteiro", {{q("roteiro"), q("k:+hyper")}}), "tecla desconhecida: hyper");

    (void)w.call("ferramenta", {{q("nome"), q("shape")}});
    // The gesture runs from 100,100 to 400,180, a span of 300 by 80, and has to leave exactly one
    // object, whose id the text commands below need.
    const DevJson drawn = w.call("ponteiro", {{q("roteiro"), q("m:100,100 ; d ; g:400,180 ; u")}});
    ASSERT_EQ(drawn["objetos"].size(), 1u) << "the shape tool drew a rectangle: " << drawn.dump();
    const QString id = QString::fromStdString(drawn["objetos"][0]["id"].get<std::string>());
    (void)w.call("texto", {{q("editar"), id}});
    (void)w.call("texto", {{q("digitar"), q("ab")}});
    (void)w.call("texto", {{q("selecao"), q("0,2")}});
    // The selection "0,2" covers both letters of "ab". The refused address comes back as an error
    // reply; the accepted one is then read from the first run of the first paragraph.
    EXPECT_EQ(w.call("texto", {{q("link"), q("javascript:alert(1)")}})["error"], "o endereço não é um link seguro");
    EXPECT_EQ(w.call("texto", {{q("link"), q("https://example.org/a")}})["paragrafos"][0]["trechos"][0]["link"],
              "https://example.org/a");
    EXPECT_EQ(w.call("texto", {{q("fecharDialogo"), q("1")}})["fechou"], false) << "the bench page stays";
    EXPECT_NE(w.commands->benchRoute(), nullptr);
}

// A tab's editor as the bench takes it over: its own document, controller, focus and
// slide-panel notifier; media it is handed are kept as a session keeps them.
struct FakeTab : desktop::apptest::GuiFirst {
    FakeTab() : document(model::benchDeck(q("j2")).first)
    {
        controller = std::make_shared<engine::EditorController>(document);
        // The deck is asked for a second time to get its slide id, so both calls must give the
        // same id for the controller to find the slide in `document`.
        const QString first = model::benchDeck(q("j2")).second;
        controller->setSlide(first);
        slide.set(first);
        focusWidget.setFocusPolicy(Qt::StrongFocus);
        focus->attach(&focusWidget);
    }
    // Hands out raw pointers to `document` and `slide` and a lambda over `this`, so the tab must
    // outlive the commands that borrow it. The controller and the focus node are shared pointers.
    core::BenchTabEditing editing()
    {
        core::BenchTabEditing e;
        e.canvas = [] { return static_cast<QWidget*>(nullptr); };
        e.controller = controller;
        e.document = &document;
        e.focus = focus;
        e.slide = &slide;
        e.addMedia = [this](const QString& id, const QByteArray& bytes) { media[id] = bytes; };
        return e;
    }
    // Declared before the controller that is built on it, so it is also destroyed after the tab's
    // own hold on that controller.
    model::DocumentState document;
    std::shared_ptr<engine::EditorController> controller;
    engine::Notifier<std::optional<QString>> slide;
    QWidget focusWidget;
    std::shared_ptr<core::TabFocusNode> focus = std::make_shared<core::TabFocusNode>(q("aba"));
    std::map<QString, QByteArray> media;
};

TEST(DevEditorBench, TheActiveTabIsTakenOverAndGivenBackWorking)
{
    FakeTab tab;
    desktop::EditorBenchCommands::Services s;
    QTemporaryDir folder;
    QWidget window;
    window.resize(800, 600);
    // Parented before the window is shown, so that it is shown along with it; a widget that is not
    // visible cannot hold the focus.
    tab.focusWidget.setParent(&window);
    window.show();
    s.config.folder = folder.path();
    s.window = [&window]() -> QWidget* { return &window; };
    s.measures = true;
    bool tabReady = false;
    // Reads `tabReady` at each call, so one set of commands sees first no active tab and then this
    // one.
    s.activeEditing = [&tab, &tabReady]() -> std::optional<core::BenchTabEditing> {
        return tabReady ? std::optional<core::BenchTabEditing>(tab.editing()) : std::nullopt;
    };
    desktop::DevRegistry registry;
    auto commands = std::make_unique<desktop::EditorBenchCommands>(std::move(s));
    ASSERT_TRUE(commands->registerInto(registry));
    const auto call = [&registry](const char* name, DevParams p = {}) { return awaitFuture(registry.call(q(name), p)); };

    EXPECT_EQ(call("bancada", {{q("aba"), q("1")}}), DevJson({{"error", "sem aba ativa com documento"}}));
    tabReady = true;
    (void)call("bancada");
    ASSERT_NE(commands->benchRoute(), nullptr);
    const DevJson adopted = call("bancada", {{q("aba"), q("1")}});
    EXPECT_EQ(commands->benchRoute(), nullptr) << "the bench page goes before the tab is taken over";
    EXPECT_EQ(adopted["baralho"], "aba");
    EXPECT_EQ(adopted["slideDaAba"], adopted["slide"]);
    EXPECT_EQ(adopted["foco"], true);

    const DevJson dropped = call("soltar", {{q("largura"), q("40")}, {q("altura"), q("30")}});
    ASSERT_TRUE(dropped["imagem"].is_string()) << dropped.dump();
    const auto image = tab.document.current().find<model::ImageObject>(QString::fromStdString(dropped["imagem"]));
    ASSERT_NE(image, nullptr) << "the picture went into the tab's document";
    const auto item = tab.document.current().find<model::MediaItem>(image->mediaIds().first());
    ASSERT_EQ(tab.media.count(item->id()), 1u) << "its bytes went to the tab's session";
    const QByteArray& bytes = tab.media[item->id()];
    // The media item in the document and the bytes in the session are stored apart; digest and
    // size tie them together, and decoding the bytes gives the 40 by 30 that was asked for.
    EXPECT_EQ(item->digest(), model::sha256Hex(bytes));
    EXPECT_EQ(item->byteSize(), bytes.size());
    EXPECT_EQ(QImage::fromData(bytes).size(), QSize(40, 30));

    // Without a bench page there is nothing to close: the tab stays taken over.
    EXPECT_EQ(call("bancada", {{q("fechar"), q("1")}}), DevJson({{"aberta", false}}));
    EXPECT_EQ(call("editor")["baralho"], "aba");
    // Opening the blank deck again ends the takeover. The controller must survive that, and again
    // the end of the commands, and still stand on the slide the tab's notifier holds.
    EXPECT_EQ(call("bancada")["baralho"], "j2");
    EXPECT_FALSE(tab.controller->disposed()) << "the tab's controller is only borrowed";
    EXPECT_EQ(tab.controller->slideId().value(), tab.slide.value());
    commands.reset();
    EXPECT_FALSE(tab.controller->disposed());
    // A QWidget deletes its children. `focusWidget` is a member of `tab`, so it has to leave the
    // window before the window is destroyed, or it would be deleted twice.
    tab.focusWidget.setParent(nullptr);
}

} // namespace dev_editor_bench_test
