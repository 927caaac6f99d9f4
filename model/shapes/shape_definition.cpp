#include "model/shapes/shape_definition.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"
#include "model/base/enum_names.h"

#include <array>

namespace pellavo::model {

namespace {

constexpr std::array<const char*, 6> kFillModeNames{"norm", "none", "lighten", "lightenLess", "darken", "darkenLess"};
constexpr std::array<const char*, 6> kCommandKindNames{"moveTo", "lineTo", "arcTo", "quadTo", "cubicTo", "close"};

QString optionalToken(const std::optional<QString>& token)
{
    return token ? *token : QStringLiteral("-");
}

} // namespace

QString pathFillModeName(PathFillMode mode)
{
    return detail::enumName(kFillModeNames, mode);
}

QString toString(PathFillMode mode)
{
    return detail::enumText("PathFillMode", kFillModeNames, mode);
}

std::optional<PathFillMode> pathFillModeFromName(QStringView name)
{
    return detail::enumFromName<PathFillMode>(kFillModeNames, name);
}

QString pathCommandDefKindName(PathCommandDefKind kind)
{
    return detail::enumName(kCommandKindNames, kind);
}

QString toString(PathCommandDefKind kind)
{
    return detail::enumText("PathCommandDefKind", kCommandKindNames, kind);
}

size_t GuideDef::hash() const
{
    return hashAll(name, formula);
}

QString GuideDef::toString() const
{
    return name + QStringLiteral(" = ") + formula;
}

size_t AdjustHandleDef::hash() const
{
    return hashAll(polar, ref1, min1, max1, ref2, min2, max2, x, y);
}

QString AdjustHandleDef::toString() const
{
    const QStringList parts{polar ? QStringLiteral("P") : QStringLiteral("X"),
                            optionalToken(ref1), optionalToken(min1), optionalToken(max1),
                            optionalToken(ref2), optionalToken(min2), optionalToken(max2),
                            x, y};
    return QStringLiteral("AdjustHandleDef(") + parts.join(QStringLiteral(", ")) + u')';
}

size_t ConnectionSiteDef::hash() const
{
    return hashAll(angle, x, y);
}

QString ConnectionSiteDef::toString() const
{
    return QStringLiteral("ConnectionSiteDef(") + angle + QStringLiteral(", ") + x + QStringLiteral(", ") + y + u')';
}

size_t TextRectDef::hash() const
{
    return hashAll(l, t, r, b);
}

QString TextRectDef::toString() const
{
    return QStringLiteral("TextRectDef(") + l + QStringLiteral(", ") + t + QStringLiteral(", ") + r
        + QStringLiteral(", ") + b + u')';
}

const PathCommandDef& PathCommandDef::close()
{
    static const PathCommandDef instance{PathCommandDefKind::close, {}};
    return instance;
}

size_t PathCommandDef::hash() const
{
    return hashAll(kind, args);
}

QString PathCommandDef::toString() const
{
    return pathCommandDefKindName(kind) + u' ' + args.join(u' ');
}

size_t ShapePathDef::hash() const
{
    return hashAll(width, height, fill, stroke, commands);
}

QString ShapePathDef::toString() const
{
    const auto size = [](const std::optional<int64_t>& v) { return v ? intText(*v) : QStringLiteral("-"); };
    return QStringLiteral("ShapePathDef(") + size(width) + QStringLiteral(" × ") + size(height)
        + QStringLiteral(", ") + pathFillModeName(fill) + QStringLiteral(", ")
        + (stroke ? QStringLiteral("stroke") : QStringLiteral("noStroke")) + QStringLiteral(", ")
        + intText(int64_t(commands.size())) + QStringLiteral(" comandos)");
}

bool ShapeDefinition::operator==(const ShapeDefinition& other) const
{
    if (this == &other)
        return true;
    return textRect == other.textRect && adjusts == other.adjusts && guides == other.guides
        && handles == other.handles && sites == other.sites && paths == other.paths;
}

size_t ShapeDefinition::hash() const
{
    return hashAll(adjusts, guides, handles, sites, textRect, paths);
}

QString ShapeDefinition::toString() const
{
    return QStringLiteral("ShapeDefinition(") + intText(int64_t(adjusts.size())) + QStringLiteral(" ajustes, ")
        + intText(int64_t(guides.size())) + QStringLiteral(" guias, ") + intText(int64_t(paths.size()))
        + QStringLiteral(" caminhos)");
}

} // namespace pellavo::model
