/*
 * Checks the child-order lists of PptxOrder and how XElement uses them to place a new child. The
 * first tests compare the lists with written-out names and check that repeated calls share
 * storage. The later ones parse small parts, ask orderedIndex for a position and let insertOrdered
 * put the element there. A new element goes after the last sibling ranked at or before it, else
 * ahead of one ranked later; with no ranked sibling the fallback decides, or else the end.
 */
#include "formats/pptx/pptx_order.h"
#include "formats/pptx/pptx_xml.h"

#include "xml_test_support.h"

#include <QStringList>

#include <optional>

namespace pptx_order_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;

namespace {

// The list as prefixed names: p, a and mc as bound in PPTX parts.
QString orderText(XOrder order)
{
    QStringList names;
    for (const XName& name : order) {
        // A namespace outside these three gives "?:", so a list entry with a wrong namespace fails
        // the comparison even when its local name is right.
        const QString prefix = name.namespaceUri == PptxNamespaces::p    ? QStringLiteral("p:")
                               : name.namespaceUri == PptxNamespaces::a  ? QStringLiteral("a:")
                               : name.namespaceUri == PptxNamespaces::mc ? QStringLiteral("mc:")
                                                                         : QStringLiteral("?:");
        names << prefix + name.localName;
    }
    return names.join(u' ');
}

// Leaves out the root's own tag, so the namespace declarations do not appear in the expected
// texts.
QString innerXml(const XElement& element)
{
    QString out;
    for (const XNodePtr& child : element.childNodes())
        child->writeTo(out);
    return out;
}

// A part whose root binds p, a, mc, p14 and r as PPTX parts do.
XmlPart partWith(const QString& root, const QString& children)
{
    // One arg call fills all six places at once, so text put in for one is not searched again for
    // place markers. The children are added afterwards, which leaves any percent sign in them
    // alone. The root name comes with its prefix, which has to be one of the five bound here.
    return parseText(QStringLiteral("<%1 xmlns:p=\"%2\" xmlns:a=\"%3\" xmlns:mc=\"%4\" xmlns:p14=\"%5\" xmlns:r=\"%6\">")
                         .arg(root, PptxNamespaces::p, PptxNamespaces::a, PptxNamespaces::mc, PptxNamespaces::p14,
                              PptxNamespaces::r)
                     + children + QStringLiteral("</") + root + u'>');
}

} // namespace

TEST(PptxOrder, ListsFollowTheSchema)
{
    struct Case {
        const char* list;
        XOrder order;
        const char* names;
    };
    // Whole lists are compared as one string, so a missing, extra or swapped name fails. Elements
    // that exclude one another, such as the fills from a:noFill to a:grpFill, still each need a
    // rank, since any of them may be the one present. The slide list has mc:AlternateContent just
    // ahead of p:transition, because a slide may hold its transition in either form.
    const Case cases[] = {
        {"slide", PptxOrder::slide(), "p:cSld p:clrMapOvr mc:AlternateContent p:transition p:timing p:extLst"},
        {"presentation", PptxOrder::presentation(),
         "p:sldMasterIdLst p:notesMasterIdLst p:handoutMasterIdLst p:sldIdLst p:sldSz p:notesSz p:smartTags "
         "p:embeddedFontLst p:custShowLst p:photoAlbum p:custDataLst p:kinsoku p:defaultTextStyle "
         "p:modifyVerifier p:extLst"},
        {"cSld", PptxOrder::cSld(), "p:bg p:spTree p:custDataLst p:controls p:extLst"},
        {"layout", PptxOrder::layout(), "p:cSld p:clrMapOvr p:transition p:timing p:hf p:extLst"},
        {"master", PptxOrder::master(),
         "p:cSld p:clrMap p:sldLayoutIdLst p:transition p:timing p:hf p:txStyles p:extLst"},
        {"txStyles", PptxOrder::txStyles(), "p:titleStyle p:bodyStyle p:otherStyle p:extLst"},
        {"sp", PptxOrder::sp(), "p:nvSpPr p:spPr p:style p:txBody p:extLst"},
        {"cxnSp", PptxOrder::cxnSp(), "p:nvCxnSpPr p:spPr p:style p:extLst"},
        {"pic", PptxOrder::pic(), "p:nvPicPr p:blipFill p:spPr p:style p:extLst"},
        {"nvPr", PptxOrder::nvPr(),
         "p:ph a:audioCd a:wavAudioFile a:audioFile a:videoFile a:quickTimeFile p:custDataLst p:extLst"},
        {"cNvPr", PptxOrder::cNvPr(), "a:hlinkClick a:hlinkHover a:extLst"},
        {"cNvCxnSpPr", PptxOrder::cNvCxnSpPr(), "a:cxnSpLocks a:stCxn a:endCxn a:extLst"},
        {"spPr", PptxOrder::spPr(),
         "a:xfrm a:custGeom a:prstGeom a:noFill a:solidFill a:gradFill a:blipFill a:pattFill a:grpFill a:ln "
         "a:effectLst a:effectDag a:scene3d a:sp3d a:extLst"},
        {"grpSpPr", PptxOrder::grpSpPr(),
         "a:xfrm a:noFill a:solidFill a:gradFill a:blipFill a:pattFill a:grpFill a:effectLst a:effectDag "
         "a:scene3d a:extLst"},
        {"xfrm", PptxOrder::xfrm(), "a:off a:ext a:chOff a:chExt"},
        {"ln", PptxOrder::ln(),
         "a:noFill a:solidFill a:gradFill a:blipFill a:pattFill a:grpFill a:prstDash a:custDash a:round "
         "a:bevel a:miter a:headEnd a:tailEnd a:extLst"},
        {"txBody", PptxOrder::txBody(), "a:bodyPr a:lstStyle a:p"},
        {"bodyPr", PptxOrder::bodyPr(),
         "a:prstTxWarp a:noAutofit a:normAutofit a:spAutoFit a:scene3d a:sp3d a:flatTx a:extLst"},
        {"lstStyle", PptxOrder::lstStyle(),
         "a:defPPr a:lvl1pPr a:lvl2pPr a:lvl3pPr a:lvl4pPr a:lvl5pPr a:lvl6pPr a:lvl7pPr a:lvl8pPr a:lvl9pPr "
         "a:extLst"},
        {"pPr", PptxOrder::pPr(),
         "a:lnSpc a:spcBef a:spcAft a:buClrTx a:buClr a:buSzTx a:buSzPct a:buSzPts a:buFontTx a:buFont "
         "a:buNone a:buAutoNum a:buChar a:buBlip a:tabLst a:defRPr a:extLst"},
        {"rPr", PptxOrder::rPr(),
         "a:ln a:noFill a:solidFill a:gradFill a:blipFill a:pattFill a:grpFill a:effectLst a:effectDag "
         "a:highlight a:uLnTx a:uLn a:uFillTx a:uFill a:latin a:ea a:cs a:sym a:hlinkClick a:hlinkMouseOver "
         "a:rtl a:extLst"},
        {"blipFill", PptxOrder::blipFill(), "a:blip a:srcRect a:tile a:stretch"},
        {"blip", PptxOrder::blip(),
         "a:alphaBiLevel a:alphaCeiling a:alphaFloor a:alphaInv a:alphaMod a:alphaModFix a:alphaRepl "
         "a:biLevel a:blur a:clrChange a:clrRepl a:duotone a:fillOverlay a:grayscl a:hsl a:lum a:tint "
         "a:extLst"},
        {"clrScheme", PptxOrder::clrScheme(),
         "a:dk1 a:lt1 a:dk2 a:lt2 a:accent1 a:accent2 a:accent3 a:accent4 a:accent5 a:accent6 a:hlink "
         "a:folHlink a:extLst"},
        {"themeFont", PptxOrder::themeFont(), "a:latin a:ea a:cs a:font a:extLst"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(orderText(c.order), QString::fromLatin1(c.names)) << c.list;
}

// Equal data pointers show that a second call hands out the same array and does not build a new
// one.
TEST(PptxOrder, ListsAreBuiltOnce)
{
    EXPECT_EQ(PptxOrder::slide().data(), PptxOrder::slide().data());
    EXPECT_EQ(PptxOrder::rPr().data(), PptxOrder::rPr().data());
}

TEST(PptxOrder, NewElementsGoToTheirSchemaPlace)
{
    struct Case {
        const char* what;
        const char* root;
        XOrder order;
        const char* children;
        const char* name; // of the new element, with its prefix
        QString namespaceUri;
        // Goes to orderedIndex alone, and counts only when no sibling has a rank.
        std::optional<size_t> fallback;
        // Position among all child nodes, text nodes included, and not among the elements.
        size_t index;
        const char* after; // the children once it is inserted (without the fallback)
    };
    // Some cases traced: with cSld, clrMapOvr and extLst, timing ranks after clrMapOvr at index 1,
    // so it goes to 2. In the white space case clrMapOvr is node 3, because the text nodes count,
    // so the answer is 4. With extLst, cSld and transition out of order, the transition at index 2
    // is the last one ranked before timing, which gives 3, even though extLst stands first. A name
    // that is not in the list, such as p14:timing, goes to the end and ignores the fallback of 1.
    const Case cases[] = {
        {"timing before the slide's extension list", "p:sld", PptxOrder::slide(),
         "<p:cSld/><p:clrMapOvr/><p:extLst/>", "p:timing", PptxNamespaces::p, std::nullopt, 2,
         "<p:cSld/><p:clrMapOvr/><p:timing/><p:extLst/>"},
        {"timing after both forms of a transition", "p:sld", PptxOrder::slide(),
         "<p:cSld/><mc:AlternateContent/><p:transition/>", "p:timing", PptxNamespaces::p, std::nullopt, 3,
         "<p:cSld/><mc:AlternateContent/><p:transition/><p:timing/>"},
        {"transition form before the transition itself", "p:sld", PptxOrder::slide(),
         "<p:cSld/><p:transition/><p:extLst/>", "mc:AlternateContent", PptxNamespaces::mc, std::nullopt, 1,
         "<p:cSld/><mc:AlternateContent/><p:transition/><p:extLst/>"},
        {"between two ranked neighbours", "a:blip", PptxOrder::blip(), "<a:alphaModFix amt=\"1\"/><a:extLst/>",
         "a:lum", PptxNamespaces::a, std::nullopt, 1, "<a:alphaModFix amt=\"1\"/><a:lum/><a:extLst/>"},
        {"after the last of its own name", "a:blip", PptxOrder::blip(),
         "<a:alphaModFix/><a:lum bright=\"1\"/><a:extLst/>", "a:lum", PptxNamespaces::a, std::nullopt, 2,
         "<a:alphaModFix/><a:lum bright=\"1\"/><a:lum/><a:extLst/>"},
        {"no children: the end", "p:sld", PptxOrder::slide(), "", "p:cSld", PptxNamespaces::p, std::nullopt, 0,
         "<p:cSld/>"},
        {"only unlisted children: the end", "p:sld", PptxOrder::slide(), "<p:foo/><a:bar/>", "p:timing",
         PptxNamespaces::p, std::nullopt, 2, "<p:foo/><a:bar/><p:timing/>"},
        {"only unlisted children: the fallback", "p:sld", PptxOrder::slide(), "<p:foo/><a:bar/>", "p:timing",
         PptxNamespaces::p, 1, 1, "<p:foo/><a:bar/><p:timing/>"},
        {"a ranked sibling outweighs the fallback", "p:sld", PptxOrder::slide(), "<p:extLst/><p:foo/>",
         "p:timing", PptxNamespaces::p, 2, 0, "<p:timing/><p:extLst/><p:foo/>"},
        {"same local name in another namespace: appended", "p:sld", PptxOrder::slide(),
         "<p:cSld/><p:extLst/>", "p14:timing", PptxNamespaces::p14, 1, 2, "<p:cSld/><p:extLst/><p14:timing/>"},
        {"unlisted children neither move nor decide", "p:sld", PptxOrder::slide(),
         "<p:cSld/><p:foo/><p:extLst/>", "p:timing", PptxNamespaces::p, std::nullopt, 1,
         "<p:cSld/><p:timing/><p:foo/><p:extLst/>"},
        {"white space counts in the index", "p:sld", PptxOrder::slide(),
         "\n <p:cSld/>\n <p:clrMapOvr/>\n <p:extLst/>\n", "p:timing", PptxNamespaces::p, std::nullopt, 4,
         "\n <p:cSld/>\n <p:clrMapOvr/><p:timing/>\n <p:extLst/>\n"},
        {"out of order: the last child ranked at or before it decides", "p:sld", PptxOrder::slide(),
         "<p:extLst/><p:cSld/><p:transition/>", "p:timing", PptxNamespaces::p, std::nullopt, 3,
         "<p:extLst/><p:cSld/><p:transition/><p:timing/>"},
        {"a run's fill after its line", "a:rPr", PptxOrder::rPr(), "<a:ln/><a:latin/><a:hlinkClick/>",
         "a:solidFill", PptxNamespaces::a, std::nullopt, 1, "<a:ln/><a:solidFill/><a:latin/><a:hlinkClick/>"},
        {"a sound after the placeholder, before the extension list", "p:nvPr", PptxOrder::nvPr(),
         "<p:ph/><p:extLst/>", "a:audioFile", PptxNamespaces::a, std::nullopt, 1,
         "<p:ph/><a:audioFile/><p:extLst/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XmlPart part = partWith(QString::fromLatin1(c.root), QString::fromLatin1(c.children));
        XElement* root = part.root();
        const QString name = QString::fromLatin1(c.name);
        // Drops the prefix: "p:timing" has its colon at 1, so the text from 2 on is "timing". A
        // name without a colon would give -1 and be kept whole. The view points into name, which
        // has to outlive it.
        const QStringView local = QStringView(name).mid(name.indexOf(u':') + 1);
        // Asked before the insertion below, since that changes the children the index is counted
        // over.
        EXPECT_EQ(root->orderedIndex(c.namespaceUri, local, c.order, c.fallback), c.index);

        // No fallback is passed here, so the case with fallback 1 and no ranked sibling expects
        // index 1 above but finds the element at the end in this text.
        root->insertOrdered(makeNode<XElement>(name, c.namespaceUri), c.order);
        EXPECT_EQ(innerXml(*root), QString::fromLatin1(c.after));
    }
}

TEST(PptxOrder, ElementsAreRankedByNamespaceNotByPrefix)
{
    // The prefixes are crossed on purpose: s stands for the presentation namespace and p for a
    // foreign one. Ranking by prefix or by local name alone would take the p:timing at index 1 for
    // a sibling of the same name and answer 2, not 1.
    XmlPart part = parseText(QStringLiteral("<s:sld xmlns:s=\"%1\" xmlns:p=\"urn:other\">"
                                            "<s:cSld/><p:timing/><s:extLst/></s:sld>")
                                 .arg(PptxNamespaces::p));
    XElement* root = part.root();
    // p:timing here is no slide timing: it neither ranks nor decides.
    EXPECT_EQ(root->orderedIndex(PptxNamespaces::p, u"timing", PptxOrder::slide()), 1u);
    // Timing in the foreign namespace is not in the list, so it goes after all three children,
    // although one of them has the very same name.
    EXPECT_EQ(root->orderedIndex(u"urn:other", u"timing", PptxOrder::slide()), 3u);
}

TEST(PptxOrder, InsertingAnElementThatHasAParentIsRefused)
{
    XmlPart part = partWith(QStringLiteral("p:sld"), QStringLiteral("<p:cSld/><p:extLst/>"));
    XElement* root = part.root();
    auto timing = makeNode<XElement>(QStringLiteral("p:timing"), PptxNamespaces::p);
    auto holder = makeNode<XElement>(QStringLiteral("p:holder"), PptxNamespaces::p);
    // Gives the element a parent outside the part, which is what insertOrdered has to notice.
    holder->append(timing);
    // A try block instead of a plain throw check, because the message is compared too. If nothing
    // is thrown, ADD_FAILURE reports it.
    try {
        root->insertOrdered(timing, PptxOrder::slide());
        ADD_FAILURE() << "inserted an element that has a parent";
    } catch (const XmlStateError& e) {
        // The message is matched word for word, so rewording it in the XML code means changing it
        // here as well.
        EXPECT_STREQ(e.what(), "o nó já tem pai: tire-o antes");
    }
    // The refusal has to come before anything is touched: the children read as before and the root
    // is not marked as changed.
    EXPECT_EQ(innerXml(*root), "<p:cSld/><p:extLst/>");
    EXPECT_FALSE(root->changed());
}

} // namespace pptx_order_test
