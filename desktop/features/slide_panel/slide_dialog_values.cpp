/*
 * Converts typed slide sides between ruler units and EMU, and keeps a draft size whose setters all
 * notify listeners, so a form can refresh from the draft after each edit.
 */
#include "desktop/features/slide_panel/slide_dialog_values.h"

#include <algorithm>
#include <cmath>

namespace pellavo::desktop {

using model::SlideSize;
using model::SlideSizePreset;

int64_t SlideSideUnit::toEmu(double value) const
{
    return int64_t(std::round(value * emuPerUnit()));
}

int64_t SlideSideUnit::fieldEmu(double typed) const
{
    return toEmu(std::clamp(typed, minimum(), maximum()));
}

SlideSizeDraft::SlideSizeDraft(const SlideSize& current) : m_preset(current.preset()), m_size(current) {}

void SlideSizeDraft::update(std::optional<int64_t> width, std::optional<int64_t> height)
{
    if (width)
        m_size.width = *width;
    if (height)
        m_size.height = *height;
    m_preset = SlideSizePreset::custom;
    notifyListeners();
}

void SlideSizeDraft::setPreset(SlideSizePreset preset)
{
    m_preset = preset;
    // A preset without a size of its own leaves the sides as they were.
    if (const std::optional<SlideSize> size = SlideSize::ofPreset(preset))
        m_size = *size;
    notifyListeners();
}

void SlideSizeDraft::setScaleContent(bool scale)
{
    m_scaleContent = scale;
    notifyListeners();
}

int goToSlideNumber(double typed, int slideCount)
{
    // The inner max keeps the bounds valid for a count of 0; with 10 slides, 2.5 gives 3 and 40
    // gives 10.
    return std::clamp(int(std::lround(typed)), 1, std::max(1, slideCount));
}

} // namespace pellavo::desktop
