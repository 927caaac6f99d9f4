/*
 * Checks the XML reader and writer behind SvgXml, mostly by reading a text and comparing what is
 * written back. A read yields a document, or none when the text is not well formed, together with
 * a limit that may have stopped the tree from growing. Other tests walk the tree by node id, edit
 * it, or keep it after its source text is gone.
 */
#include "render/vector/svg_xml.h"

#include "model/tests/qstring_print.h"

#include <gtest/gtest.h>

namespace svg_xml_test {

using namespace pellavo::render;
using namespace Qt::StringLiterals;

namespace {

// The limits of 1000 elements and depth 100 are far above what these inputs need, so a refusal
// here comes from the text itself.
SvgXmlRead readText(const QString& text)
{
    return SvgXml::read(text, 1000, 100);
}

// Returns the word refused when there is no document. Written XML starts with '<', so the word
// cannot be mistaken for output.
QString roundTrip(const QString& text)
{
    const SvgXmlRead read = readText(text);
    return read.document ? SvgXml::write(*read.document) : QStringLiteral("refused");
}

} // namespace

TEST(SvgXml, RefusesWhatIsNotNamespaceWellFormedXml)
{
    // Well-formedness covers namespaces too: p:x and q:x are duplicates when p and q are bound to
    // the same URI, although their spellings differ. A plain doctype is refused at this level as
    // well. The strings end at their first zero byte, so the zero character is tested through the
    // reference &#0;.
    const char* const refused[] = {
        "",
        "just text",
        "<a>",
        "<a></b>",
        "<a/><b/>",                               // two roots
        "<a/>tail",                               // text after the root
        "lead<a/>",
        "<a x='1' x='2'/>",                       // duplicate attribute
        "<a xmlns:p='u' xmlns:q='u' p:x='1' q:x='2'/>", // one expanded name twice
        "<a x='<'/>",
        "<a x='1'y='2'/>",                        // no space between attributes
        "<a x=1/>",
        "<a>&unknown;</a>",
        "<a>& b</a>",
        "<a>&#0;</a>",                            // a character XML does not allow
        "<a>&#xD800;</a>",
        "<a>&#x110000;</a>",
        "<a>]]></a>",
        "<a><!-- a -- b --></a>",
        "<a><!-- a ---></a>",
        "<p:a/>",                                 // undeclared prefix
        "<a p:x='1'/>",
        "<a xmlns:p=''/>",                        // a prefix cannot be undeclared
        "<a xmlns:xmlns='u'/>",
        "<a xmlns:xml='u'/>",
        "<a xmlns:p='http://www.w3.org/XML/1998/namespace'/>",
        "<a xmlns='http://www.w3.org/2000/xmlns/'/>",
        "<a xmlns:p='u' xmlns:p='v'/>",
        "<xmlns:a/>",
        "<a:b:c xmlns:a='u'/>",
        "<1a/>",
        "<a 1x='2'/>",
        "<a><?xml version='1.0'?></a>",          // the declaration only at the start
        " <?xml version='1.0'?><a/>",
        "<!DOCTYPE a><a/>",
        "<a><![CDATA[x]]</a>",
        "<![CDATA[x]]><a/>",
        "<a>\x01</a>",
        "<:a/>",                                  // names checked as they are scanned
        "<a: xmlns:a='u'/>",
        "<a x:='1' xmlns:x='u'/>",
        "<a .x='1'/>",
        "<a p:-x='1' xmlns:p='u'/>",
    };
    for (const char* text : refused)
        EXPECT_EQ(roundTrip(QString::fromUtf8(text)), QStringLiteral("refused")) << text;
}

TEST(SvgXml, ReadsReferencesLineEndsAndNamespacesAsXmlDoes)
{
    // The written form is normalised: double quotes, namespace declarations before the attributes,
    // and nothing kept from outside the root. A line feed given as &#10; is written as a reference
    // again, because a bare one would become a space on the next read.
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"<?xml version='1.0' encoding='UTF-8'?>\n<!-- c --><a/>\n<?pi x?>", "<a/>"},
        // The root straight after the declaration, as minified files have it.
        {"<?xml version=\"1.0\"?><a/>", "<a/>"},
        {"<a x='&lt;&amp;&#65;&#x42;&quot;'>&gt;&apos;&#x1F600;</a>", "<a x=\"&lt;&amp;AB&quot;\">&gt;'\U0001F600</a>"},
        // White space in values becomes spaces, one for "\r\n"; references keep theirs.
        {"<a x='1\t2\r\n3\n4&#10;'/>", "<a x=\"1 2 3 4&#10;\"/>"},
        {"<a>1\r\n2\r3</a>", "<a>1\n2\n3</a>"},
        {"<a><![CDATA[<&>]]></a>", "<a><![CDATA[<&>]]></a>"},
        {"<a><!--c--><?t d?></a>", "<a><!--c--><?t d?></a>"},
        {"<p:a xmlns:p='u' xmlns='d' p:x='1' y='2'><b/></p:a >",
         "<p:a xmlns:p=\"u\" xmlns=\"d\" p:x=\"1\" y=\"2\"><b/></p:a>"},
        {"<a xml:space='preserve'/>", "<a xml:space=\"preserve\"/>"},
        {"<a_b-c.d9 p:\u00E9='1' xmlns:p='u'><\u00E9/></a_b-c.d9>",
         "<a_b-c.d9 xmlns:p=\"u\" p:\u00E9=\"1\"><\u00E9/></a_b-c.d9>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundTrip(QString::fromUtf8(c.text)), QString::fromUtf8(c.written)) << c.text;

    // The empty xmlns on b takes it out of the default namespace, and its sibling c is back in d,
    // so a declaration must end with its element.
    const SvgXmlRead read = readText(QStringLiteral("<p:a xmlns:p='u' xmlns='d' p:x='1' y='2'><b xmlns=''/><c/></p:a>"));
    ASSERT_TRUE(read.document);
    const SvgXmlDocument& document = *read.document;
    const SvgXmlNode& root = document.node(SvgXmlDocument::kRoot);
    EXPECT_EQ(root.namespaceUri, u"u");
    // Namespace declarations are kept apart from attributes: four items are written on the root,
    // but only p:x and y are listed.
    const auto attributes = document.attributesOf(SvgXmlDocument::kRoot);
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_EQ(attributes[0].namespaceUri, u"u");
    EXPECT_TRUE(attributes[1].namespaceUri.isEmpty()); // unprefixed attributes have none
    ASSERT_NE(root.firstChild, kSvgNoNode);
    const SvgXmlNode& b = document.node(root.firstChild);
    EXPECT_TRUE(b.namespaceUri.isEmpty());
    ASSERT_NE(b.next, kSvgNoNode);
    EXPECT_EQ(document.node(b.next).namespaceUri, u"d");
}

// The scans look at several characters at a time: what they look for must be
// found wherever it falls in or across those blocks.
TEST(SvgXml, FindsWhatMattersAtEveryPosition)
{
    // Run lengths from 0 to 39 move the character of interest through the offsets of a block and
    // across block borders.
    for (int k = 0; k < 40; ++k) {
        SCOPED_TRACE(k);
        const QString run(k, u'x');
        // One text tests several stops at once: in the value a reference, a quote to escape and a
        // tab that becomes a space; in the content a reference, a tag and a lone carriage return
        // that becomes a line feed.
        EXPECT_EQ(roundTrip(u"<a v='"_s + run + u"&lt;\"\t'>"_s + run + u"&gt;<b/>\r</a>"_s),
                  u"<a v=\""_s + run + u"&lt;&quot; \">"_s + run + u"&gt;<b/>\n</a>"_s);
        EXPECT_EQ(roundTrip(u"<a v='"_s + run + u"<'/>"_s), u"refused"_s);
        EXPECT_EQ(roundTrip(u"<a>"_s + run + QChar(0x1) + u"</a>"_s), u"refused"_s);
        EXPECT_EQ(roundTrip(u"<a>"_s + run + QChar(0xD800) + u"</a>"_s), u"refused"_s);
        EXPECT_EQ(roundTrip(u"<a>"_s + run + QChar(0xDC00) + u"</a>"_s), u"refused"_s);
        EXPECT_EQ(roundTrip(u"<a>"_s + run + QChar(0xFFFE) + u"</a>"_s), u"refused"_s);
        // A pair of surrogates is one character, wherever the blocks split it.
        const QString pair = QString::fromUtf8("\U0001F600");
        EXPECT_EQ(roundTrip(u"<a>"_s + run + pair + u"</a>"_s), u"<a>"_s + run + pair + u"</a>"_s);
        // The first half of a pair followed by '<' is a lone surrogate, which XML does not allow.
        EXPECT_EQ(roundTrip(u"<a>"_s + run + pair.left(1) + u"</a>"_s), u"refused"_s);
    }
}

TEST(SvgXml, EditsKeepEachElementsAttributesApart)
{
    SvgXmlRead read = readText(QStringLiteral("<a x='1' y='2'><b z='3'/></a>"));
    ASSERT_TRUE(read.document);
    SvgXmlDocument& document = *read.document;
    const SvgNodeId b = document.node(SvgXmlDocument::kRoot).firstChild;
    // The root's attributes are not last in the list: adding one moves them.
    document.setAttribute(SvgXmlDocument::kRoot, u"w", QStringLiteral("4"));
    // Setting a name that exists replaces its value in place, while a new name such as v goes to
    // the end of the element's own attributes.
    document.setAttribute(b, u"z", QStringLiteral("5"));
    document.setAttribute(b, u"v", QStringLiteral("6"));
    EXPECT_TRUE(document.removeAttribute(SvgXmlDocument::kRoot, u"x"));
    // The root had an x but b has none: removal looks at one element and reports whether it found
    // anything.
    EXPECT_FALSE(document.removeAttribute(b, u"x"));
    EXPECT_EQ(SvgXml::write(document), u"<a y=\"2\" w=\"4\"><b z=\"5\" v=\"6\"/></a>"_s);

    // Replaced children are marked as removed rather than erased, so the id of b can still be
    // looked up afterwards, but the writer skips it.
    document.replaceChildrenWithText(SvgXmlDocument::kRoot, QStringLiteral("t"));
    EXPECT_TRUE(document.node(b).removed);
    EXPECT_EQ(SvgXml::write(document), u"<a y=\"2\" w=\"4\">t</a>"_s);
    EXPECT_EQ(document.deepText(SvgXmlDocument::kRoot), u"t"_s);
}

TEST(SvgXml, ManyAttributesAreCheckedForDuplicatesToo)
{
    // Two prefixes for one URI are legal until both are used with the same local name, so the text
    // passes until p:y and q:y are added. The 40 plain attributes make the duplicate check work on
    // a long list.
    QString many = QStringLiteral("<a xmlns:p='u' xmlns:q='u'");
    for (int i = 0; i < 40; ++i)
        many += QStringLiteral(" x%1='%1'").arg(i);
    const QString ok = many + QStringLiteral("/>");
    const SvgXmlRead read = readText(ok);
    ASSERT_TRUE(read.document);
    EXPECT_EQ(read.document->attributesOf(SvgXmlDocument::kRoot).size(), 40u);
    EXPECT_EQ(roundTrip(many + QStringLiteral(" x7='again'/>")), QStringLiteral("refused"));
    EXPECT_EQ(roundTrip(many + QStringLiteral(" p:y='1' q:y='2'/>")), QStringLiteral("refused"));
}

TEST(SvgXml, LimitsStopTheTreeButNotTheCheck)
{
    const QString wide = QStringLiteral("<a><b/><b/><b/></a>");
    // The root counts as an element, so a limit of 3 leaves room for two of the three children.
    SvgXmlRead read = SvgXml::read(wide, 3, 100);
    ASSERT_TRUE(read.document);
    EXPECT_EQ(read.limit, SvgXmlRead::Limit::tooManyElements);
    EXPECT_EQ(SvgXml::write(*read.document), u"<a><b/><b/></a>"); // nothing past the limit is built
    EXPECT_EQ(SvgXml::read(wide, 4, 100).limit, SvgXmlRead::Limit::none);

    // Depth starts at 0 for the root, which puts c at 2: a limit of 1 is passed and a limit of 2
    // is enough.
    const QString deep = QStringLiteral("<a><b><c/></b></a>");
    EXPECT_EQ(SvgXml::read(deep, 100, 1).limit, SvgXmlRead::Limit::tooDeep);
    EXPECT_EQ(SvgXml::read(deep, 100, 2).limit, SvgXmlRead::Limit::none);
    // Past a limit the rest is still read: broken text is refused as such.
    EXPECT_FALSE(SvgXml::read(QStringLiteral("<a><b/><b/><b/></c>"), 3, 100).document);
}

TEST(SvgXml, TheTreeOutlivesTheTextItWasReadFrom)
{
    std::unique_ptr<SvgXmlDocument> document;
    {
        QString text = QString::fromUtf8("<a x='value'>text</a>");
        document = SvgXml::read(text, 10, 10).document;
        // Overwriting the string, and then destroying it, would show up in the checks below if the
        // tree still pointed into the caller's characters. The document therefore has to hold on
        // to the text it refers to.
        text.fill(u'z'); // the caller changes its own string
    }
    ASSERT_TRUE(document);
    ASSERT_TRUE(document->attribute(SvgXmlDocument::kRoot, u"x"));
    EXPECT_EQ(*document->attribute(SvgXmlDocument::kRoot, u"x"), u"value");
    EXPECT_EQ(document->deepText(SvgXmlDocument::kRoot), QStringLiteral("text"));
}

} // namespace svg_xml_test
