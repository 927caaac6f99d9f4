// The object formatter's cost on a selection of 200 shapes made in code.
//
// The state of the selection with the scene already built (goal: under 1 ms), as the
// panels ask for it on every selection or document change; and a fill set on all
// 200 as one change (goal: under 5 ms), the fill alternating so that every
// iteration really changes them. Run with --benchmark_repetitions to read the median.
#include "core/format/object_formatter.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/scene/editor_scene.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/geometry/emu_frame.h"
#include "model/objects/shape_object.h"
#include "model/shapes/shape_geometry.h"
#include "model/tests/real_deck.h"
#include "model/text/text_body.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace pellavo;
using namespace pellavo::model;

namespace {

constexpr int kObjects = 200;
constexpr int64_t kCell = 300000; // grid pitch, EMU

// Slide "s1" with n text shapes on a 20-column grid.
Presentation gridSlide(int n)
{
    std::vector<EntityRef> entities;
    QStringList children;
    for (int i = 0; i < n; ++i) {
        const QString id = QStringLiteral("o%1").arg(i);
        ObjectBase base;
        base.parentId = QStringLiteral("s1");
        base.frame = EmuFrame((i % 20) * kCell, (i / 20) * kCell, kCell * 4 / 5, kCell * 4 / 5);
        auto look = std::make_shared<AppearanceProps>();
        look->fill = ColorFill::make(FixedColor::make(0x336699));
        base.appearance = look;
        entities.push_back(makeRef<ShapeObject>(id, base, PresetGeometry::make("rect"),
                                                TextBody::plain(QStringLiteral("texto"))));
        children.push_back(id);
    }
    namespace real = pellavo::model::testing::real;
    entities.push_back(real::root({"s1"}, {"m1"}));
    entities.push_back(real::theme("t1"));
    entities.push_back(real::master("m1", "t1", {"l1"}));
    entities.push_back(real::layout("l1", "m1"));
    entities.push_back(real::slide("s1", "l1", children));
    return Presentation::fromEntities(entities);
}

struct Selection {
    Selection() : document(gridSlide(kObjects)), controller(document), formatter(controller)
    {
        controller.setSlide(QStringLiteral("s1"));
        controller.setViewSize(1008, 588);
        QStringList ids;
        for (int i = 0; i < kObjects; ++i)
            ids.push_back(QStringLiteral("o%1").arg(i));
        controller.select(ids, std::nullopt);
    }

    DocumentState document;
    engine::EditorController controller;
    core::ObjectFormatter formatter;
};

void BM_StateOfTwoHundredSelectedObjects(benchmark::State& state)
{
    Selection selection;
    if (selection.formatter.state().ids.size() != kObjects) {
        state.SkipWithError("the selection lost objects");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(selection.formatter.state());
}
BENCHMARK(BM_StateOfTwoHundredSelectedObjects)->Unit(benchmark::kMicrosecond);

void BM_SetFillOnTwoHundredObjects(benchmark::State& state)
{
    Selection selection;
    const Ref<Fill> fills[] = {ColorFill::make(FixedColor::make(0xff0000)), ColorFill::make(FixedColor::make(0x00ff00))};
    int i = 0;
    for (auto _ : state) {
        if (!selection.formatter.setFill(fills[i++ % 2])) {
            state.SkipWithError("the fill changed nothing");
            return;
        }
    }
}
BENCHMARK(BM_SetFillOnTwoHundredObjects)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
