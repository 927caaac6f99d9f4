// The fixed catalogue of preset shapes the program offers: all of it in the
// insert-shape gallery by category, the swappable part (everything but lines) in
// the change-shape popup and the picture-mask menus.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace pellavo::core {

enum class ShapeCategory : uint8_t { basic, stars, arrows, callouts, flowchart, brackets, lines };
[[nodiscard]] QString toString(ShapeCategory category); // "ShapeCategory.basic"

struct GalleryShape {
    QString preset;
    ShapeCategory category = ShapeCategory::basic;

    // One preset is one shape, whatever category lists it.
    bool operator==(const GalleryShape& other) const { return preset == other.preset; }
};

class ShapeGallery {
public:
    // Category by category in enumeration order, each in catalogue order. Made once.
    [[nodiscard]] static const std::vector<GalleryShape>& all();
    // all without the lines. Made once.
    [[nodiscard]] static const std::vector<GalleryShape>& swappable();
    [[nodiscard]] static QStringList swappablePresets();
    [[nodiscard]] static std::vector<GalleryShape> shapesOf(ShapeCategory category);
};

} // namespace pellavo::core
