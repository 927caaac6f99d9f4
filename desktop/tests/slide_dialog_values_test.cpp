// The slide size dialog's working copy and units, and the go-to-slide number.
#include "desktop/features/slide_panel/slide_dialog_values.h"

#include <gtest/gtest.h>

namespace slide_dialog_values_test {

using pellavo::desktop::goToSlideNumber;
using pellavo::desktop::SlideSideUnit;
using pellavo::desktop::SlideSizeDraft;
using pellavo::engine::RulerUnit;
using pellavo::model::SlideSize;
using pellavo::model::SlideSizePreset;

TEST(SlideSizeDraft, OpensOnThePresetOfTheDeckAndTypingMakesItCustom)
{
    // Both sides must match a preset to the unit: one EMU more in height already makes the size
    // custom.
    EXPECT_EQ(SlideSizeDraft({12192000, 6858000}).preset(), SlideSizePreset::widescreen);
    EXPECT_EQ(SlideSizeDraft({9144000, 6858000}).preset(), SlideSizePreset::standard);
    EXPECT_EQ(SlideSizeDraft({9144000, 6858001}).preset(), SlideSizePreset::custom);

    SlideSizeDraft draft({12192000, 6858000});
    int told = 0;
    // Five calls follow and five notices are expected, though setting custom on a size already
    // custom changes neither side.
    draft.addListener([&] { ++told; });
    EXPECT_TRUE(draft.scaleContent());
    // nullopt leaves that side as it is. The width typed equals the old one, yet typing alone
    // makes the size custom.
    draft.update(12192000, std::nullopt);
    EXPECT_EQ(draft.preset(), SlideSizePreset::custom);
    draft.update(std::nullopt, 5000000);
    draft.setPreset(SlideSizePreset::custom);
    EXPECT_EQ(draft.size(), (SlideSize{12192000, 5000000}));
    draft.setPreset(SlideSizePreset::standard);
    EXPECT_EQ(draft.size(), (SlideSize{9144000, 6858000}));
    draft.setScaleContent(false);
    EXPECT_FALSE(draft.scaleContent());
    EXPECT_EQ(told, 5);
}

TEST(SlideSideUnit, FieldsClampToTheAllowedSides)
{
    const SlideSideUnit inches{RulerUnit::inches};
    const SlideSideUnit cm{RulerUnit::centimeters};
    // An inch is 914400 EMU, so 13.333 inches are 12191695.2, rounded to 12191695.
    EXPECT_EQ(inches.toEmu(13.333), 12191695);
    // Half an inch is raised to the minimum of one inch. 200 cm would be 72000000 EMU and are
    // lowered to 51206400, which is 56 inches or 142.24 cm.
    EXPECT_EQ(inches.fieldEmu(0.5), 914400);
    EXPECT_DOUBLE_EQ(inches.toUnit(inches.fieldEmu(0.5)), 1);
    EXPECT_EQ(cm.fieldEmu(200), 51206400);
    EXPECT_DOUBLE_EQ(cm.toUnit(cm.fieldEmu(200)), 142.24);
    EXPECT_DOUBLE_EQ(cm.minimum(), 2.54);
    EXPECT_DOUBLE_EQ(inches.maximum(), 56);
    EXPECT_EQ(inches.step(), 0.25);
    EXPECT_EQ(cm.step(), 0.5);
}

TEST(GoToSlide, TypedNumbersAreRoundedIntoTheDeck)
{
    // Rounding comes with clamping to 1 through 12; the half in 2.5 goes up to 3.
    EXPECT_EQ(goToSlideNumber(3.6, 12), 4);
    EXPECT_EQ(goToSlideNumber(0, 12), 1);
    EXPECT_EQ(goToSlideNumber(40, 12), 12);
    EXPECT_EQ(goToSlideNumber(2.5, 12), 3);
}

} // namespace slide_dialog_values_test
