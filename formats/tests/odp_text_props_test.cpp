/*
 * Checks how ODF style attributes become the program's run, paragraph and body text properties.
 * Small helpers wrap an attribute string in an XML element or a named style, load it through the
 * fixtures and return the parsed properties by value; most tests then walk a table of attribute
 * strings and expected results. Across the tables an unset optional means the style says nothing,
 * which is kept apart from an explicit false, zero or none. The later tests use whole styles with
 * parents, to show which values stay with the style itself and where inherited ones count.
 */
#include "formats/odp/odf_style_sheet.h"

#include "model/text/body_props.h"
#include "model/text/font_ref.h"
#include "model/text/paragraph_props.h"
#include "model/text/run_props.h"
#include "model/text/text_levels.h"
#include "model/text/text_spacing.h"

#include "odp_style_fixture.h"
#include "xml_test_support.h"

#include <gtest/gtest.h>

#include <QString>

namespace odp_text_props_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using pellavo::model::Autofit;
using pellavo::model::AutofitMode;
using pellavo::model::BodyProps;
using pellavo::model::FontRef;
using pellavo::model::NamedFont;
using pellavo::model::ParagraphAlign;
using pellavo::model::ParagraphProps;
using pellavo::model::RunProps;
using pellavo::model::StrikeStyle;
using pellavo::model::TextAnchor;
using pellavo::model::TextCaps;
using pellavo::model::TextSpacing;
using pellavo::model::TextVertical;
using pellavo::model::ThemeFont;
using pellavo::model::ThemeFontSlot;
using pellavo::model::UnderlineStyle;

// The family is a quoted name followed by a fallback, so a lookup of F1 has to strip the quotes
// and keep the first entry, giving Liberation Serif.
const QString kFontFaces = QStringLiteral(
    "<style:font-face style:name=\"F1\" svg:font-family=\"'Liberation Serif', serif\"/>");

// Run properties of one style:text-properties element with these attributes.
RunProps runOf(const QString& attributes)
{
    // The font face must be declared in the sheet, because runProps resolves style:font-name
    // against the sheet's faces and not against the element it is given.
    const OdfSheetFixture sheet(OdfStyleXml{.stylesFontFaces = kFontFaces});
    const OdfElementFixture element(QStringLiteral("<style:text-properties ") + attributes + QStringLiteral("/>"));
    // The result is copied out, so it stays usable after both local fixtures are destroyed.
    return *sheet.sheet().runProps(element.element(), {});
}

// Needs no sheet, unlike runOf: paragraphProps is called statically and works from the element
// alone.
ParagraphProps paragraphOf(const QString& attributes)
{
    const OdfElementFixture element(QStringLiteral("<style:paragraph-properties ") + attributes
                                    + QStringLiteral("/>"));
    return *OdfStyleSheet::paragraphProps(element.element());
}

// Unknown values are not handled alike: an unreadable weight gives false, while an unknown font
// style leaves italic unset.
TEST(OdpTextProps, CharacterFlagsFollowTheirTables)
{
    // Bold starts at the whole number 600, so 599 is false, and 600.5 is false too because it is
    // not an integer. For underline and strike the style attribute decides first: "none" wins over
    // a double type, wave becomes single, and an underline type without a style sets nothing.
    const struct {
        const char* attributes;
        std::optional<bool> bold;
        std::optional<bool> italic;
        std::optional<UnderlineStyle> underline;
        std::optional<StrikeStyle> strike;
    } cases[] = {
        {"", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"fo:font-weight=\"600\" fo:font-style=\"italic\"", true, true, std::nullopt, std::nullopt},
        {"fo:font-weight=\"599\" fo:font-style=\"oblique\"", false, true, std::nullopt, std::nullopt},
        {"fo:font-weight=\"bold\" fo:font-style=\"normal\"", true, false, std::nullopt, std::nullopt},
        {"fo:font-weight=\"normal\" fo:font-style=\"backslanted\"", false, std::nullopt, std::nullopt, std::nullopt},
        {"fo:font-weight=\"600.5\"", false, std::nullopt, std::nullopt, std::nullopt},
        {"fo:font-weight=\"heavy\"", false, std::nullopt, std::nullopt, std::nullopt},
        {"style:text-underline-style=\"wave\"", std::nullopt, std::nullopt, UnderlineStyle::single, std::nullopt},
        {"style:text-underline-style=\"wave\" style:text-underline-type=\"double\"", std::nullopt, std::nullopt,
         UnderlineStyle::double_, std::nullopt},
        {"style:text-underline-style=\"none\" style:text-underline-type=\"double\"", std::nullopt, std::nullopt,
         UnderlineStyle::none, std::nullopt},
        {"style:text-underline-type=\"double\"", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"style:text-line-through-style=\"solid\" style:text-line-through-type=\"double\"", std::nullopt,
         std::nullopt, std::nullopt, StrikeStyle::double_},
        {"style:text-line-through-style=\"solid\"", std::nullopt, std::nullopt, std::nullopt, StrikeStyle::single},
        {"style:text-line-through-style=\"none\"", std::nullopt, std::nullopt, std::nullopt, StrikeStyle::none},
    };
    // Each case names all four flags, so an attribute that leaks into a neighbouring property
    // fails as well. The streamed attribute string shows which row broke.
    for (const auto& c : cases) {
        const RunProps run = runOf(QString::fromUtf8(c.attributes));
        EXPECT_EQ(run.bold, c.bold) << c.attributes;
        EXPECT_EQ(run.italic, c.italic) << c.attributes;
        EXPECT_EQ(run.underline, c.underline) << c.attributes;
        EXPECT_EQ(run.strike, c.strike) << c.attributes;
    }
}

// Sizes and letter spacing are in hundredths of a point: 10.5pt is 1050, and 0.5cm is 14.17pt,
// hence 1417.
TEST(OdpTextProps, SizesSpacingKerningCapsAndLanguage)
{
    const struct {
        const char* attributes;
        // A percentage such as 120% gives no size, since there is no absolute length to read from
        // it.
        std::optional<int> size;
        // Clamped to 400000 either way: 10000pt would be 1000000 and comes out as 400000, and
        // -10000pt as -400000. "normal" is an explicit 0, but an unreadable word is unset.
        std::optional<int> letterSpacing;
        // Holds a threshold rather than a flag: "true" gives 0, "false" gives -1, and any other
        // word, such as "yes", leaves it unset. Under "true" the program's own attribute replaces
        // the 0 when it is a plain non-negative integer, so 1200 is taken while -5 and 12pt fall
        // back to 0.
        std::optional<int> kerning;
        // Uppercase outranks small-caps when both are present. Lowercase with a normal variant is
        // an explicit none, whereas capitalize alone leaves caps unset.
        std::optional<TextCaps> caps;
        // The country is appended to a language, so en with US gives en-US and a country of "none"
        // is dropped. A language of "zxx" or "none", or a country alone, gives no language at all.
        std::optional<QString> lang;
    } cases[] = {
        {"fo:font-size=\"18pt\" fo:letter-spacing=\"normal\"", 1800, 0, std::nullopt, std::nullopt, std::nullopt},
        {"fo:font-size=\"10.5pt\" fo:letter-spacing=\"1pt\"", 1050, 100, std::nullopt, std::nullopt, std::nullopt},
        {"fo:font-size=\"0.5cm\" fo:letter-spacing=\"10000pt\"", 1417, 400000, std::nullopt, std::nullopt,
         std::nullopt},
        {"fo:font-size=\"120%\" fo:letter-spacing=\"-10000pt\"", std::nullopt, -400000, std::nullopt, std::nullopt,
         std::nullopt},
        {"fo:font-size=\"big\" fo:letter-spacing=\"wide\"", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         std::nullopt},
        // Sizes no integer holds, and sizes that overflow to infinity, are unset.
        {"fo:font-size=\"1e300pt\"", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"fo:font-size=\"1e308in\"", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"fo:font-size=\"-1e300pt\"", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"style:letter-kerning=\"true\" fo:text-transform=\"uppercase\" fo:font-variant=\"small-caps\"",
         std::nullopt, std::nullopt, 0, TextCaps::all, std::nullopt},
        {"style:letter-kerning=\"false\" fo:font-variant=\"small-caps\"", std::nullopt, std::nullopt, -1,
         TextCaps::small, std::nullopt},
        {"style:letter-kerning=\"yes\" fo:text-transform=\"none\"", std::nullopt, std::nullopt, std::nullopt,
         TextCaps::none, std::nullopt},
        // The program's own size kerning starts from, only under ODF's "true".
        {"style:letter-kerning=\"true\" pellavo:letter-kerning=\"1200\"", std::nullopt, std::nullopt, 1200,
         std::nullopt, std::nullopt},
        {"style:letter-kerning=\"false\" pellavo:letter-kerning=\"1200\"", std::nullopt, std::nullopt, -1,
         std::nullopt, std::nullopt},
        {"pellavo:letter-kerning=\"1200\"", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"style:letter-kerning=\"true\" pellavo:letter-kerning=\"-5\"", std::nullopt, std::nullopt, 0, std::nullopt,
         std::nullopt},
        {"style:letter-kerning=\"true\" pellavo:letter-kerning=\"12pt\"", std::nullopt, std::nullopt, 0,
         std::nullopt, std::nullopt},
        {"fo:font-variant=\"normal\" fo:text-transform=\"lowercase\"", std::nullopt, std::nullopt, std::nullopt,
         TextCaps::none, std::nullopt},
        {"fo:text-transform=\"capitalize\" fo:language=\"en\" fo:country=\"US\"", std::nullopt, std::nullopt,
         std::nullopt, std::nullopt, QStringLiteral("en-US")},
        {"fo:language=\"en\" fo:country=\"none\"", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         QStringLiteral("en")},
        {"fo:language=\"zxx\" fo:country=\"US\"", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         std::nullopt},
        {"fo:language=\"none\"", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"fo:country=\"US\"", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const RunProps run = runOf(QString::fromUtf8(c.attributes));
        EXPECT_EQ(run.size, c.size) << c.attributes;
        EXPECT_EQ(run.letterSpacing, c.letterSpacing) << c.attributes;
        EXPECT_EQ(run.kerning, c.kerning) << c.attributes;
        EXPECT_EQ(run.caps, c.caps) << c.attributes;
        EXPECT_EQ(run.lang, c.lang) << c.attributes;
    }
}

// For the Latin font the order is a known theme slot, then a non-blank family, then the declared
// face.
TEST(OdpTextProps, FontsComeFromTheFamilyTheFaceOrTheTheme)
{
    // An undeclared face name is used as the font name itself, and an empty one sets nothing. The
    // slot word "serif" is not recognised, so that row falls through to Arial.
    const struct {
        const char* attributes;
        std::optional<FontRef> latin;
        // The East Asian and complex fonts are read from their own attributes; a theme slot in
        // pellavo:font changes the Latin font and leaves these two alone.
        std::optional<FontRef> eastAsian;
        std::optional<FontRef> complex;
    } cases[] = {
        {"fo:font-family=\"Arial\" style:font-name=\"F1\"", NamedFont{"Arial"}, std::nullopt, std::nullopt},
        {"style:font-name=\"F1\"", NamedFont{"Liberation Serif"}, std::nullopt, std::nullopt},
        {"style:font-name=\"Undeclared\"", NamedFont{"Undeclared"}, std::nullopt, std::nullopt},
        {"fo:font-family=\"  \" style:font-name=\"F1\"", NamedFont{"Liberation Serif"}, std::nullopt, std::nullopt},
        {"style:font-name=\"\"", std::nullopt, std::nullopt, std::nullopt},
        {"pellavo:font=\"heading\" fo:font-family=\"Arial\" style:font-name-asian=\"F1\"",
         ThemeFont{ThemeFontSlot::heading}, NamedFont{"Liberation Serif"}, std::nullopt},
        {"pellavo:font=\"body\" style:font-family-complex=\"'Noto Sans Arabic', sans\"",
         ThemeFont{ThemeFontSlot::body}, std::nullopt, NamedFont{"Noto Sans Arabic"}},
        {"pellavo:font=\"serif\" fo:font-family=\"Arial\" style:font-family-asian=\"MS Mincho\"",
         NamedFont{"Arial"}, NamedFont{"MS Mincho"}, std::nullopt},
    };
    for (const auto& c : cases) {
        const RunProps run = runOf(QString::fromUtf8(c.attributes));
        EXPECT_EQ(run.latinFont, c.latin) << c.attributes;
        EXPECT_EQ(run.eastAsianFont, c.eastAsian) << c.attributes;
        EXPECT_EQ(run.complexFont, c.complex) << c.attributes;
    }
}

// Shifts are in thousandths of a percent, so 33% is 33000. The words super and sub stand for plus
// and minus 33000, and the second word, the font scale, does not affect the result.
TEST(OdpTextProps, BaselineShiftReadsTheFirstWord)
{
    const struct {
        const char16_t* text;
        // An explicit 0% gives 0, not unset. A leading space is skipped, while a length such as
        // 12pt or an unknown word gives no shift.
        std::optional<int> shift;
    } cases[] = {
        {u"super 58%", 33000}, {u"sub", -33000}, {u"33% 100%", 33000}, {u"-20% 100%", -20000},
        {u"0%", 0},            {u" super", 33000}, {u"top", std::nullopt}, {u"", std::nullopt},
        {u"12pt", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OdfStyleSheet::baseline(QStringView(c.text)), c.shift) << QString::fromUtf16(c.text).toStdString();
    // A missing attribute is passed as an empty optional and gives the same result as empty text.
    EXPECT_EQ(OdfStyleSheet::baseline(std::nullopt), std::nullopt);
    // Goes through runProps as well, to show that the attribute reaches this parser and its result
    // lands in the run.
    EXPECT_EQ(runOf("style:text-position=\"sub 58%\"").baseline, -33000);
}

TEST(OdpTextProps, EmptyTextPropertiesGiveTheEmptySet)
{
    const OdfSheetFixture sheet(OdfStyleXml{});
    // A null element still yields an object that can be dereferenced, so callers get an empty set
    // instead of a null result.
    EXPECT_TRUE(sheet.sheet().runProps(nullptr, {})->isEmpty());
    // An element that carries just an attribute without a matching run property must count as
    // empty too.
    EXPECT_TRUE(runOf("fo:hyphenate=\"true\"").isEmpty());
    EXPECT_TRUE(OdfStyleSheet::paragraphProps(nullptr)->isEmpty());
}

// Percentages are in thousandths and point values in hundredths, so 115% is 115000 and 0.5cm is
// 1417. Margins and indents use 360000 units per centimetre.
TEST(OdpTextProps, ParagraphPropertiesFollowTheirTables)
{
    const struct {
        const char* attributes;
        std::optional<ParagraphAlign> alignment;
        // A line height of "normal" leaves the spacing unset, while 100% is kept as an explicit
        // value.
        std::optional<TextSpacing> lineSpacing;
        // Lengths only: the row with a 10% margin expects no value. The indent may be negative, so
        // -0.5cm gives -180000.
        std::optional<int64_t> marginLeft;
        std::optional<int64_t> indent;
        // Both rl-tb and the short form lr decide the direction, to true and false. The value
        // "page" names no direction itself and leaves it unset.
        std::optional<bool> rtl;
    } cases[] = {
        {"fo:text-align=\"start\" fo:line-height=\"100%\"", ParagraphAlign::left, TextSpacing::ofPercent(100000),
         std::nullopt, std::nullopt, std::nullopt},
        {"fo:text-align=\"end\" fo:line-height=\"115%\"", ParagraphAlign::right, TextSpacing::ofPercent(115000),
         std::nullopt, std::nullopt, std::nullopt},
        {"fo:text-align=\"center\" fo:line-height=\"0.5cm\"", ParagraphAlign::center, TextSpacing::ofPoints(1417),
         std::nullopt, std::nullopt, std::nullopt},
        {"fo:text-align=\"justify\" fo:line-height=\"normal\"", ParagraphAlign::justify, std::nullopt, std::nullopt,
         std::nullopt, std::nullopt},
        {"fo:text-align=\"left\" fo:margin-left=\"1cm\" fo:text-indent=\"-0.5cm\"", ParagraphAlign::left,
         std::nullopt, 360000, -180000, std::nullopt},
        {"fo:text-align=\"right\" style:writing-mode=\"rl-tb\"", ParagraphAlign::right, std::nullopt, std::nullopt,
         std::nullopt, true},
        {"fo:text-align=\"inside\" style:writing-mode=\"lr\" fo:margin-left=\"10%\"", std::nullopt, std::nullopt,
         std::nullopt, std::nullopt, false},
        {"style:writing-mode=\"page\"", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const ParagraphProps props = paragraphOf(QString::fromUtf8(c.attributes));
        EXPECT_EQ(props.alignment, c.alignment) << c.attributes;
        EXPECT_EQ(props.lineSpacing, c.lineSpacing) << c.attributes;
        EXPECT_EQ(props.marginLeft, c.marginLeft) << c.attributes;
        EXPECT_EQ(props.indent, c.indent) << c.attributes;
        EXPECT_EQ(props.rtl, c.rtl) << c.attributes;
    }
}

// The own attribute pairs a percentage with the length written beside it. The percentage counts
// while that length still equals fo:margin-top, so changing the standard value makes the pair
// stale.
TEST(OdpTextProps, ParagraphSpacingKeepsTheOwnPercentageWhileTheFoValueStands)
{
    // With 50% 0.212cm against 0.3cm the lengths differ, so the result is 0.3cm, or 8.50pt, stored
    // as 850. Outer spaces are ignored, but two spaces inside the pair or a non-percentage first
    // word reject it even when the lengths match. Without the fo attribute the pair gives nothing.
    const struct {
        const char* attributes;
        std::optional<TextSpacing> before;
    } cases[] = {
        {"fo:margin-top=\"0.212cm\" pellavo:margin-top=\"50% 0.212cm\"", TextSpacing::ofPercent(50000)},
        {"fo:margin-top=\" 0.212cm \" pellavo:margin-top=\" 50% 0.212cm \"", TextSpacing::ofPercent(50000)},
        {"fo:margin-top=\"0.3cm\" pellavo:margin-top=\"50% 0.212cm\"", TextSpacing::ofPoints(850)},
        {"fo:margin-top=\"0.3cm\" pellavo:margin-top=\"50%  0.3cm\"", TextSpacing::ofPoints(850)},
        {"fo:margin-top=\"0.3cm\" pellavo:margin-top=\"half 0.3cm\"", TextSpacing::ofPoints(850)},
        {"fo:margin-top=\"0.3cm\"", TextSpacing::ofPoints(850)},
        {"pellavo:margin-top=\"50% 0.3cm\"", std::nullopt},
        {"fo:margin-top=\"10%\"", TextSpacing::ofPercent(10000)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(paragraphOf(QString::fromUtf8(c.attributes)).spaceBefore, c.before) << c.attributes;
    // The bottom margin follows the same pairing rule, and setting it must leave the space before
    // unset.
    const ParagraphProps after = paragraphOf("fo:margin-bottom=\"0.1cm\" pellavo:margin-bottom=\"20% 0.1cm\"");
    EXPECT_EQ(after.spaceAfter, TextSpacing::ofPercent(20000));
    EXPECT_EQ(after.spaceBefore, std::nullopt);
}

// Body properties of the common graphic style "s" among these styles.
BodyProps bodyOf(const QString& named)
{
    const OdfSheetFixture fixture(named);
    // The style must be named "s"; parents may be listed beside it in the same string.
    return *fixture.sheet().bodyProps(fixture.graphic("s"));
}

// Builds one graphic style. A null parent omits the attribute and a null paragraph omits the whole
// element, whereas an empty graphic string still produces a graphic-properties element, which
// bodyProps needs in order to give anything.
QString styleXml(const char* name, const char* graphic, const char* parent = nullptr, const char* paragraph = nullptr,
                 const char* graphicChildren = "")
{
    QString xml = QStringLiteral("<style:style style:family=\"graphic\" style:name=\"") + QString::fromUtf8(name)
        + u'"';
    if (parent)
        xml += QStringLiteral(" style:parent-style-name=\"") + QString::fromUtf8(parent) + u'"';
    // Children such as style:columns go between the graphic-properties tags, so the element is
    // written with a separate closing tag.
    xml += QStringLiteral("><style:graphic-properties ") + QString::fromUtf8(graphic) + u'>'
        + QString::fromUtf8(graphicChildren) + QStringLiteral("</style:graphic-properties>");
    if (paragraph)
        xml += QStringLiteral("<style:paragraph-properties ") + QString::fromUtf8(paragraph) + QStringLiteral("/>");
    return xml + QStringLiteral("</style:style>");
}

// The parent sets a bottom anchor and a 1cm right padding, and neither may show up in the child's
// result.
TEST(OdpTextProps, BodyPropertiesReadTheStylesOwnGraphicProperties)
{
    const BodyProps body = bodyOf(styleXml("s", "draw:textarea-vertical-align=\"justify\" fo:padding=\"0.1cm\" "
                                                "fo:padding-left=\"0.2cm\" fo:padding-top=\"x\" fo:wrap-option=\"no-wrap\"",
                                           "p", nullptr, "<style:columns fo:column-count=\"40\" fo:column-gap=\"1mm\"/>")
                                  + styleXml("p", "draw:textarea-vertical-align=\"bottom\" fo:padding-right=\"1cm\""));
    // The value "justify" maps to the top anchor.
    EXPECT_EQ(body.anchor, TextAnchor::top);
    EXPECT_EQ(body.insetLeft, 72000);
    // The unreadable top padding falls back to the shorthand fo:padding of 0.1cm, which is 36000,
    // instead of becoming unset.
    EXPECT_EQ(body.insetTop, 36000);
    // Comes from the style's own shorthand; the parent's 1cm would have given 360000.
    EXPECT_EQ(body.insetRight, 36000);
    EXPECT_EQ(body.insetBottom, 36000);
    EXPECT_EQ(body.wrap, false);
    // The count is clamped to between 1 and 16: 40 becomes 16 here, and 0 becomes 1 in the table
    // below.
    EXPECT_EQ(body.columns, 16);
    EXPECT_EQ(body.columnSpacing, 36000);
    EXPECT_EQ(body.autofit, std::nullopt);

    // Where two columns elements are present the first one counts, so the second row expects 3. A
    // count that is not a number stays unset and is not clamped to 1.
    const struct {
        const char* columns;
        std::optional<int> count;
    } columnCases[] = {
        {"<style:columns fo:column-count=\"0\"/>", 1},
        {"<style:columns fo:column-count=\"3\"/><style:columns fo:column-count=\"5\"/>", 3},
        {"<style:columns fo:column-count=\"two\"/>", std::nullopt},
    };
    for (const auto& c : columnCases)
        EXPECT_EQ(bodyOf(styleXml("s", "", nullptr, nullptr, c.columns)).columns, c.count) << c.columns;
    // Unknown words for wrapping and anchoring set nothing, so the whole set stays empty.
    EXPECT_TRUE(bodyOf(styleXml("s", "fo:wrap-option=\"sometimes\" draw:textarea-vertical-align=\"center\"")).isEmpty());
}

// An autofit attribute on the style itself triggers the decision, but the values that decide it
// may then come from the parent.
TEST(OdpTextProps, AutofitIsDecidedOnlyWhereTheStyleDeclaresIt)
{
    // The parent is written after the child, so these cases also rely on parents being found
    // regardless of the order of declaration.
    const auto autofitOf = [](const char* own, const char* parent) {
        return bodyOf(styleXml("s", own, "p") + styleXml("p", parent)).autofit;
    };
    // The style's own false for shrink-to-fit does not cancel the parent's fit-to-size, which
    // still selects shrinking.
    EXPECT_EQ(autofitOf("style:shrink-to-fit=\"false\"", "draw:fit-to-size=\"shrink-to-fit\""),
              Autofit{AutofitMode::shrinkText});
    // The same parent has no effect here, because the style declares no autofit attribute of its
    // own.
    EXPECT_EQ(autofitOf("", "draw:fit-to-size=\"shrink-to-fit\""), std::nullopt);
    EXPECT_EQ(autofitOf("draw:auto-grow-height=\"true\"", ""), Autofit{AutofitMode::growShape});
    // Shrinking the text wins over growing the shape when both are asked for.
    EXPECT_EQ(autofitOf("style:shrink-to-fit=\"true\" draw:auto-grow-height=\"true\"", ""),
              Autofit{AutofitMode::shrinkText});
    // The own attribute rules out shrinking but opens the decision, and the inherited
    // auto-grow-height then settles it.
    EXPECT_EQ(autofitOf("draw:fit-to-size=\"false\"", "draw:auto-grow-height=\"true\""),
              Autofit{AutofitMode::growShape});
    // An explicit refusal gives the mode none, which differs from the unset result of a style that
    // is silent.
    EXPECT_EQ(autofitOf("draw:auto-grow-height=\"false\"", ""), Autofit{AutofitMode::none});
}

TEST(OdpTextProps, VerticalTextPrefersAVerticalLoextMode)
{
    // A horizontal loext value such as lr-tb gives way to the standard attribute. The unknown
    // "tbx" does not: it blocks the fallback to tb-rl and the result is unset.
    const struct {
        std::optional<QString> loext;
        std::optional<QString> style;
        std::optional<TextVertical> vertical;
    } cases[] = {
        {QStringLiteral("lr-tb"), QStringLiteral("tb-rl"), TextVertical::eastAsian},
        {QStringLiteral("tb-rl90"), QStringLiteral("lr-tb"), TextVertical::rotated90},
        {QStringLiteral("bt-lr"), std::nullopt, TextVertical::rotated270},
        {std::nullopt, QStringLiteral("tb"), TextVertical::eastAsian},
        {std::nullopt, QStringLiteral("tb-lr"), TextVertical::eastAsian},
        {QStringLiteral("tbx"), QStringLiteral("tb-rl"), std::nullopt},
        {std::nullopt, QStringLiteral("page"), std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OdfStyleSheet::textVertical(c.loext, c.style), c.vertical);
    // With no mode on the graphic properties, both attributes are taken from the paragraph
    // properties.
    EXPECT_EQ(bodyOf(styleXml("s", "", nullptr, "loext:writing-mode=\"tb-rl90\" style:writing-mode=\"lr-tb\"")).vertical,
              TextVertical::rotated90);
    // The loext value on the graphic properties hides the paragraph's bt-lr, which would have
    // given rotated270. Being horizontal, it then yields to the paragraph's tb-rl, hence
    // eastAsian.
    EXPECT_EQ(bodyOf(styleXml("s", "loext:writing-mode=\"lr-tb\"", nullptr,
                              "loext:writing-mode=\"bt-lr\" style:writing-mode=\"tb-rl\""))
                  .vertical,
              TextVertical::eastAsian);
    // Without graphic properties a style gives no body properties at all.
    const OdfSheetFixture fixture(QStringLiteral("<style:style style:family=\"graphic\" style:name=\"s\">"
                                                 "<style:paragraph-properties style:writing-mode=\"tb-rl\"/>"
                                                 "</style:style>"));
    // The style is spelled out by hand because styleXml would add a graphic-properties element.
    // The vertical mode on its paragraph properties is ignored here.
    EXPECT_TRUE(fixture.sheet().bodyProps(fixture.graphic("s"))->isEmpty());
}

// The centred alignment and the 20pt size belong to the parent and must not be merged into the
// level.
TEST(OdpTextProps, TextLevelStyleTakesTheStylesOwnPropertiesOnly)
{
    const OdfSheetFixture fixture(
        QStringLiteral("<style:style style:family=\"presentation\" style:name=\"p\">"
                       "<style:paragraph-properties fo:text-align=\"center\"/>"
                       "<style:text-properties fo:font-size=\"20pt\"/></style:style>"
                       "<style:style style:family=\"presentation\" style:name=\"s\" style:parent-style-name=\"p\">"
                       "<style:text-properties fo:font-weight=\"bold\"/></style:style>"));
    const auto level = fixture.sheet().textLevelStyle(fixture.named("presentation", "s"), {});
    // The paragraph part can be dereferenced even though the style has no paragraph-properties
    // element; it is just left without an alignment.
    EXPECT_EQ(level->paragraph->alignment, std::nullopt);
    EXPECT_EQ(level->run->bold, true);
    EXPECT_EQ(level->run->size, std::nullopt);
}

} // namespace odp_text_props_test
