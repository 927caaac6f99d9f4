#include "formats/xml/xml_tree_reader.h"

#include "model/entity/model_limits.h"

#include "xml_test_support.h"
#include "model/base/worker_pool.h"

#include <QStringList>

#include <thread>

namespace xml_tree_reader_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;

namespace {

QString nested(int depth)
{
    QString s;
    for (int i = 0; i < depth; ++i)
        s += "<e>";
    for (int i = 0; i < depth; ++i)
        s += "</e>";
    return s;
}

QString spanText(const XNode& node)
{
    return node.source().stretch(node.start(), node.end());
}

// Every node's children cover the text between its start tag and end tag (or
// the whole text for the document) without gap or overlap.
void expectCoverage(const XParent& parent)
{
    int64_t at = parent.start();
    int64_t until = parent.end();
    if (auto* e = parent.tryAs<XElement>()) {
        at = e->startTagEnd();
        until = e->selfClosing() ? e->end() : e->source().lastEndTag(e->end() - 1);
    }
    for (const auto& child : parent.childNodes()) {
        EXPECT_EQ(child->start(), at);
        at = child->end();
        if (auto* p = child->tryAs<XParent>())
            expectCoverage(*p);
    }
    EXPECT_EQ(at, until);
}

} // namespace

TEST(XmlTreeReader, DecodesReferencesAndKeepsWhatItDoesNotKnow)
{
    struct Row {
        QString raw;
        QString text;
    };
    const Row rows[] = {
        {"&lt;&gt;&amp;&apos;&quot;", "<>&'\""},
        {"&#x41;&#65;&#x1F600;", QString("AA") + QString::fromUtf8("\xF0\x9F\x98\x80")},
        {"&#X41;", "&#X41;"},     // upper-case X is no character reference
        {"&nbsp;", "&nbsp;"},     // unknown names stay, ampersand and all
        {"a & b", "a & b"},       // a bare ampersand is text
        {"&;", "&;"},
        {"&LT;", "&LT;"},         // names are case-sensitive
        {"&#xD800;&#x110000;&#;&#x;&#1a;", "&#xD800;&#x110000;&#;&#x;&#1a;"},
        {"&#0;&#x1F;&#xFFFE;", "&#0;&#x1F;&#xFFFE;"}, // no characters of XML
        {"&#9;&#xA;&#13;&#xFFFD;", "\t\n\r" + QString(QChar(0xFFFD))},
        {"&" + QString(63, 'x') + ";", "&" + QString(63, 'x') + ";"}, // unknown, but a candidate
        {"&#" + QString(60, '0') + "65;", "A"},                        // semicolon 64 on: still read
        {"&#" + QString(61, '0') + "65;", "&#" + QString(61, '0') + "65;"}, // 65 on: not a reference
        {"&amp&lt;", "&amp<"},
        {"a\r\nb\rc\nd", "a\nb\nc\nd"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(XmlTreeReader::decodeText(row.raw), row.text) << row.raw.toStdString();
}

TEST(XmlTreeReader, NormalisesAttributeWhiteSpaceButNotReferencesToIt)
{
    EXPECT_EQ(XmlTreeReader::decodeAttribute(u"a\rb\nc\td\r\ne"), "a b c d e");
    EXPECT_EQ(XmlTreeReader::decodeAttribute(u"a&#10;b&#9;c&#13;"), "a\nb\tc\r");
    EXPECT_EQ(XmlTreeReader::decodeAttribute(u"plain"), "plain");

    const auto part = parseText("<a v='x\r\ny&#10;z'>t\r\nu\rv</a>");
    EXPECT_EQ(part.root()->attribute(u"", u"v"), "x y\nz");
    EXPECT_EQ(part.root()->text(), "t\nu\nv");
}

TEST(XmlTreeReader, OffsetsCountUtf16CodeUnits)
{
    // U+1F600 takes two code units (four bytes in UTF-8).
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString text = "<a>" + smile + "<b x='" + smile + "'/>" + smile + "</a>";
    const auto part = parseText(text);
    XElement* a = part.root();
    ASSERT_EQ(a->childCount(), 3u);
    XElement* b = a->element(u"", u"b");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->start(), 5);
    EXPECT_EQ(b->nameEnd(), 7);
    const XAttribute* x = b->attributeNode(u"", u"x");
    ASSERT_TRUE(x);
    EXPECT_EQ(x->start(), 7);
    EXPECT_EQ(x->valueStart(), 11);
    EXPECT_EQ(x->valueEnd(), 13);
    EXPECT_EQ(x->value(), smile);
    EXPECT_EQ(b->end(), 16);
    EXPECT_EQ(b->startTagEnd(), 16);
    EXPECT_EQ(a->end(), text.size());
    EXPECT_EQ(spanText(*a->childNodes()[2]), smile);
    expectCoverage(part.document());
}

TEST(XmlTreeReader, SpansCoverTheWholeText)
{
    const QString text = "<?xml version=\"1.0\"?>\n<!-- c -->\n<!DOCTYPE r SYSTEM \"r.dtd\">"
                         "<r a = \"1\"\tb='2' ><x/>t&amp;<![CDATA[<raw>]]><?pi data?><y  ></y ><!--n--></r>\n<?after?>";
    XmlReadReport report;
    const auto doc = XmlTreeReader::read(text, "p.xml", FormatLimits::defaults, report);
    EXPECT_TRUE(report.doctypeSeen);
    EXPECT_EQ(doc->start(), 0);
    EXPECT_EQ(doc->end(), text.size());
    expectCoverage(*doc);

    std::vector<XNode::Kind> kinds;
    for (const auto& c : doc->childNodes())
        kinds.push_back(c->kind());
    using K = XNode::Kind;
    EXPECT_EQ(kinds, (std::vector<K>{K::declaration, K::text, K::comment, K::text, K::doctype, K::element,
                                     K::text, K::processing}));
    const XElement* r = doc->root();
    EXPECT_EQ(spanText(*r->childNodes()[2]), "<![CDATA[<raw>]]>");
    EXPECT_EQ(r->childNodes()[2]->as<XText>().value(), u"<raw>");
    EXPECT_EQ(r->text(), "t&<raw>");
    const XAttribute* a = r->attributeNode(u"", u"a");
    EXPECT_EQ(text.mid(a->start(), a->valueEnd() + 1 - a->start()), " a = \"1\"");
    EXPECT_EQ(a->quote(), u'"');
    EXPECT_EQ(r->attributeNode(u"", u"b")->quote(), u'\'');
}

TEST(XmlTreeReader, ResolvesNamespacesOfElementsAndAttributes)
{
    const auto part = parseText(
        "<p:sld xmlns:p='urn:p' xmlns='urn:d' xmlns:r='urn:r'>"
        "<x r:id='1' xml:lang='pt' plain='3'/>"
        "<p:y xmlns:p='urn:other' xmlns=''><z/></p:y>"
        "</p:sld>");
    XElement* root = part.root();
    EXPECT_EQ(root->namespaceUri(), "urn:p");
    EXPECT_EQ(root->attributeNode(u"", u"p"), nullptr); // declarations are no attributes to lookups
    EXPECT_EQ(root->attributeEntries()[0].namespaceUri(), kXmlnsNamespace);

    XElement* x = root->firstElement();
    EXPECT_EQ(x->namespaceUri(), "urn:d");
    EXPECT_EQ(x->attribute(u"urn:r", u"id"), "1");
    EXPECT_EQ(x->attribute(kXmlNamespace, u"lang"), "pt");
    EXPECT_EQ(x->attribute(u"", u"plain"), "3");

    XElement* y = root->element(u"urn:other", u"y");
    ASSERT_TRUE(y);
    EXPECT_EQ(y->firstElement()->namespaceUri(), ""); // the empty declaration undeclares
}

TEST(XmlTreeReader, AttributesMustDifferByExpandedName)
{
    EXPECT_EQ(problemOfText("<a x='1' x=\"2\"/>"), PackageProblem::xmlMalformed);
    EXPECT_EQ(problemOfText("<a xmlns:p='u' xmlns:q='u' p:x='1' q:x='2'/>"), PackageProblem::xmlMalformed);
    EXPECT_EQ(problemOfText("<a xmlns:r='urn:r' r:id='1' id='2'/>"), std::nullopt);
    EXPECT_EQ(problemOfText("<a xmlns='urn:r' xmlns:r='urn:r' r:id='1' id='2'/>"), std::nullopt);
    EXPECT_EQ(problemOfText("<a xmlns:p='u' p:x='1' xmlns:q='u' q:x='2'/>"), PackageProblem::xmlMalformed);
    EXPECT_EQ(problemOfText("<a xmlns:p='u' p:x='1' xmlns:q='v' q:x='2' q:y='3'/>"), std::nullopt);
    EXPECT_EQ(problemOfText("<r xmlns:p='u'><a xmlns:q='u' q:x='2' p:x='1'/></r>"), PackageProblem::xmlMalformed);
    // Many attributes take the hashed path.
    QString many = "<a";
    for (int i = 0; i < 60; ++i)
        many += QString(" a%1='x'").arg(i);
    EXPECT_EQ(problemOfText(many + "/>"), std::nullopt);
    EXPECT_EQ(problemOfText(many + " a7='y'/>"), PackageProblem::xmlMalformed);
    EXPECT_EQ(problemOfText(many + " xmlns:p='u' xmlns:q='u' p:x='1' q:x='2'/>"), PackageProblem::xmlMalformed);
}

TEST(XmlTreeReader, RefusesMarkupThatIsNotWellFormed)
{
    const char* const rows[] = {
        "",
        "<?xml version=\"1.0\"?>",
        "   ",
        "<a>",
        "<a></b>",
        "<a><b></a></b>",
        "</a>",
        "<a/><b/>",
        "text<a/>",
        "<a/>text",
        "<a/>&#32;",
        "<![CDATA[x]]><a/>",
        " <?xml version=\"1.0\"?><a/>",
        "<a/><!DOCTYPE a>",
        "<a><!DOCTYPE a></a>",
        "<a b='1'c='2'/>",
        "<a b=1/>",
        "<a b/>",
        "<a b='1/>",
        "<a b='<'/>",
        "<a / >",
        "<a\"b/>",
        "<1a/>",
        "< a/>",
        "<a>x</a >y",
        "<a><!-- open</a>",
        "<a><![CDATA[open</a>",
        "<a><?pi open</a>",
        "<a><?/x?></a>",
        "<a><!ELEMENT x></a>",
        "<a></>",
        "<ab></a>",
        "<a></ab>",
        "<a:b xmlns:a='u'></a>",
        "<p:a xmlns:p='u'></p:ab >",
        "<!DOCTYPE><a/>",
        "<!DOCTYPE a SYSTEM \"open><a/>",
        "<?xml version=\"1.0\" encoding=\"utf-8?><a/>",
        "<?xml version=1.0?><a/>",
        "<?xml version=\"1.0\"encoding=\"utf-8\"?><a/>",
        "<?xml ?x='1'?><a/>",
    };
    for (const char* row : rows)
        EXPECT_EQ(problemOfText(QString::fromUtf8(row)), PackageProblem::xmlMalformed) << row;
}

TEST(XmlTreeReader, ReadsLenientlyWhatItCanKeep)
{
    const char* const rows[] = {
        "<a>a &amp; b ]] > ]> > </a>",
        "<a b='x>y' c=\"it's\"/>",
        "<a\n\tb\n=\n'1'\n/>",
        "<a></a\n>",
        "<p:long-name.x xmlns:p='u'></p:long-name.x \t>",
        "<a><?xml-stylesheet href='s'?></a>",
        "<?xml version=\"1.0\"?>\r\n<a/>\r\n",
        "<?xml?><a/>",
        "<?xml version = '1.0'\n encoding='utf-8' standalone=\"no\" ?><a/>",
        "<a>\xF0\x9F\x98\x80<\xF0\x90\x80\x80/></a>",
    };
    for (const char* row : rows)
        EXPECT_EQ(problemOfText(QString::fromUtf8(row)), std::nullopt) << row;
}

TEST(XmlTreeReader, DepthIsLimitedTo256Levels)
{
    EXPECT_EQ(problemOfText(nested(256)), std::nullopt);
    EXPECT_EQ(problemOfText(nested(257)), PackageProblem::xmlTooDeep);
    // The limit, not the stack, bounds nesting: a very deep part fails cleanly.
    EXPECT_EQ(problemOfText(nested(100000)), PackageProblem::xmlTooDeep);
}

TEST(XmlTreeReader, ElementCountIsCheckedBeforeTheTagIsParsed)
{
    FormatLimits limits;
    limits.maxXmlElements = 10;
    QString ten = "<r>";
    for (int i = 0; i < 9; ++i)
        ten += "<e/>";
    EXPECT_EQ(problemOfText(ten + "</r>", limits), std::nullopt);
    EXPECT_EQ(problemOfText(ten + "<e/></r>", limits), PackageProblem::xmlTooManyElements);
    // The eleventh tag is broken, but the count refuses it first.
    EXPECT_EQ(problemOfText(ten + "<e \"</r>", limits), PackageProblem::xmlTooManyElements);
}

TEST(XmlTreeReader, DoctypeWithInternalSubsetIsRefusedWhereverItStands)
{
    EXPECT_EQ(problemOfText("<!DOCTYPE a [<!ENTITY x \"y\">]><a>&x;</a>"), PackageProblem::xmlDoctype);
    EXPECT_EQ(problemOfText("<!DOCTYPE a SYSTEM \"a.dtd\" [ ]><a/>"), PackageProblem::xmlDoctype);
    EXPECT_EQ(problemOfText("<a/><!DOCTYPE a [<!ENTITY x \"y\">]>"), PackageProblem::xmlDoctype);
    EXPECT_EQ(problemOfText("<a><!DOCTYPE a [<!ENTITY x \"y\">]></a>"), PackageProblem::xmlDoctype);

    const auto part = parseText("<!DOCTYPE a PUBLIC \"-//x//y>\" 'a.dtd'><a>x</a>");
    EXPECT_TRUE(part.hasDoctype());
    EXPECT_FALSE(parseText("<a/>").hasDoctype());
    // Nothing of the DTD is read, so nothing it might declare is known.
    EXPECT_EQ(problemOfText("<!DOCTYPE a PUBLIC \"-//x//y>\" 'a.dtd'><a>&x;</a>"), PackageProblem::xmlMalformed);
}

TEST(XmlTreeReader, RefusalsNameTheEntry)
{
    try {
        (void)parseText("<a>");
        FAIL();
    } catch (const PackageRejected& e) {
        EXPECT_EQ(e.problem(), PackageProblem::xmlMalformed);
        EXPECT_EQ(e.entry(), "ppt/slides/slide1.xml");
    }
}

TEST(XmlTreeReader, WhiteSpaceAroundTheRootBecomesDocumentText)
{
    const auto part = parseText("<?xml version=\"1.0\"?>\n\n<a/>\n");
    const auto& kids = part.document().childNodes();
    ASSERT_EQ(kids.size(), 4u);
    EXPECT_EQ(kids[1]->as<XText>().value(), u"\n\n");
    EXPECT_EQ(kids[3]->as<XText>().value(), u"\n");
    EXPECT_EQ(kids[2]->parent(), &part.document());
}

// Markup repeats, so the reader first tries the names it saw at the same
// place before; a name that only starts like the expected one must still be
// read whole.
TEST(XmlTreeReader, NamesThatOnlyStartLikeTheRepeatedOnesAreReadWhole)
{
    const QString text = QString::fromUtf8(
        "<r xmlns:a='u'><a:t x='1' y='2'/><a:t x='1' y='2'/>"
        "<a:tab xy='1' y.z='2'/><a:t x-='1' y='2'/><a:t\u00e9 x\u00e9='1'/><a:t x='1' y='2'/>"
        "<a:t a0='0' a1='1' a2='2' a3='3' a4='4' a5='5' a6='6' a7='7' a8='8' a9='9'/>"
        "<a:t a0='0' a1='1' a2='2' a3='3' a4='4' a5='5' a6='6' a7='7' a8='8' a9x='9'/></r>");
    const auto part = parseText(text);
    QStringList names;
    for (const XElement* e : part.root()->descendants()) {
        QStringList attributes;
        for (const XAttribute& a : e->attributeEntries())
            attributes << a.name();
        names << e->name() + "(" + attributes.join(' ') + ")";
    }
    EXPECT_EQ(names, (QStringList{
                         "a:t(x y)", "a:t(x y)", "a:tab(xy y.z)", "a:t(x- y)", QString::fromUtf8("a:t\u00e9(x\u00e9)"),
                         "a:t(x y)", "a:t(a0 a1 a2 a3 a4 a5 a6 a7 a8 a9)", "a:t(a0 a1 a2 a3 a4 a5 a6 a7 a8 a9x)"}));

    // A repeated name followed by what cannot follow a name is still refused.
    EXPECT_EQ(problemOfText("<r><a x='1'/><a x='1'/><a x'1'/></r>"), PackageProblem::xmlMalformed);
    EXPECT_EQ(problemOfText("<r><a x='1'/><a x='1'/><a\"/></r>"), PackageProblem::xmlMalformed);
    EXPECT_EQ(problemOfText("<r><a x='1'/><a x='1'/><a x='1' x='2'/></r>"), PackageProblem::xmlMalformed);
    EXPECT_EQ(problemOfText("<r><a/><a/><a"), PackageProblem::xmlMalformed);
}

namespace {

// text with one code unit put between two stretches.
QString around(const QString& before, char16_t unit, const QString& after)
{
    return before + QChar(unit) + after;
}

} // namespace

// What cannot be read faithfully is not half read (and later written back).
TEST(XmlTreeReader, RefusesWhatXmlAndItsNamespacesForbid)
{
    const auto malformed = PackageProblem::xmlMalformed;
    struct Row {
        QString xml;
        PackageProblem reason;
    };
    const Row rows[] = {
        // references to entities nothing declares
        {"<a>&nbsp;</a>", malformed},
        {"<a v='&x;'/>", malformed},
        {"<a>&LT;</a>", malformed},
        {"<!DOCTYPE a [<!ENTITY nbsp '&#160;'>]><a>&nbsp;</a>", PackageProblem::xmlDoctype},
        // character references to what is no character of XML
        {"<a>&#0;</a>", malformed},
        {"<a v='&#x0;'/>", malformed},
        {"<a>&#8;</a>", malformed},
        {"<a>&#xD800;</a>", malformed},
        {"<a>&#xDFFF;</a>", malformed},
        {"<a>&#56320;</a>", malformed},
        {"<a>&#xFFFE;</a>", malformed},
        {"<a>&#x110000;</a>", malformed},
        {"<a>&#1114112;</a>", malformed},
        {"<a>&#4294967361;</a>", malformed}, // 2^32 + 'A': no wrap-around
        {"<a>&#x100000041;</a>", malformed},
        {"<a>&#" + QString(100000, '9') + ";</a>", malformed},
        {"<a v='&#x" + QString(100000, 'F') + ";'/>", malformed},
        {"<a>&#" + QString(61, '0') + "65;</a>", malformed}, // leading zeros past any sense
        {"<a>&#X41;</a>", malformed},
        {"<a>&#;&#x;</a>", malformed},
        {"<a>&#1a;</a>", malformed},
        // a bare ampersand
        {"<a>a & b</a>", malformed},
        {"<a>&</a>", malformed},
        {"<a>x&amp</a>", malformed},
        {"<a>&amp&lt;</a>", malformed},
        {"<a>&;</a>", malformed},
        {"<a v='a & b'/>", malformed},
        {"<a v='&amp' w=';'/>", malformed},
        {"<a>" + QString(40, 'x') + "&" + QString(40, 'x') + "</a>", malformed},
        // control characters other than tab, line feed and carriage return
        {around("<a>", 0, "</a>"), malformed},
        {around("<a>x", 1, "y</a>"), malformed},
        {around("<a>" + QString(37, 'x'), 0x0B, QString(40, 'x') + "</a>"), malformed},
        {around("<a>&amp;", 0x0C, "</a>"), malformed},
        {around("<a>\r\n", 0x1F, "</a>"), malformed},
        {around("<a v='", 0, "'/>"), malformed},
        {around("<a v='" + QString(30, 'x'), 0x1B, "'/>"), malformed},
        {around("<a><![CDATA[", 2, "]]></a>"), malformed},
        {around("<a><!--", 3, "--></a>"), malformed},
        {around("<a><?pi ", 4, "?></a>"), malformed},
        {around("<?xml version='1.0", 5, "'?><a/>"), malformed},
        {around("<!DOCTYPE a SYSTEM '", 6, "'><a/>"), malformed},
        // the end of a CDATA section in character data
        {"<a>]]></a>", malformed},
        {"<a>x ]]> y</a>", malformed},
        {"<a>&amp;]]></a>", malformed},
        {"<a>" + QString(37, 'x') + "]]>" + QString(40, 'x') + "</a>", malformed},
        {"<a><![CDATA[x]]>]]></a>", malformed},
        // the non-characters U+FFFE and U+FFFF, wherever they stand
        {around("<a>", 0xFFFE, "</a>"), malformed},
        {around("<a>" + QString(37, 'x'), 0xFFFF, QString(40, 'x') + "</a>"), malformed},
        {around("<a>&amp;", 0xFFFF, "</a>"), malformed},
        {around("<a v='", 0xFFFE, "'/>"), malformed},
        {around("<a v='" + QString(30, 'x'), 0xFFFF, "'/>"), malformed},
        {around("<a><![CDATA[", 0xFFFE, "]]></a>"), malformed},
        {around("<a><!--", 0xFFFF, "--></a>"), malformed},
        {around("<a><?pi ", 0xFFFE, "?></a>"), malformed},
        // prefixes bound nowhere in scope ("xml" is always bound)
        {"<p:a/>", malformed},
        {"<a><p:b/></a>", malformed},
        {"<a r:id='1' id='2'/>", malformed},
        {"<a><b xmlns:p='urn:p'/><p:c/></a>", malformed},
        {"<xmlns:a/>", malformed},
        {"<a xmlns:p='urn:p'><b xmlns:q='urn:q' q:x='1'/><c q:x='1'/></a>", malformed},
        // names that are no qualified names
        {"<a:b:c xmlns:a='u'/>", malformed},
        {"<:a/>", malformed},
        {"<a:/>", malformed},
        {"<a :b='1'/>", malformed},
        {"<a xmlns:p='u' p:b:c='1'/>", malformed},
        {"<a xmlns:='u'/>", malformed},
        // bindings of the reserved prefixes and namespaces
        {"<a xmlns:xml='urn:other'/>", malformed},
        {"<a xmlns:xmlns='urn:x'/>", malformed},
        {"<a xmlns:xmlns='http://www.w3.org/2000/xmlns/'/>", malformed},
        {"<a xmlns:p='http://www.w3.org/XML/1998/namespace'/>", malformed},
        {"<a xmlns='http://www.w3.org/XML/1998/namespace'/>", malformed},
        {"<a xmlns:p='http://www.w3.org/2000/xmlns/'/>", malformed},
        {"<a xmlns='http://www.w3.org/2000/xmlns/'/>", malformed},
        // un-declaring a prefix
        {"<a xmlns:p=''/>", malformed},
        {"<p:sld xmlns:p='urn:p'><p:sp xmlns:p=\"\"/></p:sld>", malformed},
    };
    for (const auto& row : rows) {
        const QString shown = row.xml.size() > 120 ? row.xml.left(120) + "..." : row.xml;
        EXPECT_EQ(problemOfText(row.xml), row.reason) << shown.toStdString();
    }
}

// Each range of name characters above ASCII, at both of its ends and just
// past them, in element and attribute names, first or further in.
TEST(XmlTreeReader, NameCharactersBeyondAsciiFollowTheirRanges)
{
    struct Row {
        char32_t c;
        bool starts;    // may begin a name
        bool continues; // may stand inside one
    };
    const Row rows[] = {
        {0xBF, false, false},   {0xC0, true, true},     {0xD6, true, true},     {0xD7, false, false},
        {0xD8, true, true},     {0xF6, true, true},     {0xF7, false, false},   {0xF8, true, true},
        {0x2FF, true, true},    {0xB7, false, true},    {0x300, false, true},   {0x36F, false, true},
        {0x370, true, true},    {0x37D, true, true},    {0x37E, false, false},  {0x37F, true, true},
        {0x1FFF, true, true},   {0x2000, false, false}, {0x200B, false, false}, {0x200C, true, true},
        {0x200D, true, true},   {0x200E, false, false}, {0x203E, false, false}, {0x203F, false, true},
        {0x2040, false, true},  {0x2041, false, false}, {0x206F, false, false}, {0x2070, true, true},
        {0x218F, true, true},   {0x2190, false, false}, {0x2BFF, false, false}, {0x2C00, true, true},
        {0x2FEF, true, true},   {0x2FF0, false, false}, {0x3000, false, false}, {0x3001, true, true},
        {0xD7FF, true, true},   {0xE000, false, false}, {0xF8FF, false, false}, {0xF900, true, true},
        {0xFDCF, true, true},   {0xFDD0, false, false}, {0xFDEF, false, false}, {0xFDF0, true, true},
        {0xFFFD, true, true},   {0x10000, true, true},  {0xEFFFF, true, true},  {0xF0000, false, false},
        {0x10FFFF, false, false},
    };
    const auto ok = [](bool accepted) { return accepted ? std::nullopt : std::optional(PackageProblem::xmlMalformed); };
    for (const Row& row : rows) {
        const QString c = QString::fromUcs4(&row.c, 1);
        SCOPED_TRACE(QString::number(uint(row.c), 16).toStdString());
        EXPECT_EQ(problemOfText("<" + c + "a/>"), ok(row.starts));
        EXPECT_EQ(problemOfText("<r " + c + "a='1'/>"), ok(row.starts));
        EXPECT_EQ(problemOfText("<a" + c + "/>"), ok(row.continues));
        EXPECT_EQ(problemOfText("<r ab" + c + "c='1'/>"), ok(row.continues));
        EXPECT_EQ(problemOfText("<r><a" + c + "></a" + c + "></r>"), ok(row.continues));
    }
}

TEST(XmlTreeReader, ReadsWellFormedLookAlikesAndWritesThemBackUnchanged)
{
    const QString top = QString::fromUtf8("\xF4\x8F\xBF\xBF"); // U+10FFFF
    struct Row {
        QString xml;
        QString text; // of the root
    };
    const Row rows[] = {
        {"<a>&#x10FFFF;</a>", top},
        {"<a>&#1114111;</a>", top},
        {"<a>&#9;&#10;&#13;&#x20;</a>", "\t\n\r "},
        {"<a>&#xD7FF;&#xE000;&#xFFFD;&#x10000;</a>",
         QString(QChar(0xD7FF)) + QChar(0xE000) + QChar(0xFFFD) + QString::fromUtf8("\xF0\x90\x80\x80")},
        {"<a>&lt;&gt;&amp;&apos;&quot;&#x41;&#65;&#x0041;</a>", "<>&'\"AAA"},
        {"<a>]]&gt; ]]&#62; ] ]> ]] " + QString(35, 'x') + "]]</a>", "]]> ]]> ] ]> ]] " + QString(35, 'x') + "]]"},
        {"<a v=']]>'><![CDATA[]]]]><![CDATA[>]]>]></a>", "]]>]>"},
        {"<a>&#" + QString(59, '0') + "65;</a>", "A"}, // its semicolon 64 on
        {"<a>\t\n\r\n" + QString(40, 'x') + "\t</a>", "\t\n\n" + QString(40, 'x') + "\t"},
        {"<a v='&#0065;&#9;\t'><!-- \t\r\n --><![CDATA[\t&x;]]><?pi \t?></a>", "\t&x;"},
        {"<p:a xmlns:p='urn:p'><p:b p:x='1'/></p:a>", ""},
        {"<a xmlns='urn:d'><b xmlns=''>t</b></a>", "t"},
        {"<a xml:lang='pt' xml:space='preserve'/>", ""},
        {"<a xmlns:xml='http://www.w3.org/XML/1998/namespace' xml:lang='pt'/>", ""},
        {"<a xmlns:p='urn:p'><b xmlns:p='urn:q'><p:c/></b><p:d/></a>", ""},
        {"<a xmlns:p='urn:p' xmlns:q='urn:p' p:x='1' x='2'/>", ""},
    };
    for (const auto& row : rows) {
        const QString shown = row.xml.toHtmlEscaped();
        ASSERT_EQ(problemOfText(row.xml), std::nullopt) << shown.toStdString();
        const auto part = parseText(row.xml);
        EXPECT_EQ(part.root()->text(), row.text) << shown.toStdString();
        EXPECT_EQ(part.bytes(), row.xml.toUtf8()) << shown.toStdString();
        EXPECT_EQ(part.document().toXmlString(), row.xml) << shown.toStdString();
    }
    // An undeclared default namespace leaves names in none.
    const auto part = parseText("<a xmlns='urn:d'><b xmlns=''/></a>");
    EXPECT_EQ(part.root()->namespaceUri(), "urn:d");
    EXPECT_EQ(part.root()->firstElement()->namespaceUri(), "");
}

TEST(XmlTreeReader, APartWithTooManyElementsIsRefusedBeforeAnyNodeIsMade)
{
    FormatLimits limits;
    limits.maxXmlElements = 100000;
    const auto elements = [](int count) {
        QString s = "<r>";
        s.reserve(12 * count + 8);
        for (int i = 1; i < count; ++i)
            s += "<e a='1'/>";
        return s + "</r>";
    };
    XmlReadReport fits;
    (void)XmlTreeReader::read(elements(100000), "big.xml", limits, fits);
    EXPECT_GT(fits.treeBytes, 1000000); // what the tree of the limit takes

    XmlReadReport over;
    try {
        (void)XmlTreeReader::read(elements(300000), "big.xml", limits, over);
        FAIL() << "read past the element limit";
    } catch (const PackageRejected& e) {
        EXPECT_EQ(e.problem(), PackageProblem::xmlTooManyElements);
    }
    EXPECT_EQ(over.treeBytes, 0);
}

// A part's tree is kept for as long as its document is open: the arena it
// sits in holds little more than the tree, whatever the part's size, instead
// of a last block taken at twice the one before and left mostly empty.
TEST(XmlTreeReader, APartsArenaHoldsLittleMoreThanItsTree)
{
    // Shapes as a slide holds them: nested elements, attributes, runs of text.
    const QString shape = "<p:sp><p:nvSpPr><p:cNvPr id='4' name='Shape 3'/><p:cNvSpPr/><p:nvPr/></p:nvSpPr>"
                          "<p:spPr><a:xfrm><a:off x='457200' y='1600200'/><a:ext cx='8229600' cy='4525963'/>"
                          "</a:xfrm><a:prstGeom prst='rect'><a:avLst/></a:prstGeom></p:spPr><p:txBody>"
                          "<a:bodyPr/><a:p><a:r><a:rPr lang='pt-BR' sz='1800' dirty='0'/><a:t>Texto &amp; mais"
                          "</a:t></a:r></a:p></p:txBody></p:sp>";
    const QString head = "<p:sld xmlns:a='urn:a' xmlns:p='urn:p'><p:cSld><p:spTree>";
    const QString tail = "</p:spTree></p:cSld></p:sld>";
    std::vector<int> counts;
    for (int count = 1; count <= 2500; count += 1 + count / 3)
        counts.push_back(count);
    for (const int count : counts) {
        QString text = head;
        for (int i = 0; i < count; ++i)
            text += shape;
        text += tail;
        XmlReadReport report;
        const auto doc = XmlTreeReader::read(text, "s.xml", FormatLimits::defaults, report);
        ASSERT_TRUE(doc->root()) << count;
        EXPECT_GT(report.treeUsedBytes, int64_t(text.size())) << count;
        EXPECT_LE(report.treeBytes, report.treeUsedBytes + report.treeUsedBytes / 5 + (8 << 10))
            << count << " shapes, " << text.size() << " units";
    }
}

// Every slide of a deck repeats the same names and namespaces, and an open
// deck keeps every slide's tree: two parts read apart, on two threads, point
// at one string for each name they share, and read the same as ever.
TEST(XmlTreeReader, PartsReadApartShareTheirNames)
{
    const QString text = "<p:sld xmlns:p='urn:shared-names/p' xmlns:a='urn:shared-names/a'><p:cSld>"
                         "<a:off p:x='1' y='2'/></p:cSld></p:sld>";
    XDocumentPtr first;
    XDocumentPtr second;
    pellavo::model::WorkerPool other(QStringLiteral("pellavo.test"));
    other.start([&] {
        XmlReadReport report;
        first = XmlTreeReader::read(text, "slide1.xml", FormatLimits::defaults, report);
    });
    other.join();
    XmlReadReport report;
    const QString own(text.constData(), text.size()); // a text of its own, as a second part has
    second = XmlTreeReader::read(own, "slide2.xml", FormatLimits::defaults, report);
    const XElement* a = first->root()->firstElement()->firstElement();
    const XElement* b = second->root()->firstElement()->firstElement();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(&a->name(), &b->name());
    EXPECT_EQ(&a->namespaceUri(), &b->namespaceUri());
    EXPECT_EQ(&a->attributeEntries()[0].name(), &b->attributeEntries()[0].name());
    EXPECT_EQ(a->name(), "a:off");
    EXPECT_EQ(a->namespaceUri(), "urn:shared-names/a");
    EXPECT_EQ(first->toXmlString(), text);
    EXPECT_EQ(second->toXmlString(), text);
    // What is not shared stays each part's own: values are views of its text.
    EXPECT_NE(a->attributeNode(u"urn:shared-names/p", u"x")->value().utf16(),
              b->attributeNode(u"urn:shared-names/p", u"x")->value().utf16());
}

// A large part keeps its name table for the children it left unbuilt; a
// document kept by something the thread ends after its spare tables (a cache
// of the thread's, a static going at exit) lets its table go without
// touching them. The thread ends in a child process, so that a table handed
// to spares already destroyed shows as the crash it makes.
TEST(XmlTreeReader, ADocumentOutlivingItsThreadsSpareTablesLetsItsNamesGoCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto outliveSpares = [] {
        std::thread reader([] {
            // Made before the reads first ask for spares, so destroyed after them.
            thread_local std::vector<XDocumentPtr> kept;
            const QString rows = "<r><a><b><c><d x='1'/></c></b></a></r>";
            for (int i = 0; i < 3; ++i) {
                XmlReadReport report;
                (void)XmlTreeReader::read(rows, "small.xml", FormatLimits::defaults, report);
            }
            XmlReadReport report;
            kept.push_back(XmlTreeReader::read(rows, "large.xml", FormatLimits::defaults, report, -1, 0));
            if (kept.back()->toXmlString() != rows)
                std::_Exit(3);
        });
        reader.join();
        std::_Exit(0);
    };
    EXPECT_EXIT(outliveSpares(), ::testing::ExitedWithCode(0), "")
        << "a document kept past its thread's spare tables crashed the thread's end";
}

// An element whose children a large part left for later, built and then held
// past its document, keeps its tree: the late build counts itself in the part's
// memory like the read did, so the memory stays until the last holder lets go
// and is not handed to the next part read meanwhile.
TEST(XmlTreeReader, AnElementBuiltLateAndHeldPastItsDocumentKeepsItsTree)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto holdPastTheDocument = [] {
        QString rows = "<r><a><b>";
        for (int i = 0; i < 2000; ++i)
            rows += QStringLiteral("<c><d x='%1'>text %1</d></c>").arg(i);
        rows += "</b></a></r>";
        XElementPtr kept;
        {
            XmlReadReport report;
            const XDocumentPtr doc = XmlTreeReader::read(rows, "large.xml", FormatLimits::defaults, report, -1, 0);
            XElement* c = doc->root()->firstElement()->firstElement()->firstElement();
            if (!c || c->localName() != u"c")
                std::_Exit(4);
            kept = XElementPtr(c->firstElement()); // built now, from the part's text
        }
        XmlReadReport report;
        XDocumentPtr other = XmlTreeReader::read(QString(rows).replace("text", "word"), "other.xml",
                                                 FormatLimits::defaults, report, -1, 0);
        if (kept->toXmlString() != u"<d x='0'>text 0</d>")
            std::_Exit(3);
        kept = nullptr;
        other = nullptr;
        std::_Exit(0);
    };
    EXPECT_EXIT(holdPastTheDocument(), ::testing::ExitedWithCode(0), "")
        << "an element built late and held past its document lost its tree";
}

// Elements are counted before the read, without reading them: what comments,
// CDATA sections, processing instructions and the document type hold is no
// element.
TEST(XmlTreeReader, ElementsCountedAheadAreOnlyRealOnes)
{
    FormatLimits limits;
    limits.maxXmlElements = 3;
    const QString hidden = "<x><y><z/></y></x>";
    const QString head = "<!DOCTYPE r SYSTEM '" + hidden + "'><r><!--" + hidden + "--><![CDATA[" + hidden
        + "]]><?pi " + hidden + "?>";
    EXPECT_EQ(problemOfText(head + "<a/><b/></r>", limits), std::nullopt);
    EXPECT_EQ(problemOfText(head + "<a/><b/><c/></r>", limits), PackageProblem::xmlTooManyElements);
}

// A huge text would otherwise be copied and decoded whole by every reader;
// the source keeps it, so a part written back untouched is still exact.
TEST(XmlTreeReader, HugeTextsAndValuesAreCutAndTheCutReported)
{
    FormatLimits limits;
    limits.maxXmlTextLength = 1000;
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Row {
        QString content; // of <a v='...'> and of its text, as written
        qsizetype kept;  // of the decoded value
        bool cut;
    };
    const Row rows[] = {
        {QString(1000, 'x'), 1000, false},
        {QString(1001, 'x'), 1000, true},
        {QString(999, 'x') + smile, 999, true},          // never half a pair
        {QString(998, 'x') + smile, 1000, false},
        {QString(5000, 'x') + "&amp;", 1000, true},      // decoded only as far as kept
        {"&amp;" + QString(5000, 'x'), 1000, true},
        {QString(500, 'x').replace("x", "&amp;"), 500, false}, // long only as written
        {QString(3000, 'x').replace("x", "&#x1F600;"), 1000, true},
        {QString(999, 'x') + "&#x1F600;", 999, true},
        {QString(2000, 'x').replace("x", "\r\n"), 1000, true},
    };
    for (const auto& row : rows) {
        XmlReadReport report;
        const auto doc =
            XmlTreeReader::read("<a v='" + row.content + "'>" + row.content + "</a>", "t.xml", limits, report);
        XElement* a = doc->root();
        const QString shown = row.content.left(20);
        EXPECT_EQ(a->text().size(), row.kept) << shown.toStdString();
        EXPECT_EQ(a->attribute(u"", u"v")->size(), row.kept) << shown.toStdString();
        EXPECT_EQ(report.textCut, row.cut) << shown.toStdString();
        // Rebuilt around an edit, the untouched pieces are still copied whole.
        a->setAttribute(u"", u"w", QStringLiteral("1"));
        EXPECT_EQ(doc->toXmlString(), "<a v='" + row.content + "' w=\"1\">" + row.content + "</a>")
            << shown.toStdString();
    }
    // Kept text starts as the whole does; CDATA sections are cut as well.
    XmlReadReport report;
    auto doc = XmlTreeReader::read("<a>begin&amp;" + QString(2000, 'x') + "</a>", "t.xml", limits, report);
    EXPECT_EQ(doc->root()->text(), "begin&" + QString(994, 'x'));
    XmlReadReport cdata;
    doc = XmlTreeReader::read("<a><![CDATA[" + QString(1500, 'c') + "]]></a>", "t.xml", limits, cdata);
    EXPECT_EQ(doc->root()->text().size(), 1000);
    EXPECT_TRUE(cdata.textCut);

    // By default, texts are cut past the model's own limit.
    const auto part = parseText("<a v='" + QString(600000, 'v') + "'>" + QString(600000, 't') + "</a>");
    EXPECT_TRUE(part.textCut());
    EXPECT_EQ(part.root()->text().size(), FormatLimits::defaults.maxXmlTextLength);
    EXPECT_EQ(part.root()->attribute(u"", u"v")->size(), FormatLimits::defaults.maxXmlTextLength);
    EXPECT_GT(FormatLimits::defaults.maxXmlTextLength, pellavo::model::ModelLimits::textCharacters.max);
    EXPECT_FALSE(parseText("<a v='" + QString(200000, 'v') + "'>" + QString(200000, 't') + "</a>").textCut());
}

} // namespace xml_tree_reader_test

namespace xml_tree_reader_test {
namespace {

// Everything a caller can see of a tree, node by node.
QString dump(const XNode& node)
{
    QString out = QString::number(int(node.kind())) + ' ' + QString::number(node.start()) + '-'
        + QString::number(node.end());
    if (auto* t = node.tryAs<XText>())
        out += " text[" + t->value().toString() + ']';
    if (auto* e = node.tryAs<XElement>()) {
        out += ' ' + e->name() + '{' + e->namespaceUri() + "} " + QString::number(e->startTagEnd())
            + (e->selfClosing() ? " /" : "");
        for (const auto& a : e->attributes())
            out += " @" + a.name() + '{' + a.namespaceUri() + "}=" + a.value().toString() + '@'
                + QString::number(a.start()) + ':' + QString::number(a.valueStart()) + ':'
                + QString::number(a.valueEnd()) + a.quote();
    }
    if (auto* p = node.tryAs<XParent>()) {
        out += " (";
        for (const auto& child : p->childNodes())
            out += dump(*child) + "; ";
        out += ')';
    }
    return out;
}

struct Read {
    std::optional<PackageProblem> problem;
    QString tree;
    bool cut = false;
    int64_t treeBytes = 0;
};

// The text one byte per character, the wider ones kept aside, as a large
// part is decoded.
XSource narrowOf(const QString& text)
{
    QByteArray latin1(text.size(), '\0');
    auto wider = std::make_shared<XWideUnits>();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x100) {
            latin1[i] = char(c);
        } else {
            wider->push(i, c);
        }
    }
    return XSource(latin1, wider->size() == 0 ? nullptr : wider);
}

// With latin1, the text is given one byte per character, as a large part
// is decoded.
Read readWith(const QString& text, int64_t deferLength, const FormatLimits& limits = FormatLimits::defaults,
              bool latin1 = false)
{
    Read read;
    XmlReadReport report;
    read.problem = problemOf([&] {
        const XSource source = latin1 ? narrowOf(text) : XSource(text);
        const auto doc = XmlTreeReader::read(source, "t.xml", limits, report, -1, deferLength);
        read.treeBytes = report.treeBytes;
        read.tree = dump(*doc);
        read.cut = report.textCut;
    });
    return read;
}

} // namespace

// Large parts leave the children of deep elements to be built when first
// asked for: what anyone sees of the tree, and what is refused, is the same
// as when everything is built at once.
TEST(XmlTreeReader, ChildrenLeftForLaterAreBuiltAsTheyWouldHaveBeen)
{
    // Each row goes at depth 2, so its root's children and what they hold
    // are left unbuilt; some declare namespaces above, some inside.
    const QString rows[] = {
        "<a><b x='1' y=\"2\"/>text &amp; more<c>&#x41;</c></a>",
        "<a><!-- note --><?pi data?><![CDATA[<raw>]]>\r\n<b/></a>",
        "<p:a><p:b p:x='1' q:y='2'><p:c>t</p:c></p:b></p:a>",
        "<a xmlns:p='urn:inner'><p:b p:x='v'><c xmlns='urn:default'><d/></c></p:b><p:e/></a>",
        "<a><b xmlns:q='urn:rebound'><q:c/></b><q:d/></a>",
        "<a><b v='&lt;&#9;\t\n'>\r\nline</b></a>",
        "<a><b xmlns=''><c/></b></a>",
        "<a><b/><b/><b><c><d><e/></d></c></b></a>",
        "<a/>",
        "<a>only text</a>",
        // refused inside what is left unbuilt
        "<a><b>&nbsp;</b></a>",
        "<a><b><u:c/></b></a>",
        "<a><b x='1' x='2'/></a>",
        "<a><b p:x='1' q:x='2'/></a>",
        "<a><b></c></a>",
        "<a><b xmlns:z=''/></a>",
        "<a><b>\x01</b></a>",
        "<a><b v='<'/></a>",
        "<a><b><!DOCTYPE x></b></a>",
    };
    const QString head = "<r xmlns:p='urn:p' xmlns:q='urn:q'><s>";
    const QString tail = "</s></r>";
    for (const QString& row : rows) {
        for (const QString& text : {head + row + tail, head + "<t>" + row + "</t>" + tail}) {
            const Read whole = readWith(text, INT64_MAX);
            const Read deferred = readWith(text, 0);
            EXPECT_EQ(deferred.problem, whole.problem) << text.toStdString();
            EXPECT_EQ(deferred.tree, whole.tree) << text.toStdString();
        }
    }
    // Texts and values cut inside are reported as cut.
    FormatLimits limits;
    limits.maxXmlTextLength = 10;
    for (const QString& inner : {"<b>" + QString(11, 'x') + "</b>", "<b v='" + QString(11, 'x') + "'/>",
                                 "<b>" + QString(12, 'x').replace("x", "&amp;") + "</b>", QString("<b>short</b>")}) {
        const QString text = head + "<a>" + inner + "</a>" + tail;
        const Read whole = readWith(text, INT64_MAX, limits);
        const Read deferred = readWith(text, 0, limits);
        EXPECT_EQ(deferred.cut, whole.cut) << text.toStdString();
        EXPECT_EQ(deferred.tree, whole.tree) << text.toStdString();
    }
}

// The units kept aside of a narrow text, in runs: every read, in any order
// and whatever the hint it carries, and every stretch copied out, whether it
// starts or ends inside a run, between runs or past them all.
TEST(XWideUnits, ReadsAndCopiesWhatWasKeptWhereverTheStretchFalls)
{
    // Offsets 3-5 (one run), 9, 10-11 pushed apart but consecutive (so one run
    // with 9), 20.
    const std::vector<std::pair<int64_t, char16_t>> kept = {{3, u'\u4E2D'}, {4, u'\u6587'}, {5, u'\u2022'},
                                                            {9, u'\u20AC'}, {10, u'\u0100'}, {11, u'\u3042'},
                                                            {20, char16_t(0xD83D)}, {21, char16_t(0xDE00)}};
    XWideUnits units;
    for (const auto& k : kept)
        units.push(k.first, k.second);
    ASSERT_EQ(units.size(), kept.size());
    // Three runs cost less than an offset for every unit.
    EXPECT_LT(units.bytes(), kept.size() * (sizeof(int64_t) + sizeof(char16_t)));
    const auto expected = [&](int64_t offset) {
        for (const auto& k : kept)
            if (k.first == offset)
                return k.second;
        return char16_t(0);
    };
    std::vector<int64_t> ascending;
    for (int64_t o = -1; o < 24; ++o)
        ascending.push_back(o);
    const std::vector<int64_t> backwards(ascending.rbegin(), ascending.rend());
    const std::vector<int64_t>& forwards = ascending;
    const std::vector<int64_t> jumps = {20, 3, 11, 0, 21, 9, 5, 4, 10, 22, 3};
    for (const std::vector<int64_t>* reads : {&forwards, &backwards, &jumps}) {
        size_t hint = 0;
        for (const int64_t o : *reads) {
            EXPECT_EQ(units.at(o, hint), expected(o)) << o;
            EXPECT_EQ(units.at(o), expected(o)) << o;
        }
    }
    for (int64_t from = 0; from < 23; ++from)
        for (int64_t to = from; to < 24; ++to) {
            std::u16string copied(size_t(to - from), u'.');
            units.copyInto(copied.data(), from, to);
            std::u16string want(size_t(to - from), u'.');
            for (int64_t o = from; o < to; ++o)
                if (const char16_t c = expected(o))
                    want[size_t(o - from)] = c;
            EXPECT_EQ(copied, want) << from << "-" << to;
        }
}

// A large part whose characters all lie below U+0100 is read from its text
// kept one byte per character: everything the tree shows, refuses, cuts and
// writes back is what the same text in UTF-16 gives, built at once or later.
TEST(XmlTreeReader, ALatin1TextReadsAsItsUtf16Would)
{
    const QString rows[] = {
        "<a><b x='1' y=\"2\"/>text &amp; more<c>&#x41;</c></a>",
        "<a><!-- n\u00F6te --><?pi d\u00E0ta?><![CDATA[<r\u00E2w>]]>\r\n<b/></a>",
        "<p:a><p:b p:x='1' q:y='2'><p:c>t</p:c></p:b></p:a>",
        "<a xmlns:p='urn:inner'><p:b p:x='v'><c xmlns='urn:d\u00E9faut'><d/></c></p:b><p:e/></a>",
        "<a><b v='&lt;&#9;\t\n'>\r\nline\r</b></a>",
        "<\u00C0><\u00E9l\u00E8ve \u00FF='\u00B7\u00E9'>caf\u00E9 &#x20AC; &#128512;</\u00E9l\u00E8ve></\u00C0>",
        // wider characters among them: in text, values, names, comments, pairs
        "<a><b v='\u25CF \u2013'>\u25CF bullet \u2022\u2013</b><!-- \u2014 --><?pi \u20AC?><![CDATA[\u4E2D]]></a>",
        "<a><\u0416\u0436 \u0436='\U0001F600'>\U0001F600x\U0001F600</\u0416\u0436><b\u0416/><b/><b\u0416/></a>",
        "<a><ab/><ab\u0416/><ab\u0416 ab\u0416='1'/><ab/><x/><ab/><x/><ab\u0416/></a>",
        "<a><\U00010000\U00010001 x='1'/></a>",
        "<a x='\u4E2D\u6587' y='&#x4E2D;\u6587&amp;'>\u4E2D\u6587\r\n\u6587</a>",
        "<a><b>\uFFFD</b></a>",
        // refused
        "<a><b>\uFFFE</b></a>",
        "<a><b v='\uFFFF'/></a>",
        "<a><!-- \uFFFE --></a>",
        "<a><\u2013/></a>",
        "<a><b\u2013/></a>",
        "<a><b>" + QString(QChar(0)) + "</b></a>",
        "<a><b v='" + QString(QChar(0)) + "'/></a>",
        "<a><\u0416></\u0417></a>",
        "<a><b>" + QString(40, 'x') + "\u00E9" + QString(40, 'y') + "</b><c v='" + QString(33, 'v') + "'/></a>",
        // refused
        "<a><b>&nbsp;</b></a>",
        "<a><b><u:c/></b></a>",
        "<a><b x='1' x='2'/></a>",
        "<a><b>\x01</b></a>",
        "<a><b>x]]>y</b></a>",
        "<a><b v='<'/></a>",
        "<a><\u00D7/></a>",
        "<a><b></c></a>",
    };
    const QString head = "<?xml version='1.0'?><r xmlns:p='urn:p' xmlns:q='urn:q'><s>";
    const QString tail = "</s></r>";
    for (const QString& row : rows) {
        const QString text = head + row + tail;
        for (const int64_t deferLength : {INT64_MAX, int64_t(0)}) {
            SCOPED_TRACE(text.toStdString() + (deferLength ? " whole" : " deferred"));
            const Read wide = readWith(text, deferLength);
            const Read narrow = readWith(text, deferLength, FormatLimits::defaults, true);
            EXPECT_EQ(narrow.problem, wide.problem);
            EXPECT_EQ(narrow.tree, wide.tree);
        }
    }
    FormatLimits limits;
    limits.maxXmlTextLength = 10;
    for (const QString& inner : {"<b>" + QString(11, u'\u00E9') + "</b>", "<b v='" + QString(11, 'x') + "'/>",
                                 "<b>" + QString(12, 'x').replace("x", "&amp;") + "</b>", QString("<b>short</b>")}) {
        const QString text = head + "<a>" + inner + "</a>" + tail;
        for (const int64_t deferLength : {INT64_MAX, int64_t(0)}) {
            SCOPED_TRACE(text.toStdString());
            const Read wide = readWith(text, deferLength, limits);
            const Read narrow = readWith(text, deferLength, limits, true);
            EXPECT_TRUE(narrow.cut == wide.cut);
            EXPECT_EQ(narrow.tree, wide.tree);
        }
    }
    // Written back untouched and edited, from both kinds of text.
    const QString text = head + "<t><u \u00E9='1' y='a&amp;b'/><v>caf\u00E9</v></t><w>x</w>" + tail;
    for (const int64_t deferLength : {INT64_MAX, int64_t(0)}) {
        QString written[2];
        for (const bool latin1 : {false, true}) {
            XmlReadReport report;
            const XSource source = latin1 ? narrowOf(text) : XSource(text);
            const auto doc = XmlTreeReader::read(source, "t.xml", FormatLimits::defaults, report, -1, deferLength);
            EXPECT_EQ(doc->toXmlString(), text) << latin1;
            XElement* t = doc->root()->firstElement()->element(u"", u"t");
            ASSERT_NE(t, nullptr);
            XElement* u = t->element(u"", u"u");
            EXPECT_EQ(u->attribute(u"", u"y"), "a&b");
            EXPECT_TRUE(u->setAttribute(u"", u"y", QString::fromUtf16(u"\u00FF\u20AC")));
            t->element(u"", u"v")->append(makeNode<XText>(" cr\u00E8me"));
            written[latin1] = doc->toXmlString();
        }
        EXPECT_EQ(written[1], written[0]);
        EXPECT_EQ(written[0], head + QString::fromUtf16(u"<t><u \u00E9='1' y='\u00FF\u20AC'/><v>caf\u00E9 cr\u00E8me</v></t><w>x</w>") + tail);
    }
}

// Elements are built with the namespaces of where they were read, wherever
// they went since, and edits before and after building write back as usual.
TEST(XmlTreeReader, ChildrenLeftForLaterKeepTheirNamespacesAndEdits)
{
    const QString text = "<r xmlns:p='urn:p'><s><x xmlns:p='urn:other'><a><p:b/></a></x>"
                         "<y><a><p:b/></a><c>keep</c></y></s></r>";
    XmlReadReport report;
    const auto doc = XmlTreeReader::read(text, "t.xml", FormatLimits::defaults, report, -1, 0);
    XElement* s = doc->root()->firstElement();
    const auto parents = s->elements(u"", u"x").toVector();
    ASSERT_EQ(parents.size(), 1u);
    XElement* y = s->element(u"", u"y");
    // Moved to where urn:other is bound to p before its children are built.
    const XNodePtr moved = y->remove(*y->firstElement());
    parents[0]->insert(0, moved);
    const auto* b = moved->as<XElement>().firstElement();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->namespaceUri(), "urn:p");
    y->element(u"", u"c")->setText("changed");
    EXPECT_EQ(doc->toXmlString(), "<r xmlns:p='urn:p'><s><x xmlns:p='urn:other'><a><p:b/></a><a><p:b/></a></x>"
                                  "<y><c>changed</c></y></s></r>");
}

// Elements whose children wait have their attributes built when first asked
// for, in the namespaces of where they were read, and edited as usual.
TEST(XmlTreeReader, AttributesLeftForLaterKeepTheirNamespacesAndEdits)
{
    const QString text = "<r xmlns:p='urn:p'><s><t><u p:x='1' y='a&amp;b'/><v p:x='2' y='v'><w/></v>"
                         "<z xmlns:p='urn:z' p:x='3'/></t><o xmlns:p='urn:other'/></s></r>";
    XmlReadReport report;
    const auto doc = XmlTreeReader::read(text, "t.xml", FormatLimits::defaults, report, -1, 0);
    XElement* s = doc->root()->firstElement();
    XElement* t = s->element(u"", u"t");
    XElement* o = s->element(u"", u"o");
    ASSERT_NE(t, nullptr);
    ASSERT_NE(o, nullptr);
    // Moved under a rebinding of p before anything asked for its attributes.
    const XNodePtr v = t->remove(*t->element(u"", u"v"));
    o->append(v);
    const auto& moved = v->as<XElement>();
    EXPECT_EQ(moved.attribute(u"urn:p", u"x"), "2");
    EXPECT_EQ(moved.attribute(u"urn:other", u"x"), std::nullopt);
    // A tag declaring its own namespaces reads them, whenever it is asked.
    EXPECT_EQ(t->element(u"", u"z")->attribute(u"urn:z", u"x"), "3");
    // The first look at u's attributes is an edit.
    XElement* u = t->element(u"", u"u");
    EXPECT_TRUE(u->setAttribute(u"", u"y", "c"));
    EXPECT_TRUE(u->removeAttribute(u"urn:p", u"x"));
    EXPECT_EQ(u->namespaceOf(u"p"), "urn:p");
    EXPECT_EQ(doc->toXmlString(), "<r xmlns:p='urn:p'><s><t><u y='c'/><z xmlns:p='urn:z' p:x='3'/></t>"
                                  "<o xmlns:p='urn:other'><v p:x='2' y='v'><w/></v></o></s></r>");
}

// The default applies to long texts only, and there saves most of the tree.
TEST(XmlTreeReader, OnlyLongPartsLeaveChildrenForLater)
{
    const QString shape = "<a x='1'><b><c v='" + QString(180, 'v') + "'/><d>t</d></b></a>";
    QString shapes;
    while (shapes.size() < XmlTreeReader::kDeferLength)
        shapes += shape;
    const QString text = "<r><s><t>" + shapes + "</t></s></r>";
    const Read whole = readWith(text, INT64_MAX);
    const Read byDefault = readWith(text, XmlTreeReader::kDeferLength);
    ASSERT_EQ(byDefault.problem, std::nullopt);
    EXPECT_EQ(byDefault.tree, whole.tree);
    EXPECT_LT(byDefault.treeBytes * 3, whole.treeBytes);
    // Just short of the length, everything is built at once.
    const qsizetype fewer = (XmlTreeReader::kDeferLength - 30) / shape.size();
    const QString shorter = "<r><s><t>" + shapes.left(fewer * shape.size()) + "</t></s></r>";
    ASSERT_LT(shorter.size(), XmlTreeReader::kDeferLength);
    const Read under = readWith(shorter, XmlTreeReader::kDeferLength);
    ASSERT_EQ(under.problem, std::nullopt);
    EXPECT_GT(under.treeBytes * 3, whole.treeBytes * 2);
}

// A search for elements of one name through a large part reads only the
// subtrees whose text holds the name: the rest stay unbuilt, and what it finds
// is what a walk over every descendant finds first.
TEST(XmlTreeReader, ASearchByNameLeavesSubtreesWithoutTheNameUnbuilt)
{
    // Depth 3 (s's children) is where a long part leaves children for later;
    // with a defer length of 0 each element built later does so in turn.
    const QString text = "<r><q><s>"
                         "<k><m><x/><x/></m><n><x/></n></k>"
                         "<k><m><x/></m><n><x/><pic id='1'/><x/></n><o><pic id='2'/></o></k>"
                         "<k><m><x/></m></k>"
                         "</s></q></r>";
    struct Case {
        const char* word;
        const char* name;
        std::optional<QString> foundId;
    };
    for (const Case& c : {Case{"pic", "pic", QStringLiteral("1")}, Case{"nothing", "nothing", std::nullopt}}) {
        SCOPED_TRACE(c.word);
        for (const bool latin1 : {false, true}) {
            SCOPED_TRACE(latin1 ? "narrow" : "wide");
            XmlReadReport report;
            const XSource source = latin1 ? narrowOf(text) : XSource(text);
            const auto doc = XmlTreeReader::read(source, "t.xml", FormatLimits::defaults, report, -1, 0);
            const XElement* s = doc->root()->firstElement()->firstElement();
            const QString name = QString::fromLatin1(c.name);
            const XElement* found = s->findNamedBelow(QLatin1StringView(c.word), [&](const XElement& e) {
                return e.localName() == name;
            });
            EXPECT_EQ(found ? found->attr(u"id") : std::nullopt, c.foundId);
            const auto shapes = s->elements(u"", u"k").toVector();
            ASSERT_EQ(shapes.size(), 3U);
            // The first shape and the last hold no such element: never read.
            EXPECT_FALSE(shapes[0]->childrenBuilt());
            EXPECT_FALSE(shapes[2]->childrenBuilt());
            // The second was read, but only as far as the name was in view;
            // the search stops at the first found.
            EXPECT_EQ(shapes[1]->childrenBuilt(), c.foundId.has_value());
            if (c.foundId) {
                EXPECT_FALSE(shapes[1]->element(u"", u"m")->childrenBuilt());
                EXPECT_TRUE(shapes[1]->element(u"", u"n")->childrenBuilt());
                EXPECT_FALSE(shapes[1]->element(u"", u"o")->childrenBuilt());
            }
            // Built whole, the same text gives the same first element.
            XmlReadReport wholeReport;
            const auto whole = XmlTreeReader::read(XSource(text), "t.xml", FormatLimits::defaults, wholeReport);
            const XElement* first = nullptr;
            for (const XElement* e : whole->root()->descendants()) {
                if (e->localName() == name) {
                    first = e;
                    break;
                }
            }
            EXPECT_EQ(first ? first->attr(u"id") : std::nullopt, c.foundId);
        }
    }
}

} // namespace xml_tree_reader_test
