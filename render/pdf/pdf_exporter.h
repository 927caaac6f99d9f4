// A deck to a PDF in two halves. On the feeding thread (an export's job thread)
// the prepass runs over the slides and the pages' own drawing, page by page; the PdfExporter worker
// ("pellavo.pdf") receives each page as messages, writes it off the interface
// thread and answers each page with its bytes as written, then the file's last
// bytes and the report, so that neither side ever holds the whole file.
// PdfExporter::run wraps one whole export: a cancel polled on the interface
// thread ends it at once, whatever the worker is doing.
#pragma once

#include "model/base/future.h"
#include "model/base/worker_pool.h"
#include "model/geometry/box.h"
#include "render/pdf/pdf_prepass.h"
#include "render/pdf/pdf_writer.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <variant>

class QIODevice;
class QObject;

namespace pellavo::formats {
class CancelToken;
}

namespace pellavo::render {

// What the exporter knows of a slide and of a page before the prepass.
struct PdfExportSlide {
    std::shared_ptr<const DrawList> drawList;
    QString title;
    QString id;
    // Without drawList: asked for the drawing on the feeding thread when the first
    // page that places the slide is prepared, so that a long deck is held drawn
    // only a few slides at a time; `box` is then the slide's page box. What it
    // throws fails the export.
    std::function<std::shared_ptr<const DrawList>()> drawLater = {};
    model::Box box = {};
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

// Messages to the worker, in this order: go (the file's settings, the ids of every
// slide of the document and the number of pages), then for each page the fonts and
// picture plans it is the first to need, the slides it is the first to place and
// the page itself (the last page's with the font subsets), then end. The worker writes each page as it comes and lets its
// pictures go, so that it holds no more than the pages it has been sent ahead.
struct PdfGoMessage {
    PdfWriteSettings settings;
    std::vector<QString> slideIds;
    int pages = 0;
};
struct PdfFontMessage {
    QString family;
    QByteArray bytes;
};
struct PdfImageMessage {
    QString key;
    PdfImagePlan plan;
};
struct PdfSlideMessage {
    int index = 0; // in the go message's slide ids
    PdfSlide slide;
};
struct PdfPageMessage {
    PdfPageSpec page;
};
struct PdfEndMessage {};
// With the last page's messages: the font subsets its text and that of every page
// before it need, cut meanwhile beside the writer (cutFontsBeside).
struct PdfFontCutsMessage {
    PdfFontCuts cuts;
};
using PdfExportMessage = std::variant<PdfGoMessage, PdfFontMessage, PdfImageMessage, PdfSlideMessage, PdfPageMessage,
                                      PdfEndMessage, PdfFontCutsMessage>;

// Answers of the worker: progress after each page, then done or failed. The file is
// the bytes of every progress in order, then those of done: a receiver appends
// each to its destination as it comes.
struct PdfExportProgress {
    int done = 0;
    int total = 0;
    QByteArray bytes; // written since the last answer: the file's start comes with the first page
};
struct PdfExportDone {
    QByteArray rest; // the file's end: font subsets, outline, cross-reference table, trailer
    PdfWriteReport report;
};
struct PdfExportFailed {
    QString error; // the exception's type name ("std::out_of_range", ...)
};
using PdfExportReply = std::variant<PdfExportProgress, PdfExportDone, PdfExportFailed>;

// How a run ends without a file: the user cancelled, or the worker failed or
// ended without an answer.
enum class PdfRunProblem { cancelled, internal };

class PdfRunFailure : public std::exception {
public:
    explicit PdfRunFailure(PdfRunProblem problem) : m_problem(problem) {}
    [[nodiscard]] PdfRunProblem problem() const { return m_problem; }
    [[nodiscard]] const char* what() const noexcept override
    {
        return m_problem == PdfRunProblem::cancelled ? "PdfRunFailure(cancelled)" : "PdfRunFailure(internal)";
    }

private:
    PdfRunProblem m_problem;
};

// The finished file and what went into it.
struct PdfRunResult {
    QByteArray bytes; // none when the run handed them on as they came
    PdfWriteReport report;
};

class PdfExporter {
public:
    // Replies go to onReply on the thread of `context` (queued) while it lives;
    // without a context, on the worker's own thread.
    PdfExporter(std::function<void(const PdfExportReply&)> onReply, QObject* context = nullptr);
    // Cancels and waits for the worker. On the context's thread when there is one.
    ~PdfExporter();
    PdfExporter(const PdfExporter&) = delete;
    PdfExporter& operator=(const PdfExporter&) = delete;

    // False, and nothing sent, once the worker has answered done or failed or the
    // export was cancelled.
    bool send(PdfExportMessage message);
    // The writer stops within a few thousand path segments of the page it is on
    // (PdfWriteSettings::stopped) and fails with "PdfExportCancelled".
    void cancel();

    // The export fed from the context's thread (the interface thread, where the
    // prepass lives): pages are prepared in order and sent as the worker's progress
    // comes, at most `ahead` pages beyond the last page it has written, so that
    // neither side holds more than a few pages' pictures. A slide is prepared for
    // the largest placement of it. Once per exporter, and only with a context
    // (std::logic_error otherwise); the prepass must outlive the export. Throws std::out_of_range for a placement
    // of a slide not in the list, before anything is sent, and what the prepass
    // throws while preparing the first pages; a failure to prepare a later page
    // cancels the worker and is answered as its failure.
    void exportPages(PdfPrepass& prepass, std::vector<PdfExportSlide> slides, std::vector<PdfExportPage> pages,
                     const PdfWriteSettings& settings, int ahead = 2);

    // One whole export fed as exportPages feeds it, on the thread of `context`,
    // answering the file and its report. The cancel token is polled every 40 ms
    // and tested before every message: once it is set the run fails with
    // PdfRunFailure(cancelled) at once, the worker stops inside the page it is on
    // and every later answer is dropped. A worker that fails, or ends without an
    // answer, fails the run with internal; so does a prepass failure. onProgress
    // gets (pages written, pages) after each page, before the answer. The prepass
    // must outlive the run; the worker's thread is joined only once it has ended.
    // With onBytes, the file goes there piece by piece as the worker answers, in
    // order, on the context's thread, and the result holds none of it; what
    // onBytes throws fails the run as it is, the worker cancelled.
    [[nodiscard]] static model::Future<PdfRunResult> run(QObject* context, PdfPrepass& prepass,
                                                         std::vector<PdfExportSlide> slides,
                                                         std::vector<PdfExportPage> pages,
                                                         const PdfWriteSettings& settings,
                                                         std::shared_ptr<const formats::CancelToken> cancel,
                                                         std::function<void(int, int)> onProgress = {},
                                                         int ahead = 2,
                                                         std::function<void(const QByteArray&)> onBytes = {});

private:
    struct Feed;
    struct Run;
    struct ExitNotice;
    struct Ended;

    void work();
    void reply(PdfExportReply reply);

    std::function<void(const PdfExportReply&)> m_onReply;
    model::QueuedTarget m_context;
    bool m_hasContext = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<PdfExportMessage> m_queue;
    bool m_cancelled = false;
    // m_cancelled for the writer, which asks without the lock in the middle of a page.
    std::atomic<bool> m_stop{false};
    bool m_closed = false; // the worker takes no more messages
    // Tested before each message is queued: a set token refuses it and cancels.
    std::shared_ptr<const formats::CancelToken> m_cancelToken;
    // Posted to the context once the worker's thread has nothing left to do.
    std::function<void()> m_onExit;
    // Shared with the replies on their way to the context, and touched only on
    // the context's thread.
    std::shared_ptr<Feed> m_feed;
    // The worker's end, which the exporter waits for unless it goes on the
    // worker's own thread.
    std::shared_ptr<Ended> m_ended;
    // The worker's thread when the kept ones are gone (the process ending); when
    // the exporter goes on that very thread, main joins it.
    model::WorkerPool m_thread{QStringLiteral("pellavo.pdf")};
};

} // namespace pellavo::render
