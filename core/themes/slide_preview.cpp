#include "core/themes/slide_preview.h"

#include "model/document/document_root.h"
#include "render/backends/preview_painters.h"
#include "render/canvas/canvas.h"
#include "render/slide/slide_renderer.h"

#include <QPainter>

#include <cmath>

namespace pellavo::core {

namespace {

double aspectOf(const model::Presentation& presentation)
{
    constexpr double kWide = 16.0 / 9.0;
    const auto root = presentation.find<model::DocumentRoot>(model::Presentation::rootId());
    if (!root || root->slideSize().height == 0)
        return kWide;
    const double ratio = double(root->slideSize().width) / double(root->slideSize().height);
    return ratio == 0 ? kWide : ratio;
}

} // namespace

SlidePreview::SlidePreview(model::Presentation presentation, QString slideId, render::SlidePainter& renderer,
                           const QString& label, QWidget* parent)
    : QWidget(parent), m_presentation(std::move(presentation)), m_slideId(std::move(slideId)), m_renderer(renderer),
      m_aspect(aspectOf(m_presentation))
{
    if (!label.isEmpty())
        setAccessibleName(label);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

SlidePreview::~SlidePreview() = default;

int SlidePreview::heightForWidth(int width) const
{
    return int(std::lround(double(width) / m_aspect));
}

QSize SlidePreview::sizeHint() const
{
    return QSize(192, heightForWidth(192));
}

void SlidePreview::paintEvent(QPaintEvent*)
{
    // The largest box of the slide's aspect inside the widget, at its top left.
    double w = double(width());
    double h = w / m_aspect;
    if (h > double(height())) {
        h = double(height());
        w = h * m_aspect;
    }
    // No slide yet: the place is kept at the deck's aspect until the preview comes.
    if (m_slideId.isEmpty())
        return;
    const auto list = m_renderer.renderSlide(m_presentation, m_slideId);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    render::Canvas canvas(painter);
    render::SlidePreviewPainter(list, devicePixelRatioF()).paint(canvas, QSizeF(w, h));
}

} // namespace pellavo::core
