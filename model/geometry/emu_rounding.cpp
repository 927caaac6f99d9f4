#include "model/geometry/emu_rounding.h"

#include "model/base/text_form.h"

#include <cmath>

namespace pellavo::model {

int64_t roundToEmu(double value, const char* what)
{
    const double r = std::round(value);
    // 2^63 is exact as a double; the largest double below it fits in int64.
    constexpr double kLimit = 9223372036854775808.0;
    if (!(r >= -kLimit && r < kLimit)) {
        throw EmuConversionError(std::string("não é possível converter em EMU: ") + what + " = "
                                 + doubleText(value).toStdString());
    }
    return static_cast<int64_t>(r);
}

} // namespace pellavo::model
