// Shrink-to-fit: the largest of eleven font scales (and the smallest line-spacing
// reduction at it) at which a body's text block fits its height.
//
// The search knows nothing of paragraphs or fonts: it asks a measurement per scale,
// memoised for one run, and bisects on the assumption that the height falls with the
// scale, so a run measures at most five scales.
#pragma once

#include <QString>

#include <array>
#include <functional>
#include <memory>

namespace pellavo::render {

class AutofitMeasure {
public:
    virtual ~AutofitMeasure() = default;
    // The text block's height with `reduction` subtracted from every proportional
    // line spacing.
    [[nodiscard]] virtual double heightFor(double reduction) const = 0;
};

struct AutofitResult {
    double fontScale = 1.0;
    double lineSpacingReduction = 0.0;
    bool fits = true;

    bool operator==(const AutofitResult&) const = default;
    // "AutofitResult(85.0%, −10%)", ", transborda" before the parenthesis when it
    // does not fit.
    [[nodiscard]] QString toString() const;
};

class AutofitSearch {
public:
    static constexpr std::array<double, 11> scales{1.0, 0.925, 0.85, 0.775, 0.7, 0.625, 0.55, 0.475, 0.4, 0.325, 0.25};
    static constexpr std::array<double, 3> reductions{0.0, 0.1, 0.2};

    using Measure = std::function<std::shared_ptr<const AutofitMeasure>(double scale)>;

    [[nodiscard]] static AutofitResult run(const Measure& measure, double available);
};

} // namespace pellavo::render
