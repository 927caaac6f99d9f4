/*
 * Draws small stand-alone previews onto a Canvas: a slide, an edited region, an export page with
 * its slides, an icon, a body text, a time ruler and a comparison of two slide sizes. The paint
 * methods work out a scale or layout from the size given, then issue canvas calls; those showing
 * slide content, icons or text go through DrawListPainter. Canvas state is a stack, so saves and
 * layers are closed in reverse order before a paint ends. The scale passed along to
 * DrawListPainter decides picture sizes, not geometry.
 */
#include "render/backends/preview_painters.h"

#include "render/canvas/canvas.h"
#include "render/drawlist/draw_list.h"
#include "render/drawlist/draw_text.h"
#include "render/text/body_layout.h"
#include "render/text/paragraph_engine.h"

#include <QBrush>
#include <QColor>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace pellavo::render {

namespace {

constexpr double kPreviewMargin = 8;
constexpr uint32_t kSlotFrameArgb = 0xFFB0B0B0;

QRectF rectOf(const model::Box& box)
{
    return QRectF(box.x, box.y, box.width, box.height);
}

// Replaces the alpha of argb instead of multiplying it: 0.6 gives 153, so 0xFF102030 and
// 0x40102030 both become 0x99102030.
uint32_t withAlpha(uint32_t argb, double alpha)
{
    return uint32_t(opacityAlpha(alpha)) << 24 | (argb & 0x00FFFFFF);
}

void strokeRect(Canvas& canvas, const QRectF& rect, uint32_t argb, double width)
{
    QPainterPath path;
    path.addRect(rect);
    QPen pen(QColor::fromRgba(argb), width);
    // Mitred joins keep the corners square. A width of 0 is Qt's cosmetic pen, one pixel wide at
    // any scale.
    pen.setJoinStyle(Qt::MiterJoin);
    canvas.strokePath(path, pen);
}

void strokeLine(Canvas& canvas, QPointF from, QPointF to, uint32_t argb, double width)
{
    QPainterPath path;
    path.moveTo(from);
    path.lineTo(to);
    QPen pen(QColor::fromRgba(argb), width, Qt::SolidLine, Qt::FlatCap);
    canvas.strokePath(path, pen);
}

// Each of R, G and B becomes the luminance; alpha is kept.
std::vector<double> luminanceMatrix()
{
    const std::vector<double> row{0.2126, 0.7152, 0.0722, 0, 0};
    std::vector<double> m;
    for (int i = 0; i < 3; ++i)
        m.insert(m.end(), row.begin(), row.end());
    m.insert(m.end(), {0, 0, 0, 1, 0});
    return m;
}

} // namespace

void SlidePreviewPainter::paint(Canvas& canvas, QSizeF size) const
{
    if (!m_list)
        return;
    const double pageWidth = m_list->box.width;
    // The width alone sets the scale, and a list taller than the size is cut by the clip. A 1920
    // wide list in a width of 480 gives 0.25; at a device pixel ratio of 2, pictures are asked for
    // at 0.5.
    const double c = pageWidth == 0 ? 1 : size.width() / pageWidth;
    canvas.save();
    canvas.clipRect(QRectF(QPointF(0, 0), size));
    canvas.scale(c, c);
    m_painter.paintList(canvas, *m_list, true, c * m_devicePixelRatio);
    canvas.restore();
}

void EditorPreviewPainter::paint(Canvas& canvas, QSizeF size) const
{
    // The negated comparisons turn away NaN as well as zero and negative sides, before they become
    // divisors.
    if (!m_list || !(m_box.width > 0) || !(m_box.height > 0))
        return;
    const double d = std::min(size.width() / m_box.width, size.height() / m_box.height);
    canvas.save();
    canvas.clipRect(QRectF(QPointF(0, 0), size));
    canvas.scale(d, d);
    canvas.translate(-m_box.x, -m_box.y);
    DrawListPainter::livePreviews().paintOps(canvas, m_list->ops, d);
    canvas.restore();
}

double ExportPagePainter::pageScale(double pageWidth, double pageHeight, QSizeF size)
{
    // The margin is taken off both sides: a 100 × 100 page in 216 × 116 gets min(200 / 100, 100 /
    // 100) = 1. A size smaller than its margins gives a negative ratio, which the clamp lifts to
    // 0.01.
    const double h = std::min((size.width() - 2 * kPreviewMargin) / pageWidth,
                              (size.height() - 2 * kPreviewMargin) / pageHeight);
    // NaN (a page without size) takes the smallest scale.
    return std::isnan(h) ? 0.01 : std::clamp(h, 0.01, 100.0);
}

void ExportPagePainter::paint(Canvas& canvas, QSizeF size) const
{
    const double h = pageScale(m_page.width, m_page.height, size);
    const QSizeF pageSize(m_page.width * h, m_page.height * h);
    const QRectF page(QPointF((size.width() - pageSize.width()) / 2, (size.height() - pageSize.height()) / 2),
                      pageSize);
    const std::optional<DrawListPainter> withPictures =
        m_pictures ? std::optional<DrawListPainter>(DrawListPainter(m_pictures)) : std::nullopt;
    // The reference may point into withPictures, which therefore has to live until the last op is
    // painted.
    const DrawListPainter& painter = withPictures ? *withPictures : DrawListPainter::previews();

    canvas.saveLayer(LayerPaint{255, std::nullopt, 4});
    canvas.fillRect(page.translated(0, 2).adjusted(-1, -1, 1, 1), m_shadowArgb);
    canvas.restore();
    canvas.fillRect(page, 0xFFFFFFFF);

    canvas.save();
    canvas.clipRect(page);
    // Opened inside the page clip and closed before it, this layer greys slides, frames and page
    // ops together, while the shadow and the white page stay outside it.
    if (m_greyscale)
        canvas.saveLayer(LayerPaint{255, std::nullopt, 0, luminanceMatrix()});
    canvas.translate(page.x(), page.y());
    canvas.scale(h, h);
    for (const ExportPageSlot& slot : m_page.slideSlots) {
        const std::shared_ptr<const DrawList> list = m_slides ? m_slides(slot.slideIndex) : nullptr;
        if (list) {
            const double k = slot.box.width / std::max(list->box.width, 1e-9);
            canvas.save();
            // The calls act on points in reverse order: the list's corner moves to the origin, is
            // scaled by k, then lands on the slot's corner. The clip comes last because its box is
            // in list units.
            canvas.translate(slot.box.x, slot.box.y);
            canvas.scale(k, k);
            canvas.translate(-list->box.x, -list->box.y);
            canvas.clipRect(rectOf(list->box));
            painter.paintList(canvas, *list, true, k * h * m_devicePixelRatio);
            canvas.restore();
        }
        // Drawn after the restore, so the frame is in page units and its width does not depend on
        // the slide's scale. A slot without a list still gets one.
        if (m_frames)
            strokeRect(canvas, rectOf(slot.box), kSlotFrameArgb, 0.5);
    }
    painter.paintOps(canvas, m_page.pageOps, h * m_devicePixelRatio);
    if (m_greyscale)
        canvas.restore();
    canvas.restore();
}

void IconPainter::paint(Canvas& canvas, QSizeF size) const
{
    const double s = std::min(std::abs(size.width()), std::abs(size.height()));
    canvas.save();
    // Icon paths are laid out on a 24 unit square, and the pen scales along: at a size of 48 the
    // stroke is 4 wide.
    canvas.scale(s / 24, s / 24);
    QPen pen(QColor::fromRgba(m_argb), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    canvas.strokePath(*DrawListPainter::uiPathOf(m_icon), pen);
    canvas.restore();
}

void BodyTextPainter::paint(Canvas& canvas, QSizeF) const
{
    const DrawOpRef text = m_layout ? m_layout->drawText(std::nullopt, m_toCanvas) : nullptr;
    if (text)
        DrawListPainter::previews().paintOps(canvas, {text});
}

int RulerPainter::labelStepMs(double pixelsPerMs)
{
    // 1000 * pixelsPerMs is the width of one second. From 28 upwards each second has a label,
    // below that every other one.
    return std::isnan(pixelsPerMs) || 1000 * pixelsPerMs >= 28 ? 1000 : 2000;
}

void RulerPainter::paint(Canvas& canvas, QSizeF size) const
{
    const double w = size.width();
    const double h = size.height();
    const double p = m_spec.pixelsPerMs;
    const uint32_t tick = withAlpha(m_spec.tickArgb, 0.6);
    strokeLine(canvas, QPointF(0, h - 0.5), QPointF(w, h - 0.5), tick, 1);
    const int step = labelStepMs(p);
    // A scale that is not positive would put every tick at 0: draw that one only.
    const int lastTick = p > 0 ? int(std::min((w + 0.5) / p / 500, 1e6)) : 0;
    // Ticks are 500 ms apart. With w = 300 and p = 0.1, 300.5 / 0.1 / 500 is 6.01, so the last
    // tick is 6, at x = 300; the half pixel keeps a tick on the edge from being lost to rounding.
    // The cap of 1e6 keeps i * 500 within int.
    for (int i = 0; i <= lastTick; ++i) {
        const int t = i * 500;
        const double x = p > 0 ? t * p : 0;
        strokeLine(canvas, QPointF(x, t % 1000 == 0 ? h - 8 : h - 4), QPointF(x, h), tick, 1);
        if (t % step != 0 || !m_spec.label)
            continue;
        const EngineStyle style{m_spec.labelStyle.family, m_spec.labelStyle.size};
        const ShapedLine label = ParagraphEngine::shapeLine(m_spec.label(t), style);
        // A label near the right end is pushed left so that it ends at w.
        canvas.drawGlyphRuns(label.glyphs, QPointF(std::min(x + 2, w - label.width), 0), m_spec.labelStyle.argb);
    }
    if (m_spec.playheadMs) {
        const double x = *m_spec.playheadMs * p;
        strokeLine(canvas, QPointF(x, 0), QPointF(x, h), m_spec.playheadArgb, 2);
    }
    if (m_spec.highlight)
        strokeRect(canvas, QRectF(0, 0, w, h), m_spec.playheadArgb, 1.5);
}

std::optional<SizePreviewPainter::Layout> SizePreviewPainter::layout(QSizeF size) const
{
    if (!(m_current.x > 0 && m_current.y > 0 && m_new.x > 0 && m_new.y > 0))
        return std::nullopt;
    // Dividing by the larger side of both sizes gives them one common scale. Going from 1600 × 900
    // to 1200 × 900 in 400 × 300 gives 0.25, and a slide of 300 × 225 at x = 50.
    const double e = std::min(size.width() / std::max(m_new.x, m_current.x),
                              size.height() / std::max(m_new.y, m_current.y));
    const QSizeF slideSize(m_new.x * e, m_new.y * e);
    const QRectF slide(QPointF((size.width() - slideSize.width()) / 2, (size.height() - slideSize.height()) / 2),
                       slideSize);
    // In that example scaled content gets m = 0.75 and is 300 × 168.75, centred on the slide.
    // Unscaled, it is 400 × 225 from the slide's top left corner and runs to x = 450, which is why
    // paint clips to the size.
    const double m = m_scaleContent ? std::min(m_new.x / m_current.x, m_new.y / m_current.y) : 1;
    const QSizeF contentSize(m_current.x * m * e, m_current.y * m * e);
    QRectF content(slide.topLeft(), contentSize);
    if (m_scaleContent)
        content.moveCenter(slide.center());
    return Layout{slide, content};
}

void SizePreviewPainter::paint(Canvas& canvas, QSizeF size) const
{
    const std::optional<Layout> at = layout(size);
    if (!at)
        return;
    canvas.fillRect(at->slide, m_colors.slideArea);
    strokeRect(canvas, at->slide, withAlpha(m_colors.outline, 0.4), 0);
    canvas.save();
    canvas.clipRect(QRectF(QPointF(0, 0), size));
    const double inset = 0.12 * std::min(at->content.width(), at->content.height());
    canvas.fillRect(at->content.adjusted(inset, inset, -inset, -inset), withAlpha(m_colors.content, 0.35));
    strokeRect(canvas, at->content, m_colors.content, 1.5);
    canvas.restore();
}

} // namespace pellavo::render
