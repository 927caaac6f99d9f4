#include "model/shapes/shape_geometry.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"

namespace pellavo::model {

bool ShapeGeometry::operator==(const ShapeGeometry& other) const
{
    if (this == &other)
        return true;
    return kind() == other.kind() && equalsSameKind(other);
}

size_t PresetGeometry::hash() const
{
    return hashAll(name, adjusts);
}

QString PresetGeometry::toString() const
{
    QString text = QStringLiteral("PresetGeometry(") + name;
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

} // namespace pellavo::model
