// Decks another presentation program made from its own templates are drawn as that
// program draws them: every slide of the shared odp-native decks is compared with
// the maker's picture of it (reference/DECK-N.png). Both are laid on white, scaled
// to 400 x 225 and compared by the root mean square of the channel differences
// (0 same, 1 opposite), over the whole slide and over each tile of a 10 x 5 grid,
// where one object drawn wrong stands out while the slide's figure hardly moves.
// The decks are not part of the project: the tests skip when they are absent.
#include "bench/deck_drawings.h"
#include "bench/picture_distance.h"
#include "formats/actor/pptx_codec.h"
#include "render/text/slide_text_layouter.h"

#include "gui_app.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>

namespace reference_distance_test {

using namespace pellavo;

namespace {

// Set from the figures of the decks as they drew (median 0.013), above which a
// slide has lost something a person sees: text off its box, a background
// covered, a fill gone or drawn in another shape.
constexpr double kSlideLimit = 0.10;
constexpr double kMedianLimit = 0.035;
// Set from faults planted in the maker's own pictures (see the test below): a
// light hatch drawn as a solid block of its lines' colour measures 0.46 in its
// tile, a heading or a title line left out 0.21 to 0.31. A line of small grey
// body text left out measures about 0.06, as much as a substituted face's
// other widths do; no limit on these tiles tells the two apart.
constexpr double kTileLimit = 0.20;
// The share of a tile's pixels that are an edge in one drawing alone. Faults
// planted in the maker's pictures stand at 0.059 and over (a short line or word
// moved or left out 0.059 to 0.071, a line of 12 to 18 pt body text left out
// 0.073 to 0.126, a light hatch drawn as a solid block 0.108, a title or heading
// 0.17); the same pictures moved by up to six pixels at 1280 wide or softened
// measure 0.026 at most, moved by nine 0.032.
constexpr double kStructureLimit = 0.045;
// The maker's drawings are this wide.
constexpr int kReferenceWidth = 1280;

using bench::Distance;
using bench::distance;

// One of the maker's pictures of the odp-native decks as 32-bit RGB; null when
// the decks are absent.
QImage makersPicture(const char* name)
{
    const QImage picture(QStringLiteral(PELLAVO_SHARED_DATA "/odp-native/reference/") + QString::fromLatin1(name));
    return picture.isNull() ? picture : picture.convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST(ReferenceDistance, MakersTemplateDecksDrawAsTheirMakerDrawsThem)
{
    const QDir decks(QStringLiteral(PELLAVO_SHARED_DATA "/odp-native"));
    const QStringList files = decks.entryList({QStringLiteral("*.odp")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        GTEST_SKIP() << "no maker's decks at " PELLAVO_SHARED_DATA "/odp-native";
    formats::installFormatCodecs();
    render::FontRegistry& registry = gui_app::loadedRegistry();
    render::SlideTextLayouter layouter(registry);

    std::map<double, QString> worst;
    std::multimap<double, QString> worstTiles;
    std::vector<double> figures;
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        std::vector<QImage> drawn;
        ASSERT_NO_THROW(drawn = bench::drawnSlides(decks.filePath(name), layouter, kReferenceWidth));
        int number = 0;
        for (const QImage& ours : drawn) {
            const QString slideName = QFileInfo(name).completeBaseName() + u'-' + QString::number(++number);
            const QImage reference(decks.filePath(QStringLiteral("reference/") + slideName + QStringLiteral(".png")));
            ASSERT_FALSE(reference.isNull()) << "no reference for " << slideName.toStdString();
            const Distance figure = distance(ours, reference);
            figures.push_back(figure.slide);
            worst.emplace(figure.slide, slideName);
            worstTiles.emplace(figure.tile, slideName);
            EXPECT_LE(figure.slide, kSlideLimit)
                << slideName.toStdString() << " is drawn far from its maker's picture: " << figure;
            EXPECT_LE(figure.tile, kTileLimit)
                << slideName.toStdString() << " has a region drawn unlike its maker's picture: " << figure;
            EXPECT_LE(figure.structure, kStructureLimit)
                << slideName.toStdString() << " has a region whose lines or words are not its maker's: " << figure;
        }
        EXPECT_EQ(QDir(decks.filePath(QStringLiteral("reference")))
                      .entryList({QFileInfo(name).completeBaseName() + QStringLiteral("-*.png")})
                      .size(),
                  number)
            << "a slide of the maker's drawing is missing from ours";
    }
    ASSERT_FALSE(figures.empty());
    std::vector<double> sorted = figures;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    EXPECT_LE(median, kMedianLimit);
    std::cout << "slides " << n << ", median " << median << ", over 0.10: "
              << std::count_if(sorted.begin(), sorted.end(), [](double v) { return v > 0.10; }) << ", worst";
    int shown = 0;
    for (auto it = worst.rbegin(); it != worst.rend() && shown < 3; ++it, ++shown)
        std::cout << " " << it->second.toStdString() << " " << it->first;
    std::cout << "; worst tiles";
    shown = 0;
    for (auto it = worstTiles.rbegin(); it != worstTiles.rend() && shown < 3; ++it, ++shown)
        std::cout << " " << it->second.toStdString() << " " << it->first;
    std::cout << "\n";
}

// The region limits fail what a person sees at once: faults planted in the
// maker's own pictures (places in its 1280 pixel wide drawings) stand over the
// structure limit, the larger ones over the tile's too, and a picture against
// itself measures nothing.
TEST(ReferenceDistance, TheRegionLimitsFailFaultsPlantedInTheMakersPictures)
{
    // Painted over with paint, or where paint is invalid with the colour the
    // picture has at ground; moved by shift when it is not null.
    const struct {
        const char* picture;
        QRect area;
        QColor paint;
        QPoint ground;
        QPoint shift;
        bool byTile; // the tile's own limit fails it too
        const char* what;
    } cases[] = {
        {"Grey_Elegant-7.png", QRect(382, 476, 133, 39), Qt::black, {}, {}, true,
         "a light hatch drawn as a solid block"},
        {"Grey_Elegant-8.png", QRect(470, 50, 340, 55), Qt::white, {}, {}, true, "the title left out"},
        {"Grey_Elegant-3.png", QRect(147, 212, 171, 60), Qt::white, {}, {}, true,
         "the heading but its first letter left out"},
        {"Grey_Elegant-7.png", QRect(553, 343, 420, 36), {}, {545, 360}, {}, false,
         "a line of 18 pt body text left out"},
        {"Grey_Elegant-7.png", QRect(553, 263, 395, 36), {}, {545, 360}, {}, false,
         "the first line of 18 pt body text left out"},
        {"Candy-3.png", QRect(740, 489, 330, 24), {}, {700, 470}, {}, false, "a line of small body text left out"},
        {"Grey_Elegant-7.png", QRect(556, 440, 128, 30), {}, {545, 360}, {}, false, "a short line left out"},
        {"Grey_Elegant-7.png", QRect(556, 440, 128, 30), {}, {545, 360}, {160, 0}, false,
         "a short line drawn further along"},
        {"Grey_Elegant-7.png", QRect(878, 263, 70, 36), {}, {545, 360}, {100, 80}, false,
         "a word drawn at the end of another line"},
    };
    for (const auto& c : cases) {
        const QImage original = makersPicture(c.picture);
        if (original.isNull())
            GTEST_SKIP() << "no maker's pictures";
        ASSERT_EQ(original.width(), kReferenceWidth) << c.picture;
        QImage planted = original;
        const QImage moved = planted.copy(c.area);
        QPainter painter(&planted);
        painter.fillRect(c.area, c.paint.isValid() ? c.paint : planted.pixelColor(c.ground));
        if (!c.shift.isNull())
            painter.drawImage(c.area.topLeft() + c.shift, moved);
        painter.end();
        const Distance figure = distance(planted, original);
        EXPECT_GT(figure.structure, kStructureLimit) << c.what << ": " << figure;
        if (c.byTile) {
            EXPECT_GT(figure.tile, kTileLimit) << c.what << ": " << figure;
        }
        const Distance same = distance(original, original);
        EXPECT_EQ(same.tile, 0.0) << c.picture;
        EXPECT_EQ(same.structure, 0.0) << c.picture;
    }
}

// What a correct drawing differs by passes the structure limit: the whole
// picture moved by a few pixels (at 1280 wide), or softened as another
// rasteriser's anti-aliasing softens it.
TEST(ReferenceDistance, TheStructureLimitPassesPicturesMovedOrSoftened)
{
    const struct {
        const char* picture;
        QPoint shift;
        bool soften;
    } cases[] = {
        {"Grey_Elegant-7.png", {1, 0}, false}, {"Grey_Elegant-7.png", {2, 1}, false},
        {"Grey_Elegant-7.png", {6, 3}, false}, {"Candy-3.png", {3, 0}, false},
        {"Candy-3.png", {0, 6}, false},        {"Grey_Elegant-3.png", {2, 2}, false},
        {"Grey_Elegant-7.png", {}, true},      {"Candy-3.png", {}, true},
    };
    for (const auto& c : cases) {
        const QImage original = makersPicture(c.picture);
        if (original.isNull())
            GTEST_SKIP() << "no maker's pictures";
        QImage changed = original;
        if (c.soften) {
            // Each pixel the mean of itself and its four neighbours.
            const QImage from = changed;
            for (int y = 1; y + 1 < from.height(); ++y)
                for (int x = 1; x + 1 < from.width(); ++x) {
                    int sum[3] = {0, 0, 0};
                    for (const QPoint p : {QPoint(x, y), QPoint(x - 1, y), QPoint(x + 1, y), QPoint(x, y - 1),
                                           QPoint(x, y + 1)}) {
                        const QRgb v = from.pixel(p);
                        sum[0] += qRed(v);
                        sum[1] += qGreen(v);
                        sum[2] += qBlue(v);
                    }
                    changed.setPixel(x, y, qRgb(sum[0] / 5, sum[1] / 5, sum[2] / 5));
                }
        } else {
            // Moved right and down, the edge it leaves filled with the picture's own.
            const QImage from = changed;
            QPainter painter(&changed);
            painter.drawImage(c.shift, from);
            painter.end();
        }
        const Distance figure = distance(changed, original);
        EXPECT_LE(figure.structure, kStructureLimit) << c.picture << " moved by " << c.shift.x() << ","
                                                     << c.shift.y() << (c.soften ? " softened" : "") << ": "
                                                     << figure;
    }
}

} // namespace reference_distance_test
