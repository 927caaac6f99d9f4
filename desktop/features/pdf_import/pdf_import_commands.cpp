/*
 * Carries out two PDF commands: a whole file turned into a new unsaved deck, or one page placed as
 * a picture on the current slide. Both read the file through readPdf and end in finish, which
 * records the outcome for lastOutcome and shows the error toast when there is a problem. The work
 * is a chain of futures, and each step holds a copy of the command object, so the chain does not
 * need the original to stay alive. The window is asked for again at each stage rather than kept,
 * and a missing window drops the dialogs and toasts but not the work itself.
 */
#include "desktop/features/pdf_import/pdf_import_commands.h"

#include "core/app/workspace/workspace_bloc.h"
#include "core/app/workspace/workspace_events.h"
#include "core/l10n/generated/pellavo_core_localizations.h"
#include "core/l10n/pdf_import_texts.h"
#include "core/pdf_import/pdf_import_limits.h"
#include "core/themes/app_themes.h"
#include "core/format/object_formatter.h"
#include "l10n/catalogue.h"
#include "desktop/features/pdf_import/pdf_page_dialog.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/desktop_adapters.h"
#include "model/decks/reference_decks.h"
#include "model/document/document_root.h"
#include "ux_kit/dialogs/ux_progress_dialog.h"
#include "ux_kit/toasts/ux_toast.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <mutex>

namespace pellavo::desktop {

namespace pdf_import_detail {

// Guards last, which belongs to the process and not to one command object: each instance and each
// copy writes to the same slot.
std::mutex lastMutex;
std::optional<core::PdfImportOutcome> last;

} // namespace pdf_import_detail
using namespace pdf_import_detail;

// bytes and problem can both be set, when the file was read in full but failed the content check.
// Callers must therefore test both fields before using the bytes.
PdfRead readPdf(const QString& path)
{
    // A directory exists but is not a file, so both questions are asked and a folder path is
    // reported as unreadable.
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return {std::nullopt, core::PdfImportProblem::unreadable};
    // A file of exactly the limit passes; one byte more is refused before memory is taken for it.
    if (info.size() > core::kPdfImportMaxBytes)
        return {std::nullopt, core::PdfImportProblem::tooLarge};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, core::PdfImportProblem::unreadable};
    QByteArray bytes = file.readAll();
    // readAll has no way to report an error and may return only part of the data, so the file's
    // error state is what tells a complete read from a broken one.
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, core::PdfImportProblem::unreadable};
    // The check must come before the return, which moves the bytes away.
    const auto problem = core::PdfImport::checkBytes(bytes);
    return {std::move(bytes), problem};
}

// Backslashes become slashes first, so one search finds the last separator of either style. With
// no separator lastIndexOf gives -1, the cut starts at 0 and "plan.pdf" comes back whole; a path
// ending in a separator gives an empty name.
QString pdfDisplayName(const QString& path)
{
    QString normal = path;
    normal.replace(u'\\', u'/');
    return normal.mid(normal.lastIndexOf(u'/') + 1);
}

QString pdfProblemMessage(const core::PellavoCoreLocalizations& texts, core::PdfImportProblem problem)
{
    using P = core::PdfImportProblem;
    // With no default label, a compiler that warns about unhandled enumerators can point here when
    // a problem is added. The return after the switch covers a value outside the enumeration.
    switch (problem) {
    case P::notPdf: return texts.pdfProblemNotPdf();
    case P::tooLarge: return texts.pdfProblemTooLarge();
    case P::password: return texts.pdfProblemPassword();
    case P::unreadable: return texts.pdfProblemUnreadable();
    case P::tooManyPages: return texts.pdfProblemTooManyPages(core::kPdfImportMaxPages);
    case P::noPages: return texts.pdfProblemNoPages();
    case P::tooMuchImageData: return texts.pdfProblemTooMuchImageData();
    case P::pageTooSlow: return texts.pdfProblemPageTooSlow(core::kPdfImportPageSeconds);
    }
    return texts.pdfProblemUnreadable();
}

PdfImportCommands::PdfImportCommands(Services services) : m_services(std::move(services)) {}

// Returns a copy taken under the lock, so the caller can read it while another command finishes.
std::optional<core::PdfImportOutcome> PdfImportCommands::lastOutcome()
{
    std::lock_guard lock(lastMutex);
    return last;
}

// The common end of both commands. The outcome is stored before any toast and even when there is
// no window; it is then returned unchanged, so callers can complete their promise with the result.
// A cancelled outcome carries no problem and so shows nothing.
core::PdfImportOutcome PdfImportCommands::finish(core::PdfImportOutcome outcome, const QString& fileName)
{
    {
        // The inner block releases the lock before the window and the toast service are called.
        std::lock_guard lock(lastMutex);
        last = outcome;
    }
    QWidget* window = m_services.context ? m_services.context() : nullptr;
    if (outcome.problem && window && m_services.toasts)
        m_services.toasts->show(window, ux::UxToastKind::error,
                                appTextsOf(window)->pdfImportCouldNotUse(fileName) + u' ' +
                                    pdfProblemMessage(*coreTextsOf(window), *outcome.problem));
    return outcome;
}

model::Future<std::optional<core::PdfImportOutcome>> PdfImportCommands::importPdf()
{
    using Answer = std::optional<core::PdfImportOutcome>;
    QWidget* window = m_services.context ? m_services.context() : nullptr;
    if (!m_services.dialogs || !m_services.workspace)
        return model::Future<Answer>::ready(std::nullopt);
    // The copy shares m_context with this object, and the continuations hold the copy, so both the
    // services and the context they run on last until the chain is done.
    auto self = std::make_shared<PdfImportCommands>(*this);
    return m_services.dialogs->openFiles(window, {QStringLiteral("pdf")}, false)
        .then(m_context.get(), [self](QStringList files) -> model::Future<Answer> {
            // A dismissed file dialog gives an empty list. The answer is then none, and finish is
            // not called, so lastOutcome keeps the result of the command before.
            if (files.isEmpty())
                return model::Future<Answer>::ready(std::nullopt);
            return self->importFile(files.front()).then(self->m_context.get(),
                                                        [self](core::PdfImportOutcome o) { return Answer(o); });
        });
}

// Reads the file at once, then starts the conversion and returns; the new tab is requested only in
// the continuation, after the run has succeeded.
model::Future<core::PdfImportOutcome> PdfImportCommands::importFile(const QString& path)
{
    // Started before the read, so the reported time covers reading as well as drawing.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    const QString name = pdfDisplayName(path);
    auto self = std::make_shared<PdfImportCommands>(*this);
    // Early failures leave through here as a future that is already complete, with the toast and
    // the record made by finish. Nanoseconds are divided by 1000: 2,500,000 ns is stored as 2500.
    const auto failed = [self, clock, name](core::PdfImportProblem problem) {
        core::PdfImportOutcome o;
        o.problem = problem;
        o.elapsedMicroseconds = clock->nsecsElapsed() / 1000;
        return model::Future<core::PdfImportOutcome>::ready(self->finish(o, name));
    };
    PdfRead read = readPdf(path);
    if (!read.bytes || read.problem)
        return failed(read.problem.value_or(core::PdfImportProblem::unreadable));
    QWidget* window = m_services.context ? m_services.context() : nullptr;
    // The window's locale selects the language of the themed deck; without a window it is
    // Brazilian Portuguese.
    const QString tag = window ? window->locale().name() : QStringLiteral("pt_BR");
    // Shared by the dialog's cancel callback, which sets it, and the import, which polls it. It is
    // atomic so that the poll may come from another thread, and shared so that it outlives this
    // function.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<ux::UxProgressController> progress;
    if (window) {
        progress = ux::showUxProgressDialog(
            window, [cancelled] { cancelled->store(true); }, appTextsOf(window)->pdfImportImporting(), std::nullopt,
            name);
    }
    // Both text sets are fetched before the run starts, so reporting progress later needs no
    // window. They are null when there is none.
    const auto texts = window ? coreTextsOf(window) : nullptr;
    std::shared_ptr<const AppLocalizations> app = window ? appTextsOf(window) : nullptr;
    const auto themes = m_services.themes;
    // Builds the empty deck at the slide size the import asks for. A theme that throws falls
    // through the empty catch to the blank deck, so a theme failure does not stop the import.
    core::PdfImport::NewPresentation make = [themes, tag](const model::SlideSize& size) {
        if (themes) {
            try {
                return themes->newPresentation(tag, size);
            } catch (const std::exception&) {
            }
        }
        return model::blankPresentation(size);
    };
    QObject* context = m_context.get();
    auto run = core::PdfImport::toPresentation(
        context, make, *read.bytes, [cancelled] { return cancelled->load(); }, name,
        [progress, app](int done, int total) {
            // The test on total avoids a division by zero, and the cast avoids integer division: 3
            // of 12 pages gives 0.25, not 0.
            if (progress && total > 0)
                progress->update(double(done) / total, app ? std::optional(app->pdfImportProgress(done, total))
                                                           : std::nullopt);
        },
        core::PdfImportTexts::fromMessages(texts),
        m_services.opener ? m_services.opener : core::PdfImport::Opener(core::PdfiumPages::open));
    model::Promise<core::PdfImportOutcome> out;
    run.whenDone(context, [self, out, progress, clock, name, app](const model::Future<core::PdfImportResult>& done) mutable {
        // Closed before the result is looked at, so the dialog goes away after a failure or a
        // cancel as well as after a success.
        if (progress)
            progress->close();
        if (const auto error = done.error()) {
            out.fail(error);
            return;
        }
        const std::optional<core::PdfImportResult> held = done.value();
        const core::PdfImportResult& result = *held;
        core::PdfImportOutcome o;
        o.elapsedMicroseconds = clock->nsecsElapsed() / 1000;
        // Cancelling is tested first, so a cancelled run opens no tab even if it carries a
        // presentation, and leaves problem unset so that finish stays silent.
        if (result.cancelled) {
            o.cancelled = true;
        } else if (result.presentation) {
            auto event = std::make_shared<core::WorkspaceNewRequested>();
            // The root supplies the slide size for the event and, further down, the slide count.
            // Without a root the event keeps its default size and the count is 0.
            const auto root = result.presentation->find<model::DocumentRoot>(model::DocumentRoot::rootId());
            if (root)
                event->size = root->slideSize();
            event->presentation = std::make_shared<const model::Presentation>(*result.presentation);
            event->unsavedFromStart = true;
            // The tab goes by the PDF's name ("plan" for plan.pdf), as Save As suggests it.
            if (const QString base = QFileInfo(name).completeBaseName(); !base.isEmpty())
                event->name = base;
            for (const auto& media : result.media)
                event->media[media.first] = media.second;
            self->m_services.workspace->add(event);
            o.slides = root ? int(root->slideIds().size()) : 0;
            o.blankPages = result.blankPages;
            QWidget* window = self->m_services.context ? self->m_services.context() : nullptr;
            // Blank pages do not fail the import, so they are told in an info toast. The numbers
            // are shown as the import gives them: pages 2 and 5 give a count of 2 and the text "2,
            // 5".
            if (!o.blankPages.empty() && window && app && self->m_services.toasts) {
                QStringList pages;
                for (int p : o.blankPages)
                    pages << QString::number(p);
                self->m_services.toasts->show(window, ux::UxToastKind::info,
                                              app->pdfImportBlankPages(int(pages.size()), pages.join(QStringLiteral(", "))));
            }
        } else {
            o.problem = result.problem.value_or(core::PdfImportProblem::unreadable);
        }
        // Reached by the cancelled, successful and problem branches alike, so each of them is
        // recorded.
        out.complete(self->finish(o, name));
    });
    return out.future();
}

model::Future<std::optional<core::PdfImportOutcome>> PdfImportCommands::insertPdfPage(ObjectActions& actions)
{
    using Answer = std::optional<core::PdfImportOutcome>;
    QWidget* window = m_services.context ? m_services.context() : nullptr;
    if (!m_services.dialogs)
        return model::Future<Answer>::ready(std::nullopt);
    auto self = std::make_shared<PdfImportCommands>(*this);
    // A QPointer is null both when no owner was given and when the owner was destroyed. watched
    // remembers which case applies, so that a command without an owner is not taken for one whose
    // tab has closed.
    const bool watched = m_services.owner != nullptr;
    QPointer<QWidget> owner = m_services.owner;
    const auto gone = [watched, owner] { return watched && !owner; };
    ObjectActions* target = &actions;
    return m_services.dialogs->openFiles(window, {QStringLiteral("pdf")}, false)
        .then(m_context.get(), [self, gone, target](QStringList files) -> model::Future<Answer> {
            // The tab may close while the file dialog is open; gone() is asked before target, a
            // plain pointer, is used.
            if (files.isEmpty() || gone())
                return model::Future<Answer>::ready(std::nullopt);
            return self->insertPageFrom(*target, files.front())
                .then(self->m_context.get(), [self](core::PdfImportOutcome o) { return Answer(o); });
        });
}

// Picks a page, draws it at the size of the inserted picture and inserts it, in two nested
// continuations. The opened document must stay open until the drawing is done, so each path
// through them closes it itself.
model::Future<core::PdfImportOutcome> PdfImportCommands::insertPageFrom(ObjectActions& actions, const QString& path,
                                                                        std::optional<int> page)
{
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    const QString name = pdfDisplayName(path);
    auto self = std::make_shared<PdfImportCommands>(*this);
    // The time is taken when this is called, so it includes the time the page dialog stays open.
    const auto outcome = [clock](std::optional<core::PdfImportProblem> problem, bool cancelled) {
        core::PdfImportOutcome o;
        o.problem = problem;
        o.cancelled = cancelled;
        o.elapsedMicroseconds = clock->nsecsElapsed() / 1000;
        return o;
    };
    PdfRead read = readPdf(path);
    if (!read.bytes || read.problem)
        return model::Future<core::PdfImportOutcome>::ready(
            finish(outcome(read.problem.value_or(core::PdfImportProblem::unreadable), false), name));
    auto opened = core::PdfImport::openPages(*read.bytes, m_services.opener ? m_services.opener
                                                                            : core::PdfImport::Opener(core::PdfiumPages::open));
    std::shared_ptr<core::PdfPagesDocument> document = opened.first;
    if (!document)
        return model::Future<core::PdfImportOutcome>::ready(
            finish(outcome(opened.second.value_or(core::PdfImportProblem::unreadable), false), name));
    QWidget* window = m_services.context ? m_services.context() : nullptr;
    // A page given by the caller wins, and a PDF of one page needs no question. With several pages
    // and no window nobody can be asked, which counts as cancelled.
    model::Future<std::optional<int>> chosen;
    if (page)
        chosen = model::Future<std::optional<int>>::ready(*page);
    else if (document->pages().size() == 1)
        chosen = model::Future<std::optional<int>>::ready(0);
    else if (!window)
        chosen = model::Future<std::optional<int>>::ready(std::nullopt);
    else
        chosen = showPdfPageDialog(window, document, name);
    const bool watched = m_services.owner != nullptr;
    QPointer<QWidget> owner = m_services.owner;
    const auto gone = [watched, owner] { return watched && !owner; };
    ObjectActions* target = &actions;
    model::Promise<core::PdfImportOutcome> out;
    chosen.whenDone(m_context.get(), [self, document, out, outcome, name, gone, target](
                                         const model::Future<std::optional<int>>& picked) mutable {
        // A failed dialog and a dismissed one both become none.
        const std::optional<int> index = picked.isFailed() ? std::nullopt : picked.value().value_or(std::nullopt);
        if (!index || gone()) {
            document->close();
            out.complete(self->finish(outcome(std::nullopt, true), name));
            return;
        }
        // An index outside the document gives no preview, so a page number passed in by the caller
        // needs no check before this.
        renderPagePreview(*document, *index).whenDone(
            self->m_context.get(), [self, document, out, outcome, name, gone, target, index](
                                       const model::Future<std::optional<PdfPagePreview>>& drawn) mutable {
                // Only now has the drawing finished with the document; closing it earlier would
                // take it away from under the renderer.
                document->close();
                const auto preview = drawn.isFailed() ? std::nullopt : drawn.value().value_or(std::nullopt);
                if (!preview || gone()) {
                    out.complete(self->finish(outcome(core::PdfImportProblem::unreadable, false), name));
                    return;
                }
                const std::optional<QString> id = target->insertMedia(preview->bytes, std::nullopt, name);
                QWidget* window = self->m_services.context ? self->m_services.context() : nullptr;
                // The description needs the window's language, so without a window the picture
                // goes in without it. The page is named from 1: index 2 is described as page 3.
                // The result is ignored, so the inserted picture stays whatever it says.
                if (id && window)
                    (void)target->formatter().setAltText(*id, coreTextsOf(window)->pdfImportAltText(*index + 1, name),
                                                         false);
                core::PdfImportOutcome o = outcome(std::nullopt, false);
                // For this command slides counts the inserted picture: 1 when insertMedia returned
                // an id, otherwise 0.
                o.slides = id ? 1 : 0;
                o.objectId = id;
                out.complete(self->finish(o, name));
            });
    });
    return out.future();
}

} // namespace pellavo::desktop
