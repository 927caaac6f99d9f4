/*
 * Builds menu entries for slides from the controller's state at the moment of the call: target
 * counts go into the labels, and what can be deleted, moved or pasted decides which entries are
 * enabled. Choosing an entry calls the controller, or one of the commands passed in for the
 * transition and slide size entries. The entries are a snapshot, so they have to be built again
 * for each opening, and many capture this, so the object must outlive any menu made from it.
 * Without texts the builders return no entries.
 */
#include "desktop/features/slide_panel/slide_menus.h"

#include "core/shortcuts/shortcut_table.h"
#include "desktop/features/master/master_panel.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"

namespace pellavo::desktop {

using ux::UxMenuDivider;
using ux::UxMenuEntry;
using ux::UxMenuItem;
using Icon = ox::OxIcons;

SlideMenus::SlideMenus(SlidePanelController& controller, std::shared_ptr<const AppLocalizations> texts,
                       ox::OxTargetPlatform platform, Commands commands)
    : m_controller(controller), m_texts(std::move(texts)), m_platform(platform), m_commands(std::move(commands))
{
}

namespace {

std::optional<ux::UxActivator> shortcutOf(core::ShortcutAction action, ox::OxTargetPlatform platform)
{
    return core::ShortcutTable::forAction(action).activatorFor(platform);
}

} // namespace

// Returns the key for one place back, then the key for one place on. A grid runs sideways, so it
// uses Left and Right, while a single column uses Up and Down.
std::pair<ux::UxActivator, ux::UxActivator> slideMoveKeys(bool grid)
{
    const auto alt = [](int key) { return ux::UxActivator(ux::UxKeyCombo{.key = key, .alt = true}); };
    return grid ? std::pair{alt(Qt::Key_Left), alt(Qt::Key_Right)} : std::pair{alt(Qt::Key_Up), alt(Qt::Key_Down)};
}

// Reads the texts without a check, so a caller has to rule out null texts first, as contextEntries
// and backgroundEntries do; the same holds for pasteItem.
UxMenuItem SlideMenus::newSlideItem() const
{
    return UxMenuItem{.label = m_texts->newSlide(),
                      .onSelected = [this] { m_controller.newSlide(); },
                      .activator = shortcutOf(core::ShortcutAction::newSlide, m_platform),
                      .icon = Icon::slideAdd};
}

UxMenuItem SlideMenus::pasteItem() const
{
    // Enabled only if the clipboard holds a fragment when the menu is built.
    return UxMenuItem{.label = m_texts->pasteSlides(),
                      .onSelected = [this] { m_controller.paste(); },
                      .activator = shortcutOf(core::ShortcutAction::paste, m_platform),
                      .icon = Icon::paste,
                      .enabled = m_controller.clipboard().fragment() != nullptr};
}

std::vector<UxMenuEntry> SlideMenus::contextEntries(bool grid) const
{
    if (!m_texts)
        return {};
    const int n = int(m_controller.targetSlideIds().size());
    const bool targets = n > 0;
    const bool canDelete = m_controller.canDelete();
    const bool hidden = m_controller.allHidden();
    // The reason is given only when slides are targeted but cannot be deleted. With no targets the
    // delete and cut entries are disabled without one, as the need to keep a slide is not what
    // stops them.
    const std::optional<QString> keepOne =
        targets && !canDelete ? std::optional<QString>(m_texts->needsOneSlide()) : std::nullopt;
    std::vector<UxMenuEntry> out;
    out.push_back(newSlideItem());
    out.push_back(UxMenuItem{.label = m_texts->slideMenuDuplicateSlides(n),
                             .onSelected = [this] { m_controller.duplicate(); },
                             .activator = shortcutOf(core::ShortcutAction::duplicate, m_platform),
                             .icon = Icon::duplicatePlus,
                             .enabled = targets});
    out.push_back(UxMenuItem{.label = m_texts->slideMenuDeleteSlides(n),
                             .onSelected = [this] { m_controller.deleteSlides(); },
                             .icon = Icon::trashCan,
                             .enabled = canDelete,
                             .disabledReason = keepOne});
    // The entry offers to show slides only when all targets are hidden; a mix of hidden and shown
    // targets gets the hide label.
    out.push_back(UxMenuItem{.label = hidden ? m_texts->slideMenuShowSlides(n) : m_texts->slideMenuHideSlides(n),
                             .onSelected = [this] { m_controller.toggleHidden(); },
                             .icon = hidden ? Icon::eyeOpen : Icon::slideHidden,
                             .enabled = targets});
    out.push_back(layoutSubmenu());
    out.push_back(UxMenuItem{.label = m_texts->transitionMenu(),
                             .onSelected = m_commands.transition,
                             .icon = Icon::transition,
                             .enabled = targets});
    out.push_back(UxMenuDivider{});
    out.push_back(UxMenuItem{.label = m_texts->slideMenuCutSlides(),
                             .onSelected = [this] { m_controller.cut(); },
                             .activator = shortcutOf(core::ShortcutAction::cut, m_platform),
                             .icon = Icon::cut,
                             .enabled = canDelete,
                             .disabledReason = keepOne});
    // Copying removes nothing, so it needs only a target, while cut above follows the same
    // condition as delete.
    out.push_back(UxMenuItem{.label = m_texts->copySlides(),
                             .onSelected = [this] { m_controller.copy(); },
                             .activator = shortcutOf(core::ShortcutAction::copy, m_platform),
                             .icon = Icon::copy,
                             .enabled = targets});
    out.push_back(pasteItem());
    out.push_back(UxMenuDivider{});
    // The pair's order matches the steps of -1 and 1 below. The grid changes only the keys; the
    // labels stay the same.
    const auto [back, on] = slideMoveKeys(grid);
    out.push_back(UxMenuItem{.label = m_texts->moveUp(),
                             .onSelected = [this] { m_controller.moveBy(-1); },
                             .activator = back,
                             .enabled = m_controller.canMove(-1)});
    out.push_back(UxMenuItem{.label = m_texts->moveDown(),
                             .onSelected = [this] { m_controller.moveBy(1); },
                             .activator = on,
                             .enabled = m_controller.canMove(1)});
    out.push_back(UxMenuDivider{});
    out.push_back(UxMenuItem{
        .label = m_texts->slideMenuSlideSize(), .onSelected = m_commands.slideSize, .icon = Icon::slideSize});
    return out;
}

std::vector<UxMenuEntry> SlideMenus::backgroundEntries() const
{
    if (!m_texts)
        return {};
    return {newSlideItem(), pasteItem()};
}

ux::UxSubmenu SlideMenus::layoutSubmenu() const
{
    // Without texts the submenu is returned with an empty label and no entries, since a submenu
    // has to be returned either way.
    ux::UxSubmenu menu{.label = m_texts ? m_texts->slideMenuLayout() : QString(), .entries = {}, .icon = Icon::layoutGrid};
    if (!m_texts)
        return menu;
    const auto layouts = m_controller.useCases().layoutsForSlide(m_controller.currentSlideId());
    // When there is no common layout the optional is empty and equals no id, so no entry is
    // checked.
    const std::optional<QString> common = m_controller.commonLayoutId();
    const QStringList labels = layoutLabels(layouts);
    for (size_t i = 0; i < layouts.size(); ++i) {
        // The id is copied into the callback because the entry is chosen after this loop and its
        // list of layouts are gone.
        const QString id = layouts[i]->id();
        menu.entries.push_back(UxMenuItem{.label = labels[qsizetype(i)],
                                          .onSelected = [this, id] { m_controller.changeLayout(id); },
                                          .checked = common == id});
    }
    menu.enabled = !layouts.empty() && m_controller.hasTargets();
    return menu;
}

// Offers the same layouts and labels as layoutSubmenu, but choosing one adds a slide with that
// layout instead of changing the targets, so it does not depend on there being any.
std::vector<UxMenuEntry> SlideMenus::newSlideEntries() const
{
    if (!m_texts)
        return {};
    std::vector<UxMenuEntry> out;
    const auto layouts = m_controller.useCases().layoutsForSlide(m_controller.currentSlideId());
    const QStringList labels = layoutLabels(layouts);
    for (size_t i = 0; i < layouts.size(); ++i) {
        const QString id = layouts[i]->id();
        out.push_back(UxMenuItem{.label = labels[qsizetype(i)], .onSelected = [this, id] { m_controller.newSlide(id); }});
    }
    return out;
}

// Names every layout first and then numbers the names that occur more than once. The labels keep
// the order of the layouts passed in, and callers rely on that to pair them by index.
QStringList SlideMenus::layoutLabels(const std::vector<model::Ref<model::Layout>>& layouts) const
{
    QStringList labels;
    for (const auto& layout : layouts)
        labels.push_back(layoutLabel(*layout));
    const model::Presentation& deck = m_controller.useCases().presentation();
    for (qsizetype i = 0; i < labels.size(); ++i) {
        if (labels.count(labels[i]) < 2)
            continue;
        // A copy is needed because the first pass of the inner loop, where j equals i, overwrites
        // labels[i], and later labels are still compared with the old name.
        const QString shared = labels[i];
        for (qsizetype j = i; j < labels.size(); ++j) {
            if (labels[j] != shared)
                continue;
            const model::Layout& layout = *layouts[size_t(j)];
            const auto master = deck.find<model::Master>(layout.masterId());
            // The number is the layout's place in its master, not a running count, so it can skip
            // values: two layouts sharing a name at places 0 and 4 get 1 and 5. If the master is
            // not found or does not list the layout, the index in this list is used instead.
            const qsizetype place = master ? master->layoutIds().indexOf(layout.id()) : -1;
            labels[j] = m_texts->layoutNameNumbered(shared, int(place < 0 ? j : place) + 1);
        }
    }
    return labels;
}

// Layouts with one of the listed roles get a translated name chosen by role alone, which is why
// two of them can share a label; other roles use the name from layoutShownName.
QString SlideMenus::layoutLabel(const model::Layout& layout) const
{
    using model::LayoutRole;
    const AppLocalizations& t = *m_texts;
    switch (layout.role()) {
    case LayoutRole::title: return t.layoutNameTitle();
    case LayoutRole::titleContent: return t.layoutNameTitleAndContent();
    case LayoutRole::section: return t.layoutNameSectionHeader();
    case LayoutRole::twoContent: return t.layoutNameTwoContent();
    case LayoutRole::comparison: return t.layoutNameComparison();
    case LayoutRole::titleOnly: return t.layoutNameTitleOnly();
    case LayoutRole::blank: return t.layoutNameBlank();
    case LayoutRole::pictureCaption: return t.layoutNamePictureWithCaption();
    case LayoutRole::statement: return t.layoutNameStatement();
    default: return layoutShownName(t, m_controller.useCases().presentation(), layout);
    }
}

// Does nothing when the texts or the info command are not set.
void SlideMenus::keepOneNotice() const
{
    if (m_texts && m_commands.info)
        m_commands.info(m_texts->needsOneSlide());
}

} // namespace pellavo::desktop
