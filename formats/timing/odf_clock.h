// Time values of ODF animation timing (smil:begin, smil:dur and the like).
#pragma once

#include <QStringView>

#include <optional>

namespace pellavo::formats {

struct OdfClock {
    // Whole milliseconds within 0..86400000: a plain number with an optional
    // unit (h, min, s, ms; seconds without one), a clock value ([h:]m:s) or an
    // ISO duration (P[T][nH][nM][nS], letters in either case). Anything else,
    // event and sync values included, is unreadable: no value, never an error.
    [[nodiscard]] static std::optional<int> parse(std::optional<QStringView> text);
};

} // namespace pellavo::formats
