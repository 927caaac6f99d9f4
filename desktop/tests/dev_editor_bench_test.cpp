// The editor bench driven as a script drives it: its page over a real window, its
// mouse through Qt's delivery and the editor's gesture routing, its keys, its
// commands and its figures.
#include "core/dev/bench_pointer.h"
#include "core/dev/editor_bench.h"
#include "core/dev/editor_text_bench.h"
#include "desktop/app/dev/editor_bench/editor_bench_commands.h"
#include "desktop/app/dev/synth_keys.h"
#include "desktop/tests/desktop_support.h"
#include "engine/editor/editor_controller.h"
#include "engine/text_edit/typing_frames.h"
#include "engine/viewport/slide_camera.h"
#include "core/app/workspace_tab_parts.h"
#include "model/base/sha256.h"
#include "model/decks/reference_decks.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/media/media_item.h"
#include "model/objects/image_object.h"
#include "model/objects/placeholder.h"
#include "model/objects/shape_object.h"
#include "model/text/text_body.h"
#include "ox_kit/base/overlay_host.h"
#include "model/text/autofit.h"
#include "model/text/body_props.h"

#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace dev_editor_bench_test {

using namespace pellavo;
using desktop::DevJson;
using desktop::DevParams;
using desktop::apptest::awaitFuture;

QString q(const char* text)
{
    return QString::fromUtf8(text);
}

// A window with the bench's commands over it, as a proof run has them.
struct BenchWindow : desktop::apptest::GuiFirst {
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
    ~BenchWindow() { commands.reset(); }

    DevJson call(const char* name, DevParams p = {})
    {
        return awaitFuture(registry.call(q(name), p));
    }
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
    // A rectangle on the shown slide at (x, y) points, w × h points.
    QString addRect(double x, double y, double w, double h)
    {
        engine::EditorToolSpec spec;
        spec.kind = engine::EditorToolKind::shape;
        spec.variant = q("rect");
        const auto id = controller().createFromTool(spec, model::ObjectFrame{x * 12700, y * 12700, w * 12700, h * 12700});
        EXPECT_TRUE(id.has_value());
        return id.value_or(QString());
    }
    model::EmuFrame frameOf(const QString& id)
    {
        const auto object = bench().document()->current().find<model::SlideObject>(id);
        if (!object) {
            ADD_FAILURE() << id.toStdString() << " is not on the slide";
            return model::EmuFrame();
        }
        return object->base().frameOrZero();
    }

    QTemporaryDir folder;
    QWidget window;
    desktop::DevRegistry registry;
    std::unique_ptr<desktop::EditorBenchCommands> commands;
};

TEST(DevEditorBench, RegistersItsThirteenCommandsInOrder)
{
    BenchWindow w;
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
    EXPECT_EQ(w.call("medir"), DevJson({{"error", "o slide não tem objeto para o cenário"}}));

    EXPECT_EQ(w.call("bancada", {{q("fechar"), q("1")}}), DevJson({{"aberta", false}}));
    EXPECT_EQ(w.commands->benchRoute(), nullptr);
    EXPECT_EQ(w.failure("tecla", {{q("teclas"), q("arrowLeft")}}), core::kBenchClosed);
    EXPECT_EQ(w.call("editor"), DevJson({{"aberta", false}}));
}

TEST(DevEditorBench, APointerScriptDragsAShapeThroughHitTestingAsOneStep)
{
    BenchWindow w;
    (void)w.call("bancada");
    const QString id = w.addRect(0, 0, 40, 60);
    const model::EmuFrame before = w.frameOf(id);
    const DevJson after = w.call("ponteiro", {{q("roteiro"), q(" m:10,20 ; d ; g:110,20 ; u ")}});
    const model::EmuFrame moved = w.frameOf(id);
    EXPECT_NEAR(double(moved.x() - before.x()), 100 * 12700.0, 12700.0) << "the drag moved it 100 pt right";
    EXPECT_NEAR(double(moved.y() - before.y()), 0, 12700.0);
    EXPECT_EQ(after["desfazer"], "moveObjects");
    EXPECT_EQ(after["selecao"], DevJson::array({id.toStdString()}));
    EXPECT_EQ(after["gesto"], false);
    const DevJson undone = w.call("desfazer", {{q("vezes"), q("5")}});
    EXPECT_EQ(undone["passos"], DevJson::array({"moveObjects", "create"})) << "the drag was one step";
    EXPECT_EQ(w.bench().pointer().pointerNumber(), 1001);
}

// Events the pointer made, without delivering them.
struct Recorded {
    explicit Recorded(core::BenchPointer& pointer)
    {
        pointer.deliver = [this](const core::BenchPointerEvent& e) { events.push_back(e); };
    }
    std::vector<core::BenchPointerEvent> of(core::BenchPointerEvent::Kind kind) const
    {
        std::vector<core::BenchPointerEvent> out;
        for (const auto& e : events)
            if (e.kind == kind)
                out.push_back(e);
        return out;
    }
    std::vector<core::BenchPointerEvent> events;
};

TEST(DevEditorBench, PointerScriptsGlideHoldAndFailAtTheirFirstBadStep)
{
    BenchWindow w;
    (void)w.call("bancada");
    core::BenchPointer& pointer = w.bench().pointer();
    Recorded rec(pointer);
    using Kind = core::BenchPointerEvent::Kind;

    EXPECT_TRUE(core::BenchPointer::parse(q(" ; ;  ")).empty());
    awaitFuture(pointer.play(q("m:0,0 ; d ; g:100,100")));
    const auto moves = rec.of(Kind::move);
    ASSERT_EQ(moves.size(), 10u);
    const QPointF start = w.bench().slideToGlobal(0, 0);
    const QPointF end = w.bench().slideToGlobal(100, 100);
    for (size_t i = 0; i < moves.size(); ++i) {
        const QPointF expected = start + (end - start) * (double(i + 1) / 10);
        EXPECT_NEAR(moves[i].position.x(), expected.x(), 1e-9);
        EXPECT_NEAR(moves[i].position.y(), expected.y(), 1e-9);
        EXPECT_EQ(moves[i].pointer, 1001);
        EXPECT_EQ(moves[i].buttons, 1);
    }
    rec.events.clear();
    awaitFuture(pointer.play(q("g:0,0:1 ; u ; d3 ; v:5,5:2")));
    EXPECT_EQ(rec.of(Kind::move).size(), 3u) << "one jump, then two steps with button 4 held";
    EXPECT_EQ(rec.of(Kind::move).back().buttons, 4);
    EXPECT_EQ(rec.of(Kind::move).back().pointer, 1002);
    EXPECT_TRUE(pointer.pressed());
    rec.events.clear();
    awaitFuture(pointer.play(q("m:1,1")));
    EXPECT_EQ(rec.of(Kind::hover).size(), 1u) << "m hovers even while a button is held";
    EXPECT_TRUE(rec.of(Kind::move).empty());
    awaitFuture(pointer.play(q("u")));

    awaitFuture(pointer.play(q("k:+shift")));
    const int keys = pointer.keyEventsSent();
    rec.events.clear();
    awaitFuture(pointer.play(q("k:+shift")));
    EXPECT_EQ(pointer.keyEventsSent(), keys) << "Shift already held: no key event";
    EXPECT_EQ(rec.of(Kind::hover).size(), 1u);
    EXPECT_EQ(rec.of(Kind::hover).front().delta, QPointF(0, 0));
    EXPECT_TRUE(desktop::SynthKeys::modifiers() & Qt::ShiftModifier);
    awaitFuture(pointer.play(q("k:-shift")));
    EXPECT_FALSE(desktop::SynthKeys::modifiers() & Qt::ShiftModifier);

    const struct {
        const char* script;
        const char* error;
    } bad[] = {
        {"m:5,5 ; x:1", "passo desconhecido: x:1"},
        {"a:rotate", "sem a alça rotate"},
        {"k:+hyper", "tecla desconhecida: hyper"},
        {"m:1,abc", "número inválido: abc"},
        {"g:1e3,2", "número inválido: 1e3"},
    };
    for (const auto& c : bad) {
        rec.events.clear();
        std::string error;
        try {
            awaitFuture(pointer.play(q(c.script)));
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error) << c.script;
    }
    EXPECT_EQ(pointer.position(), w.bench().slideToGlobal(5, 5)) << "the step before the unknown one ran";
}

TEST(DevEditorBench, KeysCommandsAndToolsReachTheEditor)
{
    BenchWindow w;
    (void)w.call("bancada");
    const QString id = w.addRect(100, 100, 50, 50);
    (void)w.call("selecionar", {{q("ids"), id}});
    const int64_t x0 = w.frameOf(id).x();
    const DevJson pressed = w.call("tecla", {{q("teclas"), q("arrowRight")}, {q("vezes"), q("3")}});
    EXPECT_EQ(pressed["usada"], true);
    const int64_t step = w.frameOf(id).x() - x0;
    EXPECT_GT(step, 0);
    EXPECT_EQ(w.call("desfazer")["passos"], DevJson::array({"moveObjects"})) << "down and two repeats: one held step";
    EXPECT_EQ(w.frameOf(id).x(), x0);
    (void)w.call("tecla", {{q("teclas"), q("arrowRight")}});
    EXPECT_EQ((w.frameOf(id).x() - x0) * 3, step) << "the held key nudged three times";
    (void)w.call("desfazer");

    const auto viaMeta = core::EditorBench::keyCombo(q("meta+shift+arrowLeft"));
    ASSERT_TRUE(viaMeta.has_value());
    EXPECT_EQ(*viaMeta, (engine::EditorKeyCombo{Qt::Key_Left, true, true, false}));
    EXPECT_EQ(core::EditorBench::keyCombo(q("control+arrowLeft")), (engine::EditorKeyCombo{Qt::Key_Left, true, false, false}))
        << "meta and control both stand for the primary modifier";
    EXPECT_EQ(core::EditorBench::keyCombo(q("alt+hyper+tab")), (engine::EditorKeyCombo{Qt::Key_Tab, false, false, true}));
    const int64_t big0 = w.frameOf(id).x();
    EXPECT_EQ(w.call("tecla", {{q("teclas"), q("shift+arrowLeft")}})["usada"], true);
    EXPECT_LT(w.frameOf(id).x() - big0, -step / 3) << "shift nudges further than a plain arrow";
    EXPECT_EQ(w.call("tecla", {{q("teclas"), q("shift+f5")}}), DevJson({{"error", "tecla desconhecida: f5"}}));

    w.controller().camera().setPose(w.controller().camera().x(), w.controller().camera().y(), 8);
    const DevJson zoom = w.call("comando", {{q("nome"), q("zoomIn")}});
    EXPECT_EQ(zoom["podia"], false);
    EXPECT_EQ(zoom["fez"], false);
    const DevJson unknown = w.call("comando", {{q("nome"), q("voar")}});
    EXPECT_EQ(unknown["error"], "comando desconhecido");
    EXPECT_EQ(unknown["comandos"].size(), 39u);
    EXPECT_EQ(unknown["comandos"][2], "delete");

    EXPECT_EQ(w.call("ferramenta", {{q("nome"), q("shape:ellipse")}})["ferramenta"], "shape:ellipse");
    EXPECT_EQ(w.call("ferramenta", {{q("nome"), q("pencil")}})["ferramenta"], "select");
}

TEST(DevEditorBench, ADroppedPictureHasRealBytesOfItsSizeAndTheirDigest)
{
    BenchWindow w;
    (void)w.call("bancada");
    const DevJson dropped = w.call("soltar");
    ASSERT_TRUE(dropped["imagem"].is_string());
    const QString id = QString::fromStdString(dropped["imagem"].get<std::string>());
    const model::Presentation& deck = w.bench().document()->current();
    const auto image = deck.find<model::ImageObject>(id);
    ASSERT_NE(image, nullptr);
    const auto items = image->mediaIds();
    ASSERT_FALSE(items.isEmpty());
    const auto item = deck.find<model::MediaItem>(items.first());
    ASSERT_NE(item, nullptr);
    const auto bytes = w.controller().document().current().find<model::MediaItem>(items.first());
    const QByteArray png = core::EditorBench::benchPicture(800, 600);
    EXPECT_EQ(item->byteSize(), png.size());
    EXPECT_EQ(item->digest(), model::sha256Hex(png));
    EXPECT_EQ(QImage::fromData(png).size(), QSize(800, 600));
    EXPECT_EQ(item->pixelWidth(), 800);
    const model::EmuFrame f = image->base().frameOrZero();
    EXPECT_NEAR(double(f.height()), 6858000 / 2.0, 2);
    EXPECT_NEAR(double(f.width()) / double(f.height()), 4.0 / 3.0, 1e-3);
}

TEST(DevEditorBench, MeasurementsParseTheirStepsAndAreRefusedWhileOneRuns)
{
    const struct {
        const char* quadros;
        int n;
    } frames[] = {{"3", 10}, {"100000", 5000}, {"abc", 240}, {nullptr, 240}, {"600", 600}};
    for (const auto& c : frames) {
        core::BenchParams p;
        if (c.quadros)
            p[q("quadros")] = q(c.quadros);
        EXPECT_EQ(core::EditorBench::framesParam(p), c.n) << (c.quadros ? c.quadros : "absent");
    }
    const auto zooms = core::EditorBench::zoomSteps(10);
    ASSERT_EQ(zooms.size(), 11u);
    EXPECT_EQ(zooms.front(), 0.25);
    EXPECT_EQ(zooms.back(), 4.0);
    EXPECT_NEAR(zooms[5], 1.0, 1e-12);

    const struct {
        const char* teclas;
        int n;
    } keys[] = {{"3", 10}, {"99999", 2000}, {"abc", 200}, {nullptr, 200}};
    for (const auto& c : keys) {
        core::BenchParams p;
        if (c.teclas)
            p[q("teclas")] = q(c.teclas);
        EXPECT_EQ(core::EditorTextBench::keysParam(p), c.n);
    }
    std::vector<int> rhythm;
    for (int i = 0; i < 8; ++i)
        rhythm.push_back(core::EditorTextBench::rhythmMs(i));
    EXPECT_EQ(rhythm, (std::vector<int>{31, 38, 45, 52, 59, 66, 73, 37}));

    BenchWindow w;
    (void)w.call("bancada");
    w.bench().setMeasuring(true);
    EXPECT_EQ(w.call("bancada", {{q("fechar"), q("1")}}), DevJson({{"error", "a bancada está medindo"}}));
    EXPECT_EQ(w.call("editor")["aberta"], true) << "reading the state is not refused";
    w.bench().setMeasuring(false);
}

TEST(DevEditorBench, AZoomRunSetsElevenPosesAndWritesItsReport)
{
    BenchWindow w;
    (void)w.call("bancada");
    std::vector<double> zooms;
    engine::SlideCamera& camera = w.controller().camera();
    const auto listener = camera.addListener([&zooms, &camera] {
        if (zooms.empty() || zooms.back() != camera.zoom())
            zooms.push_back(camera.zoom());
    });
    const DevJson report = w.call("medir", {{q("cenario"), q("zoom")}, {q("quadros"), q("10")}});
    camera.removeListener(listener);
    EXPECT_EQ(report["quadrosPedidos"], 10);
    EXPECT_EQ(report["cenario"], "zoom");
    EXPECT_EQ(report["objeto"], nullptr);
    EXPECT_EQ(report["zoom"], 4.0);
    EXPECT_EQ(report["mudancas"], 0);
    ASSERT_GE(zooms.size(), 11u);
    const std::vector<double> last(zooms.end() - 11, zooms.end());
    EXPECT_EQ(last, core::EditorBench::zoomSteps(10));
    ASSERT_TRUE(report["arquivo"].is_string());
    const QString file = QString::fromStdString(report["arquivo"].get<std::string>());
    EXPECT_TRUE(file.startsWith(w.folder.path() + q("/bench/zoom_j2_")));
    EXPECT_TRUE(QFile::exists(file));
}

TEST(DevEditorBench, TypingFiguresFollowTheirRules)
{
    using core::EditorTextBench;
    EXPECT_EQ(EditorTextBench::timingSummary({}), DevJson({{"n", 0}}));
    EXPECT_EQ(EditorTextBench::timingSummary({5.0}),
              DevJson({{"n", 1}, {"p50", 5.0}, {"p90", 5.0}, {"p99", 5.0}, {"max", 5.0}, {"media", 5.0}}));
    EXPECT_EQ(EditorTextBench::timingSummary({4.0, 2.0, 1.0, 3.0}),
              DevJson({{"n", 4}, {"p50", 3.0}, {"p90", 4.0}, {"p99", 4.0}, {"max", 4.0}, {"media", 2.5}}));
    // A tie keeps the sample for both candidates.
    EXPECT_EQ(EditorTextBench::centroid({5.0}, {1.0}, {4.0, 6.0}, 4.0), 5.0);
    EXPECT_EQ(EditorTextBench::centroid({5.0}, {1.0}, {4.0, 6.0}, 6.0), 5.0);
    EXPECT_EQ(EditorTextBench::centroid({4.9}, {1.0}, {4.0, 6.0}, 6.0), std::nullopt);
    EXPECT_EQ(EditorTextBench::centroid({1.0, 3.0}, {0.2, 0.2}, {2.0}, 2.0), std::nullopt) << "below 0.5";
    EXPECT_EQ(EditorTextBench::inkWeight(0, 0, 0, 255, false), 1.0);
    EXPECT_EQ(EditorTextBench::inkWeight(255, 0, 0, 255, false), 0.0) << "not grey";
    EXPECT_EQ(EditorTextBench::inkWeight(240, 240, 240, 255, false), 0.0) << "near white";
    EXPECT_EQ(EditorTextBench::inkWeight(0, 0, 0, 200, false), 0.0);
    EXPECT_NEAR(EditorTextBench::inkWeight(255, 0, 0, 51, true), 0.2, 1e-12);
}

TEST(DevEditorBench, TypingComposesThroughTheInputEngineOfTheSession)
{
    BenchWindow w;
    (void)w.call("bancada");
    const QString id = w.addRect(100, 100, 300, 80);
    EXPECT_EQ(w.call("texto", {{q("digitar"), q("x")}})["error"], "nenhum texto em edição: texto editar=<id>");
    const DevJson opened = w.call("texto", {{q("editar"), id}});
    ASSERT_EQ(opened["editando"], id.toStdString()) << opened.dump();
    EXPECT_EQ(opened["foco"], "texto");
    const DevJson typed = w.call("texto", {{q("digitar"), q("ab")}});
    EXPECT_EQ(typed["texto"], "ab");
    EXPECT_EQ(typed["textoDoSistema"], "ab");
    EXPECT_EQ(typed["teclado"]["ligado"], true);
    ASSERT_TRUE(typed["teclado"]["cliente"].is_number());
    const auto client = typed["teclado"]["cliente"];
    const DevJson composed = w.call("texto", {{q("compor"), q("k|ka")}, {q("candidato"), q("か")}});
    EXPECT_EQ(composed["texto"], "abか");
    EXPECT_EQ(composed["composicao"], nullptr);
    EXPECT_EQ(composed["teclado"]["cliente"], client) << "the bound engine and its id were reused";
    const DevJson abandoned = w.call("texto", {{q("compor"), q("s|su")}, {q("desistir"), q("1")}});
    EXPECT_EQ(abandoned["texto"], "abか");
    EXPECT_EQ(abandoned["composicao"], nullptr);

    (void)w.call("texto", {{q("selecao"), q("0,2")}});
    const DevJson coloured = w.call("texto", {{q("formato"), q("cor:#12ABEF")}});
    EXPECT_EQ(coloured["podia"], true);
    EXPECT_EQ(coloured["paragrafos"][0]["trechos"][0]["cor"], "12ABEF");
    EXPECT_EQ(coloured["paragrafos"][0]["trechos"][0]["texto"], "ab");
    EXPECT_EQ(w.call("texto", {{q("formato"), q("cor:12ABE")}}), DevJson({{"error", "formato desconhecido: cor:12ABE"}}));
    EXPECT_EQ(w.call("texto", {{q("formato"), q("tamanho")}}), DevJson({{"error", "formato desconhecido: tamanho"}}));
    const DevJson one = w.call("texto", {{q("selecao"), q("1")}});
    EXPECT_EQ(one["selecao"], DevJson::array({1, 1}));
    const DevJson back = w.call("texto", {{q("selecao"), q("2,x")}});
    EXPECT_EQ(back["selecao"], DevJson::array({2, 0}));
}

TEST(DevEditorBench, TypingIsMeasuredKeyByKeyThroughTheInputEngine)
{
    EXPECT_EQ(core::EditorTextBench::framePeriodUs(0), core::EditorTextBench::framePeriodUs(60));
    EXPECT_EQ(core::EditorTextBench::framePeriodUs(120), 1000000.0 / 120);
    BenchWindow w;
    (void)w.call("bancada", {{q("abrir"), q("texto")}});
    w.commands->textBench().refreshRate = [] { return 0.0; };
    const bool warmBefore = engine::TypingFrames::enabled;
    const DevJson report =
        w.call("medirTexto", {{q("teclas"), q("3")}, {q("ritmo"), q("0")}, {q("aquecido"), q("0")}});
    ASSERT_FALSE(report.contains("error")) << report.dump();
    EXPECT_EQ(engine::TypingFrames::enabled, warmBefore) << "the switch is put back";
    EXPECT_EQ(report["cenario"], "digitar");
    EXPECT_EQ(report["quadrosQuentes"], false);
    EXPECT_EQ(report["ritmoMs"], 0);
    EXPECT_EQ(report["baralho"], "texto");
    EXPECT_EQ(report["teclas"], 10);
    EXPECT_EQ(report["letrasNoDocumento"], 10);
    EXPECT_EQ(report["deltas"], 10) << "one delta per typed key";
    EXPECT_EQ(report["divergencias"], 0);
    EXPECT_EQ(report["hz"], 0.0);
    EXPECT_EQ(report["fundoRegravado"], 0) << "typing re-records the typed box, not the slide behind it";
    EXPECT_GE(report["ativaRegravou"].get<int>(), 1);
    const int withFrame = report["teclasComQuadro"].get<int>();
    EXPECT_LE(withFrame, 10);
    EXPECT_EQ(report["daTeclaAoFimDoQuadroMs"]["n"], withFrame);
    EXPECT_EQ(report["noPrimeiroQuadroPorCento"].is_null(), withFrame == 0);
    const DevJson state = w.call("texto");
    ASSERT_TRUE(state["texto"].is_string()) << state.dump();
    EXPECT_TRUE(QString::fromStdString(state["texto"].get<std::string>()).endsWith(q("abcdefghij")));
    EXPECT_EQ(state["editando"], report["objeto"]);
    const QString file = QString::fromStdString(report["arquivo"].get<std::string>());
    EXPECT_TRUE(file.startsWith(w.folder.path() + q("/bench/texto_digitar_"))) << file.toStdString();
}

TEST(DevEditorBench, TheDrawnCaretStandsWhereTheLettersAre)
{
    BenchWindow w;
    (void)w.call("bancada");
    const DevJson report = w.call("medirTexto", {{q("cenario"), q("cursor")}});
    ASSERT_FALSE(report.contains("error")) << report.dump();
    EXPECT_EQ(report["tamanhoPt"], 40.0);
    EXPECT_EQ(report["fonte"], "Liberation Sans");
    const double order[9][2] = {{0, 0.25}, {0, 1}, {0, 4}, {30, 0.25}, {30, 1}, {30, 4}, {90, 0.25}, {90, 1}, {90, 4}};
    ASSERT_EQ(report["medidas"].size(), 9u) << report.dump(2);
    for (size_t i = 0; i < 9; ++i) {
        const DevJson& m = report["medidas"][i];
        EXPECT_EQ(m["giro"], order[i][0]) << i;
        EXPECT_EQ(m["zoom"], order[i][1]) << i;
        EXPECT_EQ(m["zoomDaCamera"], order[i][1]) << i;
        EXPECT_EQ(m["letrasMedidas"], 8) << m.dump();
        EXPECT_GT(m["avancoPx"].get<double>(), 0) << m.dump();
        EXPECT_LE(m["cursorContraOCalculadoPx"].get<double>(), 1.0) << m.dump();
        EXPECT_LE(m["cursorContraALetraPx"].get<double>(), 1.0) << m.dump();
    }
    EXPECT_NEAR(report["medidas"][2]["avancoPx"].get<double>(), 16 * report["medidas"][0]["avancoPx"].get<double>(), 1)
        << "the advance grows with the zoom";
    const DevJson state = w.call("editor");
    EXPECT_EQ(state["objetos"].back()["id"], report["objeto"]) << "the measured box stays on the slide";
    EXPECT_EQ(state["objetos"].back()["giro"], 90);
    EXPECT_EQ(state["desfazer"], "rotateObjects");

    const DevJson clamped = w.call("medirTexto", {{q("cenario"), q("cursor")},
                                                  {q("zooms"), q("20,0.05")},
                                                  {q("giros"), q("0")},
                                                  {q("tamanho"), q("1800")}});
    ASSERT_EQ(clamped["medidas"].size(), 2u) << clamped.dump();
    EXPECT_EQ(clamped["medidas"][0]["zoomDaCamera"], 8.0);
    EXPECT_EQ(clamped["medidas"][1]["zoomDaCamera"], 0.1);
    EXPECT_EQ(clamped["tamanhoPt"], 18.0);
    EXPECT_EQ(w.failure("medirTexto", {{q("cenario"), q("cursor")}, {q("giros"), q("0,x")}}),
              "número inválido em giros: x");
}

TEST(DevEditorBench, TextShortcutsLinksPastesAndFitsReachTheOpenText)
{
    BenchWindow w;
    (void)w.call("bancada");
    const QString id = w.addRect(100, 100, 300, 80);
    (void)w.call("texto", {{q("editar"), id}});
    (void)w.call("texto", {{q("digitar"), q("abcd")}});
    (void)w.call("texto", {{q("selecao"), q("0,2")}});

    const DevJson bold = w.call("texto", {{q("atalho"), q("bold")}});
    EXPECT_EQ(bold["acao"], "true");
    EXPECT_EQ(bold["paragrafos"][0]["trechos"][0], DevJson({{"texto", "ab"}, {"negrito", true}}));
    const DevJson unknown = w.call("texto", {{q("atalho"), q("voar")}});
    EXPECT_EQ(unknown["error"], "atalho desconhecido ou sem foco: voar");
    ASSERT_EQ(unknown["atalhos"].size(), 17u);
    EXPECT_EQ(unknown["atalhos"][9], "link");
    EXPECT_EQ(unknown["atalhos"][16], "selectAll");

    const DevJson refused = w.call("texto", {{q("link"), q("javascript:alert(1)")}});
    EXPECT_EQ(refused["error"], "o endereço não é um link seguro");
    EXPECT_EQ(refused["recusado"], "javascript:alert(1)");
    EXPECT_FALSE(refused["paragrafos"][0]["trechos"][0].contains("link"));
    const DevJson linked = w.call("texto", {{q("link"), q("https://example.org/a")}});
    EXPECT_EQ(linked["paragrafos"][0]["trechos"][0]["link"], "https://example.org/a");
    EXPECT_EQ(linked["formato"]["link"], "https://example.org/a");
    EXPECT_FALSE(w.call("texto", {{q("semLink"), q("1")}})["paragrafos"][0]["trechos"][0].contains("link"));

    (void)w.call("texto", {{q("selecao"), q("4")}});
    const auto ownPort = w.controller().clipboard;
    w.controller().clipboard = nullptr;
    const DevJson pasted = w.call("texto", {{q("colarDeFora"), q("x\\ny")}, {q("semFormato"), q("1")}});
    EXPECT_EQ(pasted["colou"], true);
    EXPECT_EQ(pasted["portaDeProvaEmprestada"], true);
    EXPECT_EQ(pasted["texto"], "abcdx\ny");
    EXPECT_EQ(pasted["paragrafos"].size(), 2u);
    EXPECT_EQ(w.controller().clipboard, nullptr) << "the controller got its own port back";
    w.controller().clipboard = ownPort;

    const DevJson shrunk = w.call("texto", {{q("ajuste"), q("encolher")}});
    EXPECT_EQ(shrunk["desfazer"], "formatObjects");
    EXPECT_EQ(w.bench().document()->current().find<model::ShapeObject>(id)->text()->props->autofit->mode,
              model::AutofitMode::shrinkText);
    EXPECT_EQ(w.call("texto", {{q("fecharDialogo"), q("1")}})["fechou"], false) << "the bench page stays";

    (void)w.call("texto", {{q("sair"), q("1")}});
    (void)w.call("selecionar", {{q("ids"), q("")}});
    EXPECT_EQ(w.call("texto", {{q("ajuste"), q("crescer")}}), DevJson({{"error", "sem uma forma em edição ou selecionada"}}));
}

TEST(DevEditorBench, PlaceholdersOfTheSlideAreListedWithTheirCentres)
{
    BenchWindow w;
    (void)w.call("bancada", {{q("abrir"), q("tipico")}});
    const DevJson listed = w.call("texto", {{q("reservados"), q("1")}});
    ASSERT_EQ(listed.size(), 1u) << "nothing but the list";
    const DevJson& list = listed["reservados"];
    ASSERT_GE(list.size(), 2u) << listed.dump();
    const model::Presentation& deck = w.bench().document()->current();
    for (const DevJson& entry : list) {
        const auto object = deck.find<model::SlideObject>(QString::fromStdString(entry["id"].get<std::string>()));
        ASSERT_NE(object, nullptr);
        ASSERT_TRUE(object->base().placeholder.has_value());
        EXPECT_EQ(entry["papel"], model::placeholderRoleName(object->base().placeholder->role).toStdString());
        const auto bounds = w.controller().boundsOf({object->id()});
        ASSERT_TRUE(bounds.has_value());
        EXPECT_NEAR(entry["x"].get<double>(), (bounds->x + bounds->width / 2) / 12700, 0.01);
        EXPECT_NEAR(entry["y"].get<double>(), (bounds->y + bounds->height / 2) / 12700, 0.01);
    }
}

// A tab's editor as the bench takes it over: its own document, controller, focus and
// slide-panel notifier; media it is handed are kept as a session keeps them.
struct FakeTab : desktop::apptest::GuiFirst {
    FakeTab() : document(model::benchDeck(q("j2")).first)
    {
        controller = std::make_shared<engine::EditorController>(document);
        const QString first = model::benchDeck(q("j2")).second;
        controller->setSlide(first);
        slide.set(first);
        focusWidget.setFocusPolicy(Qt::StrongFocus);
        focus->attach(&focusWidget);
    }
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
    tab.focusWidget.setParent(&window);
    window.show();
    s.config.folder = folder.path();
    s.window = [&window]() -> QWidget* { return &window; };
    s.measures = true;
    bool tabReady = false;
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
    EXPECT_EQ(item->digest(), model::sha256Hex(bytes));
    EXPECT_EQ(item->byteSize(), bytes.size());
    EXPECT_EQ(QImage::fromData(bytes).size(), QSize(40, 30));

    // Without a bench page there is nothing to close: the tab stays taken over.
    EXPECT_EQ(call("bancada", {{q("fechar"), q("1")}}), DevJson({{"aberta", false}}));
    EXPECT_EQ(call("editor")["baralho"], "aba");
    EXPECT_EQ(call("bancada")["baralho"], "j2");
    EXPECT_FALSE(tab.controller->disposed()) << "the tab's controller is only borrowed";
    EXPECT_EQ(tab.controller->slideId().value(), tab.slide.value());
    commands.reset();
    EXPECT_FALSE(tab.controller->disposed());
    tab.focusWidget.setParent(nullptr);
}

} // namespace dev_editor_bench_test
