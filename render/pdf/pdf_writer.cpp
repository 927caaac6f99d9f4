/*
 * Turns slides, pictures, fonts and page layouts into a PDF, page by page. The calling thread
 * writes the content, while a shared pool encodes pictures and cuts font subsets, whose results
 * come back as futures. A slide is drawn once, into a form made at its first placement, and pages
 * refer to that form. What a page uses must be handed over before the page is written, and finish
 * comes last, as the fonts depend on the glyphs shown. Plans are matched to text runs and shadows
 * purely by order, so code that skips ops must still advance the counters in DrawCtx.
 */
#include "render/pdf/pdf_writer.h"

#include "render/backends/gradient_paint.h"

#include "model/geometry/path_command.h"
#include "render/drawlist/draw_fill.h"
#include "render/drawlist/draw_group.h"
#include "render/drawlist/draw_image.h"
#include "render/drawlist/draw_path.h"
#include "render/drawlist/draw_text.h"
#include "render/pdf/pdf_document.h"
#include "render/pdf/pdf_font.h"
#include "render/pdf/pdf_syntax.h"
#include "render/canvas/pixel_images.h"
#include "render/raster/png_encoder.h"

#include "model/base/worker_pool.h"

#include <QImage>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>

namespace pellavo::render {

// Assembled by hand, which works because the values are integers and the keys fixed words: nothing
// needs escaping.
QByteArray PdfWriteReport::toJson() const
{
    return "{\"pages\":" + pdfInteger(pages) + ",\"textRuns\":" + pdfInteger(textRuns) + ",\"imageRuns\":"
           + pdfInteger(imageRuns) + ",\"missingImages\":" + pdfInteger(missingImages) + ",\"shadows\":"
           + pdfInteger(shadows) + ",\"flattenedGradientAlpha\":" + pdfInteger(flattenedGradientAlpha) + '}';
}

// Destinations are defined and links are aimed with this same string, so both sides have to take
// it from here to meet.
QString slideDestination(const QString& slideId)
{
    return QStringLiteral("slide-") + slideId;
}

std::optional<PdfLinkTarget> pdfLinkTarget(const model::LinkAction& action, int slideIndex,
                                           const std::vector<QString>& slideIds)
{
    using Kind = PdfLinkTarget::Kind;
    if (const auto* url = action.find<model::UrlLink>()) {
        const QString trimmed = url->url.trimmed();
        const QUrl parsed(trimmed, QUrl::StrictMode);
        const QString scheme = parsed.scheme().toLower();
        // Other schemes give no link, and neither does an address without one: "example.com"
        // parses, but its scheme is empty.
        if (!parsed.isValid() || (scheme != u"http" && scheme != u"https" && scheme != u"mailto"))
            return std::nullopt;
        // The trimmed text itself is passed on, not the parsed URL, so QUrl's normalising doesn't
        // alter the address.
        return PdfLinkTarget{Kind::uri, trimmed};
    }
    if (const auto* slide = action.find<model::SlideLink>()) {
        if (std::find(slideIds.begin(), slideIds.end(), slide->slideId) == slideIds.end())
            return std::nullopt;
        return PdfLinkTarget{Kind::destination, slideDestination(slide->slideId)};
    }
    if (const auto* relative = action.find<model::RelativeSlideLink>()) {
        const int count = int(slideIds.size());
        int target = 0;
        switch (relative->target) {
        case model::RelativeSlide::first: target = 0; break;
        case model::RelativeSlide::last: target = count - 1; break;
        case model::RelativeSlide::next: target = slideIndex + 1; break;
        case model::RelativeSlide::previous: target = slideIndex - 1; break;
        }
        // There is no wrapping round. With 5 slides, next from index 4 gives 5 and previous from
        // index 0 gives -1, and neither makes a link. With no slides, first gives 0 and last gives
        // -1, which fail the test as well.
        if (target < 0 || target >= count)
            return std::nullopt;
        return PdfLinkTarget{Kind::destination, slideDestination(slideIds[size_t(target)])};
    }
    return std::nullopt;
}

namespace {

using model::Affine;
using model::Box;
using model::PathData;
using model::Vec2;

// A link met while a slide's form is drawn. It keeps the action and not a finished target, because
// placeSlide resolves it and works out its rectangle for each placement.
struct WriterLink {
    Box box; // slide coordinates
    model::LinkAction action;
};

// Where ops are being drawn: the target, the plans of those ops, the link list of
// the slide (none on page drawings) and how far the plans have been consumed.
struct DrawCtx {
    PdfTarget* target = nullptr;
    const PdfPrepared* prepared = nullptr;
    std::vector<WriterLink>* links = nullptr;
    // The next unused entry of prepared->runPlans, and below it the next of
    // prepared->shadowPatches. The order is that of drawing: depth first, with a group's own
    // shadow before the shadows inside it.
    int runIndex = 0;
    int patchIndex = 0;

    [[nodiscard]] PdfContent& g() const { return target->graphics(); }
};

// Segments written between two questions to the writer's `stopped`.
constexpr size_t kStopCheckSegments = 4096;

// Adds the segments to the current path and paints nothing: the caller follows with a fill, a
// stroke or a clip. When asked to stop it throws in the middle of the path, leaving the content
// half written.
void writePath(PdfContent& g, const PathData& path, const std::function<bool()>& stopped)
{
    size_t left = kStopCheckSegments;
    for (const auto& command : path.commands()) {
        // The first question comes at the 4096th command. Shorter paths never ask here; for them
        // stopIfAsked does so at the end of the form or page.
        if (--left == 0) {
            left = kStopCheckSegments;
            if (stopped && stopped())
                throw PdfWriteStopped();
        }
        switch (command->kind()) {
        case model::PathCommandKind::moveTo: {
            const Vec2 p = command->as<model::MoveTo>().point;
            g.moveTo(p.x, p.y);
            break;
        }
        case model::PathCommandKind::lineTo: {
            const Vec2 p = command->as<model::LineTo>().point;
            g.lineTo(p.x, p.y);
            break;
        }
        case model::PathCommandKind::cubicTo: {
            const auto& c = command->as<model::CubicTo>();
            g.curveTo(c.control1.x, c.control1.y, c.control2.x, c.control2.y, c.end.x, c.end.y);
            break;
        }
        case model::PathCommandKind::closePath: g.closePath(); break;
        }
    }
}

void concat(PdfContent& g, const Affine& t)
{
    g.transform(t.a, t.b, t.c, t.d, t.tx, t.ty);
}

uint32_t alphaOf(uint32_t argb)
{
    return argb >> 24;
}

// The image goes into the unit square; its top row lands at y.
void placeImage(PdfContent& g, const PdfImage& image, double x, double y, double w, double h)
{
    g.save();
    // In image space the top row is at 1. The matrix takes 1 to -h + y + h = y and 0 to y + h, so
    // the picture stands upright in coordinates whose y runs down.
    g.transform(w, 0, 0, -h, x, y + h);
    g.drawXObject(image.resourceName());
    g.restore();
}

// The crop window of the picture fills the box; the clip in force hides the rest.
void placeCropped(PdfContent& g, const PdfImage& image, const model::ImageCrop& crop, double x, double y, double w,
                  double h)
{
    // The whole picture is enlarged until its crop window is as big as the box. With left 0.25 and
    // width 0.5 in a box 200 wide, the picture is drawn 400 wide and moved 100 to the left, so its
    // middle half covers the box. The lower limit keeps an empty window from dividing by zero.
    const double cw = std::max(crop.width, 1e-6);
    const double ch = std::max(crop.height, 1e-6);
    placeImage(g, image, x - crop.left * w / cw, y - crop.top * h / ch, w / cw, h / ch);
}

// The colour of opaque straight RGBA pixels, in one of the encoding thread's kept
// buffers: a fresh one a picture costs more in page faults than the copy.
QImage rgbOfOpaque(const QByteArray& rgba, int width, int height)
{
    QImage rgb = newPixelImage(width, height, QImage::Format_RGB888);
    if (rgb.isNull())
        throw std::bad_alloc();
    const auto* in = reinterpret_cast<const uchar*>(rgba.constData());
    for (int y = 0; y < height; ++y) {
        // QImage may pad its rows, so the output pointer is fetched anew for each row, while the
        // packed RGBA input runs straight through.
        uchar* out = rgb.scanLine(y);
        for (int x = 0; x < width; ++x, in += 4, out += 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    }
    return rgb;
}

// Turns the encoder's empty answer into an exception. On an encoder thread it travels through the
// future and comes out at get(), on the writer's thread.
QByteArray jpegOf(const QImage& image, int quality)
{
    QByteArray bytes = encodeJpeg(image, quality);
    if (bytes.isEmpty())
        throw std::runtime_error("codificação JPEG falhou");
    return bytes;
}

// Text runs and visible group shadows among ops, at any depth.
std::pair<int, int> plannedWithin(const std::vector<DrawOpRef>& ops)
{
    int runs = 0;
    int shadows = 0;
    walkOps(ops, [&](const DrawOp& op) {
        // Fully transparent runs count too, since drawText takes a run's plan before it looks at
        // the alpha.
        if (op.is<DrawText>())
            runs += int(op.as<DrawText>().runs.size());
        else if (op.is<DrawGroup>()) {
            // The same test as in drawGroup. A shadow that takes no entry there must not be
            // counted here, or later shadows would get their neighbour's patch.
            const auto& shadow = op.as<DrawGroup>().shadow;
            if (shadow && alphaOf(shadow->argb) != 0)
                ++shadows;
        }
        return true;
    });
    return {runs, shadows};
}

// Threads beside the writer for work whose bytes need no document: pictures
// encoded and font subsets cut while the writer goes on, several at once.
model::WorkerPool& encoders()
{
    // Allocated and never deleted, so no destructor has to wait for running jobs at exit. The
    // first call makes the pool, and C++ guards a local static against two threads doing so at
    // once.
    static model::WorkerPool* const pool = new model::WorkerPool(QStringLiteral("pellavo.pdfencode"), std::clamp(QThread::idealThreadCount(), 2, 8), 30000);
    return *pool;
}

// `work` run on an encoder; here when the process is ending.
template <class T>
std::shared_future<T> beside(std::function<T()> work)
{
    // std::function needs a callable that can be copied, and a std::promise can't be; the shared
    // pointer makes the job copyable.
    auto promise = std::make_shared<std::promise<T>>();
    std::shared_future<T> out = promise->get_future().share();
    // The work, and the pixels it holds, goes before its answer is given: whoever
    // takes the answer holds the only copies left.
    std::function<void()> job = [promise, work = std::move(work)]() mutable {
        try {
            T value = work();
            work = nullptr;
            promise->set_value(std::move(value));
        } catch (...) {
            work = nullptr;
            promise->set_exception(std::current_exception());
        }
    };
    // If the pool won't take the job, it runs on this thread before the future is returned. Either
    // way the future gets a value or an exception, so a later get() doesn't wait for ever.
    if (!encoders().start(job))
        job();
    return out;
}

// A picture's streams as the writer embeds it, made beside the writer: the plan's
// pixels split and deflated (colour and mask each on a thread of its own) or
// encoded as JPEG; nothing for a file embedded as it is.
struct PendingPicture {
    PdfImagePlan plan;
    // Which futures are set tells embed what to write: neither for a JPEG file, rgb alone for
    // pixels turned into a JPEG, both for colour with a mask.
    std::optional<std::shared_future<QByteArray>> rgb; // or the JPEG
    std::optional<std::shared_future<std::optional<QByteArray>>> mask;
    // Whether the colour's rows are predicted: set before rgb is ready.
    std::shared_ptr<bool> rgbPredicted = std::make_shared<bool>(false);
};

// Starts the work and returns at once. The jobs capture their own copy of the plan, because the
// returned picture is moved into a map while they may still be running; its QByteArray is shared
// by that copy, not duplicated.
PendingPicture encodeBeside(PdfImagePlan plan, int jpegQuality)
{
    PendingPicture out{std::move(plan), std::nullopt, std::nullopt};
    const PdfImagePlan& p = out.plan;
    switch (p.encoding) {
    case PdfImageEncoding::jpegFile: return out;
    case PdfImageEncoding::rgbaAsJpeg:
        out.rgb = beside(std::function<QByteArray()>([p, jpegQuality] {
            // rgbOfOpaque reads width times height times 4 bytes without checking, so the size has
            // to match exactly: 100 by 50 pixels need 20000 bytes.
            if (p.pixelWidth <= 0 || p.pixelHeight <= 0
                || p.bytes.size() != qsizetype(p.pixelWidth) * p.pixelHeight * 4)
                throw std::invalid_argument("plano de imagem com tamanho errado");
            return jpegOf(rgbOfOpaque(p.bytes, p.pixelWidth, p.pixelHeight), jpegQuality);
        }));
        return out;
    case PdfImageEncoding::rgba: break;
    }
    // The flag is captured through its shared pointer, so the job can still write it after this
    // picture has been moved, or has been dropped because a newer plan took its key.
    out.rgb = beside(std::function<QByteArray()>([p, predicted = out.rgbPredicted] {
        // A large colour's bands go to the encoders that are free: the rest of
        // the file may be waiting for this picture alone.
        return PdfDocument::rgbStream(
            p.pixelWidth, p.pixelHeight, p.bytes,
            [](std::function<void()> job) { return encoders().start(std::move(job)); }, predicted.get());
    }));
    out.mask = beside(std::function<std::optional<QByteArray>()>(
        [p] { return PdfDocument::maskStream(p.pixelWidth, p.pixelHeight, p.bytes); }));
    return out;
}

// A slide as the writer holds it: its drawing and plans until its form is made.
struct WriterSlide {
    std::shared_ptr<const DrawList> drawList;
    PdfPrepared prepared;
    // The box and the id stay when slideForm lets the drawing go: later placements need the size
    // for their scale and the id for the destination.
    Box box;
    QString id;
};

} // namespace

// Gives callers elsewhere the same pool, so their jobs and the writer's compete for one set of
// threads.
model::WorkerPool& pdfEncoders()
{
    return encoders();
}

// Does the work behind PdfStreamWriter: it holds the document and whatever has been handed over
// but not yet written. Its maps and counters have no lock, so one thread at a time may call it;
// only the jobs given to beside run elsewhere. The report is kept by reference and must outlive
// the writer.
class PdfStreamWriter::State {
public:
    State(const PdfWriteSettings& settings, std::vector<QString> slideIds, PdfWriteReport& report, QIODevice* out)
        : m_document(out), m_settings(settings), m_report(report), m_slideIds(std::move(slideIds)),
          m_slides(m_slideIds.size()), m_forms(m_slideIds.size()), m_links(m_slideIds.size())
    {
        // Clamped here, before a picture can arrive, because addImage passes the value to the
        // encoding job straight away.
        m_settings.jpegQuality = std::clamp(m_settings.jpegQuality, 1, 100);
        m_document.setInfo(m_settings.title, m_settings.author);
    }

    // emplace keeps the first file given for a family and ignores later ones, whereas addImage
    // lets the newest plan win.
    void addFont(const QString& family, const QByteArray& bytes) { m_fontFiles.emplace(family, bytes); }
    // The picture's encoding starts now, beside the writer, which needs it only when
    // a page first shows it.
    void addImage(const QString& key, PdfImagePlan plan)
    {
        // Replaces a plan for the same key that hasn't been written. The job of the old plan still
        // runs to its end, but nobody reads its result.
        m_pendingImages.insert_or_assign(key, encodeBeside(std::move(plan), m_settings.jpegQuality));
    }

    void addSlide(int index, PdfSlide slide)
    {
        // Only indexes of the ids given to the constructor are valid, since the vectors were sized
        // from them and don't grow.
        if (index < 0 || index >= int(m_slides.size()))
            throw std::out_of_range("slide fora do trabalho PDF");
        auto& held = m_slides[size_t(index)];
        // Read before the next line moves the draw list away.
        held.box = slide.drawList ? slide.drawList->box : Box{};
        held.drawList = std::move(slide.drawList);
        held.prepared = std::move(slide.prepared);
        held.id = std::move(slide.id);
    }

    void writePage(const PdfPageSpec& spec)
    {
        // The callback gets the number of the page about to start, counted from 1. Nothing of that
        // page has been looked up yet, so a slide or picture it needs can still be added from
        // within the callback.
        ++m_pagesBegun;
        if (m_settings.beforePage)
            m_settings.beforePage(m_pagesBegun);
        PdfPage& page = m_document.addPage(spec.width, spec.height);
        // Top-left origin, y down, for the whole page: never restored.
        page.graphics().transform(1, 0, 0, -1, 0, spec.height);
        // Parts are painted in list order, each over the ones before it.
        for (const auto& part : spec.parts) {
            if (const auto* placed = std::get_if<PdfPlacedSlide>(&part)) {
                placeSlide(page, spec, *placed);
            } else {
                const auto& drawing = std::get<PdfPageDrawing>(part);
                // Both counters start at 0 for each drawing, because each brings plans of its own.
                DrawCtx ctx{&page, &drawing.prepared, nullptr};
                drawOps(ctx, drawing.ops, Affine::identity);
            }
        }
        if (spec.outlineTitle)
            m_document.addOutlineItem(*spec.outlineTitle, page);
        // Asked before the page is finished and counted, so the report's pages are finished ones
        // only.
        stopIfAsked();
        m_document.finishPage(page);
        ++m_report.pages;
    }

    // The cuts are merely kept here, without waiting for them; finish collects them. A second cut
    // for a family replaces the first.
    void takeFontCuts(PdfFontCuts cuts)
    {
        for (auto& [family, cut] : cuts)
            m_cutsAhead.insert_or_assign(family, std::move(cut));
    }

    [[nodiscard]] int fontsCutAhead() const { return m_fontsCutAhead; }

    QByteArray finish()
    {
        // A cut made ahead serves a font whose glyphs it foresaw; one that failed
        // leaves the font to its own cut, which fails as it would have. Cuts of
        // families never written are left to end on their own.
        for (auto& [family, ahead] : std::exchange(m_cutsAhead, {})) {
            const auto font = m_fonts.find(family);
            if (font == m_fonts.end())
                continue;
            try {
                // get() waits for a cut that is still running. If take turns the cut down it isn't
                // counted, and the isCut test below decides whether the font still needs one.
                if (font->second->take(ahead.get()))
                    ++m_fontsCutAhead;
            } catch (const std::exception&) {
                // the failed cut ahead: the font's own cut below fails as it would have, and is reported
            }
        }
        // The fonts' subsets can only be cut once every glyph has been written; they
        // are cut at once, beside the writer, and written in order.
        std::vector<PdfTrueTypeFont*> uncut;
        for (auto& [family, font] : m_fonts)
            if (!font->isCut())
                uncut.push_back(font.get());
        std::vector<std::shared_future<bool>> cuts;
        // With three uncut fonts, two go to the pool and this thread cuts the third while it would
        // otherwise only wait. Writing i + 1 < size() also holds for an empty list, where size() -
        // 1 would wrap round to a huge number.
        for (size_t i = 0; i + 1 < uncut.size(); ++i) // the last is cut here
            cuts.push_back(beside(std::function<bool()>([font = uncut[i]] {
                font->cut();
                return true;
            })));
        std::exception_ptr failed;
        try {
            if (!uncut.empty())
                uncut.back()->cut();
        } catch (...) {
            failed = std::current_exception();
        }
        // Every cut ends before anything is thrown: they work on the fonts held here.
        for (const auto& cut : cuts)
            cut.wait();
        // A failure of the cut made here is reported first. Otherwise the loop below rethrows the
        // first failed one in the order of the family names.
        if (failed)
            std::rethrow_exception(failed);
        for (const auto& cut : cuts)
            (void)cut.get();
        // Map order, that is by family name, so the order of the fonts in the output doesn't
        // depend on which cut ended first.
        for (auto& [family, font] : m_fonts)
            font->finish();
        m_fonts.clear();
        return m_document.finish();
    }

private:
    // Passes the caller's stop function along. Within the class this name hides the free function,
    // hence the qualified call.
    void writePath(PdfContent& g, const PathData& path) const { render::writePath(g, path, m_settings.stopped); }
    void stopIfAsked() const
    {
        if (m_settings.stopped && m_settings.stopped())
            throw PdfWriteStopped();
    }

    WriterSlide& slideAt(int index)
    {
        if (index < 0 || index >= int(m_slides.size()))
            throw std::out_of_range("slide fora do trabalho PDF");
        return m_slides[size_t(index)];
    }

    // Made on the slide's first placement and written at once; the slide's drawing
    // and plans are let go then.
    PdfFormObject& slideForm(int index)
    {
        WriterSlide& slide = slideAt(index);
        auto& form = m_forms[size_t(index)];
        if (form)
            return *form;
        if (!slide.drawList)
            throw std::invalid_argument("slide sem lista de desenho");
        const DrawList& list = *slide.drawList;
        const Box& s = list.box;
        form = m_document.createForm(0, 0, s.width, s.height);
        PdfContent& g = form->graphics();
        // Maps slide coordinates, y down from the corner (s.x, s.y), to the form's, y up from 0.
        // The slide's top edge gives -s.y + s.height + s.y = s.height, the top of the form, and
        // its bottom edge gives 0.
        g.transform(1, 0, 0, -1, -s.x, s.height + s.y);
        g.save();
        g.rect(s.x, s.y, s.width, s.height);
        g.clip();
        // A value above 0xFFFFFF has a non-zero alpha byte; a fully transparent background draws
        // nothing.
        if (list.background > 0xFFFFFF) {
            fillColor(g, list.background);
            g.rect(s.x, s.y, s.width, s.height);
            g.fill();
        }
        // The slide's links are gathered during this one drawing. Every placement reads the same
        // list afterwards.
        DrawCtx ctx{form.get(), &slide.prepared, &m_links[size_t(index)]};
        drawOps(ctx, list.ops, Affine::identity);
        g.restore();
        stopIfAsked();
        m_document.finishForm(*form);
        slide.drawList.reset();
        slide.prepared = PdfPrepared();
        return *form;
    }

    void placeSlide(PdfPage& page, const PdfPageSpec& spec, const PdfPlacedSlide& placed)
    {
        // Has to come first: drawing the form is what fills m_links for this slide, and the loop
        // at the end reads that list.
        PdfFormObject& form = slideForm(placed.slideIndex);
        const WriterSlide& slide = slideAt(placed.slideIndex);
        const Box& t = placed.box;
        const Box& s = slide.box;
        // A slide 960 wide in a box 480 wide gives 0.5. The two axes scale on their own, so a box
        // of other proportions stretches the slide. The lower limit prevents a division by zero
        // for a slide without extent.
        const double sx = t.width / std::max(s.width, 1e-9);
        const double sy = t.height / std::max(s.height, 1e-9);

        page.addForm(form);
        PdfContent& g = page.graphics();
        g.save();
        // The form's y runs up and the page's runs down, so y is flipped. The form's top,
        // s.height, lands on t.y, and its bottom, 0, on t.y + t.height, as s.height * sy is the
        // height of the box.
        g.transform(sx, 0, 0, -sy, t.x, s.height * sy + t.y);
        g.drawXObject(form.resourceName());
        g.restore();

        // Painted after the slide and so on top of it. The line is centred on the edge of the box,
        // with 0.25 on either side.
        if (placed.frameColor) {
            g.save();
            strokeColor(g, *placed.frameColor);
            g.lineWidth(0.5);
            g.rect(t.x, t.y, t.width, t.height);
            g.stroke();
            g.restore();
        }

        // emplace succeeds only for the slide's first placement. The destination is thus defined
        // once, and links lead to the first page that shows the slide.
        if (m_firstPages.emplace(placed.slideIndex, page.objectNumber()).second)
            m_document.addNamedDestination(slideDestination(slide.id), page);

        const double h = spec.height;
        for (const auto& link : m_links[size_t(placed.slideIndex)]) {
            const Box& l = link.box;
            // Link rectangles are in the page's own space, y up, which the flip in the content
            // doesn't touch. On a page 600 high with t.y 100, s.y 0 and sy 0.5, a link at y 40 and
            // 20 high has its lower edge at 600 - 120 - 10 = 470 and its upper one at 480.
            const PdfRect rect{(l.x - s.x) * sx + t.x, h - ((l.y - s.y) * sy + t.y) - l.height * sy, l.width * sx,
                               l.height * sy};
            // Resolved from the index of the slide, not of the page: "next" is the following slide
            // even where a page shows several.
            const auto target = pdfLinkTarget(link.action, placed.slideIndex, m_slideIds);
            if (!target)
                continue;
            if (target->kind == PdfLinkTarget::Kind::uri)
                page.addUriLink(rect, target->value);
            else
                page.addNamedLink(rect, target->value);
        }
    }

    // ---- colours and opacity

    [[nodiscard]] std::array<double, 3> color(uint32_t argb) const
    {
        const double r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
        // Grey is the weighted sum of the channels, with green counting most: pure red becomes
        // 0.2126. The alpha byte is ignored here in both modes; callers apply it through an
        // opacity state.
        if (m_settings.grayscale) {
            const double grey = (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
            return {grey, grey, grey};
        }
        return {r / 255, g / 255, b / 255};
    }

    void fillColor(PdfContent& g, uint32_t argb) const
    {
        const auto c = color(argb);
        g.fillRgb(c[0], c[1], c[2]);
    }

    void strokeColor(PdfContent& g, uint32_t argb) const
    {
        const auto c = color(argb);
        g.strokeRgb(c[0], c[1], c[2]);
    }

    // Sets opacity for what follows until the enclosing restore, so it belongs after a save. When
    // neither value is below 1 nothing is written, and an opacity already in force stays.
    void setOpacity(DrawCtx& ctx, std::optional<double> fill, std::optional<double> stroke)
    {
        // Put this way round so that NaN counts as opaque, like 1 and above.
        if (fill && !(*fill < 1))
            fill.reset();
        if (stroke && !(*stroke < 1))
            stroke.reset();
        if (!fill && !stroke)
            return;
        ctx.g().state(m_document.opacityState(ctx.target->resources(), fill, stroke));
    }

    // ---- ops

    void drawOps(DrawCtx& ctx, const std::vector<DrawOpRef>& ops, const Affine& world)
    {
        for (const auto& op : ops) {
            // Paths and images get no world matrix, because the transforms are already in the
            // content stream. Text needs it for its link boxes, which end up outside that stream.
            switch (op->kind()) {
            case DrawOp::Kind::path: drawPath(ctx, op->as<DrawPath>()); break;
            case DrawOp::Kind::text: drawText(ctx, op->as<DrawText>(), world); break;
            case DrawOp::Kind::image: drawImage(ctx, op->as<DrawImage>()); break;
            case DrawOp::Kind::group: drawGroup(ctx, op->as<DrawGroup>(), world); break;
            }
        }
    }

    void drawGroup(DrawCtx& ctx, const DrawGroup& group, const Affine& world)
    {
        PdfContent& g = ctx.g();
        g.save();
        Affine w = world;
        if (group.transform) {
            concat(g, *group.transform);
            w = world.multiply(*group.transform);
        }
        // Written after the transform, so the clip is in the group's own coordinates. It also
        // bounds the shadow painted next.
        if (group.clip) {
            writePath(g, *group.clip);
            g.clip();
        }
        // Painted before the children so that it lies beneath them, and taken before them because
        // their shadows come later in the plan.
        if (group.shadow && alphaOf(group.shadow->argb) != 0)
            nextShadow(ctx);
        const double o = group.opacity;
        // NaN isn't below 1, so a group with such an opacity is drawn as opaque.
        if (!(o < 1)) {
            drawOps(ctx, group.ops, w);
        } else if (o > 0) {
            opacityGroup(ctx, group, w);
        } else {
            // Nothing shows, but the plans made for what is inside stay in step.
            const auto [runs, shadows] = plannedWithin(group.ops);
            ctx.runIndex += runs;
            ctx.patchIndex += shadows;
        }
        g.restore();
    }

    // Draws the children into a form and paints that form once with the group's opacity. Fading
    // each child by itself would let overlapping children show through one another.
    void opacityGroup(DrawCtx& ctx, const DrawGroup& group, const Affine& world)
    {
        std::optional<Box> bounds;
        for (const auto& child : group.ops)
            bounds = bounds ? bounds->unionWith(child->bounds()) : child->bounds();
        // A form is clipped to its bounding box, so the children's joint bounds get a margin of 2
        // on each side. A group without children falls back to a unit box.
        const Box b = bounds.value_or(Box{0, 0, 1, 1}).inflate(2);
        const auto form = m_document.createForm(b.x, b.y, b.x + b.width, b.y + b.height, PdfFormGroup::transparency);
        DrawCtx sub{form.get(), ctx.prepared, ctx.links, ctx.runIndex, ctx.patchIndex};
        drawOps(sub, group.ops, world);
        // The nested context started from copies of the counters. Without handing them back, the
        // ops after this group would take plans already used inside it.
        ctx.runIndex = sub.runIndex;
        ctx.patchIndex = sub.patchIndex;
        ctx.target->resources().add("XObject", form->resourceName(), form->objectNumber());
        ctx.g().state(m_document.opacityState(ctx.target->resources(), group.opacity, group.opacity));
        ctx.g().drawXObject(form->resourceName());
    }

    void drawPath(DrawCtx& ctx, const DrawPath& op)
    {
        // The fill goes down first, so the inner half of a centred stroke covers its edge.
        if (op.fill) {
            switch (op.fill->kind()) {
            case DrawFill::Kind::solid: {
                const uint32_t argb = op.fill->as<SolidFill>().argb;
                if (alphaOf(argb) == 0)
                    break;
                PdfContent& g = ctx.g();
                g.save();
                setOpacity(ctx, alphaOf(argb) / 255.0, std::nullopt);
                fillColor(g, argb);
                writePath(g, op.path);
                g.fill();
                g.restore();
                break;
            }
            case DrawFill::Kind::image: fillImage(ctx, op, op.fill->as<ImageFill>()); break;
            case DrawFill::Kind::linearGradient: {
                const auto& fill = op.fill->as<LinearGradientFill>();
                fillGradient(ctx, op, fill.stops, fill.space, fill.angle, std::nullopt);
                break;
            }
            case DrawFill::Kind::radialGradient: {
                const auto& fill = op.fill->as<RadialGradientFill>();
                fillGradient(ctx, op, fill.stops, fill.space, 0, Vec2{fill.centerX, fill.centerY}, fill.elliptical);
                break;
            }
            }
        }
        if (op.stroke && alphaOf(op.stroke->argb) != 0)
            strokePath(ctx, op, *op.stroke);
    }

    // radialCenter: none for a linear gradient at `angle` degrees.
    void fillGradient(DrawCtx& ctx, const DrawPath& op, std::vector<GradientStop> stops,
                      const std::optional<FillSpace>& space, double angle, std::optional<Vec2> radialCenter,
                      bool elliptical = false)
    {
        if (stops.empty())
            return;
        // Stable, so that two stops at one position keep their given order; swapped, a hard edge
        // would show its colours on the wrong sides.
        std::stable_sort(stops.begin(), stops.end(),
                         [](const GradientStop& a, const GradientStop& b) { return a.position < b.position; });
        double sum = 0;
        for (const auto& stop : stops)
            sum += alphaOf(stop.argb) / 255.0;
        // One alpha serves the whole gradient: stops with alpha 255 and 0 are both painted at 0.5.
        // A fill is counted in the report, once, when a stop lies more than 0.01 from the mean.
        const double mean = sum / double(stops.size());
        if (std::any_of(stops.begin(), stops.end(),
                        [mean](const GradientStop& s) { return std::abs(alphaOf(s.argb) / 255.0 - mean) > 0.01; }))
            ++m_report.flattenedGradientAlpha;
        if (!(mean > 0))
            return;

        PdfContent& g = ctx.g();
        g.save();
        // The outline is set as the clip before the fill space's transform is applied; the other
        // way round, that transform would distort the shape too.
        writePath(g, op.path);
        g.clip();
        setOpacity(ctx, mean, std::nullopt);
        if (stops.size() == 1) {
            fillColor(g, stops.front().argb);
            writePath(g, op.path);
            g.fill();
            g.restore();
            return;
        }
        Box box;
        if (space) {
            box = space->box;
            if (!(space->transform == Affine::identity))
                concat(g, space->transform);
        } else {
            box = op.path.bounds().value_or(Box{});
        }
        std::vector<PdfRampStop> ramp;
        double previous = 0;
        for (size_t i = 0; i < stops.size(); ++i) {
            double p = std::clamp(std::isfinite(stops[i].position) ? stops[i].position : 0.0, 0.0, 1.0);
            // Each stop is kept at least 0.00001 beyond the last, as the bounds of a ramp have to
            // rise. Stops at 0, 0.5, 0.5 and 1 become 0, 0.5, 0.50001 and 1, which still looks
            // like a hard edge.
            if (i > 0)
                p = std::clamp(std::max(p, previous + 1e-5), 0.0, 1.0);
            previous = p;
            const auto c = color(stops[i].argb);
            // The ramp covers 0 to 1: the end colours hold beyond the outer stops;
            // stops pushed together at 1 keep the first of them.
            if (i == 0 && p > 0)
                ramp.push_back({0, c[0], c[1], c[2]});
            if (!ramp.empty() && p <= ramp.back().position)
                continue;
            ramp.push_back({p, c[0], c[1], c[2]});
        }
        // Stops at 0.2 and 0.8 thus make a ramp of 0, 0.2, 0.8 and 1, flat at both ends.
        if (ramp.back().position < 1)
            ramp.push_back({1, ramp.back().r, ramp.back().g, ramp.back().b});
        if (ramp.size() == 1) // every stop at 1: one colour
            ramp.insert(ramp.begin(), PdfRampStop{0, ramp[0].r, ramp[0].g, ramp[0].b});
        // Steps of a translucent fill would show their seams; PDF keeps one mean
        // alpha anyway, and such a fill stays a circular shading.
        if (radialCenter && elliptical && mean >= 1 - 1e-9) {
            fillEllipses(g, stops, box, *radialCenter);
            g.restore();
            return;
        }
        QByteArray shading;
        if (radialCenter) {
            const Vec2 c{box.x + box.width * radialCenter->x, box.y + box.height * radialCenter->y};
            // The radius reaches the farthest corner, so the last colour falls exactly there. In a
            // box of 400 by 300 with its centre at 0.5, 0.5 it is hypot(200, 150) = 250.
            double r = 0;
            for (const Vec2 corner : box.corners())
                r = std::max(r, std::hypot(corner.x - c.x, corner.y - c.y));
            r = std::max(r, 1e-6);
            shading = m_document.shading(ctx.target->resources(), true, {c.x, c.y, 0, c.x, c.y, r}, ramp);
        } else {
            const double theta = angle * M_PI / 180;
            const Vec2 dir{std::cos(theta), std::sin(theta)};
            const Vec2 c = box.center();
            // Half the extent of the box along the gradient's direction, so that the end colours
            // meet the outermost corners. At 0 degrees it is half the width; at 45 degrees in a
            // box of 100 by 100 it is 70.7, half the diagonal.
            const double half
                = std::max((box.width * std::abs(dir.x) + box.height * std::abs(dir.y)) / 2, 1e-9);
            shading = m_document.shading(ctx.target->resources(), false,
                                         {c.x - half * dir.x, c.y - half * dir.y, c.x + half * dir.x,
                                          c.y + half * dir.y},
                                         ramp);
        }
        // A shading covers the whole clip in force, so it is the clip set above that gives the
        // fill its outline.
        g.paintShading(shading);
        g.restore();
    }

    // PDF has no shading of nested ellipses that shrink by one length: an opaque one
    // is laid down in steps, the outer colour over the whole box, then each ellipse
    // inwards over the last.
    void fillEllipses(PdfContent& g, const std::vector<GradientStop>& sorted, const Box& box, Vec2 center)
    {
        GradientRamp stops;
        for (const GradientStop& stop : sorted) {
            stops.colors.push_back(stop.argb);
            stops.positions.push_back(std::clamp(std::isfinite(stop.position) ? stop.position : 0.0, 0.0, 1.0));
        }
        const EllipticalShader shader = ellipticalShaderOver(std::move(stops), box, center.x, center.y);
        const GradientRamp& ramp = shader.ramp;
        const Vec2 c = shader.center;
        const double rx = shader.radiusX;
        const double ry = shader.radiusY;
        const double shortest = std::min(rx, ry);
        const double left = std::min(c.x - rx, box.x);
        const double top = std::min(c.y - ry, box.y);
        fillColor(g, rampColorAt(ramp, 1));
        // Covers the box and the outermost ellipse together, as either may stick out beyond the
        // other. The caller's clip cuts off the surplus.
        g.rect(left, top, std::max(c.x + rx, box.x + box.width) - left, std::max(c.y + ry, box.y + box.height) - top);
        g.fill();
        if (!(shortest > 0))
            return;
        constexpr int kSteps = 96;
        // 4/3 of (square root of 2, less 1): the usual distance of the control points when one
        // cubic curve stands for a quarter of a circle.
        constexpr double kappa = 0.5522847498;
        for (int k = 0; k < kSteps; ++k) {
            // Both radii lose the same length, up to the shorter one. With radii 200 and 100, step
            // 48 takes off 50 and leaves 150 by 50, so the ellipses grow flatter towards the
            // centre instead of keeping their shape.
            const double by = shortest * k / kSteps;
            const double a = rx - by;
            const double b = ry - by;
            // Sampled in the middle of the band: the first step takes the ramp at about 0.995, the
            // last at about 0.005.
            fillColor(g, rampColorAt(ramp, 1 - (k + 0.5) / kSteps));
            g.moveTo(c.x + a, c.y);
            g.curveTo(c.x + a, c.y + b * kappa, c.x + a * kappa, c.y + b, c.x, c.y + b);
            g.curveTo(c.x - a * kappa, c.y + b, c.x - a, c.y + b * kappa, c.x - a, c.y);
            g.curveTo(c.x - a, c.y - b * kappa, c.x - a * kappa, c.y - b, c.x, c.y - b);
            g.curveTo(c.x + a * kappa, c.y - b, c.x + a, c.y - b * kappa, c.x + a, c.y);
            g.closePath();
            g.fill();
        }
    }

    void strokePath(DrawCtx& ctx, const DrawPath& op, const DrawStroke& stroke)
    {
        const double s = stroke.width;
        DrawStrokeAlign align = stroke.alignment;
        // Inside and outside mean something only for a closed outline. An open path, or a width
        // that is zero, negative or NaN, is stroked centred.
        if (!op.path.isClosed() || !(s > 0))
            align = DrawStrokeAlign::center;
        PdfContent& g = ctx.g();
        g.save();
        // PDF strokes are centred on the path, so the other two alignments draw twice the width
        // and clip half of it away: a width of 3 inside is stroked as 6, and the outer 3 are cut
        // off.
        if (align == DrawStrokeAlign::inside) {
            writePath(g, op.path);
            g.clip();
        } else if (align == DrawStrokeAlign::outside) {
            // The rectangle and the path form one clip in which the path is a hole, so only the
            // area outside it takes ink. The rectangle lies 2 * s + 2 beyond the bounds, where the
            // stroke's straight edges reach s.
            const Box r = op.path.bounds().value_or(Box{}).inflate(s * 2 + 2);
            g.rect(r.x, r.y, r.width, r.height);
            writePath(g, op.path);
            g.clip(true);
        }
        setOpacity(ctx, std::nullopt, alphaOf(stroke.argb) / 255.0);
        strokeColor(g, stroke.argb);
        g.lineWidth(align == DrawStrokeAlign::center ? s : s * 2);
        g.miterLimit(10);
        g.lineJoin(int(stroke.join));
        g.lineCap(int(stroke.cap));
        if (stroke.dashes && stroke.dashes->size() >= 2) {
            std::vector<double> dashes;
            for (const double d : *stroke.dashes)
                dashes.push_back(d > 0 ? d : 0.0); // negatives, -0 and NaN become 0
            // A dash array of zeros only is invalid PDF: such a line stays solid.
            if (std::any_of(dashes.begin(), dashes.end(), [](double d) { return d > 0; }))
                g.dash(dashes, 0);
        }
        writePath(g, op.path);
        g.stroke();
        g.restore();
    }

    // ---- pictures

    struct EmbeddedImage {
        PdfImage image;
        // Copied from the plan, which is gone once the picture is written; a later tiled fill
        // still needs the natural size.
        int naturalWidth = 0;
        int naturalHeight = 0;
    };

    // A picture is written on first use, from its plan, which is then let go: later
    // uses refer to the written object until a newer plan comes.
    std::optional<EmbeddedImage> image(const QString& key)
    {
        const auto planIt = m_pendingImages.find(key);
        if (planIt != m_pendingImages.end()) {
            const PdfImagePlan& plan = planIt->second.plan;
            // Waits for the encoders if they haven't finished. If encoding failed, the exception
            // leaves from here and the entry stays pending.
            const PdfImage embedded = embed(planIt->second);
            // plan refers into the pending entry, so the sizes have to be read before the erase on
            // the next line.
            m_images.insert_or_assign(key, EmbeddedImage{embedded, plan.naturalWidth, plan.naturalHeight});
            m_pendingImages.erase(planIt);
        }
        const auto it = m_images.find(key);
        return it == m_images.end() ? std::nullopt : std::optional(it->second);
    }

    PdfImage embed(const PendingPicture& picture)
    {
        const PdfImagePlan& plan = picture.plan;
        if (!picture.rgb)
            return m_document.addJpegImage(plan.bytes);
        if (!picture.mask) // encoded as JPEG
            return m_document.addJpegImage(picture.rgb->get());
        const QByteArray& rgb = picture.rgb->get(); // after which rgbPredicted is set
        return m_document.addRgbaImage(PdfDocument::RgbaStreams{plan.pixelWidth, plan.pixelHeight, rgb,
                                                                picture.mask->get(), *picture.rgbPredicted});
    }

    // A content stream finds names in the resources of its own page or form. A picture must
    // therefore be entered for each target that draws it, even when the object was written long
    // before.
    void useImage(DrawCtx& ctx, const PdfImage& image)
    {
        ctx.target->resources().add("XObject", image.resourceName(), image.objectNumber);
    }

    void drawImage(DrawCtx& ctx, const DrawImage& op)
    {
        PdfContent& g = ctx.g();
        g.save();
        concat(g, op.transform);
        const double o = op.opacity;
        // A NaN opacity passes and is then drawn as opaque, since it isn't below 1 either. At 0 or
        // less the picture isn't even looked up, so it is neither embedded nor counted as missing.
        if (o > 0 || std::isnan(o)) {
            if (op.mask)
                writePath(g, *op.mask);
            else
                g.rect(0, 0, op.width, op.height);
            g.clip();
            // The key includes the colour matrix, so a recoloured picture is an image of its own.
            // The fallback is looked up with the same matrix.
            auto found = image(imageKey(op.assetId, op.colorMatrix));
            if (!found && op.fallback)
                found = image(imageKey(*op.fallback, op.colorMatrix));
            if (!found) {
                // Counts drawings, not pictures: one missing asset shown three times in a drawing
                // adds three, and a grey box stands in each time.
                ++m_report.missingImages;
                fillColor(g, 0xFFE6E6E6);
                g.rect(0, 0, op.width, op.height);
                g.fill();
            } else {
                if (o < 1)
                    setOpacity(ctx, o, o);
                useImage(ctx, found->image);
                placeCropped(g, found->image, op.crop, 0, 0, op.width, op.height);
            }
        }
        g.restore();
    }

    void fillImage(DrawCtx& ctx, const DrawPath& op, const ImageFill& fill)
    {
        PdfContent& g = ctx.g();
        g.save();
        writePath(g, op.path);
        g.clip();
        const auto found = image(imageKey(fill.assetId, std::nullopt));
        if (!found) {
            ++m_report.missingImages;
            fillColor(g, 0xFFE0E0E0);
            // The clip used up the current path, so the outline is written again for the fill.
            writePath(g, op.path);
            g.fill();
            g.restore();
            return;
        }
        if (fill.opacity < 1)
            setOpacity(ctx, fill.opacity, fill.opacity);
        const FillSpace space = fill.space.value_or(FillSpace{op.path.bounds().value_or(Box{})});
        if (!(space.transform == Affine::identity))
            concat(g, space.transform);
        const Box& b = space.box;
        useImage(ctx, found->image);
        if (fill.tile) {
            // Tiles at the fill's own points per source pixel, as the screen draws them.
            const auto [tw, th] = fill.tileSize(found->naturalWidth, found->naturalHeight);
            const Box area = op.path.bounds().value_or(b);
            // Tiles are counted from the corner of the fill box, which anchors the pattern, and
            // the range covers the path's bounds. With the box at 0, tiles 50 wide and a path from
            // 120 to 260, k runs from 2 up to but not including 6, covering 100 to 300.
            const double k0 = std::floor((area.x - b.x) / tw), k1 = std::ceil((area.x + area.width - b.x) / tw);
            const double i0 = std::floor((area.y - b.y) / th), i1 = std::ceil((area.y + area.height - b.y) / th);
            int drawn = 0;
            // Rows and columns share one counter, so a fill places at most kMaxTiles tiles, and
            // small tiles on a large area leave the rest unpainted. The indexes are doubles
            // because they may exceed an int.
            for (double i = i0; i < i1 && drawn < kMaxTiles; ++i)
                for (double k = k0; k < k1 && drawn < kMaxTiles; ++k, ++drawn)
                    placeImage(g, found->image, b.x + k * tw, b.y + i * th, tw, th);
        } else {
            placeCropped(g, found->image, fill.crop, b.x, b.y, b.width, b.height);
        }
        g.restore();
    }

    void nextShadow(DrawCtx& ctx)
    {
        // Moves on before any check: a shadow without a patch still uses up its place. A list that
        // is too short just means no shadow.
        const int i = ctx.patchIndex++;
        if (i >= int(ctx.prepared->shadowPatches.size()))
            return;
        const auto& patch = ctx.prepared->shadowPatches[size_t(i)];
        if (!patch)
            return;
        ++m_report.shadows;
        drawPatch(ctx, *patch);
    }

    void drawPatch(DrawCtx& ctx, const PdfRasterPatch& patch)
    {
        if (patch.pixelWidth <= 0 || patch.pixelHeight <= 0)
            return;
        // A patch comes in three forms. Without a colour its pixels are RGBA. With one they are a
        // coverage byte each, which is kept exact by deflating when sharp, and otherwise goes
        // through a JPEG as a soft mask.
        if (patch.color && !patch.sharp) {
            drawMaskedPatch(ctx, patch);
            return;
        }
        const PdfImage embedded = patch.color ? colourThroughCoverage(patch)
                                              : m_document.addRgbaImage(patch.pixelWidth, patch.pixelHeight,
                                                                        patch.pixels);
        useImage(ctx, embedded);
        placeImage(ctx.g(), embedded, patch.x, patch.y, patch.width, patch.height);
    }

    // One pixel of the colour under the patch's coverage at its own size: the same
    // drawing as the colour repeated in every pixel, without the pixels.
    PdfImage colourThroughCoverage(const PdfRasterPatch& patch)
    {
        if (patch.pixels.size() != qsizetype(patch.pixelWidth) * patch.pixelHeight)
            throw std::invalid_argument("máscara de sombra com tamanho errado");
        const auto c = color(*patch.color);
        QByteArray pixel(3, Qt::Uninitialized);
        // Rounded, not cut off: a channel of 0.5 is 127.5 and becomes 128.
        for (int i = 0; i < 3; ++i)
            pixel[i] = char(std::lround(std::clamp(c[size_t(i)], 0.0, 1.0) * 255));
        return m_document.addColourUnderMask(pixel, patch.pixelWidth, patch.pixelHeight, pdfDeflate(patch.pixels));
    }

    // Fills a rectangle with the patch's colour through a mask made from the coverage: 255 lets
    // the colour through fully, 0 hides it.
    void drawMaskedPatch(DrawCtx& ctx, const PdfRasterPatch& patch)
    {
        if (patch.pixels.size() != qsizetype(patch.pixelWidth) * patch.pixelHeight)
            throw std::invalid_argument("máscara de sombra com tamanho errado");
        // The image borrows the patch's bytes without copying them. The row length is passed
        // explicitly because the rows are packed, while QImage would otherwise expect them padded
        // to 4 bytes.
        const QImage grey(reinterpret_cast<const uchar*>(patch.pixels.constData()), patch.pixelWidth,
                          patch.pixelHeight, patch.pixelWidth, QImage::Format_Grayscale8);
        const PdfImage coverage = m_document.addJpegImage(jpegOf(grey, 90));
        const double x = patch.x, y = patch.y, w = patch.width, h = patch.height;
        // Width and height may be negative here, so the edges are put in order for the form's box.
        const auto mask = m_document.createForm(std::min(x, x + w), std::min(y, y + h), std::max(x, x + w),
                                                std::max(y, y + h), PdfFormGroup::luminosity);
        mask->resources().add("XObject", coverage.resourceName(), coverage.objectNumber);
        placeImage(mask->graphics(), coverage, x, y, w, h);
        m_document.finishForm(*mask);

        PdfContent& g = ctx.g();
        g.save();
        // The mask belongs to the graphics state, so the restore below removes it; otherwise it
        // would go on hiding what is drawn next.
        g.state(m_document.softMaskState(ctx.target->resources(), *mask));
        fillColor(g, *patch.color);
        g.rect(x, y, w, h);
        g.fill();
        g.restore();
    }

    // ---- text

    const PdfRunPlan& nextPlan(DrawCtx& ctx)
    {
        // Static because a reference to it is returned. A run beyond the end of the plans gets no
        // glyphs, patches or bars, but can still have a link.
        static const PdfRunPlan empty;
        const int i = ctx.runIndex++;
        return i < int(ctx.prepared->runPlans.size()) ? ctx.prepared->runPlans[size_t(i)] : empty;
    }

    void drawText(DrawCtx& ctx, const DrawText& op, const Affine& world)
    {
        PdfContent& g = ctx.g();
        g.save();
        concat(g, op.transform);
        const Affine w = world.multiply(op.transform);
        for (const auto& run : op.runs) {
            // Taken before the alpha test, as runs and plans are paired by position alone. A run
            // with alpha 0 uses up its plan and leaves no text and no link.
            const PdfRunPlan& plan = nextPlan(ctx);
            const uint32_t alpha = alphaOf(run.argb);
            if (alpha == 0)
                continue;
            // Glyphs are shown only if the family's file was added. Patches and bars are drawn in
            // either case, so one run can mix text and pictures.
            if (plan.family && !plan.glyphs.empty() && m_fontFiles.count(*plan.family)) {
                showRun(ctx, run, plan, *plan.family);
                ++m_report.textRuns;
            }
            for (const auto& patch : plan.patches) {
                ++m_report.imageRuns;
                drawPatch(ctx, patch);
            }
            if (!plan.bars.empty()) {
                g.raw("q ");
                if (alpha < 255)
                    g.state(m_document.opacityState(ctx.target->resources(), alpha / 255.0, std::nullopt));
                fillColor(g, run.argb);
                // All bars go into one path that is filled once, so translucent bars don't darken
                // where they overlap.
                for (const QRectF& bar : plan.bars)
                    g.rect(bar.x(), bar.y(), bar.width(), bar.height());
                g.raw("f ");
                g.raw("Q ");
            }
            if (run.link && ctx.links && run.width > 0) {
                const Box box{run.x, run.baselineY - run.ascent, run.width, run.ascent + run.descent};
                const auto corners = box.corners();
                // A rotated run has a slanted box, while a link area is an upright rectangle: the
                // rectangle around the four mapped corners is stored. w holds the transforms of
                // the enclosing groups too, which brings it to slide coordinates.
                std::array<Vec2, 4> mapped;
                for (size_t i = 0; i < 4; ++i)
                    mapped[i] = w.apply(corners[i]);
                if (const auto around = Box::around(std::span<const Vec2>(mapped)))
                    ctx.links->push_back({*around, *run.link});
            }
        }
        g.restore();
    }

    // Makes the font at its first use, so a family that is never shown gets no font object. The
    // file must be present, or at() throws; drawText checks that before calling showRun.
    PdfTrueTypeFont& fontFor(const QString& family)
    {
        auto it = m_fonts.find(family);
        if (it == m_fonts.end())
            it = m_fonts.emplace(family, std::make_unique<PdfTrueTypeFont>(m_document, m_fontFiles.at(family))).first;
        return *it->second;
    }

    void showRun(DrawCtx& ctx, const DrawTextRun& run, const PdfRunPlan& plan, const QString& family)
    {
        PdfTrueTypeFont& font = fontFor(family);
        if (!(run.size > 0))
            return;
        const auto& glyphs = plan.glyphs;
        PdfContent& g = ctx.g();
        g.save();
        setOpacity(ctx, alphaOf(run.argb) / 255.0, std::nullopt);
        fillColor(g, run.argb);
        ctx.target->resources().add("Font", font.resourceName(), font.objectNumber());
        // The -1 in the text matrix turns the glyphs upright again in coordinates whose y runs
        // down. The line starts at the first glyph, which exists because drawText skips plans
        // without glyphs.
        QByteArray text = "BT " + font.resourceName() + ' ' + pdfNumber(run.size) + " Tf 1 0 0 -1 "
                          + pdfNumber(run.x + glyphs[0].x) + ' ' + pdfNumber(run.baselineY) + " Tm [";
        double c = glyphs[0].x;
        for (const PdfPlacedGlyph& glyph : glyphs) {
            // c is where the pen stands after the glyphs so far. Numbers in a TJ array are
            // thousandths of the font size and move the pen back, hence the sign: a glyph due 2
            // units further right at size 10 is preceded by -200.
            const double d = glyph.x - c;
            // A smaller difference writes nothing and leaves c alone, so tiny errors add up until
            // they are worth a correction.
            if (std::abs(d) > 1e-4) {
                text += ' ' + pdfNumber(-d * 1000 / run.size) + ' ';
                c = glyph.x;
            }
            text += font.encode(glyph.glyph, glyph.text);
            // The pen moves by whole thousandths: an advance of 0.5567 at size 10 counts as 5.56,
            // and the missing 0.007 shows up in the next glyph's d.
            c += std::trunc(font.advance(glyph.glyph) * 1000) * run.size / 1000;
        }
        text += "]TJ ET ";
        g.raw(text);
        g.restore();
    }

    static constexpr int kMaxTiles = 400;

    // Declared first and so destroyed last, after the fonts that were constructed with a reference
    // to it.
    PdfDocument m_document;
    PdfWriteSettings m_settings;
    int m_pagesBegun = 0;
    PdfWriteReport& m_report;
    // Has to stay above the three vectors that the constructor sizes from it, since members are
    // initialised in the order of their declaration.
    std::vector<QString> m_slideIds;
    std::vector<WriterSlide> m_slides;
    // Null until the slide is first placed.
    std::vector<std::shared_ptr<PdfFormObject>> m_forms;
    std::vector<std::vector<WriterLink>> m_links; // per slide, in slide coordinates
    std::map<int, int> m_firstPages;              // slide index to page object
    std::map<QString, QByteArray> m_fontFiles;
    std::map<QString, std::unique_ptr<PdfTrueTypeFont>> m_fonts;
    PdfFontCuts m_cutsAhead;
    int m_fontsCutAhead = 0;
    std::map<QString, PendingPicture> m_pendingImages; // not written yet
    std::map<QString, EmbeddedImage> m_images;
};

PdfStreamWriter::PdfStreamWriter(const PdfWriteSettings& settings, std::vector<QString> slideIds,
                                 PdfWriteReport& report, QIODevice* out)
    : m_state(std::make_unique<State>(settings, std::move(slideIds), report, out))
{
}

// Defined here, where State is complete; the unique_ptr couldn't delete it from the header.
PdfStreamWriter::~PdfStreamWriter() = default;

void PdfStreamWriter::addFont(const QString& family, const QByteArray& bytes)
{
    m_state->addFont(family, bytes);
}

void PdfStreamWriter::addImage(const QString& key, PdfImagePlan plan)
{
    m_state->addImage(key, std::move(plan));
}

void PdfStreamWriter::addSlide(int index, PdfSlide slide)
{
    m_state->addSlide(index, std::move(slide));
}

void PdfStreamWriter::writePage(const PdfPageSpec& spec)
{
    m_state->writePage(spec);
}

void PdfStreamWriter::takeFontCuts(PdfFontCuts cuts)
{
    m_state->takeFontCuts(std::move(cuts));
}

QByteArray PdfStreamWriter::finish()
{
    return m_state->finish();
}

int PdfStreamWriter::fontsCutAhead() const
{
    return m_state->fontsCutAhead();
}

// Gathers the glyphs that the plans name, by family, so fonts can be cut before a page is written.
// It looks at neither alpha nor placement, so the set may hold more than is drawn in the end.
void addPlannedText(const PdfPrepared& prepared, PdfPlannedText& text)
{
    for (const PdfRunPlan& plan : prepared.runPlans)
        if (plan.family)
            for (const PdfPlacedGlyph& glyph : plan.glyphs)
                text[*plan.family].insert(glyph.glyph);
}

// Starts one cut for each family that has both glyphs and a file, and returns without waiting. The
// jobs hold their own copies of the bytes and the glyph set, so the caller's maps may go before
// they end.
PdfFontCuts cutFontsBeside(const std::map<QString, QByteArray>& fonts, const PdfPlannedText& text)
{
    PdfFontCuts cuts;
    for (const auto& [family, glyphs] : text)
        if (const auto file = fonts.find(family); file != fonts.end())
            cuts.emplace(family, beside(std::function<PdfTrueTypeFont::Cut()>([bytes = file->second, wanted = glyphs] {
                             return PdfTrueTypeFont::cutAhead(bytes, wanted);
                         })));
    return cuts;
}

// Runs a complete job through the streaming writer. The job is only read: slides and plans are
// copied in, and the caller can use it again.
QByteArray writePdf(const PdfJob& job, const std::function<void(int, int)>& onProgress, PdfWriteReport& report)
{
    std::vector<QString> ids;
    ids.reserve(job.slides.size());
    for (const auto& slide : job.slides)
        ids.push_back(slide.id);
    PdfStreamWriter writer(PdfWriteSettings{job.title, job.author, job.grayscale, job.jpegQuality}, std::move(ids),
                           report);
    for (const auto& [family, bytes] : job.fonts)
        writer.addFont(family, bytes);
    for (const auto& [key, plan] : job.images)
        writer.addImage(key, plan);
    // Must cover the slides and the page drawings alike, as both show text from the same fonts and
    // a cut made ahead only serves glyphs it foresaw.
    PdfPlannedText text;
    for (size_t i = 0; i < job.slides.size(); ++i) {
        addPlannedText(job.slides[i].prepared, text);
        writer.addSlide(int(i), job.slides[i]);
    }
    for (const auto& page : job.pages)
        for (const auto& part : page.parts)
            if (const auto* drawing = std::get_if<PdfPageDrawing>(&part))
                addPlannedText(drawing->prepared, text);
    // Begun before the first page, so the cuts run while the pages are written; finish collects
    // them.
    writer.takeFontCuts(cutFontsBeside(job.fonts, text));
    const int total = int(job.pages.size());
    for (int i = 0; i < total; ++i) {
        writer.writePage(job.pages[size_t(i)]);
        // Reported after each page, from 1 to total. The fonts and the end of the document are
        // still to be written after the last call.
        if (onProgress)
            onProgress(i + 1, total);
    }
    return writer.finish();
}

} // namespace pellavo::render
