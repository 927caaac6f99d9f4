// The runner's side of "pellavo/export": printing a finished PDF and showing a file
// in its folder. QtPdf reads the document; Qt draws no vector pages, so each page
// goes to the printer as a QtPdf image at the printer's resolution. Interactive
// prints show the print dialog window-modal on the main window, one at a time (a
// second one while it is open runs application-modal), the pages fitted to the paper
// and turned to its orientation; prints into a file use a PDF printer without any
// dialog, the pages at their own size, and are timed. The pages are drawn onto
// the printer on a worker of the channel's own ("pellavo.print"), which reads
// the PDF anew, so the window answers while a long document prints.
#pragma once

#include "model/base/worker_pool.h"
#include "ox_kit/channel/method_channel.h"

#include <QByteArray>
#include <QPageLayout>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPdfDocument;
class QPrinter;

namespace pellavo::desktop {
class LinkLauncher;
}

namespace pellavo::runner {

// Draws every page of `pdf` onto the printer's paper, centred: fitted and turned to
// the paper's orientation, or at the page's own size. False when the printer refused.
[[nodiscard]] bool printPdfPages(QPdfDocument& pdf, QPrinter& printer, bool fit);
// Whether the printer's settings leave the PDF itself to be written to their file:
// a PDF file of every page.
[[nodiscard]] bool writesPdfAsIs(const QPrinter& printer);

// The paper for a page of width x height points: that size, landscape when wider
// than high, no margins.
[[nodiscard]] QPageLayout printLayoutFor(double widthPt, double heightPt);

class ExportChannel {
public:
    // Shows a file selected in the desktop's file manager; false when none answered.
    using FileManager = std::function<bool(const QString& path)>;

    // `links` opens the folder when no file manager answers (never null at run time).
    explicit ExportChannel(desktop::LinkLauncher* links, FileManager fileManager = {});
    ~ExportChannel();
    ExportChannel(const ExportChannel&) = delete;
    ExportChannel& operator=(const ExportChannel&) = delete;

    void setWindow(QWidget* window) { m_window = window; }
    void attach(ox::BinaryMessenger& runnerSide);
    // The reply of one call, now or once the print dialog closed.
    [[nodiscard]] model::Future<QByteArray> answer(const QByteArray& call);

    [[nodiscard]] bool dialogOpen() const { return m_pending.has_value(); }

    // "org.freedesktop.FileManager1" ShowItems on the session bus.
    [[nodiscard]] static bool showInFileManager(const QString& path);

private:
    model::Future<QByteArray> printPdf(const QVariantMap& args);
    // printPdfPages of the bytes on the print worker; answers on this thread.
    // asIs: the bytes go to the printer's file unchanged instead.
    model::Future<bool> printOnWorker(QByteArray pdf, std::shared_ptr<QPrinter> printer, bool fit, bool asIs = false);

    desktop::LinkLauncher* m_links;
    FileManager m_fileManager;
    QPointer<QWidget> m_window;
    ox::BinaryMessenger* m_attached = nullptr;
    std::optional<model::Promise<QByteArray>> m_pending;
    std::unique_ptr<QObject> m_context;
    model::WorkerPool m_printing{QStringLiteral("pellavo.print")}; // last: joined first
};

} // namespace pellavo::runner
