/*
 * Checks how a parsed XML part is turned back into text and bytes. Unedited parts must come back
 * byte for byte, and an edit may alter just the spot it touches, so most cases parse a literal,
 * edit one place and compare with the same literal after a small replacement. The later cases
 * cover the escaping helpers that the writer's output depends on and the two ways of parsing a
 * snippet, detached or in the context of an element.
 */
#include "formats/xml/xml_write.h"

#include "xml_test_support.h"

namespace xml_write_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;

namespace {

// Matches direct children without a namespace, as these documents declare none. The result may be
// null when there is no such child, so callers use names they know to be present.
XElement* child(XElement* e, const char* local)
{
    return e->element(u"", QString::fromUtf8(local));
}

} // namespace

TEST(XmlPart, UneditedPartsWriteBackByteForByte)
{
    const QByteArray rows[] = {
        // mark, single quotes, odd white space, entities, CDATA, comments, instructions, doctype
        "\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8' standalone=\"yes\"?>\r\n"
        "<!-- head --><!DOCTYPE p:sld SYSTEM 'x.dtd'>\n"
        "<p:sld xmlns:p='urn:p'\n\t  xmlns:a = \"urn:a\" ><a:t  x = '&lt;1&gt;'\ty=\"&#x41;&#160;\"  >"
        "a &amp; b &#xE9; &gt; c\r\n\r</a:t ><![CDATA[ <not> &amp; ]]><?pi  data ?><e\n/>"
        "<!----><f></f></p:sld  >\n<!-- tail -->\n",
        "<a>\xF0\x9F\x98\x80 \xC3\xA9</a>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a b='\xE9'>\xFF</a>",
    };
    for (const QByteArray& bytes : rows) {
        const auto part = XmlPart::parse("p.xml", bytes);
        EXPECT_FALSE(part.changed());
        EXPECT_EQ(part.bytes(), bytes);
        // Compares addresses, not contents: an unedited part hands out the stored array itself
        // through Qt's implicit sharing. The check after it goes through the tree, since this
        // shortcut would otherwise hide faults in the writer.
        EXPECT_EQ(part.bytes().constData(), part.sourceBytes().constData()); // not even copied
        // Writing the tree (not just the stored bytes) gives the same text.
        EXPECT_EQ(part.source().encode(part.document().toXmlString()), bytes);
    }
}

TEST(XmlPart, EditingOneAttributeChangesOnlyItsValue)
{
    const QString text = "<?xml version='1.0'?>\n<p:sld xmlns:p='urn:p'>\n  <p:sp  id = '7'\tname=\"&amp;x\" />\n"
                         "  <!-- keep --><p:sp id='8'><![CDATA[z]]></p:sp>\n</p:sld>\n";
    auto part = parseText(text);
    XElement* second = part.root()->elements(u"urn:p", u"sp").toVector()[1];
    EXPECT_TRUE(second->setAttribute(u"", u"id", "42"));
    // Works on a copy because QString::replace changes the string in place, and text would
    // otherwise lose the original spelling.
    const QString expected = QString(text).replace("id='8'", "id='42'");
    EXPECT_EQ(QString::fromUtf8(part.bytes()), expected);

    XElement* first = part.root()->firstElement();
    // The quote character read from the source decides the escaping. In single quotes the
    // apostrophe becomes &apos; and the double quotes stay; in the double-quoted name the line
    // feed becomes &#10;, because a parser would turn a raw one into a space.
    first->setAttribute(u"", u"id", "it's \"q\"");
    first->setAttribute(u"", u"name", "a<b>&c\n");
    EXPECT_EQ(QString::fromUtf8(part.bytes()),
              QString(expected)
                  .replace("id = '7'", "id = 'it&apos;s \"q\"'")
                  .replace("name=\"&amp;x\"", "name=\"a&lt;b>&amp;c&#10;\""));
}

// What stands before the root of a part without a declaration is written back
// as it was when the part is edited: line ends too, which the tree's value
// holds normalised.
TEST(XmlPart, WhiteSpaceBeforeTheRootStaysAsWrittenWhenThePartIsEdited)
{
    const QString text = "\r\n\t<a x='1'>\r\n<b/></a>\r\n";
    auto part = parseText(text);
    ASSERT_EQ(part.document().childNodes().front()->as<XText>().value(), u"\n\t");
    EXPECT_TRUE(part.root()->setAttribute(u"", u"x", "2"));
    EXPECT_EQ(QString::fromUtf8(part.bytes()), QString(text).replace("x='1'", "x='2'"))
        << "the edited part's bytes";
}

TEST(XmlPart, RemovingAndAddingAttributes)
{
    auto part = parseText("<a><b  x='1' y=\"2\"  /></a>");
    XElement* b = part.root()->firstElement();
    // The white space in front of an attribute goes with it: both spaces before x disappear, while
    // the single one before y and the two before the closing slash stay.
    b->removeAttribute(u"", u"x");
    EXPECT_EQ(part.document().toXmlString(), "<a><b y=\"2\"  /></a>");
    b->setAttribute(u"", u"z", "3");
    // New attributes go after the last one read, before the white space that ended the tag.
    EXPECT_EQ(part.document().toXmlString(), "<a><b y=\"2\" z=\"3\"  /></a>");
    b->removeAttribute(u"", u"y");
    EXPECT_EQ(part.document().toXmlString(), "<a><b z=\"3\"  /></a>");
}

TEST(XmlPart, ChildListEditsRegenerateOnlyTheTags)
{
    auto part = parseText("<a><b x='1' /><c k='v'>old<d/></c></a>");
    XElement* b = child(part.root(), "b");
    b->append(makeNode<XElement>("n"));
    // An empty-element tag opens up, keeping the white space before "/>".
    EXPECT_EQ(part.document().toXmlString(), "<a><b x='1' ><n/></b><c k='v'>old<d/></c></a>");

    XElement* c = child(part.root(), "c");
    // removeWhere considers elements, so it takes out d and leaves the text "old". That text is
    // then the first child, and the next line removes it by hand.
    c->removeWhere([](const XElement&) { return true; });
    c->remove(*c->childNodes()[0]);
    EXPECT_EQ(c->childCount(), 0u);
    // Not turned into an empty-element tag.
    EXPECT_EQ(part.document().toXmlString(), "<a><b x='1' ><n/></b><c k='v'></c></a>");
}

TEST(XmlPart, NodesMadeInMemoryAreWrittenInFull)
{
    auto e = makeNode<XElement>("p:x", QString(), XElement::AttributeList{{"b", "2"}, {"a", "\"1\""}});
    EXPECT_EQ(e->toXmlString(), "<p:x b=\"2\" a=\"&quot;1&quot;\"/>");
    // The carriage return is written as a reference, since a parser would read a raw one back as a
    // line feed. The zero character and the lone surrogate cannot stand in XML; together they
    // leave a single U+FFFD.
    e->append(makeNode<XText>(QString("a\rb") + QChar(0) + QChar(0xDC00) + "<&>"));
    EXPECT_EQ(e->toXmlString(), QString("<p:x b=\"2\" a=\"&quot;1&quot;\">a&#13;b") + QChar(0xFFFD) + "&lt;&amp;&gt;</p:x>");
}

TEST(XmlPart, InsertedTextInASingleByteEncodingBecomesReferences)
{
    auto part = XmlPart::parse("p.xml", "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><a>\xE9</a>");
    EXPECT_EQ(part.source().encoding, XmlEncoding::latin1);
    // The euro sign, U+20AC, has no place in Latin-1, so it is written as its decimal reference,
    // 8364. The 0xE9 that was already there stays one byte.
    part.root()->append(makeNode<XText>(QString::fromUtf8("\xE2\x82\xAC")));
    EXPECT_EQ(part.bytes(), QByteArray("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><a>\xE9&#8364;</a>"));
}

TEST(XmlPart, EditedUtf16PartKeepsItsByteOrderAndMark)
{
    const QString text = "<a x='1'>\xE9</a>";
    QByteArray bytes("\xFE\xFF", 2);
    for (QChar c : text) {
        bytes += char(c.unicode() >> 8);
        bytes += char(c.unicode() & 0xFF);
    }
    auto part = XmlPart::parse("p.xml", bytes);
    part.root()->setAttribute(u"", u"x", "2");
    QByteArray expected = bytes;
    // The digit 1 is character 6 of the text. Two bytes of mark, plus two for each of the six
    // characters before it, plus one to skip the high byte, give byte 15.
    expected[2 + 2 * 6 + 1] = '2';
    EXPECT_EQ(part.bytes(), expected);
}

// A part is written back in the encoding it was read in: once rewritten, its
// declaration names that encoding, whatever the one read said.
TEST(XmlPart, AnEditedPartDeclaresTheEncodingItIsWrittenIn)
{
    const auto utf16be = [](const QString& text) {
        QByteArray bytes("\xFE\xFF", 2);
        for (QChar c : text) {
            bytes += char(c.unicode() >> 8);
            bytes += char(c.unicode() & 0xFF);
        }
        return bytes;
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        QString declaration; // written once the part is edited
    };
    // The encoding name is replaced where it contradicts the bytes, and the quotes and spacing
    // around it are kept, as in encoding = 'UTF-8'. A name that already agrees keeps its own
    // letter case, and a declaration that names no encoding does not gain one.
    const Case cases[] = {
        {"UTF-8 declared UTF-16", "<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\"?><a x=\"1\">\xC3\xA9</a>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"},
        {"UTF-8 with a mark declared utf-16le", "\xEF\xBB\xBF<?xml version='1.0' encoding = 'utf-16le'?><a x=\"1\"/>",
         "<?xml version='1.0' encoding = 'UTF-8'?>"},
        {"UTF-16 declared UTF-8", utf16be("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a x=\"1\">\u00E9</a>"),
         "<?xml version=\"1.0\" encoding=\"UTF-16\"?>"},
        {"UTF-8 declared so", "<?xml version=\"1.0\" encoding=\"utf-8\"?><a x=\"1\"/>", "<?xml version=\"1.0\" encoding=\"utf-8\"?>"},
        {"UTF-16 declared so", utf16be("<?xml version=\"1.0\" encoding=\"utf-16\"?><a x=\"1\"/>"),
         "<?xml version=\"1.0\" encoding=\"utf-16\"?>"},
        {"Latin-1 declared so", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a x=\"1\">\xE9</a>",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"},
        {"no encoding named", "<?xml version=\"1.0\"?><a x=\"1\"/>", "<?xml version=\"1.0\"?>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto part = XmlPart::parse("p.xml", c.bytes);
        // A contradictory declaration is left alone as long as nothing is edited; the correction
        // belongs to rewriting the part, not to reading it.
        EXPECT_EQ(part.bytes(), c.bytes); // untouched, as read
        part.root()->setAttribute(u"", u"x", "2");
        const QString text = part.text();
        EXPECT_TRUE(text.startsWith(c.declaration)) << text.toStdString();
        EXPECT_TRUE(text.contains(u"x=\"2\""));
        EXPECT_EQ(part.bytes(), part.source().encode(text));
        // Read again, the bytes give the same text.
        EXPECT_EQ(XmlPart::parse("p.xml", part.bytes()).document().toXmlString(), text);
        if (part.source().encoding == XmlEncoding::utf8) {
            XWrittenPlaces places;
            EXPECT_EQ(part.utf8Bytes(places), part.bytes());
        }
    }
}

TEST(XmlEscapes, EscapeOnlyWhatTheirPlaceNeeds)
{
    // Text and attributes need different escapes: > is escaped in text but not in attributes,
    // while line feeds, tabs and the enclosing quote are escaped in attributes and stay raw in
    // text.
    EXPECT_EQ(escapeXmlText("a&b<c>d\re\n\t\"'"), "a&amp;b&lt;c&gt;d&#13;e\n\t\"'");
    EXPECT_EQ(escapeXmlAttribute("&<>\"'\n\r\t"), "&amp;&lt;>&quot;'&#10;&#13;&#9;");
    EXPECT_EQ(escapeXmlAttribute("&<>\"'", u'\''), "&amp;&lt;>\"&apos;");
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    // Do not count on one replacement for each bad unit: the run of U+0001, U+FFFE and U+D800
    // yields two U+FFFD. The surrogate pair of the emoji is valid and passes through, unlike the
    // lone half at the end.
    EXPECT_EQ(xmlSafeCodeUnits(QString("a") + QChar(1) + QChar(0xFFFE) + QChar(0xD800) + "b" + smile + QChar(0xDC00)),
              "a" + QString(QChar(0xFFFD)) + QChar(0xFFFD) + "b" + smile + QChar(0xFFFD));
    // Nothing to do: the very same data comes back.
    const QString clean = "plain text " + smile;
    EXPECT_EQ(escapeXmlText(clean).constData(), clean.constData());
    EXPECT_EQ(escapeXmlAttribute(clean).constData(), clean.constData());
    EXPECT_EQ(xmlSafeCodeUnits(clean).constData(), clean.constData());
}

TEST(XmlFragments, ParseXmlFragmentGivesAnElementMadeInMemory)
{
    EXPECT_EQ(parseXmlFragment("<a><b></a>"), nullptr);
    EXPECT_EQ(parseXmlFragment("no markup"), nullptr);
    auto e = parseXmlFragment("<p:a xmlns:p='urn:p' x='1'><!--gone--><b>t</b></p:a>");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->start(), -1);
    EXPECT_EQ(e->parent(), nullptr);
    EXPECT_EQ(e->namespaceUri(), "urn:p");
    EXPECT_EQ(e->toXmlString(), "<p:a xmlns:p=\"urn:p\" x=\"1\"><b>t</b></p:a>");
}

TEST(XmlFragments, ParseFragmentInSeesOnlyTheContextsOwnDeclarations)
{
    // The declared URI contains an escaped ampersand and a double quote, so the snippet's
    // namespace comes out right just when the value is decoded and can stand inside markup again.
    auto part = parseText("<r xmlns:p='urn:p'><c xmlns:a='urn:&amp;\"a'/></r>");
    XElement* c = part.root()->firstElement();
    auto e = parseFragmentIn("<a:x  k='1'><y/></a:x>", *c);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->parent(), nullptr);
    EXPECT_EQ(e->namespaceUri(), "urn:&\"a");
    EXPECT_EQ(e->firstElement()->namespaceUri(), "");
    // Unlike the result of parseXmlFragment, this element keeps offsets into its own source. That
    // is what lets the two spaces and single quotes of the snippet survive the append below.
    EXPECT_GE(e->start(), 0);
    c->append(e);
    // Inserted unchanged, it is written exactly as the snippet gave it.
    EXPECT_EQ(part.document().toXmlString(),
              "<r xmlns:p='urn:p'><c xmlns:a='urn:&amp;\"a'><a:x  k='1'><y/></a:x></c></r>");
    // p is declared only on an ancestor: unbound in the snippet, which is refused.
    EXPECT_EQ(parseFragmentIn("<a:x><p:y/></a:x>", *c), nullptr);
    EXPECT_EQ(parseFragmentIn("only text", *c), nullptr);
    EXPECT_EQ(parseFragmentIn("<broken>", *c), nullptr);
}

TEST(XmlFragments, SnippetsWithADocumentTypeAreRefused)
{
    const QString withEntity = "<!DOCTYPE a [<!ENTITY x \"boom\">]><a>&x;</a>";
    EXPECT_EQ(parseXmlFragment(withEntity), nullptr);
    EXPECT_EQ(parseXmlFragment("<!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a/>"), nullptr);
    auto part = parseText("<r xmlns:p='urn:p'><c/></r>");
    EXPECT_EQ(parseFragmentIn(withEntity, *part.root()->firstElement()), nullptr);
    // Without a document type an unknown reference is refused all the same.
    EXPECT_EQ(parseXmlFragment("<a>&x;</a>"), nullptr);
    // Here the ampersand is itself escaped, so the content is the plain text "&x;" and no entity
    // is looked up. Writing escapes it again and gives the input back.
    auto plain = parseXmlFragment("<a>&amp;x;</a>");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->toXmlString(), "<a>&amp;x;</a>");
}

} // namespace xml_write_test
