// The canvas's context menu: what each selection offers, in order, and the mask
// entries it shares with the shapes-and-images commands.
#include "desktop/features/canvas_area/object_context_menu.h"
#include "desktop/features/shapes_images/shapes_images_commands.h"

#include "core/format/shape_gallery.h"
#include "desktop/features/diagrams/diagram_commands.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/shared/app_texts.h"
#include "model/objects/chart_object.h"
#include "desktop/tests/desktop_support.h"
#include "engine/tests/editor_deck.h"
#include "model/objects/image_object.h"
#include "ux_kit/toasts/ux_toast.h"

#include <gtest/gtest.h>

namespace object_context_menu_test {

using namespace pellavo::desktop;
using namespace editor_deck;
using pellavo::ux::UxMenuDivider;
using pellavo::ux::UxMenuEntry;
using pellavo::ux::UxMenuItem;
using pellavo::ux::UxSubmenu;
namespace real = pellavo::model::testing::real;

namespace {


// Keeps what was copied inside the test. A copy stores its marker and text here, and the next
// paste gets them back before read returns, without using the system's clipboard.
class HeldClipboard final : public pellavo::engine::EditorClipboardPort {
public:
    pellavo::engine::ClipboardContent content;
    void write(const pellavo::engine::ClipboardPayload& payload) override { content = {payload.marker, payload.text}; }
    void read(std::function<void(pellavo::engine::ClipboardContent)> reply) override { reply(content); }
};

// An editor, its clipboard and its command layer, enough to build a menu from. The window is not
// shown here; it just serves as the widget the entries are built for.
struct Tab : apptest::GuiFirst, DeckEditor {
    explicit Tab(const std::vector<EntityRef>& objects) : DeckEditor(oneSlideDeck(objects))
    {
        controller.clipboard = clipboard;
    }
    // Turns the menu into plain strings so a test can compare it as a list: an item with a
    // shortcut ends in [key], a submenu in >, and a divider is two dashes. The entries are built
    // from the selection of the moment, so it has to be called again after each change.
    QStringList labels(Vec2 at = {})
    {
        QStringList out;
        for (const UxMenuEntry& e : ObjectContextMenu::entries(&window, actions, at)) {
            if (const auto* item = std::get_if<UxMenuItem>(&e))
                out << item->label + (item->activator ? QStringLiteral(" [key]") : QString());
            else if (const auto* sub = std::get_if<UxSubmenu>(&e))
                out << sub->label + QStringLiteral(" >");
            else
                out << QStringLiteral("--");
        }
        return out;
    }
    QWidget window;
    std::shared_ptr<HeldClipboard> clipboard = std::make_shared<HeldClipboard>();
    pellavo::ux::UxToastService toasts;
    // Built from the clipboard and toasts above and used by actions below, so these members have
    // to stay in this order.
    ObjectServices services{clipboard, nullptr, &toasts};
    ObjectActions actions{[](const QString&, const QByteArray&) {}, controller, services};
};

// Gives a picture on slide s1 with the default crop and no mask, which the mask test below counts
// on.
Ref<ImageObject> photo(const QString& id)
{
    return makeRef<ImageObject>(id, real::baseIn(QStringLiteral("s1"), pts(300, 10, 100, 80)), QStringLiteral("m1"));
}

} // namespace

TEST(ObjectContextMenu, OffersWhatFitsTheSelection)
{
    // Covers the cases the menu tells apart: a plain box, a locked box, a group with its child,
    // and a picture. The child c names g as its parent, not the slide.
    Tab tab({box("a", pts(10, 10, 50, 50)), box("l", pts(100, 10, 50, 50), "s1", true), real::group("g", "s1", {"c"}),
             box("c", pts(200, 200, 40, 40), "g"), photo("p")});
    // With nothing selected the menu is just these two items, without a divider.
    EXPECT_EQ(tab.labels(), (QStringList{"Paste here [key]", "Select All [key]"}));

    tab.controller.selectIds(ids({"a", "l"}));
    const QStringList two = tab.labels();
    // The first five entries are compared in order; the later ones are looked up by label, so
    // their position is left open.
    EXPECT_EQ(two.mid(0, 5), (QStringList{"Cut [key]", "Copy [key]", "Paste here [key]", "Duplicate [key]", "Delete"}))
        << "Delete shows no shortcut";
    EXPECT_TRUE(two.contains(QStringLiteral("Unlock"))) << "one of the two is locked";
    EXPECT_TRUE(two.contains(QStringLiteral("Group [key]")));
    EXPECT_FALSE(two.contains(QStringLiteral("Alt Text…"))) << "only for a single object";

    // A single group can be taken apart but not grouped again, and since it is unlocked it offers
    // Lock.
    tab.controller.selectIds(ids({"g"}));
    const QStringList group = tab.labels();
    EXPECT_TRUE(group.contains(QStringLiteral("Ungroup [key]")));
    EXPECT_FALSE(group.contains(QStringLiteral("Group [key]")));
    EXPECT_TRUE(group.contains(QStringLiteral("Lock")));

    tab.controller.selectIds(ids({"p"}));
    const QStringList picture = tab.labels();
    // Entries are matched by their whole text, so Crop is not satisfied by the submenu Crop to
    // shape. The labels go through fromUtf8 because of the ellipsis character.
    for (const char* expected : {"Crop", "Crop to shape >", "Alt Text…"})
        EXPECT_TRUE(picture.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_FALSE(picture.contains(QStringLiteral("Edit Points")));
    EXPECT_FALSE(picture.contains(QStringLiteral("Edit points")));

    tab.controller.selectIds(ids({"a"}));
    EXPECT_FALSE(tab.labels().contains(QStringLiteral("Crop")));
}

TEST(ObjectContextMenu, PasteGoesToTheClickedPoint)
{
    Tab tab({box("a", pts(10, 10, 50, 50))});
    tab.controller.selectIds(ids({"a"}));
    ASSERT_TRUE(tab.actions.run(pellavo::engine::EditorCommand::copy));
    // The selection is dropped so that the menu for an empty spot comes up, where paste is the
    // first entry. With the box still selected, the first would be Cut.
    tab.controller.deselect();
    const Vec2 at{2000000, 1500000};
    const auto entries = ObjectContextMenu::entries(&tab.window, tab.actions, at);
    // This refers into the list of entries, so the list has to live until the entry has been
    // chosen.
    const auto& paste = std::get<UxMenuItem>(entries.front());
    ASSERT_TRUE(paste.canChoose());
    paste.onSelected();
    // Choosing the entry starts a paste that may finish later, so the test waits for the slide's
    // second child before looking at it.
    apptest::spinUntil([&] { return tab.childrenOf(QStringLiteral("s1")).size() == 2; }, 5000);
    // The pasted object becomes the selection. Should nothing be selected, value(0) gives an empty
    // string, which the next check catches.
    const QString pasted = tab.controller.selection().value().ids.value(0);
    ASSERT_FALSE(pasted.isEmpty());
    const EmuFrame frame = tab.frameOf(pasted);
    // The clicked point becomes the centre of the pasted box, not its corner. The tolerance of 2
    // leaves room for rounding.
    EXPECT_NEAR(double(frame.x()) + double(frame.width()) / 2, at.x, 2);
    EXPECT_NEAR(double(frame.y()) + double(frame.height()) / 2, at.y, 2);
}

TEST(ShapesImagesCommands, MaskEntriesLeaveOutTheRectangleAndRemovingNoMaskRecordsNothing)
{
    Tab tab({photo("p")});
    tab.controller.selectIds(ids({"p"}));
    const auto entries = ShapesImagesCommands::maskEntries(&tab.window, tab.actions);
    // Guards the fixed positions 0 to 2 read below.
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(std::get<UxMenuItem>(entries[0]).label, QStringLiteral("No shape (rectangle)"));
    EXPECT_TRUE(std::holds_alternative<UxMenuDivider>(entries[1]));
    // The list is the swappable shapes less the rectangle, plus the first item and the divider.
    // With 10 swappable shapes that would be 9 + 2 = 11, hence size plus one.
    EXPECT_EQ(entries.size(), pellavo::core::ShapeGallery::swappable().size() + 1) << "every swappable shape but rect";
    for (const auto& e : entries)
        if (const auto* item = std::get_if<UxMenuItem>(&e)) {
            EXPECT_NE(item->label, QStringLiteral("Rectangle"));
        }

    // The picture has no mask yet, so choosing this changes nothing and no undo step may appear.
    std::get<UxMenuItem>(entries[0]).onSelected();
    EXPECT_EQ(tab.undoSteps(), 0u) << "no mask to remove";
    // Position 2 is the first shape after the divider, the rounded rectangle. Choosing it records
    // one mask step for one picture.
    const auto& ellipse = std::get<UxMenuItem>(entries[2]);
    EXPECT_EQ(ellipse.label, QStringLiteral("Rounded Rectangle"));
    ellipse.onSelected();
    EXPECT_EQ(tab.undoSteps(), 1u);
    EXPECT_EQ(tab.lastStep(), ChangeName(EditName::maskImage, 1).toString());
}

} // namespace object_context_menu_test

namespace object_context_menu_rich_test {

using namespace pellavo::desktop;
using namespace editor_deck;

TEST(ObjectContextMenu, ChartsAndDiagramsOfferTheirEditorsUnlessLocked)
{
    // An empty chart model will do, since the menu depends on the kind of object and not on its
    // data.
    const auto chart = makeRef<ChartObject>(QStringLiteral("ch"),
                                            pellavo::model::testing::real::baseIn(QStringLiteral("s1"), pts(0, 0, 90, 60)),
                                            makeRef<ChartModel>(ChartModel{}));
    // Borrows the fixture of the namespace above; names in an unnamed namespace can be reached
    // through the enclosing one within the same source file.
    object_context_menu_test::Tab tab({chart});
    // Inserting also selects the diagram, so the labels read next are already its own.
    const auto diagram = DiagramCommands::insertIntoEditor(tab.controller, *coreTextsOf(nullptr), QStringLiteral("cycle"));
    ASSERT_TRUE(diagram);
    const QString edit = QStringLiteral("Edit diagram\u2026");
    const QString convert = QStringLiteral("Convert to shapes");
    QStringList labels = tab.labels();
    EXPECT_TRUE(labels.contains(edit));
    EXPECT_TRUE(labels.contains(convert));
    EXPECT_FALSE(labels.contains(QStringLiteral("Edit chart")));

    tab.controller.selectIds({QStringLiteral("ch")});
    labels = tab.labels();
    EXPECT_TRUE(labels.contains(QStringLiteral("Edit chart")));
    EXPECT_FALSE(labels.contains(edit));
    EXPECT_FALSE(labels.contains(convert));

    tab.controller.selectIds({*diagram});
    // The lock command acts on the selected diagram and leaves it selected, so the next menu is
    // that of the same object, now without its editing entries.
    ASSERT_TRUE(tab.controller.run(pellavo::engine::EditorCommand::lock));
    labels = tab.labels();
    EXPECT_FALSE(labels.contains(edit));
    EXPECT_FALSE(labels.contains(convert));
}

} // namespace object_context_menu_rich_test
