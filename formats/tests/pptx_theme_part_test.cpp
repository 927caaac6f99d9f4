#include "formats/pptx/read/pptx_reader.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/write/pptx_theme_part.h"
#include "formats/tests/pptx_package_fixture.h"
#include "formats/xml/xml_tree.h"

#include "model/document/presentation.h"
#include "model/style/color.h"
#include "model/style/theme_colors.h"
#include "model/theme/deck_theme.h"

#include "xml_test_support.h"

#include <vector>

namespace pptx_theme_part_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using pellavo::model::DeckTheme;
using pellavo::model::ThemeColors;
using pellavo::model::ThemeFontSpec;
using pellavo::model::ThemeSlot;

namespace {

ThemeColors ownColors()
{
    return ThemeColors::fromValues({.dark1 = 0x101010,
                                    .light1 = 0xFAFAFA,
                                    .dark2 = 0x202020,
                                    .light2 = 0xEEEEEE,
                                    .accent1 = 0xFF1F4E79, // an alpha byte, dropped when written
                                    .accent2 = 0x00000A,   // zero-padded
                                    .accent3 = 0x333333,
                                    .accent4 = 0x444444,
                                    .accent5 = 0x555555,
                                    .accent6 = 0x666666,
                                    .hyperlink = 0x0000EE,
                                    .followedHyperlink = 0x551A8B});
}

pellavo::model::Ref<DeckTheme> themeOf(QString name, ThemeColors colors, ThemeFontSpec heading, ThemeFontSpec body)
{
    return pellavo::model::makeRef<DeckTheme>(QStringLiteral("t_1"), std::move(name), std::move(colors),
                                              std::move(heading), std::move(body), std::nullopt,
                                              std::vector<pellavo::model::Ref<pellavo::model::Fill>>{}, 0);
}

// The deck theme the reader makes of the written element as the only theme part.
pellavo::model::Ref<DeckTheme> readBack(const XElementPtr& element)
{
    PptxPackageFixture deck(1);
    deck.put(PptxPackageFixture::kTheme,
             "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n" + element->toXmlString().toUtf8());
    Package package = deck.open();
    const PptxDocument read = PptxReader::read(package);
    const auto masters = read.presentation.masters();
    if (masters.empty())
        return nullptr;
    return read.presentation.themeOf(*masters.front());
}

QString typefaceIn(const XElement& root, QStringView fontElement, QStringView script)
{
    const XElement* font = aChild(aChild(aChild(&root, u"themeElements"), u"fontScheme"), fontElement);
    const XElement* child = aChild(font, script);
    return child ? child->attr(u"typeface").value_or(QStringLiteral("(none)")) : QStringLiteral("(no element)");
}

} // namespace

TEST(PptxThemePart, WithoutAThemeWritesTheDefaultsAndTheFixedFormatScheme)
{
    const QString a = "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";
    const QString fill = "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>";
    const auto line = [&](const char* width) {
        return QString("<a:ln w=\"") + width + "\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\">" + fill
            + "<a:prstDash val=\"solid\"/><a:miter lim=\"800000\"/></a:ln>";
    };
    const QString effect = "<a:effectStyle><a:effectLst/></a:effectStyle>";
    const QString expected =
        "<a:theme " + a + " name=\"Pellavo\"><a:themeElements>"
        "<a:clrScheme name=\"Pellavo\">"
        "<a:dk1><a:srgbClr val=\"000000\"/></a:dk1><a:lt1><a:srgbClr val=\"FFFFFF\"/></a:lt1>"
        "<a:dk2><a:srgbClr val=\"44546A\"/></a:dk2><a:lt2><a:srgbClr val=\"E7E6E6\"/></a:lt2>"
        "<a:accent1><a:srgbClr val=\"4472C4\"/></a:accent1><a:accent2><a:srgbClr val=\"ED7D31\"/></a:accent2>"
        "<a:accent3><a:srgbClr val=\"A5A5A5\"/></a:accent3><a:accent4><a:srgbClr val=\"FFC000\"/></a:accent4>"
        "<a:accent5><a:srgbClr val=\"5B9BD5\"/></a:accent5><a:accent6><a:srgbClr val=\"70AD47\"/></a:accent6>"
        "<a:hlink><a:srgbClr val=\"0563C1\"/></a:hlink><a:folHlink><a:srgbClr val=\"954F72\"/></a:folHlink>"
        "</a:clrScheme>"
        "<a:fontScheme name=\"Pellavo\">"
        "<a:majorFont><a:latin typeface=\"Calibri Light\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:majorFont>"
        "<a:minorFont><a:latin typeface=\"Calibri\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:minorFont>"
        "</a:fontScheme>"
        "<a:fmtScheme name=\"Pellavo\">"
        "<a:fillStyleLst>" + fill + fill + fill + "</a:fillStyleLst>"
        "<a:lnStyleLst>" + line("6350") + line("12700") + line("19050") + "</a:lnStyleLst>"
        "<a:effectStyleLst>" + effect + effect + effect + "</a:effectStyleLst>"
        "<a:bgFillStyleLst>" + fill + fill + fill + "</a:bgFillStyleLst>"
        "</a:fmtScheme></a:themeElements></a:theme>";
    const XElementPtr element = PptxThemePart::themeElement(nullptr);
    ASSERT_TRUE(element);
    // The built-in colours are the ones this expectation spells out.
    ASSERT_EQ(ThemeColors::office().rgbOf(ThemeSlot::dark2), 0x44546A);
    EXPECT_EQ(element->toXmlString(), expected);
    EXPECT_EQ(element->namespaceUri(), PptxNamespaces::a);
}

TEST(PptxThemePart, AThemeWritesItsOwnColoursAndFontsAndOnlyThem)
{
    const auto theme =
        themeOf(QString(), ownColors(), ThemeFontSpec{"Georgia", QStringLiteral("MS Mincho"), std::nullopt},
                ThemeFontSpec{"Verdana", std::nullopt, QStringLiteral("Arial")});
    const XElementPtr element = PptxThemePart::themeElement(theme.get());
    ASSERT_TRUE(element);

    // An empty name is written under the default one, everywhere it appears.
    EXPECT_EQ(element->attr(u"name"), u"Pellavo");
    const XElement* elements = aChild(element.get(), u"themeElements");
    ASSERT_TRUE(elements);
    for (QStringView scheme : {u"clrScheme", u"fontScheme", u"fmtScheme"})
        EXPECT_EQ(aChild(elements, scheme) ? aChild(elements, scheme)->attr(u"name") : std::nullopt, u"Pellavo");

    const XElement* colors = aChild(elements, u"clrScheme");
    const auto valueOf = [colors](QStringView slot) {
        const XElement* srgb = aChild(aChild(colors, slot), u"srgbClr");
        return srgb ? srgb->attr(u"val").value_or(QString()) : QString();
    };
    EXPECT_EQ(valueOf(u"dk1"), u"101010");
    EXPECT_EQ(valueOf(u"accent1"), u"1F4E79");
    EXPECT_EQ(valueOf(u"accent2"), u"00000A");
    EXPECT_EQ(valueOf(u"folHlink"), u"551A8B");

    EXPECT_EQ(typefaceIn(*element, u"majorFont", u"latin"), u"Georgia");
    EXPECT_EQ(typefaceIn(*element, u"majorFont", u"ea"), u"MS Mincho");
    EXPECT_EQ(typefaceIn(*element, u"majorFont", u"cs"), u"");
    EXPECT_EQ(typefaceIn(*element, u"minorFont", u"latin"), u"Verdana");
    EXPECT_EQ(typefaceIn(*element, u"minorFont", u"ea"), u"");
    EXPECT_EQ(typefaceIn(*element, u"minorFont", u"cs"), u"Arial");

    // Nothing but the three schemes, no extension lists, no script fonts.
    EXPECT_EQ(element->childCount(), 1u);
    EXPECT_EQ(elements->childCount(), 3u);
    for (const XElement* e : element->descendants()) {
        EXPECT_NE(e->localName(), u"extLst");
        EXPECT_NE(e->localName(), u"font");
    }
}

TEST(PptxThemePart, TheReaderTakesBackTheSameNameColoursAndFonts)
{
    const struct {
        QString name;
        ThemeFontSpec heading;
        ThemeFontSpec body;
    } rows[] = {
        {"Papel & <Tinta>", ThemeFontSpec{"Georgia"}, ThemeFontSpec{"Verdana"}},
        {"Kanji", ThemeFontSpec{"Yu Gothic Light", QStringLiteral("Yu Gothic"), QStringLiteral("Times New Roman")},
         ThemeFontSpec{"Yu Gothic", QStringLiteral("Meiryo"), std::nullopt}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        const auto theme = themeOf(row.name, ownColors(), row.heading, row.body);
        const auto back = readBack(PptxThemePart::themeElement(theme.get()));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->name(), row.name);
        ASSERT_TRUE(back->colors().has_value());
        for (int slot = 0; slot < pellavo::model::kThemeSlotCount; ++slot)
            EXPECT_EQ(back->colors()->rgbOf(ThemeSlot(slot)), theme->colors()->rgbOf(ThemeSlot(slot))) << slot;
        EXPECT_EQ(back->headingFont(), row.heading);
        EXPECT_EQ(back->bodyFont(), row.body);
    }

    // The defaults read back as the defaults.
    const auto defaults = readBack(PptxThemePart::themeElement(nullptr));
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->name(), u"Pellavo");
    EXPECT_EQ(defaults->colorsOrOffice(), ThemeColors::office());
    EXPECT_EQ(defaults->headingFont(), ThemeFontSpec{"Calibri Light"});
    EXPECT_EQ(defaults->bodyFont(), ThemeFontSpec{"Calibri"});
}

} // namespace pptx_theme_part_test
