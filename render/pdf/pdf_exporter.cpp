#include "render/pdf/pdf_exporter.h"

#include <QMetaObject>
#include <QObject>

#include <cxxabi.h>
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <typeinfo>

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
                const auto& list = slides[size_t(placed->slideIndex)].drawList;
                if (list && list->box.width > 0)
                    scales[size_t(placed->slideIndex)] = std::max(scales[size_t(placed->slideIndex)],
                                                                  placed->box.width / list->box.width);
            }
    for (double& scale : scales)
        if (!(scale > 0) || !std::isfinite(scale))
            scale = 1.0;
    return scales;
}

PdfSlide preparedSlide(PdfPrepass& prepass, const PdfExportSlide& slide, double scale)
{
    if (!slide.drawList)
        throw std::invalid_argument("slide sem lista de desenho");
    return PdfSlide{slide.drawList, prepass.prepare(slide.drawList->ops, scale), slide.title, slide.id};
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
    const std::vector<double> scales = placementScales(slides, pages);
    std::vector<QString> ids;
    ids.reserve(slides.size());
    for (const auto& slide : slides)
        ids.push_back(slide.id);
    PdfStreamWriter writer(settings, std::move(ids), report, out);
    std::vector<bool> prepared(slides.size(), false);
    const int total = int(pages.size());
    for (int p = 0; p < total; ++p) {
        const PdfExportPage& page = pages[size_t(p)];
        PdfPageSpec spec{page.width, page.height, {}, page.outlineTitle};
        for (const auto& part : page.parts) {
            if (const auto* placed = std::get_if<PdfPlacedSlide>(&part)) {
                const auto index = size_t(placed->slideIndex);
                if (!prepared[index]) {
                    prepared[index] = true;
                    writer.addSlide(placed->slideIndex, preparedSlide(prepass, slides[index], scales[index]));
                }
                spec.parts.emplace_back(*placed);
            } else {
                const auto& ops = std::get<std::vector<DrawOpRef>>(part);
                spec.parts.emplace_back(PdfPageDrawing{ops, prepass.prepare(ops)});
            }
        }
        for (const auto& [family, bytes] : prepass.fonts())
            if (!writer.hasFont(family))
                writer.addFont(family, bytes);
        for (auto& [key, plan] : prepass.takeImagePlans())
            writer.addImage(key, std::move(plan));
        writer.writePage(spec);
        // Pictures decoded for this page's shadows are decoded again if a later page asks.
        prepass.dispose();
        if (onProgress)
            onProgress(p + 1, total);
    }
    return writer.finish();
}

std::vector<PdfExportMessage> pdfJobMessages(const PdfJob& job)
{
    std::vector<PdfExportMessage> out;
    for (const auto& [family, bytes] : job.fonts)
        out.emplace_back(PdfFontMessage{family, bytes});
    for (const auto& [key, plan] : job.images)
        out.emplace_back(PdfImageMessage{key, plan});
    for (const auto& slide : job.slides)
        out.emplace_back(PdfSlideMessage{slide});
    for (const auto& page : job.pages)
        out.emplace_back(PdfPageMessage{page});
    out.emplace_back(PdfGoMessage{job.title, job.author, job.grayscale, job.jpegQuality});
    return out;
}

PdfExporter::PdfExporter(std::function<void(const PdfExportReply&)> onReply, QObject* context)
    : m_onReply(std::move(onReply)), m_context(context), m_hasContext(context != nullptr)
{
    m_thread = std::thread([this] {
        pthread_setname_np(pthread_self(), "pellavo.export");
        run();
    });
}

PdfExporter::~PdfExporter()
{
    cancel();
    m_thread.join();
}

void PdfExporter::send(PdfExportMessage message)
{
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(message));
    }
    m_wake.notify_one();
}

void PdfExporter::cancel()
{
    {
        const std::lock_guard lock(m_mutex);
        m_cancelled = true;
    }
    m_wake.notify_one();
}

void PdfExporter::reply(PdfExportReply reply)
{
    if (!m_hasContext) {
        m_onReply(reply);
        return;
    }
    if (QObject* context = m_context.data())
        QMetaObject::invokeMethod(
            context, [onReply = m_onReply, reply = std::move(reply)] { onReply(reply); }, Qt::QueuedConnection);
}

void PdfExporter::run()
{
    // The job is assembled here from copies: nothing is shared with the sender.
    PdfJob job;
    for (;;) {
        PdfExportMessage message;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_cancelled || !m_queue.empty(); });
            if (m_cancelled)
                return; // before the job was complete: nothing to answer
            message = std::move(m_queue.front());
            m_queue.pop_front();
        }
        if (auto* font = std::get_if<PdfFontMessage>(&message)) {
            job.fonts[font->family] = font->bytes;
        } else if (auto* image = std::get_if<PdfImageMessage>(&message)) {
            job.images[image->key] = image->plan;
        } else if (auto* slide = std::get_if<PdfSlideMessage>(&message)) {
            job.slides.push_back(std::move(slide->slide));
        } else if (auto* page = std::get_if<PdfPageMessage>(&message)) {
            job.pages.push_back(std::move(page->page));
        } else {
            const auto& go = std::get<PdfGoMessage>(message);
            job.title = go.title;
            job.author = go.author;
            job.grayscale = go.grayscale;
            job.jpegQuality = std::clamp(go.jpegQuality, 1, 100);
            break;
        }
    }
    try {
        PdfWriteReport report;
        QByteArray pdf = writePdf(
            job,
            [this](int done, int total) {
                {
                    const std::lock_guard lock(m_mutex);
                    if (m_cancelled)
                        throw PdfExportCancelled();
                }
                reply(PdfExportProgress{done, total});
            },
            report);
        reply(PdfExportDone{std::move(pdf), report});
    } catch (const std::exception& e) {
        reply(PdfExportFailed{typeNameOf(typeid(e))});
    }
}

} // namespace pellavo::render
