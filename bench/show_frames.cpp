// show_frames [--size WxH] [--dpr D] [--png] [--every MS] [--frames LOG] OUTDIR FILE...
//
// Opens each deck through the document worker and plays it on a slide stage with a
// manual clock (1920 x 1080 unless --size says otherwise), its frames taken from
// a running show's state: "next" is pressed once each step has settled, so every
// visible slide is entered with its stored transition (the built-in registry) and
// every click step (media that start on a click included) is taken. The clock moves
// by --every milliseconds (16 by default) through the transitions and animations,
// each frame painted offscreen. The stage prepares the next slide after each frame,
// as in a show. With --png every frame is written as
// "<name>-<slide>-<step>-<ms>.png" (slide numbers from 1 in deck order, steps from
// 0, milliseconds since the step began; step 0 begins with the transition). With
// --frames every frame painted goes to LOG as one tab-separated line: the file,
// slide, step, milliseconds since the step began, "transition" or "still", whether
// a slide was prepared during it ("prepared" or "-"), its milliseconds and the
// milliseconds of CPU time the painting thread spent on it (far fewer than the
// frame's when the thread waited: for the raster engine's helper threads or for a
// core on a busy machine), then what the painting thread went through during it:
// minor and major page faults, the times it waited (voluntary context switches)
// and the times the scheduler took its core while it could run (involuntary ones).
//
// One tab-separated line per file: the path, "ok" or "error: " and the reason, the
// slides played, the frames painted, the median and 95th-percentile milliseconds
// per frame, the median milliseconds per slide preparation, the morph plans built,
// the morph fallbacks and the slowest frame's milliseconds. Then the peak resident memory. Frames during which a
// slide was prepared count as preparations, not as frames. The frame figures split
// into frames with and without a running transition go to standard error.
//
// A step that loops, or animates longer than 20 seconds, is played for 20 seconds.
#include "bench/deck_pictures.h"
#include "bench/thread_cpu.h"
#include "core/network_guard/network_guard.h"
#include "engine/stage/auto_advance.h"
#include "engine/stage/laid_out_bands.h"
#include "engine/stage/media_click_steps.h"
#include "engine/stage/morph_transition.h"
#include "engine/stage/presentation_controller.h"
#include "engine/stage/slide_stage.h"
#include "engine/stage/stage_clock.h"
#include "engine/stage/stage_slide_images.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "model/animation/animation_catalog.h"
#include "model/base/worker_threads.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/media/media_item.h"
#include "model/playback/stage_object_state.h"
#include "render/backends/shadow_cache.h"
#include "render/canvas/canvas.h"
#include "render/backends/slide_pictures.h"
#include "render/fonts/font_registry.h"
#include "render/frames/frame_clock.h"
#include "render/pictures/picture_decoder.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <sys/resource.h>

using namespace pellavo;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;

namespace {

constexpr microseconds kStepCap = 20s;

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
};

struct DeckRun {
    int slides = 0;
    std::vector<double> frameMs;      // every frame painted without a preparation
    std::vector<double> stillMs;      // of those, frames without a running transition
    std::vector<double> transitionMs; // and with one
    std::vector<double> preparationMs;
    int64_t morphPlans = 0;
    int64_t morphFallbacks = 0;
};

DeckRun play(const QString& path, const QString& outDir, const Options& options, render::FontRegistry& registry)
{
    std::shared_ptr<formats::DocumentActor> actor = formats::DocumentActor::spawn();
    const model::Presentation presentation = actor->open(path).result.get().presentation;
    auto pictures = std::make_shared<bench::DeckPictures>(actor, presentation);
    render::SlideTextLayouter layouter(registry);
    render::SlideRenderer renderer({}, layouter);
    render::SlidePictures recorded(
        [pictures](const QString& id, double w, double h) { return pictures->image(id, w, h); });
    model::SlideAnimationPlayer player(model::AnimationCatalog::standard(), engine::laidOutBands(layouter));
    const engine::StageTransitions transitions = engine::StageTransitions::builtIn();
    engine::ManualStageClock clock;
    render::FrameClock frames;
    frames.setFrameRequester([] {});

    DeckRun run;
    engine::SlideStage stage(presentation, renderer, recorded, engine::StageFrame{}, clock, nullptr, &frames);
    engine::MediaClickSteps steps(player);
    engine::PresentationController controller(presentation, clock, steps, {}, &engine::SlideTransitions::pick);
    stage.setAnimations(steps);
    stage.setTransitions(&transitions);
    bool prepared = false;
    stage.images().setPreparationListener([&](const QString&, microseconds took, bool) {
        run.preparationMs.push_back(double(took.count()) / 1000);
        prepared = true;
    });

    const double dpr = options.dpr;
    QImage canvas(QSize(int(options.size.width() * dpr), int(options.size.height() * dpr)),
                  QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(dpr);
    const QString base = QDir(outDir).filePath(QFileInfo(path).completeBaseName());

    const auto paintFrame = [&](int slideNumber, int step, microseconds sinceStep) {
        const bool inTransition =
            stage.frame().transition && stage.frame().transition->runningAt(clock.now());
        prepared = false;
        const ThreadWaits waitsStarted = ThreadWaits::now();
        const double cpuStarted = threadCpuMs();
        const auto started = Clock::now();
        {
            QPainter painter(&canvas);
            stage.paintStage(painter, QSizeF(options.size), dpr);
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        const double cpuMs = threadCpuMs() - cpuStarted;
        const ThreadWaits waits = ThreadWaits::now() - waitsStarted;
        if (!prepared) {
            run.frameMs.push_back(ms);
            (inTransition ? run.transitionMs : run.stillMs).push_back(ms);
        }
        if (options.frames)
            std::fprintf(options.frames, "%s\t%d\t%d\t%lld\t%s\t%s\t%.3f\t%.3f\t%ld\t%ld\t%ld\t%ld\n",
                         path.toLocal8Bit().constData(), slideNumber, step,
                         static_cast<long long>(sinceStep.count() / 1000), inTransition ? "transition" : "still",
                         prepared ? "prepared" : "-", ms, cpuMs, waits.minorFaults, waits.majorFaults, waits.waited,
                         waits.preempted);
        if (options.png)
            canvas.save(base + QStringLiteral("-%1-%2-%3.png").arg(slideNumber).arg(step).arg(sinceStep.count() / 1000));
        frames.runFrame(); // the prefetch pass, after the frame is "on screen"
    };

    // The show's own state decides each frame: every next, as a presenter would
    // press it once the step has settled, until the end screen.
    int lastIndex = -1;
    while (!controller.state().atEnd && !controller.state().ended) {
        const engine::PresentationState state = controller.state();
        if (state.index != lastIndex) {
            ++run.slides;
            lastIndex = state.index;
        }
        stage.setFrame(state.stageFrame());
        microseconds since{0};
        paintFrame(state.index + 1, state.step, since);
        while (since < kStepCap && stage.wantsTicks(clock.now())) {
            clock.advance(options.every);
            since += options.every;
            paintFrame(state.index + 1, state.step, since);
        }
        controller.apply(engine::PresentationCommand::next);
        const engine::PresentationState& after = controller.state();
        if (!after.atEnd && after.index == state.index && after.step == state.step)
            controller.apply(engine::PresentationCommand::next); // a capped step was only completed
    }
    if (const auto* painter = transitions.find(QStringLiteral("morph")))
        if (const auto* morph = dynamic_cast<const engine::MorphTransition*>(painter->get())) {
            run.morphPlans = morph->prepared();
            run.morphFallbacks = morph->fallbacks();
        }
    return run;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: show_frames [--size WxH] [--dpr D] [--png] [--every MS] [--frames LOG] OUTDIR FILE...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    pellavo::core::NetworkGuard::install();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    Options options;
    int i = 1;
    for (; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--png") {
            options.png = true;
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
    const QString outDir = QString::fromLocal8Bit(argv[i++]);
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "show_frames: cannot make %s\n", argv[i - 1]);
        return 2;
    }
    formats::installFormatCodecs();
    render::FontRegistry& registry = render::FontRegistry::shared();
    (void)registry.loadBundled();

    int failed = 0;
    std::vector<double> allStill;
    std::vector<double> allTransition;
    std::vector<double> allPreparation;
    for (; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        DeckRun run;
        std::optional<QString> error;
        try {
            run = play(path, outDir, options, registry);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
            ++failed;
        }
        const QString status = error ? QStringLiteral("error: ") + oneLine(*error) : QStringLiteral("ok");
        const double slowest = run.frameMs.empty() ? 0.0 : *std::max_element(run.frameMs.begin(), run.frameMs.end());
        std::printf("%s\t%s\t%d\t%zu\t%.2f\t%.2f\t%.1f\t%lld\t%lld\t%.2f\n", path.toLocal8Bit().constData(),
                    status.toUtf8().constData(), run.slides, run.frameMs.size(), percentile(run.frameMs, 0.5),
                    percentile(run.frameMs, 0.95), percentile(run.preparationMs, 0.5),
                    static_cast<long long>(run.morphPlans), static_cast<long long>(run.morphFallbacks), slowest);
        std::fflush(stdout);
        allStill.insert(allStill.end(), run.stillMs.begin(), run.stillMs.end());
        allTransition.insert(allTransition.end(), run.transitionMs.begin(), run.transitionMs.end());
        allPreparation.insert(allPreparation.end(), run.preparationMs.begin(), run.preparationMs.end());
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
