// ODF attribute texts to model numbers: lengths with units to EMU,
// percentages to fractions, draw:angle to degrees, and the small conversions
// between the model's units. Shared by ODP reading, writing and patching,
// which compare what they would write with what these read back, so every
// function is pure and locale-free. Nothing throws: text that does not parse
// gives nothing (or the stated default).
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace pellavo::formats {

class OdfUnits {
public:
    // A number with an optional unit (cm, mm, in, inch, pt, pc, px; a bare
    // number counts as 1/100 mm) in EMU, not rounded. Space is allowed around
    // and between number and unit; a minus but no plus; units are
    // case-sensitive. Anything else (percentages, em, "1CM") gives nothing.
    [[nodiscard]] static std::optional<double> lengthEmu(std::optional<QStringView> text);
    // lengthEmu rounded halves away from zero; nothing when not finite or
    // beyond 1e15 EMU in magnitude.
    [[nodiscard]] static std::optional<int64_t> emu(std::optional<QStringView> text);
    // "50%" gives 0.5 (trimmed; not clamped: "150%" is 1.5); anything that is
    // not a finite decimal number followed by "%" gives nothing.
    [[nodiscard]] static std::optional<double> percent(std::optional<QStringView> text);
    // Whole EMU to 1/100 pt, rounded halves away from zero.
    [[nodiscard]] static int64_t hundredthsOfPoint(int64_t emu);
    // A fraction in 1/100000, rounded halves away from zero; saturates at the
    // limits of int64_t, NaN gives 0.
    [[nodiscard]] static int64_t per100k(double fraction);
    // draw:angle to degrees with the sign of the value, in (-360, 360): a bare
    // number is tenths of a degree, "deg" degrees; "rad", "grad", nothing and
    // unreadable text give 0.
    [[nodiscard]] static double angle(std::optional<QStringView> text);

    // A decimal number (trimmed; optional sign, fraction and exponent; no
    // "inf" or "nan"); nothing otherwise.
    [[nodiscard]] static std::optional<double> number(std::optional<QStringView> text);
    // A decimal integer (trimmed; optional sign); magnitudes beyond 64 bits
    // saturate; nothing otherwise.
    [[nodiscard]] static std::optional<int64_t> integer(std::optional<QStringView> text);

    // --- Writing: the number texts every ODF writer shares ---

    // At most `decimals` (0 to 20) decimals, trailing zeros and a bare point
    // cut; "-0", NaN and infinities give "0"; magnitudes from 1e21 on give the
    // shortest round-trip text.
    [[nodiscard]] static QString fixed(int decimals, double value);
    // fixed(3, fraction * 100) and "%": 1/3 gives "33.333%".
    [[nodiscard]] static QString percentText(double fraction);
    // EMU in centimetres: 914400 gives "2.54cm".
    [[nodiscard]] static QString cm(int64_t emu);
    [[nodiscard]] static QString cmOf(double emu);
    // Hundredths of a point: 1050 gives "10.5pt".
    [[nodiscard]] static QString pt(int64_t hundredths);
    [[nodiscard]] static int64_t hundredthsPtToEmu(int64_t hundredths);
    // "#" and six lower-case hexadecimal digits of the low 24 bits.
    [[nodiscard]] static QString hexColor(uint32_t rgb);
};

// NaN gives 1; anything else clamped to [0, 1].
[[nodiscard]] double clampUnit(double value);

// A wide integer clamped into int (model fields that hold ints).
[[nodiscard]] int clampToInt(int64_t value);

} // namespace pellavo::formats
