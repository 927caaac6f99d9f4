// A frame in doubles: what every computation on an object's placement works with.
//
// The same seven fields as EmuFrame, but the rotation may be any angle (-30 and 420
// are both valid) until toEmu normalises it for storing. An object's local
// coordinates run from (0, 0) to (width, height) on its unrotated box; a straight
// line runs from local (0, 0) to (width, height) and its flips say which corner is
// its start.
#pragma once

#include "model/geometry/affine.h"
#include "model/geometry/box.h"
#include "model/geometry/vec2.h"

#include <QString>

#include <array>
#include <utility>

namespace pellavo::model {

class EmuFrame;

struct ObjectFrame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double rotation = 0; // degrees, clockwise, not normalised
    bool flipH = false;
    bool flipV = false;

    // Rounded halves away from zero, negative sizes taken as 0, the rotation
    // normalised. Throws EmuConversionError (a std::invalid_argument) when a
    // coordinate or size is NaN, infinite or beyond the int64 range; a non-finite
    // rotation simply becomes 0.
    [[nodiscard]] EmuFrame toEmu() const;

    // The unrotated box.
    [[nodiscard]] Box box() const { return {x, y, width, height}; }
    // The centre of the unrotated box (also the centre of rotation).
    [[nodiscard]] Vec2 center() const { return box().center(); }
    // Axis-aligned bounds in parent coordinates of the transformed box.
    [[nodiscard]] Box bounds() const;
    // The same bounds, computed from the rotation alone (flips ignored).
    [[nodiscard]] Box axisBounds() const;
    // Local (0, 0), (width, 0), (width, height), (0, height) mapped to the parent.
    [[nodiscard]] std::array<Vec2, 4> corners() const;
    // Start and end of a line: local (0, 0) and (width, height) mapped to the parent.
    [[nodiscard]] std::pair<Vec2, Vec2> lineEnds() const;
    // The centre plus (u·width/2, v·height/2) turned by the rotation; flips ignored.
    // (-1, -1) is the top-left corner of the unrotated box, (1, 1) the bottom right.
    [[nodiscard]] Vec2 pointAt(double u, double v) const;

    // The frame of a straight line from start to end (its lineEnds give them back).
    [[nodiscard]] static ObjectFrame between(Vec2 start, Vec2 end);
    // Turned about pivot by angle degrees; the rotation grows by the angle, unnormalised.
    [[nodiscard]] ObjectFrame rotatedAbout(Vec2 pivot, double degrees) const;
    // Mirrored across the vertical (horizontal = true) or horizontal line through
    // pivot: the flag toggles and the rotation is negated, unnormalised.
    [[nodiscard]] ObjectFrame mirroredAbout(Vec2 pivot, bool horizontal) const;

    bool operator==(const ObjectFrame&) const = default;
    [[nodiscard]] size_t hash() const;
    // "ObjectFrame(x, y, width × height, rotation°[, flipH][, flipV])".
    [[nodiscard]] QString toString() const;
};

// The axis direction on the slide nearest to a connection-site angle given in the
// frame's own coordinates: (1, 0), (-1, 0), (0, 1) or (0, -1). Ties go horizontal;
// a degenerate frame gives (1, 0).
[[nodiscard]] Vec2 siteExitDirection(const ObjectFrame& frame, double degrees);

} // namespace pellavo::model
