/*
 * Queues work as a post-frame callback on a frame clock, then requests the frame that will run it.
 */
#include "ox_kit/base/after_frame.h"

#include "render/frames/frame_clock.h"

#include <QPointer>
#include <QWidget>

namespace pellavo::ox {

void runAfterFrame(QWidget* owner, std::function<void()> fn)
{
    runAfterFrame(owner, std::move(fn), render::FrameClock::shared());
}

void runAfterFrame(QWidget* owner, std::function<void()> fn, render::FrameClock& clock)
{
    // QPointer turns null when the owner is destroyed, so isVisible is not called on a dead
    // widget.
    clock.addPostFrameCallback([owner = QPointer<QWidget>(owner), fn = std::move(fn)] {
        if (owner && owner->isVisible()) {
            fn();
        }
    });
    clock.requestFrame();
}

} // namespace pellavo::ox
