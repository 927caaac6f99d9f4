#include "engine/editor/view/preview_frame.h"

#include "ox_kit/theme/ox_theme_palette.h"
#include "render/backends/preview_painters.h"
#include "render/canvas/canvas.h"
#include "ux_kit/interactive/ux_interactive.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pellavo::engine {

PreviewFrame::PreviewFrame(QWidget* parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

PreviewFrame::~PreviewFrame() = default;

void PreviewFrame::setPreview(std::shared_ptr<const render::DrawList> list, model::Box box,
                              std::optional<uint32_t> slideBackground)
{
    auto next = std::make_unique<render::EditorPreviewPainter>(std::move(list), box);
    const bool repaint = !m_painter || next->shouldRepaint(*m_painter);
    const bool resized = !m_painter || box.width != m_box.width || box.height != m_box.height;
    const uint32_t background = slideBackground.value_or(0xFFFFFFFF);
    const bool newBackground = background != m_background;
    m_painter = std::move(next);
    m_box = box;
    m_background = background;
    if (resized)
        updateGeometry();
    if (repaint || newBackground) {
        ++m_repaintRequests;
        update();
    }
}

void PreviewFrame::clearPreview()
{
    if (!m_painter)
        return;
    m_painter.reset();
    m_box = {};
    updateGeometry();
    ++m_repaintRequests;
    update();
}

double PreviewFrame::aspect() const
{
    if (!(m_box.height > 0))
        return 16.0 / 9.0;
    return std::max(kMinAspect, m_box.width / m_box.height);
}

int PreviewFrame::heightForWidth(int width) const
{
    if (!m_painter)
        return 0;
    const double inner = std::max(0.0, width - 2 * kPadding);
    return int(std::ceil(inner / aspect() + 2 * kPadding));
}

QSize PreviewFrame::sizeHint() const
{
    return m_painter ? QSize(320, heightForWidth(320)) : QSize(0, 0);
}

QSize PreviewFrame::minimumSizeHint() const
{
    return m_painter ? QSize(int(4 * kPadding), int(4 * kPadding)) : QSize(0, 0);
}

QRectF PreviewFrame::contentRect() const
{
    const QRectF inner = QRectF(rect()).adjusted(kPadding, kPadding, -kPadding, -kPadding);
    if (!m_painter || inner.isEmpty())
        return {};
    // The largest box of the aspect inside the padding, centred.
    const double a = aspect();
    double w = inner.width();
    double h = w / a;
    if (h > inner.height()) {
        h = inner.height();
        w = h * a;
    }
    return QRectF(inner.center().x() - w / 2, inner.center().y() - h / 2, w, h);
}

void PreviewFrame::paintEvent(QPaintEvent*)
{
    if (!m_painter)
        return;
    const QRectF box = contentRect();
    if (box.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const ux::UxBorder border = ux::uxBorderAll(ox::OxThemePalette::of(this).border);
    const double half = border.width / 2;
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), kRadius, kRadius);
    painter.fillPath(frame, QColor::fromRgba(m_background));
    painter.strokePath(frame, QPen(QColor::fromRgba(border.color.toArgb()), border.width));
    painter.translate(box.topLeft());
    render::Canvas canvas(painter);
    m_painter->paint(canvas, box.size());
}

} // namespace pellavo::engine
