/*
 * Checks how text properties are quantised to values a PPTX file can state, and that those values
 * survive being written and read back. The round-trip tests quantise an awkward input, write it
 * with a Writer, parse the markup through Reparsed and compare what the reader returns with the
 * quantised set, so quantiser, writer and reader must agree on the limits. The later tests pin
 * single rules with pairs of input and output, then cover link maps, level folding and differences
 * from a base. Dereferenced Refs compare values; Refs compared as they stand ask for the same
 * object, which is how sharing is checked.
 */
#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_text.h"
#include "formats/pptx/pptx_write_refs.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/write/pptx_quantize.h"
#include "formats/pptx/write/pptx_write.h"

#include "model/style/color.h"
#include "model/theme/theme_font_spec.h"

#include "pptx_no_refs.h"

#include "xml_test_support.h"

#include <limits>
#include <vector>

namespace pptx_quantize_text_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using namespace pellavo::model;

namespace {

// Text written outside slides asks for no relationship.
using NoRefs = pellavo::formats::testing::NoWriteRefs;

// Built anew for each case, so no names or references carry over from one written set to the next.
struct Writer {
    PptxNames names;
    NoRefs refs;
    // Must stay the last member: members are initialised in declaration order, and this one is
    // constructed from names and refs.
    PptxWrite write{names, refs};
};

// Written markup parsed back the way a part is read, inside a root binding a: and p:.
struct Reparsed {
    // Holds the parsed document that first() reads from, so it has to live as long as the element
    // is in use.
    XmlPart part;
    // The four-argument arg() replaces all its markers in one pass. Chained single calls would
    // also expand a "%1" that happened to occur in the written markup.
    explicit Reparsed(const XNodePtr& node)
        : part(parseText(QStringLiteral("<p:txBody xmlns:a=\"%1\" xmlns:p=\"%2\" xmlns:r=\"%3\">%4</p:txBody>")
                             .arg(PptxNamespaces::a, PptxNamespaces::p, PptxNamespaces::r, node->toXmlString())))
    {
    }
    // The root is the txBody wrapper, so its first element is the node that was written. The
    // pointer comes out of part's tree: keep the Reparsed in a named variable while using it, as
    // the tests do.
    const XElement* first() const { return part.root()->firstElement(); }
};

// Each call makes a new object, even for equal values. A test that compares Refs directly must
// therefore keep the Ref it passed in; a second run() with the same props would not be the same
// object.
Ref<RunProps> run(RunProps props)
{
    return makeRef<RunProps>(std::move(props));
}

Ref<ParagraphProps> paragraph(ParagraphProps props)
{
    return makeRef<ParagraphProps>(std::move(props));
}

Ref<BodyProps> body(BodyProps props)
{
    return makeRef<BodyProps>(std::move(props));
}

// Fills both halves of the level, so a test that cares about one of them passes an empty
// ParagraphProps{} or RunProps{} for the other and no half is left null.
Ref<TextLevelStyle> level(ParagraphProps paragraphProps, RunProps runProps)
{
    return makeRef<TextLevelStyle>(
        TextLevelStyle{makeRef<ParagraphProps>(std::move(paragraphProps)), makeRef<RunProps>(std::move(runProps))});
}

// A list without a default is given TextLevelStyle::empty() as its default level, not a null Ref.
Ref<TextLevels> levelsOf(Ref<TextLevelStyle> defaultLevel, std::vector<Ref<TextLevelStyle>> styles)
{
    return makeRef<TextLevels>(TextLevels{std::move(defaultLevel), std::move(styles)});
}

// Keeps the text as a family name without interpreting it. "+mn-lt" stays a NamedFont here,
// distinct from a ThemeFont, which is just what the font rules are tested on.
NamedFont named(const char* family)
{
    return NamedFont{QString::fromUtf8(family)};
}

// One item marked as coming from pptx itself, so the tests show that quantising drops extras even
// when their source format is the one being written.
Extras someExtras()
{
    return Extras(SourceFormat::pptx, {ExtraItem{QStringLiteral("rPr"), QStringLiteral("x"), QStringLiteral("<x/>")}});
}

} // namespace

// --- Values that come back from a file exactly as quantised ---

TEST(PptxQuantizeTextRoundTrip, AwkwardRunsReadBackEqualOnceQuantised)
{
    // Values on, just past and far beyond the limits. Size 99 with kerning -5 becomes 100 and -1,
    // kerning 1 becomes 0, and the extremes of int would expose a clamp that overflows. The link
    // and the extras are expected to vanish, as no link map is passed and extras are not kept.
    const std::vector<RunProps> cases = {
        RunProps{.size = 50},
        RunProps{.size = 99, .kerning = -5},
        RunProps{.size = 500000, .kerning = 1},
        RunProps{.size = std::numeric_limits<int>::max(), .kerning = 2},
        RunProps{.kerning = 0, .letterSpacing = -500000},
        RunProps{.kerning = 500000, .letterSpacing = 400001},
        RunProps{.kerning = std::numeric_limits<int>::min(), .letterSpacing = std::numeric_limits<int>::min()},
        RunProps{.baseline = -250000},
        RunProps{.baseline = 3333333},
        RunProps{.lang = QString()},
        RunProps{.lang = QStringLiteral("pt-BR")},
        RunProps{.latinFont = named("+mn-lt"), .eastAsianFont = named(""), .complexFont = named("+mj-cs")},
        RunProps{.latinFont = named("+mx-foo"), .eastAsianFont = ThemeFont{ThemeFontSlot::heading}},
        RunProps{.latinFont = named("Gentium Book"), .size = 1801, .bold = true, .italic = false},
        RunProps{.underline = UnderlineStyle::double_, .strike = StrikeStyle::none, .caps = TextCaps::small},
        RunProps{.link = UrlLink{QStringLiteral("https://example.org")}, .extras = someExtras()},
        RunProps{.size = 12, .color = FixedColor::make(0x336699)},
    };
    for (const RunProps& original : cases) {
        // The set read back is compared with this quantised one, not with the original: size 50
        // turns into 100 here, is written as such and has to return as 100.
        const Ref<RunProps> once = PptxQuantize::runProps(run(original));
        Writer w;
        // The link is already gone from the quantised set, which is why a writer with NoRefs is
        // enough even for the case that starts with a URL.
        const Reparsed read(w.write.runProps(u"rPr", *once));
        const Ref<RunProps> back = readRunProps(read.first());
        EXPECT_EQ(*back, *once) << original.toString().toStdString() << " read back as "
                                << back->toString().toStdString();
        // Quantising twice must change nothing, and must hand back the argument itself instead of
        // an equal copy.
        EXPECT_EQ(PptxQuantize::runProps(once), once) << original.toString().toStdString();
        // The set read back is a separate object with equal values. It too has to pass through
        // untouched, so a file that was read and is saved again does not drift.
        EXPECT_EQ(PptxQuantize::runProps(back), back) << original.toString().toStdString();
    }
}

TEST(PptxQuantizeTextRoundTrip, AwkwardParagraphsReadBackEqualOnceQuantised)
{
    // Margins and indents have different floors: marginLeft -1 goes to 0, while indent -60000000
    // goes to -51206400. The plain alphaLower list starting at 0 becomes a period list starting at
    // 1, and TextSpacing{90000, 1200} keeps its percentage alone.
    const std::vector<ParagraphProps> cases = {
        ParagraphProps{.spaceBefore = TextSpacing::ofPercent(-5),
                       .spaceAfter = TextSpacing::ofPercent(20000000),
                       .lineSpacing = TextSpacing::ofPoints(200000)},
        ParagraphProps{.spaceBefore = TextSpacing::ofPoints(-1), .lineSpacing = TextSpacing{90000, 1200}},
        ParagraphProps{.alignment = ParagraphAlign::justify, .spaceAfter = TextSpacing{}},
        ParagraphProps{.marginLeft = -1, .marginRight = 60000000, .indent = -60000000},
        ParagraphProps{.marginLeft = std::numeric_limits<int64_t>::max(), .indent = 60000000},
        ParagraphProps{.bullet = Bullet(PictureBullet{}), .bulletSize = 1},
        ParagraphProps{.bullet = Bullet(CharBullet{QString()}), .bulletSize = 500000},
        ParagraphProps{.bullet = Bullet(NumberBullet{ListNumberFormat::alphaLower, ListNumberDecoration::plain, 0})},
        ParagraphProps{
            .bullet = Bullet(NumberBullet{ListNumberFormat::romanUpper, ListNumberDecoration::plain, 40000})},
        ParagraphProps{.bullet = Bullet(NumberBullet{ListNumberFormat::arabic, ListNumberDecoration::plain, -7})},
        ParagraphProps{.bullet = Bullet(NoBullet{}), .bulletFont = named("+mn-lt"), .rtl = true},
        ParagraphProps{.bulletFont = named("")},
        ParagraphProps{.bulletColor = FixedColor::make(0xFF0000), .bulletFont = named("Symbol")},
    };
    for (const ParagraphProps& original : cases) {
        const Ref<ParagraphProps> once = PptxQuantize::paragraphProps(paragraph(original));
        Writer w;
        // Attributes and children come from two separate calls, so the pPr element is put together
        // here. Both must be given the same quantised set, or the element would mix two states.
        const Reparsed read(
            w.names.a(u"pPr", PptxWrite::paragraphAttributes(*once), w.write.paragraphChildren(*once)));
        const Ref<ParagraphProps> back = readParagraphProps(read.first());
        EXPECT_EQ(*back, *once) << original.toString().toStdString() << " read back as "
                                << back->toString().toStdString();
        EXPECT_EQ(PptxQuantize::paragraphProps(once), once) << original.toString().toStdString();
    }
}

TEST(PptxQuantizeTextRoundTrip, AwkwardBodiesReadBackEqualOnceQuantised)
{
    // Columns are held to 1 through 16, so 0 and -3 become 1 and 20 becomes 16; a negative column
    // spacing becomes 0. The insets take the extremes of int64_t to show that the result can still
    // be written and parsed as a number.
    const std::vector<BodyProps> cases = {
        BodyProps{.columns = 0},
        BodyProps{.columns = 20, .columnSpacing = -5},
        BodyProps{.columns = -3, .columnSpacing = 60000000},
        BodyProps{.insetLeft = -91440, .insetTop = 1, .insetRight = 0, .insetBottom = 51206401},
        BodyProps{.insetLeft = std::numeric_limits<int64_t>::max(), .insetTop = std::numeric_limits<int64_t>::min()},
        BodyProps{.autofit = Autofit{AutofitMode::growShape, 62500, 20000}},
        BodyProps{.autofit = Autofit{AutofitMode::none, std::nullopt, 10000}},
        BodyProps{.anchor = TextAnchor::bottom, .autofit = Autofit{AutofitMode::shrinkText, 62500, 20000}},
        BodyProps{.wrap = false, .columns = 16, .columnSpacing = 0, .vertical = TextVertical::eastAsian},
    };
    for (const BodyProps& original : cases) {
        const Ref<BodyProps> once = PptxQuantize::bodyProps(body(original));
        Writer w;
        // bodyProperties returns a whole element, so unlike the paragraph test nothing has to be
        // wrapped around it before parsing.
        const Reparsed read(w.write.bodyProperties(*once));
        const Ref<BodyProps> back = readBodyProps(read.first());
        EXPECT_EQ(*back, *once) << original.toString().toStdString() << " read back as "
                                << back->toString().toStdString();
        EXPECT_EQ(PptxQuantize::bodyProps(once), once) << original.toString().toStdString();
    }
}

TEST(PptxQuantizeTextRoundTrip, AwkwardLevelStylesReadBackEqualOnceQuantised)
{
    // Three levels more than a file can hold, and with values that leave the range as i grows: the
    // margin is 30000000 at i = 1 and still fits, but 60000000 at i = 2 is cut to 51206400.
    std::vector<Ref<TextLevelStyle>> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.push_back(level(ParagraphProps{.marginLeft = int64_t(i) * 30000000}, RunProps{.size = 800 * i}));
    // In the last case the third level holds just a field and extras, the fourth just a "+mn-lt"
    // font, and both quantise to nothing and are trimmed. Two levels remain: the empty first one,
    // which keeps its place so that the second does not move up, and one with indent -51206400 and
    // letter spacing 400000.
    const std::vector<Ref<TextLevels>> cases = {
        // A default level that sets something is folded into nine written levels.
        levelsOf(level(ParagraphProps{.lineSpacing = TextSpacing::ofPercent(-1)},
                       RunProps{.size = 50, .field = FieldKind::slideNumber}),
                 {}),
        levelsOf(level(ParagraphProps{.bullet = Bullet(PictureBullet{})}, RunProps{.kerning = 1}), twelve),
        levelsOf(TextLevelStyle::empty(), twelve),
        // Empty levels in the middle stay, those at the end go.
        levelsOf(TextLevelStyle::empty(),
                 {TextLevelStyle::empty(),
                  level(ParagraphProps{.indent = -99999999}, RunProps{.link = RelativeSlideLink{RelativeSlide::last},
                                                                      .letterSpacing = 999999}),
                  level(ParagraphProps{}, RunProps{.field = FieldKind::dateTime, .extras = someExtras()}),
                  level(ParagraphProps{}, RunProps{.latinFont = named("+mn-lt")})}),
    };
    for (const Ref<TextLevels>& original : cases) {
        const Ref<TextLevels> once = PptxQuantize::levels(original);
        Writer w;
        // levelStyles gives the children alone, so the lstStyle element that readTextLevels
        // expects is added here.
        const Reparsed read(w.names.a(u"lstStyle", {}, w.write.levelStyles(*once)));
        const Ref<TextLevels> back = readTextLevels(read.first());
        EXPECT_EQ(*back, *once) << original->toString().toStdString() << " read back with "
                                << back->levels.size() << " levels";
        EXPECT_EQ(PptxQuantize::levels(once), once);
        // Holds for the inputs with twelve levels as well: levels past the ninth are cut.
        EXPECT_LE(once->levels.size(), 9u);
        // A default level that sets something has been merged into the written levels by now. Were
        // it also kept, the list read back could not equal this one.
        EXPECT_TRUE(once->defaultLevel->isEmpty());
    }
}

// --- The rules value by value ---

TEST(PptxQuantizeText, RunValuesAreHeldToTheirRanges)
{
    struct Case {
        RunProps in;
        RunProps out;
    };
    // An unset value, a set zero and a set false are different things: kerning 0 stays 0 and is
    // not dropped. The baseline has no range here, so -999999 passes as it is, while size is held
    // to 100 through 400000 and letter spacing to 400000 either way.
    const Case cases[] = {
        {RunProps{.size = 50}, RunProps{.size = 100}},
        {RunProps{.size = 500000}, RunProps{.size = 400000}},
        {RunProps{.kerning = -5}, RunProps{.kerning = -1}},
        {RunProps{.kerning = 0}, RunProps{.kerning = 0}},
        {RunProps{.kerning = 1}, RunProps{.kerning = 0}},
        {RunProps{.kerning = 2}, RunProps{.kerning = 2}},
        {RunProps{.kerning = 500000}, RunProps{.kerning = 400000}},
        {RunProps{.letterSpacing = -500000}, RunProps{.letterSpacing = -400000}},
        {RunProps{.letterSpacing = 500000}, RunProps{.letterSpacing = 400000}},
        {RunProps{.latinFont = named("+mn-lt"), .bold = true}, RunProps{.bold = true}},
        {RunProps{.eastAsianFont = named(""), .complexFont = named("+major")}, RunProps{}},
        {RunProps{.latinFont = ThemeFont{ThemeFontSlot::heading}},
         RunProps{.latinFont = ThemeFont{ThemeFontSlot::heading}}},
        {RunProps{.lang = QString()}, RunProps{}},
        {RunProps{.lang = QStringLiteral("x")}, RunProps{.lang = QStringLiteral("x")}},
        {RunProps{.baseline = -999999}, RunProps{.baseline = -999999}},
        {RunProps{.italic = true, .extras = someExtras()}, RunProps{.italic = true}},
        // Without a map the link goes; a footer field is never kept.
        {RunProps{.link = UrlLink{QStringLiteral("https://example.org")}}, RunProps{}},
        {RunProps{.field = FieldKind::footer}, RunProps{}},
        {RunProps{.field = FieldKind::slideNumber}, RunProps{.field = FieldKind::slideNumber}},
    };
    for (const Case& c : cases) {
        // Called with neither a flag nor a link map, so the defaults apply: fields other than the
        // footer stay and links go.
        const Ref<RunProps> out = PptxQuantize::runProps(run(c.in));
        EXPECT_EQ(*out, c.out) << c.in.toString().toStdString() << " gave " << out->toString().toStdString();
    }
    // Nothing left: the shared empty set.
    EXPECT_EQ(PptxQuantize::runProps(run(RunProps{.lang = QString()})), RunProps::empty());
    // Fields go when they are not to be kept.
    EXPECT_EQ(*PptxQuantize::runProps(run(RunProps{.bold = true, .field = FieldKind::dateTime}), false),
              (RunProps{.bold = true}));
}

TEST(PptxQuantizeText, RunLinksAreWhatTheMapAnswers)
{
    // Used again further down with another map, so quantising must leave its input as it was.
    const Ref<RunProps> linked = run(RunProps{.size = 1200, .link = SlideLink{QStringLiteral("s9")}});
    std::vector<LinkAction> asked;
    // Records every question and answers with the link itself for URLs, or with nothing, which
    // removes the link. The first branch names the optional type because the conditional needs a
    // common type with std::nullopt.
    const PptxQuantize::LinkMap keepUrlsOnly = [&](const LinkAction& link) -> std::optional<LinkAction> {
        asked.push_back(link);
        return link.is<UrlLink>() ? std::optional<LinkAction>(link) : std::nullopt;
    };
    // Losing the link must not touch the other values: size 1200 stays.
    EXPECT_EQ(*PptxQuantize::runProps(linked, true, keepUrlsOnly), (RunProps{.size = 1200}));
    // The map is asked once per run. As an assertion this also ends the test before asked[0] could
    // read from an empty vector.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], LinkAction(SlideLink{QStringLiteral("s9")}));

    const Ref<RunProps> url = run(RunProps{.link = UrlLink{QStringLiteral("https://example.org")}});
    // The map answers with the link the run already has, so nothing changes and the same Ref comes
    // back.
    EXPECT_EQ(PptxQuantize::runProps(url, true, keepUrlsOnly), url);

    // A run without a link does not ask.
    asked.clear();
    (void)PptxQuantize::runProps(run(RunProps{.bold = true}), true, keepUrlsOnly);
    EXPECT_TRUE(asked.empty());

    // Answers with a different link whatever it is asked, to show that the result takes the map's
    // answer and not merely a yes or no.
    const PptxQuantize::LinkMap retarget = [](const LinkAction&) -> std::optional<LinkAction> {
        return RelativeSlideLink{RelativeSlide::first};
    };
    EXPECT_EQ(PptxQuantize::runProps(linked, true, retarget)->link,
              std::optional<LinkAction>(RelativeSlideLink{RelativeSlide::first}));
}

TEST(PptxQuantizeText, KerningMapsOntoWhatAFileCanSay)
{
    // Unset stays unset. The negative inputs, down to the minimum of int, all collapse to -1; 1
    // falls to 0; 2 is the lowest positive value kept; and anything above 400000 is cut to it.
    const std::pair<std::optional<int>, std::optional<int>> cases[] = {
        {std::nullopt, std::nullopt}, {-5, -1}, {-1, -1}, {0, 0}, {1, 0}, {2, 2}, {400000, 400000}, {500000, 400000},
        {std::numeric_limits<int>::min(), -1}, {std::numeric_limits<int>::max(), 400000},
    };
    // The 12345 just labels the unset case in a failure message, where an optional without a value
    // could not be printed as a number.
    for (const auto& [in, out] : cases)
        EXPECT_EQ(PptxQuantize::kerning(in), out) << in.value_or(12345);
}

TEST(PptxQuantizeText, FontReferences)
{
    // A family name that starts like a theme reference is dropped, not turned into a ThemeFont.
    // The run tests show the same for "+major", so the check is wider than a list of the usual
    // names.
    EXPECT_EQ(PptxQuantize::fontRef(named("+mn-lt")), std::nullopt);
    EXPECT_EQ(PptxQuantize::fontRef(named("+mj-ea")), std::nullopt);
    EXPECT_EQ(PptxQuantize::fontRef(named("")), std::nullopt);
    EXPECT_EQ(PptxQuantize::fontRef(named("Arial")), std::optional<FontRef>(named("Arial")));
    // Only the start counts.
    EXPECT_EQ(PptxQuantize::fontRef(named("a+mn")), std::optional<FontRef>(named("a+mn")));
    // A real theme reference has its own type and passes unchanged; the check on the leading
    // characters concerns named fonts.
    EXPECT_EQ(PptxQuantize::fontRef(ThemeFont{ThemeFontSlot::body}),
              std::optional<FontRef>(ThemeFont{ThemeFontSlot::body}));
}

TEST(PptxQuantizeText, SpacingsAndBullets)
{
    // Each unit has its own ceiling, 13200000 for percentages and 158400 for points, with 0 as the
    // floor of both. The limit itself passes and one more is cut back: 13200001 gives 13200000.
    const std::pair<TextSpacing, TextSpacing> spacings[] = {
        {TextSpacing::ofPercent(-1), TextSpacing::ofPercent(0)},
        {TextSpacing::ofPercent(13200000), TextSpacing::ofPercent(13200000)},
        {TextSpacing::ofPercent(13200001), TextSpacing::ofPercent(13200000)},
        {TextSpacing::ofPoints(-1), TextSpacing::ofPoints(0)},
        {TextSpacing::ofPoints(158401), TextSpacing::ofPoints(158400)},
        {TextSpacing::ofPoints(600), TextSpacing::ofPoints(600)},
        // The percentage is in force and the only one written.
        {TextSpacing{20000000, 12}, TextSpacing::ofPercent(13200000)},
    };
    for (const auto& [in, out] : spacings)
        EXPECT_EQ(PptxQuantize::spacing(in), out) << in.toString().toStdString();

    // The one replacement for both a picture bullet and a character bullet without a character, so
    // the paragraph keeps a visible bullet.
    const QString dot = QStringLiteral("\u2022");
    // The DrawingML numbering schemes include a plain arabic form but none for Latin letters, so a
    // plain alphaLower gains a period while plain arabic stays. The start number is held to 1
    // through 32767: 0 becomes 1 and 40000 becomes 32767.
    const std::pair<Bullet, Bullet> bullets[] = {
        {NoBullet{}, NoBullet{}},
        {CharBullet{QStringLiteral("-")}, CharBullet{QStringLiteral("-")}},
        {CharBullet{QString()}, CharBullet{dot}},
        {PictureBullet{}, CharBullet{dot}},
        {NumberBullet{ListNumberFormat::alphaLower, ListNumberDecoration::plain, 0},
         NumberBullet{ListNumberFormat::alphaLower, ListNumberDecoration::period, 1}},
        {NumberBullet{ListNumberFormat::arabic, ListNumberDecoration::plain, 3},
         NumberBullet{ListNumberFormat::arabic, ListNumberDecoration::plain, 3}},
        {NumberBullet{ListNumberFormat::romanUpper, ListNumberDecoration::parenBoth, 40000},
         NumberBullet{ListNumberFormat::romanUpper, ListNumberDecoration::parenBoth, 32767}},
    };
    for (const auto& [in, out] : bullets)
        EXPECT_EQ(PptxQuantize::bullet(in), std::optional<Bullet>(out)) << in.toString().toStdString();
}

TEST(PptxQuantizeText, ParagraphValuesAreHeldToTheirRanges)
{
    // Sets nearly everything at once, to show that each value is treated on its own and that one
    // being dropped does not disturb its neighbours.
    const Ref<ParagraphProps> out = PptxQuantize::paragraphProps(paragraph(ParagraphProps{
        .alignment = ParagraphAlign::center,
        .spaceBefore = TextSpacing::ofPoints(-3),
        .spaceAfter = TextSpacing{},
        .lineSpacing = TextSpacing::ofPercent(90000),
        .marginLeft = -5,
        .marginRight = 51206401,
        .indent = -51206401,
        .bullet = Bullet(PictureBullet{}),
        .bulletSize = 24999,
        .bulletFont = named("+mn-sym"),
        .rtl = false,
    }));
    // Two values are missing on purpose: the spacing with neither unit set and the "+mn-sym"
    // bullet font. rtl = false stays, since it is a statement and not the lack of one. The extra
    // parentheses are needed because the macro would otherwise split its arguments at the commas
    // between the braces.
    EXPECT_EQ(*out, (ParagraphProps{
                        .alignment = ParagraphAlign::center,
                        .spaceBefore = TextSpacing::ofPoints(0),
                        .lineSpacing = TextSpacing::ofPercent(90000),
                        .marginLeft = 0,
                        .marginRight = 51206400,
                        .indent = -51206400,
                        .bullet = Bullet(CharBullet{QStringLiteral("\u2022")}),
                        .bulletSize = 25000,
                        .rtl = false,
                    }))
        << out->toString().toStdString();
    // A set whose only value the file cannot say comes out empty.
    EXPECT_EQ(PptxQuantize::paragraphProps(paragraph(ParagraphProps{.bulletFont = named("")})),
              ParagraphProps::empty());
    // An empty set in gives the shared empty set out, compared as a Ref and so by identity.
    EXPECT_EQ(PptxQuantize::paragraphProps(ParagraphProps::empty()), ParagraphProps::empty());
}

TEST(PptxQuantizeText, BodyAutofitAndColumns)
{
    struct Case {
        BodyProps in;
        BodyProps out;
    };
    // The two numbers of an autofit belong to shrinkText: with growShape and none they are dropped
    // and just the mode is kept. Insets may be negative, so -7 stays, whereas a column spacing of
    // -1 becomes 0.
    const Case cases[] = {
        {BodyProps{.columns = 0}, BodyProps{.columns = 1}},
        {BodyProps{.columns = 20}, BodyProps{.columns = 16}},
        {BodyProps{.autofit = Autofit{AutofitMode::growShape, 50000, std::nullopt}},
         BodyProps{.autofit = Autofit{AutofitMode::growShape, std::nullopt, std::nullopt}}},
        {BodyProps{.autofit = Autofit{AutofitMode::none, 50000, 10000}},
         BodyProps{.autofit = Autofit{AutofitMode::none, std::nullopt, std::nullopt}}},
        {BodyProps{.autofit = Autofit{AutofitMode::shrinkText, 50000, 10000}},
         BodyProps{.autofit = Autofit{AutofitMode::shrinkText, 50000, 10000}}},
        {BodyProps{.insetLeft = -7, .wrap = true, .columnSpacing = -1},
         BodyProps{.insetLeft = -7, .wrap = true, .columnSpacing = 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(*PptxQuantize::bodyProps(body(c.in)), c.out) << c.in.toString().toStdString();
    EXPECT_EQ(PptxQuantize::bodyProps(BodyProps::empty()), BodyProps::empty());
}

TEST(PptxQuantizeText, LevelsFoldTheDefaultLevelIntoAtMostNine)
{
    // An empty default and three levels, the third empty: two levels.
    const Ref<TextLevelStyle> first = level(ParagraphProps{.alignment = ParagraphAlign::right}, RunProps{});
    const Ref<TextLevelStyle> second = level(ParagraphProps{}, RunProps{.bold = true});
    // The default sets nothing, so there is nothing to fold and the list is not filled up to nine.
    // The trailing empty level is simply trimmed.
    const Ref<TextLevels> three = levelsOf(TextLevelStyle::empty(), {first, second, TextLevelStyle::empty()});
    const Ref<TextLevels> two = PptxQuantize::levels(three);
    // An assertion, because the two lines below index the list and must not run if it is shorter.
    ASSERT_EQ(two->levels.size(), 2u);
    // Levels that need nothing are shared, not copied.
    EXPECT_EQ(two->levels[0], first);
    EXPECT_EQ(two->levels[1], second);

    // A default with no levels: nine equal levels, the default itself gone.
    const Ref<TextLevelStyle> defaults = level(ParagraphProps{.indent = -100}, RunProps{.size = 2000});
    // The default is removed from the result, so its values must be stated in every level it would
    // have reached. With no levels given, all nine are plain copies of its values.
    const Ref<TextLevels> nine = PptxQuantize::levels(levelsOf(defaults, {}));
    ASSERT_EQ(nine->levels.size(), 9u);
    EXPECT_TRUE(nine->defaultLevel->isEmpty());
    for (const Ref<TextLevelStyle>& style : nine->levels)
        EXPECT_EQ(*style, *defaults);

    // The default is laid under each level; fields and links go; a level
    // quantised to nothing is the empty level.
    const Ref<TextLevels> mixed = PptxQuantize::levels(levelsOf(
        level(ParagraphProps{.marginLeft = 10}, RunProps{.size = 1000}),
        {level(ParagraphProps{.marginLeft = 20},
               RunProps{.link = UrlLink{QStringLiteral("https://example.org")}, .field = FieldKind::slideNumber})}));
    // One level was given, yet nine come out, for the same reason. Level 0 takes its own margin 20
    // over the default's 10 and inherits size 1000, which it does not set; level 8 was not given
    // and holds the default's values alone.
    ASSERT_EQ(mixed->levels.size(), 9u);
    EXPECT_EQ(*mixed->levels[0], *level(ParagraphProps{.marginLeft = 20}, RunProps{.size = 1000}));
    EXPECT_EQ(*mixed->levels[8], *level(ParagraphProps{.marginLeft = 10}, RunProps{.size = 1000}));

    // Neither font can be written, so the level loses all it had, is trimmed as a trailing empty
    // level, and leaves the shared empty list instead of a list of length zero built anew.
    const Ref<TextLevels> nothing =
        PptxQuantize::levels(levelsOf(TextLevelStyle::empty(), {level(ParagraphProps{.bulletFont = named("+mn-lt")},
                                                                      RunProps{.latinFont = named("")})}));
    EXPECT_EQ(nothing, TextLevels::empty());
    EXPECT_EQ(PptxQuantize::levels(levelsOf(TextLevelStyle::empty(), {TextLevelStyle::empty()})),
              TextLevels::empty());
    EXPECT_EQ(PptxQuantize::levels(TextLevels::empty()), TextLevels::empty());
    // Already in written form: the very same list.
    EXPECT_EQ(PptxQuantize::levels(two), two);
}

TEST(PptxQuantizeText, ThemeFontSpecsDropEmptyScripts)
{
    // Passing QString() sets the optional to an empty name, which is not the same as leaving it
    // unset. Quantising turns the first into the second.
    EXPECT_EQ(PptxQuantize::fontSpec(ThemeFontSpec{QStringLiteral("Inter"), QString(), QString()}),
              (ThemeFontSpec{QStringLiteral("Inter"), std::nullopt, std::nullopt}));
    const ThemeFontSpec full{QStringLiteral("Inter"), QStringLiteral("Noto Sans JP"), QStringLiteral("Noto Naskh")};
    EXPECT_EQ(PptxQuantize::fontSpec(full), full);
    // The latin typeface stays even when empty.
    EXPECT_EQ(PptxQuantize::fontSpec(ThemeFontSpec{QString(), QStringLiteral("X"), std::nullopt}),
              (ThemeFontSpec{QString(), QStringLiteral("X"), std::nullopt}));
}

TEST(PptxQuantizeText, DifferencesKeepOnlyWhatDiffers)
{
    // What a run would already inherit. A difference has to state just what must be said on top of
    // it.
    const RunProps base{.latinFont = named("Arial"),
                        .size = 1800,
                        .bold = true,
                        .color = FixedColor::make(0x112233),
                        .kerning = 0,
                        .caps = TextCaps::all};
    // Covers each outcome: font, bold, colour and kerning match the base; size and caps differ;
    // italic is set to false where the base says nothing; and link, field and extras are set
    // although the base has none.
    const Ref<RunProps> a = run(RunProps{.latinFont = named("Arial"),
                                         .size = 2000,
                                         .bold = true,
                                         .italic = false,
                                         .color = FixedColor::make(0x112233),
                                         .link = UrlLink{QStringLiteral("https://example.org")},
                                         .field = FieldKind::slideNumber,
                                         .extras = someExtras(),
                                         .kerning = 0,
                                         .caps = TextCaps::none});
    // Italic false is kept because the base leaves it unset, and caps none because it has to
    // override the base's all. Link, field and extras are left out of a difference even though the
    // base lacks them.
    EXPECT_EQ(*PptxQuantize::runDelta(a, base), (RunProps{.size = 2000, .italic = false, .caps = TextCaps::none}));
    EXPECT_EQ(PptxQuantize::runDelta(run(base), base), RunProps::empty());
    // Colours compare by value; a colour b lacks stays.
    EXPECT_EQ(*PptxQuantize::runDelta(run(RunProps{.color = FixedColor::make(0x445566)}), base),
              (RunProps{.color = FixedColor::make(0x445566)}));
    const Ref<RunProps> whole = run(RunProps{.underline = UnderlineStyle::single});
    // Nothing here matches the base, so the same Ref comes back. The base's size and bold, which
    // this run does not set, are not mentioned in the difference: it cannot unset a value.
    EXPECT_EQ(PptxQuantize::runDelta(whole, base), whole);

    // Its spacing of 600 points meets 600 as a percentage below, which tells a comparison of the
    // whole spacing from one of the bare number.
    const ParagraphProps pBase{.alignment = ParagraphAlign::left,
                               .spaceBefore = TextSpacing::ofPoints(600),
                               .marginLeft = 0,
                               .bullet = Bullet(NoBullet{}),
                               .bulletColor = FixedColor::make(0xFF0000),
                               .rtl = false};
    const Ref<ParagraphProps> pa = paragraph(ParagraphProps{.alignment = ParagraphAlign::left,
                                                            .spaceBefore = TextSpacing::ofPercent(600),
                                                            .spaceAfter = TextSpacing::ofPoints(0),
                                                            .marginLeft = 0,
                                                            .indent = 5,
                                                            .bullet = Bullet(CharBullet{QStringLiteral("-")}),
                                                            .bulletColor = FixedColor::make(0xFF0000),
                                                            .bulletSize = 100000,
                                                            .bulletFont = named("Symbol"),
                                                            .rtl = true});
    // Spacing before stays because its unit differs, and spacing after stays because a set 0 is
    // not the same as unset. Alignment, the left margin and the bullet colour equal the base and
    // go.
    EXPECT_EQ(*PptxQuantize::paragraphDelta(pa, pBase),
              (ParagraphProps{.spaceBefore = TextSpacing::ofPercent(600),
                              .spaceAfter = TextSpacing::ofPoints(0),
                              .indent = 5,
                              .bullet = Bullet(CharBullet{QStringLiteral("-")}),
                              .bulletSize = 100000,
                              .bulletFont = named("Symbol"),
                              .rtl = true}));
    // A new object with the base's values: equality by value is enough for everything to go, and
    // the result is the shared empty set.
    EXPECT_EQ(PptxQuantize::paragraphDelta(paragraph(pBase), pBase), ParagraphProps::empty());
}

} // namespace pptx_quantize_text_test
