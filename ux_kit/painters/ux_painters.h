// Two small painters with no control around them: the dashed, rounded border of a
// drop zone while files hover over it, and the colour strip under a toolbar colour
// button's icon (a slash when no colour is set).
#pragma once

#include "ox_kit/theme/ox_color.h"

#include <QSizeF>

#include <optional>

class QPainter;
class QPainterPath;

namespace pellavo::ox {
struct OxThemePalette;
}

namespace pellavo::ux {

class UxDashedBorderPainter {
public:
    static constexpr double kInset = 2;
    static constexpr double kRadius = 8;
    static constexpr double kWidth = 2;
    static constexpr double kDash = 6;
    static constexpr double kGap = 4;

    ox::OxColor stroke;
    ox::OxColor fill;

    // The rounded outline 2 px in; it starts where the top edge leaves the top-left
    // corner, so the dashes start there and the lap's last dash may be shorter.
    [[nodiscard]] static QPainterPath outline(QSizeF size);
    void paint(QPainter& painter, QSizeF size) const;
};

class UxColorStripPainter {
public:
    // None: no colour is set, and a slash shows.
    std::optional<ox::OxColor> color;
    ox::OxColor border;

    // The strip of a colour button: the colour at 40 % of its alpha when disabled; a
    // border of foreground at 0.35 (0.2 disabled), opaque in high contrast.
    [[nodiscard]] static UxColorStripPainter forButton(const ox::OxThemePalette& palette,
                                                       std::optional<ox::OxColor> color, bool enabled);
    void paint(QPainter& painter, QSizeF size) const;
};

} // namespace pellavo::ux
