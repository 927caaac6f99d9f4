// Written by tools/gen_face_heights.py from the faces' hhea tables; do not edit.
#include "formats/codec/face_line_heights.h"

namespace pellavo::formats {

namespace {

struct FaceHeight {
    const char16_t* family;
    int height;  // ascent plus descent, 1/10000 em
    int descent; // 1/10000 em
};

// By family name, case-insensitively ordered.
constexpr FaceHeight kFaceHeights[] = {
    {u"Arial", 11172, 2119},
    {u"ArialMT", 11172, 2119},
    {u"Arimo", 11172, 2119},
    {u"Caladea", 11500, 2500},
    {u"Calibri", 10000, 2500},
    {u"Cambria", 11500, 2500},
    {u"Carlito", 10000, 2500},
    {u"Courier", 11328, 3003},
    {u"Courier New", 11328, 3003},
    {u"CourierNewPSMT", 11328, 3003},
    {u"Cousine", 11328, 3003},
    {u"DejaVu Sans", 11641, 2358},
    {u"DejaVu Serif", 11641, 2358},
    {u"DM Sans", 13020, 3100},
    {u"Helvetica", 11172, 2119},
    {u"Helvetica Neue LT", 11172, 2119},
    {u"IBM Plex Sans", 13000, 2750},
    {u"Inter", 12100, 2412},
    {u"Inter 18pt", 12100, 2412},
    {u"Liberation Mono", 11328, 3003},
    {u"Liberation Sans", 11172, 2119},
    {u"Liberation Serif", 11074, 2163},
    {u"Nimbus Mono", 11328, 3003},
    {u"Nimbus Mono L", 11328, 3003},
    {u"Nimbus Mono PS", 11328, 3003},
    {u"Nimbus Roman", 11074, 2163},
    {u"Nimbus Roman No9 L", 11074, 2163},
    {u"Nimbus Sans", 11172, 2119},
    {u"Nimbus Sans L", 11172, 2119},
    {u"Noto Sans", 13620, 2930},
    {u"Noto Serif", 13620, 2930},
    {u"Playfair Display", 13330, 2510},
    {u"Source Sans 3", 14240, 4000},
    {u"Source Serif 4", 13710, 3350},
    {u"Times", 11074, 2163},
    {u"Times New Roman", 11074, 2163},
    {u"Times-Roman", 11074, 2163},
    {u"TimesNewRomanPSMT", 11074, 2163},
    {u"Tinos", 11074, 2163},
    {u"Work Sans", 11730, 2430},
};

} // namespace

std::optional<FaceLines> odfFaceLines(QStringView family)
{
    for (const FaceHeight& row : kFaceHeights)
        if (family.compare(QStringView(row.family), Qt::CaseInsensitive) == 0)
            return FaceLines{row.height / 10000.0, row.descent / 10000.0};
    return std::nullopt;
}

std::optional<double> odfLineHeight(QStringView family)
{
    const std::optional<FaceLines> lines = odfFaceLines(family);
    return lines ? std::optional<double>(lines->height) : std::nullopt;
}

} // namespace pellavo::formats
