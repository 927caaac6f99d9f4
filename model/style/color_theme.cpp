/*
 * Hashes both fields that the defaulted operator== compares, and prints them in the same order.
 */
#include "model/style/color_theme.h"

#include "model/base/hash.h"

namespace pellavo::model {

size_t ColorTheme::hash() const
{
    return hashAll(colors, map);
}

QString ColorTheme::toString() const
{
    return QStringLiteral("ColorTheme(") + colors.toString() + QStringLiteral(", ") + map.toString() + u')';
}

} // namespace pellavo::model
