/*
 * Runs a three-slide show on a clock advanced by hand and checks that an audience view built from
 * the presenter's JSON messages shows the same frame. The fixture's controller holds the show's
 * state, message() writes it out with a clock sync and a sequence number, and an
 * AudienceStageModel applies it and sets an AudienceStageClock. Sequence numbers must rise between
 * applied messages, because the model ignores repeated and older ones. The last test exercises the
 * clocks alone, without a model.
 */
#include "engine/stage/audience_state.h"

#include "engine/stage/auto_advance.h"
#include "engine/stage/presentation_controller.h"
#include "render/frames/frame_clock.h"

#include "show_deck.h"

#include <gtest/gtest.h>

namespace audience_state_test {

using namespace show_deck;
using namespace pellavo::engine;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using Cmd = PresentationCommand;

// Returns the keys in the order they were written, which the ordered JSON type preserves, so the
// tests pin the order as well as the set.
std::vector<std::string> keysOf(const Json& map)
{
    std::vector<std::string> keys;
    for (const auto& [key, value] : map.items())
        keys.push_back(key);
    return keys;
}

// The deck has a plain slide, a hidden one and one that fades in over 500 ms, at positions 0, 1
// and 2.
struct AudienceTest : ::testing::Test {
    AudienceTest()
        : presentation(deck({{}, {.hidden = true}, {.transition = stage_fixture::transition("fade", std::nullopt, 500)}})),
          controller(presentation, show.clock, show.steps, {}, &SlideTransitions::pick)
    {
        // The requester does nothing, so a frame runs when a test calls runFrame() and not by
        // itself.
        frames.setFrameRequester([] {});
    }
    Json message(int64_t seq = 1) const { return controller.state().wireState(StageClockSync::of(show.clock), seq); }

    // Declared before the controller, which is built from its clock and steps; members are
    // initialised in this order.
    Show show;
    Presentation presentation;
    PresentationController controller;
    render::FrameClock frames;
};

TEST_F(AudienceTest, TheMessageNamesSlidesByPositionAndIsComplete)
{
    Json m = message(1);
    EXPECT_EQ(keysOf(m), (std::vector<std::string>{"t", "v", "seq", "n", "i", "mostra", "passo", "passoDesde",
                                                   "cortina", "laser", "laserLigado", "proximos", "fim", "acabou",
                                                   "numero", "relogio"}));
    EXPECT_EQ(m["t"], "estado");
    EXPECT_EQ(m["v"], 2);
    EXPECT_EQ(m["seq"], 1);
    EXPECT_EQ(m["n"], 3);
    EXPECT_EQ(m["mostra"], 0);
    // The hidden slide at position 1 is passed over, so the next slide to prepare is position 2.
    EXPECT_EQ(m["proximos"], Json::array({2}));
    EXPECT_TRUE(m["laser"].is_null());
    EXPECT_EQ(m["relogio"], Json({{"manual", 10'000'000}}));

    controller.setPointer({0.25, 0.75}); // known, but the laser is off
    EXPECT_TRUE(message()["laser"].is_null());
    controller.apply(Cmd::laser);
    EXPECT_EQ(message()["laser"], Json::array({0.25, 0.75}));
    EXPECT_EQ(message()["laserLigado"], true);

    // The clock stood at 10,000,000 microseconds, so the fade starts at 10,100,000, and its 500 ms
    // are sent as 500,000.
    show.clock.advance(100ms);
    controller.apply(Cmd::next); // into s3 with its fade
    m = message(2);
    EXPECT_EQ(m["mostra"], 2);
    EXPECT_EQ(m["transicao"], Json::parse(R"({"de": 0, "dePasso": 0, "deDesde": 10000000, "tipo": "fade",
                                              "direcao": null, "duracao": 500000, "inicio": 10100000})"));
    EXPECT_EQ(keysOf(m["transicao"]), (std::vector<std::string>{"de", "dePasso", "deDesde", "tipo", "direcao",
                                                                "duracao", "inicio"}));
    show.clock.advance(1s); // played, still kept: sent again as it was
    EXPECT_EQ(message()["transicao"]["inicio"], 10'100'000);

    // On the end screen no slide is shown, yet the position and the slide number stay at the last
    // slide.
    controller.apply(Cmd::next); // the end screen
    m = message();
    EXPECT_TRUE(m["mostra"].is_null());
    EXPECT_EQ(m["fim"], true);
    EXPECT_EQ(m["i"], 2);
    EXPECT_EQ(m["numero"], 3);
    EXPECT_FALSE(m.contains("transicao"));
}

// The presenter's B and W reach the audience's screen, and lifting them does too.
TEST_F(AudienceTest, TheAudienceScreenGoesBlackAndWhiteWithThePresenters)
{
    AudienceStageClock clock(&frames);
    AudienceStageModel model(*controller.state().slideIds, clock);
    int64_t seq = 1;
    // Repeating a command lifts its curtain, while the other command replaces it directly without
    // passing through none.
    const std::pair<Cmd, StageCurtain> steps[] = {
        {Cmd::black, StageCurtain::black}, {Cmd::black, StageCurtain::none}, {Cmd::white, StageCurtain::white},
        {Cmd::black, StageCurtain::black}, {Cmd::white, StageCurtain::white}, {Cmd::white, StageCurtain::none},
    };
    for (const auto& [command, curtain] : steps) {
        controller.apply(command);
        ASSERT_EQ(controller.state().stageFrame().curtain, curtain) << "the presenter's own screen";
        ASSERT_TRUE(model.apply(message(seq++)));
        EXPECT_EQ(model.frame().curtain, curtain) << toString(curtain).toStdString();
        EXPECT_EQ(model.frame(), controller.state().stageFrame());
    }
}

TEST_F(AudienceTest, TheAudienceKeepsOnlyNewerReadableMessagesOfItsDeck)
{
    AudienceStageClock clock(&frames);
    AudienceStageModel model(*controller.state().slideIds, clock);
    int told = 0;
    model.addListener([&] { ++told; });
    EXPECT_EQ(model.frame(), StageFrame{});

    controller.apply(Cmd::laser);
    controller.setPointer({0.5, 0.5});
    show.clock.advance(100ms);
    controller.apply(Cmd::next);
    ASSERT_TRUE(model.apply(message(5)));
    EXPECT_EQ(model.frame(), controller.state().stageFrame());
    EXPECT_EQ(model.state()->number, 3);
    EXPECT_TRUE(model.state()->laserOn);
    EXPECT_EQ(clock.now(), show.clock.now());
    EXPECT_EQ(told, 1);

    EXPECT_FALSE(model.apply(message(5))); // repeated or older: ignored, not counted
    EXPECT_FALSE(model.apply(message(4)));
    EXPECT_EQ(model.unreadable(), 0);

    // Sequence 9 is newer than the accepted 5, so each refusal comes from the damaged field and
    // not from the message's age.
    const auto unreadable = [&](const char* key, Json value) {
        Json m = message(9);
        m[key] = std::move(value);
        EXPECT_FALSE(model.apply(m)) << key;
    };
    unreadable("v", 1); // an old writer: every message would be refused, so say so
    // The deck has 3 slides, so a count of 4 belongs to another deck; likewise, position 3 below
    // lies past the last valid one, 2.
    unreadable("n", 4);
    unreadable("seq", "9");
    unreadable("mostra", 3);
    unreadable("relogio", Json::object());
    EXPECT_FALSE(model.apply(Json::array()));
    // Five damaged fields and one message that is not an object; the repeated and older messages
    // are not counted.
    EXPECT_EQ(model.unreadable(), 6);
    EXPECT_EQ(told, 1);

    // Loose fields fall back instead of refusing the message.
    Json loose = message(10);
    loose["cortina"] = "purple";
    loose["laser"] = Json::array({0.5});
    // Position 7 is out of range and "x" is no number, so just position 0 remains, which is slide
    // s1.
    loose["proximos"] = Json::array({7, 0, "x"});
    loose["transicao"]["tipo"] = 3;
    ASSERT_TRUE(model.apply(loose));
    EXPECT_EQ(model.frame().curtain, StageCurtain::none);
    EXPECT_FALSE(model.frame().pointer);
    EXPECT_EQ(model.frame().prefetch, QStringList{"s1"});
    EXPECT_FALSE(model.frame().transition);
}

TEST_F(AudienceTest, TheAudienceClockFollowsItsSync)
{
    int64_t monotonic = 50'000'000;
    AudienceStageClock clock(&frames, [&] { return monotonic; });
    int ticks = 0;
    clock.addListener([&] { ++ticks; });
    EXPECT_EQ(clock.now(), 0us); // before any sync

    const int owner = 0;
    clock.setActive(&owner, true); // manual mode: no frames asked for
    EXPECT_FALSE(clock.hasPendingFrame());
    clock.sync(StageClockSync::ofManual(3000));
    clock.sync(StageClockSync::ofManual(3000)); // the same value tells nobody
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(clock.now(), 3000us);

    // The time is the monotonic value minus the base: 50,000,000 - 40,000,000 is 10 s. Syncing to
    // a base does not tick by itself; the next frame does.
    clock.sync(StageClockSync::ofBase(40'000'000));
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(clock.now(), 10s);
    monotonic += 16'000; // follows the monotonic clock without messages
    EXPECT_EQ(clock.now(), 10s + 16ms);
    ASSERT_TRUE(clock.hasPendingFrame());
    frames.runFrame();
    EXPECT_EQ(ticks, 2);
    EXPECT_TRUE(clock.hasPendingFrame()); // ticks per frame while an owner needs it
    // The frame already requested still runs and ticks once more, but no further one is asked for.
    clock.setActive(&owner, false);
    frames.runFrame();
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(clock.hasPendingFrame());

    // The monotonic value is now 50,016,000, so the difference would be negative and is held at 0.
    clock.sync(StageClockSync::ofBase(60'000'000)); // a base in the future reads 0
    EXPECT_EQ(clock.now(), 0us);

    // A presenter on a running clock sends its base: both read the same time.
    FrameStageClock presenter(&frames);
    const StageClockSync sync = StageClockSync::of(presenter);
    ASSERT_TRUE(sync.base);
    AudienceStageClock real(&frames);
    real.sync(sync);
    // Read between two readings of the presenter's, so that a pause of this
    // thread between the calls moves the bounds with it.
    const auto before = presenter.now();
    const auto audience = real.now();
    const auto after = presenter.now();
    // The 2 ms margin allows for small differences between the two clocks' readings.
    EXPECT_GE(audience, before - 2ms);
    EXPECT_LE(audience, after + 2ms);
    EXPECT_EQ(sync.toJson(), Json({{"base", *sync.base}}));
}

} // namespace audience_state_test
