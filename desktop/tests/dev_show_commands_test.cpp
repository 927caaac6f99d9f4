// The show commands of a proof run over a presenter with fake windows and
// simulated displays: the display commands and their status, the presenter's keys,
// pointer and clock, and the figures the show benches compute from frame records.
#include "desktop/app/dev/animation_bench_commands.h"
#include "desktop/app/dev/dev_params.h"
#include "desktop/app/dev/presenter_commands.h"
#include "desktop/app/dev/presenter_windows_commands.h"
#include "desktop/app/dev/synth_keys.h"
#include "desktop/features/presenter_windows/audience_bench.h"
#include "desktop/features/presenter_windows/fake_displays.h"
#include "desktop/shared/keep_awake.h"
#include "desktop/tests/presenter_fixture.h"
#include "engine/stage/audience_wire.h"
#include "engine/stage/presentation_session.h"
#include "engine/stage/stage_clock.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QFileInfo>
#include <QWidget>

#include <gtest/gtest.h>

#include <tuple>

namespace dev_show_commands_test {

using namespace presenter_fixture;
using apptest::awaitFuture;

// Lists the top-level keys in the order the object keeps them, which is the order they were put
// in. Comparing the list therefore checks the order of an answer as well as its content.
std::vector<std::string> keysOf(const DevJson& map)
{
    std::vector<std::string> keys;
    for (auto it = map.begin(); it != map.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

// Runs the display commands over a real presenter whose window, displays and timers are fakes. The
// GUI base comes first, so it is set up before the members are built. Members are built in the
// order declared and destroyed in reverse, so each may refer only to those above it.
struct ScreensRig : apptest::GuiFirst, ::testing::Test {
    ScreensRig()
    {
        port.setup.displays = {display("a", "Sala", 0, 1920, 1080, 1, true)};
        port.setup.app = QStringLiteral("a");
        (void)screens.refresh();
        commands = make(nullptr);
    }
    // Builds the commands from the rig's present state. withFake is read here, once, so a test
    // that changes it has to call make() again; measures is read through a function at each use
    // and can change under commands already built.
    std::unique_ptr<PresenterWindowsDevCommands> make(ProofPresentationWindow* proof)
    {
        PresenterWindowsDevCommands::Services s;
        s.config.folder = dir.path();
        s.presenter = &presenter;
        s.screens = &screens;
        s.port = &fake;
        s.fakeDisplays = withFake ? &fake : nullptr;
        s.settings = &settings;
        s.proofWindow = proof;
        s.waits.nextFrame = [] { return model::Future<void>::ready(); };
        s.measures = [this] { return measures; };
        // Bytes in use and their peak. 3 × 1048576 has to come out as 3.0 MB, and the negative
        // peak as unknown.
        s.resident = [] { return std::pair<int64_t, int64_t>{3 * 1048576, -1}; };
        return std::make_unique<PresenterWindowsDevCommands>(std::move(s));
    }
    DevJson telas(const DevParams& p) { return awaitFuture(commands->telas(p)); }

    QTemporaryDir dir;
    FakePort port;
    // Wraps the port above with one simulated display, so the tests start from a single screen.
    // The parsed value is used without a check, which needs the text to be well formed.
    FakeDisplaysPort fake{port, *FakeDisplays::parse(QStringLiteral("1920x1080:Sala"))};
    FakeWindow window;
    CountingKeepAwake keepAwake;
    NoTimers timers;
    ux::UxMemoryPrefsStorage store;
    PresentationSettings settings{store};
    DualScreens screens{fake, dir.path(), {}};
    DesktopPresenter presenter{window, keepAwake, settings, screens, false, &timers};
    render::SlideTextLayouter layouter{render::FontRegistry::shared()};
    render::SlideRenderer renderer{{}, layouter};
    bool withFake = true;
    bool measures = true;
    // Last on purpose: it keeps plain pointers to the presenter, the displays and the settings, so
    // it has to go before them.
    std::unique_ptr<PresenterWindowsDevCommands> commands;
};

TEST_F(ScreensRig, TheStatusWithoutAShowHasExactlyTheSetUpThePreferenceAndMemory)
{
    const DevJson status = telas({});
    // The whole list is compared, so a key that belongs to a running show or to the proof window
    // would fail here.
    EXPECT_EQ(keysOf(status), (std::vector<std::string>{"monitores", "espacosSeparados", "preferencia",
                                                         "apresentando", "memoria"}));
    EXPECT_EQ(status["apresentando"], false);
    EXPECT_EQ(status["preferencia"], "auto");
    EXPECT_EQ(status["monitores"]["monitores"].size(), 1u);
    EXPECT_EQ(status["memoria"], DevJson({{"rssMB", 3.0}, {"picoRssMB", nullptr}, {"footprintMB", nullptr}}))
        << "a negative peak is unknown";

    ProofPresentationWindow proof(nullptr);
    // The proof window is handed over when the commands are made, hence new ones. Its key appears
    // just before memoria and the others keep their places.
    commands = make(&proof);
    const DevJson withProof = telas({});
    EXPECT_EQ(keysOf(withProof), (std::vector<std::string>{"monitores", "espacosSeparados", "preferencia",
                                                            "apresentando", "janelaDeProva", "memoria"}));
    EXPECT_EQ(withProof["janelaDeProva"], DevJson({{"cobriu", 0}, {"voltou", 0}}));
}

TEST_F(ScreensRig, SimulatedDisplaysArePluggedAtTheSizeAskedAndUnpluggedById)
{
    // A lone number is used for both sides, so 2560 gives a square. Text that is not a number, or
    // a side that is zero or negative, gives 1920 × 1080.
    const struct {
        const char* value;
        double width;
        double height;
    } sizes[] = {{"2560", 2560, 2560}, {"abcxdef", 1920, 1080}, {"1280x720", 1280, 720}, {"0x-5", 1920, 1080}};
    for (const auto& c : sizes) {
        const DevJson plugged = telas({{"ligar", c.value}});
        ASSERT_TRUE(plugged.contains("ligou")) << plugged.dump();
        const QString id = QString::fromStdString(plugged["ligou"].get<std::string>());
        const auto displays = fake.displays(); // holds the display looked at
        const engine::PresentationDisplay* added = displays.displayById(id);
        ASSERT_NE(added, nullptr) << c.value;
        EXPECT_EQ(added->bounds.size(), QSizeF(c.width, c.height)) << c.value;
        EXPECT_TRUE(plugged.contains("monitores") && plugged.contains("memoria"));
    }
    // The display of the rig and the four plugged in by the loop: every one was added beside the
    // others, none replaced.
    EXPECT_EQ(fake.displays().displays.size(), 5u);

    // An unknown id is answered with false rather than an error, and the usual status follows it.
    const DevJson unknown = telas({{"tirar", "nenhum"}});
    EXPECT_EQ(unknown.begin().key(), "tirou");
    EXPECT_EQ(unknown["tirou"], false);
    EXPECT_EQ(unknown["apresentando"], false);

    const QString last = fake.displays().displays.back().id;
    // With both keys in one call the unplugging wins and the new display is not added, so five
    // become four.
    const DevJson both = telas({{"tirar", last.toStdString().c_str()}, {"ligar", "800x600"}});
    EXPECT_EQ(both["tirou"], true);
    EXPECT_FALSE(both.contains("ligou")) << "only the unplugging runs";
    EXPECT_EQ(fake.displays().displays.size(), 4u);
    EXPECT_EQ(fake.displays().displayById(last), nullptr);

    // Without simulated displays both keys are refused before their value is looked at, and the
    // error comes alone, without the status.
    withFake = false;
    commands = make(nullptr);
    for (const char* key : {"tirar", "ligar"})
        EXPECT_EQ(telas({{key, "1"}}), DevJson({{"error", "só com monitores de mentira (PELLAVO_FAKE_DISPLAYS)"}}));
}

TEST_F(ScreensRig, ThePreferenceIsStoredWithTheDisplaysNameOrTheIdItself)
{
    // A chosen display is stored as the word monitor, its id and its name on three lines. No
    // display has the id zz, so the id serves as the name too.
    const struct {
        const char* value;
        const char* encoded;
    } cases[] = {{"uma", "uma"}, {"zz", "monitor\nzz\nzz"}, {"auto", "auto"}};
    for (const auto& c : cases) {
        const DevJson answer = telas({{"preferir", c.value}});
        EXPECT_EQ(answer["preferencia"], c.encoded) << c.value;
        // The answer and the stored settings are compared with the same text, so the command must
        // have saved the choice and not just repeated it.
        EXPECT_EQ(encodeAudienceDisplay(settings.values().value().audienceDisplay), QString::fromUtf8(c.encoded));
    }
    // Here the id belongs to a display that is plugged in, so its own name is what gets stored
    // beside the id.
    const QString known = fake.displays().displays.front().id;
    (void)telas({{"preferir", known.toStdString().c_str()}});
    EXPECT_EQ(settings.values().value().audienceDisplay.displayName, QStringLiteral("Sala"));
}

TEST_F(ScreensRig, CapturesStayInTheirFolderAndNeedTheAudienceWindow)
{
    const QString captures = QDir(dir.path()).filePath("captures");
    // A slash left in the name would move the file: a/b would become captures/publico_a/b, whose
    // folder is no longer captures. Comparing the folder catches that, and a name of two dots as
    // well.
    for (const char* name : {"../../fora", "..", "", "a/b", "sala 1"}) {
        const QFileInfo file(commands->capturePath(QString::fromUtf8(name)));
        EXPECT_EQ(file.absolutePath(), captures) << name;
        EXPECT_TRUE(file.fileName().startsWith("publico_")) << name;
        EXPECT_FALSE(file.fileName().contains("/")) << name;
    }
    // Letters, digits and the hyphen pass through unchanged; the prefix and the extension are
    // added around them.
    EXPECT_EQ(QFileInfo(commands->capturePath("sala-1")).fileName(), "publico_sala-1.png");

    const DevJson refused = telas({{"capturar", "x"}});
    // The error is put first and the status still follows, unlike the refusals that consist of the
    // error alone.
    EXPECT_EQ(refused.begin().key(), "error");
    EXPECT_EQ(refused["error"], "sem a janela do público");
    EXPECT_EQ(refused["apresentando"], false);
}

TEST_F(ScreensRig, TheAudienceCapturesItselfInsideTheCapturesFolderAndItsAnswerComesBackAsSent)
{
    (void)telas({{"ligar", "1280x720"}});
    ShowRequest show;
    // Takes the place of writing the deck: it leaves an empty file in the folder it is given and
    // reports the path at once, so the show can go on without saving anything.
    show.stageCopy = [](const QString& folder, std::function<void(std::optional<QString>)> done) {
        QFile f(folder + QStringLiteral("/palco-t.pptx"));
        (void)f.open(QIODevice::WriteOnly);
        done(f.fileName());
    };
    PresenterRun* run = presenter.startShow(renderer, ox::OxTargetPlatform::linuxDesktop, deck(3), std::move(show));
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(port.opened.size(), 1u);
    // The audience window is a fake and does not announce itself; until this event arrives the
    // surface is not ready to be asked for a capture.
    port.onEvent(engine::AudienceEvent{engine::AudienceEvent::Kind::ready, Json::object(), 3});
    ASSERT_TRUE(run->surface().isReady());
    EXPECT_EQ(telas({})["telas"], "dual");

    // A position and not an iterator, since the list grows as messages are sent. It also keeps
    // messages from before the capture out of the search.
    const size_t before = port.sent.size();
    // Not awaited yet: the answer depends on a report from the audience window, which this test
    // has to send itself further down.
    model::Future<DevJson> answer = commands->telas({{"capturar", "../../fora"}});
    apptest::spinUntil([&] {
        return std::any_of(port.sent.begin() + before, port.sent.end(), [](const Json& m) { return m["t"] == "capturar"; });
    });
    const auto request = std::find_if(port.sent.begin() + before, port.sent.end(),
                                      [](const Json& m) { return m["t"] == "capturar"; });
    ASSERT_NE(request, port.sent.end());
    // The path sent to the window is already cleaned, so the name with dots and slashes still
    // points into the captures folder.
    const QString path = QString::fromStdString((*request)["caminho"].get<std::string>());
    EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(dir.path()).filePath("captures")) << path.toStdString();
    // A measurement report first: not the capture's answer.
    port.onEvent(*engine::AudienceMessages::eventOf(engine::AudienceMessages::report({{"pinturas", Json::array()}})));
    // The captura key, with the path that was asked for, marks this report as the answer. The
    // report before it has none, so the future has to stay open through it.
    const Json shot = {{"captura", path.toStdString()}, {"largura", 1280}, {"altura", 720}};
    port.onEvent(*engine::AudienceMessages::eventOf(engine::AudienceMessages::report(shot)));
    EXPECT_EQ(awaitFuture(answer), shot);
    // Awaited so that the show has ended before the rig's members are destroyed.
    awaitFuture(presenter.stop());
}

TEST_F(ScreensRig, TheBenchRefusesInABuildThatDoesNotMeasure)
{
    measures = false;
    const DevJson refused = telas({{"medir", ""}});
    // The refusal has a single key, so the status is not added to it.
    ASSERT_EQ(refused.size(), 1u);
    const std::string text = refused["error"].get<std::string>();
    EXPECT_EQ(text.rfind("este build não mede: falta ", 0), 0u) << text;
    EXPECT_NE(text.find("PELLAVO_BENCH=true"), std::string::npos);
    // The same commands now get past the first check and stop at the next one, which shows the
    // order: the build first, then the window.
    measures = true;
    EXPECT_EQ(telas({{"medir", ""}}), DevJson({{"error", "sem a janela"}})) << "no main window in this rig";
    // Both refusals come before the results folder is made, so a refused bench leaves nothing
    // behind.
    EXPECT_FALSE(QDir(dir.filePath("bench")).exists());
}

TEST_F(ScreensRig, RunningShowsReportTheirSurface)
{
    PresenterRun* run = presenter.startShow(renderer, ox::OxTargetPlatform::linuxDesktop, deck(3));
    ASSERT_NE(run, nullptr);
    // The show begins on slide 1 and the status counts from 1, so one step forward reads as 2.
    run->session().handle(engine::PresentationIntent::next);
    const DevJson status = telas({});
    EXPECT_EQ(status["apresentando"], true);
    EXPECT_EQ(status["slide"], 2);
    EXPECT_EQ(status["telas"], "single") << "one display: one screen";
    // On a single display there is no audience window that could be ready.
    EXPECT_EQ(status["publicoPronto"], false);
    EXPECT_EQ(keysOf(status).back(), "memoria");
    awaitFuture(presenter.stop());
}

TEST(AudienceLatency, PressesAreTimedToTheFrameThatFirstPaintedTheirState)
{
    // Paints [seq, µs, frame, transition]; frames [frame, vsync, build start,
    // build end, raster start, raster end]. The frames' clock runs 100 µs ahead.
    const DevJson answer = {
        {"pinturas", {{1, 1000, 10, 0}, {2, 5000, 11, 0}, {2, 5500, 12, 1}, {3, 9000, 99, 0}}},
        {"quadros", {{10, 1050, 1100, 1200, 1200, 1300}, {11, 5050, 5100, 5300, 5300, 6100},
                     {12, 5550, 5600, 5700, 5700, 5800}, {11, 5050, 5100, 5300, 5300, 6200}}}};
    // Each press is a time and the state it led to. The one at 4000 is met by the paint at 5000 in
    // frame 11, the one at 0 by the paint at 1000 in frame 10. These two are measured; the other
    // two find no frame with a timing.
    const std::vector<AudiencePress> presses = {{4000, 2}, {8000, 3}, {9500, 3}, {0, 1}};
    const DevJson r = audienceLatency(presses, answer);
    EXPECT_EQ(r["n"], 2);
    EXPECT_EQ(r["semQuadro"], 2) << "frame 99 has no timing; nothing painted after 9500";
    EXPECT_EQ(r["quadrosDoPublico"], 3) << "frame 11 reported twice counts once, the later one kept";
    // Taken from the difference between a frame's build start and its paint: 1100 - 1000, 5100 -
    // 5000 and 5600 - 5500 all give 100. Times of presses are shifted by it before they are
    // compared with a frame.
    EXPECT_EQ(r["deslocamentoUs"], 100.0);
    // (6200 - (4000 + 100)) / 1000 and (1300 - (0 + 100)) / 1000.
    EXPECT_EQ(r["msAteOFimDoQuadro"]["max"], 2.1);
    // The two values are 1.2 and 2.1; with an even count the middle is the upper one, so it equals
    // the maximum.
    EXPECT_EQ(r["msAteOFimDoQuadro"]["p50"], 2.1);
    // Up to the vsync both presses take the same time: (5050 - 4100) / 1000 and (1050 - 100) /
    // 1000.
    EXPECT_EQ(r["msAteASincronia"]["max"], 0.95);

    // With no paints the figures shrink to a count of zero, with no percentiles, and the offset is
    // 0. An answer of the wrong shape, with text where a time belongs, throws instead of being
    // counted as no data.
    const DevJson none = audienceLatency(presses, DevJson::object());
    EXPECT_EQ(none["n"], 0);
    EXPECT_EQ(none["msAteOFimDoQuadro"], DevJson({{"n", 0}}));
    EXPECT_EQ(none["deslocamentoUs"], 0.0);
    EXPECT_THROW((void)audienceLatency(presses, {{"pinturas", {{1, "x", 3, 0}}}}), DevError);
}

TEST(AudienceBenchRecords, TheMeasurementAnswerCarriesTheFramesPaintedSinceTheLastOne)
{
    render::FrameClock clock;
    AudienceBench bench(clock);
    // Build from 100 to 200, raster from 200 to 300. The timing is delivered before collect() is
    // called, which has to return it as a row.
    clock.recordPaint(100, 200, 200, 300);
    clock.deliverTimings();
    const nlohmann::ordered_json first = bench.collect();
    ASSERT_EQ(first["quadros"].size(), 1u);
    const auto& frame = first["quadros"][0];
    // The row has the six columns the latency figures read: frame, vsync, build start and end,
    // raster start and end.
    ASSERT_EQ(frame.size(), 6u);
    EXPECT_EQ(frame[2], 100);
    EXPECT_EQ(frame[3], 200);
    EXPECT_EQ(frame[5], 300);
    EXPECT_TRUE(bench.collect()["quadros"].empty()) << "answered frames are not sent again";
}

TEST(AnimationBench, RoundsAreClampedAndOnlyFramesFromTheClickOnCount)
{
    // Rounds stay between 1 and 10, so 0 becomes 1 and 50 becomes 10. A missing value and one that
    // is not a number both give 3.
    const struct {
        std::optional<const char*> value;
        int rounds;
    } cases[] = {{"0", 1}, {"50", 10}, {"x", 3}, {std::nullopt, 3}, {"4", 4}};
    for (const auto& c : cases) {
        DevParams p;
        if (c.value)
            p["rodadas"] = QString::fromUtf8(*c.value);
        EXPECT_EQ(animationRounds(p), c.rounds) << c.value.value_or("-");
    }
    // build 10 ms + raster 6.6 ms is 16.6: not above it; 16.601 is.
    const std::vector<render::FrameTiming> frames = {{1, 900, 900, 60900, 60900, 61000},
                                                     {2, 1000, 1000, 11000, 11000, 17600, },
                                                     {3, 2000, 2000, 12000, 12000, 18601},
                                                     {4, 3000, 3000, 53000, 53000, 54000}};
    // A frame counts by its vsync, and one at exactly the click's time is kept. Frame 4 takes 50 +
    // 1 = 51 ms and is above both limits; frame 3, at 16.601 ms, is above the lower one.
    const DevJson r = animationRoundReport(frames, 1000, {{"passo", 1}});
    EXPECT_EQ(keysOf(r), (std::vector<std::string>{"vista", "quadros", "construcaoMaisRasterMs", "construcaoMs",
                                                    "rasterMs", "quadroInteiroMs", "acimaDe16ms", "acimaDe50ms"}));
    EXPECT_EQ(r["quadros"], 3) << "the frame due before the click is dropped";
    EXPECT_EQ(r["acimaDe16ms"], 2);
    EXPECT_EQ(r["acimaDe50ms"], 1);
    // The dropped frame built for 60 ms, so a maximum of 50 also proves that it was left out of
    // the times and not just of the count.
    EXPECT_EQ(r["construcaoMs"]["max"], 50.0);
    // A round with no frames still gives a full report, with zero counts and no percentiles.
    const DevJson empty = animationRoundReport({}, 0, nullptr);
    EXPECT_EQ(empty["quadros"], 0);
    EXPECT_EQ(empty["rasterMs"], DevJson({{"n", 0}}));
    EXPECT_EQ(empty["acimaDe16ms"], 0);
}

TEST(AnimationBench, RefusesWithoutMeasuringAndAsksForMedir)
{
    apptest::ensureGuiApp();
    QTemporaryDir dir;
    AnimationBenchCommands::Services s;
    s.config.folder = dir.path();
    bool measures = false;
    // Holds the flag by reference, so changing it below reaches the commands that were already
    // built.
    s.measures = [&measures] { return measures; };
    AnimationBenchCommands bench(std::move(s));
    // Without medir the command answers with its usage and does not get as far as asking whether
    // the build measures.
    EXPECT_EQ(awaitFuture(bench.animacao({})), DevJson({{"error", "animacao medir [rodadas=3]"}}));
    const std::string text = awaitFuture(bench.animacao({{"medir", ""}}))["error"].get<std::string>();
    EXPECT_EQ(text.rfind("este build não mede: falta ", 0), 0u) << text;
    measures = true;
    // Past the check of the build, there is no show to open, since the services hold just a folder
    // and the flag. None of the three refusals makes the results folder.
    EXPECT_EQ(awaitFuture(bench.animacao({{"medir", ""}})), DevJson({{"error", "a apresentação não abriu"}}));
    EXPECT_FALSE(QDir(dir.filePath("bench")).exists());
}

TEST(PresenterKeys, ChordsTypeTheShiftedCharacterAndArrowsTypeNone)
{
    // Shift is applied in two ways: punctuation is exchanged for what its key types when shifted,
    // letters become capitals. The space stays as it is, and a key with no character has none with
    // shift either.
    EXPECT_EQ(presenterKeyCharacter(presenterKey("slash")->character, true), QStringLiteral("?"));
    EXPECT_EQ(presenterKeyCharacter(presenterKey("period")->character, true), QStringLiteral(">"));
    EXPECT_EQ(presenterKeyCharacter(QStringLiteral("a"), true), QStringLiteral("A"));
    EXPECT_EQ(presenterKeyCharacter(presenterKey("space")->character, true), QStringLiteral(" "));
    EXPECT_EQ(presenterKeyCharacter(presenterKey("slash")->character, false), QStringLiteral("/"));
    EXPECT_EQ(presenterKeyCharacter(presenterKey("left")->character, true), std::nullopt);
    // HID puts the zero after the nine: 1 to 9 run from 0x1E to 0x26 and 0 is 0x27. Counting up
    // from 0 would give each digit its neighbour's code.
    EXPECT_EQ(presenterKey("0")->physical, 0x00070027u);
    EXPECT_EQ(presenterKey("1")->physical, 0x0007001Eu);
    EXPECT_EQ(presenterKey("9")->physical, 0x00070026u);
    EXPECT_FALSE(presenterKey("a").has_value()) << "letters come from the shared key names";
}

// Adds to the presenter fixture a real widget for the pointer and the keys to land on. The
// commands are declared after it and so are destroyed before it.
struct ShowRig : PresenterTest {
    ShowRig()
    {
        // Large enough for the points the tests use, such as (20, 30), to fall inside.
        host.resize(400, 300);
        host.show();
        PresenterDevCommands::Services s;
        s.config.folder = dir.path();
        s.presenter = &presenter;
        s.port = &window;
        s.keepAwake = nullptr;
        s.waits.nextFrame = [] { return model::Future<void>::ready(); };
        s.measures = [this] { return measures; };
        // The pointer is given a function and not the widget, so the target is found when it is
        // needed.
        commands = std::make_unique<PresenterDevCommands>(
            std::move(s), std::make_unique<ProofPointer>([this]() -> QWidget* { return &host; }));
    }
    DevJson present(const DevParams& p) { return awaitFuture(commands->present(p)); }

    QWidget host;
    bool measures = true;
    std::unique_ptr<PresenterDevCommands> commands;
};

TEST_F(ShowRig, ActionsNeedAShowAndGotoWithoutANumberIsRejected)
{
    // With no show running an action is refused with the status after the error, while start,
    // which needs the main window, answers with the error alone.
    const DevJson none = present({{"acao", "next"}});
    EXPECT_EQ(none.begin().key(), "error");
    EXPECT_EQ(none["error"], "sem apresentação");
    EXPECT_EQ(none["apresentando"], false);
    EXPECT_EQ(present({{"acao", "start"}}), DevJson({{"error", "sem a janela"}}));

    PresenterRun* run = start(deck(3));
    ASSERT_NE(run, nullptr);
    // With neither an action nor a key the name is empty, and the message ends after the colon and
    // space.
    EXPECT_EQ(present({}), DevJson({{"error", "ação desconhecida: "}}));
    const DevJson moved = present({{"acao", "next"}});
    EXPECT_EQ(moved["estado"]["numero"], 2) << moved["estado"].dump();
    // A missing number is taken as 0, which is no slide: the show stays where it is and remembers
    // 0 as the number it turned down.
    const DevJson rejected = present({{"acao", "goto"}});
    EXPECT_EQ(run->session().state().rejectedNumber, 0);
    EXPECT_EQ(rejected["estado"]["recusado"], 0);
    (void)present({{"acao", "goto"}, {"n", "3"}});
    // The parameter counts from 1 and the session's index from 0, so 3 leads to index 2.
    EXPECT_EQ(run->session().state().index, 2);
    awaitFuture(presenter.stop());
}

TEST_F(ShowRig, TheManualClockAdvancesOnlyInAShowOnIt)
{
    const DevJson refused = awaitFuture(commands->clock({{"ms", "100"}}));
    EXPECT_EQ(refused, DevJson({{"error", "o relógio não é o manual (falta PELLAVO_CLOCK=manual) ou não há apresentação"}}));
    PresenterRun* run = start(deck(2));
    ASSERT_NE(run, nullptr);
    // Kept for the rest of the test, so that each check compares the total time gone by and a step
    // backwards would show.
    const auto before = run->clock().now();
    const DevJson advanced = awaitFuture(commands->clock({{"ms", "250"}}));
    EXPECT_EQ(advanced["relogioManual"], true);
    EXPECT_EQ(run->clock().now() - before, std::chrono::milliseconds(250));
    (void)awaitFuture(commands->clock({{"ms", "-5"}}));
    EXPECT_EQ(run->clock().now() - before, std::chrono::milliseconds(250)) << "nothing for a negative time";
    awaitFuture(presenter.stop());
}

TEST_F(ShowRig, ThePointerIsAddedOnceAndEachClickTakesTheNextNumber)
{
    // The number before any click. Moving adds the pointer without taking a number, since the
    // first click after it brings 2001 and not 2002.
    EXPECT_EQ(commands->pointer().pointerNumber(), 2000);
    const DevJson moved = present({{"mover", ""}, {"x", "meio"}, {"y", "10"}});
    EXPECT_EQ(moved["em"], DevJson({0.0, 10.0})) << "no presentation view: the empty rectangle at (0, 0)";
    EXPECT_TRUE(commands->pointer().added());
    (void)present({{"clique", ""}, {"x", "20"}, {"y", "30"}});
    EXPECT_EQ(commands->pointer().pointerNumber(), 2001);
    EXPECT_EQ(commands->pointer().lastPosition(), QPointF(20, 30));
    (void)present({{"clique", ""}, {"x", "abc"}});
    // An x that cannot be read does not cancel the click; it still takes its number.
    EXPECT_EQ(commands->pointer().pointerNumber(), 2002);
    EXPECT_EQ(commands->pointer().lastTarget(), nullptr) << "the release ends the gesture";
}

TEST_F(ShowRig, KeysComeFromTheShowsTableThenTheSharedNames)
{
    // An unknown key at the end of a chord is an error in the answer, naming that piece alone. An
    // unknown modifier throws instead: left is in the show's own table, but modifiers are not
    // looked up there.
    const DevJson unknown = present({{"tecla", "shift+nada"}});
    EXPECT_EQ(unknown, DevJson({{"error", "tecla desconhecida: nada"}}));
    EXPECT_THROW((void)present({{"tecla", "left+a"}}), std::exception) << "modifiers come from the shared names only";

    // A focused widget that takes the keys it is given.
    struct Keys final : QWidget {
        void keyPressEvent(QKeyEvent* e) override
        {
            typed.emplace_back(e->key(), e->text(), e->modifiers());
            e->accept();
        }
        void keyReleaseEvent(QKeyEvent* e) override { e->accept(); }
        std::vector<std::tuple<int, QString, Qt::KeyboardModifiers>> typed;
    };
    auto* keys = new Keys;
    keys->setParent(&host);
    keys->setFocusPolicy(Qt::StrongFocus);
    keys->show();
    // Keys go to the widget that has the focus, and that takes an active window and some turns of
    // the event loop; hence the wait before the first key is sent.
    host.activateWindow();
    keys->setFocus();
    apptest::spinUntil([keys] { return QApplication::focusWidget() == keys; });
    // An action is given as well, but the answer is the key's: tecla comes before acao.
    const DevJson pressed = present({{"tecla", "right"}, {"acao", "next"}});
    EXPECT_EQ(pressed["tecla"], "right");
    EXPECT_EQ(pressed["atendida"], "handled");
    (void)present({{"tecla", "shift+slash"}});
    (void)present({{"tecla", "shift+a"}});
    ASSERT_EQ(keys->typed.size(), 3u) << "only the key-downs; the modifiers are held, not typed";
    // The arrow types no text. The slash comes from the show's table with its shifted character,
    // and the letter from the shared names as a capital.
    EXPECT_EQ(keys->typed[0], std::make_tuple(int(Qt::Key_Right), QString(), Qt::KeyboardModifiers()));
    EXPECT_EQ(keys->typed[1], std::make_tuple(int(Qt::Key_Slash), QStringLiteral("?"), Qt::KeyboardModifiers(Qt::ShiftModifier)));
    EXPECT_EQ(std::get<1>(keys->typed[2]), QStringLiteral("A"));
    EXPECT_EQ(pellavo::desktop::SynthKeys::modifiers(), Qt::NoModifier) << "the chord's shift was let go";
}

TEST(StageBench, ChangesAreClampedAndTimedToTheFirstFrameShowingTheirSlide)
{
    // Changes stay between 3 and 199, and a missing or unreadable value gives 40.
    const struct {
        std::optional<const char*> value;
        int changes;
    } cases[] = {{"1", 3}, {"500", 199}, {std::nullopt, 40}, {"x", 40}, {"12", 12}};
    for (const auto& c : cases) {
        DevParams p;
        if (c.value)
            p["trocas"] = QString::fromUtf8(*c.value);
        EXPECT_EQ(stageBenchChanges(p), c.changes) << c.value.value_or("-");
    }

    StageBenchData data;
    data.scenario = QStringLiteral("esmaecer");
    data.deck = QStringLiteral("tipico");
    // The paints' clock runs 50 µs behind the frames'.
    data.paints = {{7, 950, QStringLiteral("s2"), true}, {8, 1950, QStringLiteral("s2"), false},
                   {9, 2950, QStringLiteral("s3"), false}};
    // Frame 7 is the first to show s2 and frame 9 the first to show s3. No frame shows s4, so its
    // change is counted but not timed.
    data.firstFrames = {{QStringLiteral("s2"), 7}, {QStringLiteral("s3"), 9}};
    data.timings = {{7, 900, 1000, 1500, 1500, 2000}, {8, 1900, 2000, 19000, 19000, 19700},
                    {9, 2900, 3000, 3500, 3500, 4000}};
    // The moment of each change and the slide it leads to, on the paints' clock, so the 50 µs are
    // added before the times are compared with a frame's.
    data.changes = {{500, QStringLiteral("s2")}, {2500, QStringLiteral("s3")}, {3000, QStringLiteral("s4")}};
    const DevJson r = stageBenchReport(data);
    EXPECT_EQ(r["trocas"], 3);
    EXPECT_EQ(r["trocasSemQuadro"], 1);
    // The change to s3 gives the same, (4000 - (2500 + 50)) / 1000 = 1.45.
    EXPECT_EQ(r["daAcaoAoFimDoQuadroMs"]["max"], 1.45) << "(2000 - (500 + 50)) / 1000";
    EXPECT_EQ(r["esperaPelaSincroniaMs"]["p50"], 0.35) << "(2900 - (2500 + 50)) / 1000, the upper middle";
    // Only the first paint is marked as part of the transition.
    EXPECT_EQ(r["quadrosDaTransicao"], 1);
    // Frame 8 takes 17 ms to build and 0.7 ms to raster, 17.7 in all; the other two take 1 ms
    // each.
    EXPECT_EQ(r["acimaDe16ms"], 1);
    EXPECT_EQ(keysOf(r).back(), "acimaDe50ms");

    // Another scenario leaves the transition's key out altogether. With the timings gone none of
    // the three changes can be timed, even those whose first frame is known.
    data.scenario = QStringLiteral("troca");
    data.timings.clear();
    const DevJson bare = stageBenchReport(data);
    EXPECT_FALSE(bare.contains("quadrosDaTransicao"));
    EXPECT_EQ(bare["trocasSemQuadro"], bare["trocas"]);
    EXPECT_EQ(bare["quadroInteiroMs"], DevJson({{"n", 0}}));
}

} // namespace dev_show_commands_test
