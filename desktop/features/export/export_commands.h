// Export PDF, Export images and Print for one main window: the options dialog,
// the destination, the job (under a progress dialog with a Cancel button once it
// has run for kProgressAfter and no other dialog is open), and a toast of the
// outcome. One export runs at a time; the options chosen last for each command
// are offered again while the window lives; the last outcome is kept as JSON for
// the developer commands.
//
// runPdfExport, runImageExport and runPrint take options and answer a future
// without any dialog of their own, so that automated runs can call them.
#pragma once

#include "core/export/export_options.h"
#include "core/export/export_problem.h"
#include "desktop/features/export/export_plan.h"
#include "model/base/future.h"
#include "model/document/presentation.h"
#include "render/build/slide_fields.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>

class QObject;
class QWidget;

namespace pellavo::core {
class DecodedPictures;
class DocumentSession;
class ExportFiles;
} // namespace pellavo::core

namespace pellavo::formats {
class CancelToken;
}

namespace pellavo::render {
class SlideImagePool;
class SlidePainter;
} // namespace pellavo::render

namespace pellavo::ux {
class UxToastService;
}

namespace pellavo::desktop {

class AppLocalizations;
class FileDialogs;
class FileRevealer;

enum class PdfDialogMode { exportPdf, print };

// What one dialog or one job reads, made anew each time.
struct ExportSource {
    model::Presentation presentation;
    std::shared_ptr<render::SlidePainter> renderer;
    std::optional<QString> current;
    std::set<QString> selected;
    // The document's pictures, read and decoded on the drawing threads of the
    // jobs and the preview's picture workers; none draws placeholders.
    std::shared_ptr<core::DecodedPictures> pictures = {};
    // The field texts of `renderer`, for the jobs' drawing threads.
    render::FieldValues fieldValues = {};
};

// The sentence that tells a problem, after "The export did not finish.".
[[nodiscard]] QString exportProblemText(const AppLocalizations& texts, core::ExportProblem problem);

// The share of the whole an export has done: preparing to 0.6, writing to 0.95,
// saving to 1.
[[nodiscard]] double exportFraction(const core::ExportProgress& progress);

class ExportCommands {
public:
    // How long an export runs before its progress dialog comes up.
    static constexpr std::chrono::milliseconds kProgressAfter{400};

    using PdfDialog = std::function<model::Future<std::optional<PdfExportOptions>>(
        QWidget* context, const PdfExportOptions& options, const ExportSource& source, PdfDialogMode mode,
        std::optional<core::PrintRoute> route)>;
    using ImageDialog = std::function<model::Future<std::optional<ImageExportOptions>>(
        QWidget* context, const ImageExportOptions& options, const ExportSource& source)>;
    using ConfirmReplace = std::function<model::Future<bool>(QWidget* context, int count)>;

    struct Services {
        // The active tab's session once it has opened without a problem.
        std::function<std::shared_ptr<core::DocumentSession>()> activeSession;
        FileDialogs* fileDialogs = nullptr;
        core::PrintPort* printPort = nullptr;
        FileRevealer* revealer = nullptr;
        // The window while it is shown; null otherwise.
        std::function<QWidget*()> context;
        ux::UxToastService* toasts = nullptr;
        std::function<std::optional<QString>()> currentSlide;
        std::function<std::set<QString>()> selectedSlides;
        // The dialogs; the program's own when not given.
        PdfDialog pdfDialog;
        ImageDialog imageDialog;
        ConfirmReplace confirmReplace;
        // Where files are staged; a default ExportFiles when none.
        std::shared_ptr<const core::ExportFiles> files;
        // The renderer of a new source; one of EditorParts in the window's locale when none.
        std::function<std::shared_ptr<render::SlidePainter>()> renderer;
    };

    explicit ExportCommands(Services services);
    ~ExportCommands();
    ExportCommands(const ExportCommands&) = delete;
    ExportCommands& operator=(const ExportCommands&) = delete;

    // The menu commands; nothing without an active session and a shown window,
    // or while an export runs.
    void exportPdf();
    void exportImages();
    void print();

    // None when nothing ran or the export did not finish.
    model::Future<std::optional<ExportSummary>> runPdfExport(const PdfExportOptions& options, const QString& path);
    model::Future<std::optional<ExportSummary>> runImageExport(const ImageExportOptions& options, const QString& path,
                                                               bool replaceExisting = false);
    model::Future<std::optional<core::PrintResult>> runPrint(const PdfExportOptions& options);

    [[nodiscard]] bool busy() const { return m_busy; }
    // The JSON of the last outcome; none before the first.
    [[nodiscard]] const std::optional<QByteArray>& lastReport() const { return m_lastReport; }
    [[nodiscard]] const PdfExportOptions& pdfOptions() const { return m_pdfOptions; }
    [[nodiscard]] const PdfExportOptions& printOptions() const { return m_printOptions; }
    [[nodiscard]] const ImageExportOptions& imageOptions() const { return m_imageOptions; }
    // Slides that replace the panel's selection (developer commands only).
    void setSelectionOverride(std::optional<std::set<QString>> ids) { m_selectionOverride = std::move(ids); }

    [[nodiscard]] std::optional<ExportSource> sourceOf(const std::shared_ptr<core::DocumentSession>& session) const;

    // The file name an export suggests: the document's file name or title without
    // a presentation extension, "Pellavo" when that is empty.
    [[nodiscard]] static QString exportBaseName(const std::optional<QString>& path, const QString& title);
    [[nodiscard]] static QString exportBaseName(const core::DocumentSession& session);
    // The metadata title, else the base name.
    [[nodiscard]] static QString exportTitle(const core::DocumentSession& session);

private:
    struct Job;
    template <class T>
    using Task = std::function<model::Future<T>(const std::shared_ptr<const formats::CancelToken>& cancel,
                                                const ExportProgressSink& progress)>;
    template <class T>
    model::Future<std::optional<T>> run(const QString& label, Task<T> task);

    [[nodiscard]] QWidget* context() const;
    [[nodiscard]] std::shared_ptr<const AppLocalizations> texts() const;
    [[nodiscard]] std::shared_ptr<core::DocumentSession> session() const;
    // The window's drawing threads, made for the first export.
    [[nodiscard]] std::shared_ptr<render::SlideImagePool> pool();
    void reportDone(const ExportSummary& summary, const std::optional<QString>& headline);
    void toast(const QString& message, bool error = false, std::function<void()> action = {},
               const QString& actionLabel = {});
    [[nodiscard]] QString problemText(core::ExportProblem problem) const;

    Services m_services;
    PdfExportOptions m_pdfOptions = pdfExportDefaults();
    PdfExportOptions m_printOptions = printDefaults();
    ImageExportOptions m_imageOptions;
    std::optional<std::set<QString>> m_selectionOverride;
    std::optional<QByteArray> m_lastReport;
    bool m_busy = false;
    std::shared_ptr<const core::ExportFiles> m_files;
    std::shared_ptr<render::SlideImagePool> m_pool;
    std::unique_ptr<QObject> m_context;
};

} // namespace pellavo::desktop
