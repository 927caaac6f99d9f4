// The chart host of a patch: new embedded objects straight into the package
// edit, and changed charts rewritten inside the objects they already have.
#include "formats/odp/odp_charts.h"

#include "formats/odp/odf_names.h"
#include "formats/odp/odp_chart_svg.h"
#include "formats/odp/odp_chart_writer.h"
#include "formats/package/package.h"
#include "formats/package/package_edit.h"
#include "formats/xml/xml_part.h"
#include "model/objects/chart_object.h"
#include "model/resolve/resolved_chart.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolver.h"

namespace pellavo::formats {

namespace {

const QString kHostManifestNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:manifest:1.0");

void hostManifestEntry(XmlPart& manifest, const QString& path, const QString& mediaType)
{
    XElement* root = manifest.root();
    OdfNames names(root);
    root->append(names.element(kHostManifestNs, u"file-entry",
                               {{names.qualify(kHostManifestNs, u"full-path"), path},
                                {names.qualify(kHostManifestNs, u"media-type"), mediaType}}));
}

} // namespace

OdpChartHost::OdpChartHost(const Package& package, PackageEdit& edit, ManifestGetter manifest,
                           std::shared_ptr<model::Resolver> resolver)
    : m_package(&package), m_edit(&edit), m_manifest(std::move(manifest)), m_resolver(std::move(resolver))
{
}

OdpChartHost::~OdpChartHost() = default;

QString OdpChartHost::newObjectName()
{
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("Object ") + QString::number(n);
        const QString folder = candidate + u'/';
        const QString picture = QStringLiteral("ObjectReplacements/") + candidate;
        // An object may be a folder or a single file (an OLE object) of that name.
        if (m_added.count(folder) || m_added.count(candidate) || m_added.count(picture))
            continue;
        bool taken = false;
        for (const ZipEntry& entry : m_package->index().entries()) {
            if (entry.name.startsWith(folder) || entry.name == candidate || entry.name == picture) {
                taken = true;
                break;
            }
        }
        if (!taken)
            return candidate;
    }
}

void OdpChartHost::add(const QString& path, const QString& mediaType, std::optional<QByteArray> bytes)
{
    m_added.insert(path);
    if (bytes)
        m_edit->add(path, std::move(*bytes));
    hostManifestEntry(m_manifest(), path, mediaType);
}

void OdpChartHost::update(const model::ChartObject& before, const model::ChartObject& after, XElement& frame)
{
    const std::optional<model::EmuFrame>& oldFrame = before.base().frame;
    const std::optional<model::EmuFrame>& newFrame = after.base().frame;
    const bool resized = oldFrame.has_value() != newFrame.has_value()
        || (oldFrame && (oldFrame->width() != newFrame->width() || oldFrame->height() != newFrame->height()));
    const model::Ref<model::ChartModel>& next = after.model();
    if (!resized && (before.model() == next || *before.model() == *next))
        return;
    const std::optional<QString> object = objectPathOf(frame);
    if (!object)
        throw XmlStateError("chartObject");
    const QString contentPath = *object + QStringLiteral("/content.xml");
    if (!m_package->contains(contentPath))
        throw XmlStateError("chartContent");
    XmlPart content = XmlPart::parse(contentPath, m_package->readBytes(contentPath), m_package->limits());
    const int64_t width = newFrame ? newFrame->width() : 0;
    const int64_t height = newFrame ? newFrame->height() : 0;
    std::optional<model::ResolvedChart> resolved;
    if (m_resolver)
        if (const auto found = m_resolver->resolveObject(after.id()))
            if (const auto chart = found->chart())
                resolved = *chart;
    if (!resolved)
        resolved = model::ResolvedChart::standalone(next);
    OdfNames names(content.root());
    OdpChartWriter writer(*content.root(), names, *resolved, width, height);
    writer.write(before.model().get(), *next, resized);
    m_edit->putXml(content);

    const std::optional<QString> picture = replacementOf(frame);
    if (!picture)
        return;
    QByteArray svg = chartReplacementSvg(*resolved, double(width) / 12700.0, double(height) / 12700.0);
    if (m_package->contains(*picture))
        m_edit->replace(*picture, std::move(svg));
    else if (!m_added.count(*picture))
        add(*picture, QStringLiteral("image/svg+xml"), std::move(svg));
    if (m_package->contains(u"META-INF/manifest.xml")) {
        XElement* root = m_manifest().root();
        for (XElement* entry : root->elements(kHostManifestNs, u"file-entry"))
            if (entry->odfAttr(kHostManifestNs, u"full-path") == *picture) {
                entry->setAttribute(kHostManifestNs, u"media-type", QStringLiteral("image/svg+xml"), u"manifest");
                break;
            }
    }
}

} // namespace pellavo::formats
