/*
 * Opens caller-built content as a popup route in the window's overlay. showUxPopover converts the
 * anchor to window coordinates, wraps the content in a surface and pushes a route, handing back
 * the future of that push. The route works out its rectangle afresh from the content's size hint
 * and its own size on each request, so no position is stored. During the reveal one share,
 * m_reveal, drives both the height and the opacity of the surface, which keeps its child at full
 * height and cuts it to a rounded shape.
 */
#include "ux_kit/popovers/ux_popover.h"

#include "ox_kit/base/banded_paint.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/interactive/ux_interactive.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace pellavo::ux {

using namespace pellavo::ox;

namespace {

constexpr double kPopoverRadius = 8;
constexpr int kPopoverRevealMs = 250;

// Eased value at progress t of a curve from (0, 0) to (1, 1) with the two given control points.
double popoverBezierAt(double x1, double y1, double x2, double y2, double t)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve.valueForProgress(t);
}

} // namespace

// In an 800 by 400 overlay, content asking for 300 by 600 gets 300 by 384, as 400 less both
// margins is below the default maxHeight of 480. The limits stop at 0, so a tiny overlay gives an
// empty size and std::clamp keeps a valid range.
QSize UxPopoverLayout::sizeFor(QSize wanted, QSize overlay) const
{
    const int available = std::max(0, overlay.width() - 2 * kMargin);
    const int limit = std::max(0, std::min(maxHeight, overlay.height() - 2 * kMargin));
    const int w = width ? std::min(*width, available) : std::min(wanted.width(), available);
    return {std::max(0, w), std::clamp(wanted.height(), 0, limit)};
}

// With an overlay 600 high, an anchor at top 500 and 30 high, and a popover 200 high, below is 534
// and would end at 734, past 592; above is 296, so it flips. When neither side fits it stays below
// and the last clamp slides it up, possibly over the anchor. The inner std::max keeps the clamp's
// upper bound from falling under kMargin for an oversized popover.
QPoint UxPopoverLayout::positionFor(QSize size, QSize overlay) const
{
    const int W = overlay.width();
    const int H = overlay.height();
    const int w = size.width();
    const int h = size.height();
    const int above = anchorRect.top() - kGap - h;
    const int below = anchorRect.top() + anchorRect.height() + kGap;
    int y = below;
    if (below + h > H - kMargin && above >= kMargin) {
        y = above;
    }
    const int x = std::clamp(anchorRect.left(), kMargin, std::max(kMargin, W - w - kMargin));
    y = std::clamp(y, kMargin, std::max(kMargin, H - h - kMargin));
    return {x, y};
}

UxPopoverSurface::UxPopoverSurface(QWidget* child, QWidget* parent) : QWidget(parent), m_child(child)
{
    setObjectName(QStringLiteral("UxPopoverSurface"));
    child->setParent(this);
    // setParent hides a widget, so the child has to be shown again to appear with the surface.
    child->show();
}

QSize UxPopoverSurface::sizeHint() const
{
    QSize hint = m_child->sizeHint();
    // A plain widget without a layout has an invalid hint; its current size stands in. Where
    // minimum and maximum conflict, the maximum wins, being applied last.
    if (!hint.isValid()) {
        hint = m_child->size();
    }
    return hint.expandedTo(m_child->minimumSize()).boundedTo(m_child->maximumSize());
}

void UxPopoverSurface::resizeEvent(QResizeEvent*)
{
    // The content keeps its full height while the reveal shows its top part.
    const auto* route = qobject_cast<const UxPopoverRoute*>(parentWidget());
    const int full = route ? route->fullRect().height() : height();
    m_child->setGeometry(0, 0, width(), std::max(full, height()));
    // The mask cuts the child's square corners, which would otherwise cover the rounded outline
    // painted beneath them.
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kPopoverRadius, kPopoverRadius);
    setMask(QRegion(clip.toFillPolygon().toPolygon()));
}

void UxPopoverSurface::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto palette = OxThemePalette::of(this);
    const double border = palette.highContrast ? 1.5 : 1.0;
    // Moved in by half the border so the whole stroke stays inside the widget: a 1.5 px border
    // shifts the box by 0.75.
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    QPainterPath shape;
    shape.addRoundedRect(box, kPopoverRadius, kPopoverRadius);
    p.fillPath(shape, palette.surface.toQColor());
    p.setPen(QPen((palette.highContrast ? palette.foreground : palette.foreground.withAlpha(0.14)).toQColor(), border));
    p.drawPath(shape);
}

// The place callback reads m_layout through shownRect, but the base is initialised before the
// members, so it may run only after construction.
UxPopoverRoute::UxPopoverRoute(QWidget* content, UxPopoverLayout layout, bool animate,
                               std::optional<QString> semanticLabel)
    : OverlayRoute(content,
                   Props{.kind = Kind::popup,
                         .dismissible = true,
                         .scrim = OxColor::fromArgb(0),
                         .fadeMs = 0,
                         .willPop = {},
                         .place =
                             [this](const QRect&, const QWidget&) { return shownRect(); }}),
      m_layout(std::move(layout)), m_animate(animate)
{
    setObjectName(QStringLiteral("UxPopoverRoute"));
    if (semanticLabel) {
        content->setAccessibleName(*semanticLabel);
    }
}

// Null when the route was built around some other kind of widget.
UxPopoverSurface* UxPopoverRoute::surface() const
{
    return qobject_cast<UxPopoverSurface*>(content());
}

QRect UxPopoverRoute::fullRect() const
{
    const QSize overlay = size();
    const QSize s = m_layout.sizeFor(content()->sizeHint(), overlay);
    return {m_layout.positionFor(s, overlay), s};
}

void UxPopoverRoute::showEvent(QShowEvent* event)
{
    OverlayRoute::showEvent(event);
    // m_animation also marks that the reveal has run: a later show event, as after restoring a
    // minimised window, does not replay it. Without animation m_reveal keeps its initial 1 and the
    // full rectangle shows.
    if (!m_animate || m_animation) {
        return;
    }
    m_animation = new KitAnimation(this);
    m_animation->setDuration(kPopoverRevealMs);
    connect(m_animation, &KitAnimation::valueChanged, this, [this](double t) { setReveal(t); });
    // Collapses the panel before the first tick, as m_reveal is still 1 here and the full panel
    // could flash.
    setReveal(0);
    m_animation->start();
}

void UxPopoverRoute::paintEvent(QPaintEvent*)
{
    const auto palette = OxThemePalette::of(this);
    if (palette.highContrast) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Painted by the route because the surface cannot draw outside its own bounds. Following the
    // content's current geometry lets the shadow grow with the reveal.
    const QRectF panel = QRectF(content()->geometry()).translated(0, 3);
    // Elevation 8, stepped outwards: 30 % of foreground spread thinly over 8 px.
    constexpr int steps = 8;
    const OxColor shadow = palette.foreground.withAlpha(0.3 / steps);
    ox::paintInBands(p, panel.adjusted(-steps, -steps, steps, steps), [&](const QRectF&) {
        // The layers overlap: next to the panel eight of them add up to an opacity of about 0.26,
        // while the outermost pixel gets one at 0.0375.
        for (int i = steps; i >= 1; --i) {
            const double grow = i;
            QPainterPath path;
            path.addRoundedRect(panel.adjusted(-grow, -grow, grow, grow), kPopoverRadius + grow, kPopoverRadius + grow);
            p.fillPath(path, shadow.toQColor());
        }
    });
}

// The opacity runs ahead of the height and is full once t reaches 0.6; at 0.3 it is halfway along
// its own curve. At 1 the effect is removed, which also deletes it, so the resting panel paints
// directly. m_reveal must be set before shownRect reads it, and the route repaints because its
// shadow lies outside the surface.
void UxPopoverRoute::setReveal(double t)
{
    m_reveal = t;
    QWidget* c = content();
    if (t >= 1) {
        c->setGraphicsEffect(nullptr);
    } else {
        auto* effect = qobject_cast<ox::BandedOpacityEffect*>(c->graphicsEffect());
        if (!effect) {
            effect = new ox::BandedOpacityEffect(c);
            c->setGraphicsEffect(effect);
        }
        effect->setOpacity(popoverBezierAt(0, 0, 0.58, 1, std::min(t / 0.6, 1.0)));
    }
    c->setGeometry(shownRect());
    update();
}

QRect UxPopoverRoute::shownRect() const
{
    QRect r = fullRect();
    // Top and width stay fixed while the height scales, so even a popover flipped above its anchor
    // unrolls downwards, towards the anchor.
    if (m_reveal < 1) {
        r.setHeight(qRound(r.height() * popoverBezierAt(0.05, 0.7, 0.1, 1.0, m_reveal)));
    }
    return r;
}

model::Future<RouteResult> showUxPopover(QWidget* context, const std::function<QWidget*(QWidget*)>& builder,
                                         std::optional<QString> semanticLabel, std::optional<int> width,
                                         UxPopoverOptions options)
{
    OverlayHost* host = OverlayHost::of(context);
    QWidget* overlay = host->window();
    QRect anchor;
    if (options.anchorRect) {
        // QRect's bottomRight is inclusive, and so is this constructor, so mapping both corners
        // keeps the size.
        anchor = QRect(overlay->mapFromGlobal(options.anchorRect->topLeft()),
                       overlay->mapFromGlobal(options.anchorRect->bottomRight()));
    } else {
        anchor = QRect(context->mapTo(overlay, QPoint(0, 0)), context->size());
    }
    UxPopoverLayout layout{anchor, UxPopoverPlacement::below, width, options.maxHeight};
    const bool animate = !reduceMotionOf(context, false);
    // Built as the window's child so the window's theme and scope reach the content.
    auto* surface = new UxPopoverSurface(builder(overlay), overlay);
    auto* route = new UxPopoverRoute(surface, layout, animate, std::move(semanticLabel));
    return host->push(route);
}

} // namespace pellavo::ux
