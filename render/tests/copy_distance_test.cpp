// A deck another program made, saved by Save As in the other format and opened
// again, is drawn as the original is drawn: every slide of the shared PPTX corpus
// saved as ODP, drawn beside the original's drawing and compared at 400 x 225 on
// white (bench/picture_distance.h). The decks are not part of the project: the
// test skips when they are absent.
#include "bench/deck_drawings.h"
#include "bench/picture_distance.h"
#include "formats/actor/pptx_codec.h"
#include "render/text/slide_text_layouter.h"

#include "gui_app.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <iostream>
#include <vector>

namespace copy_distance_test {

using namespace pellavo;

// A slide further than this from the original has lost what a person sees at a
// glance: lines closed up by a tenth on a slide of text, a block of text moved by
// a line, a table's rows shortened.
constexpr double kSlideLimit = 0.10;

TEST(OtherFormatCopy, PptxCorpusSavedAsOdpDrawsAsTheOriginal)
{
    const QDir decks(QStringLiteral(PELLAVO_SHARED_DATA "/pptx-corpus"));
    const QStringList files = decks.entryList({QStringLiteral("*.pptx")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        GTEST_SKIP() << "no decks at " PELLAVO_SHARED_DATA "/pptx-corpus";
    formats::installFormatCodecs();
    render::SlideTextLayouter layouter(gui_app::loadedRegistry());
    QTemporaryDir copies;
    ASSERT_TRUE(copies.isValid());

    std::vector<double> figures;
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        std::vector<QImage> original;
        std::vector<QImage> copy;
        ASSERT_NO_THROW(original = bench::drawnSlides(decks.filePath(name), layouter, 1280));
        ASSERT_NO_THROW(copy = bench::drawnSlides(bench::savedCopy(decks.filePath(name), QStringLiteral("odp"),
                                                                   copies.path()),
                                                  layouter, 1280));
        ASSERT_EQ(copy.size(), original.size());
        for (size_t n = 0; n < original.size(); ++n) {
            const double figure = bench::distance(original[n], copy[n]).slide;
            figures.push_back(figure);
            EXPECT_LE(figure, kSlideLimit) << "slide " << n + 1 << " of the copy is drawn far from the original";
        }
    }
    ASSERT_FALSE(figures.empty());
    std::sort(figures.begin(), figures.end());
    std::cout << "slides " << figures.size() << ", median " << figures[figures.size() / 2] << ", worst "
              << figures.back() << "\n";
}

} // namespace copy_distance_test
