// Document-wide edits written into meta.xml, settings.xml and styles.xml.
#include "formats/odp/patch/odp_document_patch.h"
#include "formats/tests/xml_test_support.h"
#include "formats/xml/odp_masters_record.h"
#include "model/document/document_root.h"
#include "model/document/slide.h"
#include "model/theme/theme_font_spec.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace odp_document_patch_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
namespace model = pellavo::model;

namespace {

// Lookups in these tests go by namespace URI and local name, so the prefix a part happens to use
// does not matter to them.
const QString kOffice = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString kMeta = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:meta:1.0");
const QString kDc = QStringLiteral("http://purl.org/dc/elements/1.1/");
const QString kFo = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");
const QString kStyle = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");

// The fields are inserted as markup, not as text, and may use just the prefixes declared here:
// office, meta and dc.
XmlPart metaPart(const QString& fields)
{
    return XmlPart::parse(QStringLiteral("meta.xml"),
                          (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                          "<office:document-meta xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                                          "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
                                          "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><office:meta>")
                           + fields + QStringLiteral("</office:meta></office:document-meta>"))
                              .toUtf8());
}

// The children of office:meta as "name=text" lines, in order.
QStringList metaFields(const XmlPart& part)
{
    // Looks at elements alone, so text between them is skipped, and attributes do not appear in
    // the result. The name includes its prefix, as in "dc:title=New". The part must have an
    // office:meta element, as there is no check for null.
    QStringList out;
    for (const XNodePtr& node : part.root()->element(kOffice, u"meta")->children())
        if (const XElement* e = node->tryAs<XElement>())
            out << e->name() + u'=' + e->text();
    return out;
}

// Sets the three fields these tests edit and leaves the others at their defaults, so they are
// equal before and after.
model::DocumentMetadata metadata(QString title, QString author, QString keywords)
{
    model::DocumentMetadata m;
    m.title = std::move(title);
    m.author = std::move(author);
    m.keywords = std::move(keywords);
    return m;
}

} // namespace

TEST(OdpDocumentPatch, WritesChangedMetadataFields)
{
    struct Case {
        const char* name;
        QString fields;
        // Matches what the fields say in each case, as if the part had just been read; the
        // difference to the state after it is what gets written.
        model::DocumentMetadata before;
        model::DocumentMetadata after;
        QStringList expected;
    };
    // The author cases show which element is chosen. With dc:creator alone that one is rewritten;
    // with both present meta:initial-creator changes and dc:creator keeps its A; with neither a
    // meta:initial-creator is added. Changed keywords are removed and written anew at the end,
    // which is why the generator then comes first.
    const Case cases[] = {
        {"keywords split, trimmed, empty items dropped, appended last",
         QStringLiteral("<meta:keyword>old</meta:keyword><meta:generator>x</meta:generator>"),
         metadata({}, {}, QStringLiteral("old")), metadata({}, {}, QStringLiteral("alpha, beta,,gamma ")),
         {QStringLiteral("meta:generator=x"), QStringLiteral("meta:keyword=alpha"), QStringLiteral("meta:keyword=beta"),
          QStringLiteral("meta:keyword=gamma")}},
        {"title cleared", QStringLiteral("<dc:title>T</dc:title><meta:generator>x</meta:generator>"),
         metadata(QStringLiteral("T"), {}, {}), metadata({}, {}, {}), {QStringLiteral("meta:generator=x")}},
        {"title added at the end", QStringLiteral("<meta:generator>x</meta:generator>"), metadata({}, {}, {}),
         metadata(QStringLiteral("New"), {}, {}), {QStringLiteral("meta:generator=x"), QStringLiteral("dc:title=New")}},
        {"author in dc:creator", QStringLiteral("<dc:creator>A</dc:creator>"), metadata({}, QStringLiteral("A"), {}),
         metadata({}, QStringLiteral("B"), {}), {QStringLiteral("dc:creator=B")}},
        {"author in meta:initial-creator",
         QStringLiteral("<dc:creator>A</dc:creator><meta:initial-creator>A</meta:initial-creator>"),
         metadata({}, QStringLiteral("A"), {}), metadata({}, QStringLiteral("B"), {}),
         {QStringLiteral("dc:creator=A"), QStringLiteral("meta:initial-creator=B")}},
        {"author new", {}, metadata({}, {}, {}), metadata({}, QStringLiteral("B"), {}),
         {QStringLiteral("meta:initial-creator=B")}},
    };
    for (const Case& c : cases) {
        // Each case parses its own part, because the patch edits the part in place.
        XmlPart part = metaPart(c.fields);
        ASSERT_TRUE(OdpDocumentPatch::metadata(&part, c.before, c.after)) << c.name;
        EXPECT_EQ(metaFields(part), c.expected) << c.name;
        // What is written is read back as the same text.
        XmlPart again = XmlPart::parse(QStringLiteral("meta.xml"), part.bytes());
        EXPECT_EQ(metaFields(again), c.expected) << c.name;
    }
}

TEST(OdpDocumentPatch, MetadataWithoutChangesOrWithoutOfficeMeta)
{
    XmlPart part = metaPart(QStringLiteral("<dc:title>T</dc:title>"));
    // The keyword "a" is not in the part on purpose: the patch compares the two states with each
    // other, so equal states write nothing even where the part differs from them.
    const model::DocumentMetadata same = metadata(QStringLiteral("T"), {}, QStringLiteral("a"));
    EXPECT_TRUE(OdpDocumentPatch::metadata(&part, same, same));
    // Success without a change must leave the part unmarked, otherwise a save would rewrite it for
    // nothing.
    EXPECT_FALSE(part.changed());
    XmlPart bare = XmlPart::parse(QStringLiteral("meta.xml"),
                                  "<office:document-meta xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"/>");
    // Title and keywords are cleared here, a real change, but there is no office:meta to apply it
    // to. The call reports false and must not leave a half-made edit behind.
    EXPECT_FALSE(OdpDocumentPatch::metadata(&bare, same, metadata({}, {}, {})));
    EXPECT_FALSE(bare.changed());
    // A package may have no meta.xml at all; a null part is refused in the same way.
    EXPECT_FALSE(OdpDocumentPatch::metadata(nullptr, same, metadata({}, {}, {})));
}

TEST(OdpDocumentPatch, StoresSnapLines)
{
    const QString head = QStringLiteral(
        "<office:document-settings xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\"><office:settings>");
    const QString tail = QStringLiteral("</office:settings></office:document-settings>");
    // The values are EMU and are stored in hundredths of a millimetre, 360 EMU each: 3600000
    // becomes 10000 and 360000 becomes 1000. The flag picks the letter, V for true and H for
    // false, which gives V10000H1000.
    const std::vector<model::SlideGuide> guides{{true, 3600000}, {false, 360000}};
    struct Case {
        const char* name;
        QString body;
        bool stored;
        QString text; // of the SnapLinesDrawing item afterwards
    };
    // An existing item loses its old lines, here V1, but keeps its snap points, P300,400, after
    // the new ones. Without an item one is added to the entry of the Views map, and with neither
    // the call returns false.
    const Case cases[] = {
        {"item kept, points kept",
         QStringLiteral("<config:config-item config:name=\"SnapLinesDrawing\" config:type=\"string\">V1P300,400"
                        "</config:config-item>"),
         true, QStringLiteral("V10000H1000P300,400")},
        {"item added to the view entry",
         QStringLiteral("<config:config-item-map-indexed config:name=\"Views\"><config:config-item-map-entry>"
                        "<config:config-item config:name=\"ViewId\" config:type=\"string\">view1</config:config-item>"
                        "</config:config-item-map-entry></config:config-item-map-indexed>"),
         true, QStringLiteral("V10000H1000")},
        {"nowhere to put it", QStringLiteral("<config:config-item-set config:name=\"x\"/>"), false, {}},
    };
    for (const Case& c : cases) {
        XmlPart part = XmlPart::parse(QStringLiteral("settings.xml"), (head + c.body + tail).toUtf8());
        // The patch gets the root element, not the part, so the edit has to reach part.bytes()
        // through the tree.
        EXPECT_EQ(OdpDocumentPatch::snapLines(*part.root(), guides), c.stored) << c.name;
        XmlPart again = XmlPart::parse(QStringLiteral("settings.xml"), part.bytes());
        // Stays null when no item is found, which the next check reads as empty text; that is what
        // the case with nowhere to store the lines expects.
        const XElement* item = nullptr;
        for (const XElement* e : again.root()->descendants())
            if (e->localName() == u"config-item"
                && e->attribute(QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:config:1.0"), u"name")
                    == u"SnapLinesDrawing")
                item = e;
        EXPECT_EQ(item ? item->text() : QString(), c.text) << c.name;
        if (item) {
            // This matters most for the added item, where the type attribute has to be created
            // along with the text.
            EXPECT_EQ(item->attribute(QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:config:1.0"), u"type"),
                      QStringLiteral("string"))
                << c.name;
        }
    }
    // Guides that are already stored leave the part untouched.
    XmlPart same = XmlPart::parse(
        QStringLiteral("settings.xml"),
        (head + QStringLiteral("<config:config-item config:name=\"SnapLinesDrawing\">V10000H1000</config:config-item>") + tail)
            .toUtf8());
    // Nothing to do counts as stored, so the result is true although the part is not touched.
    EXPECT_TRUE(OdpDocumentPatch::snapLines(*same.root(), guides));
    EXPECT_FALSE(same.changed());
}

TEST(OdpDocumentPatch, WritesSlideSizeIntoEachUsedPageLayoutOnce)
{
    // Two master pages share PM1, none uses PM2, and C names a layout that does not exist. That
    // last one must be passed over without making the call fail.
    const QString text = QStringLiteral(
        "<office:document-styles xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\"><office:automatic-styles>"
        "<style:page-layout style:name=\"PM1\"><style:page-layout-properties fo:page-width=\"28cm\" "
        "fo:page-height=\"15.75cm\" style:print-orientation=\"landscape\"/></style:page-layout>"
        "<style:page-layout style:name=\"PM2\"><style:page-layout-properties fo:page-width=\"1cm\"/></style:page-layout>"
        "</office:automatic-styles><office:master-styles>"
        "<style:master-page style:name=\"A\" style:page-layout-name=\"PM1\"/>"
        "<style:master-page style:name=\"B\" style:page-layout-name=\"PM1\"/>"
        "<style:master-page style:name=\"C\" style:page-layout-name=\"missing\"/>"
        "</office:master-styles></office:document-styles>");
    struct Case {
        int64_t width;
        int64_t height;
        QString pageWidth;
        QString pageHeight;
        QString orientation;
    };
    // Lengths are written in centimetres with up to six decimals and no trailing zeros: 12192000 /
    // 360000 = 33.866667 and 6858000 / 360000 = 19.05. Orientation is portrait when the height is
    // larger; a square page counts as landscape.
    const Case cases[] = {
        {12192000, 6858000, QStringLiteral("33.866667cm"), QStringLiteral("19.05cm"), QStringLiteral("landscape")},
        {5000000, 5000000, QStringLiteral("13.888889cm"), QStringLiteral("13.888889cm"), QStringLiteral("landscape")},
        {6858000, 12192000, QStringLiteral("19.05cm"), QStringLiteral("33.866667cm"), QStringLiteral("portrait")},
    };
    for (const Case& c : cases) {
        XmlPart part = XmlPart::parse(QStringLiteral("styles.xml"), text.toUtf8());
        ASSERT_TRUE(OdpDocumentPatch::pageSize(*part.root(), c.width, c.height));
        XmlPart again = XmlPart::parse(QStringLiteral("styles.xml"), part.bytes());
        const XElement* automatic = again.root()->element(kOffice, u"automatic-styles");
        // Layouts come in document order, so index 0 is PM1 and index 1 is PM2.
        const std::vector<XElement*> layouts = automatic->elements(kStyle, u"page-layout").toVector();
        const XElement* used = layouts[0]->element(kStyle, u"page-layout-properties");
        EXPECT_EQ(used->attribute(kFo, u"page-width"), c.pageWidth);
        EXPECT_EQ(used->attribute(kFo, u"page-height"), c.pageHeight);
        EXPECT_EQ(used->attribute(kStyle, u"print-orientation"), c.orientation);
        // The layout no master page uses keeps its width.
        EXPECT_EQ(layouts[1]->element(kStyle, u"page-layout-properties")->attribute(kFo, u"page-width"),
                  QStringLiteral("1cm"));
    }
    // The size the layout already has changes nothing.
    XmlPart same = XmlPart::parse(QStringLiteral("styles.xml"), text.toUtf8());
    // 10080000 / 360000 = 28 and 5670000 / 360000 = 15.75, just what PM1 holds, and landscape fits
    // as well.
    EXPECT_TRUE(OdpDocumentPatch::pageSize(*same.root(), 10080000, 5670000));
    EXPECT_FALSE(same.changed());
    XmlPart noMasters = XmlPart::parse(
        QStringLiteral("styles.xml"),
        "<office:document-styles xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"/>");
    // Without master pages no layout is in use, so there is no place for the size and the call
    // returns false.
    EXPECT_FALSE(OdpDocumentPatch::pageSize(*noMasters.root(), 1, 1));
}

// The pellavo:font attribute marks the elements that follow a theme font. Only those of a slot
// that changed are rewritten; the element without the mark keeps its font, since its font was set
// directly.
TEST(OdpDocumentPatch, RewritesThemeFontsOfMarkedElements)
{
    XmlPart content = XmlPart::parse(
        QStringLiteral("content.xml"),
        "<r xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
        "xmlns:pellavo=\"urn:quorvane:names:pellavo:1.0\">"
        "<style:text-properties pellavo:font=\"heading\" fo:font-family=\"Old\" style:font-name=\"Old\"/>"
        "<style:text-properties pellavo:font=\"body\" fo:font-family=\"Body\"/>"
        "<style:text-properties fo:font-family=\"Free\"/></r>");
    XmlPart meta = metaPart({});
    const model::ThemeFontSpec oldHeading{QStringLiteral("Old")};
    const model::ThemeFontSpec body{QStringLiteral("Body"), QStringLiteral("East")};
    const model::ThemeFontSpec newHeading{QStringLiteral("Pel'lavo Sans")};
    // The new heading and body come first, then the old pair. Only the heading differs, so only
    // elements marked "heading" may change in the content.
    ASSERT_TRUE(OdpDocumentPatch::themeFonts(newHeading, body, oldHeading, body, &meta, {content.root()},
                                             {QStringLiteral("Office")}));
    XmlPart again = XmlPart::parse(QStringLiteral("content.xml"), content.bytes());
    const std::vector<XElement*> props = again.root()->elements(kStyle, u"text-properties").toVector();
    // A family name with a space is written in single quotes, and the apostrophe inside the name
    // is dropped so that it cannot end the quoted name early. "Body" needs no quotes.
    EXPECT_EQ(props[0]->attribute(kFo, u"font-family"), QStringLiteral("'Pellavo Sans'"));
    // style:font-name refers to a declared font face and would still name the old font next to the
    // new family, so it has to go.
    EXPECT_FALSE(props[0]->attribute(kStyle, u"font-name"));
    EXPECT_EQ(props[1]->attribute(kFo, u"font-family"), QStringLiteral("Body"));
    EXPECT_EQ(props[2]->attribute(kFo, u"font-family"), QStringLiteral("Free"));
    // Both slots are recorded, changed or not.
    XmlPart metaAgain = XmlPart::parse(QStringLiteral("meta.xml"), meta.bytes());
    const auto record = OdpMastersRecord::read(&metaAgain);
    ASSERT_TRUE(record);
    // The record keeps the name as it was given, apostrophe included, unlike the family attribute.
    // Each font is an array of three, with null for a name that is not set.
    EXPECT_EQ(record->second["themes"]["Office"]["heading"], nlohmann::ordered_json::parse(R"(["Pel'lavo Sans",null,null])"));
    EXPECT_EQ(record->second["themes"]["Office"]["body"], nlohmann::ordered_json::parse(R"(["Body","East",null])"));

    // Unchanged fonts touch nothing; a meta part without office:meta refuses.
    XmlPart untouched = metaPart({});
    EXPECT_TRUE(OdpDocumentPatch::themeFonts(body, body, body, body, &untouched, {}, {QStringLiteral("Office")}));
    EXPECT_FALSE(untouched.changed());
    // The heading changes but there is no meta part to record it in, so the call returns false
    // even with no content to rewrite.
    EXPECT_FALSE(OdpDocumentPatch::themeFonts(newHeading, body, oldHeading, body, nullptr, {}, {}));
}

TEST(OdpDocumentPatch, ThemeFontsKeepTheMastersRecordsItDoesNotOwn)
{
    using Json = nlohmann::ordered_json;
    // The JSON becomes element text without escaping, so the samples must not contain & or <.
    // Quotes are fine there.
    const auto record = [](const char* json) {
        return QStringLiteral("<meta:user-defined meta:name=\"pellavo:masters\">") + QString::fromUtf8(json)
            + QStringLiteral("</meta:user-defined>");
    };
    struct Case {
        const char* name;
        QString fields;
        std::vector<Json> expected; // every record afterwards, in order
    };
    const Json fonts = Json::parse(R"({"heading":["H",null,null],"body":["B",null,null]})");
    // In these nested braces nlohmann/json turns a list of pairs that start with a string into an
    // object, and {1} into the array [1]. Member order counts, as ordered_json keeps it: in the
    // first case "x" stays ahead of the added heading and body.
    const Case cases[] = {
        {"own version: other members kept",
         record(R"({"v":1,"masters":[1],"themes":{"Office":{"x":2},"Other":{"y":3}}})"),
         {Json{{"v", 1}, {"masters", {1}}, {"themes", {{"Office", {{"x", 2}, {"heading", fonts["heading"]}, {"body", fonts["body"]}}}, {"Other", {{"y", 3}}}}}}}},
        {"another version: left whole, fonts in a record beside it",
         record(R"({"v":2,"future":{"a":1}})"),
         {Json::parse(R"({"v":2,"future":{"a":1}})"), Json{{"v", 1}, {"themes", {{"Office", fonts}}}}}},
        {"not JSON: replaced", record("not json"), {Json{{"v", 1}, {"themes", {{"Office", fonts}}}}}},
        {"none: added", {}, {Json{{"v", 1}, {"themes", {{"Office", fonts}}}}}},
    };
    for (const Case& c : cases) {
        XmlPart meta = metaPart(c.fields);
        // Both fonts change, from h to H and from b to B. No content roots are passed, so the
        // record in the meta part is all that is written.
        ASSERT_TRUE(OdpDocumentPatch::themeFonts({QStringLiteral("H")}, {QStringLiteral("B")}, {QStringLiteral("h")},
                                                 {QStringLiteral("b")}, &meta, {}, {QStringLiteral("Office")}))
            << c.name;
        XmlPart again = XmlPart::parse(QStringLiteral("meta.xml"), meta.bytes());
        std::vector<Json> records;
        // Walks over every user-defined field, so a leftover or doubled record shows up as an
        // extra entry in the list.
        for (const XElement* e : again.root()->element(kOffice, u"meta")->elements(kMeta, u"user-defined")) {
            EXPECT_EQ(e->attribute(kMeta, u"name"), QStringLiteral("pellavo:masters")) << c.name;
            // The last argument turns exceptions off: text that is not JSON gives a discarded
            // value, and the comparison below fails instead of the test being cut short.
            records.push_back(Json::parse(e->text().toStdString(), nullptr, false));
        }
        // Order is part of the check: the record of another version stays in its place and the new
        // one follows it.
        EXPECT_EQ(records, c.expected) << c.name;
    }
}

} // namespace odp_document_patch_test
