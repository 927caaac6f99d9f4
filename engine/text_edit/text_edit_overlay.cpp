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

void TextEditOverlayPainter::paint(QPainter& painter, const QSizeF& size) const
{
    const auto g = geometry ? geometry() : nullptr;
    if (!g || !g->layout || !transform || !session || session->closed())
        return;
    const std::optional<Affine> given = transform();
    if (!given)
        return;
    const Affine m = *given;
    const Affine* t = &m;
    const double s = std::hypot(t->a, t->b);
    if (!(s > 0))
        return;
    const render::BodyLayout& layout = *g->layout;
    painter.save();
    painter.setClipRect(QRectF(QPointF(0, 0), size));
    painter.setTransform(QTransform(t->a, t->b, t->c, t->d, t->tx, t->ty), true);
    painter.setPen(Qt::NoPen);
    const int lo = std::min(session->base(), session->extent());
    const int hi = std::max(session->base(), session->extent());
    if (!debugCarets && lo != hi) {
        QColor fill = selectionColor.value_or(QColor());
        if (!selectionColor) {
            fill = textColorAt(*g->body, lo, nullptr);
            fill.setAlphaF(focused ? 0.3 : 0.18);
        }
        for (const Box& box : layout.boxesFor(lo, hi))
            painter.fillRect(rectOf(box), fill);
        const auto& lines = layout.lines();
        for (size_t i = 0; i < lines.size(); ++i) {
            const render::TextLineInfo& line = lines[i];
            const bool hardBreak = i + 1 == lines.size() || lines[i + 1].start != line.end;
            if (line.end >= lo && line.end < hi && hardBreak)
                painter.fillRect(QRectF(line.left + line.width, line.top, 5 / s, line.height), fill);
        }
    }
    const double stroke = 1.5 / s;
    const QColor caretColor = textColorAt(*g->body, session->extent(), session->pendingFormat());
    if (!debugCarets && session->composing()) {
        for (const Box& box : layout.boxesFor(session->composingStart(), session->composingEnd()))
            painter.fillRect(QRectF(box.x, box.y + box.height - stroke, box.width, stroke), caretColor);
    }
    if (debugCarets) {
        for (const int offset : *debugCarets) {
            const Box box = layout.downstreamCaretBox(offset);
            painter.fillRect(QRectF(box.x - stroke / 2, box.y, stroke, box.height), Qt::black);
        }
    } else if (focused && lo == hi && caretVisible) {
        const Box box = layout.caretBox(session->extent(), session->upstream());
        painter.fillRect(QRectF(box.x - stroke / 2, box.y, stroke, box.height), caretColor);
    }
    painter.restore();
}

} // namespace pellavo::engine
