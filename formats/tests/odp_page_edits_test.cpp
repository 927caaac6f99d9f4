/*
 * Checks three edits on ODP page XML: removing animation effects by shape id, removing links by
 * page name, and choosing names for added pages. The two XML tests parse a small deck from inline
 * markup, edit its element tree in place and compare the serialized text, so their expectations
 * depend on exact attribute order and spacing. The naming test needs no XML and works on a set of
 * names already taken, which the call itself extends.
 */
#include "formats/odp/patch/odp_page_edits.h"

#include "formats/odp/odf_namespaces.h"
#include "formats/tests/odp_deck_fixture.h"
#include "formats/xml/xml_part.h"

#include <gtest/gtest.h>

namespace pellavo::formats {
namespace {

using testing::odpContent;

XmlPart pePart(const QByteArray& pages)
{
    return XmlPart::parse(QStringLiteral("content.xml"), odpContent(pages));
}

// The returned reference points into the tree held by part, so part must outlive it, and edits
// made through it change that tree although part is const. The deck needs at least index + 1
// pages.
XElement& pePage(const XmlPart& part, int index = 0)
{
    XElement* presentation = part.root()->element(kOdfOfficeNs, u"body")->element(kOdfOfficeNs, u"presentation");
    return *presentation->elements(kOdfDrawNs, u"page").toVector().at(size_t(index));
}

TEST(OdpPageEdits, DroppingEffectsRemovesWholeEffectsAndEmptiedGroupsButKeepsSequences)
{
    const XmlPart part = pePart(
        "<draw:page draw:name=\"p1\"><draw:custom-shape xml:id=\"s1\"/><draw:custom-shape xml:id=\"s2\"/>"
        "<anim:par presentation:node-type=\"timing-root\"><anim:seq presentation:node-type=\"main-sequence\">"
        "<anim:par smil:begin=\"next\"><anim:par smil:begin=\"0s\">"
        "<anim:par presentation:node-type=\"on-click\" presentation:preset-class=\"entrance\">"
        "<anim:set smil:targetElement=\"s1\"/><anim:transitionFilter smil:targetElement=\"s1\"/></anim:par>"
        "</anim:par></anim:par>"
        "<anim:par smil:begin=\"next\"><anim:par smil:begin=\"0s\">"
        "<anim:par presentation:node-type=\"on-click\" presentation:preset-class=\"emphasis\">"
        "<anim:set smil:targetElement=\"s2\"/></anim:par></anim:par></anim:par>"
        "</anim:seq></anim:par></draw:page>");
    XElement& page = pePage(part);
    odpDropEffectsOn(page, {QStringLiteral("s1")});
    const QString after = page.toXmlString();
    EXPECT_FALSE(after.contains(u"targetElement=\"s1\""));
    // The preset class sits on the effect's own anim:par, so this proves the effect itself went,
    // not just the two children that target s1.
    EXPECT_FALSE(after.contains(u"entrance"));
    EXPECT_TRUE(after.contains(u"targetElement=\"s2\""));
    // Each click step has one such wrapper. Two existed before the call, and the one left empty by
    // s1 must go with its inner 0s group.
    EXPECT_EQ(after.count(u"smil:begin=\"next\""), 1);

    // Runs on the already edited page, taking away the last effect so that the main sequence ends
    // up with no children.
    odpDropEffectsOn(page, {QStringLiteral("s2")});
    const QString empty = page.toXmlString();
    EXPECT_TRUE(empty.contains(u"<anim:seq presentation:node-type=\"main-sequence\""));
    EXPECT_TRUE(empty.contains(u"timing-root"));
    EXPECT_FALSE(empty.contains(u"smil:begin"));
}

TEST(OdpPageEdits, LinksToRemovedPagesBecomePlainTextOrLoseTheirTarget)
{
    const XmlPart part = pePart(
        "<draw:page draw:name=\"One\"><draw:frame><draw:text-box><text:p>Go <text:a xlink:href=\"#Gone\">"
        "there <text:span>now</text:span></text:a> or <text:a xlink:href=\"#Kept\">here</text:a></text:p>"
        "</draw:text-box></draw:frame>"
        "<draw:custom-shape><office:event-listeners><presentation:event-listener "
        "presentation:action=\"show\" xlink:href=\"#Gone\"/></office:event-listeners></draw:custom-shape>"
        "<draw:custom-shape><office:event-listeners><presentation:event-listener xlink:href=\"#Gone\"/>"
        "<presentation:event-listener xlink:href=\"#Kept\"/></office:event-listeners></draw:custom-shape>"
        "<draw:image xlink:href=\"#Gone\"/></draw:page>");
    // Takes the bare page name, while the href values carry a leading #, and works from the
    // document root rather than a single page.
    odpDropLinksTo(*part.root(), {QStringLiteral("Gone")});
    const QString after = pePage(part).toXmlString();
    // The link is unwrapped, not deleted: its text and its nested span move up into the paragraph
    // at the same spot.
    EXPECT_TRUE(after.contains(u"<text:p>Go there <text:span>now</text:span> or <text:a xlink:href=\"#Kept\">here</text:a></text:p>"))
        << after.toStdString();
    EXPECT_EQ(after.count(u"office:event-listeners"), 2); // the emptied one is gone, the other keeps its start and end
    EXPECT_TRUE(after.contains(u"<presentation:event-listener xlink:href=\"#Kept\"/>"));
    EXPECT_FALSE(after.contains(u"#Gone"));
    // An image is content in its own right, so it loses only the href and stays in place.
    EXPECT_TRUE(after.contains(u"<draw:image/>"));
}

TEST(OdpPageEdits, AddedPagesGetFreeNames)
{
    struct Case {
        QString name;
        int position;
        std::set<QString> taken;
        QString expected;
    };
    // A position matters only when the name is empty: 3 gives page3. On a clash the counter starts
    // at 2 whatever the position, so a taken page3 leads to "page 2", then "page 3".
    const std::vector<Case> cases{
        {QStringLiteral("Intro"), 1, {}, QStringLiteral("Intro")},
        {QStringLiteral("Intro"), 2, {QStringLiteral("Intro")}, QStringLiteral("Intro 2")},
        {QStringLiteral("Intro"), 2, {QStringLiteral("Intro"), QStringLiteral("Intro 2")}, QStringLiteral("Intro 3")},
        {QString(), 3, {}, QStringLiteral("page3")},
        {QString(), 3, {QStringLiteral("page3")}, QStringLiteral("page 2")},
        {QString(), 3, {QStringLiteral("page3"), QStringLiteral("page 2")}, QStringLiteral("page 3")},
    };
    // Copied per round because the call inserts into taken and the table is const.
    for (Case c : cases) {
        EXPECT_EQ(odpNewPageName(c.name, c.position, c.taken), c.expected) << c.name.toStdString();
        EXPECT_TRUE(c.taken.count(c.expected));
    }
    // Two slides named alike in one save.
    std::set<QString> taken;
    EXPECT_EQ(odpNewPageName(QStringLiteral("Intro"), 4, taken), QStringLiteral("Intro"));
    // The first call recorded Intro in the shared set, so this one gets suffix 2, not its position
    // 5.
    EXPECT_EQ(odpNewPageName(QStringLiteral("Intro"), 5, taken), QStringLiteral("Intro 2"));
}

} // namespace
} // namespace pellavo::formats
