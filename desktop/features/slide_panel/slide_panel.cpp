/*
 * Puts a header row over a thumbnail strip and keeps no slide state of its own; slides and edits
 * belong to the controller. The first header button asks the controller for a new slide at once,
 * the second opens a menu of entries taken from m_parts.menus. Changes come back through the
 * controller's listener, which ends in refresh() and rewrites the count in the title.
 */
#include "desktop/features/slide_panel/slide_panel.h"

#include "core/shortcuts/shortcut_table.h"
#include "desktop/features/slide_panel/slide_menus.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/heading_label.h"
#include "ox_kit/theme/ox_theme.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/menu/ux_context_menu.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pellavo::desktop {

SlidePanel::SlidePanel(SlideViewParts parts, QWidget* parent) : QWidget(parent), m_parts(parts)
{
    setObjectName(QStringLiteral("slide-panel"));
    const auto texts = appTextsOf(parent);
    const SlideViewColumn frame = buildSlideViewColumn(this, 4);
    m_title = frame.title;
    QHBoxLayout* row = frame.header;
    QWidget* header = row->parentWidget();
    const auto shortcut =
        core::ShortcutTable::forAction(core::ShortcutAction::newSlide).activatorFor(ox::targetPlatformOf(this, false));
    m_newSlide = new ux::UxIconButton({.icon = ox::OxIcons::slideAdd,
                                       .tooltip = texts->newSlide(),
                                       .onPressed = [this] { m_parts.controller->newSlide(); },
                                       .shortcut = shortcut,
                                       .size = 28},
                                      header);
    m_newSlide->setObjectName(QStringLiteral("slide-panel-new"));
    row->addWidget(m_newSlide);
    m_layouts = new ux::UxIconButton({.icon = ox::OxIcons::chevronDown,
                                      .tooltip = texts->newSlideWithLayout(),
                                      .onPressed = [this] { openNewSlideLayouts(); },
                                      .size = 28},
                                     header);
    m_layouts->setObjectName(QStringLiteral("slide-panel-new-layout"));
    row->addWidget(m_layouts);
    m_list = buildSlideCollection(m_parts, SlideCollectionLayout::strip, this);
    frame.column->addWidget(m_list, 1);
    if (m_parts.menus)
        m_list->onKeepOne = [menus = m_parts.menus] { menus->keepOneNotice(); };
    // The listener serves later changes; the direct call to refresh() fills in the count for the
    // deck as it stands now.
    m_listener = m_parts.controller->addListener([this] { refresh(); });
    refresh();
}

SlidePanel::~SlidePanel()
{
    // The listener captures this, so it has to leave the controller before the panel is gone.
    m_parts.controller->removeListener(m_listener);
}

void SlidePanel::refresh()
{
    m_title->setFullText(appTextsOf(this)->slidePanelSlideCount(int(m_parts.controller->slideIds().size())));
}

// The entries are built at each opening. The menu is placed at the button's lower left corner: (0,
// height) in the button's own coordinates, mapped to the screen. Without menus the press does
// nothing.
void SlidePanel::openNewSlideLayouts()
{
    if (!m_parts.menus)
        return;
    (void)ux::UxContextMenu::show(m_layouts, m_parts.menus->newSlideEntries(),
                                  m_layouts->mapToGlobal(QPointF(0, m_layouts->height())));
}

} // namespace pellavo::desktop
