// The outline of the kit's one-line input boxes: thin at rest, thicker in the
// accent colour with the focus, and in the foreground colour over an error.
#pragma once

#include "ox_kit/theme/ox_color.h"

namespace pellavo::ox {
struct OxThemePalette;
}

namespace pellavo::ux {

struct UxFieldBorder {
    double width = 1;
    ox::OxColor color;
};

UxFieldBorder uxFieldBorder(const ox::OxThemePalette& palette, bool error, bool focused);

} // namespace pellavo::ux
