// What the format tab writes for a line or shadow switched on, and the shadow's
// offset in distance and angle.
#include "desktop/features/properties/format_values.h"

#include "desktop/features/properties/property_units.h"
#include "model/style/color.h"
#include "model/style/fill.h"

#include <gtest/gtest.h>

namespace format_values_test {

using namespace pellavo::desktop;
using namespace pellavo::model;

TEST(FormatValues, ALineSwitchedOnGetsOnePointUnlessItHasAWidth)
{
    // Widths are in EMU, 12700 to the point, so a missing width and a stored zero both give 1 pt.
    EXPECT_EQ(FormatValues::lineOn(std::nullopt)->width, 12700) << "no stored width, or widths that differ";
    EXPECT_EQ(FormatValues::lineOn(0)->width, 12700);
    // An empty width in the result means the line keeps the one it has.
    EXPECT_FALSE(FormatValues::lineOn(4 * 12700)->width) << "4 pt is kept: the width is not touched";
    const auto line = FormatValues::lineOn(std::nullopt); // holds the fill looked at
    const auto& fill = line->fill->as<ColorFill>();
    EXPECT_EQ(*fill.color, *ThemeColor::make(ThemeColorRole::text1));
}

TEST(FormatValues, ShadowOffsetsInDistanceAndAngle)
{
    // The distance is the length of the offset in points: 38100 EMU, or 3 pt, each way gives 3 *
    // 1.4142 = 4.24.
    const auto shadow = FormatValues::defaultShadow();
    EXPECT_EQ(formatDecimal(*pellavo::l10n::Locale::fromTag(u"en"), FormatValues::shadowDistance(*shadow)),
              QStringLiteral("4.24"));
    EXPECT_EQ(FormatValues::shadowAngle(*shadow), 45);
    // Turned to 90 degrees, the whole length of 53882 EMU goes into dy: angles run clockwise from
    // the right, as y grows downwards.
    const auto down = FormatValues::shadowAt(*shadow, FormatValues::shadowDistance(*shadow), 90);
    EXPECT_EQ(down->dx, 0);
    EXPECT_EQ(down->dy, 53882);
    EXPECT_EQ(down->blur, 50800);
    EXPECT_TRUE(down->visible);

    // One EMU off level is 179.998 or 180.002 degrees; both must round to 180, where cutting off
    // decimals would give 179 for the first.
    OuterShadow left = *shadow;
    left.dx = -38100;
    left.dy = -1;
    EXPECT_EQ(FormatValues::shadowAngle(left), 180);
    left.dy = 1;
    EXPECT_EQ(FormatValues::shadowAngle(left), 180);
    OuterShadow up = *shadow;
    up.dx = 0;
    up.dy = -100;
    EXPECT_EQ(FormatValues::shadowAngle(up), 270);
    EXPECT_FALSE(FormatValues::shadowOff()->visible);
    EXPECT_EQ(FormatValues::shadowOff()->dx, 0);
}

} // namespace format_values_test
