// The stored form of a shape or of a picture's mask.
//
// A ShapeGeometry is one of exactly four kinds: a catalogue preset with adjust
// values, a DrawingML custom definition, the texts of an ODF enhanced geometry, or
// a plain path in its own integer coordinate space. Geometries are immutable and
// shared as Ref<ShapeGeometry>. ShapeGeometry::outline turns any of them into a
// ShapeOutline at a size and never fails: whatever cannot be drawn (an unknown
// preset, an empty view box, an empty or non-finite result) becomes the rectangle
// of that size.
#pragma once

#include "model/base/once_memo.h"
#include "model/base/ref.h"
#include "model/geometry/path_data.h"
#include "model/shapes/connector_kind.h"
#include "model/shapes/shape_definition.h"
#include "model/shapes/shape_outline.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace pellavo::model {

class ShapeGeometry {
public:
    enum class Kind : uint8_t { preset, ooxml, odf, path };

    virtual ~ShapeGeometry() = default;
    ShapeGeometry(const ShapeGeometry&) = delete;
    ShapeGeometry& operator=(const ShapeGeometry&) = delete;

    [[nodiscard]] virtual Kind kind() const = 0;

    template <class T>
    [[nodiscard]] bool is() const { return kind() == T::kKind; }

    // Checked downcast; throws std::logic_error on a kind mismatch.
    template <class T>
    [[nodiscard]] const T& as() const
    {
        if (kind() != T::kKind)
            throw std::logic_error("shape geometry kind mismatch");
        return static_cast<const T&>(*this);
    }

    // The outline at width x height: the raw outline when there is one with at least
    // one drawn command and only finite numbers, otherwise the plain rectangle of
    // that size with its four sites. cornerRadius rounds the preset "rect" only.
    [[nodiscard]] ShapeOutline outline(double width, double height, double cornerRadius = 0) const;
    // The outline of this kind as evaluated, without fallbacks; none for an unknown
    // preset.
    [[nodiscard]] virtual std::optional<ShapeOutline> rawOutline(double width, double height,
                                                                 double cornerRadius = 0) const = 0;
    // The geometry as an editable plain path at the size rounded half away from zero
    // (at least 1 x 1): a PathGeometry of exactly that size comes back as the same
    // object; anything else is its outline with every path joined into one and every
    // coordinate rounded, filled when any path is. geometry must not be null.
    [[nodiscard]] static Ref<PathGeometry> toPathGeometry(const Ref<ShapeGeometry>& geometry, double width,
                                                         double height);

    // Same object, or same kind and equal fields (each kind says which).
    [[nodiscard]] bool operator==(const ShapeGeometry& other) const;
    [[nodiscard]] virtual size_t hash() const = 0;
    [[nodiscard]] virtual QString toString() const = 0;

protected:
    ShapeGeometry() = default;
    // other is of this kind.
    [[nodiscard]] virtual bool equalsSameKind(const ShapeGeometry& other) const = 0;
};

using ShapeGeometryRef = Ref<ShapeGeometry>;

// Equality of two possibly absent geometries, by value.
[[nodiscard]] inline bool geometryEquals(const Ref<ShapeGeometry>& a, const Ref<ShapeGeometry>& b)
{
    return refEquals(a, b);
}

// Adjust values by name ("adj", "adj1", ...); empty means the preset's defaults.
using PresetAdjusts = AdjustValues;

// A shape of the built-in catalogue by name.
class PresetGeometry final : public ShapeGeometry {
public:
    static constexpr Kind kKind = Kind::preset;

    explicit PresetGeometry(QString name, PresetAdjusts adjusts = {})
        : name(std::move(name)), adjusts(std::move(adjusts))
    {
    }
    [[nodiscard]] static Ref<PresetGeometry> make(QString name, PresetAdjusts adjusts = {})
    {
        return makeRef<PresetGeometry>(std::move(name), std::move(adjusts));
    }

    const QString name;
    const PresetAdjusts adjusts;

    [[nodiscard]] Kind kind() const override { return kKind; }
    // "rect" with a corner radius above 0 is the rounded rectangle; otherwise the
    // catalogue definition with the adjust values as overrides; none when the name
    // is not in the catalogue.
    [[nodiscard]] std::optional<ShapeOutline> rawOutline(double width, double height,
                                                         double cornerRadius = 0) const override;
    // The catalogue's default adjust values with this geometry's own values in
    // their place (an own name the preset lacks is added); only the own values
    // for a name the catalogue lacks. Parses the preset once per process.
    [[nodiscard]] AdjustValues effectiveAdjusts() const;
    // Name and adjust map (same keys, same values).
    bool operator==(const PresetGeometry& o) const { return name == o.name && adjusts == o.adjusts; }
    [[nodiscard]] size_t hash() const override;
    // "PresetGeometry(rect)", "PresetGeometry(bentConnector3, {adj1: 30000})"; the map
    // in key order.
    [[nodiscard]] QString toString() const override;

protected:
    [[nodiscard]] bool equalsSameKind(const ShapeGeometry& other) const override;
};

// A DrawingML custom geometry that is not a plain path.
class OoxmlGeometry final : public ShapeGeometry {
public:
    static constexpr Kind kKind = Kind::ooxml;

    // definition must not be null.
    explicit OoxmlGeometry(Ref<ShapeDefinition> definition) : definition(std::move(definition)) {}
    [[nodiscard]] static Ref<OoxmlGeometry> make(Ref<ShapeDefinition> definition)
    {
        return makeRef<OoxmlGeometry>(std::move(definition));
    }

    const Ref<ShapeDefinition> definition;

    [[nodiscard]] Kind kind() const override { return kKind; }
    // The definition without adjust overrides; compiled once per geometry value.
    [[nodiscard]] std::optional<ShapeOutline> rawOutline(double width, double height,
                                                         double cornerRadius = 0) const override;
    bool operator==(const OoxmlGeometry& o) const { return refEquals(definition, o.definition); }
    // The definition's hash alone.
    [[nodiscard]] size_t hash() const override;
    // "OoxmlGeometry(ShapeDefinition(0 ajustes, 0 guias, 1 caminhos))"
    [[nodiscard]] QString toString() const override;

protected:
    [[nodiscard]] bool equalsSameKind(const ShapeGeometry& other) const override;

private:
    OnceMemo<std::shared_ptr<const detail::GuideProgram>> m_program;
};

// The texts of an ODF enhanced geometry, kept as read.
class OdfGeometry final : public ShapeGeometry {
public:
    static constexpr Kind kKind = Kind::odf;

    struct Fields {
        std::optional<QString> type = std::nullopt;          // the custom shape's type
        QString viewBox = QStringLiteral("0 0 21600 21600"); // the file's, else this
        QString modifiers = {};                              // empty when none
        std::vector<GuideDef> equations = {};                // name and formula
        QString enhancedPath = {};                           // empty when none
        std::optional<QString> textAreas = std::nullopt;
        std::optional<QString> gluePoints = std::nullopt;
        std::optional<int64_t> stretchX = std::nullopt;
        std::optional<int64_t> stretchY = std::nullopt;

        bool operator==(const Fields&) const = default;
    };

    explicit OdfGeometry(Fields fields) : fields(std::move(fields)) {}
    [[nodiscard]] static Ref<OdfGeometry> make(Fields fields) { return makeRef<OdfGeometry>(std::move(fields)); }

    const Fields fields;

    [[nodiscard]] const std::optional<QString>& type() const { return fields.type; }
    [[nodiscard]] const QString& viewBox() const { return fields.viewBox; }
    [[nodiscard]] const QString& modifiers() const { return fields.modifiers; }
    [[nodiscard]] const std::vector<GuideDef>& equations() const { return fields.equations; }
    [[nodiscard]] const QString& enhancedPath() const { return fields.enhancedPath; }
    [[nodiscard]] const std::optional<QString>& textAreas() const { return fields.textAreas; }
    [[nodiscard]] const std::optional<QString>& gluePoints() const { return fields.gluePoints; }
    [[nodiscard]] std::optional<int64_t> stretchX() const { return fields.stretchX; }
    [[nodiscard]] std::optional<int64_t> stretchY() const { return fields.stretchY; }

    [[nodiscard]] Kind kind() const override { return kKind; }
    // The enhanced geometry's own outline (OdfShapeEvaluator::outline); without
    // paths for an empty view box.
    [[nodiscard]] std::optional<ShapeOutline> rawOutline(double width, double height,
                                                         double cornerRadius = 0) const override;
    bool operator==(const OdfGeometry& o) const { return fields == o.fields; }
    [[nodiscard]] size_t hash() const override;
    // "OdfGeometry(mso-spt100, 3 equações)", "OdfGeometry(sem tipo, 0 equações)"
    [[nodiscard]] QString toString() const override;

protected:
    [[nodiscard]] bool equalsSameKind(const ShapeGeometry& other) const override;
};

// A plain path in a width × height coordinate space, stretched to the shape's size.
class PathGeometry final : public ShapeGeometry {
public:
    static constexpr Kind kKind = Kind::path;

    // width and height are at least 1 when made by the program; smaller stored sizes
    // are drawn unscaled rather than refused.
    PathGeometry(PathData path, int64_t width, int64_t height, bool filled)
        : path(std::move(path)), width(width), height(height), filled(filled)
    {
    }
    [[nodiscard]] static Ref<PathGeometry> make(PathData path, int64_t width, int64_t height, bool filled = true)
    {
        return makeRef<PathGeometry>(std::move(path), width, height, filled);
    }

    const PathData path;
    const int64_t width;
    const int64_t height;
    const bool filled; // fill mode norm when set, none otherwise

    [[nodiscard]] Kind kind() const override { return kKind; }
    // The path stretched to width x height (a stored side below 1 is not scaled),
    // filled when the flag says so, stroked; the whole box as text box; no sites.
    [[nodiscard]] std::optional<ShapeOutline> rawOutline(double width, double height,
                                                         double cornerRadius = 0) const override;
    bool operator==(const PathGeometry& o) const
    {
        return width == o.width && height == o.height && filled == o.filled && path == o.path;
    }
    // Width, height, filled flag, then the path.
    [[nodiscard]] size_t hash() const override;
    // "PathGeometry(100 × 50, 5 comandos)"
    [[nodiscard]] QString toString() const override;

protected:
    [[nodiscard]] bool equalsSameKind(const ShapeGeometry& other) const override;
};

// The connector reading of a connector preset: its kind and its integer adjust
// values. "line" and "straightConnector1" are straight, "bentConnectorN" elbow and
// "curvedConnectorN" curved; an N-connector has N - 2 values ("adj1".., 50000 where
// the geometry has none), except that 2-connectors, straight ones and a
// 3-connector without adjust values give an empty list. None for anything else.
[[nodiscard]] std::optional<std::pair<ConnectorKind, std::vector<int64_t>>> connectorOf(const ShapeGeometry& geometry);

} // namespace pellavo::model
