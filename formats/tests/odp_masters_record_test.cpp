/*
 * Checks how the masters record, a JSON text in a user-defined field of meta.xml, is read and
 * edited in place through OdpMastersRecord. Helpers wrap one or more records in a small meta.xml
 * and build a styles.xml with a single page. The tests read or set a shared count or rename a
 * layout, then compare results, bytes or the changed flag of the parts. Counts need a version 1
 * record, while renaming also writes to a version 2 record. The parts are mostly const, yet edits
 * still reach their trees.
 */
#include "formats/xml/odp_masters_record.h"
#include "formats/xml/xml_part.h"
#include "formats/xml/xml_tree.h"
#include "formats/tests/xml_test_support.h"

#include <gtest/gtest.h>

namespace odp_masters_record_test {

using namespace pellavo::formats;

namespace {

QByteArray metaWith(const QByteArray& records)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<office:document-meta xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\">"
           "<office:meta><meta:generator>x</meta:generator>"
        + records + "</office:meta></office:document-meta>";
}

QByteArray record(const QByteArray& json)
{
    return "<meta:user-defined meta:name=\"pellavo:masters\">" + json + "</meta:user-defined>";
}

// L1 has an integer count and L2 a string, so one record covers a usable and an unusable value.
// The accented name, the extra key x and the stray string in masters must not disturb reading or
// rewriting.
const QByteArray kRecord = R"({"v":1,"masters":[{"id":"m","layouts":[{"page":"L1","shared":2,"name":"Título","x":true},{"page":"L2","shared":"3"}]},"odd"]})";

XmlPart metaPart(const QByteArray& bytes)
{
    return XmlPart::parse(QStringLiteral("meta.xml"), bytes);
}

// Root declarations are pasted inside the root tag, so a test can choose whether the pellavo
// prefix is bound around the page.
XmlPart contentWithPage(const QByteArray& pageAttributes, const QByteArray& rootDeclarations = {})
{
    return XmlPart::parse(QStringLiteral("styles.xml"),
                          "<office:document-styles xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                          "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
                              + rootDeclarations + "><draw:page " + pageAttributes + "/></office:document-styles>");
}

// Hands out a mutable element of a const part; it lives in that part's tree, so the part has to
// outlive the reference.
XElement& pageOf(const XmlPart& part)
{
    return *part.root()->firstElement();
}

} // namespace

TEST(OdpMastersRecord, ReadsSharedCountsOfVersionOneOnly)
{
    const XmlPart meta = metaPart(metaWith(record(kRecord)));
    EXPECT_EQ(OdpMastersRecord::sharedCount(&meta, QStringLiteral("L1")), 2);
    EXPECT_EQ(OdpMastersRecord::sharedCount(&meta, QStringLiteral("L2")), std::nullopt); // a string is no integer
    EXPECT_EQ(OdpMastersRecord::sharedCount(&meta, QStringLiteral("L9")), std::nullopt);
    EXPECT_EQ(OdpMastersRecord::sharedCount(nullptr, QStringLiteral("L1")), std::nullopt);

    // Just the version number differs from kRecord, so the missing count can come from nothing
    // else. Setting a count here does nothing, which shows in the changed flag.
    QByteArray v2 = kRecord;
    v2.replace("\"v\":1", "\"v\":2");
    const XmlPart other = metaPart(metaWith(record(v2)));
    EXPECT_EQ(OdpMastersRecord::sharedCount(&other, QStringLiteral("L1")), std::nullopt);
    OdpMastersRecord::setSharedCount(&other, QStringLiteral("L1"), 5);
    EXPECT_FALSE(other.changed());

    // A record of another version is passed over for the next one; bad JSON ends the search.
    const XmlPart second = metaPart(metaWith(record(v2) + record(kRecord)));
    EXPECT_EQ(OdpMastersRecord::sharedCount(&second, QStringLiteral("L1")), 2);
    const XmlPart broken = metaPart(metaWith(record("{oops") + record(kRecord)));
    EXPECT_EQ(OdpMastersRecord::sharedCount(&broken, QStringLiteral("L1")), std::nullopt);
}

TEST(OdpMastersRecord, SettingTheSharedCountRewritesOnlyTheRecord)
{
    // Writing the value already there must not mark the part as changed.
    const XmlPart same = metaPart(metaWith(record(kRecord)));
    OdpMastersRecord::setSharedCount(&same, QStringLiteral("L1"), 2);
    EXPECT_FALSE(same.changed());
    EXPECT_EQ(same.bytes(), same.sourceBytes());

    const XmlPart meta = metaPart(metaWith(record(kRecord)));
    OdpMastersRecord::setSharedCount(&meta, QStringLiteral("L1"), 4);
    EXPECT_TRUE(meta.changed());
    EXPECT_EQ(OdpMastersRecord::sharedCount(&meta, QStringLiteral("L1")), 4);
    // The replacement hits L1 alone, since L2 holds its count as a quoted string. Comparing whole
    // bytes also proves that the accented name and the key x come through.
    QByteArray expected = kRecord;
    expected.replace("\"shared\":2", "\"shared\":4");
    EXPECT_EQ(meta.bytes(), metaWith(record(expected))); // keys keep their places
}

TEST(OdpMastersRecord, RenameWritesThePageAttributeAndEveryRecord)
{
    // A version 2 record is renamed too, although setSharedCount leaves it alone. L2 has no name
    // yet, so the key is added after its last one.
    QByteArray v2 = kRecord;
    v2.replace("\"v\":1", "\"v\":2");
    const XmlPart meta = metaPart(metaWith(record(v2)));
    const XmlPart styles = contentWithPage("pellavo:master=\"M\"", "xmlns:pellavo=\"urn:quorvane:names:pellavo:1.0\"");
    EXPECT_TRUE(OdpMastersRecord::renameLayout(&meta, QStringLiteral("Novo"), pageOf(styles), QStringLiteral("L2")));
    EXPECT_EQ(pageOf(styles).attribute(OdpMastersRecord::ownNamespace, u"layout-name"), QStringLiteral("Novo"));
    QByteArray expected = v2;
    expected.replace("{\"page\":\"L2\",\"shared\":\"3\"}", "{\"page\":\"L2\",\"shared\":\"3\",\"name\":\"Novo\"}");
    EXPECT_EQ(meta.bytes(), metaWith(record(expected)));
}

TEST(OdpMastersRecord, RenameOfAnUnknownLayoutChangesNothing)
{
    const XmlPart meta = metaPart(metaWith(record(kRecord)));
    // The page carries no master attribute and the record has no L7, so a matching draw:name alone
    // is not enough to rename.
    const XmlPart styles = contentWithPage("draw:name=\"L7\"");
    EXPECT_FALSE(OdpMastersRecord::renameLayout(&meta, QStringLiteral("Novo"), pageOf(styles), QStringLiteral("L7")));
    EXPECT_FALSE(meta.changed());
    EXPECT_FALSE(styles.changed());
    EXPECT_FALSE(OdpMastersRecord::renameLayout(nullptr, QStringLiteral("Novo"), pageOf(styles), QStringLiteral("L7")));
}

TEST(OdpMastersRecord, RenameReturnsFalseWhenThePellavoPrefixMeansSomethingElse)
{
    // The page's own namespace was declared on a container the page has been
    // moved out of, and "pellavo" is bound to another namespace around it:
    // the attribute cannot be written there, and renaming must not throw.
    XmlPart styles = XmlPart::parse(
        QStringLiteral("styles.xml"),
        "<office:document-styles xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" xmlns:pellavo=\"urn:someone:else\">"
        "<office:master-styles xmlns:q=\"urn:quorvane:names:pellavo:1.0\"><draw:page q:master=\"M\"/>"
        "</office:master-styles></office:document-styles>");
    XElement* container = styles.root()->firstElement();
    XElement* page = container->firstElement();
    // Holding the removed node in moved keeps page valid until append puts it under the root,
    // outside the scope of the q prefix.
    const XNodePtr moved = container->remove(*page);
    styles.root()->append(moved);

    const XmlPart meta = metaPart(metaWith(record(kRecord)));
    // Starts as true so that the check below fails if the call never assigns it.
    bool renamed = true;
    EXPECT_NO_THROW(renamed = OdpMastersRecord::renameLayout(&meta, QStringLiteral("Novo"), *page, QStringLiteral("L9")));
    EXPECT_FALSE(renamed);
    EXPECT_FALSE(page->attribute(OdpMastersRecord::ownNamespace, u"layout-name"));

    // The record is still renamed when it knows the page.
    EXPECT_TRUE(OdpMastersRecord::renameLayout(&meta, QStringLiteral("Novo"), *page, QStringLiteral("L1")));
}

TEST(OdpMastersRecord, RenameReachesAPageMadeInMemory)
{
    // No xmlns declaration surrounds this element, so its pellavo prefix has to be recognised
    // without one. With no meta part, the true result comes from the page alone.
    XElement page(QStringLiteral("draw:page"), QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"),
                  {{QStringLiteral("pellavo:master"), QStringLiteral("M")}});
    EXPECT_TRUE(OdpMastersRecord::renameLayout(nullptr, QStringLiteral("Novo"), page, QStringLiteral("L1")));
    EXPECT_EQ(page.attribute(OdpMastersRecord::ownNamespace, u"layout-name"), QStringLiteral("Novo"));
}

TEST(OdpMastersRecord, RecordNestedTooDeepIsRefusedLikeMalformedJson)
{
    // The layout entry stands five deep; arrays in one of its fields nest the
    // record to the depth asked for.
    const auto nestedTo = [](int depth) {
        // Record object, masters array, master object, layouts array and layout object make the
        // five levels; a depth of 8 therefore adds three nested arrays as the value of x.
        const int arrays = depth - 5;
        return R"({"v":1,"masters":[{"id":"m","layouts":[{"page":"L1","shared":2,"x":)" + QByteArray(arrays, '[')
            + QByteArray(arrays, ']') + "}]}]}";
    };
    // This page has no master attribute, so the renames below succeed or fail by the record, and
    // this part must stay unchanged.
    const XmlPart styles = contentWithPage("draw:name=\"L1\"");

    const XmlPart atCap = metaPart(metaWith(record(nestedTo(OdpMastersRecord::kMaxDepth))));
    EXPECT_EQ(OdpMastersRecord::sharedCount(&atCap, QStringLiteral("L1")), 2);
    // Reading the count back shows that the rewritten record still parses at the cap.
    OdpMastersRecord::setSharedCount(&atCap, QStringLiteral("L1"), 4);
    EXPECT_EQ(OdpMastersRecord::sharedCount(&atCap, QStringLiteral("L1")), 4);
    EXPECT_TRUE(OdpMastersRecord::renameLayout(&atCap, QStringLiteral("Novo"), pageOf(styles), QStringLiteral("L1")));

    // One level past the cap pins the boundary; the very deep record must be refused in the same
    // way.
    for (const int depth : {OdpMastersRecord::kMaxDepth + 1, 100000}) {
        SCOPED_TRACE(depth);
        const XmlPart meta = metaPart(metaWith(record(nestedTo(depth))));
        EXPECT_EQ(OdpMastersRecord::sharedCount(&meta, QStringLiteral("L1")), std::nullopt);
        OdpMastersRecord::setSharedCount(&meta, QStringLiteral("L1"), 4);
        EXPECT_FALSE(
            OdpMastersRecord::renameLayout(&meta, QStringLiteral("Novo"), pageOf(styles), QStringLiteral("L1")));
        EXPECT_FALSE(meta.changed());
        // Like bad JSON, it ends the search for a readable record.
        const XmlPart withGoodAfter = metaPart(metaWith(record(nestedTo(depth)) + record(kRecord)));
        EXPECT_EQ(OdpMastersRecord::sharedCount(&withGoodAfter, QStringLiteral("L1")), std::nullopt);
    }
    EXPECT_FALSE(styles.changed());
}

} // namespace odp_masters_record_test
