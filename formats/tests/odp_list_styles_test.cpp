/*
 * Checks how ODF list styles and a master's presentation styles turn into the model's bullets,
 * margins and text levels. Small XML snippets go through the sheet and element fixtures into
 * readListLevels, whose levels applyListLevel then lays over paragraph properties.
 * OdpClassTextCache does the same for whole masters: it flattens the styles named after a master
 * into one text per role, keeps the result and indexes the style names it used. The last tests
 * cover mergeTextLevels and textContext, which combine a shape's own levels with those of its
 * class. Lengths are expected in EMU, 360000 to the centimetre.
 */
#include "formats/odp/odf_style_sheet.h"
#include "formats/odp/odp_list_styles.h"

#include "model/objects/placeholder.h"
#include "model/style/color.h"
#include "model/style/theme_colors.h"
#include "model/text/paragraph_props.h"
#include "model/text/run_props.h"
#include "model/text/text_levels.h"

#include "odp_style_fixture.h"
#include "xml_test_support.h"

#include <gtest/gtest.h>

#include <QString>

namespace odp_list_styles_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using pellavo::model::Bullet;
using pellavo::model::CharBullet;
using pellavo::model::ListNumberDecoration;
using pellavo::model::ListNumberFormat;
using pellavo::model::NamedFont;
using pellavo::model::NoBullet;
using pellavo::model::NumberBullet;
using pellavo::model::ParagraphAlign;
using pellavo::model::ParagraphProps;
using pellavo::model::PictureBullet;
using pellavo::model::Ref;
using pellavo::model::TextLevels;
using pellavo::model::TextLevelStyle;
using pellavo::model::TextStyleRole;

// The levels of one text:list-style with these children.
OdfListLevels levelsOf(const QString& children)
{
    // The sheet holds no styles, so what the levels contain comes from the list element alone.
    const OdfSheetFixture sheet(OdfStyleXml{});
    const OdfElementFixture list(QStringLiteral("<text:list-style style:name=\"L\">") + children
                                 + QStringLiteral("</text:list-style>"));
    return readListLevels(sheet.sheet(), list.element(), {});
}

// The attributes are decoded as UTF-8 because one case below passes a digit outside ASCII.
QString numberLevel(const char* attributes)
{
    return QStringLiteral("<text:list-level-style-number text:level=\"1\" ") + QString::fromUtf8(attributes)
        + QStringLiteral("/>");
}

TEST(OdpListStyles, LevelsTakeTheirBulletFromTheElementKind)
{
    // text:level counts from 1 and the result from 0, so level 10 lands at index 9. The second
    // level 1 replaces the first. Levels 0 and 11 are out of range, and an element without a level
    // is skipped too, as are an unknown element kind and the right local name in the style
    // namespace.
    const OdfListLevels levels = levelsOf(QStringLiteral(
        "<text:list-level-style-bullet text:level=\"1\" text:bullet-char=\"-\"/>"
        "<text:list-level-style-bullet text:level=\"1\" text:bullet-char=\"&#x2022;\"/>"
        "<text:list-level-style-bullet text:level=\"2\"/>"
        "<text:list-level-style-image text:level=\"3\"/>"
        "<text:list-level-style-bullet text:level=\"0\" text:bullet-char=\"0\"/>"
        "<text:list-level-style-bullet text:level=\"11\" text:bullet-char=\"11\"/>"
        "<text:list-level-style-bullet text:bullet-char=\"none\"/>"
        "<text:list-level-style-other text:level=\"4\"/>"
        "<style:list-level-style-bullet text:level=\"5\" text:bullet-char=\"x\"/>"
        "<text:list-level-style-bullet text:level=\"10\" text:bullet-char=\"*\"/>"));
    ASSERT_TRUE(levels[0]);
    EXPECT_EQ(levels[0]->bullet, Bullet(CharBullet{QStringLiteral("\u2022")}));
    // A bullet element without a character still sets its level, with an explicit NoBullet. That
    // differs from a level nobody described, which stays unset.
    ASSERT_TRUE(levels[1]);
    EXPECT_EQ(levels[1]->bullet, Bullet(NoBullet{}));
    ASSERT_TRUE(levels[2]);
    EXPECT_EQ(levels[2]->bullet, Bullet(PictureBullet{}));
    // These are levels 4 to 9. Levels 4 and 5 do appear in the XML, but as the unknown kind and in
    // the wrong namespace.
    for (size_t i : {3u, 4u, 5u, 6u, 7u, 8u})
        EXPECT_FALSE(levels[i]) << i;
    ASSERT_TRUE(levels[9]);
    EXPECT_EQ(levels[9]->bullet, Bullet(CharBullet{QStringLiteral("*")}));
    EXPECT_FALSE(levelsOf({})[0]);
    // A null list element is valid input and leaves each level unset.
    const OdfSheetFixture sheet(OdfStyleXml{});
    for (const auto& level : readListLevels(sheet.sheet(), nullptr, {}))
        EXPECT_FALSE(level);
}

TEST(OdpListStyles, NumberLevelsReadFormatDecorationAndStart)
{
    // The suffix decides the decoration: "." gives period and ")" gives parenRight, and only "("
    // together with ")" gives parenBoth. A prefix alone counts for nothing, so "(" without a
    // suffix stays plain. Start values are held within 1 to 32767: 0 becomes 1 and 40000 becomes
    // 32767, while unreadable text falls back to 1.
    const struct {
        const char* attributes;
        Bullet bullet;
    } cases[] = {
        {"style:num-format=\"1\"", NumberBullet{ListNumberFormat::arabic, ListNumberDecoration::plain, 1}},
        {"style:num-format=\"\"", NoBullet{}},
        {"", NoBullet{}},
        {"style:num-format=\"A\" style:num-suffix=\".\"", NumberBullet{ListNumberFormat::alphaUpper, ListNumberDecoration::period, 1}},
        {"style:num-format=\"a\" style:num-prefix=\"(\" style:num-suffix=\")\"",
         NumberBullet{ListNumberFormat::alphaLower, ListNumberDecoration::parenBoth, 1}},
        {"style:num-format=\"i\" style:num-prefix=\"(\" style:num-suffix=\".\"",
         NumberBullet{ListNumberFormat::romanLower, ListNumberDecoration::period, 1}},
        {"style:num-format=\"I\" style:num-prefix=\"[\" style:num-suffix=\")\"",
         NumberBullet{ListNumberFormat::romanUpper, ListNumberDecoration::parenRight, 1}},
        {"style:num-format=\"\u0661\" style:num-prefix=\"(\"",
         NumberBullet{ListNumberFormat::arabic, ListNumberDecoration::plain, 1}},
        {"style:num-format=\"1\" text:start-value=\"0\"", NumberBullet{ListNumberFormat::arabic, ListNumberDecoration::plain, 1}},
        {"style:num-format=\"1\" text:start-value=\"40000\"",
         NumberBullet{ListNumberFormat::arabic, ListNumberDecoration::plain, 32767}},
        {"style:num-format=\"1\" text:start-value=\"x\"", NumberBullet{ListNumberFormat::arabic, ListNumberDecoration::plain, 1}},
        {"style:num-format=\"1\" text:start-value=\"7\"", NumberBullet{ListNumberFormat::arabic, ListNumberDecoration::plain, 7}},
    };
    for (const auto& c : cases) {
        const OdfListLevels levels = levelsOf(numberLevel(c.attributes));
        // The level must be set even where the format is empty or absent; such a level carries
        // NoBullet.
        ASSERT_TRUE(levels[0]) << c.attributes;
        EXPECT_EQ(levels[0]->bullet, c.bullet) << c.attributes;
    }
}

TEST(OdpListStyles, PositionsComeFromTheLabelAlignmentWhenThereIsOne)
{
    // Level 1 has both kinds of position, level 2 only the older attributes with one unreadable
    // width, and level 3 a label alignment without an indent.
    const OdfListLevels levels = levelsOf(QStringLiteral(
        "<text:list-level-style-bullet text:level=\"1\" text:bullet-char=\"-\">"
        "<style:list-level-properties text:space-before=\"1cm\" text:min-label-width=\"0.5cm\">"
        "<style:list-level-label-alignment fo:margin-left=\"1.2cm\" fo:text-indent=\"-0.6cm\"/>"
        "</style:list-level-properties></text:list-level-style-bullet>"
        "<text:list-level-style-bullet text:level=\"2\" text:bullet-char=\"-\">"
        "<style:list-level-properties text:space-before=\"1cm\" text:min-label-width=\"x\"/>"
        "</text:list-level-style-bullet>"
        "<text:list-level-style-bullet text:level=\"3\" text:bullet-char=\"-\">"
        "<style:list-level-properties><style:list-level-label-alignment fo:margin-left=\"1cm\"/>"
        "</style:list-level-properties></text:list-level-style-bullet>"));
    // The label alignment wins over the 1 cm and 0.5 cm beside it. The label starts at margin plus
    // indent, 1.2 cm − 0.6 cm = 0.6 cm or 216000, and its width is the negated indent, again
    // 216000.
    EXPECT_EQ(levels[0]->spaceBefore, 216000);
    EXPECT_EQ(levels[0]->minLabelWidth, 216000);
    // Without a label alignment space-before is taken as it is, and the unreadable width counts as
    // 0.
    EXPECT_EQ(levels[1]->spaceBefore, 360000);
    EXPECT_EQ(levels[1]->minLabelWidth, 0);
    // A missing text-indent counts as 0, so the whole margin becomes the space before and no label
    // width is left.
    EXPECT_EQ(levels[2]->spaceBefore, 360000);
    EXPECT_EQ(levels[2]->minLabelWidth, 0);

    // Margin 100 and indent 7 differ from the class values passed below, so the checks show which
    // of the two the result is built on.
    const Ref<ParagraphProps> props = pellavo::model::makeRef<ParagraphProps>(ParagraphProps{
        .alignment = ParagraphAlign::center, .marginLeft = 100, .indent = 7,
        .bullet = Bullet(CharBullet{QStringLiteral("o")}), .bulletSize = 50000});
    // The margin is class margin plus space before plus label width: 10000 + 216000 + 216000 =
    // 442000. The indent is class indent minus label width: 20000 − 216000 = −196000. The
    // paragraph's own margin and indent are replaced, while its alignment is kept.
    const Ref<ParagraphProps> applied = applyListLevel(props, &*levels[0], 10000, 20000);
    EXPECT_EQ(applied->marginLeft, 10000 + 432000);
    EXPECT_EQ(applied->indent, 20000 - 216000);
    EXPECT_EQ(applied->alignment, ParagraphAlign::center);
    EXPECT_EQ(applied->bullet, Bullet(CharBullet{QStringLiteral("-")}));
    EXPECT_EQ(applied->bulletSize, std::nullopt); // the level's, even unset
    // Class values that are not set count as 0.
    const Ref<ParagraphProps> unsetClass = applyListLevel(props, &*levels[0], std::nullopt, std::nullopt);
    EXPECT_EQ(unsetClass->marginLeft, 432000);
    EXPECT_EQ(unsetClass->indent, -216000);
    // Without a list level the properties come back unchanged, and the class values 1 and 2 are
    // not applied.
    EXPECT_EQ(applyListLevel(props, nullptr, 1, 2), props);
}

TEST(OdpListStyles, BulletSizeColourAndFontComeFromTheLevelsTextProperties)
{
    // Bullet sizes are thousandths of a percent, so 75% reads as 75000. Level 1 takes its relative
    // size and the 18pt font size leaves no trace; level 2 has no relative size and takes the
    // percentage from its font size. A relative size in points, as at level 3, is not a percentage
    // and leaves the size unset.
    const OdfListLevels levels = levelsOf(QStringLiteral(
        "<text:list-level-style-bullet text:level=\"1\" text:bullet-char=\"-\" text:bullet-relative-size=\"75%\">"
        "<style:text-properties fo:font-size=\"18pt\" fo:color=\"#ff0000\" fo:font-family=\"Symbol\"/>"
        "</text:list-level-style-bullet>"
        "<text:list-level-style-bullet text:level=\"2\" text:bullet-char=\"-\">"
        "<style:text-properties fo:font-size=\"45%\"/></text:list-level-style-bullet>"
        "<text:list-level-style-bullet text:level=\"3\" text:bullet-char=\"-\" text:bullet-relative-size=\"18pt\"/>"));
    EXPECT_EQ(levels[0]->bulletSize, 75000);
    ASSERT_TRUE(levels[0]->bulletColor);
    EXPECT_EQ(levels[0]->bulletColor->toString(), "FixedColor(#ff0000)");
    EXPECT_EQ(levels[0]->bulletFont, pellavo::model::FontRef(NamedFont{QStringLiteral("Symbol")}));
    EXPECT_EQ(levels[1]->bulletSize, 45000);
    EXPECT_EQ(levels[1]->bulletColor, nullptr);
    EXPECT_EQ(levels[1]->bulletFont, std::nullopt);
    EXPECT_EQ(levels[2]->bulletSize, std::nullopt);
}

// Presentation styles of a master "M".
QString presentationStyle(const QString& name, const QString& body, const QString& parent = {})
{
    QString xml = QStringLiteral("<style:style style:family=\"presentation\" style:name=\"") + name + u'"';
    // An empty parent leaves the attribute out, so the style stands alone.
    if (!parent.isEmpty())
        xml += QStringLiteral(" style:parent-style-name=\"") + parent + u'"';
    return xml + u'>' + body + QStringLiteral("</style:style>");
}

QString paragraph(const char* attributes)
{
    return QStringLiteral("<style:paragraph-properties ") + QString::fromUtf8(attributes) + QStringLiteral("/>");
}

TEST(OdpListStyles, ClassTextsOfAMasterFlattenItsPresentationStyles)
{
    // The list style sits inside the graphic properties of a presentation style, and the outline
    // styles get it by inheritance. It describes levels 1 and 3 but not 2.
    const QString outlineList = QStringLiteral(
        "<style:graphic-properties><text:list-style>"
        "<text:list-level-style-bullet text:level=\"1\" text:bullet-char=\"a\">"
        "<style:list-level-properties text:space-before=\"1mm\" text:min-label-width=\"2mm\"/>"
        "</text:list-level-style-bullet>"
        "<text:list-level-style-bullet text:level=\"3\" text:bullet-char=\"c\"/>"
        "</text:list-style></style:graphic-properties>");
    // Outline 1 to 3 form a parent chain that ends at base. There is no M-outline4, so M-outline5
    // lies behind a gap, and N has an outline 2 but no outline 1.
    const OdfSheetFixture fixture(
        presentationStyle("base", outlineList + paragraph("fo:text-align=\"center\" fo:margin-left=\"1cm\"")
                                      + QStringLiteral("<style:text-properties fo:font-size=\"20pt\"/>"))
        + presentationStyle("M-title", paragraph("fo:margin-left=\"2mm\" fo:text-indent=\"1mm\""), "base")
        + presentationStyle("M-notes", QStringLiteral("<style:text-properties fo:font-weight=\"bold\"/>"))
        + presentationStyle("M-outline1", paragraph("fo:text-align=\"left\""), "base")
        + presentationStyle("M-outline2", paragraph("fo:margin-left=\"2cm\" fo:text-indent=\"-1cm\""), "M-outline1")
        + presentationStyle("M-outline3", paragraph("fo:margin-left=\"3cm\""), "M-outline2")
        + presentationStyle("M-outline5", paragraph("fo:margin-left=\"5cm\""))
        + presentationStyle("N-outline2", paragraph("fo:margin-left=\"5cm\"")));
    OdpClassTextCache cache;
    const OdpClassTexts& texts = cache.classTextsOf(fixture.sheet(), QStringLiteral("M"), {});
    ASSERT_TRUE(texts.contains(TextStyleRole::title));
    // A role without a style of its own gets no entry; the fallback from subtitle to body happens
    // later, in textContext.
    EXPECT_FALSE(texts.contains(TextStyleRole::subtitle));
    ASSERT_TRUE(texts.contains(TextStyleRole::notes));
    ASSERT_TRUE(texts.contains(TextStyleRole::body));

    const OdpClassText& title = texts.at(TextStyleRole::title);
    // Centring and the 20pt size, 2000 in hundredths of a point, come from base, while the title's
    // own 2 mm replaces the 1 cm there. The inherited list style adds nothing here: its first
    // level would have made the margin 72000 + 108000 = 180000.
    EXPECT_EQ(title.levels->defaultLevel->paragraph->alignment, ParagraphAlign::center);
    EXPECT_EQ(title.levels->defaultLevel->paragraph->marginLeft, 72000);
    EXPECT_EQ(title.levels->defaultLevel->run->size, 2000);
    EXPECT_TRUE(title.levels->levels.empty());
    // Margins and indents have nine entries, one per level. A role without outline levels repeats
    // a single value, or nullopt where the style sets none, as for notes.
    EXPECT_EQ(title.margins, std::vector<std::optional<int64_t>>(9, 72000));
    EXPECT_EQ(title.indents, std::vector<std::optional<int64_t>>(9, 36000));
    EXPECT_EQ(texts.at(TextStyleRole::notes).margins, std::vector<std::optional<int64_t>>(9, std::nullopt));

    const OdpClassText& body = texts.at(TextStyleRole::body);
    ASSERT_EQ(body.levels->levels.size(), 3u);
    // The outline styles fill the numbered levels only, so the default level has nothing to pass
    // on.
    EXPECT_TRUE(body.levels->defaultLevel->isEmpty());
    // The first 1 cm is inherited from base. The outline ends at the gap after level 3, whose 3 cm
    // fills the remaining entries; the 5 cm of M-outline5, 1800000, appears nowhere.
    const std::vector<std::optional<int64_t>> margins{360000,  720000,  1080000, 1080000, 1080000,
                                                      1080000, 1080000, 1080000, 1080000};
    EXPECT_EQ(body.margins, margins);
    // Level 1 finds no indent in its chain. Level 3 inherits the −1 cm of level 2, and that value
    // is repeated to the end. These are the class values, before a list level is applied.
    EXPECT_EQ((body.indents), (std::vector<std::optional<int64_t>>{std::nullopt, -360000, -360000, -360000,
                                                                   -360000, -360000, -360000, -360000, -360000}));
    // Level 1 takes the outline list style's first level: 1 cm + 1 mm + 2 mm.
    const auto& first = *body.levels->levels[0];
    // The alignment set by M-outline1 beats the centring in base.
    EXPECT_EQ(first.paragraph->alignment, ParagraphAlign::left);
    EXPECT_EQ(first.paragraph->marginLeft, 360000 + 36000 + 72000);
    // The class indent is unset and counts as 0, which leaves minus the label width of 2 mm.
    EXPECT_EQ(first.paragraph->indent, -72000);
    EXPECT_EQ(first.paragraph->bullet, Bullet(CharBullet{QStringLiteral("a")}));
    EXPECT_EQ(first.run->size, 2000);
    // Level 2 has no list level: the class values stand as they are.
    const auto& second = *body.levels->levels[1];
    EXPECT_EQ(second.paragraph->marginLeft, 720000);
    EXPECT_EQ(second.paragraph->bullet, std::nullopt);
    // The bullet reaches level 3 through three parents. Its list level has no positions, so the
    // class margin of 3 cm stays the same.
    EXPECT_EQ(body.levels->levels[2]->paragraph->bullet, Bullet(CharBullet{QStringLiteral("c")}));
    EXPECT_EQ(body.levels->levels[2]->paragraph->marginLeft, 1080000);

    // classTextsOf fills this index as it goes, so it has to run first. The level in an entry
    // counts from 0, which makes outline 3 level 2, and styles behind the gap are left out.
    const auto& index = cache.classStyleIndex();
    ASSERT_TRUE(index.contains("M-outline3"));
    EXPECT_EQ(index.at("M-outline3").role, TextStyleRole::body);
    EXPECT_EQ(index.at("M-outline3").level, 2);
    EXPECT_EQ(index.at("M-title").role, TextStyleRole::title);
    EXPECT_FALSE(index.contains("M-outline5"));

    // A master whose outline starts at level 2 has no body text.
    EXPECT_TRUE(cache.classTextsOf(fixture.sheet(), QStringLiteral("N"), {}).empty());
    EXPECT_FALSE(cache.classStyleIndex().contains("N-outline2"));
}

TEST(OdpListStyles, TheFirstComputationOfAMasterIsKept)
{
    // The colour is given twice, as a plain value and as a reference to accent1.
    const OdfSheetFixture fixture(presentationStyle(
        "M-title", QStringLiteral("<style:text-properties fo:color=\"#4472c4\"><loext:char-complex-color "
                                  "loext:theme-type=\"accent1\"/></style:text-properties>")));
    OdpClassTextCache cache;
    OdfStyleContext themed;
    // The slot gets the same value as fo:color, so the plain colour and the theme reference agree.
    themed.themeColors = pellavo::model::ThemeColors::office().withSlot(pellavo::model::ThemeSlot::accent1, 0x4472c4);
    const OdpClassTexts& first = cache.classTextsOf(fixture.sheet(), QStringLiteral("M"), themed);
    // The empty context of the second call has no effect: the stored entry itself comes back,
    // still with the theme colour found through the first context. For a given master, then, the
    // first call decides which context counts.
    const OdpClassTexts& second = cache.classTextsOf(fixture.sheet(), QStringLiteral("M"), {});
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.at(TextStyleRole::title).levels->defaultLevel->run->color->toString(), "ThemeColor(accent1)");
}

Ref<TextLevelStyle> levelStyle(ParagraphProps paragraph)
{
    // Only the paragraph half is filled; the run half is the shared empty value.
    return pellavo::model::makeRef<TextLevelStyle>(
        TextLevelStyle{pellavo::model::makeRef<ParagraphProps>(std::move(paragraph)),
                       pellavo::model::RunProps::empty()});
}

TEST(OdpListStyles, MergedLevelsLetTheFirstSettingsWin)
{
    // Here a has a default level only, and b has three numbered levels and no default set.
    TextLevels a;
    a.defaultLevel = levelStyle({.alignment = ParagraphAlign::center});
    TextLevels b;
    for (int i = 1; i <= 3; ++i)
        b.levels.push_back(levelStyle({.alignment = ParagraphAlign::right, .marginLeft = i * 1000}));
    const Ref<TextLevels> refA = pellavo::model::makeRef<TextLevels>(a);
    const Ref<TextLevels> refB = pellavo::model::makeRef<TextLevels>(b);
    const Ref<TextLevels> merged = mergeTextLevels(refA, refB);
    ASSERT_EQ(merged->levels.size(), 3u);
    // The default level of the first argument beats even the numbered levels of the second, so
    // centring replaces right alignment at each index. The margins, which a leaves unset, come
    // from b.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(merged->levels[size_t(i)]->paragraph->alignment, ParagraphAlign::center) << i;
        EXPECT_EQ(merged->levels[size_t(i)]->paragraph->marginLeft, (i + 1) * 1000) << i;
    }
    EXPECT_EQ(merged->defaultLevel->paragraph->alignment, ParagraphAlign::center);
    // When one side is empty the other is returned as it is.
    EXPECT_EQ(mergeTextLevels(refA, TextLevels::empty()), refA);
    EXPECT_EQ(mergeTextLevels(TextLevels::empty(), refB), refB);

    // A's own levels win over B's at the same index.
    TextLevels withLevel = a;
    withLevel.levels.push_back(levelStyle({.marginLeft = 5}));
    const Ref<TextLevels> mergedLevel = mergeTextLevels(pellavo::model::makeRef<TextLevels>(withLevel), refB);
    // At index 0 the own margin of 5 beats the 1000 from b, and the alignment still comes from the
    // default level of a. Index 1 exists only in b, so its margin of 2000 remains.
    EXPECT_EQ(mergedLevel->levels[0]->paragraph->marginLeft, 5);
    EXPECT_EQ(mergedLevel->levels[0]->paragraph->alignment, ParagraphAlign::center);
    EXPECT_EQ(mergedLevel->levels[1]->paragraph->marginLeft, 2000);
}

TEST(OdpListStyles, TextContextsFallBackFromSubtitleToBody)
{
    const OdfSheetFixture fixture(presentationStyle("M-outline1", paragraph("fo:margin-left=\"1cm\""))
                                  + presentationStyle("M-outline2", paragraph("fo:margin-left=\"2cm\""))
                                  + presentationStyle("M-title", paragraph("fo:text-align=\"center\"")));
    OdpClassTextCache cache;
    const OdpClassTexts& texts = cache.classTextsOf(fixture.sheet(), QStringLiteral("M"), {});

    // There is no M-subtitle style and the shape has no levels of its own, so the body text
    // supplies both levels and margins.
    const OdpTextContext subtitle = OdpClassTextCache::textContext(nullptr, TextStyleRole::subtitle, texts);
    ASSERT_EQ(subtitle.levels->levels.size(), 2u);
    EXPECT_EQ(subtitle.marginAt(0), 360000);
    // The last outline margin, 2 cm, is repeated up to index 8. An index outside 0 to 8 gives
    // nullopt instead of failing.
    EXPECT_EQ(subtitle.marginAt(8), 720000);
    EXPECT_EQ(subtitle.marginAt(9), std::nullopt);
    EXPECT_EQ(subtitle.marginAt(-1), std::nullopt);
    EXPECT_EQ(subtitle.indentAt(0), std::nullopt);

    TextLevels own;
    own.defaultLevel = levelStyle({.alignment = ParagraphAlign::right});
    const Ref<TextLevels> ownRef = pellavo::model::makeRef<TextLevels>(own);
    // The role other has no class text and no fallback: the shape's own levels pass through and no
    // margins are known.
    const OdpTextContext other = OdpClassTextCache::textContext(ownRef, TextStyleRole::other, texts);
    EXPECT_EQ(other.levels, ownRef);
    EXPECT_EQ(other.marginAt(0), std::nullopt);

    const OdpTextContext title = OdpClassTextCache::textContext(ownRef, TextStyleRole::title, texts);
    // The shape's right alignment beats the centring of the title class.
    EXPECT_EQ(title.levels->defaultLevel->paragraph->alignment, ParagraphAlign::right);
    // Notes do not fall back to the body as subtitles do. The levels are empty but not null, so
    // callers can read them without a check.
    const OdpTextContext notes = OdpClassTextCache::textContext(nullptr, TextStyleRole::notes, texts);
    EXPECT_TRUE(notes.levels->isEmpty());
}

} // namespace odp_list_styles_test
