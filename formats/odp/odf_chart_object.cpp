#include "formats/odp/odf_chart_object.h"

#include "formats/odp/odp_charts.h"
#include "formats/package/package.h"
#include "formats/xml/xml_part.h"

#include <exception>

namespace pellavo::formats {

std::optional<model::ChartModel> readEmbeddedOdfChart(Package& package, const QString& objectPath)
{
    const QString name = objectPath + QStringLiteral("/content.xml");
    try {
        if (!package.contains(name) || !package.isXmlEntry(name))
            return std::nullopt;
        const XmlPart part = package.readXml(name);
        if (!part.root())
            return std::nullopt;
        // The object's styles only lend colours: a chart still reads without them.
        std::optional<XmlPart> styles;
        const QString stylesName = objectPath + QStringLiteral("/styles.xml");
        try {
            if (package.contains(stylesName) && package.isXmlEntry(stylesName))
                styles.emplace(package.readXml(stylesName));
        } catch (const std::exception&) {
            styles.reset();
        }
        return OdpCharts::read(*part.root(), styles ? styles->root() : nullptr);
    } catch (const std::exception&) {
        // Broken XML, a package read error or an address before the table's
        // first row: the object is kept as it is.
        return std::nullopt;
    }
}

std::vector<QString> undrawnOdfChartDetails(Package& package, const QString& objectPath)
{
    const QString name = objectPath + QStringLiteral("/content.xml");
    try {
        if (!package.contains(name) || !package.isXmlEntry(name))
            return {};
        const XmlPart part = package.readXml(name);
        return part.root() ? OdpCharts::undrawnDetails(*part.root()) : std::vector<QString>{};
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace pellavo::formats
