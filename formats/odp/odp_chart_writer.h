// Writes a chart model into the content of an embedded ODF chart document.
//
// Fresh (no previous model) it fills the fixed template of a new object; with
// the previous model it changes only what differs between the two models and
// leaves the rest of the content as its producer wrote it, so an update that
// changes nothing leaves the part byte for byte as it was. Every element it
// styles gets an automatic style of its own, copied before the first change
// when it was shared.
#pragma once

#include "formats/odp/odf_names.h"
#include "model/resolve/resolved_chart.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace pellavo::model {
struct ChartAxis;
struct ChartModel;
struct ChartSeries;
} // namespace pellavo::model

namespace pellavo::formats {

class OdpChartWriter {
public:
    // root is office:document-content; names is bound to it.
    OdpChartWriter(XElement& root, OdfNames& names, model::ResolvedChart resolved, int64_t width, int64_t height);

    // Runs once. Throws std::runtime_error when the content lacks office:body /
    // office:chart / chart:chart or its chart:plot-area.
    void write(const model::ChartModel* previous, const model::ChartModel& next, bool resized = false);

    // Whether the two models fill the chart's own table alike.
    [[nodiscard]] static bool sameData(const model::ChartModel& previous, const model::ChartModel& next);
    // The colour text of the own attributes: "auto" for none, a theme role with
    // kind:value adjustments, "" for a fixed colour (carried by the fill alone).
    [[nodiscard]] static QString colorToken(const model::Ref<model::ColorValue>& color);

private:
    XElement& automaticStyles();
    XElement& chart();
    double k();
    // The size in points of a text the program draws at ownSize at the full scale.
    double textSize(double ownSize);

    XElementPtr make(const QString& namespaceUri, QStringView localName);
    void set(XElement& element, const QString& namespaceUri, QStringView localName, const QString& value);
    void unset(XElement& element, const QString& namespaceUri, QStringView localName);
    [[nodiscard]] static std::optional<QString> read(const XElement& element, const QString& namespaceUri,
                                                     QStringView localName);
    [[nodiscard]] static std::vector<XElement*> childrenNamed(const XElement& parent, const QString& namespaceUri,
                                                              QStringView localName);

    [[nodiscard]] std::map<QString, XElement*> styles();
    [[nodiscard]] QString freshStyleName();
    XElement& newStyle(XElement& element, const XElement* copyFrom);
    XElement& styleOf(XElement& element, const XElement* copyFrom = nullptr);
    XElement& properties(XElement& style, QStringView propertiesName);
    void property(XElement& style, QStringView propertiesName, const QString& namespaceUri, QStringView localName,
                  const std::optional<QString>& value);
    void textProperties(XElement& style, double size);
    static void insertOrdered(XElement& parent, XElementPtr element, const std::vector<QStringView>& order);

    void title(XElement& parent, const QString& text, const std::vector<QStringView>& order, double size);
    void axis(XElement& plotArea, QStringView dimension, const model::ChartAxis* previous, const model::ChartAxis& next,
              bool fresh, bool typeChanged, const std::optional<QString>& categories);
    void series(XElement& plotArea, const model::ChartModel* previous, const model::ChartModel& next,
                bool typeChanged, int rows);
    void dataPoints(XElement& element, const model::ChartSeries& series, bool pieLike, size_t index);
    void table(const model::ChartModel& next, int rows);

    XElement& m_root;
    OdfNames& m_names;
    model::ResolvedChart m_resolved;
    int64_t m_width;
    int64_t m_height;
    XElement* m_auto = nullptr;
    XElement* m_chart = nullptr;
    std::optional<double> m_k;
    std::optional<double> m_fileTextSize; // points
};

} // namespace pellavo::formats
