// The fill a control eases between its looks (rest, hover, pressed, ...): it
// moves from what is shown to the new look on the kit clock, and at rest it is
// always the current look, whatever palette change went untold.
#pragma once

#include "ox_kit/theme/ox_color.h"

class QWidget;

namespace pellavo::ox {
class KitAnimation;
}

namespace pellavo::ux {

class UxEasedFill {
public:
    // Repaints `owner` on every tick; the animation belongs to it.
    explicit UxEasedFill(QWidget* owner);

    // Eases to `target` over `ms` (reduced motion and `animate` false jump);
    // nothing happens when the target is already where the fill is heading.
    void retarget(const ox::OxColor& target, int ms, bool animate);
    // The next retarget jumps, as after a theme change, which animates itself.
    void forget() { m_hasShown = false; }
    // The colour to paint now; at rest it is `resting`.
    [[nodiscard]] const ox::OxColor& shown(const ox::OxColor& resting);

private:
    QWidget* m_owner;
    ox::KitAnimation* m_animation;
    ox::OxColor m_from;
    ox::OxColor m_target;
    ox::OxColor m_shown;
    bool m_hasShown = false;
};

} // namespace pellavo::ux
