#include "render/backends/draw_list_painter.h"
#include "render/backends/shaped_text_cache.h"
#include "render/drawlist/draw_list.h"
#include "render/drawlist/draw_text.h"
#include "render/raster/slide_raster.h"
#include "render/tests/gui_app.h"

#include "model/geometry/affine.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>

namespace shaped_text_cache_test {

using namespace pellavo;
using namespace pellavo::render;

namespace {

DrawTextRun runOf(const QString& text, double x, double size, uint32_t argb, bool underline = false)
{
    DrawTextRun run;
    run.text = text;
    run.x = x;
    run.baselineY = 50;
    run.family = QStringLiteral("Pellavo Inter regular");
    run.size = size;
    run.argb = argb;
    run.underline = underline;
    return run;
}

QImage paintOf(const DrawOpRef& op, const DrawListPainter& painter)
{
    const DrawList list(model::Box{0, 0, 240, 80}, {op}, 0xFFFFFFFF, QStringLiteral("s"));
    return rasterise(list, painter, 240, 80);
}

} // namespace

// Texts drawn through one cache draw the pixels of texts shaped afresh: each op its
// own runs (a hidden run in between keeps the later runs on their lines), a second
// paint of an op reuses its shaping, and a new op with another text is shaped anew.
TEST(ShapedTextCache, KeptShapingDrawsWhatFreshShapingDrawsForEachOp)
{
    gui_app::loadedRegistry();
    const DrawOpRef first = DrawText::make(std::nullopt,
                                           {runOf(QStringLiteral("Morph"), 4, 20, 0xFF203060),
                                            runOf(QStringLiteral("hidden"), 70, 20, 0x00000000),
                                            runOf(QStringLiteral("ing"), 80, 28, 0xFFC02020, true)},
                                           model::Affine::translation(6, 0));
    const DrawOpRef second = DrawText::make(std::nullopt, {runOf(QStringLiteral("Wave"), 20, 34, 0xFF208020)},
                                            model::Affine::translation(0, 10));
    auto texts = std::make_shared<ShapedTextCache>();
    DrawListPainter cached;
    cached.setShapedTextCache(texts);
    const DrawListPainter fresh;

    EXPECT_EQ(paintOf(first, cached), paintOf(first, fresh));
    EXPECT_EQ(texts->hits(), 0);
    EXPECT_EQ(paintOf(first, cached), paintOf(first, fresh));
    EXPECT_EQ(texts->hits(), 1);
    const QImage wave = paintOf(second, cached);
    EXPECT_EQ(wave, paintOf(second, fresh));
    EXPECT_NE(wave, paintOf(first, fresh));
    EXPECT_EQ(texts->hits(), 1);
    EXPECT_EQ(texts->size(), 2u);
}

} // namespace shaped_text_cache_test
