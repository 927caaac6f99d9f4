/*
 * Checks the presentation windows from three positions: the runner's host, the library's channel
 * and the audience process's own runner. In `Sides` two messengers are crossed, so a call made on
 * the library's channel travels through the codec to the host, and the host's notices travel back
 * on the other one. A screen layout is placed in the environment during static initialisation; the
 * geometry checks take their numbers from it and are skipped when the platform gives fewer than
 * two screens. The audience tests start a real second process or speak over a real wire. What
 * arrives from there needs the event loop, so those tests spin until a condition holds before they
 * check it.
 */
#include "desktop/shared/channel_json.h"
#include "desktop/shared/presentation_windows_channel.h"
#include "desktop/tests/desktop_support.h"
#include "engine/stage/audience_wire.h"
#include "model/tests/child_signal.h"
#include "ox_kit/channel/method_channel.h"
#include "runner/host/audience_runner.h"
#include "runner/host/presentation_windows_host.h"

#include <QFile>
#include <QPointer>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include <csignal>

namespace presentation_windows_test {

using namespace pellavo;
using desktop::apptest::spinUntil;
using Json = nlohmann::ordered_json;

// Two offscreen screens: the primary, and a smaller one to its right standing 300
// pixels higher. Set before the first application of this executable starts.
const bool kScreensSet = [] {
    // Static, because the folder has to outlive this initialiser: Qt reads the file only when the
    // application starts, and a local folder would be deleted by then.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("screens.json"));
    QFile file(path);
    // A failure leaves `kScreensSet` false, which the first display test asserts on, so a missing
    // layout is not mistaken for a platform with one screen.
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(R"({"screens": [
        {"name": "Primary", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "Side", "x": 1920, "y": -300, "width": 1280, "height": 720, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 2}
    ]})");
    // Closing flushes the text to disk before its path is handed to the platform.
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toUtf8());
    return true;
}();

// The host hears the library on `toRunner` and calls it on `toLibrary`; the library's channel is
// given the same two the other way round. The messengers are declared first, so they outlive both
// ends. The host serves nothing until `attached()` is called.
struct Sides {
    Sides() { desktop::apptest::ensureGuiApp(); }
    ox::BinaryMessenger toLibrary;
    ox::BinaryMessenger toRunner;
    runner::PresentationWindowsChannel host{&toLibrary, QStringLiteral(PELLAVO_PROGRAM)};
    desktop::PresentationWindowsChannel library{&toRunner, &toLibrary};
    Sides& attached()
    {
        host.attach(toRunner);
        return *this;
    }
};

// Only the identifier is filled in. The bounds keep their default, which is what separates an
// unknown display from a simulated one in the placement test.
engine::PresentationDisplay displayNamed(const QString& id)
{
    engine::PresentationDisplay display;
    display.id = id;
    return display;
}

// Gives null for an index past the last screen. The callers that dereference the result check for
// two screens first.
QScreen* screenAt(int index)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    return index < screens.size() ? screens[index] : nullptr;
}

TEST(RunnerDisplays, ListsEveryScreenPrimaryFirstWithYDownFromThePrimarysTop)
{
    ASSERT_TRUE(kScreensSet);
    Sides s;
    s.attached();
    if (QGuiApplication::screens().size() < 2)
        GTEST_SKIP() << "the offscreen platform gave one screen";
    QWidget window;
    // The side screen spans x 1920 to 3200 and y -300 to 420, so this window lies wholly inside
    // it. That makes the side screen the one reported under "app".
    window.setGeometry(QRect(2000, -200, 400, 300)); // on the side screen
    window.show();
    s.host.setMainWindow(&window);

    const QVariantMap map = runner::displaySetupMap(&window);
    const QVariantList displays = map.value("displays").toList();
    ASSERT_EQ(displays.size(), 2);
    const QVariantMap primary = displays[0].toMap(), side = displays[1].toMap();
    EXPECT_TRUE(primary.value("primary").toBool());
    EXPECT_FALSE(side.value("primary").toBool());
    EXPECT_NE(primary.value("id"), side.value("id"));
    EXPECT_EQ(side.value("x").toDouble(), 1920);
    // Coordinates grow downwards from the primary's top, so a screen standing 300 pixels higher
    // has a negative y.
    EXPECT_EQ(side.value("y").toDouble(), -300); // above the primary's top
    EXPECT_EQ(side.value("w").toDouble(), 1280);
    EXPECT_EQ(side.value("h").toDouble(), 720);
    EXPECT_EQ(side.value("scale").toDouble(), 2);
    EXPECT_EQ(map.value("separateSpaces"), QVariant(false));
    EXPECT_EQ(map.value("app").toString(), side.value("id").toString());

    // What the library decodes from the same call.
    const engine::DisplaySetup setup = s.library.displays();
    ASSERT_EQ(setup.displays.size(), 2u);
    EXPECT_EQ(setup.displays[1].id, side.value("id").toString());
    EXPECT_EQ(setup.displays[1].bounds, QRectF(1920, -300, 1280, 720));
    EXPECT_EQ(setup.displays[1].dpr, 2);
    EXPECT_TRUE(setup.displays[0].primary);
    EXPECT_EQ(setup.app, side.value("id").toString());
    EXPECT_EQ(s.library.separateSpaces(), std::optional<bool>(false));
    // The same id finds the same screen.
    EXPECT_EQ(runner::screenOfDisplay(side.value("id").toString()), screenAt(1));
    // An unknown identifier gives null and does not fall back to the primary screen.
    EXPECT_EQ(runner::screenOfDisplay(QStringLiteral("nowhere")), nullptr);

    // A change of the screens reaches the library as a whole set-up.
    std::vector<engine::DisplaySetup> changes;
    s.library.subscribe([&](const engine::DisplaySetup& d) { changes.push_back(d); }, {});
    s.host.screensChanged();
    // One change gives one notice carrying the complete set-up, equal to the one queried before
    // because the screens did not really change.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], setup);
}

// The frame to go back to is taken at the first placement and kept through later ones until a
// restore uses it. The steps below depend on each other's order.
TEST(RunnerDisplays, PlacesThePresenterAndRestoresTheFrameBeforeTheFirstPlacement)
{
    Sides s;
    s.attached();
    if (QGuiApplication::screens().size() < 2)
        GTEST_SKIP() << "the offscreen platform gave one screen";
    const QString primary = runner::displayIdOf(*screenAt(0)), side = runner::displayIdOf(*screenAt(1));

    // Without a window nothing is placed, and a restore answers null.
    EXPECT_FALSE(s.library.placePresenter(displayNamed(side)));
    QWidget window;
    const QRect start(100, 120, 800, 500);
    window.setGeometry(start);
    window.show();
    s.host.setMainWindow(&window);
    // A restore with no placement before it must leave the window where it is.
    s.library.restorePresenter(); // nothing placed: nothing moves
    EXPECT_EQ(window.geometry(), start);

    EXPECT_TRUE(s.library.placePresenter(displayNamed(side)));
    // The presenter fills the available area, which leaves out panels and docks; the audience
    // window, by contrast, covers the screen's full geometry.
    EXPECT_EQ(window.geometry(), screenAt(1)->availableGeometry());
    EXPECT_TRUE(s.library.placePresenter(displayNamed(primary)));
    EXPECT_EQ(window.geometry(), screenAt(0)->availableGeometry());
    s.library.restorePresenter();
    // Two placements came before this restore. Had the second one saved its frame too, the window
    // would return to the side screen and not to (100, 120).
    EXPECT_EQ(window.geometry(), start);

    // An unknown display answers false but the frame before it is kept; a simulated
    // one (unknown, with bounds) places the window at its bounds.
    EXPECT_FALSE(s.library.placePresenter(displayNamed(QStringLiteral("gone"))));
    engine::PresentationDisplay simulated = displayNamed(QStringLiteral("falso-1"));
    simulated.bounds = QRectF(40, 30, 640, 480);
    EXPECT_TRUE(s.library.placePresenter(simulated));
    EXPECT_EQ(window.geometry(), QRect(40, 30, 640, 480));
    s.library.restorePresenter();
    EXPECT_EQ(window.geometry(), start);
    // The restore above used up the kept frame, so this placement has to take a new one for the
    // next restore to work.
    EXPECT_TRUE(s.library.placePresenter(displayNamed(side)));
    s.library.restorePresenter();
    EXPECT_EQ(window.geometry(), start);

    // Full screen: neither placed nor moved back.
    window.showFullScreen();
    const QRect full = window.geometry();
    // A window in full screen is refused outright, and its geometry has to stay as it was.
    EXPECT_FALSE(s.library.placePresenter(displayNamed(side)));
    EXPECT_EQ(window.geometry(), full);
}

TEST(RunnerDisplays, MemoryReadingsAreTheProcesssOwn)
{
    Sides s;
    s.attached();
    const std::optional<int64_t> resident = s.library.memory();
    ASSERT_TRUE(resident);
    // 2 << 20 is 2 MiB, a low floor that only rules out a reading in the wrong unit or of nearly
    // nothing.
    EXPECT_GT(*resident, 2 << 20); // a Qt application writes megabytes of its own
    {
        // Freshly mapped private pages count once touched (mapped here, so no
        // page the allocator had already touched is reused).
        constexpr size_t kBytes = 32 << 20;
        void* held = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(held, MAP_FAILED);
        // Anonymous pages take up memory only once written, so the whole block is filled before
        // the second reading, and that reading comes before the unmapping.
        std::memset(held, 1, kBytes);
        const std::optional<int64_t> grown = s.library.memory();
        ::munmap(held, kBytes);
        ASSERT_TRUE(grown);
        // 32 MiB were touched and 24 MiB are demanded; the 8 MiB between them absorb whatever else
        // the process gives back meanwhile.
        EXPECT_GE(*grown - *resident, 24 << 20);
    }
    {
        // Pages read from a file into a private mapping are not counted: the kernel
        // may drop them at any moment and read them again, so with them the figure
        // could fall while the process grew.
        constexpr qsizetype kBytes = 32 << 20;
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("pages.bin")));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(file.write(QByteArray(kBytes, '\x5a')), kBytes);
        ASSERT_TRUE(file.flush());
        // Pages still waiting to be written back are dirty and could be counted differently, so
        // the file is synchronised before it is mapped.
        ASSERT_EQ(::fsync(file.handle()), 0); // written back: its pages are clean
        void* mapped = ::mmap(nullptr, size_t(kBytes), PROT_READ, MAP_PRIVATE, file.handle(), 0);
        ASSERT_NE(mapped, MAP_FAILED);
        // Read after mapping but before touching, so that only the loop below can account for a
        // difference.
        const std::optional<int64_t> start = s.library.memory();
        unsigned sum = 0;
        // One byte from each 4096 is enough to bring its page in: 32 MiB make 8192 reads. The
        // volatile access keeps the compiler from dropping them.
        for (qsizetype at = 0; at < kBytes; at += 4096)
            sum += static_cast<const volatile unsigned char*>(mapped)[at];
        const std::optional<int64_t> read = s.library.memory();
        ::munmap(mapped, size_t(kBytes));
        // Each byte is 0x5a, or 90, so the sum is 8192 x 90 = 737,280. It proves that the pages
        // were really read.
        EXPECT_EQ(sum, unsigned(kBytes / 4096) * 0x5a);
        ASSERT_TRUE(start && read);
        // Counting the file's pages would add about 32 MiB; less than 8 MiB leaves room for
        // unrelated growth only.
        EXPECT_LT(*read - *start, 8 << 20) << "clean pages of a file counted";
    }
    const std::optional<int64_t> before = s.library.mallocInUse();
    ASSERT_TRUE(before);
    // Held through a volatile pointer: a compiler may drop an allocation nothing reads.
    char* volatile block = new char[8 << 20];
    block[0] = 1;
    // Taken while the block is still held. The allocator's own figure has to rise by at least the
    // full 8 MiB, with no slack as in the readings above.
    const std::optional<int64_t> after = s.library.mallocInUse();
    delete[] block;
    ASSERT_TRUE(after);
    EXPECT_GE(*after - *before, 8 << 20);
}

TEST(RunnerDisplays, AudienceFrameCoversAKnownDisplayASimulatedOneAtItsBoundsElseTheBoundsSizeAtThePresentersScreen)
{
    desktop::apptest::ensureGuiApp();
    if (QGuiApplication::screens().size() < 2)
        GTEST_SKIP() << "the offscreen platform gave one screen";
    QWidget window;
    window.setGeometry(QRect(2000, -200, 400, 300));
    const QString side = runner::displayIdOf(*screenAt(1));
    const QVariantList bounds{0, 0, 800, 600};
    // For a known display the screen's full geometry wins and the 800 x 600 bounds are ignored.
    EXPECT_EQ(runner::audienceFrame(side, bounds, &window), screenAt(1)->geometry());
    EXPECT_EQ(runner::audienceFrame(QStringLiteral("simulated"), QVariantList{1920, 0, 800, 600}, &window),
              QRect(1920, 0, 800, 600));
    // Without a display only the size of the bounds is used. The window's screen supplies the
    // corner, so (0, 0, 800, 600) becomes (1920, -300, 800, 600).
    EXPECT_EQ(runner::audienceFrame(std::nullopt, bounds, &window), QRect(1920, -300, 800, 600));
    // Three numbers are no rectangle, so the whole screen of the presenter is taken.
    EXPECT_EQ(runner::audienceFrame(std::nullopt, QVariantList{0, 0, 800}, &window), QRect(1920, -300, 1280, 720));
    // With no window either, the corner is (0, 0). Fractions are rounded, not cut off: 800.5
    // becomes 801 and 600.4 becomes 600.
    EXPECT_EQ(runner::audienceFrame(std::nullopt, QVariantList{0, 0, 800.5, 600.4}, nullptr), QRect(0, 0, 801, 600));
}

TEST(LibraryWindowsChannel, DecodesOnlyTheAudiencesMessages)
{
    using K = engine::AudienceEvent::Kind;
    struct Case {
        const char* json;
        std::optional<K> kind;
    };
    // Types are strict where a number must be whole: 11.5 slides and a key of 32.0 are refused,
    // while 32 passes. A phase other than the known ones, an unknown "t" and a list in place of a
    // map give no event either.
    const Case cases[] = {
        {R"({"t": "pronto", "slides": 11, "ms": 480})", K::ready},
        {R"({"t": "pronto", "slides": 11.5})", std::nullopt},
        {R"({"t": "falhou", "motivo": "mismatch"})", K::failed},
        {R"({"t": "fechou"})", K::closed},
        {R"({"t": "clique"})", K::click},
        {R"({"t": "ponteiro", "x": 0.5})", K::pointer},
        {R"({"t": "tecla", "logica": 32, "fisica": 44, "fase": "up"})", K::key},
        {R"({"t": "tecla", "logica": 32, "fisica": 44, "fase": "press"})", std::nullopt},
        {R"({"t": "tecla", "logica": 32.0, "fisica": 44, "fase": "down"})", std::nullopt},
        {R"({"t": "medidas", "dados": {"quadros": 120}})", K::report},
        {R"({"t": "medidas", "dados": [1, 2]})", K::report},
        {R"({"t": "desconhecido"})", std::nullopt},
        {R"(["pronto"])", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto event = desktop::decodeAudienceEvent(desktop::channelValueOfJson(Json::parse(c.json)));
        // Asserted, not merely expected, so that the event is not read when decoding gave none.
        ASSERT_EQ(event.has_value(), c.kind.has_value()) << c.json;
        if (event) {
            EXPECT_EQ(int(event->kind), int(*c.kind)) << c.json;
        }
    }
    EXPECT_EQ(desktop::decodeAudienceEvent(desktop::channelValueOfJson(Json::parse(R"({"t": "pronto", "slides": 11})")))
                  ->slides,
              11);
    // A report whose data is a plain number is kept as an event, with an empty object in place of
    // the number.
    EXPECT_EQ(desktop::decodeAudienceEvent(desktop::channelValueOfJson(Json::parse(R"({"t": "medidas", "dados": 7})")))
                  ->data["dados"],
              Json::object());
}

TEST(LibraryWindowsChannel, ARunnerThatAnswersOddlyGivesEmptyAnswersWithoutFailing)
{
    desktop::apptest::ensureGuiApp();
    ox::BinaryMessenger toRunner, toLibrary;
    // No runner at all.
    desktop::PresentationWindowsChannel none(&toRunner, &toLibrary);
    // With no handler on the messenger the queries give empty values at once; they neither wait
    // nor throw.
    EXPECT_TRUE(none.displays().displays.empty());
    EXPECT_FALSE(none.sendToAudience(Json{{"t", "estado"}}));
    EXPECT_FALSE(none.memory());

    // A runner that answers a list to "displays", null to everything else, and refuses "memory".
    toRunner.setMessageHandler(QStringLiteral("pellavo/presentation_windows"), [](const QByteArray& bytes) {
        namespace codec = ox::standard_method_codec;
        const ox::MethodCall call = codec::decodeCall(bytes);
        // Null is the default answer, replaced below for "displays" and "memory", so the send and
        // the open further down receive a null where they look for a boolean.
        QByteArray reply = codec::encodeSuccess(QVariant());
        if (call.method == QLatin1String("displays"))
            reply = codec::encodeSuccess(QVariantList{QVariantMap{{"id", "a"}}});
        else if (call.method == QLatin1String("memory"))
            reply = codec::encodeError("refused", "no");
        return model::Future<QByteArray>::ready(reply);
    });
    // A list arrives where a map is expected. It must read as no displays at all, even though it
    // holds an entry with an "id".
    EXPECT_TRUE(none.displays().displays.empty());
    EXPECT_FALSE(none.sendToAudience(Json{{"t", "estado"}}));
    EXPECT_FALSE(none.openAudience(displayNamed(QStringLiteral("a")), Json::object()));
    // The error envelope turns into an empty reading and does not escape as an exception.
    EXPECT_FALSE(none.memory());
}

} // namespace presentation_windows_test

namespace presentation_windows_test {

// What the runner sends the library on "pellavo/presentation_windows".
struct LibraryCalls {
    explicit LibraryCalls(ox::BinaryMessenger& messenger)
    {
        // Registers on the messenger through a temporary channel. The handler keeps `this`, so the
        // recorder must live as long as calls can arrive.
        ox::MethodChannel(QStringLiteral("pellavo/presentation_windows"), &messenger)
            .setMethodCallHandler([this](const ox::MethodCall& call) {
                // Only the audience's messages are stored; other calls, such as a change of the
                // screens, get the same null answer and leave no trace.
                if (call.method == QLatin1String("fromAudience"))
                    fromAudience.push_back(call.arguments);
                return model::Future<QVariant>::ready(QVariant());
            });
    }
    // Counts the "fechou" messages among those received. The tests compare it with 1 after a loss
    // and with 0 after an ordered end.
    [[nodiscard]] int closed() const
    {
        return int(std::count_if(fromAudience.begin(), fromAudience.end(), [](const QVariant& m) {
            return m.toMap().value("t") == QLatin1String("fechou");
        }));
    }
    std::vector<QVariant> fromAudience;
};

// "simulated" matches no screen, so the bounds place the window. The last argument is the child's
// configuration; the tests hand in unusable ones, which make it report back without a real show.
QVariantMap openArguments(const QString& configuration)
{
    return {{"display", "simulated"},
            {"bounds", QVariantList{0, 0, 800, 600}},
            {"arguments", QVariantList{"--pellavo-publico", configuration}}};
}

// Sends a raw call past the library's channel class, so a test sees the host's exact answer. The
// reply has to be complete on return, since it is dereferenced without waiting.
QVariant invoke(ox::BinaryMessenger& runner, const QString& method, const QVariant& arguments = {})
{
    namespace codec = ox::standard_method_codec;
    const auto reply = runner.send(QStringLiteral("pellavo/presentation_windows"), codec::encodeCall({method, arguments}));
    EXPECT_TRUE(reply.isDone());
    return codec::decodeEnvelope(*reply.value());
}

TEST(RunnerAudience, ASecondProcessRelaysItsMessagesUnchangedAndItsDeathIsReportedOnce)
{
    Sides s;
    s.attached();
    LibraryCalls calls(s.toLibrary);
    // With no audience open both orders answer false, so the library can tell that nobody received
    // them.
    EXPECT_EQ(invoke(s.toRunner, "sendToAudience", QVariantMap{{"t", "estado"}}), QVariant(false));
    EXPECT_EQ(invoke(s.toRunner, "moveAudience", QVariantMap{}), QVariant(false));

    // No usable configuration: the child's entry answers "falhou" over the wire.
    ASSERT_EQ(invoke(s.toRunner, "openAudience", openArguments("{not json")), QVariant(true));
    ASSERT_TRUE(s.host.audienceOpen());
    QProcess* child = s.host.audienceProcess();
    ASSERT_NE(child, nullptr);
    // The audience really runs in a process of its own, not in a window of this one.
    EXPECT_NE(child->processId(), QCoreApplication::applicationPid());
    // A generous limit, because the child has to start a Qt application and connect before its
    // first message can arrive.
    spinUntil([&] { return !calls.fromAudience.empty(); }, 30000);
    EXPECT_EQ(calls.fromAudience[0], (QVariant(QVariantMap{{"t", "falhou"}, {"motivo", "argumentos"}})));
    EXPECT_EQ(invoke(s.toRunner, "sendToAudience", QVariantMap{{"t", "estado"}, {"v", 2}}), QVariant(true));
    // A list is refused even though the wire is open, so this false has a different cause from the
    // one before the audience was opened.
    EXPECT_EQ(invoke(s.toRunner, "sendToAudience", QVariantList{1, 2}), QVariant(false)); // the wire carries maps
    EXPECT_EQ(invoke(s.toRunner, "moveAudience", QVariantMap{{"display", "x"}}), QVariant(true));

    // Killed from outside: one "fechou", and the relay is gone.
    const QPointer<QProcess> process(child);
    ASSERT_TRUE(pellavo::test::signalChild(*child, SIGKILL));
    spinUntil([&] { return calls.closed() > 0; }, 30000);
    // The wire's end and the process's end are one loss: once the audience is let
    // go (its process with it), neither can tell of it again.
    spinUntil([&] { return process.isNull(); }, 30000);
    // Counted only after the process object is gone. Checked earlier, a second "fechou" from the
    // other source could still be on its way and go unseen.
    EXPECT_EQ(calls.closed(), 1);
    EXPECT_FALSE(s.host.audienceOpen());
    EXPECT_EQ(invoke(s.toRunner, "sendToAudience", QVariantMap{{"t", "estado"}}), QVariant(false));
    // Closing an audience that is already lost is harmless and answers null.
    EXPECT_EQ(invoke(s.toRunner, "closeAudience"), QVariant());
}

TEST(RunnerAudience, ReopeningOrClosingEndsTheOldProcessWithoutAClosedMessage)
{
    Sides s;
    s.attached();
    LibraryCalls calls(s.toLibrary);
    ASSERT_EQ(invoke(s.toRunner, "openAudience", openArguments("[]")), QVariant(true));
    const QPointer<QProcess> first(s.host.audienceProcess());
    // Read now, because the first process object may be deleted once the audience is opened again.
    const qint64 firstId = first->processId();
    // Waiting for the first child's report keeps the counts apart: one message belongs to the
    // first process, the second to its successor.
    spinUntil([&] { return calls.fromAudience.size() == 1; }, 30000);

    // Opening while an audience is open replaces it and answers true; the caller need not close
    // first.
    ASSERT_EQ(invoke(s.toRunner, "openAudience", openArguments("[]")), QVariant(true));
    EXPECT_NE(s.host.audienceProcess()->processId(), firstId);
    const QPointer<QProcess> second(s.host.audienceProcess());
    spinUntil([&] { return calls.fromAudience.size() == 2; }, 30000);
    // The first process ends on its order, and the host lets it go.
    spinUntil([&] { return first.isNull(); }, 30000);

    EXPECT_EQ(invoke(s.toRunner, "closeAudience"), QVariant());
    EXPECT_FALSE(s.host.audienceOpen());
    // Once the second is let go too, neither can tell of its end any more.
    spinUntil([&] { return second.isNull(); }, 30000);
    // An end the host ordered itself is not reported. "fechou" is for an audience that went away
    // by itself, as the kill in the test before shows.
    EXPECT_EQ(calls.closed(), 0);
    EXPECT_EQ(calls.fromAudience.size(), 2u);
}

TEST(AudienceRunner, HandlesWindowOrdersItselfAndPassesEveryOtherMessageUnchanged)
{
    desktop::apptest::ensureGuiApp();
    ox::BinaryMessenger toLibrary;
    std::vector<QVariant> fromMain;
    // The test takes the library's place on the audience channel and keeps what the runner passes
    // on as "fromMain".
    ox::MethodChannel(QStringLiteral("pellavo/audience"), &toLibrary).setMethodCallHandler([&](const ox::MethodCall& c) {
        if (c.method == QLatin1String("fromMain"))
            fromMain.push_back(c.arguments);
        return model::Future<QVariant>::ready(QVariant());
    });
    std::vector<Json> atPresenter;
    engine::AudienceServer server;
    // The process number keeps runs going on at the same time from claiming one socket name.
    const QString name = QStringLiteral("pellavo-runner-test-%1").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(server.listen(name, [&](const Json& m) { atPresenter.push_back(m); }));
    runner::AudienceRunner audience(&toLibrary);
    // Before any order it covers the primary screen.
    EXPECT_EQ(audience.window().geometry(), QGuiApplication::primaryScreen()->geometry());
    // The window has no frame, stays above others and does not take the focus, which leaves the
    // keyboard with the presenter.
    EXPECT_TRUE(audience.window().windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(audience.window().windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(audience.window().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    ASSERT_TRUE(audience.connectTo(server.fullName()));
    // `connectTo` succeeds on the audience's side first; the server learns of the connection in
    // its event loop, and its pointer stays null until then.
    spinUntil([&] { return server.connection() != nullptr; });

    const Json state = Json::parse(R"({"t": "estado", "v": 2, "seq": 7, "passo": 1.5, "lista": [1, "a", null]})");
    ASSERT_TRUE(server.connection()->send(state));
    spinUntil([&] { return !fromMain.empty(); });
    // The message passes through a map sorted by key, so "lista" comes first in the expected text
    // although "t" was sent first. The values keep their kinds: 1.5 stays a fraction, 7 an integer
    // and null a null.
    EXPECT_EQ(desktop::jsonOfChannelValue(fromMain[0]).dump(),
              Json::parse(R"({"lista": [1, "a", null], "passo": 1.5, "seq": 7, "t": "estado", "v": 2})").dump());

    if (QGuiApplication::screens().size() >= 2) {
        const QString side = runner::displayIdOf(*screenAt(1));
        // The display is known, so the 10 x 10 bounds sent along must have no effect.
        ASSERT_TRUE(server.connection()->send(
            Json{{"t", "moveAudience"}, {"display", side.toStdString()}, {"bounds", {0, 0, 10, 10}}}));
        spinUntil([&] { return audience.window().geometry() == screenAt(1)->geometry(); });
    }
    // A null display leaves the window to its bounds, position included. It also makes this a
    // window without a display of its own, which the last part of the test depends on.
    ASSERT_TRUE(server.connection()->send(Json{{"t", "moveAudience"}, {"display", nullptr}, {"bounds", {5, 6, 800, 600}}}));
    spinUntil([&] { return audience.window().geometry() == QRect(5, 6, 800, 600); });
    EXPECT_TRUE(audience.window().isVisible());
    // The window orders came over the same wire as the state message, yet the count is still the
    // one from before them.
    EXPECT_EQ(fromMain.size(), 1u); // window orders never reach the engine

    // The library's messages go back over the wire as they were.
    namespace codec = ox::standard_method_codec;
    const QVariantMap ready{{"t", "pronto"}, {"slides", 11}, {"ms", 412}};
    const auto reply = audience.runnerSide().send(QStringLiteral("pellavo/audience"), codec::encodeCall({"toMain", ready}));
    // True says the wire took the message. Its arrival at the presenter needs the event loop and
    // is awaited further down.
    EXPECT_EQ(codec::decodeEnvelope(*reply.value()), QVariant(true));
    const auto full = audience.runnerSide().send(QStringLiteral("pellavo/audience"), codec::encodeCall({"fullScreen", {}}));
    EXPECT_EQ(codec::decodeEnvelope(*full.value()), QVariant(false));
    spinUntil([&] { return !atPresenter.empty(); });
    // The keys are written in sorted order here too, since this JSON type compares objects with
    // their order.
    EXPECT_EQ(atPresenter[0], Json::parse(R"({"ms": 412, "slides": 11, "t": "pronto"})"));
    // The same through the library's audience channel.
    ox::BinaryMessenger elsewhere;
    desktop::AudienceChannel channel(&audience.runnerSide(), &elsewhere);
    // The same false as the raw "fullScreen" call, now decoded by the library's own channel class.
    EXPECT_FALSE(channel.fullScreen());
    channel.sendToMain(QVariantMap{{"t", "clique"}});
    spinUntil([&] { return atPresenter.size() == 2; });
    EXPECT_EQ(atPresenter[1], Json::parse(R"({"t": "clique"})"));

    // A window without a display of its own steps aside on a screen change.
    audience.screensChanged();
    // The last order named no display, so the window hides here; it does not risk covering the
    // presenter's screen.
    EXPECT_FALSE(audience.window().isVisible());
    ASSERT_TRUE(server.connection()->send(Json{{"t", "moveAudience"}, {"display", nullptr}, {"bounds", {0, 0, 640, 480}}}));
    // The geometry of a hidden window is still updated, which shows that the order was handled.
    // Only after this wait does the check below prove that handling it did not show the window
    // again.
    spinUntil([&] { return audience.window().geometry() == QRect(0, 0, 640, 480); });
    EXPECT_FALSE(audience.window().isVisible()); // stays hidden until closed
}

} // namespace presentation_windows_test
