// Line ends.
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace pellavo::model {

// DrawingML "arrow" reads as open.
enum class ArrowType : uint8_t { none, triangle, stealth, diamond, oval, open };
// DrawingML "sm", "med", "lg".
enum class ArrowSize : uint8_t { small, medium, large };

[[nodiscard]] QString arrowTypeName(ArrowType type);
[[nodiscard]] QString arrowSizeName(ArrowSize size);
[[nodiscard]] std::optional<ArrowType> arrowTypeFromName(QStringView name);
[[nodiscard]] std::optional<ArrowSize> arrowSizeFromName(QStringView name);
[[nodiscard]] QString toString(ArrowType type); // "ArrowType.triangle"
[[nodiscard]] QString toString(ArrowSize size); // "ArrowSize.medium"

// One end of a line: its shape, its size across the line and along it.
struct ArrowHead {
    ArrowType type = ArrowType::none;
    ArrowSize width = ArrowSize::medium;
    ArrowSize length = ArrowSize::medium;

    bool operator==(const ArrowHead&) const = default;
    [[nodiscard]] size_t hash() const;
    // "ArrowHead(triangle)"
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
