/*
 * Renders the chosen slides of a session's current deck, either to PDF or to PNG pictures. Both
 * entry points filter the deck through the same selection and draw with a renderer built for that
 * one call. Pictures are rendered and written before the call returns, so their future is already
 * complete. The PDF goes through an asynchronous run, and its bytes reach the disk only in the
 * continuation. An empty selection throws straight out of either call instead of failing the
 * future.
 */
#include "desktop/app/dev/dev_export.h"

#include "core/documents/document_session.h"
#include "core/export/export_options.h"
#include "core/export/pdf_export_run.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "render/backends/draw_list_painter.h"
#include "render/fonts/font_registry.h"
#include "render/pdf/pdf_prepass.h"
#include "render/raster/png_encoder.h"
#include "render/raster/slide_raster.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>

namespace pellavo::desktop {

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed write
    // leaves an earlier file at this path as it was. The order of the three tests matters:
    // commit() runs only after every byte was accepted.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw DevError(QStringLiteral("exportar: não gravou ") + path);
}

// What the PDF run needs past its own lifetime: the pictures and the prepass.
struct PdfRun {
    formats::MediaMap media;
    // Declared after the media it reads from, so it is destroyed first.
    std::optional<render::PdfPrepass> prepass;
};

// Slides come out in deck order whatever order the ids were given in, and ids the deck does not
// have are ignored. Both filters must pass: a hidden slide named in slideIds is still left out
// unless includeHidden is set. The result is never empty, which devPdf relies on when it reads the
// first page.
std::vector<model::Ref<model::Slide>> chosenSlides(const model::Presentation& deck, const DevExportRequest& request)
{
    std::vector<model::Ref<model::Slide>> chosen;
    for (const auto& slide : deck.slides()) {
        if (slide->hidden() && !request.includeHidden)
            continue;
        if (request.slideIds && !request.slideIds->contains(slide->id()))
            continue;
        chosen.push_back(slide);
    }
    if (chosen.empty())
        throw DevError(QStringLiteral("exportar: nada a exportar"));
    return chosen;
}

} // namespace

model::Future<DevJson> devExport(QObject* context, const core::DocumentSession& session, const QString& target,
                                 const DevExportRequest& request)
{
    const model::Presentation deck = session.state().current();
    const std::vector<model::Ref<model::Slide>> chosen = chosenSlides(deck, request);
    QElapsedTimer clock;
    clock.start();
    render::SlideTextLayouter layouter(render::FontRegistry::shared());
    render::SlideRenderer renderer({}, layouter);

    if (!request.pdf) {
        const QFileInfo info(target);
        DevJson paths = DevJson::array();
        int64_t bytes = 0;
        int n = 0;
        for (const auto& slide : chosen) {
            const render::DrawListRef list = renderer.renderSlide(deck, slide->id());
            const int width = std::max(1, request.pictureWidth);
            // The height keeps the slide's proportions: a 960 by 540 box at width 1920 gives 1920
            // * 540 / 960 = 1080. The 1e-9 floor prevents a division by zero for a box without
            // width, and the outer max keeps at least one row of pixels.
            const int height =
                std::max(1, int(std::lround(width * list->box.height / std::max(list->box.width, 1e-9))));
            const QByteArray png = render::encodeWholePng(render::rasterise(*list, render::DrawListPainter(), width, height));
            // A single slide takes the target path exactly. Several are numbered from 1 by their
            // place among the chosen slides, not in the deck: "deck.png" with slides 2 and 5
            // chosen gives "deck-1.png" and "deck-2.png".
            const QString path = chosen.size() == 1
                    ? target
                    : info.path() + u'/' + info.completeBaseName() + u'-' + QString::number(++n) + QStringLiteral(".png");
            writeFile(path, png);
            paths.push_back(path.toStdString());
            bytes += png.size();
        }
        return model::Future<DevJson>::ready(DevJson{{"paths", std::move(paths)},
                                                     {"bytes", bytes},
                                                     {"pages", int(chosen.size())},
                                                     {"slides", int(chosen.size())},
                                                     {"ms", clock.elapsed()}});
    }

    // The target and the clock are captured by value because this call has returned by the time
    // the bytes arrive. The copied clock keeps its start, so "ms" covers the whole run.
    return devPdf(context, session, request).then(context, [target, clock](const DevPdf& pdf) {
        writeFile(target, pdf.bytes);
        return DevJson{{"paths", DevJson::array({target.toStdString()})},
                       {"bytes", pdf.bytes.size()},
                       {"pages", pdf.pages},
                       {"slides", pdf.pages},
                       {"ms", clock.elapsed()}};
    });
}

model::Future<DevPdf> devPdf(QObject* context, const core::DocumentSession& session, const DevExportRequest& request)
{
    const model::Presentation deck = session.state().current();
    const std::vector<model::Ref<model::Slide>> chosen = chosenSlides(deck, request);
    render::SlideTextLayouter layouter(render::FontRegistry::shared());
    render::SlideRenderer renderer({}, layouter);
    auto run = std::make_shared<PdfRun>();
    run->media = session.mediaForSave(deck);
    // The picture lookup holds a plain pointer to the run that owns the prepass. A shared pointer
    // here would form a cycle, and the run would never be freed.
    run->prepass.emplace(
        request.grayscale,
        [run = run.get()](const QString& id) -> std::optional<QByteArray> {
            auto it = run->media.find(id);
            return it == run->media.end() ? std::nullopt : std::optional<QByteArray>(it->second);
        },
        render::PdfImageQuality::dpi150, render::FontRegistry::shared());
    std::vector<render::PdfExportSlide> slides;
    std::vector<render::PdfExportPage> pages;
    for (const auto& slide : chosen) {
        const render::DrawListRef list = renderer.renderSlide(deck, slide->id());
        const QString title = core::exportSlideTitle(deck, slide->id());
        slides.push_back(render::PdfExportSlide{list, title, slide->id()});
        render::PdfExportPage page{list->box.width, list->box.height, {}, title};
        // Each page holds one slide filling it from the origin; the index points at the entry just
        // pushed to slides.
        page.parts.emplace_back(render::PdfPlacedSlide{int(slides.size()) - 1,
                                                       model::Box{0, 0, list->box.width, list->box.height}});
        pages.push_back(std::move(page));
    }
    // Read before pages is moved into the export below.
    const double width = pages.front().width;
    const double height = pages.front().height;
    const render::PdfWriteSettings settings{deck.require<model::DocumentRoot>(model::Presentation::rootId())
                                                ->metadata().title,
                                            {}, request.grayscale, 88};
    const int count = int(chosen.size());
    // The continuation captures run without using it in its body: that keeps the media and the
    // prepass alive until the result is in, since the export is handed *run->prepass and not the
    // owner.
    return core::runPdfExport(context, *run->prepass, std::move(slides), std::move(pages), settings,
                              std::make_shared<formats::CancelToken>())
        .then(context, [run, count, width, height](const render::PdfRunResult& result) {
            return DevPdf{result.bytes, count, width, height};
        });
}

} // namespace pellavo::desktop
