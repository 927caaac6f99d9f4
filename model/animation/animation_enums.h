// The small enumerations of the animation model.
//
// Their order is fixed: the timing writers and the timeline compiler use the
// ordinals (BehaviorKind in particular), so never reorder or insert in the middle.
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace pellavo::model {

// What an effect does to its object. file marks an effect read from a file that no
// recipe of the catalogue recognised; its real class may sit in its parameters.
enum class EffectClass : uint8_t { entrance, exit, emphasis, motionPath, file };
inline constexpr int kEffectClassCount = 5;

// When an effect starts, relative to the effects before it.
enum class EffectTrigger : uint8_t { onClick, withPrevious, afterPrevious };
inline constexpr int kEffectTriggerCount = 3;

// The property one behaviour animates.
enum class BehaviorKind : uint8_t { visibility, opacity, move, scale, rotate, reveal, color };
inline constexpr int kBehaviorKindCount = 7;

// Which colour of the object a colour behaviour animates.
enum class ColorTarget : uint8_t { fill, stroke, text };
inline constexpr int kColorTargetCount = 3;

// Value names ("motionPath", "afterPrevious") and their exact, case-sensitive inverse.
[[nodiscard]] QString effectClassName(EffectClass value);
[[nodiscard]] QString effectTriggerName(EffectTrigger value);
[[nodiscard]] QString behaviorKindName(BehaviorKind value);
[[nodiscard]] QString colorTargetName(ColorTarget value);
[[nodiscard]] std::optional<EffectClass> effectClassFromName(QStringView name);
[[nodiscard]] std::optional<EffectTrigger> effectTriggerFromName(QStringView name);
[[nodiscard]] std::optional<BehaviorKind> behaviorKindFromName(QStringView name);
[[nodiscard]] std::optional<ColorTarget> colorTargetFromName(QStringView name);

// Debug texts: type name, a point, value name ("BehaviorKind.move").
[[nodiscard]] QString toString(EffectClass value);
[[nodiscard]] QString toString(EffectTrigger value);
[[nodiscard]] QString toString(BehaviorKind value);
[[nodiscard]] QString toString(ColorTarget value);

} // namespace pellavo::model
