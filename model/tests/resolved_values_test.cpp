// The resolved value types: equality kinds, text forms and the copies consumers
// make of them (recoloured paragraphs, objects placed elsewhere).
#include "model/resolve/resolved_appearance.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolved_chart.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolved_table.h"

#include "model/objects/shape_object.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

namespace resolved_values_test {

using namespace pellavo::model;
namespace real = pellavo::model::testing::real;

// The text form shows the line width in EMU; 9525 is three quarters of a point.
TEST(ResolvedAppearance, DefaultIsTheStandardLookAndPrintsIt)
{
    const ResolvedAppearance a;
    EXPECT_EQ(a.toString(), QStringLiteral("ResolvedAppearance(NoFill, NoFill w=9525, OuterShadow.none, opacity=1.0, r=0)"));
    ResolvedAppearance b;
    b.fill = ColorFill::make(FixedColor::make(0xFF0000));
    ResolvedAppearance c;
    c.fill = ColorFill::make(FixedColor::make(0xFF0000));
    EXPECT_EQ(b, c); // fills by value, not by pointer
    EXPECT_EQ(b.hash(), c.hash());
    EXPECT_FALSE(a == b);
    // StrokeAlign does not appear in the printed form, so two values may print alike and still be
    // unequal.
    c.strokeAlign = StrokeAlign::inside;
    EXPECT_FALSE(b == c);
}

// Sizes are stored in hundredths of a point: 1050 prints as 10.5 pt. The words for bold and italic
// follow the size in that order and are left out when unset.
TEST(ResolvedRunProps, ComparesByValueAndPrintsSizeInPoints)
{
    ResolvedRunProps a;
    ResolvedRunProps b;
    b.color = FixedColor::make(0x000000); // another object, same colour
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_EQ(a.toString(), QStringLiteral("ResolvedRunProps(Inter 18.0 pt, FixedColor(#000000))"));
    a.bold = true;
    a.italic = true;
    a.size = 1050;
    EXPECT_EQ(a.toString(), QStringLiteral("ResolvedRunProps(Inter 10.5 pt negrito itálico, FixedColor(#000000))"));
    // The family name is "Inter" on both sides. Naming it through a NamedFont reference still
    // makes the values differ, because where the font came from is part of the comparison.
    b.latinRef = NamedFont{QStringLiteral("Inter")};
    EXPECT_FALSE(ResolvedRunProps() == b); // font references compare by kind

    const auto red = FixedColor::make(0xFF0000);
    const ResolvedRunProps recoloured = a.withColor(red);
    EXPECT_EQ(recoloured.color, red);
    // Built by hand from a copy of a, so the comparison shows that withColor changed the colour
    // and nothing else.
    ResolvedRunProps expected = a;
    expected.color = red;
    EXPECT_EQ(recoloured, expected);
}

// Both runs and the end mark share one props object. withColor therefore has to make new props for
// its copy; writing into the shared ones would recolour the source paragraph too, which the check
// on run 0 would catch.
TEST(ResolvedParagraph, WithColorRecoloursRunsEndAndOnlyASetBulletColour)
{
    const auto source = Paragraph::make(ParagraphAttrs::defaults());
    const auto runProps = makeRef<ResolvedRunProps>();
    // std::make_shared gives an object the test can still fill field by field, unlike the values
    // made in one step with makeRef.
    auto paragraph = std::make_shared<ResolvedParagraph>();
    paragraph->source = source;
    paragraph->props = makeRef<ResolvedParagraphProps>();
    paragraph->runs = {makeRef<ResolvedRun>(ResolvedRun{QStringLiteral("a"), runProps}),
                       makeRef<ResolvedRun>(ResolvedRun{QStringLiteral("b"), runProps})};
    paragraph->endProps = runProps;

    const auto green = FixedColor::make(0x00FF00);
    const auto recoloured = paragraph->withColor(green);
    EXPECT_NE(recoloured, paragraph);
    EXPECT_EQ(recoloured->source, source);
    // A null bullet colour means that none was set, and recolouring must keep it null instead of
    // giving the bullet a colour of its own.
    EXPECT_EQ(recoloured->props->bulletColor, nullptr);
    ASSERT_EQ(recoloured->runs.size(), 2u);
    EXPECT_EQ(recoloured->runs[1]->text, QStringLiteral("b"));
    EXPECT_EQ(recoloured->runs[1]->props->color->rgb, 0x00FF00);
    EXPECT_EQ(recoloured->endProps->color->rgb, 0x00FF00);
    EXPECT_EQ(paragraph->runs[0]->props->color->rgb, 0x000000); // the original is untouched

    ResolvedParagraphProps withBullet;
    withBullet.bulletColor = FixedColor::make(0x0000FF);
    // The props are replaced as a whole, now with a blue bullet, so the next call takes the other
    // branch and turns the bullet green.
    paragraph->props = makeRef<ResolvedParagraphProps>(withBullet);
    EXPECT_EQ(paragraph->withColor(green)->props->bulletColor->rgb, 0x00FF00);
}

// These are the values a paragraph ends with when no source sets anything. 100000 stands for 100
// percent, in thousandths of a percent.
TEST(ResolvedParagraphProps, DefaultsAreTheLastFallbackAndCompareByValue)
{
    ResolvedParagraphProps a;
    EXPECT_EQ(a.align, ParagraphAlign::left);
    EXPECT_EQ(a.lineSpacing, TextSpacing::ofPercent(100000));
    EXPECT_EQ(a.bulletSize, 100000);
    EXPECT_TRUE(a.bullet.is<NoBullet>());
    ResolvedParagraphProps b;
    b.bulletColor = FixedColor::make(0x010203);
    EXPECT_FALSE(a == b);
    a.bulletColor = FixedColor::make(0x010203);
    EXPECT_EQ(a, b);
    // The bullet colour set just above is absent from the text, so this form cannot explain every
    // failed comparison.
    EXPECT_EQ(a.toString(), QStringLiteral("ResolvedParagraphProps(left, margem=0, recuo=0, NoBullet)"));
}

TEST(ResolvedBodyProps, DefaultsAndTextForm)
{
    const ResolvedBodyProps p;
    // The insets are in EMU: 91440 is a tenth of an inch and 45720 half of that.
    EXPECT_EQ(p.toString(),
              QStringLiteral("ResolvedBodyProps(top, 91440 45720 91440 45720, wrap=true, Autofit(none), 1 × 0, horizontal)"));
    ResolvedBodyProps q;
    q.columns = 2;
    EXPECT_FALSE(p == q);
}

// Dash and cap take part in equality but are not printed; a and c differ in cap alone and would
// print the same text.
TEST(ResolvedTableStroke, ComparesByValueAndPrintsFillAndWidth)
{
    const ResolvedTableStroke a{ColorFill::make(FixedColor::make(0)), 25400, Dash(DashPreset::dash), LineCap::round};
    const ResolvedTableStroke b{ColorFill::make(FixedColor::make(0)), 25400, Dash(DashPreset::dash), LineCap::round};
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_EQ(a.toString(), QStringLiteral("ResolvedTableStroke(ColorFill(FixedColor(#000000)), 25400)"));
    ResolvedTableStroke c = b;
    c.cap = LineCap::flat;
    EXPECT_FALSE(a == c);
}

TEST(ResolvedChart, EqualWhenModelsColoursAndFamilyAreEqual)
{
    const auto model = makeRef<ChartModel>();
    // Each call builds a new chart with new colour objects around the same model, so equality of
    // chart(1) with itself already proves that colours compare by value. The separate model object
    // is tried at the end of the test.
    const auto chart = [&](int32_t series) {
        ResolvedChart c;
        c.chart = model;
        c.seriesColors = {FixedColor::make(series)};
        c.textColor = c.gridColor = c.axisColor = c.backgroundColor = FixedColor::make(0);
        c.fontFamily = QStringLiteral("Inter");
        return c;
    };
    EXPECT_EQ(chart(1), chart(1));
    EXPECT_EQ(chart(1).hash(), chart(1).hash());
    EXPECT_FALSE(chart(1) == chart(2));
    ResolvedChart other = chart(1);
    other.chart = makeRef<ChartModel>(); // an equal model under another object
    EXPECT_EQ(other, chart(1));
}

// withFrame is for showing an object at another place. Look, geometry, ancestors and table carry
// over, while the text body, laid out for the old frame, and the empty-placeholder mark do not.
TEST(ResolvedObject, WithFrameKeepsOwnFlipsAndDropsTextAndPrompt)
{
    auto object = real::shape(QStringLiteral("o"), QStringLiteral("s1"));
    auto resolved = std::make_shared<ResolvedObject>();
    resolved->object = object;
    resolved->frame = EmuFrame(0, 0, 10, 10, 0, true, false);
    resolved->appearance.opacity = 0.5;
    resolved->body = makeRef<ResolvedBody>();
    resolved->geometry = object->geometry();
    resolved->inheritsFrom = {object};
    resolved->emptyPlaceholder = true;
    auto table = makeRef<ResolvedTable>();
    resolved->content = table;

    const auto placed = resolved->withFrame(EmuFrame(5, 6, 70, 80, 45, false, true));
    EXPECT_EQ(placed->object, object);
    // Position, size and the 45 degree rotation come from the new frame. The flips (true, false)
    // come from the old one, and the (false, true) passed in is ignored.
    EXPECT_EQ(placed->frame, EmuFrame(5, 6, 70, 80, 45, true, false));
    EXPECT_EQ(placed->appearance, resolved->appearance);
    EXPECT_EQ(placed->geometry, resolved->geometry);
    EXPECT_EQ(placed->inheritsFrom, resolved->inheritsFrom);
    EXPECT_EQ(placed->body, nullptr);
    EXPECT_FALSE(placed->emptyPlaceholder);
    EXPECT_EQ(placed->table(), table);
    // The content is a table here, so asking for a chart gives null and not an error.
    EXPECT_EQ(placed->chart(), nullptr);
}

// The first call computes the outline and later calls return the same object, so frame and
// geometry have to be set before outline() is first called.
TEST(ResolvedObject, OutlineIsTheGeometryAtTheFrameSizeComputedOnce)
{
    auto ellipse = PresetGeometry::make(QStringLiteral("ellipse"));
    auto resolved = std::make_shared<ResolvedObject>();
    resolved->object = real::shape(QStringLiteral("o"), QStringLiteral("s1"));
    resolved->frame = EmuFrame(7, 7, 1000, 500);
    resolved->geometry = ellipse;
    const ShapeOutline& outline = resolved->outline();
    // Only the size 1000 by 500 counts; the offset (7, 7) of the frame has no part in the outline.
    EXPECT_EQ(outline, ellipse->outline(1000, 500));
    EXPECT_EQ(&resolved->outline(), &outline);

    // Placed elsewhere, the outline follows the new size.
    const auto placed = resolved->withFrame(EmuFrame(0, 0, 200, 300));
    // The placed copy computes its own outline; carrying over the stored one would give the 1000
    // by 500 ellipse.
    EXPECT_EQ(placed->outline(), ellipse->outline(200, 300));
}

// A group has no geometry, so the outline falls back to a rectangle with the appearance's corner
// radius. The second check makes sure that the radius of 100 is really used, since a plain
// rectangle has to differ.
TEST(ResolvedObject, OutlineWithoutGeometryIsTheRoundedRectangle)
{
    auto resolved = std::make_shared<ResolvedObject>();
    resolved->object = real::group(QStringLiteral("g"), QStringLiteral("s1"), {});
    resolved->frame = EmuFrame(0, 0, 1000, 500);
    resolved->appearance.cornerRadius = 100;
    EXPECT_EQ(resolved->outline(), PresetGeometry::make(QStringLiteral("rect"))->outline(1000, 500, 100));
    EXPECT_NE(resolved->outline(), ShapeOutline::rectangle(1000, 500));
}

} // namespace resolved_values_test
