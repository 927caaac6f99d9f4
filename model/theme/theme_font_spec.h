// The font families of a theme's heading (major) or body (minor) font.
#pragma once

#include <QString>

#include <optional>

namespace pellavo::model {

struct ThemeFontSpec {
    QString latin;
    std::optional<QString> eastAsian = std::nullopt;
    std::optional<QString> complexScript = std::nullopt;

    bool operator==(const ThemeFontSpec&) const = default;
    [[nodiscard]] size_t hash() const;
    // "ThemeFontSpec(Inter)"
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
