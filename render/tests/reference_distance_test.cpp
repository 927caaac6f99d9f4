// Decks another presentation program made from its own templates are drawn as that
// program draws them: every slide of the shared odp-native decks is compared with
// the maker's picture of it (reference/DECK-N.png). Both are laid on white, scaled
// to 400 x 225 and compared by the root mean square of the channel differences
// (0 same, 1 opposite), over the whole slide and over each tile of a 10 x 5 grid,
// where one object drawn wrong stands out while the slide's figure hardly moves.
// The decks are not part of the project: the tests skip when they are absent.
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/media/media_item.h"
#include "render/backends/draw_list_painter.h"
#include "render/pictures/picture_decoder.h"
#include "render/raster/slide_image_pool.h"
#include "render/raster/slide_raster.h"
#include "render/slide/slide_renderer.h"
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

constexpr int kWidth = 400;
constexpr int kHeight = 225;
constexpr int kColumns = 10;
constexpr int kRows = 5;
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

// The picture laid on white and scaled to the compared size, each pixel the
// mean of those it covers, as 8-bit RGB.
QImage flattened(const QImage& picture)
{
    QImage laid(picture.size(), QImage::Format_RGB32);
    laid.fill(Qt::white);
    QPainter painter(&laid);
    painter.drawImage(0, 0, picture);
    painter.end();
    return laid.scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

// The squared channel differences summed over a rectangle of two flattened pictures.
double squares(const QImage& x, const QImage& y, const QRect& area)
{
    double sum = 0;
    for (int row = area.top(); row <= area.bottom(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int column = area.left(); column <= area.right(); ++column) {
            const QRgb u = p[column];
            const QRgb v = q[column];
            for (const int d : {qRed(u) - qRed(v), qGreen(u) - qGreen(v), qBlue(u) - qBlue(v)})
                sum += (d / 255.0) * (d / 255.0);
        }
    }
    return sum;
}

struct Distance {
    double slide = 0;
    double tile = 0; // the tile that differs most
    QPoint at;       // its column and row
};

Distance distance(const QImage& a, const QImage& b)
{
    const QImage x = flattened(a);
    const QImage y = flattened(b);
    Distance out;
    out.slide = std::sqrt(squares(x, y, x.rect()) / (3.0 * kWidth * kHeight));
    constexpr int w = kWidth / kColumns;
    constexpr int h = kHeight / kRows;
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const double tile = std::sqrt(squares(x, y, QRect(column * w, row * h, w, h)) / (3.0 * w * h));
            if (tile > out.tile) {
                out.tile = tile;
                out.at = QPoint(column, row);
            }
        }
    return out;
}

std::ostream& operator<<(std::ostream& out, const Distance& d)
{
    return out << "slide " << d.slide << ", tile " << d.tile << " at column " << d.at.x() << " row " << d.at.y();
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
    const render::PictureDecoder::FontMapping fonts = render::PictureDecoder::registryFonts();

    std::map<double, QString> worst;
    std::multimap<double, QString> worstTiles;
    std::vector<double> figures;
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        auto actor = formats::DocumentActor::spawn();
        model::Presentation deck;
        ASSERT_NO_THROW(deck = actor->open(decks.filePath(name)).result.get().presentation);
        const auto picture = [&](const QString& id, double w, double h) -> render::ResolvedPicture {
            const auto item = deck.mediaItem(id);
            if (!item)
                return {};
            try {
                const QByteArray bytes = actor->readEntry(item->source().path).result.get();
                const int side = int(std::clamp(std::ceil(std::max(w, h)), 1.0, 4096.0));
                return {render::PictureDecoder::decode(bytes, side, fonts),
                        render::PictureDecoder::sourceSize(bytes).value_or(QSize())};
            } catch (const std::exception&) {
                return {};
            }
        };
        const render::DrawListPainter painter(picture);
        render::SlideRenderer renderer({}, layouter);
        int number = 0;
        for (const auto& slide : deck.slides()) {
            const QString slideName = QFileInfo(name).completeBaseName() + u'-' + QString::number(++number);
            const QImage reference(decks.filePath(QStringLiteral("reference/") + slideName + QStringLiteral(".png")));
            ASSERT_FALSE(reference.isNull()) << "no reference for " << slideName.toStdString();
            const render::DrawListRef list = renderer.renderSlide(deck, slide->id());
            const int height = render::SlideImagePool::heightFor(*list, reference.width());
            const QImage ours = render::rasterise(*list, painter, reference.width(), height);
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
