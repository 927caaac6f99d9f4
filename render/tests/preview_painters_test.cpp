#include "render/backends/preview_painters.h"
#include "render/canvas/canvas.h"
#include "render/drawlist/draw_fill.h"
#include "render/drawlist/draw_image.h"
#include "render/drawlist/draw_list.h"
#include "render/drawlist/draw_path.h"
#include "render/tests/gui_app.h"
#include "render/tests/text_fixture.h"
#include "render/text/body_layout.h"
#include "render/text/slide_text_layouter.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace preview_painters_test {

using namespace pellavo;
using namespace pellavo::render;
using model::PathData;

namespace {

constexpr uint32_t kRed = 0xFFFF0000;

DrawOpRef rectOp(double x, double y, double w, double h, uint32_t argb)
{
    return DrawPath::make(QString(), PathData::rect(x, y, w, h), SolidFill::make(argb));
}

std::shared_ptr<const DrawList> listOf(model::Box box, std::vector<DrawOpRef> ops, uint32_t background = 0)
{
    return std::make_shared<const DrawList>(box, std::move(ops), background, QStringLiteral("s"));
}

// Paints into an image of imageSize, telling the painter the canvas is size.
template <class Painter>
QImage painted(const Painter& painter, QSize imageSize, QSizeF size = {})
{
    QImage image(imageSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter qp(&image);
    {
        Canvas canvas(qp);
        painter.paint(canvas, size.isEmpty() ? QSizeF(imageSize) : size);
    }
    qp.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

bool isGrey(QRgb p)
{
    return std::abs(qRed(p) - qGreen(p)) <= 1 && std::abs(qGreen(p) - qBlue(p)) <= 1;
}

} // namespace

TEST(PreviewPainters, SlidePreviewFitsTheWidthAndAsksPicturesAtDevicePixels)
{
    const auto wide = listOf({0, 0, 200, 100}, {rectOp(40, 40, 20, 20, kRed)}, 0xFFFFFFFF);
    const QImage half = painted(SlidePreviewPainter(wide, 1), QSize(100, 100));
    EXPECT_EQ(half.pixel(25, 25), kRed);
    EXPECT_EQ(half.pixel(10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(qAlpha(half.pixel(10, 60)), 0); // below the page

    // A page without width is shown at scale 1.
    const auto flat = listOf({0, 0, 0, 50}, {rectOp(10, 10, 10, 10, kRed)});
    EXPECT_EQ(painted(SlidePreviewPainter(flat, 1), QSize(40, 40)).pixel(15, 15), kRed);

    DrawImageSpec spec;
    spec.assetId = QStringLiteral("p");
    spec.width = 10;
    spec.height = 10;
    const auto withPicture = listOf({0, 0, 100, 100}, {DrawImage::make(std::nullopt, spec)});
    double askedWidth = 0;
    QImage green(2, 2, QImage::Format_ARGB32);
    green.fill(0xFF00FF00);
    const DrawListPainter document([&](const QString&, double w, double) {
        askedWidth = w;
        return green;
    });
    // 50 pixels for 100 points at device pixel ratio 2: one device pixel per point.
    const QImage master = painted(SlidePreviewPainter(withPicture, 2, document), QSize(50, 50));
    EXPECT_DOUBLE_EQ(askedWidth, 10);
    EXPECT_EQ(master.pixel(2, 2), 0xFF00FF00u);
    const QImage gallery = painted(SlidePreviewPainter(withPicture, 2), QSize(50, 50));
    EXPECT_EQ(qAlpha(gallery.pixel(2, 2)), 31); // the placeholder
}

TEST(PreviewPainters, EditorPreviewFitsTheBoxAtTheTopLeft)
{
    const auto list = listOf({0, 0, 500, 500}, {rectOp(100, 100, 200, 50, kRed)}, 0xFF0000FF);
    EXPECT_EQ(painted(EditorPreviewPainter(list, {100, 100, 0, 50}), QSize(100, 100)),
              painted(EditorPreviewPainter(list, {100, 100, -1, -1}), QSize(100, 100)));
    EXPECT_EQ(qAlpha(painted(EditorPreviewPainter(list, {100, 100, 0, 50}), QSize(100, 100)).pixel(50, 10)), 0);

    const QImage wide = painted(EditorPreviewPainter(list, {100, 100, 200, 50}), QSize(100, 100));
    EXPECT_EQ(wide.pixel(50, 10), kRed);
    EXPECT_EQ(wide.pixel(99, 24), kRed);
    EXPECT_EQ(qAlpha(wide.pixel(50, 30)), 0); // no background, nothing below the box
}

TEST(PreviewPainters, ExportPageIsFittedWithMarginsAndGreysAllButItsShadow)
{
    EXPECT_DOUBLE_EQ(ExportPagePainter::pageScale(100, 50, QSizeF(216, 216)), 2);
    EXPECT_DOUBLE_EQ(ExportPagePainter::pageScale(1e6, 1e6, QSizeF(216, 216)), 0.01);
    EXPECT_DOUBLE_EQ(ExportPagePainter::pageScale(1, 1, QSizeF(1e5, 1e5)), 100);

    const auto slide = listOf({0, 0, 40, 20}, {}, kRed);
    const auto lists = [&](int index) { return index == 0 ? slide : nullptr; };
    ExportPagePainter::Page page{100, 50, {{0, {10, 10, 40, 20}}, {7, {60, 10, 30, 15}}},
                                 {rectOp(10, 40, 80, 5, 0xFF00FF00)}};
    const QImage colour = painted(ExportPagePainter(lists, page, false, true, 0xFF0000FF, 1), QSize(216, 216));
    // The page runs from (8, 58) to (208, 158) at 2 pixels per point.
    EXPECT_EQ(colour.pixel(8 + 40, 58 + 40), kRed);
    EXPECT_EQ(colour.pixel(8 + 150, 58 + 34), 0xFFFFFFFFu); // a slot without a list stays white
    EXPECT_EQ(colour.pixel(8 + 100, 58 + 85), 0xFF00FF00u);  // the page's own ops
    // The frame of the second slot, half a point wide, straddles pixels 127 and 128.
    EXPECT_TRUE(isGrey(colour.pixel(8 + 120, 58 + 34)));
    EXPECT_LT(qRed(colour.pixel(8 + 120, 58 + 34)), 0xF0);
    EXPECT_GT(qBlue(colour.pixel(100, 161)), 0);             // the shadow below the page
    EXPECT_GT(qAlpha(colour.pixel(100, 161)), 0);

    const QImage grey = painted(ExportPagePainter(lists, page, true, false, 0xFF0000FF, 1), QSize(216, 216));
    EXPECT_TRUE(isGrey(grey.pixel(8 + 40, 58 + 40)));
    EXPECT_NEAR(qRed(grey.pixel(8 + 40, 58 + 40)), 0.2126 * 255, 1);
    EXPECT_NEAR(qRed(grey.pixel(8 + 100, 58 + 85)), 0.7152 * 255, 1);
    EXPECT_EQ(grey.pixel(8 + 120, 58 + 34), 0xFFFFFFFFu); // no frames asked for
    EXPECT_EQ(grey.pixel(100, 161), colour.pixel(100, 161));
}

TEST(PreviewPainters, RulerLabelsEverySecondOrTwoAndKeepsLabelsInside)
{
    gui_app::loadedRegistry();
    EXPECT_EQ(RulerPainter::labelStepMs(0.02), 2000);
    EXPECT_EQ(RulerPainter::labelStepMs(0.028), 1000);
    EXPECT_EQ(RulerPainter::labelStepMs(std::numeric_limits<double>::quiet_NaN()), 1000);

    RulerPainter::Spec spec;
    spec.pixelsPerMs = 0.1;
    spec.tickArgb = 0xFF000000;
    spec.labelStyle = {QStringLiteral("Pellavo Inter regular"), 10, 0xFF0000FF};
    spec.label = [](int ms) { return QString::number(ms / 1000) + QStringLiteral("s"); };
    spec.playheadMs = 250;
    // Painted as 100 pixels wide on a wider image: nothing may pass the canvas edge.
    const QImage ruler = painted(RulerPainter(spec), QSize(130, 30), QSizeF(100, 30));
    int labelRight = -1;
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 130; ++x)
            if (qBlue(ruler.pixel(x, y)) > 100 && qRed(ruler.pixel(x, y)) < 100)
                labelRight = std::max(labelRight, x);
    EXPECT_GE(labelRight, 95); // "1s" pulled left to end at the edge
    EXPECT_LE(labelRight, 99);
    // A half-second tick at alpha 0.6, one pixel wide across pixels 49 and 50, 4 tall.
    EXPECT_NEAR(qAlpha(ruler.pixel(49, 27)) + qAlpha(ruler.pixel(50, 27)), 153, 2);
    EXPECT_EQ(qAlpha(ruler.pixel(50, 24)), 0);
    EXPECT_GT(qAlpha(ruler.pixel(100 - 1, 24)), 0); // the whole second is 8 tall
    EXPECT_EQ(qRed(ruler.pixel(25, 5)), 255);    // the playhead

    // Labels only at every step, not at the half-second ticks between.
    for (const auto& [pixelsPerMs, labelled] :
         {std::pair{0.1, std::vector<int>{0, 1000}}, std::pair{0.02, std::vector<int>{0, 2000, 4000}}}) {
        std::vector<int> asked;
        RulerPainter::Spec counting = spec;
        counting.pixelsPerMs = pixelsPerMs;
        counting.label = [&asked](int ms) {
            asked.push_back(ms);
            return QString::number(ms / 1000) + QStringLiteral("s");
        };
        (void)painted(RulerPainter(counting), QSize(100, 30));
        EXPECT_EQ(asked, labelled) << "labels at " << pixelsPerMs << " pixels a millisecond";
    }

    // A scale that is not positive paints one tick instead of looping for ever.
    spec.pixelsPerMs = 0;
    const QImage still = painted(RulerPainter(spec), QSize(100, 30));
    EXPECT_GT(qAlpha(still.pixel(0, 25)), 0);
}

TEST(PreviewPainters, SizePreviewScalesOrKeepsTheOldSlide)
{
    const SizePreviewPainter scaled({9144000, 6858000}, {9144000, 5143500}, true, {});
    const auto fit = scaled.layout(QSizeF(200, 200));
    ASSERT_TRUE(fit);
    // e fits the larger old height into 200: 200 / 9144000 by the width.
    const double e = 200.0 / 9144000;
    EXPECT_NEAR(fit->slide.width(), 200, 1e-9);
    EXPECT_NEAR(fit->slide.height(), 5143500 * e, 1e-9);
    EXPECT_NEAR(fit->content.width(), 0.75 * 200, 1e-9);
    EXPECT_NEAR(fit->content.height(), 0.75 * 6858000 * e, 1e-9);
    EXPECT_NEAR(fit->content.center().x(), fit->slide.center().x(), 1e-9);
    EXPECT_NEAR(fit->content.center().y(), fit->slide.center().y(), 1e-9);

    const auto kept = SizePreviewPainter({9144000, 6858000}, {9144000, 5143500}, false, {}).layout(QSizeF(200, 200));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->content.topLeft(), kept->slide.topLeft());
    EXPECT_NEAR(kept->content.height(), 6858000 * e, 1e-9);
    EXPECT_GT(kept->content.bottom(), kept->slide.bottom());

    EXPECT_FALSE(SizePreviewPainter({0, 6858000}, {9144000, 5143500}, true, {}).layout(QSizeF(200, 200)));
}

TEST(PreviewPainters, SizePreviewsContentFrameHasSquareCorners)
{
    // Only the content's frame shows: its 1.5 px stroke runs from x = 24.25 and y = 43 outwards.
    const SizePreviewPainter scaled({9144000, 6858000}, {9144000, 5143500}, true, {0, 0, 0xFF3060C0});
    const auto fit = scaled.layout(QSizeF(200, 200));
    ASSERT_TRUE(fit);
    ASSERT_NEAR(fit->content.left(), 25, 1e-9);
    ASSERT_NEAR(fit->content.top(), 43.75, 1e-9);
    const QImage image = painted(scaled, QSize(200, 200));
    const int edge = qAlpha(image.pixel(24, 100));
    EXPECT_GT(edge, 150) << "the frame's outer pixel column";
    // A mitred corner covers its corner pixel at least as much as the edge covers its own; a bevel cuts it.
    EXPECT_GE(qAlpha(image.pixel(24, 43)), edge - 12) << "the frame's corner is cut, not square";
}

TEST(PreviewPainters, IconIsStrokedAtTheCanvasScale)
{
    const IconPainter icon(PathData::line(2, 12, 22, 12), 0xFF000000);
    // 48 x 32: scale 32 / 24, a line 2.67 pixels thick centred on y = 16.
    const QImage image = painted(icon, QSize(48, 32));
    EXPECT_EQ(qAlpha(image.pixel(16, 15)), 255);
    EXPECT_EQ(qAlpha(image.pixel(16, 16)), 255);
    EXPECT_EQ(qAlpha(image.pixel(16, 13)), 0);
    EXPECT_EQ(qAlpha(image.pixel(16, 18)), 0);
    EXPECT_GT(qAlpha(image.pixel(2, 16)), 0);   // the round cap before x = 2.67
    EXPECT_EQ(qAlpha(image.pixel(33, 16)), 0);  // nothing past 24 * 32 / 24 + cap
}

TEST(PreviewPainters, BodyTextIsPaintedFromTheLayoutThroughItsTransform)
{
    using namespace text_fixture;
    SlideTextLayouter layouter(gui_app::loadedRegistry());
    const auto layout = layouter.layoutBody(body({paragraph({run(QStringLiteral("Texto"))})}), 150, 40);
    ASSERT_FALSE(layout->runs().empty());
    const QImage at = painted(BodyTextPainter(layout, model::Affine::identity), QSize(200, 60));
    const QImage moved = painted(BodyTextPainter(layout, model::Affine::translation(10, 5)), QSize(200, 60));
    int inked = 0;
    for (int y = 0; y < 55; ++y)
        for (int x = 0; x < 190; ++x) {
            inked += qAlpha(at.pixel(x, y)) > 0;
            ASSERT_EQ(at.pixel(x, y), moved.pixel(x + 10, y + 5)) << x << "," << y;
        }
    EXPECT_GT(inked, 100);
    const QImage none = painted(BodyTextPainter(nullptr, model::Affine::identity), QSize(200, 60));
    EXPECT_EQ(none, painted(BodyTextPainter(layouter.layoutBody(body({}), 150, 40), model::Affine::identity),
                            QSize(200, 60)));
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(qAlpha(none.pixel(x, y)), 0);
}

} // namespace preview_painters_test
