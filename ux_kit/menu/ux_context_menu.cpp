/*
 * Builds and runs popup menus inside a window: entries become row widgets, a panel stacks them and
 * takes the keyboard, and UxContextMenu::show puts the panel into the window's overlay host and
 * answers a future that completes on closing. Rows report hover and release to their panel, which
 * moves the highlight, opens a submenu through the same show call or runs the chosen action. One
 * application-wide watcher keeps the open panels in opening order, closes them on a press outside,
 * and remembers a press on a closed menu's anchor so that this press does not reopen it.
 */
#include "ux_kit/menu/ux_context_menu.h"

#include "ox_kit/base/overlay_host.h"
#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/scope/component_ox_scope.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/menu/ux_menu_animation.h"
#include "ux_kit/shortcuts/ux_shortcut_label.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pellavo::ux {

namespace {

// Sizes in logical pixels. The panel keeps kMargin free around its rows, so the narrowest panel is
// 300 + 2 * 4 = 308 wide, and two rows with a divider between them stand 4 + 28 + 9 + 28 + 4 = 73
// high.
constexpr int kRowHeight = 28;
constexpr int kMinRowWidth = 300;
constexpr int kDividerHeight = 9;
constexpr int kPad = 12;
constexpr int kLeading = 16;
constexpr int kLeadingGap = 8;
constexpr int kShortcutGap = 24;
constexpr int kMargin = 4;
// How long the pointer rests on a submenu row before it opens: long enough that
// crossing the row on the way elsewhere opens nothing.
constexpr int kHoverOpenMs = 200;

// What every open menu shares: the press watcher and the remembered toggle.
class MenuWatcher : public QObject {
public:
    // The filter sits on the application object, so it sees a press before the widget under the
    // pointer does. The first call needs an existing application object; the watcher has no parent
    // and lives until the process ends.
    static MenuWatcher& instance()
    {
        static MenuWatcher* watcher = [] {
            auto* w = new MenuWatcher();
            QCoreApplication::instance()->installEventFilter(w);
            return w;
        }();
        return *watcher;
    }

    // Counts distinct presses, which gives each one a number that togglePress can be compared with
    // later.
    uint64_t presses = 0;
    bool pointerDown = false;
    Qt::MouseButtons lastButtons;
    QPointF lastPress;
    // The anchor whose own press closed its menu, and the number of that press. show() clears the
    // anchor on its next call, whichever anchor that call is for.
    QPointer<QWidget> toggleAnchor;
    uint64_t togglePress = 0;
    // In opening order, newest last; openSubmenu and the closing loops rely on this order.
    std::vector<QPointer<UxMenuPanel>> open;

    std::vector<UxMenuPanel*> openMenus()
    {
        std::vector<UxMenuPanel*> out;
        for (const auto& p : open) {
            // A closed panel lives on until its deferred deletion, so a pointer that is not null
            // does not yet mean an open menu.
            if (p && !p->isClosing()) {
                out.push_back(p.data());
            }
        }
        return out;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* e = static_cast<QMouseEvent*>(event);
            // The press reaches the filter once per widget it propagates to.
            if (e->timestamp() == m_lastStamp && e->globalPosition() == lastPress && e->buttons() == lastButtons) {
                break;
            }
            // The press state is written before any menu closes, because UxMenuPanel::close reads
            // it to tell whether the press landed on the anchor.
            m_lastStamp = e->timestamp();
            ++presses;
            pointerDown = true;
            lastButtons = e->buttons();
            lastPress = e->globalPosition();
            const auto menus = openMenus();
            const bool inside = std::any_of(menus.begin(), menus.end(), [&](UxMenuPanel* p) {
                return QRectF(p->mapToGlobal(QPointF(0, 0)), QSizeF(p->size())).contains(lastPress);
            });
            // A press inside any open panel closes nothing here, so a click in a parent menu
            // leaves it to the highlight to close the submenu. Otherwise the newest closes first,
            // and the focus can walk back from submenu to parent to the widget below.
            if (!inside) {
                for (auto it = menus.rbegin(); it != menus.rend(); ++it) {
                    (*it)->close(true);
                }
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            // On a release, buttons() holds those still down, so with two buttons pressed the flag
            // stays true until the second is let go.
            pointerDown = static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton;
            break;
        default:
            break;
        }
        // The press is never swallowed: it closes the menus and still reaches the widget it was
        // aimed at, which may be the anchor calling show().
        return false;
    }

private:
    uint64_t m_lastStamp = ~uint64_t(0);
};

// The three points are fractions of the box, so the mark scales with it: in a 16 by 16 box it runs
// from (3.2, 8.48) down to (6.72, 11.84) and up to (12.8, 4.8).
void drawCheck(QPainter& p, const QRectF& box, const QColor& color)
{
    QPainterPath path;
    path.moveTo(box.left() + box.width() * 0.2, box.top() + box.height() * 0.53);
    path.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.74);
    path.lineTo(box.left() + box.width() * 0.8, box.top() + box.height() * 0.3);
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

} // namespace

UxMenuEntryView::UxMenuEntryView(const UxMenuEntry& entry, bool leadingSlot, QWidget* parent)
    : QWidget(parent), m_entry(entry), m_leadingSlot(leadingSlot)
{
    if (const auto* item = std::get_if<UxMenuItem>(&m_entry)) {
        m_kind = Kind::item;
        m_label = item->label;
        if (item->activator) {
            // A panel is made before it stands in its window: its anchor knows the
            // platform and the language the keys are written for.
            const auto* panel = qobject_cast<const UxMenuPanel*>(parent);
            const QWidget* context = panel && panel->anchor() ? panel->anchor()
                                     : parent                 ? parent
                                                              : static_cast<QWidget*>(this);
            m_shortcut = UxShortcutLabel::format(*item->activator, context, false);
        }
        if (!item->canChoose() && item->disabledReason) {
            setToolTip(item->disabledReason->toHtmlEscaped());
        }
    } else if (const auto* sub = std::get_if<UxSubmenu>(&m_entry)) {
        m_kind = Kind::submenu;
        m_label = sub->label;
    } else {
        m_kind = Kind::divider;
    }
    // The name comes from the label in lower case without spaces: "Save As" gives
    // "menu-item-saveas". Changing a label therefore changes the name too, and two rows with the
    // same label share one.
    setObjectName(m_kind == Kind::divider ? QStringLiteral("menu-divider")
                                          : QStringLiteral("menu-item-") + m_label.toLower().remove(QChar(' ')));
    setAccessibleName(m_label);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
}

// A submenu row can be chosen even when the submenu is disabled, and openSubmenu then shows it
// without entries. Dividers never can.
bool UxMenuEntryView::canChoose() const
{
    if (const auto* i = item()) {
        return i->canChoose();
    }
    return m_kind == Kind::submenu;
}

const UxMenuItem* UxMenuEntryView::item() const
{
    return std::get_if<UxMenuItem>(&m_entry);
}

const UxSubmenu* UxMenuEntryView::submenu() const
{
    return std::get_if<UxSubmenu>(&m_entry);
}

void UxMenuEntryView::setHighlighted(bool on)
{
    if (on != m_highlighted) {
        m_highlighted = on;
        update();
    }
}

void UxMenuEntryView::setOpacity(double opacity)
{
    if (opacity != m_opacity) {
        m_opacity = opacity;
        update();
    }
}

QSize UxMenuEntryView::sizeHint() const
{
    if (m_kind == Kind::divider) {
        return QSize(kMinRowWidth, kDividerHeight);
    }
    const QFontMetrics fm(UxTextStyles::body(this).font);
    // Must add up the same parts that paintEvent lays out. With a leading slot, a 250 wide label
    // and a 60 wide shortcut: 12 + 24 + 250 + 12 = 298, then 24 + 60 more makes 382. Shorter rows
    // are raised to kMinRowWidth.
    int w = kPad + (m_leadingSlot ? kLeading + kLeadingGap : 0) + fm.horizontalAdvance(m_label) + kPad;
    if (!m_shortcut.isEmpty()) {
        w += kShortcutGap + fm.horizontalAdvance(m_shortcut);
    }
    if (m_kind == Kind::submenu) {
        w += kShortcutGap + 8;
    }
    return QSize(std::max(kMinRowWidth, w), kRowHeight);
}

void UxMenuEntryView::paintEvent(QPaintEvent*)
{
    if (m_opacity <= 0) {
        return;
    }
    QPainter p(this);
    p.setOpacity(m_opacity);
    p.setRenderHint(QPainter::Antialiasing);
    const auto palette = ox::OxThemePalette::of(this);
    if (m_kind == Kind::divider) {
        p.fillRect(QRectF(0, 4, width(), 1), palette.divider.toQColor());
        return;
    }
    const bool enabled = canChoose();
    // The panel highlights any row the pointer enters, even a disabled one; the check here keeps
    // such a row from looking as if it could be chosen.
    if (m_highlighted && enabled) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 4, 4);
        p.fillPath(shape, ox::OxThemePalette::hoverOverlay(palette).toQColor());
    }
    const auto style = UxTextStyles::body(this);
    const QColor text = (enabled ? style.color : palette.textMuted).toQColor();
    double x = kPad;
    if (m_leadingSlot) {
        const QRectF box(x, (height() - kLeading) / 2.0, kLeading, kLeading);
        const auto* i = item();
        // Only items and submenus get this far, as the divider has returned above, so without an
        // item submenu() is not null.
        const std::optional<ox::OxIcons> icon = i ? i->icon : submenu()->icon;
        if (i && i->checked) {
            // A checkable row shows its state, never its icon.
            if (*i->checked) {
                drawCheck(p, box, palette.icon.toQColor());
            }
        } else if (icon) {
            ox::paintOxIcon(p, box, *icon, palette.icon, ox::ComponentOxScope::of(this), devicePixelRatioF());
        }
        // The text moves over even if this row drew nothing in the slot, which keeps all labels of
        // the menu in one column.
        x += kLeading + kLeadingGap;
    }
    p.setFont(style.font);
    p.setPen(text);
    const double right = width() - kPad;
    p.drawText(QRectF(x, 0, right - x, height()), Qt::AlignLeft | Qt::AlignVCenter, m_label);
    if (!m_shortcut.isEmpty()) {
        p.setPen(palette.textMuted.toQColor());
        p.drawText(QRectF(x, 0, right - x, height()), Qt::AlignRight | Qt::AlignVCenter, m_shortcut);
    }
    if (m_kind == Kind::submenu) {
        const double cx = right - 4, cy = height() / 2.0;
        QPainterPath chevron;
        chevron.moveTo(cx - 3, cy - 4);
        chevron.lineTo(cx + 1, cy);
        chevron.lineTo(cx - 3, cy + 4);
        p.setPen(QPen(text, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(chevron);
    }
}

void UxMenuEntryView::enterEvent(QEnterEvent*)
{
    if (onHover) {
        onHover(this);
    }
}

void UxMenuEntryView::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the row that took the press, wherever the pointer is by then.
    // Dragging off the row before letting go therefore chooses nothing, neither this row nor the
    // one under the pointer.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && canChoose() && onChoose) {
        onChoose(this);
    }
}

std::vector<UxMenuEntryView*> uxMenuEntryViews(QWidget* context, const std::vector<UxMenuEntry>& entries)
{
    bool leading = false;
    for (const auto& e : entries) {
        // Tests whether the item has a check state at all, not whether it is checked, so an
        // unchecked item also reserves the slot. One such entry reserves it for every row.
        if (const auto* item = std::get_if<UxMenuItem>(&e); item && (item->checked || item->icon)) {
            leading = true;
        } else if (const auto* sub = std::get_if<UxSubmenu>(&e); sub && sub->icon) {
            leading = true;
        }
    }
    std::vector<const UxMenuEntry*> kept;
    for (const auto& e : entries) {
        if (std::holds_alternative<UxProvidedMenuItem>(e)) {
            continue;
        }
        const bool divider = std::holds_alternative<UxMenuDivider>(e);
        // A divider is kept only after a row that is not one, and the loop below trims the end.
        // Divider, A, divider, provided item, divider, B, divider comes out as A, divider, B.
        // Provided items are skipped first, so they cannot hold two dividers apart.
        if (divider && (kept.empty() || std::holds_alternative<UxMenuDivider>(*kept.back()))) {
            continue;
        }
        kept.push_back(&e);
    }
    while (!kept.empty() && std::holds_alternative<UxMenuDivider>(*kept.back())) {
        kept.pop_back();
    }
    std::vector<UxMenuEntryView*> views;
    views.reserve(kept.size());
    for (const auto* e : kept) {
        views.push_back(new UxMenuEntryView(*e, leading, context));
    }
    return views;
}

UxMenuPanel::UxMenuPanel(QWidget* anchor, const std::vector<UxMenuEntry>& entries, QWidget* parent)
    : QWidget(parent), m_anchor(anchor), m_hoverOpen(new QTimer(this))
{
    setObjectName(QStringLiteral("menu"));
    m_hoverOpen->setSingleShot(true);
    m_hoverOpen->setInterval(kHoverOpenMs);
    connect(m_hoverOpen, &QTimer::timeout, this, [this] {
        const auto it = std::find(m_views.begin(), m_views.end(), m_hovered.data());
        // The arrow keys may have moved the highlight while the timer ran; the submenu opens only
        // if its row is still the highlighted one.
        if (m_hovered && !m_closing && int(it - m_views.begin()) == m_highlighted) {
            openSubmenu(m_hovered, false);
        }
    });
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("UxContextMenu"));
    // The rows look up the panel's anchor while they are built, so m_anchor must already be set,
    // as the initializer list does.
    m_views = uxMenuEntryViews(this, entries);
    // All rows get the width of the widest, so it has to be known before the first one is placed.
    int width = kMinRowWidth;
    for (auto* v : m_views) {
        width = std::max(width, v->sizeHint().width());
    }
    int y = kMargin;
    for (auto* v : m_views) {
        const int h = v->sizeHint().height();
        v->setGeometry(kMargin, y, width, h);
        y += h;
        v->onChoose = [this](UxMenuEntryView* view) { choose(view); };
        v->onHover = [this](UxMenuEntryView* view) {
            const auto it = std::find(m_views.begin(), m_views.end(), view);
            highlight(int(it - m_views.begin()));
            m_hovered = view->kind() == UxMenuEntryView::Kind::submenu ? view : nullptr;
            if (m_hovered) {
                // Starting a running timer restarts it, so moving from one submenu row to another
                // waits the full time again. Any other row cancels the wait.
                m_hoverOpen->start();
            } else {
                m_hoverOpen->stop();
            }
        };
    }
    m_fullHeight = y + kMargin;
    resize(width + 2 * kMargin, m_fullHeight);
    // Played once the panel stands in its window, whose settings decide the motion.
    m_animation = new UxMenuAnimation(this, false);
    connect(m_animation, &UxMenuAnimation::valueChanged, this, &UxMenuPanel::reveal);
    // Applies the starting value at once, which may shrink the panel. From here until the
    // animation ends, height() need not be the final height; m_fullHeight is.
    reveal(m_animation->value());
}

UxMenuPanel::~UxMenuPanel()
{
    // A menu torn down with its window still answers its caller.
    m_closed.complete();
}

void UxMenuPanel::reveal(double t)
{
    const int n = int(m_views.size());
    for (int i = 0; i < n; ++i) {
        m_views[size_t(i)]->setOpacity(uxMenuRevealOpacity(i, n, t));
    }
    // The end value takes the stored height without rounding. Before that the height is scaled and
    // never falls below 1: with 200 full and a factor of 0.25 it is 50.
    const int h = t >= 1 ? m_fullHeight : std::max(1, int(std::lround(m_fullHeight * uxMenuRevealHeight(t))));
    if (h != height()) {
        resize(width(), h);
    }
    update();
}

void UxMenuPanel::paintEvent(QPaintEvent*)
{
    ++m_paints;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto palette = ox::OxThemePalette::of(m_anchor ? m_anchor.data() : this);
    const double fade = uxMenuSurfaceFade(m_animation->value());
    auto faded = [fade](ox::OxColor c) {
        QColor q = c.toQColor();
        q.setAlphaF(q.alphaF() * fade);
        return q;
    };
    // Half a pixel inwards puts the 1 wide border on pixel centres, so it stays sharp and is not
    // cut off at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(r, 6, 6);
    p.fillPath(shape, faded(palette.surface));
    p.setPen(QPen(faded(palette.highContrast ? palette.configTileDivider : palette.divider), 1));
    p.drawPath(shape);
}

void UxMenuPanel::highlight(int index)
{
    if (index == m_highlighted) {
        return;
    }
    if (m_highlighted >= 0 && m_highlighted < int(m_views.size())) {
        m_views[size_t(m_highlighted)]->setHighlighted(false);
    }
    m_highlighted = index;
    if (index >= 0 && index < int(m_views.size())) {
        m_views[size_t(index)]->setHighlighted(true);
    }
    // An open submenu belongs to the highlighted row, so it closes once the highlight goes to
    // another row or to none. A negative index is tested first because it must not be used to look
    // up a row.
    if (m_child && (index < 0 || m_views[size_t(index)] != m_child->anchor())) {
        m_child->close();
    }
}

void UxMenuPanel::moveHighlight(int step)
{
    const int n = int(m_views.size());
    int at = m_highlighted;
    for (int tries = 0; tries < n; ++tries) {
        // Wraps at both ends: with 5 rows, going up from 0 gives (0 - 1 + 5) % 5 = 4. Without a
        // highlight it starts at the first or last row. At most n tries are made, so a menu with
        // nothing to choose keeps its highlight and the loop ends.
        at = at < 0 ? (step > 0 ? 0 : n - 1) : (at + step + n) % n;
        if (m_views[size_t(at)]->kind() != UxMenuEntryView::Kind::divider && m_views[size_t(at)]->canChoose()) {
            highlight(at);
            return;
        }
    }
}

void UxMenuPanel::keyPressEvent(QKeyEvent* event)
{
    UxMenuEntryView* current =
        m_highlighted >= 0 && m_highlighted < int(m_views.size()) ? m_views[size_t(m_highlighted)] : nullptr;
    switch (event->key()) {
    case Qt::Key_Down:
        moveHighlight(1);
        break;
    case Qt::Key_Up:
        moveHighlight(-1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (current && current->canChoose()) {
            choose(current);
        }
        break;
    case Qt::Key_Right:
        if (current && current->kind() == UxMenuEntryView::Kind::submenu) {
            openSubmenu(current);
        } else if (onNavigate) {
            onNavigate(1);
        }
        break;
    case Qt::Key_Left:
        // Left backs out of a submenu one level at a time; only a menu without a parent passes the
        // step on to its owner.
        if (m_parentMenu) {
            close();
        } else if (onNavigate) {
            onNavigate(-1);
        }
        break;
    case Qt::Key_Escape:
        close();
        break;
    default:
        // Keys the menu does not take go nowhere else while it has the focus.
        break;
    }
    event->accept();
}

void UxMenuPanel::choose(UxMenuEntryView* view)
{
    if (m_closing) {
        return;  // a release after the press that closed the menu
    }
    if (view->kind() == UxMenuEntryView::Kind::submenu) {
        openSubmenu(view);
        return;
    }
    const UxMenuItem* item = view->item();
    if (!item || !item->canChoose()) {
        return;
    }
    // The action is taken out before closeAll, which schedules this panel for deletion. It runs
    // last, when the menus are hidden and the focus has been handed back, so focus it sets or a
    // window it opens is not disturbed by the closing.
    const auto action = item->onSelected;
    UxContextMenu::closeAll();
    action();
}

void UxMenuPanel::openSubmenu(UxMenuEntryView* view, bool highlightFirst)
{
    // The submenu of this row is already up, so a click after the hover delay does not build a
    // second one.
    if (m_child && m_child->anchor() == view) {
        return;
    }
    const UxSubmenu* sub = view->submenu();
    if (!sub) {
        return;
    }
    static const std::vector<UxMenuEntry> none;
    // The child opens at this panel's right edge, and kMargin higher than the row, which its own
    // top margin makes up for: the first child row lines up with this one unless show() has to
    // move the panel into the window.
    UxContextMenu::Options options;
    options.onNavigate = [this](int step) {
        // Right in a submenu goes on to the bar; Left closes the submenu itself.
        if (onNavigate && step > 0) {
            onNavigate(step);
        }
    };
    options.highlightFirst = highlightFirst;
    (void)UxContextMenu::show(view, sub->enabled ? sub->entries : none,
                              view->mapToGlobal(QPointF(view->width() + kMargin, -kMargin)), options);
    // show() answers only a future, so the new panel is found as the newest open menu, and its
    // anchor confirms that it is the one for this row.
    const auto menus = UxContextMenu::openMenus();
    if (!menus.empty() && menus.back()->anchor() == view) {
        m_child = menus.back();
        m_child->m_parentMenu = this;
    }
}

void UxMenuPanel::close(bool byPress)
{
    if (m_closing) {
        return;
    }
    // Set before anything else, since closing the child, moving the focus and the callbacks below
    // can all lead back here.
    m_closing = true;
    if (m_child) {
        m_child->close(byPress);
    }
    auto& watcher = MenuWatcher::instance();
    // Only a press of the left button alone on the visible anchor counts as a toggle. The press
    // number stored with it ties the memory to this one press.
    if (byPress && watcher.pointerDown && watcher.lastButtons == Qt::LeftButton && m_anchor &&
        m_anchor->isVisible() &&
        QRectF(m_anchor->mapToGlobal(QPointF(0, 0)), QSizeF(m_anchor->size())).contains(watcher.lastPress)) {
        watcher.toggleAnchor = m_anchor;
        watcher.togglePress = watcher.presses;
    }
    // The focus goes back before the menu hides, or Qt would hand it to the next
    // widget in the chain; it stays wherever something else has moved it.
    QWidget* focus = QApplication::focusWidget();
    if (m_returnFocus && (!focus || focus == this || isAncestorOf(focus))) {
        m_returnFocus->setFocus(Qt::PopupFocusReason);
    }
    hide();
    m_closed.complete();
    if (onClosed) {
        // Moved out first, so the callback runs once and does not depend on the member while it
        // runs.
        auto closed = std::move(onClosed);
        closed();
    }
    // Deletion waits for the event loop because close() is often called from a key or mouse
    // handler of this panel or one of its rows.
    deleteLater();
}

model::Future<void> UxContextMenu::show(QWidget* anchor, const std::vector<UxMenuEntry>& entries,
                                        QPointF globalPosition, Options options)
{
    auto& watcher = MenuWatcher::instance();
    // If press 7 on the anchor closed its menu, a show() for that anchor during press 7 opens
    // nothing and answers a finished future. By press 8 the numbers differ and the menu opens
    // again.
    const QPointer<QWidget> toggled = std::exchange(watcher.toggleAnchor, nullptr);
    if (!anchor || (toggled == anchor && watcher.togglePress == watcher.presses)) {
        return model::Future<void>::ready();
    }
    auto* host = ox::OverlayHost::of(anchor);
    QWidget* window = host->window();
    auto* panel = new UxMenuPanel(anchor, entries);
    panel->onNavigate = std::move(options.onNavigate);
    // Read before the panel takes the focus below. For a submenu this is normally the parent
    // panel, so closing level by level returns the focus step by step.
    panel->m_returnFocus = options.returnFocus ? options.returnFocus.data() : QApplication::focusWidget();
    QPoint at = window->mapFromGlobal(globalPosition).toPoint();
    at.setX(std::max(0, std::min(at.x(), window->width() - panel->width())));
    // Uses the full height, as the panel may still be shrunk for its animation. In a window 600
    // high, a menu of 200 asked for at 550 moves up to 400; one taller than the window starts at
    // 0.
    at.setY(std::max(0, std::min(at.y(), window->height() - panel->m_fullHeight)));
    panel->move(at);
    host->insertEntry(panel);
    panel->m_animation->play();
    watcher.open.emplace_back(panel);
    std::erase_if(watcher.open, [](const QPointer<UxMenuPanel>& p) { return !p || p->isClosing(); });
    if (options.highlightFirst) {
        panel->moveHighlight(1);
    }
    auto closed = panel->m_closed.future();
    // The focus moves at once: keys typed ahead, which a busy window reads in one
    // batch with the one that opened the menu, go on into it instead of to the
    // widget below. Once the opening event is done the menu takes the focus back
    // if it went elsewhere meanwhile, but never from a menu opened after it.
    panel->setFocus(Qt::PopupFocusReason);
    QPointer<UxMenuPanel> guard = panel;
    QMetaObject::invokeMethod(
        panel,
        [guard]() {
            // The menu may have closed before the queued call runs, while its panel still waits
            // for deletion.
            if (!guard || guard->isClosing()) {
                return;
            }
            for (const QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
                if (qobject_cast<const UxMenuPanel*>(w)) {
                    return;
                }
            }
            guard->setFocus(Qt::PopupFocusReason);
        },
        Qt::QueuedConnection);
    return closed;
}

std::vector<UxMenuPanel*> UxContextMenu::openMenus()
{
    return MenuWatcher::instance().openMenus();
}

void UxContextMenu::closeAll()
{
    // Works on a copy of the list, since closing runs callbacks that may open menus and change the
    // watcher's own.
    auto menus = openMenus();
    for (auto it = menus.rbegin(); it != menus.rend(); ++it) {
        (*it)->close();
    }
}

} // namespace pellavo::ux
