// The menu bar computed from its records: what each menu holds, when entries are
// enabled, and the labels that follow the undo history.
#include "desktop/app/app_menus.h"
#include "desktop/app/tab_layout.h"
#include "model/tests/real_deck.h"
#include "desktop/shared/app_texts.h"
#include "desktop/tests/desktop_support.h"
#include "ux_kit/dialogs/ux_dialog.h"

#include <gtest/gtest.h>

namespace app_menus_test {

using namespace pellavo;
using namespace pellavo::desktop;
using ux::UxMenuEntry;
using ux::UxMenuItem;
using ux::UxSubmenu;

// The tests find menus and items by their English labels, so the texts are fixed here instead of
// following a setting. The application object is created first, before the texts are asked for.
MenuTexts english()
{
    apptest::ensureGuiApp();
    return {englishAppTexts(), ux::desktopOxLocalizationsOf(nullptr), coreTextsOf(nullptr)};
}

// A finished menu model together with the commands its items gave when chosen. The lookups return
// pointers into model, so they hold only while this object lives and its entries stay as they are.
struct Built {
    ux::UxMenuModel model;
    std::vector<AppCommand> ran;

    [[nodiscard]] QStringList titles() const
    {
        QStringList out;
        for (const UxSubmenu& menu : model.entries)
            out << menu.label;
        return out;
    }
    // Gives null for a title that is not on the bar, which is how tests assert that a menu is
    // absent. Tests that go on to use the result must know the menu is there.
    [[nodiscard]] const UxSubmenu* menu(const QString& title) const
    {
        for (const UxSubmenu& m : model.entries)
            if (m.label == title)
                return &m;
        return nullptr;
    }
    // Every item of a menu and its submenus, by label.
    static void collect(const std::vector<UxMenuEntry>& entries, std::vector<const UxMenuItem*>& out)
    {
        // Walks depth first, so items come out in the order they are read on screen. Dividers
        // match neither branch and drop out. A submenu adds its items but not itself, so its own
        // label and enabled state have to be checked on the entry directly, as is done for "Open
        // Recent".
        for (const UxMenuEntry& entry : entries) {
            if (const auto* item = std::get_if<UxMenuItem>(&entry))
                out.push_back(item);
            else if (const auto* sub = std::get_if<UxSubmenu>(&entry))
                collect(sub->entries, out);
        }
    }
    // A missing menu and an empty one both give an empty list, so item() then returns null and
    // enabled() returns no labels.
    [[nodiscard]] std::vector<const UxMenuItem*> items(const QString& title) const
    {
        std::vector<const UxMenuItem*> out;
        if (const UxSubmenu* m = menu(title))
            collect(m->entries, out);
        return out;
    }
    // Searches submenus too and returns the first match in menu order, so a label used twice
    // within one menu yields the upper one.
    [[nodiscard]] const UxMenuItem* item(const QString& title, const QString& label) const
    {
        for (const UxMenuItem* i : items(title))
            if (i->label == label)
                return i;
        return nullptr;
    }
    // The result is flat and ordered, submenu items included, so comparing it with a full list
    // also fails when an entry becomes available that should not be.
    [[nodiscard]] QStringList enabled(const QString& title) const
    {
        QStringList out;
        for (const UxMenuItem* i : items(title))
            if (i->canChoose())
                out << i->label;
        return out;
    }
};

// Linux is the default platform, so Quit is expected in File and the keys are those of Linux
// unless a test names another platform.
Built build(const MenuRecords& records, ox::OxTargetPlatform platform = ox::OxTargetPlatform::linuxDesktop)
{
    Built built;
    built.model = buildMenuModel(records, english(), platform, [&built](AppCommand c) { built.ran.push_back(c); });
    return built;
}

// Without flags the tab counts as open and ready, and its title comes from the id: "a" becomes
// "a.pptx". A default SessionProblem is enough for a failed tab, since its presence marks the
// failure and not its content.
core::WorkspaceTab tab(const QString& id, bool opening = false, bool failed = false)
{
    core::WorkspaceTab t;
    t.id = id;
    t.title = id + QStringLiteral(".pptx");
    t.opening = opening;
    if (failed)
        t.openProblem = core::SessionProblem{};
    return t;
}

// Two open tabs with "a" active, and both the object and the editing records present. Tests write
// through those two with -> and without a check, so they must be set here even though they hold
// only defaults.
MenuRecords readyDocument()
{
    MenuRecords records;
    records.documents.tabs = {tab("a"), tab("b")};
    records.documents.activeId = QStringLiteral("a");
    // Reads the optional title without a check, which holds because tab() always fills it.
    records.documents.title = [](const core::WorkspaceTab& t) { return *t.title; };
    records.documents.activate = [](const QString&) {};
    records.documents.objects = ObjectMenus{};
    records.editing = EditingMenus{};
    return records;
}

// Without a tab, the menus that act on a document are left off the bar altogether, while the
// document entries of File stay in place and are disabled.
TEST(MenuBar, TheStartViewOffersOnlyWhatNeedsNoDocument)
{
    MenuRecords records;
    // The callback is set but the list of recents is empty, so the submenu must fall back to its
    // disabled "No Recent Presentations" entry.
    records.documents.openRecent = [](const core::RecentDocument&) {};
    const Built b = build(records);
    EXPECT_EQ(b.titles(), (QStringList{"File", "Slideshow", "Help"}));
    EXPECT_EQ(b.enabled("File"),
              (QStringList{"New", "Open…", "Open PDF as Presentation…", "Close Window", "Settings…", "Quit"}));
    // "Open Recent" is a submenu, enabled, holding its one disabled entry.
    const auto& file = b.menu("File")->entries;
    // items() leaves submenus themselves out, so the entry is looked for among File's direct
    // entries.
    const auto recent = std::find_if(file.begin(), file.end(), [](const UxMenuEntry& e) {
        const auto* sub = std::get_if<UxSubmenu>(&e);
        return sub && sub->label == QStringLiteral("Open Recent");
    });
    ASSERT_NE(recent, file.end());
    EXPECT_TRUE(std::get<UxSubmenu>(*recent).enabled);
    // These must be present as well as disabled. "PDF…" and "Images…" lie within a submenu, which
    // item() searches too.
    for (const char* off : {"Save", "Save As…", "Duplicate", "PDF…", "Images…", "Print…", "Properties…",
                               "Check Accessibility…", "No Recent Presentations"}) {
        const UxMenuItem* item = b.item("File", off);
        ASSERT_TRUE(item) << qPrintable(off);
        EXPECT_FALSE(item->canChoose()) << qPrintable(off);
    }
    EXPECT_TRUE(b.enabled("Slideshow").isEmpty());
    // The quit entry shows no key off the Mac.
    EXPECT_FALSE(b.item("File", "Quit")->activator);
    // A disabled entry still shows its key, so the activator does not depend on whether the entry
    // can be chosen.
    EXPECT_TRUE(b.item("File", "Save")->activator);
}

TEST(MenuBar, AReadyDocumentHasEveryMenuAndItsItemsGiveTheirCommands)
{
    MenuRecords records = readyDocument();
    // The step's name and count become part of the label, so the entry has to be looked up as
    // "Undo Move 3 objects" and not as "Undo".
    records.editing->undo = model::ChangeName(model::EditName::moveObjects, 3);
    // Bold needs both settings: editing handles, and a textApplies that accepts its command.
    records.documents.objects->hasEditingHandles = true;
    records.documents.objects->textApplies = [](const engine::TextFormatCommand&) { return true; };
    const Built b = build(records);
    EXPECT_EQ(b.titles(), (QStringList{"File", "Edit", "View", "Insert", "Format", "Arrange", "Slide", "Slideshow",
                                       "Window", "Help"}));
    // The key is compared with the one the command itself reports, so the menu and the window's
    // bindings cannot drift apart unnoticed.
    EXPECT_EQ(b.item("Edit", "Undo Move 3 objects")->activator,
              appCommandActivator(AppCommand::undo, ox::OxTargetPlatform::linuxDesktop));
    // No step to redo: the plain label, disabled.
    EXPECT_FALSE(b.item("Edit", "Redo")->canChoose());
    Built ran = build(records);
    ran.item("File", "Save")->onSelected();
    ran.item("Edit", "Undo Move 3 objects")->onSelected();
    ran.item("Format", "Bold")->onSelected();
    // The order counts too: each of the three items gives its own command once, in the order they
    // were chosen.
    EXPECT_EQ(ran.ran, (std::vector<AppCommand>{AppCommand::save, AppCommand::undo, AppCommand::bold}));
    // The window list ticks the active tab.
    EXPECT_EQ(b.item("Window", "a.pptx")->checked, true);
    // checked is an optional bool, so comparing it with false asks for a tick that is off. An
    // entry without a tick would fail.
    EXPECT_EQ(b.item("Window", "b.pptx")->checked, false);
    // "Close Tab" gives the same command as the start view's "Close Window", so it shows that
    // command's key.
    EXPECT_EQ(b.item("File", "Close Tab")->activator,
              appCommandActivator(AppCommand::closeWindow, ox::OxTargetPlatform::linuxDesktop));
}

// A menu as its dividers part it: the labels of each group, in order.
std::vector<QStringList> groupsOf(const std::vector<UxMenuEntry>& entries)
{
    // One group exists from the start, so the first label has somewhere to go, and each divider
    // opens another. A divider at an end or beside another therefore leaves an empty group: a
    // divider followed by "A" gives {{}, {"A"}}. Submenus get a ▸ so that a comparison tells them
    // from plain items.
    std::vector<QStringList> groups(1);
    for (const UxMenuEntry& entry : entries) {
        if (std::holds_alternative<ux::UxMenuDivider>(entry))
            groups.emplace_back();
        else if (const auto* item = std::get_if<UxMenuItem>(&entry))
            groups.back() << item->label;
        else if (const auto* sub = std::get_if<UxSubmenu>(&entry))
            groups.back() << sub->label + QStringLiteral(" ▸");
    }
    return groups;
}

// Dividers part each menu into its groups: never one at an end or two in a row,
// and the Edit menu's history, clipboard and formatting stand apart.
TEST(MenuBar, DividersPartEachMenuIntoItsGroups)
{
    MenuRecords records = readyDocument();
    records.documents.objects->hasEditingHandles = true;
    records.documents.objects->textApplies = [](const engine::TextFormatCommand&) { return true; };
    const Built b = build(records);
    // The rule is checked on the whole bar, not only on the two menus spelled out below. A menu
    // with no entries would fail as well, since its single group is empty.
    for (const UxSubmenu& menu : b.model.entries) {
        SCOPED_TRACE(menu.label.toStdString());
        for (const QStringList& group : groupsOf(menu.entries))
            EXPECT_FALSE(group.isEmpty()) << "a divider at an end or beside another";
    }
    // No step is set in the records, so the history entries carry their plain labels here.
    EXPECT_EQ(groupsOf(b.menu("Edit")->entries),
              (std::vector<QStringList>{{"Undo", "Redo"},
                                        {"Cut", "Copy", "Paste", "Duplicate", "Delete", "Select All"},
                                        {"Copy formatting", "Paste formatting"}}));
    // Comparing whole groups pins the order and the places of the dividers, so moving an entry
    // within File means changing this list too.
    EXPECT_EQ(groupsOf(b.menu("File")->entries),
              (std::vector<QStringList>{{"New", "Open…", "Open PDF as Presentation…", "Open Recent ▸", "Close Tab"},
                                        {"Save", "Save As…", "Duplicate"},
                                        {"Export ▸", "Print…"},
                                        {"Properties…", "Check Accessibility…"},
                                        {"Settings…", "Quit"}}));
}

// Each entry has to ask textApplies about the very command it would give. The cases let through
// one kind of command at a time, so an entry that asked with a borrowed command would show up in
// the wrong list.
TEST(MenuBar, FormatTextEntriesAskWhetherTheirOwnCommandApplies)
{
    // Which kinds of text command the tab's text editing takes, and the entries that
    // are offered then.
    struct Case {
        // takes only names the case when a check fails. handles sets hasEditingHandles, which has
        // to be true before the answer of applies matters.
        const char* takes;
        std::function<bool(const engine::TextFormatCommand&)> applies;
        bool handles;
        QStringList enabled;
    };
    const QStringList toggles{"Bold", "Italic", "Underline"};
    const QStringList alignments{"Align text left", "Center text", "Align text right", "Justify"};
    const QStringList baseline{"Superscript", "Subscript"};
    using Command = engine::TextFormatCommand;
    // In "no answer" the function is empty, and calling an empty std::function throws, so the menu
    // has to test it first and treat it as a refusal. "italic only" looks inside the toggle, so
    // Bold and Underline must stay off although they are ToggleRun commands too.
    const Case cases[] = {
        {"nothing", [](const Command&) { return false; }, true, {}},
        {"no answer", nullptr, true, {}},
        {"run toggles", [](const Command& c) { return std::holds_alternative<engine::ToggleRun>(c); }, true,
         toggles},
        {"italic only",
         [](const Command& c) {
             const auto* t = std::get_if<engine::ToggleRun>(&c);
             return t && t->toggle == engine::RunToggle::italic;
         },
         true, {"Italic"}},
        {"paragraph formats",
         [](const Command& c) { return std::holds_alternative<engine::FormatParagraphs>(c); }, true, alignments},
        {"run formats", [](const Command& c) { return std::holds_alternative<engine::FormatRuns>(c); }, true,
         baseline},
        {"everything, without editing handles", [](const Command&) { return true; }, false, {}},
        {"everything", [](const Command&) { return true; }, true, toggles + alignments + baseline},
    };
    for (const Case& c : cases) {
        MenuRecords records = readyDocument();
        records.documents.objects->hasEditingHandles = c.handles;
        records.documents.objects->textApplies = c.applies;
        // Set in each case, so a missing baseline callback cannot be the reason why Superscript
        // and Subscript are disabled.
        records.documents.objects->toggleBaseline = [](bool) {};
        const Built b = build(records);
        QStringList shown;
        // The labels are visited in the order in which the expected lists are joined, so the
        // comparison does not depend on where the menu places the entries.
        for (const QString& label : toggles + alignments + baseline) {
            const UxMenuItem* item = b.item("Format", label);
            // An entry that does not apply is disabled and not removed, so finding no item is a
            // failure in the "nothing" case too.
            ASSERT_TRUE(item) << qPrintable(label);
            if (item->canChoose())
                shown << label;
        }
        EXPECT_EQ(shown, c.enabled) << c.takes;
    }
}

// The document is ready and its records are full, so the menus shrink because of presenting alone.
TEST(MenuBar, WhilePresentingOnlyQuitIsEnabledAndTheEditingMenusAreAbsent)
{
    MenuRecords records = readyDocument();
    records.documents.presenting = true;
    // A recent document with a callback to open it would normally be an entry to choose. Here it
    // has to stay listed and be disabled.
    records.documents.recents = {core::RecentDocument{"/decks/one.pptx", "pptx", {}, false, std::nullopt}};
    records.documents.openRecent = [](const core::RecentDocument&) {};
    const Built b = build(records);
    EXPECT_EQ(b.titles(), (QStringList{"File", "Slideshow", "Window", "Help"}));
    // Gathered over the whole bar, so one enabled entry in an unexpected menu is enough to fail.
    QStringList enabled;
    for (const QString& title : b.titles())
        enabled << b.enabled(title);
    EXPECT_EQ(enabled, QStringList{"Quit"});
    EXPECT_TRUE(b.item("File", "one.pptx"));
}

TEST(MenuBar, ATabThatFailedToOpenOrIsLoadingIsNotReady)
{
    // The pairs hold opening and failed in that order: first a tab still loading, then one whose
    // opening went wrong.
    for (const auto& [opening, failed] : {std::pair{true, false}, std::pair{false, true}}) {
        MenuRecords records = readyDocument();
        // Only the active tab changes. Tab "b" stays ready and the editing record stays set, so
        // the absent menus show that readiness is read from the active tab.
        records.documents.tabs[0] = tab("a", opening, failed);
        const Built b = build(records);
        EXPECT_FALSE(b.item("File", "Save")->canChoose());
        EXPECT_FALSE(b.menu("Edit"));
        EXPECT_FALSE(b.menu("Slide"));
        // Closing has to remain possible, or a tab that failed to open could not be dismissed from
        // the menu.
        EXPECT_TRUE(b.item("File", "Close Tab")->canChoose());
    }
}

TEST(MenuBar, ElevenRecentsShowTenByTheirFileNames)
{
    MenuRecords records;
    std::vector<QString> opened;
    records.documents.openRecent = [&](const core::RecentDocument& r) { opened.push_back(r.path); };
    // Makes d0 to d10, newest position first in the list. The menu keeps the first ten, so d9 is
    // the last one shown and d10 is left out.
    for (int i = 0; i < 11; ++i)
        records.documents.recents.push_back({QStringLiteral("/decks/d%1.odp").arg(i), "odp", {}, false, std::nullopt});
    const Built b = build(records);
    const auto& file = b.menu("File")->entries;
    // "Open Recent" comes fourth, after "New", "Open…" and "Open PDF as Presentation…". std::get
    // throws if something other than a submenu stands there, and the label is then confirmed
    // before the entries are read.
    const auto& recent = std::get<UxSubmenu>(file[3]);
    ASSERT_EQ(recent.label, QStringLiteral("Open Recent"));
    ASSERT_EQ(recent.entries.size(), 10u);
    EXPECT_EQ(std::get<UxMenuItem>(recent.entries[9]).label, QStringLiteral("d9.odp"));
    // The label shows the file name only, but choosing the third entry must hand over the full
    // record, here the path /decks/d2.odp.
    std::get<UxMenuItem>(recent.entries[2]).onSelected();
    EXPECT_EQ(opened, std::vector<QString>{"/decks/d2.odp"});
}

TEST(MenuBar, UndoAndRedoLabelsFollowTheStepsName)
{
    const MenuTexts texts = english();
    // The last argument picks Undo or Redo. A count of 3 gives "Move 3 objects", a count of 1 the
    // singular "Move object", and a step without a count just its name.
    EXPECT_EQ(undoMenuLabel(texts, model::ChangeName(model::EditName::moveObjects, 3), false),
              QStringLiteral("Undo Move 3 objects"));
    EXPECT_EQ(undoMenuLabel(texts, model::ChangeName(model::EditName::moveObjects, 1), true),
              QStringLiteral("Redo Move object"));
    EXPECT_EQ(undoMenuLabel(texts, model::ChangeName(model::EditName::typing), false), QStringLiteral("Undo Typing"));
    // A kind without a text of its own appears under its raw name, and the count of 2 is not
    // shown.
    EXPECT_EQ(undoMenuLabel(texts, QStringLiteral("someNewKind"), 2, false), QStringLiteral("Undo someNewKind"));
}

TEST(MenuBar, ViewChecksFollowTheRecordAndFocusModeHidesPanelAndNotes)
{
    MenuRecords records = readyDocument();
    records.editing->rulers = true;
    // With focus mode on, the entries for the slides panel and the notes must read as unticked.
    records.editing->focusMode = true;
    const Built b = build(records);
    EXPECT_EQ(b.item("View", "Slides panel")->checked, false);
    EXPECT_EQ(b.item("View", "Notes")->checked, false);
    EXPECT_EQ(b.item("View", "Focus")->checked, true);
    EXPECT_EQ(b.item("View", "Rulers")->checked, true);
    // The record does not mention the grid, so this is the default: an entry with a tick that is
    // off.
    EXPECT_EQ(b.item("View", "Grid")->checked, false);
    // The master entries come only with master actions.
    EXPECT_FALSE(b.item("View", "Slide master"));
    EXPECT_FALSE(b.item("File", "Save as template…"));
    // One record adds entries to several menus at once. By default it holds no saved themes, so
    // the Slide menu gets a disabled entry that says so.
    records.masters = MasterMenus{};
    records.masters->masterViewActive = true;
    const Built withMasters = build(records);
    EXPECT_EQ(withMasters.item("View", "Slide master")->checked, true);
    EXPECT_TRUE(withMasters.item("File", "Save as template…")->canChoose());
    EXPECT_FALSE(withMasters.item("Slide", "No saved themes")->canChoose());
}

// Ticks one setting at a time and looks at all seven entries each time, which catches an entry
// wired to its neighbour's flag.
TEST(MenuBar, EachViewCheckTicksWithItsOwnRecordAndGivesItsCommand)
{
    struct Case {
        const char* label;
        // A pointer to the member lets the same table row set the flag and name the entry that
        // should follow it.
        bool EditingMenus::*on;
        AppCommand command;
    };
    const Case cases[] = {
        {"Slides panel", &EditingMenus::slidePanelVisible, AppCommand::toggleSlidePanel},
        {"Notes", &EditingMenus::notesVisible, AppCommand::toggleNotes},
        {"Focus", &EditingMenus::focusMode, AppCommand::focusMode},
        {"All slides", &EditingMenus::sorterVisible, AppCommand::slideSorter},
        {"Rulers", &EditingMenus::rulers, AppCommand::toggleRulers},
        {"Guides", &EditingMenus::guides, AppCommand::toggleGuides},
        {"Grid", &EditingMenus::grid, AppCommand::toggleGrid},
    };
    for (const Case& ticked : cases) {
        SCOPED_TRACE(ticked.label);
        MenuRecords records = readyDocument();
        // All the flags are cleared first, so a flag that defaults to true cannot tick a second
        // entry.
        for (const Case& c : cases)
            (*records.editing).*c.on = false;
        (*records.editing).*ticked.on = true;
        Built b = build(records);
        for (const Case& c : cases) {
            const UxMenuItem* item = b.item("View", c.label);
            ASSERT_TRUE(item) << c.label;
            // The two loops run by reference over the same array, so equal addresses mean the same
            // row. Iterating over copies would make this comparison false throughout.
            EXPECT_EQ(item->checked, std::optional<bool>(&c == &ticked)) << c.label;
        }
        b.item("View", ticked.label)->onSelected();
        // The list must hold exactly one command, so choosing an entry gives its command once and
        // nothing else.
        EXPECT_EQ(b.ran, std::vector<AppCommand>{ticked.command});
    }
}

TEST(MenuBar, SlideEntriesFollowTheTargetsAndTheAudienceEntriesComeWithTwoDisplays)
{
    MenuRecords records = readyDocument();
    // With hidden target slides the entry offers the opposite step, "Show". Deleting stays
    // disabled until canDeleteSlides is set further down.
    records.editing->targetsHidden = true;
    Built b = build(records);
    EXPECT_FALSE(b.item("Slide", "Delete slide")->canChoose());
    EXPECT_TRUE(b.item("Slide", "Show"));
    EXPECT_EQ(b.menu("Slideshow")->entries.size(), 4u);

    records.editing->canDeleteSlides = true;
    // Four audience records join the four entries already there, parted by a divider: 4 + 1 + 4 =
    // 9. The divider is therefore entry 4 and the ticked automatic choice entry 5.
    records.audience = {{false, "Audience: automatic", true, [] {}},
                        {false, "Audience on Display 1", false, [] {}},
                        {false, "Audience on Display 2", false, [] {}},
                        {false, "Present on one screen only", false, [] {}}};
    b = build(records);
    EXPECT_TRUE(b.item("Slide", "Delete slide")->canChoose());
    const auto& show = b.menu("Slideshow")->entries;
    // Has to stop the test on a mismatch, since entries 4 and 5 are read by index next.
    ASSERT_EQ(show.size(), 9u);
    EXPECT_TRUE(std::holds_alternative<ux::UxMenuDivider>(show[4]));
    EXPECT_EQ(std::get<UxMenuItem>(show[5]).checked, true);
}

// The records are the same empty ones as for the start view, so the differences come from the
// platform: Window is on the bar without a tab, and Quit and About have left File and Help.
TEST(MenuBar, TheMacHasTheApplicationMenuAndAWindowMenuWithoutTabs)
{
    MenuRecords records;
    const Built b = build(records, ox::OxTargetPlatform::macOS);
    EXPECT_EQ(b.titles(), (QStringList{"Pellavo", "File", "Slideshow", "Window", "Help"}));
    EXPECT_TRUE(b.item("Pellavo", "Quit Pellavo")->activator);
    EXPECT_FALSE(b.item("File", "Quit"));
    EXPECT_FALSE(b.item("Help", "About Pellavo"));
}

TEST(TabLayout, PlaceholderRolesOfferWhatTheContainerLacksAndNoPictureOnAMaster)
{
    namespace real = model::testing::real;
    using R = model::PlaceholderRole;
    // Makes a shape inside the given parent and links it to a placeholder role, which is what
    // insertablePlaceholderRoles has to find in the container.
    const auto placeholder = [](const QString& id, const QString& parent, R role) {
        model::ObjectBase base = real::baseIn(parent);
        base.placeholder = model::PlaceholderLink{role, 0};
        return real::shapeWith(id, std::move(base));
    };
    // The master m1 holds a title and a footer, the layout l1 a centred title and a body, and the
    // slide s1 has no placeholders.
    const model::Presentation deck = real::unchecked(
        {real::root({"s1"}, {"m1"}), real::theme("t1"), real::master("m1", "t1", {"l1"}, {"mt", "mf"}),
         real::layout("l1", "m1", {"lt", "lb"}), real::slide("s1", "l1"), placeholder("mt", "m1", R::title),
         placeholder("mf", "m1", R::footer), placeholder("lt", "l1", R::centeredTitle), placeholder("lb", "l1", R::body)});
    // The master already has its title and footer, so three roles are left, and a picture is not
    // among them.
    EXPECT_EQ(insertablePlaceholderRoles(deck, "m1"), (std::vector<R>{R::body, R::date, R::slideNumber}));
    // A layout takes another body; its body family is present, so no picture.
    EXPECT_EQ(insertablePlaceholderRoles(deck, "l1"), (std::vector<R>{R::body, R::footer, R::date, R::slideNumber}));
    // Neither a slide nor an id that is not in the deck takes a placeholder, and both give an
    // empty list instead of an error.
    EXPECT_TRUE(insertablePlaceholderRoles(deck, "s1").empty());
    EXPECT_TRUE(insertablePlaceholderRoles(deck, "gone").empty());
    // Widths are held between 200 and 480: 120 is raised to 200, 300 passes unchanged and 900 is
    // cut to 480.
    EXPECT_EQ(slidePanelWidthOf(120), 200);
    EXPECT_EQ(slidePanelWidthOf(300), 300);
    EXPECT_EQ(slidePanelWidthOf(900), 480);
}

} // namespace app_menus_test

namespace app_menus_test_charts {

using namespace pellavo;
using namespace pellavo::desktop;
using ux::UxMenuEntry;
using ux::UxMenuItem;
using ux::UxSubmenu;

// Covers both directions: the submenus list the types in a fixed order, and choosing an entry
// hands its own type to the callback.
TEST(MenuBar, InsertOffersEveryChartTypeAndDiagramKindToTheActiveTab)
{
    MenuRecords records;
    records.documents.tabs = {core::WorkspaceTab{}};
    records.documents.tabs[0].id = QStringLiteral("a");
    records.documents.tabs[0].title = QStringLiteral("a.pptx");
    records.documents.activeId = QStringLiteral("a");
    records.documents.title = [](const core::WorkspaceTab& t) { return *t.title; };
    std::vector<model::ChartType> charts;
    QStringList diagrams;
    ObjectMenus objects;
    objects.hasEditingHandles = true;
    objects.insertChart = [&charts](model::ChartType type) { charts.push_back(type); };
    objects.insertDiagram = [&diagrams](const QString& kind) { diagrams << kind; };
    // The assignment copies objects, so the callbacks have to be set before it. Later changes go
    // through the record.
    records.documents.objects = objects;
    records.editing = EditingMenus{};
    const MenuTexts texts{englishAppTexts(), ux::desktopOxLocalizationsOf(nullptr), coreTextsOf(nullptr)};
    const ux::UxMenuModel model = buildMenuModel(records, texts, ox::OxTargetPlatform::linuxDesktop, [](AppCommand) {});
    const auto insert = std::find_if(model.entries.begin(), model.entries.end(),
                                     [](const UxSubmenu& m) { return m.label == QStringLiteral("Insert"); });
    ASSERT_NE(insert, model.entries.end());
    // Looks at the direct entries of Insert only and gives null when no submenu has the label. The
    // pointer refers into model, which lives to the end of the test.
    const auto submenu = [&insert](const QString& label) -> const UxSubmenu* {
        for (const UxMenuEntry& e : insert->entries)
            if (const auto* s = std::get_if<UxSubmenu>(&e); s && s->label == label)
                return s;
        return nullptr;
    };
    const UxSubmenu* chart = submenu(QStringLiteral("Chart"));
    const UxSubmenu* diagram = submenu(QStringLiteral("Diagram"));
    ASSERT_TRUE(chart && diagram);
    EXPECT_TRUE(chart->enabled && diagram->enabled);
    QStringList labels;
    // std::get throws for anything but an item, so a divider or a nested submenu among the chart
    // types would fail the test too.
    for (const UxMenuEntry& e : chart->entries)
        labels << std::get<UxMenuItem>(e).label;
    EXPECT_EQ(labels, (QStringList{"Column", "Bar", "Line", "Pie", "Doughnut", "Area", "Scatter"}));
    labels.clear();
    for (const UxMenuEntry& e : diagram->entries)
        labels << std::get<UxMenuItem>(e).label;
    EXPECT_EQ(labels, (QStringList{"List", "Process", "Cycle", "Hierarchy", "Matrix", "Timeline"}));
    // The indexes rely on the order just checked: entry 3 is "Pie" and, in the next call, entry 2
    // is "Cycle".
    std::get<UxMenuItem>(chart->entries[3]).onSelected();
    std::get<UxMenuItem>(diagram->entries[2]).onSelected();
    EXPECT_EQ(charts, std::vector<model::ChartType>{model::ChartType::pie});
    // The callback receives the kind in lower case, "cycle", and not the label the menu shows.
    EXPECT_EQ(diagrams, QStringList{QStringLiteral("cycle")});

    // Without editing handles (no object actions) the submenus stay closed.
    records.documents.objects->hasEditingHandles = false;
    // Both insert callbacks are still set, so the missing editing handles alone must disable the
    // submenu.
    const ux::UxMenuModel bare = buildMenuModel(records, texts, ox::OxTargetPlatform::linuxDesktop, [](AppCommand) {});
    const auto bareInsert = std::find_if(bare.entries.begin(), bare.entries.end(),
                                         [](const UxSubmenu& m) { return m.label == QStringLiteral("Insert"); });
    ASSERT_NE(bareInsert, bare.entries.end());
    const auto bareChart = std::find_if(bareInsert->entries.begin(), bareInsert->entries.end(), [](const UxMenuEntry& e) {
        const auto* s = std::get_if<UxSubmenu>(&e);
        return s && s->label == QStringLiteral("Chart");
    });
    // The submenu has to stay listed, so that its disabled state can be read on the next step.
    ASSERT_NE(bareChart, bareInsert->entries.end());
    EXPECT_FALSE(std::get<UxSubmenu>(*bareChart).enabled);
}

} // namespace app_menus_test_charts
