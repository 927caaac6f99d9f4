/*
 * Drives a grid's selection through its public calls on short lists of string ids, then reads back
 * the selected ids, the anchor, the focus and how often listeners were told. The anchor is the end
 * of a range that stays put and the focus the end that moves. Most tests start from a Model and
 * follow how selecting, extending, toggling, clearing and relisting shift these two along with the
 * selected set.
 */
#include "ux_kit/grid/ux_grid_selection.h"

#include <gtest/gtest.h>

namespace ux_grid_selection_test {

using pellavo::ux::UxGridSelection;
using Ids = std::vector<QString>;

// Six slides a..f with a counter of notifications.
struct Model {
    UxGridSelection<QString> sel;
    int told = 0;
    Model()
    {
        sel.setItems({"a", "b", "c", "d", "e", "f"});
        // The lambda keeps this Model's address, so a Model has to stay where it was built for
        // told to count correctly.
        sel.addListener([this] { ++told; });
    }
};

TEST(UxGridSelection, ExtendsFromTheAnchorAndKeepsIt)
{
    struct Case {
        bool additive;
        Ids expected;
    };
    // Going back from c at 2 to a at 0 covers 0..2. The plain form puts a, b, c in place of c..f,
    // while the additive one joins the two ranges into a..f.
    for (const Case& c : {Case{false, {"a", "b", "c"}}, Case{true, {"a", "b", "c", "d", "e", "f"}}}) {
        Model m;
        m.sel.select("c");
        m.sel.extendTo("f");  // anchor at 2, focus at 5; c..f selected
        ASSERT_EQ(*m.sel.anchor(), "c");
        m.sel.extendTo("a", c.additive);
        EXPECT_EQ(m.sel.selectedInOrder(), c.expected) << "additive " << c.additive;
        EXPECT_EQ(*m.sel.anchor(), "c");
        EXPECT_EQ(*m.sel.focus(), "a");
        EXPECT_EQ(m.told, 3);
    }
}

TEST(UxGridSelection, SetItemsDropsWhatIsGoneAndTellsOnlyOfChanges)
{
    Model m;
    m.sel.select("b");
    m.sel.extendTo("d");  // b, c, d; anchor b, focus d
    const int rev = m.sel.revision();
    const int told = m.told;

    m.sel.setItems({"f", "e", "d", "c", "b", "a"});  // same items, new order
    // The selected ids, the anchor and the focus are what they were, so a reorder is not told;
    // selectedInOrder simply follows the new list.
    EXPECT_EQ(m.told, told);
    EXPECT_EQ(m.sel.revision(), rev);
    EXPECT_EQ(m.sel.selectedInOrder(), (Ids{"d", "c", "b"}));

    m.sel.setItems({"a", "c", "d", "e", "f"});  // the anchor b is gone
    // Losing b changes both the selection and the anchor, yet it is told once.
    EXPECT_EQ(m.told, told + 1);
    EXPECT_FALSE(m.sel.anchor().has_value());
    EXPECT_EQ(*m.sel.focus(), "d");
    EXPECT_EQ(m.sel.selectedInOrder(), (Ids{"c", "d"}));

    m.sel.extendTo("f");  // starts from the focus now
    // In the shortened list d is at 2 and f at 4; c, at 1, is outside that range and is dropped.
    EXPECT_EQ(m.sel.selectedInOrder(), (Ids{"d", "e", "f"}));
    EXPECT_EQ(*m.sel.anchor(), "d");
}

TEST(UxGridSelection, RepeatedOrEmptyOperationsNotifyNoOne)
{
    Model m;
    m.sel.select("c");
    m.sel.select("c");
    EXPECT_EQ(m.told, 1);
    const auto set = m.sel.selection();
    m.sel.select("zz");  // unlisted
    m.sel.toggle("zz");
    m.sel.extendTo("zz");
    // Six items have the indexes 0 to 5, so -1 and 6 are the nearest ones outside at either end.
    m.sel.extendToIndex(-1);
    m.sel.extendToIndex(6);
    m.sel.setFocus(QString("zz"));
    EXPECT_EQ(m.told, 1);
    EXPECT_EQ(m.sel.selection(), set);

    UxGridSelection<QString> empty;
    int told = 0;
    empty.addListener([&] { ++told; });
    empty.selectAll();
    EXPECT_EQ(told, 0);
}

TEST(UxGridSelection, ToggleOfTheOnlySelectedItemKeepsAnchorAndFocusOnIt)
{
    Model m;
    m.sel.select("d");
    m.sel.toggle("d");
    EXPECT_TRUE(m.sel.selection()->empty());
    EXPECT_EQ(*m.sel.anchor(), "d");
    EXPECT_EQ(*m.sel.focus(), "d");
    EXPECT_EQ(m.told, 2);
}

TEST(UxGridSelection, ExtendToIndexStartsAtTheFocusWithoutAnAnchor)
{
    Model m;
    m.sel.setFocus(QString("b"));
    m.sel.extendToIndex(3);
    EXPECT_EQ(m.sel.selectedInOrder(), (Ids{"b", "c", "d"}));
    EXPECT_EQ(*m.sel.anchor(), "b");

    Model fresh;
    fresh.sel.extendToIndex(4);  // no focus either: the item itself
    EXPECT_EQ(fresh.sel.selectedInOrder(), (Ids{"e"}));
    EXPECT_EQ(*fresh.sel.anchor(), "e");
}

TEST(UxGridSelection, SelectAllSetsMissingAnchorAndFocus)
{
    Model m;
    m.sel.selectAll();
    EXPECT_EQ(m.sel.selectedInOrder().size(), 6u);
    EXPECT_EQ(*m.sel.anchor(), "a");
    EXPECT_EQ(*m.sel.focus(), "a");
    EXPECT_EQ(m.told, 1);
    m.sel.selectAll();
    EXPECT_EQ(m.told, 1);

    // Everything selected but no anchor: still tells once for the anchor.
    m.sel.setItems({"a", "b", "c", "d", "e", "f", "a"});  // a listed twice keeps position 0
    m.sel.clear();
    m.sel.selectAll();
    m.sel.setItems({"b", "c", "d", "e", "f"});  // drops a: anchor and focus none
    const int told = m.told;
    m.sel.selectAll();
    // b to f were still selected, so this notification comes from giving the empty anchor and
    // focus the first item, b.
    EXPECT_EQ(m.told, told + 1);
    EXPECT_EQ(*m.sel.anchor(), "b");
}

TEST(UxGridSelection, FocusAndClear)
{
    Model m;
    m.sel.select("c");
    m.sel.setFocus(std::nullopt);
    EXPECT_FALSE(m.sel.focus().has_value());
    EXPECT_EQ(*m.sel.anchor(), "c");
    EXPECT_TRUE(m.sel.isSelected("c"));

    // The argument is the focus to leave behind: an unlisted id gives none, while a listed one, as
    // e below, becomes the focus.
    m.sel.clear(QString("zz"));
    EXPECT_FALSE(m.sel.focus().has_value());
    EXPECT_FALSE(m.sel.anchor().has_value());
    EXPECT_TRUE(m.sel.selection()->empty());
    m.sel.clear(QString("e"));
    EXPECT_EQ(*m.sel.focus(), "e");
}

TEST(UxGridSelection, KeepsItsOwnCopyOfTheSelection)
{
    Model m;
    m.sel.select("a");
    m.sel.toggle("b");
    const auto before = m.sel.selection();
    m.sel.toggle("c");
    EXPECT_EQ(before->size(), 2u) << "an earlier set is never changed";
    EXPECT_EQ(m.sel.selection()->size(), 3u);
}

} // namespace ux_grid_selection_test
