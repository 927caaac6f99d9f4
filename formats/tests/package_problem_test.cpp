/*
 * Pins down the small value types of the package reader: the size limits and their expansion rule,
 * the text of the enums, the two texts of a rejection and the equality of issues. Every test
 * builds its own values and shares nothing with the others. Expected strings are spelled out in
 * full, so renaming one of the enumerators used here fails a test.
 */
#include "formats/zip/format_limits.h"
#include "formats/zip/package_problem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace package_problem_test {

using namespace pellavo::formats;

TEST(FormatLimits, RelaxedDiffersOnlyInExpansionRatio)
{
    FormatLimits relaxed = FormatLimits::relaxed;
    EXPECT_EQ(relaxed.maxExpansionRatio, 1073741824);
    // With the ratio put back, comparing the whole struct shows that no other limit differs.
    relaxed.maxExpansionRatio = FormatLimits::defaults.maxExpansionRatio;
    EXPECT_EQ(relaxed, FormatLimits::defaults);
    EXPECT_EQ(FormatLimits{}, FormatLimits::defaults);
}

TEST(FormatLimits, ExpansionRuleStartsAboveTheFloorAndAllowsTwoHundredTimes)
{
    const FormatLimits& d = FormatLimits::defaults;
    EXPECT_FALSE(d.breaksExpansionRule(1048576, 1));
    // 200 * 5242 = 1048400 falls short of 1048577, so the rule is broken. One compressed byte more
    // gives 200 * 5243 = 1048600, which covers it.
    EXPECT_TRUE(d.breaksExpansionRule(1048577, 5242));
    EXPECT_FALSE(d.breaksExpansionRule(1048577, 5243));
    EXPECT_TRUE(d.breaksExpansionRule(1048577, 0));
}

TEST(FormatLimits, RelaxedExpansionLeavesOnlyTheEntrySizeLimit)
{
    // One compressed byte allows exactly the relaxed ratio of 1073741824 bytes; the next byte is
    // over it.
    EXPECT_FALSE(FormatLimits::relaxed.breaksExpansionRule(1073741824, 1));
    EXPECT_TRUE(FormatLimits::relaxed.breaksExpansionRule(1073741825, 1));
    // huge compressed sizes must not overflow the comparison
    EXPECT_FALSE(FormatLimits::relaxed.breaksExpansionRule(INT64_MAX, INT64_MAX / 2));
}

TEST(PackageProblem, PrintsTypeAndMemberName)
{
    EXPECT_EQ(enumText(PackageProblem::tooLarge), "PackageProblem.tooLarge");
    EXPECT_EQ(enumText(PackageProblem::xmlTooManyElements), "PackageProblem.xmlTooManyElements");
    EXPECT_EQ(enumText(PackageProblem::notZip), "PackageProblem.notZip");
    EXPECT_EQ(enumText(PackageIssueKind::relationshipOutsidePackage),
              "PackageIssueKind.relationshipOutsidePackage");
    EXPECT_EQ(enumText(PackageIssueKind::xmlTextCut), "PackageIssueKind.xmlTextCut");
}

TEST(PackageRejected, TextFormNamesTheProblemAndWhatAddsTheEntry)
{
    const PackageRejected whole(PackageProblem::truncated);
    EXPECT_EQ(whole.toString(), "PackageRejected(truncated)");
    EXPECT_STREQ(whole.what(), "PackageRejected(truncated)");
    EXPECT_FALSE(whole.entry());

    // Only what() adds the entry, after a colon; toString() stays the same with or without one.
    const PackageRejected one(PackageProblem::crcMismatch, QStringLiteral("ppt/slides/slide1.xml"));
    EXPECT_EQ(one.toString(), "PackageRejected(crcMismatch)");
    EXPECT_STREQ(one.what(), "PackageRejected(crcMismatch): ppt/slides/slide1.xml");
    EXPECT_EQ(one.entry(), QStringLiteral("ppt/slides/slide1.xml"));
}

// Entry names come from the file and may be 65,535 characters long.
TEST(PackageRejected, WhatCutsLongEntryNamesAndShowsEmptyOnes)
{
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString ellipsis = QString(QChar(0x2026));
    struct Row {
        QString entry;
        QString shown;
    };
    // Lengths count UTF-16 units, and the smile takes two. After 199 letters a cut at 200 would
    // split the pair, so it falls back to 199; after 198 letters the pair ends exactly at 200 and
    // stays.
    const Row rows[] = {
        {QString(), "(empty name)"},
        {QString(200, 'a'), QString(200, 'a')},
        {QString(201, 'a'), QString(200, 'a') + ellipsis},
        {QString(65535, 'a'), QString(200, 'a') + ellipsis},
        {QString(199, 'a') + smile + "b", QString(199, 'a') + ellipsis}, // not half a pair
        {QString(198, 'a') + smile + "b", QString(198, 'a') + smile + ellipsis},
    };
    for (const auto& row : rows) {
        const PackageRejected e(PackageProblem::unsafeName, row.entry);
        EXPECT_EQ(QString::fromUtf8(e.what()), "PackageRejected(unsafeName): " + row.shown) << row.entry.size();
        EXPECT_EQ(e.entry(), row.entry); // the entry itself stays whole
        EXPECT_EQ(messageEntryName(row.entry), row.shown);
    }
}

TEST(PackageIssue, EqualKindAndEntryAreOneIssue)
{
    const PackageIssue a{PackageIssueKind::trailingData, QString()};
    const PackageIssue b{PackageIssueKind::trailingData, QString()};
    const PackageIssue c{PackageIssueKind::nameNotUtf8, QStringLiteral("x")};
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_NE(a, c);
    EXPECT_EQ(c.toString(), "PackageIssue(nameNotUtf8)");

    // Collecting issues without repeats rests on equality of kind and entry: b is found as a, so
    // three issues leave two.
    std::vector<PackageIssue> list;
    for (const auto& issue : {a, c, b})
        if (std::find(list.begin(), list.end(), issue) == list.end())
            list.push_back(issue);
    EXPECT_EQ(list.size(), 2u);
}

} // namespace package_problem_test
