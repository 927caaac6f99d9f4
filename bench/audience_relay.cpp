// audience_relay [--runs N] [--program PELLAVO] [--hold DISPLAY SECONDS] DECK
// audience_relay --list-displays
//
// Measures the audience window of a two-display show as the runner starts it. Each
// run copies DECK as a stage copy, opens the audience through the runner's
// presentation-windows channel (a second process of PELLAVO, build/runner/pellavo by
// default) and times the start to its "pronto" (goal 1.5 s), printing the audience's
// own count beside it. Then it starts itself as the audience process, whose runner is
// the program's but whose library answers every message from the presenter at once,
// and sends 200 messages through the relay: the milliseconds from the send to the
// audience's runner handing it on (both processes read one monotonic clock; goal
// 5 ms) and the round trip. --hold opens the audience once more on DISPLAY (an id of
// the display map) and keeps it SECONDS, for a screenshot. --list-displays prints the
// runner's display map.
#include "core/network_guard/network_guard.h"
#include "desktop/shared/channel_json.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "model/base/worker_pool.h"
#include "model/document/document_root.h"
#include "engine/stage/audience_state.h"
#include "ox_kit/channel/method_channel.h"
#include "runner/host/audience_runner.h"
#include "runner/host/presentation_windows_host.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace pellavo;
using Json = nlohmann::ordered_json;

namespace {

// Plays both ends of a two-display show to time them. Presenter stands in for the presenter's
// library: it sends calls to the runner's channel and stores each message from the audience with
// its arrival time, and the measurements wait for that list to grow. Started with
// --pellavo-publico, the same program becomes the other end and runs echo. main first times the
// starts of the real program, then holds a window open if asked, and last times the relay against
// its own echo.
const QString kWindows = QStringLiteral("pellavo/presentation_windows");
const QString kAudience = QStringLiteral("pellavo/audience");

int64_t nowMicros()
{
    return engine::StageClockSync::monotonicMicros();
}

// The audience side of the relay measurement: the program's runner, a library that
// answers each message with its arrival time.
int echo()
{
    runner::AudienceRunner audience;
    if (!audience.connectTo(qEnvironmentVariable(runner::kAudienceSocketVariable)))
        return 1;
    ox::BinaryMessenger& library = ox::BinaryMessenger::shared();
    // Installed before the "pronto" below goes out, because the presenter starts sending as soon
    // as it has that message.
    ox::MethodChannel(kAudience, &library).setMethodCallHandler([&](const ox::MethodCall& call) {
        // The time is taken before anything else, so the one-way figure leaves out the work of
        // building the answer.
        const int64_t at = nowMicros();
        QVariantMap answer = call.arguments.toMap();
        // The answer is the message itself with its arrival time added, so whatever the presenter
        // sent comes back with it.
        answer.insert(QStringLiteral("chegou"), qlonglong(at));
        (void)ox::MethodChannel(kAudience, &audience.runnerSide()).invokeMethod(nullptr, QStringLiteral("toMain"), answer);
        return model::Future<QVariant>::ready(QVariant());
    });
    (void)ox::MethodChannel(kAudience, &audience.runnerSide())
        .invokeMethod(nullptr, QStringLiteral("toMain"), QVariantMap{{QStringLiteral("t"), QStringLiteral("pronto")}, {QStringLiteral("slides"), 0}});
    return QCoreApplication::exec();
}

// One presenter side with its own channel, so each instance starts with an empty list. The
// messengers are declared before the channel that uses them and so outlive it. The message handler
// captures this, which means an instance has to stay where it was built.
struct Presenter {
    ox::BinaryMessenger toLibrary;
    ox::BinaryMessenger toRunner;
    std::unique_ptr<runner::PresentationWindowsChannel> host;
    std::vector<std::pair<int64_t, QVariantMap>> received;

    explicit Presenter(const QString& program)
    {
        host = std::make_unique<runner::PresentationWindowsChannel>(&toLibrary, program);
        host->attach(toRunner);
        // Calls other than fromAudience are not recorded, but they too are answered with success.
        toLibrary.setMessageHandler(kWindows, [this](const QByteArray& bytes) {
            const ox::MethodCall call = ox::standard_method_codec::decodeCall(bytes);
            if (call.method == QLatin1String("fromAudience"))
                received.emplace_back(nowMicros(), call.arguments.toMap());
            return model::Future<QByteArray>::ready(ox::standard_method_codec::encodeSuccess(QVariant()));
        });
    }
    // Takes the call through the same encoding as a real channel and returns the runner's reply to
    // it. What the audience says does not come back here; it arrives in received.
    QVariant call(const QString& method, const QVariant& arguments = {})
    {
        namespace codec = ox::standard_method_codec;
        return codec::decodeEnvelope(*toRunner.send(kWindows, codec::encodeCall({method, arguments})).value());
    }
    // The count is a total since the instance was made, not a number of new messages. Events have
    // to be processed while waiting, because the messages arrive through them.
    bool waitFor(size_t count, int ms)
    {
        const QDeadlineTimer deadline(ms);
        while (received.size() < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        return received.size() >= count;
    }
};

// Takes a copy because it sorts. For an even number of values it gives the upper of the middle
// two: 1, 2, 3, 4 gives 3. An empty list gives -1, which no measured time can be.
double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double worst(const std::vector<double>& values)
{
    return values.empty() ? -1 : *std::max_element(values.begin(), values.end());
}

int usage()
{
    std::fprintf(stderr, "usage: audience_relay [--runs N] [--program PELLAVO] DECK | --list-displays\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    core::NetworkGuard::install();
    QApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    const QStringList args = QCoreApplication::arguments().mid(1);
    // Looked at before the other options, because this is how the relay measurement below starts
    // the program a second time.
    if (args.value(0) == QLatin1String("--pellavo-publico"))
        return echo();
    if (args.value(0) == QLatin1String("--list-displays")) {
        std::printf("%s\n", QJsonDocument::fromVariant(runner::displaySetupMap(nullptr)).toJson(QJsonDocument::Compact).constData());
        return 0;
    }
    int runs = 5;
    QString holdDisplay;
    int holdSeconds = 0;
    QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../runner/pellavo"));
    QString deck;
    // An option that lacks its values falls through to the "--" branch and ends in the usage text,
    // as "--hold 2" does at the end of the line. A number that cannot be read becomes 0, so
    // "--runs x" is refused by the check below. Of several decks the last one counts.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = args[++i].toInt();
        else if (args[i] == QLatin1String("--program") && i + 1 < args.size())
            program = args[++i];
        else if (args[i] == QLatin1String("--hold") && i + 2 < args.size()) {
            holdDisplay = args[++i];
            holdSeconds = args[++i].toInt();
        }
        else if (args[i].startsWith(QLatin1String("--")))
            return usage();
        else
            deck = args[i];
    }
    if (deck.isEmpty() || runs < 1)
        return usage();

    QTemporaryDir folder;
    // The suffix is kept: talk.pptx becomes palco-relay.pptx. The folder is removed when main
    // returns, so the copy is there for each audience that is started.
    const QString copy = folder.filePath(QStringLiteral("palco-relay.") + QFileInfo(deck).suffix());
    if (!QFile::copy(deck, copy)) {
        std::fprintf(stderr, "audience_relay: cannot copy %s\n", qPrintable(deck));
        return 1;
    }
    int slides = 0;
    // A deck that cannot be opened makes the future throw, and the run ends before any audience is
    // started.
    try {
        formats::installFormatCodecs();
        const model::Presentation document = formats::DocumentActor::spawn()->open(copy).result.get().presentation;
        if (const auto root = document.find<model::DocumentRoot>(model::Presentation::rootId()))
            slides = int(root->slideIds().size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "audience_relay: %s\n", e.what());
        return 1;
    }
    std::vector<double> startMs, ownMs;
    for (int run = 0; run < runs; ++run) {
        // A new instance for each run, so that waiting for one message means the first message of
        // this run's audience.
        Presenter presenter(program);
        const QString configuration = QString::fromStdString(Json{{"copia", copy.toStdString()}, {"slides", slides}}.dump());
        QElapsedTimer timer;
        timer.start();
        presenter.call(QStringLiteral("openAudience"),
                       QVariantMap{{QStringLiteral("arguments"), QVariantList{QStringLiteral("--pellavo-publico"), configuration}}});
        if (!presenter.waitFor(1, 60000)) {
            std::fprintf(stderr, "audience_relay: the audience did not answer\n");
            return 1;
        }
        const QVariantMap answer = presenter.received[0].second;
        // Read once the first message has been handled, so it covers starting the process, its own
        // loading and the way back.
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        // Closed before the answer is judged, so an audience that reports an error is told to
        // close as well.
        presenter.call(QStringLiteral("closeAudience"));
        if (answer.value(QStringLiteral("t")) != QLatin1String("pronto")) {
            std::fprintf(stderr, "audience_relay: %s\n", QJsonDocument::fromVariant(answer).toJson().constData());
            return 1;
        }
        startMs.push_back(ms);
        // The audience's own figure from its message, 0 if it sent none. It is printed beside the
        // outer time for comparison and does not enter the goal.
        ownMs.push_back(answer.value(QStringLiteral("ms")).toDouble());
        std::printf("start\t%d\t%.1f ms to pronto\t%.0f ms counted by the audience\n", run, ms, ownMs.back());
    }
    if (!holdDisplay.isEmpty()) {
        Presenter presenter(program);
        const QString configuration = QString::fromStdString(Json{{"copia", copy.toStdString()}, {"slides", slides}}.dump());
        presenter.call(QStringLiteral("openAudience"),
                       QVariantMap{{QStringLiteral("display"), holdDisplay},
                                   {QStringLiteral("arguments"), QVariantList{QStringLiteral("--pellavo-publico"), configuration}}});
        // The result is not needed: if nothing has arrived in 30 s, the line below prints a null
        // answer and the window is held all the same.
        presenter.waitFor(1, 30000);
        std::printf("hold\t%s\t%s\n", qPrintable(holdDisplay),
                    QJsonDocument::fromVariant(presenter.received.empty() ? QVariant() : QVariant(presenter.received[0].second))
                        .toJson(QJsonDocument::Compact).constData());
        // Output to a pipe is buffered, so without this a script waiting to take the screenshot
        // would see the line too late.
        std::fflush(stdout);
        const QDeadlineTimer held(holdSeconds * 1000);
        // Events go on being handled during the hold, so messages from the audience are still
        // taken in.
        while (!held.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        presenter.call(QStringLiteral("closeAudience"));
    }
    // The start goal is judged by the slowest run, so a single start above 1500 ms misses it.
    std::printf("start\t%s\t%d slides\tmedian %.1f ms\tworst %.1f ms\tgoal 1500 ms\t%s\n", qPrintable(deck), slides,
                median(startMs), worst(startMs), worst(startMs) <= 1500 ? "met" : "NOT met");

    // Starts this same executable, which the argument turns into echo. The configuration is an
    // empty object because echo does not read it.
    Presenter presenter(QCoreApplication::applicationFilePath());
    presenter.call(QStringLiteral("openAudience"),
                   QVariantMap{{QStringLiteral("arguments"), QVariantList{QStringLiteral("--pellavo-publico"), QStringLiteral("{}")}}});
    if (!presenter.waitFor(1, 30000))
        return 1;
    std::vector<double> oneWay, roundTrip;
    for (int i = 0; i < 200; ++i) {
        // One message is under way at a time: the next is not sent until the list has grown by
        // one. The newest entry is therefore taken as the answer to the message just sent.
        const size_t before = presenter.received.size();
        const int64_t sent = nowMicros();
        presenter.call(QStringLiteral("sendToAudience"),
                       QVariantMap{{QStringLiteral("t"), QStringLiteral("estado")}, {QStringLiteral("v"), 2},
                                   {QStringLiteral("seq"), i + 1}});
        if (!presenter.waitFor(before + 1, 10000))
            return 1;
        const auto& [back, message] = presenter.received.back();
        // Microseconds to milliseconds: sent at 5000000, handed on at 5001200 and back at 5002000
        // gives 1.2 ms one way and 2.0 ms for the round trip.
        oneWay.push_back(double(message.value(QStringLiteral("chegou")).toLongLong() - sent) / 1000.0);
        roundTrip.push_back(double(back - sent) / 1000.0);
    }
    presenter.call(QStringLiteral("closeAudience"));
    // Here the median one-way time decides, not the worst. A missed goal shows in the printed line
    // and leaves the exit code at 0.
    std::printf("relay\t200 messages\tone way median %.3f ms\tworst %.3f ms\tround trip median %.3f ms\tgoal 5 ms\t%s\n",
                median(oneWay), worst(oneWay), median(roundTrip), median(oneWay) < 5 ? "met" : "NOT met");
    return 0;
}
