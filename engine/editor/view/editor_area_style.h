// The colours every painter of the editor area shares, and the font family of the
// ruler numbers. The host derives them from the kit palette of the window's theme;
// the defaults are what an area shows without one.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace pellavo::ox {
struct OxThemePalette;
}

namespace pellavo::engine {

struct EditorAreaStyle {
    uint32_t areaBackground = 0xFFE9EAEC;
    uint32_t slideShadow = 0x33000000;
    uint32_t accent = 0xFF2F6FED;
    uint32_t handleFill = 0xFFFFFFFF;
    uint32_t halo = 0xB3FFFFFF;
    uint32_t markOutline = 0x992F6FED;
    uint32_t snapAccent = 0xFFE5368B;
    uint32_t guideLine = 0xFF12A594;
    uint32_t markFill = 0x1F2F6FED;
    uint32_t gridDot = 0x26000000;
    uint32_t rulerBackground = 0xFFF6F6F7;
    uint32_t rulerLine = 0xFF8A8F98;
    uint32_t rulerText = 0xFF5F6B7A;
    uint32_t placeholderOutline = 0xFF8A8F98;
    uint32_t lockedFrame = 0xFF8A8F98;
    std::optional<QString> fontFamily{}; // none: the toolkit's default family

    bool operator==(const EditorAreaStyle&) const = default;

    // The palette's editor colours (accent, marks, snap and guide hues, shadow, grid,
    // rulers) with fontFamily for the ruler numbers.
    [[nodiscard]] static EditorAreaStyle fromPalette(const ox::OxThemePalette& palette,
                                                     std::optional<QString> fontFamily = std::nullopt);
};

} // namespace pellavo::engine
