// Kind tiles: their width under the text scale and pictures painted from the
// stage's own poses at half-way.
#include "desktop/features/transitions/transition_kind_tile.h"

#include "desktop/features/properties/text_scale.h"
#include "desktop/tests/desktop_support.h"
#include "engine/stage/stage_transitions.h"
#include "model/transition/transition_kind.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>

#include <gtest/gtest.h>

namespace transition_kind_tile_test {

using namespace pellavo::desktop;

namespace {

constexpr QRgb kInk = 0xff000000;
constexpr QRgb kAccent = 0xff0000ff;

// The glyph at four times its size on white.
QImage glyphOf(const char* type)
{
    QImage image(192, 108, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(4, 4);
    TransitionGlyph{QString::fromLatin1(type), QColor::fromRgba(kInk), QColor::fromRgba(kAccent)}.paint(
        painter, QRectF(QPointF(0, 0), TransitionGlyph::kSize));
    return image;
}

// At fractions of the glyph.
QRgb at(const QImage& image, double fx, double fy)
{
    return image.pixel(int(fx * image.width()), int(fy * image.height()));
}

bool isAccent(QRgb c)
{
    return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60;
}

bool isWhite(QRgb c)
{
    return c == 0xffffffff;
}

} // namespace

TEST(TransitionKindTile, WidthFollowsTheTextScaleWithinBounds)
{
    apptest::ensureGuiApp();
    struct Row {
        double factor;
        int width;
    };
    for (const Row& row : {Row{1.0, 84}, Row{2.0, 132}, Row{1.25, 105}, Row{0.5, 84}, Row{3.0, 132}}) {
        TextScale::setSource([f = row.factor] { return f; });
        TransitionKindTile tile("push", "Push");
        EXPECT_EQ(tile.width(), row.width) << row.factor;
        EXPECT_EQ(tile.objectName(), "transition-type-push");
    }
    TextScale::setSource({});
}

// The picture sits in the middle of its tile: as much room on its left as on its right.
TEST(TransitionKindTile, ThePictureIsCentredInItsTile)
{
    apptest::ensureGuiApp();
    TransitionKindTile tile("none", "None");
    tile.resize(tile.sizeHint());
    const QImage shot = tile.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const qreal scale = shot.devicePixelRatio();
    // A line through the middle of the picture, above the label.
    const int y = int((4 + TransitionGlyph::kSize.height() / 2) * scale);
    // The tile's own colour is the commonest on the line; its 1 px border is left out.
    std::map<QRgb, int> counts;
    for (int x = 0; x < shot.width(); ++x)
        ++counts[shot.pixel(x, y)];
    const QRgb background =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    const int edge = int(std::ceil(scale));
    int left = -1, right = -1;
    for (int x = edge; x < shot.width() - edge; ++x)
        if (shot.pixel(x, y) != background) {
            if (left < 0)
                left = x;
            right = x;
        }
    ASSERT_GE(left, 0) << "no picture on the line";
    EXPECT_GT(right - left, TransitionGlyph::kSize.width() * scale / 2) << "the picture's frame spans the line";
    EXPECT_NEAR(left, shot.width() - 1 - right, 1.0 * scale) << left << " px on the left, " << shot.width() - 1 - right
                                                             << " on the right";
}

TEST(TransitionGlyph, NoneIsAFrameAndMorphItsSign)
{
    apptest::ensureGuiApp();
    const QImage none = glyphOf("none");
    EXPECT_FALSE(isWhite(at(none, 0.005, 0.5))); // the frame
    for (double fx : {0.1, 0.3, 0.5, 0.7, 0.9})
        EXPECT_TRUE(isWhite(at(none, fx, 0.5))) << fx;

    const QImage morph = glyphOf("morph");
    // The large square on the right is accent; the left is mostly bare.
    EXPECT_TRUE(isAccent(at(morph, 0.75, 0.45)));
    EXPECT_TRUE(isWhite(at(morph, 0.1, 0.2)));
    EXPECT_FALSE(isAccent(at(morph, 0.3, 0.66)));
}

TEST(TransitionGlyph, EveryOtherKindDrawsTheStagePosesAtHalfWay)
{
    apptest::ensureGuiApp();
    // Push left at half-way: the outgoing slide on the left half, the incoming on
    // the right half.
    const QImage push = glyphOf("push");
    EXPECT_TRUE(isAccent(at(push, 0.75, 0.5)));
    EXPECT_FALSE(isAccent(at(push, 0.25, 0.5)));
    EXPECT_FALSE(isWhite(at(push, 0.25, 0.5)));
    // Split horizontally outwards: the incoming band in the middle.
    const QImage split = glyphOf("split");
    EXPECT_TRUE(isAccent(at(split, 0.5, 0.5)));
    EXPECT_FALSE(isAccent(at(split, 0.5, 0.1)));
    // Fade half-way: both layers blended everywhere.
    const QImage fade = glyphOf("fade");
    const QRgb middle = at(fade, 0.5, 0.5);
    EXPECT_FALSE(isWhite(middle));
    EXPECT_FALSE(isAccent(middle));

    // Each picture is exactly the painter's frame drawn by drawLayer.
    for (const char* type : {"fade", "push", "wipe", "split", "reveal", "cover"}) {
        const auto frame = pellavo::engine::StageTransitions::builtIn().lookup(type)->frameAt(
            pellavo::model::TransitionKind::named(QString::fromLatin1(type))->defaultDirection, 0.5);
        QImage expected(192, 108, QImage::Format_ARGB32);
        expected.fill(Qt::white);
        {
            QPainter painter(&expected);
            painter.scale(4, 4);
            const QRectF rect(QPointF(0, 0), TransitionGlyph::kSize);
            TransitionGlyph{"none", QColor::fromRgba(kInk), QColor::fromRgba(kAccent)}.paint(painter, rect);
            QColor outgoing = QColor::fromRgba(kInk);
            outgoing.setAlphaF(0.25f);
            const auto& first = frame.incomingOnTop ? frame.outgoing : frame.incoming;
            const auto& second = frame.incomingOnTop ? frame.incoming : frame.outgoing;
            TransitionGlyph::drawLayer(painter, rect, first,
                                       frame.incomingOnTop ? outgoing : QColor::fromRgba(kAccent));
            TransitionGlyph::drawLayer(painter, rect, second,
                                       frame.incomingOnTop ? QColor::fromRgba(kAccent) : outgoing);
        }
        EXPECT_EQ(glyphOf(type), expected) << type;
    }
}

TEST(TransitionGlyph, AHiddenPoseDrawsNothing)
{
    apptest::ensureGuiApp();
    QImage image(48, 27, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const QRectF rect(0, 0, 48, 27);
    TransitionGlyph::drawLayer(painter, rect, pellavo::engine::StageLayerPose::gone(), Qt::red);
    TransitionGlyph::drawLayer(painter, rect, pellavo::engine::StageLayerPose{1, 0, 0, 1, QRectF(0, 0, 0, 1)},
                               Qt::red);
    painter.end();
    QImage white(48, 27, QImage::Format_ARGB32);
    white.fill(Qt::white);
    EXPECT_EQ(image, white);
}

} // namespace transition_kind_tile_test
