// Paragraph spacing: a percentage of the single line pitch or a length in points.
#pragma once

#include <QString>

#include <optional>

namespace pellavo::model {

// Exactly one of the two is set when built through ofPercent/ofPoints; should a
// value hold both, percent is the one in force.
struct TextSpacing {
    std::optional<int> percent{}; // 1/1000 percent: 100000 = single spacing
    std::optional<int> points{};  // 1/100 point

    [[nodiscard]] static TextSpacing ofPercent(int value) { return TextSpacing{value, std::nullopt}; }
    [[nodiscard]] static TextSpacing ofPoints(int value) { return TextSpacing{std::nullopt, value}; }

    [[nodiscard]] bool isPercent() const { return percent.has_value(); }

    bool operator==(const TextSpacing&) const = default;
    [[nodiscard]] size_t hash() const;
    // "TextSpacing(150000‰%)" or "TextSpacing(12.0 pt)"
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
