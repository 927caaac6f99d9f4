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

namespace pellavo::formats {

namespace {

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

QString defsAngle(double angle)
{
    return OdfUnits::fixed(4, model::normalizeDegrees(90 - angle)) + QStringLiteral("deg");
}

} // namespace

std::optional<model::DashPreset> OdpNamedDefs::presetOf(std::span<const int32_t> pattern)
{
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
    return {400000, 300000};
}

QString OdpNamedDefs::signature(const XElement& element)
{
    QStringList parts;
    for (const XAttribute& a : element.attributes()) {
        if (a.isNamespaceDeclaration() || a.localName() == u"name" || a.localName() == u"display-name")
            continue;
        parts.append(a.localName().toString() + u'=' + a.currentValue().toString());
    }
    std::sort(parts.begin(), parts.end());
    QString out = parts.join(QChar(0x2));
    out += QChar(0x3);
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
    if (m_index.empty()) {
        for (const XNodePtr& node : m_styles->childNodes()) {
            const XElement* e = node->tryAs<XElement>();
            if (!e || e->namespaceUri() != kOdfDrawNs)
                continue;
            if (const auto name = e->odfAttr(kOdfDrawNs, u"name"))
                m_index.try_emplace(e->localName().toString() + QChar(0x1) + signature(*e), *name);
        }
        m_index.emplace(QString(QChar(0x0)), QString());
    }
    XElementPtr element = m_names->element(kOdfDrawNs, localName, attributes, std::move(children));
    QString key = localName.toString() + QChar(0x1) + signature(*element);
    if (const auto found = m_index.find(key); found != m_index.end())
        return found->second;
    const auto taken = [this](const QString& name) {
        for (const XNodePtr& node : m_styles->childNodes())
            if (const XElement* e = node->tryAs<XElement>(); e && e->odfAttr(kOdfDrawNs, u"name") == name)
                return true;
        return false;
    };
    QString name;
    do {
        ++m_counter;
        name = QStringLiteral("Pellavo_20_") + displayPrefix + QString::number(m_counter);
    } while (taken(name));
    attributes.insert(attributes.begin(), {m_names->drawName(u"name"), name});
    std::vector<XNodePtr> kids = element->children();
    for (const XNodePtr& kid : kids)
        element->remove(*kid);
    m_styles->append(m_names->element(kOdfDrawNs, localName, std::move(attributes), std::move(kids)));
    m_index.emplace(std::move(key), name);
    return name;
}

namespace {

QString defsStyle(const model::GradientFill& gradient)
{
    if (gradient.gradientKind != model::GradientKind::radial)
        return QStringLiteral("linear");
    return gradient.elliptical ? QStringLiteral("ellipsoid") : QStringLiteral("radial");
}

} // namespace

std::optional<QString> OdpNamedDefs::gradient(const model::GradientFill& gradient)
{
    const auto& stops = gradient.stops;
    const bool radial = gradient.gradientKind == model::GradientKind::radial;
    const QString first = stops.empty() ? QStringLiteral("#000000") : defsHex(stops.front().color);
    const QString last = stops.empty() ? QStringLiteral("#ffffff") : defsHex(stops.back().color);
    std::vector<XNodePtr> children;
    const bool plainTwo = stops.size() == 2 && stops[0].position == 0 && stops[1].position == 1;
    if (stops.size() >= 2 && !plainTwo) {
        const auto stopElement = [this](double offset, const model::Ref<model::ColorValue>& color) {
            return m_names->element(kOdfLoextNs, u"gradient-stop",
                                    {{m_names->svgName(u"offset"), OdfUnits::fixed(4, offset)},
                                     {m_names->loextName(u"color-type"), QStringLiteral("rgb")},
                                     {m_names->loextName(u"color-value"), defsHex(color)}});
        };
        if (radial)
            for (auto it = stops.rbegin(); it != stops.rend(); ++it)
                children.push_back(stopElement(1 - it->position, it->color));
        else
            for (const auto& stop : stops)
                children.push_back(stopElement(stop.position, stop.color));
    }
    std::vector<std::pair<QString, QString>> attrs;
    attrs.emplace_back(m_names->drawName(u"style"), defsStyle(gradient));
    if (radial) {
        attrs.emplace_back(m_names->drawName(u"cx"), OdfUnits::percentText(gradient.centerX));
        attrs.emplace_back(m_names->drawName(u"cy"), OdfUnits::percentText(gradient.centerY));
    }
    attrs.emplace_back(m_names->drawName(u"start-color"), radial ? last : first);
    attrs.emplace_back(m_names->drawName(u"end-color"), radial ? first : last);
    attrs.emplace_back(m_names->drawName(u"start-intensity"), QStringLiteral("100%"));
    attrs.emplace_back(m_names->drawName(u"end-intensity"), QStringLiteral("100%"));
    if (!radial)
        attrs.emplace_back(m_names->drawName(u"angle"), defsAngle(gradient.angle));
    attrs.emplace_back(m_names->drawName(u"border"), QStringLiteral("0%"));
    return define(u"gradient", QStringLiteral("Gradient_20_"), std::move(attrs), std::move(children));
}

std::optional<QString> OdpNamedDefs::transparency(const model::GradientFill& gradient, double k)
{
    if (gradient.stops.empty())
        return std::nullopt;
    const bool radial = gradient.gradientKind == model::GradientKind::radial;
    const double a = defsAlpha(gradient.stops.front().color) * k;
    const double b = defsAlpha(gradient.stops.back().color) * k;
    std::vector<std::pair<QString, QString>> attrs;
    attrs.emplace_back(m_names->drawName(u"style"), defsStyle(gradient));
    if (radial) {
        attrs.emplace_back(m_names->drawName(u"cx"), OdfUnits::percentText(gradient.centerX));
        attrs.emplace_back(m_names->drawName(u"cy"), OdfUnits::percentText(gradient.centerY));
    }
    attrs.emplace_back(m_names->drawName(u"start"), OdfUnits::percentText(radial ? b : a));
    attrs.emplace_back(m_names->drawName(u"end"), OdfUnits::percentText(radial ? a : b));
    if (!radial)
        attrs.emplace_back(m_names->drawName(u"angle"), defsAngle(gradient.angle));
    attrs.emplace_back(m_names->drawName(u"border"), QStringLiteral("0%"));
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
    const std::vector<int32_t> pattern =
        dash.segments ? *dash.segments : dash.preset ? patternOf(*dash.preset) : std::vector<int32_t>{400000, 300000};
    if (pattern.size() < 2)
        return std::nullopt;
    const size_t pairs = pattern.size() / 2;
    const int32_t a = pattern[0];
    size_t dots1 = 0;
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
