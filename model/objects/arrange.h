// Arrangement units: what the align and distribute commands move.
//
// The editor builds one unit per selected object or group: its id, the frames that
// make up its visible extent and its lock flag. A unit is placed by the union of the
// axis-aligned bounds of its frames, so a rotated object aligns and distributes by
// what the user sees, not by its unrotated box. Locked units never move: aligning
// takes them as the reference, distributing leaves them out.
#pragma once

#include "model/geometry/box.h"
#include "model/geometry/object_frame.h"
#include "model/geometry/vec2.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::model {

struct ArrangeUnit {
    QString id;                      // the object id
    std::vector<ObjectFrame> frames; // never empty in a unit the editor builds
    bool locked = false;

    bool operator==(const ArrangeUnit&) const = default;
    [[nodiscard]] size_t hash() const;
    // "ArrangeUnit(o_1, 2 molduras, bloqueada)"; the lock only when set.
    [[nodiscard]] QString toString() const;
};

// Order fixed. The first three move horizontally only, the last three vertically.
enum class AlignMode : uint8_t { left, centerH, right, top, middleV, bottom };
[[nodiscard]] QString alignModeName(AlignMode mode); // "centerH"
[[nodiscard]] QString toString(AlignMode mode);      // "AlignMode.centerH"

// Order fixed.
enum class DistributeAxis : uint8_t { horizontal, vertical };
[[nodiscard]] QString distributeAxisName(DistributeAxis axis); // "vertical"
[[nodiscard]] QString toString(DistributeAxis axis);           // "DistributeAxis.vertical"

// The union of ObjectFrame::axisBounds of the unit's frames, in order. Throws
// std::invalid_argument for a unit without frames.
[[nodiscard]] Box framesBounds(const ArrangeUnit& unit);

// Offsets by unit id, in the order of the units: only the units that move.
using AlignOffsets = std::vector<std::pair<QString, Vec2>>;

namespace Arrange {

// The centre of the box along the axis: x + width / 2 or y + height / 2.
[[nodiscard]] double mid(const Box& box, DistributeAxis axis);

// The distribution order of two units with their boxes: by centre along the axis,
// in the total order of doubles (-0 before +0, NaN after every number), then by id
// (UTF-16 code units). Negative, zero or positive; zero only for equal centres and
// ids. The order does not depend on the selection order.
[[nodiscard]] int compareUnits(const std::pair<ArrangeUnit, Box>& a, const std::pair<ArrangeUnit, Box>& b,
                               DistributeAxis axis);

// The offset that moves each unlocked unit so that its edge or centre line meets the
// reference's. The reference is the given box, else the union of the locked units'
// boxes, else the union of every unit's box. Empty for no units, and for fewer than
// two units without a given reference. Units already within 1e-9 are left out, so
// aligning aligned objects yields nothing. Throws as framesBounds does.
[[nodiscard]] AlignOffsets align(const std::vector<ArrangeUnit>& units, AlignMode mode,
                                 std::optional<Box> reference = std::nullopt);

// The moves that space the unlocked units evenly along the axis between the two
// outermost, which stay: ordered as compareUnits orders them, each middle unit starts
// one gap after the previous one's end. The gap is negative when the units overlap
// more than they lie apart. Empty for fewer than three unlocked units; moves under
// 1e-9 are left out. Throws as framesBounds does.
[[nodiscard]] AlignOffsets distribute(const std::vector<ArrangeUnit>& units, DistributeAxis axis);

} // namespace Arrange

} // namespace pellavo::model
