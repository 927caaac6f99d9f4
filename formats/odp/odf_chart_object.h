// Chart objects embedded in ODF packages, read into the chart model.
#pragma once

#include "model/chart/chart_model.h"

#include <QString>

#include <optional>
#include <vector>

namespace pellavo::formats {

class Package;

// The chart of the object directory objectPath ("Object 1"): its content.xml
// read and interpreted. Nothing when that entry is absent or not XML, and
// nothing for every failure of reading or interpreting it, so that the frame
// keeps the object as it stands in the file and the document still opens.
[[nodiscard]] std::optional<model::ChartModel> readEmbeddedOdfChart(Package& package, const QString& objectPath);
// What that chart shows that its model leaves out (OdpCharts::undrawnDetails); nothing on any failure.
[[nodiscard]] std::vector<QString> undrawnOdfChartDetails(Package& package, const QString& objectPath);

} // namespace pellavo::formats
