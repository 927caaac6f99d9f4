// One entry of the shape gallery: a preset name and the category it is listed under.
#pragma once

#include <QString>

#include <cstdint>

namespace pellavo::model {

enum class ShapeCategory : uint8_t { basic, stars, arrows, callouts, flowchart, brackets, lines };

struct GalleryShape {
    QString preset; // a preset name of the catalogue, or "line"
    ShapeCategory category = ShapeCategory::basic;

    // Entries are the same shape when they name the same preset, whatever their category.
    bool operator==(const GalleryShape& other) const { return preset == other.preset; }
};

} // namespace pellavo::model
