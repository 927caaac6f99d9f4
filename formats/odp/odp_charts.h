// Chart objects of ODP packages read into the chart model.
//
// A slide's chart is a draw:frame whose draw:object names a directory of the
// package holding an OpenDocument chart document. Only what the model shows
// without loss is read: flat column, bar, line, area, pie, doughnut and
// scatter charts on the primary axes, each series one row or one column of the
// chart's own table, no error indicators. Anything else reads as nothing, and
// the frame stays a preserved object; a chart is never read in part.
//
// The chart's table is untrusted and bounded: a cell element expands to at
// most kMaxCellCopies cells, the table to kMaxRows rows (repeated rows share
// one cell list), and a range to at most kMaxRangeCells cells.
#pragma once

#include "model/base/ref.h"
#include "model/chart/chart_model.h"
#include "model/style/color.h"

#include <QString>
#include <QStringView>

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace pellavo::model {
struct ResolvedChart;
} // namespace pellavo::model

namespace pellavo::formats {

class OdfNames;
class XElement;

// A cell address whose row part is 0 ("A0") points before the table's first
// row. The chart-object read of a package turns it into "no chart".
class OdpChartIndexError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

class OdpCharts {
public:
    static constexpr int kMaxCellCopies = 52;
    static constexpr int kMaxRows = 10003;
    static constexpr int kMaxRangeCells = 10001;
    static constexpr qsizetype kMaxText = 255;

    // The chart of a chart document's root element (office:document-content),
    // or nothing. Never throws for missing or odd content; throws
    // OdpChartIndexError for an address before the first row.
    [[nodiscard]] static std::optional<model::ChartModel> read(const XElement& root);

    // A colour text of the program's own chart attributes: "auto", or a theme
    // colour role followed by kind:value adjustments ("accent2 lumMod:75000").
    // Outer nothing: not a colour text; a null colour: "auto".
    [[nodiscard]] static std::optional<model::Ref<model::ColorValue>> colorText(QStringView text);

    // The parts of a new chart object, in order: "content.xml", "styles.xml",
    // "meta.xml"; the frame size in EMU sets the chart's size and text scale.
    [[nodiscard]] static std::vector<std::pair<QString, QByteArray>> objectFiles(
        const model::ChartModel& chart, const model::ResolvedChart& resolved, int64_t width, int64_t height);
    // The link attributes of a draw:object or draw:image pointing into the package.
    [[nodiscard]] static std::vector<std::pair<QString, QString>> link(OdfNames& names, const QString& href);
};

// Frame operations used when a changed chart is written back into its package.
class OdpChartHost {
public:
    // The object directory of a chart frame: its first draw:object's
    // xlink:href without a leading "./" and one trailing "/". Nothing for no
    // reference, an empty one, one with "://" or one starting with "/".
    [[nodiscard]] static std::optional<QString> objectPathOf(const XElement& frame);
    // The package path of the frame's replacement picture (first draw:image),
    // with the same refusals; only a leading "./" is removed.
    [[nodiscard]] static std::optional<QString> replacementOf(const XElement& frame);
};

} // namespace pellavo::formats
