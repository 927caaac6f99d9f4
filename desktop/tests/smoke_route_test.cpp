// The smoke route's own rules, without a window: how steps are timed, named,
// reported and judged, and that a window that never draws cannot hold it.
#include "desktop/app/dev/smoke_route.h"
#include "desktop/tests/desktop_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <stdexcept>

namespace pellavo::desktop {
namespace {

// Frames that never come and timers that run out at once, counted.
struct Stalled {
    std::vector<int> delays;
    // Kept pending on purpose: nothing completes these promises, so a wait on one can end only
    // through its timer.
    std::vector<model::Promise<void>> frames;

    DevFrameWaits waits()
    {
        // Both callbacks capture this, so a Stalled has to outlive every route that was given its
        // waits.
        return {[this] {
                    frames.emplace_back();
                    return frames.back().future();
                },
                [this](int ms) {
                    delays.push_back(ms);
                    model::Promise<void> later;
                    // The asked delay is only recorded; the timer fires on the next pass of the
                    // event loop and completes the future returned below, so a 500 ms wait costs
                    // the test no real time.
                    QTimer::singleShot(0, [later]() mutable { later.complete(); });
                    return later.future();
                }};
    }
};

DevJson readReport(const QString& folder)
{
    QFile in(folder + "/smoke.json");
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. A file that did
    // not open then gives empty text, on which parse throws.
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    return DevJson::parse(in.readAll().toStdString());
}

TEST(SmokeRoute, CaptureNamesBreakAtEveryCharacterOutsideLettersAndDigits)
{
    // The position is padded to two digits, letters are lowered, and a run of other characters
    // becomes a single dash: ", " in the second case and " ." in the third each give one. Accented
    // letters count as outside too, so "avançar" turns into "avan-ar".
    const std::vector<std::pair<QString, QString>> cases = {
        {"inicio", "01-inicio"},
        {"slide, forma, texto e imagem", "03-slide-forma-texto-e-imagem"},
        {"salvar em .odp, fechar e reabrir", "04-salvar-em-odp-fechar-e-reabrir"},
        {"apresentar, avançar dois e sair", "07-apresentar-avan-ar-dois-e-sair"},
        {"o vídeo e o PDF de entrada", "10-o-v-deo-e-o-pdf-de-entrada"},
        {"a segunda instância com um arquivo", "11-a-segunda-inst-ncia-com-um-arquivo"},
    };
    // Paired with the cases by index, so both lists must keep the same length and order.
    const std::vector<int> positions = {1, 3, 4, 7, 10, 11};
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(SmokeRoute::captureName(positions[i], cases[i].first), cases[i].second);
}

TEST(SmokeRoute, StepsAreReportedInOrderAndAPlantedNetworkAttemptFailsTheRun)
{
    apptest::ensureGuiApp();
    QTemporaryDir dir;
    Stalled stalled;
    int attempts = 0;
    SmokeRoute::Services services;
    services.config.folder = dir.path();
    services.waits = stalled.waits();
    // Reads the counter through a reference, so a change to attempts after the route is built
    // still reaches its next report.
    services.networkAttempts = [&attempts] { return attempts; };
    SmokeRoute route(services);

    route.step("inicio", [] { return DevJson{{"abriu", true}, {"ms", 7}}; },
               [](const DevJson& a) { return a.at("abriu").get<bool>(); });
    // A throwing action and a check that meets the wrong shape both fail with "erro".
    route.step("quebra", []() -> DevJson { throw std::runtime_error("x"); }, [](const DevJson&) { return true; });
    // The action itself succeeds; get<int>() on the text "dois" is what throws. The step fails but
    // keeps the fields the action returned, as the last check on steps[2] shows.
    route.step("forma", [] { return DevJson{{"slides", "dois"}}; },
               [](const DevJson& a) { return a.at("slides").get<int>() == 2; });

    EXPECT_FALSE(route.writeReport());
    DevJson report = readReport(dir.path());
    std::vector<std::string> keys;
    for (auto it = report.begin(); it != report.end(); ++it)
        keys.push_back(it.key());
    // The list is compared in order, which works because DevJson keeps keys as inserted; sorted
    // keys would put "capture" first.
    EXPECT_EQ(keys, (std::vector<std::string>{"opened", "ok", "capture", "networkAttempts", "os", "version", "etapas"}));
    EXPECT_EQ(report["os"], "linux");
    EXPECT_EQ(report["opened"], true);
    EXPECT_TRUE(report["capture"].is_null()); // no window to capture
    const DevJson& steps = report["etapas"];
    ASSERT_EQ(steps.size(), 3u);
    // The action's "ms" takes the place of the step's own.
    EXPECT_EQ(steps[0].dump(), R"({"etapa":"inicio","ok":true,"ms":7,"captura":null,"abriu":true})");
    EXPECT_EQ(steps[1]["ok"], false);
    EXPECT_TRUE(steps[1].contains("erro"));
    EXPECT_EQ(steps[2]["ok"], false);
    EXPECT_TRUE(steps[2].contains("erro"));
    EXPECT_EQ(steps[2]["slides"], "dois");

    // All passed: the verdict then follows the network guard's record alone.
    SmokeRoute clean(services);
    // Built from the same services, so its report replaces the first route's smoke.json in the
    // shared folder.
    clean.step("inicio", [] { return DevJson{{"abriu", true}}; }, [](const DevJson&) { return true; });
    EXPECT_TRUE(clean.writeReport());
    EXPECT_EQ(readReport(dir.path())["ok"], true);
    // No step is added or run again: the second writeReport asks for the count anew, and 1 attempt
    // alone turns the verdict.
    attempts = 1;
    EXPECT_FALSE(clean.writeReport());
    report = readReport(dir.path());
    EXPECT_EQ(report["ok"], false);
    EXPECT_EQ(report["networkAttempts"], 1);
}

TEST(SmokeRoute, AWindowThatNeverDrawsHoldsEachFrameWaitForHalfASecondAtMost)
{
    apptest::ensureGuiApp();
    Stalled stalled;
    SmokeRoute::Services services;
    services.waits = stalled.waits();
    SmokeRoute route(services);
    route.settleFrames(6);
    EXPECT_EQ(stalled.frames.size(), 6u);
    // Still pending after settleFrames has returned, which shows that the timers and not the
    // frames let it go on.
    for (const auto& p : stalled.frames)
        EXPECT_FALSE(p.future().isDone());
    // One limit per frame, so with real timers six frames that never come would cost 6 * 500 ms =
    // 3 s.
    EXPECT_EQ(stalled.delays, std::vector<int>(6, 500));
}

TEST(SmokeRoute, TheTwoScreenCheckWantsEveryConditionAndPassesWhereItDoesNotApply)
{
    const DevJson good = {{"apresentou", true}, {"duasJanelas", true},   {"chegou", "dual"},
                          {"publicoPronto", true}, {"caiu", "displayGone"}, {"estadosMandados", 2},
                          {"depoisDeDesligar", "fellBack"}, {"mesmoSlide", true}, {"saiu", true}};
    EXPECT_TRUE(smokeDualScreensPassed(good));
    EXPECT_TRUE(smokeDualScreensPassed({{"naoSeAplica", "sem monitores de mentira (PELLAVO_FAKE_DISPLAYS)"}}));
    EXPECT_FALSE(smokeDualScreensPassed({{"apresentou", false}}));
    // Each entry breaks one field of the good record. The nullptr becomes a JSON null, standing
    // for a count that was not obtained, and must fail the check without throwing.
    const std::vector<std::pair<const char*, DevJson>> spoilers = {
        {"chegou", "preparing"}, {"publicoPronto", false}, {"estadosMandados", 1}, {"estadosMandados", nullptr},
        {"depoisDeDesligar", "dual"}, {"mesmoSlide", false}, {"saiu", false}};
    for (const auto& [key, value] : spoilers) {
        // A fresh copy each time, so that no earlier spoiler can be the cause of the failure.
        DevJson spoiled = good;
        spoiled[key] = value;
        EXPECT_FALSE(smokeDualScreensPassed(spoiled)) << key;
    }
}

TEST(SmokeRoute, TheInsertedPictureIsABlueFieldWithAWhiteDisc)
{
    const QImage picture = QImage::fromData(SmokeRoute::smokePicture(), "PNG");
    ASSERT_EQ(picture.size(), QSize(64, 48));
    EXPECT_EQ(picture.pixel(2, 2), 0xFF2F6FEDu);
    EXPECT_EQ(picture.pixel(32, 24), 0xFFFFFFFFu);
    // 16 below the centre, at y = 40, the field shows again, so the disc's radius is under 16.
    EXPECT_EQ(picture.pixel(32, 24 + 16), 0xFF2F6FEDu);
}

} // namespace
} // namespace pellavo::desktop
