/*
 * Provides the toolbar's compound items: a fixed-width dropdown that shows its current value, and
 * an icon button with a menu, either split in two parts or as one. Both hand painting and pressing
 * to UxInteractive children, set up again from m_props whenever new props arrive. Each such child
 * has an eased fill that follows its states and is drawn by the shared paint helpers. A press, the
 * Down key or an accessibility action on the dropdown leads to openMenu(), which builds the menu
 * entries from the current props. The parts' paint functions use the fills, so the fills are
 * created before the first props are set and outlive the parts.
 */
#include "ux_kit/toolbar/ux_toolbar_items.h"

#include "ox_kit/base/kit_accessibility.h"
#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/scope/component_ox_scope.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/interactive/ux_eased_fill.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/menu/ux_context_menu.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace pellavo::ux {

using namespace pellavo::ox;

namespace {

constexpr double kItemRadius = 6;
constexpr double kItemGlyph = 16;

// Pressed is tested before hovered, because a pressed part usually has the pointer on it as well.
// At rest the result is a fully transparent colour, which gives the easing an end to run to.
OxColor itemSurfaceFill(const OxThemePalette& palette, UxStates s)
{
    if (s.pressed) {
        return OxThemePalette::pressedOverlay(palette);
    }
    if (s.hovered) {
        return OxThemePalette::hoverOverlay(palette);
    }
    return palette.foreground.withAlpha(0);
}

constexpr int kItemFillMs = 120;

// The part's fill eases to the look of its new states.
std::unique_ptr<UxEasedFill> easedItemFill(UxInteractive* part)
{
    auto fill = std::make_unique<UxEasedFill>(part);
    QObject::connect(part, &UxInteractive::statesChanged, part, [part, f = fill.get()](UxStates s) {
        f->retarget(itemSurfaceFill(OxThemePalette::of(part), s), kItemFillMs, true);
    });
    return fill;
}

void paintItemSurface(QPainter& p, const QWidget& w, UxStates s, UxEasedFill& eased)
{
    const auto palette = OxThemePalette::of(&w);
    // The target colour is worked out from the palette and states at each paint; the eased fill
    // turns it into the colour to show now. Nothing is drawn when that is fully transparent.
    const OxColor fill = eased.shown(itemSurfaceFill(palette, s));
    if (fill.a > 0) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(w.rect()), kItemRadius, kItemRadius);
        p.fillPath(shape, fill.toQColor());
    }
}

void paintItemChevron(QPainter& p, const QWidget& w, const QRectF& box, bool enabled)
{
    const auto palette = OxThemePalette::of(&w);
    // Save and restore keep the halved opacity of a disabled chevron from reaching what the caller
    // paints next, such as the focus ring.
    p.save();
    p.setOpacity(enabled ? 1.0 : 0.5);
    paintOxIcon(p, box, OxIcons::chevronDown, palette.textMuted, ComponentOxScope::of(&w), w.devicePixelRatioF());
    p.restore();
}

// Down opens the menu unless Command, Control or Shift is held (Alt may be).
bool opensOnDown(const QKeyEvent& e)
{
    // Only the three named modifiers are ruled out. The keypad flag, which Qt sets for arrow keys
    // on macOS, passes, as does Alt. On macOS Qt reports Command as ControlModifier and Control as
    // MetaModifier.
    return e.key() == Qt::Key_Down &&
           !(e.modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::ShiftModifier));
}

// Presents the face as a combo box that speaks for the whole dropdown. Name, value and state are
// read from the parent dropdown on each request, so nothing has to be updated here when the props
// change.
class DropdownFaceAccessible : public QAccessibleWidget {
public:
    explicit DropdownFaceAccessible(QWidget* face) : QAccessibleWidget(face, QAccessible::ComboBox) {}
    const UxToolbarDropdown* dropdown() const { return qobject_cast<const UxToolbarDropdown*>(widget()->parentWidget()); }
    QString text(QAccessible::Text t) const override
    {
        const auto* d = dropdown();
        if (d && t == QAccessible::Name) {
            return d->dropdownProps().tooltip;
        }
        if (d && t == QAccessible::Value) {
            return d->shownText();
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // The disabled state follows the dropdown's own isEnabledControl() and replaces what the
        // widget state reported.
        s.disabled = !dropdown() || !dropdown()->isEnabledControl();
        return s;
    }
    // The face's own text is not read apart from the value.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QStringList actionNames() const override
    {
        return dropdown() && dropdown()->isEnabledControl() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction()) {
            // The const_cast is needed because dropdown() returns a const pointer for the query
            // methods. openMenu() makes its own checks, so a request for a hidden or disabled
            // dropdown does nothing.
            if (auto* d = const_cast<UxToolbarDropdown*>(dropdown())) {
                d->openMenu();
            }
        }
    }
};

} // namespace

// ------------------------------------------------------------ UxToolbarButton

UxToolbarButton::UxToolbarButton(Props props, QWidget* parent)
    : UxIconButton({.icon = props.icon,
                    .tooltip = props.tooltip,
                    .onPressed = props.onPressed,
                    .selected = props.selected,
                    .shortcut = props.shortcut,
                    .size = 28},
                   parent)
{
}

// ---------------------------------------------------------- UxToolbarDropdown

UxToolbarDropdown::UxToolbarDropdown(Props props, QWidget* parent) : QWidget(parent)
{
    static const bool registered = [] {
        registerKitAccessible(UxToolbarDropdownFace::staticMetaObject,
                              [](QObject* o) -> QAccessibleInterface* { return new DropdownFaceAccessible(static_cast<QWidget*>(o)); });
        return true;
    }();
    (void)registered;
    setObjectName(QStringLiteral("UxToolbarDropdown"));
    m_surface = new UxToolbarDropdownFace(this);
    m_surface->installEventFilter(this);
    // The order matters: the fill needs the face, and setDropdownProps() needs both, as the paint
    // function it installs dereferences m_fill.
    m_fill = easedItemFill(m_surface);
    setDropdownProps(std::move(props));
}

// Members are destroyed before QWidget's destructor deletes the children. Without the explicit
// delete the face would live on for a moment with a paint function and a connection that refer to
// a destroyed fill.
UxToolbarDropdown::~UxToolbarDropdown()
{
    // The face goes while the fill it reports to is still here.
    delete m_surface;
}

QSize UxToolbarDropdown::sizeHint() const
{
    return {static_cast<int>(std::round(m_props.width)), kHeight};
}

// The first item with the current value gives the label. The fallback label appears when no value
// is set and also when no item matches: with items 10, 12 and 14, a value of 11 shows the
// fallback.
QString UxToolbarDropdown::shownText() const
{
    if (m_props.value) {
        for (const auto& item : m_props.items) {
            if (item.value == *m_props.value) {
                return item.label;
            }
        }
    }
    return m_props.fallbackLabel;
}

void UxToolbarDropdown::setDropdownProps(Props props)
{
    m_props = std::move(props);
    UxInteractive::Props p;
    p.semanticLabel = m_props.tooltip;
    // A disabled control gets no press handler, but keeps its label and its painting.
    if (isEnabledControl()) {
        p.onPressed = [this] { openMenu(); };
    }
    // The function reads m_props when it paints rather than keeping copies. It captures this,
    // which stays valid because the destructor deletes the face first.
    p.paint = [this](QPainter& painter, const UxInteractive& self, UxStates s) {
        const auto palette = OxThemePalette::of(&self);
        paintItemSurface(painter, self, s, *m_fill);
        const QRectF r(self.rect());
        // At a width of 120 the chevron starts at 120 - 4 - 16 = 100 and the text runs from 8 to
        // 98, 90 px wide, with 2 px between them. QRectF::right() is the true edge here, unlike
        // QRect::right(), which is one less.
        const QRectF chevron(r.right() - 4 - kItemGlyph, (r.height() - kItemGlyph) / 2, kItemGlyph, kItemGlyph);
        const QRectF text(8, 0, chevron.left() - 2 - 8, r.height());
        const auto style = UxTextStyles::body(&self);
        painter.setFont(style.font);
        painter.setPen((isEnabledControl() ? palette.foreground : palette.textMuted).toQColor());
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(style.font).elidedText(shownText(), Qt::ElideRight, text.width()));
        paintItemChevron(painter, self, chevron, isEnabledControl());
        if (s.focused) {
            paintUxFocusRing(painter, r, uxFocusRingDecoration(&self, kItemRadius));
        }
    };
    m_surface->setProps(std::move(p));
    // An existing tooltip is given the new message, so repeated calls do not attach a second one
    // to the face.
    if (auto* tip = UxTooltip::of(m_surface)) {
        tip->setMessage(m_props.tooltip, std::nullopt);
    } else {
        new UxTooltip(m_surface, m_props.tooltip, std::nullopt, true);
    }
    updateGeometry();
    // The resize makes a new width count even where no layout manages the dropdown; resizeEvent()
    // then fits the face to it.
    resize(sizeHint());
}

void UxToolbarDropdown::resizeEvent(QResizeEvent*)
{
    m_surface->setGeometry(rect());
}

bool UxToolbarDropdown::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the key before the face does, and returning true keeps the face from
    // handling it as well.
    if (watched == m_surface && event->type() == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        if (isEnabledControl() && opensOnDown(*e)) {
            openMenu();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UxToolbarDropdown::openMenu()
{
    // The method is public to several callers, the key filter and the accessible action among
    // them, so the conditions are checked here and not left to them.
    if (!isVisible() || width() <= 0 || !isEnabledControl()) {
        return;
    }
    std::vector<UxMenuEntry> entries;
    for (const auto& item : m_props.items) {
        UxMenuItem m;
        m.label = item.label;
        m.icon = item.icon;
        m.checked = m_props.value && item.value == *m_props.value;
        m.enabled = true;
        const QVariant value = item.value;
        // The entry holds copies of the handler and the value, so it does not depend on m_props,
        // which may be replaced while the menu is open or by the handler itself.
        auto onChanged = m_props.onChanged;
        m.onSelected = [onChanged, value] { onChanged(value); };
        entries.emplace_back(std::move(m));
    }
    UxContextMenu::show(m_surface, entries, mapToGlobal(QPointF(0, height() + kMenuGap)));
}

// -------------------------------------------------------- UxToolbarMenuButton

UxToolbarMenuButton::UxToolbarMenuButton(Props props, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UxToolbarMenuButton"));
    m_apply = new UxInteractive(this);
    m_apply->setObjectName(QStringLiteral("UxToolbarMenuButton.apply"));
    // Only the apply part is watched for the Down key; see eventFilter().
    m_apply->installEventFilter(this);
    m_menu = new UxInteractive(this);
    m_menu->setObjectName(QStringLiteral("UxToolbarMenuButton.menu"));
    // Both fills are created before the props are applied, since the paint functions set in
    // rebuild() dereference them.
    m_applyFill = easedItemFill(m_apply);
    m_menuFill = easedItemFill(m_menu);
    setMenuButtonProps(std::move(props));
}

UxToolbarMenuButton::~UxToolbarMenuButton()
{
    // Both parts go before the fills they paint with, for the same reason as in the dropdown's
    // destructor.
    delete m_apply;
    delete m_menu;
}

// Falls back to the first item when the value matches none, which requires a non-empty list;
// setMenuButtonProps() guarantees that. The reference points into m_props and ends when the props
// are replaced.
const UxToolbarMenuButton::Item& UxToolbarMenuButton::current() const
{
    for (const auto& item : m_props.items) {
        if (item.value == m_props.value) {
            return item;
        }
    }
    return m_props.items.front();
}

QSize UxToolbarMenuButton::sizeHint() const
{
    // The split form is 28 + 20 = 48 px wide; the single form is 42 px, two glyphs of 16 px with 5
    // px on each side.
    return {m_props.split ? 28 + 20 : 42, kHeight};
}

void UxToolbarMenuButton::setMenuButtonProps(Props props)
{
    m_props = std::move(props);
    if (m_props.items.empty()) {
        // One blank item keeps current() valid for an empty list.
        m_props.items.push_back({});
    }
    rebuild();
}

void UxToolbarMenuButton::rebuild()
{
    // A copy, because the paint functions below keep the item beyond this call.
    const Item item = current();
    const bool enabled = isEnabledControl();
    auto iconColor = [](const QWidget& w, UxStates s) {
        const auto palette = OxThemePalette::of(&w);
        return s.disabled ? palette.textMuted : palette.icon;
    };
    UxInteractive::Props apply;
    apply.semanticLabel = item.label;
    if (enabled) {
        // In both forms a context menu request on the apply part opens the menu.
        apply.onContextMenu = [this](QPointF) { openMenu(); };
    }
    if (m_props.split) {
        // A disabled current item blocks only the direct press; the menu part stays usable, so
        // another item can still be chosen.
        if (enabled && item.enabled) {
            const QVariant value = item.value;
            apply.onPressed = [this, value] {
                // The handler is copied out before the call, so the function being run stays alive
                // even if it sets new props and thereby replaces m_props.
                auto onSelected = m_props.onSelected;
                onSelected(value);
            };
        }
        apply.paint = [this, item, iconColor](QPainter& p, const UxInteractive& self, UxStates s) {
            paintItemSurface(p, self, s, *m_applyFill);
            const QRectF r(self.rect());
            paintOxIcon(p, QRectF((r.width() - kItemGlyph) / 2, (r.height() - kItemGlyph) / 2, kItemGlyph, kItemGlyph), item.icon,
                        iconColor(self, s), ComponentOxScope::of(&self), self.devicePixelRatioF());
            if (s.focused) {
                paintUxFocusRing(p, r, uxFocusRingDecoration(&self, kItemRadius));
            }
        };
        UxInteractive::Props menu;
        menu.semanticLabel = m_props.tooltip;
        if (enabled) {
            menu.onPressed = [this] { openMenu(); };
        }
        menu.paint = [this, enabled](QPainter& p, const UxInteractive& self, UxStates s) {
            paintItemSurface(p, self, s, *m_menuFill);
            const QRectF r(self.rect());
            paintItemChevron(p, self, QRectF((r.width() - kItemGlyph) / 2, (r.height() - kItemGlyph) / 2, kItemGlyph, kItemGlyph), enabled);
            if (s.focused) {
                paintUxFocusRing(p, r, uxFocusRingDecoration(&self, kItemRadius));
            }
        };
        m_menu->setProps(std::move(menu));
        m_menu->show();
        // The two parts meet without a gap: apply covers x from 0 to 28, menu from 28 to 48.
        m_apply->setGeometry(0, 0, 28, kHeight);
        m_menu->setGeometry(28, 0, 20, kHeight);
        if (auto* tip = UxTooltip::of(m_menu)) {
            tip->setMessage(m_props.tooltip, std::nullopt);
        } else {
            new UxTooltip(m_menu, m_props.tooltip, std::nullopt, true);
        }
    } else {
        // Here a press just opens the menu, so it does not matter whether the current item is
        // enabled.
        if (enabled) {
            apply.onPressed = [this] { openMenu(); };
        }
        apply.paint = [this, item, iconColor, enabled](QPainter& p, const UxInteractive& self, UxStates s) {
            paintItemSurface(p, self, s, *m_applyFill);
            const QRectF r(self.rect());
            // At 42 px the left margin is (42 - 32) / 2 = 5, which puts the icon at 5 to 21 and
            // the chevron at 21 to 37.
            const double left = (r.width() - 2 * kItemGlyph) / 2;
            paintOxIcon(p, QRectF(left, (r.height() - kItemGlyph) / 2, kItemGlyph, kItemGlyph), item.icon, iconColor(self, s),
                        ComponentOxScope::of(&self), self.devicePixelRatioF());
            paintItemChevron(p, self, QRectF(left + kItemGlyph, (r.height() - kItemGlyph) / 2, kItemGlyph, kItemGlyph), enabled);
            if (s.focused) {
                paintUxFocusRing(p, r, uxFocusRingDecoration(&self, kItemRadius));
            }
        };
        // The menu part exists in both forms and is hidden here rather than deleted, so a later
        // switch to split can show it again.
        m_menu->hide();
        m_apply->setGeometry(0, 0, 42, kHeight);
    }
    m_apply->setProps(std::move(apply));
    if (auto* tip = UxTooltip::of(m_apply)) {
        // The apply part is named after the current item, so its tooltip has to follow each change
        // of value.
        tip->setMessage(item.label, std::nullopt);
    } else {
        new UxTooltip(m_apply, item.label, std::nullopt, true);
    }
    resize(sizeHint());
    updateGeometry();
}

bool UxToolbarMenuButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_apply && event->type() == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        // Down opens the menu even in the split form, where a press on this part would run the
        // current item instead.
        if (isEnabledControl() && opensOnDown(*e)) {
            openMenu();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UxToolbarMenuButton::openMenu()
{
    if (!isVisible() || width() <= 0 || !isEnabledControl()) {
        return;
    }
    std::vector<UxMenuEntry> entries;
    for (const auto& item : m_props.items) {
        UxMenuItem m;
        m.label = item.label;
        m.icon = item.icon;
        m.enabled = item.enabled;
        // A disabled item is listed but gets no handler.
        if (item.enabled) {
            const QVariant value = item.value;
            auto onSelected = m_props.onSelected;
            m.onSelected = [onSelected, value] { onSelected(value); };
        }
        entries.emplace_back(std::move(m));
    }
    // The menu opens at the bottom left corner of the whole button, with the apply part as its
    // owner, even when the menu part was pressed.
    UxContextMenu::show(m_apply, entries, mapToGlobal(QPointF(0, height())));
}

} // namespace pellavo::ux
