// Colour arithmetic: the DrawingML colour transforms with exact formulas.
//
// Every writer, renderer and the resolver settle colours through these functions,
// so that the same stored colour shows the same RGB everywhere. Tint, shade, inv and
// the red/green/blue families work in linear light; gray and the HSL kinds work on
// the sRGB values directly. Channels stay unrounded doubles between transforms and
// are rounded once at the end.
#pragma once

#include "model/style/color.h"

#include <vector>

namespace pellavo::model {

class ColorMap;
class ThemeColors;

class ColorMath {
public:
    // Applies the adjustments in list order. An empty list returns color itself
    // (the same pointer); any other list gives a new colour, even when nothing
    // changed (unknown adjustments have no effect). Alpha is clamped to 0..1 only at
    // the end. Never fails; color must not be null.
    [[nodiscard]] static Ref<FixedColor> apply(const Ref<FixedColor>& color,
                                               const std::vector<ColorAdjustment>& adjustments);

    // An sRGB channel 0..255 to linear light 0..1 (input clamped; NaN gives 0).
    [[nodiscard]] static double toLinear(double channel);
    // Linear light to an sRGB channel 0..255, not rounded (input clamped; NaN gives 0).
    [[nodiscard]] static double fromLinear(double linear);
    // The relative luminance of an sRGB colour, 0..1 (alpha plays no part): what
    // contrast checks and readable label colours compare.
    [[nodiscard]] static double relativeLuminance(const FixedColor& color);
    // A channel as an integer 0..255, rounded halves away from zero; NaN gives 0.
    [[nodiscard]] static int toByte(double channel);

    // The fixed colour a stored colour stands for under a colour set and a colour
    // map: a fixed colour is returned as it is (same pointer); a theme colour takes
    // its slot's RGB at alpha 1 and gets its adjustments applied.
    [[nodiscard]] static Ref<FixedColor> settle(const Ref<ColorValue>& color, const ThemeColors& colors,
                                                const ColorMap& map);
};

} // namespace pellavo::model
