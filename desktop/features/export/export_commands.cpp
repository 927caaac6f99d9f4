/*
 * Carries PDF export, image export and printing from the options dialog to the closing toast.
 * exportPdf, exportImages and print ask for options (and a path, for files), then call
 * runPdfExport, runImageExport and runPrint. Those hand a task to run(), which holds m_busy, shows
 * late progress and turns a failure into a toast, a report in m_lastReport and an empty result.
 * Each task waits for readyToExport before it reads the session through sourceOf, so the order
 * matters. The asynchronous steps use m_context as their context object.
 */
#include "desktop/features/export/export_commands.h"

#include "core/app/editor_parts.h"
#include "core/documents/document_session.h"
#include "core/export/decoded_pictures.h"
#include "core/export/export_files.h"
#include "core/export/export_problem.h"
#include "desktop/features/export/export_dialogs.h"
#include "desktop/features/export/export_road.h"
#include "desktop/features/export/image_export_job.h"
#include "desktop/features/export/pdf_export_job.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/desktop_adapters.h"
#include "desktop/shared/export_channel.h"
#include "formats/codec/document_codec.h"
#include "model/document/document_root.h"
#include "ox_kit/base/overlay_host.h"
#include "render/slide/slide_renderer.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/dialogs/ux_progress_dialog.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/toasts/ux_toast.h"

#include <QApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <typeinfo>

namespace pellavo::desktop {

namespace commands_detail {

using Json = nlohmann::ordered_json;

// Keeps what follows the first dot, "A.b" giving "b". Without a dot indexOf returns -1, so mid(0)
// keeps the whole text.
QString shortName(const QString& enumText)
{
    return enumText.mid(enumText.indexOf(u'.') + 1);
}

// An exception_ptr can only be looked into by rethrowing it. typeid on the caught reference gives
// the dynamic type, in the spelling of the C++ implementation; the exception's message is left
// out.
QString typeNameOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromLatin1(typeid(e).name());
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

// The pointer must not be null, as rethrowing a null exception_ptr is undefined; run() calls this
// only after testing the error.
std::optional<core::ExportProblem> problemOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const core::ExportException& e) {
        return e.problem();
    } catch (...) {
        // Not one of the export's own problems: the caller tells it as a general failure.
        return std::nullopt;
    }
}

QString metadataTitle(const core::DocumentSession& session)
{
    const auto root =
        session.state().current().find<model::DocumentRoot>(model::DocumentRoot::rootId());
    // A session without a document root yields an empty title, which exportTitle() then replaces
    // with the base name.
    return root ? root->metadata().title : QString();
}

QString metadataAuthor(const core::DocumentSession& session)
{
    const auto root =
        session.state().current().find<model::DocumentRoot>(model::DocumentRoot::rootId());
    return root ? root->metadata().author : QString();
}

// The recovery copy written and the pictures still being added in: what an
// export reads is then all in the session.
model::Future<void> readyToExport(const std::shared_ptr<core::DocumentSession>& session, QObject* ctx)
{
    // The lambda holds the shared session, so it stays alive between the two steps even if the
    // window lets go of it.
    return session->writeRecovery().then(ctx, [session] { return session->awaitPendingMedia(); });
}

} // namespace commands_detail
using namespace commands_detail;

// Maps the three stages onto one bar: preparing fills 0 to 0.6, writing 0.6 to 0.95, saving the
// rest. Writing 5 of 10 gives 0.6 + 0.35 * 0.5 = 0.775.
double exportFraction(const core::ExportProgress& progress)
{
    // A stage with nothing to do counts as complete, which also avoids dividing by zero. The clamp
    // keeps a count above the total from running into the next stage's share.
    const double x =
        progress.total > 0 ? std::clamp(double(progress.done) / double(progress.total), 0.0, 1.0) : 1.0;
    switch (progress.stage) {
    case core::ExportStage::preparing: return 0.6 * x;
    case core::ExportStage::writing: return 0.6 + 0.35 * x;
    case core::ExportStage::saving: return 0.95 + 0.05 * x;
    }
    return x;
}

ExportCommands::ExportCommands(Services services)
    : m_services(std::move(services)), m_context(std::make_unique<QObject>())
{
    // Files, the two dialogs and the replace question get defaults here, so later code calls them
    // without a check. The other services may stay unset and are tested where they are used.
    m_files = m_services.files ? m_services.files : std::make_shared<const core::ExportFiles>();
    if (!m_services.pdfDialog)
        m_services.pdfDialog = [](QWidget* context, const PdfExportOptions& options, const ExportSource& source,
                                  PdfDialogMode mode, std::optional<core::PrintRoute> route) {
            return showPdfExportDialog(context, options, source, mode, route);
        };
    if (!m_services.imageDialog)
        m_services.imageDialog = [](QWidget* context, const ImageExportOptions& options, const ExportSource& source) {
            return showImageExportDialog(context, options, source);
        };
    if (!m_services.confirmReplace)
        m_services.confirmReplace = [](QWidget* context, int count) {
            const auto texts = appTextsOf(context);
            return ux::UxConfirmDialog::show(context, texts->exportReplaceTitle(count), texts->exportReplaceMessage(),
                                             texts->exportReplaceConfirm());
        };
}

ExportCommands::~ExportCommands() = default;

QWidget* ExportCommands::context() const
{
    return m_services.context ? m_services.context() : nullptr;
}

// Null without a window. Callers take that as having nobody to tell and skip their toasts, while
// the work and the report go on.
std::shared_ptr<const AppLocalizations> ExportCommands::texts() const
{
    QWidget* window = context();
    return window ? appTextsOf(window) : nullptr;
}

std::shared_ptr<core::DocumentSession> ExportCommands::session() const
{
    return m_services.activeSession ? m_services.activeSession() : nullptr;
}

// Made on first use and then kept, so PDF, image and print jobs share one pool.
std::shared_ptr<render::SlideImagePool> ExportCommands::pool()
{
    if (!m_pool)
        m_pool = makeExportPool();
    return m_pool;
}

// The path wins over the title: "C:\Decks\Plan.PPTX" gives "Plan" whatever the title says. A name
// left empty gets a fixed fallback, so the save dialog never starts from a bare extension.
QString ExportCommands::exportBaseName(const std::optional<QString>& path, const QString& title)
{
    QString name = title;
    if (path) {
        // Either separator may occur. With none found the result is -1, and mid(0) takes the whole
        // path.
        const qsizetype slash = std::max(path->lastIndexOf(u'/'), path->lastIndexOf(u'\\'));
        name = path->mid(slash + 1);
    }
    // Only these endings are cut, in any case, so a title such as "Plan v1.2" keeps its tail.
    static const QRegularExpression extension(QStringLiteral("\\.(odp|otp|pptx|pptm|ppsx|potx)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    name = name.remove(extension).trimmed();
    return name.isEmpty() ? QStringLiteral("Pellavo") : name;
}

QString ExportCommands::exportBaseName(const core::DocumentSession& session)
{
    return exportBaseName(session.path(), metadataTitle(session));
}

// A title of nothing but white space counts as missing. The result serves as the PDF's title and
// as the print job's name.
QString ExportCommands::exportTitle(const core::DocumentSession& session)
{
    const QString title = metadataTitle(session).trimmed();
    return title.isEmpty() ? exportBaseName(session) : title;
}

// Gathers what the dialogs and jobs read from the session. It is called for the dialog and again
// inside the task, because document, selection and pictures may change in between. Empty only for
// a null session, which is why callers that have tested theirs dereference the result directly.
std::optional<ExportSource> ExportCommands::sourceOf(const std::shared_ptr<core::DocumentSession>& session) const
{
    if (!session)
        return std::nullopt;
    ExportSource source;
    source.presentation = session->state().current();
    // A supplied renderer goes with the default field values; otherwise renderer and field values
    // are given the same locale, so that both write fields alike.
    if (m_services.renderer) {
        source.renderer = m_services.renderer();
        source.fieldValues = core::EditorParts::fieldValues();
    } else {
        QPointer<QWidget> window = context();
        // Read from the renderer's threads too: the locale is taken now.
        const QString locale = window ? window->locale().name() : QStringLiteral("pt_BR");
        source.renderer = core::EditorParts::renderer([locale] { return locale; });
        source.fieldValues = core::EditorParts::fieldValues([locale] { return locale; });
    }
    source.pictures = core::DecodedPictures::ofSession(*session);
    source.current = m_services.currentSlide ? m_services.currentSlide() : std::nullopt;
    // The override goes before the window's own selection, even when it is empty.
    if (m_selectionOverride)
        source.selected = *m_selectionOverride;
    else if (m_services.selectedSlides)
        source.selected = m_services.selectedSlides();
    return source;
}

QString exportProblemText(const AppLocalizations& t, core::ExportProblem problem)
{
    switch (problem) {
    case core::ExportProblem::cancelled: return t.exportCanceled();
    case core::ExportProblem::nothingToExport: return t.exportErrorNoSlides();
    case core::ExportProblem::notWritable: return t.exportErrorNotWritable();
    case core::ExportProblem::diskFull: return t.exportErrorDiskFull();
    case core::ExportProblem::writeFailed: return t.exportErrorWriteFailed();
    case core::ExportProblem::printFailed: return t.printingFailed();
    case core::ExportProblem::wouldReplace: return t.exportErrorWouldReplace();
    case core::ExportProblem::internal: return t.somethingWentWrong();
    }
    // Reached only by a value outside the listed cases; it reads the same as an internal problem.
    return t.somethingWentWrong();
}

QString ExportCommands::problemText(core::ExportProblem problem) const
{
    const auto t = texts();
    // Empty without a window, as there are no texts to pick from.
    return t ? exportProblemText(*t, problem) : QString();
}

void ExportCommands::toast(const QString& message, bool error, std::function<void()> action,
                           const QString& actionLabel)
{
    QWidget* window = context();
    if (!window || !m_services.toasts)
        return;
    ux::UxToastService::Options options;
    // A toast with a button stays longer, to leave time to press it. This has to be read before
    // the move below, after which the state of action is unspecified.
    options.duration = std::chrono::milliseconds(action ? 8000 : 5000);
    if (action) {
        // The toast's undo slot carries the action, under the caller's label.
        options.onUndo = std::move(action);
        options.undoLabel = actionLabel;
    }
    m_services.toasts->show(window, error ? ux::UxToastKind::error : ux::UxToastKind::info, message,
                            std::move(options));
}

namespace {

// The progress dialog of one export, shown only once the export has run for
// ExportCommands::kProgressAfter: most exports end sooner, and a modal dialog
// put up and taken down around them (its scrim over the window, its paints)
// cost several times the export itself.
struct ExportProgressShown {
    // Null until the timer puts the dialog up; until then update() only stores the fraction.
    std::shared_ptr<ux::UxProgressController> dialog;
    std::optional<double> fraction;
    bool ended = false;
    // The timer deletes itself once it has done its work, so a guarded pointer is needed for end()
    // to see whether it still exists.
    QPointer<QTimer> due; // until the dialog comes up

    void update(double value)
    {
        fraction = value;
        if (dialog)
            dialog->update(value);
    }
    void end()
    {
        // Stays set so that a timer tick arriving after the end does not open a dialog that nobody
        // would close.
        ended = true;
        if (due) {
            due->stop();
            due->deleteLater();
        }
        if (dialog)
            dialog->close();
    }
};

// How often a progress held back by another dialog looks whether it has closed.
constexpr std::chrono::milliseconds kProgressRecheck{50};

// Whether a dialog the person may be using is open in the window (or above it):
// a progress dialog put up over it would take the click meant for it.
bool aDialogIsOpen(QWidget* window)
{
    // Two kinds have to be looked for: Qt's own modal windows, and modal routes the kit draws
    // inside the window, which Qt does not know as modal.
    if (QApplication::activeModalWidget())
        return true;
    const std::vector<ox::OverlayRoute*> routes = ox::OverlayHost::of(window)->routes();
    return std::any_of(routes.begin(), routes.end(), [](const ox::OverlayRoute* route) {
        return route->props().kind == ox::OverlayRoute::Kind::modal;
    });
}

} // namespace

template <class T>
model::Future<std::optional<T>> ExportCommands::run(const QString& label, Task<T> task)
{
    auto cancel = std::make_shared<formats::CancelToken>();
    // Set before the task starts; the commands return early while it holds, so two jobs do not
    // overlap.
    m_busy = true;
    auto shown = std::make_shared<ExportProgressShown>();
    if (QWidget* window = context()) {
        const bool kit = texts() != nullptr;
        // Held back while another dialog is open: the person keeps it, and the
        // progress comes up once it has closed (the toast tells an export that
        // ended meanwhile).
        auto* due = new QTimer(m_context.get());
        // The timer repeats: the first tick comes after kProgressAfter, and while another dialog
        // is open it goes on at the shorter interval. Every path that is finished with it must
        // therefore delete it. As a child of m_context it cannot outlive this object, which its
        // callback uses.
        due->setInterval(kProgressAfter);
        shown->due = due;
        QObject::connect(due, &QTimer::timeout, due,
                         [this, due, shown, cancel, label, kit, mounted = QPointer<QWidget>(window)] {
                             // No dialog once the export is over, its window is gone, or the
                             // commands have moved to another window.
                             if (shown->ended || !mounted || context() != mounted) {
                                 due->deleteLater();
                                 return;
                             }
                             if (aDialogIsOpen(mounted)) {
                                 due->setInterval(kProgressRecheck);
                                 return;
                             }
                             due->deleteLater();
                             shown->dialog = ux::showUxProgressDialog(
                                 mounted, [cancel] { cancel->cancel(); }, label,
                                 kit ? std::optional<QString>(ux::desktopOxLocalizationsOf(mounted)->cancel())
                                     : std::nullopt);
                             // Progress reported before the dialog existed is handed over now;
                             // otherwise the bar would stay without a value until the next report.
                             if (shown->fraction)
                                 shown->dialog->update(*shown->fraction);
                         });
        due->start();
    }
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    const ExportProgressSink progress = [shown](const core::ExportProgress& p) { shown->update(exportFraction(p)); };
    const model::Future<T> work = model::Future<T>::attempt([&] { return task(cancel, progress); });
    model::Promise<std::optional<T>> out;
    // Takes success and failure alike, so the dialog is closed and the flag cleared on either way
    // out.
    work.whenDone(m_context.get(), [this, out, shown, clock](const model::Future<T>& done) mutable {
        shown->end();
        // Cleared before out is completed, so that whatever continues from the result can already
        // start another job.
        m_busy = false;
        const auto error = done.error();
        if (!error) {
            out.complete(std::optional<T>(*done.value()));
            return;
        }
        const auto t = texts();
        // A known problem has its own text. Cancelling is what the person asked for, so it shows
        // as plain information and not as an error.
        if (const auto problem = problemOf(error)) {
            Json report;
            report["problem"] = core::valueName(*problem).toStdString();
            report["ms"] = clock->elapsed();
            m_lastReport = QByteArray::fromStdString(report.dump());
            if (t) {
                if (*problem == core::ExportProblem::cancelled)
                    toast(t->exportCanceled());
                else
                    toast(t->exportDidNotFinish() + u' ' + problemText(*problem), true);
            }
        } else {
            // Any other exception leaves just its type name in the log and the report; the person
            // gets the general message.
            const QString type = typeNameOf(error);
            qDebug().noquote() << QStringLiteral("exportar: falhou (") + type + u')';
            Json report;
            report["problem"] = "internal";
            report["error"] = type.toStdString();
            m_lastReport = QByteArray::fromStdString(report.dump());
            if (t)
                toast(t->exportDidNotFinish() + u' ' + t->somethingWentWrong(), true);
        }
        // An empty value instead of an error, so the callers' continuations still run and simply
        // skip reportDone().
        out.complete(std::optional<T>());
    });
    return out.future();
}

void ExportCommands::reportDone(const ExportSummary& summary, const std::optional<QString>& headline)
{
    // The report is stored first, so it is there even when no toast can be shown.
    m_lastReport = summary.toJson();
    const auto t = texts();
    if (!t || !headline)
        return;
    // The headline is followed by one sentence for each thing that did not come out as drawn,
    // joined with spaces. Zero counts add nothing, so a plain export shows the headline alone.
    QStringList parts{*headline};
    if (summary.imageRuns > 0)
        parts << t->exportTextAsImages(summary.imageRuns);
    if (summary.missingImages > 0)
        parts << t->exportImagesUnavailable(summary.missingImages);
    if (summary.clippedNotes > 0)
        parts << t->exportNotesDidNotFit(summary.clippedNotes);
    if (!summary.refusedFonts.empty()) {
        const QStringList names(summary.refusedFonts.begin(), summary.refusedFonts.end());
        parts << t->exportFontsAsImages(names.join(QStringLiteral(", ")));
    }
    std::function<void()> reveal;
    // With several files the first one is revealed. The revealer is captured as a plain pointer
    // and must live as long as the toast's button can be pressed.
    if (!summary.paths.isEmpty() && m_services.revealer) {
        FileRevealer* revealer = m_services.revealer;
        const QString first = summary.paths.front();
        reveal = [revealer, first] { (void)revealer->reveal(first); };
    }
    // An empty reveal makes a toast without a button, and the label is then ignored.
    toast(parts.join(u' '), false, std::move(reveal), t->exportShowInFolder());
}

void ExportCommands::exportPdf()
{
    auto active = session();
    QWidget* window = context();
    // With a job running or no window the command does nothing and says nothing.
    if (!active || !window || m_busy)
        return;
    const auto source = sourceOf(active);
    m_services.pdfDialog(window, m_pdfOptions, *source, PdfDialogMode::exportPdf, std::nullopt)
        .then(m_context.get(), [this, active](std::optional<PdfExportOptions> chosen) {
            if (!chosen || !m_services.fileDialogs)
                return;
            // Remembered for the next dialog already here, so the choices stay even if the person
            // then cancels the file dialog.
            m_pdfOptions = *chosen;
            const PdfExportOptions options = *chosen;
            m_services.fileDialogs
                ->saveFile(context(), QStringLiteral("pdf"), exportBaseName(*active) + QStringLiteral(".pdf"), {},
                           folderOf(active->path()))
                .then(m_context.get(), [this, options](std::optional<QString> path) {
                    // The busy flag is tested again inside, since another export may have started
                    // while the dialogs were open.
                    if (path)
                        (void)runPdfExport(options, *path);
                });
        });
}

model::Future<std::optional<ExportSummary>> ExportCommands::runPdfExport(const PdfExportOptions& options,
                                                                         const QString& path)
{
    auto active = session();
    if (!active || m_busy)
        return model::Future<std::optional<ExportSummary>>::ready(std::nullopt);
    const auto t = texts();
    QObject* ctx = m_context.get();
    // Holds the session that was active at the start, so a switch to another document does not
    // change what is exported.
    Task<ExportSummary> task = [this, active, options, path, ctx](const auto& cancel, const auto& progress) {
        // Started before readyToExport, so the time reported includes waiting for the recovery
        // copy and the pictures.
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        return readyToExport(active, ctx)
            .then(ctx,
                  [this, active, options, path, cancel, progress, ctx] {
                      // Read only now, after the wait, so pictures that were still being added are
                      // part of it.
                      const auto source = sourceOf(active);
                      PdfExportRequest request{options,
                                               source->presentation,
                                               source->renderer,
                                               selectSlides(source->presentation, options, source->current,
                                                            source->selected),
                                               exportTitle(*active),
                                               metadataAuthor(*active),
                                               source->pictures};
                      request.pool = pool();
                      request.fieldValues = source->fieldValues;
                      // Written into its part as it is made, and put in place by the job.
                      request.destination = path;
                      request.files = m_files;
                      return runPdfJob(ctx, std::move(request), cancel, progress);
                  })
            .then(ctx, [clock](PdfExportResult result) {
                ExportSummary summary = std::move(result.summary);
                // Replaces the job's own figure with the time of the whole task.
                summary.elapsedMs = clock->elapsed();
                return summary;
            });
    };
    return run<ExportSummary>(t ? t->exportPdfProgress() : QString(), std::move(task))
        .then(ctx, [this](std::optional<ExportSummary> summary) {
            if (summary) {
                const auto texts = this->texts();
                // Without a window there is no headline: reportDone() then stores the report and
                // shows no toast.
                reportDone(*summary, texts ? std::optional<QString>(texts->exportPdfDone(summary->pages))
                                           : std::nullopt);
            }
            return summary;
        });
}

void ExportCommands::exportImages()
{
    auto active = session();
    QWidget* window = context();
    if (!active || !window || m_busy)
        return;
    const auto source = sourceOf(active);
    // Several slides selected are the slides a person means to export; one alone
    // is the current slide, whatever the last export chose.
    ImageExportOptions offered = m_imageOptions;
    // Only these two scopes are swapped; any other remembered scope stays. With 3 slides selected
    // a remembered "current" is offered as "selected"; with one selected, "selected" falls back to
    // "current".
    const bool several = source->selected.size() >= 2;
    if (several && offered.scope == ImageExportScope::current)
        offered.scope = ImageExportScope::selected;
    else if (!several && offered.scope == ImageExportScope::selected)
        offered.scope = ImageExportScope::current;
    m_services.imageDialog(window, offered, *source)
        .then(m_context.get(), [this, active](std::optional<ImageExportOptions> chosen) {
            if (!chosen || !m_services.fileDialogs)
                return;
            // Keeps what was chosen, not the adjusted offer, as the starting point for the next
            // time.
            m_imageOptions = *chosen;
            const ImageExportOptions options = *chosen;
            const QString ext = extensionOf(options.format);
            m_services.fileDialogs->saveFile(context(), ext, exportBaseName(*active) + u'.' + ext, {},
                                             folderOf(active->path()))
                .then(m_context.get(), [this, active, options](std::optional<QString> path) {
                    if (!path)
                        return;
                    // The document and the selection may have changed while the dialogs were open,
                    // and the number of slides decides which files would be written.
                    const auto fresh = sourceOf(active);
                    const int count =
                        int(imageSlides(options, fresh->presentation, fresh->current, fresh->selected).size());
                    // Looks for files already at the targets this count and format would produce.
                    // With none there the export starts at once, without the replace flag.
                    const QStringList conflicts = existingTargets(*path, count, options.format);
                    if (conflicts.isEmpty()) {
                        (void)runImageExport(options, *path);
                        return;
                    }
                    // The window may have closed meanwhile, and without it the question cannot be
                    // asked, so nothing is written.
                    QWidget* window = context();
                    if (!window || !texts())
                        return;
                    const QString chosenPath = *path;
                    m_services.confirmReplace(window, int(conflicts.size()))
                        .then(m_context.get(), [this, options, chosenPath](bool yes) {
                            // A no ends the command silently, with no file touched.
                            if (yes)
                                (void)runImageExport(options, chosenPath, true);
                        });
                });
        });
}

// Shares the course of runPdfExport: wait until the session is complete, read it, run the job,
// report. The replace flag is only passed on to the request here.
model::Future<std::optional<ExportSummary>> ExportCommands::runImageExport(const ImageExportOptions& options,
                                                                           const QString& path, bool replaceExisting)
{
    auto active = session();
    if (!active || m_busy)
        return model::Future<std::optional<ExportSummary>>::ready(std::nullopt);
    const auto t = texts();
    QObject* ctx = m_context.get();
    Task<ExportSummary> task = [this, active, options, path, replaceExisting, ctx](const auto& cancel,
                                                                                   const auto& progress) {
        return readyToExport(active, ctx).then(ctx, [this, active, options, path, replaceExisting, ctx, cancel,
                                                progress] {
            const auto source = sourceOf(active);
            ImageExportRequest request{options,
                                       source->presentation,
                                       source->renderer,
                                       imageSlides(options, source->presentation, source->current, source->selected),
                                       path,
                                       replaceExisting,
                                       source->pictures,
                                       m_files};
            request.pool = pool();
            request.fieldValues = source->fieldValues;
            return runImageJob(ctx, std::move(request), cancel, progress);
        });
    };
    return run<ExportSummary>(t ? t->exportImagesProgress() : QString(), std::move(task))
        .then(ctx, [this](std::optional<ExportSummary> summary) {
            if (summary) {
                const auto texts = this->texts();
                // Counts the files written, not the slides asked for.
                reportDone(*summary, texts ? std::optional<QString>(texts->exportImagesDone(int(summary->paths.size())))
                                           : std::nullopt);
            }
            return summary;
        });
}

void ExportCommands::print()
{
    auto active = session();
    QWidget* window = context();
    // Needs a print port besides the usual conditions; its route is passed on so the dialog can
    // take it into account.
    if (!active || !window || m_busy || !m_services.printPort)
        return;
    const auto source = sourceOf(active);
    m_services.pdfDialog(window, m_printOptions, *source, PdfDialogMode::print, m_services.printPort->route())
        .then(m_context.get(), [this](std::optional<PdfExportOptions> chosen) {
            if (!chosen)
                return;
            // Kept apart from the PDF options, so a choice made for printing does not turn up in
            // the next export.
            m_printOptions = *chosen;
            (void)runPrint(*chosen);
        });
}

// Works in two steps: run() makes the PDF, then the port prints its bytes. m_busy covers only the
// first step and is already cleared when the port takes over. An empty answer means that no print
// was started; a port that failed answers with failed.
model::Future<std::optional<core::PrintResult>> ExportCommands::runPrint(const PdfExportOptions& options)
{
    using Answer = std::optional<core::PrintResult>;
    auto active = session();
    if (!active || m_busy || !m_services.printPort)
        return model::Future<Answer>::ready(std::nullopt);
    // The PDF together with the page size the port is told. The defaults stand when no page size
    // can be worked out.
    struct Printable {
        PdfExportResult pdf;
        double width = 595;
        double height = 842;
    };
    const auto t = texts();
    QObject* ctx = m_context.get();
    Task<Printable> task = [this, active, options, ctx](const auto& cancel, const auto& progress) {
        return readyToExport(active, ctx).then(ctx, [this, active, options, ctx, cancel, progress] {
            const auto source = sourceOf(active);
            // No destination is set, unlike in runPdfExport, as the port takes the bytes from the
            // result. The author is left empty.
            PdfExportRequest request{options,
                                     source->presentation,
                                     source->renderer,
                                     selectSlides(source->presentation, options, source->current, source->selected),
                                     exportTitle(*active),
                                     QString(),
                                     source->pictures};
            request.pool = pool();
            request.fieldValues = source->fieldValues;
            // Shared because the size is found here but read in the continuation, after the
            // request has been moved into the job.
            auto paper = std::make_shared<std::pair<double, double>>(595, 842);
            if (!request.slideIds.empty()) {
                // The first slide is rendered just for its box, from which pagePlan works out the
                // pages. The first page's size then stands for the whole job.
                const auto list = request.renderer->renderSlide(request.presentation, request.slideIds.front());
                const auto plans = pagePlan(int(request.slideIds.size()), options, list->box);
                if (!plans.empty())
                    *paper = {plans.front().width, plans.front().height};
            }
            return runPdfJob(ctx, std::move(request), cancel, progress).then(ctx, [paper](PdfExportResult pdf) {
                return Printable{std::move(pdf), paper->first, paper->second};
            });
        });
    };
    const QString jobName = exportTitle(*active);
    return run<Printable>(t ? t->printPreparing() : QString(), std::move(task))
        .then(ctx, [this, jobName](std::optional<Printable> printable) -> model::Future<Answer> {
            if (!printable)
                return model::Future<Answer>::ready(std::nullopt);
            core::PrintPort* port = m_services.printPort;
            // Taken out now, because printable is gone by the time the port answers and the report
            // still needs the summary.
            const ExportSummary summary = printable->pdf.summary;
            // A port that fails instead of answering counts as a print that did
            // not go through.
            model::Promise<Answer> out;
            port->print(printable->pdf.bytes, jobName, printable->width, printable->height)
                .whenDone(m_context.get(), [this, port, summary, out](const model::Future<core::PrintResult>& done) mutable {
                    const bool broken = done.isFailed();
                    // The value is read only when the future has not failed; a failure is mapped
                    // to the failed result.
                    const core::PrintResult result = broken ? core::PrintResult::failed : *done.value();
                    Json report;
                    report["print"] = shortName(core::enumText(result)).toStdString();
                    if (broken)
                        report["problem"] = core::valueName(core::ExportProblem::printFailed).toStdString();
                    report["route"] = shortName(core::enumText(port->route())).toStdString();
                    // Parsed back from its text so that it nests as an object in the report, not
                    // as a quoted string.
                    report["summary"] = Json::parse(summary.toJson().toStdString());
                    // Only the proof port keeps a record of its last print; for any other port the
                    // cast gives null and the entry is left out.
                    if (const auto* proof = dynamic_cast<const ProofPrintPort*>(port); proof && proof->last()) {
                        const QByteArray record =
                            QJsonDocument(QJsonObject::fromVariantMap(*proof->last())).toJson(QJsonDocument::Compact);
                        report["proof"] = Json::parse(record.toStdString());
                    }
                    m_lastReport = QByteArray::fromStdString(report.dump());
                    if (const auto t = texts()) {
                        switch (result) {
                        case core::PrintResult::sent: toast(t->printSent()); break;
                        case core::PrintResult::cancelled: toast(t->printCanceled()); break;
                        case core::PrintResult::opened: toast(t->printOpenedInPdfReader()); break;
                        // The only outcome shown as an error; a cancelled print or one opened in a
                        // reader is plain information.
                        case core::PrintResult::failed:
                            toast(exportProblemText(*t, core::ExportProblem::printFailed), true);
                            break;
                        }
                    }
                    // Completes with a value for a broken port too, so callers need no error path
                    // of their own.
                    out.complete(Answer(result));
                });
            return out.future();
        });
}

} // namespace pellavo::desktop
