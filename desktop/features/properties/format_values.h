// The values the format tab writes when a section is switched on or off, and the
// shadow's offset in the polar form the tab shows (distance in points, angle in
// degrees).
#pragma once

#include "model/base/ref.h"
#include "model/style/outer_shadow.h"
#include "model/style/stroke_props.h"

#include <cstdint>
#include <optional>

namespace pellavo::desktop::FormatValues {

// Black at 40 %, 3 pt right and down, 4 pt of blur.
[[nodiscard]] model::Ref<model::OuterShadow> defaultShadow();
// Off, black at 35 %, no offset or blur: it stops an inherited shadow.
[[nodiscard]] model::Ref<model::OuterShadow> shadowOff();
// The fields a line switched on sets: the text colour, and 1 pt unless the common
// width is above 0 already.
[[nodiscard]] model::Ref<model::StrokeProps> lineOn(std::optional<int64_t> commonWidth);

// The offset's length in points, rounded to whole EMU first.
[[nodiscard]] double shadowDistance(const model::OuterShadow& shadow);
// The offset's direction in whole degrees, 0..359.
[[nodiscard]] double shadowAngle(const model::OuterShadow& shadow);
// base with its offset rebuilt from a distance in points and an angle in degrees;
// colour and blur stay, and the shadow is on.
[[nodiscard]] model::Ref<model::OuterShadow> shadowAt(const model::OuterShadow& base, double points, double degrees);

} // namespace pellavo::desktop::FormatValues
