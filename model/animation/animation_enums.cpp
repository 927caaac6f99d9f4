/*
 * Converts the animation enumerations to names and back through one table per enumeration. The
 * plain names, the reverse lookups and the debug texts of an enumeration all use the same table,
 * so they cannot drift apart. Each function only pairs its type with that table and leaves the
 * work to the shared helpers in detail.
 */
#include "model/animation/animation_enums.h"

#include "model/base/enum_names.h"

#include <array>

namespace pellavo::model {

namespace {

// Must follow the order of EffectClass: "motionPath" sits at index 3, the ordinal of
// EffectClass::motionPath. A surplus name fails to compile, but a missing one compiles and leaves
// a null pointer at the end of the array.
constexpr std::array<const char*, kEffectClassCount> kClassNames = {
    "entrance", "exit", "emphasis", "motionPath", "file",
};
constexpr std::array<const char*, kEffectTriggerCount> kTriggerNames = {
    "onClick", "withPrevious", "afterPrevious",
};
constexpr std::array<const char*, kBehaviorKindCount> kKindNames = {
    "visibility", "opacity", "move", "scale", "rotate", "reveal", "color",
};
constexpr std::array<const char*, kColorTargetCount> kColorTargetNames = {
    "fill", "stroke", "text",
};

} // namespace

QString effectClassName(EffectClass value)
{
    return detail::enumName(kClassNames, value);
}

QString effectTriggerName(EffectTrigger value)
{
    return detail::enumName(kTriggerNames, value);
}

QString behaviorKindName(BehaviorKind value)
{
    return detail::enumName(kKindNames, value);
}

QString colorTargetName(ColorTarget value)
{
    return detail::enumName(kColorTargetNames, value);
}

// Effect::effectiveClass passes file parameter text through here. "file" is itself in the table,
// so that text gives a value and not an empty result.
std::optional<EffectClass> effectClassFromName(QStringView name)
{
    return detail::enumFromName<EffectClass>(kClassNames, name);
}

std::optional<EffectTrigger> effectTriggerFromName(QStringView name)
{
    return detail::enumFromName<EffectTrigger>(kTriggerNames, name);
}

std::optional<BehaviorKind> behaviorKindFromName(QStringView name)
{
    return detail::enumFromName<BehaviorKind>(kKindNames, name);
}

std::optional<ColorTarget> colorTargetFromName(QStringView name)
{
    return detail::enumFromName<ColorTarget>(kColorTargetNames, name);
}

QString toString(EffectClass value)
{
    return detail::enumText("EffectClass", kClassNames, value);
}

QString toString(EffectTrigger value)
{
    return detail::enumText("EffectTrigger", kTriggerNames, value);
}

QString toString(BehaviorKind value)
{
    return detail::enumText("BehaviorKind", kKindNames, value);
}

QString toString(ColorTarget value)
{
    return detail::enumText("ColorTarget", kColorTargetNames, value);
}

} // namespace pellavo::model
