/*
 * Shows a long list through a small set of row widgets and lets the user reorder it by pointer,
 * key or accessibility action. layoutRows() builds the rows in view, recycles the others and ends
 * in placeOverlays(), so all scrolling passes through it. Rows forward their mouse events to the
 * list, which holds the press, drag and focus state by index. A drag runs from startDrag() through
 * pointer moves and clock ticks to drop(), or to endDrag() when cancelled. The data belongs to the
 * owner: the list reports a move by onReorder and shows it once setProps() is called.
 */
#include "ux_kit/lists/ux_reorderable_list.h"

#include "ox_kit/base/banded_paint.h"
#include "ox_kit/base/kit_accessibility.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/base/kit_input.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/scroll/ux_scrollbar.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace pellavo::ux {

namespace {

class RowAccessible : public QAccessibleWidget {
public:
    explicit RowAccessible(UxReorderableRow* row) : QAccessibleWidget(row, QAccessible::ListItem) {}

    QString text(QAccessible::Text t) const override
    {
        // The index is read at each query because a recycled row stands for different items over
        // time.
        auto* r = static_cast<UxReorderableRow*>(widget());
        if (t == QAccessible::Name && r->list()->props().itemLabel) {
            return r->list()->props().itemLabel(r->index);
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        auto* r = static_cast<UxReorderableRow*>(widget());
        // Rows never hold the keyboard focus; the list does. The row at its focused index is
        // reported as focused so that screen readers follow the arrow keys.
        s.focused = r->list()->hasFocus() && r->list()->focusedIndex() == r->index;
        return s;
    }
    QStringList actionNames() const override
    {
        auto* r = static_cast<UxReorderableRow*>(widget());
        QStringList names;
        for (const auto& a : r->list()->moveActions(r->index)) {
            names << a.label;
        }
        return names;
    }
    void doAction(const QString& name) override
    {
        auto* r = static_cast<UxReorderableRow*>(widget());
        // The labels serve as action names, so this looks through the same list that actionNames()
        // was made from. A name that no longer applies, such as moving up from the first place,
        // matches nothing and is dropped.
        for (const auto& a : r->list()->moveActions(r->index)) {
            if (a.label == name) {
                r->list()->move(r->index, a.to);
                return;
            }
        }
    }
};

void registerRowAccessible()
{
    // Runs once per process; later lists find the factory already registered.
    static const bool once = [] {
        ox::registerKitAccessible(UxReorderableRow::staticMetaObject,
                                  [](QObject* o) { return new RowAccessible(static_cast<UxReorderableRow*>(o)); });
        return true;
    }();
    (void)once;
}

class Indicator : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The palette is looked up at each paint, so the line takes the current colours without
        // being told of a theme change.
        const ox::OxThemePalette palette = ox::OxThemePalette::of(this, false);
        QPainter(this).fillRect(rect(), (palette.highContrast ? palette.foreground : palette.accent).toQColor());
    }
};

class DraggedCopy : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ox::OxThemePalette palette = ox::OxThemePalette::of(this, false);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen((palette.highContrast ? palette.configTileDivider : palette.divider).toQColor(), 1));
        p.setBrush(palette.surfaceMuted.toQColor());
        // A pen 1 wide is centred on its path; the half-pixel inset puts the border on whole
        // pixels inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
};

} // namespace

UxReorderableRow::UxReorderableRow(UxReorderableList* list, QWidget* parent) : QWidget(parent), m_list(list)
{
    // A click or Tab must leave the focus with the list, whose key handler works on the focused
    // index.
    setFocusPolicy(Qt::NoFocus);
}

void UxReorderableRow::paintEvent(QPaintEvent*)
{
    if (m_list->hasFocus() && m_list->focusedIndex() == index && UxFocusVisibility::isKeyboard()) {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintUxFocusRing(p, QRectF(rect()), uxFocusRingDecoration(this, 4));
    }
}

void UxReorderableRow::resizeEvent(QResizeEvent*)
{
    // A row has no content when the builder is missing or returned null.
    if (content) {
        content->setGeometry(rect());
        content->lower();
    }
}

void UxReorderableRow::mousePressEvent(QMouseEvent* event)
{
    // Press, move and release are judged by the list, since this widget may be given another index
    // before the gesture ends.
    m_list->rowPressed(this, event);
}

void UxReorderableRow::mouseMoveEvent(QMouseEvent* event)
{
    m_list->rowMoved(this, event);
}

void UxReorderableRow::mouseReleaseEvent(QMouseEvent* event)
{
    m_list->rowReleased(this, event);
}

UxReorderableList::UxReorderableList(Props props, QWidget* parent)
    : QAbstractScrollArea(parent), m_props(std::move(props))
{
    // Made here, once every member is set: the viewport hears of its new children.
    m_indicator = new Indicator(viewport());
    m_copy = new DraggedCopy(viewport());
    // Must come before layoutRows() makes the first rows, so that their nodes come from this
    // factory.
    registerRowAccessible();
    (void)ox::KitInput::instance();
    setObjectName(QStringLiteral("UxReorderableList"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(m_props.semanticLabel);
    viewport()->setAutoFillBackground(false);
    m_indicator->setObjectName(QStringLiteral("UxReorderableList.indicator"));
    // Neither overlay may take the pointer, or it would hide the rows beneath from presses and
    // moves.
    m_indicator->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_indicator->hide();
    m_copy->setObjectName(QStringLiteral("UxReorderableList.dragged"));
    m_copy->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* shadow = new QGraphicsDropShadowEffect(m_copy);
    shadow->setOffset(0, 2);
    shadow->setBlurRadius(8);
    shadow->setColor(ox::OxThemePalette::of(this, false).foreground.withAlpha(0.12).toQColor());
    m_copy->setGraphicsEffect(shadow);
    m_copy->hide();
    UxScrollbar::attach(this);
    // The range comes first because it clamps the offset from which the rows are laid out.
    updateRange();
    layoutRows();
}

UxReorderableList::~UxReorderableList()
{
    // The list may go away in the middle of a drag; this gives back the mouse grab, the
    // application-wide filter and the ticker.
    endDrag();
}

void UxReorderableList::setProps(Props props)
{
    m_props = std::move(props);
    setAccessibleName(m_props.semanticLabel);
    const int count = m_props.itemCount;
    // Keeps the focus on an existing row: with row 4 focused and three items left it moves to row
    // 2, and an empty list has no focused row.
    if (m_focused && *m_focused >= count) {
        m_focused = count > 0 ? std::optional<int>(count - 1) : std::nullopt;
    }
    // A drag survives new props as long as its index still exists.
    if (m_dragging && *m_dragging >= count) {
        endDrag();
    }
    // The owner's data may have changed: every row is built anew.
    for (auto& [i, row] : m_rows) {
        delete row->content;
        row->hide();
        m_spare.push_back(row);
    }
    // Emptied before the range is updated: a shrinking range can move the scroll bar, which lays
    // out rows at once and must not find the old ones.
    m_rows.clear();
    updateRange();
    layoutRows();
}

void UxReorderableList::updateRange()
{
    const double content = m_props.itemCount * m_props.itemExtent;
    QScrollBar* bar = verticalScrollBar();
    // Rounded up so that the last fraction of a pixel can be reached. Ten rows of 30 in a viewport
    // of 200 give a range of 0 to 100; content shorter than the viewport gives 0.
    bar->setRange(0, static_cast<int>(std::max(0.0, std::ceil(content - viewport()->height()))));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(static_cast<int>(m_props.itemExtent));
    m_offset = std::clamp(m_offset, 0.0, double(bar->maximum()));
}

void UxReorderableList::setOffset(double offset)
{
    QScrollBar* bar = verticalScrollBar();
    offset = std::clamp(offset, double(bar->minimum()), double(std::max(bar->minimum(), bar->maximum())));
    if (offset == m_offset) {
        return;
    }
    // The exact offset is kept here while the scroll bar holds a rounded one. Slow scrolling by
    // fractions of a pixel per tick would otherwise be rounded away.
    m_offset = offset;
    // An unblocked change would reach scrollContentsBy(), which replaces the offset with the bar's
    // whole number. With the signals blocked, the rows and the overlay scroll bar have to be
    // refreshed by hand below.
    const QSignalBlocker block(bar);
    bar->setValue(static_cast<int>(std::lround(offset)));
    layoutRows();
    if (auto* sb = UxScrollbar::of(this)) {
        sb->update();
    }
}

void UxReorderableList::scrollContentsBy(int, int)
{
    // The deltas are not needed: rows are placed from the absolute offset, so moves of the bar
    // cannot add up errors.
    m_offset = verticalScrollBar()->value();
    layoutRows();
}

void UxReorderableList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateRange();
    layoutRows();
}

UxReorderableRow* UxReorderableList::row(int index) const
{
    const auto it = m_rows.find(index);
    return it == m_rows.end() ? nullptr : it->second;
}

void UxReorderableList::layoutRows()
{
    const double extent = m_props.itemExtent;
    const int h = viewport()->height();
    int first = 0;
    // With no items or no row height the range stays empty: the rows present are all retired and
    // none is built.
    int last = -1;
    if (m_props.itemCount > 0 && extent > 0) {
        first = std::clamp(static_cast<int>(std::floor(m_offset / extent)), 0, m_props.itemCount - 1);
        // With rows 30 high, offset 45 and height 105, first is floor(1.5) = 1 and last is
        // ceil(150 / 30) - 1 = 4. Row 5 starts exactly at the lower edge and is left out.
        last = std::clamp(static_cast<int>(std::ceil((m_offset + h) / extent)) - 1, first, m_props.itemCount - 1);
    }
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (it->first >= first && it->first <= last) {
            ++it;
            continue;
        }
        UxReorderableRow* r = it->second;
        if (r->content) {
            // A row that holds the pointer's grab keeps living until the drag ends.
            r->content->hide();
            r->content->deleteLater();
        }
        r->hide();
        // The row widget is hidden and kept for reuse, not deleted; just its content goes.
        m_spare.push_back(r);
        it = m_rows.erase(it);
    }
    for (int i = first; i <= last; ++i) {
        UxReorderableRow* r = row(i);
        if (!r) {
            if (!m_spare.empty()) {
                r = m_spare.back();
                m_spare.pop_back();
            } else {
                r = new UxReorderableRow(this, viewport());
            }
            // Set before anything asks the row who it is: painting, the mouse handlers and the
            // accessibility node all go by this index.
            r->index = i;
            r->content = m_props.itemBuilder ? m_props.itemBuilder(*this, i, {}) : nullptr;
            if (r->content) {
                r->content->setParent(r);
                r->content->show();
            }
            m_rows.emplace(i, r);
        }
        const bool faded = m_dragging == i;
        // The effect is exchanged when the faded state differs from what the row has, not on every
        // layout. A recycled row loses its fade here too, as setting a null effect deletes the old
        // one.
        if (faded != (r->graphicsEffect() != nullptr)) {
            ox::BandedOpacityEffect* fade = nullptr;
            if (faded) {
                fade = new ox::BandedOpacityEffect(r);
                fade->setOpacity(kDraggedOpacity);
            }
            r->setGraphicsEffect(fade);
        }
        // Fractional edges are rounded outwards, so neighbours may overlap by a pixel but leave no
        // gap: a row from 10.4 to 40.4 covers 10 to 41.
        r->setGeometry(QRectF(0, i * extent - m_offset, viewport()->width(), extent).toAlignedRect());
        // A reused row keeps its size and hears no resize: its new content is placed here.
        if (r->content && r->content->geometry() != r->rect()) {
            r->content->setGeometry(r->rect());
            r->content->lower();
        }
        r->show();
        r->update();
    }
    // Comes last because new row widgets are stacked on top; the overlays have to be raised above
    // them again.
    placeOverlays();
}

int UxReorderableList::insertionSlot() const
{
    // Slots are the gaps between rows, from 0 before the first to itemCount after the last.
    // Rounding picks the nearer gap: pointer at 40, offset 60 and rows of 30 give 100 / 30 = 3.33,
    // so slot 3, the gap above row 3. From the middle of that row on it would be slot 4.
    const double s = std::round((m_pointerY + m_offset) / m_props.itemExtent);
    return static_cast<int>(std::clamp(s, 0.0, double(m_props.itemCount)));
}

bool UxReorderableList::indicatorVisible() const
{
    if (!m_dragging) {
        return false;
    }
    const int s = insertionSlot();
    // The gaps directly above and below the dragged row both leave it where it is, so no line is
    // shown for them.
    return s != *m_dragging && s != *m_dragging + 1;
}

void UxReorderableList::placeOverlays()
{
    if (!m_dragging) {
        m_indicator->hide();
        m_copy->hide();
        return;
    }
    const int w = viewport()->width();
    if (indicatorVisible()) {
        // The line is 2 high and starts 1 above the gap, so it is centred on the border between
        // two rows.
        m_indicator->setGeometry(QRectF(0, insertionSlot() * m_props.itemExtent - m_offset - 1, w, 2).toAlignedRect());
        m_indicator->show();
        m_indicator->raise();
    } else {
        m_indicator->hide();
    }
    // Taking off the grab offset keeps the same spot of the copy under the pointer throughout the
    // drag.
    m_copy->setGeometry(QRectF(0, m_pointerY - m_grabOffset, w, m_props.itemExtent).toAlignedRect());
    if (m_copyContent) {
        m_copyContent->setGeometry(m_copy->rect());
    }
    m_copy->show();
    // Raised after the indicator, so the copy covers the line where they meet.
    m_copy->raise();
}

int UxReorderableList::pageSize() const
{
    // One row fewer than fit whole, so a page step keeps a row in common: height 200 with rows of
    // 30 fits 6 and moves by 5. A very low viewport still moves by 1.
    return std::max(1, static_cast<int>(std::floor(viewport()->height() / m_props.itemExtent)) - 1);
}

std::vector<UxReorderableList::MoveAction> UxReorderableList::moveActions(int index) const
{
    const auto texts = desktopOxLocalizationsOf(this);
    const int count = m_props.itemCount;
    std::vector<MoveAction> out;
    if (index > 0) {
        out.push_back({texts->reorderMoveUp(), index - 1});
    }
    if (index < count - 1) {
        out.push_back({texts->reorderMoveDown(), index + 1});
    }
    // The moves to either end are offered when they differ from a single step. The middle row of
    // three gets just up and down; the first gets down and to the end.
    if (index > 1) {
        out.push_back({texts->reorderMoveToStart(), 0});
    }
    if (index < count - 2) {
        out.push_back({texts->reorderMoveToEnd(), count - 1});
    }
    return out;
}

void UxReorderableList::move(int from, int to)
{
    // The target is the item's final index, not a slot. A target outside the list does nothing,
    // which lets callers pass index - 1 or + 1 unchecked.
    if (to == from || to < 0 || to >= m_props.itemCount) {
        return;
    }
    if (m_props.onReorder) {
        m_props.onReorder(from, to);
    }
    // After the callback, in which the owner may already have set the new props, so the row is
    // scrolled into view against the new content.
    focusRow(to);
}

void UxReorderableList::focusRow(int index)
{
    m_focused = index;
    const double top = index * m_props.itemExtent;
    const double bottom = top + m_props.itemExtent;
    // Scrolls no further than needed: a row above the view is put at its top, one below at its
    // bottom, and a visible row does not move the list.
    if (top < m_offset) {
        setOffset(top);
    } else if (bottom > m_offset + viewport()->height()) {
        setOffset(bottom - viewport()->height());
    }
    // The row that had the focus must lose its ring as well, so all of them are repainted.
    for (auto& [i, r] : m_rows) {
        r->update();
    }
}

// ---- pointer ----

void UxReorderableList::rowPressed(UxReorderableRow* row, QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton) {
        return;
    }
    m_pressIndex = row->index;
    m_pressAt = event->globalPosition();
    // Remembers which press this was: rowMoved() starts no drag once the application's press count
    // has changed.
    m_pressId = ox::KitInput::instance().pressCount();
}

void UxReorderableList::rowMoved(UxReorderableRow* row, QMouseEvent* event)
{
    (void)row;
    event->accept();
    // Taken from the global position, because the row that receives the event can itself move
    // while the list scrolls.
    const double y = viewport()->mapFromGlobal(event->globalPosition()).y();
    if (m_dragging) {
        m_pointerY = y;
        placeOverlays();
        return;
    }
    // The vertical drag starts once the pointer has moved more than a pixel up or down.
    if (m_pressIndex && std::abs(event->globalPosition().y() - m_pressAt.y()) > 1
        && m_pressId == ox::KitInput::instance().pressCount()) {
        const int index = *m_pressIndex;
        m_pressIndex.reset();
        startDrag(index, y);
    }
}

void UxReorderableList::rowReleased(UxReorderableRow* row, QMouseEvent* event)
{
    (void)row;
    event->accept();
    if (m_dragging) {
        m_pointerY = viewport()->mapFromGlobal(event->globalPosition()).y();
        drop();
        return;
    }
    // No drag began, so this is a tap, even if the pointer strayed sideways.
    if (m_pressIndex) {
        const int index = *m_pressIndex;
        m_pressIndex.reset();
        tapped(index);
    }
}

void UxReorderableList::tapped(int index)
{
    setFocus(Qt::MouseFocusReason);
    const int64_t now = ox::KitClock::shared().now();
    // Two taps activate when they hit the same index within kDoubleClickMs on the kit clock. The
    // memory is cleared afterwards, so a third quick tap starts a new pair instead of activating
    // again.
    if (m_lastTapIndex == index && m_lastTapTime && now - *m_lastTapTime <= kDoubleClickMs) {
        m_lastTapIndex.reset();
        m_lastTapTime.reset();
        focusRow(index);
        if (m_props.onActivate) {
            m_props.onActivate(index);
        }
        return;
    }
    m_lastTapIndex = index;
    m_lastTapTime = now;
    focusRow(index);
}

void UxReorderableList::startDrag(int index, double y)
{
    m_dragging = index;
    m_pointerY = y;
    // Measured from the row's top at the current pointer, so the copy first appears exactly over
    // its row. With y = 85, offset 50 and row 4 of height 30 it is 135 - 120 = 15, and the copy's
    // top is 85 - 15 = 70, just where the row is.
    m_grabOffset = y + m_offset - index * m_props.itemExtent;
    m_focused = index;
    // A tap before the drag must not pair with one after it.
    m_lastTapIndex.reset();
    setFocus(Qt::MouseFocusReason);
    // The pressed row may scroll away and be reused: the viewport takes the pointer.
    viewport()->grabMouse();
    if (!m_keyFilter) {
        // Watches the whole application, so Escape ends the drag whichever widget the key is sent
        // to.
        qApp->installEventFilter(this);
        m_keyFilter = true;
    }
    delete m_copyContent;
    // The item is built a second time: the original stays in its row, faded, while this one
    // travels with the pointer.
    m_copyContent = m_props.itemBuilder ? m_props.itemBuilder(*this, index, {}) : nullptr;
    if (m_copyContent) {
        m_copyContent->setParent(m_copy);
        m_copyContent->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_copyContent->setObjectName(QString());
        m_copyContent->show();
    }
    m_copy->setAccessibleName(QString());
    m_lastTick = 0;
    auto& clock = ox::KitClock::shared();
    if (!m_ticker) {
        m_tickStart = clock.now();
        m_ticker = clock.addTicker(this, [this](int64_t now) { tick(now); });
    }
    // Fades the dragged row and shows the overlays, now that the drag state is complete.
    layoutRows();
}

void UxReorderableList::tick(int64_t now)
{
    const int64_t elapsed = now - m_tickStart;
    const double dt = static_cast<double>(elapsed - m_lastTick) / 1000.0;
    // Advanced even when nothing scrolls. Otherwise the time spent in the middle would count as
    // one huge step when the pointer enters an edge zone.
    m_lastTick = elapsed;
    if (!m_dragging) {
        return;
    }
    const double h = viewport()->height();
    const double y = m_pointerY;
    double v = 0;
    if (y < kEdgeZone) {
        // The speed grows with the depth in the zone: at its border it is 0, halfway in half of
        // kMaxSpeed. Beyond the viewport's edge the clamp holds it at the full speed.
        v = -kMaxSpeed * std::clamp((kEdgeZone - y) / kEdgeZone, 0.0, 1.0);
    } else if (y > h - kEdgeZone) {
        v = kMaxSpeed * std::clamp((y - (h - kEdgeZone)) / kEdgeZone, 0.0, 1.0);
    } else {
        return;
    }
    // Speed is per second and the tick's time is already in seconds, so a 16 ms tick moves by
    // 0.016 of the speed. setOffset() stops at both ends of the list.
    setOffset(m_offset + v * dt);
    placeOverlays();
}

void UxReorderableList::drop()
{
    const int s = insertionSlot();
    const int from = *m_dragging;
    // Turns the slot into a final index: taking the row out shifts the gaps after it down by one.
    // Dragging row 2 to slot 5 gives index 4, to slot 3 gives 2, which is no move, and to slot 0
    // gives 0.
    const int target = s > from ? s - 1 : s;
    // The drag is over before the owner hears of the move, so a setProps() from onReorder finds no
    // drag state. The source index and slot were read beforehand because this resets m_dragging.
    endDrag();
    if (target != from && target >= 0 && target < m_props.itemCount) {
        if (m_props.onReorder) {
            m_props.onReorder(from, target);
        }
        m_focused = target;
        for (auto& [i, r] : m_rows) {
            r->update();
        }
    }
}

void UxReorderableList::endDrag()
{
    // Each part is undone under its own test, so this may be called with no drag running, as the
    // destructor does.
    m_pressIndex.reset();
    if (QWidget::mouseGrabber() == viewport()) {
        viewport()->releaseMouse();
    }
    if (m_keyFilter) {
        qApp->removeEventFilter(this);
        m_keyFilter = false;
    }
    if (m_ticker) {
        ox::KitClock::shared().removeTicker(m_ticker);
        m_ticker = 0;
    }
    if (m_dragging) {
        // Reset before the layout, which then takes the fade off the row and hides the overlays.
        m_dragging.reset();
        delete m_copyContent;
        layoutRows();
    }
}

bool UxReorderableList::viewportEvent(QEvent* event)
{
    // With the mouse grabbed, moves and the release arrive here and not at a row. They are
    // consumed, and the end of the drag takes the same path as in rowReleased().
    if (m_dragging && (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        m_pointerY = viewport()->mapFromGlobal(mouse->globalPosition()).y();
        if (event->type() == QEvent::MouseButtonRelease) {
            drop();
        } else {
            placeOverlays();
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

bool UxReorderableList::eventFilter(QObject* watched, QEvent* event)
{
    if (m_dragging && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Ends the drag without reporting a move. Returning true stops the key here, so a window
        // that closes on Escape does not see it.
        endDrag();
        return true;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

// ---- keyboard ----

void UxReorderableList::focusInEvent(QFocusEvent* event)
{
    m_hasFocus = true;
    QAbstractScrollArea::focusInEvent(event);
    // The ring is painted by the rows, which get no focus event of their own.
    for (auto& [i, r] : m_rows) {
        r->update();
    }
}

void UxReorderableList::focusOutEvent(QFocusEvent* event)
{
    m_hasFocus = false;
    QAbstractScrollArea::focusOutEvent(event);
    for (auto& [i, r] : m_rows) {
        r->update();
    }
}

void UxReorderableList::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers m = event->modifiers();
    const int count = m_props.itemCount;
    // Control and Meta combinations are left to the parents, as is every key while the list is
    // empty; the index arithmetic below relies on at least one item.
    if ((m & (Qt::ControlModifier | Qt::MetaModifier)) || count == 0) {
        event->ignore();
        return;
    }
    const int key = event->key();
    if (m & Qt::AltModifier) {
        if (m_focused && (key == Qt::Key_Up || key == Qt::Key_Down)) {
            // At either end move() does nothing, yet the key counts as handled.
            move(*m_focused, *m_focused + (key == Qt::Key_Up ? -1 : 1));
            event->accept();
            return;
        }
        event->ignore();
        return;
    }
    const int last = count - 1;
    const std::optional<int> f = m_focused;
    std::optional<int> next;
    switch (key) {
    case Qt::Key_Down:
        // With no row focused yet, the first arrow key in either direction lands on row 0.
        next = f ? std::min(*f + 1, last) : 0;
        break;
    case Qt::Key_Up:
        next = f ? std::max(*f - 1, 0) : 0;
        break;
    case Qt::Key_Home:
        next = 0;
        break;
    case Qt::Key_End:
        next = last;
        break;
    case Qt::Key_PageDown:
        // Starting from -1 makes the first press land a page in: a page size of 5 gives row 4.
        // With a focused row it moves by the full page, at most to the last row.
        next = std::min(last, f.value_or(-1) + pageSize());
        break;
    case Qt::Key_PageUp:
        next = std::max(0, f.value_or(0) - pageSize());
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (f && event->isAutoRepeat()) {
            event->accept();  // a held Enter activates once
            return;
        }
        if (f && m_props.onActivate) {
            m_props.onActivate(*f);
            event->accept();
            return;
        }
        // Without a focused row or a handler the key goes on to the parent, which may have its own
        // use for Enter.
        event->ignore();
        return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (f && m_props.onDelete) {
            // The list keeps its rows and focus as they are; if the owner removes the item,
            // setProps() brings the focused index back into range.
            m_props.onDelete(*f);
            event->accept();
            return;
        }
        event->ignore();
        return;
    default:
        event->ignore();
        return;
    }
    focusRow(*next);
    event->accept();
}

} // namespace pellavo::ux
