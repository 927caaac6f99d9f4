/*
 * Shows a draw list in a rounded frame and keeps the result as an image, so that a paint without
 * changes is a copy. setPreview compares the new list with the kept one and either discards the
 * image, widens the area that is out of date, or leaves it alone; paintEvent then brings the image
 * up to date through paintKept and draws it. A replaced list that nobody else holds is freed after
 * the next frame. The size hints and the content box follow the proportions of the object's box.
 */
#include "engine/editor/view/preview_frame.h"

#include "ox_kit/theme/ox_theme_palette.h"
#include "render/backends/preview_painters.h"
#include "render/canvas/canvas.h"
#include "render/drawlist/draw_list.h"
#include "render/drawlist/draw_list_diff.h"
#include "render/frames/frame_clock.h"
#include "ux_kit/interactive/ux_interactive.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <utility>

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
    auto next = std::make_unique<render::EditorPreviewPainter>(list, box);
    const bool repaint = !m_painter || next->shouldRepaint(*m_painter);
    const bool resized = !m_painter || box.width != m_box.width || box.height != m_box.height;
    const uint32_t background = slideBackground.value_or(0xFFFFFFFF);
    const bool newBackground = background != m_background;
    if (repaint || newBackground) {
        // The kept picture stays when only some ops of the same list box changed.
        const bool sameFrame = !resized && !newBackground && box == m_box && m_keptList && list
                            && list->box == m_keptList->box;
        const render::OpsChange change =
            sameFrame ? render::changeBetween(m_keptList->ops, list->ops) : render::OpsChange{true, std::nullopt};
        // A null image makes paintEvent paint it whole, so a remembered area has no further use.
        if (change.whole) {
            m_kept = QImage();
            m_changed.reset();
        } else if (change.area) {
            // Several lists may arrive before one paint, each compared with the one before it, so
            // their areas add up to what the image lacks.
            m_changed = m_changed ? m_changed->unionWith(*change.area) : *change.area;
        }
    }
    // Before m_painter is replaced: the old painter still holds the old list, which retire counts
    // on.
    retire(std::exchange(m_keptList, list));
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

// Up to two holders are expected here, the argument and m_painter; with a third the list lives on
// elsewhere and its release need not be put off.
void PreviewFrame::retire(std::shared_ptr<const render::DrawList> list)
{
    // The list of a big chart frees tens of thousands of ops: once the frame that shows
    // its successor is over, not before it.
    if (!list || list.use_count() > 2)
        return;
    m_painter.reset();  // holds the same list
    auto& frames = render::FrameClock::shared();
    // The callback empties its own pointer, so the ops go when it runs and not whenever the
    // callback is destroyed.
    frames.addPostFrameCallback([retired = std::move(list)]() mutable { retired.reset(); });
    frames.requestFrame();
}

void PreviewFrame::clearPreview()
{
    if (!m_painter)
        return;
    // Without a painter the next setPreview counts as resized and paints the image whole.
    m_painter.reset();
    retire(std::exchange(m_keptList, nullptr));
    m_kept = QImage();
    m_changed.reset();
    m_box = {};
    updateGeometry();
    ++m_repaintRequests;
    update();
}

double PreviewFrame::aspect() const
{
    // Written as a negation so that a NaN height takes this branch too.
    if (!(m_box.height > 0))
        return 16.0 / 9.0;
    return std::max(kMinAspect, m_box.width / m_box.height);
}

int PreviewFrame::heightForWidth(int width) const
{
    if (!m_painter)
        return 0;
    // For a box twice as wide as high and a width of 216, inner is 200 and the result 100 + 16 =
    // 116.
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
    // In a widget of 216 by 66 a box of aspect 2 would need 100 pixels of height but has 50, so it
    // becomes 100 by 50 at (58, 8).
    if (h > inner.height()) {
        h = inner.height();
        w = h * a;
    }
    return QRectF(inner.center().x() - w / 2, inner.center().y() - h / 2, w, h);
}

void PreviewFrame::changeEvent(QEvent* event)
{
    // A new palette or theme draws another border.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        m_kept = QImage();
    QWidget::changeEvent(event);
}

void PreviewFrame::paintKept(const std::optional<model::Box>& area)
{
    const QRectF box = contentRect();
    QPainter painter(&m_kept);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The smaller factor counts where kMinAspect widened the box: an object of 10 by 100 in a
    // content box of 20 by 100 gets 1, not 2.
    const double scale = std::min(box.width() / m_box.width, box.height() / m_box.height);
    std::shared_ptr<const render::DrawList> shown = m_keptList;
    if (area) {
        // The changed area in device pixels, a pixel wider for anti-aliasing, on the
        // pixel grid so that what lies beside it keeps its pixels.
        const double dpr = m_kept.devicePixelRatio();
        const QRectF inWidget(box.left() + (area->x - m_box.x) * scale, box.top() + (area->y - m_box.y) * scale,
                              area->width * scale, area->height * scale);
        const QRect device = QRectF(inWidget.left() * dpr, inWidget.top() * dpr, inWidget.width() * dpr,
                                    inWidget.height() * dpr)
                                 .toAlignedRect()
                                 .adjusted(-1, -1, 1, 1)
                                 .intersected(m_kept.rect());
        if (device.isEmpty())
            return;
        painter.setClipRect(QRectF(device.left() / dpr, device.top() / dpr, device.width() / dpr,
                                   device.height() / dpr));
        // Only the ops that reach the repainted pixels, in the list's points.
        const model::Box reach{m_box.x + (device.left() / dpr - box.left()) / scale,
                               m_box.y + (device.top() / dpr - box.top()) / scale, device.width() / dpr / scale,
                               device.height() / dpr / scale};
        // Chosen by the widened pixels and not by area, since ops that merely touch the margin are
        // cleared there too and have to be drawn again.
        shown = std::make_shared<const render::DrawList>(m_keptList->box, render::opsMeeting(m_keptList->ops, reach),
                                                         m_keptList->background, m_keptList->sourceId);
        // Source writes the transparent colour instead of blending it, and the clip keeps the rest
        // of the image.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(m_kept.rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        ++m_partPaints;
    } else {
        m_kept.fill(Qt::transparent);
        ++m_wholePaints;
    }
    const ux::UxBorder border = ux::uxBorderAll(ox::OxThemePalette::of(this).border);
    // A stroke lies half on either side of its path, so this inset keeps the border inside the
    // widget.
    const double half = border.width / 2;
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), kRadius, kRadius);
    painter.fillPath(frame, QColor::fromRgba(m_background));
    painter.strokePath(frame, QPen(QColor::fromRgba(border.color.toArgb()), border.width));
    painter.translate(box.topLeft());
    const render::HeavyPathHold::Pass pass(m_heavyPaths);
    render::Canvas canvas(painter);
    render::EditorPreviewPainter(shown, m_box).paint(canvas, box.size());
    // While this is above zero, paintEvent paints the image whole again.
    m_keptLeftOut = canvas.heavyPathsLeftOut();
}

void PreviewFrame::paintEvent(QPaintEvent*)
{
    if (!m_painter || !m_keptList)
        return;
    const QRectF box = contentRect();
    if (box.isEmpty())
        return;
    QPainter painter(this);
    // The device painted on now: a capture may draw at another ratio than the screen.
    const double dpr = painter.device()->devicePixelRatioF();
    const QSize device(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    // An image of another size or ratio cannot be copied pixel for pixel. Sizes are rounded up:
    // 301 at ratio 1.5 needs 452.
    if (m_kept.isNull() || m_kept.size() != device || m_kept.devicePixelRatio() != dpr) {
        m_kept = QImage(device, QImage::Format_ARGB32_Premultiplied);
        m_kept.setDevicePixelRatio(dpr);
        m_changed.reset();
        paintKept(std::nullopt);
    } else if (m_keptLeftOut > 0) {
        // What the kept picture lacks may have come: it is painted whole again.
        m_changed.reset();
        paintKept(std::nullopt);
    } else if (m_changed) {
        const model::Box changed = *m_changed;
        m_changed.reset();
        paintKept(changed);
    }
    painter.drawImage(QPointF(0, 0), m_kept);
}

} // namespace pellavo::engine
