/*
 * Draws and drives a horizontal row of document tabs with a button for new ones after it. The
 * strip keeps one UxStripTab widget per tab id and pushes index, state and position to them in
 * layoutTabs, which property changes, resizes and drag steps run through. Input goes the other
 * way: a tab filters the events of its inner surface and calls select, close or the strip's drag
 * methods, and the strip hands the result to the owner's callbacks. Tab order and the active id
 * change only when the owner passes new props, so a finished drag merely reports its two indices.
 * Scrolling moves the stack widget inside a clipping viewport, without a new layout.
 */
#include "ux_kit/tabs/ux_tab_strip.h"

#include "l10n/localizations_scope.h"
#include "ox_kit/base/after_frame.h"
#include "ox_kit/base/banded_paint.h"
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_accessibility.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/base/kit_input.h"
#include "ox_kit/l10n/generated/component_ox_localizations.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/menu/ux_context_menu.h"
#include "ux_kit/theme/ux_text_styles.h"
#include "ux_kit/window/ux_window_drag_area.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace pellavo::ux {

using namespace pellavo::ox;

namespace {

// Horizontal budget of a tab, for a width of 200: the face covers x 2 to 198, the title 10 to 172
// and the slot 172 to 196. The title must end where the slot begins, because a repaint of the slot
// alone relies on not touching the title.
constexpr int kTabTop = 4;
constexpr int kTabHeight = 32;
constexpr int kFaceOutside = 2;
constexpr int kFaceInsideLeft = 8;
constexpr int kFaceInsideRight = 2;
constexpr int kSlot = 24;
constexpr int kFade = 24;
constexpr double kFaceRadius = 8;
// One notch of a wheel (120 eighths of a degree) scrolls this far.
constexpr double kWheelNotch = 48;

OxColor stripDividerOf(const OxThemePalette& p)
{
    return p.highContrast ? p.configTileDivider : p.divider;
}

// Presents a tab to assistive technology as a selectable button. It keeps no state of its own:
// name, value and selected flag are read from the tab at each query, and both actions end in the
// same select() and close() that the pointer uses.
class StripTabAccessible : public QAccessibleWidget {
public:
    explicit StripTabAccessible(UxStripTab* tab) : QAccessibleWidget(tab, QAccessible::Button) {}
    UxStripTab* tab() const { return static_cast<UxStripTab*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            return tab()->accessibleLabel();
        }
        if (t == QAccessible::Value) {
            return tab()->accessibleValue();
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        // The base state carries focus, visibility and the like; only the selection is added to
        // it.
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = tab()->isActive();
        return s;
    }
    // The face below is one node with the tab.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QStringList actionNames() const override { return {pressAction(), QStringLiteral("close")}; }
    QString localizedActionName(const QString& name) const override
    {
        // The custom "close" action has no translation in Qt, so its name is the tab's close
        // label; the other actions keep Qt's own.
        return name == QLatin1String("close") ? tab()->closeLabel() : QAccessibleWidget::localizedActionName(name);
    }
    QString localizedActionDescription(const QString& name) const override { return localizedActionName(name); }
    void doAction(const QString& name) override
    {
        if (name == pressAction()) {
            tab()->select();
        } else if (name == QLatin1String("close")) {
            tab()->close();
        }
    }
};

} // namespace

// ------------------------------------------------------------------ UxStripTab

UxStripTab::UxStripTab(UxTabStrip* strip, QWidget* parent) : QWidget(parent), m_strip(strip)
{
    // A function-local static runs its initializer once, so the factory is registered with the
    // first tab built and not again for later ones.
    static const bool registered = [] {
        registerKitAccessible(UxStripTab::staticMetaObject,
                              [](QObject* o) -> QAccessibleInterface* { return new StripTabAccessible(static_cast<UxStripTab*>(o)); });
        return true;
    }();
    (void)registered;
    m_surface = new UxInteractive(this);
    // The filter lets the tab see the surface's mouse and key events first, and swallow those that
    // belong to a drag or a middle click.
    m_surface->installEventFilter(this);
    m_close = new UxIconButton({.icon = OxIcons::close, .size = 20, .skipTraversal = true}, m_surface);
    m_close->hide();
    slide = new KitAnimation(this);
    // The close button and the dot depend on hover and focus, so each change of the surface's
    // states has to go through refresh().
    connect(m_surface, &UxInteractive::statesChanged, this, [this] { refresh(); });
}

UxStripTab::~UxStripTab() = default;

QString UxStripTab::closeLabel() const
{
    // The strip looks this text up once for all tabs; the lookup through the tab itself serves
    // only when there is no strip.
    return m_strip ? m_strip->m_closeLabel : desktopOxLocalizationsOf(this)->tabCloseTooltip();
}

QString UxStripTab::accessibleLabel() const
{
    if (m_strip && m_strip->m_positionTexts) {
        // Positions are spoken from 1: index 0 of 3 tabs is announced as 1 of 3.
        return m_strip->m_positionTexts->tabPositionLabel(m_tab.title, m_index + 1, m_count);
    }
    const auto* scope = findContextValue<l10n::LocalizationsScope>(this, false);
    return ComponentOxLocalizations::of(scope)->tabPositionLabel(m_tab.title, m_index + 1, m_count);
}

QString UxStripTab::accessibleValue() const
{
    return m_tab.unsaved ? desktopOxLocalizationsOf(this)->tabUnsaved() : QString();
}

void UxStripTab::select()
{
    if (m_strip && m_strip->m_props.onSelect) {
        // The callback is copied before the call, since the owner may answer with new props, and
        // replacing m_props would destroy the function while it is still running.
        auto onSelect = m_strip->m_props.onSelect;
        onSelect(m_tab.id);
    }
}

void UxStripTab::close()
{
    if (m_strip && m_strip->m_props.onClose) {
        auto onClose = m_strip->m_props.onClose;
        onClose(m_tab.id);
    }
}

// Takes the tab's data and place from layoutTabs, which calls it for every tab on each drag step.
// It therefore does as little as it can: nothing when all is equal, a repaint of the slot when
// only the unsaved mark differs, and otherwise a full update of tooltip, surface and close button.
void UxStripTab::setTab(const UxTabStripTab& tab, int index, int count, bool active, bool dragging, bool showDivider)
{
    // m_configured is false until the first full pass, so a new tab cannot take a shortcut even if
    // its data equals the defaults.
    const bool samePlace = m_configured && index == m_index && count == m_count && active == m_active &&
                           dragging == m_dragging && showDivider == m_showDivider;
    if (samePlace && tab == m_tab) {
        return;
    }
    if (samePlace && tab.id == m_tab.id && tab.title == m_tab.title && tab.tooltip == m_tab.tooltip) {
        // Only the unsaved dot comes or goes (a save, the first edit): its slot is
        // painted again, not the face and title around it.
        m_tab.unsaved = tab.unsaved;
        m_surface->update(slotRect());
        return;
    }
    m_configured = true;
    // Also true when no tooltip exists yet, so that the first pass creates one even for an
    // unchanged text.
    const bool tipChanged = tab.tooltip != m_tab.tooltip || !UxTooltip::of(this);
    m_tab = tab;
    m_index = index;
    m_count = count;
    m_active = active;
    m_dragging = dragging;
    m_showDivider = showDivider;
    if (tipChanged) {
        // The path is text, never markup: UxTooltip escapes it.
        if (auto* tip = UxTooltip::of(this)) {
            tip->setMessage(m_tab.tooltip, std::nullopt);
        } else {
            new UxTooltip(this, m_tab.tooltip, std::nullopt, true);
        }
    }
    // The callbacks capture the tab and read m_tab when they run, so they stay right after the
    // short path above has changed only the unsaved flag.
    UxInteractive::Props props;
    props.paint = [this](QPainter& p, const UxInteractive& surface, UxStates s) {
        paintFace(p, surface.paintRect(), s.hovered, s.focused);
    };
    props.onPressed = [this] { select(); };
    props.onContextMenu = [this](QPointF at) {
        if (m_strip) {
            m_strip->openContextMenu(m_tab.id, at);
        }
    };
    props.selected = active;
    props.semanticLabel = accessibleLabel();
    props.isButton = false;
    m_surface->setProps(std::move(props));
    UxIconButton::Props close{.icon = OxIcons::close,
                              .tooltip = closeLabel(),
                              .onPressed = [this] { this->close(); },
                              .shortcut = m_strip ? m_strip->m_props.closeShortcut : std::nullopt,
                              .size = 20,
                              .skipTraversal = true};
    m_close->setButtonProps(std::move(close));
    // Keyboard focus stays on the tab's surface; the arrow keys are handled there, and a click on
    // the button must not take focus away.
    m_close->setFocusPolicy(Qt::NoFocus);
    refresh();
    update();
}

// A dragged tab keeps its close button even if the pointer is no longer over it, so the slot does
// not flicker between button and dot during the drag.
bool UxStripTab::showsClose() const
{
    const UxStates s = m_surface->states();
    return s.hovered || s.focused || m_dragging;
}

// Button and dot share one slot, so the dot gives way whenever the button shows.
bool UxStripTab::showsDot() const
{
    return !showsClose() && m_tab.unsaved;
}

bool UxStripTab::titleFades() const
{
    const QFont font = (m_active ? UxTextStyles::strong(this) : UxTextStyles::body(this)).font;
    // Must equal the title width in paintFace, or this answer and the painted fade would disagree:
    // a 200 wide tab leaves 200 - 4 - 8 - 2 - 24 = 162.
    const double room = width() - 2 * kFaceOutside - kFaceInsideLeft - kFaceInsideRight - kSlot;
    return QFontMetricsF(font).horizontalAdvance(m_tab.title) > room;
}

void UxStripTab::refresh()
{
    const bool show = showsClose();
    if (m_close->isVisible() != show) {
        m_close->setVisible(show);
    }
    update();
    m_surface->update();
}

QRect UxStripTab::slotRect() const
{
    // Full height, so it serves as the repaint area of the dot and as the frame in which the close
    // button is centred.
    return {width() - kFaceOutside - kFaceInsideRight - kSlot, 0, kSlot, height()};
}

void UxStripTab::resizeEvent(QResizeEvent*)
{
    m_surface->setGeometry(rect());
    // With a tab of 200 by 32 the slot starts at 172, which puts the 20 pixel button at x 174, y
    // 6.
    m_close->setGeometry(slotRect().x() + 2, (height() - 20) / 2, 20, 20);
}

void UxStripTab::paintEvent(QPaintEvent*)
{
    if (!m_showDivider) {
        return;
    }
    QPainter p(this);
    const auto palette = OxThemePalette::of(this);
    // The line stands in the last pixel column, outside the face, which ends two pixels before the
    // tab's edge. At a height of 32 it runs from y 8 to 24.
    p.fillRect(QRectF(width() - 1, 8, 1, height() - 16), stripDividerOf(palette).toQColor());
}

// Paints back to front: shadows, opaque backing, fill, title, dot, focus ring. The painted
// rectangle is the part of the surface being redrawn and serves only to decide whether the title
// has to be drawn again.
void UxStripTab::paintFace(QPainter& p, const QRect& painted, bool hovered, bool focused)
{
    const auto palette = OxThemePalette::of(this);
    const QRectF face(kFaceOutside, 0, width() - 2 * kFaceOutside, height());
    // The path is built again only when the face's rectangle changes, which spares the
    // intersection on every hover or drag repaint.
    if (!m_faceShape || m_faceShape->first != face) {
        QPainterPath rounded;
        // Only the top corners are to be round. The rounded rectangle reaches 8 pixels below the
        // face, so with a height of 32 its lower curves lie between 32 and 40 and the clip cuts
        // them off.
        rounded.addRoundedRect(face.adjusted(0, 0, 0, kFaceRadius), kFaceRadius, kFaceRadius);
        QPainterPath clip;
        clip.addRect(face);
        m_faceShape.emplace(face, rounded.intersected(clip));
    }
    const QPainterPath shape = m_faceShape->second;
    // The active tab keeps its surface colour under the pointer. An idle tab gets no fill, so the
    // strip's background shows through.
    std::optional<OxColor> fill;
    if (m_active) {
        fill = palette.surface;
    } else if (hovered || m_dragging) {
        fill = OxThemePalette::hoverOverlay(palette);
    }
    // The face's antialiased edges are a few spans a row, its shadow's too.
    QRectF reach = shape.boundingRect();
    const std::vector<OxShadow> shadows = m_dragging ? OxThemePalette::raisedShadows(palette) : std::vector<OxShadow>{};
    for (const auto& s : shadows) {
        reach |= shape.boundingRect().translated(s.dx, s.dy);
    }
    ox::paintInBands(p, reach, [&](const QRectF&) {
        for (const auto& s : shadows) {
            p.fillPath(shape.translated(s.dx, s.dy), s.color.toQColor());
        }
        if (m_dragging && !m_active) {
            // The overlay alone is translucent: over the strip's own colour the dragged
            // face looks the same, but hides its shadow and the tabs it passes over.
            p.fillPath(shape, palette.surfaceMuted.toQColor());
        }
        if (fill) {
            p.fillPath(shape, fill->toQColor());
        }
    });
    const QRectF title(face.left() + kFaceInsideLeft, 0, face.width() - kFaceInsideLeft - kFaceInsideRight - kSlot,
                       height());
    // The dot's slot painted alone (a save) leaves the title as it stands.
    if (painted.intersects(title.toAlignedRect())) {
        const UxTextStyle style = m_active ? UxTextStyles::strong(this) : UxTextStyles::body(this);
        const OxColor color = m_active ? palette.foreground : palette.textMuted;
        p.save();
        p.setFont(style.font);
        // The clip would also cut off the dot and the focus ring, which lie beyond the title; the
        // restore below lifts it before they are drawn.
        p.setClipRect(title);
        if (QFontMetricsF(style.font).horizontalAdvance(m_tab.title) > title.width()) {
            // Long titles fade out before the slot rather than end in an ellipsis.
            QLinearGradient fade(title.right() - kFade, 0, title.right(), 0);
            fade.setColorAt(0, color.toQColor());
            fade.setColorAt(1, color.withAlpha(0).toQColor());
            p.setPen(QPen(QBrush(fade), 1));
        } else {
            p.setPen(color.toQColor());
        }
        p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_tab.title);
        p.restore();
    }
    if (showsDot()) {
        const QRectF slot(slotRect());
        p.setPen(Qt::NoPen);
        p.setBrush((m_active ? palette.foreground : palette.textMuted).toQColor());
        // A circle 8 across in the middle of the slot: for a slot from 172 to 196 it covers x 180
        // to 188.
        p.drawEllipse(QRectF(slot.center().x() - 4, slot.center().y() - 4, 8, 8));
    }
    if (focused) {
        paintUxFocusRing(p, face, uxFocusRingDecoration(this, kFaceRadius));
    }
}

// Watches the surface's events and turns them into drags, middle-click closing and arrow-key
// moves. Returning true keeps an event from the surface, returning false lets it have its normal
// press, hover and focus handling.
bool UxStripTab::eventFilter(QObject* watched, QEvent* event)
{
    // While m_cancelling is set, the release made up below has to reach the surface. The release
    // case would otherwise take it for the end of the drag, clear the drag state and swallow it.
    if (watched != m_surface || m_cancelling) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Set from the buttons held, not just the one pressed. The close itself waits for the
        // release of the middle button.
        m_middlePressed = e->buttons().testFlag(Qt::MiddleButton);
        if (e->button() == Qt::MiddleButton) {
            return true;
        }
        // A touchpad's press scrolls the strip; it never drags a tab.
        const bool touchpad = KitInput::instance().lastPress().device == QInputDevice::DeviceType::TouchPad;
        if (e->button() == Qt::LeftButton && !touchpad) {
            // Kept in global coordinates, because the tab moves under the pointer during a drag
            // and local positions would shift with it.
            m_downAt = e->globalPosition();
            m_dragStarted = false;
            m_reportedDx = 0;
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!m_downAt || !(e->buttons() & Qt::LeftButton) || !m_strip) {
            return false;
        }
        const double dx = e->globalPosition().x() - m_downAt->x();
        if (!m_dragStarted) {
            // Shorter movements are left to the surface, so a click with a slightly unsteady hand
            // still selects. Only the horizontal distance counts.
            if (std::abs(dx) < QApplication::startDragDistance()) {
                return false;
            }
            m_dragStarted = true;
            // The drag wins over the tap: the surface sees its press end elsewhere.
            QMouseEvent cancel(QEvent::MouseButtonRelease, QPointF(-1, -1), QPointF(-1, -1), Qt::LeftButton,
                               Qt::NoButton, Qt::NoModifier);
            m_cancelling = true;
            QCoreApplication::sendEvent(m_surface, &cancel);
            m_cancelling = false;
            m_strip->dragStart(m_tab.id);
        }
        // Deltas add up to the pointer's movement since the press.
        const double delta = dx - m_reportedDx;
        m_reportedDx = dx;
        m_strip->dragUpdate(delta, e->globalPosition());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        const bool middle = m_middlePressed;
        m_middlePressed = false;
        if (middle) {
            if (e->button() == Qt::MiddleButton) {
                close();
            }
            return true;
        }
        if (e->button() == Qt::LeftButton) {
            // Remembered before the reset, since it decides who gets the release. After a drag it
            // is swallowed here: the surface has already had its release when the drag began.
            const bool dragged = m_dragStarted;
            m_downAt.reset();
            m_dragStarted = false;
            if (dragged && m_strip) {
                m_strip->dragEnd();
                return true;
            }
        }
        return false;
    }
    case QEvent::KeyPress: {
        auto* e = static_cast<QKeyEvent*>(event);
        const auto mods = e->modifiers();
        // Combinations with Alt, Control or Meta are passed on, so shortcuts built on the arrow
        // keys keep working.
        if (mods & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) {
            return false;
        }
        if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right) {
            if (m_strip) {
                m_strip->focusTab(m_index + (e->key() == Qt::Key_Left ? -1 : 1));
            }
            // Consumed at the ends of the row too, where focusTab ignores the index.
            return true;
        }
        return false;
    }
    // A hidden surface may not get the release that would end the drag, so the drag ends here.
    case QEvent::Hide:
        if (m_dragStarted && m_strip) {
            m_dragStarted = false;
            m_downAt.reset();
            m_strip->dragEnd();
        }
        return false;
    default:
        return false;
    }
}

// ------------------------------------------------------------------ UxTabStrip

UxTabStrip::UxTabStrip(Props props, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UxTabStrip"));
    // The stack holds the tabs and is moved to scroll; the viewport around it clips them. The
    // new-tab button sits beside the viewport in the content, so it does not scroll away.
    m_content = new QWidget;
    m_dragArea = new UxWindowDragArea(m_content, this);
    m_viewport = new QWidget(m_content);
    m_viewport->setObjectName(QStringLiteral("UxTabStrip.viewport"));
    m_stack = new QWidget(m_viewport);
    m_newButton = new UxIconButton({.icon = OxIcons::plus, .size = 28}, m_content);
    m_newButton->setObjectName(QStringLiteral("UxTabStrip.new"));
    // Comes last because it lays out the tabs and so needs all the widgets created above.
    setStripProps(std::move(props));
}

UxTabStrip::~UxTabStrip()
{
    stopAutoScroll();
}

QSize UxTabStrip::sizeHint() const
{
    return {400, kHeight};
}

// Null for an unknown id and for a tab whose widget has been deleted.
UxStripTab* UxTabStrip::tabOf(const QString& id) const
{
    auto it = m_tabs.find(id);
    return it == m_tabs.end() ? nullptr : it->second.data();
}

// Matches the new tabs to the existing widgets by id, so a tab that was moved or renamed keeps its
// widget, focus and running slide. Ids must be unique in the list: two tabs with the same id would
// share one widget.
void UxTabStrip::setStripProps(Props props)
{
    // Compared before m_props is overwritten. A changed title or a mere reorder leaves the scroll
    // position alone; another active tab, another number of tabs or the first filling brings the
    // active tab into view.
    const bool revealAgain = props.activeId != m_props.activeId || props.tabs.size() != m_props.tabs.size() ||
                             m_tabs.empty();
    m_props = std::move(props);
    // Looked up once for all tabs.
    m_positionTexts = ComponentOxLocalizations::of(findContextValue<l10n::LocalizationsScope>(this));
    m_closeLabel = desktopOxLocalizationsOf(this)->tabCloseTooltip();
    setAccessibleName(desktopOxLocalizationsOf(this)->tabsLabel());
    // The button reads the props it calls when pressed: it is set again only when
    // its tooltip or key changes, not repainted for every change of the tabs.
    const QString newTip = desktopOxLocalizationsOf(this)->tabNew();
    const UxIconButton::Props& shown = m_newButton->buttonProps();
    if (!shown.onPressed || newTip != shown.tooltip || m_props.newTabShortcut != shown.shortcut) {
        m_newButton->setButtonProps({.icon = OxIcons::plus,
                                     .tooltip = newTip,
                                     .onPressed =
                                         [this] {
                                             if (m_props.onNew) {
                                                 auto onNew = m_props.onNew;
                                                 onNew();
                                             }
                                         },
                                     .shortcut = m_props.newTabShortcut,
                                     .size = 28});
    }
    // Tabs whose id is gone leave at once; their widget (the focus node) goes after
    // the frame, so nothing in this frame is handed a deleted node.
    std::map<QString, QPointer<UxStripTab>> kept;
    // Widgets still wanted move from m_tabs to kept, so what remains in m_tabs afterwards is
    // exactly the set to remove.
    for (const auto& t : m_props.tabs) {
        auto it = m_tabs.find(t.id);
        if (it != m_tabs.end() && it->second) {
            kept[t.id] = it->second;
            m_tabs.erase(it);
        }
    }
    for (auto& [id, gone] : m_tabs) {
        if (gone) {
            gone->hide();
            QPointer<UxStripTab> doomed = gone;
            // The guarded pointer becomes null if the widget is destroyed earlier, for example
            // along with the strip, and deleting null does nothing.
            runAfterFrame(this, [doomed] { delete doomed.data(); });
        }
    }
    m_tabs = std::move(kept);
    if (m_draggingId && !m_tabs.count(*m_draggingId)) {
        m_draggingId.reset();
        stopAutoScroll();
    }
    for (const auto& t : m_props.tabs) {
        auto& slot = m_tabs[t.id];
        if (!slot) {
            slot = new UxStripTab(this, m_stack);
            slot->setObjectName(QStringLiteral("UxTabStrip ") + t.id);
        }
    }
    layoutTabs(true);
    if (revealAgain) {
        scheduleReveal();
    }
}

double UxTabStrip::viewportWidth() const
{
    return m_viewport->width();
}

double UxTabStrip::maxScrollOffset() const
{
    // With 12 tabs of 100 in a viewport of 900 the offset can go up to 300; it is 0 when the tabs
    // fit.
    return m_scrolls ? std::max(0.0, m_total - viewportWidth()) : 0.0;
}

void UxTabStrip::relayout()
{
    layoutTabs(true);
}

void UxTabStrip::resizeEvent(QResizeEvent*)
{
    m_dragArea->setGeometry(rect());
    layoutTabs(true);
}

int UxTabStrip::dragTarget() const
{
    const int n = static_cast<int>(m_props.tabs.size());
    if (!m_draggingId || m_tabWidth <= 0 || n == 0) {
        return m_dragIndex;
    }
    // The target changes when the tab has been moved by half a width. From index 1 with tabs of
    // 200, a shift of 290 rounds to one place and gives 2, a shift of 310 rounds to two and gives
    // 3.
    return std::clamp(m_dragIndex + static_cast<int>(std::round(m_dragDx / m_tabWidth)), 0, n - 1);
}

// Computes the shared tab width, decides whether the row scrolls, and then passes every tab its
// state and place, including the gap that opens during a drag. It may run at any time, since tabs
// already in place or on their way are left alone by placeTab.
void UxTabStrip::layoutTabs(bool animate)
{
    const double w = width();
    // The first layout has no earlier width to compare with and asks for no reveal; setStripProps
    // does that.
    if (m_lastMaxWidth && *m_lastMaxWidth != w) {
        scheduleReveal();
    }
    m_lastMaxWidth = w;
    const double room = w - kNewButtonWidth;
    const int n = static_cast<int>(m_props.tabs.size());
    const double each = n > 0 ? room / n : m_props.maxTabWidth;
    // Tabs share the room equally within the limits. With a room of 900 and limits of 100 and 240,
    // 5 tabs get 180 each, while 12 would get 75 and are held at 100, making 1200 in total. The
    // minimum must not exceed the maximum, which std::clamp requires.
    m_tabWidth = std::clamp(each, m_props.minTabWidth, m_props.maxTabWidth);
    m_total = std::max(0.0, m_tabWidth * n);
    // The half pixel absorbs rounding: tabs that share the room exactly may add up to a hair more
    // than it and must not start to scroll.
    m_scrolls = m_total > room + 0.5;
    const int stackWidth = static_cast<int>(std::ceil(m_total));
    if (m_scrolls) {
        const int view = std::max(0, static_cast<int>(std::floor(room)));
        m_viewport->setGeometry(0, 0, view, kHeight);
        m_newButton->setGeometry(view + 4, 3 + 1, 28, 28);
    } else {
        m_viewport->setGeometry(0, 0, stackWidth, kHeight);
        m_newButton->setGeometry(stackWidth + 4, 3 + 1, 28, 28);
    }
    // Closing tabs or widening the window lowers the limit, so the old offset may be too large.
    // This has to follow the viewport's new geometry and m_scrolls, as maxScrollOffset reads both.
    m_offset = std::clamp(m_offset, 0.0, maxScrollOffset());
    m_stack->setGeometry(static_cast<int>(-std::round(m_offset)), 0, std::max(stackWidth, 1), kHeight);

    const int target = dragTarget();
    const auto activeIt = std::find_if(m_props.tabs.begin(), m_props.tabs.end(),
                                       [this](const UxTabStripTab& t) { return t.id == m_props.activeId; });
    const int activeIndex = activeIt == m_props.tabs.end() ? -1 : static_cast<int>(activeIt - m_props.tabs.begin());
    const bool slide = animate && !reduceMotionOf(this, false);
    // Tab goes through the tabs in their order.
    std::vector<QString> order;
    order.reserve(static_cast<size_t>(n));
    for (const auto& t : m_props.tabs) {
        order.push_back(t.id);
    }
    // Chaining the focus order is needed only when the ids or their order differ, not on every
    // drag step.
    const bool orderChanged = order != m_focusOrder;
    if (orderChanged) {
        m_focusOrder = std::move(order);
    }
    UxStripTab* previous = nullptr;
    for (int j = 0; j < n; ++j) {
        const auto& t = m_props.tabs[static_cast<size_t>(j)];
        UxStripTab* tab = tabOf(t.id);
        if (!tab) {
            continue;
        }
        const bool dragged = m_draggingId && *m_draggingId == t.id;
        double shift = 0;
        // Tabs between the old place and the target step aside by one width. Dragging index 1 to
        // target 3 moves tabs 2 and 3 to the left; dragging index 2 to target 0 moves tabs 0 and 1
        // to the right.
        if (m_draggingId) {
            if (dragged) {
                shift = m_dragDx;
            } else if (m_dragIndex < j && j <= target) {
                shift = -m_tabWidth;
            } else if (target <= j && j < m_dragIndex) {
                shift = m_tabWidth;
            }
        }
        // No line after the last tab or on either side of the active one. With 5 tabs and index 2
        // active, only tabs 0 and 3 draw theirs.
        const bool divider = j != n - 1 && j != activeIndex && j + 1 != activeIndex;
        tab->setTab(t, j, n, j == activeIndex, dragged, divider);
        tab->resize(static_cast<int>(std::round(m_tabWidth)), kTabHeight);
        // The dragged tab follows the pointer directly; a slide would make it lag behind.
        placeTab(tab, j * m_tabWidth + shift, slide && !dragged);
        if (dragged) {
            tab->raise();
        }
        // Shown only after it is placed: placeTab recognises a new tab by its being hidden and
        // puts it straight into its slot.
        tab->show();
        if (previous && orderChanged) {
            QWidget::setTabOrder(previous->surface(), tab->surface());
        }
        previous = tab;
    }
}

void UxTabStrip::placeTab(UxStripTab* tab, double left, bool animate)
{
    const QPoint at(static_cast<int>(std::round(left)), kTabTop);
    // Nothing slides into its first place, or while the strip is not shown.
    const bool fresh = !tab->isVisible() || !isVisible();
    // Repeated layouts with the same target leave a running slide alone; restarting it on each
    // drag step would keep it from arriving.
    if (tab->targetLeft == left && (tab->slide->isRunning() || tab->pos() == at)) {
        return;
    }
    tab->slide->stop();
    // Drops the handler of the previous slide, as each slide connects a new one and they would
    // otherwise pile up.
    tab->slide->disconnect(this);
    // Starts from where the tab is now, so a slide interrupted halfway turns without a jump.
    tab->fromLeft = tab->x();
    tab->targetLeft = left;
    if (!animate || fresh) {
        tab->move(at);
        return;
    }
    tab->slide->setDuration(kSlideMs);
    QPointer<UxStripTab> guard(tab);
    connect(tab->slide, &KitAnimation::valueChanged, this, [guard](double t) {
        if (guard) {
            // From 200 to 400, a value of 0.25 puts the tab at 250.
            const double x = guard->fromLeft + (guard->targetLeft - guard->fromLeft) * t;
            guard->move(static_cast<int>(std::round(x)), kTabTop);
        }
    });
    tab->slide->start();
}

void UxTabStrip::setOffset(double offset)
{
    // Callers may pass any offset. After clamping, m_offset tells how far the row really moved,
    // which autoScrollTick relies on.
    const double clamped = std::clamp(offset, 0.0, maxScrollOffset());
    if (clamped == m_offset) {
        return;
    }
    m_offset = clamped;
    m_stack->move(static_cast<int>(-std::round(m_offset)), 0);
}

void UxTabStrip::scrollBy(double d)
{
    if (!m_scrolls) {
        return;
    }
    setOffset(m_offset + d);
}

void UxTabStrip::wheelEvent(QWheelEvent* event)
{
    if (!m_scrolls) {
        // Left unaccepted, the event goes on to the parent, so a strip that fits does not block
        // scrolling around it.
        event->ignore();
        return;
    }
    // A pixel delta counts as a touchpad even when the device does not report itself as one.
    const bool touchpad = !event->pixelDelta().isNull() ||
                          (event->device() && event->device()->type() == QInputDevice::DeviceType::TouchPad);
    if (touchpad) {
        // The tabs follow the fingers.
        const QPointF pan = event->pixelDelta().isNull() ? QPointF(event->angleDelta()) / 8.0 : QPointF(event->pixelDelta());
        // The horizontal part wins if it is noticeable, otherwise a vertical pan moves the row.
        // The sign is turned because a positive delta moves the content right, towards offset 0.
        scrollBy(-(std::abs(pan.x()) > 0.5 ? pan.x() : pan.y()));
    } else {
        const QPoint a = event->angleDelta();
        const double d = a.x() != 0 ? a.x() : a.y();
        // One notch down is -120 and adds 48 to the offset; finer wheels with smaller deltas
        // scroll in proportion.
        scrollBy(-d / 120.0 * kWheelNotch);
    }
    event->accept();
}

void UxTabStrip::scheduleReveal()
{
    // Several requests in one frame lead to a single reveal, which then sees the final layout.
    if (m_revealScheduled) {
        return;
    }
    m_revealScheduled = true;
    QPointer<UxTabStrip> self(this);
    runAfterFrame(this, [self] {
        if (self) {
            // Cleared before the call, so a request made from then on is queued again.
            self->m_revealScheduled = false;
            self->reveal();
        }
    });
}

void UxTabStrip::reveal()
{
    if (!m_scrolls || m_tabWidth <= 0 || !m_props.activeId) {
        return;
    }
    const auto it = std::find_if(m_props.tabs.begin(), m_props.tabs.end(),
                                 [this](const UxTabStripTab& t) { return t.id == *m_props.activeId; });
    if (it == m_props.tabs.end()) {
        return;
    }
    const double left = static_cast<double>(it - m_props.tabs.begin()) * m_tabWidth;
    const double p = m_offset;
    const double v = viewportWidth();
    // Scrolls by the least amount that shows the whole active tab. With tabs of 100 and a view of
    // 900 at offset 0, index 10 ends at 1100 and gives offset 200; from there index 1 starts at
    // 100 and gives 100.
    double target = p;
    if (left < p) {
        target = left;
    } else if (left + m_tabWidth > p + v) {
        target = left + m_tabWidth - v;
    }
    setOffset(target);
}

// Moves only the keyboard focus, not the selection; an index past either end is ignored.
void UxTabStrip::focusTab(int index)
{
    if (index < 0 || index >= static_cast<int>(m_props.tabs.size())) {
        return;
    }
    if (auto* tab = tabOf(m_props.tabs[static_cast<size_t>(index)].id)) {
        tab->surface()->setFocus(Qt::TabFocusReason);
    }
}

void UxTabStrip::openContextMenu(const QString& id, QPointF global)
{
    UxMenuItem close;
    close.label = desktopOxLocalizationsOf(this)->tabCloseMenu();
    close.activator = m_props.closeShortcut;
    close.enabled = true;
    // The menu item may be chosen after the strip or the tab is gone, so it holds a guarded
    // pointer and a copy of the id.
    QPointer<UxTabStrip> self(this);
    close.onSelected = [self, id] {
        if (self && self->m_props.onClose) {
            auto onClose = self->m_props.onClose;
            onClose(id);
        }
    };
    UxContextMenu::show(tabOf(id) ? static_cast<QWidget*>(tabOf(id)->surface()) : this, {UxMenuEntry{close}}, global);
}

void UxTabStrip::dragStart(const QString& id)
{
    const auto it = std::find_if(m_props.tabs.begin(), m_props.tabs.end(), [&](const UxTabStripTab& t) { return t.id == id; });
    // For an unknown id no drag begins, and the updates and the end that follow return early.
    if (it == m_props.tabs.end()) {
        return;
    }
    m_draggingId = id;
    m_dragIndex = static_cast<int>(it - m_props.tabs.begin());
    m_dragDx = 0;
    layoutTabs(true);
}

void UxTabStrip::applyDragDelta(double dx)
{
    const int n = static_cast<int>(m_props.tabs.size());
    // Keeps the dragged tab within the row: index 1 of 4 tabs of 200 may shift from -200 to 400.
    m_dragDx = std::clamp(m_dragDx + dx, -m_dragIndex * m_tabWidth, (n - m_dragIndex - 1) * m_tabWidth);
    layoutTabs(true);
}

void UxTabStrip::dragUpdate(double dx, QPointF global)
{
    if (!m_draggingId) {
        return;
    }
    applyDragDelta(dx);
    if (!m_scrolls || m_viewport->width() <= 0) {
        stopAutoScroll();
        return;
    }
    const double x = m_viewport->mapFromGlobal(global).x();
    const double direction = x < kEdgeZone ? -1 : (x > m_viewport->width() - kEdgeZone ? 1 : 0);
    if (direction == 0) {
        stopAutoScroll();
        return;
    }
    m_autoScrollDirection = direction;
    // A waiting tick is kept and reads the direction set above; starting another on each pointer
    // move would speed up the scrolling.
    if (!m_autoScrollTimer) {
        m_autoScrollTimer = KitClock::shared().singleShot(kAutoScrollMs, this, [this] { autoScrollTick(); });
    }
}

void UxTabStrip::autoScrollTick()
{
    // The timer has fired, so its id is spent; clearing it first lets dragUpdate start a new one
    // if this tick returns early.
    m_autoScrollTimer = 0;
    if (!m_draggingId || !m_scrolls) {
        return;
    }
    const double before = m_offset;
    setOffset(m_offset + m_autoScrollDirection * kAutoScrollStep);
    if (m_offset != before) {
        // The tab stays under the pointer.
        applyDragDelta(m_offset - before);
    }
    m_autoScrollTimer = KitClock::shared().singleShot(kAutoScrollMs, this, [this] { autoScrollTick(); });
}

void UxTabStrip::stopAutoScroll()
{
    if (m_autoScrollTimer) {
        KitClock::shared().cancel(m_autoScrollTimer);
        m_autoScrollTimer = 0;
    }
    m_autoScrollDirection = 0;
}

// Ends the drag and reports it. Without a drag in progress it only stops the auto-scroll, so it
// can be called twice.
void UxTabStrip::dragEnd()
{
    stopAutoScroll();
    if (!m_draggingId) {
        return;
    }
    const int from = m_dragIndex;
    // Has to be read before the reset below, since dragTarget ignores the shift once no tab is
    // being dragged.
    const int to = dragTarget();
    m_draggingId.reset();
    m_dragDx = 0;
    QPointer<UxTabStrip> self(this);
    if (from != to && m_props.onReorder) {
        // The owner passes the new order from here; the tabs then slide to their slots.
        auto onReorder = m_props.onReorder;
        onReorder(from, to);
    }
    // The owner's handler may have destroyed the strip. If it still stands, this layout also
    // brings the tab back when the order was not changed.
    if (self) {
        layoutTabs(true);
    }
}

void UxTabStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const auto palette = OxThemePalette::of(this);
    p.fillRect(rect(), palette.surfaceMuted.toQColor());
    p.fillRect(QRect(0, height() - 1, width(), 1), stripDividerOf(palette).toQColor());
}

bool UxTabStrip::event(QEvent* event)
{
    if (event->type() == ContextChangedEvent::eventType()) {
        update();
        for (auto& [id, tab] : m_tabs) {
            if (tab) {
                tab->invalidate();
            }
        }
        // The texts come from the context, so the same props are applied again to look them up
        // anew. They are passed by value, which makes handing over m_props itself possible.
        setStripProps(m_props);
    }
    return QWidget::event(event);
}

} // namespace pellavo::ux
