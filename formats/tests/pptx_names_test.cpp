/*
 * Checks how PptxNames turns a namespace URI into a prefix and builds elements with qualified
 * names. It works in two ways: without a root it picks prefixes from its own cache and touches no
 * tree; given a part's root it reuses the prefixes declared there and adds a declaration to that
 * root for a namespace it lacks. The tests with a root parse a small slide through partDeclaring,
 * ask for prefixes, then look at the root's declarations, the part's changed flag or the written
 * text.
 */
#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_xml.h"

#include "xml_test_support.h"

#include <QStringList>

namespace pptx_names_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;

namespace {

// No usual prefix exists for this URI, so asking for it leads to a numbered one unless a root
// already binds it.
const QString kOtherUri = QStringLiteral("urn:example:other");

// A slide root declaring the given namespaces, plus p for its own name.
XmlPart partDeclaring(const QString& declarations)
{
    // Both values go into one arg call, so a percent sign inside the declarations is not taken for
    // a placeholder.
    return parseText(QStringLiteral("<p:sld xmlns:p=\"%1\" %2><p:cSld/></p:sld>").arg(PptxNamespaces::p, declarations));
}

// The names of the root's namespace declarations, in order.
QStringList declarationsOf(const XElement& element)
{
    QStringList names;
    // A default declaration, plain xmlns without a prefix, would be listed too.
    for (const auto& attribute : element.attributes())
        if (attribute.name().startsWith(u"xmlns"))
            names << attribute.name();
    return names;
}

} // namespace

TEST(PptxNames, FreshPartsUseTheUsualPrefixes)
{
    const struct {
        QString uri;
        QString prefix;
    } cases[] = {
        {PptxNamespaces::p, "p"},     {PptxNamespaces::a, "a"},       {PptxNamespaces::r, "r"},
        {PptxNamespaces::mc, "mc"},   {PptxNamespaces::p14, "p14"},   {PptxNamespaces::a14, "a14"},
        {PptxNamespaces::a16, "a16"}, {PptxNamespaces::adec, "adec"},
    };
    // New names for each row make every prefix the answer to a first question, independent of the
    // rows before.
    for (const auto& c : cases) {
        PptxNames names;
        EXPECT_EQ(names.prefixOf(c.uri), c.prefix) << c.uri.toStdString();
        EXPECT_EQ(names.qualify(c.uri, u"x"), c.prefix + ":x");
    }
    PptxNames names;
    EXPECT_EQ(names.r(u"id"), "r:id");
    EXPECT_EQ(names.r(u"embed"), "r:embed");
}

TEST(PptxNames, UnknownNamespacesAreNumberedByTheCacheSize)
{
    PptxNames names;
    EXPECT_EQ(names.prefixOf(PptxNamespaces::a), "a");
    EXPECT_EQ(names.prefixOf(PptxNamespaces::p), "p");
    // The number is how many namespaces are cached already: a and p give ns2, and with this one
    // added the next unknown namespace gets ns3.
    EXPECT_EQ(names.prefixOf(kOtherUri), "ns2");
    EXPECT_EQ(names.prefixOf(PptxNamespaces::c), "ns3");
    // The first answer stays, however the cache grew since.
    EXPECT_EQ(names.prefixOf(kOtherUri), "ns2");

    PptxNames empty;
    EXPECT_EQ(empty.prefixOf(kOtherUri), "ns0");
}

TEST(PptxNames, ElementsCarryNameNamespaceAttributesAndChildrenInOrder)
{
    PptxNames names;
    auto child = names.a(u"alpha", {{"val", "50000"}});
    auto colour = names.a(u"srgbClr", {{"val", "00FF80"}, {"xmlns:x", kOtherUri}}, {child});
    EXPECT_EQ(colour->name(), "a:srgbClr");
    EXPECT_EQ(colour->namespaceUri(), PptxNamespaces::a);
    // A built element has no place in a source text, hence -1.
    EXPECT_EQ(colour->start(), -1);
    EXPECT_EQ(child->parent(), colour.get());
    EXPECT_EQ(colour->toXmlString(),
              "<a:srgbClr val=\"00FF80\" xmlns:x=\"urn:example:other\"><a:alpha val=\"50000\"/></a:srgbClr>");

    // Attribute names are written as given, so a prefixed one must be qualified with r first.
    auto link = names.element(PptxNamespaces::a, u"hlinkClick", {{names.r(u"id"), "rId3"}, {"action", "x"}});
    EXPECT_EQ(link->toXmlString(), "<a:hlinkClick r:id=\"rId3\" action=\"x\"/>");

    auto shape = names.p(u"sp");
    EXPECT_EQ(shape->name(), "p:sp");
    EXPECT_EQ(shape->namespaceUri(), PptxNamespaces::p);
    EXPECT_EQ(shape->childCount(), 0u);
}

// Elements of a fresh part point to one kept text per qualified name, found
// again whatever other names came between, and keep it after the names die.
TEST(PptxNames, FreshPartElementsShareOneTextPerName)
{
    // Built from characters and a length, the string owns a separate buffer. The lookup must
    // therefore compare the URI's content, not its address.
    const QString otherCopy(kOtherUri.data(), kOtherUri.size()); // the same URI in another string
    // Row order matters: p and a are cached before kOtherUri, which makes its prefix ns2.
    const struct {
        const QString* uri;
        QString local;
        QString name;
    } cases[] = {
        {&PptxNamespaces::p, "cTn", "p:cTn"},  {&PptxNamespaces::a, "cTn", "a:cTn"},
        {&PptxNamespaces::p, "cxn", "p:cxn"},  {&PptxNamespaces::p, "cTn", "p:cTn"},
        {&kOtherUri, "cTn", "ns2:cTn"},       {&otherCopy, "cTn", "ns2:cTn"},
        {&PptxNamespaces::p, "par", "p:par"},
    };
    XElementPtr list;
    QString expected;
    {
        PptxNames names;
        std::vector<XNodePtr> children;
        std::vector<const QString*> texts;
        // The second round asks for every name again after all the others came between.
        for (int round = 0; round < 2; ++round) {
            for (const auto& c : cases) {
                auto e = names.element(*c.uri, c.local, {{"n", QString::number(children.size())}});
                EXPECT_EQ(e->name(), c.name);
                EXPECT_EQ(e->namespaceUri(), *c.uri);
                expected += u'<' + c.name + QStringLiteral(" n=\"") + QString::number(children.size()) + "\"/>";
                // The address is compared later, which works because children keeps the elements
                // alive and no address can be reused meanwhile.
                texts.push_back(&e->name());
                children.push_back(e);
            }
        }
        const size_t n = std::size(cases);
        // Index j runs over both rounds and j % n finds its row. Rows 0 and 3 are both p:cTn and
        // must share one text; row 1, a:cTn, must not.
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < 2 * n; ++j)
                EXPECT_EQ(texts[i] == texts[j], cases[i].name == cases[j % n].name) << i << ' ' << j;
        // The list outlives names, so writing it below reads names whose maker is gone.
        list = names.p(u"list", {}, std::move(children));
    }
    EXPECT_EQ(list->toXmlString(), "<p:list>" + expected + "</p:list>");
}

TEST(PptxNames, FreshPartsDeclareNothing)
{
    auto part = partDeclaring(QString());
    // Without a root the writer declares; the tree seen elsewhere is not touched.
    PptxNames names;
    (void)names.prefixOf(PptxNamespaces::p14);
    (void)names.prefixOf(kOtherUri);
    EXPECT_EQ(names.root(), nullptr);
    EXPECT_FALSE(part.changed());
}

TEST(PptxNames, AnExistingPartKeepsItsOwnPrefixes)
{
    // The part binds the a namespace to d, and its own choice must win over the usual prefix.
    auto part = partDeclaring(QStringLiteral("xmlns:d=\"%1\" xmlns:o=\"%2\"").arg(PptxNamespaces::a, kOtherUri));
    PptxNames names(part.root());
    auto fill = names.a(u"solidFill");
    EXPECT_EQ(fill->name(), "d:solidFill");
    EXPECT_EQ(fill->namespaceUri(), PptxNamespaces::a);
    EXPECT_EQ(names.prefixOf(kOtherUri), "o");
    EXPECT_EQ(names.p(u"sp")->name(), "p:sp");
    EXPECT_FALSE(part.changed());
    EXPECT_EQ(part.document().toXmlString(), part.source().text);
}

TEST(PptxNames, AnExistingPartDeclaresAMissingNamespaceOnceUnderAFreePrefix)
{
    const QString p14 = PptxNamespaces::p14;
    // A taken prefix gets a number from 1 upwards: p14 is bound elsewhere, so p141; with that
    // taken too, p142.
    const struct {
        QString declarations;
        QString prefix;
    } cases[] = {
        {"", "p14"},
        {"xmlns:p14=\"urn:example:other\"", "p141"},
        {"xmlns:p14=\"urn:example:other\" xmlns:p141=\"urn:example:third\"", "p142"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declarations.toStdString());
        auto part = partDeclaring(c.declarations);
        XElement& root = *part.root();
        // Read before the names are asked, so the new declaration must show up once, after the
        // existing ones.
        const QStringList before = declarationsOf(root);
        PptxNames names(&root);
        EXPECT_EQ(names.prefixOf(p14), c.prefix);
        EXPECT_EQ(names.qualify(p14, u"media"), c.prefix + ":media");
        EXPECT_EQ(declarationsOf(root), before + QStringList{"xmlns:" + c.prefix});
        EXPECT_EQ(root.namespaceOf(c.prefix), p14);
        // The declaration is written with the part, which stays well-formed.
        const QString written = part.document().toXmlString();
        EXPECT_TRUE(written.contains(QStringLiteral("xmlns:%1=\"%2\"").arg(c.prefix, p14)));
        EXPECT_EQ(problemOfText(written), std::nullopt);
    }
}

TEST(PptxNames, AnExistingPartBindsUnknownNamespacesToNumberedPrefixes)
{
    auto part = partDeclaring(QStringLiteral("xmlns:ns1=\"urn:example:taken\""));
    PptxNames names(part.root());
    EXPECT_EQ(names.prefixOf(PptxNamespaces::p), "p"); // bound already; still counts
    // One cached namespace gives ns1, which the root binds to another URI. Appending 1 gives the
    // free ns11, and ns1 keeps its meaning.
    EXPECT_EQ(names.prefixOf(kOtherUri), "ns11");
    EXPECT_EQ(part.root()->namespaceOf(u"ns11"), kOtherUri);
    EXPECT_EQ(part.root()->namespaceOf(u"ns1"), "urn:example:taken");
}

TEST(PptxNames, AskingAgainDeclaresNothingMore)
{
    auto part = partDeclaring(QString());
    PptxNames names(part.root());
    EXPECT_EQ(names.prefixOf(PptxNamespaces::a16), "a16");
    EXPECT_EQ(names.prefixOf(PptxNamespaces::a16), "a16");
    (void)names.element(PptxNamespaces::a16, u"creationId");
    // Neither the repeated question nor building an element adds a second xmlns:a16.
    EXPECT_EQ(declarationsOf(*part.root()), (QStringList{"xmlns:p", "xmlns:a16"}));
}

TEST(PptxNames, TheEmptyNamespaceHasNoPrefix)
{
    auto part = partDeclaring(QString());
    PptxNames bound(part.root());
    PptxNames fresh;
    EXPECT_THROW((void)fresh.prefixOf(QString()), XmlArgumentError);
    // The refusal has to come before anything is declared, as the part must stay unchanged.
    EXPECT_THROW((void)bound.element(QString(), u"x"), XmlArgumentError);
    EXPECT_FALSE(part.changed());
}

} // namespace pptx_names_test
