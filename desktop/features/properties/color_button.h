// The colour button of the property panels: the kit's toolbar colour button over
// the palette of the current slide, storing what is picked as the value
// colorValueOf gives (a theme reference for an opaque theme colour).
#pragma once

#include "model/base/ref.h"
#include "model/style/color.h"
#include "ox_kit/icons/ox_icons.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace pellavo::ux {
class UxToolbarColorButton;
}

namespace pellavo::desktop {

struct ColorButtonProps {
    ox::OxIcons icon = ox::OxIcons::fillColor;
    QString tooltip{};
    std::optional<QColor> color{}; // none: mixed
    std::vector<model::ThemeSwatch> palette{};
    std::function<void(const model::Ref<model::ColorValue>&)> onPicked{};
    // The picker opening and closing: one continuous edit.
    std::function<void()> onStart{};
    std::function<void()> onEnd{};
};

[[nodiscard]] ux::UxToolbarColorButton* makeColorButton(const ColorButtonProps& props, QWidget* parent);

} // namespace pellavo::desktop
