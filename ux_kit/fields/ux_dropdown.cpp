/*
 * Draws a button with the chosen entry's label and opens a menu of all entries below it.
 * setDropdownProps() translates the props into those of the UxInteractive base, whose press calls
 * toggle(); the menu's entries lead back through choose() to onChanged. A selection does not
 * itself alter the shown value: the owner has to pass new props. The background runs through
 * m_fill, which is retargeted when states, props or context change and read when painting.
 */
#include "ux_kit/fields/ux_dropdown.h"

#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_accessibility.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/scope/component_ox_scope.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/forms/ux_owner_call.h"
#include "ux_kit/menu/ux_context_menu.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pellavo::ux {

using namespace pellavo::ox;

namespace {

constexpr int kDropdownChangeMs = 120;

// Lays one translucent colour over another, with alpha from 0 to 1 and channels not premultiplied.
// Black at alpha 0.1 over opaque white gives alpha 1 and channels of (0 * 0.1 + 1 * 1 * 0.9) / 1 =
// 0.9.
OxColor dropdownOver(const OxColor& top, const OxColor& under)
{
    const double a = top.a + under.a * (1 - top.a);
    // Two fully transparent colours would otherwise divide by zero below.
    if (a <= 0) {
        return {};
    }
    auto channel = [&](double t, double u) { return (t * top.a + u * under.a * (1 - top.a)) / a; };
    return {a, channel(top.r, under.r), channel(top.g, under.g), channel(top.b, under.b)};
}

// A button whose value is the chosen entry's label.
class UxDropdownAccessible : public QAccessibleWidget {
public:
    explicit UxDropdownAccessible(UxDropdown* w) : QAccessibleWidget(w, QAccessible::ComboBox) {}
    UxDropdown* dropdown() const { return static_cast<UxDropdown*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        const auto& p = dropdown()->dropdownProps();
        if (t == QAccessible::Name && p.semanticLabel) {
            return *p.semanticLabel;
        }
        if (t == QAccessible::Value) {
            // The placeholder is not a value, so with nothing chosen the value is reported empty
            // although the button shows text.
            return dropdown()->chosenIndex() >= 0 ? dropdown()->shownText() : QString();
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.disabled = !dropdown()->dropdownProps().onChanged;
        s.expandable = true;
        s.expanded = dropdown()->isMenuOpen();
        return s;
    }
    QStringList actionNames() const override
    {
        return dropdown()->dropdownProps().onChanged ? QStringList{showMenuAction()} : QStringList{};
    }
    void doAction(const QString& name) override
    {
        if (name == showMenuAction() && dropdown()->dropdownProps().onChanged) {
            dropdown()->toggle();
        }
    }
};

} // namespace

UxDropdown::UxDropdown(Props props, QWidget* parent) : UxInteractive(parent), m_fill(this)
{
    // The static initialiser runs once, on the first construction, so further dropdowns do not
    // register the factory again.
    static const bool registered = [] {
        registerKitAccessible(UxDropdown::staticMetaObject, [](QObject* o) -> QAccessibleInterface* {
            return new UxDropdownAccessible(static_cast<UxDropdown*>(o));
        });
        return true;
    }();
    (void)registered;
    setObjectName(QStringLiteral("UxDropdown"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &UxInteractive::statesChanged, this, [this] { retarget(); });
    setDropdownProps(std::move(props));
}

UxDropdown::~UxDropdown()
{
    // An open menu must not outlive the dropdown it is anchored to.
    if (m_menu) {
        m_menu->close();
    }
}

void UxDropdown::setDropdownProps(Props props)
{
    // Stored first, because everything below, from the surface's callbacks to the size hint, reads
    // m_dropdown.
    m_dropdown = std::move(props);
    UxInteractive::Props surface;
    surface.paint = [this](QPainter& p, const UxInteractive&, UxStates s) { paintButton(p, s); };
    // A missing onChanged is what disables the dropdown: the surface then gets no press handler,
    // and toggle() and the accessible actions test the same condition.
    if (m_dropdown.onChanged) {
        surface.onPressed = [this] { toggle(); };
    }
    surface.focusOnTap = false;
    surface.semanticLabel = m_dropdown.semanticLabel;
    setProps(std::move(surface));
    updateGeometry();
    update();
    // New props take their colour at once; only state changes fade.
    retarget(false);
}

int UxDropdown::chosenIndex() const
{
    // An invalid value means that nothing is chosen, even if an item carries an invalid value too.
    // Where several items share a value, the first one wins.
    if (!m_dropdown.value.isValid()) {
        return -1;
    }
    for (size_t i = 0; i < m_dropdown.items.size(); ++i) {
        if (m_dropdown.items[i].value == m_dropdown.value) {
            return int(i);
        }
    }
    return -1;
}

QString UxDropdown::shownText() const
{
    const int chosen = chosenIndex();
    if (chosen >= 0) {
        return m_dropdown.items[size_t(chosen)].label;
    }
    return m_dropdown.placeholder.value_or(QString());
}

OxColor UxDropdown::textColor() const
{
    const auto palette = OxThemePalette::of(this);
    return chosenIndex() < 0 || !m_dropdown.onChanged ? palette.textMuted : palette.foreground;
}

UxMenuPanel* UxDropdown::menu() const
{
    // A menu that is still closing counts as closed, so toggle() goes on to open a new one instead
    // of closing it twice.
    return m_menu && !m_menu->isClosing() ? m_menu.data() : nullptr;
}

void UxDropdown::toggle()
{
    if (auto* open = menu()) {
        open->close();
        return;
    }
    // Tested only after the closing branch, so a menu left open when onChanged was removed can
    // still be closed.
    if (!m_dropdown.onChanged) {
        return;
    }
    const int chosen = chosenIndex();
    std::vector<UxMenuEntry> entries;
    entries.reserve(m_dropdown.items.size());
    // The menu's callbacks may run after the dropdown is gone, so they hold a guarded pointer.
    // Each also keeps its own copy of the value, which makes it independent of later changes to
    // the items.
    QPointer<UxDropdown> self(this);
    for (size_t i = 0; i < m_dropdown.items.size(); ++i) {
        UxMenuItem item;
        item.label = m_dropdown.items[i].label;
        item.checked = int(i) == chosen;
        const QVariant value = m_dropdown.items[i].value;
        item.onSelected = [self, value] {
            if (self) {
                self->choose(value);
            }
        };
        entries.emplace_back(std::move(item));
    }
    (void)UxContextMenu::show(this, entries, mapToGlobal(QPointF(0, height() + kMenuGap)));
    const auto menus = UxContextMenu::openMenus();
    // The newest open menu is taken as this dropdown's only if it is anchored here; otherwise
    // m_menu stays as it was.
    if (menus.empty() || menus.back()->anchor() != this) {
        return;  // the press that closed the menu asked for it again
    }
    m_menu = menus.back();
    m_menu->setObjectName(QStringLiteral("UxDropdown menu"));
    // Keyboard navigation starts at the chosen entry, or at the first when nothing is chosen.
    if (!entries.empty()) {
        m_menu->highlight(chosen >= 0 ? chosen : 0);
    }
}

// The guarded call has to stay the last statement, as no member may be touched once it returns.
void UxDropdown::choose(const QVariant& value)
{
    // The owner rebuilds from here, possibly deleting this dropdown.
    uxGuardedCall("UxDropdown", "onChanged", m_dropdown.onChanged, value);
}

// The one source of the background colour: retarget() and paintButton() both ask here, so the
// animation's target and the painted state agree.
OxColor UxDropdown::backgroundOf(const OxThemePalette& p, UxStates s)
{
    const OxColor fill = s.disabled ? p.disabledFill : p.surface;
    return s.hovered ? dropdownOver(OxThemePalette::hoverOverlay(p), fill) : fill;
}

void UxDropdown::retarget(bool animate)
{
    m_fill.retarget(backgroundOf(OxThemePalette::of(this), states()), kDropdownChangeMs, animate);
}

bool UxDropdown::event(QEvent* event)
{
    // A context change can bring another palette or font. The old fill is forgotten and the new
    // one set without a fade, and the size is worked out again from the new font.
    if (event->type() == ContextChangedEvent::eventType()) {
        m_fill.forget();
        retarget(false);
        updateGeometry();
    }
    return UxInteractive::event(event);
}

QSize UxDropdown::sizeHint() const
{
    const QFontMetricsF fm(UxTextStyles::body(this).font);
    const auto widthOf = [&](const QString& label, bool icon) {
        // Rounded up with one pixel to spare, so that a button at its preferred width does not
        // shrink its text: an advance of 57.2 reserves 59.
        const int text = int(std::ceil(fm.horizontalAdvance(label))) + 1;
        return kPadLeft + (icon ? kGlyph + kGap : 0) + text + kGap + kGlyph + kPadRight;
    };
    const int chosen = chosenIndex();
    int width = widthOf(shownText(), chosen >= 0 && m_dropdown.items[size_t(chosen)].icon);
    // Measuring every entry keeps the width steady whichever is chosen. The shown text stays in
    // the maximum, so a long placeholder fits too.
    if (m_dropdown.fitsEveryItem) {
        for (const UxDropdownItem& item : m_dropdown.items)
            width = std::max(width, widthOf(item.label, item.icon.has_value()));
    }
    return {width, kHeight};
}

QSize UxDropdown::minimumSizeHint() const
{
    // Room for the paddings and the chevron but none for the text, which paintButton() then
    // shrinks and elides.
    return {kPadLeft + kGap + kGlyph + kPadRight, kHeight};
}

void UxDropdown::paintButton(QPainter& p, UxStates s)
{
    const auto palette = OxThemePalette::of(this);
    const OxColor shown = m_fill.shown(backgroundOf(palette, s));
    const QRectF r(rect());
    QPainterPath shape;
    // The inset of half a pixel centres the one-pixel outline on the pixel row, keeping it sharp
    // and inside the widget.
    shape.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    p.fillPath(shape, shown.toQColor());
    p.setPen(QPen((palette.highContrast ? palette.foreground : palette.border).toQColor(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);

    const auto scope = ComponentOxScope::of(this);
    const int chosen = chosenIndex();
    double x = kPadLeft;
    const double glyphTop = (height() - kGlyph) / 2.0;
    if (chosen >= 0 && m_dropdown.items[size_t(chosen)].icon) {
        paintOxIcon(p, QRectF(x, glyphTop, kGlyph, kGlyph), *m_dropdown.items[size_t(chosen)].icon, palette.icon,
                    scope, devicePixelRatioF());
        x += kGlyph + kGap;
    }
    const double chevronX = width() - kPadRight - kGlyph;
    // On a very narrow button the chevron leaves less than nothing for the text, so the width
    // stops at 0.
    const QRectF textBox(x, 0, std::max(0.0, chevronX - kGap - x), height());
    QFont font = UxTextStyles::body(this).font;
    const QString text = shownText();
    // Short of room the text shrinks before it is cut.
    const double advance = QFontMetricsF(font).horizontalAdvance(text);
    // A 14 pixel font whose text is 200 wide in a box of 150 becomes floor(10.5) = 10. In a box of
    // 80 the result would be 5, so it stops at 8 and the eliding below cuts the rest.
    if (advance > textBox.width() && advance > 0) {
        font.setPixelSize(std::max(8, int(std::floor(QFontInfo(font).pixelSize() * textBox.width() / advance))));
    }
    p.setFont(font);
    p.setPen(textColor().toQColor());
    p.drawText(textBox, Qt::AlignLeading | Qt::AlignVCenter,
               QFontMetricsF(font).elidedText(text, Qt::ElideRight, textBox.width()));
    paintOxIcon(p, QRectF(chevronX, glyphTop, kGlyph, kGlyph), OxIcons::chevronUpDown,
                s.disabled ? palette.textMuted : palette.icon, scope, devicePixelRatioF());
    // Drawn last, so that neither the fill nor the outline covers the ring.
    if (s.focused) {
        paintUxFocusRing(p, r, uxFocusRingDecoration(this, kRadius));
    }
}

} // namespace pellavo::ux
