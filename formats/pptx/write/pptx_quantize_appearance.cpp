// Colours, fills, lines, shadows and crops on the DrawingML grid.
//
// Every rule mirrors what PptxWrite writes and the reader computes from it,
// expression for expression where doubles are involved, so that a quantised
// value survives writing and reading bit for bit.
#include "formats/pptx/write/pptx_quantize.h"

#include "formats/pptx/pptx_values.h"

#include "model/geometry/angles.h"
#include "model/resolve/resolved_appearance.h"
#include "model/style/appearance_props.h"
#include "model/style/color.h"
#include "model/style/dash.h"
#include "model/style/fill.h"
#include "model/style/image_crop.h"
#include "model/style/outer_shadow.h"
#include "model/style/stroke_props.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pellavo::formats {

using model::AppearanceProps;
using model::ColorAdjustment;
using model::ColorAdjustmentKind;
using model::ColorFill;
using model::ColorStop;
using model::ColorValue;
using model::Dash;
using model::DashPreset;
using model::Fill;
using model::FixedColor;
using model::GradientFill;
using model::GradientKind;
using model::ImageCrop;
using model::NoFill;
using model::OuterShadow;
using model::PictureFill;
using model::Ref;
using model::StrokeAlign;
using model::StrokeProps;
using model::ThemeColor;

namespace {

// DrawingML fractions are whole units of 1/100000. The constant is a double so that scaling and
// dividing stay in floating point.
constexpr double kQuantFractionUnits = 100000.0;
// The widest line DrawingML allows (1584 pt).
constexpr int64_t kQuantLineMaxWidth = 20116800;
constexpr int32_t kQuantDashMaxSegment = 100000000;
// A shadow offset off the polar grid settles within a round or two; the cap
// only guards against a value that would keep moving.
constexpr int kQuantShadowRounds = 6;

double quantOnGrid(double value, double low, double high)
{
    // NaN would pass through std::clamp, and an infinity would land on a bound, so both are caught
    // here and become 0.
    if (!std::isfinite(value))
        return 0.0;
    // Divided, not multiplied by 1e-5: the reader divides its integer units.
    return std::round(std::clamp(value, low, high) * kQuantFractionUnits) / kQuantFractionUnits;
}

// A crop side in 1/100000 of the picture, as the writer gets it: NaN gives 0.
int64_t quantCropUnits(double fraction)
{
    // Infinities are not treated as in quantOnGrid(): positive infinity stays infinite here and is
    // then clamped to 100000, the whole side.
    const double scaled = std::round(fraction * kQuantFractionUnits);
    // The test has to come before the cast, because converting NaN to an integer is undefined
    // behaviour.
    if (std::isnan(scaled))
        return 0;
    return int64_t(std::clamp(scaled, 0.0, kQuantFractionUnits));
}

// An unset test function means that the caller asks for no check, so every picture counts as
// having its bytes.
bool quantHasBytes(const PptxQuantize::MediaBytesTest& hasBytes, const QString& mediaId)
{
    return !hasBytes || hasBytes(mediaId);
}

// Stops are rounded first, then completed and sorted, and only then is the result compared with
// the original. A single red stop at 0.3 becomes red at 0.3 and red at 1.0.
Ref<Fill> quantGradient(const Ref<Fill>& fill)
{
    const auto& gradient = fill->as<GradientFill>();
    bool same = true;
    std::vector<ColorStop> stops;
    // The extra slot is for the end stop that a one-colour gradient gets below.
    stops.reserve(gradient.stops.size() + 1);
    for (const ColorStop& stop : gradient.stops) {
        ColorStop out{PptxQuantize::fraction(stop.position), PptxQuantize::color(stop.color)};
        same = same && out.position == stop.position && out.color == stop.color;
        // A stop without a colour is neither written nor read.
        if (out.color)
            stops.push_back(std::move(out));
    }
    // Without a single coloured stop there is nothing to blend, and the gradient turns into an
    // explicit no-fill rather than null.
    if (stops.empty())
        return NoFill::instance();
    if (stops.size() == 1) {
        // One colour is written as two stops: it runs on to the end.
        stops.push_back(ColorStop{1.0, stops.front().color});
        same = false;
    }
    // The order is checked on the rounded positions. The stable sort keeps stops at one position
    // in their given order; two stops at 0.5 form a hard edge, and swapping them would swap its
    // sides.
    const auto before = [](const ColorStop& a, const ColorStop& b) { return a.position < b.position; };
    if (!std::is_sorted(stops.begin(), stops.end(), before)) {
        std::stable_sort(stops.begin(), stops.end(), before);
        same = false;
    }

    // Any kind other than radial is treated as linear. Fields that the chosen kind does not use
    // keep these defaults, so a radial gradient that still holds an angle of 30 differs from the
    // result and is rebuilt with angle 0.
    GradientKind kind = GradientKind::linear;
    double angle = 0.0;
    double centerX = 0.5;
    double centerY = 0.5;
    if (gradient.gradientKind == GradientKind::radial) {
        kind = GradientKind::radial;
        centerX = PptxQuantize::fraction(gradient.centerX);
        centerY = PptxQuantize::fraction(gradient.centerY);
    } else {
        angle = model::normalizeDegrees(gradient.angle);
    }
    if (same && kind == gradient.gradientKind && angle == gradient.angle && centerX == gradient.centerX
        && centerY == gradient.centerY)
        return fill;
    return GradientFill::make(kind, std::move(stops), angle, centerX, centerY);
}

// The offset a shadow reads back as once written by distance and direction,
// with the writer's and the reader's own expressions.
std::pair<int64_t, int64_t> quantPolarRound(int64_t x, int64_t y)
{
    // Distance and direction are rounded separately, so the point can move. One direction unit is
    // 1/60000 degree, which at a distance of 10,000,000 shifts the point by about 2.9, while near
    // the origin the shift vanishes in the final rounding.
    const double dx = double(x);
    const double dy = double(y);
    // An offset longer than the largest coordinate is shortened along its own direction.
    const double distance = std::min(std::round(std::hypot(dx, dy)), double(PptxUnits::kMaxCoordinate));
    // Any whole offset other than 0, 0 is at least 1 long, so only the null offset ends here.
    if (distance == 0.0)
        return {0, 0};
    // Regrouping the factors here or in the next line can change the last bit of the double, and
    // with it a rounded result.
    const int64_t direction = model::angleUnits(std::atan2(dy, dx) * 180.0 / std::numbers::pi);
    const double radians = static_cast<double>(direction) / 60000.0 * std::numbers::pi / 180.0;
    return {static_cast<int64_t>(std::round(std::cos(radians) * distance)),
            static_cast<int64_t>(std::round(distance * std::sin(radians)))};
}

// A fixed colour with its alpha times opacity; other colours as they are.
Ref<ColorValue> quantFadedColor(const Ref<ColorValue>& color, double opacity)
{
    if (!color || !color->isFixed())
        return color;
    const auto& fixed = color->as<FixedColor>();
    // An alpha of 0.8 at opacity 0.5 gives 0.4. The product is not put on the grid here;
    // resolvedAppearance() passes it on to appearance(), which rounds it.
    return FixedColor::make(fixed.rgb, fixed.alpha * opacity);
}

} // namespace

// Used for alphas, opacities, stop positions and gradient centres. A value of 1.2 becomes 1 and
// -0.1 becomes 0.
double PptxQuantize::fraction(double value)
{
    return quantOnGrid(value, 0.0, 1.0);
}

double PptxQuantize::signedFraction(double value)
{
    return quantOnGrid(value, -1.0, 1.0);
}

// Returns the Ref it was given whenever nothing has to change; fill(), shadow() and
// quantGradient() compare against it to keep their own originals.
Ref<ColorValue> PptxQuantize::color(const Ref<ColorValue>& color)
{
    if (!color)
        return nullptr;
    if (color->isFixed()) {
        const auto& fixed = color->as<FixedColor>();
        // Full opacity is on the grid already and needs no rounding.
        if (fixed.alpha == 1.0)
            return color;
        const double alpha = fraction(fixed.alpha);
        if (alpha == fixed.alpha)
            return color;
        return FixedColor::make(fixed.rgb, alpha);
    }
    // Every colour that is not fixed is cast to a theme colour. A further colour class would need
    // its own branch above this line.
    const auto& theme = color->as<ThemeColor>();
    const auto isUnknown = [](const ColorAdjustment& a) { return a.kind == ColorAdjustmentKind::unknown; };
    if (std::none_of(theme.adjustments.begin(), theme.adjustments.end(), isUnknown))
        return color;
    // Only adjustments of unknown kind are dropped. The rest keep their order, which matters
    // because DrawingML applies colour transforms one after another.
    std::vector<ColorAdjustment> kept;
    std::copy_if(theme.adjustments.begin(), theme.adjustments.end(), std::back_inserter(kept),
                 [&](const ColorAdjustment& a) { return !isUnknown(a); });
    return ThemeColor::make(theme.role, std::move(kept));
}

// Null goes in and comes out as null. The two empty results differ: a colour fill without a colour
// becomes null, while a picture without bytes becomes an explicit no-fill.
Ref<Fill> PptxQuantize::fill(const Ref<Fill>& fill, const MediaBytesTest& hasBytes)
{
    if (!fill)
        return nullptr;
    switch (fill->kind()) {
    case Fill::Kind::noFill:
        return fill;
    case Fill::Kind::color: {
        // An empty a:solidFill reads as no fill at all.
        const auto& colorFill = fill->as<ColorFill>();
        auto quantised = color(colorFill.color);
        if (!quantised)
            return nullptr;
        // Handing back the original Ref lets stroke() and appearance() see that the fill did not
        // change.
        if (quantised == colorFill.color)
            return fill;
        return ColorFill::make(std::move(quantised));
    }
    case Fill::Kind::picture: {
        const auto& picture = fill->as<PictureFill>();
        if (!quantHasBytes(hasBytes, picture.mediaId))
            return NoFill::instance();
        // Crop and alpha are the only picture values with a grid; the media id and the mode pass
        // through.
        const ImageCrop cropped = crop(picture.crop);
        const double alpha = fraction(picture.alpha);
        if (cropped == picture.crop && alpha == picture.alpha)
            return fill;
        return PictureFill::make(picture.mediaId, picture.mode, cropped, alpha);
    }
    case Fill::Kind::gradient:
        return quantGradient(fill);
    }
    // The switch has no default label, so a compiler can warn when a fill kind is added without a
    // case.
    return nullptr;
}

// The model holds position and size, the file holds four insets, so width and height are turned
// into right and bottom. A left of 0.1 with a width of 0.333337 gives 10000 and 33334, hence a
// right inset of 56666.
ImageCrop PptxQuantize::crop(const ImageCrop& crop)
{
    if (crop == ImageCrop::whole())
        return crop;
    const int64_t whole = int64_t(kQuantFractionUnits);
    const int64_t left = quantCropUnits(crop.left);
    const int64_t top = quantCropUnits(crop.top);
    // A left of 0.6 with a width of 0.6 would give -20000. The clamp makes it 0, so the crop ends
    // at the picture's edge.
    const int64_t right = std::clamp<int64_t>(whole - left - quantCropUnits(crop.width), 0, whole);
    const int64_t bottom = std::clamp<int64_t>(whole - top - quantCropUnits(crop.height), 0, whole);
    return ImageCrop::fromInsets(left, top, right, bottom);
}

// A missing stroke comes back as the shared empty one, not as null, unlike a missing fill or
// shadow.
Ref<StrokeProps> PptxQuantize::stroke(const Ref<StrokeProps>& stroke, const MediaBytesTest& hasBytes)
{
    if (!stroke || stroke->isEmpty())
        return StrokeProps::empty();
    // Starting from a copy carries over the cap, the join and the line ends, which are not
    // adjusted here.
    StrokeProps out = *stroke;
    out.fill = fill(stroke->fill, hasBytes);
    if (stroke->width)
        out.width = std::clamp<int64_t>(*stroke->width, 0, kQuantLineMaxWidth);
    if (stroke->dash)
        out.dash = dash(*stroke->dash);
    // Inside is the one alignment kept apart; every other set value becomes centre, and an unset
    // one stays unset.
    if (stroke->alignment && *stroke->alignment != StrokeAlign::inside)
        out.alignment = StrokeAlign::center;
    if (out.fill == stroke->fill && out == *stroke)
        return stroke;
    if (out.isEmpty())
        return StrokeProps::empty();
    return model::makeRef<StrokeProps>(std::move(out));
}

// Custom segments win over a preset. With neither of them the dash becomes solid.
Dash PptxQuantize::dash(const Dash& dash)
{
    if (!dash.segments)
        return dash.preset ? Dash(*dash.preset) : Dash(DashPreset::solid);
    const auto& segments = *dash.segments;
    std::vector<int32_t> pairs;
    pairs.reserve(segments.size());
    // Segments are taken as pairs of dash and gap. The bound leaves out an unpaired last one, so
    // 3, 1, 2 becomes 3, 1, and a list of one entry gives no pair and ends as solid.
    for (size_t i = 0; i + 1 < segments.size(); i += 2) {
        pairs.push_back(std::clamp(segments[i], 0, kQuantDashMaxSegment));
        pairs.push_back(std::clamp(segments[i + 1], 0, kQuantDashMaxSegment));
    }
    if (pairs.empty())
        return Dash(DashPreset::solid);
    return Dash::custom(std::move(pairs));
}

Ref<OuterShadow> PptxQuantize::shadow(const Ref<OuterShadow>& shadow)
{
    if (!shadow)
        return nullptr;
    // A hidden shadow loses its offset, blur and colour and becomes the shared none value, unless
    // it equals that already.
    if (!shadow->visible)
        return *shadow == *OuterShadow::none() ? shadow : OuterShadow::none();

    std::pair<int64_t, int64_t> offset{shadow->dx, shadow->dy};
    // One round gives what the first reading returns. The loop goes on until another round changes
    // nothing, so that writing the result again yields the same offset.
    for (int round = 0; round < kQuantShadowRounds; ++round) {
        const auto next = quantPolarRound(offset.first, offset.second);
        if (next == offset)
            break;
        offset = next;
    }
    OuterShadow out = *shadow;
    out.dx = offset.first;
    out.dy = offset.second;
    // The file needs a colour, and a colourless shadow is written black.
    out.color = shadow->color ? color(shadow->color) : FixedColor::make(0x000000);
    // The writer holds the blur radius to a file coordinate.
    out.blur = std::clamp<int64_t>(shadow->blur, 0, PptxUnits::kMaxCoordinate);
    if (out.color == shadow->color && out == *shadow)
        return shadow;
    return model::makeRef<OuterShadow>(std::move(out));
}

// Null stays null. Fill, stroke and shadow go through their own rules, and the opacity survives
// only when the caller asks for it.
Ref<AppearanceProps> PptxQuantize::appearance(const Ref<AppearanceProps>& appearance,
                                              const MediaBytesTest& hasBytes, bool keepOpacity)
{
    if (!appearance)
        return nullptr;
    // The result is built from nothing instead of a copy, so the corner radius, and an opacity
    // that is not to be kept, are left out.
    AppearanceProps out;
    out.fill = fill(appearance->fill, hasBytes);
    out.stroke = stroke(appearance->stroke, hasBytes);
    out.shadow = shadow(appearance->shadow);
    if (keepOpacity && appearance->opacity)
        out.opacity = fraction(*appearance->opacity);
    // The corner radius is tested by itself because the result never holds one. Without that test
    // an appearance that differs only by its radius would be returned with it.
    if (out.fill == appearance->fill && out.stroke == appearance->stroke && out.shadow == appearance->shadow
        && out.opacity == appearance->opacity && !appearance->cornerRadius)
        return appearance;
    if (out.isEmpty())
        return AppearanceProps::empty();
    return model::makeRef<AppearanceProps>(std::move(out));
}

// Folds an object's opacity into the alphas of its fill. Pictures are left alone because their
// opacity is kept as a value of its own. A picture fill with alpha 0.5 at opacity 0.5 gets 0.25.
Ref<Fill> PptxQuantize::faded(const Ref<Fill>& fill, double opacity, bool picture)
{
    if (!fill || picture || opacity >= 1.0)
        return fill;
    switch (fill->kind()) {
    case Fill::Kind::noFill:
        return fill;
    case Fill::Kind::picture: {
        const auto& pictureFill = fill->as<PictureFill>();
        return PictureFill::make(pictureFill.mediaId, pictureFill.mode, pictureFill.crop,
                                 pictureFill.alpha * opacity);
    }
    case Fill::Kind::gradient: {
        const auto& gradient = fill->as<GradientFill>();
        // Stays true when no stop colour changed, as in a gradient made of theme colours alone,
        // which is then returned as given.
        bool same = true;
        std::vector<ColorStop> stops;
        stops.reserve(gradient.stops.size());
        for (const ColorStop& stop : gradient.stops) {
            stops.push_back(ColorStop{stop.position, quantFadedColor(stop.color, opacity)});
            same = same && stops.back().color == stop.color;
        }
        if (same)
            return fill;
        return GradientFill::make(gradient.gradientKind, std::move(stops), gradient.angle, gradient.centerX,
                                  gradient.centerY);
    }
    case Fill::Kind::color: {
        const auto& colorFill = fill->as<ColorFill>();
        auto faded = quantFadedColor(colorFill.color, opacity);
        if (faded == colorFill.color)
            return fill;
        return ColorFill::make(std::move(faded));
    }
    }
    return nullptr;
}

// Fading comes before quantising, so the grid is applied to the faded alphas. The line fill is
// faded by the same opacity as the area fill.
Ref<AppearanceProps> PptxQuantize::resolvedAppearance(const model::ResolvedAppearance& resolved, bool picture,
                                                      const MediaBytesTest& hasBytes)
{
    StrokeProps line;
    line.fill = faded(resolved.lineFill, resolved.opacity, picture);
    line.width = resolved.lineWidth;
    line.dash = resolved.dash;
    line.cap = resolved.cap;
    line.join = resolved.join;
    line.headEnd = resolved.headEnd;
    line.tailEnd = resolved.tailEnd;
    line.alignment = resolved.strokeAlign;

    AppearanceProps look;
    look.fill = faded(resolved.fill, resolved.opacity, picture);
    look.stroke = model::makeRef<StrokeProps>(std::move(line));
    look.shadow = resolved.shadow;
    // This has to match the picture argument given to faded() and appearance(). An opacity both
    // folded in and stored would count twice, and one in neither place would be lost.
    if (picture)
        look.opacity = resolved.opacity;
    return appearance(model::makeRef<AppearanceProps>(std::move(look)), hasBytes, picture);
}

} // namespace pellavo::formats
