/*
 * Makes a tab's master panel and banner the first time its master view is found active, and from
 * then on only shows or hides the pair. All the work is in sync(), which reads the controller from
 * the tab's parts and sets both widgets' visibility from its state. The panel reaches the actions
 * through callbacks that ask the getter again at each use, so no MasterActions pointer is kept
 * between calls.
 */
#include "desktop/features/master/master_view_chrome.h"

#include "core/app/workspace_tab_parts.h"
#include "core/documents/document_session.h"
#include "desktop/features/tab/document_tab.h"
#include "desktop/features/master/master_actions.h"
#include "desktop/features/master/master_menus.h"
#include "desktop/features/master/master_panel.h"
#include "desktop/shared/app_texts.h"
#include "render/slide/slide_renderer.h"

#include <QBoxLayout>

namespace pellavo::desktop {

MasterViewChrome::MasterViewChrome(DocumentTab& tab, std::function<MasterActions*()> actions, QBoxLayout* sidebar,
                                   QBoxLayout* editorStack)
    : QObject(&tab), m_tab(tab), m_actions(std::move(actions)), m_sidebar(sidebar), m_editorStack(editorStack)
{
}

MasterViewChrome::~MasterViewChrome() = default;

void MasterViewChrome::sync()
{
    core::MasterViewController* master = m_tab.parts().master();
    const bool open = master && master->active();
    if (open && !m_panel) {
        const auto actionsOf = m_actions;
        DocumentTab* tab = &m_tab;
        MasterPanel::Props props{.controller = master,
                                 .renderer = &m_tab.parts().renderer(),
                                 .images = &m_tab.parts().images(),
                                 .focusNode = m_tab.parts().masterPanelFocus.get()};
        props.menuFor = [actionsOf, tab](const QString& page) {
            MasterActions* actions = actionsOf ? actionsOf() : nullptr;
            if (!actions)
                return std::vector<ux::UxMenuEntry>{};
            return masterPageMenu(*appTextsOf(tab), *actions, tab->session().state().current(), page);
        };
        // The getter is asked here once: with no actions at this moment the rename and delete
        // callbacks stay empty for the life of the panel, while menuFor above asks at each call.
        if (m_actions && m_actions()) {
            props.onRename = [actionsOf] { if (MasterActions* a = actionsOf()) (void)a->renameLayout(); };
            props.onDelete = [actionsOf] { if (MasterActions* a = actionsOf()) (void)a->deleteLayout(); };
        }
        QWidget* host = m_sidebar->parentWidget();
        m_panel = new MasterPanel(std::move(props), host);
        m_panel->setObjectName(QStringLiteral("master-panel-") + m_tab.tabId());
        // Room for the 150-pixel master previews beside two lines of title.
        m_panel->setFixedWidth(300);
        m_sidebar->insertWidget(0, m_panel);
        m_banner = new MasterBanner(*master, m_editorStack->parentWidget());
        m_editorStack->insertWidget(0, m_banner);
    }
    // The two are made in the same pass, so a panel implies a banner. Before the first opening
    // neither exists and this step is skipped.
    if (m_panel) {
        m_panel->setVisible(open);
        m_banner->setVisible(open);
    }
}

} // namespace pellavo::desktop
