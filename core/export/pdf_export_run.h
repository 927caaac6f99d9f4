// A PDF export's writing stage for the program: PdfExporter's run with its
// failures as ExportException and its progress as ExportProgress(writing, ...).
#pragma once

#include "core/export/export_options.h"
#include "core/export/export_problem.h"
#include "model/base/future.h"
#include "render/pdf/pdf_exporter.h"

#include <functional>
#include <memory>
#include <vector>

namespace pellavo::core {

// Fails with ExportException(cancelled) for a cancel and (internal) for a
// worker that failed or ended unanswered; see PdfExporter::run. With onBytes
// the file goes there as it is written (what it throws fails the run as it is).
[[nodiscard]] model::Future<render::PdfRunResult>
runPdfExport(QObject* context, render::PdfPrepass& prepass, std::vector<render::PdfExportSlide> slides,
             std::vector<render::PdfExportPage> pages, const render::PdfWriteSettings& settings,
             std::shared_ptr<const formats::CancelToken> cancel,
             std::function<void(const ExportProgress&)> onProgress = {},
             std::function<void(const QByteArray&)> onBytes = {});

} // namespace pellavo::core
