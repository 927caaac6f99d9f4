// Fuzzes the reader of chart objects embedded in ODP packages: any chart
// document must read into a chart the model accepts, or into nothing, and an
// address before the table's first row must fail the read in the one way the
// package-level read turns into "no chart".
#include "formats/odp/odp_charts.h"
#include "formats/zip/package_problem.h"
#include "formats/xml/xml_part.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

using namespace pellavo::formats;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    std::optional<XmlPart> part;
    try {
        part.emplace(XmlPart::parse(QStringLiteral("Object 1/content.xml"), bytes));
    } catch (const PackageRejected&) {
        return 0;
    }
    try {
        if (const auto chart = OdpCharts::read(*part->root()); chart && !pellavo::model::ChartModel::isValid(*chart))
            std::abort();
    } catch (const OdpChartIndexError&) {
    }
    return 0;
}
