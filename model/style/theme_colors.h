// A theme's colour set: the RGB value of each of the 12 theme slots.
#pragma once

#include "model/style/color.h"

#include <QString>

#include <array>
#include <cstdint>

namespace pellavo::model {

class ThemeColors {
public:
    using Values = std::array<int32_t, kThemeSlotCount>;

    // One value per slot, for building a set by name.
    struct Slots {
        int64_t dark1 = 0;
        int64_t light1 = 0;
        int64_t dark2 = 0;
        int64_t light2 = 0;
        int64_t accent1 = 0;
        int64_t accent2 = 0;
        int64_t accent3 = 0;
        int64_t accent4 = 0;
        int64_t accent5 = 0;
        int64_t accent6 = 0;
        int64_t hyperlink = 0;
        int64_t followedHyperlink = 0;
    };

    // Values in slot order, kept as given; bits above the low 24 are ignored
    // wherever a value is used as a colour.
    explicit ThemeColors(const Values& values) : m_values(values) {}

    // ThemeColors::fromValues({.dark1 = 0x000000, .light1 = 0xFFFFFF, ...})
    [[nodiscard]] static ThemeColors fromValues(const Slots& slots);

    // The built-in default set (created on first use, shared).
    [[nodiscard]] static const ThemeColors& office();

    [[nodiscard]] const Values& values() const { return m_values; }
    [[nodiscard]] int32_t operator[](ThemeSlot slot) const { return m_values[size_t(slot)]; }
    // The slot's value as a 24-bit RGB.
    [[nodiscard]] int32_t rgbOf(ThemeSlot slot) const { return m_values[size_t(slot)] & 0xFFFFFF; }

    // A copy with one slot replaced by rgb's low 24 bits.
    [[nodiscard]] ThemeColors withSlot(ThemeSlot slot, int64_t rgb) const;

    bool operator==(const ThemeColors&) const = default;
    [[nodiscard]] size_t hash() const;
    // "ThemeColors(000000 ffffff 44546a ...)"
    [[nodiscard]] QString toString() const;

private:
    Values m_values;
};

} // namespace pellavo::model
