// How one path of a shape is filled.
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace pellavo::model {

// The fill of one definition or outline path. Order fixed. The lighter and darker
// modes shade the shape's fill (the shading itself is applied when drawing).
enum class PathFillMode : uint8_t { norm, none, lighten, lightenLess, darken, darkenLess };

[[nodiscard]] QString pathFillModeName(PathFillMode mode); // "lightenLess"
[[nodiscard]] QString toString(PathFillMode mode);         // "PathFillMode.norm"
// The mode whose name equals the text exactly; none otherwise.
[[nodiscard]] std::optional<PathFillMode> pathFillModeFromName(QStringView name);

} // namespace pellavo::model
