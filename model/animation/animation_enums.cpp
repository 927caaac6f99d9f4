#include "model/animation/animation_enums.h"

#include <array>

namespace pellavo::model {

namespace {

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

template <class E, size_t N>
std::optional<E> fromName(const std::array<const char*, N>& names, QStringView name)
{
    for (size_t i = 0; i < N; ++i)
        if (name == QLatin1StringView(names[i]))
            return E(i);
    return std::nullopt;
}

QString dotted(const char* type, const char* value)
{
    return QLatin1StringView(type) + u'.' + QLatin1StringView(value);
}

} // namespace

QString effectClassName(EffectClass value)
{
    return QString::fromLatin1(kClassNames[size_t(value)]);
}

QString effectTriggerName(EffectTrigger value)
{
    return QString::fromLatin1(kTriggerNames[size_t(value)]);
}

QString behaviorKindName(BehaviorKind value)
{
    return QString::fromLatin1(kKindNames[size_t(value)]);
}

QString colorTargetName(ColorTarget value)
{
    return QString::fromLatin1(kColorTargetNames[size_t(value)]);
}

std::optional<EffectClass> effectClassFromName(QStringView name)
{
    return fromName<EffectClass>(kClassNames, name);
}

std::optional<EffectTrigger> effectTriggerFromName(QStringView name)
{
    return fromName<EffectTrigger>(kTriggerNames, name);
}

std::optional<BehaviorKind> behaviorKindFromName(QStringView name)
{
    return fromName<BehaviorKind>(kKindNames, name);
}

std::optional<ColorTarget> colorTargetFromName(QStringView name)
{
    return fromName<ColorTarget>(kColorTargetNames, name);
}

QString toString(EffectClass value)
{
    return dotted("EffectClass", kClassNames[size_t(value)]);
}

QString toString(EffectTrigger value)
{
    return dotted("EffectTrigger", kTriggerNames[size_t(value)]);
}

QString toString(BehaviorKind value)
{
    return dotted("BehaviorKind", kKindNames[size_t(value)]);
}

QString toString(ColorTarget value)
{
    return dotted("ColorTarget", kColorTargetNames[size_t(value)]);
}

} // namespace pellavo::model
