// Fills, lines, arrow ends, shadows and opacity of ODF graphic styles.
//
// ODF keeps no object opacity: ODP writing multiplies it into the colours of
// the object's own automatic style and records it in pellavo:opacity. Reading
// divides it out of the values that style itself declares, and only those.
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odf_style_sheet.h"
#include "formats/odp/odf_units.h"
#include "formats/odp/odp_named_defs.h"
#include "formats/xml/xml_tree.h"

#include "model/document/document_root.h"
#include "model/geometry/angles.h"
#include "model/style/appearance_props.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/style/outer_shadow.h"
#include "model/style/stroke_props.h"
#include "model/text/body_props.h"
#include "model/text/text_levels.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace pellavo::formats {

using model::ColorStop;
using model::FixedColor;
using model::GradientFill;
using model::GradientKind;

namespace {

// A fraction on the 1/100000 grid within [0, 1].
double odfUnitGrid(double value)
{
    // The clamp works on whole grid steps before the division, so 1.3 gives exactly 1.0 and a
    // negative value exactly 0.
    return double(std::clamp<int64_t>(OdfUnits::per100k(value), 0, 100000)) / 100000;
}

// A dash length: a percentage of the line width, or a length taken as if the
// line were 1 pt wide; in 1/100000 of the line width.
std::optional<int32_t> odfDashLength(const std::optional<QString>& text)
{
    std::optional<int64_t> value;
    // The percentage is tried first. "300%" gives 300000; a length of 25400 EMU is 2 pt and gives
    // 200000, since 12700 EMU make one point. Text that is neither gives nothing, and the caller
    // chooses the default.
    if (const std::optional<double> fraction = OdfUnits::percent(odfView(text)))
        value = OdfUnits::per100k(*fraction);
    else if (const std::optional<int64_t> emu = OdfUnits::emu(odfView(text)))
        value = OdfUnits::per100k(double(*emu) / 12700);
    if (!value)
        return std::nullopt;
    return int32_t(std::clamp<int64_t>(*value, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

model::Ref<FixedColor> odfFixed(int32_t rgb, double alpha)
{
    return FixedColor::make(rgb, alpha);
}

// The gradient with every fixed stop's alpha replaced by alphaOf(stop).
template <class AlphaOf>
model::Ref<GradientFill> odfWithStopAlphas(const GradientFill& gradient, AlphaOf alphaOf)
{
    // Works on a copy, so the gradient passed in stays unchanged for others holding it. alphaOf
    // sees the stop with its old colour and is called for fixed colours only; stops with a theme
    // colour or none pass through untouched.
    std::vector<ColorStop> stops = gradient.stops;
    for (ColorStop& stop : stops)
        if (stop.color && stop.color->isFixed())
            stop.color = odfFixed(stop.color->as<FixedColor>().rgb, alphaOf(stop));
    return GradientFill::make(gradient.gradientKind, std::move(stops), gradient.angle, gradient.centerX,
                              gradient.centerY, gradient.elliptical);
}

} // namespace

namespace {

// A gradient of the geometry that element describes (draw:style, draw:angle,
// draw:cx, draw:cy, draw:border) through stops given in ODF's order: 0 at the
// start colour's side, which is the border of a radial gradient.
model::Ref<GradientFill> odfGradientOf(const XElement& element, std::vector<ColorStop> stops)
{
    // Handles colour and opacity gradients alike, since both describe their geometry with the same
    // attributes. Stops must arrive in ODF order; the turn to the model's radial order happens
    // only at the end.
    const QString style = element.odfAttr(kOdfDrawNs, u"style").value_or(QStringLiteral("linear"));
    // The border is the share of the run painted in the outer colour alone.
    const double border =
        std::clamp(OdfUnits::percent(odfView(element.odfAttr(kOdfDrawNs, u"border"))).value_or(0.0), 0.0, 1.0);
    // Squeezes the stops into the part the border leaves free. At exactly 0 or 1 they stay as
    // given.
    if (border > 0 && border < 1 && !stops.empty()) {
        if (style == u"axial") {
            // Each half runs from its end to the middle.
            for (ColorStop& stop : stops)
                stop.position = stop.position < 0.5 ? border / 2 + stop.position * (1 - border)
                                                    : 1 - border / 2 - (1 - stop.position) * (1 - border);
            // The stops added at 0 and 1 repeat the outermost colours, which makes the border a
            // flat band.
            stops.insert(stops.begin(), ColorStop{0.0, stops.front().color});
            stops.push_back(ColorStop{1.0, stops.back().color});
        } else {
            // Here the whole border lies at the start: with 0.25 the stops 0 and 1 move to 0.25
            // and 1, and a copy of the first colour is put at 0.
            for (ColorStop& stop : stops)
                stop.position = border + stop.position * (1 - border);
            stops.insert(stops.begin(), ColorStop{0.0, stops.front().color});
        }
        // Rounding to twelve decimals removes floating-point residue such as 0.30000000000000004,
        // so positions that are equal in decimal also compare equal.
        for (ColorStop& stop : stops)
            stop.position = std::round(stop.position * 1e12) / 1e12;
    }
    if (style == u"linear" || style == u"axial") {
        // The model's angle is measured from another axis and in the other direction: an ODF angle
        // of 30 becomes 60, and 0 becomes 90.
        const double angle = model::normalizeDegrees(90 - OdfUnits::angle(odfView(element.odfAttr(kOdfDrawNs, u"angle"))));
        return GradientFill::make(GradientKind::linear, std::move(stops), angle, 0.5, 0.5);
    }
    // ODF puts the start colour at the border, the model's radial stops run
    // from the centre outwards.
    std::vector<ColorStop> reversed;
    // Reached by every style except linear and axial, rectangular ones included. Both the order
    // and the positions are turned round, so stops at 0, 0.25 and 1 come out as 0, 0.75 and 1 and
    // still ascend.
    reversed.reserve(stops.size());
    for (auto it = stops.rbegin(); it != stops.rend(); ++it)
        reversed.push_back(ColorStop{std::round((1 - it->position) * 1e12) / 1e12, it->color});
    // A missing centre is the middle of the shape. Only the ellipsoid style makes the radial
    // gradient elliptical.
    const double cx = OdfUnits::percent(odfView(element.odfAttr(kOdfDrawNs, u"cx"))).value_or(0.5);
    const double cy = OdfUnits::percent(odfView(element.odfAttr(kOdfDrawNs, u"cy"))).value_or(0.5);
    return GradientFill::make(GradientKind::radial, std::move(reversed), 0, cx, cy, style == u"ellipsoid");
}

// The two values of a draw:opacity or draw:gradient element as stops in ODF's
// order: start and end, or end, start, end for an axial one.
template <class Value>
std::vector<std::pair<double, Value>> odfTwoValueStops(const XElement& element, Value start, Value end)
{
    // An axial gradient has its start value in the middle and mirrors the end value to both sides.
    if (element.odfAttr(kOdfDrawNs, u"style") == u"axial")
        return {{0.0, end}, {0.5, start}, {1.0, end}};
    return {{0.0, start}, {1.0, end}};
}

} // namespace

// Returns null only for a missing element, which fill() uses to fall back to the plain fill
// colour. The opacity goes into the alpha of every stop.
model::Ref<GradientFill> OdfStyleSheet::gradient(const XElement* element, double opacity)
{
    if (!element)
        return nullptr;
    // An absent or unreadable colour counts as black at the start and white at the end. The pair
    // matters only when the stop list below is not usable.
    const int32_t start = parseColor(odfView(element->odfAttr(kOdfDrawNs, u"start-color"))).value_or(0x000000);
    const int32_t end = parseColor(odfView(element->odfAttr(kOdfDrawNs, u"end-color"))).value_or(0xffffff);
    std::vector<ColorStop> stops;
    // A stop lacking a readable offset or colour is skipped, not guessed.
    for (const XElement* stop : element->elements(kOdfLoextNs, u"gradient-stop")) {
        const std::optional<double> offset = OdfUnits::number(odfView(stop->odfAttr(kOdfSvgNs, u"offset")));
        const std::optional<int32_t> color = parseColor(odfView(stop->odfAttr(kOdfLoextNs, u"color-value")));
        if (offset && color)
            stops.push_back(ColorStop{std::clamp(*offset, 0.0, 1.0), odfFixed(*color, opacity)});
    }
    // One stop makes no gradient, so fewer than two readable ones are discarded in favour of the
    // start and end colours.
    if (stops.size() < 2) {
        stops.clear();
        for (const auto& [position, rgb] : odfTwoValueStops(*element, start, end))
            stops.push_back(ColorStop{position, odfFixed(rgb, opacity)});
    }
    return odfGradientOf(*element, std::move(stops));
}

// The opposite case to applyOpacityGradient: one colour with varying alpha. The geometry comes
// from the opacity element, and colorAt supplies the colour for each alpha, so the caller decides
// whether it is a theme colour.
model::Ref<GradientFill> OdfStyleSheet::opacityGradient(const XElement& opacityElement,
                                                        const std::function<model::Ref<model::ColorValue>(double)>& colorAt)
{
    const double start = OdfUnits::percent(odfView(opacityElement.odfAttr(kOdfDrawNs, u"start"))).value_or(1.0);
    const double end = OdfUnits::percent(odfView(opacityElement.odfAttr(kOdfDrawNs, u"end"))).value_or(1.0);
    std::vector<ColorStop> stops;
    for (const auto& [position, alpha] : odfTwoValueStops(opacityElement, start, end))
        stops.push_back(ColorStop{position, colorAt(odfUnitGrid(alpha))});
    return odfGradientOf(opacityElement, std::move(stops));
}

// Keeps the colour gradient's geometry and stops and takes from the opacity element only its start
// and end values. They replace the alphas already in the stops instead of multiplying them.
// Without an opacity element the same gradient is returned.
model::Ref<GradientFill> OdfStyleSheet::applyOpacityGradient(const model::Ref<GradientFill>& gradient,
                                                             const XElement* opacityElement)
{
    if (!opacityElement || !gradient)
        return gradient;
    const double start = OdfUnits::percent(odfView(opacityElement->odfAttr(kOdfDrawNs, u"start"))).value_or(1.0);
    const double end = OdfUnits::percent(odfView(opacityElement->odfAttr(kOdfDrawNs, u"end"))).value_or(1.0);
    const bool radial = gradient->gradientKind == GradientKind::radial;
    return odfWithStopAlphas(*gradient, [&](const ColorStop& stop) {
        // Radial stops are already reversed, with the end value at position 0. From 100% to 20%,
        // the stop at 0.25 gets 0.8 in a linear gradient but 0.2 + 0.8 * 0.25 = 0.4 in a radial
        // one.
        const double t = radial ? (start - end) * stop.position + end : (end - start) * stop.position + start;
        return odfUnitGrid(t);
    });
}

// A missing definition still gives a dashed line, not a solid one, because the style did ask for
// dashes.
model::Dash OdfStyleSheet::dash(const XElement* strokeDash)
{
    if (!strokeDash)
        return model::Dash(model::DashPreset::dash);
    const int64_t dots1 = OdfUnits::integer(odfView(strokeDash->odfAttr(kOdfDrawNs, u"dots1"))).value_or(1);
    const int64_t dots2 = OdfUnits::integer(odfView(strokeDash->odfAttr(kOdfDrawNs, u"dots2"))).value_or(0);
    const int32_t gap = odfDashLength(strokeDash->odfAttr(kOdfDrawNs, u"distance")).value_or(100000);
    const int32_t length1 = odfDashLength(strokeDash->odfAttr(kOdfDrawNs, u"dots1-length")).value_or(100000);
    const int32_t length2 = odfDashLength(strokeDash->odfAttr(kOdfDrawNs, u"dots2-length")).value_or(100000);
    std::vector<int32_t> pattern;
    // The counts come from the file, so each is held to 0..8 and the pattern to 32 entries at
    // most. Two dots of 100% with a distance of 50% give 100000, 50000, 100000, 50000.
    for (int64_t i = 0, n = std::clamp<int64_t>(dots1, 0, 8); i < n; ++i)
        pattern.insert(pattern.end(), {length1, gap});
    for (int64_t i = 0, n = std::clamp<int64_t>(dots2, 0, 8); i < n; ++i)
        pattern.insert(pattern.end(), {length2, gap});
    if (pattern.empty())
        return model::Dash(model::DashPreset::dash);
    // A known pattern is returned as its preset; only other patterns become custom dashes.
    if (const std::optional<model::DashPreset> preset = OdpNamedDefs::presetOf(pattern))
        return model::Dash(*preset);
    return model::Dash::custom(std::move(pattern));
}

// Sizes an arrow by the marker's width relative to the line's. Without a marker width the ratio
// stays 3, which is medium.
model::ArrowSize OdfStyleSheet::arrowSize(std::optional<int64_t> markerWidth, std::optional<int64_t> strokeWidth)
{
    double ratio = 3;
    if (markerWidth) {
        // Lines thinner than 25200 EMU, or of unknown width, count as 25200, which also rules out
        // a division by zero. A marker of 108000 gives 3 (medium) on a line of 36000, but about
        // 4.3 (large) on a hairline.
        const int64_t divisor = strokeWidth && *strokeWidth >= 25200 ? *strokeWidth : 25200;
        ratio = double(*markerWidth) / double(divisor);
    }
    if (ratio < 2.5)
        return model::ArrowSize::small;
    if (ratio > 4)
        return model::ArrowSize::large;
    return model::ArrowSize::medium;
}

// Nothing means the style does not mention this end, whereas a default ArrowHead states that there
// is no arrow. Only the marker name must be the style's own; the widths may be inherited.
std::optional<model::ArrowHead> OdfStyleSheet::arrowHead(const XElement* graphicProperties, QStringView markerAttr,
                                                         const OdfAttrLookup& inheritedLookup) const
{
    const std::optional<QString> name = odfAttrOf(graphicProperties, kOdfDrawNs, markerAttr);
    if (!name)
        return std::nullopt;
    model::ArrowHead head;
    // A name without a marker definition is treated like an empty one.
    if (name->isEmpty() || !m_markers.find(*name))
        return head; // an explicit absence of an arrow
    // The type is derived from words in the marker's name, not from its path. The first match
    // wins, so a name containing both "line" and "circle" gives an oval; a name with none of the
    // words gives a triangle.
    const QString lower = name->toLower();
    const auto has = [&](QStringView word) { return lower.contains(word); };
    if (has(u"circle") || has(u"oval") || has(u"dot"))
        head.type = model::ArrowType::oval;
    else if (has(u"diamond") || has(u"square"))
        head.type = model::ArrowType::diamond;
    else if (has(u"line") || has(u"open") || has(u"dimension"))
        head.type = model::ArrowType::open;
    else if (has(u"concave") || has(u"stealth"))
        head.type = model::ArrowType::stealth;
    else
        head.type = model::ArrowType::triangle;
    const QString widthAttr = markerAttr.toString() + QStringLiteral("-width");
    const model::ArrowSize size =
        arrowSize(OdfUnits::emu(odfView(inheritedLookup(widthAttr, kOdfDrawNs))),
                  OdfUnits::emu(odfView(inheritedLookup(u"stroke-width", kOdfSvgNs))));
    // ODF gives a single marker width, so length and width share one size.
    head.width = size;
    head.length = size;
    return head;
}

// Null means that neither a fill kind nor a fill colour was found, which differs from NoFill, an
// explicit empty fill. All attributes come through the lookup, so the caller decides about
// inheritance and may adjust values on the way.
model::Ref<model::Fill> OdfStyleSheet::fill(const OdfAttrLookup& lookup, const XElement* complexColorElement,
                                            const OdfStyleContext& context) const
{
    const std::optional<QString> colorText = lookup(u"fill-color", kOdfDrawNs);
    std::optional<QString> kind = lookup(u"fill", kOdfDrawNs);
    // A colour without a stated kind is enough for a solid fill.
    if (!kind && colorText)
        kind = QStringLiteral("solid");
    const int32_t color = parseColor(odfView(colorText)).value_or(0x729fcf);
    const double opacity = OdfUnits::percent(odfView(lookup(u"opacity", kOdfDrawNs))).value_or(1.0);
    if (!kind)
        return nullptr;
    if (*kind == u"none")
        return model::NoFill::instance();
    if (*kind == u"gradient") {
        // An unknown gradient name gives a null element and hence no gradient; control then
        // reaches the plain colour at the end.
        const XElement* element = definition(m_gradients, lookup(u"fill-gradient-name", kOdfDrawNs));
        if (model::Ref<GradientFill> gradientFill = gradient(element, opacity))
            return applyOpacityGradient(gradientFill, definition(m_opacities, lookup(u"opacity-name", kOdfDrawNs)));
    } else if (*kind == u"bitmap") {
        const XElement* element = definition(m_fillImages, lookup(u"fill-image-name", kOdfDrawNs));
        const std::optional<QString> href = odfAttrOf(element, kOdfXlinkNs, u"href");
        // Two failures are kept apart: a context without mediaFor cannot take pictures and ends
        // with the plain colour, while a picture that mediaFor does not find ends as NoFill.
        if (href && context.mediaFor) {
            if (const std::optional<QString> mediaId = context.mediaFor(*href)) {
                const auto mode = lookup(u"repeat", kOdfStyleNs) == u"stretch" ? model::PictureFillMode::stretch
                                                                               : model::PictureFillMode::tile;
                // A picture holds one alpha: an opacity gradient gives it the
                // mean of the gradient's two.
                double alpha = opacity;
                if (const XElement* opacities = definition(m_opacities, lookup(u"opacity-name", kOdfDrawNs))) {
                    const auto value = [opacities](QStringView name) {
                        return OdfUnits::percent(odfView(opacities->odfAttr(kOdfDrawNs, name))).value_or(1.0);
                    };
                    // The mean replaces draw:opacity: 100% and 20% give 0.6.
                    alpha = odfUnitGrid((value(u"start") + value(u"end")) / 2);
                }
                return model::PictureFill::make(*mediaId, mode, model::ImageCrop::whole(), alpha);
            }
        }
        // A picture fill whose picture is not named or not in the package draws
        // nothing where it was written; its fill colour is only a leftover default.
        if (!href || context.mediaFor)
            return model::NoFill::instance();
    } else if (*kind == u"hatch") {
        // Hatch lines are not read; what remains is the solid background, if the style asks for
        // one.
        if (lookup(u"fill-hatch-solid", kOdfDrawNs) == u"true")
            return model::ColorFill::make(odfFixed(color, opacity));
        return model::NoFill::instance();
    } else {
        // An opacity gradient beside a colour makes a gradient of that colour.
        if (const XElement* opacities = definition(m_opacities, lookup(u"opacity-name", kOdfDrawNs)))
            return opacityGradient(*opacities, [&](double alpha) {
                // Runs once for each stop, so a theme colour survives in the gradient with its own
                // alpha adjustment.
                return colorWithTheme(complexColorElement, color, context, alpha);
            });
        return model::ColorFill::make(colorWithTheme(complexColorElement, color, context, opacity));
    }
    // A gradient that cannot be had, or a picture this context cannot take, keeps
    // the colour underneath.
    return model::ColorFill::make(odfFixed(color, opacity));
}

// Fill, stroke paint, dash and shadow are read only when the style itself declares something of
// that group, but their values are then looked up through inheritance. An unset property therefore
// means that this style says nothing about it.
model::Ref<model::AppearanceProps> OdfStyleSheet::appearance(const OdfStyle& style, const OdfStyleContext& context,
                                                             bool image) const
{
    const XElement* g = style.graphicProperties();
    if (!g)
        return model::AppearanceProps::empty();
    const auto carries = [&](const QString& ns, QStringView local) { return odfHasAttr(g, ns, local); };
    const OdfAttrLookup eff = [this, &style](QStringView local, const QString& ns) {
        return inherited(&style, u"graphic-properties", ns, local);
    };
    const auto effDraw = [&](QStringView local) { return eff(local, kOdfDrawNs); };
    // For images no own opacity is read and nothing is divided; their opacity is taken from
    // draw:image-opacity near the end.
    const std::optional<double> objectOpacity =
        image ? std::nullopt : OdfUnits::percent(odfView(g->odfAttr(kOdfOwnNs, u"opacity")));
    // An object opacity of 0 cannot be divided out. The values then stay as read, while the
    // opacity of 0 itself is still reported.
    const bool divides = objectOpacity && *objectOpacity > 0;
    // Only a value the style itself declares carries the object opacity.
    const auto un = [&](QStringView local, const QString& ns, double value) {
        if (!divides || !carries(ns, local))
            return value;
        // With an object opacity of 0.5 an own stroke-opacity of 40% becomes 0.8; an inherited 40%
        // stays 0.4, as it never had the object opacity multiplied in.
        return odfUnitGrid(value / *objectOpacity);
    };
    // Lets fill() stay unaware of object opacity. The lookup deals in texts, so the corrected
    // value is written back as a percentage: at 0.5, "40%" is handed on as "80.000%".
    const OdfAttrLookup effFill = [&](QStringView local, const QString& ns) -> std::optional<QString> {
        std::optional<QString> value = eff(local, ns);
        if (objectOpacity && local == u"opacity" && ns == kOdfDrawNs) {
            if (const std::optional<double> fraction = OdfUnits::percent(odfView(value)))
                return QString::number(un(local, ns, *fraction) * 100, 'f', 3) + u'%';
        }
        return value;
    };

    model::AppearanceProps props;
    static const QStringView kFillAttributes[] = {u"fill",      u"fill-color",   u"fill-gradient-name",
                                                  u"fill-image-name", u"opacity", u"opacity-name",
                                                  u"fill-hatch-name"};
    const XElement* fillComplex = g->element(kOdfLoextNs, u"fill-complex-color");
    if (fillComplex
        || std::any_of(std::begin(kFillAttributes), std::end(kFillAttributes),
                       [&](QStringView local) { return carries(kOdfDrawNs, local); })) {
        props.fill = fill(effFill, fillComplex, context);
        // These alphas come from the opacity gradient, which the lookup above does not correct, so
        // they are divided here: 0.3 at an object opacity of 0.5 becomes 0.6. The cast to a fixed
        // colour holds because odfWithStopAlphas skips other stops.
        if (props.fill && props.fill->is<GradientFill>() && divides && carries(kOdfDrawNs, u"opacity-name")) {
            const double o = *objectOpacity;
            props.fill = odfWithStopAlphas(props.fill->as<GradientFill>(), [o](const ColorStop& stop) {
                return std::min(1.0, odfUnitGrid(stop.color->as<FixedColor>().alpha / o));
            });
        }
    }

    model::StrokeProps stroke;
    const XElement* strokeComplex = g->element(kOdfLoextNs, u"stroke-complex-color");
    if (strokeComplex || carries(kOdfDrawNs, u"stroke") || carries(kOdfSvgNs, u"stroke-color")
        || carries(kOdfSvgNs, u"stroke-opacity")) {
        // With only a colour or an opacity declared and no stroke kind to be found, the line
        // counts as solid.
        if (effDraw(u"stroke").value_or(QStringLiteral("solid")) == u"none") {
            stroke.fill = model::NoFill::instance();
        } else {
            const double opacity = un(u"stroke-opacity", kOdfSvgNs,
                                      OdfUnits::percent(odfView(eff(u"stroke-opacity", kOdfSvgNs))).value_or(1.0));
            const int32_t color = parseColor(odfView(eff(u"stroke-color", kOdfSvgNs))).value_or(0x3465a4);
            stroke.fill = model::ColorFill::make(colorWithTheme(strokeComplex, color, context, opacity));
        }
    }
    if (carries(kOdfDrawNs, u"stroke") || carries(kOdfDrawNs, u"stroke-dash")) {
        const QString kind = effDraw(u"stroke").value_or(QStringLiteral("solid"));
        // Other stroke kinds, "none" among them, leave the dash unset.
        if (kind == u"dash")
            stroke.dash = dash(definition(m_dashes, effDraw(u"stroke-dash")));
        else if (kind == u"solid")
            stroke.dash = model::Dash(model::DashPreset::solid);
    }
    // From here on width, cap and join are taken from the style's own attributes without
    // inheritance, and unlisted words leave them unset.
    stroke.width = OdfUnits::emu(odfView(g->odfAttr(kOdfSvgNs, u"stroke-width")));
    const std::optional<QString> cap = g->odfAttr(kOdfSvgNs, u"stroke-linecap");
    if (cap == u"butt")
        stroke.cap = model::LineCap::flat;
    else if (cap == u"round")
        stroke.cap = model::LineCap::round;
    else if (cap == u"square")
        stroke.cap = model::LineCap::square;
    const std::optional<QString> join = g->odfAttr(kOdfDrawNs, u"stroke-linejoin");
    if (join == u"miter" || join == u"middle")
        stroke.join = model::LineJoin::miter;
    else if (join == u"round")
        stroke.join = model::LineJoin::round;
    else if (join == u"bevel")
        stroke.join = model::LineJoin::bevel;
    stroke.headEnd = arrowHead(g, u"marker-start", eff);
    stroke.tailEnd = arrowHead(g, u"marker-end", eff);
    // An empty stroke uses the shared empty object, and the local one is moved only when it holds
    // something.
    props.stroke = stroke.isEmpty() ? model::StrokeProps::empty() : model::makeRef<model::StrokeProps>(std::move(stroke));

    static const QStringView kShadowAttributes[] = {u"shadow",       u"shadow-offset-x", u"shadow-offset-y",
                                                    u"shadow-color", u"shadow-opacity",  u"shadow-blur"};
    // The blur can appear in either of two namespaces, so both are checked.
    if (carries(kOdfLoextNs, u"shadow-blur")
        || std::any_of(std::begin(kShadowAttributes), std::end(kShadowAttributes),
                       [&](QStringView local) { return carries(kOdfDrawNs, local); })) {
        // When the style declares any shadow attribute but the effective shadow is not visible,
        // the result is an explicit absence of a shadow, not an unset property.
        if (effDraw(u"shadow") == u"visible") {
            model::OuterShadow shadow;
            shadow.visible = true;
            const int32_t color = parseColor(odfView(effDraw(u"shadow-color"))).value_or(0x808080);
            const double alpha =
                un(u"shadow-opacity", kOdfDrawNs, OdfUnits::percent(odfView(effDraw(u"shadow-opacity"))).value_or(1.0));
            shadow.color = odfFixed(color, alpha);
            // A visible shadow without offsets is moved by 108000 EMU, which is 3 mm, in both
            // directions.
            shadow.dx = OdfUnits::emu(odfView(effDraw(u"shadow-offset-x"))).value_or(108000);
            shadow.dy = OdfUnits::emu(odfView(effDraw(u"shadow-offset-y"))).value_or(108000);
            // The loext value wins; the draw one is used only when no loext value is found,
            // inherited ones included.
            const std::optional<QString> loextBlur = eff(u"shadow-blur", kOdfLoextNs);
            shadow.blur = OdfUnits::emu(odfView(loextBlur ? loextBlur : effDraw(u"shadow-blur"))).value_or(0);
            props.shadow = model::makeRef<model::OuterShadow>(std::move(shadow));
        } else {
            props.shadow = model::OuterShadow::none();
        }
    }

    props.opacity = image ? OdfUnits::percent(odfView(g->odfAttr(kOdfDrawNs, u"image-opacity"))) : objectOpacity;
    props.cornerRadius = OdfUnits::emu(odfView(g->odfAttr(kOdfDrawNs, u"corner-radius")));
    if (props.isEmpty())
        return model::AppearanceProps::empty();
    return model::makeRef<model::AppearanceProps>(std::move(props));
}

// Reads the default graphic style with the same methods as any other style, so all rules of
// appearance() apply to it. A sheet without one gives empty defaults.
model::DocumentDefaults OdfStyleSheet::documentDefaults(const OdfStyleContext& context) const
{
    const XElement* const* element = m_defaults.find(QStringLiteral("graphic"));
    if (!element)
        return model::DocumentDefaults{};
    const OdfStyle style(**element, OdfStyleScope::named);
    model::DocumentDefaults defaults;
    defaults.appearance = appearance(style, context);
    defaults.body = bodyProps(style);
    model::TextLevels levels;
    levels.defaultLevel = textLevelStyle(style, context);
    defaults.levels = model::makeRef<model::TextLevels>(std::move(levels));
    return defaults;
}

} // namespace pellavo::formats
