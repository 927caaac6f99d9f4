// The small conversions from resolved styling to draw-list paint values that every
// draw-list builder shares: the colour of a fill, the dashes of a line, the stroke of
// a resolved outline.
#pragma once

#include "model/resolve/resolved_appearance.h"
#include "model/style/dash.h"
#include "model/style/fill.h"
#include "render/drawlist/draw_path.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo::render {

class Paints {
public:
    // The ARGB of a fixed colour fill, or of the first stop of a gradient whose first
    // stop is fixed, at the opacity; none for anything else (no fill, pictures,
    // unresolved theme colours, gradients without stops).
    [[nodiscard]] static std::optional<uint32_t> argbOf(const model::Ref<model::Fill>& fill, double opacity);

    // Dash and gap lengths in points for a line `width` points wide (a width that is not
    // a positive finite number counts as 1); none for a solid line.
    [[nodiscard]] static std::optional<std::vector<double>> dashPattern(const model::Dash& dash, double width);

    // The stroke of a resolved outline; none when the line is not drawn (no fill, no
    // fixed colour, or a fully transparent one).
    [[nodiscard]] static std::optional<DrawStroke> strokeOf(const model::ResolvedAppearance& appearance);
};

} // namespace pellavo::render
