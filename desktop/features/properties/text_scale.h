// How much the desktop scales text, which Qt does not tell on Linux: the portal's
// text-scaling factor, 1 without one. Widths that hold text (the properties pane,
// drop-downs, read-outs) and the stacking of labelled rows follow it.
#pragma once

#include <functional>

namespace pellavo::desktop {

class TextScale {
public:
    using Source = std::function<double()>;

    // The current factor; 1 for a source that answers nothing sensible.
    [[nodiscard]] static double factor();
    // Tests and proof runs give their own; an empty source goes back to the desktop's.
    static void setSource(Source source);
};

// Text scaled to 145 % or more: a 10 pt size becomes 14.5 pt.
[[nodiscard]] bool isLargeText();
[[nodiscard]] double scaledWidth(double width);

} // namespace pellavo::desktop
