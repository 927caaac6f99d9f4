// Building the draw list of a slide of 50 objects (text boxes, lines, pictures,
// tables and a chart). Goals: under 2 ms cold (a deck never drawn before, a new
// renderer, layouter and resolve cache: every object resolved, laid out and built,
// in a process that has drawn a slide already), and a cache hit for
// an unchanged slide drawn again by the same renderer, from the same revision or
// from another one that changed elsewhere. The cold case draws the same text in
// slightly larger boxes each time; a second cold case draws text never laid out
// before, which the paragraph engine must shape anew (most of its cost).
#include "render/fonts/font_registry.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"

#include "model/chart/chart_model.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/chart_object.h"
#include "model/objects/connector_object.h"
#include "model/objects/image_object.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/shape_object.h"
#include "model/objects/table_object.h"
#include "model/media/media_item.h"
#include "model/shapes/shape_geometry.h"
#include "model/style/appearance_props.h"
#include "model/style/stroke_props.h"
#include "model/table/table_cell_data.h"
#include "model/table/table_model.h"
#include "model/text/text_body.h"
#include "model/theme/deck_theme.h"

#include <QGuiApplication>
#include <QSet>

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

using namespace pellavo;
using namespace pellavo::model;

render::FontRegistry& registry()
{
    static int argc = 1;
    static char name[] = "slide_render_bench";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
    render::FontRegistry& r = render::FontRegistry::shared();
    (void)r.loadBundled();
    return r;
}

ObjectBase baseAt(int i, Ref<Fill> fill, Ref<Fill> line, int64_t grow)
{
    ObjectBase base;
    base.parentId = QStringLiteral("s1");
    base.frame = EmuFrame(int64_t(i % 10) * 1200000, int64_t(i / 10) * 1300000, 1100000 + grow, 1200000 + grow);
    AppearanceProps look;
    look.fill = std::move(fill);
    StrokeProps stroke;
    stroke.fill = std::move(line);
    stroke.width = 12700;
    look.stroke = makeRef<StrokeProps>(std::move(stroke));
    base.appearance = makeRef<AppearanceProps>(std::move(look));
    return base;
}

// 30 text boxes, 10 connectors, 6 pictures, 3 tables of 3 × 3 and one chart; every
// object grown by `grow` EMU, so that outlines shared by size are not reused from a
// slide drawn before. A `variant` other than 0 goes into the text of every box and
// cell, so that slides of different variants share no text.
Presentation fiftyObjects(int64_t grow = 0, int variant = 0)
{
    const QString suffix = variant == 0 ? QString() : QStringLiteral(" ") + QString::number(variant);
    std::vector<EntityRef> entities;
    QStringList ids;
    const auto red = ColorFill::make(FixedColor::make(0xC0392B));
    const auto grey = ColorFill::make(FixedColor::make(0x333333));
    for (int i = 0; i < 50; ++i) {
        const QString id = QStringLiteral("o") + QString::number(i);
        ids.append(id);
        if (i < 30) {
            entities.push_back(makeRef<ShapeObject>(
                id, baseAt(i, red, grey, grow), PresetGeometry::make(i % 2 ? "roundRect" : "rect"),
                TextBody::plain(QStringLiteral("Título %1%2\nUma linha de texto comum%2").arg(i).arg(suffix))));
        } else if (i < 40) {
            entities.push_back(makeRef<ConnectorObject>(id, baseAt(i, nullptr, grey, grow),
                                                        i % 2 ? ConnectorKind::elbow : ConnectorKind::straight));
        } else if (i < 46) {
            entities.push_back(makeRef<ImageObject>(id, baseAt(i, nullptr, NoFill::instance(), grow), "img"));
        } else if (i < 49) {
            std::vector<TableModel::Row> rows(3);
            for (auto& row : rows)
                for (int c = 0; c < 3; ++c)
                    row.push_back(makeRef<TableCellData>(TableCellData{.body = TextBody::plain(QString::number(c) + suffix)}));
            entities.push_back(makeRef<TableObject>(
                id, baseAt(i, nullptr, NoFill::instance(), grow),
                makeRef<TableModel>(std::vector<int64_t>(3, 366666), std::vector<int64_t>(3, 400000), rows)));
        } else {
            ChartModel chart;
            chart.type = ChartType::column;
            chart.categories = {"T1", "T2", "T3", "T4"};
            chart.series = {ChartSeries{"Vendas", {4.0, 2.5, 3.5, 4.5}, std::nullopt, nullptr, std::nullopt, {}}};
            entities.push_back(makeRef<ChartObject>(id, baseAt(i, nullptr, NoFill::instance(), grow),
                                                    makeRef<ChartModel>(std::move(chart))));
        }
    }
    entities.push_back(DocumentRoot::forNewDocument(SlideSize{12192000, 6858000}, "m1")
                           ->copyWith({.masterIds = QStringList{"m1"}, .slideIds = QStringList{"s1"}}));
    entities.push_back(makeRef<DeckTheme>("t1", QStringLiteral("Tema"), std::nullopt, std::nullopt, std::nullopt,
                                          std::nullopt, std::vector<Ref<Fill>>{}, 0));
    entities.push_back(makeRef<Master>("m1", QStringLiteral("Mestre"), "t1", ColorMap{}, nullptr, QStringList{},
                                       QStringList{"l1"}));
    entities.push_back(makeRef<Layout>("l1", "m1", QString(), LayoutRole::blank));
    entities.push_back(makeRef<Slide>("s1", "l1", QString(), false, nullptr, std::nullopt, true, ids));
    entities.push_back(makeRef<MediaItem>("img", MediaKind::image, QStringLiteral("image/png"), 10, QString(),
                                          MediaSource{MediaSourceKind::package, QStringLiteral("ppt/media/img.png")}));
    Presentation::Store store;
    for (const EntityRef& e : entities)
        store = store.put(e->id(), e);
    return Presentation(store);
}

// `newText`: every slide's text never laid out before in the process, so that all of it
// is shaped anew; otherwise the text is the same each time and only the boxes grow.
void renderColdSlides(benchmark::State& state, bool newText)
{
    render::FontRegistry& r = registry();
    // The first build of the process loads font engines and compiles preset shapes;
    // it is not what a cold slide costs in a running program. Each object is drawn
    // on its own so that a profiler can count renderSlide calls as the timed ones.
    {
        render::SlideTextLayouter layouter(r);
        render::SlideRenderer renderer({}, layouter);
        const Presentation warm = fiftyObjects();
        for (int i = 0; i < 50; ++i)
            (void)renderer.drawObject(warm, QStringLiteral("o") + QString::number(i));
    }
    size_t ops = 0;
    size_t drawn = 0;
    int64_t grow = 0;
    static int variant = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A deck never drawn before: resolved values memoised inside its objects
        // (table cells, shape guides) must not carry over from the last iteration,
        // nor outlines from a slide of the same sizes.
        grow = (grow + 127) % 1270000;
        auto deck = std::make_unique<Presentation>(fiftyObjects(grow, newText ? ++variant : 0));
        auto layouter = std::make_unique<render::SlideTextLayouter>(r);
        auto renderer = std::make_unique<render::SlideRenderer>(render::FieldValues{}, *layouter);
        state.ResumeTiming();
        render::DrawListRef list = renderer->renderSlide(*deck, "s1");
        benchmark::DoNotOptimize(list);
        state.PauseTiming();
        ops = list->ops.size();
        QSet<QString> sources;
        for (const render::DrawOpRef& op : list->ops)
            if (op->sourceId)
                sources.insert(*op->sourceId);
        drawn = size_t(sources.size());
        list.reset();
        renderer.reset();
        layouter.reset();
        deck.reset();
        state.ResumeTiming();
    }
    if (drawn != 50)
        throw std::logic_error("every object must draw");
    state.counters["ops"] = double(ops);
}
void BM_RenderFiftyObjectSlideCold(benchmark::State& state)
{
    renderColdSlides(state, false);
}
BENCHMARK(BM_RenderFiftyObjectSlideCold)->Unit(benchmark::kMicrosecond);

// The same with text that was never laid out before: a slide's first drawing.
void BM_RenderFiftyObjectSlideNewText(benchmark::State& state)
{
    renderColdSlides(state, true);
}
BENCHMARK(BM_RenderFiftyObjectSlideNewText)->Unit(benchmark::kMicrosecond);

void BM_RenderUnchangedSlideAgain(benchmark::State& state)
{
    render::SlideTextLayouter layouter(registry());
    render::SlideRenderer renderer({}, layouter);
    const Presentation deck = fiftyObjects();
    const render::DrawListRef first = renderer.renderSlide(deck, "s1");
    const int64_t builds = renderer.buildCount();
    for (auto _ : state) {
        const render::DrawListRef again = renderer.renderSlide(deck, "s1");
        if (again != first)
            throw std::logic_error("an unchanged slide must be a cache hit");
        benchmark::DoNotOptimize(again);
    }
    if (renderer.buildCount() != builds)
        throw std::logic_error("a cache hit builds nothing");
}
BENCHMARK(BM_RenderUnchangedSlideAgain)->Unit(benchmark::kMicrosecond);

// The same slide, unchanged, in revisions that differ elsewhere (as after an edit on
// another slide): drawn alternately from two of them, so that every draw checks its
// objects one by one and finds each cached.
void BM_RenderUnchangedSlideInAnotherRevision(benchmark::State& state)
{
    render::SlideTextLayouter layouter(registry());
    render::SlideRenderer renderer({}, layouter);
    const Presentation deck = fiftyObjects();
    const Presentation other(deck.store().put(
        "img2", makeRef<MediaItem>("img2", MediaKind::image, QStringLiteral("image/png"), 10, QString(),
                                   MediaSource{MediaSourceKind::package, QStringLiteral("ppt/media/img2.png")})));
    const render::DrawListRef first = renderer.renderSlide(deck, "s1");
    const int64_t builds = renderer.buildCount();
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        const render::DrawListRef again = renderer.renderSlide(flip ? other : deck, "s1");
        if (again != first)
            throw std::logic_error("a slide unchanged in another revision must be a cache hit");
        benchmark::DoNotOptimize(again);
    }
    if (renderer.buildCount() != builds)
        throw std::logic_error("a cache hit builds nothing");
}
BENCHMARK(BM_RenderUnchangedSlideInAnotherRevision)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
