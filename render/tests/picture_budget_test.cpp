#include "render/pictures/picture_budget.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace picture_budget_test {

using namespace pellavo::render;

// Every reader's share counts in the one budget, from any thread, and goes back
// whole when the reader goes; a reader refused room is heard by the others.
TEST(PictureBudget, SharesCountInTheOneBudgetAndGiveBackWhatTheyHeldWhenTheyGo)
{
    PictureBudget budget(1000);
    PictureBudget::Share editor(budget);
    editor.add(600);
    {
        PictureBudget::Share exporting(budget);
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i)
            threads.emplace_back([&exporting] {
                for (int j = 0; j < 1000; ++j) {
                    exporting.add(100);
                    exporting.remove(100);
                }
            });
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(exporting.held(), 0);
        exporting.add(300);
        EXPECT_EQ(exporting.others(), 600);
        EXPECT_EQ(budget.held(), 900);
        const uint64_t refused = budget.refusals();
        EXPECT_TRUE(exporting.fits(100));
        EXPECT_EQ(budget.refusals(), refused) << "room given counted as refused";
        EXPECT_FALSE(exporting.fits(101)) << "the editor's part did not count";
        EXPECT_EQ(budget.refusals(), refused + 1) << "a refusal went unheard";
        exporting.add(200); // what a reader needs to draw, over the budget
        EXPECT_TRUE(budget.over());
        EXPECT_TRUE(exporting.pressed());
    }
    EXPECT_EQ(budget.held(), 600) << "a share gone still holds part of the budget";
    EXPECT_EQ(budget.peak(), 1100);
    const uint64_t before = budget.refusals();
    budget.setBytes(500);
    EXPECT_TRUE(budget.over());
    EXPECT_GT(budget.refusals(), before) << "a smaller ceiling is not heard by the readers that keep pictures";
}

} // namespace picture_budget_test
