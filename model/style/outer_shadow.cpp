/*
 * Provides one shared invisible shadow and replaces theme colours by fixed ones on a copy, leaving
 * the shadow passed in as it was.
 */
#include "model/style/outer_shadow.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"
#include "model/style/color_map.h"
#include "model/style/theme_colors.h"

namespace pellavo::model {

const Ref<OuterShadow>& OuterShadow::none()
{
    // Built on the first call and kept, so each later call returns the same pointer.
    static const Ref<OuterShadow> shadow = makeRef<OuterShadow>(OuterShadow{false, FixedColor::make(0x000000, 0.35)});
    return shadow;
}

Ref<OuterShadow> OuterShadow::withFixedColors(const Ref<OuterShadow>& shadow, const ThemeColors& colors,
                                              const ColorMap& map)
{
    // The cast to ThemeColor below relies on this test having let only non-null, non-fixed colours
    // through.
    if (!shadow || !shadow->color || shadow->color->isFixed())
        return shadow;
    OuterShadow copy = *shadow;
    copy.color = shadow->color->as<ThemeColor>().toFixed(colors, map);
    return makeRef<OuterShadow>(std::move(copy));
}

size_t OuterShadow::hash() const
{
    return hashAll(visible, color, dx, dy, blur);
}

QString OuterShadow::toString() const
{
    // The other fields are not printed here, so two unequal invisible shadows can give the same
    // text.
    if (!visible)
        return QStringLiteral("OuterShadow.none");
    return QStringLiteral("OuterShadow(") + (color ? color->toString() : QStringLiteral("null"))
        + QStringLiteral(", ") + intText(dx) + QStringLiteral(", ") + intText(dy) + QStringLiteral(", blur ")
        + intText(blur) + u')';
}

} // namespace pellavo::model
