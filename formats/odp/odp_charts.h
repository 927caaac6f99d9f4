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

#include "formats/odp/odp_embedded.h"
#include "model/base/ref.h"
#include "model/chart/chart_model.h"
#include "model/style/color.h"

#include <QString>
#include <QStringView>

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace pellavo::model {
class ChartObject;
class Resolver;
struct ResolvedChart;
} // namespace pellavo::model

namespace pellavo::formats {

class OdfNames;
class Package;
class PackageEdit;
class XElement;
class XmlPart;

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
    // or nothing. objectStyles, the root of the object's styles.xml (may be
    // null), defines the gradients its series fill with. Never throws for
    // missing or odd content; throws OdpChartIndexError for an address before
    // the first row.
    [[nodiscard]] static std::optional<model::ChartModel> read(const XElement& root,
                                                               const XElement* objectStyles = nullptr);
    // The compatibility features of what that chart shows and its model leaves out
    // ("chartPointColors", "chartSmoothLines", "chartMarkers", "chartShading"); nothing when it does not read.
    [[nodiscard]] static std::vector<QString> undrawnDetails(const XElement& root);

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

// The embedded-object sink of a patch, and the rewriting of chart objects
// whose chart changed. New parts go into the patch's package edit at once and
// into the manifest tree the patcher keeps (read through the getter on first
// need, so every change lands in one tree). Lives as long as one patch.
class OdpChartHost final : public OdpEmbeddedSink {
public:
    using ManifestGetter = std::function<XmlPart&()>;

    // The resolver settles the chart's colours and texts for the edited
    // presentation; without one a chart is drawn from its own model.
    OdpChartHost(const Package& package, PackageEdit& edit, ManifestGetter manifest,
                 std::shared_ptr<model::Resolver> resolver);
    ~OdpChartHost() override;

    // The lowest "Object n" that neither the package nor this patch uses.
    [[nodiscard]] QString newObjectName() override;
    // Adds the entry (bytes given) and a manifest:file-entry for the path.
    // PackageRejected from the edit or the manifest read passes on.
    void add(const QString& path, const QString& mediaType, std::optional<QByteArray> bytes) override;

    // Rewrites the chart object the frame points at, and its replacement
    // picture, when the model or the frame's size changed; nothing otherwise.
    // XmlStateError "chartObject" (no usable draw:object reference) or
    // "chartContent" (no content.xml in that object).
    void update(const model::ChartObject& before, const model::ChartObject& after, XElement& frame);

    [[nodiscard]] const std::set<QString>& added() const { return m_added; }

    // The object directory of a chart frame: its first draw:object's
    // xlink:href without a leading "./" and one trailing "/". Nothing for no
    // reference, an empty one, one with "://" or one starting with "/".
    [[nodiscard]] static std::optional<QString> objectPathOf(const XElement& frame);
    // The package path of the frame's replacement picture (first draw:image),
    // with the same refusals; only a leading "./" is removed.
    [[nodiscard]] static std::optional<QString> replacementOf(const XElement& frame);

private:
    const Package* m_package;
    PackageEdit* m_edit;
    ManifestGetter m_manifest;
    std::shared_ptr<model::Resolver> m_resolver;
    std::set<QString> m_added;
};

} // namespace pellavo::formats
