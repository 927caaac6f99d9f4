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
// The maker's drawings are this wide.
constexpr int kReferenceWidth = 1280;

using bench::Distance;
using bench::distance;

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

// The region limit fails what a person sees at once: faults planted in the
// maker's own pictures (places in its 1280 pixel wide drawings) stand over it,
// and a picture against itself measures nothing.
TEST(ReferenceDistance, TheRegionLimitFailsFaultsPlantedInTheMakersPictures)
{
    const QDir references(QStringLiteral(PELLAVO_SHARED_DATA "/odp-native/reference"));
    const struct {
        const char* picture;
        QRect area;
        QColor paint;
        const char* what;
    } cases[] = {
        {"Grey_Elegant-7.png", QRect(382, 476, 133, 39), Qt::black, "a light hatch drawn as a solid block"},
        {"Grey_Elegant-8.png", QRect(470, 50, 340, 55), Qt::white, "the title left out"},
        {"Grey_Elegant-3.png", QRect(147, 212, 171, 60), Qt::white, "the heading but its first letter left out"},
    };
    for (const auto& c : cases) {
        const QImage original(references.filePath(QString::fromLatin1(c.picture)));
        if (original.isNull())
            GTEST_SKIP() << "no maker's pictures at " << references.path().toStdString();
        QImage planted = original.convertToFormat(QImage::Format_RGB32);
        const double scale = planted.width() / 1280.0;
        QPainter painter(&planted);
        painter.fillRect(QRectF(c.area.x() * scale, c.area.y() * scale, c.area.width() * scale,
                                c.area.height() * scale),
                         c.paint);
        painter.end();
        EXPECT_GT(distance(planted, original).tile, kTileLimit) << c.what << ": " << distance(planted, original);
        EXPECT_EQ(distance(original, original).tile, 0.0) << c.picture;
    }
}

} // namespace reference_distance_test
