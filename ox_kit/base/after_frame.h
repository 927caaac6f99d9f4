// "After the frame": what a control learns while it is laid out or painted (how
// many items fit, the width its tabs get) is applied once the frame is over, not
// inside it, so one frame never lays out twice. The work rides on a post-frame
// callback of the frame clock and is dropped when its owner is gone or hidden by
// then; the owner still checks that the value it applies differs.
#pragma once

#include <functional>

class QWidget;

namespace pellavo::render {
class FrameClock;
}

namespace pellavo::ox {

// Runs fn at the end of the clock's next frame (the process's clock by default),
// asking for that frame, if `owner` still exists and is shown then.
void runAfterFrame(QWidget* owner, std::function<void()> fn);
void runAfterFrame(QWidget* owner, std::function<void()> fn, render::FrameClock& clock);

} // namespace pellavo::ox
