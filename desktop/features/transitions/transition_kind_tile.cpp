/*
 * Paints one choice of transition as a small picture with a label under it. TransitionGlyph asks
 * the stage's own transitions for the frame at the middle and draws the two slides as flat
 * rectangles, while "none" and "morph" go their own way. TransitionKindTile hands its painting and
 * its press handler to the base class through applyProps(), which has to run again after the
 * selection or the label changes.
 */
#include "desktop/features/transitions/transition_kind_tile.h"

#include "desktop/features/properties/text_scale.h"
#include "engine/stage/stage_transitions.h"
#include "model/transition/transition_kind.h"
#include "ux_kit/buttons/ux_button.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pellavo::desktop {

namespace {

// Scales the alpha the colour already has: 0.25 faded by a pose of opacity 0.5 gives 0.125.
QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(colour.alphaF() * alpha));
    return colour;
}

constexpr double kLabelGap = 2;

} // namespace

void TransitionGlyph::paint(QPainter& painter, const QRectF& rect) const
{
    painter.save();
    painter.setPen(QPen(withAlpha(ink, 0.5), 1));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel inwards, the one-wide line falls on whole pixels and stays inside the
    // rectangle. This frame is all that "none" shows.
    painter.drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.restore();
    if (type == u"none")
        return;
    if (type == u"morph") {
        paintMorph(painter, rect);
        return;
    }
    // A fresh registry: the tile shows what the show would play.
    const engine::StageTransitions registry = engine::StageTransitions::builtIn();
    const auto* kind = model::TransitionKind::named(type);
    // The pose is taken halfway in the kind's default direction, so the picture does not follow
    // the direction set on a slide.
    const auto frame = registry.lookup(type)->frameAt(kind ? kind->defaultDirection : std::nullopt, 0.5);
    const QColor outgoing = withAlpha(ink, 0.25);
    // Whichever layer is drawn second covers the other; the incoming slide has the accent colour,
    // the outgoing one a faint ink.
    if (frame.incomingOnTop) {
        drawLayer(painter, rect, frame.outgoing, outgoing);
        drawLayer(painter, rect, frame.incoming, accent);
    } else {
        drawLayer(painter, rect, frame.incoming, accent);
        drawLayer(painter, rect, frame.outgoing, outgoing);
    }
}

void TransitionGlyph::drawLayer(QPainter& painter, const QRectF& rect, const engine::StageLayerPose& pose,
                                QColor colour)
{
    if (pose.opacity <= 0 || (pose.clip && (pose.clip->width() <= 0 || pose.clip->height() <= 0)))
        return;
    const double w = rect.width();
    const double h = rect.height();
    painter.save();
    painter.setClipRect(rect);
    // Clip and offset are fractions of the slide. In a rectangle at 10 and 60 wide, a clip from
    // 0.5 with width 0.5 covers 40 to 70, wherever the layer itself is moved. It must intersect
    // the clip set before, which cuts a layer sliding out at the frame; replacing that clip would
    // let it paint over its surroundings.
    if (pose.clip)
        painter.setClipRect(QRectF(rect.left() + pose.clip->left() * w, rect.top() + pose.clip->top() * h,
                                   pose.clip->width() * w, pose.clip->height() * h),
                            Qt::IntersectClip);
    painter.fillRect(rect.translated(pose.dx * w, pose.dy * h).adjusted(1, 1, -1, -1),
                     withAlpha(colour, std::min(pose.opacity, 1.0)));
    painter.restore();
}

void TransitionGlyph::paintMorph(QPainter& painter, const QRectF& rect) const
{
    // Sizes follow the height alone. At 50 high the small square is 16 wide, 9 from the left and
    // 25 down; the large one is 31 wide, 9 from the right and 8 down. A wider rectangle only moves
    // them apart.
    const double h = rect.height();
    const QRectF small(rect.left() + 0.18 * h, rect.top() + 0.5 * h, 0.32 * h, 0.32 * h);
    const double side = 0.62 * h;
    const QRectF large(rect.right() - 0.18 * h - side, rect.top() + 0.16 * h, side, side);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withAlpha(ink, 0.5), 1));
    painter.drawRoundedRect(small, 0.08 * h, 0.08 * h);
    painter.setPen(QPen(withAlpha(ink, 0.35), 1));
    painter.drawLine(small.center(), large.center());
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    // Filled and drawn last, to lie over the end of the line that runs to its centre.
    painter.drawRoundedRect(large, 0.08 * h * 1.6, 0.08 * h * 1.6);
    painter.restore();
}

TransitionKindTile::TransitionKindTile(QString type, QString label, QWidget* parent)
    : ux::UxInteractive(parent), m_type(std::move(type)), m_label(std::move(label))
{
    setObjectName(QStringLiteral("transition-type-") + m_type);
    setAccessibleName(m_label);
    // The label is already the accessible name: the tooltip is not spoken again.
    new ux::UxTooltip(this, m_label, std::nullopt, true);
    applyProps();
    setFixedSize(tileWidth(), sizeHint().height());
}

int TransitionKindTile::tileWidth()
{
    // A text scale below 1 keeps the base width, and a large one stops at the widest.
    return std::clamp(int(std::round(kBaseWidth * TextScale::factor())), kBaseWidth, kWidestWidth);
}

QSize TransitionKindTile::sizeHint() const
{
    // Room for two lines is kept even for a short label, so the height does not depend on the
    // text. The first 4 is the top margin that glyphRect() uses as well.
    const int lines = 2;
    return {tileWidth(), int(4 + TransitionGlyph::kSize.height() + kLabelGap + lines * fontMetrics().height() + 4)};
}

QRectF TransitionKindTile::glyphRect() const
{
    return QRectF(QPointF((width() - TransitionGlyph::kSize.width()) / 2, 4), TransitionGlyph::kSize);
}

void TransitionKindTile::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    applyProps();
}

void TransitionKindTile::setLabel(QString label)
{
    if (label == m_label)
        return;
    m_label = std::move(label);
    applyProps();
    updateGeometry();
    update();
}

void TransitionKindTile::applyProps()
{
    Props props;
    props.paint = [this](QPainter& painter, const UxInteractive&, ux::UxStates states) { paintTile(painter, states); };
    // onTap is looked up at the press, so it can be set or replaced later without another
    // applyProps().
    props.onPressed = [this] {
        if (onTap)
            onTap();
    };
    props.selected = m_selected;
    props.semanticLabel = m_label;
    setProps(std::move(props));
}

void TransitionKindTile::paintTile(QPainter& painter, ux::UxStates states) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette().color(QPalette::WindowText);
    const QColor accent = palette().color(QPalette::Highlight);
    const bool focused = states.focused;
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Selection wins over hover and focus for the fill. Focus still shows on a selected tile, by a
    // border 2 wide instead of 1.
    if (m_selected)
        painter.setBrush(withAlpha(accent, 0.14));
    else if (states.hovered || focused)
        painter.setBrush(withAlpha(ink, 0.08));
    else
        painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(m_selected || focused ? accent : withAlpha(ink, 0.12), focused ? 2 : 1));
    painter.drawRoundedRect(box, 4, 4);

    TransitionGlyph{m_type, ink, accent}.paint(painter, glyphRect());

    const QRectF labelBox(2, glyphRect().bottom() + kLabelGap, width() - 4,
                          height() - glyphRect().bottom() - kLabelGap - 4);
    painter.setPen(ink);
    // Shortened as if it were one line of twice the box width, then wrapped: a box 80 wide allows
    // 160 of text.
    const QString text = fontMetrics().elidedText(m_label, Qt::ElideRight, int(labelBox.width()) * 2);
    painter.drawText(labelBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
}

} // namespace pellavo::desktop
