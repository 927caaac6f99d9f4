// Lines, fills, shadows and picture crops of the property writer.
#include "formats/pptx/write/pptx_write.h"

#include "formats/pptx/pptx_line_names.h"
#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_values.h"
#include "formats/pptx/pptx_write_refs.h"
#include "formats/pptx/pptx_xml.h"

#include "model/base/text_form.h"
#include "model/geometry/angles.h"
#include "model/objects/image_object.h"
#include "model/style/arrow_head.h"
#include "model/style/dash.h"
#include "model/style/fill.h"
#include "model/style/image_crop.h"
#include "model/style/outer_shadow.h"
#include "model/style/stroke_props.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace pellavo::formats {

using model::ArrowHead;
using model::ArrowSize;
using model::ColorStop;
using model::Fill;
using model::GradientFill;
using model::GradientKind;
using model::ImageCrop;
using model::LineJoin;
using model::OuterShadow;
using model::PictureFill;
using model::PictureFillMode;
using model::StrokeAlign;
using model::StrokeProps;

namespace {

// The widest line DrawingML allows (1584 pt).
constexpr int64_t kLineMaxWidth = 20116800;
// The whole, 1.0, in the 1/100000 units of DrawingML percentages; right and bottom insets are what
// remains of it.
constexpr int64_t kFillWholeUnits = 100000;

// The uri of an a:ext element is how a reader recognises what the extension holds, so it must be
// written exactly like this.
const QString kSvgBlipExtensionUri = QStringLiteral("{96DAC541-7B7A-43D3-8B79-37D633B846F1}");

// The texts of a name table by model value; built once, from the table that
// reading uses, so both directions agree.
template <class T, size_t N>
std::array<QString, N> lineTextsByValue(const std::array<PptxLineNames::Entry<T>, N>& table)
{
    // Each entry's enum value is used as an index, so the values in a table must lie in 0..N-1.
    // The order of the entries is free; a value without an entry would keep an empty text.
    std::array<QString, N> texts;
    for (const auto& entry : table)
        texts[static_cast<size_t>(entry.value)] = entry.name.toString();
    return texts;
}

// Looks a value up by its number; one beyond the table, such as a number cast to the enum, gets
// the fallback's text instead of reading past the array. The result refers into texts, so the
// table must outlive its use, which is why the callers below keep theirs static.
template <class T, size_t N>
const QString& lineTextOf(const std::array<QString, N>& texts, T value, size_t fallback)
{
    const auto index = static_cast<size_t>(value);
    return texts[index < N ? index : fallback];
}

// The fallback is the text of whichever cap has the enum value 0, so reordering that enum changes
// it.
const QString& capText(model::LineCap cap)
{
    static const auto texts = lineTextsByValue(PptxLineNames::caps);
    return lineTextOf(texts, cap, 0);
}

const QString& arrowText(model::ArrowType type)
{
    static const auto texts = lineTextsByValue(PptxLineNames::arrows);
    return lineTextOf(texts, type, 0);
}

// An unexpected size falls back to medium, the size arrowEnd treats as the default.
const QString& arrowSizeText(ArrowSize size)
{
    static const auto texts = lineTextsByValue(PptxLineNames::sizes);
    return lineTextOf(texts, size, static_cast<size_t>(ArrowSize::medium));
}

const QString& dashText(model::DashPreset preset)
{
    static const auto texts = lineTextsByValue(PptxLineNames::dashes);
    return lineTextOf(texts, preset, static_cast<size_t>(model::DashPreset::solid));
}

// A preset added to the enum and its count without a name in the table stops the build here,
// rather than being silently written as solid.
static_assert(PptxLineNames::dashes.size() == model::kDashPresetCount);

// A fraction in 1/100000 units, rounded halves away from zero; NaN gives 0 and
// the result stays in the 32-bit range of every DrawingML percentage.
int64_t fillFractionUnits(double fraction)
{
    // Multiplying first and rounding once lets a fraction such as 0.333333 come out as 33333.
    const double scaled = std::round(fraction * double(kFillWholeUnits));
    if (std::isnan(scaled))
        return 0;
    // The bounds are applied while the value is still a double, because casting an out-of-range
    // double to int64_t is undefined. Infinities end at the limits.
    constexpr double low = double(std::numeric_limits<int32_t>::min());
    constexpr double high = double(std::numeric_limits<int32_t>::max());
    return int64_t(std::clamp(scaled, low, high));
}

// Holds an inset or extent to the picture, 0 to 100000; fillFractionUnits alone lets negative
// values and values above the whole through.
int64_t fillClampUnits(int64_t units)
{
    return std::clamp<int64_t>(units, 0, kFillWholeUnits);
}

// A stop position clamped to the gradient, in 1/100000 units.
QString stopPositionText(double position)
{
    // std::clamp would hand NaN back unchanged and the cast below could not take it, so NaN
    // becomes the start of the gradient. A position of 1.2 is written as 100000.
    const double within = std::isnan(position) ? 0.0 : std::clamp(position, 0.0, 1.0);
    return model::intText(int64_t(std::round(within * double(kFillWholeUnits))));
}

} // namespace

XElementPtr PptxWrite::line(const StrokeProps& stroke)
{
    // A stroke that sets something gets its a:ln even if nothing in it can be written, for example
    // when its only setting is a picture fill without an id.
    if (stroke.isEmpty())
        return nullptr;
    return m_names.a(u"ln", lineAttributes(stroke), lineChildren(stroke));
}

XElement::AttributeList PptxWrite::lineAttributes(const StrokeProps& stroke)
{
    XElement::AttributeList attributes;
    // Order matters from here on: w, cap, algn is the order the schema lists them in. A negative
    // width becomes 0.
    if (stroke.width)
        attributes.emplace_back(QStringLiteral("w"),
                                model::intText(std::clamp<int64_t>(*stroke.width, 0, kLineMaxWidth)));
    if (stroke.cap)
        attributes.emplace_back(QStringLiteral("cap"), capText(*stroke.cap));
    // Only inside has its own text; any other alignment that is set is written as centred.
    if (stroke.alignment)
        attributes.emplace_back(QStringLiteral("algn"), *stroke.alignment == StrokeAlign::inside
                                                            ? QStringLiteral("in")
                                                            : QStringLiteral("ctr"));
    return attributes;
}

std::vector<XNodePtr> PptxWrite::lineChildren(const StrokeProps& stroke)
{
    // The schema fixes the child order of a line as fill, dash, join, head end, tail end, so these
    // steps must not be rearranged. Only the fill can come back null and needs a check; the other
    // helpers end in an element on every path.
    std::vector<XNodePtr> children;
    if (stroke.fill)
        if (auto element = fill(*stroke.fill))
            children.push_back(std::move(element));
    if (stroke.dash)
        children.push_back(dash(*stroke.dash));
    if (stroke.join)
        children.push_back(lineJoin(*stroke.join));
    if (stroke.headEnd)
        children.push_back(arrowEnd(u"headEnd", *stroke.headEnd));
    if (stroke.tailEnd)
        children.push_back(arrowEnd(u"tailEnd", *stroke.tailEnd));
    return children;
}

XElementPtr PptxWrite::dash(const model::Dash& dash)
{
    // Custom segments win over a preset when both are set. With neither, the line is written as
    // solid.
    if (!dash.segments) {
        const QString& name = dash.preset ? dashText(*dash.preset) : dashText(model::DashPreset::solid);
        return m_names.a(u"prstDash", {{QStringLiteral("val"), name}});
    }
    const auto& segments = *dash.segments;
    std::vector<XNodePtr> pairs;
    // Testing i + 1 instead of subtracting from size() avoids unsigned wrap-around on an empty
    // list. Segments 4, 2, 1 give a single ds with d 4 and sp 2.
    for (size_t i = 0; i + 1 < segments.size(); i += 2)
        pairs.push_back(m_names.a(u"ds", {{QStringLiteral("d"), model::intText(segments[i])},
                                          {QStringLiteral("sp"), model::intText(segments[i + 1])}}));
    return m_names.a(u"custDash", {}, std::move(pairs));
}

XElementPtr PptxWrite::lineJoin(LineJoin join)
{
    switch (join) {
    case LineJoin::round:
        return m_names.a(u"round");
    case LineJoin::bevel:
        return m_names.a(u"bevel");
    // Miter leaves the switch so that a value outside the enum ends in the same element and the
    // result is never left undecided.
    case LineJoin::miter:
        break;
    }
    return m_names.a(u"miter");
}

XElementPtr PptxWrite::arrowEnd(QStringView elementName, const ArrowHead& head)
{
    // The type is written even for an arrow head with default sizes, while each size appears only
    // when it differs from medium.
    XElement::AttributeList attributes{{QStringLiteral("type"), arrowText(head.type)}};
    if (head.width != ArrowSize::medium)
        attributes.emplace_back(QStringLiteral("w"), arrowSizeText(head.width));
    if (head.length != ArrowSize::medium)
        attributes.emplace_back(QStringLiteral("len"), arrowSizeText(head.length));
    return m_names.a(elementName, std::move(attributes));
}

// Maps each fill kind to its one DrawingML element. A null result tells the caller to leave the
// fill out, which differs from a:noFill: that one states that there is no fill and so overrides an
// inherited one.
XElementPtr PptxWrite::fill(const Fill& fill)
{
    switch (fill.kind()) {
    case Fill::Kind::noFill:
        return m_names.a(u"noFill");
    case Fill::Kind::color: {
        const auto& colorFill = fill.as<model::ColorFill>();
        std::vector<XNodePtr> children;
        // A colour fill without a colour still yields a:solidFill, just without a child.
        if (colorFill.color)
            if (auto element = color(*colorFill.color))
                children.push_back(std::move(element));
        return m_names.a(u"solidFill", {}, std::move(children));
    }
    case Fill::Kind::picture: {
        const auto& picture = fill.as<PictureFill>();
        // The id is asked for before anything is built, since a blip without a relationship has no
        // picture to point at.
        const auto id = m_refs.image(picture.mediaId);
        if (!id)
            return nullptr;
        std::vector<XNodePtr> blipChildren;
        if (picture.alpha < 1.0) // false for NaN
            blipChildren.push_back(m_names.a(u"alphaModFix", {{QStringLiteral("amt"), percent(picture.alpha)}}));
        std::vector<XNodePtr> children;
        // Blip, then srcRect, then tile or stretch is the order the schema demands. The srcRect is
        // left out when no inset remains.
        children.push_back(m_names.a(u"blip", {{m_names.r(u"embed"), *id}}, std::move(blipChildren)));
        if (auto insets = cropAttributes(picture.crop); !insets.empty())
            children.push_back(m_names.a(u"srcRect", std::move(insets)));
        if (picture.mode == PictureFillMode::tile) {
            // Tiles start at the top left corner without offset, at full scale and without
            // mirroring.
            children.push_back(m_names.a(u"tile", {{QStringLiteral("tx"), QStringLiteral("0")},
                                                   {QStringLiteral("ty"), QStringLiteral("0")},
                                                   {QStringLiteral("sx"), QStringLiteral("100000")},
                                                   {QStringLiteral("sy"), QStringLiteral("100000")},
                                                   {QStringLiteral("flip"), QStringLiteral("none")},
                                                   {QStringLiteral("algn"), QStringLiteral("tl")}}));
        } else {
            std::vector<XNodePtr> stretch;
            // A fillRect without insets stretches the picture over the whole shape.
            stretch.push_back(m_names.a(u"fillRect"));
            children.push_back(m_names.a(u"stretch", {}, std::move(stretch)));
        }
        return m_names.a(u"blipFill", {{QStringLiteral("rotWithShape"), QStringLiteral("1")}}, std::move(children));
    }
    case Fill::Kind::gradient: {
        // Works in two passes: collect the stops that have a colour, then write them in model
        // order. The pointers refer into gradient.stops, which stays untouched while they are
        // used.
        const auto& gradient = fill.as<GradientFill>();
        // A stop without a colour has nothing to write; a reader would skip it.
        std::vector<const ColorStop*> stops;
        for (const auto& stop : gradient.stops)
            if (stop.color)
                stops.push_back(&stop);
        // A gsLst needs at least two stops, so a gradient without any coloured stop cannot be
        // written as a gradient and becomes no fill.
        if (stops.empty())
            return m_names.a(u"noFill");
        std::vector<XNodePtr> gs;
        const auto addStop = [&](double position, const model::ColorValue& stopColor) {
            std::vector<XNodePtr> colorChild;
            if (auto element = color(stopColor))
                colorChild.push_back(std::move(element));
            gs.push_back(
                m_names.a(u"gs", {{QStringLiteral("pos"), stopPositionText(position)}}, std::move(colorChild)));
        };
        for (const ColorStop* stop : stops)
            addStop(stop->position, *stop->color);
        // One colour still needs two stops: it runs on to the end.
        if (stops.size() == 1)
            addStop(1.0, *stops.front()->color);

        std::vector<XNodePtr> children;
        children.push_back(m_names.a(u"gsLst", {}, std::move(gs)));
        if (gradient.gradientKind == GradientKind::radial) {
            // Left and right add up to 100000, as do top and bottom, so the rectangle shrinks to a
            // point at the centre. A centre of 0.25, 0.5 gives l 25000, r 75000, t 50000, b 50000.
            // The values are not held to 0..100000, so a centre outside the shape gives a negative
            // inset on one side.
            const int64_t l = fillFractionUnits(gradient.centerX);
            const int64_t t = fillFractionUnits(gradient.centerY);
            std::vector<XNodePtr> rect;
            rect.push_back(m_names.a(u"fillToRect", {{QStringLiteral("l"), model::intText(l)},
                                                     {QStringLiteral("t"), model::intText(t)},
                                                     {QStringLiteral("r"), model::intText(kFillWholeUnits - l)},
                                                     {QStringLiteral("b"), model::intText(kFillWholeUnits - t)}}));
            children.push_back(
                m_names.a(u"path", {{QStringLiteral("path"), QStringLiteral("circle")}}, std::move(rect)));
        } else {
            const QString angle = model::intText(model::angleUnits(gradient.angle));
            children.push_back(m_names.a(u"lin", {{QStringLiteral("ang"), angle},
                                                  {QStringLiteral("scaled"), QStringLiteral("0")}}));
        }
        return m_names.a(u"gradFill", {{QStringLiteral("rotWithShape"), QStringLiteral("1")}}, std::move(children));
    }
    }
    return nullptr;
}

XElementPtr PptxWrite::effects(const OuterShadow& shadow)
{
    if (!shadow.visible)
        return m_names.a(u"effectLst");

    // DrawingML places a shadow by distance and direction.
    const double dx = double(shadow.dx);
    const double dy = double(shadow.dy);
    // The offset becomes a polar pair: dx 3000 and dy 4000 give a distance of 5000. The cap is
    // applied before the cast, while the value is still a double.
    const auto distance = int64_t(std::min(std::round(std::hypot(dx, dy)), double(PptxUnits::kMaxCoordinate)));
    // With y pointing down, atan2 grows clockwise from the right, as DrawingML directions do: dx 0
    // with a positive dy is 90 degrees. Without a distance the direction means nothing and stays
    // 0, so it is not written.
    const int64_t direction = distance == 0 ? 0 : model::angleUnits(std::atan2(dy, dx) * 180.0 / std::numbers::pi);
    // A blur radius is a positive coordinate in the file; a negative one would
    // make the part invalid.
    const int64_t blur = std::clamp<int64_t>(shadow.blur, 0, PptxUnits::kMaxCoordinate);

    XElement::AttributeList attributes;
    // Zero is the schema's default for blurRad, dist and dir, so each is left out at 0.
    if (blur != 0)
        attributes.emplace_back(QStringLiteral("blurRad"), model::intText(blur));
    if (distance != 0)
        attributes.emplace_back(QStringLiteral("dist"), model::intText(distance));
    if (direction != 0)
        attributes.emplace_back(QStringLiteral("dir"), model::intText(direction));
    // These two are written every time because the schema's defaults differ: without them the
    // shadow would align to the bottom and turn with the shape.
    attributes.emplace_back(QStringLiteral("algn"), QStringLiteral("ctr"));
    attributes.emplace_back(QStringLiteral("rotWithShape"), QStringLiteral("0"));

    // The file needs a colour; black is what a colourless shadow reads as.
    XElementPtr shadowColor;
    if (shadow.color)
        shadowColor = color(*shadow.color);
    // Checked on the element and not on shadow.color, so a colour that color() cannot write also
    // ends up black.
    if (!shadowColor)
        shadowColor = m_names.a(u"srgbClr", {{QStringLiteral("val"), QStringLiteral("000000")}});
    std::vector<XNodePtr> colorChild;
    colorChild.push_back(std::move(shadowColor));
    std::vector<XNodePtr> children;
    children.push_back(m_names.a(u"outerShdw", std::move(attributes), std::move(colorChild)));
    return m_names.a(u"effectLst", {}, std::move(children));
}

XElement::AttributeList PptxWrite::cropAttributes(const ImageCrop& crop)
{
    // The comparison is only a shortcut; a crop so close to the whole that all insets round to 0
    // also gives an empty list below.
    if (crop == ImageCrop::whole())
        return {};
    const int64_t l = fillClampUnits(fillFractionUnits(crop.left));
    const int64_t t = fillClampUnits(fillFractionUnits(crop.top));
    // The model holds an origin and a size, the file four insets, so right is what left and width
    // leave over. Left 0.1 and width 0.6 give l 10000 and r 30000. If the two reach past the edge,
    // as with 0.7 and 0.5, the remainder of -20000 is held to 0.
    const int64_t r = fillClampUnits(kFillWholeUnits - l - fillClampUnits(fillFractionUnits(crop.width)));
    const int64_t b = fillClampUnits(kFillWholeUnits - t - fillClampUnits(fillFractionUnits(crop.height)));
    XElement::AttributeList attributes;
    // Leaves out zero insets, the schema's default. The calls below must keep the order l, t, r,
    // b.
    const auto add = [&attributes](const char* name, int64_t value) {
        if (value != 0)
            attributes.emplace_back(QString::fromLatin1(name), model::intText(value));
    };
    add("l", l);
    add("t", t);
    add("r", r);
    add("b", b);
    return attributes;
}

XElementPtr PptxWrite::svgBlipExtension(const model::ImageObject& image)
{
    if (!image.svgMediaId())
        return nullptr;
    // The SVG is a media item with an id of its own, separate from the one a:blip embeds; without
    // it there is nothing to reference and the extension is dropped.
    const auto id = m_refs.image(*image.svgMediaId());
    if (!id)
        return nullptr;
    // asvg has no prefix of its own in a part's names: the element declares
    // the one it is written with.
    std::vector<XNodePtr> svg;
    // The embed attribute still uses the part's own relationship prefix, from m_names, so only
    // asvg is declared here.
    svg.push_back(makeNode<XElement>(QStringLiteral("asvg:svgBlip"), PptxNamespaces::asvg,
                                     XElement::AttributeList{{QStringLiteral("xmlns:asvg"), PptxNamespaces::asvg},
                                                             {m_names.r(u"embed"), *id}}));
    // Built from the inside out, svgBlip into ext into extLst, because each parent takes over its
    // finished children.
    std::vector<XNodePtr> ext;
    ext.push_back(m_names.a(u"ext", {{QStringLiteral("uri"), kSvgBlipExtensionUri}}, std::move(svg)));
    return m_names.a(u"extLst", {}, std::move(ext));
}

} // namespace pellavo::formats
