// Table edits at their largest: typing into a cell of a 20-column, 50-row table
// (the median keystroke from the input to the painted caret, goal 4 ms), and
// inserting a row into a table of 100 columns and 400 rows as the editor's command
// (one undo step, goal 10 ms), and that row as the model's edit alone.
#include "engine/base/editor_clock.h"
#include "engine/editor/editor_controller.h"
#include "engine/table_edit/slide_table_editing.h"
#include "engine/text_edit/typing_run.h"
#include "model/base/worker_pool.h"
#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/edits/table_ops.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/table_object.h"
#include "model/table/table_model.h"
#include "model/text/text_body.h"
#include "model/theme/deck_theme.h"
#include "render/fonts/font_registry.h"
#include "render/text/slide_text_layouter.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using namespace pellavo;
using namespace pellavo::model;

// One slide holding a table of columns x rows short cells; styled as a new table is
// (the built-in style with a header row and banded rows), or plain.
Presentation tableDeck(int columns, int rows, bool styled = false)
{
    std::vector<TableModel::Row> cells;
    for (int r = 0; r < rows; ++r) {
        TableModel::Row row;
        for (int c = 0; c < columns; ++c) {
            auto data = std::make_shared<TableCellData>();
            data->body = TextBody::plain(QStringLiteral("%1.%2").arg(r).arg(c));
            row.push_back(data);
        }
        cells.push_back(std::move(row));
    }
    // A 20-column table across a 16:9 slide; rows as a new table makes them.
    const int64_t width = 609600;
    const int64_t height = 370840;
    Ref<TableModel> model = std::make_shared<TableModel>(std::vector<int64_t>(size_t(columns), width),
                                                         std::vector<int64_t>(size_t(rows), height), std::move(cells));
    if (styled)
        model = TableOps::withBands(TableOps::withBuiltInStyle(model, TableLook::medium, ThemeColorRole::accent1),
                                    TableBands::forNewTable());
    ObjectBase base;
    base.parentId = QStringLiteral("s1");
    base.frame = EmuFrame(0, 0, width * columns, height * rows);
    std::vector<EntityRef> entities;
    entities.push_back(makeRef<TableObject>(QStringLiteral("t"), base, model));
    entities.push_back(DocumentRoot::forNewDocument(SlideSize{12192000, 6858000}, "m1")
                           ->copyWith({.masterIds = QStringList{"m1"}, .slideIds = QStringList{"s1"}}));
    entities.push_back(makeRef<DeckTheme>("t1", "Tema", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                          std::vector<Ref<Fill>>{}, 0));
    entities.push_back(makeRef<Master>("m1", "Mestre", "t1", ColorMap{}, nullptr, QStringList{}, QStringList{"l1"}));
    entities.push_back(
        makeRef<Layout>("l1", "m1", "Leiaute", LayoutRole::blank, nullptr, std::nullopt, true, QStringList{}));
    entities.push_back(makeRef<Slide>("s1", "l1", QString(), false, nullptr, std::nullopt, true, QStringList{"t"},
                                      nullptr, AnimationTimeline::empty()));
    return Presentation::fromEntities(entities);
}

render::SlideTextLayouter& layouter()
{
    static render::SlideTextLayouter made = [] {
        render::FontRegistry& registry = render::FontRegistry::shared();
        (void)registry.loadBundled();
        return render::SlideTextLayouter(registry);
    }();
    return made;
}

void BM_TypeIntoCellOf20x50(benchmark::State& state)
{
    const Presentation deck = tableDeck(20, 50);
    std::vector<double> medians;
    for (auto _ : state) {
        DocumentState document(deck);
        const engine::TypingRunResult run =
            engine::runTyping(document, layouter(), 100, false, engine::TypingTarget::firstTableCell);
        if (!run.error.isEmpty()) {
            state.SkipWithError(run.error.toStdString().c_str());
            return;
        }
        std::vector<double> times = run.keystrokeMicros;
        std::nth_element(times.begin(), times.begin() + ptrdiff_t(times.size() / 2), times.end());
        medians.push_back(times[times.size() / 2]);
    }
    std::sort(medians.begin(), medians.end());
    state.counters["keystroke_median_ms"] = medians[medians.size() / 2] / 1000;
}

// range(0): 1 for a table styled with banded rows, where every row below the new
// one changes band.
void BM_InsertRowInto100x400(benchmark::State& state)
{
    DocumentState document(tableDeck(100, 400, state.range(0) != 0));
    engine::ManualEditorClock clock;
    engine::EditorController editor(document, {.clock = &clock});
    editor.setSlide(QStringLiteral("s1"));
    editor.setViewSize(1280, 720);
    engine::SlideTableEditing& table = engine::SlideTableEditing::of(editor);
    if (!table.editTable(QStringLiteral("t"), std::nullopt, false)) {
        state.SkipWithError("the table did not open");
        return;
    }
    table.selectCell(200, 0);
    for (auto _ : state) {
        if (!table.run(engine::TableCommand::insertRowBelow)) {
            state.SkipWithError("the row was not inserted");
            return;
        }
        state.PauseTiming();
        editor.undo();
        table.selectCell(200, 0);
        state.ResumeTiming();
    }
}

// The same row as the model's edit alone (the change and its apply to the
// document, without an editor re-resolving and listening): where the command's
// time goes.
void BM_InsertRowModelOnly100x400(benchmark::State& state)
{
    DocumentState document(tableDeck(100, 400));
    for (auto _ : state) {
        const auto table = entityCast<TableObject>(document.current()[QStringLiteral("t")]);
        auto change = TableOps::changeFor(
            table, [](const Ref<TableModel>& m) { return TableOps::insertRows(m, 201, 200, 1); }, EditName::editTable);
        document.apply(std::move(*change));
        state.PauseTiming();
        document.undo();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_TypeIntoCellOf20x50)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_InsertRowInto100x400)->ArgName("banded")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertRowModelOnly100x400)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
