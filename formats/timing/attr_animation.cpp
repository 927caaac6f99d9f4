/*
 * Turns keyframed attribute animations into behaviors, one for each span between neighbouring
 * keys. Key lists are normalised first to times from 0 to 1; position values then stay formulas,
 * while scale values must come down to plain numbers, so scaling can fail where moving cannot.
 * PendingAxes holds animations per attribute until a flush, so that x with y and width with height
 * can be merged into one behavior when their timing agrees. Reversing works on finished behaviors
 * and appends their way back.
 */
#include "formats/timing/attr_animation.h"

#include "model/animation/anim_formula.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pellavo::formats {

namespace {

// Start and duration of the span between keys i and i + 1.
std::pair<int, int> keySpan(const AttrAnimation& animation, size_t i)
{
    // Key times are fractions of the whole duration. With beginMs 100, durMs 1000 and keys at 0.25
    // and 0.75, the span starts at 350 and lasts 500. Equal or falling times would give zero or
    // less, so the duration is held at 1 ms or more. Key i + 1 must exist.
    const double t0 = animation.keys[i].time;
    const double t1 = animation.keys[i + 1].time;
    const int start = animation.beginMs + int(std::round(t0 * animation.durMs));
    const int duration = std::max(int(std::round((t1 - t0) * animation.durMs)), 1);
    return {start, duration};
}

model::Behavior spanBehavior(model::BehaviorKind kind, std::pair<int, int> span)
{
    model::Behavior behavior;
    behavior.kind = kind;
    behavior.offsetMs = span.first;
    behavior.durationMs = span.second;
    return behavior;
}

} // namespace

// Gives nullopt for an empty list or one of more than 256 values. Otherwise the result has at
// least two keys, so there is at least one span.
std::optional<std::vector<AnimKey>> AttrAnimation::keysOf(const QStringList& values,
                                                          const std::optional<std::vector<double>>& times)
{
    if (values.isEmpty() || values.size() > 256)
        return std::nullopt;
    // A single value becomes two equal keys, which holds it over the whole duration. This also
    // keeps the division by size - 1 below from dividing by zero.
    if (values.size() == 1)
        return std::vector<AnimKey>{{0, values[0]}, {1, values[0]}};
    // Times that do not match the values in number are ignored as a whole, and the keys are spread
    // evenly: three values land at 0, 0.5 and 1.
    const bool even = !times || times->size() != size_t(values.size());
    std::vector<AnimKey> keys;
    keys.reserve(size_t(values.size()));
    for (qsizetype i = 0; i < values.size(); ++i) {
        const double time = even ? double(i) / double(values.size() - 1) : (*times)[size_t(i)];
        // std::clamp would let NaN through, and converting it to int later is undefined, so it is
        // replaced by 0 first.
        keys.push_back(AnimKey{std::isnan(time) ? 0.0 : std::clamp(time, 0.0, 1.0), values[i]});
    }
    return keys;
}

// Accepts a formula only if it does not depend on progress, as it must be one number for a key.
// Any other variables are evaluated with the values given here, so the result holds for those and
// not for a particular shape.
std::optional<double> AttrAnimation::numberOf(QStringView value)
{
    const auto formula = model::AnimFormula::parse(value);
    if (!formula || formula->usesProgress())
        return std::nullopt;
    const double number = formula->evaluate(model::AnimVariables{0.5, 0.5, 1, 1, 0});
    // Keeps infinities and NaN, such as from a division by zero, out of the behaviors.
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

// Compares begin, duration, key count and key times, but not the values. The tolerance absorbs
// rounding in the fractions; the millisecond values must match exactly.
bool AttrAnimation::sameTiming(const AttrAnimation& a, const AttrAnimation& b)
{
    if (a.beginMs != b.beginMs || a.durMs != b.durMs || a.keys.size() != b.keys.size())
        return false;
    for (size_t i = 0; i < a.keys.size(); ++i)
        if (std::abs(a.keys[i].time - b.keys[i].time) > 1e-6)
            return false;
    return true;
}

// All or nothing: one key that is not a number discards the whole list. With n keys `build` is
// called n - 1 times, and with fewer than two the list is empty but still present.
std::optional<std::vector<model::Behavior>> AttrAnimation::pairwise(const AttrAnimation& animation,
                                                                 const PairBuilder& build)
{
    std::vector<model::Behavior> out;
    for (size_t i = 0; i + 1 < animation.keys.size(); ++i) {
        const auto from = numberOf(animation.keys[i].value);
        const auto to = numberOf(animation.keys[i + 1].value);
        if (!from || !to)
            return std::nullopt;
        const auto [start, duration] = keySpan(animation, i);
        out.push_back(build(*from, *to, start, duration));
    }
    return out;
}

// At least one axis must be given, since the timing is taken from y when x is null. The values are
// passed on as formulas, so nothing here can fail.
std::vector<model::Behavior> AttrAnimation::moveBehaviors(const AttrAnimation* x, const AttrAnimation* y)
{
    // Axes with different key times cannot share spans, so each is converted alone and the y moves
    // follow the x moves. The inner calls pass one null axis and cannot come back here.
    if (x && y && !sameTiming(*x, *y)) {
        std::vector<model::Behavior> out = moveBehaviors(x, nullptr);
        for (auto& behavior : moveBehaviors(nullptr, y))
            out.push_back(std::move(behavior));
        return out;
    }
    const AttrAnimation& timing = x ? *x : *y;
    // An axis that is not animated keeps the formula "x" or "y" at both ends of the span. Indexing
    // either axis by i is in range because sameTiming also compared the number of keys.
    const auto valueOf = [](const AttrAnimation* axis, size_t i, const char* still) {
        return axis ? axis->keys[i].value : QString::fromLatin1(still);
    };
    std::vector<model::Behavior> out;
    for (size_t i = 0; i + 1 < timing.keys.size(); ++i) {
        model::Behavior move = spanBehavior(model::BehaviorKind::move, keySpan(timing, i));
        move.fromPosition = model::AnimPosition{valueOf(x, i, "x"), valueOf(y, i, "y")};
        move.toPosition = model::AnimPosition{valueOf(x, i + 1, "x"), valueOf(y, i + 1, "y")};
        out.push_back(std::move(move));
    }
    return out;
}

// Built like the moves, but the factors must be numbers, so one unusable key on either axis gives
// nullopt for both. At least one axis must be given.
std::optional<std::vector<model::Behavior>> AttrAnimation::scaleBehaviors(const AttrAnimation* width,
                                                                       const AttrAnimation* height)
{
    if (width && height && !sameTiming(*width, *height)) {
        auto first = scaleBehaviors(width, nullptr);
        auto second = scaleBehaviors(nullptr, height);
        if (!first || !second)
            return std::nullopt;
        for (auto& behavior : *second)
            first->push_back(std::move(behavior));
        return first;
    }
    const AttrAnimation& timing = width ? *width : *height;
    const auto factorOf = [](const AttrAnimation* axis, size_t i) -> std::optional<double> {
        // An axis without animation stays at factor 1, so it keeps its size while the other one
        // changes.
        return axis ? numberOf(axis->keys[i].value) : std::optional<double>(1.0);
    };
    std::vector<model::Behavior> out;
    for (size_t i = 0; i + 1 < timing.keys.size(); ++i) {
        const auto fromX = factorOf(width, i);
        const auto toX = factorOf(width, i + 1);
        const auto fromY = factorOf(height, i);
        const auto toY = factorOf(height, i + 1);
        if (!fromX || !toX || !fromY || !toY)
            return std::nullopt;
        model::Behavior scale = spanBehavior(model::BehaviorKind::scale, keySpan(timing, i));
        scale.from = fromX;
        scale.to = toX;
        scale.fromY = fromY;
        scale.toY = toY;
        out.push_back(std::move(scale));
    }
    return out;
}

// The way back starts where the forward one ends and lasts as long: offset 200 with duration 500
// comes back at offset 700. Kinds that cannot be turned round by exchanging their ends give
// nullopt.
std::optional<model::Behavior> AttrAnimation::reversed(const model::Behavior& behavior)
{
    model::Behavior back = behavior;
    back.offsetMs = behavior.offsetMs + behavior.durationMs;
    // The extras belong to the forward behavior and are not carried over.
    back.extras = model::Extras();
    switch (behavior.kind) {
    case model::BehaviorKind::opacity:
        std::swap(back.from, back.to);
        return back;
    case model::BehaviorKind::scale:
        std::swap(back.from, back.to);
        std::swap(back.fromY, back.toY);
        return back;
    case model::BehaviorKind::rotate:
        back.from = behavior.to;
        // A rotation without a start counts as starting from 0, so one that goes to 90 comes back
        // from 90 to 0.
        back.to = behavior.from.value_or(0.0);
        return back;
    case model::BehaviorKind::move:
        // Swapping the end points does not reverse a path, so such a move is refused.
        if (behavior.path)
            return std::nullopt;
        std::swap(back.from, back.to);
        std::swap(back.fromY, back.toY);
        std::swap(back.fromPosition, back.toPosition);
        return back;
    case model::BehaviorKind::color:
        // Without a start color there is nothing to return to.
        if (!behavior.fromColor)
            return std::nullopt;
        std::swap(back.fromColor, back.toColor);
        return back;
    case model::BehaviorKind::visibility:
    case model::BehaviorKind::reveal:
        return std::nullopt;
    }
    return std::nullopt;
}

void AttrAnimation::appendReversed(std::vector<model::Behavior>& behaviors, size_t from)
{
    // The size is taken before the loop because the loop appends to the same vector; otherwise it
    // would go on to reverse the reversed ones. Behaviors that cannot be reversed are left out, so
    // fewer may be added than were there.
    const size_t added = behaviors.size();
    for (size_t i = from; i < added; ++i)
        if (auto back = reversed(behaviors[i]))
            behaviors.push_back(std::move(*back));
}

PendingAxes::PendingAxes(QString x, QString y, QString width, QString height)
    : m_x(std::move(x))
    , m_y(std::move(y))
    , m_width(std::move(width))
    , m_height(std::move(height))
{
}

bool PendingAxes::isAxis(const QString& attribute) const
{
    return attribute == m_x || attribute == m_y || attribute == m_width || attribute == m_height;
}

// A second animation for a held attribute first flushes all axes, not just this one, so the
// earlier pairs come out together and before it. False means that this flush had to drop scales
// that were not numbers; the new animation is held either way.
bool PendingAxes::hold(const QString& attribute, AttrAnimation animation, std::vector<model::Behavior>& out)
{
    bool numbers = true;
    if (m_held.count(attribute))
        numbers = flushInto(out);
    m_held.insert_or_assign(attribute, std::move(animation));
    return numbers;
}

// Moves the animation out and erases its slot, so an animation is emitted at most once.
std::optional<AttrAnimation> PendingAxes::take(const QString& attribute)
{
    const auto found = m_held.find(attribute);
    if (found == m_held.end())
        return std::nullopt;
    AttrAnimation taken = std::move(found->second);
    m_held.erase(found);
    return taken;
}

// Emits moves before scales. On false the moves are already in `out`, and the width and height
// have been taken, so a second call will not try them again.
bool PendingAxes::flushInto(std::vector<model::Behavior>& out)
{
    // The locals own the animations while the pointers to them are in use below.
    const auto x = take(m_x);
    const auto y = take(m_y);
    if (x || y)
        for (model::Behavior& b : AttrAnimation::moveBehaviors(x ? &*x : nullptr, y ? &*y : nullptr))
            out.push_back(std::move(b));
    const auto width = take(m_width);
    const auto height = take(m_height);
    if (!width && !height)
        return true;
    auto scales = AttrAnimation::scaleBehaviors(width ? &*width : nullptr, height ? &*height : nullptr);
    if (!scales)
        return false;
    for (model::Behavior& b : *scales)
        out.push_back(std::move(b));
    return true;
}

// Converts one animation without touching what is held. The attribute must satisfy isAxis: any
// other name would reach scaleBehaviors with both axes null, which it dereferences.
std::optional<std::vector<model::Behavior>> PendingAxes::alone(const QString& attribute,
                                                               const AttrAnimation& animation) const
{
    if (attribute == m_x || attribute == m_y)
        return AttrAnimation::moveBehaviors(attribute == m_x ? &animation : nullptr,
                                            attribute == m_y ? &animation : nullptr);
    return AttrAnimation::scaleBehaviors(attribute == m_width ? &animation : nullptr,
                                         attribute == m_height ? &animation : nullptr);
}

} // namespace pellavo::formats
