// The pair needed to turn a theme colour into a fixed one.
#pragma once

#include "model/style/color_map.h"
#include "model/style/theme_colors.h"

namespace pellavo::model {

struct ColorTheme {
    ThemeColors colors = ThemeColors::office();
    ColorMap map;

    bool operator==(const ColorTheme&) const = default;
    [[nodiscard]] size_t hash() const;
    // "ColorTheme(ThemeColors(...), ColorMap.standard)"
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
