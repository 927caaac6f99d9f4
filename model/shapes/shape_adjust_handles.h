// Adjust handles of preset shapes: where they stand, and the inverse problem.
//
// A preset's handle definitions say which adjust values a handle drives, within which
// limits, and where the handle sits (two formula tokens). Placing the handles is one
// evaluation of the guides. Dragging one asks the opposite: the integer adjust values
// whose handle comes nearest to the pointer. Guide formulas are arbitrary, so there is
// no closed-form inverse and solve searches: a coarse scan of the whole range (and a
// 25 × 25 grid for two-axis polar handles) finds the right basin, then a pattern
// search with halving steps settles on the integer. During a drag the editor passes
// the previous result back with warm set, which skips the scan and the grid so that a
// pointer move costs only the pattern search near the last answer.
//
// Each cost evaluation re-runs every guide of the definition; a cold solve costs at
// most 625 grid evaluations plus, per axis and pass, 65 scan evaluations and a
// logarithmic pattern search. Stateless and thread-safe.
#pragma once

#include "model/base/ref.h"
#include "model/geometry/vec2.h"
#include "model/shapes/shape_definition.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::model {

class ShapeGeometry;
class PresetGeometry;

// One handle placed at a size, in the shape's local coordinates (origin at the top
// left of its box).
struct AdjustHandle {
    int index = 0; // position of the definition in the shape definition's handle list
    Vec2 position;
    AdjustHandleDef definition;

    bool operator==(const AdjustHandle&) const = default;
    // "AdjustHandle(0, Vec2(25.0, 0.0))"
    [[nodiscard]] QString toString() const;
};

namespace detail {

// One evaluation of a definition at a size with given adjust values. A token is the
// evaluated guide or adjust of that name, else a decimal number, else a built-in
// name of the evaluator (0 for any other name); looked-up built-ins are kept.
class AdjustValuesContext {
public:
    AdjustValuesContext(const ShapeDefinition& definition, double width, double height, AdjustValues adjusts,
                        const QStringList& extraNames = {});

    [[nodiscard]] double value(const QString& name);
    // The handle's position; a coordinate may be NaN or infinite.
    [[nodiscard]] Vec2 position(const AdjustHandleDef& handle)
    {
        const double x = value(handle.x);
        return {x, value(handle.y)};
    }

private:
    const ShapeDefinition& m_definition;
    double m_width;
    double m_height;
    AdjustValues m_adjusts;
    GuideValues m_evaluated;
};

} // namespace detail

class ShapeAdjustHandles {
public:
    ShapeAdjustHandles() = delete;

    // The catalogue definition of a preset geometry that has at least one handle;
    // null for any other geometry.
    [[nodiscard]] static Ref<ShapeDefinition> definitionOf(const ShapeGeometry& geometry);

    // The handles of the preset at width × height, in definition order, leaving out
    // those whose position is not finite. Empty without a definition or for a size
    // that is not positive.
    [[nodiscard]] static std::vector<AdjustHandle> handles(const PresetGeometry& geometry, double width,
                                                           double height);

    // The adjust values (every one of the definition, defaults included) that bring
    // handle index nearest to target. The first move of a drag passes the shape's own
    // values; later moves pass the previous result with warm set. Absent for a
    // geometry without handles, an index out of range, a non-finite target or a size
    // that is not positive.
    [[nodiscard]] static std::optional<AdjustValues> solve(const PresetGeometry& geometry, int handleIndex,
                                                           Vec2 target, double width, double height,
                                                           bool warm = false);

    // The integer range of one axis: the references' values, or 0..21600000 for an
    // angle axis and -100000..100000 otherwise where a reference is absent; (0, 0)
    // when a limit is not finite; ordered.
    [[nodiscard]] static std::pair<int64_t, int64_t> axisRange(detail::AdjustValuesContext& values,
                                                               const std::optional<QString>& minRef,
                                                               const std::optional<QString>& maxRef, bool angle);

    // The integer in [lo, hi] of least cost: a 65-point scan unless warm, then a
    // pattern search from the best so far with steps of (hi - lo)/64 (/16 when warm)
    // halving down to 1. Costs within 1e-9 of each other count as equal during the
    // scan, and then the candidate nearest to current wins; of two as near, the lower.
    [[nodiscard]] static int64_t search(int64_t lo, int64_t hi, int64_t current,
                                        const std::function<double(int64_t)>& cost, bool warm);

    struct Axis {
        int number = 0; // 0: ref1 (x or radius), 1: ref2 (y or angle)
        QString name;
        std::optional<QString> minRef;
        std::optional<QString> maxRef;
    };

    // The two-axis start of a polar handle: the best point of a 25 × 25 grid over
    // both ranges replaces the working values when it is strictly nearer the target.
    static void gridStart(const ShapeDefinition& definition, const AdjustHandleDef& handle,
                          const std::vector<Axis>& axes, AdjustValues& working, Vec2 target, double width,
                          double height);
};

} // namespace pellavo::model
