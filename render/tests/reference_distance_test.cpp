// Decks another presentation program made from its own templates are drawn as that
// program draws them: every slide of the shared odp-native decks is compared with
// the maker's picture of it (reference/DECK-N.png). Both are scaled to 400 x 225,
// laid on white, and compared by the root mean square of the channel differences
// (0 same, 1 opposite). The decks are not part of the project: the test skips
// when they are absent.
#include "bench/deck_drawings.h"
#include "bench/picture_distance.h"
#include "formats/actor/pptx_codec.h"
#include "render/text/slide_text_layouter.h"

#include "gui_app.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <iostream>
#include <map>

namespace reference_distance_test {

using namespace pellavo;

// Set from the figures of the decks as they draw now (median 0.013; the worst
// slide 0.074, a mirrored shape's gradient), above which a slide has lost
// something a person sees: text off its box, a background covered, a fill gone
// or drawn in another shape.
constexpr double kSlideLimit = 0.10;
constexpr double kMedianLimit = 0.035;
// The maker's drawings are this wide.
constexpr int kReferenceWidth = 1280;

using bench::pictureDistance;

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
            const double figure = pictureDistance(ours, reference);
            figures.push_back(figure);
            worst.emplace(figure, slideName);
            EXPECT_LE(figure, kSlideLimit) << slideName.toStdString() << " is drawn far from its maker's picture";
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
    std::cout << "\n";
}

} // namespace reference_distance_test
