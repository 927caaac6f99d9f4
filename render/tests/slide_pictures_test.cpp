/*
 * Checks how draw lists and bare runs of ops are recorded into replayable pictures and when a
 * recording is reused. The helpers build small lists on a 100 × 50 page and replay a picture into
 * an image, so that tests can compare either picture identity and the recording count, or actual
 * pixels. Reuse depends on the scale rounded up to a power of two and, for content that images
 * could alter, on whether images have changed since the recording.
 */
#include "render/backends/slide_pictures.h"
#include "render/canvas/canvas.h"
#include "render/drawlist/draw_fill.h"
#include "render/drawlist/draw_group.h"
#include "render/drawlist/draw_image.h"
#include "render/drawlist/draw_list.h"
#include "render/drawlist/draw_path.h"
#include "render/drawlist/draw_text.h"
#include "render/raster/slide_raster.h"
#include "render/tests/gui_app.h"

#include "model/geometry/path_data.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace slide_pictures_test {

using namespace pellavo;
using namespace pellavo::render;
using model::PathData;

namespace {

DrawOpRef square(double x, double y, double side, uint32_t argb)
{
    return DrawPath::make(QString(), PathData::rect(x, y, side, side), SolidFill::make(argb));
}

DrawOpRef picture(const QString& id)
{
    DrawImageSpec spec;
    spec.assetId = id;
    spec.width = 10;
    spec.height = 10;
    return DrawImage::make(std::nullopt, spec);
}

std::shared_ptr<const DrawList> listOf(std::vector<DrawOpRef> ops, uint32_t background = 0xFFFFFFFF)
{
    return std::make_shared<const DrawList>(model::Box{0, 0, 100, 50}, std::move(ops), background,
                                            QStringLiteral("s"));
}

// Replays onto a canvas filled with one colour. The default of 0 is fully transparent, so any
// pixel the picture leaves unpainted keeps alpha 0.
QImage replayed(const CanvasPicture& picture, int width, int height, uint32_t under = 0)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromRgba(under));
    QPainter qp(&image);
    {
        Canvas canvas(qp);
        picture.playback(canvas);
    }
    return image;
}

} // namespace

TEST(SlidePictures, ScalesQuantiseUpToPowersOfTwo)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The lowest result is 0.001953125, which is 1/512: zero, negative, NaN and smaller scales
    // such as 0.001 all land there. Exact comparison works because powers of two have exact double
    // values.
    const std::pair<double, double> cases[] = {
        {1.0, 1.0}, {1.01, 2.0}, {1.5, 2.0}, {2.0, 2.0}, {0.3, 0.5}, {3.0, 4.0},
        {0.0, 0.001953125}, {-4.0, 0.001953125}, {0.001, 0.001953125}, {nan, 0.001953125},
    };
    for (const auto& [scale, expected] : cases)
        EXPECT_EQ(quantizeScale(scale), expected) << scale;
}

TEST(SlidePictures, ListsAreRecordedOncePerPowerOfTwoAndReplaceTheirOldPicture)
{
    SlidePictures pictures;
    const auto list = listOf({square(10, 10, 20, 0xFFFF0000)});
    const auto first = pictures.recordList(list, 1.2);
    // 1.2 and 1.9 both round up to 2, so the second call returns the same picture; 2.1 below
    // rounds up to 4 and forces a new one.
    EXPECT_EQ(pictures.recordList(list, 1.9), first);
    EXPECT_EQ(pictures.recordings(), 1);

    // A weak pointer observes the owners without adding one, so a count of 1 later means that only
    // the variable first is left.
    const std::weak_ptr<const CanvasPicture> old = first;
    const auto sharper = pictures.recordList(list, 2.1);
    EXPECT_NE(sharper, first);
    EXPECT_EQ(pictures.recordings(), 2);
    // The entry at 2.0 let go of its picture; only this test still holds it.
    EXPECT_EQ(old.use_count(), 1);
}

TEST(SlidePictures, NewPicturesRerecordOnlyWhatCanDiffer)
{
    SlidePictures pictures;
    const auto plain = listOf({square(10, 10, 20, 0xFFFF0000)});
    const auto withPicture = listOf({picture(QStringLiteral("img"))});
    // The run has the same ops as the plain list, with no picture among them, yet it is recorded
    // again after an image change, while the plain list keeps its recording.
    const OpsRef run = std::make_shared<const std::vector<DrawOpRef>>(plain->ops);
    const auto plainPicture = pictures.recordList(plain, 1);
    const auto picturePicture = pictures.recordList(withPicture, 1);
    const auto runPicture = pictures.recordOps(run, 1);
    EXPECT_EQ(pictures.recordings(), 3);
    EXPECT_EQ(pictures.recordOps(run, 1), runPicture);
    EXPECT_EQ(pictures.recordings(), 3);

    EXPECT_EQ(pictures.imagesChanged(), 0);
    EXPECT_EQ(pictures.generation(), 1);
    EXPECT_EQ(pictures.recordList(plain, 1), plainPicture);
    EXPECT_NE(pictures.recordList(withPicture, 1), picturePicture);
    EXPECT_NE(pictures.recordOps(run, 1), runPicture);
    // Three first recordings plus the picture list and the run make 5; the plain list added none.
    EXPECT_EQ(pictures.recordings(), 5);
}

TEST(SlidePictures, RunsNeverPaintTheBackgroundAndReplaysMatchDirectPainting)
{
    gui_app::loadedRegistry();
    DrawTextRun text;
    text.text = QStringLiteral("Ab");
    text.x = 40;
    text.baselineY = 30;
    text.family = QStringLiteral("Pellavo Inter regular");
    text.size = 18;
    text.argb = 0xFF203040;
    const auto shadowed = DrawGroup::make(std::nullopt, std::vector<DrawOpRef>{square(5, 5, 20, 0xFF00AA00)},
                                          std::nullopt, 0.6, std::nullopt, DrawShadow{0x80000000, 4, 3, 3});
    const auto list = listOf(
        {shadowed, DrawText::make(std::nullopt, {text}, model::Affine::identity), picture(QStringLiteral("p"))},
        0xFFFFEEDD);

    SlidePictures pictures;
    // The page is 100 × 50 units, so this size paints at scale 1, the same scale as the recordings
    // it is compared with.
    const QImage direct = rasterise(*list, pictures.painter(), 100, 50);
    EXPECT_EQ(replayed(*pictures.recordList(list, 1), 100, 50), direct);

    const auto ops = std::make_shared<const std::vector<DrawOpRef>>(list->ops);
    const auto runPicture = pictures.recordOps(ops, 1);
    EXPECT_EQ(qAlpha(replayed(*runPicture, 100, 50).pixel(95, 45)), 0); // no background
    // Laying the list's own background under the run gives the direct result, so the background is
    // the sole difference between the two.
    EXPECT_EQ(replayed(*runPicture, 100, 50, 0xFFFFEEDD), direct);
}

TEST(SlidePictures, OpsBoundsUniteFromTheFirstOp)
{
    // Neither square touches x = 0, so a union begun from an empty box at the origin would pull
    // the left edge to 0 and fail the check on x.
    const std::vector<DrawOpRef> ops{square(10, 10, 10, 0xFF000000), square(40, 0, 5, 0xFF000000)};
    const model::Box box = opsBounds(ops);
    const model::Box expected = ops[0]->bounds().unionWith(ops[1]->bounds());
    EXPECT_EQ(box, expected);
    EXPECT_DOUBLE_EQ(box.x, ops[0]->bounds().x);
    EXPECT_DOUBLE_EQ(box.x + box.width, ops[1]->bounds().x + ops[1]->bounds().width);
}

} // namespace slide_pictures_test
