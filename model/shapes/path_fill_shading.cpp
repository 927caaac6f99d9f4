/*
 * Shades a colour by putting red, green and blue through one linear formula whose factors depend
 * on the mode.
 */
#include "model/shapes/path_fill_shading.h"

#include <algorithm>
#include <cmath>

namespace pellavo::model {

uint32_t shadeForFillMode(uint32_t argb, PathFillMode mode)
{
    // These defaults change nothing, so each mode sets just one of the two. For c = 100, darken
    // gives 60 and lighten gives 100 + 155 × 0.4 = 162.
    double scale = 1; // c × scale + (255 − c) × toward
    double toward = 0;
    switch (mode) {
    case PathFillMode::norm:
    case PathFillMode::none:
        return argb;
    case PathFillMode::darken:
        scale = 0.6;
        break;
    case PathFillMode::darkenLess:
        scale = 0.8;
        break;
    case PathFillMode::lighten:
        toward = 0.4;
        break;
    case PathFillMode::lightenLess:
        toward = 0.2;
        break;
    }
    const auto shade = [&](int shift) -> uint32_t {
        const double c = double((argb >> shift) & 0xffu);
        const double v = std::clamp(std::round(c * scale + (255 - c) * toward), 0.0, 255.0);
        return uint32_t(v) << shift;
    };
    return (argb & 0xff000000u) | shade(16) | shade(8) | shade(0);
}

} // namespace pellavo::model
