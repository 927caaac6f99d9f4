/*
 * Writes a shape's geometry as a DrawingML custom definition whose coordinates are texts.
 * fromGeometry picks the route: an existing definition is handed back, a plain path goes through
 * fromPathGeometry, and what that declines or cannot take is evaluated to an outline for
 * fromOutline. Both routes turn points into text through commandDefs and integerText, so rounding
 * happens in one place. fromOutline also shares one guide list between the text rectangle and the
 * sites, which Along extends as it names coordinates.
 */
#include "model/shapes/custom_definition.h"

#include "model/base/text_form.h"
#include "model/geometry/affine.h"
#include "model/geometry/angles.h"
#include "model/geometry/path_command.h"
#include "model/geometry/path_data.h"
#include "model/shapes/shape_geometry.h"
#include "model/shapes/shape_outline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellavo::model {

namespace {

// Rounded half away from zero; 0 for NaN and infinity, and held inside the int64
// range so that the conversion is defined.
QString integerText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    const double r = std::round(value);
    // 2^63 itself does not fit int64 but -2^63 does, hence >= for the upper end and a strict < for
    // the lower one. Example: -2.5 rounds to -3.
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    if (r >= kLimit)
        return intText(std::numeric_limits<int64_t>::max());
    if (r < -kLimit)
        return intText(std::numeric_limits<int64_t>::min());
    return intText(static_cast<int64_t>(r));
}

// Flattens points to x, y, x, y, the argument order of a path command: (3, 4.5) gives "3", "5".
QStringList pointArgs(std::initializer_list<Vec2> points)
{
    QStringList args;
    for (const Vec2& p : points)
        args << integerText(p.x) << integerText(p.y);
    return args;
}

std::vector<PathCommandDef> commandDefs(const PathData& path)
{
    std::vector<PathCommandDef> out;
    out.reserve(path.size());
    for (const PathCommandRef& command : path.commands()) {
        switch (command->kind()) {
        case PathCommandKind::moveTo:
            out.push_back({PathCommandDefKind::moveTo, pointArgs({command->as<MoveTo>().point})});
            break;
        case PathCommandKind::lineTo:
            out.push_back({PathCommandDefKind::lineTo, pointArgs({command->as<LineTo>().point})});
            break;
        case PathCommandKind::cubicTo: {
            const auto& c = command->as<CubicTo>();
            out.push_back({PathCommandDefKind::cubicTo, pointArgs({c.control1, c.control2, c.end})});
            break;
        }
        case PathCommandKind::closePath:
            out.push_back(PathCommandDef::close());
            break;
        }
    }
    return out;
}

bool isWhole(double v)
{
    // Infinity equals its own truncation, so the finite test must stay; without it an infinite
    // point would count as whole.
    return std::isfinite(v) && v == std::trunc(v);
}

bool hasWholePoints(const PathData& path)
{
    for (const PathCommandRef& command : path.commands()) {
        switch (command->kind()) {
        case PathCommandKind::moveTo:
        case PathCommandKind::lineTo: {
            const Vec2 p = *command->endPoint();
            if (!isWhole(p.x) || !isWhole(p.y))
                return false;
            break;
        }
        case PathCommandKind::cubicTo: {
            const auto& c = command->as<CubicTo>();
            // Control points count as much as the end point: one fractional handle makes the
            // caller rescale the path, since rounding it in place would bend the curve.
            for (const Vec2& p : {c.control1, c.control2, c.end})
                if (!isWhole(p.x) || !isWhole(p.y))
                    return false;
            break;
        }
        case PathCommandKind::closePath:
            break;
        }
    }
    return true;
}

// Names one coordinate of the text rectangle or of a site: an edge when the value
// lies on it, otherwise a new guide proportional to the side.
class Along {
public:
    // Keeps a reference to the list, so the list must outlive this object.
    Along(std::vector<GuideDef>& guides, double width, double height)
        : m_guides(guides), m_width(width), m_height(height)
    {
    }

    QString x(double v) { return along(v, m_width, u"w", u"l", u"r"); }
    QString y(double v) { return along(v, m_height, u"h", u"t", u"b"); }

private:
    QString along(double v, double size, QStringView axis, QStringView start, QStringView end)
    {
        if (std::fabs(v) < 0.5)
            return start.toString();
        if (std::fabs(v - size) < 0.5)
            return end.toString();
        QString name = QStringLiteral("g") + intText(int64_t(m_guides.size()));
        QString formula = QStringLiteral("*/ ") + axis.toString() + u' ' + integerText(v / size * 100000)
            + QStringLiteral(" 100000");
        m_guides.push_back(GuideDef{name, std::move(formula)});
        return name;
    }

    std::vector<GuideDef>& m_guides;
    double m_width;
    double m_height;
};

} // namespace

Ref<ShapeDefinition> CustomDefinition::fromGeometry(const ShapeGeometry& geometry, int64_t width, int64_t height)
{
    if (geometry.is<OoxmlGeometry>())
        return geometry.as<OoxmlGeometry>().definition;
    // A path that is empty or lacks a leading move gives null here and falls through to the
    // outline.
    if (geometry.is<PathGeometry>())
        if (auto exact = fromPathGeometry(geometry.as<PathGeometry>(), width, height))
            return exact;
    const int64_t w = std::max<int64_t>(width, 1);
    const int64_t h = std::max<int64_t>(height, 1);
    return fromOutline(geometry.outline(double(w), double(h), 0), w, h);
}

Ref<ShapeDefinition> CustomDefinition::fromPathGeometry(const PathGeometry& geometry, int64_t width, int64_t height)
{
    PathData path = geometry.path;
    int64_t w = geometry.width;
    int64_t h = geometry.height;
    // Scaling to the object's size gives fractional points room before they are rounded. Example:
    // in a space 3 wide, at object width 300, x 1.5 becomes 150, whereas rounding in place would
    // give 2. A space side below 1 is divided as 1.
    if (w < 1 || h < 1 || !hasWholePoints(path)) {
        w = std::max<int64_t>(width, 1);
        h = std::max<int64_t>(height, 1);
        const double sx = double(w) / double(std::max<int64_t>(geometry.width, 1));
        const double sy = double(h) / double(std::max<int64_t>(geometry.height, 1));
        path = path.transform(Affine::scale(sx, sy));
    }
    // Emptiness is tested first because front() needs an element.
    if (path.empty() || !path.commands().front()->is<MoveTo>())
        return nullptr;
    ShapeDefinition definition;
    definition.paths.push_back(ShapePathDef{
        w, h, geometry.filled ? PathFillMode::norm : PathFillMode::none, true, commandDefs(path)});
    return makeRef<ShapeDefinition>(std::move(definition));
}

Ref<ShapeDefinition> CustomDefinition::fromOutline(const ShapeOutline& outline, int64_t width, int64_t height)
{
    const int64_t w = std::max<int64_t>(width, 1);
    const int64_t h = std::max<int64_t>(height, 1);
    ShapeDefinition definition;
    for (const OutlinePath& p : outline.paths)
        definition.paths.push_back(ShapePathDef{w, h, p.fillMode, p.stroke, commandDefs(p.path)});

    // Writes into definition.guides by reference, so the definition may be moved away only after
    // the last site is named.
    Along along(definition.guides, double(w), double(h));
    const Box& box = outline.textBox;
    // Evaluated in this order so the guides are numbered l, t, r, b.
    QString l = along.x(box.x);
    QString t = along.y(box.y);
    QString r = along.x(box.x + box.width);
    QString b = along.y(box.y + box.height);
    definition.textRect = TextRectDef{std::move(l), std::move(t), std::move(r), std::move(b)};

    for (const ConnectionSite& site : outline.sites) {
        QString angle = intText(angleUnits(site.angle));
        QString x = along.x(site.position.x);
        QString y = along.y(site.position.y);
        definition.sites.push_back(ConnectionSiteDef{std::move(angle), std::move(x), std::move(y)});
    }
    return makeRef<ShapeDefinition>(std::move(definition));
}

} // namespace pellavo::model
