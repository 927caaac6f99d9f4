/*
 * Exercises the XML tree through GoogleTest cases: attributes and namespaces, moving and ordering
 * children, change flags, copies, and how long nodes stay usable. Trees come from two origins,
 * parseText for nodes that carry source offsets, and el, makeNode or an arena for nodes built in
 * memory, and many expectations depend on that origin. A typical case edits a tree, checks the
 * returned value and the flags, then compares the serialised text, where untouched nodes keep
 * their source spelling. Refused edits go through two helpers that turn the exception into its
 * message. The cases share no fixture, so their order does not matter.
 */
#include "formats/xml/xml_copies.h"
#include "formats/xml/xml_tree.h"

#include "xml_test_support.h"

#include <QStringList>

namespace xml_tree_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;

namespace {

// Leaves the namespace URI empty, so a name such as a:b has a prefix but no namespace of its own.
// The kids are shared handles: a caller that keeps its own copy can still look at a node after the
// new element has adopted it.
XElementPtr el(const QString& name, XElement::AttributeList attrs = {}, std::vector<XNodePtr> kids = {})
{
    return makeNode<XElement>(name, QString(), std::move(attrs), std::move(kids));
}

// Hands back the message, so one comparison checks both the exception type and its wording.
// Another kind of exception passes through and fails the test, and a call that throws nothing
// gives a marker text that shows up in the failed comparison.
template <class F>
std::string stateError(F&& f)
{
    try {
        f();
    } catch (const XmlStateError& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

// The same shape as stateError for the other exception type. The tests expect this one when a
// namespace or prefix cannot be used, and XmlStateError when the node's place in a tree forbids
// the edit.
template <class F>
std::string argumentError(F&& f)
{
    try {
        f();
    } catch (const XmlArgumentError& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

// Gives qualified names, prefix included, in the order of the vector, so one list comparison
// checks both the matches and their order. The pointers are borrowed, so the tree that owns the
// elements must still be alive.
QStringList names(const std::vector<XElement*>& elements)
{
    QStringList out;
    for (auto* e : elements)
        out << e->name();
    return out;
}

} // namespace

TEST(XElement, BuiltInMemoryHasNoSourceAndAdoptsItsChildren)
{
    auto text = makeNode<XText>("hi");
    auto e = el("a:b", {{"x", "1"}, {"r:id", "2"}, {"x", "3"}}, {text});
    // An offset of -1 stands for a node with no source text. Such a node is neither changed nor
    // unchanged: nothing has been edited, yet there is no source to write back from. Code must
    // therefore not treat unchanged() as the negation of changed().
    EXPECT_EQ(e->start(), -1);
    EXPECT_EQ(e->end(), -1);
    EXPECT_EQ(e->startTagEnd(), -1);
    EXPECT_EQ(e->source().size(), 0);
    EXPECT_FALSE(e->changed());
    EXPECT_FALSE(e->unchanged()); // never read from a part
    EXPECT_EQ(e->localName(), u"b");
    EXPECT_EQ(e->prefix(), u"a");
    EXPECT_EQ(text->parent(), e.get());
    // A repeated name keeps its first place and takes the last value.
    ASSERT_EQ(e->attributeEntries().size(), 2u);
    EXPECT_EQ(e->attributeEntries()[0].currentValue(), u"3");
    // Made in memory, r:id has no namespace and is found by its local name alone.
    EXPECT_EQ(e->attribute(u"", u"id"), "2");
    EXPECT_EQ(e->attributeEntries()[1].newValue(), QStringView(u"2"));
    EXPECT_EQ(e->attributeEntries()[1].quote(), u'"');

    // The first element adopted the text when it was built, so building a second one around it is
    // refused just as append would be. A node has one parent at a time.
    EXPECT_EQ(stateError([&] { el("c", {}, {text}); }), "o nó já tem pai: tire-o antes");
}

TEST(XElement, NamespaceLookupsFollowTheDeclarationsInScope)
{
    // Bindings by level: a has p and q for urn:1 and urn:d as the default, b rebinds p to urn:2,
    // and c rebinds q to urn:3. A prefix declared further up counts for an element unless
    // something nearer rebinds it, so prefixOf has to check visibility as well as the URI.
    auto part = parseText("<a xmlns:p='urn:1' xmlns:q='urn:1' xmlns='urn:d'>"
                          "<b xmlns:p='urn:2'><c xmlns:q='urn:3'/></b></a>");
    XElement* a = part.root();
    XElement* b = a->firstElement();
    XElement* c = b->firstElement();
    EXPECT_EQ(c->namespaceOf(u"p"), "urn:2");
    EXPECT_EQ(c->namespaceOf(u"q"), "urn:3");
    EXPECT_EQ(a->namespaceOf(u"q"), "urn:1");
    EXPECT_EQ(c->namespaceOf(u""), "urn:d");
    EXPECT_EQ(c->namespaceOf(u"xml"), kXmlNamespace);
    // p is rebound below a, and q at c: no prefix for urn:1 there.
    EXPECT_EQ(a->prefixOf(u"urn:1"), "p");
    EXPECT_EQ(b->prefixOf(u"urn:1"), "q");
    EXPECT_EQ(c->prefixOf(u"urn:1"), std::nullopt);
    EXPECT_EQ(c->prefixOf(u"urn:d"), std::nullopt); // default declarations give no prefix
    EXPECT_EQ(c->prefixOf(kXmlNamespace), "xml");

    auto lone = el("x");
    // The xml prefix is bound without a declaration, even for an element that stands alone. An
    // unbound prefix gives an empty string here, whereas prefixOf reports a miss as nullopt.
    EXPECT_EQ(lone->namespaceOf(u"xml"), kXmlNamespace);
    EXPECT_EQ(lone->prefixOf(kXmlNamespace), "xml");
    EXPECT_EQ(lone->namespaceOf(u"p"), "");
}

TEST(XElement, SettingTheSameValueChangesNothing)
{
    auto part = parseText("<a><b x='1'/></a>");
    XElement* b = part.root()->firstElement();
    // The result says whether anything changed. Writing the value that is already there returns
    // false and sets no flag, so the part still counts as unedited.
    EXPECT_FALSE(b->setAttribute(u"", u"x", "1"));
    EXPECT_FALSE(b->changed());
    EXPECT_FALSE(part.changed());
    EXPECT_TRUE(b->setAttribute(u"", u"x", "2"));
    EXPECT_TRUE(b->changed());
    EXPECT_TRUE(part.root()->descendantChanged());
    // value() stays at the 1 that was read, while attribute() gives the 2 now in force. Later
    // calls compare with the value in force, which is why going from 2 back to 1 returns true.
    EXPECT_EQ(b->attributeNode(u"", u"x")->value(), u"1");
    EXPECT_EQ(b->attribute(u"", u"x"), "2");
    // Back to the value read is still an edit of the new value.
    EXPECT_TRUE(b->setAttribute(u"", u"x", "1"));
    EXPECT_EQ(b->attributeNode(u"", u"x")->newValue(), QStringView(u"1"));
}

TEST(XElement, NewNamespacedAttributeDeclaresTheGivenPrefixOnce)
{
    auto part = parseText("<a xmlns:p='urn:p'><b/></a>");
    XElement* b = part.root()->firstElement();
    const QString ns = "urn:quorvane:names:pellavo:1.0";
    // No prefix for this namespace is in scope yet, so the first call adds xmlns:pellavo and then
    // pellavo:one. The second call finds that binding by its URI and ignores the suggested prefix
    // other, which leaves three entries and not four.
    EXPECT_TRUE(b->setAttribute(ns, u"one", "1", u"pellavo"));
    EXPECT_TRUE(b->setAttribute(ns, u"two", "2", u"other"));
    std::vector<QString> got;
    for (const auto& at : b->attributes())
        got.push_back(at.name() + "=" + at.currentValue().toString());
    EXPECT_EQ(got, (std::vector<QString>{"xmlns:pellavo=" + ns, "pellavo:one=1", "pellavo:two=2"}));
    EXPECT_EQ(b->attributeEntries()[0].namespaceUri(), kXmlnsNamespace);
    EXPECT_EQ(b->attribute(ns, u"two"), "2");
    // A bound prefix is used as it is.
    EXPECT_TRUE(b->setAttribute(u"urn:p", u"x", "3"));
    EXPECT_EQ(b->attributeEntries().back().name(), "p:x");

    // Without a suggested prefix there is nothing to declare for an unbound namespace. With p
    // suggested the call is refused too, because p already means urn:p on the parent, and
    // declaring it again here would change what p:x on this element refers to.
    EXPECT_EQ(argumentError([&] { b->setAttribute(u"urn:none", u"x", "1"); }), "sem prefixo para urn:none");
    EXPECT_EQ(argumentError([&] { b->setAttribute(u"urn:none", u"x", "1", u"p"); }),
              "o prefixo p já quer dizer outra coisa aqui");
}

TEST(XElement, SettingOnACopyFindsItsPrefixedAttributeMadeInMemory)
{
    const QString r = kRelationshipsNamespace;
    auto part = parseText("<p:pic xmlns:p='urn:p' xmlns:r='" + r + "'><p:blip r:embed='rId1'/></p:pic>");
    auto copy = part.root()->copy();
    XElement* blip = copy->firstElement();
    EXPECT_EQ(blip->attribute(r, u"embed"), std::nullopt); // copies carry no namespace URIs
    // The lookup by URI has just missed, yet this call must still recognise r:embed as the same
    // attribute through its prefix. Otherwise the element would end up with two attributes named
    // r:embed, which is not well-formed XML, and the size check below would see 2.
    EXPECT_TRUE(blip->setAttribute(r, u"embed", "rId9"));
    ASSERT_EQ(blip->attributeEntries().size(), 1u);
    EXPECT_EQ(blip->attributeEntries()[0].name(), "r:embed");
    EXPECT_EQ(blip->relationshipAttr(u"embed"), "rId9");
}

TEST(XElement, RemovingAttributes)
{
    auto part = parseText("<a xmlns:p='urn:p' x='1'/>");
    XElement* a = part.root();
    EXPECT_FALSE(a->removeAttribute(u"", u"missing"));
    EXPECT_FALSE(a->changed());
    EXPECT_FALSE(a->removeAttribute(kXmlnsNamespace, u"p")); // declarations are out of reach
    EXPECT_TRUE(a->removeAttribute(u"", u"x"));
    EXPECT_TRUE(a->changed());
    EXPECT_EQ(a->attribute(u"", u"x"), std::nullopt);
    // Index 1, because the xmlns:p declaration holds index 0. A removed entry keeps its slot, so
    // code that walks attributeEntries() has to look at removed(), and a second removal of x finds
    // nothing to do.
    EXPECT_TRUE(a->attributeEntries()[1].removed()); // stays in the list, flagged
    EXPECT_FALSE(a->removeAttribute(u"", u"x"));
}

TEST(XParent, MovingANodeBetweenTrees)
{
    auto one = parseText("<a><b/><c/></a>");
    auto two = parseText("<z/>");
    XElement* b = one.root()->firstElement();
    // The check for an existing parent comes before either tree is touched: both child counts and
    // both change flags stay as they were after the refusal.
    EXPECT_EQ(stateError([&] { two.root()->append(one.root()->childNodes()[0]); }),
              "o nó já tem pai: tire-o antes");
    EXPECT_EQ(one.root()->childCount(), 2u);
    EXPECT_EQ(two.root()->childCount(), 0u);
    EXPECT_FALSE(one.changed());
    EXPECT_FALSE(two.changed());

    // The returned handle keeps the node alive between the two trees, so the raw pointer b stays
    // valid. Letting go of it before the append would destroy the element.
    XNodePtr taken = one.root()->remove(*b);
    EXPECT_EQ(taken.get(), b);
    EXPECT_EQ(b->parent(), nullptr);
    two.root()->append(taken);
    EXPECT_EQ(b->parent(), two.root());
    EXPECT_TRUE(one.root()->changed());
    EXPECT_TRUE(two.root()->changed());
    // Moving flags both parents, whose child lists differ now, but not the node that moved. It
    // goes into the second document spelled as it was in the first.
    EXPECT_TRUE(b->unchanged()); // it still writes from its own source
    EXPECT_EQ(two.document().toXmlString(), "<z><b/></z>");
    EXPECT_EQ(one.document().toXmlString(), "<a><c/></a>");
}

TEST(XParent, RefusesNodesThatAreNotChildrenOrWouldMakeACycle)
{
    auto a = el("a");
    auto b = el("b");
    a->append(b);
    auto stranger = el("s");
    EXPECT_EQ(stateError([&] { a->remove(*stranger); }), "não é filho");
    EXPECT_EQ(stateError([&] { a->replaceChild(*stranger, el("n")); }), "não é filho");
    EXPECT_EQ(a->childCount(), 1u);
    EXPECT_EQ(a->childNodes()[0], b);
    // a holds b, so putting a inside b would close a loop. The next line needs the same check: a
    // has no parent, and the test for an existing parent would let it through.
    EXPECT_EQ(stateError([&] { b->append(a); }), "o nó não cabe dentro de si mesmo");
    EXPECT_EQ(stateError([&] { a->append(a); }), "o nó não cabe dentro de si mesmo");
    EXPECT_EQ(b->childCount(), 0u);
    // An index beyond the child count throws and is not clamped; a holds one child here, so 5 is
    // out of range. Callers with a doubtful index can go through orderedIndex, which limits its
    // fallback to the end.
    EXPECT_THROW(a->insert(5, el("late")), std::out_of_range);
}

TEST(XElement, ReplaceChildKeepsThePlace)
{
    auto a = el("a", {}, {el("x"), el("y"), el("z")});
    XElement* y = a->childNodes()[1]->tryAs<XElement>();
    auto n = el("n");
    auto parented = el("p");
    auto holder = el("holder", {}, {parented});
    // A refused replacement must leave the old child in place, so the new node is checked before y
    // is detached.
    EXPECT_EQ(stateError([&] { a->replaceChild(*y, parented); }), "o nó já tem pai: tire-o antes");
    EXPECT_EQ(y->parent(), a.get());
    // The old child comes back as an owning handle with its parent cleared. Dropping the result
    // would leave the raw pointer y dangling in the checks below.
    XNodePtr old = a->replaceChild(*y, n);
    EXPECT_EQ(old.get(), y);
    EXPECT_EQ(y->parent(), nullptr);
    EXPECT_EQ(n->parent(), a.get());
    EXPECT_EQ(a->toXmlString(), "<a><x/><n/><z/></a>");
}

TEST(XElement, SetTextAndTextOfASubtree)
{
    // text() joins character data at every depth, CDATA included, and skips the comment and the
    // instruction: x, y, z, w. setText then swaps the three children of b, a text, a comment and a
    // CDATA section, for a single text node.
    auto part = parseText("<a>x<b>y<!--no--><![CDATA[z]]></b><?p q?>w</a>");
    EXPECT_EQ(part.root()->text(), "xyzw");
    XElement* b = part.root()->firstElement();
    b->setText("new");
    EXPECT_EQ(b->childCount(), 1u);
    EXPECT_EQ(part.root()->text(), "xneww");
    EXPECT_EQ(part.document().toXmlString(), "<a>x<b>new</b><?p q?>w</a>");
    EXPECT_EQ(el("e")->text(), "");
}

TEST(XParent, LooksUpChildrenAndDescendantsInDocumentOrder)
{
    auto part = parseText("<r xmlns:a='urn:a'><a:x n='1'><a:x n='2'/><y/></a:x>t<y/><a:x n='3'/><x/></r>");
    XElement* r = part.root();
    // elements() looks at direct children, so the a:x with n=2, nested in the first one, is
    // missing from the list. Both parts of the name count: a:x is not found under the empty
    // namespace, and the plain x is not found under urn:a.
    EXPECT_EQ(names(r->elements(u"urn:a", u"x").toVector()), QStringList({"a:x", "a:x"}));
    EXPECT_EQ(r->element(u"urn:a", u"x")->attr(u"n"), "1");
    EXPECT_EQ(r->element(u"", u"x")->name(), "x");
    EXPECT_EQ(r->element(u"urn:a", u"missing"), nullptr);
    EXPECT_TRUE(r->elements(u"", u"missing").empty());
    // descendants() goes depth first with a parent before its children, so the nested a:x2 and y
    // come ahead of the later siblings. The starting element itself is not included, which is why
    // the empty x yields nothing.
    QStringList order;
    for (XElement* e : r->descendants())
        order << e->name() + e->attr(u"n").value_or("");
    EXPECT_EQ(order, QStringList({"a:x1", "a:x2", "y", "y", "a:x3", "x"}));
    EXPECT_TRUE(r->element(u"", u"x")->descendants().toVector().empty());
}

TEST(XParent, OrderedIndexFollowsTheOrderList)
{
    const std::vector<XName> order{{"", "a"}, {"", "b"}, {"", "c"}, {"", "d"}};
    // Child indexes: 0 blank text, 1 b, 2 x, 3 b, 4 d. Text nodes count as positions, and x is not
    // in the order list, so it takes no part in the choice. The place is right after the last
    // sibling that ranks the same or earlier; if there is none, it is right before the first that
    // ranks later.
    auto p = el("p", {}, {makeNode<XText>(" "), el("b"), el("x"), el("b"), el("d")});
    EXPECT_EQ(p->orderedIndex(u"", u"b", order), 4u); // after the last b
    EXPECT_EQ(p->orderedIndex(u"", u"c", order), 4u); // after b, before d
    EXPECT_EQ(p->orderedIndex(u"", u"a", order), 1u); // before the first later one
    EXPECT_EQ(p->orderedIndex(u"", u"e", order, 0), 5u); // not listed: the end, fallback or not
    EXPECT_EQ(p->orderedIndex(u"urn:other", u"a", order), 5u); // namespace counts

    auto empty = el("p", {}, {el("x"), el("y")});
    EXPECT_EQ(empty->orderedIndex(u"", u"c", order, 1), 1u); // no ordered sibling: the fallback
    EXPECT_EQ(empty->orderedIndex(u"", u"c", order), 2u);
    // A fallback past the children is the end, and the element goes there.
    const size_t past = empty->orderedIndex(u"", u"c", order, 7);
    EXPECT_EQ(past, 2u);
    empty->insert(past, el("c"));
    EXPECT_EQ(empty->toXmlString(), "<p><x/><y/><c/></p>");

    p->insertOrdered(el("c"), order);
    EXPECT_EQ(p->toXmlString(), "<p> <b/><x/><b/><c/><d/></p>");
    EXPECT_TRUE(p->changed());
}

TEST(XElement, ReplaceChildrenPutsNewElementsInOrderAtThePlaceOfTheOld)
{
    const std::vector<XName> order{{"", "a"}, {"", "b"}, {"", "c"}};
    auto isB = [](const XElement& e) { return e.localName() == u"b"; };
    // With both old b elements gone the children are u, v, c. No sibling ranks a or b, so the new
    // ones go before c, at index 2, and keep the order they were given in. The known neighbour
    // wins over index 1, where the first old b stood.
    auto p = el("p", {}, {el("u"), el("b"), el("v"), el("b"), el("c")});
    p->replaceChildren(isB, {el("b", {{"n", "1"}}), el("b", {{"n", "2"}})}, order);
    EXPECT_EQ(p->toXmlString(), "<p><u/><v/><b n=\"1\"/><b n=\"2\"/><c/></p>");

    // No ordered sibling left: the place of the first one removed.
    auto q = el("q", {}, {el("u"), el("b"), el("v")});
    q->replaceChildren(isB, {el("b", {{"n", "1"}})}, order);
    EXPECT_EQ(q->toXmlString(), "<q><u/><b n=\"1\"/><v/></q>");

    // A new element with a parent is refused before anything is removed.
    auto held = el("b");
    auto holder = el("holder", {}, {held});
    EXPECT_EQ(stateError([&] { q->replaceChildren(isB, {held}, order); }), "o nó já tem pai: tire-o antes");
    EXPECT_EQ(q->toXmlString(), "<q><u/><b n=\"1\"/><v/></q>");

    EXPECT_EQ(q->removeWhere(isB), 1u);
    EXPECT_EQ(q->toXmlString(), "<q><u/><v/></q>");
}

TEST(XNode, MarkingStopsAtTheFirstFlaggedAncestor)
{
    auto part = parseText("<a><b><c/><d/></b><e/></a>");
    XElement* a = part.root();
    XElement* b = a->firstElement();
    XElement* c = b->firstElement();
    XElement* e = a->element(u"", u"e");
    // One mark on c sets descendantChanged on b, a and the document, while changed() stays with c
    // itself. The sibling e keeps both flags clear and can still be written from its source.
    c->markChanged();
    EXPECT_TRUE(c->changed());
    EXPECT_TRUE(b->descendantChanged());
    EXPECT_TRUE(a->descendantChanged());
    EXPECT_TRUE(part.document().descendantChanged());
    EXPECT_FALSE(b->changed());
    EXPECT_FALSE(e->descendantChanged());
    EXPECT_TRUE(e->unchanged());
}

TEST(XElement, CopyIsMadeInMemoryWithoutCommentsAndWithPlainText)
{
    auto part = parseText("<p:a xmlns:p='urn:p' p:k='v' x='1'><!--c--><![CDATA[<t>]]><p:b y='&amp;'/><?pi?></p:a>");
    XElement* a = part.root();
    a->setAttribute(u"", u"x", "2");
    // The copy takes values in force, so x is 2 and not the 1 that was read. Of the four children
    // two remain: the comment and the instruction are dropped, and the CDATA section becomes a
    // text node, so its content is written with escapes.
    auto copy = a->copy();
    EXPECT_EQ(copy->start(), -1);
    EXPECT_EQ(copy->namespaceUri(), "urn:p");
    EXPECT_EQ(copy->childCount(), 2u);
    EXPECT_EQ(copy->childNodes()[0]->as<XText>().value(), u"<t>");
    EXPECT_EQ(copy->childNodes()[0]->start(), -1);
    EXPECT_EQ(copy->attribute(u"", u"x"), "2");
    EXPECT_EQ(copy->attribute(u"", u"k"), "v"); // no namespace after copying
    EXPECT_EQ(copy->toXmlString(), "<p:a xmlns:p=\"urn:p\" p:k=\"v\" x=\"2\">&lt;t&gt;<p:b y=\"&amp;\"/></p:a>");
    EXPECT_EQ(XmlCopies::clone(*a)->toXmlString(), copy->toXmlString());
}

TEST(XElement, SharedLookupsOfTheFormatReaders)
{
    const QString r = kRelationshipsNamespace;
    // attr() asks for attributes without a namespace and relationshipAttr() for those in the
    // relationships namespace. The plain embed is there to show that the second does not fall back
    // to a bare name once the attributes were read from a part.
    auto part = parseText("<a xmlns:r='" + r + "' xmlns:p='urn:p' r:id='rId1' embed='plain' p:dur='5' val='v'/>");
    XElement* a = part.root();
    EXPECT_EQ(a->attr(u"val"), "v");
    EXPECT_EQ(a->attr(u"id"), std::nullopt); // r:id read from a part has a namespace
    EXPECT_EQ(a->attr(u"dur"), std::nullopt);
    EXPECT_EQ(a->relationshipAttr(u"id"), "rId1");
    EXPECT_EQ(a->relationshipAttr(u"embed"), std::nullopt); // read from a part: only r counts

    // Nothing declares r here, and the attributes carry no namespace, so relationshipAttr() goes
    // by the prefix r. attr() accepts the same attribute by its local name, which differs from its
    // answer for a parsed r:id above.
    auto memory = el("a:blip", {{"r:embed", "rId2"}, {"xmlns:link", "urn:x"}});
    EXPECT_EQ(memory->relationshipAttr(u"embed"), "rId2");
    EXPECT_EQ(memory->relationshipAttr(u"link"), std::nullopt); // a declaration is no attribute
    EXPECT_EQ(memory->attr(u"embed"), "rId2");

    // putAttr joins setting and removing in one call: a value sets, nullopt removes, and the
    // result tells whether anything changed. The removed val keeps its slot in the list, and
    // fresh, added later, is still the last entry.
    EXPECT_TRUE(a->putAttr(u"val", QString("w")));
    EXPECT_FALSE(a->putAttr(u"val", QString("w")));
    EXPECT_TRUE(a->putAttr(u"fresh", QString("1")));
    EXPECT_TRUE(a->putAttr(u"val", std::nullopt));
    EXPECT_FALSE(a->putAttr(u"gone", std::nullopt));
    EXPECT_EQ(a->attr(u"val"), std::nullopt);
    EXPECT_EQ(a->attributeEntries().back().name(), "fresh");
}

TEST(XElement, OdfAttrAcceptsTheStandardPrefixWhenUnbound)
{
    const QString pres = "urn:oasis:names:tc:opendocument:xmlns:presentation:1.0";
    auto bound = parseText("<a xmlns:presentation='" + pres + "' presentation:node-type='x'/>");
    EXPECT_EQ(bound.root()->odfAttr(pres, u"node-type"), "x");
    // Built in memory without declarations: the standard prefix is enough...
    auto loose = el("anim:par", {{"presentation:node-type", "main-sequence"}});
    EXPECT_EQ(loose->odfAttr(pres, u"node-type"), "main-sequence");
    // ...but not another prefix, nor the standard one bound elsewhere.
    EXPECT_EQ(el("a", {{"pr:node-type", "x"}})->odfAttr(pres, u"node-type"), std::nullopt);
    auto other = el("a", {{"xmlns:presentation", "urn:else"}, {"presentation:node-type", "x"}});
    EXPECT_EQ(other->odfAttr(pres, u"node-type"), std::nullopt);
    auto rebound = el("a", {{"xmlns:pr", pres}, {"pr:node-type", "y"}});
    EXPECT_EQ(rebound->odfAttr(pres, u"node-type"), "y");
    EXPECT_EQ(odfStandardPrefixes().front().prefix, "office");
    EXPECT_EQ(odfStandardPrefixes().size(), 20u);
}

TEST(XmlCopies, CanonicalTextIgnoresOrderDeclarationsCommentsAndBlankText)
{
    auto one = parseText("<a xmlns:p='u' y='ab' x='1'>\n  <b/><!--c-->t </a>");
    auto two = parseText("<a x='1' y='ab'><b/>t </a>");
    EXPECT_EQ(XmlCopies::canonical(*one.root()), XmlCopies::canonical(*two.root()));
    // Attributes come out sorted by name, each value preceded by its length: x=1:1 is one
    // character, y=2:ab is two. Whitespace-only text is dropped, but the trailing space in "t "
    // stays and makes the third tree differ.
    EXPECT_EQ(XmlCopies::canonical(*two.root()), "<a x=1:1 y=2:ab><b></>t </>");
    auto three = parseText("<a x='1' y='ab'><b/>t</a>");
    EXPECT_NE(XmlCopies::canonical(*one.root()), XmlCopies::canonical(*three.root()));
    two.root()->setAttribute(u"", u"y", "abc");
    EXPECT_EQ(XmlCopies::canonical(*two.root()), "<a x=1:1 y=3:abc><b></>t </>");
}

TEST(XParent, ChildrenOutliveTheirParentSafely)
{
    XNodePtr kept;
    {
        auto part = parseText("<a><b/></a>");
        kept = part.root()->childNodes()[0];
    }
    // The part is gone at this point. Its root has to clear the child's parent pointer as it dies,
    // or parent() would return a dangling address, and the text the child is written from has to
    // outlive the part too.
    EXPECT_EQ(kept->parent(), nullptr);
    EXPECT_EQ(kept->toXmlString(), "<b/>");
}

TEST(XParent, NodesHeldOutsideTheTreeKeepTheirTextWhenThePartDies)
{
    std::vector<XNodePtr> held;
    XNodePtr taken;
    {
        auto part = parseText("<a xmlns:p='urn:p'><b p:x='1 &amp; 2' y='v'>t&lt;</b><c/><d>kept</d></a>");
        // children() returns a list of handles of its own, so it still has three entries after d
        // is removed on the next line. The last of them and taken then refer to the same node.
        held = part.root()->children();
        taken = part.root()->remove(*part.root()->element(u"", u"d"));
    }
    ASSERT_EQ(held.size(), 3u);
    const auto& b = held[0]->as<XElement>();
    EXPECT_EQ(b.parent(), nullptr);
    // The declaration of p died with the root, so this lookup works on the URI the attribute was
    // given when it was read, not on a walk up the ancestors.
    EXPECT_EQ(b.attribute(u"urn:p", u"x"), "1 & 2");
    EXPECT_EQ(b.attributeNode(u"", u"y")->value(), u"v");
    EXPECT_EQ(b.namespaceUri(), "");
    EXPECT_EQ(b.text(), "t<");
    EXPECT_EQ(b.toXmlString(), "<b p:x='1 &amp; 2' y='v'>t&lt;</b>");
    EXPECT_EQ(taken->toXmlString(), "<d>kept</d>");
}

TEST(XElement, EditedValuesReplaceEachOtherAndKeepTheValueAsRead)
{
    auto part = parseText("<a x='1'><b/></a>");
    XElement* a = part.root();
    EXPECT_TRUE(a->setAttribute(u"", u"x", "2"));
    EXPECT_TRUE(a->setAttribute(u"", u"x", "3"));
    EXPECT_TRUE(a->setAttribute(u"", u"fresh", "n"));
    EXPECT_TRUE(a->setAttribute(u"", u"fresh", "m"));
    const XAttribute* x = a->attributeNode(u"", u"x");
    EXPECT_EQ(x->value(), u"1");
    EXPECT_EQ(x->newValue(), QStringView(u"3"));
    const XAttribute* fresh = a->attributeNode(u"", u"fresh");
    EXPECT_EQ(fresh->value(), u"n"); // as given at creation
    EXPECT_EQ(fresh->currentValue(), u"m");
    a->firstElement()->append(makeNode<XText>("in memory"));
    auto other = parseText("<z><y q='w'/></z>");
    a->append(other.root()->remove(*other.root()->firstElement()));
    // Three origins in one output: x keeps its single quotes around the new value, fresh gets the
    // double quotes of a new attribute, and the moved y is written as its own document spelled it.
    EXPECT_EQ(part.document().toXmlString(), "<a x='3' fresh=\"m\"><b>in memory</b><y q='w'/></a>");
}

TEST(XElement, MadeInMemoryKeepsEveryNameAndValueAsItGrows)
{
    // The attributes given at creation share one block with their strings;
    // edits outgrow it many times over, and every earlier value must stay.
    XBuildArena arena;
    for (int given : {0, 1, 3, 10, 11, 13}) {
        // From 10 on, the element is built in an arena.
        SCOPED_TRACE(given);
        // The values 10, 11 and 13 mean an arena element with 0, 1 and 3 attributes. The trace
        // above is taken before the subtraction, so a failure message tells the two ways of
        // building apart.
        const bool inArena = given >= 10;
        if (inArena)
            given -= 10;
        XElement::AttributeList attrs;
        QString expected = QStringLiteral("<p:e xmlns:p=\"urn:p\"");
        if (given)
            expected = QStringLiteral("<p:e");
        for (int i = 0; i < given; ++i) {
            // The value is i letters long, so g0 is empty and g2 is "vv". That covers an empty
            // string among the strings stored at creation.
            attrs.emplace_back(QStringLiteral("g") + QString::number(i), QString(i, u'v'));
            expected += QStringLiteral(" g") + QString::number(i) + QStringLiteral("=\"") + QString(i, u'v') + u'"';
        }
        if (given)
            expected += QStringLiteral(" xmlns:p=\"urn:p\"");
        auto e = inArena ? arena.element(QStringLiteral("p:e"), QStringLiteral("urn:p"), std::move(attrs))
                         : makeNode<XElement>(QStringLiteral("p:e"), QStringLiteral("urn:p"), std::move(attrs));
        // The declaration has to be there before urn:p is used for q further down, because that
        // call suggests no prefix and would throw without one in scope.
        e->putAttr(u"xmlns:p", QStringLiteral("urn:p"));
        for (int i = 0; i < 40; ++i) {
            const QString name = QStringLiteral("n") + QString::number(i);
            EXPECT_TRUE(e->setAttribute(u"", name, QStringLiteral("first")));
            EXPECT_TRUE(e->setAttribute(u"", name, QString::number(i * 7)));
            expected += u' ' + name + QStringLiteral("=\"") + QString::number(i * 7) + u'"';
        }
        EXPECT_TRUE(e->setAttribute(u"urn:p", u"q", QStringLiteral("<&>")));
        expected += QStringLiteral(" p:q=\"&lt;&amp;>\"/>");
        EXPECT_EQ(e->name(), "p:e");
        EXPECT_EQ(e->namespaceUri(), "urn:p");
        for (int i = 0; i < given; ++i)
            EXPECT_EQ(e->attr(QStringLiteral("g") + QString::number(i)), QString(i, u'v'));
        EXPECT_EQ(e->attr(u"n0"), "0");
        EXPECT_EQ(e->attr(u"n39"), "273");
        EXPECT_EQ(e->toXmlString(), expected);
        EXPECT_TRUE(e->removeAttribute(u"", u"n0"));
        EXPECT_FALSE(e->attr(u"n0"));
    }
}

// Elements built in an arena stay whole for as long as anyone holds them,
// whatever becomes of the arena's handle, the tree they were built in or the
// tree they were moved to.
TEST(XBuildArena, ElementsOutliveTheHandleAndMoveBetweenTrees)
{
    XElementPtr kept;
    XNodePtr moved;
    auto part = parseText("<z><y q='w'/></z>");
    {
        XBuildArena arena;
        std::vector<XNodePtr> kids;
        for (int i = 0; i < 300; ++i) // several blocks of the arena
            kids.push_back(arena.element(QStringLiteral("p:c"), QStringLiteral("urn:p"),
                                         {{QStringLiteral("n"), QString::number(i)}}));
        kept = arena.element(QStringLiteral("p:list"), QStringLiteral("urn:p"), {}, std::move(kids));
        XBuildArena other = std::move(arena);
        // Takes out the child with n=7, leaving 299, and the loop below adds 20 for the expected
        // 319. Later children move down one place, so index 7 then holds n=8 and index 298 holds
        // n=299.
        moved = kept->remove(*kept->childNodes()[7]);
        for (int i = 0; i < 20; ++i) // the child list outgrows what it was built with
            kept->append(other.element(QStringLiteral("p:d")));
    }
    part.root()->append(moved);
    moved = nullptr;
    EXPECT_EQ(part.document().toXmlString(), "<z><y q='w'/><p:c n=\"7\"/></z>");
    ASSERT_EQ(kept->childCount(), 319u);
    EXPECT_EQ(kept->childNodes()[7]->toXmlString(), "<p:c n=\"8\"/>");
    EXPECT_EQ(kept->childNodes()[318]->toXmlString(), "<p:d/>");
    EXPECT_EQ(kept->childNodes()[298]->as<XElement>().attr(u"n"), "299");
    EXPECT_EQ(kept->namespaceUri(), "urn:p");
    // Drops the list and the rest of its children. The element moved into the part came from the
    // same arena and must still be written in full afterwards.
    kept = nullptr;
    EXPECT_EQ(part.document().toXmlString(), "<z><y q='w'/><p:c n=\"7\"/></z>");
}

} // namespace xml_tree_test
