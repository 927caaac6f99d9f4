// DrawingML shape definitions, still as formula text.
//
// A ShapeDefinition is what a preset or a custom geometry says before it is
// evaluated at a size: adjust values, guides, handles, connection sites, a text
// rectangle and paths, every coordinate a formula token (a number, the name of an
// adjust value or guide, or a built-in name of the evaluator). Nothing here
// evaluates; the definition is a plain immutable value shared as
// Ref<ShapeDefinition>, so the catalogue can hand out one instance per preset.
#pragma once

#include "model/base/ref.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo::model {

// The fill of one definition path. Order fixed.
enum class PathFillMode : uint8_t { norm, none, lighten, lightenLess, darken, darkenLess };

[[nodiscard]] QString pathFillModeName(PathFillMode mode); // "lightenLess"
[[nodiscard]] QString toString(PathFillMode mode);         // "PathFillMode.norm"
// The mode whose name equals the text exactly; none otherwise.
[[nodiscard]] std::optional<PathFillMode> pathFillModeFromName(QStringView name);

// The command kinds of a definition path (arcs and quadratics included, unlike the
// evaluated PathData). Order fixed. Named apart from the kinds of evaluated path
// commands, which live beside PathCommand.
enum class PathCommandDefKind : uint8_t { moveTo, lineTo, arcTo, quadTo, cubicTo, close };

[[nodiscard]] QString pathCommandDefKindName(PathCommandDefKind kind); // "arcTo"
[[nodiscard]] QString toString(PathCommandDefKind kind);               // "PathCommandDefKind.arcTo"

// A named formula: an adjust value ("val 50000"), a guide ("*/ ss a 100000") or an
// equation of an ODF geometry.
struct GuideDef {
    QString name;
    QString formula; // operator and argument tokens separated by single blanks

    bool operator==(const GuideDef&) const = default;
    [[nodiscard]] size_t hash() const;
    // "adj = val 50000"
    [[nodiscard]] QString toString() const;
};

// An adjust handle. For an x/y handle axis 1 is x and axis 2 is y; for a polar
// handle axis 1 is the radius and axis 2 the angle (60000ths of a degree). An
// absent ref means the handle does not move along that axis.
struct AdjustHandleDef {
    bool polar = false;
    std::optional<QString> ref1;
    std::optional<QString> min1;
    std::optional<QString> max1;
    std::optional<QString> ref2;
    std::optional<QString> min2;
    std::optional<QString> max2;
    QString x; // position, always present
    QString y;

    bool operator==(const AdjustHandleDef&) const = default;
    [[nodiscard]] size_t hash() const;
    // "AdjustHandleDef(X, adj, 0, 50000, -, -, -, x1, t)": "P" for polar, "-" for absent
    [[nodiscard]] QString toString() const;
};

struct ConnectionSiteDef {
    QString angle; // 60000ths of a degree
    QString x;
    QString y;

    bool operator==(const ConnectionSiteDef&) const = default;
    [[nodiscard]] size_t hash() const;
    // "ConnectionSiteDef(3cd4, hc, t)"
    [[nodiscard]] QString toString() const;
};

// The text rectangle: four formula tokens.
struct TextRectDef {
    QString l;
    QString t;
    QString r;
    QString b;

    bool operator==(const TextRectDef&) const = default;
    [[nodiscard]] size_t hash() const;
    // "TextRectDef(il, it, ir, ib)"
    [[nodiscard]] QString toString() const;
};

// One command of a definition path. Argument counts by kind: moveTo and lineTo 2,
// arcTo 4 (wR hR stAng swAng), quadTo 4, cubicTo 6, close 0. The counts are not
// checked here; the evaluator reads the arguments it needs by position.
struct PathCommandDef {
    PathCommandDefKind kind = PathCommandDefKind::close;
    QStringList args;

    // The one close command that every path shares.
    [[nodiscard]] static const PathCommandDef& close();

    bool operator==(const PathCommandDef&) const = default;
    [[nodiscard]] size_t hash() const;
    // The kind's name, a blank and the arguments joined by blanks: "arcTo wd2 hd2 cd2 cd4",
    // "close " (the blank stays when there are no arguments).
    [[nodiscard]] QString toString() const;
};

struct ShapePathDef {
    std::optional<int64_t> width;  // the path's own coordinate space; absent: the shape's size
    std::optional<int64_t> height;
    PathFillMode fill = PathFillMode::norm;
    bool stroke = true;
    std::vector<PathCommandDef> commands;

    bool operator==(const ShapePathDef&) const = default;
    [[nodiscard]] size_t hash() const;
    // "ShapePathDef(6 × 6, none, stroke, 4 comandos)"; "-" for an absent size,
    // "noStroke" when not stroked
    [[nodiscard]] QString toString() const;
};

struct ShapeDefinition {
    std::vector<GuideDef> adjusts; // each formula "val " and a number
    std::vector<GuideDef> guides;  // in evaluation order
    std::vector<AdjustHandleDef> handles;
    std::vector<ConnectionSiteDef> sites;
    std::optional<TextRectDef> textRect;
    std::vector<ShapePathDef> paths; // in drawing order

    // Same object, or every list element by element and the text rectangle equal.
    [[nodiscard]] bool operator==(const ShapeDefinition& other) const;
    // Every field in order. Costs a walk over the whole definition.
    [[nodiscard]] size_t hash() const;
    // "ShapeDefinition(1 ajustes, 7 guias, 1 caminhos)"
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
