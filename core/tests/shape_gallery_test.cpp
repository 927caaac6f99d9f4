// The catalogue of preset shapes the gallery, the change-shape popup and the mask
// menus offer.
#include "core/format/shape_gallery.h"

#include "model/shapes/preset_shapes.h"

#include <gtest/gtest.h>

#include <set>

namespace shape_gallery_test {

using namespace pellavo::core;

// Checks the shape catalogue as a whole: its size and end entries, that its presets are distinct
// and known to the model, the size of each category, and the swappable list. The literals depend
// on each other, so a new shape changes the total, one category count and, unless it is a line,
// the swappable count.
TEST(ShapeGallery, CatalogueInOrderWithSwappablePart)
{
    const auto& all = ShapeGallery::all();
    // Stops on a wrong size, because front() and back() below are undefined on an empty vector.
    ASSERT_EQ(all.size(), 51u);
    EXPECT_EQ(all.front().preset, QStringLiteral("rect"));
    EXPECT_EQ(all.front().category, ShapeCategory::basic);
    EXPECT_EQ(all.back().preset, QStringLiteral("curvedConnector3"));
    EXPECT_EQ(all.back().category, ShapeCategory::lines);
    std::set<QString> names;
    for (const GalleryShape& shape : all) {
        EXPECT_TRUE(pellavo::model::PresetShapes::isPreset(shape.preset)) << shape.preset.toStdString();
        names.insert(shape.preset);
    }
    EXPECT_EQ(names.size(), all.size()) << "each preset once";
    // Indexed by the numeric value of ShapeCategory, so reordering that enum shifts the
    // expectations. The counts add up to the catalogue: 19 + 4 + 10 + 4 + 6 + 4 + 4 = 51.
    const int counts[] = {19, 4, 10, 4, 6, 4, 4};
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(ShapeGallery::shapesOf(ShapeCategory(c)).size(), size_t(counts[c])) << c;
    EXPECT_EQ(toString(ShapeCategory::flowchart), QStringLiteral("ShapeCategory.flowchart"));

    const QStringList swappable = ShapeGallery::swappablePresets();
    EXPECT_EQ(swappable.size(), 47);
    EXPECT_EQ(&ShapeGallery::swappable(), &ShapeGallery::swappable()) << "made once";
    EXPECT_TRUE(swappable.contains(QStringLiteral("cloudCallout")));
    EXPECT_TRUE(swappable.contains(QStringLiteral("homePlate")));
    for (const GalleryShape& line : ShapeGallery::shapesOf(ShapeCategory::lines))
        EXPECT_FALSE(swappable.contains(line.preset)) << line.preset.toStdString();

    // Equality goes by the preset alone: rect under basic equals rect under stars.
    EXPECT_EQ((GalleryShape{QStringLiteral("rect"), ShapeCategory::basic}),
              (GalleryShape{QStringLiteral("rect"), ShapeCategory::stars}));
    EXPECT_NE((GalleryShape{QStringLiteral("rect")}), (GalleryShape{QStringLiteral("ellipse")}));
}

} // namespace shape_gallery_test
