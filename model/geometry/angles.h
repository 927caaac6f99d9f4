// The model's angle grid and small angle arithmetic, all in degrees.
//
// Stored angles lie on a grid of 1/60000 degree (the DrawingML unit: a full turn is
// 21600000 units) in [0, 360). Computed angles may be anything until they are stored.
#pragma once

#include <cstdint>

namespace pellavo::model {

inline constexpr int64_t kAngleUnitsPerDegree = 60000;
inline constexpr int64_t kAngleUnitsPerTurn = 21600000;

// Any angle onto the 1/60000-degree grid in [0, 360); NaN and infinity give 0, and a
// value that rounds up to a full turn gives 0.
[[nodiscard]] double normalizeDegrees(double degrees);

// The angle normalised and expressed in whole 1/60000-degree units, in [0, 21600000).
[[nodiscard]] int64_t angleUnits(double degrees);

// a - b reduced to (-180, 180].
[[nodiscard]] double angleDelta(double a, double b);

// 0..3 when the angle is within 1e-9 quarter turns of a multiple of 90, else -1
// (also for NaN and infinity).
[[nodiscard]] int quarterTurns(double degrees);

} // namespace pellavo::model
