/*
 * Computes changed copies of a chart model, and turns a finished model into one change of the
 * document. The chartWith functions leave their input alone and return a new model, so a caller
 * can check the result before taking it. Both ways out go through chartEditChange: applyChartEdit
 * applies the change to a presentation value and returns the result, while applyChartModel hands
 * it to the editor's document state. The first catches limit, integrity and conflict exceptions
 * and falls back to the given document; the second lets them reach its caller.
 */
#include "desktop/features/charts/chart_edits.h"

#include "engine/editor/editor_controller.h"
#include "model/document/document_state.h"
#include "model/document/undo_history.h"
#include "model/entity/model_limits.h"
#include "model/objects/chart_object.h"
#include "ox_kit/icons/ox_icons.h"

#include <algorithm>

namespace pellavo::desktop {

const std::vector<model::ChartType>& chartTypesOffered()
{
    using model::ChartType;
    // Built on the first call and kept until the program ends, so a caller may hold on to the
    // reference.
    static const std::vector<ChartType> types{ChartType::column, ChartType::bar,  ChartType::line,   ChartType::pie,
                                              ChartType::doughnut, ChartType::area, ChartType::scatter};
    return types;
}

ox::OxIcons chartTypeIcon(model::ChartType type)
{
    using model::ChartType;
    // There is no default label, which lets a compiler warn about a type without a case; the
    // return after the switch serves a value outside the cases.
    switch (type) {
    case ChartType::column:
    case ChartType::bar: return ox::OxIcons::barChart;
    case ChartType::line: return ox::OxIcons::chartLine;
    case ChartType::pie: return ox::OxIcons::pieChart;
    case ChartType::doughnut: return ox::OxIcons::chartDonut;
    case ChartType::area: return ox::OxIcons::chartArea;
    case ChartType::scatter: return ox::OxIcons::chartScatter;
    }
    return ox::OxIcons::barChart;
}

std::vector<model::DataLabelPosition> labelPositionsFor(model::ChartType type)
{
    using model::ChartType;
    using P = model::DataLabelPosition;
    switch (type) {
    case ChartType::column:
    case ChartType::bar:
    // Automatic stands first in each list, and the options form falls back to it when the stored
    // position is not offered.
    case ChartType::pie: return {P::automatic, P::center, P::insideEnd, P::outsideEnd};
    case ChartType::line:
    case ChartType::scatter: return {P::automatic, P::center, P::outsideEnd};
    case ChartType::area:
    case ChartType::doughnut: return {P::automatic};
    }
    return {P::automatic};
}

bool showsLabelPosition(const model::ChartModel& chart)
{
    const model::ChartDataLabels& labels = chart.dataLabels;
    const bool scatter = chart.type == model::ChartType::scatter;
    // Scatter counts the value flag alone. A column chart with only showCategory on keeps that
    // flag when it becomes a scatter chart, yet anyOn is then false and no position is asked for.
    const bool anyOn = labels.showValue || (!scatter && (labels.showPercent || labels.showCategory));
    return anyOn && labelPositionsFor(chart.type).size() >= 2;
}

bool colorsBySlice(model::ChartType type)
{
    return type == model::ChartType::pie || type == model::ChartType::doughnut;
}

model::ChartModel chartWithSliceColor(const model::ChartModel& chart, int slice, model::Ref<model::ColorValue> color)
{
    // Slice colours are stored on the first series, so without a series there is no place for
    // them.
    if (chart.series.empty() || slice < 0)
        return chart;
    const model::ChartSeries& first = chart.series.front();
    model::ChartPointColors colors = first.pointColors.value_or(model::ChartPointColors{});
    // Fits the list to the categories, but leaves room for the slice itself. With 4 categories, no
    // list yet and slice 1, this gives 4 null entries, of which entry 1 is then set. A list longer
    // than both numbers is cut.
    colors.resize(std::max(chart.categories.size(), size_t(slice) + 1));
    colors[size_t(slice)] = std::move(color);
    // Has to be worked out before the colours are moved into the new series below.
    const bool none = std::all_of(colors.begin(), colors.end(), [](const auto& c) { return c == nullptr; });
    std::vector<model::ChartSeries> series = chart.series;
    series.front() = first.copyWith(
        {.pointColors = none ? std::optional<model::ChartPointColors>() : std::optional(std::move(colors))});
    return chart.copyWith({.series = std::move(series)});
}

model::ChartModel chartWithType(const model::ChartModel& chart, model::ChartType type)
{
    using model::ChartType;
    // Without this early return, choosing scatter again would empty the categories of a scatter
    // chart that has some.
    if (chart.type == type)
        return chart;
    model::ChartModel::Changes changes;
    changes.type = type;
    if (type == ChartType::scatter) {
        std::vector<model::ChartSeries> series;
        series.reserve(chart.series.size());
        for (const model::ChartSeries& s : chart.series) {
            // X values survive a switch away from scatter, because that branch sets only type and
            // categories; coming back finds them here.
            if (s.xValues) {
                series.push_back(s);
                continue;
            }
            model::ChartValues xs;
            // Values 5, 7, 9 get the x values 1, 2, 3, so the points keep their order and even
            // spacing.
            for (size_t i = 0; i < s.values.size(); ++i)
                xs.push_back(double(i + 1));
            series.push_back(s.copyWith({.xValues = std::optional<model::ChartValues>(std::move(xs))}));
        }
        changes.series = std::move(series);
        changes.categories = std::vector<QString>{};
    } else if (chart.type == ChartType::scatter && chart.categories.empty()) {
        // The longest series decides the count: series with 2 and 4 values give the categories "1"
        // to "4", so each value has one.
        size_t m = 0;
        for (const model::ChartSeries& s : chart.series)
            m = std::max(m, s.values.size());
        std::vector<QString> categories;
        for (size_t i = 0; i < m; ++i)
            categories.push_back(QString::number(i + 1));
        changes.categories = std::move(categories);
    }
    return chart.copyWith(changes);
}

model::ChartModel chartWithSeriesColor(const model::ChartModel& chart, int series,
                                       model::Ref<model::ColorValue> color)
{
    if (series < 0 || size_t(series) >= chart.series.size())
        return chart;
    std::vector<model::ChartSeries> list = chart.series;
    list[size_t(series)] = list[size_t(series)].copyWith({.color = std::move(color)});
    return chart.copyWith({.series = std::move(list)});
}

std::optional<model::Change> chartEditChange(const model::Presentation& document, const QString& chartId,
                                             const model::ChartModel& chart)
{
    const auto object = document.find<model::ChartObject>(chartId);
    if (!object)
        return std::nullopt;
    // Compared before the limits are checked, so a model equal to the stored one yields no change
    // and does not throw.
    if (*object->model() == chart)
        return std::nullopt;
    model::ChartModel::checkLimits(chart);
    // The operation carries the chart object as it is and as it becomes; the object found in the
    // document is not modified.
    auto after = object->withModel(model::makeRef<model::ChartModel>(chart));
    return model::Change({model::EntityOp{chartId, object, after}}, model::ChangeName(model::EditName::editChart));
}

model::Presentation applyChartEdit(const model::Presentation& document, const QString& chartId,
                                   const model::ChartModel& chart)
{
    try {
        const auto change = chartEditChange(document, chartId, chart);
        // Apply returns a new presentation, so the caller's document stays as it was.
        return change ? document.apply(*change) : document;
    } catch (const model::ModelLimitException&) {
        // The preview then shows the chart as the document holds it.
        return document;
    } catch (const model::ChangeIntegrityException&) {
        return document;
    } catch (const model::ChangeConflictException&) {
        return document;
    }
}

bool applyChartModel(engine::EditorController& editor, const QString& chartId, const model::ChartModel& chart)
{
    model::DocumentState& state = editor.document();
    // A ModelLimitException passes through here uncaught, before anything is recorded.
    const auto change = chartEditChange(state.current(), chartId, chart);
    if (!change)
        return false;
    // One anchor serves both directions, so undo and redo lead to the same slide and the same
    // chart.
    const model::ViewAnchor anchor{editor.slideId().value(), {chartId}};
    state.apply(*change, {.anchorBefore = anchor, .anchorAfter = anchor});
    return true;
}

} // namespace pellavo::desktop
