/*
 * Flattens one static table of categories and preset names into lists that are built on first use
 * and then kept. The full list comes from the table, the swappable list filters the full one, and
 * the other two queries copy from these lists on each call. Nothing changes a list once it is
 * built, so callers may hold on to the references they get.
 */
#include "core/format/shape_gallery.h"

#include <utility>

namespace pellavo::core {

namespace {

const std::vector<std::pair<ShapeCategory, std::vector<const char*>>>& galleryTable()
{
    // The full list keeps the row order, so the rows must follow the enumeration for its promised
    // order to hold. Duplicates are not removed: a preset entered twice would be offered twice.
    static const std::vector<std::pair<ShapeCategory, std::vector<const char*>>> kTable{
        {ShapeCategory::basic,
         {"rect", "roundRect", "ellipse", "triangle", "rtTriangle", "diamond", "parallelogram", "trapezoid",
          "pentagon", "hexagon", "octagon", "plus", "donut", "pie", "arc", "chord", "frame", "heart", "cloud"}},
        {ShapeCategory::stars, {"star4", "star5", "star6", "star8"}},
        {ShapeCategory::arrows,
         {"rightArrow", "leftArrow", "upArrow", "downArrow", "leftRightArrow", "upDownArrow", "bentArrow",
          "notchedRightArrow", "chevron", "homePlate"}},
        {ShapeCategory::callouts, {"wedgeRectCallout", "wedgeRoundRectCallout", "wedgeEllipseCallout", "cloudCallout"}},
        {ShapeCategory::flowchart,
         {"flowChartProcess", "flowChartDecision", "flowChartTerminator", "flowChartInputOutput", "flowChartDocument",
          "flowChartConnector"}},
        {ShapeCategory::brackets, {"leftBrace", "rightBrace", "leftBracket", "rightBracket"}},
        {ShapeCategory::lines, {"line", "straightConnector1", "bentConnector3", "curvedConnector3"}},
    };
    return kTable;
}

} // namespace

QString toString(ShapeCategory category)
{
    // Indexed by the enumerator's value, so the names must keep the enumeration's order and a new
    // category needs a name here, or the read runs past the array. For example brackets is 5 and
    // gives "ShapeCategory.brackets".
    static const char* const kNames[] = {"basic", "stars", "arrows", "callouts", "flowchart", "brackets", "lines"};
    return QStringLiteral("ShapeCategory.") + QLatin1String(kNames[int(category)]);
}

// Function-local statics: made once, safely, whichever thread asks first.
const std::vector<GalleryShape>& ShapeGallery::all()
{
    static const std::vector<GalleryShape> kAll = [] {
        std::vector<GalleryShape> shapes;
        for (const auto& [category, presets] : galleryTable())
            for (const char* preset : presets)
                shapes.push_back({QString::fromLatin1(preset), category});
        return shapes;
    }();
    return kAll;
}

const std::vector<GalleryShape>& ShapeGallery::swappable()
{
    static const std::vector<GalleryShape> kSwappable = [] {
        std::vector<GalleryShape> shapes;
        // This may be what first builds the full list, inside this initialiser. That works because
        // all() does not call back here. Of the 51 shapes in the table, the 4 lines are dropped
        // and 47 stay.
        for (const GalleryShape& shape : all())
            if (shape.category != ShapeCategory::lines)
                shapes.push_back(shape);
        return shapes;
    }();
    return kSwappable;
}

QStringList ShapeGallery::swappablePresets()
{
    QStringList presets;
    for (const GalleryShape& shape : swappable())
        presets.push_back(shape.preset);
    return presets;
}

std::vector<GalleryShape> ShapeGallery::shapesOf(ShapeCategory category)
{
    std::vector<GalleryShape> shapes;
    for (const GalleryShape& shape : all())
        if (shape.category == category)
            shapes.push_back(shape);
    return shapes;
}

} // namespace pellavo::core
