// Placing text laid out for vertical reading into its box.
#pragma once

#include "model/geometry/affine.h"
#include "model/text/text_enums.h"

#include <optional>

namespace pellavo::model {

// The transform that turns text laid out upright (in a box height wide and width
// high) into a box of width x height for the vertical modes; absent for modes that
// lay text out upright. Pure; never fails.
[[nodiscard]] std::optional<Affine> verticalTextTransform(TextVertical mode, double width, double height);

} // namespace pellavo::model
