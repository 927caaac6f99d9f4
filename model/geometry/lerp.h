// Interpolation of numbers between two ends, as the morph transition moves,
// resizes and recolours objects.
//
// A number equal at both ends stays exactly that number whatever t is (no drift
// from a + 0 × t rounding), integers round half away from zero, and angles take the
// shorter way round.
#pragma once

#include <cstdint>

namespace pellavo::model {

// a when a == b, else round(a + (b - a) × t), halves away from zero.
[[nodiscard]] int64_t lerpInt(int64_t a, int64_t b, double t);
// a when a == b, else a + (b - a) × t.
[[nodiscard]] double lerpDouble(double a, double b, double t);
// Degrees along the shorter way: a + d × t with d = ((b - a) mod 360 + 540) mod 360
// - 180, in [-180, 180). Not wrapped: 350 → 10 at t = 1 gives 370.
[[nodiscard]] double lerpAngle(double a, double b, double t);

} // namespace pellavo::model
