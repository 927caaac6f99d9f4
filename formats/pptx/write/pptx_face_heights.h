// How tall an ODF reader sets a line of a face: ascent plus descent, in ems.
// A PPTX reader sets every face's line at 1.2 ems, so a deck of ODP's own keeps
// its line heights in PPTX only with its proportional spacing scaled by the ratio.
#pragma once

#include <QStringView>

#include <optional>

namespace pellavo::formats {

// None for a family the table does not know.
[[nodiscard]] std::optional<double> odfLineHeight(QStringView family);

} // namespace pellavo::formats
