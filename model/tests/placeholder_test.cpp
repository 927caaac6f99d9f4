/*
 * Checks how a placeholder link, made of a role and an index, is compared, printed and looked up
 * in a list of candidate links. Both lookups return a position in that list, or nullopt when
 * nothing fits. In the body family matchIndex insists on an equal index, whereas matchRole ignores
 * indexes and goes from the same role to role body and then to the first link of the family. Both
 * lean on the grouping of roles into families, which the table of rows pins down.
 */
#include "model/objects/placeholder.h"

#include <gtest/gtest.h>

#include <vector>

namespace placeholder_test {

using namespace pellavo::model;

using R = PlaceholderRole;

TEST(PlaceholderLink, EqualByRoleAndIndex)
{
    const PlaceholderLink a{R::body, 1};
    EXPECT_EQ(a, (PlaceholderLink{R::body, 1}));
    EXPECT_EQ(a.hash(), (PlaceholderLink{R::body, 1}).hash());
    EXPECT_NE(a, (PlaceholderLink{R::body, 2}));
    EXPECT_NE(a, (PlaceholderLink{R::picture, 1}));
    EXPECT_EQ(a.toString(), u"PlaceholderLink(body, 1)"_qs);
    EXPECT_EQ((PlaceholderLink{R::centeredTitle, 0}).toString(), u"PlaceholderLink(centeredTitle, 0)"_qs);
}

TEST(PlaceholderRole, FamiliesAndTextStyleRoles)
{
    struct Row { PlaceholderRole role; PlaceholderFamily family; TextStyleRole style; };
    const Row rows[] = {
        {R::title, PlaceholderFamily::title, TextStyleRole::title},
        {R::centeredTitle, PlaceholderFamily::title, TextStyleRole::title},
        {R::subtitle, PlaceholderFamily::body, TextStyleRole::subtitle},
        {R::body, PlaceholderFamily::body, TextStyleRole::body},
        {R::picture, PlaceholderFamily::body, TextStyleRole::body},
        {R::table, PlaceholderFamily::body, TextStyleRole::body},
        {R::chart, PlaceholderFamily::body, TextStyleRole::body},
        {R::media, PlaceholderFamily::body, TextStyleRole::body},
        {R::object, PlaceholderFamily::body, TextStyleRole::body},
        {R::footer, PlaceholderFamily::footer, TextStyleRole::other},
        {R::date, PlaceholderFamily::date, TextStyleRole::other},
        {R::slideNumber, PlaceholderFamily::slideNumber, TextStyleRole::other},
    };
    // The role is printed with a failure because every row shares the same two source lines.
    for (const auto& r : rows) {
        EXPECT_EQ(placeholderFamilyOf(r.role), r.family) << toString(r.role).toStdString();
        EXPECT_EQ(textStyleRoleOf(PlaceholderLink{r.role, 0}), r.style) << toString(r.role).toStdString();
    }
    // Having no link at all gives the same style role as a footer, date or slide number.
    EXPECT_EQ(textStyleRoleOf(std::nullopt), TextStyleRole::other);
}

TEST(PlaceholderRole, TextForms)
{
    EXPECT_EQ(toString(R::slideNumber), u"PlaceholderRole.slideNumber"_qs);
    EXPECT_EQ(toString(PlaceholderFamily::date), u"PlaceholderFamily.date"_qs);
    EXPECT_EQ(toString(TextStyleRole::notes), u"TextStyleRole.notes"_qs);
}

TEST(PlaceholderLink, MatchByIndexInBodyFamilyNeedsTheIndex)
{
    const std::vector<PlaceholderLink> layout{{R::title, 0}, {R::body, 1}, {R::body, 3}};
    // The body links at 1 and 3 do not stand in for index 2; there is no nearest match.
    EXPECT_EQ((PlaceholderLink{R::body, 2}).matchIndex(layout), std::nullopt);
    EXPECT_EQ((PlaceholderLink{R::body, 3}).matchIndex(layout), 2u);
    // A body link with index 2 still finds the master's body placeholder by role.
    const std::vector<PlaceholderLink> master{{R::title, 0}, {R::object, 7}, {R::body, 1}};
    // The object link at position 1 is also of the body family and comes earlier, but the equal
    // role at position 2 wins.
    EXPECT_EQ((PlaceholderLink{R::body, 2}).matchRole(master), 2u);
}

TEST(PlaceholderLink, MatchByIndexPrefersTheSameRole)
{
    const std::vector<PlaceholderLink> layout{{R::object, 4}, {R::picture, 4}, {R::picture, 5}};
    EXPECT_EQ((PlaceholderLink{R::picture, 4}).matchIndex(layout), 1u);
    // No chart has index 4, so the first body-family link with that index, the object at position
    // 0, is taken.
    EXPECT_EQ((PlaceholderLink{R::chart, 4}).matchIndex(layout), 0u);
}

TEST(PlaceholderLink, OutsideTheBodyFamilyTheFirstOfTheFamilyMatches)
{
    const std::vector<PlaceholderLink> layout{{R::body, 5}, {R::centeredTitle, 0}, {R::title, 5}, {R::date, 2}};
    // Position 2 agrees in both role and index, yet centeredTitle at position 1 wins: outside the
    // body family only family and order count.
    EXPECT_EQ((PlaceholderLink{R::title, 5}).matchIndex(layout), 1u);
    EXPECT_EQ((PlaceholderLink{R::title, 5}).matchRole(layout), 1u);
    EXPECT_EQ((PlaceholderLink{R::date, 9}).matchIndex(layout), 3u);
    EXPECT_EQ((PlaceholderLink{R::footer, 0}).matchIndex(layout), std::nullopt);
    EXPECT_EQ((PlaceholderLink{R::footer, 0}).matchRole(layout), std::nullopt);
}

TEST(PlaceholderLink, MatchByRoleFallsBackToBodyThenFirstOfFamily)
{
    const std::vector<PlaceholderLink> withBody{{R::subtitle, 1}, {R::body, 2}, {R::picture, 3}};
    EXPECT_EQ((PlaceholderLink{R::picture, 0}).matchRole(withBody), 2u); // same role, indexes ignored
    EXPECT_EQ((PlaceholderLink{R::chart, 0}).matchRole(withBody), 1u);   // then role body
    const std::vector<PlaceholderLink> noBody{{R::title, 0}, {R::subtitle, 1}, {R::picture, 3}};
    EXPECT_EQ((PlaceholderLink{R::chart, 0}).matchRole(noBody), 1u);    // then the first of the family
    EXPECT_EQ((PlaceholderLink{R::chart, 0}).matchRole({}), std::nullopt);
}

} // namespace placeholder_test
