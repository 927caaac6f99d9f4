/*
 * Converts fill modes to text and back through one name table, so both directions agree.
 */
#include "model/shapes/path_fill_mode.h"

#include "model/base/enum_names.h"

#include <array>

namespace pellavo::model {

namespace {
// In the order of the PathFillMode enumerators; a new mode needs its name at the same position.
constexpr std::array<const char*, 6> kFillModeNames{"norm", "none", "lighten", "lightenLess", "darken", "darkenLess"};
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

} // namespace pellavo::model
