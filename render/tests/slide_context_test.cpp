/*
 * Checks how a deck's order, footers, theme and root turn into field values and text layout
 * settings. The helpers build one small in-memory deck, and the root passed in decides which
 * slides count as ordered. The first test reads number, date and footer through SlideFields, and
 * the second asks TextLayoutContext for the same deck's containers and pages.
 */
#include "render/build/slide_fields.h"
#include "render/text/text_layout_context.h"

#include "model/document/document_root.h"
#include "model/tests/real_deck.h"

#include <QDate>

#include <gtest/gtest.h>

namespace slide_context_test {

using namespace pellavo;
using namespace pellavo::model;
using namespace pellavo::model::testing::real;
using render::LineHeightRule;
using render::SlideFields;
using render::TextLayoutContext;

// The heading font stays fixed, so a fallback family wrongly taken from it would not match the
// body font the tests expect.
Ref<DeckTheme> themeWithBody(const QString& id, const QString& body)
{
    return makeRef<DeckTheme>(id, QStringLiteral("Tema"), std::nullopt, ThemeFontSpec{QStringLiteral("Heading")},
                              ThemeFontSpec{body}, std::nullopt, std::vector<Ref<Fill>>{}, 0);
}

Ref<Slide> slideWithFooter(const QString& id, const QString& footerText, std::optional<QString> date)
{
    SlideFooter footer;
    footer.footerText = footerText;
    footer.fixedDate = std::move(date);
    return makeRef<Slide>(id, QStringLiteral("l1"), QString(), false, nullptr, std::nullopt, true, QStringList{},
                          nullptr, AnimationTimeline::empty(), std::nullopt, footer);
}

// The slide "solta" is in the deck, but the roots used here don't list it, which gives the tests a
// slide without a position.
Presentation deck(Ref<DocumentRoot> documentRoot)
{
    return unchecked({documentRoot, themeWithBody("t1", "Source Sans 3"), master("m1", "t1", {"l1"}),
                      layout("l1", "m1"), slideWithFooter("s1", "um", std::nullopt),
                      slideWithFooter("s2", "dois", QStringLiteral("1/2/2025")), slideWithFooter("s3", "três", {}),
                      slideWithFooter("solta", "fora", std::nullopt)});
}

TEST(SlideFieldsTest, NumbersDatesFootersAndKeys)
{
    const Presentation p = deck(root({"s1", "s2", "s3"}, {"m1"}));
    const SlideFields third = SlideFields::of(p, *p.slide("s3"));
    EXPECT_EQ(third.lookup(FieldKind::slideNumber), QStringLiteral("3"));
    EXPECT_EQ(third.lookup(FieldKind::dateTime), QString());
    EXPECT_EQ(third.lookup(FieldKind::footer), QStringLiteral("três"));
    // Null characters separate number, date and footer, and an empty value keeps its place: with
    // no date on s3, two separators stand side by side.
    EXPECT_EQ(third.key, QStringLiteral("3") + QChar(0) + QChar(0) + QStringLiteral("três"));
    // This function answers "hoje" only for a date field without a fixed date; s2 has one, so the
    // call falls through to plain and yields 1/2/2025.
    const SlideFields second = SlideFields::of(p, *p.slide("s2"), [](FieldKind kind, const FieldContext& c) {
        return kind == FieldKind::dateTime && !c.footer.fixedDate ? QStringLiteral("hoje")
                                                                  : FieldContext::plain(kind, c);
    });
    EXPECT_EQ(second.lookup(FieldKind::dateTime), QStringLiteral("1/2/2025")) << "a fixed date in both functions";
    EXPECT_EQ(SlideFields::of(p, *p.slide("solta")).lookup(FieldKind::slideNumber), QStringLiteral("1"))
        << "outside the order: the first slide number";
    EXPECT_NE(SlideFields::of(p, *p.slide("s1")).key, third.key);
}

TEST(TextLayoutContextOf, ContainersPagesAndTheLineHeightRule)
{
    const Presentation p = deck(root({"s1", "s2", "s3"}, {"m1"}));
    const LineHeightRule rule = TextLayoutContext::lineHeightRuleOf(p);
    EXPECT_EQ(rule, p.require<DocumentRoot>("doc")->formatDefaults()->isOdf() ? LineHeightRule::fontMetrics
                                                                                : LineHeightRule::fontIndependent);
    const TextLayoutContext layoutContext = TextLayoutContext::forContainer(p, p.layout("l1").get());
    // A layout has no page values of its own; the font is found by going from l1 to master m1 to
    // theme t1.
    EXPECT_EQ(layoutContext, (TextLayoutContext{std::nullopt, std::nullopt, std::nullopt,
                                                QStringLiteral("Source Sans 3"), rule}));
    EXPECT_EQ(layoutContext.fieldText(FieldKind::slideNumber), QString::fromUtf16(u"\u2039#\u203A"));
    EXPECT_EQ(TextLayoutContext::forContainer(p, nullptr).fallbackFamily, QStringLiteral("Source Sans 3"));

    const TextLayoutContext page = TextLayoutContext::forPage(p, "s2");
    EXPECT_EQ(page.slideNumber, 2);
    EXPECT_EQ(page.fallbackFamily, QStringLiteral("Source Sans 3"));
    const QDate today = QDate::currentDate();
    // The page carries today's date although s2 has a fixed one, zero-padded as in 05/03/2025.
    EXPECT_EQ(page.dateText, today.toString(QStringLiteral("dd/MM/")) + QString::number(today.year()));
    // Stays unset even though s2 has the footer "dois".
    EXPECT_FALSE(page.footerText);
    EXPECT_FALSE(TextLayoutContext::forPage(p, "nada").slideNumber);

    // A root without masters leads to no theme, hence no family, while a deck without any root
    // throws.
    const Presentation noMasters = unchecked({root({}, {})});
    EXPECT_FALSE(TextLayoutContext::forContainer(noMasters, nullptr).fallbackFamily);
    EXPECT_THROW((void)TextLayoutContext::lineHeightRuleOf(unchecked({})), std::exception);
}

} // namespace slide_context_test
