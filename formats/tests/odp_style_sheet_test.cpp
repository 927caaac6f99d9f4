/*
 * Checks how a style sheet loaded from ODF XML resolves styles, list styles, drawing definitions
 * and font names. The tests mostly write small XML into an OdfSheetFixture, which parses it and
 * loads the sheet, and then compare lookups; the last two use the sheet class directly.
 * Definitions that share a name get different colours, so the colour read back through fillColor()
 * tells which one won. In the part-aware lookups, true stands for content.xml and false for
 * styles.xml.
 */
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odf_style_sheet.h"
#include "formats/xml/xml_tree.h"

#include "odp_style_fixture.h"
#include "xml_test_support.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

namespace odp_style_sheet_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;

// The draw:fill-color a style gives through inherited().
std::optional<QString> fillColor(const OdfStyleSheet& sheet, const OdfStyle* style)
{
    // A null style is allowed and goes straight to the default of the graphic family, which the
    // tests use to read that default.
    return sheet.inherited(style, u"graphic-properties", kOdfDrawNs, u"fill-color");
}

// The family comes last, so a style of another family without a parent has to pass {} for the
// parent.
QString graphicStyle(const QString& name, const QString& attributes, const QString& parent = {},
                     const QString& family = QStringLiteral("graphic"))
{
    // Name, family and attributes are pasted in unescaped, so they must already be valid XML text.
    QString xml = QStringLiteral("<style:style style:name=\"") + name + QStringLiteral("\" style:family=\"")
        + family + u'"';
    // An empty parent writes no attribute, so the loaded style has parentName nullopt and not an
    // empty string.
    if (!parent.isEmpty())
        xml += QStringLiteral(" style:parent-style-name=\"") + parent + u'"';
    return xml + QStringLiteral("><style:graphic-properties ") + attributes
        + QStringLiteral("/></style:style>");
}

// Duplicates are dropped at load and never merged: the second "a" and the second default have
// other colours, which must not show up.
TEST(OdfStyleSheet, KeepsTheFirstDefinitionOfAKeyAndSkipsNamelessStyles)
{
    const OdfSheetFixture fixture(OdfStyleXml{
        .named = QStringLiteral("<style:style style:family=\"graphic\"/>")
            + graphicStyle("a", "draw:fill-color=\"#000001\"") + graphicStyle("a", "draw:fill-color=\"#000002\"")
            + QStringLiteral("<style:default-style style:family=\"graphic\">"
                             "<style:graphic-properties draw:fill-color=\"#0000d1\"/></style:default-style>"
                             "<style:default-style style:family=\"graphic\">"
                             "<style:graphic-properties draw:fill-color=\"#0000d2\"/></style:default-style>"),
        .stylesAuto = QStringLiteral("<style:default-style style:family=\"graphic\"/>"),
    });
    const OdfStyleSheet& sheet = fixture.sheet();
    // Three style elements leave one entry: the nameless one is skipped and the two named "a"
    // share one key.
    EXPECT_EQ(sheet.namedStyles().size(), 1u);
    // A null name and an absent name both find nothing. Had the nameless style been stored under
    // an empty name, the first lookup would return it.
    EXPECT_EQ(sheet.style(u"graphic", QString()), nullptr);
    EXPECT_EQ(sheet.style(u"graphic", std::nullopt), nullptr);
    EXPECT_EQ(fillColor(sheet, &fixture.graphic("a")), QStringLiteral("#000001"));
    EXPECT_EQ(fillColor(sheet, nullptr), QStringLiteral("#0000d1"));
    // The empty default in the automatic styles has the same family, so it neither adds an entry
    // nor hides the #0000d1 of the first one.
    EXPECT_EQ(sheet.defaults().size(), 1u);
}

TEST(OdfStyleSheet, EachPartSeesItsOwnAutomaticStylesBeforeTheCommonOnes)
{
    const OdfSheetFixture fixture(OdfStyleXml{
        .named = graphicStyle("gr1", "draw:fill-color=\"#000001\"") + graphicStyle("common", "draw:fill=\"none\""),
        .stylesAuto = graphicStyle("gr1", "draw:fill-color=\"#000002\"")
            + graphicStyle("onlyStyles", "draw:fill=\"none\""),
        .contentAuto = graphicStyle("gr1", "draw:fill-color=\"#000003\"")
            + graphicStyle("gr1", "draw:fill-color=\"#000004\"") + graphicStyle("onlyContent", "draw:fill=\"none\""),
    });
    const OdfStyleSheet& sheet = fixture.sheet();
    // The "(none)" text keeps a missing property apart from one that is present but empty.
    const auto colorOf = [&](const OdfStyle* style) { return fillColor(sheet, style).value_or("(none)"); };
    // Within content.xml the first gr1 wins, hence #000003 and not #000004. Plain style() looks at
    // common styles alone and gives #000001.
    EXPECT_EQ(colorOf(sheet.styleOf(u"graphic", QStringLiteral("gr1"), true)), "#000003");
    EXPECT_EQ(colorOf(sheet.styleOf(u"graphic", QStringLiteral("gr1"), false)), "#000002");
    EXPECT_EQ(colorOf(sheet.style(u"graphic", QStringLiteral("gr1"))), "#000001");
    // Automatic styles of one part are invisible to the other, while a common style is found from
    // both.
    EXPECT_EQ(sheet.styleOf(u"graphic", QStringLiteral("onlyStyles"), true), nullptr);
    EXPECT_EQ(sheet.styleOf(u"graphic", QStringLiteral("onlyContent"), false), nullptr);
    EXPECT_NE(sheet.styleOf(u"graphic", QStringLiteral("common"), true), nullptr);
    EXPECT_NE(sheet.styleOf(u"graphic", QStringLiteral("common"), false), nullptr);
    // Family and name both make the key.
    EXPECT_EQ(sheet.styleOf(u"presentation", QStringLiteral("gr1"), true), nullptr);
    EXPECT_EQ(sheet.styleOf(u"graphic", QString(), true), nullptr);
    // The stored style remembers the scope it was loaded into, so a caller can tell an automatic
    // style from a common one with the same name.
    const OdfStyle* automatic = sheet.styleOf(u"graphic", QStringLiteral("gr1"), true);
    ASSERT_NE(automatic, nullptr);
    EXPECT_EQ(automatic->scope, OdfStyleScope::contentAuto);
    EXPECT_EQ(automatic->name, "gr1");
    EXPECT_EQ(automatic->family, "graphic");
    EXPECT_EQ(automatic->parentName, std::nullopt);
}

// Each style below covers one way the walk can go: a hit further up, an empty value, a parent that
// cannot be used, a loop, or a family with or without its own default.
TEST(OdfStyleSheet, InheritedWalksCommonParentsThenTheFamilyDefault)
{
    const QString defaults = QStringLiteral(
        "<style:default-style style:family=\"graphic\"><style:graphic-properties draw:fill-color=\"#defa17\" "
        "draw:stroke=\"solid\"/></style:default-style>"
        "<style:default-style style:family=\"odd\"><style:graphic-properties draw:stroke=\"dash\"/>"
        "</style:default-style>");
    const OdfSheetFixture fixture(OdfStyleXml{
        .named = defaults + graphicStyle("base", "draw:fill-color=\"#0000ba\"")
            + graphicStyle("child", "draw:stroke=\"none\"", "base")
            + graphicStyle("grandchild", "", "child")
            + graphicStyle("empty", "draw:fill-color=\"\"", "base")
            + graphicStyle("toAuto", "", "auto")
            + graphicStyle("loopA", "", "loopB") + graphicStyle("loopB", "", "loopA")
            + graphicStyle("self", "", "self")
            + graphicStyle("pres", "", {}, "presentation")
            + graphicStyle("strange", "", {}, "odd")
            + graphicStyle("orphan", "", "missing"),
        .stylesAuto = graphicStyle("auto", "draw:fill-color=\"#a0a0a0\""),
    });
    const OdfStyleSheet& sheet = fixture.sheet();
    // The value_or() text matters here, because "empty" is expected to give an empty string, which
    // is different from finding nothing.
    const auto fill = [&](const char* name, const char* family = "graphic") {
        return fillColor(sheet, &fixture.named(QString::fromUtf8(family), QString::fromUtf8(name)))
            .value_or("(none)");
    };
    // Neither grandchild nor child sets the fill colour, so the walk takes two steps up and
    // returns the colour of base.
    EXPECT_EQ(fill("grandchild"), "#0000ba");
    EXPECT_EQ(fill("empty"), "");            // an empty value stops the walk
    EXPECT_EQ(fill("toAuto"), "#defa17");    // a parent must be a common style
    // No style in the loop sets the colour. The walk has to end and fall back to the default, both
    // for the pair and for a style that is its own parent.
    EXPECT_EQ(fill("loopA"), "#defa17");
    EXPECT_EQ(fill("self"), "#defa17");
    EXPECT_EQ(fill("orphan"), "#defa17");
    // This sheet defines no default for the presentation family, and the value comes from the
    // graphic default.
    EXPECT_EQ(fill("pres", "presentation"), "#defa17");
    EXPECT_EQ(fill("strange", "odd"), "(none)"); // only the default of its own family
    EXPECT_EQ(sheet.inherited(&fixture.named("odd", "strange"), u"graphic-properties", kOdfDrawNs, u"stroke"),
              "dash");
    // The word "none" is an ordinary value: child sets it, so it is returned and the default's
    // "solid" is not consulted.
    EXPECT_EQ(sheet.inherited(&fixture.graphic("grandchild"), u"graphic-properties", kOdfDrawNs, u"stroke"),
              "none");
    // With no style to name a family, the default is found through the properties element, here
    // that of the graphic family.
    EXPECT_EQ(sheet.inherited(nullptr, u"graphic-properties", kOdfDrawNs, u"stroke"), "solid");
    // The properties element name and the namespace both count.
    EXPECT_EQ(sheet.inherited(&fixture.graphic("base"), u"text-properties", kOdfDrawNs, u"fill-color"),
              std::nullopt);
    EXPECT_EQ(sheet.inherited(&fixture.graphic("base"), u"graphic-properties", kOdfSvgNs, u"fill-color"),
              std::nullopt);
}

// The walk is bounded by the number of styles it visits, and this pins the exact bound from both
// sides.
TEST(OdfStyleSheet, ChainsStopAfterSixtyFourStyles)
{
    // s0 -> s1 -> ... -> s64; only s64 carries the colour, one step too far.
    QString named = QStringLiteral("<style:default-style style:family=\"graphic\">"
                                   "<style:graphic-properties draw:fill-color=\"#defa17\"/></style:default-style>");
    // The styles s0 to s63 carry no colour and each names the next as parent. Starting at s0, the
    // 64 visits end at s63 and the default answers; starting at s1, s64 is the 64th visit and its
    // colour is found.
    for (int i = 0; i < 64; ++i)
        named += graphicStyle(QStringLiteral("s%1").arg(i), "", QStringLiteral("s%1").arg(i + 1));
    named += graphicStyle("s64", "draw:fill-color=\"#000064\"");
    const OdfSheetFixture fixture(named);
    EXPECT_EQ(fillColor(fixture.sheet(), &fixture.graphic("s0")), "#defa17");
    EXPECT_EQ(fillColor(fixture.sheet(), &fixture.graphic("s1")), "#000064");
}

// Names repeat across the containers and some elements have no usable name, so the counts show
// what is dropped and the lists show the order that is kept.
TEST(OdfStyleSheet, CollectsListsDefinitionsAndPageLayoutsInDocumentOrder)
{
    // Drawing definitions are keyed by draw:name, so style:name="ignored" has no effect and the
    // gradient with nothing but a style:name is skipped. The last element binds the style prefix
    // to another namespace and must not be taken for an ODF one.
    const OdfSheetFixture fixture(OdfStyleXml{
        .named = QStringLiteral(
            "<text:list-style style:name=\"L\"><text:list-level-style-bullet text:level=\"1\"/></text:list-style>"
            "<text:list-style/>"
            "<draw:gradient draw:name=\"g2\" style:name=\"ignored\"/><draw:gradient draw:name=\"g1\"/>"
            "<draw:gradient style:name=\"styleNameOnly\"/>"
            "<draw:opacity draw:name=\"o\"/><draw:fill-image draw:name=\"i\"/>"
            "<draw:stroke-dash draw:name=\"d\"/><draw:marker draw:name=\"m\"/><draw:hatch draw:name=\"h\"/>"
            "<style:presentation-page-layout style:name=\"pl\"/>"
            "<style:other xmlns:style=\"urn:example:other\" style:name=\"x\"/>"),
        .stylesAuto = QStringLiteral("<style:page-layout style:name=\"PM1\"/><style:page-layout style:name=\"PM0\"/>"
                                     "<text:list-style style:name=\"L\"/><draw:gradient draw:name=\"g1\"/>"),
        .contentAuto = QStringLiteral("<text:list-style style:name=\"L\"/><text:list-style style:name=\"C\"/>"
                                      "<style:page-layout style:name=\"PM1\"/>"),
    });
    const OdfStyleSheet& sheet = fixture.sheet();
    QStringList gradients;
    for (const auto& entry : sheet.gradients())
        gradients << entry.first;
    // The expected order is that of the XML; a container sorted by name would give g1 before g2.
    EXPECT_EQ(gradients, QStringList({"g2", "g1"}));
    QStringList layouts;
    for (const auto& entry : sheet.pageLayouts())
        layouts << entry.first;
    // The PM1 of content.xml repeats a name already taken, and the presentation page layout "pl"
    // does not count as a page layout.
    EXPECT_EQ(layouts, QStringList({"PM1", "PM0"}));
    EXPECT_EQ(sheet.opacities().size(), 1u);
    EXPECT_EQ(sheet.fillImages().size(), 1u);
    EXPECT_EQ(sheet.dashes().size(), 1u);
    EXPECT_EQ(sheet.markers().size(), 1u);
    // The second common list style has no name and is skipped.
    EXPECT_EQ(sheet.namedLists().size(), 1u);
    EXPECT_EQ(sheet.namedStyles().size(), 0u);

    // L is defined in all three containers. With false, the automatic list of styles.xml comes
    // before the common one.
    const XElement* commonList = sheet.listStyleOf(QStringLiteral("L"), false);
    ASSERT_NE(commonList, nullptr);
    // These compare element addresses, not content, since the L elements of the two automatic
    // scopes look alike. find() gives a pointer to the stored entry, hence the extra dereference.
    EXPECT_EQ(sheet.listStyleOf(QStringLiteral("L"), false), *sheet.stylesAutoLists().find("L"));
    EXPECT_EQ(sheet.listStyleOf(QStringLiteral("L"), true), *sheet.contentAutoLists().find("L"));
    EXPECT_NE(sheet.listStyleOf(QStringLiteral("L"), true), sheet.listStyleOf(QStringLiteral("L"), false));
    EXPECT_NE(sheet.listStyleOf(QStringLiteral("C"), true), nullptr);
    EXPECT_EQ(sheet.listStyleOf(QStringLiteral("C"), false), nullptr);
    EXPECT_EQ(sheet.listStyleOf(QString(), true), nullptr);
    // The first container to define a shared name keeps it.
    const XElement* g1 = *sheet.gradients().find("g1");
    EXPECT_EQ(g1, sheet.gradients().begin()[1].second);
    ASSERT_NE(g1->parent()->tryAs<XElement>(), nullptr);
    EXPECT_EQ(g1->parent()->tryAs<XElement>()->localName(), u"styles");
}

// F1 is defined in both parts, F3 has no family and one face has no name, so three of the six
// faces end up in the map.
TEST(OdfStyleSheet, FontFacesMapNamesToTheirFirstFamily)
{
    const OdfSheetFixture fixture(OdfStyleXml{
        .stylesFontFaces = QStringLiteral(
            "<style:font-face style:name=\"F1\" svg:font-family=\"'Liberation Serif', serif\"/>"
            "<style:font-face style:name=\"F2\" svg:font-family=\"X\"/>"
            "<style:font-face style:name=\"F3\"/>"
            "<style:font-face svg:font-family=\"Nameless\"/>"),
        .contentFontFaces = QStringLiteral("<style:font-face style:name=\"F1\" svg:font-family=\"Other\"/>"
                                           "<style:font-face style:name=\"F4\" svg:font-family=\"&quot;DejaVu Sans&quot;\"/>"),
    });
    const OdfStyleSheet& sheet = fixture.sheet();
    QStringList entries;
    // F4 shows that the quotes are removed after the XML parser has turned the &quot; entities
    // into characters.
    for (const auto& [name, family] : sheet.fontFaces())
        entries << name + u'=' + family;
    EXPECT_EQ(entries, QStringList({"F1=Liberation Serif", "F2=X", "F4=DejaVu Sans"}));
}

TEST(OdfStyleSheet, FamilyNameTakesTheFirstFamilyUnquoted)
{
    // Quotes are removed just as a matching pair: mixed quotes and a lone quote stay as text,
    // while '' becomes empty. An empty first entry is returned as it is, so ", Second" does not
    // move on to Second.
    const struct {
        const char16_t* list;
        const char16_t* family;
    } cases[] = {
        {u"'Liberation Serif', serif", u"Liberation Serif"},
        {u" \"DejaVu Sans\" ", u"DejaVu Sans"},
        {u"Arial, Helvetica", u"Arial"},
        {u"'Mixed\"", u"'Mixed\""},
        {u"'", u"'"},
        {u"''", u""},
        {u"X", u"X"},
        {u"", u""},
        {u", Second", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OdfStyleSheet::familyName(QStringView(c.list)), QString::fromUtf16(c.family))
            << QString::fromUtf16(c.list).toStdString();
}

// The fixture depends on this, as it passes null for each container a test leaves out.
TEST(OdfStyleSheet, NullContainersLoadNothing)
{
    OdfStyleSheet sheet;
    sheet.loadFontFaces(nullptr);
    sheet.loadScope(nullptr, OdfStyleScope::named);
    EXPECT_TRUE(sheet.namedStyles().empty());
    EXPECT_TRUE(sheet.fontFaces().empty());
    // With no default loaded either, the lookup has nothing to fall back on and reports an absent
    // value.
    EXPECT_EQ(sheet.inherited(nullptr, u"graphic-properties", kOdfDrawNs, u"fill"), std::nullopt);
    // A zero character joins family and name. XML text cannot contain it, so two different pairs
    // can never form the same key, as "ab" with "c" and "a" with "bc" would if simply joined.
    EXPECT_EQ(OdfStyleSheet::key(u"graphic", u"gr1"), QStringLiteral("graphic") + QChar(0) + QStringLiteral("gr1"));
}

} // namespace odp_style_sheet_test
