/*
 * Painters draw into small transparent images whose pixels are then read back, and the dashed
 * border's path is also compared as geometry. The dash test turns one row of pixels into runs and
 * checks their starts and lengths. The strip test reads single pixels for border, slash and fill,
 * then the colours picked for each state.
 */
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/painters/ux_painters.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include <vector>

namespace ux_painters_test {

using namespace pellavo::ox;
using namespace pellavo::ux;

// Works with any type that has a matching `paint`. The image starts fully transparent, so an alpha
// of 0 afterwards means that nothing visible was drawn there.
QImage paintedBy(auto painter, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    painter.paint(p, QSizeF(size));
    return image;
}

// Runs of stroke pixels along the top edge (y = 2) from x = 10: {start, length}.
std::vector<std::pair<int, int>> runsOnTop(const QImage& image, QColor stroke)
{
    std::vector<std::pair<int, int>> runs;
    // Ten pixels are left out at either end to stay clear of the rounded corners.
    for (int x = 10; x < image.width() - 10; ++x) {
        // The colour must match exactly, so a pixel only partly covered by the stroke ends a run.
        if (image.pixelColor(x, 2) != stroke) {
            continue;
        }
        // The last run ends just before x, so this pixel makes it longer; otherwise a new run
        // starts.
        if (!runs.empty() && runs.back().first + runs.back().second == x) {
            ++runs.back().second;
        } else {
            runs.push_back({x, 1});
        }
    }
    return runs;
}

TEST(Painters, DashesOfSixAndGapsOfFourStartAtTheOutlineStartWhateverTheLap)
{
    const OxColor stroke = OxColor::fromArgb(0xFF0055CC);
    const UxDashedBorderPainter border{stroke, OxColor::fromArgb(0x00000000)};
    // Laps of different lengths: the pattern is not stretched to fit either.
    for (const QSize size : {QSize(120, 60), QSize(125, 61)}) {
        const auto runs = runsOnTop(paintedBy(border, size), stroke.toQColor());
        // Stops the test here if there are too few runs, since the loop below indexes five of
        // them.
        ASSERT_GE(runs.size(), 5u) << size.width();
        for (size_t i = 0; i < 5; ++i) {
            // A dash of 6 and a gap of 4 repeat every 10 px, so the runs start at 10, 20, 30, 40
            // and 50 for both sizes.
            EXPECT_EQ(runs[i].first, 10 + 10 * static_cast<int>(i)) << size.width();
            EXPECT_EQ(runs[i].second, 6) << size.width();
        }
    }
    // The lap ends with a short dash where it cannot hold a whole one.
    const double lap = UxDashedBorderPainter::outline(QSizeF(125, 61)).length();
    // What remains of the lap after its whole periods of 10. Between 0 and 6 it ends inside a dash
    // and not in a gap.
    const double last = lap - 10 * std::floor(lap / 10);
    EXPECT_GT(last, 0);
    EXPECT_LT(last, 6);
}

// The dashed border runs round a rectangle inset by its width's margin, each
// corner a quarter circle: the same area as the engine's own rounded rectangle.
TEST(Painters, TheDashedBorderIsARoundedRectangleWithFourEqualCorners)
{
    for (const QSizeF size : {QSizeF(120, 60), QSizeF(40, 13), QSizeF(300, 200)}) {
        SCOPED_TRACE(::testing::Message() << size.width() << " x " << size.height());
        const QPainterPath outline = UxDashedBorderPainter::outline(size);
        const QRectF r = QRectF(QPointF(0, 0), size).adjusted(UxDashedBorderPainter::kInset, UxDashedBorderPainter::kInset,
                                                              -UxDashedBorderPainter::kInset, -UxDashedBorderPainter::kInset);
        // The radius is limited to half the shorter side, so that two corners never overlap on a
        // small rectangle.
        const double k = std::min({UxDashedBorderPainter::kRadius, r.width() / 2, r.height() / 2});
        QPainterPath rounded;
        rounded.addRoundedRect(r, k, k);
        int differing = 0;
        // Samples lie at the centres of half-pixel cells; 120 x 60 gives 240 x 120 = 28800 of
        // them. A few may differ, because the two paths need not trace their corners with
        // identical curves.
        for (double y = 0.25; y < size.height(); y += 0.5)
            for (double x = 0.25; x < size.width(); x += 0.5)
                differing += outline.contains(QPointF(x, y)) != rounded.contains(QPointF(x, y));
        EXPECT_LE(differing, 4) << "points inside one and not the other";
        EXPECT_EQ(outline.boundingRect(), r);
    }
}

TEST(Painters, TheColourStripShowsItsBorderAlwaysAndTheSlashOnlyWithoutAColour)
{
    const auto& palette = OxThemePalette::standardLight();
    const QSize size(20, 4);
    // Alpha 0 is still a colour and gets no slash; only an absent one does.
    const auto transparent = UxColorStripPainter::forButton(palette, OxColor::fromArgb(0x00FF0000), true);
    const auto none = UxColorStripPainter::forButton(palette, std::nullopt, true);
    const auto red = UxColorStripPainter::forButton(palette, OxColor::fromArgb(0xFFFF0000), true);

    const QImage clear = paintedBy(transparent, size);
    EXPECT_GT(clear.pixelColor(10, 0).alpha(), 0);  // border
    EXPECT_EQ(clear.pixelColor(10, 2).alpha(), 0);  // nothing inside, no slash
    const QImage slashed = paintedBy(none, size);
    // The same inner pixel that was empty for the transparent colour is now crossed by the slash.
    EXPECT_GT(slashed.pixelColor(10, 2).alpha(), 0);
    const QImage filled = paintedBy(red, size);
    EXPECT_EQ(filled.pixelColor(10, 2), QColor(255, 0, 0));

    // The last argument of `forButton` sets the strength: the border has alpha 0.35 with true and
    // 0.2 with false, where an opaque red also drops to 0.4.
    EXPECT_DOUBLE_EQ(none.border.a, 0.35);
    EXPECT_DOUBLE_EQ(UxColorStripPainter::forButton(palette, std::nullopt, false).border.a, 0.2);
    EXPECT_DOUBLE_EQ(UxColorStripPainter::forButton(palette, OxColor::fromArgb(0xFFFF0000), false).color->a, 0.4);
    // In high contrast the border is the palette's foreground itself, even with false, and is not
    // faded to 0.2.
    EXPECT_EQ(UxColorStripPainter::forButton(OxThemePalette::highContrastPalette(), std::nullopt, false).border,
              OxThemePalette::highContrastPalette().foreground);
}

} // namespace ux_painters_test
