// Motion paths: the text form of the paths that motion effects follow, and the
// walker that places an object at a fraction of a path by arc length.
//
// Coordinates are fractions of the slide width and height, y downwards, measured
// from the object's own position. The text grammar is the SVG-like one both file
// formats use (M L H V C S Q T Z, plus the E end marker of PPTX paths); quadratic
// and smooth commands become cubics or lines, so a parsed path holds only the four
// model commands. Parsing is bounded (163840 characters, 4097 commands), so file
// input needs no checks of its own.
#pragma once

#include "model/geometry/path_data.h"
#include "model/geometry/vec2.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace pellavo::model {

// The default path of the path recipe: a gentle wave 0.3 of the slide width to
// the right.
inline constexpr QStringView defaultMotionPath = u"M 0 0 C 0.1 -0.15 0.2 0.15 0.3 0";

struct MotionPath {
    static constexpr qsizetype kMaxTextLength = 163840;
    // Commands read at most before the text must have ended: 4096 + 1.
    static constexpr int kMaxCommands = 4096;

    // The path of a text, or none when it is not a valid path (an unknown command
    // such as an arc, a missing number, a non-finite number, too long, empty). A
    // path that does not start with a move gets a move to (0, 0) in front.
    [[nodiscard]] static std::optional<PathData> parse(QStringView text);

    // "M x y", "L x y", "C x1 y1 x2 y2 x y" and "Z", joined with single spaces,
    // numbers written by formatPathNumber.
    [[nodiscard]] static QString toPathString(const PathData& path);
};

// A number of a path or animation text: rounded to 6 decimals (halves away from
// zero), whole numbers without a point, others with their trailing zeros removed;
// NaN and infinities give "0". Locale-free.
[[nodiscard]] QString formatPathNumber(double value);

// A path flattened into a polyline with cumulative lengths (24 points per cubic),
// for placing an object at a fraction of the path so that it moves at constant
// speed. Built once per compiled move; each lookup is a binary search.
struct PathWalker {
    std::vector<Vec2> points;  // at least one
    std::vector<double> lengths; // lengths[0] = 0, then running sums of the segments

    // Moves after the first point add nothing: the walk goes straight on to the next
    // drawn point. An empty path gives the single point (0, 0).
    [[nodiscard]] static PathWalker of(const PathData& path);

    // The point at fraction f (clamped to 0..1) of the total length; the first
    // point when the walker has one point or no length.
    [[nodiscard]] Vec2 pointAt(double f) const;

    [[nodiscard]] double totalLength() const { return lengths.empty() ? 0.0 : lengths.back(); }
};

} // namespace pellavo::model
