#include "model/playback/morph_transition.h"

#include <gtest/gtest.h>

namespace morph_transition_test {

using namespace pellavo::model;

namespace {

void expectNear(Vec2 actual, Vec2 expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

} // namespace

TEST(MorphTransition, FrameAffineCarriesTheOldBoxOntoTheNew)
{
    const EmuFrame same(12700, 25400, 127000, 254000, 30);
    EXPECT_EQ(MorphTransition::frameAffine(same, same), Affine::identity);

    // Moved by one point and doubled in width: the old corners land on the new ones.
    const auto grown = MorphTransition::frameAffine(EmuFrame(0, 0, 127000, 127000), EmuFrame(12700, 0, 254000, 127000));
    expectNear(grown.apply({0, 0}), {1, 0});
    expectNear(grown.apply({10, 10}), {21, 10});

    // A quarter turn about the new centre; flips take no part.
    const auto turned = MorphTransition::frameAffine(EmuFrame(0, 0, 254000, 127000, 0, true, false),
                                                     EmuFrame(0, 0, 254000, 127000, 90));
    expectNear(turned.apply({0, 0}), {15, -5});  // the top-left corner
    expectNear(turned.apply({10, 5}), {10, 5});  // the centre stays
}

TEST(MorphTransition, FrameAffineOfAFrameWithoutAreaMovesCentreOntoCentre)
{
    const auto moved = MorphTransition::frameAffine(EmuFrame(0, 0, 0, 127000), EmuFrame(127000, 127000, 254000, 254000));
    EXPECT_EQ(moved, Affine::translation(20, 15));
}

} // namespace morph_transition_test
