// The accessibility check: slide titles, alternative texts and text contrast
// against the colours behind it, in report order.
#include "core/a11y_check/accessibility_check.h"

#include "core/themes/app_themes.h"
#include "core/themes/theme_library.h"

#include "model/entity/ids.h"
#include "model/objects/table_object.h"
#include "model/style/color.h"
#include "model/style/color_math.h"
#include "model/table/table_cell_data.h"
#include "model/table/table_model.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

namespace accessibility_check_test {

using namespace pellavo::model;
using namespace pellavo::model::testing::real;
using pellavo::core::A11yIssue;
using pellavo::core::A11yIssueKind;
using pellavo::core::A11yReport;
using pellavo::core::AccessibilityCheck;

namespace {

Ref<TextRun> run(const QString& text, int32_t rgb, int size, double alpha = 1.0, bool bold = false)
{
    return TextRun::make(text, makeRef<RunProps>(RunProps{.size = size, .bold = bold, .color = FixedColor::make(rgb, alpha)}));
}

Ref<TextBody> body(std::vector<Ref<TextRun>> runs)
{
    auto attrs = ParagraphAttrs::defaults()->copyWith({.key = 1});
    return TextBody::empty()->copyWith({.content = TextContent::make({Paragraph::make(attrs, std::move(runs))})});
}

Ref<ShapeObject> textBox(const QString& id, const QString& parentId, Ref<TextBody> text, Ref<Fill> fill = nullptr)
{
    ObjectBase base = baseIn(parentId);
    base.altText = QStringLiteral("caixa");
    if (fill)
        base.appearance = makeRef<AppearanceProps>(AppearanceProps{.fill = std::move(fill)});
    return shapeWith(id, std::move(base), std::move(text));
}

Ref<ShapeObject> titleOf(const QString& id, const QString& parentId, const QString& text)
{
    ObjectBase base = baseIn(parentId);
    base.placeholder = PlaceholderLink{PlaceholderRole::title, 0};
    return shapeWith(id, std::move(base), TextBody::plain(text));
}

Ref<Slide> named(const QString& id, const QStringList& children, const QString& name = {}, Ref<Fill> background = nullptr)
{
    return slide(id, "l1", children)->copyWith({.background = background, .name = name});
}

const Ref<Fill>& pictureFill()
{
    static const Ref<Fill> fill = makeRef<PictureFill>(QStringLiteral("i1"), PictureFillMode::stretch, ImageCrop{}, 1.0);
    return fill;
}

Presentation deckOf(std::vector<EntityRef> slides, const QStringList& order, bool checked = true)
{
    std::vector<EntityRef> all{root(order, {"m1"}), theme("t1"), master("m1", "t1", {"l1"}), layout("l1", "m1"),
                               media("i1")};
    all.insert(all.end(), slides.begin(), slides.end());
    return checked ? Presentation::fromEntities(all) : unchecked(all);
}

// The WCAG ratio worked out here, apart from the check's own arithmetic.
double ratioOn(int32_t text, int32_t under)
{
    const double a = ColorMath::relativeLuminance(FixedColor(text));
    const double b = ColorMath::relativeLuminance(FixedColor(under));
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

} // namespace

TEST(AccessibilityCheckTitlesAndAltText, WhatIsReportedAndInWhichOrder)
{
    ObjectBase decorative = baseIn("s1");
    decorative.decorative = true;
    ObjectBase hidden = baseIn("s1");
    hidden.hidden = true;
    ObjectBase grouped = baseIn("s1");
    grouped.altText = QStringLiteral("grupo");
    const Presentation p = deckOf(
        {named("s1", {"blank", "deco", "hid", "g", "rect", "hello"}),
         titleOf("blank", "s1", QStringLiteral("  \n \t\n")),
         makeRef<ImageObject>("deco", decorative, "i1"),
         makeRef<ImageObject>("hid", hidden, "i1"),
         makeRef<GroupObject>("g", grouped, QStringList{"inner"}, EmuRect{0, 0, 914400, 914400}),
         picture("inner", "g", "i1"),
         shape("rect", "s1"),
         shape("hello", "s1", TextBody::plain(QStringLiteral("Hello"))),
         named("s2", {"t2"}, QStringLiteral("Nome")),
         titleOf("t2", "s2", QString()),
         named("s3", {"t3"}),
         titleOf("t3", "s3", QStringLiteral("Linha\num")),
         named("s4", {})},
        // An id of no slide still counts in the numbering.
        {"s1", "missing", "s2", "s3", "s4"}, false);

    const A11yReport report = AccessibilityCheck::check(p);
    ASSERT_EQ(report.issues.size(), 3u);
    EXPECT_EQ(report.issues[0], (A11yIssue{A11yIssueKind::missingSlideTitle, "s1", 1, std::nullopt, std::nullopt,
                                          QString(), std::nullopt, std::nullopt}));
    EXPECT_EQ(report.issues[1].kind, A11yIssueKind::missingAltText);
    EXPECT_EQ(report.issues[1].objectId, "rect");
    EXPECT_EQ(report.issues[1].objectType, ObjectType::shape);
    EXPECT_EQ(report.issues[1].toString(), "A11yIssue(missingAltText, slide 1, rect)");
    EXPECT_EQ(report.issues[2].toString(), "A11yIssue(missingSlideTitle, slide 5, null)");
    EXPECT_EQ(AccessibilityCheck::slideTitle(p, *p.slide("s2")), "Nome");
    EXPECT_EQ(AccessibilityCheck::slideTitle(p, *p.slide("s3")), "Linha um");
}

TEST(AccessibilityCheckContrast, TextAgainstTheColoursBehindIt)
{
    const auto table = [](const QString& id, const QString& parentId) {
        const auto cell = [](const QString& text) {
            TableCellData data;
            data.body = text.isEmpty() ? TextBody::empty() : body({run(text, 0x000000, 1200)});
            return makeRef<TableCellData>(std::move(data));
        };
        auto model = makeRef<TableModel>(std::vector<int64_t>{914400, 914400}, std::vector<int64_t>{370840, 370840},
                                         std::vector<TableModel::Row>{{cell("a"), cell("b")}, {cell("c"), cell("")}});
        return makeRef<TableObject>(id, baseIn(parentId), std::move(model));
    };
    const Ref<Fill> opaqueWhite = ColorFill::make(FixedColor::make(0xFFFFFF));
    const Presentation p = deckOf(
        {named("s1", {"black", "grey12", "grey18", "half", "many"}, QStringLiteral("um")),
         textBox("black", "s1", body({run("preto", 0x000000, 1200)})),
         textBox("grey12", "s1", body({run("cinza", 0x777777, 1200)})),
         textBox("grey18", "s1", body({run("cinza", 0x777777, 1800)})),
         textBox("half", "s1", body({run("meio", 0x000000, 1200, 0.5)})),
         // The worst relative to its requirement: #AAAAAA at 14 pt bold (needs 3).
         textBox("many", "s1",
                 body({run("a", 0x888888, 1200), run("b", 0xAAAAAA, 1400, 1.0, true), run(" ", 0xFFFFFF, 1200),
                       run("c", 0x666666, 1200)})),
         named("s2", {"free", "filled", "grid"}, QStringLiteral("dois"), pictureFill()),
         textBox("free", "s2", body({run("sobre a foto", 0x000000, 1200)})),
         textBox("filled", "s2", body({run("cinza", 0x777777, 1200)}), opaqueWhite),
         table("grid", "s2")},
        {"s1", "s2"});

    const A11yReport report = AccessibilityCheck::check(p);
    EXPECT_EQ(report.unmeasured, 4); // the free box and three cells
    const auto lowOf = [](const QString& slide, int number, const QString& id, double ratio, double required) {
        return A11yIssue{A11yIssueKind::lowContrast, slide, number, id, std::nullopt, QString(), ratio, required};
    };
    const std::vector<A11yIssue> expected{
        lowOf("s1", 1, "grey12", ratioOn(0x777777, 0xFFFFFF), 4.5),
        lowOf("s1", 1, "half", ratioOn(0x808080, 0xFFFFFF), 4.5),
        lowOf("s1", 1, "many", ratioOn(0xAAAAAA, 0xFFFFFF), 3.0),
        lowOf("s2", 2, "filled", ratioOn(0x777777, 0xFFFFFF), 4.5),
    };
    ASSERT_EQ(report.issues.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(report.issues[i], expected[i]) << report.issues[i].toString().toStdString();
    EXPECT_NEAR(*report.issues[0].ratio, 4.48, 0.005);
    EXPECT_EQ(report.issues[0].toString(), "A11yIssue(lowContrast, slide 1, grey12, 4.48)");
}

TEST(AccessibilityCheckColours, BehindAndBlended)
{
    const auto white = std::vector<Ref<FixedColor>>{FixedColor::make(0xFFFFFF)};
    EXPECT_DOUBLE_EQ(pellavo::core::contrastRatio(FixedColor(0x000000), FixedColor(0xFFFFFF, 0.1)), 21.0);
    EXPECT_NEAR(pellavo::core::contrastRatio(FixedColor(0xFFFFFF), FixedColor(0x777777)), 4.478, 0.001);
    const auto half = AccessibilityCheck::blendOver(FixedColor(0x000000, 0.5), FixedColor(0xFFFFFF));
    EXPECT_EQ(half->rgb, 0x808080);
    EXPECT_EQ(half->alpha, 1.0);
    EXPECT_EQ(AccessibilityCheck::blendOver(FixedColor(0x123456, 1.5), FixedColor(0))->rgb, 0x123456);

    const Ref<Fill> gradient = GradientFill::make(
        GradientKind::linear, {ColorStop{0, FixedColor::make(0xFF0000, 0.5)}, ColorStop{1, FixedColor::make(0x0000FF)}});
    const auto over = AccessibilityCheck::colorsBehind(gradient, white);
    ASSERT_TRUE(over);
    ASSERT_EQ(over->size(), 2u);
    EXPECT_EQ((*over)[0]->rgb, 0xFF8080);
    EXPECT_EQ((*over)[1]->rgb, 0x0000FF);
    EXPECT_FALSE(AccessibilityCheck::colorsBehind(gradient, std::nullopt)); // a translucent stop
    // Opaque stops need nothing behind them.
    const Ref<Fill> opaque = GradientFill::make(
        GradientKind::linear, {ColorStop{0, FixedColor::make(0x000000)}, ColorStop{1, FixedColor::make(0xFFFFFF, 1.0)}});
    const auto alone = AccessibilityCheck::colorsBehind(opaque, std::nullopt);
    ASSERT_TRUE(alone);
    ASSERT_EQ(alone->size(), 2u);
    EXPECT_EQ((*alone)[0]->rgb, 0x000000);
    EXPECT_EQ((*alone)[1]->rgb, 0xFFFFFF);
    EXPECT_EQ(AccessibilityCheck::colorsBehind(NoFill::instance(), white)->front()->rgb, 0xFFFFFF);
    EXPECT_FALSE(AccessibilityCheck::colorsBehind(NoFill::instance(), std::nullopt));
    EXPECT_FALSE(AccessibilityCheck::colorsBehind(pictureFill(), white));
}

TEST(AccessibilityCheckLibrary, EveryTemplatesNewPresentationFindsNothing)
{
    const auto themes = pellavo::core::AppThemes::create();
    ASSERT_TRUE(themes);
    const auto [texts, used] = themes->textsFor(QStringLiteral("pt_BR"));
    auto ids = RandomIdSource::seeded(4);
    int decks = 0;
    for (const auto variant : {pellavo::core::ThemeVariant::light, pellavo::core::ThemeVariant::dark}) {
        for (const auto& spec : themes->library().templates()) {
            const Presentation p = themes->library().fromTemplate(spec, SlideSize{12192000, 6858000}, texts, used,
                                                                  ids.get(), variant);
            const A11yReport report = AccessibilityCheck::check(p);
            EXPECT_TRUE(report.issues.empty()) << spec.id.toStdString() << ": "
                                               << (report.issues.empty() ? "" : report.issues.front().toString().toStdString());
            EXPECT_EQ(report.unmeasured, 0) << spec.id.toStdString();
            ++decks;
        }
    }
    EXPECT_GE(decks, 6);
}

} // namespace accessibility_check_test
