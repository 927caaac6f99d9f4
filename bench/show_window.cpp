// show_window [--start N] [--presenter] [--manual-clock] [--list-displays] DECK
//
// Runs a real show of DECK through the show's run assembly, full screen on the
// first screen: the window here is the presentation window (the program's own
// comes with the platform layer), keys, clicks and pointer moves go to the session
// as in the program, and the driver exits when the show ends (Escape, or next on
// the end screen). --start N begins at slide N (1-based); --presenter asks for the
// presenter arrangement; --manual-clock runs the show on a manual stage clock moved
// 16 ms per 16 ms timer tick instead of the frame clock. --list-displays prints the
// screens' display set-up as JSON and exits.
//
// On exit it prints one JSON line: "state" (the state dump), "status", "loss",
// "messages", "problems", "latencyMs" (median milliseconds from a key that changed
// the state to the stage's first paint of it) and "audienceLatencyMs" (null: one
// window, no audience).
#include "bench/deck_pictures.h"
#include "core/network_guard/network_guard.h"
#include "core/shortcuts/presentation_keys.h"
#include "engine/stage/laid_out_bands.h"
#include "engine/stage/presentation_displays.h"
#include "engine/stage/presentation_run.h"
#include "engine/stage/presentation_surface.h"
#include "engine/stage/slide_stage.h"
#include "engine/stage/stage_clock.h"
#include "engine/stage/stage_painter.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "model/document/document_root.h"
#include "render/backends/slide_pictures.h"
#include "render/fonts/font_registry.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"

#include <QApplication>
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
    void keyChangedState() { m_pending = Clock::now(); }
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
    std::fprintf(stderr, "usage: show_window [--start N] [--presenter] [--manual-clock] [--list-displays] DECK\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    pellavo::core::NetworkGuard::install();
    QApplication app(argc, argv);
    int start = 0;
    bool presenter = false;
    bool manualClock = false;
    QString path;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--start" && i + 1 < argc) {
            start = QByteArray(argv[++i]).toInt();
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
    engine::SingleWindowSurface surface(window);
    NoKeepAwake keepAwake;
    LatencyMeter meter;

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
    parts.surface = &surface;
    parts.keepAwake = &keepAwake;
    parts.keyboard = core::presentationKeyboard(ox::targetPlatformOf(&window, false));
    parts.presenterView = presenter;
    parts.start = from;
    parts.bands = engine::laidOutBands(layouter);
    engine::PresentationRun run(std::move(parts));
    engine::PresentationSession& session = run.session();

    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* stage = new engine::SlideStage(document, renderer, recorded, session.state().stageFrame(), run.clock(),
                                         &window);
    stage->setAnimations(run.steps());
    stage->setTransitions(&run.transitions());
    stage->setObserver(&meter);
    layout->addWidget(stage);
    window.attach(&session, stage, &meter);
    surface.published().addListener([&] {
        if (surface.published().value())
            stage->setFrame(surface.published().value()->stageFrame());
    });
    session.onDone([&] { QTimer::singleShot(0, &app, &QCoreApplication::quit); });

    QTimer manualTicks;
    if (manual) {
        QObject::connect(&manualTicks, &QTimer::timeout, [manual] { manual->advance(std::chrono::milliseconds(16)); });
        manualTicks.start(16);
    }

    window.show();
    run.start();
    window.activateWindow();
    window.setFocus();
    if (!session.isDone())
        app.exec();

    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["state"] = session.state().toMap(run.clock().now());
    out["status"] = engine::statusName(engine::DualStatus::single).toStdString();
    out["loss"] = nullptr;
    out["messages"] = 0;
    nlohmann::ordered_json problems = nlohmann::ordered_json::array();
    for (const QString& problem : session.problems())
        problems.push_back(problem.toStdString());
    out["problems"] = std::move(problems);
    const std::optional<double> latency = meter.median();
    out["latencyMs"] = latency ? nlohmann::ordered_json(*latency) : nlohmann::ordered_json(nullptr);
    out["audienceLatencyMs"] = nullptr;
    manualTicks.stop();
    delete stage; // it listens to the run's clock
    run.end();
    std::printf("%s\n", out.dump().c_str());
    return 0;
}
