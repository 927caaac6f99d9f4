// The shading of the DrawingML path fill modes: the faces of cans, cubes and the like
// are drawn in the fill colour made lighter or darker.
#pragma once

#include "model/shapes/path_fill_mode.h"

#include <cstdint>

namespace pellavo::model {

// The 32-bit ARGB colour shaded for the mode, alpha kept: darken c × 0.6, darkenLess
// c × 0.8, lighten c + (255 − c) × 0.4, lightenLess c + (255 − c) × 0.2 per red,
// green and blue channel, rounded halves away from zero; norm and none leave the
// colour as it is.
[[nodiscard]] uint32_t shadeForFillMode(uint32_t argb, PathFillMode mode);

} // namespace pellavo::model
