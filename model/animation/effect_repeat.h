// How often one effect runs.
#pragma once

#include <QString>

namespace pellavo::model {

// count is the number of runs (1.0 plays once; counts read from files lie in
// 0.01..1000). When either flag is set the count is 1.0 and ignored.
struct EffectRepeat {
    double count = 1.0;
    bool untilNextClick = false;
    bool untilEndOfSlide = false;

    // The plain value (1.0, false, false).
    [[nodiscard]] static EffectRepeat once() { return {}; }
    [[nodiscard]] bool isUnbounded() const { return untilNextClick || untilEndOfSlide; }

    // The same object, or all three fields equal (a NaN count equals nothing else).
    [[nodiscard]] bool operator==(const EffectRepeat& other) const;
    [[nodiscard]] size_t hash() const;
    // "EffectRepeat(2.5)", "EffectRepeat(untilNextClick)", "EffectRepeat(untilEndOfSlide)".
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
