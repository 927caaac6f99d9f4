/*
 * Starts the audience's side of a slide show from its command-line arguments and checks what it
 * reports and draws. Runner plays the other end of the "pellavo/audience" channel: it keeps the
 * messages the entry sends and passes requests and states back to it. A test calls start, waits
 * until a message or isReady tells how the opening went, and only then sends requests for measures
 * or captures. Tests that need the shared corpus skip when it is absent. Reading the configuration
 * and computing latencies are checked without a window.
 */
#include "core/app/core_field_values.h"
#include "core/master_edit/footer_ops.h"
#include "core/presentation/stage_copy.h"
#include "desktop/app/audience_entry.h"
#include "desktop/features/presenter_windows/audience_bench.h"
#include "desktop/shared/channel_json.h"
#include "desktop/tests/desktop_support.h"
#include "desktop/tests/themed_window.h"
#include "desktop/tests/program_rest.h"
#include "engine/stage/audience_state.h"
#include "engine/stage/presentation_controller.h"
#include "formats/actor/document_actor.h"
#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/entity/ids.h"
#include "ox_kit/channel/method_channel.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QWidget>

#include <gtest/gtest.h>

namespace audience_entry_test {

using namespace pellavo;
using desktop::AudienceConfig;
using desktop::apptest::spinUntil;

// The arguments are the audience flag followed by one JSON text. An empty result means the
// configuration was refused as a whole.
std::optional<AudienceConfig> configOf(const QString& json)
{
    return AudienceConfig::read({QStringLiteral("--pellavo-publico"), json});
}

TEST(AudienceConfig, NeedsACopyAndAnIntegerSlideCount)
{
    // The rows break the rules one by one: text that does not parse, JSON that is not an object, a
    // copy that is missing, empty or not a text, and a slide count that is fractional or a text.
    for (const char* bad : {"{not json", "[]", "\"text\"", R"({"slides": 3})", R"({"copia": "", "slides": 3})",
                            R"({"copia": "/a.pptx", "slides": 2.5})", R"({"copia": "/a.pptx", "slides": "3"})",
                            R"({"copia": 7, "slides": 3})"})
        EXPECT_FALSE(configOf(QString::fromUtf8(bad))) << bad;
    // The flag without a JSON text is refused, and so is a good JSON text behind another flag.
    EXPECT_FALSE(AudienceConfig::read({QStringLiteral("--pellavo-publico")}));
    EXPECT_FALSE(AudienceConfig::read({QStringLiteral("--other"), R"({"copia": "/a.pptx", "slides": 3})"}));

    // Only the two required keys are given, so the rest of what is checked here are defaults.
    const auto plain = configOf(R"({"copia": "/a.pptx", "slides": 3})");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->copy, QStringLiteral("/a.pptx"));
    EXPECT_EQ(plain->slides, 3);
    // The audience's own defaults: Portuguese, not the editor's English.
    EXPECT_EQ(plain->language, desktop::AppLanguages::portuguese);
    EXPECT_EQ(plain->variant, ox::OxThemeVariant::standard);
    EXPECT_EQ(plain->font, ox::OxFontFamily::notoSans);
    EXPECT_TRUE(plain->hidePointer);
    EXPECT_EQ(plain->platform, QStringLiteral("macOS"));
    EXPECT_FALSE(plain->measure);
    EXPECT_FALSE(plain->substitutes);
}

// A flag of the wrong type keeps its default instead of being converted. The pointer is hidden by
// default and measuring is off, so "false" as a text still hides the pointer, and 1 does not start
// measuring.
TEST(AudienceConfig, FlagsCountOnlyAsRealBooleans)
{
    struct Case {
        const char* extra;
        bool hidePointer;
        bool measure;
    };
    const Case cases[] = {
        {R"("esconderPonteiro": "false")", true, false}, {R"("esconderPonteiro": false)", false, false},
        {R"("esconderPonteiro": 0)", true, false},       {R"("medir": 1)", true, false},
        {R"("medir": "true")", true, false},             {R"("medir": true)", true, true},
    };
    for (const Case& c : cases) {
        const auto config = configOf(QStringLiteral(R"({"copia": "/a.pptx", "slides": 3, %1})").arg(c.extra));
        ASSERT_TRUE(config) << c.extra;
        EXPECT_EQ(config->hidePointer, c.hidePointer) << c.extra;
        EXPECT_EQ(config->measure, c.measure) << c.extra;
    }
    // The substitutes arrive as JSON inside a JSON string, hence the escaped quotes, and are
    // parsed a second time into a map.
    const auto named = configOf(R"({"copia": "/a.pptx", "slides": 3, "idioma": "japanese", "variante": "rose",
        "fonte": "manrope", "plataforma": "linux", "substitutas": "{\"Calibri\": \"Carlito\"}"})");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->language, desktop::AppLanguages::japanese);
    EXPECT_EQ(named->variant, ox::OxThemeVariant::rose);
    EXPECT_EQ(named->font, ox::OxFontFamily::manrope);
    EXPECT_EQ(named->platform, QStringLiteral("linux"));
    ASSERT_TRUE(named->substitutes);
    EXPECT_EQ(named->substitutes->at(QStringLiteral("Calibri")), QStringLiteral("Carlito"));
    // Bad options do not refuse the configuration, unlike a bad copy or slide count. An unknown
    // language or platform falls back to its default, and a map given as an object is ignored.
    const auto unknown = configOf(R"({"copia": "/a.pptx", "slides": 3, "idioma": "klingon", "plataforma": "beos",
        "substitutas": {"Calibri": "Carlito"}})");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->language, desktop::AppLanguages::portuguese);
    EXPECT_EQ(unknown->platform, QStringLiteral("macOS"));
    EXPECT_FALSE(unknown->substitutes); // only a text holds substitutes
}

// The runner's end of "pellavo/audience" in one process: what the entry sends.
struct Runner : desktop::apptest::GuiFirst {
    // window is a QWidget and needs an application, but members are built before this body runs.
    // That is why the application has to come from the base, which is constructed ahead of them.
    Runner()
    {
        desktop::apptest::ensureGuiApp();
        // The handler captures this, so a Runner must stay where it was built and is passed on by
        // reference. Only toMain calls are kept, and every call is answered with true at once.
        ox::MethodChannel(QStringLiteral("pellavo/audience"), &toRunner).setMethodCallHandler([this](const ox::MethodCall& c) {
            if (c.method == QLatin1String("toMain"))
                toMain.push_back(c.arguments.toMap());
            return model::Future<QVariant>::ready(QVariant(true));
        });
    }
    // Goes out through the second messenger, since each of the two carries the calls of one
    // direction.
    void fromMain(const QVariant& message)
    {
        (void)ox::MethodChannel(QStringLiteral("pellavo/audience"), &toLibrary)
            .invokeMethod(nullptr, QStringLiteral("fromMain"), message);
    }
    ox::BinaryMessenger toRunner;
    ox::BinaryMessenger toLibrary;
    std::vector<QVariantMap> toMain;
    QWidget window;
};

TEST(AudienceEntry, WithoutAConfigurationItFailsWithArgumentsAndShowsNothing)
{
    // Declared before the entry, so it is destroyed after it. The entry is given pointers to both
    // messengers and the window, which have to outlive it.
    Runner r;
    desktop::AudienceEntry entry(&r.toRunner, &r.window, &r.toLibrary);
    entry.start({QStringLiteral("--pellavo-publico"), QStringLiteral("{bad")});
    // Nothing is awaited: arguments that cannot be read are reported before start returns.
    ASSERT_EQ(r.toMain.size(), 1u);
    EXPECT_EQ(r.toMain[0], (QVariantMap{{"t", "falhou"}, {"motivo", "argumentos"}}));
    EXPECT_EQ(entry.stage(), nullptr);
}

TEST(AudienceEntry, TheCopyOpensOnlyOnceTheInterfaceFontIsReadiedAndAFailedFaceStopsNothing)
{
    desktop::apptest::ensureGuiApp();
    // Both outcomes of loading the fonts have to lead to the same next step, opening the copy.
    for (const bool facesLoad : {true, false}) {
        Runner r;
        desktop::AudienceEntry entry(&r.toRunner, &r.window, &r.toLibrary);
        // The test keeps the promise and so decides when the fonts count as loaded. Until then an
        // opening would come too early.
        model::Promise<void> faces;
        std::vector<std::pair<ox::OxFontFamily, std::vector<int>>> asked;
        // Set before start, because start is what asks for the faces.
        entry.setFontPreloader([&](ox::OxFontFamily family, const std::vector<int>& weights) {
            asked.emplace_back(family, weights);
            return faces.future();
        });
        // The copy does not exist, so opening it can only end in "unreadable". That message serves
        // as the sign that the opening was attempted.
        entry.start({QStringLiteral("--pellavo-publico"),
                     R"({"copia": "/nowhere/palco-x.pptx", "slides": 1, "fonte": "manrope"})"});
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].first, ox::OxFontFamily::manrope);
        EXPECT_EQ(asked[0].second, desktop::AppearanceSettings::kPreloadWeights);
        // An early open of the missing copy fails before the program rests.
        EXPECT_FALSE(desktop::apptest::untilDoneOrRested([&] { return !r.toMain.empty(); }))
            << "the copy was opened before the faces were ready";
        if (facesLoad)
            faces.complete();
        else
            faces.fail(std::runtime_error("no face"));
        // The promise is settled by now, kept or broken, and the failure of the missing copy has
        // to arrive in both cases.
        spinUntil([&] { return !r.toMain.empty(); });
        EXPECT_EQ(r.toMain[0].value("motivo"), QVariant("unreadable"));
    }
}

// Gives an empty string when the deck is not there, on which the callers skip their test.
QString corpusDeck()
{
    const QString path = QStringLiteral(PELLAVO_SHARED_DATA "/pptx-corpus/features__steps__test_files__shp-shapes.pptx");
    return QFileInfo::exists(path) ? path : QString();
}

// Blocks until the deck is open, then counts the slides listed by its root. A document without a
// root gives -1, so the caller's check for more than 0 covers that too.
int slidesOf(const QString& path)
{
    const model::Presentation document = formats::DocumentActor::spawn()->open(path).result.get().presentation;
    const auto root = document.find<model::DocumentRoot>(model::Presentation::rootId());
    return root ? int(root->slideIds().size()) : -1;
}

TEST(AudienceEntry, OpensTheCopyShowsItsFirstSlideAndReportsReadyOrTheCopysProblem)
{
    desktop::apptest::ensureGuiApp();
    const QString deck = corpusDeck();
    if (deck.isEmpty())
        GTEST_SKIP() << "the shared corpus is absent";
    const int slides = slidesOf(deck);
    ASSERT_GT(slides, 0);
    // extra is placed inside the object right after the slide count, so text that is not empty has
    // to begin with a comma.
    const auto config = [&](int count, const char* extra) {
        return QStringList{QStringLiteral("--pellavo-publico"),
                           QStringLiteral(R"({"copia": "%1", "slides": %2%3})").arg(deck).arg(count).arg(extra)};
    };
    {
        Runner r;
        desktop::AudienceEntry entry(&r.toRunner, &r.window, &r.toLibrary);
        // The deck opens but has one slide fewer than announced, so the entry reports "mismatch"
        // and shows no stage.
        entry.start(config(slides + 1, ""));
        spinUntil([&] { return !r.toMain.empty(); });
        EXPECT_EQ(r.toMain[0], (QVariantMap{{"t", "falhou"}, {"motivo", "mismatch"}}));
        EXPECT_EQ(entry.stage(), nullptr);
    }
    {
        Runner r;
        desktop::AudienceEntry entry(&r.toRunner, &r.window, &r.toLibrary);
        entry.start({QStringLiteral("--pellavo-publico"), R"({"copia": "/nowhere/palco-x.pptx", "slides": 1})"});
        spinUntil([&] { return !r.toMain.empty(); });
        EXPECT_EQ(r.toMain[0].value("t"), QVariant("falhou"));
        EXPECT_EQ(r.toMain[0].value("motivo"), QVariant("unreadable"));
    }
    Runner r;
    r.window.resize(960, 540);
    r.window.show();
    desktop::AudienceEntry entry(&r.toRunner, &r.window, &r.toLibrary);
    entry.start(config(slides, R"(, "esconderPonteiro": "false")"));
    spinUntil([&] { return !r.toMain.empty(); });
    // Stops the test if the entry failed, and prints the reason it gave, since the checks below
    // need a stage.
    ASSERT_EQ(r.toMain[0].value("t"), QVariant("pronto")) << r.toMain[0].value("motivo").toString().toStdString();
    EXPECT_EQ(r.toMain[0].value("slides").toLongLong(), slides);
    EXPECT_GE(r.toMain[0].value("ms").toLongLong(), 0);
    EXPECT_TRUE(entry.isReady());
    ASSERT_NE(entry.stage(), nullptr);
    EXPECT_EQ(entry.stage()->size(), r.window.size());
    EXPECT_EQ(r.window.cursor().shape(), Qt::BlankCursor); // the text "false" is no flag
    // A state of another version is refused and counted.
    r.fromMain(QVariantMap{{"t", "estado"}, {"v", 1}, {"seq", 1}});
    r.fromMain(QVariantList{1, 2});
    EXPECT_EQ(entry.rejectedMessages(), 2);
}

TEST(AudienceEntry, AMeasuredAudienceLogsItsPaintsBySeqAndAnswersEachRequestWithTheNewOnes)
{
    desktop::apptest::ensureGuiApp();
    const QString deck = corpusDeck();
    if (deck.isEmpty())
        GTEST_SKIP() << "the shared corpus is absent";
    const model::Presentation document = formats::DocumentActor::spawn()->open(deck).result.get().presentation;
    const auto root = document.find<model::DocumentRoot>(model::Presentation::rootId());
    // The state sent later shows the slide at index 1, so the deck needs at least two.
    ASSERT_TRUE(root && root->slideIds().size() >= 2);
    // Hands back an entry that is already ready. The Runner comes from the caller, because the
    // entry keeps using its window and messengers after this returns.
    const auto start = [&](Runner& r, bool measure) {
        r.window.resize(480, 270);
        r.window.show();
        auto entry = std::make_unique<desktop::AudienceEntry>(&r.toRunner, &r.window, &r.toLibrary);
        entry->start({QStringLiteral("--pellavo-publico"),
                      QStringLiteral(R"({"copia": "%1", "slides": %2, "medir": %3})")
                          .arg(deck)
                          .arg(root->slideIds().size())
                          .arg(measure ? "true" : "false")});
        spinUntil([&] { return entry->isReady(); });
        return entry;
    };
    // Builds the state for the second slide under the given seq, with a manual clock at 0, and
    // converts it from JSON to the form the channel carries.
    const auto second = [&](int64_t seq) {
        engine::PresentationState state = engine::PresentationController::initialState(document, {}, {});
        state.index = 1;
        return desktop::channelValueOfJson(state.wireState(engine::StageClockSync::ofManual(0), seq));
    };
    const QVariantMap measureRequest{{"t", "medir"}};
    {
        Runner r;
        auto entry = start(r, false);
        r.fromMain(measureRequest);
        // The single message is the one that reported the audience ready, so the request was
        // passed over.
        EXPECT_EQ(r.toMain.size(), 1u) << "unmeasured: no answer, only the ready";
    }
    Runner r;
    auto entry = start(r, true);
    // Taken before the state is sent and from the monotonic clock, so the paint that follows
    // cannot carry an earlier time.
    const int64_t before = engine::StageClockSync::monotonicMicros();
    r.fromMain(second(1));
    // Asks again and again until an answer holds a paint of seq 1. Each answer empties the log, so
    // the last one has to be kept for the checks below, and earlier ones are cleared away to leave
    // exactly one message.
    spinUntil([&] {
        r.toMain.clear();
        r.fromMain(measureRequest);
        if (r.toMain.empty())
            return false;
        const auto paints = desktop::jsonOfChannelValue(r.toMain.back())["dados"]["pinturas"];
        return std::any_of(paints.begin(), paints.end(), [](const auto& p) { return p[0] == 1; });
    });
    ASSERT_EQ(r.toMain.size(), 1u);
    const auto answer = desktop::jsonOfChannelValue(r.toMain.back());
    EXPECT_EQ(answer["t"], "medidas");
    const auto& paints = answer["dados"]["pinturas"];
    ASSERT_FALSE(paints.empty());
    const auto& last = paints.back();
    EXPECT_EQ(last[0], 1) << "the seq of the state shown";
    EXPECT_GE(last[1].get<int64_t>(), before);
    // Two keys are pressed at the same time, for seq 1 and seq 2. No paint reached seq 2, so only
    // the first yields a figure.
    const std::vector<double> figures = desktop::audienceLatencies({{before, 1}, {before, 2}}, paints);
    ASSERT_EQ(figures.size(), 1u) << "seq 2 was never painted";
    EXPECT_GE(figures[0], 0.0);
    // The next request holds only what was painted since.
    r.toMain.clear();
    // Answers arrive before fromMain returns, so the message can be checked without waiting.
    r.fromMain(measureRequest);
    ASSERT_EQ(r.toMain.size(), 1u);
    EXPECT_TRUE(desktop::jsonOfChannelValue(r.toMain.back())["dados"]["pinturas"].empty());

    // A capture into a folder that does not exist yet, with the media runs (none here).
    QTemporaryDir dir;
    // Neither "new" nor "deeper" exists in the fresh folder, so the capture has to create them
    // before it can save.
    const QString shot = dir.filePath(QStringLiteral("new/deeper/publico.png"));
    r.toMain.clear();
    r.fromMain(QVariantMap{{"t", "capturar"}, {"caminho", shot}});
    ASSERT_EQ(r.toMain.size(), 1u);
    const auto captured = desktop::jsonOfChannelValue(r.toMain.back())["dados"];
    EXPECT_EQ(captured["captura"], shot.toStdString());
    EXPECT_EQ(captured["largura"], 480);
    EXPECT_EQ(captured["altura"], 270);
    EXPECT_TRUE(captured["palco"].is_array() && captured["palco"].empty());
    const QImage picture(shot);
    ASSERT_EQ(picture.size(), QSize(480, 270));
    // Samples the middle of the picture, where a frame that was never drawn would be black, with a
    // lightness of 0.
    EXPECT_GT(picture.pixelColor(240, 135).lightness(), 0) << "the slide, not an empty black frame";
    // Without a view there is still an answer, but its "captura" is not a path.
    EXPECT_FALSE(desktop::captureAudienceView(nullptr, shot)->at("captura").is_string());
}

// The audience draws the footer's date as the presenter's editor does: an automatic
// date shows today's date in the presenter's language, exactly as the same date
// typed as fixed text draws, and a hidden date draws nothing there.
TEST(AudienceEntry, AnAutomaticDateShowsTodayAsItsFixedTextWould)
{
    desktop::apptest::ensureGuiApp();
    // The slide has the proportions 16:9, like the 640 by 360 window used for the captures.
    const model::Presentation blank = desktop::apptest::themeLibrary()->newPresentation(
        QStringLiteral("en"), model::SlideSize{12192000, 6858000}, QStringLiteral("papel"), core::ThemeVariant::light);
    const QStringList slides = blank.require<model::DocumentRoot>(model::Presentation::rootId())->slideIds();
    ASSERT_FALSE(slides.isEmpty());
    // Formatted for English because the audience is started with "idioma": "english". With another
    // language the two dates could differ in form although the day is the same.
    const QString today = core::CoreFieldValues::shortDate(
        QLocale(desktop::localeTagOf(desktop::AppLanguages::english)).name(), QDate::currentDate());
    QTemporaryDir dir;
    const auto capture = [&](const QString& name, const core::FooterSettings& footer) {
        // The same seed for each deck gives the same ids, so the decks differ only in their
        // footers.
        const auto ids = model::RandomIdSource::seeded(7);
        model::DocumentState state(blank);
        // There may be nothing to change, and then the blank deck is saved as it stands.
        const auto change = core::FooterOps::apply(blank, {slides.first()}, footer, *ids, core::FooterShape::objects);
        if (change)
            state.apply(*change);
        const QString deck = dir.filePath(name + QStringLiteral(".pptx"));
        // get() waits until the deck is written, so the audience started below finds the whole
        // file.
        const auto written =
            formats::DocumentActor::spawn()->create(deck, {QStringLiteral("pptx"), state.current(), {}, {}}).result.get();
        EXPECT_TRUE(written.presentation.find<model::DocumentRoot>(model::Presentation::rootId())) << name.toStdString();
        Runner r;
        r.window.resize(640, 360);
        r.window.show();
        desktop::AudienceEntry entry(&r.toRunner, &r.window, &r.toLibrary);
        entry.start({QStringLiteral("--pellavo-publico"),
                     QStringLiteral(R"({"copia": "%1", "slides": %2, "idioma": "english"})").arg(deck).arg(slides.size())});
        spinUntil([&] { return entry.isReady(); });
        const QString shot = dir.filePath(name + QStringLiteral(".png"));
        r.fromMain(QVariantMap{{"t", "capturar"}, {"caminho", shot}});
        // All captures are brought to one pixel format so that == compares what was drawn. A
        // capture that was not saved gives a null image, which the size checks catch.
        return QImage(shot).convertToFormat(QImage::Format_RGB32);
    };
    // Showing the date without a text makes it automatic, adding a text fixes it, and false hides
    // it.
    const QImage automatic = capture(QStringLiteral("automatic"), core::FooterSettings{true});
    const QImage fixed = capture(QStringLiteral("fixed"), core::FooterSettings{true, today});
    const QImage hidden = capture(QStringLiteral("hidden"), core::FooterSettings{false});
    ASSERT_EQ(automatic.size(), QSize(640, 360));
    ASSERT_EQ(fixed.size(), automatic.size());
    ASSERT_EQ(hidden.size(), automatic.size());
    // Without this, the equality below would also hold for a slide that draws no date at all.
    EXPECT_NE(fixed, hidden) << "the theme's slide shows a date box";
    EXPECT_EQ(automatic, fixed) << "the automatic date draws today's date, " << today.toStdString();
}

TEST(AudienceBench, LatenciesTakeTheFirstPaintAtOrAfterTheKeysSeqAndPercentilesByRank)
{
    // A row begins with the seq and the time in microseconds. The text "odd" and the row [2],
    // which has no time, have to be passed over.
    const auto paints = nlohmann::ordered_json::parse(R"([[0, 900, 1, 0], [1, 1500, 2, 0], [1, 1400, 3, 1],
        [3, 5000, 4, 0], "odd", [2]])");
    // The key at 1000 for seq 1 takes the paint at 1400, though 1500 is listed first: 400
    // microseconds, or 0.4 ms. For seq 2 the paint of seq 3 at 5000 counts, giving 4.0. The key at
    // 6000 comes after all paints and gives no figure.
    const std::vector<double> figures = desktop::audienceLatencies({{1000, 1}, {1000, 2}, {6000, 3}}, paints);
    EXPECT_EQ(figures, (std::vector<double>{0.4, 4.0})) << "seq 2 counts the paint of 3; a paint before the key never";
    EXPECT_FALSE(desktop::medianAndP90({}));
    std::vector<double> ten;
    // Fed from 10 down to 1, so the ranks come out right only if the function sorts.
    for (int i = 10; i >= 1; --i)
        ten.push_back(i);
    // With ten values the median is the upper of the two middle ones, 6, and not their mean of
    // 5.5. The 90th percentile is the ninth value.
    EXPECT_EQ(desktop::medianAndP90(ten), std::make_pair(6.0, 9.0));
    EXPECT_EQ(desktop::medianAndP90({7}), std::make_pair(7.0, 7.0));
}

} // namespace audience_entry_test
