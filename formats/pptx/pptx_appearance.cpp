/*
 * Reads DrawingML fills, lines, shadows, crops and backgrounds into the model's appearance values.
 * A caller holding a properties element goes through readAppearance. fillOf then finds the fill
 * child and readFill branches on its name, and readStroke takes the same path for a line's own
 * fill. Style references go through readStyleAppearance instead, which looks indexes up in a
 * PptxStyleLists, so fromFormatScheme has to run first; the reference's colour is then handed down
 * as the placeholder. A null fill or shadow means that nothing was stated, while NoFill and
 * OuterShadow::none() are explicit statements of none, and the two must be kept apart.
 */
#include "formats/pptx/pptx_appearance.h"

#include "formats/pptx/pptx_color.h"
#include "formats/pptx/pptx_line_names.h"
#include "formats/pptx/pptx_values.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/xml/xml_tree.h"
#include "model/style/dash.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>

namespace pellavo::formats {

using model::AppearanceProps;
using model::ArrowHead;
using model::ArrowSize;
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
using model::LineJoin;
using model::NoFill;
using model::OuterShadow;
using model::PictureFill;
using model::PictureFillMode;
using model::Ref;
using model::StrokeAlign;
using model::StrokeProps;
using model::ThemeColor;

namespace {

// readFill has a branch for each of these names. A name added here alone would make fillChild stop
// at that element and readFill answer null for it.
constexpr std::array<QStringView, 6> kFillNames{u"noFill", u"solidFill", u"gradFill",
                                                u"blipFill", u"pattFill", u"grpFill"};

// In the units of parsePercent, where 100000 is a whole. The cap is below the int32_t limit, so
// readStroke can narrow a clamped length without overflow.
constexpr int64_t kMaxDashSegment = 100000000;

// The view points into the given string. Callers here pass temporaries, which live until the end
// of the full expression, so the result must be used there and not stored.
std::optional<QStringView> viewOf(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    return QStringView(*text);
}

// Accepts a null element, so a look-up of an optional child can be passed in without a check.
std::optional<QString> attrOf(const XElement* element, QStringView name)
{
    return element ? element->attr(name) : std::nullopt;
}

// A whole is 100000. A missing element, a missing attribute and unreadable text all count as 0.
int64_t percentOr0(const XElement* element, QStringView name)
{
    return parsePercent(viewOf(attrOf(element, name))).value_or(0);
}

// A missing and an unknown name both give solid, so a prstDash element sets a dash in each case
// instead of leaving it open.
DashPreset dashPresetOf(const std::optional<QString>& name)
{
    if (!name)
        return DashPreset::solid;
    return PptxLineNames::valueOf(PptxLineNames::dashes, *name).value_or(DashPreset::solid);
}

ArrowSize arrowSizeOf(const std::optional<QString>& name)
{
    if (!name)
        return ArrowSize::medium;
    return PptxLineNames::valueOf(PptxLineNames::sizes, *name).value_or(ArrowSize::medium);
}

// How many of the 64 pixels of a preset pattern's 8 x 8 cell the foreground
// covers, as the format's pictures of the presets draw them.
struct PatternCoverage {
    QStringView preset;
    int pixels;
};
// A pixel where two lines meet counts once: cross is 8 + 8 - 1 = 15, and smGrid, with two lines
// each way, is 16 + 16 - 4 = 28. The shares are taken out of 64, so horz covers 8/64, an eighth.
constexpr PatternCoverage kPatternCoverage[] = {
    {u"horz", 8},        {u"vert", 8},        // a line every 8 pixels
    {u"ltHorz", 16},     {u"ltVert", 16},     // a line every 4
    {u"narHorz", 32},    {u"narVert", 32},    // a line every 2
    {u"dkHorz", 32},     {u"dkVert", 32},     // two lines every 4
    {u"dashHorz", 8},    {u"dashVert", 8},    // a dash of 4 every 4 lines, staggered
    {u"dnDiag", 8},      {u"upDiag", 8},      // a diagonal every 8
    {u"ltDnDiag", 16},   {u"ltUpDiag", 16},   // a diagonal every 4
    {u"dkDnDiag", 32},   {u"dkUpDiag", 32},   // two diagonals every 4
    {u"wdDnDiag", 24},   {u"wdUpDiag", 24},   // three diagonals every 8
    {u"dashDnDiag", 8},  {u"dashUpDiag", 8},  // diagonal dashes of 4, two a cell
    {u"cross", 15},      {u"lgGrid", 15},     // a line each way every 8
    {u"smGrid", 28},                          // a line each way every 4
    {u"dotGrid", 7},                          // a dotted line each way every 8
    {u"diagCross", 16},                       // a diagonal each way every 8
    {u"smCheck", 32},    {u"lgCheck", 32},    // checks of 2 and of 4
    {u"solidDmnd", 25},  {u"openDmnd", 14},  {u"dotDmnd", 8},
    {u"smConfetti", 8},  {u"lgConfetti", 24},
    {u"horzBrick", 22},  {u"diagBrick", 12},
    {u"plaid", 32},      {u"sphere", 38},    {u"weave", 19},   {u"divot", 6},
    {u"shingle", 13},    {u"wave", 14},      {u"trellis", 48}, {u"zigZag", 16},
};

// The share of a pattern the foreground covers, as parts of a whole: a
// percentage preset names it ("pct5" to "pct90"); none for a preset the format
// does not define.
struct PatternShare {
    int covered;
    int whole;
};

std::optional<PatternShare> patternCoverage(const std::optional<QString>& preset)
{
    if (!preset)
        return std::nullopt;
    // The digits are read by hand so that trailing text rejects the name. "pct" without digits
    // goes on to the table, which does not list it, and gives none.
    if (preset->startsWith(u"pct") && preset->size() > 3) {
        int64_t value = 0;
        for (qsizetype i = 3; i < preset->size(); ++i) {
            const QChar c = preset->at(i);
            if (c < u'0' || c > u'9')
                return std::nullopt;
            // Past 100 the exact number no longer matters; stop before it could overflow.
            value = std::min<int64_t>(value * 10 + (c.unicode() - u'0'), 1000);
        }
        // pct25 gives 25 of 100. A number past 100 is cut to 100 of 100, which patternColor
        // answers with the plain foreground.
        return PatternShare{int(std::min<int64_t>(value, 100)), 100};
    }
    for (const PatternCoverage& entry : kPatternCoverage)
        if (entry.preset == *preset)
            return PatternShare{entry.pixels, 64};
    return std::nullopt;
}

// The colour with its alpha scaled, a theme colour through one more adjustment.
Ref<ColorValue> withAlphaScaled(const Ref<ColorValue>& color, double factor)
{
    if (color->isFixed()) {
        const auto& fixed = color->as<FixedColor>();
        return FixedColor::make(fixed.rgb, fixed.alpha * factor);
    }
    // A theme colour has no rgb or alpha to multiply here, so the factor is recorded as an
    // adjustment for later: 0.25 becomes an alphaMod of 25000. The list is copied first, which
    // leaves the given colour as it was.
    const auto& theme = color->as<ThemeColor>();
    std::vector<model::ColorAdjustment> adjustments = theme.adjustments;
    adjustments.emplace_back(model::ColorAdjustmentKind::alphaMod, int32_t(std::round(factor * 100000)));
    return ThemeColor::make(theme.role, std::move(adjustments));
}

// What a pattern shows from a distance: its two colours mixed by the share of
// the cell each covers, alphas included, as the pattern's pixels composite.
// Two colours that only a theme settles mix only when one of them is clear;
// otherwise the one covering more of the cell stands for both.
Ref<ColorValue> patternColor(const Ref<ColorValue>& foreground, const Ref<ColorValue>& background,
                             PatternShare share)
{
    // A full or an empty share returns the given colour itself, so a theme colour stays a theme
    // colour and nothing is rounded. The {1, 1} share of an unknown preset ends here.
    if (share.covered >= share.whole)
        return foreground;
    if (share.covered <= 0)
        return background;
    // Each side's share divided once, so that a tenth is the double nearest a tenth.
    const double front = double(share.covered) / share.whole;
    // Taken from the counts and not as 1 - front: for pct90 that subtraction would give slightly
    // less than 0.1, whereas 10/100 gives the nearest double.
    const double rest = double(share.whole - share.covered) / share.whole;
    // A theme colour does not count as clear, whatever its adjustments, because its alpha is not
    // worked out here.
    const auto clear = [](const Ref<ColorValue>& color) {
        return color->isFixed() && color->as<FixedColor>().alpha <= 0;
    };
    // Each colour weighs by its share times its alpha. Opaque black on opaque white at pct25 gives
    // fore 0.25, back 0.75 and alpha 1, so each channel is 0.75 * 255 = 191.25, rounded to 191.
    if (foreground->isFixed() && background->isFixed()) {
        const auto& f = foreground->as<FixedColor>();
        const auto& b = background->as<FixedColor>();
        const double fore = front * std::clamp(f.alpha, 0.0, 1.0);
        const double back = rest * std::clamp(b.alpha, 0.0, 1.0);
        const double alpha = fore + back;
        // With both sides clear the division by alpha below would be by zero. The result keeps the
        // foreground's rgb at alpha 0.
        if (alpha <= 0)
            return FixedColor::make(f.rgb, 0.0);
        int64_t rgb = 0;
        for (const int shift : {16, 8, 0}) {
            // Dividing by alpha takes the weights out again, so a clear side does not tint the
            // result: opaque red on a clear background at pct25 stays pure red, with alpha 0.25.
            const double channel = (fore * ((f.rgb >> shift) & 0xFF) + back * ((b.rgb >> shift) & 0xFF)) / alpha;
            rgb |= int64_t(std::clamp(std::round(channel), 0.0, 255.0)) << shift;
        }
        return FixedColor::make(rgb, alpha);
    }
    // A clear side adds no colour, so the other keeps its own and loses only alpha, in line with
    // the fixed mix above. This is how a theme colour can be mixed without being resolved.
    if (clear(background))
        return withAlphaScaled(foreground, front);
    if (clear(foreground))
        return withAlphaScaled(background, rest);
    // Doubling avoids halving an odd whole. At exactly half, such as 32 of 64, the foreground
    // wins.
    return 2 * share.covered >= share.whole ? foreground : background;
}

// Stops whose colour cannot be read are dropped. When none is left the answer is null, as if no
// fill were stated, so a GradientFill made here has at least one stop.
Ref<Fill> readGradient(const XElement& element, const Ref<ColorValue>& placeholder)
{
    std::vector<ColorStop> stops;
    for (const XElement* gs : aChildren(aChild(&element, u"gsLst"), u"gs")) {
        auto color = colorOf(gs, placeholder);
        if (!color)
            continue;
        // A pos of 50000 becomes 0.5; a stop without pos sits at 0.
        const double position = std::clamp(static_cast<double>(percentOr0(gs, u"pos")) / 100000.0, 0.0, 1.0);
        stops.push_back(ColorStop{position, std::move(color)});
    }
    if (stops.empty())
        return nullptr;
    // The sort has to be stable: two stops at one position make a hard edge, and swapping them
    // would swap the colours on its two sides.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const ColorStop& a, const ColorStop& b) { return a.position < b.position; });

    const XElement* path = aChild(&element, u"path");
    if (!path) {
        // Without a:lin, or with an unreadable angle, the gradient runs at angle 0. The centre is
        // not read for a linear gradient and is set to the middle.
        const double angle = parseAngle(viewOf(attrOf(aChild(&element, u"lin"), u"ang"))).value_or(0.0);
        return GradientFill::make(GradientKind::linear, std::move(stops), angle, 0.5, 0.5);
    }
    // Every path gradient (circle, rect, shape) becomes radial around the centre
    // of its fill rectangle.
    const XElement* rect = aChild(path, u"fillToRect");
    // Summed in whole units and divided once: a centre on the 1/100000 grid,
    // written as l and 100000 - l, then reads back as exactly that centre.
    const int64_t l = percentOr0(rect, u"l");
    const int64_t t = percentOr0(rect, u"t");
    const int64_t r = percentOr0(rect, u"r");
    const int64_t b = percentOr0(rect, u"b");
    // With l = 30000 and r = 70000 this is (30000 + 100000 - 70000) / 200000 = 0.3. A missing
    // fillToRect gives four zeros and so the middle, 0.5. The clamp holds a centre pushed outside
    // by negative or large insets at the edge.
    const double cx = std::clamp(static_cast<double>(l + 100000 - r) / 200000.0, 0.0, 1.0);
    const double cy = std::clamp(static_cast<double>(t + 100000 - b) / 200000.0, 0.0, 1.0);
    return GradientFill::make(GradientKind::radial, std::move(stops), 0.0, cx, cy);
}

Ref<Fill> readPicture(const XElement& element, PptxPictureSource* part)
{
    const XElement* blip = aChild(&element, u"blip");
    const auto embed = blip ? blip->relationshipAttr(u"embed") : std::nullopt;
    std::optional<QString> mediaId;
    // Without a picture source no media id can be found, so the fill reads as null and no external
    // link is recorded.
    if (part)
        mediaId = part->pictureFor(viewOf(embed));
    // Links are looked at only once the embedded picture was not found, so a blip that has both a
    // usable embed and a link is read as a normal picture and not recorded.
    if (!mediaId) {
        const bool linked = blip && blip->relationshipAttr(u"link").has_value();
        if (part && (linked || part->isExternalTarget(viewOf(embed))))
            part->recordExternalLink();
        return nullptr;
    }
    const auto mode = aChild(&element, u"tile") ? PictureFillMode::tile : PictureFillMode::stretch;
    // No alphaModFix means fully opaque. Its amount becomes the fill's alpha; the picture's bytes
    // are not touched.
    const double alpha = parseFraction(viewOf(attrOf(aChild(blip, u"alphaModFix"), u"amt"))).value_or(1.0);
    return PictureFill::make(std::move(*mediaId), mode, readSourceRect(aChild(&element, u"srcRect")), alpha);
}

// The model gets one flat colour in place of the pattern. unsupportedEffects reports patternFill
// for the same element, so the loss can be shown.
Ref<Fill> readPattern(const XElement& element, const Ref<ColorValue>& placeholder)
{
    auto foreground = colorOf(aChild(&element, u"fgClr"), placeholder);
    auto background = colorOf(aChild(&element, u"bgClr"), placeholder);
    if (!foreground && !background)
        return nullptr;
    // With one colour readable there is nothing to mix, so it fills the whole area whatever the
    // preset.
    if (!foreground || !background)
        return ColorFill::make(foreground ? std::move(foreground) : std::move(background));
    // A preset the format does not define shows its foreground.
    const PatternShare share = patternCoverage(element.attr(u"prst")).value_or(PatternShare{1, 1});
    return ColorFill::make(patternColor(foreground, background, share));
}

// The style an index picks: 1..999 a fill style, 1001.. a background fill style.
const XElement* fillStyleAt(int64_t index, const PptxStyleLists& styles)
{
    if (index >= 1 && index <= 999) {
        if (static_cast<uint64_t>(index) <= styles.fills.size())
            return styles.fills[static_cast<size_t>(index - 1)];
        return nullptr;
    }
    if (index >= 1001) {
        const auto at = static_cast<uint64_t>(index - 1001);
        if (at < styles.backgroundFills.size())
            return styles.backgroundFills[static_cast<size_t>(at)];
    }
    return nullptr;
}

// A missing or unreadable idx counts as 0. readFillRef and readLineRef take that as an explicit
// none, readEffectRef as nothing stated.
int64_t indexOf(const XElement& ref)
{
    return parseLooseInt(viewOf(ref.attr(u"idx"))).value_or(0);
}

} // namespace

// The lists hold plain pointers into the format scheme's tree, and the picture source as given, so
// both must outlive the lists.
PptxStyleLists PptxStyleLists::fromFormatScheme(const XElement* fmtScheme, PptxPictureSource* part)
{
    PptxStyleLists lists;
    lists.part = part;
    // Takes every element child, whatever its name. The style indexes count positions, so leaving
    // out an element readFill does not know would shift all styles after it.
    const auto allElements = [](const XElement* parent, std::vector<const XElement*>& out) {
        if (!parent)
            return;
        for (const auto& child : parent->childNodes())
            if (const auto* e = child->tryAs<XElement>())
                out.push_back(e);
    };
    allElements(aChild(fmtScheme, u"fillStyleLst"), lists.fills);
    for (const XElement* ln : aChildren(aChild(fmtScheme, u"lnStyleLst"), u"ln"))
        lists.lines.push_back(ln);
    for (const XElement* effect : aChildren(aChild(fmtScheme, u"effectStyleLst"), u"effectStyle"))
        lists.effects.push_back(effect);
    allElements(aChild(fmtScheme, u"bgFillStyleLst"), lists.backgroundFills);
    return lists;
}

// The first match in document order wins. Children of other namespaces are passed over even when
// their local name fits.
const XElement* fillChild(const XElement* element)
{
    if (!element)
        return nullptr;
    for (const auto& child : element->childNodes()) {
        const auto* e = child->tryAs<XElement>();
        if (!e || e->namespaceUri() != PptxNamespaces::a)
            continue;
        if (std::find(kFillNames.begin(), kFillNames.end(), e->localName()) != kFillNames.end())
            return e;
    }
    return nullptr;
}

// Expects the fill element itself; fillOf is the variant for its parent. Null means no usable
// fill, which callers can fill in from elsewhere, while an explicit noFill gives NoFill.
Ref<Fill> readFill(const XElement* element, PptxPictureSource* part, const Ref<Fill>& group,
                   const Ref<ColorValue>& placeholder)
{
    if (!element || element->namespaceUri() != PptxNamespaces::a)
        return nullptr;
    const QStringView name = element->localName();
    if (name == u"noFill")
        return NoFill::instance();
    if (name == u"solidFill") {
        auto color = colorOf(element, placeholder);
        return color ? ColorFill::make(std::move(color)) : nullptr;
    }
    if (name == u"gradFill")
        return readGradient(*element, placeholder);
    if (name == u"blipFill")
        return readPicture(*element, part);
    if (name == u"pattFill")
        return readPattern(*element, placeholder);
    // Hands on the enclosing group's fill as the caller gave it, which is null where there is no
    // group.
    if (name == u"grpFill")
        return group;
    return nullptr;
}

Ref<Fill> fillOf(const XElement* element, PptxPictureSource* part, const Ref<Fill>& group,
                 const Ref<ColorValue>& placeholder)
{
    return readFill(fillChild(element), part, group, placeholder);
}

ImageCrop readSourceRect(const XElement* srcRect)
{
    if (!srcRect)
        return ImageCrop::whole();
    // Each side is cut to 0..100000, so a negative inset, which would reach outside the picture,
    // reads as no crop on that side. An l of 25000 takes a quarter off the left.
    const auto inset = [&](QStringView name) { return std::clamp<int64_t>(percentOr0(srcRect, name), 0, 100000); };
    return ImageCrop::fromInsets(inset(u"l"), inset(u"t"), inset(u"r"), inset(u"b"));
}

// No element gives nullopt, so the end stays unstated. An element without a type, or with an
// unknown one, still gives a head with the default type of ArrowHead.
std::optional<ArrowHead> readArrowHead(const XElement* end)
{
    if (!end)
        return std::nullopt;
    ArrowHead head;
    if (const auto type = end->attr(u"type"))
        head.type = PptxLineNames::valueOf(PptxLineNames::arrows, *type).value_or(head.type);
    head.width = arrowSizeOf(end->attr(u"w"));
    head.length = arrowSizeOf(end->attr(u"len"));
    return head;
}

// Properties the line does not state stay unset. The result is non-null on each path, which
// readLineRef relies on when it reads stroke->fill without a check.
Ref<StrokeProps> readStroke(const XElement* ln, PptxPictureSource* part, const Ref<ColorValue>& placeholder)
{
    if (!ln)
        return StrokeProps::empty();
    StrokeProps stroke;

    if (const XElement* preset = aChild(ln, u"prstDash")) {
        stroke.dash = Dash(dashPresetOf(preset->attr(u"val")));
    } else if (const XElement* custom = aChild(ln, u"custDash")) {
        std::vector<int32_t> segments;
        for (const XElement* ds : aChildren(custom, u"ds")) {
            // Dash length first, then gap, and a missing one is 0, so the list has an even number
            // of entries: d 300000 with sp 100000 adds 300000, 100000.
            for (QStringView name : {QStringView(u"d"), QStringView(u"sp")})
                segments.push_back(static_cast<int32_t>(std::clamp<int64_t>(percentOr0(ds, name), 0, kMaxDashSegment)));
        }
        stroke.dash = segments.empty() ? Dash(DashPreset::solid) : Dash::custom(std::move(segments));
    }

    // A grpFill inside a line has no group fill to stand for.
    stroke.fill = fillOf(ln, part, nullptr, placeholder);
    stroke.width = PptxUnits::positiveCoordinate(viewOf(ln->attr(u"w")));

    // Unlike a dash name, an unknown cap name leaves the property unset.
    if (const auto cap = ln->attr(u"cap"))
        stroke.cap = PptxLineNames::valueOf(PptxLineNames::caps, *cap);

    if (aChild(ln, u"round"))
        stroke.join = LineJoin::round;
    else if (aChild(ln, u"bevel"))
        stroke.join = LineJoin::bevel;
    else if (aChild(ln, u"miter"))
        stroke.join = LineJoin::miter;

    stroke.headEnd = readArrowHead(aChild(ln, u"headEnd"));
    stroke.tailEnd = readArrowHead(aChild(ln, u"tailEnd"));

    const auto align = ln->attr(u"algn");
    if (align == u"in")
        stroke.alignment = StrokeAlign::inside;
    else if (align == u"ctr")
        stroke.alignment = StrokeAlign::center;

    if (stroke.isEmpty())
        return StrokeProps::empty();
    return model::makeRef<StrokeProps>(std::move(stroke));
}

// No effectLst gives null, nothing stated. An effectLst without an outer shadow gives
// OuterShadow::none(), an explicit absence.
Ref<OuterShadow> readShadow(const XElement* effectLst, const Ref<ColorValue>& placeholder)
{
    if (!effectLst)
        return nullptr;
    const XElement* shadow = aChild(effectLst, u"outerShdw");
    if (!shadow)
        return OuterShadow::none();
    const int64_t distance = PptxUnits::positiveCoordinate(viewOf(shadow->attr(u"dist"))).value_or(0);
    const int64_t direction = parseLooseInt(viewOf(shadow->attr(u"dir"))).value_or(0);
    // Directions turn clockwise and y grows downwards, so the plain formulas hold.
    const double radians = static_cast<double>(direction) / 60000.0 * std::numbers::pi / 180.0;
    const auto d = static_cast<double>(distance);
    OuterShadow result;
    result.visible = true;
    result.dx = static_cast<int64_t>(std::round(std::cos(radians) * d));
    result.dy = static_cast<int64_t>(std::round(d * std::sin(radians)));
    // The object must have a colour, so a shadow whose colour cannot be read becomes opaque black.
    result.color = colorOf(shadow, placeholder);
    if (!result.color)
        result.color = FixedColor::make(0x000000, 1.0);
    result.blur = PptxUnits::positiveCoordinate(viewOf(shadow->attr(u"blurRad"))).value_or(0);
    return model::makeRef<OuterShadow>(std::move(result));
}

// alphaModFix is not among the names because readPicture carries it over as the fill's alpha.
bool hasImageEffect(const XElement* blip)
{
    if (!blip)
        return false;
    static const QStringList names = {
        QStringLiteral("duotone"), QStringLiteral("clrChange"),    QStringLiteral("clrRepl"),
        QStringLiteral("biLevel"), QStringLiteral("blur"),         QStringLiteral("tint"),
        QStringLiteral("hsl"),     QStringLiteral("alphaBiLevel"), QStringLiteral("alphaInv"),
        QStringLiteral("fillOverlay"),
    };
    for (const XNodePtr& node : blip->childNodes()) {
        const XElement* child = node->tryAs<XElement>();
        if (child && child->namespaceUri() == PptxNamespaces::a && names.contains(child->localName()))
            return true;
    }
    return false;
}

// The list is not made unique: a glow beside an effectDag gives the glow name twice. Inner and
// preset shadows share one entry.
QStringList unsupportedEffects(const XElement* spPr)
{
    QStringList names;
    if (!spPr)
        return names;
    if (const XElement* effects = aChild(spPr, u"effectLst")) {
        if (aChild(effects, u"glow"))
            names << PptxEffectNames::glow;
        if (aChild(effects, u"reflection"))
            names << PptxEffectNames::reflection;
        if (aChild(effects, u"softEdge"))
            names << PptxEffectNames::softEdge;
        if (aChild(effects, u"innerShdw") || aChild(effects, u"prstShdw"))
            names << PptxEffectNames::innerShadow;
        if (aChild(effects, u"blur"))
            names << PptxEffectNames::blur;
    }
    // An effect graph cannot be told apart cheaply; it is reported as a glow.
    if (aChild(spPr, u"effectDag"))
        names << PptxEffectNames::glow;
    if (aChild(spPr, u"scene3d") || aChild(spPr, u"sp3d"))
        names << PptxEffectNames::extrusion;
    // A pattern is looked for on the shape and on its line, as readStroke flattens a line's
    // pattern too.
    if (aChild(spPr, u"pattFill") || aChild(aChild(spPr, u"ln"), u"pattFill"))
        names << PptxEffectNames::patternFill;
    return names;
}

// A null spPr is allowed and leaves only the opacity. Colours are read without a placeholder here,
// as no style reference is involved.
Ref<AppearanceProps> readAppearance(const XElement* spPr, PptxPictureSource* part, const Ref<Fill>& groupFill,
                                    std::optional<double> opacity)
{
    AppearanceProps appearance;
    appearance.opacity = opacity;
    if (spPr) {
        appearance.fill = fillOf(spPr, part, groupFill);
        appearance.stroke = readStroke(aChild(spPr, u"ln"), part);
        appearance.shadow = readShadow(aChild(spPr, u"effectLst"));
    }
    if (appearance.isEmpty())
        return AppearanceProps::empty();
    return model::makeRef<AppearanceProps>(std::move(appearance));
}

Ref<Fill> readFillRef(const XElement* ref, const PptxStyleLists& styles)
{
    if (!ref)
        return nullptr;
    const int64_t index = indexOf(*ref);
    // These two indexes pick no style and mean an explicit absence of fill, so they must be caught
    // before fillStyleAt, whose null would lead to the colour below.
    if (index == 0 || index == 1000)
        return NoFill::instance();
    auto color = colorOf(ref);
    // Pictures are looked up through the source the lists were built with, not one of the
    // caller's. There is no group, so a grpFill style falls through to the colour.
    if (auto fill = readFill(fillStyleAt(index, styles), styles.part, nullptr, color))
        return fill;
    return color ? ColorFill::make(std::move(color)) : nullptr;
}

Ref<StrokeProps> readLineRef(const XElement* ref, const PptxStyleLists& styles)
{
    if (!ref)
        return StrokeProps::empty();
    const int64_t index = indexOf(*ref);
    // States a line without fill instead of returning the empty value, which would say nothing
    // about the line.
    if (index < 1) {
        StrokeProps none;
        none.fill = NoFill::instance();
        return model::makeRef<StrokeProps>(std::move(none));
    }
    const XElement* ln = nullptr;
    // An index past the list leaves ln null. readStroke then gives the empty value, and the
    // reference's colour alone makes the fill.
    if (static_cast<uint64_t>(index) <= styles.lines.size())
        ln = styles.lines[static_cast<size_t>(index - 1)];
    auto color = colorOf(ref);
    auto stroke = readStroke(ln, styles.part, color);
    if (stroke->fill || !color)
        return stroke;
    StrokeProps filled;
    filled.fill = ColorFill::make(std::move(color));
    // The two do not overlap: filled has nothing but a fill, and stroke came here without one. The
    // style's width, dash and ends are thus kept and gain the reference's colour.
    return StrokeProps::inherit(model::makeRef<StrokeProps>(std::move(filled)), stroke);
}

Ref<OuterShadow> readEffectRef(const XElement* ref, const PptxStyleLists& styles)
{
    if (!ref)
        return nullptr;
    const int64_t index = indexOf(*ref);
    if (index < 1 || static_cast<uint64_t>(index) > styles.effects.size())
        return nullptr;
    auto shadow = readShadow(aChild(styles.effects[static_cast<size_t>(index - 1)], u"effectLst"), colorOf(ref));
    // An explicit none is folded into null, so a reference gives either a visible shadow or
    // nothing.
    if (!shadow || !shadow->visible)
        return nullptr;
    return shadow;
}

// bgPr comes before bgRef when both are there. A reference with idx 1001 takes the first
// background fill style, and its pictures come from styles.part and not from part.
Ref<Fill> readBackground(const XElement* bg, PptxPictureSource* part, const PptxStyleLists& styles)
{
    if (!bg)
        return nullptr;
    if (const XElement* properties = pChild(bg, u"bgPr"))
        return fillOf(properties, part);
    if (const XElement* ref = pChild(bg, u"bgRef"))
        return readFillRef(ref, styles);
    return nullptr;
}

// Opacity stays unset, since nothing is read for it from the style.
Ref<AppearanceProps> readStyleAppearance(const XElement* style, const PptxStyleLists& styles)
{
    if (!style)
        return AppearanceProps::empty();
    AppearanceProps appearance;
    appearance.fill = readFillRef(aChild(style, u"fillRef"), styles);
    appearance.stroke = readLineRef(aChild(style, u"lnRef"), styles);
    appearance.shadow = readEffectRef(aChild(style, u"effectRef"), styles);
    if (appearance.isEmpty())
        return AppearanceProps::empty();
    return model::makeRef<AppearanceProps>(std::move(appearance));
}

// Hashes the key with 32-bit FNV-1a, one step per UTF-16 unit and not per byte. The unsigned
// product wraps by definition, so equal keys give equal names in every run, which Qt's seeded
// qHash would not promise.
QString shapeStyleName(QStringView styleKey)
{
    uint32_t hash = 2166136261u;
    for (const QChar unit : styleKey) {
        hash ^= unit.unicode();
        hash *= 16777619u;
    }
    // Eight hex digits hold any 32-bit value, so to_chars cannot run out of room.
    std::array<char, 8> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), hash, 16).ptr;
    const QString hex = QString::fromLatin1(digits.data(), end - digits.data());
    // to_chars writes no leading zeros; padding to eight digits keeps all names the same length.
    return QStringLiteral("p:style:") + hex.rightJustified(8, u'0');
}

} // namespace pellavo::formats
