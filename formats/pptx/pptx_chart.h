// Chart parts of a PPTX package read into the chart model, and what a written
// chart carries beside its part: the embedded workbook.
//
// Values and category texts come from the caches the chart part stores; the
// embedded workbook is not read. A chart the model cannot hold (several plot
// kinds, 3-D and the other unsupported kinds, multi-level categories, odd
// axis sets, data past the model's limits) reads as nothing, and the shape
// tree keeps its frame as a preserved object.
#pragma once
#include "model/base/ref.h"
#include "model/chart/chart_axis.h"
#include "model/chart/chart_enums.h"
#include "model/chart/chart_model.h"
#include "model/chart/chart_series.h"
#include "model/style/color.h"
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

namespace pellavo::formats {

class Package;
class PartReadAhead;
class XElement;
template <class T>
class XPtr;

// The r:id of the first c:chart below a graphic frame.
[[nodiscard]] std::optional<QString> chartRelIdOf(const XElement& frame);

// Cleaned, one line, at most 255 characters: the rule for every chart text.
[[nodiscard]] QString chartPlainText(const QString& text);

// The first chart-namespace child of that name, and its "val".
[[nodiscard]] const XElement* cChild(const XElement* element, QStringView localName);
[[nodiscard]] std::optional<QString> cVal(const XElement* element, QStringView localName);

// The number of data points a written chart covers: the largest of the
// category count and every series' value count. Every list, cache and formula
// range of the chart part and the rows of its workbook use this one count.
[[nodiscard]] int chartPointCount(const model::ChartModel& model);

// A 1-based spreadsheet column number in letters, bijective base 26: 1 "A",
// 26 "Z", 27 "AA", 702 "ZZ", 703 "AAA". "" below 1.
[[nodiscard]] QString sheetColumn(int column);

// A chart part as the model holds it, and what the model leaves out of it
// (see PptxCharts::undrawnDetails).
struct PptxChartPart {
    model::ChartModel model;
    std::vector<QString> undrawn;
};

class PptxCharts {
public:
    // The most point slots a cache is read into, whatever it declares.
    static constexpr int kMaxPointSlots = 10001;
    // The c:ext of c:chart that keeps the position of a hidden legend.
    static inline const QString kLegendExtensionUri = QStringLiteral("{5E1D4C5A-0F15-4A7B-9C3E-4B7E20000018}");

    // Nothing for a missing or non-XML entry and for anything that fails.
    [[nodiscard]] static std::optional<model::ChartModel> readPart(Package& package, const QString& partPath);
    // The same with the chart's undrawn details, the part parsed and its chart
    // read once for both; taken from `ahead` when it was queued there.
    [[nodiscard]] static std::optional<PptxChartPart> readPartWithDetails(Package& package, const QString& partPath,
                                                                        PartReadAhead* ahead = nullptr);
    [[nodiscard]] static std::optional<model::ChartModel> readChart(const XElement& root);
    // The compatibility features of what a chart shows that its model leaves out
    // ("chartPointColors", "chartSmoothLines", "chartMarkers", "chartShading",
    // "chartAxisOptions", "chartSeriesLabels", "chartLayout"), each once; nothing
    // for a part that is missing or does not read as a chart.
    [[nodiscard]] static std::vector<QString> undrawnDetails(const XElement& root);
    // The same of a chart already read from root.
    [[nodiscard]] static std::vector<QString> undrawnDetails(const XElement& root, const model::ChartModel& model);
    // The chart style number (c:style, or the fallback of its compatibility choice).
    [[nodiscard]] static std::optional<int64_t> chartStyle(const XElement& root);
    [[nodiscard]] static model::ChartAxis readAxis(const XElement* axis);
    // A series' own c:dLbls stand over its group's. The model holds one set of
    // labels: the series' own when every series has them and they show alike,
    // else none (the group's apply).
    [[nodiscard]] static const XElement* seriesLabels(const std::vector<const XElement*>& series);
    // The size of the chart's text in 1/100 pt: the first size its c:txPr sets,
    // else the format's default, 10 pt. A read chart keeps it (ChartTextSize).
    [[nodiscard]] static int chartTextSize(const XElement& root);
    // The date code of the categories' number cache when the category axis
    // takes its format from the source (sourceLinked, or no c:numFmt): the
    // axis of a dated chart shows dates. None for any other code.
    [[nodiscard]] static std::optional<QString> linkedDateCode(const XElement* axis, const XElement* cat);
    [[nodiscard]] static std::optional<QString> legendPositionExt(const XElement* chart);
    [[nodiscard]] static QString richText(const XElement* tx);
    [[nodiscard]] static QString seriesText(const XElement* tx);
    [[nodiscard]] static bool flag(const XElement* element, QStringView localName);
    [[nodiscard]] static model::Ref<model::ColorValue> seriesColor(const XElement& ser, model::ChartType type);
    [[nodiscard]] static std::optional<model::ChartPointColors> pointColors(const XElement& ser, size_t count);
    // The one colour every point of the series has of its own; null when they differ or one has none.
    [[nodiscard]] static model::Ref<model::ColorValue> sharedPointColor(const XElement& ser, size_t count);
    [[nodiscard]] static std::optional<std::vector<QString>> categories(const XElement* cat);
    [[nodiscard]] static model::ChartValues numbers(const XElement* source);
    // One slot per point (empty for a point without a value).
    [[nodiscard]] static std::vector<std::optional<QString>> pointTexts(const XElement* cache);
    [[nodiscard]] static const XElement* cacheOf(const XElement* source);

    // The xlsx package embedded with a written chart: six parts and one sheet,
    // "Sheet1", holding exactly the cells the chart part's formulas address
    // (categories, or a scatter chart's first X values, in column A from row 2;
    // series j's name in row 1 and its values below, in column j + 2). Pure:
    // the same model always gives the same bytes.
    [[nodiscard]] static QByteArray workbook(const model::ChartModel& model);

    // The root of a new chart part holding the whole chart, written from the
    // model alone (pptx_chart_writer.cpp); workbookRelId is the part's
    // relationship to its embedded workbook. Lists shorter than the point
    // count are written padded, so they read back padded.
    [[nodiscard]] static XPtr<XElement> chartSpace(const model::ChartModel& model, const QString& workbookRelId);
};

} // namespace pellavo::formats
