#include "desktop/features/properties/properties_pane.h"

#include "core/app/workspace_tab_parts.h"
#include "desktop/features/animations_panel/animations_tab.h"
#include "desktop/features/objects_panel/objects_panel.h"
#include "desktop/features/properties/arrange_tab.h"
#include "desktop/features/properties/format_tab.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/language_follower.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/scaffold/ux_window_scaffold.h"
#include "ux_kit/tabs/ux_tab_bar.h"

#include <QApplication>
#include <QFocusEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <vector>

namespace pellavo::desktop {

namespace {

std::map<const ObjectActions*, std::weak_ptr<core::TabFocusNode>>& registry()
{
    static std::map<const ObjectActions*, std::weak_ptr<core::TabFocusNode>> entries;
    return entries;
}

void unregister(const ObjectActions* actions, const std::shared_ptr<core::TabFocusNode>& node)
{
    auto& entries = registry();
    const auto it = entries.find(actions);
    if (it != entries.end() && it->second.lock() == node)
        entries.erase(it);
}

std::vector<ux::UxTab> tabsOf(const AppLocalizations& t)
{
    return {{t.propertiesTabFormat(), ox::OxIcons::palette},
            {t.propertiesTabArrange(), ox::OxIcons::move},
            {t.animTab(), ox::OxIcons::animation},
            {t.propertiesTabObjects(), ox::OxIcons::layers}};
}

} // namespace

PropertiesPane::PropertiesPane(ObjectActions& actions, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), m_actions(&actions), m_onClose(std::move(onClose)),
      m_focus(std::make_shared<core::TabFocusNode>(QStringLiteral("properties-pane")))
{
    setObjectName(QStringLiteral("properties-pane"));
    const auto t = appTextsOf(parent);
    setAccessibleName(t->propertiesPanelLabel());
    setFocusPolicy(Qt::StrongFocus);
    m_focus->attach(this);
    registry()[m_actions] = m_focus;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pane = new ux::UxPane({.tabs = tabsOf(*t),
                             .selectedIndex = m_index,
                             .onTabSelected = [this](int index) { selectTab(index); },
                             .onClose = m_onClose},
                            {}, nullptr, this);
    layout->addWidget(m_pane);
    show(m_index);
    // The tab that shows is built again in the new language; which one shows stays.
    followLanguage(this, [this] {
        setAccessibleName(appTextsOf(this)->propertiesPanelLabel());
        retitle();
        show(m_index);
    });
}

// The pane itself draws no focus: F6 or a Tab that reaches it hands the focus on to
// the tab that shows, where the ring is seen and the arrows choose another tab;
// Shift+Tab goes on past it to what comes before.
void PropertiesPane::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (event->reason() == Qt::BacktabFocusReason) {
        focusNextPrevChild(false);
        return;
    }
    QWidget* first = nullptr;
    for (auto* surface : findChildren<ux::UxInteractive*>()) {
        if (!surface->isVisible() || !(surface->focusPolicy() & Qt::TabFocus))
            continue;
        if (surface->states().selected) {
            surface->setFocus(event->reason());
            return;
        }
        if (!first)
            first = surface;
    }
    if (first)
        first->setFocus(event->reason());
}

// The sections of a tab are built again whenever the selection changes, and a widget
// built later joins the window's Tab order at its end, after the status bar and the
// document tabs. Inside the pane Tab therefore follows the pane's own controls in the
// order they were made: the tab bar first, then the shown tab's fields.
bool PropertiesPane::focusNextPrevChild(bool next)
{
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !isAncestorOf(focused))
        return QWidget::focusNextPrevChild(next);
    std::vector<QWidget*> stops;
    QWidget* after = nullptr;  // the first stop of the window after the pane's own block
    bool inBlock = true;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        const bool mine = isAncestorOf(w);
        if (!mine)
            inBlock = false;
        const bool stop = (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled();
        if (!stop)
            continue;
        if (mine)
            stops.push_back(w);
        else if (!inBlock && !after)
            after = w;
    }
    const auto at = std::find(stops.begin(), stops.end(), focused);
    if (at == stops.end())
        return QWidget::focusNextPrevChild(next);
    if (next && at + 1 != stops.end()) {
        (*(at + 1))->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (!next && at != stops.begin()) {
        (*(at - 1))->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    if (next && after) {
        after->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (!next) {
        // Before the pane: the window's own order from the pane's place.
        return QWidget::focusNextPrevChild(false);
    }
    return QWidget::focusNextPrevChild(next);
}

PropertiesPane::~PropertiesPane()
{
    unregister(m_actions, m_focus);
}

std::shared_ptr<core::TabFocusNode> PropertiesPane::focusFor(const ObjectActions& actions)
{
    const auto it = registry().find(&actions);
    return it == registry().end() ? nullptr : it->second.lock();
}

void PropertiesPane::setActions(ObjectActions& actions)
{
    if (&actions == m_actions)
        return;
    unregister(m_actions, m_focus);
    m_actions = &actions;
    registry()[m_actions] = m_focus;
    show(m_index);
}

void PropertiesPane::selectTab(int index)
{
    if (index == m_index)
        return;
    m_index = index;
    retitle();
    show(index);
}

void PropertiesPane::retitle()
{
    ux::UxPane::Props props{.tabs = {}, .selectedIndex = m_index, .onTabSelected = nullptr, .onClose = m_onClose};
    props.tabs = tabsOf(*appTextsOf(this));
    props.onTabSelected = [this](int i) { selectTab(i); };
    m_pane->setPaneProps(std::move(props));
}

void PropertiesPane::show(int index)
{
    // The old tab listens to its actions, which may go right after this: it goes now.
    QWidget* old = m_content;
    switch (index) {
    case arrange:
        m_content = new ArrangeTab(*m_actions, this);
        break;
    case animations:
        m_content = new AnimationsTab(*m_actions, this);
        break;
    case objects:
        m_content = new ObjectsPanel(*m_actions, this);
        break;
    default:
        m_content = new FormatTab(*m_actions, this);
        break;
    }
    m_pane->setChild(m_content);
    delete old;
}

} // namespace pellavo::desktop
