// The application's starter charts and the locale's chart number symbols.
//
// A new chart starts from fixed sample data named by the core messages; the chart
// editor and the renderers write and read chart numbers with the symbols of the
// user's locale, which are looked up in the locale library once per locale name and
// then kept for the whole process (any thread may ask).
#pragma once

#include "model/base/ref.h"
#include "model/chart/chart_enums.h"
#include "model/chart/chart_number_format.h"

#include <QString>

#include <functional>
#include <optional>

namespace pellavo::model {
struct ChartModel;
class ChartObject;
class EmuFrame;
} // namespace pellavo::model

namespace pellavo::core {

class PellavoCoreLocalizations;

class CoreCharts {
public:
    using Namer = std::function<QString(int index)>; // 0-based

    CoreCharts() = delete;

    // The starter model with categories and series named by the core messages
    // ("Category 1", "Series 1").
    [[nodiscard]] static model::ChartModel defaultModel(const PellavoCoreLocalizations& messages,
                                                        model::ChartType type);
    // The starter model: four categories (none for scatter), one series for pie and
    // three for every other type, fixed sample values, legend right for pie and
    // doughnut and at the bottom otherwise.
    [[nodiscard]] static model::ChartModel sampleModel(model::ChartType type, const Namer& category,
                                                       const Namer& series);
    // A new chart object with the model: plain base, nothing hidden, locked or linked.
    [[nodiscard]] static model::Ref<model::ChartObject> chartObject(const QString& id, const QString& parentId,
                                                                    const model::EmuFrame& frame,
                                                                    model::Ref<model::ChartModel> model,
                                                                    const QString& name);

    // The data grid's defaults: the plain number text and the number parser.
    static const std::function<QString(double value, const QString& decimal)> plainNumber;
    static const std::function<std::optional<double>(const QString& text, const model::ChartNumberSymbols& symbols)>
        parseNumber;
};

class CoreChartNumbers {
public:
    CoreChartNumbers() = delete;

    // The locale's decimal and grouping symbols; its language's when the locale
    // library lacks the locale; "." and "," when it lacks both. Kept per name for
    // the process's life. Safe on any thread.
    [[nodiscard]] static model::ChartNumberSymbols symbolsFor(const QString& localeName);
    // Whether a name has been answered already (and so is kept).
    [[nodiscard]] static bool known(const QString& localeName);
};

} // namespace pellavo::core
