/*
 * Answers the pellavo/export channel by printing PDFs and revealing files in the file manager. A
 * call goes from answer to printPdf, which checks the document, prepares a printer and hands the
 * bytes and the printer to printOnWorker; the outcome is posted back by way of m_context and
 * encoded there as the reply. A print with its dialog on the main window keeps its reply in
 * m_pending from the opening of the dialog until the print ends, so that member also decides
 * whether a further print gets a modal dialog of its own. The destructor answers a reply still
 * held there.
 */
#include "runner/host/export_host.h"

#include "desktop/shared/desktop_adapters.h"
#include "model/base/queued_call.h"

#include <QBuffer>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QUrl>

#include <memory>

namespace pellavo::runner {

namespace {
const QString kExport = QStringLiteral("pellavo/export");
const QString kUnreadable = QStringLiteral("PDF ausente ou ilegível");
namespace codec = ox::standard_method_codec;

// A PDF printer's pages are drawn at this resolution; a page image at the
// printer's own 1200 dpi would take half a gigabyte.
constexpr int kFileDpi = 300;

// Goes by the stored type and does not convert: a string "595" gives the fallback, though QVariant
// could turn it into a number.
double numberAt(const QVariantMap& args, const char* key, double fallback)
{
    const QVariant v = args.value(QString::fromLatin1(key));
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return v.toDouble();
    default:
        return fallback;
    }
}

} // namespace

bool printPdfPages(QPdfDocument& pdf, QPrinter& printer, bool fit)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const double dpi = printer.resolution();
    // Measured in the printer's pixels, the same unit the page sizes below are scaled to. printPdf
    // turns on full page, so the painter's origin is the corner of the sheet and not of its
    // margins.
    const QRectF paper(QPointF(0, 0), printer.pageLayout().fullRectPixels(int(dpi)).size());
    // The pages the system dialog's range names (1-based), else every page.
    int first = 0;
    int last = pdf.pageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        // Page numbers become indexes held within the document. For ten pages and a range of 3 to
        // 20, first is 2 and last is 9; a range starting at 12 prints just the last page.
        first = std::min(printer.fromPage() - 1, last);
        last = std::clamp(printer.toPage() - 1, first, last);
    }
    for (int i = first; i <= last; ++i) {
        // The painter starts on the first sheet already, so a new one is asked for only from the
        // second page on; otherwise the print would begin with a blank sheet.
        if (i > first && !printer.newPage())
            return false;
        // Points are 72 to the inch: at 300 dpi a width of 595 points becomes about 2479 pixels.
        QSizeF page = pdf.pagePointSize(i) * (dpi / 72.0);
        // A page without a size would divide by zero below. Its sheet was already begun, so it
        // stays blank in the print.
        if (page.isEmpty())
            continue;
        const bool turn = fit && (page.width() > page.height()) != (paper.width() > paper.height());
        QSizeF upright = turn ? page.transposed() : page;
        // The smaller ratio lets the whole page fit. It may exceed 1, so a page smaller than the
        // paper is enlarged.
        const double scale = fit ? std::min(paper.width() / upright.width(), paper.height() / upright.height()) : 1.0;
        upright *= scale;
        // QtPdf renders the page in its own orientation and the painter does the turning, so the
        // size is swapped back. A landscape page of 3508 by 2479 on portrait paper of 2479 by 3508
        // is rendered at 3508 by 2479 and covers the sheet once rotated.
        const QSize imageSize = (turn ? upright.transposed() : upright).toSize();
        const QImage image = pdf.render(i, imageSize);
        painter.save();
        // With the origin at the centre of the paper the rotation turns the page about its middle,
        // and half the image size as offset centres it. The save and restore around this keep one
        // page's turn from adding to the next.
        painter.translate(paper.center());
        if (turn)
            painter.rotate(90);
        painter.drawImage(QRectF(QPointF(-imageSize.width() / 2.0, -imageSize.height() / 2.0), QSizeF(imageSize)), image);
        painter.restore();
    }
    return painter.end();
}

bool writesPdfAsIs(const QPrinter& printer)
{
    // The pages' paper was chosen in the program's own print dialog; the file
    // printer's paper is only the system's default for it.
    return printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()
           && printer.printRange() == QPrinter::AllPages;
}

namespace {
// A print that failed and a dialog that was dismissed give the same result, "cancelled".
QByteArray printed(bool ok)
{
    return codec::encodeSuccess(
        QVariantMap{{QStringLiteral("result"), ok ? QStringLiteral("printed") : QStringLiteral("cancelled")}});
}

// A document and the bytes it reads from, alive while a dialog is open.
struct OpenPdf {
    // Declared before the document so that it is destroyed after it, as the document reads from
    // it.
    QBuffer buffer;
    QPdfDocument document;
};
} // namespace

QPageLayout printLayoutFor(double widthPt, double heightPt)
{
    // A page of 842 by 595 is named as 595 by 842 and turned to landscape; a square one stays
    // portrait.
    const bool landscape = widthPt > heightPt;
    // Qt names the size upright and turns it for landscape.
    const QSizeF upright = landscape ? QSizeF(heightPt, widthPt) : QSizeF(widthPt, heightPt);
    // ExactMatch keeps a size a few points away from a standard paper from being taken for that
    // paper.
    return QPageLayout(QPageSize(upright, QPageSize::Point, QString(), QPageSize::ExactMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Point, QMarginsF(0, 0, 0, 0));
}

// An empty fileManager is replaced by the D-Bus call, so m_fileManager can be called without a
// check.
ExportChannel::ExportChannel(desktop::LinkLauncher* links, FileManager fileManager)
    : m_links(links), m_fileManager(fileManager ? std::move(fileManager) : FileManager(&showInFileManager)),
      m_context(std::make_unique<QObject>())
{
}

model::Future<bool> ExportChannel::printOnWorker(QByteArray pdf, std::shared_ptr<QPrinter> printer, bool fit,
                                                 bool asIs)
{
    model::Promise<bool> done;
    const model::QueuedTarget target(m_context.get());
    // The job holds all it needs by value and does not capture this, since it runs on another
    // thread. It opens its own document from the bytes instead of sharing the one printPdf loaded.
    m_printing.start([pdf = std::move(pdf), printer = std::move(printer), fit, asIs,
                                                       target, done]() mutable {
        bool ok = false;
        if (asIs) {
            // QSaveFile replaces the target only on commit, which is reached once every byte was
            // written, so a failed write leaves an earlier file as it was.
            QSaveFile file(printer->outputFileName());
            ok = file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size() && file.commit();
        } else {
            QBuffer buffer(&pdf);
            buffer.open(QIODevice::ReadOnly);
            QPdfDocument document;
            document.load(&buffer);
            ok = document.status() == QPdfDocument::Status::Ready && printPdfPages(document, *printer, fit);
        }
        // The printer goes where it was made.
        (void)target.post([done, ok, printer = std::move(printer)]() mutable {
            // The worker's reference was moved into this call, so releasing it here leaves none
            // behind on the worker.
            printer.reset();
            done.complete(ok);
        });
    });
    return done.future();
}

ExportChannel::~ExportChannel()
{
    // The handler captures this, so it has to go before the channel does. The messenger given to
    // attach must therefore outlive the channel.
    if (m_attached)
        m_attached->setMessageHandler(kExport, nullptr);
    // Whoever waits for the open dialog or its print gets "cancelled" instead of no reply.
    if (m_pending)
        m_pending->complete(printed(false));
}

void ExportChannel::attach(ox::BinaryMessenger& runnerSide)
{
    m_attached = &runnerSide;
    runnerSide.setMessageHandler(kExport, [this](const QByteArray& call) { return answer(call); });
}

bool ExportChannel::showInFileManager(const QString& path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs, hence the conversion from a path, and a startup id, left
    // empty here.
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // Blocks the calling thread for up to three seconds. A timeout or a missing service comes back
    // as an error message and so gives false.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

model::Future<QByteArray> ExportChannel::answer(const QByteArray& bytes)
{
    ox::MethodCall call;
    try {
        call = codec::decodeCall(bytes);
    } catch (const ox::ChannelCodecError& e) {
        return model::Future<QByteArray>::ready(codec::encodeError(QStringLiteral("error"), QString::fromUtf8(e.what())));
    }
    // Arguments that are no map count as empty, so printPdf refuses for want of a PDF and reveal
    // answers with its "args" error.
    const QVariantMap args = call.arguments.typeId() == QMetaType::QVariantMap ? call.arguments.toMap() : QVariantMap();
    if (call.method == QLatin1String("printPdf"))
        return printPdf(args);
    if (call.method == QLatin1String("reveal")) {
        const QVariant path = args.value(QStringLiteral("path"));
        if (path.typeId() != QMetaType::QString)
            return model::Future<QByteArray>::ready(codec::encodeError(QStringLiteral("args"), QString()));
        // The fallback opens the folder without selecting the file: for /docs/a.pdf it opens
        // /docs. The reply is true even when neither way worked.
        if (!m_fileManager(path.toString()) && m_links)
            (void)m_links->open(QUrl::fromLocalFile(QFileInfo(path.toString()).absolutePath()).toString());
        return model::Future<QByteArray>::ready(codec::encodeSuccess(true));
    }
    return model::Future<QByteArray>::ready(QByteArray());
}

model::Future<QByteArray> ExportChannel::printPdf(const QVariantMap& args)
{
    const auto refuse = [] { return model::Future<QByteArray>::ready(codec::encodeError(QStringLiteral("pdf"), kUnreadable)); };
    const QVariant bytes = args.value(QStringLiteral("pdf"));
    if (bytes.typeId() != QMetaType::QByteArray)
        return refuse();
    auto pdf = std::make_shared<OpenPdf>();
    pdf->buffer.setData(bytes.toByteArray());
    pdf->buffer.open(QIODevice::ReadOnly);
    pdf->document.load(&pdf->buffer);
    // This document serves to turn down unreadable bytes before a dialog appears and to count the
    // pages.
    if (pdf->document.error() != QPdfDocument::Error::None || pdf->document.status() != QPdfDocument::Status::Ready
        || pdf->document.pageCount() < 1)
        return refuse();
    // Each side falls back on its own: a width of 1000 without a height gives 1000 by 842, which
    // is landscape.
    const QPageLayout layout = printLayoutFor(numberAt(args, "width", 595), numberAt(args, "height", 842));
    const QVariant job = args.value(QStringLiteral("jobName"));
    const QString jobName = job.typeId() == QMetaType::QString ? job.toString() : QStringLiteral("Pellavo");

    const QVariant toFile = args.value(QStringLiteral("toFile"));
    if (toFile.typeId() == QMetaType::QString) {
        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setResolution(kFileDpi);
        printer->setOutputFileName(toFile.toString());
        printer->setFullPage(true);
        printer->setPageLayout(layout);
        printer->setDocName(jobName);
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        const QString path = toFile.toString();
        const qlonglong pages = pdf->document.pageCount();
        // The time runs from before the job is queued until its result is back on this thread, so
        // it includes any wait for the worker.
        return printOnWorker(bytes.toByteArray(), printer, false).then(m_context.get(), [timer, path, pages](bool ok) {
            const double ms = double(timer->nsecsElapsed()) / 1e6;
            const QFileInfo written(path);
            // The size is -1 when no file is there. An older file at the path is measured even if
            // the print failed, so ok is what tells success.
            const qlonglong size = written.isFile() ? written.size() : -1;
            return codec::encodeSuccess(QVariantMap{{QStringLiteral("ok"), ok},
                                                    {QStringLiteral("ms"), ms},
                                                    {QStringLiteral("bytes"), size},
                                                    {QStringLiteral("pages"), pages}});
        });
    }

    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setFullPage(true);
    printer->setPageLayout(layout);
    printer->setDocName(jobName);
    if (m_window && !m_pending) {
        // Set before the dialog opens, so that a call arriving while it is up takes the modal path
        // below.
        m_pending.emplace();
        model::Future<QByteArray> answer = m_pending->future();
        auto* dialog = new QPrintDialog(printer.get(), m_window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        // The dialog holds only a plain pointer to the printer; the reference captured here keeps
        // the printer alive as long as the dialog.
        QObject::connect(dialog, &QDialog::finished, dialog, [this, printer, bytes](int result) {
            const auto answer = [this](bool ok) {
                if (m_pending) {
                    // The promise is taken out and m_pending cleared before completing, so code
                    // run by the completion can already start another print with its dialog on the
                    // window.
                    model::Promise<QByteArray> pending = *m_pending;
                    m_pending.reset();
                    pending.complete(printed(ok));
                }
            };
            if (result != QDialog::Accepted) {
                answer(false);
                return;
            }
            // Printing to a PDF file: the file is the export's own PDF, text and all,
            // not a picture of each page.
            const bool asIs = writesPdfAsIs(*printer);
            // A picture of each page for a file: at the file's resolution, not the
            // 1200 dpi a printer of high resolution would draw at.
            if (!asIs && printer->outputFormat() == QPrinter::PdfFormat)
                printer->setResolution(kFileDpi);
            (void)printOnWorker(bytes.toByteArray(), printer, true, asIs).then(m_context.get(), answer);
        });
        // Returns at once. The future is completed later, by a dismissal or by the end of the
        // print.
        dialog->open();
        return answer;
    }
    // No window, or a dialog already open: this one waits for its own.
    QPrintDialog dialog(printer.get(), m_window);
    dialog.setWindowModality(Qt::ApplicationModal);
    // exec runs an event loop of its own until this dialog closes. The reply does not pass through
    // m_pending, which may belong to the other dialog.
    if (dialog.exec() != QDialog::Accepted)
        return model::Future<QByteArray>::ready(printed(false));
    return printOnWorker(bytes.toByteArray(), printer, true, writesPdfAsIs(*printer))
        .then(m_context.get(), [](bool ok) { return printed(ok); });
}

} // namespace pellavo::runner
