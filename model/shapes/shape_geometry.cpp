/*
 * Compares, hashes and prints the shape geometries, computes their outlines and reduces them to
 * plain paths. outline asks the kind's rawOutline and falls back to a rectangle when the result is
 * missing, empty or not finite, so callers get something to draw. The static toPathGeometry builds
 * on outline and merges its paths into one with rounded coordinates, while the one of
 * ShapeDefinition reads integer commands directly and evaluates no formula. A preset holds a name
 * and adjust values and looks its definition up by name when needed.
 */
#include "model/shapes/shape_geometry.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"
#include "model/geometry/affine.h"
#include "model/geometry/path_builder.h"
#include "model/shapes/guide_evaluator.h"
#include "model/shapes/odf_shape_evaluator.h"
#include "model/shapes/preset_shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace pellavo::model {

bool ShapeGeometry::operator==(const ShapeGeometry& other) const
{
    if (this == &other)
        return true;
    // The kinds are compared first because each equalsSameKind casts other to its own type without
    // a check.
    return kind() == other.kind() && equalsSameKind(other);
}

size_t PresetGeometry::hash() const
{
    return hashAll(name, adjusts);
}

// Starts from the definition's defaults and lays the shape's own values over them: a default adj
// of 50000 and an own adj of 25000 give 25000. Own names that the definition lacks are kept too. A
// preset with no definition returns just its own values.
AdjustValues PresetGeometry::effectiveAdjusts() const
{
    const Ref<ShapeDefinition> definition = PresetShapes::definition(name);
    if (!definition)
        return adjusts;
    AdjustValues result = definition->adjustDefaults();
    for (const auto& [key, value] : adjusts)
        result[key] = value;
    return result;
}

QString PresetGeometry::toString() const
{
    QString text = QStringLiteral("PresetGeometry(") + name;
    // The map iterates in name order, so equal adjusts print alike, as in
    // "PresetGeometry(roundRect, {adj: 25000})".
    if (!adjusts.empty()) {
        text += QStringLiteral(", {");
        bool first = true;
        for (const auto& [key, value] : adjusts) {
            if (!first)
                text += QStringLiteral(", ");
            first = false;
            text += key + QStringLiteral(": ") + intText(value);
        }
        text += u'}';
    }
    return text + u')';
}

bool PresetGeometry::equalsSameKind(const ShapeGeometry& other) const
{
    return *this == static_cast<const PresetGeometry&>(other);
}

size_t OoxmlGeometry::hash() const
{
    return hashOf(definition);
}

QString OoxmlGeometry::toString() const
{
    return QStringLiteral("OoxmlGeometry(") + (definition ? definition->toString() : QStringLiteral("null")) + u')';
}

bool OoxmlGeometry::equalsSameKind(const ShapeGeometry& other) const
{
    return *this == static_cast<const OoxmlGeometry&>(other);
}

size_t OdfGeometry::hash() const
{
    const Fields& f = fields;
    return hashAll(f.type, f.viewBox, f.modifiers, f.equations, f.enhancedPath, f.textAreas, f.gluePoints,
                   f.stretchX, f.stretchY);
}

QString OdfGeometry::toString() const
{
    return QStringLiteral("OdfGeometry(") + (fields.type ? *fields.type : QStringLiteral("sem tipo"))
        + QStringLiteral(", ") + intText(int64_t(fields.equations.size())) + QStringLiteral(" equações)");
}

bool OdfGeometry::equalsSameKind(const ShapeGeometry& other) const
{
    return *this == static_cast<const OdfGeometry&>(other);
}

size_t PathGeometry::hash() const
{
    return hashAll(width, height, filled, path);
}

QString PathGeometry::toString() const
{
    return QStringLiteral("PathGeometry(") + intText(width) + QStringLiteral(" × ") + intText(height)
        + QStringLiteral(", ") + intText(int64_t(path.size())) + QStringLiteral(" comandos)");
}

bool PathGeometry::equalsSameKind(const ShapeGeometry& other) const
{
    return *this == static_cast<const PathGeometry&>(other);
}


namespace {

// One path with commands is enough; the others may be empty.
bool drawsSomething(const ShapeOutline& outline)
{
    return std::any_of(outline.paths.begin(), outline.paths.end(),
                       [](const OutlinePath& p) { return !p.path.empty(); });
}

} // namespace

ShapeOutline ShapeGeometry::outline(double width, double height, double cornerRadius) const
{
    std::optional<ShapeOutline> raw = rawOutline(width, height, cornerRadius);
    // The order matters: raw must hold a value before it is dereferenced.
    if (raw && drawsSomething(*raw) && raw->isFinite())
        return std::move(*raw);
    return ShapeOutline::rectangle(width, height, 0);
}

std::optional<ShapeOutline> PresetGeometry::rawOutline(double width, double height, double cornerRadius) const
{
    // The radius applies to "rect" alone and only when positive; other presets ignore it and take
    // their outline from the definition.
    if (cornerRadius > 0 && name == u"rect")
        return ShapeOutline::rectangle(width, height, cornerRadius);
    const Ref<ShapeDefinition> definition = PresetShapes::definition(name);
    // An unknown preset name gives no outline here, which outline turns into a plain rectangle.
    if (!definition)
        return std::nullopt;
    return definition->outline(width, height, adjusts);
}

std::optional<ShapeOutline> OoxmlGeometry::rawOutline(double width, double height, double) const
{
    if (!definition)
        return std::nullopt;
    // The formulas are compiled on first use and kept in m_program, so later calls at other sizes
    // only evaluate them. The definition must therefore not change after the first call.
    const auto& program = m_program.get([this] { return detail::compileGuides(*definition); });
    return detail::outlineOf(*program, width, height, {});
}

std::optional<ShapeOutline> OdfGeometry::rawOutline(double width, double height, double) const
{
    return OdfShapeEvaluator::outline(*this, width, height);
}

std::optional<ShapeOutline> PathGeometry::rawOutline(double width, double height, double) const
{
    // Stretches the path from its own size to the requested one: a path 100 wide drawn at 200 gets
    // sx = 2. A stored side below 1 gives scale 1, which avoids dividing by zero. this-> is needed
    // because the parameters hide the members.
    const double sx = this->width >= 1 ? width / double(this->width) : 1;
    const double sy = this->height >= 1 ? height / double(this->height) : 1;
    ShapeOutline outline;
    outline.paths.push_back({path.transform(Affine::scale(sx, sy)), filled ? PathFillMode::norm : PathFillMode::none, true});
    outline.textBox = Box{0, 0, width, height};
    return outline;
}

namespace {

// Half away from zero, at least 1; NaN gives 1 and huge sizes saturate.
int64_t plainSide(double v)
{
    const double r = std::round(v);
    // Written as a negation so that NaN, which fails every comparison, also lands here. 0.4 rounds
    // to 0 and becomes 1; 2.5 becomes 3.
    if (!(r >= 1))
        return 1;
    constexpr double kLimit = 9.2233720368547748e18; // 2^63
    // A double at or above 2^63 does not fit int64_t and converting it would be undefined, so the
    // limit is tested before the cast.
    return r >= kLimit ? std::numeric_limits<int64_t>::max() : int64_t(r);
}

// Stricter than toLongLong, which also takes a plus sign and surrounding blanks: "-5" passes,
// while "+5", " 5" and "5.0" fail. On failure out is left as it was.
bool readInteger(const QString& token, double& out)
{
    bool ok = false;
    const qlonglong v = token.toLongLong(&ok);
    if (!ok || token.startsWith(u'+') || token.trimmed().size() != token.size())
        return false;
    out = double(v);
    return true;
}

} // namespace

// The geometry must not be null. Both sides are first made integers of at least 1, and the outline
// is computed at those rounded sides so that path and stored size agree.
Ref<PathGeometry> ShapeGeometry::toPathGeometry(const Ref<ShapeGeometry>& geometry, double width, double height)
{
    const int64_t w = plainSide(width), h = plainSide(height);
    if (geometry->is<PathGeometry>()) {
        const auto& path = geometry->as<PathGeometry>();
        // A path already at this size is returned as the same object, without rounding its
        // coordinates.
        if (path.width == w && path.height == h)
            return std::static_pointer_cast<const PathGeometry>(geometry);
    }
    const ShapeOutline outline = geometry->outline(double(w), double(h), 0);
    PathCommands commands;
    bool filled = false;
    for (const OutlinePath& p : outline.paths) {
        commands.insert(commands.end(), p.path.commands().begin(), p.path.commands().end());
        // The merged path has a single flag, so one filled path makes the whole result filled.
        filled = filled || p.fillMode != PathFillMode::none;
    }
    // A path geometry keeps its own flag, even where outline fell back to a rectangle.
    if (geometry->is<PathGeometry>())
        filled = geometry->as<PathGeometry>().filled;
    return PathGeometry::make(PathData(std::move(commands)).rounded(), w, h, filled);
}

Ref<PathGeometry> ShapeDefinition::toPathGeometry() const
{
    if (!adjusts.empty() || !guides.empty() || !handles.empty() || !sites.empty() || paths.empty())
        return nullptr;
    // Left and top may be written "0", since they are zero at every size. Right and bottom vary
    // with the size, so only their names qualify.
    if (textRect
        && !((textRect->l == u"l" || textRect->l == u"0") && (textRect->t == u"t" || textRect->t == u"0")
             && textRect->r == u"r" && textRect->b == u"b"))
        return nullptr;
    // The first path sets the size and fill that the others must match, because the result can
    // hold just one of each.
    const ShapePathDef& first = paths.front();
    if (!first.width || !first.height || *first.width <= 0 || *first.height <= 0
        || (first.fill != PathFillMode::norm && first.fill != PathFillMode::none))
        return nullptr;
    PathBuilder builder;
    for (const ShapePathDef& p : paths) {
        if (p.width != first.width || p.height != first.height || p.fill != first.fill || !p.stroke)
            return nullptr;
        for (const PathCommandDef& c : p.commands) {
            std::array<double, 6> v{};
            // Only the first six arguments are stored, which is all v can hold; the loop after
            // this one just checks that the rest are integers too.
            for (qsizetype i = 0; i < c.args.size() && i < 6; ++i)
                if (!readInteger(c.args[i], v[size_t(i)]))
                    return nullptr;
            for (qsizetype i = 6; i < c.args.size(); ++i) {
                double ignored = 0;
                if (!readInteger(c.args[i], ignored))
                    return nullptr;
            }
            const qsizetype n = c.args.size();
            switch (c.kind) {
            case PathCommandDefKind::moveTo:
                if (n != 2)
                    return nullptr;
                builder.moveTo(v[0], v[1]);
                break;
            case PathCommandDefKind::lineTo:
                if (n != 2)
                    return nullptr;
                builder.lineTo(v[0], v[1]);
                break;
            case PathCommandDefKind::cubicTo:
                if (n != 6)
                    return nullptr;
                builder.cubicTo(v[0], v[1], v[2], v[3], v[4], v[5]);
                break;
            // The one kind without a count check: a close with integer arguments is accepted and
            // they are ignored.
            case PathCommandDefKind::close:
                builder.close();
                break;
            // Arcs and quadratics are refused rather than converted, so the caller gets null.
            case PathCommandDefKind::arcTo:
            case PathCommandDefKind::quadTo:
                return nullptr;
            }
        }
    }
    PathData path = builder.build();
    // Paths without commands can leave nothing built, so emptiness is tested before front().
    if (path.empty() || !path.commands().front()->is<MoveTo>())
        return nullptr;
    return PathGeometry::make(std::move(path), *first.width, *first.height, first.fill == PathFillMode::norm);
}

// Tells whether a preset is a connector, and which, from its name alone. The values come from the
// preset's own adjusts, not from the catalogue defaults.
std::optional<std::pair<ConnectorKind, std::vector<int64_t>>> connectorOf(const ShapeGeometry& geometry)
{
    if (!geometry.is<PresetGeometry>())
        return std::nullopt;
    const auto& preset = geometry.as<PresetGeometry>();
    const QString& name = preset.name;
    ConnectorKind kind;
    // The exact lengths allow one digit after the stem: "bentConnector" has 13 characters and
    // "curvedConnector" 15. "bentConnector6" or a longer name is no connector here.
    if (name == u"line" || name == u"straightConnector1")
        kind = ConnectorKind::straight;
    else if (name.size() == 14 && name.startsWith(u"bentConnector") && name.back() >= u'2' && name.back() <= u'5')
        kind = ConnectorKind::elbow;
    else if (name.size() == 16 && name.startsWith(u"curvedConnector") && name.back() >= u'2' && name.back() <= u'5')
        kind = ConnectorKind::curved;
    else
        return std::nullopt;
    const QChar last = name.back();
    // "line" ends in no digit and counts as 2.
    const int n = last.isDigit() ? last.digitValue() : 2;
    std::vector<int64_t> values;
    // With 2 or less there is nothing to adjust. A 3 without own adjusts also returns an empty
    // list, whereas 4 and 5 get their values filled in below.
    if (kind == ConnectorKind::straight || n <= 2 || (n == 3 && preset.adjusts.empty()))
        return std::pair{kind, values};
    // n - 2 values, by name from adj1, with 50000 for a missing one: "bentConnector5" with only
    // adj2 = 30000 gives 50000, 30000, 50000.
    for (int i = 1; i <= n - 2; ++i) {
        const auto it = preset.adjusts.find(QStringLiteral("adj") + intText(i));
        values.push_back(it != preset.adjusts.end() ? it->second : 50000);
    }
    return std::pair{kind, values};
}

} // namespace pellavo::model
