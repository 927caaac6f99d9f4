/*
 * Checks the guard that keeps model sizes within bounds: a value equal to the maximum passes, and
 * one more throws a ModelLimitException carrying key, value and bound. It covers a call with an
 * explicit key and maximum, a call with a ModelLimits entry, and the slide-side check, which also
 * has a lower bound. The limits are repeated as literals, so changing one of them means changing
 * it here too.
 */
#include "model/entity/model_limits.h"

#include <gtest/gtest.h>

namespace model_limits_test {

using namespace pellavo::model;

TEST(ModelLimits, ValueEqualToMaxPassesAndOneMoreThrows)
{
    EXPECT_NO_THROW(checkModelLimit(u"slides", 5000, 5000));
    try {
        checkModelLimit(u"slides", 5001, 5000);
        // Without this line the test would pass silently when nothing is thrown, since the checks
        // sit in the catch block.
        FAIL() << "no exception";
    } catch (const ModelLimitException& e) {
        EXPECT_EQ(e.key(), QStringLiteral("slides"));
        EXPECT_EQ(e.value(), 5001);
        EXPECT_EQ(e.max(), 5000);
        EXPECT_EQ(e.toString(), QStringLiteral("ModelLimitException(slides: 5001 > 5000)"));
        // Compares the characters; EXPECT_EQ on two char pointers would compare addresses.
        EXPECT_STREQ(e.what(), "ModelLimitException(slides: 5001 > 5000)");
    }
}

TEST(ModelLimits, NamedLimitsCheckAgainstTheirMaximum)
{
    EXPECT_NO_THROW(checkModelLimit(ModelLimits::tableRows, 500));
    try {
        checkModelLimit(ModelLimits::tableRows, 501);
        FAIL() << "no exception";
    } catch (const ModelLimitException& e) {
        EXPECT_EQ(e.toString(), QStringLiteral("ModelLimitException(tableRows: 501 > 500)"));
    }
    // Large values compare as 64-bit integers.
    EXPECT_THROW(checkModelLimit(u"textCharacters", int64_t(1) << 40, 200000), ModelLimitException);
}

TEST(ModelLimits, TableHoldsEveryKeyWithItsMaximum)
{
    struct Row { ModelLimit limit; const char16_t* key; int64_t max; };
    const Row rows[] = {
        {ModelLimits::slides, u"slides", 5000},
        {ModelLimits::objectsPerSlide, u"objectsPerSlide", 5000},
        {ModelLimits::layoutsPerMaster, u"layoutsPerMaster", 100},
        {ModelLimits::effects, u"effects", 2000},
        {ModelLimits::tableRows, u"tableRows", 500},
        {ModelLimits::tableColumns, u"tableColumns", 100},
        {ModelLimits::chartSeries, u"chartSeries", 50},
        {ModelLimits::chartPoints, u"chartPoints", 10000},
        {ModelLimits::chartCategories, u"chartCategories", 10000},
        {ModelLimits::diagramItems, u"diagramItems", 100},
        {ModelLimits::diagramDepth, u"diagramDepth", 5},
        {ModelLimits::diagramItemText, u"diagramItemText", 500},
        {ModelLimits::diagramEmpty, u"diagramEmpty", 1},
        {ModelLimits::textCharacters, u"textCharacters", 200000},
        {ModelLimits::textParagraphs, u"textParagraphs", 5000},
        {ModelLimits::slideSide, u"slideSide", 51206400},
        {ModelLimits::slideSideMin, u"slideSideMin", 914400},
        {ModelLimits::userThemes, u"userThemes", 200},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.limit.key, QStringView(r.key));
        // The key is added to the message so that a failure tells which row broke.
        EXPECT_EQ(r.limit.max, r.max) << QStringView(r.key).toString().toStdString();
    }
}

TEST(ModelLimits, SlideSideAcceptsBothEndsAndNamesTheSideItBreaks)
{
    EXPECT_NO_THROW(checkSlideSide(914400));
    EXPECT_NO_THROW(checkSlideSide(51206400));
    EXPECT_NO_THROW(checkSlideSide(12192000));
    try {
        checkSlideSide(914399);
        FAIL() << "no exception";
    } catch (const ModelLimitException& e) {
        // The lower bound is an entry of its own, and its max field holds the minimum: 914399 is
        // reported against a max() of 914400 although it lies below it.
        EXPECT_EQ(e.key(), QStringLiteral("slideSideMin"));
        EXPECT_EQ(e.value(), 914399);
        EXPECT_EQ(e.max(), 914400);
    }
    try {
        checkSlideSide(51206401);
        FAIL() << "no exception";
    } catch (const ModelLimitException& e) {
        EXPECT_EQ(e.key(), QStringLiteral("slideSide"));
        EXPECT_EQ(e.value(), 51206401);
        EXPECT_EQ(e.max(), 51206400);
    }
    // Zero and negative sides are refused like other values below the minimum.
    EXPECT_THROW(checkSlideSide(0), ModelLimitException);
    EXPECT_THROW(checkSlideSide(-914400), ModelLimitException);
}

} // namespace model_limits_test
