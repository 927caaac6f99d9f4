// Gradient fills as canvas paints: where the gradient runs for the filled box, the
// stop order and clamping, fill spaces, degenerate boxes, and the Qt brush.
#include "render/backends/draw_list_painter.h"
#include "render/backends/gradient_paint.h"
#include "render/drawlist/draw_fill.h"

#include "model/geometry/affine.h"
#include "model/geometry/box.h"

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QGradient>
#include <QTransform>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace gradient_paint_test {

using namespace pellavo::render;
using pellavo::model::Affine;
using pellavo::model::Box;
using pellavo::model::Vec2;

namespace {

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;

// The plain ramp for tests that look at geometry rather than colours: stops already sorted, one at
// each end, so no clamping or reordering comes into play.
const std::vector<GradientStop> kTwoStops{{0, kRed}, {1, kBlue}};

// By value: callers pass temporaries.
LinearShader linear(const std::optional<GradientPaint>& paint)
{
    // ASSERT_TRUE cannot be used in a function that returns a value, so a wrong kind is recorded
    // with ADD_FAILURE and an empty shader is returned. The calling test goes on, and its later
    // comparisons may then fail as a consequence of this one.
    if (!paint || !std::holds_alternative<LinearShader>(*paint)) {
        ADD_FAILURE() << "not a linear shader";
        return {};
    }
    return std::get<LinearShader>(*paint);
}

// The radial counterpart of linear(): a missing paint or another shader kind fails the test and
// gives an empty shader instead of throwing from std::get.
RadialShader radial(const std::optional<GradientPaint>& paint)
{
    if (!paint || !std::holds_alternative<RadialShader>(*paint)) {
        ADD_FAILURE() << "not a radial shader";
        return {};
    }
    return std::get<RadialShader>(*paint);
}

// The tolerance absorbs the rounding of sines and cosines: cos 90° comes out near 6e-17 in
// doubles, so an exact comparison of the end points would fail at right angles.
void expectPoint(Vec2 actual, Vec2 expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

} // namespace

TEST(GradientPaint, NoStopsPaintsNothingAndOneStopIsAPlainColour)
{
    const Box box{0, 0, 200, 100};
    EXPECT_FALSE(DrawListPainter::gradientPaint(*LinearGradientFill::make({}, 0), box));
    EXPECT_FALSE(DrawListPainter::gradientPaint(*RadialGradientFill::make({}, 0.5, 0.5), box));
    // With a single stop neither its position 0.3 nor the angle 45 matters: the paint is that
    // stop's colour over the whole box, with no shader at all.
    const auto one = DrawListPainter::gradientPaint(*LinearGradientFill::make({{0.3, kGreen}}, 45), box);
    ASSERT_TRUE(one);
    EXPECT_EQ(*one, GradientPaint(PlainPaint{kGreen}));
    EXPECT_EQ(*DrawListPainter::gradientPaint(*RadialGradientFill::make({{0.9, kRed}}, 0, 0), box),
              GradientPaint(PlainPaint{kRed}));
}

TEST(GradientPaint, OtherFillsGiveNoGradientPaint)
{
    // A solid fill gives no paint here, not even a PlainPaint, so an empty result can mean another
    // kind of fill as well as a gradient without stops.
    EXPECT_FALSE(DrawListPainter::gradientPaint(*SolidFill::make(kRed), Box{0, 0, 10, 10}));
}

TEST(GradientPaint, LinearGradientSpansTheBoxProjectedOnItsDirection)
{
    const Box box{0, 0, 200, 100};
    struct Row {
        double angle;
        Vec2 from, to;
    };
    // For the 200 x 100 box h45 is 300 · 0.7071 / 2, about 106.07, and d45, its share along each
    // axis, is 75. The 45 degree row thus runs from (25, -25) to (175, 125): the ends lie outside
    // the box so that its corners get exactly the first and last colour.
    const double h45 = (200 + 100) * std::sqrt(0.5) / 2;
    const double d45 = h45 * std::sqrt(0.5);
    // Angles turn from the x axis towards positive y, which is down on the canvas: 90 runs from
    // top to bottom and -90 from bottom to top.
    const Row rows[] = {
        {0, {0, 50}, {200, 50}},
        {90, {100, 0}, {100, 100}},
        {180, {200, 50}, {0, 50}},
        {-90, {100, 100}, {100, 0}},
        {45, {100 - d45, 50 - d45}, {100 + d45, 50 + d45}},
    };
    for (const auto r : rows) {
        SCOPED_TRACE(r.angle);
        const auto shader = linear(DrawListPainter::gradientPaint(*LinearGradientFill::make(kTwoStops, r.angle), box));
        expectPoint(shader.from, r.from);
        expectPoint(shader.to, r.to);
    }
    // At 45 degrees the half length is (200 + 100) · cos 45° / 2.
    const auto diagonal = linear(DrawListPainter::gradientPaint(*LinearGradientFill::make(kTwoStops, 45), box));
    EXPECT_NEAR(diagonal.from.distanceTo(diagonal.to) / 2, h45, 1e-9);
    // Offset boxes move the centre.
    const auto moved
        = linear(DrawListPainter::gradientPaint(*LinearGradientFill::make(kTwoStops, 0), Box{10, 20, 4, 6}));
    // The centre is (10 + 4 / 2, 20 + 6 / 2) = (12, 23), and at angle 0 the half length is half
    // the width, 2, which gives x from 10 to 14.
    expectPoint(moved.from, {10, 23});
    expectPoint(moved.to, {14, 23});
}

TEST(GradientPaint, RadialGradientReachesTheFarthestCorner)
{
    const Box box{0, 0, 200, 100};
    const auto centred = radial(DrawListPainter::gradientPaint(*RadialGradientFill::make(kTwoStops, 0.5, 0.5), box));
    expectPoint(centred.center, {100, 50});
    // The centre is given as a fraction of the box, so 0.5, 0.5 is (100, 50). All corners are then
    // equally far, about 111.8.
    EXPECT_DOUBLE_EQ(centred.radius, std::sqrt(100.0 * 100 + 50 * 50));
    const auto corner = radial(DrawListPainter::gradientPaint(*RadialGradientFill::make(kTwoStops, 0, 0), box));
    expectPoint(corner.center, {0, 0});
    EXPECT_DOUBLE_EQ(corner.radius, std::sqrt(200.0 * 200 + 100 * 100));
    // A centre outside the box still reaches the farthest corner.
    const auto outside
        = radial(DrawListPainter::gradientPaint(*RadialGradientFill::make(kTwoStops, 1.5, 0), Box{10, 10, 100, 100}));
    // The centre fraction is not clamped to the box: x is 10 + 1.5 · 100 = 160. The farthest
    // corner is (10, 110), 150 across and 100 down, so the radius is about 180.3.
    expectPoint(outside.center, {160, 10});
    EXPECT_DOUBLE_EQ(outside.radius, std::sqrt(150.0 * 150 + 100 * 100));
}

// The other office program's ellipsoid: the outer ellipse has √2 times the box's
// half sides, the inner ones are shortened by one length, so a wide box has a line
// of the centre colour along its middle.
TEST(GradientPaint, EllipticalGradientsShrinkBothAxesByOneLength)
{
    const Box box{0, 0, 400, 100};
    // The last argument asks for ellipses instead of a circle; the nullopt before it leaves out
    // the fill space, so the box passed beside the fill is used.
    const auto paint = DrawListPainter::gradientPaint(
        *RadialGradientFill::make({{0, 0xFFFFFFFF}, {1, 0xFF000000}}, 0.5, 0.5, std::nullopt, true), box);
    ASSERT_TRUE(paint && std::holds_alternative<EllipticalShader>(*paint));
    const auto& shader = std::get<EllipticalShader>(*paint);
    expectPoint(shader.center, {200, 50});
    EXPECT_DOUBLE_EQ(shader.radiusX, 200 * std::sqrt(2.0));
    EXPECT_DOUBLE_EQ(shader.radiusY, 50 * std::sqrt(2.0));

    // The half axes are about 282.8 and 70.7. Shortening both by s gives the ellipse at position 1
    // - s / ry; when s reaches ry it has flattened to a line reaching rx - ry, about 212.1, to
    // each side of the centre. The whole of that line has position 0, and points beyond the outer
    // ellipse stay at 1.
    const double rx = shader.radiusX;
    const double ry = shader.radiusY;
    const struct {
        Vec2 offset;
        double position;
    } points[] = {
        {{0, 0}, 0},          {{rx - ry - 1, 0}, 0}, {{0, ry / 2}, 0.5}, {{0, -ry / 4}, 0.25},
        {{rx, 0}, 1},         {{0, ry}, 1},          {{0, ry * 3}, 1},
        // Shortened by ry / 2: half axes rx - ry / 2 and ry / 2.
        {{(rx - ry / 2) * std::sqrt(0.5), ry / 2 * std::sqrt(0.5)}, 0.5},
    };
    for (const auto& p : points)
        EXPECT_NEAR(ellipticalPosition(p.offset, rx, ry), p.position, 1e-6) << p.offset.x << ", " << p.offset.y;
    // Equal half axes are circles.
    EXPECT_NEAR(ellipticalPosition({30, 40}, 100, 100), 0.5, 1e-6);

    // Painted: the middle line stays white out to the box's ends, where a circular
    // gradient has darkened; halfway up the middle it is half grey.
    QImage image(400, 100, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels. Starting from transparent makes a pixel the brush
    // missed show up as alpha 0, which the corner check below relies on.
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are read.
        QPainter painter(&image);
        painter.fillRect(QRectF(0, 0, 400, 100), DrawListPainter::brushOf(*paint));
    }
    // Column 5 is about 195 from the centre, still inside the flat line that reaches 212.
    EXPECT_GE(qRed(image.pixel(5, 50)), 250);
    // Half of ry is about 35.4, so this reads row 15, where the position is close to 0.5; the
    // tolerance of 4 covers sampling at pixel centres and rounding.
    EXPECT_NEAR(qRed(image.pixel(200, 50 - int(std::lround(ry / 2)))), 128, 4);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255) << "the corners are covered too";
    const auto circular = DrawListPainter::gradientPaint(
        *RadialGradientFill::make({{0, 0xFFFFFFFF}, {1, 0xFF000000}}, 0.5, 0.5), box);
    QImage round(400, 100, QImage::Format_ARGB32);
    {
        QPainter painter(&round);
        painter.fillRect(QRectF(0, 0, 400, 100), DrawListPainter::brushOf(*circular));
    }
    // The circle has radius √(200² + 50²), about 206, so column 5 lies at position 0.94 and is
    // nearly black. This shows that the two kinds really paint differently.
    EXPECT_LT(qRed(round.pixel(5, 50)), 60);
}

// A centre low in the box leaves the top beyond the outer ellipse: there the
// outer colour lies, not a repeat of the picture.
TEST(GradientPaint, EllipticalGradientsCoverTheBoxBeyondTheirEllipse)
{
    // The centre lies at y = 20 + 0.95 · 100 = 115. A half height of 50 · √2, about 70.7, reaches
    // up only to y = 44, so the row at 22 is beyond the ellipse across the whole width.
    const Box box{10, 20, 300, 100};
    const auto paint = DrawListPainter::gradientPaint(
        *RadialGradientFill::make({{0, 0xFFFFFFFF}, {1, 0xFF000000}}, 0.5, 0.95, std::nullopt, true), box);
    ASSERT_TRUE(paint);
    QImage image(320, 130, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.fillRect(QRectF(10, 20, 300, 100), DrawListPainter::brushOf(*paint));
    }
    for (const int x : {12, 160, 305})
        EXPECT_EQ(image.pixel(x, 22), 0xFF000000u) << x;
    // Near the centre the inner colour must still show, so a box filled only with the outer colour
    // does not pass.
    EXPECT_GE(qRed(image.pixel(160, 115)), 240);
}

// A file's ellipsoid gradient with a border: the ramp ends in a run of the outer
// colour. The ellipses shrink with the border rather than the run lying along the
// ramp, so the line of the centre colour shortens with them, as its maker draws it.
TEST(GradientPaint, AnEllipticalGradientsBorderShrinksItsEllipses)
{
    const Box box{0, 0, 400, 100};
    const auto paint = DrawListPainter::gradientPaint(
        *RadialGradientFill::make({{0, 0xFFFFFFFF}, {0.75, 0xFF000000}, {1, 0xFF000000}}, 0.5, 0.5, std::nullopt, true),
        box);
    ASSERT_TRUE(paint && std::holds_alternative<EllipticalShader>(*paint));
    const auto& shader = std::get<EllipticalShader>(*paint);
    // The outer run starts at 0.75, so both half axes are scaled by 0.75, to about 212.1 and 53.0.
    // The ramp is stretched to match: the stop at 0.75 moves to 1 and the repeated last stop is
    // dropped.
    EXPECT_DOUBLE_EQ(shader.radiusX, 0.75 * 200 * std::sqrt(2.0));
    EXPECT_DOUBLE_EQ(shader.radiusY, 0.75 * 50 * std::sqrt(2.0));
    EXPECT_EQ(shader.ramp.colors, (std::vector<uint32_t>{0xFFFFFFFF, 0xFF000000}));
    EXPECT_EQ(shader.ramp.positions, (std::vector<double>{0, 1}));

    QImage image(400, 100, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.fillRect(QRectF(0, 0, 400, 100), DrawListPainter::brushOf(*paint));
    }
    // The white line reaches 159 from the centre, not the box's ends.
    EXPECT_GE(qRed(image.pixel(60, 50)), 245);
    // Column 5 is about 194.5 from the centre, past the end of the white line at 159. Its ellipse
    // is shortened by about 17.6 of 53, which is position 0.67 and a grey near 85.
    EXPECT_LT(qRed(image.pixel(5, 50)), 130);
    EXPECT_EQ(image.pixel(0, 0), 0xFF000000u);

    // A run that is the whole ramp, or only its last stop, changes nothing.
    for (const std::vector<GradientStop>& stops :
         {std::vector<GradientStop>{{0, 0xFF000000}, {0.5, 0xFF000000}, {1, 0xFF000000}},
          std::vector<GradientStop>{{0, 0xFFFFFFFF}, {1, 0xFF000000}}}) {
        const auto plain = DrawListPainter::gradientPaint(
            *RadialGradientFill::make(stops, 0.5, 0.5, std::nullopt, true), box);
        ASSERT_TRUE(plain);
        // A ramp of one colour may come back as another kind of paint, so the half axes are
        // compared only where ellipses were made. For the two-stop ramp the outer run is the last
        // stop alone and the scale stays 1.
        if (const auto* ellipses = std::get_if<EllipticalShader>(&*plain)) {
            EXPECT_DOUBLE_EQ(ellipses->radiusX, 200 * std::sqrt(2.0)) << stops.size();
        }
    }
}

TEST(GradientPaint, EmptyBoxGivesTinyLengthsInsteadOfZero)
{
    const Box empty{};
    const auto line = linear(DrawListPainter::gradientPaint(*LinearGradientFill::make(kTwoStops, 30), empty));
    // With no width or height the half length falls back to 1e-9, so the two ends are 2e-9 apart
    // at any angle. The direction stays defined and from never equals to.
    EXPECT_NEAR(line.from.distanceTo(line.to), 2e-9, 1e-15);
    EXPECT_GT(line.from.distanceTo(line.to), 0);
    const auto circle = radial(DrawListPainter::gradientPaint(*RadialGradientFill::make(kTwoStops, 0.5, 0.5), empty));
    // Compared exactly because the radius is the lower limit itself and not the result of a
    // calculation.
    EXPECT_EQ(circle.radius, 1e-9);
}

TEST(GradientPaint, StopsAreSortedStablyAndClamped)
{
    // 1.3 comes first but must end up last, clamped to 1. NaN has to become a number before the
    // stops are sorted, since comparisons with NaN do not give the consistent order a sort needs.
    const std::vector<GradientStop> stops{
        {1.3, kBlue}, {0.5, kGreen}, {-0.2, kRed}, {0.5, kRed}, {std::numeric_limits<double>::quiet_NaN(), kGreen}};
    const auto shader = linear(DrawListPainter::gradientPaint(*LinearGradientFill::make(stops, 0), Box{0, 0, 1, 1}));
    // -0.2 and NaN (as 0) keep their order; the two stops at 0.5 keep theirs: a hard edge.
    EXPECT_EQ(shader.ramp.colors, (std::vector<uint32_t>{kRed, kGreen, kGreen, kRed, kBlue}));
    EXPECT_EQ(shader.ramp.positions, (std::vector<double>{0, 0, 0.5, 0.5, 1}));
}

TEST(GradientPaint, FillSpaceReplacesTheBoxAndPassesItsTransform)
{
    // Unlike the fill spaces below on purpose: laid out in these bounds the first gradient would
    // start at (0, 5) instead of (100, 150).
    const Box pathBounds{0, 0, 10, 10};
    const FillSpace identity{Box{100, 100, 200, 100}, Affine::identity};
    const auto plain
        = linear(DrawListPainter::gradientPaint(*LinearGradientFill::make(kTwoStops, 0, identity), pathBounds));
    expectPoint(plain.from, {100, 150});
    expectPoint(plain.to, {300, 150});
    // An identity transform is left out of the ramp rather than passed as a matrix that changes
    // nothing.
    EXPECT_FALSE(plain.ramp.matrix);

    // A quarter turn followed by a shift: (x, y) goes to (40 - y, 50 + x).
    const Affine turned{0, 1, -1, 0, 40, 50};
    const FillSpace rotated{Box{0, 0, 200, 100}, turned};
    const auto spun
        = radial(DrawListPainter::gradientPaint(*RadialGradientFill::make(kTwoStops, 0.5, 0.5, rotated), pathBounds));
    expectPoint(spun.center, {100, 50}); // laid out in the space's box; the matrix carries it
    ASSERT_TRUE(spun.ramp.matrix);
    EXPECT_EQ(*spun.ramp.matrix, DrawListPainter::shaderMatrix(turned));
}

TEST(GradientPaint, ShaderMatrixIsColumnMajor)
{
    // The first two numbers of each group of four are the images of the x axis (2, 3) and the y
    // axis (4, 5), and the shift (6, 7) sits in the last group. In row order the 4 would come
    // second and the shift would be lost in the wrong places.
    EXPECT_EQ(DrawListPainter::shaderMatrix(Affine{2, 3, 4, 5, 6, 7}),
              (ShaderMatrix{2, 3, 0, 0, 4, 5, 0, 0, 0, 0, 1, 0, 6, 7, 0, 1}));
}

TEST(GradientPaint, BrushPadsEndsKeepsHardEdgesAndCarriesTheMatrix)
{
    // A fill space with a shift only. The empty box passed to gradientPaint() below has no effect,
    // because the space replaces it.
    const FillSpace space{Box{0, 0, 200, 100}, Affine{1, 0, 0, 1, 30, 40}};
    // Two stops share 0.5 and two share 1. The pair at 1 is the harder case, since the later one
    // has no room to move up.
    const std::vector<GradientStop> stops{{0, kRed}, {0.5, kRed}, {0.5, kBlue}, {1, kGreen}, {1, kBlue}};
    const auto paint = DrawListPainter::gradientPaint(*LinearGradientFill::make(stops, 0, space), Box{});
    ASSERT_TRUE(paint);
    const QBrush brush = DrawListPainter::brushOf(*paint);
    // The style must be asserted first: the static_cast on the next line is valid only for a
    // linear gradient.
    ASSERT_EQ(brush.style(), Qt::LinearGradientPattern);
    const auto* gradient = static_cast<const QLinearGradient*>(brush.gradient());
    EXPECT_EQ(gradient->spread(), QGradient::PadSpread);
    // The ends stay in the coordinates of the space's box; the shift by (30, 40) is carried by the
    // brush transform alone. Adding it here too would move the gradient twice.
    EXPECT_EQ(gradient->start(), QPointF(0, 50));
    EXPECT_EQ(gradient->finalStop(), QPointF(200, 50));
    const QGradientStops qs = gradient->stops();
    ASSERT_EQ(qs.size(), 5);
    const uint32_t expected[] = {kRed, kRed, kBlue, kGreen, kBlue};
    for (qsizetype i = 0; i < qs.size(); ++i) {
        EXPECT_EQ(qs[i].second.rgba(), expected[i]) << i;
        EXPECT_GE(qs[i].first, 0);
        EXPECT_LE(qs[i].first, 1);
        // QGradient::setColorAt() keeps one colour per position, so stops at the same place must
        // reach the brush at strictly rising positions or one side of a hard edge could vanish.
        // They may move by no more than 1e-12 at 0.5, and at the end green has to give way
        // downwards while the last stop stays at exactly 1.
        if (i > 0) {
            EXPECT_LT(qs[i - 1].first, qs[i].first) << i;
        }
    }
    EXPECT_NEAR(qs[1].first, 0.5, 1e-12);
    EXPECT_NEAR(qs[2].first, 0.5, 1e-12);
    EXPECT_EQ(qs[4].first, 1);
    EXPECT_EQ(brush.transform(), QTransform::fromTranslate(30, 40));

    const auto round = DrawListPainter::gradientPaint(*RadialGradientFill::make(kTwoStops, 0, 0), Box{0, 0, 30, 40});
    const QBrush radialBrush = DrawListPainter::brushOf(*round);
    ASSERT_EQ(radialBrush.style(), Qt::RadialGradientPattern);
    const auto* circle = static_cast<const QRadialGradient*>(radialBrush.gradient());
    EXPECT_EQ(circle->center(), QPointF(0, 0));
    // The focal point must sit on the centre, or Qt would draw the rings off centre.
    EXPECT_EQ(circle->focalPoint(), QPointF(0, 0));
    // From the corner (0, 0) of a 30 x 40 box the farthest corner is 50 away.
    EXPECT_DOUBLE_EQ(circle->radius(), 50);
    EXPECT_TRUE(radialBrush.transform().isIdentity());

    const QBrush solid = DrawListPainter::brushOf(PlainPaint{0x80102030});
    EXPECT_EQ(solid.style(), Qt::SolidPattern);
    // The colour is read as alpha, red, green, blue, and the alpha of 0x80 must survive the way
    // through QColor.
    EXPECT_EQ(solid.color().rgba(), 0x80102030u);
}

TEST(DrawFill, EqualityByKindAndFields)
{
    // The fills themselves are compared, not the handles make() returns, so two separately made
    // fills with the same fields are equal.
    EXPECT_EQ(*SolidFill::make(kRed), *SolidFill::make(kRed));
    EXPECT_FALSE(*SolidFill::make(kRed) == *SolidFill::make(kBlue));
    const FillSpace space{Box{0, 0, 1, 2}, Affine::identity};
    EXPECT_EQ(*LinearGradientFill::make(kTwoStops, 30, space), *LinearGradientFill::make(kTwoStops, 30, space));
    // Equal fills must hash alike, or a lookup by hash would miss an entry that compares equal.
    EXPECT_EQ(LinearGradientFill::make(kTwoStops, 30, space)->hash(),
              LinearGradientFill::make(kTwoStops, 30, space)->hash());
    // A fill space counts as a field: with the same stops and angle, a fill with a space differs
    // from one without.
    EXPECT_FALSE(*LinearGradientFill::make(kTwoStops, 30, space) == *LinearGradientFill::make(kTwoStops, 30));
    EXPECT_FALSE(*LinearGradientFill::make(kTwoStops, 0) == *RadialGradientFill::make(kTwoStops, 0, 0));
    const auto nan = LinearGradientFill::make(kTwoStops, std::numeric_limits<double>::quiet_NaN());
    // NaN is unequal to itself, and so is a fill that holds one. Equality therefore must not take
    // a short cut when both sides are the same object.
    EXPECT_FALSE(*nan == *nan);
    EXPECT_TRUE(SolidFill::make(1)->is<SolidFill>());
    // as() with the wrong kind throws instead of returning a bad reference; is() is the way to ask
    // first.
    EXPECT_THROW((void)SolidFill::make(1)->as<RadialGradientFill>(), std::logic_error);
}

} // namespace gradient_paint_test
