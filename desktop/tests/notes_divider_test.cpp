// The notes strip's height: clamped to the editor column, stepped by the divider's
// keys and grown by dragging it up.
#include "desktop/features/notes/notes_divider.h"

#include <gtest/gtest.h>

#include <vector>

namespace notes_divider_test {

using pellavo::desktop::NotesDivider;

TEST(NotesDivider, HeightsStayBetweenTheMinimumAndTheColumnsShare)
{
    // 0.6 of a 500-high column.
    EXPECT_EQ(NotesDivider::shownHeight(400, 300), 300);
    // A height below the minimum is raised to it, so 10 becomes 56.
    EXPECT_EQ(NotesDivider::shownHeight(10, 300), 56);
    // The minimum wins even when the column's share is smaller: with a share of 20 the strip still
    // gets 56.
    EXPECT_EQ(NotesDivider::shownHeight(120, 20), 56);

    std::vector<double> written;
    NotesDivider divider(120, 300, [&](double h) { written.push_back(h); });
    for (int i = 0; i < 3; ++i)
        divider.stepBy(1);
    // One step is 16, so three steps from 120 give 136, 152 and 168, and the new height is written
    // at each of them.
    EXPECT_EQ(divider.height(), 168);
    NotesDivider low(60, 300, [&](double h) { written.push_back(h); });
    low.stepBy(-1);
    // The last value is the low divider's: 60 - 16 = 44 falls under the minimum and is written as
    // 56.
    EXPECT_EQ(written, (std::vector<double>{136, 152, 168, 56}));

    written.clear();
    NotesDivider top(290, 300, [&](double h) { written.push_back(h); });
    top.beginDrag();
    top.dragBy(-40);
    // Up is negative, so -40 asks for 290 + 40 = 330, which is cut to the limit of 300.
    EXPECT_EQ(written, std::vector<double>{300});
}

TEST(NotesDivider, DraggingUpMakesTheNotesTaller)
{
    std::vector<double> written;
    NotesDivider divider(150, 400, [&](double h) { written.push_back(h); });
    // Movement outside a drag is ignored; beginDrag has to come first.
    divider.dragBy(-30);
    EXPECT_TRUE(written.empty());
    divider.beginDrag();
    divider.dragBy(-30);
    EXPECT_EQ(written, std::vector<double>{180});
    // Each movement counts from the height reached so far: 150 + 30 = 180, then 180 - 50 = 130.
    // After endDrag the -100 writes nothing more.
    divider.dragBy(50);
    divider.endDrag();
    divider.dragBy(-100);
    EXPECT_EQ(written, (std::vector<double>{180, 130}));
}

} // namespace notes_divider_test
