/*
 * Holds the notes height, clamped on every resize, and turns a drag into resizes from the height
 * at its start.
 */
#include "desktop/features/notes/notes_divider.h"

#include <algorithm>

namespace pellavo::desktop {

double NotesDivider::shownHeight(double wanted, double maxHeight)
{
    return std::clamp(wanted, minHeight, std::max(maxHeight, minHeight));
}

NotesDivider::NotesDivider(double height, double maxHeight, std::function<void(double)> onChanged)
    : m_height(shownHeight(height, maxHeight)), m_maxHeight(maxHeight), m_onChanged(std::move(onChanged))
{
}

void NotesDivider::resize(double wanted)
{
    m_height = shownHeight(wanted, m_maxHeight);
    if (m_onChanged)
        m_onChanged(m_height);
}

void NotesDivider::beginDrag()
{
    m_dragStart = m_height;
    m_dragOffset = 0;
}

void NotesDivider::dragBy(double dy)
{
    if (!m_dragStart)
        return;
    // The sum stays unclamped: dragging 50 up from 290 with a limit of 300, then 30 down, still
    // gives 300.
    m_dragOffset -= dy;
    resize(*m_dragStart + m_dragOffset);
}

} // namespace pellavo::desktop
