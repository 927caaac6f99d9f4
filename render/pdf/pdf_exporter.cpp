#include "render/pdf/pdf_exporter.h"

#include "formats/codec/document_codec.h"
#include "model/base/queued_call.h"
#include "render/fonts/font_registry.h"

#include <QIODevice>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <set>
#include <typeinfo>
#include <utility>

namespace pellavo::render {

namespace {

struct PdfExportCancelled : std::runtime_error {
    PdfExportCancelled() : std::runtime_error("exportação cancelada") {}
};

QString typeNameOf(const std::type_info& type)
{
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const QString out = QString::fromLatin1(status == 0 && name ? name : type.name());
    std::free(name);
    // The worker's own exception types go by their plain names.
    return out.startsWith(QStringLiteral("pellavo::render::(anonymous namespace)::"))
               ? out.mid(out.lastIndexOf(u':') + 1)
               : out;
}

// How much each slide is magnified at most wherever it is placed; 1 where nothing
// says. Throws std::out_of_range for a placement of a slide not in the list.
std::vector<double> placementScales(const std::vector<PdfExportSlide>& slides, const std::vector<PdfExportPage>& pages)
{
    std::vector<double> scales(slides.size(), 0.0);
    for (const auto& page : pages)
        for (const auto& part : page.parts)
            if (const auto* placed = std::get_if<PdfPlacedSlide>(&part)) {
                if (placed->slideIndex < 0 || placed->slideIndex >= int(slides.size()))
                    throw std::out_of_range("slide fora do trabalho PDF");
                const PdfExportSlide& slide = slides[size_t(placed->slideIndex)];
                const double width = slide.drawList ? slide.drawList->box.width : slide.box.width;
                if (width > 0)
                    scales[size_t(placed->slideIndex)] =
                        std::max(scales[size_t(placed->slideIndex)], placed->box.width / width);
            }
    for (double& scale : scales)
        if (!(scale > 0) || !std::isfinite(scale))
            scale = 1.0;
    return scales;
}

std::shared_ptr<const DrawList> drawingOf(const PdfExportSlide& slide)
{
    std::shared_ptr<const DrawList> list = slide.drawList ? slide.drawList
                                           : slide.drawLater ? slide.drawLater()
                                                             : nullptr;
    if (!list)
        throw std::invalid_argument("slide sem lista de desenho");
    return list;
}

PdfSlide preparedSlide(PdfPrepass& prepass, const PdfExportSlide& slide, double scale)
{
    std::shared_ptr<const DrawList> list = drawingOf(slide);
    PdfPrepared prepared = prepass.prepare(list->ops, scale);
    return PdfSlide{std::move(list), std::move(prepared), slide.title, slide.id};
}

// Prepares pages in order and answers, for each, the messages that carry it to a
// writer: the fonts and picture plans it is the first to need, the slides it is the
// first to place, then the page. Pictures decoded for a page's shadows are let go
// after it (decoded again if a later page asks).
class PdfPageFeed {
public:
    // Throws std::out_of_range for a placement of a slide not in the list.
    PdfPageFeed(PdfPrepass& prepass, std::vector<PdfExportSlide> slides, std::vector<PdfExportPage> pages)
        : m_prepass(prepass), m_slides(std::move(slides)), m_pages(std::move(pages)),
          m_scales(placementScales(m_slides, m_pages)), m_prepared(m_slides.size(), false)
    {
    }

    [[nodiscard]] std::vector<QString> slideIds() const
    {
        std::vector<QString> ids;
        ids.reserve(m_slides.size());
        for (const auto& slide : m_slides)
            ids.push_back(slide.id);
        return ids;
    }
    [[nodiscard]] int pageCount() const { return int(m_pages.size()); }
    [[nodiscard]] bool atEnd() const { return m_next >= m_pages.size(); }

    // The next page's messages; throws what the prepass throws. The pictures of the
    // page's first new slide go to `early` as soon as they are planned, before the
    // rest of the page is prepared, so that the writer encodes them meanwhile.
    std::vector<PdfExportMessage> next(const std::function<void(PdfExportMessage)>& early = {})
    {
    const PdfExportPage& page = m_pages.at(m_next++);
        // Drawings still to come are awaited first: the page is then prepared in
        // one reading of the registry, with nothing to wait for inside it.
        for (const auto& part : page.parts)
            if (const auto* placed = std::get_if<PdfPlacedSlide>(&part)) {
                PdfExportSlide& slide = m_slides[size_t(placed->slideIndex)];
                if (!m_prepared[size_t(placed->slideIndex)] && !slide.drawList)
                    slide.drawList = drawingOf(slide);
            }
        // Prepared off the interface thread too: the registry stays as it is
        // for the page.
        const FontRegistry::Reading reading(m_prepass.registry());
        if (early)
            for (const auto& part : page.parts)
                if (const auto* placed = std::get_if<PdfPlacedSlide>(&part)) {
                    const auto index = size_t(placed->slideIndex);
                    if (m_prepared[index])
                        continue;
                    // As the slide's own preparation begins; planned again there, it
                    // finds them planned.
                    m_prepass.planImages(m_slides[index].drawList->ops, m_scales[index]);
                    for (auto& [key, plan] : m_prepass.takeImagePlans())
                        early(PdfImageMessage{key, std::move(plan)});
                    break;
                }
        std::vector<PdfExportMessage> slides;
        PdfPageSpec spec{page.width, page.height, {}, page.outlineTitle};
        for (const auto& part : page.parts) {
            if (const auto* placed = std::get_if<PdfPlacedSlide>(&part)) {
                const auto index = size_t(placed->slideIndex);
                if (!m_prepared[index]) {
                    m_prepared[index] = true;
                    PdfSlideMessage message{placed->slideIndex,
                                            preparedSlide(m_prepass, m_slides[index], m_scales[index])};
                    addPlannedText(message.slide.prepared, m_text);
                    slides.emplace_back(std::move(message));
                    m_prepass.slidePrepared(placed->slideIndex);
                    // The writer holds the drawing until it has written the slide's form.
                    m_slides[index].drawList.reset();
                    m_slides[index].drawLater = {};
                }
                spec.parts.emplace_back(*placed);
            } else {
                const auto& ops = std::get<std::vector<DrawOpRef>>(part);
                PdfPageDrawing drawing{ops, m_prepass.prepare(ops)};
                addPlannedText(drawing.prepared, m_text);
                spec.parts.emplace_back(std::move(drawing));
            }
        }
        std::vector<PdfExportMessage> out;
        // Every page planned, the text of the whole file is known: its subsets are
        // cut while the writer writes the pages still to come. In a deck longer
        // than the writer's window they are cut first with two pages to go, for
        // the text so far: a face whose text the last pages do not add to is cut
        // by the time the writer gets there.
        if (atEnd()) {
            PdfFontCuts cuts;
            PdfPlannedText changed;
            for (auto& [family, glyphs] : m_text) {
                const auto early = m_earlyCuts.find(family);
                const auto then = m_earlyText.find(family);
                if (early != m_earlyCuts.end() && then != m_earlyText.end() && then->second == glyphs)
                    cuts.emplace(family, early->second);
                else
                    changed.emplace(family, std::move(glyphs));
            }
            cuts.merge(cutFontsBeside(m_prepass.fonts(), changed));
            m_text.clear();
            m_earlyText.clear();
            m_earlyCuts.clear();
            out.emplace_back(PdfFontCutsMessage{std::move(cuts)});
        } else if (m_pages.size() > kEarlyCutPages && m_pages.size() - m_next == 2) {
            m_earlyText = m_text;
            m_earlyCuts = cutFontsBeside(m_prepass.fonts(), m_earlyText);
        }
        for (const auto& [family, bytes] : m_prepass.fonts())
            if (m_fontsSent.insert(family).second)
                out.emplace_back(PdfFontMessage{family, bytes});
        for (auto& [key, plan] : m_prepass.takeImagePlans())
            out.emplace_back(PdfImageMessage{key, std::move(plan)});
        std::move(slides.begin(), slides.end(), std::back_inserter(out));
        out.emplace_back(PdfPageMessage{std::move(spec)});
        m_prepass.dispose();
        return out;
    }

private:
    PdfPrepass& m_prepass;
    std::vector<PdfExportSlide> m_slides;
    std::vector<PdfExportPage> m_pages;
    std::vector<double> m_scales;
    std::vector<bool> m_prepared;
    std::set<QString> m_fontsSent;
    // Decks of more pages than this have their subsets cut early too.
    static constexpr size_t kEarlyCutPages = 3;
    PdfPlannedText m_text; // of the slides and page drawings prepared
    PdfPlannedText m_earlyText; // as it was when the early cuts began
    PdfFontCuts m_earlyCuts;
    size_t m_next = 0;
};

// Where the worker's writer puts the file: the bytes since the last take, so that
// each answer carries what was written and nothing stays behind.
class PdfChunks : public QIODevice {
public:
    PdfChunks() { open(QIODevice::WriteOnly); }
    QByteArray take() { return std::exchange(m_bytes, {}); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        m_bytes.append(data, size);
        return size;
    }

private:
    QByteArray m_bytes;
};

// A font, picture plan, slide or page into the writer; true for a page.
bool pdfIntoWriter(PdfStreamWriter& writer, PdfExportMessage& message)
{
    if (auto* font = std::get_if<PdfFontMessage>(&message)) {
        writer.addFont(font->family, font->bytes);
    } else if (auto* image = std::get_if<PdfImageMessage>(&message)) {
        writer.addImage(image->key, std::move(image->plan));
    } else if (auto* slide = std::get_if<PdfSlideMessage>(&message)) {
        writer.addSlide(slide->index, std::move(slide->slide));
    } else if (auto* page = std::get_if<PdfPageMessage>(&message)) {
        writer.writePage(page->page);
        return true;
    } else if (auto* cuts = std::get_if<PdfFontCutsMessage>(&message)) {
        writer.takeFontCuts(std::move(cuts->cuts));
    } else {
        throw std::logic_error("mensagem fora de ordem na exportação PDF");
    }
    return false;
}

} // namespace

PdfJob stagePdfJob(PdfPrepass& prepass, const std::vector<PdfExportSlide>& slides,
                   const std::vector<PdfExportPage>& pages, const QString& title, const QString& author,
                   bool grayscale, int jpegQuality)
{
    const std::vector<double> scales = placementScales(slides, pages);
    PdfJob job;
    for (size_t i = 0; i < slides.size(); ++i)
        job.slides.push_back(preparedSlide(prepass, slides[i], scales[i]));
    for (const auto& page : pages) {
        PdfPageSpec spec{page.width, page.height, {}, page.outlineTitle};
        for (const auto& part : page.parts) {
            if (const auto* placed = std::get_if<PdfPlacedSlide>(&part))
                spec.parts.emplace_back(*placed);
            else {
                const auto& ops = std::get<std::vector<DrawOpRef>>(part);
                spec.parts.emplace_back(PdfPageDrawing{ops, prepass.prepare(ops)});
            }
        }
        job.pages.push_back(std::move(spec));
    }
    job.fonts = prepass.fonts();
    job.images = prepass.imagePlans();
    job.title = title;
    job.author = author;
    job.grayscale = grayscale;
    job.jpegQuality = std::clamp(jpegQuality, 1, 100);
    return job;
}

QByteArray streamPdfExport(PdfPrepass& prepass, const std::vector<PdfExportSlide>& slides,
                           const std::vector<PdfExportPage>& pages, const PdfWriteSettings& settings,
                           PdfWriteReport& report, QIODevice* out, const std::function<void(int, int)>& onProgress)
{
    PdfPageFeed feed(prepass, slides, pages);
    PdfStreamWriter writer(settings, feed.slideIds(), report, out);
    const int total = feed.pageCount();
    const auto early = [&writer](PdfExportMessage message) { (void)pdfIntoWriter(writer, message); };
    for (int done = 1; !feed.atEnd(); ++done) {
        for (auto& message : feed.next(early))
            (void)pdfIntoWriter(writer, message);
        if (onProgress)
            onProgress(done, total);
    }
    return writer.finish();
}

// The interface side of exportPages: the pages still to prepare and how far the
// worker has come.
struct PdfExporter::Feed {
    PdfExporter* exporter = nullptr; // none once the exporter is gone
    std::unique_ptr<PdfPageFeed> pages;
    int ahead = 2;
    int sent = 0;    // pages sent
    int written = 0; // pages the worker has answered progress for
    bool begun = false;
    bool settled = false; // done or failed answered: later replies are dropped

    // Sends pages while the window allows, and end after the last.
    void fill()
    {
        while (exporter && pages && !settled && sent - written < ahead && !pages->atEnd()) {
            bool taken = true;
            PdfExporter* to = exporter;
            for (auto& message : pages->next([&taken, to](PdfExportMessage early) {
                     taken = to->send(std::move(early)) && taken;
                 }))
                taken = exporter->send(std::move(message)) && taken;
            ++sent;
            // A worker that takes no more (cancelled, failed) needs no more pages.
            if (!taken)
                pages.reset();
            else if (pages->atEnd()) {
                (void)exporter->send(PdfEndMessage{});
                pages.reset();
            }
        }
    }

    // Fails the export for the worker: it is cancelled, and its answer dropped.
    void fail()
    {
        settled = true;
        pages.reset();
        if (exporter)
            exporter->cancel();
    }
};

// The writers' threads, kept between exports: a thread made for each export
// cost about as much as a small deck's page. Far more than ever write at once,
// so that a worker never waits for a thread.
model::WorkerPool& writerThreads()
{
    static model::WorkerPool* const pool = new model::WorkerPool(QStringLiteral("pellavo.pdf"), 64, 10 * 60 * 1000);
    return *pool;
}

// How the exporter learns that its worker is over: told as the job goes, after
// it ran or when the pool dropped it unrun (the process ending).
struct PdfExporter::Ended {
    std::mutex mutex;
    std::condition_variable over;
    bool ended = false;
    std::optional<std::thread::id> thread; // the worker's, once it runs

    struct Mark {
        std::shared_ptr<Ended> ended;
        Mark(std::shared_ptr<Ended> e) : ended(std::move(e)) {}
        Mark(const Mark&) = delete;
        Mark& operator=(const Mark&) = delete;
        ~Mark()
        {
            {
                const std::lock_guard lock(ended->mutex);
                ended->ended = true;
            }
            ended->over.notify_all();
        }
    };

    void running()
    {
        const std::lock_guard lock(mutex);
        thread = std::this_thread::get_id();
    }
    // Returns at once on the worker's own thread, whose job ends right after.
    void wait()
    {
        std::unique_lock lock(mutex);
        if (thread == std::this_thread::get_id())
            return;
        over.wait(lock, [this] { return ended; });
    }
};

PdfExporter::PdfExporter(std::function<void(const PdfExportReply&)> onReply, QObject* context)
    : m_onReply(std::move(onReply)), m_context(context), m_hasContext(context != nullptr),
      m_feed(std::make_shared<Feed>()), m_ended(std::make_shared<Ended>())
{
    m_feed->exporter = this;
    // Nothing of the exporter is touched after its exit notice: the notice may
    // drop the exporter on this very thread.
    std::function<void()> job = [this, ended = m_ended, mark = std::make_shared<Ended::Mark>(m_ended)] {
        ended->running();
        work();
        std::function<void()> onExit;
        {
            const std::lock_guard lock(m_mutex);
            onExit = m_onExit;
        }
        if (onExit)
            onExit();
    };
    if (!writerThreads().start(job)) // the process is ending
        m_thread.start(std::move(job));
}

PdfExporter::~PdfExporter()
{
    m_feed->exporter = nullptr;
    m_feed->pages.reset();
    cancel();
    m_ended->wait();
    m_thread.join();
}

bool PdfExporter::send(PdfExportMessage message)
{
    bool refused = false;
    {
        const std::lock_guard lock(m_mutex);
        if (m_cancelled || m_closed)
            return false;
        refused = m_cancelToken && m_cancelToken->isCancelled();
        if (refused) {
            m_cancelled = true;
            m_stop.store(true, std::memory_order_relaxed);
        }
        else
            m_queue.push_back(std::move(message));
    }
    m_wake.notify_one();
    return !refused;
}

void PdfExporter::cancel()
{
    {
        const std::lock_guard lock(m_mutex);
        m_cancelled = true;
    }
    m_stop.store(true, std::memory_order_relaxed);
    m_wake.notify_one();
}

void PdfExporter::exportPages(PdfPrepass& prepass, std::vector<PdfExportSlide> slides,
                              std::vector<PdfExportPage> pages, const PdfWriteSettings& settings, int ahead)
{
    if (!m_hasContext)
        throw std::logic_error("exportação PDF sem contexto");
    if (m_feed->begun)
        throw std::logic_error("exportação PDF já começada");
    auto feed = std::make_unique<PdfPageFeed>(prepass, std::move(slides), std::move(pages));
    m_feed->begun = true;
    (void)send(PdfGoMessage{settings, feed->slideIds(), feed->pageCount()});
    if (feed->atEnd())
        (void)send(PdfEndMessage{});
    else
        m_feed->pages = std::move(feed);
    m_feed->ahead = std::max(ahead, 1);
    try {
        m_feed->fill();
    } catch (...) {
        m_feed->fail();
        throw;
    }
}

void PdfExporter::reply(PdfExportReply reply)
{
    if (!m_hasContext) {
        m_onReply(reply);
        return;
    }
    (void)m_context.post(
        [onReply = m_onReply, feed = m_feed, reply = std::move(reply)] {
            if (feed->settled)
                return;
            if (!std::holds_alternative<PdfExportProgress>(reply))
                feed->settled = true;
            onReply(reply);
            if (const auto* progress = std::get_if<PdfExportProgress>(&reply)) {
                feed->written = progress->done;
                try {
                    feed->fill();
                } catch (const std::exception& e) {
                    feed->fail();
                    onReply(PdfExportFailed{typeNameOf(typeid(e))});
                }
            }
        });
}

void PdfExporter::work()
{
    // Everything the writer gets is the worker's own: nothing is shared with the
    // sender but immutable draw lists. The queue is closed before the last answer,
    // so that a sender who has that answer is refused.
    const auto close = [this] {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
        m_queue.clear();
    };
    PdfChunks chunks;
    std::unique_ptr<PdfStreamWriter> writer;
    PdfWriteReport report;
    int total = 0;
    int done = 0;
    try {
        for (;;) {
            PdfExportMessage message;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_cancelled || !m_queue.empty(); });
                if (m_cancelled) {
                    if (!writer)
                        return; // nothing begun: nothing to answer
                    throw PdfExportCancelled();
                }
                message = std::move(m_queue.front());
                m_queue.pop_front();
            }
            if (auto* go = std::get_if<PdfGoMessage>(&message)) {
                if (writer)
                    throw std::logic_error("exportação PDF começada duas vezes");
                // The writer stops inside a page once the export is cancelled, by
                // this exporter or straight through the run's token, which it
                // need not wait for the interface thread to notice.
                std::shared_ptr<const formats::CancelToken> token;
                {
                    const std::lock_guard lock(m_mutex);
                    token = m_cancelToken;
                }
                go->settings.stopped = [this, token, asked = std::move(go->settings.stopped)] {
                    return m_stop.load(std::memory_order_relaxed) || (token && token->isCancelled())
                        || (asked && asked());
                };
                writer = std::make_unique<PdfStreamWriter>(go->settings, std::move(go->slideIds), report, &chunks);
                total = go->pages;
            } else if (!writer) {
                throw std::logic_error("mensagem antes do início da exportação PDF");
            } else if (std::holds_alternative<PdfEndMessage>(message)) {
                (void)writer->finish();
                writer.reset();
                close();
                reply(PdfExportDone{chunks.take(), report});
                return;
            } else if (pdfIntoWriter(*writer, message)) {
                {
                    const std::lock_guard lock(m_mutex);
                    if (m_cancelled)
                        throw PdfExportCancelled();
                }
                reply(PdfExportProgress{++done, total, chunks.take()});
            }
        }
    } catch (const PdfWriteStopped&) {
        // Stopped inside a page: the same answer as a cancel between pages.
        close();
        reply(PdfExportFailed{typeNameOf(typeid(PdfExportCancelled))});
    } catch (const std::exception& e) {
        close();
        reply(PdfExportFailed{typeNameOf(typeid(e))});
    }
}

// One run: the worker, the cancel poll and the result, on the context's thread.
// The worker's exit notice holds the run until the worker's thread has ended, so
// that the exporter is joined only then.
struct PdfExporter::Run {
    model::Promise<PdfRunResult> promise;
    std::unique_ptr<PdfExporter> exporter;
    QPointer<QTimer> poll;
    std::shared_ptr<const formats::CancelToken> cancel;
    std::function<void(int, int)> onProgress;
    std::function<void(const QByteArray&)> onBytes;
    // Without onBytes, the file's pieces as the worker answers them, joined once
    // at the end: a buffer grown piece by piece would hold up to three times the file.
    std::vector<QByteArray> pieces;
    bool settled = false;
    QMetaObject::Connection contextGone;
    // The exporter is dropped on the worker's thread when the context goes first,
    // while the context's going tells it to stop on the context's own.
    std::mutex exporterMutex;

    [[nodiscard]] bool cancelled() const { return cancel && cancel->isCancelled(); }
    void cancelExporter()
    {
        const std::lock_guard lock(exporterMutex);
        if (exporter)
            exporter->cancel();
    }
    void dropExporter()
    {
        std::unique_ptr<PdfExporter> gone;
        const std::lock_guard lock(exporterMutex);
        gone = std::move(exporter);
    }

    void fail(PdfRunProblem problem)
    {
        if (settled)
            return;
        settled = true;
        pieces.clear();
        if (problem == PdfRunProblem::cancelled)
            cancelExporter();
        stopPoll();
        promise.fail(PdfRunFailure(problem));
    }
    // What the receiver of the bytes threw: the worker need not go on.
    void failWith(std::exception_ptr failure)
    {
        if (settled)
            return;
        settled = true;
        pieces.clear();
        cancelExporter();
        stopPoll();
        promise.fail(failure);
    }
    void take(const QByteArray& bytes)
    {
        if (!onBytes) {
            if (!bytes.isEmpty())
                pieces.push_back(bytes);
            return;
        }
        try {
            onBytes(bytes);
        } catch (...) {
            failWith(std::current_exception());
        }
    }
    void succeed(PdfWriteReport report)
    {
        if (settled)
            return;
        settled = true;
        stopPoll();
        qsizetype size = 0;
        for (const QByteArray& piece : pieces)
            size += piece.size();
        QByteArray bytes;
        bytes.reserve(size);
        for (QByteArray& piece : pieces)
            bytes.append(std::exchange(piece, {}));
        pieces.clear();
        promise.complete(PdfRunResult{std::move(bytes), report});
    }
    void stopPoll()
    {
        if (poll) {
            poll->stop();
            poll->deleteLater();
        }
    }
    void onReply(const PdfExportReply& reply)
    {
        if (settled)
            return;
        if (const auto* progress = std::get_if<PdfExportProgress>(&reply)) {
            if (!progress->bytes.isEmpty())
                take(progress->bytes);
            if (onProgress && !settled)
                onProgress(progress->done, progress->total);
        } else if (const auto* done = std::get_if<PdfExportDone>(&reply)) {
            take(done->rest);
            succeed(done->report);
        } else {
            fail(cancelled() ? PdfRunProblem::cancelled : PdfRunProblem::internal);
        }
    }
};

// The worker's last word to the context's thread, which lets the run go there.
// A notice the context never gets (gone first, or refused by Qt) lets it go
// wherever it is dropped: on the context's thread as the context goes, or on the
// worker's own, whose thread is then left to the process to join.
struct PdfExporter::ExitNotice {
    std::shared_ptr<Run> state;

    ExitNotice(std::shared_ptr<Run> run) : state(std::move(run)) {}
    ExitNotice(ExitNotice&&) noexcept = default;
    ExitNotice(const ExitNotice&) = delete;
    ExitNotice& operator=(const ExitNotice&) = delete;
    ExitNotice& operator=(ExitNotice&&) = delete;
    ~ExitNotice()
    {
        if (state)
            state->dropExporter();
    }

    void operator()()
    {
        QObject::disconnect(state->contextGone);
        state->fail(state->cancelled() ? PdfRunProblem::cancelled : PdfRunProblem::internal);
        state->dropExporter();
    }
};

model::Future<PdfRunResult> PdfExporter::run(QObject* context, PdfPrepass& prepass, std::vector<PdfExportSlide> slides,
                                             std::vector<PdfExportPage> pages, const PdfWriteSettings& settings,
                                             std::shared_ptr<const formats::CancelToken> cancel,
                                             std::function<void(int, int)> onProgress, int ahead,
                                             std::function<void(const QByteArray&)> onBytes)
{
    if (cancel && cancel->isCancelled())
        return model::Future<PdfRunResult>::failed(std::make_exception_ptr(PdfRunFailure(PdfRunProblem::cancelled)));
    auto state = std::make_shared<Run>();
    state->cancel = cancel;
    state->onProgress = std::move(onProgress);
    state->onBytes = std::move(onBytes);
    const std::weak_ptr<Run> weak = state;
    state->exporter = std::make_unique<PdfExporter>(
        [weak](const PdfExportReply& reply) {
            if (const auto run = weak.lock())
                run->onReply(reply);
        },
        context);
    {
        const std::lock_guard lock(state->exporter->m_mutex);
        state->exporter->m_cancelToken = cancel;
        state->exporter->m_onExit = [state, target = model::QueuedTarget(context)] {
            (void)target.post(ExitNotice{state});
        };
    }
    // A context that goes first takes the run's answers with it: the worker is told
    // to stop, so that it ends instead of waiting for pages nobody will send.
    state->contextGone = QObject::connect(context, &QObject::destroyed, [weak] {
        if (const auto run = weak.lock())
            run->cancelExporter();
    });
    auto* poll = new QTimer(context);
    poll->setInterval(40);
    poll->setTimerType(Qt::PreciseTimer);
    QObject::connect(poll, &QTimer::timeout, poll, [weak] {
        if (const auto run = weak.lock(); run && run->cancelled())
            run->fail(PdfRunProblem::cancelled);
    });
    poll->start();
    state->poll = poll;
    const model::Future<PdfRunResult> result = state->promise.future();
    try {
        state->exporter->exportPages(prepass, std::move(slides), std::move(pages), settings, ahead);
    } catch (...) {
        // Whatever stopped the pages from starting ends the run, told as a failure.
        state->fail(state->cancelled() ? PdfRunProblem::cancelled : PdfRunProblem::internal);
        state->cancelExporter();
    }
    if (state->cancelled())
        state->fail(PdfRunProblem::cancelled);
    return result;
}

} // namespace pellavo::render
