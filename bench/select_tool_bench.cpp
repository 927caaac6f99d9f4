// The select tool's cost per pointer move.
//
// A snapping move of one object on a slide of 1000 objects made in code (goal: 1 ms
// per update), and a duplicating drag of 100 objects after the first update has made
// the copies (goal: 5 ms per update). Each iteration is one drag update of one
// running gesture, committed into its transaction as under the pointer. Run with
// --benchmark_repetitions to read the median.
#include "engine/editor/editor_controller.h"
#include "engine/editor/tools/select_tool.h"
#include "model/base/worker_pool.h"
#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/geometry/emu_frame.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/shape_object.h"
#include "model/shapes/shape_geometry.h"
#include "model/style/appearance_props.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/theme/deck_theme.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace pellavo;
using namespace pellavo::model;

namespace {

constexpr int64_t kCell = 300000; // grid pitch, EMU

// Slide "s1" with n shapes on a 40-column grid, each a little smaller than its cell.
Presentation gridSlide(int n)
{
    std::vector<EntityRef> entities;
    QStringList children;
    for (int i = 0; i < n; ++i) {
        const QString id = QStringLiteral("o%1").arg(i);
        ObjectBase base;
        base.parentId = QStringLiteral("s1");
        base.frame = EmuFrame((i % 40) * kCell, (i / 40) * kCell, kCell * 4 / 5, kCell * 4 / 5);
        auto look = std::make_shared<AppearanceProps>();
        look->fill = ColorFill::make(FixedColor::make(0x336699));
        base.appearance = look;
        entities.push_back(makeRef<ShapeObject>(id, base, PresetGeometry::make("rect"), nullptr));
        children.push_back(id);
    }
    auto root = DocumentRoot::forNewDocument(SlideSize{12192000, 6858000}, "m1")
                    ->copyWith({.masterIds = QStringList{"m1"}, .slideIds = QStringList{"s1"}});
    entities.push_back(root);
    entities.push_back(makeRef<DeckTheme>("t1", "Tema", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                          std::vector<Ref<Fill>>{}, 0));
    entities.push_back(makeRef<Master>("m1", "Mestre", "t1", ColorMap{}, nullptr, QStringList{}, QStringList{"l1"}));
    entities.push_back(makeRef<Layout>("l1", "m1", "Leiaute", LayoutRole::blank, nullptr, std::nullopt, true,
                                       QStringList{}));
    entities.push_back(makeRef<Slide>("s1", "l1", QString(), false, nullptr, std::nullopt, true, children, nullptr,
                                      AnimationTimeline::empty()));
    return Presentation::fromEntities(entities);
}

struct Drag {
    explicit Drag(int objects) : document(gridSlide(objects)), controller(document), tool(controller)
    {
        controller.setSlide(QStringLiteral("s1"));
        controller.setViewSize(1008, 588);
    }

    // The view point of slide point (x, y) in EMU.
    [[nodiscard]] Vec2 at(double x, double y) const { return controller.viewport().toView(Vec2{x, y}); }

    DocumentState document;
    engine::EditorController controller;
    engine::SelectTool tool;
};

// Runs updates along a back-and-forth path of 64 steps, so the pointer keeps meeting
// snap targets.
void runUpdates(benchmark::State& state, Drag& drag, Vec2 press, const engine::GestureIntents& intents)
{
    int i = 0;
    for (auto _ : state) {
        const int step = i++ % 64;
        const double offset = (step < 32 ? step : 64 - step) * 23.0;
        drag.tool.dragUpdate(drag.controller, intents, press.x + offset, press.y + offset / 3);
    }
    drag.tool.dragEnd(drag.controller, intents, press.x, press.y);
}

void BM_SnappingMoveOnAThousandObjectSlide(benchmark::State& state)
{
    Drag drag(1000);
    drag.controller.select({QStringLiteral("o205")}, std::nullopt);
    const Vec2 press = drag.at(5 * kCell + kCell * 0.4, 5 * kCell + kCell * 0.4);
    drag.tool.dragStart(drag.controller, {press.x, press.y, engine::PointerKind::mouse, {}}, press.x, press.y);
    if (drag.tool.mode() != engine::SelectDragMode::move) {
        state.SkipWithError("the press did not start a move");
        return;
    }
    runUpdates(state, drag, press, {});
}
BENCHMARK(BM_SnappingMoveOnAThousandObjectSlide)->Unit(benchmark::kMicrosecond);

void BM_DuplicatingDragOfAHundredObjects(benchmark::State& state)
{
    Drag drag(400);
    QStringList ids;
    for (int i = 0; i < 100; ++i)
        ids.push_back(QStringLiteral("o%1").arg(i * 4));
    drag.controller.select(ids, std::nullopt);
    const engine::GestureIntents duplicate{.duplicate = true};
    const Vec2 press = drag.at(kCell * 0.4, kCell * 0.4);
    // The first update, which makes the copies, is not measured.
    drag.tool.dragStart(drag.controller, {press.x + 5, press.y, engine::PointerKind::mouse, duplicate}, press.x,
                        press.y);
    if (drag.controller.selection().value().ids.size() != 100 || drag.controller.selection().value().ids == ids) {
        state.SkipWithError("the first update made no copies");
        return;
    }
    runUpdates(state, drag, press, duplicate);
}
BENCHMARK(BM_DuplicatingDragOfAHundredObjects)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
