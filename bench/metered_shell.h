// The program's window shell with a meter on its frames: each paint of the whole
// window and the frame clock's post-frame phase that follows it, timed as one
// frame of the interface thread, with the CPU time and waits of that thread.
#pragma once

#include "bench/thread_cpu.h"
#include "desktop/app/service_registry.h"

#include <QEvent>

#include <chrono>
#include <vector>

namespace pellavo::bench {

struct FrameRecord {
    double ms = 0;
    double cpuMs = 0;
    ThreadWaits waits{};
    std::chrono::steady_clock::time_point end{};
};

class MeteredShell final : public desktop::MainWindowShell {
public:
    std::vector<FrameRecord> frames;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::UpdateRequest)
            return MainWindowShell::event(event);
        const ThreadWaits waitsStarted = ThreadWaits::now();
        const double cpuStarted = threadCpuMs();
        const auto started = std::chrono::steady_clock::now();
        const bool handled = MainWindowShell::event(event);
        const auto ended = std::chrono::steady_clock::now();
        frames.push_back({std::chrono::duration<double, std::milli>(ended - started).count(),
                          threadCpuMs() - cpuStarted, ThreadWaits::now() - waitsStarted, ended});
        return handled;
    }
};

} // namespace pellavo::bench
