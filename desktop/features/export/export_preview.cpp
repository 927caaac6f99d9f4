/*
 * Plans the pages of an export and shows them one at a time with buttons to step through them. The
 * pane keeps the current index, and its sync() hands model and index to the page widget, which
 * paints from the model's page plan, page drawings and slide draw lists. A slide's draw list is
 * made when first asked for, and its pictures are requested at that moment. Pictures that arrive
 * later lead back to update() on the widget, so a page may be painted several times while it fills
 * in.
 */
#include "desktop/features/export/export_preview.h"

#include "core/export/decoded_pictures.h"
#include "desktop/features/export/pdf_export_job.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/backends/preview_painters.h"
#include "render/canvas/canvas.h"
#include "render/slide/slide_renderer.h"
#include "ux_kit/buttons/ux_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace pellavo::desktop {

ExportPreviewModel::ExportPreviewModel(model::Presentation presentation,
                                       std::shared_ptr<render::SlidePainter> renderer, std::vector<QString> slideIds,
                                       PdfExportOptions options,
                                       std::shared_ptr<core::DecodedPictures> pictures)
    : m_presentation(std::move(presentation)), m_renderer(std::move(renderer)), m_slideIds(std::move(slideIds)),
      m_options(options), m_pictures(std::move(pictures)), m_context(std::make_unique<QObject>())
{
    // Planning needs a slide's box, so slide 0 is rendered here already and its box serves the
    // whole plan. Without slides or a renderer the plan stays empty; paintEvent() then stops
    // before drawListOf() and pageOpsOf(), which use m_renderer unchecked.
    if (!m_slideIds.empty() && m_renderer)
        m_pages = pagePlan(int(m_slideIds.size()), m_options, drawListOf(0)->box);
}

ExportPreviewModel::~ExportPreviewModel() = default;

render::PictureResolver ExportPreviewModel::pictures(std::function<void()> arrived) const
{
    if (!m_pictures)
        return {};
    // The resolver shares ownership of the pictures and does not capture the model, so it stays
    // usable after the model is gone.
    return [pictures = m_pictures, arrived = std::move(arrived)](const QString& id, double w, double h) {
        return pictures->pictureOrLater(id, w, h, arrived);
    };
}

render::DrawListRef ExportPreviewModel::drawListOf(int position)
{
    // The key is the position in the slide list, not the page. A repaint finds the list here, so a
    // slide is rendered and its pictures are prepared only once per position.
    if (const auto at = m_lists.find(position); at != m_lists.end())
        return at->second;
    render::DrawListRef list = m_renderer->renderSlide(m_presentation, m_slideIds.at(size_t(position)));
    m_lists.emplace(position, list);
    if (m_pictures)
        m_pictures->prepare(*list).whenDone(m_context.get(), [this](const model::Future<void>&) {
            // Tested when the pictures are in, not when they are requested: the constructor
            // already requests those of slide 0, before a widget can have set the callback.
            if (onPicturesRead)
                onPicturesRead();
        });
    return list;
}

std::vector<render::DrawOpRef> ExportPreviewModel::pageOpsOf(int page)
{
    // Built anew at each call, thus at each paint. A page out of range throws from at(), so
    // callers clamp first.
    return pageDrawingOf(m_pages.at(size_t(page)), *m_renderer, m_presentation, m_slideIds).ops;
}

ExportPagePreview::ExportPagePreview(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("export-preview-page"));
    setMinimumSize(200, 200);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ExportPagePreview::show(std::shared_ptr<ExportPreviewModel> model, int page, const QString& label)
{
    m_model = std::move(model);
    m_page = page;
    // A model has a single callback, so the widget that showed it last gets the notice. The model
    // is shared and may outlive this widget, hence the guarded pointer.
    if (m_model)
        m_model->onPicturesRead = [self = QPointer<ExportPagePreview>(this)] {
            if (self)
                self->update();
        };
    m_empty = appTextsOf(this)->exportPreviewNoSlide();
    setAccessibleName(label);
    update();
}

void ExportPagePreview::paintEvent(QPaintEvent*)
{
    QPainter qp(this);
    qp.setRenderHint(QPainter::Antialiasing);
    const auto palette = ox::OxThemePalette::of(this);
    if (!m_model || m_model->pages().empty()) {
        qp.setPen(palette.textMuted.toQColor());
        qp.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, m_empty);
        return;
    }
    // The empty plan was handled above, so the upper bound is at least 0, as std::clamp requires.
    // With 3 pages, an m_page of 5 paints index 2.
    const int index = std::clamp(m_page, 0, int(m_model->pages().size()) - 1);
    const ExportPagePlan& plan = m_model->pages()[size_t(index)];
    render::ExportPagePainter::Page page;
    page.width = plan.width;
    page.height = plan.height;
    for (const auto& placed : plan.slides)
        page.slideSlots.push_back(render::ExportPageSlot{placed.first, placed.second});
    page.pageOps = m_model->pageOpsOf(index);
    const PdfExportOptions& o = m_model->options();
    std::shared_ptr<ExportPreviewModel> model = m_model;
    const uint32_t shadow = palette.foreground.withAlpha(0.18).toArgb();
    const QPointer<ExportPagePreview> self(this);
    // The resolver may call this long after the paint has returned, when the widget may be gone.
    const auto repaint = [self] {
        if (self)
            self->update();
    };
    const render::ExportPagePainter painter([model](int position) { return model->drawListOf(position); },
                                            std::move(page), o.grayscale,
                                            o.layout != ExportLayout::slides && o.frames, shadow, devicePixelRatioF(),
                                            model->pictures(repaint));
    // Must stay in scope until paint() returns, since it ties the heavy paths asked for during
    // this paint to m_heavyPaths.
    const render::HeavyPathHold::Pass pass(m_heavyPaths);
    render::Canvas canvas(qp);
    painter.paint(canvas, QSizeF(size()));
}

ExportPreviewPane::ExportPreviewPane(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("export-preview"));
    const auto texts = appTextsOf(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    m_page = new ExportPagePreview(this);
    column->addWidget(m_page, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // This handler and the next button's stand until the first sync(). Without a model, step()
    // clamps to index 0 and returns.
    m_previous = new ux::UxIconButton({.icon = ox::OxIcons::chevronLeft,
                                       .tooltip = texts->exportPreviewPreviousPage(),
                                       .onPressed = [this] { step(-1); }},
                                      this);
    m_previous->setObjectName(QStringLiteral("export-preview-previous"));
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("export-preview-count"));
    m_next = new ux::UxIconButton(
        {.icon = ox::OxIcons::chevronRight, .tooltip = texts->exportPreviewNextPage(), .onPressed = [this] { step(1); }},
        this);
    m_next->setObjectName(QStringLiteral("export-preview-next"));
    row->addWidget(m_previous);
    row->addWidget(m_count);
    row->addWidget(m_next);
    row->addStretch(1);
    column->addLayout(row);
}

void ExportPreviewPane::setModel(std::shared_ptr<ExportPreviewModel> model)
{
    m_model = std::move(model);
    m_index = 0;
    sync();
}

void ExportPreviewPane::setPageCount(std::optional<int> count)
{
    // The count outlives setModel(), so it also applies to the next model until it is set again.
    if (count == m_pageCount)
        return;
    m_pageCount = count;
    sync();
}

void ExportPreviewPane::step(int by)
{
    // Bounded by the pages the model has, not by m_pageCount: with 1 previewed page of 12 written,
    // step(1) clamps back to 0 and nothing changes.
    const int count = m_model ? int(m_model->pages().size()) : 0;
    const int next = std::clamp(m_index + by, 0, std::max(0, count - 1));
    if (next == m_index)
        return;
    m_index = next;
    sync();
}

void ExportPreviewPane::sync()
{
    const auto texts = appTextsOf(this);
    const int count = m_model ? int(m_model->pages().size()) : 0;
    m_index = std::clamp(m_index, 0, std::max(0, count - 1));
    // The larger number wins: 1 previewed page with a count of 12 reads as 12, while 5 pages with
    // a count of 3 stay 5. A model without pages gives 0 whatever the count.
    const int written = count > 0 ? std::max(count, m_pageCount.value_or(count)) : 0;
    const QString pageOf = texts->exportPreviewPageOf(m_index + 1, std::max(written, 1), m_index);
    m_count->setText(count > 0 ? pageOf : QStringLiteral("—"));
    m_page->show(m_model, m_index, texts->exportPreviewLabel() + QStringLiteral(", ") + pageOf);
    auto previous = m_previous->buttonProps();
    // At either end the handler is left empty: with 3 pages, index 0 has no previous and index 2
    // no next. The next button goes by the model's pages, not by the written total.
    previous.onPressed = m_index >= 1 ? std::function<void()>([this] { step(-1); }) : std::function<void()>();
    m_previous->setButtonProps(previous);
    auto next = m_next->buttonProps();
    next.onPressed = m_index + 1 < count ? std::function<void()>([this] { step(1); }) : std::function<void()>();
    m_next->setButtonProps(next);
}

void ExportPreviewPane::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto palette = ox::OxThemePalette::of(this);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(path, palette.surfaceMuted.toQColor());
}

} // namespace pellavo::desktop
