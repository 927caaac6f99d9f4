/*
 * Checks which entries in a presentation diff count as a change of master structure. Before and
 * after pairs are turned into a diff and handed to changesMasterStructure: edits inside a layout
 * or master, and changes to slides or shapes, must give false, while added or removed layouts and
 * themes and a changed master list give true. A last test pins the shared empty text body.
 */
#include "model/document/master_structure.h"

#include "model/document/presentation_diff.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

namespace master_structure_test {

using namespace pellavo::model;
using namespace pellavo::model::testing::real;

namespace {

// Builds a diff from before and after pairs. A null first half means the entity was added, a null
// second half that it was removed; the id comes from the half that exists, so at least one must be
// set. Pairs for which EntityDiff::of yields nothing are left out.
PresentationDiff diffOf(std::vector<std::pair<EntityRef, EntityRef>> pairs)
{
    std::vector<EntityDiff> entries;
    for (const auto& [before, after] : pairs) {
        const QString id = before ? before->id() : after->id();
        if (auto entry = EntityDiff::of(id, before, after))
            entries.push_back(*entry);
    }
    return PresentationDiff(std::move(entries));
}

} // namespace

TEST(MasterStructure, ContentEditsDoNotCount)
{
    const auto layoutBefore = layout("l1", "m1");
    const auto layoutAfter = layoutBefore->copyWith({.name = QStringLiteral("Outro")});
    const auto masterBefore = master("m1", "t1", {"l1"});
    const auto masterAfter = masterBefore->copyWith({.themeId = QStringLiteral("t2")});
    const auto rootBefore = root({"s1"}, {"m1"});
    // The root entity changes here too, but in its slide list; its master list stays the same and
    // must decide alone.
    const auto rootAfter = rootBefore->copyWith({.slideIds = QStringList{}});
    EXPECT_FALSE(changesMasterStructure(
        diffOf({{layoutBefore, layoutAfter}, {masterBefore, masterAfter}, {rootBefore, rootAfter}})));
    EXPECT_FALSE(changesMasterStructure(diffOf({{nullptr, slide("s2", "l1")}, {shape("a", "s1"), nullptr}})));
    EXPECT_FALSE(changesMasterStructure(PresentationDiff()));
}

TEST(MasterStructure, AddedLayoutsAndReorderedMastersCount)
{
    EXPECT_TRUE(changesMasterStructure(diffOf({{nullptr, layout("l2", "m1")}})));
    EXPECT_TRUE(changesMasterStructure(diffOf({{theme("t1"), nullptr}})));
    // Two masters are needed so that order can change without the set changing. The second check
    // then drops m2.
    const auto rootBefore = root({"s1"}, {"m1", "m2"});
    EXPECT_TRUE(changesMasterStructure(
        diffOf({{rootBefore, rootBefore->copyWith({.masterIds = QStringList{"m2", "m1"}})}})));
    EXPECT_TRUE(
        changesMasterStructure(diffOf({{rootBefore, rootBefore->copyWith({.masterIds = QStringList{"m1"}})}})));
}

TEST(TextBodyEmpty, IsOneSharedWellFormedValue)
{
    EXPECT_EQ(TextBody::empty(), TextBody::empty());
    // Built by hand to spell out the shared value: default properties, no levels and one paragraph
    // with key 1 and no runs.
    const auto built = makeRef<TextBody>(TextBody{
        BodyProps::empty(), TextLevels::empty(),
        TextContent::make({Paragraph::make(ParagraphAttrs::defaults()->copyWith({.key = 1}))})});
    EXPECT_EQ(*TextBody::empty(), *built);
    ASSERT_EQ(TextBody::empty()->paragraphs().size(), 1u);
    EXPECT_TRUE(TextBody::empty()->paragraphs()[0]->runs.empty());
    EXPECT_EQ(TextBody::empty()->paragraphs()[0]->props->key, 1);
}

} // namespace master_structure_test
