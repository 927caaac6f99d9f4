// How a connector runs between its ends.
#pragma once

#include <QString>

#include <cstdint>

namespace pellavo::model {

// Order fixed.
enum class ConnectorKind : uint8_t { straight, elbow, curved };

[[nodiscard]] QString connectorKindName(ConnectorKind kind); // "elbow"
[[nodiscard]] QString toString(ConnectorKind kind);          // "ConnectorKind.elbow"

} // namespace pellavo::model
