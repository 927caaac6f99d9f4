#include "ux_kit/fields/ux_field_border.h"

#include "ox_kit/theme/ox_theme_palette.h"

namespace pellavo::ux {

UxFieldBorder uxFieldBorder(const ox::OxThemePalette& palette, bool error, bool focused)
{
    if (error) {
        return {1.5, palette.foreground};
    }
    if (focused) {
        return {2, palette.highContrast ? palette.foreground : palette.accent};
    }
    return {1, palette.highContrast ? palette.foreground : palette.border};
}

} // namespace pellavo::ux
