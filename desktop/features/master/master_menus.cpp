/*
 * Builds the entries of a page's context menu from the deck as it is at the moment of the call.
 * Whether the id belongs to a layout decides which entries appear; any other id is treated as a
 * master. The callbacks run later, when an entry is chosen, so they hold a guarded pointer to the
 * actions and their own copy of the page id.
 */
#include "desktop/features/master/master_menus.h"

#include "core/master_edit/master_ops.h"
#include "desktop/features/master/master_actions.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "model/document/presentation.h"
#include "model/objects/layout.h"
#include "model/objects/placeholder.h"

#include <QPointer>

namespace pellavo::desktop {

QString placeholderMenuLabel(const AppLocalizations& texts, int role)
{
    using R = model::PlaceholderRole;
    // The role comes in as a plain int and is cast back here; values without a case of their own,
    // unknown ones included, get the general content label.
    switch (R(role)) {
    case R::title:
    case R::centeredTitle: return texts.layoutNameTitle();
    case R::picture: return texts.pictureLabel();
    case R::footer: return texts.footerLabel();
    case R::date: return texts.dateLabel();
    case R::slideNumber: return texts.slideNumber();
    default: return texts.content();
    }
}

// A layout gets seven entries, the divider and the submenu among them; a master gets three: new
// layout, divider, insert.
std::vector<ux::UxMenuEntry> masterPageMenu(const AppLocalizations& texts, MasterActions& actions,
                                            const model::Presentation& deck, const QString& pageId)
{
    QPointer<MasterActions> self(&actions);
    std::vector<ux::UxMenuEntry> e;
    e.push_back(ux::UxMenuItem{.label = texts.masterMenuNewLayout(), .onSelected = [self] { if (self) (void)self->newLayout(); }});
    const auto layout = deck.find<model::Layout>(pageId);
    // pageId is a reference that may be gone when an entry is chosen, so the callbacks capture
    // this copy.
    const QString page = pageId;
    if (layout) {
        e.push_back(ux::UxMenuItem{.label = texts.masterMenuDuplicateLayout(),
                                   .onSelected = [self, page] { if (self) (void)self->duplicateLayout(page); }});
        e.push_back(ux::UxMenuItem{.label = texts.masterMenuRenameLayout(),
                                   .onSelected = [self, page] { if (self) (void)self->renameLayout(page); }});
        // Decided once, when the menu is built. A layout that cannot be deleted keeps its entry,
        // but disabled and with no handler behind it.
        const bool deletable = core::MasterOps::canDeleteLayout(deck, pageId);
        e.push_back(ux::UxMenuItem{.label = texts.masterMenuDeleteLayout(),
                                   .onSelected = deletable ? std::function<void()>([self, page] {
                                       if (self)
                                           (void)self->deleteLayout(page);
                                   })
                                                           : std::function<void()>(),
                                   .enabled = deletable});
    }
    e.push_back(ux::UxMenuDivider{});
    ux::UxSubmenu insert{texts.masterMenuInsertPlaceholder(), {}};
    for (const model::PlaceholderRole role : actions.placeholderRoles())
        insert.entries.push_back(ux::UxMenuItem{.label = placeholderMenuLabel(texts, int(role)),
                                                .onSelected = [self, role] { if (self) (void)self->insertPlaceholder(role); }});
    // With no role to offer the submenu stays in place and is disabled instead of opening empty.
    insert.enabled = !insert.entries.empty();
    e.push_back(std::move(insert));
    // The check mark shows the layout's present state, and choosing the entry asks for the toggle;
    // a master has no such entry.
    if (layout)
        e.push_back(ux::UxMenuItem{.label = texts.masterMenuShowMasterObjects(),
                                   .onSelected = [self, page] { if (self) (void)self->toggleMasterObjects(page); },
                                   .checked = layout->showMasterObjects()});
    return e;
}

} // namespace pellavo::desktop
