// The outer shadow of an object.
#pragma once

#include "model/base/ref.h"
#include "model/style/color.h"

#include <QString>

#include <cstdint>

namespace pellavo::model {

class ColorMap;
class ThemeColors;

struct OuterShadow {
    bool visible = false;
    Ref<ColorValue> color = nullptr;
    int64_t dx = 0;   // EMU, offset of the shadow from the object
    int64_t dy = 0;   // EMU
    int64_t blur = 0; // EMU, blur radius

    // The explicit "no shadow" (invisible, black at alpha 0.35, no offset or blur).
    // It is a set value: it stops inheritance, where a null shadow inherits.
    [[nodiscard]] static const Ref<OuterShadow>& none();

    // The shadow with its colour fixed: the same pointer when the colour is fixed
    // already (or the shadow is null), else a copy whose colour is settled.
    [[nodiscard]] static Ref<OuterShadow> withFixedColors(const Ref<OuterShadow>& shadow, const ThemeColors& colors,
                                                          const ColorMap& map);
    [[nodiscard]] static Ref<OuterShadow> withResolvedColor(const Ref<OuterShadow>& shadow,
                                                            const ThemeColors& colors, const ColorMap& map)
    {
        return withFixedColors(shadow, colors, map);
    }

    bool operator==(const OuterShadow& o) const
    {
        return visible == o.visible && colorEquals(color, o.color) && dx == o.dx && dy == o.dy && blur == o.blur;
    }
    [[nodiscard]] size_t hash() const;
    // "OuterShadow.none" when not visible, else
    // "OuterShadow(FixedColor(#000000, 0.35), 38100, 38100, blur 50800)"
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
