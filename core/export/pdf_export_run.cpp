/*
 * Runs the PDF exporter and translates at its two edges: progress counts become ExportProgress in
 * the writing stage, and the exporter's own failures become ExportException.
 */
#include "core/export/pdf_export_run.h"

namespace pellavo::core {

model::Future<render::PdfRunResult> runPdfExport(QObject* context, render::PdfPrepass& prepass,
                                                 std::vector<render::PdfExportSlide> slides,
                                                 std::vector<render::PdfExportPage> pages,
                                                 const render::PdfWriteSettings& settings,
                                                 std::shared_ptr<const formats::CancelToken> cancel,
                                                 std::function<void(const ExportProgress&)> onProgress,
                                                 std::function<void(const QByteArray&)> onBytes)
{
    // Stays empty when the caller wants no progress; a wrapper made regardless would call an empty
    // onProgress, which throws std::bad_function_call.
    std::function<void(int, int)> progress;
    if (onProgress)
        progress = [onProgress = std::move(onProgress)](int done, int total) {
            onProgress(ExportProgress{ExportStage::writing, done, total});
        };
    return render::PdfExporter::run(context, prepass, std::move(slides), std::move(pages), settings, std::move(cancel),
                                    std::move(progress), 2, std::move(onBytes))
        .onFailure(context, [](std::exception_ptr error) {
            // The rethrow always leaves this handler by an exception. Only PdfRunFailure is caught
            // and translated; anything else, such as what onBytes threw, passes through with its
            // type unchanged.
            try {
                std::rethrow_exception(error);
            } catch (const render::PdfRunFailure& failure) {
                throw ExportException(failure.problem() == render::PdfRunProblem::cancelled ? ExportProblem::cancelled
                                                                                            : ExportProblem::internal);
            }
        });
}

} // namespace pellavo::core
