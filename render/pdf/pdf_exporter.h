// A deck to a PDF in two halves. On the interface thread, stagePdfJob runs the
// prepass over the slides and the pages' own drawing and assembles the job; the
// PdfExporter worker ("pellavo.export") receives the job as messages, writes the
// file off the interface thread and answers with progress, the bytes and the report.
#pragma once

#include "render/pdf/pdf_prepass.h"
#include "render/pdf/pdf_writer.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <variant>

class QIODevice;
class QObject;

namespace pellavo::render {

// What the exporter knows of a slide and of a page before the prepass.
struct PdfExportSlide {
    std::shared_ptr<const DrawList> drawList;
    QString title;
    QString id;
};

struct PdfExportPage {
    double width = 0;
    double height = 0;
    // Placed slides, and ops drawn on the page itself (notes, rule lines) in page
    // points, y down.
    std::vector<std::variant<PdfPlacedSlide, std::vector<DrawOpRef>>> parts;
    std::optional<QString> outlineTitle{};
};

// Runs the prepass over every slide (magnified as much as its largest placement
// asks) and every page drawing, and assembles the job with the prepass's fonts and
// picture plans. Interface thread; throws what the prepass throws.
[[nodiscard]] PdfJob stagePdfJob(PdfPrepass& prepass, const std::vector<PdfExportSlide>& slides,
                                 const std::vector<PdfExportPage>& pages, const QString& title,
                                 const QString& author, bool grayscale, int jpegQuality = 88);

// The export as a stream, for a file that need not wait for the whole job: a slide is
// prepared when the first page that places it comes, each page is written as soon
// as its parts are prepared, and the prepass's fonts and new picture plans are
// handed to the writer page by page, so that no more than a page's pictures are
// held decoded. Answers the file when `out` is null. onProgress(done, total) after
// each page. Interface thread; throws what the prepass and the writer throw.
QByteArray streamPdfExport(PdfPrepass& prepass, const std::vector<PdfExportSlide>& slides,
                           const std::vector<PdfExportPage>& pages, const PdfWriteSettings& settings,
                           PdfWriteReport& report, QIODevice* out = nullptr,
                           const std::function<void(int, int)>& onProgress = {});

// Messages to the worker, in this order: fonts, images, slides, pages, then go.
struct PdfFontMessage {
    QString family;
    QByteArray bytes;
};
struct PdfImageMessage {
    QString key;
    PdfImagePlan plan;
};
struct PdfSlideMessage {
    PdfSlide slide;
};
struct PdfPageMessage {
    PdfPageSpec page;
};
struct PdfGoMessage {
    QString title;
    QString author;
    bool grayscale = false;
    int jpegQuality = 88;
};
using PdfExportMessage = std::variant<PdfFontMessage, PdfImageMessage, PdfSlideMessage, PdfPageMessage, PdfGoMessage>;

// The job as messages, in the order the worker expects.
[[nodiscard]] std::vector<PdfExportMessage> pdfJobMessages(const PdfJob& job);

// Answers of the worker: progress after each page, then done or failed.
struct PdfExportProgress {
    int done = 0;
    int total = 0;
};
struct PdfExportDone {
    QByteArray pdf;
    PdfWriteReport report;
};
struct PdfExportFailed {
    QString error; // the exception's type name ("std::out_of_range", ...)
};
using PdfExportReply = std::variant<PdfExportProgress, PdfExportDone, PdfExportFailed>;

class PdfExporter {
public:
    // Replies go to onReply on the thread of `context` (queued) while it lives;
    // without a context, on the worker's own thread.
    PdfExporter(std::function<void(const PdfExportReply&)> onReply, QObject* context = nullptr);
    // Cancels and waits for the worker.
    ~PdfExporter();
    PdfExporter(const PdfExporter&) = delete;
    PdfExporter& operator=(const PdfExporter&) = delete;

    void send(PdfExportMessage message);
    // The writer stops after the page it is on and fails with "PdfExportCancelled".
    void cancel();

private:
    void run();
    void reply(PdfExportReply reply);

    std::function<void(const PdfExportReply&)> m_onReply;
    QPointer<QObject> m_context;
    bool m_hasContext = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<PdfExportMessage> m_queue;
    bool m_cancelled = false;
    std::thread m_thread;
};

} // namespace pellavo::render
