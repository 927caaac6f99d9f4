/*
 * Checks a thumbnail box by its child geometry and by pixels grabbed from it: first without a
 * picture, where a skeleton fills the picture area, then with a red one, then with the same one
 * selected and dimmed. The plain grab also supplies the background colour for the dimmed blend, so
 * it comes before the marked one.
 */
#include "desktop/shared/slide_thumbnail_box.h"
#include "desktop/tests/desktop_support.h"
#include "ox_kit/progress/ox_progress.h"
#include "ox_kit/theme/ox_theme_palette.h"

#include <gtest/gtest.h>

namespace slide_thumbnail_box_test {

using namespace pellavo;
using namespace pellavo::desktop;

QImage solid(QColor colour)
{
    QImage image(32, 18, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

TEST(SlideThumbnailBox, FramesThePictureAndStandsASkeletonInWithoutOne)
{
    desktop::apptest::ensureGuiApp();
    SlideThumbnailBox box({.width = 160, .height = 90});
    // The frame takes 3 on each side: 160 - 2 * 3 = 154 wide, 90 - 2 * 3 = 84 high.
    EXPECT_EQ(box.pictureArea(), QRect(3, 3, 154, 84));
    ASSERT_TRUE(box.skeleton());
    EXPECT_EQ(box.skeleton()->geometry(), box.pictureArea());

    box.setProps({.picture = solid(Qt::red), .width = 160, .height = 90});
    EXPECT_EQ(box.skeleton(), nullptr);
    const QImage plain = box.grab().toImage();
    const QColor background = plain.pixelColor(0, 0);
    EXPECT_EQ(plain.pixelColor(80, 45), QColor(Qt::red));
    const QColor accent = ox::OxThemePalette::of(&box, false).accent.toQColor();
    EXPECT_NE(plain.pixelColor(1, 45), accent);

    box.setProps({.picture = solid(Qt::red), .width = 160, .height = 90, .selected = true, .dimmed = true});
    const QImage marked = box.grab().toImage();
    EXPECT_EQ(marked.pixelColor(1, 45), accent);
    // A hidden slide's picture shows at 45 % over what lies behind it.
    const QColor dimmed = marked.pixelColor(80, 45);
    // Pure red adds its full 0.45 here; its green is 0, so only the background's share is left
    // below.
    EXPECT_NEAR(dimmed.redF(), 0.45 + 0.55 * background.redF(), 0.02);
    EXPECT_NEAR(dimmed.greenF(), 0.55 * background.greenF(), 0.02);
}

} // namespace slide_thumbnail_box_test
