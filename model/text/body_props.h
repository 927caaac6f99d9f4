// Text frame properties of a body. Every field is optional: an unset one inherits
// through the text cascade. Shared as Ref<BodyProps>; the empty set is the default
// of new bodies.
#pragma once

#include "model/base/ref.h"
#include "model/text/autofit.h"
#include "model/text/text_enums.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace pellavo::model {

struct BodyProps {
    std::optional<TextAnchor> anchor{};
    std::optional<int64_t> insetLeft{};   // EMU
    std::optional<int64_t> insetTop{};    // EMU
    std::optional<int64_t> insetRight{};  // EMU
    std::optional<int64_t> insetBottom{}; // EMU
    std::optional<bool> wrap{};           // true: lines wrap at the frame width
    std::optional<Autofit> autofit{};
    std::optional<int> columns{};
    std::optional<int64_t> columnSpacing{}; // EMU
    std::optional<TextVertical> vertical{};

    // The shared set with every field unset.
    [[nodiscard]] static const Ref<BodyProps>& empty();

    [[nodiscard]] bool isEmpty() const;

    // Every unset field taken from the fallback (an Autofit whole). The receiver
    // itself when the fallback adds nothing. Never fails.
    [[nodiscard]] static Ref<BodyProps> inherit(const Ref<BodyProps>& props, const BodyProps& fallback);

    bool operator==(const BodyProps&) const = default;
    [[nodiscard]] size_t hash() const;
    // "BodyProps(" + the set parts among: anchor, "wrap=", autofit + ")".
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
