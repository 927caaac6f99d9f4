/*
 * Turns model gradients, image fills, dashes and arrow heads into named ODF definitions under the
 * styles element, and maps dash patterns back to presets. The builders prepare attributes and hand
 * them to define, which looks up a signature in an index and returns the name of an equal
 * definition or appends a new one. Gradients first pass through OdfGradientForm::of, which reduces
 * the stops to two colours, a style, an angle and a border. Both gradient and transparency start
 * from that form, so the colour and the opacity definition of one fill share their geometry. The
 * index is filled at the first define and grows with new definitions; definitions that other code
 * adds later are not reused.
 */
#include "formats/odp/odp_named_defs.h"

#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odf_units.h"
#include "formats/odp/odf_names.h"
#include "formats/xml/xml_copies.h"
#include "model/geometry/angles.h"
#include "model/style/arrow_head.h"
#include "model/style/color.h"
#include "model/style/fill.h"

#include <algorithm>
#include <cmath>

namespace pellavo::formats {

namespace {

// segments alternates dash and gap. count says how many entries are in use; the zeros after them
// are padding and must stay out of comparisons.
struct OdpDashRow {
    model::DashPreset preset;
    int count;
    int32_t segments[6];
};

constexpr OdpDashRow kOdpDashTable[] = {
    {model::DashPreset::dot, 2, {100000, 300000}},
    {model::DashPreset::dash, 2, {400000, 300000}},
    {model::DashPreset::dashDot, 4, {400000, 300000, 100000, 300000}},
    {model::DashPreset::longDash, 2, {800000, 300000}},
    {model::DashPreset::longDashDot, 4, {800000, 300000, 100000, 300000}},
    {model::DashPreset::longDashDotDot, 6, {800000, 300000, 100000, 300000, 100000, 300000}},
    {model::DashPreset::sysDot, 2, {100000, 100000}},
    {model::DashPreset::sysDash, 2, {300000, 100000}},
    {model::DashPreset::sysDashDot, 4, {300000, 100000, 100000, 100000}},
    {model::DashPreset::sysDashDotDot, 6, {300000, 100000, 100000, 100000, 100000, 100000}},
};

// A null colour or one that is not fixed comes out as black here and as fully opaque in defsAlpha,
// which is why callers should resolve colours first.
QString defsHex(const model::Ref<model::ColorValue>& color)
{
    const auto* fixed = color && color->is<model::FixedColor>() ? &color->as<model::FixedColor>() : nullptr;
    return OdfUnits::hexColor(fixed ? uint32_t(fixed->rgb) : 0);
}

double defsAlpha(const model::Ref<model::ColorValue>& color)
{
    const auto* fixed = color && color->is<model::FixedColor>() ? &color->as<model::FixedColor>() : nullptr;
    return fixed ? fixed->alpha : 1.0;
}

// ODF and the model differ in both zero direction and turning sense, hence the subtraction: a
// model angle of 30 becomes 60, and 120 becomes -30 before it is normalised.
QString defsAngle(double angle)
{
    return OdfUnits::fixed(4, model::normalizeDegrees(90 - angle)) + QStringLiteral("deg");
}

} // namespace

std::optional<model::DashPreset> OdpNamedDefs::presetOf(std::span<const int32_t> pattern)
{
    // The comparison covers the length too, so 400000, 300000 matches dash and not dashDot, which
    // merely begins the same way.
    for (const OdpDashRow& row : kOdpDashTable)
        if (std::equal(pattern.begin(), pattern.end(), row.segments, row.segments + row.count))
            return row.preset;
    return std::nullopt;
}

std::vector<int32_t> OdpNamedDefs::patternOf(model::DashPreset preset)
{
    for (const OdpDashRow& row : kOdpDashTable)
        if (row.preset == preset)
            return {row.segments, row.segments + row.count};
    // These are the numbers of the dash preset, so a solid line sent through patternOf and
    // presetOf comes back as dash.
    return {400000, 300000};
}

QString OdpNamedDefs::signature(const XElement& element)
{
    QStringList parts;
    for (const XAttribute& a : element.attributes()) {
        // Names must stay out, or two equal definitions under different names would not match.
        if (a.isNamespaceDeclaration() || a.localName() == u"name" || a.localName() == u"display-name")
            continue;
        parts.append(a.localName().toString() + u'=' + a.currentValue().toString());
    }
    // Sorting makes the attribute order irrelevant, so border before style and style before border
    // give the same text.
    std::sort(parts.begin(), parts.end());
    // XML 1.0 allows neither U+0002 nor U+0003 in a document, so these separators cannot be
    // confused with parsed attribute text.
    QString out = parts.join(QChar(0x2));
    out += QChar(0x3);
    // Child elements count in document order, since the order of gradient stops matters. Text
    // between them is ignored.
    for (const XNodePtr& node : element.childNodes())
        if (const XElement* child = node->tryAs<XElement>())
            out += XmlCopies::canonical(*child);
    return out;
}

std::optional<QString> OdpNamedDefs::define(QStringView localName, const QString& displayPrefix,
                                            std::vector<std::pair<QString, QString>> attributes,
                                            std::vector<XNodePtr> children)
{
    if (!m_styles) {
        if (missingStyles)
            missingStyles();
        return std::nullopt;
    }
    // Built at the first call that has a styles element. When two existing definitions are equal,
    // try_emplace keeps the name of the earlier one; a definition without draw:name cannot be
    // referred to and is left out.
    if (m_index.empty()) {
        for (const XNodePtr& node : m_styles->childNodes()) {
            const XElement* e = node->tryAs<XElement>();
            if (!e || e->namespaceUri() != kOdfDrawNs)
                continue;
            if (const auto name = e->odfAttr(kOdfDrawNs, u"name"))
                m_index.try_emplace(e->localName().toString() + QChar(0x1) + signature(*e), *name);
        }
        // Marks the index as built even if the styles element holds no definitions. Real keys
        // contain U+0001, so this one cannot clash with them.
        m_index.emplace(QString(QChar(0x0)), QString());
    }
    // A nameless trial element, needed for its signature and not put into the document. attributes
    // is copied here because the final element needs it again below.
    XElementPtr element = m_names->element(kOdfDrawNs, localName, attributes, std::move(children));
    QString key = localName.toString() + QChar(0x1) + signature(*element);
    if (const auto found = m_index.find(key); found != m_index.end())
        return found->second;
    // Checks the live children, whatever their kind, so a new name also avoids names that the
    // index does not hold.
    const auto taken = [this](const QString& name) {
        for (const XNodePtr& node : m_styles->childNodes())
            if (const XElement* e = node->tryAs<XElement>(); e && e->odfAttr(kOdfDrawNs, u"name") == name)
                return true;
        return false;
    };
    QString name;
    // One counter serves all kinds of definition: after "Pellavo_20_Gradient_20_1" the next new
    // dash is tried as "Pellavo_20_Dash_20_2".
    do {
        ++m_counter;
        name = QStringLiteral("Pellavo_20_") + displayPrefix + QString::number(m_counter);
    } while (taken(name));
    attributes.insert(attributes.begin(), {m_names->drawName(u"name"), name});
    // The children are taken off the trial element before they go to the final one, so that they
    // do not belong to two parents. The loop runs over a separate vector because remove changes
    // the element's own list.
    std::vector<XNodePtr> kids = element->children();
    for (const XNodePtr& kid : kids)
        element->remove(*kid);
    m_styles->append(m_names->element(kOdfDrawNs, localName, std::move(attributes), std::move(kids)));
    m_index.emplace(std::move(key), name);
    return name;
}

OdfGradientForm OdfGradientForm::of(const model::GradientFill& gradient)
{
    const bool radial = gradient.gradientKind == model::GradientKind::radial;
    OdfGradientForm form;
    form.style = !radial ? QStringLiteral("linear")
                         : gradient.elliptical ? QStringLiteral("ellipsoid") : QStringLiteral("radial");
    form.angle = gradient.angle;
    std::vector<model::ColorStop> sorted = gradient.stops;
    // The sort must be stable: two stops at the same position form a hard colour edge, and their
    // order says which colour lies on which side.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const model::ColorStop& a, const model::ColorStop& b) { return a.position < b.position; });
    // Without stops the form is black to white. transparency returns earlier for such a gradient
    // and writes nothing.
    if (sorted.empty()) {
        form.start = {0, model::FixedColor::make(0x000000)};
        form.end = {1, model::FixedColor::make(0xffffff)};
        return form;
    }
    // Alpha counts as well, so a gradient of one colour that fades out still has two different
    // ends for transparency to use.
    const auto same = [](const model::ColorStop& a, const model::ColorStop& b) {
        return defsHex(a.color) == defsHex(b.color) && std::abs(defsAlpha(a.color) - defsAlpha(b.color)) < 0.0005;
    };
    // A stretch of neighbouring stops with equal colour, from its first to its last position.
    struct Run {
        model::ColorStop stop;
        double from;
        double to;
    };
    std::vector<Run> runs;
    // Red at 0, red at 0.2 and blue at 1 become two runs: red from 0 to 0.2 and blue from 1 to 1.
    for (const model::ColorStop& stop : sorted) {
        const double at = std::clamp(stop.position, 0.0, 1.0);
        if (!runs.empty() && same(runs.back().stop, stop))
            runs.back().to = at;
        else
            runs.push_back(Run{stop, at, at});
    }
    // Positions in ODF's direction: from the border's side.
    bool reversed = radial; // ODF starts a radial gradient at its rim, the model at its centre
    // One colour throughout: both ends are equal, and border and stops keep their empty defaults.
    if (runs.size() == 1) {
        form.start = form.end = runs.front().stop;
        return form;
    }
    // Axial needs equal outer colours, a middle run centred on 0.5 and outer parts of like width,
    // each within 0.05. Red up to 0.2, blue at 0.5 and red from 0.8 give blue as start, red as end
    // and a border of 0.2 + 0.2 = 0.4.
    if (!radial && runs.size() == 3 && same(runs[0].stop, runs[2].stop)
        && std::abs((runs[1].from + runs[1].to) / 2 - 0.5) <= 0.05
        && std::abs(runs[0].to - (1 - runs[2].from)) <= 0.05) {
        form.style = QStringLiteral("axial");
        form.start = runs[1].stop;
        form.end = runs[0].stop;
        form.border = std::clamp(runs[0].to + (1 - runs[2].from), 0.0, 0.99);
        return form;
    }
    const double lead = runs.front().to;
    const double trail = 1 - runs.back().from;
    // The border lies on the start side, so the longer constant part has to come first. Red at 0
    // and blue from 0.7 to 1 give lead 0 and trail 0.3: the gradient turns by 180 degrees, starts
    // with blue and has a border of 0.3.
    if (!radial && trail > lead) {
        reversed = true;
        form.angle = model::normalizeDegrees(gradient.angle + 180);
    }
    form.start = reversed ? runs.back().stop : runs.front().stop;
    form.end = reversed ? runs.front().stop : runs.back().stop;
    // The cap at 0.99 keeps the divisor 1 - border in put above zero.
    form.border = std::clamp(reversed ? trail : lead, 0.0, 0.99);
    std::vector<model::ColorStop> odf;
    // Maps a model position to an offset in the part the border leaves. In the turned example with
    // border 0.3, red at 0 gives (1 - 0.3) / 0.7 = 1 and blue at 0.7 gives 0. Rounding to six
    // decimals lets the exact comparisons further down work.
    const auto put = [&](double position, const model::ColorStop& stop) {
        const double along = reversed ? 1 - position : position;
        const double offset = std::clamp((along - form.border) / (1 - form.border), 0.0, 1.0);
        odf.push_back(model::ColorStop{std::round(offset * 1e6) / 1e6, stop.color});
    };
    for (const Run& run : runs) {
        put(run.from, run.stop);
        if (run.to != run.from)
            put(run.to, run.stop);
    }
    // A turned gradient was filled with falling offsets; reversing puts them back in rising order.
    if (reversed)
        std::reverse(odf.begin(), odf.end());
    std::vector<model::ColorStop> kept;
    for (const model::ColorStop& stop : odf)
        if (kept.empty() || kept.back().position != stop.position || !same(kept.back(), stop))
            kept.push_back(stop);
    // Stops inside the border say nothing the border does not.
    while (kept.size() > 2 && kept[0].position == 0 && kept[1].position == 0 && same(kept[0], kept[1]))
        kept.erase(kept.begin());
    // Two stops at 0 and 1 repeat start and end, so they are dropped. Red at 0, green at 0.5 and
    // blue at 1 keep all three stops.
    const bool plainTwo = kept.size() == 2 && kept[0].position == 0 && kept[1].position == 1;
    if (!plainTwo)
        form.stops = std::move(kept);
    return form;
}

std::optional<QString> OdpNamedDefs::gradient(const model::GradientFill& gradient)
{
    const OdfGradientForm form = OdfGradientForm::of(gradient);
    const bool radial = gradient.gradientKind == model::GradientKind::radial;
    std::vector<XNodePtr> children;
    // The stops are written in addition to start-color and end-color, so a reader that ignores the
    // child elements still finds a two-colour gradient.
    for (const model::ColorStop& stop : form.stops)
        children.push_back(m_names->element(kOdfLoextNs, u"gradient-stop",
                                            {{m_names->svgName(u"offset"), OdfUnits::fixed(4, stop.position)},
                                             {m_names->loextName(u"color-type"), QStringLiteral("rgb")},
                                             {m_names->loextName(u"color-value"), defsHex(stop.color)}}));
    std::vector<std::pair<QString, QString>> attrs;
    attrs.emplace_back(m_names->drawName(u"style"), form.style);
    if (radial) {
        attrs.emplace_back(m_names->drawName(u"cx"), OdfUnits::percentText(gradient.centerX));
        attrs.emplace_back(m_names->drawName(u"cy"), OdfUnits::percentText(gradient.centerY));
    }
    attrs.emplace_back(m_names->drawName(u"start-color"), defsHex(form.start.color));
    attrs.emplace_back(m_names->drawName(u"end-color"), defsHex(form.end.color));
    attrs.emplace_back(m_names->drawName(u"start-intensity"), QStringLiteral("100%"));
    attrs.emplace_back(m_names->drawName(u"end-intensity"), QStringLiteral("100%"));
    if (!radial)
        attrs.emplace_back(m_names->drawName(u"angle"), defsAngle(form.angle));
    attrs.emplace_back(m_names->drawName(u"border"), OdfUnits::percentText(form.border));
    return define(u"gradient", QStringLiteral("Gradient_20_"), std::move(attrs), std::move(children));
}

std::optional<QString> OdpNamedDefs::transparency(const model::GradientFill& gradient, double k)
{
    // Returns before define, so missingStyles is not called in this case.
    if (gradient.stops.empty())
        return std::nullopt;
    const OdfGradientForm form = OdfGradientForm::of(gradient);
    const bool radial = gradient.gradientKind == model::GradientKind::radial;
    std::vector<std::pair<QString, QString>> attrs;
    attrs.emplace_back(m_names->drawName(u"style"), form.style);
    if (radial) {
        attrs.emplace_back(m_names->drawName(u"cx"), OdfUnits::percentText(gradient.centerX));
        attrs.emplace_back(m_names->drawName(u"cy"), OdfUnits::percentText(gradient.centerY));
    }
    // k scales the alpha of both ends: alpha 0.5 with k 0.8 is written as 0.4. The stops between
    // the ends are not written.
    attrs.emplace_back(m_names->drawName(u"start"), OdfUnits::percentText(defsAlpha(form.start.color) * k));
    attrs.emplace_back(m_names->drawName(u"end"), OdfUnits::percentText(defsAlpha(form.end.color) * k));
    if (!radial)
        attrs.emplace_back(m_names->drawName(u"angle"), defsAngle(form.angle));
    attrs.emplace_back(m_names->drawName(u"border"), OdfUnits::percentText(form.border));
    return define(u"opacity", QStringLiteral("Transparency_20_"), std::move(attrs));
}

std::optional<QString> OdpNamedDefs::fillImage(const QString& path)
{
    return define(u"fill-image", QStringLiteral("Bitmap_20_"),
                  {{m_names->xlinkName(u"href"), path},
                   {m_names->xlinkName(u"type"), QStringLiteral("simple")},
                   {m_names->xlinkName(u"show"), QStringLiteral("embed")},
                   {m_names->xlinkName(u"actuate"), QStringLiteral("onLoad")}});
}

std::optional<QString> OdpNamedDefs::dash(const model::Dash& dash)
{
    // Explicit segments win over a preset; with neither, the dash pattern is used.
    const std::vector<int32_t> pattern =
        dash.segments ? *dash.segments : dash.preset ? patternOf(*dash.preset) : std::vector<int32_t>{400000, 300000};
    if (pattern.size() < 2)
        return std::nullopt;
    // A last entry without a gap after it is ignored by this division.
    const size_t pairs = pattern.size() / 2;
    const int32_t a = pattern[0];
    size_t dots1 = 0;
    // ODF describes a dash as up to two groups of equal strokes with one common distance.
    // longDashDotDot gives one stroke of ratio 8, then two of ratio 1. A third stroke length has
    // no place and is left out, and the distance comes from the first gap.
    while (dots1 < pairs && pattern[2 * dots1] == a)
        ++dots1;
    std::vector<std::pair<QString, QString>> attrs;
    attrs.emplace_back(m_names->drawName(u"style"), QStringLiteral("rect"));
    attrs.emplace_back(m_names->drawName(u"dots1"), QString::number(qsizetype(dots1)));
    attrs.emplace_back(m_names->drawName(u"dots1-length"), OdfUnits::percentText(a / 100000.0));
    if (dots1 < pairs) {
        const int32_t d = pattern[2 * dots1];
        size_t dots2 = 0;
        while (dots1 + dots2 < pairs && pattern[2 * (dots1 + dots2)] == d)
            ++dots2;
        attrs.emplace_back(m_names->drawName(u"dots2"), QString::number(qsizetype(dots2)));
        attrs.emplace_back(m_names->drawName(u"dots2-length"), OdfUnits::percentText(d / 100000.0));
    }
    attrs.emplace_back(m_names->drawName(u"distance"), OdfUnits::percentText(pattern[1] / 100000.0));
    return define(u"stroke-dash", QStringLiteral("Dash_20_"), std::move(attrs));
}

std::optional<QString> OdpNamedDefs::marker(const model::ArrowHead& head)
{
    struct Row {
        const char* name;
        const char* viewBox;
        const char* d;
    };
    static const Row oval{"Circle", "0 0 1131 1131",
                          "M462 1118l-102-29-102-51-93-72-72-93-51-102-29-102-13-105 13-102 29-106 51-102 72-89 93-72 "
                          "102-50 102-34 106-9 101 9 106 34 98 50 93 72 72 89 51 102 29 106 13 102-13 105-29 102-51 "
                          "102-72 93-93 72-98 51-106 29-101 13z"};
    static const Row diamond{"Diamond", "0 0 1131 1131", "M0 564l564 567 567-567-567-564z"};
    static const Row open{"Line_20_Arrow", "0 0 1122 2243", "M17 2243l-17-26 569-1994 553 1986-28 18-530-1582z"};
    static const Row stealth{"Arrow_20_concave", "0 0 1131 1580",
                             "M1013 1491l118 89-567-1580-564 1580 114-85 136-68 148-46 161-17 161 13 153 46z"};
    static const Row triangle{"Arrow", "0 0 20 30", "M10 0l10 30h-20z"};
    // Any type not named here gets the triangle. The head's type is all that is read, so heads of
    // one type share a single definition.
    const Row& row = head.type == model::ArrowType::oval      ? oval
                     : head.type == model::ArrowType::diamond ? diamond
                     : head.type == model::ArrowType::open    ? open
                     : head.type == model::ArrowType::stealth ? stealth
                                                              : triangle;
    return define(u"marker", QStringLiteral("Marker_20_") + QLatin1String(row.name),
                  {{m_names->svgName(u"viewBox"), QLatin1String(row.viewBox)},
                   {m_names->svgName(u"d"), QLatin1String(row.d)}});
}

} // namespace pellavo::formats
