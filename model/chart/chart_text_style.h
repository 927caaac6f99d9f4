// The style of one laid-out chart text.
#pragma once

#include "model/style/color.h"

#include <QString>

namespace pellavo::model {

struct ChartTextStyle {
    double size = 0;           // font size in layout units (points on a slide)
    FixedColor color{0x000000};
    bool bold = false;         // chart layout never sets it: chart texts are regular weight

    // size and color (same RGB, same alpha); bold takes no part.
    [[nodiscard]] bool operator==(const ChartTextStyle& other) const;
    // size, color and bold as the constant false it is for equality.
    [[nodiscard]] size_t hash() const;
    // "ChartTextStyle(12.0, FixedColor(#595959), false)"
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
