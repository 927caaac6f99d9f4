/*
 * Finds where a preset shape's adjust handles lie and, in reverse, which adjust values bring a
 * handle nearest to a target point. The reverse has no formula: solve() tries values, evaluates
 * the guides for each and measures how far the handle lands from the target. It works on one axis
 * at a time, with axisRange() giving the limits and search() the best value, after gridStart() has
 * found a rough start for polar handles. An AdjustValuesContext belongs to one fixed set of
 * adjusts, so each trial needs a new one.
 */
#include "model/shapes/shape_adjust_handles.h"

#include "model/base/text_form.h"
#include "model/shapes/guide_evaluator.h"
#include "model/shapes/preset_shapes.h"
#include "model/shapes/shape_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellavo::model {

namespace {

// Costs closer together than this count as equal, so that rounding noise does not move a value.
constexpr double kTie = 1e-9;

bool isFinitePoint(Vec2 p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Rounded half away from zero and saturated, so that no double makes the cast undefined.
int64_t roundToInt(double v)
{
    // The largest int64 has no exact double, so the tests compare with 2^63 itself and include
    // equality. NaN would pass both; axisRange() returns before rounding one.
    constexpr double kLimit = 9.2233720368547748e18; // 2^63
    const double r = std::round(v);
    if (r >= kLimit)
        return std::numeric_limits<int64_t>::max();
    if (r <= -kLimit)
        return std::numeric_limits<int64_t>::min();
    return int64_t(r);
}

// lo + ⟦(hi - lo)·i/n⟧ for 0 <= i <= n, kept in [lo, hi]. Unsigned arithmetic: the
// range of a saturated limit spans the whole int64.
int64_t gridValue(int64_t lo, int64_t hi, int i, int n)
{
    // For lo -100000, hi 100000, i 16 and n 64 the span is 200000 and the offset 50000, which
    // gives -50000.
    const uint64_t span = uint64_t(hi) - uint64_t(lo);
    const double offset = std::round(double(span) * i / n);
    // As a double a huge span can round up to 2^64, which does not fit the cast, so the integer
    // span is used from there on.
    const uint64_t step = offset >= double(span) ? span : uint64_t(std::max(offset, 0.0));
    return int64_t(uint64_t(lo) + step);
}

// Everything needed to place the handle and limit its axes, so that one guide run can evaluate it
// all.
QStringList tokensOf(const AdjustHandleDef& handle)
{
    QStringList names{handle.x, handle.y};
    for (const auto& ref : {handle.min1, handle.max1, handle.min2, handle.max2})
        if (ref)
            names.append(*ref);
    return names;
}

// An infinite distance lets a handle without a finite position lose to every finite one.
double distanceOrInfinity(Vec2 position, Vec2 target)
{
    return isFinitePoint(position) ? position.distanceTo(target) : std::numeric_limits<double>::infinity();
}

} // namespace

QString AdjustHandle::toString() const
{
    return QStringLiteral("AdjustHandle(") + intText(index) + QStringLiteral(", ") + position.toString()
        + QStringLiteral(")");
}

namespace detail {

// The handle's tokens are evaluated with the guides, which gives the values the
// lookup below would find one by one, in a single run.
AdjustValuesContext::AdjustValuesContext(const ShapeDefinition& definition, double width, double height,
                                         AdjustValues adjusts, const QStringList& extraNames)
    : m_definition(definition), m_width(width), m_height(height), m_adjusts(std::move(adjusts)),
      m_evaluated(definition.guideValues(m_adjusts, width, height, extraNames))
{
}

// Looks in the values already evaluated, then reads the name as a plain number, and only then runs
// the guides again for this one name. That last step is a whole evaluation, so names known
// beforehand belong in extraNames.
double AdjustValuesContext::value(const QString& name)
{
    if (const auto it = m_evaluated.find(name); it != m_evaluated.end())
        return it->second;
    double number = 0;
    if (detail::readFormulaNumber(name, number))
        return number;
    const GuideValues extra = m_definition.guideValues(m_adjusts, m_width, m_height, {name});
    const auto it = extra.find(name);
    // A name the guides cannot supply counts as 0 and is cached like the others.
    const double v = it == extra.end() ? 0 : it->second;
    m_evaluated.insert_or_assign(name, v);
    return v;
}

} // namespace detail

// Null covers other geometry kinds, unknown presets and presets without handles alike, so callers
// test just once.
Ref<ShapeDefinition> ShapeAdjustHandles::definitionOf(const ShapeGeometry& geometry)
{
    if (!geometry.is<PresetGeometry>())
        return nullptr;
    auto definition = PresetShapes::definition(geometry.as<PresetGeometry>().name);
    if (!definition || definition->handles.empty())
        return nullptr;
    return definition;
}

std::vector<AdjustHandle> ShapeAdjustHandles::handles(const PresetGeometry& geometry, double width, double height)
{
    const auto definition = definitionOf(geometry);
    // The negated comparisons also turn away NaN sizes.
    if (!definition || !(width > 0) || !(height > 0))
        return {};
    QStringList tokens;
    for (const auto& handle : definition->handles)
        tokens << handle.x << handle.y;
    detail::AdjustValuesContext values(*definition, width, height, geometry.adjusts, tokens);
    std::vector<AdjustHandle> result;
    for (size_t i = 0; i < definition->handles.size(); ++i) {
        const AdjustHandleDef& handle = definition->handles[i];
        const Vec2 position = values.position(handle);
        // A handle without a finite position is left out, but the others keep their index in the
        // definition, which is the one solve() expects.
        if (isFinitePoint(position))
            result.push_back({int(i), position, handle});
    }
    return result;
}

std::pair<int64_t, int64_t> ShapeAdjustHandles::axisRange(detail::AdjustValuesContext& values,
                                                          const std::optional<QString>& minRef,
                                                          const std::optional<QString>& maxRef, bool angle)
{
    const double lo = minRef ? values.value(*minRef) : angle ? 0.0 : -100000.0;
    const double hi = maxRef ? values.value(*maxRef) : angle ? 21600000.0 : 100000.0;
    // An unusable limit collapses the range to 0, and search() then returns 0 without trying
    // anything.
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return {0, 0};
    const int64_t a = roundToInt(lo);
    const int64_t b = roundToInt(hi);
    // Limits given the wrong way round are swapped, since search() needs lo <= hi.
    return {std::min(a, b), std::max(a, b)};
}

// Scans 65 evenly spaced values, then walks from the best one with a step that halves down to 1. A
// warm search skips the scan and refines from the current value. The result lies in [lo, hi] when
// lo <= hi.
int64_t ShapeAdjustHandles::search(int64_t lo, int64_t hi, int64_t current,
                                   const std::function<double(int64_t)>& cost, bool warm)
{
    if (lo >= hi)
        return lo;
    // Distances to the current value, in double: the range may span the whole int64.
    const auto away = [current](int64_t v) { return std::abs(double(v) - double(current)); };
    int64_t best = std::clamp(current, lo, hi);
    double bestCost = cost(best);

    if (!warm) {
        for (int i = 0; i <= 64; ++i) {
            const int64_t candidate = std::clamp(gridValue(lo, hi, i, 64), lo, hi);
            const double c = cost(candidate);
            // On a tie the candidate nearer to the current value wins, so an adjust that does not
            // affect the cost stays where it is.
            if (c < bestCost - kTie || (c <= bestCost + kTie && away(candidate) < away(best))) {
                best = candidate;
                bestCost = c;
            }
        }
    }

    const double span = double(uint64_t(hi) - uint64_t(lo));
    // A span of 200000 starts with a step of 3125 after the scan, or 12500 when warm, where the
    // wider step makes up for the missing scan.
    int64_t step = std::max<int64_t>(1, int64_t(std::ceil(span / (warm ? 16 : 64))));
    for (;;) {
        bool moved = true;
        while (moved) {
            moved = false;
            // Both candidates come from the best before this round. Checked before
            // forming them, so that best ± step cannot overflow.
            const int64_t from = best;
            for (const int direction : {-1, 1}) {
                if (direction < 0 ? from < lo + step : from > hi - step)
                    continue;
                const int64_t candidate = direction < 0 ? from - step : from + step;
                const double c = cost(candidate);
                // Only a clear gain counts as a move; otherwise two equal values could pass the
                // search back and forth without end.
                if (c < bestCost - kTie) {
                    best = candidate;
                    bestCost = c;
                    moved = true;
                }
            }
        }
        if (step == 1)
            break;
        step /= 2;
    }
    return best;
}

// Tries 25 × 25 combinations of both adjusts and leaves the nearest in working, because a search
// along one axis at a time depends on where the other axis stands.
void ShapeAdjustHandles::gridStart(const ShapeDefinition& definition, const AdjustHandleDef& handle,
                                   const std::vector<Axis>& axes, AdjustValues& working, Vec2 target,
                                   double width, double height)
{
    if (axes.size() != 2)
        return;
    const QStringList tokens = tokensOf(handle);
    detail::AdjustValuesContext values(definition, width, height, working, tokens);
    const auto [lo0, hi0] = axisRange(values, axes[0].minRef, axes[0].maxRef, false);
    const auto [lo1, hi1] = axisRange(values, axes[1].minRef, axes[1].maxRef, true);
    // The present values set the distance to beat, so working stays unchanged when no grid point
    // is nearer.
    double bestDistance = distanceOrInfinity(values.position(handle), target);
    AdjustValues candidate = working;
    for (int i = 0; i <= 24; ++i) {
        for (int j = 0; j <= 24; ++j) {
            const int64_t p = gridValue(lo0, hi0, i, 24);
            const int64_t q = gridValue(lo1, hi1, j, 24);
            candidate.insert_or_assign(axes[0].name, p);
            candidate.insert_or_assign(axes[1].name, q);
            detail::AdjustValuesContext at(definition, width, height, candidate, {handle.x, handle.y});
            const double d = distanceOrInfinity(at.position(handle), target);
            if (d < bestDistance) {
                working.insert_or_assign(axes[0].name, p);
                working.insert_or_assign(axes[1].name, q);
                bestDistance = d;
            }
        }
    }
}

std::optional<AdjustValues> ShapeAdjustHandles::solve(const PresetGeometry& geometry, int handleIndex,
                                                      Vec2 target, double width, double height, bool warm)
{
    const auto definition = definitionOf(geometry);
    if (!definition || handleIndex < 0 || size_t(handleIndex) >= definition->handles.size() || !isFinitePoint(target)
        || !(width > 0) || !(height > 0))
        return std::nullopt;
    const AdjustHandleDef& handle = definition->handles[size_t(handleIndex)];

    // Defaults first, then the geometry's own values over them, so adjusts the geometry does not
    // mention have a value too.
    AdjustValues working = definition->adjustDefaults();
    for (const auto& [name, value] : geometry.adjusts)
        working.insert_or_assign(name, value);

    std::vector<Axis> axes;
    // An axis takes part only if its adjust has a value in working, which also makes the at()
    // below succeed.
    if (handle.ref1 && working.contains(*handle.ref1))
        axes.push_back({0, *handle.ref1, handle.min1, handle.max1});
    if (handle.ref2 && working.contains(*handle.ref2))
        axes.push_back({1, *handle.ref2, handle.min2, handle.max2});
    // Nothing can be moved, so the merged values go back as they are.
    if (axes.empty())
        return working;

    // A warm call keeps its current values as the start and saves the 625 evaluations of the grid.
    if (handle.polar && axes.size() == 2 && !warm)
        gridStart(*definition, handle, axes, working, target, width, height);

    const QStringList tokens = tokensOf(handle);
    // Changing one axis can shift the best value of the other, so the axes are searched in turn
    // three times.
    const int passes = handle.polar || axes.size() == 2 ? 3 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (const Axis& axis : axes) {
            // Evaluated anew for each axis, since its limits may depend on the adjust that was
            // just changed.
            detail::AdjustValuesContext values(*definition, width, height, working, tokens);
            const bool angle = handle.polar && axis.number == 1;
            const auto [lo, hi] = axisRange(values, axis.minRef, axis.maxRef, angle);
            const auto cost = [&](int64_t candidate) {
                AdjustValues trial = working;
                trial.insert_or_assign(axis.name, candidate);
                detail::AdjustValuesContext at(*definition, width, height, std::move(trial), {handle.x, handle.y});
                const Vec2 position = at.position(handle);
                if (!isFinitePoint(position))
                    return std::numeric_limits<double>::infinity();
                if (handle.polar)
                    return position.distanceTo(target);
                // Without polar axes each adjust answers for its own coordinate. With the handle
                // at (40,80) and the target at (50,80), axis 0 costs 10 and axis 1 costs 0.
                return axis.number == 1 ? std::abs(position.y - target.y) : std::abs(position.x - target.x);
            };
            working.insert_or_assign(axis.name, search(lo, hi, working.at(axis.name), cost, warm));
        }
    }
    return working;
}

} // namespace pellavo::model
