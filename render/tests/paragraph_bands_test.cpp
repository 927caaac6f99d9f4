/*
 * Lays out a shape's text and checks the vertical band of each paragraph, given as top and bottom
 * fractions of the shape's height. Bands must run downwards without overlapping and stay between 0
 * and 1. A shape without text and an unknown id both give an empty list.
 */
#include "render/tests/gui_app.h"
#include "render/build/paragraph_bands.h"
#include "render/text/slide_text_layouter.h"

#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

namespace paragraph_bands_test {

using namespace pellavo;
using namespace pellavo::model;
using namespace pellavo::model::testing::real;

TEST(ParagraphBands, FractionsOfTheObjectHeightOrAnEvenSplit)
{
    render::FontRegistry& registry = gui_app::loadedRegistry();
    render::SlideTextLayouter layouter(registry);
    const Presentation p = unchecked({root({"s1"}, {"m1"}), theme("t1"), master("m1", "t1", {"l1"}),
                                      layout("l1", "m1"), slide("s1", "l1", {"a", "plain"}),
                                      shapeWith("a", baseIn("s1", EmuFrame(0, 0, 1270000 * 3, 1270000 * 3)),
                                                textWithKeys({1, 2, 3})),
                                      shape("plain", "s1")});
    const auto bands = render::paragraphBands(layouter, p, "s1", "a");
    ASSERT_EQ(bands.size(), 3u);
    for (size_t i = 0; i < bands.size(); ++i) {
        EXPECT_LT(bands[i].first, bands[i].second);
        EXPECT_GE(bands[i].first, 0);
        EXPECT_LE(bands[i].second, 1);
        if (i > 0) {
            // The tolerance lets neighbouring bands touch despite rounding.
            EXPECT_LE(bands[i - 1].second, bands[i].first + 1e-9);
        }
    }
    // An even split would end the last band at 1, so staying under 0.5 shows that the bands follow
    // the laid out lines.
    EXPECT_LT(bands[2].second, 0.5) << "three short lines at the top of a tall box, not an even split";
    EXPECT_TRUE(render::paragraphBands(layouter, p, "s1", "plain").empty());
    EXPECT_TRUE(render::paragraphBands(layouter, p, "s1", "nada").empty());
}

} // namespace paragraph_bands_test
