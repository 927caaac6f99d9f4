// DrawingML shape definitions, still as formula text.
//
// A ShapeDefinition is what a preset or a custom geometry says before it is
// evaluated at a size: adjust values, guides, handles, connection sites, a text
// rectangle and paths, every coordinate a formula token (a number, the name of an
// adjust value or guide, or a built-in name of the evaluator). Nothing here
// evaluates; the definition is a plain immutable value shared as
// Ref<ShapeDefinition>, so the catalogue can hand out one instance per preset.
#pragma once

#include "model/base/once_memo.h"
#include "model/base/ref.h"
#include "model/shapes/path_fill_mode.h"
#include "model/shapes/shape_outline.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::model {

class PathGeometry;
namespace detail {
struct GuideProgram;
} // namespace detail

// Adjust values by name ("adj", "adj1", ...). 64-bit: handle bounds reach
// +-2147483647, and their differences must not wrap.
using AdjustValues = std::map<QString, int64_t>;
// Evaluated adjust values, guides and built-in names by name.
using GuideValues = std::map<QString, double>;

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

    // The compiled formulas of a catalogue definition, stored once by the catalogue.
    // Empty in every copy and in definitions built elsewhere, which compile on each
    // evaluation. Not part of the value.
    OnceMemo<std::shared_ptr<const detail::GuideProgram>> catalogueProgram = {};

    // Reads a definition text: one line per adjust ("a"), guide ("g"), handle ("h"),
    // site ("c"), text rectangle ("r"), path ("p") and path command ("M", "L", "A",
    // "Q", "C", "Z"), tokens separated by single blanks. Unknown lines, and commands
    // before the first path, are skipped; lines with too few tokens are skipped too.
    // Never fails.
    [[nodiscard]] static ShapeDefinition parse(QStringView text);

    // The outline at width x height. An adjust value takes its override when the
    // map has one and its default formula otherwise. Never fails; the result may be
    // empty or non-finite (ShapeGeometry::outline falls back to a rectangle).
    [[nodiscard]] ShapeOutline outline(double width, double height, const AdjustValues& overrides = {}) const;
    // Each adjust formula evaluated at size 0 x 0, rounded half away from zero
    // (saturated to the 64-bit range).
    [[nodiscard]] AdjustValues adjustDefaults() const;
    // Every adjust value and guide at that size, every built-in name the formulas
    // used, and the value of each extra name (built-in names among them are added;
    // numbers and unknown names evaluate but only built-ins are stored).
    [[nodiscard]] GuideValues guideValues(const AdjustValues& overrides, double width, double height,
                                          const QStringList& extraNames = {}) const;
    // The plain path this definition draws, when it is one: no adjusts, guides,
    // handles or sites, at most the full text rectangle, paths of one integer size
    // and fill (norm or none), all stroked, made of integer moves, lines, cubics and
    // closes, starting with a move. Null otherwise.
    [[nodiscard]] Ref<PathGeometry> toPathGeometry() const;

    // Same object, or every list element by element and the text rectangle equal.
    [[nodiscard]] bool operator==(const ShapeDefinition& other) const;
    // Every field in order. Costs a walk over the whole definition.
    [[nodiscard]] size_t hash() const;
    // "ShapeDefinition(1 ajustes, 7 guias, 1 caminhos)"
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
