// A played preview of a slide with 50 animated boxes, frame by frame on a manual
// stage clock (goal: each frame under 16 ms, the clock's advance and the stage's
// paint of the frame), and one pointer move of a timeline bar drag, which commits
// the effect's new delay and lays the timeline out again (goal: within one 16 ms
// frame).
#include "desktop/features/animations_panel/animation_preview_layer.h"
#include "desktop/features/animations_panel/animation_timeline_view.h"
#include "desktop/features/animations_panel/animations_controller.h"
#include "engine/editor/editor_controller.h"
#include "engine/stage/slide_stage.h"
#include "engine/stage/stage_clock.h"
#include "model/animation/animation_catalog.h"
#include "model/animation/effect_recipe.h"
#include "model/base/worker_pool.h"
#include "model/document/document_state.h"
#include "model/style/appearance_props.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/tests/anim_deck.h"
#include "render/backends/slide_pictures.h"
#include "render/fonts/font_registry.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using namespace pellavo;
using namespace pellavo::model;
using namespace std::chrono_literals;
namespace real = pellavo::model::testing::real;

// Builds one slide of fifty boxes and times two things on it: preview frames painted into an
// image, and pointer moves of a timeline drag. Each benchmark makes its own Tab, so neither sees
// the other's edits. The preview runs on a clock that moves when the loop advances it, and the
// drag goes straight to the view's drag methods without mouse events.
constexpr int kEffects = 50;

// Fifty coloured boxes in a grid, each flying in with the first click.
Presentation fiftyBoxes()
{
    std::vector<EntityRef> objects;
    std::vector<Effect> effects;
    QStringList children;
    const auto fly = AnimationCatalog::standard().byKind(EffectClass::entrance, QStringLiteral("fly"));
    for (int i = 0; i < kEffects; ++i) {
        const QString id = QStringLiteral("b%1").arg(i);
        // Ten boxes to a row: box 23 is in column 3 of row 2, at x = 3 * 1200000 + 100000 =
        // 3700000 and y = 2 * 1300000 + 100000 = 2700000. With sides of 1000000 the boxes never
        // overlap.
        ObjectBase base = real::baseIn(QStringLiteral("s1"), EmuFrame(int64_t(i % 10) * 1200000 + 100000,
                                                                     int64_t(i / 10) * 1300000 + 100000, 1000000,
                                                                     1000000));
        auto appearance = std::make_shared<AppearanceProps>();
        // The step is small enough that no channel carries into the next: box 49 gets 0xB3A2B1.
        appearance->fill = ColorFill::make(FixedColor::make(0x204080 + i * 0x030201));
        base.appearance = appearance;
        objects.push_back(real::shapeWith(id, std::move(base)));
        children << id;
        Effect e = fly->createEffect(EffectTarget{id}, QStringLiteral("e%1").arg(i),
                                     i == 0 ? EffectTrigger::onClick : EffectTrigger::withPrevious);
        e.durationMs = 1000;
        // Delays run from 0 to 980 ms and each effect lasts 1000 ms. Counted from the click, box
        // 49 starts before box 0 has ended, so for a moment all fifty move at once.
        e.delayMs = i * 20;
        effects.push_back(e);
    }
    return pellavo::model::testing::anim::deck(objects, children, std::move(effects));
}

// The members are built in the order they are declared, and later ones take references to earlier
// ones: the renderer needs the layouter, the editor needs the document. Keep that order when
// adding a member.
struct Tab {
    // The comma expression loads the bundled fonts first and then yields the same registry, so the
    // layouter never starts on a registry without them.
    Tab() : layouter((void(render::FontRegistry::shared().loadBundled()), render::FontRegistry::shared())),
            renderer({}, layouter), document(fiftyBoxes()), editor(document)
    {
        editor.setSlide(QStringLiteral("s1"));
        editor.setViewSize(1008, 588);
    }
    render::SlideTextLayouter layouter;
    render::SlideRenderer renderer;
    render::SlidePictures pictures;
    DocumentState document;
    engine::EditorController editor;
};

void BM_PreviewFrame(benchmark::State& state)
{
    Tab tab;
    engine::ManualStageClock* clock = nullptr;
    // The caller of the factory owns the clock; the benchmark keeps a bare pointer to the newest
    // one so that it can advance it. The pointer is null until a preview asks for a clock.
    desktop::AnimationPreviewLayer::clockFactory = [&clock] {
        auto made = std::make_unique<engine::ManualStageClock>(10s);
        clock = made.get();
        return std::unique_ptr<engine::StageClock>(std::move(made));
    };
    auto* canvas = new QWidget;
    canvas->resize(1008, 588);
    desktop::AnimationPreviewLayer layer(tab.editor, tab.renderer, tab.pictures, canvas);
    layer.resize(1008, 588);
    auto& animations = layer.controller();
    QImage frame(960, 540, QImage::Format_ARGB32_Premultiplied);
    int64_t frames = 0;
    double slowestMs = 0;
    for (auto _ : state) {
        // The preview lasts about 160 frames; start it again before it ends.
        if (frames % 120 == 0) {
            // The restart is kept out of the measured time. It also happens at frame 0, which is
            // what fills in the clock pointer before the first advance. With 300 iterations the
            // preview starts at frames 0, 120 and 240, and each stretch covers at most 120 * 16 =
            // 1920 ms.
            state.PauseTiming();
            animations.stopPreview();
            QCoreApplication::processEvents();
            animations.playPreview();
            state.ResumeTiming();
        }
        // The library reports a mean over the iterations, so the slowest single frame is timed by
        // hand. The painter is ended before the second reading, which puts the whole paint inside
        // it.
        const auto start = std::chrono::steady_clock::now();
        clock->advance(16ms);
        QPainter painter(&frame);
        layer.stage()->paintStage(painter, QSizeF(960, 540), 1.0);
        painter.end();
        slowestMs = std::max(slowestMs,
                             std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        ++frames;
    }
    state.counters["slowest_ms"] = slowestMs;
    state.counters["frames"] = double(frames);
}
BENCHMARK(BM_PreviewFrame)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_TimelineDragMove(benchmark::State& state)
{
    Tab tab;
    auto animations = desktop::AnimationsController::forEditor(tab.editor);
    desktop::AnimationTimelineView view(animations);
    view.resize(400, 1400);
    // A copy, so it stays valid while the moves replace the document's effects. Effect 25 has a
    // delay of 500 ms, which leaves room to drag it both earlier and later.
    const Effect dragged = animations->effects()[25];
    view.startDrag(dragged);
    double direction = 1;
    int moves = 0;
    for (auto _ : state) {
        // Back and forth across the grid so that every move commits a new delay.
        view.moveDrag(direction * 20);
        if (++moves % 20 == 0)
            direction = -direction;
    }
    view.moveDrag(40); // away from where the drag began: one step remains
    view.endDrag();
    // Read after the drag has ended, so the counter tells what all 200 timed moves and the last
    // one left in the history together.
    state.counters["undo_steps"] = double(tab.document.history().undoList().size());
}
BENCHMARK(BM_TimelineDragMove)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

int main(int argc, char** argv)
{
    // Qt chooses its platform plugin while QApplication is constructed, so the variable has to be
    // set before that. A platform the caller has chosen is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
