// The pictures the font picker copies instead of drawing text again: one drawing
// per text, face, colour and size, in the face asked for, and new ones spread over
// frames.
#include "desktop/features/fonts/font_preview_cache.h"

#include "desktop/tests/desktop_support.h"
#include "render/fonts/bundled_fonts.h"
#include "render/fonts/face_renaming.h"

#include <QFontDatabase>

#include <gtest/gtest.h>

namespace font_preview_cache_test {

using pellavo::desktop::FontPreviewCache;
namespace apptest = pellavo::desktop::apptest;

namespace {

// A face of the program's assets registered under a family of its own.
QFont faceOf(const QString& asset, const QString& family)
{
    const QByteArray bytes = pellavo::render::AssetFontSource().load(asset);
    const int id = QFontDatabase::addApplicationFontFromData(pellavo::render::renameFontFace(bytes, family));
    EXPECT_GE(id, 0) << asset.toStdString();
    QFont font(family);
    font.setFamilies({family});
    font.setPixelSize(15);
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

FontPreviewCache::Text textIn(const QFont& font, QColor colour = Qt::black)
{
    return {.font = font, .text = QStringLiteral("Prévia Banco"), .size = QSize(200, 32), .colour = colour};
}

bool hasInk(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

} // namespace

TEST(FontPreviewCache, DrawsEachTextOnceInItsFaceAndOneNewPicturePerSpentFrame)
{
    apptest::ensureGuiApp();
    const QFont sans = faceOf(QStringLiteral("DMSans-Regular.ttf"), QStringLiteral("Cache Prova Sans"));
    const QFont carlito = faceOf(QStringLiteral("Carlito-Regular.ttf"), QStringLiteral("Cache Prova Carlito"));
    qint64 now = 1000;
    // No allowance beyond the one picture every frame may draw.
    FontPreviewCache cache([&] { return now; }, 0);

    const std::optional<QImage> first = cache.budgeted(textIn(sans));
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(hasInk(*first));
    EXPECT_EQ(first->size(), QSize(200, 32));
    EXPECT_EQ(cache.draws(), 1);

    // Drawn pictures come back whatever the frame has spent.
    const std::optional<QImage> again = cache.budgeted(textIn(sans));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->cacheKey(), first->cacheKey());
    EXPECT_FALSE(cache.budgeted(textIn(carlito)).has_value()) << "this frame has drawn its new picture";
    EXPECT_EQ(cache.draws(), 1);

    now += FontPreviewCache::kFrameMs;
    const std::optional<QImage> other = cache.budgeted(textIn(carlito));
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(cache.draws(), 2);
    EXPECT_NE(other->convertToFormat(QImage::Format_ARGB32), first->convertToFormat(QImage::Format_ARGB32))
        << "each text is drawn in its own face";

    // Another colour is another picture; the unbudgeted one draws within a spent frame.
    const QImage white = cache.picture(textIn(sans, Qt::white));
    EXPECT_EQ(cache.draws(), 3);
    EXPECT_NE(white.cacheKey(), first->cacheKey());
    EXPECT_EQ(cache.picture(textIn(sans)).cacheKey(), first->cacheKey());

    // A double-density screen gets a picture of twice the pixels, drawn for it.
    now += FontPreviewCache::kFrameMs;
    FontPreviewCache::Text dense = textIn(sans);
    dense.ratio = 2;
    const std::optional<QImage> sharp = cache.budgeted(dense);
    ASSERT_TRUE(sharp.has_value());
    EXPECT_EQ(sharp->size(), QSize(400, 64));
    EXPECT_EQ(sharp->devicePixelRatio(), 2);

    // A wrapped text breaks onto a second line; a single line keeps it empty.
    FontPreviewCache::Text longer{.font = sans,
                                  .text = QStringLiteral("Looking for the fonts on this computer"),
                                  .size = QSize(160, 60),
                                  .colour = Qt::black,
                                  .align = Qt::AlignLeft | Qt::AlignTop};
    const auto lowerHalfInked = [](const QImage& image) {
        return hasInk(image.copy(0, image.height() / 2 + 2, image.width(), image.height() / 2 - 2));
    };
    EXPECT_FALSE(lowerHalfInked(cache.picture(longer)));
    longer.wrap = true;
    EXPECT_TRUE(lowerHalfInked(cache.picture(longer)));
}

} // namespace font_preview_cache_test
