// Decks another presentation program made from its own templates are drawn as that
// program draws them: every slide of the shared odp-native decks is compared with
// the maker's picture of it (reference/DECK-N.png). Both are scaled to 400 x 225,
// laid on white, and compared by the root mean square of the channel differences
// (0 same, 1 opposite). The decks are not part of the project: the test skips
// when they are absent.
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

constexpr int kWidth = 400;
constexpr int kHeight = 225;
// Set from the figures of the decks as they draw now (median 0.013; the worst
// slide 0.074, a mirrored shape's gradient), above which a slide has lost
// something a person sees: text off its box, a background covered, a fill gone
// or drawn in another shape.
constexpr double kSlideLimit = 0.10;
constexpr double kMedianLimit = 0.035;

// The picture scaled to the compared size and laid on white, as 8-bit RGB.
QImage flattened(const QImage& picture)
{
    QImage out(kWidth, kHeight, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, kWidth, kHeight), picture);
    painter.end();
    return out;
}

double distance(const QImage& a, const QImage& b)
{
    const QImage x = flattened(a);
    const QImage y = flattened(b);
    double sum = 0;
    for (int row = 0; row < kHeight; ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int column = 0; column < kWidth; ++column) {
            const QRgb u = p[column];
            const QRgb v = q[column];
            for (const int d : {qRed(u) - qRed(v), qGreen(u) - qGreen(v), qBlue(u) - qBlue(v)})
                sum += (d / 255.0) * (d / 255.0);
        }
    }
    return std::sqrt(sum / (3.0 * kWidth * kHeight));
}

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
            const double figure = distance(ours, reference);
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
