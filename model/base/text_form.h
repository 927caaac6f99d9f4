// Text forms of values (debugging output, never shown to users).
//
// Numbers never go through the C locale: Qt sets it from the environment, and a
// German locale would turn 2.5 into "2,5".
#pragma once

#include <QString>

#include <cstdint>

namespace pellavo::model {

// The shortest decimal form that reads back as the same double, with ".0" for
// whole numbers ("12700.0"), exponent form for non-zero magnitudes below 1e-6 or
// from 1e21 up ("1e-7", "1.5e+21"), and "NaN", "Infinity", "-Infinity".
[[nodiscard]] QString doubleText(double value);

// Plain decimal.
[[nodiscard]] QString intText(int64_t value);

// Reads a double written in the C locale's form; nullopt-like false on failure.
[[nodiscard]] bool parseDouble(QStringView text, double& out);

// Six hexadecimal digits of either case as an RGB value; false for anything
// else (no sign, no prefix, no blanks).
[[nodiscard]] bool parseHexRgb(QStringView text, int32_t& out);

} // namespace pellavo::model
