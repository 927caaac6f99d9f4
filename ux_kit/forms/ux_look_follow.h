// Controls made away from their window (and maybe shown there before the window
// had its theme) look their theme up again each time they come into view, and
// whenever an inherited value above them changes.
#pragma once

#include "ox_kit/base/context_values.h"

#include <QEvent>

namespace pellavo::ux {

// Calls `applyLook` on a show or an inherited-value change; answers whether the
// event was the value change, which the control then consumes.
template <typename ApplyLook>
bool uxFollowLook(QEvent* event, ApplyLook&& applyLook)
{
    if (event->type() == QEvent::Show) {
        applyLook();
    }
    if (event->type() == ox::ContextChangedEvent::eventType()) {
        applyLook();
        return true;
    }
    return false;
}

} // namespace pellavo::ux
