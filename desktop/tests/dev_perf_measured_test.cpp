// The performance group's measured operations on a real window's workspace, as a
// driver runs them: what each one did to the deck and the figures it answers.
#include "core/app/workspace/workspace_events.h"
#include "core/dev/editor_bench.h"
#include "desktop/app/dev/perf/perf_commands.h"
#include "desktop/app/workspace_commands.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/tests/themed_window.h"
#include "engine/editor/editor_controller.h"
#include "engine/viewport/slide_camera.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/objects/image_object.h"
#include "model/objects/shape_object.h"

#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace pellavo::desktop::dev_perf_measured_test {

using apptest::awaitFuture;

// The window, and the group wired to it as a proof run wires it; its fixed waits
// are cut short so a test does not sit out the settling time of a real run.
struct PerfWindow : apptest::WorkspaceWindow {
    // Binds each service to a lookup made when it is called, so the commands follow the tab that
    // is active then, through opening, closing and switching.
    PerfWindow()
    {
        PerfDevCommands::Services s;
        s.bloc = bloc.get();
        s.activeEditor = [this] { return window->workspace()->activeEditor(); };
        s.activeParts = [this] { return window->workspace()->activeParts(); };
        s.windowState = [this] { return window; };
        // Notes the time asked for and then waits 20 ms at most: 1200 becomes 20, while 5 would
        // stay 5. The recorded list lets a test check the rhythm without living through it.
        s.waits.delay = [this](int ms) {
            delays.push_back(ms);
            model::Promise<void> done;
            // The timer holds its own copy of the promise, because the local one is gone by the
            // time it fires. Completing that copy completes the future returned below.
            QTimer::singleShot(std::min(ms, 20), [done]() mutable { done.complete(); });
            return done.future();
        };
        perf = std::make_unique<PerfDevCommands>(std::move(s));
        EXPECT_TRUE(perf->registerInto(registry));
    }
    ~PerfWindow() { perf.reset(); }

    DevJson call(const char* name, DevParams p = {}) { return awaitFuture(registry.call(QString::fromLatin1(name), p)); }
    TabEditor& tab() { return *window->workspace()->activeEditor(); }
    QString addShape()
    {
        // Makes the shape through the controller, with a frame in EMU: 100 pt from the left and
        // the top, 200 pt wide and 100 pt high.
        engine::EditorToolSpec spec;
        spec.kind = engine::EditorToolKind::shape;
        spec.variant = QStringLiteral("rect");
        const auto id = tab().controller().createFromTool(spec, model::ObjectFrame{1270000, 1270000, 2540000, 1270000});
        EXPECT_TRUE(id.has_value());
        // Creation that fails marks the test as failed and gives an empty id, so that reading the
        // value does not throw.
        return id.value_or(QString());
    }
    const model::Presentation& deck() { return tab().session().state().current(); }

    std::vector<int> delays;
    DevRegistry registry;
    std::unique_ptr<PerfDevCommands> perf;
};

TEST(DevPerfMeasured, UndoAndRedoAreTimedInPairsAndLeaveTheFlipDone)
{
    PerfWindow w;
    w.newDeck();
    // The new deck's slide holds nothing but placeholders at this point, so there is no object the
    // command could flip.
    EXPECT_EQ(w.call("historicoMedido"), DevJson({{"error", "o slide não tem um objeto que espelhe"}}))
        << "placeholders are not flipped";
    const QString id = w.addShape();
    const DevJson reply = w.call("historicoMedido", {{QStringLiteral("vezes"), QStringLiteral("2")}});
    ASSERT_FALSE(reply.contains("error")) << reply.dump();
    EXPECT_EQ(reply["objeto"], id.toStdString());
    EXPECT_EQ(reply["vezes"], 2);
    for (const char* key : {"aplicarMs", "trabalhoMs", "doComandoAoFimDoQuadroMs"}) {
        ASSERT_TRUE(reply[key].is_object()) << key;
        // Two rounds of one undo and one redo make four steps. It is an upper bound, so a step
        // without a figure does not fail the test.
        EXPECT_LE(reply[key]["n"].get<int>(), 4) << key << ": an undo and a redo each time";
    }
    const auto shape = w.deck().find<model::ShapeObject>(id);
    ASSERT_NE(shape, nullptr);
    EXPECT_TRUE(shape->base().frameOrZero().flipH()) << "undo, redo, undo, redo: the flip stands";
    // The flip the command made itself is still the latest edit to undo, so the timing added no
    // further edit after it.
    const auto undo = w.tab().session().state().lastUndoRecord();
    ASSERT_TRUE(undo.has_value());
    EXPECT_EQ(model::editNameText(undo->name), QStringLiteral("flipObjects"));
    std::vector<int> pauses;
    for (const int ms : w.delays) {
        // Leaves only the pauses between the steps. Four remain, each 7 ms longer than the one
        // before: 40, 47, 54, 61.
        if (ms != 500 && ms != 1200) // the frame waits' cap and the settling time
            pauses.push_back(ms);
    }
    EXPECT_EQ(pauses, (std::vector<int>{40, 47, 54, 61})) << "four steps in their uneven rhythm";
}

TEST(DevPerfMeasured, AThumbnailIsTimedUntilItShowsEachFlip)
{
    PerfWindow w;
    w.newDeck();
    const QString id = w.addShape();
    const DevJson reply = w.call("miniaturaMedida", {{QStringLiteral("vezes"), QStringLiteral("3")}});
    ASSERT_FALSE(reply.contains("error")) << reply.dump();
    EXPECT_EQ(reply["objeto"], id.toStdString());
    EXPECT_EQ(reply["slide"], w.tab().slides().currentSlideId().value_or(QString()).toStdString());
    // Has to hold before the figures are read one by one: one for each flip asked for.
    ASSERT_EQ(reply["valores"].size(), 3u);
    for (const DevJson& ms : reply["valores"])
        EXPECT_GT(ms.get<double>(), 0);
    EXPECT_EQ(reply["ateAMiniaturaEmDiaMs"]["n"], 3);
    // An odd number of flips ends mirrored; an even one would bring the shape back to how it
    // began.
    EXPECT_TRUE(w.deck().find<model::ShapeObject>(id)->base().frameOrZero().flipH()) << "three flips";
}

TEST(DevPerfMeasured, ARecoveryCopyIsWrittenAndTimedAfterAnEdit)
{
    PerfWindow w;
    // Asked before there is a deck: the command answers with an error and does not throw.
    EXPECT_EQ(w.call("retratoMedido"), DevJson({{"error", "sem aba ativa"}}));
    w.newDeck();
    const DevJson reply = w.call("retratoMedido");
    ASSERT_FALSE(reply.contains("error")) << reply.dump();
    EXPECT_GT(reply["totalMs"].get<double>(), 0);
    ASSERT_TRUE(reply["retratoMs"].is_number()) << reply.dump();
    // Writing is one part of making the copy, so its time cannot exceed the time of the whole.
    EXPECT_LE(reply["gravarMs"].get<double>(), reply["retratoMs"].get<double>());
    EXPECT_EQ(reply["falhas"], 0);
    EXPECT_TRUE(reply.contains("batimentos")) << "the main line's figures are in it";
    // The command makes an edit of its own, to the title kept in the document's root, so that
    // there is a change for the recovery copy to hold.
    const auto root = w.deck().find<model::DocumentRoot>(model::Presentation::rootId());
    EXPECT_TRUE(root->metadata().title.startsWith(QStringLiteral("Retrato "))) << "the edit the copy holds";
}

TEST(DevPerfMeasured, ZoomingOntoPicturesVisitsOnlyTheSlidesThatHaveOne)
{
    PerfWindow w;
    TabEditor& tab = w.newDeck(3);
    tab.slides().goToNumber(2);
    // The picture is put on the current slide, so the move has to be finished first. Slide numbers
    // start at 1 and the list of ids at 0, so number 2 is at(1).
    apptest::spinUntil([&] { return tab.slides().currentSlideId() == tab.slides().slideIds().at(1); });
    ObjectActions* actions = w.window->workspace()->activeObjectActions();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->insertMedia(core::EditorBench::benchPicture(400, 300)).has_value());
    // Starts the command away from the picture, so that ending on slide 2 is its own doing.
    tab.slides().goToNumber(1);
    const DevJson reply = w.call("zoomImagens", {{QStringLiteral("zoom"), QStringLiteral("3")}});
    ASSERT_FALSE(reply.contains("error")) << reply.dump();
    // One zoom level times one slide with a picture makes one step; the other two slides are
    // passed over.
    ASSERT_EQ(reply["passos"].size(), 1u) << reply.dump();
    EXPECT_EQ(reply["passos"][0]["slide"], 2);
    EXPECT_TRUE(reply["passos"][0].contains("rssMb"));
    EXPECT_TRUE(reply["depositoNoFim"].is_object());
    EXPECT_EQ(tab.slides().currentSlideId(), tab.slides().slideIds().at(1)) << "it ends on the last slide it zoomed";
    EXPECT_LT(tab.controller().camera().zoom(), 3) << "and fits the slide again";
}

TEST(DevPerfMeasured, OpeningAFileIsTimedFromTheCommandToItsDrawnTab)
{
    PerfWindow w;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tres.pptx"));
    TabEditor& made = w.newDeck(3);
    const QString id = w.bloc->state()->activeId.value_or(QString());
    auto request = std::make_shared<core::WorkspaceSaveRequested>(id, path);
    // The future is taken before the request is handed to the bloc, and the file is known to be
    // written once it completes.
    const auto answer = request->answer();
    w.bloc->add(request);
    (void)awaitFuture(answer);
    (void)made;
    // The saved deck's tab is closed first, so the command below has to load the file instead of
    // finding it already open.
    ASSERT_TRUE(awaitFuture(w.window->commands()->closeTab(id)));
    apptest::spinUntil([&] { return w.bloc->state()->tabs.empty(); });

    // Without a path the error is the command's usage text.
    EXPECT_EQ(w.call("abrirMedido"), DevJson({{"error", "abrirMedido caminho=<arquivo>"}}));
    // The thumbnails' time is asked for by a switch, and with it the command also reports when the
    // last of them was ready.
    const DevJson reply = w.call("abrirMedido", {{QStringLiteral("caminho"), path}, {QStringLiteral("miniaturas"), QStringLiteral("1")}});
    ASSERT_FALSE(reply.contains("error")) << reply.dump();
    EXPECT_EQ(reply["caminho"], path.toStdString());
    EXPECT_EQ(reply["slides"], 3);
    EXPECT_GT(reply["inicioUs"].get<int64_t>(), 0);
    const double ready = reply["abaProntaMs"].get<double>();
    EXPECT_GT(ready, 0);
    ASSERT_TRUE(reply["todasAsMiniaturasMs"].is_number()) << reply.dump();
    EXPECT_GE(reply["todasAsMiniaturasMs"].get<double>(), ready) << "the thumbnails come after the tab";
    EXPECT_TRUE(reply["memoriaPronta"].is_object());
    EXPECT_TRUE(reply["depositoDaAba"].is_object());
    // Recording is tied to the command, so it must have stopped by the time the answer arrives.
    EXPECT_FALSE(w.perf->mainLine().running()) << "the main line's recording ended";

    // A file that does not exist gives an error in the answer. Only its beginning is compared, as
    // the rest describes the particular problem.
    const DevJson broken = w.call("abrirMedido", {{QStringLiteral("caminho"), dir.filePath(QStringLiteral("nada.pptx"))}});
    ASSERT_TRUE(broken["error"].is_string()) << broken.dump();
    EXPECT_TRUE(QString::fromStdString(broken["error"].get<std::string>()).startsWith(QStringLiteral("problema ao abrir: SessionProblem(")))
        << broken.dump();
}

} // namespace pellavo::desktop::dev_perf_measured_test
