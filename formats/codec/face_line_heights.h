// How tall an ODF reader sets a line of a face: ascent plus descent, in ems.
// A PPTX reader (and an ODF paragraph that says its lines do not depend on the
// font) sets every face's line at 1.2 ems; proportional spacing carried between
// the two is scaled by the ratio.
#pragma once

#include <QStringView>

#include <optional>

namespace pellavo::formats {

// The height of a line set by the font size, in ems.
inline constexpr double kFontSizeLineHeight = 1.2;

struct FaceLines {
    double height = 0;  // ascent plus descent, in ems
    double descent = 0; // in ems
};

// None for a family the table does not know.
[[nodiscard]] std::optional<FaceLines> odfFaceLines(QStringView family);
[[nodiscard]] std::optional<double> odfLineHeight(QStringView family);

} // namespace pellavo::formats
