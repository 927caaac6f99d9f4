// The properties pane beside a tab's editor on a slide of 100 shapes made in code,
// offscreen, with the interface fonts and the kit's style:
//
// - a selection change of 50 objects until the visible format tab is rebuilt and
//   laid out (goal: under 5 ms), and the same with the pane painted;
// - one tick of an opacity slider drag over 50 selected shapes: the edit inside
//   the drag's one undo step, and the slide redrawn (goal: within a frame, 16.7 ms).
// Run with --benchmark_repetitions to read the median.
#include "bench/grid_slide.h"
#include "bench/kit_bench_main.h"
#include "core/app/workspace_tab_parts.h"
#include "core/documents/app_data_dirs.h"
#include "core/documents/document_session.h"
#include "core/documents/session_environment.h"
#include "desktop/app/tab_editor.h"
#include "desktop/features/properties/format_tab.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/features/properties/properties_pane.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/view/slide_editor_area.h"
#include "engine/text_edit/slide_text_edit_area.h"
#include "formats/actor/pptx_codec.h"
#include "model/document/presentation.h"
#include "ux_kit/values/ux_slider.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QTemporaryDir>
#include <QTest>

using namespace pellavo;
using namespace pellavo::model;

namespace {

constexpr int kShapes = 100;
constexpr int kSelected = 50;
constexpr int64_t kCell = 400000; // grid pitch, EMU

Presentation gridSlide(int n)
{
    return bench::gridSlide(n, 20, kCell);
}

QStringList range(int from, int count)
{
    QStringList ids;
    for (int i = from; i < from + count; ++i)
        ids.push_back(QStringLiteral("o%1").arg(i));
    return ids;
}

// A tab of the grid deck with its pane, in a window shown offscreen.
struct PaneTab {
    PaneTab()
    {
        formats::installFormatCodecs();
        env->dirs = core::AppDataDirs{scratch.filePath(QStringLiteral("data")), scratch.filePath(QStringLiteral("cache"))};
        env->dirs.ensureAll();
        session = env->createNew(gridSlide(kShapes), env->newSessionId());
        auto* columns = new QHBoxLayout(&window);
        columns->setContentsMargins(0, 0, 0, 0);
        editor = new desktop::TabEditor(session, &window, &services);
        columns->addWidget(editor, 1);
        pane = new desktop::PropertiesPane(*editor->objectActions(), nullptr, &window);
        pane->setFixedWidth(320);
        columns->addWidget(pane);
        window.resize(1400, 800);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        QTest::qWait(50);
    }
    ~PaneTab()
    {
        delete pane;
        delete editor;
    }
    [[nodiscard]] engine::EditorController& controller() const { return editor->parts().editor(); }
    // What the event loop does next for the pane: the old column deleted, the new
    // one laid out.
    void settle() const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (QWidget* column = qobject_cast<desktop::PanelBody*>(pane->content())->column())
            column->layout()->activate();
    }

    QTemporaryDir scratch;
    std::shared_ptr<core::SessionEnvironment> env = std::make_shared<core::SessionEnvironment>();
    std::shared_ptr<core::DocumentSession> session;
    desktop::ObjectServices services{nullptr, nullptr, nullptr};
    QWidget window;
    desktop::TabEditor* editor = nullptr;
    desktop::PropertiesPane* pane = nullptr;
};

void selectionChange(benchmark::State& state, bool paint)
{
    PaneTab tab;
    auto* format = qobject_cast<desktop::FormatTab*>(tab.pane->content());
    const QStringList halves[2] = {range(0, kSelected), range(kSelected, kSelected)};
    tab.controller().select(halves[1], std::nullopt);
    if (!format || tab.editor->objectActions()->state().value().ids.size() != kSelected) {
        state.SkipWithError("the pane does not show the selection");
        return;
    }
    const int before = format->rebuilds();
    int i = 0;
    for (auto _ : state) {
        // The editor's own repaint of the new selection is not the pane's.
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        tab.controller().select(halves[i++ % 2], std::nullopt);
        tab.settle();
        if (paint)
            tab.pane->repaint();
    }
    if (format->rebuilds() - before != int(state.iterations()))
        state.SkipWithError("a selection change did not rebuild the tab");
    state.counters["widgets"] = double(format->column()->findChildren<QWidget*>().size());
}

// What the same change costs the editor and its companions alone: the pane's own
// share is the difference.
void BM_SelectionChangeOfFiftyObjectsWithoutPane(benchmark::State& state)
{
    PaneTab tab;
    delete tab.pane;
    tab.pane = nullptr;
    const QStringList halves[2] = {range(0, kSelected), range(kSelected, kSelected)};
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        tab.controller().select(halves[i++ % 2], std::nullopt);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_SelectionChangeOfFiftyObjectsWithoutPane)->Unit(benchmark::kMillisecond);

void BM_SelectionChangeOfFiftyObjects(benchmark::State& state)
{
    selectionChange(state, false);
}
BENCHMARK(BM_SelectionChangeOfFiftyObjects)->Unit(benchmark::kMillisecond);

void BM_SelectionChangeOfFiftyObjectsPainted(benchmark::State& state)
{
    selectionChange(state, true);
}
BENCHMARK(BM_SelectionChangeOfFiftyObjectsPainted)->Unit(benchmark::kMillisecond);

void BM_OpacitySliderTickRedrawsTheSlide(benchmark::State& state)
{
    PaneTab tab;
    tab.controller().select(range(0, kSelected), std::nullopt);
    auto* slider = tab.pane->findChild<ux::UxSlider*>(QStringLiteral("format-opacity"));
    if (!slider) {
        state.SkipWithError("no opacity slider");
        return;
    }
    const ux::UxSlider::Props props = slider->props();
    engine::SlideEditorArea& canvas = tab.editor->area()->canvas();
    const size_t stepsBefore = tab.session->state().history().undoList().size();
    props.onChangeStart(1.0);
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        props.onChanged(0.3 + 0.01 * (i++ % 50));
        canvas.repaint();
    }
    props.onChangeEnd(0.3);
    if (tab.session->state().history().undoList().size() != stepsBefore + 1)
        state.SkipWithError("the drag was not one undo step");
}
BENCHMARK(BM_OpacitySliderTickRedrawsTheSlide)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return pellavo::bench::runKitBenchmarks(argc, argv);
}
