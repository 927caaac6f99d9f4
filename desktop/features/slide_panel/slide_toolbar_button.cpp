/*
 * Sets two toolbar buttons side by side without a gap: one has the controller add a slide, the
 * other opens a context menu with the entries of the slide menus. The controller is captured by
 * reference and the menus are kept as a reference, so both must outlive the widget. The texts and
 * the shortcut are read once, in the constructor.
 */
#include "desktop/features/slide_panel/slide_toolbar_button.h"

#include "core/shortcuts/shortcut_table.h"
#include "desktop/features/slide_panel/slide_menus.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "ox_kit/theme/ox_theme.h"
#include "ux_kit/menu/ux_context_menu.h"
#include "ux_kit/toolbar/ux_toolbar_items.h"

#include <QHBoxLayout>

namespace pellavo::desktop {

SlideToolbarButton::SlideToolbarButton(SlidePanelController& controller, const SlideMenus& menus, QWidget* parent)
    : QWidget(parent), m_menus(menus)
{
    const auto texts = appTextsOf(parent);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_newSlide = new ux::UxToolbarButton(
        {.icon = ox::OxIcons::slideAdd,
         .tooltip = texts->newSlide(),
         .shortcut =
             core::ShortcutTable::forAction(core::ShortcutAction::newSlide).activatorFor(ox::targetPlatformOf(this, false)),
         .onPressed = [&controller] { controller.newSlide(); }},
        this);
    m_newSlide->setObjectName(QStringLiteral("toolbar-new-slide"));
    row->addWidget(m_newSlide);
    m_layouts = new ux::UxToolbarButton(
        {.icon = ox::OxIcons::chevronDown, .tooltip = texts->newSlideWithLayout(), .onPressed = [this] { openLayouts(); }},
        this);
    m_layouts->setObjectName(QStringLiteral("toolbar-new-slide-layout"));
    row->addWidget(m_layouts);
}

// The entries are asked for at each opening, not stored. The point (0, height) is the button's
// lower left corner, mapped to the screen.
void SlideToolbarButton::openLayouts()
{
    (void)ux::UxContextMenu::show(m_layouts, m_menus.newSlideEntries(),
                                  m_layouts->mapToGlobal(QPointF(0, m_layouts->height())));
}

} // namespace pellavo::desktop
