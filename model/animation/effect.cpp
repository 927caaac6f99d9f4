/*
 * Holds the rules of a single effect: copying it with changes, finding its class and initial
 * visibility, choosing the behaviours it plays and computing how long it runs. For class file the
 * "fileClass" parameter is consulted before anything is inferred from the behaviours. The choice
 * of behaviours ends in defaultBehaviors, which builds on startsHidden and effectiveClass.
 */
#include "model/animation/effect.h"

#include "model/base/hash.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellavo::model {

// Finds the latest end, not the sum of the durations: spans 0+500 and 300+400 give 700.
int EffectTiming::spanMs(const std::vector<Behavior>& behaviors)
{
    // Summed in 64 bits: offsets and durations read from files may be large.
    int64_t span = 0;
    for (const auto& b : behaviors)
        span = std::max(span, int64_t(b.offsetMs) + int64_t(b.durationMs));
    return int(std::min<int64_t>(span, std::numeric_limits<int>::max()));
}

Effect Effect::copyWith(const EffectChanges& c) const
{
    Effect copy;
    copy.id = c.id ? *c.id : id;
    copy.target = c.target ? *c.target : target;
    // Class, preset and behaviours have no counterpart in EffectChanges, so they are always
    // carried over.
    copy.effectClass = effectClass;
    copy.preset = preset;
    copy.params = c.params ? *c.params : params;
    copy.trigger = c.trigger ? *c.trigger : trigger;
    copy.delayMs = c.delayMs ? *c.delayMs : delayMs;
    copy.durationMs = c.durationMs ? *c.durationMs : durationMs;
    copy.repeat = c.repeat ? *c.repeat : repeat;
    copy.autoReverse = c.autoReverse ? *c.autoReverse : autoReverse;
    copy.accelerate = c.accelerate ? *c.accelerate : accelerate;
    copy.decelerate = c.decelerate ? *c.decelerate : decelerate;
    copy.behaviors = behaviors;
    // copy.extras stays the empty value
    return copy;
}

EffectClass Effect::effectiveClass() const
{
    if (effectClass != EffectClass::file)
        return effectClass;
    auto it = params.find(FileEffectParams::kFileClass.toString());
    if (it == params.end())
        return EffectClass::file;
    return effectClassFromName(it->second).value_or(EffectClass::file);
}

bool Effect::startsHidden() const
{
    if (effectClass == EffectClass::entrance)
        return true;
    if (effectClass != EffectClass::file)
        return false;
    // When the parameter is present it decides alone, even if it names no class; the behaviours
    // are only asked when it is missing.
    auto it = params.find(FileEffectParams::kFileClass.toString());
    if (it != params.end())
        return it->second == QLatin1StringView("entrance");
    auto first = std::find_if(behaviors.begin(), behaviors.end(),
                              [](const Behavior& b) { return b.kind == BehaviorKind::visibility; });
    // An absent visible does not compare equal to true, so it counts as not showing. A first
    // visibility behaviour that shows the object at 200 ms also gives false.
    return first != behaviors.end() && first->visible == true && first->offsetMs == 0;
}

std::vector<Behavior> Effect::defaultBehaviors() const
{
    // Reached through resolvedBehaviors the behaviour list is empty, so for class file only the
    // parameter can make this true.
    if (startsHidden())
        return {Behavior::visibility(true)};
    if (effectiveClass() == EffectClass::exit)
        return {Behavior::visibility(false)};
    return {};
}

std::vector<Behavior> Effect::resolvedBehaviors(
    const std::optional<std::vector<Behavior>>& recipeBehaviors) const
{
    if (!behaviors.empty())
        return behaviors;
    // Tests for presence, not content: a recipe with an empty list yields that empty list and not
    // the defaults.
    if (recipeBehaviors)
        return *recipeBehaviors;
    return defaultBehaviors();
}

int Effect::activeMs(int runMs) const
{
    constexpr int unbounded = EffectTiming::kUnboundedMs;
    if (repeat.isUnbounded())
        return unbounded;
    double count = repeat.count;
    if (!(std::isfinite(count) && count > 0))
        count = 1;
    // Computed as double so that long runs and fractional counts cannot overflow: 333 ms × 2.5 is
    // 832.5 and gives 833, or 1665 with autoReverse. Both range checks come before the cast, since
    // converting a double outside the int range is undefined.
    const double t = double(runMs) * count * (autoReverse ? 2.0 : 1.0);
    if (t >= unbounded)
        return unbounded;
    // Also covers negative runs, whose product could lie outside the int range.
    if (t < 1)
        return 1;
    return std::max(1, int(std::round(t)));
}

bool Effect::operator==(const Effect& o) const
{
    if (this == &o)
        return true;
    // Parameters and behaviours come last, so a difference in a simpler field ends the comparison
    // before the containers are walked.
    return id == o.id && target == o.target && effectClass == o.effectClass
        && preset == o.preset && trigger == o.trigger && delayMs == o.delayMs
        && durationMs == o.durationMs && repeat == o.repeat && autoReverse == o.autoReverse
        && accelerate == o.accelerate && decelerate == o.decelerate && params == o.params
        && behaviors == o.behaviors;
}

size_t Effect::hash() const
{
    // extras take part with their constant (empty) value, as equality ignores them
    return hashAll(id, target, effectClass, preset, params, trigger, delayMs, durationMs, repeat,
                   autoReverse, accelerate, decelerate, behaviors, Extras::none());
}

QString Effect::toString() const
{
    return QStringLiteral("Effect(") + id + QStringLiteral(", ") + effectClassName(effectClass)
        + u' ' + preset + QStringLiteral(" → ") + target.objectId + u')';
}

} // namespace pellavo::model
