// The kit's grids under load, medians over repetitions:
// - a data table of 1,000,000 rows and 20 columns: one Page Down, from the key to
//   the table painted (goal: 4 ms), and the memory the table takes, which must not
//   grow with the row count (the same table of 1,000 rows is the yardstick);
// - a reorderable list of 10,000 rows: one drag frame, a pointer move and a kit
//   clock tick (with auto-scroll near the edge) to the list painted (goal: 4 ms).
// The process's peak resident memory is printed at the end.
#include "bench/kit_bench_main.h"
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/fonts/ox_fonts.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/frames/frame_clock.h"
#include "ux_kit/grid/ux_data_table.h"
#include "ux_kit/lists/ux_reorderable_list.h"
#include "ux_kit/theme/ux_theme_factory.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace pellavo;
using namespace pellavo::ox;
using namespace pellavo::ux;

namespace {

// Resident and peak resident memory of the process, in KiB.
std::pair<long, long> residentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    long rss = 0, peak = 0;
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.startsWith("VmRSS:")) {
                rss = line.mid(6).trimmed().split(' ').value(0).toLong();
            } else if (line.startsWith("VmHWM:")) {
                peak = line.mid(6).trimmed().split(' ').value(0).toLong();
            }
        }
    }
    return {rss, peak};
}

// The owner's data is computed from row and column: it costs nothing per row.
UxDataTable::Props tableProps(int rows, UxDataTableController* controller)
{
    UxDataTable::Props p;
    for (int i = 0; i < 20; ++i) {
        p.columns.push_back({QStringLiteral("c%1").arg(i), QStringLiteral("Series %1").arg(i), i == 0 ? 96.0 : 120.0});
    }
    p.rowCount = rows;
    p.controller = controller;
    p.pinnedColumnCount = 1;
    p.rowHeight = 36;
    p.cellBuilder = [](const QWidget&, UxCellPosition pos, UxDataCellState) {
        UxDataCellContent c;
        c.text = QString::number(qint64(pos.row) * 100 + pos.column);
        c.alignment = Qt::AlignRight | Qt::AlignVCenter;
        return c;
    };
    return p;
}

struct TableRig {
    QWidget window;
    UxDataTableController controller;
    UxDataTable* table;
    explicit TableRig(int rows)
    {
        window.resize(1280, 820);
        setContextValue(&window, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
        table = new UxDataTable(tableProps(rows, &controller), &window);
        table->setGeometry(window.rect());
        window.show();
        table->setFocus();
        controller.select(UxCellPosition{0, 3});
        QApplication::processEvents();
    }
    void pageDown()
    {
        const bool atEnd = controller.selected()->row >= table->props().rowCount - table->rowsPerPage();
        QKeyEvent press(QEvent::KeyPress, atEnd ? Qt::Key_Up : Qt::Key_PageDown,
                        atEnd ? Qt::ControlModifier : Qt::NoModifier);
        QApplication::sendEvent(table, &press);
        QApplication::processEvents();  // the repaint
    }
};

void BM_TableOfAMillionRowsPageDown(benchmark::State& state)
{
    TableRig rig(1'000'000);
    int64_t pages = 0;
    for (auto _ : state) {
        rig.pageDown();
        ++pages;
    }
    state.counters["built_cells"] = static_cast<double>(rig.table->builtCells().size());
    state.counters["row_reached"] = rig.controller.selected()->row;
    if (rig.controller.selected()->row == 0 && pages < 1000) {
        state.SkipWithError("Page Down did not move the selection");
    }
}
BENCHMARK(BM_TableOfAMillionRowsPageDown)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

// Memory the table takes after paging through 200 pages, for 1,000 and for
// 1,000,000 rows: the two must match within 2 MiB.
void BM_TableMemoryDoesNotGrowWithRows(benchmark::State& state)
{
    long grown[2] = {0, 0};
    for (auto _ : state) {
        int i = 0;
        for (const int rows : {1000, 1'000'000}) {
            const long before = residentKiB().first;
            {
                TableRig rig(rows);
                for (int p = 0; p < 200; ++p) {
                    rig.pageDown();
                }
                grown[i] = residentKiB().first - before;
            }
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ++i;
        }
    }
    state.counters["kib_1k_rows"] = static_cast<double>(grown[0]);
    state.counters["kib_1m_rows"] = static_cast<double>(grown[1]);
    if (grown[1] > grown[0] + 2048) {
        state.SkipWithError("the table's memory grew with its row count");
    }
}
BENCHMARK(BM_TableMemoryDoesNotGrowWithRows)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReorderableListOf10000RowsDragFrame(benchmark::State& state)
{
    KitClock::shared().setManual(true);
    QWidget window;
    window.resize(400, 700);
    setContextValue(&window, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
    UxReorderableList::Props p;
    p.itemCount = 10'000;
    p.itemExtent = 32;
    p.itemBuilder = [](QWidget&, int i, UxReorderableItemState) {
        auto* label = new QLabel(QStringLiteral("Object %1").arg(i));
        label->setContentsMargins(12, 0, 12, 0);
        return label;
    };
    int reorders = 0;
    p.onReorder = [&](int, int) { ++reorders; };
    auto* list = new UxReorderableList(std::move(p), &window);
    list->setGeometry(0, 0, 400, 700);
    window.show();
    QApplication::processEvents();
    QWidget* row = list->row(3);
    const QPoint start = row->mapToGlobal(QPoint(20, 16));
    QMouseEvent press(QEvent::MouseButtonPress, row->mapFromGlobal(start), start, Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(row, &press);
    int step = 0;
    const auto move = [&](int y) {
        QWidget* target = QWidget::mouseGrabber() ? QWidget::mouseGrabber() : row;
        const QPoint global = list->viewport()->mapToGlobal(QPoint(20, y));
        QMouseEvent e(QEvent::MouseMove, target->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(target, &e);
    };
    move(200);
    for (auto _ : state) {
        // Across the list and into the bottom auto-scroll zone, and back.
        const int y = 100 + (step * 37) % 590;
        ++step;
        move(y);
        KitClock::shared().advance(KitClock::kFrameMs);
        QApplication::processEvents();
    }
    state.counters["scrolled_px"] = list->scrollOffset();
    if (!list->draggingIndex()) {
        state.SkipWithError("the drag did not start");
    }
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(list, &escape);
    KitClock::shared().setManual(false);
}
BENCHMARK(BM_ReorderableListOf10000RowsDragFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

} // namespace

int main(int argc, char** argv)
{
    const int result = pellavo::bench::runKitBenchmarks(argc, argv);
    std::printf("peak resident memory: %ld KiB\n", residentKiB().second);
    return result;
}
