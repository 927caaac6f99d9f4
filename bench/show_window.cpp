// show_window [--start N] [--slides N] [--presenter] [--manual-clock] [--list-displays] DECK
//
// Runs a real show of DECK through the show's run assembly, full screen on the
// first screen: the window here is the presentation window (the program's own
// comes with the platform layer), keys, clicks and pointer moves go to the session
// as in the program, and the driver exits when the show ends (Escape, or next on
// the end screen). --start N begins at slide N (1-based); --presenter asks for the
// presenter arrangement; --manual-clock runs the show on a manual stage clock moved
// 16 ms per 16 ms timer tick instead of the frame clock. --slides N first grows the
// deck to N slides with copies of its own, written beside the stage copies as the
// file the show is of. --list-displays prints the screens' display set-up as JSON
// and exits.
//
// With two or more screens the show runs on two: the runner's host in this process
// opens the audience window as a second process of this driver (started with the
// audience arguments, it is that process), on the screen the automatic choice
// gives, and asks it every 250 ms for its paint log. Media of the deck play
// through the platform's player in a media stage over the slide stage.
//
// On exit it prints one JSON line: "state" (the state dump), "status", "loss",
// "messages", "problems", "latencyMs" (median milliseconds from a key that changed
// the state to the stage's first paint of it), "audienceLatencyMs" (the same to the
// audience window's first paint of that state; null without an audience),
// "audienceP90Ms", "audienceKeys" (the keys sent while the audience showed the
// slides), "audiencePainted" (those whose paint the audience reported) and
// "media" (the media runs of the slide shown last).
#include "bench/audience_process.h"
#include "bench/deck_diff.h"
#include "bench/deck_pictures.h"
#include "bench/grown_deck.h"
#include "core/media/desktop_media.h"
#include "core/network_guard/network_guard.h"
#include "core/presentation/stage_copy.h"
#include "core/shortcuts/presentation_keys.h"
#include "desktop/app/startup.h"
#include "desktop/features/media/video_backend.h"
#include "desktop/features/presenter_windows/audience_bench.h"
#include "desktop/features/presenter_windows/dual_screens.h"
#include "desktop/shared/presentation_windows_channel.h"
#include "engine/stage/audience_state.h"
#include "engine/stage/laid_out_bands.h"
#include "engine/stage/media_stage.h"
#include "engine/stage/presentation_displays.h"
#include "engine/stage/presentation_run.h"
#include "engine/stage/presentation_surface.h"
#include "engine/stage/slide_stage.h"
#include "engine/stage/stage_clock.h"
#include "engine/stage/stage_painter.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "model/base/worker_pool.h"
#include "model/document/document_root.h"
#include "core/slides/slide_clipboard.h"
#include "model/document/document_state.h"
#include "model/entity/ids.h"
#include "render/backends/slide_pictures.h"
#include "render/fonts/font_registry.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"
#include "runner/host/runner_host.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace pellavo;
using Clock = std::chrono::steady_clock;

namespace {

// The bench has no platform layer: nothing to keep awake.
class NoKeepAwake final : public engine::SystemKeepAwake {
public:
    void enable() override {}
    void disable() override {}
};

class LatencyMeter final : public engine::StagePaintObserver {
public:
    void keyChangedState()
    {
        m_pending = Clock::now();
        if (const int64_t seq = m_audienceSeq ? m_audienceSeq() : 0; seq > 0)
            m_audienceKeys.emplace_back(engine::StageClockSync::monotonicMicros(), seq);
    }
    // While the audience shows the slides: the seq of the state message just sent.
    void followAudience(std::function<int64_t()> seq) { m_audienceSeq = std::move(seq); }
    [[nodiscard]] const std::vector<std::pair<int64_t, int64_t>>& audienceKeys() const { return m_audienceKeys; }
    void painted(const engine::StageFrame&, int64_t, bool) override
    {
        if (!m_pending)
            return;
        m_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - *m_pending).count());
        m_pending.reset();
    }
    [[nodiscard]] std::optional<double> median() const
    {
        if (m_ms.empty())
            return std::nullopt;
        std::vector<double> sorted = m_ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }

private:
    std::optional<Clock::time_point> m_pending;
    std::vector<double> m_ms;
    std::function<int64_t()> m_audienceSeq;
    std::vector<std::pair<int64_t, int64_t>> m_audienceKeys;
};

// The presentation window: full screen on request, the stage filling it.
class ShowWindow final : public QWidget, public engine::PresentationWindowPort {
public:
    ShowWindow() { setMouseTracking(true); }

    void attach(engine::PresentationSession* session, engine::SlideStage* stage, LatencyMeter* meter)
    {
        m_session = session;
        m_stage = stage;
        m_meter = meter;
        stage->setMouseTracking(true);
        stage->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    bool isFullScreen() override { return QWidget::isFullScreen(); }
    bool enterFullScreen() override
    {
        if (QWidget::isFullScreen())
            return false;
        // Without a window manager (a bare X server) the full-screen state alone
        // does not cover the screen.
        if (QScreen* screen = QGuiApplication::primaryScreen())
            setGeometry(screen->geometry());
        showFullScreen();
        return true;
    }
    void exitFullScreen() override
    {
        if (QWidget::isFullScreen())
            showNormal();
    }
    engine::PresentationDisplay currentDisplay() override { return engine::PresentationDisplay::fallback(this); }

protected:
    void keyPressEvent(QKeyEvent* event) override { key(event, event->isAutoRepeat() ? engine::EditorKeyPhase::repeat
                                                                                     : engine::EditorKeyPhase::down); }
    void keyReleaseEvent(QKeyEvent* event) override
    {
        if (!event->isAutoRepeat())
            key(event, engine::EditorKeyPhase::up);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (m_session && event->button() == Qt::LeftButton) {
            const engine::PresentationState before = m_session->state();
            m_session->click();
            if (!(m_session->state() == before))
                m_meter->keyChangedState();
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_session || !m_stage || !m_session->state().laser)
            return;
        const QRectF rect = m_stage->stageRect();
        if (rect.isEmpty())
            return;
        m_session->pointer(QPointF((event->position().x() - rect.left()) / rect.width(),
                                   (event->position().y() - rect.top()) / rect.height()));
    }

private:
    void key(QKeyEvent* event, engine::EditorKeyPhase phase)
    {
        if (!m_session)
            return;
        const engine::PresentationState before = m_session->state();
        const Qt::KeyboardModifiers held = event->modifiers();
        const bool used = m_session->key(
            engine::PresentationKeyEvent{event->key(), held.testFlag(Qt::KeypadModifier), event->text(), phase},
            held.testFlag(Qt::AltModifier), held.testFlag(Qt::ControlModifier), held.testFlag(Qt::ShiftModifier));
        if (used && !(m_session->state() == before))
            m_meter->keyChangedState();
    }

    engine::PresentationSession* m_session = nullptr;
    engine::SlideStage* m_stage = nullptr;
    LatencyMeter* m_meter = nullptr;
};

int usage()
{
    std::fprintf(stderr,
                 "usage: show_window [--start N] [--slides N] [--presenter] [--manual-clock] [--list-displays] DECK\n");
    return 2;
}

// Copies of the deck's own slides up to `wanted`, saved as a patched copy at `to`.
std::optional<model::Presentation> grown(formats::DocumentActor& actor, const model::Presentation& opened, int wanted,
                                         const QString& to)
{
    model::DocumentState state(opened);
    core::SlideClipboard clipboard;
    auto ids = model::RandomIdSource::seeded(5);
    desktop::SlidePanelController slides(clipboard, state, {}, *ids, {});
    bench::growDeck(slides, wanted);
    const model::Presentation current = state.presentation();
    try {
        (void)actor.save(formats::CodecSaveRequest{bench::diffBetween(opened, current), {}, {}, {}}, to).result.get();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "show_window: %s\n", e.what());
        return std::nullopt;
    }
    return current;
}

} // namespace

int main(int argc, char** argv)
{
    pellavo::core::NetworkGuard::install();
    {
        QStringList arguments;
        for (int i = 1; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        if (desktop::isAudienceLaunch(arguments))
            return bench::runAudienceProcess(argc, argv, arguments);
    }
    QApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    QApplication::setApplicationName(QStringLiteral("pellavo"));
    int start = 0;
    int slideCount = 0;
    bool presenter = false;
    bool manualClock = false;
    QString path;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--start" && i + 1 < argc) {
            start = QByteArray(argv[++i]).toInt();
        } else if (arg == "--slides" && i + 1 < argc) {
            slideCount = QByteArray(argv[++i]).toInt();
        } else if (arg == "--presenter") {
            presenter = true;
        } else if (arg == "--manual-clock") {
            manualClock = true;
        } else if (arg == "--list-displays") {
            std::printf("%s\n", engine::DisplaySetup::fromScreens().toJson().dump().c_str());
            return 0;
        } else if (arg.startsWith("--")) {
            return usage();
        } else {
            path = QString::fromLocal8Bit(arg);
        }
    }
    if (path.isEmpty())
        return usage();

    formats::installFormatCodecs();
    render::FontRegistry& registry = render::FontRegistry::shared();
    (void)registry.loadBundled();
    std::shared_ptr<formats::DocumentActor> actor = formats::DocumentActor::spawn();
    model::Presentation document;
    try {
        document = actor->open(path).result.get().presentation;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "show_window: %s\n", e.what());
        return 1;
    }
    QTemporaryDir stageFolder;
    if (slideCount > 0 && slideCount != int(document.slides().size())) {
        const QString to = stageFolder.filePath(QStringLiteral("grown.") + QFileInfo(path).suffix().toLower());
        const std::optional<model::Presentation> more = grown(*actor, document, slideCount, to);
        if (!more)
            return 1;
        document = *more;
        path = to;
    }
    auto pictures = std::make_shared<bench::DeckPictures>(actor, document);
    render::SlideTextLayouter layouter(registry);
    render::SlideRenderer renderer({}, layouter);
    render::SlidePictures recorded(
        [pictures](const QString& id, double w, double h) { return pictures->image(id, w, h); });

    engine::PresentationStart from;
    if (const auto root = document.find<model::DocumentRoot>(model::Presentation::rootId());
        root && start >= 1 && start <= root->slideIds().size())
        from.slideId = root->slideIds().at(start - 1);

    ShowWindow window;
    window.resize(960, 540);
    NoKeepAwake keepAwake;
    LatencyMeter meter;

    // The platform layer: the runner's host in this process and the port over it.
    runner::RunnerHost host;
    host.setMainWindow(&window);
    desktop::PresentationWindowsChannel windows(&host.runnerSide());
    desktop::DualScreens screens(windows, stageFolder.path(), {}, true);
    const QString source = QFileInfo(path).absoluteFilePath();
    desktop::StageCopyWriter copy = [source](const QString& folder, std::function<void(std::optional<QString>)> done) {
        (void)QDir().mkpath(folder);
        const QString to = core::stageCopyPath(folder, QFileInfo(source).suffix().toLower());
        done(QFile::copy(source, to) ? std::optional<QString>(to) : std::nullopt);
    };

    engine::PresentationRun::Parts parts;
    parts.document = document;
    engine::ManualStageClock* manual = nullptr;
    if (manualClock) {
        auto clock = std::make_unique<engine::ManualStageClock>();
        manual = clock.get();
        parts.clock = std::move(clock);
    } else {
        parts.clock = std::make_unique<engine::FrameStageClock>();
    }
    const ox::OxTargetPlatform platform = ox::targetPlatformOf(&window, false);
    std::unique_ptr<engine::DualWindowSurface> surface =
        screens.surfaceFor(*parts.clock, copy, true, platform, {}, document, window);
    parts.surface = surface.get();
    parts.keepAwake = &keepAwake;
    parts.keyboard = core::presentationKeyboard(platform);
    parts.presenterView = presenter;
    parts.start = from;
    parts.bands = engine::laidOutBands(layouter);
    // The deck's media play from files of their bytes, through the platform's player.
    const auto media = std::make_shared<core::DesktopMedia>(std::make_shared<desktop::VideoBackend>(),
                                                            stageFolder.path());
    parts.media = core::DesktopMedia::stageSupport(*media, [actor](const model::MediaItem& item) {
        std::optional<QByteArray> bytes;
        if (item.source().kind == model::MediaSourceKind::package) {
            try {
                bytes = actor->readEntry(item.source().path).result.get();
            } catch (const std::exception&) {
                bytes.reset();
            }
        }
        return model::Future<std::optional<QByteArray>>::ready(bytes);
    });
    engine::PresentationRun run(std::move(parts));
    engine::PresentationSession& session = run.session();

    // The audience's paint log, gathered while it shows the slides.
    nlohmann::ordered_json audiencePaints = nlohmann::ordered_json::array();
    screens.attach(*surface, session, [&audiencePaints](const nlohmann::ordered_json& data) {
        if (data.contains("pinturas") && data["pinturas"].is_array())
            for (const auto& record : data["pinturas"])
                audiencePaints.push_back(record);
    });
    engine::DualWindowSurface* dual = surface.get();
    meter.followAudience([dual]() -> int64_t {
        return dual->status().value() == engine::DualStatus::dual ? dual->messagesSent() : 0;
    });
    QTimer askPaints;
    QObject::connect(&askPaints, &QTimer::timeout, [dual, &windows] {
        if (dual->status().value() == engine::DualStatus::dual)
            (void)windows.sendToAudience(nlohmann::ordered_json{{"t", "medir"}});
    });

    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* stage = new engine::SlideStage(document, renderer, recorded, session.state().stageFrame(), run.clock(),
                                         &window);
    stage->setPreparesAhead(true); // as the program's show window does
    stage->setAnimations(run.steps());
    stage->setTransitions(&run.transitions());
    stage->setObserver(&meter);
    engine::MediaStage* mediaStage = nullptr;
    if (run.media())
        mediaStage = new engine::MediaStage(document, session.state().stageFrame(), run.clock(), *run.media(), renderer,
                                            recorded, stage, run.steps(), true, &window);
    layout->addWidget(mediaStage ? static_cast<QWidget*>(mediaStage) : stage);
    window.attach(&session, stage, &meter);
    surface->published().addListener([&] {
        if (!surface->published().value())
            return;
        const engine::StageFrame frame = surface->published().value()->stageFrame();
        stage->setFrame(frame);
        if (mediaStage)
            mediaStage->setFrame(frame);
    });
    session.onDone([&] { QTimer::singleShot(0, &app, &QCoreApplication::quit); });

    QTimer manualTicks;
    if (manual) {
        QObject::connect(&manualTicks, &QTimer::timeout, [manual] { manual->advance(std::chrono::milliseconds(16)); });
        manualTicks.start(16);
    }
    askPaints.start(250);

    window.show();
    run.start();
    window.activateWindow();
    window.setFocus();
    if (!session.isDone())
        app.exec();

    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["state"] = session.state().toMap(run.clock().now());
    out["status"] = engine::statusName(surface->status().value()).toStdString();
    out["loss"] = surface->loss() ? nlohmann::ordered_json(engine::toString(*surface->loss()).toStdString())
                                  : nlohmann::ordered_json(nullptr);
    out["messages"] = surface->messagesSent();
    nlohmann::ordered_json problems = nlohmann::ordered_json::array();
    for (const QString& problem : session.problems())
        problems.push_back(problem.toStdString());
    out["problems"] = std::move(problems);
    const std::optional<double> latency = meter.median();
    out["latencyMs"] = latency ? nlohmann::ordered_json(*latency) : nlohmann::ordered_json(nullptr);
    const std::vector<double> audienceFigures = desktop::audienceLatencies(meter.audienceKeys(), audiencePaints);
    const auto audience = desktop::medianAndP90(audienceFigures);
    out["audienceLatencyMs"] = audience ? nlohmann::ordered_json(audience->first) : nlohmann::ordered_json(nullptr);
    out["audienceP90Ms"] = audience ? nlohmann::ordered_json(audience->second) : nlohmann::ordered_json(nullptr);
    out["audienceKeys"] = meter.audienceKeys().size();
    out["audiencePainted"] = audienceFigures.size();
    nlohmann::ordered_json mediaRuns = nlohmann::ordered_json::array();
    if (mediaStage)
        for (const engine::MediaStageRun& played : mediaStage->snapshot())
            mediaRuns.push_back(played.toMap());
    out["media"] = std::move(mediaRuns);
    manualTicks.stop();
    askPaints.stop();
    if (mediaStage)
        delete mediaStage; // the stage goes with it; both listen to the run's clock
    else
        delete stage;
    run.end();
    surface->dispose();
    std::printf("%s\n", out.dump().c_str());
    return 0;
}
