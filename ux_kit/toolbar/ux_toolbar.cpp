/*
 * Lays toolbar items out in one row and moves those that no longer fit into a popover. setItems()
 * builds one view per entry; layoutRow() measures the views, lets UxOverflowLayout::compute()
 * decide how many stay, and places or hides them at once. The applied count and the overflow list
 * follow after the frame, through visibleChanged() and applyVisible(). When that list changes,
 * overflowChanged() makes an open OverflowPanel build fresh views of the listed entries. The
 * toolbar's m_views and m_entries must keep the same length and order, because both are read with
 * the same index.
 */
#include "ux_kit/toolbar/ux_toolbar.h"

#include "ox_kit/base/after_frame.h"
#include "ox_kit/base/kit_accessibility.h"
#include "ox_kit/base/overlay_host.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/popovers/ux_popover.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace pellavo::ux {

using namespace pellavo::ox;

namespace {

constexpr int kPanelInset = 4;

// An item's own size: its hint within the bounds it was given.
QSize measure(const QWidget* w)
{
    // The maximum is applied last and so wins over the hint: a hint of 40 x 28 with a maximum
    // width of 32 gives 32 x 28.
    return w->sizeHint().expandedTo(w->minimumSize()).boundedTo(w->maximumSize());
}
// The outer width of the panel, insets included, which leaves 400 - 2 * 4 = 392 px for the items
// of a line.
constexpr int kPanelMaxWidth = 400;

// The widgets of an item that Tab reaches, the item first.
std::vector<QWidget*> tabFocusableIn(QWidget* item)
{
    std::vector<QWidget*> inside{item};
    for (auto* c : item->findChildren<QWidget*>()) {
        inside.push_back(c);
    }
    std::vector<QWidget*> out;
    for (QWidget* w : inside) {
        // Visibility is tested relative to the item's parent, so a hidden item drops out with its
        // insides, while a hidden window further up makes no difference.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(item->parentWidget()) && w->isEnabled()) {
            out.push_back(w);
        }
    }
    return out;
}

// Items that left the row are absent from the tree, not just invisible.
class ToolbarAccessible : public QAccessibleWidget {
public:
    explicit ToolbarAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::ToolBar) {}
    // Collects the children afresh on each call, so childCount(), child() and indexOfChild() agree
    // on the indexes. isHidden() is used rather than isVisible(), so the row still has its
    // children while an ancestor is hidden. The order is that of children(), which raise()
    // changes: setItems() raises the overflow button, and it is therefore read last.
    std::vector<QWidget*> shown() const
    {
        std::vector<QWidget*> out;
        for (auto* o : widget()->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w && !w->isWindow() && !w->isHidden()) {
                out.push_back(w);
            }
        }
        return out;
    }
    int childCount() const override { return static_cast<int>(shown().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const auto s = shown();
        return index >= 0 && index < static_cast<int>(s.size()) ? QAccessible::queryAccessibleInterface(s[static_cast<size_t>(index)])
                                                                : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto s = shown();
        // A null interface searches for a null pointer, which shown() never holds, and so yields
        // -1.
        const auto it = std::find(s.begin(), s.end(), child ? child->object() : nullptr);
        return it == s.end() ? -1 : static_cast<int>(it - s.begin());
    }
};

// The popover's content: the overflow list in a wrapping flow, rebuilt whenever
// the list changes, and closed after a frame in which it became empty.
class OverflowPanel : public QWidget {
public:
    OverflowPanel(UxToolbar* toolbar, QWidget* parent) : QWidget(parent), m_toolbar(toolbar)
    {
        setObjectName(QStringLiteral("UxToolbar.overflow"));
        rebuild();
        // The panel is the context object of the connection, so the connection ends with the
        // panel.
        connect(toolbar, &UxToolbar::overflowChanged, this, [this] { rebuild(); });
    }
    QSize sizeHint() const override { return m_size; }
    QSize minimumSizeHint() const override { return m_size; }
    const std::vector<QWidget*>& views() const { return m_views; }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) &&
            (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // The key is used up even when the focus is already at an end, so it does not travel
            // on to the parents.
            uxMoveFocusInRow(m_views, event->key() == Qt::Key_Right ? 1 : -1);
            return;
        }
        QWidget::keyPressEvent(event);
    }

    // A click on an item of the row leaves the keyboard focus where the typing went;
    // here the popover holds it (it took it on opening, and a click inside gives it
    // to the popover), so a click on an item that takes no focus itself hands it
    // back. Fields that take a click's focus keep it, as keys do.
    //
    // With the focus handed back the keys go to the text again, yet the panel is
    // still open on top: the first Escape closes it, as it would with the focus
    // inside, before the next one reaches the text.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // isAncestorOf() limits this to presses inside the panel. The test is needed because, once
        // installed on the application, the filter sees the events of other widgets too.
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
            isAncestorOf(static_cast<QWidget*>(watched)) && !takesClickFocus(static_cast<QWidget*>(watched))) {
            if (OverlayRoute* route = openRoute()) {
                route->giveFocusBack();
                if (!route->isAncestorOf(QApplication::focusWidget())) {
                    // The filter is needed on the application only while the focus is outside the
                    // route, since Escape then goes to a widget the panel does not watch.
                    // Installing it again after another click does not stack it; Qt keeps one
                    // entry per filter object.
                    qApp->installEventFilter(this);
                }
            }
        } else if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
                   watched == QApplication::focusWidget()) {
            auto* key = static_cast<QKeyEvent*>(event);
            OverlayRoute* route = key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier ? openRoute()
                                                                                                     : nullptr;
            if (route && !route->isAncestorOf(QApplication::focusWidget()) &&
                QApplication::focusWidget()->window() == window()) {
                event->accept();
                // A held Escape closes one thing only: its repeats are swallowed here but do not
                // pop the route.
                if (event->type() == QEvent::KeyPress && !key->isAutoRepeat()) {
                    qApp->removeEventFilter(this);
                    route->maybePop();
                }
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    // The route the panel shows in while it is open; null once it closes.
    OverlayRoute* openRoute() const
    {
        // The panel sits somewhere below the route, not necessarily directly in it, so the search
        // climbs until it meets one.
        for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
            if (auto* route = qobject_cast<OverlayRoute*>(p)) {
                return route->isClosing() ? nullptr : route;
            }
        }
        return nullptr;
    }

    // Climbs from the pressed widget to the panel, because Qt gives the click's focus to the
    // nearest ancestor that takes it. A press on a plain child of a text field therefore counts as
    // a press on the field.
    bool takesClickFocus(const QWidget* w) const
    {
        for (; w && w != this; w = w->parentWidget()) {
            if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus)) {
                return true;
            }
        }
        return false;
    }

    void rebuild()
    {
        // The keys stay on the item at the same place.
        int focused = -1;
        const QWidget* focus = QApplication::focusWidget();
        // The place is noted before the old views are hidden, since hiding a focused widget makes
        // Qt move the focus. It counts places in the panel, not toolbar indexes: with the focus on
        // place 1 of items 2, 3, 4 and a new list 3, 4, the focus lands on item 4.
        for (size_t i = 0; i < m_views.size(); ++i) {
            if (focus && (m_views[i] == focus || m_views[i]->isAncestorOf(focus))) {
                focused = static_cast<int>(i);
            }
        }
        // A click on one of these views may be what changed the list, so the view can still be
        // handling its event. Deletion therefore waits for the event loop, while hide() takes the
        // view off the panel now.
        for (auto* v : m_views) {
            v->deleteLater();
            v->hide();
        }
        m_views.clear();
        rebuildViews();
        if (focused >= 0 && focused < static_cast<int>(m_views.size())) {
            const std::vector<QWidget*> inside = tabFocusableIn(m_views[static_cast<size_t>(focused)]);
            if (!inside.empty()) {
                inside.front()->setFocus(Qt::OtherFocusReason);
            }
        }
    }

    void rebuildViews()
    {
        if (!m_toolbar) {
            return;
        }
        const auto& list = m_toolbar->overflowList();
        if (list.empty()) {
            // An empty list closes the popover, but not from here: this can run inside
            // overflowChanged() or the panel's constructor. The QPointer covers a panel that is
            // gone before the frame ends.
            m_size = QSize(0, 0);
            updateGeometry();
            QPointer<OverflowPanel> self(this);
            runAfterFrame(this, [self] {
                if (!self) {
                    return;
                }
                for (QWidget* p = self->parentWidget(); p; p = p->parentWidget()) {
                    if (auto* route = qobject_cast<OverlayRoute*>(p)) {
                        if (!route->isClosing()) {
                            route->pop();
                        }
                        return;
                    }
                }
            });
            return;
        }
        const int room = kPanelMaxWidth - 2 * kPanelInset;
        int x = 0, y = 0, lineHeight = 0, widest = 0;
        std::vector<std::pair<QWidget*, QRect>> placed;
        // Index in `placed` of the first item of each line. With the end index appended after the
        // loop, line l runs from lineStarts[l] up to, but not including, lineStarts[l + 1].
        std::vector<size_t> lineStarts{0};
        for (int index : list) {
            // A fresh view of the same description: it acts as the row's would.
            QWidget* view = m_toolbar->buildItem(index);
            // An entry without a view is left out, so a place in m_views can differ from the place
            // in the toolbar's list.
            if (!view) {
                continue;
            }
            view->setParent(this);
            view->installEventFilter(this);
            for (auto* inside : view->findChildren<QWidget*>()) {
                inside->installEventFilter(this);
            }
            const QSize s = measure(view);
            // Thirteen items 28 px wide take 13 * 28 + 12 * 2 = 388 of the 392 px; a fourteenth
            // would need 418 and starts the next line, 30 px lower when the items are 28 px high.
            // The test x > 0 gives an item wider than the room a line of its own instead of
            // leaving an empty line before it.
            if (x > 0 && x + UxOverflowLayout::kGap + s.width() > room) {
                x = 0;
                y += lineHeight + UxOverflowLayout::kGap;
                lineHeight = 0;
                lineStarts.push_back(placed.size());
            }
            if (x > 0) {
                x += UxOverflowLayout::kGap;
            }
            placed.push_back({view, QRect(QPoint(x, y), s)});
            x += s.width();
            widest = std::max(widest, x);
            lineHeight = std::max(lineHeight, s.height());
            m_views.push_back(view);
        }
        // Items centred vertically within their line.
        lineStarts.push_back(placed.size());
        // Centring needs the final height of a line, hence this second pass. Beside an item 28 px
        // high, one of 16 px is moved down by 4 + (28 - 16) / 2 = 10 px.
        for (size_t l = 0; l + 1 < lineStarts.size(); ++l) {
            int h = 0;
            for (size_t i = lineStarts[l]; i < lineStarts[l + 1]; ++i) {
                h = std::max(h, placed[i].second.height());
            }
            for (size_t i = lineStarts[l]; i < lineStarts[l + 1]; ++i) {
                QRect r = placed[i].second;
                r.translate(kPanelInset, kPanelInset + (h - r.height()) / 2);
                placed[i].first->setGeometry(r);
                placed[i].first->show();
            }
        }
        m_size = QSize(widest + 2 * kPanelInset, y + lineHeight + 2 * kPanelInset);
        setMinimumSize(m_size);
        resize(m_size);
        updateGeometry();
        // The surface around the panel takes its size from the panel's hint, so it is adjusted
        // only after m_size holds the new value.
        for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
            if (auto* surface = qobject_cast<UxPopoverSurface*>(p)) {
                surface->updateGeometry();
                surface->adjustSize();
                break;
            }
        }
    }

    // The popover may outlive the toolbar; the pointer then turns null and rebuildViews() leaves
    // the panel without items.
    QPointer<UxToolbar> m_toolbar;
    std::vector<QWidget*> m_views;
    QSize m_size;
};

} // namespace

// ---------------------------------------------------------- UxToolbarSeparator

UxToolbarSeparator::UxToolbarSeparator(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UxToolbarSeparator"));
}

void UxToolbarSeparator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const auto palette = OxThemePalette::of(this);
    // In a row 28 px high the bar starts at y = (28 - 16) / 2 = 6. Its x of 4 matches the hint's
    // width of 9: 4 px, the bar, 4 px.
    p.fillRect(QRect(4, (height() - 16) / 2, 1, 16), (palette.highContrast ? palette.configTileDivider : palette.divider).toQColor());
}

// ------------------------------------------------------------ UxOverflowLayout

UxOverflowLayout UxOverflowLayout::compute(const std::vector<QSize>& items, const std::vector<bool>& separators,
                                           QSize button, std::optional<int> maxWidth, int maxHeight)
{
    UxOverflowLayout out;
    const int n = static_cast<int>(items.size());
    int full = 0;
    for (int i = 0; i < n; ++i) {
        full += items[static_cast<size_t>(i)].width() + (i > 0 ? kGap : 0);
    }
    // A row that fits exactly does not overflow, and neither does one without a maximum width.
    out.overflows = maxWidth && full > *maxWidth;
    int k = n;
    if (out.overflows) {
        // The button's width and the gap before it are set aside first. Four items of 28 px need
        // 118 px; with 100 px and a button of 28 the room is 70, so two items stay (58 px) and the
        // third (88 px) does not. Items after the first that fails are not tried, even if
        // narrower, which keeps the overflow one unbroken tail.
        const int room = *maxWidth - button.width() - kGap;
        int running = 0;
        k = 0;
        for (int i = 0; i < n; ++i) {
            running += (i > 0 ? kGap : 0) + items[static_cast<size_t>(i)].width();
            if (running > room) {
                break;
            }
            k = i + 1;
        }
        // A separator never ends the row.
        while (k > 0 && separators[static_cast<size_t>(k - 1)]) {
            --k;
        }
    }
    out.kept = k;
    int height = 0;
    for (int i = 0; i < k; ++i) {
        height = std::max(height, items[static_cast<size_t>(i)].height());
    }
    if (out.overflows) {
        height = std::max(height, button.height());
    }
    // An item taller than this limit gets a negative y below and sticks out evenly: 28 px in a
    // height of 20 starts at -4.
    height = std::min(height, maxHeight);
    int x = 0;
    for (int i = 0; i < k; ++i) {
        if (i > 0) {
            x += kGap;
        }
        const QSize s = items[static_cast<size_t>(i)];
        out.offsets.emplace_back(x, (height - s.height()) / 2);
        x += s.width();
    }
    if (out.overflows) {
        if (k > 0) {
            x += kGap;
        }
        // The button follows the last kept item directly rather than sitting at the far edge. With
        // two kept items of 28 px it starts at x = 60; with none kept it starts at 0.
        out.button = QPoint(x, (height - button.height()) / 2);
        x += button.width();
    }
    out.size = QSize(out.overflows ? *maxWidth : x, height);
    return out;
}

// ------------------------------------------------------------------- UxToolbar

UxToolbarEntry UxToolbar::separator()
{
    return {[] { return static_cast<QWidget*>(new UxToolbarSeparator); }, true};
}

UxToolbar::UxToolbar(std::vector<UxToolbarEntry> items, QString overflowLabel, QMargins padding, QWidget* parent)
    : QWidget(parent), m_overflowLabel(std::move(overflowLabel)), m_padding(padding)
{
    static const bool registered = [] {
        // The accessible interface is registered per class, so the static runs this once, when the
        // first toolbar is built.
        registerKitAccessible(UxToolbar::staticMetaObject,
                              [](QObject* o) -> QAccessibleInterface* { return new ToolbarAccessible(static_cast<QWidget*>(o)); });
        return true;
    }();
    (void)registered;
    setObjectName(QStringLiteral("UxToolbar"));
    // The button has to exist before setItems(), which raises it, sets its focus policy and places
    // it.
    m_button = new UxIconButton({.icon = OxIcons::verticalEllipses,
                                 .tooltip = m_overflowLabel,
                                 .onPressed = [this] { openOverflow(); },
                                 .size = 28,
                                 .quarterTurns = 1},
                                this);
    m_button->setObjectName(QStringLiteral("UxToolbar.more"));
    setItems(std::move(items));
}

UxToolbar::~UxToolbar() = default;

// The index is not checked and must lie within itemCount(). The new view has no owner until the
// caller gives it a parent, and it is null when the entry has no builder.
QWidget* UxToolbar::buildItem(int index) const
{
    const auto& e = m_entries[static_cast<size_t>(index)];
    return e.build ? e.build() : nullptr;
}

// The old views are deleted at once, so pointers taken from itemView() must not be kept across
// this call.
void UxToolbar::setItems(std::vector<UxToolbarEntry> items)
{
    for (auto* v : m_views) {
        delete v;
    }
    m_views.clear();
    m_entries = std::move(items);
    for (int i = 0; i < static_cast<int>(m_entries.size()); ++i) {
        QWidget* v = buildItem(i);
        if (!v) {
            v = new QWidget;
        }
        v->setParent(this);
        m_views.push_back(v);
    }
    // The first frame keeps every item focusable; layout then reports the real count.
    if (!m_started) {
        m_started = true;
        m_visible = itemCount();
    }
    // Later calls go on with the last applied count, cut to the new number of items, until the
    // layout below reports its own.
    m_visible = std::clamp(m_visible, 0, itemCount());
    // The new views were added after the button and lie above it; raising also puts it back at the
    // end of children(), the order the accessible tree uses.
    m_button->raise();
    const std::vector<int> before = m_overflow;
    applyVisible();
    // The same places hold new items (a toggle now on): an open popover shows them.
    if (m_overflow == before && !m_overflow.empty()) {
        emit overflowChanged();
    }
    layoutRow();
    updateGeometry();
}

QSize UxToolbar::sizeHint() const
{
    int w = 0, h = 0;
    for (int i = 0; i < itemCount(); ++i) {
        const QSize s = measure(m_views[static_cast<size_t>(i)]);
        w += s.width() + (i > 0 ? UxOverflowLayout::kGap : 0);
        h = std::max(h, s.height());
    }
    // The button's height counts even while it is hidden, so the row does not change height when
    // items start to overflow.
    h = std::max(h, m_button->sizeHint().height());
    return {w + m_padding.left() + m_padding.right(), h + m_padding.top() + m_padding.bottom()};
}

QSize UxToolbar::minimumSizeHint() const
{
    // A minimum width of 0 lets the parent make the row narrower than its items, which is what
    // brings the overflow about.
    return {0, sizeHint().height()};
}

void UxToolbar::resizeEvent(QResizeEvent*)
{
    layoutRow();
}

void UxToolbar::layoutRow()
{
    std::vector<QSize> sizes;
    std::vector<bool> separators;
    sizes.reserve(m_views.size());
    for (int i = 0; i < itemCount(); ++i) {
        sizes.push_back(measure(m_views[static_cast<size_t>(i)]));
        separators.push_back(m_entries[static_cast<size_t>(i)].separator);
    }
    // After the padding is removed a very small toolbar can have a negative inner size; the height
    // passed on is therefore held at 0 or more.
    const QRect inner = rect().marginsRemoved(m_padding);
    m_layout = UxOverflowLayout::compute(sizes, separators, m_button->sizeHint(), inner.width(), std::max(inner.height(), 0));
    const int top = inner.top() + (inner.height() - m_layout.size.height()) / 2;
    // Items that left the row keep their size but are neither painted nor hit.
    for (int i = 0; i < itemCount(); ++i) {
        QWidget* v = m_views[static_cast<size_t>(i)];
        if (i < m_layout.kept) {
            const QPoint at = m_layout.offsets[static_cast<size_t>(i)];
            v->setGeometry(QRect(QPoint(inner.left() + at.x(), top + at.y()), sizes[static_cast<size_t>(i)]));
            v->setVisible(true);
        } else {
            v->resize(sizes[static_cast<size_t>(i)]);
            v->setVisible(false);
        }
    }
    if (m_layout.overflows) {
        m_button->setGeometry(QRect(QPoint(inner.left() + m_layout.button.x(), top + m_layout.button.y()), m_button->sizeHint()));
    }
    m_button->setVisible(m_layout.overflows);
    visibleChanged();
}

void UxToolbar::visibleChanged()
{
    if (m_layout.kept == m_visible) {
        return;
    }
    QPointer<UxToolbar> self(this);
    // The count of the frame's last layout applies, should several run before it ends.
    runAfterFrame(this, [self] {
        // m_layout is read when the callback runs, not when it was queued. If the kept count goes
        // from 5 to 3 and back to 5 within a frame, nothing is applied.
        if (!self || self->m_visible == self->m_layout.kept) {
            return;
        }
        self->m_visible = self->m_layout.kept;
        self->applyVisible();
    });
}

void UxToolbar::applyVisible()
{
    const int n = itemCount();
    const int v = std::clamp(m_visible, 0, n);
    // The overflow button takes the focus only while something overflows.
    m_button->setFocusPolicy(v < n ? Qt::TabFocus : Qt::NoFocus);
    std::vector<int> list;
    if (v < n) {
        for (int i = v; i < n; ++i) {
            list.push_back(i);
        }
        // Separators at the ends would divide nothing in the popover. If entries 2 to 5 left the
        // row and 2 and 5 are separators, the list is 3, 4.
        while (!list.empty() && m_entries[static_cast<size_t>(list.front())].separator) {
            list.erase(list.begin());
        }
        while (!list.empty() && m_entries[static_cast<size_t>(list.back())].separator) {
            list.pop_back();
        }
    }
    if (list != m_overflow) {
        // The list is stored before the signal goes out, because an open panel reads
        // overflowList() while handling it.
        m_overflow = std::move(list);
        emit overflowChanged();
    }
}

void UxToolbar::openOverflow()
{
    QPointer<UxToolbar> self(this);
    showUxPopover(
        m_button,
        [self, this](QWidget* parent) -> QWidget* {
            auto* panel = new OverflowPanel(this, parent);
            if (self) {
                // m_panel is a QPointer, so popoverPanel() returns null again by itself once the
                // panel is destroyed.
                m_panel = panel;
            }
            return panel;
        },
        m_overflowLabel, std::nullopt);
}

void UxToolbar::keyPressEvent(QKeyEvent* event)
{
    // Left and Right move through the kept items and end on the overflow button.
    if ((event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Hidden items may stay in this list, as uxMoveFocusInRow() skips them. It also skips the
        // button while its policy is NoFocus, that is, while nothing overflows.
        std::vector<QWidget*> order(m_views.begin(), m_views.end());
        order.push_back(m_button);
        uxMoveFocusInRow(order, event->key() == Qt::Key_Right ? 1 : -1);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool uxMoveFocusInRow(const std::vector<QWidget*>& views, int step)
{
    // The focusable widgets of the row, in order; hidden ones are not reachable.
    std::vector<QWidget*> order;
    for (QWidget* v : views) {
        if (!v || v->isHidden()) {
            continue;
        }
        const std::vector<QWidget*> inside = tabFocusableIn(v);
        order.insert(order.end(), inside.begin(), inside.end());
    }
    QWidget* focus = QApplication::focusWidget();
    int at = -1;
    for (int i = 0; i < static_cast<int>(order.size()); ++i) {
        if (order[static_cast<size_t>(i)] == focus) {
            at = i;
        }
    }
    const int next = at + step;
    // at stays -1 when the focus is outside the row or on a widget Tab does not reach, and the
    // focus then stays put. The same goes for the ends: from the last of four widgets, +1 gives 4
    // and returns false.
    if (at < 0 || next < 0 || next >= static_cast<int>(order.size())) {
        return false;
    }
    order[static_cast<size_t>(next)]->setFocus(Qt::TabFocusReason);
    return true;
}

} // namespace pellavo::ux
