// Theme colours and names written into styles.xml, and derived colours recomputed.
#include "formats/odp/odf_names.h"
#include "formats/odp/patch/odp_theme_patch.h"
#include "formats/tests/xml_test_support.h"
#include "model/style/color.h"
#include "model/style/color_math.h"
#include "model/style/theme_colors.h"
#include "model/theme/deck_theme.h"

#include <gtest/gtest.h>

namespace odp_theme_patch_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
namespace model = pellavo::model;

namespace {

// Elements and attributes are looked up by namespace URI, so the checks do not depend on the
// prefixes in the XML. The tests parse a small styles part, let the patch change its tree in
// place, and then look at that tree or parse the written bytes again.
const QString kLoext = QStringLiteral("urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0");
const QString kDraw = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:drawing:1.0");
const QString kStyle = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");

// The two colour sets of a test differ in accent1 alone, so a changed value in the file can come
// from no other slot.
model::ThemeColors colorsWithAccent1(int64_t accent1)
{
    return model::ThemeColors::office().withSlot(model::ThemeSlot::accent1, accent1);
}

// The name may be a null string, which the tests pass where they give the theme no name of its
// own.
model::DeckTheme theme(QString name, int64_t accent1)
{
    return model::DeckTheme(QStringLiteral("t1"), std::move(name), colorsWithAccent1(accent1), std::nullopt,
                            std::nullopt, std::nullopt, {}, 0);
}

QString hex(int64_t rgb)
{
    // Pads to six lower-case digits, so 0x0000FF becomes "#0000ff". The case matters because the
    // results are compared as strings. The mask drops whatever lies above the 24 colour bits.
    return QStringLiteral("#%1").arg(rgb & 0xFFFFFF, 6, 16, QChar(u'0'));
}

// accent1 with lumMod 75 % settled against the colours.
int64_t darker(const model::ThemeColors& colors)
{
    // The mask leaves a plain 24-bit value, to which the cases can add channel offsets and which
    // they can compare directly.
    return model::ColorMath::apply(model::FixedColor::make(colors.rgbOf(model::ThemeSlot::accent1)),
                                   {model::ColorAdjustment(model::ColorAdjustmentKind::lumMod, 75000)})
               ->rgb
        & 0xFFFFFF;
}

// The root element is opened here and left open, so text built on it must end with the closing tag
// of document-styles.
const char* const kHead = "<office:document-styles xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                          "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                          "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
                          "xmlns:loext=\"urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0\">";

} // namespace

// A resolved colour follows the theme if it lies within 12 per channel of what the old theme
// gives. Anything further off is taken as chosen by hand and must stay.
TEST(OdpThemePatch, RecoloursValuesDerivedFromTheChangedColour)
{
    const model::ThemeColors before = colorsWithAccent1(0x4472C4);
    const model::ThemeColors after = colorsWithAccent1(0xC00000);
    const int64_t derived = darker(before);
    struct Case {
        const char* name;
        int64_t value;    // the resolved value in the file
        int64_t expected; // afterwards
    };
    // The second value is 12 higher in red and 12 lower in blue, both on the edge of the
    // tolerance. The third is 13 higher in blue alone, and one channel is enough to rule it out.
    const Case cases[] = {
        {"derived exactly", derived, darker(after)},
        {"within 12 per channel", derived + 0x0C0000 - 0x0C, darker(after)},
        {"13 off in one channel: set by hand", derived + 0x0D, derived + 0x0D},
    };
    for (const Case& c : cases) {
        // The file writes the 75 % as 7500 where the model has 75000, so the patch has to convert
        // before it can derive the same colour.
        const QString text = QString::fromUtf8(kHead)
            + QStringLiteral("<style:graphic-properties draw:fill-color=\"%1\"><loext:fill-complex-color "
                             "loext:color-type=\"theme\" loext:theme-type=\"accent1\"><loext:transformation "
                             "loext:type=\"lummod\" loext:value=\"7500\"/></loext:fill-complex-color>"
                             "</style:graphic-properties></office:document-styles>")
                  .arg(hex(c.value));
        XmlPart part = XmlPart::parse(QStringLiteral("styles.xml"), text.toUtf8());
        OdpThemePatch::recolour(before, after, {part.root()});
        // Parsing the bytes again checks what would be stored and not just the tree in memory.
        XmlPart again = XmlPart::parse(QStringLiteral("styles.xml"), part.bytes());
        EXPECT_EQ(again.root()->element(kStyle, u"graphic-properties")->attribute(kDraw, u"fill-color"), hex(c.expected))
            << c.name;
        // A part in which no colour was rewritten must not count as changed. That is the third
        // case, where value and expectation are equal.
        EXPECT_EQ(part.changed(), c.value != c.expected) << c.name;
    }
}

TEST(OdpThemePatch, WritesNameAndColoursIntoThemeElements)
{
    const QString text = QString::fromUtf8(kHead)
        + QStringLiteral("<office:master-styles><style:master-page style:name=\"A\"><loext:theme loext:name=\"Old\">"
                         "<loext:theme-colors loext:name=\"Old\"><loext:color loext:name=\"accent1\" "
                         "loext:color-value=\"#4472c4\"/><loext:color loext:name=\"dark1\" loext:color-value=\"#000000\"/>"
                         "</loext:theme-colors></loext:theme></style:master-page></office:master-styles>"
                         "</office:document-styles>");
    XmlPart part = XmlPart::parse(QStringLiteral("styles.xml"), text.toUtf8());
    XElement* page = part.root()->element(QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0"),
                                          u"master-styles")
                         ->element(kStyle, u"master-page");
    // Returns true because the page has a theme element to write into. The page pointer leads into
    // the tree of the part, so the change is visible through it below.
    EXPECT_TRUE(OdpThemePatch::writeThemeElements(theme(QStringLiteral("New"), 0xC00000), true, {page}));
    const XElement* themeElement = page->element(kLoext, u"theme");
    EXPECT_EQ(themeElement->attribute(kLoext, u"name"), QStringLiteral("New"));
    const std::vector<XElement*> colors =
        themeElement->element(kLoext, u"theme-colors")->elements(kLoext, u"color").toVector();
    // The colours keep their order in the file. accent1 gets its new value, and dark1 stays black
    // because the new theme has the same value there.
    EXPECT_EQ(colors[0]->attribute(kLoext, u"color-value"), QStringLiteral("#c00000"));
    EXPECT_EQ(colors[1]->attribute(kLoext, u"color-value"), QStringLiteral("#000000"));
    // A theme element is added only where no page of the theme has one.
    OdfNames names(part.root());
    OdpThemePatch::addThemeElements(theme({}, 0xC00000), {page}, names);
    EXPECT_EQ(page->elements(kLoext, u"theme").toVector().size(), 1u);
}

TEST(OdpThemePatch, AddsThemeElementsToPagesWithoutOne)
{
    const QString text = QString::fromUtf8(kHead)
        + QStringLiteral("<office:master-styles><style:master-page style:name=\"A\"><draw:frame/></style:master-page>"
                         "<style:master-page style:name=\"B\"/></office:master-styles></office:document-styles>");
    XmlPart part = XmlPart::parse(QStringLiteral("styles.xml"), text.toUtf8());
    const std::vector<XElement*> pages =
        part.root()->element(QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0"), u"master-styles")
            ->elements(kStyle, u"master-page")
            .toVector();
    // False means that there was no theme element to update, the state in which elements have to
    // be added.
    EXPECT_FALSE(OdpThemePatch::writeThemeElements(theme({}, 0xC00000), true, pages));
    OdfNames names(part.root());
    OdpThemePatch::addThemeElements(theme({}, 0xC00000), pages, names);
    XmlPart again = XmlPart::parse(QStringLiteral("styles.xml"), part.bytes());
    for (const XElement* page :
         again.root()->element(QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0"), u"master-styles")
             ->elements(kStyle, u"master-page")) {
        // The theme must be the first child. Page A already has a frame, so the new element has to
        // go in before it, while page B was empty.
        const XElement* first = page->firstElement();
        ASSERT_TRUE(first && first->isNamed(kLoext, u"theme"));
        // The theme was given a null name, so a default name is written instead.
        EXPECT_EQ(first->attribute(kLoext, u"name"), QStringLiteral("Pellavo"));
        const std::vector<XElement*> colors = first->element(kLoext, u"theme-colors")->elements(kLoext, u"color").toVector();
        // A new element lists the full set of twelve colours, with accent1 at index 4 and the
        // followed hyperlink last. An element read from a file, as in the test above, may list
        // fewer.
        ASSERT_EQ(colors.size(), 12u);
        EXPECT_EQ(colors[4]->attribute(kLoext, u"name"), QStringLiteral("accent1"));
        EXPECT_EQ(colors[4]->attribute(kLoext, u"color-value"), QStringLiteral("#c00000"));
        EXPECT_EQ(colors[11]->attribute(kLoext, u"name"), QStringLiteral("followed-hyperlink"));
    }
}

} // namespace odp_theme_patch_test
