// How text and its frame adapt to each other.
#pragma once

#include "model/text/text_enums.h"

#include <QString>

#include <optional>

namespace pellavo::model {

struct Autofit {
    AutofitMode mode = AutofitMode::none;
    // Stored results of shrinking (1/1000 percent); only meaningful with shrinkText.
    std::optional<int> fontScale{};
    std::optional<int> lineSpacingReduction{};

    bool operator==(const Autofit&) const = default;
    [[nodiscard]] size_t hash() const;
    // "Autofit(shrinkText, 62500, -20000)": the scale and the reduction only when set.
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
