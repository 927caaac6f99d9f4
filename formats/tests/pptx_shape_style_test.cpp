/*
 * Checks how p:style elements become named graphic styles that shapes can share. PptxShapeStyles
 * looks up a style by theme part name and canonical markup, and makes a new one, with an id from
 * the function it was given, when that pair is new. made() lists the styles in the order they were
 * made, each with the element it came from, so the parsed parts must outlive its use. readFontRef
 * is also checked by itself, as the source of the run properties.
 */
#include "formats/pptx/pptx_shape_style.h"

#include "formats/xml/xml_copies.h"

#include "model/style/fill.h"
#include "model/text/font_ref.h"

#include "xml_test_support.h"

namespace pptx_shape_style_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using pellavo::model::ColorFill;
using pellavo::model::FixedColor;
using pellavo::model::NamedStyle;
using pellavo::model::RunProps;
using pellavo::model::StyleFamily;
using pellavo::model::ThemeFont;
using pellavo::model::ThemeFontSlot;

namespace {

const QString kNamespaces =
    QStringLiteral("xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                   "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"");

// The extra text lands among the root's attributes, which lets a test vary the namespace
// declarations while the content stays the same.
XmlPart styleMarkup(const QString& inner, const QString& extra = {})
{
    return parseText(QStringLiteral("<p:style %1 %2>%3</p:style>").arg(kNamespaces, extra, inner));
}

const QString kStyle = QStringLiteral(
    "<a:lnRef idx=\"0\"/><a:fillRef idx=\"1\"><a:srgbClr val=\"FF0000\"/></a:fillRef>"
    "<a:effectRef idx=\"0\"/><a:fontRef idx=\"major\"><a:srgbClr val=\"0000FF\"/></a:fontRef>");

} // namespace

TEST(PptxShapeStyle, IdenticalMarkupUnderOneThemeSharesOneStyle)
{
    // The counter moves on just when a style is made, so the ids reveal which lookups found an
    // existing one. The calls below reach st_4 because there are four distinct pairs of theme and
    // content.
    int ids = 0;
    PptxShapeStyles styles([&] { return QStringLiteral("st_%1").arg(++ids); });
    const PptxStyleLists noTheme;
    XmlPart first = styleMarkup(kStyle);
    XmlPart second = styleMarkup(kStyle, QStringLiteral("xmlns:x=\"urn:x\"")); // declarations do not count
    XmlPart other = styleMarkup(QStringLiteral("<a:fillRef idx=\"2\"/>"));

    const auto a = styles.styleFor(first.root(), u"ppt/theme/theme1.xml", noTheme);
    EXPECT_EQ(a, QStringLiteral("st_1"));
    EXPECT_EQ(styles.styleFor(second.root(), u"ppt/theme/theme1.xml", noTheme), a);
    EXPECT_EQ(styles.styleFor(first.root(), u"ppt/theme/theme2.xml", noTheme), QStringLiteral("st_2"));
    EXPECT_EQ(styles.styleFor(other.root(), u"ppt/theme/theme1.xml", noTheme), QStringLiteral("st_3"));
    EXPECT_EQ(styles.styleFor(nullptr, u"ppt/theme/theme1.xml", noTheme), std::nullopt);
    // The same markup again, and under the second theme again, finds what it found before.
    XmlPart again = styleMarkup(kStyle);
    EXPECT_EQ(styles.styleFor(again.root(), u"ppt/theme/theme1.xml", noTheme), a);
    EXPECT_EQ(styles.styleFor(again.root(), u"ppt/theme/theme2.xml", noTheme), QStringLiteral("st_2"));
    // An element edited since it was read is its content, not the markup it was read from.
    XmlPart edited = styleMarkup(kStyle);
    // Sets idx of the a:lnRef from 0 to 3 after parsing. A lookup that still went by the source
    // text would return st_1 here.
    edited.root()->firstElement()->setAttribute(QString(), u"idx", QStringLiteral("3"));
    EXPECT_EQ(styles.styleFor(edited.root(), u"ppt/theme/theme1.xml", noTheme), QStringLiteral("st_4"));
    EXPECT_EQ(styles.styleFor(first.root(), u"ppt/theme/theme1.xml", noTheme), a);
    ASSERT_EQ(styles.made().size(), 4u);
    EXPECT_EQ(styles.made()[0].second, first.root());

    const NamedStyle& style = *styles.made()[0].first;
    EXPECT_EQ(style.id(), QStringLiteral("st_1"));
    // The name is derived from the same pair as the lookup: theme part name, a null character as
    // separator, then the canonical markup. Equal input therefore gives an equal name, whatever id
    // was handed out.
    EXPECT_EQ(style.name(),
              shapeStyleName(QStringLiteral("ppt/theme/theme1.xml") + QChar(0) + XmlCopies::canonical(*first.root())));
    EXPECT_TRUE(style.name().startsWith(u"p:style:"));
    EXPECT_EQ(style.family(), StyleFamily::graphic);
    EXPECT_FALSE(style.parentId().has_value());
    // Fill style 1 is out of range without a theme: the reference's own colour.
    ASSERT_TRUE(style.appearance()->fill && style.appearance()->fill->is<ColorFill>());
    EXPECT_EQ(style.appearance()->fill->as<ColorFill>().color->as<FixedColor>().rgb, 0xFF0000);
    // Index 0 in a:lnRef gives a stroke with no fill, and index 0 in a:effectRef gives no shadow.
    // Neither is an error.
    EXPECT_TRUE(style.appearance()->stroke->fill->is<pellavo::model::NoFill>());
    EXPECT_EQ(style.appearance()->shadow, nullptr);
    ASSERT_TRUE(style.run()->latinFont.has_value());
    EXPECT_TRUE(style.run()->latinFont->is<ThemeFont>());
    EXPECT_EQ(style.run()->color->as<FixedColor>().rgb, 0x0000FF);
}

// "minor" maps to the body font of the theme, and a reference without a colour child leaves the
// colour null. A missing element and "none" both give empty run properties, so a caller need not
// tell them apart.
TEST(PptxShapeStyle, FontReferencesNameTheThemeFonts)
{
    EXPECT_EQ(readFontRef(nullptr), RunProps::empty());
    XmlPart minor = parseText(QStringLiteral("<a:fontRef %1 idx=\"minor\"/>").arg(kNamespaces));
    const auto run = readFontRef(minor.root());
    ASSERT_TRUE(run->latinFont.has_value());
    EXPECT_EQ(run->latinFont->value(), pellavo::model::FontRef::Value(ThemeFont{ThemeFontSlot::body}));
    EXPECT_EQ(run->color, nullptr);
    XmlPart none = parseText(QStringLiteral("<a:fontRef %1 idx=\"none\"/>").arg(kNamespaces));
    EXPECT_EQ(readFontRef(none.root()), RunProps::empty());
}

} // namespace pptx_shape_style_test
