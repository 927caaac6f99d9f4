/*
 * Checks that text transforms change what they are asked to change and carry the rest over. A call
 * such as shiftLevel(3) returns a function, which is then applied to a shared attributes object
 * and hands back the result. Paragraph transforms are applied directly here, while run transforms
 * also go through BodyTextEdits::updateRuns over a character range, with the content from one edit
 * feeding the next.
 */
#include "model/text/text_body.h"
#include "model/text/text_edits.h"
#include "model/text/text_transforms.h"

#include <gtest/gtest.h>

namespace text_transforms_test {

using namespace pellavo::model;

namespace {

// The fields besides level and props get recognisable values, so a transform that rebuilds the
// attributes and forgets one shows up in a test.
Ref<ParagraphAttrs> attrsAt(int level, Ref<ParagraphProps> props = ParagraphProps::empty())
{
    ParagraphAttrs a;
    a.level = level;
    a.props = std::move(props);
    a.styleId = QStringLiteral("y_1");
    a.key = 7;
    RunProps defaults;
    defaults.size = 1200;
    a.runDefaults = makeRef<RunProps>(std::move(defaults));
    return makeRef<ParagraphAttrs>(std::move(a));
}

} // namespace

TEST(TextTransforms, ShiftingLevelsStaysWithinZeroToEight)
{
    const auto top = attrsAt(8);
    // At the limits the same object must come back, not an equal copy: 8 + 1 stays 8, and below, 0
    // - 1 stays 0.
    EXPECT_EQ(TextTransforms::shiftLevel(1)(top).get(), top.get());
    const auto bottom = attrsAt(0);
    EXPECT_EQ(TextTransforms::shiftLevel(-1)(bottom).get(), bottom.get());
    const auto shifted = TextTransforms::shiftLevel(3)(attrsAt(2));
    EXPECT_EQ(shifted->level, 5);
    EXPECT_EQ(shifted->key, 7);
    EXPECT_EQ(shifted->styleId, std::optional<QString>("y_1"));
    EXPECT_EQ(shifted->runDefaults->size, 1200);
}

TEST(TextTransforms, ParagraphFormatOverlaysTheOldProps)
{
    ParagraphProps old;
    old.alignment = ParagraphAlign::right;
    old.marginLeft = 457200;
    old.spaceBefore = TextSpacing::ofPoints(600);
    ParagraphProps overlay;
    overlay.alignment = ParagraphAlign::center;
    // The overlay sets alignment alone, so center replaces right while marginLeft and spaceBefore
    // show through from the old props.
    const auto out = TextTransforms::applyParagraphFormat(overlay)(attrsAt(1, makeRef<ParagraphProps>(old)));
    EXPECT_EQ(out->props->alignment, ParagraphAlign::center);
    EXPECT_EQ(out->props->marginLeft, 457200);
    EXPECT_EQ(out->props->spaceBefore, TextSpacing::ofPoints(600));
    EXPECT_EQ(out->key, 7);
    const auto cleared = TextTransforms::clearParagraphFormat()(out);
    EXPECT_TRUE(cleared->props->isEmpty());
    EXPECT_EQ(cleared->level, 1);
}

TEST(TextTransforms, ClearingRunFormatKeepsLinksAndRestylingGoesThroughTheRange)
{
    RunProps linked;
    linked.bold = true;
    linked.size = 2400;
    linked.link = LinkAction(UrlLink{QStringLiteral("https://example.org")});
    const auto cleared = TextTransforms::clearRunFormat()(makeRef<RunProps>(linked));
    EXPECT_FALSE(cleared->bold.has_value());
    EXPECT_FALSE(cleared->size.has_value());
    EXPECT_EQ(cleared->link, linked.link);

    // Bold on the middle of a run through the range update, then a link on all.
    const auto body = TextBody::plain(QStringLiteral("abcdef"));
    const auto edits = BodyTextEdits::forBody(*body);
    RunProps bold;
    bold.bold = true;
    // The range is half open: 1 to 4 covers characters 1, 2 and 3, so the single run splits into
    // "a", "bcd" and "ef".
    const auto content = edits.updateRuns(body->content, 1, 4, TextTransforms::applyRunFormat(bold));
    ASSERT_EQ(content->paragraphs[0]->runs.size(), 3u);
    EXPECT_EQ(content->paragraphs[0]->runs[1]->text, u"bcd");
    EXPECT_EQ(content->paragraphs[0]->runs[1]->props->bold, true);
    const auto linkedAll = edits.updateRuns(content, 0, 6, TextTransforms::setLink(linked.link));
    for (const auto& run : linkedAll->paragraphs[0]->runs)
        EXPECT_EQ(run->props->link, linked.link);
    // Setting the link merges into each run's own props, so "a" must not pick up bold from its
    // neighbour.
    EXPECT_FALSE(linkedAll->paragraphs[0]->runs[0]->props->bold.has_value());
}

} // namespace text_transforms_test
