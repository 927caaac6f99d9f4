/*
 * Pins exact output of small value types and functions behind text drawing: list numbers and
 * bullets, the font-scale search, and the texts a layout context gives its fields. Most of the
 * checks are tables of input and expected value run through one loop, so a new case is usually a
 * new row. The numbering test goes through the fixture's paragraph builders, since its counters
 * depend on the paragraphs before. The search test replaces real layout with a height function,
 * which lets it count measurements as well as check results.
 */
#include "render/tests/text_fixture.h"
#include "render/text/autofit_search.h"
#include "render/text/list_bullets.h"
#include "render/text/text_layout_context.h"

#include <gtest/gtest.h>

namespace text_values_test {

using namespace pellavo;
using namespace pellavo::render;
using namespace text_fixture;
using model::ListNumberDecoration;
using model::ListNumberFormat;

TEST(ListNumbers, FormatsAndDecorations)
{
    struct Case {
        int n;
        ListNumberFormat format;
        ListNumberDecoration decoration;
        const char* expected;
    };
    // Letters repeat instead of counting in base 26: 27 is one past a full alphabet, so it gives
    // two copies of the first letter, AA, and 53 gives three. Numbers a format cannot show fall
    // back to plain digits: 0 and 1041 for letters, 4000 for roman numerals, whose last value here
    // is 3999.
    const std::vector<Case> cases = {
        {27, ListNumberFormat::alphaUpper, ListNumberDecoration::parenBoth, "(AA)"},
        {1, ListNumberFormat::alphaLower, ListNumberDecoration::period, "a."},
        {26, ListNumberFormat::alphaLower, ListNumberDecoration::plain, "z"},
        {52, ListNumberFormat::alphaLower, ListNumberDecoration::plain, "zz"},
        {53, ListNumberFormat::alphaLower, ListNumberDecoration::plain, "aaa"},
        {1041, ListNumberFormat::alphaLower, ListNumberDecoration::plain, "1041"},
        {0, ListNumberFormat::alphaLower, ListNumberDecoration::plain, "0"},
        {1994, ListNumberFormat::romanLower, ListNumberDecoration::plain, "mcmxciv"},
        {3999, ListNumberFormat::romanUpper, ListNumberDecoration::parenRight, "MMMCMXCIX)"},
        {4000, ListNumberFormat::romanUpper, ListNumberDecoration::plain, "4000"},
        {12, ListNumberFormat::arabic, ListNumberDecoration::period, "12."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatListNumber(c.n, c.format, c.decoration), QString::fromUtf8(c.expected)) << c.expected;
}

TEST(ListNumbers, SymbolCharactersAndSubstitutes)
{
    // Builds a string from one code point, so the checks can name characters by number,
    // private-use codes included.
    const auto u = [](char32_t c) { return QString::fromUcs4(&c, 1); };
    EXPECT_EQ(symbolBulletChar(u(0xA7), QStringLiteral("Wingdings")), u(0x25AA));
    // With no font named, a private-use code is read by its low byte from the Wingdings table:
    // 0xF0D8 is 0xD8, the arrowhead 0x27A2.
    EXPECT_EQ(symbolBulletChar(u(0xF0D8), std::nullopt), u(0x27A2));
    // Font names match in either case, and a code the symbol tables do not map becomes the
    // standard bullet 0x2022.
    EXPECT_EQ(symbolBulletChar(u(0x41), QStringLiteral("wingdings")), u(0x2022));
    EXPECT_EQ(symbolBulletChar(u(0xB7), QStringLiteral("Symbol")), u(0x2022));
    EXPECT_EQ(symbolBulletChar(u(0xA7), QStringLiteral("Symbol")), u(0x2663)) << "symbol table first";
    EXPECT_EQ(symbolBulletChar(u(0x6C), QStringLiteral("Symbol")), u(0x25CF)) << "then wingdings";
    // A character that needs no mapping comes back unchanged, while empty text becomes the
    // standard bullet even under an ordinary font.
    EXPECT_EQ(symbolBulletChar(u(0x2013), QStringLiteral("OpenSymbol")), u(0x2013));
    EXPECT_EQ(symbolBulletChar(QString(), QStringLiteral("Arial")), u(0x2022));
    EXPECT_EQ(symbolBulletChar(QStringLiteral("-"), QStringLiteral("Arial")), QStringLiteral("-"));
    // A substitute is a separate step after the mapping: the heavy check mark 0x2714 becomes the
    // lighter 0x2713, and text with no substitute is returned as it came.
    EXPECT_EQ(bulletSubstitute(u(0x2714)), u(0x2713));
    EXPECT_EQ(bulletSubstitute(u(0x27A2)), u(0x25BA));
    EXPECT_EQ(bulletSubstitute(QStringLiteral("-")), QStringLiteral("-"));
    // The name is matched without regard to case and with a trailing number, and a missing font
    // name counts as an ordinary font.
    EXPECT_TRUE(isSymbolFont(QStringLiteral("WINGDINGS 3")));
    EXPECT_FALSE(isSymbolFont(std::nullopt));
}

TEST(ListNumbers, EveryMappedBulletOfASymbolFontIsTheCharacterItDraws)
{
    // The fonts' own characters at these codes, and where the font leaves them as
    // private-use codes (0xF0xx) with no font named.
    struct Case {
        const char* font;
        char32_t code;
        char32_t drawn;
    };
    const Case cases[] = {
        {"Wingdings", 0x46, 0x261E}, // white right pointing index
        {"Wingdings", 0x6C, 0x25CF}, // black circle
        {"Wingdings", 0x6D, 0x274D}, // shadowed white circle
        {"Wingdings", 0x6E, 0x25A0}, // black square
        {"Wingdings", 0x6F, 0x25A1}, // white square
        {"Wingdings", 0x70, 0x25A1}, // bold white square
        {"Wingdings", 0x71, 0x2751}, // lower right shadowed white square
        {"Wingdings", 0x72, 0x2752}, // upper right shadowed white square
        {"Wingdings", 0x74, 0x29EB}, // black lozenge
        {"Wingdings", 0x75, 0x25C6}, // black diamond
        {"Wingdings", 0x76, 0x2756}, // black diamond minus white x
        {"Wingdings", 0xA1, 0x25CB}, // white circle
        {"Wingdings", 0xA7, 0x25AA}, // black small square
        {"Wingdings", 0xA8, 0x25FB}, // white medium square
        {"Wingdings", 0xD8, 0x27A2}, // three-d top-lighted rightwards arrowhead
        {"Wingdings", 0xE8, 0x2794}, // heavy wide-headed rightwards arrow
        {"Wingdings", 0xF0, 0x21E8}, // rightwards white arrow
        {"Wingdings", 0xFB, 0x2718}, // heavy ballot x
        {"Wingdings", 0xFC, 0x2714}, // heavy check mark
        {"Wingdings", 0xFE, 0x2611}, // ballot box with check
        {"Symbol", 0xB7, 0x2022},    // bullet
        {"Symbol", 0x2D, 0x2212},    // minus sign
        {"Symbol", 0xAE, 0x2192},    // rightwards arrow
        {"Symbol", 0xDE, 0x21D2},    // rightwards double arrow
        {"Symbol", 0xA8, 0x2666},    // black diamond suit
        {"Symbol", 0xA7, 0x2663},    // black club suit
    };
    const auto u = [](char32_t c) { return QString::fromUcs4(&c, 1); };
    for (const Case& c : cases) {
        // The cast makes the failure message print the code as a hexadecimal number.
        EXPECT_EQ(symbolBulletChar(u(c.code), QLatin1String(c.font)), u(c.drawn)) << c.font << " 0x" << std::hex << uint32_t(c.code);
        // Only the Wingdings rows are tried again without a font, since a bare private-use code is
        // read from that table first: 0xF0A7 has to give the small square 0x25AA, not the club
        // that Symbol has at 0xA7.
        if (QLatin1String(c.font) == QLatin1String("Wingdings")) {
            EXPECT_EQ(symbolBulletChar(u(0xF000 + c.code), std::nullopt), u(c.drawn)) << "0xF0" << std::hex << uint32_t(c.code);
        }
    }
}

TEST(ListNumbers, NumberingRunsAcrossParagraphsAndLevels)
{
    model::ResolvedParagraphProps arabic;
    // The last value is the number the list starts at, which is why the sub-level below, starting
    // at 3, opens with iii.
    arabic.bullet = model::NumberBullet{ListNumberFormat::arabic, ListNumberDecoration::period, 1};
    model::ResolvedParagraphProps alpha;
    alpha.bullet = model::NumberBullet{ListNumberFormat::alphaLower, ListNumberDecoration::period, 1};
    model::ResolvedParagraphProps arabicParen = arabic;
    arabicParen.bullet = model::NumberBullet{ListNumberFormat::arabic, ListNumberDecoration::parenRight, 1};
    model::ResolvedParagraphProps picture;
    picture.bullet = model::PictureBullet{};
    model::ResolvedParagraphProps sub;
    sub.bullet = model::NumberBullet{ListNumberFormat::romanLower, ListNumberDecoration::plain, 3};

    const auto texts = bulletTexts(body({
        paragraph({run("um")}, arabic),          // 1.
        paragraph({}, arabic),                   // empty: no bullet, numbering goes on
        paragraph({run("dois")}, arabic),        // 2.
        paragraph({run("sub")}, sub, 1),         // iii
        paragraph({run("sub")}, sub, 1),         // iv
        paragraph({run("três")}, arabic),        // 3. (a deeper level does not restart it)
        paragraph({run("sub")}, sub, 1),         // iii again: a new level-0 item restarted level 1
        paragraph({run("a")}, alpha),            // a. format changed
        paragraph({run("b")}, arabicParen),      // 1) decoration changed
        paragraph({run("•")}, picture),          // •
        paragraph({run("x")}, {}),               // none
        paragraph({run("c")}, arabicParen),      // 1) the counter was emptied
    }));
    // An absent value means the paragraph draws no bullet, for the empty paragraph as for the one
    // without bullet properties. They differ in what follows: the empty one leaves the counter
    // alone, so 2. comes next, while the plain one clears it, so the last item is 1) again and not
    // 2).
    const std::vector<std::optional<QString>> expected = {
        "1.", std::nullopt, "2.", "iii", "iv", "3.", "iii", "a.", "1)", QString(QChar(0x2022)), std::nullopt, "1)"};
    EXPECT_EQ(texts, expected);
}

// Stands in for a laid-out text block: its height is whatever the given function returns for a
// reduction, so a case can state heights exactly, NaN included.
class FixedMeasure final : public AutofitMeasure {
public:
    explicit FixedMeasure(std::function<double(double)> height) : m_height(std::move(height)) {}
    double heightFor(double reduction) const override { return m_height(reduction); }

private:
    std::function<double(double)> m_height;
};

TEST(AutofitSearchTest, FindsTheLargestFittingScaleWithinFiveMeasurements)
{
    struct Case {
        const char* name;
        std::function<double(double scale, double reduction)> height;
        double available;
        const char* expected;
        int maxMeasures;
    };
    // Height 100 at full size, shrinking in proportion to both the scale and the line spacing.
    const auto linear = [](double s, double r) { return 100 * s * (1 - r); };
    // For 62, full size needs 80 even at the largest reduction. The search then tries 0.625, which
    // fits, 0.85, which gives 68 and does not, and 0.775, where 77.5 × 0.8 = 62 fits: four
    // measurements. The cases that never fit use all five.
    const std::vector<Case> cases = {
        {"fits at full size", linear, 100, "AutofitResult(100.0%, −0%)", 1},
        {"fits with reduction", linear, 90.005, "AutofitResult(100.0%, −10%)", 1},
        {"needs a smaller scale", linear, 62, "AutofitResult(77.5%, −20%)", 5},
        {"never fits", [](double, double) { return 1000.0; }, 10, "AutofitResult(25.0%, −20%, transborda)", 5},
        {"within 0.01 counts", [](double, double) { return 50.01; }, 50, "AutofitResult(100.0%, −0%)", 1},
        {"NaN never fits", [](double, double) { return std::nan(""); }, 50, "AutofitResult(25.0%, −20%, transborda)", 5},
        {"nothing to fit in zero", [](double, double) { return 0.0; }, 0, "AutofitResult(100.0%, −0%)", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int measures = 0;
        std::vector<double> scalesAsked;
        const AutofitResult result = AutofitSearch::run(
            [&](double scale) {
                ++measures;
                scalesAsked.push_back(scale);
                // The scale is captured by value because the measure outlives this call: the
                // search keeps it and asks it for heights later.
                return std::make_shared<FixedMeasure>([&c, scale](double r) { return c.height(scale, r); });
            },
            c.available);
        EXPECT_EQ(result.toString(), QString::fromUtf8(c.expected));
        EXPECT_LE(measures, c.maxMeasures);
        // Sorting puts equal scales side by side, so finding no equal neighbours proves that no
        // scale was measured twice in the run.
        std::sort(scalesAsked.begin(), scalesAsked.end());
        EXPECT_EQ(std::adjacent_find(scalesAsked.begin(), scalesAsked.end()), scalesAsked.end()) << "memoised";
    }
    EXPECT_EQ((AutofitResult{0.85, 0.1, true}).toString(), QString::fromUtf16(u"AutofitResult(85.0%, \u221210%)"));
}

TEST(TextLayoutContextTest, FieldTextsAndValueEquality)
{
    // A context with no values set still gives the slide number a visible placeholder, ‹#›, while
    // date and footer stay empty.
    TextLayoutContext page;
    EXPECT_EQ(page.fieldText(model::FieldKind::slideNumber), QString::fromUtf16(u"\u2039#\u203A"));
    EXPECT_EQ(page.fieldText(model::FieldKind::dateTime), QString());
    EXPECT_EQ(page.fieldText(model::FieldKind::footer), QString());
    TextLayoutContext a{7, QStringLiteral("05/03/2025"), QStringLiteral("rodapé"), QStringLiteral("Inter"),
                        LineHeightRule::fontMetrics};
    TextLayoutContext b = a;
    EXPECT_EQ(a.fieldText(model::FieldKind::slideNumber), QStringLiteral("7"));
    EXPECT_EQ(a.fieldText(model::FieldKind::footer), QStringLiteral("rodapé"));
    EXPECT_EQ(a, b);
    // Equal contexts must hash alike. After the change below only inequality is checked, since
    // different values may share a hash.
    EXPECT_EQ(a.hash(), b.hash());
    b.lineHeightRule = LineHeightRule::fontIndependent;
    EXPECT_NE(a, b);
}

} // namespace text_values_test
