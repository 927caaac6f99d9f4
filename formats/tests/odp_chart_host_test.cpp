// The chart host of a patch: object names, new parts and changed charts.
#include "formats/odp/odp_charts.h"
#include "formats/package/package_edit.h"
#include "formats/tests/package_builder.h"
#include "model/chart/chart_model.h"
#include "model/objects/chart_object.h"
#include "model/objects/object_base.h"
#include "model/resolve/resolved_chart.h"

#include <gtest/gtest.h>

namespace odp_chart_host_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
namespace model = pellavo::model;

namespace {

// Elements and attributes are looked up by namespace, not by prefix, so this text has to equal the
// xmlns:manifest value in kManifest; otherwise elements() would find no entries and the path
// checks would compare empty lists.
const QString kManifestNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:manifest:1.0");
// The tests count on exactly these two entries in this order: paths.mid(2) skips them to see what
// the host appended, and toVector()[1] is the picture whose media type is expected to change.
const QByteArray kManifest =
    "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
    "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.presentation\"/>"
    "<manifest:file-entry manifest:full-path=\"ObjectReplacements/Object 1\" manifest:media-type=\"image/png\"/>"
    "</manifest:manifest>";

// Only the first value varies, so chartModel(1) and chartModel(7) differ in a single number, while
// two calls with 1 give equal models held in separate objects.
model::ChartModel chartModel(double first)
{
    model::ChartModel m;
    m.type = model::ChartType::column;
    m.categories = {QStringLiteral("A"), QStringLiteral("B")};
    model::ChartSeries s;
    s.name = QStringLiteral("S");
    s.values = {first, 2};
    m.series = {s};
    return m;
}

// The default width and the fixed height match the size chartContent writes with, so passing
// 4000000 changes the size and nothing else.
model::ChartObject chartObject(const model::ChartModel& m, int64_t width = 3000000)
{
    model::ObjectBase base;
    base.frame = model::EmuFrame(0, 0, width, 2000000);
    return model::ChartObject(QStringLiteral("c1"), base, model::makeRef<model::ChartModel>(m));
}

// Takes content.xml from the files OdpCharts::objectFiles makes, so the object in a test package
// starts out as the writer itself would leave it. Gives an empty array if none of the files has
// that name.
QByteArray chartContent(const model::ChartModel& m)
{
    for (auto& [name, bytes] : OdpCharts::objectFiles(m, model::ResolvedChart::standalone(model::makeRef<model::ChartModel>(m)),
                                                      3000000, 2000000))
        if (name == u"content.xml")
            return bytes;
    return {};
}

// ODF wants mimetype as the first entry of a package, hence the insert at the front. The list is
// taken by value, so the caller's files stay as they were.
FileSpecs withMimetype(FileSpecs files)
{
    files.insert(files.begin(), {QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.presentation", false});
    return files;
}

// Member order matters here: edit is built from package, and host, which works on both, is
// declared last and so destroyed first. The lambda keeps this, so a fixture has to stay where it
// was built.
struct HostFixture {
    explicit HostFixture(const FileSpecs& files) : package(openPackage(withMimetype(files))), edit(package)
    {
        // The manifest is parsed at the host's first request and then kept, so all edits land in
        // one tree. An f.manifest that is still empty therefore shows that the host never asked
        // for it.
        host = std::make_unique<OdpChartHost>(package, edit, [this]() -> XmlPart& {
            if (!manifest)
                manifest.emplace(package.readXml(u"META-INF/manifest.xml"));
            return *manifest;
        }, nullptr);
    }
    Package package;
    PackageEdit edit;
    std::optional<XmlPart> manifest;
    std::unique_ptr<OdpChartHost> host;
};

// The children go in as raw markup with the draw and xlink prefixes already bound; an empty string
// gives a frame that holds no object at all.
XmlPart frameWith(const QString& children)
{
    return XmlPart::parse(QStringLiteral("content.xml"),
                          (QStringLiteral("<draw:frame xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
                                          "xmlns:xlink=\"http://www.w3.org/1999/xlink\">")
                           + children + QStringLiteral("</draw:frame>"))
                              .toUtf8());
}

} // namespace

// With Object 1 and Object 3 in the package the free number 2 comes first, then 4, because 3 is
// taken. A replacement picture alone is enough to keep its number from being used:
// ObjectReplacements/Object 1 makes the first name Object 2.
TEST(OdpChartHost, NamesNewObjectsAfterWhatThePackageAndThePatchUse)
{
    struct Case {
        const char* name;
        FileSpecs files;
        QString first;
        QString second;
    };
    const Case cases[] = {
        {"gap", {{QStringLiteral("Object 1/content.xml"), "<x/>"}, {QStringLiteral("Object 3/content.xml"), "<x/>"},
                 {QStringLiteral("META-INF/manifest.xml"), kManifest}},
         QStringLiteral("Object 2"), QStringLiteral("Object 4")},
        {"picture only", {{QStringLiteral("ObjectReplacements/Object 1"), "x"}, {QStringLiteral("META-INF/manifest.xml"), kManifest}},
         QStringLiteral("Object 2"), QStringLiteral("Object 3")},
    };
    for (const Case& c : cases) {
        HostFixture f(c.files);
        const QString first = f.host->newObjectName();
        EXPECT_EQ(first, c.first) << c.name;
        f.host->add(first + u'/', QStringLiteral("application/vnd.oasis.opendocument.chart"), std::nullopt);
        f.host->add(first + QStringLiteral("/content.xml"), QStringLiteral("text/xml"), QByteArray("<c/>"));
        // Asked only after both add calls, so the answer has to take in a name that so far exists
        // in the patch but not in the package.
        EXPECT_EQ(f.host->newObjectName(), c.second) << c.name;
        // The folder is a manifest line only; the part is a new entry.
        EXPECT_EQ(f.edit.addedNames(), QStringList{first + QStringLiteral("/content.xml")}) << c.name;
        QStringList paths;
        for (const XElement* e : f.manifest->root()->elements(kManifestNs, u"file-entry"))
            paths << e->odfAttr(kManifestNs, u"full-path").value_or(QString());
        // After the two entries of kManifest come the folder and then its part, in the order of
        // the add calls.
        EXPECT_EQ(paths.mid(2), (QStringList{first + u'/', first + QStringLiteral("/content.xml")})) << c.name;
    }
}

TEST(OdpChartHost, UpdatesOnlyChangedCharts)
{
    const model::ChartModel before = chartModel(1);
    // The stored content is written from the same model that update later gets as the old state.
    // The picture bytes are a placeholder, since the cases look only at whether they are replaced
    // and by what.
    const FileSpecs files{{QStringLiteral("Object 1/content.xml"), chartContent(before)},
                          {QStringLiteral("ObjectReplacements/Object 1"), "png bytes"},
                          {QStringLiteral("META-INF/manifest.xml"), kManifest}};
    const QString link = QStringLiteral("<draw:object xlink:href=\"./Object 1\"/>"
                                        "<draw:image xlink:href=\"./ObjectReplacements/Object 1\"/>");
    {
        // An equal model at the same size writes nothing at all.
        HostFixture f(files);
        XmlPart frame = frameWith(link);
        // The second chartModel(1) is a different object with equal values, so this passes only if
        // charts are compared by value.
        f.host->update(chartObject(before), chartObject(chartModel(1)), *frame.root());
        EXPECT_TRUE(f.edit.isEmpty());
        EXPECT_FALSE(f.manifest);
    }
    {
        // A changed value rewrites the content and the picture, which turns SVG.
        HostFixture f(files);
        XmlPart frame = frameWith(link);
        f.host->update(chartObject(before), chartObject(chartModel(7)), *frame.root());
        const std::optional<QByteArray> content = f.edit.replacement(QStringLiteral("Object 1/content.xml"));
        ASSERT_TRUE(content);
        XmlPart written = XmlPart::parse(QStringLiteral("content.xml"), *content);
        // Reading the written part back, instead of comparing bytes, shows that the 7 survives
        // writing and parsing without tying the test to the exact markup.
        EXPECT_EQ(OdpCharts::read(*written.root())->series[0].values[0], 7.0);
        const std::optional<QByteArray> picture = f.edit.replacement(QStringLiteral("ObjectReplacements/Object 1"));
        ASSERT_TRUE(picture);
        EXPECT_TRUE(picture->contains("<svg"));
        ASSERT_TRUE(f.manifest);
        // Index 1 is the entry of ObjectReplacements/Object 1: it is updated where it stands, from
        // image/png to the type of the new bytes.
        EXPECT_EQ(f.manifest->root()->elements(kManifestNs, u"file-entry").toVector()[1]->odfAttr(kManifestNs, u"media-type"),
                  QStringLiteral("image/svg+xml"));
    }
    {
        // Only the size changed: the content and picture are written too.
        HostFixture f(files);
        // The trailing slash of the link still leads to Object 1. The frame has no draw:image, so
        // the picture in the package gets no replacement even though it bears the object's name.
        XmlPart frame = frameWith(QStringLiteral("<draw:object xlink:href=\"./Object 1/\"/>"));
        f.host->update(chartObject(before), chartObject(before, 4000000), *frame.root());
        EXPECT_TRUE(f.edit.replacement(QStringLiteral("Object 1/content.xml")));
        EXPECT_FALSE(f.edit.replacement(QStringLiteral("ObjectReplacements/Object 1")));
    }
}

// The reason tells how far update came. No object, a link with a scheme and an absolute path all
// end in chartObject. The last case has a usable link, but Object 1 holds only styles.xml, so it
// ends in chartContent.
TEST(OdpChartHost, RefusesFramesWithoutAUsableObject)
{
    const FileSpecs files{{QStringLiteral("Object 1/styles.xml"), "<x/>"}, {QStringLiteral("META-INF/manifest.xml"), kManifest}};
    struct Case {
        QString children;
        const char* reason;
    };
    const Case cases[] = {
        {{}, "chartObject"},
        {QStringLiteral("<draw:object xlink:href=\"http://x/Object 1\"/>"), "chartObject"},
        {QStringLiteral("<draw:object xlink:href=\"/Object 1\"/>"), "chartObject"},
        {QStringLiteral("<draw:object xlink:href=\"./Object 1\"/>"), "chartContent"},
    };
    for (const Case& c : cases) {
        HostFixture f(files);
        XmlPart frame = frameWith(c.children);
        try {
            f.host->update(chartObject(chartModel(1)), chartObject(chartModel(2)), *frame.root());
            // Reached only when update returns without throwing; it marks the case as failed and
            // lets the loop go on to the next one.
            ADD_FAILURE() << c.reason;
        } catch (const XmlStateError& e) {
            EXPECT_STREQ(e.what(), c.reason);
        }
    }
}

} // namespace odp_chart_host_test
