/*
 * Checks the PowerPoint XML helpers: loose integer parsing, lookups by namespace, two partial tree
 * walks, relationship attributes and types, and the fixed identifier tables. Most tree tests build
 * a small document from a string, substituting namespace URIs for the numbered placeholders, and
 * then query it through the helpers. The two walk tests parse through a separate route that leaves
 * deep elements unbuilt, so they can also prove what a walk did not touch. Tests share only
 * constants, apart from one that changes the process locale and has to put it back.
 */
#include "formats/pptx/pptx_xml.h"

#include "xml_test_support.h"

#include <QStringList>

#include <clocale>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace pptx_xml_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;

namespace {

const QString kP = QStringLiteral("http://schemas.openxmlformats.org/presentationml/2006/main");
const QString kA = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");
const QString kR = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
// The Strict URIs name the same vocabularies as the three above but are different strings, so a
// comparison of namespaces must tell them apart.
const QString kStrictP = QStringLiteral("http://purl.oclc.org/ooxml/presentationml/main");
const QString kStrictA = QStringLiteral("http://purl.oclc.org/ooxml/drawingml/main");
const QString kStrictR = QStringLiteral("http://purl.oclc.org/ooxml/officeDocument/relationships");

// Dereferences each pointer without a check, so the vector must hold no nulls. Prefixes are
// dropped and order is kept.
QStringList localNames(const std::vector<XElement*>& elements)
{
    QStringList out;
    for (auto* e : elements)
        out << e->localName().toString();
    return out;
}

// Read as a large part is: elements three levels down keep their children
// unbuilt until something asks for them.
XmlPart readAsLargePart(const QString& text)
{
    // The same text is encoded for both arguments, so the decoded source and the packed bytes
    // describe one document.
    return XmlPart::parse(QStringLiteral("s.xml"), XmlSourceText::decode(text.toUtf8(), QStringLiteral("s.xml")),
                          PackedBytes(text.toUtf8()), FormatLimits::defaults, 1);
}

using Visit = void (*)(const XElement&, const std::function<bool(const XElement&)>&);

// Takes the walk as a plain function pointer, so both visitors can be run through one recorder.
// The result holds local names in the order of the callbacks, which lets a test compare the whole
// route as one joined string.
QStringList namesVisited(Visit walk, const XElement& root)
{
    QStringList seen;
    // Answering true each time keeps the walk going to its end; a false would cut the list short.
    walk(root, [&seen](const XElement& e) {
        seen << e.localName().toString();
        return true;
    });
    return seen;
}

} // namespace

// Surrounding blanks are ignored, but the rest must be a number in full: "12px" and "1e" give
// nothing rather than 12 or 1. Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3,
// while 0.49 gives 0. An absent result is distinct from a parsed zero.
TEST(PptxXml, ParseLooseIntReadsIntegersHexAndRoundedReals)
{
    struct Case {
        const char16_t* text;
        std::optional<int64_t> expected;
    };
    // The limit on reals lies between 9e15, accepted, and 9.1e15, refused, although both fit in 64
    // bits. The twenty-digit integer exceeds the 64-bit maximum of about 9.22e18 and is refused
    // rather than wrapped or clamped.
    const Case cases[] = {
        {u"12", 12},
        {u"  -7\t", -7},
        {u"+5", 5},
        {u"0x1F", 31},
        {u"0xff", 255},
        {u"1e3", 1000},
        {u"2.5", 3},
        {u"-2.5", -3},
        {u"0.49", 0},
        {u".5", 1},
        {u"9e15", int64_t(9000000000000000)},
        {u"-9e15", -int64_t(9000000000000000)},
        // Whole integers are taken as they are, beyond the limit of reals.
        {u"9100000000000000", int64_t(9100000000000000)},
        {u"9.1e15", std::nullopt},
        {u"99999999999999999999", std::nullopt},
        {u"NaN", std::nullopt},
        {u"Infinity", std::nullopt},
        {u"-inf", std::nullopt},
        {u"", std::nullopt},
        {u"   ", std::nullopt},
        {u"word", std::nullopt},
        {u"12px", std::nullopt},
        {u"0x", std::nullopt},
        {u"0xG1", std::nullopt},
        {u"1,5", std::nullopt},
        {u"1e", std::nullopt},
        // Too small for a double is still a finite real: zero.
        {u"1e-400", 0},
        {u"-0.000001e-999999999999999999999", 0},
        {u"1e400", std::nullopt},
        {u"0.0001e400", std::nullopt},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(parseLooseInt(text), c.expected) << text.toStdString();
    }
    // The parameter is itself optional, so the result of an attribute lookup can be passed
    // straight in and a missing attribute yields no number.
    EXPECT_EQ(parseLooseInt(std::nullopt), std::nullopt);
}

// The walk reports a text body or table element itself but nothing beneath it: tbl and txBody
// appear in the list, tr and p do not. The starting element is not reported either.
TEST(PptxXml, VisitingOutsideTextSkipsTextBodiesAndTablesAndLeavesThemUnread)
{
    const QString text = QStringLiteral("<p:spTree xmlns:p=\"%1\" xmlns:a=\"%2\"><p:graphicFrame><a:graphic>"
                                        "<a:graphicData><a:tbl><a:tr><a:tc><a:txBody><a:p/></a:txBody></a:tc></a:tr>"
                                        "</a:tbl></a:graphicData></a:graphic></p:graphicFrame><p:sp><p:spPr><a:ln/>"
                                        "</p:spPr><p:txBody><a:p><a:r><a:t>x</a:t></a:r></a:p></p:txBody>"
                                        "<p:extLst><p:ext/></p:extLst></p:sp></p:spTree>")
                             .arg(kP, kA);
    XmlPart part = readAsLargePart(text);
    EXPECT_EQ(namesVisited(visitOutsideText, *part.root()).join(u' '),
              u"graphicFrame graphic graphicData tbl sp spPr ln txBody extLst ext");
    // The paragraph lies where a large part's reading leaves children unbuilt.
    const XElement* paragraph = aChild(pChild(pChild(part.root(), u"sp"), u"txBody"), u"p");
    ASSERT_NE(paragraph, nullptr);
    // Must follow the walk above. The lookup opens the paragraph's ancestors but not the
    // paragraph, so built children here would mean that the walk had gone into the text body.
    EXPECT_FALSE(paragraph->childrenBuilt());

    // A visit that answers false is the last.
    int visits = 0;
    visitOutsideText(*part.root(), [&visits](const XElement& e) {
        ++visits;
        return e.localName() != u"graphicData";
    });
    // The three are graphicFrame, graphic and graphicData, the refused element being counted too.
    // The sibling sp is not reached, so false ends the whole walk and not just the current branch.
    EXPECT_EQ(visits, 3);
}

// Here the skipped element is left out altogether: cSld is reported but spTree is not, unlike tbl
// and txBody in the other walk. The AlternateContent and Choice wrappers are reported and passed
// through, so a timing inside them is still found.
TEST(PptxXml, VisitingOutsideTheShapeTreeReadsTheTimingWrappedOrNotAndNoShape)
{
    const QString text = QStringLiteral("<p:sld xmlns:p=\"%1\" xmlns:a=\"%2\" xmlns:mc=\"urn:mc\"><p:cSld><p:spTree>"
                                        "<p:sp><p:nvSpPr><p:cNvPr id=\"2\"/></p:nvSpPr></p:sp></p:spTree></p:cSld>"
                                        "<mc:AlternateContent><mc:Choice><p:timing><p:spTgt spid=\"2\"/></p:timing>"
                                        "</mc:Choice></mc:AlternateContent><p:extLst/></p:sld>")
                             .arg(kP, kA);
    XmlPart part = readAsLargePart(text);
    EXPECT_EQ(namesVisited(visitOutsideShapeTree, *part.root()).join(u' '),
              u"cSld AlternateContent Choice timing spTgt extLst");
    const XElement* shape = pChild(pChild(pChild(part.root(), u"cSld"), u"spTree"), u"sp");
    ASSERT_NE(shape, nullptr);
    // The shape is three levels below the root, where this reading defers children, so the flag
    // shows whether the walk entered it.
    EXPECT_FALSE(shape->childrenBuilt());
}

TEST(PptxXml, ParseLooseIntIgnoresTheProcessLocale)
{
    // A comma-decimal locale must not change how "2.5" reads.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string behind the returned pointer.
    const std::string saved = old ? old : "C";
    // The second locale is tried only if the first is not installed. A failed setlocale changes
    // nothing, so skipping here needs no restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "pt_BR.UTF-8"))
        GTEST_SKIP() << "no comma-decimal locale installed";
    const auto dot = parseLooseInt(QStringLiteral("2.5"));
    const auto comma = parseLooseInt(QStringLiteral("2,5"));
    // Both results are taken before this restore and checked after it, so a failing expectation
    // cannot leave the comma locale set for later tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(dot, 3);
    EXPECT_EQ(comma, std::nullopt);
}

TEST(PptxXml, ElementsMatchByNamespaceNotByPrefix)
{
    // PresentationML is bound to x and the usual p to something else. The tags have no whitespace
    // between them, so the second child node, fetched by index below, is p:cSld.
    const auto part = parseText(QStringLiteral(
        "<x:sld xmlns:x=\"%1\" xmlns:p=\"urn:other\" xmlns:d=\"%2\">"
        "<x:cSld/><p:cSld/><d:solidFill/><d:ln/><d:solidFill/></x:sld>")
                                    .arg(kP, kA));
    XElement* root = part.root();
    EXPECT_TRUE(isP(root, u"sld"));
    EXPECT_FALSE(isA(root, u"sld"));
    // The namespace fits but the local name does not; both have to match.
    EXPECT_FALSE(isP(root, u"cSld"));

    XElement* cSld = pChild(root, u"cSld");
    ASSERT_NE(cSld, nullptr);
    EXPECT_EQ(cSld->name(), u"x:cSld");
    EXPECT_TRUE(isP(cSld, u"cSld"));

    // p: bound to another namespace is not PresentationML.
    const auto* impostor = root->childNodes()[1]->tryAs<XElement>();
    ASSERT_NE(impostor, nullptr);
    EXPECT_FALSE(isP(impostor, u"cSld"));

    EXPECT_NE(aChild(root, u"ln"), nullptr);
    EXPECT_EQ(aChild(root, u"cSld"), nullptr);
    // Both fills are gathered even though ln stands between them.
    EXPECT_EQ(aChildren(root, u"solidFill").toVector().size(), 2u);
}

TEST(PptxXml, StrictNamespacesAreNotTakenForTransitionalOnes)
{
    // A Strict package is refused as a whole before its parts are read; its
    // URIs must never slip through as the Transitional vocabulary.
    const auto part = parseText(QStringLiteral(
        "<p:sld xmlns:p=\"%1\" xmlns:a=\"%2\" xmlns:r=\"%3\">"
        "<p:cSld r:id=\"rId1\"><a:solidFill/></p:cSld></p:sld>")
                                    .arg(kStrictP, kStrictA, kStrictR));
    XElement* root = part.root();
    EXPECT_FALSE(isP(root, u"sld"));
    EXPECT_EQ(pChild(root, u"cSld"), nullptr);
    // Reached by position, without a namespace, so the empty results below come from the Strict
    // URIs and not from a missing element.
    XElement* cSld = root->firstElement();
    ASSERT_NE(cSld, nullptr);
    EXPECT_EQ(aChild(cSld, u"solidFill"), nullptr);
    EXPECT_EQ(cSld->relationshipAttr(u"id"), std::nullopt);
}

// Lookups accept a null parent and pass the absence on. Nested calls such as pChild(pChild(root,
// ...), ...) depend on this, needing one null check at the end instead of one per step.
TEST(PptxXml, MissingElementsGiveNothing)
{
    EXPECT_EQ(pChild(nullptr, u"cSld"), nullptr);
    EXPECT_EQ(aChild(nullptr, u"ln"), nullptr);
    EXPECT_TRUE(aChildren(nullptr, u"ln").empty());
    EXPECT_FALSE(isP(nullptr, u"sld"));
    EXPECT_FALSE(isA(nullptr, u"ln"));
    EXPECT_EQ(nonVisualOf(nullptr), nullptr);
}

TEST(PptxXml, NonVisualPropertiesAreFoundWhereverTheyStand)
{
    const auto part = parseText(QStringLiteral(
        "<p:sp xmlns:p=\"%1\" xmlns:a=\"%2\"><a:nvThing/><p:spPr/><p:nvSpPr id=\"first\"/>"
        "<p:nvPicPr/></p:sp>")
                                    .arg(kP, kA));
    // a:nvThing comes first but is in the drawing namespace, and spPr is passed over. Of the two
    // remaining candidates the earlier one, nvSpPr, is returned.
    XElement* nv = nonVisualOf(part.root());
    ASSERT_NE(nv, nullptr);
    EXPECT_EQ(nv->name(), u"p:nvSpPr");

    const auto none = parseText(QStringLiteral("<p:sp xmlns:p=\"%1\"><p:spPr/></p:sp>").arg(kP));
    EXPECT_EQ(nonVisualOf(none.root()), nullptr);
}

TEST(PptxXml, RelationshipAttributesComeFromTheirNamespaceOrAMemoryPrefix)
{
    const auto part = parseText(QStringLiteral(
        "<p:pic xmlns:p=\"%1\" xmlns:r=\"%2\"><p:blip embed=\"plain\"/><p:blip r:embed=\"rId7\"/></p:pic>")
                                    .arg(kP, kR));
    const auto blips = part.root()->elements(kP, u"blip").toVector();
    // Stops the test on a wrong count, since the lines below index both entries.
    ASSERT_EQ(blips.size(), 2u);
    EXPECT_EQ(blips[0]->relationshipAttr(u"embed"), std::nullopt);
    EXPECT_EQ(blips[0]->attr(u"embed"), QStringLiteral("plain"));
    EXPECT_EQ(blips[1]->relationshipAttr(u"embed"), QStringLiteral("rId7"));
    // Read from a part, a prefixed attribute is not an unqualified one.
    EXPECT_EQ(blips[1]->attr(u"embed"), std::nullopt);

    // This element is built by hand with no declaration for r, so the prefix alone has to identify
    // the relationship attribute.
    XElement inMemory(QStringLiteral("a:blip"), QString(), {{QStringLiteral("r:embed"), QStringLiteral("rId3")}});
    EXPECT_EQ(inMemory.relationshipAttr(u"embed"), QStringLiteral("rId3"));
    // xmlns:embed also has a prefix and the local part embed, but it is a namespace declaration
    // and must not be returned as a relationship id.
    XElement declaration(QStringLiteral("a:blip"), QString(), {{QStringLiteral("xmlns:embed"), QStringLiteral("urn:x")}});
    EXPECT_EQ(declaration.relationshipAttr(u"embed"), std::nullopt);
}

TEST(PptxXml, DescendantsWalkDepthFirstInDocumentOrder)
{
    const auto part = parseText(QStringLiteral(
        "<r><a><b/>text<c><d/></c></a><e/><!--x--></r>"));
    // A parent comes before its children, so c precedes d, and e follows all of a's subtree. The
    // root, the text and the XML comment are left out.
    EXPECT_EQ(localNames(part.root()->descendants().toVector()),
              (QStringList{"a", "b", "c", "d", "e"}));
    XElement* b = part.root()->firstElement()->firstElement();
    EXPECT_TRUE(b->descendants().toVector().empty());
}

TEST(PptxXml, NotesKeyPrefixesTheSlideId)
{
    EXPECT_EQ(notesKey(u"s_abc"), QStringLiteral("notes:s_abc"));
    // The prefix "notes:" is six characters long, so dropping six gives back the slide id.
    EXPECT_EQ(notesKey(u"s_abc").mid(6), QStringLiteral("s_abc"));
}

TEST(PptxXml, RelationshipTypesByEnding)
{
    EXPECT_TRUE(PptxRelationshipTypes::isComments(PptxRelationshipTypes::comments));
    // A different base URI with the same ending still counts as comments, whereas commentAuthors
    // below merely begins its last segment alike.
    EXPECT_TRUE(PptxRelationshipTypes::isComments(
        u"http://schemas.microsoft.com/office/2018/10/relationships/comments"));
    EXPECT_FALSE(PptxRelationshipTypes::isComments(
        u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/commentAuthors"));
    EXPECT_TRUE(PptxRelationshipTypes::isVmlDrawing(
        u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/vmlDrawing"));
    // The bare word is refused, so a type needs more than the final name to match.
    EXPECT_FALSE(PptxRelationshipTypes::isVmlDrawing(u"vmlDrawing"));
}

// own builds an identifier from a number and ownNumber reads it back: 26 gives the diagram
// annotation identifier, which gives 26 again.
TEST(PptxXml, OwnExtensionIdentifiersFormOneFamily)
{
    EXPECT_EQ(PptxExtensionUris::own(18), PptxExtensionUris::chartLegend);
    EXPECT_EQ(PptxExtensionUris::own(26), PptxExtensionUris::diagramAnnotation);
    EXPECT_EQ(PptxExtensionUris::own(1), QStringLiteral("{5E1D4C5A-0F15-4A7B-9C3E-4B7E20000001}"));
    EXPECT_EQ(PptxExtensionUris::ownNumber(PptxExtensionUris::diagramAnnotation), 26);
    // The leading digits are the family's, but the ending AB yields no number, so a matching start
    // is not enough.
    EXPECT_EQ(PptxExtensionUris::ownNumber(u"{5E1D4C5A-0F15-4A7B-9C3E-4B7E200000AB}"), std::nullopt);
    EXPECT_EQ(PptxExtensionUris::ownNumber(PptxExtensionUris::creationId), std::nullopt);
}

TEST(PptxXml, GraphicDataKindsByNamespace)
{
    EXPECT_EQ(graphicDataKindOf(u"http://schemas.openxmlformats.org/drawingml/2006/table"), GraphicDataKind::table);
    EXPECT_EQ(graphicDataKindOf(u"http://schemas.openxmlformats.org/drawingml/2006/chart"), GraphicDataKind::chart);
    EXPECT_EQ(graphicDataKindOf(u"http://schemas.openxmlformats.org/drawingml/2006/diagram"),
              GraphicDataKind::diagram);
    EXPECT_EQ(graphicDataKindOf(u"http://schemas.openxmlformats.org/presentationml/2006/ole"),
              GraphicDataKind::oleObject);
    // The Strict chart URI falls to other, in line with Strict names not being recognised
    // elsewhere.
    EXPECT_EQ(graphicDataKindOf(u"http://purl.oclc.org/ooxml/drawingml/chart"), GraphicDataKind::other);
}

TEST(PptxXml, WrittenPrefixesAreDistinctAndOmitUnboundNamespaces)
{
    QStringList prefixes;
    for (const auto& binding : PptxNamespaces::writtenPrefixes()) {
        // Tested before the prefix is added; in the reverse order each prefix would find itself
        // and fail.
        EXPECT_FALSE(prefixes.contains(binding.prefix)) << binding.prefix.toStdString();
        prefixes << binding.prefix;
        EXPECT_NE(binding.namespaceUri, PptxNamespaces::dgm);
        EXPECT_NE(binding.namespaceUri, PptxNamespaces::dsp);
        EXPECT_NE(binding.namespaceUri, PptxNamespaces::table);
        EXPECT_NE(binding.namespaceUri, PptxNamespaces::ole);
    }
    // These two also guard against an empty table, for which the loop above would check nothing
    // and pass.
    EXPECT_TRUE(prefixes.contains("p159"));
    EXPECT_TRUE(prefixes.contains("pellavo"));
}

} // namespace pptx_xml_test
