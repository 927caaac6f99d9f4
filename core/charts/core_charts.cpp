/*
 * Builds the starter charts and answers which number symbols a locale name uses. The two chart
 * makers meet in sampleModel, which fills in a whole model from a chart type and two naming
 * callbacks. The symbols come from a process-wide map behind a mutex: symbolsFor tries the map,
 * then the locale library with the full name, then with the language part, and stores whatever it
 * ends up with, which is what known reports on.
 */
#include "core/charts/core_charts.h"

#include "core/l10n/generated/pellavo_core_localizations.h"
#include "l10n/number_formats.h"
#include "model/chart/chart_model.h"
#include "model/objects/chart_object.h"
#include "model/objects/object_base.h"

#include <QRegularExpression>

#include <map>
#include <mutex>

namespace pellavo::core {

using model::ChartType;

namespace {

// Scatter points need their own x values, one for each of the four y values; the other types take
// their positions from the chart's categories.
model::ChartSeries series(QString name, model::ChartValues values, bool scatter)
{
    model::ChartSeries s;
    s.name = std::move(name);
    s.values = std::move(values);
    if (scatter)
        s.xValues = model::ChartValues{1.0, 2.0, 3.0, 4.0};
    return s;
}

// The mutex guards byName. Entries are only added, never changed or erased, so a name keeps its
// first answer.
struct KnownSymbols {
    std::mutex mutex;
    std::map<QString, model::ChartNumberSymbols> byName;
};

// A function-local static is built on first use, and C++ makes that safe when several threads
// arrive together.
KnownSymbols& knownSymbols()
{
    static KnownSymbols known;
    return known;
}

std::optional<model::ChartNumberSymbols> librarySymbols(const QString& localeName)
{
    if (localeName.isEmpty())
        return std::nullopt;
    const std::optional<l10n::DecimalSymbols> symbols = l10n::decimalSymbols(localeName);
    if (!symbols)
        return std::nullopt;
    return model::ChartNumberSymbols{symbols->decimalSeparator, symbols->groupingSeparator};
}

} // namespace

model::ChartModel CoreCharts::defaultModel(const PellavoCoreLocalizations& messages, ChartType type)
{
    // Indices are 0-based and the messages 1-based, so index 0 is named with 1. Capturing messages
    // by reference is fine because sampleModel calls the namers before it returns.
    return sampleModel(
        type, [&messages](int i) { return messages.categoryNumbered(i + 1); },
        [&messages](int i) { return messages.seriesNumbered(i + 1); });
}

model::ChartModel CoreCharts::sampleModel(ChartType type, const Namer& category, const Namer& seriesName)
{
    const bool scatter = type == ChartType::scatter;
    const bool round = type == ChartType::pie || type == ChartType::doughnut;
    model::ChartModel chart;
    chart.type = type;
    chart.grouping = model::ChartGrouping::clustered;
    if (!scatter) {
        for (int i = 0; i < 4; ++i)
            chart.categories.push_back(category(i));
    }
    // Doughnut takes the other branch and gets three series; it shares only the legend side with
    // pie.
    if (type == ChartType::pie) {
        chart.series.push_back(series(seriesName(0), {8.2, 3.2, 1.4, 1.2}, false));
    } else {
        chart.series.push_back(series(seriesName(0), {4.3, 2.5, 3.5, 4.5}, scatter));
        chart.series.push_back(series(seriesName(1), {2.4, 4.4, 1.8, 2.8}, scatter));
        chart.series.push_back(series(seriesName(2), {2.0, 2.0, 3.0, 5.0}, scatter));
    }
    chart.title = std::nullopt;
    chart.legendVisible = true;
    chart.legendPosition = round ? model::LegendPosition::right : model::LegendPosition::bottom;
    chart.categoryAxis = model::ChartAxis{};
    chart.categoryAxis.gridLines = false;
    chart.categoryAxis.visible = true;
    chart.valueAxis = model::ChartAxis{};
    chart.valueAxis.gridLines = true;
    chart.valueAxis.visible = true;
    chart.dataLabels = model::ChartDataLabels{};
    return chart;
}

model::Ref<model::ChartObject> CoreCharts::chartObject(const QString& id, const QString& parentId,
                                                       const model::EmuFrame& frame,
                                                       model::Ref<model::ChartModel> chart, const QString& name)
{
    model::ObjectBase base;
    base.parentId = parentId;
    base.frame = frame;
    base.name = name;
    return model::makeRef<model::ChartObject>(id, std::move(base), std::move(chart));
}

const std::function<QString(double, const QString&)> CoreCharts::plainNumber =
    [](double value, const QString& decimal) { return model::ChartNumbers::plain(value, decimal); };

const std::function<std::optional<double>(const QString&, const model::ChartNumberSymbols&)> CoreCharts::parseNumber =
    [](const QString& text, const model::ChartNumberSymbols& symbols) { return model::ChartNumbers::parse(text, symbols); };

model::ChartNumberSymbols CoreChartNumbers::symbolsFor(const QString& localeName)
{
    KnownSymbols& known = knownSymbols();
    {
        const std::lock_guard lock(known.mutex);
        const auto it = known.byName.find(localeName);
        if (it != known.byName.end())
            return it->second;
    }
    // Looked up outside the lock; two first callers agree, and the first stored wins.
    std::optional<model::ChartNumberSymbols> symbols = librarySymbols(localeName);
    if (!symbols) {
        // "pt_BR" or "pt-BR" cuts at 2 and retries as "pt". No separator gives -1 and a leading
        // one gives 0; both skip the retry.
        const qsizetype cut = localeName.indexOf(QRegularExpression(QStringLiteral("[_-]")));
        if (cut > 0)
            symbols = librarySymbols(localeName.left(cut).toLower());
    }
    const std::lock_guard lock(known.mutex);
    // Stored under the full name asked for, so an answer found through "pt" for "pt_BR" does not
    // make "pt" known. The default is stored too, which spares a name the library lacks a second
    // lookup. If another thread stored the name meanwhile, emplace leaves that entry and returns
    // it.
    return known.byName.emplace(localeName, symbols.value_or(model::ChartNumberSymbols{})).first->second;
}

bool CoreChartNumbers::known(const QString& localeName)
{
    KnownSymbols& known = knownSymbols();
    const std::lock_guard lock(known.mutex);
    return known.byName.contains(localeName);
}

} // namespace pellavo::core
