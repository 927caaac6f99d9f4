/*
 * Turns the state of a text session into coloured rectangles and either paints them or measures
 * them. forEachMark is the single source of these marks, so paint and bounds agree on what shows.
 * It works in text-box points and fills in the transform before it reports the first mark, which
 * both callers rely on.
 */
#include "engine/text_edit/text_edit_overlay.h"

#include "engine/text_edit/slide_text_editing.h"
#include "engine/text_edit/text_edit_session.h"
#include "engine/text_edit/text_format.h"
#include "model/resolve/resolved_body.h"
#include "model/style/color.h"
#include "render/text/body_layout.h"

#include <QPainter>

#include <cmath>

namespace pellavo::engine {

using namespace model;

namespace {

QColor opaque(const FixedColor& color)
{
    return QColor::fromRgb(QRgb(0xFF000000u | uint32_t(color.rgb)));
}

// The colour of the text at offset: the pending format's fixed colour, else the
// last run span there.
QColor textColorAt(const ResolvedBody& body, int offset, const Ref<RunProps>& pending)
{
    // The cast holds because the kind was checked first; a pending colour of another kind falls
    // through to the text's own colour.
    if (pending && pending->color && pending->color->kind() == ColorValue::Kind::fixed)
        return opaque(static_cast<const FixedColor&>(*pending->color));
    const auto spans = TextFormatLogic::runSpans(body, offset, offset);
    if (spans.empty())
        return Qt::black;
    return opaque(*spans.back().props->color);
}

QRectF rectOf(const Box& box)
{
    return {box.x, box.y, box.width, box.height};
}

} // namespace

bool TextEditOverlayPainter::forEachMark(const std::function<void(const QRectF& rect, const QColor& colour)>& mark,
                                         Affine& transform) const
{
    const auto g = geometry ? geometry() : nullptr;
    if (!g || !g->layout || !this->transform || !session || session->closed())
        return false;
    // The out parameter hides the member of the same name, hence this->.
    const std::optional<Affine> given = this->transform();
    if (!given)
        return false;
    transform = *given;
    // The length of a transformed unit step along x, which is the zoom. Dividing by it cancels the
    // zoom: at 2, a break mark is 2.5 points wide and covers 5 pixels. The negated test below also
    // turns away NaN.
    const double s = std::hypot(transform.a, transform.b);
    if (!(s > 0))
        return false;
    const render::BodyLayout& layout = *g->layout;
    const int lo = std::min(session->base(), session->extent());
    const int hi = std::max(session->base(), session->extent());
    if (!debugCarets && lo != hi) {
        QColor fill = selectionColor.value_or(QColor());
        if (!selectionColor) {
            fill = textColorAt(*g->body, lo, nullptr);
            fill.setAlphaF(focused ? 0.3 : 0.18);
        }
        for (const Box& box : layout.boxesFor(lo, hi))
            mark(rectOf(box), fill);
        const auto& lines = layout.lines();
        for (size_t i = 0; i < lines.size(); ++i) {
            const render::TextLineInfo& line = lines[i];
            // A wrapped line ends where the next one starts, while a paragraph break leaves a gap
            // of one unit for the newline. The last line counts as hard too, but its end is below
            // hi just when the selection reaches past it.
            const bool hardBreak = i + 1 == lines.size() || lines[i + 1].start != line.end;
            if (line.end >= lo && line.end < hi && hardBreak)
                mark(QRectF(line.left + line.width, line.top, 5 / s, line.height), fill);
        }
    }
    const double stroke = 1.5 / s;
    const QColor caretColor = textColorAt(*g->body, session->extent(), session->pendingFormat());
    if (!debugCarets && session->composing()) {
        for (const Box& box : layout.boxesFor(session->composingStart(), session->composingEnd()))
            mark(QRectF(box.x, box.y + box.height - stroke, box.width, stroke), caretColor);
    }
    if (debugCarets) {
        for (const int offset : *debugCarets) {
            const Box box = layout.downstreamCaretBox(offset);
            mark(QRectF(box.x - stroke / 2, box.y, stroke, box.height), Qt::black);
        }
    } else if (focused && lo == hi && caretVisible) {
        const Box box = layout.caretBox(session->extent(), session->upstream());
        mark(QRectF(box.x - stroke / 2, box.y, stroke, box.height), caretColor);
    }
    return true;
}

void TextEditOverlayPainter::paint(QPainter& painter, const QSizeF& size) const
{
    painter.save();
    // The clip is set before the text-box transform, so size is read in canvas units.
    painter.setClipRect(QRectF(QPointF(0, 0), size));
    painter.setPen(Qt::NoPen);
    bool placed = false;
    Affine t;
    (void)forEachMark(
        [&](const QRectF& rect, const QColor& colour) {
            // The transform is combined once, at the first mark; t holds no usable value before
            // forEachMark has begun reporting.
            if (!placed) {
                painter.setTransform(QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty), true);
                placed = true;
            }
            painter.fillRect(rect, colour);
        },
        t);
    painter.restore();
}

QRect TextEditOverlayPainter::bounds() const
{
    QRectF covered;
    Affine t;
    QTransform toView;
    bool placed = false;
    (void)forEachMark(
        [&](const QRectF& rect, const QColor&) {
            if (!placed) {
                toView = QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty);
                placed = true;
            }
            // A rotated mark is covered by its upright bounding box, and uniting with the initial
            // null rectangle yields that box alone.
            covered |= toView.mapRect(rect);
        },
        t);
    // Anti-aliased edges reach into the pixels around.
    return covered.isEmpty() ? QRect() : covered.toAlignedRect().adjusted(-2, -2, 2, 2);
}

} // namespace pellavo::engine
