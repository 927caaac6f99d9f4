/*
 * Answers the chart commands by reaching through the window to the active tab's editor and
 * document, or to the chart dialog while one is open, and replies in JSON. The usual path is to
 * act at once, wait three or four frames through after(), and only then build chartState(), so the
 * reply shows what the interface settled on. openState() tells the dialog commands whether there
 * is a dialog to drive; without one they answer with an error entry or leave things as they are.
 * An unknown chart type or a cell index that is not an integer raises DevError instead. measure()
 * stands apart: it edits the document directly, round after round, and times each edit up to the
 * next frame.
 */
#include "desktop/app/dev/chart_dev_commands.h"

#include "desktop/app/dev/dev_params.h"
#include "desktop/app/dev/feature_dev_support.h"
#include "desktop/app/pellavo_window.h"
#include "desktop/app/tab_editor.h"
#include "core/app/workspace_tab_parts.h"
#include "desktop/features/charts/chart_commands.h"
#include "desktop/features/charts/chart_editor.h"
#include "desktop/features/charts/chart_edits.h"
#include "engine/editor/editor_controller.h"
#include "model/chart/chart_grid.h"
#include "model/chart/chart_model.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/objects/chart_object.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/fields/ux_text_field.h"
#include "ux_kit/grid/ux_data_table.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>

namespace pellavo::desktop {


namespace chartdev {
namespace {

// A missing value becomes null and keeps its place, so the numbers still line up with the
// categories by index: 3, nothing, 5 gives [3, null, 5].
DevJson values(const model::ChartValues& values)
{
    DevJson out = DevJson::array();
    for (const auto& v : values)
        out.push_back(v ? DevJson(*v) : DevJson(nullptr));
    return out;
}

// An absent name and a name that matches no type both end in a DevError. A caller that wants a
// default puts it in beforehand, as insert() does with "column"; type() does not, so "tipo" is
// required there.
model::ChartType typeNamed(const std::optional<QString>& name)
{
    const auto type = name ? model::chartTypeFromName(*name) : std::nullopt;
    if (!type)
        throw DevError(QStringLiteral("No enum value with that name"));
    return *type;
}

// Text that does not parse throws with the parameter's name in the message. The range is not
// checked here; typeIntoCell() decides what to do with a row or column outside the grid.
int requiredInteger(const DevParams& p, const char* key)
{
    const auto value = featuredev::integer(devParam(p, key));
    if (!value)
        throw DevError(QStringLiteral("\"") + QString::fromLatin1(key) + QStringLiteral("\" não é um inteiro"));
    return *value;
}

// The open editor's dialog content, found in the window tree.
ChartEditor* openEditorWidget(const ChartEditorState& state)
{
    // Matched by the address of the state each editor holds and not by taking the first editor
    // found, since a dialog that is fading out may still be in the tree beside a newer one.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (ChartEditor* editor : top->findChildren<ChartEditor*>()) {
            if (&editor->state() == &state)
                return editor;
        }
    }
    return nullptr;
}

// The editor while its dialog is open; none once it closes, though its route
// may still be fading out.
ChartEditorState* openState()
{
    // The result holds for the moment only. After waiting for frames it has to be asked for again,
    // as chartState() does, because the dialog may have closed meanwhile.
    ChartEditorState* state = ChartEditorState::current();
    if (state && featuredev::closing(openEditorWidget(*state)))
        return nullptr;
    return state;
}

// The cell's widget may be the text editor itself or a wrapper around it. The widget is tried
// first because findChild looks at descendants only. Null when neither way finds one.
ux::UxDataCellTextEditor* cellEditorIn(QWidget* cell)
{
    if (!cell)
        return nullptr;
    if (auto* editor = qobject_cast<ux::UxDataCellTextEditor*>(cell))
        return editor;
    return cell->findChild<ux::UxDataCellTextEditor*>();
}

// Types the text into the grid's cell and presses Enter, as a user would; a cell
// the grid does not show goes to the editor's own cell edit. True when the cell
// took the text.
bool typeIntoCell(ChartEditorState& state, int row, int column, const QString& text)
{
    if (row == 0 && column == 0)
        return true;
    const model::ChartGrid grid = state.grid();
    // Row 0 and column 0 are the headings, which is why the upper bounds are inclusive: three
    // categories and two series give rows 0 to 3 and columns 0 to 2. Row 4 is outside and goes to
    // commitCell().
    const bool inGrid = row >= 0 && column >= 0 && row <= int(grid.categories.size())
            && column <= int(grid.seriesNames.size());
    ChartEditor* shown = openEditorWidget(state);
    ux::UxDataTable* table = shown ? shown->dataTable() : nullptr;
    if (inGrid && table) {
        const ux::UxCellPosition at{row, column};
        // The edit has to begin before the cell's widget is fetched, because the text editor
        // looked for below belongs to a cell in editing.
        state.table().select(at);
        state.table().beginEdit(at);
        if (ux::UxDataCellTextEditor* cell = cellEditorIn(table->cellWidget(at)); cell && cell->lineEdit()) {
            QLineEdit* line = cell->lineEdit();
            line->setText(text);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(line, &press);
            // sendEvent delivers the key before it returns, so the outcome can be read at once. A
            // cell still in editing did not take the text, and an error on the state counts as a
            // refusal too.
            return state.table().editing() != at && !state.error();
        }
        // No text editor turned up, so the edit begun above is cancelled; otherwise the table
        // would still be in editing while the state commits the same cell.
        state.table().endEdit(ux::UxCellExit::cancel);
    }
    return state.commitCell(row, column, text);
}

} // namespace
} // namespace chartdev

DevJson chartSummary(const model::ChartModel& chart)
{
    // Only these four types report the grouping they hold. For the others "variacao" is
    // "clustered", whatever value is stored in the model.
    const bool grouped = chart.type == model::ChartType::column || chart.type == model::ChartType::bar
            || chart.type == model::ChartType::line || chart.type == model::ChartType::area;
    DevJson categories = DevJson::array();
    for (const QString& c : chart.categories)
        categories.push_back(c.toStdString());
    DevJson names = DevJson::array();
    DevJson numbers = DevJson::array();
    for (const model::ChartSeries& s : chart.series) {
        names.push_back(s.name.toStdString());
        numbers.push_back(chartdev::values(s.values));
    }
    // A hidden legend reads as null in "legenda", so its stored position does not show in the
    // reply.
    return {{"tipo", model::chartTypeName(chart.type).toStdString()},
            {"variacao", grouped ? model::chartGroupingName(chart.grouping).toStdString() : std::string("clustered")},
            {"titulo", featuredev::text(chart.title)},
            {"categorias", std::move(categories)},
            {"series", std::move(names)},
            {"valores", std::move(numbers)},
            {"legenda", chart.legendVisible ? DevJson(model::legendPositionName(chart.legendPosition).toStdString())
                                            : DevJson(nullptr)}};
}

ChartDevCommands::ChartDevCommands(Services services, QObject* parent) : QObject(parent), m_s(std::move(services))
{
    m_s.waits.fillIn(this, m_s.windowState);
}

bool ChartDevCommands::registerInto(DevRegistry& registry)
{
    return devRegisterTable(registry, this, {
        {"inserirGrafico", &ChartDevCommands::insert},   {"editarGrafico", &ChartDevCommands::edit},
        {"grafico", &ChartDevCommands::state},           {"graficoCelula", &ChartDevCommands::cell},
        {"graficoTipo", &ChartDevCommands::type},        {"graficoTitulo", &ChartDevCommands::title},
        {"graficoAba", &ChartDevCommands::tab},          {"graficoAplicar", &ChartDevCommands::apply},
        {"graficoCancelar", &ChartDevCommands::cancel},  {"medirGrafico", &ChartDevCommands::measure},
    });
}

// The answer runs after the frames and not when the command is called. It should look things up
// again and hold no pointer to the dialog or the tab's parts, which may be gone by then.
model::Future<DevJson> ChartDevCommands::after(int frames, std::function<DevJson()> answer)
{
    return devWaitFrames(m_s.waits, this, frames).then(this, [answer = std::move(answer)] { return answer(); });
}

DevJson ChartDevCommands::chartState() const
{
    // The window, the active tab and the selection may each be missing. "documento" is then an
    // empty object, "desfazer" null without a tab, and "graficos" an empty list without one.
    DevJson out = DevJson::object();
    core::WorkspaceTabParts* parts = featuredev::activeParts(m_s.windowState ? m_s.windowState() : nullptr);
    std::optional<QString> selected;
    if (parts)
        selected = parts->editor().selection().value().single();
    out["selecao"] = featuredev::text(selected);
    const model::Presentation* deck = parts ? &parts->editor().document().current() : nullptr;
    const auto chosen = deck && selected ? deck->find<model::ChartObject>(*selected) : nullptr;
    out["documento"] = chosen ? chartSummary(*chosen->model()) : DevJson::object();
    if (const ChartEditorState* editor = chartdev::openState()) {
        DevJson dialog = {{"aba", editor->selectedTab()}, {"erro", featuredev::text(editor->error())}};
        // The dialog's tab and error are joined with a summary of its working model, which can
        // differ from "documento" until Apply is pressed.
        dialog = featuredev::joined(std::move(dialog), chartSummary(editor->model()));
        out["dialogo"] = std::move(dialog);
    } else {
        out["dialogo"] = nullptr;
    }
    out["desfazer"] = parts ? featuredev::undoName(parts->editor().document()) : DevJson(nullptr);
    // Goes through the deck's entities and not the selection, so charts that are not selected are
    // listed too.
    DevJson charts = DevJson::array();
    if (deck) {
        for (const model::EntityRef& entity : deck->entities()) {
            if (const auto chart = model::entityCast<model::ChartObject>(entity))
                charts.push_back(chartSummary(*chart->model()));
        }
    }
    out["graficos"] = std::move(charts);
    return out;
}

model::Future<DevJson> ChartDevCommands::insert(const DevParams& p)
{
    // Read before the window is looked up, so an unknown type throws before a chart is inserted.
    const model::ChartType type = chartdev::typeNamed(devParam(p, "tipo").value_or(QStringLiteral("column")));
    PellavoWindow* window = m_s.windowState ? m_s.windowState() : nullptr;
    // As the Insert menu does; the editor it opens stays open after the reply.
    if (TabEditor* tab = featuredev::activeTab(window))
        (void)ChartCommands::insertChart(window, tab->sharedController(), tab->parts().renderer(), type);
    return after(4, [this] { return chartState(); });
}

model::Future<DevJson> ChartDevCommands::edit(const DevParams&)
{
    core::WorkspaceTabParts* parts = featuredev::activeParts(m_s.windowState ? m_s.windowState() : nullptr);
    const auto selected = parts ? parts->editor().selection().value().single() : std::nullopt;
    if (!selected)
        return model::Future<DevJson>::ready({{"error", "nenhum gráfico selecionado"}});
    (void)parts->editor().activate(*selected);
    return after(4, [this] { return chartState(); });
}

model::Future<DevJson> ChartDevCommands::state(const DevParams&)
{
    return model::Future<DevJson>::ready(chartState());
}

model::Future<DevJson> ChartDevCommands::cell(const DevParams& p)
{
    ChartEditorState* editor = chartdev::openState();
    if (!editor)
        return model::Future<DevJson>::ready({{"error", "o diálogo não está aberto"}});
    // Both indexes count the headings, so "linha" 1 and "coluna" 1 is the first category's value
    // in the first series. An absent "texto" types an empty string.
    const int row = chartdev::requiredInteger(p, "linha");
    const int column = chartdev::requiredInteger(p, "coluna");
    const bool ok = chartdev::typeIntoCell(*editor, row, column, devParam(p, "texto").value_or(QString()));
    return after(3, [this, ok] {
        DevJson out = {{"ok", ok}};
        out = featuredev::joined(std::move(out), chartState());
        return out;
    });
}

model::Future<DevJson> ChartDevCommands::type(const DevParams& p)
{
    ChartEditorState* editor = chartdev::openState();
    if (!editor)
        return model::Future<DevJson>::ready({{"error", "o diálogo não está aberto"}});
    const model::ChartType type = chartdev::typeNamed(devParam(p, "tipo"));
    // As the options tab's type drop-down does.
    editor->tryApply([editor, type] { return chartWithType(editor->model(), type); });
    return after(3, [this] { return chartState(); });
}

model::Future<DevJson> ChartDevCommands::title(const DevParams& p)
{
    ChartEditorState* editor = chartdev::openState();
    if (!editor)
        return model::Future<DevJson>::ready({{"error", "o diálogo não está aberto"}});
    const QString text = devParam(p, "texto").value_or(QString());
    editor->titleField().setText(text);
    // As typing into the title field does: a blank title is no title.
    const std::optional<QString> next = text.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(text);
    editor->tryApply([editor, next] { return editor->model().copyWith({.title = next}); });
    return after(3, [this] { return chartState(); });
}

model::Future<DevJson> ChartDevCommands::tab(const DevParams& p)
{
    // An absent "aba" means tab 0. Text that is not an integer throws even with no dialog open,
    // because it is checked first.
    const auto index = featuredev::integer(devParam(p, "aba").value_or(QStringLiteral("0")));
    if (!index)
        throw DevError(QStringLiteral("\"aba\" não é um inteiro"));
    if (ChartEditorState* editor = chartdev::openState())
        editor->selectTab(*index);
    return after(3, [this] { return chartState(); });
}

model::Future<DevJson> ChartDevCommands::apply(const DevParams&)
{
    bool applied = false;
    if (ChartEditorState* editor = chartdev::openState()) {
        model::DocumentState& document = editor->editor().document();
        // The revision tells whether Apply went through, as the result of the press is ignored: an
        // unchanged number gives "aplicou" false. The document is fetched before the press because
        // Apply can close the dialog, and the editor is not used afterwards.
        const int64_t before = document.revision();
        // The dialog's own Apply: a refused cell keeps it open and records nothing.
        (void)featuredev::pressPrimary(featuredev::dialogAround(chartdev::openEditorWidget(*editor)));
        applied = document.revision() != before;
    }
    return after(4, [this, applied] {
        DevJson out = {{"aplicou", applied}};
        out = featuredev::joined(std::move(out), chartState());
        return out;
    });
}

model::Future<DevJson> ChartDevCommands::cancel(const DevParams&)
{
    if (ChartEditorState* editor = chartdev::openState()) {
        if (QWidget* content = chartdev::openEditorWidget(*editor))
            ux::uxPopRoute(content, std::nullopt);
    }
    return after(4, [this] { return chartState(); });
}

model::Future<DevJson> ChartDevCommands::measure(const DevParams& p)
{
    core::WorkspaceTabParts* parts = featuredev::activeParts(m_s.windowState ? m_s.windowState() : nullptr);
    const auto selected = parts ? parts->editor().selection().value().single() : std::nullopt;
    // The selection has to be a chart, since measureRounds() looks up a ChartObject by this id and
    // throws when there is none.
    if (!selected || !parts->editor().document().current().find<model::ChartObject>(*selected))
        return model::Future<DevJson>::ready({{"error", "nenhum gráfico selecionado"}});
    const int passes = featuredev::integer(devParam(p, "vezes")).value_or(20);
    if (passes < 1)
        return model::Future<DevJson>::ready({{"error", "vezes precisa ser pelo menos 1"}});
    // Shared by pointer because the rounds run in later callbacks, after this method has returned.
    // figures() gets a copy once the last round is done.
    auto micros = std::make_shared<std::vector<double>>();
    return measureRounds(*selected, 0, passes, micros).then(this, [micros] { return figures(*micros); });
}

DevJson ChartDevCommands::figures(std::vector<double> micros)
{
    const size_t n = micros.size();
    // With 20 times the median index is 10 and the p90 index 18; with a single time both are 0.
    // The bound of n - 1 keeps the index inside the list, and an empty list gives 0 without
    // wrapping below zero.
    return featuredev::timedFigures(std::move(micros), n / 2, std::min(size_t(double(n) * 0.9), n ? n - 1 : 0));
}

model::Future<void> ChartDevCommands::measureRounds(QString chartId, int pass, int passes,
                                                    std::shared_ptr<std::vector<double>> micros)
{
    // Each round starts the next from its own last callback, so two rounds never overlap; the
    // chain ends here once the passes are used up.
    if (pass >= passes)
        return model::Future<void>::ready();
    core::WorkspaceTabParts* parts = featuredev::activeParts(m_s.windowState ? m_s.windowState() : nullptr);
    // Looked up anew in each round, because the chart or its tab can go away during the frames in
    // between.
    const auto chart = parts ? parts->editor().document().current().find<model::ChartObject>(chartId) : nullptr;
    if (!chart)
        throw DevError(QStringLiteral("o gráfico ") + chartId + QStringLiteral(" sumiu"));
    const model::ChartModel& now = *chart->model();
    // Writes 1 to 9 in turn and then 1 again at pass 9, so two rounds in a row never write the
    // same number and each later round has a change to show.
    const model::ChartModel next =
        model::ChartGrid::fromModel(now).withValue(0, 0, double(pass % 9 + 1)).toModel(now);
    auto clock = std::make_shared<QElapsedTimer>();
    // Started after the new model is built, so the time covers applying it and reaching the next
    // frame, not preparing it.
    clock->start();
    (void)applyChartModel(parts->editor(), chartId, next);
    return featuredev::nextFrame(this, m_s.waits)
        .then(this, [this, clock, micros] {
            // Nanoseconds become microseconds here. Two more frames then pass outside the measured
            // time before the next round begins.
            micros->push_back(double(clock->nsecsElapsed()) / 1000.0);
            return devWaitFrames(m_s.waits, this, 2);
        })
        .then(this, [this, chartId, pass, passes, micros] { return measureRounds(chartId, pass + 1, passes, micros); });
}

} // namespace pellavo::desktop
