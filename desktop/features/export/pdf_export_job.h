// A PDF of chosen slides in the page plan of the options, made off the
// context's thread: the slides are drawn on the export pool, several at once,
// and a job thread ("pellavo.pdfjob", kept between runs) prepares the pages,
// taking their pictures decoded ahead beside the drawing (or decoding there
// those not ready), for the PDF writer's worker
// ("pellavo.pdf"), and writes the pages' bytes into the destination's part as
// the writer answers them. The context's thread only hears progress and the
// answer; a cancel answers there within a tick of its watch (and the part's
// removal) while the writer stops inside the page it is on.
#pragma once

#include "core/export/export_options.h"
#include "desktop/features/export/export_plan.h"
#include "model/base/future.h"
#include "model/document/presentation.h"
#include "render/build/slide_fields.h"
#include "render/drawlist/draw_list.h"
#include "render/pdf/pdf_exporter.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace pellavo::formats {
class CancelToken;
}

namespace pellavo::core {
class DecodedPictures;
class ExportFiles;
} // namespace pellavo::core

namespace pellavo::render {
class FontRegistry;
class SlideImagePool;
class SlidePainter;
} // namespace pellavo::render

namespace pellavo::desktop {

// The rule lines of a page and, on notes pages, the notes of its first slide laid
// out in its notes box, in page points: what the page draws besides its slides.
struct PageDrawing {
    std::vector<render::DrawOpRef> ops;
    bool notesClipped = false;
};
[[nodiscard]] PageDrawing pageDrawingOf(const ExportPagePlan& plan, render::SlidePainter& renderer,
                                        const model::Presentation& presentation,
                                        const std::vector<QString>& slideIds);

// The writer's pages of a plan: each placed slide (framed on notes and handout
// pages when the options ask), then the page's own drawing; slide and notes
// pages carry their slide's title. Counts the notes pages whose notes were cut.
struct PdfPages {
    std::vector<render::PdfExportPage> pages;
    int clippedNotes = 0;
};
[[nodiscard]] PdfPages pdfPagesOf(const std::vector<ExportPagePlan>& plans, const PdfExportOptions& options,
                                  render::SlidePainter& renderer, const model::Presentation& presentation,
                                  const std::vector<QString>& slideIds, const std::vector<QString>& titles);

// The frame around slides on notes and handout pages.
inline constexpr uint32_t kExportFrameArgb = 0xFFB0B0B0;
inline constexpr uint32_t kRuleLineArgb = 0xFFC8C8C8;

struct PdfExportResult {
    QByteArray bytes;      // none when the request named a destination
    ExportSummary summary; // with the destination as its path, when there is one
};

struct PdfExportRequest {
    PdfExportOptions options;
    model::Presentation presentation;
    std::shared_ptr<render::SlidePainter> renderer;
    std::vector<QString> slideIds;
    QString title;
    QString author;
    // Read and decoded on the job's threads; placeholders without.
    std::shared_ptr<core::DecodedPictures> pictures;
    // The shared registry when none.
    const render::FontRegistry* fonts = nullptr;
    // Handed to the writer: called on its thread as it begins each page.
    std::function<void(int page)> beforeWriterPage{};
    // The threads that draw; a pool of the run's own when none.
    std::shared_ptr<render::SlideImagePool> pool = {};
    // The texts of the slides' fields.
    render::FieldValues fieldValues = {};
    // Where the file goes: written into a part beside it as the pages are written
    // and put in its place at the end, as ExportFiles::writeNow puts a file, so
    // that no more of it than a chunk is held. Empty: answered in memory.
    QString destination = {};
    // Whose file work that is; one of the run's own when none.
    std::shared_ptr<const core::ExportFiles> files = {};
};

// Fails with ExportException: nothingToExport for no slides, cancelled once the
// token is set (at the next slide, page or 40 ms tick; with a destination, once
// its part is gone), internal when the writer fails, and the file work's own
// problem (notWritable, diskFull, ...) for a destination. Continuations and
// progress run on the context's thread.
[[nodiscard]] model::Future<PdfExportResult> runPdfJob(QObject* context, PdfExportRequest request,
                                                       std::shared_ptr<const formats::CancelToken> cancel,
                                                       ExportProgressSink progress = {});

} // namespace pellavo::desktop
