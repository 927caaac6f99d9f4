// Doubles to whole EMU.
//
// A double that is NaN, infinite or beyond the int64 range has no integer: converting
// it with a cast would be undefined behaviour, so the conversion checks first and
// throws EmuConversionError instead.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace pellavo::model {

// Thrown when a double cannot become a whole number of EMU.
class EmuConversionError : public std::invalid_argument {
public:
    explicit EmuConversionError(const std::string& message) : std::invalid_argument(message) {}
};

// Rounded to the nearest integer, halves away from zero. Throws EmuConversionError for
// NaN, infinity and values outside the int64 range; what names the quantity in the
// message ("x", "width", ...).
[[nodiscard]] int64_t roundToEmu(double value, const char* what = "valor");

} // namespace pellavo::model
