/*
 * Converts line-end types and sizes to and from their names through two tables, which serve both
 * directions, so a name written by one function is found again by its inverse.
 */
#include "model/style/arrow_head.h"

#include "model/base/hash.h"
#include "model/base/enum_names.h"

namespace pellavo::model {

namespace {

// Same order as the ArrowType enumerators; a new type needs its name at the matching position and
// a larger array size.
constexpr std::array<const char*, 6> kTypeNames = {"none", "triangle", "stealth", "diamond", "oval", "open"};
constexpr std::array<const char*, 3> kSizeNames = {"small", "medium", "large"};

} // namespace

QString arrowTypeName(ArrowType type) { return detail::enumName(kTypeNames, type); }
QString arrowSizeName(ArrowSize size) { return detail::enumName(kSizeNames, size); }

std::optional<ArrowType> arrowTypeFromName(QStringView name)
{
    return detail::enumFromName<ArrowType>(kTypeNames, name);
}
std::optional<ArrowSize> arrowSizeFromName(QStringView name)
{
    return detail::enumFromName<ArrowSize>(kSizeNames, name);
}

QString toString(ArrowType type) { return detail::enumText("ArrowType", kTypeNames, type); }
QString toString(ArrowSize size) { return detail::enumText("ArrowSize", kSizeNames, size); }

size_t ArrowHead::hash() const
{
    return hashAll(type, width, length);
}

QString ArrowHead::toString() const
{
    // Width and length are left out, so unequal heads can print the same text.
    return QStringLiteral("ArrowHead(") + arrowTypeName(type) + u')';
}

} // namespace pellavo::model
