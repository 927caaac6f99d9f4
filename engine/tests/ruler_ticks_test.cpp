/*
 * Checks where ruler ticks fall for a stretch of ruler at a given zoom, and which of them carry
 * numbers. One table runs ranges through rulerTicks and compares position, kind and label tick by
 * tick, after marksOf has flattened the result. The other tests cover input that must give an
 * empty list, and the two step functions around the zooms where their answers change.
 */
#include "engine/viewport/ruler_ticks.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace ruler_ticks_test {

using namespace pellavo::engine;

constexpr double kCm = 360000;
constexpr double kInch = 914400;

// kind, and the label for numbered ticks (-1: none).
struct Mark {
    double position;
    // 2 is a numbered tick, 1 a medium one such as the half inch, 0 the smallest, such as the
    // other eighths.
    int kind;
    int label;
};

struct TickCase {
    const char* name;
    RulerUnit unit;
    double start;
    double end;
    double pixelsPerUnit;
    std::vector<Mark> expected;
};

std::vector<Mark> marksOf(const std::vector<RulerTick>& ticks)
{
    std::vector<Mark> marks;
    for (const RulerTick& tick : ticks) {
        // Checked before the label is flattened, because a real label of -1 would look like a
        // missing one in Mark.
        EXPECT_EQ(tick.label.has_value(), tick.kind == 2) << tick.position;
        marks.push_back({tick.position, tick.kind, tick.label ? int(*tick.label) : -1});
    }
    return marks;
}

TEST(RulerTicks, SubdividesAndNumbersByZoom)
{
    const double eighth = kInch / 8;
    const std::vector<TickCase> cases = {
        {"centimetres at 40 px: numbered units, half ticks", RulerUnit::centimeters, 0, kCm, 40,
         {{0, 2, 0}, {kCm / 2, 1, -1}, {kCm, 2, 1}}},
        {"inches at 100 px: eighths, half inch medium", RulerUnit::inches, 0, kInch, 100,
         {{0, 2, 0},
          {eighth, 0, -1},
          {2 * eighth, 0, -1},
          {3 * eighth, 0, -1},
          {4 * eighth, 1, -1},
          {5 * eighth, 0, -1},
          {6 * eighth, 0, -1},
          {7 * eighth, 0, -1},
          {kInch, 2, 1}}},
        {"10 px per cm: a number every 5 cm", RulerUnit::centimeters, 0, 5 * kCm, 10,
         {{0, 2, 0}, {kCm, 1, -1}, {2 * kCm, 1, -1}, {3 * kCm, 1, -1}, {4 * kCm, 1, -1}, {5 * kCm, 2, 5}}},
        {"left of the origin counts positively", RulerUnit::centimeters, -2 * kCm, 0, 40,
         {{-2 * kCm, 2, 2}, {-1.5 * kCm, 1, -1}, {-kCm, 2, 1}, {-kCm / 2, 1, -1}, {0, 2, 0}}},
        {"a range between ticks takes the ticks around it", RulerUnit::centimeters, 0.2 * kCm, 0.7 * kCm, 40,
         {{0, 2, 0}, {kCm / 2, 1, -1}, {kCm, 2, 1}}},
    };
    for (const TickCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Mark> got = marksOf(rulerTicks(c.unit, c.start, c.end, c.pixelsPerUnit));
        // Fatal, since the loop indexes expected by got's size and would run past its end on a
        // longer result.
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_DOUBLE_EQ(got[i].position, c.expected[i].position) << i;
            EXPECT_EQ(got[i].kind, c.expected[i].kind) << i;
            EXPECT_EQ(got[i].label, c.expected[i].label) << i;
        }
    }
}

TEST(RulerTicks, RefusesWhatCannotBeDrawn)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // At this zoom a centimetre is cut in two, so ticks stand 180000 apart.
    const double spacing = kCm / 2; // 40 px per cm
    EXPECT_TRUE(rulerTicks(RulerUnit::centimeters, kCm, kCm, 40).empty());
    EXPECT_TRUE(rulerTicks(RulerUnit::centimeters, 2 * kCm, kCm, 40).empty());
    EXPECT_TRUE(rulerTicks(RulerUnit::centimeters, 0, kCm, 0).empty());
    EXPECT_TRUE(rulerTicks(RulerUnit::centimeters, 0, kCm, -5).empty());
    EXPECT_TRUE(rulerTicks(RulerUnit::centimeters, 0, kCm, nan).empty());
    EXPECT_TRUE(rulerTicks(RulerUnit::centimeters, -inf, kCm, 40).empty());
    EXPECT_TRUE(rulerTicks(RulerUnit::centimeters, 0, nan, 40).empty());
    // Both ends are finite here, so it is the number of ticks that has to be bounded.
    EXPECT_TRUE(rulerTicks(RulerUnit::centimeters, -1e300, 1e300, 40).empty());
    // 4001 intervals are too many; 4000 give 4001 ticks.
    EXPECT_TRUE(rulerTicks(RulerUnit::centimeters, 0, 4001 * spacing, 40).empty());
    EXPECT_EQ(rulerTicks(RulerUnit::centimeters, 0, 4000 * spacing, 40).size(), 4001u);
}

TEST(RulerTicks, StepsKeepNumbersAndTicksApart)
{
    // Numbers need 36 px between them: at 35.9 px a unit the step is 2, at 7.2 px it is 5 (5 × 7.2
    // = 36). At 0.1 px the step is 200, although that gives just 20 px.
    EXPECT_EQ(rulerLabelStep(36), 1);
    EXPECT_EQ(rulerLabelStep(35.9), 2);
    EXPECT_EQ(rulerLabelStep(7.2), 5);
    EXPECT_EQ(rulerLabelStep(0.36), 100);
    EXPECT_EQ(rulerLabelStep(0.1), 200);
    // Tenths need 50 px per centimetre and eighths 40 px per inch, 5 px a tick in both; one pixel
    // less falls back to halves and quarters.
    EXPECT_EQ(rulerSubdivisions(RulerUnit::centimeters, 50), 10);
    EXPECT_EQ(rulerSubdivisions(RulerUnit::centimeters, 49), 2);
    EXPECT_EQ(rulerSubdivisions(RulerUnit::inches, 39), 4);
    EXPECT_EQ(rulerSubdivisions(RulerUnit::inches, 40), 8);
    EXPECT_EQ(rulerSubdivisions(RulerUnit::inches, 36), 4);
    // Not every unit numbered: no subdivision.
    EXPECT_EQ(rulerSubdivisions(RulerUnit::centimeters, 20), 1);
}

} // namespace ruler_ticks_test
