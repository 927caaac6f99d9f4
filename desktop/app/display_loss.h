// The display going away under the program (a logout, an X server that
// crashed or was stopped): Qt's X11 plugin ends the process with exit(1) from
// inside the event loop as soon as it sees its connection broken, right after
// one warning. That warning is the only point where the program still runs
// with everything in place, so it is the hook: while it is told on the
// interface thread and the X connection really reports an error, `keep` runs
// (the same copies of unsaved work as SIGTERM makes) and the program waits
// for them, at most `deadlineMs`, then ends the process with the plugin's
// status 1 (without the plugin's exit, whose teardown of Qt's statics would
// run under workers still at work).
//
// What may run there: the event loop must not come round again (its next
// pass ends the process at once), and nothing may speak to the display. So
// the wait delivers queued calls alone, which is how the workers' answers
// reach the interface thread; no input, painting or timer runs meanwhile.
#pragma once

#include "model/base/future.h"

#include <functional>

namespace pellavo::desktop {

class DisplayLoss {
public:
    using Keep = std::function<model::Future<void>()>;

    // Installs the hook over Qt's message handler (which it still calls);
    // without an X11 connection, or while another one is installed, it does
    // nothing.
    DisplayLoss(Keep keep, int deadlineMs);
    // Puts the previous message handler back.
    ~DisplayLoss();
    DisplayLoss(const DisplayLoss&) = delete;
    DisplayLoss& operator=(const DisplayLoss&) = delete;

    // Whether the application's X11 connection has failed; false on any
    // other platform.
    [[nodiscard]] static bool connectionBroken();

private:
    bool m_installed = false;
};

} // namespace pellavo::desktop
