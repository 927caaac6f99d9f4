/*
 * Keeps one replaceable source of the text scale for the whole process and derives the large-text
 * test and scaled widths from it.
 */
#include "desktop/features/properties/text_scale.h"

#include "ox_kit/base/system_appearance.h"

#include <cmath>

namespace pellavo::desktop {

namespace {

TextScale::Source& source()
{
    static TextScale::Source current;
    return current;
}

} // namespace

double TextScale::factor()
{
    // An empty std::function tests false, which selects the desktop's own scale.
    const double value = source() ? source()() : ox::SystemAppearance::instance().textScale();
    return std::isfinite(value) && value > 0 ? value : 1.0;
}

void TextScale::setSource(Source given)
{
    source() = std::move(given);
}

bool isLargeText()
{
    return 10.0 * TextScale::factor() >= 14.5;
}

double scaledWidth(double width)
{
    return width * TextScale::factor();
}

} // namespace pellavo::desktop
