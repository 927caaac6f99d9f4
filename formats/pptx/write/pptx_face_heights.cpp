// Written by tools/gen_face_heights.py from the faces' hhea tables; do not edit.
#include "formats/pptx/write/pptx_face_heights.h"

#include <iterator>

namespace pellavo::formats {

namespace {

struct FaceHeight {
    const char16_t* family;
    int height; // ascent plus descent, 1/10000 em
};

// By family name, case-insensitively ordered.
constexpr FaceHeight kFaceHeights[] = {
    {u"Arial", 11172},
    {u"Caladea", 11500},
    {u"Calibri", 10000},
    {u"Cambria", 11500},
    {u"Carlito", 10000},
    {u"Courier New", 11328},
    {u"DejaVu Sans", 11641},
    {u"DejaVu Serif", 11641},
    {u"DM Sans", 13020},
    {u"Helvetica", 11172},
    {u"IBM Plex Sans", 13000},
    {u"Inter", 12100},
    {u"Liberation Mono", 11328},
    {u"Liberation Sans", 11172},
    {u"Liberation Serif", 11074},
    {u"Noto Sans", 13620},
    {u"Noto Serif", 13620},
    {u"Playfair Display", 13330},
    {u"Source Sans 3", 14240},
    {u"Source Serif 4", 13710},
    {u"Times New Roman", 11074},
    {u"Work Sans", 11730},
};

} // namespace

std::optional<double> odfLineHeight(QStringView family)
{
    for (const FaceHeight& row : kFaceHeights)
        if (family.compare(QStringView(row.family), Qt::CaseInsensitive) == 0)
            return row.height / 10000.0;
    return std::nullopt;
}

} // namespace pellavo::formats
