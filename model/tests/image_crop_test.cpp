/*
 * Checks the visible part of a picture, kept as left, top, width and height in fractions of the
 * picture's size. Crops are made from insets counted in 1/100000 of a side, then blended or
 * mirrored. Calculated numbers are compared with a small tolerance, while numbers that should pass
 * through untouched are compared exactly.
 */
#include "model/style/image_crop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace image_crop_test {

using namespace pellavo::model;

TEST(ImageCrop, FromInsets)
{
    struct Row {
        int64_t l, t, r, b;
        ImageCrop crop;
    };
    // Insets that together reach 100000 leave nothing visible, and then the whole picture is used.
    // One unit less still counts and leaves a width of 0.00001. Negative insets reach beyond the
    // picture: -10000 on the left gives left -0.1 and width 1.1.
    const Row rows[] = {
        {50000, 0, 50000, 0, ImageCrop::whole()},
        {0, 0, 0, 0, ImageCrop::whole()},
        {0, 60000, 0, 40000, ImageCrop::whole()},
        {10000, 20000, 30000, 40000, {0.1, 0.2, 0.6, 0.4}},
        {49999, 0, 50000, 0, {0.49999, 0.0, 0.00001, 1.0}},
        {-10000, 0, 0, -20000, {-0.1, 0.0, 1.1, 1.2}},
    };
    for (const auto& r : rows) {
        const ImageCrop c = ImageCrop::fromInsets(r.l, r.t, r.r, r.b);
        EXPECT_DOUBLE_EQ(c.left, r.crop.left);
        EXPECT_DOUBLE_EQ(c.top, r.crop.top);
        EXPECT_DOUBLE_EQ(c.width, r.crop.width);
        EXPECT_DOUBLE_EQ(c.height, r.crop.height);
    }
    // Huge insets must not wrap around into a small visible part.
    EXPECT_EQ(ImageCrop::fromInsets(INT64_C(3000000000), 0, INT64_C(3000000000), 0), ImageCrop::whole());
}

TEST(ImageCrop, LerpKeepsEqualNumbersExactly)
{
    const ImageCrop a{0.1, 0.2, 0.5, 0.5};
    const ImageCrop b{0.3, 0.2, 0.5, 0.25};
    EXPECT_EQ(ImageCrop::lerp(a, a, 0.3), a);
    const ImageCrop mid = ImageCrop::lerp(a, b, 0.5);
    EXPECT_DOUBLE_EQ(mid.left, 0.2);
    EXPECT_EQ(mid.top, 0.2);
    EXPECT_EQ(mid.width, 0.5);
    EXPECT_DOUBLE_EQ(mid.height, 0.375);
    // Even a non-finite t leaves shared numbers alone.
    const ImageCrop odd = ImageCrop::lerp(a, b, std::numeric_limits<double>::infinity());
    EXPECT_EQ(odd.top, 0.2);
    EXPECT_EQ(odd.width, 0.5);
    EXPECT_EQ(ImageCrop::lerp(a, b, 1.0), b);
}

TEST(ImageCrop, Mirrored)
{
    const ImageCrop c{0.1, 0.2, 0.5, 0.5};
    const ImageCrop both = c.mirrored(true, true);
    // The margin from the opposite side takes over: 1 - 0.1 - 0.5 = 0.4, and from the top 1 - 0.2
    // - 0.5 = 0.3.
    EXPECT_DOUBLE_EQ(both.left, 0.4);
    EXPECT_DOUBLE_EQ(both.top, 0.3);
    EXPECT_EQ(both.width, 0.5);
    EXPECT_EQ(both.height, 0.5);
    EXPECT_EQ(c.mirrored(false, false), c);
    EXPECT_DOUBLE_EQ(c.mirrored(true, false).left, 0.4);
    EXPECT_EQ(c.mirrored(true, false).top, 0.2);
}

TEST(ImageCrop, EqualityHashAndText)
{
    EXPECT_FALSE((ImageCrop{std::nan(""), 0, 1, 1} == ImageCrop{std::nan(""), 0, 1, 1}));
    EXPECT_FALSE((ImageCrop{0, 0, 1, 1} == ImageCrop{0, 0, 1, 0.5}));
    // 0.0 and -0.0 compare equal but have different bits, so the hash has to treat them alike.
    EXPECT_EQ((ImageCrop{0.0, 0, 1, 1}).hash(), (ImageCrop{-0.0, 0, 1, 1}).hash());
    EXPECT_EQ((ImageCrop{0.1, 0.2, 0.6, 0.4}).toString(), "ImageCrop(0.1, 0.2, 0.6, 0.4)");
    EXPECT_EQ(ImageCrop::whole().toString(), "ImageCrop(0.0, 0.0, 1.0, 1.0)");
}

} // namespace image_crop_test
