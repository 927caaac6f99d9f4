/*
 * Turns PDF bytes into a presentation with one slide per page, each drawn page being a PNG picture
 * centred on its slide. toPresentation opens the bytes, takes the slide size from the first usable
 * page and queues a PageImport. There step creates a slide and starts a drawing on a worker, wait
 * watches it with a cancel poll and a time limit, and placed adds the picture and calls step for
 * the next page. finish or fail ends the run, closing the document or leaving that to a drawing
 * still running. Only a completed run hands over the presentation.
 */
#include "core/pdf_import/pdf_import.h"

#include "model/base/worker_pool.h"
#include "l10n/catalogue.h"
#include "model/base/safe_file_name.h"
#include "model/base/sha256.h"
#include "model/document/change.h"
#include "model/document/document_root.h"
#include "model/document/slide.h"
#include "model/edits/slide_ops.h"
#include "model/entity/ids.h"
#include "model/media/media_item.h"
#include "model/objects/image_object.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "render/raster/png_encoder.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace pellavo::core {

namespace {

// An inch has 914,400 EMU and 72 points. A page 960 points wide becomes 12,192,000 EMU.
constexpr int64_t kEmuPerPoint = 12700;
// The limits for a slide's side amount to 72 and 4,032 points of a page.
constexpr int64_t kMinSide = 914400;
constexpr int64_t kMaxSide = 51206400;
constexpr int kLongSidePixels = 1920;
// The last offset at which the "%PDF-" mark may start, not the number of bytes searched; see
// checkBytes.
constexpr qsizetype kHeaderWindow = 1024;

// A document of QtPdf over its bytes. The QPdfDocument is made and let go on the
// thread that opened it; drawings on workers reach it only while it is open,
// which the import guarantees by closing only after the last drawing settled.
class PdfiumDocument final : public PdfPagesDocument {
public:
    PdfiumDocument(std::unique_ptr<QBuffer> buffer, std::unique_ptr<QPdfDocument> document)
        : m_buffer(std::move(buffer)), m_document(std::move(document))
    {
        const int count = m_document->pageCount();
        // A negative count would turn into a huge size here, hence the max. The sizes are copied
        // now, so pages() still answers after close.
        m_pages.reserve(size_t(std::max(count, 0)));
        for (int i = 0; i < count; ++i) {
            const QSizeF size = m_document->pagePointSize(i);
            m_pages.push_back({size.width(), size.height()});
        }
    }
    ~PdfiumDocument() override { close(); }

    const std::vector<PdfPageSize>& pages() const override { return m_pages; }

    model::Future<std::optional<QByteArray>> renderPage(int index, int width, int height) override
    {
        // The worker gets a bare pointer that keeps nothing alive; it stays valid because close
        // joins the workers before the document goes. After close the answer is none.
        QPdfDocument* document = m_document.get();
        if (!document)
            return model::Future<std::optional<QByteArray>>::ready(std::nullopt);
        return m_workers.run([document, index, width, height] {
            std::optional<QByteArray> out;
            const QImage drawn = document->render(index, QSize(width, height));
            if (drawn.isNull())
                return out;
            // A PDF page need not paint its background, and the drawing is transparent there. The
            // white ground shows through, since this format stores no alpha.
            QImage page(width, height, QImage::Format_RGB32);
            page.fill(Qt::white);
            {
                // The inner block ends the painter before the image is encoded.
                QPainter painter(&page);
                painter.drawImage(0, 0, drawn);
            }
            const QByteArray png = render::encodeWholePng(page);
            // An empty encoding leaves the answer at none, which the import counts as a blank
            // page.
            if (!png.isEmpty())
                out = png;
            return out;
        });
    }

    void close() override
    {
        // A drawing settles before its thread has quite ended.
        m_workers.join();
        // A second call finds no document and does nothing more, so the destructor may follow an
        // explicit close. The document goes before the buffer it reads from.
        if (m_document) {
            m_document->close();
            m_document.reset();
            m_buffer.reset();
        }
    }
    bool closed() const override { return !m_document; }

private:
    // Declared before the document, so that it is also destroyed after it.
    std::unique_ptr<QBuffer> m_buffer;
    std::unique_ptr<QPdfDocument> m_document;
    std::vector<PdfPageSize> m_pages;
    model::WorkerPool m_workers{QStringLiteral("pellavo.pdf.page")};
};

int64_t clampSide(double emu)
{
    // Clamped while still a double, because converting one outside the range of int64_t is
    // undefined. Both limits are whole numbers, so rounding cannot step past them.
    return int64_t(std::round(std::clamp(emu, double(kMinSide), double(kMaxSide))));
}

// The layout of the new slides: the first master's first blank layout, else its
// layout with the fewest placeholders (the earlier on a tie).
QString layoutForPages(const model::Presentation& p)
{
    // Either exception below is caught in toPresentation and reaches the caller as a failed
    // future.
    const auto masters = p.masters();
    if (masters.empty())
        throw std::logic_error("a apresentação não tem mestre");
    const auto layouts = p.layoutsOf(*masters.front());
    if (layouts.empty())
        throw std::logic_error("o mestre não tem leiautes");
    for (const auto& layout : layouts)
        if (layout->role() == model::LayoutRole::blank)
            return layout->id();
    const model::Layout* best = nullptr;
    size_t fewest = 0;
    for (const auto& layout : layouts) {
        const size_t count = p.placeholderObjects(*layout).size();
        // The strict comparison keeps the earlier layout: with 3, 1 and 1 placeholders the second
        // one wins.
        if (!best || count < fewest) {
            best = layout.get();
            fewest = count;
        }
    }
    return best->id();
}

QStringList slideOrder(const model::Presentation& p)
{
    const auto root = p.find<model::DocumentRoot>(model::Presentation::rootId());
    return root ? root->slideIds() : QStringList();
}

// One import on the interface thread: a page at a time, each waited for with a
// cancel poll and a time limit.
struct PageImport : std::enable_shared_from_this<PageImport> {
    QPointer<QObject> context;
    std::shared_ptr<PdfPagesDocument> document;
    std::function<bool()> isCancelled;
    std::function<void(int, int)> progress;
    PdfImportTexts texts;
    PdfImportTiming timing;
    QString safeName;
    model::Presentation presentation;
    QString layoutId;
    // The slides that the new presentation came with; they are deleted once all pages are in.
    QStringList earlierSlides;
    std::unique_ptr<model::RandomIdSource> ids = model::RandomIdSource::unseeded();
    model::SlideSize slideSize;
    // Index of the current page from 0; the number shown to callers is one higher.
    int next = 0;
    // Sum of the PNG sizes so far, held against kPdfImportMaxImageBytes.
    int64_t imageBytes = 0;
    PdfImportResult result;
    model::Promise<PdfImportResult> answer;
    // The page being waited for.
    std::optional<model::Future<std::optional<QByteArray>>> drawing;
    QPointer<QTimer> poll;
    QPointer<QTimer> limit;
    // True while a page is being drawn. The drawing, the cancel poll and the time limit compete;
    // whichever comes first clears this through stopTimers, and the others then do nothing.
    bool waiting = false;
    // The import holds itself until it has answered.
    std::shared_ptr<PageImport> keepAlive;

    // Without a callback the import cannot be cancelled.
    [[nodiscard]] bool cancelled() const { return isCancelled && isCancelled(); }

    void stopTimers()
    {
        waiting = false;
        for (QTimer* timer : {poll.data(), limit.data()})
            if (timer) {
                timer->stop();
                // Deleted later and not at once, because this may run inside the timer's own
                // timeout signal.
                timer->deleteLater();
            }
    }

    // Answers once; the document is closed first, or, with a drawing given up,
    // once that drawing has ended.
    void finish(PdfImportResult done, bool abandon = false)
    {
        const auto self = std::move(keepAlive); // the last use of this object is this call
        stopTimers();
        // Closing joins the worker, so doing it now would hold the interface until the abandoned
        // drawing ends.
        if (abandon && drawing && !drawing->isDone()) {
            closeAfterDrawing();
        } else {
            document->close();
        }
        answer.complete(std::move(done));
    }
    void fail(std::exception_ptr error)
    {
        // Dropping keepAlive may release the last owner, so this local holds the object until the
        // call returns.
        const auto self = std::move(keepAlive);
        stopTimers();
        // An exception can arrive at any stage, so the state of the drawing is looked at here
        // instead of being passed in.
        if (drawing && !drawing->isDone()) {
            closeAfterDrawing();
        } else {
            document->close();
        }
        answer.fail(std::move(error));
    }
    // The application object, not the import's context, waits for the drawing: the
    // caller may be gone by then, and the document must still be closed.
    void closeAfterDrawing()
    {
        // This copy outlives the import. Without it the document's destructor would run with the
        // import's end and wait for the worker there.
        auto keep = document;
        drawing->whenDone(QCoreApplication::instance(), [keep](const auto&) { keep->close(); });
    }
    static PdfImportResult cancelledResult()
    {
        PdfImportResult out;
        out.cancelled = true;
        return out;
    }
    static PdfImportResult problemResult(PdfImportProblem problem)
    {
        PdfImportResult out;
        out.problem = problem;
        return out;
    }

    void step()
    {
        try {
            const auto& pages = document->pages();
            // Tested before the cancel, so a cancel that comes after the last page was placed no
            // longer discards the result.
            if (next >= int(pages.size())) {
                if (!earlierSlides.isEmpty())
                    presentation = presentation.apply(model::SlideOps::deleteSlides(presentation, earlierSlides));
                result.presentation = presentation;
                finish(std::move(result));
                return;
            }
            if (cancelled()) {
                finish(cancelledResult());
                return;
            }
            // The slide is made before the drawing is tried, so a page that turns out blank still
            // has its slide and the order matches the PDF.
            const model::CreatedSlide created = model::SlideOps::createSlide(presentation, layoutId, *ids);
            presentation = presentation.apply(created.change);
            const PdfPageSize page = pages[size_t(next)];
            // Without usable sides there are no proportions to draw by. The page is counted blank
            // and the import goes straight on, without a return to the event loop.
            if (!page.usable()) {
                placed(created.slide->id(), std::nullopt, 0, 0);
                return;
            }
            // Plain names, not a structured binding: the lambda below takes them.
            const std::pair<int, int> size = PdfImport::pixelSizeFor(page);
            const int width = size.first;
            const int height = size.second;
            // A drawing that fails, at once or later, is a blank page.
            drawing = model::Future<std::optional<QByteArray>>::attempt(
                [&, w = width, h = height] { return document->renderPage(next, w, h); });
            wait(created.slide->id(), width, height);
        } catch (...) {
            fail(std::current_exception());
        }
    }

    void wait(const QString& slideId, int width, int height)
    {
        waiting = true;
        // The callbacks hold the import weakly; keepAlive alone keeps it until it answers, and a
        // callback that comes later finds nothing.
        const std::weak_ptr<PageImport> weak = weak_from_this();
        poll = new QTimer(context.data());
        poll->setInterval(timing.cancelPollMs);
        QObject::connect(poll, &QTimer::timeout, poll, [weak] {
            // The drawing may still be running, so it is given up and the document is closed after
            // it.
            if (const auto self = weak.lock(); self && self->waiting && self->cancelled())
                self->finish(cancelledResult(), true);
        });
        poll->start();
        limit = new QTimer(context.data());
        limit->setSingleShot(true);
        limit->setInterval(timing.pageLimitMs);
        QObject::connect(limit, &QTimer::timeout, limit, [weak] {
            // One page over the limit ends the whole import with pageTooSlow; it is not counted as
            // blank.
            if (const auto self = weak.lock(); self && self->waiting)
                self->finish(problemResult(PdfImportProblem::pageTooSlow), true);
        });
        limit->start();
        drawing->whenDone(context.data(),
                          [weak, slideId, width, height](const model::Future<std::optional<QByteArray>>& done) {
                              const auto self = weak.lock();
                              // A drawing that settles after a cancel or after the limit is
                              // dropped, since the answer has been given already.
                              if (!self || !self->waiting)
                                  return;
                              // Stopped before the page is placed, so that neither timer can fire
                              // for a page already settled.
                              self->stopTimers();
                              // A drawing that failed, one without a value and one that gave none
                              // all end as a blank page.
                              const std::optional<QByteArray> bytes =
                                  done.isFailed() ? std::nullopt : done.value().value_or(std::nullopt);
                              self->placed(slideId, bytes, width, height);
                          });
    }

    // The page's picture onto its slide, or the page counted blank.
    void placed(const QString& slideId, const std::optional<QByteArray>& bytes, int width, int height)
    {
        try {
            const int number = next + 1;
            // Asked again, since a cancel may have come between the last poll and the end of the
            // drawing.
            if (cancelled()) {
                finish(cancelledResult());
                return;
            }
            if (!bytes) {
                result.blankPages.push_back(number);
            } else {
                imageBytes += bytes->size();
                // The limit is for all pages together, and a sum exactly at it still passes.
                // Beyond it the import ends without a presentation.
                if (imageBytes > kPdfImportMaxImageBytes) {
                    finish(problemResult(PdfImportProblem::tooMuchImageData));
                    return;
                }
                addPicture(slideId, *bytes, width, height, number);
            }
            ++next;
            // Blank pages count as progress too: after the third of ten pages the call gets 3 and
            // 10.
            if (progress)
                progress(number, int(document->pages().size()));
            step();
        } catch (...) {
            // Exceptions from the caller's functions for cancelling, texts and progress end here
            // as well and fail the import.
            fail(std::current_exception());
        }
    }

    void addPicture(const QString& slideId, const QByteArray& bytes, int width, int height, int number)
    {
        const model::Presentation& p = presentation;
        // The id source asks the function whether an id is taken already.
        const QString mediaId = ids->next(model::IdKind::media, [&](const QString& id) { return p.contains(id); });
        const QString digest = model::sha256Hex(bytes);
        auto item = model::makeRef<model::MediaItem>(
            mediaId, model::MediaKind::image, QStringLiteral("image/png"), bytes.size(), digest,
            model::MediaSource{model::MediaSourceKind::cache, QStringLiteral("pdf:") + digest}, width, height,
            model::cutText(safeName, 255));
        // The media id is not in the presentation yet, so it has to be excluded by hand.
        const QString objectId = ids->next(model::IdKind::object,
                                           [&](const QString& id) { return p.contains(id) || id == mediaId; });
        const double W = double(slideSize.width);
        const double H = double(slideSize.height);
        // Taken from the pixels and not from the page, so the rounded picture keeps its own
        // proportions.
        const double aspect = double(width) / double(height);
        double w = W;
        double h = W / aspect;
        // Full width is tried first. On a slide of 12,192,000 by 6,858,000 a picture of 1080 by
        // 1920 pixels would be about 21,674,667 high, so the height becomes 6,858,000 and the
        // width 0.5625 of it, 3,857,625. The left edge is then at 4,167,188.
        if (h > H) {
            h = H;
            w = aspect * H;
        }
        model::ObjectBase base;
        base.parentId = slideId;
        base.frame = model::EmuFrame(int64_t(std::round((W - w) / 2)), int64_t(std::round((H - h) / 2)),
                                     int64_t(std::round(w)), int64_t(std::round(h)));
        // A text function that was not given leaves the field empty.
        base.name = texts.pageName ? model::cutText(texts.pageName(number), 255) : QString();
        base.altText = texts.altText ? model::cutText(texts.altText(number, safeName), 5000) : QString();
        auto picture = model::makeRef<model::ImageObject>(objectId, base, mediaId);
        const auto slide = p.slide(slideId);
        QStringList children = slide->children();
        children.push_back(objectId);
        auto placedSlide = slide->copyWith({.children = children});
        // Each entry holds an id with its state before and after, null before meaning new. All
        // three go in one change, so the slide never lists an object that does not exist. p names
        // this same presentation, so after the assignment it shows the new state.
        presentation = p.apply(model::Change({{mediaId, nullptr, item}, {objectId, nullptr, picture},
                                              {slideId, slide, placedSlide}},
                                             model::ChangeName(model::EditName::create, 1)));
        // The media item carries only size and digest; the bytes travel beside the presentation
        // under the same id.
        result.media.emplace_back(mediaId, bytes);
    }
};

} // namespace

QString valueName(PdfImportProblem v)
{
    switch (v) {
    case PdfImportProblem::notPdf: return QStringLiteral("notPdf");
    case PdfImportProblem::tooLarge: return QStringLiteral("tooLarge");
    case PdfImportProblem::password: return QStringLiteral("password");
    case PdfImportProblem::unreadable: return QStringLiteral("unreadable");
    case PdfImportProblem::tooManyPages: return QStringLiteral("tooManyPages");
    case PdfImportProblem::noPages: return QStringLiteral("noPages");
    case PdfImportProblem::tooMuchImageData: return QStringLiteral("tooMuchImageData");
    case PdfImportProblem::pageTooSlow: return QStringLiteral("pageTooSlow");
    }
    // Reached only by a value outside the enum. There is no default case, so a compiler can warn
    // when a new problem has no name here.
    return {};
}

QString enumText(PdfImportProblem v)
{
    return QStringLiteral("PdfImportProblem.") + valueName(v);
}

// toString reads m_problem, so that member has to be declared before m_what.
PdfPagesException::PdfPagesException(PdfImportProblem problem) : m_problem(problem), m_what(toString().toStdString())
{
}

QString PdfPagesException::toString() const
{
    return QStringLiteral("PdfPagesException(") + valueName(m_problem) + u')';
}

bool PdfPageSize::usable() const
{
    // An infinite side would pass the comparison with zero, so finiteness is tested separately.
    return std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0;
}

// With 3 slides, page 2 blank and 1,500,999 microseconds the text starts {"slides": 3, "emBranco":
// [2], "motivo": null, and "ms" is 1500, as the division drops the rest.
QByteArray PdfImportOutcome::toJson() const
{
    QByteArray out = "{\"slides\": " + QByteArray::number(slides) + ", \"emBranco\": [";
    for (size_t i = 0; i < blankPages.size(); ++i)
        out += (i ? ", " : "") + QByteArray::number(blankPages[i]);
    out += "], \"motivo\": " + (problem ? '"' + valueName(*problem).toUtf8() + '"' : QByteArray("null"));
    out += ", \"cancelado\": " + QByteArray(cancelled ? "true" : "false");
    out += ", \"ms\": " + QByteArray::number(elapsedMicroseconds / 1000);
    out += ", \"objeto\": ";
    if (objectId) {
        QByteArray text = objectId->toUtf8();
        // Backslashes are doubled first; the other way round, those added before quotes would be
        // doubled too.
        text.replace('\\', "\\\\").replace('"', "\\\"");
        out += '"' + text + '"';
    } else {
        out += "null";
    }
    return out + '}';
}

std::shared_ptr<PdfPagesDocument> PdfiumPages::open(const QByteArray& bytes)
{
    // The document reads from this buffer and does not own it, so both are handed on together.
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    auto document = std::make_unique<QPdfDocument>();
    document->load(buffer.get());
    // A password problem keeps its own answer; every other load error counts as unreadable.
    switch (document->error()) {
    case QPdfDocument::Error::None:
        break;
    case QPdfDocument::Error::IncorrectPassword:
        throw PdfPagesException(PdfImportProblem::password);
    default:
        throw PdfPagesException(PdfImportProblem::unreadable);
    }
    if (document->status() != QPdfDocument::Status::Ready)
        throw PdfPagesException(PdfImportProblem::unreadable);
    return std::make_shared<PdfiumDocument>(std::move(buffer), std::move(document));
}

std::optional<PdfImportProblem> PdfImport::checkBytes(const QByteArray& bytes)
{
    if (bytes.size() > kPdfImportMaxBytes)
        return PdfImportProblem::tooLarge;
    if (bytes.size() < 5)
        return PdfImportProblem::notPdf;
    // The mark is 5 bytes long, so the window reaches 5 past the last allowed start. For 3,000
    // bytes last is 1024 and the window 1,029; for 10 bytes they are 5 and 10.
    const qsizetype last = std::min(bytes.size() - 5, kHeaderWindow);
    const QByteArrayView window = QByteArrayView(bytes).first(last + 5);
    if (const qsizetype at = window.indexOf(QByteArrayView("%PDF-")); at >= 0 && at <= last)
        return std::nullopt;
    return PdfImportProblem::notPdf;
}

std::pair<std::shared_ptr<PdfPagesDocument>, std::optional<PdfImportProblem>>
PdfImport::openPages(const QByteArray& bytes, const Opener& opener)
{
    // Checked first, so the opener is not run on bytes that are too large or carry no header.
    if (const auto problem = checkBytes(bytes))
        return {nullptr, problem};
    std::shared_ptr<PdfPagesDocument> document;
    try {
        document = opener(bytes);
    } catch (const PdfPagesException& e) {
        return {nullptr, e.problem()};
    } catch (...) {
        // Any other failure of the reader (no memory, a worker that ended): the file is unreadable.
        return {nullptr, PdfImportProblem::unreadable};
    }
    if (!document)
        return {nullptr, PdfImportProblem::unreadable};
    const auto& pages = document->pages();
    // none_of is also true for an empty list, so a document without pages gives noPages.
    std::optional<PdfImportProblem> problem;
    if (pages.size() > size_t(kPdfImportMaxPages))
        problem = PdfImportProblem::tooManyPages;
    else if (std::none_of(pages.begin(), pages.end(), [](const PdfPageSize& p) { return p.usable(); }))
        problem = PdfImportProblem::noPages;
    if (problem) {
        // The caller gets no pointer to it in this case, so it is closed here.
        document->close();
        return {nullptr, problem};
    }
    return {document, std::nullopt};
}

model::SlideSize PdfImport::slideSizeFor(std::optional<PdfPageSize> firstUsable)
{
    // Without a usable page the slide is 960 by 540 points, or 12,192,000 by 6,858,000 EMU.
    const PdfPageSize page = firstUsable.value_or(PdfPageSize{960, 540});
    const double width = page.width * kEmuPerPoint;
    const double height = page.height * kEmuPerPoint;
    const double longSide = std::max(width, height);
    const double shortSide = std::min(width, height);
    double scale = 1;
    // One factor for both sides keeps the proportions: a page of 8,064 by 4,032 points is halved
    // to 51,206,400 by 25,603,200.
    if (longSide > kMaxSide)
        scale = kMaxSide / longSide;
    // The minimum wins over the maximum. A page of 7,200 by 36 points gets factor 2, which makes
    // the long side 182,880,000; clampSide then cuts it to 51,206,400, and the proportions are
    // lost.
    if (shortSide * scale < kMinSide)
        scale = kMinSide / shortSide;
    return model::SlideSize{clampSide(width * scale), clampSide(height * scale)};
}

std::pair<int, int> PdfImport::pixelSizeFor(const PdfPageSize& page)
{
    const auto other = [](double side, double longSide) {
        // At least one pixel: a page of 10,000 by 2 points would otherwise round to a height of 0.
        return std::max(1, int(std::round(side * kLongSidePixels / longSide)));
    };
    // The longer side gets 1920 pixels, and a square page gets it on both. A page of 612 by 792
    // points is drawn at 1484 by 1920.
    if (page.width >= page.height)
        return {kLongSidePixels, other(page.height, page.width)};
    return {other(page.width, page.height), kLongSidePixels};
}

model::Future<PdfImportResult> PdfImport::toPresentation(QObject* context, NewPresentation newPresentation,
                                                         const QByteArray& bytes, std::function<bool()> isCancelled,
                                                         const QString& fileName, std::function<void(int, int)> progress,
                                                         PdfImportTexts texts, const Opener& opener,
                                                         PdfImportTiming timing)
{
    // Opening happens in this call, on the caller's thread; a problem found here is answered by a
    // future that is ready at once.
    auto [document, problem] = openPages(bytes, opener);
    if (!document) {
        PdfImportResult out;
        out.problem = problem;
        return model::Future<PdfImportResult>::ready(std::move(out));
    }
    auto import = std::make_shared<PageImport>();
    import->context = context;
    import->document = document;
    import->isCancelled = std::move(isCancelled);
    import->progress = std::move(progress);
    import->texts = std::move(texts);
    import->timing = timing;
    import->safeName = model::safeFileName(fileName);
    // Taken before any step can run, because the import lets go of itself once it has answered.
    auto future = import->answer.future();
    import->keepAlive = import;
    try {
        const auto& pages = document->pages();
        const auto first = std::find_if(pages.begin(), pages.end(), [](const PdfPageSize& p) { return p.usable(); });
        import->slideSize = slideSizeFor(first == pages.end() ? std::nullopt : std::optional<PdfPageSize>(*first));
        model::Presentation p = newPresentation(import->slideSize);
        const auto root = p.find<model::DocumentRoot>(model::Presentation::rootId());
        // The caller's function may have ignored the size it was asked for. addPicture centres by
        // slideSize, so the presentation has to agree with it.
        if (root && root->slideSize() != import->slideSize)
            p = p.apply(model::SlideOps::changeSlideSize(p, import->slideSize, true));
        import->presentation = p;
        import->layoutId = layoutForPages(p);
        import->earlierSlides = slideOrder(p);
    } catch (...) {
        import->fail(std::current_exception());
        // The error is in the future and the document is closed, so no step is queued.
        return future;
    }
    // The first page starts from the event loop, like every later one.
    QMetaObject::invokeMethod(context, [import] { import->step(); }, Qt::QueuedConnection);
    return future;
}

} // namespace pellavo::core
