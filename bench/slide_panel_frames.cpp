// How fast the slide panel shows a long deck: the slides of a corpus deck are
// duplicated until the deck holds 500, then the panel is shown in the program's
// main window and the time until every thumbnail in view is drawn is taken; then
// the list is scrolled through one step per 16 ms tick, each frame timed as the
// window runs it (the scroll, the paint of the rows in view, then the frame's
// thumbnail work), with the longest stall of the event loop over the whole
// scroll, in wall time and in this thread's CPU time (the machine may be busy).
//
//   slide_panel_frames [--slides N] [--step PX] DECK
#include "bench/await_future.h"
#include "bench/grown_deck.h"
#include "bench/stall_meter.h"
#include "core/app/document_images.h"
#include "core/app/editor_parts.h"
#include "core/network_guard/network_guard.h"
#include "core/slides/slide_thumbnail_feed.h"
#include "desktop/features/slide_panel/slide_menus.h"
#include "desktop/features/slide_panel/slide_panel.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/app/service_registry.h"
#include "desktop/shared/app_texts.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "model/base/worker_pool.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/entity/ids.h"
#include "model/media/media_item.h"
#include "render/fonts/font_registry.h"
#include "render/slide/slide_renderer.h"
#include "ux_kit/scroll/ux_scrollbar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace pellavo;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: slide_panel_frames [--slides N] [--step PX] DECK\n");
    return 2;
}

// Times every event the loop hands out (not the ones sent from inside them), to
// name the slowest.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    // Sees the events the application delivers, including those sent while another is being
    // handled. The depth counter separates the two: an event sent from inside a handler runs at
    // depth above zero, is passed straight on, and its cost stays in the outer event's figure.
    bool notify(QObject* receiver, QEvent* event) override
    {
        // The increment happens whichever way the test goes, so both paths have to decrement once
        // after delivery. With an early return that skipped it, every later event would look
        // nested and nothing more would be timed.
        if (m_depth++ > 0 || !timing) {
            const bool done = QApplication::notify(receiver, event);
            --m_depth;
            return done;
        }
        const double cpu = threadCpuMs();
        // The name is built before delivery because handling the event may destroy the receiver,
        // as a deferred delete does. It reads as class name, slash, numeric event type: a timer
        // tick of a QTimer becomes QTimer/1.
        const QString what = QString::fromLatin1(receiver->metaObject()->className()) + QLatin1Char('/') +
                             QString::number(int(event->type()));
        const bool done = QApplication::notify(receiver, event);
        --m_depth;
        const double spent = threadCpuMs() - cpu;
        if (spent > slowestCpu) {
            slowestCpu = spent;
            slowest = what;
        }
        return done;
    }
    // Switched on for the scroll alone, so start-up and the first thumbnails do not compete for
    // the slowest event.
    bool timing = false;
    double slowestCpu = 0;
    QString slowest;

private:
    int m_depth = 0;
};

// Takes its own copy, since sorting in place would lose the caller's frame order. The position is
// p times (size - 1), cut down to a whole number: of 100 values, 0.95 gives 94.05 and so the 95th
// smallest; of 4 values, 0.5 gives 1.5 and so the second smallest. No values give 0.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[size_t(std::clamp(p * double(values.size() - 1), 0.0, double(values.size() - 1)))];
}

} // namespace

int main(int argc, char** argv)
{
    core::NetworkGuard::install();
    TimedApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    formats::installFormatCodecs();
    int wanted = 500;
    int step = 40;
    QString deckPath;
    const QStringList args = app.arguments();
    // An option given last, without its value, falls through to the "--" test and ends in the
    // usage text, as does a second deck path. A value that is not a number reads as 0 and is
    // raised to 1.
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--slides") && hasValue)
            wanted = std::max(1, args[++i].toInt());
        else if (a == QLatin1String("--step") && hasValue)
            step = std::max(1, args[++i].toInt());
        else if (a.startsWith(QLatin1String("--")) || !deckPath.isEmpty())
            return usage();
        else
            deckPath = a;
    }
    if (deckPath.isEmpty())
        return usage();

    std::shared_ptr<formats::DocumentActor> actor = formats::DocumentActor::spawn();
    model::Presentation opened;
    // The open runs on the actor and get() waits for it; a failure arrives here as an exception.
    try {
        opened = actor->open(deckPath).result.get().presentation;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "slide_panel_frames: %s\n", error.what());
        return 1;
    }
    // A deck without slides leaves nothing to copy, and first() further down needs at least one
    // id.
    if (opened.slides().empty())
        return 1;
    render::FontRegistry& registry = render::FontRegistry::shared();
    (void)registry.loadBundled();
    model::DocumentState state(opened);
    core::SlideClipboard clipboard;
    auto ids = model::RandomIdSource::seeded(5);
    desktop::SlidePanelController slides(clipboard, state, {}, *ids, {});
    bench::growDeck(slides, wanted);
    // Prints the count the controller really holds, which need not equal the number asked for.
    std::printf("deck\t%lld slides\n", static_cast<long long>(slides.slideIds().size()));

    core::DocumentImages images(
        state,
        [actor](const model::MediaItem& item, render::MediaImageSource::BytesDone done) {
            // Only media stored in the package have bytes to read. Every other kind, and a failed
            // read, answers with nullopt so that the asker still gets its reply. The read blocks
            // the thread that asks until the actor has delivered.
            if (item.source().kind != model::MediaSourceKind::package) {
                done(std::nullopt);
                return;
            }
            try {
                done(actor->readEntry(item.source().path).result.get());
            } catch (const std::exception&) {
                done(std::nullopt);
            }
        },
        registry);
    const auto renderer = core::EditorParts::renderer([] { return QStringLiteral("en_US"); });
    desktop::SlideMenus menus(slides, desktop::englishAppTexts(), ox::OxTargetPlatform::linuxDesktop, {});
    slides.goTo(slides.slideIds().first());

    // The main window runs a frame after each paint, as in the program.
    desktop::MainWindowShell window;
    // The window owns the panel. It is declared after the controller, images, renderer and menus,
    // so it is destroyed before them and the panel never outlives what it points to. Keep that
    // order.
    auto* panel = new desktop::SlidePanel({&slides, renderer.get(), &images, &menus, nullptr}, &window);
    panel->resize(240, 900);
    window.resize(240, 900);
    // The program's window: its scrolling views show the kit's thin thumb, not Qt's bars.
    ux::UxScrollBehavior::install(&window);
    desktop::SlideCollectionView* list = panel->list();
    // True once each visible row has a picture. The empty check matters: all_of over no rows is
    // true, which would end the wait before the list has laid anything out.
    const auto allInView = [&] {
        if (!list->feed())
            return false;
        const QStringList shown = list->visibleIds();
        return !shown.isEmpty() && std::all_of(shown.begin(), shown.end(), [&](const QString& id) {
            return !list->feed()->thumbnails().imageFor(id).isNull();
        });
    };
    QElapsedTimer clock;
    clock.start();
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    const double exposedMs = double(clock.nsecsElapsed()) / 1e6;
    // The thumbnails need the event loop to run, so the wait keeps turning it. After 20 seconds it
    // gives up, and the line below then reports the goal as not met.
    while (!allInView() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 2);
    const double firstMs = double(clock.nsecsElapsed()) / 1e6;
    std::printf("first thumbnails\t%d in view\t%.1f ms after show (window exposed at %.1f ms)\tgoal 300 ms: %s\n",
                int(list->visibleIds().size()), firstMs, exposedMs, allInView() && firstMs <= 300 ? "met" : "NOT met");

    // One step per 16 ms tick from top to bottom, as a held scroll would go.
    QScrollBar* bar = list->verticalScrollBar();
    // One entry per tick in each of these two lists: wall time here, CPU time of this thread in
    // the next.
    std::vector<double> frames;
    std::vector<double> frameCpu;
    // Frames that built or drew thumbnails, and the others (the scroll and the paint alone).
    std::vector<double> withThumbnails;
    std::vector<double> withoutThumbnails;
    bench::StallMeter stalls;
    stalls.start();
    app.timing = true;
    QTimer ticks;
    ticks.setInterval(16);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        QElapsedTimer frame;
        frame.start();
        const double cpu = threadCpuMs();
        // Sum of two running counters. A frame whose sum differs before and after did thumbnail
        // work and goes to the first of the two groups; otherwise it goes to the second.
        const auto thumbnailWork = [&] {
            return list->feed() ? list->feed()->thumbnails().built() + list->feed()->thumbnails().rasterized() : 0;
        };
        const int64_t workBefore = thumbnailWork();
        // The last step is cut to the end of the range: at 980 of 1000 with a step of 40 the bar
        // goes to 1000, and the timer stops. A list too short to scroll gives a single frame.
        bar->setValue(std::min(bar->maximum(), bar->value() + step));
        // Scrolling only posts the repaint. Delivering the update request here makes the paint run
        // inside the timed span; left to the event loop, it would fall after the figures below are
        // taken. In the event timing it counts as part of the tick.
        QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
        frames.push_back(double(frame.nsecsElapsed()) / 1e6);
        frameCpu.push_back(threadCpuMs() - cpu);
        (thumbnailWork() != workBefore ? withThumbnails : withoutThumbnails).push_back(frames.back());
        if (bar->value() >= bar->maximum())
            ticks.stop();
    });
    ticks.start();
    while (ticks.isActive())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 2);
    // Both meters stop before the sorting and printing, which would otherwise count as stalls.
    stalls.stop();
    app.timing = false;
    const double worst = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
    const double worstCpu = frameCpu.empty() ? 0 : *std::max_element(frameCpu.begin(), frameCpu.end());
    const long over = std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > 16; });
    const double stallCpu = stalls.longestCpuMs();
    const auto verdict = [](bool met) { return met ? "met" : "NOT met"; };
    std::printf("scroll\t%zu frames of %d px\tmedian %.2f ms\tp95 %.2f ms\tworst %.2f ms (cpu %.2f ms)\t"
                "over 16 ms: %ld\tlongest stall %.2f ms (cpu %.2f ms)\n",
                frames.size(), step, percentile(frames, 0.5), percentile(frames, 0.95), worst, worstCpu, over,
                stalls.longestMs(), stallCpu);
    // Either group may be empty, and max_element then has nothing to point at, so the worst is
    // given as 0.
    const auto worstOf = [](const std::vector<double>& v) {
        return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
    };
    const auto overOf = [](const std::vector<double>& v) {
        return long(std::count_if(v.begin(), v.end(), [](double ms) { return ms > 16; }));
    };
    std::printf("frames with thumbnail work\t%zu\tworst %.2f ms\tover 16 ms: %ld\t"
                "without\t%zu\tworst %.2f ms\tover 16 ms: %ld\n",
                withThumbnails.size(), worstOf(withThumbnails), overOf(withThumbnails), withoutThumbnails.size(),
                worstOf(withoutThumbnails), overOf(withoutThumbnails));
    // Where the system has no such file, the load is printed as a question mark.
    QFile load(QStringLiteral("/proc/loadavg"));
    const QByteArray loadAverage = load.open(QIODevice::ReadOnly) ? load.readLine().trimmed() : QByteArray("?");
    // Each verdict needs both the worst frame and the longest stall strictly under 16 ms. A busy
    // machine can miss the goal in wall time and still meet it in CPU time, for instance a frame
    // of 20 ms that used 9 ms of processor.
    std::printf("goal 16 ms\tin this thread's cpu time: %s\tin wall time: %s\t(load average %s)\n",
                verdict(worstCpu < 16 && stallCpu < 16), verdict(worst < 16 && stalls.longestMs() < 16),
                loadAverage.constData());
    std::printf("slowest event\t%s\tcpu %.2f ms\tthumbnails' longest build slice %.2f ms\n", qPrintable(app.slowest),
                app.slowestCpu, list->feed() ? double(list->feed()->thumbnails().worstPhaseUs()) / 1000 : 0.0);
    // Missed goals show in the printed text alone; the exit code stays 0.
    return 0;
}
