#include "render/backends/draw_list_painter.h"
#include "render/backends/shape_preview_painter.h"

#include "model/geometry/path_data.h"
#include "model/tests/other_thread.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <thread>

namespace shape_preview_test {

using namespace pellavo;
using namespace pellavo::render;

namespace {

QImage preview(const QString& preset, model::ShapeCategory category)
{
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    ShapePreviewPainter(model::GalleryShape{preset, category}, QColor(0, 0, 255)).paint(painter, QSizeF(40, 40));
    painter.end();
    return image;
}

} // namespace

TEST(ShapePreview, FilledShapesAreTintedAndLineShapesOnlyStroked)
{
    const QImage rect = preview(QStringLiteral("rect"), model::ShapeCategory::basic);
    EXPECT_NEAR(qAlpha(rect.pixel(20, 20)), 0.18 * 255, 2); // the faint fill
    EXPECT_GT(qAlpha(rect.pixel(0, 20)), 200);              // the full-colour edge

    const QImage asLine = preview(QStringLiteral("rect"), model::ShapeCategory::lines);
    EXPECT_EQ(qAlpha(asLine.pixel(20, 20)), 0);
    EXPECT_GT(qAlpha(asLine.pixel(0, 20)), 200);
}

TEST(ShapePreview, LineIsDrawnAsTheStraightConnector)
{
    const QImage line = preview(QStringLiteral("line"), model::ShapeCategory::lines);
    EXPECT_GT(qAlpha(line.pixel(20, 20)), 100); // on the diagonal
    EXPECT_EQ(qAlpha(line.pixel(35, 5)), 0);    // off it
    EXPECT_EQ(line, preview(QStringLiteral("straightConnector1"), model::ShapeCategory::lines));
}

TEST(DrawListPainter, UiPathIsKeptPerCommandListAndThread)
{
    const auto path = model::PathData::rect(0, 0, 10, 20);
    const auto copy = path; // the same command list
    const auto first = DrawListPainter::uiPathOf(path);
    EXPECT_EQ(DrawListPainter::uiPathOf(copy), first);
    EXPECT_EQ(first->boundingRect(), QRectF(0, 0, 10, 20));
    EXPECT_EQ(first->elementCount(), 5); // move, three lines, and the close back to the start
    // An equal list made anew is another object with its own path.
    EXPECT_NE(DrawListPainter::uiPathOf(model::PathData::rect(0, 0, 10, 20)), first);
    EXPECT_TRUE(DrawListPainter::uiPathOf(model::PathData())->isEmpty());
    // Another thread paints its own path object for the same list, equal in content.
    std::shared_ptr<const QPainterPath> elsewhere;
    pellavo::test::onAnotherThread([&] { elsewhere = DrawListPainter::uiPathOf(copy); });
    ASSERT_TRUE(elsewhere);
    EXPECT_NE(elsewhere, first);
    EXPECT_EQ(*elsewhere, *first);
    EXPECT_EQ(DrawListPainter::uiPathOf(path), first);
}

} // namespace shape_preview_test
