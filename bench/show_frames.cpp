// show_frames [--size WxH] [--dpr D] [--png] [--every MS] [--frames LOG] [--in-frame] OUTDIR FILE...
//
// Plays each deck as a person shows it in the program: the deck opens as a tab of
// the main window (in the program's shell, whose paints run the frame clock's
// post-frame phase, at WxH, 1920 x 1080 unless --size says otherwise), F5 starts
// the show in that window on a manual stage clock, and Right is pressed once each
// step has settled and what the stage prepares ahead has come (the next slides,
// the morph or the images of the transition into the next slide), as a
// presenter who looks at a slide before going on; so every visible slide is
// entered with its stored transition and every click step (click-started media
// included) is taken. The clock moves by --every milliseconds (16 by default)
// through the transitions and animations, each move one frame of the window.
// --dpr D runs the window at that device pixel ratio. --in-frame prepares every
// slide on the interface thread, in the frame that needs it or the post-frame
// phase after it, as shows did before they prepared slides ahead (for comparison). With --png every frame is
// written as "<name>-<slide>-<step>-<ms>.png" (slide numbers from 1 in deck order,
// steps from 0, milliseconds since the step began; step 0 begins with the
// transition). With --frames every frame goes to LOG as one tab-separated line:
// the file, slide, step, milliseconds since the step began, "transition" or
// "still", whether a slide was prepared on the interface thread during it
// ("prepared" or "-"), its milliseconds (the window's whole paint and the
// post-frame phase after it) and the milliseconds of CPU time the interface
// thread spent on it, then what that thread went through during it: minor and
// major page faults, the times it waited (voluntary context switches) and the
// times the scheduler took its core while it could run (involuntary ones).
//
// One tab-separated line per file: the path, "ok" or "error: " and the reason, the
// slides played, the frames painted, the median and 95th-percentile milliseconds
// per frame, the median milliseconds per slide preparation (on the stage's worker
// or in a frame), the morph plans built, the morph fallbacks and the slowest
// frame's milliseconds; every frame counts, the show's first included. Then the
// peak resident memory. Standard error gets, per deck, the slides prepared in a
// frame and the longest stall of the interface thread (a 1 ms timer, key
// handling and everything between frames included) from F5 to the end, and at the
// end the frame figures with and without a running transition.
//
// A step that loops, or animates longer than 20 seconds, is played for 20 seconds.
#include "bench/main_window_run.h"
#include "bench/metered_shell.h"
#include "bench/stall_meter.h"
#include "core/network_guard/network_guard.h"
#include "desktop/app/pellavo_window.h"
#include "desktop/app/tab_editor.h"
#include "desktop/app/workspace_commands.h"
#include "desktop/app/workspace_view.h"
#include "desktop/features/presenter/desktop_presenter.h"
#include "desktop/features/presenter/presentation_settings.h"
#include "desktop/features/presenter/presentation_view.h"
#include "desktop/features/presenter_windows/dual_screens.h"
#include "engine/editor/editor_controller.h"
#include "engine/stage/morph_transition.h"
#include "engine/stage/presentation_session.h"
#include "engine/stage/slide_stage.h"
#include "engine/stage/stage_clock.h"
#include "engine/stage/stage_painter.h"
#include "engine/stage/stage_slide_images.h"
#include "formats/actor/pptx_codec.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/base/worker_pool.h"
#include "render/backends/shadow_cache.h"
#include "render/canvas/canvas.h"
#include "ux_kit/window/ux_window_layout.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sys/resource.h>

using namespace pellavo;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;

namespace {

constexpr microseconds kStepCap = 20s;
constexpr int kPatienceMs = 30000; // for a tab to open, a show to start, a slide to come

QString oneLine(QString text)
{
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = size_t(std::ceil(p * double(values.size()))) - (p > 0 ? 1 : 0);
    return values[std::min(index, values.size() - 1)];
}

struct Options {
    QSize size{1920, 1080};
    double dpr = 1;
    bool png = false;
    microseconds every = 16ms;
    std::FILE* frames = nullptr;
    bool inFrame = false;
};

// Which show states the stage has painted.
class PaintedStates final : public engine::StagePaintObserver {
public:
    void painted(const engine::StageFrame&, int64_t, bool) override { ++paints; }
    int paints = 0;
};

// One screen, no second window: the show runs in the main window.
class OneDisplay final : public engine::PresentationWindowsPort {
public:
    explicit OneDisplay(QSize size)
    {
        engine::PresentationDisplay display;
        display.id = QStringLiteral("a");
        display.name = QStringLiteral("Sala");
        display.bounds = QRectF(QPointF(0, 0), QSizeF(size));
        display.primary = true;
        m_setup.displays = {display};
        m_setup.app = display.id;
    }
    engine::DisplaySetup displays() override { return m_setup; }
    bool placePresenter(const engine::PresentationDisplay&) override { return true; }
    bool openAudience(const engine::PresentationDisplay&, const nlohmann::ordered_json&) override { return false; }
    bool moveAudience(const engine::PresentationDisplay&) override { return false; }
    void closeAudience() override {}
    void restorePresenter() override {}
    bool sendToAudience(const nlohmann::ordered_json&) override { return false; }
    void subscribe(DisplaysListener, EventListener) override {}

private:
    engine::DisplaySetup m_setup;
};

// The window is the screen: it is full screen from the start.
class WholeWindow final : public engine::PresentationWindowPort {
public:
    explicit WholeWindow(QSize size) : m_size(size) {}
    bool isFullScreen() override { return true; }
    bool enterFullScreen() override { return false; }
    void exitFullScreen() override {}
    engine::PresentationDisplay currentDisplay() override
    {
        engine::PresentationDisplay display;
        display.id = QStringLiteral("a");
        display.bounds = QRectF(QPointF(0, 0), QSizeF(m_size));
        display.primary = true;
        return display;
    }

private:
    QSize m_size;
};

class NoKeepAwake final : public engine::SystemKeepAwake {
public:
    void enable() override {}
    void disable() override {}
};

struct DeckRun {
    int slides = 0;
    std::vector<double> frameMs; // every frame
    std::vector<double> stillMs; // of those, frames without a running transition
    std::vector<double> transitionMs; // and with one
    std::vector<double> preparationMs;
    int preparedInFrame = 0;
    double longestStallMs = 0;
    int64_t morphPlans = 0;
    int64_t morphFallbacks = 0;
};

struct ShowBench {
    Options options;
    QTemporaryDir stageFolder;
    OneDisplay port;
    WholeWindow screen;
    NoKeepAwake keepAwake;
    ux::UxMemoryPrefsStorage prefs;
    desktop::PresentationSettings settings{prefs};
    desktop::DualScreens dualScreens{port, stageFolder.path(), {}};
    desktop::DesktopPresenter presenter;
    bench::MainWindowRun run;
    bench::MeteredShell* shell = new bench::MeteredShell;

    explicit ShowBench(const Options& o)
        : options(o), port(logicalSize()), screen(logicalSize()),
          presenter(screen, keepAwake, settings, dualScreens, true)
    {
        run.host = shell;
        run.size = logicalSize();
        run.configure = [this](desktop::PellavoWindow::Services& services) {
            services.presenter = &presenter;
            services.presentationSettings = &settings;
            services.dualScreens = &dualScreens;
        };
    }
    [[nodiscard]] QSize logicalSize() const
    {
        return QSize(int(std::lround(options.size.width() / options.dpr)),
                     int(std::lround(options.size.height() / options.dpr)));
    }

    void press(Qt::Key key)
    {
        QWidget* target = QApplication::focusWidget();
        if (!target || !shell->isAncestorOf(target))
            target = run.window;
        QTest::keyClick(target, key);
    }

    DeckRun play(const QString& path, const QString& outDir);
};

DeckRun ShowBench::play(const QString& path, const QString& outDir)
{
    core::WorkspaceBloc& bloc = *run.bloc;
    desktop::WorkspaceView& view = *run.window->workspace();
    const size_t tabsBefore = bloc.state()->tabs.size();
    (void)run.window->commands()->openFiles({path});
    desktop::TabEditor* tab = nullptr;
    if (!bench::spinUntil([&] {
            const auto state = bloc.state();
            if (state->tabs.size() != tabsBefore + 1 || state->tabs.back().opening)
                return false;
            if (state->tabs.back().openProblem)
                throw std::runtime_error("the deck did not open");
            tab = view.editorOf(state->tabs.back().id);
            return tab && view.activeEditor() == tab;
        }, kPatienceMs))
        throw std::runtime_error("the deck did not open in time");
    bench::settle(300);

    DeckRun result;
    // A deck without slides has no show: F5 does nothing.
    if (tab->controller().document().current().slides().empty()) {
        (void)run.window->commands()->closeTab();
        (void)bench::spinUntil([&] { return bloc.state()->tabs.size() == tabsBefore; }, kPatienceMs);
        return result;
    }
    bench::StallMeter stalls;
    stalls.start();
    bench::settle(20); // its first tick only sets the mark: the show's first frame counts
    // The window puts the show's view up as the run is published; before its first paint
    // the view's stage is told to prepare in its frames with --in-frame.
    const auto published = presenter.run().addListener([this] {
        if (options.inFrame && run.window->presentationView())
            run.window->presentationView()->stage()->setPreparesAhead(false);
    });
    press(Qt::Key_F5);
    desktop::PresenterRun* show = nullptr;
    engine::SlideStage* stage = nullptr;
    if (!bench::spinUntil([&] {
            show = presenter.run().value();
            stage = run.window->presentationView() ? run.window->presentationView()->stage() : nullptr;
            return show && stage;
        }, kPatienceMs))
        throw std::runtime_error("F5 started no show");
    presenter.run().removeListener(published);
    auto* clock = dynamic_cast<engine::ManualStageClock*>(&show->clock());
    if (!clock)
        throw std::runtime_error("the show does not run on the manual clock");
    PaintedStates painted;
    stage->setObserver(&painted);
    stage->images().setPreparationListener([&](const QString&, microseconds took, bool) {
        result.preparationMs.push_back(double(took.count()) / 1000);
    });
    engine::PresentationSession& session = show->session();
    const QString base = QDir(outDir).filePath(QFileInfo(path).completeBaseName());

    // Pumps the event loop until the stage has painted once more; every window
    // frame meanwhile is logged under the step.
    size_t logged = shell->frames.size();
    const auto frame = [&](int slide, int step, microseconds since) {
        const int paintsBefore = painted.paints;
        const int attemptsBefore = stage->images().attempts();
        const bool inTransition = stage->frame().transition && stage->frame().transition->runningAt(clock->now());
        stage->update();
        if (!bench::spinUntil([&] { return painted.paints > paintsBefore; }, kPatienceMs))
            throw std::runtime_error("the stage did not paint");
        const bool prepared = stage->images().attempts() > attemptsBefore;
        result.preparedInFrame += stage->images().attempts() - attemptsBefore;
        for (; logged < shell->frames.size(); ++logged) {
            const bench::FrameRecord& f = shell->frames[logged];
            result.frameMs.push_back(f.ms);
            (inTransition ? result.transitionMs : result.stillMs).push_back(f.ms);
            if (options.frames)
                std::fprintf(options.frames, "%s\t%d\t%d\t%lld\t%s\t%s\t%.3f\t%.3f\t%ld\t%ld\t%ld\t%ld\n",
                             path.toLocal8Bit().constData(), slide, step,
                             static_cast<long long>(since.count() / 1000), inTransition ? "transition" : "still",
                             prepared ? "prepared" : "-", f.ms, f.cpuMs, f.waits.minorFaults, f.waits.majorFaults,
                             f.waits.waited, f.waits.preempted);
        }
        if (options.png)
            stage->grab().save(base + QStringLiteral("-%1-%2-%3.png").arg(slide).arg(step).arg(since.count() / 1000));
    };
    // What a presenter waits for before the next click: the step played out and the
    // slides the stage asked its worker for come, and the morph or the images the
    // transition into the next slide starts from (each frame's post-frame phase
    // asks for the next ones).
    const auto dwell = [&] {
        (void)bench::spinUntil([&] {
            for (const QString& id : stage->frame().prefetch)
                if (stage->images().isComing(id, stage->pixelScale()))
                    return false;
            if (stage->preparingAhead())
                return false;
            return !(stage->frame().slideId && stage->images().isComing(*stage->frame().slideId, stage->pixelScale()));
        }, kPatienceMs);
        bench::settle(20);
    };

    int lastIndex = -1;
    while (!session.state().atEnd && !session.state().ended) {
        const engine::PresentationState state = session.state();
        if (state.index != lastIndex) {
            ++result.slides;
            lastIndex = state.index;
        }
        microseconds since{0};
        // The show's first frames, dark until the first slide has come, count as its own.
        frame(state.index + 1, state.step, since);
        while (since < kStepCap && stage->wantsTicks(clock->now())) {
            clock->advance(options.every);
            since += options.every;
            frame(state.index + 1, state.step, since);
        }
        dwell();
        press(Qt::Key_Right);
        const engine::PresentationState& after = session.state();
        if (!after.atEnd && !after.ended && after.index == state.index && after.step == state.step)
            press(Qt::Key_Right); // a capped step was only completed
    }
    if (const auto* painter = show->assembly().transitions().find(QStringLiteral("morph")))
        if (const auto* morph = dynamic_cast<const engine::MorphTransition*>(painter->get())) {
            result.morphPlans = morph->prepared() + morph->adopted(); // here or on the stage's worker
            result.morphFallbacks = morph->fallbacks();
        }
    stage->setObserver(nullptr);
    press(Qt::Key_Escape);
    (void)bench::spinUntil([&] { return !presenter.run().value(); }, kPatienceMs);
    stalls.stop();
    result.longestStallMs = stalls.longestMs();
    // The end screen's frames and the tab's close are not the show's.
    bench::settle(50);
    (void)run.window->commands()->closeTab();
    (void)bench::spinUntil([&] { return bloc.state()->tabs.size() == tabsBefore; }, kPatienceMs);
    bench::settle(50);
    return result;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: show_frames [--size WxH] [--dpr D] [--png] [--every MS] [--frames LOG] [--in-frame] OUTDIR FILE...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    pellavo::core::NetworkGuard::install();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Options options;
    int i = 1;
    for (; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--png") {
            options.png = true;
        } else if (arg == "--in-frame") {
            options.inFrame = true;
        } else if (arg == "--size" && i + 1 < argc) {
            const QList<QByteArray> parts = QByteArray(argv[++i]).split('x');
            bool okW = false;
            bool okH = false;
            if (parts.size() != 2)
                return usage();
            options.size = QSize(parts[0].toInt(&okW), parts[1].toInt(&okH));
            if (!okW || !okH || options.size.isEmpty())
                return usage();
        } else if (arg == "--dpr" && i + 1 < argc) {
            bool ok = false;
            options.dpr = QByteArray(argv[++i]).toDouble(&ok);
            if (!ok || !(options.dpr > 0))
                return usage();
        } else if (arg == "--frames" && i + 1 < argc) {
            options.frames = std::fopen(argv[++i], "w");
            if (!options.frames) {
                std::fprintf(stderr, "show_frames: cannot write %s\n", argv[i]);
                return 2;
            }
        } else if (arg == "--every" && i + 1 < argc) {
            bool ok = false;
            const int ms = QByteArray(argv[++i]).toInt(&ok);
            if (!ok || ms < 1)
                return usage();
            options.every = microseconds(int64_t(ms) * 1000);
        } else {
            break;
        }
    }
    if (argc - i < 2)
        return usage();
    if (options.dpr != 1)
        qputenv("QT_SCALE_FACTOR", QByteArray::number(options.dpr));
    QApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    const QString outDir = QString::fromLocal8Bit(argv[i++]);
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "show_frames: cannot make %s\n", argv[i - 1]);
        return 2;
    }
    formats::installFormatCodecs();

    int failed = 0;
    std::vector<double> allStill;
    std::vector<double> allTransition;
    std::vector<double> allPreparation;
    {
        ShowBench bench(options);
        if (!bench.run.start()) {
            std::fprintf(stderr, "show_frames: the workspace did not start\n");
            return 1;
        }
        bench.run.window->activateWindow();
        for (; i < argc; ++i) {
            const QString path = QFileInfo(QString::fromLocal8Bit(argv[i])).absoluteFilePath();
            DeckRun run;
            std::optional<QString> error;
            try {
                run = bench.play(path, outDir);
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
                ++failed;
                // A show left running would take the next deck's F5.
                if (bench.presenter.run().value()) {
                    const model::Future<void> stopped = bench.presenter.stop();
                    (void)bench::spinUntil([&] { return stopped.isDone(); }, kPatienceMs);
                }
                (void)bench.run.window->commands()->closeTab();
                bench::settle(200);
            }
            const QString status = error ? QStringLiteral("error: ") + oneLine(*error) : QStringLiteral("ok");
            const double slowest =
                run.frameMs.empty() ? 0.0 : *std::max_element(run.frameMs.begin(), run.frameMs.end());
            std::printf("%s\t%s\t%d\t%zu\t%.2f\t%.2f\t%.1f\t%lld\t%lld\t%.2f\n", QString::fromLocal8Bit(argv[i]).toLocal8Bit().constData(),
                        status.toUtf8().constData(), run.slides, run.frameMs.size(), percentile(run.frameMs, 0.5),
                        percentile(run.frameMs, 0.95), percentile(run.preparationMs, 0.5),
                        static_cast<long long>(run.morphPlans), static_cast<long long>(run.morphFallbacks), slowest);
            std::fflush(stdout);
            std::fprintf(stderr, "%s\tprepared in a frame %d\tlongest stall %.2f ms\n", argv[i], run.preparedInFrame,
                         run.longestStallMs);
            allStill.insert(allStill.end(), run.stillMs.begin(), run.stillMs.end());
            allTransition.insert(allTransition.end(), run.transitionMs.begin(), run.transitionMs.end());
            allPreparation.insert(allPreparation.end(), run.preparationMs.begin(), run.preparationMs.end());
        }
        bench.run.stop();
    }
    std::fprintf(stderr,
                 "frames without a transition: %zu, median %.2f ms, p95 %.2f ms; during a transition: %zu, median "
                 "%.2f ms, p95 %.2f ms; preparations: %zu, median %.1f ms, p95 %.1f ms\n",
                 allStill.size(), percentile(allStill, 0.5), percentile(allStill, 0.95), allTransition.size(),
                 percentile(allTransition, 0.5), percentile(allTransition, 0.95), allPreparation.size(),
                 percentile(allPreparation, 0.5), percentile(allPreparation, 0.95));
    std::fprintf(stderr, "shadow blurs: %lld; kept shadows drawn: %lld, shadows not kept yet: %lld\n",
                 static_cast<long long>(pellavo::render::gaussianBlurCount()),
                 static_cast<long long>(pellavo::render::ShadowCache::totalHits()),
                 static_cast<long long>(pellavo::render::ShadowCache::totalMisses()));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory\t%ld KiB\n", usage.ru_maxrss);
    if (options.frames)
        std::fclose(options.frames);
    return failed == 0 ? 0 : 1;
}
