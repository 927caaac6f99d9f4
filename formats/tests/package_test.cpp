/*
 * Builds small zip packages in memory, opens them and checks what the reader finds, refuses or
 * reports as an issue. A list of names and bytes goes through zipOf() to become a zip and through
 * openBytes() to become a Package, while openProblem() turns a refusal into a value that can be
 * compared. Tests usually start from minimalPptx() or minimalOdp() and change entries by position,
 * so the order of those lists matters. Where a package takes over results of an earlier one, holds
 * its parts in another form or has them read on helper threads, the expected values come from a
 * plain read of the same bytes.
 */
#include "formats/zip/byte_source.h"
#include "formats/package/package.h"
#include "formats/package/part_read_ahead.h"
#include "formats/tests/package_builder.h"
#include "formats/xml/xml_part.h"
#include "formats/xml/xml_source.h"
#include "formats/zip/byte_sink.h"
#include "formats/zip/zip_writer.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace package_test {

using namespace pellavo::formats;

namespace {

const QString kPresentationType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml");

using Files = std::vector<std::pair<QString, QByteArray>>;

// Entries keep the order of files, which the tests about the place of mimetype rely on. The
// mimetype entry is stored without compression whether or not it is listed, as are the names in
// stored; the rest are left to the writer to compress.
QByteArray zipOf(const Files& files, const QStringList& stored = {})
{
    std::vector<PlannedEntry> entries;
    for (const auto& [name, bytes] : files) {
        NewEntry e;
        e.name = name;
        e.bytes = bytes;
        e.store = name == u"mimetype" || stored.contains(name);
        entries.push_back(std::move(e));
    }
    MemoryByteSink sink;
    (void)ZipWriter::write(entries, sink);
    return sink.takeBytes();
}

// The presentation part gets its type from an Override and the other parts from their extension.
// One extension is written in capitals, so a lookup of an .xml part succeeds only if letter case
// is ignored. The text in more goes in as it is and must be whole elements.
QByteArray contentTypes(const QString& mainType = kPresentationType, const QByteArray& more = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"XML\" ContentType=\"application/xml\"/>"
           "<Default Extension=\"png\" ContentType=\"image/png\"/>"
           "<Override PartName=\"/ppt/presentation.xml\" ContentType=\""
        + mainType.toUtf8() + "\"/>" + more + "</Types>";
}

QByteArray relationships(const QByteArray& items)
{
    return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + items
        + "</Relationships>";
}

// The values are put between quotes without escaping, so they must not contain quotes, ampersands
// or angle brackets. Without a mode no TargetMode attribute is written, and the target counts as a
// part of the package.
QByteArray relationship(const char* id, const char* type, const char* target, const char* mode = nullptr)
{
    QByteArray r = QByteArray("<Relationship Id=\"") + id + "\" Type=\"" + type + "\" Target=\"" + target + "\"";
    if (mode)
        r += QByteArray(" TargetMode=\"") + mode + "\"";
    return r + "/>";
}

constexpr const char* kOfficeDocument = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
// The strict form of the type above. A package whose main part is reached only through this one
// reports isStrict().
constexpr const char* kStrictOfficeDocument = "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument";
constexpr const char* kSlide = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide";
constexpr const char* kImage = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

// Tests address these entries by position: 0 is the content types, 1 the package relationships, 2
// the presentation part. New entries belong at the end, or those tests change the wrong one.
Files minimalPptx()
{
    return {
        {QStringLiteral("[Content_Types].xml"), contentTypes()},
        {QStringLiteral("_rels/.rels"), relationships(relationship("rId1", kOfficeDocument, "ppt/presentation.xml"))},
        {QStringLiteral("ppt/presentation.xml"), "<p:presentation xmlns:p=\"urn:p\"/>"},
    };
}

Package openBytes(const QByteArray& bytes)
{
    return Package::open(std::make_shared<MemoryByteSource>(bytes));
}

// Returns nullopt when the package opens. The entry is written only on a refusal, and then it may
// itself be nullopt when the refusal names none, so callers pass a fresh variable each time. Other
// exceptions pass through and fail the test.
std::optional<PackageProblem> openProblem(const QByteArray& bytes, std::optional<QString>* entry = nullptr)
{
    try {
        (void)openBytes(bytes);
        return std::nullopt;
    } catch (const PackageRejected& e) {
        if (entry)
            *entry = e.entry();
        return e.problem();
    }
}

// Kind and entry must both match; the same kind recorded for another entry does not count.
bool hasIssue(const Package& p, PackageIssueKind kind, const QString& entry)
{
    const auto& issues = p.issues();
    return std::find(issues.begin(), issues.end(), PackageIssue{kind, entry}) != issues.end();
}

// Eight signature bytes and 504 zeros make a header of 512 bytes. No directory of streams stands
// behind it; the tests put a stream name at an arbitrary place after it.
QByteArray cfbHeader()
{
    return QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0');
}

// Follows each byte with a zero byte, which gives correct UTF-16 only for ASCII text. No
// terminator is added, so the result can be looked for inside other bytes.
QByteArray utf16le(const char* text)
{
    QByteArray out;
    for (const char* p = text; *p; ++p) {
        out.append(*p);
        out.append('\0');
    }
    return out;
}

} // namespace

TEST(Package, NonZipFilesAreToldApartBeforeIndexing)
{
    EXPECT_EQ(openProblem(QByteArray()), PackageProblem::notZip);
    EXPECT_EQ(openProblem("just some text, not a package"), PackageProblem::notZip);
    // The filler puts the name at offset 512 + 2000 = 2512, so it has to be searched for and not
    // just looked up right behind the header.
    EXPECT_EQ(openProblem(cfbHeader() + QByteArray(2000, 'x') + utf16le("EncryptedPackage") + QByteArray(100, '\0')),
              PackageProblem::encrypted);
    EXPECT_EQ(openProblem(cfbHeader() + utf16le("PowerPoint Document") + QByteArray(100, '\0')),
              PackageProblem::legacyBinary);
    // the marker in 8-bit text is not the stream name
    EXPECT_EQ(openProblem(cfbHeader() + "EncryptedPackage"), PackageProblem::legacyBinary);
    // This zip can be read, but it has neither content types nor a mimetype or manifest, so it
    // belongs to neither family of packages.
    EXPECT_EQ(openProblem(zipOf({{QStringLiteral("readme.txt"), "hello"}})), PackageProblem::unknownPackage);
}

TEST(Package, EncryptedMarkerIsSoughtAtBothEndsOfLargeFiles)
{
    const QByteArray marker = utf16le("EncryptedPackage");
    // With 20 MiB behind the header, the first and the last 8 MiB leave a gap of about 4 MiB
    // between them. The marker at 10 MiB falls into that gap, and the one 1000 bytes before the
    // end lies in the last stretch.
    const qsizetype big = 20 * 1024 * 1024;
    QByteArray tail = cfbHeader() + QByteArray(big, '\0');
    // The marker replaces as many zeros as it is long, so the size of the file and the offsets
    // stay as computed.
    tail.replace(tail.size() - 1000, marker.size(), marker);
    EXPECT_TRUE(containsEncryptedPackageMarker(MemoryByteSource(tail)));
    QByteArray middle = cfbHeader() + QByteArray(big, '\0');
    middle.replace(big / 2, marker.size(), marker); // neither in the first nor the last 8 MiB
    EXPECT_FALSE(containsEncryptedPackageMarker(MemoryByteSource(middle)));
    EXPECT_EQ(openProblem(tail), PackageProblem::encrypted);
}

TEST(Package, FlatPresentationsAreToldFromOtherXmlFiles)
{
    const QByteArray office = "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"";
    // Gives a start tag that is never closed, so the answer has to come from the root element
    // alone. The namespace is declared for the prefix office whatever prefix is passed, which is
    // why the case with o: rewrites the declaration afterwards.
    const auto root = [&office](const QByteArray& prefix, const QByteArray& type) {
        return "<" + prefix + "document " + office + " " + prefix + "mimetype=\"application/vnd.oasis.opendocument." + type
            + "\">";
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        bool flat;
    };
    // Names count by namespace and not by prefix: o: bound to the office namespace makes a flat
    // presentation, while office: bound to another namespace does not, although its mimetype value
    // is the right one.
    const Case cases[] = {
        {"a flat presentation", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + root("office:", "presentation") + "<office:body/>",
         true},
        {"a flat template, after a mark and a comment", "\xEF\xBB\xBF<!-- made elsewhere -->\n" + root("office:", "presentation-template"),
         true},
        {"the office namespace under another prefix", root("o:", "presentation").replace(" xmlns:office=", " xmlns:o="), true},
        {"a flat text document", root("office:", "text"), false},
        {"a presentation type in another namespace",
         "<office:document xmlns:office=\"urn:else\" office:mimetype=\"application/vnd.oasis.opendocument.presentation\">",
         false},
        {"content of a package, not a document", "<office:document-content " + office + " office:version=\"1.3\">", false},
        {"plain text", "Notes for the talk", false},
        {"nothing", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isFlatOdfPresentation(MemoryByteSource(c.bytes)), c.flat) << c.what;
        // Opening refuses a flat presentation just like plain text, since neither is a zip.
        // Whoever wants to tell them apart has to ask isFlatOdfPresentation() as well.
        EXPECT_EQ(openProblem(c.bytes), PackageProblem::notZip) << c.what;
    }
}

TEST(Package, OpensAMinimalPptx)
{
    Package p = openBytes(zipOf(minimalPptx()));
    EXPECT_EQ(p.kind(), PackageKind::opc);
    ASSERT_TRUE(p.opc());
    EXPECT_FALSE(p.odf());
    EXPECT_EQ(p.opc()->mainPart(), "ppt/presentation.xml");
    EXPECT_EQ(p.opc()->mainContentType(), kPresentationType);
    EXPECT_FALSE(p.opc()->isStrict());
    // The package has no such slide: a content type is worked out from the name alone, whether or
    // not the entry exists.
    EXPECT_EQ(p.opc()->contentTypeOf(u"ppt/slides/slide9.xml"), "application/xml"); // default by extension
    // The Override is found although the letter case differs, and it wins over the default for the
    // extension, which would give application/xml.
    EXPECT_EQ(p.opc()->contentTypeOf(u"PPT/Presentation.xml"), kPresentationType);
    EXPECT_EQ(p.opc()->contentTypeOf(u"ppt/x.unknown"), std::nullopt);
    // The only dot belongs to the folder. An extension is looked for in the last segment of the
    // name, so no default applies.
    EXPECT_EQ(p.opc()->contentTypeOf(u"ppt.d/noextension"), std::nullopt);
    EXPECT_TRUE(p.issues().empty());
    EXPECT_EQ(p.identity().size, p.sourceLength());
    EXPECT_EQ(p.identity().centralDigest, p.index().centralDigest());

    XmlPart part = p.readXml(u"ppt/presentation.xml");
    EXPECT_EQ(part.entryName(), "ppt/presentation.xml");
    ASSERT_TRUE(part.root());
    EXPECT_EQ(part.root()->localName(), u"presentation");
}

namespace {
// Declared here because the next test needs it before its definition further down. Unnamed
// namespaces within package_test are one and the same, so both declarations mean one function.
Files minimalOdp();
} // namespace

// A deflated part of a deck, large or small, is held by its stream while the
// document is open; its bytes, unchanged or edited, are those it would give
// held whole. A stored one keeps its bytes: they are what a save copies. So
// does a small part of an ODF package, whose pages are summed from its bytes
// as it is read.
TEST(Package, ADeflatedPartKeepsItsStreamAndGivesTheSameBytes)
{
    // Gives at least size bytes. The carriage return, the accented letter and the comments are
    // details that writing a tree out anew could easily change, so they show whether the original
    // bytes really come back.
    const auto shapes = [](int64_t size) {
        QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<p:sld xmlns:p=\"urn:p\">";
        for (int i = 0; out.size() < size; ++i)
            out += "<p:sp p:name=\"shape " + QByteArray::number(i) + " \xC3\xA9\"><!-- kept --></p:sp>\n";
        return out + "</p:sld>";
    };
    // The three sizes lie at the limit for large parts, at about 5000 bytes and far below that. A
    // deflated part is expected to keep its stream at every one of them.
    const QByteArray large = shapes(Package::kKeepDeflatedFrom);
    const QByteArray slide = shapes(5000);
    const QByteArray small = "<p:sld xmlns:p=\"urn:p\"><p:sp p:name=\"one\"/></p:sld>";
    Files f = minimalPptx();
    f.push_back({QStringLiteral("ppt/slides/slide1.xml"), large});
    f.push_back({QStringLiteral("ppt/slides/slide2.xml"), large});
    f.push_back({QStringLiteral("ppt/slides/slide3.xml"), small});
    f.push_back({QStringLiteral("ppt/slides/slide4.xml"), slide});
    f.push_back({QStringLiteral("ppt/slides/slide5.xml"), slide});
    // Slides 2 and 5 repeat the bytes of slides 1 and 4 but are stored, so within each pair only
    // the way of storing can make a difference.
    Package p = openBytes(zipOf(f, {QStringLiteral("ppt/slides/slide2.xml"), QStringLiteral("ppt/slides/slide5.xml")}));
    struct Case {
        const char* name;
        QByteArray bytes;
        bool deflated;
    };
    for (const Case& c : {Case{"ppt/slides/slide1.xml", large, true}, Case{"ppt/slides/slide2.xml", large, false},
                          Case{"ppt/slides/slide3.xml", small, true}, Case{"ppt/slides/slide4.xml", slide, true},
                          Case{"ppt/slides/slide5.xml", slide, false}}) {
        SCOPED_TRACE(c.name);
        XmlPart part = p.readXml(QString::fromLatin1(c.name));
        EXPECT_EQ(part.keptBytes().isDeflated(), c.deflated);
        // The repetitive parts must shrink to less than a quarter. The small one is left out
        // because so short a text may hardly compress at all.
        if (c.deflated && c.bytes != small) {
            EXPECT_LT(part.keptBytes().heldBytes(), c.bytes.size() / 4);
        }
        EXPECT_EQ(part.sourceBytes(), c.bytes);
        EXPECT_EQ(part.bytes(), c.bytes);
        // An edit is written into the text the tree was read from.
        XElement* first = part.root()->firstElement();
        ASSERT_TRUE(first);
        ASSERT_TRUE(first->setAttribute(u"urn:p", u"name", QStringLiteral("edited")));
        // Just the bytes of the attribute value are replaced. Everything around them, line ends
        // and comments included, must come out as it went in, so the expected text is made from
        // the source and not from the tree.
        QByteArray expected = c.bytes;
        const QByteArray was = c.bytes == small ? "one" : "shape 0 \xC3\xA9";
        expected.replace(expected.indexOf(was), was.size(), "edited");
        EXPECT_EQ(part.bytes(), expected);
        // After the edit bytes() gives the new text, while sourceBytes() still gives what was read
        // from the package.
        EXPECT_EQ(part.sourceBytes(), c.bytes);
    }
    Files odp = minimalOdp();
    QByteArray content = "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\">";
    while (content.size() < 5000)
        content += "<office:body><!-- a page --></office:body>";
    odp[1].second = content + "</office:document-content>";
    Package odf = openBytes(zipOf(odp));
    // Method 0 means stored. Had the writer stored this part, the check below would hold for the
    // wrong reason, since stored parts keep their bytes anyway.
    ASSERT_NE(odf.entry(u"content.xml")->method, 0);
    const XmlPart odfContent = odf.readXml(u"content.xml");
    EXPECT_FALSE(odfContent.keptBytes().isDeflated());
    EXPECT_EQ(odfContent.bytes(), odp[1].second);
}

// A large part is decoded as it is inflated: the same text as decoding its
// bytes whole, in every encoding, and the same refusal.
TEST(Package, ALargeDeflatedPartReadsAsItsBytesDecodedWhole)
{
    // The running number grows longer as the part does, so the characters of several bytes that
    // follow it do not fall on a regular grid of offsets. Decoding piece by piece has to cope with
    // one that is split between two pieces.
    const auto large = [](const QByteArray& head, const QByteArray& shape) {
        QByteArray out = head + "<p:sld xmlns:p=\"urn:p\">";
        for (int i = 0; out.size() < Package::kKeepDeflatedFrom; ++i)
            out += "<p:sp p:name=\"" + QByteArray::number(i) + shape + "\"/>\n";
        return out + "</p:sld>";
    };
    // The rows cover a byte order mark with characters of two, three and four bytes, text without
    // a mark, a declared single-byte encoding, UTF-16 cut to an odd length and a UTF-8 text that
    // ends in the middle of a character.
    const QByteArray rows[] = {
        large("\xEF\xBB\xBF", " \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"),
        large("", "\xF0\x9F\x98\x80"),
        large("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", " \xE9"),
        large("\xFF\xFE", "").left(Package::kKeepDeflatedFrom + 1), // UTF-16 of odd length
        large("", " \xC3\xA9") + "\xC3",
    };
    Files f = minimalPptx();
    for (size_t i = 0; i < std::size(rows); ++i)
        f.push_back({"ppt/slides/slide" + QString::number(i + 1) + ".xml", rows[i]});
    Package p = openBytes(zipOf(f));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        const QString name = "ppt/slides/slide" + QString::number(i + 1) + ".xml";
        // The test does not list which rows are refused; decoding the whole bytes decides that. If
        // decode() refuses a row, readXml() has to refuse it with the same problem, and a
        // successful read is a failure. If decode() accepts it, both must give the same text.
        std::optional<XmlSourceText> whole;
        try {
            whole = XmlSourceText::decode(rows[i], name);
        } catch (const PackageRejected& e) {
            try {
                (void)p.readXml(name);
                ADD_FAILURE() << "read";
            } catch (const PackageRejected& read) {
                EXPECT_EQ(read.problem(), e.problem());
            }
            continue;
        }
        const XmlPart part = p.readXml(name);
        // Shows that the part really came in through its stream; otherwise the comparison below
        // would not exercise decoding while inflating.
        EXPECT_TRUE(part.keptBytes().isDeflated());
        EXPECT_EQ(part.source(), *whole);
        EXPECT_EQ(part.bytes(), rows[i]);
    }
}

// A part as large as the reader leaves elements unbuilt in is held one byte
// per character, the few wider ones kept aside: what it reads, and what
// it writes back untouched and edited (deep in what was left unbuilt too), is
// what the same part held as UTF-16 gives.
TEST(Package, ALargePartHeldAsLatin1ReadsAndWritesAsUtf16Would)
{
    // Shapes are added until the part reaches the decoder's own limit for narrow text, so no
    // setting of the package is needed. The text in last comes after all of them, where a wide
    // character turns up only when nearly everything has already been decoded.
    const auto large = [](const QByteArray& head, const QByteArray& name, const QByteArray& last) {
        QByteArray out = head + "<p:sld xmlns:p=\"urn:p\"><p:cSld><p:spTree>";
        for (int i = 0; out.size() < Utf8TextDecoder::kNarrowFrom; ++i)
            out += "<p:sp p:name=\"" + name + QByteArray::number(i) + "\"><p:t>x &amp; y</p:t></p:sp>\n";
        return out + last + "</p:spTree></p:cSld></p:sld>";
    };
    struct Row {
        QByteArray bytes;
        bool narrow;
    };
    // Besides its number each shape has 44 characters of markup and text. Four repeats of the
    // two-character word add 8 wide characters to that, and the part stays narrow; forty repeats
    // add 80, more than all the rest, and it is held as UTF-16. Characters up to U+00FF, as in the
    // first two rows, fit into one byte.
    const Row rows[] = {
        {large("", "caf\xC3\xA9 ", ""), true},
        {large("\xEF\xBB\xBF", "", "<p:t>\xC3\xBF\xC2\xA0</p:t>"), true},
        // wider characters: a bullet in each shape, a word of another script
        // in each name, or one at the very end, are kept aside; names longer
        // in another script than the markup around them are worth UTF-16
        {large("", "\xE2\x97\x8F ", "<p:t>\xE2\x82\xAC</p:t>"), true},
        {large("", "", "<p:t>\xF0\x9F\x98\x80</p:t>"), true},
        {large("", QByteArray("\xE4\xB8\xAD\xE6\x96\x87").repeated(4), ""), true},
        {large("", QByteArray("\xE4\xB8\xAD\xE6\x96\x87").repeated(40), ""), false},
    };
    Files f = minimalPptx();
    for (size_t i = 0; i < std::size(rows); ++i)
        f.push_back({"ppt/slides/slide" + QString::number(i + 1) + ".xml", rows[i].bytes});
    Package p = openBytes(zipOf(f));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        const QString name = "ppt/slides/slide" + QString::number(i + 1) + ".xml";
        const XmlPart part = p.readXml(name);
        // The same bytes parsed without a package serve as the reference. The check that it is not
        // narrow matters: otherwise two narrow parts would be compared with each other.
        const XmlPart wide = XmlPart::parse(name, rows[i].bytes);
        EXPECT_EQ(part.source().narrow, rows[i].narrow);
        EXPECT_FALSE(wide.source().narrow);
        EXPECT_EQ(part.source().units().toString(), wide.source().text);
        EXPECT_EQ(part.bytes(), rows[i].bytes);
        // Both trees get exactly the same edits, so afterwards their bytes can be compared with
        // each other and no expected text has to be written down.
        for (const XmlPart* each : {&part, &wide}) {
            // The two steps lead from the root through p:cSld to p:spTree, whose children are the
            // shapes.
            XElement* tree = each->root()->firstElement()->firstElement();
            const auto shapes = tree->elements(u"urn:p", u"sp").toVector();
            // Shapes 999 and 1000 are used below, so the test has to stop here if there are fewer.
            ASSERT_GT(shapes.size(), 1000u);
            EXPECT_EQ(shapes[1000]->firstElement()->text(), "x & y");
            // U+20AC does not fit into one byte, so this edit brings a wide character into a part
            // that may be held narrow, while the text added to shape 999 has only characters that
            // do fit.
            EXPECT_TRUE(shapes[1000]->setAttribute(u"urn:p", u"name", QString::fromUtf16(u"\u00E9\u20AC")));
            shapes[999]->firstElement()->append(makeNode<XText>(QString::fromUtf16(u" cr\u00E8me")));
            tree->append(makeNode<XElement>("p:sp"));
        }
        // The edits live in the tree, so the source texts still agree with each other. Only
        // bytes() brings the two together, and the last check makes sure that the edits did reach
        // it.
        EXPECT_EQ(part.source().units().toString(), wide.source().text);
        EXPECT_EQ(part.bytes(), wide.bytes());
        EXPECT_NE(part.bytes(), rows[i].bytes);
    }
}

// A package asked to keep smaller parts narrow reads a part of a couple of
// megabytes one byte per character, the same text and tree; parts read after
// it goes back to the decoder's own limit are UTF-16 again, and parts below
// what is decoded as it is inflated never are narrow.
TEST(Package, PartsReadNarrowFromTheSizeThePackageIsGiven)
{
    QByteArray large = "<p:sld xmlns:p=\"urn:p\"><p:cSld><p:spTree>";
    for (int i = 0; large.size() < 2 * Package::kKeepDeflatedFrom; ++i)
        large += "<p:sp p:name=\"caf\xC3\xA9 " + QByteArray::number(i) + "\"><p:t>x &amp; \xE2\x82\xAC</p:t></p:sp>";
    large += "</p:spTree></p:cSld></p:sld>";
    // The part must lie between two limits: large enough to be decoded while it is inflated, and
    // below kNarrowFrom, so that nothing but decodeNarrowFrom() can make it narrow.
    ASSERT_LT(large.size(), Utf8TextDecoder::kNarrowFrom);
    const QByteArray small = "<p:sld xmlns:p=\"urn:p\"><p:cSld/></p:sld>";
    Files f = minimalPptx();
    f.push_back({QStringLiteral("ppt/slides/slide1.xml"), large});
    // Slide 2 has the same bytes as slide 1, so the only difference between the two reads is the
    // limit in force at the time.
    f.push_back({QStringLiteral("ppt/slides/slide2.xml"), large});
    f.push_back({QStringLiteral("ppt/slides/slide3.xml"), small});
    Package p = openBytes(zipOf(f));
    const XmlPart wide = XmlPart::parse(QStringLiteral("w.xml"), large);

    p.decodeNarrowFrom(Package::kKeepDeflatedFrom);
    const XmlPart narrow = p.readXml(u"ppt/slides/slide1.xml");
    EXPECT_TRUE(narrow.source().narrow);
    // The limit given is kKeepDeflatedFrom itself, and this part is far smaller, so it stays
    // UTF-16.
    EXPECT_FALSE(p.readXml(u"ppt/slides/slide3.xml").source().narrow);
    EXPECT_EQ(narrow.source().units().toString(), wide.source().text);
    EXPECT_EQ(narrow.root()->toXmlString(), wide.root()->toXmlString());
    EXPECT_EQ(narrow.bytes(), large);

    // Passing nullopt goes back to the decoder's own limit, for the reads that follow.
    p.decodeNarrowFrom(std::nullopt);
    EXPECT_FALSE(p.readXml(u"ppt/slides/slide2.xml").source().narrow);
}

TEST(Package, OpcPackageProblemsInOrder)
{
    struct Case {
        const char* what;
        Files files;
        PackageProblem problem;
        // Here nullopt expects a refusal that names no entry, which is not the same as leaving the
        // entry unchecked.
        std::optional<QString> entry;
    };
    // Each case starts from a fresh package and breaks one thing in it, so the problem found can
    // only come from that change.
    const auto with = [](std::function<void(Files&)> change) {
        Files f = minimalPptx();
        change(f);
        return f;
    };
    // Of two names that differ in letter case, the later one is reported. A missing relationships
    // part is reported by its name, but when that part exists and leads to no usable main part, no
    // entry is named. The relationship that points to a slide type shows that the type is what
    // counts, since its target does exist.
    const std::vector<Case> cases{
        {"names differing in case", with([](Files& f) {
             f.push_back({QStringLiteral("a.xml"), "<a/>"});
             f.push_back({QStringLiteral("A.XML"), "<a/>"});
         }), PackageProblem::duplicateName, QStringLiteral("A.XML")},
        {"content types of another root", with([](Files& f) { f[0].second = "<Other/>"; }),
         PackageProblem::unknownPackage, QStringLiteral("[Content_Types].xml")},
        {"content types not well formed", with([](Files& f) { f[0].second = "<Types"; }),
         PackageProblem::xmlMalformed, QStringLiteral("[Content_Types].xml")},
        {"no package relationships", with([](Files& f) { f.erase(f.begin() + 1); }),
         PackageProblem::missingMainPart, QStringLiteral("_rels/.rels")},
        {"no main relationship", with([](Files& f) {
             f[1].second = relationships(relationship("rId1", kSlide, "ppt/presentation.xml"));
         }), PackageProblem::missingMainPart, std::nullopt},
        {"main relationship to a missing part", with([](Files& f) {
             f[1].second = relationships(relationship("rId1", kOfficeDocument, "ppt/missing.xml"));
         }), PackageProblem::missingMainPart, std::nullopt},
        {"external main relationship only", with([](Files& f) {
             f[1].second = relationships(relationship("rId1", kOfficeDocument, "ppt/presentation.xml", "External"));
         }), PackageProblem::missingMainPart, std::nullopt},
        {"a word-processing main part", with([](Files& f) {
             f[0].second = contentTypes(
                 QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"));
         }), PackageProblem::notPresentation, QStringLiteral("ppt/presentation.xml")},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that a case that opens by mistake cannot pass with the entry
        // of the case before it.
        std::optional<QString> entry;
        EXPECT_EQ(openProblem(zipOf(c.files), &entry), c.problem) << c.what;
        EXPECT_EQ(entry, c.entry) << c.what;
    }
}

TEST(Package, PartNamesAreFoundWithoutLetterCase)
{
    Files f = minimalPptx();
    // The relationships of the package itself are looked for without letter case too; if they were
    // not, opening would end with missingMainPart.
    f[1].first = QStringLiteral("_RELS/.RELS");
    f.push_back({QStringLiteral("PPT/Slides/Slide1.xml"), "<p:sld xmlns:p=\"urn:p\"/>"});
    Package p = openBytes(zipOf(f));
    EXPECT_EQ(p.opc()->mainPart(), "ppt/presentation.xml");
    EXPECT_EQ(p.opc()->actualName(u"ppt/slides/slide1.xml"), "PPT/Slides/Slide1.xml");
    EXPECT_TRUE(p.contains(u"ppt/slides/slide1.xml"));
    // Two pointers are compared: the lookup in other letter case ends at the very entry that the
    // index holds under its stored spelling.
    EXPECT_EQ(p.entry(u"ppt/slides/slide1.xml"), p.index().find(u"PPT/Slides/Slide1.xml"));
    XmlPart part = p.readXml(u"ppt/slides/slide1.xml");
    // The part carries the spelling used in the zip and not the one it was asked for by, so names
    // taken from a part match the index.
    EXPECT_EQ(part.entryName(), "PPT/Slides/Slide1.xml");
    EXPECT_EQ(p.readBytes(u"ppt/SLIDES/slide1.XML"), "<p:sld xmlns:p=\"urn:p\"/>");
}

TEST(Package, StrictMainRelationshipCountsOnlyWithoutATransitionalOne)
{
    Files strict = minimalPptx();
    strict[1].second = relationships(relationship("rId1", kStrictOfficeDocument, "ppt/presentation.xml"));
    EXPECT_TRUE(openBytes(zipOf(strict)).opc()->isStrict());

    Files both = minimalPptx();
    both.push_back({QStringLiteral("ppt/other.xml"), "<x/>"});
    // The strict relationship comes first and its target exists, so neither order nor a missing
    // part can explain why the other one wins. The winner's target starts with a slash and is
    // resolved from the top of the package.
    both[1].second = relationships(relationship("rId1", kStrictOfficeDocument, "ppt/other.xml")
                                   + relationship("rId2", kOfficeDocument, "/ppt/presentation.xml"));
    Package p = openBytes(zipOf(both));
    EXPECT_FALSE(p.opc()->isStrict());
    EXPECT_EQ(p.opc()->mainPart(), "ppt/presentation.xml");
}

TEST(Package, RelationshipTargetsResolveInsideThePackageOnly)
{
    const std::optional<QString> slide = QStringLiteral("ppt/slides/slide1.xml");
    struct Case {
        std::optional<QString> source;
        const char* target;
        std::optional<QString> resolved;
    };
    // A target is resolved from the folder of its source, or from the top of the package when
    // there is no source. From ppt/slides, ../media/image1.png goes up once and gives
    // ppt/media/image1.png, while going up three times leaves the package and gives nothing.
    // Escapes are decoded if the result is valid UTF-8 and are otherwise left as written. A
    // fragment is dropped, and a target that consists of nothing else gives nothing.
    const std::vector<Case> cases{
        {slide, "../media/image1.png", QStringLiteral("ppt/media/image1.png")},
        {slide, "../../../x.xml", std::nullopt},
        {slide, "slide2.xml", QStringLiteral("ppt/slides/slide2.xml")},
        {slide, "./a/./b.xml", QStringLiteral("ppt/slides/a/b.xml")},
        {slide, "/ppt/presentation.xml", QStringLiteral("ppt/presentation.xml")},
        {slide, "media/a%20b.png", QStringLiteral("ppt/slides/media/a b.png")},
        {slide, "media/%ZZ.png", QStringLiteral("ppt/slides/media/%ZZ.png")},
        {slide, "media/%C3%A1.png", QString::fromUtf8("ppt/slides/media/\xC3\xA1.png")},
        {slide, "media/%C3.png", QStringLiteral("ppt/slides/media/%C3.png")}, // not UTF-8: kept
        {slide, "slide2.xml#frag", QStringLiteral("ppt/slides/slide2.xml")},
        {slide, "#slide", std::nullopt},
        {slide, "", std::nullopt},
        {slide, "http://example.com/a.png", std::nullopt},
        {slide, "mailto:x", std::nullopt},
        {slide, "file:a.xml", std::nullopt},
        {slide, "..\\x.xml", std::nullopt},
        {slide, "a%3Ab.xml", std::nullopt}, // decodes to a name with ":"
        {std::nullopt, "ppt/presentation.xml", QStringLiteral("ppt/presentation.xml")},
        {std::nullopt, "../x.xml", std::nullopt},
        {QStringLiteral("top.xml"), "a.xml", QStringLiteral("a.xml")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveRelationshipTarget(c.source, QString::fromUtf8(c.target)), c.resolved) << c.target;

    EXPECT_EQ(relsPartName(std::nullopt), "_rels/.rels");
    // The _rels folder stands beside the part, and .rels is added to the full file name with its
    // extension, so a.xml and a.bin would get different relationships parts.
    EXPECT_EQ(relsPartName(QStringLiteral("ppt/slides/slide1.xml")), "ppt/slides/_rels/slide1.xml.rels");
    EXPECT_EQ(relsPartName(QStringLiteral("a.xml")), "_rels/a.xml.rels");
}

// A package written from another keeps what was read of the relationships parts it
// copied byte for byte, as long as their targets resolve as they did; the others are
// read from the new package.
TEST(Package, RelationshipsOfCopiedPartsAreTakenFromThePackageWrittenFrom)
{
    const QString slide1 = QStringLiteral("ppt/slides/slide1.xml");
    const QString slide2 = QStringLiteral("ppt/slides/slide2.xml");
    const QString slide3 = QStringLiteral("ppt/slides/slide3.xml");
    const auto rels = [](const QString& part) { return relsPartName(part); };
    // Slide 3 points to image2.png even when that picture is left out. This gives a relationships
    // part whose bytes are the same in both decks but whose target can no longer be found.
    const auto deck = [&](const char* slide2Image, bool withImage2) {
        Files files = minimalPptx();
        files.push_back({slide1, "<p:sld xmlns:p=\"urn:p\"/>"});
        files.push_back({rels(slide1), relationships(relationship("rId1", kImage, "../media/image1.png"))});
        files.push_back({slide2, "<p:sld xmlns:p=\"urn:p\"/>"});
        files.push_back({rels(slide2), relationships(relationship("rId1", kImage, slide2Image))});
        files.push_back({slide3, "<p:sld xmlns:p=\"urn:p\"/>"});
        files.push_back({rels(slide3), relationships(relationship("rId1", kImage, "../media/image2.png"))});
        files.push_back({QStringLiteral("ppt/media/image1.png"), "png1"});
        if (withImage2)
            files.push_back({QStringLiteral("ppt/media/image2.png"), "png2"});
        return openBytes(zipOf(files));
    };
    Package earlier = deck("../media/image1.png", true);
    // Only lists that the earlier package has already read can be taken over, so each one is asked
    // for first.
    for (const QString& part : {slide1, slide2, slide3})
        (void)earlier.opc()->relationships(part);
    // Slide 2 points elsewhere now, and the picture slide 3 points to is gone.
    Package written = deck("../media/image2.png", false);
    // Names the entries copied byte for byte. The relationships part of slide 2 is missing from
    // the set because its target changed.
    const QSet<QString> copied{rels(slide1), rels(slide3), QStringLiteral("ppt/media/image1.png")};
    written.opc()->takeRelationshipsOf(*earlier.opc(), copied);

    EXPECT_TRUE(written.opc()->hasCachedRelationships(slide1)) << "copied, its targets as they were";
    EXPECT_FALSE(written.opc()->hasCachedRelationships(slide2)) << "its relationships part was written anew";
    EXPECT_FALSE(written.opc()->hasCachedRelationships(slide3)) << "copied, but its target resolves to nothing now";
    for (const QString& part : {slide1, slide2, slide3}) {
        // A list of its own, so that the fresh read does not add to the issues of the package.
        // Whether a list was taken over or read now, the result must be equal to this read.
        std::vector<PackageIssue> issues;
        EXPECT_EQ(written.opc()->relationships(part), written.opc()->readRelationships(part, issues))
            << part.toStdString() << ": what a fresh read gives";
    }
    // The list was read from the new package: its target is image2.png, which this deck does not
    // have. The earlier list would still give image1.png.
    EXPECT_EQ(written.opc()->relationships(slide2).front().targetEntry, std::nullopt);
}

// A package written from another takes what opening that one read of the
// parts it copied as they were stored there: its entry names, content types
// and relationships. Whatever it takes, it holds what opening it afresh gives;
// a part written anew, or stored otherwise than there, is read from it, and a
// copied part the open reads still has its bytes read: damaged since, it is
// refused.
TEST(Package, AWrittenPackageTakesWhatItsCopiedPartsGaveWhereTheyWereRead)
{
    const QString types = QStringLiteral("[Content_Types].xml");
    const QString packageRels = QStringLiteral("_rels/.rels");
    const QString slide1 = QStringLiteral("ppt/slides/slide1.xml");
    const QString slide2 = QStringLiteral("ppt/slides/slide2.xml");
    const QString image2 = QStringLiteral("ppt/media/image2.png");
    const auto deck = [&](const QByteArray& moreTypes, const char* slide2Image) {
        Files files = minimalPptx();
        files[0].second = contentTypes(kPresentationType, moreTypes);
        files.push_back({slide1, "<p:sld xmlns:p=\"urn:p\"/>"});
        files.push_back({relsPartName(slide1), relationships(relationship("rId1", kImage, "../media/image1.png"))});
        files.push_back({slide2, "<p:sld xmlns:p=\"urn:p\"/>"});
        files.push_back({relsPartName(slide2), relationships(relationship("rId1", kImage, slide2Image))});
        files.push_back({QStringLiteral("ppt/media/image1.png"), "png1"});
        files.push_back({image2, "png2"});
        // The default types cover only rels, XML and png, so this entry has no type in the first
        // deck. The deck with more types gives it one, and the issues of the two decks therefore
        // differ.
        files.push_back({QStringLiteral("ppt/media/clip.bin"), "clip"}); // of no type unless one is given
        return zipOf(files);
    };
    const QByteArray before = deck({}, "../media/image1.png");
    Package earlier = openBytes(before);
    // Slides are not needed to open a package, so their relationships have to be asked for here
    // before a later package can take them.
    for (const QString& part : {slide1, slide2})
        (void)earlier.opc()->relationships(part);
    QSet<QString> everything;
    for (const ZipEntry& e : earlier.index().entries())
        everything.insert(e.name);
    const auto but = [&everything](const QString& name) {
        QSet<QString> out = everything;
        out.remove(name);
        return out;
    };
    // Changes the type of image2.png and gives clip.bin a type. Content types or issues wrongly
    // carried over from the earlier package would differ from those of a fresh open.
    const QByteArray newType = deck("<Override PartName=\"/ppt/media/image2.png\" ContentType=\"image/x-new\"/>"
                                    "<Override PartName=\"/ppt/media/clip.bin\" ContentType=\"application/x-clip\"/>",
                                    "../media/image1.png");
    const QByteArray newTarget = deck({}, "../media/image2.png");

    struct Case {
        const char* name;
        QByteArray written;
        // What the caller says was copied. It may be wrong: in two of the cases the set names a
        // part whose bytes are different in the new package.
        QSet<QString> copied;
        bool slide1Taken;
    };
    const std::vector<Case> cases{
        {"everything copied", before, everything, true},
        {"content types written anew", newType, but(types), true},
        {"content types said to be copied, stored otherwise", newType, everything, true},
        {"slide 2's relationships written anew", newTarget, but(relsPartName(slide2)), true},
        {"slide 2's relationships said to be copied, stored otherwise", newTarget, everything, true},
        {"nothing copied", before, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = std::make_shared<MemoryByteSource>(c.written);
        // This form of open() gets an index scanned beforehand, the earlier package and the copied
        // names. The plain open of the same bytes in the next line knows nothing of the earlier
        // package and so serves as the reference.
        Package written = Package::open(source, ZipIndex::scan(source), FormatLimits::defaults, earlier, c.copied);
        const Package fresh = openBytes(c.written);
        EXPECT_EQ(written.opc()->hasCachedRelationships(slide1), c.slide1Taken);
        EXPECT_EQ(written.opc()->aliases(), fresh.opc()->aliases());
        EXPECT_EQ(written.opc()->defaults(), fresh.opc()->defaults());
        EXPECT_EQ(written.opc()->overrides(), fresh.opc()->overrides());
        EXPECT_EQ(written.opc()->mainPart(), fresh.opc()->mainPart());
        EXPECT_EQ(written.opc()->contentTypeOf(image2), fresh.opc()->contentTypeOf(image2));
        EXPECT_EQ(written.issues(), fresh.issues());
        // Puts the id, type and resolved target of each relationship into one line of text, with a
        // dash where the target leads to no entry, so that a failure prints something readable.
        const auto targets = [](const OpcRelationships& list) {
            QStringList out;
            for (const OpcRelationship& r : list)
                out.append(r.id + u' ' + r.type + u' ' + r.targetEntry.value_or(QStringLiteral("-")));
            return out;
        };
        // An empty optional asks for the relationships of the package itself, the part that leads
        // to the main part.
        for (const std::optional<QString>& part : {std::optional<QString>(), std::optional(slide1), std::optional(slide2)})
            EXPECT_EQ(targets(written.opc()->relationships(part)), targets(fresh.opc()->relationships(part)))
                << part.value_or(QStringLiteral("the package")).toStdString();
    }

    for (const QString& damaged : {types, packageRels}) {
        SCOPED_TRACE(damaged.toStdString() + " damaged since it was copied");
        // All names are given as copied, so only the bytes can show that this part is no longer
        // the one read earlier. The namespace is written out in full because testing alone would
        // also match the one of the test framework and be ambiguous.
        auto source = std::make_shared<MemoryByteSource>(pellavo::formats::testing::withStoredByteFlipped(before, damaged));
        EXPECT_THROW((void)Package::open(source, ZipIndex::scan(source), FormatLimits::defaults, earlier, everything),
                     PackageRejected);
    }
}

// Saves follow one another, each package written from the one before: what
// a package takes of the relationships it copied is what the package before
// held of them, never what an older one read of a relationships part that a
// save in between rewrote. Decks of a few slides and of many (more read than
// a package copies of another's own reads) take them each their own way.
TEST(Package, RelationshipsTakenAlongSavesAreThoseOfThePackageBefore)
{
    const auto slide = [](int n) { return QStringLiteral("ppt/slides/slide%1.xml").arg(n); };
    // The pictures slides 1 and 2 show; the others show picture 1.
    const auto deck = [&](int slides, const char* first, const char* second, bool extraSlide) {
        // With an extra slide the deck has one slide more than the number given, and that slide
        // shows picture 1. Both pictures are present in every deck, so a changed target always
        // leads to something.
        Files files = minimalPptx();
        for (int n = 1; n <= slides + (extraSlide ? 1 : 0); ++n) {
            const char* image = n == 1 ? first : n == 2 ? second : "../media/image1.png";
            files.push_back({slide(n), "<p:sld xmlns:p=\"urn:p\"/>"});
            files.push_back({relsPartName(slide(n)), relationships(relationship("rId1", kImage, image))});
        }
        files.push_back({QStringLiteral("ppt/media/image1.png"), "png1"});
        files.push_back({QStringLiteral("ppt/media/image2.png"), "png2"});
        return zipOf(files);
    };
    const char* one = "../media/image1.png";
    const char* two = "../media/image2.png";
    for (const auto& [slides, rewriteMany] : {std::pair{3, false}, {40, false}, {40, true}}) {
        SCOPED_TRACE(std::to_string(slides) + " slides" + (rewriteMany ? ", most rewritten" : ""));
        // Fills the package with the relationships of itself and of its first count slides, which
        // is what the next package can take from it.
        const auto allRead = [&](const Package& p, int count) {
            (void)p.opc()->relationships(std::nullopt);
            for (int n = 1; n <= count; ++n)
                (void)p.opc()->relationships(slide(n));
        };
        // Everything copied from `earlier` but the relationships of the slides named.
        const auto writtenFrom = [&](const Package& earlier, const QByteArray& bytes, std::set<int> rewritten) {
            // Starts from the entries of the earlier package. Removing a name that it does not
            // have changes nothing, as happens for the slide added in the last step.
            QSet<QString> copied;
            for (const ZipEntry& e : earlier.index().entries())
                copied.insert(e.name);
            for (int n : rewritten)
                copied.remove(relsPartName(slide(n)));
            auto source = std::make_shared<MemoryByteSource>(bytes);
            return Package::open(source, ZipIndex::scan(source), FormatLimits::defaults, earlier, copied);
        };
        // Asking for the picture also leaves the list in the package, where the next package can
        // take it. So the order and choice of these calls are part of the test. Each call also
        // compares the list with a fresh read.
        const auto pictureOf = [&](const Package& p, int n) {
            const OpcRelationships& list = p.opc()->relationships(slide(n));
            std::vector<PackageIssue> issues;
            EXPECT_EQ(list, p.opc()->readRelationships(slide(n), issues)) << "slide " << n << ": what a fresh read gives";
            return list.empty() ? QString() : list.front().targetEntry.value_or(QString());
        };
        const QString image1 = QStringLiteral("ppt/media/image1.png");
        const QString image2 = QStringLiteral("ppt/media/image2.png");

        Package first = openBytes(deck(slides, one, one, false));
        allRead(first, slides);
        // The second slide's relationships rewritten (or every slide's but the
        // first), the others read but the second's.
        std::set<int> rewritten{2};
        // Adds slides 3 and up only in the run with many rewritten parts. With 40 slides that
        // leaves the relationships of slide 1 alone as copied among the slides.
        for (int n = 3; rewriteMany && n <= slides; ++n)
            rewritten.insert(n);
        Package second = writtenFrom(first, deck(slides, one, two, false), rewritten);
        // Checked before anything is read from this package, since reading would fill the list in
        // and hide where it came from.
        EXPECT_FALSE(second.opc()->hasCachedRelationships(slide(2)));
        EXPECT_EQ(second.opc()->hasCachedRelationships(slide(3)), !rewriteMany);
        for (int n = 1; n <= slides; ++n) {
            // Slide 2 is left unread on purpose. The next package has to meet a copied part that
            // the package before it never read, while the first package did read an older version
            // of it.
            if (n == 2)
                continue;
            EXPECT_EQ(pictureOf(second, n), image1) << n;
        }
        // Everything copied: what the second package did not read is read here.
        Package third = writtenFrom(second, deck(slides, one, two, false), {});
        // The first package had read slide 2 with picture 1, and the second rewrote that part but
        // did not read it. The third therefore holds nothing for it, and reading it now must give
        // picture 2 and not the older answer.
        EXPECT_FALSE(third.opc()->hasCachedRelationships(slide(2)));
        EXPECT_TRUE(third.opc()->hasCachedRelationships(slide(3)));
        EXPECT_EQ(pictureOf(third, 2), image2);
        // The first slide's rewritten, the second's rewritten back.
        Package fourth = writtenFrom(third, deck(slides, two, one, false), {1, 2});
        // Slides 1 and 2 swap pictures in this deck. Old lists would give exactly the opposite of
        // the two answers expected below.
        EXPECT_FALSE(fourth.opc()->hasCachedRelationships(slide(1)));
        EXPECT_FALSE(fourth.opc()->hasCachedRelationships(slide(2)));
        EXPECT_EQ(pictureOf(fourth, 1), image2);
        EXPECT_EQ(pictureOf(fourth, 2), image1);
        allRead(fourth, slides);
        // A slide added: the entries differ, and what is taken is checked
        // relationship by relationship, still of the package before.
        Package fifth = writtenFrom(fourth, deck(slides, two, one, true), {slides + 1});
        // Slide 1 was rewritten in the step before, so what is taken here must be picture 2, as
        // the fourth package read it, and not picture 1 of the first three.
        EXPECT_TRUE(fifth.opc()->hasCachedRelationships(slide(1)));
        EXPECT_EQ(pictureOf(fifth, 1), image2);
        EXPECT_EQ(pictureOf(fifth, 2), image1);
        for (int n = 3; n <= slides + 1; ++n)
            EXPECT_EQ(pictureOf(fifth, n), image1) << n;
    }
}

TEST(Package, RelationshipProblemsAreIssuesRecordedOnFirstRead)
{
    Files f = minimalPptx();
    f.push_back({QStringLiteral("ppt/slides/slide1.xml"), "<p:sld xmlns:p=\"urn:p\"/>"});
    f.push_back({QStringLiteral("ppt/media/image1.png"), "png"});
    f.push_back({QStringLiteral("ppt/slides/_rels/slide1.xml.rels"),
                 relationships(relationship("rId1", kImage, "../media/image1.png")
                               + relationship("rId2", kImage, "../../../x.xml")
                               + relationship("rId3", kImage, "../media/missing.png")
                               + relationship("rId4", kImage, "http://example.com/a.png", "External"))});
    Package p = openBytes(zipOf(f));
    // Opening does not look into the relationships of slides, so the bad targets are not known
    // yet.
    EXPECT_TRUE(p.issues().empty());

    const std::optional<QString> slide = QStringLiteral("ppt/slides/slide1.xml");
    // Problems found during the read go to the list passed in, here the package's own.
    const OpcRelationships& rels = p.opc()->relationships(slide, &p.issues());
    // All four relationships stay in the list in their order, and a bad target just loses its
    // entry. rId2 leaves the package and rId3 names a part that does not exist, which makes two
    // issues. The external rId4 has no entry either, but that is no problem.
    ASSERT_EQ(rels.size(), 4u);
    EXPECT_EQ(rels[0].targetEntry, "ppt/media/image1.png");
    EXPECT_EQ(rels[0].id, "rId1");
    EXPECT_EQ(rels[1].targetEntry, std::nullopt);
    EXPECT_EQ(rels[2].targetEntry, std::nullopt);
    EXPECT_TRUE(rels[3].isExternal);
    EXPECT_EQ(rels[3].targetEntry, std::nullopt);
    const QString relsName = QStringLiteral("ppt/slides/_rels/slide1.xml.rels");
    EXPECT_TRUE(hasIssue(p, PackageIssueKind::relationshipOutsidePackage, relsName));
    EXPECT_TRUE(hasIssue(p, PackageIssueKind::relationshipTargetMissing, relsName));
    EXPECT_EQ(p.issues().size(), 2u);

    // answered from the cache: the same list, nothing recorded again
    const OpcRelationships& again = p.opc()->relationships(slide, &p.issues());
    // Compares addresses: the second call returns the same list object and not an equal copy, so
    // the first reference is still good after it.
    EXPECT_EQ(&again, &rels);
    EXPECT_EQ(p.issues().size(), 2u);
    // A part without a relationships part has an empty list; that is not an error.
    EXPECT_TRUE(p.opc()->relationships(QStringLiteral("ppt/presentation.xml")).empty());
}

TEST(Package, ContentTypesDecideWhatIsXml)
{
    Files f = minimalPptx();
    f[0].second = contentTypes(kPresentationType,
                               "<Override PartName=\"/ppt/media/pic.svg\" ContentType=\"image/svg+xml\"/>"
                               "<Override PartName=\"/ppt/drawing.bin\" ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\"/>"
                               "<Override PartName=\"/ppt/custom.dat\" ContentType=\"application/thing+xml\"/>");
    f.push_back({QStringLiteral("ppt/media/pic.svg"), "<svg/>"});
    f.push_back({QStringLiteral("ppt/drawing.bin"), "<v/>"});
    f.push_back({QStringLiteral("ppt/custom.dat"), "<c/>"});
    f.push_back({QStringLiteral("ppt/slides/_rels/slide1.xml.rels"), relationships({})});
    f.push_back({QStringLiteral("ppt/empty.xml"), QByteArray()});
    f.push_back({QStringLiteral("ppt/legacy.VML"), "<v/>"});
    f.push_back({QStringLiteral("ppt/image.png"), "<not really/>"});
    Package p = openBytes(zipOf(f));
    // The type image/svg+xml ends in +xml, yet it is an image and stays out, while
    // application/thing+xml counts as XML. The ending of the type alone does not decide.
    EXPECT_FALSE(p.isXmlEntry(u"ppt/media/pic.svg"));
    EXPECT_FALSE(p.isXmlEntry(u"ppt/drawing.bin"));
    EXPECT_TRUE(p.isXmlEntry(u"ppt/custom.dat"));
    EXPECT_TRUE(p.isXmlEntry(u"ppt/slides/_rels/slide1.xml.rels"));
    // Its extension gives it an XML type, but the entry has no bytes, so there is nothing to
    // parse.
    EXPECT_FALSE(p.isXmlEntry(u"ppt/empty.xml"));
    EXPECT_FALSE(p.isXmlEntry(u"ppt/legacy.VML"));
    EXPECT_FALSE(p.isXmlEntry(u"ppt/image.png"));
    EXPECT_FALSE(p.isXmlEntry(u"ppt/missing.xml"));

    try {
        (void)p.readXml(u"ppt/media/pic.svg");
        ADD_FAILURE() << "an image read as XML";
    } catch (const PackageRejected& e) {
        EXPECT_EQ(e.problem(), PackageProblem::notXml);
    }
    try {
        (void)p.readXml(u"ppt/missing.xml");
        ADD_FAILURE() << "a missing part read";
    } catch (const PackageRejected& e) {
        // A part that does not exist is reported as corrupted, with the name asked for, so it can
        // be told from one that exists but is not XML.
        EXPECT_EQ(e.problem(), PackageProblem::corrupted);
        EXPECT_EQ(e.entry(), "ppt/missing.xml");
    }
    // Here a missing part is an ordinary answer and nothing is thrown, unlike the readXml() call
    // above.
    EXPECT_EQ(p.tryReadBytes(u"ppt/missing.xml"), std::nullopt);
    EXPECT_EQ(p.tryReadBytes(u"ppt/custom.dat"), "<c/>");
    // entries without a content type are reported, folders and the content types part are not
    EXPECT_FALSE(hasIssue(p, PackageIssueKind::contentTypeMissing, QStringLiteral("ppt/drawing.bin")));
    EXPECT_TRUE(hasIssue(p, PackageIssueKind::contentTypeMissing, QStringLiteral("ppt/legacy.VML")));
}

TEST(Package, SkippedDoctypeIsReportedOnce)
{
    Files f = minimalPptx();
    f.push_back({QStringLiteral("ppt/dtd.xml"), "<!DOCTYPE x><x/>"});
    Package p = openBytes(zipOf(f));
    (void)p.readXml(u"ppt/dtd.xml");
    (void)p.readXml(u"ppt/dtd.xml");
    // Counted instead of looked up with hasIssue(), which could not tell one record from two.
    EXPECT_EQ(std::count(p.issues().begin(), p.issues().end(),
                         PackageIssue{PackageIssueKind::doctypeIgnored, QStringLiteral("ppt/dtd.xml")}),
              1);
}

// A text far past the model's limit is cut in the tree, visibly.
TEST(Package, TextCutInAPartIsReportedOnce)
{
    Files f = minimalPptx();
    const QByteArray huge(600000, 'x');
    const QByteArray slide = "<p:sld xmlns:p=\"urn:p\"><p:t>" + huge + "</p:t></p:sld>";
    f.push_back({QStringLiteral("ppt/slides/slide1.xml"), slide});
    // The target is past the limit too, so reading this part has to cut an attribute value, while
    // in the slide it is the text of an element.
    f.push_back({QStringLiteral("ppt/slides/_rels/slide1.xml.rels"),
                 relationships(relationship("rId1", kImage, "../media/" + huge + ".png"))});
    Package p = openBytes(zipOf(f));
    // The text is cut when the part is read, so nothing is reported before that.
    EXPECT_FALSE(hasIssue(p, PackageIssueKind::xmlTextCut, QStringLiteral("ppt/slides/slide1.xml")));
    const XmlPart part = p.readXml(u"ppt/slides/slide1.xml");
    (void)p.readXml(u"ppt/slides/slide1.xml");
    // The tree holds exactly the number of characters allowed, but the part still writes out the
    // full text: cutting what the model sees must not lose content when the part is saved.
    EXPECT_EQ(part.root()->text().size(), FormatLimits::defaults.maxXmlTextLength);
    EXPECT_EQ(part.bytes(), slide);
    EXPECT_EQ(std::count(p.issues().begin(), p.issues().end(),
                         PackageIssue{PackageIssueKind::xmlTextCut, QStringLiteral("ppt/slides/slide1.xml")}),
              1);
    // Parts the package reads itself report theirs too.
    (void)p.opc()->relationships(QStringLiteral("ppt/slides/slide1.xml"), &p.issues());
    EXPECT_TRUE(hasIssue(p, PackageIssueKind::xmlTextCut, QStringLiteral("ppt/slides/_rels/slide1.xml.rels")));
}

namespace {

// Six slides whose reads record every kind of issue a read records, and two
// whose reads fail: the doctype of slide 2, the cut texts of slide 4 and of
// the relationships of slide 3, a target missing or outside the package in
// each relationships part, and slide 5 with its relationships malformed.
Files readAheadDeck(QStringList& slides)
{
    Files f = minimalPptx();
    const QByteArray huge(600000, 'x');
    for (int i = 1; i <= 6; ++i) {
        const QByteArray n = QByteArray::number(i);
        QByteArray slide = "<p:sld xmlns:p=\"urn:p\" n=\"" + n + "\"/>";
        if (i == 2)
            slide.prepend("<!DOCTYPE p:sld>");
        if (i == 4)
            slide = "<p:sld xmlns:p=\"urn:p\" n=\"4\"><p:t>" + huge + "</p:t></p:sld>";
        // Slides with an odd number point to a picture that does not exist, the others outside the
        // package. The joined target is a temporary, which is fine because relationship() copies
        // its characters before the call ends.
        QByteArray rels = relationship("rId1", kImage, i % 2 ? "../media/missing" + n + ".png" : "../../../x.xml");
        if (i == 3)
            rels += relationship("rId2", kImage, "../media/" + huge + ".png");
        const QString name = QStringLiteral("ppt/slides/slide%1.xml").arg(i);
        slides.append(name);
        // Slide 5 never closes its root element, and its relationships part breaks off inside the
        // first tag, so both reads of that slide are refused.
        f.push_back({name, i == 5 ? QByteArray("<p:sld xmlns:p=\"urn:p\">") : slide});
        f.push_back({QStringLiteral("ppt/slides/_rels/slide%1.xml.rels").arg(i),
                     i == 5 ? QByteArray("<Relationships") : relationships(rels)});
    }
    return f;
}

// Turns a refusal into text, so that refusals stand in the same log as successful reads and are
// compared in order with them.
QString rejection(const PackageRejected& e)
{
    return QStringLiteral("rejected %1 %2").arg(int(e.problem())).arg(e.entry().value_or(QString()));
}

// Reads the relationships and then the part of each slide, twice over, as
// `relationshipsOf` and `xmlOf` give them, and tells what each read gave.
template <class Relationships, class Xml>
QStringList readSlides(const QStringList& slides, Relationships relationshipsOf, Xml xmlOf)
{
    QStringList log;
    // The second pass asks for parts that were already given out once. It must log the same
    // results again, refusals included.
    for (int pass = 0; pass < 2; ++pass) {
        for (const QString& name : slides) {
            // Relationships and part are tried separately, so that a refusal of the first does not
            // keep the second from being read and logged.
            try {
                QString told = QStringLiteral("rels");
                for (const OpcRelationship& r : relationshipsOf(name))
                    told += u' ' + r.id + u'>' + r.targetEntry.value_or(QStringLiteral("-"));
                log.append(told);
            } catch (const PackageRejected& e) {
                log.append(rejection(e));
            }
            try {
                const XmlPart part = xmlOf(name);
                // The attribute n tells which slide was really read, so mixed-up parts would show.
                // The length of the text shows whether it was cut.
                log.append(QStringLiteral("xml %1 %2").arg(part.root()->attr(u"n").value_or(QString())).arg(part.root()->text().size()));
            } catch (const PackageRejected& e) {
                log.append(rejection(e));
            }
        }
    }
    return log;
}

} // namespace

// Parts read ahead on helper threads read as they do in place: the same
// trees, relationships and failures, and the package's issues in the same
// order, whether a helper or the reader itself did each read.
TEST(Package, PartsReadAheadReadAsInPlace)
{
    QStringList slides;
    const QByteArray bytes = zipOf(readAheadDeck(slides));

    Package inPlace = openBytes(bytes);
    const QStringList expected = readSlides(
        slides, [&](const QString& name) -> const OpcRelationships& { return inPlace.opc()->relationships(name, &inPlace.issues()); },
        [&](const QString& name) { return inPlace.readXml(name); });
    // Makes sure that the deck really causes each kind of issue. Without this, two lists lacking
    // the same issue would still be equal in the comparison further down.
    for (const PackageIssue& issue : {PackageIssue{PackageIssueKind::doctypeIgnored, slides[1]},
                                      PackageIssue{PackageIssueKind::xmlTextCut, slides[3]},
                                      PackageIssue{PackageIssueKind::xmlTextCut, QStringLiteral("ppt/slides/_rels/slide3.xml.rels")},
                                      PackageIssue{PackageIssueKind::relationshipTargetMissing, QStringLiteral("ppt/slides/_rels/slide1.xml.rels")},
                                      PackageIssue{PackageIssueKind::relationshipOutsidePackage, QStringLiteral("ppt/slides/_rels/slide2.xml.rels")}})
        EXPECT_TRUE(hasIssue(inPlace, issue.kind, issue.entry)) << issue.toString().toStdString();
    // Checks the same for refusals: slide 5 has to fail in place, or the failures of the helpers
    // would not be tested at all.
    EXPECT_TRUE(expected.contains(QStringLiteral("rejected %1 %2").arg(int(PackageProblem::xmlMalformed)).arg(slides[4])));

    // Relationships are queued for a helper, or read by the reader before it
    // queues the rest and handed over with the problems that read found.
    for (const bool handedOver : {false, true})
    for (const int helpers : {0, 1, 3}) {
        SCOPED_TRACE(helpers);
        SCOPED_TRACE(handedOver);
        // A fresh package for each run, because lists and issues left by the run before would hide
        // what this one does.
        Package package = openBytes(bytes);
        PartReadAhead ahead(package);
        for (const QString& name : slides) {
            std::optional<OpcRelationships> list;
            // Problems of this early read are collected here and not in the package. They go along
            // with the list, so that the package can record them when the slide's turn comes.
            std::vector<PackageIssue> issues;
            try {
                if (handedOver)
                    list = package.opc()->readRelationships(name, issues);
            } catch (const PackageRejected&) {
                // As the reader does: relationships that do not read are left to a helper.
            }
            // There is no list if nothing was handed over in this run, or if the read was refused
            // as for slide 5. Both then go to the queue, so every slide is either handed over or
            // queued.
            if (list)
                ahead.addReadRelationships(name, std::move(*list), std::move(issues));
            else
                ahead.addRelationships(name);
            ahead.addXml(name);
        }
        // Started after everything has been queued. With 0 helpers no thread does any work, and
        // the results still have to be the same.
        ahead.start(helpers);
        const QStringList read = readSlides(
            slides, [&](const QString& name) -> const OpcRelationships& { return ahead.relationships(name); },
            [&](const QString& name) { return ahead.readXml(name); });
        EXPECT_EQ(read, expected);
        // Equal lists mean equal order as well: issues have to come in the order of the reader's
        // calls, whichever helper finishes first.
        EXPECT_EQ(package.issues(), inPlace.issues());
        EXPECT_TRUE(ahead.unqueuedRelationships().isEmpty());
    }
}

TEST(Package, ZipWithBothContentTypesAndMimetypeIsOpc)
{
    Files f = minimalPptx();
    // The mimetype comes first and names a real presentation type, so the package would pass for
    // ODF if the content types did not decide.
    f.insert(f.begin(), {QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.presentation"});
    EXPECT_EQ(openBytes(zipOf(f)).kind(), PackageKind::opc);
}

namespace {

// An entry for the package itself is always there, so a manifest lists one entry more than is
// passed in.
QByteArray manifest(const QByteArray& entries)
{
    return "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
           "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.presentation\"/>"
        + entries + "</manifest:manifest>";
}

QByteArray fileEntry(const char* path, const char* type = "text/xml")
{
    return QByteArray("<manifest:file-entry manifest:full-path=\"") + path + "\" manifest:media-type=\"" + type + "\"/>";
}

// Tests change entry 0 as the mimetype, entry 1 as the content and the last one as the manifest.
// The mimetype has to stay first, or opening records an issue.
Files minimalOdp()
{
    return {
        {QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.presentation"},
        {QStringLiteral("content.xml"), "<office:document-content/>"},
        {QStringLiteral("META-INF/manifest.xml"), manifest(fileEntry("content.xml"))},
    };
}

} // namespace

TEST(Package, OpensAMinimalOdp)
{
    Package p = openBytes(zipOf(minimalOdp()));
    EXPECT_EQ(p.kind(), PackageKind::odf);
    ASSERT_TRUE(p.odf());
    EXPECT_EQ(p.odf()->mimetype, "application/vnd.oasis.opendocument.presentation");
    // The first entry is the one for the package itself, which manifest() adds; the content comes
    // second.
    ASSERT_EQ(p.odf()->entries.size(), 2u);
    EXPECT_EQ(p.odf()->entries[1], (OdfManifestEntry{QStringLiteral("content.xml"), QStringLiteral("text/xml")}));
    EXPECT_TRUE(p.issues().empty());
    EXPECT_TRUE(p.isXmlEntry(u"content.xml"));
    EXPECT_FALSE(p.contains(u"Content.xml")); // no letter-case aliases outside OPC
}

TEST(Package, OdfProblemsAndIssues)
{
    struct Case {
        const char* what;
        std::function<void(Files&)> change;
        PackageProblem problem;
        QString entry;
    };
    // An ODF type of another kind is refused as notPresentation, and a type from outside ODF as
    // wrongMimetype. A missing mimetype or manifest is reported by the name it would have. An
    // encrypted entry or a bad path is reported by the path in the manifest, not as a fault of the
    // manifest part.
    const std::vector<Case> cases{
        {"text document", [](Files& f) { f[0].second = "application/vnd.oasis.opendocument.text"; },
         PackageProblem::notPresentation, QStringLiteral("mimetype")},
        {"zip mimetype", [](Files& f) { f[0].second = "application/zip"; }, PackageProblem::wrongMimetype,
         QStringLiteral("mimetype")},
        {"long mimetype", [](Files& f) { f[0].second = QByteArray(257, 'a'); }, PackageProblem::wrongMimetype,
         QStringLiteral("mimetype")},
        {"no mimetype", [](Files& f) { f.erase(f.begin()); }, PackageProblem::wrongMimetype,
         QStringLiteral("mimetype")},
        {"no manifest", [](Files& f) { f.pop_back(); }, PackageProblem::missingManifest,
         QStringLiteral("META-INF/manifest.xml")},
        {"not a manifest", [](Files& f) { f.back().second = "<other/>"; }, PackageProblem::missingManifest,
         QStringLiteral("META-INF/manifest.xml")},
        {"encrypted entry", [](Files& f) {
             f.back().second = manifest(
                 "<manifest:file-entry manifest:full-path=\"content.xml\"><manifest:encryption-data/></manifest:file-entry>");
         }, PackageProblem::encrypted, QStringLiteral("content.xml")},
        {"unsafe path", [](Files& f) { f.back().second = manifest(fileEntry("../escape.xml")); },
         PackageProblem::unsafeName, QStringLiteral("../escape.xml")},
    };
    for (const Case& c : cases) {
        Files f = minimalOdp();
        c.change(f);
        std::optional<QString> entry;
        EXPECT_EQ(openProblem(zipOf(f), &entry), c.problem) << c.what;
        EXPECT_EQ(entry, c.entry) << c.what;
    }

    Files f = minimalOdp();
    // After the swap the mimetype is in second place but still stored, because zipOf() goes by its
    // name and not by its position. Only the issue about its place is expected.
    std::swap(f[0], f[1]); // mimetype stored but not first
    // Has to come before the entries added below, while the manifest is still the last one. It
    // lists a folder, which is there as an entry, and a file that is not.
    f.back().second = manifest(fileEntry("content.xml") + fileEntry("Pictures/", "") + fileEntry("missing.xml"));
    f.push_back({QStringLiteral("styles.xml"), "<s/>"});
    f.push_back({QStringLiteral("Pictures/"), QByteArray()});
    Package p = openBytes(zipOf(f));
    EXPECT_TRUE(hasIssue(p, PackageIssueKind::mimetypeNotFirst, QStringLiteral("mimetype")));
    EXPECT_FALSE(hasIssue(p, PackageIssueKind::mimetypeCompressed, QStringLiteral("mimetype")));
    EXPECT_TRUE(hasIssue(p, PackageIssueKind::manifestMissingEntry, QStringLiteral("missing.xml")));
    EXPECT_FALSE(hasIssue(p, PackageIssueKind::manifestMissingEntry, QStringLiteral("Pictures/")));
    EXPECT_TRUE(hasIssue(p, PackageIssueKind::manifestUnlistedEntry, QStringLiteral("styles.xml")));
    // The mimetype and the manifest are not listed either, and the exact count shows that they are
    // not reported for it.
    EXPECT_EQ(p.issues().size(), 3u);
}

TEST(Package, OpeningAFileAndClosingIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("deck.pptx"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(zipOf(minimalPptx()));
    // Closing writes out what is still buffered, so the package and the size compared below see
    // the whole file.
    file.close();

    Package p = openPackageFile(path);
    EXPECT_EQ(p.sourceLength(), QFileInfo(path).size());
    EXPECT_TRUE(FileIdentity::matchesFile(path, p.identity()));
    p.close();
    // Reading after close() is an error of the caller and throws a logic_error, not a
    // PackageRejected, which speaks about the content of a file.
    EXPECT_THROW((void)p.readBytes(u"ppt/presentation.xml"), std::logic_error);

    QFile broken(path);
    // Opening for writing only empties the file first, so nothing of the zip is left behind the
    // new text.
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a zip at all");
    broken.close();
    EXPECT_THROW((void)openPackageFile(path), PackageRejected);
    // A file that cannot be opened is reported as an error of the system, so callers can tell it
    // from a file whose content is refused.
    EXPECT_THROW((void)openPackageFile(dir.filePath(QStringLiteral("missing.pptx"))), std::system_error);
}

// A package on a file holds its XML parts and then its other entries, smallest
// first, as long as together they come to at most the budget: what it holds
// still reads as it was after another program wrote over the file in place.
TEST(Package, HeldEntriesAreTheXmlPartsThenTheSmallestOthersWithinTheBudget)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("deck.pptx"));
    // The step of 7 runs through all 256 byte values before it repeats, and the seed makes each
    // picture start elsewhere, so bytes of a wrong entry or offset do not match.
    const auto bytesOf = [](int size, char seed) {
        QByteArray bytes(size, '\0');
        for (int i = 0; i < size; ++i)
            bytes[i] = char(seed + i * 7);
        return bytes;
    };
    // The pictures are neither in order of size nor in order of name, so holding them in the order
    // of their entries would give other results than those expected.
    const QStringList media{QStringLiteral("ppt/media/c.png"), QStringLiteral("ppt/media/a.png"),
                            QStringLiteral("ppt/media/b.png")};
    const std::vector<QByteArray> mediaBytes{bytesOf(900, 'c'), bytesOf(100, 'a'), bytesOf(300, 'b')};
    Files files = minimalPptx();
    for (int i = 0; i < media.size(); ++i)
        files.emplace_back(media[i], mediaBytes[size_t(i)]);
    // The pictures are stored, so the space each takes in the file follows its size and keeps the
    // order a, b, c from smallest to largest.
    const QByteArray zip = zipOf(files, media);
    // Opened for reading and writing, the file is not emptied first: its bytes are replaced in
    // place, and with the same number of bytes its size stays the same. A failed assertion leaves
    // only this function, not the test.
    const auto writeFile = [&](const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    writeFile(zip);

    // Counts from the local header to the end of the room for the data, so it is more than the
    // size of the content. A missing entry gives -1, which the assertions below catch.
    const auto spanOf = [](const Package& p, const QString& name) {
        const ZipEntry* e = p.entry(name);
        return e ? e->dataLimit - e->localHeaderOffset : int64_t(-1);
    };
    int64_t a = 0;
    int64_t b = 0;
    int64_t c = 0;
    {
        // A block of its own, so that this package is gone before the file is written again.
        const Package p = openPackageFile(path);
        a = spanOf(p, media[1]);
        b = spanOf(p, media[2]);
        c = spanOf(p, media[0]);
        // The budgets below are sums of these spans, and the cases make sense only if a, b and c
        // grow in this order.
        ASSERT_GT(a, 100);
        ASSERT_GT(b, a);
        ASSERT_GT(c, b);
    }
    struct Case {
        const char* name;
        int64_t budget;
        std::vector<bool> held; // c, a, b
    };
    // Entries that fill the budget exactly still fit. If a and b took 150 and 350 bytes, 500 would
    // hold both and 499 only a. The XML parts are held in every case, even with a - 1, so here the
    // pictures alone are measured against the budget.
    const std::vector<Case> cases{
        {"room for all", a + b + c, {true, true, true}},
        {"room for the two smallest exactly", a + b, {false, true, true}},
        {"a byte short of the two smallest", a + b - 1, {false, true, false}},
        {"room for none", a - 1, {false, false, false}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Puts the zip back, since the case before left the file full of other bytes.
        writeFile(zip);
        Package p = openPackageFile(path);
        p.holdEntries(test.budget);
        for (const auto& [name, bytes] : minimalPptx())
            EXPECT_TRUE(p.holdsEntry(*p.entry(name))) << name.toStdString();
        for (int i = 0; i < media.size(); ++i)
            EXPECT_EQ(p.holdsEntry(*p.entry(media[i])), test.held[size_t(i)]) << media[i].toStdString();
        // Has the length of the zip, so the size of the file gives no hint that it was changed.
        // From here on, correct bytes can only come from what the package holds.
        writeFile(QByteArray(zip.size(), 'x'));
        // Only the pictures that are held are read; the bytes of the others are lost with the old
        // content of the file.
        for (int i = 0; i < media.size(); ++i)
            if (test.held[size_t(i)]) {
                EXPECT_EQ(p.readBytes(media[i]), mediaBytes[size_t(i)]) << "read after the file was written over";
            }
        // The presentation part is read in every case, also in the one where no picture fits.
        EXPECT_EQ(p.readBytes(u"ppt/presentation.xml"), minimalPptx()[2].second);
    }
}

} // namespace package_test
