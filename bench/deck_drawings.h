// Every slide of a deck drawn as the program draws it, and a deck saved in the
// other format as Save As saves it: what the drivers and tests that compare two
// drawings of one deck start from.
#pragma once

#include "formats/actor/document_actor.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/media/media_item.h"
#include "render/backends/draw_list_painter.h"
#include "render/pictures/picture_decoder.h"
#include "render/raster/slide_image_pool.h"
#include "render/raster/slide_raster.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"
#include "render/text/text_layout_context.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pellavo::bench {

// Every slide of the deck at path, width pixels wide, its pictures read from its
// package; a picture that does not read is drawn as the missing-picture box.
// Throws what opening the deck throws.
inline std::vector<QImage> drawnSlides(const QString& path, render::SlideTextLayouter& layouter, int width)
{
    auto actor = formats::DocumentActor::spawn();
    const model::Presentation deck = actor->open(path).result.get().presentation;
    const render::PictureDecoder::FontMapping fonts = render::PictureDecoder::registryFonts();
    const auto picture = [&](const QString& id, double w, double h) -> render::ResolvedPicture {
        const auto item = deck.mediaItem(id);
        if (!item || item->source().kind != model::MediaSourceKind::package)
            return {};
        try {
            const QByteArray bytes = actor->readEntry(item->source().path).result.get();
            const int side = std::clamp(int(std::ceil(std::max(w, h))), 1, render::PictureDecoder::kCappedSide);
            return {render::PictureDecoder::decode(bytes, side, fonts),
                    render::PictureDecoder::sourceSize(bytes).value_or(QSize())};
        } catch (const std::exception&) {
            return {};
        }
    };
    const render::DrawListPainter painter(picture);
    // A date field shows today's date, as it does in the program's window.
    const QString today = *render::TextLayoutContext::forPage(deck, QString()).dateText;
    render::SlideRenderer renderer(
        [today](model::FieldKind kind, const model::FieldContext& context) {
            const QString plain = model::FieldContext::plain(kind, context);
            return kind == model::FieldKind::dateTime && !context.footer.fixedDate ? today : plain;
        },
        layouter);
    std::vector<QImage> pictures;
    for (const auto& slide : deck.slides()) {
        const render::DrawListRef list = renderer.renderSlide(deck, slide->id());
        pictures.push_back(render::rasterise(*list, painter, width, render::SlideImagePool::heightFor(*list, width)));
    }
    return pictures;
}

// The deck at path saved into outDir as a whole new package of format ("odp" or
// "pptx"), under its own name; the path written. Throws what the save throws.
inline QString savedCopy(const QString& path, const QString& format, const QString& outDir)
{
    auto actor = formats::DocumentActor::spawn();
    (void)actor->open(path).result.get();
    const QString destination = QDir(outDir).filePath(QFileInfo(path).completeBaseName() + u'.' + format);
    return actor->convert(destination, formats::CodecConvertRequest{format, {}, {}, {}}).result.get().path;
}

} // namespace pellavo::bench
