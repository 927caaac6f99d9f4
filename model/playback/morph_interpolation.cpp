/*
 * Blends two resolved looks at a fraction t, bottom up: colours feed fills and shadows, those feed
 * the appearance, and ResolvedObject::lerp joins the appearance with the geometry, the frame and
 * the object itself. A null or empty result from an inner blend is passed straight up, so one
 * property that cannot blend refuses the whole pair. Neither input is modified; a result is a new
 * value or shares one of the two ends.
 */
#include "model/playback/morph_interpolation.h"

#include "model/geometry/lerp.h"
#include "model/objects/connector_object.h"
#include "model/objects/image_object.h"
#include "model/resolve/resolved_object.h"
#include "model/shapes/preset_shapes.h"
#include "model/shapes/shape_geometry.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/style/outer_shadow.h"

#include <algorithm>

namespace pellavo::model {

QString morphModeName(MorphMode mode)
{
    // Indexed by the enum's value, so the names must stay in the order of MorphMode, and a new
    // mode needs its name here or the index runs past the array.
    static const char* const names[] = {"morph", "fuse", "carry"};
    return QString::fromLatin1(names[static_cast<int>(mode)]);
}

QString toString(MorphMode mode)
{
    return QStringLiteral("MorphMode.") + morphModeName(mode);
}

namespace {

// Borrows a pointer into the colour, valid only while the caller's reference keeps it alive. A
// null reference gives null, just as a theme colour does.
const FixedColor* fixedOf(const Ref<ColorValue>& color)
{
    return color && color->isFixed() ? &color->as<FixedColor>() : nullptr;
}

// Shift 16, 8 or 0 selects red, green or blue: 0x336699 shifted by 8 is 0x3366, and the mask
// leaves 0x66.
int channel(int32_t rgb, int shift)
{
    return (rgb >> shift) & 0xFF;
}

// Mixes each channel on its own, because interpolating the packed number would carry from one
// channel into the next. Halfway from 0x000000 to 0xC86432 the channels are 100, 50 and 25, which
// pack to 0x643219. The clamp keeps a channel from spilling into its neighbour if t leaves 0..1.
Ref<FixedColor> blendColor(const FixedColor& a, const FixedColor& b, double t)
{
    const auto mix = [&](int shift) {
        return std::clamp<int64_t>(lerpInt(channel(a.rgb, shift), channel(b.rgb, shift), t), 0, 255);
    };
    const double alpha = std::clamp(lerpDouble(a.alpha, b.alpha, t), 0.0, 1.0);
    return FixedColor::make((mix(16) << 16) | (mix(8) << 8) | mix(0), alpha);
}

// The fixed colour of a solid fill; null for a theme colour or another fill.
const FixedColor* solidColorOf(const Fill& fill)
{
    return fill.is<ColorFill>() ? fixedOf(fill.as<ColorFill>().color) : nullptr;
}

// Stops pair by index, not by position: first stops at 0.2 and 0.6 meet at 0.4 when t is 0.5. One
// stop that is not a fixed colour on either side refuses the whole gradient.
Ref<Fill> lerpGradient(const GradientFill& a, const GradientFill& b, double t)
{
    if (a.gradientKind != b.gradientKind || a.stops.size() != b.stops.size())
        return nullptr;
    std::vector<ColorStop> stops;
    stops.reserve(a.stops.size());
    for (size_t i = 0; i < a.stops.size(); ++i) {
        Ref<FixedColor> color = lerpColor(a.stops[i].color, b.stops[i].color, t);
        if (!color)
            return nullptr;
        stops.push_back(ColorStop{lerpDouble(a.stops[i].position, b.stops[i].position, t), std::move(color)});
    }
    return GradientFill::make(b.gradientKind, std::move(stops), lerpAngle(a.angle, b.angle, t),
                              lerpDouble(a.centerX, b.centerX, t), lerpDouble(a.centerY, b.centerY, t));
}

// Dereferences lineFill, so it must not be null. lerpAppearance calls this only after the line
// fills have blended, which rules out null on both sides.
bool lineDrawn(const ResolvedAppearance& look)
{
    return !look.lineFill->is<NoFill>() && look.lineWidth >= 1;
}

} // namespace

Ref<FixedColor> lerpColor(const Ref<ColorValue>& a, const Ref<ColorValue>& b, double t)
{
    const FixedColor* from = fixedOf(a);
    const FixedColor* to = fixedOf(b);
    // Two equal theme colours also end here; they get through a morph only where a caller compares
    // the whole fill, shadow or appearance first.
    if (!from || !to)
        return nullptr;
    // The cast is valid because fixedOf has already found a to be a FixedColor.
    if (*from == *to)
        return std::static_pointer_cast<const FixedColor>(a);
    return blendColor(*from, *to, t);
}

Ref<FixedColor> transparentColor(const FixedColor& color)
{
    return FixedColor::make(color.rgb, 0.0);
}

Ref<Fill> lerpFill(const Ref<Fill>& a, const Ref<Fill>& b, double t)
{
    if (!a || !b)
        return nullptr;
    // Must come before the tests by kind: it lets equal fills through whatever they hold,
    // including theme colours that lerpColor would refuse.
    if (*a == *b)
        return a;
    const bool aNone = a->is<NoFill>();
    const bool bNone = b->is<NoFill>();
    if (a->is<ColorFill>() && b->is<ColorFill>()) {
        Ref<FixedColor> color = lerpColor(a->as<ColorFill>().color, b->as<ColorFill>().color, t);
        return color ? ColorFill::make(std::move(color)) : nullptr;
    }
    // From no fill to opaque 0x3366CC at t 0.25, the start is 0x3366CC at alpha 0, so the result
    // is the same RGB at alpha 0.25.
    if (aNone && b->is<ColorFill>()) {
        const FixedColor* to = solidColorOf(*b);
        return to ? ColorFill::make(blendColor(*transparentColor(*to), *to, t)) : nullptr;
    }
    if (a->is<ColorFill>() && bNone) {
        const FixedColor* from = solidColorOf(*a);
        return from ? ColorFill::make(blendColor(*from, *transparentColor(*from), t)) : nullptr;
    }
    if (a->is<GradientFill>() && b->is<GradientFill>())
        return lerpGradient(a->as<GradientFill>(), b->as<GradientFill>(), t);
    if (a->is<PictureFill>() && b->is<PictureFill>()) {
        const auto& from = a->as<PictureFill>();
        const auto& to = b->as<PictureFill>();
        // Media and mode have no value in between, so they must agree; only the crop and the alpha
        // move.
        if (from.mediaId != to.mediaId || from.mode != to.mode)
            return nullptr;
        return PictureFill::make(to.mediaId, to.mode, ImageCrop::lerp(from.crop, to.crop, t),
                                 lerpDouble(from.alpha, to.alpha, t));
    }
    // Mixed kinds end here, such as solid against gradient, or no fill against a gradient or a
    // picture.
    return nullptr;
}

Ref<OuterShadow> transparentShadow(const OuterShadow& shadow)
{
    auto out = std::make_shared<OuterShadow>(shadow);
    out->visible = true;
    // A colour that is not fixed is copied unchanged, and lerpColor then refuses it in lerpShadow.
    if (const FixedColor* color = fixedOf(shadow.color))
        out->color = transparentColor(*color);
    return out;
}

Ref<OuterShadow> lerpShadow(const Ref<OuterShadow>& a, const Ref<OuterShadow>& b, double t)
{
    if (!a || !b)
        return nullptr;
    if (*a == *b)
        return a;
    // Answers before any colour is read, so theme colours in two hidden shadows do not stop the
    // pair from morphing.
    if (!a->visible && !b->visible)
        return b;
    // At most one side is replaced, since both being invisible was handled above. If a is
    // invisible and b has dx 100 and alpha 0.8, then at t 0.5 dx is still 100 and alpha is 0.4.
    const Ref<OuterShadow> from = a->visible ? a : transparentShadow(*b);
    const Ref<OuterShadow> to = b->visible ? b : transparentShadow(*a);
    Ref<FixedColor> color = lerpColor(from->color, to->color, t);
    if (!color)
        return nullptr;
    auto out = std::make_shared<OuterShadow>();
    out->visible = true;
    out->color = std::move(color);
    out->dx = lerpInt(from->dx, to->dx, t);
    out->dy = lerpInt(from->dy, to->dy, t);
    out->blur = lerpInt(from->blur, to->blur, t);
    return out;
}

std::optional<ResolvedAppearance> lerpAppearance(const ResolvedAppearance& a, const ResolvedAppearance& b, double t)
{
    if (a == b)
        return a;
    if (!(a.dash == b.dash && a.cap == b.cap && a.join == b.join && a.headEnd == b.headEnd && a.tailEnd == b.tailEnd
          && a.strokeAlign == b.strokeAlign))
        return std::nullopt;
    Ref<Fill> fill = lerpFill(a.fill, b.fill, t);
    Ref<Fill> lineFill = lerpFill(a.lineFill, b.lineFill, t);
    Ref<OuterShadow> shadow = lerpShadow(a.shadow, b.shadow, t);
    // Past the equality test, a null fill, line fill or shadow on either side refuses the pair;
    // absence has to be expressed as NoFill or an invisible shadow.
    if (!fill || !lineFill || !shadow)
        return std::nullopt;
    // A side without a drawn line borrows the other's width, so a line that comes or
    // goes fades at a steady width instead of growing from nothing.
    int64_t fromWidth = a.lineWidth;
    // With a undrawn at width 0 and b drawn at 300, both ends become 300 and only the line fill
    // fades. When both are drawn, 100 and 300 give 200 at t 0.5.
    int64_t toWidth = b.lineWidth;
    if (!lineDrawn(a) && lineDrawn(b))
        fromWidth = b.lineWidth;
    else if (!lineDrawn(b) && lineDrawn(a))
        toWidth = a.lineWidth;
    // Starting from b keeps the dash, caps, join, arrow heads and alignment already found equal;
    // any field not overwritten below takes b's value.
    ResolvedAppearance out = b;
    out.fill = std::move(fill);
    out.lineFill = std::move(lineFill);
    out.shadow = std::move(shadow);
    out.lineWidth = lerpInt(fromWidth, toWidth, t);
    out.opacity = std::clamp(lerpDouble(a.opacity, b.opacity, t), 0.0, 1.0);
    out.cornerRadius = lerpInt(a.cornerRadius, b.cornerRadius, t);
    return out;
}

Ref<ShapeGeometry> lerpGeometry(const Ref<ShapeGeometry>& a, const Ref<ShapeGeometry>& b, double t)
{
    if (!a || !b)
        return nullptr;
    if (*a == *b)
        return b;
    if (!a->is<PresetGeometry>() || !b->is<PresetGeometry>())
        return nullptr;
    const auto& from = a->as<PresetGeometry>();
    const auto& to = b->as<PresetGeometry>();
    if (from.name != to.name)
        return nullptr;
    // Stays empty when the preset has no definition; an adjust value then has to be stored on both
    // sides.
    AdjustValues defaults;
    if (auto definition = PresetShapes::definition(to.name))
        defaults = definition->adjustDefaults();
    // An object's own value wins over the default. If from stores 20000, to stores nothing and the
    // default is 10000, t 0.5 gives 15000.
    const auto valueOf = [&defaults](const PresetAdjusts& own, const QString& name) -> std::optional<int64_t> {
        if (auto it = own.find(name); it != own.end())
            return it->second;
        if (auto it = defaults.find(name); it != defaults.end())
            return it->second;
        return std::nullopt;
    };
    PresetAdjusts values;
    const auto add = [&](const QString& name) -> bool {
        // A name stored on both sides comes up in both loops below; the second visit ends here.
        if (values.contains(name))
            return true;
        const auto x = valueOf(from.adjusts, name);
        const auto y = valueOf(to.adjusts, name);
        if (!x || !y)
            return false;
        values.emplace(name, lerpInt(*x, *y, t));
        return true;
    };
    // Both maps are walked because either side may store a name the other lacks. A name neither
    // stores is left out of the result too.
    for (const auto& [name, value] : from.adjusts) {
        if (!add(name))
            return nullptr;
    }
    for (const auto& [name, value] : to.adjusts) {
        if (!add(name))
            return nullptr;
    }
    return PresetGeometry::make(to.name, std::move(values));
}

// --- resolved objects -------------------------------------------------------------

Ref<ResolvedObject> ResolvedObject::lerp(const ResolvedObject& a, const ResolvedObject& b, double t)
{
    // The casts below treat a as the same class as b, which rests on this comparison of kinds.
    if (!a.object || !b.object || a.object->kind() != b.object->kind())
        return nullptr;
    std::optional<ResolvedAppearance> appearance = lerpAppearance(a.appearance, b.appearance, t);
    if (!appearance)
        return nullptr;
    Ref<ShapeGeometry> geometry;
    // Two objects without geometry may still morph; geometry on one side only makes lerpGeometry
    // return null and refuses the pair.
    if (a.geometry || b.geometry) {
        geometry = lerpGeometry(a.geometry, b.geometry, t);
        if (!geometry)
            return nullptr;
    }
    Ref<SlideObject> object;
    switch (b.object->type()) {
    // The blended parts of a shape are its appearance, geometry and frame, so the incoming object
    // serves at every t, and other differences from a are not looked at.
    case ObjectType::shape: object = b.object; break;
    case ObjectType::image: {
        const auto& from = static_cast<const ImageObject&>(*a.object);
        const auto& to = static_cast<const ImageObject&>(*b.object);
        if (from.mediaId() != to.mediaId() || from.svgMediaId() != to.svgMediaId()
            || from.grayscale() != to.grayscale())
            return nullptr;
        // With nothing to interpolate, b's object is shared instead of building a copy for this t.
        if (from.crop() == to.crop() && from.brightness() == to.brightness() && from.contrast() == to.contrast()) {
            object = b.object;
            break;
        }
        object = to.copyWith({.brightness = lerpDouble(from.brightness(), to.brightness(), t),
                              .contrast = lerpDouble(from.contrast(), to.contrast(), t),
                              .crop = ImageCrop::lerp(from.crop(), to.crop(), t)});
        break;
    }
    case ObjectType::connector: {
        const auto& from = static_cast<const ConnectorObject&>(*a.object);
        const auto& to = static_cast<const ConnectorObject&>(*b.object);
        // Equal counts keep the index into from's adjusts within range in the loop below, which
        // pairs values by position.
        if (from.connectorKind() != to.connectorKind() || from.adjusts().size() != to.adjusts().size())
            return nullptr;
        if (from.adjusts() == to.adjusts()) {
            object = b.object;
            break;
        }
        std::vector<int64_t> adjusts;
        adjusts.reserve(to.adjusts().size());
        for (size_t i = 0; i < to.adjusts().size(); ++i)
            adjusts.push_back(lerpInt(from.adjusts()[i], to.adjusts()[i], t));
        object = to.withKind(to.connectorKind(), std::move(adjusts));
        break;
    }
    // Other types, groups among them, are refused even when their appearance could blend.
    default: return nullptr;
    }
    auto out = std::make_shared<ResolvedObject>();
    out->object = std::move(object);
    out->frame = EmuFrame::lerp(a.frame, b.frame, t);
    out->appearance = std::move(*appearance);
    out->geometry = std::move(geometry);
    out->inheritsFrom = b.inheritsFrom;
    return out;
}

} // namespace pellavo::model
