/*
 * Turns a connector kind into text, bare or prefixed by the type name, from one table whose order
 * follows the enumerators.
 */
#include "model/shapes/connector_kind.h"

#include "model/base/enum_names.h"

#include <array>

namespace pellavo::model {

namespace {
constexpr std::array<const char*, 3> kNames{"straight", "elbow", "curved"};
}

QString connectorKindName(ConnectorKind kind)
{
    return detail::enumName(kNames, kind);
}

QString toString(ConnectorKind kind)
{
    return detail::enumText("ConnectorKind", kNames, kind);
}

} // namespace pellavo::model
