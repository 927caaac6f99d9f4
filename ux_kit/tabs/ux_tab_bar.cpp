/*
 * Shows tabs as a row of reused interactive surfaces that slides sideways inside the bar when it
 * does not fit. New props, a changed context or a resize that alters the collapsed state lead to
 * rebuild, which configures the surfaces and then has layoutRow measure and place them. Scrolling
 * by wheel, focus or selection goes through setOffset, which keeps the position in range. A press
 * merely reports the index; the selection moves when the owner sets new props.
 */
#include "ux_kit/tabs/ux_tab_bar.h"

#include "l10n/localizations_scope.h"
#include "ox_kit/base/after_frame.h"
#include "ox_kit/base/context_values.h"
#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/l10n/generated/component_ox_localizations.h"
#include "ox_kit/scope/component_ox_scope.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/interactive/ux_eased_fill.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace pellavo::ux {

using namespace pellavo::ox;

namespace {

// Measuring in tabWidth and painting in rebuild both use these, so they must stay in step. A tab
// showing its icon alone is 2 * 10 + 16 = 36 wide.
constexpr double kTabInner = 10;
constexpr double kTabIcon = 16;
constexpr double kTabIconGap = 6;
constexpr double kTabRadius = 6;
constexpr int kFillMs = 120;

// Without hover it is the foreground at alpha 0, which the paint code skips.
OxColor tabFill(const QWidget* tab, UxStates s)
{
    const auto palette = OxThemePalette::of(tab);
    return s.hovered ? OxThemePalette::hoverOverlay(palette) : palette.foreground.withAlpha(0);
}

} // namespace

UxTabBar::UxTabBar(Props props, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UxTabBar"));
    m_row = new QWidget(this);
    setBarProps(std::move(props));
}

// m_fills is a member and would be destroyed before the base class deletes the child widgets,
// while the tabs' handlers and paint functions hold raw pointers to the fills.
UxTabBar::~UxTabBar()
{
    // The tabs go while the fills they report to are still here.
    delete m_row;
}

QSize UxTabBar::sizeHint() const
{
    return {static_cast<int>(std::ceil(naturalWidth())), kHeight};
}

// No minimum width, so a layout can make the bar narrower than its tabs, which then collapse or
// scroll.
QSize UxTabBar::minimumSizeHint() const
{
    return {0, kHeight};
}

// The index must be that of an existing tab; it is not checked. The selected tab is measured in a
// heavier weight, so a new selection changes widths. A label 50 wide gives 20 + 16 + 6 + 50 = 92.
double UxTabBar::tabWidth(int index, bool compact) const
{
    const auto& tab = m_props.tabs[static_cast<size_t>(index)];
    const bool selected = index == m_props.selectedIndex;
    if (compact && !selected) {
        return 2 * kTabInner + kTabIcon;
    }
    const auto style = UxTextStyles::sized(this, 14, std::nullopt, selected ? 600 : 400);
    return 2 * kTabInner + kTabIcon + kTabIconGap + QFontMetricsF(style.font).horizontalAdvance(tab.label);
}

// Measures with all labels shown, whatever the present state. The decision to collapse therefore
// does not depend on its own result and cannot flip back and forth at one width.
double UxTabBar::naturalWidth() const
{
    const int n = static_cast<int>(m_props.tabs.size());
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        sum += tabWidth(i, false);
    }
    return sum + kGap * std::max(0, n - 1);
}

int UxTabBar::rowWidth() const
{
    return m_row->width();
}

UxInteractive* UxTabBar::tabAt(int index) const
{
    return index >= 0 && index < static_cast<int>(m_buttons.size()) ? m_buttons[static_cast<size_t>(index)] : nullptr;
}

bool UxTabBar::showsLabel(int index) const
{
    return !m_compact || index == m_props.selectedIndex;
}

void UxTabBar::setBarProps(Props props)
{
    m_props = std::move(props);
    rebuild();
    // Runs on a changed selection alone, so other prop updates leave the user's scroll position as
    // it is. reveal reads the selection when it runs, so the latest one counts, and the guarded
    // pointer covers a bar destroyed before that.
    if (m_lastRevealed != m_props.selectedIndex) {
        m_lastRevealed = m_props.selectedIndex;
        QPointer<UxTabBar> self(this);
        runAfterFrame(this, [self] {
            if (self) {
                self->reveal();
            }
        });
    }
}

void UxTabBar::rebuild()
{
    const int n = static_cast<int>(m_props.tabs.size());
    // One surface per position, kept across rebuilds.
    while (static_cast<int>(m_buttons.size()) < n) {
        auto* b = new UxInteractive(m_row);
        b->installEventFilter(this);
        m_buttons.push_back(b);
        auto fill = std::make_unique<UxEasedFill>(b);
        // The raw pointer stays good when m_fills grows, since the vector moves the owning
        // pointers and not the fills. With the tab as context, the connection ends with it.
        connect(b, &UxInteractive::statesChanged, b, [b, f = fill.get()](UxStates s) { f->retarget(tabFill(b, s), kFillMs, true); });
        m_fills.push_back(std::move(fill));
    }
    // Surfaces beyond the tab count are hidden and kept for later use.
    for (int i = 0; i < static_cast<int>(m_buttons.size()); ++i) {
        m_buttons[static_cast<size_t>(i)]->setVisible(i < n);
    }
    // Settled before the loop, as labels, tooltips and widths depend on it. Tabs that fit exactly
    // keep their labels.
    m_compact = m_props.collapseToIcons && naturalWidth() > width();
    const auto* scope = findContextValue<l10n::LocalizationsScope>(this);
    const auto texts = ComponentOxLocalizations::of(scope);
    for (int i = 0; i < n; ++i) {
        auto* b = m_buttons[static_cast<size_t>(i)];
        const UxTab tab = m_props.tabs[static_cast<size_t>(i)];
        const bool selected = i == m_props.selectedIndex;
        const bool iconOnly = m_compact && !selected;
        UxInteractive::Props p;
        p.selected = selected;
        p.semanticLabel = texts->tabPositionLabel(tab.label, i + 1, n);
        p.excludeSemantics = true;
        if (m_props.onChanged) {
            p.onPressed = [this, i] {
                // The handler may set new props, which would destroy the stored function while it
                // runs; the copy keeps it alive.
                auto onChanged = m_props.onChanged;
                onChanged(i);
            };
        }
        // The tab is captured by value, so painting does not reach into m_props.
        p.paint = [tab, selected, iconOnly, fill = m_fills[static_cast<size_t>(i)].get()](QPainter& painter,
                                                                                         const UxInteractive& self, UxStates s) {
            const auto palette = OxThemePalette::of(&self);
            const OxColor color = selected ? palette.foreground : palette.textMuted;
            const QRectF box(self.rect());
            const OxColor background = fill->shown(tabFill(&self, s));
            if (background.a > 0) {
                // The rounded shape reaches one radius below the tab and is cut at the tab's edge,
                // so the top corners are round and the bottom ones square.
                QPainterPath shape;
                shape.addRoundedRect(box.adjusted(0, 0, 0, kTabRadius), kTabRadius, kTabRadius);
                QPainterPath clip;
                clip.addRect(box);
                painter.fillPath(shape.intersected(clip), background.toQColor());
            }
            if (selected) {
                const OxColor line = palette.highContrast ? palette.foreground : palette.accent;
                // QRectF's bottom is the true lower edge, so the line fills the last two pixels.
                painter.fillRect(QRectF(box.left(), box.bottom() - 2, box.width(), 2), line.toQColor());
            }
            const QRectF icon(kTabInner, (box.height() - kTabIcon) / 2, kTabIcon, kTabIcon);
            paintOxIcon(painter, icon, tab.icon, color, ComponentOxScope::of(&self), self.devicePixelRatioF());
            if (!iconOnly) {
                const auto style = selected ? UxTextStyles::strong(&self) : UxTextStyles::body(&self);
                painter.setFont(style.font);
                painter.setPen(color.toQColor());
                // The text starts at 32 and may run to the tab's right edge, so in a tab 92 wide a
                // label of 50 has 60 available and the rounding of widths does not cut it.
                painter.drawText(QRectF(icon.right() + kTabIconGap, 0, box.width() - icon.right() - kTabIconGap, box.height()),
                                 Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, tab.label);
            }
            if (s.focused) {
                paintUxFocusRing(painter, box, uxFocusRingDecoration(&self, kTabRadius));
            }
        };
        b->setProps(std::move(p));
        // An existing tooltip is updated, so repeated rebuilds do not pile up new ones on a
        // surface.
        if (auto* tip = UxTooltip::of(b)) {
            tip->setMessage(iconOnly ? tab.label : QString(), std::nullopt);
        } else if (iconOnly) {
            new UxTooltip(b, tab.label);
        }
    }
    // Links neighbours in position order, leaving out the hidden spare surfaces.
    for (int i = 1; i < n; ++i) {
        QWidget::setTabOrder(m_buttons[static_cast<size_t>(i - 1)], m_buttons[static_cast<size_t>(i)]);
    }
    layoutRow();
}

void UxTabBar::layoutRow()
{
    const int n = static_cast<int>(m_props.tabs.size());
    double x = 0;
    for (int i = 0; i < n; ++i) {
        const double w = std::ceil(tabWidth(i, m_compact));
        m_buttons[static_cast<size_t>(i)]->setGeometry(static_cast<int>(x), 0, static_cast<int>(w), kHeight);
        x += w + kGap;
    }
    // Takes off the gap after the last tab. With no tabs the result is clamped to 0 and the row is
    // still made one pixel wide.
    const int total = static_cast<int>(std::max(0.0, x - kGap));
    m_row->resize(std::max(total, 1), kHeight);
    // The same offset again, because the row's new width may have lowered the limit.
    setOffset(m_offset);
    updateGeometry();
}

void UxTabBar::setOffset(double offset)
{
    // A row of 500 in a bar of 300 allows 0 to 200. The inner maximum gives 0 for a row that fits;
    // a negative upper bound would break std::clamp's precondition.
    m_offset = std::clamp(offset, 0.0, std::max(0.0, static_cast<double>(m_row->width() - width())));
    m_row->move(static_cast<int>(-std::round(m_offset)), height() - kHeight);
}

void UxTabBar::reveal()
{
    auto* b = tabAt(m_props.selectedIndex);
    if (!b) {
        return;
    }
    // The smallest jump that shows the whole tab; its start wins when it is wider.
    double target = m_offset;
    // In a bar 300 wide at offset 0, a tab from 280 to 380 moves the offset to 80. A tab from 100
    // to 500 first asks for 200, then its start brings that back to 100.
    const double left = b->x();
    const double right = left + b->width();
    if (right > target + width()) {
        target = right - width();
    }
    if (left < target) {
        target = left;
    }
    setOffset(target);
}

void UxTabBar::resizeEvent(QResizeEvent*)
{
    // Must be the same test as in rebuild. Either branch ends in setOffset, which fits the offset
    // and the row's vertical place to the new size.
    const bool compact = m_props.collapseToIcons && naturalWidth() > width();
    if (compact != m_compact) {
        rebuild();
    } else {
        setOffset(m_offset);
    }
}

void UxTabBar::wheelEvent(QWheelEvent* event)
{
    // Pixel deltas are preferred where the device sends them. A purely vertical movement scrolls
    // the row too: from offset 200, a wheel step of 120 leads to 80.
    const QPoint a = event->pixelDelta().isNull() ? event->angleDelta() : event->pixelDelta();
    const double d = a.x() != 0 ? a.x() : a.y();
    // When the row fits there is nothing to scroll, and the ignored event passes on to the parent.
    if (m_row->width() <= width() || d == 0) {
        event->ignore();
        return;
    }
    setOffset(m_offset - d);
    event->accept();
}

bool UxTabBar::eventFilter(QObject* watched, QEvent* event)
{
    // Rows of controls move the focus with the arrows; the selection stays.
    if (event->type() == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        // The keypad flag is masked out because some platforms set it on ordinary arrow keys.
        if ((e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
            (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right)) {
            const auto it = std::find(m_buttons.begin(), m_buttons.end(), watched);
            const int i = it == m_buttons.end() ? -1 : static_cast<int>(it - m_buttons.begin());
            const int j = i + (e->key() == Qt::Key_Left ? -1 : 1);
            // No wrapping at either end, and the tab count keeps the focus off hidden spare
            // surfaces.
            if (i >= 0 && j >= 0 && j < static_cast<int>(m_props.tabs.size())) {
                m_buttons[static_cast<size_t>(j)]->setFocus(Qt::TabFocusReason);
                // The focused tab comes into view like the selected one.
                auto* b = m_buttons[static_cast<size_t>(j)];
                if (b->x() < m_offset) {
                    setOffset(b->x());
                } else if (b->x() + b->width() > m_offset + width()) {
                    setOffset(b->x() + b->width() - width());
                }
            }
            // The arrow is consumed at the ends as well, so it does not travel on to the surface
            // or its parents.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool UxTabBar::event(QEvent* event)
{
    // Language and theme affect the spoken labels and the text widths, so everything is set up and
    // measured again.
    if (event->type() == ContextChangedEvent::eventType()) {
        rebuild();
    }
    return QWidget::event(event);
}

} // namespace pellavo::ux
