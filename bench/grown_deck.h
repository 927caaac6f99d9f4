// A deck grown to a number of slides with copies of its own, as the slide panel
// duplicates them: the copies share the deck's pictures.
#pragma once

#include "desktop/features/slide_panel/slide_panel_controller.h"

#include <algorithm>

namespace pellavo::bench {

inline void growDeck(desktop::SlidePanelController& slides, int wanted)
{
    while (slides.slideIds().size() < wanted) {
        const QStringList order = slides.slideIds();
        slides.select(order.first());
        slides.select(order.at(std::min<qsizetype>(order.size(), wanted - order.size()) - 1), true);
        slides.duplicate();
    }
}

} // namespace pellavo::bench
