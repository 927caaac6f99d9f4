// The chart part builder: a chart model as a c:chartSpace tree
// (PptxCharts::chartSpace), and every piece of it on its own, so that the
// in-place patcher inserts into a kept chart part exactly the markup a written
// one carries.
//
// The formulas point into the embedded workbook's one sheet, "Sheet1":
// categories (or a scatter chart's X values) in column A from row 2, series i
// in column i + 2 with its name in row 1 and its values below. Every list,
// cache and range of a part covers chartPointCount points.
#pragma once

#include "formats/pptx/pptx_names.h"
#include "formats/xml/xml_tree.h"

#include "model/base/ref.h"
#include "model/chart/chart_enums.h"
#include "model/chart/chart_series.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::model {
class ColorValue;
class ThemeColor;
struct ChartAxis;
struct ChartDataLabels;
struct ChartModel;
} // namespace pellavo::model

namespace pellavo::formats {

class PptxWrite;
class PptxWriteRefs;

// The group element's local name: "barChart" for column and bar, "lineChart",
// "pieChart", "doughnutChart", "areaChart", "scatterChart".
[[nodiscard]] QString chartGroupName(model::ChartType type);
// The series' own colour, else the automatic colour of its index.
[[nodiscard]] model::Ref<model::ColorValue> chartSeriesColor(const model::ChartSeries& series, int64_t index);
// The automatic palette charts are drawn with: accent1..accent6 by index, a
// lighter or darker shade for every further round of six. Below 0 counts as 0.
[[nodiscard]] model::Ref<model::ThemeColor> chartAutoColor(int64_t index);
// count entries: the values the list has, none past its end.
[[nodiscard]] model::ChartValues padValues(const model::ChartValues& values, int count);

// Sheet1!$B$1 for series 0.
[[nodiscard]] QString sheetNameCell(int seriesIndex);
// Sheet1!$B$2:$B$4 for series 0 and 3 points; the range ends at row 1 for none.
[[nodiscard]] QString sheetValueRange(int seriesIndex, int count);
// Sheet1!$A$2:$A$4 for 3 points.
[[nodiscard]] QString sheetCategoryRange(int count);
// texts as serial days when the chart's category axis (not a scatter chart's)
// shows them under a date code and every one given is a number; none else.
[[nodiscard]] std::optional<model::ChartValues> categoryDays(const model::ChartModel& model,
                                                             const std::vector<QString>& texts);

// Builds the elements of one chart part. Every element is named through the
// part's PptxNames, so a kept part's own prefixes are used and a namespace the
// root lacks is declared on it once. Results are new and unattached. Not
// thread-safe; lives for one part.
class PptxChartBuild {
public:
    // root: the part's root element, kept alive by the caller while this lives.
    explicit PptxChartBuild(XElement& root);
    ~PptxChartBuild();
    PptxChartBuild(const PptxChartBuild&) = delete;
    PptxChartBuild& operator=(const PptxChartBuild&) = delete;

    [[nodiscard]] PptxNames& names() { return m_names; }

    // The children of a new c:chartSpace, in order: date1904 and roundedCorners,
    // the chart, its shape and text properties, the external data.
    [[nodiscard]] std::vector<XElementPtr> chartSpaceChildren(const model::ChartModel& model,
                                                              const QString& workbookRelId);

    // --- Element factories ---

    [[nodiscard]] XElementPtr c(QStringView localName, XElement::AttributeList attributes = {},
                                std::vector<XNodePtr> children = {});
    [[nodiscard]] XElementPtr a(QStringView localName, XElement::AttributeList attributes = {},
                                std::vector<XNodePtr> children = {});
    // c:<localName val="value"/>.
    [[nodiscard]] XElementPtr val(QStringView localName, const QString& value);
    // a:srgbClr or a:schemeClr with its adjustments.
    [[nodiscard]] XElementPtr color(const model::ColorValue& color);

    // --- Data ---

    // The group element, then the two axes unless the chart is round.
    [[nodiscard]] std::vector<XElementPtr> plot(const model::ChartModel& model);
    // c:ser of series index, over count points.
    [[nodiscard]] XElementPtr series(const model::ChartModel& model, int index, int count);
    // c:tx naming series index.
    [[nodiscard]] XElementPtr seriesText(const QString& name, int index);
    // c:spPr, and c:marker for line and scatter series.
    [[nodiscard]] std::vector<XElementPtr> seriesShape(model::ChartType type, const model::ColorValue& color);
    // One c:dPt per value of the series in a pie or doughnut chart; none else.
    [[nodiscard]] std::vector<XElementPtr> dataPoints(const model::ChartModel& model,
                                                      const model::ChartSeries& series);
    // c:strRef with its cache: one point per text, empty ones included.
    [[nodiscard]] XElementPtr strRef(const QString& formula, const std::vector<QString>& texts);
    // c:numRef with its cache: one point per finite value; the others are gaps
    // that still count.
    [[nodiscard]] XElementPtr numRef(const QString& formula, const model::ChartValues& values,
                                     const QString& formatCode = QStringLiteral("General"));
    // The categories' reference: c:numRef of serial days under the category
    // axis's date code when every category is a number, else c:strRef.
    [[nodiscard]] XElementPtr categoryRef(const model::ChartModel& model, int count, const std::vector<QString>& texts);
    [[nodiscard]] XElementPtr externalData(const QString& relId);

    // --- Axes, labels, legend, titles ---

    // The two axes of a chart that has them (ids 500000001 and 500000002); a
    // date axis with its own code for categories of serial days.
    [[nodiscard]] std::vector<XElementPtr> axes(const model::ChartModel& model);
    // c:catAx, c:dateAx or c:valAx (localName). format: the axis' own number format;
    // linked: what a linked format shows when it has none.
    [[nodiscard]] XElementPtr axis(QStringView localName, const QString& id, const QString& crossId,
                                   const model::ChartAxis& axis, const QString& position,
                                   const std::optional<QString>& format, bool category,
                                   const std::optional<QString>& crossBetween,
                                   const std::optional<QString>& linked = std::nullopt);
    [[nodiscard]] XElementPtr numFmt(const std::optional<QString>& format,
                                     const std::optional<QString>& linked = std::nullopt);
    [[nodiscard]] XElementPtr gridlines();
    // The group's c:dLbls; positions the type's schema lacks are left out.
    [[nodiscard]] XElementPtr dataLabels(const model::ChartDataLabels& labels, model::ChartType type);
    [[nodiscard]] XElementPtr legend(model::LegendPosition position);
    // The c:ext that keeps a hidden legend's position.
    [[nodiscard]] XElementPtr legendExtension(model::LegendPosition position);
    // c:title of one run; text already trimmed, size in hundredths of a point.
    // A chart whose text size was kept from its file (set by
    // chartSpaceChildren) shows that size instead, here and in textProperties.
    [[nodiscard]] XElementPtr title(const QString& text, int size, bool vertical = false);
    // c:txPr giving the default size, colour and face of the element's text.
    [[nodiscard]] XElementPtr textProperties(int size);

private:
    PptxWrite& writer();
    // a:solidFill of the default text colour, darkened by lumMod then lifted by lumOff.
    XElementPtr toneFill(int32_t lumMod, int32_t lumOff);
    // c:spPr without fill or line.
    XElementPtr noFillShape();
    // The background-coloured a:ln between slices.
    XElementPtr sliceEdge();
    // c:pt idx=index holding c:v.
    XElementPtr cachePoint(size_t index, const QString& text);
    // The size text shows at: the kept one (the title's a fifth larger), else ownSize.
    [[nodiscard]] int shownSize(int ownSize) const;
    // A run's fill and face: the kept ones, else the default tone and the theme's face.
    std::vector<XNodePtr> textLook();

    PptxNames m_names;
    std::unique_ptr<PptxWriteRefs> m_refs;
    std::unique_ptr<PptxWrite> m_w;
    std::optional<int> m_fileTextSize;       // 1/100 pt
    std::optional<int32_t> m_fileTextColor;  // 24-bit RGB
    QString m_fileTextFace;
};

} // namespace pellavo::formats
