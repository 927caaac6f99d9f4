#include "render/pdf/pdf_writer.h"

#include "render/pdf/pdf_document.h"
#include "render/pdf/pdf_syntax.h"

#include <QUrl>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>

namespace pellavo::render {

QByteArray PdfWriteReport::toJson() const
{
    return "{\"pages\":" + pdfInteger(pages) + ",\"textRuns\":" + pdfInteger(textRuns) + ",\"imageRuns\":"
           + pdfInteger(imageRuns) + ",\"missingImages\":" + pdfInteger(missingImages) + ",\"shadows\":"
           + pdfInteger(shadows) + ",\"flattenedGradientAlpha\":" + pdfInteger(flattenedGradientAlpha) + '}';
}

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
        if (!parsed.isValid() || (scheme != u"http" && scheme != u"https" && scheme != u"mailto"))
            return std::nullopt;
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
        if (target < 0 || target >= count)
            return std::nullopt;
        return PdfLinkTarget{Kind::destination, slideDestination(slideIds[size_t(target)])};
    }
    return std::nullopt;
}

namespace {

void strokeRgbOf(PdfContent& g, uint32_t argb)
{
    g.strokeRgb(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0);
}

void fillRgbOf(PdfContent& g, uint32_t argb)
{
    g.fillRgb(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0);
}

class PdfJobWriter {
public:
    PdfJobWriter(PdfDocument& document, const PdfJob& job) : m_document(document), m_job(job)
    {
        for (const auto& slide : job.slides)
            m_slideIds.push_back(slide.id);
    }

    void writePage(const PdfPageSpec& spec)
    {
        PdfPage& page = m_document.addPage(spec.width, spec.height);
        // Top-left origin, y down, for the whole page: never restored.
        page.graphics().transform(1, 0, 0, -1, 0, spec.height);
        for (const auto& part : spec.parts) {
            if (const auto* placed = std::get_if<PdfPlacedSlide>(&part))
                placeSlide(page, spec, *placed);
            else
                page.graphics().raw(std::get<PdfPageDrawing>(part).content);
        }
        if (spec.outlineTitle)
            m_document.addOutlineItem(*spec.outlineTitle, page);
    }

private:
    const PdfSlide& slideAt(int index) const
    {
        if (index < 0 || index >= int(m_job.slides.size()))
            throw std::out_of_range("slide fora do trabalho PDF");
        return m_job.slides[size_t(index)];
    }

    PdfFormObject& slideForm(int index)
    {
        if (m_forms.empty())
            m_forms.resize(m_job.slides.size());
        auto& form = m_forms[size_t(index)];
        if (form)
            return *form;
        const PdfSlide& slide = slideAt(index);
        const model::Box& s = slide.box;
        form = m_document.createForm(0, 0, s.width, s.height);
        PdfContent& g = form->graphics();
        g.transform(1, 0, 0, -1, -s.x, s.height + s.y);
        g.save();
        g.rect(s.x, s.y, s.width, s.height);
        g.clip();
        if (slide.background > 0xFFFFFF) {
            fillRgbOf(g, slide.background);
            g.rect(s.x, s.y, s.width, s.height);
            g.fill();
        }
        g.raw(slide.content);
        g.restore();
        return *form;
    }

    void placeSlide(PdfPage& page, const PdfPageSpec& spec, const PdfPlacedSlide& placed)
    {
        const PdfSlide& slide = slideAt(placed.slideIndex);
        PdfFormObject& form = slideForm(placed.slideIndex);
        const model::Box& t = placed.box;
        const model::Box& s = slide.box;
        const double sx = t.width / std::max(s.width, 1e-9);
        const double sy = t.height / std::max(s.height, 1e-9);

        page.addForm(form);
        PdfContent& g = page.graphics();
        g.save();
        g.transform(sx, 0, 0, -sy, t.x, s.height * sy + t.y);
        g.drawXObject(form.resourceName());
        g.restore();

        if (placed.frameColor) {
            g.save();
            strokeRgbOf(g, *placed.frameColor);
            g.lineWidth(0.5);
            g.rect(t.x, t.y, t.width, t.height);
            g.stroke();
            g.restore();
        }

        if (m_firstPages.emplace(placed.slideIndex, page.objectNumber()).second)
            m_document.addNamedDestination(slideDestination(slide.id), page);

        const double h = spec.height;
        for (const auto& link : slide.links) {
            const model::Box& l = link.box;
            const PdfRect rect{(l.x - s.x) * sx + t.x, h - ((l.y - s.y) * sy + t.y) - l.height * sy, l.width * sx,
                               l.height * sy};
            const auto target = pdfLinkTarget(link.action, placed.slideIndex, m_slideIds);
            if (!target)
                continue;
            if (target->kind == PdfLinkTarget::Kind::uri)
                page.addUriLink(rect, target->value);
            else
                page.addNamedLink(rect, target->value);
        }
    }

    PdfDocument& m_document;
    const PdfJob& m_job;
    std::vector<QString> m_slideIds;
    std::vector<std::shared_ptr<PdfFormObject>> m_forms;
    std::map<int, int> m_firstPages; // slide index to page object
};

} // namespace

QByteArray writePdf(const PdfJob& job, const std::function<void(int, int)>& onProgress, PdfWriteReport& report)
{
    PdfDocument document;
    document.setInfo(job.title, job.author);
    PdfJobWriter writer(document, job);
    const int total = int(job.pages.size());
    for (int i = 0; i < total; ++i) {
        writer.writePage(job.pages[size_t(i)]);
        ++report.pages;
        if (onProgress)
            onProgress(i + 1, total);
    }
    return document.save();
}

} // namespace pellavo::render
