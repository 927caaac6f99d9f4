// A PDF opened as a new presentation: one slide a page, each holding a picture
// of its page, in a new unsaved tab. The file is read under the 1 GiB limit, the
// pages drawn by the import service under a cancellable progress dialog, and
// every problem told in one error toast.
#pragma once

#include "core/pdf_import/pdf_import.h"
#include "model/base/future.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace pellavo::core {
class AppThemes;
class PellavoCoreLocalizations;
class WorkspaceBloc;
} // namespace pellavo::core

namespace pellavo::ux {
class UxToastService;
}

namespace pellavo::desktop {

class FileDialogs;
class ObjectActions;

struct PdfRead {
    std::optional<QByteArray> bytes;
    std::optional<core::PdfImportProblem> problem;
};

// The length checked before anything is read: more than 1 GiB is tooLarge
// unread; then the bytes' own check; a file error is unreadable.
[[nodiscard]] PdfRead readPdf(const QString& path);
// "plan.pdf" for "C:\docs\plan.pdf" as for "/docs/plan.pdf".
[[nodiscard]] QString pdfDisplayName(const QString& path);
[[nodiscard]] QString pdfProblemMessage(const core::PellavoCoreLocalizations& texts, core::PdfImportProblem problem);

class PdfImportCommands {
public:
    struct Services {
        core::WorkspaceBloc* workspace = nullptr;
        FileDialogs* dialogs = nullptr;
        // The window while it is shown; null otherwise.
        std::function<QWidget*()> context;
        ux::UxToastService* toasts = nullptr;
        // New decks take the default theme; a blank deck without it.
        std::shared_ptr<const core::AppThemes> themes;
        // The tab a page goes into: a command whose tab has closed inserts nothing.
        QWidget* owner = nullptr;
        // Page drawing, for tests.
        core::PdfImport::Opener opener;
    };

    explicit PdfImportCommands(Services services);

    // None when no file was chosen.
    model::Future<std::optional<core::PdfImportOutcome>> importPdf();
    model::Future<core::PdfImportOutcome> importFile(const QString& path);
    // One page as a picture on the current slide; the page dialog asks which
    // unless the PDF has one page or `page` (zero-based) is given.
    model::Future<std::optional<core::PdfImportOutcome>> insertPdfPage(ObjectActions& actions);
    model::Future<core::PdfImportOutcome> insertPageFrom(ObjectActions& actions, const QString& path,
                                                         std::optional<int> page = std::nullopt);

    // The outcome of the last command that produced one, for the developer commands.
    [[nodiscard]] static std::optional<core::PdfImportOutcome> lastOutcome();

private:
    core::PdfImportOutcome finish(core::PdfImportOutcome outcome, const QString& fileName);

    Services m_services;
    // Where the command's continuations run; shared by the copies its steps hold.
    std::shared_ptr<QObject> m_context = std::make_shared<QObject>();
};

} // namespace pellavo::desktop
