// The editor's two costs on the pointer's path.
//
// Hit tests on a slide of 1000 objects made in code (a grid of filled, hollow and
// text shapes, every tenth a group of two): warm, on a scene that has met every
// object, and the first test on a new revision, which builds only the scene
// objects it visits (the "objects" counter).
//
// One move commit of a drag on the busiest slide of the shared corpora (the slide
// with the most objects; PELLAVO_BENCH_DECK names another deck): each iteration
// commits the next frame of one gesture transaction, so connectors glued to the
// object follow as they would under the pointer. Run with --benchmark_repetitions
// to read the median. Skipped without the corpora.
//
// Pasting 500 copied objects (every tenth a group of two) onto the 1000-object slide:
// new ids, remapped children, the offset and the one commit (goal 50 ms); each paste
// is undone outside the timing.
#include "core/network_guard/network_guard.h"
#include "engine/base/editor_clock.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/scene/editor_scene.h"
#include "engine/editor/scene/object_fragment.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "model/base/worker_pool.h"
#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/geometry/emu_frame.h"
#include "model/objects/group_object.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/shape_object.h"
#include "model/resolve/resolver.h"
#include "model/shapes/shape_geometry.h"
#include "model/style/appearance_props.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/style/stroke_props.h"
#include "model/theme/deck_theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <random>

using namespace pellavo;
using namespace pellavo::model;

namespace {

// Goes with the 40 by 25 grid: the slide builder wraps rows at 40 and the random points cover 25
// rows, so another count needs those numbers changed too. The paste benchmark also relies on the
// ids o0 to o499 existing.
constexpr int kObjects = 1000;
constexpr int64_t kCell = 300000; // the grid pitch, EMU

// Fill and outline share one paint. The style number shifts the colour, and one style in three is
// hollow: 0 and 2 are filled, 1 has only its outline, 3 is filled again. The caller passes the
// object's index, so neighbours differ.
ObjectBase baseIn(const QString& parent, EmuFrame frame, int style)
{
    ObjectBase base;
    base.parentId = parent;
    base.frame = frame;
    auto look = std::make_shared<AppearanceProps>();
    const Ref<Fill> paint = ColorFill::make(FixedColor::make(0x336699 + style));
    // The cast gives both branches of the conditional the same Ref<Fill> type.
    look->fill = style % 3 == 1 ? Ref<Fill>(NoFill::instance()) : paint;
    auto stroke = std::make_shared<StrokeProps>();
    stroke->fill = paint;
    // 12700 EMU is one point.
    stroke->width = 12700;
    look->stroke = stroke;
    base.appearance = look;
    return base;
}

// Slide "s1" with kObjects top-level objects on a 40 x 25 grid that overlap their
// neighbours, so most points lie on several objects.
Presentation thousandObjectSlide()
{
    // A flat list: groups, their children, shapes, theme, master, layout and slide all sit side by
    // side and refer to each other by id, so every id used as a parent or child must match an
    // entity pushed here.
    std::vector<EntityRef> entities;
    QStringList children;
    for (int i = 0; i < kObjects; ++i) {
        const QString id = QStringLiteral("o%1").arg(i);
        // For i = 47 the column is 7 and the row 1, giving x = 2,100,000 and y = 300,000. The side
        // is 450,000, one and a half pitches, which makes the overlap. The last value runs from 0
        // to 60 in steps of 10; here 47 % 7 = 5 gives 50.
        const EmuFrame frame((i % 40) * kCell, (i / 40) * kCell, kCell * 3 / 2, kCell * 3 / 2, (i % 7) * 10.0);
        children.push_back(id);
        // Indexes 9, 19 and so on to 999 become groups, 100 in all. Only the group's id goes into
        // the slide's child list; its two members, such as o9a and o9b, name the group as their
        // parent.
        if (i % 10 == 9) {
            const QString a = id + QStringLiteral("a");
            const QString b = id + QStringLiteral("b");
            entities.push_back(makeRef<GroupObject>(id, baseIn("s1", frame, i), QStringList{a, b},
                                                    EmuRect{0, 0, frame.width(), frame.height()}));
            // Members are placed in the group's own coordinates, which start at 0,0 and have the
            // size of its frame: the ellipse takes the left 225,000 EMU and the triangle starts at
            // x = 225,000.
            const EmuFrame half(0, 0, frame.width() / 2, frame.height());
            entities.push_back(makeRef<ShapeObject>(a, baseIn(id, half, i), PresetGeometry::make("ellipse"), nullptr));
            entities.push_back(makeRef<ShapeObject>(b, baseIn(id, half.copyWith({.x = frame.width() / 2}), i),
                                                    PresetGeometry::make("triangle"), nullptr));
            continue;
        }
        entities.push_back(makeRef<ShapeObject>(id, baseIn("s1", frame, i),
                                                PresetGeometry::make(i % 2 ? "roundRect" : "ellipse"), nullptr));
    }
    auto root = DocumentRoot::forNewDocument(SlideSize{12192000, 6858000}, "m1")
                    ->copyWith({.masterIds = QStringList{"m1"}, .slideIds = QStringList{"s1"}});
    entities.push_back(root);
    entities.push_back(makeRef<DeckTheme>("t1", "Tema", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                          std::vector<Ref<Fill>>{}, 0));
    entities.push_back(makeRef<Master>("m1", "Mestre", "t1", ColorMap{}, nullptr, QStringList{}, QStringList{"l1"}));
    entities.push_back(makeRef<Layout>("l1", "m1", "Leiaute", LayoutRole::blank, nullptr, std::nullopt, true,
                                       QStringList{}));
    // The ids form a chain, slide s1 to layout l1 to master m1 to theme t1. Renaming one means
    // renaming it at both ends.
    entities.push_back(makeRef<Slide>("s1", "l1", QString(), false, nullptr, std::nullopt, true, children, nullptr,
                                      AnimationTimeline::empty()));
    return Presentation::fromEntities(entities);
}

std::vector<Vec2> randomPoints(int n)
{
    // The fixed seed gives both hit test benchmarks the same points on every run, so results can
    // be compared.
    std::mt19937 random(46);
    std::uniform_real_distribution<double> x(0, 40 * kCell);
    std::uniform_real_distribution<double> y(0, 25 * kCell);
    std::vector<Vec2> points;
    for (int i = 0; i < n; ++i)
        points.push_back({x(random), y(random)});
    return points;
}

void BM_HitTestWarm(benchmark::State& state)
{
    // The scene is made once, outside the timing, and stays alive for the whole run.
    const Presentation slide = thousandObjectSlide();
    const auto cache = std::make_shared<ResolveCache>();
    engine::EditorScene scene(slide, QStringLiteral("s1"), cache);
    const auto points = randomPoints(256);
    // Visits every point once before the clock starts. The timed loop cycles through these same
    // 256 points, so it meets nothing the scene has not already been asked for; fresh points there
    // would mix building costs into the warm figure.
    for (const Vec2 p : points)
        benchmark::DoNotOptimize(scene.hitTest(p, 4 * 12700, std::nullopt));
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.hitTest(points[i++ % points.size()], 4 * 12700, std::nullopt));
}
BENCHMARK(BM_HitTestWarm)->Unit(benchmark::kMicrosecond);

void BM_HitTestFirstOnANewRevision(benchmark::State& state)
{
    const Presentation slide = thousandObjectSlide();
    const auto cache = std::make_shared<ResolveCache>(); // resolved objects survive revisions, as in the editor
    const auto points = randomPoints(256);
    size_t i = 0;
    double built = 0;
    for (auto _ : state) {
        // Built inside the timed loop on purpose: a new scene over the same presentation plays the
        // new revision, and its construction belongs to the cost. Only the cache outlives an
        // iteration.
        engine::EditorScene scene(slide, QStringLiteral("s1"), cache);
        benchmark::DoNotOptimize(scene.hitTest(points[i++ % points.size()], 4 * 12700, std::nullopt));
        built += double(scene.builtObjectCount());
    }
    // The sum is divided by the number of iterations, so the report shows the objects built per
    // first hit test.
    state.counters["objects"] = benchmark::Counter(built, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HitTestFirstOnANewRevision)->Unit(benchmark::kMicrosecond);

struct BusiestSlide {
    Presentation presentation;
    QString slideId;
    QString path;
    size_t objects = 0;
};

// Opens each candidate deck in turn and keeps the slide with the highest count. The result is
// empty when no deck could be opened or none has a slide.
std::optional<BusiestSlide> findBusiestSlide()
{
    QStringList paths;
    if (const QByteArray deck = qgetenv("PELLAVO_BENCH_DECK"); !deck.isEmpty()) {
        paths.push_back(QString::fromLocal8Bit(deck));
    } else {
        // Names are sorted and the folders have a fixed order, so the same corpora give the same
        // choice. A folder that does not exist simply lists nothing.
        for (const char* corpus : {"/pptx-corpus", "/odp-corpus"}) {
            const QDir dir(QStringLiteral(PELLAVO_SHARED_DATA) + QLatin1String(corpus));
            for (const QString& name : dir.entryList({"*.pptx", "*.odp"}, QDir::Files, QDir::Name))
                paths.push_back(dir.filePath(name));
        }
    }
    formats::installFormatCodecs();
    std::optional<BusiestSlide> best;
    for (const QString& path : paths) {
        auto actor = formats::DocumentActor::spawn();
        try {
            const Presentation presentation = actor->open(path).result.get().presentation;
            for (const auto& slide : presentation.slides()) {
                size_t count = 0;
                for (const auto& object : presentation.objectsUnder(*slide)) {
                    (void)object;
                    ++count;
                }
                // The strict comparison keeps the first slide found on a tie. The first slide is
                // taken even with no objects, which the move benchmark then reports as having no
                // unlocked object.
                if (!best || count > best->objects)
                    best = BusiestSlide{presentation, slide->id(), path, count};
            }
        } catch (const std::exception&) {
            // A deck the reader refuses has no slide to offer.
        }
    }
    return best;
}

void BM_MoveCommitOnTheBusiestCorpusSlide(benchmark::State& state)
{
    // The library calls this function several times, to settle the iteration count and for
    // repetitions. The static runs the slow search on the first call only and remembers an empty
    // result as well.
    static const std::optional<BusiestSlide> busiest = findBusiestSlide();
    if (!busiest) {
        state.SkipWithError("no deck: set PELLAVO_BENCH_DECK or provide the shared corpora");
        return;
    }
    DocumentState document(busiest->presentation);
    // Declared before the controller that holds its address, so it is destroyed after it.
    engine::ManualEditorClock clock;
    engine::EditorController editor(document, {.clock = &clock});
    editor.setViewSize(1280, 720);
    editor.setSlide(busiest->slideId);
    std::optional<QString> target;
    for (const QString& id : editor.scene()->childIds(std::nullopt)) {
        const auto object = editor.scene()->objectFor(id);
        if (object && !object->locked()) {
            target = id;
            break;
        }
    }
    if (!target) {
        state.SkipWithError("the busiest slide has no unlocked object");
        return;
    }
    editor.select({*target}, std::nullopt);
    // The object and its frame are read once, before the gesture. Each commit starts from them, so
    // the offsets replace each other and do not add up.
    const auto object = document.current().object(*target);
    const EmuFrame start = editor.scene()->objectFor(*target)->frame().toEmu();
    auto transaction = editor.beginGesture({*target});
    int64_t step = 0;
    for (auto _ : state) {
        ++step;
        // Step 1 moves by 14,400 EMU, step 49 by 360,000 and step 50 wraps to 7,200. Two steps in
        // a row never give the same x, so no commit repeats the frame before it.
        const engine::EntityEdits wanted{{*target, object->withFrame(start.copyWith({.x = start.x() + step % 50 * 7200 + 7200}))}};
        if (!transaction->commit(wanted, ChangeName(EditName::moveObjects), {{*target}, {}, {}}))
            state.SkipWithError("the commit was refused");
    }
    // Closes the gesture only after the loop, since all iterations share the one transaction.
    transaction->end();
    state.SetLabel(QStringLiteral("%1 objects, %2").arg(busiest->objects).arg(QFileInfo(busiest->path).fileName()).toStdString());
}
BENCHMARK(BM_MoveCommitOnTheBusiestCorpusSlide)->Unit(benchmark::kMicrosecond);

void BM_PasteFiveHundredObjects(benchmark::State& state)
{
    DocumentState document(thousandObjectSlide());
    engine::ManualEditorClock clock;
    engine::EditorController editor(document, {.clock = &clock});
    editor.setSlide(QStringLiteral("s1"));
    editor.setViewSize(1280, 720);
    QStringList copied;
    // These 500 ids include 50 groups. Only the groups are selected, not their members by name.
    for (int i = 0; i < 500; ++i)
        copied << QStringLiteral("o%1").arg(i);
    editor.select(copied, std::nullopt);
    if (!editor.copy()) {
        state.SkipWithError("the copy made no fragment");
        return;
    }
    const auto fragment = editor.fragments().current;
    for (auto _ : state) {
        if (editor.pasteFragment(*fragment) != engine::PasteOutcome::objects)
            state.SkipWithError("the paste was refused");
        // Without the undo the slide would gain another 500 objects per iteration and later pastes
        // would be measured on an ever larger slide.
        state.PauseTiming();
        editor.undo();
        state.ResumeTiming();
    }
    state.SetLabel(QStringLiteral("%1 objects pasted").arg(fragment->objects.size()).toStdString());
}
BENCHMARK(BM_PasteFiveHundredObjects)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    pellavo::core::NetworkGuard::install();
    QCoreApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    // Takes the flags it knows out of the arguments, so whatever remains for the next check is
    // unknown and ends the program before anything is measured.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
