#include "model/base/invariant.h"
#include "model/document/undo_history.h"

#include <gtest/gtest.h>

namespace invariant_test {

using namespace pellavo::model;

// The builds the tests run are the ones the checks must be in: a test build
// without them would let a broken invariant through unseen.
TEST(InvariantDeathTest, ABrokenInvariantAbortsNamingWhereAndWhat)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int slides = 3;
    EXPECT_DEATH(PELLAVO_ASSERT(slides < 2, "the index lies inside the deck"),
                 "invariant_test\\.cpp:[0-9]+: invariant broken: the index lies inside the deck \\(slides < 2\\)");
}

TEST(Invariant, AKeptInvariantIsEvaluatedOnceAndGoesOn)
{
    int evaluated = 0;
    PELLAVO_ASSERT(++evaluated == 1, "evaluated once");
    EXPECT_EQ(evaluated, 1);
}

TEST(InvariantDeathTest, AnUndoHistoryDropsOnlyAStepItJustMoved)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    UndoHistory history;
    EXPECT_DEATH(history.dropNewestRedo(), "only the step takeUndoable just moved onto the redo list is dropped");
    EXPECT_DEATH(history.dropNewestUndo(), "only the step takeRedoable just moved onto the undo list is dropped");
}

} // namespace invariant_test
