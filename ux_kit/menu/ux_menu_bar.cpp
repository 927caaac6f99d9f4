/*
 * Shows a filtered copy of the menu model as a strip of buttons, each opening a context menu. A
 * new model, a context change and a change of text focus all go through build(), which filters the
 * model, replaces the buttons if their labels differ and registers the shortcuts again. m_buttons
 * and m_filtered then run in parallel, so one index serves both. openMenu() and the closing
 * callback share m_openIndex, which the buttons read when they paint.
 */
#include "ux_kit/menu/ux_menu_bar.h"

#include "ox_kit/base/context_values.h"
#include "ox_kit/base/overlay_host.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/menu/ux_context_menu.h"
#include "ux_kit/shortcuts/ux_key_dispatcher.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pellavo::ux {

namespace {

constexpr int kBarHeight = 32;

// The bar's strip: the surface with a line below.
class BarStrip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const auto palette = ox::OxThemePalette::of(this);
        p.fillRect(rect(), palette.surface.toQColor());
        p.fillRect(QRect(0, height() - 1, width(), 1),
                   (palette.highContrast ? palette.configTileDivider : palette.divider).toQColor());
    }
    bool event(QEvent* e) override
    {
        if (e->type() == ox::ContextChangedEvent::eventType()) {
            update();
            return true;
        }
        return QWidget::event(e);
    }
};

// The result points into the given entries, so they must stay unchanged while it is in use. Items
// under a disabled submenu are left out at any depth; a disabled item itself is kept, and
// registerShortcuts() records that it cannot be chosen.
void collectShortcuts(const std::vector<UxMenuEntry>& entries, std::vector<const UxMenuItem*>& out)
{
    for (const auto& e : entries) {
        if (const auto* item = std::get_if<UxMenuItem>(&e); item && item->activator) {
            out.push_back(item);
        } else if (const auto* sub = std::get_if<UxSubmenu>(&e); sub && sub->enabled) {
            collectShortcuts(sub->entries, out);
        }
    }
}

bool insideMenu(const QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        if (qobject_cast<const UxMenuPanel*>(w)) {
            return true;
        }
    }
    return false;
}

} // namespace

UxMenuBar::UxMenuBar(UxMenuModel model, QWidget* child, QWidget* parent)
    : QWidget(parent), m_model(std::move(model)), m_child(child)
{
    setObjectName(QStringLiteral("menu-bar-frame"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new BarStrip(this);
    m_bar->setObjectName(QStringLiteral("menu-bar"));
    m_bar->setFixedHeight(kBarHeight);
    auto* row = new QHBoxLayout(m_bar);
    row->setContentsMargins(4, 2, 4, 3);
    row->setSpacing(2);
    // The stretch stays last: buildBar() inserts button i at position i, before it, which packs
    // the buttons to the left.
    row->addStretch(1);
    layout->addWidget(m_bar);
    if (m_child) {
        layout->addWidget(m_child, 1);
    }
    m_focusWatch =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusChanged(now); });
    // Picks up a field that had the focus before the bar existed. The build() below is still
    // needed, since focusChanged() builds only when the text state changes.
    focusChanged(QApplication::focusWidget());
    build();
}

UxMenuBar::~UxMenuBar()
{
    // The widgets below go after this part of the bar, and focus moves as they do.
    disconnect(m_focusWatch);
    unregisterShortcuts();
}

void UxMenuBar::setModel(UxMenuModel model)
{
    m_model = std::move(model);
    build();
}

std::vector<UxNativeMenu> UxMenuBar::nativeMenus() const
{
    std::vector<UxNativeMenu> out;
    for (const auto& menu : m_filtered) {
        out.push_back(uxNativeMenuOf(menu));
    }
    return out;
}

void UxMenuBar::build()
{
    const auto platform = ox::targetPlatformOf(this, true);
    m_usesPlatformMenus = ox::isApplePlatform(platform);
    m_filtered.clear();
    for (const auto& menu : m_model.entries) {
        // Filtering starts from the untouched m_model each time, which is how shortcuts dropped
        // for a text field come back later.
        m_filtered.push_back(uxFilterSubmenu(menu, m_textFocused, platform));
    }
    m_bar->setVisible(!m_usesPlatformMenus);
    buildBar();
    registerShortcuts();
}

void UxMenuBar::buildBar()
{
    auto* row = static_cast<QHBoxLayout*>(m_bar->layout());
    // Labels alone decide whether the buttons stay. Entries and enabled states are read from
    // m_filtered at the press, so a change there needs no new button, and a build() caused by a
    // focus change leaves an open menu its anchor.
    const bool same = m_buttons.size() == m_filtered.size() &&
                      std::equal(m_buttons.begin(), m_buttons.end(), m_filtered.begin(),
                                 [](UxInteractive* b, const UxSubmenu& m) { return b->accessibleName() == m.label; });
    if (same) {
        return;
    }
    // Deleting a button also takes it out of the layout, so just the stretch remains and position
    // i is right again for the new ones.
    for (auto* b : m_buttons) {
        delete b;
    }
    m_buttons.clear();
    for (size_t i = 0; i < m_filtered.size(); ++i) {
        const QString label = m_filtered[i].label;
        auto* button = new UxInteractive(m_bar);
        button->setObjectName(QStringLiteral("menu-bar-") + label.toLower());
        button->setAccessibleName(label);
        UxInteractive::Props props;
        props.semanticLabel = label;
        // A press must not move the focus: openMenu() notes the focused widget as the place to
        // return to.
        props.canRequestFocus = false;
        props.onPressed = [this, i] { openMenu(int(i), false); };
        props.paint = [this, label, i](QPainter& p, const UxInteractive& self, UxStates s) {
            const auto palette = ox::OxThemePalette::of(&self);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(self.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
            if (m_openIndex == int(i) || s.pressed) {
                p.fillPath(shape, ox::OxThemePalette::pressedOverlay(palette).toQColor());
            } else if (s.hovered) {
                p.fillPath(shape, ox::OxThemePalette::hoverOverlay(palette).toQColor());
            }
            const auto style = UxTextStyles::body(&self);
            p.setFont(style.font);
            p.setPen(style.color.toQColor());
            p.drawText(self.rect(), Qt::AlignCenter, label);
        };
        button->setProps(props);
        const QFontMetrics fm(UxTextStyles::body(button).font);
        button->setFixedSize(fm.horizontalAdvance(label) + 20, kBarHeight - 6);
        row->insertWidget(int(i), button);
        m_buttons.push_back(button);
    }
}

void UxMenuBar::registerShortcuts()
{
    unregisterShortcuts();
    std::vector<const UxMenuItem*> items;
    for (const auto& menu : m_filtered) {
        if (menu.enabled) {
            collectShortcuts(menu.entries, items);
        }
    }
    auto& dispatcher = UxKeyDispatcher::instance();
    for (const auto* item : items) {
        // The action and its state are copied because the lambdas outlive this call, while the
        // item pointers are good only until m_filtered is rebuilt. The state is therefore fixed
        // until the next registration.
        const auto action = item->onSelected;
        const bool can = item->canChoose();
        m_shortcuts.push_back(dispatcher.addActivator(
            this, *item->activator, [action] { action(); }, [can] { return can; }));
    }
}

void UxMenuBar::unregisterShortcuts()
{
    for (int id : m_shortcuts) {
        UxKeyDispatcher::instance().remove(id);
    }
    m_shortcuts.clear();
}

void UxMenuBar::openMenu(int index, bool keyboard)
{
    if (index < 0 || index >= int(m_filtered.size()) || m_usesPlatformMenus) {
        return;
    }
    // Noted only when no menu is open. On a move from one drop-down to the next the focus may lie
    // inside the old menu, so the first noted widget is kept. The test comes before closeAll(), as
    // closing can reset m_openIndex.
    if (m_openIndex < 0) {
        m_focusBeforeMenu = QApplication::focusWidget();
    }
    if (m_openIndex >= 0) {
        UxContextMenu::closeAll();
    }
    const int n = int(m_filtered.size());
    UxInteractive* button = m_buttons[size_t(index)];
    UxContextMenu::Options options;
    options.highlightFirst = keyboard;
    options.returnFocus = m_focusBeforeMenu;
    // Adding n keeps the remainder from going negative: with three menus, Left from 0 gives (0 - 1
    // + 3) % 3 = 2, and Right from 2 gives 0.
    options.onNavigate = [this, index, n](int step) { openMenu((index + step + n) % n, true); };
    static const std::vector<UxMenuEntry> none;
    const UxSubmenu& menu = m_filtered[size_t(index)];
    (void)UxContextMenu::show(button, menu.enabled ? menu.entries : none,
                              button->mapToGlobal(QPointF(0, button->height() + 2)), options);
    // The future is dropped, so whether a menu opened is read from the list, where the newest is
    // last and must be anchored to this button.
    const auto open = UxContextMenu::openMenus();
    if (open.empty() || open.back()->anchor() != button) {
        return;  // the press that closed this menu asked for it again
    }
    m_openIndex = index;
    button->update();
    QPointer<UxInteractive> guard = button;
    open.back()->onClosed = [this, index, guard] {
        // A menu that closes late must not clear the index of one opened after it.
        if (m_openIndex == index) {
            m_openIndex = -1;
        }
        // buildBar() may have deleted the button while its menu was open.
        if (guard) {
            guard->update();
        }
    };
}

void UxMenuBar::focusChanged(QWidget* now)
{
    if (insideMenu(now)) {
        return;  // moving through a menu
    }
    // Focus going nowhere or to an overlay keeps the text field's claim, so the shortcuts do not
    // switch back and forth around a menu. The claim lapses here once the field is destroyed,
    // because m_lastTextFocus then reads as null.
    if (!m_usesPlatformMenus && (!now || qobject_cast<ox::OverlayRoute*>(now)) && m_textFocused && m_lastTextFocus) {
        return;
    }
    const bool text = UxTextFocus::hasTextFocus(now);
    if (text) {
        m_lastTextFocus = now;
    }
    if (text != m_textFocused) {
        m_textFocused = text;
        build();
    }
}

bool UxMenuBar::event(QEvent* event)
{
    if (event->type() == ox::ContextChangedEvent::eventType()) {
        build();
        return true;
    }
    return QWidget::event(event);
}

void UxMenuBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange) {
        // A new bar measures its labels with the new fonts.
        ++m_generation;
        // Widths are fixed when a button is made, and buildBar() keeps buttons whose labels match,
        // so the list has to be emptied to get new ones.
        for (auto* b : m_buttons) {
            delete b;
        }
        m_buttons.clear();
        buildBar();
    }
    QWidget::changeEvent(event);
}

} // namespace pellavo::ux
