/*
 * Draws a fading scroll thumb over a scroll area and keeps it in step with the area's hidden
 * vertical QScrollBar, which stays the one source of range, page and value. Value changes arrive
 * in scrolled(), which shows the thumb and restarts the hold that ends in the fade. The mouse
 * handlers write back through setValue(), so a drag comes round by the same signal. A filter on
 * the application attaches these bars to the views of an installed window as they are polished.
 */
#include "ux_kit/scroll/ux_scrollbar.h"

#include "ox_kit/base/kit_clock.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>

namespace pellavo::ux {

namespace {

const char* const kProperty = "_pellavo_ux_scrollbar";

bool isDesktop(ox::OxTargetPlatform platform)
{
    return platform == ox::OxTargetPlatform::linuxDesktop || platform == ox::OxTargetPlatform::macOS
           || platform == ox::OxTargetPlatform::windows;
}

} // namespace

UxScrollbar* UxScrollbar::attach(QAbstractScrollArea* view)
{
    if (auto* existing = of(view)) {
        return existing;
    }
    return new UxScrollbar(view);
}

// The view remembers its bar in a dynamic property, which the constructor sets, so no separate
// registry is needed. A null view or an unset property answers null.
UxScrollbar* UxScrollbar::of(const QAbstractScrollArea* view)
{
    return view ? qobject_cast<UxScrollbar*>(view->property(kProperty).value<QObject*>()) : nullptr;
}

UxScrollbar::UxScrollbar(QAbstractScrollArea* view)
    : QWidget(view), m_view(view), m_fade(new ox::KitAnimation(this))
{
    setObjectName(QStringLiteral("UxScrollbar"));
    view->setProperty(kProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fade->setDuration(kFadeMs);
    connect(m_fade, &ox::KitAnimation::valueChanged, this, [this](double v) { setOpacity(1 - v); });
    connect(bar(), &QScrollBar::valueChanged, this, [this] { scrolled(); });
    connect(bar(), &QScrollBar::rangeChanged, this, [this] { place(); });
    view->installEventFilter(this);
    setCursor(Qt::ArrowCursor);
    // Opacity starts at 0 and setOpacity() returns early on an unchanged value, so the mouse
    // transparency of a hidden bar has to be set here.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    place();
}

QScrollBar* UxScrollbar::bar() const
{
    return m_view->verticalScrollBar();
}

// The thumb takes the share of the track that one page has of the whole content (range + page).
// With track 400, range 0 to 1600, page 400 and value 800, the length is 400 * 400 / 2000 = 80 and
// the top is (400 - 80) * 0.5 = 160.
UxScrollbar::Thumb UxScrollbar::thumbFor(double track, int minimum, int maximum, int pageStep, int value)
{
    const double range = static_cast<double>(maximum) - minimum;
    if (range <= 0 || track <= 0) {
        return {};
    }
    const double page = std::max(pageStep, 1);
    // The lower bound is itself capped at the track, since std::clamp needs low <= high: a 10
    // pixel track gives a 10 pixel thumb, not 18.
    const double length = std::clamp(track * page / (range + page), std::min<double>(kMinThumb, track), track);
    const double fraction = std::clamp((value - minimum) / range, 0.0, 1.0);
    return {(track - length) * fraction, length};
}

QRectF UxScrollbar::thumbRect() const
{
    if (!m_view) {
        return {};
    }
    const QScrollBar* b = bar();
    const Thumb t = thumbFor(height(), b->minimum(), b->maximum(), b->pageStep(), b->value());
    if (t.length <= 0) {
        return {};
    }
    return {0, t.top, double(kThickness), t.length};
}

void UxScrollbar::place()
{
    if (!m_view) {
        return;
    }
    const QRect vp = m_view->viewport()->geometry();
    // QRect::right() is left + width - 1, hence the + 1. A 300 pixel wide viewport at x 0 puts the
    // bar at 290 with width 10: 8 for the thumb, 2 left free at the edge.
    setGeometry(vp.right() + 1 - kThickness - kMargin, vp.top(), kThickness + kMargin, vp.height());
    raise();
    show();
    update();
}

void UxScrollbar::scrolled()
{
    // A fade still running would overwrite the full opacity with its next value, so it stops
    // first.
    if (m_fade->isRunning()) {
        m_fade->stop();
    }
    setOpacity(1);
    holdThenFade();
}

void UxScrollbar::holdThenFade()
{
    auto& clock = ox::KitClock::shared();
    if (m_holdTimer) {
        clock.cancel(m_holdTimer);
    }
    m_holdTimer = clock.singleShot(kHoldMs, this, [this] {
        // Zero means that no hold is pending; clearing it first keeps a later holdThenFade() from
        // cancelling a timer that has already fired.
        m_holdTimer = 0;
        if (!m_dragging) {
            m_fade->start();
        }
    });
}

void UxScrollbar::setOpacity(double opacity)
{
    if (opacity == m_opacity) {
        return;
    }
    m_opacity = opacity;
    // Faded out, the edge belongs to the content again.
    setAttribute(Qt::WA_TransparentForMouseEvents, opacity <= 0 && !m_dragging);
    update();
}

bool UxScrollbar::eventFilter(QObject* watched, QEvent* event)
{
    // The event's type first: while the view is destroyed it still sends events (a
    // pointer leaving it) but is no longer a scroll area, and comparing with m_view
    // casts to one.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) && watched == m_view) {
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void UxScrollbar::paintEvent(QPaintEvent*)
{
    const QRectF thumb = thumbRect();
    if (thumb.isEmpty() || m_opacity <= 0) {
        return;
    }
    const ox::OxThemePalette palette = ox::OxThemePalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setOpacity(m_opacity);
    p.setBrush(palette.textMuted.withAlpha(palette.textMuted.a * kAlpha).toQColor());
    p.drawRoundedRect(thumb, kRadius, kRadius);
}

void UxScrollbar::enterEvent(QEnterEvent* event)
{
    // Hovering keeps it shown but changes nothing of its look.
    if (m_opacity > 0) {
        scrolled();
    }
    QWidget::enterEvent(event);
}

void UxScrollbar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QRectF thumb = thumbRect();
    if (thumb.isEmpty()) {
        event->ignore();
        return;
    }
    const double y = event->position().y();
    if (y >= thumb.top() && y <= thumb.bottom()) {
        // Remembering where in the thumb it was grabbed keeps the thumb from jumping its top edge
        // to the pointer on the first move.
        m_dragging = true;
        m_grabDelta = y - thumb.top();
    } else {
        QScrollBar* b = bar();
        b->setValue(b->value() + (y < thumb.top() ? -b->pageStep() : b->pageStep()));
    }
    // Called directly as well, because grabbing the thumb, or paging when already at an end,
    // changes no value and so sends no valueChanged.
    scrolled();
    event->accept();
}

void UxScrollbar::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        return;
    }
    QScrollBar* b = bar();
    const QRectF thumb = thumbRect();
    const double room = height() - thumb.height();
    if (room > 0) {
        // The inverse of thumbFor(): with height 400, thumb 80, pointer at 200 and grab offset 20,
        // the fraction is 180 / 320 = 0.5625, which is value 900 in a range of 0 to 1600.
        const double fraction = std::clamp((event->position().y() - m_grabDelta) / room, 0.0, 1.0);
        b->setValue(b->minimum() + static_cast<int>(std::lround(fraction * (b->maximum() - b->minimum()))));
    }
    event->accept();
}

void UxScrollbar::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragging) {
        m_dragging = false;
        // A hold that ran out during the drag cleared its timer without fading, so the release
        // starts a new one.
        holdThenFade();
    }
    event->accept();
}

namespace {

class ScrollBehaviorFilter : public QObject {
public:
    explicit ScrollBehaviorFilter(QWidget* window) : QObject(window), m_window(window) {}

    static void visit(QAbstractScrollArea* view)
    {
        // Views that already have a bar must leave here: attach() switched their vertical policy
        // off, and the test below would take them for views that do not scroll vertically.
        if (UxScrollbar::of(view) || !isDesktop(ox::targetPlatformOf(view, false))) {
            return;
        }
        // Only views that scroll vertically get a bar; horizontal ones get none at all.
        if (view->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) {
            view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            return;
        }
        UxScrollbar::attach(view);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt polishes a widget before it is first shown, which is how views created after
        // install() are found. The filter sees events of the whole application, hence the window
        // check.
        if (event->type() == QEvent::Polish) {
            if (auto* view = qobject_cast<QAbstractScrollArea*>(watched); view && view->window() == m_window) {
                visit(view);
            }
        }
        return false;
    }

private:
    QWidget* m_window;
};

} // namespace

void UxScrollBehavior::install(QWidget* window)
{
    if (window->property("_pellavo_ux_scroll_behavior").toBool()) {
        return;
    }
    window->setProperty("_pellavo_ux_scroll_behavior", true);
    auto* filter = new ScrollBehaviorFilter(window);
    qApp->installEventFilter(filter);
    for (auto* view : window->findChildren<QAbstractScrollArea*>()) {
        ScrollBehaviorFilter::visit(view);
    }
}

} // namespace pellavo::ux
