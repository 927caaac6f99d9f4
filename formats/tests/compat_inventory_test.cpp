/*
 * Checks how notes about features are collected and then counted per level. A CompatItem is a
 * plain value of level, feature, slide and entity, and its equality decides what counts as a
 * repeat. CompatNotes gathers items in order, either for the document or, after setOwner, in a
 * list of that owner. The owner lists stay apart until mergeOwners names them, and inventory()
 * then hands the result to CompatInventory, which counts it.
 */
#include "formats/inventory/compat_inventory.h"

#include "xml_test_support.h"

namespace compat_inventory_test {

using namespace pellavo::formats;

namespace {

CompatItem item(CompatLevel level, const QString& feature, std::optional<QString> slide = std::nullopt,
                std::optional<QString> entity = std::nullopt)
{
    return CompatItem{level, feature, std::move(slide), std::move(entity)};
}

} // namespace

TEST(CompatInventory, ItemsAreEqualOnlyInAllFourFields)
{
    const auto a = item(CompatLevel::preserved, CompatFeatures::comment, "s_1", "o_1");
    EXPECT_EQ(a, item(CompatLevel::preserved, "comment", "s_1", "o_1"));
    // Equal items have to give equal hashes, or a hashed lookup would miss a repeat.
    EXPECT_EQ(a.hash(), item(CompatLevel::preserved, "comment", "s_1", "o_1").hash());
    EXPECT_NE(a, item(CompatLevel::preserved, "comment", "s_2", "o_1"));
    EXPECT_NE(a, item(CompatLevel::preserved, "comment", "s_1", std::nullopt));
    EXPECT_NE(a, item(CompatLevel::visible, "comment", "s_1", "o_1"));
    EXPECT_NE(a, item(CompatLevel::preserved, "control", "s_1", "o_1"));
}

TEST(CompatInventory, TextForms)
{
    EXPECT_EQ(item(CompatLevel::refused, CompatFeatures::macro).toString(), QStringLiteral("CompatItem(refused, macro)"));
    // The entity o_9 is left out of the text, so two unequal items can print alike.
    EXPECT_EQ(item(CompatLevel::preserved, CompatFeatures::comment, "s_1", "o_9").toString(),
              QStringLiteral("CompatItem(preserved, comment, slide s_1)"));
    EXPECT_EQ(toString(CompatLevel::visible), QStringLiteral("CompatLevel.visible"));
    EXPECT_EQ(CompatInventory().toString(), QStringLiteral("CompatInventory(V 0, P 0, R 0)"));

    const CompatInventory inventory({item(CompatLevel::visible, "effect", "s_1"),
                                     item(CompatLevel::preserved, "comment", "s_1"),
                                     item(CompatLevel::visible, "smartArt", "s_2"),
                                     item(CompatLevel::refused, "macro")});
    EXPECT_EQ(inventory.toString(), QStringLiteral("CompatInventory(V 2, P 1, R 1)"));
    EXPECT_EQ(inventory.count(CompatLevel::visible), 2);
    EXPECT_EQ(inventory.items().front().feature, QStringLiteral("effect"));
    EXPECT_TRUE(CompatInventory().empty());
}

TEST(CompatInventory, LevelByFallbackPicture)
{
    EXPECT_EQ(levelByFallback(true), CompatLevel::visible);
    EXPECT_EQ(levelByFallback(false), CompatLevel::preserved);
}

TEST(CompatNotes, DocumentNotesKeepOrderAndSkipRepeats)
{
    CompatNotes notes;
    notes.note(item(CompatLevel::refused, "macro"));
    notes.note(item(CompatLevel::preserved, "comment", "s_1"));
    // This repeat adds nothing and does not move the first macro from the front, while the two
    // comments differ in their slide and both stay.
    notes.note(item(CompatLevel::refused, "macro"));
    notes.note(item(CompatLevel::preserved, "comment", "s_2"));
    EXPECT_EQ(notes.items(), (std::vector<CompatItem>{item(CompatLevel::refused, "macro"),
                                                      item(CompatLevel::preserved, "comment", "s_1"),
                                                      item(CompatLevel::preserved, "comment", "s_2")}));
    EXPECT_EQ(notes.inventory().items(), notes.items());
}

TEST(CompatNotes, MutedNotesAreDropped)
{
    CompatNotes notes;
    notes.setMuted(true);
    notes.note(item(CompatLevel::visible, "effect", "s_1"));
    // Muting also covers notes made for an owner, and they are dropped at once rather than held
    // back until the mute ends.
    notes.setOwner(QStringLiteral("m_1"));
    notes.note(item(CompatLevel::visible, "effect"));
    notes.setMuted(false);
    // Without this the chart would go to the list of m_1 and be missing from items().
    notes.setOwner(std::nullopt);
    notes.note(item(CompatLevel::visible, "chart", "s_1"));
    EXPECT_EQ(notes.items(), (std::vector<CompatItem>{item(CompatLevel::visible, "chart", "s_1")}));
    EXPECT_TRUE(notes.ownerItems(u"m_1").empty());
}

TEST(CompatNotes, OwnerNotesMergeOnceAndOnlyForUsedOwners)
{
    CompatNotes notes;
    notes.setOwner(QStringLiteral("m_used"));
    notes.note(item(CompatLevel::visible, "effect", std::nullopt, "o_1"));
    notes.note(item(CompatLevel::visible, "effect", std::nullopt, "o_1"));
    // The merge below never names this owner, so its control note stays out of the result;
    // otherwise the count would be P 2.
    notes.setOwner(QStringLiteral("m_unused"));
    notes.note(item(CompatLevel::preserved, "control"));
    notes.setOwner(QStringLiteral("l_used"));
    notes.note(item(CompatLevel::visible, "chart", std::nullopt, "o_2"));
    // The layout repeats a note its master made: listed once after the merge.
    notes.note(item(CompatLevel::visible, "effect", std::nullopt, "o_1"));
    notes.setOwner(std::nullopt);
    notes.note(item(CompatLevel::visible, "effect", std::nullopt, "o_1"));
    notes.note(item(CompatLevel::preserved, "comment", "s_1"));

    EXPECT_EQ(notes.ownerItems(u"m_used").size(), 1u);
    EXPECT_EQ(notes.items().size(), 2u);

    // Two slides sharing the master and layout name them twice.
    notes.mergeOwners({"l_used", "m_used", "l_used", "m_used"});
    // The document's own two notes come first. The master's effect is already among them, and of
    // the layout's chart and effect only the chart is new, so three items remain of the five the
    // lists hold together.
    EXPECT_EQ(notes.items(), (std::vector<CompatItem>{item(CompatLevel::visible, "effect", std::nullopt, "o_1"),
                                                      item(CompatLevel::preserved, "comment", "s_1"),
                                                      item(CompatLevel::visible, "chart", std::nullopt, "o_2")}));
    EXPECT_EQ(notes.inventory().toString(), QStringLiteral("CompatInventory(V 2, P 1, R 0)"));
}

TEST(CompatNotes, OwnersMergeInTheOrderOfTheirFirstNote)
{
    CompatNotes notes;
    notes.setOwner(QStringLiteral("m_1"));
    notes.note(item(CompatLevel::visible, "effect"));
    notes.setOwner(QStringLiteral("l_1"));
    notes.note(item(CompatLevel::visible, "chart"));
    notes.setOwner(QStringLiteral("m_1"));
    notes.note(item(CompatLevel::preserved, "control"));
    notes.setOwner(std::nullopt);
    // The call names l_1 first, but m_1 made the first note, so effect and control come before
    // chart. Going back to m_1 continued its list instead of starting a new one.
    notes.mergeOwners({"l_1", "m_1"});
    EXPECT_EQ(notes.items(), (std::vector<CompatItem>{item(CompatLevel::visible, "effect"),
                                                      item(CompatLevel::preserved, "control"),
                                                      item(CompatLevel::visible, "chart")}));
}

TEST(CompatNotes, ASlideOfManyObjectsKeepsEachNoteOnceInOrder)
{
    // Every object of a crowded slide notes its effect, many of them twice.
    constexpr int kObjects = 5000;
    const auto effectOf = [](int i) {
        return item(CompatLevel::visible, "effect", "s_1", QStringLiteral("o_%1").arg(i));
    };
    CompatNotes notes;
    for (int i = 0; i < kObjects; ++i) {
        notes.note(effectOf(i));
        // Half of i was noted in this or an earlier round (i = 7 gives o_3), so each of these
        // calls is a repeat: 10000 calls leave 5000 items.
        notes.note(effectOf(i / 2));
    }
    ASSERT_EQ(notes.items().size(), size_t(kObjects));
    for (int i = 0; i < kObjects; ++i)
        ASSERT_EQ(notes.items()[size_t(i)], effectOf(i)) << i;

    // A withdrawn note is gone until it is noted again, and then comes last.
    EXPECT_TRUE(notes.withdraw(effectOf(7)));
    EXPECT_FALSE(notes.holds(effectOf(7)));
    EXPECT_FALSE(notes.withdraw(effectOf(7)));
    notes.note(effectOf(7));
    notes.note(effectOf(7));
    EXPECT_TRUE(notes.holds(effectOf(7)));
    EXPECT_EQ(notes.items().size(), size_t(kObjects));
    EXPECT_EQ(notes.items().back(), effectOf(7));
    // Withdrawing o_7 closed its gap, so o_8 moved from index 8 to 7 and o_7 now stands at index
    // 4999. Whatever finds repeats has to keep in step with that shift.
    EXPECT_EQ(notes.items()[7], effectOf(8));
}

} // namespace compat_inventory_test
