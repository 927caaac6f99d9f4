// The small readers of DrawingML attribute texts that every PPTX reading step
// shares: percentages, fractions, angles, on-off values, hexadecimal RGB and
// coordinates with units. None of them throws; anything malformed gives none.
// All are locale-free.
#pragma once

#include <QStringView>

#include <cstdint>
#include <optional>

namespace pellavo::formats {

// 1/100000 units (100000 = 100 %). "50%" gives 50000 and "12.5%" 12500
// (finite, magnitude at most 1e9 before scaling); a plain number goes through
// parseLooseInt and may not exceed 10^12 in magnitude.
[[nodiscard]] std::optional<int64_t> parsePercent(std::optional<QStringView> text);
// parsePercent / 100000, clamped to [0, 1].
[[nodiscard]] std::optional<double> parseFraction(std::optional<QStringView> text);
// 1/60000 degree units, folded into degrees in [0, 360).
[[nodiscard]] std::optional<double> parseAngle(std::optional<QStringView> text);
// "1", "true", "on" / "0", "false", "off" (trimmed; case matters).
[[nodiscard]] std::optional<bool> onOffValue(std::optional<QStringView> text);
// Exactly six hexadecimal digits (trimmed): 0xRRGGBB.
[[nodiscard]] std::optional<int32_t> parseHexColor(std::optional<QStringView> text);

class PptxUnits {
public:
    // Largest coordinate magnitude DrawingML allows, in EMU.
    static constexpr int64_t kMaxCoordinate = 27273042316900;

    // A number with an optional unit (mm, cm, in, pt, pc, pi; none means EMU)
    // to EMU: clamped to kMaxCoordinate, rounded halves away from zero.
    [[nodiscard]] static std::optional<int64_t> coordinate(std::optional<QStringView> text);
    // coordinate() with negative values raised to 0 (widths, distances, radii).
    [[nodiscard]] static std::optional<int64_t> positiveCoordinate(std::optional<QStringView> text);
};

} // namespace pellavo::formats
