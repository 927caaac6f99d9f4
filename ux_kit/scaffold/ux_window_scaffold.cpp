/*
 * Lays out a sliding, resizable sidebar beside the main content, and a separate tabbed panel. In
 * the scaffold, new props, animation ticks, width drags and resizes end in relayout, which derives
 * the geometry from one share, m_value, and one requested width. The divider handle just turns
 * pointer moves into start, delta and end callbacks; the scaffold makes these a temporary width or
 * a collapse and reports the outcome through its props. UxPane does its layout in resizeEvent,
 * which its setters also call directly.
 */
#include "ux_kit/scaffold/ux_window_scaffold.h"

#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"

#include <QApplication>
#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace pellavo::ux {

using namespace pellavo::ox;

namespace {

// The curve is built once, on the first call, since relayout evaluates it on every animation tick.
double easeInOutCubic(double v)
{
    // The cubic Bézier 0.645, 0.045, 0.355, 1.0.
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.645, 0.045), QPointF(0.355, 1.0), QPointF(1, 1));
        return c;
    }();
    return curve.valueForProgress(std::clamp(v, 0.0, 1.0));
}

OxColor paneDividerOf(const OxThemePalette& p)
{
    return p.highContrast ? p.configTileDivider : p.divider;
}

} // namespace

// --------------------------------------------------------------- UxPaneDivider

UxPaneDivider::UxPaneDivider(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UxPaneDivider"));
    setCursor(Qt::SplitHCursor);
    setAccessibleName(desktopOxLocalizationsOf(this)->resizePanel());
}

bool UxPaneDivider::event(QEvent* event)
{
    // The text is looked up through this widget, so a new parent or changed context can mean
    // another language.
    if (event->type() == QEvent::ParentChange || event->type() == ContextChangedEvent::eventType()) {
        setAccessibleName(desktopOxLocalizationsOf(this)->resizePanel());
    }
    return QWidget::event(event);
}

void UxPaneDivider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Global coordinates, because relayout moves the handle during the drag and local ones would
    // shift under the pointer. A set m_downX means the left button went down here; moves without
    // it are ignored.
    m_downX = event->globalPosition().x();
    m_lastX = *m_downX;
    m_dragging = false;
}

void UxPaneDivider::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_downX) {
        return;
    }
    const double x = event->globalPosition().x();
    if (!m_dragging) {
        if (std::abs(x - *m_downX) < QApplication::startDragDistance()) {
            return;
        }
        // The drag starts where the pointer went down.
        m_dragging = true;
        // Nothing is lost to the drag threshold: with a distance of 10, a press at 500 and moves
        // to 506 and 512 report nothing, then a single dx of 12.
        m_lastX = *m_downX;
        if (onDragStart) {
            onDragStart();
        }
    }
    const double dx = x - m_lastX;
    m_lastX = x;
    if (onDragUpdate && dx != 0) {
        onDragUpdate(dx);
    }
}

void UxPaneDivider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // The state is cleared before the callback runs, so a handler finds the divider at rest. A
    // click that never became a drag reports no end.
    const bool dragging = m_dragging;
    m_downX.reset();
    m_dragging = false;
    if (dragging && onDragEnd) {
        onDragEnd();
    }
}

// ----------------------------------------------------------- UxWindowScaffold

UxWindowScaffold::UxWindowScaffold(QWidget* sidebar, QWidget* child, Props props, QWidget* parent)
    : QWidget(parent), m_props(std::move(props)), m_sidebar(sidebar), m_child(child)
{
    setObjectName(QStringLiteral("UxWindowScaffold"));
    // The sidebar lives inside this clip, whose bounds hide the part that has not slid in yet.
    m_clip = new QWidget(this);
    m_clip->setObjectName(QStringLiteral("UxWindowScaffold.sidebar"));
    if (m_sidebar) {
        m_sidebar->setParent(m_clip);
    }
    if (m_child) {
        m_child->setParent(this);
    }
    m_handle = new UxPaneDivider(this);
    m_handle->onDragStart = [this] { dragStart(); };
    m_handle->onDragUpdate = [this](double dx) { dragUpdate(dx); };
    m_handle->onDragEnd = [this] { dragEnd(); };
    m_animation = new KitAnimation(this);
    connect(m_animation, &KitAnimation::valueChanged, this, [this](double t) {
        // Interpolating from m_from rather than from 0 or 1 lets a reversed slide go on from where
        // it stands.
        m_value = m_from + (m_to - m_from) * t;
        relayout();
    });
    // The first build shows the sidebar as asked, without sliding.
    m_value = m_to = m_props.sidebarVisible ? 1 : 0;
    relayout();
}

UxWindowScaffold::~UxWindowScaffold() = default;

// Shrinks the sidebar so the content keeps minContent, but never below kMinSidebar. For 280
// requested, 700 available, a share of 1 and 480 for content, the overflow is 62 and the result
// 218; with 600 available it stops at 200 and the content gets less. The overflow is divided by
// the share because only that part of the width is occupied: at 0.5 with 600 available, 22 too
// much takes 44 off, giving 236, of which 118 shows. A share of 0 skips the division.
double UxWindowScaffold::layoutWidth(double requested, double available, double eased, double minContent)
{
    double w = std::clamp(requested, kMinSidebar, kMaxSidebar);
    const double overflow = w * eased + 2 + minContent - available;
    if (overflow > 0 && eased > 0) {
        w -= std::min(overflow / eased, w - kMinSidebar);
    }
    return w;
}

void UxWindowScaffold::setScaffoldProps(Props props, bool animate)
{
    // A drag that collapsed the sidebar reported no width: shown again, it comes
    // back at the width the owner keeps, not at the one the drag left behind.
    const bool reopening = props.sidebarVisible && m_to == 0;
    // The dragged width holds until the owner passes a different one. After a drag from 280 to 320
    // the owner sends 320 back, and the override gives way to the same value without a jump; an
    // owner that repeats 280 leaves the dragged width in place.
    if (props.sidebarWidth != m_props.sidebarWidth || reopening) {
        m_override.reset();
    }
    m_props = std::move(props);
    const double target = m_props.sidebarVisible ? 1 : 0;
    // Three cases follow: resting at the target needs just a layout, a slide already heading there
    // keeps running, and anything else starts a new slide from the present share.
    if (m_value == target && !m_animation->isRunning()) {
        m_to = target;
        relayout();
        return;
    }
    if (m_to == target && m_animation->isRunning()) {
        relayout();
        return;
    }
    m_animation->stop();
    m_from = m_value;
    m_to = target;
    // Zero, whether asked for by the caller or returned by uxMotionDuration, jumps straight to the
    // target.
    const int ms = animate ? uxMotionDuration(this, kSlideMs, false) : 0;
    if (ms == 0) {
        m_value = target;
        relayout();
        return;
    }
    // The share eases along the curve; the layout eases it once more.
    m_animation->setDuration(ms);
    m_animation->setBezier(0.645, 0.045, 0.355, 1.0);
    m_animation->start();
}

void UxWindowScaffold::relayout()
{
    const double eased = easeInOutCubic(m_value);
    const double w = layoutWidth(m_override.value_or(m_props.sidebarWidth), width(), eased, m_props.minContentWidth);
    m_fullWidth = w;
    m_shownWidth = w * eased;
    const int shown = static_cast<int>(std::round(m_shownWidth));
    const bool visible = m_value > 0;
    m_clip->setGeometry(0, 0, shown, height());
    m_clip->setVisible(visible);
    // With a width of 280 and an eased share of 0.25, shown is 70 and the sidebar sits at x -210,
    // so its rightmost 70 px are visible.
    if (m_sidebar) {
        // Laid out at its full width and aligned right: it seems to slide in from the left.
        m_sidebar->setGeometry(shown - static_cast<int>(std::round(w)), 0, static_cast<int>(std::round(w)), height());
    }
    const int line = visible ? 1 : 0;
    if (m_child) {
        m_child->setGeometry(shown + line, 0, std::max(0, width() - shown - line), height());
    }
    // The handle exists only while the sidebar rests fully shown.
    const bool handle = m_value == 1;
    m_handle->setVisible(handle);
    if (handle) {
        // Centred on the divider line: at a width of 280 the handle covers pixels 276 to 283 and
        // the line is at 280. It overlaps the sidebar and the content, so it has to be on top to
        // receive the mouse.
        m_handle->setGeometry(static_cast<int>(std::floor(w * eased + 0.5 - 4)), 0, 8, height());
        m_handle->raise();
    }
    // The divider line is painted by the scaffold itself at m_shownWidth, so it needs a repaint
    // when that changes.
    update();
}

void UxWindowScaffold::resizeEvent(QResizeEvent*)
{
    relayout();
}

void UxWindowScaffold::paintEvent(QPaintEvent*)
{
    if (m_value <= 0) {
        return;
    }
    QPainter p(this);
    p.fillRect(QRectF(m_shownWidth, 0, 1, height()), paneDividerOf(OxThemePalette::of(this)).toQColor());
}

void UxWindowScaffold::dragStart()
{
    // Starts from the width laid out, not the one requested: a sidebar squeezed from 280 to 218
    // follows the pointer from 218.
    m_dragStartWidth = m_fullWidth;
    m_dragSum = 0;
    m_collapsed = false;
}

void UxWindowScaffold::dragUpdate(double dx)
{
    if (m_collapsed) {
        return;
    }
    // The sum is kept unclamped, so the edge waits for the pointer to return: from 280, a sum of
    // 250 stops at 480, and moving back 30 still gives 480.
    m_dragSum += dx;
    const double candidate = m_dragStartWidth + m_dragSum;
    // Between 152 and 200 the sidebar holds at 200; below 152 it collapses. Without a visibility
    // callback it never collapses and stays at 200.
    if (m_props.onSidebarVisibleChanged && candidate < kMinSidebar - kCollapseSlack) {
        // Set before the callback, so the rest of this drag is ignored and dragEnd reports no
        // width.
        m_collapsed = true;
        // Called through a copy, because the owner may call setScaffoldProps from inside it, which
        // replaces m_props and would destroy the function while it runs.
        auto onVisible = m_props.onSidebarVisibleChanged;
        onVisible(false);
        return;
    }
    m_override = std::clamp(candidate, kMinSidebar, kMaxSidebar);
    relayout();
}

void UxWindowScaffold::dragEnd()
{
    if (m_collapsed) {
        return;
    }
    if (m_override && m_props.onSidebarWidthChanged) {
        // Copied for the same reason as in dragUpdate. The value is the width the user chose,
        // before layoutWidth squeezes it for a narrow window.
        auto onWidth = m_props.onSidebarWidthChanged;
        onWidth(*m_override);
    }
}

// ---------------------------------------------------------------------- UxPane

UxPane::UxPane(Props props, std::vector<QWidget*> actions, QWidget* child, QWidget* parent)
    : QWidget(parent), m_actions(std::move(actions)), m_child(child)
{
    setObjectName(QStringLiteral("UxPane"));
    m_bar = new UxTabBar({}, this);
    for (auto* a : m_actions) {
        a->setParent(this);
    }
    m_close = new UxIconButton({.icon = OxIcons::close, .size = 28}, this);
    if (m_child) {
        m_child->setParent(this);
    }
    // Has to come last: it lays out the pane and so uses the bar, the close button, the actions
    // and the child.
    setPaneProps(std::move(props));
}

void UxPane::setPaneProps(Props props)
{
    m_props = std::move(props);
    m_bar->setBarProps({.tabs = m_props.tabs,
                        .selectedIndex = m_props.selectedIndex,
                        .onChanged = m_props.onTabSelected,
                        .collapseToIcons = true});
    m_close->setButtonProps({.icon = OxIcons::close,
                             .tooltip = desktopOxLocalizationsOf(this)->close(),
                             .onPressed = m_props.onClose,
                             .size = 28});
    // Qt sends no resize event when the size stays the same, so the layout is run by hand; the
    // handler does not read its argument.
    resizeEvent(nullptr);
}

void UxPane::setChild(QWidget* child)
{
    if (m_child && m_child != child) {
        // Deferred, so a page whose own event handler led to this change can finish first. Passing
        // the current child again keeps it, and null leaves the pane empty.
        m_child->deleteLater();
    }
    m_child = child;
    if (m_child) {
        m_child->setParent(this);
        m_child->show();
    }
    resizeEvent(nullptr);
}

void UxPane::resizeEvent(QResizeEvent*)
{
    // Works from the right edge inwards. At a width of 400 the close button sits at 364, a 28 px
    // action at 336, and the tabs get 8 to 328. Walking the actions backwards keeps the first one
    // leftmost.
    int right = width() - 8;
    m_close->setGeometry(right - 28, (kHeaderHeight - 28) / 2, 28, 28);
    right -= 28;
    for (auto it = m_actions.rbegin(); it != m_actions.rend(); ++it) {
        const QSize s = (*it)->sizeHint();
        right -= s.width();
        (*it)->setGeometry(right, (kHeaderHeight - s.height()) / 2, s.width(), s.height());
    }
    // The tabs fill the rest of the row, on its bottom edge, a gap short of the
    // buttons: long names would run the last tab into the close button.
    right -= kTabsGap;
    // The bar ends just above the header's bottom pixel row, where paintEvent draws the divider
    // line.
    m_bar->setGeometry(8, kHeaderHeight - 1 - UxTabBar::kHeight, std::max(0, right - 8), UxTabBar::kHeight);
    if (m_child) {
        m_child->setGeometry(0, kHeaderHeight, width(), std::max(0, height() - kHeaderHeight));
    }
}

void UxPane::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(QRect(0, kHeaderHeight - 1, width(), 1), paneDividerOf(OxThemePalette::of(this)).toQColor());
}

} // namespace pellavo::ux
