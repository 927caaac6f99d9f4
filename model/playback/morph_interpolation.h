// Interpolation of resolved looks and shapes for the morph transition.
//
// Each function gives the value at t in 0..1 between an outgoing (a) and an
// incoming (b) value, or null when the two cannot be interpolated (different
// kinds, theme colours that were never settled, mismatched stops ...); the stage
// answers null by cross-fading the pair instead. Equal ends give the outgoing value
// back (geometry: the incoming), so an unchanged property costs nothing. Pure and
// thread-safe; never throws.
#pragma once

#include "model/base/ref.h"
#include "model/resolve/resolved_appearance.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace pellavo::model {

class ColorValue;
class Fill;
class FixedColor;
class ShapeGeometry;
struct OuterShadow;

// How the stage draws a couple of paired objects. Order fixed.
enum class MorphMode : uint8_t {
    morph, // interpolate the two objects
    fuse,  // cross-fade the two drawings while moving them to the interpolated frame
    carry, // draw the incoming drawing moved to the interpolated frame
};
[[nodiscard]] QString morphModeName(MorphMode mode);
[[nodiscard]] QString toString(MorphMode mode); // "MorphMode.fuse"

// Fixed colours only (null for anything else): a itself when RGB and alpha are
// equal; else each channel by lerpInt clamped to 0..255 and alpha by the double
// rule clamped to 0..1.
[[nodiscard]] Ref<FixedColor> lerpColor(const Ref<ColorValue>& a, const Ref<ColorValue>& b, double t);
// The same RGB at alpha 0.
[[nodiscard]] Ref<FixedColor> transparentColor(const FixedColor& color);

// Equal fills give a; solid to solid, solid to and from no fill (fading through the
// transparent version of the colour, never through black), gradients of the same
// kind and stop count with fixed stops, and pictures of the same media and mode.
// Anything else: null.
[[nodiscard]] Ref<Fill> lerpFill(const Ref<Fill>& a, const Ref<Fill>& b, double t);

// A visible shadow at the other's offsets and blur with its colour at alpha 0.
[[nodiscard]] Ref<OuterShadow> transparentShadow(const OuterShadow& shadow);
// Equal shadows give a; two invisible ones give b. An invisible side becomes the
// transparent version of the other, so shadows fade in place. Null unless both
// colours are fixed.
[[nodiscard]] Ref<OuterShadow> lerpShadow(const Ref<OuterShadow>& a, const Ref<OuterShadow>& b, double t);

// Equal appearances give a. None unless dash, cap, join, both arrow heads and the
// stroke alignment agree and fill, line fill and shadow interpolate. A line that
// appears or disappears keeps the drawn side's width and only fades.
[[nodiscard]] std::optional<ResolvedAppearance> lerpAppearance(const ResolvedAppearance& a,
                                                               const ResolvedAppearance& b, double t);

// Equal geometries give b. Otherwise both must be presets of the same name; every
// adjust value of either side (missing ones from the preset's defaults) by lerpInt.
// Null when they differ in any other way or a value cannot be found.
[[nodiscard]] Ref<ShapeGeometry> lerpGeometry(const Ref<ShapeGeometry>& a, const Ref<ShapeGeometry>& b, double t);

} // namespace pellavo::model
