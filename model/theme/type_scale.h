// A theme's font sizes, in 1/100 pt.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo::model {

struct TypeScale {
    int32_t title = 0;
    int32_t layoutTitle = 0; // title of the title layout
    int32_t subtitle = 0;
    int32_t body1 = 0;
    int32_t body2 = 0;
    int32_t body3 = 0;
    int32_t caption = 0;
    int32_t display = 0;

    static constexpr int kSizeCount = 8;

    // The eight sizes in field order (the list form files carry).
    [[nodiscard]] std::array<int32_t, kSizeCount> toList() const;
    // From a list of exactly eight sizes in field order; nullopt for any other length.
    [[nodiscard]] static std::optional<TypeScale> fromList(const std::vector<int32_t>& sizes);

    bool operator==(const TypeScale&) const = default;
    [[nodiscard]] size_t hash() const;
    // "TypeScale(4400, 4400, 2400, 2800, 2400, 2000, 1200, 6000)"
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
