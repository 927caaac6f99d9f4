// The settled look of one slide object: every field has a value and every colour
// is fixed, so painters and writers never walk the cascade themselves.
#pragma once

#include "model/base/ref.h"
#include "model/style/arrow_head.h"
#include "model/style/dash.h"
#include "model/style/fill.h"
#include "model/style/outer_shadow.h"

#include <QString>

#include <cstdint>

namespace pellavo::model {

struct ResolvedAppearance {
    // NoFill, a ColorFill of a FixedColor, a GradientFill of fixed stops, or a
    // PictureFill. Never null.
    Ref<Fill> fill = NoFill::instance();
    // The outline's paint; NoFill means no visible line. Never null.
    Ref<Fill> lineFill = NoFill::instance();
    int64_t lineWidth = 9525; // EMU
    Dash dash{};
    LineCap cap = LineCap::flat;
    LineJoin join = LineJoin::round;
    ArrowHead headEnd{};
    ArrowHead tailEnd{};
    // Its colour is always a FixedColor. Never null.
    Ref<OuterShadow> shadow = OuterShadow::none();
    double opacity = 1.0;
    int64_t cornerRadius = 0; // EMU
    StrokeAlign strokeAlign = StrokeAlign::center;

    // Every field by value (fills and the shadow by content).
    bool operator==(const ResolvedAppearance& o) const;
    [[nodiscard]] size_t hash() const;
    // "ResolvedAppearance(NoFill, NoFill w=9525, OuterShadow.none, opacity=1.0, r=0)"
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
