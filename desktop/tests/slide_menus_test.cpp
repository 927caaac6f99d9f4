// The slide menus' entries follow the controller: enablement, labels, icons, the
// ticked layout and the notice on entries that would empty the deck.
#include "desktop/features/slide_panel/slide_menus.h"

#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "model/document/document_state.h"
#include "model/entity/ids.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

namespace slide_menus_test {

using namespace pellavo::model;
using namespace pellavo::model::testing::real;
using pellavo::core::SlideClipboard;
using pellavo::desktop::englishAppTexts;
using pellavo::desktop::SlideMenus;
using pellavo::desktop::SlidePanelController;
using pellavo::ox::OxIcons;
using pellavo::ux::UxMenuEntry;
using pellavo::ux::UxMenuItem;
using pellavo::ux::UxSubmenu;

namespace {

// Slide 2 stands on layout lX and the others on lC, so a selection with s2 in it has mixed
// layouts. lX has an empty name and the role `other`, which leaves its label to be made up from
// the master. `thirdHidden` hides s3 alone, and has no effect on decks of fewer than three slides.
std::vector<EntityRef> deck(int count, bool thirdHidden = false)
{
    QStringList order;
    for (int i = 1; i <= count; ++i)
        order.push_back("s" + QString::number(i));
    std::vector<EntityRef> list{
        root(order, {"m1"}), theme("t1"), master("m1", "t1", {"lC", "lX"}),
        makeRef<Layout>("lC", "m1", "lC", LayoutRole::titleContent, nullptr, std::nullopt, true, QStringList{}),
        makeRef<Layout>("lX", "m1", "", LayoutRole::other, nullptr, std::nullopt, true, QStringList{})};
    for (int i = 1; i <= count; ++i)
        list.push_back(slide(order[i - 1], i == 2 ? "lX" : "lC")->copyWith({.hidden = thirdHidden && i == 3}));
    return list;
}

// One open deck with its controller and menus. The clipboard comes in by reference, so two tabs
// built on the same one share what is copied. The menus are declared after the controller they are
// built on.
struct Tab {
    Tab(const std::vector<EntityRef>& entities, SlideClipboard& clipboard)
        : state(Presentation::fromEntities(entities)),
          ids(RandomIdSource::seeded(2)),
          controller(clipboard, state, {}, *ids, {}),
          menus(controller, englishAppTexts(), pellavo::ox::OxTargetPlatform::linuxDesktop, {})
    {
    }

    // Builds the context menu afresh on each call, so the entry reflects the controller's state at
    // that moment. The reference returned points into `entries` and is valid until the next call
    // of item(). Entries that are not plain items are skipped, and a label that is not found
    // throws, which fails the test at once.
    const UxMenuItem& item(const QString& label) const
    {
        entries = menus.contextEntries();
        for (const UxMenuEntry& entry : entries)
            if (const auto* item = std::get_if<UxMenuItem>(&entry); item && item->label == label)
                return *item;
        throw std::runtime_error("no entry " + label.toStdString());
    }

    DocumentState state;
    std::unique_ptr<RandomIdSource> ids;
    SlidePanelController controller;
    SlideMenus menus;
    // Mutable because item() is const but has to keep the built entries alive for the reference it
    // returns.
    mutable std::vector<UxMenuEntry> entries;
};

} // namespace

TEST(SlideMenus, OneSlideCannotBeDeletedOrCutAndSaysWhy)
{
    // Declared before the tabs, so it outlives the controllers built on it.
    SlideClipboard clipboard;
    Tab tab(deck(1), clipboard);
    const auto& t = *englishAppTexts();
    for (const QString& label : {t.slideMenuDeleteSlides(1), t.slideMenuCutSlides()}) {
        EXPECT_FALSE(tab.item(label).enabled);
        EXPECT_EQ(tab.item(label).disabledReason, "A presentation needs at least one slide.");
    }
    for (const QString& label : {t.slideMenuDuplicateSlides(1), t.slideMenuHideSlides(1), t.copySlides(),
                                 t.transitionMenu(), t.newSlide()})
        EXPECT_TRUE(tab.item(label).enabled) << label.toStdString();
    // Paste waits for a copy in any tab of the window.
    EXPECT_FALSE(tab.item(t.pasteSlides()).enabled);
    // A copy in the second tab is enough to enable Paste in the first, through the shared
    // clipboard.
    Tab other(deck(2), clipboard);
    other.controller.copy();
    EXPECT_TRUE(tab.item(t.pasteSlides()).enabled);
    EXPECT_EQ(tab.menus.backgroundEntries().size(), 2U);
}

TEST(SlideMenus, HiddenTargetsMovesAndLayouts)
{
    SlideClipboard clipboard;
    Tab tab(deck(5, true), clipboard);
    const auto& t = *englishAppTexts();
    // A shown and a hidden slide: the entry says what the toggle does, which is hide both.
    tab.controller.goTo("s2");
    // With these flags select adds s3 to the selection and keeps s2, as the targets checked next
    // show.
    tab.controller.select("s3", false, true);
    ASSERT_EQ(tab.controller.targetSlideIds(), (QStringList{"s2", "s3"}));
    tab.item(t.slideMenuHideSlides(2)).onSelected();
    EXPECT_TRUE(tab.state.current().slide("s2")->hidden());
    EXPECT_TRUE(tab.state.current().slide("s3")->hidden());

    tab.controller.goTo("s3");
    // `show` refers to the entries of this menu, so it is used up before item() is called again
    // below and rebuilds them.
    const UxMenuItem& show = tab.item(t.slideMenuShowSlides(1));
    EXPECT_EQ(show.icon, OxIcons::eyeOpen);
    show.onSelected();
    EXPECT_FALSE(tab.state.current().slide("s3")->hidden());
    EXPECT_EQ(tab.item(t.slideMenuHideSlides(1)).icon, OxIcons::slideHidden);

    // Three slides apart can move either way: the move gathers them.
    tab.controller.goTo("s1");
    tab.controller.select("s3", false, true);
    tab.controller.select("s5", false, true);
    ASSERT_EQ(tab.controller.targetSlideIds(), (QStringList{"s1", "s3", "s5"}));
    EXPECT_TRUE(tab.item(t.moveUp()).enabled);
    EXPECT_TRUE(tab.item(t.moveDown()).enabled);

    // The targets s1, s3 and s5 share lC, so the first layout is ticked.
    UxSubmenu layouts = tab.menus.layoutSubmenu();
    ASSERT_EQ(layouts.entries.size(), 2U);
    EXPECT_EQ(std::get<UxMenuItem>(layouts.entries[0]).checked, true);
    // A layout of no known kind whose file names it not: its master's name and its place.
    EXPECT_EQ(std::get<UxMenuItem>(layouts.entries[1]).label, QStringLiteral("Mestre – layout 2"));
    // Adding s2, which uses lX, leaves the targets without a common layout, so neither entry is
    // ticked. The submenu is fetched again because its entries show the state at the time they
    // were built.
    tab.controller.select("s2", false, true);
    layouts = tab.menus.layoutSubmenu();
    EXPECT_EQ(std::get<UxMenuItem>(layouts.entries[0]).checked, false);
    EXPECT_EQ(std::get<UxMenuItem>(layouts.entries[1]).checked, false);
    std::get<UxMenuItem>(layouts.entries[1]).onSelected();
    EXPECT_EQ(tab.controller.commonLayoutId(), "lX");

    const auto added = tab.menus.newSlideEntries();
    ASSERT_EQ(added.size(), 2U);
    // The entries follow the master's layouts, so index 1 is lX. The new slide becomes the current
    // one, which is how the test finds it.
    std::get<UxMenuItem>(added[1]).onSelected();
    EXPECT_EQ(tab.state.current().slide(*tab.controller.currentSlideId())->layoutId(), "lX");
}

TEST(SlideMenus, LayoutsThatWouldReadTheSameSayTheirPlaceInTheMaster)
{
    // Two blank layouts (a file may name one of them otherwise): both lists tell them apart
    // by their place among the master's layouts, and a layout read once keeps its name.
    SlideClipboard clipboard;
    Tab tab({root({"s1"}, {"m1"}), theme("t1"), master("m1", "t1", {"lB", "lC", "lS"}),
             makeRef<Layout>("lB", "m1", "Blank Slide", LayoutRole::blank, nullptr, std::nullopt, true, QStringList{}),
             makeRef<Layout>("lC", "m1", "lC", LayoutRole::titleContent, nullptr, std::nullopt, true, QStringList{}),
             makeRef<Layout>("lS", "m1", "Title, 6 Content", LayoutRole::blank, nullptr, std::nullopt, true,
                             QStringList{}),
             slide("s1", "lS")},
            clipboard);
    tab.controller.goTo("s1");
    // The number is the layout's place in the master, not a count of the blank ones: lS is the
    // second blank layout but the third layout, so it reads "Blank (3)". The label follows the
    // role, which is why the name "Title, 6 Content" does not appear.
    const QStringList expected{"Blank (1)", "Title and content", "Blank (3)"};
    QStringList menu, added;
    // Held in a variable because the loop goes through a member of it and the tick is checked at
    // the end.
    const UxSubmenu layouts = tab.menus.layoutSubmenu();
    for (const UxMenuEntry& entry : layouts.entries)
        menu << std::get<UxMenuItem>(entry).label;
    for (const UxMenuEntry& entry : tab.menus.newSlideEntries())
        added << std::get<UxMenuItem>(entry).label;
    EXPECT_EQ(menu, expected);
    EXPECT_EQ(added, expected);
    // s1 uses lS, so the tick has to land on the third entry and not on the other blank layout.
    EXPECT_TRUE(std::get<UxMenuItem>(layouts.entries[2]).checked);
}

} // namespace slide_menus_test
