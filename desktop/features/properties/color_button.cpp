/*
 * Wraps the kit's toolbar colour button, converting QColor to the kit's type on the way in and
 * each pick to a model colour on the way out.
 */
#include "desktop/features/properties/color_button.h"

#include "desktop/features/properties/property_units.h"
#include "ux_kit/color/ux_toolbar_color_button.h"

namespace pellavo::desktop {

namespace {

// The kit's colour takes alpha first, then red, green and blue, each from 0 to 1.
ox::OxColor oxOf(const QColor& c)
{
    return {c.alphaF(), c.redF(), c.greenF(), c.blueF()};
}

} // namespace

ux::UxToolbarColorButton* makeColorButton(const ColorButtonProps& props, QWidget* parent)
{
    ux::UxToolbarColorButton::Props button;
    button.icon = props.icon;
    button.tooltip = props.tooltip;
    if (props.color)
        button.color = oxOf(*props.color);
    for (const QColor& c : swatchColors(props.palette))
        button.swatches.push_back(oxOf(c));
    button.showAlpha = true;
    button.onChangeStart = props.onStart;
    button.onChangeEnd = props.onEnd;
    if (props.onPicked) {
        // Copies the callback and palette, since props may be a temporary. An empty pick is
        // dropped.
        button.onChanged = [onPicked = props.onPicked, palette = props.palette](std::optional<ox::OxColor> picked) {
            if (picked)
                onPicked(colorValueOf(picked->toQColor(), palette));
        };
    }
    auto* widget = new ux::UxToolbarColorButton(std::move(button), parent);
    widget->setAccessibleName(props.tooltip);
    return widget;
}

} // namespace pellavo::desktop
