/*
 * Draws the slide thumbnails in a scroll area and connects it to the controller, the input
 * handling and a feed of rendered pictures. Controller changes pass through a snapshot, so the
 * list is laid out again only when the order, slide size or marks differ; selection changes just
 * repaint. relayout() sets the geometry, scroll range and feed, and painting, hit tests and
 * revealing all read that geometry. Mouse positions gain the scroll offset before they reach the
 * input object, while frames, marks and the drag label are in viewport coordinates. The view owns
 * its listeners and feed and lets go of them when destroyed.
 */
#include "desktop/features/slide_panel/slide_collection_view.h"

#include "core/slides/slide_thumbnail_feed.h"
#include "desktop/features/slide_panel/slide_collection_accessible.h"
#include "desktop/features/slide_panel/slide_menus.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "ox_kit/base/modifier_keys.h"
#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/scope/component_ox_scope.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/menu/ux_context_menu.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <cmath>

namespace pellavo::desktop {

namespace {

// Every secondary press of any collection, and the one that last opened a menu.
uint64_t s_secondaryPresses = 0;
// Presses are numbered from 1, so 0 here means that none has been handled. The counters are shared
// by all views, which keeps one press from opening a menu twice.
uint64_t s_lastHandledPress = 0;

constexpr double kMarkSize = 12;
constexpr double kMarkGap = 2;

// A slide without a visual transition still counts when it advances by time or does not advance on
// a click.
bool showsTransition(const model::Slide& slide)
{
    const auto& t = slide.transition();
    return t && (t->type != QLatin1String("none") || t->advanceAfterMs || !t->advanceOnClick);
}

} // namespace

SlideCollectionView::SlideCollectionView(SlidePanelController& controller, SlideCollectionLayout layout,
                                         FeedFactory feeds, QWidget* parent)
    : QAbstractScrollArea(parent), m_controller(controller), m_layout(layout), m_feeds(std::move(feeds)),
      m_input(controller)
{
    installSlideCollectionAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Moves then arrive only while a button is down, so the input object never sees plain
    // hovering.
    viewport()->setMouseTracking(false);
    m_autoScroll.setInterval(16);
    connect(&m_autoScroll, &QTimer::timeout, this, &SlideCollectionView::autoScroll);
    // The snapshot must exist before the listener below compares against it.
    m_shown = shownNow();
    m_controllerListener = m_controller.addListener([this] {
        Shown now = shownNow();
        if (now == m_shown)
            return;
        m_shown = std::move(now);
        relayout();
        viewport()->update();
    });
    // Selection has no part in cell sizes or order, so a repaint is enough.
    m_selectionListener = m_controller.selection().addListener([this] { viewport()->update(); });
    m_currentListener = m_controller.current().addListener([this] {
        if (const auto& id = m_controller.currentSlideId())
            reveal(*id);
    });
}

// The callbacks capture this view, so they have to leave the controller before it goes. The
// controller must outlive the view, as it is still used here.
SlideCollectionView::~SlideCollectionView()
{
    m_autoScroll.stop();
    m_controller.removeListener(m_controllerListener);
    m_controller.selection().removeListener(m_selectionListener);
    m_controller.current().removeListener(m_currentListener);
    if (m_feed)
        m_feed->dispose();
}

// Collects what the layout and the marks depend on, for comparison with the previous state. The
// marks are bits, 1 for hidden, 2 for a transition and 4 for effects, so a hidden slide with
// effects gives 5. A slide that is not found gives 0 and keeps its place, so marks and order stay
// the same length.
SlideCollectionView::Shown SlideCollectionView::shownNow() const
{
    Shown shown;
    shown.order = m_controller.slideIds();
    const model::Presentation& deck = m_controller.document().current();
    const model::SlideSize& size = deck.require<model::DocumentRoot>(model::DocumentRoot::rootId())->slideSize();
    shown.width = size.width;
    shown.height = size.height;
    shown.marks.reserve(size_t(shown.order.size()));
    for (const QString& id : shown.order) {
        const auto slide = deck.find<model::Slide>(id);
        shown.marks.push_back(!slide ? 0
                                     : uint8_t((slide->hidden() ? 1 : 0) | (showsTransition(*slide) ? 2 : 0)
                                               | (slide->timeline()->effects.empty() ? 0 : 4)));
    }
    return shown;
}

QPointF SlideCollectionView::contentOf(QPointF local) const
{
    return local + QPointF(0, verticalScrollBar()->value());
}

void SlideCollectionView::relayout()
{
    const model::SlideSize& size =
        m_controller.document().current().require<model::DocumentRoot>(model::DocumentRoot::rootId())->slideSize();
    const double aspect = SlideCollectionGeometry::aspectOf(size.width, size.height);
    const int count = int(m_controller.slideIds().size());
    const int height = viewport()->height();
    // The scroll bar takes its width from the list, and a narrower list is shorter:
    // laid out beside the bar only when the whole width does not fit, and the bar
    // kept then even where the narrower list would fit, its showing or hiding never
    // undoes itself (which made every turn of the event loop lay the list out again).
    const int whole = contentsRect().width();
    SlideCollectionGeometry next = SlideCollectionGeometry::compute(m_layout, whole, aspect);
    int range = 0;
    if (int(std::ceil(next.contentHeight(count))) > height) {
        next = SlideCollectionGeometry::compute(m_layout, whole - verticalScrollBar()->sizeHint().width(), aspect);
        // The range stays at least 1, since a range of 0 would hide the bar. If the list is 405
        // high at full width and 396 beside the bar, in a viewport of 400, the result is 1 and not
        // -4.
        range = std::max(1, int(std::ceil(next.contentHeight(count))) - height);
    }
    const bool moved = !(next == m_geometry);
    // Has to come before the range is set: a smaller range can change the scroll value, which
    // leads to scrollContentsBy() and from there to a visible range taken from this geometry.
    m_geometry = next;
    verticalScrollBar()->setRange(0, range);
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(int(m_geometry.rowExtent / 2) + 1);

    // One feed per step of thumbnail width in device pixels; the old one goes.
    const double dpr = devicePixelRatioF();
    // Rounding up asks for pictures at least as wide as the thumbnail, and small changes of width
    // within one step keep the feed with everything it has rendered.
    const int pixelWidth = std::max(feedStep, int(std::ceil(m_geometry.thumbWidth * dpr / feedStep)) * feedStep);
    if (m_feeds && (!m_feed || m_feed->width() != pixelWidth)) {
        if (m_feed)
            m_feed->dispose();
        // The factory may return nothing. Cells are then painted blank, and the next layout asks
        // again.
        m_feed = m_feeds(pixelWidth);
        if (m_feed)
            m_feedListener = m_feed->addListener([this] { viewport()->update(); });
    }
    // With a feed the visible slides are passed on even when the geometry is unchanged, because a
    // reordering changes which slides sit in the same rows.
    if (moved || m_feed)
        prioritize();
}

void SlideCollectionView::prioritize()
{
    if (m_feed)
        m_feed->thumbnails().setVisible(visibleIds());
}

QStringList SlideCollectionView::visibleIds() const
{
    const QStringList order = m_controller.slideIds();
    const auto [first, end] =
        m_geometry.visibleRange(verticalScrollBar()->value(), viewport()->height(), int(order.size()));
    return order.mid(first, end - first);
}

// Does nothing for an unknown slide or before the first layout, when the row extent is still zero.
// Setting the bar's value does the rest, through scrollContentsBy().
void SlideCollectionView::reveal(const QString& slideId)
{
    const int index = int(m_controller.slideIds().indexOf(slideId));
    if (index < 0 || m_geometry.rowExtent <= 0)
        return;
    if (const auto target = m_geometry.revealOffset(index, verticalScrollBar()->value(), viewport()->height(),
                                                    verticalScrollBar()->maximum()))
        verticalScrollBar()->setValue(int(std::lround(*target)));
}

void SlideCollectionView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

// No pixels are shifted: painting subtracts the scroll value itself, so the viewport is redrawn
// and the feed learns which slides are now in view.
void SlideCollectionView::scrollContentsBy(int, int)
{
    prioritize();
    viewport()->update();
}

// The thumbnail's frame in viewport coordinates. In the strip it starts to the right of the number
// column, while in the grid it fills the cell's width.
QRectF SlideCollectionView::frameRect(int index) const
{
    const QPointF origin = m_geometry.cellOrigin(index) - QPointF(0, verticalScrollBar()->value());
    const bool grid = m_layout == SlideCollectionLayout::grid;
    return {origin + QPointF(grid ? 0 : SlideCollectionGeometry::numberColumn, 0),
            QSizeF(m_geometry.thumbWidth, m_geometry.thumbHeight)};
}

QRectF SlideCollectionView::numberRect(int index) const
{
    const QRectF frame = frameRect(index);
    // The 4 of space and the line of 14 make up the 18 that the grid's row extent reserves besides
    // the 16 between rows.
    if (m_layout == SlideCollectionLayout::grid)
        return {frame.left(), frame.bottom() + 4, frame.width(), 14};
    return {frame.left() - SlideCollectionGeometry::numberColumn, frame.top(), SlideCollectionGeometry::numberColumn,
            18};
}

// Painting and tooltips both take the boxes from here, so a tooltip answers exactly where its icon
// is drawn. The marks are collected first because in the grid their number decides where the first
// one starts.
std::vector<SlideMark> SlideCollectionView::marksOf(int index) const
{
    const QStringList order = m_controller.slideIds();
    if (index < 0 || index >= order.size())
        return {};
    const auto slide = m_controller.document().current().find<model::Slide>(order[index]);
    if (!slide)
        return {};
    const auto texts = appTextsOf(this);
    std::vector<SlideMark> marks;
    if (slide->hidden())
        marks.push_back({ox::OxIcons::slideHidden, texts->hiddenInPresentation(), {}});
    if (showsTransition(*slide))
        marks.push_back({ox::OxIcons::transition, texts->slideThumbHasTransition(), {}});
    if (!slide->timeline()->effects.empty())
        marks.push_back({ox::OxIcons::animation, texts->hasAnimations(), {}});
    const QRectF number = numberRect(index);
    for (size_t k = 0; k < marks.size(); ++k) {
        if (m_layout == SlideCollectionLayout::strip) {
            // A column under the number.
            const double top = number.bottom() + kMarkGap + double(k) * (kMarkSize + kMarkGap);
            marks[k].box = {number.center().x() - kMarkSize / 2, top, kMarkSize, kMarkSize};
        } else {
            // The grid has one text line under the frame: the marks end its row.
            const double left = number.right() - double(marks.size() - k) * (kMarkSize + kMarkGap);
            marks[k].box = {left, number.top() + 1, kMarkSize, kMarkSize};
        }
    }
    return marks;
}

// Composes the spoken name of a cell from its one-based position, its title if it has one, and its
// states. A slide missing from the document still gets its position, and an index out of range
// gives an empty string.
QString SlideCollectionView::cellLabel(int index) const
{
    const QStringList order = m_controller.slideIds();
    if (index < 0 || index >= order.size())
        return {};
    const model::Presentation& deck = m_controller.document().current();
    const auto slide = deck.find<model::Slide>(order[index]);
    const auto texts = appTextsOf(this);
    const int total = int(order.size());
    const std::optional<QString> title = slide ? slideTitleOf(deck, *slide) : std::nullopt;
    QStringList parts{title ? texts->slideThumbLabelWithTitle(index + 1, total, *title)
                            : texts->slideThumbLabel(index + 1, total)};
    if (slide && slide->hidden())
        parts.push_back(texts->hiddenInPresentation());
    if (slide && !slide->timeline()->effects.empty())
        parts.push_back(texts->hasAnimations());
    return parts.join(QStringLiteral(", "));
}

// Exists only during a drag with a known pointer. The extra 16 and 4 are the padding that
// paintEvent() takes off again, 8 at each side and 2 above and below.
std::optional<QRectF> SlideCollectionView::dragLabelRect() const
{
    if (!m_pointer || m_input.draggedIds().isEmpty())
        return std::nullopt;
    const QString text = appTextsOf(this)->slideDragCount(int(m_input.draggedIds().size()));
    const QFontMetricsF metrics(font());
    return QRectF(*m_pointer + QPointF(12, 8), QSizeF(metrics.horizontalAdvance(text) + 16, metrics.height() + 4));
}

uint64_t SlideCollectionView::lastSecondaryPress()
{
    return s_secondaryPresses;
}

void SlideCollectionView::contextPress(uint64_t press, QPointF local, QPointF global)
{
    // Any drag ends first, even for a press already handled, so that none goes on beneath the
    // menu.
    m_autoScroll.stop();
    m_pointer.reset();
    m_input.cancel();
    viewport()->update();
    if (press == s_lastHandledPress)
        return;
    // Recorded before the menu is shown, so a context event for the same press that comes in
    // meanwhile is turned away above.
    s_lastHandledPress = press;
    const QStringList order = m_controller.slideIds();
    const std::optional<int> index = m_geometry.indexAt(contentOf(local), int(order.size()));
    // The slide is selected before the entries are requested, as they are to act on the selection.
    if (index)
        m_controller.selectForMenu(order[*index]);
    if (m_menus)
        (void)ux::UxContextMenu::show(this, index ? m_menus->contextEntries(m_geometry.columns > 1) : m_menus->backgroundEntries(), global);
}

void SlideCollectionView::openMenuAtCurrent()
{
    if (!m_menus)
        return;
    // The middle of the viewport serves when there is no current slide or it is not in the list.
    QPointF at = QRectF(viewport()->rect()).center();
    if (const auto& current = m_controller.currentSlideId()) {
        const int index = int(m_controller.slideIds().indexOf(*current));
        if (index >= 0)
            at = m_geometry.cellOrigin(index) + QPointF(m_geometry.thumbWidth / 2, m_geometry.thumbHeight / 2) -
                 QPointF(0, verticalScrollBar()->value());
    }
    (void)ux::UxContextMenu::show(this, m_menus->contextEntries(m_geometry.columns > 1), viewport()->mapToGlobal(at));
}

void SlideCollectionView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    // mousePressEvent() has normally opened the menu for this press already, and the unchanged
    // number makes the second call stop short. A keyboard request has no press and goes by the
    // current slide.
    if (event->reason() == QContextMenuEvent::Mouse)
        contextPress(s_secondaryPresses, event->pos(), event->globalPos());
    else
        openMenuAtCurrent();
}

bool SlideCollectionView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto content = contentOf(help->pos());
        const auto index = m_geometry.indexAt(content, int(m_controller.slideIds().size()));
        // Only the cell under the pointer is searched. Its lookup needs the content position, but
        // the boxes are in viewport coordinates and are tested against the raw one.
        if (index)
            for (const SlideMark& mark : marksOf(*index))
                if (mark.box.contains(help->pos())) {
                    QToolTip::showText(help->globalPos(), mark.tooltip, viewport(), mark.box.toAlignedRect());
                    return true;
                }
        // Away from a mark an earlier tip must not linger. Returning true also keeps the base
        // class from handling the event.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void SlideCollectionView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    p.fillRect(viewport()->rect(), pal.window());
    const QStringList order = m_controller.slideIds();
    const model::Presentation& deck = m_controller.document().current();
    const double offset = verticalScrollBar()->value();
    const auto [first, end] = m_geometry.visibleRange(offset, viewport()->height(), int(order.size()));
    const bool grid = m_layout == SlideCollectionLayout::grid;
    const QColor accent = pal.color(QPalette::Highlight);
    QColor outline = pal.color(QPalette::Text);
    outline.setAlphaF(0.18f);
    const ox::OxColor muted = ox::OxThemePalette::of(this).textMuted;
    const ox::ComponentOxScope& scope = ox::ComponentOxScope::of(this);
    const double dpr = devicePixelRatioF();
    const QSet<QString> dragged(m_input.draggedIds().begin(), m_input.draggedIds().end());
    QSet<QString> shown;
    for (int i = first; i < end; ++i) {
        const QString& id = order[i];
        const auto slide = deck.find<model::Slide>(id);
        const bool hidden = slide && slide->hidden();
        const QRectF frame = frameRect(i);
        const bool selected = m_controller.selection().isSelected(id);
        // Fades hidden slides and those being dragged. Opacity is set back to 1 after the picture,
        // so that the selection ring and the number are drawn at full strength.
        p.setOpacity(hidden || dragged.contains(id) ? 0.45 : 1);
        // Whole device pixels, so the prepared tile is copied as it is.
        const QRectF picture = frame.adjusted(3, 3, -3, -3);
        const QPoint corner(int(std::lround(picture.left() * dpr)), int(std::lround(picture.top() * dpr)));
        // The size is the difference of the rounded edges, not a rounded width, so both edges land
        // on whole pixels. At a ratio of 1.5, edges at 39 and 200 become 59 and 300, which makes
        // 241 pixels.
        const QSize size(int(std::lround(picture.right() * dpr)) - corner.x(),
                         int(std::lround(picture.bottom() * dpr)) - corner.y());
        const QImage image = m_feed ? m_feed->thumbnails().imageFor(id) : QImage();
        // A blank tile holds the place until the feed has the picture; its listener then repaints
        // the viewport.
        const QImage tile = image.isNull() ? m_tiles.blank(size, 4 * dpr, pal.color(QPalette::Midlight), dpr)
                                           : m_tiles.tile(id, image, size, 4 * dpr, dpr);
        p.drawImage(QPointF(corner) / dpr, tile);
        // A thin outline over the picture, so that a slide as light as the
        // list around it still shows its edges.
        p.setPen(QPen(outline, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(QPointF(corner) / dpr, QSizeF(size) / dpr).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        shown.insert(id);
        p.setOpacity(1);
        if (selected) {
            // The ring covers the outer 2 pixels of the frame and the picture starts 3 inside, so
            // a thin line of background separates them. The focus halo lies just outside the
            // frame, and the two can show together.
            p.setPen(QPen(accent, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 6, 6);
        }
        if (hasFocus() && m_controller.selection().focus() == id) {
            QColor halo = accent;
            halo.setAlphaF(0.5);
            p.setPen(QPen(halo, 2));
            p.drawRoundedRect(frame.adjusted(-1, -1, 1, 1), 7, 7);
        }
        QFont font = p.font();
        // Set for each slide, not only hidden ones, since the painter keeps its font from one cell
        // to the next.
        font.setStrikeOut(hidden);
        p.setFont(font);
        p.setPen(hidden ? pal.color(QPalette::PlaceholderText) : pal.color(QPalette::Text));
        p.drawText(numberRect(i), Qt::AlignHCenter | Qt::AlignTop, QString::number(i + 1));
        for (const SlideMark& mark : marksOf(i))
            ox::paintOxIcon(p, mark.box, mark.icon, muted, scope, dpr);
    }
    // Cached tiles of slides that were not painted this time are dropped, which bounds the cache
    // to about one viewport.
    m_tiles.keepOnly(shown);
    // The insertion marker of a drag.
    if (const auto gap = m_input.dropGap()) {
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        if (!grid) {
            // From the row's top it goes back half a gap, 4, and half the bar's thickness, 1.5.
            // With rows of 100, gap 2 puts the bar at 202.5 to 205.5, midway between a picture
            // ending at 200 and the next at 208.
            const double top = *gap * m_geometry.rowExtent + 8 - 4 - 1.5 - offset;
            p.drawRect(QRectF(32, top, viewport()->width() - 40, 3));
        } else {
            int row = *gap / m_geometry.columns;
            // A gap after a full last row would start a row that does not exist. For 6 slides in 3
            // columns, gap 6 gives row 2 of 2, so the marker goes to row 1, right of its third
            // cell.
            if (row == m_geometry.rows(int(order.size())))
                row -= 1;
            const double left = (*gap - m_geometry.columns * row) * (m_geometry.cellWidth + 8) + 8 - 4 - 1.5;
            p.drawRect(QRectF(left, row * m_geometry.rowExtent + 8 - offset, 3, m_geometry.thumbHeight));
        }
    }
    if (const auto label = dragLabelRect()) {
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawRoundedRect(*label, 4, 4);
        p.setPen(pal.color(QPalette::HighlightedText));
        p.drawText(label->adjusted(8, 2, -8, -2), Qt::AlignCenter,
                   appTextsOf(this)->slideDragCount(int(m_input.draggedIds().size())));
    }
}

void SlideCollectionView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::RightButton) {
        contextPress(++s_secondaryPresses, event->position(), event->globalPosition());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    const ox::OxModifierKeys keys = ox::OxModifierKeys::of(event->modifiers());
    m_input.press(contentOf(event->position()), m_geometry, keys.shift, keys.primary(ox::targetPlatformOf(this, false)));
}

void SlideCollectionView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_input.move(contentOf(event->position()), m_geometry))
        return;
    // Kept in viewport coordinates for the timer, which needs the place on screen while the
    // content moves under it.
    m_pointer = event->position();
    if (SlideCollectionGeometry::autoScrollStep(m_pointer->y(), viewport()->height()) != 0) {
        // Starting a running timer would begin its interval anew, and steady pointer moves could
        // then hold off every tick.
        if (!m_autoScroll.isActive())
            m_autoScroll.start();
    } else {
        m_autoScroll.stop();
    }
    viewport()->update();
}

void SlideCollectionView::autoScroll()
{
    // Stops the timer if the drag ended by another way than a mouse release, such as Escape.
    if (!m_pointer || !m_input.dragging()) {
        m_autoScroll.stop();
        return;
    }
    const double step = SlideCollectionGeometry::autoScrollStep(m_pointer->y(), viewport()->height());
    if (step == 0)
        return;
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(std::clamp(int(std::lround(bar->value() + step)), 0, bar->maximum()));
    // The pointer may be still while the list scrolls beneath it, so the same place is fed in
    // again to bring the drop gap up to date.
    m_input.move(contentOf(*m_pointer), m_geometry);
    viewport()->update();
}

void SlideCollectionView::mouseReleaseEvent(QMouseEvent*)
{
    m_autoScroll.stop();
    // Cleared before the release is carried out, so a repaint set off by the move shows no drag
    // label.
    m_pointer.reset();
    m_input.release();
    viewport()->update();
}

// Qt sends this in place of the second press, and the input object is not told. The release that
// follows therefore finds nothing pressed and leaves the selection alone.
void SlideCollectionView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QStringList order = m_controller.slideIds();
    if (const auto index = m_geometry.indexAt(contentOf(event->position()), int(order.size())); index && onOpen)
        onOpen(order[*index]);
}

// The halo of the focused slide comes and goes with the focus; the scroll area
// itself repaints only its frame, not the viewport the slides are drawn on.
void SlideCollectionView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void SlideCollectionView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void SlideCollectionView::keyPressEvent(QKeyEvent* event)
{
    // Having an onOpen callback is what makes Enter open a slide; without it Enter adds one.
    const SlideKeyAnswer answer =
        m_input.key(event->key(), event->modifiers(), m_geometry, viewport()->height(), bool(onOpen),
                    ox::targetPlatformOf(this, false));
    // Keys that mean nothing here go on to the scroll area, so the input object must not claim a
    // key it did not use.
    if (!answer.handled)
        return QAbstractScrollArea::keyPressEvent(event);
    if (answer.endDrag)
        m_autoScroll.stop();
    if (answer.keepOneNotice && onKeepOne)
        onKeepOne();
    // Comes after the controller's command, so the slide is looked up in the order as it now
    // stands. When the row is in view already, nothing scrolls.
    if (answer.reveal)
        reveal(*answer.reveal);
    if (answer.open && onOpen)
        onOpen(*answer.open);
    if (answer.openMenu)
        openMenuAtCurrent();
    viewport()->update();
}

} // namespace pellavo::desktop
